// The camera's collision queries: the room gather through portals, the segment tests against a
// room's destructible walls, camera targets, faces or volumes and glass, the camera point's move
// and the clear-line tests, and the camera-target list kept around the camera.
#include "collision/camquery.h"

#include <algorithm>
#include <cmath>

#include "camera/gamecam.h"
#include "collision/collide.h"
#include "collision/los.h"
#include "collision/losneeds.h"
#include "collision/navi.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "collision/volume.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/door.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

// Answers where a camera's path is stopped and which room the resulting point lies in. A query
// gathers the rooms near the segment by spreading through portals, tests the segment in each of
// them, keeps the hit nearest the start and then looks up the room of the final point. Results
// travel through the shared gCollisionHit globals, which the inner tests overwrite, so loops save
// the best hit and put it back. The gathered rooms live in one static list that the next gather
// reuses, while the camera targets are cached for a frame. In a boss battle the move and sweep
// queries report no obstacle.
CAMERA_TARGET_LIST gCameraTargetList;
int32_t gCameraTargetHitFlag = 0;
COLLISION_BOX gCameraTargetHitBox;
LEVEL_OBJECT* gCameraTargetHit = nullptr;
// Nonzero swaps the spread through portals for the line-of-sight room walk when rooms are
// gathered.
int32_t gCameraGatherByRoomWalk = 0;

namespace {
// Gathers hand out a pointer to this one list, so a caller that holds on to it sees it change at
// the next gather.
CAMERA_ROOM_LIST sRoomList;

// Results are moved this far along the hit normal so that the point does not lie exactly on the
// surface, where the next test would start.
constexpr float kStandOff = 0.0001f;
constexpr float kRoomSearchRadius = 0.1f;
constexpr float kTargetSearchExtra = 2.1493f;
// Multiplies the sweep radius: with radius 0.2 a floor hit is raised by 0.3 along its normal, and
// with radius 0 it is not raised.
constexpr float kFloorLift = 1.5f;
// For a unit normal, a y above 0.8 means a surface tilted less than about 37 degrees from level.
constexpr float kFloorNormalY = 0.8f;
constexpr float kGlassThickness = 0.15f;
constexpr uint32_t kBossBattle = 0x10000;
constexpr uint32_t kCameraTarget = 0x400000;
constexpr int32_t kSphereRooms = 20;

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector scale(const xmathVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float distanceSquared(const xmathVector& a, const xmathVector& b) {
  const xmathVector d = sub(a, b);
  return d.x * d.x + d.y * d.y + d.z * d.z;
}
xmathVector translation(const xmathMatrix* m) { return {m->m[12], m->m[13], m->m[14]}; }
bool bossBattle() { return (gMission & kBossBattle) != 0; }

// A room's bounds: its navigation mesh's face box, else the model's mesh box.
bool roomBounds(const ROOM* room, xmathVector* lo, xmathVector* hi) {
  if (!room || !room->data) return false;
  *lo = room->data->meshMin, *hi = room->data->meshMax;
  if (const NAVI_MESH* m = naviRoomMesh(room)) *lo = m->faces.min, *hi = m->faces.max;
  return true;
}


bool roomExists(int32_t id) { return id >= 0 && id < gRoomCount && gRoomTable && gRoomTable[id]; }

// Adds a room only if it and the portal used both reach the segment's box. False means nothing was
// added, be it for no room, a full list, a duplicate or no overlap.
bool addRoom(CAMERA_ROOM_LIST& list, ROOM* room, PORTAL* portal) {
  if (!room || list.count >= CAMERA_ROOM_LIST_MAX) return false;
  // Room and portal together form the key, so a room joined by two openings may stand twice, once
  // for each part of the segment beyond them. Refusing repeated pairs is also what lets the spread
  // through portals come to an end.
  for (int32_t i = 0; i < list.count; ++i)
    if (list.entries[i].room == room && list.entries[i].portal == portal) return false;
  if (!collisionBoxOverlapsRoom(&list.box, room)) return false;
  if (portal) {
    const int32_t n = std::clamp(portal->vertexCount, 1, 4);
    COLLISION_BOX pb{portal->vertices[0], portal->vertices[0]};
    for (int32_t k = 1; k < n; ++k) {
      const xmathVector& v = portal->vertices[k];
      pb.min = {std::min(pb.min.x, v.x), std::min(pb.min.y, v.y), std::min(pb.min.z, v.z)};
      pb.max = {std::max(pb.max.x, v.x), std::max(pb.max.y, v.y), std::max(pb.max.z, v.z)};
    }
    if (!collisionBoxesOverlap(&pb, &list.box)) return false;
  }
  list.entries[list.count++] = {room, portal};
  return true;
}

// For a portal between rooms 3 and 7, room 3 gives 7, room 7 gives 3 and room 5 gives -1.
int32_t otherRoomId(const PORTAL* p, const ROOM* room) {
  if (!p || !room) return -1;
  return p->rooms[0] == room->id ? p->rooms[1] : p->rooms[1] == room->id ? p->rooms[0] : -1;
}

// The volumes of a room model stand for its faces.
bool volumeRoom(const ROOM* room) {
  const SCENE_OBJECT* so = room ? room->sceneObject : nullptr;
  return so && so->model && (so->model->flags & 0x100);
}

// Snapshot of the global hit, needed because testing the next room or target may overwrite it.
struct SavedHit {
  xmathVector point{0, 0, 0}, normal{0, 0, 0};
  int32_t room = -1;
  const FACE* face = nullptr;
};
SavedHit saveHit() { return {gCollisionHitPoint, gCollisionHitNormal, gCollisionHitRoom, gCollisionHitFace}; }
void restoreHit(const SavedHit& h) {
  gCollisionHitPoint = h.point, gCollisionHitNormal = h.normal, gCollisionHitRoom = h.room, gCollisionHitFace = h.face;
}

// The largest bounding radius among the level's camera targets.
float largestTargetRadius() {
  float best = 0;
  for (int32_t id = 0; gRoomTable && id < gRoomCount; ++id) {
    const ROOM* r = gRoomTable[id];
    for (int32_t i = 0; r && i < r->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      const LEVEL_OBJECT* o = r->objects[i];
      if (o && (o->flags & kCameraTarget) && o->sceneObject) best = std::max(best, collisionSphereRadius(o));
    }
  }
  return best;
}
}  // namespace

// Forces a rebuild at the next target query. Without it, a change to the objects within a frame
// goes unseen until the frame number moves on.
void collisionCameraTargetsMarkStale() { gCameraTargetList.stale = true; }

// Null means that no room could be found for the segment, which callers treat as blocked. The
// margin widens the box used to choose rooms, not the segment itself.
CAMERA_ROOM_LIST* collisionGatherRoomsForSegment(int32_t roomId, const xmathVector* start, const xmathVector* end,
                                                 float margin) {
  if (!start || !end || !roomExists(roomId)) return nullptr;
  CAMERA_ROOM_LIST& list = sRoomList;
  collisionSegmentBox(start, end, &list.box, margin);
  list.count = 0;
  ROOM* first = gRoomTable[roomId];
  if (gCameraGatherByRoomWalk) {
    const LOS_ROOM_WALK walk = *losTraceRooms(roomId, start, end, 1, 1, 0);
    // These entries carry no portal, so their rooms are later tested against the whole segment
    // instead of the part beyond an opening.
    for (int16_t i = 0; i < walk.count && list.count < CAMERA_ROOM_LIST_MAX; ++i)
      if (walk.rooms[i]) list.entries[list.count++] = {walk.rooms[i], nullptr};
    return list.count ? &list : nullptr;
  }
  // The list is empty here, so this fails only when the start room's bounds miss the segment's
  // box. One neighbour that does overlap then takes its place, also without a portal, as the seed
  // of the spread.
  if (!addRoom(list, first, nullptr)) {
    bool added = false;
    for (int32_t i = std::min<int32_t>(first->portalCount, ROOM_MAX_PORTALS) - 1; i >= 0 && !added; --i) {
      const PORTAL* p = first->portals[i];
      if (!p || !roomExists(p->rooms[0]) || !roomExists(p->rooms[1])) continue;
      added = addRoom(list, gRoomTable[otherRoomId(p, first)], nullptr);
    }
    if (!added) return nullptr;
  }
  // The list grows while it is walked: rooms added by one entry are visited later and add their
  // own neighbours. The start room can come back as a second entry, since its first has no portal
  // and the pair differs.
  for (int32_t e = 0; e < list.count; ++e) {
    ROOM* room = list.entries[e].room;
    for (int32_t i = std::min<int32_t>(room->portalCount, ROOM_MAX_PORTALS) - 1; i >= 0; --i) {
      PORTAL* p = room->portals[i];
      if (!p || p->rooms[0] < 0 || p->rooms[1] < 0) continue;
      const int32_t other = otherRoomId(p, room);
      if (!roomExists(other) || !gRoomTable[other]->sceneObject) continue;
      addRoom(list, gRoomTable[other], p);
    }
  }
  return &list;
}

// Tries walls, camera targets, faces or volumes, and glass in that order, and the first kind to
// hit decides without comparing distances with the rest. Note the argument order: far is where the
// segment goes, near where it comes from.
int32_t collisionSegmentVsRoomFaces(ROOM* room, const xmathVector* far, const xmathVector* near, int32_t doubleSided,
                                    float radius, int32_t withTargets) {
  if (!room || !far || !near) return 0;
  xmathVector point, normal;
  if (destructRoomWallBlocks(room, far, near, &point, &normal)) {
    gCollisionHitPoint = point, gCollisionHitNormal = normal, gCollisionHitRoom = room->id;
    return 1;
  }
  if (withTargets && collisionCameraTargetsSegment(room, far, near, radius)) return 1;
  SCENE_OBJECT* so = room->sceneObject;
  if (!volumeRoom(room)) {
    const NAVI_MESH* mesh = naviRoomMesh(room);
    const xmathMatrix* m = so ? &so->placement[gPrevMatrixBuffer & 1] : nullptr;
    if (mesh && collisionSegmentVsFaces(m, 0, &mesh->faces, room->id, far, near, doubleSided, 0)) {
      // A floor-like hit is lifted so a camera sweeping along a floor stays above it.
      if (gCollisionHitNormal.y > kFloorNormalY)
        gCollisionHitPoint = add(gCollisionHitPoint, scale(gCollisionHitNormal, radius * kFloorLift));
      return 1;
    }
  } else {
    // A copy is passed because the volume test takes the point by address and, on a hit, its value
    // is used as the hit point; the caller's far must stay as it was.
    xmathVector clipped = *far, n{0, 0, 0};
    if (volumeTestModel(near, &clipped, so, &n, radius, 0)) {
      gCollisionHitPoint = clipped, gCollisionHitNormal = n, gCollisionHitRoom = room->id;
      gCameraTargetHitFlag = 0;
      return 1;
    }
  }
  GLASS_PANE* pane = nullptr;
  xmathVector at;
  // The game camera's sight lines see through glass.
  if (so && !gGameCamSightTestActive && glassLineTest(so, near, far, &point, &normal, kGlassThickness, &pane, &at, nullptr, 0)) {
    gCollisionHitPoint = point, gCollisionHitNormal = normal, gCollisionHitRoom = room->id;
    return 1;
  }
  return 0;
}

// Tests the rooms in list order and leaves the nearest hit in the globals. On a miss the hit point
// is set to end, so callers can read it as the place the segment reached either way.
int32_t collisionSegmentVsRoomList(CAMERA_ROOM_LIST* list, const xmathVector* start, const xmathVector* end,
                                   int32_t doubleSided, float radius, int32_t withTargets) {
  if (!list || !start || !end) return 0;
  bool hit = false;
  float best = 0;
  SavedHit kept;
  const int32_t count = std::clamp(list->count, 0, CAMERA_ROOM_LIST_MAX);
  for (int32_t i = 0; i < count; ++i) {
    const CAMERA_ROOM_ENTRY& e = list->entries[i];
    if (!e.room) continue;
    xmathVector from = *start;
    if (e.portal) {
      // Only the part beyond the opening the room was reached through belongs to it.
      const int32_t side = otherRoomId(e.portal, e.room);
      xmathVector cross;
      // A segment that does not pass through the opening has no part in that room by this route,
      // so the entry is skipped.
      if (!portalSegmentCross(e.portal, side, start, end, &cross, nullptr, 0.0f)) continue;
      from = cross;
    }
    if (!collisionSegmentVsRoomFaces(e.room, end, &from, doubleSided, radius, withTargets)) continue;
    // Measured from the original start, not from the portal crossing, so that hits from different
    // rooms compare fairly: squared distances 9 and 4 keep the second.
    const float d = distanceSquared(gCollisionHitPoint, *start);
    if (!hit || d < best) best = d, kept = saveHit(), hit = true;
  }
  if (hit) restoreHit(kept);
  else gCollisionHitPoint = *end;
  return hit ? 1 : 0;
}

// Where bounds overlap, the room with the smallest box wins: a closet of 2 x 2 x 3 (12) inside a
// hall of 20 x 10 x 5 (1000) is chosen. Only listed rooms are considered, and roomId is left alone
// when none fits.
int32_t collisionFindRoomOfPoint(const CAMERA_ROOM_LIST* list, int16_t* roomId, const xmathVector* point,
                                 float radius) {
  if (!list || !point) return 0;
  const COLLISION_BOX box{*point, *point};
  float smallest = 0;
  const ROOM* found = nullptr;
  for (int32_t i = 0; i < std::clamp(list->count, 0, CAMERA_ROOM_LIST_MAX); ++i) {
    const ROOM* r = list->entries[i].room;
    xmathVector lo, hi;
    if (!roomBounds(r, &lo, &hi) || !collisionBoxNearRoom(&box, r, radius)) continue;
    const float volume = (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
    if (!found || volume < smallest) found = r, smallest = volume;
  }
  if (!found) return 0;
  if (roomId) *roomId = found->id;
  return 1;
}

// Finds the earliest crossing of a room's bounds, drawn in by shrink. For x from 0 to 10, shrink
// 0.5 and a segment from x = 5 to 15, the upper plane lies at 9.5, t is 4.5/10 = 0.45 and the
// normal is (-1, 0, 0).
int32_t collisionSegmentLeavesRooms(const CAMERA_ROOM_LIST* list, int16_t* roomId, float shrink,
                                    const xmathVector* start, const xmathVector* end, xmathVector* point) {
  if (!list || !start || !end) return 0;
  const float s[3] = {start->x, start->y, start->z}, d[3] = {end->x - start->x, end->y - start->y, end->z - start->z};
  // Starts above the largest t accepted below, so the first valid crossing always replaces it.
  float best = 2;
  int32_t bestAxis = 0;
  float bestSign = 1;
  const ROOM* bestRoom = nullptr;
  for (int32_t i = 0; i < std::clamp(list->count, 0, CAMERA_ROOM_LIST_MAX); ++i) {
    const ROOM* r = list->entries[i].room;
    xmathVector lo, hi;
    if (!roomBounds(r, &lo, &hi)) continue;
    const float planes[6] = {lo.x + shrink, lo.y + shrink, lo.z + shrink, hi.x - shrink, hi.y - shrink, hi.z - shrink};
    for (int32_t k = 0; k < 6; ++k) {
      const int32_t axis = k % 3;
      // A segment that does not move on this axis cannot cross its planes, and the division below
      // would be by 0.
      if (d[axis] == 0) continue;
      const float t = (planes[k] - s[axis]) / d[axis];
      // A start lying exactly on a plane (t = 0) does not count as a crossing. The sign makes the
      // normal point back into the room: plus at the lower planes, minus at the upper.
      if (t > 0 && t <= 1 && t < best) best = t, bestAxis = axis, bestSign = k < 3 ? 1.0f : -1.0f, bestRoom = r;
    }
  }
  if (!bestRoom) return 0;
  if (roomId) *roomId = bestRoom->id;
  gCollisionHitPoint = add(*start, scale(sub(*end, *start), best));
  gCollisionHitNormal = {0, 0, 0};
  (&gCollisionHitNormal.x)[bestAxis] = bestSign;
  if (point) *point = add(gCollisionHitPoint, scale(gCollisionHitNormal, kStandOff));
  return 1;
}

// Gives the point a camera moving between the two matrices may reach, and whether it was stopped.
// The margin serves both as the room search margin and as the sweep radius, and roomId is updated
// to the room of the result.
int32_t singlePointMethod(int16_t* roomId, float margin, const xmathMatrix* from, const xmathMatrix* to,
                          xmathVector* out) {
  if (!roomId || !from || !to || !out) return 0;
  const xmathVector a = translation(from), b = translation(to);
  if (bossBattle()) {
    *out = b;
    return 0;
  }
  CAMERA_ROOM_LIST* list = collisionGatherRoomsForSegment(*roomId, &a, &b, margin);
  // Without rooms there is nothing to test against, so the camera is held at its starting point
  // and the move is reported as stopped.
  if (!list) {
    *out = a;
    return 1;
  }
  const int32_t hit = collisionSegmentVsRoomList(list, &a, &b, 0, margin, 1);
  *out = hit ? add(gCollisionHitPoint, scale(gCollisionHitNormal, kStandOff)) : b;
  // When no listed room holds the point, roomId keeps its former value and the failure is only
  // logged.
  if (!collisionFindRoomOfPoint(list, roomId, out, kRoomSearchRadius))
    plat_debug_printf("Can't find roomId in singlePointMethod\n");
  return hit;
}

int32_t collisionResolveCameraMove(int16_t* roomId, float margin, const xmathMatrix* from, xmathMatrix* to) {
  if (!to) return 0;
  xmathVector out;
  const int32_t hit = singlePointMethod(roomId, margin, from, to, &out);
  // Copied only under the conditions in which out was filled; with a null roomId or from it holds
  // nothing usable. Just the translation changes, so the wanted rotation stays.
  if (roomId && from) to->m[12] = out.x, to->m[13] = out.y, to->m[14] = out.z;
  return hit;
}

// Looks at the one given room, without neighbours or camera targets. With no room, in a boss
// battle or on no hit, out becomes the wanted end point and the answer is 0.
int32_t collisionSegmentVsCurrentRoom(ROOM* room, float radius, const xmathMatrix* from, const xmathMatrix* to,
                                      xmathVector* out) {
  if (!from || !to || !out) return 0;
  const xmathVector a = translation(from), b = translation(to);
  if (!bossBattle() && room) {
    COLLISION_BOX box;
    collisionSegmentBox(&a, &b, &box, 0);
    if (collisionBoxOverlapsRoom(&box, room) && collisionSegmentVsRoomFaces(room, &b, &a, 0, radius, 0)) {
      *out = add(gCollisionHitPoint, scale(gCollisionHitNormal, kStandOff));
      return 1;
    }
  }
  *out = b;
  return 0;
}

// Answers 1 for a clear path and 0 for a blocked one, the reverse of the hit functions above. A
// list passed in is used as it is, which spares the gather; the normal is written only on a hit.
int32_t collisionCameraSweepClear(int32_t* roomId, const xmathVector* start, const xmathVector* end,
                                  xmathVector* normal, CAMERA_ROOM_LIST* list, float radius, int32_t withTargets) {
  if (bossBattle()) return 1;
  if (!roomId || !start || !end) return 0;
  if (!list) list = collisionGatherRoomsForSegment(*roomId, start, end, radius);
  if (!list) {
    // Outside every room: blocked where it starts.
    gCollisionHitPoint = *start, gCollisionHitNormal = {0, 0, 0};
    return 0;
  }
  const int32_t hit = collisionSegmentVsRoomList(list, start, end, 0, radius, withTargets);
  if (hit && normal) *normal = gCollisionHitNormal;
  int16_t room = -1;
  *roomId = collisionFindRoomOfPoint(list, &room, &gCollisionHitPoint, radius) ? room : -1;
  return hit ? 0 : 1;
}

int32_t collisionCameraLineClear(int32_t* roomId, const xmathVector* start, const xmathVector* end, xmathVector* normal,
                                 CAMERA_ROOM_LIST* list) {
  return collisionCameraSweepClear(roomId, start, end, normal, list, 0.0f, 1);
}

void get_camera_lobj_collision_targets(ROOM* room, const xmathVector* centre, float radius, CAMERA_TARGET_LIST* list) {
  if (!list) return;
  list->count = 0;
  if (!room || !centre) return;
  uint32_t counted = 0;
  // Counts past the capacity without storing, so the message at the end can tell how many there
  // really were.
  auto take = [&](LEVEL_OBJECT* o) {
    if (list->count < CAMERA_TARGET_LIST_MAX) list->objects[list->count++] = o;
    ++counted;
  };
  int16_t rooms[kSphereRooms];
  const int32_t n = std::clamp(build_list_of_rooms_touching_sphere(room->id, *centre, radius, kSphereRooms, rooms), 0,
                               kSphereRooms);
  for (int32_t k = 0; k < n; ++k) {
    const ROOM* r = roomGet(rooms[k]);
    for (int32_t i = 0; r && i < r->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      LEVEL_OBJECT* o = r->objects[i];
      if (!o || !o->sceneObject || (o->flags & (LOBJ_FROZEN | LOBJ_OUT_OF_PLAY | LOBJ_CARRIED))) continue;
      if (o->withoutCollision || !(o->flags & kCameraTarget)) continue;
      const COLLISION_SPHERE_RESULT* s = collisionPointInSphere(o, centre, 0);
      if (s->inside || s->beyondSquared < radius * radius) take(o);
    }
  }
  // The nearest door and its partner's object join whatever their distance or flags. A door
  // already taken above is then listed twice, which costs a second test but does not change the
  // nearest hit.
  if (LEVEL_OBJECT* door = doorFindNearest(room, centre)) {
    take(door);
    const DOOR* d = doorOf(door);
    if (d && d->partner && d->partner->owner) take(d->partner->owner);
  }
  if (counted > uint32_t(CAMERA_TARGET_LIST_MAX))
    plat_debug_printf("get_camera_lobj_collision_targets(): MAX EXCEEDED [count=%u]\r\n", counted);
}

// Leaves the hit point and normal in the globals but not the room, which the caller fills in.
int32_t collisionSegmentVsCameraTarget(LEVEL_OBJECT* o, const xmathVector* far, const xmathVector* near, float radius) {
  SCENE_OBJECT* so = o ? o->sceneObject : nullptr;
  const COLLISION_DEF* d = so && so->model ? collisionDefFind(so->model) : nullptr;
  if (!d || !far || !near) return 0;
  if (d->type == 4) {
    xmathVector clipped = *far, n{0, 0, 0};
    if (!volumeTestModel(near, &clipped, so, &n, radius, 0)) return 0;
    gCollisionHitPoint = clipped, gCollisionHitNormal = n;
    return 1;
  }
  const xmathMatrix* bones = so->boneMatrices[gPrevMatrixBuffer & 1];
  if (!bones) return 0;
  // The boxes come in pairs, minimum then maximum, hence the half. Taking the smallest of the
  // three sizes keeps each index below within its array.
  const size_t count = std::min({d->boneEnable.size(), d->boneBoxes.size() / 2, size_t(so->model->boneCount())});
  bool found = false;
  float best = 0;
  xmathVector bestPoint{0, 0, 0}, bestNormal{0, 0, 0};
  for (size_t i = 0; i < count; ++i) {
    if (!d->boneEnable[i]) continue;
    // Growing the box by the radius lets a plain segment stand for a thick one: with radius 0.25 a
    // side from -1 to 1 becomes -1.25 to 1.25.
    const xmathVector lo = sub(d->boneBoxes[2 * i], {radius, radius, radius});
    const xmathVector hi = add(d->boneBoxes[2 * i + 1], {radius, radius, radius});
    xmathVector p, n;
    // A box holding the near point answers 2: the camera is seen from inside it, so it is no
    // obstacle.
    if (collisionSegmentVsBox(far, near, &lo, &hi, &bones[i], &p, &n) != 1) continue;
    const float dist = distanceSquared(p, *near);
    if (!found || dist < best) found = true, best = dist, bestPoint = p, bestNormal = n;
  }
  if (!found) return 0;
  gCollisionHitPoint = bestPoint, gCollisionHitNormal = bestNormal;
  return 1;
}

int32_t collisionCameraTargetsSegment(ROOM* room, const xmathVector* far, const xmathVector* near, float radius) {
  if (!room || !far || !near) return 0;
  // The list stands around the camera; without a game camera, around the wanted point.
  int32_t cameraRoom = -1;
  const xmathMatrix* view = gameCamGetViewMatrix(&cameraRoom);
  const xmathVector camera = view ? translation(view) : *far;
  // Rebuilt once for a new frame or after being marked stale. Later calls in the same frame reuse
  // the list, even for another room, so it reflects the room and camera position of the first
  // call.
  if (gCameraTargetList.stale || gCameraTargetList.frame != gMissionFrameCount) {
    get_camera_lobj_collision_targets(room, &camera, largestTargetRadius() + kTargetSearchExtra, &gCameraTargetList);
    gCameraTargetList.frame = gMissionFrameCount;
    gCameraTargetList.stale = false;
  }
  bool found = false;
  float best = 0;
  SavedHit kept;
  LEVEL_OBJECT* target = nullptr;
  for (int32_t i = 0; i < std::clamp(gCameraTargetList.count, 0, CAMERA_TARGET_LIST_MAX); ++i) {
    LEVEL_OBJECT* o = gCameraTargetList.objects[i];
    if (!collisionSegmentVsCameraTarget(o, far, near, radius)) continue;
    // Nearness is judged from the camera, not from the segment's near point, so the two can favour
    // different targets.
    const float d = distanceSquared(gCollisionHitPoint, camera);
    if (!found || d < best) found = true, best = d, kept = saveHit(), target = o;
  }
  if (!found) return 0;
  restoreHit(kept);
  // Must follow restoreHit, which puts back the room saved with the hit, and the target test does
  // not set that room itself.
  gCollisionHitRoom = room->id;
  gCameraTargetHitFlag = 1;
  gCameraTargetHit = target;
  const COLLISION_DEF* d = collisionDefFind(target->sceneObject->model);
  // The definition's own bounds are copied as they are, without the object's placement applied.
  gCameraTargetHitBox = d ? COLLISION_BOX{d->min, d->max} : COLLISION_BOX{};
  return 1;
}
