// The hero struck: his hit callback (blocks, the bosses' special blows, the soldiers' damage and
// the reaction), the stagger and its stick-waggle struggle, the knock-down, get-up and collapse
// states, and the grab of a soldier in front of him with the hold, the punch and the throw.
#include <cmath>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harek_tablewords.h"
#include "ai/harekneeds.h"
#include "ai/soldierFight.h"
#include "ai/unistate.h"
#include "bosses/bosses.h"
#include "camera/camera.h"
#include "camera/gamecam.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Rewritten by harekHit each time a type 18 attacker's grab takes hold: bit 3 for limb 0x80000,
// bit 5 for limb 0x100000, and 0 when another limb struck.
uint32_t gDrulmakGrabSide = 0;
int32_t gDrulmakGrabVariant = 0;

namespace {
constexpr uint32_t WF_STUNNED = 1u << 26;         // level-object worldFlags: the struggle runs
constexpr uint32_t BF_KNOCKED_DOWN = 1u << 16;    // level-object behaviourFlags
constexpr uint32_t BF_DRULMAK_STRUCK = 1u << 29;  // the Drulmak's grab has dealt its damage
constexpr float kPi = 3.14159265f;

// Gives 0 when the object, its AI or its current state is null, so callers can test bits on a null
// attacker without a check of their own.
uint64_t flagsOf(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState ? o->ai->currentState->stateFlags : 0;
}
bool rageRuns(const LEVEL_OBJECT* hero) { return hero && hero->ai && hero->ai->rageActive; }
void playScript(LEVEL_OBJECT* o, const char* name) {
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(name)) sndemit_play_object_soundscript(o, s, 0.0f, __FILE__, __LINE__);
}
// Reaches the held one through the grab callback of his own state definition; a definition without
// that callback makes this do nothing. The punch sends event 3 and the throw event 2.
void tellHeld(LEVEL_OBJECT* held, LEVEL_OBJECT* hero, int32_t event) {
  if (!held || !held->ai || !held->ai->stateDef) return;
  if (const CS_CALLBACK* cb = controlStateCallback(held->ai->stateDef->grab, CS_CB_DEF_GRAB)) cb->grab(held, hero, event);
}
float wrap(float a) { return xmathWrapAngle(a); }
// The run-time overlay's copy of a hold state's flags: its blow bit set while the blow runs. The
// compiled records stay constant, so the bit lives beside them, answered by harekHoldBlowRunning.
const CONTROL_STATE* sHoldBlowState = nullptr;
// There is one slot for all hold states. Switching off clears it only if it still names the state
// that asks, so a late exit of one state cannot wipe the mark another has set since.
void setHoldBlow(const CONTROL_STATE* s, bool on) {
  if (on) sHoldBlowState = s;
  else if (sHoldBlowState == s) sHoldBlowState = nullptr;
}
}  // namespace

bool harekHoldBlowRunning(const CONTROL_STATE* s) { return s && s == sHoldBlowState; }

// ---- the stagger and the struggle ----
void heroStagger(float amount, float seconds, int32_t, int32_t enter) {
  // This acts on gPlayerLevelObject, whoever the caller had in mind. The two values travel in
  // uniBlend and uniBlendSpeed, where harekKnockBackEnter picks them up as the waggle target and
  // its time, so they must be stored before the state is set. With enter at 0 only the values
  // change.
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!hero || !hero->ai) return;
  // Bit 0 of the current state's flags shields him from a new stagger, as in the knock-down,
  // get-up and collapse states; start point 55 lifts that shield.
  if ((flagsOf(hero) & 1) && gStartPoint != 55) return;
  hero->ai->uniBlend = amount;
  hero->ai->uniBlendSpeed = seconds;
  if (enter) controlStateSet(hero, &harekKnockBack, CST_BLEND_01);
}

// A call while the struggle already runs does nothing, so repeated calls do not start the waggle
// count afresh.
void harekEnterStruggleState(LEVEL_OBJECT* hero) {
  if (!hero || !hero->ai || hero->ai->currentState == &harekStruggle) return;
  controlStateSet(hero, &harekStruggle, 0);
  hero->flags |= 1u << 6;
}

bool harekIsCollapsed(LEVEL_OBJECT* hero, int32_t) {
  const CONTROL_STATE* s = hero && hero->ai ? hero->ai->currentState : nullptr;
  return s == &harekCollapse || s == &harekCollapseB;
}
bool harekRefusesHold(LEVEL_OBJECT* hero) { return harekIsCollapsed(hero, 0); }

const CONTROL_STATE* gHarekStruggleState = &harekStruggle;

int32_t harekKnockBackEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = o->ai;
  // Whoever he holds is let go before the stun begins, as the stunned states have no hold of their
  // own to carry on.
  UniState_HeroReleaseGrab(o, s);
  o->worldFlags |= WF_STUNNED;
  a->steerMode = 2;
  // The target is cut to a whole number: heroStagger(3.0f, 3.0f, 1, 1) arrives here as a target of
  // 3 with a time of 3.0. The count must be started before the meter below reads gPad.
  inputStartStickWaggle(int32_t(a->uniBlend), a->uniBlendSpeed);
  effectsStartSeeingStars(o);
  hudSetStunMeter(gPad.waggleTravel, float(gPad.waggleTarget));
  return 1;
}
int32_t harekStunUpdate(LEVEL_OBJECT*, const CONTROL_STATE*) {
  hudSetStunMeter(gPad.waggleTravel, float(gPad.waggleTarget));
  return 1;
}
// Sets the stun flag and steer mode again because harekStunnedExit, the exit of harekKnockBack and
// harekStunned, has cleared them on the way from one state to the next.
int32_t harekStunnedEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->worldFlags |= WF_STUNNED;
  o->ai->steerMode = 2;
  return 1;
}
// Leaves gPad.waggleTarget alone on purpose of the chain: the count begun in the knock-back must
// still run in harekStunned. Ending it is left to harekStunRecoverExit.
int32_t harekStunnedExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->worldFlags &= ~WF_STUNNED;
  o->ai->steerMode = 0;
  return 1;
}
int32_t harekStunRecoverExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  gPad.waggleTarget = -1;
  o->worldFlags &= ~WF_STUNNED;
  o->ai->steerMode = 0;
  return 1;
}
int32_t harekStruggleEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // The struggle has fixed values, 2 waggles and 4.0 for the time, and overwrites whatever a
  // stagger left. They must be in place before harekKnockBackEnter, which reads them.
  o->ai->uniBlend = 2.0f;
  o->ai->uniBlendSpeed = 4.0f;
  harekKnockBackEnter(o, s);
  return harekStunnedEnter(o, s);
}
// The meter follows the stick only while bossVorsaadHoldsHero is true; otherwise it keeps what the
// enter callback drew.
int32_t harekStruggleUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  if (bossVorsaadHoldsHero()) harekStunUpdate(o, s);
  return 1;
}
int32_t harekStruggleExit(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  harekStunnedExit(o, s);
  return harekStunRecoverExit(o, s);
}
// The struggle ends as soon as one of three things fails: the stun flag is still set, health is
// above zero, and the boss is not releasing him. Clearing WF_STUNNED from elsewhere is therefore
// enough to end it.
int32_t harekCondStruggleOver(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  const bool holding = (o->worldFlags & WF_STUNNED) && o->health > 0.0f && !bossVorsaadReleasesHero();
  return holding ? 0 : 1;
}

// ---- knock-down, get-up and collapse ----
int32_t harekKnockedDownEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = o->ai;
  a->steerMode = 2;
  a->turnRate = 0;
  a->rootScaleH = 0.25f;
  // This mark outlasts the knock-down state itself and is taken off in harekGetUpExit, so it
  // covers the fall and the rise together.
  o->behaviourFlags |= BF_KNOCKED_DOWN;
  o->worldFlags &= ~WF_STUNNED;
  playScript(o, "harek_knocked_down");
  return 1;
}
int32_t harekGetUpExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = o->ai;
  // Clearing BF_DRULMAK_STRUCK here arms the type 18 grab again: until he has risen, a further
  // grab in harekHit deals no second 450 damage.
  o->behaviourFlags &= ~(BF_KNOCKED_DOWN | BF_DRULMAK_STRUCK);
  if (a->target) {
    a->steerMode = 1;
    // The held heading starts from the way he faces as he rises, replacing whatever an earlier
    // state left in fixedHeading.
    a->fixedHeading = a->heading;
  } else {
    a->steerMode = 0;
  }
  return 1;
}
// Applies to the player's hero alone, and harekChooseDeathState is asked only once his health is
// at or below zero; its answer decides whether he collapses.
int32_t harekCondShouldCollapse(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  if (o != gPlayerLevelObject || o->health > 0.0f) return 0;
  return harekChooseDeathState(o) ? 1 : 0;
}
// Shared by both collapse states. Health is forced to zero so that a collapse entered directly
// leaves him as dead as one caused by damage, and only harekCollapse plays the death sound.
int32_t harekCollapseEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  UniState_HeroReleaseGrab(o, s);
  o->ai->steerMode = 2;
  o->health = 0.0f;
  if (s == &harekCollapse) suppPlayGlobalSound(sndscript_find("harek_death"));
  return 1;
}

// The fall into a pit is the end of him, as a fatal fall is: he lets go of whoever he holds and
// is let go of, his health goes, he collapses where he lies and the mission fails 2.0 s later.
// Once: a hero already without health is left to the death he is in.
void harekEnterPitDeath(LEVEL_OBJECT* o) {
  if (!o || !o->ai || o->health <= 0.0f) return;
  if (LEVEL_OBJECT* held = o->ai->holding) {
    suppReleaseGrabbed(o, held);
    suppReleaseGrabbed(held, o);
  }
  if (LEVEL_OBJECT* holder = o->grabLink) suppReleaseGrabbed(holder, o);
  o->health = 0.0f;
  controlStateSet(o, &harekCollapse, 0);
  harekFailMissionAfter(2.0f);
}

// ---- grabs, holds and throws ----
LEVEL_OBJECT* harekFindSoldierInReach(LEVEL_OBJECT* hero, int32_t a, int32_t b, int32_t c, float minD, float maxD) {
  // The search yields one target and the tests below accept or refuse it; there is no second try
  // for another behind it. Soldiers pass in any state, types 17 and 31 only while their state has
  // bit 3, and type 4 only in its self loop.
  LEVEL_OBJECT* t = UniState_FindTargetInDirection(hero, a, b, c, minD, maxD);
  if (!t) return nullptr;
  if (stateAiIsSoldier(t)) return t;
  if ((t->typeId == 17 || t->typeId == 31) && (flagsOf(t) & (1u << 3))) return t;
  if (t->typeId == 4 && bossKelvamorrInSelfLoop(t)) return t;
  return nullptr;
}
int32_t harekCondGrabTarget(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  return harekFindSoldierInReach(o, 0, -1, -1, 0.0f, 2.0f) ? 1 : 0;
}
// Bit 3 of the target's state flags marks him as open to a grab, and a hero in rage takes no one.
// Unlike harekCondGrabTarget, this looks at the target already chosen and does not measure
// distance.
int32_t harekCondTargetGrabbable(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = o->ai->target;
  return t && (flagsOf(t) & (1u << 3)) && !rageRuns(o) ? 1 : 0;
}
int32_t harekGrabTakeEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = o->ai;
  if (a->holding) return 0;
  // The search is repeated with the same reach, 0 to 2, as in harekCondGrabTarget, because the
  // grab animation has played since then and the target may have moved. Returning 0 sends
  // tGrabTake back to the fight stance; returning 1 leads to harekHoldIdle when the animation
  // ends.
  LEVEL_OBJECT* c = harekFindSoldierInReach(o, 0, -1, -1, 0.0f, 2.0f);
  if (!c) return 0;
  // The search accepts soldiers before it looks at type 4, so this second test makes sure that a
  // type 4 is held only in its self loop.
  if (c->typeId == 4 ? !bossKelvamorrInSelfLoop(c) : !((flagsOf(c) & (1u << 3)) || stateAiIsSoldier(c))) return 0;
  a->steerMode = 0;
  // The model's byte 19 names the bone the held one hangs from; one past the model's bones
  // (as the writers' models give it) holds him on the root.
  const MODEL* m = o->sceneObject ? o->sceneObject->model : nullptr;
  uint32_t mount = m && m->body && m->size > 19 ? m->body[19] : 0;
  // Bones count from 0, so a mount equal to the bone count is already past the end: with 19 bones,
  // byte value 19 falls back to 0.
  if (!m || mount >= m->boneCount()) mount = 0;
  suppHoldCharacter(o, c, &stateAiHeld, mount, 0);
  soldierFightDropWeapon(c, nullptr);
  a->charFlags = (a->charFlags | HF_CLAWS_MAY) & ~HF_CLAWS_LOCKED;
  gameCamSetSecondaryFocus(c);
  headLookRelease(o);
  return 1;
}
int32_t harekHoldSteerUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  float dir;
  // With no stick direction the last heading stays, so he does not snap round when the stick is
  // let go.
  if (harekGetStickDirection(o, &dir)) o->ai->fixedHeading = wrap(dir);
  return 1;
}
int32_t harekHoldPunchEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  setHoldBlow(s, true);
  // The held one is told while the link still stands; harekHoldPunchExit cuts it when the blow is
  // over.
  tellHeld(o->ai->holding, o, 3);
  o->ai->steerMode = 2;
  return 1;
}
int32_t harekHoldPunchExit(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  setHoldBlow(s, false);
  // The partner is looked up before the links are cut, with grabLink as the fallback when holding
  // is already empty. Reading it after UniState_UnlinkGrabPartner or after holding is cleared
  // could lose him.
  LEVEL_OBJECT* held = o->ai->holding ? o->ai->holding : o->grabLink;
  UniState_UnlinkGrabPartner(o, held);
  o->ai->holding = nullptr;
  o->ai->steerMode = 0;
  playScript(o, "harek_hold_punch");
  playScript(o, "harek_hold_release");
  return 1;
}
int32_t harekThrowEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  setHoldBlow(s, true);
  tellHeld(o->ai->holding, o, 2);
  return 1;
}
int32_t harekThrowExit(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  setHoldBlow(s, false);
  AI_DATA* a = o->ai;
  LEVEL_OBJECT* held = a->holding ? a->holding : o->grabLink;
  // The fight target's back link is cleared as well as the held one's, since the target and the
  // held one need not be the same object.
  if (a->target) a->target->grabLink = nullptr;
  UniState_UnlinkGrabPartner(o, held);
  a->holding = nullptr;
  if (a->target) headLookSetTargetObject(o, a->target, 0, -1.0f, 1);
  return 1;
}

// ---- the grab approach ----
// A struck soldier offers himself to the hero's grab approach as its candidate; the approach holds
// him once he is marked struck.
namespace {
constexpr uint32_t WF_STRUCK = 1u << 28;  // level-object worldFlags: marked struck
// The stored pointer is trusted only if the serial still matches, the object is not marked
// destroyed and it has an AI. A serial of 812 stored against an object that now carries 813 means
// a different object, so the candidate is dropped and later calls return null at once.
LEVEL_OBJECT* grabCandidate(LEVEL_OBJECT* hero) {
  AI_DATA* a = hero && hero->ai ? hero->ai : nullptr;
  if (!a || !a->grabCandidate) return nullptr;
  LEVEL_OBJECT* c = a->grabCandidate;
  if (c->serial != a->grabCandidateSerial || (c->linkWord & LOBJ_LINK_DESTROYED) || !c->ai) {
    a->grabCandidate = nullptr;
    return nullptr;
  }
  return c;
}
}  // namespace
// Pointer and serial must be written together, because grabCandidate compares them; passing null
// clears the offer.
void harekSetGrabCandidate(LEVEL_OBJECT* hero, LEVEL_OBJECT* candidate) {
  if (!hero || !hero->ai) return;
  hero->ai->grabCandidate = candidate;
  hero->ai->grabCandidateSerial = candidate ? candidate->serial : 0;
}
int32_t harekGrabApproachEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Target and candidate are both emptied first, so a soldier offered during an earlier approach
  // cannot satisfy harekCondGrabCandidateFlagged; one has to offer himself while this approach
  // runs.
  harekSetTarget(o, nullptr);
  harekSetGrabCandidate(o, nullptr);
  // With no candidate yet the approach covers a third of its own travel.
  suppSetAnimReachScale(o, 0, 0.0f);
  o->ai->reachScale = 0.3f;
  suppReachStep(o);
  return 1;
}
int32_t harekGrabApproachUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  suppReachStep(o);
  return 1;
}
int32_t harekCondGrabCandidateFlagged(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* c = grabCandidate(o);
  return c && (c->worldFlags & WF_STRUCK) ? 1 : 0;
}
// The candidate falls from the hero's claws: the death fall with his own way back, facing his own
// target, and he is the one the hero holds and fights.
int32_t harekGrabHoldEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // This runs on entering harekGrabRelease, not harekGrabHold, whose enter callback extends the
  // claws. The candidate therefore falls 0.5 s into the hold. He is checked again because he may
  // have gone in that time, and then the state simply plays on without him.
  LEVEL_OBJECT* c = grabCandidate(o);
  if (!c) return 1;
  // The way back is set before the death fall begins, so the fall already has it when it ends.
  stateAiSetDefaultReturn(c, nullptr);
  controlStateSet(c, &uniDeathFall, 0);
  if (!(c->flags & (1u << 24))) soldierFightEnterTargetFoe(c, nullptr);
  o->grabLink = c;
  harekSetTarget(o, c);
  return 1;
}

// ---- the hit callback ----
int32_t harekHit(LEVEL_OBJECT* hero, LEVEL_OBJECT* attacker, int16_t bone, uint32_t info) {
  // A return of 1 means the blow was taken up here, by a block, a boss's special or the ordinary
  // reaction; 0 means it had no hit. The order matters: blocks come before the bosses' blows, and
  // those before the ordinary damage.
  if (!hero || !hero->ai) return 0;
  AI_DATA* a = hero->ai;
  if (gCutsceneActive || harekGetSpecialViewMode(hero)) return 0;
  const uint64_t attackerFlags = flagsOf(attacker);
  // Bit 61 in the attacker's state flags makes a blow pass both blocks. Otherwise the high block
  // answers bits 0 and 1 of info and the low block bit 2: info 4 against a high block alone gives
  // 4 & 3 = 0 and goes through.
  if (!(attackerFlags & (uint64_t(1) << 61))) {
    if ((a->charFlags & HF_HIGH_BLOCK) && (info & 3)) {
      harekForceState(hero, &harekBlockHigh);
      stateAiPlayHitReaction(hero, attacker, nullptr, 1);
      return 1;
    }
    if ((a->charFlags & HF_LOW_BLOCK) && (info & 4)) {
      // Cleared so that harekForceState finds no current state, even when he is already in one of
      // the block states. Until that call flagsOf(hero) would read 0.
      a->currentState = nullptr;
      harekForceState(hero, (a->charFlags & HF_HIDDEN) ? &harekBlockLow : &harekBlockHigh);
      stateAiPlayHitReaction(hero, attacker, nullptr, 1);
      return 1;
    }
  }
  a->charFlags &= ~(HF_SENSES_HELD | HF_SENSES);
  // The attacker becomes his fight target even when the blow is later turned away by the bit 0
  // test, since that test comes further down.
  if (attacker && attacker->objClass == 0) harekForceFightTarget(hero, attacker);

  const int32_t blow = attacker ? bossHeroBlow(attacker) : BOSS_BLOW_NONE;
  switch (attacker ? attacker->typeId : -1) {
    case 4:
      if (blow == BOSS_BLOW_STAGGER) {
        // A stagger deals no damage here, and the blow counts as handled even if heroStagger
        // refuses it.
        heroStagger(3.0f, 3.0f, 1, 1);
        return 1;
      }
      break;
    case 13:
      if (blow == BOSS_BLOW_KNOCK_DOWN) {
        // The return state must be set for the get-up: tGetUp ends in a transition to the return
        // state, which brings him to the fight stance.
        a->returnState = &harekFightStance;
        // The damage is a tenth of full health cut to a whole number: a maximum of 455 gives 45.5,
        // so 45.
        pickupApplyDamage(hero, attacker, std::trunc(hero->maxHealth * 0.01f * 10.0f), 0.0f);
        controlStateSet(hero, &harekKnockedDown, 0);
        return 1;
      }
      break;
    case 18:
      if (blow != BOSS_BLOW_NONE_OF_THESE && !(flagsOf(hero) & 1)) {
        // He is turned half a circle from the attacker's heading; an attacker without an AI counts
        // as heading 0, which gives pi.
        a->heading = wrap((attacker->ai ? attacker->ai->heading : 0.0f) + kPi);
        a->returnState = &harekFightStance;
        gDrulmakGrabSide = 0;
        const uint32_t limb = controlStateLimbThatHit(hero, attacker);
        if (limb == 0x80000) gDrulmakGrabSide |= 1u << 3;
        if (limb == 0x100000) gDrulmakGrabSide |= 1u << 5;
        gDrulmakGrabVariant = blow == BOSS_BLOW_VARIANT ? 1 : 0;
        float dot = 0.0f;
        if (hero->sceneObject && attacker->sceneObject) {
          const float* h = hero->sceneObject->placement[gMatrixBuffer & 1].m;
          const float* k = attacker->sceneObject->placement[gMatrixBuffer & 1].m;
          // The same axis of both placements is compared, not the heading written above. Facing
          // opposite ways gives about -1 and picks harekDrulmakGrabbedB; facing the same way gives
          // about 1 and picks harekDrulmakGrabbedA. A missing scene object leaves 0, which also
          // means B.
          dot = h[8] * k[8] + h[9] * k[9] + h[10] * k[10];
        }
        controlStateSet(hero, dot <= 0.0f ? &harekDrulmakGrabbedB : &harekDrulmakGrabbedA, 0);
        // The 450 damage falls once per grab sequence. A further hit enters the grabbed state
        // again but finds the bit set until harekGetUpExit clears it.
        if (!(hero->behaviourFlags & BF_DRULMAK_STRUCK)) {
          hero->behaviourFlags |= BF_DRULMAK_STRUCK;
          pickupApplyDamage(hero, nullptr, 450.0f, 0.0f, nullptr, nullptr, 1.0f);
          hudPlayerModelSetAnim(2);
        }
        return 1;
      }
      break;
    case 20:
      // This case adds only a sound; the blow then goes on to the ordinary damage below.
      if (gVorsaadFightActive) Vorsaad_PlayBossSound(0);
      break;
    case 24:
      if (blow == BOSS_BLOW_KNOCK_DOWN) {
        a->heading = wrap((attacker->ai ? attacker->ai->heading : 0.0f) + kPi);
        a->returnState = &harekFightStance;
        controlStateSet(hero, &harekKnockedDown, 0);
        pickupApplyDamage(hero, nullptr, 30.0f, 0.0f);
        hudPlayerModelSetAnim(3);
        return 1;
      }
      break;
    default: break;
  }

  // The ordinary blow is ignored in states with bit 0, so one knock-down cannot be piled on
  // another, but his senses flags and fight target have already changed by now.
  if ((flagsOf(hero) & 1) || (hero->stateFlags & (1u << 4))) return 0;
  playScript(hero, "harek_hit");
  // This reads the attacker's own stateFlags word, not the flags of his current state that flagsOf
  // returns.
  const float scale = attacker && (attacker->stateFlags & (1u << 19)) ? 0.25f : 1.0f;
  UniState_SetRequest(hero, attacker ? int32_t(attacker->serial) : 0, bone, info);
  const CONTROL_STATE* reaction = &uniHitReaction;
  if (!attacker || !attacker->ai) {
    reaction = &uniHitReaction;
  } else if (blow == BOSS_BLOW_SET_PIECE) {
    reaction = &harekSetPieceHit3030;
    if (attacker->typeId == 8) playScript(attacker, "boss_hit_hero");
  } else if (blow == BOSS_BLOW_THROW_A) {
    reaction = &harekThrownOff9831;
  } else if (blow == BOSS_BLOW_THROW_B) {
    reaction = &harekThrownOff9832;
  } else if (blow == BOSS_BLOW_STAGGER_LONG) {
    // heroStagger sets the state itself, so the reaction is null to keep the damage call from
    // being given another one. For the player's hero the bit 0 test in heroStagger cannot refuse
    // here, as the same test has passed above.
    heroStagger(2.0f, 5.0f, 0, 1);
    reaction = nullptr;
  }
  SOLDIER_HIT_RECORD record;
  soldierFightDealMeleeDamage(attacker, hero, bone, scale, &record, reaction, &harekFightStance);
  if (!rageRuns(hero)) {
    // The factor is 1/32767, so r runs from 0 to just under 1; a draw of 32767 wraps to 0. A draw
    // of 16000 gives about 0.49 and picks animation 3, so the three animations come up about
    // equally often.
    const float r = float(ranrot_int(0, 0x7FFF) % 32767) * 3.051851e-05f;
    hudPlayerModelSetAnim(r <= 0.33f ? 5 : r <= 0.66f ? 3 : 4);
  }
  return 1;
}

// ---- the states ----
namespace {
using namespace harek_tables;
constexpr uint32_t M = CS_ANIM_MIRRORABLE;
#define H(fn) HAREK_CB_##fn
#define U(fn) UNI_CB_##fn
#define N(x) int32_t(sizeof(x) / sizeof((x)[0]))
constexpr uint32_t enterResult(bool negate = false) { return csCond(CSCOND_ENTER_RESULT, 0, negate); }
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED); }
// Time is packed as whole 1024ths of a second: 0.5 becomes 512 and 10.0 becomes 10240.
constexpr uint32_t after(float s) { return csCond(CSCOND_TIME_IN_STATE_ABOVE, uint32_t(s * 1024.0f)); }
constexpr uint32_t stickBeyond(uint32_t v) { return csCond(CSCOND_STICK_BEYOND, v); }
constexpr uint32_t stickWithin(uint32_t v) { return csCond(CSCOND_STICK_WITHIN, v); }
constexpr CONTROL_TRANSITION back(uint32_t c0) { return {nullptr, CS_TARGET_RETURN, 0, 0, {c0, 0, 0, 0, 0, 0, 0}}; }

// The first transition that holds is taken, so the unconditional miss must stay last or the grab
// would never be reached.
const CONTROL_TRANSITION tGrabBranch[] = {to(&harekGrab, 0, cb(H(harekCondGrabTarget))), to(&harekGrabMiss, 0, always())};
const CONTROL_TRANSITION tGrab[] = {to(&harekGrabTake, 0, ended())};
const CONTROL_TRANSITION tToStance[] = {to(&harekFightStance, 0, ended())};
const CONTROL_TRANSITION tToStanceBlend[] = {to(&harekFightStance, CST_BLEND_01, ended())};
const CONTROL_TRANSITION tGrabTake[] = {to(&harekHoldIdle, 0, enterResult(), ended()),
                                        to(&harekFightStance, CST_BLEND_01, enterResult(true))};
// Walking starts above 30 and stops within 29, so a reading of 30 changes nothing and the two
// states do not flicker at the limit.
const CONTROL_TRANSITION tHoldIdle[] = {
    to(&harekHoldWalk, CST_BLEND_02, stickBeyond(30), heldBtn(BTN_UP | BTN_DOWN | BTN_LEFT | BTN_RIGHT)),
    to(&harekHoldPunch, 0, pressed(BTN_PUNCH)),
    to(&harekThrow, 0, pressed(BTN_ACTION)),
};
const CONTROL_TRANSITION tHoldWalk[] = {
    to(&harekHoldPunch, 0, pressed(BTN_PUNCH)),
    to(&harekThrow, 0, pressed(BTN_ACTION)),
    to(&harekHoldIdle, CST_BLEND_02, stickWithin(29)),
    to(&harekFall, 0, cb(U(UniState_CondAboveFloor))),
};
const CONTROL_TRANSITION tHoldPunch[] = {to(&harekHoldPunchEnd, CST_BLEND_01, ended())};
const CONTROL_TRANSITION tThrow[] = {to(&harekThrowEnd, CST_BLEND_01, ended())};
// The first get-up always holds once the animation ends; the second stands for the other rise.
const CONTROL_TRANSITION tKnockedDown[] = {to(&harekGetUpB, 0, ended()), to(&harekGetUpA, 0, ended())};
// The collapse test comes first and does not wait for the animation, so a hero without health is
// not sent back to fighting.
const CONTROL_TRANSITION tGetUp[] = {to(&harekCollapseB, 0, cb(H(harekCondShouldCollapse))), back(ended())};
const CONTROL_TRANSITION tCollapse[] = {to(&harekIdle, 0, looped())};
const CONTROL_TRANSITION tKnockBack[] = {to(&harekStunned, 0, ended())};
// Conditions inside one transition must hold together, while separate transitions are
// alternatives: he recovers after 10 s at the end of a loop, or as soon as the struggle is done.
const CONTROL_TRANSITION tStunned[] = {to(&harekStunRecover, 0, after(10.0f), looped()),
                                       to(&harekStunRecover, 0, cb(H(harekCondStruggleDone)))};
const CONTROL_TRANSITION tStunRecover[] = {to(&harekIdle, CST_BLEND_01, ended())};
const CONTROL_TRANSITION tStruggle[] = {to(&harekIdle, 0, cb(H(harekCondStruggleOver)))};
// The struck candidate is tested before the end of the animation, so one marked on the last update
// is still caught.
const CONTROL_TRANSITION tGrabApproach[] = {to(&harekGrabHold, CST_BLEND_01, cb(H(harekCondGrabCandidateFlagged))),
                                            to(&harekGrabApproachEnd, 0, ended())};
const CONTROL_TRANSITION tGrabHold[] = {to(&harekGrabRelease, 0, after(0.5f))};
const CONTROL_TRANSITION tGrabRelease[] = {to(&harekFightStance, 0, ended())};
const CONTROL_TRANSITION tGrabApproachEnd[] = {to(&harekIdle, 0, ended())};

constexpr CONTROL_STATE state(const char* name, uint32_t bg, float bs, const CONTROL_TRANSITION* t, int32_t n,
                              uint16_t en, uint16_t up, uint16_t ex, uint64_t flags) {
  return {name, bg, 0, bs, 1, t, n, en, up, ex, nullptr, flags};
}
}  // namespace

// N(t) takes the size of the array, so t must be the transition array itself; a pointer would
// compile to a wrong count.
#define S(name, bg, bs, t, en, up, ex, flags) const CONTROL_STATE name = state(#name, bg, bs, t, N(t), en, up, ex, flags);
// Written out by hand because state() puts 0 in the third field, where the branch needs CS_BRANCH.
const CONTROL_STATE harekGrabBranch = {"harekGrabBranch", CS_BRANCH, CS_BRANCH, 1, 1, tGrabBranch, N(tGrabBranch),
                                       0, 0, 0, nullptr, 0x1000080};
// Bit 0 in the last column decides whether harekHit and heroStagger can touch him. The hold,
// punch, throw and stun states leave it clear and can be broken by a blow; the knock-down, get-up,
// collapse, struggle and grab approach states set it.
S(harekGrab, 5510 | M, 1, tGrab, 0, 0, 0, 0)
S(harekGrabMiss, 5509 | M, 1, tToStance, 0, 0, 0, 0)
S(harekGrabTake, 5517 | M, 1, tGrabTake, H(harekGrabTakeEnter), 0, 0, 0)
S(harekHoldIdle, 5512 | M, 1, tHoldIdle, 0, H(harekHoldSteerUpdate), 0, hi(0x1000))
S(harekHoldWalk, 5511 | M, 1, tHoldWalk, 0, H(harekHoldSteerUpdate), 0, hi(0x1000))
S(harekHoldPunch, 5513 | M, 1, tHoldPunch, H(harekHoldPunchEnter), 0, H(harekHoldPunchExit), 0x80)
S(harekHoldPunchEnd, 5514 | M, 1, tToStanceBlend, 0, 0, 0, 0)
S(harekThrow, 5515 | M, 1, tThrow, H(harekThrowEnter), 0, H(harekThrowExit), 0x80)
S(harekThrowEnd, 5516 | M, 1, tToStanceBlend, 0, 0, 0, 0)
S(harekKnockedDown, 5520 | M, 1, tKnockedDown, H(harekKnockedDownEnter), 0, 0, 0x7)
S(harekGetUpB, 5522 | M, 1, tGetUp, H(harekReturnTrue), 0, H(harekGetUpExit), 0x1)
S(harekGetUpA, 5523 | M, 1, tGetUp, H(harekReturnTrue), 0, H(harekGetUpExit), 0x1)
S(harekCollapseB, 5403, 1, tCollapse, H(harekCollapseEnter), U(uniStateCameraCue), H(harekSetSteerFree), 0x1)
S(harekCollapse, 5401, 1, tCollapse, H(harekCollapseEnter), U(uniStateCameraCue), H(harekSetSteerFree), 0x1)
S(harekKnockBack, 920 | M, 1, tKnockBack, H(harekKnockBackEnter), H(harekStunUpdate), H(harekStunnedExit), 0)
S(harekStunned, 921 | M, 1, tStunned, H(harekStunnedEnter), H(harekStunUpdate), H(harekStunnedExit), 0)
S(harekStunRecover, 923 | M, 3, tStunRecover, H(harekStunnedEnter), 0, H(harekStunRecoverExit), 0)
S(harekStruggle, 11006, 1, tStruggle, H(harekStruggleEnter), H(harekStruggleUpdate), H(harekStruggleExit), 0x1)
S(harekGrabApproach, 4730 | M, 1, tGrabApproach, H(harekGrabApproachEnter), H(harekGrabApproachUpdate), 0, 0x1)
S(harekGrabHold, 4731 | M, 1, tGrabHold, H(harekExtendClaws), 0, 0, 0x80001)
S(harekGrabRelease, 4731 | M, 1, tGrabRelease, H(harekGrabHoldEnter), 0, H(harekReturnTrue), 0x1)
S(harekGrabApproachEnd, 4732 | M, 1, tGrabApproachEnd, 0, 0, H(harekReturnTrue), 0x1)
#undef S

const CONTROL_STATE& gPlayerBlownUpState = harekKnockedDown;

// Each state defined above has its entry here; a new one must be added by hand, while the count
// below follows the array.
const CONTROL_STATE* const gHarekHitStates[] = {
    &harekGrabBranch, &harekGrab, &harekGrabMiss, &harekGrabTake, &harekHoldIdle, &harekHoldWalk, &harekHoldPunch,
    &harekHoldPunchEnd, &harekThrow, &harekThrowEnd, &harekKnockedDown, &harekGetUpB, &harekGetUpA, &harekCollapseB,
    &harekCollapse, &harekKnockBack, &harekStunned, &harekStunRecover, &harekStruggle, &harekGrabApproach,
    &harekGrabHold, &harekGrabRelease, &harekGrabApproachEnd,
};
const int32_t gHarekHitStateCount = N(gHarekHitStates);
