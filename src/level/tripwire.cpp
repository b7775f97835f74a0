// Tripwires.
#include "level/tripwire.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/harekfightneeds.h"
#include "ai/weapons.h"
#include "collision/collide.h"
#include "collision/los.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "psys/bodyfire.h"
#include "psys/effects.h"
#include "psys/lightning.h"
#include "render/camera.h"
#include "render/model.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Runs two kinds of damaging beam: wires stretched between walls, and columns whose beam circles a
// level object. tripwireCreate casts rays both ways from the owner's object to find the ends and
// claims a pool record, which later calls look up by owner pointer. tripwireTestObject breaks the
// beams an object crosses, while tripwireUpdateAll runs their shared timers down, moves sweeping
// beams and draws the visible ones. A column keeps its record on the level object itself, and the
// object's update, post-update and destroy hooks move, draw and silence it. laserColumnSetUp must
// come before laserColumnSwitch, which does nothing without a record.
SNDSCRIPT_INSTRUCTION* gTripwireAlarmSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gTripwireSwitchSFX = nullptr;

namespace {
// Null until the first wire is made and again after tripwireFreePool, so each walk over the pool
// tests it first.
TRIPWIRE* gPool = nullptr;

constexpr int32_t kTriggerPlayerDetected = 17;

// Finds the object through the pointer stored 8 bytes into the owner's mission record. Answers the
// object's offset in the mission data, or -1 when the owner lies outside that data or the pointer
// does not lead into the object table.
int64_t ownerMissionObject(const void* owner) {
  const int64_t at = missionOffsetOf(gMissionRoot, owner);
  if (at < 0) return -1;
  const int64_t mo = missionPointer(gMissionRoot, uint32_t(at) + 8);
  return missionIndexOf(gMissionRoot, MT_OBJECT, mo) >= 0 ? mo : -1;
}
// Reads the text at the very start of the owner's record. The "?" fallback keeps a null from
// reaching the %s of the log lines.
const char* ownerName(const void* owner) {
  const int64_t at = missionOffsetOf(gMissionRoot, owner);
  const char* n = at >= 0 ? missionText(gMissionRoot, uint32_t(at)) : nullptr;
  return n ? n : "?";
}

// Claims the first free record, making the pool on first use. The record is reset before it is
// marked used, so nothing of an earlier wire carries over. Null means every record is taken.
TRIPWIRE* take() {
  if (!gPool) gPool = new TRIPWIRE[TRIPWIRE_POOL_SIZE];
  if (!gPool) return nullptr;
  for (int32_t i = 0; i < TRIPWIRE_POOL_SIZE; ++i) {
    TRIPWIRE& t = gPool[i];
    if (t.flags & TRIPWIRE_USED) continue;
    t = TRIPWIRE{};
    t.flags = TRIPWIRE_USED;
    t.recheckDelay = 0;
    // Negative means never hit. The draw code tests for zero or more, so a hit at world time 0
    // still counts.
    t.lastHit = -1.0f;
    return &t;
  }
  return nullptr;
}

// The wall hit from p along the direction out to 30: the room geometry's first hit, or an object
// hit nearer to p.
bool wallHit(int32_t room, const xmathVector& p, const xmathVector& dir, xmathVector* out) {
  // The reach is 30 times the length of dir, which is not normalised here; a unit axis gives 30
  // units.
  const xmathVector far{p.x + dir.x * 30.0f, p.y + dir.y * 30.0f, p.z + dir.z * 30.0f};
  const LOS_RESULT* g = losTestRoomGeometry(&p, room, &far, nullptr, 0.0f, 0);
  bool found = false;
  // Stays huge when the geometry gives no hit, so an object hit at whatever distance is then
  // accepted. With a wall at 12 and an object at 5, the object's point replaces the wall's.
  float best = 1e30f;
  if (g->code != LOS_CLEAR && g->hitPoint) {
    *out = *g->hitPoint;
    best = xmathDistance(out, &p);
    found = true;
  }
  const LOS_OBJECT_HIT* h = losFindNearestObjectHit(nullptr, nullptr, room, &p, &far, 0, 0.1f);
  if (h->hit && xmathDistance(&h->point, &p) < best) {
    *out = h->point;
    found = true;
  }
  return found;
}

// The consequences of a crossing, all applied to the object that crossed. The two-second delay set
// last keeps tripwireTestObject from firing again each frame while the object stands in the beam.
void breakBeam(TRIPWIRE& t, LEVEL_OBJECT* o) {
  if (gTripwireAlarmSFX) sndemit_play_object_soundscript(o, gTripwireAlarmSFX, 0.0f, __FILE__, __LINE__);
  const int64_t mo = ownerMissionObject(t.owner);
  scriptClearTriggerResult(&gScriptExecutor);
  // The trigger fires even when the owner has no mission object; it then carries a null address.
  scriptFireTrigger(&gScriptExecutor, kTriggerPlayerDetected, mo >= 0 ? missionAddress(gMissionRoot, mo) : nullptr);
  Mission_SetAlarmLevel(o, 3, nullptr, levelObjectRoom(o));
  pickupApplyDamage(o, nullptr, 20.0f, 5.0f);
  lightningElectrocute(o, 2.0f);
  t.recheckDelay = 2.0f;
}

// A missing room, or a room without a group, matches every group, so tripwireRemoveForGroup clears
// such wires whichever group it is given.
bool inGroup(const ROOM* room, const LEVEL_GROUP* group) {
  if (!room) return true;
  const LEVEL_GROUP* g = room->levelGroup;
  return !g || g == group;
}
}  // namespace

TRIPWIRE* tripwirePool() { return gPool; }
int32_t tripwireCount() {
  int32_t n = 0;
  for (int32_t i = 0; gPool && i < TRIPWIRE_POOL_SIZE; ++i) n += (gPool[i].flags & TRIPWIRE_USED) ? 1 : 0;
  return n;
}

// Nothing is claimed from the pool until both rays have found a wall, so a failed setup uses up no
// record. Each failure is logged and leaves no wire behind.
void tripwireCreate(const void* owner, float insetStart, float insetEnd) {
  const int64_t mo = ownerMissionObject(owner);
  if (mo < 0) {
    plat_debug_printf("Tripwire: %s,  Can't setup ray\n", ownerName(owner));
    return;
  }
  const uint32_t m = uint32_t(mo);
  const xmathVector p{missionF32(gMissionRoot, m + 48), missionF32(gMissionRoot, m + 52), missionF32(gMissionRoot, m + 56)};
  xmathVector z{missionF32(gMissionRoot, m + 32), missionF32(gMissionRoot, m + 36), missionF32(gMissionRoot, m + 40)};
  const int32_t roomId = missionI32(gMissionRoot, m + 64);
  ROOM* room = roomGet(roomId);
  const float zl = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
  xmathVector forward, backward;
  // Written as a negated comparison so that a NaN length is refused along with a zero one. The
  // second ray runs along the reversed axis.
  if (!room || !(zl > 0.0f) || !wallHit(roomId, p, z, &forward) ||
      !wallHit(roomId, p, xmathVector{-z.x, -z.y, -z.z}, &backward)) {
    plat_debug_printf("Tripwire: %s,  Can't setup ray\n", ownerName(owner));
    return;
  }
  TRIPWIRE* t = take();
  if (!t) {
    plat_debug_printf("Too many trip w\n");
    return;
  }
  t->owner = owner;
  // Both ends are moved in from the walls, towards the owner.
  t->start = {forward.x - insetStart * z.x, forward.y - insetStart * z.y, forward.z - insetStart * z.z};
  t->end = {backward.x + insetEnd * z.x, backward.y + insetEnd * z.y, backward.z + insetEnd * z.z};
  // The centre is the middle of the beam, not the owner's position. With the owner at 0 on a unit
  // axis, walls at 10 and -6 and insets of 1, the ends are 9 and -5, the centre 2 and the half
  // length 7.
  t->centre = {(t->start.x + t->end.x) * 0.5f, (t->start.y + t->end.y) * 0.5f, (t->start.z + t->end.z) * 0.5f};
  t->halfLength = xmathDistance(&t->start, &t->end) * 0.5f;
  t->rooms[0] = room;
  // Bits 2 to 17 hold the number of rooms, so one room is stored as 4 and two as 8. The mask
  // clears the old count and leaves the other flags alone.
  t->flags = (t->flags & ~(0xFFFFu << 2)) | (1u << 2);
  // The opening of the room nearest the beam's centre, when it lies within the half length,
  // brings the room behind it.
  PORTAL* nearest = nullptr;
  float best = 1e30f;
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* q = room->portals[i];
    if (!q) continue;
    const float d = xmathDistance(&q->centre, &t->centre);
    if (d < best) best = d, nearest = q;
  }
  // Continuing that example, an opening 6 from the centre adds its far room and one 8 away does
  // not. Only the single nearest opening is considered, so a wire is tested in two rooms at most.
  if (nearest && best < t->halfLength) {
    const int32_t other = portalFarRoomId(nearest, room->id);
    if (ROOM* r2 = other >= 0 ? roomGet(other) : nullptr) {
      t->rooms[1] = r2;
      t->flags = (t->flags & ~(0xFFFFu << 2)) | (2u << 2);
    }
  }
}

TRIPWIRE* tripwireFindByOwner(const void* owner) {
  for (int32_t i = 0; gPool && i < TRIPWIRE_POOL_SIZE; ++i)
    if ((gPool[i].flags & TRIPWIRE_USED) && gPool[i].owner == owner) return &gPool[i];
  return nullptr;
}

void tripwireRemoveOwned(const void* owner) {
  for (int32_t i = 0; gPool && i < TRIPWIRE_POOL_SIZE; ++i)
    if ((gPool[i].flags & TRIPWIRE_USED) && gPool[i].owner == owner) gPool[i] = TRIPWIRE{};
}

// Applies to every wire of the owner. The switch sound plays once per call, whether or not a wire
// matched.
void tripwireSetShown(const void* owner, int32_t shown) {
  for (int32_t i = 0; gPool && i < TRIPWIRE_POOL_SIZE; ++i) {
    TRIPWIRE& t = gPool[i];
    if (!(t.flags & TRIPWIRE_USED) || t.owner != owner) continue;
    if (shown) t.flags |= TRIPWIRE_SHOWN;
    else t.flags &= ~TRIPWIRE_SHOWN;
  }
  if (gTripwireSwitchSFX) sndemit_play_global_soundscript(nullptr, gTripwireSwitchSFX, 1.0f, __FILE__, __LINE__);
}
void tripwiresShow(const void* owner) { tripwireSetShown(owner, 1); }
void tripwiresHide(const void* owner) { tripwireSetShown(owner, 0); }

// Starts the first wire of this owner moving up and down from its present height; answers 0 when
// there is none. A start at y 1 with height 2 sweeps between 1 and 3, heading up first.
int32_t tripwireSetSweep(const void* owner, float height, float period) {
  TRIPWIRE* t = tripwireFindByOwner(owner);
  if (!t) return 0;
  t->sweepLow = t->start.y;
  t->sweepHigh = t->sweepLow + height;
  t->sweepTarget = t->sweepHigh;
  t->sweepHeight = t->sweepLow;
  t->sweepPeriod = period > 0.0f ? uint32_t(period) : 0u;
  t->sweepRate = 3.0f * period;
  t->sweepSpeed = 0;
  t->flags |= TRIPWIRE_SWEEPING;
  return 1;
}

// Tests one object against the wires of the given room, and does nothing while gUnlockAllDoors is
// set. Only wires whose delay has run out exactly to zero are tested, which is why
// tripwireUpdateAll clamps the delay there.
void tripwireTestObject(LEVEL_OBJECT* o, ROOM* room) {
  if (gUnlockAllDoors || !gPool || !o || !room) return;
  for (int32_t i = 0; i < TRIPWIRE_POOL_SIZE; ++i) {
    TRIPWIRE& t = gPool[i];
    if (!(t.flags & TRIPWIRE_USED) || t.recheckDelay != 0.0f) continue;
    // The second room is compared only when the stored count is 2.
    if (t.rooms[0] != room && !(tripwireRoomCount(&t) == 2 && t.rooms[1] == room)) continue;
    const LOS_OBJECT_HIT* h = losTestSegmentAgainstObject(o, &t.start, &t.end, 0.0f, 0, 0, nullptr, 0.0f);
    if (!h->hit) {
      xmathVector p{0, 0, 0};
      if (o->sceneObject) p = useful_translation(o->sceneObject->placement[gMatrixBuffer & 1]);
      const xmathVector d{p.x - t.centre.x, p.y - t.centre.y, p.z - t.centre.z};
      // Distance from the object to the beam's centre, less the half length: an object 10 away
      // from a wire of half length 7 gives 3, passed on as 9.
      const float beyond = approx_vector_length(d) - t.halfLength;
      // The answer is taken as sixtieths of a second, so 30 becomes half a second. The delay
      // belongs to the wire, so it also holds off tests of other objects until it ends.
      t.recheckDelay = float(collisionGetRecheckDelay(beyond * beyond)) / 60.0f;
      continue;
    }
    breakBeam(t, o);
    t.lastHit = gWorldTime;
  }
}

void tripwireTestPlayer(LEVEL_OBJECT* o, int32_t room) { tripwireTestObject(o, roomGet(room)); }

// A pause freezes the delays and the sweep, but the beams are still drawn.
void tripwireUpdateAll() {
  for (int32_t i = 0; gPool && i < TRIPWIRE_POOL_SIZE; ++i) {
    TRIPWIRE& t = gPool[i];
    if (!(t.flags & TRIPWIRE_USED)) continue;
    if (!gGamePaused) {
      if (t.recheckDelay > 0.0f) {
        t.recheckDelay -= gFrameTime;
        if (t.recheckDelay < 0.0f) t.recheckDelay = 0.0f;
      }
      if (t.flags & TRIPWIRE_SWEEPING) {
        // Rebuilt each frame from the wire's stored height and speed, then written back, so the
        // motion carries on smoothly between frames.
        SMOOTH_VALUE s;
        s.value = t.sweepHeight;
        s.speed = t.sweepSpeed;
        s.maxSpeed = t.sweepRate;
        s.accel = t.sweepRate;
        aiSmoothStepValue(&s, t.sweepTarget);
        t.sweepHeight = s.value;
        t.sweepSpeed = s.speed;
        // Both ends and the centre take the same height, so a sweeping beam is level even if it
        // was set up at a slope. The centre must follow because the recheck distance is measured
        // from it.
        t.start.y = t.end.y = t.centre.y = t.sweepHeight;
        // The smoothed height need not land exactly on its target, so within 0.01 counts as
        // arrived and the beam turns back.
        if (std::fabs(t.sweepHeight - t.sweepTarget) < 0.01f)
          t.sweepTarget = t.sweepTarget == t.sweepHigh ? t.sweepLow : t.sweepHigh;
      }
    }
    float intensity = 0.0f;
    // The first match wins: a shown wire is at full strength, a hidden one blinks on odd frames
    // for a second after a hit, and otherwise it shows as strongly as gSensesVision.
    if (t.flags & TRIPWIRE_SHOWN) intensity = 1.0f;
    else if (t.lastHit >= 0.0f && t.lastHit + 1.0f > gWorldTime) intensity = (gFrameCount & 1) ? 1.0f : 0.0f;
    else if (gSensesVision > 0.0f) intensity = gSensesVision;
    t.drawnIntensity = intensity;
    if (intensity > 0.0f) effectsDrawLaserBeam(&t.start, &t.end, intensity);
  }
}

// This is the whole update, not just drawing. Calling both in one frame would run the delays and
// sweeps twice.
void tripwireDraw() { tripwireUpdateAll(); }

void tripwireRemoveForGroup(LEVEL_GROUP* group) {
  for (int32_t i = 0; gPool && i < TRIPWIRE_POOL_SIZE; ++i)
    if ((gPool[i].flags & TRIPWIRE_USED) && inGroup(gPool[i].rooms[0], group)) gPool[i] = TRIPWIRE{};
}

// Empties the records but keeps the allocation; tripwireFreePool gives the memory back.
void tripwireClearPool() {
  for (int32_t i = 0; gPool && i < TRIPWIRE_POOL_SIZE; ++i) gPool[i] = TRIPWIRE{};
}

void tripwireFreePool() {
  delete[] gPool;
  gPool = nullptr;
}

// ---------------------------------------------------------------- laser columns

SNDSCRIPT_INSTRUCTION* gLaserColumnStartSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gLaserColumnHumSFX = nullptr;

namespace {
constexpr float kTwoPi = 6.2831853f;
// How fast the column's values reach their targets (per second).
constexpr float kHeightRate = 1.0f, kSpeedRate = 2.0f;
constexpr float kBeamThickness = 0.1f, kHitPause = 0.5f, kBurnSeconds = 0.3f;

// Moves by at most rate times the frame time and stops on the target without overshooting. At rate
// 2 and a frame of 0.1, a value of 0 heading for 1 becomes 0.2, and 0.95 becomes 1.
float easeTowards(float value, float target, float rate) {
  const float step = rate * gFrameTime;
  if (value < target) return std::fmin(value + step, target);
  return std::fmax(value - step, target);
}

// The one-shot shake the current camera takes when the hero is burnt (a quarter-second jolt).
constexpr uint32_t kHeroBurntShake = 4;
// Past twice the beam's length, the nearest character is looked for again after the gap over
// this speed (seconds), at most a random 1.2 to 1.5.
constexpr float kRetestSpeed = 11.0f;

// The column must have its record, as c is used unchecked; laserColumnUpdate has made sure of
// that. The pause set at the end stops further burns for half a second.
void laserColumnBurn(LEVEL_OBJECT* column, LEVEL_OBJECT* hit, const xmathVector& at) {
  LASER_COLUMN* c = laserColumnOf(column);
  hit->stateFlags |= 1u << 6;
  pickupApplyDamage(hit, column, c->damage, c->rage);
  WepColl_HitCharacterByCallback(hit, column, &at, nullptr);
  lightningElectrocute(hit, kBurnSeconds);
  if (hit == gPlayerLevelObject && gCurrentCamera) cameraShake(gCurrentCamera, nullptr, 1.0f, kHeroBurntShake);
  ++c->hits;
  c->pause = kHitPause;
}

// The column's model turns by its spin about its own up axis: the bone above its base (a model of
// one bone stands still).
void laserColumnTurnCallback(SCENE_OBJECT* object, ANIM_INSTANCE* instance, uint32_t phase, float) {
  // Acts in phase 1 only, and needs a second bone because the turn is applied to bone 1.
  if (phase != 1 || !instance || !object->levelObject || !object->model || object->model->boneCount() < 2) return;
  const LASER_COLUMN* c = laserColumnOf(object->levelObject);
  if (!c) return;
  xmathMatrix m;
  xmathEulerToRotationMatrix(&m, 0.0f, c->spinAngle, 0.0f);
  xmathQuaternion q;
  xmathMatrixToQuaternion(&m, &q, nullptr);
  objectSetIKBoneOrientationRelative(object, instance, 1, &q);
}

// Motion comes first and runs even while the column is off or paused, so its values can ease to
// zero and the beam's ends stay current. The early returns after that skip only the search for
// someone to burn.
void laserColumnUpdate(LEVEL_OBJECT* o) {
  LASER_COLUMN* c = laserColumnOf(o);
  if (!c || !o->sceneObject) return;
  if (c->on) {
    c->height = easeTowards(c->height, c->heightTarget, kHeightRate);
    c->speed = easeTowards(c->speed, c->speedTarget, kSpeedRate);
    c->spin = easeTowards(c->spin, c->spinTarget, kSpeedRate);
  } else {
    c->height = easeTowards(c->height, 0.0f, kHeightRate);
    c->speed = easeTowards(c->speed, 0.0f, kSpeedRate);
    c->spin = easeTowards(c->spin, 0.0f, kSpeedRate);
  }
  // The beam's angle and the model's spin are separate values with separate targets. Wrapping
  // keeps both within one turn either way, so precision does not fade over a long mission.
  c->angle = std::fmod(c->angle + c->speed * gFrameTime, kTwoPi);
  c->spinAngle = std::fmod(c->spinAngle + c->spin * gFrameTime, kTwoPi);
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  c->beamFrom = {m.m[12] + c->origin.x, m.m[13] + c->origin.y + c->height, m.m[14] + c->origin.z};
  c->beamTo = {c->beamFrom.x + std::cos(c->angle) * c->beamLength, c->beamFrom.y,
               c->beamFrom.z + std::sin(c->angle) * c->beamLength};
  if (c->pause > 0.0f) {
    c->pause -= gFrameTime;
    return;
  }
  if (!c->on || !(c->beamLength > 0.0f)) return;
  if (c->retest > 0.0f) {
    c->retest = std::fmax(0.0f, c->retest - gFrameTime);
    return;
  }
  const int32_t room = levelObjectRoom(o);
  const xmathVector mid{(c->beamFrom.x + c->beamTo.x) * 0.5f, c->beamFrom.y, (c->beamFrom.z + c->beamTo.z) * 0.5f};
  // Negative means no candidate has been measured yet; if it stays so, no wait is set and the
  // search runs again next frame.
  float nearest = -1.0f;
  for (LEVEL_OBJECT* t = gLevelObjectList; t; t = t->next) {
    // Only living, undestroyed objects of class 0 in the column's own room can be burnt.
    if (t == o || t->objClass != 0 || (t->linkWord & LOBJ_LINK_DESTROYED) || t->health <= 0.0f) continue;
    if (levelObjectRoom(t) != room) continue;
    const LOS_OBJECT_HIT* h =
        losTestSegmentAgainstObject(t, &c->beamFrom, &c->beamTo, kBeamThickness, 0, 0, &mid, c->beamLength * 0.5f);
    // The first hit in list order ends the search, so one pass burns one character even if several
    // stand in the beam.
    if (h && h->hit) {
      laserColumnBurn(o, t, h->point);
      return;
    }
    if (t->sceneObject) {
      const xmathMatrix& tm = t->sceneObject->placement[gPrevMatrixBuffer & 1];
      // Measured across the floor only; a difference in height does not count.
      const float d = std::hypot(tm.m[12] - c->beamFrom.x, tm.m[14] - c->beamFrom.z);
      if (nearest < 0.0f || d < nearest) nearest = d;
    }
  }
  // Nobody near: the next look waits for the nearest to cover the gap.
  if (nearest >= 0.0f) {
    const float limit = 1.2f + 0.3f * float(effectsRandom() % 1000) / 1000.0f;
    // With a beam of 3 and the nearest character 17 away, the gap is 17 - 6 = 11, which at speed
    // 11 is a wait of one second.
    c->retest = WepColl_ClampRatio(nearest - 2.0f * c->beamLength, kRetestSpeed, limit);
  }
}

void laserColumnDraw(LEVEL_OBJECT* o) {
  LASER_COLUMN* c = laserColumnOf(o);
  if (c && c->on && c->beamLength > 0.0f) effectsDrawLaserBeam(&c->beamFrom, &c->beamTo, 1.0f);
}

void laserColumnDestroyed(LEVEL_OBJECT* o) {
  LASER_COLUMN* c = laserColumnOf(o);
  if (c && c->hum) {
    sndscript_stop(c->hum, 0);
    c->hum = 0;
  }
}
}  // namespace

// The update function serves as the type mark: kindData is read as a column record only when the
// object runs laserColumnUpdate. Replacing that function makes the other column calls treat the
// object as no column.
LASER_COLUMN* laserColumnOf(const LEVEL_OBJECT* o) {
  return o && o->update == laserColumnUpdate ? static_cast<LASER_COLUMN*>(o->kindData) : nullptr;
}

// Answers true at once for an object that is already a column, so laserColumnSetUp can be called
// repeatedly without losing the running state.
bool laserColumnInit(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return false;
  if (laserColumnOf(o)) return true;
  // Another kind's record is never overwritten; the object is refused instead.
  if (o->kindData) {
    plat_debug_printf("Laser column: %s has a record of its own\n", levelObjectGetName(o));
    return false;
  }
  auto* c = static_cast<LASER_COLUMN*>(std::calloc(1, sizeof(LASER_COLUMN)));
  if (!c) return false;
  *c = LASER_COLUMN{};
  o->kindData = c;
  levelObjectSetUpdateFunction(o, laserColumnUpdate);
  o->postUpdate = laserColumnDraw;
  o->onDestroy = laserColumnDestroyed;
  o->flags &= ~(1u << 30);
  // The beam leaves from the model's first mount point.
  if (o->sceneObject->model && modelMountCount(o->sceneObject->model) > 0) {
    const MODEL_MOUNT mount = modelMount(o->sceneObject->model, 0);
    // A mount with a non-finite offset is ignored and the record keeps its default origin, since a
    // NaN here would spread into both beam ends.
    if (std::isfinite(mount.offset.x) && std::isfinite(mount.offset.y) && std::isfinite(mount.offset.z))
      c->origin = mount.offset;
  }
  c->beamLength = gWeaponTypes[WT_LASER_BEAM].tracerLength * 0.1f;
  c->animId = objectStartCustomAnimation(o->sceneObject, laserColumnTurnCallback, 0, 8);
  return true;
}

// Sets the targets the update eases towards; setHeight and setSpeed make height and speed jump
// there at once. Non-finite values become 0, and a damage that is not positive and finite leaves
// the former one.
void laserColumnSetUp(LEVEL_OBJECT* o, int32_t setHeight, float height, float speed, int32_t setSpeed, float spin,
                      int32_t on, float damage) {
  if (!laserColumnInit(o)) return;
  LASER_COLUMN* c = laserColumnOf(o);
  o->sceneObject->flags |= 0x208000u;
  auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  c->heightTarget = finite(height);
  if (setHeight) c->height = c->heightTarget;
  c->speedTarget = finite(speed);
  if (setSpeed) c->speed = c->speedTarget;
  c->spinTarget = finite(spin);
  if (damage > 0.0f && std::isfinite(damage)) c->damage = damage;
  // Comes last because switching on copies spinTarget into spin.
  laserColumnSwitch(o, on);
}

// Acts only on a change of state, so repeating a call does not replay the start sound.
void laserColumnSwitch(LEVEL_OBJECT* o, int32_t on) {
  LASER_COLUMN* c = laserColumnOf(o);
  if (!c) return;
  if (on && !c->on) {
    if (gLaserColumnStartSFX) sndemit_play_object_soundscript(o, gLaserColumnStartSFX, 0.0f, __FILE__, __LINE__);
    // A zero handle means no hum is playing. Keeping the handle lets switching off or destroying
    // the object stop the sound.
    if (gLaserColumnHumSFX && !c->hum) c->hum = sndemit_play_object_soundscript(o, gLaserColumnHumSFX, 0.0f, __FILE__, __LINE__);
    c->spin = c->spinTarget;
    c->on = 1;
  } else if (!on && c->on) {
    if (gLaserColumnStartSFX) sndemit_play_object_soundscript(o, gLaserColumnStartSFX, 0.0f, __FILE__, __LINE__);
    if (c->hum) sndscript_stop(c->hum, 0);
    c->hum = 0;
    // The spin stops at once, while height and beam speed ease down in laserColumnUpdate.
    c->spin = 0.0f;
    c->on = 0;
  }
}
