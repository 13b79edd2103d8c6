// The AVX2 level of the span kernels: eight pixels a block, the same
// results as the reference functions.
#include <cstdint>
#include <cstring>

#include "platform/raster/Blending.h"
#include "platform/raster/SimdKernels.h"
#include "platform/raster/SimdLanes.h"
#include "platform/raster/SpanShader.h"
#include "platform/raster/TextureSampler.h"
#include "platform/raster/TexturedRowKernels.h"

namespace dm::raster::simd {

#ifdef DM_HAVE_AVX2_KERNELS

DM_AVX2 void AffinePositions(std::int64_t start, std::int64_t step, int size, Address mode, int n, std::int32_t* out) {
  const bool pow2 = (size & (size - 1)) == 0;
  const bool wrap = mode == Address::Wrap && pow2;
  const bool clamp = Clamps(mode);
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
  const bool clamp = Clamps(mode);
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
// it. For integers e and d = −stepX, the bound taken (the floor where d > 0,
// the ceiling where d < 0) of e / d is that of (e + 0.5) / d, which lies at
// least 0.5 / |d| from any integer. That is taken as (e + 0.5) × (1 / d) in
// double, off by at most 2^-21 / |d| for |e| below 2^31: so the bounds are
// exact, without a division per row.
DM_AVX2 int SmallTriangleRowsByBounds(const SmallTriangle& t, SpanRow* rows) {
  const __m256d zero = _mm256_setzero_pd(), none = _mm256_set1_pd(-1);
  const __m256d lastColumn = _mm256_set1_pd(t.width - 1), pastColumns = _mm256_set1_pd(t.width);
  // Each edge's values plus 0.5 on four rows, stepped four rows at a time
  // (exact), and 1 / −stepX, so that the product is the bound either way.
  __m256d e[3], down[3], inverse[3];
  int side[3];  // 1: bounds from the left, −1: from the right, 0: row whole or empty
  for (int k = 0; k < 3; ++k) {
    e[k] = _mm256_add_pd(_mm256_set1_pd(t.at[k] + 0.5),
                         _mm256_mul_pd(_mm256_set1_pd(t.stepY[k]), _mm256_setr_pd(0, 1, 2, 3)));
    down[k] = _mm256_set1_pd(4.0 * t.stepY[k]);
    inverse[k] = _mm256_set1_pd(t.stepX[k] != 0 ? -1.0 / t.stepX[k] : 0.0);
    side[k] = t.stepX[k] > 0 ? 1 : (t.stepX[k] < 0 ? -1 : 0);
  }
  const int top = t.top, left = t.left, height = t.height;
  int count = 0;
  for (int y = 0; y < height; y += 4) {
    __m256d lo = zero, hi = lastColumn;
    for (int k = 0; k < 3; ++k) {
      if (side[k] > 0) {
        lo = _mm256_max_pd(lo, _mm256_ceil_pd(_mm256_mul_pd(e[k], inverse[k])));
      } else if (side[k] < 0) {
        hi = _mm256_min_pd(hi, _mm256_floor_pd(_mm256_mul_pd(e[k], inverse[k])));
      } else {
        // Where the edge is below 0 (so is e + 0.5) the whole row is outside.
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

}  // namespace

void ShadeAffineRuns(const AffineSpan& span, const AffineRun* runs, int runCount) {
  WithKind(span.blend, [&](auto kind) { AffineRunsKernel<decltype(kind)::value>(span, runs, runCount); });
}

int SmallTriangleRows(const SmallTriangle& t, SpanRow* rows) { return SmallTriangleRowsByBounds(t, rows); }

DM_AVX2 void ShadeTexturedTriangles(const TexturedDraw& draw, SpanBlend blend, const TexturedTriangle* triangles,
                                    int count, const SpanRow* rows) {
  const TexturedLanes lanes(draw, Clamps(draw.addressU), Clamps(draw.addressV));
  const EightLaneBlocks blocks{lanes};
  WithKind(blend, [&](auto kind) {
    TexturedTrianglesKernel<decltype(kind)::value>(draw, lanes, blocks, triangles, count, rows);
  });
}

const Kernels* Avx2Kernels() {
  static const Kernels table = [] {
    Kernels k{};
    k.level = KernelLevel::Avx2;
    k.block = 8;
#define DM_AVX2_ENTRY(field, function) k.field = function;
    DM_KERNEL_ENTRIES(DM_AVX2_ENTRY)
#undef DM_AVX2_ENTRY
    return k;
  }();
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported ? &table : nullptr;
}

#else  // this target has no AVX2 kernels: renderers take the generic level

const Kernels* Avx2Kernels() { return nullptr; }

#endif

}  // namespace dm::raster::simd
