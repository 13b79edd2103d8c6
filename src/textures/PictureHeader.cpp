#include "textures/PictureHeader.h"

#include <cstring>

namespace {

std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint32_t Be16(const unsigned char* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }

void PutLe32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

constexpr std::uint32_t FourCc(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
         (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

constexpr std::size_t kDdsHeaderBytes = 128;  // "DDS " and the 124-byte surface description
constexpr std::size_t kDdsSlackBytes = 4;     // zeros after the image in the flattened copy

// Bytes per 4x4 block of the block-compressed formats the decoder knows, 0 for others.
std::uint32_t DxtBlockBytes(std::uint32_t fourCc) {
  if (fourCc == FourCc('D', 'X', 'T', '1')) return 8;
  for (char n : {'2', '3', '4', '5'})
    if (fourCc == FourCc('D', 'X', 'T', n)) return 16;
  return 0;
}

// "DDS " and a 124-byte header: height at 12, width at 16.
bool ReadDds(const unsigned char* p, std::size_t size, PictureHeader* h, std::string* problem) {
  if (size < kDdsHeaderBytes) {
    *problem = "DDS header cut short";
    return false;
  }
  h->kind = PictureKind::Dds;
  h->height = Le32(p + 12);
  h->width = Le32(p + 16);
  h->pixels = std::uint64_t(h->width) * h->height;
  if (Le32(p + 4) != 124 || Le32(p + 76) != 32) {
    *problem = "DDS header of the wrong size";
    return false;
  }
  return true;
}

// For a DDS of a sane size: its pixel format (the 32 bytes at 76: flags at
// 80, FourCC at 84, bits per pixel at 88) is one the program reads, and its
// first image is all there.
bool CheckDdsLayout(const unsigned char* p, std::size_t size, PictureHeader* h, std::string* problem) {
  const std::uint32_t formatFlags = Le32(p + 80);
  const std::uint32_t bitsPerPixel = Le32(p + 88);
  std::uint64_t bytes = 0;
  if (formatFlags & 0x4) {  // DDPF_FOURCC
    const std::uint32_t block = DxtBlockBytes(Le32(p + 84));
    if (block == 0) {
      *problem = "a DDS compression other than DXT1 to DXT5";
      return false;
    }
    bytes = std::uint64_t((h->width + 3) / 4) * ((h->height + 3) / 4) * block;
  } else {
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
      *problem = "DDS pixels of " + std::to_string(bitsPerPixel) + " bits, not 16, 24 or 32";
      return false;
    }
    bytes = h->pixels * (bitsPerPixel / 8);
  }
  if (size - kDdsHeaderBytes < bytes) {
    *problem = "DDS picture data cut short";
    return false;
  }
  h->topImageBytes = static_cast<std::uint32_t>(bytes);  // at most 8192 x 8192 x 4
  return true;
}

bool IsFrameMarker(unsigned char m) {
  // SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC).
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// The size is in the first frame header (SOFn), which comes before the first
// scan. The walk goes on to the end marker: the decoder loops for ever trying
// to skip a segment that runs past the end of the data, wherever it lies, so
// every segment must fit.
bool ReadJpeg(const unsigned char* p, std::size_t size, PictureHeader* h, std::string* problem) {
  h->kind = PictureKind::Jpeg;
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
      h->height = Be16(p + at + 3);
      h->width = Be16(p + at + 5);
      h->pixels = std::uint64_t(h->width) * h->height;
      framed = true;
    }
    at += length;
  }
  if (!framed) *problem = "JPEG without a frame header";
  return framed;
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
    *problem = std::to_string(header->width) + " x " + std::to_string(header->height) +
               " pixels is over the limit of " + std::to_string(kMaxPictureSide) + " x " +
               std::to_string(kMaxPictureSide);
    return false;
  }
  return header->kind != PictureKind::Dds || CheckDdsLayout(p, size, header, problem);
}

std::vector<unsigned char> FlattenDds(const void* data, const PictureHeader& header) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::vector<unsigned char> flat(kDdsHeaderBytes + header.topImageBytes + kDdsSlackBytes, 0);
  std::memcpy(flat.data(), p, kDdsHeaderBytes + header.topImageBytes);
  unsigned char* h = flat.data();
  // DDSD_CAPS | HEIGHT | WIDTH | PIXELFORMAT | LINEARSIZE: no pitch, depth or mipmap count.
  PutLe32(h + 8, 0x81007);
  PutLe32(h + 20, header.topImageBytes + kDdsSlackBytes);
  PutLe32(h + 24, 0);        // depth
  PutLe32(h + 28, 0);        // mipmap count
  PutLe32(h + 108, 0x1000);  // DDSCAPS_TEXTURE alone: not complex, no mipmaps
  PutLe32(h + 112, 0);       // neither cube map nor volume
  return flat;
}
