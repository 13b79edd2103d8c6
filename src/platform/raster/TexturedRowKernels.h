// The textured-triangles kernel both SIMD levels build on: a draw's short
// rows staged into blocks of lanes and shaded a few blocks at a time by a
// Blocks type of the level (eight lanes for AVX2, sixteen for AVX-512),
// long rows block by block. Included by the level files only.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/raster/SimdLanes.h"

#ifdef DM_HAVE_AVX2_KERNELS

namespace dm::raster::simd {

// Eight pixels of a draw's textured spans: their texels from their rhw and
// coordinates times rhw.
struct TexturedLanes {
  PositionMap mapU, mapV;
  BilinearTexture tex;

  DM_AVX2 TexturedLanes(const TexturedDraw& draw, bool clampU, bool clampV)
      : mapU(draw.width, !clampU),
        mapV(draw.height, !clampV),
        tex(draw.texels, draw.width, draw.height, clampU, clampV) {}

  DM_AVX2 __m256i Texels(__m256 r, __m256 u, __m256 v) const {
    const __m256 q = Reciprocal(r);
    return tex.Eight(mapU.Eight(_mm256_mul_ps(u, q)), mapV.Eight(_mm256_mul_ps(v, q)));
  }
};

// A triangle's planes, three at a time: their values at a pixel, in double
// as Plane::At has them, then in float; and each lane c0 + dc × i from its
// chunk's values at the first pixel (multiply then add, as Ramp does).
struct TrianglePlanes {
  __m256d at0, dx, dy;
  __m256 dr, du, dv;

  DM_AVX2 explicit TrianglePlanes(const TexturedTriangle& t)
      : at0(_mm256_setr_pd(t.at0[0], t.at0[1], t.at0[2], 0)),
        dx(_mm256_setr_pd(t.dx[0], t.dx[1], t.dx[2], 0)),
        dy(_mm256_setr_pd(t.dy[0], t.dy[1], t.dy[2], 0)),
        dr(_mm256_set1_ps(static_cast<float>(t.dx[0]))),
        du(_mm256_set1_ps(static_cast<float>(t.dx[1]))),
        dv(_mm256_set1_ps(static_cast<float>(t.dx[2]))) {}
  DM_AVX2 __m128 At(int x, int y) const {
    return _mm256_cvtpd_ps(
        _mm256_add_pd(_mm256_add_pd(at0, _mm256_mul_pd(dx, _mm256_set1_pd(x))), _mm256_mul_pd(dy, _mm256_set1_pd(y))));
  }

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
};

// Pixels of pieces shorter than a block, packed into blocks whatever row they
// come from (a bat's triangles have rows of two or three pixels). Each lane
// keeps its values and its byte offset from the target's row 0. A piece is
// stored as a whole eight lanes at the first free lane (the lanes past it are
// overwritten by the next piece), so packing takes no branch and no shuffle;
// the lanes are shaded a few blocks at a time by `Blocks` (eight or sixteen
// lanes a block). The caller keeps the count of lanes in use, in a register
// rather than beside the lanes.
//
// The lanes of several triangles may share a block, and two triangles may
// cover the same pixel: where lanes of a block do, the destination is read
// and written triangle by triangle (the texels are still one block's).
struct StagedLanes {
  static constexpr int kLanes = 64;
  // Room for eight lanes stored at the last free lane.
  alignas(64) float r[kLanes + 8], u[kLanes + 8], v[kLanes + 8];
  alignas(64) std::int32_t offset[kLanes + 8];
  // Bit i: lane i is a triangle's first, after lanes of an earlier one.
  std::uint64_t starts = 0;

  // The next pieces are a new triangle's.
  void BeginTriangle(int count) {
    if (count > 0) starts |= std::uint64_t{1} << count;
  }
  // Whether lanes of a triangle before the current one are waiting.
  bool HoldsEarlier() const { return starts != 0; }
  // The lanes [first, first + n) that begin a triangle, lane `first` left out.
  std::uint32_t CutsIn(int first, int n) const {
    return static_cast<std::uint32_t>(starts >> first) & ((std::uint32_t{1} << n) - 2);
  }

  // A piece of n pixels (fewer than eight), its values in the first n lanes
  // of rv, uv and vv and its first pixel at byte offset `at`. Lanes past the
  // piece hold its values further along its row, all finite.
  template <Kind K, typename Blocks>
  DM_AVX2 void Add(const Blocks& blocks, std::uint8_t* pixels, __m256 rv, __m256 uv, __m256 vv, std::int32_t at, int n,
                   int& count) {
    _mm256_storeu_ps(r + count, rv);
    _mm256_storeu_ps(u + count, uv);
    _mm256_storeu_ps(v + count, vv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(offset + count),
                        _mm256_add_epi32(_mm256_set1_epi32(at), _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)));
    count += n;
    if (count < kLanes) return;
    for (int b = 0; b < kLanes; b += Blocks::kWidth) blocks.template Shade<K>(*this, pixels, b, Blocks::kWidth);
    count -= kLanes;
    starts = 0;  // what is left is the last piece's
    // The lanes that did not fit start again at the front.
    _mm256_store_ps(r, _mm256_load_ps(r + kLanes));
    _mm256_store_ps(u, _mm256_load_ps(u + kLanes));
    _mm256_store_ps(v, _mm256_load_ps(v + kLanes));
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                       _mm256_load_si256(reinterpret_cast<const __m256i*>(offset + kLanes)));
  }
  // Shades and blends what is left, and starts empty.
  template <Kind K, typename Blocks>
  DM_AVX2 void Finish(const Blocks& blocks, std::uint8_t* pixels, int& count) {
    int b = 0;
    for (; b + Blocks::kWidth <= count; b += Blocks::kWidth) blocks.template Shade<K>(*this, pixels, b, Blocks::kWidth);
    if (b < count) blocks.template Shade<K>(*this, pixels, b, count - b);
    count = 0;
    starts = 0;
  }
};

// The lanes of `rest` up to the next cut (a triangle's lanes in a block),
// taken out of `rest`, and that cut out of `cuts`.
inline std::uint32_t NextPart(std::uint32_t* rest, std::uint32_t* cuts) {
  const std::uint32_t part = *cuts ? *rest & ((*cuts & (0u - *cuts)) - 1) : *rest;
  *rest &= ~part;
  *cuts &= *cuts - 1;
  return part;
}

// Whether one of the first n lanes has the offset of an earlier lane.
DM_AVX2 inline bool Repeats(__m256i at, int n) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), seven = _mm256_set1_epi32(7);
  __m256i seen = _mm256_setzero_si256();
  for (int k = 1; k < 8; ++k) {
    // Each lane i against lane i − k, where there is one.
    const __m256i back = _mm256_sub_epi32(lane, _mm256_set1_epi32(k));
    const __m256i same = _mm256_cmpeq_epi32(at, _mm256_permutevar8x32_epi32(at, _mm256_and_si256(back, seven)));
    seen = _mm256_or_si256(seen, _mm256_andnot_si256(_mm256_srai_epi32(back, 31), same));
  }
  return (_mm256_movemask_ps(_mm256_castsi256_ps(seen)) & ((1 << n) - 1)) != 0;
}

// Staged lanes shaded eight at a time.
struct EightLaneBlocks {
  static constexpr int kWidth = 8;
  const TexturedLanes& lanes;

  // Shades and blends the n lanes from `first`.
  template <Kind K>
  DM_AVX2 void Shade(const StagedLanes& staged, std::uint8_t* pixels, int first, int n) const {
    const __m256i at = _mm256_load_si256(reinterpret_cast<const __m256i*>(staged.offset + first));
    __m256 rv = _mm256_load_ps(staged.r + first), uv = _mm256_load_ps(staged.u + first),
           vv = _mm256_load_ps(staged.v + first);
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
    // An opaque block's alpha blend is the source: its destination need not be read.
    const bool opaque = K == Kind::Alpha && _mm256_testc_si256(s, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    const bool readsDest = K != Kind::Replace && !opaque;
    const std::int32_t* to = staged.offset + first;
    alignas(32) std::uint32_t out[8];
    std::uint32_t cuts = readsDest ? staged.CutsIn(first, n) : 0;
    if (cuts && !Repeats(at, n)) cuts = 0;  // triangles side by side, as mostly
    if (cuts) {
      // Lanes of different triangles on one pixel: triangle by triangle.
      const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
      for (std::uint32_t rest = (1u << n) - 1; rest;) {
        const std::uint32_t part = NextPart(&rest, &cuts);
        const __m256i mine = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(part)), bit), bit);
        const __m256i d =
            _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(pixels), at, mine, 1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out), Blended<K>(s, d));
        for (std::uint32_t b = part; b; b &= b - 1) {
          const int k = __builtin_ctz(b);
          std::memcpy(pixels + to[k], out + k, 4);
        }
      }
      return;
    }
    __m256i d = _mm256_setzero_si256();
    if (readsDest) d = _mm256_mask_i32gather_epi32(d, reinterpret_cast<const int*>(pixels), at, live, 1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), Blended<K>(s, d));
    if (n == 8) {
      for (int k = 0; k < 8; ++k) std::memcpy(pixels + to[k], out + k, 4);
    } else {
      for (int k = 0; k < n; ++k) std::memcpy(pixels + to[k], out + k, 4);
    }
  }
};

// A row of eight pixels or more, or too far down for 32-bit offsets (never
// in one picture): chunk by chunk, whole blocks straight, the tail of each
// chunk packed (or alone, for a row that far down). Pixels written straight
// may be an earlier triangle's waiting in the stage: those are done first.
template <Kind K, typename Blocks>
__attribute__((noinline)) DM_AVX2 void TexturedLongRow(const TexturedDraw& draw, const TexturedLanes& lanes,
                                                       const TrianglePlanes& planes, const SpanRow& row,
                                                       const Blocks& blocks, StagedLanes* packed, int* packedCount) {
  if (packed->HoldsEarlier()) packed->Finish<K>(blocks, draw.pixels, *packedCount);
  const __m256 steps = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const std::int64_t rowOffset = static_cast<std::int64_t>(row.y) * draw.pitch;
  const bool packable = rowOffset + std::int64_t{4} * row.x1 <= INT32_MAX - 32;
  auto* line = reinterpret_cast<std::uint32_t*>(draw.pixels + rowOffset);
  for (int cx = row.x0; cx < row.x1; cx += kSpanChunk) {
    const __m128 start = planes.At(cx, row.y);
    const int count = row.x1 - cx < kSpanChunk ? row.x1 - cx : kSpanChunk;
    int i = 0;
    __m256 r, u, v;
    for (; count - i >= 8; i += 8) {
      planes.Values(start, planes.StepsAt(_mm256_add_ps(steps, _mm256_set1_ps(static_cast<float>(i)))), &r, &u, &v);
      auto* d = reinterpret_cast<__m256i*>(line + cx + i);
      _mm256_storeu_si256(d, Blended<K>(lanes.Texels(r, u, v), _mm256_loadu_si256(d)));
    }
    if (i == count) continue;
    planes.Values(start, planes.StepsAt(_mm256_add_ps(steps, _mm256_set1_ps(static_cast<float>(i)))), &r, &u, &v);
    if (!packable) {
      int* d = reinterpret_cast<int*>(line + cx + i);
      const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      _mm256_maskstore_epi32(d, live, Blended<K>(lanes.Texels(r, u, v), _mm256_maskload_epi32(d, live)));
      continue;
    }
    packed->Add<K>(blocks, draw.pixels, r, u, v, static_cast<std::int32_t>(rowOffset + std::int64_t{4} * (cx + i)),
                   count - i, *packedCount);
  }
}

// The triangles' rows, in order: those of eight pixels and more (and rows
// too far down for 32-bit offsets) block by block with `lanes`, the short
// ones staged, with those of the triangles around them, and shaded by
// `blocks`.
template <Kind K, typename Blocks>
DM_AVX2 void TexturedTrianglesKernel(const TexturedDraw& draw, const TexturedLanes& lanes, const Blocks& blocks,
                                     const TexturedTriangle* triangles, int count, const SpanRow* rows) {
  StagedLanes packed;
  int packedCount = 0;
  for (const TexturedTriangle* t = triangles; t != triangles + count; ++t) {
    const TrianglePlanes planes(*t);
    const TrianglePlanes::Steps steps = planes.StepsAt(_mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
    packed.BeginTriangle(packedCount);
    for (const SpanRow* row = rows + t->firstRow; row != rows + t->firstRow + t->rowCount; ++row) {
      // Most rows of small triangles are one short piece: packed at once.
      const std::int64_t offset = static_cast<std::int64_t>(row->y) * draw.pitch + std::int64_t{4} * row->x0;
      const int n = row->x1 - row->x0;
      if (n >= 8 || offset > INT32_MAX - 64) {
        TexturedLongRow<K>(draw, lanes, planes, *row, blocks, &packed, &packedCount);
        continue;
      }
      __m256 r, u, v;
      planes.Values(planes.At(row->x0, row->y), steps, &r, &u, &v);
      packed.Add<K>(blocks, draw.pixels, r, u, v, static_cast<std::int32_t>(offset), n, packedCount);
    }
  }
  packed.Finish<K>(blocks, draw.pixels, packedCount);
}

}  // namespace dm::raster::simd

#endif
