// The program's scene camera (scenes/SceneCamera.h) on the 4:3 stage, so
// pictures can be painted where the 3D objects land: left-handed, results in
// layout units (1024 x 768).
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
