// The meshes through the program's own .x reader: what the program will see.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/CMeshFile.h"
#include "tools/artgen/meshes/Meshes.h"

namespace {

// Sends built meshes through EncodeXFile and CMeshFile and compares what comes back with the
// MeshData they came from. Load makes the round trip and returns the reader's pointers and counts,
// and the tests keep each CMeshFile alive while they read through those pointers.
struct Loaded {
  D3DVERTEX* vertices = nullptr;
  DWORD vertexCount = 0;
  WORD* indices = nullptr;
  DWORD indexCount = 0;
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; callers assert the
// counts before they touch the pointers.
Loaded Load(CMeshFile& mesh, const artgen::Bytes& bytes) {
  Loaded l;
  EXPECT_EQ(mesh.LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())), 0);
  EXPECT_EQ(mesh.GetMeshGeometry("", &l.vertices, &l.vertexCount, &l.indices, &l.indexCount), 0);
  return l;
}

TEST(ArtgenXReader, BatFramesLoadWithEqualVertexCountsAndTheirPoses) {
  CMeshFile frames[3];
  Loaded loaded[3];
  for (int pose = 0; pose < 3; ++pose) {
    artgen::MeshData built = artgen::BuildBat(pose);
    loaded[pose] = Load(frames[pose], artgen::EncodeXFile(built));
    // Equal counts keep the loop below inside both vertex arrays.
    ASSERT_EQ(loaded[pose].vertexCount, built.vertices.size());
    ASSERT_EQ(loaded[pose].indexCount, built.triangles.size() * 3);
    for (size_t i = 0; i < built.vertices.size(); ++i) {
      EXPECT_NEAR(loaded[pose].vertices[i].x, built.vertices[i].x, 1e-5f);
      EXPECT_NEAR(loaded[pose].vertices[i].y, built.vertices[i].y, 1e-5f);
      EXPECT_NEAR(loaded[pose].vertices[i].z, built.vertices[i].z, 1e-5f);
      EXPECT_NEAR(loaded[pose].vertices[i].tu, built.vertices[i].u, 1e-5f);
      EXPECT_NEAR(loaded[pose].vertices[i].tv, built.vertices[i].v, 1e-5f);
    }
  }
  EXPECT_EQ(loaded[0].vertexCount, loaded[1].vertexCount);
  EXPECT_EQ(loaded[1].vertexCount, loaded[2].vertexCount);
}

TEST(ArtgenXReader, CauldronLoadsWithSixteenBitIndicesIntoItsVertices) {
  CMeshFile mesh;
  artgen::MeshData built = artgen::BuildCauldron();
  Loaded l = Load(mesh, artgen::EncodeXFile(built));
  ASSERT_EQ(l.vertexCount, built.vertices.size());
  ASSERT_EQ(l.indexCount, built.triangles.size() * 3);
  // The comparison is strict because the last valid index is vertexCount - 1.
  for (DWORD i = 0; i < l.indexCount; ++i) ASSERT_LT(l.indices[i], l.vertexCount);
}

}  // namespace
