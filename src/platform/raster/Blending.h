// Colour arithmetic on A8R8G8B8 words: the texture-stage operations, the
// frame-buffer blend (result = src × SRCBLEND + dest × DESTBLEND, saturated),
// and reading and writing the target formats.
#pragma once

#include <cstdint>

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

}  // namespace dm::raster
