// The small vector, 3×3 matrix, plane and box helpers shared by the effects.
// Everything is single-precision, computed in the order written, so the
// effects behave the same on every build.
#pragma once

#include <cmath>

#include "platform/ddraw/d3dtypes.h"

// Nine floats, row-major; vectors are row vectors: v' = v × M.
struct Matrix3 {
  float m[9];
};

// a·x + b·y + c·z + d, with (a, b, c) of unit length.
struct Plane {
  float a, b, c, d;
};

struct BoundingBox {
  float minX, minY, minZ, maxX, maxY, maxZ;
};

inline D3DVECTOR MakeVector(float x, float y, float z) {
  D3DVECTOR v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

inline D3DVECTOR Add(const D3DVECTOR& a, const D3DVECTOR& b) { return MakeVector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline D3DVECTOR Subtract(const D3DVECTOR& a, const D3DVECTOR& b) {
  return MakeVector(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline D3DVECTOR Scale(const D3DVECTOR& a, float s) { return MakeVector(a.x * s, a.y * s, a.z * s); }
inline float Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  return MakeVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float LengthSquared(const D3DVECTOR& v) { return Dot(v, v); }
inline float Length(const D3DVECTOR& v) { return std::sqrt(LengthSquared(v)); }

// Rescales v to length L. A zero vector has no direction to keep, so it stays
// zero instead of turning into NaNs.
inline D3DVECTOR SetLength(const D3DVECTOR& v, float L) {
  float length = Length(v);
  if (length == 0.0f) return MakeVector(0.0f, 0.0f, 0.0f);
  return Scale(v, L / length);
}

// The part of v tangent to a plane with unit normal n.
inline D3DVECTOR RemoveComponent(const D3DVECTOR& v, const D3DVECTOR& n) { return Subtract(v, Scale(n, Dot(v, n))); }

// Rodrigues' rotation. An axis of length zero names no rotation, so v comes
// back unchanged (a particle's random axis can be exactly zero).
inline D3DVECTOR RotateAboutAxis(const D3DVECTOR& v, const D3DVECTOR& axis, float angle) {
  float length = Length(axis);
  if (length == 0.0f) return v;
  D3DVECTOR unit = Scale(axis, 1.0f / length);
  D3DVECTOR parallel = Scale(unit, Dot(v, unit));
  D3DVECTOR perpendicular = Subtract(v, parallel);
  return Add(Add(parallel, Scale(perpendicular, std::cos(angle))), Scale(Cross(unit, perpendicular), std::sin(angle)));
}

inline D3DVECTOR MatrixRow(const Matrix3& m, int row) {
  return MakeVector(m.m[row * 3], m.m[row * 3 + 1], m.m[row * 3 + 2]);
}

inline Matrix3 RotateRows(const Matrix3& m, const D3DVECTOR& axis, float angle) {
  Matrix3 result;
  for (int row = 0; row < 3; ++row) {
    D3DVECTOR r = RotateAboutAxis(MatrixRow(m, row), axis, angle);
    result.m[row * 3] = r.x;
    result.m[row * 3 + 1] = r.y;
    result.m[row * 3 + 2] = r.z;
  }
  return result;
}

inline D3DVECTOR TransformByMatrix3(const D3DVECTOR& v, const Matrix3& m) {
  return MakeVector(v.x * m.m[0] + v.y * m.m[3] + v.z * m.m[6], v.x * m.m[1] + v.y * m.m[4] + v.z * m.m[7],
                    v.x * m.m[2] + v.y * m.m[5] + v.z * m.m[8]);
}

inline D3DMATRIX WorldFromMatrix3(const Matrix3& m, const D3DVECTOR& t) {
  D3DMATRIX w;
  w._11 = m.m[0], w._12 = m.m[1], w._13 = m.m[2], w._14 = 0.0f;
  w._21 = m.m[3], w._22 = m.m[4], w._23 = m.m[5], w._24 = 0.0f;
  w._31 = m.m[6], w._32 = m.m[7], w._33 = m.m[8], w._34 = 0.0f;
  w._41 = t.x, w._42 = t.y, w._43 = t.z, w._44 = 1.0f;
  return w;
}

inline Matrix3 IdentityMatrix3() { return Matrix3{{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}}; }

// A zero normal gives a plane of NaNs on purpose: every distance to it is NaN,
// so a degenerate triangle can never be hit.
inline Plane PlaneFromNormalAndPoint(const D3DVECTOR& n, const D3DVECTOR& p) {
  float length = Length(n);
  Plane plane;
  plane.a = n.x / length;
  plane.b = n.y / length;
  plane.c = n.z / length;
  plane.d = -(plane.a * p.x + plane.b * p.y + plane.c * p.z);
  return plane;
}

inline float PlaneDistance(const Plane& plane, const D3DVECTOR& p) {
  return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}

inline D3DVECTOR PlaneNormal(const Plane& plane) { return MakeVector(plane.a, plane.b, plane.c); }

// count must be at least 1.
inline BoundingBox BoxOfPoints(const D3DVECTOR* points, unsigned count) {
  BoundingBox box{points[0].x, points[0].y, points[0].z, points[0].x, points[0].y, points[0].z};
  for (unsigned i = 1; i < count; ++i) {
    const D3DVECTOR& p = points[i];
    if (p.x < box.minX) box.minX = p.x;
    if (p.y < box.minY) box.minY = p.y;
    if (p.z < box.minZ) box.minZ = p.z;
    if (p.x > box.maxX) box.maxX = p.x;
    if (p.y > box.maxY) box.maxY = p.y;
    if (p.z > box.maxZ) box.maxZ = p.z;
  }
  return box;
}

// Touching boxes overlap.
inline bool BoxesOverlap(const BoundingBox& a, const BoundingBox& b) {
  return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY && a.minZ <= b.maxZ &&
         a.maxZ >= b.minZ;
}
