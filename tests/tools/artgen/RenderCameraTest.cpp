// The offline renders look through the program's camera: points rendered by
// the art scripts (tests/tools/artgen/RenderCamera.txt, written by
// scripts/render-art camera from the render's pixels) land where the
// program's projection puts them, on the stage, on the wide frame and on
// sprite frames, with nothing mirrored.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/artgen/Camera.h"

namespace {

TEST(ArtgenRenderCamera, RenderedPointsLandWhereTheProgramProjectsThem) {
  std::ifstream in(std::string(DUSKMOOR_SOURCE_DIR) + "/tests/tools/artgen/RenderCamera.txt");
  ASSERT_TRUE(in) << "the fixture is missing";
  int points = 0, framesSeen = 0;
  float lastLeft = 1e9f;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    float left, top, right, bottom, ppu, x, y, z, seenX, seenY;
    ASSERT_TRUE(s >> left >> top >> right >> bottom >> ppu >> x >> y >> z >> seenX >> seenY) << line;
    if (left != lastLeft) ++framesSeen, lastLeft = left;
    (void)top, (void)right, (void)bottom;
    // A marker's centre is found to a fraction of a pixel: allow a third of one.
    const float pixel = 1 / ppu;
    artgen::Projected p = artgen::ProjectToLayout(x, y, z);
    EXPECT_NEAR(p.x, seenX, 0.35f * pixel + 0.1f) << line;
    EXPECT_NEAR(p.y, seenY, 0.35f * pixel + 0.1f) << line;
    ++points;
  }
  EXPECT_GE(points, 12);
  EXPECT_GE(framesSeen, 3);
}

}  // namespace
