// duskmoor-bench: times the software Direct3D device on a fixed synthetic
// workload shaped like one scene frame, at several display sizes, and prints
// the median time per frame, wall and processor; with --layers also what each
// layer of the workload costs; what showing a frame in a 1920x1080 window
// costs; and how long the scenes take to start.
//
//   duskmoor-bench [--frames=N] [--threads=N] [--size=WxH]... [--only=workload|present|startup|sceneN] [--layers]
//                  [--without=LAYER]...
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx/d3dx.h"
#include "platform/ddraw/DirectDrawRenderer.h"
#include "platform/ddraw/ddraw.h"
#include "platform/display/Backend.h"
#include "tools/bench/PresentBench.h"
#include "tools/bench/ProcessorClock.h"
#include "tools/bench/SceneBench.h"
#include "tools/bench/StartupBench.h"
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
  // Time stands still here; the measurements use the steady clock and the processor clock instead.
  std::uint64_t NowMicroseconds() override { return 0; }
  void Sleep(DWORD) override {}
  POINT CursorPos() override { return {0, 0}; }
  void ShowCursor(bool) override {}
};

// Sorts its own copy and needs at least one value; main guarantees that by refusing a frame count
// below 1. With 60 values it returns the thirty-first smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct FrameCost {
  double wallMs = 0, cpuMs = 0;  // medians per frame
};

// Times `frames` frames of each layer mask, the masks taking turns frame by
// frame so a change in the machine's load touches all of them alike.
bool TimeMasks(dm::bench::Workload& workload, const std::vector<unsigned>& masks, int frames,
               std::vector<FrameCost>* costs) {
  // One list of samples per mask, in the order of `masks`, so costs[m] belongs to masks[m]. With
  // 60 frames and 8 masks, 480 frames are drawn in all.
  std::vector<std::vector<double>> wall(masks.size()), cpu(masks.size());
  for (int i = 0; i < frames; ++i)
    for (std::size_t m = 0; m < masks.size(); ++m) {
      workload.SetLayers(masks[m]);
      // The processor readings enclose the wall readings, which keeps their own cost out of the
      // wall time.
      const double c0 = dm::bench::ProcessorMs();
      const auto t0 = std::chrono::steady_clock::now();
      if (!workload.Frame()) return false;
      const auto t1 = std::chrono::steady_clock::now();
      cpu[m].push_back(dm::bench::ProcessorMs() - c0);
      wall[m].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
  // Reached only when every frame succeeded; after a failed frame the caller's vector is left
  // untouched.
  costs->clear();
  for (std::size_t m = 0; m < masks.size(); ++m) costs->push_back({Median(wall[m]), Median(cpu[m])});
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: duskmoor-bench [--frames=N] [--threads=N] [--size=WxH]... "
               "[--only=workload|present|startup|sceneN]\n"
               "                      [--layers] [--without=LAYER]...\n"
               "  --layers       also the cost of each layer of the workload (the frame minus the frame without it)\n"
               "  --without=L    leave a layer out of the workload frame: background, clouds, sprites, bats,\n"
               "                 fire, rain or glow\n");
  // Exit status 2 marks a bad command line, while runs that fail return 1.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 60, threads = dm::raster::MachineThreads();
  bool layers = false;
  unsigned mask = dm::bench::kAllLayers;
  std::string only;  // empty: everything
  std::vector<std::pair<int, int>> sizes;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    int w = 0, h = 0;
    if (a == "--cpu") {
      // processor time is always shown; kept for older command lines
    } else if (a == "--layers") {
      layers = true;
    } else if (a.rfind("--without=", 0) == 0) {
      dm::bench::Layer layer = dm::bench::LayerNamed(a.c_str() + 10);
      if (layer == dm::bench::Layer::Count) return Usage();
      // Clears one bit per layer, and repeated options add up. Rain is bit 5, so leaving it out of
      // the full mask turns 127 into 95.
      mask &= ~(1u << static_cast<int>(layer));
    } else if (a.rfind("--frames=", 0) == 0) {
      frames = std::atoi(a.c_str() + 9);
    } else if (a.rfind("--only=", 0) == 0) {
      only = a.substr(7);
    } else if (a.rfind("--threads=", 0) == 0) {
      threads = std::atoi(a.c_str() + 10);
    } else if (a.rfind("--size=", 0) == 0 && std::sscanf(a.c_str() + 7, "%dx%d", &w, &h) == 2) {
      // Both numbers must parse; "--size=800" yields only one and falls through to the usage text.
      sizes.emplace_back(w, h);
    } else {
      return Usage();
    }
  }
  // atoi gives 0 for text that is not a number, so such values are turned away here too.
  if (frames < 1 || threads < 1 || threads > dm::raster::kMaxThreads) return Usage();
  if (sizes.empty()) sizes = {{800, 600}, {1280, 720}, {1920, 1080}, {2560, 1080}};

  // The backend and the renderer setup are put in place before the first workload builds its
  // display chain.
  dm::display::SetCurrent(std::make_unique<NullBackend>());
  dm::ddraw::RendererSetup setup;
  setup.threads = threads;
  dm::ddraw::SetRendererSetup(setup);

  using dm::bench::Layer;
  for (auto [w, h] : sizes) {
    // The choice does not depend on the size, so the loop can end at once rather than skip each
    // size.
    if (!only.empty() && only != "workload") break;
    dm::bench::Workload workload;
    std::string error;
    if (!workload.Create(w, h, &error)) {
      std::fprintf(stderr, "duskmoor-bench: %dx%d: %s\n", w, h, error.c_str());
      return 1;
    }
    workload.SetLayers(mask);
    for (int i = 0; i < 3; ++i) workload.Frame();  // warm caches and the worker
    // The first mask is the whole chosen frame, the baseline for the differences printed below.
    // With --layers, one more mask follows for each layer still in it, with that layer taken out;
    // `measured` remembers which.
    std::vector<unsigned> masks = {mask};
    std::vector<Layer> measured;
    if (layers)
      for (int l = 0; l < static_cast<int>(Layer::Count); ++l)
        if (mask & (1u << l)) {
          masks.push_back(mask & ~(1u << l));
          measured.push_back(static_cast<Layer>(l));
        }
    std::vector<FrameCost> costs;
    if (!TimeMasks(workload, masks, frames, &costs)) {
      std::fprintf(stderr, "duskmoor-bench: %dx%d: a frame failed\n", w, h);
      return 1;
    }
    // Pixels divided by milliseconds times 1000 gives megapixels per second: 1920x1080 in 10 ms is
    // 2073600 / 10000, printed as 207. It counts the display's pixels, not those that overlapping
    // layers draw again.
    std::printf("workload %dx%d: %.1f ms/frame, %.0f Mpx/s, processor %.1f ms/frame\n", w, h, costs[0].wallMs,
                static_cast<double>(w) * h / (costs[0].wallMs * 1000.0), costs[0].cpuMs);
    // Index k + 1 because costs[0] is the baseline. A layer's cost is a difference of two medians,
    // so noise can make a cheap one come out slightly negative.
    for (std::size_t k = 0; k < measured.size(); ++k)
      std::printf("  layer %-10s %5.2f ms, processor %5.2f ms\n", dm::bench::LayerName(measured[k]),
                  costs[0].wallMs - costs[k + 1].wallMs, costs[0].cpuMs - costs[k + 1].cpuMs);
    std::fflush(stdout);
  }

  // Uses the same sizes, thread count and frame count as the workload, with the window fixed at
  // 1920x1080.
  if (only.empty() || only == "present") dm::bench::PrintPresent(sizes, 1920, 1080, threads, frames);

  // The real scenes, with the asset pack the build put beside the benchmark.
  char exe[4096] = {};
  // readlink does not terminate the string; reading one byte less than the zeroed array holds
  // leaves a terminator in place. If it fails, the pack is looked for in the current directory.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  const std::string pack =
      (n > 0 ? std::filesystem::path(exe).parent_path() : std::filesystem::path(".")) / "resource.dat";
  // A missing pack is not a failure: the measurements that need no assets are already printed, so
  // the status stays 0.
  if (!std::filesystem::exists(pack)) {
    std::fprintf(stderr, "duskmoor-bench: no %s: scenes not timed\n", pack.c_str());
    return 0;
  }
  if (only.empty() || only == "startup") {
    std::string error;
    if (!dm::bench::PrintStartup(pack, sizes, &error)) {
      std::fprintf(stderr, "duskmoor-bench: %s\n", error.c_str());
      return 1;
    }
  }
  for (int scene = 1; scene <= 3; ++scene) {
    // Scenes are chosen by exact name, so "scene2" runs only the second, at every size.
    if (!only.empty() && only != "scene" + std::to_string(scene)) continue;
    for (auto [w, h] : sizes) {
      dm::bench::SceneTiming timing;
      std::string error;
      // The first scene that fails ends the whole run with status 1; results printed before it
      // have already been flushed.
      if (!dm::bench::TimeScene(pack, scene, w, h, frames, &timing, &error)) {
        std::fprintf(stderr, "duskmoor-bench: scene%d %dx%d: %s\n", scene, w, h, error.c_str());
        return 1;
      }
      std::printf("scene%d %dx%d: %.1f ms/frame, %.0f Mpx/s, processor %.1f ms/frame\n", scene, w, h, timing.medianMs,
                  static_cast<double>(w) * h / (timing.medianMs * 1000.0), timing.medianCpuMs);
      std::fflush(stdout);
    }
  }
  return 0;
}
