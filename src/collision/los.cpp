// Line of sight: the room walk along a segment, the room geometry and object tests, the sight
// test, the ray cast and the object searches near a point.
#include "collision/los.h"
#include "collision/bonecollide.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "ai/Stateai.h"
#include "ai/stateaineeds.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/losneeds.h"
#include "collision/navi.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "collision/roomneeds.h"
#include "collision/volume.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"
#include "render/xbprim.h"

// Answers sight, ray and proximity queries by following a segment from room to room through
// portals, then testing the geometry and objects of the rooms it passed. One walk is traced first
// and handed to both kinds of test, so they agree on the rooms. Walks, geometry results and object
// hits live in single shared records returned by pointer, and geometry hit points live in
// collision globals. A caller must therefore copy what it needs before the next query of the same
// kind. The profile record counts walks, tests and searches.
LOS_PROFILE gLosProfile;
// Raised by the sight test only around its object search, and only when it has an object to
// ignore. The box test reads it to decide whether the player's box may shrink.
int32_t gLosCanSeeIgnoreSet = 0;

namespace {
LOS_ROOM_WALK sWalk;
LOS_RESULT sResult;
// Three levels of the nearest search: sObjectHit holds one object's test, sRoomHit the best of one
// room and sNearest the best of the walk. They must stay separate, as each lower one is reset
// while the higher one is still being compared.
LOS_OBJECT_HIT sNearest;
LOS_OBJECT_HIT sRoomHit;
LOS_OBJECT_HIT sObjectHit;

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector scale(const xmathVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float length(const xmathVector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The placement that most tests here use. The index is masked to one bit because there are two
// buffers; a few searches deliberately read the gMatrixBuffer one instead.
const xmathMatrix& currentPlacement(const SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
xmathVector translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }

// The centre of a model's bounding sphere under a matrix, and its radius.
xmathVector sphereCentreUnder(const SCENE_OBJECT* so, const xmathMatrix& m) {
  // A model without a collision definition uses its own origin as the sphere's centre.
  const COLLISION_DEF* d = so->model ? collisionDefFind(so->model) : nullptr;
  const xmathVector c = d ? d->sphereCentre : xmathVector{0, 0, 0};
  xmathVector w;
  xmathTransformPoint(&m, &c, &w);
  return w;
}
float sphereRadius(const SCENE_OBJECT* so) {
  if (!so || !so->model) return 0;
  const COLLISION_DEF* d = collisionDefFind(so->model);
  // A missing or non-positive radius in the definition falls back to the model's bounding radius.
  return d && d->sphereRadius > 0 ? d->sphereRadius : so->model->boundingRadius;
}

// The piece of the walk's segment in room i: from its entry point to the next room's entry
// point, the end for the last room.
xmathVector pieceEnd(const LOS_ROOM_WALK* w, int32_t i, const xmathVector& end) {
  return i + 1 < w->count ? w->entry[i + 1] : end;
}

// The end a walk traced by the geometry and object tests uses (extended as the walk is).
xmathVector extendedEnd(const xmathVector& from, const xmathVector& to) {
  const xmathVector d = sub(to, from);
  const float l = length(d);
  // Adds 0.15 units along the segment's direction: from x 0 to x 3 the end becomes 3 + 3 x 0.15 /
  // 3 = 3.15. A zero-length segment has no direction and keeps its end, which avoids dividing by
  // zero.
  return l > 0 ? add(to, scale(d, 0.15f / l)) : to;
}

void perRoomSearch(LEVEL_OBJECT* ignore, ROOM* room, const xmathVector& from, const xmathVector& to,
                   uint32_t kindMask, float thickness, LOS_OBJECT_HIT* best) {
  // The midpoint and half length form a sphere around the segment, which lets the object test
  // reject distant objects before its detailed checks.
  const xmathVector mid = scale(add(from, to), 0.5f);
  const float half = 0.5f * length(sub(to, from));
  for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (!o || !losObjectEligible(o, kindMask, ignore) || !o->sceneObject || !o->sceneObject->model) continue;
    const LOS_OBJECT_HIT* h = losTestSegmentAgainstObject(o, &from, &to, thickness, 0, 0, &mid, half);
    if (h->hit && (!best->hit || h->distance < best->distance)) {
      // The copied hit carries default rooms, so the room span already in best is saved and put
      // back around the copy.
      const int16_t first = best->firstRoom, last = best->lastRoom;
      *best = *h;
      best->firstRoom = first, best->lastRoom = last;
    }
  }
}
}  // namespace

// A zero mask accepts every class; otherwise the object's class must share at least one bit with
// it. Null, the excluded object, destroyed objects and those with any of the three flag bits are
// refused.
bool losObjectEligible(const LEVEL_OBJECT* o, uint32_t kindMask, const LEVEL_OBJECT* excluded) {
  if (!o || o == excluded) return false;
  if (kindMask && !(o->collideClass & kindMask)) return false;
  if (o->flags & (0x4u | 0x400u | 0x1000000u)) return false;
  return !(o->linkWord & LOBJ_LINK_DESTROYED);
}

// ---- the room walk ----

const LOS_ROOM_WALK* losTraceRooms(int32_t roomId, const xmathVector* from, const xmathVector* to,
                                   int32_t includeType1, int32_t stopAtBlock, int32_t extend) {
  ++gLosProfile.walks;
  // Cleared before the argument check, so that a null point yields an empty walk and not the
  // previous one.
  sWalk.blocked = 0;
  sWalk.count = 0;
  if (!from || !to) return &sWalk;
  const xmathVector end = extend ? extendedEnd(*from, *to) : *to;
  ROOM* room = roomGet(roomId);
  xmathVector entry = *from;
  const PORTAL* entered = nullptr;
  while (room) {
    const int32_t i = sWalk.count;
    sWalk.rooms[i] = room;
    sWalk.entry[i] = entry;
    sWalk.exits[i] = nullptr;
    // The room is stored before the limit is checked, so a walk that reaches LOS_MAX_ROOMS counts
    // as blocked even if the segment would end in that last room.
    ++sWalk.count;
    // A long shot is a legal query: at the room limit the walk stops as blocked.
    if (sWalk.count >= LOS_MAX_ROOMS) {
      plat_debug_printf("Too many los rooms\n");
      sWalk.blocked = 1;
      return &sWalk;
    }
    if (stopAtBlock && destructRoomWallBlocks(room, &entry, &end, nullptr, nullptr)) {
      sWalk.blocked = 1;
      return &sWalk;
    }
    PORTAL* p = portalFindCrossedPortal(room, &entry, &end, &gCollisionHitPoint, nullptr, includeType1, 0.0f, entered,
                                        0.0f);
    if (!p) return &sWalk;
    // Recorded before the blocking check, so a blocked walk still shows the portal that stopped
    // it.
    sWalk.exits[i] = p;
    // A portal lets the walk through only with a bit of 0xF0 set and neither bit of 0x30000. Flags
    // 0x10 pass, while 0 and 0x10010 block.
    if (stopAtBlock && (!(p->flags & 0xF0u) || (p->flags & 0x30000u))) {
      sWalk.blocked = 1;
      return &sWalk;
    }
    const int32_t far = portalFarRoomId(p, room->id);
    // A portal without a far room, or with one that can't be found, ends the walk there without
    // marking it blocked.
    ROOM* next = far >= 0 ? roomGet(far) : nullptr;
    if (!next) return &sWalk;
    // The crossing point just left in the shared hit point becomes the next room's entry. It must
    // be copied before the next portal search overwrites it.
    entry = gCollisionHitPoint;
    entered = p;
    room = next;
  }
  return &sWalk;
}

// ---- room geometry ----

const LOS_RESULT* losTestRoomGeometry(const xmathVector* from, int32_t roomId, const xmathVector* to,
                                      const LOS_ROOM_WALK* walk, float thickness, int32_t testGlass) {
  ++gLosProfile.geometryTests;
  // Without a walk one is traced that stops at blocking portals and runs 0.15 past the end. It
  // replaces the shared walk, so a walk pointer held by a caller then shows the new rooms.
  if (!walk) walk = losTraceRooms(roomId, from, to, 1, 1, 1);
  sResult = LOS_RESULT{};
  sResult.roomId = int16_t(walk->count ? walk->rooms[walk->count - 1]->id : roomId);
  const xmathVector end = *to;
  // Rooms are tested in walking order and the first hit ends the loop, so a hit in an earlier room
  // wins over one further along.
  for (int32_t i = 0; i < walk->count && sResult.code == 0; ++i) {
    ROOM* room = walk->rooms[i];
    // The last piece ends at the caller's own end, not at the extended one the walk may have used.
    const xmathVector a = walk->entry[i], b = pieceEnd(walk, i, end);
    // Glass is tested before the walls of the same room and ends the search when hit. The camera's
    // sight test switches this off and looks through panes.
    if (testGlass && !gGameCamSightTestActive && room->sceneObject) {
      xmathVector point, normal, glassPoint;
      GLASS_PANE* pane = nullptr;
      if (glassLineTest(room->sceneObject, &a, &b, &point, &normal, thickness, &pane, &glassPoint, nullptr, 0)) {
        gCollisionHitPoint = point;
        gCollisionHitNormal = normal;
        gCollisionHitRoom = room->id;
        sResult.code = LOS_HIT_GLASS;
        sResult.roomId = room->id;
        sResult.pane = pane;
        sResult.glassPoint = glassPoint;
        break;
      }
    }
    // This model flag chooses the test: with it set the room is tested as volumes, otherwise by
    // the faces of its navigation data. A room lacking the needed data can't be hit.
    const bool volumes = room->data && (room->data->modelFlags & 0x100);
    if (!volumes) {
      const FACE_SET* faces = room->data && room->data->navi ? &room->data->navi->faces : nullptr;
      const xmathMatrix* m = room->sceneObject ? &currentPlacement(room->sceneObject) : nullptr;
      // Nothing is copied on this path because collisionSegmentVsFaces leaves its hit in the
      // shared globals, which the result points at.
      if (faces && collisionSegmentVsFaces(m, 0, faces, room->id, &a, &b, 0, 0)) {
        sResult.code = LOS_HIT_WALL;
        sResult.roomId = room->id;
      }
    } else if (room->sceneObject) {
      // The volume test moves e from the piece's end to the hit point, so it works on a copy.
      xmathVector e = b, n{0, 0, 0};
      if (volumeTestModel(&a, &e, room->sceneObject, &n, thickness, 0)) {
        gCollisionHitPoint = e;
        gCollisionHitNormal = n;
        gCollisionHitRoom = room->id;
        sResult.code = LOS_HIT_WALL;
        sResult.roomId = room->id;
      }
    }
  }
  // A blocked walk is reported only when nothing solid was hit in the rooms it did reach, and it
  // names the last of them.
  if (sResult.code == 0 && walk->blocked) {
    sResult.code = LOS_BLOCKED;
    sResult.roomId = int16_t(walk->count ? walk->rooms[walk->count - 1]->id : roomId);
  }
  if (sResult.code) {
    // These point at globals, so they hold only until the next collision query writes there.
    sResult.hitPoint = &gCollisionHitPoint;
    sResult.hitNormal = &gCollisionHitNormal;
  }
  return &sResult;
}

// ---- objects ----

const LOS_OBJECT_HIT* losTestSegmentAgainstObject(LEVEL_OBJECT* o, const xmathVector* from, const xmathVector* to,
                                                  float thickness, int32_t smashGlass, int32_t testBones,
                                                  const xmathVector* midPoint, float halfLength) {
  sObjectHit = LOS_OBJECT_HIT{};
  // The distance reported when there is nothing to test, such as a missing model or a null point.
  sObjectHit.distance = 20.0f;
  SCENE_OBJECT* so = o ? o->sceneObject : nullptr;
  if (!so || !so->model || !from || !to) return &sObjectHit;
  // Optional early rejection: an object whose sphere doesn't reach the segment's sphere, widened
  // by the thickness, is a miss. Its distance is then how far apart they are. A null midpoint
  // skips this.
  if (midPoint) {
    const COLLISION_SPHERE_RESULT* s = collisionPointInSphere(o, midPoint, halfLength + thickness);
    if (!s->inside) {
      sObjectHit.distance = std::sqrt(std::max(0.0f, s->beyondSquared));
      return &sObjectHit;
    }
  }
  const COLLISION_DEF* d = collisionDefFind(so->model);
  // Without a collision definition the object is tested as a box, type 2. Types 3 and 4 therefore
  // guarantee that d is not null.
  const int32_t type = d ? d->type : 2;
  const xmathMatrix& m = currentPlacement(so);
  if (type == 4) {
    xmathVector e = *to, n{0, 0, 0};
    if (volumeTestModel(from, &e, so, &n, thickness, 0)) {
      sObjectHit.hit = 1;
      sObjectHit.point = e;
      sObjectHit.normal = n;
      sObjectHit.object = o;
      // Volume and face hits report distance 0 instead of a measured one, so in a nearest search
      // they rank ahead of any box hit at a positive distance.
      sObjectHit.distance = 0;
    }
    return &sObjectHit;
  }
  if (type == 3) {
    if (d->faces && collisionSegmentVsFaces(&m, 1, d->faces, so->room, from, to, 1, 1)) {
      sObjectHit.hit = 1;
      sObjectHit.point = gCollisionHitPoint;
      sObjectHit.normal = gCollisionHitNormal;
      sObjectHit.object = o;
      sObjectHit.distance = 0;
    }
    return &sObjectHit;
  }
  float box[6];
  // The thickness widens the box instead of the segment: 0.05 turns -0.5 to 0.5 into -0.55 to
  // 0.55. The box stays relative to the object because the placement goes to the box test
  // separately.
  losGetObjectBox(so, thickness, box, 0);
  // Pulls each side of the player's box in by 0.15, so a half width of 0.4 becomes 0.25 and the
  // player is harder to hit in such a sight test.
  if (o == gPlayerLevelObject && gLosCanSeeIgnoreSet && (harekFlagWord() & 0x200000u))
    for (int k = 0; k < 3; ++k) box[k] += 0.15f, box[k + 3] -= 0.15f;
  const xmathVector lo{box[0], box[1], box[2]}, hi{box[3], box[4], box[5]};
  xmathVector point, normal;
  if (!collisionSegmentVsBox(to, from, &lo, &hi, &m, &point, &normal)) {
    const xmathVector c = sphereCentreUnder(so, m);
    // On a miss the distance is the gap between the segment's end and the object's sphere: an end
    // 5 from the centre of a sphere of radius 2 gives 3, and an end inside gives 0.
    sObjectHit.distance = std::max(0.0f, length(sub(*to, c)) - sphereRadius(so));
    return &sObjectHit;
  }
  sObjectHit.distance = length(sub(point, *from));
  // The face of the box that was hit (its axis), which detours around the object go by; a bone
  // test below names the bone instead.
  sObjectHit.part = int16_t(gCollisionBoxAxis);
  if (testBones && o->objClass == 0) {
    int32_t bone = -1;
    // For objClass 0 the box is only a first filter. When no bone is hit the result stays a miss,
    // though its distance and part already hold the box's values.
    if (!collisionSegmentVsBones(from, to, o, thickness, &bone)) return &sObjectHit;
    sObjectHit.part = int16_t(bone);
  }
  sObjectHit.hit = 1;
  sObjectHit.point = point;
  sObjectHit.normal = normal;
  sObjectHit.object = o;
  if (smashGlass) {
    xmathVector gp, gn, at;
    GLASS_PANE* pane = nullptr;
    if (glassLineTest(so, from, to, &gp, &gn, 0.0f, &pane, &at, nullptr, 0) && pane) glassSmashPane(pane, &at, 1.0f);
  }
  return &sObjectHit;
}

const LOS_OBJECT_HIT* losFindNearestObjectHit(LEVEL_OBJECT* ignore, const LOS_ROOM_WALK* walk, int32_t roomId,
                                              const xmathVector* from, const xmathVector* to, uint32_t kindMask,
                                              float thickness) {
  ++gLosProfile.objectSearches;
  if (!walk) walk = losTraceRooms(roomId, from, to, 1, 1, 1);
  sNearest = LOS_OBJECT_HIT{};
  sNearest.distance = 99999.9f;
  sNearest.firstRoom = int16_t(roomId);
  sNearest.lastRoom = int16_t(walk->count ? walk->rooms[walk->count - 1]->id : roomId);
  for (int32_t i = 0; i < walk->count; ++i) {
    sRoomHit = LOS_OBJECT_HIT{};
    sRoomHit.distance = 99999.9f;
    // Every room gets the whole segment and not its own piece, so box distances all start at the
    // same point and can be compared between rooms.
    perRoomSearch(ignore, walk->rooms[i], *from, *to, kindMask, thickness, &sRoomHit);
    if (sRoomHit.hit && (!sNearest.hit || sRoomHit.distance < sNearest.distance)) {
      const int16_t first = sNearest.firstRoom, last = sNearest.lastRoom;
      sNearest = sRoomHit;
      sNearest.firstRoom = first, sNearest.lastRoom = last;
    }
  }
  return &sNearest;
}

// ---- sight ----

void losCanSee(LEVEL_OBJECT* viewer, const xmathVector* fromPoint, int32_t roomId, LEVEL_OBJECT* target,
               const xmathVector* targetPoint, LOS_SIGHT_RESULT* result, float thickness, LEVEL_OBJECT* ignore,
               uint32_t kindMask) {
  ++gLosProfile.sightTests;
  // The failing answer is written first, so each path that doesn't prove sight leaves it standing
  // with the starting room.
  result->visible = 0;
  result->room = int16_t(roomId);
  result->blocker = nullptr;
  xmathVector start = fromPoint ? *fromPoint : xmathVector{0, 0, 0};
  if (viewer && viewer->sceneObject) {
    const xmathVector centre = sphereCentreUnder(viewer->sceneObject, currentPlacement(viewer->sceneObject));
    // The given point is used only if no room geometry lies between it and the viewer's sphere
    // centre, so a point poking through a wall can't see beyond it. This test retraces the shared
    // walk and must come before the main one.
    if (!fromPoint || losTestRoomGeometry(&centre, roomId, fromPoint, nullptr, 0.0f, 0)->code != 0) start = centre;
  }
  xmathVector end{0, 0, 0};
  if (targetPoint) {
    end = *targetPoint;
  } else if (target && target->sceneObject) {
    SCENE_OBJECT* so = target->sceneObject;
    end = sphereCentreUnder(so, so->placement[gMatrixBuffer & 1]);
    if (target == gPlayerLevelObject && so->model) {
      // For the player only the height comes from this bone; x and z stay at the sphere's centre.
      // Without the bone the centre's height is kept.
      const int32_t bone = modelFindBoneIndex(so->model, 0x4000);
      if (bone >= 0)
        if (const xmathVector* eye = objectGetIKBonePos(so, nullptr, bone)) end.y = eye->y;
    }
  }
  const LOS_ROOM_WALK* walk = losTraceRooms(roomId, &start, &end, 1, 1, 1);
  const int32_t lastRoom = walk->count ? walk->rooms[walk->count - 1]->id : -1;
  bool visible = false;
  // The target's room must be the last room of the walk; a line that ends in another room counts
  // as unseen.
  if (!walk->blocked && walk->count && !(target && levelObjectRoom(target) != lastRoom)) {
    gLosCanSeeIgnoreSet = ignore != nullptr;
    const LOS_OBJECT_HIT* h = losFindNearestObjectHit(ignore, walk, roomId, &start, &end, kindMask, thickness);
    gLosCanSeeIgnoreSet = 0;
    // A hit on the target itself doesn't block, nor does an object with type flag 0x40. Geometry
    // is tested only after the objects pass, on the same walk.
    if (!h->hit || h->object == target || (h->object->typeFlags & 0x40u)) {
      if (losTestRoomGeometry(&start, roomId, &end, walk, thickness, 0)->code == 0) {
        visible = true;
        result->visible = 1;
        result->room = int16_t(lastRoom);
      }
    } else {
      result->blocker = h->object;
    }
  }
  if (gShowNpcLosLine) add_prim_3d_line(&start, &end, visible ? 0xFF00FF00u : 0xFFFF0000u);
}

int32_t losRayCast(int32_t roomId, const xmathVector* from, const xmathVector* to, float thickness, uint32_t kindMask,
                   LOS_RAY_RESULT* result, int32_t wantObjects) {
  result->hit = 0;
  const LOS_ROOM_WALK* walk = losTraceRooms(roomId, from, to, 1, 1, 1);
  // With an unknown starting room or a null point only the hit field has been written.
  if (!walk->count) return 0;
  result->room = walk->rooms[walk->count - 1]->id;
  const LOS_RESULT* g = losTestRoomGeometry(from, roomId, to, walk, thickness, 1);
  result->geometryCode = g->code;
  result->geometryRoom = g->roomId;
  if (g->code) {
    result->geometryPoint = *g->hitPoint;
    result->geometryNormal = *g->hitNormal;
    result->room = g->roomId;
    result->point = *g->hitPoint;
    result->normal = *g->hitNormal;
    result->hit = 1;
    // When objects aren't wanted, a geometry hit ends the cast here and leaves the object fields
    // as the caller passed them.
    if (!wantObjects) return 1;
  }
  const LOS_OBJECT_HIT* h = losFindNearestObjectHit(nullptr, walk, roomId, from, to, kindMask, thickness);
  result->objectHit = h->hit;
  result->objectPart = h->part;
  result->object = h->object;
  result->objectDistance = h->distance;
  result->objectPoint = h->point;
  result->objectNormal = h->normal;
  // An object hit raises the flag but leaves point, normal and room with the geometry's answer;
  // its own point and normal are in the object fields.
  if (h->hit) result->hit = 1;
  return result->hit;
}

// ---- searches near a point ----

void losFindNearestObjectInRooms(const xmathVector* point, LEVEL_OBJECT* ignore, int32_t roomCount,
                                 const int16_t* roomIds, uint32_t kindMask, int32_t needSight, LOS_NEAREST* out) {
  *out = LOS_NEAREST{};
  for (int32_t r = 0; r < roomCount; ++r) {
    ROOM* room = roomGet(roomIds[r]);
    if (!room || !room->sceneObject) continue;
    for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      if (!losObjectEligible(o, kindMask, ignore) || !o->sceneObject) continue;
      // Objects linked to the player through grabLink are passed over.
      if (gPlayerLevelObject && o->grabLink == gPlayerLevelObject) continue;
      const xmathVector p = translation(currentPlacement(o->sceneObject));
      // Measured to the surface of the object's sphere and never below 0: an origin 3 away with
      // radius 1 gives 2, and a point inside gives 0.
      const float d = std::max(0.0f, length(sub(p, *point)) - sphereRadius(o->sceneObject));
      if (!(d < out->distance)) continue;
      if (needSight) {
        LOS_SIGHT_RESULT s;
        // Runs only for candidates nearer than the best so far, since sight is the costly step.
        // Mask 1 lets only objects with that class bit block the view.
        losCanSee(nullptr, point, room->id, o, nullptr, &s, 0.05f, nullptr, 1);
        if (!s.visible) continue;
      }
      out->object = o, out->distance = d;
    }
  }
}

// Differs from the search over several rooms: the mask must match, the other placement buffer is
// read, and objects of every class can block sight.
void losFindNearestObjectInRoom(const xmathVector* point, LEVEL_OBJECT* ignore, ROOM* room, uint32_t kindMask,
                                int32_t needSight, LOS_NEAREST* out) {
  *out = LOS_NEAREST{};
  if (!room) return;
  for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    // A zero mask finds nothing here, unlike in losObjectEligible, where it accepts every class.
    if (!o || o == ignore || !o->sceneObject || !(o->collideClass & kindMask)) continue;
    if ((o->flags & 0x1000404u) || (o->linkWord & 0x100u)) continue;
    if (gPlayerLevelObject && o->grabLink == gPlayerLevelObject) continue;
    const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
    const float d = std::max(0.0f, length(sub(translation(m), *point)) - sphereRadius(o->sceneObject));
    if (!(d < out->distance)) continue;
    if (needSight) {
      LOS_SIGHT_RESULT s;
      losCanSee(nullptr, point, room->id, o, nullptr, &s, 0.05f, nullptr, 0);
      if (!s.visible) continue;
    }
    out->object = o, out->distance = d;
  }
}

// Collects objects by the distance of their origins, not their surfaces, so a large object
// reaching into the radius can be left out.
void losGatherObjectsNearPoint(const xmathVector* point, float radius, LEVEL_OBJECT* ignore, int32_t roomId,
                               uint32_t kindMask, LOS_OBJECT_LIST* out, int32_t sorted) {
  int16_t rooms[100];
  const int32_t n = build_list_of_rooms_touching_sphere(roomId, *point, radius, 100, rooms);
  out->count = 0;
  out->nearest = 999999.9f;
  bool full = false;
  for (int32_t r = 0; r < n && !full; ++r) {
    ROOM* room = roomGet(rooms[r]);
    if (!room) continue;
    for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      if (!losObjectEligible(o, kindMask, ignore) || !o->sceneObject) continue;
      const xmathVector d = sub(translation(currentPlacement(o->sceneObject)), *point);
      const float dist = suppFastLength(&d);
      // Updated before the radius check, so an empty list still tells how far off the nearest
      // object is. The beam probe sets its wait from this.
      out->nearest = std::min(out->nearest, dist);
      if (dist > radius) continue;
      if (out->count >= LOS_LIST_MAX) {
        full = true;  // the 21st and later are dropped: the scan stops
        break;
      }
      out->objects[out->count] = o;
      out->distances[out->count] = dist;
      ++out->count;
    }
  }
  if (sorted)
    for (int32_t a = 0; a + 1 < out->count; ++a)
      for (int32_t b = 0; b + 1 < out->count - a; ++b)
        if (out->distances[b] > out->distances[b + 1]) {
          // Distances and objects are swapped together so that each index still describes one
          // object. Distances 3, 1, 2 become 1, 2, 3 after the first pass.
          std::swap(out->distances[b], out->distances[b + 1]);
          std::swap(out->objects[b], out->objects[b + 1]);
        }
}

LEVEL_OBJECT* losFindObjectContainingPoint(const xmathVector* point, float margin, int32_t roomId, uint32_t kindMask) {
  ROOM* room = roomGet(roomId);
  if (!room) return nullptr;
  for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (!losObjectEligible(o, kindMask, nullptr) || !o->sceneObject) continue;
    float box[6];
    // Asks for the world form because the point is in world space. The sides count as inside, and
    // the first match in room order is returned, not the nearest.
    losGetObjectBox(o->sceneObject, margin, box, 1);
    if (point->x >= box[0] && point->x <= box[3] && point->y >= box[1] && point->y <= box[4] && point->z >= box[2] &&
        point->z <= box[5])
      return o;
  }
  return nullptr;
}

// Finds what stands between two points, with the player always excluded. Unless keepPlayerTarget
// is set, the player's current target is passed over too.
void losFindObstructingObject(const xmathVector* target, const xmathVector* from, int32_t roomId, float,
                              int32_t onlyNonCharacters, int32_t keepPlayerTarget, LOS_OBJECT_HIT* out) {
  *out = LOS_OBJECT_HIT{};
  out->distance = 99999.9f;
  LEVEL_OBJECT* player = gPlayerLevelObject;
  LEVEL_OBJECT* playerTarget = keepPlayerTarget ? nullptr : losPlayerTarget();
  const LOS_ROOM_WALK* walk = losTraceRooms(roomId, from, target, 1, 1, 1);
  for (int32_t r = 0; r < walk->count; ++r) {
    ROOM* room = walk->rooms[r];
    const xmathVector a = walk->entry[r];
    LOS_OBJECT_HIT best;
    best.distance = 99999.9f;
    for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      if (!losObjectEligible(o, 0, player) || o == playerTarget || !o->sceneObject || !o->sceneObject->model) continue;
      if (onlyNonCharacters && o->objClass == 0) continue;
      // Each room tests from its own entry point to the final target, so distances compare only
      // within one room. That is enough, as the first room with a hit ends the search.
      const LOS_OBJECT_HIT* h = losTestSegmentAgainstObject(o, &a, target, 0.05f, 0, 0, nullptr, 0);
      if (h->hit && (!best.hit || h->distance < best.distance)) best = *h;
    }
    if (best.hit) {
      *out = best;
      out->firstRoom = int16_t(roomId);
      out->lastRoom = room->id;
      return;
    }
  }
}

// ---- boxes ----

int32_t losGetObjectBox(SCENE_OBJECT* so, float margin, float box[6], int32_t worldSpace) {
  // A null object therefore gives an all-zero box and the answer 0.
  for (int i = 0; i < 6; ++i) box[i] = 0;
  if (!so) return 0;
  const COLLISION_DEF* d = so->model ? collisionDefFind(so->model) : nullptr;
  const xmathVector t = translation(currentPlacement(so));
  const int32_t type = d ? d->type : 2;
  if (type == 2 && so->bounds && (so->flags & OBJECT_BOUNDS_VALID)) {
    // The cached box is in the world already.
    const float* b = so->bounds;
    const float lo[3] = {b[0], b[1], b[2]}, hi[3] = {b[4], b[5], b[6]};
    // The relative form takes off only the position, so the box keeps the world's axes. With
    // cached x from 9 to 11, the object at 10 and margin 0.1, it runs from -1.1 to 1.1.
    const float shift[3] = {worldSpace ? 0 : t.x, worldSpace ? 0 : t.y, worldSpace ? 0 : t.z};
    for (int k = 0; k < 3; ++k) box[k] = lo[k] - margin - shift[k], box[k + 3] = hi[k] + margin - shift[k];
    return 1;
  }
  // The definition's box is relative to the model, so here the world form adds the position,
  // without any rotation. Without a definition the box is just the margin around the origin.
  const xmathVector lo = d ? d->min : xmathVector{0, 0, 0}, hi = d ? d->max : xmathVector{0, 0, 0};
  const float shift[3] = {worldSpace ? t.x : 0, worldSpace ? t.y : 0, worldSpace ? t.z : 0};
  box[0] = lo.x - margin + shift[0], box[1] = lo.y - margin + shift[1], box[2] = lo.z - margin + shift[2];
  box[3] = hi.x + margin + shift[0], box[4] = hi.y + margin + shift[1], box[5] = hi.z + margin + shift[2];
  return type == 2 ? 1 : 0;
}

void losGetObjectWorldBox(LEVEL_OBJECT* o, float margin, float out[6]) {
  for (int i = 0; i < 6; ++i) out[i] = 0;
  if (!o || !o->sceneObject) return;
  float box[6];
  // Taken in the relative form because the matrix below adds the position; the world form would
  // add it twice.
  losGetObjectBox(o->sceneObject, margin, box, 0);
  const xmathMatrix& m = currentPlacement(o->sceneObject);
  for (int c = 0; c < 8; ++c) {
    // The three bits of c choose the low or high side of each axis: c = 5 gives high x, low y and
    // high z.
    const xmathVector corner{box[(c & 1) ? 3 : 0], box[(c & 2) ? 4 : 1], box[(c & 4) ? 5 : 2]};
    xmathVector w;
    xmathTransformPoint(&m, &corner, &w);
    // The first corner starts both limits. Starting from the zeros above would stretch the box to
    // the world origin.
    if (c == 0) out[0] = out[3] = w.x, out[1] = out[4] = w.y, out[2] = out[5] = w.z;
    out[0] = std::min(out[0], w.x), out[1] = std::min(out[1], w.y), out[2] = std::min(out[2], w.z);
    out[3] = std::max(out[3], w.x), out[4] = std::max(out[4], w.y), out[5] = std::max(out[5], w.z);
  }
}

// Uses the caller's matrix, so a placement other than the current one can be tested. The result is
// not clamped: a point inside the sphere gives a negative distance. Without an object it is 0.
float losDistanceToObjectSphere(LEVEL_OBJECT* o, const xmathMatrix* matrix, const xmathVector* point) {
  if (!o || !o->sceneObject) return 0;
  const xmathVector c = sphereCentreUnder(o->sceneObject, *matrix);
  return length(sub(c, *point)) - sphereRadius(o->sceneObject);
}

// ---- the shorter forms the other modules call ----

// A segment against the room geometry from a room (the walk traced from it, glass tested): 1 on
// any hit or a blocked walk, with the hit point.
int32_t losTestRoomGeometry(int32_t roomId, const xmathVector* start, const xmathVector* end, xmathVector* hit) {
  const LOS_RESULT* r = losTestRoomGeometry(start, roomId, end, nullptr, 0.0f, 1);
  if (!r->code) return 0;
  if (hit) *hit = *r->hitPoint;
  return 1;
}

// The rooms a segment passes from its room, openings not stopping it; their count.
int32_t losTraceRooms(int32_t roomId, const xmathVector* start, const xmathVector* end, int16_t* rooms,
                      int32_t capacity) {
  // This walk uses the end as given, without the 0.15 extension, so a room just past the end isn't
  // listed.
  const LOS_ROOM_WALK* w = losTraceRooms(roomId, start, end, 1, 0, 0);
  int32_t n = 0;
  // Rooms beyond the capacity are dropped, and the returned count covers only the ids written.
  for (; n < w->count && n < capacity; ++n) rooms[n] = w->rooms[n]->id;
  return n;
}

// The nearest object of the kind mask hit along a segment; nonzero on a hit, with its height.
int32_t losFindNearestObjectHit(int32_t roomId, const xmathVector* from, const xmathVector* to, uint32_t kindMask,
                                float margin, float* hitHeight) {
  // Nothing is ignored here, so an object standing at the segment's start can be the hit.
  const LOS_OBJECT_HIT* h = losFindNearestObjectHit(nullptr, nullptr, roomId, from, to, kindMask, margin);
  if (!h->hit) return 0;
  if (hitHeight) *hitHeight = h->point.y;
  return 1;
}

// The cast the render cameras and the hero's lock-on make: the word is the thickness's bit
// pattern; no objects wanted.
int32_t losRayCast(int32_t room, const xmathVector* start, const xmathVector* end, uint32_t word, uint32_t mask,
                   LOS_RAY_RESULT* out, int32_t flags) {
  const float thickness = std::bit_cast<float>(word);
  // The word 0x3F800000 gives a thickness of 1. A pattern that reads as infinity or not-a-number
  // becomes 0, so it can't spoil the box and distance arithmetic.
  return losRayCast(room, start, end, std::isfinite(thickness) ? thickness : 0.0f, mask, out, flags);
}

// The senses' sight query between two level objects: from the looker's point (or its sphere's
// centre) to the target's point (or its sphere's centre), the looker excluded, every class of
// object blocking, the offset as the segment's thickness. Answers the visible flag.
int32_t losCanSee(LEVEL_OBJECT* from, LEVEL_OBJECT* to, LOS_SIGHT_RESULT* result, float offset,
                  const xmathVector* fromPoint, const xmathVector* toPoint) {
  LOS_SIGHT_RESULT local;
  LOS_SIGHT_RESULT* r = result ? result : &local;
  // The looker is passed both as viewer and as ignored object, so its own box can't block the
  // view. Being ignored also raises the flag that may shrink the player's box.
  losCanSee(from, fromPoint, levelObjectRoom(from), to, toPoint, r, offset, from, 0);
  return r->visible;
}
