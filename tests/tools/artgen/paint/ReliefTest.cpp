// The painting toolkit's relief and strokes: light falls on the side of a
// bump that faces it, creases are darker than ridges, and a stroke covers its
// path and nothing far from it.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/artgen/paint/Relief.h"
#include "tools/artgen/paint/Strokes.h"

namespace {

using artgen::paint::Canvas;
using artgen::paint::Frame;
using artgen::paint::Mask;
using artgen::paint::Vec3;

// A dome of radius 20 pixels centred on a 64 × 64 field, heights in pixels.
Mask Dome() {
  Mask h(64, 64);
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i) {
      float d = std::hypot(i - 32.0f, j - 32.0f);
      h.At(i, j) = artgen::paint::Bulge(d - 20, 20);
    }
  return h;
}

TEST(ArtgenRelief, LightFromUpperLeftBrightensTheDomesUpperLeft) {
  Mask h = Dome();
  Vec3 upperLeft = artgen::paint::Normalize({-1, -1, 1});
  Vec3 nw = artgen::paint::NormalAt(h, 20, 20, 1), se = artgen::paint::NormalAt(h, 44, 44, 1);
  Vec3 top = artgen::paint::NormalAt(h, 32, 32, 1), flat = artgen::paint::NormalAt(h, 2, 2, 1);
  // Normals lean away from the centre: up-left on the upper-left flank (y grows downwards).
  EXPECT_LT(nw.x, -0.3f);
  EXPECT_LT(nw.y, -0.3f);
  EXPECT_GT(se.x, 0.3f);
  EXPECT_GT(se.y, 0.3f);
  EXPECT_NEAR(top.z, 1, 1e-3f);
  EXPECT_NEAR(flat.z, 1, 1e-6f);
  EXPECT_GT(artgen::paint::Diffuse(nw, upperLeft), artgen::paint::Diffuse(top, upperLeft) + 0.1f);
  EXPECT_LT(artgen::paint::Diffuse(se, upperLeft), 0.05f);
  // Wrap lets light round the terminator, never beyond full.
  EXPECT_GT(artgen::paint::Diffuse(se, upperLeft, 0.6f), artgen::paint::Diffuse(se, upperLeft));
  EXPECT_LE(artgen::paint::Diffuse(nw, upperLeft, 0.6f), 1.0f);
  // The key's highlight sits on the lit flank; the rim at the silhouette.
  EXPECT_GT(artgen::paint::Specular(nw, upperLeft, 20), artgen::paint::Specular(se, upperLeft, 20));
  EXPECT_GT(artgen::paint::Fresnel(nw, 2), artgen::paint::Fresnel(top, 2));
}

TEST(ArtgenRelief, OcclusionDarkensAPitAndLeavesTheFlatOpen) {
  Mask h(64, 64, 1);
  for (int j = 28; j < 36; ++j)
    for (int i = 28; i < 36; ++i) h.At(i, j) = 0;
  Mask open = artgen::paint::Occlusion(h, 6, 0.5f);
  EXPECT_LT(open.At(32, 32), 0.2f);
  EXPECT_NEAR(open.At(4, 4), 1, 1e-4f);
  EXPECT_NEAR(open.At(20, 32), 1, 1e-4f) << "the rim around the pit stands above its surroundings: open";
}

TEST(ArtgenRelief, SmoothUnionMeetsTheMinimumAwayFromTheSeamAndFilletsIt) {
  EXPECT_FLOAT_EQ(artgen::paint::SMin(-1, 5, 0.1f), -1);
  EXPECT_FLOAT_EQ(artgen::paint::SMin(5, -1, 0.1f), -1);
  EXPECT_LT(artgen::paint::SMin(0.2f, 0.2f, 0.1f), 0.2f);
  EXPECT_FLOAT_EQ(artgen::paint::SMax(1, -5, 0.1f), 1);
}

TEST(ArtgenStrokes, AStrokeCoversItsPathOnceAndNothingFarFromIt) {
  Canvas c(100, 100, {0, 0, 0, 0});
  Frame f = Frame::Of(100, 100, 0, 0, 100, 100);
  // An L-shaped path: the corner is covered by two segments but composed once.
  std::vector<artgen::paint::Vec2> path{{10, 50}, {50, 50}, {50, 90}};
  artgen::paint::PaintStroke(c, f, path, 3, 3, {1, 0, 0, 0.5f}, {0, 0, 1, 0.5f});
  EXPECT_NEAR(c.At(30, 50).a, 0.5f, 0.02f);
  EXPECT_NEAR(c.At(49, 50).a, 0.5f, 0.02f) << "overlapping segments do not stack";
  EXPECT_EQ(c.At(30, 60).a, 0.0f);
  EXPECT_EQ(c.At(80, 20).a, 0.0f);
  // Colour runs from the first to the second along the path.
  EXPECT_GT(c.At(12, 50).r, 0.9f);
  EXPECT_GT(c.At(50, 88).b, 0.9f);
  // Curve passes through its control points.
  auto curve = artgen::paint::Curve(path, 5);
  EXPECT_EQ(curve.front().x, 10);
  EXPECT_EQ(curve.back().y, 90);
  bool throughCorner = false;
  for (const auto& p : curve) throughCorner |= std::hypot(p.x - 50, p.y - 50) < 1e-4f;
  EXPECT_TRUE(throughCorner);
}

}  // namespace
