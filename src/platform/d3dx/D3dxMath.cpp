/*
 * Builds row-vector matrices and the vector arithmetic they rest on. Each matrix builder starts
 * from an identity or an all-zero matrix and then sets only the cells that differ. Rotation and
 * look-at get their unit axes from the vector helpers, which in turn reduce to the dot product.
 * Where a result depends on inputs that the output may alias, it is completed in a local before
 * being stored.
 */
#include <cmath>

#include "platform/d3dx/d3dx.h"

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& o) const {
  D3DXMATRIX r;
  D3DXMatrixMultiply(&r, this, &o);
  return r;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX();
  out->_11 = out->_22 = out->_33 = out->_44 = 1.0f;
  return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
  D3DXMATRIX r;  // separate, so out may alias either input
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r(i, j) =
          (*m1)(i, 0) * (*m2)(0, j) + (*m1)(i, 1) * (*m2)(1, j) + (*m1)(i, 2) * (*m2)(2, j) + (*m1)(i, 3) * (*m2)(3, j);
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, axis);
  // The axis-angle formula on a unit axis. With the axis along +z and a quarter turn, c = 0, s = 1
  // and t = 0, so _12 = 1 and _21 = -1, and the row vector (1, 0, 0) becomes (0, 1, 0).
  float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  D3DXMatrixIdentity(out);
  out->_11 = t * n.x * n.x + c;
  out->_12 = t * n.x * n.y + s * n.z;
  out->_13 = t * n.x * n.z - s * n.y;
  out->_21 = t * n.x * n.y - s * n.z;
  out->_22 = t * n.y * n.y + c;
  out->_23 = t * n.y * n.z + s * n.x;
  out->_31 = t * n.x * n.z + s * n.y;
  out->_32 = t * n.y * n.z - s * n.x;
  out->_33 = t * n.z * n.z + c;
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
  float yScale = 1.0f / std::tan(fovY * 0.5f);
  float xScale = yScale / aspect;
  *out = D3DXMATRIX();
  out->_11 = xScale;
  out->_22 = yScale;
  // Maps view depth to 0..1 after the divide by w. With zNear 1 and zFar 101, _33 is 1.01 and _43
  // is -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1.
  out->_33 = zFar / (zFar - zNear);
  // Copies view z into w, which makes the later divide shrink distant points; _44 stays 0 for the
  // same reason.
  out->_34 = 1.0f;
  out->_43 = -zNear * zFar / (zFar - zNear);
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
  D3DXVECTOR3 z = *at - *eye, x, y;
  D3DXVec3Normalize(&z, &z);
  D3DXVec3Cross(&x, up, &z);
  D3DXVec3Normalize(&x, &x);
  // Needs no normalising: z and x are already unit length and at right angles.
  D3DXVec3Cross(&y, &z, &x);
  D3DXMatrixIdentity(out);
  out->_11 = x.x;
  out->_12 = y.x;
  out->_13 = z.x;
  out->_21 = x.y;
  out->_22 = y.y;
  out->_23 = z.y;
  out->_31 = x.z;
  out->_32 = y.z;
  out->_33 = z.z;
  // The eye projected on each axis and negated, so that the eye itself lands on the origin.
  out->_41 = -D3DXVec3Dot(&x, eye);
  out->_42 = -D3DXVec3Dot(&y, eye);
  out->_43 = -D3DXVec3Dot(&z, eye);
  return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  float len = D3DXVec3Length(v);
  // A zero vector stays zero instead of becoming NaN.
  if (len == 0.0f) {
    *out = D3DXVECTOR3(0, 0, 0);
  } else {
    *out = *v * (1.0f / len);
  }
  return out;
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
  *out = r;
  return out;
}

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3Dot(v, v)); }

D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                                const D3DXVECTOR3* v3, float s) {
  float s2 = s * s, s3 = s2 * s;
  // The weights add up to 2, hence the final half. At s = 0.5 they are -0.125, 1.125, 1.125 and
  // -0.125.
  float w0 = -s3 + 2 * s2 - s, w1 = 3 * s3 - 5 * s2 + 2, w2 = -3 * s3 + 4 * s2 + s, w3 = s3 - s2;
  D3DXVECTOR3 r = (*v0 * w0 + *v1 * w1 + *v2 * w2 + *v3 * w3) * 0.5f;
  *out = r;
  return out;
}
