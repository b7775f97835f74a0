// The magnetism mission's set pieces: magnetic drops, projectiles and groups, the vortex with its
// debris and soldiers, and the heated objects flung at a point (bosses/m7_misc.h).
#include "bosses/m7_misc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ai/AIMOVE.h"
#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "ai/height.h"
#include "collision/navimove.h"
#include "collision/roomneeds.h"
#include "bosses/bosses.h"
#include "bosses/bossservices.h"
#include "bosses/vorsaad.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/tasks.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/gobj.h"
#include "psys/lightning.h"
#include "psys/misceffects.h"
#include "psys/screenfx.h"
#include "psys/vorsaadtornado.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"
#include "render/text.h"
#include "render/textids.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {
constexpr float kPi = 3.14159265358979f;

// ---- vectors and placements ----
xmathVector add(xmathVector a, xmathVector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector sub(xmathVector a, xmathVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector mul(xmathVector a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(xmathVector a, xmathVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float len(xmathVector a) { return std::sqrt(dot(a, a)); }
float flatLen(xmathVector a) { return std::sqrt(a.x * a.x + a.z * a.z); }
// Vectors no longer than 1e-6 give zero instead of a division by almost nothing, so callers that
// need a real direction must test for zero afterwards.
xmathVector unit(xmathVector a) {
  const float l = len(a);
  return l > 1e-6f ? mul(a, 1.0f / l) : xmathVector{0, 0, 0};
}
// The placement the frame reads (last frame's) and the one it writes (this frame's).
xmathMatrix& lastOf(SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }
// Going by the accesses here, gMatrixBuffer picks the slot that is read and gPrevMatrixBuffer the
// slot that is written. Swapping the two would make a mover overwrite the pose it still reads
// from.
xmathMatrix& nowOf(SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
xmathVector translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
void setTranslation(xmathMatrix& m, xmathVector p) { m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z; }
// Reads last frame's placement, so a move written with moveTo earlier in the same frame does not
// show here. A null object or one without a scene object gives the origin, which is why callers
// check first where that matters.
xmathVector at(const LEVEL_OBJECT* o) {
  return o && o->sceneObject ? translation(o->sceneObject->placement[gMatrixBuffer & 1]) : xmathVector{0, 0, 0};
}
// This frame's placement is last frame's with the translation given.
void moveTo(LEVEL_OBJECT* o, xmathVector p) {
  // Starts from last frame's whole matrix so that the orientation carries over; changing just the
  // translation of the slot being written would leave an older rotation in it. The object must
  // have a scene object.
  SCENE_OBJECT* so = o->sceneObject;
  xmathMatrix m = lastOf(so);
  setTranslation(m, p);
  nowOf(so) = m;
  so->poseDirty[0] = so->poseDirty[1] = 1;
}
// Both placements at once (an object put somewhere new).
void placeBoth(LEVEL_OBJECT* o, const xmathMatrix& m) {
  // With both slots equal, no later read can bring back the old place; use this for jumps and
  // moveTo for ordinary motion.
  o->sceneObject->placement[0] = o->sceneObject->placement[1] = m;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
// The serial saved beside a pointer tells the object first met from another one that has taken
// over the same record since. Holders of long-lived pointers here ask this before each use.
bool gone(const LEVEL_OBJECT* o, uint16_t serial) {
  return !o || o->serial != serial || (o->linkWord & LOBJ_LINK_DESTROYED) || !o->sceneObject;
}
// Whole numbers 0 to 999. In spread(0.05) a draw of 0 gives -0.05 and a draw of 999 gives 0.0999 -
// 0.05 = 0.0499, so the upper end is approached but not quite reached.
uint32_t rnd1000() { return effectsRandom() % 1000u; }
// A uniform value in [-a, a] from a draw of 1000.
float spread(float a) { return float(rnd1000()) * 2.0f * a * 0.001f - a; }
// Goes through the boss services hook, and stays silent when the hook is not set or there is no
// object.
void sound(LEVEL_OBJECT* on, const char* script) {
  if (gBossServices.sound && on) gBossServices.sound(on, script);
}
// Returns 0 when the script is not found; the debris keeps the result as a handle and treats 0 as
// nothing to stop.
uint32_t soundAt(const xmathVector& p, const char* script, int32_t type) {
  SNDSCRIPT_INSTRUCTION* s = sndscript_find(script);
  if (!s) return 0;
  const float q[3] = {p.x, p.y, p.z};
  return sndemit_play_position_soundscript(q, s, 10.0f, type, __FILE__, __LINE__);
}
void shake(const xmathVector& from, float scale) {
  if (gBossServices.shake) gBossServices.shake(&from, scale, 2);
}

// ---- mission groups and routes ----
bool isRoute(const void* data) {
  // Proves that the pointer is an entry of the mission's route table by turning it into an offset
  // and looking that up, so other mission data passed as a route is turned away before it is read
  // as one.
  return data && gMissionRoot && missionIndexOf(gMissionRoot, MT_ROUTE, missionOffsetOf(gMissionRoot, data)) >= 0;
}
// Points of a sound route (0 for anything else, a refused route or one without points).
int32_t routePoints(const void* data) {
  if (!isRoute(data)) return 0;
  const uint8_t* r = static_cast<const uint8_t*>(data);
  if (aiRouteIsRefused(r)) return 0;
  // A negative count becomes 0, so callers need a single test, n <= 0, for every kind of unusable
  // route.
  return std::max(0, aiRouteCount(r));
}
xmathVector routePoint(const uint8_t* route, int32_t i) {
  xmathVector p{0, 0, 0};
  aiRoutePoint(route, i, &p);
  return p;
}
// The level object a group point names (null when it names none or it was not made).
LEVEL_OBJECT* pointObject(const uint8_t* route, int32_t i) {
  void* mo = aiRoutePointObject(route, i);
  // Two things can be null here: the slot, when the point names no object, and the slot's content,
  // when the object was not made.
  LEVEL_OBJECT** made = mo ? Mission_CreatedSlot(mo) : nullptr;
  return made ? *made : nullptr;
}

// ---- the current camera's view ----
bool inView(const xmathVector& p) {
  // Takes the point into camera space and compares it with the view's half extents at its depth.
  // With a cotangent of 1 and an aspect of 1.5, a point at depth 10 is in view up to 15 sideways
  // and 10 up or down. Walls in between are not considered, and without a camera nothing counts as
  // in view.
  const CAMERA* c = gCurrentCamera;
  if (!c) return false;
  xmathVector v;
  xmathTransformPoint(&c->view[gMatrixBuffer & 1], &p, &v);
  if (v.z <= c->nearDistance) return false;
  const float cot = c->focalCotangent > 0 ? c->focalCotangent : 1.0f;
  const float aspect = c->viewportHeight > 0 ? float(c->viewportWidth) / float(c->viewportHeight) : 1.0f;
  return std::fabs(v.x) <= v.z * aspect / cot && std::fabs(v.y) <= v.z / cot;
}

// A character the object meets on the segment (room walk from the room), null when none.
LEVEL_OBJECT* characterOnSegment(LEVEL_OBJECT* self, int32_t room, const xmathVector& from, const xmathVector& to,
                                 float radius, uint32_t mask, xmathVector* point) {
  // The room walk needs a known starting room and a segment with some length; otherwise there is
  // no hit. The output point is written on a hit and left untouched when null is returned.
  if (room < 0 || len(sub(to, from)) < 1e-6f) return nullptr;
  const LOS_ROOM_WALK* walk = losTraceRooms(room, &from, &to, 0, 0, 0);
  const LOS_OBJECT_HIT* hit = losFindNearestObjectHit(self, walk, room, &from, &to, mask, radius);
  if (!hit || !hit->hit || !hit->object) return nullptr;
  if (point) *point = hit->point;
  return hit->object;
}

// Indexed by room number. magdropStart writes 0.2 for the rooms a drop uses; rooms no drop has
// touched read 0 through magdropRoomWeight.
float gMagdropWeights[ROOM_TABLE_SIZE] = {};
}  // namespace

// ======================================================================== the magnetic drop

float magdropRoomWeight(int32_t room) { return room >= 0 && room < ROOM_TABLE_SIZE ? gMagdropWeights[room] : 0.0f; }

// Checks everything and allocates before it touches the object, so a refused start leaves the
// object's earlier motion and update running. On success the object owns the new record through
// throwMotion and magdropUpdate drives it from MAGDROP_CHOOSE on.
void magdropStart(int32_t mode, const void* group, const xmathVector* point, LEVEL_OBJECT* o, float height, float speed,
                  int32_t rayTest) {
  if (!ASSERT(mode == MAGDROP_GROUP || mode == MAGDROP_SINGLE, "MAGDROP MODE PROB")) return;
  if (!o || !o->sceneObject) return;
  if (mode == MAGDROP_SINGLE && !point) return;
  const uint8_t* route = static_cast<const uint8_t*>(group);
  // A group needs two points at least, because the choice of the next point redraws until it
  // differs from the last one and would not end with a single point.
  if (mode == MAGDROP_GROUP && routePoints(group) < 2) return;
  void* block = std::malloc(sizeof(MAGDROP));
  if (!block) return;
  // Built in place on malloc memory because the throwMotion slot is released with std::free here.
  MAGDROP* d = new (block) MAGDROP();
  d->mode = int16_t(mode);
  d->rayTest = int16_t(rayTest ? 1 : 0);
  d->height = height;
  // The one speed argument sets both the top speed and the acceleration of the rise and of the
  // glide, so a faster drop also gets up to speed more quickly.
  d->rise.maxSpeed = d->rise.accel = speed;
  d->glide.maxSpeed = d->glide.accel = speed;
  d->group = route;
  if (mode == MAGDROP_GROUP) {
    const xmathVector p = at(o);
    float best = 0;
    // Finds the point nearest to the object and stores it as the last one used, so the first
    // choice leads somewhere else. The same pass gives the room of each group point its weight.
    for (int32_t i = 0; i < routePoints(group); ++i) {
      const float dd = len(sub(routePoint(route, i), p));
      if (d->lastPoint < 0 || dd < best) d->lastPoint = int16_t(i), best = dd;
      const int32_t room = aiRoutePointRoom(route, i);
      if (room >= 0 && room < ROOM_TABLE_SIZE) gMagdropWeights[room] = 0.2f;
    }
  } else {
    d->target = *point;
    const int32_t room = o->sceneObject->room;
    if (room >= 0 && room < ROOM_TABLE_SIZE) gMagdropWeights[room] = 0.2f;
  }
  // An object has one motion record at a time. The old one is freed first, and the new one is in
  // the slot before the update that reads it is installed.
  std::free(o->throwMotion);
  o->throwMotion = d;
  levelObjectSetUpdateFunction(o, magdropUpdate);
  o->behaviourFlags |= 1u << 4;
}

// The form without a group, meant for single drops: with MAGDROP_GROUP the null group counts as
// having no points and the start is refused.
void magdropStart(LEVEL_OBJECT* object, int32_t mode, const xmathVector* point, float height, float speed, int32_t ray) {
  magdropStart(mode, nullptr, point, object, height, speed, ray);
}

namespace {
// One frame of the glide towards the target: the horizontal distance left, and the step.
void glide(LEVEL_OBJECT* o, MAGDROP* d, xmathVector& p) {
  // Works in x and z alone; the height belongs to the state that calls it.
  const xmathVector off{d->target.x - p.x, 0, d->target.z - p.z};
  d->distanceLeft = flatLen(off);
  // The smoother's value restarts at 0 each frame with the remaining distance as its goal, so its
  // return value is this frame's step while its speed carries on. The step is capped at the
  // distance left to prevent overshooting. distanceLeft is measured before the step, so arrival is
  // noticed on the following frame.
  d->glide.value = 0;
  const float step = std::fmin(aiSmoothStepValue(&d->glide, d->distanceLeft), d->distanceLeft);
  if (d->distanceLeft > 1e-6f) p = add(p, mul(off, step / d->distanceLeft));
  (void)o;
}
// Something lies below the object within 100.
bool somethingBelow(LEVEL_OBJECT* o, const xmathVector& p) {
  // The ray begins 0.01 under the object's position and the object itself is passed along as the
  // one casting it. Without a room the answer is no, and the drop then ends at its target.
  const xmathVector from{p.x, p.y - 0.01f, p.z}, to{p.x, p.y - 100.0f, p.z};
  const int32_t room = o->sceneObject->room;
  if (room < 0) return false;
  const LOS_ROOM_WALK* walk = losTraceRooms(room, &from, &to, 0, 0, 0);
  const LOS_OBJECT_HIT* hit = losFindNearestObjectHit(o, walk, room, &from, &to, 0, 0.0f);
  return hit && hit->hit && hit->object;
}
// The world box holds the three minima first and then the three maxima, so entry 1 is the lowest
// y.
float boxBottom(LEVEL_OBJECT* o) {
  float box[6];
  losGetObjectWorldBox(o, 0.0f, box);
  return box[1];
}
}  // namespace

// Runs one state per frame: choose a target, rise, glide over it, then let go. A group drop waits
// after landing and chooses again, so it goes on hopping between its points; a single drop is
// destroyed when it comes down.
void magdropUpdate(LEVEL_OBJECT* o) {
  MAGDROP* d = static_cast<MAGDROP*>(o->throwMotion);
  if (!d || !o->sceneObject) return;
  xmathVector p = at(o);
  switch (d->state) {
    case MAGDROP_CHOOSE: {
      if (d->mode == MAGDROP_GROUP) {
        const int32_t n = routePoints(d->group);
        if (n < 2) return;  // the group went away: stay
        // Starting k at the last point makes the loop draw at least once, and a repeat of that
        // point is drawn again. The check for two points above is what lets it end.
        int32_t k = d->lastPoint;
        while (k == d->lastPoint) k = int32_t(rnd1000() % uint32_t(n));
        d->lastPoint = int16_t(k);
        d->target = routePoint(d->group, k);
      }
      // The rise is relative: rise.value runs from 0 to height above wherever the object stands.
      // Neither the rise nor the glide reads the target's y.
      d->target.y += d->height;
      d->riseTarget = d->height;
      d->rise.value = 0;
      d->state = MAGDROP_RISE;
      break;
    }
    case MAGDROP_RISE: {
      // The smoother advances rise.value and returns the step it made, which is added to the
      // object's own height.
      const float step = aiSmoothStepValue(&d->rise, d->riseTarget);
      p.y += step;
      // Keeps the height pass from pulling the object down while it is carried; it must stay set
      // until the drop is released.
      o->flags |= 0x40;
      const float left = d->riseTarget - d->rise.value;
      // Both the step and the remainder have to be tiny, so a slow first step far from the top
      // does not end the rise.
      if (std::fabs(step) < 0.001f && std::fabs(left) < 0.001f) d->state = MAGDROP_GLIDE;
      // The glide already begins in the last 1.25 of the rise, which rounds the corner of the
      // path: with a height of 5 it starts once 3.75 has been climbed.
      if (left < 1.25f) glide(o, d, p);
      moveTo(o, p);
      break;
    }
    case MAGDROP_GLIDE: {
      glide(o, d, p);
      moveTo(o, p);
      // With the ray test on, the object is let go as soon as something lies under it, even short
      // of the target. Otherwise it goes down when the horizontal distance is used up.
      if ((d->rayTest && somethingBelow(o, p)) || d->distanceLeft < 0.001f) {
        // The flag that holds gravity off has to go before the drop to the floor, or the object
        // would stay up.
        o->flags &= ~0x40u;
        levelObjectDropToFloor(o, 0.0f);
        d->state = MAGDROP_LANDED;
      }
      break;
    }
    case MAGDROP_LANDED:
      if (d->mode == MAGDROP_GROUP) {
        if (!o->fall) {
          placeBoth(o, lastOf(o->sceneObject));  // it rests where the fall ended
          d->state = MAGDROP_WAIT;
          // A wait of 1.0 to 1.999 seconds before the next hop.
          d->wait = 1.0f + 0.001f * float(rnd1000());
        }
      } else if (!o->fall || boxBottom(o) - heightGetGroundBelowObject(o) <= 0.1f) {
        // Reached when the fall is over or the bottom of the box is within 0.1 of the ground, so a
        // single drop breaks on impact without having to settle first.
        levelObjectKill(o, nullptr, nullptr, 100.0f, 13);
      }
      break;
    case MAGDROP_WAIT:
      d->wait -= gFrameTime;
      if (d->wait <= 0) d->state = MAGDROP_CHOOSE;
      break;
    default: break;
  }
}

// ======================================================================== the magnetic projectile

namespace {
// The object's projectile record: only while it runs the projectile's update, since another
// motion installed since (a drop, a heat-up) replaces the record in the same slot.
MAGNETIC_PROJECTILE* projectileOf(LEVEL_OBJECT* o) {
  return o && o->kind == MAGNETIC_PROJECTILE_KIND && o->update == magneticProjectileUpdate
             ? static_cast<MAGNETIC_PROJECTILE*>(o->throwMotion)
             : nullptr;
}
// The raised point is what the mover is really sent to, so distances to the target must be
// measured against this and not against the plain route point.
xmathVector projectileTarget(const MAGNETIC_PROJECTILE* m, int32_t i) {
  xmathVector p = routePoint(m->route, i);
  p.y += m->heightOffset;
  return p;
}
// Stores the index and sends the mover there together, so the arrival test and the mover agree on
// the same point. The mover gets the plain point and adds the height offset from its own argument.
void headFor(LEVEL_OBJECT* o, MAGNETIC_PROJECTILE* m, int32_t i) {
  m->index = int8_t(i);
  const xmathVector p = at(o), t = routePoint(m->route, i);
  aiMoverSetTarget(&p, o->sceneObject->room, &t, &m->mover, m->heightOffset);
}
// Works for negative indices as well: for -1 with 5 points, -1 % 5 is -1, adding 5 gives 4. An
// index of 5 wraps to 0.
int32_t wrapIndex(int32_t i, int32_t n) { return ((i % n) + n) % n; }
}  // namespace

// Returns false with the object untouched when it has no scene object, the route has no points or
// memory runs out. Otherwise it replaces the object's motion, picks the way along the route from
// where the object lies and lifts it by the height offset.
bool magneticProjectileStart(LEVEL_OBJECT* o, const void* route, float heightOffset, float speed, int32_t reverse,
                             float minHeight) {
  const int32_t n = routePoints(route);
  if (!o || !o->sceneObject || n <= 0) return false;
  void* block = std::malloc(sizeof(MAGNETIC_PROJECTILE));
  if (!block) return false;
  MAGNETIC_PROJECTILE* m = new (block) MAGNETIC_PROJECTILE();
  m->route = static_cast<const uint8_t*>(route);
  m->speed = speed;
  m->heightOffset = heightOffset;
  // Despite its name, the reverse argument does not affect the direction of travel, which is
  // worked out from the geometry below. It selects the heavy hit: 100 damage and 20 rage in place
  // of 50 and 5.
  m->heavy = uint8_t(reverse ? 1 : 0);
  std::free(o->throwMotion);
  o->throwMotion = m;
  // The kind alone does not identify a running projectile; projectileOf also wants the update
  // function installed at the end.
  o->kind = MAGNETIC_PROJECTILE_KIND;
  o->flags |= 0x448;
  o->worldFlags |= 0x4000;
  // The nearest point, and the way along the route that leads on from it.
  xmathVector p = at(o);
  int32_t nearest = 0;
  float best = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float d = len(sub(routePoint(m->route, i), p));
    if (i == 0 || d < best) nearest = i, best = d;
  }
  // The way on is the neighbour whose leg the object lies along; an object already past the
  // nearest point heads for the point after it.
  const xmathVector q = routePoint(m->route, nearest), off = sub(p, q);
  // Projects the object's offset from the nearest point on the legs to both neighbours. With
  // points at x = 0, 10 and 20 and the object at 12, the nearest is 10, ahead is 10 * 2 = 20 and
  // behind is -20, so it goes forward to 20. At 8 the signs swap and it goes back to 0.
  const float ahead = dot(sub(routePoint(m->route, wrapIndex(nearest + 1, n)), q), off);
  const float behind = dot(sub(routePoint(m->route, wrapIndex(nearest - 1, n)), q), off);
  m->step = int8_t(n > 1 && behind > ahead ? -1 : 1);
  // When neither product is positive, as for an object right at the point or off to the side of
  // both legs, it visits the nearest point first.
  const int32_t first = n > 1 && std::fmax(ahead, behind) > 0 ? wrapIndex(nearest + m->step, n) : nearest;
  // Lifted only after the choice above, which compares the object with route points that have no
  // height offset.
  p.y += heightOffset;
  xmathMatrix placed = lastOf(o->sceneObject);
  setTranslation(placed, p);
  placeBoth(o, placed);
  m->mover.matrix = placed;
  // The mover's matrix serves as an orientation alone; the position is put in separately after the
  // matrices are multiplied.
  setTranslation(m->mover.matrix, {0, 0, 0});
  m->mover.moveMaxSpeed = speed;
  m->mover.moveAccel = 50.0f;
  m->mover.turnMaxSpeed = m->mover.turnAccel = 5.0f;
  headFor(o, m, first);
  // A small random turn, up to 0.05 about each axis, that the update multiplies into the turned
  // matrix once per run, so each object tumbles in its own way.
  const xmathVector angles{spread(0.05f), spread(0.05f), spread(0.05f)};
  xmathEulerToMatrix(&m->spin, &angles, nullptr);
  xmathIdentityMatrix(&m->turned);
  // Relative to the lifted start: an object starting at y = 2 with an offset of 1.5 and a
  // minHeight of -1 is kept at 2.5 or above.
  m->minHeight = p.y + minHeight;
  // The hit test sweeps from last to the new position, so it has to hold the start before the
  // first update runs.
  m->last = p;
  sound(o, "MagneticObjectLoop");
  levelObjectSetUpdateFunction(o, magneticProjectileUpdate);
  return true;
}

// Shared by the projectiles and the hurled debris, which passes no object. Things that are not of
// class 0 are ignored, and a missing point falls back to the victim's position. A victim holding
// the hero loses his grip, and the hero takes the same damage and rage as the victim.
void magneticHitCharacter(LEVEL_OBJECT* victim, LEVEL_OBJECT* object, const xmathVector* point, float damage,
                          float rage, bool heavy) {
  if (!victim || victim->objClass != 0) return;
  const xmathVector where = point ? *point : at(victim);
  if (victim->ai && (victim->ai->holding || victim->ai->grabHeld)) {
    // Read before the release, which may clear it; afterwards the held hero could no longer be
    // found this way.
    LEVEL_OBJECT* held = victim->ai->holding;
    levelObjectReleaseHeroGrab(victim);
    if (held && held == gPlayerLevelObject) {
      pickupApplyDamage(held, object, damage, rage);
      shake(where, 2.0f);
    }
  }
  pickupApplyDamage(victim, object, damage, rage);
  effectsExplosion(&where, heavy ? 2.0f : 1.0f);
  if (heavy) taskCharacterAttacked(victim, object);
  if (victim == gPlayerLevelObject) shake(where, 2.0f);
}

// Moves the object round its route until it strikes a character, lets it rest for 2 seconds, then
// puts it back on the route at a point the camera does not see. The route is checked each time,
// and an unusable one leaves the object where it is.
void magneticProjectileUpdate(LEVEL_OBJECT* o) {
  MAGNETIC_PROJECTILE* m = projectileOf(o);
  if (!m || !o->sceneObject) return;
  const int32_t n = routePoints(m->route);
  if (n <= 0) return;
  SCENE_OBJECT* so = o->sceneObject;
  xmathVector p = at(o);
  switch (m->state) {
    case MAGPROJ_MOVING: {
      const xmathVector dir{m->mover.moveDir[0], m->mover.moveDir[1], m->mover.moveDir[2]};
      // The mover writes this frame's placement, so the new position is read back from that slot
      // and not through at().
      aiMoverStepTowardsTarget(so, &m->mover, &dir, 0.0f);
      p = translation(nowOf(so));
      // Within 1.0 of the raised target it moves on to the next point. The index wraps, so the
      // route is followed round and round in either direction.
      if (len(sub(projectileTarget(m, m->index), p)) < 1.0f) headFor(o, m, wrapIndex(m->index + m->step, n));
      xmathVector hitPoint;
      // Sweeps the whole way covered since the last frame with a radius of 0.2, so that a fast
      // object cannot jump over a character between two frames.
      LEVEL_OBJECT* c = characterOnSegment(o, so->room, m->last, p, 0.2f, 0xe, &hitPoint);
      if (c && c->objClass == 0) {
        if (m->heavy) magneticHitCharacter(c, o, &hitPoint, 100.0f, 20.0f, true);
        else magneticHitCharacter(c, o, &hitPoint, 50.0f, 5.0f, false);
        // This flag bit stays set from the hit until the object is relocated; stopping the
        // projectile clears it too.
        o->flags |= 0x80;
        m->state = MAGPROJ_RESTING;
        m->rest = 2.0f;
      }
      break;
    }
    case MAGPROJ_RESTING:
      m->rest -= gFrameTime;
      if (m->rest <= 0) m->state = MAGPROJ_RELOCATING;
      // The placement is written even though nothing moves, because each frame's slot has to be
      // filled.
      moveTo(o, p);
      break;
    case MAGPROJ_RELOCATING: {
      moveTo(o, p);
      // Tries each route point once, starting with the one it was heading for and going on in its
      // direction of travel. If all are in view or occupied the state stays as it is and the
      // search repeats next frame.
      for (int32_t k = 0; k < n; ++k) {
        const int32_t i = wrapIndex(m->index + k * m->step, n);
        const xmathVector q = projectileTarget(m, i);
        const xmathVector along = unit(sub(projectileTarget(m, wrapIndex(i + m->step, n)), q));
        // Half a unit before the point on the way to the next, and it is this spot that must be
        // out of view. With a single point the direction is zero and the point itself is tested.
        const xmathVector back = sub(q, mul(along, 0.5f));
        if (inView(back)) continue;
        const int32_t room = aiRoutePointRoom(m->route, i);
        LOS_OBJECT_LIST near;
        // Wants at least 0.5 free around the point, or the object's own radius if that is larger,
        // so it does not reappear inside something else.
        losGatherObjectsNearPoint(&q, std::fmax(o->radius, 0.5f), o, room, 0, &near, 0);
        if (near.count > 0) continue;
        xmathMatrix placed = lastOf(so);
        setTranslation(placed, q);
        placeBoth(o, placed);
        if (room >= 0 && room != so->room) levelObjectSetRoom(o, room);
        o->flags &= ~0x80u;
        headFor(o, m, i);
        m->state = MAGPROJ_MOVING;
        // The tail stores p as the last position. Taking the new point here keeps the next hit
        // sweep from running from the old place all the way to the new one.
        p = q;
        break;
      }
      break;
    }
    default: break;
  }
  // The spin, the turn to the target and the lowest height.
  xmathMultiplyMatrix(&m->turned, &m->spin, &m->turned);
  aiMoverTurnTowardsTarget(&p, &m->mover);
  xmathMatrix out;
  xmathMultiplyMatrix(&m->turned, &m->mover.matrix, &out);
  // Clamped after the hit test and before p is stored, so the next sweep starts from the height
  // the object really has.
  p.y = std::fmax(p.y, m->minHeight);
  setTranslation(out, p);
  // While no free point has been found, the placement from moveTo stands. On the frame it
  // reappears the state is already moving again, so the turned matrix is written at the new point.
  if (m->state == MAGPROJ_MOVING || m->state == MAGPROJ_RESTING) nowOf(so) = out;
  so->poseDirty[0] = so->poseDirty[1] = 1;
  m->last = p;
}

// Returns false and changes nothing unless the object is currently run by the projectile update,
// so a motion that has replaced it is not freed by mistake. Otherwise the record is freed and the
// slot nulled before the update is removed.
bool magneticObjectStop(LEVEL_OBJECT* o) {
  if (!projectileOf(o)) return false;
  std::free(o->throwMotion);
  o->throwMotion = nullptr;
  levelObjectSetUpdateFunction(o, nullptr);
  o->flags &= ~(0x400u | 0x80u);
  return true;
}

// The factor is the share added, not the new ratio: 0.5 turns a speed of 10 into 15, and a second
// call with 0.5 makes it 22.5. The current speed is scaled with the limit, so the change is felt
// at once.
void magneticObjectsSpeedUp(float factor) {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    MAGNETIC_PROJECTILE* m = projectileOf(o);
    if (!m || (o->linkWord & LOBJ_LINK_DESTROYED)) continue;
    m->speed += factor * m->speed;
    m->mover.moveMaxSpeed += factor * m->mover.moveMaxSpeed;
    m->mover.moveSpeed += factor * m->mover.moveSpeed;
  }
}

// ======================================================================== the magnetic group

float magneticGroupStrength(int32_t state, float timer) {
  // Charging and discharging last 1.0 second each with the timer counting down. With 0.25 seconds
  // left a charging member is at 0.75 of MAGGROUP_FULL and a discharging one at 0.25 of it. The
  // timer must not be negative, which stepMember sees to.
  switch (state) {
    case MAGGROUP_CHARGING: return (1.0f - timer / 1.0f) * MAGGROUP_FULL;
    case MAGGROUP_CHARGED: return MAGGROUP_FULL;
    case MAGGROUP_DISCHARGING: return timer / 1.0f * MAGGROUP_FULL;
    default: return 0.0f;
  }
}

namespace {
// Declared ahead because groupOf recognises a group's object by this function's address.
void magneticGroupUpdate(gobj* g);
// The buffer is cast only when the object is alive and both its type and its update match, as the
// buffers of other kinds hold other records.
MAGNETIC_GROUP* groupOf(gobj* g) {
  return g && g->alive && g->type == GOBJ_TYPE_MAGNETIC_GROUP && g->update == magneticGroupUpdate
             ? static_cast<MAGNETIC_GROUP*>(g->buffer)
             : nullptr;
}

// A hit's field link: 1.0 s of a field effect between the victim and the object.
struct FIELD_LINK {
  // The drawing call takes the scene objects; the level objects and their serials are kept beside
  // them so the link can end as soon as either one is gone.
  SCENE_OBJECT* victim = nullptr;
  SCENE_OBJECT* object = nullptr;
  LEVEL_OBJECT* victimObject = nullptr;
  LEVEL_OBJECT* objectObject = nullptr;
  uint16_t victimSerial = 0, objectSerial = 0;
  float time = 1.0f;
  float strength = 0;
};
void fieldLinkUpdate(gobj* g) {
  FIELD_LINK* f = static_cast<FIELD_LINK*>(g->buffer);
  if (!f || gone(f->victimObject, f->victimSerial) || gone(f->objectObject, f->objectSerial)) {
    gobjKill(g);
    return;
  }
  f->time = std::fmax(0.0f, f->time - gFrameTime);
  // Strength climbs with time while more than 0.25 seconds are left and sinks after that. It
  // reaches about 0.75, is down to about 0.5 when the time is used up and needs another half
  // second to fade, so the link is visible for about 1.5 seconds in all.
  if (f->time < 0.25f) f->strength = std::fmax(0.0f, f->strength - gFrameTime);
  else f->strength = std::fmin(1.0f, f->strength + gFrameTime);
  // Both must have run out, otherwise the link would vanish abruptly with strength left.
  if (f->time <= 0 && f->strength <= 0) {
    gobjKill(g);
    return;
  }
  screenfxAddFieldLink(f->victim, f->object, 0.2f, f->strength);
}
// Does nothing if either side lacks a scene object. If the record cannot be allocated, the new
// object is killed again, so no link runs without its buffer.
void fieldLinkStart(LEVEL_OBJECT* victim, LEVEL_OBJECT* object) {
  if (!victim || !object || !victim->sceneObject || !object->sceneObject) return;
  gobj* g = gobjAlloc();
  if (!g) return;
  void* block = std::malloc(sizeof(FIELD_LINK));
  if (!block) {
    gobjKill(g);
    return;
  }
  FIELD_LINK* f = new (block) FIELD_LINK();
  f->victim = victim->sceneObject, f->object = object->sceneObject;
  f->victimObject = victim, f->objectObject = object;
  f->victimSerial = victim->serial, f->objectSerial = object->serial;
  g->buffer = f;
  g->update = fieldLinkUpdate;
}

// Whether the character stands against the member: within 0.75 of its box, up to 0.75 above it.
bool touches(LEVEL_OBJECT* member, LEVEL_OBJECT* c) {
  float box[6];
  losGetObjectWorldBox(member, 0.0f, box);
  const xmathVector p = at(c);
  // The lower limit is looser than the others: for a box from y = 0 to 3, a character's position
  // counts from -2.0 up to 3.75.
  return p.x >= box[0] - 0.75f && p.x <= box[3] + 0.75f && p.z >= box[2] - 0.75f && p.z <= box[5] + 0.75f &&
         p.y <= box[4] + 0.75f && p.y >= box[1] - 2.0f;
}
void hurtAround(MAGNETIC_MEMBER& m) {
  // Limits each member to one round of hits per half second. The test comes before the loop, so
  // all characters touching it in that round are hurt together. A negative lastHit means it has
  // not struck yet.
  if (m.lastHit >= 0 && gWorldTime - m.lastHit < 0.5f) return;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (!c || c == m.object || c->objClass != 0 || (c->linkWord & LOBJ_LINK_DESTROYED) || !c->sceneObject) continue;
    if (!touches(m.object, c)) continue;
    // A character's grab is released before the damage lands, so nobody is still held by him while
    // he reacts to it.
    levelObjectReleaseHeroGrab(c);
    pickupApplyDamage(c, m.object, 100.0f, 5.0f);
    fieldLinkStart(c, m.object);
    m.lastHit = gWorldTime;
  }
}
// A member charges for 1.0 second and then holds its charge. A pulse sets its timer to 0.1, after
// which it discharges for 1.0, stays off for 7.0 and charges for 1.0 again: about 9.1 seconds from
// pulse to full strength.
void stepMember(MAGNETIC_MEMBER& m) {
  const float dt = gFrameTime;
  switch (m.state) {
    case MAGGROUP_CHARGING:
      m.timer -= dt;
      if (m.timer <= 0) m.state = MAGGROUP_CHARGED, m.timer = 0;
      break;
    case MAGGROUP_CHARGED:
      // A timer of 0 means that no pulse has been given, so the charge is held without limit.
      if (m.timer > 0) {
        m.timer -= dt;
        if (m.timer <= 0) m.state = MAGGROUP_DISCHARGING, m.timer = 1.0f;
      }
      break;
    case MAGGROUP_DISCHARGING:
      m.timer -= dt;
      if (m.timer <= 0) m.state = MAGGROUP_OFF, m.timer = 7.0f;
      break;
    default:
      m.timer -= dt;
      if (m.timer <= 0) m.state = MAGGROUP_CHARGING, m.timer = 1.0f;
      break;
  }
  // Computed after the state may have changed, so strength and state belong to the same frame. The
  // clamp covers a timer that has run slightly below zero.
  m.strength = magneticGroupStrength(m.state, std::fmax(m.timer, 0.0f));
}

// Steps the members, hurts whoever touches a strong one, and then deals with the group as a whole.
// A member that is gone leaves an empty entry, so count stays the size of the array in use while
// live is the number remaining.
void magneticGroupUpdate(gobj* g) {
  MAGNETIC_GROUP* grp = groupOf(g);
  if (!grp) return;
  int32_t live = 0;
  for (int32_t i = 0; i < grp->count; ++i) {
    MAGNETIC_MEMBER& m = grp->members[i];
    if (!m.object) continue;
    if (gone(m.object, m.serial)) {
      m.object = nullptr;
      continue;
    }
    ++live;
    stepMember(m);
    // Harm depends on strength and not on state, so a member is already dangerous late in its
    // charging and still so early in its discharging. The ring below is drawn at any strength
    // above 0.
    if (m.strength > MAGGROUP_HURTS) {
      m.object->flags |= 0x400;
      hurtAround(m);
    } else {
      m.object->flags &= ~0x400u;
    }
    if (m.strength > 0) screenfxAddRaisedRing(m.object->sceneObject, 1.5f, m.strength);
  }
  // With no member left it reports the destruction, shows the message and ends. The return also
  // matters further down, where live is a divisor.
  if (live == 0) {
    if (gVorsaad) vorsaadScriptSetFlags(VS_GENERATORS_DESTROYED);
    const TEXT_TABLE& table = textGetTable(textGetLanguage());
    if (table.ui[TEXT_GENERATORS_DESTROYED]) textAddMessage(table.ui[TEXT_GENERATORS_DESTROYED], 3.0f, 1);
    gobjKill(g);
    return;
  }
  // When the drain is complete the group ends with its members still standing, so the flag bit set
  // on strong ones is taken off first.
  if (vorsaadScriptFlags() & VS_DRAIN_COMPLETE) {
    for (int32_t i = 0; i < grp->count; ++i)
      if (grp->members[i].object) grp->members[i].object->flags &= ~0x400u;
    gobjKill(g);
    return;
  }
  if (vorsaadScriptFlags() & VS_PULSE_STARTED) {
    // Picks one of the living members, stepping over empty entries. With entry 1 empty and k = 1,
    // entry 0 lowers k to 0 and entry 2 is chosen. The short timer ends the phase that member is
    // in, which for a charged one starts the discharge.
    int32_t k = int32_t(rnd1000() % uint32_t(live));
    for (int32_t i = 0; i < grp->count; ++i) {
      if (!grp->members[i].object) continue;
      if (k-- == 0) {
        grp->members[i].timer = 0.1f;
        break;
      }
    }
    // Cleared once handled, otherwise a new member would be picked every frame.
    vorsaadScriptClearFlags(VS_PULSE_STARTED);
  }
}
}  // namespace

// Fills out with at most max running groups and returns how many. The groups still belong to their
// objects, so the pointers should not be kept beyond the frame.
int32_t magneticGroupControllers(MAGNETIC_GROUP** out, int32_t max) {
  int32_t n = 0;
  for (gobj* g = gGobjAliveList; g && n < max; g = g->next)
    if (MAGNETIC_GROUP* grp = groupOf(g)) out[n++] = grp;
  return n;
}

// Switching off ends the controllers started for this same group pointer. Switching on collects
// the group's objects first and allocates only when at least one exists, so a refusal leaves
// nothing to undo.
void magneticGroupSwitch(const void* group, int32_t on) {
  if (!on) {
    for (gobj* g = gGobjAliveList; g; g = g->next) {
      MAGNETIC_GROUP* grp = groupOf(g);
      if (grp && grp->group == group) gobjKill(g);
    }
    return;
  }
  const int32_t n = routePoints(group);
  if (n <= 0) {
    stateAiRefuse(__FILE__, __LINE__, "Magnetic Group has no objs");
    return;
  }
  const uint8_t* route = static_cast<const uint8_t*>(group);
  MAGNETIC_MEMBER members[MAGNETIC_GROUP_MAX];
  int32_t count = 0, named = 0;
  for (int32_t i = 0; i < n; ++i) {
    LEVEL_OBJECT* o = pointObject(route, i);
    if (!o || !o->sceneObject) continue;
    // Objects over the limit are still counted but not stored, so the refusal below is logged once
    // and the group runs with the first MAGNETIC_GROUP_MAX of them.
    if (++named > MAGNETIC_GROUP_MAX) continue;
    members[count].object = o;
    members[count].serial = o->serial;
    ++count;
  }
  if (named > MAGNETIC_GROUP_MAX) stateAiRefuse(__FILE__, __LINE__, "Too many objs in Magnetic Group");
  if (count == 0) {
    stateAiRefuse(__FILE__, __LINE__, "Magnetic Group has no objs");
    return;
  }
  gobj* g = gobjAlloc();
  if (!g) return;
  void* block = std::malloc(sizeof(MAGNETIC_GROUP));
  if (!block) {
    gobjKill(g);
    return;
  }
  MAGNETIC_GROUP* grp = new (block) MAGNETIC_GROUP();
  grp->group = route;
  grp->count = count;
  for (int32_t i = 0; i < count; ++i) grp->members[i] = members[i];
  g->type = GOBJ_TYPE_MAGNETIC_GROUP;
  g->buffer = grp;
  g->update = magneticGroupUpdate;
}

// ======================================================================== the vortex

namespace {
// There are as many models as slots, which is why nextModel can wrap at VORTEX_DEBRIS_SLOTS.
// Models are taken in turn and are not tied to a slot.
const char* const kDebrisModels[VORTEX_DEBRIS_SLOTS] = {"particle_wood_01",  "particle_wood_04",  "particle_wood_07",
                                                        "particle_metal_01", "particle_metal_03", "particle_metal_05"};
void vortexUpdate(gobj* g);
void vortexRender(gobj* g);
void vortexKill(gobj* g);
void debrisUpdate(gobj* g);
void debrisRender(gobj* g);

VORTEX* vortexOf(gobj* g) {
  return g && g->alive && g->type == GOBJ_TYPE_VORTEX && g->update == vortexUpdate ? static_cast<VORTEX*>(g->buffer)
                                                                                    : nullptr;
}
VORTEX_DEBRIS* debrisOf(gobj* g) {
  return g && g->alive && g->type == GOBJ_TYPE_VORTEX_DEBRIS && g->update == debrisUpdate
             ? static_cast<VORTEX_DEBRIS*>(g->buffer)
             : nullptr;
}
xmathVector centreOf(const VORTEX* v) { return translation(v->matrix); }
float tornadoSize(const VORTEX* v) { return v->sizeSmooth.value; }
// Copies the bits rather than converting the number; the scene effect call takes some of its float
// settings as raw 32-bit words.
uint32_t floatBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
// Red lies in the lowest byte and alpha in the highest. Each part must be within 0 to 255 or it
// spills into its neighbour.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }

// The room a move from p to q ends in, starting from room.
int32_t roomAfter(int32_t room, const xmathVector& p, const xmathVector& q) {
  // With no known room the end point is searched for directly. Otherwise the last room of the walk
  // is taken, and the starting room stands when the walk gives none.
  if (room < 0) return roomFindRoomContainingPoint(&q, 1);
  const LOS_ROOM_WALK* walk = losTraceRooms(room, &p, &q, 1, 0, 0);
  if (walk->count > 0 && walk->rooms[walk->count - 1]) return walk->rooms[walk->count - 1]->id;
  return room;
}

// ---- travel ----
void headFor(VORTEX* v, int32_t i) {
  v->routeIndex = i;
  const xmathVector p = centreOf(v), t = routePoint(v->route, i);
  aiMoverSetTarget(&p, v->room, &t, &v->mover, 0.0f);
}
// Knocks over the placed objects of its room beside its way.
void knockObjects(VORTEX* v) {
  // Plays animation 0 on class 1 objects in the vortex's current room. Each object is remembered
  // by pointer and serial, so it is knocked over once, and when the list is full no more are
  // taken.
  ROOM* room = roomGet(v->room);
  if (!room) return;
  const xmathVector c = centreOf(v);
  const xmathVector way = unit(sub(xmathVector{v->mover.target[0], v->mover.target[1], v->mover.target[2]}, c));
  for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (!o || o->objClass != 1 || !o->sceneObject || (o->linkWord & LOBJ_LINK_DESTROYED)) continue;
    if (o->stateFlags & 0x400) continue;  // hidden
    if (!objectFindAnimation(o->sceneObject, 0)) continue;
    bool knocked = false;
    for (int32_t k = 0; k < v->knockedCount; ++k)
      if (v->knocked[k] == o && v->knockedSerial[k] == o->serial) knocked = true;
    if (knocked || v->knockedCount >= VORTEX::KNOCK_MAX) continue;
    // Skips what lies ahead: a dot product of 0.5 is an angle of 60 degrees, so an object has to
    // be further than that from the direction of travel, at the side or behind.
    if (dot(way, unit(sub(at(o), c))) >= 0.5f) continue;
    objectStartAnimation(o->sceneObject, 0, 0x21);
    v->knocked[v->knockedCount] = o;
    v->knockedSerial[v->knockedCount++] = o->serial;
    sound(o, "VortexKnock");
  }
}
// Begun at the end of the route. The flags stop new debris and the catching of soldiers, and the
// tornado grows to 2.25 over the same 4.0 seconds that the stage timer counts down.
void swell(VORTEX* v) {
  v->stage = VORTEX_SWELLING;
  v->flags |= VORTEX_STOP_DEBRIS | VORTEX_SWELL;
  v->swellEffect = create_particle_system("m7vortexswell", nullptr, &v->matrix, nullptr, -1, 1.0f, scenehooks::gameScene(), v->room,
                                          0x20);
  if (v->tornado) vorsaadTornadoRampSize(v->tornado, vorsaadTornadoRampValue(&v->tornado->size), 2.25f, 4.0f);
  v->stageTimer = 4.0f;
}
// The tornado's ramp to 0 and the stage timer both take 3.0 seconds, so the object is removed when
// the shrinking is done. Keep the two numbers equal.
void collapse(VORTEX* v) {
  if (v->tornado) {
    vorsaadTornadoRampSize(v->tornado, vorsaadTornadoRampValue(&v->tornado->size), 0.0f, 3.0f);
    vorsaadTornadoStopSound(v->tornado);
  }
  v->size = 0.01f;
  v->stageTimer = 3.0f;
  v->stage = VORTEX_COLLAPSING;
}
// Moves straight at the current route point, with speed eased by the mover's limits and the step
// capped at the distance left. The room is followed along the way, since the sight test, the push
// and the soldiers all start from it.
void travel(VORTEX* v) {
  const int32_t n = routePoints(v->route);
  if (n <= 0) return;
  const xmathVector c = centreOf(v);
  const xmathVector t{v->mover.target[0], v->mover.target[1], v->mover.target[2]};
  const xmathVector off = sub(t, c);
  const float d = len(off);
  const float s = std::fmin(xmathMoveTowards(&v->mover.moveSpeed, d, v->mover.moveMaxSpeed, v->mover.moveAccel,
                                             gFrameTime, nullptr),
                            d);
  const xmathVector p = d > 1e-6f ? add(c, mul(off, s / d)) : c;
  aiMoverTurnTowardsTarget(&p, &v->mover);
  v->room = roomAfter(v->room, c, p);
  setTranslation(v->matrix, p);
  // The objects of the room are looked through once a second and not every frame.
  v->knockTimer -= gFrameTime;
  if (v->knockTimer <= 0) {
    v->knockTimer = 1.0f;
    knockObjects(v);
  }
  // Within 1.0 of a point it heads for the next. Unlike the projectiles it does not wrap: the last
  // point starts the swelling.
  if (len(sub(t, p)) < 1.0f) {
    if (v->routeIndex + 1 < n) headFor(v, v->routeIndex + 1);
    else swell(v);
  }
}

// ---- debris ----
void debrisFall(VORTEX_DEBRIS* d) {
  // Can be reached from several places, so a piece already falling keeps its speed and floor.
  if (d->state == DEBRIS_FALLING) return;
  d->state = DEBRIS_FALLING;
  d->spin = {spread(0.4f), spread(0.4f), spread(0.4f)};
  d->fallSpeed = 0;
  const xmathVector p = translation(d->object->placement[gMatrixBuffer & 1]);
  const xmathVector below{p.x, p.y - 200.0f, p.z};
  LOS_RAY_RESULT ray;
  const int32_t room = d->object->room >= 0 ? d->object->room : roomFindRoomContainingPoint(&p, 1);
  // The default floor is 200 below and is replaced by the height of the geometry when the ray
  // meets any. Either way the fall has an end at which the piece can be let go.
  d->floor = p.y - 200.0f;
  if (room >= 0 && losRayCast(room, &p, &below, 0.0f, 0, &ray, 0) && ray.geometryCode != LOS_CLEAR)
    d->floor = ray.geometryPoint.y;
  // Upright.
  xmathMatrix m;
  // The orbit's tilt is dropped and both placements are set, so the fall starts upright from where
  // the piece is.
  xmathIdentityMatrix(&m);
  setTranslation(m, p);
  d->object->placement[0] = d->object->placement[1] = m;
  d->tilt = m;
  setTranslation(d->tilt, {0, 0, 0});
}
// Frees the piece's slot in its vortex (when it holds one).
void leaveSlot(VORTEX_DEBRIS* d) {
  VORTEX* v = d->vortex;
  // The slot is freed only if it still holds this very piece, and the index becomes -1, so a
  // second call changes nothing and the count stays right.
  if (!v || d->slot < 0 || d->slot >= VORTEX_DEBRIS_SLOTS || v->debris[d->slot] != d->owner) return;
  v->debris[d->slot] = nullptr;
  --v->debrisCount;
  d->slot = -1;
}
// Places a new piece in the first free slot, far above the vortex, from where it sinks into its
// orbit. A missing scene or a failed allocation leaves the vortex without a new piece; runDebris
// tries again after its usual delay.
void spawnDebris(VORTEX* v) {
  int32_t slot = -1;
  for (int32_t i = 0; i < VORTEX_DEBRIS_SLOTS && slot < 0; ++i)
    if (!v->debris[i]) slot = i;
  if (!ASSERT(slot >= 0, "Vortex Debris Prob")) return;
  MODEL* model = static_cast<MODEL*>(v->debrisModels[v->nextModel]);
  v->nextModel = (v->nextModel + 1) % VORTEX_DEBRIS_SLOTS;
  SCENE* scene = scenehooks::gameScene() ? scenehooks::gameScene() : gMissionScene;
  if (!scene) return;
  gobj* g = gobjAlloc();
  if (!g) return;
  void* block = std::malloc(sizeof(VORTEX_DEBRIS));
  // The scene object is created only if the record's memory was obtained, so one test covers both
  // failures; freeing a null block is harmless.
  SCENE_OBJECT* so = block ? objectCreate(scene, model, nullptr) : nullptr;
  if (!so) {
    std::free(block);
    gobjKill(g);
    return;
  }
  VORTEX_DEBRIS* d = new (block) VORTEX_DEBRIS();
  so->placement[0] = so->placement[1] = v->matrix;
  so->room = int16_t(v->room);
  d->object = so;
  d->vortex = v;
  d->owner = g;
  d->slot = slot;
  // Slots are stacked in height: slot 0 orbits at 1.0 and each further slot 0.65 higher. The
  // height value starts at 50 and eases down to that.
  d->base = float(slot) * 0.65f + 1.0f;
  d->height.value = 50.0f;
  d->height.maxSpeed = d->height.accel = 20.0f;
  const xmathVector tilt{spread(0.15f), spread(0.15f), spread(0.15f)};
  xmathEulerToMatrix(&d->tilt, &tilt, nullptr);
  // The orbit radius comes out between -0.5 and about -1.75; the sign just puts the piece on the
  // opposite side of the circle.
  d->radiusTarget = -0.5f - 1.25f * 0.001f * float(rnd1000());
  d->radius.value = -0.5f;
  d->radius.maxSpeed = d->radius.accel = 4.0f;
  // Radians per sixtieth of a second, from -0.1 to about -0.125, which makes roughly one turn a
  // second.
  d->angleStep = -(0.1f + 0.000025f * float(rnd1000()));
  d->sound = soundAt(centreOf(v), "VortexDebrisWhoosh", 4);
  g->type = GOBJ_TYPE_VORTEX_DEBRIS;
  g->room = int16_t(v->room);
  g->buffer = d;
  g->update = debrisUpdate;
  g->render = debrisRender;
  v->debris[slot] = g;
  ++v->debrisCount;
}
// The hero must be within 9.0 with no room geometry in between. The line is drawn 1.0 above both
// positions, so the ground itself does not block it.
bool heroInReach(const VORTEX* v) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (!h || !h->sceneObject || v->room < 0) return false;
  const xmathVector c = centreOf(v), hp = at(h);
  if (len(sub(hp, c)) > 9.0f) return false;
  const xmathVector from{c.x, c.y + 1.0f, c.z}, to{hp.x, hp.y + 1.0f, hp.z};
  const LOS_ROOM_WALK* walk = losTraceRooms(v->room, &from, &to, 0, 0, 0);
  if (walk->blocked) return false;
  const LOS_RESULT* r = losTestRoomGeometry(&from, v->room, &to, walk, 0.0f, 0);
  return r && r->code == LOS_CLEAR;
}
void runDebris(VORTEX* v) {
  // The timer is set to at least 1.5 after every attempt, so the loop makes one per frame at most
  // and ends even when nothing could be spawned. vortexUpdate counts the timer down.
  while (v->debrisCount < VORTEX_DEBRIS_SLOTS && v->spawnTimer <= 0) {
    spawnDebris(v);
    v->spawnTimer = 1.5f + 0.00045f * float(rnd1000());
  }
  v->hurlCooldown -= gFrameTime;
  if (v->hurlCooldown > 0 || !heroInReach(v)) return;
  int32_t orbiting[VORTEX_DEBRIS_SLOTS], n = 0;
  for (int32_t i = 0; i < VORTEX_DEBRIS_SLOTS; ++i) {
    VORTEX_DEBRIS* d = debrisOf(v->debris[i]);
    if (d && d->state == DEBRIS_ORBITING) orbiting[n++] = i;
  }
  // With no piece in orbit yet, it looks again after half a second instead of using up the full
  // 4.0.
  if (n == 0) {
    v->hurlCooldown = 0.5f;
    return;
  }
  VORTEX_DEBRIS* d = debrisOf(v->debris[orbiting[rnd1000() % uint32_t(n)]]);
  d->state = DEBRIS_CLOSING;
  // The chosen piece gives up its slot at once, so a replacement can arrive while it is still
  // closing in. It keeps its vortex pointer, which it needs for its placement until it is hurled.
  leaveSlot(d);
  v->hurlCooldown = 4.0f;
}

// ---- soldiers ----
// A character is flagged for the vortex by its mission object's flag word.
bool vortexSoldier(const LEVEL_OBJECT* c) {
  // Characters without a mission object give -1 and do not qualify. The flag word at offset 76 is
  // read only once it is known to fit in the mission data.
  const int64_t mo = c->missionObject && gMissionRoot ? missionOffsetOf(gMissionRoot, c->missionObject) : -1;
  return mo >= 0 && missionFits(gMissionRoot, uint64_t(mo) + 76, 4) &&
         (missionU32(gMissionRoot, uint32_t(mo) + 76) & VORTEX_SOLDIER_FLAG);
}
bool isCaught(const VORTEX* v, const LEVEL_OBJECT* c) {
  for (const VORTEX_SOLDIER& s : v->soldiers)
    if (s.character == c && s.serial == c->serial) return true;
  return false;
}
// Takes flagged, living characters within 6.0 horizontally, until enough have been caught or the
// swelling begins. caught is a running total that is not lowered when a soldier leaves his slot,
// so no extra ones are taken to fill it.
void catchSoldiers(VORTEX* v) {
  if ((v->flags & VORTEX_SWELL) || v->caught >= VORTEX_SOLDIERS_NEEDED) return;
  const xmathVector c = centreOf(v);
  for (int32_t i = 0; i < gCharacterCount && v->caught < VORTEX_SOLDIERS_NEEDED; ++i) {
    LEVEL_OBJECT* s = gCharacterList[i];
    if (!s || s == gPlayerLevelObject || !vortexSoldier(s) || !s->sceneObject) continue;
    if ((s->linkWord & LOBJ_LINK_DESTROYED) || s->health <= 0 || isCaught(v, s)) continue;
    if (flatLen(sub(at(s), c)) > 6.0f) continue;
    VORTEX_SOLDIER* slot = nullptr;
    for (VORTEX_SOLDIER& k : v->soldiers)
      if (!k.character && !slot) slot = &k;
    if (!ASSERT(slot != nullptr, "Vortex Soldiers")) return;
    *slot = VORTEX_SOLDIER{};
    slot->character = s;
    slot->serial = s->serial;
    slot->animation = objectStartAnimation(s->sceneObject, 11503, 0x29);
    slot->spin.value = s->ai ? s->ai->heading : 0.0f;
    slot->spin.maxSpeed = 12.0f;
    slot->spin.accel = 6.0f;
    // With his own update removed, runSoldiers alone moves him, and the flag below keeps gravity
    // off.
    levelObjectSetUpdateFunction(s, nullptr);
    s->flags |= 0x40;
    ++v->caught;
  }
}
// Called once per soldier when he has been held long enough. The size goes from 1.0 towards 0.65:
// halfway through the needed number it is 0.825. The smoothing limits are halved each time, so
// every shrink takes longer than the one before.
void consume(VORTEX* v, VORTEX_SOLDIER& s) {
  if (SCENE* scene = scenehooks::gameScene()) effectsSetSceneParams(scene, 1.0f, floatBits(0.2f), floatBits(1.0f), floatBits(128.0f), 0.75f, 0);
  ++v->consumed;
  v->size = 1.0f - 0.35f * float(v->consumed) / float(v->needed);
  v->sizeSmooth.maxSpeed *= 0.5f;
  v->sizeSmooth.accel *= 0.5f;
  // New debris ends when fewer than two soldiers are still to come.
  if (v->needed - v->consumed < 2) v->flags |= VORTEX_STOP_DEBRIS;
  s.state = SOLDIER_THROWN;
  s.timer = 0;
}
// Takes each soldier through his stages: the first animation, the pull to the centre, 5.0 seconds
// of lifting, 2.5 held at the top and 3.0 thrown outwards, after which he is destroyed. A soldier
// gone for any other reason just empties his slot.
void runSoldiers(VORTEX* v) {
  const float dt = gFrameTime;
  const xmathVector c = centreOf(v);
  for (VORTEX_SOLDIER& s : v->soldiers) {
    if (!s.character) continue;
    LEVEL_OBJECT* o = s.character;
    if (gone(o, s.serial)) {
      s = VORTEX_SOLDIER{};
      continue;
    }
    xmathVector p = at(o);
    s.timer += dt;
    switch (s.state) {
      case SOLDIER_CAUGHT:
        // Also goes on when the first animation could not be started, so he does not get stuck in
        // this state.
        if (!s.animation || !objectIsAnimationPlaying(o->sceneObject, s.animation)) {
          s.animation = objectStartAnimation(o->sceneObject, 11504, 0x1);
          s.scale = 2.0f;
          if (s.animation) objectSetAnimationSpeed(o->sceneObject, s.animation, s.scale);
          s.state = SOLDIER_PULLED;
        }
        break;
      case SOLDIER_PULLED: {
        const xmathVector off = sub(c, p);
        const float d = len(off);
        const float step = 0.6f * dt;
        // Moves 0.6 a second and takes the centre exactly when the rest is shorter than the step,
        // which also avoids dividing by a zero distance.
        p = d <= step ? c : add(p, mul(off, step / d));
        if (len(sub(c, p)) < 0.01f) s.state = SOLDIER_LIFTED, s.timer = 0;
        break;
      }
      case SOLDIER_LIFTED: {
        // Halfway, at 2.5 seconds, f is 0.5: he is 1.75 times the tornado's size above the centre
        // and his animation runs at 8.5.
        const float f = std::fmin(s.timer / 5.0f, 1.0f);
        p = {c.x, c.y + (1.0f + 1.5f * f) * tornadoSize(v), c.z};
        s.scale = 13.0f * f + 2.0f;
        if (s.animation) objectSetAnimationSpeed(o->sceneObject, s.animation, s.scale);
        if (f >= 1.0f) s.state = SOLDIER_HELD, s.timer = 0;
        break;
      }
      case SOLDIER_HELD:
        // 2.5 is what the lifting reaches at f = 1, so he does not jump when the state changes.
        p = {c.x, c.y + 2.5f * tornadoSize(v), c.z};
        if (s.timer >= 2.5f) consume(v, s);
        break;
      case SOLDIER_THROWN: {
        // The heading is read anew each frame while the spin goes on turning it, so his way out
        // bends.
        const float yaw = s.spin.value;
        p = add(p, mul(xmathVector{std::sin(yaw), 0, std::cos(yaw)}, 6.5f * dt));
        if (s.timer >= 3.0f) {
          levelObjectDestroy(o);
          s = VORTEX_SOLDIER{};
          // He has just been destroyed, so the placement code below must not be run for him.
          continue;
        }
        break;
      }
      default: break;
    }
    // The goal is half a turn ahead of the present angle every frame, so it is not reached and he
    // keeps spinning at up to the maximum speed.
    aiSmoothStepValue(&s.spin, s.spin.value + kPi);
    xmathMatrix m;
    xmathRotationMatrixY(&m, s.spin.value);
    setTranslation(m, p);
    nowOf(o->sceneObject) = m;
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
    // Reset each frame so that no falling speed builds up while he is carried.
    o->fallSpeed = 0;
    // While he is held his room is the vortex's. Once thrown he leaves it, so the room is no
    // longer forced.
    if (s.state != SOLDIER_THROWN && v->room >= 0 && o->sceneObject->room != v->room) levelObjectSetRoom(o, v->room);
  }
}

// ---- the push ----
void push(VORTEX* v) {
  const xmathVector c = centreOf(v);
  float heroFactor = 0;
  LOS_OBJECT_LIST near;
  // Gathers within 7.0 although the push ends at 5.0; vortexPushFactor makes the exact cut from
  // the flat distance.
  losGatherObjectsNearPoint(&c, 7.0f, nullptr, v->room, 0, &near, 0);
  for (int32_t i = 0; i < near.count && i < LOS_LIST_MAX; ++i) {
    LEVEL_OBJECT* o = near.objects[i];
    if (!o || !o->sceneObject || isCaught(v, o) || o->kind == MAGNETIC_PROJECTILE_KIND) continue;
    const xmathVector off{at(o).x - c.x, 0, at(o).z - c.z};
    const float d = flatLen(off);
    const float f = vortexPushFactor(d);
    // An object right on the axis has no direction to be pushed in, and dividing by its distance
    // would spoil its placement.
    if (f <= 0 || d < 1e-4f) continue;
    const float step = f * gFrameTime;
    // An object that runs no update of its own keeps both placements; one that does writes this
    // frame's.
    for (int32_t b = 0; b < 2; ++b) {
      if (o->update && b == int32_t(gMatrixBuffer & 1)) continue;
      xmathMatrix& m = o->sceneObject->placement[b];
      m.m[12] += off.x / d * step;
      m.m[14] += off.z / d * step;
    }
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
    // The placement was changed directly, so the object's place on the navigation mesh has to be
    // brought into line.
    naviUpdateObjectOnMesh(o);
    if (o == gPlayerLevelObject) heroFactor = f / 7.0f;
  }
  // The shaking flag gives one more call with strength 0 after the hero has left the reach, which
  // ends the looping shake. Inside 3.0 the strength is at its full 2.5.
  if (gCurrentCamera && (heroFactor > 0 || v->shaking)) {
    cameraSetLoopingShake(gCurrentCamera, heroFactor * 2.5f, 2);
    v->shaking = heroFactor > 0;
  }
}

// The size is eased first, because the debris and the soldiers place themselves by it. The stage
// then moves the vortex, and pieces, soldiers and the push work from its new position. The pieces
// have update functions of their own and read the same record.
void vortexUpdate(gobj* g) {
  VORTEX* v = vortexOf(g);
  if (!v) return;
  const float dt = gFrameTime;
  // The timer counts up in most stages but is a countdown while swelling and collapsing, where the
  // stage code lowers it.
  if (v->stage != VORTEX_SWELLING && v->stage != VORTEX_COLLAPSING) v->stageTimer += dt;
  v->spawnTimer -= dt;
  aiSmoothStepValue(&v->sizeSmooth, v->size);
  if (v->tornado) v->tornado->scale = v->sizeSmooth.value;
  switch (v->stage) {
    case VORTEX_WAITING:
      if (v->flags & VORTEX_GO) v->stage = VORTEX_TRAVELLING, v->stageTimer = 0;
      break;
    case VORTEX_TRAVELLING: travel(v); break;
    case VORTEX_SWELLING:
      if (v->swellEffect && v->tornado) set_particle_system_scale(v->swellEffect, vorsaadTornadoRampValue(&v->tornado->size));
      v->stageTimer -= dt;
      if (v->stageTimer <= 0) {
        // The hero is freed from any grab and his target is dropped before the trigger fires, so
        // whatever it starts finds him unattached.
        if (LEVEL_OBJECT* h = gPlayerLevelObject) {
          levelObjectReleaseHeroGrab(h);
          harekSetTarget(h, nullptr);
        }
        if (v->record) Mission_FireTrigger(14, v->record);
        v->stage = VORTEX_ZAPPING;
        // vortexRender reads this as the time since the zap began, so it has to start from 0.
        v->stageTimer = 0;
      }
      break;
    case VORTEX_COLLAPSING:
      v->stageTimer -= dt;
      if (v->stageTimer <= 0) {
        if (gBossServices.trigger && gPlayerLevelObject) gBossServices.trigger(gPlayerLevelObject, 42);
        gobjKill(g);
        // The object has just been killed, so nothing below may use the record.
        return;
      }
      break;
    default: break;
  }
  // Relies on the order of the stage values from travelling to zapping. Collapsing must lie
  // outside that range, or the collapse would start over and reset its timer every frame.
  if (v->stage >= VORTEX_TRAVELLING && v->stage <= VORTEX_ZAPPING && v->consumed >= v->needed) collapse(v);
  g->room = int16_t(v->room);
  if (!(v->flags & VORTEX_STOP_DEBRIS) && v->stage >= VORTEX_TRAVELLING && v->stage <= VORTEX_ZAPPING) runDebris(v);
  if (v->tornado) vorsaadTornadoUpdate(v->tornado);
  if (v->stage != VORTEX_WAITING) {
    catchSoldiers(v);
    runSoldiers(v);
    push(v);
  }
}

// Draws two sets of arcs: during the swelling from two points on the lightning object to the
// centre, and during the zap from the centre to a spot 1.0 above the hero. The reach is the share
// of the distance that the arc covers.
void vortexRender(gobj* g) {
  VORTEX* v = vortexOf(g);
  CAMERA* cam = gCurrentCamera;
  if (!v || !cam) return;
  const xmathVector c = centreOf(v);
  if (v->stage == VORTEX_SWELLING && !gone(v->lightning, v->lightningSerial)) {
    const float reach = vortexSwellReach(v->stageTimer);
    const xmathMatrix& m = v->lightning->sceneObject->placement[gMatrixBuffer & 1];
    // In the lightning object's own space, mirrored in x; its matrix takes them into the world, so
    // the arcs follow it as it moves.
    const xmathVector points[2] = {{1.1f, 5.2f, 0.6f}, {-1.1f, 5.2f, 0.6f}};
    for (int32_t i = 0; i < 2; ++i) {
      xmathVector from;
      xmathTransformPoint(&m, &points[i], &from);
      const xmathVector to = add(from, mul(sub(c, from), reach));
      lightningDrawArc(cam, &from, &to, 0.4f, 2, 8, 0x5107 + i, 1);
    }
  }
  if (v->stage == VORTEX_ZAPPING && gPlayerLevelObject) {
    const float f = vortexZapReach(v->stageTimer);
    if (f > 0) {
      const xmathVector h = add(at(gPlayerLevelObject), {0, 1.0f, 0});
      const xmathVector to = add(c, mul(sub(h, c), f));
      lightningDrawArc(cam, &c, &to, 0.15f, 2, 14, 0x2a11, 1);
    }
  }
}

// Undoes what the vortex started: tornado, effect, camera shake and the hold on the player's
// controls. It reads the buffer directly, since vortexOf would turn down an object that no longer
// counts as alive.
void vortexKill(gobj* g) {
  VORTEX* v = static_cast<VORTEX*>(g->buffer);
  if (!v) return;
  if (v->tornado) vorsaadTornadoDestroy(v->tornado);
  v->tornado = nullptr;
  if (v->swellEffect) kill_particle_system(v->swellEffect, 1);
  if (v->shaking && gCurrentCamera) cameraSetLoopingShake(gCurrentCamera, 0.0f, 2);
  gPlayerControlFlags &= ~VORTEX_PLAYER_CONTROL;
  // Pieces outlive the vortex. Those still attached begin to fall, and their pointer is cleared
  // because the record they point to is about to end.
  for (gobj* k = gGobjAliveList; k; k = k->next)
    if (VORTEX_DEBRIS* d = debrisOf(k))
      if (d->vortex == v) {
        if (d->state != DEBRIS_FLYING) debrisFall(d);
        d->vortex = nullptr;
        d->slot = -1;
      }
  for (VORTEX_SOLDIER& s : v->soldiers)
    if (s.character && !gone(s.character, s.serial)) levelObjectDestroy(s.character);
  // The record was built in place, so its destructor has to be called by hand; the memory itself
  // is not released here.
  v->~VORTEX();
}

// ---- a debris piece ----
void debrisPlace(VORTEX_DEBRIS* d) {
  // Places the piece on its circle round the vortex. The vortex must exist, which debrisUpdate
  // ensures by making pieces without one fall first.
  VORTEX* v = d->vortex;
  // Scaled so that one sixtieth of a second turns it by angleStep exactly, and longer frames by
  // correspondingly more.
  d->angle += d->angleStep * gFrameTime * 60.0f;
  xmathMatrix frame = v->matrix;
  // During the swelling the frame is turned a quarter about its x axis, which stands the orbit up
  // on its side.
  if (v->flags & VORTEX_SWELL) xmathRotateMatrixAboutOwnAxis(&frame, kPi * 0.5f, 0);
  const xmathVector local{d->radius.value * std::sin(d->angle), d->height.value, d->radius.value * std::cos(d->angle)};
  xmathVector offset;
  xmathTransformDirection(&frame, &local, &offset);
  const xmathVector p = add(centreOf(v), offset);
  xmathMatrix spin;
  xmathRotationMatrixY(&spin, d->angle);
  xmathMatrix m;
  // The same angle turns the piece itself, so it keeps one side towards the centre while it
  // circles.
  xmathMultiplyMatrix(&d->tilt, &spin, &m);
  setTranslation(m, p);
  nowOf(d->object) = m;
  d->object->room = int16_t(v->room);
  d->object->poseDirty[0] = d->object->poseDirty[1] = 1;
}
// Starts one streak towards the piece, lasting 0.1 to 0.6 seconds. It comes from a random
// direction 5.0 away in the camera's plane, so that it is seen from the side; without a camera the
// world's x and y are used.
void startFlash(VORTEX_DEBRIS* d, int32_t i) {
  d->flashTime[i] = 0;
  d->flashLength[i] = 0.1f + 0.0005f * float(rnd1000());
  const float a = 2.0f * kPi * 0.001f * float(rnd1000());
  const CAMERA* cam = gCurrentCamera;
  xmathVector x{1, 0, 0}, y{0, 1, 0};
  if (cam) {
    const xmathMatrix& m = cam->placement[gMatrixBuffer & 1];
    x = {m.m[0], m.m[1], m.m[2]}, y = {m.m[4], m.m[5], m.m[6]};
  }
  d->flashFrom[i] = mul(add(mul(x, std::cos(a)), mul(y, std::sin(a))), 5.0f);
}
bool flashing(const VORTEX_DEBRIS* d, int32_t i) { return d->flashWait[i] <= 0 && d->flashTime[i] < d->flashLength[i]; }

void debrisUpdate(gobj* g) {
  VORTEX_DEBRIS* d = debrisOf(g);
  if (!d) return;
  const float dt = gFrameTime;
  VORTEX* v = d->vortex;
  const bool held = d->state == DEBRIS_ARRIVING || d->state == DEBRIS_ORBITING || d->state == DEBRIS_CLOSING ||
                    d->state == DEBRIS_FLASHING;
  // Changes the state to falling, so the cases below that use v are not entered with a null
  // vortex.
  if (held && !v) debrisFall(d);
  // A piece that is already flashing is exempt and still gets hurled.
  if (held && v && (v->flags & VORTEX_STOP_DEBRIS) && d->state != DEBRIS_FLASHING) {
    leaveSlot(d);
    debrisFall(d);
  }
  // Last frame's position, from which the flight takes its step and its collision sweep.
  d->last = translation(d->object->placement[gMatrixBuffer & 1]);
  switch (d->state) {
    case DEBRIS_ARRIVING:
      // The height above 1.0 shrinks with the vortex: a base of 4.25 at size 0.65 gives 3.25 *
      // 0.65 + 1 = 3.1125.
      aiSmoothStepValue(&d->height, (d->base - 1.0f) * tornadoSize(v) + 1.0f);
      if (std::fabs(d->height.value - d->base) < 2.0f) d->state = DEBRIS_ORBITING;
      debrisPlace(d);
      break;
    case DEBRIS_ORBITING:
      aiSmoothStepValue(&d->height, (d->base - 1.0f) * tornadoSize(v) + 1.0f);
      // Runs from -0.5 at size 0 to the piece's own radius at size 1: a target of -1.5 at size 0.5
      // gives -1.0.
      aiSmoothStepValue(&d->radius, -0.5f + (d->radiusTarget + 0.5f) * tornadoSize(v));
      debrisPlace(d);
      break;
    case DEBRIS_CLOSING:
      aiSmoothStepValue(&d->height, (d->base - 1.0f) * tornadoSize(v) + 1.0f);
      aiSmoothStepValue(&d->radius, 0.0f);
      if (std::fabs(d->radius.value) < 0.001f) {
        for (int32_t i = 0; i < 8; ++i) {
          // Short random waits, 0.01 to 0.1 seconds, so the eight streaks do not start together.
          // Zero time and length mark them as not running.
          d->flashWait[i] = 0.01f + 0.00009f * float(rnd1000());
          d->flashTime[i] = d->flashLength[i] = 0;
        }
        d->state = DEBRIS_FLASHING;
        d->timer = 0;
      }
      debrisPlace(d);
      break;
    case DEBRIS_FLASHING: {
      d->timer += dt;
      bool running = false;
      for (int32_t i = 0; i < 8; ++i) {
        if (d->flashWait[i] > 0) {
          d->flashWait[i] -= dt;
          if (d->flashWait[i] <= 0) {
            if (d->timer < 2.5f) startFlash(d, i);
            else d->flashWait[i] = 1.0f;  // no new flash after the 2.5 s
          }
        } else if (d->flashTime[i] < d->flashLength[i]) {
          d->flashTime[i] += dt;
          // A finished streak is given a new wait, so each of the eight repeats until the 2.5
          // seconds are over.
          if (d->flashTime[i] >= d->flashLength[i]) d->flashWait[i] = 0.01f + 0.00009f * float(rnd1000());
        }
        running = running || flashing(d, i);
      }
      if (v) debrisPlace(d);
      // Waits for the last running streak to end, so the launch does not cut one off.
      if (d->timer >= 2.5f && !running) {
        // debrisPlace has just written this frame's slot, so the launch starts from there. The
        // direction is fixed now, at a spot 1.4 above the hero's position, and the piece does not
        // follow him afterwards.
        const xmathVector p = translation(nowOf(d->object));
        const xmathVector aim = gPlayerLevelObject ? add(at(gPlayerLevelObject), {0, 1.4f, 0}) : add(p, {0, 0, 1});
        d->hurl = unit(sub(aim, p));
        if (d->hurl.x == 0 && d->hurl.y == 0 && d->hurl.z == 0) d->hurl = {0, 0, 1};
        soundAt(p, "VortexDebrisLaunch", SNDEMIT_POSITION);
        d->state = DEBRIS_FLYING;
        // From here on the timer is the longest flight time: 5.0 seconds at 20 a second, or 100
        // units.
        d->timer = 5.0f;
        // Once cut loose it flies on even if the vortex ends.
        d->vortex = nullptr;
      }
      break;
    }
    case DEBRIS_FLYING: {
      const xmathVector p = add(d->last, mul(d->hurl, 20.0f * dt));
      xmathMatrix m = d->object->placement[gMatrixBuffer & 1];
      setTranslation(m, p);
      nowOf(d->object) = m;
      d->object->poseDirty[0] = d->object->poseDirty[1] = 1;
      const int32_t room = d->object->room >= 0 ? d->object->room : roomFindRoomContainingPoint(&p, 1);
      d->timer -= dt;
      LOS_RAY_RESULT ray;
      // Sweeps the whole step with a radius of 0.35. Whatever is struck ends the flight, but only
      // characters are hurt.
      if (room >= 0 && losRayCast(room, &d->last, &p, 0.35f, 0x88, &ray, 1) && ray.hit) {
        LEVEL_OBJECT* c = ray.objectHit ? ray.object : nullptr;
        if (c && c->objClass == 0) magneticHitCharacter(c, nullptr, &ray.objectPoint, 100.0f, 20.0f, true);
        debrisFall(d);
      } else if (d->timer <= 0) {
        debrisFall(d);
      } else if (room >= 0) {
        // The room is carried along with the flight, because the next sweep starts from it.
        d->object->room = int16_t(roomAfter(room, d->last, p));
      }
      break;
    }
    case DEBRIS_FALLING: {
      d->fallSpeed += 9.81f * dt;
      xmathMatrix m = d->object->placement[gMatrixBuffer & 1];
      xmathVector p = translation(m);
      p.y -= d->fallSpeed * dt;
      const xmathVector angles = mul(d->spin, dt * 60.0f);
      xmathMatrix turn;
      xmathEulerToMatrix(&turn, &angles, nullptr);
      // Taken out before the multiplication so that the turn acts on the orientation alone and
      // does not swing the piece round the origin.
      setTranslation(m, {0, 0, 0});
      xmathMultiplyMatrix(&turn, &m, &m);
      const bool rests = p.y <= d->floor;
      if (rests) p.y = d->floor;
      setTranslation(m, p);
      nowOf(d->object) = m;
      d->object->poseDirty[0] = d->object->poseDirty[1] = 1;
      if (rests) {
        // Nothing writes this piece again once its object ends, so both placements have to hold
        // the resting pose.
        d->object->placement[gMatrixBuffer & 1] = m;
        if (d->sound) sndscript_stop(d->sound, 0);
        d->sound = 0;
        d->object = nullptr;  // it stays where it lies
        gobjKill(g);
        return;
      }
      break;
    }
    default: break;
  }
  // The object's room follows the piece's, which can change during the flight.
  if (d->object && d->object->room >= 0) g->room = d->object->room;
}

void debrisRender(gobj* g) {
  VORTEX_DEBRIS* d = debrisOf(g);
  CAMERA* cam = gCurrentCamera;
  if (!d || !cam || !d->object || d->state != DEBRIS_FLASHING) return;
  const xmathVector p = translation(d->object->placement[gMatrixBuffer & 1]);
  for (int32_t i = 0; i < 8; ++i) {
    if (!flashing(d, i)) continue;
    const float f = d->flashLength[i] > 0 ? d->flashTime[i] / d->flashLength[i] : 1.0f;
    // A streak starts 5.0 out at f = 0 and reaches the piece at f = 1, growing as it comes.
    const xmathVector q = add(p, mul(d->flashFrom[i], 1.0f - f));
    // Brightness needs 0.3 seconds to build up, so a shorter streak does not get to full colour.
    const float fade = std::fmin(d->flashTime[i] / 0.3f, 1.0f);
    miscEffectsDrawFlare(cam, &q, 3.0f * f, rgba(uint32_t(224 * fade), uint32_t(48 * fade), uint32_t(64 * fade), 128));
  }
  miscEffectsDrawFlare(cam, &p, 3.0f * std::fmin(d->timer / 2.5f, 1.0f), rgba(255, 128, 128, 128));
}
}  // namespace

// The time is in seconds since the zap began: nothing up to 1.0, a quarter second to extend, full
// until 6.75 and a quarter second to draw back. At 1.125 and at 6.875 it is 0.5.
float vortexZapReach(float t) {
  if (t < 1.0f || t > 7.0f) return 0.0f;
  if (t < 1.25f) return 4.0f * (t - 1.0f);
  if (t <= 6.75f) return 1.0f;
  return 4.0f * (7.0f - t);
}
float vortexSwellReach(float r) {
  if (r > 3.75f) return (4.0f - r) / 0.25f;
  if (r >= 0.25f) return 1.0f;
  return std::fmax(r / 0.25f, 0.01f);
}
// Units per second away from the centre: the full 7.0 up to a distance of 3.0, 3.5 at 4.0 and
// nothing from 5.0 on.
float vortexPushFactor(float d) {
  if (d >= 5.0f) return 0.0f;
  return std::fmin((5.0f - d) / 2.0f, 1.0f) * 7.0f;
}

VORTEX* vortexFirst() {
  VORTEX* first = nullptr;
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (VORTEX* v = vortexOf(g)) first = v;  // the list is newest first: the last one met is the first made
  return first;
}

// Just sets the flag; vortexUpdate leaves the waiting stage when it next runs. Without a vortex it
// has no effect.
void vortexGo() {
  if (VORTEX* v = vortexFirst()) v->flags |= VORTEX_GO;
}

// Makes the vortex at the waypoint and leaves it waiting for vortexGo. Start point and route are
// checked before anything is allocated, and each failure returns null.
gobj* vortexSetUp(const void* waypoint, const void* route, LEVEL_OBJECT* lightning) {
  MISSION_ROOT* r = gMissionRoot;
  int64_t mo = waypoint && r ? missionOffsetOf(r, waypoint) : -1;
  // The argument may be the mission object itself or a record that points to one at offset 8; in
  // the second case the pointer is followed and the result checked again below.
  if (mo >= 0 && missionIndexOf(r, MT_OBJECT, mo) < 0) mo = missionPointer(r, uint32_t(mo) + 8);
  xmathVector p;
  if (mo < 0 || missionIndexOf(r, MT_OBJECT, mo) < 0 || !Mission_GetObjectPosition(missionAddress(r, mo), &p)) {
    stateAiRefuse(__FILE__, __LINE__, "Setup Vortex: no start point");
    return nullptr;
  }
  if (routePoints(route) <= 0) {
    stateAiRefuse(__FILE__, __LINE__, "Setup Vortex: the route has no points");
    return nullptr;
  }
  gobj* g = gobjAlloc();
  if (!g) return nullptr;
  void* block = std::malloc(sizeof(VORTEX));
  if (!block) {
    gobjKill(g);
    return nullptr;
  }
  VORTEX* v = new (block) VORTEX();
  v->record = missionAddress(r, mo);
  v->room = missionI32(r, uint32_t(mo) + 64);
  v->route = static_cast<const uint8_t*>(route);
  for (int32_t i = 0; i < VORTEX_DEBRIS_SLOTS; ++i) v->debrisModels[i] = Mission_GetModel(kDebrisModels[i], 2, 1);
  v->needed = VORTEX_SOLDIERS_NEEDED;
  v->lightning = lightning;
  v->lightningSerial = lightning ? lightning->serial : 0;
  // Facing the player, upright.
  xmathVector z{0, 0, 1};
  if (gPlayerLevelObject && gPlayerLevelObject->sceneObject) {
    const xmathVector d = sub(at(gPlayerLevelObject), p);
    // Only the flat direction is used, so the vortex stays upright when the hero is higher or
    // lower. Without a hero, or with one right above or below, it faces along z.
    if (flatLen(d) > 1e-4f) z = unit(xmathVector{d.x, 0, d.z});
  }
  const xmathVector hint{0, -1, 0};
  xmathIdentityMatrix(&v->matrix);
  xmathMatrixFromZAndHint(&z, &hint, &v->matrix);
  setTranslation(v->matrix, p);
  v->matrix.m[15] = 1.0f;
  v->tornado = vorsaadTornadoCreate(&v->matrix);
  if (v->tornado) v->tornado->scale = 1.0f;
  v->size = 1.0f;
  v->sizeSmooth.value = 1.0f;
  v->sizeSmooth.maxSpeed = v->sizeSmooth.accel = 0.5f;
  v->mover.matrix = v->matrix;
  setTranslation(v->mover.matrix, {0, 0, 0});
  v->mover.moveAccel = 50.0f;
  v->mover.turnMaxSpeed = v->mover.turnAccel = 5.0f;
  v->mover.moveMaxSpeed = 0.13f;
  v->mover.turnThird = 0.13f;
  // Needs the matrix, room, route and mover to be filled in already, so it comes after all of
  // them.
  headFor(v, 0);
  // Held for as long as the vortex exists; vortexKill takes it off again.
  gPlayerControlFlags |= VORTEX_PLAYER_CONTROL;
  g->type = GOBJ_TYPE_VORTEX;
  g->room = int16_t(v->room);
  g->buffer = v;
  g->update = vortexUpdate;
  g->render = vortexRender;
  g->kill = vortexKill;
  return g;
}

// ======================================================================== the heated flung objects

namespace {
// Unlike projectileOf this does not check which motion is in the slot, so call it only for objects
// that run one of the heat-up updates.
HEAT_UP_MOTION* heatOf(LEVEL_OBJECT* o) { return o ? static_cast<HEAT_UP_MOTION*>(o->throwMotion) : nullptr; }
// Half the larger of the model's collision-box widths in x and z, and its resting height.
void modelExtent(LEVEL_OBJECT* o, float* halfWidth, float* rest) {
  float box[6];
  losGetObjectWorldBox(o, 0.0f, box);
  *halfWidth = 0.5f * std::fmax(box[3] - box[0], box[5] - box[2]);
  *rest = at(o).y - box[1];
}
}  // namespace

// Replaces the object's motion with a heat-up that shakes and then flings it at the target. The
// target is copied, so it may be a temporary.
void m7MiscStartHeatUp(LEVEL_OBJECT* o, const xmathVector* target, float heatTime, float airTimeBase, float speedBase,
                       float damageFraction) {
  if (!o || !o->sceneObject || !target) return;
  void* block = std::malloc(sizeof(HEAT_UP_MOTION));
  if (!block) return;
  HEAT_UP_MOTION* h = new (block) HEAT_UP_MOTION();
  h->target = *target;
  h->heatTime = heatTime;
  h->airTimeBase = airTimeBase;
  h->speedBase = speedBase;
  h->pitchShakeMax = 0.005f;
  h->yawShakeMax = 0.1f;
  const LEVEL_OBJECT* hero = gPlayerLevelObject;
  // Worked out once from the hero's maximum health: a fraction of 0.25 of 200 makes 50. Without a
  // hero the hit does no damage.
  h->damage = damageFraction * (hero ? hero->maxHealth : 0.0f);
  levelObjectSetThrowMotion(o, h);
  levelObjectSetUpdateFunction(o, m7MiscHeatUpUpdate);
}

// Counts up to heatTime and then hands over to the launch. Until then t, the share of the time
// gone by, controls the shaking and the flag toggling.
void m7MiscHeatUpUpdate(LEVEL_OBJECT* o) {
  HEAT_UP_MOTION* h = heatOf(o);
  if (!h || !o->sceneObject) return;
  h->elapsed += gFrameTime;
  if (h->elapsed >= h->heatTime) {
    m7MiscHeatUpLaunch(o);
    return;
  }
  const float t = h->heatTime > 0 ? h->elapsed / h->heatTime : 1.0f;
  if (t > 0.75f) {
    // In the last quarter the shaking grows by 2 percent of its maximum per update, so it takes
    // about 50 updates to reach full strength.
    if (h->pitchShake < h->pitchShakeMax) h->pitchShake += 0.02f * h->pitchShakeMax;
    if (h->yawShake < h->yawShakeMax) h->yawShake += 0.02f * h->yawShakeMax;
    // Each shake is applied to last frame's matrix, so the small random turns add up instead of
    // returning to the rest pose.
    xmathMatrix m = lastOf(o->sceneObject);
    xmathRotateMatrixAboutOwnAxis(&m, spread(h->pitchShake), 0);
    xmathRotateMatrixAboutOwnAxis(&m, spread(h->yawShake), 1);
    xmathRotateMatrixAboutOwnAxis(&m, spread(h->pitchShake), 2);
    nowOf(o->sceneObject) = m;
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
  }
  h->flickerTimer -= gFrameTime;
  if (h->flickerTimer <= 0) {
    o->sceneObject->flags ^= 0x200000u;
    // The interval between toggles shrinks as the object heats up: 0.68 seconds at the start,
    // 0.355 halfway and 0.03 at the end.
    h->flickerTimer = (1.0f - t) * 0.65f + 0.03f;
  }
}

// Turns the heat-up into a flight using the same record. A worn object is taken off its wearer
// first, so that it can move by itself.
void m7MiscHeatUpLaunch(LEVEL_OBJECT* o) {
  HEAT_UP_MOTION* h = heatOf(o);
  if (!h) return;
  levelObjectSetUpdateFunction(o, m7MiscHeatUpFlight);
  if (o->worldFlags & (1u << 10)) {
    o->worldFlags &= ~(1u << 10);
    if (o->sceneObject && o->sceneObject->wearer) objectUnwear(o->sceneObject);
  }
  // An object launched at its own position has no way to go: it drops where it is.
  const xmathVector d = sub(h->target, at(o));
  const xmathVector u = len(d) > 1e-6f ? unit(d) : xmathVector{0, 0, 0};
  // The speed is 15 times the base, so a base of 2 gives 30 units a second.
  h->velocity = mul(u, h->speedBase * 15.0f);
  const float vx = std::fabs(h->velocity.x), vy = std::fabs(h->velocity.y), vz = std::fabs(h->velocity.z);
  // Marks a launch that goes mainly up or down. Only such an object is destroyed by the flight
  // once it has stopped moving.
  h->flags = (vy > vx && vy > vz) ? 1u : 0u;
  h->airTime = h->airTimeBase * 0.3f;
  // The flight walks the floor from this triangle, so it has to be known before the first step.
  if (!o->floor) {
    const xmathVector p = at(o);
    levelObjectFindFloor(o, &p, 0);
  }
  o->flags |= 0x40;  // its own flight: no gravity of the height pass
}

// Tests the whole way between two frames and not just its end, so a fast object cannot pass
// through the hero.
bool m7MiscHeatUpHitsHero(LEVEL_OBJECT* o, LEVEL_OBJECT* hero, const xmathVector* from, const xmathVector* to,
                          float radius) {
  if (!hero || hero == o || !hero->sceneObject) return false;
  const LOS_OBJECT_HIT* hit = losTestSegmentAgainstObject(hero, from, to, radius, 0, 0, nullptr, 0.0f);
  return hit && hit->hit;
}

void m7MiscHeatUpDestroy(LEVEL_OBJECT* o) {
  // The update is removed before the kill, so the flight does not run on an object that is being
  // destroyed.
  levelObjectSetUpdateFunction(o, nullptr);
  levelObjectKill(o, nullptr, nullptr, 0.0f, 13);
}

// Flies the object with gravity and keeps it above the floor until it hits the hero, runs out of
// floor or comes to rest. Each way of destroying it returns at once, since the object must not be
// used afterwards.
void m7MiscHeatUpFlight(LEVEL_OBJECT* o) {
  HEAT_UP_MOTION* h = heatOf(o);
  if (!h || !o->sceneObject) return;
  const float dt = gFrameTime;
  // The falling speed itself keeps growing and is what pulls the velocity down, so the drop
  // steepens with time: about 4.9 units a second are lost after one second in the air and about
  // 19.6 after two.
  h->fallSpeed += 9.81f * dt;
  h->velocity.y -= h->fallSpeed * dt;
  const xmathVector old = at(o);
  xmathVector p = add(old, mul(h->velocity, dt));
  float r = 0, rest = 0;
  modelExtent(o, &r, &rest);
  // The floor ahead: walked from the object's floor to the probe.
  const xmathVector move{p.x - old.x, 0, p.z - old.z};
  const xmathVector dir = flatLen(move) > 1e-6f ? unit(move) : xmathVector{0, 0, 0};
  // The floor is looked for half a width ahead of the centre, so the object's front edge meets a
  // wall rather than its middle.
  const xmathVector probe = add(p, mul(dir, r));
  const FLOOR_WALK_RESULT* walk = heightClipPointToFloor(o, o->sceneObject, &probe, o->floor);
  // A walk that does not arrive, is blocked by a field or ends on no triangle means there is no
  // floor to go on to, and the object breaks there.
  if (walk->reached != 1 || (walk->blockWord & FLOOR_WALK_BLOCK_FIELD) || !walk->endTriangle) {
    m7MiscHeatUpDestroy(o);
    return;
  }
  o->floor = walk->endTriangle;
  const float floor = naviGetTriangleHeight(walk->endTriangle, p.x, p.z);
  // rest is the distance from the object's origin to the bottom of its box, so the box ends up on
  // the floor. Landing clears both vertical speeds, or the old fall would carry on.
  if (p.y < floor + rest) {
    p.y = floor + rest;
    h->velocity.y = 0;
    h->fallSpeed = 0;
  }
  moveTo(o, p);
  if (m7MiscHeatUpHitsHero(o, gPlayerLevelObject, &old, &p, r)) {
    taskCharacterAttacked(gPlayerLevelObject, nullptr);
    pickupApplyDamage(gPlayerLevelObject, nullptr, h->damage, 0.0f);
    m7MiscHeatUpDestroy(o);
    return;
  }
  // Horizontal speed is kept until the air time has run out, and the braking below starts after
  // that.
  if (h->airTime > 0) {
    h->airTime = std::fmax(0.0f, h->airTime - dt);
    return;
  }
  // Loses a tenth per update; after ten updates about 35 percent is left.
  h->velocity.x *= 0.9f;
  h->velocity.z *= 0.9f;
  // Asks for no movement at all between two frames, and only for objects launched mainly up or
  // down.
  if (p.x == old.x && p.y == old.y && p.z == old.z && (h->flags & 1u)) m7MiscHeatUpDestroy(o);
}
