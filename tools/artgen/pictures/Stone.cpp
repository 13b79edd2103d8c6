#include "pictures/Stone.h"

#include <algorithm>

namespace artgen {

float StoneSurface(float x, float y, float d, float carve, const StoneLook& look) {
  const float b = look.bevel;
  float h = paint::Bulge(d, b);
  h += 0.2f * b * (paint::Fbm(x / (4 * b), y / (4 * b), 4, look.seed) - 0.5f);                        // an uneven face
  h -= 0.5f * b * Smooth(0.88f, 0.97f, paint::Ridged(x / (9 * b), y / (9 * b), 3, look.seed + 1));    // cracks
  h -= 0.1f * b * Smooth(0.68f, 0.8f, paint::Fbm(x / (0.7f * b), y / (0.7f * b), 3, look.seed + 2));  // pits
  h -= 0.5f * b * Smooth(0.4f, -0.4f, carve);
  return h;
}

Rgba StoneColour(float x, float y, const paint::Vec3& n, float open, float carve, const StoneLook& look) {
  const float b = look.bevel;
  // The base is the colour the stone shows under the night sky; its own
  // colour is a lighter, greyer one, which the moon and sky then tint.
  Rgba stone = Textured(Scale(Mix(look.base, Hex(0x6a6a70), 0.6f), 1.3f), x, y, 4 * b, look.seed + 3, 0.22f);
  stone = Scale(stone, 0.85f + 0.3f * paint::Fbm(x / (0.8f * b), y / (10 * b), 3, look.seed + 4));  // rain streaks
  stone =
      Mix(stone, Hex(0x6a7058), 0.35f * Smooth(0.68f, 0.78f, paint::Fbm(x / b, y / b, 4, look.seed + 5)));  // lichen
  float damp = Smooth(look.ground - 14 * b, look.ground, y);
  float moss = look.moss * Clamp01(0.8f * Smooth(0.75f, 0.3f, open) + 0.9f * damp) *
               Smooth(0.35f, 0.65f, paint::Fbm(x / (1.5f * b), y / (1.5f * b), 4, look.seed + 6));
  stone = Mix(stone, Hex(0x26382a), Clamp01(moss));
  stone = Scale(stone, 1 - 0.45f * Smooth(0.4f, -0.4f, carve));
  Rgba col = look.rig.Light(n, stone, open, 0.1f);
  col = Add(col, Hex(0xc0d0ff), 0.07f * paint::Specular(n, look.rig.key, 10));
  // Stone stays grey under the blue night: only some of the tint survives.
  float grey = paint::Luma(col);
  col = Mix(col, {grey, grey, grey * 1.08f, col.a}, 0.35f);
  return Scale(col, 1 - 0.3f * damp);
}

}  // namespace artgen
