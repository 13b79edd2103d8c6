#include "pictures/ExitArt.h"

#include <algorithm>
#include <cmath>

namespace artgen::exitart {

Canvas Aura(Rgba inner, Rgba outer, std::uint32_t seed, float density) {
  Canvas c(kSize, kSize);
  Frame f = SquareFrame();
  c.Shade(f, [&](float x, float y, Rgba& p) {
    // Warped noise: curling wisps rather than blobs.
    float wx = paint::Fbm(x * 2.2f, y * 2.2f, 3, seed) - 0.5f, wy = paint::Fbm(x * 2.2f + 7, y * 2.2f, 3, seed + 1) - 0.5f;
    float smoke = paint::Fbm(x * 3 + wx * 2.5f, y * 3 + wy * 2.5f, 5, seed + 2);
    float r = std::hypot(x, y);
    float t = Smooth(0.05f, 1.0f, r + 0.35f * (smoke - 0.5f));
    p = Mix(inner, outer, t);
    p = Scale(p, 0.75f + 0.5f * smoke);
    // A round cloud rather than a square: thinning well before the edges.
    p.a = density * (0.75f + 0.25f * Smooth(0.3f, 0.7f, smoke)) * Smooth(1.02f, 0.5f, r + 0.25f * (smoke - 0.5f));
  });
  return c;
}

void DropShadow(Canvas& c, const Mask& cover, float radius, float opacity) {
  Mask s = cover;
  paint::Blur(s, radius);
  for (size_t k = 0; k < s.Data().size(); ++k) {
    Rgba& p = c.Data()[k];
    float a = s.Data()[k] * opacity;
    p = paint::Over({0.01f, 0.01f, 0.03f, a}, p);
  }
}

void Bloom(Canvas& c, const Mask& light, Rgba halo, Rgba core, float radius, float gain) {
  c.AddLight(paint::Glow(light, radius), halo, gain);
  c.AddLight(paint::Glow(light, radius * 4), halo, gain * 0.6f);
  c.Paint(light, core);
}

float Detail(float x, float y, std::uint32_t seed, float scale) {
  return paint::Fbm(x * scale, y * scale, 7, seed, 0.55f);
}

void FadeEdges(Canvas& c) {
  const int w = c.Width(), h = c.Height();
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float x = (i + 0.5f) / w * 2 - 1, y = (j + 0.5f) / h * 2 - 1;
      float r = std::max(std::hypot(x, y) * 0.8f, std::max(std::fabs(x), std::fabs(y)));
      c.At(i, j).a *= Smooth(1.0f, 0.78f, r);
    }
}

Bytes Finish(Canvas& c, std::uint32_t seed) {
  paint::Grain(c, 0.012f, seed);
  return EncodeDds(c, DdsFormat::Dxt5);
}

}  // namespace artgen::exitart
