// Kelvamorr's first battle: the arena of the two trucks and the barrel, the three phases, the
// leap, the rush and its openings, the truck sequence and the barrel's flight.
#include "bosses/kelvamorr.h"
#include "bosses/kelvamorr_shared.h"

#include "ai/harekseqneeds.h"
#include "bosses/bosses.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/AISTRUCT.h"
#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/soldierFight.h"
#include "bosses/bossservices.h"
#include "bosses/miscboss.h"
#include "ai/unistate.h"
#include "camera/gamecam.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/bodyfire.h"
#include "psys/effects.h"
#include "psys/ParticleManager.h"
#include "psys/gobj.h"
#include "psys/shockwave.h"
#include "psys/swipetrail.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/shadow.h"

// Holds the whole state of the running battle, and nearly every callback below reads or writes it.
// kelvaInit replaces it with a fresh value and kelvaDestroy does so again. It keeps the handles of
// the trails, fires, barrel effect, sky, shadow and ring, so those must be released before the
// record is reset or they are lost.
KELVA_BATTLE gKelva;
// Set together with gKelva.boss in kelvaInit and cleared in kelvaDestroy. bossesKelvamorr hands it
// out only while one of the two battles has its arena.
LEVEL_OBJECT* gKelvamorr = nullptr;

using namespace kelva_shared;
namespace {
constexpr float kPi = 3.141592653589793f;
constexpr uint32_t kBlend = CST_BLEND_01;
constexpr uint32_t M = CS_ANIM_MIRRORABLE;
// State times are counted in 1/1024 s and the fraction is cut off: after(2.0f) compares with 2048,
// after(0.3f) with 307.
constexpr uint32_t seconds(float s) { return uint32_t(s * 1024.0f); }
constexpr uint32_t cb(uint16_t index) { return csCond(CSCOND_CALLBACK, index); }
constexpr uint32_t ended = csCond(CSCOND_BACKGROUND_ANIM_ENDED);
constexpr uint32_t looped = csCond(CSCOND_BACKGROUND_ANIM_LOOPED);
constexpr uint32_t after(float s) { return csCond(CSCOND_TIME_IN_STATE_ABOVE, seconds(s)); }

// The fixed points of the arena.
constexpr xmathVector kTipSpot[2] = {{-1.65f, 12.5f, -27.65f}, {-19.5f, 12.5f, -26.0f}};
// Index 0 belongs to the object named kelvatruck2 and index 1 to kelvatruck4, here as in the other
// arena tables. He turns and runs towards these points, and the fires of a tipped truck are laid
// out around them.
constexpr xmathVector kRunTo[2] = {{-3.0f, 13.0f, -27.3f}, {-18.0f, 13.0f, -26.3f}};
constexpr xmathVector kFlank[2] = {{0.0f, 12.5f, -25.0f}, {-20.0f, 12.5f, -27.0f}};
// First and last angle, in radians, of the eight fires about a truck's run-to point; fire k stands
// k/7 of the way between them. Angle 0 points along +z, as the offset is sin on x and cos on z.
constexpr float kFireArc[2][2] = {{0.0f, -1.4292f}, {2.79253f, 3.20747f}};
// barrelFlight bursts the barrel once it drops below this height, and kelvaBarrelExplode lifts the
// burst back up to it.
constexpr float kBarrelFloor = 12.6f;
constexpr float kGravity = 9.81f;
bool gKelvaHudShown = false;  // the boss panel is shown: the barrel hurts him thrice
constexpr int32_t kFireRingSprite = 6;  // the sprite page's ring
// The run into the scenery's two rays: at his knees and at his full height above his feet.
constexpr float kKneeRay = 0.5f, kFullRay = 1.5f;

// The dot of the boss's facing with the direction from the hero to the boss: -1 faces the hero.
float facingDot(const LEVEL_OBJECT* boss) {
  // Worked example: the boss at z 0 facing +z with the hero at z 5 gives the offset -5, over the
  // length 5, so -1. Without a hero or a placement it gives 0, which fails both the "faces him"
  // tests (below -0.99) and the "back turned" test (above 0.9). Standing on the same spot counts
  // as facing.
  LEVEL_OBJECT* h = hero();
  if (!h || !placed(boss)) return 0;
  const xmathVector b = pos(boss), p = pos(h), f = fwd(boss);
  float x = b.x - p.x, z = b.z - p.z;
  const float l = std::sqrt(x * x + z * z);
  if (l < 1e-5f) return -1;
  return (f.x * x + f.z * z) / l;
}
// True only for the boss whose arena was found complete by kelvaInit. The callbacks that touch
// trucks, barrel or phases ask this first, because without the arena those objects are null.
bool battle(const LEVEL_OBJECT* o) { return gKelva.arena && o == gKelva.boss; }
void setPosition(LEVEL_OBJECT* o, const xmathVector& p) {
  // Both placement buffers are written, since readers pick one by gMatrixBuffer & 1 and a single
  // write would let the old place return on the next swap. Only the translation changes and the
  // facing stays. The object must be placed, as nothing is checked here.
  for (xmathMatrix& m : o->sceneObject->placement) m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
void show(LEVEL_OBJECT* o, bool on) {
  if (!placed(o)) return;
  // Bit 0 of the scene object's flags hides it, so showing clears the bit.
  if (on) o->sceneObject->flags &= ~0x1u;
  else o->sceneObject->flags |= 0x1u;
}
void hurtHero(float damage) {
  LEVEL_OBJECT* h = hero();
  if (!h || damage <= 0) return;
  // The health is lowered directly, without the hero's hit callback, and stops at 0. Callers that
  // want a reaction start it themselves, as kelvaLeapLanding does.
  h->health = std::fmax(0.0f, h->health - damage);
}
// The length of an animation's root motion on the ground, 0 without it.
float rootLength(LEVEL_OBJECT* o, uint32_t id) {
  // A missing animation or one that stays in place gives 0, so a caller that divides by the result
  // has to test it first, as the leap and the truck dash do.
  const ANIMATION* a = placed(o) ? objectFindAnimation(o->sceneObject, id) : nullptr;
  if (!a) return 0;
  xmathVector m{0, 0, 0};
  float turn = 0;
  animTotalMotion(a, &m, &turn);
  return std::sqrt(m.x * m.x + m.z * m.z);
}
}  // namespace
// Stands outside the unnamed namespace, which is closed and opened again around it, so that other
// modules can link to it.
float kelvamorrRootLength(LEVEL_OBJECT* o, uint32_t id) { return rootLength(o, id); }
namespace {
void turnTo(LEVEL_OBJECT* o, const xmathVector& p) {
  if (!o->ai) return;
  // The helper's result is a turn that is added to the heading and wrapped. The speed limit is
  // scaled by speedFactor, so a rush that has gathered speed also turns faster; kelvaIdleEnter and
  // kelvaRushEnter set the factor back to 1.
  o->ai->heading = xmathWrapAngle(o->ai->heading + suppTurnTowardsPoint(o, &p, o->ai->turnSpeedMax * gKelva.speedFactor, o->ai->turnSpeedAccel));
}

// ---- tables ----
const CONTROL_TRANSITION tIdle[] = {
    {&kelvaRoar, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaRoarDue)}},
    {&kelvaTruckRun, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaTrucksDue)}},
    {&kelvaApproach, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaApproachDue)}},
    {&kelvaApproach, CS_TARGET_STATE, 0, kBlend, {looped}},
};
// The time row sends him on after 2 s even if the end of the animation has not been seen by then.
const CONTROL_TRANSITION tRoar[] = {
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {ended}},
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {after(2.0f)}},
};
const CONTROL_TRANSITION tApproach[] = {
    {&kelvaLeapWindUp, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaLeapDue)}},
    {&kelvaWalkInStart, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaHeroWithin7)}},
    {&kelvaWalkInStart, CS_TARGET_STATE, 0, kBlend, {ended}},
};
// These rows cover only leaving the walk. Grab, swipe and rush are started from kelvaWalkInUpdate,
// which sets the state itself while this state or the next one runs.
const CONTROL_TRANSITION tWalkInStart[] = {
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaIdleDue)}},
    {&kelvaWalkIn, CS_TARGET_STATE, 0, kBlend, {ended}},
    {&kelvaWalkIn, CS_TARGET_STATE, 0, kBlend, {looped}},
};
const CONTROL_TRANSITION tWalkIn[] = {
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaIdleDue)}},
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {after(6.0f)}},
};
const CONTROL_TRANSITION tRushStart[] = {
    {&kelvaRushEnd, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaRushDone)}},
    {&kelvaRush, CS_TARGET_STATE, 0, kBlend, {ended}},
    {&kelvaRush, CS_TARGET_STATE, 0, kBlend, {looped}},
};
// The rush has no time limit: it goes on, gathering speed, until the hero is within reach on the
// side the boss faces.
const CONTROL_TRANSITION tRush[] = {
    {&kelvaRushEnd, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaRushDone)}},
};
// The rush end takes its rows in order: the random stop before the lunge.
const CONTROL_TRANSITION tRushEnd[] = {
    {&kelvaFallHold, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaFalling)}},
    {&kelvaStop, CS_TARGET_STATE, 0, kBlend, {csCond(CSCOND_RANDOM, 10)}},
    {&kelvaLunge, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaAheadClear)}},
    {&kelvaStop, CS_TARGET_STATE, 0, kBlend, {}},
};
const CONTROL_TRANSITION tOpen[] = {{&kelvaApproach, CS_TARGET_STATE, 0, kBlend, {ended}}};
// The tackle needs both conditions at once, the lunge's end and the hero close and facing him.
// When the hero has slipped away the second row gives the recovery, which is an opening for a
// strike.
const CONTROL_TRANSITION tLunge[] = {
    {&kelvaTackle, CS_TARGET_STATE, 0, kBlend, {ended, cb(C_kelvaHeroFacesWithin)}},
    {&kelvaRecovery, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tTackle[] = {{&kelvaTaunt, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tSwipe[] = {{&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tLeapWindUp[] = {
    {&kelvaLeap, CS_TARGET_STATE, 0, kBlend, {looped}},
    {&kelvaLeap, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tLeap[] = {{&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tTaunt[] = {
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {ended}},
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {after(2.0f)}},
};
// The melee grab of the hero: hold, lift, carry, slam, throw, let go.
const CONTROL_TRANSITION tGrabHero[] = {
    {&kelvaSwipe, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaGrabHeroFailed)}},
    {&kelvaGrabLift, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tGrabLift[] = {
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaGrabHeroFailed)}},
    {&kelvaCarry, CS_TARGET_STATE, 0, kBlend, {ended}},
};
// The 4 s row ends a carry that never reaches its target, so the hero cannot be held in it without
// end.
const CONTROL_TRANSITION tCarry[] = {
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaGrabHeroFailed)}},
    {&kelvaSlam, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaAtCarryTarget)}},
    {&kelvaSlam, CS_TARGET_STATE, 0, kBlend, {after(4.0f)}},
};
const CONTROL_TRANSITION tSlam[] = {{&kelvaThrowHero, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tThrowHero[] = {{&kelvaLetGo, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tLetGo[] = {{&kelvaTaunt, CS_TARGET_STATE, 0, kBlend, {ended}}};
// Held by the hero and run into the scenery.
const CONTROL_TRANSITION tHeld[] = {{&kelvaDriven, CS_TARGET_STATE, 0, kBlend, {ended}}};
// The wall row stands before the low one, and both follow what kelvaDrivenUpdate has recorded in
// gKelva.drive. The last row bounds a run that meets nothing at 5 s.
const CONTROL_TRANSITION tDriven[] = {
    {&kelvaHitHigh, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaDriveWall)}},
    {&kelvaHitLow, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaDriveLow)}},
    {&kelvaDrivenRecover, CS_TARGET_STATE, 0, kBlend, {after(5.0f)}},
};
const CONTROL_TRANSITION tImpact[] = {{&kelvaDrivenRecover, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tBackToIdle[] = {{&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tBehind[] = {
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaNotHeld)}},
    {&kelvaGrabbedFromBehindEnd, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tDefeat[] = {{&kelvaDead, CS_TARGET_STATE, 0, kBlend, {ended}}};
// The truck sequence: choose, turn, walk, run, tip.
const CONTROL_TRANSITION tTruckRun[] = {
    {&kelvaBarrelPickUp, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaTruckDone)}},
    {&kelvaTruckTurn, CS_TARGET_STATE, 0, kBlend, {}},
};
const CONTROL_TRANSITION tTruckTurn[] = {
    {&kelvaTruckWalk, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaFacesRunTo)}},
    {&kelvaTruckWalk, CS_TARGET_STATE, 0, kBlend, {after(1.5f)}},
};
const CONTROL_TRANSITION tTruckWalk[] = {
    {&kelvaTipWindUp, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaAtTipSpot)}},
    {&kelvaTruckDash, CS_TARGET_STATE, 0, kBlend, {looped}},
    {&kelvaTruckDash, CS_TARGET_STATE, 0, kBlend, {ended}},
};
// The dash can end in three ways: at the tip spot of a standing truck, on a truck already down, or
// after 4 s wherever he is. The last two skip the tipping.
const CONTROL_TRANSITION tTruckDash[] = {
    {&kelvaTipWindUp, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaAtTipSpot)}},
    {&kelvaBarrelPickUp, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaTruckDone)}},
    {&kelvaBarrelPickUp, CS_TARGET_STATE, 0, kBlend, {after(4.0f)}},
};
const CONTROL_TRANSITION tTipWindUp[] = {
    {&kelvaTipTruck, CS_TARGET_STATE, 0, kBlend, {looped}},
    {&kelvaTipTruck, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tTip[] = {{&kelvaBarrelPickUp, CS_TARGET_STATE, 0, kBlend, {ended}}};
// The barrel: pick up, hold, turn, swing, release, wait, aim, watch.
const CONTROL_TRANSITION tPickUp[] = {{&kelvaBarrelHold, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tHold[] = {{&kelvaBarrelTurn, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tBarrelTurn[] = {
    {&kelvaBarrelSwing, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaFacesHero)}},
    {&kelvaBarrelSwing, CS_TARGET_STATE, 0, kBlend, {after(3.0f)}},
};
const CONTROL_TRANSITION tSwing[] = {{&kelvaBarrelLetGo, CS_TARGET_STATE, 0, kBlend, {ended}}};
// If the hero was close at the throw he turns to the trucks again at once; otherwise he waits,
// aims and watches until the barrel is no longer flying.
const CONTROL_TRANSITION tRelease[] = {
    {&kelvaTruckRun, CS_TARGET_STATE, 0, kBlend, {ended, cb(C_kelvaHeroWasNear)}},
    {&kelvaBarrelWait, CS_TARGET_STATE, 0, kBlend, {ended}},
};
const CONTROL_TRANSITION tWait[] = {{&kelvaBarrelAim, CS_TARGET_STATE, 0, kBlend, {after(0.3f)}}};
const CONTROL_TRANSITION tAim[] = {{&kelvaBarrelWatch, CS_TARGET_STATE, 0, kBlend, {ended}}};
const CONTROL_TRANSITION tWatch[] = {{&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaBarrelLanded)}}};
const CONTROL_TRANSITION tReaction[] = {{&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {ended}}};
// His fall holds him until he stands on the floor again (or, should nothing ever stop it, for 5 s).
const CONTROL_TRANSITION tFallHold[] = {
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {cb(C_kelvaLanded)}},
    {&kelvaIdle, CS_TARGET_STATE, 0, kBlend, {after(5.0f)}},
};
constexpr uint64_t kGuarded = csBit(0);
// The state's enter starts its own animation (the machine leaves the table's alone).
constexpr uint64_t kOwnAnim = csBit(29);
}  // namespace

// Counts the rows of a table at compile time, so a row added above needs no other edit. It takes
// arrays only; kelvaDead, which has no table, passes nullptr and 0.
#define N(t) int32_t(sizeof(t) / sizeof(t[0]))
// In these rows the three callbacks stand in the order enter, update, exit, with 0 for none. The
// idle's enter is shared with kelvaApproach, so either one resets the speed factor and the turn
// speed after a rush.
const CONTROL_STATE kelvaIdle = {"kelvaIdle", 100, 0, 1, 1, tIdle, N(tIdle), C_kelvaIdleEnter, 0, 0, nullptr, 0};
const CONTROL_STATE kelvaRoar = {"kelvaRoar", 200, 0, 1, 1, tRoar, N(tRoar), C_kelvaRoarEnter, 0, C_kelvaRoarExit, nullptr, kGuarded};
const CONTROL_STATE kelvaApproach = {"kelvaApproach", 10130, 0, 1, 1, tApproach, N(tApproach), C_kelvaIdleEnter, C_kelvaTurnToHero, 0, nullptr, 0};
const CONTROL_STATE kelvaWalkInStart = {"kelvaWalkInStart", 10130, 0, 1, 1, tWalkInStart, N(tWalkInStart), C_kelvaWalkInEnter, C_kelvaWalkInUpdate, 0, nullptr, 0};
const CONTROL_STATE kelvaWalkIn = {"kelvaWalkIn", 10131, 0, 1, 1, tWalkIn, N(tWalkIn), 0, C_kelvaWalkInUpdate, 0, nullptr, 0};
const CONTROL_STATE kelvaRushStart = {"kelvaRushStart", 10130, 0, 1, 1, tRushStart, N(tRushStart), C_kelvaRushEnter, C_kelvaRushUpdate, 0, nullptr, 0};
const CONTROL_STATE kelvaRush = {"kelvaRush", 11004, 0, 1, 1, tRush, N(tRush), 0, C_kelvaRushUpdate, 0, nullptr, 0};
// Without an enter callback the speed factor gathered in the rush is still in force here; the stop
// or the lunge follows, and the next idle or approach resets it.
const CONTROL_STATE kelvaRushEnd = {"kelvaRushEnd", 10133, 0, 1, 1, tRushEnd, N(tRushEnd), 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelvaStop = {"kelvaStop", 15011, 0, 1, 1, tOpen, N(tOpen), C_kelvaOpenEnter, 0, C_kelvaOpenExit, nullptr, 0};
const CONTROL_STATE kelvaLunge = {"kelvaLunge", 15012, 0, 1, 1, tLunge, N(tLunge), C_kelvaOpenEnter, 0, C_kelvaOpenExit, nullptr, 0};
const CONTROL_STATE kelvaRecovery = {"kelvaRecovery", 15014, 0, 1, 1, tOpen, N(tOpen), C_kelvaOpenEnter, 0, C_kelvaOpenExit, nullptr, 0};
const CONTROL_STATE kelvaTackle = {"kelvaTackle", 15013, 0, 1, 1, tTackle, N(tTackle), 0, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaSwipe = {"kelvaSwipe", 12001 | M, 0, 1, 1, tSwipe, N(tSwipe), C_kelvaSwipeEnter, C_kelvaSwipeUpdate, 0, nullptr, kOwnAnim};
const CONTROL_STATE kelvaLeapWindUp = {"kelvaLeapWindUp", 11024, 0, 1, 1, tLeapWindUp, N(tLeapWindUp), 0, C_kelvaTurnToHero, 0, nullptr, 0};
// The rate 0.7 is repeated in kelvaLeapUpdate, where the ring's progress is worked out from the
// time in the state. Change both together or the ring no longer closes at the landing.
const CONTROL_STATE kelvaLeap = {"kelvaLeap", 11041, 0, 0.7f, 1, tLeap, N(tLeap), C_kelvaLeapEnter, C_kelvaLeapUpdate, C_kelvaLeapExit, nullptr, 0};
const CONTROL_STATE kelvaTaunt = {"kelvaTaunt", 15100, 0, 1, 1, tTaunt, N(tTaunt), C_kelvaTauntEnter, 0, 0, nullptr, kOwnAnim};
const CONTROL_STATE kelvaGrabHero = {"kelvaGrabHero", 13021, 0, 1, 1, tGrabHero, N(tGrabHero), C_kelvaGrabHeroEnter, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaGrabLift = {"kelvaGrabLift", 13023, 0, 1, 1, tGrabLift, N(tGrabLift), C_kelvaGrabLiftEnter, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaCarry = {"kelvaCarry", 13024, 0, 1, 1, tCarry, N(tCarry), C_kelvaCarryEnter, C_kelvaCarryUpdate, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaSlam = {"kelvaSlam", 13025, 0, 1, 1, tSlam, N(tSlam), C_kelvaSlamEnter, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaThrowHero = {"kelvaThrowHero", 13026, 0, 1, 1, tThrowHero, N(tThrowHero), C_kelvaThrowHeroEnter, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaLetGo = {"kelvaLetGo", 13027, 0, 1, 1, tLetGo, N(tLetGo), C_kelvaLetGoEnter, C_kelvaLetGoUpdate, 0, nullptr, 0};
const CONTROL_STATE kelvaHeldByHero = {"kelvaHeldByHero", 14025 | M, 0, 1, 1, tHeld, N(tHeld), C_kelvaHeldEnter, C_kelvaHeldUpdate, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaDriven = {"kelvaDriven", 14021 | M, 0, 1, 1, tDriven, N(tDriven), C_kelvaDrivenEnter, C_kelvaDrivenUpdate, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaHitHigh = {"kelvaHitHigh", 14023 | M, 0, 1, 1, tImpact, N(tImpact), C_kelvaImpactEnter, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaHitLow = {"kelvaHitLow", 14022 | M, 0, 1, 1, tImpact, N(tImpact), C_kelvaImpactEnter, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaDrivenRecover = {"kelvaDrivenRecover", 14024 | M, 0, 1, 1, tBackToIdle, N(tBackToIdle), 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelvaGrabbedFromBehind = {"kelvaGrabbedFromBehind", 10014 | M, 0, 1, 1, tBehind, N(tBehind), C_kelvaBehindEnter, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaGrabbedFromBehindEnd = {"kelvaGrabbedFromBehindEnd", 10013 | M, 0, 1, 1, tBackToIdle, N(tBackToIdle), 0, 0, C_kelvaReleaseExit, nullptr, kGuarded};
const CONTROL_STATE kelvaStrike15006 = {"kelvaStrike15006", 15006, 0, 1, 1, tBackToIdle, N(tBackToIdle), C_kelvaPartnerEnter, C_kelvaPartnerUpdate, C_kelvaPartnerExit, nullptr, kGuarded};
const CONTROL_STATE kelvaStrike15007 = {"kelvaStrike15007", 15007, 0, 1, 1, tBackToIdle, N(tBackToIdle), C_kelvaPartnerEnter, C_kelvaPartnerUpdate, C_kelvaPartnerExit, nullptr, kGuarded};
const CONTROL_STATE kelvaStrike15008 = {"kelvaStrike15008", 15008, 0, 1, 1, tBackToIdle, N(tBackToIdle), C_kelvaPartnerEnter, C_kelvaPartnerUpdate, C_kelvaPartnerExit, nullptr, kGuarded};
// The one strike that ends the battle: its table leads to kelvaDead and its exit runs the defeat,
// while the other three return to idle through kelvaPartnerExit.
const CONTROL_STATE kelvaStrike15009 = {"kelvaStrike15009", 15009, 0, 1, 1, tDefeat, N(tDefeat), C_kelvaPartnerEnter, C_kelvaPartnerUpdate, C_kelvaDefeatExit, nullptr, kGuarded};
const CONTROL_STATE kelvaTruckRun = {"kelvaTruckRun", 10021, 0, 1, 1, tTruckRun, N(tTruckRun), C_kelvaTruckRunEnter, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaTruckTurn = {"kelvaTruckTurn", 11024, 0, 1, 1, tTruckTurn, N(tTruckTurn), 0, C_kelvaTruckFaceUpdate, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaTruckWalk = {"kelvaTruckWalk", 10131, 0, 1, 1, tTruckWalk, N(tTruckWalk), 0, C_kelvaTruckRunUpdate, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaTruckDash = {"kelvaTruckDash", 11041, 0, 1, 1, tTruckDash, N(tTruckDash), C_kelvaTruckDashEnter, C_kelvaTruckRunUpdate, C_kelvaTruckDashExit, nullptr, kGuarded};
const CONTROL_STATE kelvaTipWindUp = {"kelvaTipWindUp", 11024, 0, 1, 1, tTipWindUp, N(tTipWindUp), 0, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaTipTruck = {"kelvaTipTruck", 12001, 0, 1, 1, tTip, N(tTip), 0, C_kelvaTipUpdate, C_kelvaTipExit, nullptr, kGuarded};
const CONTROL_STATE kelvaBarrelPickUp = {"kelvaBarrelPickUp", 13100, 0, 1, 1, tPickUp, N(tPickUp), C_kelvaPickUpEnter, 0, 0, nullptr, 0};
const CONTROL_STATE kelvaBarrelHold = {"kelvaBarrelHold", 13103, 0, 1.1f, 1, tHold, N(tHold), 0, C_kelvaHoldUpdate, 0, nullptr, 0};
const CONTROL_STATE kelvaBarrelTurn = {"kelvaBarrelTurn", 13104, 0, 1, 1, tBarrelTurn, N(tBarrelTurn), 0, C_kelvaHoldUpdate, 0, nullptr, 0};
const CONTROL_STATE kelvaBarrelSwing = {"kelvaBarrelSwing", 13105, 0, 1, 1, tSwing, N(tSwing), 0, C_kelvaSwingUpdate, 0, nullptr, 0};
const CONTROL_STATE kelvaBarrelLetGo = {"kelvaBarrelLetGo", 13106, 0, 1, 1, tRelease, N(tRelease), 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelvaBarrelWait = {"kelvaBarrelWait", 100, 0, 1, 1, tWait, N(tWait), 0, C_kelvaTurnToHero, 0, nullptr, 0};
const CONTROL_STATE kelvaBarrelAim = {"kelvaBarrelAim", 12001, 0, 2.0f, 1, tAim, N(tAim), 0, C_kelvaTurnToHero, 0, nullptr, 0};
const CONTROL_STATE kelvaBarrelWatch = {"kelvaBarrelWatch", 100, 0, 1, 1, tWatch, N(tWatch), 0, C_kelvaTurnToHero, 0, nullptr, 0};
const CONTROL_STATE kelvaKnockDown = {"kelvaKnockDown", 9700, 0, 1, 1, tReaction, N(tReaction), C_kelvaKnockDownEnter, 0, 0, nullptr, kGuarded};
const CONTROL_STATE kelvaHeavyHit = {"kelvaHeavyHit", 9401, 0, 1, 1, tReaction, N(tReaction), 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelvaMediumHit = {"kelvaMediumHit", 9461, 0, 1, 1, tReaction, N(tReaction), 0, 0, 0, nullptr, 0};
const CONTROL_STATE kelvaFallHold = {"kelvaFallHold", 100, 0, 1, 1, tFallHold, N(tFallHold), 0, 0, 0, nullptr, 0};
// Has neither table nor callbacks, so nothing in the state itself leads out of it.
const CONTROL_STATE kelvaDead = {"kelvaDead", 9700, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, csBit(5)};
#undef N

const CONTROL_STATE* const gKelvamorrStates[] = {
    &kelvaIdle, &kelvaRoar, &kelvaApproach, &kelvaWalkInStart, &kelvaWalkIn, &kelvaRushStart, &kelvaRush,
    &kelvaRushEnd, &kelvaStop, &kelvaLunge, &kelvaRecovery, &kelvaTackle, &kelvaSwipe, &kelvaLeapWindUp,
    &kelvaLeap, &kelvaTaunt, &kelvaGrabHero, &kelvaGrabLift, &kelvaCarry, &kelvaSlam, &kelvaThrowHero,
    &kelvaLetGo, &kelvaHeldByHero, &kelvaDriven, &kelvaHitHigh, &kelvaHitLow, &kelvaDrivenRecover,
    &kelvaGrabbedFromBehind, &kelvaGrabbedFromBehindEnd, &kelvaStrike15006, &kelvaStrike15007, &kelvaStrike15008,
    &kelvaStrike15009, &kelvaTruckRun, &kelvaTruckTurn, &kelvaTruckWalk, &kelvaTruckDash, &kelvaTipWindUp,
    &kelvaTipTruck, &kelvaBarrelPickUp, &kelvaBarrelHold, &kelvaBarrelTurn, &kelvaBarrelSwing, &kelvaBarrelLetGo,
    &kelvaBarrelWait, &kelvaBarrelAim, &kelvaBarrelWatch, &kelvaKnockDown, &kelvaHeavyHit, &kelvaMediumHit,
    &kelvaFallHold, &kelvaDead};
const int32_t gKelvamorrStateCount = int32_t(sizeof(gKelvamorrStates) / sizeof(gKelvamorrStates[0]));

// The lambda fills the leading members by position and the rest by name. The override and
// heroQuery callbacks work as a pair: kelvaStrikeCheck puts the offered strike into gOffered and
// kelvaStrikeState reads and takes it.
const CONTROL_STATE_DEF gKelvamorrDef = [] {
  CONTROL_STATE_DEF d{"kelvamorr", &kelvaIdle, 1.0f, 0x67fc79e, ~uint64_t(0), C_kelvaInit, C_kelvaPreUpdate, 0, 0,
                      nullptr, &kelvaIdle, nullptr};
  d.destroy = C_kelvaDestroy;
  d.hit = C_kelvaHit;
  d.override = C_kelvaStrikeCheck;
  d.heroQuery = C_kelvaStrikeState;
  d.grab = C_kelvaGrab;
  return d;
}();

// ---- voice ----
void kelvaVoiceLine(int32_t line) {
  if (line < 0 || line > 8 || (gKelva.voiceMask & (1u << line)) || !gKelva.boss) return;
  gKelva.voiceMask |= 1u << line;
  char name[24];
  std::snprintf(name, sizeof name, "kelvavoice%d", int(line));
  gBossServices.sound(gKelva.boss, name);
}
namespace {
// One of n, never the last one again.
int32_t pickOther(int32_t n, int32_t* last) {
  // With an earlier pick, one of the n - 1 remaining values is drawn and those from the last pick
  // upwards are shifted by one. With n 3 and last 1 the draw 0 or 1 becomes 0 or 2, each equally
  // likely. A negative last means no pick yet, and all n are open. n must be at least 2, or the
  // second call would divide by zero.
  int32_t k = int32_t(effectsRandom() % uint32_t(*last >= 0 ? n - 1 : n));
  if (*last >= 0 && k >= *last) ++k;
  *last = k;
  return k;
}
}  // namespace
int32_t kelvaGrowl() {
  const int32_t k = pickOther(8, &gKelva.lastGrowl);
  char name[24];
  std::snprintf(name, sizeof name, "kelvagrowl%d", int(k));
  if (gKelva.boss) gBossServices.sound(gKelva.boss, name);
  return k;
}
int32_t kelvaPickTaunt() {
  // The index, 0 to 10, is drawn and returned even without a boss to speak it; kelvaTauntEnter
  // turns it into the animation.
  const int32_t k = pickOther(11, &gKelva.lastTaunt);
  char name[24];
  std::snprintf(name, sizeof name, "kelvataunt%d", int(k));
  if (gKelva.boss) gBossServices.sound(gKelva.boss, name);
  return k;
}

// ---- phases ----
void Kelvamorr_SetPhase(int32_t phase) {
  // Phase 0 is the rush fight, phase 1 the trucks and the barrel, phase 2 the burning boss with
  // his leaps. kelvaHit moves it on below two thirds of the starting health, and at an eighth
  // kelvaHit or kelvaBarrelExplode does.
  gBossPhase = int8_t(phase);
  LEVEL_OBJECT* boss = gKelva.boss;
  // harekSetBossOpponent takes its two float settings as raw 32-bit words, so the bits are copied;
  // a plain conversion would turn 0.2 and 0.06 into 0.
  auto framing = [&](float a, float b) {
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    if (hero()) harekSetBossOpponent(gPlayerLevelObject, boss, 5, ua, ub);
  };
  if (phase == 0) framing(0.2f, 0.06f);
  if (phase == 1) {
    gKelva.flags &= ~KELVA_HOLDS_BARREL;
    framing(0.45f, 0.06f);
  }
  if (phase == 2) {
    gLockCancelDistance = 500.0f;
    if (boss) effectsSetOnFire(boss, 10000.0f);
    if (hero() && boss) harekSetTarget(gPlayerLevelObject, boss);
    show(gKelva.barrel, false);
    // Clearing the flying flag is what stops barrelFlight, which would otherwise go on moving the
    // hidden barrel until it burst on the floor.
    gKelva.flags &= ~(KELVA_HOLDS_BARREL | KELVA_BARREL_FLYING | KELVA_BARREL_DANGEROUS);
    // The handle is zeroed after the kill so that kelvaDestroy does not end the same effect a
    // second time.
    if (gKelva.barrelEffect) kill_particle_system(gKelva.barrelEffect, 0), gKelva.barrelEffect = 0;
  }
}

// ---- init ----
namespace {
// The night sky over the arena, in his room, from the models the mission's bundles loaded (a read
// of a missing file would stop on the disc-error page); without it the battle goes on under no
// sky.
void loadSky(LEVEL_OBJECT* boss) {
  MODEL* sky = modelFind("SURFACE_SKY_NIGHT.MDL", 0, false, 0);
  if (!sky) {
    stateAiRefuse(__FILE__, __LINE__, "cannot load the night sky SURFACE_SKY_NIGHT.MDL");
    return;
  }
  SCENE* scene = boss->sceneObject ? boss->sceneObject->scene : nullptr;
  SCENE_OBJECT* o = scene ? objectCreate(scene, sky, nullptr) : nullptr;
  if (!o) return;
  // The sky stands at the world's origin, unrotated, in both placement buffers. gKelva.sky owns
  // the object from here on and kelvaDestroy destroys it.
  xmathIdentityMatrix(&o->placement[0]);
  o->placement[1] = o->placement[0];
  o->room = boss->sceneObject->room;
  gKelva.sky = o;
}
// A shadow cast from the sky for his room when it has none, following the player.
void skyShadow(LEVEL_OBJECT* boss) {
  const int32_t room = boss->sceneObject ? boss->sceneObject->room : -1;
  SCENE* scene = boss->sceneObject ? boss->sceneObject->scene : nullptr;
  // A room that already has any shadow in its list keeps it and gets none from here. The range
  // test guards the index into gRoomShadowLists.
  if (!scene || room < 0 || room >= SHADOW_ROOM_LISTS || gRoomShadowLists[room]) return;
  SHADOW* s = shadowCreate(scene, 8, 0, room);
  if (!s) return;
  shadowSetRange(s, 50.0f);
  shadowSetField8(s, 0.5f);
  shadowSetDirection(s, 0.0f, -0.707f, 0.707f);
  shadowSetFollowPlayer(s);
  gKelva.skyShadow = s;
  // The room is kept beside the pointer so that kelvaDestroy can look the shadow up in that room's
  // list before it touches it.
  gKelva.skyShadowRoom = room;
}
// The fire ring on the ground where the leap lands, drawn in the game frame's draw while he leaps.
void drawFireRing(gobj*) {
  // The object lives as long as the battle and draws nothing while the ring is off: kelvaLeapEnter
  // turns it on and kelvaLeapExit off. All it needs is in gKelva, so its argument goes unused.
  if (!gKelva.fireRingOn || !gCurrentCamera) return;
  static const uint8_t kFire[4] = {255, 128, 32, 255};
  xmathMatrix at;
  xmathTranslationMatrix(&at, gKelva.fireRingCentre.x, gKelva.fireRingCentre.y, gKelva.fireRingCentre.z);
  effectsDrawGroundSprite(&at, gKelva.fireRingCentre.y, kFire, gCurrentCamera, kFireRingSprite,
                          gKelva.fireRingRadius, gKelva.fireRingPhase, 1);
}
}  // namespace

void kelvaInit(LEVEL_OBJECT* boss) {
  // The reset comes first, as everything below writes into the record, and also as a second battle
  // must start with no phase flags, spoken lines or tipped trucks.
  gKelva = KELVA_BATTLE{};
  gKelvaHudShown = false;
  gKelva.boss = boss;
  gKelvamorr = boss;
  boss->stateFlags |= BOSS_FLAG;
  loadSky(boss);
  // The full measure for the rest of the fight: the phase thresholds, the scenery's damage and the
  // cap of the regeneration are all taken from it, not from the current health.
  gKelva.startHealth = boss->health;
  // Read before miscbossInitTurning runs below, so kelvaIdleEnter later restores the speed he
  // arrived with.
  if (boss->ai) gKelva.savedTurnSpeed = boss->ai->turnSpeedMax;
  // The claw trails: black, the tips fading to an alpha of 32.
  const uint32_t root = 0xFF000000u, tip = 0x20000000u;
  // A trail that could not be created stays 0, and every later use tests for that. kelvaPreUpdate
  // feeds them by index, 0 to 2 for one hand and 3 to 5 for the other.
  for (uint32_t& t : gKelva.trails)
    if ((t = swipeTrailCreate(74))) swipeTrailSetColours(t, root, tip);
  for (int i = 0; i < 2; ++i) {
    gKelva.trucks[i].tipSpot = kTipSpot[i];
    gKelva.trucks[i].runTo = kRunTo[i];
    gKelva.trucks[i].flank = kFlank[i];
  }
  // The arena objects.
  LEVEL_OBJECT* trucks[2] = {};
  LEVEL_OBJECT* barrel = nullptr;
  const char* fault = nullptr;
  // One pass over all level objects finds the three parts by exact name. A name met twice sets a
  // fault, which ends the loop and leaves arena false.
  for (LEVEL_OBJECT* o = gLevelObjectList; o && !fault; o = o->next) {
    if (o == boss) continue;
    const char* n = levelObjectGetName(o);
    if (!std::strcmp(n, "kelvatruck2")) {
      if (trucks[0]) fault = "two kelva vehicle 1s!";
      trucks[0] = o;
    } else if (!std::strcmp(n, "kelvatruck4")) {
      if (trucks[1]) fault = "two kelva vehicle 2s!";
      trucks[1] = o;
    } else if (!std::strcmp(n, "kelvabarrel")) {
      if (barrel) fault = "two kelva barrel objects!";
      barrel = o;
    }
  }
  // The tests keep the first fault found: a duplicate is not overwritten by a missing object, and
  // the barrel is reported before the trucks.
  if (!fault && !placed(barrel)) fault = "cannot find kelva barrel object!";
  if (!fault && !placed(trucks[0])) fault = "cannot find kelva vehicle 1!";
  if (!fault && !placed(trucks[1])) fault = "cannot find kelva vehicle 2!";
  if (fault) {
    // Without its arena the boss fights plainly with the boss flags.
    stateAiRefuse(__FILE__, __LINE__, fault);
    return;
  }
  // From here battle() is true, so this must not happen before both trucks and the barrel are
  // known to be placed.
  gKelva.arena = true;
  for (int i = 0; i < 2; ++i) {
    gKelva.trucks[i].object = trucks[i];
    // The upright placement is kept because kelvaTipUpdate works out every frame of the fall from
    // it.
    gKelva.trucks[i].start = trucks[i]->sceneObject->placement[gMatrixBuffer & 1];
  }
  gKelva.barrel = barrel;
  show(barrel, false);
  gKelva.barrelEffect = gBossServices.effect("m3kelvabarrel", barrel, nullptr);
  // No truck chosen yet. kelvaTruckRunEnter then weighs both, and kelvaTruckDone treats the value
  // as done.
  gKelva.truck = -1;
  Kelvamorr_SetPhase(0);
  if (LEVEL_OBJECT* h = hero()) h->health = h->maxHealth;
  gBossPhaseCount = 3;
  const CHARACTER_TYPE* type = stateAiType(boss);
  // For any other style set the battle is already running but goes without panel, target, turning
  // setup, sky shadow and fire ring, and the barrel does him its plain damage.
  if (!type || charTypeI16(type, CT_STYLE_SET) != 4) return;
  BOSS_SETUP s;
  s.hudModel = "kelva_hud_idle.mdl";
  s.hudKind = 0;
  s.fastTurn = 14.0f;
  miscbossInitHud(boss, s);
  // Read by kelvaBarrelExplode, which triples the barrel's damage to him while the panel is up.
  gKelvaHudShown = true;
  miscbossInitTarget(boss, s);
  miscbossInitTurning(boss, s);
  skyShadow(boss);
  if (gobj* g = gobjAlloc()) {
    g->render = drawFireRing;
    gKelva.fireRing = g;
  }
}

void kelvaDestroy(LEVEL_OBJECT* boss) {
  // Ignores any other object of this kind, so its end cannot tear down the running battle.
  // Everything the record holds is released before the reset at the end.
  if (boss != gKelva.boss) return;
  if (gKelva.barrelEffect) kill_particle_system(gKelva.barrelEffect, 0);
  for (uint32_t t : gKelva.trails)
    if (t) swipeTrailDestroy(t);
  // Killed only while it is alive and still draws through drawFireRing, so a game object that has
  // since gone to another use is left alone.
  if (gobj* g = static_cast<gobj*>(gKelva.fireRing); g && g->alive && g->render == drawFireRing) gobjKill(g);
  if (gKelva.sky) objectDestroy(static_cast<SCENE_OBJECT*>(gKelva.sky));
  // The sky's shadow, unless the rooms' end took it first.
  const int32_t room = gKelva.skyShadowRoom;
  // The saved pointer is compared with the room's list and not followed until it is found there,
  // since the shadow may already be gone. After the destroy the loop has to stop, because the node
  // it stands on no longer exists.
  if (SHADOW* own = static_cast<SHADOW*>(gKelva.skyShadow); own && room >= 0 && room < SHADOW_ROOM_LISTS)
    for (SHADOW* s = gRoomShadowLists[room]; s; s = s->next)
      if (s == own) {
        shadowDestroy(own);
        break;
      }
  for (KELVA_TRUCK& t : gKelva.trucks)
    for (uint32_t& f : t.fires)
      if (f) kill_particle_system(f, 0), f = 0;
  gKelva = KELVA_BATTLE{};
  gKelvamorr = nullptr;
  gKelvaHudShown = false;
  // After the reset there is no boss, so the call clears the remembered tank.
  kelvamorrRememberTank(nullptr);
}

// ---- per frame ----
namespace {
void barrelFlight();
// The claws: three a hand, each from its root on the knuckles to its tip 0.35 ahead, placed by
// his placement.
void clawPoints(const LEVEL_OBJECT* boss, int32_t claw, xmathVector* root, xmathVector* tip) {
  // The points are worked out in his own axes and then moved into the world. Across, claw 0 lies
  // at -0.35 - 0.05 = -0.40 and claw 4 at 0.35; all are 1.1 up, with the root 0.25 and the tip 0.6
  // ahead of him.
  const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
  const float side = (claw < 3 ? -0.35f : 0.35f) + 0.05f * float(claw % 3 - 1), up = 1.1f;
  auto at = [&](float forward) {
    return xmathVector{m[12] + m[0] * side + m[4] * up + m[8] * forward, m[13] + m[1] * side + m[5] * up + m[9] * forward,
                       m[14] + m[2] * side + m[6] * up + m[10] * forward};
  };
  *root = at(0.25f);
  *tip = at(0.6f);
}
void fadeTrails(bool in) {
  // The flag makes kelvaPreUpdate feed the trails with fresh points; after a fade-out it goes on
  // feeding each one until that trail reports itself idle.
  gKelva.trailsOn = in;
  for (uint32_t t : gKelva.trails)
    if (t) in ? swipeTrailFadeIn(t) : swipeTrailFadeOut(t);
}
}  // namespace
int32_t kelvaPreUpdate(LEVEL_OBJECT* boss) {
  // The trails are handled before the arena test below, so they work without the arena too.
  // Everything after that test needs it.
  if (!placed(boss) || boss != gKelva.boss) return 1;
  // The trails are fed while they fade in or out, and left once idle.
  for (int32_t i = 0; i < 6; ++i) {
    const uint32_t t = gKelva.trails[i];
    if (!t || (!gKelva.trailsOn && swipeTrailIsIdle(t))) continue;
    xmathVector root, tip;
    clawPoints(boss, i, &root, &tip);
    swipeTrailUpdate(t, &root, &tip);
  }
  if (!battle(boss)) return 1;
  // Must come before the fall test in the next step, which reads the follows-the-floor flag this
  // call maintains. The fall hold is on kelvaFalling's list of excluded states, so it is not
  // started anew every frame.
  stateAiUpdateFallState(boss);
  // Off an edge (a truck's roof, say) he falls in the hold until he lands.
  if (kelvaFalling(boss, nullptr)) controlStateSet(boss, &kelvaFallHold, kBlend);
  // The fires of the tipped trucks light one a second.
  for (int i = 0; i < 2; ++i) {
    // Runs for a truck from its tipping until all eight fires are lit. kelvaTipExit sets the
    // tipped flag that starts the timer.
    KELVA_TRUCK& t = gKelva.trucks[i];
    const uint32_t tipped = i ? KELVA_TRUCK1_TIPPED : KELVA_TRUCK0_TIPPED, done = i ? KELVA_TRUCK1_FIRE_DONE : KELVA_TRUCK0_FIRE_DONE;
    if (!(gKelva.flags & tipped) || (gKelva.flags & done)) continue;
    t.fireTimer += gFrameTime;
    // The first fire is lit at once and one more with each full second: at 2.4 s the value is 2,
    // so the fires 0 to 2 burn. The loop starts from 0 each time, so a long frame that skips a
    // second still lights the one it passed.
    const int32_t lit = int32_t(std::fmin(7.0f, std::floor(t.fireTimer)));
    for (int32_t k = 0; k <= lit && k < 8; ++k) {
      if (t.fires[k]) continue;
      // The fires stand on an arc of radius 2.0 about the run-to point; k = 0 gives the first
      // angle of the pair and k = 7 the last.
      const float a = kFireArc[i][0] + (kFireArc[i][1] - kFireArc[i][0]) * float(k) / 7.0f;
      const xmathVector at{t.runTo.x + 2.0f * std::sin(a), t.runTo.y, t.runTo.z + 2.0f * std::cos(a)};
      t.fires[k] = gBossServices.effect("npr_firedrop", nullptr, &at);
      if (!t.fires[k]) t.fires[k] = 0xFFFFFFFFu;  // lit, though the pool refused its effect
    }
    // The eighth fire lights when the timer reaches 7 s, and the flag then ends the work for this
    // truck.
    if (lit >= 7) gKelva.flags |= done;
  }
  // Regeneration, never past what the scenery and the barrel took off.
  const float cap = gKelva.startHealth - gKelva.damage;
  // Recovers 1.5 health a second. A boss at 0 is left there, or he would come back after the final
  // blow.
  if (boss->health > 0 && boss->health < cap) boss->health = std::fmin(cap, boss->health + 1.5f * gFrameTime);
  barrelFlight();
  // The first fall of the hero makes him laugh.
  if (LEVEL_OBJECT* h = hero(); h && h->ai && h->ai->currentState == &harekFall && !(gKelva.flags & KELVA_LAUGHED)) {
    gKelva.flags |= KELVA_LAUGHED;
    gBossServices.sound(boss, "kelvalaugh");
  }
  return 1;
}

// ---- conditions ----
int32_t kelvaRoarDue(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  // The flag is set as the roar ends, so the roar is due once in phase 1.
  return gBossPhase == 1 && !(gKelva.flags & KELVA_ROARED);
}
int32_t kelvaTrucksDue(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  if (gBossPhase != 1 || !gKelva.arena) return 0;
  // Asking this changes it: the first question in phase 1 sends him to the trucks at any distance,
  // and later ones only when the hero is more than 3.5 away. It therefore belongs in one table,
  // behind the roar's row.
  const bool first = !(gKelva.flags & KELVA_FIRST_TEST_DONE);
  gKelva.flags |= KELVA_FIRST_TEST_DONE;
  return first || heroDistance(boss) > 3.5f;
}
int32_t kelvaApproachDue(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // Always due in phases 1 and 2. In phase 0 he approaches at once when the hero is within 3.0,
  // and otherwise when his idle animation has looped.
  return gBossPhase == 1 || gBossPhase == 2 || heroDistance(boss) <= 3.0f;
}
int32_t kelvaLeapDue(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return gBossPhase == 2 && heroDistance(boss) >= 4.0f;
}
int32_t kelvaHeroWithin7(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) { return heroDistance(boss) <= 7.0f; }
int32_t kelvaIdleDue(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // In phase 2 a hero who gets beyond 3.5 ends the walk; by way of idle and approach he then comes
  // to the leap, which needs 4.0.
  return gBossPhase == 2 && heroDistance(boss) > 3.5f;
}
int32_t kelvaRushDone(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // Distance alone is not enough: a hero passed at speed is close but behind, with a positive dot,
  // and the rush goes on until the boss has turned round to him.
  return heroDistance(boss) <= 2.5f && facingDot(boss) < 0.0f;
}
int32_t kelvaAheadClear(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // An unplaced boss counts as blocked, so the rush end falls through to the stop instead of the
  // lunge.
  if (!placed(boss)) return 0;
  return !soldierFightIsBlockedAhead(boss, 3.12354f, 0.5f, 0);
}
int32_t kelvaHeroFacesWithin(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = hero();
  return h && heroDistance(boss) <= 1.5f && suppIsInFront(h, boss);
}
int32_t kelvaIsPhase2(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gBossPhase == 2; }
int32_t kelvaAtTipSpot(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  if (gKelva.truck < 0) return 0;
  const uint32_t tipped = gKelva.truck ? KELVA_TRUCK1_TIPPED : KELVA_TRUCK0_TIPPED;
  // A truck already tipped has no tip spot any more, so he can pass it without tipping it twice.
  // The distance is measured on the ground.
  return !(gKelva.flags & tipped) && flat(pos(boss), gKelva.trucks[gKelva.truck].tipSpot) <= 0.7f;
}
int32_t kelvaTruckDone(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  // No chosen truck counts as done, which keeps the sequence moving on to the barrel instead of
  // waiting for one.
  if (gKelva.truck < 0) return 1;
  return (gKelva.flags & (gKelva.truck ? KELVA_TRUCK1_TIPPED : KELVA_TRUCK0_TIPPED)) != 0;
}
// A dot below -0.99 means he is turned to within about 8 degrees of the hero.
int32_t kelvaFacesHero(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) { return facingDot(boss) < -0.99f; }
int32_t kelvaHeroWasNear(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return (gKelva.flags & KELVA_HERO_NEAR_THROW) != 0; }
int32_t kelvaBarrelLanded(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return !(gKelva.flags & KELVA_BARREL_FLYING); }
// He falls when the hero's own test of a fall (his floor more than 1.0 below his feet) finds him
// so while he follows the floor: not in the leap, which leaves the floor on purpose, nor while the
// hero holds him or his strikes place him.
int32_t kelvaFalling(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  if (!placed(boss) || !boss->ai || !battle(boss)) return 0;
  const CONTROL_STATE* s = boss->ai->currentState;
  // The list covers the states that leave the floor or fix his place themselves, together with the
  // fall hold and death, which must not be broken into. A new state that lifts him belongs here
  // too.
  for (const CONTROL_STATE* own : {&kelvaLeapWindUp, &kelvaLeap, &kelvaFallHold, &kelvaDead, &kelvaStrike15006,
                                   &kelvaStrike15007, &kelvaStrike15008, &kelvaStrike15009})
    if (s == own) return 0;
  if (boss->grabLink && (boss->stateFlags & (1u << 4))) return 0;  // held
  // The fall state kept above: he follows the floor while no airborne animation plays.
  return (boss->ai->flags & AI_FLAG_FOLLOWS_FLOOR) && UniState_CondAboveFloor(boss, nullptr);
}
// Landed: the height pass stood him on his floor (it stops his fall there).
int32_t kelvaLanded(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // Without a known floor there is nothing to land on, so the hold ends at once.
  if (!placed(boss) || boss->floorHeight == CS_NO_FLOOR_HEIGHT) return 1;
  return boss->fallSpeed == 0 && !UniState_CondAboveFloor(boss, nullptr);
}

// ---- state callbacks ----
int32_t kelvaIdleEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  gKelva.speedFactor = 1.0f;
  // Undoes any change to the turn limit. A saved value of 0 means none was read at the start, and
  // he keeps what he has.
  if (boss->ai && gKelva.savedTurnSpeed > 0) boss->ai->turnSpeedMax = gKelva.savedTurnSpeed;
  return 1;
}
int32_t kelvaRoarEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  gBossServices.sound(boss, "kelvaroar");
  return 1;
}
int32_t kelvaRoarExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // Marked on the way out and only while phase 1 still lasts; from then on kelvaRoarDue is false.
  if (gBossPhase == 1) gKelva.flags |= KELVA_ROARED;
  return 1;
}
int32_t kelvaTurnToHero(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (LEVEL_OBJECT* h = hero()) turnTo(boss, pos(h));
  return 1;
}
int32_t kelvaWalkInUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (!h) return 1;
  turnTo(boss, pos(h));
  const float d = heroDistance(boss);
  // He first closes to 4.0 and turns to within about 8 degrees; until both hold he just walks on.
  if (d > 4.0f || facingDot(boss) >= -0.99f) return 1;
  // One time in four the grab, otherwise a swipe; beyond reach in phase 0 the rush.
  if (d <= 1.5f) set(boss, effectsRandom() % 4 == 0 ? &kelvaGrabHero : &kelvaSwipe);
  else if (gBossPhase == 0) set(boss, &kelvaRushStart);
  return 1;
}
int32_t kelvaRushEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  kelvaGrowl();
  gBossServices.sound(boss, "kelvarun");
  gKelva.speedFactor = 1.0f;
  return 1;
}
int32_t kelvaRushUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (!h || !boss->ai) return 1;
  turnTo(boss, pos(h));
  // backgroundAnim is negative when none plays, so it is tested before it is used as an id.
  const ANIM_INSTANCE* bg = boss->ai->backgroundAnim >= 0 ? objectFindAnimationInstance(boss->sceneObject, uint32_t(boss->ai->backgroundAnim)) : nullptr;
  // Each loop of the run with the hero still beyond 2.5 multiplies the speed by 1.2: 1.2, 1.44,
  // 1.73 and so on, held at 5.0 from the ninth loop. Counting loops instead of frames keeps the
  // gain independent of the frame rate.
  if (bg && (bg->events & ANIM_EVENT_LOOPED) && heroDistance(boss) > 2.5f)
    gKelva.speedFactor = std::fmin(5.0f, gKelva.speedFactor * 1.2f);
  // Scales the animation's ground motion, which is what carries him forward; turnTo uses the same
  // factor for the turn.
  boss->ai->rootScaleH = gKelva.speedFactor;
  return 1;
}
int32_t kelvaOpenEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // Opens him to a strike. Clearing the struck mark allows one strike for each opening, as
  // kelvaStrikeState sets it when a strike is taken.
  gKelva.flags = (gKelva.flags | KELVA_OPEN) & ~KELVA_STRUCK;
  gBossServices.sound(boss, "kelvahurtgrowl");
  return 1;
}
int32_t kelvaOpenExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  gKelva.flags &= ~KELVA_OPEN;
  return 1;
}
int32_t kelvaSwipeEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  // The result is read back from lastSwipeGrowl, which the call has just updated, so the same
  // growl is not heard twice running.
  pickOther(3, &gKelva.lastSwipeGrowl);
  char name[24];
  std::snprintf(name, sizeof name, "kelvaswipegrowl%d", int(gKelva.lastSwipeGrowl));
  gBossServices.sound(boss, name);
  // One time in eight the heavy swipe; else one of three, from behind when the hero is there.
  int32_t anim = 12000;
  if (effectsRandom() % 8 != 0) {
    LEVEL_OBJECT* h = hero();
    bool behind = false;
    if (h && placed(boss)) {
      const xmathVector b = pos(boss), p = pos(h), f = fwd(boss);
      // The offset runs from the hero to the boss, so a positive product puts the hero behind him:
      // facing +z with the hero 2 behind gives +2.
      behind = (b.x - p.x) * f.x + (b.z - p.z) * f.z > 0;
    }
    // Gives 12001 to 12003 for a hero in front and 12004 to 12006 for one behind; 12000 stays the
    // heavy swipe, which kelvaSwipeUpdate recognises by its number.
    anim = (behind ? 12004 : 12001) + int32_t(effectsRandom() % 3);
  }
  gKelva.swipeAnim = anim;
  gKelva.swipeRepeat = 1.4f;
  if (s) controlStateStartBackgroundAnim(boss, s, uint32_t(anim) | M, kBlend, 1);
  return 1;
}
int32_t kelvaSwipeUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  if (LEVEL_OBJECT* h = hero()) turnTo(boss, pos(h));
  // A row to the current state changes nothing, so the heavy swipe repeats here: each 1.4 s
  // while it plays, a shake, the explosion sound and a burst at the boss. Its animation is not
  // started again, or a heavy swipe longer than 1.4 s would never end.
  if (gKelva.swipeAnim == 12000 && s && boss->ai && boss->ai->timeInState >= gKelva.swipeRepeat) {
    // Adding to the mark, not to the current time, keeps the beats at 1.4, 2.8 and 4.2 s without
    // drifting by the length of a frame.
    gKelva.swipeRepeat += 1.4f;
    const xmathVector at = pos(boss);
    gBossServices.shake(&at, gBossPhase > 0 ? 5.0f : 2.0f, 0);
    gBossServices.sound(boss, "explosion");
    gBossServices.effect("groundburst", nullptr, &at);
  }
  return 1;
}
int32_t kelvaLeapEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (!h || !boss->ai) return 1;
  const xmathVector b = pos(boss), p = pos(h);
  const float d = flat(b, p);
  const float len = rootLength(boss, 11041);
  // An animation without ground motion plays unscaled (no division by its length).
  if (len > 1e-4f) {
    // Stretches the animation's ground motion to the hero's distance: a leap of length 4 towards a
    // hero 8 away is scaled by 2. The distance is fixed here, so a hero who moves afterwards is
    // not followed.
    boss->ai->rootScaleH = d / len;
    boss->ai->rootScaleV = 2.0f;
  }
  const xmathVector f = fwd(boss);
  const float fl = std::sqrt(f.x * f.x + f.z * f.z);
  // The landing lies at the hero's distance but along the boss's own facing, since that is the way
  // the animation carries him. If the facing has no part along the ground, the hero's own place
  // serves.
  gKelva.leapTarget = fl > 1e-5f ? xmathVector{b.x + f.x / fl * d, p.y, b.z + f.z / fl * d} : p;
  gKelva.leapHeight = b.y;
  gKelva.leapStage = 0;
  // The fire ring marks the landing, at the floor's height there.
  gKelva.fireRingCentre = gKelva.leapTarget;
  // Looks for the floor within 5.0 above and below the target; if no room or triangle is found the
  // ring keeps the target's height.
  if (ROOM* room = roomGet(levelObjectRoom(boss)))
    if (NAVI_TRIANGLE* t = naviFindTriangleAtPoint(room, &gKelva.leapTarget, gKelva.leapTarget.y - 5.0f,
                                                   gKelva.leapTarget.y + 5.0f, 0))
      gKelva.fireRingCentre.y = naviGetTriangleHeight(t, gKelva.leapTarget.x, gKelva.leapTarget.z);
  gKelva.fireRingRadius = 1.5f;
  gKelva.fireRingPhase = 0;
  gKelva.fireRingOn = true;
  return 1;
}
int32_t kelvaLeapUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  const float y = pos(boss).y;
  LEVEL_OBJECT* h = hero();
  const float hy = h ? pos(h).y : 0;
  // The stage only climbs: 1 when he is 0.5 above his start, 2 when he is 4.0 above the hero.
  // kelvaHit needs stage 2 for the killing blow, so that window opens high in the leap and stays
  // open on the way down.
  if (gKelva.leapStage == 0 && y > gKelva.leapHeight + 0.5f) gKelva.leapStage = 1;
  if (gKelva.leapStage == 1 && y > hy + 4.0f) gKelva.leapStage = 2;
  // The ring closes from 1.5 to 0.7 over the leap, turning.
  const ANIMATION* a = objectFindAnimation(boss->sceneObject, 11041);
  const float length = a ? animDuration(a) : 0.0f;
  // The time is multiplied by the state's play rate to match the animation. At half way the radius
  // is 1.5 - 0.8 * 0.5 = 1.1; an animation without a length leaves the ring at 1.5.
  const float progress = length > 0 && boss->ai ? std::fmin(1.0f, boss->ai->timeInState * 0.7f / length) : 0.0f;
  gKelva.fireRingRadius = 1.5f - 0.8f * progress;
  gKelva.fireRingPhase = std::fmod(gKelva.fireRingPhase + 2.0f * gFrameTime, 2.0f * kPi);
  return 1;
}
int32_t kelvaLeapExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // The landing belongs to the exit and uses the target worked out on entry, so the blast falls
  // where the ring was shown, whatever point he has reached.
  gKelva.fireRingOn = false;
  kelvaLeapLanding(boss, &gKelva.leapTarget);
  return 1;
}
float kelvaLeapLanding(LEVEL_OBJECT* boss, const xmathVector* at) {
  LEVEL_OBJECT* h = hero();
  if (!h || !boss) return 0;
  const xmathVector fire{at->x, at->y + 0.5f, at->z};
  gBossServices.effect("m3kelvafirering", nullptr, &fire);
  gBossServices.sound(boss, "explosion");
  gBossServices.shake(at, gBossPhase > 0 ? 5.0f : 2.0f, 0);
  // A hero in the air is spared by the blast, which gives him a way out besides distance; fire,
  // sound and shake come all the same.
  const bool grounded = !(h->ai && (h->ai->aiFlags & CS_AI_AIRBORNE));
  const float d = flat(pos(h), *at);
  if (!grounded || d > 3.5f) return 0;
  // 0.2857143 is 1/3.5, so the damage falls evenly from 100 at the centre through 50 at 1.75 to
  // nothing at 3.5. The amount is returned, 0 for a hero who was spared.
  const float damage = (3.5f - d) * 0.2857143f * 100.0f;
  hurtHero(damage);
  gBossServices.headAnim(2);
  if (h->ai) controlStateSet(h, &gPlayerBlownUpState, kBlend);
  kelvaVoiceLine(6);
  gBossServices.sound(boss, "kelvaroar");
  return damage;
}
int32_t kelvaTauntEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  int32_t k = 0;
  if (!(gKelva.voiceMask & (1u << 8))) kelvaVoiceLine(8);
  else k = kelvaPickTaunt();
  // The eleven taunts share the seven taunt animations in turn.
  gKelva.tauntAnim = 15100 + k % 7;
  if (s) controlStateStartBackgroundAnim(boss, s, uint32_t(gKelva.tauntAnim), kBlend, 1);
  // A fuel tank the carry marked catches fire now.
  if (LEVEL_OBJECT* t = gKelva.burstTank; placed(t)) {
    const xmathVector c = pos(t);
    for (const xmathVector& at : {xmathVector{c.x, c.y + 1.0f, c.z}, xmathVector{c.x + 1.0f, c.y, c.z},
                                  xmathVector{c.x - 1.0f, c.y, c.z}})
      gBossServices.effect("firedrop", nullptr, &at);
    // Once set, kelvaGrabLiftEnter no longer picks the tank corner, and every later carry goes to
    // the middle of the arena.
    gKelva.tankBurst = true;
  }
  gKelva.burstTank = nullptr;
  return 1;
}
int32_t kelvaTruckRunEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (!h) return 1;
  if (gKelva.repeat <= 0 || gKelva.truck < 0) {
    int32_t best = -1;
    float bestScore = 0;
    for (int32_t i = 0; i < 2; ++i) {
      if (i == gKelva.truck) continue;
      // The lowest score wins: near to the boss is good, and far from the hero counts double. With
      // the boss 10 and 12 from the two spots and the hero 5 and 9, the scores are 0 and -6, so
      // the second truck is taken.
      const float score = flat(pos(boss), gKelva.trucks[i].tipSpot) - 2.0f * flat(pos(h), gKelva.trucks[i].tipSpot);
      if (best < 0 || score < bestScore) best = i, bestScore = score;
    }
    // kelvaTruckDashEnter compares this with the new choice to tell a change of trucks.
    gKelva.previousTruck = gKelva.truck;
    gKelva.truck = best;
    // The same truck is kept for 0 to 2 further rounds before the other is chosen. Once it is down
    // those rounds lead straight to the barrel.
    gKelva.repeat = int32_t(effectsRandom() % 3);
  } else {
    --gKelva.repeat;
  }
  // The mark belongs to one throw; left over, it would cut the wait short after the next one.
  gKelva.flags &= ~KELVA_HERO_NEAR_THROW;
  gKelva.tipNextBlast = 0.4f;
  return 1;
}
int32_t kelvaTruckRunUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (gKelva.truck >= 0) turnTo(boss, gKelva.trucks[gKelva.truck].runTo);
  return 1;
}
int32_t kelvaTipUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (gKelva.truck < 0 || !boss->ai) return 1;
  KELVA_TRUCK& t = gKelva.trucks[gKelva.truck];
  if (!placed(t.object)) return 1;
  // The fall lasts 1 s and gathers speed with the cube of the time: after half a second the truck
  // has turned 90 / 8 = 11.25 degrees, after one the full 90, and there it stays.
  const float u = std::fmin(1.0f, boss->ai->timeInState / 1.0f);
  const float angle = -kPi / 2 * u * u * u;
  xmathMatrix r;
  xmathRotationMatrixX(&r, angle);
  xmathMatrix out;
  // The turn is applied in the truck's own axes, ahead of its upright placement. Starting from the
  // saved placement each frame keeps rounding errors from adding up.
  xmathMultiplyMatrix(&r, &t.start, &out);
  for (xmathMatrix& m : t.object->sceneObject->placement) m = out;
  t.object->sceneObject->poseDirty[0] = t.object->sceneObject->poseDirty[1] = 1;
  // Explosions along its flank every 0.2 to 0.3 s, the first 0.4 s in.
  if (boss->ai->timeInState >= gKelva.tipNextBlast) {
    // Gives a value from -r to just under +r.
    auto spread = [](float r) { return (float(effectsRandom() % 1000) / 500.0f - 1.0f) * r; };
    const xmathVector at{t.flank.x + spread(1.5f), t.flank.y + 1.0f + spread(0.5f), t.flank.z + spread(1.5f)};
    effectsExplosion(&at, 5.0f, 2);  // its sound through the boss's own
    gBossServices.sound(boss, "explosion");
    gKelva.tipNextBlast += 0.2f + float(effectsRandom() % 1000) / 10000.0f;
  }
  return 1;
}
int32_t kelvaTipExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // Set on leaving and not during the fall, so the fires start and the tip spot closes only when
  // he has finished with the truck.
  if (gKelva.truck >= 0) gKelva.flags |= gKelva.truck ? KELVA_TRUCK1_TIPPED : KELVA_TRUCK0_TIPPED;
  return 1;
}
int32_t kelvaPickUpEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // Outside phase 1 he makes the pick-up movements empty-handed: the flag stays clear, and the
  // states that follow move no barrel.
  if (!placed(gKelva.barrel) || gBossPhase != 1) return 1;
  gKelva.flags |= KELVA_HOLDS_BARREL;
  // Marks left from the last throw are cleared, since a barrel still counted as flying would be
  // moved by barrelFlight and by his hands at once.
  gKelva.flags &= ~(KELVA_BARREL_FLYING | KELVA_BARREL_BATTED | KELVA_BARREL_DANGEROUS);
  show(gKelva.barrel, true);
  // Bit 14 keeps the on-screen text to the first pick-up of the battle.
  if (!(gKelva.flags & (1u << 14))) {
    gKelva.flags |= 1u << 14;
    gBossServices.text(481);
  }
  (void)boss;
  return 1;
}
int32_t kelvaHoldUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (LEVEL_OBJECT* h = hero()) turnTo(boss, pos(h));
  if (gKelva.flags & KELVA_HOLDS_BARREL) {
    const xmathVector b = pos(boss), f = fwd(boss);
    // The barrel is placed anew each frame, 0.6 ahead of him and 2.0 above his position, as it is
    // not attached to his skeleton.
    setPosition(gKelva.barrel, {b.x + f.x * 0.6f, b.y + 2.0f, b.z + f.z * 0.6f});
  }
  return 1;
}
int32_t kelvaSwingUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // The throw leaves his hands 0.25 s into the swing. The release clears the holding flag, so it
  // happens once, and in the frames after it he merely keeps turning to the hero.
  if ((gKelva.flags & KELVA_HOLDS_BARREL) && boss->ai && boss->ai->timeInState >= 0.25f) kelvaBarrelRelease(boss);
  else kelvaHoldUpdate(boss, nullptr);
  return 1;
}
int32_t kelvaKnockDownEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  gBossServices.sound(boss, "kelvaheavyhurt");
  return 1;
}

// ---- the return from a truck roof ----
namespace {
constexpr xmathVector kReturnPoints[4] = {{-19, 12.5f, -22.3f}, {-20, 12.5f, -37}, {-2.55f, 12.5f, -38}, {-1, 12.5f, -21}};
float dotToward(const LEVEL_OBJECT* boss, const xmathVector& p) {
  // The dot of the boss's facing with the direction from the point to the boss: -1 faces it.
  const xmathVector b = pos(boss), f = fwd(boss);
  const float x = b.x - p.x, z = b.z - p.z, l = std::sqrt(x * x + z * z);
  // Within a hundred-thousandth of the point there is no direction left, and he counts as facing
  // it.
  return l < 1e-5f ? -1.0f : (f.x * x + f.z * z) / l;
}
bool holdsHero(const LEVEL_OBJECT* boss) { return boss && hero() && boss->grabLink == hero(); }
// The class name of a placed object ("Truck" for the vehicles), empty without one.
const char* className(const LEVEL_OBJECT* o) {
  const LEVEL_OBJECT_CLASS* c = o ? static_cast<const LEVEL_OBJECT_CLASS*>(o->classDef) : nullptr;
  if (!c) return "";
  // A class that lies inside the loaded mission data has its name looked up by offset through
  // missionText; any other class uses its own name pointer. Either way a missing name comes back
  // as an empty text.
  const int64_t at = gMissionRoot ? missionOffsetOf(gMissionRoot, c) : -1;
  const char* name = at >= 0 ? missionText(gMissionRoot, uint32_t(at)) : c->name;
  return name ? name : "";
}
// The rays into the scenery: objectRay meets the level objects other than the characters (the
// hero at his back or in his hands stops nothing), runRay the room's faces first; met is the
// object met, null for the faces.
bool objectRay(LEVEL_OBJECT* boss, const xmathVector& from, const xmathVector& to, LEVEL_OBJECT** met) {
  *met = nullptr;
  const int32_t room = levelObjectRoom(boss);
  const LOS_ROOM_WALK* walk = losTraceRooms(room, &from, &to, 1, 1, 0);
  const LOS_OBJECT_HIT* h = losFindNearestObjectHit(boss, walk, room, &from, &to, 0, 0.0f);
  if (!h->hit || !h->object || h->object->ai) return false;
  *met = h->object;
  return true;
}
bool runRay(LEVEL_OBJECT* boss, const xmathVector& from, const xmathVector& to, LEVEL_OBJECT** met) {
  *met = nullptr;
  // A hit on the room's faces answers at once and leaves met null, even when an object stands
  // there as well. A caller that needs the object has to ask objectRay, as kelvaDrivenUpdate does.
  if (losTestRoomGeometry(&from, levelObjectRoom(boss), &to, nullptr, 0.0f, 0)->code != LOS_CLEAR) return true;
  return objectRay(boss, from, to, met);
}
}  // namespace
int32_t kelvaWalkInEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // The arena's ground lies near 12.5, so a height above 16.0 means he is up on something. Only
  // then is he moved, to the nearest of the four return points on the ground.
  if (!battle(boss) || pos(boss).y <= 16.0f) return 1;
  const xmathVector b = pos(boss);
  int32_t best = 0;
  for (int32_t i = 1; i < 4; ++i)
    if (flat(b, kReturnPoints[i]) < flat(b, kReturnPoints[best])) best = i;
  setPosition(boss, kReturnPoints[best]);
  // His floor is the one under the return point now: the roof's would stand him up on it again.
  levelObjectFindFloor(boss, &kReturnPoints[best], 0);
  return 1;
}

// ---- the melee grab of the hero ----
int32_t kelvaGrabHeroFailed(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // The link is tested as well as the flag, so a hold that is lost later, in the lift or the
  // carry, also ends it.
  return gKelva.grabFailed || !holdsHero(boss);
}
int32_t kelvaGrabHeroEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  // The grab fails on a hero who is missing, out of reach or in the air; the first row of the
  // table then turns it into a swipe.
  gKelva.grabFailed = !h || !h->ai || heroDistance(boss) > 2.0f || (h->ai->aiFlags & CS_AI_AIRBORNE);
  if (gKelva.grabFailed) return 1;
  suppGrabCharacter(boss, h, &harekKelvamorrSeq9810, 0, 0);
  // The grab may still be refused, so the link decides. Without this test he would lift and carry
  // nobody.
  gKelva.grabFailed = !holdsHero(boss);
  if (!gKelva.grabFailed) kelvaGrowl();
  return 1;
}
int32_t kelvaGrabLiftEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (!holdsHero(boss)) return 1;
  // Each step of the grab moves the hero into the matching state of his own (9812 to 9816), so
  // both play their halves of the same scene.
  heroTo(&harekKelvamorrSeq9812);
  // The carry's target: the corner of the fuel tanks while none has burst and the hero stands
  // 2.0 to 8.0 from it, else the middle of the arena.
  const xmathVector corner{-5.0f, 13.5f, -40.0f};
  const float d = flat(pos(hero()), corner);
  // Cleared before the choice, so a tank marked in an earlier carry is not set on fire by this
  // one.
  gKelva.burstTank = nullptr;
  if (d >= 2.0f && d <= 8.0f && !gKelva.tankBurst) {
    gKelva.carryTarget = corner;
    // The fuel tank a ray 6.47241 ahead of him, a metre above his feet, meets is marked to burst.
    const xmathVector b = pos(boss), f = fwd(boss);
    // The ray starts from where he stands at the lift. The mark stays until the taunt that ends
    // the grab, which lights the fires.
    const xmathVector from{b.x, b.y + 1.0f, b.z}, ahead{b.x + f.x * 6.47241f, b.y + 1.0f, b.z + f.z * 6.47241f};
    LEVEL_OBJECT* met = nullptr;
    if (objectRay(boss, from, ahead, &met) && met->kind == 15 && !std::strcmp(levelObjectGetName(met), "kelvabattle_tank"))
      gKelva.burstTank = met;
  } else {
    gKelva.carryTarget = {-16.5f, 12.5f, -29.0f};
  }
  return 1;
}
int32_t kelvaCarryEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  heroTo(&harekKelvamorrSeq9813);
  gBossServices.sound(boss, "kelvalonggrowl");
  return 1;
}
int32_t kelvaCarryUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  turnTo(boss, gKelva.carryTarget);
  return 1;
}
int32_t kelvaAtCarryTarget(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // Either is enough: turned to within about 26 degrees of the target, or 0.3 from it. The slam
  // can therefore begin well before he gets there.
  return dotToward(boss, gKelva.carryTarget) < -0.9f || flat(pos(boss), gKelva.carryTarget) <= 0.3f;
}
int32_t kelvaSlamEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  heroTo(&harekKelvamorrSeq9814);
  return 1;
}
int32_t kelvaThrowHeroEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  heroTo(&harekKelvamorrSeq9815);
  return 1;
}
int32_t kelvaLetGoEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  // The link is cut before the hero gets his last state, which plays without the boss. The test
  // leaves alone a link that is already gone or goes to someone else.
  if (h && boss->grabLink == h) suppReleaseGrabbed(boss, h);
  heroTo(&harekKelvamorrSeq9816);
  if (h) gameCamSetSecondaryFocus(h);
  gKelva.shockDone = false;
  return 1;
}
int32_t kelvaLetGoUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // The burst comes 0.3 s into the state, and shockDone keeps it to one.
  if (gKelva.shockDone || !boss->ai || boss->ai->timeInState < 0.3f) return 1;
  gKelva.shockDone = true;
  const xmathVector at = hero() ? pos(hero()) : pos(boss);
  gBossServices.shake(&at, gBossPhase > 0 ? 5.0f : 2.0f, 0);
  gBossServices.effect("groundburst", nullptr, &at);
  return 1;
}

// ---- held by the hero and run into the scenery ----
void kelvaGrab(LEVEL_OBJECT* boss, LEVEL_OBJECT* other, int32_t kind) {
  const CONTROL_STATE* s = boss->ai ? boss->ai->currentState : nullptr;
  // The states of the hold in which grab messages must not interfere: in these he ignores further
  // ones, apart from the sound of a release.
  const bool ours = s == &kelvaHeldByHero || s == &kelvaDriven || s == &kelvaHitHigh || s == &kelvaHitLow ||
                    s == &kelvaGrabbedFromBehind || s == &kelvaGrabbedFromBehindEnd;
  if (kind == UNI_GRAB_RELEASED) gBossServices.sound(boss, "soldiergrab");
  // Only a hold by the hero in phase 0 starts his own sequence; any other grab gets the common
  // reaction of all characters.
  if (battle(boss) && other && other == hero() && gBossPhase == 0 && kind == UNI_GRAB_HELD && !ours) {
    set(boss, &kelvaHeldByHero);
    return;
  }
  if (ours) return;  // his own hold plays out
  stateAiStartUniversalAction(boss, other, kind);
}
int32_t kelvaHeldEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  kelvaVoiceLine(3);
  // One cry of pain for each hold: after 2.7 s of holding, or on being driven off if that comes
  // sooner.
  gKelva.driveHurt = false;
  return 1;
}
int32_t kelvaHeldUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (!gKelva.driveHurt && boss->ai && boss->ai->timeInState >= 2.7f) {
    gKelva.driveHurt = true;
    kelvaGrowl();
    gBossServices.sound(boss, "kelvahurt");
  }
  return 1;
}
int32_t kelvaDrivenEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (!gKelva.driveHurt) {
    gKelva.driveHurt = true;
    kelvaGrowl();
    gBossServices.sound(boss, "kelvahurt");
  }
  UniState_HeroReleaseGrab(boss);
  // Clears the outcome of an earlier run. Left as it was, the table would see a wall before the
  // first ray is cast.
  gKelva.drive = KELVA_DRIVE_RUNNING;
  // A random direction from 0 to 6.282, a full circle, kept in driveHeading so that each frame can
  // force it on him again.
  gKelva.driveHeading = float(effectsRandom() % 6283) / 1000.0f;
  if (boss->ai) boss->ai->heading = gKelva.driveHeading;
  return 1;
}
int32_t kelvaDrivenUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // Once the run has met something its outcome is kept, and he moves no further until the table
  // has taken him to the impact.
  if (!boss->ai || gKelva.drive != KELVA_DRIVE_RUNNING) return 1;
  boss->ai->heading = gKelva.driveHeading;
  // Two rays along his heading from 0.5 behind to 0.5 ahead, at his knees and at his full height.
  const xmathVector b = pos(boss);
  const float dx = std::sin(gKelva.driveHeading), dz = std::cos(gKelva.driveHeading);
  auto at = [&](float along, float up) { return xmathVector{b.x + dx * along, b.y + up, b.z + dz * along}; };
  LEVEL_OBJECT* low = nullptr;
  LEVEL_OBJECT* high = nullptr;
  const bool lowBlocked = runRay(boss, at(-0.5f, kKneeRay), at(0.5f, kKneeRay), &low);
  const bool highBlocked = runRay(boss, at(-0.5f, kFullRay), at(0.5f, kFullRay), &high);
  if (!lowBlocked && !highBlocked) {
    // He slides 0.24 a frame through the frame's own movement, which keeps him on the floor.
    const float step = 0.24f * gFrameTime * 60.0f;
    boss->ai->frameMotion[0] += dx * step;
    boss->ai->frameMotion[2] += dz * step;
    return 1;
  }
  // Blocked at the knees with the upper ray clear: he stumbles over something low. A block at full
  // height counts as high, whatever the knee ray says.
  if (!highBlocked) {
    gKelva.drive = KELVA_DRIVE_LOW;
    return 1;
  }
  // Met high: a second ray, for the objects only, tells a fuel tank or a truck from the rest.
  LEVEL_OBJECT* o = nullptr;
  // runRay leaves its object empty when it stops at the room's faces, so the object is asked for
  // again by itself.
  objectRay(boss, at(-0.5f, kFullRay), at(0.5f, kFullRay), &o);
  const bool tank = o && o->kind == 15 && !std::strcmp(levelObjectGetName(o), "kelvabattle_tank");
  // A truck is known by its class or, in the loop that follows, by being one of the two of this
  // battle.
  bool truck = o && o->kind == 10 && !std::strcmp(className(o), "Truck");
  for (const KELVA_TRUCK& t : gKelva.trucks)
    if (o && o == t.object) truck = true;
  if (tank) kelvamorrRememberTank(o);
  // Both outcomes lead to the same state, kelvaHitHigh; the difference is read in
  // kelvaImpactEnter, which is harder on him after a tank or a truck.
  gKelva.drive = tank || truck ? KELVA_DRIVE_BURST : KELVA_DRIVE_WALL;
  return 1;
}
int32_t kelvaDriveWall(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return gKelva.drive == KELVA_DRIVE_WALL || gKelva.drive == KELVA_DRIVE_BURST;
}
int32_t kelvaDriveLow(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gKelva.drive == KELVA_DRIVE_LOW; }
namespace {
// The tank he was last driven into, handed from kelvaDrivenUpdate to kelvaImpactEnter, which sets
// it on fire and forgets it. It points to a level object and does not own it.
LEVEL_OBJECT* gRememberedTank = nullptr;
}
int32_t kelvaImpactEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  const bool burst = gKelva.drive == KELVA_DRIVE_BURST;
  // Of a starting health of 800 a tank or truck takes 100, plain scenery 25.
  const float share = burst ? 1.0f / 8.0f : 1.0f / 32.0f;
  // The scenery never finishes him: the strike does.
  const float dmg = std::fmin(gKelva.startHealth * share, std::fmax(0.0f, boss->health - 1.0f));
  boss->health -= dmg;
  // Counted against the cap of the regeneration; without it he would simply heal this loss.
  gKelva.damage += dmg;
  const xmathVector b = pos(boss);
  if (burst) {
    const xmathVector at{b.x, b.y + 1.0f, b.z};
    effectsExplosion(&at, 6.0f, 2);  // its sound through the boss's own
    gBossServices.sound(boss, "explosion");
    effectsSetOnFire(boss, 0.06f);
    gBossServices.sound(boss, "kelvaheavyhurt");
    gBossServices.headAnim(2);
    if (LEVEL_OBJECT* t = gRememberedTank; placed(t)) {
      const xmathVector c = pos(t);
      for (const xmathVector& f : {xmathVector{c.x, c.y - 1.0f, c.z + 3.0f}, xmathVector{c.x, c.y, c.z - 4.0f},
                                   xmathVector{c.x, c.y + 2.0f, c.z}})
        gBossServices.effect("firedrop", nullptr, &f);
      // The corner of the tanks is spent for his own grab too, as kelvaGrabLiftEnter reads the
      // same flag.
      gKelva.tankBurst = true;
    }
    kelvamorrRememberTank(nullptr);
  } else {
    gBossServices.sound(boss, "kelvamediumhurt");
    gBossServices.headAnim(3);
    // A ring from the wall: on his placement turned about, at the arena's height 14.0.
    xmathMatrix m = boss->sceneObject->placement[gMatrixBuffer & 1];
    // Negating the right and forward axes turns the copy half round about its up axis, so the ring
    // faces back the way he came.
    for (int k : {0, 1, 2, 8, 9, 10}) m.m[k] = -m.m[k];
    m.m[13] = 14.0f;
    shockwaveCreate(&m, 0.35f, 0.05f, 3, 50.0f, nullptr, nullptr);
  }
  gKelva.drive = KELVA_DRIVE_RUNNING;
  return 1;
}

// ---- grabbed from behind by the hero ----
int32_t kelvaBehindEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // The hold may be offered a moment before he is in reach of it; beyond 2.5 the flag sends him
  // back to idle by kelvaNotHeld.
  gKelva.grabFailed = heroDistance(boss) > 2.5f;
  if (!gKelva.grabFailed) kelvaVoiceLine(3);
  return 1;
}
int32_t kelvaNotHeld(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gKelva.grabFailed; }
int32_t kelvaReleaseExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  UniState_HeroReleaseGrab(boss);
  // The hero's side of the hold is let go above; his own held marks and link go with it, or he
  // would stay pinned as held for the rest of the fight.
  if (LEVEL_OBJECT* h = hero(); h && boss->grabLink == h) suppReleaseGrabbed(h, boss);
  return 1;
}

// ---- the strike partners ----
int32_t kelvaPartnerEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  LEVEL_OBJECT* h = hero();
  // The strike moves him to the hero every frame, so both placements are kept here and
  // kelvaPartnerExit puts both back where they stood.
  gKelva.savedBoss = boss->sceneObject->placement[gMatrixBuffer & 1];
  if (h) gKelva.savedHero = h->sceneObject->placement[gMatrixBuffer & 1];
  if (s == &kelvaStrike15009) kelvaVoiceLine(2);
  return 1;
}
int32_t kelvaPartnerUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // Held 0.6 in front of the hero, along his facing.
  if (LEVEL_OBJECT* h = hero()) {
    const xmathVector p = pos(h), f = fwd(h);
    // Only his place on the ground follows the hero; his height stays his own.
    setPosition(boss, {p.x + f.x * 0.6f, pos(boss).y, p.z + f.z * 0.6f});
  }
  return 1;
}
int32_t kelvaPartnerExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  const xmathMatrix b = gKelva.savedBoss;
  // The position alone is restored, so both keep the facing they have at the end of the strike.
  setPosition(boss, {b.m[12], b.m[13], b.m[14]});
  if (LEVEL_OBJECT* h = hero()) {
    const xmathMatrix m = gKelva.savedHero;
    setPosition(h, {m.m[12], m.m[13], m.m[14]});
  }
  return 1;
}
int32_t kelvaDefeatExit(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  // The way back comes first, so the defeat scene starts from where they stood before the strike.
  kelvaPartnerExit(boss, s);
  // He is left with 1 and not 0, so the defeat goes through miscbossBossDefeated instead of an
  // ordinary death.
  boss->health = 1.0f;
  gBossServices.sound(boss, "kelvadefeatcry");
  gBossServices.headAnim(2);
  miscbossBossDefeated(boss);
  return 1;
}
const CONTROL_STATE* kelvamorrHeroGrabState(int32_t which) {
  // The final battle's rear takedown: grabbed (15000), pushed (15001) and slammed (15002); its
  // arena has no finisher spot of the first battle's.
  if (gKelva68.arena) {
    static const CONTROL_STATE* const rear[3] = {&kelva68RearGrabbed, &kelva68RearPushed, &kelva68RearSlam};
    return which >= 0 && which < 3 ? rear[which] : nullptr;
  }
  if (!gKelva.arena) return nullptr;
  static const CONTROL_STATE* const partners[4] = {&kelvaStrike15006, &kelvaStrike15007, &kelvaStrike15008,
                                                   &kelvaStrike15009};
  // The number follows the order of the table, 0 to 3, and anything else gives null, which means
  // no grab.
  return which >= 0 && which < 4 ? partners[which] : nullptr;
}
int32_t kelvamorrHeroStateCallback(int32_t step, LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  LEVEL_OBJECT* boss = gKelva.arena ? gKelva.boss : gKelva68.arena ? gKelva68.boss : nullptr;
  if (!boss || !placed(h)) return 1;
  // The tackle: the hero lies under the boss until it ends.
  if (s == &harekKelvamorrSeq15009 && step == HAREK_SEQ_EXIT && boss->grabLink == h) suppReleaseGrabbed(boss, h);
  return 1;
}
bool kelvamorrSceneryRay(LEVEL_OBJECT* boss, const xmathVector& from, const xmathVector& to) {
  LEVEL_OBJECT* met = nullptr;
  return placed(boss) && runRay(boss, from, to, &met);
}

// ---- the truck run ----
int32_t kelvaFacesRunTo(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return gKelva.truck < 0 || dotToward(boss, gKelva.trucks[gKelva.truck].runTo) < -0.99f;
}
int32_t kelvaTruckFaceUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (gKelva.truck >= 0) turnTo(boss, gKelva.trucks[gKelva.truck].runTo);
  return 1;
}
int32_t kelvaTruckDashEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  fadeTrails(true);
  if (gKelva.truck < 0 || !boss->ai) return 1;
  const float len = rootLength(boss, 11041);
  // Without ground motion the run plays unscaled (no division by its length).
  if (len > 1e-4f) {
    // Stretches the run to the distance left: 12 to go with an animation of 4 gives 3.
    float scale = flat(pos(boss), gKelva.trucks[gKelva.truck].runTo) / len;
    // Doubled for the second truck and for a change from one truck to the other, so that example
    // becomes 6. On the first run to truck 0 there is no previous truck and it stays single.
    if (gKelva.truck == 1 || (gKelva.previousTruck >= 0 && gKelva.previousTruck != gKelva.truck)) scale *= 2.0f;
    boss->ai->rootScaleH = scale;
  }
  return 1;
}
int32_t kelvaTruckDashExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  fadeTrails(false);
  // The scale must not outlive the dash, or the animations that follow would carry him too far.
  if (boss->ai) boss->ai->rootScaleH = 1.0f;
  return 1;
}

// ---- the barrel ----
void kelvaBarrelRelease(LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* h = hero();
  // Nothing changes without a hero or a placed barrel: he goes on holding it, and kelvaSwingUpdate
  // tries again in the next frame.
  if (!h || !placed(gKelva.barrel)) return;
  gKelva.flags &= ~KELVA_HOLDS_BARREL;
  gKelva.flags |= KELVA_BARREL_FLYING | KELVA_BARREL_DANGEROUS;
  const xmathVector from = pos(gKelva.barrel), to = pos(h);
  const float d = flat(from, to);
  // Decides after the throw whether he waits for the barrel or goes straight back to the trucks
  // (see tRelease).
  if (heroDistance(boss) < 4.0f) gKelva.flags |= KELVA_HERO_NEAR_THROW;
  for (float& s : gKelva.spin) s = (float(effectsRandom() % 1000) / 500.0f - 1.0f) * kPi;
  // The flight time grows with the root of the distance: 16 away gives 4 / 6 = 0.67 s, and
  // anything up to 9 away takes the least, 0.5 s.
  const float t = std::fmax(0.5f, std::sqrt(d) / 6.0f);
  const float g = kGravity;
  // Solves the throw for that time, so gravity brings the barrel 1.0 above the hero's position.
  // For 16 on level ground it is 24 a second forward and about 4.8 upward. It aims at where he is
  // now and does not follow him.
  gKelva.barrelVelocity = {(to.x - from.x) / t, (to.y + 1.0f - from.y + 0.5f * g * t * t) / t, (to.z - from.z) / t};
}
namespace {
void barrelFlight() {
  LEVEL_OBJECT* b = gKelva.barrel;
  if (!(gKelva.flags & KELVA_BARREL_FLYING) || !placed(b)) return;
  xmathVector p = pos(b);
  gKelva.barrelVelocity.y -= kGravity * gFrameTime;
  p.x += gKelva.barrelVelocity.x * gFrameTime;
  p.y += gKelva.barrelVelocity.y * gFrameTime;
  p.z += gKelva.barrelVelocity.z * gFrameTime;
  setPosition(b, p);
  LEVEL_OBJECT* h = hero();
  if ((gKelva.flags & KELVA_BARREL_DANGEROUS) && h) {
    const xmathVector hp = pos(h);
    // The barrel's axis, from 8.0 below to 0.5 above its centre, meets the hero.
    if (flat(p, hp) < 0.8f && hp.y > p.y - 8.0f && hp.y < p.y + 0.5f) {
      // What the hero is doing at the moment of contact decides: in an attack he bats the barrel
      // away, otherwise it bursts on him.
      const bool attacking = h->ai && harekFindAttackByState(h->ai->currentState);
      if (attacking && !(gKelva.flags & KELVA_BARREL_BATTED)) {
        gKelva.flags |= KELVA_BARREL_BATTED;
        gBossServices.effect("clawsparks", nullptr, &p);
        gBossServices.sound(h, "clawclang");
        const xmathVector f = fwd(h);
        // Batted, it keeps four tenths of its ground speed, now along the hero's facing, and
        // climbs at 8.0. The batted mark stops the same attack from striking it again in the next
        // frame while it is still within reach.
        const float speed = 0.4f * std::sqrt(gKelva.barrelVelocity.x * gKelva.barrelVelocity.x +
                                             gKelva.barrelVelocity.z * gKelva.barrelVelocity.z);
        gKelva.barrelVelocity = {f.x * speed, 8.0f, f.z * speed};
        for (float& s : gKelva.spin) s *= 4.0f;
        return;
      }
      if (!attacking) {
        kelvaBarrelExplode();
        return;
      }
    }
  }
  // Whoever it meets or misses, the barrel ends on the floor. This also ends the flight of one
  // merely dropped, which the hero's touch does not set off.
  if (p.y < kBarrelFloor) kelvaBarrelExplode();
}
}  // namespace

void kelvaBarrelExplode() {
  LEVEL_OBJECT* b = gKelva.barrel;
  LEVEL_OBJECT* boss = gKelva.boss;
  if (!placed(b) || !boss) return;
  // All distances of the blast grow with the barrel's own radius. With the fallback of 0.5 it
  // reaches the boss within 1.91 and the hero within half as much again, 2.87.
  const float radius = b->radius > 0 ? b->radius : 0.5f;
  xmathVector at = pos(b);
  at.y = std::fmax(at.y, kBarrelFloor);
  // Cleared before anything else can react, so the burst happens once and kelvaBarrelLanded lets
  // him stop watching.
  gKelva.flags &= ~(KELVA_BARREL_FLYING | KELVA_BARREL_DANGEROUS);
  show(b, false);
  LEVEL_OBJECT* h = hero();
  bool heroHurt = false;
  if (h && flat(pos(h), at) <= 1.5f * 3.825f * radius) {
    hurtHero(50.0f);
    effectsSetOnFire(h, 0.6f);
    heroHurt = true;
  }
  float lost = 0;
  if (placed(boss) && flat(pos(boss), at) <= 3.825f * radius) {
    // 112.5 with the panel shown, 37.5 without. The next step cuts it so that 1 health is left:
    // the barrel wears him down but does not kill him.
    float dmg = 37.5f * (gKelvaHudShown ? 3.0f : 1.0f);
    if (dmg >= boss->health) dmg = boss->health - 1.0f;
    if (dmg > 0) {
      boss->health -= dmg;
      gKelva.damage += dmg;
      lost = dmg;
    }
  }
  gBossServices.effect("metalshatter", nullptr, &at);
  gBossServices.sound(boss, "explosion");
  // At most an eighth of the starting health left. It makes the blow a knock-down whatever its
  // size and opens phase 2 below.
  const bool threshold = boss->health * 8.0f <= gKelva.startHealth;
  if (lost > 0) {
    effectsSetOnFire(boss, 0.5f);
    // The size of the loss picks the reaction. The tripled 112.5 is over 60 and knocks him down;
    // the plain 37.5 gives the heavy hit unless the threshold is reached.
    if (lost > 60 || threshold) {
      gBossServices.headAnim(2);
      set(boss, &kelvaKnockDown);
    } else if (lost > 30) {
      gBossServices.headAnim(4);
      set(boss, &kelvaHeavyHit);
    } else {
      gBossServices.headAnim(3);
      set(boss, &kelvaMediumHit);
    }
  } else if (heroHurt) {
    kelvaVoiceLine(7);
  }
  // The barrel waits, hidden, at the tip spot of the current truck until the next pick-up shows
  // it.
  if (gKelva.truck >= 0) setPosition(b, gKelva.trucks[gKelva.truck].tipSpot);
  // Stands last because the change of phase clears the barrel's flags, ends its effect and sets
  // him alight for the rest of the fight.
  if (gBossPhase == 1 && threshold) Kelvamorr_SetPhase(2);
}

// ---- blows ----
int32_t kelvaHit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone, uint32_t) {
  // Without the arena he has no phases, so the blow goes through the bosses' common rules.
  if (!battle(boss)) {
    BOSS_HIT_RULE plain;
    plain.front = nullptr;
    return miscbossHit(boss, attacker, zone, plain);
  }
  if (gBossPhase == 1 && (gKelva.flags & KELVA_HOLDS_BARREL)) {
    // Knocked out of his hands, the barrel falls and counts as a blow.
    gKelva.flags &= ~KELVA_HOLDS_BARREL;
    // Flying but not dangerous: barrelFlight lets it fall to the floor and burst there, and it
    // passes the hero without harm. The velocity set below is small, so it drops close to the boss
    // and usually catches him in the blast.
    gKelva.flags |= KELVA_BARREL_FLYING;
    const xmathVector f = fwd(boss);
    gKelva.barrelVelocity = {f.x, 0.5f, f.z};
    BOSS_HIT_RULE r;
    r.front = &kelvaMediumHit;
    const int32_t landed = miscbossHit(boss, attacker, zone, r);
    // The blow itself may bring him to an eighth of his health, so the threshold is tested here as
    // well as in the explosion.
    if (boss->health * 8.0f <= gKelva.startHealth) Kelvamorr_SetPhase(2);
    return landed;
  }
  if (gBossPhase == 2 && boss->ai && boss->ai->currentState == &kelvaLeap && gKelva.leapStage >= 2 && attacker &&
      attacker->ai) {
    const HERO_ATTACK* at = harekFindAttackByState(attacker->ai->currentState);
    // In phase 2 an attack of group 7 that meets him high in the leap ends the fight at once,
    // whatever health he has left.
    if (at && at->attackGroup == 7) {
      boss->health = 0;
      gBossServices.sound(boss, "kelvadeathcry");
      set(boss, &kelvaDead);
      return 1;
    }
  }
  if (gBossPhase == 1) {
    // In phase 1, with his hands empty, he shows the reaction but the blow does not count. His
    // health goes down through the barrel, or a blow that knocks it from his hands.
    if (attacker) stateAiPlayHitReaction(boss, attacker, attacker->ai ? harekFindAttackByState(attacker->ai->currentState) : nullptr, 0);
    return 0;
  }
  BOSS_HIT_RULE r;
  r.front = &kelvaMediumHit;
  r.hurtScript = "kelvamediumhurt";
  const int32_t landed = miscbossHit(boss, attacker, zone, r);
  // True below two thirds: from 300 at the start, under 200. A blow that did not land changes
  // nothing.
  if (landed && gBossPhase == 0 && boss->health * 1.5f < gKelva.startHealth) {
    kelvaVoiceLine(4);
    Kelvamorr_SetPhase(1);
  }
  return landed;
}

// ---- strikes ----
namespace {
const CONTROL_STATE* gOffered = nullptr;  // the hero's state the open boss offers, null none
}
void kelvaStrikeCheck(LEVEL_OBJECT* boss) {
  // Withdrawn first at each check, so an offer does not outlast the distance, facing or opening it
  // was made for.
  gOffered = nullptr;
  LEVEL_OBJECT* h = hero();
  if (!battle(boss) || !h || !(gKelva.flags & KELVA_OPEN) || (gKelva.flags & KELVA_STRUCK)) return;
  const float d = heroDistance(boss);
  if (gBossPhase == 0) {
    // A dot above 0.9 puts the hero behind his back, within about 26 degrees. The rear strike is
    // tested first, and the grab needs the hero 1.0 to 2.0 away and facing him.
    if (d <= 2.0f && facingDot(boss) > 0.9f) {
      gOffered = &harekKelvamorrSeq15000;  // the rear strike
      miscbossOfferStrikeAs(boss, BOSS_STRIKE_BACK);
    } else if (d >= 1.0f && d <= 2.0f && suppIsInFront(h, boss)) {
      // A state of the boss and not of the hero: here it only marks which strike is on offer, and
      // kelvaStrikeState answers with the hero's hold in its place.
      gOffered = &kelvaGrabbedFromBehind;  // the hero grabs the boss
      miscbossOfferStrikeAs(boss, BOSS_STRIKE_FRONT);
    }
  } else if (gBossPhase == 2) {
    gOffered = &harekKelvamorrSeq15004;  // the finishing strike, at any distance
    miscbossOfferStrikeAs(boss, BOSS_STRIKE_FRONT);
  }
}
// Asked with the hero: the hero's state of the offered strike; taking it (no transition) marks
// the daze struck.
const CONTROL_STATE* kelvaStrikeState(LEVEL_OBJECT* h, const CONTROL_TRANSITION* t) {
  const CONTROL_STATE* offered = gOffered;
  // With a transition this is only a question and changes nothing. Without one the strike is
  // taken: the opening is marked as used and the offer withdrawn.
  if (!offered || t) return offered;
  gKelva.flags |= KELVA_STRUCK;
  gOffered = nullptr;
  // Heard when the strike comes in the stop; openings after the lunge or in the recovery pass
  // without it.
  if (gKelva.boss && gKelva.boss->ai && gKelva.boss->ai->currentState == &kelvaStop) kelvaVoiceLine(5);
  if (offered == &kelvaGrabbedFromBehind) {
    if (gKelva.boss && h) {
      // The hero takes his hold first: the grab poses the boss by the holder's animation, and the
      // strike's own state has none.
      if (h->ai) controlStateSet(h, &harekGrabHold, 0);
      suppGrabCharacterInPlace(h, gKelva.boss, &kelvaGrabbedFromBehind, 0, 0, 1);
    }
    return &harekGrabHold;
  }
  return offered;
}

// ---- what the hero and the HUD ask of the battles ----
LEVEL_OBJECT* bossesKelvamorr() { return gKelva.arena || gKelva68.arena ? gKelvamorr : nullptr; }
bool bossKelvamorrInSelfLoop(LEVEL_OBJECT* boss) {
  // The heavy swipe repeats inside its own state, so the swipe state is the one reported here.
  return boss && boss == gKelva.boss && boss->ai && boss->ai->currentState == &kelvaSwipe;
}
int32_t kelvamorrTankRemembered() { return gRememberedTank && gKelva.boss ? 1 : 0; }
// Without a boss nothing is remembered, whatever is passed, so no pointer to a tank outlives the
// battle.
void kelvamorrRememberTank(LEVEL_OBJECT* tank) { gRememberedTank = gKelva.boss ? tank : nullptr; }
