// Weathered stone modelled in relief under the moon: bevelled edges, a
// pitted face with cracks and chips, carving cut into it, moss and lichen
// gathering in the hollows and towards the ground, rain streaks down it.
#pragma once

#include <cmath>
#include <cstdint>

#include "paint/Relief.h"
#include "pictures/Common.h"

namespace artgen {

struct StoneLook {
  Rgba base = Hex(0x3a4060);
  float bevel = 3;      // how far in the edges round off, frame units
  float ground = 1e9f;  // the y where the stone meets the earth (moss, damp)
  float moss = 0.6f;    // how much grows on it
  std::uint32_t seed = 1;
  paint::Rig rig = MoonRig();

  static paint::Rig MoonRig() {
    paint::Rig r;
    r.keyColour = Hex(0x9ca6cc);
    r.fillColour = Hex(0x262a48);
    r.ambient = Hex(0x1e2238);
    r.rimColour = palette::kRim;
    r.rimPower = 3;
    return r;
  }
};

// The height of the stone's surface (frame units) at a point inside it.
float StoneSurface(float x, float y, float d, float carve, const StoneLook& look);
// Its colour, lit, from the relief around the point.
Rgba StoneColour(float x, float y, const paint::Vec3& n, float open, float carve, const StoneLook& look);

// Paints a stone: sdf(x, y) its outline, carve(x, y) the cut lettering or
// panels (negative inside the cuts; return a large value for none), both in
// frame units, within left..right x top..bottom.
template <class Sdf, class Carve>
void PaintStone(Canvas& c, const Frame& f, float left, float top, float right, float bottom, Sdf sdf, Carve carve,
                const StoneLook& look) {
  PaintLocal(c, f, left, top, right, bottom, [&](Canvas& piece, const Frame& local) {
    const int w = piece.Width(), h = piece.Height();
    paint::Relief r = paint::Sculpt(
        w, h, local,
        [&](float x, float y) {
          // Chips out of the edges.
          float d =
              sdf(x, y) +
              0.5f * look.bevel *
                  Smooth(0.58f, 0.75f, paint::Fbm(x / (1.5f * look.bevel), y / (1.5f * look.bevel), 3, look.seed + 7));
          return paint::ReliefSample{d, StoneSurface(x, y, d, carve(x, y), look)};
        },
        std::max(2.0f, look.bevel / local.Pixel()), look.bevel * 0.6f);
    piece.PaintFn(r.cover, local, [&](float x, float y) {
      int i = local.Column(x, w);
      int j = local.Row(y, h);
      return StoneColour(x, y, r.Normal(i, j), r.open.At(i, j), carve(x, y), look);
    });
  });
}

}  // namespace artgen
