// Finishing touches applied to a whole picture: colour grading, vignette and
// conversion to 8-bit with a fixed dither (no banding in the dark skies).
#pragma once

#include <cstdint>
#include <vector>

#include "paint/Canvas.h"

namespace artgen::paint {

// Lifts, gains and saturation in one pass: c' = lift + c × gain, then pulled
// towards or away from its grey by saturation (1 keeps it).
void Grade(Canvas& c, Rgba lift, Rgba gain, float saturation);
// Darkens the corners: strength 0..1 at the far corners, falling to 0 at radius inner.
void Vignette(Canvas& c, float strength, float inner = 0.5f);
// Breaks flat areas with a fine grain of the given amplitude (a painterly tooth).
void Grain(Canvas& c, float amplitude, std::uint32_t seed);

// 8-bit B, G, R, A rows, top row first; colours of fully transparent pixels
// are taken from their neighbours so filtered edges do not fringe.
std::vector<std::uint8_t> ToBgra8(const Canvas& c);
// 8-bit R, G, B rows (alpha ignored), top row first.
std::vector<std::uint8_t> ToRgb8(const Canvas& c);

}  // namespace artgen::paint
