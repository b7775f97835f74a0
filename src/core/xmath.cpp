// Vectors and matrices of the maths library (see xmath.h).
#include "core/xmath.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/platform/vyx/plat.h"
#include "host/d3dx8math.h"

namespace {
// acos of this is about 0.0045 radians, so an angle taken from a cosine clamped to it lies between
// about 0.0045 and pi - 0.0045. Such an angle is therefore nonzero and can be divided by.
constexpr float kCosLimit = 0.99999f;

// NaN passes through unchanged, since both comparisons are false for it.
float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

xmathVector cross(const xmathVector& a, const xmathVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector stays zero, through the zero-length case of xmathNormalizeVector.
xmathVector normalized(const xmathVector& v) {
  xmathVector out;
  xmathNormalizeVector(&v, &out);
  return out;
}

// Writes elements 0 to 11 only. The fourth row is left as it was, so each caller must set element
// 15, and must set 12 to 14 unless it means to keep the old translation.
void setRotationRows(xmathMatrix* m, const xmathVector& x, const xmathVector& y, const xmathVector& z) {
  m->m[0] = x.x; m->m[1] = x.y; m->m[2] = x.z; m->m[3] = 0.0f;
  m->m[4] = y.x; m->m[5] = y.y; m->m[6] = y.z; m->m[7] = 0.0f;
  m->m[8] = z.x; m->m[9] = z.y; m->m[10] = z.z; m->m[11] = 0.0f;
}

// A float to a 32-bit integer, truncated; out-of-range values and NaN give the processor's
// "integer indefinite" (INT32_MIN) instead of undefined behaviour.
int32_t truncToInt32(float v) {
  // The lower bound is the next float below -2^31, so -2^31 itself is accepted; the upper bound is
  // excluded because 2^31 does not fit. Writing the test as a negated range also catches NaN, for
  // which both comparisons are false.
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT32_MIN;
  return int32_t(v);
}
}  // namespace

// ---- vectors ----

float xmathDotProduct(const xmathVector* a, const xmathVector* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float xmathDotProduct2D(const xmathVector* a, const xmathVector* b) { return a->x * b->x + a->y * b->y; }

// The cross product is complete before out is written, so out may be a or b.
xmathVector* xmathCrossProduct(const xmathVector* a, const xmathVector* b, xmathVector* out) {
  *out = cross(*a, *b);
  return out;
}

void xmathCrossProduct4(xmathVector4* out, const xmathVector* a, const xmathVector* b) {
  const xmathVector c = cross(*a, *b);
  out->x = c.x;
  out->y = c.y;
  out->z = c.z;
  // With w = 0 a matrix's translation row has no effect on the result.
  out->w = 0.0f;
}

float xmathVectorLengthSquared(const xmathVector* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }

float xmathVectorLength(const xmathVector* v) { return std::sqrt(xmathVectorLengthSquared(v)); }

float xmathVectorLength2DSquared(const xmathVector* v) { return v->x * v->x + v->y * v->y; }

float xmathVectorLength2D(const xmathVector* v) { return std::sqrt(xmathVectorLength2DSquared(v)); }

// Returns the length v had before scaling, so a caller gets both direction and distance from one
// call: (3, 4, 0) returns 5 and gives (0.6, 0.8, 0). The result is built before it is stored, so
// out may be v.
float xmathNormalizeVector(const xmathVector* v, xmathVector* out) {
  const float len = xmathVectorLength(v);
  if (len == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f};
    return 0.0f;
  }
  *out = {v->x / len, v->y / len, v->z / len};
  return len;
}

// Only x and y take part. out->z is not written and keeps whatever it held.
float xmathNormalizeVector2D(const xmathVector* v, xmathVector* out) {
  const float len = xmathVectorLength2D(v);
  const float x = v->x / len, y = v->y / len;
  out->x = x;
  out->y = y;
  return len;
}

float xmathDistanceSquared(const xmathVector* a, const xmathVector* b) {
  const xmathVector d = sub(*a, *b);
  return xmathVectorLengthSquared(&d);
}

float xmathDistance(const xmathVector* a, const xmathVector* b) {
  const float d2 = xmathDistanceSquared(a, b);
  // A NaN squared distance fails this test too and comes back as 0.
  return d2 > 0.0f ? std::sqrt(d2) : 0.0f;
}

// The result points from a to b and is the zero vector when the two points coincide.
void xmathDirectionBetweenPoints(const xmathVector* a, const xmathVector* b, xmathVector* out) {
  const xmathVector d = sub(*b, *a);
  xmathNormalizeVector(&d, out);
}

// t is not clamped, so values outside 0..1 extrapolate along the line. The return value is a, not
// out.
const xmathVector* xmathLerpVector(const xmathVector* a, const xmathVector* b, float t, xmathVector* out) {
  const xmathVector r = {a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t};
  *out = r;
  return a;
}

// Compares squares to avoid the root. The test is strict, so spheres that just touch do not
// overlap: radii 1 and 2 at distance 3 give 9 > 9, which is 0.
int32_t xmathSpheresOverlap(const xmathVector* c1, float r1, const xmathVector* c2, float r2) {
  const float r = r1 + r2;
  return r * r > xmathDistanceSquared(c1, c2) ? 1 : 0;
}

// The axis may have any nonzero length, as it is normalised here. The return value is the
// component along the axis with its sign reversed: v = (3, 4, 0) and axis = (0, 2, 0) give s = 4,
// par = (0, 4, 0), perp = (3, 0, 0) and a return of -4.
float xmathSplitVectorAlongAxis(const xmathVector* v, const xmathVector* axis, xmathVector* perp, xmathVector* par) {
  const float len = xmathVectorLength(axis);
  const xmathVector n = {axis->x / len, axis->y / len, axis->z / len};
  const float s = xmathDotProduct(v, &n);
  const xmathVector p = {s * n.x, s * n.y, s * n.z};
  const xmathVector q = sub(*v, p);
  *par = p;
  *perp = q;
  return -s;
}

// Swings b within the plane it shares with a until the two are angle radians apart; a stays fixed.
// Both must be unit vectors, because their dot product is taken directly as the cosine. With b at
// 60 degrees and a wanted angle of 90, d is 30 degrees and b turns that much further from a.
void xmathSetAngleBetweenVectors(const xmathVector* a, xmathVector* b, float angle) {
  float c = xmathDotProduct(a, b);
  if (c > 1.0f) c = kCosLimit;
  if (c < -1.0f) c = -kCosLimit;
  c = clampf(c, -kCosLimit, kCosLimit);
  const float d = angle - std::acos(c);
  // Close enough already: b is left exactly as it is, which avoids adding rounding error on
  // repeated calls.
  if (std::fabs(d) < 0.0001f) return;
  const xmathVector axis = normalized(cross(*b, *a));
  xmathQuaternion q;
  xmathQuaternionFromAxisAngle(&axis, -d, &q);
  // b is both source and destination of the rotation, so its old value is copied first.
  const xmathVector v = *b;
  xmathRotateVectorByQuaternion(&q, &v, b);
}

void xmathSlerpVector(const xmathVector* a, const xmathVector* b, float t, xmathVector* out) {
  xmathVector an, bn;
  const float la = xmathNormalizeVector(a, &an);
  const float lb = xmathNormalizeVector(b, &bn);
  // Rounding can push the dot product of two unit vectors past 1, where acos would return NaN.
  const float c = clampf(clampf(xmathDotProduct(&an, &bn), -1.0f, 1.0f), -kCosLimit, kCosLimit);
  const xmathVector axis = normalized(cross(an, bn));
  xmathQuaternion q;
  xmathQuaternionFromAxisAngle(&axis, t * std::acos(c), &q);
  xmathVector r;
  xmathRotateVectorByQuaternion(&q, &an, &r);
  const float len = la + (lb - la) * t;
  *out = {r.x * len, r.y * len, r.z * len};
}

// Returns 1 when there are real roots and 0 otherwise, with both outputs then set to
// XMATH_FLOAT_MAX. A positive root is preferred for first: 1, 1, -6 has roots -3 and 2 and gives
// first = 2, second = -3.
int32_t xmathSolveQuadratic(float a, float b, float c, float* first, float* second) {
  if (a == 0.0f) {
    // Not a quadratic: the linear equation b x + c = 0 has the one root -c / b, given as
    // both roots; with b = 0 as well there is no root to give.
    if (b == 0.0f) {
      *first = *second = XMATH_FLOAT_MAX;
      return 0;
    }
    *first = *second = -c / b;
    return 1;
  }
  const float d = b * b - 4.0f * a * c;
  if (d < 0.0f) {
    *first = *second = XMATH_FLOAT_MAX;
    return 0;
  }
  const float root = std::sqrt(d);
  // For a > 0 this is the smaller root, so with two positive roots first receives the smaller; for
  // a < 0 it is the larger one. If q1 is not positive, first takes q2 whatever its sign.
  const float q1 = (-b - root) / (2.0f * a);
  const float q2 = (-b + root) / (2.0f * a);
  if (q1 > 0.0f) {
    *first = q1;
    *second = q2;
  } else {
    *first = q2;
    *second = q1;
  }
  return 1;
}

// Returns 0 once b is within reach, with out set to b exactly, and 1 while there is still some way
// to turn. a and b must be unit vectors for the dot product to be a cosine.
int32_t xmathTurnVectorTowards(const xmathVector* a, const xmathVector* b, float maxAngle, xmathVector* out) {
  const float theta = std::acos(clampf(xmathDotProduct(a, b), -kCosLimit, kCosLimit));
  if (theta < maxAngle) {
    *out = *b;
    return 0;
  }
  // The fraction of the whole angle that maxAngle covers: 30 degrees of 90 gives t = 1/3. The
  // clamp above keeps theta from being zero.
  xmathSlerpVector(a, b, maxAngle / theta, out);
  return 1;
}

// The normal's side follows the winding: (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 1), and swapping b
// and c flips it. If two corners coincide the result is the zero vector.
void xmathTriangleNormal(const xmathVector* a, const xmathVector* b, const xmathVector* c, xmathVector* out) {
  const xmathVector ab = normalized(sub(*b, *a));
  const xmathVector ac = normalized(sub(*c, *a));
  *out = normalized(cross(ab, ac));
}

// Twice the signed area of the triangle in x and y. Because the second edge runs from c to b, a
// counter-clockwise turn (x right, y up) is negative: (0,0), (1,0), (1,1) gives -1. Collinear
// points give 0.
float xmathOrientation2D(const xmathVector* a, const xmathVector* b, const xmathVector* c) {
  const float ux = b->x - a->x, uy = b->y - a->y;
  const float vx = b->x - c->x, vy = b->y - c->y;
  return ux * vy - uy * vx;
}

// Finds where a path from p to q bounces off the plane, and returns the length of the whole path.
// q is mirrored through the plane, so the bounce becomes a straight line. The plane's normal must
// be of unit length. For plane y = 0, p = (0, 1, 0) and q = (4, 3, 0), the mirror of q is (4, -3,
// 0), f = 1 / (1 + 3), out = (1, 0, 0) and the length is about 5.66.
float xmathMirrorPathThroughPlane(const xmathVector* p, const xmathVector* q, const xmathVector4* plane,
                                  xmathVector* out) {
  const float e0 = xmathDotProduct(plane, p) + plane->w;
  const float e1 = xmathDotProduct(plane, q) + plane->w;
  const xmathVector qm = {q->x - 2.0f * e1 * plane->x, q->y - 2.0f * e1 * plane->y, q->z - 2.0f * e1 * plane->z};
  const xmathVector d = sub(qm, *p);
  const float f = e0 / (e0 + e1);
  *out = {p->x + d.x * f, p->y + d.y * f, p->z + d.z * f};
  return xmathVectorLength(&d);
}

// ---- building matrices ----

xmathMatrix* xmathIdentityMatrix(xmathMatrix* m) {
  // Elements 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix.
  for (int i = 0; i < 16; ++i) m->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  return m;
}

// Vectors are rows multiplied from the left throughout, so the translation sits in the last row,
// elements 12 to 14.
void xmathTranslationMatrix(xmathMatrix* m, float x, float y, float z) {
  xmathIdentityMatrix(m);
  m->m[12] = x;
  m->m[13] = y;
  m->m[14] = z;
}

void xmathScaleMatrix(xmathMatrix* m, const xmathVector* s) {
  // Copied before m is overwritten, so s may point into m.
  const xmathVector v = *s;
  xmathIdentityMatrix(m);
  m->m[0] = v.x;
  m->m[5] = v.y;
  m->m[10] = v.z;
}

// A positive angle turns +y towards +z.
void xmathRotationMatrixX(xmathMatrix* m, float a) {
  const float c = std::cos(a), s = std::sin(a);
  xmathIdentityMatrix(m);
  m->m[5] = c;
  m->m[6] = s;
  m->m[9] = -s;
  m->m[10] = c;
}

// A positive angle turns +z towards +x, hence the minus sign in the first row here and not in the
// third.
void xmathRotationMatrixY(xmathMatrix* m, float a) {
  const float c = std::cos(a), s = std::sin(a);
  xmathIdentityMatrix(m);
  m->m[0] = c;
  m->m[2] = -s;
  m->m[8] = s;
  m->m[10] = c;
}

// A positive angle turns +x towards +y.
void xmathRotationMatrixZ(xmathMatrix* m, float a) {
  const float c = std::cos(a), s = std::sin(a);
  xmathIdentityMatrix(m);
  m->m[0] = c;
  m->m[1] = s;
  m->m[4] = -s;
  m->m[5] = c;
}

// The written-out product X times Y times Z of the three single-axis matrices, so the X turn is
// applied first. A null translation means the origin.
void xmathEulerToMatrix(xmathMatrix* m, const xmathVector* angles, const xmathVector* translation) {
  const float cx = std::cos(angles->x), sx = std::sin(angles->x);
  const float cy = std::cos(angles->y), sy = std::sin(angles->y);
  const float cz = std::cos(angles->z), sz = std::sin(angles->z);
  const xmathVector t = translation ? *translation : xmathVector{0.0f, 0.0f, 0.0f};
  setRotationRows(m, {cy * cz, cy * sz, -sy}, {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
                  {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy});
  m->m[12] = t.x;
  m->m[13] = t.y;
  m->m[14] = t.z;
  m->m[15] = 1.0f;
}

// Gives the same transform as xmathEulerToMatrix, up to rounding, but by multiplying matrices: Z
// first, then Y and X each put in front, so X still acts first on a vector. The translation is
// required here.
void xmathEulerTranslationToMatrix(xmathMatrix* m, const xmathVector* angles, const xmathVector* translation) {
  const xmathVector a = *angles, t = *translation;
  xmathMatrix r;
  xmathRotationMatrixZ(m, a.z);
  xmathRotationMatrixY(&r, a.y);
  xmathMultiplyMatrix(&r, m, m);
  xmathRotationMatrixX(&r, a.x);
  xmathMultiplyMatrix(&r, m, m);
  m->m[12] = t.x;
  m->m[13] = t.y;
  m->m[14] = t.z;
}

void xmathEulerToMatrixOrdered(xmathMatrix* m, const xmathVector* angles, const xmathVector* translation, int32_t order) {
  const xmathVector a = *angles, t = *translation;
  xmathMatrix rx, ry, rz;
  xmathRotationMatrixX(&rx, a.x);
  xmathRotationMatrixY(&ry, a.y);
  xmathRotationMatrixZ(&rz, a.z);
  // The turns applied first, second and third for each order.
  const xmathMatrix* first = &rx;
  const xmathMatrix* second = &ry;
  const xmathMatrix* third = &rz;
  switch (order) {
    case XMATH_EULER_XYZ: first = &rx; second = &ry; third = &rz; break;
    case XMATH_EULER_XZY: first = &rx; second = &rz; third = &ry; break;
    case XMATH_EULER_YXZ: first = &ry; second = &rx; third = &rz; break;
    case XMATH_EULER_YZX: first = &ry; second = &rz; third = &rx; break;
    case XMATH_EULER_ZXY: first = &rz; second = &rx; third = &ry; break;
    case XMATH_EULER_ZYX: first = &rz; second = &ry; third = &rx; break;
    // An unknown order keeps the X, Y, Z sequence set above.
    default: break;
  }
  xmathMatrix r;
  // With row vectors the leftmost matrix acts first, so the order of the factors is the order of
  // the turns.
  xmathMultiplyMatrix(first, second, &r);
  xmathMultiplyMatrix(&r, third, m);
  m->m[12] = t.x;
  m->m[13] = t.y;
  m->m[14] = t.z;
}

// Each turn runs in the opposite sense to the single-axis matrices above: the result equals the
// rotation of xmathEulerToMatrix with all three angles negated. The two are not interchangeable.
void xmathEulerToRotationMatrix(xmathMatrix* m, float x, float y, float z) {
  const float cx = std::cos(x), sx = std::sin(x);
  const float cy = std::cos(y), sy = std::sin(y);
  const float cz = std::cos(z), sz = std::sin(z);
  setRotationRows(m, {cy * cz, -cy * sz, sy}, {cx * sz + sx * sy * cz, cx * cz - sx * sy * sz, -sx * cy},
                  {sx * sz - cx * sy * cz, sx * cz + cx * sy * sz, cx * cy});
  m->m[12] = m->m[13] = m->m[14] = 0.0f;
  m->m[15] = 1.0f;
}

void xmathRotateMatrixWorldX(const xmathMatrix* m, xmathMatrix* out, float a) {
  const xmathMatrix src = *m;
  xmathMatrix r;
  xmathRotationMatrixX(&r, a);
  // Multiplying on the right turns about the world axis. That would also swing the position around
  // the origin, so the old translation is put back and the object turns in place.
  xmathMultiplyMatrix(&src, &r, out);
  out->m[12] = src.m[12];
  out->m[13] = src.m[13];
  out->m[14] = src.m[14];
  out->m[15] = 1.0f;
}

void xmathRotateMatrixWorldY(const xmathMatrix* m, xmathMatrix* out, float a) {
  // The opposite sense to xmathRotationMatrixY (and to the world X turn); callers rely on it.
  const xmathMatrix src = *m;
  const float c = std::cos(a), s = std::sin(a);
  xmathMatrix r;
  xmathIdentityMatrix(&r);
  r.m[0] = c;
  r.m[2] = s;
  r.m[8] = -s;
  r.m[10] = c;
  xmathMultiplyMatrix(&src, &r, out);
  // Copies the whole last row, including element 15, which the X and Z versions set to 1.
  std::memcpy(&out->m[12], &src.m[12], 4 * sizeof(float));
}

void xmathRotateMatrixWorldZ(const xmathMatrix* m, xmathMatrix* out, float a) {
  // The opposite sense to xmathRotationMatrixZ (and to the world X turn); callers rely on it.
  const xmathMatrix src = *m;
  const float c = std::cos(a), s = std::sin(a);
  xmathMatrix r;
  xmathIdentityMatrix(&r);
  r.m[0] = c;
  r.m[1] = -s;
  r.m[4] = s;
  r.m[5] = c;
  xmathMultiplyMatrix(&src, &r, out);
  out->m[12] = src.m[12];
  out->m[13] = src.m[13];
  out->m[14] = src.m[14];
  out->m[15] = 1.0f;
}

// axis is 0, 1 or 2 and picks the matrix row holding that local axis in world space. The turn is
// combined as quaternions and the matrix rebuilt from the result, with the position saved
// beforehand and passed back in.
void xmathRotateMatrixAboutOwnAxis(xmathMatrix* m, float a, int32_t axis) {
  const xmathVector row = {m->m[axis * 4], m->m[axis * 4 + 1], m->m[axis * 4 + 2]};
  const xmathVector t = {m->m[12], m->m[13], m->m[14]};
  xmathQuaternion q, mq, r;
  xmathQuaternionFromAxisAngle(&row, a, &q);
  xmathMatrixToQuaternion(m, &mq, nullptr);
  xmathMultiplyQuaternion(&mq, &q, &r);
  xmathQuaternionToMatrix(&r, &t, m);
}

// Builds a frame around a unit direction when the roll does not matter. The smallest component is
// dropped and the other two are swapped with one sign changed, which gives a perpendicular. Their
// squares sum to at least 2/3, so the division stays well conditioned. Direction (0, 0, 1) gives x
// = (0, 1, 0) and y = (-1, 0, 0). The roll can jump when a different component becomes the
// smallest.
void xmathMatrixFromDirection(const xmathVector* dir, xmathMatrix* m) {
  const xmathVector z = *dir;
  const float x2 = z.x * z.x, y2 = z.y * z.y, z2 = z.z * z.z;
  int smallest = y2 < x2 ? 1 : 0;
  if (z2 < (smallest == 1 ? y2 : x2)) smallest = 2;
  xmathVector x;
  if (smallest == 0) {
    const float len = std::sqrt(y2 + z2);
    x = {0.0f, z.z / len, -z.y / len};
  } else if (smallest == 1) {
    const float len = std::sqrt(x2 + z2);
    x = {-z.z / len, 0.0f, z.x / len};
  } else {
    const float len = std::sqrt(x2 + y2);
    x = {z.y / len, -z.x / len, 0.0f};
  }
  setRotationRows(m, x, cross(z, x), z);
  m->m[12] = m->m[13] = m->m[14] = 0.0f;
  m->m[15] = 1.0f;
}

// The hint must not be parallel to z, or it defines no x direction. For z = (0, 0, 1) and hint (0,
// 1, 0), x is (-1, 0, 0) and y is (0, -1, 0). The translation already in m is kept.
void xmathMatrixFromZAndHint(const xmathVector* z, const xmathVector* hint, xmathMatrix* m) {
  const xmathVector zn = normalized(*z);
  const xmathVector x = normalized(cross(zn, normalized(*hint)));
  const xmathVector y = normalized(cross(zn, x));  // points away from the hint
  setRotationRows(m, x, y, zn);
  m->m[15] = 1.0f;
}

// z ends up facing away from the hint: y = (0, 1, 0) and hint (0, 0, 1) give x = (1, 0, 0) and z =
// (0, 0, -1). The translation already in m is kept.
void xmathMatrixFromYAndHint(const xmathVector* y, const xmathVector* hint, xmathMatrix* m) {
  const xmathVector yn = normalized(*y);
  const xmathVector x = normalized(cross(yn, normalized(*hint)));
  const xmathVector z = normalized(cross(yn, x));  // Y x X: the frame is mirrored
  setRotationRows(m, x, yn, z);
  m->m[15] = 1.0f;
}

void xmathMatrixFromDirectionUpright(const xmathVector* dir, xmathMatrix* m) {
  const xmathVector z = *dir;
  xmathVector y = {0.0f, 1.0f, 0.0f};
  // Starts from world up and tilts it only as far as needed to stand at a right angle to dir,
  // which must be a unit vector. A level dir leaves y untouched.
  xmathSetAngleBetweenVectors(&z, &y, XMATH_PI / 2.0f);
  setRotationRows(m, normalized(cross(y, z)), y, z);
  m->m[15] = 1.0f;
}

// ---- combining, inverting, applying ----

void xmathMultiplyMatrix(const xmathMatrix* a, const xmathMatrix* b, xmathMatrix* out) {
  // The matrices are copied byte for byte between the two types, so their sizes must agree. The
  // product goes to a local first, which lets out be a or b, as xmathEulerTranslationToMatrix
  // needs.
  static_assert(sizeof(D3DXMATRIX) == sizeof(xmathMatrix));
  D3DXMATRIX da, db, dout;
  std::memcpy(&da, a, sizeof da);
  std::memcpy(&db, b, sizeof db);
  D3DXMatrixMultiply(&dout, &da, &db);
  std::memcpy(out, &dout, sizeof dout);
}

// Transposes the rotation instead of solving for the inverse, so it holds only for a rotation plus
// translation: a scale of 2 would stay 2 rather than become 1/2.
void xmathInverseMatrixQuick(const xmathMatrix* m, xmathMatrix* out) {
  ASSERT(out != m, "xmathInverseMatrixQuick doesn't support in-place inversion!");
  const float* s = m->m;
  float* d = out->m;
  d[0] = s[0]; d[1] = s[4]; d[2] = s[8]; d[3] = 0.0f;
  d[4] = s[1]; d[5] = s[5]; d[6] = s[9]; d[7] = 0.0f;
  d[8] = s[2]; d[9] = s[6]; d[10] = s[10]; d[11] = 0.0f;
  // This row must be filled in before xmathTransformDirection reads out, as that divides by a w
  // which here comes from element 15.
  d[12] = d[13] = d[14] = 0.0f;
  d[15] = 1.0f;
  const xmathVector t = {s[12], s[13], s[14]};
  xmathVector r;
  xmathTransformDirection(out, &t, &r);
  d[12] = -r.x;
  d[13] = -r.y;
  d[14] = -r.z;
}

int32_t xmathInverseMatrix(const xmathMatrix* m, xmathMatrix* out) {
  // Crout's LU decomposition with implicit partial pivoting, then one solve per column.
  constexpr int n = 4;
  float a[n][n];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = m->m[i * 4 + j];
  float scale[n];
  int order[n];
  for (int i = 0; i < n; ++i) {
    float big = 0.0f;
    for (int j = 0; j < n; ++j) big = std::fmax(big, std::fabs(a[i][j]));
    // A row of zeros is the only case reported as failure, and out is then untouched. A zero pivot
    // met later is replaced by a tiny value and the function still returns 1.
    if (big == 0.0f) return 0;
    scale[i] = 1.0f / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      float sum = a[i][j];
      for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    float big = 0.0f;
    int pivot = j;
    for (int i = j; i < n; ++i) {
      float sum = a[i][j];
      for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      // Candidates are weighed against the largest entry of their own row, so a row with large
      // numbers overall does not win the pivot just by its scale.
      const float weighted = scale[i] * std::fabs(sum);
      if (weighted >= big) {
        big = weighted;
        pivot = i;
      }
    }
    if (pivot != j) {
      for (int k = 0; k < n; ++k) std::swap(a[pivot][k], a[j][k]);
      // The scale factors must travel with their rows, or later columns would weigh the wrong row.
      std::swap(scale[pivot], scale[j]);
    }
    // Remembers the swap so the solves below can apply the same exchanges to the right-hand side.
    order[j] = pivot;
    if (a[j][j] == 0.0f) a[j][j] = 1e-20f;
    if (j != n - 1) {
      const float inv = 1.0f / a[j][j];
      for (int i = j + 1; i < n; ++i) a[i][j] *= inv;
    }
  }
  xmathMatrix r;
  for (int col = 0; col < n; ++col) {
    float b[n] = {0.0f, 0.0f, 0.0f, 0.0f};
    b[col] = 1.0f;
    // Index of the first nonzero entry; the sums before it would only add zeros and are skipped.
    int first = -1;
    for (int i = 0; i < n; ++i) {
      // Undoes the row exchanges while substituting forwards. The lower factor has an implied
      // diagonal of ones, so there is no division here.
      const int ip = order[i];
      float sum = b[ip];
      b[ip] = b[i];
      if (first >= 0) {
        for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
      } else if (sum != 0.0f) {
        first = i;
      }
      b[i] = sum;
    }
    // Back substitution through the upper factor, from the last row up, as each unknown needs
    // those after it.
    for (int i = n - 1; i >= 0; --i) {
      float sum = b[i];
      for (int j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
      b[i] = sum / a[i][i];
    }
    // Each solution is one column of the inverse. It is gathered in r, so out may be m.
    for (int i = 0; i < n; ++i) r.m[i * 4 + col] = b[i];
  }
  *out = r;
  return 1;
}

void xmathTransformVector4(const xmathMatrix* m, const xmathVector4* v, xmathVector4* out) {
  const float* s = m->m;
  const float x = v->x, y = v->y, z = v->z, w = v->w;
  out->x = x * s[0] + y * s[4] + z * s[8] + w * s[12];
  out->y = x * s[1] + y * s[5] + z * s[9] + w * s[13];
  out->z = x * s[2] + y * s[6] + z * s[10] + w * s[14];
  out->w = x * s[3] + y * s[7] + z * s[11] + w * s[15];
}

// Treats p as having w = 1 and divides by the resulting w, so projection matrices work too; for a
// fourth column of 0, 0, 0, 1 the divisor is 1.
void xmathTransformPoint(const xmathMatrix* m, const xmathVector* p, xmathVector* out) {
  const float* s = m->m;
  const float x = p->x, y = p->y, z = p->z;
  const float w = x * s[3] + y * s[7] + z * s[11] + s[15];
  out->x = (x * s[0] + y * s[4] + z * s[8] + s[12]) / w;
  out->y = (x * s[1] + y * s[5] + z * s[9] + s[13]) / w;
  out->z = (x * s[2] + y * s[6] + z * s[10] + s[14]) / w;
}

// Leaves out the translation but still divides by the same w as xmathTransformPoint, including
// element 15.
void xmathTransformDirection(const xmathMatrix* m, const xmathVector* d, xmathVector* out) {
  const float* s = m->m;
  const float x = d->x, y = d->y, z = d->z;
  const float w = x * s[3] + y * s[7] + z * s[11] + s[15];
  out->x = (x * s[0] + y * s[4] + z * s[8]) / w;
  out->y = (x * s[1] + y * s[5] + z * s[9]) / w;
  out->z = (x * s[2] + y * s[6] + z * s[10]) / w;
}

// Only x, y and z skip the translation row; w is computed in full, as in xmathTransformVector4.
void xmathTransformVector4Rotation(const xmathMatrix* m, const xmathVector4* v, xmathVector4* out) {
  const float* s = m->m;
  const float x = v->x, y = v->y, z = v->z, w = v->w;
  out->x = x * s[0] + y * s[4] + z * s[8];
  out->y = x * s[1] + y * s[5] + z * s[9];
  out->z = x * s[2] + y * s[6] + z * s[10];
  out->w = x * s[3] + y * s[7] + z * s[11] + w * s[15];
}

// Takes the dot product with each row, which is a multiplication by the transpose. It undoes the
// rotation only if the rows are unit length and perpendicular.
void xmathInverseRotateVector(const xmathMatrix* m, const xmathVector* v, xmathVector* out) {
  const float* s = m->m;
  const float x = v->x, y = v->y, z = v->z;
  out->x = s[0] * x + s[1] * y + s[2] * z;
  out->y = s[4] * x + s[5] * y + s[6] * z;
  out->z = s[8] * x + s[9] * y + s[10] * z;
}

float xmathMatrixYaw(const xmathMatrix* m) {
  const float* s = m->m;
  // Reads the heading from whichever of the x and z rows is longer in the horizontal plane,
  // because a nearly vertical row has almost no heading left. For a matrix from
  // xmathRotationMatrixY both formulas give back its angle.
  if (s[0] * s[0] + s[2] * s[2] > s[8] * s[8] + s[10] * s[10]) return -std::atan2(s[2], s[0]);
  return std::atan2(s[8], s[10]);
}

// Projects to fixed point with four fractional bits: x = 10 and w = 4 give 16 * 10 / 4 = 40,
// meaning 2.5. A nonzero flag leaves z and w unscaled. A w of zero yields infinity or NaN, which
// truncToInt32 turns into INT32_MIN.
void xmathProjectPointFixed(int32_t out[4], const xmathMatrix* m, const xmathVector4* v, int32_t flag) {
  xmathVector4 p;
  xmathTransformVector4(m, v, &p);
  const float s = flag ? 1.0f : 16.0f;
  out[0] = truncToInt32(16.0f * p.x / p.w);
  out[1] = truncToInt32(16.0f * p.y / p.w);
  out[2] = truncToInt32(s * p.z / p.w);
  out[3] = truncToInt32(s * p.w);
}

void xmathTransposeRotation(const xmathMatrix* m, xmathMatrix* out) {
  // The copy allows out to be m, unlike xmathInverseMatrixQuick. The translation is dropped, not
  // inverted.
  const xmathMatrix s = *m;
  setRotationRows(out, {s.m[0], s.m[4], s.m[8]}, {s.m[1], s.m[5], s.m[9]}, {s.m[2], s.m[6], s.m[10]});
  out->m[12] = out->m[13] = out->m[14] = 0.0f;
  out->m[15] = 1.0f;
}
