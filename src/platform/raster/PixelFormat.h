// Channel-mask pixel layouts (2, 3 or 4 bytes, little-endian) and their
// conversion to and from A8R8G8B8. Narrow channels widen by repeating their
// top bits (31 of 5 bits is 255); a layout without alpha reads as opaque.
#pragma once

#include <cstdint>

namespace dm::raster {

struct PixelFormat {
  int bytes = 4;
  std::uint32_t red = 0x00FF0000u, green = 0x0000FF00u, blue = 0x000000FFu, alpha = 0;
};

inline PixelFormat X8R8G8B8Format() { return {4, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0}; }
inline PixelFormat A8R8G8B8Format() { return {4, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}; }
inline PixelFormat R5G6B5Format() { return {2, 0xF800u, 0x07E0u, 0x001Fu, 0}; }

// Whether masks are contiguous, non-overlapping and fit the byte count.
bool IsValidFormat(const PixelFormat& format);

// Whether the layout is A8R8G8B8 or X8R8G8B8 (copyable as words).
bool IsArgbWords(const PixelFormat& format);

std::uint32_t ReadPixel(const std::uint8_t* p, int bytes);
void WritePixel(std::uint8_t* p, int bytes, std::uint32_t value);

std::uint32_t ToArgb(std::uint32_t pixel, const PixelFormat& format);
std::uint32_t FromArgb(std::uint32_t argb, const PixelFormat& format);

// Converts `count` pixels of a row to A8R8G8B8 words.
void RowToArgb(const std::uint8_t* src, const PixelFormat& format, int count, std::uint32_t* out);
// Writes `count` A8R8G8B8 words into a row of the given layout.
void RowFromArgb(const std::uint32_t* argb, const PixelFormat& format, int count, std::uint8_t* dst);

}  // namespace dm::raster
