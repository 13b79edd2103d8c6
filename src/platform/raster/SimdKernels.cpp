#include "platform/raster/SimdKernels.h"

#include "platform/raster/Blending.h"
#include "platform/raster/TextureSampler.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DM_HAVE_AVX2_KERNELS 1
#define DM_AVX2 __attribute__((target("avx2")))
#endif

namespace dm::raster::simd {

#ifdef DM_HAVE_AVX2_KERNELS

bool Available() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

namespace {

// (a × (256 − f) + b × f) >> 8 on 16-bit channels: the Bilerp step.
DM_AVX2 inline __m256i Lerp16(__m256i a, __m256i b, __m256i f) {
  __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)), 8);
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
  const __m256i pick = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7,
                                        7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  return _mm256_shuffle_epi8(s, pick);
}

}  // namespace

DM_AVX2 void BilerpGather(const std::uint32_t* texels, const std::int32_t* i00, const std::int32_t* i10,
                          const std::int32_t* i01, const std::int32_t* i11, const std::int32_t* fx,
                          const std::int32_t* fy, int count, std::uint32_t* out) {
  const int* base = reinterpret_cast<const int*>(texels);
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i c00 = _mm256_i32gather_epi32(base, Load8(i00 + i), 4);
    __m256i c10 = _mm256_i32gather_epi32(base, Load8(i10 + i), 4);
    __m256i c01 = _mm256_i32gather_epi32(base, Load8(i01 + i), 4);
    __m256i c11 = _mm256_i32gather_epi32(base, Load8(i11 + i), 4);
    __m256i wxLo, wxHi, wyLo, wyHi;
    Spread(Load8(fx + i), &wxLo, &wxHi);
    Spread(Load8(fy + i), &wyLo, &wyHi);
    __m256i topLo = Lerp16(_mm256_unpacklo_epi8(c00, zero), _mm256_unpacklo_epi8(c10, zero), wxLo);
    __m256i topHi = Lerp16(_mm256_unpackhi_epi8(c00, zero), _mm256_unpackhi_epi8(c10, zero), wxHi);
    __m256i botLo = Lerp16(_mm256_unpacklo_epi8(c01, zero), _mm256_unpacklo_epi8(c11, zero), wxLo);
    __m256i botHi = Lerp16(_mm256_unpackhi_epi8(c01, zero), _mm256_unpackhi_epi8(c11, zero), wxHi);
    __m256i lo = Lerp16(topLo, botLo, wyLo), hi = Lerp16(topHi, botHi, wyHi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  for (; i < count; ++i)
    out[i] = Bilerp(texels[i00[i]], texels[i10[i]], texels[i01[i]], texels[i11[i]], static_cast<std::uint32_t>(fx[i]),
                    static_cast<std::uint32_t>(fy[i]));
}

namespace {

enum class Kind { Alpha, Add, AddByAlpha };

template <Kind K>
DM_AVX2 void BlendKernel(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i full = _mm256_set1_epi16(255);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
    __m256i d = _mm256_or_si256(d0, opaque);
    __m256i r;
    if constexpr (K == Kind::Add) {
      r = _mm256_adds_epu8(s, d);
    } else {
      __m256i a = AlphaSplat(s);
      __m256i aLo = _mm256_unpacklo_epi8(a, zero), aHi = _mm256_unpackhi_epi8(a, zero);
      __m256i sLo = Mul255x16(_mm256_unpacklo_epi8(s, zero), aLo);
      __m256i sHi = Mul255x16(_mm256_unpackhi_epi8(s, zero), aHi);
      __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
      if constexpr (K == Kind::Alpha) {
        dLo = Mul255x16(dLo, _mm256_sub_epi16(full, aLo));
        dHi = Mul255x16(dHi, _mm256_sub_epi16(full, aHi));
      }
      r = _mm256_packus_epi16(_mm256_add_epi16(sLo, dLo), _mm256_add_epi16(sHi, dHi));
    }
    r = _mm256_or_si256(r, opaque);
    if (mask) r = _mm256_blendv_epi8(d0, r, LoadMask(mask + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), r);
  }
  if (i < count) {
    BlendFactor sf = K == Kind::Add ? BlendFactor::One : BlendFactor::SrcAlpha;
    BlendFactor df = K == Kind::Alpha ? BlendFactor::InvSrcAlpha : BlendFactor::One;
    for (; i < count; ++i)
      if (!mask || mask[i]) dest[i] = BlendPixel(sf, df, src[i], dest[i] | 0xFF000000u) | 0xFF000000u;
  }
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

#else  // no AVX2 kernels on this target: callers keep to the scalar loops

bool Available() { return false; }
void BilerpGather(const std::uint32_t*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                  const std::int32_t*, const std::int32_t*, const std::int32_t*, int, std::uint32_t*) {}
void BlendAlpha(const std::uint32_t*, std::uint32_t*, const std::uint8_t*, int) {}
void BlendAdd(const std::uint32_t*, std::uint32_t*, const std::uint8_t*, int) {}
void BlendAddByAlpha(const std::uint32_t*, std::uint32_t*, const std::uint8_t*, int) {}

#endif

}  // namespace dm::raster::simd
