/*
 * Runs the real application on a scene and measures the time between its presented frames. A
 * temporary installation carries the settings, and a display backend samples both clocks at each
 * present, advances the virtual time and asks the window to close once it has enough intervals.
 * The medians are taken after the application has ended.
 */
#include "tools/bench/SceneBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "data/CResourceFile.h"
#include "platform/display/Backend.h"
#include "scenes/CSaverApp.h"
#include "tools/bench/BenchRun.h"
#include "tools/bench/ProcessorClock.h"

namespace dm::bench {
namespace {

constexpr int kWarmUpFrames = 10;

// Keeps a virtual 60 Hz clock so the scenes animate as usual, times each
// presented frame and closes the window when enough frames were seen.
class TimingBackend final : public BenchDisplay {
 public:
  explicit TimingBackend(int framesWanted) : framesWanted_(framesWanted) {}
  const char* Name() const override { return "timing"; }
  void Present(const display::FrameView&) override {
    auto now = std::chrono::steady_clock::now();
    const double cpuMs = ProcessorMs();
    // The count is raised only below, so the first 11 presents record nothing; the twelfth gives
    // the first sample, the interval since the eleventh.
    if (presented_ > kWarmUpFrames) {
      frameMs_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
      cpuMs_.push_back(cpuMs - lastCpuMs_);
    }
    last_ = now;
    lastCpuMs_ = cpuMs;
    ++presented_;
    // Microseconds, about a sixtieth of a second: animation advances by the same step however long
    // the frame really took.
    now_ += 16667;
    if (static_cast<int>(frameMs_.size()) >= framesWanted_) Close();
  }

  const std::vector<double>& FrameMs() const { return frameMs_; }
  const std::vector<double>& CpuMs() const { return cpuMs_; }

 private:
  int framesWanted_;
  int presented_ = 0;
  std::chrono::steady_clock::time_point last_;
  double lastCpuMs_ = 0;
  std::vector<double> frameMs_, cpuMs_;
};

}  // namespace

bool TimeScene(const std::string& pack, int scene, int width, int height, int frames, SceneTiming* timing,
               std::string* error) {
  namespace fs = std::filesystem;
  const fs::path dir = MakeBenchInstall("bench", scene, width, height, 32, false);
  if (!TheResourceFile().Open(pack.c_str())) {
    *error = "cannot open the asset pack " + pack;
    fs::remove_all(dir);
    return false;
  }
  auto backend = std::make_unique<TimingBackend>(frames);
  // Ownership moves to the display module in the next line; this plain pointer is kept to read the
  // results afterwards.
  TimingBackend* timer = backend.get();
  display::SetCurrent(std::move(backend));
  bool ok;
  {
    // The inner scope destroys the application while its display backend is still installed.
    CSaverApp app;
    app.installDir = dir.string();
    app.Run(nullptr);
    ok = !app.failed;
  }
  // Copied before the backend is replaced, since the timer must not be used after that.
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
