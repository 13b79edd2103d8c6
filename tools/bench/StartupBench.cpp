/*
 * Measures how quickly the application gets to its splash and then to its first animated frame.
 * StartupBackend tells the two apart by whether a frame was flipped, and closes the window once
 * animation begins. TimeStartup runs one configuration in a temporary installation with a virtual
 * sound output, and PrintStartup repeats that over depths, scenes and sizes.
 */
#include "tools/bench/StartupBench.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "data/CResourceFile.h"
#include "platform/audio/AudioOutput.h"
#include "platform/display/Backend.h"
#include "scenes/CSaverApp.h"
#include "tools/bench/BenchRun.h"

namespace dm::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Notes when the splash and the first animated frame arrive, and closes the
// window at the latter.
class StartupBackend final : public BenchDisplay {
 public:
  const char* Name() const override { return "startup"; }
  void Present(const display::FrameView& frame) override {
    if (!frame.flipped) {
      // A default time point means not seen yet, so repeated splash frames leave the first time in
      // place.
      if (splash_ == Clock::time_point()) splash_ = Clock::now();
      return;
    }
    if (animated_ == Clock::time_point()) {
      animated_ = Clock::now();
      Close();
    }
  }

  Clock::time_point splash_, animated_;
};

}  // namespace

bool TimeStartup(const std::string& pack, int scene, int width, int height, int depth, StartupTiming* timing,
                 std::string* error) {
  namespace fs = std::filesystem;
  const fs::path dir = MakeBenchInstall("startup", scene, width, height, depth, true);
  auto backend = std::make_unique<StartupBackend>();
  StartupBackend* startup = backend.get();
  display::SetCurrent(std::move(backend));
  audio::OpenVirtualOutput("");  // the sounds are decoded as in a run with a sound card
  // The clock starts after the folder, display and sound output are set up, so their cost is left
  // out, while opening the pack counts towards the splash time.
  const Clock::time_point start = Clock::now();
  bool ok = TheResourceFile().Open(pack.c_str());
  if (ok) {
    CSaverApp app;
    app.installDir = dir.string();
    app.Run(nullptr);
    ok = !app.failed;
  }
  // Both times are copied out while the backend is still installed; the pointer must not be used
  // after SetCurrent replaces it.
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

// Two sizes give 2 x 3 x 2 = 12 runs. The first failure ends the series, with the configuration
// put in front of the error text.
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
        std::printf("startup scene%d %dx%dx%d: %.0f ms to the splash, %.0f ms from the splash to animation\n", scene, w,
                    h, depth, t.toSplashMs, t.splashToAnimationMs);
        // Flushed after each run so that finished results show up even when output goes to a pipe
        // or a later run stops.
        std::fflush(stdout);
      }
  return true;
}

}  // namespace dm::bench
