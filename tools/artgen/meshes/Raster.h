// Renders a mesh through the scene camera into per-pixel geometry (coverage,
// normal, position) so a painter can shade it exactly where the program's
// camera puts it.
#pragma once

#include <vector>

#include "encode/XFile.h"
#include "paint/Canvas.h"

namespace artgen {

struct GeometryPixel {
  bool hit = false;
  float nx = 0, ny = 0, nz = 0;  // world normal
  float x = 0, y = 0, z = 0;     // world position
  float depth = 1e30f;
};

struct GeometryBuffer {
  int width = 0, height = 0;
  std::vector<GeometryPixel> pixels;
  paint::Mask coverage;  // softened edges
  const GeometryPixel& At(int i, int j) const { return pixels[static_cast<size_t>(j) * width + i]; }
};

// frame maps the w × h buffer to layout units; the mesh is placed at the offset.
GeometryBuffer RasterizeMesh(const MeshData& mesh, float ox, float oy, float oz, const paint::Frame& frame, int w,
                             int h);

}  // namespace artgen
