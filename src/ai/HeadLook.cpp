// Head-look: the record, the set, steer and end calls, the per-frame pass that evaluates,
// smooths and limits the angles, the bone callback that turns the bone, and the hero's choice of
// a placed object to glance at.
#include "ai/HeadLook.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/AISTRUCT.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "camera/gamecam.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/xmath.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/model.h"
#include "render/object.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kStylePitchOffset = 0.43633232f;       // 25 degrees
constexpr float kAlternatePitchOffset = -0.06981317f;  // -4 degrees
constexpr float kStyle3PitchExtra = 0.4f;
constexpr float kPassTime = 0.016666668f;  // a look's duration runs by passes of 1/60 s

// Whether the camera holds its angles in close view (the hero then picks nothing to glance at).
int32_t gCameraHold = 0;

// Replaces the two style bits and leaves the other flags alone. Values outside 0 to 3 are masked,
// so 5 is stored as 1.
void setStyle(HEAD_LOOK* r, int32_t style) {
  r->flags = uint16_t((r->flags & ~(3u << HEAD_LOOK_STYLE_SHIFT)) | (uint32_t(style & 3) << HEAD_LOOK_STYLE_SHIFT));
}

// Finds or creates the looker's record and points it at the wanted bone. The bone is looked up
// first, so a looker whose model lacks it gets no record and an existing record stays untouched.
HEAD_LOOK* getRecord(LEVEL_OBJECT* looker, int32_t alternateBone) {
  if (!looker || !looker->sceneObject || !looker->sceneObject->model) return nullptr;
  const uint32_t boneId = alternateBone ? HEAD_LOOK_ALTERNATE_BONE : HEAD_LOOK_HEAD_BONE;
  const int32_t index = modelFindBoneIndex(looker->sceneObject->model, boneId);
  if (index < 0) {
    plat_debug_printf("head-look refused: model %s has no bone 0x%x\n", looker->sceneObject->model->name,
                      unsigned(boneId));
    return nullptr;
  }
  HEAD_LOOK* r = static_cast<HEAD_LOOK*>(looker->headLook);
  if (!r) {
    r = static_cast<HEAD_LOOK*>(std::calloc(1, sizeof(HEAD_LOOK)));
    if (!r) return nullptr;
    // The zeroed block already means no instance and rest mode, but zero is a real turn speed; -1
    // is what switches smoothing off.
    r->maxTurnSpeed = r->turnAccel = -1.0f;
  }
  r->lookBone = index;
  const bool wasAlternate = (r->flags & HEAD_LOOK_ALTERNATE) != 0;
  // The angles belong to the bone they were applied to. Changing bones starts again from zero,
  // otherwise the new bone would take over the other one's turn.
  if (wasAlternate != (alternateBone != 0)) r->pitch = r->yaw = 0;
  if (alternateBone) r->flags |= HEAD_LOOK_ALTERNATE;
  else r->flags &= ~HEAD_LOOK_ALTERNATE;
  looker->headLook = r;
  return r;
}

// Makes sure the look's instance runs; answers 1 when a fading (released) instance was cut off.
int32_t ensureAnimation(SCENE_OBJECT* so, HEAD_LOOK* r) {
  int32_t cut = 0;
  if (r->animId && (r->flags & HEAD_LOOK_RELEASED)) {
    // The id becomes whatever objectStopAnimation answers, and a new instance is started below
    // only if that is 0.
    r->animId = objectStopAnimation(so, r->animId, 0);
    r->flags &= ~HEAD_LOOK_RELEASED;
    cut = 1;
  }
  if (r->animId) return cut;
  // The record is found again through the scene object's level object.
  r->animId = objectStartCustomAnimation(so, headLookBoneController, 0, FADE_IN);
  return cut;
}

// The yaw moves at most 12 degrees towards its goal in one pass.
float stepYaw(const HEAD_LOOK* r, float goal) {
  const float d = goal - r->yaw;
  return std::fabs(d) > HEAD_LOOK_YAW_STEP ? r->yaw + (d > 0 ? HEAD_LOOK_YAW_STEP : -HEAD_LOOK_YAW_STEP) : goal;
}

// Works out the goal angles for the current mode. At rest they are zero, for an object they come
// from the two bones' positions, and a direction look keeps the goal its set call stored.
void evaluate(LEVEL_OBJECT* looker, HEAD_LOOK* r) {
  if (r->mode == HEAD_LOOK_REST) {
    r->goalPitch = r->goalYaw = 0;
  } else if (r->mode == HEAD_LOOK_AT_OBJECT) {
    // The target is dereferenced here, so callers must have matched its serial first: updateOne
    // does so before calling, and headLookSetTargetObject has just stored both.
    ASSERT(r->target && int32_t(r->target->serial) == r->targetSerial, "Headlook death issues :-(");
    const SCENE_OBJECT* so = looker->sceneObject;
    const SCENE_OBJECT* to = r->target->sceneObject;
    if (so && to && to->model) {
      const xmathVector* a = objectGetIKBonePos(so, nullptr, r->lookBone);
      // The stored bone index may not fit the model the target has now; bone 0 then stands in.
      const int32_t tb = r->targetBone >= 0 && uint32_t(r->targetBone) < to->model->boneCount() ? r->targetBone : 0;
      const xmathVector* b = objectGetIKBonePos(to, nullptr, tb);
      const float from[3] = {a->x, a->y, a->z}, toPoint[3] = {b->x, b->y, b->z};
      headLookAnglesToPoint(from, toPoint, &so->placement[gMatrixBuffer & 1], &r->goalPitch, &r->goalYaw);
    }
  }
  // A direction look keeps its whole goal (the step applies to the angle taken each pass, so
  // that it gets there); the other modes store the stepped goal.
  if (r->mode != HEAD_LOOK_DIRECTION) r->goalYaw = stepYaw(r, r->goalYaw);
}

// Brings an angle into the range from -pi up to but not including pi. Adding 80 pi, forty whole
// turns, keeps ordinary negative angles positive for fmod. For example 3.5 stays 3.5 after fmod,
// is not below pi, and becomes about -2.783.
float wrapSigned(float a) {
  float w = std::fmod(a + 80.0f * kPi, kTwoPi);
  if (w < 0) w += kTwoPi;
  if (w >= kPi) w -= kTwoPi;
  return w;
}

// Moves from the applied angles towards the given ones by a speed-limited step. The speeds live in
// the record between passes, so a turn gathers pace over several frames; the differences are
// angular, so it crosses the half-turn seam the short way.
void smooth(HEAD_LOOK* r, float* pitch, float* yaw) {
  if (r->maxTurnSpeed == -1.0f) return;
  const float gp = wrapSigned(*pitch), gy = wrapSigned(*yaw);
  const float sp = xmathMoveTowards(&r->pitchSpeed, xmathAngleDifference(r->pitch, gp), r->maxTurnSpeed, r->turnAccel,
                                    gFrameTime, nullptr);
  *pitch = wrapSigned(r->pitch + sp);
  const float sy = xmathMoveTowards(&r->yawSpeed, xmathAngleDifference(r->yaw, gy), r->maxTurnSpeed, r->turnAccel,
                                    gFrameTime, nullptr);
  *yaw = wrapSigned(r->yaw + sy);
}

void stopLook(SCENE_OBJECT* so, HEAD_LOOK* r) {
  // Marked released, so that a set call during the fade cuts it and starts afresh.
  r->flags |= HEAD_LOOK_RELEASED;
  r->animId = objectStopAnimation(so, r->animId, FADE_OUT);
}

// Guarantees what updateOne relies on: a scene object, a record and a running instance. Frozen
// objects are skipped, so their remaining duration stands still.
bool passes(const LEVEL_OBJECT* o) {
  const SCENE_OBJECT* so = o->sceneObject;
  if (!so || (so->flags & (0x800 | 0x1000)) || (o->flags & LOBJ_FROZEN)) return false;
  const HEAD_LOOK* r = static_cast<const HEAD_LOOK*>(o->headLook);
  return r && r->animId;
}

// One pass for one looker: check the target, evaluate the goal, run down the duration, smooth,
// write back, limit, and finally store the angles that headLookBoneController will read.
void updateOne(LEVEL_OBJECT* o) {
  HEAD_LOOK* r = static_cast<HEAD_LOOK*>(o->headLook);
  SCENE_OBJECT* so = o->sceneObject;
  // A timed look that ran out is left at 0, so passes during its fade end here and the angles stay
  // as they were.
  if (r->duration == 0) {
    stopLook(so, r);
    return;
  }
  bool ending = false;
  float gp = r->goalPitch, gy = r->goalYaw;
  if (r->duration > 0 || r->duration == -1.0f) {
    // A serial that no longer matches means the pointer does not refer to the object the look was
    // set on, so the look ends without reading its position.
    if (r->mode == HEAD_LOOK_AT_OBJECT && (!r->target || int32_t(r->target->serial) != r->targetSerial)) {
      ending = true;
    } else {
      evaluate(o, r);
      gp = r->goalPitch;
      // For modes other than direction the goal was already stepped in evaluate, and this second
      // step changes nothing.
      gy = stepYaw(r, r->goalYaw);
      if (r->duration != -1.0f) {
        r->duration -= kPassTime;
        if (r->duration < 0) {
          // Must be exactly 0, because a negative remainder would be taken on the next pass as the
          // order to turn back to rest. With 0.02 s set, the first pass leaves about 0.0033 and
          // the second ends the look.
          r->duration = 0;
          ending = true;
        }
      }
    }
  } else {
    // A negative duration other than -1: the head turns back to rest and stays so.
    gp = gy = 0;
  }
  if (r->mode != HEAD_LOOK_DIRECTION) {
    r->goalPitch = gp;
    r->goalYaw = gy;
  }
  smooth(r, &gp, &gy);
  r->smoothPitch = gp;
  r->smoothYaw = gy;
  // The caller's variables are written through stored pointers, so they must live as long as the
  // look writes back. During a release the angles are scaled by the fading weight, so the
  // variables sink with the fade.
  if (r->mode == HEAD_LOOK_DIRECTION && (r->flags & HEAD_LOOK_WRITE_BACK) && r->yawOut && r->pitchOut) {
    if (r->flags & HEAD_LOOK_RELEASED) {
      const float w = objectGetAnimationWeight(so, r->animId);
      *r->yawOut = gy * w;
      *r->pitchOut = gp * w;
    } else {
      float y = gy, p = gp;
      headLookClampToLimits(r, &y, &p);
      *r->yawOut = y;
      *r->pitchOut = p;
    }
  }
  headLookClampToLimits(r, &gy, &gp);
  // On the last pass the applied angles are not replaced, so the bone fades out from where it
  // already was.
  if (!ending) {
    r->pitch = gp;
    r->yaw = gy;
  } else {
    stopLook(so, r);
  }
}

}  // namespace

// Turns the offset into the looker's own frame, takes the yaw from x and z, then undoes that yaw
// so that the pitch can be measured against z alone. Upward is negative: a local offset of (0, 1,
// 1) gives yaw 0 and pitch -45 degrees.
void headLookAnglesToPoint(const float from[3], const float to[3], const void* placement, float* pitch, float* yaw) {
  xmathVector d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  xmathQuaternion q;
  xmathMatrixToQuaternion(static_cast<const xmathMatrix*>(placement), &q, nullptr);
  xmathVector local;
  xmathRotateVectorByInverseQuaternion(&q, &d, &local);
  *yaw = std::atan2(local.x, local.z);
  xmathMatrix r;
  xmathRotationMatrixY(&r, -*yaw);
  xmathVector flat;
  xmathTransformDirection(&r, &local, &flat);
  *pitch = -std::atan2(flat.y, flat.z);
}

// Limits the pair inside an ellipse, so a head turned far aside may tilt less. At yaw 67.5 and
// pitch 45 degrees s is 2, and both are scaled by 0.707 to about 47.7 and 31.8. The cut flags are
// renewed on each call.
void headLookClampToLimits(HEAD_LOOK* r, float* yaw, float* pitch) {
  float Y = HEAD_LOOK_YAW_LIMIT, P = HEAD_LOOK_PITCH_LIMIT;
  const int32_t style = headLookStyle(r);
  // Styles 2 and 3 leave the yaw free; the pitch is then limited alone.
  if (style >= 2) Y = kPi;
  if (style == 3) P += kStyle3PitchExtra;
  r->flags &= ~(HEAD_LOOK_YAW_CUT | HEAD_LOOK_PITCH_CUT);
  if (Y == kPi) {
    if (std::fabs(*pitch) > P) {
      *pitch = std::copysign(P, *pitch);
      r->flags |= HEAD_LOOK_PITCH_CUT;
    }
    return;
  }
  const float u = *yaw / Y, v = *pitch / P, s = u * u + v * v;
  if (s > 1) {
    const float k = 1.0f / std::sqrt(s);
    const float np = k * v * P, ny = k * u * Y;
    // A flag is set only for an angle that really changed: yaw 90 degrees with pitch 0 marks the
    // yaw as cut and not the pitch.
    if (std::fabs(*pitch - np) > 0.001f) r->flags |= HEAD_LOOK_PITCH_CUT;
    if (std::fabs(*yaw - ny) > 0.001f) r->flags |= HEAD_LOOK_YAW_CUT;
    *pitch = np;
    *yaw = ny;
  }
}

// Phase 1 turns the bone by the record's angles, and phase 2 forgets the instance. Clearing the id
// there takes the looker out of the per-frame pass and lets the next set call start a new
// instance.
void headLookBoneController(SCENE_OBJECT* so, ANIM_INSTANCE* instance, uint32_t phase, float) {
  LEVEL_OBJECT* o = so ? so->levelObject : nullptr;
  HEAD_LOOK* r = o ? static_cast<HEAD_LOOK*>(o->headLook) : nullptr;
  if (!r) return;
  if (phase == 2) {
    r->flags &= ~HEAD_LOOK_RELEASED;
    r->animId = 0;
    return;
  }
  if (phase != 1 || (o->stateFlags & HEAD_LOOK_SUSPENDED)) return;
  // The bone index was found when the look was set, so it is checked again against the present
  // model.
  if (!so->model || r->lookBone < 0 || uint32_t(r->lookBone) >= so->model->boneCount()) return;
  const int32_t style = headLookStyle(r);
  xmathVector e;
  if (r->flags & HEAD_LOOK_ALTERNATE) {
    if (style == 1) {
      float offset = 0;
      if (o->classDef && o->objClass == 0)
        offset = charTypeF32(static_cast<const CHARACTER_TYPE*>(o->classDef), CT_HEAD_YAW_OFFSET) * kTwoPi / 360.0f;
      e = {0, r->pitch + kAlternatePitchOffset, r->yaw + offset};
    } else {
      e = {kPi, -r->pitch, -r->yaw};
    }
  } else if (style == 1 || style == 2) {
    e = {0, r->pitch + kStylePitchOffset, r->yaw};
  } else {
    e = {r->pitch, r->yaw, 0};
  }
  xmathQuaternion look;
  xmathEulerToQuaternion(&e, &look);
  // Full once the instance is not fading in or its weight has reached 1.
  if (!(instance->flags & FADE_IN) || instance->effectiveWeight == 1.0f) r->flags |= HEAD_LOOK_FULLY_IN;
  else r->flags &= ~HEAD_LOOK_FULLY_IN;
  // Style 1 builds an absolute orientation from the look, a fixed base turn and the object's
  // placement, so the animated pose of the bone does not add to it. The other styles turn the bone
  // relative to its pose.
  if (style == 1) {
    const xmathVector be{-kPi / 2, -kPi / 2, 0};
    xmathQuaternion base, placed, turn, out;
    xmathEulerToQuaternion(&be, &base);
    xmathMatrixToQuaternion(&so->placement[gPrevMatrixBuffer & 1], &placed, nullptr);
    xmathMultiplyQuaternion(&base, &placed, &turn);
    xmathMultiplyQuaternion(&look, &turn, &out);
    objectSetIKBoneOrientationAbsolute(so, instance, r->lookBone, &out);
  } else {
    objectSetIKBoneOrientationRelative(so, instance, r->lookBone, &look);
  }
}

void headLookSetTargetObject(LEVEL_OBJECT* looker, LEVEL_OBJECT* target, int32_t alternateBone, float duration,
                             int32_t style) {
  if (!target) return;
  HEAD_LOOK* r = getRecord(looker, alternateBone);
  if (!r) return;
  r->mode = HEAD_LOOK_AT_OBJECT;
  r->target = target;
  r->targetSerial = target->serial;
  r->duration = duration;
  int32_t tb = target->sceneObject && target->sceneObject->model
                   ? modelFindBoneIndex(target->sceneObject->model, HEAD_LOOK_HEAD_BONE)
                   : -1;
  r->targetBone = int16_t(tb < 0 || tb > INT16_MAX ? 0 : tb);
  // Setting a look switches smoothing off, so headLookSetTurnSpeed has to be called after the set
  // call to have an effect.
  r->maxTurnSpeed = r->turnAccel = -1.0f;
  r->flags &= ~(HEAD_LOOK_YAW_CUT | HEAD_LOOK_PITCH_CUT | HEAD_LOOK_FULLY_IN | HEAD_LOOK_WRITE_BACK);
  setStyle(r, style);
  ensureAnimation(looker->sceneObject, r);
  evaluate(looker, r);
}

void headLookSetDirection(LEVEL_OBJECT* looker, float* yaw, float* pitch, int32_t alternateBone, int32_t writeBack,
                          float duration) {
  if (!yaw || !pitch) return;
  HEAD_LOOK* r = getRecord(looker, alternateBone);
  if (!r) return;
  r->mode = HEAD_LOOK_DIRECTION;
  // The goal is taken before the variables are limited below, so the record keeps the full request
  // while the caller sees the limited angles.
  r->goalPitch = *pitch;
  r->goalYaw = *yaw;
  r->duration = duration;
  // The variables are kept only to be written back to.
  r->yawOut = writeBack ? yaw : nullptr;
  r->pitchOut = writeBack ? pitch : nullptr;
  r->target = nullptr;
  if (writeBack) r->flags |= HEAD_LOOK_WRITE_BACK;
  else r->flags &= ~HEAD_LOOK_WRITE_BACK;
  setStyle(r, 1);
  r->maxTurnSpeed = r->turnAccel = -1.0f;
  if (writeBack) headLookClampToLimits(r, yaw, pitch);
  ensureAnimation(looker->sceneObject, r);
  evaluate(looker, r);
}

// Steps add up on the stored goal: three calls with 0.1 ask for 0.3 in total.
void headLookAddDirection(LEVEL_OBJECT* looker, float yawStep, float pitchStep, int32_t alternateBone, float duration) {
  HEAD_LOOK* r = getRecord(looker, alternateBone);
  if (!r) return;
  r->flags &= ~HEAD_LOOK_WRITE_BACK;
  r->duration = duration;
  r->goalPitch += pitchStep;
  r->goalYaw += yawStep;
  r->mode = HEAD_LOOK_DIRECTION;
  r->target = nullptr;
  r->maxTurnSpeed = r->turnAccel = -1.0f;
  setStyle(r, alternateBone ? 1 : 0);
  // If a fading look was cut off, its old goal is dropped and the sweep starts from this step
  // alone.
  if (ensureAnimation(looker->sceneObject, r)) {
    r->goalPitch = pitchStep;
    r->goalYaw = yawStep;
  }
  evaluate(looker, r);
}

void headLookSetTurnSpeed(LEVEL_OBJECT* looker, float maxTurnSpeed, float turnAccel) {
  HEAD_LOOK* r = headLookRecord(looker);
  if (!r) return;
  r->maxTurnSpeed = maxTurnSpeed;
  r->turnAccel = turnAccel;
  r->pitchSpeed = r->yawSpeed = 0;
}

// The goal may lie beyond the limits while the applied angle cannot, so the difference need not
// come down to zero. Both outputs are written even without a record.
void headLookGetTurnLeft(LEVEL_OBJECT* looker, float* pitch, float* yaw) {
  const HEAD_LOOK* r = headLookRecord(looker);
  *pitch = r ? r->goalPitch - r->pitch : 0;
  *yaw = r ? r->goalYaw - r->yaw : 0;
}

void headLookRelease(LEVEL_OBJECT* looker) {
  HEAD_LOOK* r = headLookRecord(looker);
  if (!r || !r->animId || !looker->sceneObject) return;
  stopLook(looker->sceneObject, r);
}

void headLookSuspend(LEVEL_OBJECT* looker) {
  if (looker) looker->stateFlags |= HEAD_LOOK_SUSPENDED;
}

bool headLookIsActive(const LEVEL_OBJECT* looker) {
  const HEAD_LOOK* r = headLookRecord(looker);
  return r && !(looker->stateFlags & HEAD_LOOK_SUSPENDED) && r->animId != 0;
}

LEVEL_OBJECT* headLookGetTargetObject(const LEVEL_OBJECT* looker) {
  const HEAD_LOOK* r = headLookRecord(looker);
  return r && r->animId && r->mode == HEAD_LOOK_AT_OBJECT ? r->target : nullptr;
}

void headLookUpdateAll() {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (passes(o)) updateOne(o);
}

void headLookSetCameraHold(LEVEL_OBJECT* hero, int32_t held) {
  if (hero && hero == gPlayerLevelObject) gCameraHold = held;
}

namespace {
// The caller must have checked classDef. Copying the bytes puts no alignment demand on the
// definition.
uint32_t classFlags(const LEVEL_OBJECT* o) {
  uint32_t w = 0;
  std::memcpy(&w, static_cast<const uint8_t*>(o->classDef) + 48, 4);
  return w;
}
}  // namespace

// Picks the nearest object the hero can sense and hands it to the game camera's head-look. When
// none qualifies the look is released.
void heroChooseLookTarget(LEVEL_OBJECT* hero) {
  if (!hero || !hero->ai) return;
  AI_DATA* a = hero->ai;
  LEVEL_OBJECT* chosen = nullptr;
  int32_t chosenSense = 0;
  if (gTargetSelectEnabled && !gameCamIsInHeadLook() && !gCameraHold && !a->target) {
    float best = 0;
    for (LEVEL_OBJECT* c = gLevelObjectList; c; c = c->next) {
      if ((c->flags & LOBJ_FROZEN) || c == hero || (c->linkWord & LOBJ_LINK_DESTROYED)) continue;
      if (!c->sceneObject || !c->sceneObject->seenByCameras || c->objClass != 1 || !c->classDef) continue;
      const uint32_t f = classFlags(c);
      if (!(f & (0x20 | 0x400 | 0x800))) continue;
      int32_t sense = -1;
      // The awareness and hearing tests take the distance the sight test measures; without
      // that test the same distance is measured here.
      float distance = suppApproxDistance(hero, c);
      // Later tests override earlier ones, so an object that passes all three ends with sense 1.
      // The sense picks the hud animation below, while the distance decides who is chosen.
      if ((f & 0x20) && stateAiCanSeeCharacter(hero, 1.0f, c, 0, &distance)) sense = 0;
      LEVEL_OBJECT* player = gPlayerLevelObject ? gPlayerLevelObject : hero;
      if ((f & 0x400) && stateAiIsAware(hero, player, distance)) sense = 2;
      if ((f & 0x800) && stateAiHearsCharacter(hero, player, distance)) sense = 1;
      if (sense < 0) continue;
      if (!chosen || distance < best) {
        chosen = c;
        chosenSense = sense;
        best = distance;
      }
    }
  }
  if (chosen) {
    // Already looking at it: starting again would reset the running look.
    if (headLookGetTargetObject(hero) == chosen) return;
    gameCamHeadLookAt(hero, chosen);
    if (a->lookTarget != chosen) hudPlayerModelSetAnim(chosenSense == 0 ? 8 : chosenSense == 1 ? 9 : 0);
    a->lookTarget = chosen;
    return;
  }
  if (hero->headLook) gameCamHeadLookRelease(hero);
  LEVEL_OBJECT* t = a->lookTarget;
  // The last target is remembered until it is out of sight range, so glancing back at it before
  // then does not set the hud animation again.
  if (t && t->sceneObject && suppApproxDistance(hero, t) > stateAiGetSightRange(hero)) a->lookTarget = nullptr;
}

void headLookChooseHeroTarget() {
  if (gPlayerLevelObject) heroChooseLookTarget(gPlayerLevelObject);
}
