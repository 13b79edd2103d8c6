/*
 * Adjusts whole pictures in float and then packs them into bytes. Grade, Vignette and Grain change
 * colour but leave alpha alone and do not clamp, so out-of-range values survive from one step to
 * the next. Only the packing step cuts them to 0..255, adding a dither that depends solely on
 * pixel position.
 */
#include "paint/Grade.h"

#include <algorithm>
#include <cmath>

#include "paint/Filter.h"
#include "paint/Noise.h"

namespace artgen::paint {
namespace {

// Ordered dither threshold in (-0.5, 0.5) of one 8-bit step.
inline float Dither(int x, int y) {
  static const float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The entries 0 to 15 map to -0.469 up to 0.469, evenly spaced around zero.
  return (kBayer[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f;
}

inline std::uint8_t To8(float v, float dither) {
  // The dither stays under half a step, so exact 0 and 1 still become 0 and 255, while 0.5 (127.5)
  // lands on 127 or 128 by position.
  float s = v * 255.0f + dither;
  if (s <= 0) return 0;
  if (s >= 255) return 255;
  return static_cast<std::uint8_t>(std::lround(s));
}

}  // namespace

void Grade(Canvas& c, Rgba lift, Rgba gain, float saturation) {
  for (auto& p : c.Data()) {
    float r = lift.r + p.r * gain.r, g = lift.g + p.g * gain.g, b = lift.b + p.b * gain.b;
    float l = 0.299f * r + 0.587f * g + 0.114f * b;
    p.r = l + (r - l) * saturation;
    p.g = l + (g - l) * saturation;
    p.b = l + (b - l) * saturation;
  }
}

void Vignette(Canvas& c, float strength, float inner) {
  float cx = c.Width() * 0.5f, cy = c.Height() * 0.5f;
  float norm = std::hypot(cx, cy);
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / norm;
      // Distance is 1 at the picture's corner, so inner must stay below 1. With strength 0.4 and
      // inner 0.5, a distance of 0.75 gives a factor of 0.8.
      float k = 1 - strength * Smooth(inner, 1.0f, d);
      Rgba& p = c.At(x, y);
      p.r *= k;
      p.g *= k;
      p.b *= k;
    }
}

void Grain(Canvas& c, float amplitude, std::uint32_t seed) {
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      // Centred on zero, so the mean brightness hardly moves; the same seed repeats the same
      // grain.
      float n = (Hash2(x, y, seed) - 0.5f) * amplitude;
      Rgba& p = c.At(x, y);
      p.r += n;
      p.g += n;
      p.b += n * 1.1f;
    }
}

std::vector<std::uint8_t> ToBgra8(const Canvas& c) {
  // Bleed colour into the transparent area so filtering at the edges does not
  // pull in black: a blurred small copy (alpha-weighted) supplies the colour.
  bool anyClear = false;
  for (const auto& p : c.Data())
    if (p.a < 0.02f) {
      anyClear = true;
      break;
    }
  const int k = 8;
  Canvas small;
  if (anyClear) {
    small = Resize(c, std::max(1, c.Width() / k), std::max(1, c.Height() / k));
    // Spreads colour about 6 small pixels outwards, roughly 48 at full size; clear areas further
    // from any paint stay black.
    Blur(small, 2.0f);
  }
  std::vector<std::uint8_t> out(static_cast<size_t>(c.Width()) * c.Height() * 4);
  size_t n = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      Rgba p = c.At(x, y);
      // Must use the same threshold as the scan above: small is empty unless that scan found such
      // a pixel. Only colour is replaced, alpha is kept.
      if (p.a < 0.02f) {
        Rgba q = small.Sample((x + 0.5f) * small.Width() / c.Width() - 0.5f,
                              (y + 0.5f) * small.Height() / c.Height() - 0.5f);
        p.r = q.r;
        p.g = q.g;
        p.b = q.b;
      }
      float d = Dither(x, y);
      out[n++] = To8(p.b, d);
      out[n++] = To8(p.g, d);
      out[n++] = To8(p.r, d);
      out[n++] = To8(p.a, d);
    }
  return out;
}

std::vector<std::uint8_t> ToRgb8(const Canvas& c) {
  std::vector<std::uint8_t> out(static_cast<size_t>(c.Width()) * c.Height() * 3);
  size_t k = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      const Rgba& p = c.At(x, y);
      float d = Dither(x, y);
      out[k++] = To8(p.r, d);
      out[k++] = To8(p.g, d);
      out[k++] = To8(p.b, d);
    }
  return out;
}

}  // namespace artgen::paint
