// Times real frames of the screensaver's scenes: the application itself on a
// backend that only counts and times presented frames, with the asset pack
// found beside the benchmark.
#pragma once

#include <string>

namespace dm::bench {

struct SceneTiming {
  double medianMs = 0;     // wall time between consecutive frames
  double medianCpuMs = 0;  // processor time (all threads) between them
  int frames = 0;
};

// Runs scene `scene` at width x height (32-bit) for `frames` frames after a
// short warm-up. `pack` is the resource.dat to use.
bool TimeScene(const std::string& pack, int scene, int width, int height, int frames, SceneTiming* timing,
               std::string* error);

}  // namespace dm::bench
