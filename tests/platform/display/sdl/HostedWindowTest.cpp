// The SDL backend drawing the full-screen window into a screensaver daemon's
// X window, on a private Xvfb.
#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/sdl/SdlBackend.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"
#include "tests/platform/display/XvfbServer.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using dm::test::WindowPixel;

constexpr std::uint32_t kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;

LRESULT Quiet(HWND w, UINT message, WPARAM wParam, LPARAM lParam) { return DefWindowProcA(w, message, wParam, lParam); }

class HostedWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new dm::test::XvfbServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    if (server->Display().empty()) GTEST_SKIP() << server->why();
    setenv("DISPLAY", server->Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
#ifdef __SANITIZE_ADDRESS__
    __lsan_disable();  // SDL's and Xlib's own allocations are not ours to report
#endif
    x = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(x, nullptr);
    // A white host: the black bars must be painted by us.
    host = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 400, 100, 0, 0, WhitePixel(x, DefaultScreen(x)));
    XMapWindow(x, host);
    XSync(x, False);
    std::string error;
    dm::display::SdlOptions options;
    options.x11 = true;
    auto backend = dm::display::SdlBackend::Create(options, &error);
    ASSERT_NE(backend, nullptr) << error;
    sdl = backend.get();
    dm::display::SetCurrent(std::move(backend));
    dm::win32::ResetWindowState();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = "HOSTED";
    RegisterClassA(&wc);
  }
  void TearDown() override {
    dm::win32::ResetWindowState();
    dm::display::SetCurrent(nullptr);
    if (x) XCloseDisplay(x);
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
  }

  HWND OpenFullScreen() {
    return CreateWindowExA(WS_EX_TOPMOST, "HOSTED", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                           nullptr);
  }
  // A 40 × 30 frame, red on the left half, blue on the right.
  void PresentFrame() {
    std::vector<std::uint32_t> pixels(40 * 30);
    for (int i = 0; i < 40 * 30; ++i) pixels[i] = i % 40 < 20 ? kRed : kBlue;
    dm::display::FrameView frame;
    frame.pixels = pixels.data();
    frame.width = 40;
    frame.height = 30;
    frame.pitchBytes = 40 * 4;
    sdl->Present(frame);
  }
  std::vector<UINT> Pump(HWND w) {
    sdl->PumpEvents(false, 0);
    std::vector<UINT> messages;
    MSG msg{};
    while (PeekMessageA(&msg, w, 0, 0, PM_REMOVE)) messages.push_back(msg.message);
    return messages;
  }
  bool Has(const std::vector<UINT>& messages, UINT message) {
    for (UINT m : messages)
      if (m == message) return true;
    return false;
  }

  static dm::test::XvfbServer* server;
  ::Display* x = nullptr;
  Window host = 0;
  dm::display::SdlBackend* sdl = nullptr;
};

dm::test::XvfbServer* HostedWindow::server = nullptr;

TEST_F(HostedWindow, FrameIsLetterboxedIntoTheHostAndFollowsItsSize) {
  std::string error;
  ASSERT_TRUE(sdl->HostIn(host, &error)) << error;
  HWND w = OpenFullScreen();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_TRUE(Has(Pump(w), WM_ACTIVATEAPP));

  // 4:3 in 400 × 100: a 133-pixel-wide picture at x = 133, bars either side.
  PresentFrame();
  const struct {
    int x, y;
    std::uint32_t color;
  } wide[] = {{5, 50, kBlack},  {120, 50, kBlack}, {140, 50, kRed},   {190, 50, kRed},
              {210, 50, kBlue}, {260, 50, kBlue},  {280, 50, kBlack}, {395, 50, kBlack}};
  for (const auto& p : wide) EXPECT_EQ(WindowPixel(x, host, p.x, p.y), p.color) << p.x << "," << p.y;

  // The daemon makes its window tall: bars above and below from then on.
  XResizeWindow(x, host, 100, 400);
  XSync(x, False);
  ASSERT_TRUE(dm::test::WaitFor(
      [&] {
        Pump(w);
        int width = 0, height = 0;
        sdl->WindowSize(w, &width, &height);
        return width == 100 && height == 400;
      },
      std::chrono::seconds(2)));
  PresentFrame();
  const struct {
    int x, y;
    std::uint32_t color;
  } tall[] = {{50, 5, kBlack},  {50, 155, kBlack}, {20, 170, kRed},  {20, 230, kRed},
              {80, 200, kBlue}, {50, 245, kBlack}, {50, 395, kBlack}};
  for (const auto& p : tall) EXPECT_EQ(WindowPixel(x, host, p.x, p.y), p.color) << p.x << "," << p.y;
  EXPECT_EQ(GetActiveWindow(), w);

  // The daemon's window goes: our window is asked to close, promptly (the
  // host is polled every 200 ms; slack for a busy machine).
  XDestroyWindow(x, host);
  XSync(x, False);
  bool closed = false;
  EXPECT_TRUE(dm::test::WaitFor([&] { return closed = closed || Has(Pump(w), WM_CLOSE); }, std::chrono::seconds(2)));
}

// XScreenSaver marks its windows as full screen (_NET_WM_STATE). The run
// draws at the window's own size all the same, and leaves the screen's
// mode alone: taking the mark for its own once set the smallest mode the
// monitor offers and drew into that corner of the window.
TEST_F(HostedWindow, AHostMarkedFullScreenIsDrawnAtItsOwnSize) {
  Atom state = XInternAtom(x, "_NET_WM_STATE", False);
  Atom fullScreen = XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(x, host, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&fullScreen), 1);
  XSync(x, False);
  std::string error;
  ASSERT_TRUE(sdl->HostIn(host, &error)) << error;
  HWND w = OpenFullScreen();
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 2; ++i) {
    PresentFrame();
    // Bars either side of a 133-pixel-wide picture, as in any 400 x 100 host.
    const struct {
      int x, y;
      std::uint32_t color;
    } wide[] = {{5, 50, kBlack}, {140, 50, kRed}, {260, 50, kBlue}, {395, 50, kBlack}};
    for (const auto& p : wide) EXPECT_EQ(WindowPixel(x, host, p.x, p.y), p.color) << p.x << "," << p.y;
    int width = 0, height = 0;
    sdl->WindowSize(w, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 100);
    // And again once the daemon has resized its window and back (each size
    // change adopts the window anew).
    XResizeWindow(x, host, 200, 50);
    XSync(x, False);
    EXPECT_TRUE(dm::test::WaitFor([&] { return Pump(w), sdl->WindowSize(w, &width, &height), width == 200; },
                                  std::chrono::seconds(2)));
    XResizeWindow(x, host, 400, 100);
    XSync(x, False);
    EXPECT_TRUE(dm::test::WaitFor([&] { return Pump(w), sdl->WindowSize(w, &width, &height), width == 400; },
                                  std::chrono::seconds(2)));
  }
  Window root = 0;
  int at = 0;
  unsigned screenWidth = 0, screenHeight = 0, border = 0, depth = 0;
  XGetGeometry(x, DefaultRootWindow(x), &root, &at, &at, &screenWidth, &screenHeight, &border, &depth);
  EXPECT_EQ(screenWidth, 640u);
  EXPECT_EQ(screenHeight, 480u);
}

// Without a graphics card SDL's renderer could only be OpenGL emulated on
// the processor, which the run does not use: its libraries are not even
// loaded (once loaded they stay mapped, some 50 MB).
TEST_F(HostedWindow, NoOpenGlIsLoadedWithoutAGraphicsCard) {
  std::error_code none;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", none))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) GTEST_SKIP() << "this machine has a graphics card";
  std::string error;
  ASSERT_TRUE(sdl->HostIn(host, &error)) << error;
  ASSERT_NE(OpenFullScreen(), nullptr);
  PresentFrame();
  EXPECT_EQ(WindowPixel(x, host, 140, 50), kRed);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    for (const char* library : {"libGL.so", "libGLX", "libLLVM", "_dri.so"})
      EXPECT_EQ(line.find(library), std::string::npos) << line;
}

TEST_F(HostedWindow, DrawingIntoAWindowThatWentClosesOursInsteadOfEndingTheProcess) {
  std::string error;
  ASSERT_TRUE(sdl->HostIn(host, &error)) << error;
  HWND w = OpenFullScreen();
  PresentFrame();
  XDestroyWindow(x, host);
  XSync(x, False);
  PresentFrame();  // before any check noticed: the X error must not end us
  MSG msg{};
  bool closed = false;
  while (PeekMessageA(&msg, w, 0, 0, PM_REMOVE)) closed = closed || msg.message == WM_CLOSE;
  EXPECT_TRUE(closed);
  PresentFrame();  // and nothing more is drawn
}

// The preview ("/p N") paints a child window into the daemon's window the same way.
TEST_F(HostedWindow, APreviewHostThatWentBeforeAPaintTakesItsChildAlong) {
  HWND child = CreateWindowExA(0, "HOSTED", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 30,
                               reinterpret_cast<HWND>(static_cast<std::uintptr_t>(host)), nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  XDestroyWindow(x, host);
  XSync(x, False);
  PAINTSTRUCT paint{};
  BeginPaint(child, &paint);
  EndPaint(child, &paint);  // shown in a window that went: the X error must not end us
  EXPECT_TRUE(IsWindow(child));
  sdl->PumpEvents(false, 0);
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(HostedWindow, RootWindowOrNothing) {
  std::string error;
  EXPECT_FALSE(sdl->HostIn(0x7fffff0, &error));  // no such window
  EXPECT_NE(error.find("no X window 0x7fffff0"), std::string::npos) << error;
  ASSERT_TRUE(sdl->HostIn(0, &error)) << error;  // the root window
  int width = 0, height = 0;
  sdl->WindowSize(nullptr, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

}  // namespace
