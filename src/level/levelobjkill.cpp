// What happens to a level object destroyed in play, caught in a blast or dropped: the once-only
// kill, the delayed kills of a chain of blasts, the camera shake, the knock-back of characters,
// props resting on props, and the tumbling fall that ends when the object lands upright.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/height.h"
#include "ai/unistate.h"
#include "collision/collide.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "psys/gobj.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"

extern int32_t gSensesState;

namespace {

constexpr uint32_t kDying = 1u << 15;       // stateFlags: a kill is pending or has run
constexpr uint32_t kKilledByHero = 1u << 11;
constexpr uint32_t kLooseProp = 1u << 1;    // flags

bool destroyedObject(const LEVEL_OBJECT* o) { return o->linkWord & LOBJ_LINK_DESTROYED; }

uint32_t classWord(const LEVEL_OBJECT* o, uint32_t offset) {
  uint32_t w = 0;
  if (o->classDef) std::memcpy(&w, static_cast<const uint8_t*>(o->classDef) + offset, sizeof w);
  return w;
}
float classFloat(const LEVEL_OBJECT* o, uint32_t offset) {
  float f = 0;
  if (o->classDef) std::memcpy(&f, static_cast<const uint8_t*>(o->classDef) + offset, sizeof f);
  return f;
}
// The mission object's flag word (bit 0: destroyed), or null.
uint8_t* missionFlags(LEVEL_OBJECT* o) { return static_cast<uint8_t*>(o->missionObject); }

const COLLISION_DEF* defOf(const LEVEL_OBJECT* o) {
  return o && o->sceneObject && o->sceneObject->model ? collisionDefFind(o->sceneObject->model) : nullptr;
}
float randomIn(float r) { return float(ranrot_float(-r, r)); }

xmathMatrix& thisFrame(SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
xmathMatrix& lastFrame(SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }

xmathVector cross(const xmathVector& a, const xmathVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
xmathVector unit(xmathVector v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? xmathVector{v.x / l, v.y / l, v.z / l} : v;
}

// The delayed kill's general object: the object in the buffer, the delay in user[0].
struct DELAYED_KILL {
  LEVEL_OBJECT* object;
  LEVEL_OBJECT* attacker;
  LEVEL_OBJECT* source;
  float delay;
  float damage;
};
void delayedKillUpdate(gobj* g) {
  DELAYED_KILL* k = static_cast<DELAYED_KILL*>(g->buffer);
  if (!k || destroyedObject(k->object)) {
    gobjKill(g);
    return;
  }
  k->delay -= gFrameTime;
  if (k->delay > 0.0f) return;
  k->object->stateFlags &= ~kDying;
  levelObjectKill(k->object, k->attacker, k->source, k->damage, 13);
  gobjKill(g);
}

}  // namespace

int32_t levelObjectDestroyable(const LEVEL_OBJECT* o) {
  return o && o->objClass == 1 && (classWord(o, 24) || classWord(o, 60));
}

void levelObjectKillShake(LEVEL_OBJECT* o, float radius) {
  CAMERA* cam = gCurrentCamera;
  if (!cam || !cam->object || !o->sceneObject) return;
  const float r1 = radius * 2.5f, r2 = 1.5f * r1;
  const xmathMatrix& a = lastFrame(o->sceneObject);
  const xmathMatrix& b = lastFrame(cam->object);
  const float dx = a.m[12] - b.m[12], dy = a.m[13] - b.m[13], dz = a.m[14] - b.m[14];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  float f;
  if (d <= r1) f = 1.0f;
  else if (d < r2) f = 1.0f - (d - r1) / (r2 - r1);
  else return;
  cameraSetLoopingShake(cam, 2.5f * f, 2);
}

void levelObjectKill(LEVEL_OBJECT* o, LEVEL_OBJECT* attacker, LEVEL_OBJECT* source, float damage, int32_t trigger) {
  if (!o) return;
  uint8_t* mflags = missionFlags(o);
  if ((mflags && (mflags[0] & 1)) || (o->stateFlags & kDying)) return;
  o->stateFlags |= kDying;
  bool sound = true, explode = true, replaced = false;
  float radius = o->blastRadius;
  if (o->objClass == 1) {
    sound = classWord(o, 24) != 0;
    explode = classWord(o, 60) != 0;
    radius = explode && !sound ? -1.0f : classFloat(o, 72);
    if (mflags) mflags[0] |= 1;
    scriptClearTriggerResult(&gScriptExecutor);
    scriptFireTrigger(&gScriptExecutor, trigger, o->missionEntry);
    replaced = levelObjectSwapToDamagedModel(o, 1) != 0;
  }
  if (attacker && attacker == gPlayerLevelObject) o->stateFlags |= kKilledByHero;
  if (!replaced) levelObjectDropStacked(o, nullptr, o->floorHeight, 1);
  o->health = 0.0f;
  aiDropCarriedItemsOnDamage(o, 1);
  if (o->behaviourFlags & (1u << 13)) levelObjectKillShake(o, radius);
  effectsExplodeObject(o, source, sound, explode, o->blastRadius, radius, damage);
  if (o->stateFlags & (1u << 5)) doorBlastInRadius(o, radius);
}

void levelObjectKillDelayed(LEVEL_OBJECT* o, LEVEL_OBJECT* attacker, LEVEL_OBJECT* source, float delay, float damage) {
  if (!o) return;
  o->stateFlags |= kDying;
  gobj* g = gobjAlloc();
  if (!g) return;
  DELAYED_KILL* k = static_cast<DELAYED_KILL*>(std::calloc(1, sizeof(DELAYED_KILL)));
  *k = {o, attacker, source, delay, damage};
  g->buffer = k;
  g->update = delayedKillUpdate;
}

void levelObjectBlastKnock(LEVEL_OBJECT* c, const xmathVector* point, float damage, int32_t) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (gPlayerInvulnerable && hero && (c == hero || (hero->ai && c == hero->ai->holding))) return;
  if (c->ai && c->ai->holding) UniState_HeroReleaseGrab(c);
  if (c->flags & (1u << 23)) return;
  if (!(c->behaviourFlags & (1u << 10))) pickupApplyDamage(c, nullptr, damage, 0, point);
  c->worldFlags &= ~(1u << 17);
}

void levelObjectApplyBlast(int32_t room, LEVEL_OBJECT* source, const xmathVector* point, float radius, float damage) {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (levelObjectRoom(o) != room || o == source || !o->sceneObject) continue;
    if ((o->flags & LOBJ_FROZEN) || destroyedObject(o) || (o->stateFlags & kDying)) continue;
    const xmathMatrix& m = lastFrame(o->sceneObject);
    const float dx = m.m[12] - point->x, dy = m.m[13] - point->y, dz = m.m[14] - point->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(d < radius)) continue;
    if (o->objClass == 1 && (classWord(o, 24) || classWord(o, 60)) && !(o->behaviourFlags & (1u << 14))) {
      const float delay = d * 0.04f + float(effectsRandom() % 1000) * 0.0003f;
      levelObjectKillDelayed(o, nullptr, source, delay, damage);
    } else if (o->objClass == 0) {
      levelObjectBlastKnock(o, point, damage, 0);
    }
  }
}

bool levelObjectIsRestingOn(LEVEL_OBJECT* upper, LEVEL_OBJECT* lower) {
  const COLLISION_DEF* a = defOf(upper);
  const COLLISION_DEF* b = defOf(lower);
  if (!a || !b) return false;
  const xmathMatrix& mu = lastFrame(upper->sceneObject);
  const xmathMatrix& ml = lastFrame(lower->sceneObject);
  const float bottom = mu.m[13] + a->min.y, top = ml.m[13] + b->max.y;
  if (std::fabs(bottom - top) > 0.1f) return false;
  const float dx = mu.m[12] - ml.m[12], dz = mu.m[14] - ml.m[14];
  float ru = 0, rl = 0;
  modelBoundingRadius(upper->sceneObject->model, ru);
  modelBoundingRadius(lower->sceneObject->model, rl);
  const float reach = 0.7f * (ru + rl);
  return std::sqrt(dx * dx + dz * dz) < reach;
}

int32_t levelObjectDropStacked(LEVEL_OBJECT* o, LEVEL_OBJECT* excluded, float height, int32_t search) {
  const int32_t room = levelObjectRoom(o);
  LEVEL_OBJECT* support = nullptr;
  if (search)
    for (LEVEL_OBJECT* s = gLevelObjectList; s; s = s->next)
      if (s != o && levelObjectRoom(s) == room && levelObjectIsRestingOn(o, s)) support = s;
  int32_t dropped = 0;
  for (LEVEL_OBJECT* p = gLevelObjectList; p; p = p->next) {
    if (p == o || p == excluded || levelObjectRoom(p) != room || !(p->flags & kLooseProp)) continue;
    if (!(p->grabLink == o || levelObjectIsRestingOn(p, o))) continue;
    const int32_t above = levelObjectDropStacked(p, nullptr, height, 0);
    levelObjectStartFall(p, height, above, 2.0f, 0);
    p->grabLink = support;
    dropped += 1 + above;
  }
  return dropped;
}

FALL_RECORD* levelObjectMakeFallRecord(SCENE_OBJECT* so, const float rates[3], float speed, int32_t upright,
                                       const float* target) {
  LEVEL_OBJECT* o = so->levelObject;
  const COLLISION_DEF* def = so->model ? collisionDefFind(so->model) : nullptr;
  float height = target ? *target : thisFrame(so).m[13] + (def ? def->min.y : 0.0f);
  FALL_RECORD* r = nullptr;
  if (o) {
    height = o->floorHeight;
    r = static_cast<FALL_RECORD*>(o->fall);
  }
  if (!r) r = static_cast<FALL_RECORD*>(std::calloc(1, sizeof(FALL_RECORD)));
  for (int i = 0; i < 3; ++i) r->rate[i] = rates[i], r->angle[i] = 0.0f;
  r->start = thisFrame(so);
  r->speed = speed * 3.0f;
  r->target = height;
  r->landed = 0;
  r->upright = uint8_t(upright ? 1 : 0);
  return r;
}

void levelObjectStartFall(LEVEL_OBJECT* o, float height, int32_t stack, float speed, int32_t sound) {
  if (!o || !o->sceneObject || (o->typeFlags & 2) || o->fall) return;
  const float r = 0.4f / float(stack + 1);
  const float rates[3] = {randomIn(r), randomIn(r), randomIn(r)};
  FALL_RECORD* f = levelObjectMakeFallRecord(o->sceneObject, rates, 0.0f, 0, &height);
  f->speed = speed;
  f->landingSound = uint16_t(sound ? 1 : 0);
  o->fall = f;
}

void levelObjectDropToFloor(LEVEL_OBJECT* o, float speed, int32_t sound) {
  if (!o) return;
  levelObjectStartFall(o, heightGetGroundBelowObject(o), 0, -speed, sound);
}

void levelObjectStartTumble(LEVEL_OBJECT* o, float strength, float minimum) {
  float s = float(ranrot_float(0.6f, 1.4f)) * strength;
  if (s < minimum) s = minimum;
  if (!o || !o->sceneObject || (o->typeFlags & 2) || (o->behaviourFlags & (1u << 14)) || o->fall) return;
  const float r = 0.4f * s * 1.5f;
  const float rates[3] = {randomIn(r), randomIn(r), randomIn(r)};
  const float base = o->baseHeight;
  o->fall = levelObjectMakeFallRecord(o->sceneObject, rates, s, 0, &base);
}

void levelObjectStartSway(LEVEL_OBJECT* o, float strength) {
  if (!o || !o->sceneObject || o->fall) return;
  const float r = 0.4f * strength * 1.5f;
  const float rates[3] = {randomIn(r), 0.0f, randomIn(r)};
  o->fall = levelObjectMakeFallRecord(o->sceneObject, rates, strength, 1, nullptr);
}

int32_t levelObjectStepFall(SCENE_OBJECT* so, FALL_RECORD* f) {
  const float dt = gFrameTime;
  LEVEL_OBJECT* o = so->levelObject;
  if (o && o->grabLink && destroyedObject(o->grabLink)) o->grabLink = nullptr;
  f->speed -= dt * 9.81f;
  for (int i = 0; i < 3; ++i) f->angle[i] += dt * f->rate[i];
  xmathMatrix rx, ry, rz, t, turned;
  xmathRotationMatrixX(&rx, f->angle[0]);
  xmathRotationMatrixY(&ry, f->angle[1]);
  xmathRotationMatrixZ(&rz, f->angle[2]);
  xmathMultiplyMatrix(&rx, &ry, &t);
  xmathMultiplyMatrix(&t, &rz, &t);
  xmathMultiplyMatrix(&t, &f->start, &turned);
  const xmathMatrix& last = lastFrame(so);
  xmathMatrix& now = thisFrame(so);
  turned.m[12] = last.m[12];
  turned.m[14] = last.m[14];
  turned.m[13] = last.m[13] + dt * f->speed;
  now = turned;
  so->poseDirty[0] = so->poseDirty[1] = 1;
  if (o) collisionReduceClearanceScaled(o, dt * f->speed, 0.4f);
  const COLLISION_DEF* def = so->model ? collisionDefFind(so->model) : nullptr;
  const float floor = f->target - (def ? def->min.y : 0.0f);
  if (now.m[13] <= floor) {
    if (!f->landed) {
      if (o) effectsObjectLandingPuff(o, 0.1f);
      if (o && f->landingSound) levelObjectPlayLandingSounds(o);
      f->landed = 1;
    }
    now.m[13] = floor;
    f->speed = std::fabs(f->speed) * 0.4f;
    float t = f->speed * 0.20387359f;
    if (t == 0.0f) t = 0.1f;
    const float k = std::min(1.5f / t, 3.0f);
    f->rate[0] = -(k * f->angle[0]);
    f->rate[2] = -(k * f->angle[2]);
    if (!f->upright) f->rate[1] = float(ranrot_float(-0.4f, 0.4f));
    for (int i = 0; i < 3; ++i)
      if (std::isnan(f->rate[i]) || std::fabs(f->rate[i]) > 5.0f)
        f->rate[i] = float(ranrot_float(0.0f, -0.5f * f->angle[i]));
    if (now.m[5] > 0.995f) {
      const xmathVector up{0, 1, 0};
      const xmathVector z{now.m[8], now.m[9], now.m[10]};
      const xmathVector x = unit(cross(up, z));
      const xmathVector zz = unit(cross(x, up));
      now.m[0] = x.x, now.m[1] = x.y, now.m[2] = x.z;
      now.m[4] = 0, now.m[5] = 1, now.m[6] = 0;
      now.m[8] = zz.x, now.m[9] = zz.y, now.m[10] = zz.z;
      if (f->upright) {
        so->placement[0] = so->placement[1] = f->start;
      } else {
        lastFrame(so) = now;
      }
      return 0;
    }
    return 1;
  }
  if (f->upright && !(gSensesPhase == 2 && gSensesState != 0)) {
    so->placement[0] = so->placement[1] = f->start;
    return 0;
  }
  return 1;
}

