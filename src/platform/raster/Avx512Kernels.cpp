// The AVX-512 level of the span kernels: the AVX2 level's table with the
// textured triangles' staged lanes shaded sixteen pixels a block. The same
// results as the reference functions.
#include "platform/raster/SimdKernels.h"
#include "platform/raster/TexturedRowKernels.h"

namespace dm::raster::simd {

#ifdef DM_HAVE_AVX2_KERNELS

namespace {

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

#else

const Kernels* Avx512Kernels() { return nullptr; }

#endif

}  // namespace dm::raster::simd
