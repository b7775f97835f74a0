// The freak's graph, its definition's callbacks and its own conditions.
#include "bosses/freak.h"

#include <cmath>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/soldierFight.h"
#include "ai/stateaineeds.h"
#include "ai/unistate.h"
#include "bosses/bossservices.h"
#include "bosses/miscboss.h"
#include "bosses/setpieces.h"
#include "collision/pathfind.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "level/destruct.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/bodyfire.h"
#include "psys/effects.h"
#include "render/object.h"

// Builds the freak's control-state graph and supplies the callbacks and conditions that drive it.
// An idle freak chases a target by sight or along a path, lunges, stalks closer and enters an
// attack hub, which picks claw swings and sends it nearer again when the target leaves its reach.
// The conditions measure against ai->target, which freakPicksFoe and freakSetTarget write and a
// landed hit clears. The transition tables rely on their rows being tried from the top, and the
// toggle behind the hub's last two rows is one value shared by all freaks. A game command can also
// put a freak straight into the path chase.
int32_t freakAttackToggle = 0;
// With the toggle back at 0, the first hub choice that reaches the toggle rows is claw 5412.
void freakResetModule() { freakAttackToggle = 0; }

namespace {
// Among the states built here only freakBurning carries this bit. It stops freakPreUpdate from
// groaning or switching to electrocution, and makes freakSetTarget leave the freak alone.
constexpr uint64_t kGuarded = csBit(0);
constexpr uint64_t kFlagB5 = csBit(32 + 5);  // the attack and turning states
constexpr float kViewCosine = 0.5f;           // the freak's field of view, either side of ahead
constexpr uint32_t kBlend = CST_BLEND_01;
// The save-point statistics block's knock-down counter (an i16 at this offset).
constexpr int32_t kKnockStatOffset = 6;

bool placed(const LEVEL_OBJECT* o) { return o && o->ai && o->sceneObject; }
// Reads the translation of the current one of two placement matrices. The caller must have checked
// sceneObject, usually through placed().
xmathVector positionOf(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
// The modulo folds a draw of 32767 onto 0, so the result runs from 0 up to just under 1 and never
// reaches 1.
float r01() { return float(ranrot_int(0, 0x7FFF) % 32767) / 32767.0f; }
LEVEL_OBJECT* targetOf(LEVEL_OBJECT* c) { return c && c->ai ? c->ai->target : nullptr; }
// A missing or unplaced target counts as immensely far away. So the "within" conditions fail and
// the "far" and "beyond" ones hold, without each of them testing for null.
float distanceTo(LEVEL_OBJECT* c, LEVEL_OBJECT* t) { return placed(t) ? suppApproxDistance(c, t) : 3.4e38f; }
bool outOfSight(LEVEL_OBJECT* c) {
  LEVEL_OBJECT* t = targetOf(c);
  if (!placed(t)) return true;
  return distanceTo(c, t) > stateAiGetSightRange(c) || !aiLineOfSightTest(c, t);
}
// Blocks the pursuit, not the choice of foe: freakPicksFoe asks this only after it has stored the
// target.
bool heldBack(const LEVEL_OBJECT* c) {
  if (c->stateFlags & (1u << 23)) return true;
  const LEVEL_OBJECT* h = gPlayerLevelObject;
  return (c->typeFlags & (1u << 9)) && h && h->ai && (h->ai->heroFlags & 1u);
}
constexpr uint32_t cb(uint16_t index, bool negate = false) { return csCond(CSCOND_CALLBACK, index, negate); }
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED); }
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED); }
constexpr uint32_t rnd(uint32_t n) { return csCond(CSCOND_RANDOM, n); }
// The time is packed as whole 1/1024ths of a second: 1.0 s becomes 1024, and 2.6 s becomes 2662
// after truncation.
constexpr uint32_t after(float s) { return csCond(CSCOND_TIME_IN_STATE_ABOVE, uint32_t(s * 1024.0f)); }
// Negated, so it holds when the state's enter callback answered 0. In the path chase that means
// freakPathEnter had no placed target or got no path.
constexpr uint32_t enterFailed() { return csCond(CSCOND_ENTER_RESULT, 0, true); }
constexpr uint32_t arrived() { return csCond(CSCOND_UPDATE_RESULT); }
// Condition words fill the row from slot 0 and the rest stay zero. The list must not be longer
// than the conditions array.
constexpr CONTROL_TRANSITION to(const CONTROL_STATE* s, uint32_t flags, std::initializer_list<uint32_t> c) {
  CONTROL_TRANSITION t{s, CS_TARGET_STATE, 0, flags, {}};
  int i = 0;
  for (uint32_t w : c) t.conditions[i++] = w;
  return t;
}
// Counts array elements, so it must be given the table itself; a pointer would compile and give a
// wrong count.
#define N(x) int32_t(sizeof(x) / sizeof((x)[0]))

// The row that only waits for the loop comes last. Placed higher, it would take the end of the
// loop before the random switch to the variant had its chance.
const CONTROL_TRANSITION tIdle[] = {
    to(&freakBurning, 0, {cb(C_freakCatchesFire)}),
    to(&freakIdleVariant, kBlend, {looped(), rnd(256)}),
    to(&freakSightChase, kBlend, {csCond(CSCOND_CALLBACK, C_stateAiCanSeeTarget)}),
    to(&freakPathChase, kBlend, {cb(C_freakPicksFoe)}),
    to(&freakIdle, kBlend, {looped()}),
};
const CONTROL_TRANSITION tIdleVariant[] = {
    to(&freakBurning, 0, {cb(C_freakCatchesFire)}),
    to(&freakIdle, kBlend, {looped(), rnd(256)}),
    to(&freakSightChase, kBlend, {csCond(CSCOND_CALLBACK, C_stateAiCanSeeTarget)}),
    to(&freakPathChase, kBlend, {cb(C_freakPicksFoe)}),
    to(&freakIdle, kBlend, {looped()}),
};
const CONTROL_TRANSITION tDying[] = {to(&uniDeath, 0, {ended()})};
const CONTROL_TRANSITION tSightChase[] = {
    to(&freakBurning, 0, {cb(C_freakCatchesFire)}),
    to(&freakIdle, kBlend, {looped(), cb(C_freakTargetFar)}),
    to(&freakIdle, kBlend, {looped(), cb(C_freakTargetOutOfSight)}),
    to(&freakLunge, kBlend, {cb(C_freakEngages)}),
};
// The two rows with a distance test must stay above the plain give-up rows for the same results.
// If the path request fails with the target 0.8 away the freak attacks; with it 3 away it gives
// up. A missing target counts as far, so that ends in giving up too.
const CONTROL_TRANSITION tPathChase[] = {
    to(&freakAttackHub, 0, {enterFailed(), cb(C_freakTargetWithin1)}),
    to(&freakAttackHub, 0, {arrived(), cb(C_freakTargetWithin1)}),
    to(&freakGiveUp10022, kBlend, {enterFailed()}),
    to(&freakGiveUp10022, kBlend, {arrived()}),
    to(&freakIdleVariant, kBlend, {looped(), cb(C_freakTargetLost)}),
    to(&freakLunge, kBlend, {looped(), cb(C_freakEngages)}),
};
const CONTROL_TRANSITION tToIdle[] = {to(&freakIdle, kBlend, {ended()})};
const CONTROL_TRANSITION tToIdleVariant[] = {to(&freakIdleVariant, kBlend, {ended()})};
const CONTROL_TRANSITION tLunge[] = {to(&freakStalk, 0, {ended()})};
// Stalking turns into the close stalk at 2.5, while the close stalk falls back only at 7. The gap
// stops the freak flipping between the two: a target that backs off from 2 to 5 is still
// close-stalked.
const CONTROL_TRANSITION tStalk[] = {
    to(&freakCloseStalk, kBlend, {cb(C_freakTargetWithin2p5)}),
    to(&freakGiveUp11003, kBlend, {looped(), cb(C_freakTargetOutOfSight)}),
    to(&freakGiveUp11003, kBlend, {cb(C_freakBlockedAhead)}),
};
// Attacking needs all three at once: a finished loop, more than a second in the state, and the
// target in reach. A blocked way does not wait for the loop and switches to the path chase.
const CONTROL_TRANSITION tCloseStalk[] = {
    to(&freakCloseEnd11003, kBlend, {looped(), after(1.0f), cb(C_freakInReach)}),
    to(&freakStalk, kBlend, {looped(), cb(C_freakTargetBeyond7)}),
    to(&freakPathChase, kBlend, {cb(C_freakBlockedAhead)}),
};
const CONTROL_TRANSITION tCloseEnd[] = {to(&freakRecover10010, 0, {ended()})};
const CONTROL_TRANSITION tRecover[] = {to(&freakAttackHub2, 0, {looped()})};
// The reach test stands above the claws, so a claw is picked only when the target can be struck.
// The toggle rows are asked only after all three random rows have failed. They then alternate:
// with the toggle at 0 the first refuses and the second gives 5412 and sets it; the next time 5413
// is given and clears it.
#define FREAK_HUB_ROWS                                                  \
  to(&freakBurning, 0, {cb(C_freakCatchesFire)}),                       \
  to(&freakApproach, kBlend, {cb(C_freakNotInReach)}),                  \
  to(&freakClaw5410, 0, {rnd(337)}),                                    \
  to(&freakClaw5411, 0, {rnd(337)}),                                    \
  to(&freakClaw5412, 0, {rnd(337)}),                                    \
  to(&freakClaw5413, 0, {cb(C_freakToggleGives5413)}),                  \
  to(&freakClaw5412, 0, {cb(C_freakToggleGives5412)})
const CONTROL_TRANSITION tHub[] = {FREAK_HUB_ROWS};
const CONTROL_TRANSITION tHub2[] = {FREAK_HUB_ROWS};
#undef FREAK_HUB_ROWS
const CONTROL_TRANSITION tApproach[] = {to(&freakCloseStalk, 0, {ended()})};
const CONTROL_TRANSITION tToHub[] = {to(&freakAttackHub, 0, {ended()})};
const CONTROL_TRANSITION tToRecover[] = {to(&freakRecover10010, 0, {ended()})};
// The wait for the burst: 2.6 s in the break-out state, then freakBurstEnter shatters what stands
// around the freak.
const CONTROL_TRANSITION tBreakOut[] = {to(&freakBurst, 0, {after(2.6f)})};

constexpr CONTROL_STATE st(const char* name, uint32_t anim, const CONTROL_TRANSITION* t, int32_t n, uint16_t en,
                           uint16_t up, uint64_t flags, float speed = 1.0f) {
  return {name, anim, 0, speed, 1.0f, t, n, en, up, 0, nullptr, flags};
}
// A hub has no animation and no callbacks, so its rows must always offer a way out. Here the last
// row does, since freakToggleGives5412 never refuses.
constexpr CONTROL_STATE hub(const char* name, const CONTROL_TRANSITION* t, int32_t n) {
  return {name, CS_BRANCH, CS_BRANCH, 1, 1, t, n, 0, 0, 0, nullptr, 0};
}
}  // namespace

// The state's name string is the variable's own name, and the row count comes from the table, so a
// row can be added without touching the state. The optional last argument is the speed, 1.0 when
// left out.
#define S(name, anim, t, en, up, flags, ...) const CONTROL_STATE name = st(#name, anim, t, N(t), en, up, flags, ##__VA_ARGS__);
S(freakIdle, 10010, tIdle, 0, 0, 0)
S(freakIdleVariant, 20000, tIdleVariant, 0, 0, 0)
S(freakBurning, 20010, tDying, 0, 0, kGuarded)
S(freakElectrocuted, 20010, tDying, C_freakDeathGroans, 0, 0)
S(freakSightChase, 10021, tSightChase, 0, C_freakTurnToTarget, 0)
S(freakPathChase, 10021, tPathChase, C_freakPathEnter, C_stateAiFollowPath, 0)
S(freakGiveUp10022, 10022, tToIdle, 0, 0, 0)
S(freakLunge, 11005, tLunge, 0, 0, 0)
S(freakStalk, 11002, tStalk, 0, C_freakTurnToTarget, 0)
S(freakGiveUp11003, 11003, tToIdleVariant, 0, 0, 0)
S(freakCloseStalk, 11017, tCloseStalk, 0, C_freakTurnToTarget, kFlagB5)
S(freakCloseEnd11003, 11003, tCloseEnd, 0, 0, 0)
S(freakRecover10010, 10010, tRecover, 0, 0, kFlagB5, 1.5f)
// The soldiers' path home leads a freak here; the next update hands it back to its idle.
const CONTROL_STATE freakHandBack = {"freakHandBack", 0, 0, 1, 1, nullptr, 0, 0, C_stateAiFallBackToDefault, 0, nullptr, 0};
const CONTROL_STATE freakAttackHub = hub("freakAttackHub", tHub, N(tHub));
// Has the same rows as the first hub. Claws 5410 and 5412 return to the first hub directly, while
// 5411 and 5413 pass through freakRecover10010 and arrive here.
const CONTROL_STATE freakAttackHub2 = hub("freakAttackHub2", tHub2, N(tHub2));
S(freakApproach, 11001, tApproach, 0, C_freakTurnToTarget, 0)
S(freakClaw5410, 5410, tToHub, 0, C_freakTurnToTarget, kFlagB5, 1.5f)
S(freakClaw5411, 5411, tToRecover, 0, C_freakTurnToTarget, kFlagB5, 1.5f)
S(freakClaw5412, 5412, tToHub, 0, C_freakTurnToTarget, kFlagB5, 1.5f)
S(freakClaw5413, 5413, tToRecover, 0, C_freakTurnToTarget, kFlagB5, 1.5f)
S(freakBreakOut, 20100, tBreakOut, 0, C_freakKeepBit8, 0)
S(freakBurst, 20100, tToIdleVariant, C_freakBurstEnter, C_freakKeepBit8, 0)
#undef S
#undef N

const CONTROL_STATE_DEF gFreakDef = [] {
  CONTROL_STATE_DEF d{"freak", &freakIdle, 1.0f, 0, ~uint64_t(0), C_freakInit, C_freakPreUpdate, 0, 0, nullptr,
                      &freakAttackHub, nullptr};
  d.grab = C_stateAiStartUniversalAction;
  d.hit = C_freakHit;
  d.death = C_soldierFightOnDeath;
  d.override = C_soldierFightFindStrikeTargets;
  d.heroQuery = C_harekMultiFinisherQuery;
  return d;
}();

int32_t freakIsFreak(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return c && miscbossTypeOf(c) == FREAK_TYPE ? 1 : 0; }

// ---- the definition's callbacks ----
void freakInit(LEVEL_OBJECT* c) {
  if (!placed(c)) return;
  c->typeFlags |= 1u << 2;
  c->sceneObject->flags |= 1u << 31;
  effectsStartSlimeDrip(c);
  // The first groan comes 4 to just under 6 seconds after creation. The random part keeps freaks
  // made together from groaning in unison.
  c->ai->freakGroanTimer = 4.0f + 2.0f * r01();
}

int32_t freakPreUpdate(LEVEL_OBJECT* c) {
  if (!placed(c)) return 1;
  stateAiUpdateFallState(c);
  const CONTROL_STATE* s = c->ai->currentState;
  const uint64_t flags = s ? s->stateFlags : 0;
  // Its blows land on characters other than the hero too.
  if ((flags & kFlagB5) && suppGetCurrentTarget(c) != gPlayerLevelObject) {
    // The hit test takes the address of a character pointer, so it gets a local copy. It runs only
    // in the states with kFlagB5 and only while the current target is someone other than the hero.
    LEVEL_OBJECT* self = c;
    controlStateMeleeHitTest(&self);
  }
  if (!(flags & kGuarded)) {
    c->ai->freakGroanTimer -= gFrameTime;
    if (c->ai->freakGroanTimer <= 0) {
      // The timer restarts before the camera test, so a groan that falls due during a directed
      // shot is dropped, not saved up for its end.
      c->ai->freakGroanTimer = 4.0f + 2.0f * r01();
      if (!gDirectorCamActive) gBossServices.sound(c, (ranrot_int(0, 0x7FFF) & 1) ? "freak_groan_b" : "freak_groan_a");
    }
    // Sits inside the unguarded branch, so a freak that is already burning is not moved to
    // electrocution.
    if (c->ai->arcTimer > 0) controlStateSet(c, &freakElectrocuted, CST_BLEND_02);
  }
  return 1;
}

// Answers 0 for a hit that did not count, and the freak then keeps its target. A hit that lands
// clears it, whichever branch handled it, so the freak has to find a foe anew.
int32_t freakHit(LEVEL_OBJECT* c, LEVEL_OBJECT* attacker, int16_t zone, uint32_t info) {
  if (!placed(c) || attacker == c) return 0;
  LEVEL_OBJECT* h = gPlayerLevelObject;
  int32_t landed = 0;
  // Only the hero's hits are looked up; for any other attacker this stays null and the ordinary
  // soldier hit code decides.
  const HERO_ATTACK* attack = attacker == h && h && h->ai ? harekFindAttackByState(h->ai->currentState) : nullptr;
  if (attack && attack->state && (attack->state->backgroundAnimId & CS_ANIM_ID_MASK) == FREAK_KNOCK_ATTACK_ANIM) {
    controlStateSet(c, &fightState51, 0);
    // The counter is put together byte by byte, low byte first, which needs no alignment. A count
    // of 255 is stored as FF 00 and becomes 256, stored as 00 01.
    uint8_t* stat = gMissionStats.block + kKnockStatOffset;
    const int16_t n = int16_t(uint16_t(stat[0] | (stat[1] << 8)) + 1);
    stat[0] = uint8_t(uint16_t(n) & 0xFF), stat[1] = uint8_t(uint16_t(n) >> 8);
    soldierFightPlayHitSound(c);
    landed = 1;
  } else {
    landed = soldierFightOnHit(c, attacker, zone, info);
    if (!landed) return 0;
  }
  // The foe is kept in two places, the fight data and the AI; freakSetTarget likewise writes both.
  // Clearing just one would leave the other pointing at the old foe.
  if (SOLDIER_FIGHT* f = soldierFightData(c)) f->foe = nullptr;
  c->ai->target = nullptr;
  return landed;
}

// ---- state callbacks ----
int32_t freakTurnToTarget(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // Turns with twice the character's normal limits for turn speed and acceleration. Without a
  // placed target the heading stays as it is.
  if (LEVEL_OBJECT* t = targetOf(c); placed(t))
    c->ai->heading = xmathWrapAngle(c->ai->heading + controlStateTurnTowardsTarget(c, t, c->ai->turnSpeedMax * 2.0f,
                                                                                   c->ai->turnSpeedAccel * 2.0f, nullptr));
  return 1;
}
// The answer steers the graph: 0 makes the path chase's enterFailed rows hold.
int32_t freakPathEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* t = targetOf(c);
  if (!placed(t)) return 0;
  const xmathVector at = positionOf(t);
  return aiRequestPathToPoint(c, &at, t->sceneObject->room, t) ? 1 : 0;
}
int32_t freakKeepBit8(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->flags |= 1u << 8;
  return 1;
}
int32_t freakBurstEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // Raised on entering as well as by freakKeepBit8 in the updates, and before the early return, so
  // it is set even when there is no scene object to burst from.
  c->flags |= 1u << 8;
  if (!c->sceneObject) return 1;
  const xmathVector at = positionOf(c);
  destructBlowUpInRadius(c->sceneObject->room, &at, 5.0f);
  gBossServices.sound(c, "glass_smash");
  return 1;
}
int32_t freakDeathGroans(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossServices.sound(c, "freak_death");
  return 1;
}

// ---- conditions ----
int32_t freakCatchesFire(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return effectsCatchFireFromParticles(c) ? 1 : 0; }
// Picks the nearest living character of another type that is not in a grab. The hero counts within
// the full hearing range, others within 0.3 of it: with a range of 20, a soldier must be within 6.
// On equal distances the earlier one in the list wins. If nobody qualifies, the old target stays.
int32_t freakPicksFoe(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (!placed(c)) return 0;
  const float hearing = stateAiGetHearingRange(c);
  LEVEL_OBJECT* best = nullptr;
  float bestDistance = 0;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* o = gCharacterList[i];
    if (o == c || !placed(o) || o->health <= 0 || miscbossTypeOf(o) == miscbossTypeOf(c)) continue;
    if (o->ai->grabPartner || o->grabLink) continue;
    const bool isHero = o == gPlayerLevelObject;
    if (isHero && (c->stateFlags & ((1u << 19) | (1u << 23)))) continue;
    const float d = suppApproxDistance(c, o);
    if (d > (isHero ? hearing : 0.3f * hearing)) continue;
    if (!best || d < bestDistance) best = o, bestDistance = d;
  }
  if (!best) return 0;
  c->ai->target = best;
  return heldBack(c) ? 0 : 1;
}
int32_t freakTargetFar(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return distanceTo(c, targetOf(c)) > 1.5f * stateAiGetSightRange(c);
}
int32_t freakTargetOutOfSight(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return outOfSight(c); }
// Holds when the target is in sight range, in view or very near, and not hidden behind something.
// The line-of-sight test is left to the end, so it runs only for targets that passed the cheaper
// checks.
int32_t freakEngages(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = targetOf(c);
  if (!placed(t)) return 0;
  const float d = distanceTo(c, t);
  if (d > stateAiGetSightRange(c)) return 0;
  const float* m = c->sceneObject->placement[gMatrixBuffer & 1].m;
  const xmathVector p = positionOf(t);
  float dx = p.x - m[12], dz = p.z - m[14];
  const float l = std::sqrt(dx * dx + dz * dz);
  // Compares the ground direction to the target with the facing axis; 0.5 is the cosine of 60
  // degrees. Facing +z, an offset of (3, 4) gives 0.8 and is in view, while (4, 2) gives about
  // 0.45 and is not. The length check avoids dividing by zero when the target is straight above or
  // below.
  const bool inView = l > 1e-6f && (dx * m[8] + dz * m[10]) / l >= kViewCosine;
  // Within 2.0 the freak notices a target even behind its back.
  if (!inView && d > 2.0f) return 0;
  return aiLineOfSightTest(c, t) ? 1 : 0;
}
int32_t freakTargetWithin1(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return distanceTo(c, targetOf(c)) <= 1.0f; }
int32_t freakTargetLost(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = targetOf(c);
  if (!placed(t) || distanceTo(c, t) > stateAiGetHearingRange(c)) return 1;
  const PATH_RESULT& path = c->ai->path;
  if (path.points && path.count > 0) {
    // Measures how far the target has moved from the end of the path being followed. At 6 away a
    // soldier is lost, but the hero is still hunted until the gap reaches 30.
    const xmathVector e = path.points[path.count - 1].position, p = positionOf(t);
    const float dx = e.x - p.x, dy = e.y - p.y, dz = e.z - p.z;
    const float gap = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (gap >= (t == gPlayerLevelObject ? 30.0f : 5.0f)) return 1;
  }
  return 0;
}
int32_t freakTargetWithin2p5(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return distanceTo(c, targetOf(c)) <= 2.5f; }
int32_t freakBlockedAhead(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  // State flag bit 20 is switched off for the length of the probe and put back afterwards, so it
  // cannot influence the result.
  const uint32_t kept = c->stateFlags & (1u << 20);
  c->stateFlags &= ~(1u << 20);
  const bool blocked = soldierFightIsBlockedAhead(c, 0.5f, 0.1f, 0);
  c->stateFlags |= kept;
  return blocked ? 1 : 0;
}
int32_t freakInReach(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return soldierFightTargetInReach(c) ? 1 : 0; }
int32_t freakNotInReach(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return soldierFightTargetInReach(c) ? 0 : 1; }
int32_t freakTargetBeyond7(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return distanceTo(c, targetOf(c)) >= 7.0f; }
// Asking this condition changes the toggle, so it must be tested only when its row is really next
// in line.
int32_t freakToggleGives5413(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  if (!freakAttackToggle) return 0;
  freakAttackToggle = 0;
  return 1;
}
int32_t freakToggleGives5412(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  freakAttackToggle = 1;
  return 1;
}

// ---- game command 284 ----
namespace {
// The object made for a mission record: a mission object's own, or that of the mission object a
// character's or placed item's record names.
LEVEL_OBJECT* madeFor(const void* record) {
  if (!record || !gMissionRoot) return nullptr;
  // A slot that is found may still hold null when the object has not been made; the caller logs
  // that case.
  if (LEVEL_OBJECT** slot = Mission_CreatedSlot(record)) return *slot;
  // A record without a slot of its own is followed through the mission pointer 8 bytes into it. A
  // negative offset at either step ends the search with null.
  const int64_t at = missionOffsetOf(gMissionRoot, record);
  const int64_t object = at >= 0 ? missionPointer(gMissionRoot, uint32_t(at) + 8) : -1;
  LEVEL_OBJECT** slot = object >= 0 ? Mission_CreatedSlot(missionAddress(gMissionRoot, object)) : nullptr;
  return slot ? *slot : nullptr;
}
}  // namespace

// The script sets the freak on a target: it hunts it along a path from where it stands (the path
// chase, which falls on it within reach and gives up when it is lost). A freak bursting its tube
// takes the target and finishes the burst first; one held, burning or dying keeps its state. A
// target that is not made yet is logged.
void freakSetTarget(LEVEL_OBJECT* freak, const void* target) {
  if (!freak || !freak->ai || miscbossTypeOf(freak) != FREAK_TYPE) {
    plat_debug_printf("freak: not a freak\n");
    return;
  }
  LEVEL_OBJECT* t = madeFor(target);
  if (!t || t == freak || !t->sceneObject) {
    plat_debug_printf("freak target: not created\n");
    return;
  }
  const CONTROL_STATE* now = freak->ai->currentState;
  if (freak->grabLink || (now && (now->stateFlags & kGuarded))) return;
  // The target must be stored before the state is set, because the path chase's enter callback
  // reads it to request the path.
  freak->ai->target = t;
  if (SOLDIER_FIGHT* f = soldierFightData(freak)) f->foe = t;
  if (now == &freakBreakOut || now == &freakBurst) return;
  controlStateSet(freak, &freakPathChase, 0);
}
