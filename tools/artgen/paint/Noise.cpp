/*
 * Builds noise from a stateless hash of whole lattice points. The value functions blend the four
 * hashed corners of a cell, and the fractal ones add up octaves of them, divided by the total
 * weight to stay within 0..1. That division needs at least one octave. Each octave shifts the seed
 * so that its pattern differs.
 */
#include "paint/Noise.h"

#include <cmath>

namespace artgen::paint {
namespace {

std::uint32_t Mix32(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// Its slope and curvature are zero at 0 and 1, so neighbouring cells join without visible creases.
inline float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

inline int Wrap(int v, int period) {
  int m = v % period;
  return m < 0 ? m + period : m;
}

}  // namespace

float Hash2(int x, int y, std::uint32_t seed) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  // Keeping the top 24 bits lets the float hold the number exactly; rounding a full 32-bit value
  // could reach 1.
  return static_cast<float>(Mix32(h) >> 8) * (1.0f / 16777216.0f);
}

float ValueNoise(float x, float y, std::uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = Fade(x - fx), ty = Fade(y - fy);
  float a = Hash2(ix, iy, seed), b = Hash2(ix + 1, iy, seed);
  float c = Hash2(ix, iy + 1, seed), d = Hash2(ix + 1, iy + 1, seed);
  float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

float ValueNoiseTiled(float x, float y, int periodX, int periodY, std::uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = Fade(x - fx), ty = Fade(y - fy);
  // Wrapping happens before hashing, so both sides of a seam share corners: with period 4, x = 3.5
  // blends columns 3 and 0, as does x = -0.5.
  int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
  int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
  float a = Hash2(x0, y0, seed), b = Hash2(x1, y0, seed);
  float c = Hash2(x0, y1, seed), d = Hash2(x1, y1, seed);
  float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

float Fbm(float x, float y, int octaves, std::uint32_t seed, float gain) {
  float sum = 0, weight = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // A small rotation between octaves keeps the lattice from showing.
    float rx = x * 0.8f - y * 0.6f, ry = x * 0.6f + y * 0.8f;
    // The first octave uses the plain coordinates, later ones the rotated pair; x and y themselves
    // are only scaled.
    sum += ValueNoise(i ? rx : x, i ? ry : y, seed + 101u * static_cast<std::uint32_t>(i)) * weight;
    total += weight;
    weight *= gain;
    x *= 2.03f;
    y *= 2.03f;
  }
  return sum / total;
}

float FbmTiled(float x, float y, int periodX, int periodY, int octaves, std::uint32_t seed, float gain) {
  float sum = 0, weight = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoiseTiled(x, y, periodX, periodY, seed + 101u * static_cast<std::uint32_t>(i)) * weight;
    total += weight;
    weight *= gain;
    // The step must be exactly 2, with the periods doubled alongside: period 4 becomes 8 cells in
    // the next octave, which is still 4 in the caller's units.
    x *= 2;
    y *= 2;
    periodX *= 2;
    periodY *= 2;
  }
  return sum / total;
}

float Ridged(float x, float y, int octaves, std::uint32_t seed) {
  float sum = 0, weight = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Folds the noise at its middle: 0.5 gives 1, while 0 and 1 give 0. Squaring then narrows the
    // ridge, so 0.75 gives 0.5 and adds only 0.25.
    float n = 1 - std::fabs(ValueNoise(x, y, seed + 57u * static_cast<std::uint32_t>(i)) * 2 - 1);
    sum += n * n * weight;
    total += weight;
    weight *= 0.5f;
    x *= 2.07f;
    y *= 2.07f;
  }
  return sum / total;
}

}  // namespace artgen::paint
