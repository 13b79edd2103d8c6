// Arithmetic on the 8-bit channels of A8R8G8B8 words, shared by the stage
// combiner, the frame-buffer blend and the kernels.
#pragma once

#include <cstdint>

namespace dm::raster {

inline std::uint32_t Channel(std::uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// a × b / 255, rounded to nearest.
inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) {
  std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

inline std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// An interpolated channel value rounded into 0..255 (NaN reads as 0).
inline std::uint32_t ClampChannel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint32_t>(v + 0.5f);
}

// a × f / 255 rounded, on the two 8-bit lanes of 0x00AA00BB at once.
inline std::uint32_t Mul255Lanes(std::uint32_t lanes, std::uint32_t f) {
  std::uint32_t t = lanes * f + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}
// Saturates two 9-bit lane sums to 255.
inline std::uint32_t SaturateLanes(std::uint32_t sum) {
  std::uint32_t over = (sum >> 8) & 0x00010001u;
  return (sum | (over * 0xFFu)) & 0x00FF00FFu;
}

}  // namespace dm::raster
