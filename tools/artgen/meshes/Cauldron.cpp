// The witch's cauldron: a lathed pot with a lip and the brew's surface on top
// (so the shape is closed and hides the fire behind it from every side).
#include <cmath>

#include "meshes/Meshes.h"

namespace artgen {
namespace {

struct RY {
  float r, y;
};
// Profile from the bottom up to the lip, then in to the brew.
const RY kProfile[] = {{0.0f, -1.08f},  {0.45f, -1.03f}, {0.80f, -0.87f}, {1.04f, -0.62f}, {1.17f, -0.32f},
                       {1.20f, -0.08f}, {1.14f, 0.13f},  {1.02f, 0.28f},  {0.96f, 0.35f},  {1.07f, 0.41f},
                       {1.07f, 0.48f},  {0.95f, 0.48f},  {0.94f, 0.40f},  {0.0f, 0.40f}};
constexpr int kSegments = 36;

}  // namespace

MeshData BuildCauldron() {
  MeshData m;
  m.name = "boiler";
  const int rings = static_cast<int>(sizeof kProfile / sizeof kProfile[0]);
  const float kPi = 3.14159265f;
  for (int i = 0; i < rings; ++i)
    for (int s = 0; s <= kSegments; ++s) {
      float a = 2 * kPi * s / kSegments;
      MeshVertex v{kProfile[i].r * std::cos(a),
                   kProfile[i].y,
                   kProfile[i].r * std::sin(a),
                   0,
                   1,
                   0,
                   static_cast<float>(s) / kSegments,
                   static_cast<float>(i) / (rings - 1)};
      m.vertices.push_back(v);
    }
  auto at = [&](int ring, int s) { return static_cast<std::uint16_t>(ring * (kSegments + 1) + s); };
  for (int i = 0; i + 1 < rings; ++i)
    for (int s = 0; s < kSegments; ++s) {
      std::uint16_t a = at(i, s), b = at(i, s + 1), c = at(i + 1, s), d = at(i + 1, s + 1);
      // Outward faces wound clockwise as seen from outside (the default front).
      m.triangles.push_back({a, c, b});
      m.triangles.push_back({b, c, d});
    }
  // Rings of radius 0 give empty triangles; drop them.
  std::vector<std::array<std::uint16_t, 3>> kept;
  for (const auto& t : m.triangles) {
    const MeshVertex &p = m.vertices[t[0]], &q = m.vertices[t[1]], &r = m.vertices[t[2]];
    float ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z, vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
    float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    if (cx * cx + cy * cy + cz * cz > 1e-12f) kept.push_back(t);
  }
  m.triangles = kept;
  ComputeNormals(m);
  return m;
}

namespace {
Bytes MakeBoiler() { return EncodeXFile(BuildCauldron()); }
}  // namespace

ARTGEN_ASSET("Scene02/boiler.x", MakeBoiler);

}  // namespace artgen
