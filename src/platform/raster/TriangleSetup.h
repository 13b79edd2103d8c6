// Triangle setup and scan conversion with the Direct3D fill convention:
// pixel centres lie on integer coordinates, a pixel is covered when its centre
// is inside the triangle, and a centre exactly on an edge belongs to the
// triangle only when that edge is a top edge (horizontal, interior below) or a
// left edge (interior to its right). So triangles sharing an edge draw each
// pixel on it exactly once. Positions are snapped to 1/256 pixel and edge
// tests are exact integer arithmetic.
#pragma once

#include <cstdint>

#include "platform/raster/Blending.h"
#include "platform/raster/Kernels.h"
#include "platform/raster/RasterTypes.h"
#include "platform/raster/VertexProcessing.h"

namespace dm::raster {

// What every span of a draw does, decided once per draw (see PlanSpans).
struct SpanPlan {
  bool depthTest = false;
  bool depthWrite = false;
  bool colorWrite = true;
  bool sampleStage[kMaxStages] = {false, false};
  Combiner kind = Combiner::Generic;
  // `kind` stands for the first stage only; the second then multiplies the
  // alpha by its texture's.
  bool maskAlphaBySecond = false;
  // Perspective spans with a bilinear texture go through one eight-pixel
  // kernel from start to blend (Kernels::shadeTexturedSpan).
  bool texturedSpan = false;
  SpanBlend texturedBlend = SpanBlend::Replace;
};

// Everything a draw needs that does not change from triangle to triangle.
struct DrawJob {
  const PipelineState* state = nullptr;
  StageProgram program;
  ColorTarget color;
  DepthTarget depth;
  Rect scissor;  // viewport ∩ target, in pixels
  // When false, all pixels go through the straightforward per-pixel path
  // (used to check the fast paths against it).
  bool fastPaths = true;
  const Kernels* kernels = nullptr;  // the renderer's level
  SpanPlan plan;  // from PlanSpans, once the fields above are set
};

SpanPlan PlanSpans(const DrawJob& job);

// A linear function of the pixel position: value(x, y) = at0 + dx·x + dy·y,
// evaluated in double at the start of each span.
struct Plane {
  double at0 = 0;
  double dx = 0;
  double dy = 0;
  double At(double x, double y) const { return at0 + dx * x + dy * y; }
};

// Per-triangle interpolation setup handed to the span shader.
struct SpanSetup {
  const DrawJob* job = nullptr;
  Plane z;
  Plane rhw;
  Plane attr[kAttrCount];  // multiplied by rhw when `perspective`
  bool perspective = false;
  bool constantColor = false;
  std::uint32_t color = 0xFFFFFFFFu;  // the colour when constant
  Filter filter[kMaxStages] = {Filter::Point, Filter::Point};
};

// An edge in 1/256 pixels.
struct Edge {
  std::int64_t dx, dy, ax, ay;
  std::int64_t threshold;  // E >= threshold covers: 0 on top/left edges, 1 elsewhere
};

// Where an edge limits a row: floor(m / d) with m = E-at-x=0 − threshold,
// d = |dy|·256 (for a horizontal edge, d = 0 and only the sign of m counts).
// m grows by dx·256 from row to row, so after one division at the start the
// quotient is stepped exactly without dividing again.
struct EdgeWalk {
  std::int64_t q = 0, r = 0;    // m = q·d + r, 0 <= r < d
  std::int64_t qs = 0, rs = 0;  // the step dx·256 = qs·d + rs, 0 <= rs < d
  std::int64_t d = 0, m = 0;

  void Start(const Edge& e, std::int64_t sy);
  void Next() {
    if (d == 0) {
      m += qs;  // horizontal: qs holds the whole step
      return;
    }
    // Without a branch: whether the remainder carries is as good as random.
    q += qs;
    r += rs;
    const std::int64_t carry = r >= d ? 1 : 0;
    q += carry;
    r -= d & -carry;
  }
};

// A triangle set up for scanning: all that does not depend on which rows
// are drawn, so a triangle crossing several bands is set up once.
struct TriangleScan {
  SpanSetup span;
  Edge edges[3];
  EdgeWalk walks[3];  // steps only; started at the first row scanned
  int top = 0, bottom = 0;  // rows with covered pixels at most, bottom included
};

// Sets up one screen-space triangle (already culled and clipped to the
// guard band) for the job; false when it covers no row of the scissor.
bool SetupTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const DrawJob& job,
                   TriangleScan* out);
// Draws the set-up triangle's pixels in rows [rowBegin, rowEnd).
void ScanTriangle(const TriangleScan& triangle, int rowBegin, int rowEnd);
// Both, for the rows [rowBegin, rowEnd) of the job's scissor.
void RasterizeTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const DrawJob& job,
                       int rowBegin, int rowEnd);

// The pixels [x0, x1) of row y of the triangle described by `setup`.
void ShadeSpan(const SpanSetup& setup, int y, int x0, int x1);

// Depth in the buffer's fixed-point form (z clamped to 0..1, rounded).
inline std::uint32_t QuantizeDepth(float z, DepthFormat format) {
  float d = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;  // NaN reads as 0
  switch (format) {
    case DepthFormat::Z16:
      return static_cast<std::uint32_t>(d * 65535.0f + 0.5f);
    case DepthFormat::Z24S8:
      return static_cast<std::uint32_t>(static_cast<double>(d) * 16777215.0 + 0.5);
    case DepthFormat::Z32:
      return static_cast<std::uint32_t>(static_cast<double>(d) * 4294967295.0 + 0.5);
    case DepthFormat::None:
      break;
  }
  return 0;
}

}  // namespace dm::raster
