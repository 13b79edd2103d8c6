#include <gtest/gtest.h>

#include "framework/CDX6App.h"
#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"

namespace {

class FrameTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    dm::display::HeadlessOptions options;
    options.startMicroseconds = 5'000'000;
    dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(options));
  }
};

TEST_F(FrameTimer, CounterPathCountsFromTheReferenceFrame) {
  CDX6App app;
  ASSERT_EQ(app.counterFrequency, 1'000'000);  // microsecond counter
  app.PrepareFrame();
  EXPECT_DOUBLE_EQ(app.currentTime, 5000.0);
  EXPECT_DOUBLE_EQ(app.elapsedTime, 0.0);
  Sleep(1000);  // a counter difference equal to the frequency is exactly one second
  app.PrepareFrame();
  EXPECT_DOUBLE_EQ(app.elapsedTime, 1000.0);
  EXPECT_DOUBLE_EQ(app.currentTime, 6000.0);
  // A re-base (device restored, deactivation) makes the next frame count nothing.
  Sleep(30000);
  app.timerStarted = false;
  app.PrepareFrame();
  EXPECT_DOUBLE_EQ(app.elapsedTime, 0.0);
  Sleep(30000);
  app.PrepareFrame();
  EXPECT_DOUBLE_EQ(app.elapsedTime, 30000.0);  // no upper bound
}

TEST_F(FrameTimer, CounterGoingBackCountsFromZero) {
  CDX6App app;
  app.PrepareFrame();
  app.lastCounter = 9'000'000'000;  // as if the counter had been far ahead
  app.PrepareFrame();
  EXPECT_DOUBLE_EQ(app.elapsedTime, 5000.0);
}

TEST_F(FrameTimer, TickPathUsesMillisecondsAndSurvivesTheWrap) {
  CDX6App app;
  app.counterFrequency = 0;
  app.PrepareFrame();
  EXPECT_DOUBLE_EQ(app.currentTime, 5000.0);
  EXPECT_DOUBLE_EQ(app.elapsedTime, 0.0);
  Sleep(40);
  app.PrepareFrame();
  EXPECT_DOUBLE_EQ(app.elapsedTime, 40.0);
  app.lastTick = 0xFFFFFFF0u;  // the 32-bit tick count wrapped since
  app.PrepareFrame();
  EXPECT_DOUBLE_EQ(app.elapsedTime, 5040.0 + 16.0);
}

}  // namespace
