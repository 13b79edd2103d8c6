// The witch's kitchen beyond the 4:3 stage, for the wide painting: on the
// left a dresser with plates and a candle, herbs drying under the beam and a
// broom; on the right the door out with a lantern beside it, pans on a rail
// and a cobweb in the corner. Each side brings its own light, kept off the
// stage, so the stage the pack carries is the same with or without them.
#pragma once

#include "pictures/Common.h"

namespace artgen {

void PaintKitchenSides(Canvas& c, const Frame& f);

}  // namespace artgen
