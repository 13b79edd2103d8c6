// Signed-distance shapes (negative inside) and their rasterisation into masks
// with a one-pixel soft edge. Coordinates are frame coordinates (Canvas.h).
#pragma once

#include <vector>

#include "paint/Canvas.h"

namespace artgen::paint {

struct Vec2 {
  float x = 0, y = 0;
};

float SdCircle(float x, float y, float cx, float cy, float r);
float SdEllipse(float x, float y, float cx, float cy, float rx, float ry);  // approximate
float SdBox(float x, float y, float cx, float cy, float hw, float hh, float radius = 0);
// A segment with a radius that changes linearly from ra at a to rb at b.
float SdTaper(float x, float y, Vec2 a, Vec2 b, float ra, float rb);
float SdPolygon(float x, float y, const std::vector<Vec2>& poly);

// Coverage of a distance for an edge `soft` units wide.
inline float Coverage(float d, float soft) { return Clamp01(0.5f - d / soft); }

enum class Combine { Max, Min, Multiply, Subtract, Replace };

// Evaluates sdf(x, y) over the pixels whose centres lie within the bounding
// box (frame units, grown by the edge width) and combines the coverage into m.
template <class Sdf>
void FillShape(Mask& m, const Frame& f, float left, float top, float right, float bottom, Sdf sdf,
               Combine how = Combine::Max, float soft = -1) {
  float s = soft > 0 ? soft : f.Pixel();
  float l = std::min(left, right) - s, r = std::max(left, right) + s;
  float t = std::min(top, bottom) - s, b = std::max(top, bottom) + s;
  int i0 = std::max(0, static_cast<int>(std::floor(std::min(f.PixelX(l), f.PixelX(r)))));
  int i1 = std::min(m.Width() - 1, static_cast<int>(std::ceil(std::max(f.PixelX(l), f.PixelX(r)))));
  int j0 = std::max(0, static_cast<int>(std::floor(std::min(f.PixelY(t), f.PixelY(b)))));
  int j1 = std::min(m.Height() - 1, static_cast<int>(std::ceil(std::max(f.PixelY(t), f.PixelY(b)))));
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      float c = Coverage(sdf(f.X(i), f.Y(j)), s);
      float& d = m.At(i, j);
      switch (how) {
        case Combine::Max: d = std::max(d, c); break;
        case Combine::Min: d = std::min(d, c); break;
        case Combine::Multiply: d *= c; break;
        case Combine::Subtract: d = std::max(0.0f, d - c); break;
        case Combine::Replace: d = c; break;
      }
    }
}

// A branch or root: a chain of tapered segments along the points, radius
// running from r0 to r1, stamped into m with Max.
void StrokePath(Mask& m, const Frame& f, const std::vector<Vec2>& pts, float r0, float r1);

}  // namespace artgen::paint
