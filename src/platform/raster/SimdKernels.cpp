#include "platform/raster/SimdKernels.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/raster/Blending.h"
#include "platform/raster/SpanShader.h"
#include "platform/raster/TextureSampler.h"

// DM_GENERIC_KERNELS_ONLY builds as for a target without AVX2 (to test that build).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(DM_GENERIC_KERNELS_ONLY)
#include <immintrin.h>
#define DM_HAVE_AVX2_KERNELS 1
#define DM_AVX2 __attribute__((target("avx2")))
#endif

namespace dm::raster::simd {

#ifdef DM_HAVE_AVX2_KERNELS

namespace {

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

}  // namespace

DM_AVX2 void AffinePositions(std::int64_t start, std::int64_t step, int size, Address mode, int n, std::int32_t* out) {
  const bool pow2 = (size & (size - 1)) == 0;
  const bool wrap = mode == Address::Wrap && pow2;
  const bool clamp = mode == Address::Clamp || mode == Address::Border;
  // Far-out spans (beyond ±2^40 fine units) keep to the scalar loop, so the
  // biased shifts below stay exact.
  const std::int64_t limit = std::int64_t{1} << 40;
  const std::int64_t end = start + step * n;
  if ((!wrap && !clamp) || (clamp && (start > limit || start < -limit || end > limit || end < -limit))) {
    reference::AffinePositions(start, step, size, mode, n, out);
    return;
  }
  if (step == 0) {  // a screen-aligned row: one position throughout
    const std::int32_t p = NormalizePosition(start >> 16, size, mode);
    for (int i = 0; i < n; ++i) out[i] = p;
    return;
  }
  if (wrap) start &= (static_cast<std::int64_t>(size) << 24) - 1;
  // Floor division by 2^16 of signed values: add 2^62, shift, take 2^46 off.
  const __m256i bias = _mm256_set1_epi64x(std::int64_t{1} << 62), unbias = _mm256_set1_epi64x(std::int64_t{1} << 46);
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i lo = _mm256_set1_epi32(-256), hi = _mm256_set1_epi32(size * 256),
                mask = _mm256_set1_epi32(size * 256 - 1);
  __m256i a = _mm256_add_epi64(_mm256_setr_epi64x(start, start + step, start + 2 * step, start + 3 * step), bias);
  __m256i b = _mm256_add_epi64(a, _mm256_set1_epi64x(4 * step));
  const __m256i stride = _mm256_set1_epi64x(8 * step);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i qa = _mm256_sub_epi64(_mm256_srli_epi64(a, 16), unbias);
    __m256i qb = _mm256_sub_epi64(_mm256_srli_epi64(b, 16), unbias);
    // The low halves of the eight 64-bit values, in order.
    __m256i la = _mm256_permutevar8x32_epi32(qa, pick), lb = _mm256_permutevar8x32_epi32(qb, pick);
    __m256i p = _mm256_permute2x128_si256(la, lb, 0x20);
    p = wrap ? _mm256_and_si256(p, mask) : _mm256_max_epi32(lo, _mm256_min_epi32(p, hi));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), p);
    a = _mm256_add_epi64(a, stride);
    b = _mm256_add_epi64(b, stride);
  }
  for (; i < n; ++i) out[i] = NormalizePosition((start + step * i) >> 16, size, mode);
}

namespace {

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

}  // namespace

DM_AVX2 void Reciprocals(float r0, float dr, int n, float* q) {
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_ps(q + i, Reciprocal(Ramp(r0, dr, i)));
  for (; i < n; ++i) {
    float w = r0 + dr * static_cast<float>(i);
    q[i] = w != 0.0f ? 1.0f / w : 0.0f;
  }
}

DM_AVX2 void PerspectivePositions(float c0, float dc, const float* q, int size, Address mode, int n,
                                  std::int32_t* out) {
  const bool wrap = mode == Address::Wrap && (size & (size - 1)) == 0;
  const bool clamp = mode == Address::Clamp || mode == Address::Border;
  int i = 0;
  if (wrap || clamp) {
    const PositionMap map(size, wrap);
    for (; i + 8 <= n; i += 8)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                          map.Eight(_mm256_mul_ps(Ramp(c0, dc, i), _mm256_loadu_ps(q + i))));
  }
  for (; i < n; ++i)
    out[i] = NormalizePosition(TexelPosition((c0 + dc * static_cast<float>(i)) * q[i], size), size, mode);
}

namespace {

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

}  // namespace

DM_AVX2 void SampleLinear(const std::uint32_t* texels, int width, int height, bool clampU, bool clampV,
                          const std::int32_t* px, const std::int32_t* py, int count, std::uint32_t* out) {
  const BilinearTexture tex(texels, width, height, clampU, clampV);
  int i = 0;
  for (; i + 8 <= count; i += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), tex.Eight(Load8(px + i), Load8(py + i)));
  for (; i < count; ++i) {
    std::int32_t x0 = px[i] >> 8, y0 = py[i] >> 8;
    std::size_t xa = AddressedIndex(x0, width - 1, clampU), xb = AddressedIndex(x0 + 1, width - 1, clampU);
    std::size_t ya = AddressedIndex(y0, height - 1, clampV) * width;
    std::size_t yb = AddressedIndex(y0 + 1, height - 1, clampV) * width;
    out[i] = Bilerp(texels[ya + xa], texels[ya + xb], texels[yb + xa], texels[yb + xb],
                    static_cast<std::uint32_t>(px[i] & 255), static_cast<std::uint32_t>(py[i] & 255));
  }
}

DM_AVX2 void SamplePoint(const std::uint32_t* texels, int width, int height, bool clampU, bool clampV,
                         const std::int32_t* px, const std::int32_t* py, int count, std::uint32_t* out) {
  const int* base = reinterpret_cast<const int*>(texels);
  const __m256i half = _mm256_set1_epi32(128);
  const __m256i lastX = _mm256_set1_epi32(width - 1), lastY = _mm256_set1_epi32(height - 1);
  const __m256i stride = _mm256_set1_epi32(width);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    // PointIndex: (position + 128) >> 8.
    __m256i x = AddressLanes(_mm256_srai_epi32(_mm256_add_epi32(Load8(px + i), half), 8), lastX, clampU);
    __m256i y = AddressLanes(_mm256_srai_epi32(_mm256_add_epi32(Load8(py + i), half), 8), lastY, clampV);
    __m256i c = _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x), 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), c);
  }
  for (; i < count; ++i)
    out[i] = texels[AddressedIndex(PointIndex(py[i]), height - 1, clampV) * width +
                    AddressedIndex(PointIndex(px[i]), width - 1, clampU)];
}

DM_AVX2 void LerpRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t f, int count, std::uint32_t* out) {
  const __m256i zero = _mm256_setzero_si256(), w = _mm256_set1_epi16(static_cast<short>(f * 128));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    __m256i lo = Lerp16(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero), w);
    __m256i hi = Lerp16(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero), w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  for (; i < count; ++i) out[i] = LerpTexel(a[i], b[i], f);
}

namespace {

// row[idx[i]] for eight lanes whose indices lie between least and most: where
// they lie within eight columns (any magnified span), a load and a permute
// replace the gather; the load may touch up to eight words past `most`.
DM_AVX2 inline __m256i PickColumns(const std::uint32_t* row, __m256i idx, int least, int most) {
  if (most - least <= 7)
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + least)),
                                       _mm256_sub_epi32(idx, _mm256_set1_epi32(least)));
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), idx, 4);
}

// row[idx[i]] and row[idx[i] + 1] for eight lanes in any order.
DM_AVX2 inline void FetchPairs(const std::uint32_t* row, __m256i idx, __m256i* ca, __m256i* cb) {
  __m256i mn = _mm256_min_epi32(idx, _mm256_permute2x128_si256(idx, idx, 1));
  __m256i mx = _mm256_max_epi32(idx, _mm256_permute2x128_si256(idx, idx, 1));
  mn = _mm256_min_epi32(mn, _mm256_shuffle_epi32(mn, 0x4E));
  mx = _mm256_max_epi32(mx, _mm256_shuffle_epi32(mx, 0x4E));
  mn = _mm256_min_epi32(mn, _mm256_shuffle_epi32(mn, 0xB1));
  mx = _mm256_max_epi32(mx, _mm256_shuffle_epi32(mx, 0xB1));
  const int lo = _mm256_cvtsi256_si32(mn), hi = _mm256_cvtsi256_si32(mx);
  *ca = PickColumns(row, idx, lo, hi);
  *cb = PickColumns(row + 1, idx, lo, hi);
}

}  // namespace

namespace {

// LerpTexel of eight pairs by eight weights (0..255).
DM_AVX2 inline __m256i LerpPairs(__m256i ca, __m256i cb, __m256i weights) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i wLo, wHi;
  Spread(_mm256_slli_epi32(weights, 7), &wLo, &wHi);
  __m256i lo = Lerp16(_mm256_unpacklo_epi8(ca, zero), _mm256_unpacklo_epi8(cb, zero), wLo);
  __m256i hi = Lerp16(_mm256_unpackhi_epi8(ca, zero), _mm256_unpackhi_epi8(cb, zero), wHi);
  return _mm256_packus_epi16(lo, hi);
}

// p[rel[i]] for offsets of 0..15, `far` marking those of eight and more.
DM_AVX2 inline __m256i PickWords(const std::uint32_t* p, __m256i rel, __m256i far) {
  const __m256i nearWords = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i farWords = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8));
  return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(nearWords, rel), _mm256_permutevar8x32_epi32(farWords, rel),
                            far);
}

// The blocks of a column plan whose offsets all reach at most Reach: 7, the
// block's pairs from one load of eight words and one of the eight after the
// first (the permute takes an offset's low three bits); 15, from two of each,
// a blend picking the second for offsets of eight and more; any other, gathered.
template <int Reach>
DM_AVX2 void LerpColumnBlocks(const std::uint32_t* row, const ColumnPlan& plan, __m256i set, std::uint32_t* out) {
  const int blocks = plan.count / ColumnPlan::kBlock;
  const std::int32_t* first = plan.first.data();
  const std::int32_t* offsets = plan.offset.data();
  const std::int32_t* weights = plan.weight.data();
  for (int b = 0; b < blocks; ++b) {
    const std::uint32_t* at = row + first[b];
    const __m256i rel = Load8(offsets + 8 * b);
    __m256i ca, cb;
    if constexpr (Reach == 7) {
      ca = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), rel);
      cb = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), rel);
    } else if constexpr (Reach == 15) {
      const __m256i far = _mm256_cmpgt_epi32(rel, _mm256_set1_epi32(7));
      ca = PickWords(at, rel, far);
      cb = PickWords(at + 1, rel, far);
    } else {
      const int* base = reinterpret_cast<const int*>(at);
      ca = _mm256_i32gather_epi32(base, rel, 4);
      cb = _mm256_i32gather_epi32(base + 1, rel, 4);
    }
    const __m256i mixed = LerpPairs(ca, cb, Load8(weights + 8 * b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b), _mm256_or_si256(mixed, set));
  }
}

}  // namespace

DM_AVX2 void LerpColumns(const std::uint32_t* row, const ColumnPlan& plan, std::uint32_t set, std::uint32_t* out) {
  const __m256i bits = _mm256_set1_epi32(static_cast<int>(set));
  if (plan.reach <= 7) {
    LerpColumnBlocks<7>(row, plan, bits, out);
  } else if (plan.reach <= 15) {
    LerpColumnBlocks<15>(row, plan, bits, out);
  } else {
    LerpColumnBlocks<0>(row, plan, bits, out);
  }
  for (int i = plan.count & ~(ColumnPlan::kBlock - 1); i < plan.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const std::int32_t c = plan.first[at / ColumnPlan::kBlock] + plan.offset[at];
    out[i] = LerpTexel(row[c], row[c + 1], static_cast<std::uint32_t>(plan.weight[at])) | set;
  }
}

// For each 8-bit pattern of failed lanes, the eight mask bytes (1 = passed).
const struct PassTable {
  std::uint64_t bytes[256];
  PassTable() {
    for (int bits = 0; bits < 256; ++bits) {
      bytes[bits] = 0;
      for (int k = 0; k < 8; ++k)
        if (!((bits >> k) & 1)) bytes[bits] |= std::uint64_t{1} << (8 * k);
    }
  }
  const std::uint64_t& operator[](int bits) const { return bytes[bits]; }
} kPassBytes;

DM_AVX2 void LerpPositions(const std::uint32_t* row, const std::int32_t* px, std::int32_t first, int count,
                           std::uint32_t* out) {
  const __m256i low = _mm256_set1_epi32(255);
  const __m256i origin = _mm256_set1_epi32(first);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i p = Load8(px + i);
    __m256i ca, cb;
    FetchPairs(row, _mm256_sub_epi32(_mm256_srai_epi32(p, 8), origin), &ca, &cb);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), LerpPairs(ca, cb, _mm256_and_si256(p, low)));
  }
  for (; i < count; ++i) {
    std::int32_t x = (px[i] >> 8) - first;
    out[i] = LerpTexel(row[x], row[x + 1], static_cast<std::uint32_t>(px[i] & 255));
  }
}

DM_AVX2 void AlphaProduct(const std::uint32_t* colour, const std::uint32_t* a, const std::uint32_t* b, int count,
                          std::uint32_t* out) {
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    // The alphas sit alone in the low 16 bits of each 32-bit lane.
    __m256i aa = _mm256_srli_epi32(Load8(reinterpret_cast<const std::int32_t*>(a + i)), 24);
    __m256i bb = _mm256_srli_epi32(Load8(reinterpret_cast<const std::int32_t*>(b + i)), 24);
    __m256i product = _mm256_slli_epi32(Mul255x16(aa, bb), 24);
    __m256i c = _mm256_and_si256(Load8(reinterpret_cast<const std::int32_t*>(colour + i)), rgb);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(c, product));
  }
  for (; i < count; ++i) out[i] = (colour[i] & 0x00FFFFFFu) | (Mul255(a[i] >> 24, b[i] >> 24) << 24);
}

namespace {

// Eight lerpAffine samples at a time along one mixed row: start = high·65536
// + low with 0 <= low < 65536, so q = high + ((low + i·step) >> 16), and low +
// i·step stays inside 32 bits for the steps allowed.
struct AffineLanes {
  const std::uint32_t* row;
  __m256i t, stride, offset, minP, maxP, origin;
  bool clamp, ascending;

  // The positions of the next eight pixels.
  DM_AVX2 __m256i Positions() {
    __m256i p = _mm256_add_epi32(_mm256_srai_epi32(t, 16), offset);
    if (clamp) p = _mm256_max_epi32(minP, _mm256_min_epi32(p, maxP));
    t = _mm256_add_epi32(t, stride);
    return p;
  }
  // The row's column indices for eight positions (bilinear: the left column
  // of each pair; point: the nearest), and the least and greatest of them:
  // positions only grow (or only shrink), so the first and last lanes.
  DM_AVX2 __m256i Columns(__m256i positions, int* least, int* most) const {
    const __m256i idx = _mm256_sub_epi32(_mm256_srai_epi32(positions, 8), origin);
    const int first = _mm256_cvtsi256_si32(idx), last = _mm256_extract_epi32(idx, 7);
    *least = ascending ? first : last;
    *most = ascending ? last : first;
    return idx;
  }

  DM_AVX2 AffineLanes(const std::uint32_t* mixed, std::int32_t first, std::int64_t start, std::int64_t step,
                      std::int64_t base, bool clamps, std::int32_t span)
      : row(mixed),
        t(_mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(start & 0xFFFF)),
                           _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(step)),
                                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)))),
        stride(_mm256_set1_epi32(8 * static_cast<std::int32_t>(step))),
        offset(_mm256_set1_epi32(static_cast<std::int32_t>(start >> 16) - static_cast<std::int32_t>(base))),
        minP(_mm256_set1_epi32(-256)),
        maxP(_mm256_set1_epi32(span)),
        origin(_mm256_set1_epi32(first)),
        clamp(clamps),
        ascending(step >= 0) {}

  // The next eight bilinear samples.
  DM_AVX2 __m256i Next() {
    const __m256i p = Positions();
    int least, most;
    const __m256i idx = Columns(p, &least, &most);
    return LerpPairs(PickColumns(row, idx, least, most), PickColumns(row + 1, idx, least, most),
                     _mm256_and_si256(p, _mm256_set1_epi32(255)));
  }
  // The next eight nearest texels: PointIndex of the positions.
  DM_AVX2 __m256i NextPoint() {
    int least, most;
    const __m256i idx = Columns(_mm256_add_epi32(Positions(), _mm256_set1_epi32(128)), &least, &most);
    return PickColumns(row, idx, least, most);
  }
  DM_AVX2 __m256i Next(bool point) { return point ? NextPoint() : Next(); }
};

}  // namespace

DM_AVX2 void LerpAffine(const std::uint32_t* row, std::int32_t first, std::int64_t start, std::int64_t step,
                        std::int64_t base, bool clamp, std::int32_t span, int count, std::uint32_t* out) {
  AffineLanes lanes(row, first, start, step, base, clamp, span);
  int i = 0;
  for (; i + 8 <= count; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), lanes.Next());
  const std::int32_t high = static_cast<std::int32_t>(start >> 16);
  const std::int32_t low = static_cast<std::int32_t>(start & 0xFFFF);
  const std::int32_t s = static_cast<std::int32_t>(step);
  for (; i < count; ++i) {
    std::int32_t p = high + ((low + s * i) >> 16) - static_cast<std::int32_t>(base);
    if (clamp) p = p < -256 ? -256 : (p > span ? span : p);
    std::int32_t x = (p >> 8) - first;
    out[i] = LerpTexel(row[x], row[x + 1], static_cast<std::uint32_t>(p & 255));
  }
}

DM_AVX2 bool RowRange(const std::int32_t* px, const std::int32_t* py, int count, std::int32_t* lo, std::int32_t* hi) {
  if (count <= 0) return false;
  const std::int32_t y = py ? py[0] : 0;
  std::int32_t mn = px[0] >> 8, mx = mn;
  int i = 0;
  if (count >= 8) {
    __m256i vy = _mm256_set1_epi32(y), vmin = _mm256_set1_epi32(mn), vmax = vmin, differ = _mm256_setzero_si256();
    for (; i + 8 <= count; i += 8) {
      __m256i x0 = _mm256_srai_epi32(Load8(px + i), 8);
      vmin = _mm256_min_epi32(vmin, x0);
      vmax = _mm256_max_epi32(vmax, x0);
      if (py) differ = _mm256_or_si256(differ, _mm256_xor_si256(Load8(py + i), vy));
    }
    if (!_mm256_testz_si256(differ, differ)) return false;
    alignas(32) std::int32_t a[8], b[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(a), vmin);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b), vmax);
    for (int k = 0; k < 8; ++k) {
      mn = a[k] < mn ? a[k] : mn;
      mx = b[k] > mx ? b[k] : mx;
    }
  }
  for (; i < count; ++i) {
    if (py && py[i] != y) return false;
    std::int32_t x0 = px[i] >> 8;
    mn = x0 < mn ? x0 : mn;
    mx = x0 > mx ? x0 : mx;
  }
  *lo = mn;
  *hi = mx;
  return true;
}

namespace {

// DepthLessEqual16 for one depth across the span (dz == 0): sixteen at once,
// and a passing pixel's new depth is min(q, stored).
DM_AVX2 int DepthLessEqual16Flat(std::uint16_t q, std::uint16_t* depth, bool write, int count, std::uint8_t* mask) {
  int passed = 0, i = 0;
  const __m256i vq = _mm256_set1_epi16(static_cast<short>(q));
  const __m128i one = _mm_set1_epi8(1);
  for (; i + 16 <= count; i += 16) {
    __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + i));
    __m256i pass = _mm256_cmpeq_epi16(_mm256_max_epu16(vq, stored), stored);  // q <= stored
    __m128i bytes = _mm_packs_epi16(_mm256_castsi256_si128(pass), _mm256_extracti128_si256(pass, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + i), _mm_and_si128(bytes, one));
    passed += __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
    if (write) _mm256_storeu_si256(reinterpret_cast<__m256i*>(depth + i), _mm256_min_epu16(vq, stored));
  }
  for (; i < count; ++i) {
    bool ok = q <= depth[i];
    mask[i] = ok;
    passed += ok;
    if (ok && write) depth[i] = q;
  }
  return passed;
}

}  // namespace

DM_AVX2 int DepthLessEqual16(float z0, float dz, std::uint16_t* depth, bool write, int count, std::uint8_t* mask) {
  if (dz == 0.0f)
    return DepthLessEqual16Flat(static_cast<std::uint16_t>(QuantizeDepth(z0, DepthFormat::Z16)), depth, write, count,
                                mask);
  int passed = 0, i = 0;
  const __m256 steps = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 zeroF = _mm256_setzero_ps(), oneF = _mm256_set1_ps(1.0f);
  for (; i + 8 <= count; i += 8) {
    // z0 + dz × i exactly as the scalar loop computes it (multiply, then add).
    __m256 idx = _mm256_add_ps(steps, _mm256_set1_ps(static_cast<float>(i)));
    __m256 z = _mm256_add_ps(_mm256_set1_ps(z0), _mm256_mul_ps(_mm256_set1_ps(dz), idx));
    // Clamp to 0..1 with NaN reading as 0, as QuantizeDepth does.
    __m256 inside = _mm256_cmp_ps(z, zeroF, _CMP_GT_OQ);
    z = _mm256_and_ps(_mm256_min_ps(z, oneF), inside);
    __m256i q = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(z, _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)));
    __m256i stored = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i)));
    __m256i fail = _mm256_cmpgt_epi32(q, stored);
    int failBits = _mm256_movemask_ps(_mm256_castsi256_ps(fail));
    std::memcpy(mask + i, &kPassBytes[failBits], 8);
    passed += 8 - __builtin_popcount(static_cast<unsigned>(failBits));
    if (write && failBits != 0xFF) {
      __m256i keep = _mm256_blendv_epi8(q, stored, fail);
      __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(keep), _mm256_extracti128_si256(keep, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + i), packed);
    }
  }
  for (; i < count; ++i) {
    std::uint32_t z = QuantizeDepth(z0 + dz * static_cast<float>(i), DepthFormat::Z16);
    bool ok = z <= depth[i];
    mask[i] = ok;
    passed += ok;
    if (ok && write) depth[i] = static_cast<std::uint16_t>(z);
  }
  return passed;
}

namespace {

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

// Eight pixels of a blend; pixels that failed the depth test (mask 0) keep
// their value.
template <Kind K>
DM_AVX2 inline void BlendBlock(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask) {
  __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest));
  __m256i r = Blended<K>(s, d0);
  if (mask) r = _mm256_blendv_epi8(d0, r, LoadMask(mask));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest), r);
}

// One pixel of each blend, for the last few pixels of a span (short spans
// are common: a lane mask for them costs more than the blend).
template <Kind K>
inline std::uint32_t BlendOne(std::uint32_t s, std::uint32_t d) {
  d |= 0xFF000000u;
  if constexpr (K == Kind::Alpha) return BlendAlphaPixel(s, d);
  if constexpr (K == Kind::Add) return BlendAddPixel(s, d);
  if constexpr (K == Kind::AddByAlpha) return BlendAddByAlphaPixel(s, d);
  return BlendBrightenPixel(s, d);
}

template <Kind K>
DM_AVX2 void BlendKernel(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) BlendBlock<K>(src + i, dest + i, mask ? mask + i : nullptr);
  for (; i < count; ++i)
    if (!mask || mask[i]) dest[i] = BlendOne<K>(src[i], dest[i]);
}

}  // namespace

void BlendAlpha(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  BlendKernel<Kind::Alpha>(src, dest, mask, count);
}
void BlendAdd(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  BlendKernel<Kind::Add>(src, dest, mask, count);
}
void BlendAddByAlpha(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  BlendKernel<Kind::AddByAlpha>(src, dest, mask, count);
}
void BlendBrighten(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  BlendKernel<Kind::Brighten>(src, dest, mask, count);
}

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

template <Kind K>
DM_AVX2 void AffineRunsKernel(const AffineSpan& sp, const AffineRun* runs, int runCount) {
  const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), rgb = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i fade = _mm256_set1_epi32(static_cast<int>(sp.fade));
  const AffineTexture &t0 = sp.texture[0], &t1 = sp.texture[1];
  for (const AffineRun* run = runs; run != runs + runCount; ++run) {
    AffineLanes colour(t0.mixed, t0.first, run->start[0], t0.step, t0.base, t0.clamp, t0.span);
    AffineLanes second = colour;
    if (sp.masked) second = AffineLanes(t1.mixed, t1.first, run->start[1], t1.step, t1.base, t1.clamp, t1.span);
    const int count = run->count;
    for (int i = 0; i < count; i += 8) {
      __m256i c = colour.Next(t0.point);
      if (sp.faded || sp.masked) {
        // As alphaProduct: the alphas alone in the low 16 bits of each lane.
        __m256i alpha = _mm256_srli_epi32(c, 24);
        if (sp.faded) alpha = Mul255x16(alpha, fade);
        if (sp.masked) {
          const __m256i c1 = second.Next(t1.point);
          alpha = Mul255x16(alpha, _mm256_srli_epi32(c1, 24));
          if (sp.secondColour) c = c1;
        }
        c = _mm256_or_si256(_mm256_and_si256(c, rgb), _mm256_slli_epi32(alpha, 24));
      }
      int* d = reinterpret_cast<int*>(run->dest + i);
      __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), laneIndex);
      if (run->mask) lanes = _mm256_and_si256(lanes, LoadMask(run->mask + i));
      if (count - i >= 8 && !run->mask) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                            Blended<K>(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d))));
      } else {
        // Lanes past the end or failing the mask are neither read nor written.
        _mm256_maskstore_epi32(d, lanes, Blended<K>(c, _mm256_maskload_epi32(d, lanes)));
      }
    }
  }
}

// For each set of four rows (bit i: row i kept), the bytes that move the kept
// rows' 32-bit values to the front, in order.
struct FrontRowTable {
  alignas(16) std::uint8_t bytes[16][16] = {};
  constexpr FrontRowTable() {
    for (int set = 0; set < 16; ++set) {
      int to = 0;
      for (int row = 0; row < 4; ++row)
        if (set & (1 << row)) {
          for (int b = 0; b < 4; ++b) bytes[set][4 * to + b] = static_cast<std::uint8_t>(4 * row + b);
          ++to;
        }
    }
  }
};
constexpr FrontRowTable kFrontRowTable;
constexpr const std::uint8_t (&kFrontRows)[16][16] = kFrontRowTable.bytes;

// The rows of a small triangle, four at a time: each edge bounds a row's
// pixels from one side, at x >= ceil(−e / stepX) where it grows to the right
// and x <= floor(e / −stepX) where it falls (e its value at the box's left
// pixel), or leaves the row whole or empty where it does not change along
// it. The values are integers below 2^31, exact in double; a quotient that
// is not an integer lies at least 1 / |stepX| from one, while rounding the
// division moves it by at most 2^-22 / |stepX|: so floor and ceiling of the
// rounded quotient are those of the exact one.
DM_AVX2 int SmallTriangleRowsByBounds(const SmallTriangle& t, SpanRow* rows) {
  const __m256d zero = _mm256_setzero_pd(), none = _mm256_set1_pd(-1);
  const __m256d lastColumn = _mm256_set1_pd(t.width - 1), pastColumns = _mm256_set1_pd(t.width);
  // Each edge's values on four rows, stepped four rows at a time (exact:
  // integers), and what they are divided by: −stepX, so that the quotient
  // is the bound either way.
  __m256d e[3], down[3], divisor[3];
  int side[3];  // 1: bounds from the left, −1: from the right, 0: row whole or empty
  for (int k = 0; k < 3; ++k) {
    e[k] =
        _mm256_add_pd(_mm256_set1_pd(t.at[k]), _mm256_mul_pd(_mm256_set1_pd(t.stepY[k]), _mm256_setr_pd(0, 1, 2, 3)));
    down[k] = _mm256_set1_pd(4.0 * t.stepY[k]);
    divisor[k] = _mm256_set1_pd(-static_cast<double>(t.stepX[k]));
    side[k] = t.stepX[k] > 0 ? 1 : (t.stepX[k] < 0 ? -1 : 0);
  }
  const int top = t.top, left = t.left, height = t.height;
  int count = 0;
  for (int y = 0; y < height; y += 4) {
    __m256d lo = zero, hi = lastColumn;
    for (int k = 0; k < 3; ++k) {
      if (side[k] > 0) {
        lo = _mm256_max_pd(lo, _mm256_ceil_pd(_mm256_div_pd(e[k], divisor[k])));
      } else if (side[k] < 0) {
        hi = _mm256_min_pd(hi, _mm256_floor_pd(_mm256_div_pd(e[k], divisor[k])));
      } else {
        // Where the edge is below 0 the whole row is outside.
        hi = _mm256_blendv_pd(hi, none, _mm256_cmp_pd(e[k], zero, _CMP_LT_OQ));
      }
      e[k] = _mm256_add_pd(e[k], down[k]);
    }
    const __m128i first = _mm256_cvtpd_epi32(_mm256_min_pd(lo, pastColumns));
    const __m128i last = _mm256_cvtpd_epi32(_mm256_max_pd(hi, none));
    const __m128i ry = _mm_add_epi32(_mm_set1_epi32(top + y), _mm_setr_epi32(0, 1, 2, 3));
    const __m128i rx0 = _mm_add_epi32(_mm_set1_epi32(left), first);
    const __m128i rx1 = _mm_add_epi32(_mm_set1_epi32(left + 1), last);
    // The rows with pixels (and inside the box), moved to the front; all four
    // laid out as SpanRows, the ones past those kept overwritten by the next.
    const int n = height - y < 4 ? height - y : 4;
    const int kept = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(rx1, rx0))) & ((1 << n) - 1);
    const __m128i front = _mm_load_si128(reinterpret_cast<const __m128i*>(kFrontRows[kept]));
    static_assert(sizeof(SpanRow) == 3 * sizeof(std::int32_t));
    const __m128 a = _mm_castsi128_ps(_mm_shuffle_epi8(ry, front)), b = _mm_castsi128_ps(_mm_shuffle_epi8(rx0, front)),
                 c = _mm_castsi128_ps(_mm_shuffle_epi8(rx1, front));
    const __m128 ab = _mm_unpacklo_ps(a, b), abHigh = _mm_unpackhi_ps(a, b);
    const __m128 ca = _mm_unpacklo_ps(c, a), caHigh = _mm_unpackhi_ps(c, a);
    const __m128 bc = _mm_unpacklo_ps(b, c), bcHigh = _mm_unpackhi_ps(b, c);
    auto* out = reinterpret_cast<float*>(rows + count);
    _mm_storeu_ps(out, _mm_shuffle_ps(ab, ca, _MM_SHUFFLE(3, 0, 1, 0)));              // y0 x0 x1 | y1
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(bc, abHigh, _MM_SHUFFLE(1, 0, 3, 2)));      // x0 x1 | y2 x0
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(caHigh, bcHigh, _MM_SHUFFLE(3, 2, 3, 0)));  // x1 | y3 x0 x1
    count += __builtin_popcount(static_cast<unsigned>(kept));
  }
  return count;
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

}  // namespace

void ShadeAffineRuns(const AffineSpan& span, const AffineRun* runs, int runCount) {
  WithKind(span.blend, [&](auto kind) { AffineRunsKernel<decltype(kind)::value>(span, runs, runCount); });
}

void ShadeTexturedRows(const TexturedSpan& span, SpanBlend blend, const SpanRow* rows, int count) {
  WithKind(blend, [&](auto kind) { TexturedRowsKernel<decltype(kind)::value>(span, rows, count); });
}

int SmallTriangleRows(const SmallTriangle& t, SpanRow* rows) { return SmallTriangleRowsByBounds(t, rows); }

const Kernels* Avx2Kernels() {
  static const Kernels table = {
      KernelLevel::Avx2,    8,
      AffinePositions,      Reciprocals,
      PerspectivePositions, SampleLinear,
      SamplePoint,          LerpRows,
      LerpColumns,          LerpPositions,
      LerpAffine,           RowRange,
      AlphaProduct,         DepthLessEqual16,
      BlendAlpha,           BlendAdd,
      BlendAddByAlpha,      BlendBrighten,
      ShadeTexturedRows,    ShadeAffineRuns,
      SmallTriangleRows,
  };
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported ? &table : nullptr;
}

#else  // this target has no AVX2 kernels: renderers take the generic level

int SmallTriangleRows(const SmallTriangle& t, SpanRow* rows) { return SmallTriangleRowsByBounds(t, rows); }

const Kernels* Avx2Kernels() { return nullptr; }

#endif

}  // namespace dm::raster::simd
