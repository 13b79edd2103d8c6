// What the benchmark's runs of the real program share: a private
// installation with the settings of the run, and a display that is active at
// once and keeps a virtual clock (sleeps only move it).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/display/Backend.h"
#include "platform/win32/Window.h"

namespace dm::bench {

// A folder with a settings.xml for one scene and mode; the caller removes it.
inline std::filesystem::path MakeBenchInstall(const std::string& tag, int scene, int width, int height, int depth,
                                              bool sound) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("duskmoor-" + tag + "-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "settings.xml") << "<grimvale><videomode value=\"0\"><mode width=\"" << width << "\" height=\""
                                      << height << "\" colordepth=\"" << depth
                                      << "\" /></videomode><scene><index value=\"" << scene
                                      << "\" /><clouds value=\"1\" /><sound value=\"" << (sound ? 1 : 0)
                                      << "\" /><rain value=\"1\" /><bats value=\"20\" /></scene></grimvale>\n";
  return dir;
}

class BenchDisplay : public display::Backend {
 public:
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
  void PumpEvents(bool wait, DWORD) override {
    if (wait && window_) PostMessageA(window_, WM_CLOSE, 0, 0);  // nothing else will ever come
  }
  std::uint64_t NowMicroseconds() override { return now_; }
  void Sleep(DWORD ms) override { now_ += std::uint64_t(ms) * 1000; }
  POINT CursorPos() override { return {0, 0}; }
  void ShowCursor(bool) override {}

 protected:
  void Close() {
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
  }
  HWND window_ = nullptr;
  std::uint64_t now_ = 1'000'000'000;
};

}  // namespace dm::bench
