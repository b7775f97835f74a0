#pragma once
// Cubic Hermite curve segments and period timers, shared by the AI, the director cameras and
// the bosses.
#include <cstdint>

struct ROOM;

// One segment of a curve. The director cameras' data owns the records; the tangents are stored
// at a tenth of their size.
struct CURVE_NODE {
  float start[3];
  float startTangent[3];
  float endTangent[3];
  float end[3];
  float segmentLength;
  CURVE_NODE* next;
  int32_t roomId;
};

struct PERIOD_TIMER {
  float time;
  float period;
};

float hermiteH00(float t);
float hermiteH01(float t);
float hermiteH10(float t);
float hermiteH11(float t);
// The point of the segment at t (t clamped to 0..1).
void hermiteCurveGetPoint(const CURVE_NODE* node, float t, float out[3]);
// One coordinate of it: axis 1 x, 2 y, 3 z; any other axis answers 0.
float hermiteCurveGetComponent(const CURVE_NODE* node, float t, int32_t axis);

void timerInit(PERIOD_TIMER* timer, float period);
void timerAddTime(PERIOD_TIMER* timer, float dt);
float timerGetTime(const PERIOD_TIMER* timer);
// Takes one period off when a whole one has gathered (keeping the overshoot), else drops the time.
void timerConsumePeriod(PERIOD_TIMER* timer);
