// Texture sampling. Coordinates follow Direct3D: texel centres sit at
// half-integers, so a coordinate u samples at u × width − 0.5 in texel units.
// WRAP repeats at every integer, MIRROR every other integer flipped, CLAMP
// (and BORDER, which this renderer treats as CLAMP) takes the edge texel.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/raster/Kernels.h"
#include "platform/raster/RasterTypes.h"

namespace dm::raster {

// Where a coordinate samples, in 1/256 texel units: floor((u × size − 0.5) × 256).
// Every sampling path goes through positions in this form, so they agree to
// the bit. Coordinates are limited to ±65536 (far beyond any the program
// makes) and NaN reads as 0, so the fixed-point value cannot overflow.
inline double ClampCoordinate(double d) {
  if (!(d == d)) return 0.0;
  return d < -65536.0 ? -65536.0 : (d > 65536.0 ? 65536.0 : d);
}
// floor for the finite, clamped values below (well inside ±2^62), without a
// library call on the hot path.
inline std::int64_t FloorToInt(double x) {
  const std::int64_t t = static_cast<std::int64_t>(x);
  return t - (x < static_cast<double>(t) ? 1 : 0);
}
inline std::int64_t TexelPosition(float u, int size) { return FloorToInt((ClampCoordinate(u) * size - 0.5) * 256.0); }

// Positions along an affine span: the first in 1/2^24 texel units, and the
// step per pixel in the same units. Position i is (start + i × step) >> 16.
inline std::int64_t FineTexelPosition(double u, int size) {
  return FloorToInt((ClampCoordinate(u) * size - 0.5) * 16777216.0);
}
inline std::int64_t FineTexelStep(double du, int size) {
  double d = ClampCoordinate(du) * size;
  d = d < -1048576.0 ? -1048576.0 : (d > 1048576.0 ? 1048576.0 : d);
  return FloorToInt(d * 16777216.0 + 0.5);
}

// A position brought into 32 bits without changing what it samples: WRAP
// and MIRROR positions reduced modulo their period, CLAMP and BORDER ones
// limited to one texel beyond either edge.
inline std::int32_t NormalizePosition(std::int64_t p, int size, Address mode) {
  const std::int64_t span = static_cast<std::int64_t>(size) * 256;
  switch (mode) {
    case Address::Wrap: {
      if ((size & (size - 1)) == 0) return static_cast<std::int32_t>(p & (span - 1));  // same, without a division
      std::int64_t m = p % span;
      return static_cast<std::int32_t>(m < 0 ? m + span : m);
    }
    case Address::Mirror: {
      std::int64_t m = p % (2 * span);
      return static_cast<std::int32_t>(m < 0 ? m + 2 * span : m);
    }
    case Address::Clamp:
    case Address::Border: break;
  }
  return static_cast<std::int32_t>(p < -256 ? -256 : (p > span ? span : p));
}

// The texel holding a position for point sampling: floor(u × size).
inline std::int32_t PointIndex(std::int32_t position) { return (position + 128) >> 8; }

// A texel index clamped to 0..last, or wrapped by masking (power-of-two sizes).
inline std::size_t AddressedIndex(std::int32_t v, std::int32_t last, bool clamp) {
  return static_cast<std::size_t>(clamp ? (v < 0 ? 0 : (v > last ? last : v)) : (v & last));
}

// One texel, the plain way: used by the reference path and by tests.
std::uint32_t SampleTexel(const Texture& texture, Address addressU, Address addressV, Filter filter, float u, float v);

// `count` texels at normalised positions (px[i], py[i]) into out[i]. The
// plain version addresses each texel the general way; the other specialises
// the common cases and gives the same results.
void SamplePositionsPlain(const Texture& texture, Address addressU, Address addressV, Filter filter,
                          const std::int32_t* px, const std::int32_t* py, int count, std::uint32_t* out);
// What the caller knows of the py[i] of a span: all equal (a screen-aligned
// span), seldom equal (a perspective span: not worth looking), or nothing.
enum class SpanRows : std::uint8_t { Unknown, Same, Varying };
void SamplePositions(const Kernels& kernels, const Texture& texture, Address addressU, Address addressV, Filter filter,
                     const std::int32_t* px, const std::int32_t* py, int count, std::uint32_t* out,
                     SpanRows rows = SpanRows::Unknown);

// Bilinear samples along an affine screen-aligned span: positions
// NormalizePosition((start + i × step) >> 16) across (start, step from
// FineTexelPosition and FineTexelStep), py for every pixel. The positions
// never go to memory. Returns false, having written nothing, where the span
// is not of the kind handled (the caller then takes SamplePositions, which
// gives the same results).
bool SampleAffineRow(const Kernels& kernels, const Texture& texture, Address addressU, Address addressV,
                     std::int64_t start, std::int64_t step, std::int32_t py, int count, std::uint32_t* out);

// The texture row for several affine spans of one screen row (start
// starts[r] and counts[r] pixels each, one step, row position py), as
// shadeAffineRuns reads it: the two rows mixed for a bilinear filter, the
// nearest row for a point one. mixed receives at most `capacity` columns and
// kRowSlack words beyond. False, having written nothing, where the spans are
// not of the kind handled (see AffineRun).
constexpr int kAffineColumns = 2064;
bool MixAffineColumns(const Kernels& kernels, const Texture& texture, Address addressU, Address addressV, Filter filter,
                      const std::int64_t* starts, const int* counts, int runs, std::int64_t step, std::int32_t py,
                      int capacity, std::uint32_t* mixed, AffineTexture* out);

// One step of the bilinear mix: (a × (256 − f) + b × f) >> 8 per channel, f
// 0..255, two channels per multiply.
inline std::uint32_t LerpTexel(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  std::uint32_t g = 256 - f;
  std::uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

// The bilinear mix of four A8R8G8B8 texels with 8-bit weights fx, fy (0..255):
// down each column first (c00 to c01, c10 to c11), then across. Every
// bilinear path keeps this order, so a row of texels mixed once serves a
// whole span.
inline std::uint32_t Bilerp(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11,
                            std::uint32_t fx, std::uint32_t fy) {
  return LerpTexel(LerpTexel(c00, c01, fy), LerpTexel(c10, c11, fy), fx);
}

}  // namespace dm::raster
