// Colour arithmetic on A8R8G8B8 words: the texture-stage operations, the
// frame-buffer blend (result = src × SRCBLEND + dest × DESTBLEND, saturated),
// and reading and writing the target formats.
#pragma once

#include <cstdint>

#include "platform/raster/Kernels.h"
#include "platform/raster/RasterTypes.h"

namespace dm::raster {

// a × b / 255, rounded to nearest.
inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) {
  std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

inline std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Target pixels as A8R8G8B8 (X8 targets read alpha 255; R5G6B5 widens each
// channel by repeating its top bits, so white stays white).
inline std::uint32_t ExpandR5G6B5(std::uint16_t p) {
  std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}
inline std::uint16_t NarrowToR5G6B5(std::uint32_t c) {
  return static_cast<std::uint16_t>(((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu));
}

// The colour and alpha program of the texture stages, resolved for one draw.
struct StageProgram {
  int activeStages = 0;  // stages before the first disabled colour operation
  TexOp colorOp[kMaxStages];
  TexOp alphaOp[kMaxStages];
  std::uint8_t colorArg1[kMaxStages], colorArg2[kMaxStages];
  std::uint8_t alphaArg1[kMaxStages], alphaArg2[kMaxStages];
  std::uint32_t factor = 0xFFFFFFFFu;
};

StageProgram MakeStageProgram(const PipelineState& state);

// Runs the stage cascade for one pixel. tex[s] is the sample of stage s
// (opaque white for a stage without texture).
std::uint32_t CombineStages(const StageProgram& program, std::uint32_t diffuse, const std::uint32_t* tex);

// The frame-buffer blend for one pixel.
std::uint32_t BlendPixel(BlendFactor srcFactor, BlendFactor destFactor, std::uint32_t src, std::uint32_t dest);

// Stage programs the scenes draw most, recognised so whole spans can be
// combined without the general cascade. Results equal CombineStages exactly.
enum class Combiner : std::uint8_t {
  Generic,
  Texture,         // colour and alpha of texture 0
  Diffuse,         // colour and alpha of the diffuse colour
  Faded,           // colour of texture 0, alpha texture 0 × diffuse
  Tinted,          // texture 0 × diffuse, colour and alpha
  Masked,          // colour of texture 0, alpha texture 0 × texture 1
  MaskedByColour,  // colour of texture 1, alpha texture 0 × texture 1
  GlowTexture,     // colour texture 0 × diffuse, alpha of texture 0
  GlowDiffuse,     // colour texture 0 × diffuse, alpha of the diffuse colour
  CrossFade,       // colour texture 1 × A + texture 0 × (1 − A), A the factor's alpha; alpha of texture 0
  Vapour,          // colour of the diffuse colour, alpha texture 0 × diffuse
  SecondAlpha,     // colour of texture 0, alpha of texture 1
};
Combiner Classify(const StageProgram& program);
// Whether the second stage keeps the colour and multiplies the alpha by its
// texture's (the masking stage the scenes leave set for later draws).
bool SecondStageMasksAlpha(const StageProgram& program);
// out[i] = colour of c[i], alpha c[i] × mask[i] (Mul255 of the alphas).
void MaskAlpha(const Kernels& kernels, const std::uint32_t* c, const std::uint32_t* mask, int count, std::uint32_t* out);
// Which inputs a combiner reads.
bool CombinerUsesDiffuse(Combiner c);

// Combines `count` pixels; tex1 may be null when the program does not read it.
void CombineSpan(const Kernels& kernels, Combiner kind, const StageProgram& program, const std::uint32_t* diffuse,
                 const std::uint32_t* tex0, const std::uint32_t* tex1, int count, std::uint32_t* out);

// Blends `count` source pixels into X8R8G8B8 destination pixels where mask is
// non-zero (mask null: all). The common factor pairs go through two-channel
// arithmetic; all give BlendPixel's results exactly.
void BlendSpanX8(const Kernels& kernels, BlendFactor srcFactor, BlendFactor destFactor, const std::uint32_t* src, std::uint32_t* dest,
                 const std::uint8_t* mask, int count);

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
