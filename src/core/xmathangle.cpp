// Angle arithmetic and one-dimensional motion profiles (see xmath.h).
#include "core/xmath.h"

#include <algorithm>
#include <cmath>

// ---- angles ----

float xmathWrapAngle(float a) {
  // Sum and remainder in extended precision with the single-precision constants: the small
  // bias this gives (80 pi stored is a little under 40 times 2 pi stored) is relied on.
  const long double sum = static_cast<long double>(a) + static_cast<long double>(XMATH_80PI);
  return static_cast<float>(std::fmod(sum, static_cast<long double>(XMATH_2PI)));
}

float xmathWrapAngleSigned(float a) {
  const float w = xmathWrapAngle(a);
  return w > XMATH_PI ? w - XMATH_2PI : w;
}

namespace {
// The shortest of d and its alternative a full turn the other way; on an exact half turn
// the alternative wins.
float shortestTurn(float f, float g) {
  const float d = g - f;
  const float alt = f < g ? d - XMATH_2PI : d + XMATH_2PI;
  return std::fabs(alt) <= std::fabs(d) ? alt : d;
}
}  // namespace

float xmathAngleDifference(float from, float to) { return shortestTurn(xmathWrapAngle(from), xmathWrapAngle(to)); }

float xmathAngleDistance(float a, float b) { return std::fabs(xmathAngleDifference(a, b)); }

float xmathAngleDifferenceDirected(float from, float to, int32_t direction) {
  const float f = xmathWrapAngle(from), g = xmathWrapAngle(to);
  const float d = g - f;
  switch (direction) {
    case 1: return g >= f ? d : d + XMATH_2PI;
    case 2: return g > f ? d : d + XMATH_2PI;
    case -1: return g <= f ? d : d - XMATH_2PI;
    default: return g < f ? d : d - XMATH_2PI;  // -2
  }
}

float xmathLerpAngle(float a, float b, float t) {
  const float f = xmathWrapAngle(a);
  return f + t * shortestTurn(f, xmathWrapAngle(b));
}

float xmathSnapAngle(float a, int32_t n) {
  const float k = XMATH_2PI / float(n);
  return std::trunc(xmathWrapAngle(a + k / 2.0f) / k) * k;
}

float xmathTurnAngleTowards(float* speed, float target, float current, float maxSpeed, float acceleration,
                            float deceleration, float dt, int32_t mode, float* timeToBraking, float* timeToCruise) {
  if (acceleration == XMATH_FLOAT_MAX && deceleration == XMATH_FLOAT_MAX) {
    *speed = 0.0f;
    return target;
  }
  float difference;
  switch (mode) {
    case 3: difference = target - current; break;
    case 2: difference = xmathAngleDifference(current, target); break;
    case 0: difference = xmathAngleDifferenceDirected(current, target, 1); break;
    default: difference = xmathAngleDifferenceDirected(current, target, -1); break;
  }
  const float moved = xmathMoveTowardsAccelDecel(speed, difference, maxSpeed, acceleration, deceleration, dt,
                                                 timeToBraking, timeToCruise);
  const float result = current + moved;
  return mode == 3 ? result : xmathWrapAngle(result);
}

// ---- motion profiles ----
//
// A rate of exactly 0 where the other rate is not 0 stands for an unlimited rate: that change
// of speed takes no time and covers no distance. (Both rates 0 keeps the speed as it is.)

namespace {
// Time to change speed by dv at rate r; 0 for an unlimited (zero) rate.
float phaseTime(float dv, float r) { return r == 0.0f ? 0.0f : dv / r; }
}  // namespace

float xmathMoveSegment(float* speed, float endSpeed, float duration, float distance, float* timeLeft) {
  const float v0 = *speed;
  if (duration < *timeLeft) {
    const float covered = distance != 0.0f ? distance : (v0 + endSpeed) * duration / 2.0f;
    *speed = endSpeed;
    *timeLeft -= duration;
    return covered;
  }
  const float t = *timeLeft;
  const float v = v0 + (endSpeed - v0) * t / duration;
  *speed = v;
  *timeLeft = 0.0f;
  return (v + v0) * t / 2.0f;
}

float xmathAccelerateToSpeed(float* speed, float targetSpeed, float acceleration, float deceleration, float dt,
                             float* stoppingDistance) {
  if (acceleration == 0.0f && deceleration == 0.0f) {
    const float covered = *speed * dt;
    if (stoppingDistance) *stoppingDistance = covered;
    return covered;
  }
  const bool mirrored = *speed < 0.0f;
  const float sign = mirrored ? -1.0f : 1.0f;
  float v = *speed * sign;
  const float target = targetSpeed * sign;
  float tBrakeToZero = 0.0f, tBrake = 0.0f, tAccel = 0.0f;
  bool braking = false, toZero = false;
  if (v <= target || v == 0.0f) {
    tAccel = phaseTime(std::fabs(target - v), acceleration);
  } else if (target >= 0.0f) {
    braking = true;
    tBrake = phaseTime(v - target, deceleration);
  } else {
    braking = toZero = true;
    tBrakeToZero = phaseTime(v, deceleration);
    tAccel = phaseTime(-target, acceleration);
  }
  const float cruise = std::max(0.0f, dt - tBrakeToZero - tBrake - tAccel);
  float left = dt;
  float covered = 0.0f;
  if (braking && left > 0.0f) {
    if (toZero)
      covered += xmathMoveSegment(&v, 0.0f, tBrakeToZero, 0.0f, &left);
    else
      covered += xmathMoveSegment(&v, target, tBrake, 0.0f, &left);
  }
  if (left > 0.0f) covered += xmathMoveSegment(&v, target, tAccel, 0.0f, &left);
  if (left > 0.0f) covered += xmathMoveSegment(&v, target, cruise, 0.0f, &left);
  if (stoppingDistance) {
    const float stop = deceleration == 0.0f ? 0.0f : v * std::fabs(v) / (2.0f * deceleration);
    *stoppingDistance = (covered + stop) * sign;
  }
  *speed = v * sign;
  return covered * sign;
}

float xmathLargerStoppingDistance(float firstSpeed, float secondSpeed, float deceleration) {
  if (deceleration == 0.0f) return 0.0f;  // an unlimited deceleration stops at once
  const float d1 = firstSpeed * std::fabs(firstSpeed) / (2.0f * deceleration);
  const float d2 = secondSpeed * std::fabs(secondSpeed) / (2.0f * deceleration);
  return std::fabs(d2) > std::fabs(d1) ? d2 : d1;
}

float xmathMoveTowardsAccelDecel(float* speed, float distance, float maxSpeed, float acceleration, float deceleration,
                                 float dt, float* timeToBraking, float* timeToCruise) {
  const float a = acceleration, b = deceleration, V = maxSpeed;
  if (a == 0.0f && b == 0.0f) return dt * *speed;
  const float sign = distance < 0.0f ? -1.0f : 1.0f;
  const float D = distance * sign;
  const float v0 = *speed * sign;
  float v = v0;

  // Braking a speed above the maximum, or one that points away from the goal.
  bool overSpeed = false, backUp = false;
  float tO = 0.0f, dO = 0.0f, tB = 0.0f, dB = 0.0f;
  if (v >= 0.0f && v > V) {
    overSpeed = true;
    tO = phaseTime(v - V, b);
    dO = (v + V) * tO / 2.0f;
    v = V;
  } else if (v < 0.0f) {
    backUp = true;
    tB = phaseTime(-v, b);
    dB = v * tB / 2.0f;
    v = 0.0f;
  }

  const float R = D - dO - dB;
  float tA = std::max(0.0f, phaseTime(V - v, a));
  float dA = (v + V) * tA / 2.0f;
  float tD = phaseTime(V, b);
  float dD = V * tD / 2.0f;
  float P, tC = 0.0f, dC = 0.0f;
  if (dA + dD <= R) {
    P = V;
    dC = R - dA - dD;
    tC = V != 0.0f ? dC / V : 0.0f;
  } else {
    tD = phaseTime(v, b);
    dD = v * tD / 2.0f;
    if (dD < R) {
      float p2;
      if (a == 0.0f)
        p2 = 2.0f * b * R;  // jump at once to the speed that brakes to rest at the goal
      else if (b == 0.0f)
        p2 = 2.0f * a * R + v * v;  // accelerate all the way and stop at once
      else
        p2 = (2.0f * a * b * R + b * v * v) / (a + b);
      // Rates near the largest float overflow the products; the same peak divided through
      // by a * b stays finite.
      if (!std::isfinite(p2)) p2 = (2.0f * R + v * v / a) / (1.0f / a + 1.0f / b);
      P = p2 == 0.0f ? 0.0f : std::sqrt(p2);
      tA = phaseTime(P - v, a);
      dA = (v + P) * tA / 2.0f;
      tD = phaseTime(P, b);
      dD = P * tD / 2.0f;
    } else {
      tA = 0.0f;
      dA = 0.0f;
      P = v;
    }
  }
  if (timeToCruise) *timeToCruise = tA + tO + tB;
  if (timeToBraking) *timeToBraking = tC + tA + tO + tB;

  // Run the phases within dt. A phase of zero duration that is reached changes the speed at
  // once (with positive rates this only happens when the speed is already its end speed).
  float cur = v0;
  float left = dt;
  float covered = 0.0f;
  auto phase = [&](float duration, float endSpeed, float dist) {
    if (!(left > 0.0f)) return;
    if (duration == 0.0f) {
      cur = endSpeed;
      return;
    }
    covered += xmathMoveSegment(&cur, endSpeed, duration, dist, &left);
  };
  if (overSpeed) phase(tO, V, dO);
  if (backUp) phase(tB, 0.0f, dB);
  phase(tA, P, dA);
  if (tC != 0.0f) phase(tC, P, dC);
  phase(tD, 0.0f, dD);
  *speed = cur * sign;
  return covered * sign;
}

float xmathMoveTowards(float* speed, float distance, float maxSpeed, float rate, float dt, float* timeToBraking) {
  return xmathMoveTowardsAccelDecel(speed, distance, maxSpeed, rate, rate, dt, timeToBraking, nullptr);
}

namespace {
// The stepping of the two next-speed helpers, in the mirrored frame where distance >= 0.
float nextSpeed(float v, float D, float vE, float V, float step, float* ratio) {
  float r;
  if (step == 0.0f) {
    r = 0.0f;  // no step: the speed stays (within the maximum)
  } else if (V == vE) {
    // Arriving at the maximum speed: head for it.
    r = v < V ? 1.0f : (v > V ? -1.0f : 0.0f);
  } else {
    r = (D + (v * v - vE * vE + 2.0f * V * (vE - v)) / (2.0f * step)) / (V - vE);
  }
  if (ratio) *ratio = r;
  if (r >= 0.0f) return std::min(v + step * std::min(r, 1.0f), V);
  return std::max(v - step * std::min(-r, 1.0f), vE);
}
}  // namespace

float xmathNextSpeedForDistance(float speed, float distance, float endSpeed, float maxSpeed, float step) {
  const float sign = distance < 0.0f ? -1.0f : 1.0f;
  return nextSpeed(speed * sign, distance * sign, endSpeed * sign, maxSpeed, step, nullptr) * sign;
}

float xmathNextSpeedForDistanceRatio(float speed, float distance, float endSpeed, float maxSpeed, float step,
                                     float* ratio) {
  const float sign = distance < 0.0f ? -1.0f : 1.0f;
  const float v = nextSpeed(speed * sign, distance * sign, endSpeed * sign, maxSpeed, step, ratio);
  return std::min(v, maxSpeed) * sign;
}
