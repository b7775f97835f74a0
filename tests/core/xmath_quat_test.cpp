// Quaternions: products, conversions both ways, interpolation, scaling, swing and twist.
#include <gtest/gtest.h>

#include <cmath>

#include "core/xmath.h"
#include "xmath_expect.h"

namespace {
constexpr float kPi = 3.14159265f;

// The axis comes in by value, so normalising it in place leaves the caller's copy alone and the
// cases can give axes of any non-zero length.
xmathQuaternion AxisAngle(xmathVector axis, float a) {
  xmathQuaternion q;
  xmathNormalizeVector(&axis, &axis);
  xmathQuaternionFromAxisAngle(&axis, a, &q);
  return q;
}

// Unsigned turn between 0 and pi. A common scale cancels inside atan2, so q need not be of unit
// length, and |w| makes q and -q agree. A stored turn of 4 radians would read as 2 pi - 4, so
// expected values have to stay at or below pi.
float AngleOf(const xmathQuaternion& q) {
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  return 2.0f * std::atan2(len, std::fabs(q.w));
}

TEST(XmathQuat, ProductMatchesTheMatrixProduct) {
  const xmathQuaternion qx = AxisAngle({1, 0, 0}, 0.7f), qy = AxisAngle({0, 1, 0}, -1.2f);
  xmathQuaternion q;
  // The left factor acts first: qx times qy has to match the X matrix times the Y matrix, with
  // vectors as rows.
  xmathMultiplyQuaternion(&qx, &qy, &q);
  xmathMatrix mq, rx, ry, rxy;
  xmathQuaternionToMatrix(&q, nullptr, &mq);
  xmathRotationMatrixX(&rx, 0.7f);
  xmathRotationMatrixY(&ry, -1.2f);
  xmathMultiplyMatrix(&rx, &ry, &rxy);
  EXPECT_TRUE(MatNear(mq, rxy, 2e-6f));
  // And a vector turned by q equals it times q's matrix, both ways round.
  const xmathVector v = {0.3f, -2.0f, 1.5f};
  xmathVector a, b, back;
  xmathRotateVectorByQuaternion(&q, &v, &a);
  xmathTransformDirection(&mq, &v, &b);
  EXPECT_TRUE(VecNear(a, b, 2e-6f));
  xmathRotateVectorByInverseQuaternion(&q, &a, &back);
  EXPECT_TRUE(VecNear(back, v, 2e-6f));
  // The difference of a and b, applied after a, gives b again.
  xmathQuaternion d, r;
  xmathQuaternionDifference(&qx, &q, &d);
  xmathMultiplyQuaternion(&d, &qx, &r);
  EXPECT_TRUE(QuatNear(r, q, 1e-6f));
}

TEST(XmathQuat, AnyNonZeroQuaternionGivesARotation) {
  const xmathQuaternion two = {0, 0, 0, 2};
  xmathMatrix m;
  xmathQuaternionToMatrix(&two, nullptr, &m);
  EXPECT_TRUE(MatNear(m, Identity(), 0));
  // The squared length is 0.04 + 0.16 + 0.36 + 1 = 1.56, so a conversion that took unit length for
  // granted would miss the determinant of 1.
  const xmathQuaternion scaled = {0.2f, -0.4f, 0.6f, 1.0f};
  const xmathVector t = {1, 2, 3};
  xmathQuaternionToMatrix(&scaled, &t, &m);
  EXPECT_NEAR(Det3(m), 1.0f, 1e-5f);
  // The translation sits in elements 12 to 14, so 13 is t.y; 7 and 15 sample the fixed last column
  // (0, 0, 0, 1).
  EXPECT_EQ(m.m[13], 2.0f);
  EXPECT_EQ(m.m[7], 0.0f);
  EXPECT_EQ(m.m[15], 1.0f);
}

TEST(XmathQuat, MatrixToQuaternionRoundTripsInEveryBranch) {
  struct Case { const char* branch; xmathVector axis; float angle; };
  // The trace of a rotation's 3x3 is 1 + 2 cos(angle): about 2.08 at 1 radian, -0.81 at 2.7 and -1
  // at a half turn. Past the first case it is therefore negative, and the axis component of
  // greatest size decides which diagonal element is largest. The tilted axes keep the other
  // components non-zero, so mistakes in the off-diagonal terms show up.
  const Case cases[] = {
      {"trace", {0.3f, 0.5f, -0.2f}, 1.0f},
      {"largest x", {1, 0, 0}, kPi},
      {"largest x tilted", {0.9f, 0.3f, -0.2f}, 2.9f},
      {"largest y", {0, 1, 0}, kPi},
      {"largest y tilted", {0.2f, -0.95f, 0.3f}, 3.0f},
      {"largest z", {0, 0, 1}, kPi},
      {"largest z tilted", {-0.1f, 0.25f, 0.9f}, 2.7f},
  };
  for (const Case& c : cases) {
    const xmathQuaternion q = AxisAngle(c.axis, c.angle);
    const xmathVector t = {4, 5, 6};
    xmathMatrix m, back;
    xmathQuaternionToMatrix(&q, &t, &m);
    xmathQuaternion r;
    xmathVector rt;
    EXPECT_EQ(xmathMatrixToQuaternion(&m, &r, &rt), 1) << c.branch;
    EXPECT_TRUE(QuatNear(r, q, 2e-6f)) << c.branch;
    EXPECT_TRUE(VecNear(rt, t, 0)) << c.branch;
    xmathQuaternionToMatrix(&r, &rt, &back);
    EXPECT_TRUE(MatNear(back, m, 2e-6f)) << c.branch;
  }
  // A half turn about X comes out as (1, 0, 0, 0).
  xmathMatrix rx;
  xmathRotationMatrixX(&rx, kPi);
  xmathQuaternion r;
  EXPECT_EQ(xmathMatrixToQuaternion(&rx, &r, nullptr), 1);
  EXPECT_TRUE(QuatNear(r, {1, 0, 0, 0}, 1e-6f));
  // A scaled 3x3 is no rotation.
  xmathMatrix s;
  xmathRotationMatrixY(&s, 0.4f);
  // Elements 0 to 10 cover the 3x3 without touching the translation; 3 and 7 are 0, so scaling
  // them changes nothing. The rows end up 1.5 long.
  for (int i = 0; i < 11; ++i) s.m[i] *= 1.5f;
  EXPECT_EQ(xmathMatrixToQuaternion(&s, &r, nullptr), 0);
}

TEST(XmathQuat, AxisAngleRotationVectorExpAndLog) {
  const xmathQuaternion q = AxisAngle({0, 0.6f, 0.8f}, 1.3f);
  xmathVector axis;
  EXPECT_NEAR(xmathQuaternionToAxisAngle(&q, &axis), 1.3f, 1e-5f);
  EXPECT_TRUE(VecNear(axis, {0, 0.6f, 0.8f}, 1e-5f));
  xmathVector rv;
  // A rotation vector is the axis times the angle, here (0, 0.78, 1.04).
  xmathQuaternionToRotationVector(&q, &rv);
  EXPECT_TRUE(VecNear(rv, {0, 0.6f * 1.3f, 0.8f * 1.3f}, 2e-5f));
  xmathQuaternion fromRv, fromExp;
  xmathQuaternionFromRotationVector(&rv, &fromRv);
  EXPECT_TRUE(QuatNear(fromRv, q, 2e-6f));
  xmathQuaternionExp(&rv, &fromExp);
  EXPECT_TRUE(QuatNear(fromExp, q, 1e-5f));
  // A zero vector has no axis to normalise, yet both conversions have to give the exact identity.
  const xmathVector zero = {0, 0, 0};
  xmathQuaternionExp(&zero, &fromExp);
  EXPECT_TRUE(QuatNear(fromExp, {0, 0, 0, 1}, 0));
  xmathQuaternionFromRotationVector(&zero, &fromRv);
  EXPECT_TRUE(QuatNear(fromRv, {0, 0, 0, 1}, 0));
  // The log flips the quaternion to w >= 0 in place first.
  xmathQuaternion neg = {-q.x, -q.y, -q.z, -q.w};
  xmathVector4 lg;
  // neg is the same turn as q, but its w is -cos(0.65), about -0.80. The call writes to its input,
  // which is why neg is not const; without the flip the log would not match rv.
  xmathQuaternionLog(&neg, &lg);
  EXPECT_GE(neg.w, 0.0f);
  EXPECT_TRUE(VecNear(lg, rv, 2e-5f));
  EXPECT_EQ(lg.w, 0.0f);
  // No rotation: the rotation vector is zero.
  const xmathQuaternion id = {0, 0, 0, 1};
  xmathQuaternionToRotationVector(&id, &rv);
  EXPECT_TRUE(VecNear(rv, zero, 0));
}

TEST(XmathQuat, FromTwoVectors) {
  const xmathVector z = {0, 0, 1}, minusZ = {0, 0, -1};
  xmathQuaternion q;
  // Opposite vectors leave the axis undetermined. The result pinned here is the identity, not a
  // half turn, so callers cannot count on z reaching minusZ.
  xmathQuaternionFromTwoVectors(&z, &minusZ, &q);
  EXPECT_TRUE(QuatNear(q, {0, 0, 0, 1}, 0));
  const xmathVector a = {1, 0, 0}, b = {0, 0.6f, 0.8f};
  xmathQuaternionFromTwoVectors(&a, &b, &q);
  xmathVector turned;
  xmathRotateVectorByQuaternion(&q, &a, &turned);
  EXPECT_TRUE(VecNear(turned, b, 1e-5f));
}

TEST(XmathQuat, EulerRoundTrips) {
  // Y stays inside plus or minus pi / 2 in each row. Beyond that, the same rotation reads back as
  // a different set of angles and the comparison with a would fail.
  const xmathVector anglesTable[] = {{0.3f, -0.2f, 1.0f}, {-1.0f, 0.8f, -2.0f}, {2.5f, 0.1f, 0.4f}};
  for (const xmathVector& a : anglesTable) {
    xmathQuaternion q;
    xmathEulerToQuaternion(&a, &q);
    xmathMatrix fromQ, direct;
    xmathQuaternionToMatrix(&q, nullptr, &fromQ);
    xmathEulerToMatrix(&direct, &a, nullptr);
    // The quaternion takes the angles through the wrap, which sits about 1.1e-5 low.
    EXPECT_TRUE(MatNear(fromQ, direct, 5e-5f));
    xmathVector back;
    xmathQuaternionToEuler(&q, &back);
    EXPECT_TRUE(VecNear(back, a, 5e-5f));
    xmathMatrixToEuler(&direct, &back);
    EXPECT_TRUE(VecNear(back, a, 2e-4f));
  }
  // A quarter turn about Y is gimbal lock: y is pi / 2 and z is 0.
  const xmathQuaternion qy = AxisAngle({0, 1, 0}, kPi / 2);
  xmathVector e;
  xmathQuaternionToEuler(&qy, &e);
  EXPECT_NEAR(e.y, kPi / 2, 1e-3f);
  EXPECT_EQ(e.z, 0.0f);
  EXPECT_NEAR(e.x, 0.0f, 1e-6f);
}

TEST(XmathQuat, SlerpQuaternion) {
  // a is the identity and b turns about the same axis, so the expected angle at t is simply 1.6 t:
  // 0.4, 0.8 and 1.28 in the loop below.
  const xmathQuaternion a = AxisAngle({0, 0, 1}, 0.0f), b = AxisAngle({0, 0, 1}, 1.6f);
  xmathQuaternion out;
  xmathSlerpQuaternion(&a, &b, 0.0f, &out);
  EXPECT_TRUE(QuatNear(out, a, 2e-5f));
  xmathSlerpQuaternion(&a, &b, 1.0f, &out);
  EXPECT_TRUE(QuatNear(out, b, 2e-5f));
  // Between the ends the quick arc cosine leaves the angle a little off and the length a
  // little above 1.
  for (float t : {0.25f, 0.5f, 0.8f}) {
    xmathSlerpQuaternion(&a, &b, t, &out);
    EXPECT_NEAR(AngleOf(out), 1.6f * t, 3e-4f) << t;
    EXPECT_NEAR(xmathQuaternionLength(&out), 1.0f, 2e-4f) << t;
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
  }
  // Takes the short way: b given as -b gives the same result.
  const xmathQuaternion nb = {-b.x, -b.y, -b.z, -b.w};
  xmathQuaternion out2;
  xmathSlerpQuaternion(&a, &b, 0.3f, &out);
  xmathSlerpQuaternion(&a, &nb, 0.3f, &out2);
  EXPECT_TRUE(QuatNear(out, out2, 0));
  // A 4-dot of -0.999: b is negated and the blend is linear, so the middle is not unit length.
  const xmathQuaternion p = {0, 0, 0, 1}, q = {0.0447102f, 0, 0, -0.999f};
  // q has unit length. Negated it is (-0.0447102, 0, 0, 0.999), and the plain average with p has a
  // length of about 0.99975. The 0.9999 bound below thus tells a linear blend from a renormalised
  // one.
  xmathSlerpQuaternion(&p, &q, 0.5f, &out);
  EXPECT_NEAR(out.x, -0.0447102f / 2, 1e-7f);
  EXPECT_NEAR(out.w, (1 + 0.999f) / 2, 1e-7f);
  EXPECT_LT(xmathQuaternionLength(&out), 0.9999f);
}

TEST(XmathQuat, ScaleAngle) {
  struct Case { float angle, f, expected; };
  const Case cases[] = {
      {kPi / 2, 0.5f, kPi / 4},  // half of 90 degrees is 45
      {0.5f, 2.0f, 1.0f},
      {1.2f, 0.0f, 0.0f},
      {2.0f, 1.0f, 2.0f},
      {1.0f, 2.5f, 2.5f},
  };
  for (const Case& c : cases) {
    xmathQuaternion q = AxisAngle({0.6f, 0, -0.8f}, c.angle);
    xmathScaleQuaternionAngle(&q, c.f);
    EXPECT_NEAR(AngleOf(q), c.expected, 2e-5f) << c.angle << " * " << c.f;
    EXPECT_NEAR(xmathQuaternionLength(&q), 1.0f, 1e-6f);
    // A factor of 0 leaves no vector part, so there is no axis to divide out.
    if (c.f != 0.0f) {
      const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
      // VecNear tells v from -v, so this also pins the sign of the quaternion, which AngleOf
      // ignores.
      EXPECT_TRUE(VecNear({q.x / len, q.y / len, q.z / len}, {0.6f, 0, -0.8f}, 1e-5f));
    }
  }
  xmathMatrix m;
  xmathQuaternion q = AxisAngle({0, 1, 0}, kPi / 2);
  xmathScaleQuaternionAngle(&q, 0.5f);
  xmathQuaternionToMatrix(&q, nullptr, &m);
  EXPECT_NEAR(xmathMatrixYaw(&m), kPi / 4, 1e-6f);
}

TEST(XmathQuat, SwingTwistSplitAndBack) {
  struct Case { float sx, sy, twist; };
  // x and y hold the swing, z the twist. The second case has no swing at all, so the swing axis is
  // undefined there. The smallest twist is 0.2, well clear of the floor described further down,
  // which would spoil the comparison of back with st.
  const Case cases[] = {{0.3f, -0.2f, 0.4f}, {0.0f, 0.0f, -1.0f}, {1.0f, 0.5f, 2.5f}, {-0.7f, 0.0f, 0.2f}};
  for (const Case& c : cases) {
    const xmathVector st = {c.sx, c.sy, c.twist};
    xmathQuaternion q;
    xmathSwingTwistToQuaternion(&st, &q);
    // The twist is about local Z and goes first; the swing carries Z to q's Z.
    xmathVector z;
    xmathQuaternionZAxis(&q, &z);
    xmathMatrix m;
    xmathQuaternionToMatrix(&q, nullptr, &m);
    // With row vectors, the image of local Z is row 2 of the matrix.
    EXPECT_TRUE(VecNear(z, Row(m, 2), 1e-6f));
    xmathQuaternion swing, twist, joined;
    xmathQuaternionSwing(&q, &swing, &twist);
    xmathMultiplyQuaternion(&twist, &swing, &joined);
    EXPECT_TRUE(QuatNear(joined, q, 2e-6f));
    // A turn about Z has only z and w components.
    EXPECT_NEAR(twist.x, 0.0f, 1e-6f);
    EXPECT_NEAR(twist.y, 0.0f, 1e-6f);
    xmathVector back;
    xmathQuaternionToSwingTwist(&q, &back);
    EXPECT_TRUE(VecNear(back, st, 1e-4f)) << c.sx << " " << c.sy << " " << c.twist;
  }
  // The cosine clamp before the arc cosine puts a floor under the twist angle: no twist
  // reads back as 2 acos(0.99999), about 0.0089.
  const xmathVector swingOnly = {-0.7f, 0.0f, 0.0f};
  xmathQuaternion q;
  xmathSwingTwistToQuaternion(&swingOnly, &q);
  xmathVector back;
  xmathQuaternionToSwingTwist(&q, &back);
  EXPECT_NEAR(back.x, -0.7f, 1e-5f);
  EXPECT_NEAR(back.z, 2.0f * std::acos(0.99999f), 2e-5f);
}

TEST(XmathQuat, ClampToEllipse) {
  struct Case { float px, py, minX, maxX, minY, maxY; int32_t moved; float ex, ey; };
  // A point outside moves along the line to the centre, not to the nearest point of the ellipse:
  // (3, 4) has length 5 and becomes (0.6, 0.8). The flag does not always mean that the coordinates
  // changed: the last case sits on the centre, stays there and still returns 1.
  const Case cases[] = {
      {0.3f, 0.0f, 0, 0, -1, 1, 1, 0, 0},        // zero-width x and y at the centre: D = 0
      {0.3f, 0.5f, 0, 0, -1, 1, 0, 0.3f, 0.5f},  // zero-width x is left unclamped
      {2.0f, 0.0f, -1, 1, -1, 1, 1, 1, 0},
      {3.0f, 4.0f, -1, 1, -1, 1, 1, 0.6f, 0.8f},
      {0.5f, 0.5f, -1, 1, -1, 1, 0, 0.5f, 0.5f},
      // Box centred at (1, 2) with half ranges 1 and 2: (4, 1) is (3, -0.5) normalised.
      {4.0f, 1.0f, 0, 2, 0, 4, 1, 1 + 3 / std::sqrt(9.25f), 2 - 1 / std::sqrt(9.25f)},
      {1.0f, 2.0f, 0, 2, 0, 4, 1, 1, 2},
  };
  for (const Case& c : cases) {
    float p[2] = {c.px, c.py};
    EXPECT_EQ(xmathClampToEllipse(p, c.minX, c.maxX, c.minY, c.maxY), c.moved) << c.px << ", " << c.py;
    EXPECT_NEAR(p[0], c.ex, 1e-6f);
    EXPECT_NEAR(p[1], c.ey, 1e-6f);
  }
}

TEST(XmathQuat, ClampSwingTwist) {
  const xmathVector lo = {0, 0, -0.5f}, hi = {0, 0, 0.5f};
  xmathQuaternion q = AxisAngle({0, 0, 1}, 1.0f);
  // The swing limits are all 0 and q has no swing, so the only change is the twist, cut from 1.0
  // to 0.5.
  EXPECT_EQ(xmathClampSwingTwist(&q, &lo, &hi), 1);
  EXPECT_TRUE(QuatNear(q, AxisAngle({0, 0, 1}, 0.5f), 1e-5f));
  // Inside the limits nothing changes.
  const xmathVector lo2 = {-1, -1, -1}, hi2 = {1, 1, 1};
  const xmathVector st = {0.2f, 0.1f, 0.3f};
  xmathSwingTwistToQuaternion(&st, &q);
  const xmathQuaternion before = q;
  // Zero tolerance shows that q is left as it was; rebuilding it from swing and twist would
  // normally bring in rounding.
  EXPECT_EQ(xmathClampSwingTwist(&q, &lo2, &hi2), 0);
  EXPECT_TRUE(QuatNear(q, before, 0));
  // A swing too far is pulled onto the ellipse, the twist kept.
  const xmathVector far = {0.9f, 0.0f, 0.3f}, lo3 = {-0.5f, -0.5f, -1}, hi3 = {0.5f, 0.5f, 1};
  xmathSwingTwistToQuaternion(&far, &q);
  EXPECT_EQ(xmathClampSwingTwist(&q, &lo3, &hi3), 1);
  xmathVector after;
  xmathQuaternionToSwingTwist(&q, &after);
  EXPECT_TRUE(VecNear(after, {0.5f, 0.0f, 0.3f}, 1e-4f));
}

TEST(XmathQuat, QuickSeries) {
  EXPECT_NEAR(xmathSinQuick(kPi / 2), 1.0f, 4e-6f);
  EXPECT_NEAR(xmathCosQuick(0.0f), 1.0f, 1e-6f);
  // Accurate near 0; the truncated series drift towards a half turn (about 0.007 at pi).
  for (float a : {0.1f, 0.9f, 2.0f, -1.3f}) {
    EXPECT_NEAR(xmathSinQuick(a), std::sin(a), 1e-4f) << a;
    EXPECT_NEAR(xmathCosQuick(a), std::cos(a), 3e-4f) << a;
    // The function is sin(a / 2) / a, the factor that turns a rotation vector into a quaternion's
    // vector part. It tends to 0.5 at 0, but the reference divides by a, so 0 cannot join this
    // list.
    EXPECT_NEAR(xmathHalfSincQuick(a), std::sin(a / 2) / a, 1e-5f) << a;
  }
  // The quick functions are compared with themselves a whole number of turns away. Near a half
  // turn, as at 3.0, the series error is larger than this tolerance and would hide a wrapping
  // mistake if the reference were std::sin.
  for (float a : {0.1f, 0.9f, 2.0f, -1.3f, 3.0f, -2.8f}) {
    EXPECT_NEAR(xmathSinQuick(a + 2 * kPi), xmathSinQuick(a), 2e-5f) << a;
    EXPECT_NEAR(xmathCosQuick(a - 4 * kPi), xmathCosQuick(a), 2e-5f) << a;
  }
  for (float x : {0.0f, 0.3f, -0.5f, 0.7f}) {
    EXPECT_NEAR(xmathAsinQuick(x), std::asin(x), 2e-3f) << x;
    EXPECT_NEAR(xmathAcosQuick(x), std::acos(x), 2e-3f) << x;
  }
  EXPECT_FLOAT_EQ(xmathAcosQuick(0.0f), kPi / 2);
}

TEST(XmathQuat, SmallOperations) {
  const xmathQuaternion q = {1, 2, 2, 4};
  xmathQuaternion inv, prod, n;
  // The squared length is 25, so the product is the identity only if the inverse divides by it;
  // the conjugate alone would give w = 25.
  xmathInverseQuaternion(&q, &inv);
  xmathMultiplyQuaternion(&q, &inv, &prod);
  EXPECT_TRUE(QuatNear(prod, {0, 0, 0, 1}, 1e-6f));
  // The return value is the length before normalising.
  EXPECT_EQ(xmathNormalizeQuaternion(&q, &n), 5.0f);
  EXPECT_TRUE(QuatNear(n, {0.2f, 0.4f, 0.4f, 0.8f}, 1e-7f));
  const xmathQuaternion zero = {0, 0, 0, 0};
  // A zero quaternion falls back to (1, 0, 0, 0). That is a half turn about X, not the identity,
  // so callers cannot treat this fallback as no rotation.
  xmathNormalizeQuaternionSafe(&n, &zero);
  EXPECT_TRUE(QuatNear(n, {1, 0, 0, 0}, 0));
  const xmathVector4 plane = {{0, 0, 3}, 4}, zero4 = {{0, 0, 0}, 0};
  xmathVector4 p;
  // All four components count towards the length: (0, 0, 3, 4) is divided by 5. VecNear sees only
  // x, y and z, hence the separate check of w.
  xmathNormalizeQuaternionSafe(&p, &plane);
  EXPECT_TRUE(VecNear(p, {0, 0, 0.6f}, 0));
  EXPECT_EQ(p.w, 0.8f);
  xmathNormalizeQuaternionSafe(&p, &zero4);
  EXPECT_EQ(p.x, 1.0f);
  xmathQuaternion flip = {1, -1, 0.5f, -0.5f};
  xmathQuaternionPositiveW(&flip);
  EXPECT_TRUE(QuatNear(flip, {-1, 1, -0.5f, 0.5f}, 0));
  // QuatNear accepts either sign, so only this line proves that the flip happened.
  EXPECT_EQ(flip.w, 0.5f);
  EXPECT_EQ(xmathQuaternionDotAbs(&q, &flip), std::fabs(-1 + 2 * 1 - 1 + 2.0f));
  const xmathQuaternion a = AxisAngle({1, 0, 0}, 0.3f);
  EXPECT_NEAR(xmathQuaternionAngleDistance(&a, &a), 0.0f, 1e-6f);
  EXPECT_NEAR(xmathQuaternionMatrixDistance(&a, &a), 0.0f, 1e-5f);
  const xmathQuaternion b = AxisAngle({1, 0, 0}, 1.3f);
  EXPECT_GT(xmathQuaternionMatrixDistance(&a, &b), 0.5f);
}

TEST(XmathQuat, TurnTowardsReachesTheTargetAndStops) {
  // Turning 1.2 radians about Y at most 2 rad/s with 4 rad/s^2, a frame at a time.
  const xmathQuaternion target = AxisAngle({0, 1, 0}, 1.2f);
  xmathQuaternion current = {0, 0, 0, 1};
  // step and speed live outside the loop, so each call receives the values the previous frame
  // left, while the remaining turn is measured afresh from current.
  xmathQuaternion step = {0, 0, 0, 1};
  float speed = 0.0f, peak = 0.0f;
  // 300 frames are 5 seconds. The ideal profile takes about 1.1: 0.5 s up to speed over 0.5 rad,
  // 0.1 s of cruise over 0.2 rad, and 0.5 s of braking over 0.5 rad. The rest shows that the
  // rotation stays on the target once it arrives.
  for (int frame = 0; frame < 300; ++frame) {
    xmathQuaternion remaining;
    xmathQuaternionDifference(&current, &target, &remaining);
    float time = -1.0f;
    speed = xmathTurnQuaternionTowards(&step, speed, &remaining, 2.0f, 4.0f, 1.0f / 60.0f, &time);
    EXPECT_GE(time, 0.0f);
    peak = std::fmax(peak, std::fabs(speed));
    xmathQuaternion next;
    // All turns here are about Y, so the order of the factors makes no difference.
    xmathMultiplyQuaternion(&current, &step, &next);
    current = next;
  }
  EXPECT_TRUE(QuatNear(current, target, 1e-3f));
  EXPECT_NEAR(speed, 0.0f, 1e-3f);
  // Without the cap the peak would be sqrt(4 * 1.2), about 2.19, so the limit of 2 really applies.
  // The lower bound on the next line catches a turn that merely creeps to the target.
  EXPECT_LE(peak, 2.0f + 1e-4f);
  EXPECT_GT(peak, 1.5f);
}
}  // namespace
