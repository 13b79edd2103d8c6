// Brush strokes laid one by one: hair, fur, filigree, folds. Each stroke is a
// smooth curve drawn as a tapering line, composed once over the canvas (its own
// overlapping segments do not darken each other), visiting only the pixels
// near it, so hundreds of strands stay cheap.
#pragma once

#include <vector>

#include "paint/Canvas.h"
#include "paint/Shapes.h"

namespace artgen::paint {

// A smooth curve through the control points (Catmull-Rom), `perSpan` points
// for each span between two of them; passes exactly through every point.
std::vector<Vec2> Curve(const std::vector<Vec2>& ctrl, int perSpan = 8);

// One stroke along pts, radius r0 at the start to r1 at the end (frame
// units), colour running from c0 to c1 along it (their alphas are opacities).
void PaintStroke(Canvas& c, const Frame& f, const std::vector<Vec2>& pts, float r0, float r1, const Rgba& c0,
                 const Rgba& c1);

// The same stroke added to a mask with Max (coverage × value): heights of
// ridges and strands, densities.
void StampStroke(Mask& m, const Frame& f, const std::vector<Vec2>& pts, float r0, float r1, float value = 1);

}  // namespace artgen::paint
