// A low-poly bat, modelled one unit across and drawn kBatScale times larger:
// +X is the flight direction, +Y up, the wings spread along Z. The painted
// outline and its soft edge lie wholly inside the faces, so the silhouette is
// the texture's filtered alpha, never a polygon's stair-stepped edge. Every
// face is listed in both windings so the bat shows from above and below
// whatever culling is in force.
#include <cmath>

#include "meshes/Meshes.h"

namespace artgen {
namespace {

struct P {
  float x, y, z;
};

// Spread positions; the wing points are bent by the pose below.
const P kBody[] = {
    {kBatNose.x, 0.01f, 0.0f},  // 0 nose
    {0.14f, 0.08f, -0.1f},      // 1 left ear
    {0.14f, 0.08f, 0.1f},       // 2 right ear
    {0.03f, 0.03f, 0.0f},       // 3 back (flat: seen edge-on a thick body shows its polygon outline)
    {0.03f, -0.025f, 0.0f},     // 4 belly
    {0.05f, 0.0f, -0.05f},      // 5 left shoulder
    {0.05f, 0.0f, 0.05f},       // 6 right shoulder
    {kBatTail.x, 0.0f, 0.0f},   // 7 tail
    {-0.09f, 0.0f, -0.035f},    // 8 left hip
    {-0.09f, 0.0f, 0.035f},     // 9 right hip
};
// One wing (left side, z < 0): elbow, wrist, finger tip, second and third finger ends.
const P kWing[] = {
    {0.03f, 0.0f, -0.22f},  {0.08f, 0.0f, -0.34f},  {-0.01f, 0.0f, -0.51f},
    {-0.13f, 0.0f, -0.41f}, {-0.16f, 0.0f, -0.23f},
};
// The faces reach this far beyond the painted outline, so their edges fall
// where the texture's soft edge has already faded to nothing.
constexpr float kFaceMargin = 0.06f;

// Body point k as its face vertex: all but the back and belly lie on the
// outline, so they move out from the body's middle.
P BodyVertex(int k) {
  const P& p = kBody[k];
  if (k == 3 || k == 4) return p;
  const float cx = 0.01f, dx = p.x - cx, l = std::hypot(dx, p.z);
  return {p.x + kFaceMargin * dx / l, p.y, p.z + kFaceMargin * p.z / l};
}

// Wing point k (left wing, spread) pushed out of the wing's outline: along
// the sum of the outward normals of its two edges.
P Outside(int k) {
  const P ring[] = {kBody[5], kWing[0], kWing[1], kWing[2], kWing[3], kWing[4], kBody[8]};
  const P& a = ring[k];
  const P& b = ring[k + 1];
  const P& c = ring[k + 2];
  P centre{0, 0, 0};
  for (const P& p : ring) centre = {centre.x + p.x / 7, 0, centre.z + p.z / 7};
  auto normal = [&](const P& p, const P& q) {
    float dx = q.x - p.x, dz = q.z - p.z, l = std::hypot(dx, dz);
    P n{dz / l, 0, -dx / l};
    float mx = (p.x + q.x) / 2 - centre.x, mz = (p.z + q.z) / 2 - centre.z;
    return n.x * mx + n.z * mz < 0 ? P{-n.x, 0, -n.z} : n;
  };
  P n1 = normal(a, b), n2 = normal(b, c);
  float nx = n1.x + n2.x, nz = n1.z + n2.z, l = std::hypot(nx, nz);
  return {b.x + kFaceMargin * nx / l, b.y, b.z + kFaceMargin * nz / l};
}

// Wing angle at the body and at the tip, radians, for each pose.
const float kInnerAngle[3] = {0.75f, 0.05f, -0.55f};
const float kOuterAngle[3] = {1.15f, -0.12f, -0.95f};

}  // namespace

void BatUv(float x, float z, float* u, float* v) {
  *u = 0.5f + z / 1.18f;
  *v = 0.5f - (x + 0.01f) / 0.5f;
}

BatWingPoints BatWing(int side) {
  float s = side == 0 ? 1.0f : -1.0f;
  auto at = [s](const P& p) { return BatPoint{p.x, p.z * s}; };
  return {at(kBody[5]), at(kWing[0]), at(kWing[1]), at(kWing[2]), at(kWing[3]), at(kWing[4]), at(kBody[8])};
}

MeshData BuildBat(int pose) {
  MeshData m;
  m.name = "bat";
  m.texture = "bat.dds";
  auto add = [&](P p, P spread) {
    MeshVertex v{p.x * kBatScale, p.y * kBatScale, p.z * kBatScale, 0, 1, 0, 0, 0};
    BatUv(spread.x, spread.z, &v.u, &v.v);
    m.vertices.push_back(v);
  };
  for (int k = 0; k < 10; ++k) add(BodyVertex(k), BodyVertex(k));
  for (int side = 0; side < 2; ++side) {
    float s = side == 0 ? 1.0f : -1.0f;  // left wing first, then its mirror
    for (int i = 0; i < 5; ++i) {
      P w = Outside(i);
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
    std::vector<T> wing = {
        {shoulder, elbow, f3}, {shoulder, f3, hip}, {elbow, wrist, f3}, {wrist, tip, f2}, {wrist, f2, f3}};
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
