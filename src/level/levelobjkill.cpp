// What happens to a level object destroyed in play, caught in a blast or dropped: the once-only
// kill, the delayed kills of a chain of blasts, the camera shake, the knock-back of characters,
// props resting on props, and the tumbling fall that ends when the object lands upright.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/ai.h"
#include "bosses/bosses.h"
#include "ai/harek.h"
#include "ai/height.h"
#include "ai/controlstate.h"
#include "ai/unistate.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/missionplace.h"
#include "psys/effects.h"
#include "psys/effectsneeds.h"
#include "psys/gobj.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"

extern int32_t gSensesState;

namespace {

constexpr uint32_t kDying = 1u << 15;       // stateFlags: a kill is pending or has run
constexpr uint32_t kKilledByHero = 1u << 11;
constexpr uint32_t kLooseProp = 1u << 1;    // flags

// Tests the link word rather than health or kDying: an object whose kill is only pending still
// counts as present here, so callers that must skip it test kDying as well.
bool destroyedObject(const LEVEL_OBJECT* o) { return o->linkWord & LOBJ_LINK_DESTROYED; }

// Reads a 32-bit word at a byte offset into the class record. memcpy keeps the read valid whatever
// the record's alignment, and an object without a class reads as 0, which the callers take as "not
// set".
uint32_t classWord(const LEVEL_OBJECT* o, uint32_t offset) {
  uint32_t w = 0;
  if (o->classDef) std::memcpy(&w, static_cast<const uint8_t*>(o->classDef) + offset, sizeof w);
  return w;
}
float classFloat(const LEVEL_OBJECT* o, uint32_t offset) {
  float f = 0;
  if (o->classDef) std::memcpy(&f, static_cast<const uint8_t*>(o->classDef) + offset, sizeof f);
  return f;
}
// The mission object's flag word (bit 0: destroyed), or null.
uint8_t* missionFlags(LEVEL_OBJECT* o) { return static_cast<uint8_t*>(o->missionObject); }

const COLLISION_DEF* defOf(const LEVEL_OBJECT* o) {
  return o && o->sceneObject && o->sceneObject->model ? collisionDefFind(o->sceneObject->model) : nullptr;
}
float randomIn(float r) { return float(ranrot_float(-r, r)); }

// The two placements form a double buffer. Code in this file reads an object's settled position
// from lastFrame, while levelObjectStepFall writes the new one through thisFrame. Masking with 1
// keeps the index at 0 or 1.
xmathMatrix& thisFrame(SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
xmathMatrix& lastFrame(SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }

xmathVector cross(const xmathVector& a, const xmathVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero-length vector comes back unchanged instead of being divided by zero.
xmathVector unit(xmathVector v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? xmathVector{v.x / l, v.y / l, v.z / l} : v;
}

// The delayed kill's general object: the object in the buffer, the delay in user[0].
struct DELAYED_KILL {
  LEVEL_OBJECT* object;
  LEVEL_OBJECT* attacker;
  LEVEL_OBJECT* source;
  // Seconds left, counted down by gFrameTime in delayedKillUpdate.
  float delay;
  float damage;
};
// Runs until the delay is used up, then hands over to levelObjectKill. If something else destroyed
// the object in the meantime, the pending kill is dropped without effect.
void delayedKillUpdate(gobj* g) {
  DELAYED_KILL* k = static_cast<DELAYED_KILL*>(g->buffer);
  if (!k || destroyedObject(k->object)) {
    gobjKill(g);
    return;
  }
  k->delay -= gFrameTime;
  if (k->delay > 0.0f) return;
  // levelObjectKillDelayed set this bit while the kill was pending, and levelObjectKill returns at
  // once when it finds it set. Without clearing it here the delayed kill would do nothing.
  k->object->stateFlags &= ~kDying;
  levelObjectKill(k->object, k->attacker, k->source, k->damage, 13);
  gobjKill(g);
}

}  // namespace

LEVEL_OBJECT* levelObjectCreateDamagedObject(LEVEL_OBJECT* o, MODEL* model, int32_t) {
  if (!o || o->objClass != 1 || !o->sceneObject || !model) return nullptr;
  // Copied by value, so the new object starts from the placement the old one had before the
  // creation call.
  const xmathMatrix placement = lastFrame(o->sceneObject);
  LEVEL_OBJECT* d = Mission_CreatePlacedObject(o->missionEntry, o->classDef, levelObjectRoom(o), model, -1, nullptr,
                                               &placement);
  // The floor is carried over from the old object, which stood in the same placement.
  if (d) d->floor = o->floor;
  return d;
}

// The debris material of a placed object: the i32 at offset 28 of its model class (0, wood,
// for an object without a model class of the mission).
int32_t levelObjectDebrisMaterial(LEVEL_OBJECT* o) {
  if (!o || o->objClass != 1 || !o->classDef || !gMissionRoot) return 0;
  // Class pointers are turned into offsets from the mission root, because the mission readers work
  // on offsets. A negative offset means the class does not belong to the mission data.
  const int64_t at = missionOffsetOf(gMissionRoot, o->classDef);
  return at >= 0 ? int32_t(missionU32(gMissionRoot, uint32_t(at) + 28)) : 0;
}

// With separate set, a second object is created to show the damaged model and o itself is left as
// it is; otherwise o's own model is replaced. The separate path works for class 1 only, since
// levelObjectCreateDamagedObject refuses other classes. Returns 1 only when a damaged model is
// actually showing.
int32_t levelObjectSwapToDamagedModel(LEVEL_OBJECT* o, int32_t separate) {
  if (!o || !o->sceneObject || !o->sceneObject->model || !gMissionRoot) return 0;
  const char* name = nullptr;
  if (o->objClass == 1 && o->classDef) {
    // A placed object's class names its damaged model after its own name and model.
    const int64_t at = missionOffsetOf(gMissionRoot, o->classDef);
    name = at >= 0 ? missionText(gMissionRoot, uint32_t(at) + 8) : nullptr;
  } else if (o->objClass == 2 && o->missionEntry) {
    // A vehicle's record names its type, whose third word names the damaged model (after the
    // type's name and model, as a model class lays them out).
    const int64_t rec = missionOffsetOf(gMissionRoot, o->missionEntry);
    const int64_t type = rec >= 0 ? missionPointer(gMissionRoot, uint32_t(rec) + 4) : -1;
    name = type >= 0 ? missionText(gMissionRoot, uint32_t(type) + 8) : nullptr;
  }
  // A class or type that names no damaged model is an ordinary case: the caller gets 0 and carries
  // on without a replacement.
  if (!name || !*name) return 0;
  const MODEL* own = o->sceneObject->model;
  // The lookup uses the bin and usage mark of the object's present model, so the damaged model is
  // sought beside the intact one.
  MODEL* model = modelFindInBin(name, own->usageMark, own->bin, false);
  if (!model) return 0;
  LEVEL_OBJECT* shown = o;
  if (separate) shown = levelObjectCreateDamagedObject(o, model, 0);
  else levelObjectReplaceModel(o->sceneObject->scene, o, model);
  if (!shown) return 0;
  // Marks whichever object now shows the damaged model: the new one in the separate case, o itself
  // otherwise.
  shown->stateFlags |= 1u << 14;
  return 1;
}

// These are the two class words that levelObjectKill reads as its sound and explode switches, so a
// placed object with neither set has no destruction to play.
int32_t levelObjectDestroyable(const LEVEL_OBJECT* o) {
  return o && o->objClass == 1 && (classWord(o, 24) || classWord(o, 60));
}

void levelObjectKillShake(LEVEL_OBJECT* o, float radius) {
  CAMERA* cam = gCurrentCamera;
  if (!cam || !cam->object || !o->sceneObject) return;
  const float r1 = radius * 2.5f, r2 = 1.5f * r1;
  const xmathMatrix& a = lastFrame(o->sceneObject);
  const xmathMatrix& b = lastFrame(cam->object);
  const float dx = a.m[12] - b.m[12], dy = a.m[13] - b.m[13], dz = a.m[14] - b.m[14];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  float f;
  if (d <= r1) f = 1.0f;
  else if (d < r2) f = 1.0f - (d - r1) / (r2 - r1);
  else return;
  cameraSetLoopingShake(cam, 2.5f * f, 2);
}

// Runs once per object: the mission flag and kDying both turn away a repeated call. For a class 1
// object the class record decides sound, explosion and radius; other objects keep both switches on
// and use their own blastRadius.
void levelObjectKill(LEVEL_OBJECT* o, LEVEL_OBJECT* attacker, LEVEL_OBJECT* source, float damage, int32_t trigger) {
  if (!o) return;
  uint8_t* mflags = missionFlags(o);
  if ((mflags && (mflags[0] & 1)) || (o->stateFlags & kDying)) return;
  // Set before any of the effects below, so that a blast they cause cannot kill this object a
  // second time.
  o->stateFlags |= kDying;
  bool sound = true, explode = true, replaced = false;
  float radius = o->blastRadius;
  if (o->objClass == 1) {
    sound = classWord(o, 24) != 0;
    explode = classWord(o, 60) != 0;
    // Exploding without the sound switch yields -1 in place of the class's radius. The object's
    // own blastRadius is still passed separately to effectsExplodeObject.
    radius = explode && !sound ? -1.0f : classFloat(o, 72);
    if (mflags) mflags[0] |= 1;
    // The previous trigger result is cleared first, so what is left afterwards comes from this
    // trigger alone.
    scriptClearTriggerResult(&gScriptExecutor);
    scriptFireTrigger(&gScriptExecutor, trigger, o->missionEntry);
    // A hydrant's wheel starts the water jets standing by it.
    const int64_t at = gMissionRoot ? missionOffsetOf(gMissionRoot, o->classDef) : -1;
    const char* name = at >= 0 ? missionText(gMissionRoot, uint32_t(at)) : nullptr;
    if (name && std::strcmp(name, "Hydrant Wheel") == 0 && o->sceneObject) {
      const xmathMatrix& m = lastFrame(o->sceneObject);
      const xmathVector here{m.m[12], m.m[13], m.m[14]};
      waterJetsStartNear(levelObjectRoom(o), &here, 2.0f);
    }
    // Asks for a separate damaged object, so o remains available to the steps that follow.
    replaced = levelObjectSwapToDamagedModel(o, 1) != 0;
  }
  if (attacker && attacker == gPlayerLevelObject) o->stateFlags |= kKilledByHero;
  // When a damaged object has taken over the same placement, the props on top are left where they
  // are. Otherwise their support is gone and they are set falling.
  if (!replaced) levelObjectDropStacked(o, nullptr, o->floorHeight, 1);
  o->health = 0.0f;
  aiDropCarriedItemsOnDamage(o, 1);
  if (o->behaviourFlags & (1u << 13)) levelObjectKillShake(o, radius);
  effectsExplodeObject(o, source, sound, explode, o->blastRadius, radius, damage);
  if (o->stateFlags & (1u << 5)) doorBlastInRadius(o, radius);
}

// Marks the object as dying at once, not when the delay ends. levelObjectApplyBlast skips objects
// with that bit and levelObjectKill refuses them, so a second blast during the wait does not queue
// another kill.
void levelObjectKillDelayed(LEVEL_OBJECT* o, LEVEL_OBJECT* attacker, LEVEL_OBJECT* source, float delay, float damage) {
  if (!o) return;
  o->stateFlags |= kDying;
  gobj* g = gobjAlloc();
  if (!g) return;
  DELAYED_KILL* k = static_cast<DELAYED_KILL*>(std::calloc(1, sizeof(DELAYED_KILL)));
  *k = {o, attacker, source, delay, damage};
  g->buffer = k;
  g->update = delayedKillUpdate;
}

void levelObjectBlastKnock(LEVEL_OBJECT* c, const xmathVector* point, float damage, int32_t) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // An invulnerable hero is spared, and so is whatever the hero is holding.
  if (gPlayerInvulnerable && hero && (c == hero || (hero->ai && c == hero->ai->holding))) return;
  // The grip is released before the flag test below, so a character that takes no damage from the
  // blast still lets go of what it holds.
  if (c->ai && c->ai->holding) UniState_HeroReleaseGrab(c);
  if (c->flags & (1u << 23)) return;
  if (!(c->behaviourFlags & (1u << 10))) pickupApplyDamage(c, nullptr, damage, 0, point);
  c->worldFlags &= ~(1u << 17);
}

// The rooms a blast at a point reaches: its own and, when the point lies within the radius of one
// of its portals, the room beyond the nearest such portal.
int32_t levelObjectBlastRooms(int32_t room, const xmathVector* point, float radius, int32_t out[2]) {
  int32_t n = 0;
  if (room < 0) return 0;
  out[n++] = room;
  const int32_t beyond = room_beyond_nearest_portal(room, *point, radius);
  // A portal leading back to the same room is not listed, otherwise the objects there would be hit
  // twice.
  if (beyond >= 0 && beyond != room) out[n++] = beyond;
  return n;
}

namespace {
// The objects listed in the rooms, copied first: a kill or a death may change the lists.
std::vector<LEVEL_OBJECT*> listedIn(const int32_t* rooms, int32_t count) {
  std::vector<LEVEL_OBJECT*> out;
  for (int32_t k = 0; k < count; ++k) {
    const ROOM* r = roomGet(rooms[k]);
    for (int32_t i = 0; r && i < r->objectCount && i < ROOM_MAX_OBJECTS; ++i)
      if (r->objects[i]) out.push_back(r->objects[i]);
  }
  return out;
}
}  // namespace

// Destructible props get a delayed kill, so a chain of explosions spreads outwards over time,
// while class 0 objects are knocked immediately. Frozen, destroyed and already dying objects are
// passed over.
void levelObjectApplyBlast(int32_t room, LEVEL_OBJECT* source, const xmathVector* point, float radius, float damage) {
  int32_t rooms[2];
  const int32_t n = levelObjectBlastRooms(room, point, radius, rooms);
  for (LEVEL_OBJECT* o : listedIn(rooms, n)) {
    if (o == source || !o->sceneObject) continue;
    if ((o->flags & LOBJ_FROZEN) || destroyedObject(o) || (o->stateFlags & kDying)) continue;
    const xmathMatrix& m = lastFrame(o->sceneObject);
    const float dx = m.m[12] - point->x, dy = m.m[13] - point->y, dz = m.m[14] - point->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negated comparison so that a distance that is not a number is rejected too.
    if (!(d < radius)) continue;
    if (o->objClass == 1 && (classWord(o, 24) || classWord(o, 60)) && !(o->behaviourFlags & (1u << 14))) {
      // Nearer props tend to go first, with a random spread so they do not all go together. At
      // distance 5 the delay is 0.2 s plus between 0 and 0.2997 s.
      const float delay = d * 0.04f + float(effectsRandom() % 1000) * 0.0003f;
      // No attacker is passed on, so props killed by the chain are not credited to the hero
      // through kKilledByHero.
      levelObjectKillDelayed(o, nullptr, source, delay, damage);
    } else if (o->objClass == 0) {
      levelObjectBlastKnock(o, point, damage, 0);
    }
  }
}

// Tosses loose placed objects without killing them. Carried, frozen, out-of-play and destroyed
// objects are left alone.
void levelObjectShockwavePush(LEVEL_OBJECT* source, const xmathVector* point, int32_t room, float radius) {
  if (!(radius > 0)) return;
  int32_t rooms[2];
  const int32_t n = levelObjectBlastRooms(room, point, radius, rooms);
  for (LEVEL_OBJECT* o : listedIn(rooms, n)) {
    if (o == source || o->objClass != 1 || !o->sceneObject || destroyedObject(o)) continue;
    if (o->flags & (LOBJ_CARRIED | LOBJ_OUT_OF_PLAY | LOBJ_FROZEN | (1u << 29))) continue;
    if (o->typeFlags & 2) continue;
    const xmathMatrix& m = lastFrame(o->sceneObject);
    // Only the horizontal distance counts, so props well above or below the point are pushed as
    // well.
    const float dx = m.m[12] - point->x, dz = m.m[14] - point->z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (!(d < radius)) continue;
    // The extra 0.2 leaves a noticeable push at the rim. With a radius of 10, distance 1 gives
    // 1.1, capped to 1, distance 5 gives 0.7, and just inside the rim it is still about 0.2.
    const float f = std::fmin(1.0f, 1.0f - d / radius + 0.2f);
    float box[6];
    // Box volume stands in for weight. Without a usable box the size stays 1, which is treated as
    // a small prop.
    float size = 1.0f;
    if (losGetObjectBox(o->sceneObject, 0.0f, box, 0))
      size = (box[3] - box[0]) * (box[4] - box[1]) * (box[5] - box[2]);
    if (!std::isfinite(size)) size = 1.0f;
    // The clamp keeps 3 - size between 0 and 2. At f = 1 a volume of 1 or less gives strength 1.2,
    // a volume of 2 gives 0.6, and 3 or more gives 0.
    size = std::fmin(3.0f, std::fmax(1.0f, size));
    // Small props fly farther.
    levelObjectStartTumble(o, (3.0f - size) * f * 0.6f, 0.0f);
  }
}

// Tests the path from one point to the other against the room's portals. A crossed portal ends the
// search and takes precedence; otherwise the result describes the nearest one found.
const LEVEL_OBJECT_PROBE* levelObjectProbePortals(int32_t roomId, const xmathVector* from, const xmathVector* to,
                                                  float lift, int32_t hero) {
  // The returned pointer refers to this one static record, which the next call overwrites. Use or
  // copy the result before probing again.
  static LEVEL_OBJECT_PROBE result;
  result = LEVEL_OBJECT_PROBE{};
  (void)hero;
  ROOM* room = roomGet(roomId);
  if (!room || !from || !to) return &result;
  const xmathVector a{from->x, from->y + lift, from->z}, b{to->x, to->y + lift, to->z};
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* p = room->portals[i];
    // An opening a destructible wall fills lets nothing through.
    if (!p || (p->portalFlags2 & 2)) continue;
    // Portals of type 2 are tested with the path as given; the others use the path raised by lift.
    const bool flat = p->type == 2;
    const PORTAL_TEST_RESULT* t = portalTestSegment(p, flat ? from : &a, flat ? to : &b, roomId, 1);
    if (!t->nearPortal) continue;
    if (t->planeDistance < result.nearest) {
      result.nearest = t->planeDistance;
      result.portal = p;
      result.farRoom = t->farRoom;
    }
    if (t->crossed) {
      result.passed = 1;
      result.portal = p;
      result.farRoom = t->farRoom;
      break;
    }
  }
  return &result;
}

// Returns a portal only on a call that finds it crossed. A null return can also mean that the
// timer has not run out and nothing was tested.
PORTAL* levelObjectThrottledProbe(LEVEL_OBJECT* o, int32_t roomId, const xmathVector* from, const xmathVector* to) {
  if (!o) return nullptr;
  o->probeTimer -= gFrameTime;
  if (o->probeTimer > 0) return nullptr;
  const int32_t hero = o == gPlayerLevelObject || (o->behaviourFlags & (1u << 20));
  const LEVEL_OBJECT_PROBE* r = levelObjectProbePortals(roomId, from, to, 0.5f, hero);
  if (r->passed) {
    // No wait after a crossing, so the next call probes again straight away.
    o->probeTimer = 0;
    return r->portal;
  }
  // The farther the nearest opening, the longer the next look waits (spread so that objects
  // do not all look on the same frame).
  const float e = r->nearest - o->radius;
  const float f = gRealFrameTime;
  const float u = float(effectsRandom() % 1000) * 0.001f;
  if (e > 12.0f) o->probeTimer = f * (1 + 9 * u) + 1.0f / 60;
  else if (e > 6.0f) o->probeTimer = f * (1 + 4 * u) + 1.0f / 120;
  else if (e > 4.0f) o->probeTimer = f * (1 + 2 * u) + 1.0f / 240;
  else if (e > 1.5f) o->probeTimer = f * (1 + u) + 0.001f;
  else o->probeTimer = 0;
  return nullptr;
}

// Two tests must hold: the upper object's underside lies within 0.1 of the lower one's top, and
// their centres are close enough horizontally. The box heights are added to the placement heights
// as they stand, so any tilt is ignored.
bool levelObjectIsRestingOn(LEVEL_OBJECT* upper, LEVEL_OBJECT* lower) {
  const COLLISION_DEF* a = defOf(upper);
  const COLLISION_DEF* b = defOf(lower);
  if (!a || !b) return false;
  const xmathMatrix& mu = lastFrame(upper->sceneObject);
  const xmathMatrix& ml = lastFrame(lower->sceneObject);
  const float bottom = mu.m[13] + a->min.y, top = ml.m[13] + b->max.y;
  if (std::fabs(bottom - top) > 0.1f) return false;
  const float dx = mu.m[12] - ml.m[12], dz = mu.m[14] - ml.m[14];
  float ru = 0, rl = 0;
  modelBoundingRadius(upper->sceneObject->model, ru);
  modelBoundingRadius(lower->sceneObject->model, rl);
  // The reach is less than the sum of the radii, so objects that barely overlap do not count.
  // Radii of 0.5 and 1 give a reach of 1.05.
  const float reach = 0.7f * (ru + rl);
  return std::sqrt(dx * dx + dz * dz) < reach;
}

// Sets falling the loose props that rest on o or are linked to it, and returns how many, including
// those stacked higher. With B on A and A on o, the inner call finds B and returns 1, A then
// starts with a stack of 1, and the outer call returns 2.
int32_t levelObjectDropStacked(LEVEL_OBJECT* o, LEVEL_OBJECT* excluded, float height, int32_t search) {
  const int32_t room = levelObjectRoom(o);
  LEVEL_OBJECT* support = nullptr;
  // Looks for what o itself stands on, so the props above can be linked to it once o is gone. If
  // several objects qualify, the last in the list is used. The recursive calls skip this search
  // and leave the link null.
  if (search)
    for (LEVEL_OBJECT* s = gLevelObjectList; s; s = s->next)
      if (s != o && levelObjectRoom(s) == room && levelObjectIsRestingOn(o, s)) support = s;
  int32_t dropped = 0;
  for (LEVEL_OBJECT* p = gLevelObjectList; p; p = p->next) {
    if (p == o || p == excluded || levelObjectRoom(p) != room || !(p->flags & kLooseProp)) continue;
    if (!(p->grabLink == o || levelObjectIsRestingOn(p, o))) continue;
    // The props higher up are handled first because their count slows the turn given to this one.
    const int32_t above = levelObjectDropStacked(p, nullptr, height, 0);
    // A positive speed points upwards, so the props hop a little before gravity brings them down.
    levelObjectStartFall(p, height, above, 2.0f, 0);
    p->grabLink = support;
    dropped += 1 + above;
  }
  return dropped;
}

// Builds the state that levelObjectStepFall advances. A record the object already has is reused,
// and a new one is zeroed. The caller stores the pointer in o->fall.
FALL_RECORD* levelObjectMakeFallRecord(SCENE_OBJECT* so, const float rates[3], float speed, int32_t upright,
                                       const float* target) {
  LEVEL_OBJECT* o = so->levelObject;
  const COLLISION_DEF* def = so->model ? collisionDefFind(so->model) : nullptr;
  float height = target ? *target : thisFrame(so).m[13] + (def ? def->min.y : 0.0f);
  FALL_RECORD* r = nullptr;
  if (o) {
    height = o->floorHeight;
    r = static_cast<FALL_RECORD*>(o->fall);
  }
  if (!r) r = static_cast<FALL_RECORD*>(std::calloc(1, sizeof(FALL_RECORD)));
  for (int i = 0; i < 3; ++i) r->rate[i] = rates[i], r->angle[i] = 0.0f;
  // The angles start at zero and are applied to this saved placement at each step, so the turn is
  // rebuilt from it and rounding errors do not pile up in the matrix.
  r->start = thisFrame(so);
  // Tripled here, so a caller passes a strength rather than a velocity: a strength of 1.2 leaves
  // at 3.6 upwards.
  r->speed = speed * 3.0f;
  r->target = height;
  r->landed = 0;
  r->upright = uint8_t(upright ? 1 : 0);
  return r;
}

void levelObjectStartFall(LEVEL_OBJECT* o, float height, int32_t stack, float speed, int32_t sound) {
  // An object already in motion keeps its present fall; a second request does not restart it.
  if (!o || !o->sceneObject || (o->typeFlags & 2) || o->fall) return;
  // A prop with others above it turns more slowly: up to 0.4 either way with none on top, up to
  // 0.1 with three.
  const float r = 0.4f / float(stack + 1);
  const float rates[3] = {randomIn(r), randomIn(r), randomIn(r)};
  FALL_RECORD* f = levelObjectMakeFallRecord(o->sceneObject, rates, 0.0f, 0, &height);
  // Set directly, which bypasses the tripling in levelObjectMakeFallRecord. The sign is kept:
  // positive rises, negative drops.
  f->speed = speed;
  f->landingSound = uint16_t(sound ? 1 : 0);
  o->fall = f;
}

void levelObjectDropToFloor(LEVEL_OBJECT* o, float speed, int32_t sound) {
  if (!o) return;
  // Negated because callers give a downward speed as a positive number.
  levelObjectStartFall(o, heightGetGroundBelowObject(o), 0, -speed, sound);
}

void levelObjectStartTumble(LEVEL_OBJECT* o, float strength, float minimum) {
  // The strength varies by up to 40 percent either way and is then raised to the minimum if it
  // falls short. For s = 1 the turn rates lie within 0.6 and the launch speed is 3, a rise of
  // about 0.46 before gravity wins.
  float s = float(ranrot_float(0.6f, 1.4f)) * strength;
  if (s < minimum) s = minimum;
  if (!o || !o->sceneObject || (o->typeFlags & 2) || (o->behaviourFlags & (1u << 14)) || o->fall) return;
  const float r = 0.4f * s * 1.5f;
  const float rates[3] = {randomIn(r), randomIn(r), randomIn(r)};
  const float base = o->baseHeight;
  o->fall = levelObjectMakeFallRecord(o->sceneObject, rates, s, 0, &base);
}

void levelObjectStartSway(LEVEL_OBJECT* o, float strength) {
  if (!o || !o->sceneObject || o->fall) return;
  const float r = 0.4f * strength * 1.5f;
  // No turn about the vertical axis, so the object rocks without changing its heading. The upright
  // flag passed below makes the step put it back exactly where it started.
  const float rates[3] = {randomIn(r), 0.0f, randomIn(r)};
  o->fall = levelObjectMakeFallRecord(o->sceneObject, rates, strength, 1, nullptr);
}

// Advances one frame and returns 1 while the motion goes on, 0 once it has ended. At the end both
// placements hold the same matrix, so switching buffers shows no jump.
int32_t levelObjectStepFall(SCENE_OBJECT* so, FALL_RECORD* f) {
  const float dt = gFrameTime;
  LEVEL_OBJECT* o = so->levelObject;
  // A destroyed support must not stay linked, or later code would follow the link to it.
  if (o && o->grabLink && destroyedObject(o->grabLink)) o->grabLink = nullptr;
  f->speed -= dt * 9.81f;
  for (int i = 0; i < 3; ++i) f->angle[i] += dt * f->rate[i];
  xmathMatrix rx, ry, rz, t, turned;
  xmathRotationMatrixX(&rx, f->angle[0]);
  xmathRotationMatrixY(&ry, f->angle[1]);
  xmathRotationMatrixZ(&rz, f->angle[2]);
  xmathMultiplyMatrix(&rx, &ry, &t);
  xmathMultiplyMatrix(&t, &rz, &t);
  xmathMultiplyMatrix(&t, &f->start, &turned);
  const xmathMatrix& last = lastFrame(so);
  xmathMatrix& now = thisFrame(so);
  // The sideways position comes from last frame, not from the saved start, so the fall moves the
  // object only vertically and keeps any horizontal move made elsewhere.
  turned.m[12] = last.m[12];
  turned.m[14] = last.m[14];
  turned.m[13] = last.m[13] + dt * f->speed;
  now = turned;
  so->poseDirty[0] = so->poseDirty[1] = 1;
  if (o) collisionReduceClearanceScaled(o, dt * f->speed, 0.4f);
  const COLLISION_DEF* def = so->model ? collisionDefFind(so->model) : nullptr;
  // The height of the placement's origin at which the box's underside meets the target. With a
  // target of 0 and min.y of -0.5 the origin stops at 0.5.
  const float floor = f->target - (def ? def->min.y : 0.0f);
  if (now.m[13] <= floor) {
    // The puff and sounds belong to the first contact only; later bounces skip them.
    if (!f->landed) {
      if (o) effectsObjectLandingPuff(o, 0.1f);
      if (o && f->landingSound) {
        if (gExplosionSFX) sndemit_play_object_soundscript(o, gExplosionSFX, 0.0f, __FILE__, __LINE__);
        if (gCrateBlowupSFX) sndemit_play_object_soundscript(o, gCrateBlowupSFX, 0.0f, __FILE__, __LINE__);
      }
      f->landed = 1;
    }
    now.m[13] = floor;
    // Each bounce keeps 40 percent of the speed, turned upwards: hitting at 5 leaves at 2.
    f->speed = std::fabs(f->speed) * 0.4f;
    // The factor is 2 / 9.81, so t is the time the bounce takes to go up and come back. A speed of
    // 2 gives about 0.41 s. The replacement value for zero avoids dividing by zero below.
    float t = f->speed * 0.20387359f;
    if (t == 0.0f) t = 0.1f;
    // Picks a turn back towards upright that takes effect within the bounce. At t = 0.41, 1.5 / t
    // is about 3.7 and is capped to 3, so the tilt passes zero and ends near -0.22 of its old
    // value. Repeated bounces shrink it this way until the upright test succeeds.
    const float k = std::min(1.5f / t, 3.0f);
    f->rate[0] = -(k * f->angle[0]);
    f->rate[2] = -(k * f->angle[2]);
    if (!f->upright) f->rate[1] = float(ranrot_float(-0.4f, 0.4f));
    // A rate that is not a number or exceeds 5 is replaced by a gentle random one, with the
    // opposite sign to the angle so that it still turns back.
    for (int i = 0; i < 3; ++i)
      if (std::isnan(f->rate[i]) || std::fabs(f->rate[i]) > 5.0f)
        f->rate[i] = float(ranrot_float(0.0f, -0.5f * f->angle[i]));
    // This is the vertical part of the object's own up axis, the cosine of its tilt, so 0.995
    // means within about 5.7 degrees. It is tested only on contact, so an object passing through
    // upright in mid-air keeps falling.
    if (now.m[5] > 0.995f) {
      const xmathVector up{0, 1, 0};
      const xmathVector z{now.m[8], now.m[9], now.m[10]};
      // Rebuilds the axes around an exact vertical while keeping the heading: x is made square to
      // up and z, then z is made square to x and up.
      const xmathVector x = unit(cross(up, z));
      const xmathVector zz = unit(cross(x, up));
      now.m[0] = x.x, now.m[1] = x.y, now.m[2] = x.z;
      now.m[4] = 0, now.m[5] = 1, now.m[6] = 0;
      now.m[8] = zz.x, now.m[9] = zz.y, now.m[10] = zz.z;
      if (f->upright) {
        // A swaying object returns to its saved placement in full, position included, so repeated
        // sways do not shift it.
        so->placement[0] = so->placement[1] = f->start;
      } else {
        lastFrame(so) = now;
      }
      return 0;
    }
    return 1;
  }
  // A sway lasts only while this senses condition holds. Once it ends, the object is put back at
  // its start even in mid-air; ordinary falls carry on to the ground.
  if (f->upright && !(gSensesPhase == 2 && gSensesState != 0)) {
    so->placement[0] = so->placement[1] = f->start;
    return 0;
  }
  return 1;
}


// ---------------------------------------------------------------- lookups

LEVEL_OBJECT* levelObjectFindNearestOfKind(const xmathVector* point, uint16_t kind, float distance) {
  LEVEL_OBJECT* best = nullptr;
  float bestD = distance;
  if (!point) return nullptr;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->kind != kind || destroyedObject(o) || !o->sceneObject) continue;
    const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
    const float dx = m.m[12] - point->x, dy = m.m[13] - point->y, dz = m.m[14] - point->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < bestD) best = o, bestD = d;
  }
  return best;
}

void levelObjectReleaseHeroGrab(LEVEL_OBJECT* object) {
  if (!object || !object->ai) return;
  // Read before the release, since the pointer is still needed afterwards to flag the object that
  // was let go.
  LEVEL_OBJECT* held = object->ai->holding;
  if (!held && !object->ai->grabHeld) return;
  UniState_HeroReleaseGrab(object);
  if (object == gPlayerLevelObject) controlStateSet(object, &gPlayerDefaultState, 0);
  // Only a held object that is still in play and has a running AI state is flagged; the hero is
  // left out.
  if (held && held != gPlayerLevelObject && !(held->flags & (LOBJ_FROZEN | LOBJ_CARRIED | LOBJ_OUT_OF_PLAY)) &&
      !destroyedObject(held) && held->ai && held->ai->currentState)
    held->flags |= 1u << 8;
}

// Takes ownership of the record, which must come from the malloc family. The previous one is
// freed, passing the same pointer again is harmless, and null just clears it. Without an object to
// hold it, the record is freed here so it does not leak.
void levelObjectSetThrowMotion(LEVEL_OBJECT* object, void* record) {
  if (!object) {
    std::free(record);
    return;
  }
  if (object->throwMotion != record) std::free(object->throwMotion);
  object->throwMotion = record;
}

// Returns the first match in room order, not the nearest. The test box surrounds the object in its
// own frame, so something beside or behind it can be found too.
LEVEL_OBJECT* levelObjectFindObjectAhead(LEVEL_OBJECT* object) {
  if (!object || !object->sceneObject) return nullptr;
  float box[6];
  losGetObjectBox(object->sceneObject, 0.3f, box, 0);
  const xmathMatrix& m = lastFrame(object->sceneObject);
  const xmathVector at{m.m[12], m.m[13], m.m[14]};
  int16_t rooms[100];
  const int32_t room = levelObjectRoom(object);
  if (room < 0) return nullptr;
  // At most 20 of the gathered rooms are searched, which bounds the cost of a call.
  const int32_t n = std::min(roomGatherNeighbourRooms(room, rooms, 0, &at, 8.0f), 20);
  for (int32_t k = 0; k < n; ++k) {
    const ROOM* r = roomGet(rooms[k]);
    for (int32_t i = 0; r && i < r->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      LEVEL_OBJECT* other = r->objects[i];
      if (!other || other == object || destroyedObject(other) || !other->sceneObject || !other->sceneObject->model)
        continue;
      // Objects with none of these three class bits set are ignored.
      if (!(other->collideClass & 0xE)) continue;
      // The other's model centre (its collision sphere's centre where it has one) in this
      // object's frame; the placements are rigid, so the transpose undoes the turn.
      const xmathMatrix& om = lastFrame(other->sceneObject);
      const COLLISION_DEF* def = defOf(other);
      const xmathVector c = def ? def->sphereCentre : xmathVector{0, 0, 0};
      const xmathVector w{om.m[0] * c.x + om.m[4] * c.y + om.m[8] * c.z + om.m[12],
                          om.m[1] * c.x + om.m[5] * c.y + om.m[9] * c.z + om.m[13],
                          om.m[2] * c.x + om.m[6] * c.y + om.m[10] * c.z + om.m[14]};
      const xmathVector d{w.x - at.x, w.y - at.y, w.z - at.z};
      // Dot products with the object's own axes give the offset in its frame, where the box is
      // axis-aligned. Only the other's centre is tested, so a large object reaching into the box
      // with its centre outside is not reported.
      const float lx = m.m[0] * d.x + m.m[1] * d.y + m.m[2] * d.z;
      const float ly = m.m[4] * d.x + m.m[5] * d.y + m.m[6] * d.z;
      const float lz = m.m[8] * d.x + m.m[9] * d.y + m.m[10] * d.z;
      if (lx >= box[0] && lx <= box[3] && ly >= box[1] && ly <= box[4] && lz >= box[2] && lz <= box[5]) return other;
    }
  }
  return nullptr;
}

// Restores 15 points a second up to maxHealth: from 99.9 of 100, a 0.02 s frame would add 0.3 and
// is cut to 100. Health of zero or less is left alone, so the dead are not revived. The result is
// 1 in all cases, even for null.
int32_t levelObjectRegenerateHealth(LEVEL_OBJECT* object) {
  if (object && object->health > 0.0f && object->health < object->maxHealth)
    object->health = std::min(object->maxHealth, object->health + 15.0f * gFrameTime);
  return 1;
}
