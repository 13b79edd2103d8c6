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

void PaintSolid(Canvas& c, const Frame& f, const Mask& shape, Rgba base, float texScale, std::uint32_t seed, float lx,
                float ly, float rimGain, float rimWidth) {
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

void FinishStage(Canvas& c, const Frame& f, float strength, float inner, std::uint32_t seed) {
  const float norm = std::hypot(512.0f, 384.0f);
  for (int j = 0; j < c.Height(); ++j)
    for (int i = 0; i < c.Width(); ++i) {
      float x = f.X(i), y = f.Y(j);
      float k = 1 - strength * Smooth(inner, 1.0f, std::hypot(x - 512, y - 384) / norm);
      // The stage's own pixel index, whatever the canvas's left edge.
      int si = static_cast<int>(std::floor(x / f.sx)), sj = static_cast<int>(std::floor(y / f.sy));
      float n = (paint::Hash2(si, sj, seed) - 0.5f) * 0.012f;
      Rgba& p = c.At(i, j);
      p = {p.r * k + n, p.g * k + n, p.b * k + n * 1.1f, p.a};
    }
}

StormCloud StormSky(float x, float y, float moonX, float moonY, float horizonY, std::uint32_t seed) {
  using namespace palette;
  // Banks stretched sideways and torn by a slow warp; the broad ramp keeps
  // their edges soft.
  float wx = x + 90 * (paint::Fbm(x / 330, y / 140, 3, seed + 20) - 0.5f);
  float wy = y + 40 * (paint::Fbm(x / 330, y / 140, 3, seed + 21) - 0.5f);
  float d = paint::Fbm(wx / 250, wy / 75, 6, seed, 0.55f);
  float dMoon = std::hypot(x - moonX, y - moonY);
  // Lit where the cloud thins towards the moon: compare with the broad shape
  // a little nearer the moon.
  float ux = (moonX - x) / std::max(dMoon, 1.0f), uy = (moonY - y) / std::max(dMoon, 1.0f);
  float broad = paint::Fbm(wx / 250, wy / 75, 3, seed, 0.55f);
  float nearer = paint::Fbm((wx + ux * 18) / 250, (wy + uy * 18) / 75, 3, seed, 0.55f);
  float lit = Clamp01(0.5f + (broad - nearer) * 7);
  float cover = Smooth(0.36f, 0.62f, d);
  // Thinner round the moon (it shows through a veil), a haze at the horizon.
  cover *= 1 - 0.7f * std::exp(-std::pow(dMoon / 95, 2.0f));
  cover *= Smooth(horizonY + 10, horizonY - 70, y);
  float glow = std::exp(-dMoon / 170);
  Rgba body = Mix(Hex(0x0e1024), Hex(0x2b3259), 0.25f + 0.75f * lit);
  body = Mix(body, Hex(0x0a0b1a), 0.55f * Smooth(0.55f, 0.8f, d));  // heavy cores
  body = Add(body, kMoonGlow, glow * (0.15f + 0.45f * lit));
  // Silver lining where the cloud is thin near the moon.
  float thin = cover * (1 - cover) * 4;
  body = Add(body, Hex(0xdce4ff), 0.55f * thin * glow * glow * (0.4f + 0.6f * lit));
  return {body, cover};
}

void PaintNightSky(Canvas& c, const Frame& f, float moonX, float moonY, float moonR, float horizonY,
                   std::uint32_t seed) {
  using namespace palette;
  auto clear = [&](float x, float y) {
    float t = Clamp01(y / horizonY);
    Rgba sky = t < 0.55f ? Mix(kSkyTop, kSkyMid, Smooth(0, 0.55f, t)) : Mix(kSkyMid, kSkyLow, Smooth(0.55f, 1, t));
    float d = std::hypot(x - moonX, y - moonY);
    float glow = 0.55f * std::exp(-d / 150) + 0.35f * std::exp(-d / 55);
    return Add(sky, kMoonGlow, glow * 0.45f);
  };
  // Clear sky, the moon and the stars, then the storm's clouds over them:
  // stars only show in the gaps, the moon through a veil.
  c.Shade(f, [&](float x, float y, Rgba& p) { p = clear(x, y); });
  Mask moon(c.Width(), c.Height());
  paint::FillShape(moon, f, moonX - moonR, moonY - moonR, moonX + moonR, moonY + moonR,
                   [&](float x, float y) { return paint::SdCircle(x, y, moonX, moonY, moonR); });
  c.PaintFn(moon, f, [&](float x, float y) {
    float maria = paint::Fbm(x / (moonR * 0.4f), y / (moonR * 0.4f), 4, seed + 10);
    float limb = std::hypot(x - moonX, y - moonY) / moonR;
    Rgba m = Mix(kMoon, Hex(0xb9bfd6), Smooth(0.45f, 0.75f, maria) * 0.6f);
    return Scale(m, 1 - 0.25f * limb * limb);
  });
  c.Shade(f, [&](float x, float y, Rgba& p) {
    StormCloud cloud = StormSky(x, y, moonX, moonY, horizonY, seed);
    float d = std::hypot(x - moonX, y - moonY);
    float stars = Stars(x, y, 0.09f, seed + 2) * Smooth(0.12f, 0.0f, cloud.cover) * Smooth(horizonY - 40, 120, y) *
                  Smooth(50, 130, d);
    p = Add(p, Hex(0xe8ecff), stars);
    p = Mix(p, cloud.colour, cloud.cover * 0.94f);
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
