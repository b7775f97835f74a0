#pragma once
// The maths library: vectors, matrices, quaternions, Euler angles, swing and twist, angle
// arithmetic and one-dimensional motion profiles. Plain records of single-precision floats and
// free functions without state; results go through an output pointer (as a rule the last
// argument), and an output may be the same record as an input unless a function says not.
//
// Conventions: vectors are rows multiplied on the left (p' = p * M); a product a * b transforms
// by a first, then by b. Rows 0..2 of a matrix are its X, Y and Z axes in the parent frame and
// row 3 (m[12], m[13], m[14]) its translation. The rotation about X turns +Y towards +Z, about
// Y turns +Z towards +X, about Z turns +X towards +Y. Angles are radians.
//
// Results depend on exact float behaviour: build without -ffast-math.
#include <cstdint>

struct xmathVector {
  float x, y, z;
};

// Functions taking an xmathVector read only x, y and z, so an xmathVector4 may be passed.
struct xmathVector4 : xmathVector {
  float w;
};

// Sixteen floats stored row by row: m[0..3] is row 0.
struct xmathMatrix {
  float m[16];
};

// (n * sin(angle / 2), cos(angle / 2)) for a turn about the unit axis n; w is last.
struct xmathQuaternion {
  float x, y, z, w;
};

// The order of the three elementary turns of xmathEulerToMatrixOrdered, first to last.
enum xmathEulerOrder : int32_t {
  XMATH_EULER_XYZ = 0,
  XMATH_EULER_XZY = 1,
  XMATH_EULER_YXZ = 2,
  XMATH_EULER_YZX = 3,
  XMATH_EULER_ZXY = 4,
  XMATH_EULER_ZYX = 5,
};

constexpr float XMATH_PI = 3.14159265f;
constexpr float XMATH_2PI = 6.2831855f;
constexpr float XMATH_80PI = 251.32741f;
constexpr float XMATH_FLOAT_MAX = 3.4028235e38f;

// ---- vectors ----
float xmathDotProduct(const xmathVector* a, const xmathVector* b);
float xmathDotProduct2D(const xmathVector* a, const xmathVector* b);
xmathVector* xmathCrossProduct(const xmathVector* a, const xmathVector* b, xmathVector* out);
// out = (a x b, 0).
void xmathCrossProduct4(xmathVector4* out, const xmathVector* a, const xmathVector* b);
float xmathVectorLength(const xmathVector* v);
float xmathVectorLengthSquared(const xmathVector* v);
float xmathVectorLength2D(const xmathVector* v);
float xmathVectorLength2DSquared(const xmathVector* v);
// Returns the length; writes v / length, or the zero vector when the length is exactly 0.
float xmathNormalizeVector(const xmathVector* v, xmathVector* out);
// Returns sqrt(x^2 + y^2) and writes out.x, out.y only; the x, y part must not be zero.
float xmathNormalizeVector2D(const xmathVector* v, xmathVector* out);
float xmathDistanceSquared(const xmathVector* a, const xmathVector* b);
// 0 when the squared distance is not positive.
float xmathDistance(const xmathVector* a, const xmathVector* b);
// The unit direction from a to b; the zero vector when they are equal.
void xmathDirectionBetweenPoints(const xmathVector* a, const xmathVector* b, xmathVector* out);
// out = a + (b - a) * t; returns a.
const xmathVector* xmathLerpVector(const xmathVector* a, const xmathVector* b, float t, xmathVector* out);
// 1 when (r1 + r2)^2 > |c1 - c2|^2; spheres that only touch do not overlap.
int32_t xmathSpheresOverlap(const xmathVector* c1, float r1, const xmathVector* c2, float r2);
// par = the part of v along the (non-zero) axis, perp = v - par; returns minus v's signed
// length along the axis.
float xmathSplitVectorAlongAxis(const xmathVector* v, const xmathVector* axis, xmathVector* perp, xmathVector* par);
// Turns the unit vector b in place so that its angle to the unit vector a becomes angle.
void xmathSetAngleBetweenVectors(const xmathVector* a, xmathVector* b, float angle);
// Turns a's direction towards b's by t of the angle between them and blends the lengths.
void xmathSlerpVector(const xmathVector* a, const xmathVector* b, float t, xmathVector* out);
// Real roots of a x^2 + b x + c: returns 1 with first = (-b - sqrt(d)) / 2a when that is
// positive (else the other root first), or 0 with both set to the largest float when there
// is none. With a = 0 the one root of the linear equation goes to both outputs (0 and the
// largest float when b is 0 too).
int32_t xmathSolveQuadratic(float a, float b, float c, float* first, float* second);
// out = b and 0 when the angle between the unit vectors is below maxAngle; else a turned
// towards b by maxAngle, and 1.
int32_t xmathTurnVectorTowards(const xmathVector* a, const xmathVector* b, float maxAngle, xmathVector* out);
// normalised (normalised (b - a) x normalised (c - a)).
void xmathTriangleNormal(const xmathVector* a, const xmathVector* b, const xmathVector* c, xmathVector* out);
// The z of (b - a) x (b - c) over x and y.
float xmathOrientation2D(const xmathVector* a, const xmathVector* b, const xmathVector* c);
// Where the path p -> q crosses the plane (n, d) after mirroring q through it; returns the
// length of the mirrored path.
float xmathMirrorPathThroughPlane(const xmathVector* p, const xmathVector* q, const xmathVector4* plane, xmathVector* out);

// ---- building matrices ----
xmathMatrix* xmathIdentityMatrix(xmathMatrix* m);
void xmathTranslationMatrix(xmathMatrix* m, float x, float y, float z);
void xmathScaleMatrix(xmathMatrix* m, const xmathVector* s);
void xmathRotationMatrixX(xmathMatrix* m, float a);
void xmathRotationMatrixY(xmathMatrix* m, float a);
void xmathRotationMatrixZ(xmathMatrix* m, float a);
// Rx(ax) * Ry(ay) * Rz(az), X first; translation from the vector, zero when it is null.
void xmathEulerToMatrix(xmathMatrix* m, const xmathVector* angles, const xmathVector* translation);
// The same rotation built as a product of the three elementary matrices; translation needed.
void xmathEulerTranslationToMatrix(xmathMatrix* m, const xmathVector* angles, const xmathVector* translation);
// The three elementary turns in the given order (0..5).
void xmathEulerToMatrixOrdered(xmathMatrix* m, const xmathVector* angles, const xmathVector* translation, int32_t order);
// xmathEulerToMatrix of (-x, -y, -z) with zero translation.
void xmathEulerToRotationMatrix(xmathMatrix* m, float x, float y, float z);
// out = m * Rx(a) with m's translation.
void xmathRotateMatrixWorldX(const xmathMatrix* m, xmathMatrix* out, float a);
// out = m * Ry(-a) with m's whole row 3.
void xmathRotateMatrixWorldY(const xmathMatrix* m, xmathMatrix* out, float a);
// out = m * Rz(-a) with m's translation.
void xmathRotateMatrixWorldZ(const xmathMatrix* m, xmathMatrix* out, float a);
// Turns m in place about its own row axis (0 X, 1 Y, 2 Z) by a; translation kept.
void xmathRotateMatrixAboutOwnAxis(xmathMatrix* m, float a, int32_t axis);
// Z row = the unit direction; X and Y perpendicular to it; zero translation.
void xmathMatrixFromDirection(const xmathVector* dir, xmathMatrix* m);
// Z = n(z), X = n(Z x n(hint)), Y = n(Z x X): Y points away from the hint. Translation kept.
void xmathMatrixFromZAndHint(const xmathVector* z, const xmathVector* hint, xmathMatrix* m);
// Y = n(y), X = n(Y x n(hint)), Z = n(Y x X): a mirrored frame. Translation kept.
void xmathMatrixFromYAndHint(const xmathVector* y, const xmathVector* hint, xmathMatrix* m);
// Z = dir, Y upright and perpendicular to it, X = n(Y x Z). Translation kept.
void xmathMatrixFromDirectionUpright(const xmathVector* dir, xmathMatrix* m);

// ---- combining, inverting, applying ----
// out = a * b; out may be a or b.
void xmathMultiplyMatrix(const xmathMatrix* a, const xmathMatrix* b, xmathMatrix* out);
// Inverse of a rigid matrix; out must not be m (a failed check).
void xmathInverseMatrixQuick(const xmathMatrix* m, xmathMatrix* out);
// General inverse; 1, or 0 for a matrix with an all-zero row (out untouched).
int32_t xmathInverseMatrix(const xmathMatrix* m, xmathMatrix* out);
// out = v * M over four components.
void xmathTransformVector4(const xmathMatrix* m, const xmathVector4* v, xmathVector4* out);
// (p, 1) * M, divided by the resulting w.
void xmathTransformPoint(const xmathMatrix* m, const xmathVector* p, xmathVector* out);
// (d * R) / w with R the upper 3x3 and w = d . column 3 + m[15]; no translation.
void xmathTransformDirection(const xmathMatrix* m, const xmathVector* d, xmathVector* out);
// x, y, z = v * R; w = (v, w) . column 3.
void xmathTransformVector4Rotation(const xmathMatrix* m, const xmathVector4* v, xmathVector4* out);
// (row0 . v, row1 . v, row2 . v): a world direction into the frame of an orthonormal m.
void xmathInverseRotateVector(const xmathMatrix* m, const xmathVector* v, xmathVector* out);
// Heading about Y.
float xmathMatrixYaw(const xmathMatrix* m);
// Projected point in sixteenths: (16x/w, 16y/w, s z/w, s w), s = 1 with the flag, else 16.
void xmathProjectPointFixed(int32_t out[4], const xmathMatrix* m, const xmathVector4* v, int32_t flag);
// Transposed 3x3, zero translation; out may be m.
void xmathTransposeRotation(const xmathMatrix* m, xmathMatrix* out);

// ---- quaternions ----
// a applied first, then b: the matrix of the product is matrix(a) * matrix(b).
void xmathMultiplyQuaternion(const xmathQuaternion* a, const xmathQuaternion* b, xmathQuaternion* out);
void xmathInverseQuaternion(const xmathQuaternion* q, xmathQuaternion* out);
// The turn that takes a to b: b then the inverse of a.
void xmathQuaternionDifference(const xmathQuaternion* a, const xmathQuaternion* b, xmathQuaternion* out);
float xmathQuaternionLength(const xmathQuaternion* q);
// Returns the length and writes q / length; q must not be zero.
float xmathNormalizeQuaternion(const xmathQuaternion* q, xmathQuaternion* out);
// out = v / |v| over four components; (1, 0, 0, 0) for a zero v.
void xmathNormalizeQuaternionSafe(xmathVector4* out, const xmathVector4* v);
void xmathNormalizeQuaternionSafe(xmathQuaternion* out, const xmathQuaternion* v);
// Negates q in place when w < 0.
void xmathQuaternionPositiveW(xmathQuaternion* q);
float xmathQuaternionDotAbs(const xmathQuaternion* a, const xmathQuaternion* b);
void xmathRotateVectorByQuaternion(const xmathQuaternion* q, const xmathVector* v, xmathVector* out);
void xmathRotateVectorByInverseQuaternion(const xmathQuaternion* q, const xmathVector* v, xmathVector* out);

// Rotation of q (any non-zero q); translation from the vector or zero when null.
void xmathQuaternionToMatrix(const xmathQuaternion* q, const xmathVector* translation, xmathMatrix* m);
// Rotation part of m; translation into the vector when given. 1 when the result is of unit
// length within 0.001, else 0.
int32_t xmathMatrixToQuaternion(const xmathMatrix* m, xmathQuaternion* q, xmathVector* translation);
// Row 2 of q's matrix.
void xmathQuaternionZAxis(const xmathQuaternion* q, xmathVector* out);
void xmathQuaternionFromAxisAngle(const xmathVector* axis, float a, xmathQuaternion* out);
void xmathQuaternionFromRotationVector(const xmathVector* v, xmathQuaternion* out);
void xmathQuaternionExp(const xmathVector* v, xmathQuaternion* out);
// The rotation vector with w = 0; turns q in place to w >= 0 first.
void xmathQuaternionLog(xmathQuaternion* q, xmathVector4* out);
// Returns the angle and writes the unit axis, or (0, 0, 1) and 0 for no rotation.
float xmathQuaternionToAxisAngle(const xmathQuaternion* q, xmathVector* axis);
void xmathQuaternionToRotationVector(const xmathQuaternion* q, xmathVector* out);
// Shortest-arc turn of the unit direction a onto b; identity for parallel or opposite ones.
void xmathQuaternionFromTwoVectors(const xmathVector* a, const xmathVector* b, xmathQuaternion* out);
void xmathEulerToQuaternion(const xmathVector* angles, xmathQuaternion* out);
void xmathQuaternionToEuler(const xmathQuaternion* q, xmathVector* out);
// 1 - |a . b|.
float xmathQuaternionAngleDistance(const xmathQuaternion* a, const xmathQuaternion* b);
float xmathQuaternionMatrixDistance(const xmathQuaternion* a, const xmathQuaternion* b);
// Up to eight Euler triples reproducing m; returns how many were written.
int32_t xmathMatrixToEulerCandidates(const xmathMatrix* m, xmathVector out[8]);
void xmathMatrixToEuler(const xmathMatrix* m, xmathVector* out);

// Spherical interpolation from a (t = 0) to b (t = 1) with the quick series; not renormalised.
void xmathSlerpQuaternion(const xmathQuaternion* a, const xmathQuaternion* b, float t, xmathQuaternion* out);
// Scales the rotation angle of the unit quaternion q in place by f: the vector part keeps its
// direction with the sine of the new half angle as its length, w the cosine.
void xmathScaleQuaternionAngle(xmathQuaternion* q, float f);
// One frame of turning at a limited angular speed: step is the rotation applied last frame
// (updated to this frame's), speed the scalar angular speed, remaining the rotation still to
// make. Returns the new speed; the time until braking goes to timeOut when given.
float xmathTurnQuaternionTowards(xmathQuaternion* step, float speed, xmathQuaternion* remaining, float maxSpeed,
                                 float rate, float dt, float* timeOut);

// Swing and twist: q = a twist about local Z, then a swing carrying Z along the shortest arc.
void xmathQuaternionSwing(const xmathQuaternion* q, xmathQuaternion* swing, xmathQuaternion* twist);
// (sx, sy) the swing's rotation vector, z the twist angle in (-pi, pi].
void xmathQuaternionToSwingTwist(const xmathQuaternion* q, xmathVector* out);
void xmathSwingTwistToQuaternion(const xmathVector* st, xmathQuaternion* out);
// Clamps the 2-D point p (x, y) into the ellipse inscribed in the box; 1 when moved. An axis
// of zero width contributes 0 and so is not clamped.
int32_t xmathClampToEllipse(float p[2], float minX, float maxX, float minY, float maxY);
// The joint limit: swing into the ellipse of min/max x, y and twist into [min.z, max.z];
// 1 when q changed.
int32_t xmathClampSwingTwist(xmathQuaternion* q, const xmathVector* min, const xmathVector* max);

// Quick single-precision series.
float xmathSinQuick(float a);
float xmathCosQuick(float a);
float xmathHalfSincQuick(float a);
float xmathAcosQuick(float x);
float xmathAsinQuick(float x);

// ---- angles ----
// fmod(a + 80 pi, 2 pi) in extended precision, in [0, 2 pi). The stored 80 pi is a little
// under 40 stored 2 pi, so results sit about 1.1e-5 below the exact remainder and an angle in
// [0, 1.1e-5) wraps to just under 2 pi. Holds for a > -80 pi.
float xmathWrapAngle(float a);
// The wrapped angle taken into (-pi, pi].
float xmathWrapAngleSigned(float a);
// Shortest signed turn from -> to, in [-pi, pi].
float xmathAngleDifference(float from, float to);
float xmathAngleDistance(float a, float b);
// Signed turn in one direction: 1 [0, 2pi), 2 (0, 2pi], -1 (-2pi, 0], -2 [-2pi, 0).
float xmathAngleDifferenceDirected(float from, float to, int32_t direction);
float xmathLerpAngle(float a, float b, float t);
// Start of the nearest of n equal sectors, in [0, 2 pi).
float xmathSnapAngle(float a, int32_t n);
// Turns current towards target with a motion profile; mode 3 plain numbers, 2 shortest turn,
// 0 increasing, others decreasing. Both rates at the largest float snap at once.
float xmathTurnAngleTowards(float* speed, float target, float current, float maxSpeed, float acceleration,
                            float deceleration, float dt, int32_t mode, float* timeToBraking, float* timeToCruise);

// ---- motion profiles ----
// A rate of 0 where the other is not makes that change of speed happen at once.
float xmathMoveSegment(float* speed, float endSpeed, float duration, float distance, float* timeLeft);
float xmathAccelerateToSpeed(float* speed, float targetSpeed, float acceleration, float deceleration, float dt,
                             float* stoppingDistance);
float xmathLargerStoppingDistance(float firstSpeed, float secondSpeed, float deceleration);
float xmathMoveTowardsAccelDecel(float* speed, float distance, float maxSpeed, float acceleration, float deceleration,
                                 float dt, float* timeToBraking, float* timeToCruise);
float xmathMoveTowards(float* speed, float distance, float maxSpeed, float rate, float dt, float* timeToBraking);
float xmathNextSpeedForDistance(float speed, float distance, float endSpeed, float maxSpeed, float step);
float xmathNextSpeedForDistanceRatio(float speed, float distance, float endSpeed, float maxSpeed, float step,
                                     float* ratio);
