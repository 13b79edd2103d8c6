#include <cstdint>
#include <cstring>

#include "platform/raster/SimdKernels.h"
#include "platform/raster/SimdLanes.h"

namespace dm::raster::simd {

#ifdef DM_HAVE_AVX2_KERNELS

namespace {

// Eight pixels of textured spans: their rhw and coordinates times rhw, each
// lane c0 + dc × i from its chunk's values at the first pixel (multiply then
// add, as Ramp does), and their texels.
struct TexturedLanes {
  PositionMap mapU, mapV;
  BilinearTexture tex;
  __m256 dr, du, dv;

  DM_AVX2 TexturedLanes(const TexturedSpan& sp, bool clampU, bool clampV)
      : mapU(sp.width, !clampU),
        mapV(sp.height, !clampV),
        tex(sp.texels, sp.width, sp.height, clampU, clampV),
        dr(_mm256_set1_ps(static_cast<float>(sp.dx[0]))),
        du(_mm256_set1_ps(static_cast<float>(sp.dx[1]))),
        dv(_mm256_set1_ps(static_cast<float>(sp.dx[2]))) {}

  // What each lane adds to the chunk's first values: dc × i.
  struct Steps {
    __m256 r, u, v;
  };
  DM_AVX2 Steps StepsAt(__m256 i) const { return {_mm256_mul_ps(dr, i), _mm256_mul_ps(du, i), _mm256_mul_ps(dv, i)}; }
  DM_AVX2 static void Values(__m128 start, const Steps& d, __m256* r, __m256* u, __m256* v) {
    *r = _mm256_add_ps(_mm256_broadcastss_ps(start), d.r);
    *u = _mm256_add_ps(_mm256_broadcastss_ps(_mm_movehdup_ps(start)), d.u);
    *v = _mm256_add_ps(_mm256_broadcastss_ps(_mm_movehl_ps(start, start)), d.v);
  }
  DM_AVX2 __m256i Texels(__m256 r, __m256 u, __m256 v) const {
    const __m256 q = Reciprocal(r);
    return tex.Eight(mapU.Eight(_mm256_mul_ps(u, q)), mapV.Eight(_mm256_mul_ps(v, q)));
  }
};

// Pixels of pieces shorter than a block, packed eight to a block whatever row
// they come from (a bat's triangles have rows of two or three pixels). Each
// lane keeps its values and its byte offset from the target's row 0. A piece
// is stored as a whole block of lanes at the first free lane (the lanes past
// it are overwritten by the next piece), so packing takes no branch and no
// shuffle; the blocks are shaded once a few are gathered. The caller keeps
// the count of lanes in use, in a register rather than beside the lanes.
struct StagedLanes {
  static constexpr int kBlocks = 8, kLanes = 8 * kBlocks;
  // Room for a whole block stored at the last free lane.
  alignas(32) float r[kLanes + 8], u[kLanes + 8], v[kLanes + 8];
  alignas(32) std::int32_t offset[kLanes + 8];

  // A piece of n pixels (at most eight), its values in the first n lanes of
  // rv, uv and vv and its first pixel at byte offset `at`. Lanes past the
  // piece hold its values further along its row, all finite.
  template <Kind K>
  DM_AVX2 void Add(const TexturedLanes& lanes, std::uint8_t* pixels, __m256 rv, __m256 uv, __m256 vv, std::int32_t at,
                   int n, int& count) {
    _mm256_storeu_ps(r + count, rv);
    _mm256_storeu_ps(u + count, uv);
    _mm256_storeu_ps(v + count, vv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(offset + count),
                        _mm256_add_epi32(_mm256_set1_epi32(at), _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)));
    count += n;
    if (count < kLanes) return;
    for (int b = 0; b < kLanes; b += 8) Shade<K>(lanes, pixels, b, 8);
    count -= kLanes;
    Move(kLanes, 0);
  }
  // Shades and blends what is left.
  template <Kind K>
  DM_AVX2 void Finish(const TexturedLanes& lanes, std::uint8_t* pixels, int count) {
    int b = 0;
    for (; b + 8 <= count; b += 8) Shade<K>(lanes, pixels, b, 8);
    if (b < count) Shade<K>(lanes, pixels, b, count - b);
  }

 private:
  DM_AVX2 void Move(int from, int to) {
    _mm256_store_ps(r + to, _mm256_load_ps(r + from));
    _mm256_store_ps(u + to, _mm256_load_ps(u + from));
    _mm256_store_ps(v + to, _mm256_load_ps(v + from));
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset + to),
                       _mm256_load_si256(reinterpret_cast<const __m256i*>(offset + from)));
  }
  // Shades and blends the n lanes from `first`.
  template <Kind K>
  DM_AVX2 void Shade(const TexturedLanes& lanes, std::uint8_t* pixels, int first, int n) const {
    const __m256i at = _mm256_load_si256(reinterpret_cast<const __m256i*>(offset + first));
    __m256 rv = _mm256_load_ps(r + first), uv = _mm256_load_ps(u + first), vv = _mm256_load_ps(v + first);
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    if (n < 8) {
      // Lanes past the last piece may never have been stored: they take the
      // first lane's values, so every lane samples a real position.
      const __m256 keep = _mm256_castsi256_ps(live);
      rv = _mm256_blendv_ps(_mm256_broadcastss_ps(_mm256_castps256_ps128(rv)), rv, keep);
      uv = _mm256_blendv_ps(_mm256_broadcastss_ps(_mm256_castps256_ps128(uv)), uv, keep);
      vv = _mm256_blendv_ps(_mm256_broadcastss_ps(_mm256_castps256_ps128(vv)), vv, keep);
    }
    const __m256i s = lanes.Texels(rv, uv, vv);
    __m256i d = _mm256_setzero_si256();
    // An opaque block's alpha blend is the source: its destination need not be read.
    const bool opaque = K == Kind::Alpha && _mm256_testc_si256(s, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    if (K != Kind::Replace && !opaque)
      d = _mm256_mask_i32gather_epi32(d, reinterpret_cast<const int*>(pixels), at, live, 1);
    alignas(32) std::uint32_t out[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), Blended<K>(s, d));
    const std::int32_t* to = offset + first;
    if (n == 8) {
      for (int k = 0; k < 8; ++k) std::memcpy(pixels + to[k], out + k, 4);
    } else {
      for (int k = 0; k < n; ++k) std::memcpy(pixels + to[k], out + k, 4);
    }
  }
};

// The planes of a TexturedSpan, three at a time: their values at a pixel, in
// double as Plane::At has them, then in float.
struct TexturedPlanes {
  __m256d at0, dx, dy;

  DM_AVX2 explicit TexturedPlanes(const TexturedSpan& sp)
      : at0(_mm256_setr_pd(sp.at0[0], sp.at0[1], sp.at0[2], 0)),
        dx(_mm256_setr_pd(sp.dx[0], sp.dx[1], sp.dx[2], 0)),
        dy(_mm256_setr_pd(sp.dy[0], sp.dy[1], sp.dy[2], 0)) {}
  DM_AVX2 __m128 At(int x, int y) const {
    return _mm256_cvtpd_ps(
        _mm256_add_pd(_mm256_add_pd(at0, _mm256_mul_pd(dx, _mm256_set1_pd(x))), _mm256_mul_pd(dy, _mm256_set1_pd(y))));
  }
};

// A row of eight pixels or more, or too far down for 32-bit offsets (never
// in one picture): chunk by chunk, whole blocks straight, the tail of each
// chunk packed (or alone, for a row that far down).
template <Kind K>
__attribute__((noinline)) DM_AVX2 void TexturedLongRow(const TexturedSpan& sp, const TexturedLanes& lanes,
                                                       const TexturedPlanes& planes, const SpanRow& row,
                                                       StagedLanes* packed, int* packedCount) {
  const __m256 steps = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const std::int64_t rowOffset = static_cast<std::int64_t>(row.y) * sp.pitch;
  const bool packable = rowOffset + std::int64_t{4} * row.x1 <= INT32_MAX - 32;
  auto* line = reinterpret_cast<std::uint32_t*>(sp.pixels + rowOffset);
  for (int cx = row.x0; cx < row.x1; cx += kSpanChunk) {
    const __m128 start = planes.At(cx, row.y);
    const int count = row.x1 - cx < kSpanChunk ? row.x1 - cx : kSpanChunk;
    int i = 0;
    __m256 r, u, v;
    for (; count - i >= 8; i += 8) {
      lanes.Values(start, lanes.StepsAt(_mm256_add_ps(steps, _mm256_set1_ps(static_cast<float>(i)))), &r, &u, &v);
      auto* d = reinterpret_cast<__m256i*>(line + cx + i);
      _mm256_storeu_si256(d, Blended<K>(lanes.Texels(r, u, v), _mm256_loadu_si256(d)));
    }
    if (i == count) continue;
    lanes.Values(start, lanes.StepsAt(_mm256_add_ps(steps, _mm256_set1_ps(static_cast<float>(i)))), &r, &u, &v);
    if (!packable) {
      int* d = reinterpret_cast<int*>(line + cx + i);
      const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      _mm256_maskstore_epi32(d, live, Blended<K>(lanes.Texels(r, u, v), _mm256_maskload_epi32(d, live)));
      continue;
    }
    packed->Add<K>(lanes, sp.pixels, r, u, v, static_cast<std::int32_t>(rowOffset + std::int64_t{4} * (cx + i)),
                   count - i, *packedCount);
  }
}

template <Kind K>
DM_AVX2 void TexturedRowsKernel(const TexturedSpan& sp, const SpanRow* rows, int rowCount) {
  const bool clampU = sp.addressU == Address::Clamp || sp.addressU == Address::Border;
  const bool clampV = sp.addressV == Address::Clamp || sp.addressV == Address::Border;
  const TexturedLanes lanes(sp, clampU, clampV);
  const TexturedPlanes planes(sp);
  const TexturedLanes::Steps steps = lanes.StepsAt(_mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
  StagedLanes packed;
  int packedCount = 0;
  for (const SpanRow* row = rows; row != rows + rowCount; ++row) {
    // Most rows of small triangles are one short piece: packed at once.
    const std::int64_t offset = static_cast<std::int64_t>(row->y) * sp.pitch + std::int64_t{4} * row->x0;
    const int n = row->x1 - row->x0;
    if (n >= 8 || offset > INT32_MAX - 64) {
      TexturedLongRow<K>(sp, lanes, planes, *row, &packed, &packedCount);
      continue;
    }
    __m256 r, u, v;
    lanes.Values(planes.At(row->x0, row->y), steps, &r, &u, &v);
    packed.Add<K>(lanes, sp.pixels, r, u, v, static_cast<std::int32_t>(offset), n, packedCount);
  }
  packed.Finish<K>(lanes, sp.pixels, packedCount);
}

}  // namespace

void ShadeTexturedRows(const TexturedSpan& span, SpanBlend blend, const SpanRow* rows, int count) {
  WithKind(blend, [&](auto kind) { TexturedRowsKernel<decltype(kind)::value>(span, rows, count); });
}

#endif

}  // namespace dm::raster::simd
