/*
 * Picks the kernel table for a level and builds the column plans lerpColumns reads. A level whose
 * table is null gets the generic one, so comparing the returned table's own level with the request
 * shows whether it is available.
 */
#include "platform/raster/Kernels.h"

#include <algorithm>

#include "platform/raster/SimdKernels.h"

namespace dm::raster {
namespace {

const Kernels kGeneric = [] {
  Kernels k{};
  k.level = KernelLevel::Generic;
  k.block = 1;
#define DM_GENERIC_ENTRY(field, function) k.field = reference::function;
  DM_KERNEL_ENTRIES(DM_GENERIC_ENTRY)
#undef DM_GENERIC_ENTRY
  return k;
}();

}  // namespace

const Kernels& KernelsAt(KernelLevel level) {
  if (level == KernelLevel::Avx2)
    if (const Kernels* k = simd::Avx2Kernels()) return *k;
  // Without an Avx512 table this yields the generic one, not Avx2; BestKernelLevel does the
  // stepping down.
  if (level == KernelLevel::Avx512)
    if (const Kernels* k = simd::Avx512Kernels()) return *k;
  return kGeneric;
}

bool KernelLevelAvailable(KernelLevel level) { return KernelsAt(level).level == level; }

ColumnPlan PlanColumns(const std::int32_t* x0, const std::int32_t* fx, int count) {
  constexpr int kBlock = ColumnPlan::kBlock;
  ColumnPlan plan;
  plan.count = count;
  const int blocks = (count + kBlock - 1) / kBlock;
  plan.first.resize(static_cast<std::size_t>(blocks));
  // Ten pixels make two blocks, so 16 entries; the six left at zero name their block's least
  // column, within reach.
  plan.offset.assign(static_cast<std::size_t>(blocks) * kBlock, 0);
  plan.weight.assign(static_cast<std::size_t>(blocks) * kBlock, 0);
  for (int b = 0; b < blocks; ++b) {
    const int begin = b * kBlock, end = std::min(count, begin + kBlock);
    // Taking the minimum keeps offsets non-negative even where columns descend: 7, 6, 5 give first
    // 5 and offsets 2, 1, 0.
    const std::int32_t first = *std::min_element(x0 + begin, x0 + end);
    plan.first[static_cast<std::size_t>(b)] = first;
    for (int i = begin; i < end; ++i) {
      plan.offset[static_cast<std::size_t>(i)] = x0[i] - first;
      plan.weight[static_cast<std::size_t>(i)] = fx[i];
      plan.reach = std::max(plan.reach, x0[i] - first);
    }
  }
  return plan;
}

KernelLevel BestKernelLevel() {
  for (KernelLevel level : {KernelLevel::Avx512, KernelLevel::Avx2})
    if (KernelLevelAvailable(level)) return level;
  return KernelLevel::Generic;
}

}  // namespace dm::raster
