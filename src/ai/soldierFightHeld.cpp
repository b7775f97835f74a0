// A soldier held, thrown and choked: the generic held and carried states that hand a soldier to
// his own, the hero's hold (taken, then held and choked), the punch and the throw that end it, the
// wait after them, the kills in a holder's arms and the poses a holder carries him in.
#include <cmath>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/soldierFight.h"
#include "ai/soldierFightBody.h"
#include "ai/soldierFightWords.h"
#include "ai/soldier_tablewords.h"
#include "ai/stateaineeds.h"
#include "ai/statehooks.h"
#include "ai/strikes.h"
#include "ai/unistate.h"
#include "bosses/freak.h"
#include "bosses/kelvamorr.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "render/object.h"

extern const CONTROL_STATE aiState135, aiState227;

namespace {
using namespace soldier_tables;
using namespace soldier_fight_words;

constexpr uint32_t LO_NO_FLOOR = 1u << 3;      // level-object flags: held off the floor
constexpr uint32_t LO_THROWN_A = 1u << 4;      // the two flags of a character in a hold
constexpr uint32_t LO_THROWN_B = 1u << 6;
constexpr uint32_t BF_CHOKED = 1u << 28;       // behaviourFlags: choked; falls dead once let go
constexpr uint64_t SF_CAMERA_CUE = 1u << 1;    // a state whose choke runs the universal hit cue
constexpr uint64_t SF_HOLD_CHOKES = uint64_t(1) << 44;  // the hero's hold states that choke

LEVEL_OBJECT* holderOf(const LEVEL_OBJECT* c) { return c ? c->grabLink : nullptr; }
bool heldBothWays(const LEVEL_OBJECT* c) {
  LEVEL_OBJECT* h = holderOf(c);
  return h && h->grabLink == c;
}
// Soldiers, and the characters grabbed as soldiers are, take the soldiers' held states.
bool fightsAsSoldier(LEVEL_OBJECT* c) {
  return c && c->ai && (stateAiIsSoldier(c) || (c->typeFlags & (1u << 31)) || c->typeId == 31);
}
// The hero chokes the character he holds while he stands in one of his plain hold states.
bool heroChokes(LEVEL_OBJECT* c) {
  LEVEL_OBJECT* h = hero();
  return h && h->ai && h->ai->currentState && c && c->grabLink == h && h->grabLink == c &&
         (h->ai->currentState->stateFlags & SF_HOLD_CHOKES);
}
// The hits while held that keep a soldier dead: the third.
constexpr int8_t kDeadlyHoldHits = 3;

constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0); }
constexpr uint32_t after(uint32_t t) { return csCond(CSCOND_TIME_IN_STATE_ABOVE, t); }
constexpr CONTROL_STATE state(const char* name, uint32_t bg, const CONTROL_TRANSITION* t, int32_t n, uint16_t en,
                              uint16_t up, uint16_t ex, uint32_t flagsA) {
  return {name, bg, 0, 1.0f, 1.0f, t, n, en, up, ex, nullptr, uint64_t(flagsA)};
}
constexpr CONTROL_STATE branch(const char* name, const CONTROL_TRANSITION* t, int32_t n) {
  return {name, CS_BRANCH, CS_BRANCH, 1, 1, t, n, 0, 0, 0, nullptr, 0};
}
}  // namespace

// ---- conditions ----
int32_t soldierFightHeldByTheHero(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return fightsAsSoldier(c) && heldBothWays(c) && holderOf(c) == hero() ? 1 : 0;
}
int32_t soldierFightHeldAsSoldier(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return fightsAsSoldier(c) && heldBothWays(c) ? 1 : 0;
}
int32_t soldierFightFightsAsSoldier(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return fightsAsSoldier(c) ? 1 : 0; }
// A hold let go of without a word to the held one (the holder gone, or holding another).
int32_t soldierFightHoldEnded(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return heldBothWays(c) ? 0 : 1; }
int32_t soldierFightHeroFarAbove(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = hero();
  return h && h != c && pos(h).y - pos(c).y >= 4.0f ? 1 : 0;
}
int32_t soldierFightIsKelvamorr(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return Kelvamorr_IsBoss(c) ? 1 : 0; }
// Not drawn this frame: no camera saw the character's room.
int32_t stateAiRoomHidden(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return c && !(c->linkWord & 0xF) ? 1 : 0; }
int32_t stateAiIsAlive(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return c && c->health > 0 ? 1 : 0; }

// ---- bodies ----
// A character other than the hero lies as a body once no health is left, or once the level has
// marked him dead (level-object stateFlags bit 9).
int32_t stateAiBodyConditionA(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return c && c->ai && c != hero() && !(c->health > 0) ? 1 : 0;
}
int32_t stateAiBodyConditionB(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return c && c->ai && c != hero() && (c->stateFlags & (1u << 9)) ? 1 : 0;
}
// The value an electrocution leaves: the seconds of arcs still to run over the body.
int32_t stateAiHasStoredValue(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return c && c->ai && c->ai->arcTimer > 0.0f ? 1 : 0;
}
// A soldier whose twitch is kept going by fire (no current runs through him).
int32_t stateAiBodyBurning(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return c && c->ai && stateAiIsSoldier(c) && !(c->ai->arcTimer > 0.0f) ? 1 : 0;
}
// Run when a body's pose is frozen: it is marked dead once (which freezes it, so its states
// stop and the body removal takes it once its timer has run).
void stateAiBodyBookkeeping(LEVEL_OBJECT* c) {
  if (!c || !c->ai || c == hero() || (c->flags & LOBJ_FROZEN)) return;
  aiSetCharacterDead(c);
}

// ---- the hold ----
int32_t soldierFightLeaveFloor(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->flags |= LO_NO_FLOOR;
  return 1;
}
int32_t soldierFightLandOnGrabberFloor(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->flags &= ~(LO_NO_FLOOR | LO_THROWN_A);
  if (LEVEL_OBJECT* h = holderOf(c)) {
    c->floor = h->floor;
    c->floorHeight = h->floorHeight;
  }
  return 1;
}
int32_t soldierFightStartThrown(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->flags |= LO_THROWN_A | LO_THROWN_B;
  headLookRelease(c);
  soldierFightDropWeapon(c, nullptr);
  return 1;
}
int32_t soldierFightChoked(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  if (s && (s->stateFlags & SF_CAMERA_CUE)) uniStateCameraCue(c, s);
  SOLDIER_FIGHT* f = soldierFightData(c);
  // Only the hero's hold chokes.
  if (!f || !hero() || holderOf(c) != hero()) return 1;
  if (f->chokeTime > 0 && !heroChokes(c)) return 1;
  if (fightsAsSoldier(c)) c->behaviourFlags |= BF_CHOKED;
  // The held pose's second animation, when it has one, holds still once he is choked.
  if (s == &fightState57 && s->actionAnimId && c->ai->actionAnim < 0)
    controlStateStartActionAnim(c, s, s->actionAnimId, 0);
  f->chokeTime += gFrameTime;
  c->health = 0;
  return 1;
}
int32_t soldierFightHeldByHero(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  soldierFightChoked(c, s);
  stateAiFollowGrabber(c, s);
  return 1;
}
// The hold ends: the held flags and both links cleared, his model taken off the holder's.
int32_t soldierFightEndThrown(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = holderOf(c);
  c->flags &= ~(LO_THROWN_A | LO_THROWN_B | LO_NO_FLOOR);
  if (h && h->grabLink != c) h = nullptr;
  suppReleaseGrabbed(h, c);
  if (c->sceneObject && c->sceneObject->wearer) objectUnwear(c->sceneObject);
  c->grabLink = nullptr;
  return 1;
}
// The thrown soldier counts as a blow the hero landed.
int32_t soldierFightHitHero(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  stateAiPlayVoice(c, STATEAI_VOICE_HELD_FREED);
  LEVEL_OBJECT* h = hero();
  if (h && holderOf(c) == h) {
    c->ai->lastAttacker = h;
    ++gSoldierHitCount;
    if (h->ai) h->ai->hitLanded = 1;
  }
  return 1;
}
int32_t soldierFightRecoverHealth(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  stateAiPlayVoice(c, STATEAI_VOICE_HELD_FREED);
  SOLDIER_FIGHT* f = soldierFightData(c);
  const bool keptDead = f && f->grabHits >= kDeadlyHoldHits;
  if (!(c->health > 0) && !keptDead) {
    c->health = 1.0f;
    c->behaviourFlags &= ~BF_CHOKED;
  }
  return 1;
}
int32_t soldierFightZeroHealth(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->health = 0;
  c->flags &= ~(1u << 24);
  return 1;
}
int32_t soldierFightVoiceA(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  stateAiPlayVoice(c, STATEAI_VOICE_HELD);
  return 1;
}
int32_t soldierFightVoiceB(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  stateAiPlayVoice(c, STATEAI_VOICE_HELD_FREED);
  return 1;
}
int32_t soldierFightUniversalCue(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  if (effectsCatchFireFromParticles(c)) return 0;
  uniStateCameraCue(c, s);
  return 1;
}
int32_t soldierFightFollowGrabber(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  stateAiFollowGrabber(c, s);
  return 1;
}
int32_t stateAiFollowHolderBone(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  stateAiFollowGrabber(c, s);
  return 1;
}
int32_t stateAiTrueH(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }

// ---- the generic held state ----
// A character held by another stays where the holder carries him for as long as the hold lasts
// both ways; once it is gone he goes back to his definition's first state. A soldier takes his
// own held states: the hero's hold, or anyone else's.
int32_t stateAiHeldUpdate(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  if (heldBothWays(c)) {
    stateAiFollowGrabber(c, s);
    return 1;
  }
  return stateAiFallBackToDefault(c, s);
}
// The carried states of characters that are no soldiers: back to the definition's first state.
int32_t stateAiCarriedFallBack(LEVEL_OBJECT* c, const CONTROL_STATE* s) { return stateAiFallBackToDefault(c, s); }

namespace {
const CONTROL_TRANSITION tHeld[] = {
    to(&fightState58, 0, 0, {cb(C_soldierFightHeldByTheHero)}),
    to(&fightState59, 0, 0, {cb(C_soldierFightHeldAsSoldier)}),
};
const CONTROL_STATE kCarriedFallBack = state("stateAiCarriedFallBack", 0, nullptr, 0, 0, C_stateAiCarriedFallBack, 0, 0);
const CONTROL_TRANSITION tCarriedA[] = {
    to(&fightState64, 0, 0, {cb(C_soldierFightFightsAsSoldier)}),
    to(&kCarriedFallBack, 0, 0, {}),
};
const CONTROL_TRANSITION tCarriedB[] = {
    to(&fightState62, 0, 0, {cb(C_soldierFightFightsAsSoldier)}),
    to(&kCarriedFallBack, 0, 0, {}),
};

// Every hold state first lets a character whose holder has let go without a word fall free.
#define HOLD_ENDED to(&uniReleased, 2, 0, {cb(C_soldierFightHoldEnded)})
const CONTROL_TRANSITION t57[] = {HOLD_ENDED, to(&fightState57, 0, 0, {ended()})};
const CONTROL_TRANSITION t58[] = {HOLD_ENDED, to(&fightState57, 0, 0, {ended()})};
const CONTROL_TRANSITION t59[] = {HOLD_ENDED, to(&fightState59, 0, 0, {ended()})};
const CONTROL_TRANSITION t60[] = {
    to(&strikeVictimWait, CST_OR, 0, {cb(C_soldierFightHeroFarAbove), cb(C_stateAiRoomHidden)}),
    to(&freakBurning, 0, 0, {cb(C_freakIsFreak), cb(C_soldierFightCatchingFire)}),
    to(&freakElectrocuted, 0, 0, {cb(C_freakIsFreak), cb(C_stateAiHasStoredValue)}),
    to(&uniTwitch, 0, 0, {after(2048), cb(C_soldierFightIsKelvamorr)}),
    to(&uniTwitch, 10, 0, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&uniTwitch, 0, 0, {after(2560)}),
};
const CONTROL_TRANSITION tFreed[] = {
    to(&fightState60, 0, 0, {ended(), cb(C_stateAiIsAlive)}),
    to(&strikeVictimWait, 0, 0, {ended()}),
};
const CONTROL_TRANSITION t62[] = {to(&fightState61, 0, 0, {ended()})};
const CONTROL_TRANSITION t64[] = {to(&fightState63, 0, 0, {ended()})};
const CONTROL_TRANSITION tStep[] = {
    to(&soldierReturnBranch, 0, 0, {ended(), cb(C_stateAiIsMelee)}),
    to(&aiState135, 0, 0, {ended()}),
};
const CONTROL_TRANSITION tKilled[] = {to(&strikeVictimWait, 0, 0, {ended()})};
const CONTROL_TRANSITION t69[] = {HOLD_ENDED, to(&fightState69, 0, 0, {ended()})};
const CONTROL_TRANSITION t70[] = {HOLD_ENDED, to(&fightState70, 0, 0, {ended()})};
const CONTROL_TRANSITION t71[] = {HOLD_ENDED, to(&fightState71, 0, 0, {ended()})};
#undef HOLD_ENDED
// A body rests; a living one (knocked down) lies on until his twitch gets him up.
#define IS_BODY to(&strikeVictimWait, CST_OR, 0, {cb(C_stateAiBodyConditionA), cb(C_stateAiBodyConditionB)})
const CONTROL_TRANSITION tBody[] = {IS_BODY, to(&uniLying, 0, 0, {})};
// A twitch that fire or a current kept going: a burning soldier runs burning, anyone else lies
// on and twitches again.
const CONTROL_TRANSITION tTwitchEnd[] = {IS_BODY, to(&aiState227, 0, 0, {cb(C_stateAiBodyBurning)}),
                                         to(&uniLyingB, 0, 0, {})};
#undef IS_BODY
constexpr uint16_t kFollow = C_stateAiFollowGrabber, kBone = C_stateAiFollowHolderBone;
constexpr uint16_t kChoked = C_soldierFightChoked, kCue = UNI_CB_uniStateCameraCue;
}  // namespace

const CONTROL_STATE stateAiHeld = {"stateAiHeld", 0, 0, 1, 1, tHeld, N(tHeld), 0, C_stateAiHeldUpdate, 0, nullptr, 0};
const CONTROL_STATE stateAiCarriedA = branch("stateAiCarriedA", tCarriedA, N(tCarriedA));
const CONTROL_STATE stateAiCarriedB = branch("stateAiCarriedB", tCarriedB, N(tCarriedB));
const CONTROL_STATE stateAiBody = branch("stateAiBody", tBody, N(tBody));
const CONTROL_STATE stateAiTwitchEnd = branch("stateAiTwitchEnd", tTwitchEnd, N(tTwitchEnd));

const CONTROL_STATE fightState57 = state("fightState57", 11301 | M, t57, N(t57), C_soldierFightLeaveFloor,
                                         C_soldierFightHeldByHero, C_soldierFightLandOnGrabberFloor, 0x4001);
const CONTROL_STATE fightState58 =
    state("fightState58", 11300 | M, t58, N(t58), C_soldierFightStartThrown, kFollow, 0, 0x4001);
const CONTROL_STATE fightState59 = state("fightState59", 11306 | M, t59, N(t59), C_soldierFightVoiceA, kFollow, 0, 0x4001);
const CONTROL_STATE fightState60 = state("fightState60", 0, t60, N(t60), C_soldierFightUniversalCue, 0, 0, 0x4001);
const CONTROL_STATE fightState61 =
    state("fightState61", 11305 | M, tFreed, N(tFreed), C_soldierFightVoiceB, kCue, C_stateAiTrueH, 0x3);
const CONTROL_STATE fightState62 = state("fightState62", 11304 | M, t62, N(t62), C_soldierFightHitHero, kChoked,
                                         C_soldierFightEndThrown, 0x4001);
const CONTROL_STATE fightState63 =
    state("fightState63", 11303 | M, tFreed, N(tFreed), C_soldierFightRecoverHealth, kCue, C_stateAiTrueH, 0x4002);
const CONTROL_STATE fightState64 = state("fightState64", 11302 | M, t64, N(t64), 0, kChoked, C_soldierFightEndThrown, 0x4003);
const CONTROL_STATE fightState65 =
    state("fightState65", 11210, tStep, N(tStep), C_soldierFightCheckStepForward, C_soldierFightDrift, 0, 0x400);
const CONTROL_STATE fightState66 =
    state("fightState66", 11211, tStep, N(tStep), C_soldierFightCheckStepBack, C_soldierFightDrift, 0, 0x400);
const CONTROL_STATE fightState67 = state("fightState67", 11351 | M, tKilled, N(tKilled), C_soldierFightZeroHealth,
                                         C_soldierFightFollowGrabber, 0, 0x4003);
const CONTROL_STATE fightState68 = state("fightState68", 11381 | M, tKilled, N(tKilled), C_soldierFightZeroHealth,
                                         C_soldierFightFollowGrabber, 0, 0x4003);
const CONTROL_STATE fightState69 = state("fightState69", 11361 | M, t69, N(t69), 0, kBone, 0, 0x4003);
const CONTROL_STATE fightState70 = state("fightState70", 11363 | M, t70, N(t70), 0, kBone, 0, 0x4003);
const CONTROL_STATE fightState71 = state("fightState71", 11371 | M, t71, N(t71), 0, kBone, 0, 0x4003);
const CONTROL_STATE fightState72 = state("fightState72", 11370 | M, t71, N(t71), 0, kBone, 0, 0x4003);

// A thrown soldier flies by himself while his model is still worn by the thrower.
const CONTROL_STATE* gFightState62 = &fightState62;

const CONTROL_STATE* const gSoldierHeldStates[] = {
    &stateAiHeld,   &stateAiCarriedA, &stateAiCarriedB, &fightState57, &fightState58, &fightState59,
    &fightState60,  &fightState61,    &fightState62,    &fightState63, &fightState64, &fightState65,
    &fightState66,  &fightState67,    &fightState68,    &fightState69, &fightState70, &fightState71,
    &fightState72,  &stateAiBody,     &stateAiTwitchEnd,
};
const int32_t gSoldierHeldStateCount = N(gSoldierHeldStates);
