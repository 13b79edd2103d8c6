// What a picture's first bytes say it is, read before any decoder sees it:
// only DDS and JPEG pictures are part of this program, and their headers give
// the size the decoder would allocate for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PictureKind { Unknown, Dds, Jpeg };

// The program's pictures are at most 2048 pixels on a side; a header that
// claims more than four times that is refused before it costs any memory.
constexpr std::uint32_t kMaxPictureSide = 8192;
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t(kMaxPictureSide) * kMaxPictureSide;

struct PictureHeader {
  PictureKind kind = PictureKind::Unknown;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t pixels = 0;
  std::uint32_t topImageBytes = 0;  // DDS: the first image's bytes after the 128-byte header
  std::uint32_t scans = 1;          // JPEG: each a pass over the picture
};

// Reads the kind and size from the DDS header or the JPEG frame header. False,
// with *problem saying why, for anything else, a header cut short, a size over
// the limits (a progressive JPEG's scans included), a DDS layout other than DXT1-DXT5 or 16/24/32-bit pixels, or a
// DDS whose first image is not all there.
bool ReadPictureHeader(const void* data, std::size_t size, PictureHeader* header, std::string* problem);

// The DDS decoder sizes its reads from the pitch, mipmap, cube and volume
// fields and its decompression from the width and height, and overruns where
// they disagree. It is handed this copy instead: the first image alone, under a
// header that says exactly that, with a few bytes of zeros after it for the
// whole words it reads at the last pixel. `header` is what ReadPictureHeader
// gave for `data`.
std::vector<unsigned char> FlattenDds(const void* data, const PictureHeader& header);
