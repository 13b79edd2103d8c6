// A low-poly bat, about one unit across: +X is the flight direction, +Y up,
// the wings spread along Z. Every face is listed in both windings so the bat
// shows from above and below whatever culling is in force.
#include <cmath>

#include "meshes/Meshes.h"

namespace artgen {
namespace {

struct P {
  float x, y, z;
};

// Spread positions; the wing points are bent by the pose below.
const P kBody[] = {
    {0.17f, 0.01f, 0.0f},     // 0 nose
    {0.115f, 0.09f, -0.04f},  // 1 left ear
    {0.115f, 0.09f, 0.04f},   // 2 right ear
    {0.03f, 0.05f, 0.0f},     // 3 back
    {0.03f, -0.045f, 0.0f},   // 4 belly
    {0.05f, 0.0f, -0.05f},    // 5 left shoulder
    {0.05f, 0.0f, 0.05f},     // 6 right shoulder
    {-0.15f, 0.0f, 0.0f},     // 7 tail
    {-0.09f, 0.0f, -0.035f},  // 8 left hip
    {-0.09f, 0.0f, 0.035f},   // 9 right hip
};
// One wing (left side, z < 0): elbow, wrist, finger tip, second and third finger ends.
const P kWing[] = {
    {0.03f, 0.0f, -0.22f}, {0.08f, 0.0f, -0.34f}, {-0.01f, 0.0f, -0.51f}, {-0.13f, 0.0f, -0.41f},
    {-0.16f, 0.0f, -0.23f},
};
// Wing angle at the body and at the tip, radians, for each pose.
const float kInnerAngle[3] = {0.85f, 0.05f, -0.55f};
const float kOuterAngle[3] = {1.25f, -0.12f, -0.95f};

}  // namespace

void BatUv(float x, float z, float* u, float* v) {
  *u = 0.5f + z / 1.08f;
  *v = 0.5f - (x + 0.005f) / 0.42f;
}

MeshData BuildBat(int pose) {
  MeshData m;
  m.name = "bat";
  m.texture = "bat.dds";
  auto add = [&](P p, P spread) {
    MeshVertex v{p.x, p.y, p.z, 0, 1, 0, 0, 0};
    BatUv(spread.x, spread.z, &v.u, &v.v);
    m.vertices.push_back(v);
  };
  for (const P& p : kBody) add(p, p);
  for (int side = 0; side < 2; ++side) {
    float s = side == 0 ? 1.0f : -1.0f;  // left wing first, then its mirror
    for (const P& w : kWing) {
      P spread{w.x, w.y, w.z * s};
      // Bend the wing about the shoulder line: farther points take more of the outer angle.
      float r = std::fabs(w.z) - 0.05f;
      float k = r / 0.46f;
      float a = kInnerAngle[pose] + (kOuterAngle[pose] - kInnerAngle[pose]) * k;
      float bentR = r * (1 - 0.12f * std::fabs(std::sin(a)));  // a raised wing folds in a little
      P bent{w.x, bentR * std::sin(a), s * -(0.05f + bentR * std::cos(a))};
      add(bent, spread);
    }
  }
  using T = std::array<std::uint16_t, 3>;
  std::vector<T> faces = {{0, 1, 3}, {0, 3, 2}, {0, 5, 3}, {0, 3, 6}, {3, 5, 8}, {3, 8, 7}, {3, 7, 9},
                          {3, 9, 6}, {0, 4, 5}, {0, 6, 4}, {4, 8, 5}, {4, 7, 8}, {4, 9, 7}, {4, 6, 9}};
  for (int side = 0; side < 2; ++side) {
    std::uint16_t b = static_cast<std::uint16_t>(10 + side * 5);
    std::uint16_t shoulder = side == 0 ? 5 : 6, hip = side == 0 ? 8 : 9;
    std::uint16_t elbow = b, wrist = b + 1, tip = b + 2, f2 = b + 3, f3 = b + 4;
    std::vector<T> wing = {{shoulder, elbow, f3}, {shoulder, f3, hip}, {elbow, wrist, f3},
                           {wrist, tip, f2},      {wrist, f2, f3}};
    faces.insert(faces.end(), wing.begin(), wing.end());
  }
  for (const T& f : faces) {
    m.triangles.push_back(f);
    m.triangles.push_back({f[0], f[2], f[1]});
  }
  ComputeNormals(m);
  return m;
}

namespace {
Bytes MakeBatFrame0() { return EncodeXFile(BuildBat(0)); }
Bytes MakeBatFrame1() { return EncodeXFile(BuildBat(1)); }
Bytes MakeBatFrame2() { return EncodeXFile(BuildBat(2)); }
}  // namespace

ARTGEN_ASSET("bat_frame00.x", MakeBatFrame0);
ARTGEN_ASSET("bat_frame01.x", MakeBatFrame1);
ARTGEN_ASSET("bat_frame02.x", MakeBatFrame2);

}  // namespace artgen
