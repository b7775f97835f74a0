// Tripwires.
#include "level/tripwire.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/harekfightneeds.h"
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
#include "render/camera.h"
#include "sound/sndemit.h"

SNDSCRIPT_INSTRUCTION* gTripwireAlarmSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gTripwireSwitchSFX = nullptr;

namespace {
TRIPWIRE* gPool = nullptr;

constexpr int32_t kTriggerPlayerDetected = 17;

int64_t ownerMissionObject(const void* owner) {
  const int64_t at = missionOffsetOf(gMissionRoot, owner);
  if (at < 0) return -1;
  const int64_t mo = missionPointer(gMissionRoot, uint32_t(at) + 8);
  return missionIndexOf(gMissionRoot, MT_OBJECT, mo) >= 0 ? mo : -1;
}
const char* ownerName(const void* owner) {
  const int64_t at = missionOffsetOf(gMissionRoot, owner);
  const char* n = at >= 0 ? missionText(gMissionRoot, uint32_t(at)) : nullptr;
  return n ? n : "?";
}

TRIPWIRE* take() {
  if (!gPool) gPool = new TRIPWIRE[TRIPWIRE_POOL_SIZE];
  if (!gPool) return nullptr;
  for (int32_t i = 0; i < TRIPWIRE_POOL_SIZE; ++i) {
    TRIPWIRE& t = gPool[i];
    if (t.flags & TRIPWIRE_USED) continue;
    t = TRIPWIRE{};
    t.flags = TRIPWIRE_USED;
    t.recheckDelay = 0;
    t.lastHit = -1.0f;
    return &t;
  }
  return nullptr;
}

// The wall hit from p along the direction out to 30: the room geometry's first hit, or an object
// hit nearer to p.
bool wallHit(int32_t room, const xmathVector& p, const xmathVector& dir, xmathVector* out) {
  const xmathVector far{p.x + dir.x * 30.0f, p.y + dir.y * 30.0f, p.z + dir.z * 30.0f};
  const LOS_RESULT* g = losTestRoomGeometry(&p, room, &far, nullptr, 0.0f, 0);
  bool found = false;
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

void breakBeam(TRIPWIRE& t, LEVEL_OBJECT* o) {
  if (gTripwireAlarmSFX) sndemit_play_object_soundscript(o, gTripwireAlarmSFX, 0.0f, __FILE__, __LINE__);
  const int64_t mo = ownerMissionObject(t.owner);
  scriptClearTriggerResult(&gScriptExecutor);
  scriptFireTrigger(&gScriptExecutor, kTriggerPlayerDetected, mo >= 0 ? missionAddress(gMissionRoot, mo) : nullptr);
  Mission_SetAlarmLevel(o, 3, nullptr, levelObjectRoom(o));
  pickupApplyDamage(o, nullptr, 20.0f, 5.0f);
  lightningElectrocute(o, 2.0f);
  t.recheckDelay = 2.0f;
}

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
  t->centre = {(t->start.x + t->end.x) * 0.5f, (t->start.y + t->end.y) * 0.5f, (t->start.z + t->end.z) * 0.5f};
  t->halfLength = xmathDistance(&t->start, &t->end) * 0.5f;
  t->rooms[0] = room;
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

void tripwireTestObject(LEVEL_OBJECT* o, ROOM* room) {
  if (gUnlockAllDoors || !gPool || !o || !room) return;
  for (int32_t i = 0; i < TRIPWIRE_POOL_SIZE; ++i) {
    TRIPWIRE& t = gPool[i];
    if (!(t.flags & TRIPWIRE_USED) || t.recheckDelay != 0.0f) continue;
    if (t.rooms[0] != room && !(tripwireRoomCount(&t) == 2 && t.rooms[1] == room)) continue;
    const LOS_OBJECT_HIT* h = losTestSegmentAgainstObject(o, &t.start, &t.end, 0.0f, 0, 0, nullptr, 0.0f);
    if (!h->hit) {
      xmathVector p{0, 0, 0};
      if (o->sceneObject) p = useful_translation(o->sceneObject->placement[gMatrixBuffer & 1]);
      const xmathVector d{p.x - t.centre.x, p.y - t.centre.y, p.z - t.centre.z};
      const float beyond = approx_vector_length(d) - t.halfLength;
      t.recheckDelay = float(collisionGetRecheckDelay(beyond * beyond)) / 60.0f;
      continue;
    }
    breakBeam(t, o);
    t.lastHit = gWorldTime;
  }
}

void tripwireTestPlayer(LEVEL_OBJECT* o, int32_t room) { tripwireTestObject(o, roomGet(room)); }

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
        SMOOTH_VALUE s;
        s.value = t.sweepHeight;
        s.speed = t.sweepSpeed;
        s.maxSpeed = t.sweepRate;
        s.accel = t.sweepRate;
        aiSmoothStepValue(&s, t.sweepTarget);
        t.sweepHeight = s.value;
        t.sweepSpeed = s.speed;
        t.start.y = t.end.y = t.centre.y = t.sweepHeight;
        if (std::fabs(t.sweepHeight - t.sweepTarget) < 0.01f)
          t.sweepTarget = t.sweepTarget == t.sweepHigh ? t.sweepLow : t.sweepHigh;
      }
    }
    float intensity = 0.0f;
    if (t.flags & TRIPWIRE_SHOWN) intensity = 1.0f;
    else if (t.lastHit >= 0.0f && t.lastHit + 1.0f > gWorldTime) intensity = (gFrameCount & 1) ? 1.0f : 0.0f;
    else if (gSensesVision > 0.0f) intensity = gSensesVision;
    t.drawnIntensity = intensity;
    if (intensity > 0.0f) effectsDrawLaserBeam(&t.start, &t.end, intensity);
  }
}

void tripwireDraw() { tripwireUpdateAll(); }

void tripwireRemoveForGroup(LEVEL_GROUP* group) {
  for (int32_t i = 0; gPool && i < TRIPWIRE_POOL_SIZE; ++i)
    if ((gPool[i].flags & TRIPWIRE_USED) && inGroup(gPool[i].rooms[0], group)) gPool[i] = TRIPWIRE{};
}

void tripwireClearPool() {
  for (int32_t i = 0; gPool && i < TRIPWIRE_POOL_SIZE; ++i) gPool[i] = TRIPWIRE{};
}

void tripwireFreePool() {
  delete[] gPool;
  gPool = nullptr;
}
