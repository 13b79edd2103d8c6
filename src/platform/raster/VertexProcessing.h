// Vertex processing: the world·view·projection transform, clip-space
// clipping, the viewport mapping to screen space, the screen-space
// guard-band clip and the winding (cull) test.
#pragma once

#include "platform/raster/RasterTypes.h"

namespace dm::raster {

// Interpolated attributes in this order: r, g, b, a, u0, v0, u1, v1.
constexpr int kAttrCount = 8;

// A 4×4 transform applied to row vectors (p' = p × M), held row by row.
struct Matrix {
  float m[4][4];
};

// a × b: the transform that applies a, then b.
Matrix Multiply(const Matrix& a, const Matrix& b);

// The position (x, y, z, 1) × m into v's clip-space x, y, z, w.
inline void TransformPosition(const Matrix& t, float x, float y, float z, Vertex* v) {
  const auto& m = t.m;
  v->x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
  v->y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
  v->z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
  v->w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
}

// A vertex on the target: x, y in pixels (pixel centres on integers), z the
// depth 0..1, rhw the reciprocal of clip w; attributes unchanged from input.
struct ScreenVertex {
  float x, y, z, rhw;
  float attr[kAttrCount];
};

// The most vertices a triangle can become after clipping against two planes
// in clip space and four edges in screen space.
constexpr int kMaxClipVertices = 12;

// Clips a clip-space polygon against the near (z >= 0) and far (z <= w)
// planes. Returns the vertex count written to `out` (0 when nothing is left).
int ClipNearFar(const Vertex* in, int count, Vertex* out);

// Divides by w and maps onto the viewport.
ScreenVertex ProjectToScreen(const Vertex& v, const Viewport& viewport);

// A pre-transformed vertex (x, y in pixels, z, w = rhw) taken as it is.
ScreenVertex FromScreenSpace(const Vertex& v);

// Clips a screen-space polygon against a rectangle. Attributes are
// interpolated as a rasteriser would (rhw linearly, attributes through rhw),
// so clipping never changes what a pixel receives.
int ClipToRect(const ScreenVertex* in, int count, float left, float top, float right, float bottom, ScreenVertex* out);

// Twice the signed area of a screen polygon; positive when its vertices run
// clockwise on screen (y grows downwards).
double SignedArea2(const ScreenVertex* v, int count);

// Whether a polygon with this signed area is removed by the cull mode.
// Direct3D's default culls counter-clockwise faces.
bool IsCulled(double signedArea2, CullMode cull);

}  // namespace dm::raster
