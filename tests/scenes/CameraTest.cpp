// The scene camera for 4:3 and 16:10 displays, and the exit fade's two
// branches. Matrices worked by hand from the eye (0, 4, -10) and the target
// (0, 3, 0).
#include "tests/scenes/SceneFixture.h"

namespace {

using dm::ddraw::TraceCall;
using dm::ddraw::TraceKind;

class Camera : public scenetest::SceneFrame {
 protected:
  void SetUp() override { StartApp(1, {"01_bg"}); }
};

void ExpectMatrix(const D3DMATRIX& m, const float (&expected)[4][4], float tolerance) {
  const float* got = &m._11;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got[r * 4 + c], expected[r][c], tolerance) << "row " << r + 1 << " column " << c + 1;
}

TEST_F(Camera, FieldOfViewFollowsTheAspectAndTheViewStaysUpright) {
  // fovY = 3.141592 / (3 aspect); x and y scales 1 / tan(fovY / 2) over
  // aspect and 1; depth 1000 / 999 from the near plane 1 to the far 1000.
  // On the wide stage a screen of another shape keeps the 4:3 lens: the
  // same vertical scale on a wider one, the same horizontal one on a taller.
  struct Case {
    int width, height;
    bool wide;
    float xScale, yScale;
  } const cases[] = {
      {1024, 768, true, 1.8106605f, 2.4142141f},   // fovY 0.785398: 45 degrees
      {1024, 768, false, 1.8106605f, 2.4142141f},  // the same on the classic stage
      {1280, 800, false, 1.8411910f, 2.9459056f},  // fovY 0.654498: the horizontal view kept near 57 degrees
      {1280, 800, true, 1.5088838f, 2.4142141f},   // 45 degrees, wider
      {1280, 1024, true, 1.8106605f, 2.2633257f},  // 5:4: the screen is 16/15 the canvas' height
      {1920, 1080, true, 1.3580046f, 2.4142141f},  // 16:9
  };
  // Looking down the slope from (0, 4, -10) to (0, 3, 0): z = (0, -1, 10) / sqrt 101,
  // x = (1, 0, 0), y = z x x = (0, 10, 1) / sqrt 101.
  const float a = 0.99503719f, b = 0.09950372f;
  const float view[4][4] = {{1, 0, 0, 0}, {0, a, -b, 0}, {0, b, a, 0}, {0, -2.9851116f, 10.348387f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.wide ? " wide" : " classic"));
    app->width = c.width;
    app->height = c.height;
    app->wideStage = c.wide;
    trace.Clear();
    {
      dm::ddraw::ScopedTrace on(trace);
      app->UpdateCamera();
    }
    auto set = trace.OfKind(TraceKind::SetTransform);
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0]->arg0, static_cast<DWORD>(D3DTRANSFORMSTATE_VIEW));
    EXPECT_EQ(set[1]->arg0, static_cast<DWORD>(D3DTRANSFORMSTATE_PROJECTION));
    EXPECT_EQ(set[2]->arg0, static_cast<DWORD>(D3DTRANSFORMSTATE_WORLD));
    ExpectMatrix(set[0]->matrix, view, 1e-5f);
    const float projection[4][4] = {
        {c.xScale, 0, 0, 0}, {0, c.yScale, 0, 0}, {0, 0, 1.001001f, 1}, {0, 0, -1.001001f, 0}};
    ExpectMatrix(set[1]->matrix, projection, 1e-5f);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrix(set[2]->matrix, identity, 0);
  }
}

TEST_F(Camera, TheFadeVeilsInRedThenDarkensOpaque) {
  struct Case {
    double ms;  // into event 11's 2500
    D3DCOLOR colour;
    bool drawn;
  } const cases[] = {
      {0, 0, false},                 // its first instant: nothing
      {500, 0x8DB00000u, true},      // p 0.2: d = 1 - 0.2 x 1.66666, alpha 141 of red 176
      {1500, 0xFEB00000u, true},     // p 0.6 still fades in: alpha 254
      {1500.25, 0xFFAF0000u, true},  // just above: opaque, red (0.99975)^2 x 176 = 175
      {2100, 0xFF1C0000u, true},     // p 0.84: d 0.4, red 0.16 x 176 = 28.16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    app->AddEvent(11, 2500, 0);
    app->Update(c.ms);
    trace.Clear();
    {
      dm::ddraw::ScopedTrace on(trace);
      ASSERT_EQ(app->device->BeginScene(), 0);
      app->DrawExitFade();
      ASSERT_EQ(app->device->EndScene(), 0);
    }
    auto draws = trace.Draws();
    ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      for (const auto& v : draws[0]->vertices) EXPECT_EQ(v.diffuse, c.colour);
      EXPECT_EQ(draws[0]->state.stages[0].texture, nullptr);
      EXPECT_EQ(draws[0]->state.Render(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
      scenetest::ExpectRect(*draws[0], 0, 0, 1024, 768, "veil");
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
