// The shared boss pattern and the shared boss functions.
#include "bosses/miscboss.h"

#include <cmath>

#include "ai/AISTRUCT.h"
#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/statehooks.h"
#include "bosses/bossservices.h"
#include "camera/gamecam.h"
#include "core/gamestate.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/swipetrail.h"
#include "render/object.h"

int8_t gBossPhase = 0;
int8_t gBossPhaseCount = 0;
int8_t gBossVulnerable = 0;
int32_t gDrulmakFaceToFace = 0;
STRIKE_TARGETS_SAVED gStrikeTargetPrevious = {};

namespace {
xmathVector row(const LEVEL_OBJECT* o, int r) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[4 * r], m[4 * r + 1], m[4 * r + 2]};
}
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
bool placed(const LEVEL_OBJECT* o) { return o && o->ai && o->sceneObject; }
uint64_t stateFlagsOf(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState ? o->ai->currentState->stateFlags : 0;
}
}  // namespace

int32_t miscbossTypeOf(const LEVEL_OBJECT* c) {
  if (!c) return -1;
  if (const CHARACTER_TYPE* t = c->ai ? stateAiType(c) : nullptr) return charTypeI16(t, CT_TYPE_INDEX);
  return c->typeId;
}

// ---- init ----
void miscbossInitMark(LEVEL_OBJECT* boss, const BOSS_SETUP& setup) {
  boss->stateFlags |= BOSS_FLAG | setup.stateFlags;
  if (boss->sceneObject) boss->sceneObject->flags |= setup.sceneFlags;
}
void miscbossInitGlobal(LEVEL_OBJECT* boss, const BOSS_SETUP& setup) {
  if (setup.global) *setup.global = boss;
}
void miscbossInitHud(LEVEL_OBJECT* boss, const BOSS_SETUP& setup) {
  if (setup.hudModel) hudSetBoss(boss, setup.hudModel, setup.hudKind, 1);
}
void miscbossInitTarget(LEVEL_OBJECT* boss, const BOSS_SETUP& setup) {
  if (!setup.targetsPlayer || !boss->ai) return;
  boss->ai->target = gPlayerLevelObject;
  soldierFightEnterTargetFoe(boss, nullptr);
}
void miscbossInitOpponent(LEVEL_OBJECT* boss, const BOSS_SETUP& setup) {
  if (setup.framing < 0 || !gPlayerLevelObject) return;
  // The framing values travel as the bits of their floats.
  uint32_t a, b;
  static_assert(sizeof a == sizeof setup.framingA);
  __builtin_memcpy(&a, &setup.framingA, 4);
  __builtin_memcpy(&b, &setup.framingB, 4);
  harekSetBossOpponent(gPlayerLevelObject, setup.framing == 0 ? nullptr : boss, setup.framing, a, b);
}
void miscbossInitPhases(const BOSS_SETUP& setup) {
  gBossPhase = 0;
  gBossPhaseCount = setup.phases;
  gBossVulnerable = 0;
}
void miscbossInitSettings(const BOSS_SETUP& setup, BOSS_SAVED_SETTINGS* saved) {
  if (saved) {
    *saved = BOSS_SAVED_SETTINGS{};
    saved->saved = setup.changes;
    saved->releaseMode = gameCamGetFocusReleaseMode();
    saved->lockCancelDistance = gLockCancelDistance;
    saved->mission = gMission;
    saved->worldFlags = gWorldFlags;
  }
  if (setup.changes & BOSS_SAVED_SETTINGS::RELEASE_MODE) gameCamSetFocusReleaseMode(setup.releaseMode);
  if (setup.changes & BOSS_SAVED_SETTINGS::LOCK_CANCEL) gLockCancelDistance = setup.lockCancelDistance;
}
void miscbossInitTurning(LEVEL_OBJECT* boss, const BOSS_SETUP& setup) {
  if (!boss->ai) return;
  if (setup.turnSpeed >= 0) boss->ai->turnSpeedMax = setup.turnSpeed;
  if (setup.turnAcceleration >= 0) boss->ai->turnSpeedAccel = setup.turnAcceleration;
  if (setup.fastTurn >= 0) boss->ai->fastTurnFactor = setup.fastTurn;
}
void miscbossInit(LEVEL_OBJECT* boss, const BOSS_SETUP& setup, BOSS_SAVED_SETTINGS* saved) {
  if (!boss) return;
  miscbossInitMark(boss, setup);
  miscbossInitGlobal(boss, setup);
  miscbossInitHud(boss, setup);
  miscbossInitTarget(boss, setup);
  miscbossInitOpponent(boss, setup);
  miscbossInitPhases(setup);
  miscbossInitSettings(setup, saved);
  miscbossInitTurning(boss, setup);
}

// ---- blows ----
const CONTROL_STATE* miscbossPickReaction(const BOSS_HIT_RULE& r, int16_t zone) {
  const uint32_t z = uint16_t(zone);
  const CONTROL_STATE* s = nullptr;
  if (z & 0x80) s = r.special;
  else if (z & 0x1) s = r.high;
  else if (z & 0x8) s = r.left;
  else if (z & 0x20) s = r.right;
  return s ? s : r.front;
}
bool miscbossRefusesBlow(const LEVEL_OBJECT* boss) {
  if (!boss) return true;
  return (stateFlagsOf(boss) & BOSS_STATE_INVULNERABLE) || (boss->behaviourFlags & BOSS_HIT_IMMUNE);
}
int32_t miscbossHit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone, const BOSS_HIT_RULE& rule) {
  if (!placed(boss)) return 0;
  if (miscbossRefusesBlow(boss) || (rule.refuses && rule.refuses(boss, attacker))) {
    // The blow is seen to bounce off: the reaction of the attack that struck.
    if (rule.bounce && attacker)
      stateAiPlayHitReaction(boss, attacker, attacker->ai ? harekFindAttackByState(attacker->ai->currentState) : nullptr, 0);
    return 0;
  }
  SOLDIER_HIT_RECORD out;
  gBossServices.damage(attacker, boss, zone, 1.0f, &out, miscbossPickReaction(rule, zone), nullptr);
  gBossServices.headAnim(int32_t(2 + effectsRandom() % 3));
  if (rule.hurtScript) gBossServices.sound(rule.hurtOnAttacker && attacker ? attacker : boss, rule.hurtScript);
  // The reaction starts this frame.
  controlStateUpdate(boss);
  return 1;
}

// ---- destroy ----
void miscbossDestroy(const BOSS_SAVED_SETTINGS* saved, uint32_t* effects, int32_t effectCount, uint32_t* trails,
                     int32_t trailCount, LEVEL_OBJECT** global) {
  if (saved) {
    if (saved->saved & BOSS_SAVED_SETTINGS::RELEASE_MODE) gameCamSetFocusReleaseMode(saved->releaseMode);
    if (saved->saved & BOSS_SAVED_SETTINGS::LOCK_CANCEL) gLockCancelDistance = saved->lockCancelDistance;
    if (saved->saved & BOSS_SAVED_SETTINGS::MISSION) gMission = saved->mission;
    if (saved->saved & BOSS_SAVED_SETTINGS::WORLD_FLAGS) gWorldFlags = saved->worldFlags;
  }
  for (int32_t i = 0; effects && i < effectCount; ++i)
    if (effects[i]) kill_particle_system(effects[i], 0), effects[i] = 0;
  for (int32_t i = 0; trails && i < trailCount; ++i)
    if (trails[i]) swipeTrailDestroy(trails[i]), trails[i] = 0;
  if (global) *global = nullptr;
}

// ---- strike offers ----
namespace {
// The preconditions both offers share; the direction and the two dots when they hold.
bool offerable(LEVEL_OBJECT* boss, xmathVector* dir, float* d1, float* d2) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!placed(boss) || !placed(hero) || !(boss->stateFlags & BOSS_FLAG)) return false;
  const int32_t type = miscbossTypeOf(boss);
  if (gBossPhase >= gBossPhaseCount && (type == 8 || type == 18)) return false;
  if ((stateFlagsOf(boss) & BOSS_STATE_GUARDED) && !gBossVulnerable && boss->health > 0) return false;
  if (suppApproxDistance(boss, hero) > 2.0f) return false;
  const xmathVector b = row(boss, 3), h = row(hero, 3);
  xmathVector d{b.x - h.x, b.y - h.y, b.z - h.z};
  const float len = std::sqrt(dot(d, d));
  // Standing on one point, neither faces the other: nothing is offered.
  if (!(len > 1e-6f)) return false;
  *dir = {d.x / len, d.y / len, d.z / len};
  const xmathVector bossFwd = row(boss, 2), heroFwd = row(hero, 2);
  *d1 = dot(*dir, bossFwd);
  *d2 = dot(heroFwd, bossFwd);
  return true;
}
void registerOffer(LEVEL_OBJECT* boss, LEVEL_OBJECT* found[4]) {
  if (!found[0] && !found[1] && !found[2] && !found[3]) return;
  for (int i = 0; i < 4; ++i) gStrikeTargetPrevious.targets[i] = found[i];
  gStrikeTargetPrevious.count = gStrikeTargetCount;
  gStrikeTargetPrevious.steps = gStrikeTargetPrevious.autoFinish = gStrikeTargetPrevious.last = 0;
  gStrikeTargetFrontObject = boss;
  gStrikeTargetPosSideObject = gStrikeTargetNegSideObject = nullptr;
  gStrikeTargetFront = 1;
  gStrikeTargetPosSide = gStrikeTargetNegSide = 0;
  hudSetButtonPromptBit('A');
  ++gStrikeTargetCount;
}
void clearTargets() {
  gStrikeTargetFrontObject = gStrikeTargetPosSideObject = gStrikeTargetNegSideObject = nullptr;
  gStrikeTargetFront = gStrikeTargetPosSide = gStrikeTargetNegSide = 0;
}
}  // namespace

int32_t miscbossOfferedRelation() {
  for (int i = 0; i < 4; ++i)
    if (gStrikeTargetPrevious.targets[i]) return i;
  return -1;
}

void miscbossOfferBossStrike(LEVEL_OBJECT* boss) {
  clearTargets();
  xmathVector dir;
  float d1, d2;
  if (!offerable(boss, &dir, &d1, &d2)) return;
  LEVEL_OBJECT* found[4] = {};
  if (!gDrulmakFaceToFace) {
    if (d1 >= 0.75f && d2 > 0.5f) found[BOSS_STRIKE_BACK] = boss;
  } else if (d1 <= -0.75f && d2 < -0.5f) {
    found[BOSS_STRIKE_FRONT] = boss;
  }
  registerOffer(boss, found);
}

void miscbossOfferBossStrikeFromSide(LEVEL_OBJECT* boss) {
  clearTargets();
  xmathVector dir;
  float d1, d2;
  if (!offerable(boss, &dir, &d1, &d2)) return;
  LEVEL_OBJECT* found[4] = {};
  if (std::fabs(d2) > 0.25f) {
    if (d1 <= -0.75f) found[BOSS_STRIKE_FRONT] = boss;
    else if (d1 >= 0.75f) found[BOSS_STRIKE_BACK] = boss;
  }
  if (std::fabs(d2) < 0.75f && std::fabs(d1) <= 0.25f) {
    const float d3 = dot(dir, row(boss, 0));
    found[d3 < 0 ? BOSS_STRIKE_POS_SIDE : BOSS_STRIKE_NEG_SIDE] = boss;
  }
  registerOffer(boss, found);
}

// ---- the stun window ----
int32_t miscbossOpenStunWindow(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (!boss || !boss->ai) return 1;
  const int32_t n = gBossPhaseCount;
  // A battle without phases keeps its phase; health at or below 0 (or no maximum) is the last
  // phase, never one past it.
  if (n > 0) {
    int32_t q = 0;
    if (boss->maxHealth > 0 && boss->health > 0) q = int32_t(boss->health / boss->maxHealth * float(n));
    int32_t phase = n - q - 1;
    if (phase < 0) phase = 0;
    if (phase > n - 1) phase = n - 1;
    gBossPhase = int8_t(phase);
  }
  gBossVulnerable = 0;
  AI_DATA* a = boss->ai;
  a->bossStunOpen = 1;
  a->bossStunStart = gWorldTime;
  a->bossStunElapsed = 0;
  return 1;
}
int32_t miscbossUpdateStunWindow(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (!boss || !boss->ai) return 1;
  AI_DATA* a = boss->ai;
  a->bossStunElapsed += gFrameTime;
  if (a->bossStunElapsed < a->bossStunDuration) {
    if (a->bossStunHits == 0) gBossVulnerable = 1;
  } else {
    a->bossStunOpen = 0;
    gBossVulnerable = 0;
  }
  return 1;
}
int32_t miscbossCountStunHit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (boss && boss->ai && boss->ai->bossStunOpen && boss->ai->bossStunHits != 0) --boss->ai->bossStunHits;
  return 1;
}
int32_t miscbossIsStunWindowClosed(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return boss && boss->ai && boss->ai->bossStunOpen == 0 ? 1 : 0;
}
int32_t miscbossIsPhase0(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gBossPhase == 0; }
int32_t miscbossIsPhase1(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gBossPhase == 1; }
int32_t miscbossIsPhase2(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gBossPhase == 2; }
int32_t miscbossClearVulnerable(LEVEL_OBJECT*, const CONTROL_STATE*) {
  gBossVulnerable = 0;
  return 1;
}

// ---- defeat and start points ----
void miscbossBossDefeated(LEVEL_OBJECT* boss) {
  if (!boss) return;
  gBossServices.trigger(boss, BOSS_DEFEATED_TRIGGER);
  const CHARACTER_TYPE* t = boss->ai ? stateAiType(boss) : nullptr;
  const int32_t count = t ? charTypeI32(t, CT_KILL_REWARD) : 0;
  gBossServices.dogTags(boss, miscbossTypeOf(boss) == 18 ? 3.5f : 2.0f, count);
  gameCamSetFightFocus(nullptr);
  if (gPlayerLevelObject) harekSetTarget(gPlayerLevelObject, nullptr);
  hudRemoveBossModel();
}
int32_t miscbossIsBossStartPoint() {
  switch (gStartPoint) {
    case 4: case 21: case 38: case 59: case 68: case 79: return 1;
    default: return 0;
  }
}

// ---- grab endings ----
int32_t miscbossReleaseAndSteerFree(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!c || !c->ai) return 1;
  stateAiReleaseGrabbed(c, nullptr);
  if (c == gPlayerLevelObject) harekSetSteerFree(c);
  return 1;
}
int32_t miscbossReleaseHeldAndSteerFree(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!c || !c->ai) return 1;
  if (LEVEL_OBJECT* linked = c->grabLink; linked && linked->ai) stateAiReleaseGrabbed(linked, nullptr);
  if (c == gPlayerLevelObject) harekSetSteerFree(c);
  return 1;
}
int32_t miscbossRestoreDefaultState(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!c || !c->ai || c->ai->target) return 1;
  c->ai->returnState = &gPlayerDefaultState;
  if (c == gPlayerLevelObject) harekSetSteerFree(c);
  return 1;
}

// ---- the push ----
void miscbossPushCharacter(LEVEL_OBJECT* c, const xmathVector* direction, float scale) {
  if (!c || !c->ai || !direction) return;
  c->ai->pendingMotion[0] = direction->x * scale;
  c->ai->pendingMotion[1] = direction->y * scale;
  c->ai->pendingMotion[2] = direction->z * scale;
  c->ai->pushTimer = 0.2f;
}
void miscbossUpdatePushTimer(LEVEL_OBJECT* c) {
  if (!c || !c->ai) return;
  c->ai->pushTimer -= gFrameTime;
  if (c->ai->pushTimer <= 0) c->ai->pushTimer = 0;
}

// ---- the boss-battle support characters: the ally, the placeholders, the soldier variants ----
#include "ai/Stateai.h"
#include "ai/harek.h"
#include "ai/stateaineeds.h"
#include "ai/strikes.h"
#include "bosses/brontavex.h"
#include "sound/sndscript.h"

LEVEL_OBJECT* gPendrathAlly = nullptr;
int32_t gAllyThrowAvailable = 1;

namespace {
constexpr uint32_t kB01 = CST_BLEND_01;
constexpr uint32_t cbm(uint16_t i, bool negate = false) { return csCond(CSCOND_CALLBACK, i, negate); }
constexpr uint64_t kAlly = csBit(13), kAllyGrab = csBit(13) | csBit(0);
constexpr uint32_t F2_ALLY_HIDDEN = (1u << 3) | (1u << 4) | (1u << 10);

extern const CONTROL_STATE sAllyIdle, sAllyBeckon, sAllyThrow, sAllyLetGo, sEmpty22, sEmpty23, sStand25, sStart28,
    sStart31;
const CONTROL_TRANSITION tAllyIntro[] = {
    {&sAllyBeckon, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED), cbm(C_miscbossAllyMayBeckon)}, {}},
    {&sAllyIdle, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
const CONTROL_TRANSITION tAllyIdle[] = {{&sAllyBeckon, CS_TARGET_STATE, 0, kB01,
                                         {csCond(CSCOND_BACKGROUND_ANIM_LOOPED), cbm(C_miscbossAllyMayBeckon),
                                          csCond(CSCOND_RANDOM, 256)},
                                         {}}};
const CONTROL_TRANSITION tToAllyIdle[] = {{&sAllyIdle, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
const CONTROL_TRANSITION tAllyGrab[] = {{&sAllyThrow, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
const CONTROL_TRANSITION tAllyThrow[] = {{&sAllyLetGo, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
const CONTROL_TRANSITION t22[] = {{&sEmpty22, CS_TARGET_STATE, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED)}, {}}};
const CONTROL_TRANSITION t23[] = {{&sEmpty23, CS_TARGET_STATE, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED)}, {}}};
// Type 25 holds its pose: its one transition names no target.
const CONTROL_TRANSITION t25[] = {{nullptr, CS_TARGET_STATE, 0, kB01, {}, {}}};
const CONTROL_TRANSITION t28[] = {{nullptr, CS_TARGET_RETURN, 0, kB01, {cbm(C_miscbossTargetWithin09)}, {}}};
const CONTROL_TRANSITION t31[] = {{nullptr, CS_TARGET_RETURN, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED)}, {}}};

const CONTROL_STATE sAllyIntro = {"allyIntro", 10040, 0, 1, 1, tAllyIntro, 2, C_miscbossAllyIntroEnter, 0, C_miscbossAllyIntroExit, nullptr, kAlly};
const CONTROL_STATE sAllyIdle = {"allyIdle", 10000, 0, 1, 1, tAllyIdle, 1, 0, C_miscbossAllyFaceBoss, 0, nullptr, kAlly};
const CONTROL_STATE sAllyBeckon = {"allyBeckon", 10020, 0, 1, 1, tToAllyIdle, 1, 0, C_miscbossAllyFaceBoss, 0, nullptr, kAlly};
const CONTROL_STATE sAllyThrow = {"allyThrow", 10031, 0, 1, 1, tAllyThrow, 1, C_miscbossAllyFocusBoss, 0, 0, nullptr, kAllyGrab};
const CONTROL_STATE sAllyLetGo = {"allyLetGo", 10032, 0, 1, 1, tToAllyIdle, 1, C_miscbossAllyRelease, 0, 0, nullptr, kAllyGrab};
const CONTROL_STATE sEmpty22 = {"placeholder22", 0, 0, 1, 1, t22, 1, 0, 0, 0, nullptr, kAlly};
const CONTROL_STATE sEmpty23 = {"placeholder23", 0, 0, 1, 1, t23, 1, 0, 0, 0, nullptr, kAlly};
const CONTROL_STATE sStand25 = {"soldier25Stand", 10161, 0, 1, 1, t25, 1, 0, 0, 0, nullptr, csBit(8)};
const CONTROL_STATE sStart28 = {"soldier28Start", 12000, 0, 1, 1, t28, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sStart31 = {"soldier31Start", 12000, 0, 1, 1, t31, 1, 0, 0, 0, nullptr, csBit(8)};

xmathVector at(const LEVEL_OBJECT* o) { return row(o, 3); }
CONTROL_STATE_DEF soldierVariant(const char* name, const CONTROL_STATE* start, uint16_t init, bool reaction) {
  CONTROL_STATE_DEF d = gSoldierDefs[0];
  d.name = name;
  d.defaultState = start;
  d.init = init;
  d.preUpdate = C_miscbossSoldierPreUpdate;
  d.capabilityMask = ~uint64_t(0);
  if (!reaction) d.hitReaction = 0, d.voice = nullptr;
  return d;
}
}  // namespace
const CONTROL_STATE miscbossAllyGrabState = {"allyGrabHero", 10030, 0, 1, 1, tAllyGrab, 1, C_miscbossAllyGrabHero, 0, 0, nullptr, kAllyGrab};

const CONTROL_STATE_DEF gMiscbossAllyDef = [] {
  CONTROL_STATE_DEF d{"ally", &sAllyIntro, 1.0f, 0, ~uint64_t(0), C_miscbossAllyInit, C_miscbossReturnOne, 0, 0,
                      nullptr, nullptr, nullptr};
  d.override = C_miscbossAllyStrikeCheck;
  d.heroQuery = C_miscbossAllyStrikeState;
  return d;
}();
const CONTROL_STATE_DEF gMiscbossPlaceholderDefs[2] = {
    {"placeholder22", &sEmpty22, 1.0f, 0, ~uint64_t(0), 0, C_miscbossReturnOne, 0, 0, nullptr, nullptr, nullptr},
    {"placeholder23", &sEmpty23, 1.0f, 0, ~uint64_t(0), 0, C_miscbossReturnOne, 0, 0, nullptr, nullptr, nullptr},
};
const CONTROL_STATE_DEF gMiscbossSoldierDefs[3] = {
    [] {
      CONTROL_STATE_DEF d = soldierVariant("soldier25", &sStand25, C_miscbossSoldierInit25, true);
      d.capabilityMask = ~uint64_t(0) & ~csBit(2);
      return d;
    }(),
    soldierVariant("soldier28", &sStart28, C_miscbossSoldierInit, false),
    soldierVariant("soldier31", &sStart31, C_miscbossSoldierInit, false),
};

int32_t miscbossReturnOne(LEVEL_OBJECT*) { return 1; }

// ---- the ally ----
void miscbossAllyInit(LEVEL_OBJECT* ally) {
  gPendrathAlly = ally;
  ally->stateFlags |= BOSS_FLAG;
}
int32_t miscbossAllyIntroEnter(LEVEL_OBJECT* ally, const CONTROL_STATE*) {
  ally->flags |= F2_ALLY_HIDDEN;
  levelObjectSetCameraCollidable(ally, 0);
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find("allygreeting")) suppPlayGlobalSound(s);
  return 1;
}
int32_t miscbossAllyIntroExit(LEVEL_OBJECT* ally, const CONTROL_STATE*) {
  ally->flags &= ~F2_ALLY_HIDDEN;
  gameCamSetFightFocus(nullptr);
  if (gPlayerLevelObject) {
    harekSetTarget(gPlayerLevelObject, nullptr);
    if (gPlayerLevelObject->ai) gPlayerLevelObject->ai->target = nullptr;
  }
  return 1;
}
int32_t miscbossAllyMayBeckon(LEVEL_OBJECT* ally, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (!placed(ally) || !placed(h)) return 0;
  return suppIsInFieldOfView(ally, h) && suppApproxDistance(ally, h) > 5.0f && strikesCountRewardPickups() == 0;
}
int32_t miscbossAllyFaceBoss(LEVEL_OBJECT* ally, const CONTROL_STATE*) {
  if (!placed(ally) || !placed(gBrontavex)) return 1;
  ally->ai->heading = xmathWrapAngle(
      ally->ai->heading + controlStateTurnTowardsTarget(ally, gBrontavex, ally->ai->turnSpeedMax, ally->ai->turnSpeedAccel, nullptr));
  return 1;
}
void miscbossAllyStrikeCheck(LEVEL_OBJECT* ally) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (gPendrathAlly && strikesCountRewardPickups() == 0 && gAllyThrowAvailable && placed(ally) && placed(h) &&
      ally->objClass == 0 && !(ally->flags & ((1u << 2) | (1u << 10) | (1u << 24))) && ally != h &&
      !(stateFlagsOf(ally) & csBit(0)) && suppApproxDistance(ally, h) <= 2.0f) {
    const xmathVector a = at(ally), p = at(h);
    xmathVector d{a.x - p.x, a.y - p.y, a.z - p.z};
    const float len = std::sqrt(dot(d, d));
    if (len > 1e-6f) {
      d = {d.x / len, d.y / len, d.z / len};
      const xmathVector af = row(ally, 2), hf = row(h, 2);
      if (dot(d, af) <= -0.8f && dot(hf, af) < -0.5f) gStrikeTargetFront = 1, gStrikeTargetFrontObject = ally;
    }
  }
  if (gStrikeTargetFront) {
    hudSetButtonPromptBit('A');
    ++gStrikeTargetCount;
  }
}
const CONTROL_STATE* miscbossAllyStrikeState(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  if (!gStrikeTargetFront) return nullptr;
  gAllyThrowAvailable = 0;
  return &harekBrontavexSeq9803;
}
// The hero's throw state puts the ally into its grab.
void miscbossAllyTakeHero(LEVEL_OBJECT* hero) {
  if (placed(gPendrathAlly) && gPendrathAlly->ai->currentState != &miscbossAllyGrabState && hero)
    controlStateSet(gPendrathAlly, &miscbossAllyGrabState, kB01);
}
int32_t miscbossAllyGrabHero(LEVEL_OBJECT* ally, const CONTROL_STATE*) {
  gBossServices.sound(ally, "allythrow");
  if (LEVEL_OBJECT* h = gPlayerLevelObject; placed(h) && h->grabLink != ally)
    suppGrabCharacter(ally, h, &harekBrontavexSeq9803, 0, 0);
  ally->flags |= 1u << 10;
  return 1;
}
int32_t miscbossAllyFocusBoss(LEVEL_OBJECT*, const CONTROL_STATE*) {
  if (gBrontavex && gBrontavex->sceneObject) gameCamSetFightFocus(gBrontavex->sceneObject);
  return 1;
}
int32_t miscbossAllyRelease(LEVEL_OBJECT* ally, const CONTROL_STATE*) {
  ally->flags &= ~((1u << 10) | (1u << 13));
  if (LEVEL_OBJECT* h = gPlayerLevelObject) {
    suppReleaseGrabbed(ally, h);
    suppReleaseGrabbed(h, ally);
  }
  // The hero leaves the ally's hands towards the boss, which is flung at the wall.
  brontavexStartFling();
  return 1;
}

// ---- the soldier variants ----
void miscbossSoldierInit25(LEVEL_OBJECT* c) {
  if (STATEAI_DATA* d = stateAiData(c)) d->actionPoint = nullptr;
  c->typeFlags |= 1u << 31;
}
void miscbossSoldierInit(LEVEL_OBJECT* c) { c->typeFlags |= 1u << 31; }
int32_t miscbossSoldierPreUpdate(LEVEL_OBJECT* c) {
  stateAiSoldierPreUpdate(c);
  return 1;
}
int32_t miscbossIsType25(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return miscbossTypeOf(c) == 25; }
int32_t miscbossIsType28(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return miscbossTypeOf(c) == 28; }
int32_t miscbossIsType31(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return miscbossTypeOf(c) == 31; }
int32_t miscbossTargetWithin09(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return c->ai && c->ai->target && c->ai->target->sceneObject && suppApproxDistance(c, c->ai->target) <= 0.9f;
}

// ---- the soldier variants' attacks ----
namespace {
constexpr uint64_t kOnce = csBit(8);
extern const CONTROL_STATE sFast12004;
const CONTROL_TRANSITION tAttackEnd[] = {{&soldierReturnBranch, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
const CONTROL_TRANSITION tFast[] = {{&sFast12004, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED)}, {}},
                                    {&soldierReturnBranch, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
#define ATTACK(var, label, id, speed, trans) \
  const CONTROL_STATE var = {label, id, 0, speed, 1.0f, trans, int32_t(sizeof trans / sizeof trans[0]), 0, 0, 0, nullptr, kOnce}
ATTACK(sFast12002, "soldierAttack12002", 12002, 3.0f, tFast);
ATTACK(sFast12004, "soldierFastAttack12004", 12004, 1.0f, tAttackEnd);
ATTACK(sAttack12003, "soldierAttack12003", 12003, 1.0f, tAttackEnd);
ATTACK(sAttack12004, "soldierAttack12004", 12004, 1.0f, tAttackEnd);
ATTACK(sAttack12010, "soldierAttack12010", 12010, 1.0f, tAttackEnd);
ATTACK(sAttack12006, "soldierAttack12006", 12006, 1.5f, tAttackEnd);
ATTACK(sAttack12012, "soldierAttack12012", 12012, 1.0f, tAttackEnd);
#undef ATTACK
float pickFraction() { return float(effectsRandom() % 32767) / 32767.0f; }
}  // namespace

const CONTROL_STATE* miscbossPickBrawlerMove(LEVEL_OBJECT*) {
  if (pickFraction() <= 0.1f) return &sFast12002;
  return (effectsRandom() & 1) ? &sAttack12003 : &sAttack12004;
}
const CONTROL_STATE* miscbossPickArmedMove(LEVEL_OBJECT*) {
  const float r = pickFraction();
  if (r <= 0.33f) return &sAttack12010;
  return r > 0.66f ? &sAttack12006 : &sAttack12012;
}
const CONTROL_STATE* miscbossPickSoldierMove(LEVEL_OBJECT* c) {
  if (!c || !c->ai) return nullptr;
  if (miscbossIsType28(c, nullptr)) return miscbossPickBrawlerMove(c);
  if (miscbossIsType31(c, nullptr) && c->ai->carriedWeapon) return miscbossPickArmedMove(c);
  return nullptr;
}

// ---- the void droids' strike offer ----
void miscbossOfferStrikeAs(LEVEL_OBJECT* boss, int32_t relation) {
  clearTargets();
  if (!boss || relation < 0 || relation > 3) return;
  LEVEL_OBJECT* found[4] = {};
  found[relation] = boss;
  registerOffer(boss, found);
}

// ---- the piloted void droid ----
REMOTE_DROID* gRemoteDroid = nullptr;
const uint8_t* gRemoteDroidGun = nullptr;
LEVEL_OBJECT* miscbossRemoteDroidObject() { return gRemoteDroid && gRemoteDroid->alive ? gRemoteDroid->droid : nullptr; }
