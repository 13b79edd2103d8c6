/*
 * Checks how a spark field spawns, moves, re-spawns and draws its sparks. One test overwrites a
 * single spark's fields and steps Update by hand; the other starts a scene on the headless device,
 * records one Render call in the trace and reads each spark's colour and rectangle back from its
 * draw.
 */
#include <gtest/gtest.h>

#include "platform/win32/Crt.h"
#include "scenes/CSparkField.h"
#include "tests/scenes/SceneFixture.h"

namespace {

TEST(SparkField, SparksSpawnInTheirRectangleAndDrift) {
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
  // The sideways step is 0.5 * 1.0 * 100 * 0.02 = 1, giving 101; the upward one is 0.2 * 100 *
  // 0.02 = 0.4, giving 399.6.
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

class SparkGlow : public scenetest::SceneFrame {
 protected:
  void SetUp() override { StartApp(1, {"01_bg"}); }
};

TEST_F(SparkGlow, BrightnessIsATriangleWaveOfClockLessLife) {
  // b = (clock - trunc(life)) & 4095, folded above 2048, over 16.
  struct Case {
    std::uint32_t b;  // (clock - life) & 4095
    // Fractions are cut off: 1000 / 16 gives 62, 2049 folds to 2047 and gives 127, 4095 folds to 1
    // and gives 0.
    DWORD grey;
  } const cases[] = {{0, 0}, {16, 1}, {1000, 62}, {2048, 128}, {2049, 127}, {4095, 0}};
  const std::uint32_t now = GetTickCount();
  CSparkField field(6, 3.0f, 0, 0, 100, 100, 1.0f, 1.0f);
  // Works back from b to a life: the extra 4096 keeps it positive and vanishes under the mask.
  for (size_t i = 0; i < field.sparks.size(); ++i) {
    // A life 0.9 over the whole number it truncates to, so rounding shows.
    field.sparks[i].life = ((now - cases[i].b) & 0xFFF) + 4096 + 0.9;
    field.sparks[i].x = 50.0f + static_cast<float>(i);
    field.sparks[i].y = 40.0f;
  }
  trace.Clear();
  {
    dm::ddraw::ScopedTrace on(trace);
    ASSERT_EQ(app->device->BeginScene(), 0);
    field.Render(app->device);
    ASSERT_EQ(app->device->EndScene(), 0);
  }
  // The lives were set for this tick; a clock that had moved on would shift every b.
  ASSERT_EQ(GetTickCount(), now);
  auto draws = trace.Draws();
  ASSERT_EQ(draws.size(), field.sparks.size());
  for (size_t i = 0; i < draws.size(); ++i) {
    SCOPED_TRACE(cases[i].b);
    const DWORD g = cases[i].grey;
    for (const auto& v : draws[i]->vertices) EXPECT_EQ(v.diffuse, (g << 16) | (g << 8) | g);
    // Size 3 reaches to each side of the centre, so a spark at 50, 40 covers 47 to 53 and 37 to
    // 43.
    scenetest::ExpectRect(*draws[i], 47.0f + i, 37, 53.0f + i, 43, "spark");
  }
}

}  // namespace
