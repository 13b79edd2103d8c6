/*
 * Projects world points onto the 1024 x 768 layout through a look-at basis built from the scene
 * camera's eye, target and up vector. The size helper projects two points the same way and
 * measures the gap.
 */
#include "Camera.h"

#include <cmath>

#include "scenes/SceneCamera.h"

namespace artgen {
namespace {

struct V3 {
  double x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Norm(V3 a) {
  double l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

V3 Of(scene_camera::Point p) { return {p.x, p.y, p.z}; }
const V3 kEye = Of(scene_camera::kEye), kTarget = Of(scene_camera::kTarget), kUp = Of(scene_camera::kUp);
const double kAspect = 4.0 / 3.0;
const double kFovY = scene_camera::FieldOfViewY(static_cast<float>(kAspect));

}  // namespace

Projected ProjectToLayout(float x, float y, float z) {
  // The left-handed look-at basis and perspective of the published D3DX builders.
  V3 zaxis = Norm(Sub(kTarget, kEye));
  V3 xaxis = Norm(Cross(kUp, zaxis));
  // Needs no Norm: zaxis and xaxis are perpendicular unit vectors.
  V3 yaxis = Cross(zaxis, xaxis);
  V3 p = Sub({x, y, z}, kEye);
  double vx = Dot(xaxis, p), vy = Dot(yaxis, p), vz = Dot(zaxis, p);
  double yScale = 1.0 / std::tan(kFovY / 2), xScale = yScale / kAspect;
  // Needs vz above zero, a point in front of the eye. A point on the view axis gives 0, 0 and
  // lands at 512, 384.
  double nx = vx * xScale / vz, ny = vy * yScale / vz;
  return {static_cast<float>((nx + 1) * 0.5 * 1024), static_cast<float>((1 - ny) * 0.5 * 768), static_cast<float>(vz)};
}

// Projects both ends of a one-unit span along world x, centred on the point, so the result is
// layout units per world unit.
float LayoutUnitsPerWorldUnit(float x, float y, float z) {
  Projected a = ProjectToLayout(x - 0.5f, y, z), b = ProjectToLayout(x + 0.5f, y, z);
  return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace artgen
