// The renderer's span kernels behind one table, chosen once per renderer.
// Every level fills every entry; the generic level is a complete scalar
// implementation made of the reference functions below, and every other
// level gives exactly their results (the tests compare each level with them).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/raster/RasterTypes.h"

namespace dm::raster {

enum class KernelLevel : std::uint8_t { Generic, Avx2, Avx512 };

// Perspective spans whose colour is one bilinear texture (the Texture stage
// program), blended into X8R8G8B8 pixels, for textures where
// TexturedSpanFits. A TexturedDraw is what the triangles of a draw share; a
// TexturedTriangle's planes (rhw, and the coordinates times rhw) give each
// chunk of kSpanChunk pixels its values at its first pixel, at0 + dx·x +
// dy·y in double, as the general path does; the pixels of a chunk step from
// there in float.
struct TexturedDraw {
  const std::uint32_t* texels;
  int width, height;
  Address addressU, addressV;
  std::uint8_t* pixels;  // the target's row 0
  int pitch;             // bytes per row
};
struct TexturedTriangle {
  double at0[3], dx[3], dy[3];  // rhw, u·rhw, v·rhw
  int firstRow, rowCount;       // its rows in the list handed over with it
};
constexpr int kSpanChunk = 64;
// The pixels [x0, x1) of row y.
struct SpanRow {
  int y, x0, x1;
};
enum class SpanBlend : std::uint8_t { Replace, Alpha, Add, AddByAlpha, Brighten };
// Each side clamps, or wraps with a power-of-two size.
bool TexturedSpanFits(const Texture& texture, Address addressU, Address addressV);

// Row buffers handed to the lerp kernels must be readable this many words
// past the last pair used.
constexpr int kRowSlack = 8;

// Spans of screen-aligned quads (affine, one texture row each): every pixel's
// colour is bilinear along a row of texels mixed once for the span's row, as
// lerpAffine samples it, or the nearest texel of the row (`point`); its alpha
// times a constant (`faded`), then times a second such texture's alpha
// (`masked`, whose colour it then takes with `secondColour`); blended into
// X8R8G8B8 pixels. A texture steps at most 2^26 units a pixel.
struct AffineTexture {
  const std::uint32_t* mixed;  // the row's columns from `first`
  std::int32_t first;
  std::int64_t step, base;
  bool clamp, point;
  std::int32_t span;
};
struct AffineSpan {
  AffineTexture texture[2];
  bool faded, masked, secondColour;
  std::uint32_t fade;  // 0..255
  SpanBlend blend;
};
// At most 64 pixels, 32 where a texture steps more than kAffineNearStep;
// where `mask` is not null only the pixels whose byte is non-zero are
// written (it must be readable to `count` rounded up to 8).
constexpr std::int64_t kAffineNearStep = std::int64_t{1} << 25;
struct AffineRun {
  std::int64_t start[2];
  int count;
  std::uint32_t* dest;
  const std::uint8_t* mask;
};

// Which two source columns each pixel of a destination row mixes, and by how
// much: a stretch's horizontal step, worked out once for all its rows. Pixel
// i mixes columns c = first[i / 8] + offset[i] and c + 1 by weight[i] / 256;
// offset and weight run on to a whole block of eight.
struct ColumnPlan {
  static constexpr int kBlock = 8;
  int count = 0;
  std::int32_t reach = 0;  // the greatest offset
  std::vector<std::int32_t> first, offset, weight;
};
// The plan of columns x0[i] with weights fx[i] (0..255).
ColumnPlan PlanColumns(const std::int32_t* x0, const std::int32_t* fx, int count);
// Rows handed to lerpColumns must be readable this many words past the last
// pair used.
constexpr int kColumnSlack = 16;

// A small triangle's coverage over a box of pixels: each edge function less
// its threshold (a pixel is covered where all three are >= 0) at the box's
// top-left pixel, and what it gains a pixel right and a row down. The
// triangle's own extent below kSmallTriangleWidth × kSmallTriangleHeight
// pixels keeps every value within the box, and the lanes past its right
// side up to a block of eight, exact in 32 bits.
constexpr int kSmallTriangleWidth = 32, kSmallTriangleHeight = 128;
struct SmallTriangle {
  std::int32_t at[3], stepX[3], stepY[3];
  int left, top, width, height;  // width at most kSmallTriangleWidth
};

struct Kernels {
  KernelLevel level;
  // Pixels the kernels work on together (a power of two): a count rounded up
  // to a multiple costs no more, the lanes past the end being worked out like
  // the others. 1: any count, exactly.
  int block;
  // Normalised positions (start + i × step) >> 16 of an affine span.
  void (*affinePositions)(std::int64_t start, std::int64_t step, int size, Address mode, int n, std::int32_t* out);
  // q[i] = 1 / (r0 + dr × i), 0 where that is 0.
  void (*reciprocals)(float r0, float dr, int n, float* q);
  // NormalizePosition(TexelPosition((c0 + dc × i) × q[i], size), size, mode).
  void (*perspectivePositions)(float c0, float dc, const float* q, int size, Address mode, int n, std::int32_t* out);
  // Bilinear and point samples at normalised positions; each axis clamps or
  // wraps (power-of-two sides).
  void (*sampleLinear)(const std::uint32_t* texels, int width, int height, bool clampU, bool clampV,
                       const std::int32_t* px, const std::int32_t* py, int count, std::uint32_t* out);
  void (*samplePoint)(const std::uint32_t* texels, int width, int height, bool clampU, bool clampV,
                      const std::int32_t* px, const std::int32_t* py, int count, std::uint32_t* out);
  // out[i] = LerpTexel(a[i], b[i], f).
  void (*lerpRows)(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t f, int count, std::uint32_t* out);
  // out[i] = LerpTexel(row[c], row[c + 1], weight[i]) | set, for the columns
  // c of the plan.
  void (*lerpColumns)(const std::uint32_t* row, const ColumnPlan& plan, std::uint32_t set, std::uint32_t* out);
  // The same with x0 = (px[i] >> 8) − first, fx = px[i] & 255.
  void (*lerpPositions)(const std::uint32_t* row, const std::int32_t* px, std::int32_t first, int count,
                        std::uint32_t* out);
  // lerpPositions for the positions of an affine span: q = (start + i × step)
  // >> 16, clamped to −256..span or, when wrapping, less `base`. |step| at
  // most 2^25, start >> 16 within ±2^30.
  void (*lerpAffine)(const std::uint32_t* row, std::int32_t first, std::int64_t start, std::int64_t step,
                     std::int64_t base, bool clamp, std::int32_t span, int count, std::uint32_t* out);
  // Whether all py[i] are equal (py null: known); if so the least and
  // greatest px[i] >> 8.
  bool (*rowRange)(const std::int32_t* px, const std::int32_t* py, int count, std::int32_t* lo, std::int32_t* hi);
  // out[i] = colour of colour[i], alpha Mul255 of the alphas of a[i] and b[i].
  void (*alphaProduct)(const std::uint32_t* colour, const std::uint32_t* a, const std::uint32_t* b, int count,
                       std::uint32_t* out);
  // LESSEQUAL against 16-bit depths for z0 + dz × i: mask[i] = passed,
  // passing depths written when `write`; returns how many passed.
  int (*depthLessEqual16)(float z0, float dz, std::uint16_t* depth, bool write, int count, std::uint8_t* mask);
  // The X8R8G8B8 blends SRCALPHA/INVSRCALPHA, ONE/ONE, SRCALPHA/ONE and
  // DESTCOLOR/ONE where mask is non-zero (null: all).
  void (*blendAlpha)(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
  void (*blendAdd)(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
  void (*blendAddByAlpha)(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
  void (*blendBrighten)(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
  // The rows of textured triangles of one draw, in order: where two of them
  // share a pixel, the later one blends over the earlier. The rows of one
  // triangle never share a pixel, so its pixels may be done in any order.
  void (*shadeTexturedTriangles)(const TexturedDraw& draw, SpanBlend blend, const TexturedTriangle* triangles,
                                 int count, const SpanRow* rows);
  // Every run of an AffineSpan, in order (the spans of one row, chunk by chunk).
  void (*shadeAffineRuns)(const AffineSpan& span, const AffineRun* runs, int runCount);
  // The covered pixels of each row of the box, top to bottom, rows with none
  // left out; returns how many rows were written (at most its height). Rows
  // past those may be overwritten: `rows` holds kSmallTriangleHeight.
  int (*smallTriangleRows)(const SmallTriangle& triangle, SpanRow* rows);
};

// Every entry of the table after `level` and `block`, as (field, function):
// each level fills each field with its function of that name (the generic
// level with reference::), and the tests check them all from this list.
#define DM_KERNEL_ENTRIES(X)                        \
  X(affinePositions, AffinePositions)               \
  X(reciprocals, Reciprocals)                       \
  X(perspectivePositions, PerspectivePositions)     \
  X(sampleLinear, SampleLinear)                     \
  X(samplePoint, SamplePoint)                       \
  X(lerpRows, LerpRows)                             \
  X(lerpColumns, LerpColumns)                       \
  X(lerpPositions, LerpPositions)                   \
  X(lerpAffine, LerpAffine)                         \
  X(rowRange, RowRange)                             \
  X(alphaProduct, AlphaProduct)                     \
  X(depthLessEqual16, DepthLessEqual16)             \
  X(blendAlpha, BlendAlpha)                         \
  X(blendAdd, BlendAdd)                             \
  X(blendAddByAlpha, BlendAddByAlpha)               \
  X(blendBrighten, BlendBrighten)                   \
  X(shadeTexturedTriangles, ShadeTexturedTriangles) \
  X(shadeAffineRuns, ShadeAffineRuns)               \
  X(smallTriangleRows, SmallTriangleRows)

// The table of a level; the generic one where this build or processor lacks it.
const Kernels& KernelsAt(KernelLevel level);
bool KernelLevelAvailable(KernelLevel level);
// The fastest level available here.
KernelLevel BestKernelLevel();

// The generic level's functions, one pixel at a time.
namespace reference {
void AffinePositions(std::int64_t start, std::int64_t step, int size, Address mode, int n, std::int32_t* out);
void Reciprocals(float r0, float dr, int n, float* q);
void PerspectivePositions(float c0, float dc, const float* q, int size, Address mode, int n, std::int32_t* out);
void SampleLinear(const std::uint32_t* texels, int width, int height, bool clampU, bool clampV, const std::int32_t* px,
                  const std::int32_t* py, int count, std::uint32_t* out);
void SamplePoint(const std::uint32_t* texels, int width, int height, bool clampU, bool clampV, const std::int32_t* px,
                 const std::int32_t* py, int count, std::uint32_t* out);
void LerpRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t f, int count, std::uint32_t* out);
void LerpColumns(const std::uint32_t* row, const ColumnPlan& plan, std::uint32_t set, std::uint32_t* out);
void LerpPositions(const std::uint32_t* row, const std::int32_t* px, std::int32_t first, int count, std::uint32_t* out);
void LerpAffine(const std::uint32_t* row, std::int32_t first, std::int64_t start, std::int64_t step, std::int64_t base,
                bool clamp, std::int32_t span, int count, std::uint32_t* out);
bool RowRange(const std::int32_t* px, const std::int32_t* py, int count, std::int32_t* lo, std::int32_t* hi);
void AlphaProduct(const std::uint32_t* colour, const std::uint32_t* a, const std::uint32_t* b, int count,
                  std::uint32_t* out);
int DepthLessEqual16(float z0, float dz, std::uint16_t* depth, bool write, int count, std::uint8_t* mask);
void BlendAlpha(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
void BlendAdd(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
void BlendAddByAlpha(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
void BlendBrighten(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count);
void ShadeTexturedTriangles(const TexturedDraw& draw, SpanBlend blend, const TexturedTriangle* triangles, int count,
                            const SpanRow* rows);
void ShadeAffineRuns(const AffineSpan& span, const AffineRun* runs, int runCount);
int SmallTriangleRows(const SmallTriangle& triangle, SpanRow* rows);
}  // namespace reference

}  // namespace dm::raster
