// Jack-o'-lanterns modelled in relief: ribbed lobes, a twisted stem, and a
// carved face whose holes show the light inside and the cut flesh of their
// lower walls. The same painter makes a lantern dark (moonlit, an ember
// inside) or blazing, so a lit picture laid over its dark twin matches it.
#pragma once

#include "paint/Relief.h"
#include "pictures/Common.h"

namespace artgen {

// A lantern's shapes in the unit square (u right, v down), laid over the
// frame's units as left + u × width, top + v × height.
struct JackOLantern {
  float left = 0, top = 0, width = 1, height = 1;
  float (*body)(float u, float v) = nullptr;  // the body and stem, negative inside
  float (*stem)(float u, float v) = nullptr;
  float (*face)(float u, float v) = nullptr;  // the carved holes
  Vec2 centre{0.5f, 0.58f};                   // the body's middle and half extents
  Vec2 radius{0.42f, 0.34f};
};

// Paints the lantern into c (only the pixels of its square are touched).
// lit: the skin glowing from inside, 0..1; faceGlow: light through the holes.
void PaintJackOLantern(Canvas& c, const Frame& f, const JackOLantern& j, const paint::Rig& rig, float lit,
                       float faceGlow);

}  // namespace artgen
