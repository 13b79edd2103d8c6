// Stretches from sources in other layouts than A8R8G8B8 words give what the
// same source converted first gives, up, down and at the same size.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/raster/StretchBlit.h"

namespace {

using namespace dm::raster;

TEST(StretchBlit, ConvertedSourcesStretchAsTheirWords) {
  std::mt19937 rng(99);
  const struct {
    int sw, sh, dw, dh;
  } sizes[] = {{7, 5, 7, 5}, {7, 5, 19, 13}, {40, 37, 9, 6}, {5, 40, 5, 3}, {16, 9, 16, 30}, {3, 2, 30, 1}};
  const PixelFormat formats[] = {R5G6B5Format(), {3, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0}};
  for (const PixelFormat& format : formats) {
    for (const auto& c : sizes) {
      SCOPED_TRACE(std::to_string(format.bytes) + " bytes, " + std::to_string(c.sw) + "x" + std::to_string(c.sh) +
                   " to " + std::to_string(c.dw) + "x" + std::to_string(c.dh));
      // A source a pixel larger all round; the copy takes its inner rectangle.
      const int width = c.sw + 2, height = c.sh + 2, pitch = width * format.bytes + 3;
      std::vector<std::uint8_t> source(static_cast<std::size_t>(pitch) * height);
      for (std::uint8_t& b : source) b = static_cast<std::uint8_t>(rng());
      std::vector<std::uint32_t> words(static_cast<std::size_t>(width) * height);
      for (int y = 0; y < height; ++y)
        RowToArgb(source.data() + static_cast<std::size_t>(y) * pitch, format, width, words.data() + y * width);
      const Rect from{1, 1, 1 + c.sw, 1 + c.sh}, to{0, 0, c.dw, c.dh};
      std::vector<std::uint32_t> expected(static_cast<std::size_t>(c.dw) * c.dh), got(expected.size());
      StretchBlit({reinterpret_cast<std::uint8_t*>(words.data()), width, height, width * 4, X8R8G8B8Format()}, from,
                  {reinterpret_cast<std::uint8_t*>(expected.data()), c.dw, c.dh, c.dw * 4, X8R8G8B8Format()}, to,
                  nullptr);
      StretchBlit({source.data(), width, height, pitch, format}, from,
                  {reinterpret_cast<std::uint8_t*>(got.data()), c.dw, c.dh, c.dw * 4, X8R8G8B8Format()}, to, nullptr);
      EXPECT_EQ(got, expected);
    }
  }
}

}  // namespace
