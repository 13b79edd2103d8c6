/*
 * Takes polygons from clip space to clipped screen space and measures their winding. ClipNearFar
 * must precede ProjectToScreen, because it bounds z by 0 and w before the division by w;
 * FromScreenSpace is the entry for vertices that skip both. ClipToRect then works on either kind
 * of ScreenVertex. Both clippers make one pass per boundary through caller or stack arrays, keep
 * no state between calls, and return 0 once fewer than three vertices remain.
 */
#include "platform/raster/VertexProcessing.h"

namespace dm::raster {
namespace {

Vertex Lerp(const Vertex& a, const Vertex& b, float t) {
  Vertex r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.w = a.w + (b.w - a.w) * t;
  r.r = a.r + (b.r - a.r) * t;
  r.g = a.g + (b.g - a.g) * t;
  r.b = a.b + (b.b - a.b) * t;
  r.a = a.a + (b.a - a.a) * t;
  for (int i = 0; i < kMaxTexCoords; ++i) {
    r.u[i] = a.u[i] + (b.u[i] - a.u[i]) * t;
    r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
  }
  return r;
}

// One Sutherland-Hodgman pass; `dist` is >= 0 inside.
template <typename Dist>
int ClipPlane(const Vertex* in, int count, Vertex* out, Dist dist) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const Vertex& a = in[i];
    const Vertex& b = in[(i + 1) % count];
    float da = dist(a), db = dist(b);
    if (da >= 0) out[n++] = a;
    // The edge crosses the plane only when the signs differ, so da - db cannot be zero. With da =
    // 3 and db = -1, t = 3 / 4, three quarters of the way from a to b.
    if ((da >= 0) != (db >= 0)) out[n++] = Lerp(a, b, da / (da - db));
  }
  return n;
}

// Screen-space interpolation for the guard-band clip: position, depth and rhw
// are linear on screen; attributes are linear once multiplied by rhw.
ScreenVertex LerpScreen(const ScreenVertex& a, const ScreenVertex& b, float t) {
  ScreenVertex r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.rhw = a.rhw + (b.rhw - a.rhw) * t;
  for (int i = 0; i < kAttrCount; ++i) {
    // Equal rhw makes both formulas agree, and a zero r.rhw could not be divided by. Otherwise,
    // for rhw 1 and 0.5, attributes 0 and 1 and t = 0.5, the result is 0.25 / 0.75 = 1/3, not 1/2.
    if (a.rhw == b.rhw || r.rhw == 0) {
      r.attr[i] = a.attr[i] + (b.attr[i] - a.attr[i]) * t;
    } else {
      float pa = a.attr[i] * a.rhw, pb = b.attr[i] * b.rhw;
      r.attr[i] = (pa + (pb - pa) * t) / r.rhw;
    }
  }
  return r;
}

template <typename Dist>
int ClipScreenEdge(const ScreenVertex* in, int count, ScreenVertex* out, Dist dist) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const ScreenVertex& a = in[i];
    const ScreenVertex& b = in[(i + 1) % count];
    float da = dist(a), db = dist(b);
    if (da >= 0) out[n++] = a;
    if ((da >= 0) != (db >= 0)) out[n++] = LerpScreen(a, b, da / (da - db));
  }
  return n;
}

}  // namespace

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

int ClipNearFar(const Vertex* in, int count, Vertex* out) {
  // A pass reads its input while writing, so it needs a separate output array. Each plane adds at
  // most one vertex to a convex polygon: a triangle leaves here with at most 5 and ClipToRect with
  // at most 9.
  Vertex tmp[kMaxClipVertices];
  int n = ClipPlane(in, count, tmp, [](const Vertex& v) { return v.z; });
  if (n < 3) return 0;
  n = ClipPlane(tmp, n, out, [](const Vertex& v) { return v.w - v.z; });
  return n < 3 ? 0 : n;
}

ScreenVertex ProjectToScreen(const Vertex& v, const Viewport& vp) {
  ScreenVertex s;
  float rhw = 1.0f / v.w;
  // With clipX = -1, clipWidth = 2 and width = 640, x / w = 0 lands 320 pixels right of vp.x. The
  // y line subtracts the other way round, since screen rows grow downwards.
  s.x = static_cast<float>(vp.x) + (v.x * rhw - vp.clipX) * static_cast<float>(vp.width) / vp.clipWidth;
  s.y = static_cast<float>(vp.y) + (vp.clipY - v.y * rhw) * static_cast<float>(vp.height) / vp.clipHeight;
  s.z = vp.minZ + v.z * rhw * (vp.maxZ - vp.minZ);
  s.rhw = rhw;
  s.attr[0] = v.r;
  s.attr[1] = v.g;
  s.attr[2] = v.b;
  s.attr[3] = v.a;
  s.attr[4] = v.u[0];
  s.attr[5] = v.v[0];
  s.attr[6] = v.u[1];
  s.attr[7] = v.v[1];
  return s;
}

ScreenVertex FromScreenSpace(const Vertex& v) {
  ScreenVertex s;
  s.x = v.x;
  s.y = v.y;
  s.z = v.z;
  s.rhw = v.w;
  s.attr[0] = v.r;
  s.attr[1] = v.g;
  s.attr[2] = v.b;
  s.attr[3] = v.a;
  s.attr[4] = v.u[0];
  s.attr[5] = v.v[0];
  s.attr[6] = v.u[1];
  s.attr[7] = v.v[1];
  return s;
}

int ClipToRect(const ScreenVertex* in, int count, float left, float top, float right, float bottom, ScreenVertex* out) {
  // The passes alternate in, a, b, a, out, so none overwrites the polygon it is reading.
  ScreenVertex a[kMaxClipVertices], b[kMaxClipVertices];
  int n = ClipScreenEdge(in, count, a, [&](const ScreenVertex& v) { return v.x - left; });
  if (n < 3) return 0;
  n = ClipScreenEdge(a, n, b, [&](const ScreenVertex& v) { return right - v.x; });
  if (n < 3) return 0;
  n = ClipScreenEdge(b, n, a, [&](const ScreenVertex& v) { return v.y - top; });
  if (n < 3) return 0;
  n = ClipScreenEdge(a, n, out, [&](const ScreenVertex& v) { return bottom - v.y; });
  return n < 3 ? 0 : n;
}

double SignedArea2(const ScreenVertex* v, int count) {
  double area = 0;
  for (int i = 0; i < count; ++i) {
    const ScreenVertex& a = v[i];
    const ScreenVertex& b = v[i + 1 < count ? i + 1 : 0];  // the next corner, without a division
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return area;
}

bool IsCulled(double signedArea2, CullMode cull) {
  switch (cull) {
    case CullMode::None: return false;
    // A zero area matches neither comparison, so degenerate polygons pass in every mode.
    case CullMode::Clockwise: return signedArea2 > 0;
    case CullMode::CounterClockwise: return signedArea2 < 0;
  }
  return false;
}

}  // namespace dm::raster
