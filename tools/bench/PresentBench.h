// Times presenting: a frame of the display mode's size scaled, letterboxed,
// into a window's pixels the way the SDL backend draws a window without a
// graphics card, on the caller's thread alone and on the renderer's threads.
#pragma once

#include <utility>
#include <vector>

namespace dm::bench {

// Prints, for each mode size, the median time of showing a frame in a
// window of windowWidth x windowHeight, wall and processor.
void PrintPresent(const std::vector<std::pair<int, int>>& sizes, int windowWidth, int windowHeight, int threads,
                  int frames);

}  // namespace dm::bench
