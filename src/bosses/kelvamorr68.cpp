// Kelvamorr's final battle round the hydro tank: the hoists and the tank's stages, the
// frame-counted regeneration, the damage rule that never kills, the tank hits with their health
// caps, the slow-motion kill and the death walk, the gas and sparks, the attack deck, the crates,
// the strikes and the voice queue.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/SUPP.h"
#include "ai/AIOBJECT.h"
#include "ai/AISTRUCT.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/soldierFight.h"
#include "bosses/bossservices.h"
#include "bosses/kelvamorr.h"
#include "bosses/miscboss.h"
#include "collision/los.h"
#include "camera/gamecam.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "frontend/hud.h"
#include "level/destruct.h"
#include "level/door.h"
#include "level/levelobj.h"
#include "level/missiondata.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "psys/ParticleManager.h"
#include "psys/bodyfire.h"
#include "psys/effects.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

KELVA68_BATTLE gKelva68;
namespace {
// The hero's move of the last frame per second, and where he stood.
xmathVector gHeroVelocity{0, 0, 0}, gHeroLast{0, 0, 0};
bool gHeroSeen = false;
}  // namespace

namespace {
constexpr uint32_t kBlend = CST_BLEND_01;
constexpr uint32_t M = CS_ANIM_MIRRORABLE;
constexpr uint32_t seconds(float s) { return uint32_t(s * 1024.0f); }
constexpr uint32_t cb(uint16_t index) { return csCond(CSCOND_CALLBACK, index); }
constexpr uint32_t ended = csCond(CSCOND_BACKGROUND_ANIM_ENDED);
constexpr uint32_t looped = csCond(CSCOND_BACKGROUND_ANIM_LOOPED);
constexpr uint32_t after(float s) { return csCond(CSCOND_TIME_IN_STATE_ABOVE, seconds(s)); }
constexpr uint32_t half = 512;  // CSCOND_RANDOM's probability 1/2

// The fixed arena.
constexpr xmathVector kTankCentre{129.0f, -3.5f, 7.35f};
constexpr float kTankX = 128.99f, kTankZ = 8.64712f, kTankRaised = 1.7f, kTankLowered = -3.71f;
constexpr float kHoistRaised = 2.51f, kHoistUp = -0.9f;
constexpr const char* kRoomNames[3] = {"l2_030", "l2_029", "l2_031"};

xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
xmathVector fwd(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[8], m[9], m[10]};
}
float flat(const xmathVector& a, const xmathVector& b) {
  const float x = a.x - b.x, z = a.z - b.z;
  return std::sqrt(x * x + z * z);
}
bool placed(const LEVEL_OBJECT* o) { return o && o->sceneObject; }
LEVEL_OBJECT* hero() { return placed(gPlayerLevelObject) ? gPlayerLevelObject : nullptr; }
float heroDistance(const LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* h = hero();
  return h && placed(boss) ? flat(pos(h), pos(boss)) : 1e9f;
}
// The dot of the boss's facing with the direction to the hero: 1 faces him.
float towardHero(const LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* h = hero();
  if (!h || !placed(boss)) return 0;
  const xmathVector b = pos(boss), p = pos(h), f = fwd(boss);
  const float x = p.x - b.x, z = p.z - b.z, l = std::sqrt(x * x + z * z);
  return l < 1e-5f ? 1.0f : (f.x * x + f.z * z) / l;
}
bool battle(const LEVEL_OBJECT* o) { return gKelva68.arena && o == gKelva68.boss; }
void setHeight(LEVEL_OBJECT* o, float y) {
  if (!placed(o)) return;
  for (xmathMatrix& m : o->sceneObject->placement) m.m[13] = y;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
void set(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  if (o->ai && o->ai->currentState != s) controlStateSet(o, s, kBlend);
}
float nowSeconds() { return gWorldTime; }
LEVEL_OBJECT* findNamed(const char* name, int32_t* count) {
  LEVEL_OBJECT* found = nullptr;
  *count = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (!std::strcmp(levelObjectPlacedName(o), name)) {
      if (!found) found = o;
      ++*count;
    }
  return found;
}

// The fight door: the door its record names, else a level object of that name.
LEVEL_OBJECT* findFightDoor() {
  static const char* const kName = "DOOR_ANI_S_O_FIGHTSHUT";
  if (const MISSION_ROOT* r = gMissionRoot)
    for (uint32_t i = 0; i < r->tables[MT_ROOM].count; ++i) {
      const void* room = missionAddress(r, missionRecord(r, MT_ROOM, i));
      const int64_t rec = room ? doorFindRecordByName(room, kName, 0) : -1;
      if (rec >= 0)
        if (LEVEL_OBJECT* d = doorRecordObject(uint32_t(rec))) return d;
    }
  int32_t n = 0;
  return findNamed(kName, &n);
}
// The freak tube: the destructible on the tube's model.
LEVEL_OBJECT* findFreakTube() {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!placed(o) || !destructPartOf(o) || !o->sceneObject->model || !o->sceneObject->model->name) continue;
    const char* name = o->sceneObject->model->name;
    if (!std::strcmp(name, "blowup_freaktube.mdl") || !std::strcmp(name, "blowup_freaktube")) return o;
  }
  return nullptr;
}
int32_t roomOf(const LEVEL_OBJECT* o) { return placed(o) ? o->sceneObject->room : -1; }
bool inArena(const LEVEL_OBJECT* o) {
  const int32_t room = roomOf(o);
  for (int32_t r : gKelva68.rooms)
    if (room >= 0 && r == room) return true;
  return false;
}

// ---- tables ----
const CONTROL_TRANSITION tDefault[] = {{&kelva68Stalk, CS_TARGET_STATE, 0, kBlend, {}}};
const CONTROL_TRANSITION tStance[] = {
    {&kelva68CrateFetch, CS_TARGET_STATE, 0, kBlend, {looped, cb(C_kelva68CrateDue)}},
    {&kelva68AttackPick, CS_TARGET_STATE, 0, kBlend, {looped, csCond(CSCOND_RANDOM, half)}},
    {&kelva68Stalk, CS_TARGET_STATE, 0, kBlend, {looped, cb(C_kelva68TargetWithin4)}},
    {&kelva68CloseAttack, CS_TARGET_STATE, 0, kBlend, {looped, csCond(CSCOND_RANDOM, 256), cb(C_kelva68TargetWithin1_3)}},
};
const CONTROL_TRANSITION tStalk[] = {
    {&kelva68Stance, CS_TARGET_STATE, 0, kBlend, {looped, cb(C_kelva68TargetBeyond5)}},
    {&kelva68AttackPick, CS_TARGET_STATE, 0, kBlend, {looped, csCond(CSCOND_RANDOM, half)}},
    {&kelva68GrabHold, CS_TARGET_STATE, 0, kBlend, {looped, csCond(CSCOND_RANDOM, half), cb(C_kelva68GrabDue)}},
    {&kelva68CloseAttack, CS_TARGET_STATE, 0, kBlend, {looped, cb(C_kelva68TargetWithin1_3)}},
    {&kelva68Stalk, CS_TARGET_STATE, 0, kBlend, {looped, csCond(CSCOND_RANDOM, 204)}},
};
// The attack pick: the current kind's attack when its test holds, else the stance.
const CONTROL_TRANSITION tPick[] = {
    {&kelva68Leap, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68KindLeap), cb(C_kelva68CanLeap)}},
    {&kelva68Charge, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68KindCharge), cb(C_kelva68CanCharge)}},
    {&kelva68Run, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68KindRun), cb(C_kelva68CanRun)}},
    {&kelva68Stance, CS_TARGET_STATE, 0, kBlend, {}},
};
const CONTROL_TRANSITION tBack[] = {{&kelva68Default, CS_TARGET_STATE, 0, kBlend, {ended}}};
// The charge: after a moment's run the lunge when the way ahead is blocked, the grab attempt
// within reach; he gives up after 4 s.
const CONTROL_TRANSITION tCharge[] = {
    {&kelva68Lunge, CS_TARGET_STATE, 0, kBlend, {after(0.05f), cb(C_kelva68ChargeBlocked)}},
    {&kelva68ChargeGrab, CS_TARGET_STATE, 0, kBlend, {after(0.05f), cb(C_kelva68TargetWithin1)}},
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {after(4.0f)}},
};
const CONTROL_TRANSITION tToHub[] = {{&kelva68AttackHub, CS_TARGET_STATE, 0, kBlend, {ended}}};
// The leap's flight ends in its landing, where he catches the hero or lands dazed.
const CONTROL_TRANSITION tLeap[] = {{&kelva68LeapLand, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tDazed[] = {{&kelva68Default, CS_TARGET_STATE, 0, kBlend, {after(2.0f)}}};
const CONTROL_TRANSITION tRun[] = {{&kelva68Taunt, CS_TARGET_STATE, 0, kBlend, {looped}}, {&kelva68Taunt, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tHeavy[] = {
    {&kelva68Taunt, CS_TARGET_STATE, 0, kBlend, {ended, cb(C_kelva68HeavyTaunt)}},
    {&kelva68AttackHub, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tDriven[] = {{&kelva68Recover, CS_TARGET_STATE, 0, kBlend, {after(3.0f)}}};
const CONTROL_TRANSITION tTankHit[] = {
    {&kelva68DeathWalk, CS_TARGET_STATE, 0, kBlend, {ended, cb(C_kelva68Killed)}},
    {&kelva68Recover, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tWalk[] = {{&kelva68Dying, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68WalkDone)}}};
const CONTROL_TRANSITION tFetch[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68CrateGone)}},
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {after(7.5f)}},
};
const CONTROL_TRANSITION tThrow[] = {{&kelva68Default, CS_TARGET_STATE, 0, kBlend, {ended}}};
}  // namespace

const CONTROL_STATE kelva68Default = {"kelva68Default", 100, 0, 1, 1, tDefault, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68Stance = {"kelva68Stance", 10131 | M, 0, 1, 1, tStance, 4, C_kelva68StanceEnter, C_kelva68TurnToTarget, 0, nullptr, 0};
const CONTROL_STATE kelva68Stalk = {"kelva68Stalk", 10021 | M, 0, 1, 1, tStalk, 5, C_kelva68StalkEnter, C_kelva68StalkUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68AttackPick = {"kelva68AttackPick", CS_BRANCH, CS_BRANCH, 1, 1, tPick, 4, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68Leap = {"kelva68Leap", 13010 | M, 0, 1, 1, tLeap, 1, C_kelva68LeapEnter, C_kelva68LeapUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68Dazed = {"kelva68Dazed", 14026 | M, 0, 1, 1, tDazed, 1, C_kelva68DazedEnter, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68Charge = {"kelva68Charge", 10131 | M, 0, 1, 1, tCharge, 3, C_kelva68ChargeEnter, C_kelva68TurnToTarget, 0, nullptr, 0};
const CONTROL_STATE kelva68Run = {"kelva68Run", 11004 | M, 0, 1, 1, tRun, 2, C_kelva68RunEnter, 0, C_kelva68RunExit, nullptr, 0};
const CONTROL_STATE kelva68Taunt = {"kelva68Taunt", 200 | M, 0, 1, 1, tBack, 1, 0, 0, 0, nullptr, csBit(30 + 32)};
const CONTROL_STATE kelva68Swipe = {"kelva68Swipe", 12001 | M, 0, 1, 1, tToHub, 1, C_kelva68SwipeEnter, C_kelva68TurnToTarget, 0, nullptr, CSF_KEEP_ANIMS};
const CONTROL_STATE kelva68HeavySwipe = {"kelva68HeavySwipe", 12000 | M, 0, 1, 1, tHeavy, 2, 0, C_kelva68HeavyUpdate, 0, nullptr, csBit(30 + 32)};
const CONTROL_STATE kelva68Driven = {"kelva68Driven", 14021 | M, 0, 1, 1, tDriven, 1, C_kelva68DrivenEnter, C_kelva68DrivenUpdate, 0, nullptr, csBit(0)};
const CONTROL_STATE kelva68TankHit = {"kelva68TankHit", 11303 | M, 0, 1, 1, tTankHit, 2, C_kelva68TankHitEnter, 0, C_kelva68TankHitExit, nullptr, csBit(0)};
const CONTROL_STATE kelva68Recover = {"kelva68Recover", 9600 | M, 0, 1, 1, tBack, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68DeathWalk = {"kelva68DeathWalk", 14011, 0, 1, 1, tWalk, 1, C_kelva68DeathWalkUpdate, 0, 0, nullptr, csBit(0)};
const CONTROL_STATE kelva68Dying = {"kelva68Dying", 14027, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68BlockCounter = {"kelva68BlockCounter", 14028, 0, 1.5f, 1, tBack, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68CrateFetch = {"kelva68CrateFetch", 10021 | M, 0, 1, 1, tFetch, 2, 0, C_kelva68CrateFetchUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68CrateThrow = {"kelva68CrateThrow", 13106 | M, 0, 1, 1, tThrow, 1, C_kelva68CrateThrowEnter, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68Dead = {"kelva68Dead", 9700, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, csBit(5)};

// ---- the strikes' tables and states ----

// ---- the attacks' tables and states ----
namespace {
// The hub after a swipe: a sidestep, the grab and carry, a crate, another close attack or the stalk.
const CONTROL_TRANSITION tHub[] = {
    {&kelva68SideStepA, CS_TARGET_STATE, 0, kBlend, {csCond(CSCOND_RANDOM, 30)}},
    {&kelva68SideStepB, CS_TARGET_STATE, 0, kBlend, {csCond(CSCOND_RANDOM, 30)}},
    {&kelva68GrabHold, CS_TARGET_STATE, 0, kBlend, {csCond(CSCOND_RANDOM, 153)}},
    {&kelva68CrateFetch, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68CrateDue)}},
    {&kelva68CloseAttack, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68TargetWithin1_3)}},
    {&kelva68Stalk, CS_TARGET_STATE, 0, kBlend, {}},
};
const CONTROL_TRANSITION tClose[] = {
    {&kelva68HeavySwipe, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68HeavyDue)}},
    {&kelva68Swipe, CS_TARGET_STATE, 0, kBlend, {}},
};
const CONTROL_TRANSITION tSideStep[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {ended}},
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {looped}},
};
// The landing: dazed when the catch missed; a caught hero is mauled at 2.6 s and let go at 3.6 s.
const CONTROL_TRANSITION tLeapLand[] = {
    {&kelva68DazedLand, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68LeapMissed)}},
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {after(3.6f)}},
};
const CONTROL_TRANSITION tDazedLand[] = {{&kelva68Dazed, CS_TARGET_STATE, 0, kBlend, {ended}}};
// The grab attempt: back to the fight when it missed, 0.5 s after the maul when it held.
const CONTROL_TRANSITION tChargeGrab[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {ended, cb(C_kelva68NotHolding)}},
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68HoldDone)}},
};
// The grab and carry: hold, lift, walk to the throw target, turn, slam, throw, let go.
const CONTROL_TRANSITION tGrabHold[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68NotHolding)}},
    {&kelva68GrabLift, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tGrabLift[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68NotHolding)}},
    {&kelva68GrabWalk, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tGrabWalk[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68NotHolding)}},
    {&kelva68GrabTurn, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68AtThrowPoint)}},
    {&kelva68GrabTurn, CS_TARGET_STATE, 0, kBlend, {after(4.0f)}},
};
const CONTROL_TRANSITION tGrabTurn[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68NotHolding)}},
    {&kelva68GrabSlam, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68FacesThrowTarget)}},
    {&kelva68GrabSlam, CS_TARGET_STATE, 0, kBlend, {after(2.0f)}},
};
const CONTROL_TRANSITION tGrabSlam[] = {{&kelva68GrabThrow, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tGrabThrow[] = {{&kelva68GrabLetGo, CS_TARGET_STATE, 0, kBlend, {ended}}};
}  // namespace
const CONTROL_STATE kelva68AttackHub = {"kelva68AttackHub", CS_BRANCH, CS_BRANCH, 1, 1, tHub, 6, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68CloseAttack = {"kelva68CloseAttack", CS_BRANCH, CS_BRANCH, 1, 1, tClose, 2, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68SideStepA = {"kelva68SideStepA", 11023 | M, 0, 1, 1, tSideStep, 2, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68SideStepB = {"kelva68SideStepB", 11024 | M, 0, 1, 1, tSideStep, 2, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68LeapLand = {"kelva68LeapLand", 13011 | M, 0, 1, 1, tLeapLand, 2, C_kelva68LeapLandEnter, C_kelva68LeapLandUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68DazedLand = {"kelva68DazedLand", 13015 | M, 0, 1, 1, tDazedLand, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68Lunge = {"kelva68Lunge", 11041 | M, 0, 1, 1, tBack, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68ChargeGrab = {"kelva68ChargeGrab", 13000 | M, 0, 1, 1, tChargeGrab, 2, C_kelva68ChargeGrabEnter, C_kelva68ChargeGrabUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68GrabHold = {"kelva68GrabHold", 13028 | M, 0, 1, 1, tGrabHold, 2, C_kelva68GrabHoldEnter, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68GrabLift = {"kelva68GrabLift", 13021 | M, 0, 1, 1, tGrabLift, 2, C_kelva68GrabLiftEnter, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68GrabWalk = {"kelva68GrabWalk", 13023 | M, 0, 1, 1, tGrabWalk, 3, 0, C_kelva68GrabWalkUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68GrabTurn = {"kelva68GrabTurn", 13024 | M, 0, 1, 1, tGrabTurn, 3, 0, C_kelva68GrabTurnUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68GrabSlam = {"kelva68GrabSlam", 13025 | M, 0, 1, 1, tGrabSlam, 1, C_kelva68GrabSlamEnter, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68GrabThrow = {"kelva68GrabThrow", 13026 | M, 0, 1, 1, tGrabThrow, 1, C_kelva68GrabThrowEnter, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68GrabLetGo = {"kelva68GrabLetGo", 13027 | M, 0, 1, 1, tBack, 1, C_kelva68GrabLetGoEnter, C_kelva68GrabLetGoUpdate, 0, nullptr, 0};

// ---- the crates', the death walk's and the lowering's tables and states ----

// The bridge row of the crate carry (13103): its lead-in and lead-out, each on to the queued move
// once its animation has played.
#include "ai/stateaineeds.h"
namespace {
const CONTROL_TRANSITION tLead[] = {{nullptr, CS_TARGET_QUEUED, 0, kBlend, {ended}}};
}
const CONTROL_STATE bossLeadIn13102 = {"bossLeadIn13102", 13102 | M, 0, 1, 1, tLead, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE bossLeadOut13104 = {"bossLeadOut13104", 13104 | M, 0, 1, 1, tLead, 1, 0, 0, 0, nullptr, 0};

const CONTROL_STATE_DEF gKelvamorr68Def = [] {
  CONTROL_STATE_DEF d{"kelvamorr68", &kelva68Default, 1.0f, 0x67fc79e, ~uint64_t(0), C_kelva68Init, C_kelva68PreUpdate,
                      0, 0, &kelva68Stance, &kelva68Default, nullptr};
  d.destroy = C_kelva68Destroy;
  d.hit = C_kelva68Hit;
  d.override = C_kelva68StrikeCheck;
  d.heroQuery = C_kelva68StrikeState;
  return d;
}();

bool Kelvamorr_IsBoss(const LEVEL_OBJECT* o) { return o && miscbossTypeOf(o) == KELVAMORR68_TYPE; }
bool Kelvamorr_IsInLoopState(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState == &kelva68Dazed;
}

// ---- init ----
void kelva68Init(LEVEL_OBJECT* boss) {
  gKelva68 = KELVA68_BATTLE{};
  gHeroSeen = false;
  gHeroVelocity = {0, 0, 0};
  boss->stateFlags |= BOSS_FLAG;
  const char* name = levelObjectGetName(boss);
  const CHARACTER_TYPE* type = boss->ai ? stateAiType(boss) : nullptr;
  const bool named = !std::strcmp(name, "Boss: Kelvamorr 1968 - Final Battle") || !std::strcmp(name, "Kelvamorr 1968");
  if (!named || !type || charTypeI16(type, CT_STYLE_SET) != 4) return;
  // The arena: each piece is checked before the battle reads it.
  int32_t n = 0;
  LEVEL_OBJECT* tank = findNamed("m1 hydro tank", &n);
  if (!placed(tank)) return stateAiRefuse(__FILE__, __LINE__, "cannot find the hydro tank!");
  LEVEL_OBJECT* hoists[3] = {};
  int32_t k = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (!std::strcmp(levelObjectPlacedName(o), "m1_hydrotank_hoist") && placed(o) && k < 3) hoists[k++] = o;
  if (k < 3) return stateAiRefuse(__FILE__, __LINE__, "cannot find the three hydro tank hoists!");
  int32_t rooms[3];
  for (int i = 0; i < 3; ++i) {
    ROOM* r = roomFindByName(kRoomNames[i]);
    if (!r) return stateAiRefuse(__FILE__, __LINE__, "cannot find an arena room model!");
    rooms[i] = r->id;
  }
  LEVEL_OBJECT* door = findFightDoor();
  if (!door) return stateAiRefuse(__FILE__, __LINE__, "cannot find the fight door!");
  LEVEL_OBJECT* tube = findFreakTube();
  if (!tube) return stateAiRefuse(__FILE__, __LINE__, "cannot find the freak tube!");

  KELVA68_BATTLE& b = gKelva68;
  b.arena = true;
  b.boss = boss;
  gKelvamorr = boss;
  b.startHealth = int32_t(boss->health);
  b.healthCap = float(b.startHealth);
  b.lastStrike = b.lastBlock = b.lastGrab = nowSeconds();
  b.attackKind = int32_t(effectsRandom() % 3);
  b.tank = tank;
  for (int i = 0; i < 3; ++i) b.hoists[i] = hoists[i], b.rooms[i] = rooms[i];
  b.door = door;
  b.freakTube = tube;
  // The tube stands through the fight until the tank's last stage frees it.
  if (DESTRUCT_PART* part = destructPartOf(tube)) {
    part->onBlowUp = kelva68FreakTubeBlast;
    part->locked = 1;
  }
  static const char* const models[4] = {"hydro_tank_01.mdl", "hydro_tank_02.mdl", "hydro_tank_03.mdl", "hydro_tank_05.mdl"};
  for (int i = 0; i < 4; ++i) b.tankModels[i] = modelFind(models[i], 0, false, 2);
  b.tankY = kTankRaised;
  b.hoistY = kHoistRaised;
  setHeight(tank, b.tankY);
  for (LEVEL_OBJECT* h : b.hoists) setHeight(h, b.hoistY);
  b.nextGas = nowSeconds() + 4.0f;
  BOSS_SETUP s;
  s.hudModel = "kelva_hud_idle.mdl";
  s.fastTurn = 2.0f;
  s.framing = 5;
  s.framingA = 0.2f;
  s.framingB = 0.06f;
  s.phases = 1;
  s.global = &gKelvamorr;
  miscbossInit(boss, s, nullptr);
  gLockCancelDistance = 500.0f;
}

void kelva68Destroy(LEVEL_OBJECT* boss) {
  if (boss != gKelva68.boss) return;
  if (gTimeScale != 1.0f) gTimeScale = 1.0f;
  if (gKelva68.cameraTaken) gameCamClearOverride();
  gKelva68 = KELVA68_BATTLE{};
  if (gKelvamorr == boss) gKelvamorr = nullptr;
}

// ---- the damage rule ----
float kelva68Damage(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker) {
  float base = 50.0f;
  if (attacker && attacker->ai) {
    if (const HERO_ATTACK* a = harekFindAttackByState(attacker->ai->currentState)) {
      if (a->attackFlags & 0x10) base = 100.0f;
      else if (a->attackFlags & 0x4) base = 75.0f;
    }
  }
  const float damage = base * 0.2f;
  // Blows never kill: the damage applies only while it leaves him standing.
  if (damage >= boss->health) return 0;
  boss->health -= damage;
  return damage;
}

// ---- the tank ----
bool kelva68InTankBox(const xmathVector& p) {
  return p.x >= 126.0f && p.x <= 132.0f && p.y >= -6.7f && p.y <= -1.4f && p.z >= 6.35f - 1.5f && p.z <= 6.35f + 1.5f;
}
void kelva68SmashTank(LEVEL_OBJECT* hitter) {
  KELVA68_BATTLE& b = gKelva68;
  LEVEL_OBJECT* boss = b.boss;
  if (!boss || !placed(b.tank)) return;
  const bool byBoss = hitter == boss;
  // The tank's jets die with the blow that breaks it further.
  for (uint32_t& jet : b.gasJets)
    if (jet) kill_particle_system(jet, 1), jet = 0;
  float fire = 0.2f, cap = 0;
  switch (b.damageLevel) {
    case 0: b.damageLevel = 1, fire = 0.1f, cap = 0.75f; break;
    case 1: b.damageLevel = 2, cap = 0.5f; break;
    case 2: b.damageLevel = 4, cap = 0.25f; break;
    default:
      plat_fatal_error("Invalid gas tank damage level", __FILE__, __LINE__);
      return;
  }
  const xmathVector c = kTankCentre;
  if (b.damageLevel == 4) {
    gBossServices.effect("mushroom", nullptr, &c);
    gBossServices.shake(&c, 2.0f, 9);
  } else {
    gBossServices.effect("ring", nullptr, &c);
  }
  gBossServices.effect("smokering", nullptr, &c);
  gBossServices.effect("debris_emitter", nullptr, &c);
  gBossServices.headAnim(2);
  gBossServices.sound(boss, "explosion");
  kelva68Voice(boss, "kelvahurt", KELVA68_VOICE_INTERRUPT);
  if (void* m = b.tankModels[b.damageLevel == 4 ? 3 : b.damageLevel]) objectSetModel2(b.tank->sceneObject, static_cast<MODEL*>(m));
  if (hitter) effectsSetOnFire(hitter, fire);
  LEVEL_OBJECT* other = byBoss ? hero() : boss;
  if (other && flat(pos(other), c) <= 5.0f) effectsSetOnFire(other, 0.2f);
  if (byBoss) {
    // Each smash caps his health, however low it already is.
    const float limit = cap * float(b.startHealth);
    b.healthCap = limit;
    if (boss->health > limit) boss->health = limit;
    b.tankUsable = false;
  }
  if (b.damageLevel == 4) {
    if (DESTRUCT_PART* part = destructPartOf(b.freakTube)) part->locked = 0;
    b.deadSmoke = gBossServices.effect("m1tankdeadsmoke", nullptr, &c);
  } else {
    // The first jet leaves the cracked tank 5 to 10 s after the blow.
    b.nextJet = nowSeconds() + 5.0f + 5.0f * float(effectsRandom() % 256) / 255.0f;
  }
}

void kelva68FreakTubeBlast(LEVEL_OBJECT* tube, const xmathVector*) {
  static const xmathVector kBlast{121.0f, -4.0f, -12.4f};
  gBossServices.effect("freaktankexplo", nullptr, &kBlast);
  if (LEVEL_OBJECT* boss = gKelva68.boss) gBossServices.sound(boss, "explosion");
  gBossServices.sound(tube, "glass_smash");
}

// ---- the voice ----
namespace {
bool voiceBusy() { return gKelva68.voice && sndscript_is_playing(gKelva68.voice); }
void startVoice(LEVEL_OBJECT* boss, const char* script) {
  KELVA68_BATTLE& b = gKelva68;
  b.lastVoice = script;
  // A loaded script keeps its handle, so the next line knows when he has finished; one the
  // sound tables lack plays through the shared service (it says nothing, and keeps no voice busy).
  if (SNDSCRIPT_INSTRUCTION* data = sndscript_find(script)) {
    b.voice = sndemit_play_object_soundscript(boss, data, 0.0f, __FILE__, __LINE__);
  } else {
    b.voice = 0;
    gBossServices.sound(boss, script);
  }
}
}  // namespace
void kelva68Voice(LEVEL_OBJECT* boss, const char* script, int32_t mode) {
  KELVA68_BATTLE& b = gKelva68;
  if (!boss || !script) return;
  if (!voiceBusy()) return startVoice(boss, script);
  if (mode == KELVA68_VOICE_INTERRUPT) {
    sndscript_stop(b.voice, 0);
    b.queuedVoice = nullptr;
    return startVoice(boss, script);
  }
  if (mode == KELVA68_VOICE_QUEUE) b.queuedVoice = script;
}
void kelva68ScriptedLine(LEVEL_OBJECT* boss) {
  static const char* const kLines[9] = {"kelvaline0", "kelvaline1", "kelvaline2", "kelvaline3", "kelvaline4",
                                        "kelvaline5", "kelvaline6", "kelvaline7", "kelvaline8"};
  KELVA68_BATTLE& b = gKelva68;
  if (b.nextLine < 0 || b.nextLine >= 9) return;
  kelva68Voice(boss, kLines[b.nextLine++], KELVA68_VOICE_QUEUE);
}
void kelva68Growl(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  if (b.voiceCooldown > 0) return;
  b.voiceCooldown = 3.0f;
  kelva68Voice(boss, effectsRandom() % 2 ? "kelvagrowl1" : "kelvagrowl0", KELVA68_VOICE_WAIT);
}

// ---- per frame ----
namespace {
void tankStages(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  const float start = float(b.startHealth);
  ++b.regenFrames;
  const float before = boss->health;
  if (b.stage == 0) {
    if (b.regenFrames % 60 == 0 && boss->health < start) boss->health += 1;
    if (boss->health < start / 4) {
      b.stage = 1;
      if (b.hoist == KELVA68_HOIST_RAISED || b.hoist == KELVA68_HOIST_UP) b.hoist = KELVA68_HOIST_LOWERING;
    }
  } else if (b.stage == 1) {
    if (b.regenFrames % 5 == 0) boss->health += 1;
    if (boss->health >= start / 2) b.stage = 2;
  } else if (b.stage == 2) {
    if (b.regenFrames % 5 == 0 && boss->health <= start / 4) boss->health += 1;
  }
  // Regeneration never lifts him past the cap the last smash set.
  if (boss->health > before && boss->health > b.healthCap) boss->health = std::fmax(before, b.healthCap);

}
void hoistUpdate(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  if (!placed(b.tank)) return;
  // Driven below a quarter again once the hoists are up, he finds the tank lowered anew.
  if (b.stage >= 1 && b.stage < 3 && boss->health < float(b.startHealth) / 4 && b.hoist == KELVA68_HOIST_UP) {
    b.tankY = kTankRaised;
    setHeight(b.tank, b.tankY);
    b.hoist = KELVA68_HOIST_LOWERING;
  }
  if (b.hoist == KELVA68_HOIST_LOWERING) {
    b.tankY -= 0.015f;
    setHeight(b.tank, b.tankY);
    b.hoistY = b.tankY + 0.81f;
    for (LEVEL_OBJECT* h : b.hoists) setHeight(h, b.hoistY);
    if (b.tankY < kTankLowered) {
      b.hoist = KELVA68_HOIST_LOWERED;
      b.loweredFrames = 0;
      b.tankUsable = true;
      gBossServices.text(480);
    }
  } else if (b.hoist == KELVA68_HOIST_LOWERED) {
    if (++b.loweredFrames >= 200) b.hoist = KELVA68_HOIST_RISING;
  } else if (b.hoist == KELVA68_HOIST_RISING) {
    b.hoistY += 0.02f;
    for (LEVEL_OBJECT* h : b.hoists) setHeight(h, b.hoistY);
    if (b.hoistY > kHoistUp) b.hoist = KELVA68_HOIST_UP;
  }
}
bool thrownOrDriven(const LEVEL_OBJECT* o) {
  return o && o->ai && (o->ai->currentState == &kelva68Driven);
}
// The hero thrown into the lowered tank breaks it too (once a throw), capping nothing.
void heroTankHit() {
  KELVA68_BATTLE& b = gKelva68;
  LEVEL_OBJECT* h = hero();
  const bool thrown = h && h->ai && h->ai->currentState == &harekKelvamorrSeq9816;
  if (!thrown) {
    b.heroLatched = false;
    return;
  }
  xmathVector root = pos(h);
  root.y += 1.0f;
  if (b.heroLatched || !kelva68InTankBox(root)) return;
  b.heroLatched = true;
  kelva68SmashTank(h);
}
void tankHits(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  if (b.hoist < KELVA68_HOIST_LOWERED) return;
  heroTankHit();
  const CONTROL_STATE* now = boss->ai ? boss->ai->currentState : nullptr;
  if (!thrownOrDriven(boss)) {
    b.hitLatch = nullptr;
    return;
  }
  if (b.hitLatch == now) return;
  xmathVector root = pos(boss);
  root.y += 1.0f;
  if (!b.tankUsable || !kelva68InTankBox(root)) return;
  b.hitLatch = now;
  kelva68SmashTank(boss);
  set(boss, &kelva68TankHit);
}
void voiceQueue(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  if (b.queuedVoice && !voiceBusy()) {
    const char* next = b.queuedVoice;
    b.queuedVoice = nullptr;
    startVoice(boss, next);
  }
}
// The fight door shuts and locks behind the hero once he is in the arena, and opens again when
// the boss is beaten.
void fightDoor() {
  KELVA68_BATTLE& b = gKelva68;
  DOOR* door = doorOf(b.door);
  if (!door) return;
  if (!b.doorShut && b.stage < 3 && inArena(hero())) {
    doorCommand(door->record, 1, 0);
    doorLock(door);
    b.doorShut = true;
  } else if (b.doorShut && b.stage >= 3) {
    doorUnlock(door);
    doorCommand(door->record, 0, 0);
    b.doorShut = false;
  }
}
void tankJets() {
  KELVA68_BATTLE& b = gKelva68;
  if (b.damageLevel != 1 && b.damageLevel != 2) return;
  const float now = nowSeconds();
  if (now < b.nextJet) return;
  const float angle = float(effectsRandom() % 628) / 100.0f;
  const xmathVector at{kTankCentre.x + 1.35f * std::sin(angle), kTankCentre.y, kTankCentre.z + 1.35f * std::cos(angle)};
  uint32_t& slot = b.gasJets[effectsRandom() % 8];
  if (slot) kill_particle_system(slot, 1);
  slot = gBossServices.effect("m1gasjet", nullptr, &at);
  const float r = float(effectsRandom() % 256) / 255.0f;
  b.nextJet = now + (b.damageLevel == 1 ? 2.0f + 2.0f * r : 0.5f + 1.5f * r);
}
void gasAndSparks(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  const float now = nowSeconds();
  tankJets();
  if (now >= b.nextGas) {
    static const xmathVector kVents[2] = {{136.5f, -4.6f, -7.3f}, {136.82f, -4.6f, 12.51f}};
    static const xmathVector kCables[2] = {{136.5f, -2.17f, -7.3f}, {136.82f, -2.17f, 12.51f}};
    const uint32_t e = effectsRandom() % 4;
    if (e < 2) gBossServices.effect("m1freakgas", nullptr, &kVents[e]);
    else {
      gBossServices.effect("spark", nullptr, &kCables[e - 2]);
      gBossServices.sound(boss, "electric");
    }
    b.nextGas = now + 4.0f + 3.0f * float(effectsRandom() % 256) / 255.0f;
  }
}
}  // namespace

int32_t kelva68PreUpdate(LEVEL_OBJECT* boss) {
  miscbossUpdatePushTimer(boss);
  if (gKelva68.voiceCooldown > 0) gKelva68.voiceCooldown -= gFrameTime;
  if (!battle(boss)) return 1;
  if (LEVEL_OBJECT* h = hero()) {
    const xmathVector p = pos(h);
    if (gHeroSeen && gFrameTime > 0)
      gHeroVelocity = {(p.x - gHeroLast.x) / gFrameTime, 0, (p.z - gHeroLast.z) / gFrameTime};
    gHeroLast = p;
    gHeroSeen = true;
  }
  stateAiUpdateFallState(boss);
  kelva68ReleaseStrayHold(boss);
  hoistUpdate(boss);
  voiceQueue(boss);
  tankStages(boss);
  tankHits(boss);
  gasAndSparks(boss);
  fightDoor();
  return 1;
}

// ---- conditions ----
int32_t kelva68CanLeap(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  const float d = heroDistance(boss);
  return d >= 1.3f && d <= 5.0f && towardHero(boss) > 0.5f && kelva68ClearView(boss);
}
int32_t kelva68CanCharge(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  const float d = heroDistance(boss);
  return d <= 4.5f && (d < 2.0f || towardHero(boss) >= 0.5f) && kelva68ClearView(boss);
}
int32_t kelva68CanRun(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  const float d = heroDistance(boss);
  return d >= 2.0f && d <= 6.0f && towardHero(boss) > 0.5f && kelva68ClearView(boss);
}
namespace {
// The deck: a kind stays current for at most nine tests, then another not yet used this cycle.
int32_t currentKind() {
  KELVA68_BATTLE& b = gKelva68;
  if (++b.kindUses > 9) {
    b.kindUses = 0;
    b.kindsUsed |= 1u << b.attackKind;
    if ((b.kindsUsed & 7) == 7) b.kindsUsed = 0;
    int32_t k;
    do k = int32_t(effectsRandom() % 3);
    while (b.kindsUsed & (1u << k));
    b.attackKind = k;
  }
  return b.attackKind;
}
}  // namespace
int32_t kelva68KindLeap(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return currentKind() == 0; }
int32_t kelva68KindCharge(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gKelva68.attackKind == 1; }
int32_t kelva68KindRun(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gKelva68.attackKind == 2; }
int32_t kelva68TargetWithin4(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) { return heroDistance(boss) <= 4.0f; }
int32_t kelva68TargetWithin1_3(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) { return heroDistance(boss) <= 1.3f; }
int32_t kelva68TargetBeyond5(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) { return heroDistance(boss) > 5.0f; }
namespace {
LEVEL_OBJECT* nearestCrate(LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* best = nullptr;
  float bestD = 10.0f;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!placed(o) || (o->flags & LOBJ_CARRIED) || std::strcmp(levelObjectPlacedName(o), "crate1_3")) continue;
    const float d = flat(pos(o), pos(boss));
    if (d <= bestD) best = o, bestD = d;
  }
  return best;
}
}  // namespace
int32_t kelva68CrateDue(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  if (!battle(boss) || heroDistance(boss) <= 5.0f) return 0;
  gKelva68.crate = nearestCrate(boss);
  return gKelva68.crate != nullptr;
}
int32_t kelva68CrateGone(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return !placed(gKelva68.crate) || heroDistance(boss) < 3.0f;
}
int32_t kelva68Killed(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gKelva68.damageLevel == 4; }
int32_t kelva68WalkDone(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // Without an action point to walk to the walk ends at once.
  return !gKelva68.walkPoint || (boss->ai && boss->ai->timeInState > 4.0f);
}

// ---- state callbacks ----
int32_t kelva68TurnToTarget(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (LEVEL_OBJECT* h = hero()) {
    const xmathVector p = pos(h);
    if (boss->ai) boss->ai->heading = xmathWrapAngle(boss->ai->heading + suppTurnTowardsPoint(boss, &p, boss->ai->turnSpeedMax * 2.0f, boss->ai->turnSpeedAccel));
  }
  return 1;
}
int32_t kelva68StanceEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (gKelva68.arena) kelva68Growl(boss);
  return 1;
}
int32_t kelva68StalkEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (gKelva68.arena && boss->health * 2.0f <= float(gKelva68.startHealth) && boss->ai) boss->ai->rootScaleH = 1.2f;
  return 1;
}
int32_t kelva68AttackStart(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  KELVA68_BATTLE& b = gKelva68;
  const int32_t kind = s == &kelva68Leap ? 0 : s == &kelva68Charge ? 1 : 2;
  b.lastAttack = kind;
  // The kind is used: the next one is one not yet used in this cycle.
  b.kindsUsed |= 1u << kind;
  if ((b.kindsUsed & 7) == 7) b.kindsUsed = 0;
  int32_t k;
  do k = int32_t(effectsRandom() % 3);
  while ((b.kindsUsed & (1u << k)) || (b.kindsUsed == 0 && k == kind));
  b.attackKind = k;
  b.kindUses = 0;
  (void)boss;
  return 1;
}

// ---- attacks ----
namespace {
bool holdsHero(const LEVEL_OBJECT* boss) {
  const LEVEL_OBJECT* h = hero();
  return h && boss && h->grabLink == boss && boss->grabLink == h && (h->stateFlags & (1u << 4));
}
void heroTo(const CONTROL_STATE* s) {
  if (LEVEL_OBJECT* h = hero(); h && h->ai && h->ai->currentState != s) controlStateSet(h, s, kBlend);
}
// The hero loses a share of his maximum health (never below 0).
void hurtHeroShare(float share) {
  LEVEL_OBJECT* h = hero();
  if (!h) return;
  h->health = std::fmax(0.0f, h->health - share * h->maxHealth);
}
bool heroInvulnerable(const LEVEL_OBJECT* h) {
  return gPlayerInvulnerable || !h->ai || !h->ai->currentState || (h->ai->currentState->stateFlags & csBit(0));
}
}  // namespace
bool kelva68ClearView(LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* h = hero();
  if (!h || !placed(boss)) return false;
  xmathVector from = pos(boss), to = pos(h);
  from.y += 0.5f, to.y += 0.5f;
  const int32_t room = roomOf(boss);
  if (losTestRoomGeometry(&from, room, &to, nullptr, 0.0f, 0)->code != LOS_CLEAR) return false;
  const LOS_ROOM_WALK* walk = losTraceRooms(room, &from, &to, 1, 1, 0);
  const LOS_OBJECT_HIT* met = losFindNearestObjectHit(boss, walk, room, &from, &to, 0, 0.0f);
  return !met->hit || !met->object || met->object == h || met->object->ai;
}
namespace {
void turnTowards(LEVEL_OBJECT* boss, const xmathVector& p, float factor) {
  if (boss->ai)
    boss->ai->heading = xmathWrapAngle(boss->ai->heading + suppTurnTowardsPoint(boss, &p, boss->ai->turnSpeedMax * factor, boss->ai->turnSpeedAccel));
}
// A hand's point: its bone where the model has one and its pose is of where he stands (a pose
// left from before a move lies far off), else at his chest 0.4 ahead.
xmathVector handPoint(const LEVEL_OBJECT* o, uint32_t bone) {
  const SCENE_OBJECT* so = o->sceneObject;
  if (so->model && so->boneMatrices[gMatrixBuffer & 1] && modelFindBoneIndex(so->model, bone) >= 0) {
    xmathVector p;
    objectGetBonePosition(so, &p, bone, 0, 0);
    if (flat(p, pos(o)) <= 1.5f) return p;
  }
  const xmathVector p = pos(o), f = fwd(o);
  return {p.x + f.x * 0.4f, p.y + 1.1f, p.z + f.z * 0.4f};
}
float dist3(const xmathVector& a, const xmathVector& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}
constexpr uint32_t kLeftHand = 0x200000, kRightHand = 0x400000;
// The two pairs of hands meet: one hand within 0.85 of one of the other's, or the middles within 0.6.
bool handsClose(const LEVEL_OBJECT* boss, const LEVEL_OBJECT* h) {
  const xmathVector b[2] = {handPoint(boss, kLeftHand), handPoint(boss, kRightHand)};
  const xmathVector p[2] = {handPoint(h, kLeftHand), handPoint(h, kRightHand)};
  for (const xmathVector& x : b)
    for (const xmathVector& y : p)
      if (dist3(x, y) <= 0.85f) return true;
  const xmathVector mb{(b[0].x + b[1].x) / 2, (b[0].y + b[1].y) / 2, (b[0].z + b[1].z) / 2};
  const xmathVector mp{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2, (p[0].z + p[1].z) / 2};
  return dist3(mb, mp) <= 0.6f;
}
// The boss's hold of the hero starts: the camera's second focus, the time, the next scripted line.
void holdStarted(LEVEL_OBJECT* boss) {
  gKelva68.lastGrab = nowSeconds();
  kelva68ScriptedLine(boss);
}
bool holdingState(const CONTROL_STATE* s) {
  return s == &kelva68LeapLand || s == &kelva68ChargeGrab || s == &kelva68GrabHold || s == &kelva68GrabLift ||
         s == &kelva68GrabWalk || s == &kelva68GrabTurn || s == &kelva68GrabSlam || s == &kelva68GrabThrow;
}
}  // namespace
// A hold the boss's state no longer plays (a blow, a smash, its end) lets the hero go: he gets up.
void kelva68ReleaseStrayHold(LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* h = hero();
  if (!holdsHero(boss) || (boss->ai && holdingState(boss->ai->currentState))) return;
  suppReleaseGrabbed(boss, h);
  gameCamSetSecondaryFocus(nullptr);
  const CONTROL_STATE* s = h->ai ? h->ai->currentState : nullptr;
  if (s == &harekKelvamorrSeq9800 || s == &harekKelvamorrSeq9951 || s == &harekKelvamorrSeq9810 ||
      s == &harekKelvamorrSeq9812 || s == &harekKelvamorrSeq9813 || s == &harekKelvamorrSeq9814)
    heroTo(&harekGetUpA);
}
bool kelva68HeroCounters(const LEVEL_OBJECT* h) {
  static const CONTROL_STATE* const kCounters[6] = {&harekBlockHigh,   &harekBlockLow,           &harekRollAStrike,
                                                    &harekRollBStrike, &harekCrouchKickToCrouch, &harekCrouchKickToStand};
  if (!h || !h->ai) return false;
  for (const CONTROL_STATE* s : kCounters)
    if (h->ai->currentState == s) return true;
  return false;
}
bool kelva68PickThrowTarget(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  b.throwTarget = nullptr;
  b.throwAtTank = false;
  const xmathVector at = pos(boss), f = fwd(boss);
  b.throwAt = {at.x + f.x * 2.0f, at.y, at.z + f.z * 2.0f};
  float best = 25.0f;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!placed(o) || o->ai || o == b.tank || (o->flags & LOBJ_CARRIED) || roomOf(o) != roomOf(boss)) continue;
    const DESTRUCT_PART* part = destructPartOf(o);
    if (!part || part->locked || part->state != DESTRUCT_INTACT) continue;
    if (!std::strcmp(levelObjectPlacedName(o), "crate1_3")) continue;
    const xmathVector p = pos(o);
    const float d = flat(p, at);
    if (std::fabs(p.y - at.y) > 1.5f || d > best) continue;
    best = d;
    b.throwTarget = o;
    b.throwAt = p;
  }
  if (b.tankUsable && placed(b.tank)) {
    const float d = flat(kTankCentre, at);
    if (!b.throwTarget || d < 3.0f * best) {
      b.throwTarget = nullptr;
      b.throwAtTank = true;
      b.throwAt = {kTankCentre.x, at.y, kTankCentre.z};
    }
  }
  return b.throwTarget || b.throwAtTank;
}
float kelva68LeapLength(LEVEL_OBJECT* boss) {
  return kelvamorrRootLength(boss, 13010) + kelvamorrRootLength(boss, 13011);
}

int32_t kelva68StalkUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  kelva68TurnToTarget(boss, s);
  // At half health or less he stalks faster.
  if (gKelva68.arena && boss->ai && boss->ai->backgroundAnim >= 0 && boss->health * 2.0f <= float(gKelva68.startHealth))
    objectSetAnimationSpeed(boss->sceneObject, uint32_t(boss->ai->backgroundAnim), 1.5f);
  return 1;
}
int32_t kelva68SwipeEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  static const uint32_t kSwipes[9] = {12000, 12001, 12003, 12001, 12004, 12006, 12004, 12002, 12005};
  gBossServices.sound(boss, "kelvaswipe");
  gKelva68.swipe = int32_t(kSwipes[effectsRandom() % 9]);
  if (s) controlStateStartBackgroundAnim(boss, s, uint32_t(gKelva68.swipe) | M, kBlend, 1);
  return 1;
}
int32_t kelva68HeavyDue(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  if (!battle(boss) || !gKelva68.tankUsable || fwd(boss).z <= 0) return 0;
  return effectsRandom() % 1000 < 300;
}
int32_t kelva68HeavyTaunt(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return battle(boss) && gKelva68.tankUsable && fwd(boss).z > 0.5f;
}
int32_t kelva68GrabDue(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  if (!battle(boss) || nowSeconds() - gKelva68.lastGrab < 10.0f) return 0;
  const float d = heroDistance(boss);
  return d >= 1.0f && d <= 1.5f && towardHero(boss) > 0.5f && kelva68ClearView(boss);
}

// The leap: sped so its root motion covers the way to the hero (unscaled without root motion),
// turning at half speed in the air.
int32_t kelva68LeapEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  kelva68AttackStart(boss, s);
  const float len = kelva68LeapLength(boss);
  gKelva68.leapScale = len > 1e-4f ? heroDistance(boss) / len : 1.0f;
  if (boss->ai) boss->ai->rootScaleH = gKelva68.leapScale;
  return 1;
}
int32_t kelva68LeapUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (LEVEL_OBJECT* h = hero()) turnTowards(boss, pos(h), 0.5f);
  return 1;
}
int32_t kelva68LeapLandEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  if (boss->ai) boss->ai->rootScaleH = b.leapScale;
  b.leapLanded = b.caught = b.mauled = false;
  return 1;
}
int32_t kelva68LeapLandUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  LEVEL_OBJECT* h = hero();
  if (!boss->ai || !h) return 1;
  const float t = boss->ai->timeInState;
  if (!b.leapLanded && t >= 0.8f) {
    // Landed: he catches a hero who stands within 2.5 in front of him.
    b.leapLanded = true;
    if (!heroInvulnerable(h) && heroDistance(boss) <= 2.5f && towardHero(boss) > 0.5f) {
      suppGrabCharacter(boss, h, &harekKelvamorrSeq9951, 0, 0);
      b.caught = holdsHero(boss);
      if (b.caught) holdStarted(boss);
    }
  }
  if (b.caught && !b.mauled && t >= 2.6f && holdsHero(boss)) {
    b.mauled = true;
    hurtHeroShare(0.1f);
    gBossServices.sound(h, "harekscream");
  }
  return 1;
}
int32_t kelva68LeapMissed(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gKelva68.leapLanded && !gKelva68.caught; }

// The charge: a run at the hero into the lunge or the grab attempt.
int32_t kelva68ChargeEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  kelva68AttackStart(boss, s);
  return 1;
}
int32_t kelva68ChargeBlocked(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return soldierFightIsBlockedAhead(boss, 0.8f, 1.0f, 1) ? 1 : 0;
}
int32_t kelva68TargetWithin1(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) { return heroDistance(boss) <= 1.0f; }
int32_t kelva68ChargeGrabEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  b.caught = b.mauled = b.grabFailed = false;
  b.seizedAt = 0;
  return 1;
}
int32_t kelva68ChargeGrabUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  LEVEL_OBJECT* h = hero();
  if (!boss->ai || !h) return 1;
  const float t = boss->ai->timeInState;
  if (b.caught) {
    if (!b.mauled && t - b.seizedAt >= 1.5f && holdsHero(boss)) {
      b.mauled = true;
      hurtHeroShare(0.05f);
    }
    return 1;
  }
  if (b.grabFailed) return 1;
  // A hero who has held a counter for 0.3 s breaks the grab.
  if (kelva68HeroCounters(h) && h->ai->timeInState > 0.3f) {
    b.grabFailed = true;
    return 1;
  }
  if (heroInvulnerable(h) || !handsClose(boss, h)) return 1;
  suppGrabCharacter(boss, h, &harekKelvamorrSeq9800, 0, 0);
  b.caught = holdsHero(boss);
  if (b.caught) {
    b.seizedAt = t;
    holdStarted(boss);
  }
  return 1;
}
int32_t kelva68NotHolding(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) { return !holdsHero(boss); }
int32_t kelva68HoldDone(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // The seized hero is let go half a second after the maul.
  const KELVA68_BATTLE& b = gKelva68;
  return b.caught && b.mauled && boss->ai && boss->ai->timeInState - b.seizedAt >= 2.0f;
}

// The run past the hero: he is the one the hero keeps in view; its end opens him to the rear
// takedown at once.
int32_t kelva68RunEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  kelva68AttackStart(boss, s);
  if (LEVEL_OBJECT* h = hero(); h && battle(boss)) harekSetTarget(h, boss);
  return 1;
}
int32_t kelva68RunExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  const ANIM_INSTANCE* bg = boss->ai && boss->ai->backgroundAnim >= 0
                                ? objectFindAnimationInstance(boss->sceneObject, uint32_t(boss->ai->backgroundAnim))
                                : nullptr;
  if (bg && ((bg->events & ANIM_EVENT_LOOPED) || (bg->flags & ANIM_ENDED))) gKelva68.lastStrike = nowSeconds() - 100.0f;
  return 1;
}

// The grab and carry of the hero to the throw target.
int32_t kelva68GrabHoldEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  const float d = heroDistance(boss);
  if (!battle(boss) || !h || d > 1.5f || (d > 0.75f && towardHero(boss) < 0.5f) || heroInvulnerable(h) || !kelva68ClearView(boss))
    return 1;
  suppGrabCharacter(boss, h, &harekKelvamorrSeq9810, 0, 0);
  if (!holdsHero(boss)) return 1;
  gameCamSetSecondaryFocus(boss);
  holdStarted(boss);
  kelva68PickThrowTarget(boss);
  return 1;
}
int32_t kelva68GrabLiftEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (holdsHero(boss)) heroTo(&harekKelvamorrSeq9812);
  return 1;
}
int32_t kelva68GrabWalkUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (!holdsHero(boss)) return 1;
  heroTo(&harekKelvamorrSeq9813);
  turnTowards(boss, gKelva68.throwAt, 1.0f);
  return 1;
}
int32_t kelva68AtThrowPoint(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return flat(pos(boss), gKelva68.throwAt) <= 2.0f;
}
int32_t kelva68GrabTurnUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  turnTowards(boss, gKelva68.throwAt, 1.2f);
  return 1;
}
int32_t kelva68FacesThrowTarget(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  const xmathVector b = pos(boss), f = fwd(boss), p = gKelva68.throwAt;
  const float x = p.x - b.x, z = p.z - b.z, l = std::sqrt(x * x + z * z);
  return l < 1e-4f || (f.x * x + f.z * z) / l > 0.95f;
}
int32_t kelva68GrabSlamEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (holdsHero(boss)) heroTo(&harekKelvamorrSeq9814);
  return 1;
}
int32_t kelva68GrabThrowEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  gKelva68.throwing = holdsHero(boss);
  if (!gKelva68.throwing) return 1;
  heroTo(&harekKelvamorrSeq9815);
  gBossServices.sound(boss, "kelvathrow");
  return 1;
}
int32_t kelva68GrabLetGoEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  LEVEL_OBJECT* h = hero();
  b.shockDone = true;
  if (!h || !b.throwing) return 1;
  // The hero leaves his hands thrown (his throw may have ended a moment before the boss's).
  b.throwing = false;
  if (holdsHero(boss)) suppReleaseGrabbed(boss, h);
  gameCamSetSecondaryFocus(nullptr);
  if (h->ai && h->ai->currentState == &harekKelvamorrSeq9815) heroTo(&harekKelvamorrSeq9816);
  hurtHeroShare(0.1f);
  b.shockDone = false;
  return 1;
}
int32_t kelva68GrabLetGoUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  if (b.shockDone || !boss->ai || boss->ai->timeInState < 0.3f) return 1;
  b.shockDone = true;
  const xmathVector at = hero() ? pos(hero()) : pos(boss);
  gBossServices.shake(&at, 2.0f, 0);
  gBossServices.effect("groundburst", nullptr, &at);
  return 1;
}
int32_t kelva68HeavyUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  // A row to the current state changes nothing: the repeat after 1.4 s restarts here.
  if (boss->ai && boss->ai->timeInState >= 1.4f) {
    controlStateStartBackgroundAnim(boss, s, s->backgroundAnimId, kBlend, 1);
    boss->ai->timeInState = 0;
    const xmathVector p = pos(boss);
    gBossServices.shake(&p, 2.0f, 0);
    gBossServices.effect("dustslam", nullptr, &p);
  }
  return 1;
}
int32_t kelva68DrivenEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (boss->ai) boss->ai->heading = float(effectsRandom() % 628) / 100.0f;
  return 1;
}
int32_t kelva68DrivenUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (!boss->ai) return 1;
  const xmathVector f = fwd(boss);
  boss->ai->frameMotion[0] += f.x * 0.24f * gFrameTime * 60.0f;
  boss->ai->frameMotion[2] += f.z * 0.24f * gFrameTime * 60.0f;
  return 1;
}
namespace {
// The kill's camera: at the boss, swept 1.0 up and 2.5 back in z, in the room the sweep ends in
// (the boss's own when it leaves the rooms), looking at him.
void killCamera(CAMERA*) {
  LEVEL_OBJECT* boss = gKelva68.boss;
  SCENE_OBJECT* view = gameCamGetRenderObject();
  if (!placed(boss) || !view) return;
  const xmathVector at = pos(boss);
  const xmathVector eye{at.x, at.y + 1.0f, at.z - 2.5f};
  int32_t room = roomGetRoomAfterMove(boss->sceneObject->room, &at, &eye);
  if (room < 0 || !roomGet(room)) room = boss->sceneObject->room;
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  // Looking along +z, down towards his chest.
  const float dy = -0.5f, dz = 2.5f, l = std::sqrt(dy * dy + dz * dz);
  m.m[4] = 0, m.m[5] = dz / l, m.m[6] = -dy / l;
  m.m[8] = 0, m.m[9] = dy / l, m.m[10] = dz / l;
  m.m[12] = eye.x, m.m[13] = eye.y, m.m[14] = eye.z;
  view->placement[0] = view->placement[1] = m;
  view->room = int16_t(room);
}
}  // namespace
int32_t kelva68TankHitEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  if (b.damageLevel == 3 || b.damageLevel == 4) {
    boss->health = 0;
    b.stage = 3;
    b.killed = true;
    gTimeScale = 0.2f;
    if (boss->ai) boss->ai->rootScaleH = 1.5f;
    gameCamSetOverride(killCamera);
    b.cameraTaken = true;
  }
  return 1;
}
int32_t kelva68TankHitExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  if (gKelva68.killed) {
    if (gKelva68.cameraTaken && gameCamGetOverride() == killCamera) gameCamClearOverride();
    gKelva68.cameraTaken = false;
    if (LEVEL_OBJECT* h = hero()) gameCamFollowObject(h->sceneObject);
    gTimeScale = 1.0f;
    gLockCancelDistance = 3.0f;
    if (LEVEL_OBJECT* h = hero()) {
      harekSetBossOpponent(h, nullptr, 0, 0, 0);
      harekSetTarget(h, nullptr);
    }
  }
  return 1;
}
int32_t kelva68DeathWalkUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // The walk heads for the nearest of the mission's action points (turning four times as fast);
  // with none the dying loop follows at once.
  gKelva68.walkPoint = Mission_FindNearestPoint(boss, 0, nullptr);
  if (gKelva68.walkPoint && boss->ai) boss->ai->fastTurnFactor = 4.0f;
  return 1;
}
int32_t kelva68CrateFetchUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* c = gKelva68.crate;
  if (!placed(c)) return 1;
  const xmathVector p = pos(c);
  if (boss->ai) boss->ai->heading = xmathWrapAngle(boss->ai->heading + suppTurnTowardsPoint(boss, &p, boss->ai->turnSpeedMax, boss->ai->turnSpeedAccel));
  if (flat(p, pos(boss)) <= 1.6f) set(boss, &kelva68CrateThrow);
  return 1;
}
xmathVector kelva68CrateTarget(LEVEL_OBJECT* boss) {
  const xmathVector b = pos(boss), f = fwd(boss);
  LEVEL_OBJECT* h = hero();
  const float d = heroDistance(boss);
  if (h && d >= 2.0f && d <= 10.0f && towardHero(boss) > 0.9f && h->ai) {
    // Where the hero is heading: his last frame's move per second times the lead.
    const xmathVector p = pos(h);
    const float lead = d / 10.0f;
    const float vx = gHeroVelocity.x, vz = gHeroVelocity.z;
    return {p.x + vx * lead, p.y + 2.5f, p.z + vz * lead};
  }
  return {b.x + f.x * 10.0f, b.y, b.z + f.z * 10.0f};
}
int32_t kelva68DazedEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  effectsStartSeeingStars(boss);
  return 1;
}
int32_t kelva68CrateThrowEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* c = gKelva68.crate;
  if (!placed(c)) return 1;
  gKelva68.crateAim = kelva68CrateTarget(boss);
  c->health = 1;
  CreateThrowCrateObjectWithGravity(boss, c, &gKelva68.crateAim, 300, 12.0f, -1.0f);
  gKelva68.crate = nullptr;
  return 1;
}

// ---- blows ----
int32_t kelva68Hit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone, uint32_t) {
  if (!battle(boss)) {
    BOSS_HIT_RULE plain;
    return miscbossHit(boss, attacker, zone, plain);
  }
  if (miscbossRefusesBlow(boss)) {
    if (attacker) stateAiPlayHitReaction(boss, attacker, attacker->ai ? harekFindAttackByState(attacker->ai->currentState) : nullptr, 0);
    return 0;
  }
  if (boss->ai && (boss->ai->currentState->stateFlags & csBit(30 + 32))) {
    if (boss->ai->pushTimer <= 0 && attacker) {
      const xmathVector f = fwd(attacker);
      miscbossPushCharacter(attacker, &f, 0.5f);
    }
    return 0;
  }
  const uint32_t r = effectsRandom() % 100;
  gBossServices.headAnim(r < 33 ? 4 : r < 66 ? 3 : 2);
  kelva68Damage(boss, attacker);
  const float now = nowSeconds();
  if (effectsRandom() % 5 == 0 && now - gKelva68.lastBlock >= 2.0f) {
    gKelva68.lastBlock = now;
    set(boss, &kelva68BlockCounter);
  } else {
    gBossServices.sound(boss, "kelvamediumhurt");
    set(boss, &kelva68Recover);
  }
  return 1;
}

// ---- strikes ----
void kelva68StrikeCheck(LEVEL_OBJECT* boss) {
  // Never while he is dazed or carries something; the finishing takedown in his dying loop.
  if (!battle(boss) || Kelvamorr_IsInLoopState(boss) || gKelva68.crate) return;
  if (boss->ai && boss->ai->currentState == &kelva68Dying) miscbossOfferBossStrike(boss);
}
const CONTROL_STATE* kelva68StrikeState(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return nullptr; }
