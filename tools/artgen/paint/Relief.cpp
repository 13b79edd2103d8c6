/*
 * Derives lighting terms from a height field. Normals come from neighbouring heights, and openness
 * from comparing each height with a blurred copy. Rig::Light takes both for one point and combines
 * ambient, key, fill and rim.
 */
#include "paint/Relief.h"

#include <algorithm>

#include "paint/Filter.h"

namespace artgen::paint {

Vec3 NormalAt(const Mask& height, int i, int j, float pixel) {
  int w = height.Width(), h = height.Height();
  int il = std::max(i - 1, 0), ir = std::min(i + 1, w - 1);
  int ju = std::max(j - 1, 0), jd = std::min(j + 1, h - 1);
  // At the borders one neighbour is the pixel itself, so the span drops from 2 to 1; the floor of
  // 1 covers one-pixel-wide pictures.
  float dx = (height.At(ir, j) - height.At(il, j)) / (std::max(ir - il, 1) * pixel);
  float dy = (height.At(i, jd) - height.At(i, ju)) / (std::max(jd - ju, 1) * pixel);
  return Normalize({-dx, -dy, 1});
}

Mask Occlusion(const Mask& height, float radius, float depth) {
  Mask around = height;
  Blur(around, radius);
  Mask open(height.Width(), height.Height());
  for (size_t k = 0; k < open.Data().size(); ++k)
    open.Data()[k] = 1 - Clamp01((around.Data()[k] - height.Data()[k]) / depth);
  return open;
}

float Specular(const Vec3& n, const Vec3& light, float shininess) {
  // The viewer's direction is (0, 0, 1), hence the added 1; light should have unit length.
  Vec3 half = Normalize({light.x, light.y, light.z + 1});
  return std::pow(Clamp01(Dot(n, half)), shininess);
}

Rgba Rig::Light(const Vec3& n, const Rgba& albedo, float occlusion, float wrap) const {
  float k = Diffuse(n, key, wrap), fl = Diffuse(n, fill, wrap);
  // Occlusion also shades the direct light a little: creases catch less of it.
  float shade = 0.55f + 0.45f * occlusion;
  Rgba out{albedo.r * (ambient.r * occlusion + (keyColour.r * k + fillColour.r * fl) * shade),
           albedo.g * (ambient.g * occlusion + (keyColour.g * k + fillColour.g * fl) * shade),
           albedo.b * (ambient.b * occlusion + (keyColour.b * k + fillColour.b * fl) * shade), albedo.a};
  // The rim only where the surface turns away towards the key's side.
  float side = Clamp01(0.5f + 0.7f * (n.x * key.x + n.y * key.y) / std::max(1e-4f, std::hypot(key.x, key.y)));
  return Add(out, rimColour, Fresnel(n, rimPower) * side * occlusion);
}

}  // namespace artgen::paint
