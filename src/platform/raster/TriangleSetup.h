// Triangle setup and scan conversion with the Direct3D fill convention:
// pixel centres lie on integer coordinates, a pixel is covered when its centre
// is inside the triangle, and a centre exactly on an edge belongs to the
// triangle only when that edge is a top edge (horizontal, interior below) or a
// left edge (interior to its right). So triangles sharing an edge draw each
// pixel on it exactly once. Positions are snapped to 1/256 pixel and edge
// tests are exact integer arithmetic.
#pragma once

#include <cstdint>

#include "platform/raster/SpanShader.h"
#include "platform/raster/VertexProcessing.h"

namespace dm::raster {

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
    Step();
  }
  // Next for an edge known not to be horizontal. Without a branch: whether
  // the remainder carries is as good as random.
  void Step() {
    q += qs;
    r += rs;
    const std::int64_t carry = r >= d ? 1 : 0;
    q += carry;
    r -= d & -carry;
  }
};

// A triangle set up for scanning: all that does not depend on which rows
// are drawn, so a triangle crossing several bands is set up once. A small
// one (with the fast paths on) is scanned by testing its box's pixels
// against the edges (`cover`, rows top..bottom); any other walks its edges.
struct TriangleScan {
  // What a small triangle reads first, then its span: in few cache lines.
  int top = 0, bottom = 0;  // rows with covered pixels at most, bottom included
  bool small = false;
  SmallTriangle cover;
  SpanSetup span;
  Edge edges[3];
  EdgeWalk walks[3];  // steps only; started at the first row scanned
};

// Sets up one screen-space triangle (already culled and clipped to the
// guard band) for the job; false when it covers no row of the scissor.
bool SetupTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const DrawJob& job,
                   TriangleScan* out);
// Draws the set-up triangle's pixels in rows [rowBegin, rowEnd) through the
// band's writer.
void ScanTriangle(const TriangleScan& triangle, int rowBegin, int rowEnd, SpanWriter& writer);
// Both, for the rows [rowBegin, rowEnd) of the job's scissor.
void RasterizeTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const DrawJob& job,
                       int rowBegin, int rowEnd, SpanWriter& writer);

}  // namespace dm::raster
