// The scene camera, so pictures can be painted where the 3D objects land: eye
// (0, 4, -10) looking at (0, 3, 0), vertical field of view 3.141592/4 on 4:3,
// near 1, far 1000, left-handed, results in layout units (1024 x 768).
#pragma once

namespace artgen {

struct Projected {
  float x, y;   // layout units
  float depth;  // distance along the view direction, world units
};

Projected ProjectToLayout(float x, float y, float z);

// World units per layout unit near a point (for sizing painted objects).
float LayoutUnitsPerWorldUnit(float x, float y, float z);

}  // namespace artgen
