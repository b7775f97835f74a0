// The generic state callbacks: alert-level setters, the senses' conditions on their frame slices,
// the alarm reactions, the bridges, investigation and pursuit, and the small tests and setters.
#include <cmath>
#include <cstring>

#include "ai/AIMOVE.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/harekneeds.h"
#include "collision/navineeds.h"
#include "ai/stateaineeds.h"
#include "ai/statehooks.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "level/Executor.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/securitystates.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "ai/controlstate.h"
#include "ai/unistate.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {
LEVEL_OBJECT* hero() { return gPlayerLevelObject; }
LEVEL_OBJECT* target(LEVEL_OBJECT* c) { return suppGetCurrentTarget(c); }
float distTo(LEVEL_OBJECT* c, LEVEL_OBJECT* o) { return o ? suppApproxDistance(c, o) : 3.4e38f; }
uint32_t flagsA(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState ? uint32_t(o->ai->currentState->stateFlags) : 0;
}
xmathVector pos(const LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return {0, 0, 0};
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}
bool hidden(LEVEL_OBJECT* c) { return harekIsHiddenFrom(c, false, false); }
void setBackgroundSpeed(LEVEL_OBJECT* c, float speed) {
  if (c->ai && c->sceneObject && c->ai->backgroundAnim >= 0)
    objectSetAnimationSpeed(c->sceneObject, uint32_t(c->ai->backgroundAnim), speed);
}
int32_t setLevel(LEVEL_OBJECT* c, int32_t level, int32_t reset) {
  stateAiSetAlertLevel(c, level, reset);
  return 1;
}
// The relative heading of a point: 0 ahead.
float relHeading(LEVEL_OBJECT* c, const xmathVector& p) {
  if (!c->sceneObject) return 0;
  const xmathVector a = pos(c);
  return aiGetRelativeHeading(&c->sceneObject->placement[gPrevMatrixBuffer & 1], &a, &p);
}
bool facing(LEVEL_OBJECT* c, LEVEL_OBJECT* o, float limit) { return o && std::fabs(relHeading(c, pos(o))) <= limit; }
bool behind(LEVEL_OBJECT* c, const xmathVector& p) { return std::fabs(relHeading(c, p)) > float(M_PI) * 0.5f; }
bool takeWorldBit(LEVEL_OBJECT* c, int bit) {
  const bool set = (c->worldFlags & (1u << bit)) != 0;
  c->worldFlags &= ~(1u << bit);
  return set;
}
bool missionFlag(const LEVEL_OBJECT* c, int bit) { return (Mission_ObjectFlags(c) & (1u << bit)) != 0; }
// One step along the route; the character's own route is kept as the one to go back to.
int32_t stepRoute(LEVEL_OBJECT* c) {
  const int32_t r = aiRouteStep(c);
  if (!c->ai) return r;
  const ROUTE_FOLLOW& rf = c->ai->routeFollow;
  STATEAI_DATA* d = stateAiData(c);
  if (rf.route && !d->followingOther) {
    d->currentRoute = rf.route;
    d->routeEntry = rf.assignments && rf.assignmentIndex != 0xFF ? rf.assignmentIndex : -1;
  }
  return r;
}
}  // namespace

// ---- alert levels ----
int32_t stateAiAlertTimerExpired(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (!c->ai) return 0;
  const int32_t level = c->ai->alertLevel;
  if (level > NORMAL && !(gGameFlags & GAME_FLAG_CHALLENGE)) return 0;
  if (c->ai->alertTimer > 0.0f) return 0;
  if (level == BORED) return stateAiEnterNormal(c, nullptr);
  if (level == NORMAL) return stateAiEnterBored(c, nullptr);
  c->worldFlags &= ~(WF_ALARM_NOTED | WF_SUSPICION);
  return 1;
}
int32_t stateAiEnterBored(LEVEL_OBJECT* c, const CONTROL_STATE*) { return setLevel(c, BORED, 1); }
int32_t stateAiEnterNormal(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->behaviourFlags &= ~((1u << 2) | (1u << 3));
  return setLevel(c, NORMAL, 1);
}
int32_t stateAiEnterNormalSlow(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  stateAiEnterNormal(c, s);
  setBackgroundSpeed(c, 0.25f + 0.75f * float(ranrot_float(0.0f, 1.0f)));
  return 1;
}
int32_t stateAiEnterAgitated(LEVEL_OBJECT* c, const CONTROL_STATE*) { return setLevel(c, AGITATED, 1); }
int32_t stateAiEnterAgitatedC(LEVEL_OBJECT* c, const CONTROL_STATE*) { return setLevel(c, AGITATED, 1); }
int32_t stateAiEnterAgitatedSlow(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  setLevel(c, AGITATED, 1);
  setBackgroundSpeed(c, 0.25f + 0.75f * float(ranrot_float(0.0f, 1.0f)));
  return 1;
}
int32_t stateAiEnterHunting(LEVEL_OBJECT* c, const CONTROL_STATE*) { return setLevel(c, HUNTING, 1); }
int32_t stateAiEnterHuntingB(LEVEL_OBJECT* c, const CONTROL_STATE*) { return setLevel(c, HUNTING, 1); }
int32_t stateAiEnterHuntingResetTimer(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  setLevel(c, HUNTING, 0);
  stateAiResetAlertTimer(c);
  return 1;
}
int32_t stateAiLeaveRouteNormal(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  c->flags &= ~(1u << 31);
  return stateAiEnterNormal(c, s);
}

// ---- senses on their slices ----
int32_t stateAiCanSeeTarget(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return stateAiCanSeeTarget(c) ? 1 : 0; }
int32_t stateAiSpotsTarget(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (!stateAiOnSlice(c)) return 0;
  LEVEL_OBJECT* t = target(c);
  if (!t || std::fabs(stateAiPitchToTarget(c, t, 0.0f)) >= 0.34906587f) return 0;
  return stateAiCanSeeCharacter(c, 1.0f, t, 1, nullptr) ? 1 : 0;
}
int32_t stateAiSpotsTargetNear(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (!stateAiOnSlice(c)) return 0;
  return stateAiCanSeeCharacter(c, 0.5f, target(c), 1, nullptr) ? 1 : 0;
}
int32_t stateAiTargetLost(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return stateAiTargetLost(c) ? 1 : 0; }
int32_t stateAiTargetLostOrBlocked(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  const bool lost = stateAiPitchTooSteepFor(c, false) || stateAiTargetLost(c) || (c->typeFlags & TF_LINE_BLOCKED);
  if (lost) c->worldFlags &= ~WF_HERO_IN_SIGHT;
  return lost ? 1 : 0;
}
int32_t stateAiHearsHero(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = hero();
  return h && stateAiHearsCharacter(c, h, suppApproxDistance(c, h)) ? 1 : 0;
}
int32_t stateAiHearsNoHero(LEVEL_OBJECT* c, const CONTROL_TRANSITION* t) { return stateAiHearsHero(c, t) ? 0 : 1; }
int32_t stateAiHeroNoiseHeard(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = hero();
  if (!h) return 0;
  const float d = suppApproxDistance(c, h);
  bool heard;
  if (gStateAiNoise) heard = d <= stateAiGetHearingRange(c);
  else heard = (flagsA(h) & (1u << 17)) && d <= 4.0f && !harekIsHiddenFrom(c, true, false);
  if (!heard) return 0;
  stateAiRememberHeroSighting(c);
  return 1;
}
int32_t stateAiTargetInHearing(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return distTo(c, target(c)) < stateAiGetHearingRange(c) ? 1 : 0;
}
int32_t stateAiTargetInView(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = target(c);
  return t && suppIsInFieldOfView(c, t) ? 1 : 0;
}
int32_t stateAiPitchSmall(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = target(c);
  return t && std::fabs(stateAiPitchToTarget(c, t, 0.0f)) < 0.34906587f ? 1 : 0;
}
int32_t stateAiPitchTooSteep(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return stateAiPitchTooSteepFor(c, false) ? 1 : 0; }
int32_t stateAiWatchTarget(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (c->worldFlags & WF_BIT23) return 0;
  return stateAiCanSeeTarget(c) ? 1 : 0;
}
int32_t stateAiSeeTargetKeepState(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  const bool seen = stateAiCanSeeTarget(c);
  if (c->ai) c->ai->returnState = s ? s : c->ai->currentState;
  return seen ? 1 : 0;
}
int32_t stateAiHuntIfSeen(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!stateAiCanSeeTarget(c)) return 0;
  return setLevel(c, HUNTING, 1);
}

// Noticing: an alarm the character took note of, or the hero heard.
namespace {
int32_t notices(LEVEL_OBJECT* c, bool forced) {
  if (stateAiIsBlinded(c) || hidden(c)) return 0;
  if ((c->worldFlags & WF_ALARM_NOTED) && !missionFlag(c, 16) && gAlarmReactionDelay == 0 &&
      (!missionFlag(c, 7) || forced)) {
    aiObjectResetAlarmTimer(c);
    return 1;
  }
  LEVEL_OBJECT* h = hero();
  return h && stateAiHearsCharacter(c, h, suppApproxDistance(c, h)) ? 1 : 0;
}
}  // namespace
int32_t stateAiNoticesHero(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return notices(c, false); }
int32_t stateAiNoticesHeroForced(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return notices(c, true); }
int32_t stateAiListen(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (stateAiOnSlice(c) && notices(c, false)) stateAiSetAlertLevel(c, AGITATED, 0);
  return 1;
}
int32_t stateAiStepRouteListen(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  stepRoute(c);
  return stateAiListen(c, s);
}

// ---- alarm reactions ----
int32_t stateAiReactToAlarm(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if ((c->worldFlags & WF_ALARM_NOTED) && !missionFlag(c, 16) && gAlarmReactionDelay == 0) {
    aiObjectResetAlarmTimer(c);
    return missionFlag(c, 7) ? 0 : 1;
  }
  return 0;
}
int32_t stateAiSuspicionRaisesAlarm(LEVEL_OBJECT* c, const CONTROL_TRANSITION* t) {
  if (!(c->worldFlags & WF_SUSPICION)) {
    if (gAlarmLevel < 1 || !stateAiTargetInHearing(c, t)) return 0;
  }
  const char* name = gStateAiCharacterName ? gStateAiCharacterName(c) : nullptr;
  if (gAlarmReactionDelay == 0 && !missionFlag(c, 7) && !(name && std::strcmp(name, "not_suspicious") == 0)) {
    aiObjectResetAlarmTimer(c);
    return 1;
  }
  return 0;
}
int32_t stateAiAlarmRaised(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gAlarmLevel > 0 ? 1 : 0; }
int32_t stateAiMayRaiseAlarm(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return missionFlag(c, 7) ? 0 : 1; }
int32_t stateAiMayNotRaiseAlarm(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return missionFlag(c, 7) ? 1 : 0; }
int32_t stateAiGrenadeFlag5(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return missionFlag(c, 5) ? 1 : 0; }
int32_t stateAiMayThrowGrenadeFlagB(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return missionFlag(c, 13) ? 1 : 0; }

// ---- bridges ----
const STATEAI_BRIDGE_ROW* stateAiBridgeRow(const LEVEL_OBJECT* c, uint32_t loopAnim) {
  const uint32_t id = loopAnim & CS_ANIM_ID_MASK;
  const bool device = securityIsSecurityDevice(const_cast<LEVEL_OBJECT*>(c), nullptr) != 0;
  const STATEAI_BRIDGE_ROW* common = nullptr;
  for (int32_t i = 0; i < gStateAiBridgeRowCount; ++i) {
    const STATEAI_BRIDGE_ROW& row = gStateAiBridgeTable[i];
    if ((row.loopAnim & CS_ANIM_ID_MASK) != id) continue;
    if (row.devices) {
      if (device) return &row;
    } else if (!common) {
      common = &row;
      if (!device) return common;
    }
  }
  return common;
}
const CONTROL_STATE* stateAiBridgeIn(LEVEL_OBJECT* c, const CONTROL_STATE* target) {
  if (!target) return nullptr;
  const STATEAI_BRIDGE_ROW* row = stateAiBridgeRow(c, target->backgroundAnimId);
  return row ? row->leadIn : nullptr;
}
const CONTROL_STATE* stateAiBridgeOut(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!c->ai || !c->ai->currentState) return nullptr;
  const STATEAI_BRIDGE_ROW* row = stateAiBridgeRow(c, c->ai->currentState->backgroundAnimId);
  return row ? row->leadOut : nullptr;
}
const CONTROL_STATE* stateAiNoBridge(LEVEL_OBJECT*, const CONTROL_STATE*) { return nullptr; }

// ---- investigation and pursuit ----
int32_t stateAiInvestigate(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  headLookRelease(c);
  // A gunner whose clip has run dry leaves the gun and searches with his hands.
  if (stateAiOutOfAmmo(c, nullptr)) soldierFightDropWeapon(c, nullptr);
  const int32_t planned = stateAiPathToSearchPoint(c, target(c)) ? 1 : 0;
  stateAiPlayVoice(c, STATEAI_VOICE_HUH);
  return planned;
}
namespace {
int32_t pathToLastSighting(LEVEL_OBJECT* c) {
  STATEAI_DATA* d = stateAiData(c);
  LEVEL_OBJECT* h = hero();
  xmathVector goal{d->sightPosition[0], d->sightPosition[1], d->sightPosition[2]};
  int32_t room = d->sightRoom;
  const bool sameRoom = h && h->sceneObject && c->sceneObject && h->sceneObject->room == c->sceneObject->room;
  if (!d->hasSighting || (c->stateFlags & (1u << 19)) || sameRoom) {
    if (!h) return 0;
    goal = pos(h);
    room = h->sceneObject ? h->sceneObject->room : -1;
  }
  const xmathVector p = pos(c);
  xmathVector move{goal.x - p.x, goal.y - p.y, goal.z - p.z};
  if (suppApproxPointDistance(&p, &goal) <= 3.0f && aiMoveCanWalkStraight(c, &move)) return 0;
  const int32_t r = aiRequestPathToPoint(c, &goal, room, h);
  if (r) stateAiOrdinalAnimSpeed(c, nullptr);
  return r;
}
}  // namespace
int32_t stateAiPathToLastSighting(LEVEL_OBJECT* c, const CONTROL_STATE*) { return pathToLastSighting(c); }
int32_t stateAiPathToLastSightingB(LEVEL_OBJECT* c, const CONTROL_STATE*) { return pathToLastSighting(c); }
int32_t stateAiFollowPath(LEVEL_OBJECT* c, const CONTROL_STATE*) { return aiMoveFollowPath(c); }
int32_t stateAiFollowPathB(LEVEL_OBJECT* c, const CONTROL_STATE*) { return aiMoveFollowPath(c); }
int32_t stateAiFollowPathC(LEVEL_OBJECT* c, const CONTROL_STATE*) { return aiMoveFollowPath(c); }
int32_t stateAiExitFreePath(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  aiFreePathPoints(c);
  return 1;
}
int32_t stateAiExitFreePathB(LEVEL_OBJECT* c, const CONTROL_STATE* s) { return stateAiExitFreePath(c, s); }
int32_t stateAiStepRoute(LEVEL_OBJECT* c, const CONTROL_STATE*) { return stepRoute(c); }
int32_t stateAiStepRouteB(LEVEL_OBJECT* c, const CONTROL_STATE*) { return stepRoute(c); }
int32_t stateAiStepRouteDone(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  stepRoute(c);
  return 1;
}

// ---- distances, sides and facing ----
int32_t stateAiTargetWithin0p9(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return distTo(c, target(c)) <= 0.9f; }
int32_t stateAiTargetWithin3(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return distTo(c, target(c)) <= 3.0f; }
int32_t stateAiTargetWithin2p5(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return distTo(c, target(c)) <= 2.5f && !hidden(c);
}
int32_t stateAiTargetWithin5(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return distTo(c, target(c)) <= 5.0f && !hidden(c); }
int32_t stateAiTargetWithin10(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return distTo(c, target(c)) <= 10.0f && !hidden(c);
}
int32_t stateAiTargetWithinSightX15(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return distTo(c, target(c)) < 1.5f * stateAiGetSightRange(c);
}
int32_t stateAiHeroWithin4(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return distTo(c, hero()) <= 4.0f; }
int32_t stateAiHeroOnNegSide(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return hero() && suppIsOnNegSide(c, hero()); }
int32_t stateAiHeroOnPosSide(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return hero() && !suppIsOnNegSide(c, hero()); }
int32_t stateAiHeroInFrontHalf(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return hero() && !behind(c, pos(hero())); }
int32_t stateAiHeroBehindHalf(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return hero() && behind(c, pos(hero())); }
int32_t stateAiFacingTarget5(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return facing(c, target(c), 0.08726647f); }
int32_t stateAiNotFacingTarget5(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return target(c) && !facing(c, target(c), 0.08726647f);
}
int32_t stateAiInHeroRoom(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = hero();
  return h && h->sceneObject && c->sceneObject && h->sceneObject->room == c->sceneObject->room;
}
int32_t stateAiInHeroRoomB(LEVEL_OBJECT* c, const CONTROL_TRANSITION* t) { return stateAiInHeroRoom(c, t); }
int32_t stateAiLingered5s(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  STATEAI_DATA* d = stateAiData(c);
  if (d->lingerStart < 0.0f) d->lingerStart = gWorldTime;
  return gWorldTime - d->lingerStart >= 5.0f;
}

// ---- stepping back and forward ----
// Whether the character can walk straight from where he stands along his facing (forward) or
// against it (back) for the distance: the straight-walk test of route following. The sidesteps
// of the fight and the retreats of the firing states ask for two units either way, or 0.75 back.
namespace {
constexpr float kStepLong = 2.0f, kStepShort = 0.75f;
bool canStep(LEVEL_OBJECT* c, float distance) {
  if (!c || !c->sceneObject) return false;
  const xmathMatrix& m = c->sceneObject->placement[gMatrixBuffer & 1];
  const float fx = m.m[8], fz = m.m[10];
  const float len = std::sqrt(fx * fx + fz * fz);
  if (!(len > 0.0f)) return false;
  const xmathVector move{fx / len * distance, 0.0f, fz / len * distance};
  return aiMoveCanWalkStraight(c, &move);
}
}  // namespace
int32_t stateAiCanStepBack2(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return canStep(c, -kStepLong) ? 1 : 0; }
int32_t stateAiCanStepForward2(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return canStep(c, kStepLong) ? 1 : 0; }
int32_t stateAiCannotStepBack2(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return canStep(c, -kStepLong) ? 0 : 1; }
int32_t stateAiCannotStepForward2(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return canStep(c, kStepLong) ? 0 : 1; }
int32_t stateAiCanStepBackQuarter(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return canStep(c, -kStepShort) ? 1 : 0; }
int32_t stateAiCannotStepBackQuarter(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return canStep(c, -kStepShort) ? 0 : 1;
}

// ---- kinds and flags ----
int32_t stateAiIsMelee(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return !c->ai || !c->ai->carriedWeapon || weaponIsMelee(c->ai->carriedWeapon);
}
int32_t stateAiIsSoldier(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return stateAiIsSoldier(c) ? 1 : 0; }
int32_t stateAiOddOrdinal(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return c->aiOrdinal & 1; }
int32_t stateAiOnRoute(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->flags >> 31) & 1; }
int32_t stateAiStateFlag19(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->stateFlags >> 19) & 1; }
int32_t stateAiStateFlag8(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->stateFlags >> 8) & 1; }
int32_t stateAiTypeFlag18(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->typeFlags >> 18) & 1; }
int32_t stateAiTypeFlag22(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->typeFlags >> 22) & 1; }
int32_t stateAiNotTypeFlag22(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return !((c->typeFlags >> 22) & 1); }
int32_t stateAiTypeFlag30(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->typeFlags >> 30) & 1; }
int32_t stateAiWorldFlag19(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->worldFlags >> 19) & 1; }
int32_t stateAiWorldFlags3(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->worldFlags & 3u) == 3u; }
int32_t stateAiTakeSignal16(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return takeWorldBit(c, 16); }
int32_t stateAiTakeSignal17(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return takeWorldBit(c, 17); }
int32_t stateAiHeroMarked(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return hero() && (hero()->worldFlags >> 26) & 1; }
int32_t stateAiHeroNotMarked(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return !hero() || !((hero()->worldFlags >> 26) & 1); }
int32_t stateAiLowCombatLevel(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return strikesGetCombatLevel(c) < 2; }
int32_t stateAiNoDirectorCam(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gDirectorCamActive ? 0 : 1; }
int32_t stateAiSetFlag10(LEVEL_OBJECT* c, const CONTROL_STATE*) { c->flags |= 1u << 10; return 1; }
int32_t stateAiClearFlag10(LEVEL_OBJECT* c, const CONTROL_STATE*) { c->flags &= ~(1u << 10); return 1; }
int32_t stateAiSetFlag21(LEVEL_OBJECT* c, const CONTROL_STATE*) { c->flags |= 1u << 21; return 1; }
int32_t stateAiClearFlag21(LEVEL_OBJECT* c, const CONTROL_STATE*) { c->flags &= ~(1u << 21); return 1; }
int32_t stateAiSetWorldFlag18(LEVEL_OBJECT* c, const CONTROL_STATE*) { c->worldFlags |= 1u << 18; return 1; }
int32_t stateAiSetBehaviour23(LEVEL_OBJECT* c, const CONTROL_STATE*) { c->behaviourFlags |= 1u << 23; return 1; }
int32_t stateAiSetSceneFlag10(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (c->sceneObject) c->sceneObject->flags |= 0x400u;
  return 1;
}
int32_t stateAiClearSceneFlag10(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (c->sceneObject) c->sceneObject->flags &= ~0x400u;
  return 1;
}
int32_t stateAiZeroHealth(LEVEL_OBJECT* c, const CONTROL_STATE*) { c->health = 0; return 1; }
int32_t stateAiKeepStateAsReturn(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (c->ai) c->ai->returnState = c->ai->currentState;
  return 1;
}
int32_t stateAiTrue(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }
int32_t stateAiTrueB(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }
int32_t stateAiTrueC(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }
int32_t stateAiTrueD(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return 1; }
int32_t stateAiTrueE(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }
int32_t stateAiTrueF(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }

// ---- head-look and animation speeds ----
namespace {
int32_t releaseLook(LEVEL_OBJECT* c) {
  headLookRelease(c);
  return 1;
}
int32_t randomSpeed(LEVEL_OBJECT* c) {
  if (c->stateFlags & (1u << 19)) return 1;
  setBackgroundSpeed(c, 0.25f + 0.75f * float(ranrot_float(0.0f, 1.0f)));
  return 1;
}
int32_t ordinalSpeed(LEVEL_OBJECT* c) {
  if (c->stateFlags & (1u << 19)) return 1;
  const float speed = missionFlag(c, 9) ? 1.0f : 0.5f + 0.125f * float((c->aiOrdinal & 3) + 1);
  setBackgroundSpeed(c, speed);
  return 1;
}
}  // namespace
int32_t stateAiReleaseLook(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  stateAiData(c)->lookTimer = 0.0f;
  return releaseLook(c);
}
int32_t stateAiReleaseLookB(LEVEL_OBJECT* c, const CONTROL_STATE*) { return releaseLook(c); }
int32_t stateAiReleaseLookC(LEVEL_OBJECT* c, const CONTROL_STATE*) { return releaseLook(c); }
int32_t stateAiReleaseLookHunting(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  releaseLook(c);
  return setLevel(c, HUNTING, 1);
}
int32_t stateAiReleaseLookHuntingB(LEVEL_OBJECT* c, const CONTROL_STATE* s) { return stateAiReleaseLookHunting(c, s); }
int32_t stateAiRandomAnimSpeed(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return randomSpeed(c); }
int32_t stateAiRandomAnimSpeedB(LEVEL_OBJECT* c, const CONTROL_STATE*) { return randomSpeed(c); }
int32_t stateAiRandomAnimSpeedC(LEVEL_OBJECT* c, const CONTROL_STATE*) { return randomSpeed(c); }
int32_t stateAiRandomAnimSpeedD(LEVEL_OBJECT* c, const CONTROL_STATE*) { return randomSpeed(c); }
int32_t stateAiOrdinalAnimSpeed(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return ordinalSpeed(c); }
int32_t stateAiOrdinalAnimSpeedB(LEVEL_OBJECT* c, const CONTROL_STATE*) { return ordinalSpeed(c); }
int32_t suppTurnTowardsHero(LEVEL_OBJECT* c, const CONTROL_STATE*) { return suppTurnTowardsHero(c); }
int32_t harekIsInFightMode(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return harekIsInFightMode() ? 1 : 0; }
int32_t harekNotInFightMode(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return harekIsInFightMode() ? 0 : 1; }

// ---- the soldier definition ----
void stateAiSoldierInit(LEVEL_OBJECT* c) {
  STATEAI_DATA* d = stateAiData(c);
  *d = STATEAI_DATA{};
}
// The grab event of the soldier definitions: the grab the other asks for is handed to the
// universal states, as for any character the hero's grab reaches.
void stateAiStartUniversalAction(LEVEL_OBJECT* c, LEVEL_OBJECT* other, int32_t kind) {
  harekCharacterGrabEvent(c, other, kind);
}
// Each frame: the carried items drop as damage mounts while stateFlags bit 27 asks for it, the
// character's effects run, and every eighth frame (by ordinal) a soldier that can burn and
// catches fire, or carries the burn marks of linkWord bits 25-28, goes into the burning state.
extern const CONTROL_STATE aiState227;
int32_t stateAiSoldierPreUpdate(LEVEL_OBJECT* c) {
  if (c->stateFlags & (1u << 27)) aiDropCarriedItemsOnDamage(c, 0);
  effectsUpdateCharacter(c);
  if ((uint32_t(c->aiOrdinal) & 7u) != (gMissionFrameCount & 7u)) return 1;
  const uint32_t a = flagsA(c);
  const bool keepsWeapon = c->ai && c->ai->carriedWeapon && missionFlag(c, 10);
  if ((a & 1u) || (a & (1u << 20)) || !(c->health > 0) || keepsWeapon) return 1;
  if (effectsCatchFireFromParticles(c) || (c->linkWord & (0xFu << 25))) controlStateSet(c, &aiState227, 1);
  return 1;
}

// ---- the remembered spot, the last sighting and the chosen character ----
namespace {
xmathVector spotOf(LEVEL_OBJECT* c) {
  const STATEAI_DATA* d = stateAiData(c);
  return {d->spot[0], d->spot[1], d->spot[2]};
}
xmathVector sightingOf(LEVEL_OBJECT* c) {
  const STATEAI_DATA* d = stateAiData(c);
  return {d->sightPosition[0], d->sightPosition[1], d->sightPosition[2]};
}
// The heading error towards a point: the turn from the AI heading to the direction of the point.
float headingErrorTo(LEVEL_OBJECT* c, const xmathVector& p) {
  if (!c->ai) return 0;
  const xmathVector a = pos(c);
  return xmathAngleDifference(c->ai->heading, std::atan2(p.x - a.x, p.z - a.z));
}
// Turns the AI heading towards a point by the character's turn rate; answers facing it within 5
// degrees. The heading is what the motion step builds the placement from, so the test is on it.
int32_t turnToPointBy(LEVEL_OBJECT* c, const xmathVector& p, float tolerance, float maxSpeed, float accel) {
  if (!c->ai) return 1;
  const float error = headingErrorTo(c, p);
  if (std::fabs(error) <= tolerance) return 1;
  const float step = xmathMoveTowards(&c->ai->turnRate, error, maxSpeed, accel, gFrameTime * 60.0f, nullptr);
  c->ai->heading = xmathWrapAngle(c->ai->heading + step);
  return std::fabs(headingErrorTo(c, p)) <= tolerance ? 1 : 0;
}
int32_t turnToPoint(LEVEL_OBJECT* c, const xmathVector& p) {
  return c->ai ? turnToPointBy(c, p, 0.08726647f, c->ai->turnSpeedMax, c->ai->turnSpeedAccel) : 1;
}
}  // namespace
int32_t stateAiRememberHeroSpot(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (!h) return 0;
  const xmathVector p = pos(h);
  STATEAI_DATA* d = stateAiData(c);
  d->spot[0] = p.x, d->spot[1] = p.y, d->spot[2] = p.z;
  return 1;
}
int32_t stateAiRememberedSpotBehind(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return behind(c, spotOf(c)); }
int32_t stateAiTurnToRememberedSpot(LEVEL_OBJECT* c, const CONTROL_STATE*) { return turnToPoint(c, spotOf(c)); }
int32_t stateAiRememberHero(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  stateAiRememberHeroSighting(c);
  return 1;
}
int32_t stateAiRememberHeroB(LEVEL_OBJECT* c, const CONTROL_STATE* s) { return stateAiRememberHero(c, s); }
int32_t stateAiLastSightingAhead(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return !behind(c, sightingOf(c)); }
int32_t stateAiLastSightingBehind(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return behind(c, sightingOf(c)); }
// An update: turns towards the last sighting and answers facing it within 5 degrees.
int32_t stateAiFacingLastSighting(LEVEL_OBJECT* c, const CONTROL_STATE*) { return turnToPoint(c, sightingOf(c)); }
int32_t stateAiNoChosenChar(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return stateAiData(c)->chosen == nullptr; }
int32_t stateAiChosenCharAhead(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* o = stateAiData(c)->chosen;
  return o && !behind(c, pos(o));
}
int32_t stateAiChosenCharBehind(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* o = stateAiData(c)->chosen;
  return o && behind(c, pos(o));
}
int32_t stateAiTurnToChosenChar(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* o = stateAiData(c)->chosen;
  return o ? turnToPoint(c, pos(o)) : 1;
}
int32_t stateAiCanBeBored(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  const CHARACTER_TYPE* t = stateAiType(c);
  return t && charTypeAlertBase(t, BORED) > 0;
}
int32_t stateAiHighCombatLevel(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return strikesGetCombatLevel(c) >= 2; }
int32_t stateAiMissionFlag9(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return missionFlag(c, 9) ? 1 : 0; }
int32_t stateAiHeroNoiseRaisesAlarm(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = hero();
  if (!h || !(flagsA(h) & (1u << 17)) || suppApproxDistance(c, h) > 4.0f) return 0;
  Mission_SetAlarmLevel(c, 3, nullptr, c->sceneObject ? c->sceneObject->room : -1);
  return 1;
}

// ---- logged refusals ----
void stateAiRefuse(const char* file, int32_t line, const char* text) {
  const char* slash = std::strrchr(file, '/');
  plat_debug_printf("%s(%i): %s", slash ? slash + 1 : file, int(line), text);
}
#define STATEAI_REFUSE(text) stateAiRefuse(__FILE__, __LINE__, text)

// ---- other hunters ----
int32_t stateAiCountHunters(LEVEL_OBJECT* c) {
  if (missionFlag(c, 3) || (missionFlag(c, 6) && !(c->worldFlags & (1u << 18)))) return kManyHunters;
  LEVEL_OBJECT* h = hero();
  if (!h) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* o = gCharacterList[i];
    if (!o || o == c || o == h || !stateAiIsActive(o) || o->ai->alertLevel <= NORMAL) continue;
    if (!(flagsA(o) & 0x8846728u)) continue;
    if (suppIsInFieldOfView(o, h) && suppApproxDistance(o, h) <= stateAiGetSightRange(o)) ++n;
  }
  return n;
}
int32_t stateAiFewOthersHunting(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return stateAiCountHunters(c) <= 2; }
int32_t stateAiManyOthersHunting(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return stateAiCountHunters(c) > 3; }
int32_t stateAiNotManyHunting(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return stateAiCountHunters(c) <= 1; }

// ---- return states ----
const CONTROL_STATE* stateAiDefaultReturnState(LEVEL_OBJECT* c) {
  const CONTROL_STATE_DEF* d = c && c->ai ? c->ai->stateDef : nullptr;
  if (!d) return nullptr;
  if (d->returnState) return d->returnState;
  if (stateAiIsSoldier(c)) return &soldierReturnBranch;
  return d->defaultState;
}
int32_t stateAiSetDefaultReturn(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (c && c->ai) c->ai->returnState = stateAiDefaultReturnState(c);
  return 1;
}
// A return through target 2 with none set: the character's default return state, whether he is
// armed or not (both choices lead back into his own definition's states).
const CONTROL_STATE* stateAiGenericReturnState(LEVEL_OBJECT* c) { return stateAiDefaultReturnState(c); }
// The update of a state whose own behaviour is not there yet: after half a second, back to the
// definition's first state, so no table leaves a character standing in it for good.
int32_t stateAiFallBackToDefault(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  const CONTROL_STATE* d = c && c->ai && c->ai->stateDef ? c->ai->stateDef->defaultState : nullptr;
  if (d && d != s && c->ai->timeInState > 0.5f) controlStateSet(c, d, 0);
  return 1;
}
// The security devices' walk to the object of their route point: their route points name no
// object to walk to, so the condition never holds and the walk's enter finds no path (its state
// leaves at once through its refused-enter transition).
int32_t stateAiRoutePointHasObject(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return 0; }
int32_t stateAiPathToRouteObject(LEVEL_OBJECT*, const CONTROL_STATE*) { return 0; }
// The hero state a twitching body would hand itself to when the hero's condition held (it never
// does): were it entered, it would give the character back to his own definition's first state.
const CONTROL_STATE harekSpecialState = {"harekSpecial", 0, 0, 1, 1, nullptr, 0, 0, C_stateAiFallBackToDefault, 0, nullptr, 0};

// ---- the floor ----
int32_t stateAiFollowsFloor(const LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return 0;
  for (const ANIM_INSTANCE* a = o->sceneObject->animations; a; a = a->next)
    if (a->flags & ANIM_AIRBORNE_BITS) return 0;
  return 1;
}
void stateAiUpdateFallState(LEVEL_OBJECT* c) {
  if (!c || !c->ai) return;
  if (stateAiFollowsFloor(c)) {
    c->ai->flags |= AI_FLAG_FOLLOWS_FLOOR;
    return;
  }
  if (!(c->ai->flags & AI_FLAG_FOLLOWS_FLOOR)) return;
  // An airborne animation has just started: it falls from the speed of its last vertical move.
  c->ai->flags &= ~uint32_t(AI_FLAG_FOLLOWS_FLOOR);
  const float perSecond = gFrameTime > 0 ? c->ai->frameMotion[1] / gFrameTime : 0.0f;
  c->fallSpeed = std::fmin(perSecond, 0.0f);
}

// ---- holding and being held ----
int32_t stateAiFollowGrabber(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* g = c && c->ai ? c->ai->grabPartner : nullptr;
  if (!g || !g->sceneObject || !c->sceneObject || g->grabLink != c) return 0;
  // Held where the holder's placement of this frame puts him.
  const xmathMatrix& from = g->sceneObject->placement[gPrevMatrixBuffer & 1];
  xmathMatrix& to = c->sceneObject->placement[gPrevMatrixBuffer & 1];
  to.m[12] = from.m[12];
  to.m[13] = from.m[13];
  to.m[14] = from.m[14];
  return 0;
}
int32_t stateAiReleaseGrabbed(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (c && c->grabLink) UniState_UnlinkGrabPartner(c, c->grabLink);
  return 1;
}

// ---- where a search leads ----
bool stateAiPathToSearchPoint(LEVEL_OBJECT* c, LEVEL_OBJECT* t) {
  if (!c || !c->ai || !c->sceneObject || !t || !t->sceneObject) return false;
  NAVI_TRIANGLE* goal = nullptr;
  int32_t room = -1;
  if (t == c) {
    const int32_t own = c->sceneObject->room;
    goal = suppFindSearchPoint(c, own, own == gMarkedRoom ? 1 : 0, &room, 0);
    if (!goal) return false;
    int32_t portals = 0;
    suppFindPortalTriangleNearHeight(c, room, &portals);
    if (portals <= 1) c->worldFlags |= 1u << 1;
  } else if (t->sceneObject->room == gMarkedRoom || stateAiCanSeeTarget(c)) {
    goal = t->floor;
    room = t->sceneObject->room;
  } else {
    if (t->sceneObject->room < 0) return false;
    goal = suppFindSearchPoint(t, t->sceneObject->room, 1, &room, 0);
    if (room >= 0 && !goal) return false;
    if (!goal) {
      room = t->sceneObject->room;
      goal = suppFindPortalTriangleNearHeight(c, room, nullptr);
    }
  }
  if (!goal) return false;
  return aiRequestPathToPoint(c, &goal->centre, room, nullptr) != 0;
}
// The walk towards the hero's room: the search for the hero as a target, so his floor when the
// character sees him or he stands in the marked room, else his room's search point (or its
// doorway); answers whether a path was asked for.
int32_t stateAiPathToHeroRoom(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  return gPlayerLevelObject && stateAiPathToSearchPoint(c, gPlayerLevelObject) ? 1 : 0;
}
int32_t stateAiNotCloseOrBlocked(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  const bool close = distTo(c, target(c)) <= 3.0f || (c->typeFlags & TF_LINE_BLOCKED);
  return !(!missionFlag(c, 7) && close);
}

// ---- placed-object flags and cameras ----
namespace {
bool seenByCamera(const LEVEL_OBJECT* c) { return c->sceneObject && c->sceneObject->seenByCameras != 0; }
}  // namespace
int32_t stateAiPlacedFlag2AndSeen(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return missionFlag(c, 2) && seenByCamera(c); }
int32_t stateAiPlacedFlag8OrUnseen(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return missionFlag(c, 8) || !seenByCamera(c); }

// ---- looking and firing ----
namespace {
// Fires the carried gun at the target (the weapons decide whether a shot leaves).
void shootAt(LEVEL_OBJECT* c, LEVEL_OBJECT* t) { Weapon_SoldierShoot(c, 1, 1, 0, 0, t); }
}  // namespace
int32_t stateAiLookAtTarget(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  headLookSetTargetObject(c, target(c), 1, -1.0f, 1);
  return 1;
}
int32_t stateAiFireAtHeroIfSeen(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (h && stateAiCanSeeCharacter(c, 1.0f, h, 1, nullptr)) shootAt(c, h);
  return 1;
}
int32_t stateAiFireAtHeroIfSeenB(LEVEL_OBJECT* c, const CONTROL_STATE* s) { return stateAiFireAtHeroIfSeen(c, s); }
int32_t stateAiFireAtChosen(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (LEVEL_OBJECT* o = stateAiData(c)->chosen) shootAt(c, o);
  return 1;
}
int32_t stateAiAimAndFire(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* t = target(c);
  if (!t) return 0;
  if (stateAiCanSeeTarget(c)) shootAt(c, t);
  turnToPoint(c, pos(t));
  return 1;
}
int32_t stateAiFireAtTarget(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* t = target(c);
  if (!t) return 0;
  turnToPoint(c, pos(t));
  if (t == hero() && !(c->worldFlags & WF_HERO_IN_SIGHT)) return 1;
  shootAt(c, t);
  return 1;
}
int32_t stateAiFollowPathShoot(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  const int32_t r = aiMoveFollowPath(c);
  LEVEL_OBJECT* h = hero();
  if (h && !behind(c, pos(h)) && stateAiCanSeeCharacter(c, 1.0f, h, 1, nullptr)) shootAt(c, h);
  return r;
}

// ---- home: the placement the character was created at ----
namespace {
bool home(LEVEL_OBJECT* c, xmathVector* at, float* yaw, int32_t* room) {
  xmathMatrix m;
  int32_t r = -1;
  if (!c->missionEntry || !Mission_EntryPlacement(c->missionEntry, &m, &r)) return false;
  if (at) *at = {m.m[12], m.m[13], m.m[14]};
  if (yaw) *yaw = std::atan2(m.m[8], m.m[10]);
  if (room) *room = r;
  return true;
}
}  // namespace
int32_t stateAiAwayFromHome(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  xmathVector h;
  if (!home(c, &h, nullptr, nullptr)) return 0;
  const xmathVector p = pos(c);
  return suppApproxPointDistance(&p, &h) > 5.0f;
}
int32_t stateAiHomeDirectionBehind(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  float yaw = 0;
  if (!home(c, nullptr, &yaw, nullptr) || !c->ai) return 0;
  return std::fabs(xmathAngleDifference(c->ai->heading, yaw)) > float(M_PI) * 0.5f;
}
int32_t stateAiTurnHomeDirection(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  float yaw = 0;
  if (!home(c, nullptr, &yaw, nullptr) || !c->ai) return 1;
  const xmathVector p = pos(c);
  return turnToPoint(c, {p.x + std::sin(yaw), p.y, p.z + std::cos(yaw)});
}
int32_t stateAiPathHome(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  xmathVector h;
  int32_t room = -1;
  if (!home(c, &h, nullptr, &room)) return 0;
  return aiRequestPathToPoint(c, &h, room, nullptr);
}

// ---- the mission character's routes ----
int32_t stateAiHasRoutes(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return Mission_CharacterRoutes(c->missionEntry, nullptr, nullptr) > 0;
}
int32_t stateAiHasNoRoutes(LEVEL_OBJECT* c, const CONTROL_TRANSITION* t) { return !stateAiHasRoutes(c, t); }
int32_t stateAiNearRouteStart(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  xmathVector first;
  if (Mission_CharacterRoutes(c->missionEntry, nullptr, &first) <= 0) return 0;
  const xmathVector p = pos(c);
  return suppApproxPointDistance(&p, &first) <= 5.0f;
}
int32_t stateAiPathToFirstRoutePoint(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  void* entry = nullptr;
  if (Mission_CharacterRoutes(c->missionEntry, &entry, nullptr) <= 0) return 0;
  return aiMovePathToRouteStart(c, static_cast<const uint8_t*>(entry));
}

// ---- bridges, abseiling, the hero's states ----
int32_t stateAiInBridgeLoop(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (!c->ai || c->ai->actionAnimId == 0xFFFFFFFFu) return 0;
  return stateAiBridgeRow(c, c->ai->actionAnimId) ? 1 : 0;
}
// ---- abseiling ----
// The rope hangs from the character's placement: its handler copies the placement each frame and
// lets the rope go once the character has no drawable model. The ropes remember their
// characters here (with the record's serial, so a reused record is never taken for him); the
// rope's user word names its place, from 1.
SNDSCRIPT_INSTRUCTION* gStateAiAbseilRopeSFX = nullptr;
namespace {
struct ROPE_HOLD {
  SCENE_OBJECT* rope = nullptr;
  LEVEL_OBJECT* character = nullptr;
  uint16_t serial = 0;
};
ROPE_HOLD gRopes[16];
constexpr uint32_t kDrawnByEveryCamera = 0x400u;
int32_t ropeHandler(SCENE_OBJECT* rope, uint32_t event, uintptr_t) {
  const uint32_t at = rope->userData;
  ROPE_HOLD* hold = at >= 1 && at <= 16 && gRopes[at - 1].rope == rope ? &gRopes[at - 1] : nullptr;
  if (event == OBJECT_EVENT_DESTROY) {
    if (hold) *hold = ROPE_HOLD{};
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  LEVEL_OBJECT* c = hold ? hold->character : nullptr;
  const SCENE_OBJECT* so = c && c->serial == hold->serial ? c->sceneObject : nullptr;
  if (!so || !so->model || (so->flags & (OBJECT_DYING | OBJECT_DEAD | OBJECT_MODEL_UNLOADED))) return 0;
  rope->placement[0] = so->placement[0];
  rope->placement[1] = so->placement[1];
  rope->room = so->room;
  return 1;
}
}  // namespace
int32_t stateAiStartAbseil(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  SCENE_OBJECT* so = c->sceneObject;
  MODEL* model = so ? modelFind("abseil_rope.mdl", 0, false, 0xFFFFFFFFu) : nullptr;
  ROPE_HOLD* hold = nullptr;
  for (ROPE_HOLD& h : gRopes)
    if (!h.rope && !hold) hold = &h;
  if (!model || !hold || !so->scene) return 0;
  SCENE_OBJECT* rope = objectCreate(so->scene, model, nullptr);
  if (!rope) return 0;
  *hold = ROPE_HOLD{rope, c, c->serial};
  rope->userData = uint32_t(hold - gRopes) + 1;
  rope->handler = ropeHandler;
  rope->placement[0] = so->placement[0];
  rope->placement[1] = so->placement[1];
  rope->room = so->room;
  objectStartAnimation(rope, 10010, 0);
  rope->flags |= kDrawnByEveryCamera;
  so->flags |= kDrawnByEveryCamera;
  if (gStateAiAbseilRopeSFX) sndemit_play_object_soundscript(c, gStateAiAbseilRopeSFX, 0.0f, __FILE__, __LINE__);
  return 1;
}
int32_t stateAiEndAbseil(LEVEL_OBJECT* c, const CONTROL_STATE* s) { return stateAiClearSceneFlag10(c, s); }
int32_t strikesHeroNotInStrike(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return !hero() || !harekIsInStrikeState(hero()); }
int32_t harekBehaviourFlag1Clear(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return !hero() || !(hero()->behaviourFlags & (1u << 1));
}
int32_t harekInStateFlag14(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  const CONTROL_STATE* s = hero() && hero()->ai ? hero()->ai->currentState : nullptr;
  return s && ((s->stateFlags >> 32) & (1u << 14)) ? 1 : 0;
}
int32_t harekNotInStateFlag14(LEVEL_OBJECT* c, const CONTROL_TRANSITION* t) { return !harekInStateFlag14(c, t); }
int32_t stateAiAlarmOnHeroFighting(LEVEL_OBJECT* c, const CONTROL_TRANSITION* t) {
  LEVEL_OBJECT* h = hero();
  if (!h || strikesHeroInStealthStrike()) return 0;
  if (!stateAiInHeroRoom(c, t) || !suppIsInFieldOfView(c, h) || soldierFightIsMultiStrikeTarget(c)) return 0;
  if (stateAiPitchTooSteepFor(c, false)) return 0;
  if (!harekIsInFightMode() && !(h->ai && (h->ai->aiFlags & (1u << 8)))) return 0;
  Mission_SetAlarmLevel(c, 3, nullptr, c->sceneObject ? c->sceneObject->room : -1);
  return 1;
}
int32_t stateAiStruggleOver(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return stateAiData(c)->struggleTime >= 5.0f; }

// ---- the struggle of a held captive (type 26) ----
// The struggle state is the struggling character's own start state: his return state while he
// turns, looks or drains, so that he goes back to struggling.
extern const CONTROL_STATE soldierStartF;
SNDSCRIPT_INSTRUCTION* gStateAiStruggleLoopSFX = nullptr;
int32_t stateAiHeroInStruggleState(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = hero();
  return gHarekStruggleState && h && h->ai && h->ai->currentState == gHarekStruggleState ? 1 : 0;
}
int32_t stateAiSetReturnStruggle(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (c->ai) c->ai->returnState = &soldierStartF;
  return 1;
}
// Starts the loop (one at a time: a loop still running from an earlier start is stopped first,
// so that none is left playing without a handle to stop it by).
int32_t stateAiStartStruggle(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  STATEAI_DATA* d = stateAiData(c);
  if (d->struggleSound) sndscript_stop(d->struggleSound, 1);
  d->struggleSound = 0;
  if (gStateAiStruggleLoopSFX)
    d->struggleSound = sndemit_play_object_soundscript(c, gStateAiStruggleLoopSFX, 0.0f, __FILE__, __LINE__);
  stateAiSetReturnStruggle(c, s);
  d->struggleTime = 0.0f;
  return 1;
}
// The struggle's time grows with the frames; the update answers 1 once 5.0 s are reached.
int32_t stateAiStruggleUpdate(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  STATEAI_DATA* d = stateAiData(c);
  d->struggleTime += gFrameTime;
  return d->struggleTime >= 5.0f ? 1 : 0;
}
// Draining runs the time back down; the update answers 1 while some of it is left.
int32_t stateAiStruggleDrain(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  STATEAI_DATA* d = stateAiData(c);
  d->struggleTime = d->struggleTime > gFrameTime ? d->struggleTime - gFrameTime : 0.0f;
  return d->struggleTime > 0.0f ? 1 : 0;
}
int32_t stateAiStopStruggle(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  STATEAI_DATA* d = stateAiData(c);
  if (d->struggleSound) sndscript_stop(d->struggleSound, 1);
  d->struggleSound = 0;
  return 1;
}
int32_t stateAiResetStruggleTime(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  stateAiData(c)->struggleTime = 0.0f;
  return 1;
}
// The captive's pre-update: the loop is his only while he is in one of the struggle states (flags
// B bit 7); out of them it stops. Then the soldier's own pre-update runs and answers.
int32_t stateAiSoldierPreUpdateF(LEVEL_OBJECT* c) {
  const CONTROL_STATE* s = c->ai ? c->ai->currentState : nullptr;
  const bool struggling = s && ((s->stateFlags >> 32) & 0x80u);
  STATEAI_DATA* d = stateAiData(c);
  if (!struggling && d->struggleSound) {
    sndscript_stop(d->struggleSound, 1);
    d->struggleSound = 0;
  }
  return stateAiSoldierPreUpdate(c);
}

// ---- grenades ----
LEVEL_OBJECT* gStateAiScriptedGrenadeTarget = nullptr;
int32_t stateAiGrenadeChance(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  const float r = float(ranrot_int(0, 0x7FFF)) * 3.051851e-5f;
  return r < stateAiData(c)->grenadeChance && (missionFlag(c, 5) || missionFlag(c, 13));
}
int32_t gStateAiGrenadesThrown = 0;
namespace {
void throwAt(LEVEL_OBJECT* c, LEVEL_OBJECT* t) {
  xmathVector hand = pos(c);
  Weapon_GetThrowHand(c, &hand);
  Weapon_ThrowGrenade(&hand, c->sceneObject ? c->sceneObject->room : -1, c, t);
}
// The lob (mission flag 5, from 4.0) and the straight throw (mission flag 13, from 3.0).
int32_t shouldThrow(LEVEL_OBJECT* c, int flag, float nearest, int32_t (*test)(LEVEL_OBJECT*, LEVEL_OBJECT*)) {
  if (!missionFlag(c, flag)) return 0;
  if (harekIsInFightMode() && !gStateAiNoise) return 0;
  LEVEL_OBJECT* t = Weapon_GetShootTarget(c);
  if (t) {
    const float d = suppApproxDistance(c, t);
    if (d < nearest || d > stateAiGetSightRange(c)) return 0;
  }
  return test(c, t) ? 1 : 0;
}
}  // namespace
int32_t stateAiShouldThrowGrenade(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return shouldThrow(c, 5, 4.0f, Weapon_CanLobGrenade);
}
int32_t stateAiShouldThrowGrenadeB(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return shouldThrow(c, 13, 3.0f, Weapon_CanThrowStraight);
}
int32_t stateAiThrowGrenade(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  throwAt(c, Weapon_GetShootTarget(c));
  if (missionFlag(c, 21)) ++gStateAiGrenadesThrown;
  return 1;
}
int32_t stateAiThrowGrenadeMarked(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  c->typeFlags |= 1u << 30;
  return stateAiThrowGrenade(c, s);
}
// A scripted grenade needs the target the script named; without one the throw is refused and the
// state's transitions go on from a failed enter.
int32_t stateAiThrowScriptedGrenade(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* t = gStateAiScriptedGrenadeTarget;
  if (!t) {
    STATEAI_REFUSE("scripted grenade with no target");
    return 0;
  }
  gStateAiScriptedGrenadeTarget = nullptr;
  throwAt(c, t);
  return 1;
}

// ---- going to the chosen character ----
// Without a chosen character, or one standing on no floor, there is nowhere to go: refused, and
// the state takes its fallback transition.
int32_t stateAiPathToChosenCharacter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* o = stateAiData(c)->chosen;
  if (!o || !o->floor || !o->sceneObject) {
    STATEAI_REFUSE("char has no navpoint to move to");
    return 0;
  }
  const xmathVector goal = pos(o);
  return aiRequestPathToPoint(c, &goal, o->sceneObject->room, o);
}

// ---- buddies ----
extern const CONTROL_STATE aiState195;  // the greeting of the one met
namespace {
constexpr uint32_t WF_BUDDY_MET = 1u << 21;
}  // namespace
int32_t stateAiHasBuddy(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return stateAiData(c)->buddy && !(c->worldFlags & WF_BUDDY_MET);
}
int32_t stateAiPathToBuddy(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* b = stateAiData(c)->buddy;
  if (!b || !b->sceneObject) return 0;
  c->worldFlags |= WF_BUDDY_MET;
  const xmathVector goal = pos(b);
  return aiRequestPathToPoint(c, &goal, b->sceneObject->room, b);
}
int32_t stateAiMeetBuddy(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* b = stateAiData(c)->buddy;
  if (!b || distTo(c, b) > 1.0f) return 0;
  if (b->ai) controlStateSet(b, &aiState195, 0);
  b->worldFlags |= WF_BUDDY_MET;
  stateAiResetAlertTimer(c);
  return 1;
}

// ---- alarm points ----
// The alarm point a character is running to (one at a time, mission-wide): set when his path to
// it is requested, cleared when he presses it.
void* gStateAiAlarmPointRun = nullptr;
namespace {
// An alarm point's record in place: a u8 use count at offset 16 and its position at offset 20.
uint8_t* alarmUses(void* point) { return static_cast<uint8_t*>(point) + 16; }
xmathVector alarmPosition(const void* point) {
  float p[3];
  std::memcpy(p, static_cast<const uint8_t*>(point) + 20, sizeof p);
  return {p[0], p[1], p[2]};
}
}  // namespace
int32_t stateAiAlarmPointAvailable(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  const CHARACTER_TYPE* t = stateAiType(c);
  const bool mayUse = (t && (charTypeU32(t, CT_TYPE_FLAGS) & (1u << 3))) || missionFlag(c, 4);
  if (!mayUse || (c->behaviourFlags & (1u << 2)) || gStateAiAlarmPointRun) return 0;
  void* point = aiObjectFindNearestAlarmPoint(c);
  if (!point || *alarmUses(point) == 0) return 0;
  --*alarmUses(point);
  return 1;
}
int32_t stateAiPathToAlarmPoint(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  void* point = gStateAiAlarmPointRun ? gStateAiAlarmPointRun : aiObjectFindNearestAlarmPoint(c);
  if (!point) return 0;
  const xmathVector goal = alarmPosition(point);
  const int32_t r = aiRequestPathToPoint(c, &goal, Mission_ObjectPointRoom(point), nullptr);
  if (r) gStateAiAlarmPointRun = point;
  ordinalSpeed(c);
  return r;
}
int32_t stateAiPressAlarm(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  void* point = gStateAiAlarmPointRun ? gStateAiAlarmPointRun : aiObjectFindNearestAlarmPoint(c);
  c->behaviourFlags |= 1u << 2;
  gStateAiAlarmPointRun = nullptr;
  if (!point) return 0;
  if (!gActiveAlarmPoint) aiObjectOperateAlarmPoint(point, c);
  if (void* object = Mission_ObjectPointObject(point)) Mission_FireTrigger(9, object);
  return 1;
}

// ---- route waits, pauses and sharp turns ----
// A route record keeps its pause countdown (i16 at 18) and the wait left (i16 at 20) in
// 60-per-second ticks, -1 for none; the pause length (i16 at 16) is in seconds. Point waits and
// the waits at an assignment's end are in seconds.
namespace {
constexpr uint32_t kCountdownAt = 18, kWaitLeftAt = 20, kPauseAt = 16;
constexpr uint32_t LF_ON_ROUTE = 1u << 31;
ROUTE_FOLLOW* follow(LEVEL_OBJECT* c) { return c->ai ? &c->ai->routeFollow : nullptr; }
// The whole ticks of this frame, counted once a frame however many route conditions ask; the
// part of a tick left over is carried so that short frames add up.
int32_t frameTicks(LEVEL_OBJECT* c) {
  STATEAI_DATA* d = stateAiData(c);
  if (d->tickFrame == gFrameCount) return d->ticksThisFrame;
  d->tickFrame = gFrameCount;
  const float total = d->tickFraction + (gFrameTime > 0.0f ? gFrameTime * 60.0f : 0.0f);
  const float whole = std::floor(total + 1e-4f);
  d->tickFraction = total - whole > 0.0f ? total - whole : 0.0f;
  d->ticksThisFrame = whole < 32767.0f ? int32_t(whole) : 32767;
  return d->ticksThisFrame;
}
// Seconds as ticks in an i16, from 1 up (a wait of any length waits at least a tick).
int16_t secondsAsTicks(float seconds) {
  const float t = std::ceil(seconds * 60.0f);
  return t >= 32767.0f ? int16_t(32767) : t < 1.0f ? int16_t(1) : int16_t(t);
}
// Runs a tick counter of the route down by this frame's ticks (once a frame), stopping at 0; -1
// (none) stays.
int16_t runDown(LEVEL_OBJECT* c, uint8_t* route, uint32_t at) {
  const int16_t left = aiRouteI16(route, at);
  if (left < 0) return left;
  uint32_t& last = stateAiData(c)->runFrame[at == kCountdownAt ? 0 : 1];
  if (last == gFrameCount) return left;
  last = gFrameCount;
  const int32_t now = left - frameTicks(c) > 0 ? left - frameTicks(c) : 0;
  aiRoutePutI16(route, at, int16_t(now));
  return int16_t(now);
}
// The point the record is walking to: its route's or its path's, false when there is none.
bool routeTarget(LEVEL_OBJECT* c, xmathVector* out) {
  const ROUTE_FOLLOW* rf = follow(c);
  if (!rf) return false;
  if (rf->route) return aiRoutePoint(rf->route, rf->pointIndex, out);
  const PATH_RESULT& path = c->ai->path;
  if (!path.points || rf->pointIndex < 0 || rf->pointIndex >= path.count) return false;
  *out = path.points[rf->pointIndex].position;
  return true;
}
}  // namespace

int32_t stateAiRouteFlagA2(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  const ROUTE_FOLLOW* rf = follow(c);
  return rf && rf->sharpTurn ? 1 : 0;
}
int32_t stateAiClearRouteFlagA2(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (ROUTE_FOLLOW* rf = follow(c)) rf->sharpTurn = 0;
  return 1;
}
// Turns on the spot towards the point walked to, in the small steps of route turns; true once
// facing it (or with no point to face).
int32_t stateAiTurnToRoutePoint(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  xmathVector p;
  if (!routeTarget(c, &p)) return 1;
  return turnToPointBy(c, p, 0.030543262f, 0.07f, 0.007f);
}
// A point reached with a wait, or an assignment ended with one, starts a wait of that length.
int32_t stateAiRouteWaitStart(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  ROUTE_FOLLOW* rf = follow(c);
  if (!rf || !rf->route) return 0;
  const float point = std::isfinite(rf->pointWait) && rf->pointWait > 0.0f ? rf->pointWait : 0.0f;
  const float end = float(rf->endWait);
  const float wait = point > end ? point : end;
  rf->pointWait = 0.0f;
  rf->endWait = 0;
  if (wait <= 0.0f) return 0;
  aiRoutePutI16(rf->route, kWaitLeftAt, secondsAsTicks(wait));
  return 1;
}
// The random pause: its countdown runs down while walking; at 0 the pause's wait begins.
int32_t stateAiRouteCountDown(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  ROUTE_FOLLOW* rf = follow(c);
  if (!rf || !rf->route || runDown(c, rf->route, kCountdownAt) != 0) return 0;
  if (aiRouteI16(rf->route, kWaitLeftAt) < 0) {
    const int16_t pause = aiRouteI16(rf->route, kPauseAt);
    aiRoutePutI16(rf->route, kWaitLeftAt, pause > 0 ? secondsAsTicks(float(pause)) : int16_t(1));
  }
  return 1;
}
// The wait runs down while standing; over at 0 (or with nothing to wait for).
int32_t stateAiRouteWaitOver(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  ROUTE_FOLLOW* rf = follow(c);
  if (!rf || !rf->route) return 1;
  return runDown(c, rf->route, kWaitLeftAt) <= 0 ? 1 : 0;
}
// Leaving a wait: the step already moved the target on to the next point when the last one was
// reached, so the walk goes on towards it afresh from where the character stands. A pause that
// ran out picks the next one.
int32_t stateAiRouteAdvance(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  ROUTE_FOLLOW* rf = follow(c);
  if (!rf) return 1;
  rf->pointWait = 0.0f;
  rf->endWait = 0;
  if (!rf->route) return 1;
  if (aiRouteI16(rf->route, kCountdownAt) == 0) aiMovePickRouteWait(rf->route);
  else aiRoutePutI16(rf->route, kWaitLeftAt, -1);
  rf->lastDistance = 9999.9f;
  rf->facingDone = 0;
  rf->ticksAtPoint = 0;
  rf->tickFraction = 0.0f;
  rf->progress = 0.0f;
  rf->stuck = 0;
  aiMoveAimAtPoint(c, rf);
  return 1;
}

// ---- starting and resuming routes ----
namespace {
// Starts entry k of the character's own assignment list; false when it has none there or the
// route is refused.
bool startOwnEntry(LEVEL_OBJECT* c, int32_t k) {
  void* first = nullptr;
  const int32_t count = Mission_CharacterRoutes(c->missionEntry, &first, nullptr);
  if (!first || k < 0 || k >= count) return false;
  STATEAI_DATA* d = stateAiData(c);
  d->followingOther = false;
  const AI_ROUTE_START start{c->missionEntry, static_cast<uint8_t*>(first) + 8 * k, k};
  if (!aiMoveStartRoute(c, &start)) return false;
  d->currentRoute = c->ai->routeFollow.route;
  d->routeEntry = k;
  c->flags |= LF_ON_ROUTE;
  return true;
}
// Starts a route already named by the record (no assignment list behind it).
bool startBareRoute(LEVEL_OBJECT* c, uint8_t* route) {
  if (!route) return false;
  c->ai->routeFollow.route = route;
  const AI_ROUTE_START start{c->missionEntry, nullptr, 0};
  return aiMoveStartRoute(c, &start);
}
// Goes back to the character's own route: by its assignment entry when it came from one, else
// the route itself, else the first assignment.
bool resumeOwn(LEVEL_OBJECT* c) {
  STATEAI_DATA* d = stateAiData(c);
  if (d->routeEntry >= 0 && startOwnEntry(c, d->routeEntry)) return true;
  if (d->currentRoute) {
    d->followingOther = false;
    if (!startBareRoute(c, d->currentRoute)) return false;
    c->flags |= LF_ON_ROUTE;
    return true;
  }
  return startOwnEntry(c, 0);
}
// The first route, unless the character is on a route already; one whose record a path has
// taken over goes back to its route.
int32_t startFirst(LEVEL_OBJECT* c) {
  if (!c->ai) return 0;
  if (c->flags & LF_ON_ROUTE) {
    if (c->ai->routeFollow.route) return 1;
    return resumeOwn(c) ? 1 : 0;
  }
  return startOwnEntry(c, 0) ? 1 : 0;
}
}  // namespace
int32_t stateAiStartFirstRoute(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  stateAiEnterNormal(c, s);
  return startFirst(c);
}
int32_t stateAiStartRouteHunting(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  setLevel(c, HUNTING, 1);
  const int32_t r = startFirst(c);
  ordinalSpeed(c);
  return r;
}
int32_t stateAiResumeRoute(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  stateAiEnterNormal(c, s);
  return c->ai && resumeOwn(c) ? 1 : 0;
}
int32_t stateAiResumeRouteAgitated(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  setLevel(c, AGITATED, 1);
  return c->ai && resumeOwn(c) ? 1 : 0;
}
// Walks the route the chosen character walks (his own, kept when a path has taken his record
// over), from its start; without a chosen character on a route there is none to walk.
int32_t stateAiFollowCharacterRoute(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* o = stateAiData(c)->chosen;
  if (!c->ai || !o || o == c) return 0;
  uint8_t* route = o->ai && o->ai->routeFollow.route ? o->ai->routeFollow.route : stateAiData(o)->currentRoute;
  if (!route) return 0;
  stateAiData(c)->followingOther = true;
  return startBareRoute(c, route) ? 1 : 0;
}

// ---- action points ----
// Whether the character's mission character holds an entry of the first or the second list.
int32_t stateAiHoldsActionList1(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return Mission_HeldActionPoint(c, 0) ? 1 : 0;
}
int32_t stateAiHoldsActionList2(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return Mission_HeldActionPoint(c, 1) ? 1 : 0;
}
// A free action point within reach of either list.
int32_t stateAiHasActionPoint(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return Mission_FindNearestPoint(c, 0, nullptr) || Mission_FindNearestPoint(c, 1, nullptr) ? 1 : 0;
}
