#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/display/PngWriter.h"

namespace {

TEST(PngWriter, WritesTheFramesPixelsAndFailsCleanlyOnAFullDisk) {
  const std::vector<std::uint32_t> pixels = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456, 0xFF808080, 0x00000000};
  const std::string path = ::testing::TempDir() + "dm-png-writer.png";
  ASSERT_TRUE(dm::display::WritePng(path, pixels.data(), 3, 2));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> read(6);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(read[i], pixels[i] | 0xFF000000u) << i;
  std::remove(path.c_str());

  // Every write fails: the library's error jumps out of the encoder (which
  // the sanitizers check for skipped destructors) and the result says so.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::vector<std::uint32_t> large(640 * 480, 0x00336699);
  EXPECT_FALSE(dm::display::WritePng("/dev/full", large.data(), 640, 480));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
