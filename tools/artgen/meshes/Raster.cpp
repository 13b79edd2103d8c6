/*
 * Projects each vertex once, then fills triangles into a depth-tested buffer that holds the
 * nearest surface's depth, unit normal and position per pixel. A painter reads those pixels back,
 * so its shading follows the mesh's real shape. The coverage mask is derived last from the hit
 * flags and blurred, so it is the only part with soft edges.
 */
#include "meshes/Raster.h"

#include <algorithm>
#include <cmath>

#include "Camera.h"
#include "paint/Filter.h"

namespace artgen {

GeometryBuffer RasterizeMesh(const MeshData& mesh, float ox, float oy, float oz, const paint::Frame& frame, int w,
                             int h) {
  GeometryBuffer g;
  g.width = w;
  g.height = h;
  g.pixels.resize(static_cast<size_t>(w) * h);
  struct S {
    float px, py, depth;
  };
  std::vector<S> screen;
  for (const MeshVertex& v : mesh.vertices) {
    Projected p = ProjectToLayout(v.x + ox, v.y + oy, v.z + oz);
    screen.push_back({frame.PixelX(p.x), frame.PixelY(p.y), p.depth});
  }
  for (const auto& t : mesh.triangles) {
    const S &a = screen[t[0]], &b = screen[t[1]], &c = screen[t[2]];
    float area = (b.px - a.px) * (c.py - a.py) - (b.py - a.py) * (c.px - a.px);
    // Edge-on triangles have almost no screen area, and the weights below divide by it.
    if (std::fabs(area) < 1e-9f) continue;
    // Clipping the bounding box to the buffer keeps every write in range; a triangle wholly
    // outside leaves an empty loop.
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.px, b.px, c.px}))));
    int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.px, b.px, c.px}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.py, b.py, c.py}))));
    int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.py, b.py, c.py}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float px = static_cast<float>(x), py = static_cast<float>(y);
        // Pixel centres sit at whole numbers here because PixelX and PixelY already subtract the
        // half. Dividing by the signed area makes inside weights positive for either winding, so
        // no face is culled and the depth test alone decides.
        float w0 = ((b.px - px) * (c.py - py) - (b.py - py) * (c.px - px)) / area;
        float w1 = ((c.px - px) * (a.py - py) - (c.py - py) * (a.px - px)) / area;
        float w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        // Perspective-correct weights.
        float i0 = w0 / a.depth, i1 = w1 / b.depth, i2 = w2 / c.depth, sum = i0 + i1 + i2;
        // Reciprocal depth is what varies linearly on screen: halfway between depths 2 and 4 the
        // sum is 0.25 + 0.125 = 0.375, giving depth 2.67, not 3.
        float depth = 1 / sum;
        GeometryPixel& gp = g.pixels[static_cast<size_t>(y) * w + x];
        if (depth >= gp.depth) continue;
        i0 /= sum;
        i1 /= sum;
        i2 /= sum;
        const MeshVertex &va = mesh.vertices[t[0]], &vb = mesh.vertices[t[1]], &vc = mesh.vertices[t[2]];
        gp.hit = true;
        gp.depth = depth;
        float nx = va.nx * i0 + vb.nx * i1 + vc.nx * i2, ny = va.ny * i0 + vb.ny * i1 + vc.ny * i2,
              nz = va.nz * i0 + vb.nz * i1 + vc.nz * i2;
        float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        gp.nx = nx / len;
        gp.ny = ny / len;
        gp.nz = nz / len;
        gp.x = va.x * i0 + vb.x * i1 + vc.x * i2;
        gp.y = va.y * i0 + vb.y * i1 + vc.y * i2;
        gp.z = va.z * i0 + vb.z * i1 + vc.z * i2;
      }
  }
  g.coverage = paint::Mask(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g.coverage.At(x, y) = g.At(x, y).hit ? 1.0f : 0.0f;
  paint::Blur(g.coverage, 1.0f);
  return g;
}

}  // namespace artgen
