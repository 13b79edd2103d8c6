// Backgrounds and their masks painted wide: the stage in the middle of the
// wide painting is the stage the pack carries, and the sides are scenery, not
// the stage's border pulled out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "tools/artgen/Registry.h"
#include "tools/artgen/Stage.h"

namespace {

using artgen::kWideLeft;
using artgen::kWideRight;

float Channel(const artgen::paint::Rgba& p, int k) { return k == 0 ? p.r : k == 1 ? p.g : k == 2 ? p.b : p.a; }

TEST(ArtgenStage, EveryBackgroundAndMaskHasAWideExtentWhoseCentreIsTheStage) {
  const auto all = artgen::AllStagePaintings();
  // The three backgrounds and the three cloud masks are painted here, or
  // cut from a wide render (their wide entries are in the pack).
  std::set<std::string> covered;
  for (const auto& p : all) covered.insert(p.name);
  for (const auto& a : artgen::AllAssets()) {
    size_t at = a.name.rfind("_wide.");
    if (at != std::string::npos) covered.insert(a.name.substr(0, at) + a.name.substr(at + 5));
  }
  for (const char* scene : {"Scene01", "Scene02", "Scene03"})
    for (const char* layer : {"/bg.jpg", "/clouds_bg.dds"})
      EXPECT_TRUE(covered.count(std::string(scene) + layer)) << scene << layer << " has no wide extent";
  for (const auto& p : all) {
    SCOPED_TRACE(p.name);
    // A quarter of the pack's size keeps this quick; the pixel grids of both
    // extents still line up (the stage starts a whole number of pixels in).
    auto stage = artgen::PaintStage(p, false, 0.25f);
    auto wide = artgen::PaintStage(p, true, 0.25f);
    // More sky above, and more ground below a painting that reaches the
    // stage's foot.
    const float unitsTall = p.bottom - p.top;
    const float wideTop = wide::kBackground.top, wideBottom = p.bottom >= 768 ? wide::kBackground.bottom : p.bottom;
    ASSERT_EQ(wide.Height(), static_cast<int>(std::lround(stage.Height() * (wideBottom - wideTop) / unitsTall)));
    ASSERT_EQ(wide.Width(), static_cast<int>(std::lround(stage.Width() * (kWideRight - kWideLeft) / 1024)));
    const int offset = static_cast<int>(std::lround(stage.Width() * -kWideLeft / 1024));
    const int rows = static_cast<int>(std::lround(stage.Height() * (p.top - wideTop) / unitsTall));
    // Blurs near the stage's border may see a little more scene in the wide
    // painting; anywhere else the two must agree.
    double worst = 0, sum = 0;
    for (int j = 2; j < stage.Height() - 2; ++j)
      for (int i = 2; i < stage.Width() - 2; ++i)
        for (int k = 0; k < 4; ++k) {
          double d = std::fabs(Channel(stage.At(i, j), k) - Channel(wide.At(i + offset, j + rows), k));
          worst = std::max(worst, d);
          sum += d;
        }
    EXPECT_LT(worst, 0.06);
    EXPECT_LT(sum / (stage.Width() * stage.Height() * 4.0), 0.002);
    // A background's sides: rows that change along them (scenery), not one
    // colour per row copied from the stage's edge. (A mask's sides may well be
    // all wall or all sky: they follow their background.)
    if (p.name.find("/bg.") == std::string::npos) continue;
    for (int side : {0, 1}) {
      int from = side == 0 ? 0 : offset + stage.Width(), to = side == 0 ? offset : wide.Width();
      int edge = side == 0 ? offset : offset + stage.Width() - 1;
      double change = 0;
      for (int j = 0; j < wide.Height(); ++j)
        for (int i = from; i < to; ++i)
          for (int k = 0; k < 4; ++k) change += std::fabs(Channel(wide.At(i, j), k) - Channel(wide.At(edge, j), k));
      EXPECT_GT(change / ((to - from) * wide.Height()), 0.01) << (side == 0 ? "left" : "right");
    }
  }
}

}  // namespace
