// D3DX results against the published formulas on known cases.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx/d3dx.h"

namespace {

void ExpectMatrix(const D3DXMATRIX& m, const float (&expected)[16], float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&m._11)[i], expected[i], tol) << "element " << i;
}

D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  return {v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
          v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43};
}

TEST(D3dx, PerspectiveFovMatchesThePublishedRows) {
  D3DXMATRIX m;
  D3DXMatrixPerspectiveFovLH(&m, 3.14159265f / 2, 2.0f, 1.0f, 1000.0f);
  // yScale = cot(45°) = 1, xScale = 0.5, zf/(zf−zn) = 1000/999.
  const float e[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1000.0f / 999.0f, 1, 0, 0, -1000.0f / 999.0f, 0};
  ExpectMatrix(m, e);
}

TEST(D3dx, LookAtOfTheSceneCamera) {
  // Eye (0, 4, −10) looking at (0, 3, 0): up (0, 0, 1) and (0, 1, 0) give the same matrix.
  D3DXVECTOR3 eye(0, 4, -10), at(0, 3, 0), upZ(0, 0, 1), upY(0, 1, 0);
  D3DXMATRIX a, b;
  D3DXMatrixLookAtLH(&a, &eye, &at, &upZ);
  D3DXMatrixLookAtLH(&b, &eye, &at, &upY);
  ExpectMatrix(a, {b._11, b._12, b._13, b._14, b._21, b._22, b._23, b._24, b._31, b._32, b._33, b._34, b._41, b._42,
                   b._43, b._44});
  // The eye maps to the origin and the target lies straight ahead on +z.
  D3DXVECTOR3 e = Transform(eye, a), t = Transform(at, a);
  EXPECT_NEAR(e.x, 0, 1e-5);
  EXPECT_NEAR(e.y, 0, 1e-5);
  EXPECT_NEAR(e.z, 0, 1e-5);
  EXPECT_NEAR(t.x, 0, 1e-5);
  EXPECT_NEAR(t.y, 0, 1e-5);
  EXPECT_NEAR(t.z, std::sqrt(101.0f), 1e-4);
  // z = normalise(at − eye) = (0, −1, 10)/√101 is the third column.
  EXPECT_NEAR(a._23, -1 / std::sqrt(101.0f), 1e-6);
  EXPECT_NEAR(a._33, 10 / std::sqrt(101.0f), 1e-6);
  EXPECT_NEAR(a._11, 1, 1e-6);  // x = up × z points along +x
}

TEST(D3dx, RotationAxisIsLeftHanded) {
  D3DXVECTOR3 axisY(0, 2, 0);  // not normalised on purpose
  D3DXMATRIX r;
  D3DXMatrixRotationAxis(&r, &axisY, 3.14159265f / 2);
  // A quarter turn about +Y takes +X to −Z and +Z to +X.
  D3DXVECTOR3 x = Transform(D3DXVECTOR3(1, 0, 0), r), z = Transform(D3DXVECTOR3(0, 0, 1), r);
  EXPECT_NEAR(x.z, -1, 1e-6);
  EXPECT_NEAR(x.x, 0, 1e-6);
  EXPECT_NEAR(z.x, 1, 1e-6);
  D3DXVECTOR3 axisZ(0, 0, 1);
  D3DXMatrixRotationAxis(&r, &axisZ, -0.25f);
  const float c = std::cos(-0.25f), s = std::sin(-0.25f);
  ExpectMatrix(r, {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(D3dx, MultiplyTranslationAndIdentity) {
  D3DXMATRIX t, rot, m, id;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  D3DXVECTOR3 axis(1, 0, 0);
  D3DXMatrixRotationAxis(&rot, &axis, 1.0471667f);
  D3DXMatrixMultiply(&m, &rot, &t);  // rotate, then translate
  D3DXVECTOR3 p = Transform(D3DXVECTOR3(0, 1, 0), m);
  EXPECT_NEAR(p.x, 1, 1e-6);
  EXPECT_NEAR(p.y, 2 + std::cos(1.0471667f), 1e-6);
  EXPECT_NEAR(p.z, 3 + std::sin(1.0471667f), 1e-6);
  D3DXMatrixIdentity(&id);
  D3DXMatrixMultiply(&id, &id, &m);  // output aliasing an input
  ExpectMatrix(id, {m._11, m._12, m._13, m._14, m._21, m._22, m._23, m._24, m._31, m._32, m._33, m._34, m._41, m._42,
                    m._43, m._44});
  // The plain Direct3D structures work too.
  D3DMATRIX plain;
  D3DXMatrixTranslation(&plain, 4, 5, 6);
  EXPECT_EQ(plain._42, 5.0f);
}

TEST(D3dx, VectorHelpers) {
  D3DXVECTOR3 a(3, 0, 4), b(0, 1, 0), out;
  EXPECT_FLOAT_EQ(D3DXVec3Length(&a), 5);
  EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 0);
  D3DXVec3Normalize(&out, &a);
  EXPECT_FLOAT_EQ(out.x, 0.6f);
  EXPECT_FLOAT_EQ(out.z, 0.8f);
  D3DXVECTOR3 zero(0, 0, 0);
  D3DXVec3Normalize(&out, &zero);
  EXPECT_EQ(out, zero);
  D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
  D3DXVec3Cross(&out, &x, &y);
  EXPECT_EQ(out, D3DXVECTOR3(0, 0, 1));
}

TEST(D3dx, CatmullRomPassesThroughTheInnerPoints) {
  D3DXVECTOR3 p0(0, 0, 0), p1(1, 0, 0), p2(2, 1, 0), p3(4, 1, 2), out;
  D3DXVec3CatmullRom(&out, &p0, &p1, &p2, &p3, 0);
  EXPECT_EQ(out, p1);
  D3DXVec3CatmullRom(&out, &p0, &p1, &p2, &p3, 1);
  EXPECT_NEAR(out.x, 2, 1e-6);
  EXPECT_NEAR(out.y, 1, 1e-6);
  // s = 0.5: weights −1/16, 9/16, 9/16, −1/16.
  D3DXVec3CatmullRom(&out, &p0, &p1, &p2, &p3, 0.5f);
  EXPECT_NEAR(out.x, (-0.0f + 9 * 1 + 9 * 2 - 4) / 16.0f, 1e-6);
  EXPECT_NEAR(out.y, (9 * 1 - 1) / 16.0f, 1e-6);
  EXPECT_NEAR(out.z, -2 / 16.0f, 1e-6);
}

}  // namespace
