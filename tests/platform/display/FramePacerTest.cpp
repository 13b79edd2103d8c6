// Frames without a display to wait for come on a grid of due times.
#include <gtest/gtest.h>

#include "platform/display/FramePacer.h"

namespace {

using dm::display::FramePacer;

TEST(FramePacer, FramesFollowAGridOfDueTimes) {
  FramePacer pacer(50);  // 20 ms apart
  EXPECT_EQ(pacer.IntervalMicroseconds(), 20000u);
  const struct {
    std::uint64_t readyAt, wait;
  } steps[] = {
      {1'000'000, 0},      // the first frame shows at once and starts the grid
      {1'005'000, 15000},  // a quick frame waits for its due time
      {1'030'000, 10000},  // a slow one waits less: the rate holds
      {1'061'000, 0},      // late by 1 ms: shown at once, the grid stays
      {1'065'000, 15000},  // and the next one is due on the grid again
      {1'200'000, 0},      // more than a frame behind: a fresh grid, no burst of catching up
      {1'201'000, 19000},
  };
  for (const auto& s : steps) EXPECT_EQ(pacer.Delay(s.readyAt), s.wait) << s.readyAt;
}

TEST(FramePacer, NoRateMeansNoWaiting) {
  FramePacer pacer(0);
  EXPECT_EQ(pacer.Delay(5), 0u);
  EXPECT_EQ(pacer.Delay(6), 0u);
}

}  // namespace
