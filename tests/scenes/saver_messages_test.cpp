/*
 * Checks which window messages start the timed exit and which end the run at once. The fixture
 * sets up a headless backend, a window and an app marked ready; Send passes messages straight to
 * MsgProc, and Update then counts the scheduled events down. Event 12 leads to 11, which requests
 * the quit, while a lost focus or a minimised window requests it directly.
 */
#include <gtest/gtest.h>

#include "platform/display/backend.h"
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
    app.window = CreateWindowExA(0, "SAVERTEST", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                 nullptr);
    app.deviceReady = true;
    app.mouseX = 100;
    app.mouseY = 100;
  }
  void TearDown() override { dm::win32::ResetWindowState(); }
  // The exit sequence schedules 10 and 12 together; a pending event has zero or more time left.
  bool ExitStarted() const { return app.GetRemaining(10) >= 0 && app.GetRemaining(12) >= 0; }
  void Send(UINT message, LPARAM lParam = 0) { app.MsgProc(app.window, message, 0, lParam); }

  CSaverApp app;
};

TEST_F(SaverMessages, MouseMovesOfFivePixelsAreIgnored) {
  Send(WM_MOUSEMOVE, MAKELPARAM(105, 95));
  EXPECT_FALSE(ExitStarted());
  EXPECT_EQ(app.mouseX, 105);  // each message is compared with the previous one
  Send(WM_MOUSEMOVE, MAKELPARAM(110, 100));  // a slow drift never ends it
  EXPECT_FALSE(ExitStarted());
  // Six pixels down from the previous message's 100 is one more than is ignored.
  Send(WM_MOUSEMOVE, MAKELPARAM(110, 106));
  EXPECT_TRUE(ExitStarted());
}

TEST_F(SaverMessages, KeysAndLeftOrRightButtonsStartTheExit) {
  for (UINT message : {WM_MBUTTONDOWN, WM_SYSKEYDOWN, WM_PAINT}) {
    Send(message);
    EXPECT_FALSE(ExitStarted()) << message;
  }
  for (UINT message : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
    // Each message gets its own app, because an exit already pending would hide a message that
    // starts nothing.
    CSaverApp fresh;
    fresh.window = app.window;
    fresh.deviceReady = true;
    fresh.MsgProc(app.window, message, 0, 0);
    EXPECT_GE(fresh.GetRemaining(10), 0) << message;
    EXPECT_FALSE(fresh.quitRequested);
  }
}

TEST_F(SaverMessages, RepeatedInputNeitherRestartsNorLengthens) {
  Send(WM_KEYDOWN);
  app.Update(200);
  Send(WM_KEYDOWN);
  // 500 less the 200 elapsed; a restart by the second key would show 500 again.
  EXPECT_DOUBLE_EQ(app.GetRemaining(10), 300);
  app.Update(101);  // 12 fires and schedules 11, counted down in the same update
  ASSERT_DOUBLE_EQ(app.GetRemaining(11), 2500 - 101);
  Send(WM_LBUTTONDOWN);  // 12 is accepted again, but cannot move 11
  app.Update(400);
  // 2399 - 400 = 1999. Had the second 12 rescheduled 11, more would be left.
  EXPECT_DOUBLE_EQ(app.GetRemaining(11), 1999);
  // Brings 11 to exactly zero, where it is still pending; it fires only once its time has dropped
  // below that.
  app.Update(1999);
  EXPECT_FALSE(app.quitRequested);
  app.Update(1);
  EXPECT_TRUE(app.quitRequested);
}

TEST_F(SaverMessages, FocusLossEndsAtOnceWithoutTheExitSequence) {
  dm::win32::SetActiveWindowState(nullptr);
  Send(WM_ACTIVATEAPP);
  EXPECT_TRUE(app.quitRequested);
  EXPECT_FALSE(ExitStarted());
}

TEST_F(SaverMessages, MinimisedWindowEndsTheRun) {
  dm::win32::SetIconicState(app.window, true);
  // The position equals the stored one, so the quit cannot come from mouse movement.
  Send(WM_MOUSEMOVE, MAKELPARAM(100, 100));
  EXPECT_TRUE(app.quitRequested);
}

}  // namespace
