// Value noise and its fractal sums. Every function is pure: the same
// coordinates and seed always give the same value, on any thread.
#pragma once

#include <cstdint>

namespace artgen::paint {

// Smoothly interpolated lattice noise in [0, 1]; lattice spacing 1.
float ValueNoise(float x, float y, std::uint32_t seed);
// The same, periodic: repeats every periodX along x and periodY along y
// (whole lattice cells), so a texture filled with it wraps without a seam.
float ValueNoiseTiled(float x, float y, int periodX, int periodY, std::uint32_t seed);

// Fractal sum of octaves (each twice the frequency, `gain` times the weight),
// normalised to [0, 1].
float Fbm(float x, float y, int octaves, std::uint32_t seed, float gain = 0.5f);
float FbmTiled(float x, float y, int periodX, int periodY, int octaves, std::uint32_t seed, float gain = 0.5f);
// Ridged variant (sharp creases where the noise crosses its middle): cracks, veins, bark.
float Ridged(float x, float y, int octaves, std::uint32_t seed);

// Uniform hash of a lattice point in [0, 1).
float Hash2(int x, int y, std::uint32_t seed);

}  // namespace artgen::paint
