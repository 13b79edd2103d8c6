#include "tools/bench/SceneBench.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "data/CResourceFile.h"
#include "platform/display/backend.h"
#include "platform/win32/window.h"
#include "scenes/CSaverApp.h"

namespace dm::bench {
namespace {

constexpr int kWarmUpFrames = 10;

// A display that is active at once, keeps a virtual 60 Hz clock so the scenes
// animate as usual, times each presented frame and closes the window when
// enough frames were seen.
class TimingBackend final : public display::Backend {
 public:
  explicit TimingBackend(int framesWanted) : framesWanted_(framesWanted) {}
  const char* Name() const override { return "timing"; }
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
  void Present(const display::FrameView&) override {
    auto now = std::chrono::steady_clock::now();
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const double cpuMs = cpu.tv_sec * 1000.0 + cpu.tv_nsec / 1e6;
    if (presented_ > kWarmUpFrames) {
      frameMs_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
      cpuMs_.push_back(cpuMs - lastCpuMs_);
    }
    last_ = now;
    lastCpuMs_ = cpuMs;
    ++presented_;
    now_ += 16667;
    if (static_cast<int>(frameMs_.size()) >= framesWanted_ && window_) PostMessageA(window_, WM_CLOSE, 0, 0);
  }
  void PumpEvents(bool wait, DWORD) override {
    if (wait && window_) PostMessageA(window_, WM_CLOSE, 0, 0);  // nothing else will ever come
  }
  std::uint64_t NowMicroseconds() override { return now_; }
  void Sleep(DWORD ms) override { now_ += std::uint64_t(ms) * 1000; }
  POINT CursorPos() override { return {0, 0}; }
  void ShowCursor(bool) override {}

  const std::vector<double>& FrameMs() const { return frameMs_; }
  const std::vector<double>& CpuMs() const { return cpuMs_; }

 private:
  int framesWanted_;
  HWND window_ = nullptr;
  int presented_ = 0;
  std::uint64_t now_ = 1'000'000'000;
  std::chrono::steady_clock::time_point last_;
  double lastCpuMs_ = 0;
  std::vector<double> frameMs_, cpuMs_;
};

}  // namespace

bool TimeScene(const std::string& pack, int scene, int width, int height, int frames, SceneTiming* timing,
               std::string* error) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("duskmoor-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream settings(dir / "settings.xml");
    settings << "<grimvale><videomode value=\"0\"><mode width=\"" << width << "\" height=\"" << height
             << "\" colordepth=\"32\" /></videomode><scene><index value=\"" << scene
             << "\" /><clouds value=\"1\" /><sound value=\"0\" /><rain value=\"1\" /><bats value=\"20\" />"
                "</scene></grimvale>\n";
  }
  if (!TheResourceFile().Open(pack.c_str())) {
    *error = "cannot open the asset pack " + pack;
    fs::remove_all(dir);
    return false;
  }
  auto backend = std::make_unique<TimingBackend>(frames);
  TimingBackend* timer = backend.get();
  display::SetCurrent(std::move(backend));
  bool ok;
  {
    CSaverApp app;
    app.installDir = dir.string();
    app.Run(nullptr);
    ok = !app.failed;
  }
  std::vector<double> ms = timer->FrameMs(), cpu = timer->CpuMs();
  display::SetCurrent(nullptr);
  fs::remove_all(dir);
  if (!ok || ms.empty()) {
    *error = "the scene did not run";
    return false;
  }
  std::sort(ms.begin(), ms.end());
  timing->medianMs = ms[ms.size() / 2];
  std::sort(cpu.begin(), cpu.end());
  timing->medianCpuMs = cpu[cpu.size() / 2];
  timing->frames = static_cast<int>(ms.size());
  return true;
}

}  // namespace dm::bench
