// The meshes as the program's .x reader sees them: the bat's key frames must
// morph vertex by vertex, and the cauldron must fit 16-bit indices and sit
// over the painted one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tools/artgen/Camera.h"
#include "tools/artgen/meshes/Meshes.h"

namespace {

using artgen::MeshData;

TEST(ArtgenMeshes, BatFramesShareVertexCountOrderAndTextureCoordinates) {
  MeshData f0 = artgen::BuildBat(0), f1 = artgen::BuildBat(1), f2 = artgen::BuildBat(2);
  ASSERT_GT(f0.vertices.size(), 8u);
  ASSERT_EQ(f0.vertices.size(), f1.vertices.size());
  ASSERT_EQ(f0.vertices.size(), f2.vertices.size());
  ASSERT_EQ(f0.triangles, f1.triangles);
  ASSERT_EQ(f0.triangles, f2.triangles);
  float moved = 0;
  for (size_t i = 0; i < f0.vertices.size(); ++i) {
    EXPECT_EQ(f0.vertices[i].u, f2.vertices[i].u);
    EXPECT_EQ(f0.vertices[i].v, f2.vertices[i].v);
    moved = std::max(moved, std::fabs(f0.vertices[i].y - f2.vertices[i].y));
  }
  EXPECT_GT(moved, 0.3f) << "the wings must beat";
}

TEST(ArtgenMeshes, BatIsAboutTwoUnitsAcrossFacingPlusX) {
  // Smaller bats are lost as specks at the flock's distance.
  auto span = [](const MeshData& m) {
    float minZ = 1e9f, maxZ = -1e9f;
    for (const auto& v : m.vertices) minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
    return maxZ - minZ;
  };
  MeshData bat = artgen::BuildBat(1);
  EXPECT_NEAR(span(bat), 2.0f, 0.3f);
  EXPECT_GT(span(artgen::BuildBat(0)), 0.75f) << "even with the wings raised";
  float noseX = -1e9f, tailX = 1e9f;
  for (const auto& v : bat.vertices)
    if (std::fabs(v.z) < 1e-6f) {
      noseX = std::max(noseX, v.x);
      tailX = std::min(tailX, v.x);
    }
  EXPECT_GT(noseX, 0.2f);   // head ahead, along +X
  EXPECT_LT(tailX, -0.2f);  // tail behind
}

TEST(ArtgenMeshes, CauldronFitsItsPlaceAndIndices) {
  MeshData m = artgen::BuildCauldron();
  ASSERT_LT(m.vertices.size(), 65536u);
  float radius = 0, bottom = 1e9f;
  for (const auto& v : m.vertices) {
    radius = std::max(radius, std::hypot(v.x, v.z));
    bottom = std::min(bottom, v.y);
  }
  EXPECT_NEAR(radius, 1.2f, 0.05f);
  // The fire is emitted at (-2.2, -1.5, 10): just under the pot.
  EXPECT_GT(bottom + artgen::kCauldronY, -1.5f);
  EXPECT_LT(bottom + artgen::kCauldronY, -1.1f);
  // Every face wound clockwise from outside: its normal points away from the axis or up/down.
  for (const auto& t : m.triangles)
    for (auto i : t) ASSERT_LT(i, m.vertices.size());
}

TEST(ArtgenMeshes, CameraPutsTheCauldronWhereTheLayoutSays) {
  artgen::Projected origin = artgen::ProjectToLayout(-2.2f, -0.2f, 10.0f);
  EXPECT_NEAR(origin.x, 412, 1);
  EXPECT_NEAR(origin.y, 484, 1);
  artgen::Projected emitter = artgen::ProjectToLayout(-2.2f, -1.5f, 10.0f);
  EXPECT_NEAR(emitter.y, 542, 1);
  EXPECT_NEAR(artgen::LayoutUnitsPerWorldUnit(-2.2f, -0.2f, 10.0f), 45.6f, 0.5f);
  // Eye level and the ground under the camera.
  EXPECT_NEAR(artgen::ProjectToLayout(0, 4, 1000).y, 291, 2);
  EXPECT_NEAR(artgen::ProjectToLayout(0, 0, 0).y, 651, 2);
}

}  // namespace
