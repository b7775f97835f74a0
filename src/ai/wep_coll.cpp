// Projectile paths and hits: a straight shot's rooms, the wall that stops it and the first object
// in its way are found once when it is fired; each frame the trace re-tests only the path object,
// the characters near the path and the door in the first portal, each on a timer of distance
// over speed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/harekfightneeds.h"
#include "collision/bonecollide.h"
#include "psys/effects.h"
#include "render/camera.h"
#include "sound/sndemit.h"
#include "ai/weaponneeds.h"
#include "ai/weapons.h"
#include "bosses/riggun.h"
#include "collision/collide.h"
#include "collision/los.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "render/object.h"

// Counts the hits that WepColl_ApplyHit takes up; a hit on the player that it turns away at its
// start is not counted.
uint32_t gWepCollHitCount = 0;
// World time of the last spark on a kind-37 object. Starting at -1 lets a hit at world time 0
// spark at once, since 0 - (-1) is already over the half second.
float gWepCollLastSparkTime = -1.0f;

namespace {

constexpr int32_t kTriggerCharacterAttacked = 43;
constexpr int32_t kControllableDroidType = 9;
// Who drives the view while the hero is mounted (world flags bits 16-19).
constexpr uint32_t kViewRigGun = 2, kViewOtherMount = 3, kViewDroid = 4;
// The driver sits in four bits of the world flags: 0x00020000 shifted down by 16 and masked gives
// 2, the rig gun.
uint32_t viewDriver() { return (gWorldFlags >> 16) & 0xF; }
bool mounted() { return (gMountFlags & 1) != 0; }

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float len(const xmathVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
bool destroyed(const LEVEL_OBJECT* o) { return (o->linkWord & LOBJ_LINK_DESTROYED) != 0; }
// Gives null for an id outside the table, so a room of -1 ends in a null test in the callers and
// not in a read before the array.
ROOM* roomOf(int32_t id) { return id >= 0 && gRoomTable && id < gRoomCount ? gRoomTable[id] : nullptr; }
// Two placements are kept per object, and the low bit of gMatrixBuffer picks the current one. The
// reference points into the scene object, so the caller must have checked sceneObject first.
const xmathMatrix& placementOf(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gMatrixBuffer & 1]; }

// The hit word holds the kind in its low four bits and the room in the sixteen bits above them.
// The room is the struck object's, not the shot's. Clearing the glass drops a pane that
// WepColl_SetupPath may have recorded for the wall further on.
void storeObjectHit(PROJECTILE* p, LEVEL_OBJECT* o, const LOS_OBJECT_HIT* h) {
  p->hitWord = HIT_OBJECT | ((uint32_t(levelObjectRoom(o)) & 0xFFFF) << 4);
  p->struck = o;
  p->hitPoint = h->point;
  p->hitNormal = h->normal;
  p->glass = nullptr;
}

// Runs the timer down; true when the object is due for a test.
bool due(float& timer) {
  if (timer != 0) timer -= gFrameTime;
  return timer <= 0;
}

// The path object was chosen at firing time, so it may have been destroyed since, or its record
// may now hold another object; the serial comparison catches the second case. These checks come
// before due(), so the timer stands still while they fail.
const LOS_OBJECT_HIT* tracePathObject(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  LEVEL_OBJECT* o = p->pathObject;
  if (!o || destroyed(o) || o->serial != p->pathSerial || !due(p->pathTimer)) return nullptr;
  const LOS_OBJECT_HIT* h = losTestSegmentAgainstObject(o, &p->previous, &p->position, p->type->radius, 1, 0, nullptr, 0);
  if (!h->hit) {
    // A miss puts the next test off by the time the shot needs to cover the gap: 30 units at speed
    // 60 wait 0.5 seconds, and a long gap waits 10 at most.
    p->pathTimer = WepColl_ClampRatio(h->distance, p->type->speed, 10.0f);
    return nullptr;
  }
  // The object was touched but lies past the end of the shot's life, such as behind the wall found
  // at firing. The timer is not set again here, so the next frame tests once more.
  if (!WepColl_InRange(p, len(sub(h->point, p->previous)))) return nullptr;
  storeObjectHit(p, o, h);
  return h;
}

// Looks for the nearest object around the shot first and runs the exact segment test on that one
// alone. The search uses objectMask, which WepColl_SetupPath fills in, so the setup has to come
// before the first trace.
const LOS_OBJECT_HIT* traceCharacters(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  if (!due(p->characterTimer)) return nullptr;
  int16_t rooms[50];
  const int32_t n = build_list_of_room_local_indexes(projectileRoom(p), rooms, 50);
  LOS_NEAREST nearest;
  losFindNearestObjectInRooms(&p->position, p->owner, n, rooms, p->objectMask, 0, &nearest);
  if (!nearest.object) {
    // With nothing near there is no distance to divide by, so the search simply rests for 20
    // seconds, longer than the 10 that a measured distance can give.
    p->characterTimer = 20.0f;
    return nullptr;
  }
  LEVEL_OBJECT* o = nearest.object;
  const float distance = nearest.distance;
  const LOS_OBJECT_HIT* h =
      losTestSegmentAgainstObject(o, &p->previous, &p->position, p->type->radius, 0, o->objClass == 0, nullptr, 0);
  // Class 0 objects get their impact effect at the point and body part of the hit. This comes
  // ahead of the range test and does not depend on it.
  if (h->hit && o->objClass == 0) effectsCharacterImpact(o, &h->point, &p->direction, h->part);
  if (h->hit && WepColl_InRange(p, len(sub(h->point, p->previous)))) {
    storeObjectHit(p, o, h);
    return h;
  }
  p->characterTimer = WepColl_ClampRatio(distance, p->type->speed, 10.0f);
  return nullptr;
}

}  // namespace

// Turns a distance and a speed into a waiting time between 0 and the limit: 30 over 60 gives 0.5,
// and 900 over 60 gives 15, cut to 10. The negated comparisons also catch NaN, which fails every
// ordering test; it gives 0, meaning test again at once.
float WepColl_ClampRatio(float a, float b, float limit) {
  if (!(a >= 0)) return 0;
  // A zero speed (or an infinite ratio) never reaches: the limit, so the test comes back later.
  if (b == 0) return limit;
  const float r = a / b;
  if (!(r >= 0)) return 0;
  return std::min(r, limit);
}

// Compares the distance left with d plus a margin of 0.3. The speed is the last step over the
// frame time, and both sides are multiplied by the frame time to avoid a division. With a step of
// 1, a frame of 0.02 and a life of 0.5 the reach is 25, so d must be under 24.7. A shot that has
// not moved reaches nothing.
bool WepColl_InRange(const PROJECTILE* p, float d) {
  const float s = len(sub(p->position, p->previous));
  return s * p->life > gFrameTime * (d + 0.3f);
}

// Packs a geometry hit the way storeObjectHit packs an object hit, plus a mark for walls. A result
// without a point or normal leaves the old values in the projectile. The pane and its two
// coordinates are kept for glass alone; otherwise the pane is cleared, so stale coordinates have
// no pane to go with.
void WepColl_StoreWorldHit(PROJECTILE_SLOT* s, const LOS_RESULT* r) {
  PROJECTILE* p = s->record;
  p->hitWord = HIT_GEOMETRY | ((uint32_t(r->roomId) & 0xFFFF) << 4) | (r->code == LOS_HIT_WALL ? uint32_t(HIT_WALL_MARK) : 0u);
  if (r->hitPoint) p->hitPoint = *r->hitPoint;
  if (r->hitNormal) p->hitNormal = *r->hitNormal;
  if (r->code == LOS_HIT_GLASS && r->pane) {
    p->glass = r->pane;
    p->glassU = r->glassPoint.x;
    p->glassV = r->glassPoint.y;
  } else {
    p->glass = nullptr;
  }
  p->struck = nullptr;
}

// Does the costly searches once per shot. The wall goes into the hit fields in advance, and a
// later object hit overwrites it. The position, direction, type and room must be set before this
// call, because the range and the room walk start from them.
void WepColl_SetupPath(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const WEAPON_TYPE* t = p->type;
  p->glass = nullptr;
  p->struck = nullptr;
  p->objectMask = 40;
  const float range = t->life * t->speed;
  const xmathVector end{p->position.x + p->direction.x * range, p->position.y + p->direction.y * range,
                        p->position.z + p->direction.z * range};
  const int32_t room = projectileRoom(p);
  const LOS_ROOM_WALK* walk = losTraceRooms(room, &p->position, &end, 1, 1, 1);
  const LOS_RESULT* g = losTestRoomGeometry(&p->position, room, &end, walk, 0.0f, 1);
  if (g->code != LOS_CLEAR && g->hitPoint) {
    WepColl_StoreWorldHit(s, g);
    // The life becomes the flight time to the wall: a wall 30 units away at speed 60 leaves 0.5
    // seconds. WepColl_InRange reads this life, which is how objects behind the wall are turned
    // away. A type without speed gets a life of 0.
    p->life = t->speed > 0 ? len(sub(*g->hitPoint, p->position)) / t->speed : 0.0f;
  } else {
    // Nothing was struck, so the kind bits are cleared while the room bits above them stay.
    p->hitWord &= ~0xFu;
  }
  // The projectile's copy of the walk is cut to six rooms, while the object search below still
  // gets the whole walk.
  const int32_t count = std::min<int32_t>(walk->count, 6);
  projectileSetWalk(p, count, 0);
  for (int32_t i = 0; i < count; ++i) {
    p->walkRooms[i] = walk->rooms[i] ? walk->rooms[i]->id : -1;
    p->walkPortals[i] = walk->exits[i];
  }
  // The search runs to the full range and not to the wall, and uses the shot's radius where the
  // wall test used a thin line.
  const LOS_OBJECT_HIT* h = losFindNearestObjectHit(p->owner, walk, room, &p->position, &end, 0x86, t->radius);
  p->pathObject = h->hit ? h->object : nullptr;
  p->pathSerial = p->pathObject ? p->pathObject->serial : 0;
  // Zero makes the three tests due on the first traced frame.
  p->characterTimer = p->pathTimer = p->portalTimer = 0;
  PORTAL* first = count > 0 ? p->walkPortals[0] : nullptr;
  p->portalObject = first ? first->door : nullptr;
  p->portalSerial = p->portalObject ? p->portalObject->serial : 0;
}

// Tests the door but leaves the projectile's hit fields as they are; WepColl_TraceDefault stores
// the hit. That caller also checks that the door is not destroyed and that its serial still
// matches, so another caller has to do the same first.
const LOS_OBJECT_HIT* WepColl_TracePortalObject(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  LEVEL_OBJECT* door = p->portalObject;
  if (!door || !due(p->portalTimer)) return nullptr;
  const LOS_OBJECT_HIT* h = losTestSegmentAgainstObject(door, &p->previous, &p->position, p->type->radius, 1, 0, nullptr, 0);
  if (h->hit) return h;
  // A door without a scene object has no sphere to measure. Its distance counts as 0, which leaves
  // it due again on the next frame.
  const float d = door->sceneObject ? losDistanceToObjectSphere(door, &placementOf(door), &p->position) : 0.0f;
  p->portalTimer = WepColl_ClampRatio(d, p->type->speed, 10.0f);
  return nullptr;
}

// The first test that hits ends the trace, so the order decides between objects met in the same
// frame: mount targets, path object, characters, door. A null result means no object was hit; the
// wall stored at firing is not tested again here.
const LOS_OBJECT_HIT* WepColl_TraceDefault(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  if (!roomOf(projectileRoom(p)) || !p->type) return nullptr;
  if (mounted())
    if (const LOS_OBJECT_HIT* h = WepColl_TraceMountTargets(s)) return h;
  if (const LOS_OBJECT_HIT* h = tracePathObject(s)) return h;
  if (const LOS_OBJECT_HIT* h = traceCharacters(s)) return h;
  LEVEL_OBJECT* door = p->portalObject;
  if (door && !destroyed(door) && door->serial == p->portalSerial) {
    if (const LOS_OBJECT_HIT* h = WepColl_TracePortalObject(s)) {
      storeObjectHit(p, door, h);
      return h;
    }
  }
  return nullptr;
}

// Treats the mounted player as a sphere around the mount, so it depends on where the shot stands
// at the end of its step and not on the segment it covered. A distance equal to the radius is a
// miss. On a hit it fills the projectile's hit fields itself.
int32_t WepColl_TestPlayerProximity(PROJECTILE_SLOT* s) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!mounted() || !hero) return 0;
  PROJECTILE* p = s->record;
  // The mounted hero is where the mount holds him: the mount object plus its offset (the player
  // position is only set by moves that place him, and the mount is what a shot meets).
  xmathVector at = gPlayerPosition;
  if (const SCENE_OBJECT* m = gMount.object) xmathTransformPoint(&m->placement[gMatrixBuffer & 1], &gMount.offset, &at);
  if (!(len(sub(at, p->position)) < gMount.hitRadius)) return 0;
  p->hitWord = HIT_OBJECT | ((uint32_t(projectileRoom(p)) & 0xFFFF) << 4);
  p->hitPoint = p->position;
  const xmathVector back = sub(p->previous, p->position);
  const float l = len(back);
  // The surface normal is the way back along the step. A shot that did not move has no such
  // direction and gets straight up instead of a division by zero.
  p->hitNormal = l > 0 ? xmathVector{back.x / l, back.y / l, back.z / l} : xmathVector{0, 1, 0};
  p->struck = hero;
  p->glass = nullptr;
  return 1;
}

// The behaviour flag splits two cases: shots without it are tested against the player alone, and
// shots with it against marked objects in the room. The player's hit is returned in a static
// record, which the next such hit overwrites, so read it before tracing another shot.
const LOS_OBJECT_HIT* WepColl_TraceMountTargets(PROJECTILE_SLOT* s) {
  static LOS_OBJECT_HIT record;
  PROJECTILE* p = s->record;
  if (!(p->behaviour & PB_AWAY_FROM_PLAYER)) {
    if (!WepColl_TestPlayerProximity(s)) return nullptr;
    record = LOS_OBJECT_HIT{};
    record.hit = 1;
    record.firstRoom = record.lastRoom = int16_t(levelObjectRoom(gPlayerLevelObject));
    record.point = p->hitPoint;
    record.normal = p->hitNormal;
    record.object = gPlayerLevelObject;
    return &record;
  }
  // Shots of a mounted gun: the targets set up for it in the shot's room.
  ROOM* room = roomOf(projectileRoom(p));
  // Takes the first marked object hit in the room's list order, not the nearest one. Starting the
  // condition with the room pointer makes a missing room an empty loop.
  for (int32_t i = 0; room && i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (!o || !(o->typeFlags & (1u << 16)) || destroyed(o) || !o->sceneObject) continue;
    const LOS_OBJECT_HIT* h = losTestSegmentAgainstObject(o, &p->previous, &p->position, p->type->radius, 0, 0, nullptr, 0);
    if (!h->hit) continue;
    storeObjectHit(p, o, h);
    return h;
  }
  return nullptr;
}

// Picks the nearest hit among objects of kinds 20 to 23 over the whole level list, whatever room
// they are in, and falls back to WepColl_TraceDefault when there is none. Such a target therefore
// wins over a nearer object of another kind.
const LOS_OBJECT_HIT* WepColl_TraceFlyingTargets(PROJECTILE_SLOT* s) {
  static LOS_OBJECT_HIT candidate;
  PROJECTILE* p = s->record;
  // Also the cutoff: a hit 20 units or more from the start of the step is ignored.
  float best = 20.0f;
  LEVEL_OBJECT* found = nullptr;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->kind < 20 || o->kind > 23 || !o->sceneObject || destroyed(o)) continue;
    if (o->flags & (LOBJ_FROZEN | LOBJ_OUT_OF_PLAY | LOBJ_CARRIED)) continue;
    const LOS_OBJECT_HIT* h = losTestSegmentAgainstObject(o, &p->previous, &p->position, p->type ? p->type->radius : 0.0f,
                                                          0, 0, nullptr, 0);
    if (!h->hit) continue;
    const float d = len(sub(h->point, p->previous));
    if (!(d < best)) continue;
    best = d;
    // The hit is copied because the loop goes on testing other objects before the result is used.
    candidate = *h;
    candidate.object = o;
    candidate.firstRoom = candidate.lastRoom = int16_t(levelObjectRoom(o));
    found = o;
  }
  if (!found) return WepColl_TraceDefault(s);
  storeObjectHit(p, found, &candidate);
  return &candidate;
}

// Returns the first live shot of the two droid gun types within the radius, in pool order, which
// need not be the closest. Types are told apart by their address in gWeaponTypes, so a
// projectile's type must point into that table.
PROJECTILE_SLOT* WepColl_FindDroidShotNear(int32_t room, const xmathVector* point, float radius) {
  for (PROJECTILE_SLOT* s = gProjectilePool.used; s; s = s->next) {
    const PROJECTILE* p = s->record;
    if (!(s->flags & PROJECTILE_LIVE) || projectileRoom(p) != room) continue;
    if (p->type != &gWeaponTypes[WT_PLAYER_DROID_GUN] && p->type != &gWeaponTypes[WT_DROID_PLASMA_GUN]) continue;
    if (len(sub(p->position, *point)) < radius) return s;
  }
  return nullptr;
}

// Sends the damage to whatever carries the player. The rig gun adds a blast for shots that are not
// bullets, the other mount absorbs the hit without damage, and the droid takes it through the
// mount damage call.
void WepColl_HitMountedPlayer(LEVEL_OBJECT* player, PROJECTILE_SLOT* s, const xmathVector*, float damage) {
  PROJECTILE* p = s->record;
  switch (viewDriver()) {
    case kViewRigGun:
      if ((s->flags & 0xFF) != PK_BULLET) rigGunMissileBlast(&p->position);
      pickupApplyDamage(player, p->owner, damage, 0, nullptr, nullptr, p->rumble);
      return;
    case kViewOtherMount: return;
    case kViewDroid:
      if (random_int_between(0, 100) < 15) VoidDroid_FlashHit();
      levelObjectMountDamage(player, p->owner, 0.0f, damage);
      return;
    default: pickupApplyDamage(player, p->owner, damage, 0, nullptr, nullptr, p->rumble);
  }
}

// Builds the flame as a segment from the carried weapon along its own third axis, tracerLength
// units long, and tests it against the target. It uses the weapon's first bone when there are bone
// matrices and the object's placement otherwise. A missing owner, weapon or target means no reach.
int32_t WepColl_FlameReaches(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  LEVEL_OBJECT* weapon = p->owner && p->owner->ai ? p->owner->ai->carriedWeapon : nullptr;
  if (!weapon || !p->target || !weapon->sceneObject) return 0;
  const xmathMatrix* bones = weapon->sceneObject->boneMatrices[gMatrixBuffer & 1];
  const xmathMatrix& m = bones ? bones[0] : placementOf(weapon);
  const xmathVector start{m.m[12], m.m[13], m.m[14]};
  const float reach = p->type->tracerLength;
  const xmathVector end{start.x + m.m[8] * reach, start.y + m.m[9] * reach, start.z + m.m[10] * reach};
  return losTestSegmentAgainstObject(p->target, &end, &start, p->type->radius, 0, 0, nullptr, 0)->hit;
}

// Joins one bit from each of three groups: height (1 upper, 2 middle, 4 lower), side (8, 16, 32)
// and facing (64, 128). A target without a scene object gives 80, which is 64 and 16 with no
// height bit.
uint32_t WepColl_HitZone(PROJECTILE_SLOT* s, LEVEL_OBJECT* target, const xmathVector* hitPoint) {
  uint32_t zone = 2;
  const SCENE_OBJECT* so = target->sceneObject;
  if (!so) return 80;
  const xmathMatrix& m = placementOf(target);
  float low = 0, high = 0;
  if (so->bounds) {
    low = so->bounds[1], high = so->bounds[5];
  } else if (const COLLISION_DEF* d = so->model ? collisionDefFind(so->model) : nullptr) {
    low = d->min.y, high = d->max.y;
  }
  // A box without height (or an unreadable one) counts the hit on the body.
  const float height = high - low;
  if (height > 0 && std::isfinite(height)) {
    // The height is measured from the target's origin: in a box 1.8 high, a hit 1.5 above the
    // origin gives 0.83 and the upper bit. A hit below the origin is negative and counts as lower.
    const float f = (hitPoint->y - m.m[13]) / height;
    zone = f < 0.3333f ? 4 : f < 0.6666f ? 2 : 1;
  }
  xmathVector d = s ? s->record->velocity : xmathVector{0, 0, 1};
  // Only the level part of the flight counts for the direction. A shot falling straight down
  // leaves a zero vector, whose dot products are 0 and whose angles are 90, giving 64 and 16.
  d.y = 0;
  const float l = len(d);
  if (l > 0) d = {d.x / l, 0, d.z / l};
  const auto angle = [](float dot) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    if (dot >= 0.99999f) dot = 1;
    if (dot <= -0.99999f) dot = -1;
    return std::acos(dot) * 57.29578f;
  };
  const float a = angle(m.m[8] * d.x + m.m[9] * d.y + m.m[10] * d.z);
  // The angle is between the flight and the target's third axis. For an unturned target and a shot
  // flying along -z it is 180, giving 64; the first axis then stands at 90 and adds 16.
  zone |= a >= 90 ? 64 : 128;
  const float b = angle(m.m[0] * d.x + m.m[1] * d.y + m.m[2] * d.z);
  zone |= b < 60 ? 8 : b <= 120 ? 16 : 32;
  return zone;
}

// Runs the target's hit callback and then, if its health is gone, its death callback.
// WepColl_ApplyHit deals the damage before calling this, so the health tested here includes it.
// The definition is fetched once at the start, so both callbacks come from the same one even if
// the hit callback changes the state.
void WepColl_HitCharacterByCallback(LEVEL_OBJECT* target, LEVEL_OBJECT* attacker, const xmathVector* hitPoint,
                                    PROJECTILE_SLOT* s) {
  uint32_t zone = 80;
  const CONTROL_STATE_DEF* def = target->ai ? target->ai->stateDef : nullptr;
  if (!def) return;
  if (const CS_CALLBACK* hit = controlStateCallback(def->hit, CS_CB_DEF_HIT)) {
    if (s && hitPoint) zone = WepColl_HitZone(s, target, hitPoint);
    if (hit->hit) hit->hit(target, attacker, -1, zone);
  }
  if (target->health <= 0)
    if (const CS_CALLBACK* death = controlStateCallback(def->death, CS_CB_DEF_DEATH))
      if (death->death) death->death(target, nullptr);
}

// Returns 1 when wear has used up a class 1 object and the kill was made; every other path returns
// 0, including ordinary damage.
int32_t WepColl_ApplyHit(LEVEL_OBJECT* o, PROJECTILE_SLOT* s, const xmathVector* hitPoint) {
  PROJECTILE* p = s->record;
  const bool isPlayer = o == gPlayerLevelObject;
  const CONTROL_STATE* state = o->ai ? o->ai->currentState : nullptr;
  // The player takes no hit while the director camera runs or while bit 46 of his state's flags is
  // set.
  if (isPlayer && (gDirectorCamActive || (state && ((state->stateFlags >> 32) & 0x4000)))) return 0;
  ++gWepCollHitCount;
  float damage = p->type ? p->type->damage : 0.0f;
  const float rage = p->type ? p->type->rage : 0.0f;
  // These cases exclude each other: a tripled missile keeps its type's damage as the base and does
  // not read the owner's gun. Otherwise a class 0 owner's gun record replaces the damage of the
  // projectile type, while rage still comes from the type.
  if ((s->flags & 0xFF) == PK_MISSILE && gStartPoint == 19) damage *= 3;
  else if (p->owner && p->owner->objClass == 0)
    if (const uint8_t* gun = Weapon_GetCharacterGun(p->owner)) damage = Weapon_ReadRecord(gun).damage;
  if (o->objClass == 0) {
    // The controllable droid is told of an attack only by a shot of a placed device.
    const bool droid = isPlayer && o->typeId == kControllableDroidType && mounted();
    if (!droid || (p->owner && p->owner->objClass == 3)) Mission_FireObjectTrigger(o, kTriggerCharacterAttacked);
  }
  if (isPlayer && mounted()) {
    WepColl_HitMountedPlayer(o, s, hitPoint, damage);
    return 0;
  }
  if (o->objClass == 1) {
    float loss = 0;
    // The wear per hit is a float 16 bytes into the class data, and memcpy reads it without
    // needing an aligned float pointer.
    if (o->classDef) std::memcpy(&loss, static_cast<const uint8_t*>(o->classDef) + 16, sizeof loss);
    if ((isPlayer || !(p->behaviour & PB_NO_OBJECT_WEAR)) && loss != 0 && std::isfinite(loss) && o->maxHealth > 0) {
      // With health 10 and a wear of 4, the hits leave 6, then 2, and the third ends it. The kill
      // goes to the top of the stack resting on the object, which is the object itself when
      // nothing stands there. An object that survives goes on to the ordinary damage below.
      o->health -= loss;
      if (o->health <= 0) {
        o->health = 0;
        levelObjectKill(WepColl_FindStackTop(o), nullptr, nullptr, 50.0f, 13);
        return 1;
      }
    }
  }
  // These targets take the plain damage, while the other branches scale it. Two soldiers land
  // here, so they do half of what they would do to other active characters. The test for a missing
  // state also guarantees that o->ai exists in the branch below.
  if (o->objClass != 0 || (o->flags & (LOBJ_FROZEN | LOBJ_CARRIED)) || destroyed(o) || !state ||
      (o->flags & LOBJ_OUT_OF_PLAY) || (p->owner && stateAiIsSoldier(p->owner) && stateAiIsSoldier(o))) {
    if (!destroyed(o)) pickupApplyDamage(o, p->owner, damage, rage, nullptr, nullptr, p->rumble);
  } else if (p->owner && (p->behaviour & PB_HIT_CALLBACK) && !isPlayer && o->ai->stateDef) {
    // Bullets are scaled far down against kind 24: a damage of 20 becomes 1.4, where another
    // target here would take 40.
    const float amount = o->kind == 24 && (s->flags & 0xFF) == PK_BULLET ? damage * 0.07f : damage * 2;
    pickupApplyDamage(o, p->owner, amount, rage, nullptr, nullptr, p->rumble);
    WepColl_HitCharacterByCallback(o, p->owner, hitPoint, s);
  } else {
    pickupApplyDamage(o, p->owner, damage * 2, rage, nullptr, nullptr, p->rumble);
  }
  // Kind-37 objects spark at most every half second (a world time that went back starts again).
  if (o->kind == 37 && (gWorldTime - gWepCollLastSparkTime >= 0.5f || gWorldTime < gWepCollLastSparkTime)) {
    create_particle_system("plasmaexplo", hitPoint, nullptr, nullptr, -1, 1.0f, nullptr, levelObjectRoom(o), 0);
    gWepCollLastSparkTime = gWorldTime;
  }
  return 0;
}

// Climbs from an object to the one resting on it until nothing is found above. An object without a
// type 2 collision shape ends the climb, and so does a missing model.
LEVEL_OBJECT* WepColl_FindStackTop(LEVEL_OBJECT* object) {
  LEVEL_OBJECT* current = object;
  if (!current || !current->sceneObject || !current->sceneObject->model) return current;
  // Two boxes that each hold a point of the other could send the climb round in circles, so the
  // steps are limited to the size of the object pool.
  for (int guard = 0; guard < LEVEL_OBJECT_POOL_SIZE; ++guard) {
    const COLLISION_DEF* d = collisionDefFind(current->sceneObject->model);
    if (!d || d->type != 2) return current;
    const xmathMatrix& m = placementOf(current);
    // The probes lie 0.5 above the top face, at its four corners and its centre. With the origin
    // at height 2 and a box top of 1 they are at 3.5, inside the box of an object standing on it.
    const float top = m.m[13] + d->max.y + 0.5f;
    const xmathVector points[5] = {{m.m[12] + d->min.x, top, m.m[14] + d->min.z},
                                   {m.m[12] + d->max.x, top, m.m[14] + d->min.z},
                                   {m.m[12] + d->min.x, top, m.m[14] + d->max.z},
                                   {m.m[12] + d->max.x, top, m.m[14] + d->max.z},
                                   {m.m[12] + 0.5f * (d->min.x + d->max.x), top, m.m[14] + 0.5f * (d->min.z + d->max.z)}};
    LEVEL_OBJECT* above = nullptr;
    ROOM* room = roomOf(levelObjectRoom(current));
    for (int32_t i = 0; room && i < room->objectCount && i < ROOM_MAX_OBJECTS && !above; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      if (!o || o == current || o->objClass != 1 || destroyed(o) || (o->flags & 0x404) || !o->sceneObject ||
          !o->sceneObject->model)
        continue;
      const COLLISION_DEF* od = collisionDefFind(o->sceneObject->model);
      if (!od) continue;
      const xmathMatrix& om = placementOf(o);
      COLLISION_BOX box;
      // Both boxes are moved by the placement's position alone, without its rotation, so they stay
      // aligned with the world axes.
      box.min = {om.m[12] + od->min.x, om.m[13] + od->min.y, om.m[14] + od->min.z};
      box.max = {om.m[12] + od->max.x, om.m[13] + od->max.y, om.m[14] + od->max.z};
      for (const xmathVector& pt : points)
        if (collisionPointInBox(&box, &pt)) above = o;
    }
    if (!above) return current;
    current = above;
  }
  return current;
}

void WepColl_DefaultHit(LEVEL_OBJECT*) {}

// ---------------------------------------------------------------- grenades, missiles, beams

const LOS_OBJECT_HIT* WepColl_TraceGrenade(PROJECTILE_SLOT* s) {
  static LOS_OBJECT_HIT record;
  PROJECTILE* p = s->record;
  ROOM* room = roomOf(projectileRoom(p));
  if (!room) return nullptr;
  for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (!o || destroyed(o) || !o->sceneObject || !o->sceneObject->model || o->objClass == 0 ||
        (o->flags & LOBJ_OUT_OF_PLAY))
      continue;
    const COLLISION_DEF* def = collisionDefFind(o->sceneObject->model);
    if (!def) continue;
    xmathVector point, normal;
    if (!collisionSegmentVsBox(&p->position, &p->previous, &def->min, &def->max, &placementOf(o), &point, &normal))
      continue;
    record = LOS_OBJECT_HIT{};
    record.hit = 1;
    record.point = point;
    // A step that starts inside the box has no face crossed: it bounces back along the step.
    if (len(normal) < 0.5f) {
      const xmathVector back = sub(p->previous, p->position);
      const float l = len(back);
      normal = l > 0 ? xmathVector{back.x / l, back.y / l, back.z / l} : xmathVector{0, 1, 0};
    }
    record.normal = normal;
    record.object = o;
    return &record;
  }
  return nullptr;
}

// Tests in a fixed order: bullets close by, the mounted player, the bones of the target, then the
// room geometry. Each hit fills both the projectile and the static record. The record is cleared
// first, so a world hit is returned with a null object.
const LOS_OBJECT_HIT* WepColl_TraceMissile(PROJECTILE_SLOT* s) {
  static LOS_OBJECT_HIT record;
  PROJECTILE* p = s->record;
  record = LOS_OBJECT_HIT{};
  // Shot down by another shooter's bullet within 1.0.
  for (PROJECTILE_SLOT* b = gProjectilePool.kinds[PK_BULLET]; b; b = b->kindNext) {
    if (!(b->flags & PROJECTILE_LIVE) || b->record->owner == p->owner) continue;
    if (!(len(sub(b->record->position, p->position)) < 1.0f)) continue;
    p->hitWord = HIT_PROJECTILE | ((uint32_t(projectileRoom(p)) & 0xFFFF) << 4);
    p->hitPoint = p->position;
    const xmathVector back = sub(p->previous, p->position);
    const float l = len(back);
    p->hitNormal = l > 0 ? xmathVector{back.x / l, back.y / l, back.z / l} : xmathVector{0, 1, 0};
    p->struck = p->target;
    record.hit = 1;
    record.point = p->hitPoint;
    record.normal = p->hitNormal;
    record.object = p->target;
    return &record;
  }
  if (mounted() && !(p->behaviour & PB_AWAY_FROM_PLAYER) && WepColl_TestPlayerProximity(s)) {
    record.hit = 1;
    record.point = p->hitPoint;
    record.normal = p->hitNormal;
    record.object = p->struck;
    return &record;
  }
  // A destroyed target, or one with any of bits 4 to 7 of its link word set, is forgotten for
  // good, and the missile then meets geometry alone in the tests below.
  if (p->target && (destroyed(p->target) || ((p->target->linkWord >> 4) & 0xF))) p->target = nullptr;
  if (p->target && p->target->objClass == 0 && p->target->sceneObject) {
    BONE_SEGMENT_HIT bone;
    const float radius = p->type ? p->type->radius : 0.3f;
    if (collisionSegmentVsBones(&p->previous, &p->position, p->target, radius, &bone)) {
      effectsCharacterImpact(p->target, &bone.point, &bone.direction, bone.bone);
      p->hitWord = HIT_OBJECT | ((uint32_t(levelObjectRoom(p->target)) & 0xFFFF) << 4);
      p->hitPoint = bone.point;
      p->hitNormal = bone.direction;
      p->struck = p->target;
      record.hit = 1;
      record.point = bone.point;
      record.normal = bone.direction;
      record.object = p->target;
      return &record;
    }
  }
  const LOS_RESULT* r =
      losTestRoomGeometry(&p->previous, projectileRoom(p), &p->position, nullptr, p->type ? p->type->radius : 0.3f, 0);
  if (!r || r->code == LOS_CLEAR) {
    // A clear step moves the missile into the room where the step ended, which the next trace
    // starts from. A room of -1 keeps the old one.
    if (r && r->roomId >= 0) projectileSetRoom(p, r->roomId);
    return nullptr;
  }
  WepColl_StoreWorldHit(s, r);
  record.hit = 1;
  record.point = p->hitPoint;
  record.normal = p->hitNormal;
  return &record;
}

// Deals the beam's damage itself on each call that touches the target and returns null on every
// path, so the caller sees no hit to handle. The beam's ends come from the block in p->extra.
const LOS_OBJECT_HIT* WepColl_TraceElectric(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const ELECTRIC_BEAM_BLOCK* cb = static_cast<const ELECTRIC_BEAM_BLOCK*>(p->extra);
  if (!cb || !p->target) return nullptr;
  if (p->owner && p->owner->typeId == 26 && !(p->owner->worldFlags & (1u << 20))) {
    Weapon_StopElectricBeam(p->owner);
    return nullptr;
  }
  ELECTRIC_BEAM_BLOCK* b = static_cast<ELECTRIC_BEAM_BLOCK*>(p->extra);
  const float radius = p->type ? p->type->radius : 0.25f;
  const LOS_OBJECT_HIT* h = losTestSegmentAgainstObject(p->target, &b->start, &b->end, radius, 0, 0, nullptr, 0);
  if (!h || !h->hit) return nullptr;
  LEVEL_OBJECT* t = p->target;
  const bool player = t == gPlayerLevelObject;
  // The block remembers the shock, so the stagger and its sounds come once per beam block, while
  // the damage and the electrocution below repeat on each touching call.
  if (player && !(t->worldFlags & (1u << 26)) && !b->shocked) {
    heroStagger(5.0f, 100.0f, 1, 1);
    b->shocked = 1;
    if (gRavvikChargeSFX) sndemit_play_object_soundscript(t, gRavvikChargeSFX, 0.0f, __FILE__, __LINE__);
    if (gElectricSFX) sndemit_play_object_soundscript(t, gElectricSFX, 0.0f, __FILE__, __LINE__);
  }
  t->stateFlags |= 1u << 6;
  pickupApplyDamage(t, nullptr, p->type ? p->type->damage : 0, p->type ? p->type->rage : 0, nullptr, nullptr,
                    p->rumble);
  lightningElectrocute(t, 0.3f);
  if (player && gCurrentCamera) cameraSetLoopingShake(gCurrentCamera, 1.0f, 2);
  return nullptr;
}
