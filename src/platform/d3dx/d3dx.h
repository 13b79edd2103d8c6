// The D3DX math helpers the program names, from their published formulas:
// left-handed, row vectors (v' = v × M), translation in the fourth row.
// Emulates: D3DXMATRIX and D3DXVECTOR3 (the Direct3D structures with
//   constructors and operators), identity, multiplication, translation,
//   rotation about an axis, perspective from a vertical field of view,
//   look-at, and the vector normalise, cross, dot, length and Catmull-Rom.
// Leaves out: every other D3DX function, the other matrix and vector types.
// Each function takes and returns the output pointer, which may alias an input.
#pragma once

#include "platform/ddraw/d3dtypes.h"

struct D3DXVECTOR3 : D3DVECTOR {
  D3DXVECTOR3() : D3DVECTOR{} {}
  D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{} {
    x = fx;
    y = fy;
    z = fz;
  }
  D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}  // NOLINT: implicit like the original
  D3DXVECTOR3 operator+(const D3DXVECTOR3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3DXVECTOR3 operator-(const D3DXVECTOR3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3DXVECTOR3 operator*(float s) const { return {x * s, y * s, z * s}; }
  D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
  D3DXVECTOR3& operator+=(const D3DXVECTOR3& o) { return *this = *this + o; }
  D3DXVECTOR3& operator-=(const D3DXVECTOR3& o) { return *this = *this - o; }
  D3DXVECTOR3& operator*=(float s) { return *this = *this * s; }
  bool operator==(const D3DXVECTOR3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const D3DXVECTOR3& o) const { return !(*this == o); }
};

struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() : D3DMATRIX{} {}
  D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}  // NOLINT: implicit like the original
  float& operator()(int row, int col) { return (&_11)[row * 4 + col]; }
  float operator()(int row, int col) const { return (&_11)[row * 4 + col]; }
  D3DXMATRIX operator*(const D3DXMATRIX& o) const;
  D3DXMATRIX& operator*=(const D3DXMATRIX& o) { return *this = *this * o; }
};

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
// out = m1 × m2 (m1 applied first).
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
// Rotation by `angle` radians about `axis` (normalised here), clockwise when
// looking along the axis towards the origin, as the left-handed builders are.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
float D3DXVec3Length(const D3DXVECTOR3* v);
// Catmull-Rom through v1 (s = 0) and v2 (s = 1), shaped by v0 and v3.
D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                                const D3DXVECTOR3* v3, float s);

// The same on the plain Direct3D structures, for callers that keep those.
inline D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out) { return D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(out)); }
inline D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
  return D3DXMatrixMultiply(static_cast<D3DXMATRIX*>(out), static_cast<const D3DXMATRIX*>(m1),
                            static_cast<const D3DXMATRIX*>(m2));
}
inline D3DMATRIX* D3DXMatrixTranslation(D3DMATRIX* out, float x, float y, float z) {
  return D3DXMatrixTranslation(static_cast<D3DXMATRIX*>(out), x, y, z);
}
inline D3DMATRIX* D3DXMatrixRotationAxis(D3DMATRIX* out, const D3DVECTOR* axis, float angle) {
  return D3DXMatrixRotationAxis(static_cast<D3DXMATRIX*>(out), static_cast<const D3DXVECTOR3*>(axis), angle);
}
inline D3DMATRIX* D3DXMatrixPerspectiveFovLH(D3DMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
  return D3DXMatrixPerspectiveFovLH(static_cast<D3DXMATRIX*>(out), fovY, aspect, zNear, zFar);
}
inline D3DMATRIX* D3DXMatrixLookAtLH(D3DMATRIX* out, const D3DVECTOR* eye, const D3DVECTOR* at, const D3DVECTOR* up) {
  return D3DXMatrixLookAtLH(static_cast<D3DXMATRIX*>(out), static_cast<const D3DXVECTOR3*>(eye),
                            static_cast<const D3DXVECTOR3*>(at), static_cast<const D3DXVECTOR3*>(up));
}
inline D3DVECTOR* D3DXVec3Normalize(D3DVECTOR* out, const D3DVECTOR* v) {
  return D3DXVec3Normalize(static_cast<D3DXVECTOR3*>(out), static_cast<const D3DXVECTOR3*>(v));
}
inline D3DVECTOR* D3DXVec3Cross(D3DVECTOR* out, const D3DVECTOR* a, const D3DVECTOR* b) {
  return D3DXVec3Cross(static_cast<D3DXVECTOR3*>(out), static_cast<const D3DXVECTOR3*>(a),
                       static_cast<const D3DXVECTOR3*>(b));
}
inline float D3DXVec3Dot(const D3DVECTOR* a, const D3DVECTOR* b) {
  return D3DXVec3Dot(static_cast<const D3DXVECTOR3*>(a), static_cast<const D3DXVECTOR3*>(b));
}
inline float D3DXVec3Length(const D3DVECTOR* v) { return D3DXVec3Length(static_cast<const D3DXVECTOR3*>(v)); }
inline D3DVECTOR* D3DXVec3CatmullRom(D3DVECTOR* out, const D3DVECTOR* v0, const D3DVECTOR* v1, const D3DVECTOR* v2,
                                     const D3DVECTOR* v3, float s) {
  return D3DXVec3CatmullRom(static_cast<D3DXVECTOR3*>(out), static_cast<const D3DXVECTOR3*>(v0),
                            static_cast<const D3DXVECTOR3*>(v1), static_cast<const D3DXVECTOR3*>(v2),
                            static_cast<const D3DXVECTOR3*>(v3), s);
}
