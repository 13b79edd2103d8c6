#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/display/sdl/SdlBackend.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#include "platform/win32/Window.h"

namespace {

std::vector<MSG> g_received;

LRESULT Record(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CREATE) g_received.push_back(MSG{w, message, wParam, lParam, 0, {0, 0}});
  return 0;
}

// A real SDL window on SDL's offscreen video driver (no display needed).
class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
#ifdef __SANITIZE_ADDRESS__
    // The video drivers SDL loads keep (and on unloading, lose) allocations
    // of their own; they are not ours to report.
    __lsan_disable();
#endif
    std::string error;
    auto backend = dm::display::SdlBackend::Create({}, &error);
    if (!backend) GTEST_SKIP() << "SDL offscreen driver unavailable: " << error;
    sdl = backend.get();
    dm::display::SetCurrent(std::move(backend));
    dm::win32::ResetWindowState();
    g_received.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Record;
    wc.lpszClassName = "SDLTEST";
    RegisterClassA(&wc);
  }
  void TearDown() override {
    dm::win32::ResetWindowState();
    dm::display::SetCurrent(nullptr);
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
  }
  std::vector<UINT> Pump(HWND w) {
    g_received.clear();
    MSG msg{};
    while (PeekMessageA(&msg, w, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    std::vector<UINT> messages;
    for (const MSG& m : g_received) messages.push_back(m.message);
    return messages;
  }
  dm::display::SdlBackend* sdl = nullptr;
};

// The points worked out below assume the offscreen driver's desktop.
bool OnTheOffscreenDesktop() {
  SDL_DisplayMode desktop{};
  return SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w == 1024 && desktop.h == 768;
}

TEST_F(SdlWindow, FullScreenWindowCoversTheDesktopAndIsActive) {
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "SDLTEST", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  int width = 0, height = 0;
  sdl->WindowSize(w, &width, &height);
  EXPECT_EQ(width, desktop.w);
  EXPECT_EQ(height, desktop.h);
  EXPECT_EQ(GetActiveWindow(), w);
  auto messages = Pump(w);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), WM_ACTIVATEAPP);
}

TEST_F(SdlWindow, InputBecomesWindowMessages) {
  if (!OnTheOffscreenDesktop()) GTEST_SKIP() << "not SDL's offscreen 1024 x 768 desktop";
  HWND w = CreateWindowExA(0, "SDLTEST", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  Pump(w);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 10;
  e.button.y = 20;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 64;  // window pixels: the 800 x 600 mode fills the desktop, 1.28 times larger
  e.motion.y = 128;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  auto messages = Pump(w);
  EXPECT_EQ(messages, (std::vector<UINT>{WM_KEYDOWN, WM_RBUTTONDOWN, WM_MOUSEMOVE, WM_CLOSE}));
  EXPECT_EQ(g_received[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(LOWORD(g_received[2].lParam), 50);
  EXPECT_EQ(HIWORD(g_received[2].lParam), 100);
}

// The SDL window the backend opened (the only one).
SDL_Window* OpenedWindow() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  return nullptr;
}

TEST_F(SdlWindow, MousePointsAreTheCursorsMappingIntoALetterboxedMode) {
  // A 16:10 mode on the offscreen driver's 4:3 desktop: scaled by 1.28 into
  // 1024 x 640, bars of 64 pixels above and below.
  if (!OnTheOffscreenDesktop()) GTEST_SKIP() << "not SDL's offscreen 1024 x 768 desktop";
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "SDLTEST", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SDL_Window* window = OpenedWindow();
  ASSERT_NE(window, nullptr);
  Pump(w);
  struct Case {
    int x, y;          // window pixels
    bool ownWindow;    // the event names our window (SDL maps those itself)
    int modeX, modeY;  // the point in the mode
  } const cases[] = {
      {512, 384, false, 400, 250}, {512, 384, true, 400, 250},  // the middle
      {100, 10, false, 78, 0},     {101, 10, false, 78, 0},     // in the top bar, nudged
      {100, 10, true, 78, 0},      {1023, 767, false, 799, 499}, {1023, 767, true, 799, 499},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.ownWindow ? " (own window)" : ""));
    SDL_WarpMouseInWindow(window, c.x, c.y);  // the offscreen driver reports it without a window
    if (c.ownWindow) {
      Pump(w);
      SDL_Event e{};
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = SDL_GetWindowID(window);
      e.motion.x = c.x;
      e.motion.y = c.y;
      SDL_PushEvent(&e);
    }
    ASSERT_EQ(Pump(w), std::vector<UINT>{WM_MOUSEMOVE});
    EXPECT_EQ(LOWORD(g_received[0].lParam), c.modeX);
    EXPECT_EQ(HIWORD(g_received[0].lParam), c.modeY);
    POINT cursor{-1, -1};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, c.modeX);
    EXPECT_EQ(cursor.y, c.modeY);
  }
}

}  // namespace
