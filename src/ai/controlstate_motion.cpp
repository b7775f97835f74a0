// Animation-driven motion: the jump step before the states (airborne keys steer the landing,
// ballistic flight, jump root motion) and the motion step after them (ground motion scaled,
// mirrored, reversed or suppressed into the new placement), with the turning, alignment and
// velocity helpers the states use.
#include <cmath>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/unistate.h"
#include "camera/camera.h"
#include "collision/aineeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

// Movement is gathered first and applied once: the jump step, the ballistic step and the alignment
// helpers leave world offsets in frameMotion and yaw in heading, and controlStateApplyMotion
// combines these with the scene object's ground motion to write the new placement. It then zeroes
// frameMotion, so an offset added after it waits for the next call. For jumps, launchVelocity is
// captured at take-off, changed by UniState_BallisticStep and read by controlStateTimeToLand,
// whose answer decides whether the animation is held at its take-off key or played on.
float gGravity = -13.0f;

namespace {
constexpr uint32_t TYPE_NO_MOTION = 1u << 12;
constexpr uint32_t WORLD_NO_MOTION = 1u << 12;
constexpr uint32_t TYPE_FLOOR_LOCK = 1u << 2;
// Bit 12 is also TYPE_NO_MOTION, so a type that takes no motion is not aligned to other objects
// either.
constexpr uint32_t TYPE_NO_ALIGN = (1u << 8) | (1u << 12) | (1u << 13);
constexpr uint32_t ANIM_MANUAL = 0x400000;
constexpr int32_t kFlyingDroid = 7;

ANIM_INSTANCE* backgroundInstance(const LEVEL_OBJECT* o) {
  const AI_DATA* a = o->ai;
  if (!a || !o->sceneObject || a->backgroundAnim < 0) return nullptr;
  return objectFindAnimationInstance(o->sceneObject, uint32_t(a->backgroundAnim));
}
xmathVector position(const SCENE_OBJECT* so, uint32_t copy) {
  const xmathMatrix& m = so->placement[copy & 1];
  return {m.m[12], m.m[13], m.m[14]};
}
float wrap(float a) { return xmathWrapAngle(a); }
}  // namespace

// ---- the jump step ----

void controlStateRootMotion(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  ANIM_INSTANCE* inst = backgroundInstance(o);
  if (!inst || inst->kind != 0 || !inst->animation || !(inst->animation->flags & ANIM_FLAG_JUMP)) return;
  SCENE_OBJECT* so = o->sceneObject;
  ANIMATION* anim = inst->animation;
  const uint32_t id = uint32_t(a->backgroundAnim);
  const bool flipped = (inst->flags & ANIM_MIRRORED) != 0;
  // Taken before steering changes the time; the span from t0 to t later selects the root motion to
  // apply.
  const float t0 = inst->time;
  float takeOff = 0, target = 0;
  // Without the needed keys the jump is left alone: no steering, no flags and no motion from this
  // step.
  if (!controlStateAirborneTarget(o, inst, &takeOff, &target, (a->aiFlags & CS_AI_TAKEOFF) != 0)) return;
  inst->flags |= ANIM_MANUAL;
  controlStateSteerAnimTime(o, id, target, gFrameTime);
  // Looked up again because steering can stop the animation; if the instance is gone, t falls back
  // to t0 and the motion span is empty.
  inst = objectFindAnimationInstance(so, id);
  const float t = inst ? inst->time : t0;
  const bool wasAirborne = (a->aiFlags & CS_AI_AIRBORNE) != 0;
  // Exactly on the key means held there, past it means released. With the key at 0.4, a time of
  // 0.4 sets only CS_AI_AIRBORNE and flies ballistically, while 0.42 sets both flags and returns
  // to root motion.
  if (takeOff <= t) {
    a->aiFlags |= CS_AI_AIRBORNE;
    if (takeOff < t) a->aiFlags |= CS_AI_TAKEOFF;
  }
  const xmathMatrix& placement = so->placement[gMatrixBuffer & 1];
  // The launch velocity is sampled once, on the change to airborne. Sampling it again during the
  // hold would undo the gravity already integrated into it. Only the horizontal parts are scaled
  // by rootScaleH; a mirrored animation also flips its sideways part.
  if (!wasAirborne && (a->aiFlags & CS_AI_AIRBORNE)) {
    xmathVector v;
    objectGetAnimationLocalVelocity(anim, t, &v);
    v.x *= a->rootScaleH, v.z *= a->rootScaleH;
    if (flipped) v.x = -v.x;
    xmathVector w;
    xmathTransformDirection(&placement, &v, &w);
    a->launchVelocity[0] = w.x, a->launchVelocity[1] = w.y, a->launchVelocity[2] = w.z;
  }
  // A time that moved back (t < t0) means steering is returning to the take-off key. Ballistic
  // flight replaces root motion there, since playing the span backwards would pull the character
  // back.
  if (((a->aiFlags & CS_AI_AIRBORNE) && !(a->aiFlags & CS_AI_TAKEOFF)) || t < t0) {
    UniState_BallisticStep(o, gFrameTime);
    return;
  }
  xmathVector m;
  float turn = objectGetAnimGroundMotion(anim, t0, t, 0, &m);
  m.x *= a->rootScaleH, m.z *= a->rootScaleH;
  if (flipped) m.x = -m.x, turn = -turn;
  xmathVector w;
  xmathTransformDirection(&placement, &m, &w);
  a->frameMotion[0] += w.x, a->frameMotion[1] += w.y, a->frameMotion[2] += w.z;
  a->heading = wrap(a->heading + turn);
}

// Returns 0 when a needed key is missing. Once past take-off, the landing key is no longer needed
// and the target is simply the end. takeOffTime may already be written when the landing lookup
// fails, so use the outputs only on a result of 1.
int32_t controlStateAirborneTarget(LEVEL_OBJECT* o, ANIM_INSTANCE* inst, float* takeOffTime, float* targetTime,
                                   int32_t pastTakeOff) {
  if (!inst || !inst->animation) return 0;
  const ANIMATION* anim = inst->animation;
  const float takeOff = objectFindAnimKeyTime(o->sceneObject, anim, -1.0f, animCriteriaBit14);
  if (takeOff < 0) return 0;
  *takeOffTime = takeOff;
  if (pastTakeOff) {
    *targetTime = animDuration(anim);
    return 1;
  }
  const float landing = objectFindAnimKeyTime(o->sceneObject, anim, takeOff, animCriteriaNotBit14);
  if (landing < 0) return 0;
  // Compares the animation time left before the landing key with the flight time left. With
  // landing at 0.9 and the time at 0.4, d is 0.5: a flight of 0.8 s targets the take-off key and
  // holds the pose, while 0.3 s lets the animation run on to its end.
  const float d = landing - inst->time;
  *targetTime = (d >= 0 && d <= controlStateTimeToLand(o, 1)) ? takeOff : animDuration(anim);
  return 1;
}

float controlStateTimeToLand(LEVEL_OBJECT* o, int32_t risingCounts) {
  const AI_DATA* a = o->ai;
  float h;
  // In both branches h is the floor relative to the character, so it is negative while the
  // character is above the floor.
  if (o->floorHeight != CS_NO_FLOOR_HEIGHT) {
    h = o->floorHeight - (o->sceneObject ? position(o->sceneObject, gMatrixBuffer).y : 0.0f);
  } else {
    h = -UniState_HeightAboveGround(o);
  }
  const float v = a ? a->launchVelocity[1] : 0.0f;
  // A rising character gets a long fixed time, which keeps the take-off pose held until the fall
  // begins if the caller asks for that.
  if (risingCounts && v > 0) return 30.0f;
  if (h >= 0 && v < 0) return 0.0f;
  // Solves q*t*t + v*t = h for the later crossing. With gAnimDefaultSpeed at 1, q is -6.5;
  // starting at rest 2.6 above the floor gives roots of about -0.63 and 0.63, and the larger one
  // is the time to land.
  const float q = gAnimDefaultSpeed * gAnimDefaultSpeed * gGravity * 0.5f;
  // Without a downward pull the quadratic degenerates: the character never comes down.
  if (!(q < 0)) return CS_NEVER_LANDS;
  float r1 = 0, r2 = 0;
  xmathSolveQuadratic(q, v, -h, &r1, &r2);
  return r1 > r2 ? r1 : r2;
}

void controlStateSteerAnimTime(LEVEL_OBJECT* o, uint32_t id, float target, float seconds) {
  SCENE_OBJECT* so = o->sceneObject;
  ANIM_INSTANCE* inst = so ? objectFindAnimationInstance(so, id) : nullptr;
  if (!inst || inst->kind != 0 || !inst->animation) return;
  // The absolute value lets the target alone choose the direction. At speed 1 and 0.016 s, a time
  // of 0.5 with target 0.4 becomes 0.484, and a target nearer than one step is hit exactly.
  const float step = std::fabs(seconds * inst->speed);
  float t = inst->time;
  const float d = target - t;
  t += d > step ? step : (d < -step ? -step : d);
  // The last usable time is one animation frame before the duration, so a target equal to the
  // duration is reached here.
  const float end = animDuration(inst->animation) - animFrameTime(inst->animation);
  if (t > end) t = end;
  if (t < 0) t = 0;
  objectSetAnimationTime(so, id, t);
  // Reaching the end first only marks the instance as ended; a further call that still finds it
  // there fades it out.
  if (t >= end) {
    if (!(inst->flags & ANIM_ENDED)) inst->flags |= ANIM_ENDED;
    else objectStopAnimation(so, id, FADE_OUT);
  }
}

// Adds the ground motion to motion, unrotated and unscaled, and returns the turn. The caller must
// initialise motion and convert it to world space itself.
float controlStateAdvanceAnim(LEVEL_OBJECT* o, uint32_t id, float seconds, float motion[3]) {
  SCENE_OBJECT* so = o->sceneObject;
  ANIM_INSTANCE* inst = so ? objectFindAnimationInstance(so, id) : nullptr;
  if (!inst || inst->kind != 0 || !inst->animation) return 0;
  const ANIMATION* anim = inst->animation;
  const float len = animDuration(anim);
  float step = seconds * inst->speed;
  const bool loops = (inst->flags & ANIM_LOOP) != 0;
  int32_t laps = 0;
  // Whole laps are taken out and counted so their full motion can be added back. With length 1.0,
  // time 0.7 and step 2.5, laps is 2, the remaining step is 0.5 and the new time wraps from 1.2 to
  // 0.2.
  if (loops && len > 0) {
    while (step >= len) step -= len, ++laps;
    while (step <= -len) step += len, --laps;
  }
  const float t = inst->time;
  float n = t + step;
  if (loops && len > 0) {
    if (n >= len) n -= len;
    if (n < 0) n += len;
  } else {
    const float end = len - animFrameTime(anim);
    n = n < 0 ? 0 : (n > end ? end : n);
  }
  xmathVector m;
  float turn = step < 0 ? objectGetAnimGroundMotion(anim, t, n, 1, &m) : objectGetAnimGroundMotion(anim, t, n, 0, &m);
  xmathVector total;
  float totalTurn = 0;
  animTotalMotion(anim, &total, &totalTurn);
  motion[0] += m.x + float(laps) * total.x;
  motion[1] += m.y + float(laps) * total.y;
  motion[2] += m.z + float(laps) * total.z;
  objectSetAnimationTime(so, id, n);
  return turn + float(laps) * totalTurn;
}

void UniState_BallisticStep(LEVEL_OBJECT* o, float seconds) {
  AI_DATA* a = o->ai;
  if (!a) return;
  const float vy0 = a->launchVelocity[1];
  a->launchVelocity[1] += gAnimDefaultSpeed * gAnimDefaultSpeed * gGravity * seconds;
  a->frameMotion[0] += a->launchVelocity[0] * seconds;
  // Averaging the old and new vertical speed is exact under constant gravity. From 2 with an
  // acceleration of -13 over 0.1 s, the speed becomes 0.7 and the rise is 0.135.
  a->frameMotion[1] += seconds * (vy0 + a->launchVelocity[1]) * 0.5f;
  a->frameMotion[2] += a->launchVelocity[2] * seconds;
}

// ---- the motion step ----

void controlStateApplyMotion(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  SCENE_OBJECT* so = o->sceneObject;
  if (!a || !so) return;
  // The starting position may come from either buffer, but the result is written to the
  // gPrevMatrixBuffer copy. p0 is therefore copied out before that matrix changes.
  const uint32_t from = (so->flags & 0x30000) == 0x10000 ? gPrevMatrixBuffer : gMatrixBuffer;
  const xmathVector p0 = position(so, from);
  const bool player = o == gPlayerLevelObject;
  const uint64_t sf = a->currentState ? a->currentState->stateFlags : 0;
  float* g = so->ground;
  if (g) {
    // The ground motion is scaled in place, so a second call on the same values would scale it
    // twice. The totals below grow even when the character is pinned.
    g[0] *= a->rootScaleH, g[2] *= a->rootScaleH, g[1] *= a->rootScaleV;
    a->rootTurnTotal += g[3];
    a->rootMoveTotal[0] += g[0], a->rootMoveTotal[1] += g[1], a->rootMoveTotal[2] += g[2];
  }
  xmathMatrix& built = so->placement[gPrevMatrixBuffer & 1];
  xmathVector p = p0;
  const bool pinned = (o->typeFlags & TYPE_NO_MOTION) || (player && (o->worldFlags & WORLD_NO_MOTION));
  if (!pinned) {
    // Turns of 0.0001 or less are ignored. The rotation is still rebuilt from heading below, so
    // heading changes made by other code show up even when the state forbids animation turns.
    if (g && std::fabs(g[3]) > 0.0001f && !(sf & CSF_NO_TURN)) a->heading = wrap(a->heading + g[3]);
    if (g) {
      xmathMatrix r;
      xmathRotationMatrixY(&r, a->heading);
      for (int i = 0; i < 12; ++i) built.m[i] = r.m[i];
    }
    float yaw = a->motionYaw;
    // Here motionYaw is the wanted travel direction, so the correction is its difference from the
    // direction in which the animation is moving in the world.
    if ((a->aiFlags & CS_AI_FOLLOW_YAW) && !(sf & CSF_NO_TURN)) {
      xmathVector v;
      objectGetAnimationVelocity(so, &v);
      yaw = xmathAngleDifference(std::atan2(v.x, v.z) + a->heading, a->motionYaw);
    }
    const AI_DATA* pa = gPlayerLevelObject ? gPlayerLevelObject->ai : nullptr;
    const bool playerPins = pa && pa->currentState && (pa->currentState->stateFlags & CSF_PLAYER_PINS_OTHERS);
    const float* fm = a->frameMotion;
    // A blocked translation drops only the animation's ground motion; frameMotion is still applied
    // in the other branch.
    if (!(sf & CSF_NO_TRANSLATION) && g && (!playerPins || o->typeId == kFlyingDroid)) {
      xmathVector d{g[0], g[1], g[2]};
      if (yaw != 0) {
        // With a yaw of a quarter turn, a step of (0, 0, 1) becomes (1, 0, 0); height is
        // unaffected.
        const float c = std::cos(yaw), s = std::sin(yaw);
        d = {d.x * c + d.z * s, d.y, -d.x * s + d.z * c};
      }
      if (sf & CSF_REVERSED) p = {p0.x - (d.x + fm[0]), p0.y - (d.y + fm[1]), p0.z - (d.z + fm[2])};
      else p = {p0.x + d.x + fm[0], p0.y + d.y + fm[1], p0.z + d.z + fm[2]};
    } else {
      p = {p0.x + fm[0], p0.y + fm[1], p0.z + fm[2]};
    }
  }
  // Floor lock: a small step onto the floor at an exit point of the animation lands on it.
  const bool holdsNothing = !a->holding || a->state == HAREK_STATE_HOLD_1 || a->state == HAREK_STATE_HOLD_2;
  if ((o->typeFlags & TYPE_FLOOR_LOCK) && holdsNothing && objectAnimationAtExitPoint(so)) {
    const float dx = p.x - p0.x, dy = p.y - p0.y, dz = p.z - p0.z;
    // The step must be more horizontal than vertical, so standing still or jumping upwards does
    // not snap. With the floor at 2.0, a start at 1.95 and a move of 0.3 along and 0.02 up ends at
    // 2.0.
    if (std::fabs(o->floorHeight - p0.y) < 0.1f && dy * dy < dx * dx + dz * dz) p.y = o->floorHeight;
  }
  // The camera hold cancels horizontal movement only, so the player can still rise or fall.
  if (player && gCameraHoldsPlayer) p.x = p0.x, p.z = p0.z;
  built.m[12] = p.x, built.m[13] = p.y, built.m[14] = p.z;
  so->poseDirty[0] = so->poseDirty[1] = 1;
  // Cleared for pinned characters too, so motion they could not use does not build up and burst
  // out later.
  a->frameMotion[0] = a->frameMotion[1] = a->frameMotion[2] = 0;
  const float dx = p.x - p0.x, dy = p.y - p0.y, dz = p.z - p0.z;
  // Uses the distance really moved, after the floor lock and camera hold.
  collisionReduceClearance(o, std::sqrt(dx * dx + dy * dy + dz * dz));
}

void controlStateTakeRootReference(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = o->ai;
  if (!a || !s || !o->sceneObject || !(s->stateFlags & CSF_ROOT_REFERENCE)) return;
  const ANIMATION* anim = objectFindAnimation(o->sceneObject, s->backgroundAnimId & CS_ANIM_ID_MASK);
  if (!anim) return;
  if (s->stateFlags & csBit(48)) {
    // The stored reference of an animation is its whole turn.
    xmathVector m;
    float turn = 0;
    animTotalMotion(anim, &m, &turn);
    a->rootReference = turn;
    return;
  }
  const float key = objectFindAnimKeyTime(o->sceneObject, anim, -1.0f, animCriteriaBit5);
  // Without the key the previous rootReference stays in place.
  if (key < 0) return;
  xmathVector m;
  a->rootReference = objectGetAnimGroundMotion(anim, 0, key, 0, &m);
}

// ---- turning, alignment and velocity ----

float controlStateTurnTowardsPoint(LEVEL_OBJECT* o, const float point[3], float maxSpeed, float accel,
                                   float* outAngle) {
  AI_DATA* a = o->ai;
  if (!a || !o->sceneObject) return 0;
  const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector own{m.m[12], m.m[13], m.m[14]};
  const xmathVector to{point[0], point[1], point[2]};
  const float angle = aiGetRelativeHeading(&m, &own, &to);
  if (outAngle) *outAngle = -angle;
  // Changes turnRate, not heading. The frame time is passed in sixtieths of a second, so a frame
  // of 1/30 s counts as 2 and the speed limits are tuned per 1/60 s.
  return xmathMoveTowards(&a->turnRate, -angle, maxSpeed, accel, gFrameTime * 60.0f, nullptr);
}

float controlStateTurnTowardsTarget(LEVEL_OBJECT* o, LEVEL_OBJECT* target, float maxSpeed, float accel,
                                    float* outAngle) {
  // Without a target outAngle is left unwritten, so callers must not rely on it.
  if (!target || !target->sceneObject) return 0;
  const xmathVector p = position(target->sceneObject, gMatrixBuffer);
  const float q[3] = {p.x, p.y, p.z};
  return controlStateTurnTowardsPoint(o, q, maxSpeed, accel, outAngle);
}

namespace {
void boneVector(LEVEL_OBJECT* o, LEVEL_OBJECT* other, xmathVector* v) {
  *v = {0, 0, 0};
  if (!o->sceneObject || !other->sceneObject || !o->ai) return;
  objectGetBoneToBoneVector(o->sceneObject, other->sceneObject, o->ai->alignBones[1], o->ai->alignBones[0], v);
}
}  // namespace

int32_t controlStateAlignToObject(LEVEL_OBJECT* o, LEVEL_OBJECT* other) {
  if (!other || (o->typeFlags & TYPE_NO_ALIGN)) return 1;
  o->fallSpeed = 0;
  xmathVector v;
  boneVector(o, other, &v);
  if (o->ai) {
    // Half a turn makes the two face each other. The other's heading is preferred to its matrix
    // because it can already hold a turn not yet built into the placement.
    if (other->ai) o->ai->heading = wrap(other->ai->heading + XMATH_PI);
    else if (other->sceneObject) o->ai->heading = wrap(xmathMatrixYaw(&other->sceneObject->placement[gMatrixBuffer & 1]) + XMATH_PI);
    // Overwrites the offsets gathered so far, whereas controlStateAddBoneVector adds to them; call
    // order matters when both are used.
    o->ai->frameMotion[0] = v.x, o->ai->frameMotion[1] = v.y, o->ai->frameMotion[2] = v.z;
  } else if (o->sceneObject) {
    for (xmathMatrix& m : o->sceneObject->placement) m.m[12] += v.x, m.m[13] += v.y, m.m[14] += v.z;
  }
  return 1;
}

int32_t controlStateAddBoneVector(LEVEL_OBJECT* o, LEVEL_OBJECT* other) {
  if (!other) return 1;
  xmathVector v;
  boneVector(o, other, &v);
  if (o->ai) {
    o->ai->frameMotion[0] += v.x, o->ai->frameMotion[1] += v.y, o->ai->frameMotion[2] += v.z;
  } else if (o->sceneObject) {
    xmathMatrix& m = o->sceneObject->placement[0];
    m.m[12] += v.x, m.m[13] += v.y, m.m[14] += v.z;
  }
  return 1;
}

void controlStateAnimVelocity(LEVEL_OBJECT* o, float out[3]) {
  out[0] = out[1] = out[2] = 0;
  AI_DATA* a = o->ai;
  SCENE_OBJECT* so = o->sceneObject;
  if (!so) return;
  const xmathMatrix& m = so->placement[gMatrixBuffer & 1];
  const ANIM_INSTANCE* parts[2] = {
      a && a->backgroundAnim >= 0 ? objectFindAnimationInstance(so, uint32_t(a->backgroundAnim)) : nullptr,
      a && a->actionAnim >= 0 ? objectFindAnimationInstance(so, uint32_t(a->actionAnim)) : nullptr};
  int32_t found = 0;
  for (const ANIM_INSTANCE* i : parts) found += (i && i->kind == 0 && i->animation) ? 1 : 0;
  // With no usable animation, velocity comes from the two placement copies; the fallback of 1/60 s
  // avoids dividing by a zero frame time.
  if (found == 0) {
    const xmathVector p1 = position(so, gMatrixBuffer), p0 = position(so, gPrevMatrixBuffer);
    const float dt = gFrameTime != 0 ? gFrameTime : 1.0f / 60;
    out[0] = (p1.x - p0.x) / dt, out[1] = (p1.y - p0.y) / dt, out[2] = (p1.z - p0.z) / dt;
    return;
  }
  for (const ANIM_INSTANCE* i : parts) {
    if (!i || i->kind != 0 || !i->animation) continue;
    xmathVector local, w;
    const float time = std::fmin(i->time, animDuration(i->animation));
    objectGetAnimationLocalVelocity(i->animation, time, &local);
    xmathTransformDirection(&m, &local, &w);
    // Weights count only when both animations contribute. A lone one counts in full, even if its
    // weight is below 1.
    const float k = found == 2 ? i->effectiveWeight : 1.0f;
    out[0] += k * w.x, out[1] += k * w.y, out[2] += k * w.z;
  }
}

int32_t controlStateIsStill(LEVEL_OBJECT* o) {
  float v[3];
  controlStateAnimVelocity(o, v);
  // The comparison with zero is exact, so even the slightest animation drift counts as moving.
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) == 0 ? 1 : 0;
}
