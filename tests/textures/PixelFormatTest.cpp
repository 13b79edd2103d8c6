/*
 * Checks how pixel layouts are identified, how pixels and rows are converted between them, and
 * which entry of a format list answers a request. Format builds the DirectDraw descriptions that
 * feed the identification table and, through List, the selection cases; the conversions work from
 * the type codes directly. A selection result is a position in the offered list, or -1 for no
 * match, so the order of each list is part of its case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "textures/PixelFormat.h"

namespace {

DDPIXELFORMAT Format(DWORD flags, DWORD bits, DWORD a, DWORD r, DWORD g, DWORD b) {
  DDPIXELFORMAT f{};
  f.dwSize = 32;
  f.dwFlags = DDPF_RGB | flags;
  f.dwRGBBitCount = bits;
  f.dwRGBAlphaBitMask = a;
  f.dwRBitMask = r;
  f.dwGBitMask = g;
  f.dwBBitMask = b;
  return f;
}

const DDPIXELFORMAT kR5G6B5 = Format(0, 16, 0, 0xF800, 0x07E0, 0x001F);
const DDPIXELFORMAT kA1R5G5B5 = Format(DDPF_ALPHAPIXELS, 16, 0x8000, 0x7C00, 0x03E0, 0x001F);
const DDPIXELFORMAT kA4R4G4B4 = Format(DDPF_ALPHAPIXELS, 16, 0xF000, 0x0F00, 0x00F0, 0x000F);
const DDPIXELFORMAT kA8R8G8B8 = Format(DDPF_ALPHAPIXELS, 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF);

// The alpha flag decides, not the mask: the masks of A1R5G5B5 without the flag are R5G5B5. Bit
// count and masks must both fit, so the R5G6B5 masks in a 32-bit pixel are unknown.
TEST(IdentifyPixelFormat, Table) {
  struct Case {
    DDPIXELFORMAT format;
    PixelType type;
  } cases[] = {
      {kA1R5G5B5, PIXEL_A1R5G5B5},
      {Format(0, 16, 0x8000, 0x7C00, 0x03E0, 0x001F), PIXEL_R5G5B5},        // same masks, no alpha flag
      {Format(0, 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF), PIXEL_X8R8G8B8},  // alpha mask without the flag
      {kA4R4G4B4, PIXEL_A4R4G4B4},
      {kR5G6B5, PIXEL_R5G6B5},
      {Format(0, 16, 0, 0x001F, 0x07E0, 0xF800), PIXEL_B5G6R5},
      {Format(0, 24, 0, 0xFF0000, 0xFF00, 0xFF), PIXEL_R8G8B8},
      {Format(0, 24, 0, 0xFF, 0xFF00, 0xFF0000), PIXEL_B8G8R8},
      {Format(0, 32, 0, 0xFF, 0xFF00, 0xFF0000), PIXEL_X8B8G8R8},
      {kA8R8G8B8, PIXEL_A8R8G8B8},
      {Format(DDPF_ALPHAPIXELS, 32, 0xFF000000, 0xFF, 0xFF00, 0xFF0000), PIXEL_A8B8G8R8},
      {Format(0, 8, 0, 0xE0, 0x1C, 0x03), PIXEL_UNKNOWN},
      {Format(DDPF_ALPHAPIXELS, 16, 0, 0, 0, 0), PIXEL_UNKNOWN},
      {Format(0, 32, 0, 0xF800, 0x07E0, 0x001F), PIXEL_UNKNOWN},
      {Format(DDPF_ALPHAPIXELS, 16, 0x00FF, 0xFF00, 0, 0), PIXEL_UNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(IdentifyPixelFormat(&c.format), c.type) << c.type;
  EXPECT_EQ(IdentifyPixelFormat(nullptr), PIXEL_UNKNOWN);
  EXPECT_STREQ(PixelTypeName(PIXEL_A1R5G5B5), "A1R5G5B5");
  // Named types run from 1 to 11, so the codes on both sides have no name.
  EXPECT_EQ(PixelTypeName(0), nullptr);
  EXPECT_EQ(PixelTypeName(12), nullptr);
}

TEST(ConvertPixel, FromA8R8G8B8) {
  // Channels keep their top bits: for R5G6B5, red 255 gives 31 << 11 = 0xF800, green 128 gives 32
  // << 5 = 0x0400 and blue adds nothing, so the result is 0xFC00.
  const std::uint8_t source[4] = {0, 128, 255, 255};  // blue, green, red, alpha
  const std::pair<PixelType, std::uint16_t> cases[] = {
      {PIXEL_A4R4G4B4, 0xFF80}, {PIXEL_R5G6B5, 0xFC00},   {PIXEL_B5G6R5, 0x041F},
      {PIXEL_R5G5B5, 0x7E00},   {PIXEL_A1R5G5B5, 0xFE00},
  };
  for (auto [type, expected] : cases) {
    std::uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(ConvertPixel(source, PIXEL_A8R8G8B8, out, type), 2);
    EXPECT_EQ(out[0] | (out[1] << 8), expected) << PixelTypeName(type);
    EXPECT_EQ(out[2], 0xAA);  // nothing written past the pixel
  }
  std::uint8_t rgb[3];
  EXPECT_EQ(ConvertPixel(source, PIXEL_A8R8G8B8, rgb, PIXEL_B8G8R8), 3);
  // Red has the low mask in B8G8R8, so it is the first byte and blue the last.
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[2], 0);
}

TEST(ConvertPixel, WideningDoesNotReplicateAndMissingAlphaIsZero) {
  const std::uint16_t red = 0xF800;  // R5G6B5 red 31
  std::uint8_t out[4];
  EXPECT_EQ(ConvertPixel(&red, PIXEL_R5G6B5, out, PIXEL_A8R8G8B8), 4);
  // 31 << 3 is 248; copying the top bits into the low ones would give 255.
  EXPECT_EQ(out[2], 248);
  EXPECT_EQ(out[3], 0);
  std::uint8_t copy[4];
  const std::uint8_t same[4] = {1, 2, 3, 4};
  EXPECT_EQ(ConvertPixel(same, PIXEL_X8B8G8R8, copy, PIXEL_X8B8G8R8), 4);
  EXPECT_EQ(std::memcmp(copy, same, 4), 0);
}

// Whole rows convert pixel for pixel as ConvertPixel does, for every pair
// of layouts (and the unknown type, which reads as all channels absent).
TEST(ConvertRow, MatchesConvertPixelForEveryPairOfLayouts) {
  std::vector<std::uint8_t> source(4 * 64);
  std::uint32_t state = 12345;
  for (auto& b : source) b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  // Four full bytes make the first pixel all ones in any source layout of up to four bytes.
  source[0] = source[1] = source[2] = source[3] = 0xFF;
  for (PixelType from = 0; from <= 11; ++from) {
    for (PixelType to = 1; to <= 11; ++to) {
      const int inBytes = BytesPerPixel(from), outBytes = BytesPerPixel(to);
      const int count = 64;
      // single starts as a copy of row, fill and spare byte included, so the two stay equal only
      // if both conversions write the same bytes.
      std::vector<std::uint8_t> row(static_cast<size_t>(count * outBytes) + 1, 0xAA), single(row);
      ConvertRow(source.data(), from, row.data(), to, count);
      for (int i = 0; i < count; ++i)
        ConvertPixel(&source[static_cast<size_t>(i * inBytes)], from, &single[i * outBytes], to);
      EXPECT_EQ(row, single) << from << " -> " << to;
      EXPECT_EQ(row.back(), 0xAA);  // nothing written past the row
    }
  }
}

std::vector<SupportedFormat> List(std::initializer_list<DDPIXELFORMAT> formats) {
  std::vector<SupportedFormat> list;
  for (const auto& f : formats) list.push_back({IdentifyPixelFormat(&f), f});
  return list;
}

TEST(SelectFormat, Requests) {
  const DDPIXELFORMAT unknown = Format(0, 8, 0, 0xE0, 0x1C, 0x03);
  // Among 16-bit formats the first wins even though R5G6B5 has no alpha; a 32-bit one, as in the
  // next line, is preferred.
  EXPECT_EQ(SelectFormat(List({kR5G6B5, kA1R5G5B5, kA4R4G4B4}), REQ_LARGEST_ALPHA), 0);
  EXPECT_EQ(SelectFormat(List({kR5G6B5, kA1R5G5B5, kA8R8G8B8}), REQ_LARGEST_ALPHA), 2);
  // The 8-bit format is smaller but unknown, so it is passed over.
  EXPECT_EQ(SelectFormat(List({unknown, kA8R8G8B8, kR5G6B5}), REQ_SMALLEST_OPAQUE), 2);
  EXPECT_EQ(SelectFormat(List({unknown}), REQ_LARGEST_OPAQUE), -1);
  EXPECT_EQ(SelectFormat(List({kR5G6B5, kA8R8G8B8}), PIXEL_A8R8G8B8), 1);
  // A request for an exact type takes no near match: A8R8G8B8 does not stand in for X8R8G8B8.
  EXPECT_EQ(SelectFormat(List({kR5G6B5, kA8R8G8B8}), PIXEL_X8R8G8B8), -1);
  EXPECT_EQ(SelectFormat(List({kR5G6B5, kA4R4G4B4, kA8R8G8B8}), REQ_ALPHA_16), 1);
  EXPECT_EQ(SelectFormat(List({kR5G6B5, kA4R4G4B4, kA8R8G8B8}), REQ_ALPHA_32), 2);
  EXPECT_EQ(SelectFormat(List({kR5G6B5, kA4R4G4B4}), REQ_OPAQUE_16), 0);
  EXPECT_EQ(SelectFormat(List({kR5G6B5, kA4R4G4B4}), REQ_OPAQUE_32), -1);
  EXPECT_EQ(SelectFormat(List({kR5G6B5}), 150), -1);
  EXPECT_EQ(SelectFormat({}, REQ_LARGEST_ALPHA), -1);
}

}  // namespace
