#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "effects/CBatFlock.h"
#include "effects/EffectMath.h"
#include "platform/win32/crt.h"

namespace {

TEST(BatFlock, SizeFollowsTheSetting) {
  EXPECT_EQ(CBatFlock(0, D3DVECTOR{}).Count(), 0);
  EXPECT_EQ(CBatFlock(-4, D3DVECTOR{}).Count(), 0);
  EXPECT_EQ(CBatFlock(30, D3DVECTOR{}).Count(), 30);
}

TEST(BatFlock, StaysWhereItWasMade) {
  // Every bat refers to the flock's centre; a flock moved or copied elsewhere
  // would leave them pointing at the old one.
  EXPECT_FALSE(std::is_move_constructible_v<CBatFlock>);
  EXPECT_FALSE(std::is_move_assignable_v<CBatFlock>);
  EXPECT_FALSE(std::is_copy_constructible_v<CBatFlock>);
  CBatFlock flock(3, MakeVector(1, 2, 3));
  for (int i = 0; i < flock.Count(); ++i) EXPECT_EQ(&flock[i].centre, &flock.centre);
}

TEST(BatFlock, PointsObeyTheHeightRules) {
  dm::crt::srand(12345);
  CBatFlock flock(50, D3DVECTOR{});
  int swoops = 0;
  for (int i = 0; i < flock.Count(); ++i) {
    // The newest control point always went through the height rules.
    const float y = flock[i].points[3].y;
    EXPECT_TRUE(y == 0.7f || (y >= 5.0f && y <= 40.0f)) << y;
    swoops += y == 0.7f;
  }
  EXPECT_GT(swoops, 0);  // half the low points swoop down
}

TEST(BatFlock, WorldMatrixFollowsTheFlight) {
  dm::crt::srand(99);
  D3DVECTOR centre{};
  Bat bat(centre);
  D3DMATRIX world;
  for (int frame = 0; frame < 300; ++frame) {
    bat.Update(16.7, &world);
    ASSERT_GE(bat.t, 0.0f);
    ASSERT_LE(bat.t, 1.0f);
    // Rows 1-3 are orthonormal; the fourth column stays (0, 0, 0, 1).
    const float* m = &world._11;
    for (int r = 0; r < 3; ++r) {
      float len = std::sqrt(m[r * 4] * m[r * 4] + m[r * 4 + 1] * m[r * 4 + 1] + m[r * 4 + 2] * m[r * 4 + 2]);
      EXPECT_NEAR(len, 1.0f, 1e-4);
    }
    EXPECT_NEAR(world._11 * world._31 + world._12 * world._32 + world._13 * world._33, 0.0f, 1e-4);
    EXPECT_EQ(world._14, 0.0f);
    EXPECT_EQ(world._44, 1.0f);
  }
  // A frame longer than a whole segment only moves on to the next segment's start.
  const D3DVECTOR next = bat.points[3];
  bat.Update(1e6, &world);
  EXPECT_EQ(bat.t, 0.0f);
  EXPECT_EQ(bat.points[2].x, next.x);
}

}  // namespace
