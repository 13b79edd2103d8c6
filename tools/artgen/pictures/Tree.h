// Branching silhouettes (trees, roots, dead bushes) as lists of tapered
// strokes, generated once from a seed and drawable into any frame.
#pragma once

#include <vector>

#include "pictures/Common.h"

namespace artgen {

struct Stroke {
  std::vector<Vec2> pts;
  float r0, r1;
  bool hangs = false;  // a twig hanging from its limb
};

struct Tree {
  std::vector<Stroke> strokes;
  Mask Draw(int w, int h, const Frame& f) const;
};

// Grows twigs off a limb: count children, each `length` long (shrinking by
// 0.62 a generation) over `depth` generations, bending at random. A twig
// that would point down hangs instead: thin, out from the limb and bowing
// down under its weight, its tip and its own shoots turned back up, so it
// never fans out below a bough like a root.
void Branch(Tree& tree, const Stroke& limb, int count, float length, int depth, paint::Random& rng);

// A wandering line from a to b in steps, jittered sideways by up to wobble.
std::vector<Vec2> Wander(Vec2 a, Vec2 b, int steps, float wobble, paint::Random& rng);

}  // namespace artgen
