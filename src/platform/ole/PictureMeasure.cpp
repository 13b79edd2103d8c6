#include "platform/ole/PictureMeasure.h"

#include <algorithm>
#include <cstring>

namespace dm::ole {
namespace {

std::uint32_t Be16(const unsigned char* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
std::uint32_t Le16(const unsigned char* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }
std::uint32_t Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }
std::uint32_t Be32(const unsigned char* p) { return (Be16(p) << 16) | Be16(p + 2); }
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
bool MeasureBmp(const unsigned char* p, std::size_t size, PictureCost* cost, std::string* problem) {
  if (size < 26) return CutShort(problem, "BMP");
  if (Le32(p + 14) == 12) {
    cost->width = Le16(p + 18);
    cost->height = Le16(p + 20);
  } else {
    cost->width = Magnitude(Le32(p + 18));
    cost->height = Magnitude(Le32(p + 22));
  }
  cost->pixels = std::uint64_t(cost->width) * cost->height;
  return true;
}

// Sub-blocks: a length byte and that many bytes, up to a zero length. The
// position after them, or `size` when they run past the end.
std::size_t SkipSubBlocks(const unsigned char* p, std::size_t size, std::size_t at) {
  while (at < size && p[at] != 0) at += 1 + p[at];
  return std::min(size, at + 1);
}

// The decoder gives every frame of an animation a picture of the logical
// screen's size: the cost is the screen times the frames.
bool MeasureGif(const unsigned char* p, std::size_t size, PictureCost* cost, std::string* problem) {
  if (size < 13) return CutShort(problem, "GIF");
  cost->width = Le16(p + 6);
  cost->height = Le16(p + 8);
  const std::uint64_t screen = std::uint64_t(cost->width) * cost->height;
  std::size_t at = 13 + ((p[10] & 0x80) ? 3u << ((p[10] & 7) + 1) : 0u);
  std::uint64_t frames = 0;
  std::uint32_t widest = 0, tallest = 0;
  while (at < size && p[at] != 0x3B) {
    if (p[at] == 0x21) {  // an extension: its label, then sub-blocks
      at = SkipSubBlocks(p, size, at + 2);
    } else if (p[at] == 0x2C) {  // an image: its descriptor, colour table, code size, sub-blocks
      if (at + 10 > size) break;
      widest = std::max(widest, Le16(p + at + 1) + Le16(p + at + 5));
      tallest = std::max(tallest, Le16(p + at + 3) + Le16(p + at + 7));
      const unsigned char flags = p[at + 9];
      at += 10 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0u) + 1;
      at = SkipSubBlocks(p, size, at);
      ++frames;
    } else {
      break;  // the decoder stops here too
    }
  }
  // A frame reaching past the screen makes the decoder's picture that large.
  const std::uint64_t perFrame = std::max(screen, std::uint64_t(widest) * tallest);
  cost->width = std::max(cost->width, widest);
  cost->height = std::max(cost->height, tallest);
  cost->pixels = perFrame * std::max<std::uint64_t>(frames, 1);
  return true;
}

// Six bytes (0, type 1 or 2, count), then 16 bytes an image: each image is a
// bitmap (its header says its size, the height doubled for the mask) or a PNG.
bool MeasureIco(const unsigned char* p, std::size_t size, PictureCost* cost, std::string* problem) {
  const std::uint32_t count = Le16(p + 4);
  if (size < 6 + 16 * std::size_t(count)) return CutShort(problem, "icon");
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* entry = p + 6 + 16 * i;
    const std::uint32_t offset = Le32(entry + 12);
    std::uint32_t width = entry[0] ? entry[0] : 256, height = entry[1] ? entry[1] : 256;
    if (offset <= size && size - offset >= 24 && std::memcmp(p + offset, "\x89PNG", 4) == 0) {
      width = Be32(p + offset + 16);
      height = Be32(p + offset + 20);
    } else if (offset <= size && size - offset >= 12) {
      width = Magnitude(Le32(p + offset + 4));
      height = Magnitude(Le32(p + offset + 8));
    }
    cost->width = std::max(cost->width, width);
    cost->height = std::max(cost->height, height);
    cost->pixels += std::uint64_t(width) * height;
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
  } else if (p && size >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) {
    cost->format = PictureFormat::Gif;
    read = MeasureGif(p, size, cost, problem);
  } else if (p && size >= 6 && Le16(p) == 0 && (Le16(p + 2) == 1 || Le16(p + 2) == 2) && Le16(p + 4) > 0) {
    cost->format = PictureFormat::Ico;
    read = MeasureIco(p, size, cost, problem);
  } else {
    *problem = "not a JPEG, BMP, GIF or icon picture";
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
