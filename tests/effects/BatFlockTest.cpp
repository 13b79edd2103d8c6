#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "effects/CBatFlock.h"
#include "effects/EffectMath.h"
#include "platform/win32/Crt.h"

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

// Control points evenly spaced on a line: the spline runs along it at even speed.
void FlyStraight(Bat& bat, const D3DVECTOR& from, const D3DVECTOR& step) {
  for (int i = 0; i < 4; ++i)
    bat.points[i] = MakeVector(from.x + step.x * (i - 1), from.y + step.y * (i - 1), from.z + step.z * (i - 1));
}

TEST(BatFlock, RandomPointDrawsXThenZThenYWithTheCentresAxesSwapped) {
  // Seed 1 draws 41, 18467, 6334: X 4.1 - 150, Z (203137 mod 3000) 213.7 - 150,
  // Y (82342 mod 500) 34.2 - 25; Z offset by the centre's Y, Y by its Z.
  dm::crt::srand(1);
  const D3DVECTOR p = RandomPoint(MakeVector(1, 100, -10));
  EXPECT_FLOAT_EQ(p.x, -144.9f);
  EXPECT_FLOAT_EQ(p.z, 163.7f);
  EXPECT_FLOAT_EQ(p.y, -0.8f);
}

TEST(BatFlock, ANewPointsHeightFollowsTheRules) {
  // Flying level at `height`, the new point climbs by the seed's third draw
  // (seed 1: 334 x 0.005 - 2.5 = -0.83; seed 2: -1.51; seed 3: -1.03). Below 5
  // it is raised to 5, above 40 lowered to 40, and only strictly between 5 and
  // 15 a fourth draw over 4 (mod 10) swoops it down to 0.7: seed 1 draws 0,
  // seed 2 5, seed 3 1. `next` is the draw after it, which tells whether the
  // fourth was taken.
  struct Case {
    unsigned seed;
    float height, newHeight;
    int next;
  } const cases[] = {
      {1, 4.0f, 5.0f, 26500},     // raised to 5, which is not above 5: no draw
      {2, 10.0f, 0.7f, 29484},    // 8.49: swoops
      {1, 10.0f, 9.17f, 19169},   // 9.17: the draw says no
      {3, 16.0f, 14.97f, 7031},   // 14.97, just under 15: drawn, no
      {2, 16.6f, 15.09f, 17795},  // 15.09: no draw
      {1, 20.0f, 19.17f, 26500},  // in the open sky: kept
      {1, 41.0f, 40.0f, 26500},   // 40.17: lowered to 40
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " at " << c.height);
    const D3DVECTOR centre = MakeVector(100, 20, 0);  // the bat keeps a reference to it
    Bat bat(centre);
    FlyStraight(bat, MakeVector(0, c.height, 0), MakeVector(5, 0, 0));
    bat.t = 1;
    dm::crt::srand(c.seed);
    D3DMATRIX world;
    bat.Update(16, &world);
    EXPECT_NEAR(bat.points[3].y, c.newHeight, 1e-4);
    EXPECT_EQ(dm::crt::rand(), c.next);
  }
}

TEST(BatFlock, ANewPointTurnsTowardsTheCentre) {
  // Heading +X at height 20. Seed 1: divisor 41 - 500 + 2000, turn 0.467
  // (18467 mod 1000), climb 334 x 0.005 - 2.5 = -0.83; 5 cos 0.467 = 4.46461,
  // 5 sin 0.467 = 2.25105.
  struct Case {
    float centreZ, newZ;
  } const cases[] = {{50, 2.25105f}, {-50, -2.25105f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centreZ);
    const D3DVECTOR centre = MakeVector(10, 20, c.centreZ);
    Bat bat(centre);
    FlyStraight(bat, MakeVector(0, 20, 0), MakeVector(5, 0, 0));
    bat.t = 1;
    dm::crt::srand(1);
    D3DMATRIX world;
    bat.Update(16, &world);
    EXPECT_EQ(bat.t, 0.0f);
    EXPECT_EQ(bat.points[2].x, 10.0f);
    EXPECT_NEAR(bat.points[3].x, 14.46461f, 1e-4);
    EXPECT_NEAR(bat.points[3].y, 19.17f, 1e-4);
    EXPECT_NEAR(bat.points[3].z, c.newZ, 1e-4);
  }
}

TEST(BatFlock, WorldMatrixFollowsTheFlight) {
  // Worked by hand: forward = the flight, side = forward x (0, 1, 0),
  // up = side x forward, position at t 0.5 (seed 1: divisor 1541, 770.5 ms).
  // The flight is a difference of two nearby spline points, good to 1e-4.
  struct Case {
    D3DVECTOR step;
    float rows[4][3];
  } const cases[] = {
      {MakeVector(4, 3, 0), {{0.8f, 0.6f, 0}, {-0.6f, 0.8f, 0}, {0, 0, 1}, {2, 11.5f, 0}}},
      {MakeVector(2, 1, 2),
       {{2 / 3.0f, 1 / 3.0f, 2 / 3.0f},
        {-0.2357023f, 0.9428090f, -0.2357023f},
        {-0.7071068f, 0, 0.7071068f},
        {1, 10.5f, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step.z);
    const D3DVECTOR centre{};
    Bat flying(centre);
    FlyStraight(flying, MakeVector(0, 10, 0), c.step);
    flying.t = 0;
    dm::crt::srand(1);
    D3DMATRIX world;
    flying.Update(770.5, &world);
    ASSERT_EQ(flying.t, 0.5f);
    const float rows[4][4] = {{world._11, world._12, world._13, world._14},
                              {world._21, world._22, world._23, world._24},
                              {world._31, world._32, world._33, world._34},
                              {world._41, world._42, world._43, world._44}};
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(rows[r][k], c.rows[r][k], 1e-4) << "row " << r + 1 << " column " << k + 1;
      EXPECT_EQ(rows[r][3], r == 3 ? 1.0f : 0.0f);
    }
  }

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
