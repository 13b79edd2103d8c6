// The benchmark's frame (every kind of layer a scene draws) comes out the
// same to the bit whether the scene's batch is rendered as one band on one
// thread or in many bands shared by several threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ddraw/DirectDrawRenderer.h"
#include "tools/bench/Workload.h"

namespace dm::ddraw {
namespace {

struct Split {
  int threads, bandRows;
};

std::vector<std::uint32_t> RenderWorkloadFrame(int width, int height, Split split) {
  const RendererSetup usual = CurrentRendererSetup();
  SetRendererSetup({split.threads, split.bandRows});
  std::vector<std::uint32_t> pixels;
  {
    bench::Workload workload;
    std::string error;
    EXPECT_TRUE(workload.Create(width, height, &error)) << error;
    EXPECT_TRUE(workload.Frame());
    EXPECT_TRUE(workload.Frame());  // the clouds and the rain have moved
    EXPECT_TRUE(workload.Shown(&pixels));
  }
  SetRendererSetup(usual);
  return pixels;
}

TEST(BandedFrame, EveryBandingGivesTheFrameOfOneBand) {
  const int width = 640, height = 480;
  const std::vector<std::uint32_t> whole = RenderWorkloadFrame(width, height, {1, height});
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(width) * height);
  // Bands of one row, of a few rows (boundaries through every small
  // triangle), an odd size, and the size the renderer picks itself.
  for (Split split : {Split{2, 1}, Split{2, 3}, Split{3, 7}, Split{4, 32}, Split{2, 0}, Split{1, 5}}) {
    const std::vector<std::uint32_t> banded = RenderWorkloadFrame(width, height, split);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < whole.size() && i < banded.size(); ++i) differ += whole[i] != banded[i];
    EXPECT_EQ(banded.size(), whole.size());
    EXPECT_EQ(differ, 0u) << split.threads << " threads, bands of " << split.bandRows << " rows";
  }
  // The frame is not trivially uniform: the comparison has something to see.
  std::size_t changes = 0;
  for (std::size_t i = 1; i < whole.size(); ++i) changes += whole[i] != whole[i - 1];
  EXPECT_GT(changes, whole.size() / 2);
}

}  // namespace
}  // namespace dm::ddraw
