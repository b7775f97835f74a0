// The hero's set-piece states: what the bosses, the mission set pieces and the scripts put him
// into (held, thrown, pinned or carried by a boss, grabbing a boss in turn, short scripted
// sequences, the scripted death). In most of them he plays one animation or a short chain while
// the other party drives the scene; the callbacks here do the few things that are his own.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/harek_tablewords.h"
#include "ai/harekseqneeds.h"
#include "ai/meleeneeds.h"
#include "ai/soldierFight.h"
#include "ai/strikes.h"
#include "ai/unistate.h"
#include "bosses/bosses.h"
#include "camera/gamecam.h"
#include "collision/collision.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "frontend/hud.h"
#include "level/destruct.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/lightning.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"

// Describes the hero's scripted and boss scenes as constant control states: an animation number, a
// list of transitions, and enter, update and exit callbacks for the state machine to run. Enter
// callbacks seize a partner, move or turn the hero and raise flags; updates follow the partner or
// react to animation events; exits take back what was set, sometimes several states later in a
// chain. Calls to a boss's own part go through one forwarding function with a module and a step.
// When a state is changed, its flags and holds must still pair up across the whole chain.
int32_t gHarekLightningOn = 0;
int32_t gHarekSpikeDone = 0;
int32_t gKelvamorrTankFound = 0;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr uint32_t LF_BIT3 = 1u << 3, LF_BIT6 = 1u << 6, LF_BIT10 = 1u << 10, LF_BIT13 = 1u << 13,
                   LF_BIT14 = 1u << 14, LF_BIT23 = 1u << 23, LF_BIT28 = 1u << 28;
constexpr uint32_t BF_BIT11 = 1u << 11, BF_BIT16 = 1u << 16, BF_BIT29 = 1u << 29, BF_BIT31 = 1u << 31;
// The struggle's marks: 0x58 while it runs, 0x2400 lost, 0x2458 won.
constexpr uint32_t kStruggleMarks = 0x58, kStruggleLost = 0x2400, kStruggleWon = 0x2458;

float wrap(float a) { return std::fmod(std::fmod(a, kTwoPi) + kTwoPi, kTwoPi); }
xmathVector position(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}
int32_t roomOf(const LEVEL_OBJECT* o) { return o && o->sceneObject ? o->sceneObject->room : -1; }
// The heading, with both placement matrices turned to it about their own position.
void setHeading(LEVEL_OBJECT* o, float heading) { suppSetHeading(o, wrap(heading)); }
// A named effect at a point of the hero's room.
void effectAt(const char* name, const xmathVector& at, int32_t room, float scale = 1.0f) {
  create_particle_system(name, &at, nullptr, nullptr, -1, scale, scenehooks::gameScene(), room, 0);
}
// The events of the background animation raised since the state began (each handled once).
uint32_t sHandledEvents = 0;
// An event bit stays handled until sHandledEvents is cleared, which the enter callbacks of 8160
// and 8180 do. With bits 0x300 raised and 0x100 handled, this returns 0x200 and remembers 0x300. A
// bit outside the mask is left unhandled.
uint32_t freshEvents(LEVEL_OBJECT* o, uint32_t mask) {
  const uint32_t raised = o->sceneObject ? o->sceneObject->eventWord & mask : 0;
  const uint32_t fresh = raised & ~sHandledEvents;
  sHandledEvents |= fresh;
  return fresh;
}
// A bone's position this frame; the object's own without that bone.
xmathVector boneOr(const LEVEL_OBJECT* o, uint32_t boneId) {
  // The object must have a scene object. A bone index of -1, one past the model's bones, or a
  // missing matrix array for the current buffer all lead to the fallback.
  const SCENE_OBJECT* so = o->sceneObject;
  const int32_t bone = so->model ? modelFindBoneIndex(so->model, boneId) : -1;
  if (bone < 0 || uint32_t(bone) >= so->model->boneCount() || !so->boneMatrices[gMatrixBuffer & 1]) return position(o);
  const xmathMatrix& m = so->boneMatrices[gMatrixBuffer & 1][bone];
  return {m.m[12], m.m[13], m.m[14]};
}

int32_t module(int32_t m, int32_t step, LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  return bossHeroStateCallback(m, step, o, s);
}
LEVEL_OBJECT* heldBy(const LEVEL_OBJECT* o) { return o->ai ? o->ai->grabPartner : nullptr; }
// The name of an object's class record (its first field), empty without one.
std::string_view className(const LEVEL_OBJECT* o) {
  if (!o || !o->classDef) return {};
  // A class record inside the mission data has its name looked up by its offset there; one outside
  // it, marked by -1, is read directly as a class record.
  const int64_t at = gMissionRoot ? missionOffsetOf(gMissionRoot, o->classDef) : -1;
  const char* name = at >= 0 ? missionText(gMissionRoot, uint32_t(at)) : static_cast<const LEVEL_OBJECT_CLASS*>(o->classDef)->name;
  return name ? std::string_view(name) : std::string_view();
}
}  // namespace

// ---- shared callbacks ----
int32_t harekSetPieceUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // Set on every update and not just on entry, so a change of steer mode from elsewhere lasts at
  // most until the next one.
  o->ai->steerMode = 2;
  stateAiFollowGrabber(o, s);
  return 1;
}
int32_t harekGrabStrikeTarget(LEVEL_OBJECT* o, const CONTROL_STATE*, const CONTROL_STATE* targetState) {
  LEVEL_OBJECT* target = gStrikeTargetFrontObject ? gStrikeTargetFrontObject
                         : gStrikeTargetPosSideObject ? gStrikeTargetPosSideObject
                                                      : gStrikeTargetNegSideObject;
  // Without a target the result is 0 and the steer mode stays as it was. With a target but no
  // state for it, the grab is skipped and he still stops steering.
  if (!target) return 0;
  if (targetState) suppGrabCharacter(o, target, targetState, 19, 0);
  o->ai->steerMode = 2;
  return 1;
}
int32_t harekReleaseGrabBothWays(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->flags &= ~LF_BIT10;
  o->ai->steerMode = 0;
  // The partner is read once before either release, because both calls need the pair and the first
  // may change the link.
  if (LEVEL_OBJECT* held = heldBy(o)) {
    suppReleaseGrabbed(o, held);
    suppReleaseGrabbed(held, o);
  }
  return 1;
}
int32_t harekClearFlag10(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->flags &= ~LF_BIT10;
  return 1;
}
int32_t harekSetFlag10(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->flags |= LF_BIT10;
  return 1;
}
int32_t harekClearFlag14(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->flags &= ~LF_BIT14;
  return 1;
}
// A fuller exit than harekReleaseGrabBothWays, which it calls: flag bit 13, the claws and the
// fight target are dealt with as well. Clearing the target can still be refused by harekSetTarget,
// for example in the special view.
int32_t harekBossReleaseExit(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  o->flags &= ~LF_BIT13;
  o->ai->steerMode = 0;
  harekUnlockClaws(o, s);
  harekReleaseGrabBothWays(o, s);
  harekSetTarget(o, nullptr);
  return 1;
}
int32_t harekBallisticUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  UniState_BallisticStep(o, gFrameTime);
  return 1;
}
int32_t harekCondNearlyLanded(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  // True a tenth of a second before touchdown, so the landing animation can begin before he is on
  // the ground.
  return controlStateTimeToLand(o, 1) < 0.1f;
}
int32_t harekCondCarrierGone(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return setPieceCarrierReleased() != 0; }
int32_t harekEndMissionAsDeath(LEVEL_OBJECT*, const CONTROL_STATE*) {
  Mission_End(0);
  return 1;
}

// ---- being carried ----
int32_t harekAttachedUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  const LEVEL_OBJECT* carrier = setPieceHeroCarrier();
  // Without a carrier he stays where he was last placed; leaving the state is the business of
  // harekCondCarrierGone.
  if (!carrier || !carrier->sceneObject || carrier == o) return 1;
  // Both matrix buffers are copied, so he matches the carrier whichever one is read, and both
  // poses are marked dirty.
  o->sceneObject->placement[0] = carrier->sceneObject->placement[0];
  o->sceneObject->placement[1] = carrier->sceneObject->placement[1];
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
  return 1;
}
void harekCarriedBySquadLeader(LEVEL_OBJECT* o) {
  // The early return while he is already attached makes the damage fall once per carry. It is 13
  // percent of full health with the fraction cut off: 250 gives 32.
  if (!o || !o->ai || o->ai->currentState == &harekAttachedToObject) return;
  controlStateSet(o, &harekAttachedToObject, 0);
  pickupApplyDamage(o, squadLeaderObject(), std::trunc(o->maxHealth * 0.13f), 0.0f);
}

// ---- the modules' callbacks ----
#define HAREK_MODULE_CB(name, m, step) \
  int32_t name(LEVEL_OBJECT* o, const CONTROL_STATE* s) { return module(m, step, o, s); }
// Each of these binds one module and one step to a plain callback, the form the state tables take.
// The same callback can serve several states, and the module can tell them apart by the state
// passed along.
HAREK_MODULE_CB(harekVorsaadModuleEnter, HAREK_SEQ_VORSAAD, HAREK_SEQ_ENTER)
HAREK_MODULE_CB(harekVorsaadModuleUpdate, HAREK_SEQ_VORSAAD, HAREK_SEQ_UPDATE)
HAREK_MODULE_CB(harekVorsaadModuleExit, HAREK_SEQ_VORSAAD, HAREK_SEQ_EXIT)
HAREK_MODULE_CB(harekSquadLeaderModuleEnter, HAREK_SEQ_SQUAD_LEADER, HAREK_SEQ_ENTER)
HAREK_MODULE_CB(harekBrontavexModuleEnter, HAREK_SEQ_BRONTAVEX, HAREK_SEQ_ENTER)
HAREK_MODULE_CB(harekSetPieceModuleExit, HAREK_SEQ_SET_PIECE, HAREK_SEQ_EXIT)
HAREK_MODULE_CB(harekDrulmakModuleEnter, HAREK_SEQ_DRULMAK, HAREK_SEQ_ENTER)
HAREK_MODULE_CB(harekDrulmakModuleUpdate, HAREK_SEQ_DRULMAK, HAREK_SEQ_UPDATE)
HAREK_MODULE_CB(harekDrulmakModuleExit, HAREK_SEQ_DRULMAK, HAREK_SEQ_EXIT)
HAREK_MODULE_CB(harekDrulmakChaseModuleEnter, HAREK_SEQ_DRULMAK_CHASE, HAREK_SEQ_ENTER)
HAREK_MODULE_CB(harekVoidDroidModuleEnter, HAREK_SEQ_VOID_DROID, HAREK_SEQ_ENTER)
#undef HAREK_MODULE_CB

int32_t harekCondVorsaadLeap(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return vorsaadHeroLeapReady(o) ? 1 : 0; }
int32_t harekCondVessalinthReady(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return vessalinthHeroReady() ? 1 : 0; }
// The jump attack's set piece: the knock-down 8170, back to the idle afterwards.
const CONTROL_STATE* harekBridgeVessalinth(LEVEL_OBJECT*, const CONTROL_STATE*) { return &harekVessalinthSeq8170; }

// ---- Vessalinth ----
int32_t harekVessalinthSeq8130Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // The result of the grab is ignored: with no strike target he still enters the state and plays
  // it alone, and his steer mode is then not changed.
  harekGrabStrikeTarget(o, s, bossHeroGrabState(HAREK_SEQ_VESSALINTH, 0));
  return 1;
}
int32_t harekVessalinthSeq8150Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  harekGrabStrikeTarget(o, s, bossHeroGrabState(HAREK_SEQ_VESSALINTH, 1));
  // The grab comes first, so the module's enter step runs with the pair already joined if there
  // was a target.
  module(HAREK_SEQ_VESSALINTH, HAREK_SEQ_ENTER, o, s);
  return 1;
}
int32_t harekVessalinthSeq8190Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  harekGrabStrikeTarget(o, s, bossHeroGrabState(HAREK_SEQ_VESSALINTH, 2));
  gCameraZoneHold = 1;
  return 1;
}
int32_t harekVessalinthSeq8190Exit(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  gCameraZoneHold = 0;
  return harekReleaseGrabBothWays(o, s);
}
int32_t harekVessalinthSeq8200Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  harekGrabStrikeTarget(o, s, bossHeroGrabState(HAREK_SEQ_VESSALINTH, 3));
  module(HAREK_SEQ_VESSALINTH, HAREK_SEQ_ENTER, o, s);
  return 1;
}
int32_t harekVessalinthSeq8210Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Bit 6 is meant to last for the whole struggle: the exit of 8210 leaves it, and the exits of
  // 8212 and 8213 clear it.
  o->flags |= LF_BIT6;
  return 1;
}
int32_t harekVessalinthSeq8211Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // Both values are set before the shared knock-back enter runs, and the struggle marks after it.
  // The marks 0x58 include bit 6 again, together with bits 3 and 4.
  o->ai->uniBlend = 12.0f;
  o->ai->uniBlendSpeed = 3.5f;
  harekKnockBackEnter(o, s);
  o->flags |= kStruggleMarks;
  return 1;
}
int32_t harekStunMeterUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) { return harekStunUpdate(o, s); }
int32_t harekVessalinthSeq8211Exit(LEVEL_OBJECT* o, const CONTROL_STATE* s) { return harekStunnedExit(o, s); }
int32_t harekVessalinthSeq8212Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->flags |= kStruggleLost;
  return 1;
}
int32_t harekVessalinthSeq8212Exit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The running marks are cleared along with the lost ones, since 0x2400 does not contain them;
  // the won marks of 8213 do.
  o->flags &= ~(kStruggleLost | kStruggleMarks | LF_BIT6);
  return 1;
}
int32_t harekVessalinthSeq8213Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->flags |= kStruggleWon;
  return 1;
}
int32_t harekVessalinthSeq8213Exit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->flags &= ~(kStruggleWon | LF_BIT6);
  return 1;
}
// The knock-downs end in a get-up that returns to the idle.
int32_t harekVessalinthSeqEndExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->ai->returnState = &harekIdle;
  // Switched off here as well, in case 8180 is left before the event 0x200 that ends the
  // lightning.
  gHarekLightningOn = 0;
  return 1;
}
int32_t harekVessalinthSeq8160Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Without this the bits handled in an earlier scene would still count, and the slam in the
  // update would not happen.
  sHandledEvents = 0;
  o->ai->steerMode = 2;
  return 1;
}
int32_t harekVessalinthSeq8160Update(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The event bit may stay raised for several frames; freshEvents lets it through once, so the 60
  // damage falls once per state.
  if (freshEvents(o, 0x100)) {
    effectAt("dustslam", position(o), roomOf(o));
    pickupApplyDamage(o, nullptr, 60.0f, 0.0f);
    hudPlayerModelSetAnim(3);
  }
  return 1;
}
int32_t harekVessalinthSeq8170Update(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Both bits of 0x8800 must be set together. The 0 returned after the blast is the update result
  // that t8170 looks for, so he gets up without waiting for the animation to end.
  if ((o->flags & 0x8800) != 0x8800) return 1;
  const xmathVector at = position(o);
  levelObjectApplyBlast(roomOf(o), o, &at, 1.0f, 1.0f);
  return 0;
}
int32_t harekVessalinthSeq8180Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  sHandledEvents = 0;
  o->ai->steerMode = 2;
  return 1;
}
int32_t harekVessalinthSeq8180Update(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The three events are tested one by one, so several raised in the same frame are all handled:
  // 0x100 starts the lightning and does the damage, 0x200 stops it, 0x400 is the slam.
  const uint32_t fresh = freshEvents(o, 0x700);
  if (fresh & 0x100) {
    gHarekLightningOn = 1;
    const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
    // Half a unit along the forward axis, so the sparks appear in front of him and not at his
    // origin.
    const xmathVector at{m.m[12] + 0.5f * m.m[8], m.m[13] + 0.5f * m.m[9], m.m[14] + 0.5f * m.m[10]};
    effectAt("m8xenonsparks", at, roomOf(o));
    pickupApplyDamage(o, nullptr, 90.0f, 0.0f);
    hudPlayerModelSetAnim(2);
  }
  if (fresh & 0x200) gHarekLightningOn = 0;
  if (fresh & 0x400) {
    effectAt("dustslam", position(o), roomOf(o));
    hudPlayerModelSetAnim(3);
  }
  return 1;
}
// The throw: a straight line to the point the boss stored, spread over the animation.
int32_t harekVessalinthSeq8141Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // On entry the three fields hold the point to reach; when this function returns they hold a
  // speed per second. From x = 2 to x = 8 over an animation of 1.5 seconds, uniBlend goes from 8
  // to 4.
  AI_DATA* a = o->ai;
  const ANIMATION* anim = objectFindAnimation(o->sceneObject, s->backgroundAnimId & CS_ANIM_ID_MASK);
  const float length = anim ? animDuration(anim) : 0.0f;
  const xmathVector at = position(o);
  const float d[3] = {a->uniBlend - at.x, a->uniBlendSpeed - at.y, a->uniPhase - at.z};
  // One sum tests all three: a NaN or an infinity in any of them makes it not finite. Then, or
  // without an animation length, the speed is zero and the throw does not move him.
  const bool moves = length > 0 && std::isfinite(d[0] + d[1] + d[2]);
  a->uniBlend = moves ? d[0] / length : 0.0f;
  a->uniBlendSpeed = moves ? d[1] / length : 0.0f;
  a->uniPhase = moves ? d[2] / length : 0.0f;
  return 1;
}
int32_t harekVessalinthSeq8141Update(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = o->ai;
  // Added to the frame's motion and not to the position, so it joins whatever else is collected
  // there. Over the full animation the steps add up to the whole distance.
  a->frameMotion[0] += a->uniBlend * gFrameTime;
  a->frameMotion[1] += a->uniBlendSpeed * gFrameTime;
  a->frameMotion[2] += a->uniPhase * gFrameTime;
  return 1;
}
int32_t harekVessalinthSeq8141Exit(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = o->ai;
  // Takes one step of the throw back out, the counterpart to what the update adds in a frame, so a
  // frame that runs both carries no throw motion.
  a->frameMotion[0] -= a->uniBlend * gFrameTime;
  a->frameMotion[1] -= a->uniBlendSpeed * gFrameTime;
  a->frameMotion[2] -= a->uniPhase * gFrameTime;
  return harekReleaseGrabBothWays(o, s);
}
// The arcs over the hero's body while the throw's lightning runs (the characters' draw pass).
void harekDrawSetPieceArcs(CAMERA* camera, LEVEL_OBJECT* o) {
  // The flag alone is not enough: the state is compared too, so the arcs vanish with 8180 even if
  // the flag is still up.
  if (!gHarekLightningOn || !o || !o->sceneObject || !o->ai || o->ai->currentState != &harekVessalinthSeq8180) return;
  lightningDrawBodyArcs(camera, o->sceneObject, 0x1FC61F, 1.0f);
}

// The hero's effects in the game's draw, once a frame: the lock target's marker and the arcs of a
// set piece's lightning over him.
void harekDrawEffects() {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!hero) return;
  harekDrawTargetMarker();
  if (gCurrentCamera) harekDrawSetPieceArcs(gCurrentCamera, hero);
}

// ---- Kelvamorr ----
int32_t harekKelvamorrSeq15000Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // With no boss, or no state for him, the hero plays the state alone but still stops steering.
  if (LEVEL_OBJECT* k = bossesKelvamorr())
    if (const CONTROL_STATE* ks = bossHeroGrabState(HAREK_SEQ_KELVAMORR, 0)) suppGrabCharacter(o, k, ks, 19, 0);
  o->ai->steerMode = 2;
  (void)s;
  return 1;
}
int32_t harekKelvamorrSeq15001Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  if (LEVEL_OBJECT* k = bossesKelvamorr())
    if (const CONTROL_STATE* ks = bossHeroGrabState(HAREK_SEQ_KELVAMORR, 1)) suppGrabCharacter(o, k, ks, 19, 0);
  o->ai->steerMode = 2;
  return 1;
}
int32_t harekKelvamorrSeq15002Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // harekReleaseGrabBothWays acts on whoever is the partner at that moment, so it has to run
  // before the new grab is made. The target's own partner link is cleared next, and he is sent to
  // his state last.
  harekReleaseGrabBothWays(o, s);
  LEVEL_OBJECT* target = o->ai->target;
  if (target && target->ai) target->ai->grabPartner = nullptr;
  if (LEVEL_OBJECT* k = bossesKelvamorr())
    if (const CONTROL_STATE* ks = bossHeroGrabState(HAREK_SEQ_KELVAMORR, 0)) suppGrabCharacter(o, k, ks, 19, 0);
  if (target && target->ai)
    if (const CONTROL_STATE* ts = bossHeroGrabState(HAREK_SEQ_KELVAMORR, 2)) controlStateSet(target, ts, 0);
  return 1;
}
int32_t harekKelvamorrSeq15004Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  LEVEL_OBJECT* k = bossesKelvamorr();
  o->flags |= LF_BIT10;
  if (k) k->flags |= LF_BIT10;
  const xmathVector spot{-14.8368f, 12.4235f, -32.45f};
  // He is moved before the grab, so the boss is joined to him at the new place.
  levelObjectTeleport(o, roomOf(o), &spot);
  if (k)
    if (const CONTROL_STATE* ks = bossHeroGrabState(HAREK_SEQ_KELVAMORR, 3)) {
      // The pose setting is shared, so it is changed for this one grab and put back after it.
      const uint32_t pose = gStrikeGrabPose;
      gStrikeGrabPose = 1;
      suppGrabCharacter(o, k, ks, 19, 0);
      gStrikeGrabPose = pose;
    }
  module(HAREK_SEQ_KELVAMORR, HAREK_SEQ_ENTER, o, s);
  return 1;
}
int32_t harekKelvamorrSeqExit(LEVEL_OBJECT* o, const CONTROL_STATE* s) { return harekReleaseGrabBothWays(o, s); }
int32_t harekKelvamorrSeq15009Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  return module(HAREK_SEQ_KELVAMORR, HAREK_SEQ_ENTER, o, s);
}
int32_t harekKelvamorrSeq15009Exit(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  module(HAREK_SEQ_KELVAMORR, HAREK_SEQ_EXIT, o, s);
  o->flags &= ~LF_BIT10;
  return 1;
}
int32_t harekKelvamorrSeq15010Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  gameCamSetFocusReleaseMode(1);
  o->ai->steerMode = 2;
  return module(HAREK_SEQ_KELVAMORR, HAREK_SEQ_ENTER, o, s);
}
int32_t harekCondKelvamorrTankAhead(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  // Answers 1 for any hit in front of the boss, not just a tank or truck; gKelvamorrTankFound
  // tells which it was. A miss returns early and leaves that value from the last hit.
  LEVEL_OBJECT* k = bossesKelvamorr();
  if (!k || !k->sceneObject) return 0;
  const xmathMatrix& m = k->sceneObject->placement[gMatrixBuffer & 1];
  // The ray starts one unit above his origin and runs along his forward axis: standing at the
  // origin and facing +z, it goes from (0, 1, 0) to (0, 1, 7.129).
  const xmathVector from{m.m[12], m.m[13] + 1.0f, m.m[14]};
  const float reach = 7.12917f;
  const xmathVector to{from.x + m.m[8] * reach, from.y + m.m[9] * reach, from.z + m.m[10] * reach};
  LOS_RAY_RESULT r;
  if (!losRayCast(roomOf(k), &from, &to, 0.15f, 0x86, &r, 1) || !r.hit) return 0;
  LEVEL_OBJECT* hit = r.object;
  const std::string_view cls = className(hit);
  // className is empty for a null object, so a hit without an object sets 0.
  gKelvamorrTankFound = cls == "Truck" || cls == "kelvabattle_tank" ? 1 : 0;
  // A tank is remembered while none is yet, and it must match by kind and object name, a separate
  // test from the class name above.
  if (hit && !kelvamorrTankRemembered() && hit->kind == 15 && std::string_view(levelObjectGetName(hit)) == "kelvabattle_tank")
    kelvamorrRememberTank(hit);
  return 1;
}

// ---- Drulmak ----
int32_t harekRummageEffectEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  LEVEL_OBJECT* held = heldBy(o);
  // The held character is used when he has a scene object; otherwise the hero himself stands in.
  const SCENE_OBJECT* so = held && held->sceneObject ? held->sceneObject : o->sceneObject;
  // The held character's mount point (its bone's frame), else his placement, moved by the offset.
  xmathMatrix frame = so->placement[gMatrixBuffer & 1];
  xmathVector offset{-0.08f, 0.74f, 0.3f};
  const int32_t mount = objectFindMountPoint(so, "RUMMAGE");
  if (mount >= 0 && so->model) {
    const MODEL_MOUNT mp = modelMount(so->model, uint32_t(mount));
    if (mp.bone >= 0 && uint32_t(mp.bone) < so->model->boneCount() && so->boneMatrices[gMatrixBuffer & 1])
      frame = so->boneMatrices[gMatrixBuffer & 1][mp.bone];
    offset = {offset.x + mp.offset.x, offset.y + mp.offset.y, offset.z + mp.offset.z};
  }
  xmathVector at;
  xmathTransformPoint(&frame, &offset, &at);
  effectAt("voiddroideyes", at, roomOf(o));
  // Mode 1 turns to the fixed heading when there is no target, so it is set to the present one to
  // keep him facing as he is.
  o->ai->fixedHeading = o->ai->heading;
  o->ai->steerMode = 1;
  return 1;
}
int32_t harekDrulmakGrabbedEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = o->ai;
  // A higher boss phase throws him harder: phase 2 gives a speed of 8 on the ground plane, while
  // the upward 6 stays the same.
  const float speed = float(gBossPhase) + 6.0f;
  const float h = gDrulmak && gDrulmak->ai ? gDrulmak->ai->heading : 0.0f;
  const float r = float(effectsRandom() % 1000);
  float angle;
  // Variant 0 spreads the throw up to about 60 degrees to one side of the boss's heading;
  // otherwise it lies 45 to 60 degrees to the other side, and bit 3 of the grab side mirrors both.
  // With h = 0, r = 500 and the bit set, the angles are 0.524 and -0.916.
  if (gDrulmakGrabSide & (1u << 3))
    angle = gDrulmakGrabVariant == 0 ? h + r * 0.0010471976f : h - (1.0471976f - r * 0.00026179940f);
  else
    angle = gDrulmakGrabVariant == 0 ? h - r * 0.0010471976f : h + (1.0471976f - r * 0.00026179940f);
  angle = wrap(angle);
  // Turned by half a circle from the flight direction, so he flies backwards, facing where he came
  // from.
  setHeading(o, angle + kPi);
  a->launchVelocity[0] = std::sin(angle) * speed;
  a->launchVelocity[1] = 6.0f;
  a->launchVelocity[2] = std::cos(angle) * speed;
  a->steerMode = 2;
  // These flags cover the whole throw: the exit that clears them belongs to the last state of each
  // chain, A3 and B3. Behaviour bit 11 also makes harekIsLockable refuse him.
  o->behaviourFlags |= BF_BIT11;
  o->flags |= LF_BIT28;
  return 1;
}
int32_t harekDrulmakGrabbedUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // The speed drops by a tenth per update while he lands, vertical part included; from this alone,
  // about 35 percent is left after ten updates.
  for (float& v : o->ai->launchVelocity) v *= 0.9f;
  return harekBallisticUpdate(o, s);
}
int32_t harekDrulmakGrabbedExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->behaviourFlags &= ~(BF_BIT11 | BF_BIT16 | BF_BIT29);
  o->flags &= ~LF_BIT28;
  return 1;
}
int32_t harekDrulmakSeq9924Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  o->sceneObject->flags &= ~(1u << 6);
  o->ai->steerMode = 2;
  setHeading(o, kPi);
  xmathVector heroAt, creatureAt;
  // His own room is the starting value; the points are used only if the call reports that it has
  // them, otherwise both stay where they are.
  int32_t room = roomOf(o);
  if (drulmakFinalePoints(&heroAt, &creatureAt, &room)) {
    levelObjectTeleport(o, room, &heroAt);
    if (gDrulmak) levelObjectTeleport(gDrulmak, room, &creatureAt);
  }
  // Bit 23 is moved from the hero to the creature, not copied.
  if ((o->flags & LF_BIT23) && gDrulmak) {
    o->flags &= ~LF_BIT23;
    gDrulmak->flags |= LF_BIT23;
  }
  // Reset so the spike effect in the update can play once in this run of the scene.
  gHarekSpikeDone = 0;
  gCameraFocalAngle = 90.0f;
  module(HAREK_SEQ_DRULMAK, HAREK_SEQ_ENTER, o, s);
  return 1;
}
int32_t harekDrulmakSeq9924Update(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Nothing happens for the first 2.1 seconds. After that the health is set to 0 on every update,
  // so a gain in between does not last; the mission ends in the state's exit.
  if (o->ai->timeInState < 2.1f) return 1;
  if (!gHarekSpikeDone) {
    gHarekSpikeDone = 1;
    // The effect sits midway between two bones; boneOr supplies his position for a missing one.
    const xmathVector a = boneOr(o, 0x200), b = boneOr(o, 0x400);
    effectAt("ravvikspike", {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f}, roomOf(o), 0.7f);
  }
  o->health = 0;
  return 1;
}
int32_t harekCondDrulmakEscape(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  const float t = o->ai->timeInState;
  // A fresh press counts, not a held button: pressed at 0.8 seconds and still down at 1.2 it does
  // nothing, pressed at 1.2 it ends the state. At the limit he gets out without a press.
  const bool pressedNow = (gPad.held & ~gPad.previous & BTN_ACTION) != 0;
  if (!((pressedNow && t > 1.0f) || t >= drulmakEscapeLimit())) return 0;
  // The condition has an effect besides its answer, so it must not be called as a mere query.
  drulmakNoteEscape(t, o->ai->target);
  return 1;
}

// ---- mission set pieces ----
int32_t harekSetPieceSeq9820Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->ai->steerMode = 2;
  // The hold lasts through 9821 and 9822 and is cleared in the exit of 9823.
  gCameraZoneHold = 1;
  setHeading(o, 0.0f);
  const xmathVector at = position(o);
  levelObjectTeleport(o, roomOf(o), &at);
  gCameraFocalAngle = 90.0f;
  return 1;
}
int32_t harekSetPieceSeq9823Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // Starts the other character's half of the scene in the hero's last step; without him the hero
  // plays on alone.
  LEVEL_OBJECT* c = setPieceFixedCharacter();
  if (c && c->ai)
    if (const CONTROL_STATE* cs = bossHeroGrabState(HAREK_SEQ_SET_PIECE, 0)) controlStateSet(c, cs, 0);
  (void)o, (void)s;
  return 1;
}
int32_t harekSetPieceSeq9823Exit(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  o->ai->steerMode = 0;
  gCameraZoneHold = 0;
  return module(HAREK_SEQ_DRULMAK, HAREK_SEQ_EXIT, o, s);
}
int32_t harekSetPieceSeq9820BEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  if (LEVEL_OBJECT* t = soldierFightGetStrikeTarget(1)) {
    if (const CONTROL_STATE* ts = bossHeroGrabState(HAREK_SEQ_SET_PIECE, 1)) controlStateSet(t, ts, 0);
    // Behaviour bit 11 keeps harekIsLockable from accepting the struck character while it is set.
    t->behaviourFlags |= BF_BIT11;
  }
  o->flags |= LF_BIT10;
  return 1;
}

// ---- scripted sequences ----
int32_t harekScriptSeq9960Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Bit 3 stays up through 9961 and is cleared when 9962 begins.
  o->flags |= LF_BIT3;
  o->ai->steerMode = 2;
  setHeading(o, -0.4578160f);
  const xmathVector spot{26.6021f, -97.24077f, 182.697f};
  levelObjectTeleport(o, drulmakChaseRoom(), &spot);
  return 1;
}
int32_t harekScriptSeq9961Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  const xmathVector at = position(o);
  destructBlowUpInRadius(roomOf(o), &at, 5.0f);
  setHeading(o, -0.6778080f);
  return 1;
}
int32_t harekScriptSeq9962Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->flags &= ~LF_BIT3;
  const xmathVector at = position(o);
  levelObjectFindFloor(o, &at, 1);
  setHeading(o, -0.5915520f);
  return 1;
}
int32_t harekScriptSeq9962Exit(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  o->ai->steerMode = 0;
  return module(HAREK_SEQ_DRULMAK_CHASE, HAREK_SEQ_EXIT, o, s);
}
int32_t harekScriptLoop8220Enter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  gCameraZoneHold = 1;
  // Mode 3 has no branch in harekUpdateSteering, so outside the special view his heading is left
  // alone during the loop.
  o->ai->steerMode = 3;
  hudBossModelSetAnim(2);
  return 1;
}
int32_t harekScriptLoopExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  gCameraZoneHold = 0;
  return 1;
}
int32_t harekScriptLoop8221Enter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // Reuses the entry of 8220, so both loops share the camera hold, the steer mode and the HUD
  // animation.
  harekScriptLoop8220Enter(o, s);
  o->behaviourFlags |= BF_BIT31;
  const xmathVector spot{40.363f, -19.43f, 10.172f};
  levelObjectTeleport(o, 2, &spot);
  o->flags |= 0x448;
  return 1;
}
int32_t harekScriptLoop8221Exit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  gCameraZoneHold = 0;
  o->behaviourFlags &= ~BF_BIT31;
  return 1;
}
int32_t harekScriptHoldEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->flags |= LF_BIT6;
  return 1;
}
int32_t harekRetractClawsEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) { return harekRetractClaws(o, s); }
int32_t harekDeathSequenceUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // An unset background animation is negative and becomes 0, which skips the progress test.
  const uint32_t bg = o->ai->backgroundAnim >= 0 ? uint32_t(o->ai->backgroundAnim) : 0;
  // The mission ends at 95 percent because the sequence's one transition leads back to itself at
  // the end of the animation, so a test for the very end could miss it.
  if (bg && objectGetAnimationProgress(o->sceneObject, bg) > 0.95f) Mission_End(0);
  (void)s;
  return 1;
}

// ---- the tables ----
namespace {
using namespace harek_tables;
#define H(fn) HAREK_CB_##fn
#define U(fn) UNI_CB_##fn
// Works on real arrays; given a pointer it would count wrongly without an error.
#define N(a) int32_t(sizeof(a) / sizeof((a)[0]))
constexpr uint32_t M = CS_ANIM_MIRRORABLE;
// Conditions in one transition must hold together unless this flag is given, which makes one of
// them enough.
constexpr uint32_t OR = CST_OR;
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED); }
// The time is packed as whole 1024ths of a second: 3.5 becomes 3584, and 1.1 becomes 1126 with the
// fraction dropped.
constexpr uint32_t after(float s) { return csCond(CSCOND_TIME_IN_STATE_ABOVE, uint32_t(s * 1024.0f)); }
constexpr uint32_t updated() { return csCond(CSCOND_UPDATE_RESULT); }

const CONTROL_TRANSITION tToIdle[] = {to(&harekIdle, 0, ended())};
const CONTROL_TRANSITION tToStance[] = {to(&harekFightStance, 0, ended())};
const CONTROL_TRANSITION tToGetUpA[] = {to(&harekGetUpA, 0, ended())};
const CONTROL_TRANSITION tToGetUpB[] = {to(&harekGetUpB, 0, ended())};
// With a target he gets up by A. The second entry lacks that condition, so it has to come after
// the first or it would take over both cases.
const CONTROL_TRANSITION tGetUpByTarget[] = {to(&harekGetUpA, 0, ended(), cb(H(harekCondHasTarget))),
                                             to(&harekGetUpB, 0, ended())};
// Vorsaad, the squad leader and being carried.
const CONTROL_TRANSITION t11000[] = {to(&harekVorsaadSeq11001, 0, ended())};
// 11001 ends on the result of the module's update and not on its animation.
const CONTROL_TRANSITION t11001[] = {to(&harekVorsaadSeq11002, 0, updated())};
const CONTROL_TRANSITION tCarried[] = {to(&harekIdle, 0, cb(H(harekCondCarrierGone)))};
// Vessalinth.
const CONTROL_TRANSITION t8210[] = {to(&harekVessalinthSeq8211, 0, ended())};
// A finished struggle leads to 8213; if 3.5 seconds pass first, it is lost and leads to 8212.
const CONTROL_TRANSITION t8211[] = {to(&harekVessalinthSeq8213, 0, cb(H(harekCondStruggleDone))),
                                    to(&harekVessalinthSeq8212, 0, after(3.5f))};
// Either the animation's end or a 0 from harekVessalinthSeq8170Update gets him up.
const CONTROL_TRANSITION t8170[] = {to(&harekGetUpA, OR, ended(), notUpdated())};
const CONTROL_TRANSITION t8140[] = {to(&harekVessalinthSeq8141, 0, ended())};
// 8141 waits for its animation to loop once, the time its speed was computed for.
const CONTROL_TRANSITION t8141[] = {to(&harekVessalinthSeq8142, 0, looped())};
// Kelvamorr.
const CONTROL_TRANSITION t9810[] = {to(&harekKelvamorrSeq9810, 0, ended())};
// States that lead back to themselves have no way out in the tables; they last until some other
// code sets a new state.
const CONTROL_TRANSITION t9812[] = {to(&harekKelvamorrSeq9812, 0, ended())};
const CONTROL_TRANSITION t9813[] = {to(&harekKelvamorrSeq9813, 0, ended())};
const CONTROL_TRANSITION t9814[] = {to(&harekKelvamorrSeq9814, 0, ended())};
// 9815 runs into 9816 and then 9816B, which shares its animation number but has the get-up as its
// way out.
const CONTROL_TRANSITION t9815[] = {to(&harekKelvamorrSeq9816, 0, ended())};
const CONTROL_TRANSITION t9816[] = {to(&harekKelvamorrSeq9816B, 0, ended())};
// Seized by the charge and held by the leap: held until the boss lets him go.
const CONTROL_TRANSITION t9800[] = {to(&harekKelvamorrSeq9800, 0, ended())};
const CONTROL_TRANSITION t9951[] = {to(&harekKelvamorrSeq9951, 0, ended())};
// Both ways lead to 15001: the animation's end, or something ahead of the boss before that. They
// are two entries because the conditions within one would have to hold together.
const CONTROL_TRANSITION t15000[] = {to(&harekKelvamorrSeq15001, 0, ended()),
                                     to(&harekKelvamorrSeq15001, 0, cb(H(harekCondKelvamorrTankAhead)))};
// No time limit here: 15001 goes on until the ray in front of the boss strikes something.
const CONTROL_TRANSITION t15001[] = {to(&harekKelvamorrSeq15002, 0, cb(H(harekCondKelvamorrTankAhead)))};
const CONTROL_TRANSITION t15002[] = {to(&harekKelvamorrSeq15003, 0, ended())};
const CONTROL_TRANSITION t15010[] = {to(&harekIdle, CST_BLEND_01, ended())};
// Drulmak.
const CONTROL_TRANSITION t9900[] = {to(&harekDrulmakSeq9901, 0, ended())};
const CONTROL_TRANSITION t9901[] = {to(&harekDrulmakSeq9902, 0, ended())};
// 9904 leads to copies of 9901 and 9902 that play the same animations.
const CONTROL_TRANSITION t9904[] = {to(&harekDrulmakSeq9901B, 0, ended())};
const CONTROL_TRANSITION t9901B[] = {to(&harekDrulmakSeq9902B, 0, ended())};
const CONTROL_TRANSITION t9920[] = {to(&harekDrulmakSeq9921, 0, ended())};
const CONTROL_TRANSITION t9921[] = {to(&harekDrulmakSeq9922, CST_BLEND_01, cb(H(harekCondDrulmakEscape)))};
const CONTROL_TRANSITION t9922[] = {to(&harekDrulmakSeq9923, 0, ended())};
const CONTROL_TRANSITION t9940[] = {to(&harekDrulmakSeq9941, 0, ended())};
const CONTROL_TRANSITION t9924[] = {to(&harekDrulmakSeq9924End, 0, ended())};
const CONTROL_TRANSITION tGrabbedA[] = {to(&harekDrulmakGrabbedA2, 0, ended())};
// The airborne states wait for the ground and not for the animation, since the length of the
// flight depends on the throw.
const CONTROL_TRANSITION tGrabbedA2[] = {to(&harekDrulmakGrabbedA3, 0, cb(H(harekCondNearlyLanded)))};
const CONTROL_TRANSITION tGrabbedB[] = {to(&harekDrulmakGrabbedB2, 0, ended())};
const CONTROL_TRANSITION tGrabbedB2[] = {to(&harekDrulmakGrabbedB3, 0, cb(H(harekCondNearlyLanded)))};
// The same animation in two states: 8501 holds for 1.1 seconds, then 8501B, whose exit releases
// the grab, plays until it loops.
const CONTROL_TRANSITION t8501[] = {to(&harekDrulmakChaseSeq8501B, 0, after(1.1f))};
const CONTROL_TRANSITION t8501B[] = {to(&harekGetUpA, 0, looped())};
// Mission set pieces and scripts.
const CONTROL_TRANSITION t9820[] = {to(&harekSetPieceSeq9821, 0, ended())};
const CONTROL_TRANSITION t9821[] = {to(&harekSetPieceSeq9822, 0, ended())};
const CONTROL_TRANSITION t9822[] = {to(&harekSetPieceSeq9823, 0, ended())};
const CONTROL_TRANSITION t9960[] = {to(&harekScriptSeq9961, 0, ended())};
const CONTROL_TRANSITION t9961[] = {to(&harekScriptSeq9962, 0, ended())};
const CONTROL_TRANSITION t8220[] = {to(&harekScriptLoop8220, 0, ended())};
const CONTROL_TRANSITION t8221[] = {to(&harekScriptLoop8221, 0, ended())};
// The scripted update can end this early by returning 0.
const CONTROL_TRANSITION t10016[] = {to(&harekIdle, OR, ended(), notUpdated())};
const CONTROL_TRANSITION t10024[] = {to(&harekScriptLoop10024, 0, ended())};
const CONTROL_TRANSITION t10060[] = {to(&harekScriptSeq10061, 0, ended())};
// Both must hold: the struggle done and the animation looped at least once.
const CONTROL_TRANSITION t10061[] = {to(&harekScriptSeq10062, 0, looped(), cb(H(harekCondStruggleDone)))};
const CONTROL_TRANSITION t11020[] = {to(&harekDeathSequence11020, 0, ended())};

// Filled in by position, so the order here must match the fields of CONTROL_STATE. The fields the
// tables do not vary, 0, 1 and the null pointer, are fixed here.
constexpr CONTROL_STATE state(const char* name, uint32_t bg, float bs, const CONTROL_TRANSITION* t, int32_t n,
                              uint16_t en, uint16_t up, uint16_t ex, uint64_t flags) {
  return {name, bg, 0, bs, 1, t, n, en, up, ex, nullptr, flags};
}
}  // namespace

// The name serves as both variable and text, and N(t) counts the list, so t must be one of the
// arrays above and not null.
#define S(name, bg, bs, t, en, up, ex, flags) const CONTROL_STATE name = state(#name, bg, bs, t, N(t), en, up, ex, flags);
// For states without transitions: nothing in their own entry leads out of them.
#define S0(name, bg, bs, en, up, ex, flags) const CONTROL_STATE name = state(#name, bg, bs, nullptr, 0, en, up, ex, flags);
// Vorsaad, the squad leader, being carried and Brontavex.
S(harekVorsaadSeq11000, 11000, 1, t11000, H(harekVorsaadModuleEnter), 0, 0, 0x1)
S(harekVorsaadSeq11001, 11001, 1, t11001, H(harekVorsaadModuleEnter), H(harekVorsaadModuleUpdate), 0, 0x1)
S(harekVorsaadSeq11002, 11002, 1, tToIdle, 0, 0, H(harekVorsaadModuleExit), 0x1)
S(harekSquadLeaderSeq9910, 9910, 1, tToStance, 0, H(harekSetPieceUpdate), 0, 0x1)
S(harekSquadLeaderSeq9911, 9911, 1, tToStance, H(harekSquadLeaderModuleEnter), 0, 0, 0x1)
S(harekAttachedToObject, 9561, 1, tCarried, 0, H(harekAttachedUpdate), H(harekReturnTrue), 0)
S(harekBrontavexSeq9802, 9802, 1, tToIdle, H(harekBrontavexModuleEnter), 0, H(harekSetPieceModuleExit), 0x1)
S(harekBrontavexSeq9803, 9803, 1, tToIdle, H(harekBrontavexModuleEnter), 0, H(harekSetPieceModuleExit), 0x1)
S(harekBrontavexSeq9804, 9804, 1, tToIdle, H(harekBrontavexModuleEnter), 0, H(harekSetPieceModuleExit), 0x1)
S(harekBrontavexSeq9805, 9805, 1, tToIdle, H(harekBrontavexModuleEnter), 0, H(harekSetPieceModuleExit), 0x1)
S(harekBrontavexSeq9806, 9806, 1, tToIdle, H(harekBrontavexModuleEnter), 0, H(harekSetPieceModuleExit), 0x1)
// Vessalinth.
S(harekVessalinthSeq8130, 8130, 1, tToIdle, H(harekVessalinthSeq8130Enter), 0, H(harekReleaseGrabBothWays), 0x1)
S(harekVessalinthSeq8150, 8150, 1, tToIdle, H(harekVessalinthSeq8150Enter), 0, H(harekReleaseGrabBothWays), 0x1)
S(harekVessalinthSeq8190, 8190, 1, tToIdle, H(harekVessalinthSeq8190Enter), 0, H(harekVessalinthSeq8190Exit), 0x1)
S(harekVessalinthSeq8200, 8200, 1, tToIdle, H(harekVessalinthSeq8200Enter), 0, H(harekReleaseGrabBothWays), 0x1)
S(harekVessalinthSeq8210, 8210, 1, t8210, H(harekVessalinthSeq8210Enter), 0, H(harekReleaseGrabBothWays), 0x1)
S(harekVessalinthSeq8211, 8211, 1, t8211, H(harekVessalinthSeq8211Enter), H(harekStunMeterUpdate),
  H(harekVessalinthSeq8211Exit), 0x1)
S(harekVessalinthSeq8212, 8212, 1, tToIdle, H(harekVessalinthSeq8212Enter), 0, H(harekVessalinthSeq8212Exit), 0)
S(harekVessalinthSeq8213, 8213, 1, tToIdle, H(harekVessalinthSeq8213Enter), 0, H(harekVessalinthSeq8213Exit), 0x1)
S(harekVessalinthSeq8180, 8180, 1, tToGetUpA, H(harekVessalinthSeq8180Enter), H(harekVessalinthSeq8180Update),
  H(harekVessalinthSeqEndExit), 0x1)
S(harekVessalinthSeq8170, 8170, 1, t8170, H(harekSetSteerNone), H(harekVessalinthSeq8170Update),
  H(harekVessalinthSeqEndExit), 0x1)
S(harekVessalinthSeq8160, 8160, 1, tToGetUpA, H(harekVessalinthSeq8160Enter), H(harekVessalinthSeq8160Update),
  H(harekVessalinthSeqEndExit), 0x1)
S(harekVessalinthSeq8140, 8140, 1, t8140, H(harekSetSteerNone), C_stateAiFollowGrabber, H(harekReleaseGrabBothWays), 0x1)
S(harekVessalinthSeq8141, 8141, 1, t8141, H(harekVessalinthSeq8141Enter), H(harekVessalinthSeq8141Update),
  H(harekVessalinthSeq8141Exit), 0x1)
S(harekVessalinthSeq8142, 8142, 1, tToGetUpB, H(harekSetSteerNone), 0, H(harekReleaseGrabBothWays), 0x1)
// Kelvamorr and the droid.
S(harekKelvamorrSeq9810, 9810 | M, 1, t9810, H(harekClearFlag10), H(harekSetPieceUpdate), H(harekSetFlag10), 0x1)
S(harekKelvamorrSeq9812, 9812 | M, 1, t9812, H(harekClearFlag10), H(harekSetPieceUpdate), H(harekSetFlag10), 0x1)
S(harekKelvamorrSeq9813, 9813 | M, 1, t9813, H(harekClearFlag10), H(harekSetPieceUpdate), H(harekSetFlag10), 0x1)
S(harekKelvamorrSeq9814, 9814 | M, 1, t9814, H(harekClearFlag10), H(harekSetPieceUpdate), H(harekSetFlag10), 0x1)
S(harekKelvamorrSeq9815, 9815 | M, 1, t9815, 0, H(harekSetPieceUpdate), C_stateAiReleaseGrabbed, 0x3)
S(harekKelvamorrSeq9816, 9816 | M, 1, t9816, 0, 0, 0, 0x3)
S(harekKelvamorrSeq9816B, 9816 | M, 1, tGetUpByTarget, H(harekClearFlag14), 0, H(harekReturnTrue), 0x80003)
S(harekKelvamorrSeq9800, 9800, 1, t9800, H(harekClearFlag10), H(harekSetPieceUpdate), H(harekSetFlag10), 0x1)
S(harekKelvamorrSeq9951, 9951 | M, 1, t9951, H(harekClearFlag10), H(harekSetPieceUpdate), H(harekSetFlag10), 0x1)
S(harekKelvamorrSeq15000, 15000, 1, t15000, H(harekKelvamorrSeq15000Enter), 0, H(harekKelvamorrSeqExit), 0x1)
S(harekKelvamorrSeq15001, 15001, 1, t15001, H(harekKelvamorrSeq15001Enter), 0, H(harekKelvamorrSeqExit), 0x1)
S(harekKelvamorrSeq15002, 15002, 1, t15002, H(harekKelvamorrSeq15002Enter), 0, H(harekKelvamorrSeqExit), 0x1)
S(harekKelvamorrSeq15003, 15003, 1, tToIdle, 0, 0, 0, 0x1)
S(harekKelvamorrSeq15004, 15004, 1, tToIdle, H(harekKelvamorrSeq15004Enter), 0, H(harekKelvamorrSeqExit), 0x1)
S(harekKelvamorrSeq15009, 15009, 1, tToGetUpB, H(harekKelvamorrSeq15009Enter), 0, H(harekKelvamorrSeq15009Exit), 0x1)
S(harekKelvamorrSeq15010, 15010, 1, t15010, H(harekKelvamorrSeq15010Enter), 0, H(harekSetSteerFree), 0x1)
S(harekDroidSeq5519, 5519 | M, 1, tGetUpByTarget, 0, H(harekSetPieceUpdate), 0, 0x1)
// Drulmak and its chase.
S(harekDrulmakSeq9900, 9900, 1, t9900, H(harekDrulmakModuleEnter), 0, H(harekSetSteerFree), 0x1)
S(harekDrulmakSeq9901, 9901, 1, t9901, H(harekRummageEffectEnter), 0, H(harekSetSteerFree), 0x1)
S(harekDrulmakSeq9902, 9902, 1, tToStance, 0, 0, C_stateAiReleaseGrabbed, 0x1)
S(harekDrulmakSeq9904, 9904, 1, t9904, H(harekDrulmakModuleEnter), 0, 0, 0x1)
S(harekDrulmakSeq9901B, 9901, 1, t9901B, H(harekRummageEffectEnter), 0, H(harekSetSteerFree), 0x1)
S(harekDrulmakSeq9902B, 9902, 1, tToStance, 0, 0, C_stateAiReleaseGrabbed, 0x1)
S(harekDrulmakSeq9920, 9920, 1, t9920, H(harekDrulmakModuleEnter), H(harekDrulmakModuleUpdate), 0, 0x1)
S(harekDrulmakSeq9921, 9921, 1, t9921, H(harekDrulmakModuleEnter), H(harekDrulmakModuleUpdate), 0, 0x1)
S(harekDrulmakSeq9922, 9922, 1, t9922, H(harekDrulmakModuleEnter), 0, H(harekDrulmakModuleExit), 0x1)
S(harekDrulmakSeq9923, 9923, 1, tToIdle, 0, 0, 0, 0x1)
S(harekDrulmakSeq9940, 9940, 1, t9940, H(harekDrulmakModuleEnter), 0, H(harekDrulmakModuleExit), 0x1)
S(harekDrulmakSeq9941, 9941, 1, tToIdle, 0, 0, H(harekDrulmakModuleExit), 0x1)
S(harekDrulmakSeq9924, 9924, 1, t9924, H(harekDrulmakSeq9924Enter), H(harekDrulmakSeq9924Update),
  H(harekEndMissionAsDeath), 0x1)
S0(harekDrulmakSeq9924End, 9924, 1, 0, 0, 0, 0x20000001)
S(harekDrulmakGrabbedA, 9925, 1, tGrabbedA, H(harekDrulmakGrabbedEnter), H(harekBallisticUpdate), 0, 0x1)
S(harekDrulmakGrabbedA2, 9926, 1, tGrabbedA2, 0, H(harekBallisticUpdate), 0, 0x1)
S(harekDrulmakGrabbedA3, 9927, 1, tGetUpByTarget, 0, H(harekDrulmakGrabbedUpdate), H(harekDrulmakGrabbedExit), 0x1)
S(harekDrulmakGrabbedB, 9928, 1, tGrabbedB, H(harekDrulmakGrabbedEnter), H(harekBallisticUpdate), 0, 0x1)
S(harekDrulmakGrabbedB2, 9929, 1, tGrabbedB2, 0, H(harekBallisticUpdate), 0, 0x1)
S(harekDrulmakGrabbedB3, 9930, 1, tGetUpByTarget, 0, H(harekDrulmakGrabbedUpdate), H(harekDrulmakGrabbedExit), 0x1)
S(harekDrulmakChaseSeq8501, 8501 | M, 1, t8501, H(harekDrulmakChaseModuleEnter), H(harekSetPieceUpdate), 0, 0x1)
S(harekDrulmakChaseSeq8501B, 8501 | M, 1, t8501B, H(harekDrulmakChaseModuleEnter), H(harekSetPieceUpdate),
  C_stateAiReleaseGrabbed, 0x1)
// Mission set pieces, thrown-off reactions, scripted sequences and the scripted death.
S(harekSetPieceSeq9820, 9820, 1, t9820, H(harekSetPieceSeq9820Enter), 0, 0, 0x80000001)
S(harekSetPieceSeq9821, 9821, 1, t9821, H(harekReturnTrue), 0, 0, 0x80000001)
S(harekSetPieceSeq9822, 9822, 1, t9822, 0, 0, 0, 0x80000001)
S(harekSetPieceSeq9823, 9823, 1, tToIdle, H(harekSetPieceSeq9823Enter), 0, H(harekSetPieceSeq9823Exit), 0x80000001)
S0(harekSetPieceSeq9820B, 9820, 1, H(harekSetPieceSeq9820BEnter), 0, 0, 0x80000000)
S(harekSetPieceHit3030, 3030, 1, tGetUpByTarget, 0, 0, H(harekSetPieceModuleExit), 0)
S(harekThrownOff9830, 9830 | M, 1, tToStance, U(UniState_HeroReleaseGrab), 0, 0, 0x1)
S(harekThrownOff9831, 9831 | M, 1.5f, tToStance, U(UniState_HeroReleaseGrab), 0, 0, 0x1)
S(harekThrownOff9832, 9832 | M, 1, tToStance, U(UniState_HeroReleaseGrab), 0, 0, 0x1)
S(harekScriptSeq9960, 9960, 1, t9960, H(harekScriptSeq9960Enter), 0, 0, 0x1)
S(harekScriptSeq9961, 9961, 1, t9961, H(harekScriptSeq9961Enter), 0, 0, 0x1)
S(harekScriptSeq9962, 9962, 1, tToIdle, H(harekScriptSeq9962Enter), 0, H(harekScriptSeq9962Exit), 0x1)
S(harekScriptLoop8220, 8220, 1, t8220, H(harekScriptLoop8220Enter), 0, H(harekScriptLoopExit), 0x1)
S(harekScriptLoop8221, 8221, 1, t8221, H(harekScriptLoop8221Enter), 0, H(harekScriptLoop8221Exit), 0x1)
S(harekScriptSkippable10016, 10016, 1, t10016, U(UniState_ScriptedEnter), U(UniState_ScriptedUpdate),
  U(UniState_ScriptedExit), 0x1)
S(harekScriptLoop10024, 10024, 1, t10024, C_stateAiSetFlag21, 0, C_stateAiClearFlag21, 0x1)
S(harekScriptSeq10018, 10018, 0.75f, tToIdle, H(harekSetSteerMode3), 0, C_stateAiReleaseGrabbed, 0x80020001)
S(harekScriptSeq10060, 10060, 1, t10060, H(harekSetSteerNone), 0, 0, 0x20001)
S(harekScriptSeq10061, 10061, 1, t10061, C_stateAiStartStruggle, C_stateAiStruggleUpdate, C_stateAiStopStruggle,
  0x21001)
S(harekScriptSeq10062, 10062, 1, tToIdle, H(harekSetSteerNone), 0, H(harekSetSteerFree), 0x20001)
S0(harekScriptHold10042, 10042, 0.25f, H(harekScriptHoldEnter), 0, 0, 0x1)
S(harekScriptSeq10066, 10066, 1, tToIdle, H(harekRetractClawsEnter), 0, 0, 0x1)
S(harekScriptSeq10031, 10031, 1, tToIdle, 0, 0, 0, 0x1)
S(harekDeathSequence11020, 11020, 1, t11020, H(harekReturnTrue), H(harekDeathSequenceUpdate), 0, 0x1)
// The finishing strikes on a disabled void droid, from its front and from behind: held at the
// droid while it plays its own finisher, let go at the end.
S(harekVoidDroidFinisherFront, 10090, 1, tToIdle, H(harekVoidDroidModuleEnter), H(harekSetPieceUpdate),
  C_stateAiReleaseGrabbed, 0x1)
S(harekVoidDroidFinisherBack, 10091, 1, tToIdle, H(harekVoidDroidModuleEnter), H(harekSetPieceUpdate),
  C_stateAiReleaseGrabbed, 0x1)
#undef S
#undef S0

const CONTROL_STATE* const gHarekSetPieceStates[] = {
    &harekVorsaadSeq11000, &harekVorsaadSeq11001, &harekVorsaadSeq11002, &harekSquadLeaderSeq9910,
    &harekSquadLeaderSeq9911, &harekAttachedToObject, &harekBrontavexSeq9802, &harekBrontavexSeq9803,
    &harekBrontavexSeq9804, &harekBrontavexSeq9805, &harekBrontavexSeq9806, &harekVessalinthSeq8130,
    &harekVessalinthSeq8150, &harekVessalinthSeq8190, &harekVessalinthSeq8200, &harekVessalinthSeq8210,
    &harekVessalinthSeq8211, &harekVessalinthSeq8212, &harekVessalinthSeq8213, &harekVessalinthSeq8180,
    &harekVessalinthSeq8170, &harekVessalinthSeq8160, &harekVessalinthSeq8140, &harekVessalinthSeq8141,
    &harekVessalinthSeq8142, &harekKelvamorrSeq9810, &harekKelvamorrSeq9812, &harekKelvamorrSeq9813,
    &harekKelvamorrSeq9814, &harekKelvamorrSeq9815, &harekKelvamorrSeq9816, &harekKelvamorrSeq9816B,
    &harekKelvamorrSeq15000, &harekKelvamorrSeq15001, &harekKelvamorrSeq15002, &harekKelvamorrSeq15003,
    &harekKelvamorrSeq15004, &harekKelvamorrSeq15009, &harekKelvamorrSeq15010, &harekDroidSeq5519,
    &harekDrulmakSeq9900, &harekDrulmakSeq9901, &harekDrulmakSeq9902, &harekDrulmakSeq9904, &harekDrulmakSeq9901B,
    &harekDrulmakSeq9902B, &harekDrulmakSeq9920, &harekDrulmakSeq9921, &harekDrulmakSeq9922, &harekDrulmakSeq9923,
    &harekDrulmakSeq9940, &harekDrulmakSeq9941, &harekDrulmakSeq9924, &harekDrulmakSeq9924End,
    &harekDrulmakGrabbedA, &harekDrulmakGrabbedA2, &harekDrulmakGrabbedA3, &harekDrulmakGrabbedB,
    &harekDrulmakGrabbedB2, &harekDrulmakGrabbedB3, &harekDrulmakChaseSeq8501, &harekDrulmakChaseSeq8501B,
    &harekSetPieceSeq9820, &harekSetPieceSeq9821, &harekSetPieceSeq9822, &harekSetPieceSeq9823,
    &harekSetPieceSeq9820B, &harekSetPieceHit3030, &harekThrownOff9830, &harekThrownOff9831, &harekThrownOff9832,
    &harekScriptSeq9960, &harekScriptSeq9961, &harekScriptSeq9962, &harekScriptLoop8220, &harekScriptLoop8221,
    &harekScriptSkippable10016, &harekScriptLoop10024, &harekScriptSeq10018, &harekScriptSeq10060,
    &harekScriptSeq10061, &harekScriptSeq10062, &harekScriptHold10042, &harekScriptSeq10066, &harekScriptSeq10031,
    &harekDeathSequence11020,
    &harekKelvamorrSeq9800, &harekKelvamorrSeq9951,
    &harekVoidDroidFinisherFront, &harekVoidDroidFinisherBack,
};
// Any nonzero value counts as the front.
const CONTROL_STATE* harekVoidDroidFinisher(int32_t front) {
  return front ? &harekVoidDroidFinisherFront : &harekVoidDroidFinisherBack;
}
// Counted from the array, so a state added to the list is included without a change here.
const int32_t gHarekSetPieceStateCount = N(gHarekSetPieceStates);
