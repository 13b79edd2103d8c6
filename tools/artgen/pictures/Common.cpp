#include "pictures/Common.h"

#include <algorithm>
#include <cmath>

namespace artgen {

Mask RimLight(const Mask& shape, float dx, float dy, float width) {
  Mask rim(shape.Width(), shape.Height());
  float len = std::hypot(dx, dy);
  float ux = dx / len, uy = dy / len;
  for (int y = 0; y < shape.Height(); ++y)
    for (int x = 0; x < shape.Width(); ++x) {
      float s = shape.At(x, y);
      if (s <= 0) continue;
      // Open towards the light over a few samples: a soft, width-deep rim.
      float open = 0;
      for (int k = 1; k <= 3; ++k) {
        float d = width * k / 3.0f;
        open = std::max(open, 1 - shape.Sample(x + ux * d, y + uy * d));
      }
      rim.At(x, y) = s * open;
    }
  return rim;
}

Rgba Textured(const Rgba& base, float x, float y, float scale, std::uint32_t seed, float amount) {
  float n = paint::Fbm(x / scale, y / scale, 4, seed);
  float fine = paint::ValueNoise(x / scale * 7.3f, y / scale * 7.3f, seed + 9);
  float k = 1 + amount * ((n - 0.5f) * 2.0f + (fine - 0.5f) * 0.6f);
  return {base.r * k, base.g * k, base.b * k * (1 + 0.1f * (n - 0.5f)), base.a};
}

void PaintSolid(Canvas& c, const Frame& f, const Mask& shape, Rgba base, float texScale, std::uint32_t seed,
                float lx, float ly, float rimGain, float rimWidth) {
  float len = std::hypot(lx, ly);
  Mask rim = RimLight(shape, lx / len, ly / len, rimWidth / f.Pixel());
  c.PaintFn(shape, f, [&](float x, float y) {
    int i = f.Column(x, c.Width());
    int j = f.Row(y, c.Height());
    Rgba col = Textured(base, x, y, texScale, seed, 0.22f);
    float broken = 0.4f + 0.6f * Smooth(0.3f, 0.6f, paint::Fbm(x / 12, y / 12, 3, seed + 5));
    return Add(col, palette::kRim, rimGain * rim.At(i, j) * broken);
  });
}

void PaintNightSky(Canvas& c, const Frame& f, float moonX, float moonY, float moonR, float horizonY,
                   std::uint32_t seed) {
  using namespace palette;
  c.Shade(f, [&](float x, float y, Rgba& p) {
    float t = Clamp01(y / horizonY);
    Rgba sky = t < 0.55f ? Mix(kSkyTop, kSkyMid, Smooth(0, 0.55f, t)) : Mix(kSkyMid, kSkyLow, Smooth(0.55f, 1, t));
    float d = std::hypot(x - moonX, y - moonY);
    float glow = 0.55f * std::exp(-d / 150) + 0.35f * std::exp(-d / 55);
    sky = Add(sky, kMoonGlow, glow * 0.45f);
    float bank = paint::Fbm(x / 230, y / 55, 5, seed);
    float cover = Smooth(0.5f, 0.72f, bank) * Smooth(40, 150, y) * Smooth(horizonY - 10, horizonY - 140, y);
    float lit = paint::Fbm((x - 6) / 230, (y - 6) / 55, 5, seed) < bank ? 0.0f : 1.0f;
    Rgba cloud = Mix(Hex(0x1c2044), Hex(0x5d6aa0), 0.35f + 0.65f * glow + 0.15f * lit);
    sky = Mix(sky, cloud, cover * 0.8f);
    float stars = Stars(x, y, 0.09f, seed + 2) * (1 - cover) * Smooth(horizonY - 40, 120, y) * Smooth(50, 130, d);
    p = Add(sky, Hex(0xe8ecff), stars);
  });
  Mask moon(c.Width(), c.Height());
  paint::FillShape(moon, f, moonX - moonR, moonY - moonR, moonX + moonR, moonY + moonR,
                   [&](float x, float y) { return paint::SdCircle(x, y, moonX, moonY, moonR); });
  c.PaintFn(moon, f, [&](float x, float y) {
    float maria = paint::Fbm(x / (moonR * 0.4f), y / (moonR * 0.4f), 4, seed + 10);
    float limb = std::hypot(x - moonX, y - moonY) / moonR;
    Rgba m = Mix(kMoon, Hex(0xb9bfd6), Smooth(0.45f, 0.75f, maria) * 0.6f);
    return Scale(m, 1 - 0.25f * limb * limb);
  });
}

float Stars(float x, float y, float density, std::uint32_t seed) {
  // One candidate star per cell of 6 units, jittered within its cell.
  const float cell = 6;
  int cx = static_cast<int>(std::floor(x / cell)), cy = static_cast<int>(std::floor(y / cell));
  float best = 0;
  for (int oy = -1; oy <= 1; ++oy)
    for (int ox = -1; ox <= 1; ++ox) {
      int ix = cx + ox, iy = cy + oy;
      if (paint::Hash2(ix, iy, seed) > density) continue;
      float sx = (ix + paint::Hash2(ix, iy, seed + 1)) * cell, sy = (iy + paint::Hash2(ix, iy, seed + 2)) * cell;
      float bright = paint::Hash2(ix, iy, seed + 3);
      bright = bright * bright * bright;
      float r = 0.35f + bright * 0.8f;
      float d = std::hypot(x - sx, y - sy);
      best = std::max(best, (0.25f + bright) * std::exp(-d * d / (r * r)));
    }
  return best;
}

}  // namespace artgen
