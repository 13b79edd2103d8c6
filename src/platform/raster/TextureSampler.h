// Texture sampling. Coordinates follow Direct3D: texel centres sit at
// half-integers, so a coordinate u samples at u × width − 0.5 in texel units.
// WRAP repeats at every integer, MIRROR every other integer flipped, CLAMP
// (and BORDER, which this renderer treats as CLAMP) takes the edge texel.
#pragma once

#include <cstdint>

#include "platform/raster/RasterTypes.h"

namespace dm::raster {

// One texel, the plain way: used by the reference path and by tests.
std::uint32_t SampleTexel(const Texture& texture, Address addressU, Address addressV, Filter filter, float u,
                          float v);

// `count` texels at (u[i], v[i]) into out[i]. Same results as SampleTexel.
void SampleSpan(const Texture& texture, Address addressU, Address addressV, Filter filter, const float* u,
                const float* v, int count, std::uint32_t* out);

// The bilinear mix of four A8R8G8B8 texels with 8-bit weights fx, fy (0..255):
// two channels per multiply, truncating.
inline std::uint32_t Bilerp(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11,
                            std::uint32_t fx, std::uint32_t fy) {
  auto lerp = [](std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    std::uint32_t g = 256 - f;
    std::uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
  };
  return lerp(lerp(c00, c10, fx), lerp(c01, c11, fx), fy);
}

}  // namespace dm::raster
