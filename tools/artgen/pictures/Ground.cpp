#include "pictures/Ground.h"

#include <cmath>

namespace artgen::ground {
namespace {

// The camera looks from (0, 4, -10) at (0, 3, 0): pitched down by atan(0.1),
// vertical field of view pi/4 on 4:3 (the values of Camera.cpp, solved for the
// ground plane y = 0 instead of projected point by point).
const float kSin = 0.0995037f, kCos = 0.995037f, kEyeHeight = 4, kEyeZ = -10;
const float kYScale = 2.4142136f, kXScale = kYScale * 0.75f;

// Value noise summed over octaves from `period` (world units) down, each octave
// fading out as it nears the pixel's footprint so far ground stays calm.
float GroundNoise(float x, float z, float period, float footprint, int octaves, std::uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int k = 0; k < octaves; ++k, period *= 0.5f, amp *= 0.55f) {
    float keep = Smooth(1.5f, 4.0f, period / footprint);
    sum += amp * keep * (paint::ValueNoise(x / period, z / period, seed + k * 17) - 0.5f);
    norm += amp;
  }
  return 0.5f + sum / norm;
}

}  // namespace

Spot At(float x, float y) {
  float vx = (x / 512 - 1) / kXScale, vy = (1 - y / 384) / kYScale;
  float down = kSin - kCos * vy;
  if (down < 1e-3f) down = 1e-3f;  // at or above the horizon: as far as we look
  float t = kEyeHeight / down;     // distance along the view axis
  return {t * vx, kEyeZ + t * (kSin * vy + kCos), kXScale * 512 / t};
}

OnScreen Project(float wx, float wz) {
  float dz = wz - kEyeZ;
  float t = kEyeHeight * kSin + dz * kCos;  // view depth of (wx, 0, wz)
  float up = -kEyeHeight * kCos + dz * kSin;
  return {512 + wx * kXScale * 512 / t, 384 - up * kYScale * 384 / t, kXScale * 512 / t};
}

Rgba Meadow(float x, float y, float pixel, const MeadowLook& look) {
  Spot s = At(x, y);
  float foot = pixel / s.scale;  // one pixel on the ground, world units
  float patch = GroundNoise(s.x, s.z, 6, foot, 4, look.seed);
  float moss = GroundNoise(s.x + 31, s.z, 1.2f, foot, 5, look.seed + 100);
  float grain = GroundNoise(s.x, s.z, 0.16f, foot, 3, look.seed + 200);
  // Grass over most of it, bare earth in the hollows, moonlight on the rises.
  Rgba col = Mix(look.earth, look.grass, Smooth(0.32f, 0.55f, patch * 0.6f + moss * 0.4f));
  col = Add(col, look.lit, 0.3f * Smooth(0.5f, 0.8f, patch) * Smooth(0.35f, 0.7f, moss));
  col = Scale(col, (0.72f + 0.56f * grain) * (0.8f + 0.4f * moss));
  // Farther away: paler and bluer, under the same air as the hills.
  float air = Smooth(6, 40, s.z);
  return Mix(col, look.far, 0.6f * air);
}

void StampTuft(Mask& blades, const Frame& f, float wx, float wz, float height, float spread, std::uint32_t seed) {
  paint::Random rng(seed);
  OnScreen at = Project(wx, wz);
  int n = rng.Int(5, 11);
  float h = height * at.scale, width = std::max(0.012f * at.scale, f.Pixel() * 0.6f);
  for (int b = 0; b < n; ++b) {
    float base = (rng.Unit() - 0.5f) * 0.08f * spread * at.scale;
    float ang = -1.5708f + (rng.Unit() - 0.5f) * 0.9f * spread + base / std::max(h, 1.0f) * 0.6f;
    float len = h * (0.45f + 0.55f * rng.Unit());
    float bend = (rng.Unit() - 0.5f) * 0.5f;
    Vec2 a{at.x + base, at.y};
    Vec2 m{a.x + std::cos(ang) * len * 0.5f, a.y + std::sin(ang) * len * 0.5f};
    Vec2 e{a.x + std::cos(ang + bend) * len, a.y + std::sin(ang + bend) * len};
    paint::StrokePath(blades, f, {a, m, e}, width, width * 0.15f);
  }
}

void ColourTufts(Canvas& c, const Frame& f, const Mask& blades, const MeadowLook& look) {
  Mask tips = RimLight(blades, -0.5f, -0.85f, 1.6f);
  c.PaintFn(blades, f, [&](float x, float y) {
    int i = f.Column(x, c.Width()), j = f.Row(y, c.Height());
    Spot s = At(x, y);
    Rgba col = Mix(Hex(0x0a1220), look.grass, 0.35f);
    col = Add(col, Hex(0x5a6c9e), 0.55f * tips.At(i, j));
    return Mix(col, look.far, 0.6f * Smooth(6, 40, s.z));
  });
}

}  // namespace artgen::ground
