// Sentry guns, burst timers and laser sights; the turret controller and floor guns; the gun
// operations of the scripts, the turrets' alarm check, the readout and the spark streaks.
#include "level/guns.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/HeadLook.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "ai/weapons.h"
#include "bosses/bosses.h"
#include "bosses/m3_player_turret.h"
#include "camera/gamecam.h"
#include "collision/collide.h"
#include "collision/los.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/missionplace.h"
#include "level/tasks.h"
#include "psys/effects.h"
#include "psys/misceffects.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"

// Drives wall-mounted and floor-mounted guns as state machines that are stepped once per update,
// with a shared burst timer saying when a shot may leave. A sentry gun rises, searches, fires and
// retracts, while a floor gun sweeps until it finds the player and then tracks through the turret
// controller. Both pass a new sighting through one global throttle and queue laser sights, which
// are drawn later and must then be cleared. The script operations at the end find turrets near a
// point and change the same controller fields that the updates read.
float gunLastSighting = -1000.0f;
// Filled from the front during updates; entries from gLaserSightCount onwards are stale and must
// not be read.
LASER_SIGHT gLaserSights[LASER_SIGHT_MAX];
int32_t gLaserSightCount = 0;
uint32_t gShowNearestGunsData = 0;

namespace {

constexpr float kPi = 3.14159265358979f;

MISSION_ROOT* root() { return gMissionRoot; }
// The draw moves in thousandths of the span, so b itself is not reached.
float U(float a, float b) { return a + (b - a) * float(effectsRandom() % 1000) * 0.001f; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector scale(const xmathVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float len(const xmathVector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A zero vector, or one whose length is not a number, fails the test and gives zero instead of
// dividing by zero.
xmathVector unit(const xmathVector& a) {
  const float l = len(a);
  return l > 0 ? scale(a, 1.0f / l) : xmathVector{0, 0, 0};
}
xmathVector translationOf(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
// Guns point along this axis: aiming, firing and the raise direction of a sentry gun are all taken
// from it.
xmathVector zAxisOf(const xmathMatrix& m) { return {m.m[8], m.m[9], m.m[10]}; }

// Reads the finished copy of the double-buffered placement. The object must have a scene object,
// so callers check that first.
const xmathMatrix& placement(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gMatrixBuffer & 1]; }
xmathVector positionOf(const LEVEL_OBJECT* o) { return translationOf(placement(o)); }
// The matrix of a bone in the finished copy (the placement when the object has no bone matrices).
const xmathMatrix& boneMatrix(const LEVEL_OBJECT* o, int32_t bone) {
  const SCENE_OBJECT* so = o->sceneObject;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  // The bone index is tested for below zero before the unsigned cast; -1 would otherwise turn into
  // a huge number. A bad index falls back to the placement.
  if (bones && so->model && bone >= 0 && uint32_t(bone) < so->model->boneCount()) return bones[bone];
  return so->placement[gMatrixBuffer & 1];
}
// The target's model bounding centre in the world.
xmathVector boundingCentreOf(const LEVEL_OBJECT* o) {
  // A model without a collision definition uses its own origin as the centre.
  const COLLISION_DEF* def = o->sceneObject->model ? collisionDefFind(o->sceneObject->model) : nullptr;
  const xmathVector c = def ? def->sphereCentre : xmathVector{0, 0, 0};
  xmathVector out;
  xmathTransformPoint(&placement(o), &c, &out);
  return out;
}
// Run this before placement() or boundingCentreOf(), which both follow sceneObject without a
// check.
bool destroyedOrGone(const LEVEL_OBJECT* o) {
  return !o || (o->linkWord & LOBJ_LINK_DESTROYED) || !o->sceneObject;
}
// Writes a new position into the copy this frame's movement builds.
void moveTo(LEVEL_OBJECT* o, const xmathVector& p) {
  SCENE_OBJECT* so = o->sceneObject;
  xmathMatrix& m = so->placement[gPrevMatrixBuffer & 1];
  // The whole finished matrix is copied first so that the rotation carries over; only the
  // translation is then replaced. positionOf reads the other copy, so it does not show the move
  // until the buffers change over.
  m = so->placement[gMatrixBuffer & 1];
  m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
  so->poseDirty[0] = so->poseDirty[1] = 1;
}

// The MISSION_OBJECT of a mission character or waypoint (offset 8), and the object made for it.
const void* targetMissionObject(const void* target) {
  // A pointer that does not lie in the mission block gives a negative offset, which has to be
  // caught before the cast to unsigned.
  const int64_t at = missionOffsetOf(root(), target);
  if (at < 0) return nullptr;
  return missionAddress(root(), missionPointer(root(), uint32_t(at) + 8));
}
// Null when the target has no mission object, no slot, or nothing made in its slot yet.
LEVEL_OBJECT* targetLevelObject(const void* target) {
  const void* mo = targetMissionObject(target);
  LEVEL_OBJECT** slot = mo ? Mission_CreatedSlot(mo) : nullptr;
  return slot ? *slot : nullptr;
}
// The placement stored in a MISSION_OBJECT (its matrix at offset 0).
bool missionObjectMatrix(const void* mo, xmathMatrix* out) {
  const int64_t at = missionOffsetOf(root(), mo);
  // 64 bytes are the sixteen floats read below. Their values are not tested here, so a caller that
  // needs finite numbers must look for itself.
  if (at < 0 || !missionFits(root(), uint64_t(at), 64)) return false;
  for (uint32_t k = 0; k < 16; ++k) out->m[k] = missionF32(root(), uint32_t(at) + 4 * k);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- burst timer

void gunInitBurstTimer(GUN_BURST_TIMER* t, int32_t bursts, int32_t shotsPerBurst, float shotDelay, float reloadTime) {
  // A count of 0 asks for a gun that practically never runs out: 999999 bursts.
  t->burstsLeft = bursts == 0 ? 999999 : bursts;
  t->shotsPerBurst = t->shotsLeft = int16_t(shotsPerBurst);
  t->shotDelay = shotDelay;
  t->reloadTime = reloadTime;
  // Tiny but not zero, because gunBurstTimerReady skips its countdown at exactly 0. The first call
  // with a normal frame time takes it below zero and makes the first shot ready.
  t->shotCountdown = 0.0001f;
  t->reloadCountdown = 0;
  t->done = t->fireNow = 0;
}

// Overrides the timing of a timer that gunInitBurstTimer has already set up. shotsLeft and
// burstsLeft stay as they were, so the new shots per burst count from the next reload on. A null
// record changes nothing.
void gunSetBurstTimerFromDef(GUN_BURST_TIMER* t, const void* record) {
  if (!record) return;
  const WEAPON_RECORD_VIEW r = Weapon_ReadRecord(record);
  t->shotsPerBurst = r.shotsPerBurst;
  // A rate of fire of 0 would divide by zero: such a weapon never fires.
  if (r.rateOfFire > 0 && std::isfinite(r.rateOfFire)) {
    // The first shot also waits a full interval: at a rate of 4, both values become 0.25 s.
    t->shotDelay = t->shotCountdown = 1.0f / r.rateOfFire;
  } else {
    t->done = 1;
    t->fireNow = 0;
  }
  t->reloadTime = r.reloadTime;
}

// Call once per frame, since each call takes one frame time off the countdowns. fireNow stays set
// until gunBurstTimerShotFired clears it, so a shot that cannot be taken yet is kept and not lost.
uint32_t gunBurstTimerReady(GUN_BURST_TIMER* t) {
  if (t->done) return 0;
  if (!t->fireNow) {
    if (t->reloadCountdown > 0) {
      t->reloadCountdown -= gFrameTime;
      if (t->reloadCountdown > 0) return 0;
      t->reloadCountdown = 0;
      // Replaces the shot delay left over from the last burst, so the reload time is not followed
      // by a second wait; the code below can make the shot ready in this same call.
      t->shotCountdown = 0.0001f;
      t->shotsLeft = t->shotsPerBurst;
    }
    if (t->shotCountdown != 0) {
      t->shotCountdown -= gFrameTime;
      if (t->shotCountdown > 0) return 0;
      t->fireNow = 1;
    }
  }
  return 1;
}

// Call after each shot that really left the gun. With 3 shots, a delay of 0.45 and a reload of
// 0.45, shots come at about 0, 0.45 and 0.9 s, and the next burst starts near 1.35 s. After the
// last burst done is set, and gunBurstTimerReady then answers 0.
void gunBurstTimerShotFired(GUN_BURST_TIMER* t) {
  --t->shotsLeft;
  t->fireNow = 0;
  t->shotCountdown = t->shotDelay;
  if (t->shotsLeft <= 0) {
    if (--t->burstsLeft <= 0) t->done = 1;
    else t->reloadCountdown = t->reloadTime;
  }
}

// ---------------------------------------------------------------- sentry guns

SENTRY_GUN* gunSentryOf(LEVEL_OBJECT* gun) {
  // kindData is untyped, so the cast holds only when both the kind and the update function mark
  // the object as a sentry gun. Null is accepted and gives null.
  return gun && gun->kind == SENTRY_GUN_KIND && gun->update == gunSentryUpdate ? static_cast<SENTRY_GUN*>(gun->kindData)
                                                                                : nullptr;
}

namespace {

void gunSetParams(SENTRY_GUN* g, int32_t hitPoints, float range, int32_t bursts, float reload, int32_t shots,
                  float delay) {
  g->range = range;
  // The extra unit keeps a target at the very edge from dropping in and out of range;
  // gunUpdateMuzzle chooses between the two.
  g->keepRange = range + 1.0f;
  g->moveMax = 1.0f;
  g->moveRate = 0.4f;
  g->moveSpeed = 0;
  g->hitPoints = int8_t(hitPoints);
  gunInitBurstTimer(&g->burst, bursts, shots, delay, reload);
}

// Replaces the hit points, spread and shot timing of gunSetParams, so it has to run after it. With
// no record the earlier values stand.
void gunSetWeaponRecord(SENTRY_GUN* g, const uint8_t* record) {
  if (!record) return;
  const WEAPON_RECORD_VIEW r = Weapon_ReadRecord(record);
  // The gun's own hit points come from the record's damage. They are limited to the range of
  // int8_t before narrowing, so 200 becomes 127 instead of wrapping to a negative number.
  const float hp = std::isfinite(r.damage) ? std::fmax(-128.0f, std::fmin(127.0f, r.damage)) : 0.0f;
  g->hitPoints = int8_t(hp);
  // 100 in the record becomes 1.0, which gunSentryFire takes as no scatter; 200 becomes 2.0.
  g->spread = std::isfinite(r.sentrySpread) ? r.sentrySpread * 0.01f : 1.0f;
  gunSetBurstTimerFromDef(&g->burst, record);
}

// Runs at the start of each update, so a destroyed or frozen target is let go before the state
// code uses it. A target still in play is kept; no better one is looked for.
void gunFindTarget(LEVEL_OBJECT* gun, SENTRY_GUN* g) {
  if (g->state == SENTRY_DORMANT || g->state == SENTRY_RISING) return;
  if (g->target && ((g->target->linkWord & LOBJ_LINK_DESTROYED) || (g->target->flags & LOBJ_FROZEN))) g->target = nullptr;
  if (g->target) return;
  // After a failed search the gun waits before it scans again.
  if (g->targetRetry > 0) {
    g->targetRetry -= gFrameTime;
    return;
  }
  if (g->gunFlags & SENTRY_TARGETS_PLAYER) {
    g->target = gPlayerLevelObject;
  } else {
    int16_t rooms[50];
    // Lists the rooms to search around the gun's own room, at most 50 of them.
    const int32_t n = build_list_of_room_local_indexes(levelObjectRoom(gun), rooms, 50);
    const xmathVector at = positionOf(gun);
    LOS_NEAREST found;
    losFindNearestObjectInRooms(&at, gPlayerLevelObject, n, rooms, 8, 1, &found);
    g->target = found.object;
    if (g->target) headLookSetTargetObject(gun, g->target, 0, -1.0f, 3);
  }
  // Waits between 0.5 and just under 1.2 s; the random part keeps guns that failed together from
  // searching together again.
  if (!g->target) g->targetRetry = 0.5f + 0.0007f * float(effectsRandom() % 1000);
}

// Refreshes the muzzle position, target centre and distance that gunAimDot and gunCheckSight read,
// so it must come before them. Without a usable target it clears inRange, and the callers then
// leave the target alone.
void gunUpdateMuzzle(LEVEL_OBJECT* gun, SENTRY_GUN* g) {
  if (!g->target || !g->target->sceneObject) {
    g->inRange = 0;
    return;
  }
  bone_point_to_world(gun->sceneObject, g->muzzleBone, g->muzzleOffset, &g->muzzlePos);
  const xmathVector c = boundingCentreOf(g->target);
  g->targetCentre[0] = c.x, g->targetCentre[1] = c.y, g->targetCentre[2] = c.z, g->targetCentre[3] = 1.0f;
  g->targetDist = len(sub(c, g->muzzlePos));
  // With a range of 20 a target comes into range at 20 and stays until it is beyond 21. For guns
  // that do not target the player both limits are multiplied by four, giving 80 and 84.
  float reach = g->inRange ? g->keepRange : g->range;
  if (!(g->gunFlags & SENTRY_TARGETS_PLAYER)) reach *= 4.0f;
  g->inRange = g->targetDist <= reach ? 1 : 0;
}

// Gives the cosine of the angle between the barrel and the line to the target: 1 is dead ahead,
// 0.6 about 53 degrees off and 0.3 about 73 degrees off.
float gunAimDot(LEVEL_OBJECT* gun, const SENTRY_GUN* g) {
  const xmathVector c{g->targetCentre[0], g->targetCentre[1], g->targetCentre[2]};
  const xmathVector d = unit(sub(c, g->muzzlePos));
  const xmathVector z = zAxisOf(boneMatrix(gun, g->muzzleBone));
  return xmathDotProduct(&d, &z);
}

// Answers whether the gun sees its target and has a shot ready; g->sees alone holds the sight
// part. The target must not be null. Between tests the last result is reused, so sight can be
// about a second old.
uint32_t gunCheckSight(LEVEL_OBJECT* gun, SENTRY_GUN* g) {
  const uint8_t before = g->sees;
  if (gWorldTime - g->nextSightTest >= 1.0f) {
    LOS_SIGHT_RESULT r;
    losCanSee(gun, &g->muzzlePos, levelObjectRoom(gun), g->target, nullptr, &r, 0.05f, gun, 14);
    g->sees = r.visible ? 1 : 0;
    // Holds the time of this test, not of the next one; the test above adds the second. The shift
    // of up to three frame times either way spreads out guns that started together.
    g->nextSightTest = gWorldTime + U(-3.0f * gRealFrameTime, 3.0f * gRealFrameTime);
  }
  if (!before) {
    if (!g->sees) {
      g->seenTime = g->settledTime = 0;
      return 0;
    }
    // Only a gun that did not see its target before has to pass the throttle. If refused it counts
    // as not seeing, and tries again at its next sight test.
    if (!gunSightThrottle()) {
      g->sees = 0;
      return 0;
    }
  }
  if (g->sees) {
    g->seenTime += gFrameTime;
    // settledTime grows only once the gun has settled on its target, so the wait before firing
    // starts there and not at first sight.
    if (g->gunFlags & SENTRY_SETTLED) g->settledTime += gFrameTime;
    else g->settledTime = 0;
    return g->burst.fireNow;
  }
  g->seenTime = g->settledTime = 0;
  return 0;
}

// Shoots from the muzzle straight at the stored target centre, not along the barrel, so the shot
// can leave at an angle to it. gunUpdateMuzzle must have refreshed the centre in this update.
void gunSentryFire(LEVEL_OBJECT* gun, SENTRY_GUN* g) {
  const xmathMatrix& m = boneMatrix(gun, g->muzzleBone);
  xmathVector turned;
  xmathTransformDirection(&m, &g->muzzleOffset, &turned);
  const xmathVector muzzle = add(translationOf(m), turned);
  xmathVector aim{g->targetCentre[0], g->targetCentre[1], g->targetCentre[2]};
  if (g->spread != 1.0f) {
    // Largest scatter on each axis: a spread of 1.5 gives 0.15 units either way, and 2.0 gives
    // 0.3.
    const float r = (g->spread - 1.0f) * 0.3f;
    aim.x += U(-r, r), aim.y += U(-r, r), aim.z += U(-r, r);
  }
  const xmathVector dir = unit(sub(aim, muzzle));
  effectsMuzzleFlash(gun->sceneObject, &g->muzzleOffset, &m, 4.0f);
  PROJECTILE_SLOT* shot = WepTypes_FireSentryGun(&muzzle, &dir, levelObjectRoom(gun), gun);
  // The shot can be null when no projectile was made. Shots of guns that do not target the player
  // are marked so that their hits are reported back.
  if (shot && shot->record && !(g->gunFlags & SENTRY_TARGETS_PLAYER)) shot->record->behaviour |= PB_HIT_CALLBACK;
}

// Rises or retracts towards a point; answers true once there.
bool gunMoveTowards(LEVEL_OBJECT* gun, SENTRY_GUN* g, const xmathVector& to) {
  const xmathVector at = positionOf(gun);
  const xmathVector d = sub(to, at);
  const float L = len(d);
  // Close enough counts as arrived, and the gun is not snapped onto the point. It also keeps the
  // division by L below away from zero.
  if (L <= 0.01f) return true;
  const float step = xmathMoveTowards(&g->moveSpeed, L, g->moveMax, g->moveRate, gFrameTime, nullptr);
  // Limiting the step to L stops the gun from overshooting; moveSpeed carries the speed on to the
  // next call.
  moveTo(gun, add(at, scale(d, std::fmin(step, L) / L)));
  return false;
}

}  // namespace

LEVEL_OBJECT* gunCreate(uint32_t record, int32_t roomId) {
  MISSION_ROOT* r = root();
  // A record is 76 bytes long: sixteen matrix floats at its start and the model name at offset 68.
  if (!r || !missionFits(r, record, 76)) return nullptr;
  const char* name = missionText(r, record + 68);
  MODEL* model = name ? Mission_GetModel(name, 2, 1) : nullptr;
  if (!model) return nullptr;
  xmathMatrix m;
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(r, record + 4 * k);
  LEVEL_OBJECT* gun = gunCreateSentryAt(gMissionScene, model, &m, roomId);
  // Ties the object to its record, so that later lookups by record can reach the gun.
  if (gun) missionSetRecordObject(r, record, gun);
  return gun;
}

LEVEL_OBJECT* gunCreateSentryAt(SCENE* scene, MODEL* model, const xmathMatrix* matrix, int32_t roomId) {
  const xmathMatrix m = *matrix;
  LEVEL_OBJECT* gun = levelObjectCreate(scene, model, &m, 0, roomId, 0x58);
  if (!gun) return nullptr;
  gun->onHit = gunOnHit;
  gun->sceneObject->flags |= 0x200000;
  levelObjectSetUpdateFunction(gun, gunSentryUpdate);
  // The block comes from calloc, so it has to be released with free. The assignment that follows
  // gives the fields their declared defaults, which zeroed memory alone would not.
  SENTRY_GUN* g = static_cast<SENTRY_GUN*>(std::calloc(1, sizeof(SENTRY_GUN)));
  *g = SENTRY_GUN{};
  gun->kindData = g;
  gun->kind = SENTRY_GUN_KIND;
  gun->worldFlags |= 0x4000;
  g->state = SENTRY_DORMANT;
  g->restPos = translationOf(m);
  // Raised means two units against the gun's own z axis: with the axis pointing straight up and
  // the rest height at 5, the raised height is 3.
  g->raisedPos = sub(g->restPos, scale(zAxisOf(m), 2.0f));
  g->muzzleOffset = {-0.2f, 0.5f, 2.0f};
  g->muzzleBone = 1;
  g->gunFlags |= SENTRY_TARGETS_PLAYER;
  // Fallback values: 10 hit points, range 20, and 30 bursts of 15 shots. The weapon record below
  // overrides hit points and timing, but range and number of bursts stay.
  gunSetParams(g, 10, 20.0f, 30, 1.5f, 15, 1.0f / 6.0f);
  gunSetWeaponRecord(g, Weapon_FindRecord("Void_Sentry_Gun"));
  levelObjectSetCameraCollidable(gun, 1);
  return gun;
}

void gunCreateFromMission(ROOM* room, const void* records, int32_t count) {
  if (!room) return;
  missionForEachRecord(root(), records, count, 76, [room](uint32_t rec) { gunCreate(rec, room->id); });
}

// Runs one state per update. Rising leads to searching, searching and firing alternate, and
// retracting ends in dormant or spent. Dormant and spent have no case here: a dormant gun waits
// for gunActivateAll, and a spent one stays down.
void gunSentryUpdate(LEVEL_OBJECT* gun) {
  SENTRY_GUN* g = static_cast<SENTRY_GUN*>(gun->kindData);
  if (!g || !gun->sceneObject) return;
  gunFindTarget(gun, g);
  switch (g->state) {
    case SENTRY_RISING:
      // This collision bit is on from the start of the rise and is taken off again when the gun
      // retracts.
      gun->collideClass |= 0x10;
      if (gunMoveTowards(gun, g, g->raisedPos)) {
        // Dates the last sight test a second back, so the next one is due at once.
        g->nextSightTest = gWorldTime - 1.0f;
        g->gunFlags &= ~SENTRY_SETTLED;
        g->sees = 0;
        g->moveSpeed = 0;
        g->state = SENTRY_SEARCHING;
        g->seenTime = 0;
        g->target = nullptr;
        // Works only because the state is already SENTRY_SEARCHING; gunFindTarget returns early
        // for a rising gun.
        gunFindTarget(gun, g);
        // gunFindTarget turns the head only towards a target it searched for, so a gun that takes
        // the player directly needs this call.
        if (g->target) headLookSetTargetObject(gun, g->target, 0, -1.0f, 3);
        headLookSetTurnSpeed(gun, 40.0f, 4.0f);
      }
      break;
    case SENTRY_SEARCHING: {
      gunUpdateMuzzle(gun, g);
      gunBurstTimerReady(&g->burst);
      // Looser than the 0.6 needed for firing, so the gun can start to watch a target while it is
      // still turning.
      if (g->inRange && gunAimDot(gun, g) > 0.3f) {
        const uint32_t s = gunCheckSight(gun, g);
        if (g->sees) {
          // A shot also has to be ready before the gun goes over to firing. With 1.5 s of sight
          // before settling and 0.9 s after, that takes at least about 2.4 s from the first
          // sighting.
          if (g->settledTime >= 0.9f) {
            if (s == 1) g->state = SENTRY_FIRING;
          } else {
            float pitch = 0, yaw = 0;
            headLookGetTurnLeft(gun, &pitch, &yaw);
            // Settles once the target has been seen for more than 1.5 s and the head has almost no
            // yaw left to turn.
            if (!(g->gunFlags & SENTRY_SETTLED) && g->seenTime > 1.5f && std::fabs(yaw) < 0.01f) {
              g->settledTime = 0;
              g->gunFlags |= SENTRY_SETTLED;
            }
            // While the gun is still turning, the time is held at 1.5, the full length of the
            // closing-in of the sight.
            const float t = ((g->gunFlags & SENTRY_SETTLED) || g->seenTime < 1.5f) ? g->seenTime : 1.5f;
            gunQueueLaserSight(gun, &g->muzzlePos, g->target, t, 1.5f);
          }
        }
      } else {
        // Forgets the sighting, so the next one starts from zero and has to pass the throttle
        // again.
        g->sees = 0;
        g->seenTime = 0;
      }
      break;
    }
    case SENTRY_FIRING: {
      gunBurstTimerReady(&g->burst);
      gunUpdateMuzzle(gun, g);
      float a = 0;
      if (g->inRange) {
        a = gunAimDot(gun, g);
        const uint32_t s = gunCheckSight(gun, g);
        // Inside range and this cone the gun keeps its firing state even when sight is lost or it
        // is reloading; it just holds its shots.
        if (a >= 0.6f) {
          if (a > 0.6f && g->burst.reloadCountdown == 0 && s == 1) {
            gunSentryFire(gun, g);
            gunBurstTimerShotFired(&g->burst);
          }
          break;
        }
      }
      // Out of range or too far off the barrel line: the gun must aim and settle afresh before it
      // fires again.
      g->state = SENTRY_SEARCHING;
      g->sees = 0;
      g->gunFlags &= ~SENTRY_SETTLED;
      // Lets a gun that does not target the player search for another object in the next update.
      if (!(g->gunFlags & SENTRY_TARGETS_PLAYER)) g->target = nullptr;
      break;
    }
    case SENTRY_RETRACTING:
      gun->collideClass &= uint8_t(~0x10);
      if (gunMoveTowards(gun, g, g->restPos)) {
        levelObjectSetColourPulseCount(gun, 1);
        // A gun with bursts and hit points left can be raised again; otherwise it is spent for
        // good.
        g->state = (!g->burst.done && g->hitPoints > 0) ? SENTRY_DORMANT : SENTRY_SPENT;
      }
      break;
    default: break;
  }
}

// Only dormant guns rise. Spent ones stay down, and one on its way back is not turned round.
void gunActivateAll() {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (SENTRY_GUN* g = gunSentryOf(o))
      if (g->state == SENTRY_DORMANT) g->state = SENTRY_RISING;
}

// The alarm reset leaves the guns as they are: a raised gun stays on watch until it is spent or
// a script retracts it.
void gunDeactivateAll(int32_t, int32_t) {}

void gunAddAlarmPoint(LEVEL_OBJECT* gun, const void* point) {
  SENTRY_GUN* g = gunSentryOf(gun);
  if (!g) return;
  // Room for two points; a third is logged and dropped. The pointer is kept as given, so what it
  // points to must outlive the gun.
  if (g->alarmPointCount >= 2) {
    plat_debug_printf("Max alarm pts\n");
    return;
  }
  g->alarmPoints[g->alarmPointCount++] = point;
}

void gunClawHit(LEVEL_OBJECT* gun, const xmathVector* point) {
  if (point) miscEffectsSparkBurst(point, 34, 0.015f, 0, 1.2f);
  gunTakeDamage(gun, 1);
}

// Takes the weapon from the global of the current hit, so it is meaningful only while that hit is
// being handled. Other weapons do nothing. With 10 hit points, two droid plasma hits (10, 2, -6)
// or ten player droid hits bring a gun down.
void gunOnHit(LEVEL_OBJECT* gun) {
  PROJECTILE_SLOT* slot = gWepHitProjectile;
  const WEAPON_TYPE* type = slot && slot->record ? slot->record->type : nullptr;
  if (type == &gWeaponTypes[WT_DROID_PLASMA_GUN]) gunTakeDamage(gun, 8);
  else if (type == &gWeaponTypes[WT_PLAYER_DROID_GUN]) gunTakeDamage(gun, 1);
}

void gunTakeDamage(LEVEL_OBJECT* gun, int32_t amount) {
  SENTRY_GUN* g = gunSentryOf(gun);
  if (!g) return;
  // A spent gun still flashes but loses nothing more; a dormant one ignores the hit altogether.
  if (g->state == SENTRY_SPENT) {
    levelObjectStartColourPulse(gun, 32, 0, 0, 35, 1);
    return;
  }
  if (g->state == SENTRY_DORMANT) return;
  levelObjectStartColourPulse(gun, 128, 128, 128, 7, 1);
  // The limit is applied before narrowing: -125 less 8 gives -133, which would wrap to 123 in an
  // int8_t and bring the gun back to life.
  g->hitPoints = int8_t(std::max(-128, int32_t(g->hitPoints) - amount));
  if (g->hitPoints < 1) {
    levelObjectStartColourPulse(gun, 32, 0, 0, 35, 0);
    gunRetract(gun);
  }
}

void gunRetract(LEVEL_OBJECT* gun) {
  SENTRY_GUN* g = gunSentryOf(gun);
  if (!g) return;
  // Set whatever the state was. A dormant gun already stands at its rest position, so its next
  // update finds it there and ends the retraction.
  g->state = SENTRY_RETRACTING;
  headLookRelease(gun);
}

// Shared by sentry guns and turret controllers: at most one new sighting in half a second of world
// time. Granted at 10.0, it refuses at 10.3 and grants again at 10.5. A granted call uses up the
// slot, so ask only when the gun is ready to act on it.
uint32_t gunSightThrottle() {
  if (gWorldTime - gunLastSighting < 0.5f) return 0;
  gunLastSighting = gWorldTime;
  return 1;
}

// ---------------------------------------------------------------- laser sights

void gunQueueLaserSight(LEVEL_OBJECT* gun, const xmathVector* muzzle, LEVEL_OBJECT* target, float time, float duration) {
  // When the queue is full the sight is dropped for that frame. The muzzle position is copied, but
  // gun and target are kept as pointers, so entries should not be held for long.
  if (gLaserSightCount >= LASER_SIGHT_MAX || !muzzle) return;
  gLaserSights[gLaserSightCount++] = {gun, target, *muzzle, time, duration};
}

// Drawing leaves the queue untouched, so this has to be called between frames. Otherwise old
// sights pile up until no new one fits.
void gunClearLaserSights() { gLaserSightCount = 0; }

namespace {
void gunDrawSightQuad(const xmathVector& from, const xmathVector& p, float s, uint32_t colour, int32_t sprite) {
  if (!gCurrentCamera) return;
  const xmathVector u = unit(sub(p, from));
  // Pulls the quad 0.7 units back from the target point towards the muzzle, so it floats in front
  // of the body instead of inside it.
  xmathVector c = sub(p, scale(u, 0.7f));
  c.y += 0.1f;
  const xmathVector w = unit(sub(from, c));
  const xmathVector hint{0, 1, 0};
  xmathMatrix m;
  // The quad's z axis points at the muzzle, so its face is turned to the gun and not to the
  // camera.
  xmathMatrixFromZAndHint(&w, &hint, &m);
  const xmathVector X{m.m[0], m.m[1], m.m[2]}, Y{m.m[4], m.m[5], m.m[6]};
  const xmathVector q[4] = {add(sub(c, scale(X, s)), scale(Y, s)), add(add(c, scale(X, s)), scale(Y, s)),
                            sub(add(c, scale(X, s)), scale(Y, s)), sub(sub(c, scale(X, s)), scale(Y, s))};
  float pos[12];
  for (int i = 0; i < 4; ++i) pos[3 * i] = q[i].x, pos[3 * i + 1] = q[i].y, pos[3 * i + 2] = q[i].z;
  static const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  const xmathVector4 at{{c.x, c.y, c.z}, 1.0f};
  // Room for the four corners is checked before the block is opened, so there is no open block to
  // give up.
  if (primsVertexRoom() < 4) return;
  PRIM_BLOCK* b = primsOpen(gCurrentCamera, &at, 0);
  if (!b) return;
  primsSetTextureFromVRAMTGA(b, sprite);
  primsSetBlend(b, 4);
  primsAddPrimCopyTextured(b, 4, pos, uv, &colour, 0);
  primsClose(b);
}
// Red goes into the lowest byte and alpha into the highest. The parts are not masked, so each must
// lie between 0 and 255.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }
}  // namespace

void gunDrawLaserSights() {
  for (int32_t i = 0; i < gLaserSightCount; ++i) {
    const LASER_SIGHT& l = gLaserSights[i];
    if (destroyedOrGone(l.target)) continue;
    const xmathVector p = boundingCentreOf(l.target);
    float size = 0.22f, alpha = 60.0f;
    const bool aiming = l.time < l.duration && l.duration > 0;
    if (aiming) {
      const float f = l.time / l.duration;
      // The outer mark shrinks from 0.9 to 0.22 while it fades in. Halfway through, its size is
      // 0.56 and its alpha 30.
      size = (1.0f - f) * 0.68f + 0.22f;
      alpha = f * 60.0f;
    }
    gunDrawSightQuad(l.muzzle, p, size, rgba(32, 176, 32, uint32_t(alpha)), 417);
    // The inner mark is steady while the sight closes in, then blinks two frames on and two frames
    // off.
    if (aiming || (gFrameCount & 2)) gunDrawSightQuad(l.muzzle, p, 0.22f, rgba(32, 176, 32, 128), 415);
  }
}

// ---------------------------------------------------------------- turret controller

void gunInitTurretController(TURRET_CONTROLLER* c, const void* target, float range, float lostLimit, float fireDelay,
                             float sightDuration, float alignThreshold) {
  *c = TURRET_CONTROLLER{};
  // The reset above also wipes the joints and the burst timer, so those must be set up after this
  // call.
  c->target = target;
  c->range = range;
  c->lostLimit = lostLimit;
  c->fireDelay = fireDelay;
  c->sightDuration = sightDuration;
  c->alignThreshold = alignThreshold;
  c->ctrlFlags &= ~TURRET_LIMITS;
}

// Yaw is 0 along +z and a quarter turn along +x; pitch is positive upwards. An axis of (1, 0, 0)
// gives yaw pi/2 and pitch 0. Without a matrix both angles become 0.
void gunSetJointAnglesFromMatrix(const xmathMatrix* m, TURRET_JOINT* yaw, TURRET_JOINT* pitch) {
  float y = 0, p = 0;
  if (m) {
    const xmathVector z = zAxisOf(*m);
    y = std::atan2(z.x, z.z);
    p = std::atan2(z.y, std::sqrt(z.z * z.z + z.x * z.x));
  }
  yaw->rest = yaw->current = y;
  pitch->rest = pitch->current = p;
}

void gunInitTurretJoints(const xmathMatrix* m, TURRET_JOINT* yaw, TURRET_JOINT* pitch, float maxSpeed, float accel,
                         float decel) {
  for (TURRET_JOINT* j : {yaw, pitch}) j->maxSpeed = maxSpeed, j->accel = accel, j->decel = decel;
  gunSetJointAnglesFromMatrix(m, yaw, pitch);
}

void gunSetTurretSweep(TURRET_CONTROLLER* c, float centre, float yawMin, float yawMax, float basePitch, float pitchMin,
                       float pitchMax) {
  // The yaw limits are offsets from this centre, whereas the pitch limits are plain pitch angles
  // and do not depend on it.
  c->limitCentre = centre;
  c->yawMin = yawMin, c->yawMax = yawMax;
  c->basePitch = basePitch;
  c->pitchMin = pitchMin, c->pitchMax = pitchMax;
  c->ctrlFlags |= TURRET_LIMITS;
}

// The new target needs its full fire delay again. Marking it as in reach makes the first update
// beyond range restart lostTime, so time left from an earlier target is not counted.
void gunSetTurretTarget(TURRET_CONTROLLER* c, const void* target) {
  c->target = target;
  c->firingTime = 0;
  c->ctrlFlags |= TURRET_IN_REACH;
}

// Turns the joints one frame towards the target and reports the geometry. The answer is a shared
// static that the next call overwrites, so copy what you need from it.
const TURRET_AIM* gunAimTurret(const xmathMatrix* muzzle, TURRET_CONTROLLER* c, const xmathMatrix* targetMatrix) {
  static TURRET_AIM result;
  result = TURRET_AIM{};
  xmathVector target = translationOf(*targetMatrix);
  // Targets are given by their origin; the aim goes one unit above it.
  target.y += 1.0f;
  result.targetPoint = target;
  // Angles are measured from a point two units behind the muzzle, but the distance further down is
  // measured from the muzzle itself.
  const xmathVector pivot = sub(translationOf(*muzzle), scale(zAxisOf(*muzzle), 2.0f));
  c->ctrlFlags &= ~TURRET_HELD;
  float wanted = std::atan2(target.x - pivot.x, target.z - pivot.z);
  float diff = xmathAngleDifference(c->yawJoint.current, wanted);
  result.alignment = 1.0f - diff;
  if (c->ctrlFlags & TURRET_LIMITS) {
    // With the centre at 0 and yawMax 0.5, a wanted yaw of 0.8 is 0.3 too far: it is pulled back
    // to 0.5 and the turret is marked as held.
    const float e = xmathAngleDifference(c->limitCentre, wanted);
    if (e - c->yawMin < 0) {
      wanted -= e - c->yawMin;
      c->ctrlFlags |= TURRET_HELD;
    }
    if (e - c->yawMax > 0) {
      wanted -= e - c->yawMax;
      c->ctrlFlags |= TURRET_HELD;
    }
    // The turn has to go to the limited angle, so the difference is taken again.
    diff = xmathAngleDifference(c->yawJoint.current, wanted);
  }
  c->yawJoint.current +=
      xmathMoveTowards(&c->yawJoint.speed, diff, c->yawJoint.maxSpeed, c->yawJoint.accel, gFrameTime, nullptr);
  const float h = std::sqrt((target.x - pivot.x) * (target.x - pivot.x) + (target.z - pivot.z) * (target.z - pivot.z));
  float pitch = std::atan2(target.y - pivot.y, h);
  if (c->ctrlFlags & TURRET_LIMITS) pitch = std::fmax(c->pitchMin, std::fmin(c->pitchMax, pitch));
  // Pitch takes up the whole difference in one frame; only yaw is held to a speed and
  // acceleration.
  c->pitchJoint.current += xmathAngleDifference(c->pitchJoint.current, pitch);
  result.distance = len(sub(result.targetPoint, translationOf(*muzzle)));
  result.inReach = result.distance <= c->range ? 1 : 0;
  return &result;
}

// Aims, keeps the reach and sight flags and answers what the owner should do; it does not shoot.
// The owner must run gunBurstTimerReady itself and call gunBurstTimerShotFired after firing.
int32_t gunUpdateTurretTracking(LEVEL_OBJECT* owner, TURRET_CONTROLLER* c, const xmathMatrix* muzzle) {
  if (!c->target) return TURRET_NO_TARGET;
  xmathMatrix targetMatrix;
  LEVEL_OBJECT* object = nullptr;
  // A waypoint has a fixed place in the mission data, while a character is followed through the
  // object made for it.
  const bool waypoint = taskIsWaypointRecord(c->target) != 0;
  if (waypoint) {
    if (!missionObjectMatrix(targetMissionObject(c->target), &targetMatrix)) return TURRET_NO_TARGET;
  } else {
    object = targetLevelObject(c->target);
    if (destroyedOrGone(object)) {
      // The target is gone for good, so it is forgotten and later calls stop at the first test.
      c->target = nullptr;
      return TURRET_NO_TARGET;
    }
    targetMatrix = placement(object);
  }
  const TURRET_AIM* aim = gunAimTurret(muzzle, c, &targetMatrix);
  c->alignment = aim->alignment;
  c->targetPoint = aim->targetPoint;
  if (!aim->inReach) {
    // Runs only on the frame in which the target leaves reach; resetting lostTime on later frames
    // would keep it from ever reaching its limit.
    if (c->ctrlFlags & TURRET_IN_REACH) {
      c->lostTime = 0;
      c->ctrlFlags &= ~(TURRET_IN_REACH | TURRET_SEEN);
    }
  } else {
    c->ctrlFlags |= TURRET_IN_REACH;
    if (c->ctrlFlags & TURRET_HELD) {
      c->lostTime = 0;
      c->ctrlFlags &= ~TURRET_SEEN;
      // The target is in range but outside the turning limits, so neither sight nor firing is
      // worked out.
      return TURRET_AT_LIMIT;
    }
    if (waypoint) {
      // Waypoints need no line-of-sight test.
      c->ctrlFlags |= TURRET_SEEN;
    } else if (c->sightTimer <= 0) {
      // A poorly aligned turret does not restart sightTimer, so the real test comes as soon as the
      // aim is good enough.
      if (c->alignment <= c->alignThreshold) {
        c->ctrlFlags &= ~TURRET_SEEN;
      } else {
        LOS_SIGHT_RESULT r;
        const xmathVector from = translationOf(*muzzle);
        losCanSee(owner, &from, levelObjectRoom(owner), object, nullptr, &r, 0.05f, owner, 1);
        c->ctrlFlags = r.visible ? (c->ctrlFlags | TURRET_SEEN) : (c->ctrlFlags & ~TURRET_SEEN);
        c->sightResult = r.visible ? -1 : 0;
        // The result is reused for 0.5 to about 0.75 s before the next test.
        c->sightTimer = 0.5f + 0.00025f * float(effectsRandom() % 1000);
      }
    } else {
      c->sightTimer -= gFrameTime;
      c->ctrlFlags = c->sightResult ? (c->ctrlFlags | TURRET_SEEN) : (c->ctrlFlags & ~TURRET_SEEN);
    }
  }
  if (c->ctrlFlags & TURRET_SEEN) {
    // Only the start of a sighting has to pass the throttle; once firingTime is above zero it
    // simply runs on.
    if (c->firingTime > 0 || gunSightThrottle()) c->firingTime += gFrameTime;
    if (c->firingTime > 0) {
      // After the delay the answer depends on the burst timer: fire when a shot is ready,
      // otherwise ready and waiting.
      if (c->firingTime >= c->fireDelay) return c->burst.fireNow ? TURRET_FIRE : TURRET_READY;
      if (object) {
        const xmathVector from = translationOf(*muzzle);
        gunQueueLaserSight(owner, &from, object, c->firingTime, c->sightDuration);
      }
    }
  } else {
    c->firingTime = 0;
  }
  if (!(c->ctrlFlags & TURRET_IN_REACH)) {
    // A target out of reach is given up only after more than lostLimit seconds; until then the
    // turret keeps following it.
    c->lostTime += gFrameTime;
    if (c->lostTime > c->lostLimit) return TURRET_LOST;
  }
  return TURRET_TRACKING;
}

void gunInitMuzzlePoint(GUN_MUZZLE* m, const xmathVector* offset, float width, float height, float length) {
  xmathIdentityMatrix(&m->matrix);
  m->offset = offset ? *offset : xmathVector{0, 0, 0};
  m->viewWidth = width, m->viewHeight = height, m->viewLength = length;
}

void gunGetBoneWorldMatrix(const SCENE_OBJECT* object, int32_t bone, const xmathVector* offset, xmathMatrix* out) {
  // An object without that bone (or not posed yet) answers its placement moved by the offset.
  if (!object->model || !object->boneMatrices[0] || !object->boneMatrices[gMatrixBuffer & 1] || bone < 0 ||
      uint32_t(bone) >= object->model->boneCount()) {
    *out = object->placement[gMatrixBuffer & 1];
    xmathVector moved;
    // The point is worked out in a separate variable because the same matrix supplies the
    // transform and receives the new translation.
    xmathTransformPoint(out, offset, &moved);
    out->m[12] = moved.x, out->m[13] = moved.y, out->m[14] = moved.z;
    return;
  }
  xmathQuaternion q;
  objectGetIKBoneOrientationAbsolute(object, nullptr, bone, &q);
  const xmathVector* p = objectGetIKBonePos(object, nullptr, bone);
  // Falls back to the object's own position when the bone has none.
  const xmathVector at = p ? *p : translationOf(object->placement[gMatrixBuffer & 1]);
  xmathQuaternionToMatrix(&q, &at, out);
  xmathVector moved;
  xmathTransformPoint(out, offset, &moved);
  out->m[12] = moved.x, out->m[13] = moved.y, out->m[14] = moved.z;
}

// ---------------------------------------------------------------- floor guns

FLOOR_GUN* gunFloorGunOf(LEVEL_OBJECT* gun) {
  // Floor guns are recognised by their update function alone.
  return gun && gun->update == gunFloorGunUpdate ? static_cast<FLOOR_GUN*>(gun->kindData) : nullptr;
}

namespace {
// The low five bits hold the state and the higher ones flags, so only the state is replaced. The
// watching flag lets the gun look for the player again without an alarm.
void gunFloorGunIdle(FLOOR_GUN* f) { f->gunWord = (f->gunWord & ~0x1Fu) | FLOOR_GUN_IDLE | FLOOR_GUN_WATCHING; }

// Applies the controller's angles to the muzzle bone while the model is being posed, replacing
// what the animation gave it. It receives only the scene object, so the gun is looked up in the
// level list.
void gunFloorGunBoneCallback(SCENE_OBJECT* object, ANIM_INSTANCE* instance, uint32_t phase, float) {
  if (phase != 1 || !instance) return;
  LEVEL_OBJECT* gun = nullptr;
  for (LEVEL_OBJECT* o = gLevelObjectList; o && !gun; o = o->next)
    if (o->sceneObject == object && o->update == gunFloorGunUpdate) gun = o;
  FLOOR_GUN* f = gunFloorGunOf(gun);
  if (!f) return;
  xmathMatrix m;
  xmathEulerToRotationMatrix(&m, f->controller.pitchJoint.current, -f->controller.yawJoint.current, 0);
  xmathQuaternion q;
  xmathMatrixToQuaternion(&m, &q, nullptr);
  objectSetIKBoneOrientationAbsolute(object, instance, f->muzzleBone, &q);
}

// Shots fly along the barrel, unlike those of a sentry gun, so a floor gun that is still turning
// can miss.
void gunFloorGunFireBarrel(LEVEL_OBJECT* gun, FLOOR_GUN* f, const xmathVector& offset) {
  xmathVector turned;
  xmathTransformDirection(&f->muzzleMatrix, &offset, &turned);
  const xmathVector point = add(translationOf(f->muzzleMatrix), turned);
  const xmathVector dir = unit(zAxisOf(f->muzzleMatrix));
  effectsMuzzleFlash(gun->sceneObject, &offset, &f->muzzleMatrix, 2.0f);
  WepTypes_FireFloorGun(&point, &dir, levelObjectRoom(gun), gun);
}

void gunFloorGunTrack(LEVEL_OBJECT* gun, FLOOR_GUN* f) {
  TURRET_JOINT& yaw = f->controller.yawJoint;
  // Tracking and idle sweep share one joint. The fast values are lent to it for this call and put
  // back straight after, or the next sweep would run at tracking speed.
  const float keepMax = yaw.maxSpeed, keepAccel = yaw.accel;
  yaw.maxSpeed = f->fastYawMax, yaw.accel = f->fastYawRate;
  const int32_t answer = gunUpdateTurretTracking(gun, &f->controller, &f->muzzleMatrix);
  yaw.maxSpeed = keepMax, yaw.accel = keepAccel;
  if (answer == TURRET_FIRE) {
    gunFloorGunFireBarrel(gun, f, {-0.3f, 0, 0});
    gunFloorGunFireBarrel(gun, f, {0.3f, 0, 0});
    // Both barrels together cost one shot of the burst.
    gunBurstTimerShotFired(&f->controller.burst);
  } else if (answer == TURRET_LOST || answer == TURRET_NO_TARGET) {
    gunFloorGunIdle(f);
  }
}

bool heroStandsStill() {
  const LEVEL_OBJECT* p = gPlayerLevelObject;
  const CONTROL_STATE* s = p && p->ai ? p->ai->currentState : nullptr;
  // Any missing link on the way gives false, and the gun then goes on sweeping.
  return s && (s->stateFlags & (1ull << 46));
}
}  // namespace

LEVEL_OBJECT* gunCreateFloorGunAt(ROOM* room, const xmathMatrix* matrix, const char* modelName) {
  if (!room || !matrix || !modelName) return nullptr;
  MODEL* model = Mission_GetModel(modelName, 2, 1);
  if (!model) return nullptr;
  LEVEL_OBJECT* gun = levelObjectCreate(gMissionScene, model, matrix, 0, room->id, 0x58);
  if (!gun) return nullptr;
  levelObjectSetUpdateFunction(gun, gunFloorGunUpdate);
  gun->sceneObject->flags |= 0x200000 | 0x8000;
  FLOOR_GUN* f = static_cast<FLOOR_GUN*>(std::calloc(1, sizeof(FLOOR_GUN)));
  *f = FLOOR_GUN{};
  gun->kindData = f;
  levelObjectSetCameraCollidable(gun, 1);
  gunFloorGunIdle(f);
  f->muzzleBone = 1;
  f->animId = int32_t(objectStartCustomAnimation(gun->sceneObject, gunFloorGunBoneCallback, 0, 8));
  void* character = nullptr;
  // If no player record is found the controller starts without a target; gunFloorGunUpdate sets
  // one when it begins to track.
  suppFindPlayerRecord(&character);
  // Range 20, given up after 5 s out of reach, 0.8 s of sight before firing, of which the laser
  // sight takes 0.4 s to close in.
  gunInitTurretController(&f->controller, character, 20.0f, 5.0f, 0.8f, 0.4f, 0.3f);
  gunInitTurretJoints(&gun->sceneObject->placement[0], &f->controller.yawJoint, &f->controller.pitchJoint, 0.5f, 0.5f,
                      0.5f);
  f->fastYawMax = 3.0f, f->fastYawRate = 9.0f;
  // The controller set-up above clears its burst timer, so this must follow it; the weapon record
  // then replaces the timing.
  gunInitBurstTimer(&f->controller.burst, 10000, 3, 0.45f, 0.45f);
  gunSetBurstTimerFromDef(&f->controller.burst, Weapon_FindRecord("Void_Floor_Gun"));
  return gun;
}

LEVEL_OBJECT* gunCreateFloorGun(ROOM* room, const void* item, const char* modelName) {
  xmathMatrix m;
  if (!missionObjectMatrix(item, &m)) return nullptr;
  // A matrix with an infinite or undefined number would spoil every position worked out from it,
  // so no gun is made.
  for (float v : m.m)
    if (!std::isfinite(v)) return nullptr;
  return gunCreateFloorGunAt(room, &m, modelName);
}

// Turns the gun first, then refreshes the muzzle matrix, then looks for the player. Tracking
// therefore aims and fires from the matrix of the previous update.
void gunFloorGunUpdate(LEVEL_OBJECT* gun) {
  FLOOR_GUN* f = static_cast<FLOOR_GUN*>(gun->kindData);
  if (!f || !gun->sceneObject) return;
  TURRET_CONTROLLER& c = f->controller;
  const uint32_t state = f->gunWord & 0x1F;
  if (state == FLOOR_GUN_IDLE) {
    // The distance of 100 is handed in afresh each frame, so it is never used up and the gun keeps
    // turning the same way.
    const float step = xmathMoveTowards(&c.yawJoint.speed, 100.0f, c.yawJoint.maxSpeed, c.yawJoint.accel, gFrameTime,
                                        nullptr);
    // While the hero stands still the step is worked out but not added, so the sweep pauses.
    if (!heroStandsStill()) c.yawJoint.current += step;
  } else if (state == FLOOR_GUN_TRACKING) {
    gunFloorGunTrack(gun, f);
  }
  wrap_angle_2pi(&c.yawJoint.current);
  wrap_angle_2pi(&c.pitchJoint.current);
  const xmathVector offset{0, -0.7f, 1.6f};
  gunGetBoneWorldMatrix(gun->sceneObject, f->muzzleBone, &offset, &f->muzzleMatrix);
  ROOM* room = roomGet(levelObjectRoom(gun));
  if (room && room->sceneObject && room->sceneObject->seenByCameras) {
    // The tilt below goes into a copy, because firing and the sight test read muzzleMatrix itself.
    f->coneMatrix = f->muzzleMatrix;
    xmathRotateMatrixAboutOwnAxis(&f->coneMatrix, 0.68f, 0);
    roomQueueViewConeDraw(&f->coneMatrix, 0.09f, 8.5f, 0.8f);
  }
  // Runs in every state. A shot made ready here is taken by the tracking of the next update.
  gunBurstTimerReady(&c.burst);
  if (((f->gunWord & FLOOR_GUN_WATCHING) || gAlarmLevel == 3) && (f->gunWord & 0x1F) != FLOOR_GUN_TRACKING &&
      gPlayerLevelObject) {
    const xmathVector muzzle = translationOf(f->muzzleMatrix);
    bool found = false;
    GUN_MUZZLE sight;
    sight.matrix = f->muzzleMatrix;
    // The same sizes as the drawn cone, though passed there as width, length, height. Change both
    // together, or players will be seen outside the cone they are shown.
    sight.viewWidth = 0.09f, sight.viewHeight = 0.8f, sight.viewLength = 8.5f;
    if (voidArenaCanSeeTarget(gun, gPlayerLevelObject, gPlayerRoom, &sight)) {
      LOS_SIGHT_RESULT r;
      // Lying in the cone is not enough; nothing may block the line to the player.
      losCanSee(gun, &muzzle, levelObjectRoom(gun), gPlayerLevelObject, nullptr, &r, 0.05f, gun, 1);
      found = r.visible != 0;
    }
    // At alarm level 3 it is enough that the player is in the gun's room, seen or not.
    if (!found) found = gAlarmLevel == 3 && levelObjectRoom(gun) == gPlayerRoom;
    if (found) {
      Mission_SetAlarmLevel(gPlayerLevelObject, 3, nullptr, levelObjectRoom(gun));
      // Clearing the watching flag together with the state change leaves gunFloorGunIdle to set it
      // again once the target is lost.
      f->gunWord = (f->gunWord & ~(0x1Fu | FLOOR_GUN_WATCHING)) | FLOOR_GUN_TRACKING;
      gunSetTurretTarget(&c, gPlayerLevelObject->missionEntry);
    }
  }
}

// ---------------------------------------------------------------- script operations

MISSION_TURRET* gunMissionTurretOf(LEVEL_OBJECT* turret) {
  // The cast is not checked against the kind, so pass only objects known to carry a
  // MISSION_TURRET.
  return turret ? static_cast<MISSION_TURRET*>(turret->kindData) : nullptr;
}

// There is no distance limit: the nearest sentry gun still in play is returned however far away it
// is, and null only when there is none.
LEVEL_OBJECT* gunFindNearestGun(const xmathVector* point) {
  LEVEL_OBJECT* best = nullptr;
  float bestD = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->kind != SENTRY_GUN_KIND || (o->linkWord & LOBJ_LINK_DESTROYED) || !o->sceneObject) continue;
    const float d = len(sub(positionOf(o), *point));
    if (!best || d < bestD) best = o, bestD = d;
  }
  return best;
}

namespace {
struct NEAR_TURRETS {
  LEVEL_OBJECT* type12 = nullptr;
  LEVEL_OBJECT* kind28 = nullptr;
  LEVEL_OBJECT* type11 = nullptr;
};
// Each search reaches 10 units and may leave its entry null; a null point leaves all three empty.
NEAR_TURRETS nearTurrets(LEVEL_GROUP* group, const xmathVector* point) {
  NEAR_TURRETS t;
  if (!point) return t;
  t.type12 = Mission_FindGPIObject(group, point, 12, 10.0f);
  t.kind28 = levelObjectFindNearestOfKind(point, MISSION_TURRET_KIND, 10.0f);
  t.type11 = Mission_FindGPIObject(group, point, 11, 10.0f);
  return t;
}
// Calls f for the turrets that were found and skips empty entries, so callers need no null tests.
template <typename F>
void eachTurret(const NEAR_TURRETS& t, F f) {
  for (LEVEL_OBJECT* o : {t.type12, t.kind28, t.type11})
    if (MISSION_TURRET* m = gunMissionTurretOf(o)) f(o, m);
}
// Only the lowest bit of the switch counts: 1 sets the bit, while 0 and 2 clear it.
uint32_t withBit5(uint32_t w, int32_t on) { return (w & ~0x20u) | ((on & 1) ? 0x20u : 0u); }
}  // namespace

void gunSetGunState(LEVEL_GROUP* group, const xmathVector* point, int32_t targetsPlayer, int32_t retract,
                    int32_t enable) {
  if (!point) return;
  if (LEVEL_OBJECT* gun = gunFindNearestGun(point)) {
    SENTRY_GUN* g = gunSentryOf(gun);
    if (g) {
      // The old target may be of the wrong sort after the switch; clearing it makes gunFindTarget
      // choose again.
      g->target = nullptr;
      g->gunFlags = uint16_t((g->gunFlags & ~SENTRY_TARGETS_PLAYER) | ((targetsPlayer & 1) ? SENTRY_TARGETS_PLAYER : 0));
      if (retract) gunRetract(gun);
    }
  }
  const NEAR_TURRETS t = nearTurrets(group, point);
  for (LEVEL_OBJECT* o : {t.type12, t.kind28}) {
    MISSION_TURRET* m = gunMissionTurretOf(o);
    if (!m) continue;
    m->modeWord = withBit5(m->modeWord, targetsPlayer);
    if (retract) m3PlayerTurretSwitchOff(o, enable);
  }
  // Here the retract switch works the other way round: it makes this turret mannable, and leaving
  // it off takes that away.
  if (t.type11 && gunMissionTurretOf(t.type11)) {
    if (retract) m3PlayerTurretSetMannable(t.type11);
    else m3PlayerTurretClearMannable(t.type11);
  }
}

void gunSetViewCone(LEVEL_GROUP* group, const xmathVector* point, float width, float height, float length,
                    float pitchStep) {
  eachTurret(nearTurrets(group, point), [&](LEVEL_OBJECT*, MISSION_TURRET* m) {
    m->muzzle.viewWidth = width, m->muzzle.viewHeight = height, m->muzzle.viewLength = length;
    // The step adds up over calls: two calls with 0.1 raise the base pitch by 0.2, while pitchStep
    // stays at 0.1. The joint jumps to the new base at once.
    m->controller.basePitch += pitchStep;
    m->controller.pitchJoint.current = m->controller.basePitch;
    m->controller.pitchStep = pitchStep;
  });
}

void gunSetAimLimits(LEVEL_GROUP* group, const xmathVector* point, float yawMin, float yawMax, float pitchMin,
                     float pitchMax) {
  eachTurret(nearTurrets(group, point), [&](LEVEL_OBJECT*, MISSION_TURRET* m) {
    TURRET_CONTROLLER& c = m->controller;
    // Centre and base pitch are passed back unchanged, so only the limits differ; the call also
    // switches limiting on.
    gunSetTurretSweep(&c, c.limitCentre, yawMin, yawMax, c.basePitch, pitchMin, pitchMax);
  });
}

void gunSetJointSpeeds(LEVEL_GROUP* group, const xmathVector* point, float maxSpeed, float accel, float decel) {
  eachTurret(nearTurrets(group, point), [&](LEVEL_OBJECT*, MISSION_TURRET* m) {
    for (TURRET_JOINT* j : {&m->controller.yawJoint, &m->controller.pitchJoint})
      j->maxSpeed = maxSpeed, j->accel = accel, j->decel = decel;
  });
}

void gunSetBasePitch(LEVEL_GROUP*, const xmathVector* point, float pitch) {
  if (!point) return;
  MISSION_TURRET* m = gunMissionTurretOf(levelObjectFindNearestOfKind(point, MISSION_TURRET_KIND, 10.0f));
  if (!m) return;
  TURRET_CONTROLLER& c = m->controller;
  // The limits move by the same amount, so the range around the base keeps its shape. A base of
  // 0.1 with limits -0.2 and 0.4, set to 0.3, ends with limits 0 and 0.6.
  const float d = pitch - c.basePitch;
  c.basePitch += d, c.pitchMin += d, c.pitchMax += d;
}

void gunSetTargetNear(LEVEL_GROUP* group, const xmathVector* point, const void* target, int32_t aimNow, int32_t) {
  const NEAR_TURRETS t = nearTurrets(group, point);
  for (LEVEL_OBJECT* o : {t.kind28, t.type12}) {
    MISSION_TURRET* m = gunMissionTurretOf(o);
    // Turrets in mode 5 keep the target they have.
    if (m && (m->modeWord & 0x1F) != 5) gunSetMissionTurretTarget(o, m, target, aimNow);
  }
}

void gunSetMissionTurretTarget(LEVEL_OBJECT* turret, MISSION_TURRET* record, const void* target, int32_t aimNow) {
  if (!record) return;
  // The target is held in the record and in its controller; both must change together, and before
  // the aim and the choice of state below.
  record->target = target;
  record->controller.target = target;
  if (aimNow) m3TurretAimAtTarget(turret, record);
  m3FloorGunPickState(turret, record);
}

uint32_t gunCheckTargetAndRaiseAlarm(LEVEL_OBJECT* turret, const void* target, const GUN_MUZZLE* muzzle,
                                     int32_t level) {
  if (!target) return 0;
  // Once an alarm is on, the answer is yes without a sight test, even for a waypoint or a target
  // that is gone. The order of these tests matters.
  if (gAlarmLevel > 0) return 1;
  if (taskIsWaypointRecord(target)) return 0;
  LEVEL_OBJECT* object = targetLevelObject(target);
  if (destroyedOrGone(object) || !muzzle) return 0;
  const uint32_t seen = voidArenaCanSeeTarget(turret, object, levelObjectRoom(object), muzzle);
  // Without a turret there is no room to name, so -1 is passed.
  if (seen) Mission_SetAlarmLevel(object, level, nullptr, turret ? levelObjectRoom(turret) : -1);
  return seen;
}

void gunSuspendGameCamera() { inputSetStickAngleFilter(nullptr); }
// Puts back the game camera's own filter, not whichever one was set before gunSuspendGameCamera.
void gunRestoreGameCamera() { inputSetStickAngleFilter(gameCamStickAngleToTurn); }

namespace {
// Returns the height of the next line, 12 further down, so calls can be chained. Text beyond 95
// characters is cut off.
int32_t printLine(const char* format, float value, int32_t y) {
  char text[96];
  std::snprintf(text, sizeof text, format, double(value));
  PrintX(text, 40, y, 0, gCurrentCamera);
  return y + 12;
}
int32_t printCone(const GUN_MUZZLE& m, float axis, int32_t y) {
  y = printLine("FOV: Width:   %f", m.viewWidth, y);
  y = printLine("FOV: Height:   %f", m.viewHeight, y);
  y = printLine("FOV: Length:   %f", m.viewLength, y);
  return printLine("Axis Pitch:   %f", axis, y);
}
int32_t printController(const TURRET_CONTROLLER& c, int32_t y) {
  y = printLine("HDG MIN:   %f", c.yawMin, y + 12);
  y = printLine("HDG MAX:   %f", c.yawMax, y);
  y = printLine("PITCH MIN:   %f", c.pitchMin, y);
  y = printLine("PITCH MAX:   %f", c.pitchMax, y);
  y = printLine(" Move Max Speed:   %f", c.yawJoint.maxSpeed, y + 12);
  y = printLine(" Move Accel:   %f", c.yawJoint.accel, y);
  y = printLine(" Move Decel:   %f", c.yawJoint.decel, y);
  return printLine(" Barrel Pitch:   %f", c.basePitch, y + 12);
}
}  // namespace

void gunDrawNearestGunsData() {
  PrintSetFont(117);
  PrintSetColourRGB(0xFFFFFF);
  PrintSetScale(0.6f, 0.6f);
  const NEAR_TURRETS t = nearTurrets(Mission_GetRoomLevelGroup(gPlayerRoom), &gPlayerPosition);
  if (MISSION_TURRET* m = gunMissionTurretOf(t.type12)) {
    printController(m->controller, printCone(m->muzzle, m->controller.pitchStep, 42));
    return;
  }
  int32_t y = 42;
  // One block takes 180 units of height, so with both turrets present the second starts at 42 +
  // 180 + 12 = 234.
  if (MISSION_TURRET* m = gunMissionTurretOf(t.type11)) y = printController(m->controller, printCone(m->muzzle, 0, y)) + 12;
  if (MISSION_TURRET* m = gunMissionTurretOf(t.kind28)) printController(m->controller, printCone(m->muzzle, 0, y));
}

void gunDrawSparkStreaks(const xmathVector* from, const xmathVector* to, int32_t count) {
  if (!gCurrentCamera || !from || !to || count <= 0) return;
  const xmathVector4 at{{from->x, from->y, from->z}, 1.0f};
  if (primsVertexRoom() < uint32_t(4 * count)) return;
  PRIM_BLOCK* b = primsOpen(gCurrentCamera, &at, 0);
  if (!b) return;
  primsSetBlend(b, 1);
  primsSetTextureFromVRAMTGA(b, 56);
  const uint32_t colour = rgba(255, 192, 0, 255);
  const xmathVector d = unit(sub(*to, *from));
  static const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  for (int32_t i = 0; i < count; ++i) {
    const float f = 0.001f * float(effectsRandom() % 1000);
    xmathVector w{0, 0, 0};
    // Crossing the line with a random vector gives a random sideways direction. A vector almost
    // parallel to the line gives next to nothing and is drawn again, up to 64 times.
    for (int tries = 0; tries < 64 && len(w) < 0.0001f; ++tries) {
      const xmathVector r{0.002f * float(effectsRandom() % 1000) - 1, 0.002f * float(effectsRandom() % 1000) - 1,
                          0.002f * float(effectsRandom() % 1000) - 1};
      xmathCrossProduct(&d, &r, &w);
    }
    // When both ends are the same point the direction is zero and no try can succeed, so the
    // streak is skipped.
    if (len(w) < 0.0001f) continue;
    w = scale(unit(w), 0.05f);
    const xmathVector p = add(*from, scale(sub(*to, *from), f));
    // Each streak runs 3 units on from its random start, so one that starts near the end goes past
    // it.
    const xmathVector q[4] = {p, add(p, w), add(p, scale(d, 3)), add(add(p, scale(d, 3)), w)};
    float pos[12];
    for (int k = 0; k < 4; ++k) pos[3 * k] = q[k].x, pos[3 * k + 1] = q[k].y, pos[3 * k + 2] = q[k].z;
    primsAddPrimCopyTextured(b, 4, pos, uv, &colour, 0);
  }
  primsClose(b);
}
