#include "textures/PictureHeader.h"

#include <cstring>

namespace {

std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint32_t Be16(const unsigned char* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }

// "DDS " and a 124-byte header: height at 12, width at 16, depth at 24 (with
// DDSD_DEPTH), the second capability word at 112 (cube map and volume bits).
bool ReadDds(const unsigned char* p, std::size_t size, PictureHeader* h, std::string* problem) {
  if (size < 128) {
    *problem = "DDS header cut short";
    return false;
  }
  h->kind = PictureKind::Dds;
  h->height = Le32(p + 12);
  h->width = Le32(p + 16);
  const std::uint32_t flags = Le32(p + 8);
  const std::uint32_t caps2 = Le32(p + 112);
  std::uint64_t images = 1;
  if (caps2 & 0x200) images = 6;  // DDSCAPS2_CUBEMAP: up to six faces
  if ((caps2 & 0x200000) && (flags & 0x800000)) images *= Le32(p + 24) ? Le32(p + 24) : 1;  // volume slices
  h->pixels = std::uint64_t(h->width) * h->height * images;
  return true;
}

bool IsFrameMarker(unsigned char m) {
  // SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC).
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// The size is in the first frame header (SOFn), which comes before the scan.
bool ReadJpeg(const unsigned char* p, std::size_t size, PictureHeader* h, std::string* problem) {
  h->kind = PictureKind::Jpeg;
  std::size_t at = 2;
  for (;;) {
    while (at < size && p[at] == 0xFF) ++at;  // fill bytes before a marker
    if (at >= size || p[at - 1] != 0xFF) {
      *problem = "JPEG without a frame header";
      return false;
    }
    const unsigned char marker = p[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a length
    if (marker == 0xD9 || marker == 0xDA || at + 2 > size) {
      *problem = "JPEG without a frame header";
      return false;
    }
    const std::uint32_t length = Be16(p + at);
    if (length < 2 || at + length > size) {
      *problem = "JPEG segment cut short";
      return false;
    }
    if (IsFrameMarker(marker)) {
      if (length < 8) {
        *problem = "JPEG frame header cut short";
        return false;
      }
      h->height = Be16(p + at + 3);
      h->width = Be16(p + at + 5);
      h->pixels = std::uint64_t(h->width) * h->height;
      return true;
    }
    at += length;
  }
}

}  // namespace

bool ReadPictureHeader(const void* data, std::size_t size, PictureHeader* header, std::string* problem) {
  *header = PictureHeader{};
  const auto* p = static_cast<const unsigned char*>(data);
  bool read = false;
  if (p && size >= 4 && std::memcmp(p, "DDS ", 4) == 0) {
    read = ReadDds(p, size, header, problem);
  } else if (p && size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
    read = ReadJpeg(p, size, header, problem);
  } else {
    *problem = "neither a DDS nor a JPEG picture";
  }
  if (!read) return false;
  if (header->width == 0 || header->height == 0) {
    *problem = "a picture of no pixels";
    return false;
  }
  if (header->width > kMaxPictureSide || header->height > kMaxPictureSide || header->pixels > kMaxPicturePixels) {
    *problem = std::to_string(header->width) + " x " + std::to_string(header->height) + " pixels is over the limit of " +
               std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide);
    return false;
  }
  return true;
}
