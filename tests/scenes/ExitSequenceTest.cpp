// The exit sequence as the frames show it: the fade over event 11 and the
// frame drawn when the run ends.
#include "tests/scenes/SceneFixture.h"

namespace {

using dm::ddraw::TraceCall;
using scenetest::ExpectRect;

class ExitSequence : public scenetest::SceneFrame {
 protected:
  void SetUp() override { StartApp(1, {"01_bg", "bat", "witch"}); }
  const TraceCall& LastDraw() {
    auto draws = trace.Draws();
    EXPECT_FALSE(draws.empty());
    return *draws.back();
  }
};

TEST_F(ExitSequence, TheLastFrameIsBlack) {
  app->exitVariant = 0;
  app->MsgProc(app->window, WM_KEYDOWN, 0, 0);
  int frames = 0;
  while (!app->quitRequested && frames < 100) {
    Frame(100);
    ++frames;
  }
  ASSERT_TRUE(app->quitRequested);
  EXPECT_EQ(frames, 29);  // 12 fires in the 4th frame, 11 in the 29th
  // The frame in which the run ends is presented: it must not show the scene again.
  const TraceCall& fade = LastDraw();
  EXPECT_EQ(fade.state.stages[0].texture, nullptr);
  EXPECT_EQ(fade.vertices[0].diffuse, 0xFF000000u);
  EXPECT_EQ(fade.state.Render(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
  ExpectRect(fade, 0, 0, 1024, 768, "fade");
}

}  // namespace
