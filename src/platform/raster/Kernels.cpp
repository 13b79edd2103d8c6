#include "platform/raster/Kernels.h"

#include "platform/raster/SimdKernels.h"

namespace dm::raster {
namespace {

const Kernels kGeneric = {
    KernelLevel::Generic,
    1,
    reference::AffinePositions,
    reference::Reciprocals,
    reference::PerspectivePositions,
    reference::SampleLinear,
    reference::SamplePoint,
    reference::LerpRows,
    reference::LerpGather,
    reference::LerpPositions,
    reference::LerpAffine,
    reference::RowRange,
    reference::AlphaProduct,
    reference::DepthLessEqual16,
    reference::BlendAlpha,
    reference::BlendAdd,
    reference::BlendAddByAlpha,
    reference::BlendBrighten,
    reference::ShadeTexturedRuns,
    reference::ShadeAffineRuns,
};

}  // namespace

const Kernels& KernelsAt(KernelLevel level) {
  if (level == KernelLevel::Avx2)
    if (const Kernels* k = simd::Avx2Kernels()) return *k;
  return kGeneric;
}

bool KernelLevelAvailable(KernelLevel level) { return KernelsAt(level).level == level; }

KernelLevel BestKernelLevel() {
  return KernelLevelAvailable(KernelLevel::Avx2) ? KernelLevel::Avx2 : KernelLevel::Generic;
}

}  // namespace dm::raster
