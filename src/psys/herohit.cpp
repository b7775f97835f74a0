// The hero's hit-effect slot: a general object that counts its seconds down in the effects'
// frame and flashes the hero's body while it runs.
#include "psys/herohit.h"

#include <cmath>
#include <cstring>

#include "core/gamestate.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "psys/gobj.h"

namespace {

constexpr int8_t kHeroHitGobj = 44;
constexpr int32_t kFlashRed = 255, kFlashGreen = 200, kFlashBlue = 160, kFlashSteps = 10;

gobj* gSlot = nullptr;

float left(const gobj* g) {
  float f;
  std::memcpy(&f, &g->user[0], sizeof f);
  return f;
}
void setLeft(gobj* g, float f) { std::memcpy(&g->user[0], &f, sizeof f); }

// The slot's object, unless the pool was cleared under it (mission start).
gobj* slot() {
  if (gSlot && !(gSlot->alive && gSlot->type == kHeroHitGobj)) gSlot = nullptr;
  return gSlot;
}

void flash() {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!hero || !hero->sceneObject) return;
  uint8_t colour[3];
  float elapsed, total;
  if (!levelObjectColourPulse(hero, colour, &elapsed, &total))
    levelObjectStartColourPulse(hero, kFlashRed, kFlashGreen, kFlashBlue, kFlashSteps, 1);
}

void update(gobj* g) {
  const float t = left(g) - gFrameTime;
  setLeft(g, t);
  if (t <= 0.0f) {
    setLeft(g, 0.0f);
    gobjKill(g);
    return;
  }
  flash();
}
void killed(gobj* g) {
  if (gSlot == g) gSlot = nullptr;
}

}  // namespace

void placedHeroHitEffect(float seconds) {
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) return;
  gobj* g = slot();
  if (!g) {
    g = gobjAlloc();
    if (!g) return;
    g->type = kHeroHitGobj;
    g->update = update;
    g->kill = killed;
    gSlot = g;
  }
  setLeft(g, seconds);
  flash();
}

float effectsHeroHitEffectLeft() {
  const gobj* g = slot();
  return g ? left(g) : 0.0f;
}
