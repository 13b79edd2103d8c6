/*
 * Measures what it costs to draw a frame letterboxed into a window's pixels, in wall and processor
 * time. For each size the same timing routine runs twice, first without a renderer and then with
 * one whose threads share the rows, and both medians go on one printed line. One renderer serves
 * all sizes.
 */
#include "tools/bench/PresentBench.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/display/Letterbox.h"
#include "platform/raster/Renderer.h"
#include "tools/bench/ProcessorClock.h"

namespace dm::bench {
namespace {

struct Cost {
  double wallMs = 0, cpuMs = 0;
};

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value: of 60 samples, index 30.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Two frames and two windows taking turns, so that neither stays in cache
// from one showing to the next, as the screen's frames do not.
Cost TimeShowing(int width, int height, int windowWidth, int windowHeight, raster::Renderer* rows, int frames) {
  std::vector<std::uint32_t> pixels[2], window[2];
  for (int k = 0; k < 2; ++k) {
    pixels[k].resize(static_cast<std::size_t>(width) * height);
    std::uint32_t seed = 17u + static_cast<std::uint32_t>(k);
    // Fixed seeds, 17 and 18, give the two frames different contents that are the same on every
    // run.
    for (std::uint32_t& p : pixels[k]) p = seed = seed * 1664525u + 1013904223u;
    window[k].assign(static_cast<std::size_t>(windowWidth) * windowHeight, 0);
  }
  std::vector<double> wall, cpu;
  // Two extra rounds make up for the two skipped below, so exactly `frames` samples are kept.
  for (int i = 0; i < frames + 2; ++i) {
    const int k = i % 2;
    display::FrameView frame{pixels[k].data(), width, height, width * 4, display::PixelLayout::X8R8G8B8};
    frame.rows = rows;
    const raster::SurfaceView into{reinterpret_cast<std::uint8_t*>(window[k].data()), windowWidth, windowHeight,
                                   windowWidth * 4, raster::X8R8G8B8Format()};
    // The processor clock is read outside the two wall readings, so walking the thread list does
    // not count as wall time.
    const double c0 = ProcessorMs();
    const auto t0 = std::chrono::steady_clock::now();
    display::DrawLetterboxed(frame, into, false);
    const auto t1 = std::chrono::steady_clock::now();
    if (i < 2) continue;  // the first of each pair warms the pool and the pages
    cpu.push_back(ProcessorMs() - c0);
    wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return {Median(wall), Median(cpu)};
}

}  // namespace

void PrintPresent(const std::vector<std::pair<int, int>>& sizes, int windowWidth, int windowHeight, int threads,
                  int frames) {
  raster::Renderer renderer(threads);
  for (auto [w, h] : sizes) {
    const Cost alone = TimeShowing(w, h, windowWidth, windowHeight, nullptr, frames);
    const Cost shared = TimeShowing(w, h, windowWidth, windowHeight, &renderer, frames);
    std::printf(
        "present %dx%d in %dx%d: one thread %.2f ms/frame (processor %.2f), %d threads %.2f ms/frame (processor "
        "%.2f)\n",
        w, h, windowWidth, windowHeight, alone.wallMs, alone.cpuMs, renderer.Threads(), shared.wallMs, shared.cpuMs);
    std::fflush(stdout);
  }
}

}  // namespace dm::bench
