// Moving objects on the navigation mesh: each move walked across the triangles, sliding along
// walls, stopping at or dropping off ledges, stepping over open edges, and the object's room
// kept up to date.
#include <chrono>
#include <cmath>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/statehooks.h"
#include "bosses/bosses.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/navimove.h"
#include "collision/navineeds.h"
#include "collision/objcoll.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/object.h"

// Turns the move an object has made, the difference between its two placement buffers, into one
// the triangle mesh can carry. naviUpdateObjectOnMesh drives it: it sees to the floor triangle,
// lets naviMoveObjectOnMesh walk probe points with naviWalkObject, then lets naviUpdateObjectRoom
// follow portals. The walk uses up a NAVI_LINE in x-z: naviFindExitEdge names the edge it leaves
// by, and the neighbour or the edge's code decides between crossing, sliding, dropping and
// stopping. State passes between these steps in o->floor, in flag 0x20 (dropped) and in flag 0x100
// (triangle to be found again).
int32_t gNaviDropCount = 0;
double gNaviMoveProfileSeconds = 0;

namespace {
// The placement being built holds the new position and the finished one the position before the
// move. Functions here that write the first call touched afterwards.
xmathMatrix& building(LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer & 1]; }
const xmathMatrix& finished(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gMatrixBuffer & 1]; }
void touched(LEVEL_OBJECT* o) { o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1; }
int32_t roomOf(const LEVEL_OBJECT* o) { return o && o->sceneObject ? o->sceneObject->room : -1; }
inline float edgeNx(const NAVI_TRIANGLE* t, int e) { return t->mesh->edgeNx(t, e); }
inline float edgeNz(const NAVI_TRIANGLE* t, int e) { return t->mesh->edgeNz(t, e); }
inline const xmathVector& corner(const NAVI_TRIANGLE* t, int c) { return t->mesh->vertex(t, c); }
// Signed distance from edge e in x-z. The edge normals point into the triangle, so 0 or more is
// the inner side; edge e runs from corner e to corner (e + 1) % 3.
inline __attribute__((always_inline)) float sideOf(const NAVI_TRIANGLE* t, int e, float x, float z) {
  const xmathVector& a = corner(t, e);
  return (x - a.x) * edgeNx(t, e) + (z - a.z) * edgeNz(t, e);
}
bool isPlayer(const LEVEL_OBJECT* o) { return o && o == gPlayerLevelObject; }

// Whether the point lies under an active trigger box of the room: a segment from it 1000.0 up
// meets the box in its placement.
bool pointUnderTriggerBox(const ROOM* room, const xmathVector* p) {
  const xmathVector up{p->x, p->y + 1000.0f, p->z};
  for (uint32_t i = 0; i < room->triggerBoxCount(); ++i) {
    const TRIGGER_BOX* t = room->triggerBoxes[i];
    if (!t || !(t->flags & TRIGGER_BOX_ACTIVE)) continue;
    if (collisionSegmentVsBox(p, &up, &t->box.min, &t->box.max, &t->box.placement, nullptr, nullptr)) return true;
  }
  return false;
}
}  // namespace

// A line from (0, 0) to (3, 4) has the direction (0.6, 0.8) and gets the normal (0.8, -0.6). A
// line of no length skips the division and gets a zero normal.
void naviSetEdgeNormal(NAVI_LINE* line) {
  float dx = line->ex - line->sx, dz = line->ez - line->sz;
  const float l = std::sqrt(dx * dx + dz * dz);
  if (l > 0) dx /= l, dz /= l;
  line->nx = dz, line->nz = -dx;
}

// Looks for an edge with the end outside and the start on its inner side, then intersects the two.
// NAVI_EXIT_INSIDE rests on the end alone. NAVI_EXIT_NONE means the end is outside but no edge
// gave a crossing, as when rounding has put the start outside; naviWalkObject then pulls the start
// in and asks again.
NAVI_EXIT naviFindExitEdge(const NAVI_TRIANGLE* t, const NAVI_LINE* line) {
  NAVI_EXIT out;
  int inner = 0;
  for (int e = 0; e < 3; ++e) {
    if (sideOf(t, e, line->ex, line->ez) >= 0) {
      ++inner;
      continue;
    }
    if (sideOf(t, e, line->sx, line->sz) < 0) continue;
    const xmathVector& a = corner(t, e);
    const xmathVector& b = corner(t, (e + 1) % 3);
    const float rx = line->ex - line->sx, rz = line->ez - line->sz;
    const float qx = b.x - a.x, qz = b.z - a.z;
    const float denom = rx * qz - rz * qx;
    if (denom == 0) continue;
    const float wx = a.x - line->sx, wz = a.z - line->sz;
    // tl is the fraction along the line, ue the one along the edge. With the line (1, 1) to (1,
    // -1) and the edge (4, 0) to (0, 0), denom is -8, tl 0.5 and ue 0.75, so the crossing is (1,
    // 0).
    const float tl = (wx * qz - wz * qx) / denom;
    const float ue = (wx * rz - wz * rx) / denom;
    // The ranges are half-open, so a crossing at a corner belongs to the edge that begins there
    // and not to the one that ends there.
    if (!(tl >= 0 && tl < 1 && ue >= 0 && ue < 1)) continue;
    out.kind = NAVI_EXIT_EDGE;
    out.edge = e;
    out.x = line->sx + rx * tl;
    out.z = line->sz + rz * tl;
    return out;
  }
  out.kind = inner == 3 ? NAVI_EXIT_INSIDE : NAVI_EXIT_NONE;
  return out;
}

// Moves the start of the line and leaves the end alone. The pull takes off 0.1% of the distance to
// the centre, at most four times, so it cures rounding; a start further out is brought in by the
// push after it.
void naviClampInside(const NAVI_TRIANGLE* t, NAVI_LINE* line) {
  if (naviPointInTriangle(t, line->sx, line->sz)) return;
  // Towards the centre until inside, then a last push over any edge still outside.
  for (int i = 0; i < 4 && !naviPointInTriangle(t, line->sx, line->sz); ++i) {
    line->sx = t->centre.x + (line->sx - t->centre.x) * 0.999f;
    line->sz = t->centre.z + (line->sz - t->centre.z) * 0.999f;
  }
  for (int e = 0; e < 3; ++e) {
    const float d = sideOf(t, e, line->sx, line->sz);
    // d is negative outside, so with a unit normal a start 0.02 outside moves 0.021 and ends 0.001
    // inside.
    if (d < 0) line->sx += edgeNx(t, e) * (0.001f - d), line->sz += edgeNz(t, e) * (0.001f - d);
  }
  naviSetEdgeNormal(line);
}

// Restarts the line at the crossing and keeps just the part of the remaining move along the edge.
// With the normal (0, 1), a crossing at (2, 0) and the end at (5, -4), along is -3 on the
// direction (-1, 0), so the end becomes (5, 0). A null mover is allowed: then the line changes and
// nobody is notified.
void naviSlide(LEVEL_OBJECT* mover, const NAVI_TRIANGLE* t, int32_t e, NAVI_LINE* line, float cx, float cz) {
  const float nx = edgeNx(t, e), nz = edgeNz(t, e);
  line->sx = cx, line->sz = cz;
  const float dx = -nz, dz = nx;
  const float along = (line->ex - cx) * dx + (line->ez - cz) * dz;
  line->ex = cx + dx * along;
  line->ez = cz + dz * along;
  if (!naviPointInTriangle(t, line->ex, line->ez)) naviClampInside(t, line);
  // The projected end lies on the edge itself, where rounding could put it outside. It is moved
  // about 0.001 inwards so that naviFindExitEdge does not report this edge again for the same
  // line.
  const float d = sideOf(t, e, line->ex, line->ez);
  if (d <= 0) line->ex += nx * (std::fabs(d) + 0.001f), line->ez += nz * (std::fabs(d) + 0.001f);
  else if (d <= 0.001f) line->ex += nx * 0.001f, line->ez += nz * 0.001f;
  naviSetEdgeNormal(line);
  if (!mover) return;
  const int32_t code = naviEdgeCode(t, e);
  if (code == NAVI_EDGE_WALL || code == NAVI_EDGE_OPEN) mover->worldFlags |= 0x10;
  aiMoveNotifyCollision(mover, nullptr, 0x800);
  if (isPlayer(mover)) {
    const xmathVector n{nx, 0, nz};
    collisionRecordHeroWallNormal(mover, &n);
  }
}

// Steps over an edge that has no neighbour by searching the room 0.05 beyond it. Getting back the
// triangle passed in means failure, and the line, if given, has then been slid along the edge. A
// null line makes this a query.
NAVI_TRIANGLE* naviCrossOpenEdge(LEVEL_OBJECT* mover, NAVI_TRIANGLE* t, int32_t e, NAVI_LINE* line, float cx, float cz) {
  const float nx = edgeNx(t, e), nz = edgeNz(t, e);
  const float top = mover ? mover->topHeight : naviGetTriangleHeight(t, cx, cz);
  const xmathVector probe{cx - nx * 0.05f, top, cz - nz * 0.05f};
  // The window reaches 2.0 above the mover, yet a floor more than 0.4 above is refused afterwards:
  // with top at 10, a floor at 10.3 is taken, while one at 11 is found and refused.
  NAVI_TRIANGLE* found =
      naviFindTriangleAtPoint(roomGet(mover ? roomOf(mover) : naviRoomOf(t)), &probe,
                              naviGetTriangleHeight(t, cx, cz) - 0.05f, top + 2.0f, 0);
  if (found && found != t && !naviTriangleBlocked(mover, t, found, 0) &&
      naviGetTriangleHeight(found, probe.x, probe.z) <= top + 0.4f)
    return found;
  if (line) naviSlide(mover, t, e, line, cx, cz);
  return t;
}

NAVI_TRIANGLE* naviFindTriangleBeyondOpenEdge(LEVEL_OBJECT* object, const xmathVector* from, const xmathVector* to,
                                              NAVI_TRIANGLE* triangle) {
  if (!from || !to || !triangle) return nullptr;
  // The plain walk stops on an open edge and records where and through which edge it left.
  FLOOR_WALK_RESULT walk;
  // clip_to_floor writes the walk's end into the point it is given, so it gets a copy.
  xmathVector end = *to;
  ROOM* room = roomGet(object && object->sceneObject ? roomOf(object) : naviRoomOf(triangle));
  clip_to_floor(&walk, room, triangle, from, &end, nullptr, 1, 0);
  if (!(walk.blockWord & 0x20000000u) || !walk.endTriangle || walk.exitEdge < 0 || walk.exitEdge > 2) return nullptr;
  NAVI_TRIANGLE* beyond = naviCrossOpenEdge(object, walk.endTriangle, walk.exitEdge, nullptr, walk.crossingX, walk.crossingZ);
  return beyond && beyond != walk.endTriangle ? beyond : nullptr;
}

int32_t naviStepUpBlocked(const NAVI_TRIANGLE* t, const NAVI_TRIANGLE* next, const NAVI_LINE* line, float cx, float cz) {
  if (!(next->flags & NAVI_STEP)) return 0;
  float dx = line->ex - line->sx, dz = line->ez - line->sz;
  const float l = std::sqrt(dx * dx + dz * dz);
  if (l > 0) dx /= l, dz /= l;
  return naviGetTriangleHeight(next, cx + dx * 0.25f, cz + dz * 0.25f) > naviGetTriangleHeight(t, cx, cz) ? 1 : 0;
}

void naviTeeterPush(LEVEL_OBJECT* mover, const NAVI_TRIANGLE* t, int32_t e, NAVI_LINE* line, float strength,
                    int32_t force, const NAVI_TRIANGLE* floorBelow) {
  if (!mover || !floorBelow || !mover->prevFloor || !roomGet(roomOf(mover))) return;
  const float belowHeight = naviGetTriangleHeight(floorBelow, line->ex, line->ez);
  const float prevHeight = naviGetTriangleHeight(mover->prevFloor, line->ex, line->ez);
  // Without force, a mover above its previous floor is left alone. Either way it has to be more
  // than 0.3 above the floor below.
  if (!(force || !(mover->topHeight > prevHeight)) || !(mover->topHeight > belowHeight + 0.3f)) return;
  const xmathVector& a = corner(t, e);
  const xmathVector& b = corner(t, (e + 1) % 3);
  const xmathMatrix& old = finished(mover);
  const float nx = edgeNx(t, e), nz = edgeNz(t, e);
  const float mx = 0.5f * (a.x + b.x) - old.m[12], mz = 0.5f * (a.z + b.z) - old.m[14];
  if (!(mx * nx + mz * nz < 0) || mover->baseHeight > belowHeight) return;
  // The two cases go opposite ways. The normal points inwards, so a character is pushed back from
  // the edge, with 0.133 for a strength of 0.8, while for an object without AI the line's end
  // moves outwards over it.
  if (mover->ai) aiPushCharacter(mover, strength / 6 * nx, strength / 6 * nz, 6);
  else line->ex -= strength * nx, line->ez -= strength * nz;
}

NAVI_TRIANGLE* naviFindFloorBelowThroughPortal(LEVEL_OBJECT* o) {
  ROOM* room = roomGet(roomOf(o));
  if (!room || !o->sceneObject) return nullptr;
  const xmathMatrix& old = finished(o);
  const xmathVector top{old.m[12], o->topHeight + 0.2f, old.m[14]};
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* p = room->portals[i];
    const int32_t side = p ? portalSideOf(p, room->id) : -1;
    if (!p || p->type != 2 || side < 0) continue;
    const xmathVector& n = p->side[side].normal;
    const xmathVector low{top.x, top.y - 1000.0f, top.z};
    const float ds = (top.x - p->vertices[0].x) * n.x + (top.y - p->vertices[0].y) * n.y + (top.z - p->vertices[0].z) * n.z;
    const float de = (low.x - p->vertices[0].x) * n.x + (low.y - p->vertices[0].y) * n.y + (low.z - p->vertices[0].z) * n.z;
    if (!(ds > 0) || !(de < 0)) continue;
    // ds and de are distances to the portal's plane with opposite signs: with ds 2 and de -998, f
    // is 0.002 and the hit lies 2 below the top.
    const float f = ds / (ds - de);
    const xmathVector hit{top.x, top.y + (low.y - top.y) * f, top.z};
    if (!portalPointInsideEdges(p, &hit, 0.01f)) continue;
    ROOM* far = roomGet(p->rooms[1 - side]);
    return far ? naviFindTriangleAtPoint(far, &top, low.y, top.y, 0) : nullptr;
  }
  return nullptr;
}

// Follows the line from triangle to triangle and returns the one it ends on. finish clears flag
// 0x20 and writes the slid end back. The plain returns, at a ledge without allowDrop and at a
// portal edge, leave *end as the caller passed it, so naviMoveObjectOnMesh sees no correction
// there.
NAVI_TRIANGLE* naviWalkObject(LEVEL_OBJECT* mover, NAVI_TRIANGLE* triangle, const xmathVector* start, xmathVector* end,
                              int32_t allowDrop) {
  if (!triangle || !triangle->mesh) return triangle;
  NAVI_TRIANGLE* const first = triangle;
  // A non-player whose control state has flag 0x10000 slides along ledges instead of going over
  // them.
  const bool ledgesAreWalls = mover && !isPlayer(mover) && mover->ai && mover->ai->currentState &&
                              (mover->ai->currentState->stateFlags & 0x10000);
  NAVI_LINE line{start->x, start->z, end->x, end->z, 0, 0};
  naviSetEdgeNormal(&line);
  int32_t steps = 0, openAttempts = 0;
  bool openTried = false, happened = false;
  NAVI_TRIANGLE* t = triangle;
  auto finish = [&]() -> NAVI_TRIANGLE* {
    if (mover) mover->flags &= ~0x20u;
    end->x = line.ex, end->z = line.ez;
    if (!t) {
      plat_debug_printf("cptr=0 Navi Prob\n");
      return first;
    }
    return t;
  };
  for (;;) {
    if (line.sx == line.ex && line.sz == line.ez) {
      if (!happened) return t;
      return finish();
    }
    happened = true;
    const NAVI_EXIT exit = naviFindExitEdge(t, &line);
    if (exit.kind == NAVI_EXIT_INSIDE) return finish();
    if (exit.kind == NAVI_EXIT_NONE) {
      // The limit of 30 steps ends a line that keeps being clamped or sent from wall to wall; the
      // end is taken as it then stands.
      if (++steps > 30) return finish();
      naviClampInside(t, &line);
      continue;
    }
    const int32_t e = exit.edge;
    if (NAVI_TRIANGLE* next = t->next[e]) {
      if (!naviStepUpBlocked(t, next, &line, exit.x, exit.z) && !naviTriangleBlocked(mover, t, next, 1)) {
        // The start moves to the crossing while the end stays, so the rest of the move is tested
        // against the neighbour's edges. A refused neighbour acts as a wall.
        line.sx = exit.x, line.sz = exit.z;
        t = next;
        if (std::fabs(line.sx - line.ex) <= 0.001f && std::fabs(line.sz - line.ez) <= 0.001f) return finish();
      } else {
        naviSlide(mover, t, e, &line, exit.x, exit.z);
      }
      if (++steps > 30) return finish();
      continue;
    }
    const int32_t code = naviEdgeCode(t, e);
    const bool ledge = code == NAVI_EDGE_LEDGE || code == NAVI_EDGE_BROKEN;
    if (code == NAVI_EDGE_WALL || code == NAVI_EDGE_CUT || (ledge && ledgesAreWalls)) {
      naviSlide(mover, t, e, &line, exit.x, exit.z);
      if (++steps > 30) return finish();
      continue;
    }
    if (ledge) {
      if (!allowDrop || !mover) return t;
      const xmathVector at{line.ex, mover->topHeight, line.ez};
      NAVI_TRIANGLE* below = naviFindTriangleAtPoint(roomGet(roomOf(mover)), &at, mover->topHeight - 1000.0f,
                                                     mover->topHeight + 0.4f, 0);
      if (code == NAVI_EDGE_BROKEN) naviTeeterPush(mover, t, e, &line, 0.8f, 0, below);
      // With no floor below, here or through a portal, the mover drops: it keeps the triangle it
      // left, and flag 0x20 later makes naviUpdateObjectOnMesh search for the player's landing
      // floor.
      if (!below && !naviFindFloorBelowThroughPortal(mover)) {
        end->x = line.ex, end->z = line.ez;
        ++gNaviDropCount;
        mover->flags |= 0x20;
        return t;
      }
      // A floor found only through a portal below leaves no triangle here: the walk reports
      // it and keeps its first triangle.
      t = below;
      return finish();
    }
    if (code == NAVI_EDGE_PORTAL) {
      // The walk ends on the old triangle, and the flag marks that triangle as due for a new
      // search; naviRefreshObjectTriangle clears it.
      if (mover) mover->flags |= 0x100;
      return t;
    }
    // An open edge: one try to step over it; later exits through open edges only count.
    if (!openTried) {
      openTried = true;
      NAVI_TRIANGLE* over = naviCrossOpenEdge(mover, t, e, &line, exit.x, exit.z);
      if (over != t) {
        line.sx = exit.x, line.sz = exit.z;
        t = over;
        return finish();
      }
      continue;
    }
    if (++openAttempts >= 11) return finish();
  }
}

// Walks up to four points of the object by the same move and adds up how far they were held back.
// The three ahead feel for walls and cannot drop; the centre, walked last, sets o->floor and may
// drop. All of them start from the triangle in o->floor, even where a probe's own start lies
// outside it.
void naviMoveObjectOnMesh(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return;
  xmathMatrix& now = building(o);
  const xmathMatrix& old = finished(o);
  const float mx = now.m[12] - old.m[12], mz = now.m[14] - old.m[14];
  float fx = 0, fz = 1;
  if (mx != 0 || mz != 0) {
    const float l = std::sqrt(mx * mx + mz * mz);
    fx = mx / l, fz = mz / l;
  }
  const float r = o->radius;
  // The probes lie ahead of the move (its direction the frame's z axis) and 0.3 to each side.
  const float local[3][2] = {{0, r}, {-0.3f, r}, {0.3f, r}};
  xmathVector probes[4];
  // For a move along +x, (fx, fz) is (1, 0), and the local point (0.3, r) lands at x + r, z - 0.3.
  for (int i = 0; i < 3; ++i)
    probes[i] = {now.m[12] + local[i][0] * fz + local[i][1] * fx, o->topHeight, now.m[14] - local[i][0] * fx + local[i][1] * fz};
  probes[3] = {now.m[12], o->topHeight, now.m[14]};
  float tx = now.m[12], tz = now.m[14];
  int first = 0;
  if (!isPlayer(o)) {
    ROOM* room = roomGet(roomOf(o));
    ROOM* playerRoom = gPlayerLevelObject ? roomGet(roomOf(gPlayerLevelObject)) : nullptr;
    // Objects out of sight, in a room whose box does not overlap that of the player's room, walk
    // just the centre point.
    const bool unseen = !room || !room->sceneObject || !room->sceneObject->seenByCameras || !(o->linkWord & 0xF);
    bool near = false;
    if (room && playerRoom && room->data && playerRoom->data) {
      const COLLISION_BOX a{room->data->meshMin, room->data->meshMax};
      const COLLISION_BOX b{playerRoom->data->meshMin, playerRoom->data->meshMax};
      near = collisionBoxesOverlap(&a, &b);
    }
    if (unseen && !near) first = 3;
  }
  bool changed = false;
  for (int i = first; i < 4; ++i) {
    const xmathVector start{probes[i].x - mx, probes[i].y, probes[i].z - mz};
    xmathVector end = probes[i];
    NAVI_TRIANGLE* t = naviWalkObject(o, o->floor, &start, &end, i == 3);
    if (i == 3) o->floor = t;
    // An exact comparison works because a walk that meets nothing hands back the very end it was
    // given.
    if (end.x != probes[i].x || end.z != probes[i].z) {
      changed = true;
      tx -= probes[i].x - end.x;
      tz -= probes[i].z - end.z;
    }
  }
  if (!changed) return;
  // The factor scales the whole move, not the correction alone. Going from x 0 to 1 with four
  // probes held back by 0.2 each, tx is 0.2 and the object ends at 0.09, or at 0.2 with the factor
  // 1.
  const float f = isPlayer(o) && (harekFlagWord() & 0x200000) ? 1.0f : 0.45f;
  const float nx = old.m[12] + (tx - old.m[12]) * f, nz = old.m[14] + (tz - old.m[14]) * f;
  const float dx = nx - now.m[12], dz = nz - now.m[14];
  now.m[12] = nx, now.m[14] = nz;
  touched(o);
  // A held object close by takes the same correction, so the pair keeps its spacing.
  LEVEL_OBJECT* held = o->grabLink;
  if (held && held->sceneObject && collisionObjectsClose(o, held)) {
    xmathMatrix& h = building(held);
    h.m[12] += dx, h.m[14] += dz;
    touched(held);
    const xmathVector at{h.m[12], h.m[13], h.m[14]};
    collisionUpdateObjectRoom(held, &at);
  }
}

// Brings an object that has left the triangle back to its edge. It does nothing under an active
// trigger box or over a type 2 portal's opening, widened by the radius.
void naviKeepObjectOnTriangle(LEVEL_OBJECT* o, NAVI_TRIANGLE* t) {
  if (!o || !t || !o->sceneObject || (gMission & 0xFFFF) == 8) return;
  ROOM* room = roomGet(roomOf(o));
  if (!room) return;
  xmathMatrix& now = building(o);
  const xmathVector pos{now.m[12], now.m[13], now.m[14]};
  if (pointUnderTriggerBox(room, &pos)) return;
  if (room->flags & ROOM_HORIZONTAL_PORTAL) {
    for (int32_t i = 0; i < room->portalCount; ++i) {
      PORTAL* p = room->portals[i];
      if (!p || p->type != 2) continue;
      const xmathVector hit{pos.x, p->centre.y, pos.z};
      if (pos.y >= p->minY - o->radius && portalPointInsideEdges(p, &hit, o->radius)) return;
    }
  }
  // The line starts at the centre and so inside the triangle: an exit edge means the object is
  // outside. An object still inside gives no edge and is left alone.
  NAVI_LINE line{t->centre.x, t->centre.z, pos.x, pos.z, 0, 0};
  naviSetEdgeNormal(&line);
  const NAVI_EXIT exit = naviFindExitEdge(t, &line);
  if (exit.kind != NAVI_EXIT_EDGE) return;
  naviSlide(o, t, exit.edge, &line, exit.x, exit.z);
  now.m[12] = line.ex, now.m[14] = line.ez;
  o->floorHeight = naviGetTriangleHeight(t, line.ex, line.ez);
  // The object is raised to the floor but not lowered, so one in the air keeps its height.
  if (now.m[13] < o->floorHeight) now.m[13] = o->floorHeight;
  touched(o);
}

void naviRefreshObjectTriangle(LEVEL_OBJECT* o, int32_t pushBack) {
  if (!o || !o->sceneObject) return;
  // This bit skips one refresh: it is used up here, and flag 0x100 is cleared as if the search had
  // run.
  if (o->extraFlags & 0x8) {
    o->extraFlags &= ~0x8u;
    o->flags &= ~0x100u;
    return;
  }
  const xmathMatrix& now = building(o);
  const xmathMatrix& old = finished(o);
  xmathVector at{now.m[12], now.m[13], now.m[14]};
  // The search point lies a quarter of the move back: going from 0 to 4, it is 3.
  if (pushBack) {
    at.x -= 0.25f * (now.m[12] - old.m[12]);
    at.y -= 0.25f * (now.m[13] - old.m[13]);
    at.z -= 0.25f * (now.m[14] - old.m[14]);
  }
  levelObjectFindFloor(o, &at, 0);
  o->flags &= ~0x100u;
}

// Serves objects with flag 0x200, which naviUpdateObjectOnMesh does not walk over the mesh, so
// that their triangle can be left behind when the room changes.
void naviRefreshTriangleIfRoomChanged(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject || !(o->flags & 0x200) || (o->flags & 0x8) || !o->floor) return;
  if (naviRoomOf(o->floor) == roomOf(o)) return;
  const xmathMatrix& old = finished(o);
  const xmathVector at{old.m[12], old.m[13], old.m[14]};
  levelObjectFindFloor(o, &at, 0);
}

// Gives an object that moved more than 0.1 a landing triangle, searched from 1.0 under its
// floorHeight to 0.3 over its old height. A triangle bordering the present floor is not taken.
void naviTrackFallingObject(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject || (o->flags & 0x2000000)) return;
  const xmathMatrix& now = building(o);
  const xmathMatrix& old = finished(o);
  const xmathVector d{now.m[12] - old.m[12], now.m[13] - old.m[13], now.m[14] - old.m[14]};
  if (!(xmathVectorLength(&d) > 0.1f)) return;
  const xmathVector at{now.m[12], now.m[13], now.m[14]};
  NAVI_TRIANGLE* t = naviFindTriangleAtPoint(roomGet(roomOf(o)), &at, o->floorHeight - 1.0f, old.m[13] + 0.3f, NAVI_LANDING);
  if (!t || t == o->floor) return;
  if (o->floor && (o->floor->next[0] == t || o->floor->next[1] == t || o->floor->next[2] == t)) return;
  o->floor = t;
}

void naviTrackFallingObjectAndRefind(LEVEL_OBJECT* o) {
  naviTrackFallingObject(o);
  if (o) o->flags |= 0x100;
}

// Nudges an object within 0.1 of a step triangle's plane by 0.05 of the normal's horizontal part,
// which is downhill for a normal pointing up, and sets it on the surface there.
void naviPushOffStep(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject || (o->flags & (0x8 | 0x200 | 0x2000000)) || !o->floor || !(o->floor->flags & NAVI_STEP)) return;
  const NAVI_TRIANGLE* t = o->floor;
  xmathMatrix& now = building(o);
  const xmathVector& n = t->mesh->normal(t);
  const xmathVector& a = corner(t, 0);
  const float d = (now.m[12] - a.x) * n.x + (o->topHeight - a.y) * n.y + (now.m[14] - a.z) * n.z;
  if (!(std::fabs(d) < 0.1f)) return;
  now.m[12] += n.x * 0.05f;
  now.m[14] += n.z * 0.05f;
  now.m[13] = naviGetTriangleHeight(t, now.m[12], now.m[14]);
  touched(o);
}

void naviRecordTouchedPortal(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject || !o->sceneObject->model || (o->objClass != 1 && o->objClass != 2)) return;
  o->portal = roomFindPortalTouchingObject(roomOf(o), o->sceneObject);
}

void naviUpdateObjectRoom(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return;
  const xmathMatrix& now = building(o);
  const xmathMatrix& old = finished(o);
  // These objects are placed by room boxes instead of portals. The first room by id that a segment
  // 400 down from the object meets wins, so the lower id decides where boxes overlap; with no such
  // room the old one stays.
  if (o->behaviourFlags & 0x40) {
    const xmathVector top{now.m[12], now.m[13], now.m[14]};
    const xmathVector bottom{top.x, top.y - 400.0f, top.z};
    for (int32_t id = 0; id < gRoomCount; ++id) {
      ROOM* r = roomGet(id);
      if (!r || !r->data) continue;
      if (!collisionSegmentVsBox(&top, &bottom, &r->data->meshMin, &r->data->meshMax, nullptr, nullptr, nullptr)) continue;
      if (id != roomOf(o)) levelObjectSetRoom(o, id);
      return;
    }
    return;
  }
  if (now.m[12] == old.m[12] && now.m[14] == old.m[14] && o->topHeight == o->baseHeight) return;
  // The probe rises or falls from baseHeight to topHeight, so a purely vertical move through a
  // portal is seen too.
  const xmathVector from{old.m[12], o->baseHeight, old.m[14]};
  const xmathVector to{now.m[12], o->topHeight, now.m[14]};
  PORTAL* p = levelObjectThrottledProbe(o, roomOf(o), &from, &to);
  if (!p) return;
  const int32_t side = portalSideOf(p, roomOf(o));
  if (side < 0 || p->rooms[1 - side] < 0) return;
  levelObjectSetRoom(o, p->rooms[1 - side]);
  if (o->ai && (o->objClass == 0 || o->objClass == 3)) naviRecordRecentPortal(o, p);
}

void naviRecordRecentPortal(LEVEL_OBJECT* o, PORTAL* p) {
  AI_DATA* ai = o ? o->ai : nullptr;
  if (!ai) return;
  // The slot to write next; the last entry is the one before it, so with write at 0 that is slot
  // 23. The count stops at 24, after which new entries replace the oldest.
  const int32_t write = ai->recentPortalWrite % 24;
  if (ai->recentPortalCount > 0 && ai->recentPortals[(write + 23) % 24] == p) return;
  ai->recentPortals[write] = p;
  ai->recentPortalWrite = int16_t((write + 1) % 24);
  if (ai->recentPortalCount < 24) ++ai->recentPortalCount;
}

// The order matters: the falling check may replace o->floor before the walk uses it, and the room
// comes last, from the position the walk has corrected.
void naviUpdateObjectOnMesh(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return;
  const auto began = std::chrono::steady_clock::now();
  if (o->flags & 0x2000000) o->flags |= 0x100;
  if (gVorsaadFightActive && o->typeId == 20 && vorsaadArenaHolds(o)) return;
  if ((o->stateFlags & 0x80000) && stateAiFollowsFloor(o)) naviTrackFallingObjectAndRefind(o);
  const xmathMatrix& now = building(o);
  const xmathMatrix& old = finished(o);
  const bool flat = now.m[12] != old.m[12] || now.m[14] != old.m[14];
  const bool moved = flat || o->baseHeight != o->topHeight;
  if (moved) o->flags |= 0x80;
  else o->flags &= ~0x80u;
  // Objects with one of these flags skip the mesh but still have their room updated at the end.
  if (!(o->flags & (0x8 | 0x200 | 0x2000000))) {
    bool go = true;
    if (!o->floor) {
      const xmathVector at{now.m[12], now.m[13], now.m[14]};
      o->floor = naviFindNearestTriangle(naviRoomMesh(roomGet(roomOf(o))), &at, at.y + 1.0f);
      if (!o->floor) {
        plat_debug_printf("Navi Mesh Problem\n");
        go = false;
      }
    }
    if (go && moved) {
      if (!flat) {
        if (isPlayer(o) && now.m[13] < old.m[13] && (o->flags & 0x20)) {
          const xmathVector at{now.m[12], now.m[13], now.m[14]};
          // A dropped player falling straight down searches from 100 below to 0.1 above. If
          // nothing is found, o->floor is null and flag 0x20 stays: the next call takes the
          // nearest triangle, and a further fall searches again.
          o->floor = naviFindTriangleAtPoint(roomGet(roomOf(o)), &at, at.y - 100.0f, at.y + 0.1f, 0);
          if (o->floor) o->flags &= ~0x20u;
        }
      } else {
        naviMoveObjectOnMesh(o);
        if (o->kind == 24 && (o->typeFlags & 0x40)) aiCirclePushStep(o);
        if (isPlayer(o) && o->floor && (o->floor->flags & NAVI_SPECIAL) && !harekOnSpecialFloor(o))
          harekSetOnSpecialFloor(o);
      }
    }
  }
  if (moved) naviUpdateObjectRoom(o);
  gNaviMoveProfileSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}
