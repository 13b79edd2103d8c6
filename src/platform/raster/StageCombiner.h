// The texture-stage combiner: the colour and alpha program of the stages,
// resolved once per draw, run for one pixel (the general cascade) or for
// whole spans of the programs the scenes draw most.
#pragma once

#include <cstdint>

#include "platform/raster/Kernels.h"
#include "platform/raster/RasterTypes.h"

namespace dm::raster {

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

// Whether stage `stage` of the program reads its texture at all.
bool StageReadsTexture(const StageProgram& program, int stage);

// Runs the stage cascade for one pixel. tex[s] is the sample of stage s
// (opaque white for a stage without texture).
std::uint32_t CombineStages(const StageProgram& program, std::uint32_t diffuse, const std::uint32_t* tex);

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
void MaskAlpha(const Kernels& kernels, const std::uint32_t* c, const std::uint32_t* mask, int count,
               std::uint32_t* out);
// Which inputs a combiner reads.
bool CombinerUsesDiffuse(Combiner c);
bool CombinerReadsTexture(Combiner c, int stage);

// Combines `count` pixels; tex1 may be null when the program does not read it.
void CombineSpan(const Kernels& kernels, Combiner kind, const StageProgram& program, const std::uint32_t* diffuse,
                 const std::uint32_t* tex0, const std::uint32_t* tex1, int count, std::uint32_t* out);

}  // namespace dm::raster
