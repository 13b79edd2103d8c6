#include "textures/PictureHeader.h"

#include <cstring>

#include "platform/ole/PictureMeasure.h"

namespace {

std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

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

// The size from the first frame header; every segment must fit, and every
// scan is one more pass of the decoder over the picture.
bool ReadJpeg(const unsigned char* p, std::size_t size, PictureHeader* h, std::string* problem) {
  h->kind = PictureKind::Jpeg;
  dm::ole::PictureCost cost;
  if (!dm::ole::MeasureJpeg(p, size, &cost, problem)) return false;
  h->width = cost.width;
  h->height = cost.height;
  h->pixels = cost.pixels;
  h->scans = cost.passes;
  return true;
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
  if (header->pixels * header->scans > dm::ole::kMaxDecodeWork) {
    *problem = std::to_string(header->width) + " x " + std::to_string(header->height) + " pixels in " +
               std::to_string(header->scans) + " scans is more work than a picture may cost";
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
