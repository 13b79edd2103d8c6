#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scenes/CSaverApp.h"

namespace {

std::unique_ptr<CMeshFile> Triangle(float spread) {
  std::string text = "xof 0303txt 0032\nMesh m {\n 3;\n 0.0;0.0;0.0;,\n " + std::to_string(spread) +
                     ";0.0;0.0;,\n 0.0;" + std::to_string(spread) + ";0.0;;\n 1;\n 3;0,1,2;;\n}\n";
  auto mesh = std::make_unique<CMeshFile>();
  mesh->LoadFromMemory(text.data(), static_cast<DWORD>(text.size()));
  return mesh;
}

float SecondVertexX(CMeshFile& mesh) {
  D3DVERTEX* v = nullptr;
  DWORD count = 0, indexCount = 0;
  WORD* indices = nullptr;
  mesh.GetMeshGeometry("", &v, &count, &indices, &indexCount);
  return count > 1 ? v[1].x : -1.0f;
}

TEST(MorphMesh, WingCycleThroughTheThreeFrames) {
  auto f0 = Triangle(1), f1 = Triangle(2), f2 = Triangle(4), target = Triangle(1);
  CMeshFile* const frames[3] = {f0.get(), f1.get(), f2.get()};
  const std::pair<float, float> cases[] = {
      {0.0f, 1.0f},                                    // frame 0 exactly
      {0.5f, 2.0f + 2.0f * 3 * (0.5f - 0.33f)},        // frames 1 and 2, weight about 0.51
      {0.2f, 1.0f + 1.0f * 3 * 0.2f},                  // frames 0 and 1
      {1.0f, 4.0f + (1.0f - 4.0f) * 3 * (1 - 0.66f)},  // back towards frame 0, weight 1.02
      {7.0f, 4.0f + (1.0f - 4.0f) * 3 * (1 - 0.66f)},  // above 1 counts as 1
  };
  for (auto [phase, expected] : cases) {
    MorphMesh(target.get(), frames, phase);
    EXPECT_NEAR(SecondVertexX(*target), expected, 1e-5) << phase;
  }
}

TEST(MorphMesh, MissingFramesChangeNothing) {
  // Frame 1 was never made and frame 2 failed to load (no vertices); each
  // pair that involves either leaves the drawn mesh as it was, and so does a
  // missing target.
  auto f0 = Triangle(1), target = Triangle(3), empty = std::make_unique<CMeshFile>();
  const std::string broken = "xof 0303txt 0032\nMesh m { not a mesh";
  empty->LoadFromMemory(broken.data(), static_cast<DWORD>(broken.size()));
  CMeshFile* const frames[3] = {f0.get(), nullptr, empty.get()};
  for (float phase : {0.1f, 0.5f, 0.8f}) {  // frames 0-1, 1-2, 2-0
    MorphMesh(target.get(), frames, phase);
    EXPECT_FLOAT_EQ(SecondVertexX(*target), 3.0f) << phase;
  }
  // Phase 0.8 does pair frames 2 and 0: with both loaded it morphs (and a
  // missing target is passed over).
  auto f2 = Triangle(4);
  CMeshFile* const whole[3] = {f0.get(), f0.get(), f2.get()};
  MorphMesh(nullptr, whole, 0.8f);
  MorphMesh(target.get(), whole, 0.8f);
  EXPECT_NEAR(SecondVertexX(*target), 4.0f + (1.0f - 4.0f) * 3 * (0.8f - 0.66f), 1e-5);
}

}  // namespace
