// Pictures made in the test: encoded by DevIL from a colour function, or a
// BMP written byte by byte (an encoding independent of the decoder).
#pragma once

#include <IL/il.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace dm::test {

// Colour of pixel (x, y), top row first, as 0xRRGGBB.
using ColorAt = std::function<std::uint32_t(int x, int y)>;

// Encodes a width × height picture as `type` (IL_JPG, IL_BMP, IL_PNG, ...).
inline std::vector<std::uint8_t> EncodePicture(ILenum type, int width, int height, const ColorAt& color) {
  static bool initialised = (ilInit(), true);
  (void)initialised;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = color(x, y);
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(c >> 16);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c);
    }
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  ilTexImage(static_cast<ILuint>(width), static_cast<ILuint>(height), 1, 3, IL_RGB, IL_UNSIGNED_BYTE, rgb.data());
  ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);  // the rows above are top row first
  ilSetInteger(IL_JPG_QUALITY, 99);
  char path[] = "/tmp/dm-picture-XXXXXX";
  int fd = mkstemp(path);
  std::vector<std::uint8_t> bytes;
  if (fd >= 0) {
    close(fd);
    ilEnable(IL_FILE_OVERWRITE);
    if (ilSave(type, path)) {
      if (FILE* f = std::fopen(path, "rb")) {
        std::uint8_t buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
      }
    }
    std::remove(path);
  }
  ilDeleteImages(1, &image);
  return bytes;
}

// A 24-bit BMP, bottom row stored first as the format has it.
inline std::vector<std::uint8_t> HandMadeBmp(int width, int height, const ColorAt& color) {
  int rowBytes = (width * 3 + 3) & ~3;
  std::uint32_t dataSize = static_cast<std::uint32_t>(rowBytes * height);
  std::vector<std::uint8_t> b;
  auto u16 = [&](std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  b.push_back('B');
  b.push_back('M');
  u32(54 + dataSize);
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  u16(1);
  u16(24);
  u32(0);
  u32(dataSize);
  u32(3780);
  u32(3780);
  u32(0);
  u32(0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = color(x, y);
      b.push_back(c & 0xFF);
      b.push_back((c >> 8) & 0xFF);
      b.push_back((c >> 16) & 0xFF);
    }
    for (int pad = width * 3; pad < rowBytes; ++pad) b.push_back(0);
  }
  return b;
}

// Four flat quadrants: red, green / blue, white. Flat 16-pixel blocks keep a
// JPEG nearly exact away from the borders.
inline std::uint32_t Quadrant(int x, int y, int width, int height) {
  bool right = x >= width / 2, bottom = y >= height / 2;
  if (!bottom) return right ? 0x00FF00u : 0xFF0000u;
  return right ? 0xFFFFFFu : 0x0000FFu;
}

// True when two XRGB colours differ by at most `tolerance` in each channel.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -tolerance || d > tolerance) return false;
  }
  return true;
}

// A progressive JPEG's frame header of width x height and `scans` empty scans
// of one component, as a decoder walks them: no picture data at all.
inline std::vector<std::uint8_t> ManyScanJpeg(int width, int height, int scans) {
  std::vector<std::uint8_t> b = {0xFF,
                                 0xD8,
                                 0xFF,
                                 0xC2,
                                 0x00,
                                 0x0B,
                                 0x08,
                                 std::uint8_t(height >> 8),
                                 std::uint8_t(height),
                                 std::uint8_t(width >> 8),
                                 std::uint8_t(width),
                                 0x01,
                                 0x01,
                                 0x11,
                                 0x00};
  for (int i = 0; i < scans; ++i) b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x01, 0x00});
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

}  // namespace dm::test
