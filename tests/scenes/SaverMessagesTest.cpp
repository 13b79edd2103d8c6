#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "scenes/CSaverApp.h"

namespace {

class SaverMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    dm::win32::ResetWindowState();
    dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(dm::display::HeadlessOptions{}));
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SAVERTEST";
    RegisterClassA(&wc);
    app.window =
        CreateWindowExA(0, "SAVERTEST", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    app.deviceReady = true;
    app.mouseX = 100;
    app.mouseY = 100;
  }
  void TearDown() override { dm::win32::ResetWindowState(); }
  // GetRemaining is negative for an event that is not scheduled, so both 10 and 12 must have been
  // added.
  bool ExitStarted() const { return app.GetRemaining(10) >= 0 && app.GetRemaining(12) >= 0; }
  void Send(UINT message, LPARAM lParam = 0) { app.MsgProc(app.window, message, 0, lParam); }

  CSaverApp app;
};

TEST_F(SaverMessages, MouseMovesOfFivePixelsAreIgnored) {
  Send(WM_MOUSEMOVE, MAKELPARAM(105, 95));
  EXPECT_FALSE(ExitStarted());
  EXPECT_EQ(app.mouseX, 105);                // each message is compared with the previous one
  Send(WM_MOUSEMOVE, MAKELPARAM(110, 100));  // a slow drift never ends it
  EXPECT_FALSE(ExitStarted());
  // Only y moves, by 6 from 100: one more than the ignored 5.
  Send(WM_MOUSEMOVE, MAKELPARAM(110, 106));
  EXPECT_TRUE(ExitStarted());
}

// Each big move is logged, also those after the sequence has begun; small ones
// and other input are not.
TEST_F(SaverMessages, EveryBigMouseMoveIsLogged) {
  struct Logged : CSaverApp {
    void Log(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
  } logged;
  logged.window = app.window;
  logged.deviceReady = true;
  logged.mouseX = logged.mouseY = 100;
  const std::pair<UINT, LPARAM> inputs[] = {
      {WM_MOUSEMOVE, MAKELPARAM(103, 100)}, {WM_MOUSEMOVE, MAKELPARAM(120, 100)}, {WM_KEYDOWN, 0},
      {WM_MOUSEMOVE, MAKELPARAM(122, 100)}, {WM_MOUSEMOVE, MAKELPARAM(122, 140)}, {WM_MOUSEMOVE, MAKELPARAM(60, 140)}};
  for (const auto& [message, lParam] : inputs) logged.MsgProc(logged.window, message, 0, lParam);
  EXPECT_EQ(logged.lines, std::vector<std::string>(3, "EXIT: Mouse move"));
}

TEST_F(SaverMessages, KeysAndLeftOrRightButtonsStartTheExit) {
  for (UINT message : {WM_MBUTTONDOWN, WM_SYSKEYDOWN, WM_PAINT}) {
    Send(message);
    EXPECT_FALSE(ExitStarted()) << message;
  }
  for (UINT message : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
    // A new app per message, since a sequence already started would hide a message that starts
    // none.
    CSaverApp fresh;
    fresh.window = app.window;
    fresh.deviceReady = true;
    fresh.MsgProc(app.window, message, 0, 0);
    EXPECT_GE(fresh.GetRemaining(10), 0) << message;
    EXPECT_FALSE(fresh.quitRequested);
  }
}

TEST_F(SaverMessages, RepeatedInputNeitherRestartsNorLengthens) {
  // Input all through the sequence, as a hand resting on a moving mouse gives:
  // keys, buttons and big moves, before and after events 12 and 10 fire.
  Send(WM_KEYDOWN);
  const UINT inputs[] = {WM_MOUSEMOVE, WM_KEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN};
  double creature = 0;  // GetProgress(10): rises to its end once, then stays gone
  bool creatureGone = false;
  int now = 0;
  for (int frame = 0; !app.quitRequested && now < 5000; ++frame) {
    app.Update(10);
    now += 10;
    const double p = app.GetProgress(10);
    if (creatureGone) {
      EXPECT_EQ(p, -1.0) << "the creature flew in again at " << now << " ms";
    } else if (p < 0) {
      creatureGone = true;
    } else {
      EXPECT_GE(p, creature) << now << " ms";
      creature = p;
    }
    const UINT input = inputs[frame % 4];
    // The target switches between x 100 and 120, so from the second move on the pointer jumps 20
    // pixels, well over the limit.
    Send(input, input == WM_MOUSEMOVE ? MAKELPARAM(100 + 20 * ((frame / 4) % 2), 100) : 0);
  }
  EXPECT_TRUE(creatureGone);
  EXPECT_TRUE(app.quitRequested);
  EXPECT_EQ(now, 2810);  // 12 fires at 310 ms, 11 after its 2500 ms: not one frame later
}

TEST_F(SaverMessages, FocusLossEndsAtOnceWithoutTheExitSequence) {
  dm::win32::SetActiveWindowState(nullptr);
  Send(WM_ACTIVATEAPP);
  EXPECT_TRUE(app.quitRequested);
  EXPECT_FALSE(ExitStarted());
}

TEST_F(SaverMessages, MinimisedWindowEndsTheRun) {
  dm::win32::SetIconicState(app.window, true);
  // The pointer does not leave its starting place, so the end can come from the minimised state
  // alone.
  Send(WM_MOUSEMOVE, MAKELPARAM(100, 100));
  EXPECT_TRUE(app.quitRequested);
}

}  // namespace
