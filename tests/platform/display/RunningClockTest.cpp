#include <gtest/gtest.h>

#include "platform/display/RunningClock.h"

using dm::display::RunningClock;

TEST(RunningClock, TheTimeUntilAContinueCountsAsNone) {
  RunningClock clock;
  EXPECT_EQ(clock.Now(1000, 0), 1000u);
  EXPECT_EQ(clock.Now(1016, 0), 1016u);
  // Stopped for a minute after that reading: the first one after the continue
  // is where the clock stood.
  EXPECT_EQ(clock.Now(61'000'000, 1), 1016u);
  EXPECT_EQ(clock.Now(61'000'016, 1), 1032u);
  EXPECT_EQ(clock.Now(661'000'000, 3), 1032u);  // two stops between readings: one gap
  EXPECT_EQ(clock.Now(661'000'100, 3), 1132u);
  // Never backwards, whatever the source says.
  EXPECT_EQ(clock.Now(661'000'050, 3), 1132u);
}

TEST(RunningClock, ContinuesBeforeTheFirstReadingCountForNothing) {
  RunningClock clock;
  EXPECT_EQ(clock.Now(5000, 4), 5000u);
  EXPECT_EQ(clock.Now(6000, 4), 6000u);
}
