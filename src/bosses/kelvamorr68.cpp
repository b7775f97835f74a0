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
#include "ai/unistate.h"
#include "bosses/bossservices.h"
#include "bosses/kelvamorr.h"
#include "bosses/kelvamorr_shared.h"
#include "bosses/miscboss.h"
#include "collision/los.h"
#include "camera/gamecam.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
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
using namespace kelva_shared;
namespace {
// The hero's move of the last frame per second, and where he stood.
xmathVector gHeroVelocity{0, 0, 0}, gHeroLast{0, 0, 0};
// Guards the first frame: until a position has been stored in gHeroLast there is nothing to
// measure a velocity from, and a difference against the old value would be a huge false speed.
bool gHeroSeen = false;
}  // namespace

namespace {
constexpr uint32_t kBlend = CST_BLEND_01;
constexpr uint32_t M = CS_ANIM_MIRRORABLE;
// Times in the condition words are whole 1/1024ths of a second, cut down, so 2.0 becomes 2048 and
// 7.5 becomes 7680. The argument must not be negative, as the result is unsigned.
constexpr uint32_t seconds(float s) { return uint32_t(s * 1024.0f); }
constexpr uint32_t cb(uint16_t index) { return csCond(CSCOND_CALLBACK, index); }
constexpr uint32_t ended = csCond(CSCOND_BACKGROUND_ANIM_ENDED);
constexpr uint32_t looped = csCond(CSCOND_BACKGROUND_ANIM_LOOPED);
constexpr uint32_t after(float s) { return csCond(CSCOND_TIME_IN_STATE_ABOVE, seconds(s)); }
constexpr uint32_t half = 512;  // CSCOND_RANDOM's probability 1/2

// The fixed arena.
constexpr xmathVector kTankCentre{129.0f, -3.5f, 7.35f};
constexpr float kTankRaised = 1.7f, kTankLowered = -3.71f;
constexpr float kHoistRaised = 2.51f, kHoistUp = -0.9f;
constexpr const char* kRoomNames[3] = {"l2_030", "l2_029", "l2_031"};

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
// The front grab's drive ends where it meets the scenery (low or high), else after 5 s.
const CONTROL_TRANSITION tDriven[] = {
    {&kelva68HitLow, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68DriveLow)}},
    {&kelva68HitHigh, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68DriveHigh)}},
    {&kelva68DrivenRecover, CS_TARGET_STATE, 0, kBlend, {after(5.0f)}},
};
const CONTROL_TRANSITION tTankHit[] = {
    {&kelva68DeathStagger, CS_TARGET_STATE, 0, kBlend, {ended, cb(C_kelva68Killed)}},
    {&kelva68Recover, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tWalk[] = {{&kelva68DeathKneel, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68WalkDone)}}};
const CONTROL_TRANSITION tFetch[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68CrateGone)}},
    {&kelva68CrateApproach, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68AwayFromHoldPoint)}},
    {&kelva68CratePickUp, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68FacesCrate)}},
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
const CONTROL_STATE kelva68Driven = {"kelva68Driven", 14021 | M, 0, 1, 1, tDriven, 3, C_kelva68DrivenEnter, C_kelva68DrivenUpdate, 0, nullptr, csBit(0)};
const CONTROL_STATE kelva68TankHit = {"kelva68TankHit", 11303 | M, 0, 1, 1, tTankHit, 2, C_kelva68TankHitEnter, 0, C_kelva68TankHitExit, nullptr, csBit(0)};
const CONTROL_STATE kelva68Recover = {"kelva68Recover", 9600 | M, 0, 1, 1, tBack, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68DeathWalk = {"kelva68DeathWalk", 14011, 0, 1, 1, tWalk, 1, 0, C_kelva68DeathWalkUpdate, 0, nullptr, csBit(0)};
const CONTROL_STATE kelva68Dying = {"kelva68Dying", 14027, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68BlockCounter = {"kelva68BlockCounter", 14028, 0, 1.5f, 1, tBack, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68CrateFetch = {"kelva68CrateFetch", 10131 | M, 0, 1, 1, tFetch, 4, C_kelva68CrateFetchEnter, C_kelva68CrateFetchUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68CrateThrow = {"kelva68CrateThrow", 13106 | M, 0, 1, 1, tThrow, 1, C_kelva68CrateThrowEnter, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68Dead = {"kelva68Dead", 9700, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, csBit(5)};

// ---- the strikes' tables and states ----
namespace {
constexpr uint64_t kHeld = csBit(0);  // the hero's takedown plays out: blows do not reach him
const CONTROL_TRANSITION tHeldByHero[] = {{&kelva68Driven, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tImpact[] = {{&kelva68DrivenRecover, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tRearGrabbed[] = {{&kelva68RearPushed, CS_TARGET_STATE, 0, kBlend, {ended}}};
// Pushed with nothing met ahead, the hero lets him go.
const CONTROL_TRANSITION tRearPushed[] = {{&kelva68RearLetGo, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tRearSlam[] = {{&kelva68RearImpact, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tRearImpact[] = {{&kelva68RearRecover, CS_TARGET_STATE, 0, kBlend, {ended}}};
}  // namespace
const CONTROL_STATE kelva68Held = {"kelva68Held", 14025 | M, 0, 1, 1, tHeldByHero, 1, C_kelva68HeldEnter, 0, 0, nullptr, kHeld};
const CONTROL_STATE kelva68HitLow = {"kelva68HitLow", 14022 | M, 0, 1, 1, tImpact, 1, C_kelva68ImpactEnter, 0, 0, nullptr, kHeld};
const CONTROL_STATE kelva68HitHigh = {"kelva68HitHigh", 14023 | M, 0, 1, 1, tImpact, 1, C_kelva68ImpactEnter, 0, 0, nullptr, kHeld};
const CONTROL_STATE kelva68DrivenRecover = {"kelva68DrivenRecover", 14024 | M, 0, 1, 1, tBack, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68RearGrabbed = {"kelva68RearGrabbed", 15000 | M, 0, 1, 1, tRearGrabbed, 1, 0, C_kelva68RearUpdate, 0, nullptr, kHeld};
const CONTROL_STATE kelva68RearPushed = {"kelva68RearPushed", 15001 | M, 0, 1, 1, tRearPushed, 1, 0, C_kelva68RearUpdate, 0, nullptr, kHeld};
const CONTROL_STATE kelva68RearSlam = {"kelva68RearSlam", 15002 | M, 0, 1, 1, tRearSlam, 1, 0, 0, 0, nullptr, kHeld};
const CONTROL_STATE kelva68RearImpact = {"kelva68RearImpact", 15003 | M, 0, 1, 1, tRearImpact, 1, C_kelva68ImpactEnter, 0, 0, nullptr, kHeld};
const CONTROL_STATE kelva68RearLetGo = {"kelva68RearLetGo", 15004 | M, 0, 1, 1, tBack, 1, C_kelva68RearLetGoEnter, 0, C_kelva68ReleaseExit, nullptr, 0};
const CONTROL_STATE kelva68RearRecover = {"kelva68RearRecover", 15005 | M, 0, 1, 1, tBack, 1, 0, 0, C_kelva68ReleaseExit, nullptr, 0};
const CONTROL_STATE kelva68Finish = {"kelva68Finish", 14010, 0, 1, 1, nullptr, 0, C_kelva68FinishEnter, C_kelva68FinishUpdate, 0, nullptr, kHeld};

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
namespace {
// The fetch: the approach to the hold point; the pick-up, the carry between its lead-in and
// lead-out, the wind-up and the throw, each given up when the crate is gone.
const CONTROL_TRANSITION tCrateApproach[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68CrateGone)}},
    {&kelva68CrateFetch, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68AtHoldPoint)}},
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {after(10.0f)}},
};
const CONTROL_TRANSITION tCratePickUp[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68CrateLost)}},
    {&kelva68CrateCarry, CS_TARGET_STATE, C_stateAiBridgeIn, kBlend, {ended}},
};
const CONTROL_TRANSITION tCrateCarry[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68CrateLost)}},
    {&kelva68CrateWindUp, CS_TARGET_STATE, C_stateAiBridgeOut, kBlend, {ended}},
};
const CONTROL_TRANSITION tCrateWindUp[] = {
    {&kelva68Default, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68CrateLost)}},
    {&kelva68CrateThrow, CS_TARGET_STATE, 0, kBlend, {ended}},
};
// The death walk: the stagger finds the action point (none: straight to the dying loop), the
// turn, the walk, the kneel and the slam.
const CONTROL_TRANSITION tDeathStagger[] = {
    {&kelva68Dying, CS_TARGET_STATE, 0, kBlend, {cb(C_kelva68NoWalkPoint)}},
    {&kelva68DeathTurn, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tDeathTurn[] = {{&kelva68DeathWalk, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tDeathKneel[] = {{&kelva68DeathSlam, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tDeathSlam[] = {{&kelva68Dying, CS_TARGET_STATE, 0, kBlend, {ended}}};
}  // namespace
const CONTROL_STATE kelva68CrateApproach = {"kelva68CrateApproach", 10021 | M, 0, 1, 1, tCrateApproach, 3, C_kelva68CrateApproachEnter, C_kelva68CrateApproachUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68CratePickUp = {"kelva68CratePickUp", 13100 | M, 0, 1.5f, 1, tCratePickUp, 2, C_kelva68CratePickUpEnter, 0, 0, nullptr, 0};
const CONTROL_STATE kelva68CrateCarry = {"kelva68CrateCarry", 13103 | M, 0, 1.2f, 1, tCrateCarry, 2, 0, C_kelva68CrateHoldUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68CrateWindUp = {"kelva68CrateWindUp", 13105 | M, 0, 1, 1, tCrateWindUp, 2, 0, C_kelva68CrateHoldUpdate, 0, nullptr, 0};
const CONTROL_STATE kelva68DeathStagger = {"kelva68DeathStagger", 14015, 0, 1, 1, tDeathStagger, 2, C_kelva68DeathStaggerEnter, 0, 0, nullptr, csBit(0)};
const CONTROL_STATE kelva68DeathTurn = {"kelva68DeathTurn", 14016, 0, 1, 1, tDeathTurn, 1, 0, 0, 0, nullptr, csBit(0)};
const CONTROL_STATE kelva68DeathKneel = {"kelva68DeathKneel", 14017, 0, 1, 1, tDeathKneel, 1, 0, 0, 0, nullptr, csBit(0)};
const CONTROL_STATE kelva68DeathSlam = {"kelva68DeathSlam", 14018, 0, 1, 1, tDeathSlam, 1, C_kelva68DeathSlamEnter, 0, 0, nullptr, csBit(0)};

// The bridge row of the crate carry (13103): its lead-in and lead-out, each on to the queued move
// once its animation has played.
#include "ai/stateaineeds.h"
namespace {
const CONTROL_TRANSITION tLead[] = {{nullptr, CS_TARGET_QUEUED, 0, kBlend, {ended}}};
}
const CONTROL_STATE bossLeadIn13102 = {"bossLeadIn13102", 13102 | M, 0, 1, 1, tLead, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE bossLeadOut13104 = {"bossLeadOut13104", 13104 | M, 0, 1, 1, tLead, 1, 0, 0, 0, nullptr, 0};

// The callbacks below are set by field name after the positional ones, so these must be changed
// here and not in the braces.
const CONTROL_STATE_DEF gKelvamorr68Def = [] {
  CONTROL_STATE_DEF d{"kelvamorr68", &kelva68Default, 1.0f, 0x67fc79e, ~uint64_t(0), C_kelva68Init, C_kelva68PreUpdate,
                      0, 0, &kelva68Stance, &kelva68Default, nullptr};
  d.destroy = C_kelva68Destroy;
  d.hit = C_kelva68Hit;
  d.override = C_kelva68StrikeCheck;
  d.heroQuery = C_kelva68StrikeState;
  return d;
}();

// Goes by the character type alone, so it also holds for a boss whose arena was not found. Use
// battle() to ask whether the tank rules apply.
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
  kelva68LoweringStop();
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
  // The possible amounts are 10, 15 and 20, and flag 0x10 wins over 0x4. A blow of 20 takes 21
  // health down to 1, but at 20 health it is refused whole and not cut down to fit.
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
// With a starting health of 400, stage 0 gives 1 point every 60 frames until he drops below 100.
// Stage 1 gives 1 every 5 frames up to 200, about 500 frames. Stage 2 does so only at 100 or less,
// which leaves him near 101. The counts are frames, not seconds, and stage 3 matches no branch, so
// a killed boss never heals.
void tankStages(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  const float start = float(b.startHealth);
  ++b.regenFrames;
  // Kept so that the cap below limits only what this call adds. Health that was already above the
  // cap is not pulled down here.
  const float before = boss->health;
  if (b.stage == 0) {
    if (b.regenFrames % 60 == 0 && boss->health < start) boss->health += 1;
    if (boss->health < start / 4) {
      b.stage = 1;
      // Only a resting hoist may start. One that is lowering, lowered or rising finishes its
      // course first.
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
  kelva68LoweringEffects(boss);
}
// Driven by the front grab, slammed by the rear takedown, or in the soldiers' two thrown states.
bool thrownOrDriven(const LEVEL_OBJECT* o) {
  const CONTROL_STATE* s = o && o->ai ? o->ai->currentState : nullptr;
  return s && (s == &kelva68Driven || s == &kelva68RearSlam || s == &fightState58 || s == &fightState62);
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
  // Slammed in the hero's hands, he leaves them for the tank hit.
  if (LEVEL_OBJECT* h = hero(); h && h->grabLink == boss) suppReleaseGrabbed(h, boss);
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
  kelva68CratesFrame(boss);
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
// The nearest crate within 50.0 in his room that no one carries and is not in flight.
LEVEL_OBJECT* nearestCrate(LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* best = nullptr;
  float bestD = 50.0f;
  const int32_t room = roomOf(boss);
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!placed(o) || (o->flags & LOBJ_CARRIED) || (o->linkWord & LOBJ_LINK_DESTROYED) || roomOf(o) != room) continue;
    if ((gKelva68.carrying && o == gKelva68.crate) || aiObjectThrowFrames(o) > 0) continue;
    if (std::strcmp(levelObjectPlacedName(o), "crate1_3")) continue;
    const float d = flat(pos(o), pos(boss));
    if (d <= bestD) best = o, bestD = d;
  }
  return best;
}
// The crate he chose while it stands (a destroyed or freed one is gone, whatever took its place).
LEVEL_OBJECT* crateLive() {
  LEVEL_OBJECT* c = gKelva68.crate;
  if (!c || c->serial != gKelva68.crateSerial || (c->linkWord & LOBJ_LINK_DESTROYED) || !c->sceneObject) return nullptr;
  return c;
}
}  // namespace
int32_t kelva68CrateDue(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  if (!battle(boss) || heroDistance(boss) <= 5.0f || gKelva68.carrying) return 0;
  LEVEL_OBJECT* c = nearestCrate(boss);
  if (!c || flat(pos(c), pos(boss)) > 10.0f) return 0;
  gKelva68.crate = c;
  gKelva68.crateSerial = c->serial;
  return 1;
}
int32_t kelva68CrateGone(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return !crateLive() || heroDistance(boss) < 3.0f;
}
int32_t kelva68Killed(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gKelva68.damageLevel == 4; }
int32_t kelva68WalkDone(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // At the action point (the path's end or within 1.0 of it), or stuck on the way for 10 s.
  KELVA68_BATTLE& b = gKelva68;
  if (!b.walkPoint) return 1;
  if (!b.walkPath && flat(pos(boss), b.walkTo) <= 1.0f) return 1;
  return boss->ai && boss->ai->timeInState >= 10.0f;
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
// The drive of the front grab: out of the hero's hands, at the tank when the grab turned both to
// it, else in a random direction, 0.24 a frame along his heading while the way is clear.
int32_t kelva68DrivenEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  UniState_HeroReleaseGrab(boss);
  if (LEVEL_OBJECT* h = hero(); h && h->grabLink == boss) suppReleaseGrabbed(h, boss);
  b.drive = KELVA68_DRIVE_RUNNING;
  if (!b.driveToTank) b.driveHeading = float(effectsRandom() % 6283) / 1000.0f;
  b.driveToTank = false;
  if (boss->ai) boss->ai->heading = b.driveHeading;
  return 1;
}
int32_t kelva68DrivenUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  if (!boss->ai || b.drive != KELVA68_DRIVE_RUNNING) return 1;
  boss->ai->heading = b.driveHeading;
  // Two rays along his heading from 0.5 behind to 0.5 ahead: at his knees and at his full height.
  const xmathVector p = pos(boss);
  const float dx = std::sin(b.driveHeading), dz = std::cos(b.driveHeading);
  auto at = [&](float along, float up) { return xmathVector{p.x + dx * along, p.y + up, p.z + dz * along}; };
  const bool low = kelvamorrSceneryRay(boss, at(-0.5f, 0.5f), at(0.5f, 0.5f));
  const bool high = kelvamorrSceneryRay(boss, at(-0.5f, 1.5f), at(0.5f, 1.5f));
  if (!low && !high) {
    const float step = 0.24f * gFrameTime * 60.0f;
    boss->ai->frameMotion[0] += dx * step;
    boss->ai->frameMotion[2] += dz * step;
    return 1;
  }
  // Met at his knees, what stands round his feet breaks too; a wall throws him high, a low
  // obstacle low.
  if (low) destructBlowUpInRadius(roomOf(boss), &p, 3.0f);
  gBossServices.effect("dustslam", nullptr, &p);
  b.drive = high ? KELVA68_DRIVE_HIGH : KELVA68_DRIVE_LOW;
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
int32_t kelva68DeathWalkUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  // Along the path to the action point the stagger found; without a path straight at it, turning
  // four times as fast. The walk's animation plays on until he arrives.
  KELVA68_BATTLE& b = gKelva68;
  if (!b.walkPoint || !boss->ai) return 1;
  if (boss->sceneObject && !objectIsAnimationPlaying(boss->sceneObject, s->backgroundAnimId & CS_ANIM_ID_MASK))
    controlStateStartBackgroundAnim(boss, s, s->backgroundAnimId, kBlend, 1);
  if (b.walkPath && aiMoveFollowPath(boss) == 1) b.walkPath = false;
  if (!b.walkPath)
    boss->ai->heading = xmathWrapAngle(boss->ai->heading + suppTurnTowardsPoint(boss, &b.walkTo, boss->ai->turnSpeedMax * 4.0f, boss->ai->turnSpeedAccel * 4.0f));
  return 1;
}
int32_t kelva68CrateFetchUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // At the hold point he turns to the crate, twice as fast within 3.0 of it.
  LEVEL_OBJECT* c = crateLive();
  if (!c || !boss->ai) return 1;
  const xmathVector p = pos(c);
  const float k = flat(p, pos(boss)) <= 3.0f ? 2.0f : 1.0f;
  boss->ai->heading = xmathWrapAngle(boss->ai->heading + suppTurnTowardsPoint(boss, &p, boss->ai->turnSpeedMax * k, boss->ai->turnSpeedAccel * k));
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
  LEVEL_OBJECT* c = crateLive();
  gKelva68.carrying = false;
  gKelva68.crate = nullptr;
  if (!c) return 1;
  gKelva68.crateAim = kelva68CrateTarget(boss);
  c->health = 1;
  CreateThrowCrateObjectWithGravity(boss, c, &gKelva68.crateAim, 300, 12.0f, -1.0f);
  return 1;
}

// ---- crates ----
namespace {
constexpr const char* kAlarmScript = "hydrotank_alarm";
constexpr xmathVector kLowerSmoke[4] = {{131.0f, 1.0f, 6.5f}, {127.0f, 1.0f, 6.5f}, {131.0f, 1.0f, 12.4f}, {127.0f, 1.0f, 12.4f}};
// The states in which the crate stays in his hands.
bool holdingState(const LEVEL_OBJECT* boss) {
  const CONTROL_STATE* s = boss->ai ? boss->ai->currentState : nullptr;
  return s == &kelva68CratePickUp || s == &bossLeadIn13102 || s == &kelva68CrateCarry || s == &bossLeadOut13104 ||
         s == &kelva68CrateWindUp;
}
// The crate before his chest, turned with him (by pi more when taken from its far side), in his room.
void holdCrate(LEVEL_OBJECT* boss, LEVEL_OBJECT* c) {
  const xmathMatrix& m = boss->sceneObject->placement[gMatrixBuffer & 1];
  const float turn = gKelva68.crateFarSide ? -1.0f : 1.0f;
  xmathMatrix held = m;
  for (int k : {0, 1, 2, 8, 9, 10}) held.m[k] = m.m[k] * turn;
  held.m[12] = m.m[12] + m.m[8] * 0.6f;
  held.m[13] = m.m[13] + 2.0f;
  held.m[14] = m.m[14] + m.m[10] * 0.6f;
  for (xmathMatrix& p : c->sceneObject->placement) p = held;
  c->sceneObject->poseDirty[0] = c->sceneObject->poseDirty[1] = 1;
  if (roomOf(c) != roomOf(boss) && roomOf(boss) >= 0) levelObjectSetRoom(c, roomOf(boss));
}
// The crate leaves his hands without a throw: it falls where it is.
void letCrateFall() {
  LEVEL_OBJECT* c = crateLive();
  gKelva68.carrying = false;
  gKelva68.crate = nullptr;
  if (c) levelObjectDropToFloor(c, 0.0f);
}
bool facesPoint(const LEVEL_OBJECT* boss, const xmathVector& p, float dot) {
  const xmathVector b = pos(boss), f = fwd(boss);
  const float x = p.x - b.x, z = p.z - b.z, l = std::sqrt(x * x + z * z);
  return l < 1e-4f || (f.x * x + f.z * z) / l >= dot;
}
// The action point of an entry of the mission's lists: its object's position and room.
bool actionPointAt(const void* entry, xmathVector* at, int32_t* room) {
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t e = r && entry ? missionOffsetOf(r, entry) : -1;
  const int64_t record = e >= 0 ? missionPointer(r, uint32_t(e)) : -1;
  const int64_t mo = record >= 0 ? missionPointer(r, uint32_t(record) + 8) : -1;
  if (mo < 0 || missionIndexOf(r, MT_OBJECT, mo) < 0) return false;
  *at = {missionF32(r, uint32_t(mo) + 48), missionF32(r, uint32_t(mo) + 52), missionF32(r, uint32_t(mo) + 56)};
  *room = missionI32(r, uint32_t(mo) + 64);
  return true;
}
void dustSlam(LEVEL_OBJECT* boss) {
  const xmathVector p = pos(boss);
  gBossServices.effect("dustslam", nullptr, &p);
  gBossServices.effect("m1plasterdust", nullptr, &p);
}
void startAlarm() {
  KELVA68_BATTLE& b = gKelva68;
  // A loaded script keeps its handle and is started again when it ends; one the sound tables
  // lack plays through the shared service once.
  if (SNDSCRIPT_INSTRUCTION* data = sndscript_find(kAlarmScript))
    b.alarm = sndemit_play_object_soundscript(b.tank, data, 50.0f, __FILE__, __LINE__);
  else
    gBossServices.sound(b.tank, kAlarmScript);
}
void beaconsOn() {
  KELVA68_BATTLE& b = gKelva68;
  b.beaconCount = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o && b.beaconCount < 8; o = o->next) {
    if (!placed(o) || (o->linkWord & LOBJ_LINK_DESTROYED) || !inArena(o)) continue;
    if (std::strcmp(levelObjectPlacedName(o), "Alarm_Beacon_01")) continue;
    effectsSetRedBlink(o, 1);
    b.beacons[b.beaconCount] = o;
    b.beaconSerials[b.beaconCount++] = o->serial;
  }
}
void beaconsOff() {
  KELVA68_BATTLE& b = gKelva68;
  for (int32_t i = 0; i < b.beaconCount; ++i) {
    LEVEL_OBJECT* o = b.beacons[i];
    if (o && o->serial == b.beaconSerials[i] && !(o->linkWord & LOBJ_LINK_DESTROYED)) effectsSetRedBlink(o, 0);
    b.beacons[i] = nullptr;
  }
  b.beaconCount = 0;
}
}  // namespace

xmathVector kelva68HoldPoint(const LEVEL_OBJECT* boss, const LEVEL_OBJECT* object, bool* farSide) {
  if (farSide) *farSide = false;
  if (!placed(object)) return placed(boss) ? pos(boss) : xmathVector{0, 0, 0};
  const float* m = object->sceneObject->placement[gMatrixBuffer & 1].m;
  float ax = m[0], az = m[2];
  const float l = std::sqrt(ax * ax + az * az);
  if (l < 1e-5f) ax = 1, az = 0;
  else ax /= l, az /= l;
  const float d = object == gKelva68.tank ? 3.2f : 1.6f;
  const xmathVector c = pos(object);
  const xmathVector nearSide{c.x + ax * d, c.y, c.z + az * d}, otherSide{c.x - ax * d, c.y, c.z - az * d};
  if (!placed(boss) || flat(pos(boss), nearSide) <= flat(pos(boss), otherSide)) return nearSide;
  if (farSide) *farSide = true;
  return otherSide;
}
void kelva68ThrowCarriedCrate(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  if (!b.carrying || !placed(boss)) return;
  LEVEL_OBJECT* c = crateLive();
  b.carrying = false;
  b.crate = nullptr;
  if (!c) return;
  const xmathVector p = pos(boss), f = fwd(boss);
  b.crateAim = {p.x + f.x * 2.0f, p.y, p.z + f.z * 2.0f};
  c->health = 1;
  CreateThrowCrateObjectWithGravity(boss, c, &b.crateAim, 300, 12.0f, -1.0f);
}
void kelva68CratesFrame(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  // Far from the hero he keeps to his long-range behaviour.
  if (heroDistance(boss) > 15.0f) b.rangeFlags |= KELVA68_RANGE_FAR | KELVA68_RANGE_SEEK;
  else b.rangeFlags &= ~(KELVA68_RANGE_FAR | KELVA68_RANGE_SEEK);
  if (!b.carrying) return;
  LEVEL_OBJECT* c = crateLive();
  if (!c) {
    b.carrying = false;
    b.crate = nullptr;
  } else if (!holdingState(boss)) {
    letCrateFall();  // taken out of the carry by something other than the throw
  } else {
    holdCrate(boss, c);
  }
}
void kelva68LoweringEffects(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  if (b.hoist == KELVA68_HOIST_LOWERING) {
    if (!b.lowering) {
      b.lowering = true;
      for (int i = 0; i < 4; ++i) b.lowerSmoke[i] = gBossServices.effect("tanklowersmoke", nullptr, &kLowerSmoke[i]);
      beaconsOn();
      startAlarm();
    } else if (b.alarm && !sndscript_is_playing(b.alarm)) {
      startAlarm();
    }
    return;
  }
  if (!b.lowering) return;
  kelva68LoweringStop();
  if (b.hoist == KELVA68_HOIST_LOWERED) {
    // Down: the fight camera frames the arena, no longer the boss.
    if (LEVEL_OBJECT* h = hero()) {
      const float fa = 0.75f, fb = 0.06f;
      uint32_t a, c;
      std::memcpy(&a, &fa, 4);
      std::memcpy(&c, &fb, 4);
      harekSetBossOpponent(h, nullptr, 4, a, c);
    }
  }
  (void)boss;
}
void kelva68LoweringStop() {
  KELVA68_BATTLE& b = gKelva68;
  b.lowering = false;
  for (uint32_t& h : b.lowerSmoke)
    if (h) kill_particle_system(h, 1), h = 0;
  beaconsOff();
  if (b.alarm) sndscript_stop(b.alarm, 0), b.alarm = 0;
}

int32_t kelva68CrateFetchEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  if (!crateLive()) {
    b.crate = battle(boss) ? nearestCrate(boss) : nullptr;
    if (b.crate) b.crateSerial = b.crate->serial;
  }
  if (LEVEL_OBJECT* c = crateLive()) b.holdPoint = kelva68HoldPoint(boss, c, &b.crateFarSide);
  return 1;
}
int32_t kelva68CrateApproachEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  b.cratePath = aiRequestPathToPoint(boss, &b.holdPoint, roomOf(boss), nullptr) && boss->ai && boss->ai->path.points &&
                boss->ai->path.count > 0;
  return 1;
}
int32_t kelva68CrateApproachUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  if (!boss->ai) return 1;
  if (b.cratePath && aiMoveFollowPath(boss) == 1) b.cratePath = false;
  // Without a path (or at its end) he heads straight for the point.
  if (!b.cratePath)
    boss->ai->heading = xmathWrapAngle(boss->ai->heading + suppTurnTowardsPoint(boss, &b.holdPoint, boss->ai->turnSpeedMax, boss->ai->turnSpeedAccel));
  return 1;
}
int32_t kelva68CratePickUpEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  KELVA68_BATTLE& b = gKelva68;
  LEVEL_OBJECT* c = crateLive();
  if (!c || b.carrying) return 1;
  b.carrying = true;
  ++b.pickedUp;
  holdCrate(boss, c);
  return 1;
}
int32_t kelva68CrateHoldUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE* s) { return kelva68TurnToTarget(boss, s); }
int32_t kelva68DeathStaggerEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // The nearest of the mission's action points, walked to along a path where there is one.
  KELVA68_BATTLE& b = gKelva68;
  b.walkPath = false;
  b.walkPoint = Mission_FindNearestPoint(boss, 0, nullptr);
  if (!b.walkPoint) b.walkPoint = Mission_FindNearestPoint(boss, 1, nullptr);
  int32_t room = -1;
  if (b.walkPoint && !actionPointAt(b.walkPoint, &b.walkTo, &room)) b.walkPoint = nullptr;
  if (!b.walkPoint || !boss->ai) return 1;
  boss->ai->fastTurnFactor = 4.0f;
  b.walkPath = aiRequestPathToPoint(boss, &b.walkTo, room, nullptr) && boss->ai->path.points && boss->ai->path.count > 0;
  return 1;
}
int32_t kelva68DeathSlamEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  dustSlam(boss);
  return 1;
}
int32_t kelva68CrateLost(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return !crateLive(); }
int32_t kelva68AtHoldPoint(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return flat(pos(boss), gKelva68.holdPoint) <= 0.5f;
}
int32_t kelva68AwayFromHoldPoint(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return flat(pos(boss), gKelva68.holdPoint) > 0.5f;
}
int32_t kelva68FacesCrate(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* c = crateLive();
  return c && facesPoint(boss, pos(c), 0.95f);
}
int32_t kelva68NoWalkPoint(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gKelva68.walkPoint == nullptr; }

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
  kelva68ThrowCarriedCrate(boss);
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
namespace {
bool takedownState(const CONTROL_STATE* s) {
  for (const CONTROL_STATE* t : {&kelva68Held, &kelva68Driven, &kelva68HitLow, &kelva68HitHigh, &kelva68RearGrabbed,
                                 &kelva68RearPushed, &kelva68RearSlam, &kelva68RearImpact, &kelva68Finish})
    if (s == t) return true;
  return false;
}
// He holds a crate (or the hero) in his hands.
bool carrying(const LEVEL_OBJECT* boss) {
  const LEVEL_OBJECT* c = gKelva68.crate;
  const LEVEL_OBJECT* h = hero();
  return (h && h->ai && h->ai->grabPartner == boss) || (placed(c) && gKelva68.carrying);
}
float dot2(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.z * b.z; }
// Turns a character to face a point on the ground (heading and placement alike).
void faceTowards(LEVEL_OBJECT* o, const xmathVector& at) {
  if (!placed(o)) return;
  const xmathVector p = pos(o);
  suppSetHeading(o, xmathWrapAngle(std::atan2(at.x - p.x, at.z - p.z)));
}
}  // namespace

// Offered only while the hero is out of rage and the boss stands free: not dazed, not in a tank
// hit, his death or a takedown, and carrying nothing.
void kelva68StrikeCheck(LEVEL_OBJECT* boss) {
  KELVA68_BATTLE& b = gKelva68;
  b.strikeOffered = nullptr;
  if (!battle(boss) || !boss->ai) return;
  miscbossOfferStrikeAs(boss, -1);
  LEVEL_OBJECT* h = hero();
  const CONTROL_STATE* s = boss->ai->currentState;
  if (!h || !h->ai || h->ai->rageActive || Kelvamorr_IsInLoopState(boss) || carrying(boss)) return;
  if (s == &kelva68TankHit || s == &kelva68DeathWalk || s == &kelva68Dead || takedownState(s)) return;
  const xmathVector bp = pos(boss), hp = pos(h), bf = fwd(boss), hf = fwd(h);
  int32_t kind = KELVA68_STRIKE_NONE;
  if (s == &kelva68Dying) {
    // The finishing takedown from the point a metre behind him.
    const xmathVector behind{bp.x - bf.x, bp.y, bp.z - bf.z};
    if (flat(hp, behind) <= 1.0f) kind = KELVA68_STRIKE_FINISH;
  } else {
    const float d = flat(hp, bp);
    if (d < 1e-4f) return;
    const xmathVector toHero{(hp.x - bp.x) / d, 0, (hp.z - bp.z) / d};
    const xmathVector toBoss{-toHero.x, 0, -toHero.z};
    if (s == &kelva68Taunt && d <= 1.0f && dot2(bf, toHero) > 0.8f && dot2(hf, toBoss) > 0.8f) {
      kind = KELVA68_STRIKE_FRONT;
    } else if (d >= 0.5f && d <= 2.0f && dot2(bf, toBoss) > 0.8f && dot2(bf, hf) > 0.8f &&
               nowSeconds() - b.lastStrike >= 8.0f) {
      kind = KELVA68_STRIKE_REAR;
    }
  }
  if (kind == KELVA68_STRIKE_NONE) return;
  b.strikeKind = kind;
  b.strikeOffered = kind == KELVA68_STRIKE_REAR ? &harekKelvamorrSeq15000 : &harekGrabHold;
  miscbossOfferStrikeAs(boss, kind == KELVA68_STRIKE_FRONT ? BOSS_STRIKE_FRONT : BOSS_STRIKE_BACK);
}

// Asked with a transition: the hero's state of the takedown on offer. Taken (no transition): the
// takedown starts, with the next scripted line, and the offer is cleared.
const CONTROL_STATE* kelva68StrikeState(LEVEL_OBJECT* h, const CONTROL_TRANSITION* t) {
  KELVA68_BATTLE& b = gKelva68;
  const CONTROL_STATE* offered = b.strikeOffered;
  LEVEL_OBJECT* boss = b.boss;
  if (!offered || t) return offered;
  b.strikeOffered = nullptr;
  if (!placed(boss) || !placed(h) || !h->ai) return nullptr;
  b.lastStrike = nowSeconds();
  kelva68ScriptedLine(boss);
  const xmathVector tank = kTankCentre;
  const float toTank = flat(pos(h), tank);
  switch (b.strikeKind) {
    case KELVA68_STRIKE_FINISH:
      suppGrabCharacterInPlace(h, boss, &kelva68Finish, 0, 0, 1);
      return &harekGrabHold;
    case KELVA68_STRIKE_FRONT: {
      // Facing the lowered tank from beyond 5.0 (within 0.95993 rad), the hero drives him at it.
      const xmathVector hp = pos(h), hf = fwd(h);
      const float l = toTank > 1e-4f ? toTank : 1.0f;
      const float cosine = (hf.x * (tank.x - hp.x) + hf.z * (tank.z - hp.z)) / l;
      b.driveToTank = b.tankUsable && toTank > 5.0f && cosine >= std::cos(0.95993f);
      if (b.driveToTank) {
        faceTowards(h, tank);
        faceTowards(boss, tank);
        b.driveHeading = boss->ai ? boss->ai->heading : 0.0f;
      }
      suppGrabCharacterInPlace(h, boss, &kelva68Held, 0, 0, 1);
      return &harekGrabHold;
    }
    case KELVA68_STRIKE_REAR:
      if (b.tankUsable && fwd(h).z > 0.5f) {
        faceTowards(h, tank);
        faceTowards(boss, tank);
      }
      return &harekKelvamorrSeq15000;
    default:
      return nullptr;
  }
}

namespace {
// The impact of a takedown: what breaks round him, 40 damage (never his last point), the hurt
// voice, the explosion with its dust and a shock.
void takedownImpact(LEVEL_OBJECT* boss) {
  const xmathVector p = pos(boss);
  destructBlowUpInRadius(roomOf(boss), &p, 5.0f);
  const float dmg = std::fmin(40.0f, boss->health - 1.0f);
  if (dmg > 0) boss->health -= dmg;
  gBossServices.headAnim(3);
  kelva68Voice(boss, "kelvahurt", KELVA68_VOICE_INTERRUPT);
  gBossServices.sound(boss, "explosion");
  gBossServices.effect("dustslam", nullptr, &p);
  gBossServices.effect("m1plasterdust", nullptr, &p);
  gBossServices.shake(&p, 2.0f, 0);
}
}  // namespace
bool kelva68SomethingAhead(LEVEL_OBJECT* boss) {
  if (!placed(boss)) return false;
  const xmathVector p = pos(boss), f = fwd(boss);
  for (float up : {0.4f, 0.7f, 1.0f, 1.3f}) {
    const xmathVector from{p.x, p.y + up, p.z}, to{p.x + f.x * 7.12917f, p.y + up, p.z + f.z * 7.12917f};
    if (kelvamorrSceneryRay(boss, from, to)) return true;
  }
  return false;
}
int32_t kelva68HeldEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  kelva68Growl(boss);
  return 1;
}
int32_t kelva68ImpactEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  takedownImpact(boss);
  return 1;
}
// Grabbed and pushed from behind: the hero slams him into what the rays meet ahead; the hero's
// own slam takes him along.
int32_t kelva68RearUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  const CONTROL_STATE* hs = h && h->ai ? h->ai->currentState : nullptr;
  if (hs == &harekKelvamorrSeq15002 || hs == &harekKelvamorrSeq15003 || kelva68SomethingAhead(boss)) {
    set(boss, &kelva68RearSlam);
    if (hs == &harekKelvamorrSeq15000 || hs == &harekKelvamorrSeq15001) heroTo(&harekKelvamorrSeq15002);
  }
  return 1;
}
// Nothing ahead: the hero lets go of him and stands.
int32_t kelva68RearLetGoEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (h && h->grabLink == boss) suppReleaseGrabbed(h, boss);
  const CONTROL_STATE* hs = h && h->ai ? h->ai->currentState : nullptr;
  if (hs == &harekKelvamorrSeq15000 || hs == &harekKelvamorrSeq15001) heroTo(&harekIdle);
  return 1;
}
int32_t kelva68ReleaseExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (h && h->grabLink == boss) suppReleaseGrabbed(h, boss);
  return 1;
}
// The finishing takedown: his panel goes, the hero lets go of his target; 4 s on what stands
// round him blows up and he is beaten.
int32_t kelva68FinishEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  gKelva68.finished = false;
  hudRemoveBossModel();
  if (LEVEL_OBJECT* h = hero()) harekSetTarget(h, nullptr);
  return 1;
}
int32_t kelva68FinishUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // The hero's hold locks him on to the one he holds: the finished boss stays no target.
  if (LEVEL_OBJECT* h = hero(); h && h->ai && h->ai->target == boss) harekSetTarget(h, nullptr);
  if (gKelva68.finished || !boss->ai || boss->ai->timeInState < 4.0f) return 1;
  gKelva68.finished = true;
  const xmathVector p = pos(boss);
  destructBlowUpInRadius(roomOf(boss), &p, 15.0f);
  miscbossBossDefeated(boss);
  if (LEVEL_OBJECT* h = hero(); h && h->grabLink == boss) suppReleaseGrabbed(h, boss);
  set(boss, &kelva68Dead);
  return 1;
}
int32_t kelva68DriveLow(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gKelva68.drive == KELVA68_DRIVE_LOW; }
int32_t kelva68DriveHigh(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gKelva68.drive == KELVA68_DRIVE_HIGH; }
