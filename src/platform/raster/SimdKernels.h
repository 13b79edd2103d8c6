// The AVX2 level of the span kernels (see Kernels.h): eight pixels at a
// time, the same results as the reference functions.
#pragma once

#include "platform/raster/Kernels.h"

namespace dm::raster::simd {

// Null where this build or processor has no AVX2.
const Kernels* Avx2Kernels();
// The AVX2 kernels with the textured rows sixteen pixels a block; null where
// this build or processor has no AVX-512 (F, BW, VL, DQ and CD).
const Kernels* Avx512Kernels();

}  // namespace dm::raster::simd
