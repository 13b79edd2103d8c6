// Volume for flat paintings: a height field over the picture (from shape
// distances, bumps and dents), its surface normals, light falling on them and
// the occlusion that darkens creases. Axes: x right, y down (as the picture),
// z out of the picture towards the viewer.
#pragma once

#include <cmath>

#include "paint/Canvas.h"
#include "paint/Shapes.h"

namespace artgen::paint {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Normalize(const Vec3& v) {
  float l = std::sqrt(Dot(v, v));
  return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{0, 0, 1};
}

// Height of a rounded solid at signed distance d (negative inside): 0 at the
// outline, rising like a quarter circle to `radius` once `radius` inside.
inline float Bulge(float d, float radius) {
  float t = Clamp01(-d / radius);
  return radius * std::sqrt(1 - (1 - t) * (1 - t));
}
// Smooth union of two distances: joins shapes with a fillet about k wide, as
// bone and flesh meet, instead of a crease.
inline float SMin(float a, float b, float k) {
  float h = Clamp01(0.5f + 0.5f * (b - a) / k);
  return b + (a - b) * h - k * h * (1 - h);
}
inline float SMax(float a, float b, float k) { return -SMin(-a, -b, k); }
// A soft round bump of the given height and radius centred on (cx, cy).
inline float Bump(float x, float y, float cx, float cy, float rx, float ry, float height) {
  float dx = (x - cx) / rx, dy = (y - cy) / ry;
  return height * std::exp(-(dx * dx + dy * dy));
}

// Surface normal of the height field at pixel (i, j); heights are in the
// same units as `pixel` (the width of one pixel), so a slope of 1 is 45°.
Vec3 NormalAt(const Mask& height, int i, int j, float pixel);

// How open each point is: 1 on ridges and flats, falling towards 0 where the
// surface sits below its surroundings (sockets, folds, the gap under a lip).
// radius in pixels; depth = the height difference (height units) that
// counts as fully shut.
Mask Occlusion(const Mask& height, float radius, float depth);

// Lambert term with wrap (0: hard terminator; towards 1 light bleeds round the
// edge, as through skin or cloth). light points from the surface to the light.
inline float Diffuse(const Vec3& n, const Vec3& light, float wrap = 0) {
  return Clamp01((Dot(n, light) + wrap) / (1 + wrap));
}
// Highlight of a light seen from the front (viewer on +z), Blinn style.
float Specular(const Vec3& n, const Vec3& light, float shininess);
// Grazing-angle term: 0 facing the viewer, 1 at the silhouette.
inline float Fresnel(const Vec3& n, float power) { return std::pow(Clamp01(1 - n.z), power); }

// A shape modelled in relief: coverage (its alpha), height (frame units) and
// the openness of its creases.
struct Relief {
  Mask cover, height, open;
  float pixel = 1;  // one pixel in frame units
  Vec3 Normal(int i, int j) const { return NormalAt(height, i, j, pixel); }
};

// Fills a Relief from fn(x, y) -> {signed distance of the outline, height},
// evaluated at every pixel centre; occlusion over radius pixels, fully shut
// at depth (frame units).
struct ReliefSample {
  float distance, height;
};
template <class F>
Relief Sculpt(int w, int h, const Frame& f, F fn, float occlusionRadius, float occlusionDepth) {
  Relief r;
  r.pixel = f.Pixel();
  r.cover = Mask(w, h);
  r.height = Mask(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      ReliefSample s = fn(f.X(i), f.Y(j));
      r.cover.At(i, j) = Coverage(s.distance, r.pixel);
      r.height.At(i, j) = s.height;
    }
  r.open = Occlusion(r.height, occlusionRadius, occlusionDepth);
  return r;
}

// The night's lighting of a creature: a cold key from the moon, a coloured
// fill from the other side, ambient from the sky and a rim on the silhouette.
struct Rig {
  Vec3 key = Normalize({-0.55f, -0.65f, 0.55f});
  Rgba keyColour = {0.78f, 0.84f, 1.0f, 1};
  Vec3 fill = Normalize({0.7f, 0.35f, 0.5f});
  Rgba fillColour = {0.25f, 0.12f, 0.3f, 1};
  Rgba ambient = {0.1f, 0.11f, 0.18f, 1};
  Rgba rimColour = {0.45f, 0.55f, 0.9f, 1};
  float rimPower = 3;

  // albedo × (ambient × occlusion + key + fill) + rim, before any highlight.
  Rgba Light(const Vec3& n, const Rgba& albedo, float occlusion, float wrap = 0) const;
};

}  // namespace artgen::paint
