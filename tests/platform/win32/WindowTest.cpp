/*
 * Drives window creation, the message queue, properties and destruction on a headless display,
 * through a window procedure that logs what it receives. The log and the creation parameter are
 * globals because a window procedure is a plain function with no state of its own; the fixture
 * clears them before each test. WM_CREATE and WM_DESTROY reach the procedure inside the creating
 * or destroying call, whereas posted messages wait in the queue and are logged only once
 * dispatched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "platform/win32/win32.h"
#include "tests/platform/win32/NoWindowDisplay.h"

namespace {

std::vector<UINT> g_seen;
void* g_createParam = nullptr;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back(message);
  // Only for WM_CREATE is lParam read as a pointer to the creation data; other messages carry
  // other things there.
  if (message == WM_CREATE) g_createParam = reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
  return DefWindowProcA(window, message, wParam, lParam);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    dm::win32::ResetWindowState();
    dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(dm::display::HeadlessOptions{}));
    g_seen.clear();
    g_createParam = nullptr;
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TESTCLASS";
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // class.
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override { dm::win32::ResetWindowState(); }
};

TEST_F(Windows, CreationDeliversTheParameterAndActivates) {
  int marker = 0;
  // The class was registered in capitals; the lower-case name must find it all the same.
  HWND w =
      CreateWindowExA(0, "testclass", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr, nullptr, &marker);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_createParam, &marker);
  EXPECT_EQ(GetActiveWindow(), w);
  MSG msg{};
  // Activation is posted, not sent, so it has to be fetched from the queue.
  ASSERT_TRUE(PeekMessageA(&msg, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_ACTIVATEAPP);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(TRUE));
  RECT r{};
  ASSERT_TRUE(GetClientRect(w, &r));
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 200);
}

TEST_F(Windows, AWindowTheDisplayCannotOpenIsNotCreated) {
  dm::display::SetCurrent(std::make_unique<wintest::NoWindowDisplay>());
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "TESTCLASS", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr,
                           nullptr, nullptr);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(dm::win32::TopLevelWindowCount(), 0);
  // The procedure sees WM_CREATE before the failure is known, so WM_DESTROY must follow to let it
  // release what it set up.
  EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));  // its procedure saw it go
  MSG msg{};
  // No activation message may stay behind for a window that never came to be.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  // Windows that need no place on screen are still made.
  for (DWORD style : {DWORD{WS_POPUP}, DWORD{WS_CHILD | WS_VISIBLE}}) {
    HWND offScreen = CreateWindowExA(0, "TESTCLASS", "", style, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(offScreen, nullptr) << style;
    DestroyWindow(offScreen);
  }
}

TEST_F(Windows, QueueFiltersPeeksAndDispatches) {
  HWND a = CreateWindowExA(0, "TESTCLASS", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "TESTCLASS", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PostMessageA(a, WM_KEYDOWN, 1, 0);
  PostMessageA(b, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
  MSG msg{};
  // The key message for the other window was posted first; the filter has to pass over it without
  // removing it.
  EXPECT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_MOUSEMOVE);
  EXPECT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_NOREMOVE));  // still there
  ASSERT_TRUE(GetMessageA(&msg, b, 0, 0));
  EXPECT_EQ(LOWORD(msg.lParam), 3);
  EXPECT_EQ(HIWORD(msg.lParam), 4);
  EXPECT_FALSE(PeekMessageA(&msg, b, 0, 0, PM_NOREMOVE));
  // Drops the WM_CREATE entries of both windows, so the log shows the dispatch alone.
  g_seen.clear();
  ASSERT_TRUE(GetMessageA(&msg, a, 0, 0));
  DispatchMessageA(&msg);
  EXPECT_EQ(g_seen, std::vector<UINT>{WM_KEYDOWN});
}

TEST_F(Windows, QuitMessageEndsGetMessage) {
  PostQuitMessage(3);
  MSG msg{};
  // FALSE is what ends a message loop, but the message is still filled in, with the exit code in
  // wParam.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(Windows, PropertiesAndDestruction) {
  HWND w = CreateWindowExA(0, "TESTCLASS", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  int value = 0;
  ASSERT_TRUE(SetPropA(w, "DX6APPPTR", &value));
  EXPECT_EQ(GetPropA(w, "dx6appptr"), &value);
  EXPECT_EQ(GetPropA(w, "OTHER"), nullptr);
  // Left unread on purpose, to see whether destruction clears it from the queue.
  PostMessageA(w, WM_PAINT, 0, 0);
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_EQ(g_seen, std::vector<UINT>{WM_DESTROY});
  EXPECT_FALSE(IsWindow(w));
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));  // its messages went with it
  EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(Windows, ScriptedKeyPressArrivesAtItsTime) {
  auto backend = std::make_unique<dm::display::HeadlessBackend>(dm::display::HeadlessOptions{});
  // SetCurrent takes over ownership, so this plain pointer is good only while that backend stays
  // installed.
  auto* headless = backend.get();
  dm::display::SetCurrent(std::move(backend));
  HWND w = CreateWindowExA(0, "TESTCLASS", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, w, 0, 0, PM_REMOVE));  // activation
  headless->ScheduleKeyPress(5'000'000);
  // Peeking doesn't move the clock, so the key press is not due yet.
  EXPECT_FALSE(PeekMessageA(&msg, w, 0, 0, PM_REMOVE));
  // Waiting jumps the virtual clock to the scripted input.
  ASSERT_TRUE(GetMessageA(&msg, w, 0, 0));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  // The press was scheduled in microseconds and ticks are milliseconds: 5,000,000 becomes 5000.
  EXPECT_EQ(GetTickCount(), 5000u);
}

}  // namespace
