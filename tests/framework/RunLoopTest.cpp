/*
 * Drives CDX6App::Run through start-up, frames, device loss and shutdown on a headless display,
 * and judges it by the log lines, counters and flags left behind. A test sets up the script in
 * ScriptedApp, calls Run, which blocks until a quit request, a closed window or a failure ends it,
 * and then inspects the application. The display backend and the window state are shared by the
 * whole process, so the fixture replaces both before an application starts. Time comes from the
 * backend's virtual clock, which makes elapsed times exact enough to compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/CDX6App.h"
#include "framework/ErrorText.h"
#include "platform/ddraw/Surface.h"
#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "tests/platform/win32/NoWindowDisplay.h"

namespace {

// A framework application that records what the framework asks of it and
// follows a small script for its frames.
class ScriptedApp : public CDX6App {
 public:
  std::vector<std::string> log;
  std::vector<HRESULT> frameResults;  // what ProcessFrame returns, in turn; then a quit request
  // Counts the ProcessFrame calls that returned, and is also the index of the next entry in
  // frameResults. A frame that throws is not counted.
  int frames = 0;
  int restores = 0;
  int finalCleanups = 0;
  bool failOneTimeInit = false;
  bool throwInFrame = false;
  // Keeps WM_ACTIVATEAPP from the base class, so the application stays inactive.
  bool swallowActivation = false;
  bool loseSurfacesAfterFrame = false;

  void Log(const char* text) override { log.emplace_back(text); }
  HRESULT OneTimeSceneInit() override { return failOneTimeInit ? E_FAIL : 0; }
  HRESULT RestoreDeviceObjects() override {
    ++restores;
    return 0;
  }
  HRESULT FinalCleanup() override {
    ++finalCleanups;
    return 0;
  }
  // With three scripted results, calls 0 to 2 return them and the fourth sets quitRequested and
  // returns 0, so frames ends at 4. A retried frame is a new call and takes the next result.
  HRESULT ProcessFrame() override {
    if (throwInFrame) throw std::runtime_error("boom");
    HRESULT result = 0;
    if (frames < static_cast<int>(frameResults.size()))
      result = frameResults[static_cast<size_t>(frames)];
    else
      quitRequested = true;
    ++frames;
    // The result is already chosen here, so the frame still reports its scripted value and the
    // loss is first met when the framework presents.
    if (loseSurfacesAfterFrame) dm::ddraw::LoseAllSurfaces();
    return result;
  }
  LRESULT MsgProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (swallowActivation && message == WM_ACTIVATEAPP) return 0;
    return CDX6App::MsgProc(w, message, wParam, lParam);
  }
  // Matches whole lines, not parts of them; the expected text must include the "> " or "ERROR: "
  // prefix.
  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  int Count(const std::string& line) const { return static_cast<int>(std::count(log.begin(), log.end(), line)); }
};

class RunLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    dm::win32::ResetWindowState();
    auto backend = std::make_unique<dm::display::HeadlessBackend>(dm::display::HeadlessOptions{});
    // The pointer has to be taken before the move hands the backend over. It does not own the
    // backend, so a test that installs another one must not use it afterwards.
    headless = backend.get();
    dm::display::SetCurrent(std::move(backend));
  }
  dm::display::HeadlessBackend* headless = nullptr;
};

TEST_F(RunLoop, NormalRunLogsTheDeviceTextsInOrder) {
  ScriptedApp app;
  app.frameResults = {0, 0, 0};
  app.Run(nullptr);
  EXPECT_EQ(app.frames, 4);
  EXPECT_EQ(headless->FramesPresented(), 4);  // the quit request's frame is still presented
  const std::vector<std::string> expected = {
      "> Device initializing...",
      "> Device initializing... done",
      "> ========= Application rendering cycle ==========",
      "(Application activated)",
      "> =============Closing application ===============",
      "> Device deleting...",
      "> Device deleting... done",
  };
  // Comparing the whole log also proves that no error or warning line slipped in between.
  EXPECT_EQ(app.log, expected);
  EXPECT_EQ(app.finalCleanups, 1);
  EXPECT_EQ(app.window, nullptr);
  EXPECT_EQ(dm::win32::TopLevelWindowCount(), 0);
}

TEST_F(RunLoop, InactiveApplicationDrawsNothing) {
  ScriptedApp app;
  app.swallowActivation = true;
  app.Run(nullptr);  // the headless backend closes the window when nothing is left to wait for
  EXPECT_EQ(app.frames, 0);
  EXPECT_TRUE(app.Logged("(Closing window. Probably Alt+F4)"));
}

TEST_F(RunLoop, LostSurfaceIsRestoredAndTheFrameRetried) {
  ScriptedApp app;
  // Five calls in all: two losses each cause a restore, the busy frame is skipped without a
  // restore or a failure, the fourth is presented, and the fifth asks to quit and is presented
  // too.
  app.frameResults = {DDERR_SURFACELOST, DDERR_SURFACELOST, DDERR_SURFACEBUSY, 0};
  app.Run(nullptr);
  EXPECT_EQ(app.restores, 2);
  EXPECT_EQ(app.Count("> Device restoring..."), 2);
  EXPECT_EQ(app.Count("> Device restoring... done"), 2);
  EXPECT_EQ(headless->FramesPresented(), 2);  // only the good frame and the quitting one
  EXPECT_FALSE(app.failed);
}

TEST_F(RunLoop, FailedPresentRequestsQuit) {
  ScriptedApp app;
  app.frameResults = {0, 0, 0};
  app.loseSurfacesAfterFrame = true;
  app.Run(nullptr);
  EXPECT_EQ(app.frames, 1);
  EXPECT_TRUE(app.Logged("ERROR: can't flip surfaces"));
  EXPECT_TRUE(app.Logged("ERROR: while frame final processing"));
  // One frame ran and two results were left, so the script did not ask to quit; the framework set
  // this flag itself. A failed present ends the run without marking it as failed.
  EXPECT_TRUE(app.quitRequested);
  EXPECT_FALSE(app.failed);
}

TEST_F(RunLoop, OtherFrameFailureIsFatalAfterPresenting) {
  ScriptedApp app;
  app.frameResults = {E_FAIL, 0};
  app.Run(nullptr);
  // The unused 0 in the script would have allowed a second frame, so a count of 1 shows that the
  // failure itself ended the loop.
  EXPECT_EQ(app.frames, 1);
  EXPECT_EQ(headless->FramesPresented(), 1);
  EXPECT_TRUE(app.failed);
  EXPECT_TRUE(app.Logged("ERROR: error while processing frame"));
}

TEST_F(RunLoop, ExceptionInAFrameIsContained) {
  ScriptedApp app;
  app.throwInFrame = true;
  app.Run(nullptr);
  EXPECT_TRUE(app.failed);
  EXPECT_TRUE(app.Logged("EXCEPTION WHILE FRAME PROCESSING"));
  // An exception from ProcessFrame still leads to the ordinary shutdown, with the device deleted
  // and the final clean-up run. One thrown from message handling does not; see
  // AnExceptionOutsideTheFrameTakesTheEmergencyPath.
  EXPECT_TRUE(app.Logged("> Device deleting... done"));
  EXPECT_EQ(app.finalCleanups, 1);
}

TEST_F(RunLoop, FailedOneTimeInitCreatesNoWindowButCleansUp) {
  ScriptedApp app;
  app.failOneTimeInit = true;
  app.Run(nullptr);
  EXPECT_FALSE(app.Logged("> Device initializing..."));
  EXPECT_TRUE(app.Logged("ERROR: while one time scene initializing"));
  EXPECT_EQ(app.finalCleanups, 1);
  EXPECT_EQ(headless->FramesPresented(), 0);
  // Still null because the run ended before device initialization began.
  EXPECT_EQ(app.directDraw, nullptr);
}

TEST_F(RunLoop, AnUnusableDisplayModeFallsBackToTheDefaultOne) {
  ScriptedApp app;
  app.width = 100;
  app.colorDepth = 24;
  app.Run(nullptr);
  // The height was left at its default of 600. The requested mode is replaced as a whole, colour
  // depth included, instead of correcting the width alone.
  EXPECT_TRUE(app.Logged("display mode 100x600x24 is not available; using 800x600x32"));
  EXPECT_FALSE(app.Logged("ERROR: can't set display mode"));
  EXPECT_EQ(app.width, 800);
  EXPECT_EQ(app.colorDepth, 32);
  EXPECT_GT(app.frames, 0);
  EXPECT_EQ(app.finalCleanups, 1);
}

TEST_F(RunLoop, AModeTakesTheScreensShapeOrItsOwnSize) {
  // Expected sizes are rounded to the nearest pixel: 600 * 1920 / 1080 = 1066.7 gives 1067, 768 *
  // 2560 / 1080 = 1820.4 gives 1820, and 800 * 1024 / 1280 = 640 exactly. A width and height of 0
  // ask for the screen's own size.
  struct Case {
    int screenWidth, screenHeight, width, height;
    bool fit;
    int expectedWidth, expectedHeight;
  } const cases[] = {
      {1920, 1080, 800, 600, true, 1067, 600},     // 16:9: the height kept
      {2560, 1080, 1024, 768, true, 1820, 768},    // 21:9
      {1280, 1024, 800, 600, true, 800, 640},      // 5:4: the width kept
      {1024, 768, 800, 600, true, 800, 600},       // a 4:3 screen: as it is
      {1920, 1080, 800, 600, false, 800, 600},     // the classic stage: as it is
      {2560, 1080, 1920, 1080, true, 1920, 1080},  // a mode of another shape: as it is
      {1920, 1080, 0, 0, false, 1920, 1080},       // the screen's own size
      {2560, 1440, 0, 0, true, 2560, 1440},
      {400, 225, 0, 0, true, 1067, 600},  // smaller than any mode: the default, shaped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight) + " mode " +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    // Each case needs its own screen size, which is fixed when the backend is constructed, so the
    // fixture's backend is replaced and its headless pointer must not be used in this loop.
    dm::win32::ResetWindowState();
    dm::display::HeadlessOptions options;
    options.screenWidth = c.screenWidth;
    options.screenHeight = c.screenHeight;
    dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(options));
    ScriptedApp app;
    app.width = c.width;
    app.height = c.height;
    app.fitModeToScreen = c.fit;
    app.Run(nullptr);
    EXPECT_EQ(app.width, c.expectedWidth);
    EXPECT_EQ(app.height, c.expectedHeight);
    EXPECT_FALSE(app.Logged("ERROR: can't set display mode"));
    EXPECT_GT(app.frames, 0);
  }
}

TEST_F(RunLoop, AWindowTheDisplayCannotOpenEndsTheRunWithItsTexts) {
  dm::display::SetCurrent(std::make_unique<wintest::NoWindowDisplay>());
  ScriptedApp app;
  app.Run(nullptr);  // returns: nothing waits for messages to a window nobody sees
  // The line about the rendering cycle is absent because the loop is not entered. Shutdown still
  // runs on the half-built device, which explains the warning between the two deleting lines.
  const std::vector<std::string> expected = {
      "> Device initializing...",
      "ERROR: can't set cooperative level",
      "One or more of the parameters passed to the method are incorrect. ",
      "ERROR: while device initializing process",
      "> =============Closing application ===============",
      "> Device deleting...",
      "WARNING: Device not initialized. Trying to delete.",
      "> Device deleting... done",
  };
  EXPECT_EQ(app.log, expected);
  EXPECT_TRUE(app.failed);
  EXPECT_EQ(app.frames, 0);
  EXPECT_EQ(app.finalCleanups, 1);
  EXPECT_EQ(dm::win32::TopLevelWindowCount(), 0);
}

TEST_F(RunLoop, CloseEndsTheLoopAtOnce) {
  ScriptedApp app;
  // Far more results than can be used up before the message arrives, so the script's own quit
  // request cannot be what ends the run.
  app.frameResults = std::vector<HRESULT>(100000, 0);
  // The time is in microseconds: 100'000 is 0.1 s, or six frame steps of 16.667 ms.
  headless->ScheduleMessage(100'000, WM_CLOSE, 0, 0);  // after about six frames
  app.Run(nullptr);
  EXPECT_TRUE(app.Logged("(Closing window. Probably Alt+F4)"));
  EXPECT_LT(app.frames, 10);
}

TEST_F(RunLoop, TheFirstFrameAfterTheDeviceCountsNoTime) {
  struct TimingApp : ScriptedApp {
    std::vector<double> elapsed;
    HRESULT ProcessFrame() override {
      // Recorded before the base call, while elapsedTime still holds the value the framework
      // prepared for this frame.
      elapsed.push_back(elapsedTime);
      return ScriptedApp::ProcessFrame();
    }
  } app;
  app.frameResults = {0, 0};
  app.Run(nullptr);
  ASSERT_GE(app.elapsed.size(), 2u);
  EXPECT_EQ(app.elapsed[0], 0.0);
  EXPECT_NEAR(app.elapsed[1], 16.667, 0.001);  // one virtual frame step
}

// Records each frame's elapsed time; the script's frames may wait on the
// clock and post messages before they return.
struct TimedApp : ScriptedApp {
  std::vector<double> elapsed;
  // Runs before the base class counts the frame, so frames inside the callback is the zero-based
  // index of the current frame.
  std::function<void(TimedApp&)> duringFrame;
  HRESULT ProcessFrame() override {
    elapsed.push_back(elapsedTime);
    if (duringFrame) duringFrame(*this);
    return ScriptedApp::ProcessFrame();
  }
};

TEST_F(RunLoop, DeactivationStopsFramesAndTheTimerStartsAgainOnReturn) {
  TimedApp app;
  app.frameResults = {0, 0, 0};
  app.duringFrame = [](TimedApp& a) {
    if (a.frames != 1) return;
    // Away for 5 s: deactivated, then back.
    PostMessageA(a.window, WM_ACTIVATEAPP, FALSE, 0);
    // Advances the virtual clock; without a timer restart the next frame would report more than
    // 5000 ms.
    Sleep(5000);
    PostMessageA(a.window, WM_ACTIVATEAPP, TRUE, 0);
  };
  app.Run(nullptr);
  EXPECT_EQ(app.Count("(Application disactivated)"), 1);
  // Once at start-up and once on the return.
  EXPECT_EQ(app.Count("(Application activated)"), 2);
  // Three scripted frames and the quitting one: the time away added no frames.
  ASSERT_EQ(app.elapsed.size(), 4u);
  EXPECT_NEAR(app.elapsed[1], 16.667, 0.001);
  EXPECT_EQ(app.elapsed[2], 0.0);  // the time away is not counted
}

TEST_F(RunLoop, ARestoredDeviceCountsNoTimeFromBeforeIt) {
  TimedApp app;
  app.frameResults = {0, DDERR_SURFACELOST, 0};
  app.duringFrame = [](TimedApp& a) {
    // This is the frame that returns DDERR_SURFACELOST, so the two seconds pass before the
    // restore. Had the timer kept its old reference, the retried frame would report them.
    if (a.frames == 1) Sleep(2000);  // the restore takes a while
  };
  app.Run(nullptr);
  ASSERT_EQ(app.elapsed.size(), 4u);
  EXPECT_EQ(app.restores, 1);
  EXPECT_EQ(app.elapsed[2], 0.0);  // the retried frame
}

TEST_F(RunLoop, APrimarySurfaceThatCannotBeRestoredIsLoggedAndTheRunGoesOn) {
  // Another program switched the display mode: the old primary cannot come back.
  struct ModeSwitch : ScriptedApp {
    HRESULT ProcessFrame() override {
      // Changes the mode behind the framework's back, so the scripted loss that follows makes it
      // try to restore a primary surface that belongs to the old mode.
      if (frames == 0) directDraw4->SetDisplayMode(640, 480, 16, 0, 0);
      return ScriptedApp::ProcessFrame();
    }
  } switching;
  switching.frameResults = {DDERR_SURFACELOST, 0};
  switching.Run(nullptr);
  // Has to stop the test on failure: the list below builds a std::string from this pointer, which
  // is undefined for null.
  ASSERT_NE(DirectDrawErrorText(DDERR_WRONGMODE), nullptr);
  const std::vector<std::string> restore = {"> Device restoring...", "ERROR: can't restore Primary surface",
                                            DirectDrawErrorText(DDERR_WRONGMODE)};
  // Searches for the three lines as one unbroken run, so the reason must directly follow the error
  // it explains.
  auto at = std::search(switching.log.begin(), switching.log.end(), restore.begin(), restore.end());
  EXPECT_NE(at, switching.log.end());
  EXPECT_EQ(switching.restores, 0);  // the objects are not restored over a failed surface
  EXPECT_FALSE(switching.Logged("> Device restoring... done"));
  // The script would ask to quit only on a third call, so the framework ended this run after the
  // retried frame.
  EXPECT_EQ(switching.frames, 2);  // the frame is retried
  EXPECT_EQ(switching.finalCleanups, 1);
}

TEST_F(RunLoop, AnExceptionOutsideTheFrameTakesTheEmergencyPath) {
  struct ThrowingApp : ScriptedApp {
    LRESULT MsgProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) override {
      // Thrown from message handling, outside ProcessFrame, so the handler that contains frame
      // exceptions does not apply.
      if (message == WM_KEYDOWN) throw std::runtime_error("boom");
      return ScriptedApp::MsgProc(w, message, wParam, lParam);
    }
  } app;
  app.frameResults = std::vector<HRESULT>(100000, 0);
  headless->ScheduleMessage(100'000, WM_KEYDOWN, 'A', 0);
  // Takes the cursor's display count from 0 to -1, which the emergency path has to undo.
  ShowCursor(FALSE);  // as a screensaver hides it
  app.Run(nullptr);
  EXPECT_EQ(app.log.back(), "EXCEPTION WHILE APPLICATION RUN");
  EXPECT_TRUE(app.failed);
  EXPECT_EQ(dm::win32::TopLevelWindowCount(), 0);
  EXPECT_FALSE(app.Logged("> Device deleting..."));  // no device release, no final clean-up
  EXPECT_EQ(app.finalCleanups, 0);
  EXPECT_EQ(ShowCursor(FALSE), -1);  // shown again: back to 0 before this call
  // The class is gone: it registers anew.
  WNDCLASSA wc{};
  wc.lpfnWndProc = CDX6App::WndProc;
  wc.lpszClassName = "DX6APP";
  // Registering a class name that is still registered returns 0, so a nonzero result proves that
  // the emergency path unregistered it.
  EXPECT_NE(RegisterClassA(&wc), 0);
  // What the emergency path leaves, released here.
  app.DeleteDevice();
  app.directDraw4->Release();
  app.directDraw->Release();
}

// Needs no fixture, since the message goes straight to MsgProc with no window or display behind
// it.
TEST(WindowMove, KeepsTheClientRectangleFromUnsignedWords) {
  struct Case {
    WORD x, y;
    RECT rect;
  } const cases[] = {{10, 20, {10, 20, 810, 620}}, {0xFFFB, 3, {65531, 3, 66331, 603}}};
  for (const Case& c : cases) {
    ScriptedApp app;
    app.MsgProc(nullptr, WM_MOVE, 0, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(app.windowRect.left, c.rect.left);
    EXPECT_EQ(app.windowRect.top, c.rect.top);
    EXPECT_EQ(app.windowRect.right, c.rect.right);
    EXPECT_EQ(app.windowRect.bottom, c.rect.bottom);
  }
}

}  // namespace
