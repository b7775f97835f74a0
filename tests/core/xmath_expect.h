/*
 * Supplies tolerance comparisons that return gtest assertion results, so a failed EXPECT_TRUE
 * prints the values involved, and small matrix helpers built on the maths library itself.
 * Tolerances are absolute and inclusive, so a tolerance of 0 demands equal components.
 */
#pragma once
// Comparisons for the maths tests.
#include <gtest/gtest.h>

#include <cmath>

#include "core/xmath.h"

inline testing::AssertionResult VecNear(const xmathVector& a, const xmathVector& b, float tol) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

inline testing::AssertionResult MatNear(const xmathMatrix& a, const xmathMatrix& b, float tol) {
  // The negated <= makes a NaN element fail; a plain > would let it pass.
  for (int i = 0; i < 16; ++i)
    if (!(std::fabs(a.m[i] - b.m[i]) <= tol))
      return testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
  return testing::AssertionSuccess();
}

// q and -q are the same rotation.
inline testing::AssertionResult QuatNear(const xmathQuaternion& a, const xmathQuaternion& b, float tol) {
  const bool same = std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
                    std::fabs(a.w - b.w) <= tol;
  // One sign has to fit all four components; a mix of signs is a different rotation and fails.
  const bool neg = std::fabs(a.x + b.x) <= tol && std::fabs(a.y + b.y) <= tol && std::fabs(a.z + b.z) <= tol &&
                   std::fabs(a.w + b.w) <= tol;
  if (same || neg) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                     << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

inline xmathMatrix Identity() {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  return m;
}

// Rows are four floats apart: Row(m, 2) reads elements 8, 9 and 10.
inline xmathVector Row(const xmathMatrix& m, int r) { return {m.m[r * 4], m.m[r * 4 + 1], m.m[r * 4 + 2]}; }

// (x cross y) dot z gives 1 for a proper rotation and -1 for a mirrored one.
inline float Det3(const xmathMatrix& m) {
  const xmathVector x = Row(m, 0), y = Row(m, 1), z = Row(m, 2);
  xmathVector c;
  xmathCrossProduct(&x, &y, &c);
  return xmathDotProduct(&c, &z);
}
