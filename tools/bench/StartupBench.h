// Times the start of a full-screen run: from the start to the first splash
// frame, and from the splash to the first animated frame (every picture,
// mesh and sound of the scene loaded; the splash's fixed stay is on the
// run's own clock and not waited for).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dm::bench {

struct StartupTiming {
  double toSplashMs = 0;
  double splashToAnimationMs = 0;
};

// Runs scene `scene` at width x height x depth with sound on until its first
// animated frame. `pack` is the resource.dat to use.
bool TimeStartup(const std::string& pack, int scene, int width, int height, int depth, StartupTiming* timing,
                 std::string* error);

// Prints both times for every scene at each size, in the 32- and 16-bit modes.
bool PrintStartup(const std::string& pack, const std::vector<std::pair<int, int>>& sizes, std::string* error);

}  // namespace dm::bench
