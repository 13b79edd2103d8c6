// Colours for painting: linear floats with straight (not premultiplied) alpha.
// Values are display values (what ends up in the file), so painting with them
// is what-you-see; nothing here converts gamma.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace artgen::paint {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba Hex(std::uint32_t rgb, float a = 1.0f) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

inline Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
inline Rgba Scale(const Rgba& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Rgba Add(const Rgba& c, const Rgba& d, float k = 1.0f) {
  return {c.r + d.r * k, c.g + d.g * k, c.b + d.b * k, c.a};
}
inline Rgba Mul(const Rgba& c, const Rgba& d) { return {c.r * d.r, c.g * d.g, c.b * d.b, c.a}; }
inline Rgba WithAlpha(Rgba c, float a) {
  c.a = a;
  return c;
}
inline float Luma(const Rgba& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Source over destination, straight alpha.
inline Rgba Over(const Rgba& src, const Rgba& dst) {
  float a = src.a + dst.a * (1 - src.a);
  if (a <= 1e-6f) return {dst.r, dst.g, dst.b, 0};
  float kd = dst.a * (1 - src.a);
  return {(src.r * src.a + dst.r * kd) / a, (src.g * src.a + dst.g * kd) / a, (src.b * src.a + dst.b * kd) / a, a};
}

}  // namespace artgen::paint
