// The hero's lock-on to a fight target (by 0, 1 or 2 lock buttons and the two presets), the
// nearest-character search it shares with other Parts, the heading source and fight focus,
// the steering by four steer modes, the record the game camera asks for each frame, and the
// lock-target marker.
#include <cmath>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/statehooks.h"
#include "ai/unistate.h"
#include "camera/camera.h"
#include "camera/gamecam.h"
#include "collision/collision.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "render/camera.h"
#include "render/object.h"

// Keeps the hero's fight target in his AI record and turns it into heading, head look, camera
// focus and marker. The lock update reads the buttons into lockFlags, where bit 0 asks for a lock
// and bit 1 for a change of target, then tests the present target and keeps, replaces or clears
// it. The searches share one remembered character per AI record, valid for a limited number of
// frames. Steering reads the target and the steer mode to turn the heading, and times how steady
// it is. The camera record reads those timers, so it reflects the last steering and still-time
// update.
int32_t gLockButtonCount = 2, gLockIsToggle = 0, gForceFight = 1, gAlwaysAutoLockClosest = 0, gLockReleaseUnlocks = 0,
        gRelockOnHit = 0;
// The cancel distance lies beyond the initiate distance, so a lock does not flicker at the edge:
// with these values a target taken at 6.9 is kept at 9 and dropped past 10. The initiate height is
// used by the nearest-character search, while harekIsLockable compares with the cancel height.
float gLockInitiateDistance = 7.0f, gLockCancelDistance = 10.0f, gLockInitiateHeight = 3.0f, gLockCancelHeight = 4.0f;
int32_t gHarekSmoothTurn = 0, gHarekTurnHoldCamera = 0, gHarekTurnHoldStates = 0;
AI_VISIBLE_NOTE gHarekMarker;
HAREK_MARKER_DRAW gHarekLastMarker;

namespace {
constexpr uint32_t LO_DESTROYED = 1u << 8;
constexpr float kPi = 3.14159265358979f;
xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
uint64_t stateFlags(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState ? o->ai->currentState->stateFlags : 0;
}
bool held(uint32_t m) { return (gPad.held & m) != 0; }
bool released(uint32_t m) { return !(gPad.held & m) && (gPad.previous & m); }
bool pressedBtn(uint32_t m) { return (gPad.held & m) && !(gPad.previous & m); }
// A cached character is taken only while its record still holds the character it was.
LEVEL_OBJECT* cached(const AI_DATA* a) {
  // The limit frame itself is already too late: a character stored at frame 100 for 30 frames is
  // served up to frame 129.
  if (!a->nearestCharacter || gFrameCount >= a->nearestUntil) return nullptr;
  if (a->nearestCharacter->serial != a->nearestSerial || (a->nearestCharacter->linkWord & LO_DESTROYED)) return nullptr;
  return a->nearestCharacter;
}
void cache(AI_DATA* a, LEVEL_OBJECT* c, uint32_t frames) {
  a->nearestCharacter = c;
  a->nearestSerial = c ? c->serial : 0;
  a->nearestUntil = gFrameCount + frames;
}
}  // namespace

// The toggle setting and both height limits keep whatever value they had, so the outcome depends
// on what was set before.
void harekApplyNewLockPreset() {
  gLockButtonCount = 2;
  gLockReleaseUnlocks = 1;
  gLockInitiateDistance = 3.0f;
  gLockCancelDistance = 5.0f;
  gForceFight = 1;
  gAlwaysAutoLockClosest = 0;
  gRelockOnHit = 1;
}
void harekApplyOldLockPreset() {
  gLockButtonCount = 2;
  gLockIsToggle = 0;
  gAlwaysAutoLockClosest = 0;
  gRelockOnHit = 0;
  gLockReleaseUnlocks = 0;
  gForceFight = 1;
  gLockInitiateDistance = 7.0f;
  gLockCancelDistance = 10.0f;
  gLockInitiateHeight = 1.5f;
  gLockCancelHeight = 2.0f;
}

// ---- the fight target ----
void harekSetTarget(LEVEL_OBJECT* o, LEVEL_OBJECT* t) {
  if (!o || !o->ai) return;
  AI_DATA* a = o->ai;
  if (t && t->objClass != 0) {
    a->target = nullptr;
    a->targetSeenTime = -1.0f;
    return;
  }
  // While this guard holds, the call changes nothing, and that includes a call with null. Code
  // that must clear the target regardless writes the fields itself, as harekDropTargetAndCache
  // does.
  if (gHarekSpecialView || (a->charFlags & HF_HEADING_LOCK) || (gMountFlags & 1)) return;
  a->target = t;
  a->targetSeenTime = t ? gWorldTime : -1.0f;
}
void harekSetTarget(LEVEL_OBJECT* t) { harekSetTarget(gPlayerLevelObject, t); }
void harekForceFightTarget(LEVEL_OBJECT* o, LEVEL_OBJECT* attacker) {
  if (!gForceFight || !o || !o->ai || o->ai->target || harekGetSpecialViewMode(o)) return;
  // The one who struck him becomes his foe, and he steers on his own heading from here.
  harekSetTarget(o, attacker);
  o->ai->steerMode = 1;
}

// The ray runs between points half a unit above both placements, and a result of 0, nothing
// struck, means a clear line. Without a scene object on either side the answer is no.
bool harekHasClearLine(LEVEL_OBJECT* o, LEVEL_OBJECT* other) {
  if (!o || !other || !o->sceneObject || !other->sceneObject) return false;
  xmathVector a = pos(o), b = pos(other);
  a.y += 0.5f, b.y += 0.5f;
  LOS_RAY_RESULT r;
  return losRayCast(levelObjectRoom(o), &a, &b, uint32_t(0), 0x86u, &r, 0) == 0;
}

// This is more than a test: a successful sight check stamps targetSeenTime, which later calls
// read. The caller must pass an o with an AI record; c may be null.
bool harekIsLockable(LEVEL_OBJECT* o, LEVEL_OBJECT* c, float maxDistance) {
  AI_DATA* a = o->ai;
  if (!c || !c->sceneObject || !o->sceneObject) return false;
  if ((c->behaviourFlags & (1u << 11)) || (a->charFlags & HF_HEADING_LOCK) || !aiIsTargetableCharacter(c, o))
    return false;
  if (c->typeId == 3 || c->typeId == 5 || c->typeId == 6) return false;
  const xmathVector p = pos(o), q = pos(c);
  const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
  if ((c->stateFlags & (1u << 19)) && c->typeId != 20) {
    // Knocked down: no sight test; type 24 reaches further and has no height limit.
    if (c->typeId == 24) return dx * dx + dz * dz + dy * dy <= 12.0f * 12.0f;
    return dx * dx + dy * dy + dz * dz <= maxDistance * maxDistance && std::fabs(dy) <= gLockCancelHeight &&
           !stateAiInSurrender(c);
  }
  bool seen = harekHasClearLine(o, c);
  if (seen && o->cameraBits) seen = c->sceneObject->seenByCameras != 0;
  if (!seen) {
    // Lost sight is forgiven for half a second. Last seen at 20.0, the character still passes here
    // at 20.4 and fails at 20.6.
    if (!(a->targetSeenTime >= 0 && gWorldTime - a->targetSeenTime <= 0.5f)) return false;
  } else {
    a->targetSeenTime = gWorldTime;
  }
  return dx * dx + dy * dy + dz * dz <= maxDistance * maxDistance && std::fabs(dy) <= gLockCancelHeight &&
         !stateAiInSurrender(c);
}

void harekFindLockTarget(LEVEL_OBJECT* o, LEVEL_OBJECT** out, LEVEL_OBJECT* exclude, float maxDistance) {
  AI_DATA* a = o->ai;
  *out = nullptr;
  LEVEL_OBJECT* r = nullptr;
  if (LEVEL_OBJECT* c = cached(a)) {
    if (c->sceneObject && o->sceneObject) {
      const xmathVector p = pos(o), q = pos(c);
      const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
      // The dot product with the forward axis is positive for a character in front, so a
      // remembered one directly beside or behind him is passed over for a new search.
      if ((q.x - p.x) * m[8] + (q.y - p.y) * m[9] + (q.z - p.z) * m[10] > 0) r = c;
    }
  }
  if (!r) r = aiFindTargetInCone(o, maxDistance, 2.0f * kPi, 1, 0, exclude, nullptr);
  // The find is tested with gLockInitiateDistance whatever reach the caller gave, so a reach of 10
  // with a setting of 7 still refuses a character on his feet at 8.
  if (r && harekIsLockable(o, r, gLockInitiateDistance)) {
    cache(a, r, 30);
    *out = r;
  }
}

void harekFindNearestCharacter(LEVEL_OBJECT* self, LEVEL_OBJECT** out, float maxDistance, bool excludeTarget) {
  *out = nullptr;
  if (!self || !self->ai || !self->sceneObject) return;
  AI_DATA* a = self->ai;
  // The flag is read from the player's record, whoever is searching. With it the search starts one
  // unit ahead and the height window is dropped, so characters at any height can be found.
  const bool fromAbove = gPlayerLevelObject && gPlayerLevelObject->ai &&
                         (gPlayerLevelObject->ai->charFlags & HF_STRIKE_ABOVE);
  xmathVector sp = pos(self);
  sp.y += 1.0f;
  if (fromAbove) {
    const float* m = self->sceneObject->placement[gMatrixBuffer & 1].m;
    sp.x += m[8], sp.z += m[10];
  }
  float best = stateAiGetSightRange(self), replaced = best;
  LEVEL_OBJECT* exclude = excludeTarget ? a->target : nullptr;
  LEVEL_OBJECT* found = nullptr;
  for (LEVEL_OBJECT* c = gLevelObjectList; c; c = c->next) {
    if (c == self || !c->ai || !c->ai->currentState || c->objClass != 0 || !c->sceneObject) continue;
    if ((c->flags & ((1u << 2) | (1u << 24))) || (c->linkWord & LO_DESTROYED) || c == exclude) continue;
    xmathVector cp = pos(c);
    cp.y += 1.0f;
    if (!fromAbove && !(std::fabs(cp.y - sp.y) < gLockInitiateHeight)) continue;
    const float dx = cp.x - sp.x, dz = cp.z - sp.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (!(d < maxDistance)) continue;
    xmathVector hit;
    if (losTestRoomGeometry(levelObjectRoom(self), &sp, &cp, &hit)) continue;
    if (!(d < best)) continue;
    // replaced keeps the distance just beaten, in list order. With a sight range of 20 and
    // characters met at 12 and then 9 it ends at 12, and the squared gap of 9 goes into the
    // recheck delay.
    replaced = best;
    best = d;
    found = c;
  }
  cache(a, found, collisionGetRecheckDelay((replaced - best) * (replaced - best)));
  *out = found;
}
LEVEL_OBJECT* harekFindNearestCharacter(LEVEL_OBJECT* o, float reach, LEVEL_OBJECT* exclude) {
  LEVEL_OBJECT* r = nullptr;
  harekFindNearestCharacter(o, &r, reach, exclude && o && o->ai && exclude == o->ai->target);
  return r == exclude ? nullptr : r;
}

// The fields are written directly because harekSetTarget may refuse a null. Zeroing nearestUntil
// lets the remembered character lapse too.
void harekDropTargetAndCache() {
  gameCamSetFightFocus(nullptr);
  if (LEVEL_OBJECT* p = gPlayerLevelObject)
    if (p->ai) {
      p->ai->target = nullptr;
      p->ai->targetSeenTime = -1.0f;
      p->ai->nearestCharacter = nullptr;
      p->ai->nearestSerial = 0;
      p->ai->nearestUntil = 0;
    }
}

void harekUpdateLockOn(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  if (o->grabLink && aiIsTargetableCharacter(o->grabLink, o)) {
    harekSetTarget(o, o->grabLink);
    return;
  }
  if (a->charFlags & HF_WALL) return;
  bool lost = false;
  if (a->target) {
    if (!harekIsLockable(o, a->target, gLockCancelDistance)) lost = true;
    else a->lockFlags |= 1;
  }
  // The change request lasts one update; it is cleared here, and a button has to set it again
  // below.
  a->lockFlags &= ~2u;
  if (gLockIsToggle) gAlwaysAutoLockClosest = 1;
  const bool bit57 = (stateFlags(o) & csBit(57)) != 0;
  switch (gLockButtonCount) {
    case 0:
      if (lost) a->lockFlags &= ~1u;
      break;
    case 1:
      if (!gLockIsToggle) {
        a->lockFlags = held(BTN_LOCK) ? (a->lockFlags | 1) : (a->lockFlags & ~1u);
        if (released(BTN_LOCK) && !bit57) a->lockFlags |= 3;
      } else if (released(BTN_LOCK)) {
        // A valid target has just set bit 0 above, so the flip on release clears it; without a
        // target and with the bit clear, the flip asks for a lock.
        a->lockFlags ^= 1;
      }
      break;
    default:
      if (lost && !gAlwaysAutoLockClosest) a->lockFlags &= ~1u;
      if (pressedBtn(BTN_CHANGE_TARGET) && a->target && !bit57) a->lockFlags |= 2;
      if (released(BTN_LOCK) && !bit57) {
        // Here a release works as a switch: with a target it unlocks, without one it asks for a
        // lock. Under gLockReleaseUnlocks a release can only unlock.
        if (!gLockReleaseUnlocks) a->lockFlags = a->target ? (a->lockFlags & ~1u) : (a->lockFlags | 1);
        else if (a->target) a->lockFlags &= ~1u;
      }
      break;
  }
  // A valid target with behaviour bit 12 overrules the buttons: the lock stays asked for and a
  // change is dropped.
  if (!lost && a->target && (a->target->behaviourFlags & (1u << 12))) a->lockFlags = (a->lockFlags | 1) & ~2u;
  LEVEL_OBJECT* found = nullptr;
  if (lost && (a->lockFlags & 1)) {
    harekFindLockTarget(o, &found, nullptr, gLockInitiateDistance);
    harekSetTarget(o, found);
  } else if (lost) {
    harekSetTarget(o, nullptr);
  } else if (!(a->lockFlags & 3)) {
    harekSetTarget(o, nullptr);
  } else if (a->lockFlags & 2) {
    harekFindLockTarget(o, &found, a->target, 10.0f);
    if (found) harekSetTarget(o, found);
  } else if (!a->target) {
    harekFindLockTarget(o, &found, nullptr, gLockInitiateDistance);
    harekSetTarget(o, found);
    // A failed search withdraws the request, so he does not lock on to whoever walks up later.
    // With one held button the bit stays, and the search is repeated while the button is down.
    if (!found && (gLockIsToggle || gLockButtonCount != 1)) a->lockFlags &= ~1u;
  } else if (gAlwaysAutoLockClosest) {
    harekFindLockTarget(o, &found, nullptr, 10.0f);
    if (found) harekSetTarget(o, found);
  }
  if (a->target) {
    a->lastTarget = a->target;
    a->lastTargetLostTime = 0;
  } else {
    a->lastTargetLostTime += gFrameTime;
    if (a->lastTargetLostTime > 3.0f) {
      a->lastTarget = nullptr;
      a->lockFlags &= ~1u;
    }
  }
  if (a->target && a->target != o->grabLink) {
    a->fixedHeading = harekGetBearingTo(o, a->target);
    a->steerMode = 1;
  }
}

float harekGetBearingTo(LEVEL_OBJECT* o, LEVEL_OBJECT* other) {
  if (!o || !other || !o->sceneObject || !other->sceneObject) return 0;
  const xmathVector p = pos(o), q = pos(other);
  // x comes before z, so 0 points along +z and a foe straight along +x gives pi/2. A missing
  // object also returns 0, which cannot be told from a real bearing.
  return xmathWrapAngle(std::atan2(q.x - p.x, q.z - p.z));
}

void harekUpdateHeadingSourceAndFocus(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  if (!a->target && a->headingSource) {
    a->headingSourceTime -= gFrameTime;
    if (a->headingSourceTime <= 0) harekSetHeadingSource(o, nullptr, 0);
  }
  LEVEL_OBJECT* focus = a->target;
  if (!focus && a->bossOpponent && (gHarekBossCameraMode == 2 || gHarekBossCameraMode == 4)) focus = a->bossOpponent;
  gameCamSetFightFocus(focus ? focus->sceneObject : nullptr);
  if (a->target && !a->holding && !o->grabLink && !(stateFlags(o) & csBit(50))) {
    // 0.2618 rad is about 15 degrees; nearer than that the body already faces the target and no
    // new head look is asked for.
    if (std::fabs(xmathAngleDifference(a->heading, harekGetBearingTo(o, a->target))) > 0.2618f)
      headLookSetTargetObject(o, a->target, 0, -1.0f, 1);
  } else if (!a->target && !focus) {
    headLookRelease(o);
  }
}

// ---- steering ----
int32_t harekSetSteerFree(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Outside the special view, mode 0 follows the stick, 1 turns to a target, a heading source or
  // the fixed heading, 2 gives zero turn rates, and 3 has no branch in harekUpdateSteering, so the
  // heading rests.
  o->ai->steerMode = 0;
  return 1;
}
int32_t harekSetSteerFixedHeading(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->ai->steerMode = 1;
  o->ai->fixedHeading = o->ai->heading;
  return 1;
}
int32_t harekSetSteerNone(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->ai->steerMode = 2;
  return 1;
}
int32_t harekSetSteerMode3(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->ai->steerMode = 3;
  return 1;
}
void harekSetSteerNone(LEVEL_OBJECT* o) { harekSetSteerNone(o, nullptr); }
void harekSetSteerFree(LEVEL_OBJECT* o) { harekSetSteerFree(o, nullptr); }
void harekLeapLanded(LEVEL_OBJECT* o) {
  // Without steering in the air, the heading he landed with becomes the one to hold, so mode 1
  // does not swing him back to the one from before the leap.
  if (o && o->ai && o->ai->steerMode == 1 && !gMidAirSteering) o->ai->fixedHeading = o->ai->heading;
}

void harekGetTurnParameters(LEVEL_OBJECT* o, float* gain, float* accel, float* decel) {
  AI_DATA* a = o->ai;
  const CONTROL_STATE* s = a->currentState;
  auto set = [&](float g, float ac, float de) { *gain = g, *accel = ac, *decel = de; };
  float rootSpeed2 = 0;
  if (s) {
    xmathVector v;
    UniState_StateTravelVelocity(o, s, &v);
    rootSpeed2 = v.x * v.x + v.y * v.y + v.z * v.z;
  }
  const bool walking = s == &harekMove || s == &harekMoveAlt || s == &harekMoveB || s == &harekMoveAltB;
  // The first match wins, so mode 2 gives zeros even in the special view. The walking case
  // compares the squared speed, 9.0 being a travel speed of 3.
  if (a->steerMode == 2) set(0, 0, 0);
  else if (gHarekSpecialView) set(0.06f, 0.004f, 0.012f);
  else if (s == &harekLongJumpLand) set(0.6f, 0.04f, 0.04f);
  else if (walking && rootSpeed2 < 9.0f) set(0.2f, 1.0f, 0.2f);
  else if (a->holding || o->grabLink) set(0.5f, 0.01f, 0.01f);
  else if (a->target) set(0.1f, 0.01f, 0.01f);
  else if (a->charFlags & HF_TURN_ON_SPOT) set(0.2f, 1.0f, 0.2f);
  else set(1.0f, 0.02f, 0.02f);
}

void harekTurnTowards(LEVEL_OBJECT* o, float* turnSpeed, float wanted, float gain, float accel, float decel) {
  AI_DATA* a = o->ai;
  if (gHarekTurnHoldCamera && gHarekTurnHoldStates) return;
  const float diff = xmathAngleDifference(a->heading, wanted);
  float turn;
  if (gHarekSmoothTurn) {
    turn = diff * std::fmin(1.0f, gFrameTime * 9.0f);
  } else {
    turn = xmathMoveTowardsAccelDecel(turnSpeed, diff, gain, accel, decel, gFrameTime * 60.0f, nullptr, nullptr);
  }
  // A turn this small is not applied: a hero facing his heading within it keeps the word as it is.
  if (std::fabs(turn) < 0.0001f) return;
  a->heading = xmathWrapAngle(a->heading + turn);
}

void harekUpdateSteering(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  int32_t mode = a->steerMode;
  if (o->worldFlags & (1u << 26)) mode = 2;
  if (gHarekSpecialView) mode = 1;
  float gain = 0, accel = 0, decel = 0;
  harekGetTurnParameters(o, &gain, &accel, &decel);
  const float before = a->heading;
  const uint64_t sf = stateFlags(o);
  if (gHarekSpecialView) {
    const float target = (float(gPad.leftProcX) / 127.0f) * -gain;
    xmathAccelerateToSpeed(&a->turnSpeed, target, accel, decel, gFrameTime * 60.0f, nullptr);
    if (std::fabs(a->turnSpeed) >= 0.0001f) a->heading = xmathWrapAngle(a->heading + a->turnSpeed);
  } else {
    float wanted = a->heading;
    bool turn = false;
    float g = gain;
    auto free = [&]() {
      float d;
      if (harekGetStickDirection(o, &d)) {
        wanted = d;
        g = gPad.leftMagnitude > 0 ? gPad.leftMagnitude / 127.0f * gain : gain;
        a->fixedHeading = wanted;
        turn = true;
      }
    };
    if (mode == 0) {
      free();
    } else if (mode == 1) {
      // State bit 47 hands the turn to the stick while there is no target; with a target, or with
      // bit 48 alone, he does not turn at all.
      if ((sf & csBit(47)) && !a->target) {
        free();
      } else if (!((sf & csBit(48)) || ((sf & csBit(47)) && a->target))) {
        wanted = a->target ? harekGetBearingTo(o, a->target)
                           : a->headingSource ? harekGetBearingTo(o, a->headingSource) : a->fixedHeading;
        turn = true;
      }
    } else if (mode == 2 && accel != 0) {
      // Reached when the world flag forced mode 2 over another steer mode: his own mode 2 has zero
      // rates and does not turn. Here he settles on the fixed heading.
      wanted = a->fixedHeading;
      turn = true;
    }
    if (turn) harekTurnTowards(o, &a->turnSpeed, wanted, g, accel, decel);
  }
  // Measured from the heading before and after, so it covers both branches. Up to 0.6 rad a
  // second, 0.01 per frame at 60 frames, counts as steady.
  const float rate = gFrameTime > 0 ? std::fabs(xmathAngleDifference(before, a->heading)) / gFrameTime : 0.0f;
  if (rate <= 0.6f) {
    a->steadyTime += gFrameTime;
    a->turnTime = 0;
  } else {
    a->steadyTime = 0;
    a->turnTime += gFrameTime;
  }
}

// ---- the camera record ----
void harekUpdateStillTime(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  if (controlStateIsStill(o)) {
    a->stillTime += gFrameTime;
    a->movingTime = 0;
  } else {
    a->movingTime += gFrameTime;
    a->stillTime = 0;
  }
}
float harekGetCameraDistanceClass(LEVEL_OBJECT* o, bool nearClass) {
  if (harekIsInWallMode(o)) return 2.0f;
  return nearClass ? 1.0f : 3.0f;
}

void harekBuildCameraControlInfo(HAREK_CAMERA_INPUT* out, LEVEL_OBJECT* o, uint32_t, bool nearClass) {
  AI_DATA* a = o->ai;
  // The record must be the same one from frame to frame: bit 19 of the last flags comes back as
  // bit 18 in the new ones.
  const uint32_t previous = out->flags;
  uint32_t f = 1u << 12;
  const uint32_t side = (a->charFlags & HF_WALL_SIDE) >> 22;
  if (a->charFlags & HF_WALL) f |= side == 0 ? 0x4000u : side == 1 ? 0x8000u : 0x10000u;
  if (a->charFlags & HF_HEADING_LOCK) f |= 1u << 17;
  if (previous & (1u << 19)) f |= 1u << 18;
  if (a->steadyTime > 0.1f) f |= 1u << 28;
  if (a->stillTime > 0.3333f) f |= 1u << 29;
  if (gHarekWallMode) f |= 1u << 31;
  if (a->steerMode == 1) f |= 1u << 13;
  const float cls = harekGetCameraDistanceClass(o, nearClass);
  f |= (uint32_t(cls) & 3u) << 20;
  out->turnTime = (f & (1u << 28)) ? 0.0f : a->turnTime;
  out->steadyTime = a->steadyTime;
  out->movingTime = (f & (1u << 29)) ? 0.0f : a->movingTime;
  out->stillTime = a->stillTime;
  const uint64_t sf = stateFlags(o);
  if (out->movingTime == 0 || ((sf & CSF_BLENDED) && a->uniBlendTarget == 0)) f |= 1u << 19;
  out->fixedHeadingDelta = a->steerMode == 1 ? xmathAngleDifference(a->heading, a->fixedHeading) : 0.0f;
  const float sx = float(gPad.leftProcX), sy = float(gPad.leftProcY);
  out->stickSize = std::sqrt(sx * sx + sy * sy) * 0.12820512f;
  out->headingOffset = 0;
  if (!gHarekSpecialView) {
    float dir = 0;
    const bool stick = harekGetStickDirection(o, &dir);
    xmathVector toCamera{0, 0, 0};
    if (gCurrentCamera && o->sceneObject) {
      const xmathVector c = *cameraGetPosition(gCurrentCamera), p = pos(o);
      toCamera = {c.x - p.x, c.y - p.y, c.z - p.z};
    }
    const float flatLen = std::sqrt(toCamera.x * toCamera.x + toCamera.z * toCamera.z);
    const float stickX = stick ? std::sin(dir) : 0, stickZ = stick ? std::cos(dir) : 0;
    // The cosine on the ground between the stick and the way to the camera: 1 means straight at
    // the camera, and 0.97 leaves about 14 degrees either side.
    const float flatDot = flatLen > 0 && stick ? (stickX * toCamera.x + stickZ * toCamera.z) / flatLen : 0;
    if (a->wallHeading != 0) {
      out->headingOffset = a->wallHeading;
    } else {
      if (stick && flatDot >= 0.97f) out->headingOffset = xmathAngleDifference(a->heading, dir);
      if ((a->steerMode == 0 || a->steerMode == 1) && !((f & (1u << 28)) && (f & (1u << 29)))) {
        const float len = std::sqrt(toCamera.x * toCamera.x + toCamera.y * toCamera.y + toCamera.z * toCamera.z);
        // The full length is used here, so a high camera weakens the result. With the camera at
        // (0, 3, 4) from him and the stick pointing at it, dot is 0.8 and sets bit 26 but not 24,
        // while flatDot is 1 and sets bit 22.
        const float dot = len > 0 && stick ? (stickX * toCamera.x + stickZ * toCamera.z) / len : 0;
        if (dot > 0) f |= 1u << 26;
        if (dot < 0) f |= 1u << 27;
        if (dot > 0.84f) f |= 1u << 24;
        if (dot < -0.84f) f |= 1u << 25;
        if (!stick) f |= 1u << 30;
        if (stick && flatDot >= 0.97f) f |= 1u << 22;
        if (stick && flatDot <= -0.97f) f |= 1u << 23;
      }
    }
  }
  out->flags = f;
}

// ---- the target marker ----
void harekDrawTargetMarker() {
  LEVEL_OBJECT* p = gPlayerLevelObject;
  gHarekMarker.flag = 0;
  if (p && p->ai && p->ai->target) aiNoteVisibleObject(p->ai->target, &gHarekMarker);
  harekDrawMarkerRecord(p, &gHarekMarker, true);
}

// Returns 0 when there is no record or no object in it, and 1 otherwise, drawn or not;
// gHarekLastMarker.drawn tells the difference.
int32_t harekDrawMarkerRecord(LEVEL_OBJECT* hero, AI_VISIBLE_NOTE* record, bool red) {
  gHarekLastMarker.drawn = 0;
  if (!record || !record->object) return 0;
  LEVEL_OBJECT* t = record->object;
  uint8_t colour[4] = {0x55, 0, 0, 0};
  if (!red) colour[1] = 0x55, colour[2] = 0x90;
  colour[3] = uint8_t(int32_t(std::sin(std::fmod(gWorldTime, 2.0f * kPi)) * 50.0f + 65.0f));
  if (colour[3] == 0 || !record->flag || gCutsceneActive || (gCurrentCamera && cameraIsAnimating(gCurrentCamera)) ||
      !hero || (t->flags & 0x1000404u) || t == hero || (t->linkWord & LO_DESTROYED) ||
      (hero->ai && (hero->ai->holding || hero->grabLink)) || !t->sceneObject)
    return 1;
  const float* m = t->sceneObject->placement[gMatrixBuffer & 1].m;
  // The sprite lies at the target's floor height and not at its own height, so it stays on the
  // ground when the target is in the air.
  const xmathVector at{m[12], t->floorHeight, m[14]};
  const float angle = std::fmod(2.0f * gWorldTime, 2.0f * kPi);
  xmathMatrix place;
  xmathTranslationMatrix(&place, at.x, at.y, at.z);
  effectsDrawGroundSprite(&place, at.y, colour, gCurrentCamera, 5, 0.5f, angle, 1);
  for (int i = 0; i < 4; ++i) gHarekLastMarker.colour[i] = colour[i];
  gHarekLastMarker.position[0] = at.x, gHarekLastMarker.position[1] = at.y, gHarekLastMarker.position[2] = at.z;
  gHarekLastMarker.angle = angle;
  gHarekLastMarker.drawn = 1;
  return 1;
}

// The world update's slot for the hero's target selection. The fight target is picked by the
// lock-on in his pre-update and the look target every 0.5 s by the level-object pass, so nothing
// is left to choose here; the slot stays so the frame's step order reads as it is laid out.
void heroSelectTarget() {}
