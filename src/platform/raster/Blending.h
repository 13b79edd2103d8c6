// The frame-buffer blend (result = src × SRCBLEND + dest × DESTBLEND,
// saturated) on A8R8G8B8 words, and reading and writing the target formats.
#pragma once

#include <cstdint>

#include "platform/raster/ChannelMath.h"
#include "platform/raster/Kernels.h"
#include "platform/raster/RasterTypes.h"

namespace dm::raster {

// Target pixels as A8R8G8B8 (X8 targets read alpha 255; R5G6B5 widens each
// channel by repeating its top bits, so white stays white).
inline std::uint32_t ExpandR5G6B5(std::uint16_t p) {
  std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}
inline std::uint16_t NarrowToR5G6B5(std::uint32_t c) {
  return static_cast<std::uint16_t>(((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu));
}

// The frame-buffer blend for one pixel.
std::uint32_t BlendPixel(BlendFactor srcFactor, BlendFactor destFactor, std::uint32_t src, std::uint32_t dest);

// The kernels' blend for a factor pair (SRCALPHA/INVSRCALPHA, ONE/ONE,
// SRCALPHA/ONE, DESTCOLOR/ONE); false for any other pair.
bool KernelBlendOf(BlendFactor srcFactor, BlendFactor destFactor, SpanBlend* blend);

// Blends `count` source pixels into X8R8G8B8 destination pixels where mask is
// non-zero (mask null: all). The common factor pairs go through two-channel
// arithmetic; all give BlendPixel's results exactly.
void BlendSpanX8(const Kernels& kernels, BlendFactor srcFactor, BlendFactor destFactor, const std::uint32_t* src,
                 std::uint32_t* dest, const std::uint8_t* mask, int count);

// One X8R8G8B8 pixel of each blend the kernels specialise, in two-lane
// arithmetic (dest read as opaque; the result is opaque).
inline std::uint32_t BlendAlphaPixel(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t a = s >> 24;
  if (a == 255) return s | 0xFF000000u;
  if (a == 0) return d | 0xFF000000u;
  std::uint32_t rb = SaturateLanes(Mul255Lanes(s & 0x00FF00FFu, a) + Mul255Lanes(d & 0x00FF00FFu, 255 - a));
  std::uint32_t g = SaturateLanes(Mul255Lanes((s >> 8) & 0xFFu, a) + Mul255Lanes((d >> 8) & 0xFFu, 255 - a));
  return 0xFF000000u | rb | (g << 8);
}
inline std::uint32_t BlendAddPixel(std::uint32_t s, std::uint32_t d) {
  std::uint32_t rb = SaturateLanes((s & 0x00FF00FFu) + (d & 0x00FF00FFu));
  std::uint32_t g = SaturateLanes(((s >> 8) & 0xFFu) + ((d >> 8) & 0xFFu));
  return 0xFF000000u | rb | (g << 8);
}
inline std::uint32_t BlendAddByAlphaPixel(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t a = s >> 24;
  std::uint32_t rb = SaturateLanes(Mul255Lanes(s & 0x00FF00FFu, a) + (d & 0x00FF00FFu));
  std::uint32_t g = SaturateLanes(Mul255Lanes((s >> 8) & 0xFFu, a) + ((d >> 8) & 0xFFu));
  return 0xFF000000u | rb | (g << 8);
}
// src × dest + dest per channel, saturated.
inline std::uint32_t BlendBrightenPixel(std::uint32_t s, std::uint32_t d) {
  auto channel = [](std::uint32_t x, std::uint32_t y) {
    std::uint32_t v = Mul255(x, y) + y;
    return v > 255 ? 255u : v;
  };
  return 0xFF000000u | (channel((s >> 16) & 0xFFu, (d >> 16) & 0xFFu) << 16) |
         (channel((s >> 8) & 0xFFu, (d >> 8) & 0xFFu) << 8) | channel(s & 0xFFu, d & 0xFFu);
}

}  // namespace dm::raster
