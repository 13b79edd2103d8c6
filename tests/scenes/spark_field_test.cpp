/*
 * Checks a spark field through its constructor and Update alone, with no device: the ranges sparks
 * spawn in, the drift for a given elapsed time, and the moment a spent spark is re-spawned.
 */
#include <gtest/gtest.h>

#include "platform/win32/crt.h"
#include "scenes/CSparkField.h"

namespace {

TEST(SparkField, SparksSpawnInTheirRectangleAndDrift) {
  // A fixed seed repeats the same spawn values, so the final check for a changed x gives the same
  // result every run.
  dm::crt::srand(3);
  CSparkField field(20, 3.0f, 0, 380, 1024, 500, 1.0f, 0.2f);
  ASSERT_EQ(field.sparks.size(), 20u);
  for (const Spark& s : field.sparks) {
    EXPECT_GE(s.x, 0);
    EXPECT_LT(s.x, 1024);
    EXPECT_GE(s.y, 380);
    EXPECT_LT(s.y, 500);
    EXPECT_GE(s.life, 3000);
    EXPECT_LT(s.life, 10000);
    EXPECT_GE(s.vx, -1.0f);
    EXPECT_LT(s.vx, 1.0f);
  }
  Spark& s = field.sparks[0];
  s.x = 100;
  s.y = 400;
  s.vx = 0.5f;
  s.vy = -1.0f;
  s.life = 1000;
  field.Update(100);
  EXPECT_FLOAT_EQ(s.x, 100 + 0.5f * 1.0f * 100 * 0.02f);
  EXPECT_FLOAT_EQ(s.y, 400 - 0.2f * 100 * 0.02f);
  EXPECT_DOUBLE_EQ(s.life, 900);
  field.Update(900);  // life equal to the elapsed time: not re-spawned yet
  EXPECT_DOUBLE_EQ(s.life, 0);
  const float x = s.x;
  field.Update(1);  // now re-spawned, without moving in this update
  EXPECT_GE(s.life, 3000);
  EXPECT_NE(s.x, x);
}

}  // namespace
