// A tiny render target with a depth buffer, and helpers to draw screen-space
// quads and triangles into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/Renderer.h"

namespace dm::raster::testing {

struct Canvas {
  int width, height;
  std::vector<std::uint32_t> color;
  std::vector<std::uint16_t> color16;
  std::vector<std::uint16_t> depth;
  TargetFormat format;

  Canvas(int w, int h, TargetFormat f = TargetFormat::X8R8G8B8, std::uint32_t clear = 0)
      : width(w),
        height(h),
        color(static_cast<std::size_t>(w) * h, clear),
        color16(static_cast<std::size_t>(w) * h, 0),
        depth(static_cast<std::size_t>(w) * h, 0xFFFF),
        format(f) {}

  ColorTarget Target() {
    ColorTarget t;
    t.width = width;
    t.height = height;
    t.format = format;
    if (format == TargetFormat::X8R8G8B8) {
      t.pixels = reinterpret_cast<std::uint8_t*>(color.data());
      t.pitch = width * 4;
    } else {
      t.pixels = reinterpret_cast<std::uint8_t*>(color16.data());
      t.pitch = width * 2;
    }
    return t;
  }
  DepthTarget Depth() {
    DepthTarget d;
    d.data = reinterpret_cast<std::uint8_t*>(depth.data());
    d.width = width;
    d.height = height;
    d.pitch = width * 2;
    d.format = DepthFormat::Z16;
    return d;
  }
  Viewport View() const {
    Viewport v;
    v.width = width;
    v.height = height;
    return v;
  }
  std::uint32_t At(int x, int y) const { return color[static_cast<std::size_t>(y) * width + x]; }

  // Draws triangles given as vertex triples.
  void Draw(Renderer& r, const PipelineState& s, const std::vector<Vertex>& tris, bool screenSpace = true) {
    std::vector<std::uint32_t> idx(tris.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<std::uint32_t>(i);
    r.DrawTriangles(s, View(), Target(), Depth(), tris.data(), tris.size(), idx.data(), tris.size() / 3, screenSpace);
  }

  // '#' where the pixel differs from `background`, '.' elsewhere; rows end with '\n'.
  std::string Coverage(std::uint32_t background = 0) const {
    std::string s;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) s += At(x, y) != background ? '#' : '.';
      s += '\n';
    }
    return s;
  }
  int Covered(std::uint32_t background = 0) const {
    int n = 0;
    for (std::uint32_t c : color) n += c != background;
    return n;
  }
};

inline Vertex V(float x, float y, float z = 0, std::uint32_t argb = 0xFFFFFFFFu, float u = 0, float v = 0,
                float rhw = 1) {
  Vertex p;
  p.x = x;
  p.y = y;
  p.z = z;
  p.w = rhw;
  p.a = static_cast<float>(argb >> 24);
  p.r = static_cast<float>((argb >> 16) & 0xFF);
  p.g = static_cast<float>((argb >> 8) & 0xFF);
  p.b = static_cast<float>(argb & 0xFF);
  p.u[0] = p.u[1] = u;
  p.v[0] = p.v[1] = v;
  return p;
}

// Two triangles of a sprite quad in the device's strip order (left-bottom,
// left-top, right-bottom, right-top), so both face the viewer.
inline std::vector<Vertex> Quad(float l, float t, float r, float b, std::uint32_t argb = 0xFFFFFFFFu, float z = 0) {
  Vertex lb = V(l, b, z, argb, 0, 1), lt = V(l, t, z, argb, 0, 0), rb = V(r, b, z, argb, 1, 1),
         rt = V(r, t, z, argb, 1, 0);
  return {lb, lt, rb, lt, rt, rb};
}

// A pipeline that writes the diffuse colour as it is.
inline PipelineState Solid() {
  PipelineState s;
  s.stages[0].colorOp = TexOp::SelectArg1;
  s.stages[0].colorArg1 = kArgDiffuse;
  s.stages[0].alphaOp = TexOp::SelectArg1;
  s.stages[0].alphaArg1 = kArgDiffuse;
  s.cull = CullMode::None;
  return s;
}

}  // namespace dm::raster::testing
