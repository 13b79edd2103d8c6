/*
 * Computes signed distances from a point to basic shapes, and draws tapering paths by turning such
 * distances into mask coverage. The distance functions keep no state, so they can be evaluated
 * pixel by pixel in any order. StrokePath hands one SdTaper per segment to FillShape.
 */
#include "paint/Shapes.h"

#include <algorithm>
#include <cmath>

namespace artgen::paint {

float SdCircle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float SdEllipse(float x, float y, float cx, float cy, float rx, float ry) {
  // Distance in the stretched space, scaled back by the smaller radius: exact
  // for circles and close enough for the soft edges we need.
  float dx = (x - cx) / rx, dy = (y - cy) / ry;
  return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
}

float SdBox(float x, float y, float cx, float cy, float hw, float hh, float radius) {
  // Measures against a core shrunk by the radius, which the final subtraction grows back with
  // round corners: hw 2, radius 0.5 and a point 3 right of centre give qx 1.5, distance 1.
  float qx = std::fabs(x - cx) - hw + radius, qy = std::fabs(y - cy) - hh + radius;
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SdTaper(float x, float y, Vec2 a, Vec2 b, float ra, float rb) {
  float bax = b.x - a.x, bay = b.y - a.y;
  float pax = x - a.x, pay = y - a.y;
  float len2 = bax * bax + bay * bay;
  // A zero-length segment keeps h at 0 and becomes a circle of radius ra.
  float h = len2 > 0 ? Clamp01((pax * bax + pay * bay) / len2) : 0;
  return std::hypot(pax - bax * h, pay - bay * h) - (ra + (rb - ra) * h);
}

float SdPolygon(float x, float y, const std::vector<Vec2>& v) {
  size_t n = v.size();
  float d = (x - v[0].x) * (x - v[0].x) + (y - v[0].y) * (y - v[0].y);
  float s = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
    float wx = x - v[i].x, wy = y - v[i].y;
    float h = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    float bx = wx - ex * h, by = wy - ey * h;
    d = std::min(d, bx * bx + by * by);
    // Each edge crossed by a ray towards +x flips the sign, whichever way the polygon winds. The
    // half-open test on y counts a vertex shared by two edges once.
    bool c1 = y >= v[i].y, c2 = y<v[j].y, c3 = ex * wy> ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

void StrokePath(Mask& m, const Frame& f, const std::vector<Vec2>& pts, float r0, float r1) {
  if (pts.size() < 2) return;
  float total = 0;
  for (size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  float run = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    Vec2 a = pts[i - 1], b = pts[i];
    float len = std::hypot(b.x - a.x, b.y - a.y);
    // Radii follow path length, not point count: segments 1 and 3 long with r0 0.4 and r1 0.2 meet
    // at 0.35.
    float ra = r0 + (r1 - r0) * (total > 0 ? run / total : 0);
    float rb = r0 + (r1 - r0) * (total > 0 ? (run + len) / total : 1);
    run += len;
    float pad = std::max(ra, rb);
    FillShape(m, f, std::min(a.x, b.x) - pad, std::min(a.y, b.y) - pad, std::max(a.x, b.x) + pad,
              std::max(a.y, b.y) + pad, [&](float x, float y) { return SdTaper(x, y, a, b, ra, rb); });
  }
}

}  // namespace artgen::paint
