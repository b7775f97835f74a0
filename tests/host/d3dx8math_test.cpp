// Our D3DX matrix helpers: the product, the right-handed view and the two projections.
#include "host/d3dx8math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// A transformed point before the perspective divide; the tests divide by w themselves where it
// matters.
struct P4 {
  float x, y, z, w;
};

// Treats the point as a row vector with w = 1 multiplied from the left, so the translation is read
// from row 3 of the matrix.
P4 apply(const D3DXMATRIX& m, float x, float y, float z) {
  P4 r;
  r.x = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
  r.y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
  r.z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
  r.w = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
  return r;
}

// Fills row by row: element 6 goes to m[1][2].
D3DXMATRIX fromRows(const float (&v)[16]) {
  D3DXMATRIX m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = v[i];
  return m;
}

TEST(D3dxMath, MultiplyIsRowTimesColumnAndMayAlias) {
  const D3DXMATRIX a = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const D3DXMATRIX b = fromRows({2, 0, 0, 0, 0, 0, 1, 0, 0, 3, 0, 0, 1, 1, 1, 1});
  D3DXMATRIX out;
  EXPECT_EQ(D3DXMatrixMultiply(&out, &a, &b), &out);
  // Row 0 of a times b: (1*2 + 4*1, 3*3 + 4*1, 2*1 + 4*1, 4*1).
  EXPECT_EQ(out.m[0][0], 6.0f);
  EXPECT_EQ(out.m[0][1], 13.0f);
  EXPECT_EQ(out.m[0][2], 6.0f);
  EXPECT_EQ(out.m[0][3], 4.0f);
  // Row 3 of a is 13, 14, 15, 16 and column 1 of b is 0, 0, 3, 1, which gives 61.
  EXPECT_EQ(out.m[3][1], 15.0f * 3 + 16);
  // The output is first the left operand and then the right one. A product that stored elements
  // before reading all its inputs would spoil its own later sums.
  D3DXMATRIX c = a;
  D3DXMatrixMultiply(&c, &c, &b);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.m[r][k], out.m[r][k]);
  D3DXMATRIX d = b;
  D3DXMatrixMultiply(&d, &a, &d);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(d.m[r][k], out.m[r][k]);
}

// The eye must land on the origin, and the target, five units away, at z = -5.
TEST(D3dxMath, LookAtPutsTheTargetDownMinusZ) {
  const D3DXVECTOR3 eye = {1, 2, 5}, at = {1, 2, 0}, up = {0, 1, 0};
  D3DXMATRIX v;
  D3DXMatrixLookAtRH(&v, &eye, &at, &up);
  P4 p = apply(v, at.x, at.y, at.z);
  EXPECT_NEAR(p.x, 0, 1e-6f);
  EXPECT_NEAR(p.y, 0, 1e-6f);
  EXPECT_NEAR(p.z, -5, 1e-6f);
  p = apply(v, eye.x, eye.y, eye.z);
  EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 0, 1e-10f);
  p = apply(v, 1, 3, 5);  // straight above the eye: up in view space
  EXPECT_NEAR(p.y, 1, 1e-6f);
  p = apply(v, 2, 2, 5);  // +X in the world is to the right when looking down -Z
  EXPECT_NEAR(p.x, 1, 1e-6f);
}

TEST(D3dxMath, PerspectiveMapsNearAndFarToZeroAndOne) {
  D3DXMATRIX p;
  const float fov = 3.14159265f / 3.0f, aspect = 4.0f / 3.0f, zn = 0.5f, zf = 100.0f;
  D3DXMatrixPerspectiveFovRH(&p, fov, aspect, zn, zf);
  // The field of view is vertical: 60 degrees gives 1 / tan(30) = 1.732 for y, and x is that
  // divided by the aspect ratio.
  const float yScale = 1.0f / std::tan(fov / 2);
  EXPECT_FLOAT_EQ(p.m[0][0], yScale / aspect);
  EXPECT_FLOAT_EQ(p.m[1][1], yScale);
  // This element makes w equal to -z, which is positive for points in front of the eye.
  EXPECT_EQ(p.m[2][3], -1.0f);
  EXPECT_EQ(p.m[3][3], 0.0f);
  P4 n = apply(p, 0, 0, -zn), f = apply(p, 0, 0, -zf);
  EXPECT_NEAR(n.z / n.w, 0.0f, 1e-6f);
  EXPECT_NEAR(f.z / f.w, 1.0f, 1e-6f);
  // The top edge of the view at any depth lands on y = 1.
  const float d = 10.0f;
  P4 top = apply(p, 0, d * std::tan(fov / 2), -d);
  EXPECT_NEAR(top.y / top.w, 1.0f, 1e-5f);
}

TEST(D3dxMath, OrthographicMapsTheBoxToTheUnitVolume) {
  D3DXMATRIX o;
  // A box 8 wide and 4 high reaches from -4 to 4 and from -2 to 2, so the points tested are
  // opposite corners on the near and far planes. No divide is needed, as w stays 1.
  D3DXMatrixOrthoRH(&o, 8, 4, 1, 21);
  P4 c = apply(o, 4, 2, -1);
  EXPECT_FLOAT_EQ(c.x, 1);
  EXPECT_FLOAT_EQ(c.y, 1);
  EXPECT_NEAR(c.z, 0, 1e-6f);
  EXPECT_EQ(c.w, 1.0f);
  c = apply(o, -4, -2, -21);
  EXPECT_FLOAT_EQ(c.x, -1);
  EXPECT_NEAR(c.z, 1, 1e-6f);
}
}  // namespace
