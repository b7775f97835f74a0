// The hero's record: his control-state definition and its callbacks (initialisation, the
// per-frame pre-update, destruction, death, grabs), the claws, the senses and stealth input,
// special view, the scripted invisibility and its cover, the accessors other Parts call, and
// the condition callbacks his states share.
#include "ai/harek.h"
#include "collision/losneeds.h"
#include "collision/navineeds.h"

#include <cmath>

#include "ai/SUPP.h"
#include "ai/scriptorders.h"
#include "ai/ai.h"
#include "ai/harekneeds.h"
#include "ai/heightneeds.h"
#include "ai/statehooks.h"
#include "ai/unistate.h"
#include "camera/camera.h"
#include "camera/gamecam.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "ai/stateaineeds.h"
#include "render/model.h"
#include "render/object.h"
#include "render/text.h"
#include "render/textids.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Keeps the hero's AI block in step with the pad, his current state and the world, and supplies
// the callbacks and conditions that his control states run on. The definition here names the
// callbacks; the pre-update is the frame's spine, ageing timers first and then refreshing claws,
// senses, special view, lock-on, heading and steering before it looks at his health. Most parts
// talk through the bits of charFlags: one step records a wish or a button, a later one turns it
// into an animation, a mode or a state change. Special view, boss camera mode and the fail
// countdown live in globals instead, so harekResetModule has to clear them apart from harekInit,
// which prepares the block itself.
CONTROL_STATE_DEF gHarekStateDef = {
    "harek", &harekIdle, 1.0f, 0x67FC79E, ~uint64_t(0), HAREK_CB_harekInit, HAREK_CB_harekPreUpdate, 0,
    HAREK_CB_harekAttackWarning, nullptr, nullptr, nullptr, HAREK_CB_harekGrabEvent, HAREK_CB_harekDestroy,
    HAREK_CB_harekHit, HAREK_CB_harekDeath, 0, 0, 0};

// The GOD option: the player takes no damage and does not collapse.
int32_t gPlayerInvulnerable = 0;
// The hero's animation speed as the rage step sets it (the rage speed, and 1.0 after).
float gPlayerAnimSpeed = 1.0f;
int32_t gHarekSpecialView = 0, gHarekSpecialViewForced = 0, gHarekWallMode = 0, gHarekEventFlag = 0,
        gHarekBossCameraMode = 0;
uint32_t gHarekBossCameraValues[2] = {};
float gSmoothMotionMaxVel = 14.0f, gSmoothMotionAccel = 14.0f, gSmoothMotionDecel = 14.0f;
float gRunSpeedThreshold = 5.477f, gWalkSpeedThreshold = 1.0f;
int32_t gSafeStrikesAlways = 1;
int32_t gHarekAltLocomotion = 0, gMidAirSteering = 1;
float gSensesWarning = 0.0f;
// Seconds until the mission is failed. Below zero means no countdown is running, so 0 is still
// armed and fires at the next step.
float gHarekFailCountdown = -1.0f;
int32_t gHarekControlTaken = 0;

namespace {
uint32_t sSavedObjectFlags = 0;  // the scene object's 0x8000 before special view switched it on
int32_t sQuip = 0;
bool sStateHasBit31 = false;
constexpr uint32_t SO_SPECIAL_VIEW = 0x8000;
constexpr uint32_t LO_STATE_SPECIAL_VIEW = 1u << 7;
constexpr uint32_t LO_STATE_SCRIPT_INVISIBLE = 1u << 3;
constexpr uint32_t LO_DESTROYED = 1u << 8;

// Answers 0 for a missing object, AI block or state, which lets callers pass a target that may be
// null.
uint64_t stateFlags(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState ? o->ai->currentState->stateFlags : 0;
}
bool held(uint32_t mask) { return (gPad.held & mask) != 0; }
// True only in the frame the button goes down. With several bits in the mask, one that was already
// held last frame suppresses the press of another.
bool pressed(uint32_t mask) { return (gPad.held & mask) && !(gPad.previous & mask); }
void playScript(LEVEL_OBJECT* o, const char* name) {
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(name)) sndemit_play_object_soundscript(o, s, 0.0f, __FILE__, __LINE__);
}
void startPair(LEVEL_OBJECT* o, uint32_t a, uint32_t b) {
  if (!o->sceneObject) return;
  objectStartAnimation(o->sceneObject, a, 1065);
  objectStartAnimation(o->sceneObject, b, 1065);
}
// Moves the claws out or in: the two animations, the flag, the sound, the alert.
void moveClaws(LEVEL_OBJECT* o, bool out) {
  // HF_CLAWS_WANTED is not touched here: a caller that leaves it different from HF_CLAWS_OUT will
  // see harekUpdateClawsAndSenses move the claws back once they are unlocked.
  AI_DATA* a = o->ai;
  if (out) {
    startPair(o, 1900, 2000);
    a->charFlags |= HF_CLAWS_OUT;
    playScript(o, "harek_claws_out");
  } else {
    startPair(o, 1700, 1800);
    a->charFlags &= ~HF_CLAWS_OUT;
    playScript(o, "harek_claws_in");
  }
  Mission_AlertCharactersNearHero(o);
}
bool cutscene() { return gCutsceneActive != 0; }
}  // namespace

void harekResetModule() {
  harekResetWallAndClimb();
  gHarekSpecialView = gHarekSpecialViewForced = gHarekWallMode = gHarekEventFlag = gHarekBossCameraMode = 0;
  gHarekBossCameraValues[0] = gHarekBossCameraValues[1] = 0;
  gHarekAltLocomotion = 0;
  gMidAirSteering = 1;
  gHarekFailCountdown = -1.0f;
  // The definition is a global that outlives the hero object, so a rage speed left in it would
  // carry over into the next start.
  gHarekStateDef.animSpeed = 1.0f;
  sQuip = 0;
  harekApplyNewLockPreset();
}

// ---- definition callbacks ----
void harekInit(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  if (!a) return;
  gHarekStateDef.animSpeed = 1.0f;
  a->target = nullptr;
  a->strikeKind = a->strikeFromAbove = a->hitLanded = 0;
  a->struckObject = nullptr;
  a->timedFlag = 0;
  a->timerStart = a->timerLength = 0;
  a->charFlags &= ~(HF_CLAWS_OUT | HF_HEADING_LOCK | HF_TURN_ON_SPOT | HF_WALL | HF_WALL_END | HF_STEALTH_IDLE);
  a->wallHugRequest &= ~1u;
  a->lockFlags &= ~0xFu;
  // The claws-in animations are started directly, not through moveClaws, so the hero starts with
  // his claws in but without the retracting sound.
  startPair(o, 1700, 1800);
  Mission_AlertCharactersNearHero(o);
  a->rageActive = 0;
  a->steerMode = 0;
  a->fixedHeading = 0;
  a->stillTime = a->movingTime = 0.1f;
  a->steadyTime = a->turnTime = 0;
  a->cameraWords[0] = a->cameraWords[1] = 0;
  a->cameraWords[2] = 1.0f;
  a->targetSeenTime = -1.0f;
  a->rageLoopSound = 0;
  gHarekControlTaken = 0;
  // Called even when the view is already off, because the setter also clears the object's state
  // flag, ends the close-up camera mode and releases the head look.
  harekSetSpecialViewMode(o, false);
  if (o->sceneObject) {
    a->clawTip[0] = objectFindMountPoint(o->sceneObject, "LCLAWTIP_B");
    a->clawTip[1] = objectFindMountPoint(o->sceneObject, "RCLAWTIP_B");
  }
  // The block owns these two handles until harekDestroy. A second init without a destroy between
  // them would overwrite the handles.
  a->clawTrail[0] = swipeTrailCreate(74);
  a->clawTrail[1] = swipeTrailCreate(74);
  o->typeFlags |= 1u << 2;
  if (SCENE_OBJECT* so = o->sceneObject) {
    so->flags |= 0x80000000u;
    // Builds an upright rotation from the heading and writes it to every placement buffer, so the
    // facing is the same whichever one gMatrixBuffer selects; the position entries stay as they
    // are. A heading of pi/2 gives c = 0 and s = 1, so the forward row becomes (1, 0, 0), facing
    // along +x, which agrees with the atan2(x, z) used in harekDeath.
    const float h = a->heading, c = std::cos(h), s = std::sin(h);
    for (xmathMatrix& m : so->placement) {
      m.m[0] = c, m.m[1] = 0, m.m[2] = -s;
      m.m[4] = 0, m.m[5] = 1, m.m[6] = 0;
      m.m[8] = s, m.m[9] = 0, m.m[10] = c;
    }
    harekApplyNewLockPreset();
    gHarekWallMode = 0;
    gameCamFollowObject(so);
  } else {
    harekApplyNewLockPreset();
    gHarekWallMode = 0;
  }
}

void harekFailCountdownStep() {
  // With 0.03 seconds set and frames of 0.02, the first step leaves 0.01 and the second reaches
  // -0.01 and raises the fail flag. Going back to -1 makes it fire once.
  if (gHarekFailCountdown < 0) return;
  gHarekFailCountdown -= gFrameTime;
  if (gHarekFailCountdown <= 0) {
    gGameFlags |= 1u << 3;
    gHarekFailCountdown = -1.0f;
  }
}
// Zero and negative times become 0 and not a negative number, which would mean no countdown; the
// mission then fails at the next step. A new call replaces a countdown already running.
void harekFailMissionAfter(float seconds) { gHarekFailCountdown = seconds > 0 ? seconds : 0.0f; }

int32_t harekPreUpdate(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  if (!a) return 1;
  harekFailCountdownStep();
  SCENE_OBJECT* so = o->sceneObject;
  if (a->rageActive) {
    // Rage speeds him up only while he has his hands free and is under normal control. Holding
    // something, a grab link, a cutscene or steer mode 2 puts the definition back to 1.0 and the
    // background animation back to its state's own speed, although the rage itself goes on.
    const bool rageSpeed = !a->holding && !o->grabLink && !cutscene() && a->steerMode != 2;
    gHarekStateDef.animSpeed = rageSpeed ? gRageAnimSpeed : 1.0f;
    if (so && a->backgroundAnim >= 0 && a->currentState)
      objectSetAnimationSpeed(so, uint32_t(a->backgroundAnim),
                              rageSpeed ? gHarekStateDef.animSpeed : a->currentState->backgroundSpeed);
  }
  gHudPromptWord = -1;
  // The action button's search for a climb zone, before the states read it; the zone found is
  // this frame's only (the room holding it may go).
  if (pressed(BTN_ACTION)) harekFindActionClimbZone(o);
  else gActionClimbZone = nullptr, gActionClimbZoneRoom = nullptr;
  // Dropped before the lock-on, heading and steering steps below, so none of them finds a
  // destroyed boss in the block.
  if (a->bossOpponent && (a->bossOpponent->linkWord & LO_DESTROYED)) a->bossOpponent = nullptr;
  if (gLockButtonCount < 0) gLockButtonCount = 0;
  if (gLockButtonCount > 2) gLockButtonCount = 2;
  // Read once: the tests further down, including the one for death, use the flags of the state he
  // had here, even if a step in between changes his state.
  const uint64_t sf = stateFlags(o);
  // The block flags are rebuilt every frame from the state: bit 5 or 27 makes a high block, bit 10
  // a low one. Setting them anywhere else lasts only until the next pre-update.
  a->charFlags &= ~(HF_HIGH_BLOCK | HF_LOW_BLOCK);
  if (sf & 0x8000020u) a->charFlags |= HF_HIGH_BLOCK;
  if (sf & (1u << 10)) a->charFlags |= HF_LOW_BLOCK;
  // Zeroing the length makes the timer fire once. Started at 10.0 with a length of 1.5, it raises
  // timedFlag in the first frame whose world time is 11.5 or more.
  if (a->timerLength > 0 && gWorldTime - a->timerStart >= a->timerLength) {
    a->timerLength = 0;
    a->timedFlag = 1;
  }
  // The handle doubles as the playing mark, with 0 for silent, so the loop is started once and not
  // again each frame. When rage ends the handle is cleared along with the sound, so the next rage
  // can start it anew.
  if (a->rageActive && !a->rageLoopSound) {
    if (SNDSCRIPT_INSTRUCTION* s = sndscript_find("harek_rage_loop"))
      a->rageLoopSound = sndemit_play_object_soundscript(o, s, 0.0f, __FILE__, __LINE__);
  } else if (!a->rageActive && a->rageLoopSound) {
    sndemit_remove_script(o->soundEmitter, a->rageLoopSound);
    a->rageLoopSound = 0;
  }
  // The raised flag waits while the target's state has one of bits 5, 10, 23 or 27. Once none is
  // set, or there is no target, the flag drops and the nearby characters are warned, so the
  // warning goes out once per timer.
  if (a->timedFlag) {
    const uint64_t tf = stateFlags(a->target);
    if (!a->target || !(tf & ((1u << 5) | (1u << 10) | (1u << 23) | (1u << 27)))) {
      a->timedFlag = 0;
      controlStateWarnNearbyOfAttack(o);
    }
  }
  // These three values end the pre-update here: timers, block flags and the rage loop are already
  // up to date, but claws, senses, steering and the check for death are skipped for the frame.
  const uint32_t driver = (gWorldFlags >> 16) & 0xF;
  if (driver == 1 || driver == 2 || driver == 4) return 0;
  sStateHasBit31 = (sf & (1u << 31)) != 0;
  footprintUpdate(o);
  stateAiUpdateFallState(o);
  if (a->currentState != &harekCrouch) a->charFlags &= ~HF_CROUCH_IDLE;
  // The sense buttons are read in here, before special view is refreshed, so a state that allows
  // senses only in special view goes by the view as it stood before this frame's refresh.
  harekUpdateClawsAndSenses(o);
  harekUpdateSpecialView(o);
  harekUpdateLockOn(o);
  harekUpdateHeadingSourceAndFocus(o);
  harekUpdateSteering(o);
  // State flag bit 0 marks a state that already counts as dying, so it is not interrupted. The
  // comparison with the current state keeps the collapse from restarting each frame while health
  // stays at zero.
  if (o->health <= 0 && !(sf & 1)) {
    const CONTROL_STATE* death = harekChooseDeathState(o);
    if (death && a->currentState != death) controlStateSet(o, death, 0);
  }
  collisionApplyHandrailSlide(o);
  return 1;
}

// Null means do not collapse: with the GOD option on, the hero stays in his present state even at
// zero health.
const CONTROL_STATE* harekChooseDeathState(LEVEL_OBJECT*) { return gPlayerInvulnerable ? nullptr : &harekCollapse; }

void harekDestroy(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  if (!a) return;
  swipeTrailDestroy(a->clawTrail[0]);
  swipeTrailDestroy(a->clawTrail[1]);
  a->clawTrail[0] = a->clawTrail[1] = 0;
}

void harekGrabEvent(LEVEL_OBJECT* o, LEVEL_OBJECT* other, int32_t event) {
  AI_DATA* a = o->ai;
  if (!a) return;
  a->returnState = &harekFightStance;
  // The request has to be stored before the switch state is entered, and the update right after
  // runs that state within this call instead of leaving it for the next frame. The other character
  // goes first in the request.
  UniState_SetGrabRequest(other, o, event);
  controlStateSet(o, &uniGrabSwitch, CST_BLEND_01);
  controlStateUpdate(o);
}

int32_t harekCharacterGrabEvent(LEVEL_OBJECT* c, LEVEL_OBJECT* other, int32_t event) {
  UniState_SetGrabRequest(other, c, event);
  // Unlike the hero, who always returns to his fight stance, these characters go back to their
  // default return state, and their head look is let go before the switch.
  stateAiSetDefaultReturn(c, nullptr);
  headLookRelease(c);
  controlStateSet(c, &uniGrabSwitch, CST_BLEND_01);
  controlStateUpdate(c);
  return 0;
}

void harekDeath(LEVEL_OBJECT* o, LEVEL_OBJECT* killer) {
  AI_DATA* a = o->ai;
  if (!a) return;
  // A hero already in a dying state ignores further deaths, except at start points 21 and 59,
  // where the death is played again.
  if ((stateFlags(o) & 1) && gStartPoint != 21 && gStartPoint != 59) return;
  a->charFlags &= ~(HF_SENSES | HF_SENSES_HELD);
  // Whoever is linked to him in a grab goes down as well: first the grab callback with event 5,
  // then the link is cut, then the death callback with no killer. The cut must come before the
  // death, since a death handler such as this one follows grabLink and would come back to the
  // hero.
  if (LEVEL_OBJECT* g = o->grabLink) {
    if (g->ai && g->ai->stateDef) {
      if (const CS_CALLBACK* cb = controlStateCallback(g->ai->stateDef->grab, CS_CB_DEF_GRAB)) cb->grab(g, o, 5);
    }
    UniState_UnlinkGrabPartner(o, g);
    if (g->ai && g->ai->stateDef)
      if (const CS_CALLBACK* cb = controlStateCallback(g->ai->stateDef->death, CS_CB_DEF_DEATH)) cb->death(g, nullptr);
  }
  harekUpdateReturnState(o);
  if (killer && killer->sceneObject && o->sceneObject) {
    const float* k = killer->sceneObject->placement[gMatrixBuffer & 1].m;
    const float* h = o->sceneObject->placement[gMatrixBuffer & 1].m;
    // Turns him to face his killer. A killer 3 units away along +x gives atan2(3, 0), a heading of
    // pi/2.
    a->heading = xmathWrapAngle(std::atan2(k[12] - h[12], k[14] - h[14]));
  }
  controlStateSet(o, &harekKnockedDown, 0);
  if (!a->rageActive) hudPlayerModelSetAnim(2);
}

void harekAttackWarning(LEVEL_OBJECT*, LEVEL_OBJECT*, int32_t, uint32_t) {}

// ---- claws ----
bool harekIsClawsExtended(LEVEL_OBJECT* o) { return o && o->ai && (o->ai->charFlags & HF_CLAWS_OUT); }
// Forces the claws out and locks them, so the claws button is ignored until harekUnlockClaws or
// harekAllowClaws. The player's wish is kept: if he wanted them in, they go back in at the first
// ordinary claws update after the unlocking.
int32_t harekExtendClaws(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->ai->charFlags |= HF_CLAWS_LOCKED;
  if (!(o->ai->charFlags & HF_CLAWS_OUT)) moveClaws(o, true);
  return 1;
}
int32_t harekRetractClaws(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->ai->charFlags |= HF_CLAWS_LOCKED;
  if (o->ai->charFlags & HF_CLAWS_OUT) moveClaws(o, false);
  return 1;
}
int32_t harekUnlockClaws(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->ai->charFlags &= ~HF_CLAWS_LOCKED;
  return 1;
}
// Besides unlocking, this gives the permission that the ordinary update needs before it brings the
// claws out; harekUnlockClaws leaves that permission as it was.
int32_t harekAllowClaws(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->ai->charFlags = (o->ai->charFlags | HF_CLAWS_MAY) & ~HF_CLAWS_LOCKED;
  return 1;
}
void harekExtendClawsAsserting(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  ASSERT(!(a->charFlags & HF_CLAWS_LOCKED), "Can't extend locked claws");
  ASSERT(!(a->charFlags & HF_CLAWS_OUT), "Can't extend extended claws");
  moveClaws(o, true);
  // The wish is brought into line with the move; otherwise the next claws update would see a
  // difference and pull the claws in again.
  a->charFlags |= HF_CLAWS_WANTED;
}
void harekRetractClawsAsserting(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  ASSERT(!(a->charFlags & HF_CLAWS_LOCKED), "Can't retract locked claws");
  ASSERT(a->charFlags & HF_CLAWS_OUT, "Can't retract retracted claws");
  moveClaws(o, false);
  a->charFlags &= ~HF_CLAWS_WANTED;
}

void harekUpdateClawsAndSenses(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  SCENE_OBJECT* so = o->sceneObject;
  const bool out = (a->charFlags & HF_CLAWS_OUT) != 0;
  const int32_t style = gRage >= 100 ? 75 : 74;
  for (int h = 0; h < 2; ++h) {
    const uint32_t swipe = h ? 0x20000u : 0x10000u;
    // The trail follows the same event bits that raise the first two channels of the melee test,
    // so it is drawn while that hand's strike is live, and only with claws out or in rage.
    const bool on = (out || a->rageActive) && so && (so->eventWord & swipe);
    if (on) {
      xmathVector tip, hand;
      objectGetBonePosition(so, &tip, h ? 0x1000000 : 0x800000, 0, 0);
      objectGetBonePosition(so, &hand, h ? 0x400000 : 0x200000, 0, 0);
      // The trail's inner edge lies halfway between claw tip and hand bone, so the ribbon covers
      // only the outer half of that stretch.
      const xmathVector mid{(tip.x + hand.x) * 0.5f, (tip.y + hand.y) * 0.5f, (tip.z + hand.z) * 0.5f};
      swipeTrailSetActive(a->clawTrail[h], 1, style, &tip, &mid);
    } else {
      swipeTrailSetActive(a->clawTrail[h], 0, style, nullptr, nullptr);
    }
  }
  if (!cutscene()) harekReadSenseButtons(o);
  if (!a->rageActive || out) {
    if (a->charFlags & HF_CLAWS_LOCKED) return;
    // The button flips the wish, not the claws. The comparison below does the moving, so a wish
    // that cannot be met yet is remembered.
    if (!cutscene() && !gGameCamSetupMode && pressed(BTN_CLAWS)) a->charFlags ^= HF_CLAWS_WANTED;
    const bool want = (a->charFlags & HF_CLAWS_WANTED) != 0;
    if (want == ((a->charFlags & HF_CLAWS_OUT) != 0)) return;
    // Pulling the claws in needs no permission; bringing them out needs HF_CLAWS_MAY. Without it
    // the wish stays set and is met in the first update that has the permission.
    if (!want) harekRetractClawsAsserting(o);
    else if (a->charFlags & HF_CLAWS_MAY) {
      const uint32_t lock = a->charFlags & HF_CLAWS_LOCKED;
      moveClaws(o, true);
      a->charFlags = (a->charFlags & ~HF_CLAWS_LOCKED) | lock;
    }
    return;
  }
  // Reached only in rage with the claws in: they come out without asking the lock, the permission
  // or the player's wish.
  moveClaws(o, true);
}

void harekReadSenseButtons(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  if (a->rageActive || (gMission & 0xFFFF) == 8) {
    a->charFlags &= ~(HF_SENSES_HELD | HF_SENSES | HF_STEALTH | HF_BIT6);
    return;
  }
  // While this toxic bit is set the button does not count as held, and the message is requested in
  // each frame it is pressed down.
  if (gToxicState & (1u << 9)) {
    a->charFlags &= ~HF_SENSES_HELD;
    if (held(BTN_SENSES)) textAddMessage(gTextTable ? gTextTable[TEXT_SENSES_WEAK] : "", 2.0f, 1);
  } else if (held(BTN_SENSES)) {
    a->charFlags |= HF_SENSES_HELD;
  } else {
    a->charFlags &= ~HF_SENSES_HELD;
  }
  // Holding the senses button also counts as stealth, but the crouch button overrules both.
  const bool stealth = (held(BTN_STEALTH) || (a->charFlags & HF_SENSES_HELD)) && !held(BTN_CROUCH);
  a->charFlags = stealth ? (a->charFlags | HF_STEALTH) : (a->charFlags & ~HF_STEALTH);
  const uint64_t sf = stateFlags(o);
  bool senses = (a->charFlags & HF_SENSES_HELD) != 0;
  // HF_SENSES_HELD only says the button is down; HF_SENSES says the senses work. State bit 44
  // allows them anywhere, bit 45 only in special view, and in other states they stay off however
  // long the button is held.
  if (!((sf & csBit(44)) || ((sf & csBit(45)) && gHarekSpecialView))) senses = false;
  if (a->rageActive) senses = false;
  a->charFlags = senses ? (a->charFlags | HF_SENSES) : (a->charFlags & ~HF_SENSES);
}

// ---- special view ----
void harekSetSpecialViewMode(LEVEL_OBJECT* o, bool on) {
  SCENE_OBJECT* so = o ? o->sceneObject : nullptr;
  if (on) {
    // Saved only on the way from off to on. A repeated call while the view is on would save the
    // bit set below, and switching off would then leave it on for an object that never had it.
    if (!gHarekSpecialView && so) sSavedObjectFlags = so->flags & SO_SPECIAL_VIEW;
    gHarekSpecialView = 1;
    if (o) o->stateFlags |= LO_STATE_SPECIAL_VIEW;
    if (so) so->flags |= SO_SPECIAL_VIEW;
    gameCamSetCloseUpMode(o, 1);
  } else {
    if (gHarekSpecialView && so) so->flags = (so->flags & ~SO_SPECIAL_VIEW) | sSavedObjectFlags;
    gHarekSpecialView = 0;
    if (o) o->stateFlags &= ~LO_STATE_SPECIAL_VIEW;
    gameCamSetCloseUpMode(o, 0);
    if (o) headLookRelease(o);
  }
}
int32_t harekGetSpecialViewMode(LEVEL_OBJECT*) { return gHarekSpecialView; }

void harekUpdateSpecialView(LEVEL_OBJECT* o) {
  const uint32_t f = o->ai->charFlags;
  // The forced view wins over the floor. Otherwise the view starts when he is hidden on special
  // floor and ends when he leaves that floor; standing there unhidden changes nothing, so a view
  // already on stays on.
  if (gHarekSpecialViewForced) {
    if (!gHarekSpecialView) harekSetSpecialViewMode(o, true);
  } else if (!(f & HF_SPECIAL_FLOOR)) {
    if (gHarekSpecialView) harekSetSpecialViewMode(o, false);
  } else if (f & HF_HIDDEN) {
    if (!gHarekSpecialView) harekSetSpecialViewMode(o, true);
  }
}

// ---- invisibility ----
void harekBlowCover() {
  LEVEL_OBJECT* p = gPlayerLevelObject;
  // Only invisibility given by a script can be blown. Clearing both marks also keeps the message
  // from appearing again for the next character who sees him.
  if (!p || !(p->stateFlags & LO_STATE_SCRIPT_INVISIBLE) || !gPlayerInvisible) return;
  p->stateFlags &= ~LO_STATE_SCRIPT_INVISIBLE;
  gPlayerInvisible = 0;
  textAddMessage(gTextTable ? gTextTable[TEXT_DISGUISE_COMPROMISED] : "", 6.0f, 0);
}

bool harekIsHiddenFrom(LEVEL_OBJECT* looker, bool nearOnly, bool breakCover) {
  LEVEL_OBJECT* p = gPlayerLevelObject;
  if (!gPlayerInvisible || !p) return false;
  // In these cases he stays hidden and his cover is not put to the test: invisibility from another
  // source, no looker, the hero himself as looker, or a cutscene.
  if (!(p->stateFlags & LO_STATE_SCRIPT_INVISIBLE) || !looker || looker == p || cutscene()) return true;
  const float d = suppApproxDistance(looker, p);
  // Being seen from within 2.5 ends the disguise for everyone, not just this looker, because the
  // marks it clears are the player's own.
  if (d <= 2.5f && suppIsInFieldOfView(looker, p) && aiLineOfSightTest(looker, p)) {
    harekBlowCover();
    return false;
  }
  if (nearOnly) return true;
  // Claws out give him away within half the looker's sight range, with no test of view or line of
  // sight. With a range of 20, a looker 8 away blows the cover and one 12 away does not.
  // breakCover does so at any distance, but nearOnly has already returned above.
  if (((p->ai && (p->ai->charFlags & HF_CLAWS_OUT)) && d <= 0.5f * stateAiGetSightRange(looker)) || breakCover) {
    harekBlowCover();
    return false;
  }
  return true;
}

// ---- accessors ----
LEVEL_OBJECT* harekGetTarget(LEVEL_OBJECT* o) { return o && o->ai ? o->ai->target : nullptr; }
LEVEL_OBJECT* harekGetBossOpponent(LEVEL_OBJECT* o) { return o && o->ai ? o->ai->bossOpponent : nullptr; }
void harekSetBossOpponent(LEVEL_OBJECT* o, LEVEL_OBJECT* boss, int32_t mode, uint32_t va, uint32_t vb) {
  if (!o || !o->ai) return;
  o->ai->bossOpponent = boss;
  gHarekBossCameraMode = mode;
  gHarekBossCameraValues[0] = va, gHarekBossCameraValues[1] = vb;
}
void harekClearBossOpponent() {
  gHarekBossCameraMode = 0;
  gameCamSetFightFocus(nullptr);
  if (LEVEL_OBJECT* p = gPlayerLevelObject) {
    harekSetTarget(p, nullptr);
    if (p->ai) p->ai->bossOpponent = nullptr;
  }
}
LEVEL_OBJECT* harekGetHeadingSource(LEVEL_OBJECT* o) { return o && o->ai ? o->ai->headingSource : nullptr; }
void harekSetHeadingSource(LEVEL_OBJECT* o, LEVEL_OBJECT* source, float seconds) {
  if (!o || !o->ai) return;
  o->ai->headingSource = source;
  o->ai->headingSourceTime = seconds;
  // Only a real source switches the steering to mode 1; passing null clears the source and leaves
  // the mode alone.
  if (source) o->ai->steerMode = 1;
}
void harekSetStruckObject(LEVEL_OBJECT* o, LEVEL_OBJECT* object) {
  if (!o || !o->ai) return;
  o->ai->struckObject = object;
  // A hit can move an existing lock to the object struck, but never creates one for a hero without
  // a target.
  if (object && gRelockOnHit && o->ai->target) harekSetTarget(o, object);
}
LEVEL_OBJECT* harekGetStruckObject(LEVEL_OBJECT* o) { return o && o->ai ? o->ai->struckObject : nullptr; }
// Whom the last attack struck belongs to the state that made it: every state change forgets it.
void harekClearStateAttack(LEVEL_OBJECT* o) {
  if (o && o->ai) o->ai->struckObject = nullptr;
}
void harekOnObjectContact(LEVEL_OBJECT* o, LEVEL_OBJECT* other) {
  // Touching something counts as striking it only when it is the object he is currently steered
  // towards.
  if (o && o->ai && other && other == o->ai->headingSource) harekSetStruckObject(o, other);
}
namespace {
bool flag(LEVEL_OBJECT* o, uint32_t f) { return o && o->ai && (o->ai->charFlags & f); }
void setFlag(LEVEL_OBJECT* o, uint32_t f, bool on) {
  if (o && o->ai) o->ai->charFlags = on ? (o->ai->charFlags | f) : (o->ai->charFlags & ~f);
}
}  // namespace
bool harekIsOnSpecialFloor(LEVEL_OBJECT* o) { return flag(o, HF_SPECIAL_FLOOR); }
void harekSetOnSpecialFloor(LEVEL_OBJECT* o, bool on) { setFlag(o, HF_SPECIAL_FLOOR, on); }
bool harekIsHidden(LEVEL_OBJECT* o) { return flag(o, HF_HIDDEN); }
void harekSetHidden(LEVEL_OBJECT* o, bool on) { setFlag(o, HF_HIDDEN, on); }
bool harekIsHeadingLocked(LEVEL_OBJECT* o) { return flag(o, HF_HEADING_LOCK); }
// The forms the navigation mesh, the collision pass and line of sight ask.
int32_t harekIsHidden() { return gPlayerLevelObject && harekIsHidden(gPlayerLevelObject) ? 1 : 0; }
void harekSetOnSpecialFloor(LEVEL_OBJECT* o) { harekSetOnSpecialFloor(o, true); }
int32_t harekOnSpecialFloor(const LEVEL_OBJECT* o) {
  return o && o->ai && (o->ai->charFlags & HF_SPECIAL_FLOOR) ? 1 : 0;
}
LEVEL_OBJECT* losPlayerTarget() {
  return gPlayerLevelObject && gPlayerLevelObject->ai ? gPlayerLevelObject->ai->target : nullptr;
}
bool harekIsHiddenOnSpecialFloor(LEVEL_OBJECT* o) { return flag(o, HF_HIDDEN) && flag(o, HF_SPECIAL_FLOOR); }
bool harekIsInWallMode(LEVEL_OBJECT* o) { return flag(o, HF_WALL); }
bool harekClimbedOffTop(LEVEL_OBJECT* o) { return flag(o, HF_CLIMBED_OFF); }
// In the air: at least 0.05 above the ground beneath him (his floor height, or the room's
// geometry straight below when that lies higher).
int16_t harekIsAirborne(LEVEL_OBJECT* o) {
  return o && o->sceneObject && UniState_HeightAboveGround(o) >= 0.05f ? 1 : 0;
}
// The player's last floor triangle and whether he sticks to the floor (the height pass reads both).
NAVI_TRIANGLE* gPlayerLastFloor = nullptr;
int16_t gPlayerFollowsFloor = 0;
// The player's floor bookkeeping of a frame: the last floor triangle he stood on, whether he
// sticks to the floor, and his special-floor mark. The navigation marks him when he steps onto a
// special triangle; a known floor without the special flag takes the mark off again, and the AI
// block's special-floor bit (which sets his body radius) follows the mark.
void harekNavigationRefresh(LEVEL_OBJECT* o) {
  if (!o || !o->ai) return;
  if (o->floor && o->floor != gPlayerLastFloor) gPlayerLastFloor = o->floor;
  gPlayerFollowsFloor = int16_t(stateAiFollowsFloor(o));
  // While he has no floor triangle the mark stays as it was, so a moment off the mesh does not
  // change his body radius.
  if (o->floor && !(o->floor->flags & NAVI_SPECIAL)) harekSetOnSpecialFloor(o, false);
  if (flag(o, HF_SPECIAL_FLOOR))
    o->ai->flags |= AI_FLAG_SPECIAL_FLOOR;
  else
    o->ai->flags &= ~AI_FLAG_SPECIAL_FLOOR;
}
uint32_t harekFlagWord() { return gPlayerLevelObject && gPlayerLevelObject->ai ? gPlayerLevelObject->ai->charFlags : 0; }

void harekPlayNextQuip() {
  static const char* const quips[4] = {"harek_quip_1", "harek_quip_2", "harek_quip_3", "harek_quip_4"};
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(quips[sQuip]))
    sndemit_play_global_soundscript(nullptr, s, 1.0f, __FILE__, __LINE__);
  // The mask wraps 3 back to 0 and fits only a list of four. The turn advances even when the
  // script was not found, so one missing quip does not block the others.
  sQuip = (sQuip + 1) & 3;
}
void harekAddSensesWarning(float amount) {
  gSensesWarning += amount;
  if (gSensesWarning > 1.0f) gSensesWarning = 1.0f;
}

bool harekGetStickDirection(LEVEL_OBJECT* o, float* out) {
  // A centred stick has no direction: the answer is false and the output is left unwritten, so
  // callers must test the result first.
  if (!(gPad.leftMagnitude > 0) || !o || !o->ai) return false;
  *out = xmathWrapAngle(gPad.leftAngle + o->ai->heading);
  return true;
}
bool harekGetStickTurn(LEVEL_OBJECT* o, float* out) {
  float d;
  if (!harekGetStickDirection(o, &d)) return false;
  *out = xmathAngleDifference(o->ai->heading, d);
  return true;
}
// The value is the turn relative to where he faces, not a heading in the world. Facing 1.0 with
// the stick at 0.5, the direction is 1.5 but the result here has a size of 0.5.
bool harekStickHeading(LEVEL_OBJECT* o, float* heading) {
  float t;
  if (!harekGetStickTurn(o, &t)) return false;
  *heading = xmathWrapAngle(t);
  return true;
}

bool harekIsInFightMode(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // About the player whatever the arguments.
  const LEVEL_OBJECT* p = gPlayerLevelObject;
  if (!p || !p->ai) return false;
  // A target counts only while he is neither holding nor linked in a grab. Failing that, a current
  // state with a row in the attack table still counts, so an attack under way is a fight even
  // without a lock.
  if (p->ai->target && !p->ai->holding && !p->grabLink) return true;
  return harekAttackTableHasRow(p->ai->currentState);
}
bool harekIsInFightMode() { return harekIsInFightMode(nullptr, nullptr); }

void harekSetEventFlag() { gHarekEventFlag = 1; }
void harekClearEventFlagAndIdle() {
  gHarekEventFlag = 0;
  if (gPlayerLevelObject) controlStateSet(gPlayerLevelObject, &harekEventIdle, 0);
}
void harekUpdateReturnState(LEVEL_OBJECT* o) {
  if (!o || !o->ai) return;
  o->ai->returnState = o->ai->target ? &harekFightStance : (o->ai->stateDef ? o->ai->stateDef->defaultState : &harekIdle);
}
void harekForceState(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  if (!o || !o->ai) return;
  // State and background animation are forgotten first, so controlStateSet finds neither recorded
  // when it enters the new one.
  o->ai->currentState = nullptr;
  o->ai->backgroundAnimId = 0xFFFFFFFF;
  controlStateSet(o, s, 0);
}

// ---- conditions ----
namespace {
float travelSpeed(LEVEL_OBJECT* o) {
  xmathVector v;
  UniState_StateTravelVelocity(o, o->ai->currentState, &v);
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
int32_t dirClass(LEVEL_OBJECT* o) {
  float h;
  // A centred stick gives -1, which lies outside every sector group below, so none of those
  // conditions holds without input.
  if (!harekStickHeading(o, &h)) return -1;
  return UniState_AngleToSector(h, -1.0f, -1, 8);
}
}  // namespace
int32_t harekCondHasTarget(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return o->ai->target != nullptr; }
int32_t harekCondNoTarget(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return o->ai->target == nullptr; }
int32_t harekCondTargetFlagged(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  return o->ai->target && (o->ai->target->behaviourFlags & (1u << 12));
}
int32_t harekCondRage(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return flag(o, HF_RAGE_REQUEST); }
int32_t harekCondNotSpecialFloor(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return !flag(o, HF_SPECIAL_FLOOR); }
int32_t harekCondSignal(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return (o->ai->aiFlags & CS_AI_SIGNAL) != 0; }
int32_t harekCondMirrored(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return (o->ai->aiFlags & CS_AI_MIRROR) != 0; }
int32_t harekCondNotMirrored(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return !(o->ai->aiFlags & CS_AI_MIRROR); }
int32_t harekCondStealth(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return flag(o, HF_STEALTH); }
int32_t harekCondNotStealth(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return !flag(o, HF_STEALTH); }
int32_t harekCondClawsWantedOut(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  return flag(o, HF_CLAWS_WANTED) && !flag(o, HF_CLAWS_OUT);
}
int32_t harekCondClawsWantedIn(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  return flag(o, HF_CLAWS_OUT) && !flag(o, HF_CLAWS_WANTED);
}
int32_t harekCondMovingFast(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return travelSpeed(o) > gRunSpeedThreshold; }
int32_t harekCondNotMovingFast(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  return !(travelSpeed(o) > gRunSpeedThreshold);
}
// Not the opposite of moving fast: at a speed of 3.0, with the default thresholds of 1.0 and
// 5.477, neither this nor harekCondMovingFast holds.
int32_t harekCondNotMoving(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return travelSpeed(o) <= gWalkSpeedThreshold; }
int32_t harekCondStickRight(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  float t;
  return harekGetStickTurn(o, &t) && t > 0;
}
int32_t harekCondStickLeft(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  float t;
  return harekGetStickTurn(o, &t) && t < 0;
}
int32_t harekCondStickAhead(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  float t;
  return harekGetStickTurn(o, &t) && std::fabs(t) <= 0.04f;
}
// Also holds with the stick centred, since harekCondStickAhead needs a direction to say yes.
int32_t harekCondStickNotAhead(LEVEL_OBJECT* o, const CONTROL_TRANSITION* tr) { return !harekCondStickAhead(o, tr); }
int32_t harekCondDirClass4(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return dirClass(o) == 4; }
// The three-sector groups share their edges: sectors 1, 3, 5 and 7 each belong to two of them, so
// two neighbouring conditions can hold in the same frame.
int32_t harekCondDirClass345(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  const int32_t d = dirClass(o);
  return d >= 3 && d <= 5;
}
int32_t harekCondDirClass017(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  const int32_t d = dirClass(o);
  return d == 0 || d == 1 || d == 7;
}
int32_t harekCondDirClass123(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  const int32_t d = dirClass(o);
  return d >= 1 && d <= 3;
}
int32_t harekCondDirClass567(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  const int32_t d = dirClass(o);
  return d >= 5 && d <= 7;
}
int32_t harekCondLocomotionB(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gHarekAltLocomotion != 0; }
int32_t harekCondLocomotionA(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gHarekAltLocomotion == 0; }
int32_t harekCondEventFlag(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gHarekEventFlag != 0; }
int32_t harekCondStruggleDone(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  return o == gPlayerLevelObject && gPad.waggleDone != 0;
}

// The height of the hero's eye: his bone 0x4000 where this frame poses it.
bool harekEyeHeight(LEVEL_OBJECT* hero, float* height) {
  const SCENE_OBJECT* so = hero ? hero->sceneObject : nullptr;
  // The bone is looked up first, so a model without it gives false and leaves the height
  // unwritten.
  if (!so || !so->model || modelFindBoneIndex(so->model, 0x4000) < 0 || !height) return false;
  xmathVector p;
  objectGetBonePosition(so, &p, 0x4000, 0, 0);
  *height = p.y;
  return true;
}

// ---- what the universal twitch states and the weakening command ask of the hero ----
// A body twitching on the floor may hand itself to a hero state when the hero's condition holds;
// no hero state or condition of ours takes a twitching body over, so the condition never holds
// (the state it would lead to stands beside the generic AI's fallback).
int32_t harekSpecialCondition(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return 0; }

// The weakening command sets the hero's health and weakened flag itself; the hero has no weakened
// state or recovery timing of his own, so he goes on in the state he is in and the timing given
// changes nothing.
void harekEnterWeakenedState(LEVEL_OBJECT*) {}
void harekSetRecoveryTiming(float) {}
