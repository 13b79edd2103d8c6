// Which pixels a primitive covers: pixel centres on integer coordinates, the
// top-left rule, shared edges drawn once, culling, clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "tests/platform/raster/Canvas.h"

namespace dm::raster {
namespace {

using testing::Canvas;
using testing::Quad;
using testing::Solid;
using testing::V;

TEST(FillConvention, DocumentedCases) {
  Renderer r(1);
  struct Case {
    const char* name;
    std::vector<Vertex> tris;
    int covered;
  } cases[] = {
      {"rectangle (0,0)-(5,5)", Quad(0, 0, 5, 5), 25},
      {"triangle (0,0),(5,0),(5,5)", {V(0, 0), V(5, 0), V(5, 5)}, 15},
      {"triangle (0,5),(0,0),(5,5)", {V(0, 5), V(0, 0), V(5, 5)}, 10},
  };
  for (const Case& c : cases) {
    Canvas canvas(8, 8);
    canvas.Draw(r, Solid(), c.tris);
    EXPECT_EQ(canvas.Covered(), c.covered) << c.name << "\n" << canvas.Coverage();
  }
  Canvas rect(8, 8);
  rect.Draw(r, Solid(), Quad(0, 0, 5, 5));
  EXPECT_EQ(rect.Coverage(), "#####...\n#####...\n#####...\n#####...\n#####...\n........\n........\n........\n");
  // The two triangles of the documentation: the first takes the diagonal.
  Canvas tri(6, 6);
  tri.Draw(r, Solid(), {V(0, 0), V(5, 0), V(5, 5)});
  EXPECT_EQ(tri.Coverage(), "#####.\n.####.\n..###.\n...##.\n....#.\n......\n");
}

TEST(FillConvention, HalfPixelShiftedQuadsCoverTheSamePixels) {
  Renderer r(1);
  Canvas a(6, 6), b(6, 6);
  a.Draw(r, Solid(), Quad(0.5f, 0.5f, 2.5f, 4.5f));
  b.Draw(r, Solid(), Quad(1, 1, 3, 5));
  EXPECT_EQ(a.Coverage(), b.Coverage());
  EXPECT_EQ(b.Covered(), 8);
}

TEST(FillConvention, SharedEdgesAreDrawnExactlyOnce) {
  // Additive quads of 0x40 each: a pixel drawn twice would show 0x80.
  PipelineState add = Solid();
  add.alphaBlend = true;
  add.srcBlend = BlendFactor::One;
  add.destBlend = BlendFactor::One;
  Renderer r(1);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0.0f, 16.0f);
  for (int round = 0; round < 50; ++round) {
    Canvas c(16, 16);
    // A fan of triangles around an inner point covering a quad.
    float cx = pos(rng), cy = pos(rng);
    float l = 0.3f + pos(rng) * 0.1f, t = 0.7f + pos(rng) * 0.1f, rr = 15.2f - pos(rng) * 0.1f,
          b = 15.6f - pos(rng) * 0.1f;
    cx = std::min(std::max(cx, l + 1), rr - 1);
    cy = std::min(std::max(cy, t + 1), b - 1);
    Vertex corners[4] = {V(l, t, 0, 0xFF404040u), V(rr, t, 0, 0xFF404040u), V(rr, b, 0, 0xFF404040u),
                         V(l, b, 0, 0xFF404040u)};
    Vertex centre = V(cx, cy, 0, 0xFF404040u);
    std::vector<Vertex> fan;
    for (int k = 0; k < 4; ++k) fan.insert(fan.end(), {centre, corners[k], corners[(k + 1) % 4]});
    c.Draw(r, add, fan);
    for (std::uint32_t p : c.color) ASSERT_TRUE(p == 0 || (p & 0xFFFFFF) == 0x404040u) << std::hex << p;
  }
}

// Rows are walked incrementally; every pixel must still be decided exactly
// as the edge functions say, for one thread and for two threads sharing a
// batch in bands of a few rows (walks starting over at each band).
TEST(FillConvention, CoverageFollowsTheEdgeFunctions) {
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> coord(-10 * 256, 50 * 256);  // 1/256 pixel steps, partly off the canvas
  Renderer single(1), dual(2);
  for (int round = 0; round < 200; ++round) {
    dual.SetBandRows(1 + round % 6);
    std::int64_t X[3], Y[3];
    std::vector<Vertex> tri;
    // Whole, half and finer pixel positions: centres landing exactly on edges matter most.
    const std::int64_t grid = std::int64_t{1} << (2 * (round % 5));
    for (int k = 0; k < 3; ++k) {
      X[k] = coord(rng) / grid * grid;
      Y[k] = round % 7 == 0 && k == 2 ? Y[1] : coord(rng) / grid * grid;  // some horizontal edges
      tri.push_back(V(static_cast<float>(X[k]) / 256, static_cast<float>(Y[k]) / 256));
    }
    std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area < 0) {
      std::swap(X[1], X[2]);
      std::swap(Y[1], Y[2]);
    }
    std::string expected;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        bool in = area != 0;
        for (int i = 0; i < 3; ++i) {
          int j = (i + 1) % 3;
          std::int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
          std::int64_t e = dx * (y * 256 - Y[i]) - dy * (x * 256 - X[i]);
          in = in && e >= ((dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1);
        }
        expected += in ? '#' : '.';
      }
      expected += '\n';
    }
    Canvas one(40, 40), two(40, 40);
    PipelineState s = Solid();
    one.Draw(single, s, tri);
    dual.BeginBatch();
    for (int k = 0; k < 40; ++k) two.Draw(dual, s, tri);  // enough work for both threads
    dual.EndBatch();
    ASSERT_EQ(one.Coverage(), expected) << "round " << round;
    ASSERT_EQ(two.Coverage(), expected) << "round " << round;
  }
}

TEST(FillConvention, CullModes) {
  Renderer r(1);
  std::vector<Vertex> clockwise = {V(0, 0), V(5, 0), V(5, 5)};  // on screen, y down
  std::vector<Vertex> counter = {V(0, 0), V(5, 5), V(5, 0)};
  struct Case {
    CullMode mode;
    bool drawsClockwise, drawsCounter;
  } cases[] = {
      {CullMode::None, true, true}, {CullMode::Clockwise, false, true}, {CullMode::CounterClockwise, true, false}};
  for (const Case& c : cases) {
    PipelineState s = Solid();
    s.cull = c.mode;
    Canvas a(8, 8), b(8, 8);
    a.Draw(r, s, clockwise);
    b.Draw(r, s, counter);
    EXPECT_EQ(a.Covered() > 0, c.drawsClockwise) << static_cast<int>(c.mode);
    EXPECT_EQ(b.Covered() > 0, c.drawsCounter) << static_cast<int>(c.mode);
  }
  // The default culls counter-clockwise faces; sprite quads face the viewer.
  EXPECT_EQ(PipelineState().cull, CullMode::CounterClockwise);
  PipelineState byDefault = Solid();
  byDefault.cull = PipelineState().cull;
  Canvas q(8, 8);
  q.Draw(r, byDefault, Quad(1, 1, 7, 7));
  EXPECT_EQ(q.Covered(), 36);
}

TEST(Clipping, NearPlaneKeepsOnlyWhatIsInFront) {
  Renderer r(1);
  // Orthographic case: depth runs from −1 (behind) at the bottom to +1 at the
  // top, so only the upper half is in front of the near plane.
  Vertex a = V(-1, -1, -1), b = V(1, -1, -1), c = V(-1, 1, 1), d = V(1, 1, 1);
  Canvas half(8, 8);
  half.Draw(r, Solid(), {a, c, b, c, d, b}, false);
  EXPECT_EQ(half.Coverage(), "########\n########\n########\n########\n........\n........\n........\n........\n");
  // Perspective case: one vertex behind the eye (w < 0). Clipped, the visible
  // part is the strip between screen y 6.4 and 8: only the last row.
  Vertex p = V(-1, -1, 0.5f), q = V(1, -1, 0.5f), behind = V(0, 3, -3, 0xFFFFFFFFu, 0, 0, -1);
  Canvas strip(8, 8);
  strip.Draw(r, Solid(), {p, behind, q}, false);
  EXPECT_EQ(strip.Coverage(), "........\n........\n........\n........\n........\n........\n........\n########\n");
  // Wholly behind: nothing.
  Canvas none(8, 8);
  none.Draw(
      r, Solid(),
      {V(-1, -1, -2, 0xFFFFFFFFu, 0, 0, -1), V(0, 1, -2, 0xFFFFFFFFu, 0, 0, -1), V(1, -1, -2, 0xFFFFFFFFu, 0, 0, -1)},
      false);
  EXPECT_EQ(none.Covered(), 0);
}

// A clip-space mesh whose triangles share vertices (some between the near
// and far planes, some beyond them) draws as the same triangles each given
// its own three vertices, draw after draw with new vertices at the same
// indices; and with every vertex between the planes, as its projection
// drawn in screen space.
TEST(Clipping, SharedVerticesDrawAsTheirOwnCopies) {
  Renderer r(1);
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> jitter(-0.08f, 0.08f), depth(-0.4f, 1.3f);
  const int side = 6;
  std::vector<std::uint32_t> indices;
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x) {
      const std::uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  const std::size_t triangles = indices.size() / 3;
  Canvas shared(40, 40), copies(40, 40);
  for (int draw = 0; draw < 4; ++draw) {
    const bool between = draw == 3;
    std::vector<Vertex> mesh;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const float w = 1.0f + 0.5f * static_cast<float>(x) / side;
        Vertex v =
            V((-0.9f + 1.8f * x / (side - 1) + jitter(rng)) * w, (-0.9f + 1.8f * y / (side - 1) + jitter(rng)) * w,
              depth(rng) * w, static_cast<std::uint32_t>(rng()) | 0xFF000000u, 0, 0, w);
        if (between) v.z = std::clamp(v.z, 0.0f, w);
        mesh.push_back(v);
      }
    std::vector<Vertex> own;
    for (std::uint32_t i : indices) own.push_back(mesh[i]);
    Canvas projected = shared;  // before this draw
    r.DrawTriangles(Solid(), shared.View(), shared.Target(), shared.Depth(), mesh.data(), mesh.size(), indices.data(),
                    triangles, false);
    copies.Draw(r, Solid(), own, false);
    ASSERT_EQ(shared.color, copies.color) << "draw " << draw;
    if (between) {
      std::vector<Vertex> screen;
      for (std::uint32_t i : indices) {
        const ScreenVertex p = ProjectToScreen(mesh[i], shared.View());
        Vertex v = mesh[i];
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.w = p.rhw;
        screen.push_back(v);
      }
      projected.Draw(r, Solid(), screen);
      EXPECT_EQ(projected.color, shared.color);
    }
  }
  EXPECT_GT(shared.Covered(), 40 * 40 / 4);
}

TEST(Clipping, HugeScreenCoordinatesAreClippedNotWrapped) {
  Renderer r(1);
  Canvas c(8, 8);
  c.Draw(r, Solid(), Quad(-1e7f, -1e7f, 4, 1e7f));
  EXPECT_EQ(c.Covered(), 32);  // columns 0..3
  Canvas nan(8, 8);
  float bad = std::numeric_limits<float>::quiet_NaN();
  nan.Draw(r, Solid(), {V(bad, 0), V(5, 0), V(5, 5)});
  EXPECT_EQ(nan.Covered(), 0);
  float inf = std::numeric_limits<float>::infinity();
  Canvas infinite(8, 8);
  infinite.Draw(r, Solid(), {V(-inf, 0), V(5, inf), V(5, 5)});
  infinite.Draw(r, Solid(), {V(0, 0), V(5, 0), V(5, 5, 0, 0xFFFFFFFFu, 0, 0, bad)});  // NaN rhw: drawn, no crash
  EXPECT_LE(infinite.Covered(), 15);
}

}  // namespace
}  // namespace dm::raster
