// What a picture will cost its decoder, read from its headers before any
// decoder sees it: the size of the first frame, how many pixels the decoder
// allocates in all (every frame of an animated GIF, every image of an icon)
// and how many passes it makes over them (the scans of a progressive JPEG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dm::ole {

// Beyond these a picture is refused: far more than any screen shows, and a
// decoder's own 32-bit sizes wrap not far above.
constexpr std::uint32_t kMaxPictureSide = 16384;
constexpr std::uint64_t kMaxDecodedPixels = 8192ull * 8192;  // 256 MB of 32-bit pixels
// Pixels times passes: sixteen scans of the largest picture.
constexpr std::uint64_t kMaxDecodeWork = kMaxDecodedPixels * 16;

enum class PictureFormat { Unknown, Jpeg, Bmp, Gif, Ico };

struct PictureCost {
  PictureFormat format = PictureFormat::Unknown;
  std::uint32_t width = 0;  // of the first frame
  std::uint32_t height = 0;
  std::uint64_t pixels = 0;  // all the decoder allocates
  std::uint32_t passes = 1;  // JPEG scans
  std::uint64_t work() const { return pixels * passes; }
};

// The JPEG's frame size and its scans. False, with *problem, for a JPEG with
// no frame header or a segment that runs past the end (the decoder would
// loop for ever on it, wherever it lies).
bool MeasureJpeg(const unsigned char* data, std::size_t size, PictureCost* cost, std::string* problem);

// A JPEG, BMP, GIF or icon: its cost, false with *problem when the headers are
// cut short or say no pixels, more than kMaxPictureSide on a side, more than
// kMaxDecodedPixels in all or more than kMaxDecodeWork.
bool MeasurePicture(const unsigned char* data, std::size_t size, PictureCost* cost, std::string* problem);

}  // namespace dm::ole
