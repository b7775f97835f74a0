// Vectors and matrices: products, inverses, frames from directions and the rotation senses.
#include <gtest/gtest.h>

#include <cmath>

#include "core/xmath.h"
#include "support/fatal.h"
#include "xmath_expect.h"

namespace {
TEST(XmathVector, NormalisingZeroGivesZero) {
  const xmathVector zero = {0, 0, 0};
  // The output starts at 9s, so a zero result proves that the function wrote it and did not just
  // return early.
  xmathVector out = {9, 9, 9};
  EXPECT_EQ(xmathNormalizeVector(&zero, &out), 0.0f);
  EXPECT_TRUE(VecNear(out, zero, 0));
  const xmathVector p = {1, 2, 3};
  out = {9, 9, 9};
  // Coincident points give a zero difference, so this takes the same zero-length path as above and
  // must not divide by the length.
  xmathDirectionBetweenPoints(&p, &p, &out);
  EXPECT_TRUE(VecNear(out, zero, 0));
  const xmathVector v = {3, 0, 4};
  EXPECT_EQ(xmathNormalizeVector(&v, &out), 5.0f);
  EXPECT_TRUE(VecNear(out, {0.6f, 0, 0.8f}, 1e-7f));
  xmathNormalizeVector(&v, const_cast<xmathVector*>(&v));  // in place
  EXPECT_TRUE(VecNear(v, {0.6f, 0, 0.8f}, 1e-7f));
}

// The overlap comparison is strict. The centres are 3 apart: radii 1 + 2 = 3 only touch and give
// 0, 1 + 2.01 overlap, and 1 + 1.5 leave a gap.
TEST(XmathVector, SpheresThatOnlyTouchDoNotOverlap) {
  const xmathVector a = {0, 0, 0}, b = {3, 0, 0};
  EXPECT_EQ(xmathSpheresOverlap(&a, 1.0f, &b, 2.0f), 0);
  EXPECT_EQ(xmathSpheresOverlap(&a, 1.0f, &b, 2.01f), 1);
  EXPECT_EQ(xmathSpheresOverlap(&a, 1.0f, &b, 1.5f), 0);
}

TEST(XmathVector, SmallOperations) {
  const xmathVector a = {1, 2, 3}, b = {4, -5, 6};
  xmathVector c;
  EXPECT_EQ(xmathCrossProduct(&a, &b, &c), &c);
  EXPECT_TRUE(VecNear(c, {27, 6, -13}, 0));
  xmathVector4 c4;
  // A stale w makes the check for 0 below meaningful: the four-component cross product must clear
  // w, so the result is a direction.
  c4.w = 7;
  xmathCrossProduct4(&c4, &a, &b);
  EXPECT_TRUE(VecNear(c4, {27, 6, -13}, 0));
  EXPECT_EQ(c4.w, 0.0f);
  EXPECT_EQ(xmathDotProduct(&a, &b), 12.0f);
  // The 2-D forms ignore z: 1 * 4 + 2 * -5 = -6, where the full dot product adds 3 * 6 to reach
  // 12.
  EXPECT_EQ(xmathDotProduct2D(&a, &b), -6.0f);
  EXPECT_EQ(xmathVectorLength2DSquared(&a), 5.0f);
  EXPECT_EQ(xmathDistanceSquared(&a, &b), 9.0f + 49.0f + 9.0f);
  EXPECT_EQ(xmathDistance(&a, &a), 0.0f);
  xmathVector l;
  // The lerp returns its first input, whereas the cross product above returns its output, so
  // chained calls must not assume that the two behave alike.
  EXPECT_EQ(xmathLerpVector(&a, &b, 0.5f, &l), &a);
  EXPECT_TRUE(VecNear(l, {2.5f, -1.5f, 4.5f}, 0));
  // xmathVector4 works where a vector is asked for.
  const xmathVector4 v4 = {{3, 4, 0}, 99};
  EXPECT_EQ(xmathVectorLength(&v4), 5.0f);
  // The 2-D normalise writes x and y only.
  const xmathVector flat = {3, 4, 7};
  // The 9 in z has to survive the call. The input's z of 7 must not count either, or the length
  // would be the root of 74 instead of 5.
  xmathVector n2 = {9, 9, 9};
  EXPECT_EQ(xmathNormalizeVector2D(&flat, &n2), 5.0f);
  EXPECT_TRUE(VecNear(n2, {0.6f, 0.8f, 9}, 1e-7f));
  const xmathVector p = {1, 0, 0}, q = {0, 0, 0}, r = {0, 1, 0};
  // With q as the corner the value is (p - q) x (r - q) = 1 * 1 - 0 * 0 = 1. Swapping p and r
  // would change its sign.
  EXPECT_EQ(xmathOrientation2D(&p, &q, &r), 1.0f);
}

TEST(XmathVector, SplitAlongAxis) {
  const xmathVector v = {1, 2, 3}, axis = {0, 2, 0};
  xmathVector perp, par;
  // The axis has length 2 and need not be unit. The part of v along it is 2 long, and the return
  // value is that length with the opposite sign. The two parts add up to v again.
  EXPECT_EQ(xmathSplitVectorAlongAxis(&v, &axis, &perp, &par), -2.0f);
  EXPECT_TRUE(VecNear(par, {0, 2, 0}, 0));
  EXPECT_TRUE(VecNear(perp, {1, 0, 3}, 0));
}

TEST(XmathVector, SetAngleBetweenVectors) {
  const xmathVector a = {1, 0, 0};
  // The vectors start a quarter turn apart, so 2.5 has to open the angle and the other values have
  // to close it. The function rewrites b, which is why b is rebuilt in each pass.
  for (float angle : {0.5f, 1.2f, 2.5f, 0.1f}) {
    xmathVector b = {0, 1, 0};
    xmathSetAngleBetweenVectors(&a, &b, angle);
    EXPECT_NEAR(std::acos(xmathDotProduct(&a, &b)), angle, 2e-4f) << angle;
    EXPECT_NEAR(b.z, 0.0f, 1e-6f);  // stays in the plane of a and b
    EXPECT_NEAR(xmathVectorLength(&b), 1.0f, 1e-6f);
  }
  xmathVector b = {0, 1, 0};
  xmathSetAngleBetweenVectors(&a, &b, 3.14159265f / 2.0f + 0.00005f);  // within 0.0001: unchanged
  EXPECT_TRUE(VecNear(b, {0, 1, 0}, 0));
}

TEST(XmathVector, SlerpAndTurnTowards) {
  const xmathVector a = {2, 0, 0}, b = {0, 4, 0};
  xmathVector out;
  xmathSlerpVector(&a, &b, 0.5f, &out);
  // Direction and length are blended separately: halfway between lengths 2 and 4 is 3, pointing at
  // 45 degrees. A plain lerp would give (1, 2, 0), which is shorter and off the middle direction.
  EXPECT_TRUE(VecNear(out, {3 * std::sqrt(0.5f), 3 * std::sqrt(0.5f), 0}, 1e-4f));
  xmathSlerpVector(&a, &b, 0.0f, &out);
  EXPECT_TRUE(VecNear(out, a, 1e-5f));
  const xmathVector ua = {1, 0, 0}, ub = {0, 1, 0};
  // The return value says whether there is still turning to do. A step of 0.5 falls short of the
  // quarter turn (about 1.571) and gives 1.
  EXPECT_EQ(xmathTurnVectorTowards(&ua, &ub, 0.5f, &out), 1);
  EXPECT_NEAR(std::atan2(out.y, out.x), 0.5f, 1e-4f);
  // A step of 2.0 would overshoot, so the result is the target itself, exact to the bit, and the
  // return value is 0.
  EXPECT_EQ(xmathTurnVectorTowards(&ua, &ub, 2.0f, &out), 0);
  EXPECT_TRUE(VecNear(out, ub, 0));
}

TEST(XmathVector, SolveQuadratic) {
  // The result is 1 when there are real roots and 0 when there are none, in which case both
  // outputs hold XMATH_FLOAT_MAX. With a above zero, the first root is the smaller positive one if
  // there is a positive root, so a caller looking for the earliest future hit can take it
  // directly.
  struct Case { float a, b, c; int32_t result; float first, second; };
  const Case cases[] = {
      {1, 0, -1, 1, 1, -1},
      {1, 0, 1, 0, XMATH_FLOAT_MAX, XMATH_FLOAT_MAX},
      {1, -3, 2, 1, 1, 2},     // (-b - root) / 2a = 1 is positive: it comes first
      {1, 3, 2, 1, -1, -2},    // neither positive: the larger comes first
      {2, 0, -8, 1, 2, -2},
      {0, 2, -4, 1, 2, 2},     // linear: the one root twice
      {0, -1, 3, 1, 3, 3},
      {0, 0, 1, 0, XMATH_FLOAT_MAX, XMATH_FLOAT_MAX},  // no equation left
  };
  for (const Case& c : cases) {
    float first = 0, second = 0;
    EXPECT_EQ(xmathSolveQuadratic(c.a, c.b, c.c, &first, &second), c.result) << c.a << " " << c.b << " " << c.c;
    EXPECT_FLOAT_EQ(first, c.first);
    EXPECT_FLOAT_EQ(second, c.second);
  }
}

TEST(XmathMatrix, ElementaryRotationsTurnTheStatedWay) {
  const float h = 3.14159265f / 2.0f;
  // A positive quarter turn takes Y to Z about X, Z to X about Y, and X to Y about Z. The sign
  // conventions of the other rotation tests build on these three.
  struct Case { void (*build)(xmathMatrix*, float); xmathVector from, to; };
  const Case cases[] = {
      {xmathRotationMatrixX, {0, 1, 0}, {0, 0, 1}},
      {xmathRotationMatrixY, {0, 0, 1}, {1, 0, 0}},
      {xmathRotationMatrixZ, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    xmathMatrix m;
    c.build(&m, h);
    xmathVector out;
    xmathTransformPoint(&m, &c.from, &out);
    EXPECT_TRUE(VecNear(out, c.to, 1e-6f));
  }
}

TEST(XmathMatrix, ProductAppliesTheLeftMatrixFirst) {
  xmathMatrix t, r, tr, rt;
  xmathTranslationMatrix(&t, 1, 0, 0);
  xmathRotationMatrixZ(&r, 3.14159265f / 2.0f);
  // Points are row vectors, so the left factor acts first and the translation sits in m[12] to
  // m[14]. In the other order the origin is turned first, which leaves it in place, and then moved
  // to (1, 0, 0).
  xmathMultiplyMatrix(&t, &r, &tr);
  xmathMultiplyMatrix(&r, &t, &rt);
  const xmathVector o = {0, 0, 0};
  xmathVector p;
  xmathTransformPoint(&tr, &o, &p);
  EXPECT_TRUE(VecNear(p, {0, 1, 0}, 1e-6f));  // moved to (1, 0, 0), then turned
  xmathTransformPoint(&rt, &o, &p);
  EXPECT_TRUE(VecNear(p, {1, 0, 0}, 1e-6f));
  // The exact comparison shows that the inputs are fully read before the output is written. A
  // product written element by element into t would mix old and new values.
  xmathMultiplyMatrix(&t, &r, &t);  // out may be an input
  EXPECT_TRUE(MatNear(t, tr, 0));
}

TEST(XmathMatrix, EulerBuildersAgree) {
  const xmathVector anglesTable[] = {{0.3f, -0.2f, 1.0f}, {1.2f, 0.4f, -2.5f}, {-3.0f, 1.5f, 0.1f}};
  const xmathVector t = {1, 2, 3};
  // Angles become matrices in several independent ways here, and all must agree on the order X,
  // then Y, then Z. Matrices are compared rather than angles because different angle triples can
  // describe the same rotation.
  for (const xmathVector& a : anglesTable) {
    xmathMatrix direct, product, ordered, rx, ry, rz, xy, xyz;
    xmathEulerToMatrix(&direct, &a, &t);
    xmathEulerTranslationToMatrix(&product, &a, &t);
    xmathEulerToMatrixOrdered(&ordered, &a, &t, XMATH_EULER_XYZ);
    EXPECT_TRUE(MatNear(direct, product, 2e-6f));
    EXPECT_TRUE(MatNear(direct, ordered, 2e-6f));
    xmathRotationMatrixX(&rx, a.x);
    xmathRotationMatrixY(&ry, a.y);
    xmathRotationMatrixZ(&rz, a.z);
    xmathMultiplyMatrix(&rx, &ry, &xy);
    xmathMultiplyMatrix(&xy, &rz, &xyz);
    // The elementary rotations carry no translation, so t is put into row 3 by hand before the
    // comparison.
    xyz.m[12] = 1, xyz.m[13] = 2, xyz.m[14] = 3;
    EXPECT_TRUE(MatNear(direct, xyz, 2e-6f));
    xmathMatrix none;
    // A null translation is allowed and means no movement: row 3 becomes (0, 0, 0, 1).
    xmathEulerToMatrix(&none, &a, nullptr);
    EXPECT_EQ(none.m[12], 0.0f);
    EXPECT_EQ(none.m[15], 1.0f);
    // The rotation matrix of the negated angles.
    const xmathVector neg = {-a.x, -a.y, -a.z};
    xmathMatrix negated, rot;
    xmathEulerToMatrix(&negated, &neg, nullptr);
    // This builder negates the angles but keeps the order X, Y, Z. It is therefore not the inverse
    // of the matrix from the same angles, which would also need the order reversed.
    xmathEulerToRotationMatrix(&rot, a.x, a.y, a.z);
    EXPECT_TRUE(MatNear(negated, rot, 2e-6f));
  }
}

TEST(XmathMatrix, EulerOrders) {
  // Each order against the same turns made through quaternions, first to last.
  const xmathVector a = {0.7f, -0.4f, 1.1f};
  const xmathVector ax = {1, 0, 0}, ay = {0, 1, 0}, az = {0, 0, 1};
  xmathQuaternion q[3];
  xmathQuaternionFromAxisAngle(&ax, a.x, &q[0]);
  xmathQuaternionFromAxisAngle(&ay, a.y, &q[1]);
  xmathQuaternionFromAxisAngle(&az, a.z, &q[2]);
  // The row index is the order value passed to the builder, and the entries pick X (0), Y (1) or Z
  // (2). Order 3, for example, turns about Y, then Z, then X. Renumbering the orders breaks this
  // table.
  const int sequence[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  const xmathVector t = {4, 5, 6};
  for (int order = 0; order < 6; ++order) {
    xmathQuaternion r, s;
    // The quaternion product also applies its left operand first, so the factors stand in the same
    // order as the turns.
    xmathMultiplyQuaternion(&q[sequence[order][0]], &q[sequence[order][1]], &r);
    xmathMultiplyQuaternion(&r, &q[sequence[order][2]], &s);
    xmathMatrix expected, m;
    xmathQuaternionToMatrix(&s, &t, &expected);
    xmathEulerToMatrixOrdered(&m, &a, &t, order);
    EXPECT_TRUE(MatNear(m, expected, 3e-6f)) << "order " << order;
  }
}

TEST(XmathMatrix, WorldRotationsKeepTheirSenses) {
  // The world X turn goes the way of xmathRotationMatrixX; the Y and Z turns go the other way.
  xmathMatrix m;
  // The cast gives the temporary an address that can be taken. It lives until the end of the full
  // expression, which is long enough for the call.
  xmathEulerToMatrix(&m, &(const xmathVector&)xmathVector{0.2f, 0.5f, -0.3f}, nullptr);
  m.m[12] = 7, m.m[13] = 8, m.m[14] = 9;
  const float a = 0.6f;
  // The sign turns the world rotation's angle into the one that the matching elementary builder
  // needs for the same sense.
  struct Case { void (*turn)(const xmathMatrix*, xmathMatrix*, float); void (*build)(xmathMatrix*, float); float sign; };
  const Case cases[] = {
      {xmathRotateMatrixWorldX, xmathRotationMatrixX, 1.0f},
      {xmathRotateMatrixWorldY, xmathRotationMatrixY, -1.0f},
      {xmathRotateMatrixWorldZ, xmathRotationMatrixZ, -1.0f},
  };
  for (const Case& c : cases) {
    xmathMatrix out, r, expected;
    c.turn(&m, &out, a);
    c.build(&r, c.sign * a);
    xmathMultiplyMatrix(&m, &r, &expected);
    // The product also swings the translation around the origin, but the functions under test turn
    // the axes in place. The position is therefore put back to (7, 8, 9) in the expected matrix.
    expected.m[12] = 7, expected.m[13] = 8, expected.m[14] = 9, expected.m[15] = 1;
    EXPECT_TRUE(MatNear(out, expected, 1e-6f));
    xmathMatrix same = m;
    c.turn(&same, &same, a);  // in place
    EXPECT_TRUE(MatNear(same, expected, 1e-6f));
  }
  // The Y turn copies the whole of row 3, the others set m[15] to 1.
  xmathMatrix odd = m, out;
  odd.m[15] = 2.0f;
  xmathRotateMatrixWorldY(&odd, &out, a);
  EXPECT_EQ(out.m[15], 2.0f);
  xmathRotateMatrixWorldX(&odd, &out, a);
  EXPECT_EQ(out.m[15], 1.0f);
}

TEST(XmathMatrix, RotateAboutOwnAxis) {
  xmathMatrix m;
  xmathRotationMatrixY(&m, 0.7f);
  m.m[12] = 1, m.m[13] = 2, m.m[14] = 3;
  for (int axis = 0; axis < 3; ++axis) {
    // The function works in place, so each axis starts from a fresh copy of m. Otherwise the turns
    // would add up.
    xmathMatrix local, expected, turned = m;
    if (axis == 0) xmathRotationMatrixX(&local, 0.3f);
    if (axis == 1) xmathRotationMatrixY(&local, 0.3f);
    if (axis == 2) xmathRotationMatrixZ(&local, 0.3f);
    // No repair of the translation is needed here: the row 3 of local is (0, 0, 0, 1), so the
    // product keeps the row 3 of m.
    xmathMultiplyMatrix(&local, &m, &expected);  // the turn in the matrix's own frame, then m
    xmathRotateMatrixAboutOwnAxis(&turned, 0.3f, axis);
    EXPECT_TRUE(MatNear(turned, expected, 2e-6f)) << "axis " << axis;
  }
}

TEST(XmathMatrix, GeneralInverse) {
  xmathMatrix zeroRow = Identity();
  zeroRow.m[4] = zeroRow.m[5] = zeroRow.m[6] = zeroRow.m[7] = 0;
  xmathMatrix out;
  // The marker value shows that a failed inversion leaves the output untouched, so a caller that
  // ignores the return value keeps its old contents.
  for (float& f : out.m) f = 42.0f;
  EXPECT_EQ(xmathInverseMatrix(&zeroRow, &out), 0);
  for (float f : out.m) EXPECT_EQ(f, 42.0f);

  const xmathMatrix id = Identity();
  EXPECT_EQ(xmathInverseMatrix(&id, &out), 1);
  EXPECT_TRUE(MatNear(out, id, 0));

  // A permutation needs the pivoting; a projection and a scaled, turned, moved matrix do not.
  xmathMatrix perm = {{0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}};
  // The last diagonal element is 0 here too, but clearing the column above it fills it in: 0 -
  // (-0.1 / -1.01) * -1 is about 0.099, which can serve as a pivot.
  xmathMatrix proj = {{1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.01f, -1, 0, 0, -0.1f, 0}};
  xmathMatrix affine;
  xmathEulerToMatrix(&affine, &(const xmathVector&)xmathVector{0.4f, -1.0f, 2.0f}, nullptr);
  // Scaling row 0 alone makes the matrix non-rigid, so a transpose would not invert its upper
  // part.
  for (int i = 0; i < 3; ++i) affine.m[i] *= 3.0f;
  affine.m[12] = -5, affine.m[13] = 2, affine.m[14] = 10;
  xmathMatrix singularish = {{1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 0, 1}};  // rows 0 and 1 dependent
  for (const xmathMatrix& m : {perm, proj, affine}) {
    ASSERT_EQ(xmathInverseMatrix(&m, &out), 1);
    xmathMatrix p;
    // Checking the product with the input avoids hand-computed inverses. The assertion before it
    // stops the test, so a stale output from the previous matrix is never checked.
    xmathMultiplyMatrix(&m, &out, &p);
    EXPECT_TRUE(MatNear(p, id, 1e-5f));
  }
  // A singular matrix without a zero row is still "inverted", through the tiny pivot.
  EXPECT_EQ(xmathInverseMatrix(&singularish, &out), 1);
}

TEST(XmathMatrix, QuickInverseOfARigidMatrix) {
  const float theta = 0.8f;
  xmathMatrix m, out, p;
  xmathRotationMatrixY(&m, theta);
  m.m[12] = 3, m.m[13] = -1, m.m[14] = 2;
  xmathInverseMatrixQuick(&m, &out);
  xmathMultiplyMatrix(&m, &out, &p);
  EXPECT_TRUE(MatNear(p, Identity(), 1e-6f));
  xmathMatrix back;
  xmathRotationMatrixY(&back, -theta);
  // The expected inverse is built separately. From p * R + t, going back means turning by -theta
  // and then subtracting the turned t, so the translation is -(t * back) and not simply -t.
  const xmathVector t = {3, -1, 2};
  xmathVector tt;
  xmathTransformDirection(&back, &t, &tt);
  back.m[12] = -tt.x, back.m[13] = -tt.y, back.m[14] = -tt.z;
  EXPECT_TRUE(MatNear(out, back, 1e-6f));
  // Unlike the product and the general transforms above, this function insists on a separate
  // output and stops with a fatal error otherwise.
  EXPECT_FATAL(xmathInverseMatrixQuick(&m, &m), "xmathInverseMatrixQuick doesn't support in-place inversion!");
}

TEST(XmathMatrix, Transforms) {
  xmathMatrix m;
  xmathRotationMatrixZ(&m, 3.14159265f / 2.0f);
  m.m[12] = 10;
  m.m[3] = 0.5f;  // a w that depends on x
  const xmathVector p = {2, 0, 0};
  xmathVector out;
  // For x = 2, w is 2 * 0.5 + 1 = 2. The moved point (10, 2, 0) is divided by it and becomes (5,
  // 1, 0).
  xmathTransformPoint(&m, &p, &out);
  EXPECT_TRUE(VecNear(out, {10 / 2.0f, 2 / 2.0f, 0}, 1e-6f));
  // A direction drops the translation but still goes through the division by w, so with a
  // projective matrix its length changes.
  xmathTransformDirection(&m, &p, &out);
  EXPECT_TRUE(VecNear(out, {0, 1, 0}, 1e-6f));  // (0, 2, 0) / (2 * 0.5 + 1)
  const xmathVector4 v = {{2, 0, 0}, 3};
  xmathVector4 o4;
  // Here nothing is divided, and the translation is weighted by the input's w: x = 0 + 10 * 3 =
  // 30, and w = 2 * 0.5 + 3 = 4. The rotation variant below leaves the translation out of x, y and
  // z but computes the same w.
  xmathTransformVector4(&m, &v, &o4);
  EXPECT_TRUE(VecNear(o4, {30, 2, 0}, 1e-5f));
  EXPECT_FLOAT_EQ(o4.w, 1 + 3);
  xmathTransformVector4Rotation(&m, &v, &o4);
  EXPECT_TRUE(VecNear(o4, {0, 2, 0}, 1e-6f));
  EXPECT_FLOAT_EQ(o4.w, 1 + 3);
  xmathMatrix r;
  xmathEulerToMatrix(&r, &(const xmathVector&)xmathVector{0.3f, 0.2f, 0.1f}, nullptr);
  const xmathVector d = {1, 2, 3};
  xmathVector world, back;
  xmathTransformDirection(&r, &d, &world);
  // Undoing the turn needs no real inverse, since the transpose of a pure rotation is its inverse.
  // With scaling in r this round trip would not hold.
  xmathInverseRotateVector(&r, &world, &back);
  EXPECT_TRUE(VecNear(back, d, 1e-5f));
  xmathMatrix t;
  // The translation is set so that the zero expected in t.m[12] shows that it is dropped rather
  // than copied or negated.
  r.m[12] = 5;
  xmathTransposeRotation(&r, &t);
  EXPECT_EQ(t.m[1], r.m[4]);
  EXPECT_EQ(t.m[12], 0.0f);
  xmathTransposeRotation(&r, &r);
  EXPECT_TRUE(MatNear(r, t, 0));
}

TEST(XmathMatrix, ProjectPointFixed) {
  const xmathMatrix id = Identity();
  const xmathVector4 v = {{1, 2, 3}, 1};
  int32_t out[4];
  // With the flag at 0 all four values are scaled by 16, so 1.0 becomes 16. The flag of 1 used
  // below leaves z and w as plain integers, giving 3 and 1.
  xmathProjectPointFixed(out, &id, &v, 0);
  EXPECT_EQ(out[0], 16);
  EXPECT_EQ(out[1], 32);
  EXPECT_EQ(out[2], 48);
  EXPECT_EQ(out[3], 16);
  xmathProjectPointFixed(out, &id, &v, 1);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 1);
  const xmathVector4 neg = {{-1.99f, 0.5f, 0}, 2};
  // The division gives -1.99 / 2 = -0.995, which times 16 is -15.92. Cutting the fraction gives
  // -15, where rounding down would give -16.
  xmathProjectPointFixed(out, &id, &neg, 0);
  EXPECT_EQ(out[0], -15);  // towards zero
  // A point on the eye plane has no projection; it gives the processor's out-of-range value.
  const xmathVector4 eye = {{1, 1, 1}, 0};
  // With w = 0 the division gives infinity, which no integer can hold. Callers can recognise the
  // point by the 0 in out[3].
  xmathProjectPointFixed(out, &id, &eye, 0);
  EXPECT_EQ(out[0], INT32_MIN);
  EXPECT_EQ(out[3], 0);
}

TEST(XmathMatrix, MatrixYaw) {
  // Angles beyond a quarter turn need the signs of both sine and cosine: 2.5 and about 0.642 have
  // the same sine. The last value stays just below pi, where the angle would wrap to negative.
  for (float theta : {0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.9f, 3.1415925f}) {
    xmathMatrix m;
    xmathRotationMatrixY(&m, theta);
    EXPECT_NEAR(xmathMatrixYaw(&m), theta, 1e-6f) << theta;
  }
}

TEST(XmathMatrix, FrameFromDirection) {
  xmathMatrix m;
  const xmathVector z = {0, 0, 1};
  xmathMatrixFromDirection(&z, &m);
  EXPECT_TRUE(VecNear(Row(m, 0), {0, 1, 0}, 0));
  EXPECT_TRUE(VecNear(Row(m, 1), {-1, 0, 0}, 0));
  EXPECT_TRUE(VecNear(Row(m, 2), z, 0));
  // Whichever component is smallest, the frame is orthonormal and right-handed.
  const xmathVector dirs[] = {{1, 0, 0}, {0, 1, 0}, {0.6f, 0.8f, 0}, {0.48f, 0.6f, 0.64f}, {-0.8f, 0.36f, -0.48f}};
  for (const xmathVector& d : dirs) {
    // A leftover translation must be cleared, because this builder writes the whole matrix. The
    // hint-based builders in the next test keep it.
    m.m[13] = 5;
    xmathMatrixFromDirection(&d, &m);
    EXPECT_TRUE(VecNear(Row(m, 2), d, 0));
    EXPECT_NEAR(Det3(m), 1.0f, 1e-5f);
    const xmathVector x = Row(m, 0), y = Row(m, 1);
    EXPECT_NEAR(xmathDotProduct(&x, &d), 0.0f, 1e-6f);
    EXPECT_NEAR(xmathVectorLength(&y), 1.0f, 1e-5f);
    EXPECT_EQ(m.m[13], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
  }
}

TEST(XmathMatrix, FramesFromHintsKeepTheirHandedness) {
  const xmathVector hint = {0, 3, 0}, axis = {0.6f, 0, 0.8f};
  xmathMatrix m = Identity();
  // The two stale values separate the rules: the hint builders preserve the translation in row 3
  // but clear the w column of the rotation rows.
  m.m[12] = 4, m.m[3] = 9;
  xmathMatrixFromZAndHint(&axis, &hint, &m);
  EXPECT_TRUE(VecNear(Row(m, 2), axis, 1e-6f));
  const xmathVector y = Row(m, 1);
  // The hint is perpendicular to the axis, so Y is exactly (0, -1, 0), and its dot product with
  // (0, 3, 0) is -3.
  EXPECT_NEAR(xmathDotProduct(&y, &hint), -3.0f, 1e-5f);  // Y points away from the hint
  EXPECT_NEAR(Det3(m), 1.0f, 1e-5f);
  EXPECT_EQ(m.m[12], 4.0f);  // translation left as it was
  EXPECT_EQ(m.m[3], 0.0f);

  xmathMatrixFromYAndHint(&axis, &hint, &m);
  EXPECT_TRUE(VecNear(Row(m, 1), axis, 1e-6f));
  // A determinant of -1 means that this is not a pure rotation, so it cannot be expressed as a
  // quaternion or as Euler angles. Changing the cross product order here would flip X or Z for its
  // callers.
  EXPECT_NEAR(Det3(m), -1.0f, 1e-5f);  // Z = Y x X: a mirrored frame
  EXPECT_EQ(m.m[12], 4.0f);

  const xmathVector dir = {0.6f, 0.48f, 0.64f};
  // The upright frame takes world Y as its hint but keeps Y on the upper side, unlike the Z
  // builder above. Here up.y is the root of 1 - 0.48 * 0.48, about 0.877.
  xmathMatrixFromDirectionUpright(&dir, &m);
  const xmathVector up = Row(m, 1), x = Row(m, 0);
  EXPECT_TRUE(VecNear(Row(m, 2), dir, 0));
  EXPECT_NEAR(xmathDotProduct(&up, &dir), 0.0f, 2e-4f);
  EXPECT_GT(up.y, 0.7f);
  EXPECT_NEAR(x.y, 0.0f, 1e-5f);  // X stays level
  EXPECT_EQ(m.m[12], 4.0f);
}

TEST(XmathVector, TriangleNormalAndMirrorPath) {
  const xmathVector a = {0, 0, 0}, b = {2, 0, 0}, c = {0, 0, -3};
  xmathVector n;
  // The normal is (b - a) x (c - a) = (0, 6, 0) made unit, so the vertex order decides which side
  // it faces.
  xmathTriangleNormal(&a, &b, &c, &n);
  EXPECT_TRUE(VecNear(n, {0, 1, 0}, 0));
  // The floor plane y = 0; a path from (0, 1, 0) to (2, 1, 0) bounces at (1, 0, 0).
  const xmathVector4 plane = {{0, 1, 0}, 0};
  const xmathVector p = {0, 1, 0}, q = {2, 1, 0};
  xmathVector hit;
  // Mirroring q in the floor gives (2, -1, 0). The straight line to it from p has the length of
  // the bounced path, the root of 4 + 4, and crosses the plane halfway, at x = 1.
  EXPECT_NEAR(xmathMirrorPathThroughPlane(&p, &q, &plane, &hit), std::sqrt(8.0f), 1e-6f);
  EXPECT_TRUE(VecNear(hit, {1, 0, 0}, 1e-6f));
}
}  // namespace
