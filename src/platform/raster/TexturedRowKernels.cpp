#include <cstdint>
#include <cstring>

#include "platform/raster/SimdKernels.h"
#include "platform/raster/SimdLanes.h"

namespace dm::raster::simd {

#ifdef DM_HAVE_AVX2_KERNELS

namespace {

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

// GCC 12's AVX-512 headers fill unused lanes from a deliberately
// uninitialised vector and then warn about it in every caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Staged lanes shaded sixteen at a time (AVX-512): the same operations as
// TexturedLanes and Blended on twice the lanes.
struct SixteenLaneBlocks {
  static constexpr int kWidth = 16;
  // A PositionMap's constants on sixteen lanes.
  struct Axis {
    __m512 scale, limit;
    __m512i mask, span;
    DM_AVX512 explicit Axis(const PositionMap& map)
        : scale(_mm512_broadcastss_ps(_mm256_castps256_ps128(map.scaleF))),
          limit(_mm512_broadcastss_ps(_mm256_castps256_ps128(map.limitF))),
          mask(_mm512_broadcastd_epi32(_mm256_castsi256_si128(map.maskI))),
          span(_mm512_broadcastd_epi32(_mm256_castsi256_si128(map.spanI))) {}
  };
  const TexturedLanes& lanes;  // its maps' double path, for lanes the floats cannot take
  Axis axisU, axisV;
  __m512i lastX, lastY, stride;  // the texture's, as BilinearTexture has them

  DM_AVX512 explicit SixteenLaneBlocks(const TexturedLanes& eight)
      : lanes(eight),
        axisU(eight.mapU),
        axisV(eight.mapV),
        lastX(_mm512_broadcastd_epi32(_mm256_castsi256_si128(eight.tex.lastX))),
        lastY(_mm512_broadcastd_epi32(_mm256_castsi256_si128(eight.tex.lastY))),
        stride(_mm512_broadcastd_epi32(_mm256_castsi256_si128(eight.tex.stride))) {}

  // PositionMap::Eight on sixteen lanes.
  DM_AVX512 static __m512i Positions(const PositionMap& map, const Axis& axis, __m512 u) {
    if (map.pow2) {
      const __m512 x = _mm512_mul_ps(u, axis.scale);
      if (_mm512_cmp_ps_mask(_mm512_abs_ps(x), axis.limit, _CMP_LT_OQ) == 0xFFFF) {
        const __mmask16 below = _mm512_cmp_ps_mask(x, _mm512_set1_ps(-0x1p-46f), _CMP_LT_OQ);
        const __m512 rounded = _mm512_mask_blend_ps(below, _mm512_max_ps(x, _mm512_setzero_ps()), x);
        const __m512i p = _mm512_sub_epi32(
            _mm512_cvttps_epi32(_mm512_roundscale_ps(rounded, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)),
            _mm512_set1_epi32(128));
        return map.wrap ? _mm512_and_si512(p, axis.mask)
                        : _mm512_max_epi32(_mm512_set1_epi32(-256), _mm512_min_epi32(p, axis.span));
      }
    }
    __m512i p = _mm512_castsi128_si512(map.Four(_mm512_castps512_ps128(u)));
    p = _mm512_inserti32x4(p, map.Four(_mm512_extractf32x4_ps(u, 1)), 1);
    p = _mm512_inserti32x4(p, map.Four(_mm512_extractf32x4_ps(u, 2)), 2);
    return _mm512_inserti32x4(p, map.Four(_mm512_extractf32x4_ps(u, 3)), 3);
  }
  DM_AVX512 static __m512i Address(__m512i v, __m512i last, bool clamp) {
    return clamp ? _mm512_max_epi32(_mm512_setzero_si512(), _mm512_min_epi32(v, last)) : _mm512_and_si512(v, last);
  }
  DM_AVX512 static __m512i Lerp(__m512i a, __m512i b, __m512i w) {
    const __m512i d = _mm512_sub_epi16(b, a);
    return _mm512_add_epi16(a, _mm512_mulhi_epi16(_mm512_add_epi16(d, d), w));
  }
  DM_AVX512 static void Spread(__m512i v32, __m512i* lo, __m512i* hi) {
    const __m512i both = _mm512_or_si512(v32, _mm512_slli_epi32(v32, 16));
    *lo = _mm512_unpacklo_epi32(both, both);
    *hi = _mm512_unpackhi_epi32(both, both);
  }
  // BilinearTexture::Eight on sixteen lanes.
  DM_AVX512 __m512i Bilinear(__m512i x, __m512i y) const {
    const BilinearTexture& t = lanes.tex;
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi32(1), low = _mm512_set1_epi32(255);
    const __m512i x0 = _mm512_srai_epi32(x, 8), y0 = _mm512_srai_epi32(y, 8);
    const __m512i xa = Address(x0, lastX, t.clampU), xb = Address(_mm512_add_epi32(x0, one), lastX, t.clampU);
    const __m512i ya = _mm512_mullo_epi32(Address(y0, lastY, t.clampV), stride);
    const __m512i yb = _mm512_mullo_epi32(Address(_mm512_add_epi32(y0, one), lastY, t.clampV), stride);
    __m512i c00, c10, c01, c11;
    if (_mm512_cmpeq_epi32_mask(xb, _mm512_add_epi32(xa, one)) == 0xFFFF) {
      // Right texels following their left ones: fetched as 64-bit pairs,
      // then parted into the left and the right texels of the sixteen lanes.
      const __m512i left = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
      const __m512i right = _mm512_add_epi32(left, one);
      const __m512i ia = _mm512_add_epi32(ya, xa), ib = _mm512_add_epi32(yb, xa);
      const __m512i a0 = _mm512_i32gather_epi64(_mm512_castsi512_si256(ia), t.base, 4);
      const __m512i a1 = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(ia, 1), t.base, 4);
      const __m512i b0 = _mm512_i32gather_epi64(_mm512_castsi512_si256(ib), t.base, 4);
      const __m512i b1 = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(ib, 1), t.base, 4);
      c00 = _mm512_permutex2var_epi32(a0, left, a1);
      c10 = _mm512_permutex2var_epi32(a0, right, a1);
      c01 = _mm512_permutex2var_epi32(b0, left, b1);
      c11 = _mm512_permutex2var_epi32(b0, right, b1);
    } else {
      c00 = _mm512_i32gather_epi32(_mm512_add_epi32(ya, xa), t.base, 4);
      c10 = _mm512_i32gather_epi32(_mm512_add_epi32(ya, xb), t.base, 4);
      c01 = _mm512_i32gather_epi32(_mm512_add_epi32(yb, xa), t.base, 4);
      c11 = _mm512_i32gather_epi32(_mm512_add_epi32(yb, xb), t.base, 4);
    }
    __m512i wxLo, wxHi, wyLo, wyHi;
    Spread(_mm512_slli_epi32(_mm512_and_si512(x, low), 7), &wxLo, &wxHi);
    Spread(_mm512_slli_epi32(_mm512_and_si512(y, low), 7), &wyLo, &wyHi);
    // Down each column first, then across: the order Bilerp defines.
    const __m512i leftLo = Lerp(_mm512_unpacklo_epi8(c00, zero), _mm512_unpacklo_epi8(c01, zero), wyLo);
    const __m512i leftHi = Lerp(_mm512_unpackhi_epi8(c00, zero), _mm512_unpackhi_epi8(c01, zero), wyHi);
    const __m512i rightLo = Lerp(_mm512_unpacklo_epi8(c10, zero), _mm512_unpacklo_epi8(c11, zero), wyLo);
    const __m512i rightHi = Lerp(_mm512_unpackhi_epi8(c10, zero), _mm512_unpackhi_epi8(c11, zero), wyHi);
    return _mm512_packus_epi16(Lerp(leftLo, rightLo, wxLo), Lerp(leftHi, rightHi, wxHi));
  }
  DM_AVX512 __m512i Texels(__m512 r, __m512 u, __m512 v) const {
    // 1 / r, 0 where r is 0 (NaN counts as non-zero), as Reciprocal.
    const __m512 q =
        _mm512_maskz_div_ps(_mm512_cmp_ps_mask(r, _mm512_setzero_ps(), _CMP_NEQ_UQ), _mm512_set1_ps(1.0f), r);
    return Bilinear(Positions(lanes.mapU, axisU, _mm512_mul_ps(u, q)),
                    Positions(lanes.mapV, axisV, _mm512_mul_ps(v, q)));
  }

  // x × f / 255 rounded on 16-bit channels, as Mul255x16.
  DM_AVX512 static __m512i Mul255(__m512i x, __m512i f) {
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(x, f), _mm512_set1_epi16(128));
    return _mm512_srli_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), 8);
  }
  // Blended on sixteen lanes.
  template <Kind K>
  DM_AVX512 static __m512i Blend(__m512i s, __m512i d0) {
    const __m512i zero = _mm512_setzero_si512(), opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i d = _mm512_or_si512(d0, opaque);
    __m512i r;
    if constexpr (K == Kind::Replace) {
      r = s;
    } else if constexpr (K == Kind::Add) {
      r = _mm512_adds_epu8(s, d);
    } else if constexpr (K == Kind::Brighten) {
      const __m512i lo = Mul255(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(d, zero));
      const __m512i hi = Mul255(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(d, zero));
      r = _mm512_adds_epu8(_mm512_packus_epi16(lo, hi), d);
    } else {
      const __mmask16 full = _mm512_cmpeq_epi32_mask(_mm512_and_si512(s, opaque), opaque);
      if (K == Kind::Alpha && full == 0xFFFF) return s;
      if (_mm512_test_epi32_mask(s, opaque) == 0) return d;
      const __m512i pick = _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303);
      const __m512i a = _mm512_shuffle_epi8(s, pick);
      const __m512i aLo = _mm512_unpacklo_epi8(a, zero), aHi = _mm512_unpackhi_epi8(a, zero);
      const __m512i sLo = Mul255(_mm512_unpacklo_epi8(s, zero), aLo);
      const __m512i sHi = Mul255(_mm512_unpackhi_epi8(s, zero), aHi);
      __m512i dLo = _mm512_unpacklo_epi8(d, zero), dHi = _mm512_unpackhi_epi8(d, zero);
      if constexpr (K == Kind::Alpha) {
        const __m512i whole = _mm512_set1_epi16(255);
        dLo = Mul255(dLo, _mm512_sub_epi16(whole, aLo));
        dHi = Mul255(dHi, _mm512_sub_epi16(whole, aHi));
      }
      r = _mm512_packus_epi16(_mm512_add_epi16(sLo, dLo), _mm512_add_epi16(sHi, dHi));
    }
    return _mm512_or_si512(r, opaque);
  }

  // Shades and blends the n lanes from `first`.
  template <Kind K>
  DM_AVX512 void Shade(const StagedLanes& staged, std::uint8_t* pixels, int first, int n) const {
    const __m512i at = _mm512_load_si512(staged.offset + first);
    __m512 rv = _mm512_load_ps(staged.r + first), uv = _mm512_load_ps(staged.u + first),
           vv = _mm512_load_ps(staged.v + first);
    const __mmask16 live = static_cast<__mmask16>((1u << n) - 1);
    if (n < 16) {
      // Lanes past the last piece take the first lane's values.
      rv = _mm512_mask_blend_ps(live, _mm512_broadcastss_ps(_mm512_castps512_ps128(rv)), rv);
      uv = _mm512_mask_blend_ps(live, _mm512_broadcastss_ps(_mm512_castps512_ps128(uv)), uv);
      vv = _mm512_mask_blend_ps(live, _mm512_broadcastss_ps(_mm512_castps512_ps128(vv)), vv);
    }
    const __m512i s = Texels(rv, uv, vv);
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    __m512i d = _mm512_setzero_si512();
    // An opaque block's alpha blend is the source: its destination need not be read.
    const bool opaque = K == Kind::Alpha && _mm512_cmpeq_epi32_mask(_mm512_and_si512(s, alpha), alpha) == 0xFFFF;
    const bool readsDest = K != Kind::Replace && !opaque;
    if (readsDest && staged.CutsIn(first, n)) {
      // Lanes of different triangles on one pixel: each round takes the lanes
      // before the first that repeats one still to do.
      const __m512i earlier = _mm512_maskz_conflict_epi32(live, at);
      for (__mmask16 rest = live; rest;) {
        const __mmask16 repeats = _mm512_mask_test_epi32_mask(rest, earlier, _mm512_set1_epi32(static_cast<int>(rest)));
        const __mmask16 mine = repeats ? rest & static_cast<__mmask16>((repeats & (0u - repeats)) - 1) : rest;
        const __m512i dest = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), mine, at, pixels, 1);
        _mm512_mask_i32scatter_epi32(pixels, mine, at, Blend<K>(s, dest), 1);
        rest &= static_cast<__mmask16>(~mine);
      }
      return;
    }
    if (readsDest) d = _mm512_mask_i32gather_epi32(d, live, at, pixels, 1);
    _mm512_mask_i32scatter_epi32(pixels, live, at, Blend<K>(s, d), 1);
  }
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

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

}  // namespace

DM_AVX512 void ShadeTexturedTrianglesWide(const TexturedDraw& draw, SpanBlend blend, const TexturedTriangle* triangles,
                                          int count, const SpanRow* rows) {
  const TexturedLanes lanes(draw, Clamps(draw.addressU), Clamps(draw.addressV));
  const SixteenLaneBlocks blocks(lanes);
  WithKind(blend, [&](auto kind) {
    TexturedTrianglesKernel<decltype(kind)::value>(draw, lanes, blocks, triangles, count, rows);
  });
}

const Kernels* Avx512Kernels() {
  static const Kernels* table = []() -> const Kernels* {
    __builtin_cpu_init();
    const Kernels* avx2 = Avx2Kernels();
    if (!avx2 || !__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
        !__builtin_cpu_supports("avx512vl") || !__builtin_cpu_supports("avx512dq") ||
        !__builtin_cpu_supports("avx512cd"))
      return nullptr;
    // The AVX2 kernels but for the textured triangles, sixteen pixels a block.
    static Kernels wide = *avx2;
    wide.level = KernelLevel::Avx512;
    wide.shadeTexturedTriangles = ShadeTexturedTrianglesWide;
    return &wide;
  }();
  return table;
}

DM_AVX2 void ShadeTexturedTriangles(const TexturedDraw& draw, SpanBlend blend, const TexturedTriangle* triangles,
                                    int count, const SpanRow* rows) {
  const TexturedLanes lanes(draw, Clamps(draw.addressU), Clamps(draw.addressV));
  const EightLaneBlocks blocks{lanes};
  WithKind(blend, [&](auto kind) {
    TexturedTrianglesKernel<decltype(kind)::value>(draw, lanes, blocks, triangles, count, rows);
  });
}

#else

const Kernels* Avx512Kernels() { return nullptr; }

#endif

}  // namespace dm::raster::simd
