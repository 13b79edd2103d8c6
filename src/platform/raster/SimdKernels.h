// Eight-pixels-at-a-time versions of the hottest loops, for processors with
// AVX2 (chosen at run time). Each gives exactly the results of its scalar
// counterpart; tests compare them on random inputs.
#pragma once

#include <cstdint>

namespace dm::raster::simd {

// Whether the kernels below may be called on this processor.
bool Available();

// out[i] = Bilerp(t[i00[i]], t[i10[i]], t[i01[i]], t[i11[i]], fx[i], fy[i]).
void BilerpGather(const std::uint32_t* texels, const std::int32_t* i00, const std::int32_t* i10,
                  const std::int32_t* i01, const std::int32_t* i11, const std::int32_t* fx, const std::int32_t* fy,
                  int count, std::uint32_t* out);

// The X8R8G8B8 blends of BlendSpanX8 for SRCALPHA/INVSRCALPHA, ONE/ONE and
// SRCALPHA/ONE; mask null means every pixel.
void BlendAlpha(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
void BlendAdd(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
void BlendAddByAlpha(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);

}  // namespace dm::raster::simd
