// Blurs (three box passes: close to a Gaussian, cost independent of radius).
#pragma once

#include "paint/Canvas.h"

namespace artgen::paint {

// radius in pixels; wrap for textures that tile.
void Blur(Mask& m, float radius, bool wrap = false);
// Blurs colour weighted by alpha, so transparent pixels do not darken edges.
void Blur(Canvas& c, float radius, bool wrap = false);

// A glow: the mask blurred by radius, for AddLight.
Mask Glow(const Mask& m, float radius);

}  // namespace artgen::paint
