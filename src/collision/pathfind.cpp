// Path search: the query, the throttle, the mesh search with its node pool and open list, the
// build of the triangle chain into points, the portal route, the portal side data and the random
// nearby point. The refinement passes and the plain floor walk are in pathfind_refine.cpp.
#include <cmath>
#include <cstring>

#include "ai/AIMOVE.h"
#include "ai/ai.h"
#include "collision/navi.h"
#include "collision/pathfind.h"
#include "collision/pathfindneeds.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/object.h"

// Turns a start and a goal on the navigation meshes into a short list of points for a character to
// follow. A request sets gPathOwner and calls pathfindFindPath, which resolves both triangles,
// asks the throttle, then runs a best-first search over neighbouring triangles or heads for a
// portal. The search leaves its result in the triangles themselves, as entry edges, and
// pathfindBuildPath walks these back from the goal before the refinement passes run. All stages
// share the globals below, so one query must finish before the next begins.
LEVEL_OBJECT* gPathOwner = nullptr;
int32_t gPathSearchRunning = 0;
float gPathRadius = 0.6f;
xmathVector gPathStartPos{0, 0, 0};
NAVI_TRIANGLE* gPathStartTriangle = nullptr;
int16_t gPathStartRoom = -1;
xmathVector gPathGoalPoint{0, 0, 0};
// A triangle whose searchGeneration differs from this counts as unreached, so raising the number
// forgets the last search without visiting the meshes. Zero is kept for triangles no search has
// reached.
uint16_t gPathGeneration = 0;
// Limits both the nodes taken off the open list and the length of the chain countPath accepts.
int16_t gPathBudget = PATH_BUDGET;
uint32_t gPathState = 0;
// Running sums of cycles. The query sum contains the other two for work done inside a query; the
// search sum stops before the path is built.
uint64_t gPathProfileQuery = 0, gPathProfileSearch = 0, gPathProfilePasses = 0;

// Triangles refer to their node by its index here, held in 16 bits, so nodes must stay in place
// while a search runs.
PATH_NODE gPathNodes[PATH_NODE_COUNT];
PATH_NODE* gPathOpenHead = nullptr;
int32_t gPathOpenCount = 0;

namespace {

PATH_NODE* gFreeNodes = nullptr;

// The step count shares gPathState with the option and result bits: it takes bits 11 to 26, and
// setSteps must leave the others as they are.
constexpr uint32_t kStepShift = 11;
constexpr uint32_t kStepMask = 0xFFFFu << kStepShift;

int32_t stepsTaken() { return int16_t((gPathState & kStepMask) >> kStepShift); }
void setSteps(int32_t n) { gPathState = (gPathState & ~kStepMask) | ((uint32_t(uint16_t(n)) << kStepShift) & kStepMask); }

int32_t entryEdgeOf(const NAVI_TRIANGLE* t) { return int32_t((t->roomWord & NAVI_ENTRY_EDGE_MASK) >> NAVI_ENTRY_EDGE_SHIFT); }
void setEntryEdge(NAVI_TRIANGLE* t, int32_t e) {
  t->roomWord = (t->roomWord & ~NAVI_ENTRY_EDGE_MASK) | ((uint32_t(e) << NAVI_ENTRY_EDGE_SHIFT) & NAVI_ENTRY_EDGE_MASK);
}

// Reads the translation from the placement matrix of the current buffer; the object must have a
// scene object.
xmathVector positionOf(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer];
  return {m.m[12], m.m[13], m.m[14]};
}

float distance3(const xmathVector& a, const xmathVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool roomBuilt(int16_t id) { return id >= 0 && id < gRoomCount && roomGet(id) != nullptr; }

// Takes a node off the open list (not back to the free list).
void unlinkOpen(PATH_NODE* n) {
  if (n->prev) n->prev->next = n->next;
  else gPathOpenHead = n->next;
  if (n->next) n->next->prev = n->prev;
  n->prev = n->next = nullptr;
}

// Inserts a node after `after` (null: as the new head).
void linkOpenAfter(PATH_NODE* n, PATH_NODE* after) {
  n->prev = after;
  n->next = after ? after->next : gPathOpenHead;
  if (n->next) n->next->prev = n;
  if (after) after->next = n;
  else gPathOpenHead = n;
}

// A node goes in before the first node whose key is greater than or equal to its own.
void insertOpen(PATH_NODE* n) {
  // The strict comparison puts a new node ahead of those with an equal key, so among equal
  // estimates the latest one found is expanded first.
  PATH_NODE* after = nullptr;
  for (PATH_NODE* p = gPathOpenHead; p && p->key < n->key; p = p->next) after = p;
  linkOpenAfter(n, after);
}

// Leaves the count alone, so the caller must set it, or it would describe points that are gone.
void freePoints(PATH_RESULT* r) {
  delete[] r->points;
  r->points = nullptr;
}

PATH_POINT* newPoints(int32_t n) { return new PATH_POINT[size_t(n)]; }

// The cost of crossing T from its entry edge to edge e (edgeCosts: 0 = edges 0-1, 1 = 1-2,
// 2 = 2-0).
constexpr int kCostIndex[3][3] = {{2, 0, 2}, {0, 1, 1}, {2, 1, 1}};

// Closes the triangle and offers its cost to the three neighbours. The open bit has to go first:
// the triangle's node is already back in the free list and may be handed to a neighbour, and
// pathfindRelax looks up a node only while that bit is set.
void expand(NAVI_TRIANGLE* t, float g) {
  if (t->searchGeneration != gPathGeneration) return;
  t->roomWord &= ~NAVI_OPEN;
  // The start triangle has no real entry edge and counts as entered by edge 0, so leaving it by
  // edge 0 is charged as crossing 2-0. In other triangles the way back through the entry edge
  // leads to a closed triangle and is refused, so its cost has no effect.
  int32_t entry = entryEdgeOf(t);
  if (entry > 2) entry = 0;
  for (int e = 0; e < 3; ++e) {
    NAVI_TRIANGLE* n = t->next[e];
    if (!n) continue;
    if (n->flags & NAVI_BLOCKED_SET) continue;
    // Only a step between two door-blocked triangles is refused; one such triangle may still be
    // entered from open floor and left again.
    if ((n->flags & NAVI_DOOR_BLOCKED) && (t->flags & NAVI_DOOR_BLOCKED)) continue;
    pathfindRelax(n, t, g + t->edgeCosts[kCostIndex[entry][e]]);
  }
}

}  // namespace

void pathfindInit() {
  gPathOwner = nullptr;
  gPathSearchRunning = 0;
  gPathState |= PATH_STATE_PUSH_OUT | PATH_STATE_SMOOTH | PATH_STATE_DETOUR;
  gPathState &= ~PATH_STATE_LONG;
}

void pathfindFreePath(PATH_RESULT* result) {
  if (!result) return;
  freePoints(result);
  result->count = 0;
}

// The target is the only point; the starting position is kept apart in result->start. No mesh is
// consulted, so the point has no triangle.
int32_t pathfindSetDirectPath(PATH_RESULT* result, const xmathVector* from, const xmathVector* target) {
  freePoints(result);
  result->points = newPoints(2);
  result->points[0].position = *target;
  result->points[0].triangle = nullptr;
  result->points[0].legLength = 0;
  result->points[0].removeMark = 0;
  result->count = 1;
  result->status = PATH_STATUS_BUILT;
  result->start = *from;
  return 1;
}

// Works in place and keeps the order. The write index never passes the read index, so no point is
// overwritten before it is read; the array keeps its size.
void pathfindCompact(PATH_RESULT* r) {
  int32_t w = 0;
  for (int32_t i = 0; i < r->count; ++i)
    if (!r->points[i].removeMark) r->points[w++] = r->points[i];
  r->count = int16_t(w);
}

// Counts queries of one character that follow each other by less than 2.0 of world time. From a
// count of 0, six such queries pass as 1 to 6; the seventh is refused and sets the count back to
// 0, so the next may pass. A query after a longer gap passes without changing the count. Without
// an owner or AI data there is no limit.
int32_t pathfindThrottle() {
  AI_DATA* ai = gPathOwner ? gPathOwner->ai : nullptr;
  if (!ai) return 1;
  if (gWorldTime - ai->lastPathTime < 2.0f) {
    int32_t n = int32_t(ai->pathQueryWord & 0xFFF);
    // The low 12 bits hold a signed number, so the sign is extended by hand: 0xFFF reads as -1.
    // The bits above belong to something else and are preserved.
    if (n & 0x800) n -= 0x1000;
    ++n;
    if (n >= 7) {
      ai->pathQueryWord &= ~0xFFFu;
      return 0;
    }
    ai->pathQueryWord = (ai->pathQueryWord & ~0xFFFu) | (uint32_t(n) & 0xFFF);
  }
  ai->lastPathTime = gWorldTime;
  return 1;
}

// Needed when the 16-bit generation wraps: marks left from long ago could otherwise equal a new
// generation and pass for reached triangles.
void pathfindResetGenerations() {
  for (int32_t id = 0; id < gRoomCount; ++id) {
    NAVI_MESH* m = naviRoomMesh(roomGet(id));
    if (!m) continue;
    for (NAVI_TRIANGLE& t : m->triangles) t.searchGeneration = 0;
  }
}

void pathfindResetNodes() {
  gFreeNodes = nullptr;
  // Runs backwards so that the free list hands out node 0 first.
  for (int32_t i = PATH_NODE_COUNT - 1; i >= 0; --i) {
    gPathNodes[i] = {};
    gPathNodes[i].next = gFreeNodes;
    gFreeNodes = &gPathNodes[i];
  }
  gPathOpenHead = nullptr;
  gPathOpenCount = 0;
}

// The distance is horizontal, so height differences do not count. The extra 2.0 makes flagged
// triangles look farther away and so be expanded later than their equals.
float pathfindHeuristic(const NAVI_TRIANGLE* n) {
  const float dx = n->centre.x - gPathGoalPoint.x, dz = n->centre.z - gPathGoalPoint.z;
  float h = std::sqrt(dx * dx + dz * dz);
  if (n->flags & NAVI_DEBUG_SHOWN) h += 2.0f;
  return h;
}

// Finds the edge by which n links back to from. If the link exists in one direction only, the
// chain could not be walked back, so the abort bit is set and the search gives up after the
// current expansion; the 2 is just a valid index until then.
int32_t pathfindEntryEdge(NAVI_TRIANGLE* n, const NAVI_TRIANGLE* from) {
  for (int e = 0; e < 3; ++e)
    if (n->next[e] == from) return e;
  gPathState |= PATH_STATE_ABORT;
  return 2;
}

// Either opens an unreached triangle or improves one still open, and returns 1 if it changed
// anything. A closed triangle is never reopened, even by a cheaper way. With no triangle to come
// from, n is the start: it gets entry edge 0 and no open bit, so no neighbour can give it a
// parent.
int32_t pathfindRelax(NAVI_TRIANGLE* n, NAVI_TRIANGLE* from, float g) {
  if (n->searchGeneration != gPathGeneration) {
    // An empty pool leaves the triangle unreached: no generation and no open bit, so a later
    // arrival treats it as new and never reads a node index it does not own.
    if (!gFreeNodes) return 0;
    n->searchGeneration = gPathGeneration;
    float h = 0;
    if (!from) {
      n->roomWord &= ~(NAVI_ENTRY_EDGE_MASK | NAVI_OPEN);
    } else {
      n->roomWord |= NAVI_OPEN;
      setEntryEdge(n, pathfindEntryEdge(n, from));
      h = pathfindHeuristic(n);
    }
    PATH_NODE* node = gFreeNodes;
    gFreeNodes = node->next;
    node->triangle = n;
    node->g = g;
    // Kept apart from the key, so a later improvement only has to add the new g to it.
    node->h = h;
    node->key = g + h;
    node->prev = node->next = nullptr;
    insertOpen(node);
    n->searchNode = uint16_t(node - gPathNodes);
    ++gPathOpenCount;
    return 1;
  }
  if (!(n->roomWord & NAVI_OPEN) || n->searchNode >= PATH_NODE_COUNT) return 0;
  PATH_NODE* node = &gPathNodes[n->searchNode];
  // The node may have passed to another triangle, so its owner is checked; an equal cost changes
  // nothing.
  if (node->triangle != n || !(g < node->g)) return 0;
  node->g = g;
  setEntryEdge(n, pathfindEntryEdge(n, from));
  node->key = node->h + g;
  // The key can only have dropped, so the node moves towards the head or stays. With keys 3, 5, 8
  // and the 8 falling to 4, the walk back passes 5, stops at 3 and links the node after it.
  if (node->prev && node->prev->key > node->key) {
    PATH_NODE* after = node->prev;
    unlinkOpen(node);
    while (after && after->key >= node->key) after = after->prev;
    linkOpenAfter(node, after);
  }
  return 1;
}

namespace {

// Counts the chain from the goal back to the start; 0 when it is longer than the budget or
// broken. The start triangle's entry edge becomes the edge it shares with the second triangle.
int32_t countPath(NAVI_TRIANGLE* start, NAVI_TRIANGLE* goal) {
  int32_t n = 0;
  NAVI_TRIANGLE* before = nullptr;
  for (NAVI_TRIANGLE* t = goal; t;) {
    ++n;
    // Also ends the walk should the entry edges form a loop.
    if (n > gPathBudget) return 0;
    if (t == start) {
      if (before)
        for (int e = 0; e < 3; ++e)
          if (start->next[e] == before) setEntryEdge(start, e);
      return n;
    }
    int32_t e = entryEdgeOf(t);
    if (e > 2 || t->searchGeneration != gPathGeneration) return 0;
    before = t;
    t = t->next[e];
  }
  return 0;
}

// Fills from the goal backwards, one point per triangle: the middle of its entry edge, with the
// height taken on that triangle. For a chain S, A, B, G, both S and A get the middle of edge S-A,
// because countPath gave S that edge, B gets the middle of A-B, and G gets the goal.
void fillPath(PATH_RESULT* r, int32_t count, NAVI_TRIANGLE* goal) {
  NAVI_TRIANGLE* t = goal;
  for (int32_t i = count - 1; i >= 0 && t; --i) {
    float x, z;
    if (t == goal) {
      // A goal point 1.0 or more outside the last triangle is replaced by the triangle's centre,
      // so the path does not end far off the mesh reached.
      if (naviDistanceOutsideTriangle(t, gPathGoalPoint.x, gPathGoalPoint.z) < 1.0f) x = gPathGoalPoint.x, z = gPathGoalPoint.z;
      else x = t->centre.x, z = t->centre.z;
    } else {
      const int32_t e = entryEdgeOf(t) % 3;
      const xmathVector& a = t->mesh->vertex(t, e);
      const xmathVector& b = t->mesh->vertex(t, (e + 1) % 3);
      x = (a.x + b.x) * 0.5f, z = (a.z + b.z) * 0.5f;
    }
    PATH_POINT& p = r->points[i];
    p.position = {x, naviGetTriangleHeight(t, x, z), z};
    p.triangle = t;
    p.legLength = 0;
    p.removeMark = 0;
    t = t->next[entryEdgeOf(t) % 3];
  }
}

}  // namespace

// Walks the finished search back into points, then refines them. Must run before another search
// starts, since it relies on the entry edges and the generation. Returns the count of points left,
// or 0 with the reason in status.
int32_t pathfindBuildPath(PATH_RESULT* r, NAVI_TRIANGLE* start, NAVI_TRIANGLE* goal, const xmathVector* goalPoint) {
  // Set again because a search that ran out of budget ends at another point than the one asked
  // for.
  gPathGoalPoint = *goalPoint;
  const int32_t count = countPath(start, goal);
  if (count == 0) {
    r->status = PATH_STATUS_NO_POINTS;
    return 0;
  }
  freePoints(r);
  r->points = newPoints(count + PATH_SPARE_POINTS);
  r->count = int16_t(count);
  fillPath(r, count, goal);
  const int32_t cap = (gPathState & PATH_STATE_LONG) ? PATH_POINT_CAP_LONG : PATH_POINT_CAP;
  // Drops the far end of the path and keeps the part next to the character; PATH_CUT tells that
  // the goal is not reached.
  if (r->count > cap) {
    r->count = int16_t(cap);
    r->pathFlags |= PATH_CUT;
  }
  const uint32_t began = plat_read_cycle_counter();
  pathfindDropOpenPoints(r);
  if (gPathState & PATH_STATE_PUSH_OUT) pathfindPushOutPass(r);
  pathfindDropOpenPoints(r);
  if (gPathState & PATH_STATE_SMOOTH) {
    pathfindSmoothPass(r, 1);
    pathfindPullString(&gPathStartPos, gPathStartTriangle, r);
    pathfindSmoothPass(r, 0);
  }
  // The detour pass comes last, on the smoothed points; when it fails the whole path is thrown
  // away, not just the blocked part.
  if ((gPathState & PATH_STATE_DETOUR) && !pathfindAvoidObjects(r)) {
    gPathProfilePasses += uint32_t(plat_read_cycle_counter() - began);
    r->status = PATH_STATUS_NO_DETOUR;
    pathfindFreePath(r);
    return 0;
  }
  gPathProfilePasses += uint32_t(plat_read_cycle_counter() - began);
  r->status = PATH_STATUS_BUILT;
  return r->count;
}

// Best-first search by cost so far plus heuristic. The goal is tested when its node is taken off
// the list, not when first reached, so a cheaper way found in between still counts. Hands over to
// pathfindBuildPath on success; on failure it frees the path and returns 0.
int32_t pathfindSearchMesh(NAVI_TRIANGLE* start, const xmathVector* startPos, NAVI_TRIANGLE* goal,
                           const xmathVector* goalPoint, PATH_RESULT* r) {
  (void)startPos;
  const uint32_t began = plat_read_cycle_counter();
  gPathState &= ~3u;
  // On wrapping to 0, the value of unreached triangles, the count restarts at 1 and every mesh is
  // cleared.
  if (++gPathGeneration == 0) {
    gPathGeneration = 1;
    pathfindResetGenerations();
  }
  pathfindResetNodes();
  gPathBudget = (gPathState & PATH_STATE_LONG) ? PATH_BUDGET_LONG : PATH_BUDGET;
  gPathGoalPoint = *goalPoint;
  pathfindRelax(start, nullptr, 0);
  setSteps(0);
  xmathVector target = *goalPoint;
  bool found = false;
  while (gPathOpenHead) {
    PATH_NODE* node = gPathOpenHead;
    unlinkOpen(node);
    NAVI_TRIANGLE* t = node->triangle;
    const float g = node->g;
    // The node goes back to the pool before the expansion, so a neighbour can use it at once;
    // triangle and cost were copied out for that reason.
    node->next = gFreeNodes;
    gFreeNodes = node;
    --gPathOpenCount;
    setSteps(stepsTaken() + 1);
    // With the budget spent, the head of the open list, the most promising triangle left, becomes
    // the goal and its centre the target. The path is then marked as partial. An empty list leaves
    // nothing to aim at, so the search aborts.
    if (stepsTaken() > gPathBudget) {
      if (!gPathOpenHead) {
        r->status = PATH_STATUS_ABORTED;
        pathfindFreePath(r);
        gPathProfileSearch += uint32_t(plat_read_cycle_counter() - began);
        return 0;
      }
      goal = gPathOpenHead->triangle;
      target = goal->centre;
      gPathGoalPoint = target;
      gPathState |= PATH_STATE_BUDGET_SPENT;
      r->pathFlags |= PATH_PARTIAL;
      found = true;
      break;
    }
    if (t == goal) {
      found = true;
      break;
    }
    expand(t, g);
    if (gPathState & PATH_STATE_ABORT) {
      r->status = PATH_STATUS_ABORTED;
      pathfindFreePath(r);
      gPathProfileSearch += uint32_t(plat_read_cycle_counter() - began);
      return 0;
    }
  }
  gPathProfileSearch += uint32_t(plat_read_cycle_counter() - began);
  if (found) return pathfindBuildPath(r, start, goal, &target);
  r->status = PATH_STATUS_NO_WAY;
  pathfindFreePath(r);
  return 0;
}

// Looks through the followed object's ring of 24 portals, newest first, for the one nearest to it
// that touches the room. The portal returned last time is skipped, so two calls in a row do not
// give the same one. The choice is stored even when null, which lifts that exclusion. The followed
// object must have AI data.
PORTAL* pathfindPickRecentPortal(LEVEL_OBJECT* followed, int16_t roomId) {
  AI_DATA* ai = followed->ai;
  PORTAL* best = nullptr;
  float bestDistance = 999999.9f;
  const xmathVector at = followed->sceneObject ? positionOf(followed) : xmathVector{0, 0, 0};
  int32_t slot = ai->recentPortalWrite;
  for (int32_t k = 0; k < 24; ++k) {
    // The write slot is the next to be filled, so the newest entry lies just before it; from slot
    // 0 the walk wraps to 23.
    slot = slot == 0 ? 23 : slot - 1;
    if (slot < 0 || slot > 23) break;
    PORTAL* p = ai->recentPortals[slot];
    // Entries are filled in turn, so the first empty one ends the history.
    if (!p) break;
    if (p->type == 1 || (p->rooms[0] != roomId && p->rooms[1] != roomId) || p == ai->lastRoutePortal) continue;
    const float d = distance3(p->centre, at);
    if (d < bestDistance) bestDistance = d, best = p;
  }
  ai->lastRoutePortal = best;
  return best;
}

// Leads only to a portal, not to the goal. It prefers a portal the followed object used on the
// start room, then one on a room just behind the start room's portals, and last the portal best
// aligned with the goal.
int32_t pathfindPortalRoute(LEVEL_OBJECT* followed, int16_t startRoom, const xmathVector* startPos,
                            const xmathVector* goalPos, PATH_RESULT* r, NAVI_TRIANGLE* startTriangle,
                            NAVI_TRIANGLE* goalTriangle) {
  (void)goalTriangle;
  r->pathFlags |= PATH_PORTAL_ROUTE;
  ROOM* room = roomGet(startRoom);
  PORTAL* portal = nullptr;
  if (followed && followed->ai) {
    portal = pathfindPickRecentPortal(followed, startRoom);
    for (int32_t i = 0; !portal && room && i < room->portalCount && i < ROOM_MAX_PORTALS; ++i) {
      const PORTAL* p = room->portals[i];
      if (!p || p->type == 1) continue;
      const int32_t far = portalFarRoomId(p, startRoom);
      if (far >= 0) portal = pathfindPickRecentPortal(followed, int16_t(far));
    }
  }
  if (!portal) portal = portalFindMostAlignedPortal(startPos, goalPos, room, 0, 0);
  if (!portal) {
    r->status = PATH_STATUS_NO_PORTAL;
    return 0;
  }
  const xmathVector& n1 = portal->side[0].normal;
  // A positive value puts the start on the side that the normal of side 0 points to.
  const float side = (startPos->x - portal->centre.x) * n1.x + (startPos->y - portal->centre.y) * n1.y +
                     (startPos->z - portal->centre.z) * n1.z;
  const PORTAL_SIDE& nearSide = side > 0 ? portal->side[0] : portal->side[1];
  const PORTAL_SIDE& farSide = side > 0 ? portal->side[1] : portal->side[0];
  if (!nearSide.sideTriangle || !farSide.sideTriangle) {
    r->status = PATH_STATUS_NO_SIDE;
    return 0;
  }
  // The search ends in the near side's triangle, but the point aimed at lies beyond the portal, so
  // the character is drawn through it. When that point is 1.0 or more outside the near triangle,
  // fillPath uses the triangle's centre instead.
  xmathVector goal{farSide.sidePoint.x + farSide.normal.x, 0, farSide.sidePoint.z + farSide.normal.z};
  goal.y = naviGetTriangleHeight(farSide.sideTriangle, goal.x, goal.z);
  return pathfindSearchMesh(startTriangle, startPos, nearSide.sideTriangle, &goal, r);
}

// Tries up to ten random spots in a square around the start and takes the first that can be walked
// to in a straight line. If none can, the count is 0 and status keeps the earlier reason.
void pathfindRandomNearbyPoint(PATH_RESULT* r, NAVI_TRIANGLE* startTriangle, int16_t startRoom,
                               const xmathVector* startPos) {
  freePoints(r);
  // Between 2.0 and 5.996, drawn once for all tries. With a range of 4, each offset below lies
  // between -4 and 3.992.
  const float range = 2.0f + float(effectsRandom() % 1000) * 0.004f;
  for (int i = 0; i < 10; ++i) {
    xmathVector c;
    c.x = startPos->x - range + float(effectsRandom() % 1000) * 2 * range * 0.001f;
    c.z = startPos->z - range + float(effectsRandom() % 1000) * 2 * range * 0.001f;
    c.y = startPos->y;
    const WALK_CHECK_RESULT* w = heightCheckWalkableSegment(startTriangle, startRoom, startPos, &c, gPathRadius, 6, nullptr);
    if (w->blocked) continue;
    NAVI_TRIANGLE* end = w->floor && w->floor->endTriangle ? w->floor->endTriangle : startTriangle;
    r->points = newPoints(2);
    r->points[0].position = {c.x, naviGetTriangleHeight(end, c.x, c.z), c.z};
    r->points[0].triangle = end;
    r->points[0].legLength = 0;
    r->points[0].removeMark = 0;
    r->count = 1;
    r->status = PATH_STATUS_NEARBY;
    return;
  }
  r->count = 0;
}

// Runs one whole query and returns the number of points. The caller must have freed the old points
// and set the count to 0, as requestPath does: the pointer is overwritten here, and the early
// exits leave the count as it came.
int32_t pathfindFindPath(int16_t startRoom, NAVI_TRIANGLE* startTriangle, const xmathVector* startPos, int16_t goalRoom,
                         NAVI_TRIANGLE* goalTriangle, const xmathVector* goalPos, PATH_RESULT* r,
                         LEVEL_OBJECT* followed, int32_t longSearch) {
  const uint32_t began = plat_read_cycle_counter();
  gPathSearchRunning = 1;
  gPathStartPos = *startPos;
  gPathStartTriangle = startTriangle;
  gPathStartRoom = startRoom;
  if (longSearch) gPathState |= PATH_STATE_LONG;
  else gPathState &= ~PATH_STATE_LONG;
  gPathState &= ~PATH_STATE_ABORT;
  r->pathFlags = 0;
  r->points = nullptr;
  r->start = *startPos;
  int32_t count = 0;
  NAVI_TRIANGLE* known = startTriangle;
  do {
    if (!roomBuilt(startRoom) || !roomBuilt(goalRoom)) {
      r->status = PATH_STATUS_NO_ROOM;
      break;
    }
    NAVI_TRIANGLE* start = naviEnsureTriangle(startTriangle, roomGet(startRoom), startPos);
    if (!start) {
      r->status = PATH_STATUS_NO_START;
      break;
    }
    known = gPathStartTriangle = start;
    NAVI_TRIANGLE* goal = naviEnsureTriangle(goalTriangle, roomGet(goalRoom), goalPos);
    if (!goal) {
      r->status = PATH_STATUS_NO_GOAL;
      break;
    }
    gPathRadius = 0.6f;
    // Wide characters get a margin: a push radius of 0.8 searches with 0.9, while 0.6 or less uses
    // 0.6.
    if (gPathOwner && gPathOwner->ai && gPathOwner->ai->pushRadius > 0.6f) gPathRadius = gPathOwner->ai->pushRadius + 0.1f;
    if (!pathfindThrottle()) {
      r->count = 0;
    } else {
      bool done = false;
      // For a goal in another room more than 50 away the portal is tried first and the full search
      // second; for a nearer one in another room the order is reversed.
      if (startRoom != goalRoom && distance3(*startPos, *goalPos) > 50.0f) {
        count = pathfindPortalRoute(followed, startRoom, startPos, goalPos, r, start, goal);
        done = count > 0;
      }
      if (!done) {
        r->pathFlags &= ~PATH_PORTAL_ROUTE;
        count = pathfindSearchMesh(start, startPos, goal, goalPos, r);
        if (count == 0 && startRoom != goalRoom) count = pathfindPortalRoute(followed, startRoom, startPos, goalPos, r, start, goal);
      }
    }
    ASSERT(count == r->count, "Path exit prob");
  } while (false);
  // Failed and throttled queries both end here, so a character with a known triangle may still get
  // somewhere to go. Such a path has status PATH_STATUS_NEARBY, by which requestPath tells it from
  // a real one.
  if (r->count == 0 && known) {
    pathfindRandomNearbyPoint(r, known, startRoom, startPos);
    count = r->count;
  }
  // The owner holds for one query only. A caller must set it each time, or the query runs
  // unthrottled and with the default radius.
  gPathOwner = nullptr;
  gPathSearchRunning = 0;
  gPathProfileQuery += uint32_t(plat_read_cycle_counter() - began);
  return count;
}

// Fills in the room's own side of each portal of type 0, which pathfindPortalRoute needs; the
// other side is filled when the room behind is passed in. A side without a floor triangle gets
// null, and routes through that portal are refused.
void pathfindBuildPortalSides(ROOM* room) {
  if (!room) return;
  for (int32_t i = 0; i < room->portalCount && i < ROOM_MAX_PORTALS; ++i) {
    PORTAL* portal = room->portals[i];
    if (!portal || portal->type != 0) continue;
    const int32_t s = portalSideOf(portal, room->id);
    if (s < 0) continue;
    PORTAL_SIDE& side = portal->side[s];
    const xmathVector& n = side.normal;
    xmathVector p{portal->centre.x + 0.25f * n.x, portal->centre.y, portal->centre.z + 0.25f * n.z};
    NAVI_TRIANGLE* t = naviFindTriangleAtPoint(room, &p, -10000.0f, 10000.0f, 0);
    if (t) {
      const xmathVector from{p.x, naviGetTriangleHeight(t, p.x, p.z), p.z};
      // Moves the point from 0.25 to 1.05 along the normal, away from the opening. The triangle
      // follows only if the walk there reaches its end.
      p = {from.x + 0.8f * n.x, from.y, from.z + 0.8f * n.z};
      const WALK_CHECK_RESULT* w = heightCheckWalkableSegment(t, room->id, &from, &p, 0.1f, 6, nullptr);
      if (w->floor && w->floor->reached && w->floor->endTriangle) {
        t = w->floor->endTriangle;
        p.y = naviGetTriangleHeight(t, p.x, p.z);
      }
    }
    side.sideTriangle = t;
    side.sidePoint = p;
  }
}

// The slots themselves must be emptied, not just the count, because pathfindPickRecentPortal goes
// by the first null entry.
void pathfindClearPortalMemories() {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if ((o->linkWord & 0x100) || !o->ai) continue;
    for (PORTAL*& p : o->ai->recentPortals) p = nullptr;
    o->ai->recentPortalWrite = 0;
    o->ai->recentPortalCount = 0;
  }
}

// ---- request functions ----

namespace {
// The query to goal (direct when the character asks for one), then the route-follow record
// handed to the path.
int32_t requestPath(LEVEL_OBJECT* c, const xmathVector& goal, int32_t goalRoom, NAVI_TRIANGLE* goalTriangle,
                    LEVEL_OBJECT* goalObject, ROUTE_FOLLOW* rf) {
  PATH_RESULT& path = c->ai->path;
  pathfindFreePath(&path);
  path.count = 0;
  const xmathVector start = positionOf(c);
  int32_t found = 0;
  // The direct request holds for one path; the bit is cleared here and the next request searches
  // again. Direct paths do not pass the throttle.
  if (c->stateFlags & AI_STATE_DIRECT_PATH) {
    found = pathfindSetDirectPath(&path, &start, &goal);
    c->stateFlags &= ~AI_STATE_DIRECT_PATH;
  } else {
    gPathOwner = c;
    found = pathfindFindPath(int16_t(c->sceneObject->room), c->floor, &start, int16_t(goalRoom), goalTriangle, &goal,
                             &path, goalObject, 1);
  }
  if (path.count <= 0) return 0;
  if (found && path.status != PATH_STATUS_NEARBY) {
    aiMoveFollowNewPath(c, rf, goal, goalRoom, goalTriangle, goalObject);
    return rf->stuck == 0;
  }
  // A nearby point is no way to the goal: the path stays in the AI data, but the route is marked
  // as stuck and the request reports failure.
  rf->stuck = 1;
  return 0;
}
}  // namespace

// Aims at where the target stands now. The target is also passed on as the followed object, so its
// recent portals can guide a portal route.
int32_t pathfindPathToObject(LEVEL_OBJECT* character, LEVEL_OBJECT* target, ROUTE_FOLLOW* route) {
  if (!target || !target->sceneObject || !character || !character->ai || !character->sceneObject || !route) return 0;
  return requestPath(character, positionOf(target), target->sceneObject->room, target->floor, target, route);
}

// A bare point has neither triangle nor portal history, so the query must find the triangle from
// the room and position, and a portal route goes by alignment alone.
int32_t pathfindPathToPoint(LEVEL_OBJECT* character, const xmathVector* goalPos, int32_t goalRoom,
                            ROUTE_FOLLOW* route) {
  if (!goalPos || !character || !character->ai || !character->sceneObject || !route) return 0;
  return requestPath(character, *goalPos, goalRoom, nullptr, nullptr, route);
}
