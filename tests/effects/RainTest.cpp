#include <gtest/gtest.h>

#include "effects/CRain.h"
#include "platform/win32/Crt.h"

namespace {

TEST(Rain, DropsStartInsideTheBox) {
  dm::crt::srand(7);
  CRain rain(200, 0.02f, 0.0f, 10.0f, 20.0f, 20.0f, 10.0f, -10.0f);
  ASSERT_EQ(rain.drops.size(), 200u);
  for (const D3DVECTOR& d : rain.drops) {
    EXPECT_GE(d.x, -10.0f);
    EXPECT_LT(d.x, 10.0f);
    EXPECT_GE(d.z, 0.0f);
    EXPECT_LT(d.z, 20.0f);
    EXPECT_GE(d.y, -10.0f);
    EXPECT_LT(d.y, 10.0f);
  }
}

TEST(Rain, EachDropDrawsXThenZThenHeightAcrossTheBox) {
  // Seed 1 draws 41, 18467, 6334, 26500, 19169, 15724: mod 1000, thousandths
  // of the box's width (20 about x = 1), depth (40 about z = 10) and height
  // (-10 to 10), in that order for each drop.
  dm::crt::srand(1);
  CRain rain(2, 0.02f, 1.0f, 10.0f, 20.0f, 40.0f, 10.0f, -10.0f);
  const float expected[2][3] = {{-8.18f, 8.68f, -3.32f}, {1.0f, -3.24f, 4.48f}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(rain.drops[i].x, expected[i][0]);
    EXPECT_FLOAT_EQ(rain.drops[i].z, expected[i][1]);
    EXPECT_FLOAT_EQ(rain.drops[i].y, expected[i][2]);
  }
}

TEST(Rain, FallingAndRecycling) {
  CRain rain(1, 0.02f, 0.0f, 10.0f, 20.0f, 20.0f, 10.0f, -10.0f);
  D3DVECTOR& drop = rain.drops[0];
  drop = D3DVECTOR{};
  drop.y = -9.0f;
  rain.Update(0);  // no time, no movement
  EXPECT_FLOAT_EQ(drop.y, -9.0f);
  rain.Update(50);  // exactly at the bottom: kept
  EXPECT_FLOAT_EQ(drop.y, -10.0f);
  drop.x = 123.0f;  // outside the box: only a new draw brings it back in
  rain.Update(25);  // half a unit below: re-enters half a unit under the top
  EXPECT_FLOAT_EQ(drop.y, 9.5f);
  EXPECT_GE(drop.x, -10.0f);
  EXPECT_LT(drop.x, 10.0f);
  // Frames longer than a box height of fall: whole boxes of the overshoot
  // are dropped, and the drop is back in the box at once.
  const struct {
    float from;
    double elapsedMs;
    float to;
  } longFrames[] = {
      {0.0f, 2000, 0.0f},            // 40 units: 30 below, one and a half boxes
      {5.0f, 2250, 0.0f},            // 45 units to -40: 30 below
      {0.0f, 60'000, 0.0f},          // a minute: 1200 units
      {3.0f, 8 * 3600'000.0, 3.0f},  // eight hours
  };
  for (const auto& c : longFrames) {
    drop.y = c.from;
    rain.Update(c.elapsedMs);
    EXPECT_GT(drop.y, -10.0f) << c.elapsedMs;
    EXPECT_LE(drop.y, 10.0f) << c.elapsedMs;
    EXPECT_NEAR(drop.y, c.to, 0.05f) << c.elapsedMs;
  }
}

}  // namespace
