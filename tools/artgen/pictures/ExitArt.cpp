#include "pictures/ExitArt.h"

#include <algorithm>
#include <cmath>

namespace artgen::exitart {

Canvas Aura(Rgba inner, Rgba outer, std::uint32_t seed, float density) {
  Canvas c(kSize, kSize);
  Frame f = SquareFrame();
  c.Shade(f, [&](float x, float y, Rgba& p) {
    // Warped noise: curling wisps rather than blobs.
    float wx = paint::Fbm(x * 2.2f, y * 2.2f, 3, seed) - 0.5f,
          wy = paint::Fbm(x * 2.2f + 7, y * 2.2f, 3, seed + 1) - 0.5f;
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

// Goes over what the canvas already holds, so it belongs after the aura and before the creature.
// Mask and canvas must be the same size, as one index walks both.
void DropShadow(Canvas& c, const Mask& cover, float radius, float opacity) {
  Mask s = cover;
  paint::Blur(s, radius);
  for (size_t k = 0; k < s.Data().size(); ++k) {
    Rgba& p = c.Data()[k];
    float a = s.Data()[k] * opacity;
    p = paint::Over({0.01f, 0.01f, 0.03f, a}, p);
  }
}

float Detail(float x, float y, std::uint32_t seed, float scale) {
  return paint::Fbm(x * scale, y * scale, 7, seed, 0.55f);
}

float Brushwork(float x, float y, std::uint32_t seed) {
  float angle = 6.0f * paint::Fbm(x * 1.5f, y * 1.5f, 2, seed);
  float ca = std::cos(angle), sa = std::sin(angle);
  // Noise is sampled four times as densely across the stroke as along it (28 to 7), which draws
  // each cell out lengthwise.
  float u = x * ca + y * sa, v = -x * sa + y * ca;
  return 2 * paint::Fbm(u * 7, v * 28, 3, seed + 1) - 1;
}

Rgba Painted(const Rgba& base, float x, float y, std::uint32_t seed, float amount) {
  float stroke = Brushwork(x, y, seed);
  // At an amount of 0.1 this moves red and blue by at most 6 percent, in opposite directions.
  float temp = paint::Fbm(x * 2.5f, y * 2.5f, 3, seed + 2) - 0.5f;
  Rgba c = Scale(base, 1 + amount * stroke);
  // Warmer patches gain red, cooler ones blue: a painter's broken colour.
  c.r *= 1 + amount * 1.2f * temp;
  c.b *= 1 - amount * 1.2f * temp;
  return c;
}

void GlowingEyes(Canvas& c, const Frame& f, const Mask& eyes, const std::vector<Vec2>& centres, float radius, Rgba halo,
                 Rgba hot, Rgba rim, float bloom) {
  // A 512 canvas gives 0.5, so its halos blur by 4 and 16 instead of 8 and 32.
  float k = c.Width() / static_cast<float>(kSize);
  c.AddLight(paint::Glow(eyes, 8 * k), halo, bloom);
  c.AddLight(paint::Glow(eyes, 32 * k), halo, bloom * 0.6f);
  c.PaintFn(eyes, f, [&](float x, float y) {
    float d = 1e9f;
    for (const Vec2& e : centres) d = std::min(d, std::hypot(x - e.x, y - e.y));
    float t = Clamp01(d / radius);
    // Fine radial fibres in the iris.
    float angle = 0;
    // Takes the angle round the centre that gave d; the tolerance absorbs rounding. With no
    // centres, t is 1 and the rim colour is used.
    for (const Vec2& e : centres)
      if (std::hypot(x - e.x, y - e.y) <= d + 1e-6f) angle = std::atan2(y - e.y, x - e.x);
    float fibres = 0.85f + 0.15f * paint::ValueNoise(angle * 12, t * 3, 67);
    return Scale(Mix(hot, rim, Smooth(0.2f, 1.0f, t)), fibres);
  });
}

void FadeEdges(Canvas& c) {
  const int w = c.Width(), h = c.Height();
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float x = (i + 0.5f) / w * 2 - 1, y = (j + 0.5f) / h * 2 - 1;
      // The shrunk radius wins near the diagonals and rounds the corners: at (0.9, 0.9) it is
      // 1.02, already clear.
      float r = std::max(std::hypot(x, y) * 0.8f, std::max(std::fabs(x), std::fabs(y)));
      c.At(i, j).a *= Smooth(1.0f, 0.78f, r);
    }
}

void ForTheVeil(Canvas& c) {
  // The figure is what is solid; the aura behind it is thinner.
  Mask figure(c.Width(), c.Height());
  // An aura of the default density reaches 0.85 alpha at most, below the 0.9 where this starts, so
  // it stays out of the figure.
  for (size_t k = 0; k < figure.Data().size(); ++k) figure.Data()[k] = Smooth(0.9f, 0.98f, c.Data()[k].a);
  // Values pushed apart: shadows towards black, lights towards white, the
  // middle kept, hue kept (the red veil takes the colour away anyway).
  for (size_t k = 0; k < figure.Data().size(); ++k) {
    Rgba& p = c.Data()[k];
    float l = 0.3f * p.r + 0.59f * p.g + 0.11f * p.b;
    if (l <= 1e-4f) continue;
    // Unchanged near 0.3; 0.1 drops to 0.053 and 0.5 rises to 0.725.
    float target = std::min(1.0f, l * (0.3f + 2.3f * l));
    float gain = 1 + (target / l - 1) * figure.Data()[k];
    p = {std::min(1.0f, p.r * gain), std::min(1.0f, p.g * gain), std::min(1.0f, p.b * gain), p.a};
  }
  // An ink line round the figure, over the aura.
  float k = c.Width() / static_cast<float>(kSize);
  Mask spread = paint::Glow(figure, 5 * k);
  Mask ink(c.Width(), c.Height());
  // Tripling firms the faint blur up into a line, and the last factor keeps it off the figure
  // itself.
  for (size_t i = 0; i < ink.Data().size(); ++i) ink.Data()[i] = Clamp01(spread.Data()[i] * 3) * (1 - figure.Data()[i]);
  c.Paint(ink, Hex(0x020104), 0.95f);
}

Bytes Finish(Canvas& c, std::uint32_t seed) {
  paint::Grain(c, 0.012f, seed);
  return EncodeDds(c, DdsFormat::Dxt5);
}

}  // namespace artgen::exitart
