// Frames of the mode's size shown in windows of any size: where the picture
// goes, which mode pixel a pointer is over, and what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/display/Letterbox.h"
#include "platform/raster/Renderer.h"

namespace {

using dm::display::FrameView;
using dm::display::Letterbox;
using dm::display::PixelLayout;

TEST(Letterbox, PictureKeepsTheModesAspectCentred) {
  const struct {
    int modeW, modeH, windowW, windowH;
    Letterbox box;
  } cases[] = {
      {800, 600, 1280, 720, {160, 0, 960, 720}},   // bars left and right
      {800, 500, 1024, 768, {0, 64, 1024, 640}},   // bars above and below
      {640, 480, 400, 100, {133, 0, 133, 100}},    // a daemon's wide window
      {640, 480, 100, 400, {0, 162, 100, 75}},     // and a tall one
      {800, 600, 800, 600, {0, 0, 800, 600}},      // the same size
      {800, 600, 1600, 1200, {0, 0, 1600, 1200}},  // the same aspect
      {800, 600, 2, 1000, {0, 499, 2, 1}},         // never thinner than a pixel
      {800, 600, 0, 600, {0, 0, 0, 0}},            // no window yet
  };
  for (const auto& c : cases) {
    const Letterbox box = Letterbox::Fit(c.modeW, c.modeH, c.windowW, c.windowH);
    EXPECT_EQ(box.x, c.box.x) << c.windowW << "x" << c.windowH;
    EXPECT_EQ(box.y, c.box.y) << c.windowW << "x" << c.windowH;
    EXPECT_EQ(box.width, c.box.width) << c.windowW << "x" << c.windowH;
    EXPECT_EQ(box.height, c.box.height) << c.windowW << "x" << c.windowH;
  }
}

TEST(Letterbox, PointerMapsIntoTheModeAndBarsBelongToTheNearestEdge) {
  const Letterbox box = Letterbox::Fit(800, 500, 1024, 768);  // scaled by 1.28, bars of 64
  const struct {
    int x, y;
    LONG modeX, modeY;
  } cases[] = {
      {512, 384, 400, 250},  {0, 64, 0, 0},         {100, 10, 78, 0},  {101, 10, 78, 0},
      {1023, 767, 799, 499}, {1023, 703, 799, 499}, {-5, 300, 0, 184}, {2000, 65, 799, 0},
  };
  for (const auto& c : cases) {
    const POINT p = box.ToMode(c.x, c.y, 800, 500);
    EXPECT_EQ(p.x, c.modeX) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.modeY) << c.x << "," << c.y;
  }
}

// A 4 x 3 frame, left half red and right half blue, with a top row apart.
std::vector<std::uint32_t> Frame() {
  std::vector<std::uint32_t> pixels(12);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) pixels[y * 4 + x] = y == 0 ? 0x00FFFFFFu : x < 2 ? 0x00FF0000u : 0x000000FFu;
  return pixels;
}

TEST(Letterbox, FrameIsStretchedBetweenBlackBars) {
  std::vector<std::uint32_t> frame = Frame();
  const FrameView view{frame.data(), 4, 3, 16, PixelLayout::X8R8G8B8};
  // A 16 x 6 window whose pixels hold garbage: the picture is 8 wide at x = 4.
  std::vector<std::uint32_t> window(16 * 6, 0xABABABABu);
  dm::display::DrawLetterboxed(
      view, {reinterpret_cast<std::uint8_t*>(window.data()), 16, 6, 64, dm::raster::X8R8G8B8Format()});
  auto at = [&](int x, int y) { return window[y * 16 + x] & 0x00FFFFFFu; };
  for (int y = 0; y < 6; ++y)
    for (int x : {0, 3, 12, 15}) EXPECT_EQ(window[y * 16 + x], 0u) << x << "," << y;
  EXPECT_EQ(at(4, 0), 0xFFFFFFu);  // corners take the frame's own pixels
  EXPECT_EQ(at(11, 0), 0xFFFFFFu);
  EXPECT_EQ(at(4, 5), 0xFF0000u);
  EXPECT_EQ(at(11, 5), 0x0000FFu);
  const std::uint32_t middle = at(7, 5), next = at(8, 5);  // filtered where red meets blue
  EXPECT_TRUE(middle != 0xFF0000u && middle != 0x0000FFu && (middle & 0xFF0000u) > (next & 0xFF0000u))
      << std::hex << middle << " " << next;

  // Without the bars only the picture's place is drawn, and named.
  const std::vector<std::uint32_t> first = window;
  std::fill(window.begin(), window.end(), 0xABABABABu);
  const Letterbox box = dm::display::DrawLetterboxed(
      view, {reinterpret_cast<std::uint8_t*>(window.data()), 16, 6, 64, dm::raster::X8R8G8B8Format()}, false);
  EXPECT_EQ(box.x, 4);
  EXPECT_EQ(box.width, 8);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(window[y * 16 + x], x < 4 || x >= 12 ? 0xABABABABu : first[y * 16 + x]) << x << "," << y;
}

TEST(Letterbox, SixteenBitFramesAndWindowsAreConverted) {
  // A 565 frame into a 32-bit window, the same size: copied exactly, widened.
  std::vector<std::uint16_t> frame565(12, 0xF800);
  const FrameView view565{frame565.data(), 4, 3, 8, PixelLayout::R5G6B5};
  std::vector<std::uint32_t> window(12, 0x12345678u);
  dm::display::DrawLetterboxed(
      view565, {reinterpret_cast<std::uint8_t*>(window.data()), 4, 3, 16, dm::raster::X8R8G8B8Format()});
  for (std::uint32_t p : window) EXPECT_EQ(p & 0x00FFFFFFu, 0xFF0000u);

  // A 32-bit frame into a 565 window twice its size.
  std::vector<std::uint32_t> frame = Frame();
  const FrameView view{frame.data(), 4, 3, 16, PixelLayout::X8R8G8B8};
  std::vector<std::uint16_t> window565(8 * 6, 0x1234);
  dm::display::DrawLetterboxed(
      view, {reinterpret_cast<std::uint8_t*>(window565.data()), 8, 6, 16, dm::raster::R5G6B5Format()});
  EXPECT_EQ(window565[0], 0xFFFFu);
  EXPECT_EQ(window565[5 * 8], 0xF800u);
  EXPECT_EQ(window565[5 * 8 + 7], 0x001Fu);
}

TEST(Letterbox, TheRenderersThreadsScaleTheSamePixels) {
  // Noise, so that any row mixed from the wrong source rows shows.
  const int w = 203, h = 151;
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(w) * h);
  std::uint32_t seed = 12345;
  for (std::uint32_t& p : frame) p = seed = seed * 1664525u + 1013904223u;
  const FrameView alone{frame.data(), w, h, w * 4, PixelLayout::X8R8G8B8};
  FrameView shared = alone;
  dm::raster::Renderer renderer(4);
  shared.rows = &renderer;
  for (const auto& [ww, wh] : {std::pair{1000, 700}, std::pair{640, 900}, std::pair{w, h}}) {
    std::vector<std::uint32_t> one(static_cast<std::size_t>(ww) * wh), four(one.size());
    dm::display::DrawLetterboxed(
        alone, {reinterpret_cast<std::uint8_t*>(one.data()), ww, wh, ww * 4, dm::raster::X8R8G8B8Format()});
    dm::display::DrawLetterboxed(
        shared, {reinterpret_cast<std::uint8_t*>(four.data()), ww, wh, ww * 4, dm::raster::X8R8G8B8Format()});
    EXPECT_TRUE(one == four) << ww << "x" << wh;
  }
}

}  // namespace
