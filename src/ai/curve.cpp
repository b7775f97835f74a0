/*
 * Evaluates cubic Hermite segments, with the whole-point and single-axis queries clamping t before
 * they share one blend, and keeps a period timer that a caller advances and consumes by hand.
 */
#include "ai/curve.h"

float hermiteH00(float t) { return 2 * t * t * t - 3 * t * t + 1; }
float hermiteH01(float t) { return 3 * t * t - 2 * t * t * t; }
float hermiteH10(float t) { return t * t * t - 2 * t * t + t; }
float hermiteH11(float t) { return t * t * t - t * t; }

static float clampUnit(float t) { return t < 0 ? 0.0f : (t > 1 ? 1.0f : t); }

// Tangents are scaled by 10 to undo their stored size. At t = 0.5 the ends weigh 0.5 each and the
// stored tangents 1.25 and -1.25.
static float component(const CURVE_NODE* n, float t, int i) {
  return hermiteH00(t) * n->start[i] + hermiteH01(t) * n->end[i] + hermiteH10(t) * 10.0f * n->startTangent[i] +
         hermiteH11(t) * 10.0f * n->endTangent[i];
}

void hermiteCurveGetPoint(const CURVE_NODE* node, float t, float out[3]) {
  t = clampUnit(t);
  for (int i = 0; i < 3; ++i) out[i] = component(node, t, i);
}

float hermiteCurveGetComponent(const CURVE_NODE* node, float t, int32_t axis) {
  // An axis outside 1..3 would index past the point; it answers 0.
  if (axis < 1 || axis > 3) return 0.0f;
  return component(node, clampUnit(t), axis - 1);
}

void timerInit(PERIOD_TIMER* timer, float period) {
  timer->time = 0;
  timer->period = period;
}
void timerAddTime(PERIOD_TIMER* timer, float dt) { timer->time += dt; }
float timerGetTime(const PERIOD_TIMER* timer) { return timer->time; }
void timerConsumePeriod(PERIOD_TIMER* timer) {
  // One call takes off one period: with period 2, time 5 becomes 3, while time 1.5 becomes 0.
  if (timer->period <= timer->time)
    timer->time -= timer->period;
  else
    timer->time = 0;
}
