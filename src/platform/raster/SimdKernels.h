// Eight-pixels-at-a-time versions of the hottest loops, for processors with
// AVX2 (chosen at run time). Each gives exactly the results of its scalar
// counterpart; tests compare them on random inputs.
#pragma once

#include <cstdint>

#include "platform/raster/RasterTypes.h"

namespace dm::raster::simd {

// Whether the kernels below may be called on this processor.
bool Available();

// AffinePositions for power-of-two WRAP and for CLAMP/BORDER (other modes
// go the scalar way inside). Same results.
void AffinePositions(std::int64_t start, std::int64_t step, int size, Address mode, int n, std::int32_t* out);

// The perspective steps of a span: q[i] = 1 / (r0 + dr × i), 0 where that
// is 0; and positions NormalizePosition(TexelPosition((c0 + dc × i) × q[i],
// size), size, mode) for power-of-two WRAP and CLAMP/BORDER (other modes go
// the scalar way inside). Same results as the scalar loops.
void Reciprocals(float r0, float dr, int n, float* q);
void PerspectivePositions(float c0, float dc, const float* q, int size, Address mode, int n, std::int32_t* out);

// Bilinear samples at normalised positions (see NormalizePosition) of a
// texture whose sides are powers of two where they wrap; each axis either
// clamps or wraps. Same results as SamplePositionsPlain.
void SampleLinear(const std::uint32_t* texels, int width, int height, bool clampU, bool clampV,
                  const std::int32_t* px, const std::int32_t* py, int count, std::uint32_t* out);

// Point samples at normalised positions, with the same addressing limits as
// SampleLinear. Same results as SamplePositionsPlain.
void SamplePoint(const std::uint32_t* texels, int width, int height, bool clampU, bool clampV,
                 const std::int32_t* px, const std::int32_t* py, int count, std::uint32_t* out);

// out[i] = lerp(a[i], b[i], f) per channel ((a × (256 − f) + b × f) >> 8), f 0..255.
void LerpRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t f, int count, std::uint32_t* out);
// out[i] = lerp(row[x0[i]], row[x0[i] + 1], fx[i]) per channel. The row
// must be readable for kRowSlack words past the last pair used.
constexpr int kRowSlack = 8;
void LerpGather(const std::uint32_t* row, const std::int32_t* x0, const std::int32_t* fx, int count,
                std::uint32_t* out);
// The same with x0 and fx taken from positions: x0 = (px[i] >> 8) − first,
// fx = px[i] & 255 (same slack).
void LerpPositions(const std::uint32_t* row, const std::int32_t* px, std::int32_t first, int count,
                   std::uint32_t* out);
// LerpPositions for the positions of an affine span, worked out in
// registers: q = (start + i × step) >> 16, then clamped to −256..span or,
// when wrapping, less `base` (the row is addressed with wrapping beyond its
// end). |step| must be at most 2^25 and start >> 16 within ±2^30.
void LerpAffine(const std::uint32_t* row, std::int32_t first, std::int64_t start, std::int64_t step,
                std::int64_t base, bool clamp, std::int32_t span, int count, std::uint32_t* out);

// Whether all py[i] are equal; if so, the smallest and largest px[i] >> 8.
// py null: the caller knows they are.
bool RowRange(const std::int32_t* px, const std::int32_t* py, int count, std::int32_t* lo, std::int32_t* hi);

// out[i] = colour of colour[i], alpha a[i] × b[i] (Mul255 of the alpha
// bytes): the Faded and Masked stage programs.
void AlphaProduct(const std::uint32_t* colour, const std::uint32_t* a, const std::uint32_t* b, int count,
                  std::uint32_t* out);

// Depth test LESSEQUAL against a 16-bit buffer for z0 + dz × i, i < count:
// mask[i] = passed; passing depths are written when `write`. Returns the
// number that passed. Same quantisation as QuantizeDepth.
int DepthLessEqual16(float z0, float dz, std::uint16_t* depth, bool write, int count, std::uint8_t* mask);

// The X8R8G8B8 blends of BlendSpanX8 for SRCALPHA/INVSRCALPHA, ONE/ONE,
// SRCALPHA/ONE and DESTCOLOR/ONE; mask null means every pixel.
void BlendAlpha(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
void BlendAdd(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
void BlendAddByAlpha(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
void BlendBrighten(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);

// A perspective span whose colour is one bilinear texture (the Texture stage
// program), blended into X8R8G8B8 pixels: reciprocals, positions, samples and
// blend of each eight pixels stay in registers. The same results as
// Reciprocals, PerspectivePositions, SampleLinear and BlendSpanX8 in turn.
// For textures where TexturedSpanFits.
struct TexturedSpan {
  float r0, dr;  // rhw at the first pixel and its step
  float u0, du, v0, dv;  // the coordinates times rhw, likewise
  const std::uint32_t* texels;
  int width, height;
  Address addressU, addressV;
};
enum class SpanBlend : std::uint8_t { Replace, Alpha, Add, AddByAlpha, Brighten };
bool TexturedSpanFits(const Texture& texture, Address addressU, Address addressV);
void ShadeTexturedSpan(const TexturedSpan& span, SpanBlend blend, int count, std::uint32_t* dest);

}  // namespace dm::raster::simd
