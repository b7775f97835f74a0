// The universal character states: their records, their callbacks and the routines the
// character tables share (requests, grab links, directional animations, mirrored playback).
#include "ai/unistate.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/statehooks.h"
#include "camera/camera.h"
#include "camera/gamecam.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "psys/effects.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/text.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {
uint32_t defaultRandom() { return uint32_t(ranrot_int(0, 32767)); }
// Every draw in this code goes through this pointer, so replacing the source makes the random
// choices repeatable.
UniRandomFn sRandom = defaultRandom;
uint32_t draw() { return sRandom(); }

// UniState_EnterHeld sets and UniState_EnterReleased clears this same mask in the object's flags;
// the held bit below belongs to its separate stateFlags word.
constexpr uint32_t LO_HELD_BITS = (1u << 4) | (1u << 6) | (1u << 10);
constexpr uint32_t LO_STATE_HELD = 1u << 4;

bool isPlayer(const LEVEL_OBJECT* o) { return o && o == gPlayerLevelObject; }
AI_DATA* ai(LEVEL_OBJECT* o) { return o ? o->ai : nullptr; }
// Taken from the current matrix buffer. The object must have a scene object, which callers check
// first.
xmathVector positionOf(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}
// Sound-event lists of a definition's voice table, by entry.
const void* voiceEntry(const LEVEL_OBJECT* o, int32_t entry) {
  const AI_DATA* a = o->ai;
  if (!a || !a->stateDef || !a->stateDef->voice) return nullptr;
  // The voice table is read as an array of pointers, so the entry asked for must exist in it.
  return static_cast<const void* const*>(a->stateDef->voice)[entry];
}
}  // namespace

// The falls' sound events: a thud as the body meets the floor (our own content).
namespace {
const CS_ANIM_SOUND_EVENT kFallEvents[] = {{0.0f, 8, nullptr}, {0.0f, 0, nullptr}};
const CS_ANIM_SOUND_EVENT kFallBEvents[] = {{0.0f, 8, nullptr}, {0.0f, 0, nullptr}};
constexpr int32_t kTypeOwnFallSound = 17;
}  // namespace
// While this is null a character of type 17 falls without a sound from UniState_EnterFall.
SNDSCRIPT_INSTRUCTION* gUniOwnFallSFX = nullptr;

void UniState_SetRandomSource(UniRandomFn fn) { sRandom = fn ? fn : defaultRandom; }

// ---- requests and grabs ----

void UniState_SetRequest(LEVEL_OBJECT* o, int32_t v1, int32_t v2, uint32_t flags) {
  // The commas make the three assignments one statement, so all of them depend on the AI data
  // being there.
  if (AI_DATA* a = ai(o)) a->requestValue1 = v1, a->requestValue2 = v2, a->requestFlags = flags;
}

// The request is written on the held character, not the holder. It must be in place before
// uniGrabSwitch is entered: the branch picks its way by grabKind, and UniState_EnterHeld takes the
// link from grabHolder.
void UniState_SetGrabRequest(LEVEL_OBJECT* holder, LEVEL_OBJECT* held, int32_t kind) {
  if (AI_DATA* a = ai(held)) a->grabKind = kind, a->grabHolder = holder, a->grabHeld = held;
}

// Clears the link on one side only; the partner's own is cleared when he passes through
// UniState_EnterReleased. Without a partner it changes nothing and returns 0.
int32_t UniState_UnlinkGrabPartner(LEVEL_OBJECT* o, LEVEL_OBJECT* partner) {
  if (!partner) return 0;
  if (partner->sceneObject && partner->sceneObject->wearer) objectUnwear(partner->sceneObject);
  o->grabLink = nullptr;
  gameCamSetSecondaryFocus(nullptr);
  return 1;
}

// Does nothing without a partner, so the hit, death and release paths can all call it without
// checking first.
void UniState_ReleaseGrab(LEVEL_OBJECT* o) {
  LEVEL_OBJECT* partner = o->grabLink;
  if (!partner || !partner->ai || !partner->ai->stateDef) return;
  const CS_CALLBACK* g = controlStateCallback(partner->ai->stateDef->grab, CS_CB_DEF_GRAB);
  const CONTROL_STATE* ps = partner->ai->currentState;
  // A partner whose current state keeps the grab is not let go, and the link stays as it was.
  if (!g || (ps && (ps->stateFlags & CSF_KEEPS_GRAB))) return;
  // The partner is told while the link still stands; it is taken apart afterwards.
  g->grab(partner, o, UNI_GRAB_RELEASED);
  UniState_UnlinkGrabPartner(o, partner);
  gameCamSetFightFocus(nullptr);
}

int32_t UniState_HeroReleaseGrab(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The release is made from the hero's side whichever of the two is passed in. A character who is
  // linked to someone other than the hero is left alone.
  if (isPlayer(o)) UniState_ReleaseGrab(o);
  else if (gPlayerLevelObject && o->grabLink == gPlayerLevelObject) UniState_ReleaseGrab(gPlayerLevelObject);
  return 1;
}

void UniState_HeroReleaseGrab(LEVEL_OBJECT* o) { UniState_HeroReleaseGrab(o, nullptr); }

// Index 0 lies in range but also gives null, as the table starts with an empty entry.
const CONTROL_STATE* UniState_GetReactionState(int32_t index) {
  return index >= 0 && index < 56 ? gUniReactionStates[index] : nullptr;
}

// ---- state callbacks ----

int32_t UniState_EnterHitReaction(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Drawn once and stored, because the set conditions are tested one after another and must judge
  // the same number. A fresh draw for each would change the odds.
  if (AI_DATA* a = ai(o)) a->reactionDraw = draw();
  UniState_ReleaseGrab(o);
  headLookRelease(o);
  return 1;
}

int32_t UniState_EnterHeld(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = ai(o);
  if (!a) return 1;
  // The holder becomes both the grab link and the target, so the held character acts towards the
  // one who has him.
  o->grabLink = a->grabHolder;
  a->target = a->grabHolder;
  o->flags |= LO_HELD_BITS;
  o->stateFlags |= LO_STATE_HELD;
  return 1;
}

int32_t UniState_EnterReleased(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = ai(o);
  o->flags &= ~LO_HELD_BITS;
  o->stateFlags &= ~LO_STATE_HELD;
  o->grabLink = nullptr;
  // One who died while held gets the fall as his return state: uniReleased leads to uniReturn,
  // which then starts uniDeathFall. One with state flag 19 already set keeps the return state he
  // had.
  if (a && o->health <= 0 && (o->behaviourFlags & (1u << 28)) && !(o->stateFlags & (1u << 19)))
    a->returnState = &uniDeathFall;
  return 1;
}

int32_t UniState_EnterDeath(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  UniState_ReleaseGrab(o);
  return 1;
}

int32_t UniState_EnterFall(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The turn is stopped so that the body does not go on rotating as it falls.
  if (AI_DATA* a = ai(o)) a->turnRate = 0;
  if (o->typeId == kTypeOwnFallSound) {
    if (gUniOwnFallSFX) suppPlayGlobalSound(gUniOwnFallSFX);
  } else {
    snd_set_anim_sound_events(o, kFallEvents);
  }
  return 1;
}

int32_t UniState_EnterFallB(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  snd_set_anim_sound_events(o, kFallBEvents);
  return 1;
}

// Knock-downs and staggers: the turn stops and the fall's sound events play.
int32_t UniState_EnterStill(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  if (AI_DATA* a = ai(o)) a->turnRate = 0;
  snd_set_anim_sound_events(o, kFallEvents);
  return 1;
}

int32_t uniStateCameraCue(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // In a cutscene the hero's fall leaves the camera's fight focus and his animation flags alone.
  if (isPlayer(o) && gCutsceneActive) return 1;
  // Makes the first animation in the dead hero's list hold its last frame.
  if (isPlayer(o) && o->health <= 0 && o->sceneObject && o->sceneObject->animations)
    o->sceneObject->animations->flags |= FREEZE_AT_END;
  gameCamReleaseDistantFightFocus(o);
  return 1;
}

void UniState_BodyFreeze(LEVEL_OBJECT* o) {
  o->flags = (o->flags & ~((1u << 3) | (1u << 4))) | (1u << 6);
  if (SCENE_OBJECT* so = o->sceneObject) {
    // Copies last frame's placement over the current one, and the bones below likewise, so both
    // buffers hold the same pose and the body shows no motion between them.
    so->placement[gMatrixBuffer & 1] = so->placement[gPrevMatrixBuffer & 1];
    const uint32_t bones = so->model ? so->model->bodyBoneCount() : 0;
    // Both bone buffers must exist before one is copied to the other.
    if (so->boneMatrices[0] && so->boneMatrices[1])
      for (uint32_t b = 0; b < bones; ++b) so->boneMatrices[gMatrixBuffer & 1][b] = so->boneMatrices[gPrevMatrixBuffer & 1][b];
    for (ANIM_INSTANCE* i = so->animations; i; i = i->next)
      if (i->kind == 0) i->flags |= 0x200 | 0x800;
  }
  // Motion already gathered for this frame is dropped, or it could still move the frozen body.
  if (AI_DATA* a = ai(o)) a->frameMotion[0] = a->frameMotion[1] = a->frameMotion[2] = 0;
  stateAiBodyBookkeeping(o);
}

int32_t UniState_EnterVoiceEvents(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  if (const void* events = voiceEntry(o, 3)) snd_set_anim_sound_events(o, events);
  return 1;
}

// The alert idle's looping sound (our own content: the script the character type names).
SNDSCRIPT_INSTRUCTION* gUniAlertLoopSFX = nullptr;
int32_t UniState_EnterSoundLoop(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The handle is kept so that UniState_ExitSoundLoop can stop this very sound.
  if (AI_DATA* a = ai(o))
    if (gUniAlertLoopSFX) a->soundLoop = sndemit_play_object_soundscript(o, gUniAlertLoopSFX, 8.0f, __FILE__, __LINE__);
  return 1;
}
int32_t UniState_ExitSoundLoop(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  if (AI_DATA* a = ai(o)) {
    if (a->soundLoop) sndscript_stop(a->soundLoop, 1);
    // Cleared so that a second exit does not stop the same handle again.
    a->soundLoop = 0;
  }
  return 1;
}

int32_t UniState_ScriptedEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  if (isPlayer(o)) harekSetSteerNone(o);
  return 1;
}
int32_t UniState_ScriptedUpdate(LEVEL_OBJECT*, const CONTROL_STATE*) {
  constexpr uint32_t kSkip = 0x4000000;
  const uint32_t held = uint32_t(gPad.held), prev = uint32_t(gPad.previous);
  // Gives 0 on the frame the button goes down and 1 otherwise. A button already held when the
  // scene begins does not count until it is let go and pressed again.
  return (held & kSkip) && !(prev & kSkip) ? 0 : 1;
}
// Undoes what the scene changed: the camera's animations stop, the camera follows the character
// again, the hero gets his steering back and the global sound ends.
int32_t UniState_ScriptedExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  if (gCurrentCamera) cameraStopAnimations(gCurrentCamera);
  gameCamFollowObject(o->sceneObject);
  if (isPlayer(o)) harekSetSteerFree(o);
  suppStopGlobalSound();
  return 1;
}
int32_t UniState_ExitNothing(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }

int32_t UniState_StealthStrikeReward(LEVEL_OBJECT*) {
  const char* const* t = gTextTable;
  // Without a text table the reward is still shown, with empty words.
  textShowSkillReward(t ? t[TEXT_STEALTH_STRIKE] : "", t ? t[TEXT_SKILL_REWARD] : "", 2.0f, 10000, -1, -1);
  return 1;
}

// ---- conditions ----
namespace {
// Without AI data no hit flag is set, so the reaction tree falls through to its default rows.
uint32_t req(LEVEL_OBJECT* o) { return o->ai ? o->ai->requestFlags : 0; }
int32_t grab(LEVEL_OBJECT* o) { return o->ai ? o->ai->grabKind : -1; }
// The hit reaction's set comes from one draw taken as the reaction starts.
uint32_t setDraw(LEVEL_OBJECT* o) { return o->ai ? o->ai->reactionDraw & 3 : 0; }
}  // namespace
int32_t UniState_CondBehind(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return (req(o) & UNI_HIT_BEHIND) != 0; }
int32_t UniState_CondHigh(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return (req(o) & UNI_HIT_HIGH) != 0; }
int32_t UniState_CondMiddle(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return (req(o) & UNI_HIT_MIDDLE) != 0; }
int32_t UniState_CondSideA(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return (req(o) & UNI_HIT_SIDE_A) != 0; }
int32_t UniState_CondSideB(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return (req(o) & UNI_HIT_SIDE_B) != 0; }
int32_t UniState_CondGrabHeld(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return grab(o) == UNI_GRAB_HELD; }
int32_t UniState_CondGrabCarriedB(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return grab(o) == UNI_GRAB_CARRIED_B; }
int32_t UniState_CondGrabCarriedA(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return grab(o) == UNI_GRAB_CARRIED_A; }
int32_t UniState_CondGrabReleased(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return grab(o) == UNI_GRAB_RELEASED; }
// Of the four values of the low two draw bits, 1 leads to set 0, 2 to set 1, and both 0 and 3 to
// set 2. The last set therefore comes up half the time and the others a quarter each.
int32_t UniState_CondSet0(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return setDraw(o) == 1; }
int32_t UniState_CondSet1(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return setDraw(o) == 2; }
// The low six bits must all be ones, which is one draw in 64. The lying states test it again and
// again, so bodies twitch now and then.
int32_t UniState_CondTwitch(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return (draw() & 63) == 63; }
// 256 of 1024 values pass, one in four; uniIdle asks for it together with the end of a loop.
int32_t UniState_CondIdleVariation(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return (draw() & 1023) < 256; }
int32_t UniState_CondWorldFlag5(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return (o->worldFlags & (1u << 5)) != 0; }
int32_t UniState_CondTargetInFront(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  const LEVEL_OBJECT* t = o->ai ? o->ai->target : nullptr;
  if (!t || !t->sceneObject || !o->sceneObject) return 0;
  const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector a = positionOf(o), b = positionOf(t);
  // The offset to the target is projected on the character's forward axis, so anything in the
  // half-space ahead passes. Facing along z, a target 3 aside and 1 ahead gives 1 and counts; one
  // at the same spot gives 0 and does not.
  return (b.x - a.x) * m.m[8] + (b.y - a.y) * m.m[9] + (b.z - a.z) * m.m[10] > 0;
}
int32_t UniState_CondAboveFloor(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  // A floor height that has not been found cannot be compared, so the answer is no.
  if (o->floorHeight == CS_NO_FLOOR_HEIGHT || !o->sceneObject) return 0;
  return positionOf(o).y > o->floorHeight + 1.0f;
}
int32_t UniState_CondBlendSettled(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  const AI_DATA* a = o->ai;
  if (!a || !o->sceneObject || a->backgroundAnim < 0) return 0;
  // Just under 1, so that rounding in the blend cannot keep the condition from ever holding.
  return objectGetAnimationWeight(o->sceneObject, uint32_t(a->backgroundAnim)) > 0.999f;
}
int32_t UniState_CondNoAnims(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  const CONTROL_STATE* s = o->ai ? o->ai->currentState : nullptr;
  return !s || ((s->backgroundAnimId & CS_ANIM_ID_MASK) == 0 && (s->actionAnimId & CS_ANIM_ID_MASK) == 0);
}
int32_t UniState_CondAlways(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return 1; }
int32_t UniState_CondHeroSpecial(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t) { return harekSpecialCondition(o, t); }
int32_t UniState_CondBodyA(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t) { return stateAiBodyConditionA(o, t); }
int32_t UniState_CondBodyB(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t) { return stateAiBodyConditionB(o, t); }
int32_t UniState_CondAlerted(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return Mission_IsCharacterAlerted(o); }
int32_t UniState_CondEffectsTwitch(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return effectsBodyTwitchCondition(o); }

// ---- animations of a state ----

uint32_t UniState_StateAnimId(LEVEL_OBJECT* o, const CONTROL_STATE* s, int32_t* instance) {
  const AI_DATA* a = o->ai;
  // Set before any return, so the caller's variable is defined even when there is no animation.
  if (instance) *instance = -1;
  if (!a || !s) return 0;
  // The background animation is preferred to the action one. The branch marker is tested apart,
  // since it fills the animation field without naming an animation. The id returned is the state's
  // base id; the instance is whatever the character is playing, which for a directional state may
  // be base plus an offset.
  if ((s->backgroundAnimId & CS_ANIM_ID_MASK) && s->backgroundAnimId != CS_BRANCH) {
    if (instance) *instance = a->backgroundAnim;
    return s->backgroundAnimId & CS_ANIM_ID_MASK;
  }
  if ((s->actionAnimId & CS_ANIM_ID_MASK) && s->actionAnimId != CS_BRANCH) {
    if (instance) *instance = a->actionAnim;
    return s->actionAnimId & CS_ANIM_ID_MASK;
  }
  return 0;
}

float UniState_StateAnimSpeed(const CONTROL_STATE* s) {
  if (!s) return gAnimDefaultSpeed;
  const bool bg = (s->backgroundAnimId & CS_ANIM_ID_MASK) && s->backgroundAnimId != CS_BRANCH;
  // Uses the same preference as UniState_StateAnimId, so speed and animation belong together.
  return gAnimDefaultSpeed * (bg ? s->backgroundSpeed : s->actionSpeed);
}

float UniState_StateAnimProgress(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  int32_t id = -1;
  UniState_StateAnimId(o, s, &id);
  const ANIM_INSTANCE* i = id >= 0 && o->sceneObject ? objectFindAnimationInstance(o->sceneObject, uint32_t(id)) : nullptr;
  // With nothing to measure the progress reads as complete, so a caller waiting for the end is not
  // held up. Time 0.5 in an animation of length 2 gives 0.25.
  if (!i || i->kind != 0 || !i->animation) return 1.0f;
  const float len = animDuration(i->animation);
  return len > 0 ? i->time / len : 1.0f;
}

ANIM_INSTANCE* UniState_FindInstanceInRange(LEVEL_OBJECT* o, const CONTROL_STATE*, uint32_t base, int32_t count) {
  if (!o->sceneObject || count <= 0) return nullptr;
  ANIM_INSTANCE* fading = nullptr;
  for (ANIM_INSTANCE* i = o->sceneObject->animations; i; i = i->next) {
    if (i->kind != 0 || !i->animation) continue;
    const uint32_t id = i->animation->id();
    // The range is half open: base 100 with count 8 takes 100 to 107.
    if (id < base || id >= base + uint32_t(count)) continue;
    // An instance with either of these two bits set is kept as second choice and returned if no
    // other in the range is found.
    if (!(i->flags & 0x30000)) return i;
    if (!fading) fading = i;
  }
  return fading;
}

// The offset of the playing animation from the state's base id is the direction, or -1 when none
// of the eight is playing.
int32_t UniState_CurrentDirection(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  const uint32_t base = s->backgroundAnimId & CS_ANIM_ID_MASK;
  const ANIM_INSTANCE* i = UniState_FindInstanceInRange(o, s, base, 8);
  return i ? int32_t(i->animation->id() - base) : -1;
}

// ---- directions ----

int32_t UniState_AngleToSector(float angle, float hysteresis, int32_t previous, int32_t count) {
  if (count <= 0) return -1;
  const float width = XMATH_2PI / float(count);
  // -1 asks for the default margin, a third of a sector: 15 degrees when there are eight.
  if (hysteresis == -1.0f) hysteresis = width / 3.0f;
  // An angle that is not a number has no sector: the answer lies outside 0..count-1.
  if (!std::isfinite(angle)) return count;
  // Half a sector is added so that sector 0 is centred on straight ahead. With eight sectors both
  // -20 and 20 degrees fall in sector 0, and 30 degrees in sector 1.
  const float a = xmathWrapAngle(angle + width / 2);
  int32_t sector = int32_t(a / width);
  // Rounding can bring the quotient up to count when the angle lies just below a full turn.
  if (sector > count - 1) sector = count - 1;
  if (sector < 0) sector = 0;
  // Hysteresis keeps the direction from flickering at a border. From sector 0 of eight, sector 1
  // is taken not at 22.5 degrees but beyond 37.5. Jumps of more than one sector are accepted at
  // once.
  if (previous != -1 && hysteresis != 0 && sector != previous) {
    // The mask wraps neighbours correctly only when count is a power of two, as with 4 and 8:
    // before sector 0 comes (0 - 1) & 7 = 7.
    const int32_t mask = count - 1;
    if (sector == ((previous + 1) & mask) && a <= float(previous + 1) * width + hysteresis) return previous;
    if (sector == ((previous - 1) & mask) && xmathWrapAngle(float(previous) * width - hysteresis) < a) return previous;
  }
  return sector;
}

// Swaps left and right: of eight, 1 and 7, 2 and 6, 3 and 5 change places while 0 and 4 stay.
// Other counts than 4 and 8 come back unchanged.
int32_t UniState_MirrorDirection(int32_t d, int32_t count) {
  if (count == 8 && d >= 1 && d <= 7 && d != 4) return 8 - d;
  if (count == 4 && (d == 1 || d == 3)) return 4 - d;
  return d;
}

namespace {
UniStickFn sStick = harekStickHeading;
}
void UniState_SetStickSource(UniStickFn fn) { sStick = fn ? fn : harekStickHeading; }

bool UniState_StickHeading(LEVEL_OBJECT* o, float* heading) {
  // Objects with this flag bit read the stick source; the others get a heading of 0, which puts
  // them in sector 0. False means there is no direction at all.
  if (o->flags & 1) return sStick(o, heading);
  *heading = 0;
  return true;
}

int32_t UniState_StickSector(LEVEL_OBJECT* o) {
  float h;
  if (!UniState_StickHeading(o, &h)) return -1;
  return UniState_AngleToSector(h, -1.0f, -1, 8);
}

int32_t UniState_DirectionalUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s, int32_t count) {
  const int32_t cur = UniState_CurrentDirection(o, s);
  float heading = 0;
  // The direction being played is passed as the previous one, so the hysteresis works against what
  // is on screen.
  const int32_t dir = UniState_StickHeading(o, &heading) ? UniState_AngleToSector(heading, -1.0f, cur, count) : -1;
  ASSERT(dir >= -1 && dir < count, "@%d way intendDirection is %d\n should be -1...%d\n", count, dir, count - 1);
  // Catches the out-of-range sector that an angle which is not a number gives, as well as a
  // missing direction. The playing animation is then left as it is.
  if (dir == -1 || dir < -1 || dir >= count) return 0;
  if (dir != cur) {
    int32_t d = dir;
    // A mirrored character plays the opposite side's animation, which the mirroring turns back to
    // the wanted side.
    if ((s->backgroundAnimId & CS_ANIM_MIRRORABLE) && o->ai && (o->ai->aiFlags & CS_AI_MIRROR))
      d = UniState_MirrorDirection(d, count);
    // The directional animations must have consecutive ids from the state's base. Adding the
    // offset leaves the mirror flag in the id untouched.
    controlStateStartBackgroundAnim(o, s, s->backgroundAnimId + uint32_t(d), CST_BLEND_02, 0);
  }
  return 1;
}

int32_t UniState_EnterDirectional(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  UniState_DirectionalUpdate(o, s, 8);
  return 1;
}

int32_t UniState_DirectionTo(LEVEL_OBJECT* o, LEVEL_OBJECT* other) {
  if (!o->sceneObject || !other || !other->sceneObject) return -1;
  const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector a = positionOf(o), b = positionOf(other);
  const xmathVector d{b.x - a.x, b.y - a.y, b.z - a.z};
  xmathVector l;
  // Brings the offset into the character's own axes, so the sector is relative to the way he
  // faces.
  xmathInverseRotateVector(&m, &d, &l);
  // Someone exactly above, below or at the same spot has no direction.
  if (l.x == 0 && l.z == 0) return -1;
  // With x as the first argument the angle is 0 straight ahead and grows towards positive x: a
  // local offset of (1, 0, 1) is 45 degrees and lands in sector 1.
  return UniState_AngleToSector(std::atan2(l.x, l.z), 0, -1, 8);
}

// Returns the first match in the order of the character list, which need not be the nearest. The
// distance includes height, and both limits are inclusive. Callers who want one sector pass -1 for
// the others.
LEVEL_OBJECT* UniState_FindTargetInDirection(LEVEL_OBJECT* o, int32_t sa, int32_t sb, int32_t sc, float minD,
                                             float maxD) {
  if (!o->sceneObject) return nullptr;
  const xmathVector p = positionOf(o);
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (!c || !c->sceneObject || !aiIsTargetableCharacter(c, o)) continue;
    const xmathVector q = positionOf(c);
    const float d = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z));
    if (d < minD || d > maxD) continue;
    const int32_t s = UniState_DirectionTo(o, c);
    if (s == sa || s == sb || s == sc) return c;
  }
  return nullptr;
}

void unistate_reflectanimation(SCENE_OBJECT* so, uint32_t id) {
  ANIM_INSTANCE* i = so ? objectFindAnimationInstance(so, id) : nullptr;
  ASSERT(i != nullptr && i->kind == 0 && i->animation, "No playing anim in unistate_reflectanimation");
  if (!i || i->kind != 0 || !i->animation) return;
  // The last frame starts one frame time before the end, so that is the span to reflect in. With
  // duration 1, frame time 0.1 and time 0.3 the new progress is 1 - 0.3 / 0.9, about 0.67.
  const float span = animDuration(i->animation) - animFrameTime(i->animation);
  // An animation of a single frame has no span, and the division below would fail.
  if (span <= 0) return;
  objectSetAnimationProgress(so, id, (1.0f - i->time / span));
}

float UniState_HeightAboveGround(LEVEL_OBJECT* o) {
  if (!o->sceneObject) return 0;
  const xmathVector p = positionOf(o);
  const xmathVector down{p.x, p.y - 100.0f, p.z};
  xmathVector hit{0, 0, 0};
  float ground = o->floorHeight;
  // The higher of the known floor and the geometry found within 100 below counts as ground. At
  // height 12 over a floor of 3 with a hit at 5, the answer is 7.
  if (losTestRoomGeometry(levelObjectRoom(o), &p, &down, &hit) && hit.y > ground) ground = hit.y;
  return p.y - ground;
}

// ---- the records ----
namespace {
constexpr uint32_t M = CS_ANIM_MIRRORABLE;
constexpr uint32_t cb(UNI_CALLBACK c) { return csCond(CSCOND_CALLBACK, c); }
constexpr uint32_t kEnded = csCond(CSCOND_BACKGROUND_ANIM_ENDED);
constexpr uint32_t kLooped = csCond(CSCOND_BACKGROUND_ANIM_LOOPED);
// Without conditions the transition is taken at once, so such a row belongs at the end of its
// table.
constexpr CONTROL_TRANSITION to(const CONTROL_STATE* s, uint32_t flags = 0, uint32_t c0 = 0, uint32_t c1 = 0) {
  return {s, CS_TARGET_STATE, 0, flags, {c0, c1, 0, 0, 0, 0, 0}};
}
// Names no state; the kind tells where to go, such as the return state or the queued one.
constexpr CONTROL_TRANSITION toKind(uint8_t kind, uint32_t flags = 0, uint32_t c0 = 0) {
  return {nullptr, kind, 0, flags, {c0, 0, 0, 0, 0, 0, 0}};
}
constexpr CONTROL_STATE state(const char* name, uint32_t bg, const CONTROL_TRANSITION* t, int32_t n, uint16_t enter = 0,
                              uint16_t update = 0, uint16_t exit = 0, uint64_t flags = 0) {
  return {name, bg, 0, 1.0f, 1.0f, t, n, enter, update, exit, nullptr, flags};
}
// A branch plays nothing and has no callbacks; it serves just to choose among its transitions.
constexpr CONTROL_STATE branch(const char* name, const CONTROL_TRANSITION* t, int32_t n) {
  return {name, CS_BRANCH, CS_BRANCH, 1.0f, 1.0f, t, n, 0, 0, 0, nullptr, 0};
}
// Expands to two arguments, the table and its length, to fill the t and n parameters of state and
// branch.
#define N(t) t, int32_t(sizeof(t) / sizeof(t[0]))

// The reaction tree: set, then behind, then side, then height, to one of 54 leaves.
constexpr uint32_t reactionAnim(int set, int behind, int side, int height) {
  // The step of 100 for a hit from behind is dropped for set 1 at height 2, so that pair of leaves
  // shares one animation. Set 1, behind, side 2, height 0 gives 9000 + 30 + 400 + 100 = 9530; set
  // 1, behind, side 0, height 2 gives 9032.
  const int b = (behind && !(set == 1 && height == 2)) ? 100 : 0;
  return uint32_t(9000 + set * 30 + side * 200 + b + height);
}
// Numbers the leaves 0 to 53 with height changing fastest. Set 1, behind, side 2, height 0 is ((2
// + 1) * 3 + 2) * 3 = 33. The transition tables below compute the same number step by step, so the
// order cannot be changed in one place alone.
constexpr int leaf(int set, int behind, int side, int height) { return ((set * 2 + behind) * 3 + side) * 3 + height; }
// Three sets by two facings make 6 side branches, and three sides each make 18 height branches.
constexpr int kSideBranches = 6, kHeightBranches = 18;
// Declared ahead because the transition tables point at branches that are defined after them and
// point back at the tables.
extern const CONTROL_STATE kSetBranch, kBehindBranch[3], kSideBranch[kSideBranches], kHeightBranch[kHeightBranches];

const CONTROL_TRANSITION kToReturn[] = {to(&uniReturn, 0, kEnded)};
// The states keep pointers to their names, so the names are built into an array that lasts as long
// as they do. The zero fill ends each string: 11 letters and two digits leave room in 24.
constexpr auto kLeafNames = [] {
  std::array<std::array<char, 24>, UNI_REACTIONS> names{};
  for (int i = 0; i < UNI_REACTIONS; ++i) {
    const char* p = "uniReaction";
    int k = 0;
    while (*p) names[i][k++] = *p++;
    names[i][k++] = char('0' + i / 10);
    names[i][k++] = char('0' + i % 10);
  }
  return names;
}();
constexpr auto kHeightTransitions = [] {
  std::array<std::array<CONTROL_TRANSITION, 3>, kHeightBranches> t{};
  for (int b = 0; b < kHeightBranches; ++b) {
    t[b][0] = to(&gUniReactionLeaves[b * 3 + 0], 0, cb(UNI_CB_UniState_CondHigh));
    t[b][1] = to(&gUniReactionLeaves[b * 3 + 1], 0, cb(UNI_CB_UniState_CondMiddle));
    // Height 2 has no condition and takes each hit that is neither high nor middle.
    t[b][2] = to(&gUniReactionLeaves[b * 3 + 2]);
  }
  return t;
}();
constexpr auto kSideTransitions = [] {
  std::array<std::array<CONTROL_TRANSITION, 3>, kSideBranches> t{};
  for (int b = 0; b < kSideBranches; ++b) {
    // Side A leads to side 0 and side B to side 2; a hit with neither flag takes the middle one,
    // side 1, whose row stands last for that reason.
    t[b][0] = to(&kHeightBranch[b * 3 + 0], 0, cb(UNI_CB_UniState_CondSideA));
    t[b][1] = to(&kHeightBranch[b * 3 + 2], 0, cb(UNI_CB_UniState_CondSideB));
    t[b][2] = to(&kHeightBranch[b * 3 + 1]);
  }
  return t;
}();
constexpr auto kBehindTransitions = [] {
  std::array<std::array<CONTROL_TRANSITION, 2>, 3> t{};
  for (int s = 0; s < 3; ++s) {
    // Odd side branches are the hits from behind, which matches set * 2 + behind in leaf.
    t[s][0] = to(&kSideBranch[s * 2 + 1], 0, cb(UNI_CB_UniState_CondBehind));
    t[s][1] = to(&kSideBranch[s * 2 + 0]);
  }
  return t;
}();
const CONTROL_TRANSITION kSetTransitions[] = {
    to(&kBehindBranch[0], 0, cb(UNI_CB_UniState_CondSet0)),
    to(&kBehindBranch[1], 0, cb(UNI_CB_UniState_CondSet1)),
    to(&kBehindBranch[2]),
};
const CONTROL_STATE kSetBranch = branch("uniHitSet", N(kSetTransitions));
const CONTROL_STATE kBehindBranch[3] = {
    branch("uniHitBehind0", kBehindTransitions[0].data(), 2),
    branch("uniHitBehind1", kBehindTransitions[1].data(), 2),
    branch("uniHitBehind2", kBehindTransitions[2].data(), 2),
};
// The six side branches share one name, as the height branches do, so a name alone does not tell
// which of them was passed through.
#define SIDE(i) branch("uniHitSide", kSideTransitions[i].data(), 3)
const CONTROL_STATE kSideBranch[kSideBranches] = {SIDE(0), SIDE(1), SIDE(2), SIDE(3), SIDE(4), SIDE(5)};
#undef SIDE
#define H(i) branch("uniHitHeight", kHeightTransitions[i].data(), 3)
const CONTROL_STATE kHeightBranch[kHeightBranches] = {H(0),  H(1),  H(2),  H(3),  H(4),  H(5),  H(6),  H(7),  H(8),
                                                      H(9),  H(10), H(11), H(12), H(13), H(14), H(15), H(16), H(17)};
#undef H

const CONTROL_TRANSITION kHitTransitions[] = {to(&kSetBranch)};
const CONTROL_TRANSITION kReturnTransitions[] = {toKind(CS_TARGET_RETURN, CST_BLEND_01)};
// Each kind of request leads to its own state; if none fits, no transition is taken.
const CONTROL_TRANSITION kGrabTransitions[] = {
    to(&uniHeld, CST_BLEND_01, cb(UNI_CB_UniState_CondGrabHeld)),
    to(&uniCarriedA, CST_BLEND_01, cb(UNI_CB_UniState_CondGrabCarriedA)),
    to(&uniCarriedB, CST_BLEND_01, cb(UNI_CB_UniState_CondGrabCarriedB)),
    to(&uniReleased, CST_BLEND_01, cb(UNI_CB_UniState_CondGrabReleased)),
};
// uniHeld passes straight on. It is there so that UniState_EnterHeld can link the character to his
// holder before stateAiHeld takes over.
const CONTROL_TRANSITION kHeldTransitions[] = {to(&stateAiHeld)};
const CONTROL_TRANSITION kCarriedATransitions[] = {to(&stateAiCarriedA)};
const CONTROL_TRANSITION kCarriedBTransitions[] = {to(&stateAiCarriedB)};
const CONTROL_TRANSITION kReleasedTransitions[] = {to(&uniReturn, 0, kEnded)};
const CONTROL_TRANSITION kDeathTransitions[] = {to(&uniDeathFallB, 0, cb(UNI_CB_UniState_CondWorldFlag5)),
                                                to(&uniDeathFall)};
const CONTROL_TRANSITION kFallTransitions[] = {to(&uniLying, 0, kEnded)};
const CONTROL_TRANSITION kFallBTransitions[] = {to(&uniLyingB, 0, kEnded)};
const CONTROL_TRANSITION kLyingTransitions[] = {
    to(&stateAiBody, CST_OR, cb(UNI_CB_UniState_CondBodyA), cb(UNI_CB_UniState_CondBodyB)),
    to(&uniTwitch, 0, cb(UNI_CB_UniState_CondTwitch)),
};
const CONTROL_TRANSITION kLyingBTransitions[] = {
    to(&stateAiBody, CST_OR, cb(UNI_CB_UniState_CondBodyA), cb(UNI_CB_UniState_CondBodyB)),
    to(&uniTwitchB, 0, cb(UNI_CB_UniState_CondTwitch)),
};
const CONTROL_TRANSITION kTwitchTransitions[] = {to(&harekSpecialState, 0, cb(UNI_CB_UniState_CondHeroSpecial)),
                                                 to(&uniReturn, 0, kEnded)};
// The twitch end has to stand before the return, because both wait for the end of the animation
// and the return has no further test.
const CONTROL_TRANSITION kTwitchBTransitions[] = {
    to(&harekSpecialState, 0, cb(UNI_CB_UniState_CondHeroSpecial)),
    to(&stateAiTwitchEnd, 0, kEnded, cb(UNI_CB_UniState_CondEffectsTwitch)),
    to(&uniReturn, 0, kEnded),
};
const CONTROL_TRANSITION kKnockDownTransitions[] = {to(&stateAiBody, 0, kEnded)};
const CONTROL_TRANSITION kStaggerTransitions[] = {to(&uniStaggerEnd, 0, kEnded)};
const CONTROL_TRANSITION kToQueued[] = {toKind(CS_TARGET_QUEUED, 0, kEnded)};
const CONTROL_TRANSITION kIdleBranchTransitions[] = {to(&uniAlertIdle1, 0, cb(UNI_CB_UniState_CondAlerted)),
                                                     to(&uniIdle)};
const CONTROL_TRANSITION kAlert1Transitions[] = {to(&uniAlertIdle2, 0, kEnded)};
const CONTROL_TRANSITION kAlert2Transitions[] = {to(&uniAlertIdle3, 0, kEnded)};
const CONTROL_TRANSITION kAlert3Transitions[] = {to(&uniAlertIdle4, 0, kEnded)};
// Back to the branch and not to the first alert idle, so each full round asks again whether the
// character is still alerted.
const CONTROL_TRANSITION kAlert4Transitions[] = {to(&uniIdleBranch, 0, kEnded)};
const CONTROL_TRANSITION kIdleTransitions[] = {to(&uniIdleVariation, 0, kLooped, cb(UNI_CB_UniState_CondIdleVariation))};
const CONTROL_TRANSITION kIdleVariationTransitions[] = {to(&uniIdle, 0, kEnded)};
}  // namespace

// Built from the same leaf and reactionAnim that the tree and UniState_ReactionAnim use, so
// number, name and animation stay in step.
constexpr auto kLeafStates = [] {
  std::array<CONTROL_STATE, UNI_REACTIONS> s{};
  for (int set = 0; set < 3; ++set)
    for (int behind = 0; behind < 2; ++behind)
      for (int side = 0; side < 3; ++side)
        for (int height = 0; height < 3; ++height) {
          const int i = leaf(set, behind, side, height);
          s[i] = state(kLeafNames[i].data(), reactionAnim(set, behind, side, height) | M, N(kToReturn), 0, 0,
                       0, CSF_MIRRORABLE);
        }
  return s;
}();

uint32_t UniState_ReactionAnim(int32_t set, int32_t behind, int32_t side, int32_t height) {
  return reactionAnim(set, behind, side, height);
}

// A plain array cannot be initialised from a std::array, so the leaves are copied one by one.
#define L(i) kLeafStates[i]
const CONTROL_STATE gUniReactionLeaves[UNI_REACTIONS] = {
    L(0),  L(1),  L(2),  L(3),  L(4),  L(5),  L(6),  L(7),  L(8),  L(9),  L(10), L(11), L(12), L(13),
    L(14), L(15), L(16), L(17), L(18), L(19), L(20), L(21), L(22), L(23), L(24), L(25), L(26), L(27),
    L(28), L(29), L(30), L(31), L(32), L(33), L(34), L(35), L(36), L(37), L(38), L(39), L(40), L(41),
    L(42), L(43), L(44), L(45), L(46), L(47), L(48), L(49), L(50), L(51), L(52), L(53)};
#undef L

// A state and not a branch, because its enter callback must make the random draw before the tree
// below is walked.
const CONTROL_STATE uniHitReaction = state("uniHitReaction", 0, N(kHitTransitions), UNI_CB_UniState_EnterHitReaction);
const CONTROL_STATE uniReturn = state("uniReturn", 0, N(kReturnTransitions));
const CONTROL_STATE uniGrabSwitch = branch("uniGrabSwitch", N(kGrabTransitions));
const CONTROL_STATE uniHeld = state("uniHeld", 0, N(kHeldTransitions), UNI_CB_UniState_EnterHeld, 0, 0, csBit(4));
const CONTROL_STATE uniCarriedA = state("uniCarriedA", 0, N(kCarriedATransitions), 0, 0, 0, csBit(0));
const CONTROL_STATE uniCarriedB = state("uniCarriedB", 0, N(kCarriedBTransitions), 0, 0, 0, csBit(0));
const CONTROL_STATE uniReleased = state("uniReleased", 0, N(kReleasedTransitions), UNI_CB_UniState_EnterReleased);
const CONTROL_STATE uniDeath =
    state("uniDeath", 0, N(kDeathTransitions), UNI_CB_UniState_EnterDeath, 0, 0, csBit(0) | csBit(2));
const CONTROL_STATE uniDeathFall =
    state("uniDeathFall", 9700, N(kFallTransitions), UNI_CB_UniState_EnterFall, UNI_CB_uniStateCameraCue);
const CONTROL_STATE uniDeathFallB =
    state("uniDeathFallB", 9704, N(kFallBTransitions), UNI_CB_UniState_EnterFallB, UNI_CB_uniStateCameraCue);
const CONTROL_STATE uniLying = state("uniLying", 0, N(kLyingTransitions));
const CONTROL_STATE uniLyingB = state("uniLyingB", 0, N(kLyingBTransitions));
// Both twitches play the same animation. The second also sets the voice events on entry and may
// end in stateAiTwitchEnd.
const CONTROL_STATE uniTwitch = state("uniTwitch", 9600, N(kTwitchTransitions));
const CONTROL_STATE uniTwitchB = state("uniTwitchB", 9600, N(kTwitchBTransitions), UNI_CB_UniState_EnterVoiceEvents);
const CONTROL_STATE uniKnockDown =
    state("uniKnockDown", 9700, N(kKnockDownTransitions), UNI_CB_UniState_EnterStill, UNI_CB_uniStateCameraCue);
// Plays 9703, then uniStaggerEnd plays 9702, after which the character goes to his return state.
const CONTROL_STATE uniStagger = state("uniStagger", 9703, N(kStaggerTransitions), UNI_CB_UniState_EnterStill);
const CONTROL_STATE uniStaggerEnd = state("uniStaggerEnd", 9702, N(kToReturn));
const CONTROL_STATE uniLeadIn1 = state("uniLeadIn1", 11430, N(kToQueued));
const CONTROL_STATE uniLeadIn2 = state("uniLeadIn2", 11432, N(kToQueued));
const CONTROL_STATE uniLeadOut1 = state("uniLeadOut1", 11435 | M, N(kToQueued));
const CONTROL_STATE uniLeadOut2 = state("uniLeadOut2", 11437 | M, N(kToQueued));
const CONTROL_STATE uniLeadOut3 = state("uniLeadOut3", 11444 | M, N(kToQueued));
const CONTROL_STATE uniLeadIn3 = state("uniLeadIn3", 11442 | M, N(kToQueued));
const CONTROL_STATE uniIdleBranch = branch("uniIdleBranch", N(kIdleBranchTransitions));
const CONTROL_STATE uniAlertIdle1 = state("uniAlertIdle1", 11424 | M, N(kAlert1Transitions));
// The looping sound belongs to this second alert idle alone: it starts on entry and stops on exit.
const CONTROL_STATE uniAlertIdle2 = state("uniAlertIdle2", 11425 | M, N(kAlert2Transitions),
                                          UNI_CB_UniState_EnterSoundLoop, 0, UNI_CB_UniState_ExitSoundLoop);
const CONTROL_STATE uniAlertIdle3 = state("uniAlertIdle3", 11426 | M, N(kAlert3Transitions));
const CONTROL_STATE uniAlertIdle4 = state("uniAlertIdle4", 11427 | M, N(kAlert4Transitions));
const CONTROL_STATE uniIdle = state("uniIdle", 11440 | M, N(kIdleTransitions));
const CONTROL_STATE uniIdleVariation = state("uniIdleVariation", 11441 | M, N(kIdleVariationTransitions));

// Our own numbering of the strikes' reactions: 1..54 the leaves in order, 55 the stagger.
#define R(i) &gUniReactionLeaves[i]
// Leaf i sits at index i + 1, so leaf 33 is reaction 34. The length of 56 is also the limit in
// UniState_GetReactionState.
const CONTROL_STATE* const gUniReactionStates[56] = {
    nullptr, R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11), R(12),
    R(13),   R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25), R(26),
    R(27),   R(28), R(29), R(30), R(31), R(32), R(33), R(34), R(35), R(36), R(37), R(38), R(39), R(40),
    R(41),   R(42), R(43), R(44), R(45), R(46), R(47), R(48), R(49), R(50), R(51), R(52), R(53), &uniStagger};
#undef R

int32_t UniState_CheckTables(char* text, size_t size) {
  // The states from which the others are reached by following transitions. A new tree needs its
  // root added here to be checked.
  const CONTROL_STATE* roots[] = {&uniHitReaction, &uniGrabSwitch, &uniDeath,    &uniKnockDown, &uniStagger,
                                  &uniLeadIn1,     &uniLeadIn2,    &uniLeadOut1, &uniLeadOut2,  &uniLeadOut3,
                                  &uniLeadIn3,     &uniIdleBranch};
  int32_t faults = 0;
  // Starts as an empty string because the appending below measures it with strlen.
  if (text && size) text[0] = 0;
  for (const CONTROL_STATE* r : roots) {
    // The checker works on a whole definition, so each root is wrapped in a temporary one.
    const CONTROL_STATE_DEF def = {"universal", r, 1.0f, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};
    char part[1024];
    const int32_t n = controlStateCheckDefinition(&def, part, sizeof part);
    faults += n;
    // Appends after what is already there and cuts the text when the buffer is full. The count of
    // faults goes on rising even without a buffer.
    if (n && text && size) std::snprintf(text + std::strlen(text), size - std::strlen(text), "%s", part);
  }
  return faults;
}
