// Quaternions, Euler angles, swing and twist, and the quick series (see xmath.h).
#include "core/xmath.h"

#include <cmath>
#include <initializer_list>

namespace {
// Does rotation arithmetic on quaternions stored as x, y, z, w, and converts between them and
// matrices, axis and angle, rotation vectors, Euler angles and swing-twist triples. The product,
// inverse and normalise functions near the top carry much of the rest: the difference, the swing
// split and the swing limits are built on them. The product applies its first argument first, and
// the swing and twist functions rely on that order. A matrix holds the turned axes in its rows and
// the translation in elements 12 to 14. Nothing is remembered between calls, so
// xmathTurnQuaternionTowards hands its progress back through its arguments.
constexpr float kCosLimit = 0.99999f;

// Cosines pass through here before std::acos, since rounding can leave a value just above 1 and
// acos would return NaN. With kCosLimit the angle stays between about 0.00447 and pi - 0.00447, so
// its sine is not zero and can be divided by.
float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

xmathVector cross(const xmathVector& a, const xmathVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot4(const xmathQuaternion& a, const xmathQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// q * v * conj(q) for a unit q, as v + 2w (u x v) + 2 u x (u x v) with u = (x, y, z).
xmathVector rotate(const xmathQuaternion& q, const xmathVector& v) {
  const xmathVector u = {q.x, q.y, q.z};
  // Half of the usual t = 2 (u x v); the factor 2 is applied once, in the return. The formula
  // drops the length of q, so q must be unit.
  const xmathVector t = cross(u, v);
  const xmathVector uut = cross(u, t);
  return {v.x + 2.0f * (q.w * t.x + uut.x), v.y + 2.0f * (q.w * t.y + uut.y), v.z + 2.0f * (q.w * t.z + uut.z)};
}
}  // namespace

// ---- products and basic operations ----

void xmathMultiplyQuaternion(const xmathQuaternion* a, const xmathQuaternion* b, xmathQuaternion* out) {
  // The copies let out be the same object as a or b. The vector part adds q x p, which makes this
  // the Hamilton product q * p: rotating by the result turns by a first and then by b.
  const xmathQuaternion p = *a, q = *b;
  out->w = p.w * q.w - (p.x * q.x + p.y * q.y + p.z * q.z);
  out->x = p.x * q.w + p.w * q.x + q.y * p.z - q.z * p.y;
  out->y = p.y * q.w + p.w * q.y + q.z * p.x - q.x * p.z;
  out->z = p.z * q.w + p.w * q.z + q.x * p.y - q.y * p.x;
}

// Divides the conjugate by the squared length, so a quaternion that is not unit is inverted too:
// (0, 0, 0, 2) has n = 4 and gives w = 0.5. A zero quaternion has no inverse and must not be
// passed.
void xmathInverseQuaternion(const xmathQuaternion* q, xmathQuaternion* out) {
  const float n = q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
  *out = {-q->x / n, -q->y / n, -q->z / n, q->w / n};
}

// The result is the turn that, made before a, gives b: xmathMultiplyQuaternion(out, a) yields b
// again.
void xmathQuaternionDifference(const xmathQuaternion* a, const xmathQuaternion* b, xmathQuaternion* out) {
  xmathQuaternion inv;
  xmathInverseQuaternion(a, &inv);
  xmathMultiplyQuaternion(b, &inv, out);
}

float xmathQuaternionLength(const xmathQuaternion* q) { return std::sqrt(dot4(*q, *q)); }

// Returns the length q had before the division. The length is not tested, so q must not be zero;
// xmathNormalizeQuaternionSafe takes that case, and takes its output first.
float xmathNormalizeQuaternion(const xmathQuaternion* q, xmathQuaternion* out) {
  const float len = xmathQuaternionLength(q);
  *out = {q->x / len, q->y / len, q->z / len, q->w / len};
  return len;
}

void xmathNormalizeQuaternionSafe(xmathQuaternion* out, const xmathQuaternion* v) {
  const float len = xmathQuaternionLength(v);
  // A zero quaternion has no direction to keep, so x is set to 1, and the result has unit length
  // in this case too.
  if (len == 0.0f) {
    *out = {1.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  *out = {v->x / len, v->y / len, v->z / len, v->w / len};
}

void xmathNormalizeQuaternionSafe(xmathVector4* out, const xmathVector4* v) {
  xmathQuaternion q = {v->x, v->y, v->z, v->w};
  xmathNormalizeQuaternionSafe(&q, &q);
  out->x = q.x;
  out->y = q.y;
  out->z = q.z;
  out->w = q.w;
}

// q and -q are the same rotation. The one with w >= 0 has a half angle of at most 90 degrees, so a
// logarithm taken from it goes the short way round.
void xmathQuaternionPositiveW(xmathQuaternion* q) {
  if (q->w < 0.0f) *q = {-q->x, -q->y, -q->z, -q->w};
}

float xmathQuaternionDotAbs(const xmathQuaternion* a, const xmathQuaternion* b) { return std::fabs(dot4(*a, *b)); }

void xmathRotateVectorByQuaternion(const xmathQuaternion* q, const xmathVector* v, xmathVector* out) {
  *out = rotate(*q, *v);
}

// For a unit q the conjugate is the inverse, which saves the division.
void xmathRotateVectorByInverseQuaternion(const xmathQuaternion* q, const xmathVector* v, xmathVector* out) {
  *out = rotate({-q->x, -q->y, -q->z, q->w}, *v);
}

// ---- conversions ----

void xmathQuaternionToMatrix(const xmathQuaternion* q, const xmathVector* translation, xmathMatrix* m) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  const xmathVector t = translation ? *translation : xmathVector{0.0f, 0.0f, 0.0f};
  // Dividing by the squared length makes the 3x3 part a pure rotation even when q is not unit. A
  // zero q would divide by zero.
  const float s = 2.0f / (x * x + y * y + z * z + w * w);
  float* d = m->m;
  d[0] = 1.0f - s * (y * y + z * z);
  d[1] = s * (x * y + w * z);
  d[2] = s * (x * z - w * y);
  d[3] = 0.0f;
  d[4] = s * (x * y - w * z);
  d[5] = 1.0f - s * (x * x + z * z);
  d[6] = s * (y * z + x * w);
  d[7] = 0.0f;
  d[8] = s * (x * z + w * y);
  d[9] = s * (y * z - x * w);
  d[10] = 1.0f - s * (x * x + y * y);
  d[11] = 0.0f;
  d[12] = t.x;
  d[13] = t.y;
  d[14] = t.z;
  d[15] = 1.0f;
}

int32_t xmathMatrixToQuaternion(const xmathMatrix* m, xmathQuaternion* q, xmathVector* translation) {
  const float* s = m->m;
  const float trace = s[0] + s[5] + s[10];
  xmathQuaternion r;
  // Here root is 2w and k is 1 / (4w), so the differences across the diagonal, such as s[6] - s[9]
  // = 4xw, give the vector part. The trace test keeps root at 1 or more. The identity has trace 3,
  // root 2 and w = 1.
  if (trace >= 0.0f) {
    const float root = std::sqrt(trace + 1.0f);
    const float k = 0.5f / root;
    r = {(s[6] - s[9]) * k, (s[8] - s[2]) * k, (s[1] - s[4]) * k, root / 2.0f};
  } else {
    // With a negative trace w is small, so the largest diagonal element picks the component to
    // divide by instead. A half turn about x has the diagonal (1, -1, -1): i stays 0, root is 2
    // and x comes out as 1.
    int i = 0;
    if (s[5] > s[0]) i = 1;
    if (s[10] > s[i * 5]) i = 2;
    if (i == 0) {
      const float root = std::sqrt(s[0] - (s[10] + s[5]) + 1.0f);
      const float k = 0.5f / root;
      r = {root / 2.0f, (s[4] + s[1]) * k, (s[8] + s[2]) * k, (s[6] - s[9]) * k};
    } else if (i == 1) {
      const float root = std::sqrt(s[5] - (s[10] + s[0]) + 1.0f);
      const float k = 0.5f / root;
      r = {(s[4] + s[1]) * k, root / 2.0f, (s[9] + s[6]) * k, (s[8] - s[2]) * k};
    } else {
      const float root = std::sqrt(s[10] - (s[0] + s[5]) + 1.0f);
      const float k = 0.5f / root;
      r = {(s[8] + s[2]) * k, (s[9] + s[6]) * k, root / 2.0f, (s[1] - s[4]) * k};
    }
  }
  if (translation) *translation = {s[12], s[13], s[14]};
  *q = r;
  // The result is written in either case. The return value tells whether the matrix was near
  // enough to a rotation for a unit quaternion to come out; the identity scaled by 2 gives length
  // 1.32 and returns 0.
  return std::fabs(1.0f - xmathQuaternionLength(&r)) < 0.001f ? 1 : 0;
}

// The third row of xmathQuaternionToMatrix without its division by the squared length, so q must
// be unit.
void xmathQuaternionZAxis(const xmathQuaternion* q, xmathVector* out) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  *out = {2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w, 1.0f - 2.0f * x * x - 2.0f * y * y};
}

// The axis must be unit: its length scales the sine but not the cosine, so the final normalise
// would settle on another angle.
void xmathQuaternionFromAxisAngle(const xmathVector* axis, float a, xmathQuaternion* out) {
  const float s = std::sin(a / 2.0f);
  const xmathQuaternion q = {axis->x * s, axis->y * s, axis->z * s, std::cos(a / 2.0f)};
  xmathNormalizeQuaternion(&q, out);
}

void xmathQuaternionFromRotationVector(const xmathVector* v, xmathQuaternion* out) {
  const float theta = xmathVectorLength(v);
  if (theta == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f, 1.0f};
    return;
  }
  const float s = std::sin(theta / 2.0f);
  const xmathQuaternion q = {v->x / theta * s, v->y / theta * s, v->z / theta * s, std::cos(theta / 2.0f)};
  xmathNormalizeQuaternion(&q, out);
}

void xmathQuaternionExp(const xmathVector* v, xmathQuaternion* out) {
  const float len2 = xmathVectorLengthSquared(v);
  // Written as a negated test so that a NaN length gives the identity as well.
  if (!(len2 > 0.0f)) {
    *out = {0.0f, 0.0f, 0.0f, 1.0f};
    return;
  }
  const float theta = std::sqrt(len2);
  // The factor is sin(theta / 2) / theta taken from a series, which avoids dividing by a tiny
  // theta.
  const float k = xmathHalfSincQuick(theta);
  *out = {v->x * k, v->y * k, v->z * k, std::cos(theta / 2.0f)};
}

// Gives the rotation vector, whose length is the full angle, so xmathQuaternionExp undoes it. It
// also changes q itself, which is left with w >= 0.
void xmathQuaternionLog(xmathQuaternion* q, xmathVector4* out) {
  xmathQuaternionPositiveW(q);
  const float a = std::acos(clampf(q->w, -kCosLimit, kCosLimit));
  const float s = std::sin(a);
  out->w = 0.0f;
  if (s == 0.0f) {
    out->x = out->y = out->z = 0.0f;
    return;
  }
  // For a tiny turn a is held at 0.00447, but 2a / s stays close to 2, so the result is still
  // right: x = 0.001 gives 0.002.
  const float k = 2.0f * a / s;
  out->x = q->x * k;
  out->y = q->y * k;
  out->z = q->z * k;
}

// The sign of w is kept, so the angle can come close to a full turn. Near the identity the angle
// is held at about 0.0089 and the axis comes out shorter than unit; their product, which
// xmathQuaternionToRotationVector uses, is still right.
float xmathQuaternionToAxisAngle(const xmathQuaternion* q, xmathVector* axis) {
  const float a = std::acos(clampf(q->w, -kCosLimit, kCosLimit));
  const float s = std::sin(a);
  if (s != 0.0f) {
    *axis = {q->x / s, q->y / s, q->z / s};
    return 2.0f * a;
  }
  *axis = {0.0f, 0.0f, 1.0f};
  return 0.0f;
}

void xmathQuaternionToRotationVector(const xmathQuaternion* q, xmathVector* out) {
  xmathVector axis;
  const float angle = xmathQuaternionToAxisAngle(q, &axis);
  *out = {axis.x * angle, axis.y * angle, axis.z * angle};
}

// Turns a onto b about a x b. Both vectors must be unit, because their dot product is taken as the
// cosine.
void xmathQuaternionFromTwoVectors(const xmathVector* a, const xmathVector* b, xmathQuaternion* out) {
  const xmathVector c = cross(*a, *b);
  xmathVector axis;
  xmathNormalizeVector(&c, &axis);
  const float cosine = clampf(xmathDotProduct(a, b), -kCosLimit, kCosLimit);
  xmathQuaternionFromAxisAngle(&axis, std::acos(cosine), out);
}

void xmathEulerToQuaternion(const xmathVector* angles, xmathQuaternion* out) {
  // Wrapping by a whole turn before halving can only flip the sign of the quaternion, which leaves
  // the rotation the same. The product below turns about x first, then y, then z.
  const float hx = xmathWrapAngle(angles->x) / 2.0f;
  const float hy = xmathWrapAngle(angles->y) / 2.0f;
  const float hz = xmathWrapAngle(angles->z) / 2.0f;
  const float cx = std::cos(hx), sx = std::sin(hx);
  const float cy = std::cos(hy), sy = std::sin(hy);
  const float cz = std::cos(hz), sz = std::sin(hz);
  *out = {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
          cx * cy * cz + sx * sy * sz};
}

void xmathQuaternionToEuler(const xmathQuaternion* q, xmathVector* out) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  const float s = 2.0f * (y * w - x * z);
  const float c1 = 1.0f - 2.0f * (y * y + z * z);
  const float c2 = 2.0f * (w * z + x * y);
  xmathVector r;
  // s is sin y and the root is cos y taken as positive, so y lies between -90 and 90 degrees.
  r.y = std::atan2(s, std::sqrt(c1 * c1 + c2 * c2));
  if (s > -1.0f && s < 1.0f) {
    r.x = std::atan2(2.0f * (x * w + y * z), 1.0f - 2.0f * (y * y + x * x));
    r.z = std::atan2(c2, c1);
  } else {
    // At y = 90 or -90 degrees the x and z turns share one axis, so z is set to 0 and x takes the
    // whole turn.
    r.z = 0.0f;
    r.x = std::atan2(2.0f * (x * w - y * z), 1.0f - 2.0f * (z * z + x * x));
  }
  *out = r;
}

float xmathQuaternionAngleDistance(const xmathQuaternion* a, const xmathQuaternion* b) {
  // Not an angle but 1 less the cosine of half of it: 0 for the same rotation in either sign,
  // 0.293 for 90 degrees apart, 1 for a half turn.
  return 1.0f - xmathQuaternionDotAbs(a, b);
}

float xmathQuaternionMatrixDistance(const xmathQuaternion* a, const xmathQuaternion* b) {
  xmathQuaternion inv, d, n;
  xmathInverseQuaternion(a, &inv);
  xmathMultiplyQuaternion(&inv, b, &d);
  xmathNormalizeQuaternion(&d, &n);
  xmathMatrix m;
  xmathQuaternionToMatrix(&n, nullptr, &m);
  float err[3];
  for (int i = 0; i < 3; ++i) {
    const xmathVector row = {m.m[i * 4] - (i == 0 ? 1.0f : 0.0f), m.m[i * 4 + 1] - (i == 1 ? 1.0f : 0.0f),
                             m.m[i * 4 + 2] - (i == 2 ? 1.0f : 0.0f)};
    err[i] = xmathVectorLength(&row);
  }
  // The length of all nine differences from the identity together. For an angle t between a and b
  // it equals 2.83 sin(t / 2): 2 for 90 degrees, 2.83 for a half turn.
  const xmathVector e = {err[0], err[1], err[2]};
  return xmathVectorLength(&e);
}

int32_t xmathMatrixToEulerCandidates(const xmathMatrix* m, xmathVector out[8]) {
  // m2 = -sin y; m1 = cos y sin z, m0 = cos y cos z; m6 = sin x cos y, m10 = cos x cos y.
  const float* s = m->m;
  const float sy = clampf(-s[2], -1.0f, 1.0f);
  const float y0 = std::asin(sy);
  // Arcsine and arctangent leave the sign of cos y open, so both readings of each angle are tried,
  // eight combinations in all. For the identity (0, 0, 0) and (pi, pi, pi) pass.
  const float ys[2] = {y0, XMATH_PI - y0};
  const float x0 = std::atan2(s[6], s[10]);
  const float xs[2] = {x0, x0 > 0.0f ? x0 - XMATH_PI : x0 + XMATH_PI};
  const float z0 = std::atan2(s[1], s[0]);
  const float zs[2] = {z0, z0 > 0.0f ? z0 - XMATH_PI : z0 + XMATH_PI};
  int32_t count = 0;
  for (float x : xs)
    for (float y : ys)
      for (float z : zs) {
        const xmathVector angles = {x, y, z};
        xmathMatrix r;
        xmathEulerToMatrix(&r, &angles, nullptr);
        bool ok = true;
        for (int k : {0, 4, 5, 8, 9, 10}) {
          const float e = r.m[k] - s[k];
          // An entry may differ by less than 0.1; the negated test also rejects NaN.
          if (!(e * e < 0.01f)) ok = false;
        }
        if (ok) out[count++] = angles;
      }
  return count;
}

void xmathMatrixToEuler(const xmathMatrix* m, xmathVector* out) {
  xmathVector candidates[8];
  const int32_t n = xmathMatrixToEulerCandidates(m, candidates);
  // No candidate passes when the matrix is scaled, or when cos y is 0 and the arctangents have
  // nothing to measure. The quaternion route gives an answer there.
  if (n == 0) {
    xmathQuaternion q;
    xmathMatrixToQuaternion(m, &q, nullptr);
    xmathQuaternionToEuler(&q, out);
    return;
  }
  // Among the matching triples the one with the smallest angles wins, and the earlier one on a
  // tie.
  int32_t best = 0;
  float bestLen = xmathVectorLengthSquared(&candidates[0]);
  for (int32_t i = 1; i < n; ++i) {
    const float len = xmathVectorLengthSquared(&candidates[i]);
    if (len < bestLen) {
      bestLen = len;
      best = i;
    }
  }
  *out = candidates[best];
}

// ---- interpolation and turning ----

void xmathSlerpQuaternion(const xmathQuaternion* a, const xmathQuaternion* b, float t, xmathQuaternion* out) {
  const xmathQuaternion p = *a;
  xmathQuaternion q = *b;
  float d = dot4(p, q);
  // Negating one end keeps its rotation and makes the blend take the shorter way.
  if (d < 0.0f) {
    q = {-q.x, -q.y, -q.z, -q.w};
    d = -d;
  }
  float wa, wb;
  if (1.0f - d > 0.01f) {
    const float theta = xmathAcosQuick(d);
    // Dividing by the sine of the same theta makes the weights 1 and 0 at the ends, even though
    // theta is approximate.
    const float k = 1.0f / xmathSinQuick(theta);
    wa = xmathSinQuick((1.0f - t) * theta) * k;
    wb = xmathSinQuick(t * theta) * k;
  } else {
    // Near each other the sine is too small to divide by, so the blend is linear. It is not
    // normalised: halfway at d = 0.99 the length is about 0.9975.
    wa = 1.0f - t;
    wb = t;
  }
  *out = {wa * p.x + wb * q.x, wa * p.y + wb * q.y, wa * p.z + wb * q.z, wa * p.w + wb * q.w};
}

void xmathScaleQuaternionAngle(xmathQuaternion* q, float f) {
  // w is the cosine of the half angle; the new half angle is f times it. The vector part keeps
  // its direction and takes the sine of the new half angle as its length.
  const float half = std::acos(clampf(q->w, -kCosLimit, kCosLimit));
  const float len = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
  // With f = 0.5 a 90 degree turn, w = 0.7071, has half angle 0.785 and gets w = 0.924 and a
  // vector part of length 0.383. A negative w is not flipped, so such a turn is scaled the long
  // way round.
  q->w = std::cos(f * half);
  if (len == 0.0f) {
    q->x = q->y = q->z = 0.0f;
    return;
  }
  const float k = std::sin(f * half) / len;
  q->x *= k;
  q->y *= k;
  q->z *= k;
}

float xmathTurnQuaternionTowards(xmathQuaternion* step, float speed, xmathQuaternion* remaining, float maxSpeed,
                                 float rate, float dt, float* timeOut) {
  // Both arguments are changed. On entry step is the last step made and gives the direction of the
  // present motion; on return it holds the next step. remaining is not reduced here.
  xmathQuaternionPositiveW(step);
  xmathQuaternionPositiveW(remaining);
  xmathVector4 a4, b4;
  xmathQuaternionLog(step, &a4);
  xmathQuaternionLog(remaining, &b4);
  xmathVector a = {a4.x, a4.y, a4.z};
  const xmathVector b = {b4.x, b4.y, b4.z};
  const float lenB = xmathVectorLength(&b);
  xmathVector c;
  // b is the short way to the goal and c the long way, opposite to b and 2 pi - lenB long: for
  // lenB = 1, k is -5.28. With nothing left to turn, the long way is a whole turn about z.
  if (lenB == 0.0f) {
    c = {0.0f, 0.0f, XMATH_2PI};
  } else {
    const float k = 1.0f - XMATH_2PI / lenB;
    c = {b.x * k, b.y * k, b.z * k};
  }
  const float lenA = xmathVectorLength(&a);
  // The last step gives the direction and speed the size. With speed 0 the step's own vector is
  // used as it stands.
  if (speed != 0.0f && lenA > 0.0f) {
    const float k = std::fabs(speed) / lenA;
    a = {a.x * k, a.y * k, a.z * k};
  }
  xmathVector bn, cn;
  xmathNormalizeVector(&b, &bn);
  const float lenC = xmathNormalizeVector(&c, &cn);
  // The parts of the present motion along each way, negative when it runs against that way. A fast
  // spin can thus make the long way the quicker one.
  float sB = xmathDotProduct(&a, &bn);
  float sC = xmathDotProduct(&a, &cn);
  float tB = 0.0f, tC = 0.0f;
  const float dB = xmathMoveTowards(&sB, lenB, maxSpeed, rate, dt, &tB);
  const float dC = xmathMoveTowards(&sC, lenC, maxSpeed, rate, dt, &tC);
  xmathVector next;
  float newSpeed;
  // The way that arrives sooner is taken, the long one on a tie.
  if (tC <= tB) {
    next = {cn.x * dC, cn.y * dC, cn.z * dC};
    newSpeed = sC;
    if (timeOut) *timeOut = tC;
  } else {
    next = {bn.x * dB, bn.y * dB, bn.z * dB};
    newSpeed = sB;
    if (timeOut) *timeOut = tB;
  }
  xmathQuaternionExp(&next, step);
  return newSpeed;
}

// ---- swing and twist ----

void xmathQuaternionSwing(const xmathQuaternion* q, xmathQuaternion* swing, xmathQuaternion* twist) {
  const xmathVector zAxis = {0.0f, 0.0f, 1.0f};
  // The copy lets swing or twist be the same object as q.
  const xmathQuaternion src = *q;
  xmathVector z;
  xmathQuaternionZAxis(&src, &z);
  xmathQuaternion s, inv;
  xmathQuaternionFromTwoVectors(&zAxis, &z, &s);
  xmathInverseQuaternion(&s, &inv);
  // Turns by q and then back by the swing, which returns the z axis to its place, so a turn about
  // z is left. q is therefore the twist followed by the swing.
  xmathMultiplyQuaternion(&src, &inv, twist);
  *swing = s;
}

void xmathQuaternionToSwingTwist(const xmathQuaternion* q, xmathVector* out) {
  xmathQuaternion swing, twist;
  xmathQuaternionSwing(q, &swing, &twist);
  xmathVector sv;
  xmathQuaternionToRotationVector(&swing, &sv);
  const float w = clampf(twist.w, -kCosLimit, kCosLimit);
  const float half = std::acos(w);
  float t = 2.0f * half;
  // The arccosine loses the direction, so the sign comes from z: a twist of (0, 0, -0.707, 0.707)
  // gives 1.571 and becomes -1.571. The swing's own z is 0, because its axis is perpendicular to
  // z.
  if (std::sin(half) * twist.z < 0.0f) t = -t;
  *out = {sv.x, sv.y, xmathWrapAngleSigned(t)};
}

void xmathSwingTwistToQuaternion(const xmathVector* st, xmathQuaternion* out) {
  const xmathVector zAxis = {0.0f, 0.0f, 1.0f};
  const xmathVector swingVec = {st->x, st->y, 0.0f};
  xmathQuaternion twist, swing;
  xmathQuaternionFromAxisAngle(&zAxis, st->z, &twist);
  xmathQuaternionFromRotationVector(&swingVec, &swing);
  // Twist first and swing second, matching the split in xmathQuaternionSwing.
  xmathMultiplyQuaternion(&twist, &swing, out);
}

int32_t xmathClampToEllipse(float p[2], float minX, float maxX, float minY, float maxY) {
  const float cx = (minX + maxX) / 2.0f, cy = (minY + maxY) / 2.0f;
  const float rx = (maxX - minX) / 2.0f, ry = (maxY - minY) / 2.0f;
  // An axis of zero half range counts as 0, so a point is never pulled in along it.
  const float nx = rx == 0.0f ? 0.0f : (p[0] - cx) / rx;
  const float ny = ry == 0.0f ? 0.0f : (p[1] - cy) / ry;
  const float d = nx * nx + ny * ny;
  // The point is drawn towards the centre onto the rim, which is not the nearest rim point. With
  // half ranges 1 and 0.5, (1, 0.5) has d = 2 and moves to (0.707, 0.354).
  if (d > 1.0f) {
    const float len = std::sqrt(d);
    p[0] = cx + nx / len * rx;
    p[1] = cy + ny / len * ry;
    return 1;
  }
  // What remains is a point at the centre, two zero ranges, or NaN. It is set to the centre and
  // reported as moved.
  if (d > 0.0f) return 0;
  p[0] = cx;
  p[1] = cy;
  return 1;
}

// Returns 0 and leaves q untouched when nothing had to move; otherwise q is rebuilt from the
// limited values. The twist is compared as a signed wrapped angle, so its limits must be given in
// that form.
int32_t xmathClampSwingTwist(xmathQuaternion* q, const xmathVector* min, const xmathVector* max) {
  xmathVector st;
  xmathQuaternionToSwingTwist(q, &st);
  float swing[2] = {st.x, st.y};
  const int32_t moved = xmathClampToEllipse(swing, min->x, max->x, min->y, max->y);
  float t = st.z;
  if (t < min->z) {
    t = min->z;
  } else if (t > max->z) {
    t = max->z;
  } else if (!moved) {
    return 0;
  }
  const xmathVector clamped = {swing[0], swing[1], t};
  xmathSwingTwistToQuaternion(&clamped, q);
  return 1;
}

// ---- quick series ----

float xmathSinQuick(float a) {
  const float w = xmathWrapAngleSigned(a);
  const float w2 = w * w;
  return w * (1.0f - w2 * (0.16666667f - w2 * (0.0083333333f - w2 * (0.00019841270f - w2 * 2.7557319e-06f))));
}

float xmathCosQuick(float a) {
  const float w = xmathWrapAngleSigned(a);
  const float w2 = w * w;
  // At pi this gives -0.976 instead of -1.
  return 1.0f - w2 * (0.5f - w2 * (0.041666668f - w2 * (0.0013888889f - w2 * 2.4801587e-05f)));
}

float xmathHalfSincQuick(float a) {
  const float w = xmathWrapAngleSigned(a);
  const float w2 = w * w;
  // The series of sin(a / 2) / a, which is 0.5 at a = 0 with no division. At a = 1 it gives
  // 0.47943.
  return 0.5f - w2 * (1.0f / 48.0f - w2 * (1.0f / 3840.0f - w2 * (1.0f / 645120.0f - w2 * (1.0f / 185794560.0f))));
}

// Accurate for small x only: 0.5 gives 0.52359 against 0.52360, but 1 gives 1.317 against 1.571.
// xmathAcosQuick carries the same error.
float xmathAsinQuick(float x) {
  const float x2 = x * x;
  return x * (1.0f + x2 * (0.16666667f + x2 * (0.075000003f + x2 * (15.0f / 336.0f + x2 * 0.030381944f))));
}

float xmathAcosQuick(float x) { return XMATH_PI / 2.0f - xmathAsinQuick(x); }
