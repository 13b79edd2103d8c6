// What a picture's first bytes say it is, read before any decoder sees it:
// only DDS and JPEG pictures are part of this program, and their headers give
// the size the decoder would allocate for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class PictureKind { Unknown, Dds, Jpeg };

// A picture of this program is at most 2048 pixels on a side; a header that
// claims more than this is refused before it costs any memory.
constexpr std::uint32_t kMaxPictureSide = 8192;
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t(kMaxPictureSide) * kMaxPictureSide;

struct PictureHeader {
  PictureKind kind = PictureKind::Unknown;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t pixels = 0;  // every image the file holds (cube faces, volume slices)
};

// Reads the kind and size from the DDS header or the JPEG frame header. False,
// with *problem saying why, for anything else, a header cut short, or a size
// over the limits.
bool ReadPictureHeader(const void* data, std::size_t size, PictureHeader* header, std::string* problem);
