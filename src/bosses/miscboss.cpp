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

// Gives the boss battles their common parts and adds a droid that the player drives. A setup
// record is applied by miscbossInit and undone by miscbossDestroy; in between, blows go through
// miscbossHit, the stun callbacks move the phase and vulnerable globals, and the offer functions
// read those globals to decide whether the hero gets a strike prompt. The ally and soldier
// variants are tables of control states, transitions and definitions that refer to callbacks by
// index. The droid keeps its state in one heap record behind gRemoteDroid; its update reads the
// pad, moves, aims, places the camera and runs the weapons, while its draw paints the pilot's view
// from the same record.
int8_t gBossPhase = 0;
int8_t gBossPhaseCount = 0;
int8_t gBossVulnerable = 0;
int32_t gDrulmakFaceToFace = 0;
// Holds the last offer that was registered. clearTargets leaves it alone, so it still tells the
// relation after the live target globals have been wiped.
STRIKE_TARGETS_SAVED gStrikeTargetPrevious = {};

namespace {
// Reads the placement of the current matrix buffer. Row 0 is used as the side axis, row 2 as the
// forward axis and row 3 as the position. The scene object is not checked here, so callers test it
// first, mostly through placed().
xmathVector row(const LEVEL_OBJECT* o, int r) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[4 * r], m[4 * r + 1], m[4 * r + 2]};
}
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
bool placed(const LEVEL_OBJECT* o) { return o && o->ai && o->sceneObject; }
// Gives 0 when there is no object, ai or current state, so a bit test on the result reads as "not
// set" and callers need no null checks of their own.
uint64_t stateFlagsOf(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState ? o->ai->currentState->stateFlags : 0;
}
}  // namespace

// The index in the character type record wins when there is one; the object's own typeId is the
// fallback, and null gives -1, which matches none of the types tested here.
int32_t miscbossTypeOf(const LEVEL_OBJECT* c) {
  if (!c) return -1;
  if (const CHARACTER_TYPE* t = c->ai ? stateAiType(c) : nullptr) return charTypeI16(t, CT_TYPE_INDEX);
  return c->typeId;
}

// ---- init ----
void miscbossInitMark(LEVEL_OBJECT* boss, const BOSS_SETUP& setup) {
  // BOSS_FLAG is what offerable() looks for: without this mark a boss never gets a strike offer
  // from the two functions that use it.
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
  // A negative framing leaves the hero's opponent as it is. Framing 0 still makes the call but
  // passes no boss, and a positive one passes this boss.
  if (setup.framing < 0 || !gPlayerLevelObject) return;
  // The framing values travel as the bits of their floats.
  uint32_t a, b;
  static_assert(sizeof a == sizeof setup.framingA);
  __builtin_memcpy(&a, &setup.framingA, 4);
  __builtin_memcpy(&b, &setup.framingB, 4);
  harekSetBossOpponent(gPlayerLevelObject, setup.framing == 0 ? nullptr : boss, setup.framing, a, b);
}
void miscbossInitPhases(const BOSS_SETUP& setup) {
  // A new battle must not inherit the phase or the open weakness of the one before. A phase count
  // of 0 is allowed: miscbossOpenStunWindow then leaves gBossPhase alone.
  gBossPhase = 0;
  gBossPhaseCount = setup.phases;
  gBossVulnerable = 0;
}
void miscbossInitSettings(const BOSS_SETUP& setup, BOSS_SAVED_SETTINGS* saved) {
  // The old values are taken before the two lines below overwrite them; the other way round,
  // miscbossDestroy would put the boss's own settings back. The mission and world flags are
  // recorded although they are not changed here, so that their bits in changes can restore them
  // too.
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
  // A negative value means "keep what the character has", so 0 is a real setting and is written.
  if (setup.turnSpeed >= 0) boss->ai->turnSpeedMax = setup.turnSpeed;
  if (setup.turnAcceleration >= 0) boss->ai->turnSpeedAccel = setup.turnAcceleration;
  if (setup.fastTurn >= 0) boss->ai->fastTurnFactor = setup.fastTurn;
}
// A null boss stops everything, including the saving of settings: saved is then left exactly as
// the caller passed it.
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
  // The cast drops the sign before widening, so a negative zone does not fill the upper bits. The
  // tests run in order and the first match wins: zone 0x81 takes the special reaction rather than
  // the high one, and 0x9 the high rather than the left.
  const uint32_t z = uint16_t(zone);
  const CONTROL_STATE* s = nullptr;
  if (z & 0x80) s = r.special;
  else if (z & 0x1) s = r.high;
  else if (z & 0x8) s = r.left;
  else if (z & 0x20) s = r.right;
  // A slot the rule leaves empty falls back to front, as does a zone with none of the tested bits.
  // For example, zone 0x8 with no left reaction plays the front one.
  return s ? s : r.front;
}
bool miscbossRefusesBlow(const LEVEL_OBJECT* boss) {
  if (!boss) return true;
  return (stateFlagsOf(boss) & BOSS_STATE_INVULNERABLE) || (boss->behaviourFlags & BOSS_HIT_IMMUNE);
}
// Returns 1 when the damage went through and 0 when the blow was refused or the boss has no ai or
// scene object. The rule's own refuses test runs after the general one and is skipped when that
// has already refused.
int32_t miscbossHit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone, const BOSS_HIT_RULE& rule) {
  if (!placed(boss)) return 0;
  if (miscbossRefusesBlow(boss) || (rule.refuses && rule.refuses(boss, attacker))) {
    // The blow is seen to bounce off: the reaction of the attack that struck.
    if (rule.bounce && attacker)
      stateAiPlayHitReaction(boss, attacker, attacker->ai ? harekFindAttackByState(attacker->ai->currentState) : nullptr, 0);
    return 0;
  }
  SOLDIER_HIT_RECORD out;
  // The reaction is picked from the zone and handed over with the damage, which is why
  // controlStateUpdate further down can start it in the same frame.
  gBossServices.damage(attacker, boss, zone, 1.0f, &out, miscbossPickReaction(rule, zone), nullptr);
  // The remainder is 0, 1 or 2, so the head animation number is 2, 3 or 4.
  gBossServices.headAnim(int32_t(2 + effectsRandom() % 3));
  if (rule.hurtScript) gBossServices.sound(rule.hurtOnAttacker && attacker ? attacker : boss, rule.hurtScript);
  // The reaction starts this frame.
  controlStateUpdate(boss);
  return 1;
}

// ---- destroy ----
void miscbossDestroy(const BOSS_SAVED_SETTINGS* saved, uint32_t* effects, int32_t effectCount, uint32_t* trails,
                     int32_t trailCount, LEVEL_OBJECT** global) {
  // Puts back just the settings whose bits were copied from the setup's changes; the rest stay as
  // the battle left them. A null saved skips the whole restore.
  if (saved) {
    if (saved->saved & BOSS_SAVED_SETTINGS::RELEASE_MODE) gameCamSetFocusReleaseMode(saved->releaseMode);
    if (saved->saved & BOSS_SAVED_SETTINGS::LOCK_CANCEL) gLockCancelDistance = saved->lockCancelDistance;
    if (saved->saved & BOSS_SAVED_SETTINGS::MISSION) gMission = saved->mission;
    if (saved->saved & BOSS_SAVED_SETTINGS::WORLD_FLAGS) gWorldFlags = saved->worldFlags;
  }
  // Each handle is zeroed after it is killed, so calling this twice does not kill the same effect
  // again. The same goes for the trails below.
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
  // Types 8 and 18 get no offers once the phase reaches the count. miscbossOpenStunWindow stops at
  // count - 1, so it does not cause this by itself, but a count of 0 does: phase 0 is already at
  // the count.
  if (gBossPhase >= gBossPhaseCount && (type == 8 || type == 18)) return false;
  // A guarded boss can be struck while the stun window has made it vulnerable, or once its health
  // is at or below 0, so that the finishing strike is still offered.
  if ((stateFlagsOf(boss) & BOSS_STATE_GUARDED) && !gBossVulnerable && boss->health > 0) return false;
  if (suppApproxDistance(boss, hero) > 2.0f) return false;
  const xmathVector b = row(boss, 3), h = row(hero, 3);
  xmathVector d{b.x - h.x, b.y - h.y, b.z - h.z};
  const float len = std::sqrt(dot(d, d));
  // Standing on one point, neither faces the other: nothing is offered.
  if (!(len > 1e-6f)) return false;
  *dir = {d.x / len, d.y / len, d.z / len};
  // The direction runs from hero to boss. The first dot is near 1 when the hero is behind the boss
  // and near -1 in front of it; the second is near 1 when both face the same way and near -1 face
  // to face. With the hero at the origin, the boss at (0, 0, 1) and both facing +z, both are 1: a
  // strike from the back.
  const xmathVector bossFwd = row(boss, 2), heroFwd = row(hero, 2);
  *d1 = dot(*dir, bossFwd);
  *d2 = dot(heroFwd, bossFwd);
  return true;
}
// With no slot filled nothing changes, so the previous offer stays on record. The slot index is
// the relation, and miscbossOfferedRelation reads it back later.
void registerOffer(LEVEL_OBJECT* boss, LEVEL_OBJECT* found[4]) {
  if (!found[0] && !found[1] && !found[2] && !found[3]) return;
  for (int i = 0; i < 4; ++i) gStrikeTargetPrevious.targets[i] = found[i];
  gStrikeTargetPrevious.count = gStrikeTargetCount;
  gStrikeTargetPrevious.steps = gStrikeTargetPrevious.autoFinish = gStrikeTargetPrevious.last = 0;
  gStrikeTargetFrontObject = boss;
  gStrikeTargetPosSideObject = gStrikeTargetNegSideObject = nullptr;
  // The front flag and object are used for every relation, even back and side strikes. Which side
  // it really is can be read from gStrikeTargetPrevious alone.
  gStrikeTargetFront = 1;
  gStrikeTargetPosSide = gStrikeTargetNegSide = 0;
  hudSetButtonPromptBit('A');
  ++gStrikeTargetCount;
}
// Clears the live offer but neither the target count nor gStrikeTargetPrevious.
void clearTargets() {
  gStrikeTargetFrontObject = gStrikeTargetPosSideObject = gStrikeTargetNegSideObject = nullptr;
  gStrikeTargetFront = gStrikeTargetPosSide = gStrikeTargetNegSide = 0;
}
}  // namespace

// Returns the lowest filled slot of the last registered offer, or -1 when none has been
// registered. It does not tell whether that offer is still open.
int32_t miscbossOfferedRelation() {
  for (int i = 0; i < 4; ++i)
    if (gStrikeTargetPrevious.targets[i]) return i;
  return -1;
}

void miscbossOfferBossStrike(LEVEL_OBJECT* boss) {
  // Clearing comes first, so a refusal further down leaves no offer standing from an earlier call.
  clearTargets();
  xmathVector dir;
  float d1, d2;
  if (!offerable(boss, &dir, &d1, &d2)) return;
  LEVEL_OBJECT* found[4] = {};
  // The switch chooses between two exclusive cases: from behind, with both facing the same way, or
  // from the front, with the two facing each other. When the position fits the other case, nothing
  // is offered.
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
  // Front and back need a first dot of at least 0.75 in size and the sides at most 0.25, so one
  // call can fill at most one slot; in between nothing is offered.
  if (std::fabs(d2) > 0.25f) {
    if (d1 <= -0.75f) found[BOSS_STRIKE_FRONT] = boss;
    else if (d1 >= 0.75f) found[BOSS_STRIKE_BACK] = boss;
  }
  if (std::fabs(d2) < 0.75f && std::fabs(d1) <= 0.25f) {
    // A negative result means the hero stands on the side that row 0 points to. With the boss at
    // the origin, row 0 along +x and the hero at (1, 0, 0), the direction is (-1, 0, 0) and the
    // dot is -1, which gives the positive side.
    const float d3 = dot(dir, row(boss, 0));
    found[d3 < 0 ? BOSS_STRIKE_POS_SIDE : BOSS_STRIKE_NEG_SIDE] = boss;
  }
  registerOffer(boss, found);
}

// ---- the stun window ----
int32_t miscbossOpenStunWindow(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // Opens the window and resets its clock. bossStunDuration and bossStunHits are not set here, so
  // both must hold their values before miscbossUpdateStunWindow reads them.
  if (!boss || !boss->ai) return 1;
  const int32_t n = gBossPhaseCount;
  // A battle without phases keeps its phase; health at or below 0 (or no maximum) is the last
  // phase, never one past it.
  if (n > 0) {
    int32_t q = 0;
    if (boss->maxHealth > 0 && boss->health > 0) q = int32_t(boss->health / boss->maxHealth * float(n));
    // With three phases, half health gives q = 1 and so phase 1, and 10 percent gives q = 0 and so
    // phase 2. Full health gives q = 3 and phase -1, which the next line lifts to 0.
    int32_t phase = n - q - 1;
    if (phase < 0) phase = 0;
    if (phase > n - 1) phase = n - 1;
    gBossPhase = int8_t(phase);
  }
  // Opening the window does not yet make the boss vulnerable; miscbossUpdateStunWindow does that
  // once the hit counter stands at 0.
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
  // While time is left, the boss becomes vulnerable as soon as the counted hits are used up. When
  // time runs out, both the window and the weakness are closed, whether or not the hits were
  // landed.
  if (a->bossStunElapsed < a->bossStunDuration) {
    if (a->bossStunHits == 0) gBossVulnerable = 1;
  } else {
    a->bossStunOpen = 0;
    gBossVulnerable = 0;
  }
  return 1;
}
int32_t miscbossCountStunHit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // Counts while the window is open and stops at 0, because the update tests for exactly 0.
  if (boss && boss->ai && boss->ai->bossStunOpen && boss->ai->bossStunHits != 0) --boss->ai->bossStunHits;
  return 1;
}
int32_t miscbossIsStunWindowClosed(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // A character without ai counts as not closed, so a transition waiting on this does not fire for
  // it.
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
  // Without a character type record the reward count passed on is 0; the call itself is still
  // made.
  const int32_t count = t ? charTypeI32(t, CT_KILL_REWARD) : 0;
  gBossServices.dogTags(boss, miscbossTypeOf(boss) == 18 ? 3.5f : 2.0f, count);
  // The camera focus, the hero's target and the boss's HUD model are released here, but the saved
  // settings and the boss's global pointer are left for miscbossDestroy.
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
  // The counterpart of the function above: here the release is asked of the grabLink partner
  // instead of the character itself. Steering is freed for the hero even when there is no partner.
  if (LEVEL_OBJECT* linked = c->grabLink; linked && linked->ai) stateAiReleaseGrabbed(linked, nullptr);
  if (c == gPlayerLevelObject) harekSetSteerFree(c);
  return 1;
}
int32_t miscbossRestoreDefaultState(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // Does nothing while the character still has a target; the default state becomes the return
  // state when no target is left.
  if (!c || !c->ai || c->ai->target) return 1;
  c->ai->returnState = &gPlayerDefaultState;
  if (c == gPlayerLevelObject) harekSetSteerFree(c);
  return 1;
}

// ---- the push ----
void miscbossPushCharacter(LEVEL_OBJECT* c, const xmathVector* direction, float scale) {
  if (!c || !c->ai || !direction) return;
  // The push replaces pending motion and does not add to it, so of two pushes before the motion is
  // used the later one counts. The direction is not normalised: its length multiplies with the
  // scale.
  c->ai->pendingMotion[0] = direction->x * scale;
  c->ai->pendingMotion[1] = direction->y * scale;
  c->ai->pendingMotion[2] = direction->z * scale;
  c->ai->pushTimer = 0.2f;
}
void miscbossUpdatePushTimer(LEVEL_OBJECT* c) {
  if (!c || !c->ai) return;
  // Counts down in seconds and stops at exactly 0, so that 0 can stand for "no push running".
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
// While this is nonzero, miscbossAllyStrikeCheck may offer the throw; miscbossAllyStrikeState sets
// it to 0 when the throw is taken.
int32_t gAllyThrowAvailable = 1;

namespace {
constexpr uint32_t kB01 = CST_BLEND_01;
constexpr uint32_t cbm(uint16_t i, bool negate = false) { return csCond(CSCOND_CALLBACK, i, negate); }
// The grab states carry bit 0 on top of the ally's bit. The strike check refuses an ally whose
// state has it, so no new throw is offered during one.
constexpr uint64_t kAlly = csBit(13), kAllyGrab = csBit(13) | csBit(0);
// Set on entering the intro and cleared on leaving it. Bit 10 is also among the flags the strike
// check refuses, so the ally cannot be used during its intro.
constexpr uint32_t F2_ALLY_HIDDEN = (1u << 3) | (1u << 4) | (1u << 10);

// The states and their transitions point at each other, so the states are declared ahead of the
// tables that name them.
extern const CONTROL_STATE sAllyIdle, sAllyBeckon, sAllyThrow, sAllyLetGo, sEmpty22, sEmpty23, sStand25, sStart28,
    sStart31;
// Whenever the first entry holds, the second holds too, since it asks for less. The beckon
// therefore has to stay ahead of the idle.
const CONTROL_TRANSITION tAllyIntro[] = {
    {&sAllyBeckon, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED), cbm(C_miscbossAllyMayBeckon)}, {}},
    {&sAllyIdle, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
const CONTROL_TRANSITION tAllyIdle[] = {{&sAllyBeckon, CS_TARGET_STATE, 0, kB01,
                                         {csCond(CSCOND_BACKGROUND_ANIM_LOOPED), cbm(C_miscbossAllyMayBeckon),
                                          csCond(CSCOND_RANDOM, 256)},
                                         {}}};
const CONTROL_TRANSITION tToAllyIdle[] = {{&sAllyIdle, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
// The throw is a chain in which each state leaves when its animation ends: grab, throw, let go,
// then idle again. The chain starts from miscbossAllyTakeHero, not from a transition in these
// tables.
const CONTROL_TRANSITION tAllyGrab[] = {{&sAllyThrow, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
const CONTROL_TRANSITION tAllyThrow[] = {{&sAllyLetGo, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
// A placeholder goes back into its own state each time its animation loops, so it never leaves it
// by this table.
const CONTROL_TRANSITION t22[] = {{&sEmpty22, CS_TARGET_STATE, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED)}, {}}};
const CONTROL_TRANSITION t23[] = {{&sEmpty23, CS_TARGET_STATE, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED)}, {}}};
// Type 25 holds its pose: its one transition names no target.
const CONTROL_TRANSITION t25[] = {{nullptr, CS_TARGET_STATE, 0, kB01, {}, {}}};
// No state is named because the target kind asks for the return state. Type 28 leaves its start
// state when its target comes within 0.9, type 31 when its start animation has looped.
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
  // Each variant starts as a copy of the first soldier definition and differs just in the fields
  // set below. The copy is made once, when the table is initialised, so later changes to
  // gSoldierDefs[0] do not reach it. Without reaction, both the hit reaction and the voice are
  // dropped.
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
      // Type 25 keeps every capability bit but bit 2, while the other two variants keep them all.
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
    // The hero leaves the intro without a target in both places that hold one: the value set
    // through harekSetTarget and the ai's own field.
    harekSetTarget(gPlayerLevelObject, nullptr);
    if (gPlayerLevelObject->ai) gPlayerLevelObject->ai->target = nullptr;
  }
  return 1;
}
int32_t miscbossAllyMayBeckon(LEVEL_OBJECT* ally, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (!placed(ally) || !placed(h)) return 0;
  // The ally beckons a hero it can see who is more than 5.0 away, and not while reward pickups are
  // still lying about. The last rule also holds for the throw offer.
  return suppIsInFieldOfView(ally, h) && suppApproxDistance(ally, h) > 5.0f && strikesCountRewardPickups() == 0;
}
int32_t miscbossAllyFaceBoss(LEVEL_OBJECT* ally, const CONTROL_STATE*) {
  if (!placed(ally) || !placed(gBrontavex)) return 1;
  // The turn call returns a step, not a heading, so it is added to the present heading and wrapped
  // back into the angle range.
  ally->ai->heading = xmathWrapAngle(
      ally->ai->heading + controlStateTurnTowardsTarget(ally, gBrontavex, ally->ai->turnSpeedMax, ally->ai->turnSpeedAccel, nullptr));
  return 1;
}
void miscbossAllyStrikeCheck(LEVEL_OBJECT* ally) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  // This check does its own tests instead of using offerable(), because the ally is no opponent:
  // there are no phases or guard, but the throw must be available and no reward pickups left.
  if (gPendrathAlly && strikesCountRewardPickups() == 0 && gAllyThrowAvailable && placed(ally) && placed(h) &&
      ally->objClass == 0 && !(ally->flags & ((1u << 2) | (1u << 10) | (1u << 24))) && ally != h &&
      !(stateFlagsOf(ally) & csBit(0)) && suppApproxDistance(ally, h) <= 2.0f) {
    const xmathVector a = at(ally), p = at(h);
    xmathVector d{a.x - p.x, a.y - p.y, a.z - p.z};
    const float len = std::sqrt(dot(d, d));
    if (len > 1e-6f) {
      d = {d.x / len, d.y / len, d.z / len};
      const xmathVector af = row(ally, 2), hf = row(h, 2);
      // The ally has to face the hero within about 37 degrees (-0.8), while the hero's facing may
      // be up to 60 degrees off directly opposite (-0.5).
      if (dot(d, af) <= -0.8f && dot(hf, af) < -0.5f) gStrikeTargetFront = 1, gStrikeTargetFrontObject = ally;
    }
  }
  // This stands outside the test above on purpose of its effect: a front target already set by
  // other code is prompted and counted here as well.
  if (gStrikeTargetFront) {
    hudSetButtonPromptBit('A');
    ++gStrikeTargetCount;
  }
}
const CONTROL_STATE* miscbossAllyStrikeState(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  if (!gStrikeTargetFront) return nullptr;
  // Asking for the state uses up the throw, so this must be called just when the returned state is
  // going to be entered.
  gAllyThrowAvailable = 0;
  return &harekBrontavexSeq9803;
}
// The hero's throw state puts the ally into its grab.
void miscbossAllyTakeHero(LEVEL_OBJECT* hero) {
  // The test of the current state keeps a repeated call from restarting the grab and its
  // animation.
  if (placed(gPendrathAlly) && gPendrathAlly->ai->currentState != &miscbossAllyGrabState && hero)
    controlStateSet(gPendrathAlly, &miscbossAllyGrabState, kB01);
}
int32_t miscbossAllyGrabHero(LEVEL_OBJECT* ally, const CONTROL_STATE*) {
  gBossServices.sound(ally, "allythrow");
  // The grab is skipped when the hero is already linked to this ally, so the hero's state is not
  // entered a second time.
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
    // The release is made in both directions, so it does not matter which of the two is recorded
    // as the holder.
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
  // Returns false without a target, so type 28 stays in its start state until it has one. The
  // character itself is not checked for null.
  return c->ai && c->ai->target && c->ai->target->sceneObject && suppApproxDistance(c, c->ai->target) <= 0.9f;
}

// ---- the soldier variants' attacks ----
namespace {
constexpr uint64_t kOnce = csBit(8);
extern const CONTROL_STATE sFast12004;
const CONTROL_TRANSITION tAttackEnd[] = {{&soldierReturnBranch, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
// The quick combination: attack 12002 plays at three times the speed and, when it loops, passes
// into 12004. If it ends instead, the soldier goes back to its usual branch.
const CONTROL_TRANSITION tFast[] = {{&sFast12004, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED)}, {}},
                                    {&soldierReturnBranch, CS_TARGET_STATE, 0, kB01, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)}, {}}};
// The count of transitions is taken with sizeof, so the last argument has to be an array; a
// pointer would give a wrong count.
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
// The remainder is at most 32766, so the result runs from 0 up to just below 1.
float pickFraction() { return float(effectsRandom() % 32767) / 32767.0f; }
}  // namespace

const CONTROL_STATE* miscbossPickBrawlerMove(LEVEL_OBJECT*) {
  // About one pick in ten is the fast combination; the rest is split evenly, about 45 percent for
  // each of the two single attacks.
  if (pickFraction() <= 0.1f) return &sFast12002;
  return (effectsRandom() & 1) ? &sAttack12003 : &sAttack12004;
}
const CONTROL_STATE* miscbossPickArmedMove(LEVEL_OBJECT*) {
  const float r = pickFraction();
  // Splits the range in thirds: up to 0.33 is 12010, above 0.66 is 12006 and between them 12012.
  if (r <= 0.33f) return &sAttack12010;
  return r > 0.66f ? &sAttack12006 : &sAttack12012;
}
const CONTROL_STATE* miscbossPickSoldierMove(LEVEL_OBJECT* c) {
  if (!c || !c->ai) return nullptr;
  if (miscbossIsType28(c, nullptr)) return miscbossPickBrawlerMove(c);
  // A type 31 soldier without a carried weapon falls through to null, as does any type other than
  // 28 and 31. Callers must be ready for null, which means there is no special move.
  if (miscbossIsType31(c, nullptr) && c->ai->carriedWeapon) return miscbossPickArmedMove(c);
  return nullptr;
}

// ---- the void droids' strike offer ----
void miscbossOfferStrikeAs(LEVEL_OBJECT* boss, int32_t relation) {
  // No distance, facing or phase is tested here: the caller has already decided the relation. A
  // relation outside 0 to 3 or a null boss still clears the old offer.
  clearTargets();
  if (!boss || relation < 0 || relation > 3) return;
  LEVEL_OBJECT* found[4] = {};
  found[relation] = boss;
  registerOffer(boss, found);
}

// ---- the piloted void droid ----
REMOTE_DROID* gRemoteDroid = nullptr;
// The machine gun's weapon record. It has to be found before droidClip or droidTryShot reads it,
// so the creation code looks it up first.
const uint8_t* gRemoteDroidGun = nullptr;
LEVEL_OBJECT* miscbossRemoteDroidObject() { return gRemoteDroid && gRemoteDroid->alive ? gRemoteDroid->droid : nullptr; }
#include <cstdio>
#include <cstring>
#include "ai/weaponneeds.h"
#include "ai/weapons.h"
#include "collision/los.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "level/guns.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/text.h"
#include "render/xbprim.h"
#include "core/platform/vyx/pcwin.h"
#include "core/xbinput.h"
#include "core/main.h"
#include "frontend/hud.h"

namespace {
constexpr float kDroidPi = 3.14159265358979f;
constexpr float kDroidTwoPi = 6.28318530717959f;
constexpr float kDroidDegree = kDroidTwoPi / 360.0f;
constexpr float kDroidHealth = 6000.0f;
constexpr float kCameraHeight = 1.9f;
constexpr uint64_t kFireButton = 1ull << 29, kChargeButton = 1ull << 28;
// The gun bone (the machine gun's muzzle) and the bones of the model the pilot's view never shows.
constexpr int32_t kGunBone = 15;
constexpr int32_t kHiddenBones[11] = {7, 9, 15, 17, 23, 25, 30, 31, 36, 37, 38};
// The view: the screen, the depth of its sprites and its colours (red in the low byte).
constexpr int32_t kScreenW = 640, kScreenH = 480, kViewDepth = 100;
// Packs red in the low byte and alpha in the high one: (0x40, 0xff, 0x40, 0xc0) gives 0xC040FF40.
constexpr uint32_t rgbaWord(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
// The fallback texts for ids 504 to 518, indexed by id - 504, so the order must not change. Entry
// 9, id 513, is used as a format string and needs its three float conversions.
const char* const kDroidTexts[15] = {
    "\nVoiddroid BIOS 3.1 bootsequence:\t \n > core diagnostic... ok\t \n > servo diagnostic... ok\t \n > "
    "sensor-array diagnostic... ok\t \n > kessamer diagnostic... ok\t \n > memory integrity... ok\t \n > comms "
    "uplink... ok",
    "\nLoading /bin/command.com\t \nLoading /bin/curse/velmor.lib\t \nLoading /bin/figurestream.lib\t \nLoading "
    "/bin/d3d8.lib\t \nLoading /bin/bsod.lib\t \nLoading /bin/ada.lib\t \nLoading /bin/forth.lib\t \nLoading "
    "/bin/fifth.lib\t \nLoading zxbasic.lib",
    "\nListing primary tasks:\t \n > repress mutant threat\t \n > secure area\t \n > upload containment protocols",
    "\nBOOT SEQUENCE COMPLETED OK\t \nSwitching to direct-control mode\t \nReady\t \n",
    "Shield",
    "\n***SHUTDOWN IMMINENT***\n",
    "\n***SAFETY LOCKOUT TRIGGERED***",
    "\n***SAFE THERMAL RANGE EXCEEDED***",
    "\n > Thermal safety lock released",
    "\n > fire_plasma(%.3f,%.3f,%.3f);",
    "\n > init_plasmacharge();",
    "\n > reload_mg()",
    "\n > lockon(\"",
    "\n > TARGET LOST",
    "\n > OUT OF CONTROL RANGE",
};
float droidClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
xmathVector droidPos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
int16_t droidClip() { return Weapon_ReadRecord(gRemoteDroidGun).shotsPerBurst; }
void droidQueue(int32_t id) { miscbossRemoteDroidConsolePrint(miscbossRemoteDroidText(id)); }
// The camera's point and the aim direction (Euler aim angles with the droid's yaw added).
xmathVector droidCameraPoint(const REMOTE_DROID* d) {
  return {d->position.x + d->cameraOffset.x, d->position.y + d->cameraOffset.y + kCameraHeight,
          d->position.z + d->cameraOffset.z};
}
xmathVector droidAimAxis(const REMOTE_DROID* d) {
  // The droid's yaw is added to the aim, so the aim angles are relative to the body. Pitch is
  // positive downwards: with pitch and yaw 0 the axis is (0, 0, 1), and a small positive pitch
  // makes y negative.
  const float pitch = d->aimAngles[0], yaw = d->aimAngles[1] + d->yaw;
  return {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}
// Along the axis from the camera: the nearest object hit, else the room geometry, else 50 m on.
xmathVector droidAimPoint(const REMOTE_DROID* d, const xmathVector& axis) {
  const xmathVector from = droidCameraPoint(d);
  const xmathVector to{from.x + axis.x * 1000.0f, from.y + axis.y * 1000.0f, from.z + axis.z * 1000.0f};
  const int32_t room = levelObjectRoom(d->droid);
  // An object hit is returned before the room geometry is tested at all; the geometry decides when
  // no object was hit.
  if (const LOS_OBJECT_HIT* h = losFindNearestObjectHit(d->droid, nullptr, room, &from, &to, 1, 0.1f); h && h->object)
    return h->point;
  if (const LOS_RESULT* r = losTestRoomGeometry(&from, room, &to, nullptr, 0.0f, 0); r && r->code && r->hitPoint)
    return *r->hitPoint;
  return {from.x + axis.x * 50.0f, from.y + axis.y * 50.0f, from.z + axis.z * 50.0f};
}
// Looks a mount up by exact name. When it returns false, out is untouched, so a caller that wants
// a fallback puts it there first.
bool droidMount(const LEVEL_OBJECT* o, const char* name, xmathVector* out) {
  SCENE_OBJECT* so = o->sceneObject;
  if (!so || !so->model) return false;
  for (uint32_t i = 0; i < modelMountCount(so->model); ++i) {
    const MODEL_MOUNT mp = modelMount(so->model, i);
    if (!mp.name || std::strcmp(mp.name, name) != 0) continue;
    const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
    const bool boneOk = bones && mp.bone >= 0 && uint32_t(mp.bone) < so->model->boneCount();
    // Without a valid bone matrix the offset is applied to the object's placement instead, so the
    // mount still gives a usable point.
    const xmathMatrix& m = boneOk ? bones[mp.bone] : so->placement[gMatrixBuffer & 1];
    xmathVector p;
    xmathTransformPoint(&m, &mp.offset, &p);
    *out = p;
    return true;
  }
  return false;
}
void droidFireGun(REMOTE_DROID* d) {
  SCENE_OBJECT* so = d->droid->sceneObject;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  const bool haveBone = bones && so->model && so->model->boneCount() > 15;
  const xmathMatrix& b = haveBone ? bones[15] : so->placement[gMatrixBuffer & 1];
  const xmathVector muzzle{b.m[12], b.m[13], b.m[14]};
  // The barrel points against row 1 of the gun bone, hence the minus signs.
  const xmathVector axis{-b.m[4], -b.m[5], -b.m[6]};
  const xmathVector aim = droidAimPoint(d, droidAimAxis(d));
  xmathVector dir{aim.x - muzzle.x, aim.y - muzzle.y, aim.z - muzzle.z};
  // An aim point less than 5.0 from the muzzle would pull the shot sharply sideways or back, so
  // the gun then fires straight along its barrel.
  if (std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z) < 5.0f) dir = axis;
  // Each axis gets a random shift from -0.025 to just under 0.025. It is added before normalising,
  // so it weighs less on a long vector: at length 5.0 the largest shift on one axis is 0.005 of
  // the direction.
  dir.x += float(effectsRandom() % 1000) * 0.00005f - 0.025f;
  dir.y += float(effectsRandom() % 1000) * 0.00005f - 0.025f;
  dir.z += float(effectsRandom() % 1000) * 0.00005f - 0.025f;
  const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (l > 1e-6f) dir = {dir.x / l, dir.y / l, dir.z / l};
  // The shot starts 0.1 behind the muzzle, while the drawn streaks run from the muzzle itself to
  // 50.0 ahead.
  const xmathVector at{muzzle.x - 0.1f * dir.x, muzzle.y - 0.1f * dir.y, muzzle.z - 0.1f * dir.z};
  WepTypes_FirePlayerDroidGun(&at, &dir, levelObjectRoom(d->droid), d->droid);
  const xmathVector tracerEnd{muzzle.x + 50.0f * dir.x, muzzle.y + 50.0f * dir.y, muzzle.z + 50.0f * dir.z};
  gunDrawSparkStreaks(&muzzle, &tracerEnd, 8);
  const xmathVector offset{0, 0, 0};
  effectsMuzzleFlash(so, &offset, &b, 1.0f);
}
void droidFirePlasma(REMOTE_DROID* d) {
  if (gGameFlags & (1u << 3)) return;
  // Sets the droid's own position as the starting point, which stays in use when the model has no
  // FLAME mount.
  xmathVector muzzle = droidPos(d->droid);
  droidMount(d->droid, "FLAME", &muzzle);
  // A locked target keeps the point that droidLockOn tracked; without one, the shot goes where the
  // pilot is aiming at this moment.
  if (!d->lockTarget) d->lockPoint = droidAimPoint(d, droidAimAxis(d));
  xmathVector dir{d->lockPoint.x - muzzle.x, d->lockPoint.y - muzzle.y, d->lockPoint.z - muzzle.z};
  const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  dir = l > 1e-6f ? xmathVector{dir.x / l, dir.y / l, dir.z / l} : xmathVector{0, 0, 1};
  char text[96];
  std::snprintf(text, sizeof text, miscbossRemoteDroidText(513), double(dir.x), double(dir.y), double(dir.z));
  miscbossRemoteDroidConsolePrint(text);
  WepTypes_FirePlasmaBall(&muzzle, &dir, levelObjectRoom(d->droid), d->droid);
}
// With held false no new target is looked for, but a lock already made is still followed and can
// still be lost. The firing state relies on this between the release of the button and the shot.
void droidLockOn(REMOTE_DROID* d, bool held) {
  if (held) {
    const xmathVector from = droidCameraPoint(d), axis = droidAimAxis(d);
    const xmathVector to{from.x + axis.x * 1000.0f, from.y + axis.y * 1000.0f, from.z + axis.z * 1000.0f};
    const LOS_OBJECT_HIT* h = losFindNearestObjectHit(d->droid, nullptr, levelObjectRoom(d->droid), &from, &to, 24, 0.35f);
    // Sweeping over the object already locked changes nothing, so its lock time keeps running and
    // the text is not queued again.
    if (h && h->object && h->object != d->lockTarget) {
      d->lockTarget = h->object;
      d->lockTime = 0;
      droidQueue(516);
      if (h->object->objClass == 0) {
        const char* n = gStateAiCharacterName ? gStateAiCharacterName(h->object) : nullptr;
        if (n) miscbossRemoteDroidConsolePrint(n);
        miscbossRemoteDroidConsolePrint("\");");
      }
    }
  }
  if (d->lockTarget && (d->lockTarget->stateFlags & (1u << 24))) d->lockTarget = nullptr;
  if (d->lockTarget && d->lockTarget->sceneObject) {
    float box[6];
    if (losGetObjectBox(d->lockTarget->sceneObject, 0.0f, box, 1))
      d->lockPoint = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    else d->lockPoint = droidPos(d->lockTarget);
    if (d->lockTarget->kind == 24) d->lockPoint.y -= 1.0f;
    const xmathVector f{std::sin(d->yaw), 0, std::cos(d->yaw)};
    const xmathVector to{d->lockPoint.x - d->position.x, d->lockPoint.y - d->position.y, d->lockPoint.z - d->position.z};
    // The lock is lost when the target's point lies behind the body. The test uses the droid's yaw
    // alone, so looking away with the aim does not break a lock.
    if (to.x * f.x + to.y * f.y + to.z * f.z < 0) {
      d->lockTarget = nullptr;
      droidQueue(517);
    }
  }
  // Seconds since the lock was made, or 0 without one; the draw uses it to fade the marker in.
  d->lockTime = d->lockTarget ? d->lockTime + gFrameTime : 0.0f;
}
void droidSteerGun(REMOTE_DROID* d, bool rest) {
  static const float kRest[3] = {0.2f, 0, 0};
  // Closes a fifth of the gap on each call, whatever the frame time. From 0 towards 0.2 the angle
  // goes 0.04, 0.072 and so on. At rest the gun returns to a fixed pose instead of following the
  // aim.
  for (int i = 0; i < 3; ++i) d->gunAngles[i] += 0.2f * ((rest ? kRest[i] : d->aimAngles[i]) - d->gunAngles[i]);
}
bool droidAnimEnded(const REMOTE_DROID* d) {
  // No animation counts as ended, so a weapon state waiting on one that failed to start moves on
  // instead of hanging.
  return d->weaponAnim < 0 || !objectIsAnimationPlaying(d->droid->sceneObject, uint32_t(d->weaponAnim));
}
float droidAnimFraction(const REMOTE_DROID* d) {
  const ANIM_INSTANCE* a = d->weaponAnim >= 0 ? objectFindAnimationInstance(d->droid->sceneObject, uint32_t(d->weaponAnim)) : nullptr;
  // Reports a missing or finished animation as fully played, so the plasma state still reaches its
  // firing point.
  if (!a || !a->animation || droidAnimEnded(d)) return 1.0f;
  const float total = animDuration(a->animation);
  return total > 0 ? a->time / total : 1.0f;
}
void droidStartAnim(REMOTE_DROID* d, uint32_t anim, uint32_t flags) {
  const uint32_t id = objectStartAnimation(d->droid->sceneObject, anim, flags);
  // The start call's id 0 means no animation and is stored as -1, the value the other helpers test
  // for.
  d->weaponAnim = id ? int32_t(id) : -1;
}
void droidStopAnim(REMOTE_DROID* d) {
  if (d->weaponAnim >= 0) objectStopAnimation(d->droid->sceneObject, uint32_t(d->weaponAnim), 0x10);
  d->weaponAnim = -1;
}
void droidTryShot(REMOTE_DROID* d) {
  // The rate of fire becomes a chance per call: a rate of 30 fires on about half of the calls and
  // one of 60 or more on each. An empty magazine refuses as well.
  const float r = float(std::rand() % 32767) / 32767.0f;
  if (r > Weapon_ReadRecord(gRemoteDroidGun).rateOfFire / 60.0f || d->ammo <= 0) return;
  droidFireGun(d);
  --d->ammo;
  // A shot on each frame adds 1.25 a second while cooling takes away 0.2, so a cold gun passes 1.0
  // after a little under a second of steady hits on that chance.
  d->heat += 1.25f * gFrameTime;
}
void droidEnd(REMOTE_DROID* d) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  // Control goes back to the hero, at the place and room saved on creation, before the droid is
  // destroyed. The record is deleted further down, so neither this function nor its caller may use
  // d after that.
  levelObjectHeroReleaseControl(&d->heroMatrix, d->heroRoom);
  if (h) h->stateFlags &= ~(1u << 21);
  if (d->droid) levelObjectDestroy(d->droid);
  d->alive = 0;
  delete d;
  gRemoteDroid = nullptr;
  inputSetStickAngleFilter(gameCamStickAngleToTurn);
  // Comes last, once the droid is gone and the stick filter is back, so the hero starts its
  // default state already under normal control.
  if (h && h->ai && h->ai->stateDef && h->ai->stateDef->defaultState) controlStateSet(h, h->ai->stateDef->defaultState, 0);
}
// The eleven bones the pilot never sees: the scene shows a bone while its word has BONE_VISIBLE,
// so every other bone keeps it and these lose it.
void droidHideBones(SCENE_OBJECT* so) {
  if (!so || !so->model || !so->boneWords) return;
  const uint32_t n = so->model->boneCount();
  for (uint32_t b = 0; b < n; ++b) so->boneWords[b] |= BONE_VISIBLE;
  // The bone numbers are fixed, so each is checked against the count: a model with fewer bones
  // just hides those it has.
  for (int32_t b : kHiddenBones)
    if (uint32_t(b) < n) so->boneWords[b] &= ~BONE_VISIBLE;
}
// The render camera at the droid's eye, 1.9 above it, turned by the droid's yaw and half the aim
// (the game camera leaves its object alone while a mount drives the view).
void droidPlaceCamera(const REMOTE_DROID* d) {
  CAMERA* c = gCurrentCamera;
  if (!c || !c->object) return;
  // The camera angles are half the aim angles, so the view follows the aim at half its swing and
  // the aiming mark moves across the screen.
  const float pitch = d->cameraAngles[0], yaw = d->cameraAngles[1] + d->yaw;
  const xmathVector f{std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  const xmathVector r{std::cos(yaw), 0, -std::sin(yaw)};
  // Up is forward cross right. With no pitch or yaw, forward (0, 0, 1) and right (1, 0, 0) give
  // (0, 1, 0).
  const xmathVector u{f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
  const xmathVector eye = droidCameraPoint(d);
  xmathMatrix m{};
  m.m[0] = r.x, m.m[1] = r.y, m.m[2] = r.z;
  m.m[4] = u.x, m.m[5] = u.y, m.m[6] = u.z;
  m.m[8] = f.x, m.m[9] = f.y, m.m[10] = f.z;
  m.m[12] = eye.x, m.m[13] = eye.y, m.m[14] = eye.z, m.m[15] = 1;
  SCENE_OBJECT* so = c->object;
  // Both matrix buffers get the same placement, so whichever is read next shows the new view and
  // not last frame's.
  so->placement[0] = so->placement[1] = m;
  so->poseDirty[0] = so->poseDirty[1] = 1;
}
// A point of the world on the screen of the render camera (false behind it).
bool droidOnScreen(const xmathVector& p, float* x, float* y) {
  const CAMERA* c = gCurrentCamera;
  if (!c) return false;
  const float in[4] = {p.x, p.y, p.z, 1.0f};
  const float* m = c->frame[gPrevMatrixBuffer & 1].worldToScreen.m;
  float out[4];
  for (int k = 0; k < 4; ++k) out[k] = in[0] * m[k] + in[1] * m[4 + k] + in[2] * m[8 + k] + in[3] * m[12 + k];
  // A point with w at or below 0 is behind the camera, and the negated test also turns away a w
  // that is not a number. Past it, a result of (2048, 2048) with w = 1 lands at 320, 240, the
  // middle of the screen.
  if (!(out[3] > 0)) return false;
  // The projection's 4096-unit space holds the 512 x 448 viewport at (1792, 1824), its y rising
  // up the view; the view's sprites are laid out on the 640 x 480 screen from its top.
  *x = (out[0] / out[3] - 1792.0f) * (float(kScreenW) / 512.0f);
  *y = (1824.0f + 448.0f - out[1] / out[3]) * (float(kScreenH) / 448.0f);
  // Far off the screen (or no projection at all) draws nothing.
  return std::fabs(*x) < 1e5f && std::fabs(*y) < 1e5f;
}
void droidSprite(int32_t id, float x, float y, float w, float h, uint32_t colour) {
  add_prim_sprite(nullptr, id, int32_t(x), int32_t(y), kViewDepth, int32_t(w), int32_t(h), colour, 1.0f, 0, 0);
}
// Green to red by a fraction (0 green, 1 red).
uint32_t droidGreenToRed(float f, uint32_t alpha) {
  // Red rises as green falls by the same amount: 0 gives red 0x40 and green 0xff, 1 gives the
  // reverse, and 0.5 gives 159 for both.
  f = droidClamp(f, 0, 1);
  return rgbaWord(uint32_t(0x40 + f * (0xff - 0x40)), uint32_t(0xff - f * (0xff - 0x40)), 0x40, alpha);
}
}  // namespace

// The stick's aiming point, from -1 to 1 on both axes. It stays where the stick left it, so a
// centred stick holds the aim.
float gRemoteDroidAimCursor[2] = {0, 0};

void miscbossRemoteDroidGunBone(SCENE_OBJECT* object, ANIM_INSTANCE* instance, uint32_t phase, float) {
  // Acts in phase 1 alone. The next test leaves any scene object but the live droid's untouched.
  if (phase != 1 || !instance || !object || !object->model) return;
  const REMOTE_DROID* d = gRemoteDroid;
  if (!d || d->droid != object->levelObject || uint32_t(kGunBone) >= object->model->boneCount()) return;
  xmathMatrix m;
  // The gun bone is turned by half a turn about one axis, with pitch and yaw negated, to bring
  // gunAngles into the bone's own frame.
  xmathEulerToRotationMatrix(&m, kDroidPi, -d->gunAngles[0], -d->gunAngles[1]);
  xmathQuaternion q;
  xmathMatrixToQuaternion(&m, &q, nullptr);
  objectSetIKBoneOrientationRelative(object, instance, kGunBone, &q);
}

const char* miscbossRemoteDroidText(int32_t id) {
  // Outside 504 to 518 the fallback array would be read out of bounds. Inside it, the loaded text
  // table wins when it has a non-empty entry.
  if (id < 504 || id > 518) return "";
  const char* t = gTextTable ? gTextTable[id] : nullptr;
  return t && *t ? t : kDroidTexts[id - 504];
}

LEVEL_OBJECT* miscbossCreateRemoteDroid(SCENE_OBJECT* placeholder, int32_t room) {
  if (!placeholder) {
    stateAiRefuse(__FILE__, __LINE__, "Need void droid as placeholder");
    return nullptr;
  }
  if (gRemoteDroid) {
    // A second droid would lose the first's record and its hero.
    stateAiRefuse(__FILE__, __LINE__, "A controllable void droid runs already");
    return nullptr;
  }
  gRemoteDroidGun = Weapon_FindRecord("VOID_DROID_MACHINE_GUN");
  MODEL* model = Mission_GetModel("droid_homepose.mdl", 2, 0);
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (!model || !h || !h->sceneObject) {
    stateAiRefuse(__FILE__, __LINE__, "Controllable void droid: no model or no hero");
    return nullptr;
  }
  // The placeholder gives the starting placement and is not removed here.
  const xmathMatrix m = placeholder->placement[gMatrixBuffer & 1];
  LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, model, &m, 0, room, 0);
  if (!o || !o->sceneObject) return nullptr;
  o->objClass = 3;
  o->kind = 24;
  o->sceneObject->flags = (o->sceneObject->flags & ~0x80u) | 0x400u | 0x80000000u;
  o->behaviourFlags |= 1u << 6;
  o->typeFlags |= 1u << 29;
  // With this flag cleared, the update does not depend on the droid being seen; the pilot sits
  // inside it, so the view cannot be relied on to keep it running.
  o->flags &= ~LOBJ_UPDATE_WHEN_SEEN;
  // The record belongs to gRemoteDroid from here on and is freed by droidEnd when the droid dies,
  // or by miscbossRemoteDroidClear between missions.
  REMOTE_DROID* d = new REMOTE_DROID{};
  d->droid = o;
  d->alive = 1;
  // The hero's place and room are kept now because control moves to the droid below; droidEnd
  // gives them back.
  d->heroMatrix = h->sceneObject->placement[gMatrixBuffer & 1];
  d->heroRoom = levelObjectRoom(h);
  const uint32_t idle = objectStartAnimation(o->sceneObject, 10016, 129);
  d->idleAnim = idle ? int32_t(idle) : -1;
  d->position = {m.m[12], m.m[13], m.m[14]};
  d->yaw = 1.5f * kDroidPi;
  d->aimEase = 0.1f;
  d->ammo = droidClip();
  d->weaponState = 1;
  // Must be set before the texts are queued below, since the console functions write through this
  // pointer and do nothing while it is null.
  gRemoteDroid = d;
  // A new droid's aim starts at the middle of the view.
  gRemoteDroidAimCursor[0] = gRemoteDroidAimCursor[1] = 0;
  const uint32_t gun = objectStartCustomAnimation(o->sceneObject, miscbossRemoteDroidGunBone, 0, 8);
  d->gunAnimId = gun ? int32_t(gun) : -1;
  levelObjectSetUpdateFunction(o, miscbossRemoteDroidUpdate);
  // Queues the four start-up texts, 504 to 507. They appear one character per update, not at once.
  for (int32_t id = 504; id <= 507; ++id) droidQueue(id);
  if (gCurrentCamera) cameraSetFieldOfView(gCurrentCamera, 145.0f);
  levelObjectHeroTakeControl(o->sceneObject, nullptr, 0x40000000u, 4, 1, 0, uint32_t(kDroidHealth));
  h->stateFlags |= 1u << 21;
  // The stick goes unfiltered while the droid is driven; droidEnd installs the hero's filter
  // again.
  inputSetStickAngleFilter(nullptr);
  return o;
}

void miscbossRemoteDroidStartDying(float seconds) {
  REMOTE_DROID* d = gRemoteDroid;
  if (!d) return;
  // Nothing is destroyed yet: the update counts the timer down and ends the droid when it runs
  // out. Another call while dying sets the timer afresh and queues both messages again.
  d->dying = 1;
  d->dyingTimer = seconds;
  d->flashTimer = 0;
  droidQueue(509);
  droidQueue(518);
}
void miscbossRemoteDroidFlash() {
  // The flash starts at 1.0 and fades in the draw. A dying droid takes no new flash.
  if (gRemoteDroid && !gRemoteDroid->dying) gRemoteDroid->flashTimer = 1.0f;
}
// The weapons' names for the flash and the end.
void VoidDroid_FlashHit() { miscbossRemoteDroidFlash(); }
void VoidDroid_Destroy(float seconds) { miscbossRemoteDroidStartDying(seconds); }
int32_t VoidDroid_IsDying() { return gRemoteDroid && gRemoteDroid->dying ? 1 : 0; }

void miscbossRemoteDroidConsolePrint(const char* text) {
  REMOTE_DROID* d = gRemoteDroid;
  if (!d || !text) return;
  for (const char* c = text; *c; ++c) {
    const int32_t next = (d->ringWrite + 1) % 1024;
    // One slot of the ring stays empty, because equal read and write positions mean "nothing
    // queued". It holds 1023 characters, and the rest of a text that does not fit is dropped.
    if (next == d->ringRead) return;
    d->consoleRing[d->ringWrite] = *c;
    d->ringWrite = next;
  }
}
void miscbossRemoteDroidConsoleStep() {
  REMOTE_DROID* d = gRemoteDroid;
  if (!d || d->ringRead == d->ringWrite) return;
  const char c = d->consoleRing[d->ringRead];
  d->ringRead = (d->ringRead + 1) % 1024;
  if (c == '\n') {
    d->consoleLines[d->consoleLine][0] = 0;
    d->consoleLine = (d->consoleLine + 1) % 3;
    return;
  }
  char* line = d->consoleLines[(d->consoleLine + 2) % 3];
  const size_t n = std::strlen(line);
  // A line takes 47 characters and its end mark; further ones are read from the ring but not
  // shown.
  if (n < 47) line[n] = c, line[n + 1] = 0;
}

void miscbossRemoteDroidTurn(float t) {
  REMOTE_DROID* d = gRemoteDroid;
  if (!d) return;
  d->turnTime = t == 0 ? 0.0f : d->turnTime + gFrameTime;
  // The speed moves towards twice the stick value by at most 0.1 a call, so full turn from rest
  // takes 20 calls.
  d->turnSpeed += droidClamp(2.0f * t - d->turnSpeed, -0.1f, 0.1f);
  d->yaw -= gFrameTime * d->turnSpeed;
  d->yaw = std::fmod(d->yaw, kDroidTwoPi);
  // fmod keeps the sign of its input, so a negative yaw is moved up by a full turn to keep it
  // within 0 to two pi.
  if (d->yaw < 0) d->yaw += kDroidTwoPi;
}
void miscbossRemoteDroidMove(float f) {
  REMOTE_DROID* d = gRemoteDroid;
  if (!d) return;
  // Stick values below 0.4 in size count as centred, since 0.4 squared is 0.16. The droid still
  // slows down gradually because the speed below eases towards 0.
  if (f * f < 0.16f) f = 0, d->moveTime = 0;
  else d->moveTime += gFrameTime;
  d->cameraOffset = {0, 0, 0};
  d->moveSpeed += droidClamp(2.5f * f - d->moveSpeed, -0.15f, 0.15f);
  const float dx = std::sin(d->yaw) * d->moveSpeed * gFrameTime, dz = std::cos(d->yaw) * d->moveSpeed * gFrameTime;
  // The step changes just the record's position; the update writes it into the scene object's
  // placement afterwards.
  d->position.x += dx;
  d->position.z += dz;
  collisionReduceClearance(d->droid, std::sqrt(dx * dx + dz * dz));
}
void miscbossRemoteDroidAim(float x, float y) {
  REMOTE_DROID* d = gRemoteDroid;
  if (!d) return;
  const float l = std::sqrt(x * x + y * y);
  // Cuts a diagonal stick back to length 1, so corners do not aim further than the straight
  // directions.
  if (l > 1.0f) x /= l, y /= l;
  // The mouse, moved since the last aim key: its frames aim at once, the others change nothing.
  const uint32_t mouseFrame = pc_get_mouse_move_frame();
  if (mouseFrame > gLastCameraInputFrame) {
    if (mouseFrame != gPresentCount) return;
    // A full deflection of 1 is 50 degrees of pitch around a resting pitch of 0.2 and 70 degrees
    // of yaw, with opposite sign. The same scale is used for the stick's cursor below.
    d->aimAngles[0] = 0.2f + 50.0f * kDroidDegree * y;
    d->aimAngles[1] = -70.0f * kDroidDegree * x;
    d->aimAngles[2] = 0;
  } else {
    // The stick moves the cursor while it is off centre; the aim eases towards the cursor's angles.
    float* cursor = gRemoteDroidAimCursor;
    if (x != 0 || y != 0) {
      cursor[0] = droidClamp(cursor[0] + 0.05f * x, -1, 1);
      cursor[1] = droidClamp(cursor[1] - 0.05f * y, -1, 1);
    }
    const float target[3] = {0.2f + 50.0f * kDroidDegree * cursor[1], -70.0f * kDroidDegree * cursor[0], 0};
    // Each call covers aimEase of the remaining gap. At 0.1, a gap of 1.0 shrinks to 0.9 and then
    // 0.81.
    for (int i = 0; i < 3; ++i) d->aimAngles[i] += d->aimEase * (target[i] - d->aimAngles[i]);
  }
  for (int i = 0; i < 3; ++i) d->cameraAngles[i] = d->aimAngles[i] * 0.5f;
}
void miscbossRemoteDroidCoolGun() {
  REMOTE_DROID* d = gRemoteDroid;
  if (!d) return;
  d->heat = std::fmax(0.0f, d->heat - 0.2f * gFrameTime);
  // The two limits keep the lockout from flickering: it starts above 1.0 and ends below 0.5, about
  // 2.5 seconds of cooling at 0.2 a second.
  if (d->heat > 1.0f && !d->overheated) {
    droidQueue(510);
    droidQueue(511);
    d->overheated = 1;
  } else if (d->overheated && d->heat < 0.5f) {
    droidQueue(512);
    d->overheated = 0;
  }
}
void miscbossRemoteDroidWeapons() {
  REMOTE_DROID* d = gRemoteDroid;
  if (!d) return;
  // An overheated gun is treated as if the button were up, so state 2 stops its animation and
  // returns to 1. The plasma charge is not affected.
  const bool fire = (gPadHeld & kFireButton) && !d->overheated;
  const bool charge = (gPadHeld & kChargeButton) != 0;
  // Repeating lets a change of state act in the same frame: from state 1, pressing fire reaches
  // state 2 and can shoot at once. The loop ends when a pass leaves the state unchanged, and the
  // limit of 8 bounds it if states keep changing.
  for (int pass = 0; pass < 8; ++pass) {
    const int32_t state = d->weaponState;
    switch (state) {
      case 1:
        if (charge) {
          droidStartAnim(d, 10202, 1);
          droidQueue(514);
          d->weaponState = 4;
        } else if (fire) {
          droidStartAnim(d, 10103, 0x12);
          d->weaponState = 2;
        } else {
          droidSteerGun(d, true);
        }
        break;
      // Charging is looked at in state 1 alone, so a charge pressed during machine gun fire waits
      // until fire is released or the reload is over.
      case 2:
        droidSteerGun(d, false);
        if (!fire) {
          droidStopAnim(d);
          d->weaponState = 1;
        } else if (d->ammo <= 0) {
          droidStopAnim(d);
          droidStartAnim(d, 10101, 1);
          droidQueue(515);
          d->weaponState = 3;
        } else {
          droidTryShot(d);
        }
        break;
      case 3:
        droidSteerGun(d, false);
        if (droidAnimEnded(d)) d->ammo = droidClip(), d->weaponState = 1;
        break;
      // The wind-up plays to its end even if the button is let go; the release is noticed in state
      // 5. A short tap therefore still ends in a shot.
      case 4:
        droidSteerGun(d, false);
        droidLockOn(d, charge);
        if (droidAnimEnded(d)) {
          droidStartAnim(d, 10203, 2);
          d->chargeTime = 0;
          d->weaponState = 5;
        }
        break;
      case 5:
        droidSteerGun(d, false);
        droidLockOn(d, charge);
        d->chargeTime += gFrameTime;
        if (!charge) {
          droidStopAnim(d);
          droidStartAnim(d, 10204, 1);
          d->weaponState = 6;
        }
        break;
      case 6:
        droidSteerGun(d, false);
        droidLockOn(d, false);
        // The ball leaves a fifth of the way into the firing animation. The lock is dropped after
        // the shot, because droidFirePlasma needs its point.
        if (droidAnimFraction(d) >= 0.2f) {
          droidFirePlasma(d);
          d->lockTarget = nullptr;
          d->weaponState = 7;
        }
        break;
      case 7:
        droidSteerGun(d, false);
        if (droidAnimEnded(d)) d->weaponState = 1;
        break;
      default: d->weaponState = 1; break;
    }
    if (d->weaponState == state) break;
  }
}

void miscbossRemoteDroidUpdate(LEVEL_OBJECT* o) {
  REMOTE_DROID* d = gRemoteDroid;
  // Refuses an object that is not the live record's droid, so an update arriving for another
  // object cannot steer it.
  if (!d || d->droid != o || !d->alive) {
    plat_debug_printf("Tried processing voiddroid but he's still alive\n");
    return;
  }
  if (!o->sceneObject) return;
  droidHideBones(o->sceneObject);
  // The position is read afresh from the scene object, so whatever moved the droid since the last
  // update is taken in before this frame's step is added.
  d->position = droidPos(o);
  miscbossRemoteDroidTurn(float(gPad.leftX) / 127.0f);
  miscbossRemoteDroidMove(float(gPad.leftY) / 127.0f);
  miscbossRemoteDroidAim(float(gPad.rightX) / 127.0f, float(gPad.rightY) / 127.0f);
  miscbossRemoteDroidConsoleStep();
  xmathRotationMatrixY(&d->matrix, d->yaw);
  d->matrix.m[12] = d->position.x, d->matrix.m[13] = d->position.y, d->matrix.m[14] = d->position.z;
  o->sceneObject->placement[gPrevMatrixBuffer & 1] = d->matrix;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
  // Comes after moving and aiming, because the view is built from the record's new position and
  // camera angles.
  droidPlaceCamera(d);
  miscbossRemoteDroidCoolGun();
  miscbossRemoteDroidWeapons();
  // Has to be the last step: droidEnd deletes the record that d points to.
  if (d->dying) {
    d->dyingTimer -= gFrameTime;
    if (d->dyingTimer <= 0) droidEnd(d);
  }
}

void miscbossRemoteDroidDraw() {
  REMOTE_DROID* d = gRemoteDroid;
  if (!d) return;
  const bool paused = (gPauseState & 1) != 0;
  // Static over the whole view, stronger during the damage flash; tiled cells offset at random.
  float alpha = 0.08f;
  if (d->flashTimer > 0 && !paused) {
    // The noise is squared, so most frames stay near the base and a few stand out. At a fresh
    // flash, x is at most about 0.35 and alpha about 0.2, which takes the colour's alpha from 20
    // up to 51.
    const float x = float(effectsRandom() % 1000) * 0.00035f * d->flashTimer;
    alpha += x * x;
  }
  const uint32_t staticColour = rgbaWord(0x40, 0x5a, 0x00, uint32_t(std::fmin(255.0f, std::trunc(alpha * 256.0f))));
  const float cellW = kScreenW * 0.25f, cellH = kScreenH / 6.0f;
  // The tiles are 160 by 80 and shifted left and up by less than one tile, so five columns and
  // seven rows still cover the 640 by 480 screen.
  const float ox = -float(effectsRandom() % 1000) / 1000.0f * cellW, oy = -float(effectsRandom() % 1000) / 1000.0f * cellH;
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 5; ++col) droidSprite(35, ox + col * cellW, oy + row * cellH, cellW, cellH, staticColour);
  // Scan lines.
  for (int y = 0; y < kScreenH; y += 96) droidSprite(26, 0, float(y), float(kScreenW), 96, rgbaWord(0xff, 0xff, 0xff, 0x20));
  // The aiming mark, red while the plasma gun works.
  const xmathVector eye = droidCameraPoint(d), axis = droidAimAxis(d);
  const xmathVector aimAt{eye.x + axis.x * 1000.0f, eye.y + axis.y * 1000.0f, eye.z + axis.z * 1000.0f};
  float sx = 0, sy = 0;
  const bool plasma = d->weaponState >= 4 && d->weaponState <= 7;
  if (droidOnScreen(aimAt, &sx, &sy))
    droidSprite(419, sx - 32, sy - 32, 64, 64, plasma ? rgbaWord(0xff, 0x40, 0x40, 0xc0) : rgbaWord(0x40, 0xff, 0x40, 0xc0));
  // The lock marker, fading in over 0.3 s, and the distance to the locked point beside it.
  if (d->lockTarget && droidOnScreen(d->lockPoint, &sx, &sy)) {
    // Rises from 0 to 255 over 0.3 seconds: at 0.15 the alpha is 127.
    const uint32_t a = d->lockTime < 0.3f ? uint32_t(droidClamp(d->lockTime * 3.333f * 255.0f, 0, 255)) : 255u;
    droidSprite(416, sx - 32, sy - 32, 64, 64, rgbaWord(0x40, 0xff, 0x40, a));
    const float dx = d->lockPoint.x - d->position.x, dy = d->lockPoint.y - d->position.y, dz = d->lockPoint.z - d->position.z;
    char range[32];
    std::snprintf(range, sizeof range, "%.1fm", double(std::sqrt(dx * dx + dy * dy + dz * dz)));
    PrintSetFont(PRINT_FONT_MAIN);
    PrintSetScale(0.55f, 0.5f);
    PrintSetColourRGB(0x107f10);
    PrintX(range, int32_t(sx + 36), int32_t(sy - 4), 0, nullptr);
  }
  // The gauges: heat (its frame and column), the gun light, the ammunition, the shield.
  const uint32_t green = rgbaWord(0x40, 0xff, 0x40, 0xc0), red = rgbaWord(0xff, 0x40, 0x40, 0xc0);
  droidSprite(23, 20, 32, 24, 48, d->overheated ? red : green);
  // Bit 4 of the frame counter makes the column vanish for 16 frames and show for 16 while the gun
  // is overheated.
  const bool blinkOff = d->overheated && (gFrameCount & 16);
  const float heat = droidClamp(d->heat, 0, 1);
  if (!blinkOff && heat > 0) {
    // The column is up to 40 high and grows upwards from 76: half heat is 20 high with its top at
    // 56.
    const int32_t h = int32_t(heat * 40.0f);
    const uint32_t c = droidGreenToRed(heat, 0x60);
    if (h > 0) add_prim_2d_quad_gouraud(nullptr, 26, 76 - h, kViewDepth, 12, h, c, c, c, c, 1);
  }
  droidSprite(24, 20, 104, 24, 24, d->weaponState == 3 ? red : green);
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.55f, 0.5f);
  PrintSetColourRGB(d->ammo <= 9 ? 0x10107f : 0x107f10);
  char text[32];
  std::snprintf(text, sizeof text, "%i", int(d->ammo));
  PrintX(text, 48, 52, 0, nullptr);
  PrintSetColourRGB(0x107f10);
  PrintX(miscbossRemoteDroidText(508), 20, 73, 0, nullptr);
  // The droid's health is kept in the mount, where the takeover put it. A maximum of 0 counts as
  // no health instead of dividing by it.
  const float health = gMount.maxHealth > 0 ? droidClamp(gMount.health / gMount.maxHealth, 0, 1) : 0.0f;
  if (health > 0) {
    // The colour runs to red with rising values, so the missing health is passed, not the health
    // left. The bar is at least 1 wide while any health remains.
    const uint32_t c = droidGreenToRed(1.0f - health, 0x60);
    add_prim_2d_quad_gouraud(nullptr, 20, 86, kViewDepth, int32_t(64.0f * health) > 0 ? int32_t(64.0f * health) : 1, 6,
                             c, c, c, c, 1);
  }
  // The console, oldest line first.
  for (int i = 0; i < 3; ++i) PrintX(d->consoleLines[(d->consoleLine + i) % 3], 20, 180 + 10 * i, 0, nullptr);
  // The flash shakes the view now and then while it is fresh.
  if (CAMERA* c = gCurrentCamera) {
    // A flash starts at 1.0, so this covers its first 0.2 seconds, with a chance of 1 in 16 per
    // draw. The call is made on the other draws too, with 0, to switch the shake off.
    const bool shake = d->flashTimer > 0.8f && (effectsRandom() & 15) == 15 && !paused;
    cameraSetAmbientShake(c, shake ? 1.0f : 0.0f, shake ? 7 : 0);
  }
  if (d->flashTimer > 0) d->flashTimer -= gFrameTime;
}

void miscbossRemoteDroidClear() {
  // The level objects went with the last mission: the record alone is left, and the hero's mount
  // that was the droid.
  if (gRemoteDroid) {
    // droidEnd is not used here because it would release and destroy level objects that are
    // already gone; just the mount's links and flags are cleared by hand.
    gMountFlags &= ~0x3u;
    gMount.object = nullptr;
    gWorldFlags &= ~0xF0000u;
  }
  delete gRemoteDroid;
  gRemoteDroid = nullptr;
  gRemoteDroidGun = nullptr;
}
void miscbossRemoteDroidFree() { miscbossRemoteDroidClear(); }
