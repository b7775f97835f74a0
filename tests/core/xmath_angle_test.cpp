// Angle arithmetic and the motion profiles, on both sides of every limit.
#include <gtest/gtest.h>

#include <cmath>

#include "core/xmath.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float k2Pi = 6.2831855f;

TEST(XmathAngle, WrapKeepsItsSmallBias) {
  // 0 wraps to just under a full turn, and everything sits about 1.1e-5 below the exact remainder.
  const float zero = xmathWrapAngle(0.0f);
  EXPECT_LT(zero, k2Pi);
  EXPECT_NEAR(zero, k2Pi - 1.1e-5f, 2e-6f);
  struct Case { float a, exact; };
  const Case cases[] = {{1.0f, 1.0f}, {-0.5f, k2Pi - 0.5f}, {7.0f, 7.0f - k2Pi}, {-20.0f, -20.0f + 4 * k2Pi},
                        {100.0f, 100.0f - 15 * k2Pi}};
  for (const Case& c : cases) {
    const float w = xmathWrapAngle(c.a);
    EXPECT_GE(w, 0.0f);
    EXPECT_LT(w, k2Pi);
    EXPECT_NEAR(c.exact - w, 1.1e-5f, 3e-6f) << c.a;
  }
  EXPECT_NEAR(xmathWrapAngleSigned(4.0f), 4.0f - k2Pi, 2e-5f);
  EXPECT_NEAR(xmathWrapAngleSigned(3.0f), 3.0f, 2e-5f);
}

TEST(XmathAngle, Differences) {
  struct Case { float from, to, expected; };
  const Case cases[] = {
      {0.1f, k2Pi - 0.1f, -0.2f},
      {k2Pi - 0.1f, 0.1f, 0.2f},
      {1.0f, 2.0f, 1.0f},
      {2.0f, 1.0f, -1.0f},
      {-3.0f, 3.0f, 6.0f - k2Pi},
      {1.0f, 1.0f + kPi, -kPi},  // a half turn with from < to goes back
      {1.0f + kPi, 1.0f, kPi},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(xmathAngleDifference(c.from, c.to), c.expected, 3e-6f) << c.from << " -> " << c.to;
    EXPECT_NEAR(xmathAngleDistance(c.from, c.to), std::fabs(c.expected), 3e-6f);
  }
}

TEST(XmathAngle, DirectedDifferences) {
  struct Case { float from, to; int32_t direction; float expected; };
  const Case cases[] = {
      {1, 1, 2, k2Pi}, {1, 1, 1, 0},  {1, 1, -1, 0},         {1, 1, -2, -k2Pi},
      {1, 2, 1, 1},    {1, 2, 2, 1},  {1, 2, -1, 1 - k2Pi},  {1, 2, -2, 1 - k2Pi},
      {2, 1, 1, k2Pi - 1},            {2, 1, -1, -1},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(xmathAngleDifferenceDirected(c.from, c.to, c.direction), c.expected, 3e-6f)
        << c.from << " -> " << c.to << " direction " << c.direction;
}

TEST(XmathAngle, LerpAndSnap) {
  // Across zero the short way, and the result is not wrapped.
  EXPECT_NEAR(xmathLerpAngle(k2Pi - 0.1f, 0.1f, 0.5f), k2Pi, 2e-5f);
  EXPECT_NEAR(xmathLerpAngle(1.0f, 2.0f, 0.25f), 1.25f, 2e-5f);
  struct Case { float a; int32_t n; float expected; };
  const Case cases[] = {{0.2f, 4, 0}, {-0.2f, 4, 0}, {0.9f, 4, kPi / 2}, {3.0f, 4, kPi}, {-1.0f, 4, 3 * kPi / 2},
                        {1.1f, 3, 2 * kPi / 3}, {1.0f, 3, 0}, {0.5f, 8, kPi / 4}};
  for (const Case& c : cases) EXPECT_NEAR(xmathSnapAngle(c.a, c.n), c.expected, 2e-6f) << c.a << " / " << c.n;
}

TEST(XmathAngle, TurnTowardsByMode) {
  float speed = 5.0f;
  EXPECT_EQ(xmathTurnAngleTowards(&speed, 2.5f, 1.0f, 1, XMATH_FLOAT_MAX, XMATH_FLOAT_MAX, 0.1f, 2, nullptr, nullptr),
            2.5f);
  EXPECT_EQ(speed, 0.0f);
  // Mode 2 turns the short way across zero and wraps; mode 3 works on plain numbers.
  struct Case { int32_t mode; float target, current; float sign; };
  const Case cases[] = {{2, 0.2f, k2Pi - 0.2f, 1}, {2, k2Pi - 0.2f, 0.2f, -1}, {0, 0.2f, 0.4f, 1},
                        {1, 0.4f, 0.2f, -1},       {3, 10.0f, 1.0f, 1},        {3, -10.0f, 1.0f, -1}};
  for (const Case& c : cases) {
    speed = 0.0f;
    float braking = -1, cruise = -1;
    const float r = xmathTurnAngleTowards(&speed, c.target, c.current, 2.0f, 4.0f, 4.0f, 0.1f, c.mode, &braking, &cruise);
    const float moved = c.mode == 3 ? r - c.current : xmathAngleDifference(c.current, r);
    EXPECT_NEAR(std::fabs(moved), 0.5f * 4.0f * 0.01f, 3e-5f) << "mode " << c.mode;  // wrap bias
    EXPECT_GT(moved * c.sign, 0.0f) << "mode " << c.mode;
    EXPECT_GT(speed * c.sign, 0.0f);
    if (c.mode != 3) {
      EXPECT_GE(r, 0.0f);
      EXPECT_LT(r, k2Pi);
    }
    EXPECT_GE(braking, 0.0f);
  }
  speed = 0.0f;
  EXPECT_NEAR(xmathTurnAngleTowards(&speed, 50.0f, 1.0f, 100.0f, 1e6f, 1e6f, 10.0f, 3, nullptr, nullptr), 50.0f, 1e-3f);
}

TEST(XmathMotion, SegmentWithinAndBeyondTheTimeLeft) {
  float speed = 0.0f, left = 1.0f;
  EXPECT_FLOAT_EQ(xmathMoveSegment(&speed, 2.0f, 2.0f, 0.0f, &left), 0.5f);  // cut at half way
  EXPECT_FLOAT_EQ(speed, 1.0f);
  EXPECT_EQ(left, 0.0f);
  speed = 0.0f, left = 3.0f;
  EXPECT_FLOAT_EQ(xmathMoveSegment(&speed, 2.0f, 2.0f, 0.0f, &left), 2.0f);
  EXPECT_FLOAT_EQ(speed, 2.0f);
  EXPECT_FLOAT_EQ(left, 1.0f);
  speed = 0.0f, left = 3.0f;
  EXPECT_FLOAT_EQ(xmathMoveSegment(&speed, 2.0f, 2.0f, 2.25f, &left), 2.25f);  // the given distance wins
}

struct Profile {
  float speed, distance, maxSpeed, accel, decel;
};

// Runs a profile frame by frame; returns the distance covered and the largest speed seen.
void runFrames(Profile p, int frames, float dt, float* covered, float* peak, float* endSpeed) {
  float speed = p.speed, done = 0.0f, top = std::fabs(p.speed);
  for (int k = 0; k < frames; ++k) {
    const float step = xmathMoveTowardsAccelDecel(&speed, p.distance - done, p.maxSpeed, p.accel, p.decel, dt,
                                                  nullptr, nullptr);
    ASSERT_TRUE(std::isfinite(step)) << "frame " << k;
    ASSERT_TRUE(std::isfinite(speed)) << "frame " << k;
    done += step;
    top = std::fmax(top, std::fabs(speed));
  }
  *covered = done;
  *peak = top;
  *endSpeed = speed;
}

TEST(XmathMotion, AccelCruiseDecelInOneLongStep) {
  float speed = 0.0f, braking = -1, cruise = -1;
  EXPECT_EQ(xmathMoveTowardsAccelDecel(&speed, 10.0f, 2.0f, 1.0f, 1.0f, 100.0f, &braking, &cruise), 10.0f);
  EXPECT_EQ(speed, 0.0f);
  EXPECT_EQ(cruise, 2.0f);
  EXPECT_EQ(braking, 5.0f);
  // Too short to reach the maximum: the peak is 1.
  speed = 0.0f;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 1.0f, 2.0f, 1.0f, 1.0f, 100.0f, &braking, &cruise), 1.0f);
  EXPECT_EQ(speed, 0.0f);
  EXPECT_FLOAT_EQ(braking, 1.0f);
  EXPECT_FLOAT_EQ(cruise, 1.0f);
  // The mirror image.
  speed = 0.0f;
  EXPECT_EQ(xmathMoveTowardsAccelDecel(&speed, -10.0f, 2.0f, 1.0f, 1.0f, 100.0f, &braking, &cruise), -10.0f);
  EXPECT_LE(speed, 0.0f);
  EXPECT_EQ(braking, 5.0f);
  // Short steps: after one second of acceleration the speed is 1 and 0.5 is covered.
  speed = 0.0f;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 10.0f, 2.0f, 1.0f, 1.0f, 1.0f, nullptr, nullptr), 0.5f);
  EXPECT_FLOAT_EQ(speed, 1.0f);
  speed = 0.0f;
  EXPECT_FLOAT_EQ(xmathMoveTowards(&speed, -10.0f, 2.0f, 1.0f, 1.0f, &braking), -0.5f);
  EXPECT_FLOAT_EQ(speed, -1.0f);
}

TEST(XmathMotion, OverSpeedAndBackUpPhases) {
  // Over the maximum: brake to it first (3 -> 2 at 1/s covers 2.5 in the first second).
  float speed = 3.0f, cruise = -1, braking = -1;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 20.0f, 2.0f, 1.0f, 1.0f, 1.0f, &braking, &cruise), 2.5f);
  EXPECT_FLOAT_EQ(speed, 2.0f);
  EXPECT_FLOAT_EQ(cruise, 1.0f);
  // Moving away from the goal: brake to 0 first, going backwards meanwhile.
  speed = -1.0f;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 5.0f, 2.0f, 1.0f, 1.0f, 1.0f, &braking, &cruise), -0.5f);
  EXPECT_FLOAT_EQ(speed, 0.0f);
  EXPECT_FLOAT_EQ(cruise, 1.0f + 2.0f);
  // Both over a long step still end at rest exactly on the goal.
  for (float start : {3.0f, -1.0f, 1.0f}) {
    speed = start;
    EXPECT_NEAR(xmathMoveTowardsAccelDecel(&speed, 20.0f, 2.0f, 1.0f, 1.0f, 100.0f, nullptr, nullptr), 20.0f, 1e-5f);
    EXPECT_EQ(speed, 0.0f);
  }
  // Too fast to stop in time: it brakes at once and overshoots.
  speed = 4.0f;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 1.0f, 5.0f, 1.0f, 1.0f, 100.0f, nullptr, nullptr), 8.0f);
  EXPECT_EQ(speed, 0.0f);
}

TEST(XmathMotion, FrameByFrameArrivesWithinTheLimits) {
  const Profile profiles[] = {
      {0, 10, 2, 1, 1}, {0, -10, 2, 1, 1}, {0, 1, 2, 1, 1}, {3, 20, 2, 1, 1}, {-1, 5, 2, 1, 1},
      {0, 6, 3, 2, 0.5f}, {0, 6, 3, 0.5f, 2}, {1.5f, 4, 1, 3, 3},
      // A rate of 0 where the other is not: that change happens at once.
      {0, 6, 3, 0, 2}, {0, 6, 3, 2, 0}, {2, -6, 3, 0, 1}, {0, -6, 3, 1, 0},
  };
  for (const Profile& p : profiles) {
    float covered, peak, endSpeed;
    runFrames(p, 60 * 30, 1.0f / 60.0f, &covered, &peak, &endSpeed);
    EXPECT_NEAR(covered, p.distance, 1e-3f) << p.speed << " " << p.distance << " " << p.accel << " " << p.decel;
    EXPECT_NEAR(endSpeed, 0.0f, 1e-3f);
    EXPECT_LE(peak, std::fmax(p.maxSpeed, std::fabs(p.speed)) + 1e-4f);
  }
}

TEST(XmathMotion, ZeroRates) {
  // Both 0: the speed is kept.
  float speed = 1.5f;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 10.0f, 2.0f, 0.0f, 0.0f, 2.0f, nullptr, nullptr), 3.0f);
  EXPECT_EQ(speed, 1.5f);
  // No acceleration limit: straight to the maximum, cruise, then brake (10 = 2 * 4 + 2).
  float braking = -1, cruise = -1;
  speed = 0.0f;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 10.0f, 2.0f, 0.0f, 1.0f, 1.0f, &braking, &cruise), 2.0f);
  EXPECT_FLOAT_EQ(speed, 2.0f);
  EXPECT_EQ(cruise, 0.0f);
  EXPECT_FLOAT_EQ(braking, 4.0f);
  // No deceleration limit: accelerate, cruise, and stop dead on the goal.
  speed = 0.0f;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 10.0f, 2.0f, 1.0f, 0.0f, 100.0f, &braking, &cruise), 10.0f);
  EXPECT_EQ(speed, 0.0f);
  EXPECT_FLOAT_EQ(braking, 2.0f + 4.0f);
  // Short of the maximum with no braking limit: accelerate the whole way, peak sqrt(2 a D).
  speed = 0.0f;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 2.0f, 5.0f, 1.0f, 0.0f, 100.0f, &braking, &cruise), 2.0f);
  EXPECT_FLOAT_EQ(braking, 2.0f);
  // Over the maximum or backing up with no braking limit: the speed changes at once.
  speed = 4.0f;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 20.0f, 2.0f, 1.0f, 0.0f, 1.0f, nullptr, nullptr), 2.0f);
  EXPECT_FLOAT_EQ(speed, 2.0f);
  speed = -4.0f;
  EXPECT_FLOAT_EQ(xmathMoveTowardsAccelDecel(&speed, 20.0f, 2.0f, 1.0f, 0.0f, 1.0f, nullptr, nullptr), 0.5f);
  EXPECT_FLOAT_EQ(speed, 1.0f);
}

TEST(XmathMotion, HugeRatesStayFinite) {
  // One rate at the largest float (an "instant" tuning) where the maximum is out of reach.
  struct Case { float a, b; };
  const Case cases[] = {{XMATH_FLOAT_MAX, 1.0f}, {1.0f, XMATH_FLOAT_MAX}, {XMATH_FLOAT_MAX, XMATH_FLOAT_MAX}};
  for (const Case& c : cases) {
    float speed = 0.0f, braking = -1, cruise = -1;
    const float moved = xmathMoveTowardsAccelDecel(&speed, 2.0f, 100.0f, c.a, c.b, 100.0f, &braking, &cruise);
    EXPECT_NEAR(moved, 2.0f, 1e-5f) << c.a << " " << c.b;
    EXPECT_EQ(speed, 0.0f);
    EXPECT_TRUE(std::isfinite(braking));
    EXPECT_TRUE(std::isfinite(cruise));
  }
}

TEST(XmathMotion, AccelerateToSpeed) {
  struct Case { float speed, target, a, b, dt; float covered, endSpeed, stopping; };
  const Case cases[] = {
      {0, 2, 1, 1, 1, 0.5f, 1, 1.0f},             // accelerating, cut short
      {0, 2, 1, 1, 3, 4, 2, 6},                   // accelerate 2 s (2), cruise 1 s (2); stopping adds 2
      {3, 1, 1, 2, 2, 3, 1, 3.25f},               // brake 1 s (2), then cruise 1 s (1)
      {1, -1, 1, 1, 2, 0, -1, -0.5f},             // reverse: brake 1 s (0.5), accelerate 1 s (-0.5)
      {-2, -1, 1, 2, 1, -1.25f, -1, -1.5f},       // mirrored: brake 0.5 s (0.75), cruise 0.5 s
      {0, 2, 0, 1, 1, 2, 2, 4},                   // unlimited acceleration: at 2 at once
      {3, 1, 1, 0, 1, 1, 1, 1},                   // unlimited braking: at 1 at once, stops at once
      {1.5f, 4, 0, 0, 2, 3, 1.5f, 3},             // no rate at all: the speed is kept
  };
  for (const Case& c : cases) {
    float speed = c.speed, stopping = -99;
    EXPECT_FLOAT_EQ(xmathAccelerateToSpeed(&speed, c.target, c.a, c.b, c.dt, &stopping), c.covered)
        << c.speed << " -> " << c.target;
    EXPECT_FLOAT_EQ(speed, c.endSpeed);
    EXPECT_FLOAT_EQ(stopping, c.stopping);
  }
}

TEST(XmathMotion, LargerStoppingDistance) {
  EXPECT_FLOAT_EQ(xmathLargerStoppingDistance(2, -3, 1), -4.5f);
  EXPECT_FLOAT_EQ(xmathLargerStoppingDistance(2, -2, 1), 2.0f);  // the first on a tie
  EXPECT_FLOAT_EQ(xmathLargerStoppingDistance(-4, 1, 2), -4.0f);
  EXPECT_EQ(xmathLargerStoppingDistance(3, 1, 0), 0.0f);  // unlimited braking stops at once
}

TEST(XmathMotion, NextSpeedForDistance) {
  struct Case { float v, D, vE, V, step; float expected, ratio; };
  const Case cases[] = {
      {0, 10, 0, 2, 0.5f, 0.5f, 5.0f},        // far away: speed up by a whole step
      {1.8f, 10, 0, 2, 0.5f, 2.0f, 3.02f},    // at most to the maximum
      {2, 1, 0, 2, 0.5f, 1.5f, -1.5f},        // close: slow down by a whole step
      {1, 1.5f, 0, 2, 0.5f, 0.625f, -0.75f},  // slow down by part of a step
      {0.2f, 0.1f, 0, 2, 0.5f, 0.035f, -0.33f},  // nearly there
      {0, -10, 0, 2, 0.5f, -0.5f, 5.0f},      // the mirror image
      // Singular inputs give a usable speed: no step keeps it, an end speed equal to the
      // maximum heads for that speed.
      {1, 10, 0, 2, 0.0f, 1.0f, 0.0f},
      {0.5f, 10, 2, 2, 0.25f, 0.75f, 1.0f},
      {3.0f, 10, 2, 2, 0.25f, 2.75f, -1.0f},
      {2.0f, 10, 2, 2, 0.25f, 2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const float next = xmathNextSpeedForDistance(c.v, c.D, c.vE, c.V, c.step);
    EXPECT_NEAR(next, c.expected, 1e-5f) << c.v << " " << c.D << " " << c.vE << " " << c.V << " " << c.step;
    float ratio = -99;
    EXPECT_NEAR(xmathNextSpeedForDistanceRatio(c.v, c.D, c.vE, c.V, c.step, &ratio), std::fmin(c.expected, c.V), 1e-5f);
    EXPECT_NEAR(ratio, c.ratio, 1e-4f);
  }
  // The ratio form also keeps a falling speed within the maximum.
  float ratio;
  EXPECT_FLOAT_EQ(xmathNextSpeedForDistanceRatio(5.0f, 0.5f, 3.0f, 2.0f, 0.5f, &ratio), 2.0f);
}
}  // namespace
