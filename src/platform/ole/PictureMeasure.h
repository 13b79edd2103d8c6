// What a picture will cost its decoder, read from its headers before any
// decoder sees it: its size, how many pixels the decoder allocates and how
// many passes it makes over them (the scans of a progressive JPEG). Only
// JPEG and plain BMP pictures pass: the picture library's GIF, icon and
// run-length BMP readers fail on damaged files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dm::ole {

// Beyond these a picture is refused: far more than any screen shows, and a
// decoder's own 32-bit sizes wrap not far above.
constexpr std::uint32_t kMaxPictureSide = 16384;
// The preview's picture is shown a few hundred pixels wide; the decoder's
// copy and ours of a picture this size take 112 MB.
constexpr std::uint64_t kMaxDecodedPixels = 4096ull * 4096;
// Pixels times passes: sixteen scans of the largest picture of the pack.
constexpr std::uint64_t kMaxDecodeWork = 8192ull * 8192 * 16;

enum class PictureFormat { Unknown, Jpeg, Bmp };

struct PictureCost {
  PictureFormat format = PictureFormat::Unknown;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t pixels = 0;
  std::uint32_t passes = 1;  // JPEG scans
  std::uint64_t work() const { return pixels * passes; }
};

// The JPEG's frame size and its scans. False, with *problem, for a JPEG with
// no frame header or a segment that runs past the end (the decoder would
// loop for ever on it, wherever it lies).
bool MeasureJpeg(const unsigned char* data, std::size_t size, PictureCost* cost, std::string* problem);

// A JPEG or a BMP of plain pixels: its cost, false with *problem for anything
// else, when the headers are cut short, the data they point at is not there,
// or they say no pixels, more than kMaxPictureSide on a side, more than
// kMaxDecodedPixels or more than kMaxDecodeWork.
bool MeasurePicture(const unsigned char* data, std::size_t size, PictureCost* cost, std::string* problem);

}  // namespace dm::ole
