/*
 * Turns a canvas into the bytes of a DDS file held in memory. The canvas becomes 8-bit BGRA first;
 * those bytes are either stored as they are or compressed to DXT5 blocks before the header,
 * because the header records the size of the blocks.
 */
#include "encode/Dds.h"

#include <squish.h>

#include "paint/Grade.h"

namespace artgen {
namespace {

constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000,
                        kLinearSize = 0x80000;
constexpr std::uint32_t kAlphaPixels = 0x1, kFourCc = 0x4, kRgb = 0x40;
constexpr std::uint32_t kCapsTexture = 0x1000;

// Appends the low byte first, as DDS stores its integers: 124 becomes 7C 00 00 00.
void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

Bytes EncodeDds(const paint::Canvas& c, DdsFormat format) {
  const std::uint32_t w = static_cast<std::uint32_t>(c.Width()), h = static_cast<std::uint32_t>(c.Height());
  std::vector<std::uint8_t> bgra = paint::ToBgra8(c);
  Bytes out;
  // 128 is the 4-byte magic plus the 124-byte header.
  out.reserve(128 + bgra.size());
  out.insert(out.end(), {'D', 'D', 'S', ' '});
  bool dxt = format == DdsFormat::Dxt5;
  std::vector<std::uint8_t> blocks;
  if (dxt) {
    // squish reads RGBA, so red and blue trade places.
    std::vector<std::uint8_t> rgba(bgra.size());
    for (size_t i = 0; i < bgra.size(); i += 4) {
      rgba[i] = bgra[i + 2];
      rgba[i + 1] = bgra[i + 1];
      rgba[i + 2] = bgra[i];
      rgba[i + 3] = bgra[i + 3];
    }
    int flags = squish::kDxt5 | squish::kColourClusterFit;
    // DXT5 takes 16 bytes per 4 x 4 block, with partial blocks rounded up: 5 x 5 pixels need 4
    // blocks, 64 bytes.
    blocks.resize(static_cast<size_t>(squish::GetStorageRequirements(c.Width(), c.Height(), flags)));
    squish::CompressImage(rgba.data(), c.Width(), c.Height(), blocks.data(), flags);
  }
  Put32(out, 124);
  Put32(out, kCaps | kHeight | kWidth | kPixelFormat | (dxt ? kLinearSize : kPitch));
  Put32(out, h);
  Put32(out, w);
  // Total block bytes for DXT5, bytes per row otherwise; the flag set above must match.
  Put32(out, dxt ? static_cast<std::uint32_t>(blocks.size()) : w * 4);
  Put32(out, 0);  // depth
  Put32(out, 0);  // mipmap count
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  // Pixel format.
  Put32(out, 32);
  if (dxt) {
    Put32(out, kFourCc);
    out.insert(out.end(), {'D', 'X', 'T', '5'});
    // The unused bit count and four masks still have to be written to fill the 32-byte pixel
    // format.
    for (int i = 0; i < 5; ++i) Put32(out, 0);
  } else {
    Put32(out, kRgb | kAlphaPixels);
    Put32(out, 0);
    Put32(out, 32);
    // Red, green, blue and alpha masks; read as a little-endian integer, the bytes B, G, R, A put
    // blue in the lowest bits.
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
  }
  Put32(out, kCapsTexture);
  for (int i = 0; i < 4; ++i) Put32(out, 0);  // caps2, caps3, caps4, reserved
  if (dxt)
    out.insert(out.end(), blocks.begin(), blocks.end());
  else
    out.insert(out.end(), bgra.begin(), bgra.end());
  return out;
}

}  // namespace artgen
