#include "platform/ole/PictureMeasure.h"

#include <algorithm>
#include <cstring>

namespace dm::ole {
namespace {

std::uint32_t Be16(const unsigned char* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
std::uint32_t Le16(const unsigned char* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }
std::uint32_t Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }
std::uint32_t Magnitude(std::uint32_t signedValue) {
  const auto v = static_cast<std::int32_t>(signedValue);
  return v < 0 ? 0u - signedValue : signedValue;
}

bool IsFrameMarker(unsigned char m) {
  // SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC).
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool CutShort(std::string* problem, const char* what) {
  *problem = std::string(what) + " header cut short";
  return false;
}

// "BM", the 14-byte file header, then the bitmap's own: a 12-byte core header
// with 16-bit sizes, or a larger one with signed 32-bit sizes (negative
// height: top row first).
// Only the plain layouts, checked whole: the decoder seeks to the pixels and
// the palette where the headers say and reads them without checking that
// they are there, and its run-length reader allocates by fields it trusts.
bool MeasureBmp(const unsigned char* p, std::size_t size, PictureCost* cost, std::string* problem) {
  if (size < 26) return CutShort(problem, "BMP");
  const std::uint32_t headerBytes = Le32(p + 14);
  std::uint32_t planes = 0, bitsPerPixel = 0, compression = 0, colours = 0, paletteEntryBytes = 4;
  if (headerBytes == 12) {
    cost->width = Le16(p + 18);
    cost->height = Le16(p + 20);
    planes = Le16(p + 22);
    bitsPerPixel = Le16(p + 24);
    paletteEntryBytes = 3;
  } else {
    if (headerBytes < 40 || size < 50) return CutShort(problem, "BMP");
    cost->width = Magnitude(Le32(p + 18));
    cost->height = Magnitude(Le32(p + 22));
    planes = Le16(p + 26);
    bitsPerPixel = Le16(p + 28);
    compression = Le32(p + 30);
    colours = Le32(p + 46);
  }
  cost->pixels = std::uint64_t(cost->width) * cost->height;
  const bool plain = compression == 0 && (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 ||
                                          bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32);
  const bool fields = compression == 3 && (bitsPerPixel == 16 || bitsPerPixel == 32);
  if (planes != 1 || !(plain || fields)) {
    *problem = "a BMP layout other than plain 1- to 32-bit pixels";
    return false;
  }
  if (bitsPerPixel <= 8 && colours == 0) colours = 1u << bitsPerPixel;
  if (colours > 256) {
    *problem = "a BMP palette of more than 256 colours";
    return false;
  }
  const std::uint64_t palette = 14ull + headerBytes + std::uint64_t(colours) * paletteEntryBytes;
  const std::uint32_t offset = Le32(p + 10);
  const std::uint64_t rows = (std::uint64_t(cost->width) * bitsPerPixel + 31) / 32 * 4 * cost->height;
  if (palette > size || offset < 14 + std::uint64_t(headerBytes) || offset > size || size - offset < rows) {
    *problem = "BMP palette or pixels cut short";
    return false;
  }
  return true;
}

}  // namespace

// The size is in the first frame header (SOFn), which comes before the first
// scan. The walk goes on to the end marker: the decoder loops for ever trying
// to skip a segment that runs past the end of the data, wherever it lies, so
// every segment must fit; and it counts the scans, each a pass of the decoder
// over the whole picture.
bool MeasureJpeg(const unsigned char* p, std::size_t size, PictureCost* cost, std::string* problem) {
  *cost = PictureCost{};
  cost->format = PictureFormat::Jpeg;
  cost->passes = 0;
  bool framed = false;
  std::size_t at = 2;
  for (;;) {
    // The next marker as the decoder finds it: stray bytes after a segment (or
    // a scan's coded data) are skipped, then fill bytes, and FF 00 is no
    // marker. Reading it any other way could take a frame header the decoder
    // never sees for the picture's size.
    while (at < size && p[at] != 0xFF) ++at;
    while (at < size && p[at] == 0xFF) ++at;
    if (at >= size) break;
    const unsigned char marker = p[at++];
    if (marker == 0x00) continue;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a length
    if (marker == 0xD9) break;                                           // nothing after the end marker is read
    if (marker == 0xDA && !framed) break;
    const std::uint32_t length = at + 2 <= size ? Be16(p + at) : 0;
    if (length < 2 || at + length > size) {
      *problem = "JPEG segment cut short";
      return false;
    }
    if (IsFrameMarker(marker) && !framed) {
      if (length < 8) {
        *problem = "JPEG frame header cut short";
        return false;
      }
      cost->height = Be16(p + at + 3);
      cost->width = Be16(p + at + 5);
      cost->pixels = std::uint64_t(cost->width) * cost->height;
      framed = true;
    }
    if (marker == 0xDA && cost->passes < 0xFFFFFFFFu) ++cost->passes;
    at += length;
  }
  if (!framed) *problem = "JPEG without a frame header";
  cost->passes = std::max<std::uint32_t>(cost->passes, 1);
  return framed;
}

bool MeasurePicture(const unsigned char* p, std::size_t size, PictureCost* cost, std::string* problem) {
  *cost = PictureCost{};
  bool read = false;
  if (p && size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
    read = MeasureJpeg(p, size, cost, problem);
  } else if (p && size >= 2 && p[0] == 'B' && p[1] == 'M') {
    cost->format = PictureFormat::Bmp;
    read = MeasureBmp(p, size, cost, problem);
  } else if (p && size >= 6 && std::memcmp(p, "GIF8", 4) == 0) {
    *problem = "GIF pictures are not read: the picture library's reader of them fails on damaged files";
  } else {
    *problem = "not a JPEG or BMP picture";
  }
  if (!read) return false;
  if (cost->width == 0 || cost->height == 0 || cost->pixels == 0) {
    *problem = "a picture of no pixels";
    return false;
  }
  const std::string size_ = std::to_string(cost->width) + " x " + std::to_string(cost->height);
  if (cost->width > kMaxPictureSide || cost->height > kMaxPictureSide) {
    *problem = size_ + " pixels is over the limit of " + std::to_string(kMaxPictureSide) + " on a side";
    return false;
  }
  if (cost->pixels > kMaxDecodedPixels) {
    *problem = size_ + ": " + std::to_string(cost->pixels) + " pixels to decode in all, over the limit of " +
               std::to_string(kMaxDecodedPixels);
    return false;
  }
  if (cost->work() > kMaxDecodeWork) {
    *problem = size_ + " in " + std::to_string(cost->passes) + " scans is more work than a picture may cost";
    return false;
  }
  return true;
}

}  // namespace dm::ole
