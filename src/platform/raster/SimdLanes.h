// What the SIMD levels of the span kernels share: the target attributes,
// the AVX2 channel arithmetic, texel positions and bilinear samples eight at
// a time, and the blends. Every function here gives the reference functions'
// results exactly.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/raster/Blending.h"
#include "platform/raster/Kernels.h"
#include "platform/raster/TextureSampler.h"

// DM_GENERIC_KERNELS_ONLY builds as for a target without AVX2 (to test that build).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(DM_GENERIC_KERNELS_ONLY)
#include <immintrin.h>
#define DM_HAVE_AVX2_KERNELS 1
#define DM_AVX2 __attribute__((target("avx2")))
#define DM_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq,avx512cd")))
#endif

#ifdef DM_HAVE_AVX2_KERNELS

namespace dm::raster::simd {

// (a × (256 − f) + b × f) >> 8 on 16-bit channels, the Bilerp step, with the
// weight given as w = 128·f: since 256·a is a multiple of 256 this is
// a + floor((b − a)·f / 256), and mulhi of 2(b − a) by 128·f is that floor.
DM_AVX2 inline __m256i Lerp16(__m256i a, __m256i b, __m256i w) {
  __m256i d = _mm256_sub_epi16(b, a);
  return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_add_epi16(d, d), w));
}

// x × f / 255 rounded (Mul255) on 16-bit channels.
DM_AVX2 inline __m256i Mul255x16(__m256i x, __m256i f) {
  __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, f), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

DM_AVX2 inline __m256i Load8(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Per-pixel 32-bit values spread over the four 16-bit channels of their pixel,
// in the order unpacklo/unpackhi_epi8 put the pixels.
DM_AVX2 inline void Spread(__m256i v32, __m256i* lo, __m256i* hi) {
  __m256i both = _mm256_or_si256(v32, _mm256_slli_epi32(v32, 16));
  *lo = _mm256_unpacklo_epi32(both, both);
  *hi = _mm256_unpackhi_epi32(both, both);
}

DM_AVX2 inline __m256i LoadMask(const std::uint8_t* mask) {
  __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask));
  return _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(m), _mm256_setzero_si256());
}

// The alpha byte of each pixel in all four of its bytes.
DM_AVX2 inline __m256i AlphaSplat(__m256i s) {
  const __m256i pick = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7, 7,
                                        11, 11, 11, 11, 15, 15, 15, 15);
  return _mm256_shuffle_epi8(s, pick);
}

// Eight texel indices clamped to 0..last, or wrapped by masking (power-of-two
// sizes), as AddressedIndex does one at a time.
DM_AVX2 inline __m256i AddressLanes(__m256i v, __m256i last, bool clamp) {
  return clamp ? _mm256_max_epi32(_mm256_setzero_si256(), _mm256_min_epi32(v, last)) : _mm256_and_si256(v, last);
}

// Coordinates to normalised texel positions, eight at a time: exact double
// arithmetic on the same operations as TexelPosition and NormalizePosition;
// the reduction of a wrapping position is p − span × floor(p / span), exact
// for a power-of-two span. For power-of-two WRAP and CLAMP/BORDER only.
//
// With a power-of-two side the same positions come from floats: x = u × 256 ×
// size is then exact, and so is u × size − 0.5 in double unless u × size is
// below 2^-30; so the position is floor(x) − 128, except that for
// −2^-46 <= x < 0 the double subtraction rounds to −0.5 (position −128).
// Lanes that could leave int32 or need the coordinate clamped (or are NaN)
// send the block down the double path.
struct PositionMap {
  // The double path's constants are made where it is taken: most blocks
  // never are, and a span's setup stays short.
  __m256 scaleF, limitF;
  __m256i spanI, maskI;
  int size;
  bool wrap, pow2;

  DM_AVX2 PositionMap(int size, bool wrapping)
      : scaleF(_mm256_set1_ps(size * 256.0f)),
        limitF(_mm256_set1_ps(size * 256.0f * 65536.0f < 1073741824.0f ? size * 256.0f * 65536.0f : 1073741824.0f)),
        spanI(_mm256_set1_epi32(size * 256)),
        maskI(_mm256_set1_epi32(size * 256 - 1)),
        size(size),
        wrap(wrapping),
        pow2(size > 0 && (size & (size - 1)) == 0 && size <= (1 << 20)) {}

  DM_AVX2 __m128i Four(__m128 u) const {
    const __m256d limit = _mm256_set1_pd(65536.0), span = _mm256_set1_pd(size * 256.0);
    __m256d d = _mm256_cvtps_pd(u);
    d = _mm256_and_pd(d, _mm256_cmp_pd(d, d, _CMP_ORD_Q));  // NaN reads as 0
    d = _mm256_max_pd(_mm256_sub_pd(_mm256_setzero_pd(), limit), _mm256_min_pd(d, limit));
    __m256d p = _mm256_floor_pd(_mm256_mul_pd(
        _mm256_sub_pd(_mm256_mul_pd(d, _mm256_set1_pd(size)), _mm256_set1_pd(0.5)), _mm256_set1_pd(256.0)));
    if (wrap) {
      p = _mm256_sub_pd(p,
                        _mm256_mul_pd(span, _mm256_floor_pd(_mm256_mul_pd(p, _mm256_set1_pd(1.0 / (size * 256.0))))));
    } else {
      p = _mm256_max_pd(_mm256_set1_pd(-256.0), _mm256_min_pd(p, span));
    }
    return _mm256_cvttpd_epi32(p);
  }
  DM_AVX2 __m256i Eight(__m256 u) const {
    if (pow2) {
      const __m256 x = _mm256_mul_ps(u, scaleF);
      const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x);
      if (_mm256_movemask_ps(_mm256_cmp_ps(magnitude, limitF, _CMP_LT_OQ)) == 0xFF) {
        const __m256 below = _mm256_cmp_ps(x, _mm256_set1_ps(-0x1p-46f), _CMP_LT_OQ);
        const __m256 rounded = _mm256_blendv_ps(_mm256_max_ps(x, _mm256_setzero_ps()), x, below);
        const __m256i p = _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_floor_ps(rounded)), _mm256_set1_epi32(128));
        return wrap ? _mm256_and_si256(p, maskI)
                    : _mm256_max_epi32(_mm256_set1_epi32(-256), _mm256_min_epi32(p, spanI));
      }
    }
    return _mm256_set_m128i(Four(_mm256_extractf128_ps(u, 1)), Four(_mm256_castps256_ps128(u)));
  }
};

// c0 + dc × i for the eight pixels from i, multiply then add as the scalar loops do.
DM_AVX2 inline __m256 Ramp(float c0, float dc, int i) {
  const __m256 steps = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_add_ps(_mm256_set1_ps(c0),
                       _mm256_mul_ps(_mm256_set1_ps(dc), _mm256_add_ps(steps, _mm256_set1_ps(static_cast<float>(i)))));
}

// 1 / w, 0 where w is 0 (NaN counts as non-zero, as != does).
DM_AVX2 inline __m256 Reciprocal(__m256 w) {
  const __m256 nonZero = _mm256_cmp_ps(w, _mm256_setzero_ps(), _CMP_NEQ_UQ);
  return _mm256_and_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), w), nonZero);
}

// Bilinear samples of a texture at eight normalised positions; each axis
// clamps or wraps (power-of-two sides).
struct BilinearTexture {
  const int* base;
  __m256i lastX, lastY, stride;
  bool clampU, clampV;

  DM_AVX2 BilinearTexture(const std::uint32_t* texels, int width, int height, bool cu, bool cv)
      : base(reinterpret_cast<const int*>(texels)),
        lastX(_mm256_set1_epi32(width - 1)),
        lastY(_mm256_set1_epi32(height - 1)),
        stride(_mm256_set1_epi32(width)),
        clampU(cu),
        clampV(cv) {}

  DM_AVX2 __m256i Eight(__m256i x, __m256i y) const {
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), low = _mm256_set1_epi32(255);
    __m256i x0 = _mm256_srai_epi32(x, 8), y0 = _mm256_srai_epi32(y, 8);
    __m256i xa = AddressLanes(x0, lastX, clampU), xb = AddressLanes(_mm256_add_epi32(x0, one), lastX, clampU);
    __m256i ya = _mm256_mullo_epi32(AddressLanes(y0, lastY, clampV), stride);
    __m256i yb = _mm256_mullo_epi32(AddressLanes(_mm256_add_epi32(y0, one), lastY, clampV), stride);
    __m256i c00, c10, c01, c11;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(xb, _mm256_add_epi32(xa, one))) == -1) {
      // Each lane's right texel follows its left one (no wrap or clamp between
      // them, so both lie in the row): the pairs are fetched as 64-bit words,
      // half as many loads. Lanes are gathered in the order 0 1 4 5 | 2 3 6 7
      // so that one in-lane shuffle of two gathers puts them back in order.
      const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
      const auto* words = reinterpret_cast<const long long*>(base);
      const __m256i ia = _mm256_permutevar8x32_epi32(_mm256_add_epi32(ya, xa), order);
      const __m256i ib = _mm256_permutevar8x32_epi32(_mm256_add_epi32(yb, xa), order);
      const __m256 a0 = _mm256_castsi256_ps(_mm256_i32gather_epi64(words, _mm256_castsi256_si128(ia), 4));
      const __m256 a1 = _mm256_castsi256_ps(_mm256_i32gather_epi64(words, _mm256_extracti128_si256(ia, 1), 4));
      const __m256 b0 = _mm256_castsi256_ps(_mm256_i32gather_epi64(words, _mm256_castsi256_si128(ib), 4));
      const __m256 b1 = _mm256_castsi256_ps(_mm256_i32gather_epi64(words, _mm256_extracti128_si256(ib, 1), 4));
      c00 = _mm256_castps_si256(_mm256_shuffle_ps(a0, a1, 0x88));
      c10 = _mm256_castps_si256(_mm256_shuffle_ps(a0, a1, 0xDD));
      c01 = _mm256_castps_si256(_mm256_shuffle_ps(b0, b1, 0x88));
      c11 = _mm256_castps_si256(_mm256_shuffle_ps(b0, b1, 0xDD));
    } else {
      c00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(ya, xa), 4);
      c10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(ya, xb), 4);
      c01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(yb, xa), 4);
      c11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(yb, xb), 4);
    }
    __m256i wxLo, wxHi, wyLo, wyHi;
    Spread(_mm256_slli_epi32(_mm256_and_si256(x, low), 7), &wxLo, &wxHi);
    Spread(_mm256_slli_epi32(_mm256_and_si256(y, low), 7), &wyLo, &wyHi);
    // Down each column first, then across: the order Bilerp defines.
    __m256i leftLo = Lerp16(_mm256_unpacklo_epi8(c00, zero), _mm256_unpacklo_epi8(c01, zero), wyLo);
    __m256i leftHi = Lerp16(_mm256_unpackhi_epi8(c00, zero), _mm256_unpackhi_epi8(c01, zero), wyHi);
    __m256i rightLo = Lerp16(_mm256_unpacklo_epi8(c10, zero), _mm256_unpacklo_epi8(c11, zero), wyLo);
    __m256i rightHi = Lerp16(_mm256_unpackhi_epi8(c10, zero), _mm256_unpackhi_epi8(c11, zero), wyHi);
    return _mm256_packus_epi16(Lerp16(leftLo, rightLo, wxLo), Lerp16(leftHi, rightHi, wxHi));
  }
};

enum class Kind { Replace, Alpha, Add, AddByAlpha, Brighten };

// Eight blended pixels from the source s and the destination d0 as stored.
template <Kind K>
DM_AVX2 inline __m256i Blended(__m256i s, __m256i d0) {
  const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i fullAlpha = _mm256_set1_epi16(255);
  __m256i d = _mm256_or_si256(d0, opaque);
  __m256i r;
  if constexpr (K == Kind::Replace) {
    r = s;
  } else if constexpr (K == Kind::Add) {
    r = _mm256_adds_epu8(s, d);
  } else if constexpr (K == Kind::Brighten) {
    // src × dest + dest: the factor ONE leaves dest as it is.
    __m256i lo = Mul255x16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
    __m256i hi = Mul255x16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
    r = _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), d);
  } else {
    // Where every source alpha is 255 the alpha blend is the source itself;
    // where every one is 0 both blends leave the destination as it is.
    if (K == Kind::Alpha && _mm256_testc_si256(s, opaque)) return s;
    if (_mm256_testz_si256(s, opaque)) return d;
    __m256i a = AlphaSplat(s);
    __m256i aLo = _mm256_unpacklo_epi8(a, zero), aHi = _mm256_unpackhi_epi8(a, zero);
    __m256i sLo = Mul255x16(_mm256_unpacklo_epi8(s, zero), aLo);
    __m256i sHi = Mul255x16(_mm256_unpackhi_epi8(s, zero), aHi);
    __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
    if constexpr (K == Kind::Alpha) {
      dLo = Mul255x16(dLo, _mm256_sub_epi16(fullAlpha, aLo));
      dHi = Mul255x16(dHi, _mm256_sub_epi16(fullAlpha, aHi));
    }
    r = _mm256_packus_epi16(_mm256_add_epi16(sLo, dLo), _mm256_add_epi16(sHi, dHi));
  }
  return _mm256_or_si256(r, opaque);
}

// Calls shade with the Kind of a blend as a compile-time constant.
template <typename Shade>
void WithKind(SpanBlend blend, Shade shade) {
  switch (blend) {
    case SpanBlend::Replace: return shade(std::integral_constant<Kind, Kind::Replace>());
    case SpanBlend::Alpha: return shade(std::integral_constant<Kind, Kind::Alpha>());
    case SpanBlend::Add: return shade(std::integral_constant<Kind, Kind::Add>());
    case SpanBlend::AddByAlpha: return shade(std::integral_constant<Kind, Kind::AddByAlpha>());
    case SpanBlend::Brighten: return shade(std::integral_constant<Kind, Kind::Brighten>());
  }
}

// The AVX2 textured-triangles kernel, eight pixels a block.
void ShadeTexturedTriangles(const TexturedDraw& draw, SpanBlend blend, const TexturedTriangle* triangles, int count,
                            const SpanRow* rows);

}  // namespace dm::raster::simd

#endif
