#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/display/FpsOverlay.h"

namespace dm::display {
namespace {

TEST(FpsOverlay, FiguresChangeOnceASecond) {
  FpsOverlay fps;
  // 30 frames a second, each using 5 ms of processor time: 15 % load.
  std::uint64_t now = 5'000'000, cpu = 700'000;
  fps.Count(now, cpu);
  for (int i = 0; i < 29; ++i) {
    now += 33'334;
    cpu += 5'000;
    fps.Count(now, cpu);
    EXPECT_EQ(fps.Text(), "") << "frame " << i;
  }
  now += 33'334;
  cpu += 5'000;
  fps.Count(now, cpu);
  EXPECT_EQ(fps.Text(), "FPS: 30.0\nLoad: 15.0%");
  // Two busy cores: above 100 %.
  now += 1'000'000;
  cpu += 1'500'000;
  fps.Count(now, cpu);
  EXPECT_EQ(fps.Text(), "FPS: 1.0\nLoad: 150.0%");
}

// The text lands in the bottom-left corner only, in either pixel layout,
// and Restore gives back the frame exactly as it was.
TEST(FpsOverlay, StampsTheCornerAndRestoresIt) {
  for (PixelLayout layout : {PixelLayout::X8R8G8B8, PixelLayout::R5G6B5}) {
    const int width = 320, height = 240, bytes = layout == PixelLayout::X8R8G8B8 ? 4 : 2, pitch = width * bytes + 4;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(pitch) * height);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::vector<std::uint8_t> original = frame;
    FpsOverlay fps;
    fps.Count(0, 0);
    fps.Count(1'000'000, 250'000);
    fps.Stamp(frame.data(), width, height, pitch, layout);
    int changed = 0, outsideCorner = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < pitch; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * pitch + x;
        if (frame[i] == original[i]) continue;
        ++changed;
        if (y < height / 2 || x >= pitch / 2) ++outsideCorner;
      }
    EXPECT_GT(changed, 200);
    EXPECT_EQ(outsideCorner, 0);
    fps.Restore();
    EXPECT_EQ(frame, original);
  }
}

TEST(FpsOverlay, NothingBeforeTheFirstSecondNorOnTinyFrames) {
  FpsOverlay fps;
  std::vector<std::uint8_t> frame(8 * 8 * 4, 0x55);
  const std::vector<std::uint8_t> original = frame;
  fps.Count(0, 0);
  fps.Stamp(frame.data(), 8, 8, 32, PixelLayout::X8R8G8B8);  // no figures yet
  EXPECT_EQ(frame, original);
  fps.Count(2'000'000, 0);
  fps.Stamp(frame.data(), 8, 8, 32, PixelLayout::X8R8G8B8);  // no room: clipped, never outside
  fps.Restore();
  EXPECT_EQ(frame, original);
}

}  // namespace
}  // namespace dm::display
