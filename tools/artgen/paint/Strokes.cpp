/*
 * Lays tapering strokes over a canvas or a mask. Trace first gathers the whole stroke into a small
 * buffer of coverage and position, and only then do PaintStroke and StampStroke touch the target,
 * once per pixel. That order is what keeps overlapping segments of one stroke from blending twice.
 * Curve is a separate step that callers may run beforehand to smooth their points.
 */
#include "paint/Strokes.h"

#include <algorithm>
#include <cmath>

namespace artgen::paint {
namespace {

// Coverage and position along the stroke (0..1) over the stroke's pixel box.
struct Footprint {
  // i0 and j0 place the box on the target; w and h stay 0 when there is nothing to draw, so the
  // callers' loops do not run.
  int i0 = 0, j0 = 0, w = 0, h = 0;
  std::vector<float> cover, along;
};

Footprint Trace(const Frame& f, int width, int height, const std::vector<Vec2>& pts, float r0, float r1) {
  Footprint fp;
  if (pts.size() < 2) return fp;
  float soft = f.Pixel();
  float pad = std::max(r0, r1) + soft;
  float l = pts[0].x, r = pts[0].x, t = pts[0].y, b = pts[0].y;
  for (const Vec2& p : pts) {
    l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
  }
  // Clips to the target, so a box wholly outside it comes back with its end before its start.
  auto pixelBox = [&](float bl, float bt, float br, float bb, int* i0, int* j0, int* i1, int* j1) {
    *i0 = std::max(0, static_cast<int>(std::floor(std::min(f.PixelX(bl), f.PixelX(br)))));
    *i1 = std::min(width - 1, static_cast<int>(std::ceil(std::max(f.PixelX(bl), f.PixelX(br)))));
    *j0 = std::max(0, static_cast<int>(std::floor(std::min(f.PixelY(bt), f.PixelY(bb)))));
    *j1 = std::min(height - 1, static_cast<int>(std::ceil(std::max(f.PixelY(bt), f.PixelY(bb)))));
  };
  int i1, j1;
  pixelBox(l - pad, t - pad, r + pad, b + pad, &fp.i0, &fp.j0, &i1, &j1);
  if (i1 < fp.i0 || j1 < fp.j0) return fp;
  fp.w = i1 - fp.i0 + 1;
  fp.h = j1 - fp.j0 + 1;
  fp.cover.assign(static_cast<size_t>(fp.w) * fp.h, 0.0f);
  fp.along.assign(fp.cover.size(), 0.0f);
  float total = 0;
  for (size_t k = 1; k < pts.size(); ++k) total += std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y);
  // When all points coincide this avoids dividing by zero; the stroke becomes a dot of radius r0
  // with position 0.
  if (total <= 0) total = 1;
  float run = 0;
  for (size_t k = 1; k < pts.size(); ++k) {
    Vec2 a = pts[k - 1], e = pts[k];
    float len = std::hypot(e.x - a.x, e.y - a.y);
    float ta = run / total, tb = (run + len) / total;
    run += len;
    float ra = r0 + (r1 - r0) * ta, rb = r0 + (r1 - r0) * tb;
    // ra and rb never exceed the larger of r0 and r1, so this box stays inside the stroke's box
    // and idx stays within the buffers.
    float sp = std::max(ra, rb) + soft;
    int si0, sj0, si1, sj1;
    pixelBox(std::min(a.x, e.x) - sp, std::min(a.y, e.y) - sp, std::max(a.x, e.x) + sp, std::max(a.y, e.y) + sp, &si0,
             &sj0, &si1, &sj1);
    float bax = e.x - a.x, bay = e.y - a.y, len2 = bax * bax + bay * bay;
    for (int j = sj0; j <= sj1; ++j)
      for (int i = si0; i <= si1; ++i) {
        float pax = f.X(i) - a.x, pay = f.Y(j) - a.y;
        float hh = len2 > 0 ? Clamp01((pax * bax + pay * bay) / len2) : 0;
        // The same distance as SdTaper, worked out here because hh is also needed for the position
        // along the stroke.
        float d = std::hypot(pax - bax * hh, pay - bay * hh) - (ra + (rb - ra) * hh);
        float cv = Coverage(d, soft);
        size_t idx = static_cast<size_t>(j - fp.j0) * fp.w + (i - fp.i0);
        // The strongest coverage wins and brings its own position: 0.6 followed by 0.4 keeps both
        // values of the first. On a tie the earlier segment stays.
        if (cv > fp.cover[idx]) {
          fp.cover[idx] = cv;
          fp.along[idx] = ta + (tb - ta) * hh;
        }
      }
  }
  return fp;
}

}  // namespace

std::vector<Vec2> Curve(const std::vector<Vec2>& ctrl, int perSpan) {
  if (ctrl.size() < 3 || perSpan < 1) return ctrl;
  std::vector<Vec2> out;
  size_t n = ctrl.size();
  for (size_t k = 0; k + 1 < n; ++k) {
    // The end points are repeated as their own missing neighbours, so the first and last spans
    // need no special case.
    Vec2 p0 = ctrl[k ? k - 1 : 0], p1 = ctrl[k], p2 = ctrl[k + 1], p3 = ctrl[std::min(k + 2, n - 1)];
    // Stops short of t = 1, because the next span starts on that point; the last control point is
    // added after the loops. Four control points at 8 per span give 25 points.
    for (int s = 0; s < perSpan; ++s) {
      float t = static_cast<float>(s) / perSpan, t2 = t * t, t3 = t2 * t;
      auto blend = [&](float a, float b, float c, float d) {
        return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
      };
      out.push_back({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)});
    }
  }
  out.push_back(ctrl.back());
  return out;
}

void PaintStroke(Canvas& c, const Frame& f, const std::vector<Vec2>& pts, float r0, float r1, const Rgba& c0,
                 const Rgba& c1) {
  Footprint fp = Trace(f, c.Width(), c.Height(), pts, r0, r1);
  for (int j = 0; j < fp.h; ++j)
    for (int i = 0; i < fp.w; ++i) {
      size_t idx = static_cast<size_t>(j) * fp.w + i;
      if (fp.cover[idx] <= 0) continue;
      Rgba s = Mix(c0, c1, fp.along[idx]);
      // Coverage scales the opacity: alpha 0.8 at half coverage is composed as 0.4.
      s.a *= fp.cover[idx];
      Rgba& d = c.At(fp.i0 + i, fp.j0 + j);
      d = Over(s, d);
    }
}

void StampStroke(Mask& m, const Frame& f, const std::vector<Vec2>& pts, float r0, float r1, float value) {
  Footprint fp = Trace(f, m.Width(), m.Height(), pts, r0, r1);
  for (int j = 0; j < fp.h; ++j)
    for (int i = 0; i < fp.w; ++i) {
      float v = fp.cover[static_cast<size_t>(j) * fp.w + i] * value;
      float& d = m.At(fp.i0 + i, fp.j0 + j);
      // Max keeps crossing strokes from adding up: coverage 0.5 with value 0.6 gives 0.3, which
      // leaves a mask already at 0.4 unchanged.
      d = std::max(d, v);
    }
}

}  // namespace artgen::paint
