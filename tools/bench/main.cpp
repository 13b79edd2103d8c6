// duskmoor-bench: times the software Direct3D device on a fixed synthetic
// workload shaped like one scene frame, at several display sizes, and prints
// the median time per frame.
//
//   duskmoor-bench [--frames=N] [--threads=1|2] [--cpu] [--size=WxH]... [--only=workload|sceneN]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx/d3dx.h"
#include "platform/ddraw/SharedRenderer.h"
#include "platform/ddraw/ddraw.h"
#include "platform/display/backend.h"
#include "tools/bench/SceneBench.h"
#include "tools/bench/Workload.h"

namespace {

// Presenting is the backend's business, not the renderer's: frames go nowhere.
class NullBackend final : public dm::display::Backend {
 public:
  const char* Name() const override { return "null"; }
  bool OpenWindow(HWND, int, int, bool) override { return true; }
  void CloseWindow(HWND) override {}
  void WindowSize(HWND, int* w, int* h) override {
    *w = 1920;
    *h = 1080;
  }
  void Present(const dm::display::FrameView&) override {}
  void PumpEvents(bool, DWORD) override {}
  std::uint64_t NowMicroseconds() override { return 0; }
  void Sleep(DWORD) override {}
  POINT CursorPos() override { return {0, 0}; }
  void ShowCursor(bool) override {}
};

int Usage() {
  std::fprintf(stderr, "usage: duskmoor-bench [--frames=N] [--threads=1|2] [--cpu] [--size=WxH]... [--only=workload|sceneN]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 60, threads = 2;
  bool cpu = false;
  std::string only;  // empty: everything
  std::vector<std::pair<int, int>> sizes;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    int w = 0, h = 0;
    if (a == "--cpu") {
      cpu = true;
    } else if (a.rfind("--frames=", 0) == 0) {
      frames = std::atoi(a.c_str() + 9);
    } else if (a.rfind("--only=", 0) == 0) {
      only = a.substr(7);
    } else if (a.rfind("--threads=", 0) == 0) {
      threads = std::atoi(a.c_str() + 10);
    } else if (a.rfind("--size=", 0) == 0 && std::sscanf(a.c_str() + 7, "%dx%d", &w, &h) == 2) {
      sizes.emplace_back(w, h);
    } else {
      return Usage();
    }
  }
  if (frames < 1 || threads < 1 || threads > 2) return Usage();
  if (sizes.empty()) sizes = {{800, 600}, {1280, 720}, {1920, 1080}};

  dm::display::SetCurrent(std::make_unique<NullBackend>());
  dm::ddraw::SharedRenderer().SetThreads(threads);

  for (auto [w, h] : sizes) {
    if (!only.empty() && only != "workload") break;
    dm::bench::Workload workload;
    std::string error;
    if (!workload.Create(w, h, &error)) {
      std::fprintf(stderr, "duskmoor-bench: %dx%d: %s\n", w, h, error.c_str());
      return 1;
    }
    for (int i = 0; i < 3; ++i) workload.Frame();  // warm caches and the worker
    std::vector<double> ms;
    std::clock_t cpu0 = std::clock();
    for (int i = 0; i < frames; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      if (!workload.Frame()) {
        std::fprintf(stderr, "duskmoor-bench: %dx%d: a frame failed\n", w, h);
        return 1;
      }
      auto t1 = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC / frames;
    std::sort(ms.begin(), ms.end());
    double median = ms[ms.size() / 2];
    std::printf("workload %dx%d: %.1f ms/frame, %.0f Mpx/s\n", w, h, median,
                static_cast<double>(w) * h / (median * 1000.0));
    // On a loaded machine wall time says little; processor time (both
    // threads together) shows the work itself.
    if (cpu) std::printf("  processor time %dx%d: %.1f ms/frame over all threads\n", w, h, cpuMs);
    std::fflush(stdout);
  }

  // The real scenes, with the asset pack the build put beside the benchmark.
  char exe[4096] = {};
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  const std::string pack = (n > 0 ? std::filesystem::path(exe).parent_path() : std::filesystem::path(".")) / "resource.dat";
  if (!std::filesystem::exists(pack)) {
    std::fprintf(stderr, "duskmoor-bench: no %s: scenes not timed\n", pack.c_str());
    return 0;
  }
  for (int scene = 1; scene <= 3; ++scene) {
    if (!only.empty() && only != "scene" + std::to_string(scene)) continue;
    for (auto [w, h] : sizes) {
      dm::bench::SceneTiming timing;
      std::string error;
      if (!dm::bench::TimeScene(pack, scene, w, h, frames, &timing, &error)) {
        std::fprintf(stderr, "duskmoor-bench: scene%d %dx%d: %s\n", scene, w, h, error.c_str());
        return 1;
      }
      std::printf("scene%d %dx%d: %.1f ms/frame, %.0f Mpx/s\n", scene, w, h, timing.medianMs,
                  static_cast<double>(w) * h / (timing.medianMs * 1000.0));
      std::fflush(stdout);
    }
  }
  return 0;
}
