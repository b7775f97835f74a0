// The player turret and the automatic floor guns of the third mission, the gun sight test, and the
// script entry points that switch these guns.
#include "bosses/m3_player_turret.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <new>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/weapons.h"
#include "bosses/bossservices.h"
#include "bosses/riggun.h"
#include "collision/los.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/inputxb.h"
#include "core/useful.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "level/security.h"
#include "level/tasks.h"
#include "psys/effects.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/text.h"
#include "render/textids.h"

// Creation stores the newest turret here, and the script entry points m3PlayerTurretAttackHero and
// m3PlayerTurretStartFailure act on it after testing it with gone().
LEVEL_OBJECT* gM3PlayerTurret = nullptr;
// While this is zero, mountCheck offers no prompt and accepts no button. m3PlayerTurretCreate sets
// it to 1 once the placement has been read, even if the model then cannot be had.
int32_t gM3TurretUsable = 0;

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr uint64_t kMountButton = 0x1;      // pad button bit 0
constexpr uint64_t kManualFire = 1ull << 23;

xmathVector translationOf(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
xmathVector zAxisOf(const xmathMatrix& m) { return {m.m[8], m.m[9], m.m[10]}; }
// Placements are double-buffered: the low bit of gMatrixBuffer picks the slot read here. Code that
// moves an object outside the normal pose step has to keep both slots in agreement, as the floor
// gun update and m3PlayerTurretFollow do.
const xmathMatrix& finished(const SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }
xmathVector positionOf(const LEVEL_OBJECT* o) { return translationOf(finished(o->sceneObject)); }
bool gone(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED) || !o->sceneObject; }
// True only in the frame the button goes down, so holding it gives one press; held() stays true
// for as long as the button is down.
bool pressed(uint64_t bit) { return (gPad.held & ~gPad.previous & bit) != 0; }
bool held(uint64_t bit) { return (gPad.held & bit) != 0; }

// The state is a signed six-bit field in bits 0-5 of stateWord. Raw 5 reads as 5, while raw 63
// reads as 63 - 64 = -1.
int32_t stateOf(const PLAYER_TURRET* t) {
  int32_t s = int32_t(t->stateWord & 0x3F);
  return s >= 32 ? s - 64 : s;
}
// The mask cuts a negative state down to its six bits, so the gun bone (bits 6-12), the settling
// count (bits 14-19) and the flags in the same word survive a state change.
void setState(PLAYER_TURRET* t, int32_t s) { t->stateWord = (t->stateWord & ~0x3Fu) | (uint32_t(s) & 0x3F); }
int32_t gunBoneOf(const PLAYER_TURRET* t) { return int32_t((t->stateWord >> 6) & 0x7F); }
uint32_t settling(const PLAYER_TURRET* t) { return (t->stateWord >> 14) & 0x3F; }
void setSettling(PLAYER_TURRET* t, uint32_t n) { t->stateWord = (t->stateWord & ~(0x3Fu << 14)) | ((n & 0x3F) << 14); }

// Floor guns keep a signed five-bit state in their own modeWord: raw 31 reads as -1. The barrel
// count from bit 7 up and the hero-only flag share that word and must be left alone.
int32_t floorState(const MISSION_TURRET* m) {
  int32_t s = int32_t(m->modeWord & 0x1F);
  return s >= 16 ? s - 32 : s;
}
void setFloorState(MISSION_TURRET* m, int32_t s) { m->modeWord = (m->modeWord & ~0x1Fu) | (uint32_t(s) & 0x1F); }

// The object made for a mission character (its MISSION_OBJECT at 8); null for a waypoint or none.
LEVEL_OBJECT* characterObject(const void* target) {
  if (!target || !gMissionRoot || taskIsWaypointRecord(target)) return nullptr;
  // Targets are held as mission records, not as objects, so the record is bounds-checked first:
  // twelve bytes cover the object pointer at offset 8. The created slot may exist and still hold
  // null.
  const int64_t at = missionOffsetOf(gMissionRoot, target);
  if (at < 0 || !missionFits(gMissionRoot, uint64_t(at), 12)) return nullptr;
  const int64_t mo = missionPointer(gMissionRoot, uint32_t(at) + 8);
  if (mo <= 0) return nullptr;
  LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(gMissionRoot, mo));
  return slot ? *slot : nullptr;
}
const void* heroCharacter() { return gPlayerLevelObject ? gPlayerLevelObject->missionEntry : nullptr; }

// Reads the 16 floats at the start of the item as its matrix. Returns false for an item that does
// not fit in the mission data or holds a non-finite value; in the second case *out has already
// been overwritten, so callers must not use it.
bool readPlacement(const void* item, xmathMatrix* out) {
  const int64_t at = gMissionRoot ? missionOffsetOf(gMissionRoot, item) : -1;
  if (at < 0 || !missionFits(gMissionRoot, uint64_t(at), 108)) return false;
  for (uint32_t k = 0; k < 16; ++k) out->m[k] = missionF32(gMissionRoot, uint32_t(at) + 4 * k);
  for (float v : out->m)
    if (!std::isfinite(v)) return false;
  return true;
}

// Whether the point lies in front of the matrix by more than the cosine.
bool inFront(const xmathMatrix& m, const xmathVector& p, float cosine, float* distance = nullptr) {
  xmathVector d{p.x - m.m[12], p.y - m.m[13], p.z - m.m[14]};
  // Height is dropped from both vectors, so the angle and the reported distance are measured on
  // the ground plane. A cosine of 0.3 accepts about 72 degrees to either side.
  d.y = 0;
  const float l = std::sqrt(d.x * d.x + d.z * d.z);
  if (distance) *distance = l;
  // A point directly above or below the matrix has no horizontal direction, so it passes only when
  // the caller's cosine is negative.
  if (l <= 0) return cosine < 0;
  xmathVector z = zAxisOf(m);
  z.y = 0;
  const float lz = std::sqrt(z.x * z.x + z.z * z.z);
  if (lz <= 0) return false;
  return (d.x * z.x + d.z * z.z) / (l * lz) > cosine;
}

// ---------------------------------------------------------------- the turret's own steps

void poseTurret(SCENE_OBJECT* object, ANIM_INSTANCE* instance, uint32_t phase, float) {
  // Runs as the custom animation started in m3PlayerTurretCreate and acts in phase 1. It turns the
  // controller's joint angles into the absolute orientation of the gun bone, so the rest of the
  // model keeps its placement while the gun moves.
  if (phase != 1 || !instance || !object) return;
  PLAYER_TURRET* t = m3PlayerTurretOf(object->levelObject);
  if (!t) return;
  xmathMatrix m;
  xmathEulerToRotationMatrix(&m, t->head.controller.pitchJoint.current, -t->head.controller.yawJoint.current, 0);
  xmathQuaternion q;
  xmathMatrixToQuaternion(&m, &q, nullptr);
  objectSetIKBoneOrientationAbsolute(object, instance, gunBoneOf(t), &q);
}

// The offset is in muzzle space: it is rotated by the muzzle matrix and added to the muzzle
// position, while the shot leaves along the matrix's z axis. Weapon 11 fires the assault cannon
// and any other number the floor gun's round.
void fireShell(LEVEL_OBJECT* gun, MISSION_TURRET* m, const xmathVector& offset, int32_t weapon) {
  xmathVector turned;
  xmathTransformDirection(&m->muzzle.matrix, &offset, &turned);
  const xmathVector start{m->muzzle.matrix.m[12] + turned.x, m->muzzle.matrix.m[13] + turned.y,
                          m->muzzle.matrix.m[14] + turned.z};
  xmathVector dir = zAxisOf(m->muzzle.matrix);
  xmathNormalizeVector(&dir, &dir);
  effectsMuzzleFlash(gun->sceneObject, &offset, 1.5f);
  if (weapon == 11) WepTypes_FireAssaultCannon(&start, &dir, levelObjectRoom(gun), gun);
  else WepTypes_FireAutoFloorGun(&start, &dir, levelObjectRoom(gun), gun);
}

void mountCheck(LEVEL_OBJECT* turret, PLAYER_TURRET* t) {
  // The prompt bit is rebuilt on each call, so it drops as soon as a condition fails.
  // m3PlayerTurretDrawPrompt reads it later, as the object's post-update.
  t->stateWord &= ~TURRET_WORD_PROMPT;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!gM3TurretUsable || gone(hero) || levelObjectRoom(turret) != levelObjectRoom(hero) || hero->grabLink) return;
  float d = 0;
  // The hero must stand less than 5 units away on the ground plane and in front of the turret's
  // placement; the direction the gun currently points in does not count.
  if (!inFront(finished(turret->sceneObject), positionOf(hero), 0.3f, &d) || d >= 5.0f) return;
  if (hero->ai && (hero->ai->target || hero->ai->busyWord)) return;
  t->stateWord |= TURRET_WORD_PROMPT;
  if (pressed(kMountButton)) m3PlayerTurretMount(turret);
}

void scan(LEVEL_OBJECT* turret, PLAYER_TURRET* t) {
  TURRET_CONTROLLER& c = t->head.controller;
  TURRET_JOINT& yaw = c.yawJoint;
  // Eases the yaw back to the centre of its limits, so a turret that has lost its target returns
  // to rest instead of stopping where it was.
  yaw.current += xmathMoveTowards(&yaw.speed, xmathAngleDifference(yaw.current, c.limitCentre), yaw.maxSpeed, yaw.accel,
                                  gFrameTime, nullptr);
  if (const void* hero = heroCharacter())
    if (gunCheckTargetAndRaiseAlarm(turret, hero, &t->head.muzzle, 3)) {
      setState(t, TURRET_TRACK);
      t->target = gPlayerLevelObject;
      gunSetTurretTarget(&c, hero);
    }
  // Runs after the sight check so that mounting wins: if the hero is seen and presses the button
  // in the same frame, the state ends as manned, not tracking.
  mountCheck(turret, t);
}

void track(LEVEL_OBJECT* turret, PLAYER_TURRET* t) {
  // The update clears this flag before each state step, so it stays set only in frames that run
  // the tracking step.
  turret->sceneObject->flags |= 0x8000;
  TURRET_CONTROLLER& c = t->head.controller;
  const int32_t status = gunUpdateTurretTracking(turret, &c, &t->gunMatrix);
  if (status == TURRET_FIRE) {
    // While a director camera runs the shells are withheld, but the burst timer still counts the
    // shot, so the firing rhythm carries on unchanged.
    if (!gDirectorCamActive) {
      fireShell(turret, &t->head, {-0.3f, 0.2f, 1.5f}, 11);
      fireShell(turret, &t->head, {0.3f, 0.2f, 1.5f}, 11);
    }
    gunBurstTimerShotFired(&c.burst);
  } else if (status == TURRET_LOST || status == TURRET_NO_TARGET) {
    setState(t, TURRET_SCAN);
  }
  if (gAlarmLevel == 0 && !(c.ctrlFlags & TURRET_SEEN) && levelObjectRoom(turret) != gPlayerRoom) {
    const LEVEL_OBJECT* target = characterObject(c.target);
    if (target && inFront(t->placement, positionOf(target), 0.0f)) setState(t, TURRET_SCAN);
  }
  // During tracking the turret can be mounted only while the controller's held flag is set; in the
  // scan and mannable states mountCheck runs every frame.
  if (c.ctrlFlags & TURRET_HELD) mountCheck(turret, t);
}

// Mounting resets the zoom and steering records to their defaults, which wipes these limits. They
// are therefore applied again after the reset and on each manned frame.
void applyMannedLimits(PLAYER_TURRET* t) {
  t->zoom.maximum = 300, t->zoom.rate = 60;
  t->yaw.maximum = 2.0f, t->yaw.rate = 1.25f, t->yaw.braking = 1.5f;
  t->pitch.maximum = 2.0f, t->pitch.rate = 1.5f, t->pitch.braking = 1.5f;
}

void turretViewMatrix(LEVEL_OBJECT* turret, PLAYER_TURRET* t) {
  const xmathVector offset{0, 1.9f, 0};
  // The steering yaw is an offset from a fixed world heading of 1.6 radians, since
  // m3PlayerTurretViewMatrix takes only the position from the turret's placement. With steering
  // held to -0.95..1.3, the view covers headings 0.65 to 2.9.
  m3PlayerTurretViewMatrix(&finished(turret->sceneObject), &offset, t->yaw.current + 1.6f, t->pitch.current,
                           &t->viewMatrix);
}

CAMERA* viewCamera() { return gCurrentCamera; }

void writeViewCamera(const xmathMatrix& m) {
  // When the mount camera is in use its own matrix receives the view; otherwise the view goes into
  // the current camera object's placement, in the slot chosen by gPrevMatrixBuffer.
  if (gMountCamera) {
    gMountCameraMatrix = m;
  } else if (CAMERA* c = viewCamera()) {
    if (c->object) c->object->placement[gPrevMatrixBuffer & 1] = m;
  }
}

void manualFire(PLAYER_TURRET* t) {
  // Holding the button fires when more than 0.2 seconds of world time have passed since the last
  // shot, so at most about five shots a second.
  if (!held(kManualFire) || gWorldTime - t->lastShot <= 0.2f) return;
  t->lastShot = gWorldTime;
  // The barrel is taken before the toggle and the animation number after it: barrel 0 fires with
  // animation 2, barrel 1 with animation 1. Moving the toggle would pair the recoil with the wrong
  // side.
  const int32_t b = t->barrel & 1;
  t->barrel ^= 1;
  static const xmathVector kBarrels[2] = {{-0.5f, -0.3f, 0.5f}, {0.5f, -0.3f, 0.5f}};
  static const xmathVector kFlash[2] = {{-0.8f, -0.45f, 3.0f}, {0.8f, -0.45f, 3.0f}};
  const xmathMatrix& cam = t->viewMatrix;
  xmathVector start;
  xmathTransformPoint(&cam, &kBarrels[b], &start);
  xmathVector dir = zAxisOf(cam);
  xmathNormalizeVector(&dir, &dir);
  // The shot starts in the player's room and carries the hero as its owner, unlike the automatic
  // shells, which carry the gun object.
  WepTypes_FireAssaultCannon(&start, &dir, gPlayerRoom, gPlayerLevelObject);
  if (t->viewModel) {
    effectsMuzzleFlash(t->viewModel, &kFlash[b], 2.0f);
    const uint32_t id = objectStartAnimation(t->viewModel, uint32_t(t->barrel + 1), 0);
    if (id) objectSetAnimationSpeed(t->viewModel, id, 2.0f);
  }
}

void exitCheck(LEVEL_OBJECT* turret, PLAYER_TURRET* t) {
  // World flag bit 30 forces the player off at once. It is cleared here so that one request causes
  // one dismount.
  if (gWorldFlags & (1u << 30)) {
    gWorldFlags &= ~(1u << 30);
    m3PlayerTurretDismount(turret);
    return;
  }
  // Leaving takes two seconds of unbroken holding; letting go starts the count again. The same
  // button mounts the turret, so a player who never releases it after mounting is put off again
  // after two seconds.
  if (!held(kMountButton)) {
    t->exitHold = 0;
    return;
  }
  t->exitHold += gFrameTime;
  if (t->exitHold < 2.0f) {
    const char* const* table = gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui;
    const char* text = table ? table[TEXT_EXITING_GUN] : nullptr;
    if (text) PrintAddDeferred(0, 117, text, 0.65f, 0.65f, 0xff5050, PRINT_CENTRED, 88);
    return;
  }
  // Sets the automatic joints from the turret's placement before control returns to the scan
  // state, so the gun does not resume from angles left over from before it was manned.
  gunSetJointAnglesFromMatrix(&finished(turret->sceneObject), &t->head.controller.yawJoint,
                              &t->head.controller.pitchJoint);
  m3PlayerTurretDismount(turret);
}

void manned(LEVEL_OBJECT* turret, PLAYER_TURRET* t) {
  // The order matters: steering feeds the view matrix, and the camera, the view model and the
  // shots all use that matrix in the same frame. exitCheck comes last because a dismount destroys
  // the view model.
  applyMannedLimits(t);
  m3PlayerTurretZoom(&t->zoom, 45.0f, 90.0f);
  m3PlayerTurretSteerJoint(&t->pitch, -0.25f, 0.07f, 0x400, 0x200, gPad.leftProcY, 1.0f);
  m3PlayerTurretSteerJoint(&t->yaw, -0.95f, 1.3f, 0x800, 0x1000, gPad.leftProcX, 1.0f);
  turretViewMatrix(turret, t);
  writeViewCamera(t->viewMatrix);
  if (t->viewModel) {
    const xmathVector at{0, -2.05f, -1.1f};
    m3PlayerTurretFollow(&t->turn, t->viewModel, &t->viewMatrix, &at);
  }
  manualFire(t);
  exitCheck(turret, t);
}

// ---------------------------------------------------------------- the floor guns' steps

// The target's current position: a character's object or a waypoint's placement.
bool targetPosition(const void* target, xmathVector* out) {
  if (!target) return false;
  if (taskIsWaypointRecord(target)) {
    const int64_t at = gMissionRoot ? missionOffsetOf(gMissionRoot, target) : -1;
    if (at < 0 || !missionFits(gMissionRoot, uint64_t(at), 12)) return false;
    const int64_t mo = missionPointer(gMissionRoot, uint32_t(at) + 8);
    // A waypoint has no created object, so its position is read straight from the mission data: a
    // 64-byte matrix with the translation at byte offsets 48, 52 and 56.
    if (mo <= 0 || !missionFits(gMissionRoot, uint64_t(mo), 64)) return false;
    *out = {missionF32(gMissionRoot, uint32_t(mo) + 48), missionF32(gMissionRoot, uint32_t(mo) + 52),
            missionF32(gMissionRoot, uint32_t(mo) + 56)};
    return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z);
  }
  const LEVEL_OBJECT* o = characterObject(target);
  if (gone(o)) return false;
  *out = positionOf(o);
  return true;
}

void findTarget(LEVEL_OBJECT* gun, AUTO_GUN* g) {
  MISSION_TURRET& m = g->head;
  const int32_t s = floorState(&m);
  if (s == FLOOR_STAND_BY || s == FLOOR_IDLE) return;
  TURRET_CONTROLLER& c = m.controller;
  // A character that has been destroyed or taken out of play is dropped here, so a replacement can
  // be sought in the same call. Waypoints have no object to test and are kept.
  if (c.target && !taskIsWaypointRecord(c.target)) {
    const LEVEL_OBJECT* o = characterObject(c.target);
    if (gone(o) || (o->flags & LOBJ_OUT_OF_PLAY)) c.target = nullptr;
  }
  if (c.target) return;
  // After a search that finds nothing, the gun waits before it looks again, which keeps the
  // line-of-sight search from running every frame.
  if (g->searchCountdown > 0) {
    g->searchCountdown -= gFrameTime;
    return;
  }
  if (m.modeWord & FLOOR_HERO_ONLY) {
    gunSetTurretTarget(&c, heroCharacter());
  } else {
    // Collects the gun's own room and the rooms across its portals, each once. The count is tested
    // before each insertion because the array holds 50 entries.
    int16_t rooms[50];
    int32_t count = 0;
    const int32_t home = levelObjectRoom(gun);
    rooms[count++] = int16_t(home);
    if (ROOM* r = roomGet(home))
      for (int32_t p = 0; p < r->portalCount && p < ROOM_MAX_PORTALS && count < 50; ++p)
        if (const PORTAL* portal = r->portals[p])
          for (int16_t side : portal->rooms)
            if (side >= 0 && side != home && count < 50 && std::find(rooms, rooms + count, side) == rooms + count)
              rooms[count++] = side;
    LOS_NEAREST nearest;
    const xmathVector at = translationOf(m.muzzle.matrix);
    losFindNearestObjectInRooms(&at, gPlayerLevelObject, count, rooms, 8, 1, &nearest);
    // The controller stores mission characters, so an object without a mission entry cannot become
    // a target, and the gun must not pick itself.
    if (nearest.object && nearest.object != gun && nearest.object->missionEntry)
      gunSetTurretTarget(&c, nearest.object->missionEntry);
  }
  // The wait is 0.5 plus 0 to 999 steps of 0.0007, so between 0.5 and about 1.2 seconds. The
  // random part spreads out the searches of several guns.
  if (!c.target) g->searchCountdown = 0.5f + float(effectsRandom() % 1000) * 0.0007f;
}

void sweep(LEVEL_OBJECT* gun, AUTO_GUN* g) {
  TURRET_CONTROLLER& c = g->head.controller;
  // Clamping keeps the offset valid if the limits change, and leaves it exactly equal to a limit
  // when it was beyond one. The reversal below depends on that exact comparison with yawMax.
  g->sweepOffset = std::clamp(g->sweepOffset, c.yawMin, c.yawMax);
  TURRET_JOINT& yaw = c.yawJoint;
  const float d = xmathAngleDifference(yaw.current, c.limitCentre + g->sweepOffset);
  yaw.current += xmathMoveTowards(&yaw.speed, d, yaw.maxSpeed, yaw.accel, gFrameTime, nullptr);
  // Within 0.1 radian of the goal the sweep turns round: from yawMax it heads for yawMin, and from
  // anything else for yawMax.
  if (std::fabs(xmathAngleDifference(yaw.current, c.limitCentre + g->sweepOffset)) < 0.1f)
    g->sweepOffset = g->sweepOffset == c.yawMax ? c.yawMin : c.yawMax;
  SMOOTH_VALUE p;
  // The pitch joint is copied into a smoothing record, stepped towards its base angle and copied
  // back, so both value and speed must be returned for the motion to continue smoothly.
  p.value = c.pitchJoint.current, p.speed = c.pitchJoint.speed;
  p.maxSpeed = c.pitchJoint.maxSpeed, p.accel = c.pitchJoint.accel;
  aiSmoothStepValue(&p, c.basePitch);
  c.pitchJoint.current = p.value, c.pitchJoint.speed = p.speed;
  if (gunCheckTargetAndRaiseAlarm(gun, c.target, &g->head.muzzle, 3)) setFloorState(&g->head, FLOOR_FIRE);
}

void aimStep(MISSION_TURRET* m) {
  xmathVector p;
  // Aims at the gun's own target field, not at the controller's target that findTarget fills in.
  // If its position cannot be read, the joints stay as they are this frame.
  if (!targetPosition(m->target, &p)) return;
  xmathMatrix target;
  xmathIdentityMatrix(&target);
  target.m[12] = p.x, target.m[13] = p.y, target.m[14] = p.z;
  gunAimTurret(&m->muzzle.matrix, &m->controller, &target);
}

void floorFire(LEVEL_OBJECT* gun, AUTO_GUN* g) {
  TURRET_CONTROLLER& c = g->head.controller;
  // The joints turn 3.5 times as fast while firing, for this one tracking call. Only the limits
  // are restored afterwards; the angle and speed it produced must stay. Without the restore the
  // factor would compound, to 12.25 on the second frame.
  const TURRET_JOINT keepYaw = c.yawJoint, keepPitch = c.pitchJoint;
  for (TURRET_JOINT* j : {&c.yawJoint, &c.pitchJoint}) j->maxSpeed *= 3.5f, j->accel *= 3.5f;
  const int32_t status = gunUpdateTurretTracking(gun, &c, &g->head.muzzle.matrix);
  c.yawJoint.maxSpeed = keepYaw.maxSpeed, c.yawJoint.accel = keepYaw.accel;
  c.pitchJoint.maxSpeed = keepPitch.maxSpeed, c.pitchJoint.accel = keepPitch.accel;
  if (status == TURRET_FIRE) {
    const bool atHero = c.target && c.target == heroCharacter();
    // A director camera holds back shots at the hero only; shots at other targets continue. The
    // burst timer counts the shot in both cases.
    if (!(gDirectorCamActive && atHero)) {
      // The barrel count sits in bits 7-10 of modeWord and could read up to 15, so it is clamped
      // to the two barrels fired here. Creation sets it to 1.
      const int32_t barrels = std::clamp(int32_t((g->head.modeWord >> 7) & 0xF), 0, 2);
      for (int32_t b = 0; b < barrels; ++b)
        fireShell(gun, &g->head, {g->barrels[b][0], g->barrels[b][1], g->barrels[b][2]}, 12);
    }
    gunBurstTimerShotFired(&c.burst);
  }
  // Clearing the gun's own target first makes m3FloorGunPickState choose the sweep. After a merely
  // lost target the field is kept, so the gun may go back to aiming or firing.
  if (status == TURRET_NO_TARGET) g->head.target = nullptr;
  if (status == TURRET_LOST || status == TURRET_NO_TARGET) {
    m3FloorGunPickState(gun, &g->head);
    return;
  }
  // With no alarm and the target unseen, firing continues at a waypoint or at a character in the
  // gun's own room; for anything else the state is chosen again.
  if (gAlarmLevel == 0 && !(c.ctrlFlags & TURRET_SEEN)) {
    const bool waypoint = c.target && taskIsWaypointRecord(c.target);
    const LEVEL_OBJECT* o = characterObject(c.target);
    if (!waypoint && !(o && levelObjectRoom(o) == levelObjectRoom(gun))) m3FloorGunPickState(gun, &g->head);
  }
}

void viewConeSeen(const SCENE_OBJECT* so, const xmathMatrix& m, float halfYaw, float halfPitch, float range,
                  bool* seen) {
  const xmathVector t = translationOf(m);
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  const uint32_t count = bones && so->model ? so->model->boneCount() : 0;
  // Projects the point onto the matrix's three axes and compares the angles off its z axis. A
  // local point (1, 0, 2) lies at atan2(1, 2) = 0.46 radian sideways, so it passes a half yaw of
  // 0.5 but not one of 0.4.
  auto inside = [&](const xmathVector& p) {
    const float ox = p.x - t.x, oy = p.y - t.y, oz = p.z - t.z;
    const float x = ox * m.m[0] + oy * m.m[1] + oz * m.m[2];
    const float y = ox * m.m[4] + oy * m.m[5] + oz * m.m[6];
    const float z = ox * m.m[8] + oy * m.m[9] + oz * m.m[10];
    return z > 0 && z < range && std::fabs(std::atan2(x, z)) < halfYaw && std::fabs(std::atan2(y, z)) < halfPitch;
  };
  // One bone inside the cone is enough, so a target partly in view counts as seen. A model without
  // bones is tested by its placement alone.
  for (uint32_t b = 0; b < count && !*seen; ++b) *seen = inside(translationOf(bones[b]));
  if (!count) *seen = inside(translationOf(finished(so)));
}

}  // namespace

// ---------------------------------------------------------------- the sight test

uint32_t voidArenaCanSeeTarget(LEVEL_OBJECT* viewer, LEVEL_OBJECT* target, int32_t room, const GUN_MUZZLE* sight) {
  if (!sight || gone(target)) return 0;
  const float f = sight->viewWidth, r = sight->viewHeight, range = sight->viewLength;
  if (!std::isfinite(f) || !std::isfinite(r) || !std::isfinite(range) || range <= 0) return 0;
  // viewWidth is a fraction of a full turn and viewHeight a ratio to it. A width of 0.04 with a
  // height of 0.7 gives half angles of about 0.251 and 0.176 radian, or 14 and 10 degrees.
  const float halfYaw = f * kTwoPi, halfPitch = f * kTwoPi * r;
  if (target == gPlayerLevelObject) {
    if (!aiObjectIsHeroInViewCone(&sight->matrix, halfYaw, halfPitch, range)) return 0;
  } else {
    // Another target is tested by the same cone, on its own bones.
    bool seen = false;
    viewConeSeen(target->sceneObject, sight->matrix, halfYaw, halfPitch, range, &seen);
    if (!seen) return 0;
  }
  const xmathVector from = translationOf(sight->matrix);
  const xmathVector to0 = positionOf(target);
  xmathVector d{to0.x - from.x, to0.y - from.y, to0.z - from.z};
  const float dist = xmathNormalizeVector(&d, &d);
  if (!std::isfinite(dist) || dist > 1.0e6f) return 0;
  // The ray is made to end past the target's origin by up to one unit, so that it can meet the
  // target's body: a distance of 7.4 becomes 8, and exactly 7 also becomes 8.
  const float length = std::trunc(dist) + 1.0f;
  const xmathVector to{from.x + d.x * length, from.y + d.y * length, from.z + d.z * length};
  const LOS_ROOM_WALK* walk = losTraceRooms(room, &from, &to, 0, 0, 0);
  if (!walk) return 0;
  const LOS_OBJECT_HIT* hit = losFindNearestObjectHit(viewer, walk, room, &from, &to, 1, 0.05f);
  // The nearest object hit must be the target itself; any other object in between hides it.
  return hit && hit->hit && hit->object == target ? 1 : 0;
}

// ---------------------------------------------------------------- the player turret

PLAYER_TURRET* m3PlayerTurretOf(LEVEL_OBJECT* o) {
  // The update function serves as the type tag that makes the cast of kindData valid. An object
  // whose update function differs, or a null one, yields null.
  return o && o->update == m3PlayerTurretUpdate ? static_cast<PLAYER_TURRET*>(o->kindData) : nullptr;
}
AUTO_GUN* m3FloorGunOf(LEVEL_OBJECT* o) {
  return o && o->update == m3FloorGunUpdate ? static_cast<AUTO_GUN*>(o->kindData) : nullptr;
}

LEVEL_OBJECT* m3PlayerTurretCreate(ROOM* room, const void* item, const char* modelName) {
  xmathMatrix placed;
  if (!room || !modelName || !readPlacement(item, &placed)) return nullptr;
  gM3TurretUsable = 1;
  MODEL* model = Mission_GetModel(modelName, 2, 1);
  if (!model) return nullptr;
  LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, model, &placed, 0, room->id, 88);
  if (!o) return nullptr;
  levelObjectSetCameraCollidable(o, 1);
  // The storage comes from calloc and the record is constructed in place, so it has to be released
  // with free, not delete.
  PLAYER_TURRET* t = new (std::calloc(1, sizeof(PLAYER_TURRET))) PLAYER_TURRET{};
  o->kindData = t;
  // The update function must be set before anything looks the record up through m3PlayerTurretOf,
  // including the pose callback started below.
  levelObjectSetUpdateFunction(o, m3PlayerTurretUpdate);
  o->postUpdate = m3PlayerTurretDrawPrompt;
  t->placement = placed;
  setState(t, TURRET_SCAN);
  const xmathVector muzzle{0, 0.5f, 1.0f};
  gunInitMuzzlePoint(&t->head.muzzle, &muzzle, 0.049f, 0.7f, 30.0f);
  t->barrel = 0;
  TURRET_CONTROLLER& c = t->head.controller;
  gunInitTurretController(&c, nullptr, 50.0f, 5.0f, 1.0f, 0.7f, 0.6f);
  gunInitTurretJoints(&placed, &c.yawJoint, &c.pitchJoint, 5.0f, 5.0f, 5.0f);
  gunSetTurretSweep(&c, c.yawJoint.current, -1.5f, 1.25f, c.pitchJoint.current, -0.08f, 0.25f);
  gunInitBurstTimer(&c.burst, 10000, 3, 0.175f, 0.6f);
  gunSetBurstTimerFromDef(&c.burst, Weapon_FindRecord("M3_ASSAULT_CANNON"));
  t->stateWord |= 1u << 6;  // gun bone 1
  // Ten settling steps: until they run out, m3PlayerTurretUpdate keeps copying the muzzle matrix
  // from the gun bone.
  setSettling(t, 10);
  t->poseAnimation = objectStartCustomAnimation(o->sceneObject, poseTurret, 0, 8);
  gM3PlayerTurret = o;
  return o;
}

// Runs the state's step first, then reads the gun bone's world matrix for the next frame's
// tracking, and advances the burst timer last. The finished state has no step, so the failure flag
// is raised once.
void m3PlayerTurretUpdate(LEVEL_OBJECT* turret) {
  PLAYER_TURRET* t = m3PlayerTurretOf(turret);
  if (!t || !turret->sceneObject) return;
  turret->sceneObject->flags &= ~0x8000u;
  switch (stateOf(t)) {
    case TURRET_SCAN: scan(turret, t); break;
    case TURRET_TRACK: track(turret, t); break;
    case TURRET_MANNED: manned(turret, t); break;
    case TURRET_MANNABLE: mountCheck(turret, t); break;
    case TURRET_FAILING:
      t->failTimer -= gFrameTime;
      if (t->failTimer <= 0) {
        setState(t, TURRET_FINISHED);
        gGameFlags |= 0x8;  // the mission has failed
      }
      break;
    default: break;
  }
  if (!turret->sceneObject) return;
  gunGetBoneWorldMatrix(turret->sceneObject, gunBoneOf(t), &t->head.muzzle.offset, &t->gunMatrix);
  // While settling, the sight matrix follows the bone, turned by 0.25 radian about its own axis.
  // The count falls only in frames whose pose is marked dirty, so frames without a new pose do not
  // use it up.
  if (settling(t)) {
    t->head.muzzle.matrix = t->gunMatrix;
    xmathRotateMatrixAboutOwnAxis(&t->head.muzzle.matrix, 0.25f, 0);
    if (turret->sceneObject->poseDirty[gMatrixBuffer & 1]) setSettling(t, settling(t) - 1);
  }
  gunBurstTimerReady(&t->head.controller.burst);
}

void m3PlayerTurretSetUsable(int32_t value) { gM3TurretUsable = value; }

void m3PlayerTurretAttackHero() {
  LEVEL_OBJECT* turret = gM3PlayerTurret;
  PLAYER_TURRET* t = gone(turret) ? nullptr : m3PlayerTurretOf(turret);
  if (!t || (turret->flags & LOBJ_OUT_OF_PLAY)) {
    stateAiRefuse(__FILE__, __LINE__, "There is no m3 player gun!");
    return;
  }
  // Goes straight to tracking without the sight check that scan requires, so the script can start
  // the attack on an unseen hero.
  setState(t, TURRET_TRACK);
  t->target = gPlayerLevelObject;
  gunSetTurretTarget(&t->head.controller, heroCharacter());
}

void m3PlayerTurretStartFailure() {
  PLAYER_TURRET* t = gone(gM3PlayerTurret) ? nullptr : m3PlayerTurretOf(gM3PlayerTurret);
  if (!t) return;
  const int32_t s = stateOf(t);
  // A repeated call while failing or finished is ignored, so the two-second timer is not restarted
  // and the sound is not played again.
  if (s == TURRET_FAILING || s == TURRET_FINISHED) return;
  t->failTimer = 2.0f;
  setState(t, TURRET_FAILING);
  gBossServices.sound(gPlayerLevelObject, "m3_turret_failed");
}

void m3PlayerTurretSetMannable(LEVEL_OBJECT* turret) {
  if (PLAYER_TURRET* t = m3PlayerTurretOf(turret)) {
    // The state alone is lost when the player mounts, so the flag records that the turret is
    // mannable and m3PlayerTurretDismount uses it to return here instead of to scanning.
    setState(t, TURRET_MANNABLE);
    t->stateWord |= TURRET_WORD_MANNABLE;
  }
}
void m3PlayerTurretClearMannable(LEVEL_OBJECT* turret) {
  if (PLAYER_TURRET* t = m3PlayerTurretOf(turret)) {
    // A player already on the gun is not thrown off: the state changes only if the turret is
    // waiting, and clearing the flag makes the later dismount end in scanning.
    if (stateOf(t) == TURRET_MANNABLE) setState(t, TURRET_SCAN);
    t->stateWord &= ~TURRET_WORD_MANNABLE;
  }
}

void m3PlayerTurretMount(LEVEL_OBJECT* turret) {
  PLAYER_TURRET* t = m3PlayerTurretOf(turret);
  if (!t || gone(gPlayerLevelObject)) return;
  gunSuspendGameCamera();
  turret->stateFlags |= 0x80;
  setState(t, TURRET_MANNED);
  t->stateWord &= ~TURRET_WORD_PROMPT;
  // The hero's placement is saved before control is taken, since m3PlayerTurretDismount hands this
  // matrix back when it releases him.
  t->heroMatrix = finished(gPlayerLevelObject->sceneObject);
  t->exitHold = 0;
  levelObjectHeroTakeControl(turret->sceneObject, nullptr, 0x40000000, 3, 1, 1, 0);
  hudSetMode(2);
  if (CAMERA* c = viewCamera()) cameraSetAmbientShake(c, 1.0f, 0);
  gBossServices.trigger(gPlayerLevelObject, 21);  // "Turret activated"
  // Everything left from an earlier turn on the gun is reset. The limits and the view matrix must
  // follow in this order, because the view model is created at that matrix.
  t->zoom = GUN_ZOOM{};
  t->yaw = GUN_STEER_JOINT{}, t->pitch = GUN_STEER_JOINT{};
  applyMannedLimits(t);
  turretViewMatrix(turret, t);
  t->viewModel = rigCreateViewModel(&t->viewMatrix, "m3_gun_muzzle", levelObjectRoom(turret));
  t->turn = GUN_TURN_RECORD{};
}

void m3PlayerTurretDismount(LEVEL_OBJECT* turret) {
  PLAYER_TURRET* t = m3PlayerTurretOf(turret);
  if (!t) return;
  gunRestoreGameCamera();
  turret->stateFlags &= ~0x80u;
  levelObjectHeroReleaseControl(&t->heroMatrix, levelObjectRoom(turret));
  hudSetMode(0);
  setState(t, (t->stateWord & TURRET_WORD_MANNABLE) ? TURRET_MANNABLE : TURRET_SCAN);
  if (t->viewModel) objectDestroy(t->viewModel);
  // The null stops a later mount step or a second dismount from using the destroyed model; the
  // manned steps accept a missing one.
  t->viewModel = nullptr;
}

void m3PlayerTurretDrawPrompt(LEVEL_OBJECT* turret) {
  PLAYER_TURRET* t = m3PlayerTurretOf(turret);
  if (t && (t->stateWord & TURRET_WORD_PROMPT) && !gone(gPlayerLevelObject))
    hudDrawActionPromptBillboard(gPlayerLevelObject);
}

// ---------------------------------------------------------------- the manned guns' steps

void m3PlayerTurretZoom(GUN_ZOOM* z, float low, float high) {
  // A negative stick value heads for the low field of view and a positive one for the high.
  // Deflection scales both speed and rate: 64 of 128 with a maximum of 300 and a rate of 60 gives
  // 150 and 30. At rest the goal is the current value, so the zoom stays put.
  const int32_t v = -int32_t(gPad.rightProcY);
  float scale = 1.0f;
  if (v > 0) {
    z->target = low, scale = float(v) / 128.0f;
  } else if (v < 0) {
    z->target = high, scale = float(-v) / 128.0f;
  } else {
    z->target = z->current;
  }
  z->current += xmathMoveTowards(&z->speed, z->target - z->current, z->maximum * scale, z->rate * scale, gFrameTime,
                                 nullptr);
  z->current = std::clamp(z->current, low, high);
  if (CAMERA* c = viewCamera()) cameraSetFieldOfView(c, z->current);
}

void m3PlayerTurretSteerJoint(GUN_STEER_JOINT* j, float low, float high, uint64_t toLow, uint64_t toHigh,
                              int32_t stick, float scale) {
  float distance, rate, maximum;
  if (held(toHigh) || held(toLow)) {
    // If both direction bits are down, the high side wins. The stick then scales the top speed: at
    // 64 with a maximum of 2.0 the joint moves at up to 1.0.
    j->target = held(toHigh) ? high : low;
    distance = j->target - j->current;
    rate = j->rate;
    maximum = std::fabs(j->maximum * float(stick) / 128.0f) * scale;
  } else {
    const float brake = j->braking > 0 ? j->braking : 1.0f;
    // With no direction held, the goal is the stopping distance v²/2a ahead, in the direction of
    // travel, so the joint coasts to a halt. A speed of 1.5 with braking 1.5 gives 0.75; a speed
    // of -1.5 gives -0.75.
    distance = (j->speed < 0 ? -1.0f : 1.0f) * j->speed * j->speed / (2.0f * brake);
    rate = brake;
    maximum = j->maximum * scale;
  }
  j->current += xmathMoveTowards(&j->speed, distance, maximum, rate * scale, gFrameTime, nullptr);
  // A span of 100 or more means the joint has no end stops and may turn freely.
  if (high - low < 100.0f) j->current = std::clamp(j->current, low, high);
  wrap_angle_2pi(&j->current);
  // Brings the wrapped angle back to the range around zero, so that negative limits compare
  // correctly on the next call: -0.5 wraps to about 5.78 and returns to -0.5.
  if (j->current > 3.14159265f) j->current -= kTwoPi;
}

void m3PlayerTurretViewMatrix(const xmathMatrix* base, const xmathVector* offset, float yaw, float pitch,
                              xmathMatrix* out) {
  xmathVector at;
  xmathTransformPoint(base, offset, &at);
  xmathMatrix m, turned;
  xmathIdentityMatrix(&m);
  // Pitch is applied before yaw, both about world axes, which keeps the horizon level. Swapping
  // them would roll the view when the gun is turned.
  xmathRotateMatrixWorldX(&m, &turned, pitch);
  xmathRotateMatrixWorldY(&turned, out, yaw);
  out->m[12] = at.x, out->m[13] = at.y, out->m[14] = at.z;
}

void m3PlayerTurretFollow(GUN_TURN_RECORD* turn, SCENE_OBJECT* model, const xmathMatrix* to, const xmathVector* at) {
  if (!model) return;
  xmathQuaternion now, want, remaining;
  xmathMatrixToQuaternion(&model->placement[gMatrixBuffer & 1], &now, nullptr);
  xmathMatrixToQuaternion(to, &want, nullptr);
  xmathQuaternionDifference(&now, &want, &remaining);
  turn->speed = xmathTurnQuaternionTowards(&turn->step, turn->speed, &remaining, turn->limits[0], turn->limits[1],
                                           gFrameTime, nullptr);
  // A non-finite result would stay in the turn record and spoil each later frame, so it is
  // replaced by no rotation and zero speed.
  if (!std::isfinite(turn->speed) || !std::isfinite(turn->step.w)) {
    turn->step = {0, 0, 0, 1}, turn->speed = 0;
  }
  xmathQuaternion next;
  xmathMultiplyQuaternion(&turn->step, &now, &next);
  xmathNormalizeQuaternionSafe(&next, &next);
  xmathVector placed;
  // Only the rotation lags behind the view; the position is taken from it directly, so the model
  // swings late but stays attached to the camera.
  xmathTransformPoint(to, at, &placed);
  xmathMatrix m;
  xmathQuaternionToMatrix(&next, &placed, &m);
  model->placement[0] = model->placement[1] = m;
}

// ---------------------------------------------------------------- the floor guns

LEVEL_OBJECT* m3FloorGunCreate(ROOM* room, const void* item, const char* modelName) {
  xmathMatrix placed;
  if (!room || !modelName || !readPlacement(item, &placed)) return nullptr;
  MODEL* model = Mission_GetModel(modelName, 2, 1);
  if (!model) return nullptr;
  LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, model, &placed, 0, room->id, 88);
  if (!o) return nullptr;
  AUTO_GUN* g = new (std::calloc(1, sizeof(AUTO_GUN))) AUTO_GUN{};
  o->kindData = g;
  levelObjectSetUpdateFunction(o, m3FloorGunUpdate);
  levelObjectSetCameraCollidable(o, 1);
  o->sceneObject->flags |= 0x200000;
  MISSION_TURRET& m = g->head;
  setFloorState(&m, FLOOR_IDLE);
  m.modeWord |= FLOOR_HERO_ONLY | (1u << 7);  // one barrel at (0, 0, 0)
  g->gunBone = -1;
  TURRET_CONTROLLER& c = m.controller;
  gunInitTurretController(&c, nullptr, 25.0f, 5.0f, 1.0f, 0.7f, 0.6f);
  gunInitTurretJoints(&placed, &c.yawJoint, &c.pitchJoint, 0.3f, 0.3f, 0.3f);
  gunSetTurretSweep(&c, c.yawJoint.current, -kHalfPi, kHalfPi, c.pitchJoint.current, -kHalfPi, kHalfPi);
  gunInitBurstTimer(&c.burst, 10000, 3, 0.175f, 0.6f);
  gunSetBurstTimerFromDef(&c.burst, Weapon_FindRecord("M3_AUTO_FLOOR_GUN"));
  const xmathVector muzzle{0, 0.15f, 0.64f};
  gunInitMuzzlePoint(&m.muzzle, &muzzle, 0.04f, 0.7f, 12.0f);
  // The first update searches for a target before it recomputes the muzzle, so the matrix needs a
  // valid position from the start.
  m.muzzle.matrix = placed;
  // Replaces the idle state set above. It must follow both the sweep limits, since a sweep starts
  // at yawMax, and the update function, through which the record is found.
  m3FloorGunPickState(o, &m);
  return o;
}

void m3FloorGunUpdate(LEVEL_OBJECT* gun) {
  AUTO_GUN* g = m3FloorGunOf(gun);
  if (!g || !gun->sceneObject) return;
  findTarget(gun, g);
  switch (floorState(&g->head)) {
    case FLOOR_SWEEP: sweep(gun, g); break;
    // Turns towards the gun's own target until the controller's target comes into sight, then
    // fires from the next frame on.
    case FLOOR_AIM:
      aimStep(&g->head);
      if (g->head.controller.target && gunCheckTargetAndRaiseAlarm(gun, g->head.controller.target, &g->head.muzzle, 3))
        setFloorState(&g->head, FLOOR_FIRE);
      break;
    case FLOOR_FIRE: floorFire(gun, g); break;
    default: break;
  }
  const TURRET_CONTROLLER& c = g->head.controller;
  SCENE_OBJECT* so = gun->sceneObject;
  // This gun has no separately posed bone, so the whole model is turned. Both buffers get the new
  // rotation and keep their own position, and both are marked dirty so that the pose is rebuilt.
  for (xmathMatrix& m : so->placement) {
    const xmathVector keep = translationOf(m);
    xmathEulerToRotationMatrix(&m, c.pitchJoint.current, -c.yawJoint.current, 0);
    m.m[12] = keep.x, m.m[13] = keep.y, m.m[14] = keep.z;
  }
  so->poseDirty[0] = so->poseDirty[1] = 1;
  // The muzzle takes the model's rotation, with its offset carried into world space. This comes
  // after the joints have moved, so the next frame's sight test and shots match the pose shown.
  g->head.muzzle.matrix = finished(so);
  xmathVector at;
  xmathTransformPoint(&finished(so), &g->head.muzzle.offset, &at);
  g->head.muzzle.matrix.m[12] = at.x, g->head.muzzle.matrix.m[13] = at.y, g->head.muzzle.matrix.m[14] = at.z;
  gunBurstTimerReady(&g->head.controller.burst);
}

void m3PlayerTurretSwitchOff(LEVEL_OBJECT* gun, int32_t off) {
  MISSION_TURRET* m = gunMissionTurretOf(gun);
  // The player turret is refused because its state lives in a different word with its own values.
  // For the other guns, zero means stand-by, in which findTarget does not search, and not a return
  // to the sweep.
  if (!m || m3PlayerTurretOf(gun)) return;
  setFloorState(m, off ? FLOOR_SWITCHED_OFF : FLOOR_STAND_BY);
}

void m3FloorGunPickState(LEVEL_OBJECT* gun, MISSION_TURRET* m) {
  if (!m) return;
  // The gun's own target decides between sweeping and engaging; the controller's target then
  // decides between firing and merely aiming. A new sweep starts towards the upper yaw limit.
  if (!m->target) {
    setFloorState(m, FLOOR_SWEEP);
    if (AUTO_GUN* g = m3FloorGunOf(gun)) g->sweepOffset = m->controller.yawMax;
  } else {
    setFloorState(m, m->controller.target ? FLOOR_FIRE : FLOOR_AIM);
  }
}

void m3TurretAimAtTarget(LEVEL_OBJECT*, MISSION_TURRET* m) {
  if (m) aimStep(m);
}
