// Floor height: the per-frame height pass, height queries and the floor walks.
#include "ai/height.h"

#include <cmath>

#include "ai/controlstate.h"
#include "ai/heightneeds.h"
#include "bosses/bosses.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/navimove.h"
#include "collision/pathfindneeds.h"  // the nearest-object line test and its hit record
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

namespace {
// Level-object flag bits read here.
constexpr uint32_t kLooseProp = 0x2;
constexpr uint32_t kCarried = 0x4;
// Set here when the object's room is not built. It switches off both gravity and the floor step,
// and nothing in the height pass clears it again.
constexpr uint32_t kNoFloor = 0x8;
// Only bars the last upward snap of heightUpdateObjectFloor; the player's snap onto a floor
// contact does not look at it.
constexpr uint32_t kKeepsHeight = 0x10;
// The object has no usable triangle: the normal lookup is skipped and heightUpdateObjectFloor
// picks a replacement floor instead.
constexpr uint32_t kLostMesh = 0x20;
constexpr uint32_t kNoGravity = 0x40;
constexpr uint32_t kRefindFloor = 0x100;
// Both skip bits stop the triangle refresh and the floor lookup. This one also stops the recovery
// of a lost mesh, while kSkipFloorB does not and is dropped once the object is out of play.
constexpr uint32_t kSkipFloorA = 0x200;
constexpr uint32_t kOutOfPlay = 0x400;
constexpr uint32_t kSkipFloorB = 0x2000000;
constexpr uint32_t kOnContact = 0x8000000;      // behaviourFlags bit 27
constexpr uint32_t kNoMeshSearch = 0x80000000;  // behaviourFlags bit 31
constexpr uint32_t kHolderKeepsUp = 0x100;      // typeFlags bit 8 of the holder
// Scene-object flag bits.
constexpr uint32_t kPlacementHeight = 0x80000000;  // the height is the placement's y
constexpr uint32_t kFollowsBones = 0x10000000;     // an animated object's height follows its bones

// Walk limits.
constexpr int32_t kMaxCrossings = 100;
constexpr int32_t kMaxExitsNotFound = 21;
constexpr int32_t kMaxOpenEdgeSlides = 10;
// Wall slides have no count of their own in the walk; this bound only keeps a walk between
// two walls that push its end back and forth from running on.
constexpr int32_t kMaxWallSlides = 200;

// The placement the height pass writes for the object under way: the one handed to
// heightUpdateObject, else the object's building copy.
const xmathMatrix* gPassPlacement = nullptr;
// Goes with gPassPlacement: the placement counts only for this object, so a query about another
// object during the pass still gets that object's own copy.
const LEVEL_OBJECT* gPassObject = nullptr;

// Picks the copy that may be written. It is null only for an object that has no scene object and
// is not under way with a placement of its own.
xmathMatrix* newPlacement(LEVEL_OBJECT* o) {
  if (gPassObject == o && gPassPlacement) return const_cast<xmathMatrix*>(gPassPlacement);
  return o->sceneObject ? &o->sceneObject->placement[gPrevMatrixBuffer & 1] : nullptr;
}
// The copy of the other buffer index, read as the position before this pass; gravity and snapping
// write to newPlacement instead.
const xmathMatrix* currentPlacement(const LEVEL_OBJECT* o) {
  return o->sceneObject ? &o->sceneObject->placement[gMatrixBuffer & 1] : nullptr;
}
bool roomBuilt(int32_t id) { return gRoomTable && id >= 0 && id < gRoomCount && gRoomTable[id]; }
// The height the floor is compared with: the placement's y for objects flagged so, else topHeight.
float standingHeight(LEVEL_OBJECT* o) {
  const xmathMatrix* np = newPlacement(o);
  if (np && o->sceneObject && (o->sceneObject->flags & kPlacementHeight)) return np->m[13];
  return o->topHeight;
}
}  // namespace

// ---- the height pass ----

void heightUpdateAll() {
  // The next link is read after the object's own pass, so nothing called from that pass may take
  // the object off the list.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if ((o->linkWord & LOBJ_LINK_DESTROYED) || (o->worldFlags & LOBJ_WORLD_OUT)) continue;
    heightUpdateObject(o, nullptr);
  }
}

// Runs one object through the pass in a fixed order: height from the placement, gravity,
// replacement of a broken floor, then the floor itself. Gravity comes first so that the floor step
// can undo the sinking at once: an object on a floor at 2.0 that drops to 1.98 is lifted back in
// the same pass and its fall speed is zeroed.
void heightUpdateObject(LEVEL_OBJECT* o, const xmathMatrix* placement) {
  if (!o || (o->linkWord & LOBJ_LINK_DESTROYED) || (o->worldFlags & LOBJ_WORLD_OUT)) return;
  if (!roomBuilt(levelObjectRoom(o))) {
    // Without a built room there is no mesh to stand on. Setting kNoFloor sends the object to the
    // branch below that only zeroes its fall speed, so it does not drop through the missing room.
    o->floor = nullptr;
    o->flags |= kNoFloor;
  }
  // Has to come before the next test, which would otherwise still see kSkipFloorB and leave the
  // floor unrefreshed.
  if (o->flags & kOutOfPlay) o->flags &= ~kSkipFloorB;
  if ((o->flags & kRefindFloor) && !(o->flags & (kSkipFloorA | kSkipFloorB))) naviRefreshObjectTriangle(o, 1);
  if (!o->sceneObject) return;
  // Kept so that a pass started inside another one hands the outer object its placement back.
  // There is no return between here and the restore; one added there would leave the globals
  // pointing at a finished object.
  const xmathMatrix* const savedPlacement = gPassPlacement;
  const LEVEL_OBJECT* const savedObject = gPassObject;
  gPassPlacement = placement ? placement : &o->sceneObject->placement[gPrevMatrixBuffer & 1];
  gPassObject = o;
  // Keeps the height from before this pass; the calls below change topHeight.
  o->baseHeight = o->topHeight;
  heightUpdateObjectHeight(o, gPassPlacement);
  if (!(o->flags & (kLooseProp | kCarried | kNoFloor))) {
    // A frozen object with no floor under it rests where it froze: nothing would ever stop
    // its fall.
    if ((o->flags & LOBJ_FROZEN) && !o->floor) o->fallSpeed = 0;
    else if (!(o->flags & kNoGravity)) heightApplyGravity(o);
    // Done before the floor step, which measures floorHeight from o->floor and would otherwise use
    // the broken triangle.
    if (o->floor && (o->floor->flags & NAVI_BROKEN)) heightRefindBrokenFloor(o);
    heightUpdateObjectFloor(o);
  } else {
    // Keeps a carried or floorless object from saving up speed that would be let loose when it may
    // fall again.
    o->fallSpeed = 0;
  }
  gPassPlacement = savedPlacement;
  gPassObject = savedObject;
  levelObjectUpdateVisibility(o);
}

// Brings topHeight in line with a placement. The player and objects without bounds take the
// placement's y as it is; the others keep a height that differs from their origin.
void heightUpdateObjectHeight(LEVEL_OBJECT* o, const xmathMatrix* placement) {
  if (!o) return;
  if (!placement) placement = o->sceneObject ? &o->sceneObject->placement[gPrevMatrixBuffer & 1] : nullptr;
  if (!placement) return;
  const float y = placement->m[13];
  const SCENE_OBJECT* so = o->sceneObject;
  if (o != gPlayerLevelObject && so && so->bounds) {
    // An object that follows its bones takes the higher of its bounds and its origin. Otherwise
    // topHeight moves by as much as the origin did: 5.0 with an origin going from 2.0 to 2.5
    // becomes 5.5. That branch adds to the old value, so an error in topHeight stays.
    if (so->flags & kFollowsBones) o->topHeight = std::fmax(so->bounds[1], y);
    else o->topHeight += y - so->placement[gMatrixBuffer & 1].m[13];
    return;
  }
  o->topHeight = y;
}

void heightApplyGravity(LEVEL_OBJECT* o) {
  if (!o) return;
  xmathMatrix* np = newPlacement(o);
  // A holder with this type bit carries the object's weight, so the fall speed is zeroed as it is
  // for objects without gravity.
  const bool held = o->grabLink && (o->grabLink->typeFlags & kHolderKeepsUp);
  if ((o->flags & kNoGravity) || held || !np) {
    o->fallSpeed = 0;
    return;
  }
  // The speed is updated first and the new speed then moves the object. The animation speed counts
  // squared: at 0.5 gravity works at a quarter, so a drop from rest over the same height takes
  // twice as long.
  o->fallSpeed += gAnimDefaultSpeed * gAnimDefaultSpeed * gGravity * gFrameTime;
  const float dy = o->fallSpeed * gFrameTime;
  // Placement and topHeight move by the same amount; if only one moved, the gap between them would
  // be wrong in the floor comparison that follows.
  np->m[13] += dy;
  o->topHeight += dy;
}

// Looks for a new triangle at the object's current position, at most 0.5 above it, so that a floor
// overhead is not taken. The result may be null; heightUpdateObjectFloor then tries its own
// lookup.
void heightRefindBrokenFloor(LEVEL_OBJECT* o) {
  if (!o) return;
  const int32_t room = levelObjectRoom(o);
  if (!roomBuilt(room)) {
    o->floor = nullptr;
    o->flags |= kNoFloor;
    return;
  }
  const xmathMatrix* m = currentPlacement(o);
  if (!m) return;
  const xmathVector at{m->m[12], m->m[13], m->m[14]};
  o->floor = naviFindTriangleAtPoint(roomGet(room), &at, HEIGHT_NONE, at.y + 0.5f, 0);
}

// Finds the floor height under the object and lifts the object if it has sunk below. The mesh is
// asked first, then a contact with another object may override it, and only then is the height
// compared.
void heightUpdateObjectFloor(LEVEL_OBJECT* o) {
  if (!o) return;
  xmathMatrix* np = newPlacement(o);
  o->behaviourFlags &= ~kOnContact;
  // Starting from HEIGHT_NONE keeps last pass's floor from lifting an object whose lookup is
  // skipped this time.
  o->floorHeight = HEIGHT_NONE;
  if (!(o->flags & (kLostMesh | kSkipFloorA | kSkipFloorB))) {
    // Leaves with floorHeight still at HEIGHT_NONE, so neither a contact nor the mesh can pull the
    // flying boss to the ground.
    if (gVorsaadFightActive && o->typeId == 20 && gVorsaadFlying) return;
    if (!o->floor) naviRefreshObjectTriangle(o, 0);
    // The floor's surface id, which the footsteps and the floor effects read.
    o->floorSurface = o->floor ? uint8_t(o->floor->surface & 0x1F) : 0;
    if (np) o->floorHeight = naviGetTriangleHeight(o->floor, np->m[12], np->m[14]);
  }
  // The higher surface wins: with the mesh at 1.0 and a contact at 1.4 the object stands at 1.4.
  // On a tie the mesh keeps it.
  if (o->floorContactHeight > o->floorHeight) heightUseFloorContact(o);
  // A lost object gets a floor again but is not lifted on this pass, since the branch returns
  // before the last snap. The player goes back to his last floor and is kept on that triangle;
  // others take the nearest triangle of their room's mesh.
  if ((o->flags & kLostMesh) && !(o->flags & kSkipFloorA) && !(o->behaviourFlags & kNoMeshSearch)) {
    if (o == gPlayerLevelObject) {
      o->floor = gPlayerLastFloor;
      naviKeepObjectOnTriangle(o, o->floor);
    } else if (np) {
      const xmathVector at{np->m[12], np->m[13], np->m[14]};
      o->floor = naviFindNearestTriangle(naviRoomMesh(roomGet(levelObjectRoom(o))), &at, at.y + 10.0f);
    }
    return;
  }
  // Works upwards only. An object above its floor is left to gravity to bring down.
  if (!(o->flags & kKeepsHeight) && standingHeight(o) < o->floorHeight) heightSnapToFloor(o);
}

void heightUseFloorContact(LEVEL_OBJECT* o) {
  if (!o) return;
  o->floorHeight = o->floorContactHeight;
  o->behaviourFlags |= kOnContact;
  // The player is snapped here without the test for being below the floor, which lets him ride a
  // contact that is sinking; heightSnapToFloor still refuses a downward move if the contact is at
  // rest.
  if (o == gPlayerLevelObject && gPlayerFollowsFloor == 0) heightSnapToFloor(o);
}

// Puts the object on floorHeight and ends its fall. Placement and topHeight are shifted together,
// whichever of the two is the one measured against the floor.
void heightSnapToFloor(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return;
  xmathMatrix* np = newPlacement(o);
  const float d = o->floorHeight - standingHeight(o);
  const SCENE_OBJECT* contact = o->floorContactObject ? o->floorContactObject->sceneObject : nullptr;
  // The contact's two placement copies differ in y while it moves up or down. A platform going
  // from 2.0 to 1.9 leaves the object 0.1 too high, and this lets it be drawn down instead of
  // hanging until gravity catches up.
  const bool contactMoves = contact && contact->placement[0].m[13] != contact->placement[1].m[13];
  if (!(d >= 0) && !contactMoves) return;
  // The measured height takes the floor's value itself, so a lifted object stands exactly on it.
  const float h = standingHeight(o);
  // The old height h must be read before either value is written. With the placement measured,
  // origin 1.0, topHeight 3.0 and floor 1.2 give 1.2 and 3.2; with topHeight measured, origin 0.5,
  // topHeight 1.0 and the same floor give 0.7 and 1.2.
  if (o->sceneObject->flags & kPlacementHeight) {
    o->topHeight = (o->topHeight - h) + o->floorHeight;
    np->m[13] = o->floorHeight;
  } else {
    np->m[13] = (np->m[13] - h) + o->floorHeight;
    o->topHeight = o->floorHeight;
  }
  if (!(o->sceneObject->flags & kPlacementHeight)) {
    const COLLISION_DEF* def = o->sceneObject->model ? collisionDefFind(o->sceneObject->model) : nullptr;
    // Both values take the same offset from the model's collision bounds, so the distance between
    // them is kept.
    if (def) np->m[13] += def->min.y, o->topHeight += def->min.y;
  }
  o->fallSpeed = 0;
  // Compared with the current copy, so an object that rests at the same height does not have its
  // pose marked for rebuilding.
  if (np->m[13] != o->sceneObject->placement[gMatrixBuffer & 1].m[13])
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}

void heightSetObjectFloor(LEVEL_OBJECT* o, LEVEL_OBJECT* contact, float height) {
  if (!o) return;
  // The highest contact reported wins and a tie goes to the later one: 1.0, 1.5, 1.2 leaves 1.5. A
  // lower report is ignored even from the same object, so a null contact has to reset the pair
  // before a lower height can be stored.
  if (!contact || height >= o->floorContactHeight) {
    o->floorContactObject = contact;
    o->floorContactHeight = height;
  }
}

// ---- height queries ----

float heightGetFloorHeight(int32_t roomId, const xmathVector* point, int32_t withObjects, LEVEL_OBJECT* ignore) {
  if (!point) return HEIGHT_NONE;
  ROOM* room = roomGet(roomId);
  // Starting from the point's own y means that a point with no floor under it gets its own height
  // back; HEIGHT_NONE is returned only for a null point.
  float h = point->y;
  const float limit = point->y + 0.5f;
  const float x = point->x, z = point->z;
  if (const NAVI_MESH* mesh = naviRoomMesh(room)) {
    bool found = false;
    if (const std::vector<uint32_t>* cells = mesh->cellsAt(x, z)) {
      for (uint32_t ci : *cells) {
        const NAVI_CELL& cell = mesh->cells[ci];
        if (!(x >= cell.xMin && x <= cell.xMax && z >= cell.zMin && z <= cell.zMax)) continue;
        for (uint16_t i : cell.triangles) {
          const NAVI_TRIANGLE* t = &mesh->triangles[i];
          bool usable = true;
          // All three corners must pass, not just the height at the point. For a point at 2.0 the
          // limit is 2.5, so a slope with corners at 1, 1 and 3 is passed over even where it lies
          // lower.
          for (int c = 0; c < 3; ++c) {
            const float y = mesh->vertex(t, c).y;
            if (!(y >= -9999.9f && y <= limit)) usable = false;
          }
          if (!usable || !naviPointInTriangle(t, x, z)) continue;
          h = naviGetTriangleHeight(t, x, z);
          found = true;
          // The first triangle that fits is taken, not the highest, so where floors overlap the
          // order in the cell decides.
          break;
        }
        if (found) break;
      }
    }
  }
  if (withObjects && room) {
    for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      if (!o || o == ignore || !o->sceneObject || !o->sceneObject->model || (o->flags & kOutOfPlay)) continue;
      const COLLISION_DEF* def = collisionDefFind(o->sceneObject->model);
      if (!def || def->type != 2) continue;
      const float r = o->sceneObject->model->boundingRadius;
      const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
      // A square test around the object's origin, not a circle: with a radius of 1, a point off by
      // 0.9 on both axes still counts.
      if (!(std::fabs(x - m.m[12]) <= r && std::fabs(z - m.m[14]) <= r)) continue;
      const float top = def->max.y + o->topHeight;
      // Only a top strictly below the point and above the best so far counts. With the floor at 0
      // and the point at 2.0, tops of 1.0, 1.6 and 2.0 give 1.6.
      if (top < point->y && top > h) h = top;
    }
  }
  return h;
}

float heightGetCeilingHeight(const xmathVector* point, int32_t roomId) {
  if (!point) return HEIGHT_NONE;
  // Looks 50 units up. If nothing is hit the point's own y comes back, so a caller sees zero
  // headroom rather than an open sky.
  const xmathVector up{point->x, point->y + 50.0f, point->z};
  xmathVector hit{0, 0, 0};
  return losTestRoomGeometry(roomId, point, &up, &hit) ? hit.y : point->y;
}

float heightGetGroundBelowObject(LEVEL_OBJECT* o) {
  if (!o) return HEIGHT_NONE;
  const xmathMatrix* m = currentPlacement(o);
  if (!m) return o->floorHeight;
  const xmathVector at{m->m[12], m->m[13], m->m[14]};
  const xmathVector down{at.x, at.y - 200.0f, at.z};
  xmathVector hit{0, 0, 0};
  // When the 200 units below hold no geometry the answer is the last floorHeight, which can itself
  // be HEIGHT_NONE.
  return losTestRoomGeometry(levelObjectRoom(o), &at, &down, &hit) ? hit.y : o->floorHeight;
}

// ---- floor walks ----

void heightClipSlideAlongEdge(NAVI_TRIANGLE* t, int32_t e, NAVI_LINE* line, float crossX, float crossZ,
                              FLOOR_WALK_RESULT* result) {
  // Bends the caller's line along the edge and notes the block. The walk may go on afterwards, so
  // a later slide replaces wallNormal and the caller sees the last edge touched.
  naviSlide(nullptr, t, e, line, crossX, crossZ);
  result->blockWord = (result->blockWord & ~FLOOR_WALK_BLOCK_FIELD) | FLOOR_WALK_BLOCKED;
  result->wallNormal = {t->mesh->edgeNx(t, e), 0, t->mesh->edgeNz(t, e)};
}

namespace {
// The edge the walk leaves a triangle through, the same answer as naviFindExitEdge gives, made
// with the triangle's corners and edge normals read once: the end's side of every edge first
// (the end is inside all three on the last triangle of a walk), and the crossing worked out only
// for an edge the end lies beyond and the start does not.
inline __attribute__((always_inline)) NAVI_EXIT walkExit(const NAVI_TRIANGLE* t, const NAVI_LINE& line) {
  const NAVI_MESH* m = t->mesh;
  const xmathVector* v = m->vertices.data();
  const float* n = m->edgeNormals.data();
  const xmathVector* c[3] = {&v[t->vertexIndex[0]], &v[t->vertexIndex[1]], &v[t->vertexIndex[2]]};
  float nx[3], nz[3], endSide[3];
  for (int e = 0; e < 3; ++e) {
    nx[e] = n[2 * t->edgeNormalIndex[e]];
    nz[e] = n[2 * t->edgeNormalIndex[e] + 1];
    endSide[e] = (line.ex - c[e]->x) * nx[e] + (line.ez - c[e]->z) * nz[e];
  }
  NAVI_EXIT out;
  // The edge normals point inwards, so a side of zero or more is inside; an end lying right on an
  // edge counts as inside and stops the walk.
  if (endSide[0] >= 0 && endSide[1] >= 0 && endSide[2] >= 0) {
    out.kind = NAVI_EXIT_INSIDE;
    return out;
  }
  for (int e = 0; e < 3; ++e) {
    if (endSide[e] >= 0) continue;
    const xmathVector& a = *c[e];
    // A start already beyond this edge is not leaving through it.
    if ((line.sx - a.x) * nx[e] + (line.sz - a.z) * nz[e] < 0) continue;
    const xmathVector& b = *c[e == 2 ? 0 : e + 1];
    const float rx = line.ex - line.sx, rz = line.ez - line.sz;
    const float qx = b.x - a.x, qz = b.z - a.z;
    // Solves for the crossing: tl is the share of the walk line, ue the share of the edge. Line
    // (0,0) to (4,0) against edge (1,-1) to (1,1) gives denom 8, tl 0.25 and ue 0.5, so the
    // crossing is (1,0). A denom of zero means the two are parallel.
    const float denom = rx * qz - rz * qx;
    if (denom == 0) continue;
    const float wx = a.x - line.sx, wz = a.z - line.sz;
    const float tl = (wx * qz - wz * qx) / denom;
    const float ue = (wx * rz - wz * rx) / denom;
    // Leaving out 1 on the edge gives a shared corner to one edge only.
    if (!(tl >= 0 && tl < 1 && ue >= 0 && ue < 1)) continue;
    out.kind = NAVI_EXIT_EDGE;
    out.edge = e;
    out.x = line.sx + rx * tl;
    out.z = line.sz + rz * tl;
    return out;
  }
  return out;
}

// The flags that can make naviTriangleBlocked refuse a step of the walk; a neighbour with none
// of them is entered without the call.
constexpr uint32_t kMayBlockStep = NAVI_STEP | NAVI_SPECIAL | NAVI_GLASS_BLOCKED | NAVI_BLOCKED | NAVI_DOOR_BLOCKED;
}  // namespace

// Walks a line from triangle to triangle, sliding at walls, and writes the x and z where it ended
// back into to; its y stays. A reached of 1 means the walk came to an end, not that it got to the
// target: blocked and slid walks set it too, so blockWord must be read as well.
void clip_to_floor(FLOOR_WALK_RESULT* result, ROOM* room, NAVI_TRIANGLE* triangle, const xmathVector* from,
                   xmathVector* to, const xmathVector* direction, int32_t plainMode, int32_t trackHeights) {
  if (!result || !from || !to) return;
  result->reached = 0;
  result->endTriangle = triangle;
  result->blockWord &= ~FLOOR_WALK_CLEARED;
  if (plainMode) {
    pathfindWalkFloor(result, triangle, from, to, direction, trackHeights, 0);
    return;
  }
  if (!triangle || !triangle->mesh) return;
  NAVI_LINE line{from->x, from->z, to->x, to->z, 0, 0};
  // The direction turned by a right angle: (1, 0) gives the normal (0, -1).
  if (direction) line.nx = direction->z, line.nz = -direction->x;
  else naviSetEdgeNormal(&line);
  NAVI_TRIANGLE* t = triangle;
  const NAVI_TRIANGLE* lastTried = nullptr;
  int32_t exitsNotFound = 0, openEdges = 0, crossings = 0, wallSlides = 0;
  for (;;) {
    if (line.sx == line.ex && line.sz == line.ez) break;
    const NAVI_EXIT exit = walkExit(t, line);
    if (exit.kind == NAVI_EXIT_INSIDE) break;
    if (exit.kind == NAVI_EXIT_NONE) {
      // Rounding can leave the line with no usable exit. It is clamped into the triangle and tried
      // again up to 20 times; the next miss ends the walk where it stands.
      if (++exitsNotFound >= kMaxExitsNotFound) break;
      naviClampInside(t, &line);
      naviSetEdgeNormal(&line);
      continue;
    }
    const int32_t e = exit.edge;
    NAVI_TRIANGLE* next = t->next[e];
    if (!next) {
      const int32_t code = naviEdgeCode(t, e);
      if (code == NAVI_EDGE_LEDGE || code == NAVI_EDGE_PORTAL || code == NAVI_EDGE_BROKEN) {
        // With no room given there is no way to look for a floor below, so a ledge acts as a wall.
        if (!room) {
          heightClipSlideAlongEdge(t, e, &line, exit.x, exit.z, result);
          break;
        }
        const xmathVector at{line.ex, to->y, line.ez};
        // The drop is looked for under the line's end, not under the ledge, and up to 1000 units
        // down. The end keeps its x and z and takes its height from the lower triangle.
        if (NAVI_TRIANGLE* below = naviFindTriangleAtPoint(room, &at, to->y - 1000.0f, to->y, 0)) {
          result->blockWord = (result->blockWord & ~FLOOR_WALK_DROP_FIELD) | FLOOR_WALK_DROPPED;
          t = below;
          break;
        }
        heightClipSlideAlongEdge(t, e, &line, exit.x, exit.z, result);
        break;
      }
      if (code == NAVI_EDGE_OPEN || code == NAVI_EDGE_OPEN_PORTAL) {
        result->blockWord |= FLOOR_WALK_OPEN_EDGE;
        // Made at most once in a walk: a failed try falls through to the count below, and
        // openEdges is then no longer zero.
        if (openEdges == 0 && room && t != lastTried) {
          lastTried = t;
          const xmathVector at{line.ex, to->y, line.ez};
          NAVI_TRIANGLE* over = naviFindTriangleAtPoint(room, &at, from->y - 0.5f, to->y, 0);
          // The floor across the gap is accepted only if it is no higher than the target there.
          if (over && naviGetTriangleHeight(over, line.ex, line.ez) <= to->y) {
            t = over;
            break;
          }
        }
        if (openEdges > kMaxOpenEdgeSlides) break;
        ++openEdges;
        heightClipSlideAlongEdge(t, e, &line, exit.x, exit.z, result);
        continue;
      }
      // A wall (-5, -10), or any code the walk does not know: slide along it.
      if (++wallSlides > kMaxWallSlides) break;
      heightClipSlideAlongEdge(t, e, &line, exit.x, exit.z, result);
      continue;
    }
    if ((next->flags & kMayBlockStep) && naviTriangleBlocked(nullptr, t, next, 0)) {
      heightClipSlideAlongEdge(t, e, &line, exit.x, exit.z, result);
      // The slide above is called for its block flag and normal; its new end is overwritten here,
      // so the body stops at the edge of a blocked triangle rather than sliding along it.
      line.ex = exit.x, line.ez = exit.z;
      break;
    }
    // The start moves along the line to the crossing: the line keeps its direction, and so its
    // normal, which needs no new square root.
    line.sx = exit.x, line.sz = exit.z;
    // The 101st crossing gives the walk up. This exit leaves to untouched and reports the starting
    // triangle with reached 0.
    if (++crossings > kMaxCrossings) {
      plat_debug_printf("Bad clip_to_floor\n");
      result->reached = 0;
      result->endTriangle = triangle;
      return;
    }
    t = next;
    if (std::fabs(line.sx - line.ex) <= 0.001f && std::fabs(line.sz - line.ez) <= 0.001f) break;
  }
  to->x = line.ex, to->z = line.ez;
  result->endHeight = naviGetTriangleHeight(t, line.ex, line.ez);
  result->endTriangle = t;
  result->reached = 1;
}

FLOOR_WALK_RESULT* heightClipPointToFloor(LEVEL_OBJECT*, SCENE_OBJECT* sceneObject, const xmathVector* point,
                                          NAVI_TRIANGLE* triangle) {
  // One record is shared by all calls, so the pointer's contents last only until the next call;
  // copy what must be kept.
  static FLOOR_WALK_RESULT record;
  record.reached = 0;
  record.blockWord &= ~FLOOR_WALK_BLOCK_FIELD;
  // Here the end position and end triangle still hold the previous call's values, so reached has
  // to be checked first.
  if (!triangle || !point) return &record;
  const SCENE_OBJECT* so = sceneObject ? sceneObject : gPlayerSceneObject;
  ROOM* room = so ? roomGet(so->room) : nullptr;
  // The centre is sure to lie in the triangle, which gives the walk a valid start wherever the
  // point is.
  const xmathVector from = triangle->centre;
  xmathVector to = *point;
  clip_to_floor(&record, room, triangle, &from, &to, nullptr, 0, 0);
  record.end = {to.x, record.endHeight, to.z};
  const uint32_t roomBits = record.endTriangle ? uint32_t(naviRoomOf(record.endTriangle)) & FLOOR_WALK_ROOM_MASK : 0;
  record.blockWord = (record.blockWord & ~FLOOR_WALK_ROOM_MASK) | roomBits;
  return &record;
}

void heightClipWideSegmentToFloor(FLOOR_WALK_RESULT* result, NAVI_TRIANGLE* triangle, const xmathVector* from,
                                  const xmathVector* to, float halfWidth, int32_t plainMode) {
  if (!result || !from || !to) return;
  const xmathVector d{to->x - from->x, to->y - from->y, to->z - from->z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  result->length = length;
  if (length == 0) {
    // Nowhere to go: the body stays where it stands, which it can.
    result->reached = 1;
    result->blockWord &= ~FLOOR_WALK_CLEARED;
    result->endTriangle = triangle;
    result->end = *from;
    result->endHeight = triangle ? naviGetTriangleHeight(triangle, from->x, from->z) : from->y;
    return;
  }
  if (!triangle || !triangle->mesh) {
    result->reached = 0;
    result->blockWord &= ~FLOOR_WALK_CLEARED;
    result->endTriangle = triangle;
    return;
  }
  const xmathVector dir{d.x / length, d.y / length, d.z / length};
  // The sideways offset for the body's two edges. A walk along x with a half width of 0.5 is
  // checked at z + 0.5 and z - 0.5.
  const xmathVector side{-dir.z * halfWidth, 0, dir.x * halfWidth};
  for (int k = 0; k < 2; ++k) {
    const float sign = k == 0 ? 1.0f : -1.0f;
    const xmathVector s{from->x + sign * side.x, from->y, from->z + sign * side.z};
    xmathVector e{to->x + sign * side.x, to->y, to->z + sign * side.z};
    NAVI_TRIANGLE* start = triangle;
    // The offset start may lie in a neighbouring triangle, so a short walk from the middle finds
    // it. If that walk is blocked, the body does not fit where it stands and the check ends there.
    if (!naviPointInTriangle(triangle, s.x, s.z)) {
      xmathVector reach = s;
      clip_to_floor(result, nullptr, triangle, from, &reach, nullptr, plainMode, 0);
      if (!heightWalkClear(result)) break;
      start = result->endTriangle;
    }
    clip_to_floor(result, nullptr, start, &s, &e, &dir, plainMode, 0);
    // Both sides write the same result; stopping here keeps a block on the first side from being
    // overwritten by a clear second one.
    if (k == 0 && !heightWalkClear(result)) break;
  }
  result->length = length;
}

WALK_CHECK_RESULT* heightCheckWalkableSegment(NAVI_TRIANGLE* triangle, int32_t roomId, const xmathVector* from,
                                              const xmathVector* to, float halfWidth, uint32_t kindMask,
                                              LEVEL_OBJECT* ignore) {
  // Both records are static and check.floor points at the second, so a further call changes what
  // an earlier caller still holds.
  static WALK_CHECK_RESULT check;
  static FLOOR_WALK_RESULT floor;
  check.blocked = 0;
  check.floor = &floor;
  check.object = nullptr;
  if (!from || !to) {
    floor.reached = 0;
    check.blocked = 1;
    return &check;
  }
  heightClipWideSegmentToFloor(&floor, triangle, from, to, halfWidth, 1);
  // The floor decides first. If it blocks, the object test is skipped and check.object stays null.
  if (!heightWalkClear(&floor)) {
    check.blocked = 1;
    return &check;
  }
  // The line test leaves the ignored object out and names the object it hit.
  const LOS_OBJECT_HIT* hit = losFindNearestObjectHit(ignore, nullptr, roomId, from, to, kindMask, halfWidth);
  // Stored even when the record says nothing was hit, so callers should go by blocked and not by a
  // non-null object.
  check.object = hit;
  if (hit && hit->hit) check.blocked = 1;
  return &check;
}
