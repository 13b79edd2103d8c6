// The outdoor ground seen through the program's camera. Earth and grass are
// textured on the flat ground plane under each point of the picture, so they
// keep one size on the ground and shrink with distance (no streaks fanning out
// of the vanishing point), and tufts of grass are scattered by place on that
// plane, so any extent of a picture gets the same tufts where they overlap.
#pragma once

#include <cstdint>

#include "pictures/Common.h"

namespace artgen::ground {

// The ground plane under a layout point below the horizon: world x and z, and
// layout units per world unit there.
struct Spot {
  float x, z, scale;
};
Spot At(float x, float y);

// The colours of a meadow at night.
struct MeadowLook {
  Rgba grass = Hex(0x16273a);
  Rgba earth = Hex(0x1b1b2c);
  Rgba lit = Hex(0x24395a);  // moonlit patches
  Rgba far = Hex(0x2a3560);  // what distance fades it to
  std::uint32_t seed = 1;
};
// The meadow's colour at a layout point; pixel = one pixel in layout units
// (finer detail than that is left out rather than left to flicker).
Rgba Meadow(float x, float y, float pixel, const MeadowLook& look);

// Where a point of the ground plane lands: layout x, y and layout units per
// world unit there.
struct OnScreen {
  float x, y, scale;
};
OnScreen Project(float wx, float wz);

// Detail of PaintTufts: one tuft's blades stamped into a mask.
void StampTuft(Mask& blades, const Frame& f, float wx, float wz, float height, float spread, std::uint32_t seed);
// And its colouring over the canvas.
void ColourTufts(Canvas& c, const Frame& f, const Mask& blades, const MeadowLook& look);

// Tufts of grass on the ground between world depths zNear and zFar, dense
// where a slow noise says so; open(x, y) in layout units says where tufts may
// grow (1) or not (0: paths, under something). Moonlit tips, darker and bluer
// with distance like the meadow.
template <class Open>
void PaintTufts(Canvas& c, const Frame& f, float zNear, float zFar, float density, const MeadowLook& look, Open open) {
  Mask blades(c.Width(), c.Height());
  const float left = f.X(0), right = f.X(c.Width() - 1);
  // Rows of ground a little deeper each step, cells a fixed width on the ground.
  int row = 0;
  for (float z = -3.0f; z < zFar; ++row) {
    const float dz = 0.09f + 0.02f * (z + 3);
    if (z >= zNear) {
      const float cell = 0.16f, scale = Project(0, z).scale;
      const int n0 = static_cast<int>(std::floor((left - 512) / scale / cell)) - 2;
      const int n1 = static_cast<int>(std::ceil((right - 512) / scale / cell)) + 2;
      for (int n = n0; n <= n1; ++n) {
        float wx = (n + paint::Hash2(n, row, look.seed)) * cell, wz = z + paint::Hash2(n, row, look.seed + 1) * dz;
        float clump = Smooth(0.3f, 0.62f, paint::Fbm(wx / 1.6f, wz / 1.6f, 3, look.seed + 2));
        if (paint::Hash2(n, row, look.seed + 3) > density * clump) continue;
        float h = 0.07f + 0.26f * std::pow(paint::Hash2(n, row, look.seed + 4), 2.0f);
        StampTuft(blades, f, wx, wz, h, 0.5f + paint::Hash2(n, row, look.seed + 5),
                  look.seed * 7919u + static_cast<std::uint32_t>(n * 131 + row));
      }
    }
    z += dz;
  }
  Mask allowed = MaskOf(c.Width(), c.Height(), f, open);
  for (size_t k = 0; k < blades.Data().size(); ++k) blades.Data()[k] *= allowed.Data()[k];
  ColourTufts(c, f, blades, look);
}

}  // namespace artgen::ground
