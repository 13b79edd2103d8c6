// Vertex processing: clip-space clipping, the viewport mapping to screen
// space, the screen-space guard-band clip and the winding (cull) test.
#pragma once

#include "platform/raster/RasterTypes.h"

namespace dm::raster {

// Interpolated attributes in this order: r, g, b, a, u0, v0, u1, v1.
constexpr int kAttrCount = 8;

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
int ClipToRect(const ScreenVertex* in, int count, float left, float top, float right, float bottom,
               ScreenVertex* out);

// Twice the signed area of a screen polygon; positive when its vertices run
// clockwise on screen (y grows downwards).
double SignedArea2(const ScreenVertex* v, int count);

// Whether a polygon with this signed area is removed by the cull mode.
// Direct3D's default culls counter-clockwise faces.
bool IsCulled(double signedArea2, CullMode cull);

}  // namespace dm::raster
