#include "tools/bench/StartupBench.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "data/CResourceFile.h"
#include "platform/audio/AudioOutput.h"
#include "platform/display/backend.h"
#include "platform/win32/window.h"
#include "scenes/CSaverApp.h"

namespace dm::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A display that is active at once, notes when the splash and the first
// animated frame arrive, and closes the window at the latter. Sleeps only
// move its clock.
class StartupBackend final : public display::Backend {
 public:
  const char* Name() const override { return "startup"; }
  bool OpenWindow(HWND window, int, int, bool) override {
    window_ = window;
    win32::SetActiveWindowState(window);
    PostMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
    return true;
  }
  void CloseWindow(HWND) override { window_ = nullptr; }
  void WindowSize(HWND, int* w, int* h) override {
    *w = 1920;
    *h = 1080;
  }
  void Present(const display::FrameView& frame) override {
    if (!frame.flipped) {
      if (splash_ == Clock::time_point()) splash_ = Clock::now();
      return;
    }
    if (animated_ == Clock::time_point()) {
      animated_ = Clock::now();
      if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    }
  }
  void PumpEvents(bool wait, DWORD) override {
    if (wait && window_) PostMessageA(window_, WM_CLOSE, 0, 0);  // nothing else will ever come
  }
  std::uint64_t NowMicroseconds() override { return now_; }
  void Sleep(DWORD ms) override { now_ += std::uint64_t(ms) * 1000; }
  POINT CursorPos() override { return {0, 0}; }
  void ShowCursor(bool) override {}

  Clock::time_point splash_, animated_;

 private:
  HWND window_ = nullptr;
  std::uint64_t now_ = 1'000'000'000;
};

}  // namespace

bool TimeStartup(const std::string& pack, int scene, int width, int height, int depth, StartupTiming* timing,
                 std::string* error) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("duskmoor-startup-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream settings(dir / "settings.xml");
    settings << "<grimvale><videomode value=\"0\"><mode width=\"" << width << "\" height=\"" << height
             << "\" colordepth=\"" << depth << "\" /></videomode><scene><index value=\"" << scene
             << "\" /><clouds value=\"1\" /><sound value=\"1\" /><rain value=\"1\" /><bats value=\"20\" />"
                "</scene></grimvale>\n";
  }
  auto backend = std::make_unique<StartupBackend>();
  StartupBackend* startup = backend.get();
  display::SetCurrent(std::move(backend));
  audio::OpenVirtualOutput("");  // the sounds are decoded as in a run with a sound card
  const Clock::time_point start = Clock::now();
  bool ok = TheResourceFile().Open(pack.c_str());
  if (ok) {
    CSaverApp app;
    app.installDir = dir.string();
    app.Run(nullptr);
    ok = !app.failed;
  }
  const Clock::time_point splash = startup->splash_, animated = startup->animated_;
  audio::CloseOutput();
  display::SetCurrent(nullptr);
  fs::remove_all(dir);
  if (!ok || splash == Clock::time_point() || animated == Clock::time_point()) {
    *error = "the scene did not start";
    return false;
  }
  timing->toSplashMs = std::chrono::duration<double, std::milli>(splash - start).count();
  timing->splashToAnimationMs = std::chrono::duration<double, std::milli>(animated - splash).count();
  return true;
}

bool PrintStartup(const std::string& pack, const std::vector<std::pair<int, int>>& sizes, std::string* error) {
  for (int depth : {32, 16})
    for (int scene = 1; scene <= 3; ++scene)
      for (auto [w, h] : sizes) {
        StartupTiming t;
        if (!TimeStartup(pack, scene, w, h, depth, &t, error)) {
          *error = "startup scene" + std::to_string(scene) + " " + std::to_string(w) + "x" + std::to_string(h) + "x" +
                   std::to_string(depth) + ": " + *error;
          return false;
        }
        std::printf("startup scene%d %dx%dx%d: %.0f ms to the splash, %.0f ms from the splash to animation\n", scene,
                    w, h, depth, t.toSplashMs, t.splashToAnimationMs);
        std::fflush(stdout);
      }
  return true;
}

}  // namespace dm::bench
