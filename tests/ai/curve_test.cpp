// Hermite segments and period timers.
#include <gtest/gtest.h>

#include "ai/curve.h"

namespace {

// The tangents are set on x alone; y and z keep zero tangents.
CURVE_NODE segment(float t0 = 0, float t1 = 0) {
  CURVE_NODE n{};
  n.start[0] = 1, n.start[1] = 2, n.start[2] = 3;
  n.end[0] = 5, n.end[1] = -2, n.end[2] = 7;
  n.startTangent[0] = t0;
  n.endTangent[0] = t1;
  return n;
}

TEST(HermiteCurve, ClampsAndMeetsItsEnds) {
  // Nonzero tangents show that they drop out at the ends, where H10 and H11 are both 0.
  const CURVE_NODE n = segment(0.3f, -0.2f);
  struct Case {
    // A t outside 0 to 1 gives the nearer end, so -0.5 meets the start and 1.7 the end.
    float t;
    float expected[3];
  } cases[] = {{-0.5f, {1, 2, 3}}, {0, {1, 2, 3}}, {1, {5, -2, 7}}, {1.7f, {5, -2, 7}}};
  for (const Case& c : cases) {
    float p[3];
    hermiteCurveGetPoint(&n, c.t, p);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(p[i], c.expected[i]) << c.t << " axis " << i;
      // Components are numbered from 1, so array index i is component i + 1.
      EXPECT_FLOAT_EQ(hermiteCurveGetComponent(&n, c.t, i + 1), c.expected[i]);
    }
  }
  // A component number outside 1 to 3 answers 0.
  EXPECT_EQ(hermiteCurveGetComponent(&n, 0.5f, 0), 0.0f);
  EXPECT_EQ(hermiteCurveGetComponent(&n, 0.5f, 4), 0.0f);
}

TEST(HermiteCurve, MidpointAndTangentsStoredAtATenth) {
  float p[3];
  // Without tangents the midpoint is the mean of the ends: x is (1 + 5) / 2 = 3.
  const CURVE_NODE flat = segment();
  hermiteCurveGetPoint(&flat, 0.5f, p);
  EXPECT_FLOAT_EQ(p[0], 3);
  EXPECT_FLOAT_EQ(p[1], 0);
  EXPECT_FLOAT_EQ(p[2], 5);
  // At 0.5: H10 = 0.125, H11 = -0.125; the stored tangents count ten times.
  const CURVE_NODE bent = segment(0.4f, 0.2f);
  EXPECT_FLOAT_EQ(hermiteCurveGetComponent(&bent, 0.5f, 1), 3 + 0.125f * 4 - 0.125f * 2);
  EXPECT_FLOAT_EQ(hermiteH00(0.25f) + hermiteH01(0.25f), 1.0f);
  EXPECT_FLOAT_EQ(hermiteH10(0.5f), 0.125f);
  EXPECT_FLOAT_EQ(hermiteH11(0.5f), -0.125f);
}

TEST(PeriodTimer, ConsumeKeepsOvershootOrDrops) {
  struct Case {
    float gathered, left;
  } cases[] = {{2.5f, 0.5f}, {1.5f, 0.0f}, {2.0f, 0.0f}, {4.5f, 2.5f}};
  for (const Case& c : cases) {
    PERIOD_TIMER t;
    timerInit(&t, 2.0f);
    EXPECT_EQ(timerGetTime(&t), 0.0f);
    // Two halves show that added time accumulates.
    timerAddTime(&t, c.gathered / 2);
    timerAddTime(&t, c.gathered / 2);
    EXPECT_FLOAT_EQ(timerGetTime(&t), c.gathered);
    timerConsumePeriod(&t);
    EXPECT_FLOAT_EQ(timerGetTime(&t), c.left) << c.gathered;
    EXPECT_EQ(t.period, 2.0f);
  }
}

}  // namespace
