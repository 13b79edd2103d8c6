// Cutting packed pictures out of the offline renders: the part asked for, by
// layout units, and nothing made from a render that is not there.
#include <gtest/gtest.h>

#include "tools/artgen/pictures/Renders.h"

namespace {

using artgen::renders::Cut;
using artgen::renders::Render;

// A render over layout x -100..100, y 0..50, two pixels a unit, each pixel's
// red holding its column and green its row.
Render Ramp() {
  Render r{artgen::paint::Canvas(400, 100), {-100, 0, 100, 50}};
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 400; ++i) r.picture.At(i, j) = {i / 400.0f, j / 100.0f, 0, 1};
  return r;
}

TEST(ArtgenRenders, ACutTakesTheRendersPixelsUnderThePartAskedFor) {
  const Render r = Ramp();
  const struct {
    standing::Rect part;
    int firstColumn, firstRow;
  } kCases[] = {{{0, 0, 100, 50}, 200, 0}, {{-100, 10, 0, 40}, 0, 20}, {{25, 25, 50, 50}, 250, 50}};
  for (const auto& c : kCases) {
    const int w = static_cast<int>((c.part.right - c.part.left) * 2),
              h = static_cast<int>((c.part.bottom - c.part.top) * 2);
    artgen::paint::Canvas piece = Cut(r, c.part, w, h);
    ASSERT_EQ(piece.Width(), w);
    ASSERT_EQ(piece.Height(), h);
    EXPECT_FLOAT_EQ(piece.At(0, 0).r, c.firstColumn / 400.0f);
    EXPECT_FLOAT_EQ(piece.At(0, 0).g, c.firstRow / 100.0f);
    EXPECT_FLOAT_EQ(piece.At(w - 1, h - 1).r, (c.firstColumn + w - 1) / 400.0f);
  }
  // Scaled: half the pixels, each the mean of the two it covers.
  artgen::paint::Canvas half = Cut(r, {0, 0, 100, 50}, 100, 50);
  EXPECT_NEAR(half.At(0, 0).r, (200 + 201) / 800.0f, 1e-6f);
}

TEST(ArtgenRenders, NothingIsCutOutsideARenderOrFromOneThatIsMissing) {
  const Render r = Ramp();
  for (const standing::Rect& outside : {standing::Rect{-120, 0, 0, 50}, standing::Rect{0, 0, 100, 60}})
    EXPECT_EQ(Cut(r, outside, 10, 10).Width(), 0);
  EXPECT_EQ(artgen::renders::CutFrom("Scene01/no such render.png", {0, 0, 10, 10}, 4, 4).Width(), 0);
}

}  // namespace
