// The creature of the chase (character type 30): it idles, finds soldiers to take, and the
// mission scripts pick its roar and its grabs; and the four soldier grabs of the battle creature.
#include <cmath>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/scriptorders.h"
#include "ai/statehooks.h"
#include "ai/unistate.h"
#include "bosses/bossservices.h"
#include "bosses/drulmak.h"
#include "bosses/setpieces.h"
#include "collision/collide.h"
#include "ai/harekseqneeds.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/object.h"

int32_t gDrulmakChaseSoldiers = 0;
LEVEL_OBJECT* gDrulmakChaseSoldier = nullptr;
uint32_t gDrulmakChaseSoldierSerial = 0;

namespace {
constexpr uint32_t cb(uint16_t i) { return csCond(CSCOND_CALLBACK, i); }
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0); }
constexpr uint32_t after(float s) { return csCond(CSCOND_TIME_IN_STATE_ABOVE, uint32_t(s * 1024.0f)); }
bool placed(const LEVEL_OBJECT* o) { return o && o->ai && o->sceneObject; }
xmathVector positionOf(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
bool isSoldier(const LEVEL_OBJECT* o) {
  if (!placed(o) || o == gPlayerLevelObject || o->health <= 0) return false;
  const int32_t t = miscbossTypeOf(o);
  return t == 0 || t == 1 || t == 2 || t == 9 || t == 10 || t == 16 || t == 21 || t == 26;
}
// The nearest soldier within 3.5 that holds nobody and is not flagged 0x1000000.
LEVEL_OBJECT* nearestSoldier(LEVEL_OBJECT* c) {
  LEVEL_OBJECT* best = nullptr;
  float bestDistance = 3.5f;
  const xmathVector p = positionOf(c);
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* o = gCharacterList[i];
    // The soldier it has already taken is not found again (each find counts one more soldier).
    if (o == c || o == c->ai->target || !isSoldier(o) || o->ai->holding || (o->flags & 0x1000000u)) continue;
    const xmathVector q = positionOf(o);
    const float d = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z));
    if (d <= bestDistance) best = o, bestDistance = d;
  }
  return best;
}
}  // namespace

extern const CONTROL_STATE drulmakChaseIdle;
// The row leads from the idle back to itself: a find restarts the idle animation and does not
// start a grab. The callback does work of its own, setting the target and firing a trigger.
const CONTROL_TRANSITION tChaseIdle[] = {
    {&drulmakChaseIdle, CS_TARGET_STATE, 0, 0, {ended(), cb(C_drulmakChaseFindSoldier)}},
};
const CONTROL_TRANSITION tChaseBack[] = {{&drulmakChaseIdle, CS_TARGET_STATE, 0, CST_BLEND_01, {ended()}}};
// The first soldier grab is cut by time, not by the end of its animation: after 1.1 seconds it
// passes to the second grab state, which then plays out and returns to the idle.
const CONTROL_TRANSITION tChaseGrab[] = {{&drulmakChaseGrabSoldier2, CS_TARGET_STATE, 0, 0, {after(1.1f)}}};
const CONTROL_STATE drulmakChaseIdle = {"drulmakChaseIdle", 100, 0, 1.0f, 1.0f, tChaseIdle, 1, 0, 0, 0, nullptr, 0};
// Bit 0 in the last field is what drulmakChaseHit tests. The roar and the three grabs carry it and
// the idle does not, so hits raise their trigger in the idle alone.
const CONTROL_STATE drulmakChaseRoarState = {"drulmakChaseRoarState", 20000, 0, 1.0f, 1.0f, tChaseBack, 1,
                                             C_drulmakChaseRoarEnter, 0, C_drulmakChaseRoarExit, nullptr, csBit(0)};
const CONTROL_STATE drulmakChaseGrabHero = {"drulmakChaseGrabHero", 20021, 0, 1.0f, 1.0f, tChaseBack, 1,
                                            C_drulmakChaseGrabHeroEnter, 0, 0, nullptr, csBit(0)};
const CONTROL_STATE drulmakChaseGrabSoldier = {"drulmakChaseGrabSoldier", 20021, 0, 1.0f, 1.0f, tChaseGrab, 1,
                                               C_drulmakChaseGrabSoldierEnter, 0, 0, nullptr, csBit(0)};
const CONTROL_STATE drulmakChaseGrabSoldier2 = {"drulmakChaseGrabSoldier2", 20022, 0, 1.0f, 1.0f, tChaseBack, 1,
                                                C_drulmakChaseGrabSoldier2Enter, 0, 0, nullptr, csBit(0)};
// The definition is built in a lambda because the hit callback is assigned by name after the
// positional fields are filled.
const CONTROL_STATE_DEF gDrulmakChaseDef = [] {
  CONTROL_STATE_DEF d{"drulmakChase", &drulmakChaseIdle, 1.0f, 0, ~uint64_t(0), C_drulmakChaseInit,
                      C_drulmakChasePreUpdate, 0, 0, nullptr, nullptr, nullptr};
  d.hit = C_drulmakChaseHit;
  return d;
}();

// The battle creature's soldier grabs: each takes its target soldier into the soldier's grabbed
// state on the hold bone, plays its animations through, and at the end kills the soldier and lets
// him drop.
extern const CONTROL_STATE drulmakGrabSoldierA2, drulmakGrabSoldierB2, drulmakGrabSoldierC2, drulmakGrabSoldierD2,
    drulmakGrabSoldierD3;
const CONTROL_TRANSITION tGrabA[] = {{&drulmakGrabSoldierA2, CS_TARGET_STATE, 0, 0, {ended()}}};
const CONTROL_TRANSITION tGrabB[] = {{&drulmakGrabSoldierB2, CS_TARGET_STATE, 0, 0, {ended()}}};
const CONTROL_TRANSITION tGrabC[] = {{&drulmakGrabSoldierC2, CS_TARGET_STATE, 0, 0, {ended()}}};
const CONTROL_TRANSITION tGrabD[] = {{&drulmakGrabSoldierD2, CS_TARGET_STATE, 0, 0, {ended()}}};
const CONTROL_TRANSITION tGrabD2[] = {{&drulmakGrabSoldierD3, CS_TARGET_STATE, 0, 0, {ended()}}};
const CONTROL_TRANSITION tGrabBack[] = {{&drulmakIdle, CS_TARGET_STATE, 0, CST_BLEND_01, {ended()}}};
#define GRAB(name, anim, t, en, ex)                                                                   \
  const CONTROL_STATE name = {#name, anim, 0, 1.0f, 1.0f, t, int32_t(sizeof(t) / sizeof((t)[0])), en, 0, ex, \
                              nullptr, csBit(0)};
GRAB(drulmakGrabSoldierA, 20020, tGrabA, C_drulmakGrabSoldierEnter, 0)
GRAB(drulmakGrabSoldierA2, 20021, tGrabBack, 0, C_drulmakGrabSoldierKill)
GRAB(drulmakGrabSoldierB, 20030, tGrabB, C_drulmakGrabSoldierNearEnter, 0)
GRAB(drulmakGrabSoldierB2, 20031, tGrabBack, 0, C_drulmakGrabSoldierKill)
GRAB(drulmakGrabSoldierC, 20040, tGrabC, C_drulmakGrabSoldierEnter, 0)
GRAB(drulmakGrabSoldierC2, 20041, tGrabBack, 0, C_drulmakGrabSoldierKill)
GRAB(drulmakGrabSoldierD, 10220, tGrabD, C_drulmakGrabSoldierEnter, 0)
GRAB(drulmakGrabSoldierD2, 10221, tGrabD2, 0, 0)
GRAB(drulmakGrabSoldierD3, 10222, tGrabBack, 0, C_drulmakGrabSoldierKill)
#undef GRAB

namespace {
bool alive(const LEVEL_OBJECT* o, uint32_t serial) { return o && o->serial == serial && o->health > 0; }
// Its target soldier: the soldier a script named its target, else its AI block's target.
LEVEL_OBJECT* targetSoldier(LEVEL_OBJECT* c) {
  const void* scripted = aiScriptTarget(c);
  for (int32_t i = 0; scripted && i < gCharacterCount; ++i)
    if (gCharacterList[i] == scripted && isSoldier(gCharacterList[i])) return gCharacterList[i];
  return isSoldier(c->ai->target) ? c->ai->target : nullptr;
}
// Lets go of the soldier it holds, alive: he comes out of his grabbed state.
void letGoAlive(LEVEL_OBJECT* c, LEVEL_OBJECT* held) {
  suppReleaseGrabbed(c, held);
  c->grabLink = nullptr;
  if (held->ai) controlStateSet(held, &uniReleased, CST_BLEND_01);
}
void holdTarget(LEVEL_OBJECT* c) {
  LEVEL_OBJECT* soldier = targetSoldier(c);
  if (!soldier || soldier->grabLink) return;
  // A grab started over another lets the first soldier go.
  if (LEVEL_OBJECT* old = c->ai->holding; old && old != gPlayerLevelObject && old->grabLink == c) letGoAlive(c, old);
  suppGrabCharacter(c, soldier, &uniHeld, DRULMAK_BONE_HOLD, 0);
}
}  // namespace
bool drulmakIsSoldierGrab(const CONTROL_STATE* s) {
  for (const CONTROL_STATE* g : {&drulmakGrabSoldierA, &drulmakGrabSoldierA2, &drulmakGrabSoldierB, &drulmakGrabSoldierB2,
                                 &drulmakGrabSoldierC, &drulmakGrabSoldierC2, &drulmakGrabSoldierD, &drulmakGrabSoldierD2,
                                 &drulmakGrabSoldierD3})
    if (s == g) return true;
  return false;
}
void drulmakReleaseBrokenGrab(LEVEL_OBJECT* c) {
  if (!placed(c)) return;
  LEVEL_OBJECT* held = c->ai->holding;
  if (!held || held == gPlayerLevelObject || held->grabLink != c || drulmakIsSoldierGrab(c->ai->currentState)) return;
  letGoAlive(c, held);
}
int32_t drulmakGrabSoldierKill(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  LEVEL_OBJECT* soldier = c->ai->holding;
  if (!soldier || soldier->grabLink != c) return 1;
  suppReleaseGrabbed(c, soldier);
  c->grabLink = nullptr;
  // Killed in its grip: the soldier drops dead where it lets go of him.
  if (soldier->health > 0) {
    DAMAGE_REACTION dies;
    dies.death = &uniDeathFall;
    pickupApplyDamage(soldier, c, soldier->health, 0.0f, nullptr, &dies);
  }
  if (soldier->ai && soldier->ai->currentState != &uniDeathFall) controlStateSet(soldier, &uniDeathFall, CST_BLEND_01);
  return 1;
}
int32_t drulmakGrabSoldierEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (placed(c)) holdTarget(c);
  return 1;
}
int32_t drulmakGrabSoldierNearEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!placed(c) || !placed(hero)) return 1;
  const xmathVector a = positionOf(c), b = positionOf(hero);
  if (std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z)) <= 5.0f) holdTarget(c);
  return 1;
}

// The hero's scripted run into the cavern (his states 9960 to 9962) ends at a spot on the
// cavern's floor level: the room the chase names for it is the arena room.
int32_t drulmakChaseRoom() { return DRULMAK_ARENA_ROOM; }

void drulmakChaseInit(LEVEL_OBJECT* c) {
  if (!c) return;
  gDrulmakChaseSoldier = nullptr;
  gDrulmakChaseSoldierSerial = 0;
  c->stateFlags |= BOSS_FLAG;
  c->flags |= 4u;
  if (c->sceneObject) c->sceneObject->flags |= 0x80000000u;
  gDrulmakChaseSoldiers = 0;
}
int32_t drulmakChasePreUpdate(LEVEL_OBJECT* c) {
  if (!placed(c)) return 1;
  stateAiUpdateFallState(c);
  // In its running states (flags A 0x800) it meets the floor and the walls as the hero's own
  // pass meets them: its room's mesh and the room beyond a portal near it, both probes.
  const CONTROL_STATE* s = c->ai->currentState;
  if (s && (s->stateFlags & DRULMAK_CHASE_GROUND_STATE)) {
    const xmathVector at = positionOf(c);
    ROOM* room = roomGet(c->sceneObject->room);
    ROOM* beyond = roomGet(collisionFindRoomBeyondPortal(c->sceneObject->room, &at, 0.315f));
    if (room && room->sceneObject)
      collisionFloorAndWalls(c, room->sceneObject, beyond ? beyond->sceneObject : nullptr, 1, 0);
  }
  return 1;
}
int32_t drulmakChaseHit(LEVEL_OBJECT* c, LEVEL_OBJECT*, int16_t, uint32_t) {
  if (!placed(c)) return 0;
  const uint64_t f = c->ai->currentState ? c->ai->currentState->stateFlags : 0;
  if (!(f & csBit(0))) gBossServices.trigger(c, 43);
  return 0;
}
int32_t drulmakChaseFindSoldier(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (!placed(c)) return 0;
  LEVEL_OBJECT* soldier = nearestSoldier(c);
  if (!soldier) return 0;
  c->ai->target = soldier;
  gDrulmakChaseSoldier = soldier;
  gDrulmakChaseSoldierSerial = soldier->serial;
  gBossServices.trigger(c, 42);
  ++gDrulmakChaseSoldiers;
  return 1;
}
int32_t drulmakChaseRoarEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossServices.sound(c, "drulmchaseroar");
  return 1;
}
int32_t drulmakChaseRoarExit(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossServices.trigger(c, 42);
  return 1;
}
int32_t drulmakChaseGrabHeroEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (placed(c) && placed(hero)) suppGrabCharacter(c, hero, &harekDrulmakChaseSeq8501, DRULMAK_BONE_HOLD, 0);
  return 1;
}
int32_t drulmakChaseGrabSoldierEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossServices.sound(c, "drulmchasegrab");
  if (placed(c)) holdTarget(c);
  return 1;
}
int32_t drulmakChaseGrabSoldier2Enter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossServices.sound(c, "drulmchasegrab2");
  return 1;
}

// The soldier the chase took last, while he lives (the scripts' snaps and targets name him).
LEVEL_OBJECT* chaseHeldCharacter() {
  LEVEL_OBJECT* s = gDrulmakChaseSoldier;
  for (int32_t i = 0; s && i < gCharacterCount; ++i)
    if (gCharacterList[i] == s) return alive(s, gDrulmakChaseSoldierSerial) ? s : nullptr;
  return nullptr;
}

// Plays two sounds on a creature of the chase type and leaves its state alone. Null or another
// character type is ignored.
void drulmakChaseRoar(LEVEL_OBJECT* c) {
  if (!c || miscbossTypeOf(c) != DRULMAK_CHASE_TYPE) return;
  gBossServices.sound(c, "drulmchaseroar50");
  gBossServices.sound(c, "drulmchaseroar15");
}
