// Floating numbers over the world: a number that rings and swells where something happened, and
// a score with its total that rises and fades. Both are general objects drawn in the game's draw.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/main.h"
#include "core/useful.h"
#include "level/pickupuse.h"
#include "psys/gobj.h"
#include "psys/misceffects.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/object.h"

namespace {

constexpr int8_t kNumberGobj = 45, kScoreGobj = 46;
constexpr int32_t kFont = 0x75;
constexpr float kNumberLife = 1.0f, kNumberSwell = 0.15f;
constexpr float kScoreRise = 60.0f, kScoreFade = 0.3f;
constexpr float kTwoPi = 6.2831855f;
// The 512 x 448 screen lies at (1792, 1824) of the projection's 4096 space.
constexpr float kScreenX = 1792.0f, kScreenY = 1824.0f, kScreenW = 512.0f, kScreenH = 448.0f;

// user words: 0 x, 1 y (float bits), 2 timer, 3 value, 4 total, 5 duration, 6 swell factor.
float f(const gobj* g, int i) {
  // The words are raw 32 bits: floats go in and out by their bits, while value and total are
  // stored as integers. A word must be read the way it was written.
  float v;
  std::memcpy(&v, &g->user[i], 4);
  return v;
}
void setF(gobj* g, int i, float v) { std::memcpy(&g->user[i], &v, 4); }

// The point of the current camera's screen a world position falls on; false off screen.
bool screenPoint(const float* world, float* x, float* y) {
  const CAMERA* c = gCurrentCamera;
  if (!c || !world || !std::isfinite(world[0]) || !std::isfinite(world[1]) || !std::isfinite(world[2])) return false;
  const float* m = c->frame[gMatrixBuffer & 1].worldToScreen.m;
  float out[4];
  // Row vector times matrix with an implied w of 1. A projected point of (2048, 2048) ends at
  // (256, 224), the middle of the screen.
  for (int k = 0; k < 4; ++k) out[k] = world[0] * m[k] + world[1] * m[4 + k] + world[2] * m[8 + k] + m[12 + k];
  // A w of zero or less is not in front of the camera, and dividing by it would give a false
  // point.
  if (!(out[3] > 0.0f)) return false;
  *x = out[0] / out[3] - kScreenX;
  *y = out[1] / out[3] - kScreenY;
  return *x >= 0.0f && *x < kScreenW && *y >= 0.0f && *y < kScreenH;
}

// The timer counts down from kNumberLife, so the remaining time drives the drawing.
void numberUpdate(gobj* g) {
  const float t = f(g, 2) - gFrameTime;
  setF(g, 2, t);
  if (t <= 0.0f) gobjKill(g);
}
void numberRender(gobj* g) {
  const float t = f(g, 2), x = f(g, 0), y = f(g, 1);
  // The ring peaks at t = 0.85, is gone from 0.6 to 0.1, and shows again at the very end, growing
  // as t falls.
  const float ring = std::cos((t - 1.85f) * kTwoPi);
  if (ring > 0.0f) miscEffectsDrawSpinningSprite(int32_t(x), int32_t(y), 40.0f * (1.0f - t), ring, 1.0f);
  // The swell factor applies only in the last 0.15 of the life.
  const float scale = t < kNumberSwell ? f(g, 6) : 1.0f;
  char text[16];
  std::snprintf(text, sizeof text, "%d", int32_t(g->user[3]));
  PrintSetFont(kFont);
  PrintSetScale(scale, scale);
  PrintSetAlpha(128);
  PrintX(text, int32_t(x) - PrintGetStringWidth(text) / 2, int32_t(y), 0, nullptr);
  // The print state is shared, so the scale is put back for whatever prints next.
  PrintSetScale(1.0f, 1.0f);
}

// Here the timer counts up. The score rises until the duration is reached, then stands still while
// it fades for 0.3 and is killed.
void scoreUpdate(gobj* g) {
  const float t = f(g, 2) + gFrameTime;
  setF(g, 2, t);
  if (t < f(g, 5)) setF(g, 1, f(g, 1) - kScoreRise * gFrameTime);
  else if (t >= f(g, 5) + kScoreFade) gobjKill(g);
}
void scoreRender(gobj* g) {
  const float t = f(g, 2), duration = f(g, 5);
  // With duration 2 and t = 2.15 the fade is 0.5, an alpha of 64.
  const float fade = t < duration ? 1.0f : std::max(0.0f, 1.0f - (t - duration) / kScoreFade);
  const int32_t value = int32_t(g->user[3]), total = int32_t(g->user[4]);
  // A value of 50 out of 100 gives 1.25; a zero total keeps the plain size.
  const float scale = total != 0 ? 1.0f + float(value) / float(total) * 0.5f : 1.0f;
  char a[16], b[16];
  std::snprintf(a, sizeof a, "+%d", value);
  std::snprintf(b, sizeof b, "/%d", total);
  PrintSetFont(kFont);
  PrintSetScale(scale, scale);
  PrintSetAlpha(int32_t(128.0f * fade));
  const int32_t x = int32_t(f(g, 0)), y = int32_t(f(g, 1));
  // The first part ends at x, where the second begins, so the slash stays put whatever the value's
  // width.
  PrintX(a, x - PrintGetStringWidth(a), y, 0, nullptr);
  PrintX(b, x, y, 0, nullptr);
  PrintSetScale(1.0f, 1.0f);
  PrintSetAlpha(128);
}

}  // namespace

// The position is projected once, here, so the number keeps its place on the screen when the
// camera moves. Off screen, or with no free object, nothing is shown.
void pickupShowNumber(float x, float y, float z, int32_t value) {
  const float world[3] = {x, y, z};
  float sx, sy;
  if (!screenPoint(world, &sx, &sy)) return;
  gobj* g = gobjAlloc();
  if (!g) return;
  g->type = kNumberGobj;
  std::memset(g->user, 0, sizeof g->user);
  setF(g, 0, sx);
  setF(g, 1, sy);
  setF(g, 2, kNumberLife);
  g->user[3] = uint32_t(value);
  setF(g, 6, 1.0f + 0.001f * float(random_int_between(0, 999)));
  g->update = numberUpdate;
  g->render = numberRender;
}

// Null when nothing could be shown. The returned object is killed by scoreUpdate, so the pointer
// must not be kept past that.
gobj* pickupShowScore(const float* position, int32_t value, int32_t total, float duration) {
  float sx, sy;
  if (!screenPoint(position, &sx, &sy)) return nullptr;
  gobj* g = gobjAlloc();
  if (!g) return nullptr;
  g->type = kScoreGobj;
  // This also starts the timer, word 2, at zero.
  std::memset(g->user, 0, sizeof g->user);
  setF(g, 0, sx);
  setF(g, 1, sy);
  g->user[3] = uint32_t(value);
  g->user[4] = uint32_t(total);
  // An unusable duration becomes 0, which skips the rise and goes straight to the fade.
  setF(g, 5, std::isfinite(duration) && duration > 0.0f ? duration : 0.0f);
  g->update = scoreUpdate;
  g->render = scoreRender;
  return g;
}
