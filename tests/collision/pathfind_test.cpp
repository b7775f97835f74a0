// Path queries over meshes made from floor plans: one and two triangles, the portal route and the
// distance rule, the step budget and its partial result, the point caps and the query width, the
// throttle, goals and starts off the mesh, the generation wrap, the node pool running dry,
// smoothing, pushing points off walls and the plain floor walk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIMOVE.h"
#include "collision/path_fixture.h"
#include "collision/portal.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "support/fatal.h"

using namespace path_test;
using navi_test::plan;

namespace {

// Builds a floor plan of count equal strings, each columns cells long: rows(10, 1) is a strip ten
// cells along x and one deep in z. The size comes first along x, then along z.
std::vector<std::string> rows(int columns, int count, char c = '.') {
  return std::vector<std::string>(size_t(count), std::string(size_t(columns), c));
}

// A character for queries that need an owner: the object points at AI data held in the same
// struct, so an Owner has to outlive every use of its object.
struct Owner {
  LEVEL_OBJECT object;
  AI_DATA ai;
  explicit Owner(float radius) {
    // The query width follows from this radius: 0.8 gives a path radius of 0.9, while 0.4 falls
    // back to the plain 0.6.
    ai.pushRadius = radius;
    object.ai = &ai;
  }
  // Members are destroyed in reverse order, the AI data before the object, so the path's points
  // are freed and the pointer cleared while both still exist.
  ~Owner() {
    pathfindFreePath(&ai.path);
    object.ai = nullptr;
  }
};

}  // namespace

struct OneRoomCase {
  xmathVector goal;
  bool atGoal;  // else at the triangle's centre
};

// The 4 by 4 cell is cut along its diagonal and the start (3, 0.5) lies in half 0, whose outer
// wall is z = 0. A goal 0.9 beyond that wall is still taken as it stands, while one 1.5 beyond it
// is replaced by the triangle's centre.
TEST_F(PathTest, StartAndGoalOnOneTriangleGiveOnePointAtTheGoalOrAtTheCentreWhenTheGoalLiesFarOutside) {
  toollib::NaviMeshSpec spec;
  ROOM* r = planRoom(0, plan({"."}, 0, 0, 0, 4.0f), {}, &spec);
  NAVI_TRIANGLE* t = tri(r, spec.planTriangle(0, 0, 0));
  const xmathVector start{3.0f, 0, 0.5f};
  for (OneRoomCase c : {OneRoomCase{{3.5f, 0, 1.5f}, true}, OneRoomCase{{2.0f, 0, -0.9f}, true},
                        OneRoomCase{{2.0f, 0, -1.5f}, false}}) {
    // Every round starts from an empty record, so a status or count from the previous goal can't
    // satisfy the checks.
    pathfindFreePath(&result);
    result = {};
    ASSERT_EQ(pathfindFindPath(0, t, &start, 0, t, &c.goal, &result, nullptr, 0), 1) << c.goal.z;
    EXPECT_EQ(result.status, PATH_STATUS_BUILT);
    const xmathVector want = c.atGoal ? c.goal : t->centre;
    EXPECT_FLOAT_EQ(result.points[0].position.x, want.x) << c.goal.z;
    EXPECT_FLOAT_EQ(result.points[0].position.z, want.z) << c.goal.z;
    EXPECT_EQ(result.points[0].triangle, t);
    // A finished query hands back the shared search state: no owner set and no search marked as
    // running.
    EXPECT_EQ(gPathOwner, nullptr);
    EXPECT_EQ(gPathSearchRunning, 0);
  }
}

// The two halves of the cell meet along the diagonal from (0, 0) to (4, 4), so the shared edge's
// midpoint is (2, 2). With smoothing on, that point goes because the goal can be walked to
// directly.
TEST_F(PathTest, NeighbouringTrianglesGiveTheSharedEdgeMidpointThenTheGoalAndSkipAheadDropsTheFirst) {
  planRoom(0, plan({"."}, 0, 0, 0, 4.0f));
  for (bool smooth : {false, true}) {
    // Just the smoothing bit changes between the rounds; the other state bits pass through
    // untouched.
    gPathState = smooth ? (gPathState | PATH_STATE_SMOOTH) : (gPathState & ~PATH_STATE_SMOOTH);
    query(0, {3, 0, 1}, 0, {1, 0, 3});
    EXPECT_EQ(result.status, PATH_STATUS_BUILT);
    if (!smooth) {
      ASSERT_EQ(result.count, 2);
      EXPECT_FLOAT_EQ(result.points[0].position.x, 2.0f);
      EXPECT_FLOAT_EQ(result.points[0].position.z, 2.0f);
    } else {
      ASSERT_EQ(result.count, 1) << "the straight walk to the goal is clear";
    }
    EXPECT_FLOAT_EQ(last().position.x, 1.0f);
    EXPECT_FLOAT_EQ(last().position.z, 3.0f);
  }
}

// Two rooms side by side (x 0..40 and 40..80, z -2..2, cells of 4), stitched through a portal at
// x = 40, with the portals' side data built; a third room beyond x = 80 keeps the second room
// from being a dead end.
class TwoRoomPathTest : public PathTest {
 protected:
  // Builds the three rooms in the order the stitching needs: portal edges are marked in the specs,
  // the rooms are made from the specs, then the rooms are linked and the side data built. A failed
  // ASSERT in here leaves this function, not the test that called it.
  void build() {
    const toollib::NaviFloorPlan pa = plan(rows(10, 1), 0, -2, 0, 4.0f), pb = plan(rows(10, 1), 40, -2, 0, 4.0f);
    toollib::NaviMeshSpec a = toollib::naviFromFloorPlan(pa), b = toollib::naviFromFloorPlan(pb);
    // Has to come before meshRoom, because it edits the spec and not the finished mesh. Room A
    // opens the east edge of its last column, room B the west edge of its first.
    openToPortal(a, pa, true, -2, 2);
    openToPortal(b, pb, false, -2, 2);
    // The triangles that meet at x = 40: half 0 of a cell owns the east edge (edge 1), half 1 the
    // west edge (edge 2).
    const int32_t ta = a.planTriangle(9, 0, 0), tb = b.planTriangle(0, 0, 1);
    toollib::RoomModelSpec ra, rb;
    // The last argument tells the two faces of a portal apart: -1 for the room on the lower-x side
    // and 1 for the room on the higher-x side, so both rooms describe the same opening.
    ra.portals.push_back(toollib::portalWallX(40, -2, 2, -1, 3, -1));
    rb.portals.push_back(toollib::portalWallX(40, -2, 2, -1, 3, 1));
    rb.portals.push_back(toollib::portalWallX(80, -2, 2, -1, 3, -1));
    toollib::RoomModelSpec rc;
    rc.portals.push_back(toollib::portalWallX(80, -2, 2, -1, 3, 1));
    A = meshRoom(0, a, ra);
    B = meshRoom(1, b, rb);
    ROOM* C = meshRoom(2, toollib::naviFromFloorPlan(plan(rows(10, 1), 80, -2, 0, 4.0f)), rc);
    ASSERT_TRUE(A && B && C);
    // Linking waits until all three rooms exist, since it joins triangles of different rooms.
    naviLinkLevelGroupRooms(nullptr);
    ASSERT_EQ(tri(A, ta)->next[1], tri(B, tb)) << "the rooms are stitched";
    // Side data is built for A and B alone; the tests look at the portal between those two.
    pathfindBuildPortalSides(A);
    pathfindBuildPortalSides(B);
    portal = A->portals[0];
    ASSERT_NE(portal, nullptr);
  }
  ROOM* A = nullptr;
  ROOM* B = nullptr;
  PORTAL* portal = nullptr;
};

TEST_F(TwoRoomPathTest, PortalSidesLieOverOneUnitIntoEachRoomOnItsMesh) {
  build();
  // The order of a portal's two sides is not assumed; the index is looked up by room.
  const int32_t sa = portalSideOf(portal, 0), sb = portalSideOf(portal, 1);
  ASSERT_GE(sa, 0);
  ASSERT_GE(sb, 0);
  const PORTAL_SIDE& pa = portal->side[sa];
  const PORTAL_SIDE& pb = portal->side[sb];
  ASSERT_NE(pa.sideTriangle, nullptr);
  ASSERT_NE(pb.sideTriangle, nullptr);
  EXPECT_EQ(naviRoomOf(pa.sideTriangle), 0);
  EXPECT_EQ(naviRoomOf(pb.sideTriangle), 1);
  // The points stand 1.05 from the portal plane on either side, at x 38.95 and 41.05, and the
  // checks below make sure they really fall inside the triangles stored with them.
  EXPECT_NEAR(pa.sidePoint.x, 40 - 1.05f, 1e-4);
  EXPECT_NEAR(pb.sidePoint.x, 40 + 1.05f, 1e-4);
  EXPECT_TRUE(naviPointInTriangle(pa.sideTriangle, pa.sidePoint.x, pa.sidePoint.z));
  EXPECT_TRUE(naviPointInTriangle(pb.sideTriangle, pb.sidePoint.x, pb.sidePoint.z));
}

// The two cases are 40 and 68 units apart along x, so the distance at which a query to another
// room prefers the portal route lies somewhere between.
struct DistanceCase {
  float startX, goalX;
  bool portalRoute;
};

TEST_F(TwoRoomPathTest, AFarGoalInAnotherRoomTakesThePortalRouteANearerOneTheMeshFirst) {
  for (DistanceCase c : {DistanceCase{20, 60, false}, DistanceCase{2, 70, true}}) {
    restart();
    build();
    query(0, {c.startX, 0, 0}, 1, {c.goalX, 0, 0});
    ASSERT_GT(result.count, 0) << c.goalX;
    EXPECT_EQ(result.status, PATH_STATUS_BUILT) << c.goalX;
    EXPECT_EQ(bool(result.pathFlags & PATH_PORTAL_ROUTE), c.portalRoute) << c.goalX;
    if (c.portalRoute) {
      const PORTAL_SIDE& nearSide = portal->side[portalSideOf(portal, 0)];
      // A portal route is not a full path: its points lead to the near side of the portal, still
      // in room 0, and the goal at x = 70 is left for later queries.
      EXPECT_EQ(last().triangle, nearSide.sideTriangle) << "the route ends at the portal's near side";
      EXPECT_EQ(naviRoomOf(last().triangle), 0);
    } else {
      // From x 20 to 60 the way crosses about ten cells of two triangles, below the cap of 26
      // points, so the mesh path reaches the goal uncut.
      EXPECT_FLOAT_EQ(last().position.x, c.goalX);
      EXPECT_EQ(naviRoomOf(last().triangle), 1) << "the mesh search crossed the portal";
    }
  }
}

// The 64 units here are close to the 68 that took the portal route between rooms, which shows that
// distance alone does not choose it. Cells of 8 keep the chain to at most 18 triangles, so the
// point cap can't cut the path before x = 66.
TEST_F(PathTest, AFarGoalInTheSameRoomTakesNoPortalRoute) {
  planRoom(0, plan(rows(9, 1), 0, -4, 0, 8.0f));
  query(0, {2, 0, 0}, 0, {66, 0, 0});
  ASSERT_GT(result.count, 0);
  EXPECT_EQ(result.status, PATH_STATUS_BUILT);
  EXPECT_FALSE(result.pathFlags & PATH_PORTAL_ROUTE);
  EXPECT_FLOAT_EQ(last().position.x, 66.0f);
}

// A pocket of 12 by 12 cells has 288 triangles and one of 23 by 23 has 1058. The short search runs
// out of budget in the small one; the long search gets through the small one but not the large
// one.
struct BudgetCase {
  int pocket;  // cells on a side of the pocket the search floods
  int32_t longSearch;
  bool partial;
};

// A square pocket with the goal beyond its far wall, in a strip of floor the pocket does not
// reach: the search floods the pocket until its budget runs out, or the open list runs dry.
TEST_F(PathTest, ASearchOverItsBudgetEndsAtTheCentreOfTheBestOpenTriangle) {
  for (BudgetCase c : {BudgetCase{12, 0, true}, BudgetCase{23, 1, true}, BudgetCase{12, 1, false}}) {
    restart();
    pathfindInit();
    std::vector<std::string> plan_ = rows(c.pocket, c.pocket);
    plan_.push_back(std::string(size_t(c.pocket), '#'));
    plan_.push_back(std::string(size_t(c.pocket), '.'));
    planRoom(0, plan(plan_, 0, 0, 0, 4.0f));
    const float mid = 2.0f * float(c.pocket);
    // With a pocket of 12 the start is (25, 1), the wall row covers z 48 to 52 and the goal is
    // (25, 53) in the strip behind it. The goal has a triangle of its own, so the query doesn't
    // fail on locating it.
    query(0, {mid + 1, 0, 1}, 0, {mid + 1, 0, 4.0f * float(c.pocket) + 5}, c.longSearch);
    if (!c.partial) {
      EXPECT_FALSE(result.pathFlags & PATH_PARTIAL);
      // Here the open list empties before the budget does, which proves there is no way at all;
      // that is a failure to be replaced, not a partial path.
      EXPECT_EQ(result.status, PATH_STATUS_NEARBY) << "no way: the nearby point stands in";
      continue;
    }
    ASSERT_GT(result.count, 0) << c.pocket;
    EXPECT_EQ(result.status, PATH_STATUS_BUILT);
    EXPECT_TRUE(result.pathFlags & PATH_PARTIAL);
    EXPECT_FALSE(result.pathFlags & PATH_CUT);
    EXPECT_TRUE(gPathState & PATH_STATE_BUDGET_SPENT);
    // The open list is left standing when the search ends, so its head can be compared with the
    // path's last point.
    ASSERT_NE(gPathOpenHead, nullptr);
    const NAVI_TRIANGLE* best = gPathOpenHead->triangle;
    EXPECT_FLOAT_EQ(last().position.x, best->centre.x);
    EXPECT_FLOAT_EQ(last().position.z, best->centre.z);
    EXPECT_EQ(last().triangle, best);
    // The head is the best candidate because no node behind it has a smaller key.
    for (PATH_NODE* n = gPathOpenHead; n->next; n = n->next) EXPECT_LE(gPathOpenHead->key, n->next->key);
  }
}

// A chain of n triangles gives n points: n - 1 shared edge midpoints and the goal. So 27 triangles
// exceed the short cap of 26 by one and 51 exceed the long cap of 50 by one, while 26 just fit.
struct CapCase {
  int32_t triangles;
  int32_t longSearch;
  float radius;  // of the owner; 0 for no owner
  int32_t points;  // -1: fewer than the cap
};

TEST_F(PathTest, LongChainsAreCutToTheCapAndAWideOwnerKeepsItsOpenFloorPoints) {
  for (CapCase c : {CapCase{27, 0, 0.8f, 26}, CapCase{51, 1, 0.8f, 50}, CapCase{26, 0, 0.8f, 26},
                    CapCase{27, 0, 0.0f, -1}}) {
    restart();
    pathfindInit();
    // Two triangles to a cell, rounded up: 27 triangles need 14 cells and end in the upper half of
    // the last, 26 need 13 and end in its lower half.
    const int cells = (c.triangles + 1) / 2;
    planRoom(0, plan(rows(cells, 1)));
    // The corridor runs cell 0's upper half, its lower half, cell 1's upper half, ...
    const bool upper = c.triangles % 2 == 1;
    // Within a cell, x below z is the upper half and x above z the lower. For 27 triangles the
    // goal is (13.2, 0.8), for 26 it is (12.8, 0.2).
    const xmathVector goal{float(cells - 1) + (upper ? 0.2f : 0.8f), 0, upper ? 0.8f : 0.2f};
    Owner owner(c.radius);
    query(0, {0.2f, 0, 0.8f}, 0, goal, c.longSearch, c.radius > 0 ? &owner.object : nullptr);
    EXPECT_FLOAT_EQ(gPathRadius, c.radius > 0.6f ? c.radius + 0.1f : 0.6f);
    ASSERT_GT(result.count, 0);
    EXPECT_EQ(result.status, PATH_STATUS_BUILT);
    const int32_t cap = c.longSearch ? 50 : 26;
    // The cut mark depends on the length of the triangle chain, not on the final count: the case
    // without an owner is marked as cut although smoothing then leaves fewer than 26 points.
    EXPECT_EQ(bool(result.pathFlags & PATH_CUT), c.triangles > cap) << c.triangles;
    if (c.points >= 0) {
      EXPECT_EQ(result.count, c.points) << c.triangles;
    } else {
      EXPECT_LT(result.count, 26) << "open-floor points dropped at 0.6";
    }
  }
}

// The loop asks every 0.1 s. Queries 0 to 5 bring the count to six, query 6 is refused and clears
// it, and query 7 is answered again with the count at 1.
TEST_F(PathTest, TheSeventhQuickQueryOfACharacterIsRefusedAndGetsANearbyPoint) {
  planRoom(0, plan(rows(10, 10), 0, 0, 0, 2.0f));
  Owner owner(0.4f);
  // The low 12 bits hold the count of quick queries and start at 0; the bits above are set so that
  // a write to the whole word would show.
  owner.ai.pathQueryWord = 0xABC000;
  // Just 0.1 s before the first query, so that one already counts as quick.
  owner.ai.lastPathTime = 4.9f;
  const xmathVector start{10, 0, 10};
  for (int i = 0; i < 8; ++i) {
    gWorldTime = 5.0f + 0.1f * float(i);
    query(0, start, 0, {18, 0, 17}, 0, &owner.object);
    ASSERT_GE(result.count, 1) << i;
    if (i == 6) {
      EXPECT_EQ(result.status, PATH_STATUS_NEARBY) << "refused";
      EXPECT_EQ(result.count, 1);
      // 5.5 is the time of query 5, the last one answered. Since a refusal doesn't move it, query
      // 7 at 5.7 is measured from there and still counts as quick.
      EXPECT_FLOAT_EQ(owner.ai.lastPathTime, 5.5f) << "a refusal keeps the time";
      EXPECT_EQ(owner.ai.pathQueryWord, 0xABC000u) << "the count starts again; the other bits stay";
      EXPECT_LE(std::fabs(result.points[0].position.x - start.x), 6.0f);
      EXPECT_LE(std::fabs(result.points[0].position.z - start.z), 6.0f);
    } else {
      EXPECT_EQ(result.status, PATH_STATUS_BUILT) << i;
      EXPECT_FLOAT_EQ(last().position.x, 18.0f) << i;
      EXPECT_FLOAT_EQ(owner.ai.lastPathTime, gWorldTime) << i;
    }
  }
  // The gap since 5.7 is over 14 s. The count stays at the 1 left by query 7: a slow query neither
  // adds to it nor clears it.
  gWorldTime = 20.0f;
  query(0, start, 0, {18, 0, 17}, 0, &owner.object);
  EXPECT_EQ(owner.ai.pathQueryWord & 0xFFF, 1u) << "a slow query is not counted, and only a refusal resets";
  EXPECT_FLOAT_EQ(owner.ai.lastPathTime, 20.0f);
}

// The status expected of a query, and a count of 1 where a nearby point stands in for the path or
// 0 where no points are left.
struct OffMeshCase {
  std::vector<std::string> plan;
  float side;
  xmathVector start, goal;
  int16_t startRoom, goalRoom;
  uint8_t status;
  int16_t count;
};

TEST_F(PathTest, QueriesOffTheMeshOrInRoomsNotBuiltGetTheirStatusAndANearbyPointWhenOneIsClear) {
  const std::vector<OffMeshCase> cases = {
      {rows(10, 10), 2.0f, {10, 0, 10}, {10, 0 - 50, 10}, 0, 0, PATH_STATUS_NEARBY, 1},
      {{"."}, 1.0f, {0.7f, 0, 0.3f}, {0.5f, -50, 0.5f}, 0, 0, PATH_STATUS_NO_GOAL, 0},
      {rows(10, 10), 2.0f, {10, -50, 10}, {10, 0, 10}, 0, 0, PATH_STATUS_NO_START, 0},
      {rows(10, 10), 2.0f, {10, 0, 10}, {10, 0, 10}, 0, -1, PATH_STATUS_NO_ROOM, 0},
      {rows(10, 10), 2.0f, {10, 0, 10}, {10, 0, 10}, 5, 0, PATH_STATUS_NO_ROOM, 0},
  };
  // A goal 50 below the floor finds no triangle. On the 20 by 20 floor a clear point near the
  // start replaces it; on the single cell of side 1 there is no room for one, so the original
  // failure status remains. A start off the mesh or a room not built gets no substitute.
  for (const OffMeshCase& c : cases) {
    restart();
    pathfindInit();
    planRoom(0, plan(c.plan, 0, 0, 0, c.side));
    result = {};
    // A value no case expects, so a query that returns without setting the status fails the check.
    result.status = 0xEE;
    pathfindFindPath(c.startRoom, nullptr, &c.start, c.goalRoom, nullptr, &c.goal, &result, nullptr, 0);
    EXPECT_EQ(result.status, c.status == PATH_STATUS_NEARBY ? c.status : c.status);
    EXPECT_EQ(result.count, c.count);
    if (c.count == 1) {
      const PATH_POINT& p = result.points[0];
      EXPECT_LE(std::fabs(p.position.x - c.start.x), 6.0f);
      EXPECT_LE(std::fabs(p.position.z - c.start.z), 6.0f);
      ASSERT_NE(p.triangle, nullptr) << "the walk's end triangle";
      EXPECT_LE(naviDistanceOutsideTriangle(p.triangle, p.position.x, p.position.z), 0.61f);
      // The height is taken from the triangle's plane at the chosen spot, not copied from the
      // start or the goal.
      EXPECT_FLOAT_EQ(p.position.y, naviGetTriangleHeight(p.triangle, p.position.x, p.position.z));
    } else {
      EXPECT_EQ(result.points, nullptr);
    }
  }
}

// Triangles are marked as reached by storing the number of the search, so old marks expire when
// the number goes up. After 0xFFFF it starts again at 1, and marks from the first search would
// look current unless every triangle is reset.
TEST_F(PathTest, AGenerationWrapResetsEveryTriangleAndTheSearchRunsNormally) {
  toollib::NaviMeshSpec spec;
  ROOM* r = planRoom(0, plan(rows(6, 6), 0, 0, 0, 2.0f), {}, &spec);
  // Every triangle looks reached by generation 1 long ago, closed, with a stale node.
  for (NAVI_TRIANGLE& t : naviRoomMesh(r)->triangles) {
    t.searchGeneration = 1;
    t.searchNode = 400;
    // With the open bit clear and generation 1 stored, each triangle would read as closed in the
    // coming search, and the search could not leave its start.
    t.roomWord &= ~NAVI_OPEN;
  }
  gPathGeneration = 0xFFFF;
  // Smoothing would reduce the clear diagonal to one point; without it the path shows that several
  // triangles were really searched.
  gPathState &= ~PATH_STATE_SMOOTH;
  query(0, {1, 0, 1}, 0, {11, 0, 11});
  EXPECT_EQ(gPathGeneration, 1);
  EXPECT_EQ(result.status, PATH_STATUS_BUILT);
  ASSERT_GT(result.count, 1);
  EXPECT_FLOAT_EQ(last().position.x, 11.0f);
  for (NAVI_TRIANGLE& t : naviRoomMesh(r)->triangles) EXPECT_LE(t.searchGeneration, 1);
}

TEST_F(PathTest, AnEmptyNodePoolLeavesTheTriangleUnreached) {
  toollib::NaviMeshSpec spec;
  // 16 by 15 cells make 480 triangles, more than the node pool holds, so some are left over once
  // the pool is used up.
  ROOM* r = planRoom(0, plan(rows(16, 15)), {}, &spec);
  std::vector<NAVI_TRIANGLE>& ts = naviRoomMesh(r)->triangles;
  ASSERT_GT(ts.size(), size_t(PATH_NODE_COUNT + 1));
  // A new generation makes every triangle count as unreached; the node reset then returns the
  // whole pool. Both are done by hand because no query runs here.
  ++gPathGeneration;
  gPathGoalPoint = {0, 0, 0};
  pathfindResetNodes();
  // A null neighbour opens a triangle the way a start is opened. Every success takes one node, so
  // the loop ends with the pool exactly empty.
  for (int32_t i = 0; i < PATH_NODE_COUNT; ++i) ASSERT_EQ(pathfindRelax(&ts[size_t(i)], nullptr, 0), 1);
  EXPECT_EQ(gPathOpenCount, PATH_NODE_COUNT);
  // A triangle reached from a neighbour with the pool empty.
  NAVI_TRIANGLE* x = nullptr;
  NAVI_TRIANGLE* from = nullptr;
  // Looks among the triangles that got no node for one with a neighbour to be reached from.
  for (size_t i = PATH_NODE_COUNT; i < ts.size() && !x; ++i)
    for (int e = 0; e < 3; ++e)
      if (ts[i].next[e]) {
        x = &ts[i], from = ts[i].next[e];
        break;
      }
  ASSERT_NE(x, nullptr);
  x->searchNode = 3;  // what an earlier search left
  const uint32_t word = x->roomWord;
  // The relax must fail before it touches the triangle. Marked as reached without a node of its
  // own, it would lead later calls to whatever searchNode still names.
  EXPECT_EQ(pathfindRelax(x, from, 1.0f), 0);
  EXPECT_NE(x->searchGeneration, gPathGeneration) << "not reached";
  EXPECT_EQ(x->roomWord, word) << "no open bit, no entry edge";
  const float g3 = gPathNodes[3].g;
  // Node 3 now belongs to another triangle, opened at cost 0. An arrival at -5 is cheaper, so if
  // the stale index were trusted this call would overwrite that node.
  EXPECT_EQ(pathfindRelax(x, from, -5.0f), 0) << "a cheaper arrival changes no node";
  EXPECT_EQ(gPathNodes[3].g, g3);
  EXPECT_EQ(gPathOpenCount, PATH_NODE_COUNT);
}

// Drives the relax step directly to check the order of the list: ascending keys, with a new node
// placed ahead of those equal to it.
TEST_F(PathTest, TheOpenListStaysSortedWithTheNewestFirstAmongEqualKeys) {
  toollib::NaviMeshSpec spec;
  ROOM* r = planRoom(0, plan(rows(4, 1)), {}, &spec);
  std::vector<NAVI_TRIANGLE>& ts = naviRoomMesh(r)->triangles;
  ++gPathGeneration;
  pathfindResetNodes();
  gPathGoalPoint = ts[0].centre;
  // Equal keys 0: each start-style node goes before the others.
  pathfindRelax(&ts[0], nullptr, 0);
  pathfindRelax(&ts[1], nullptr, 0);
  EXPECT_EQ(gPathOpenHead->triangle, &ts[1]);
  // Reached from a neighbour: key g + h; a cheaper arrival moves it towards the head.
  NAVI_TRIANGLE* a = &ts[2];
  NAVI_TRIANGLE* via = a->next[0] ? a->next[0] : (a->next[1] ? a->next[1] : a->next[2]);
  ASSERT_NE(via, nullptr);
  // Its cost of 50 plus a distance that can't be negative puts it behind the two nodes with key 0.
  pathfindRelax(a, via, 50.0f);
  PATH_NODE* tail = gPathOpenHead;
  while (tail->next) tail = tail->next;
  EXPECT_EQ(tail->triangle, a);
  EXPECT_TRUE(a->roomWord & NAVI_OPEN);
  EXPECT_EQ(pathfindRelax(a, via, 60.0f), 0) << "a dearer arrival changes nothing";
  // The return value 1 reports a change. A cost of -1000 outweighs any distance in this four-cell
  // strip, so the node has to be taken out of its place and put in again at the head.
  EXPECT_EQ(pathfindRelax(a, via, -1000.0f), 1);
  EXPECT_EQ(gPathOpenHead->triangle, a);
  for (PATH_NODE* n = gPathOpenHead; n && n->next; n = n->next) EXPECT_LE(n->key, n->next->key);
}

// The search steps from a to b over a's edge 1 but finds no edge of b leading back, and it gives
// up with its own status instead of building points from a broken chain.
TEST_F(PathTest, AOneSidedLinkAbortsTheSearch) {
  toollib::NaviMeshSpec spec;
  ROOM* r = planRoom(0, plan(rows(3, 1)), {}, &spec);
  NAVI_TRIANGLE* a = tri(r, spec.planTriangle(0, 0, 0));
  NAVI_TRIANGLE* b = tri(r, spec.planTriangle(1, 0, 1));
  ASSERT_EQ(a->next[1], b);
  b->next[2] = nullptr;  // b no longer links back to a
  // The edge code is changed along with the link, so b shows a plain wall there and just the two
  // triangles disagree.
  b->code[2] = int8_t(NAVI_EDGE_WALL);
  const xmathVector from{0.8f, 0, 0.2f}, to{2.5f, 0, 0.5f};
  result = {};
  // The mesh search is called directly, because a full query could put a nearby point in place of
  // the failure and hide the status.
  EXPECT_EQ(pathfindSearchMesh(a, &from, tri(r, spec.planTriangle(2, 0, 0)), &to, &result), 0);
  EXPECT_EQ(result.status, PATH_STATUS_ABORTED);
  EXPECT_TRUE(gPathState & PATH_STATE_ABORT);
  EXPECT_EQ(result.points, nullptr);
}

TEST_F(PathTest, AnLShapedRoomGivesAShortPathWhoseLegsAreAllClear) {
  lShapedRoom();
  const xmathVector start{0.5f, 0, 2.0f}, goal{8.0f, 0, 9.5f};
  query(0, start, 0, goal);
  ASSERT_GT(result.count, 1);
  EXPECT_EQ(result.status, PATH_STATUS_BUILT);
  EXPECT_LE(result.count, 4) << "smoothing leaves a few points";
  EXPECT_FLOAT_EQ(last().position.x, goal.x);
  EXPECT_FLOAT_EQ(last().position.z, goal.z);
  // The clearance test uses the shared path radius, so it is set to the width of a query without
  // an owner.
  gPathRadius = 0.6f;
  xmathVector a = start;
  NAVI_TRIANGLE* t = naviFindTriangleAtPoint(gRoomTable[0], &start, -1, 1, 0);
  for (int i = 0; i < result.count; ++i) {
    EXPECT_TRUE(clear(t, a, result.points[i].position)) << "leg " << i << " " << a.x << "," << a.z << " -> " << result.points[i].position.x << "," << result.points[i].position.z;
    a = result.points[i].position;
    // Each leg is walked from the triangle stored with the point it leaves, so a wrong triangle on
    // a point shows up as a blocked leg.
    t = result.points[i].triangle;
  }
}

struct PushCase {
  int column, row, half;
  xmathVector at;
  float dx, dz;
};

TEST_F(PathTest, APushedPointMovesByTheRadiusAlongEachDistinctWallNormalAroundIt) {
  for (PushCase c : {PushCase{1, 0, 0, {1.7f, 0, 0.1f}, 0, 0.6f}, PushCase{0, 0, 1, {0.1f, 0, 0.7f}, 0.6f, 0.6f}}) {
    restart();
    toollib::NaviMeshSpec spec;
    ROOM* r = planRoom(0, plan(rows(3, 2)), {}, &spec);
    NAVI_TRIANGLE* t = tri(r, spec.planTriangle(c.column, c.row, c.half));
    // Clears what a search would have left, so the entry edge reads as 0 in both cases.
    t->roomWord &= ~NAVI_ENTRY_EDGE_MASK;
    PATH_POINT pts[2];
    pts[0].position = c.at;
    pts[0].triangle = t;
    PATH_RESULT path;
    path.count = 1;
    path.points = pts;
    pathfindPushOutPoint(&path, 0, t, 0.6f);
    EXPECT_NEAR(pts[0].position.x, c.at.x + c.dx, 1e-5) << c.column;
    EXPECT_NEAR(pts[0].position.z, c.at.z + c.dz, 1e-5) << c.column;
    EXPECT_EQ(pts[0].position.y, c.at.y);
    // The points are a local array, so the path lets go of them before it is destroyed.
    path.points = nullptr;
  }
}

TEST_F(PathTest, SevenDistinctWallNormalsAroundAPointPushItByTheFirstSix) {
  // A fan of seven triangles around the origin; triangle 0 is the pushed one, its outer edge
  // leads to one more triangle outside. Triangles 3 and 5 are blocked, so their spokes count as
  // walls of 2 and 6.
  toollib::NaviMeshSpec spec;
  spec.vertices.push_back({0, 0, 0});
  const float step = 6.2831853f / 7;
  for (int k = 0; k < 7; ++k) {
    const float a = float(k) * step;
    spec.vertices.push_back({4 * std::cos(a), 0, 4 * std::sin(a)});
  }
  // The far corner of the eighth triangle: the outer edge of triangle 0 is about 3.6 from the
  // origin, and 7.2 puts this corner as far again beyond it.
  spec.vertices.push_back({7.2f * std::cos(step / 2), 0, 7.2f * std::sin(step / 2)});
  for (int k = 0; k < 7; ++k) {
    toollib::NaviTriangleSpec t;
    t.v[0] = 0;
    t.v[1] = uint16_t(1 + k);
    // The modulo closes the fan: triangle 6 runs from rim vertex 7 back to vertex 1.
    t.v[2] = uint16_t(1 + (k + 1) % 7);
    spec.triangles.push_back(t);
  }
  toollib::NaviTriangleSpec outer;
  outer.v[0] = 1;
  outer.v[1] = 8;
  outer.v[2] = 2;
  spec.triangles.push_back(outer);
  ROOM* r = meshRoom(0, spec);
  ASSERT_NE(r, nullptr);
  tri(r, 3)->flags |= NAVI_BLOCKED;
  tri(r, 5)->flags |= NAVI_BLOCKED;
  NAVI_TRIANGLE* t = tri(r, 0);
  int entry = -1;
  for (int e = 0; e < 3; ++e)
    if (t->next[e] == tri(r, 1)) entry = e;
  ASSERT_GE(entry, 0) << "the fan is linked";
  // The push also looks at the neighbours of the triangle behind the entry edge. Entering from
  // triangle 1 brings triangle 2 into the listing, with the two walls needed to reach seven.
  t->roomWord = (t->roomWord & ~NAVI_ENTRY_EDGE_MASK) | (uint32_t(entry) << NAVI_ENTRY_EDGE_SHIFT);
  // The walls around it, in the order they are collected, as an oracle.
  std::vector<std::pair<float, float>> walls;
  auto blocks = [](const NAVI_TRIANGLE* x, int e) {
    const NAVI_TRIANGLE* n = x->next[e];
    return !n || (n->flags & NAVI_BLOCKED_SET);
  };
  PATH_POINT pts[1];
  pts[0].position = t->centre;
  pts[0].triangle = t;
  PATH_RESULT path;
  path.count = 1;
  path.points = pts;
  // Count the distinct normals the listing sees, to be sure this fan has seven.
  std::vector<const NAVI_TRIANGLE*> listed = {t};
  auto add = [&](const NAVI_TRIANGLE* x) {
    // Blocked triangles are not listed themselves; they count as walls of the listed triangles
    // beside them.
    if (!x || (x->flags & NAVI_BLOCKED_SET)) return;
    for (const NAVI_TRIANGLE* y : listed)
      if (y == x) return;
    if (listed.size() < 7) listed.push_back(x);
  };
  for (int e = 0; e < 3; ++e) add(t->next[e]);
  for (int e = 0; e < 3; ++e) add(t->next[entry]->next[e]);
  for (const NAVI_TRIANGLE* x : listed)
    for (int e = 0; e < 3; ++e) {
      if (!blocks(x, e)) continue;
      const float nx = x->mesh->edgeNx(x, e), nz = x->mesh->edgeNz(x, e);
      bool seen = false;
      // Two normals are the same wall when both components differ by at most 0.1.
      for (auto& w : walls) seen |= std::fabs(w.first - nx) <= 0.1f && std::fabs(w.second - nz) <= 0.1f;
      if (!seen) walls.emplace_back(nx, nz);
    }
  // Triangle 1 gives its rim, 6 and 2 give a rim and a blocked spoke each, and the outer triangle
  // gives two edges: 1 + 2 + 2 + 2 = 7. Triangle 0 has no wall of its own.
  ASSERT_EQ(walls.size(), 7u) << "the fixture has seven distinct walls";
  float sx = 0, sz = 0;
  // The order matters as well as the number: the seventh wall found is the one left out, so the
  // oracle has to list triangles and edges in the same order as the push.
  for (size_t k = 0; k < 6; ++k) sx += walls[k].first, sz += walls[k].second;
  const xmathVector before = pts[0].position;
  pathfindPushOutPoint(&path, 0, t, 0.5f);
  EXPECT_NEAR(pts[0].position.x, before.x + 0.5f * sx, 1e-4);
  EXPECT_NEAR(pts[0].position.z, before.z + 0.5f * sz, 1e-4);
  path.points = nullptr;
}

// In the expected word, 0x8000 appears in each case that stops short. 0x20000000 joins it at an
// open edge and 0x80000000 at a refused step, while 0x40000000 reports marked floor and doesn't
// stop the walk.
struct WalkCase {
  const char* name;
  uint32_t flagsOfSecond;
  int32_t boundary;
  xmathVector from, to;
  int32_t ignoreSteps;
  int32_t reached;
  uint32_t bits;  // expected in the block word (bits 15-31)
};

TEST_F(PathTest, ThePlainFloorWalkStopsAtAnythingThatIsNotPlainFloor) {
  const std::vector<WalkCase> cases = {
      {"one triangle", 0, NAVI_EDGE_WALL, {0.8f, 0, 0.1f}, {0.9f, 0, 0.5f}, 0, 1, 0},
      {"across", 0, NAVI_EDGE_WALL, {0.8f, 0, 0.5f}, {1.5f, 0, 0.5f}, 0, 1, 0},
      {"into a wall", 0, NAVI_EDGE_WALL, {0.8f, 0, 0.5f}, {2.5f, 0, 0.5f}, 0, 0, 0x8000},
      {"open edge", 0, NAVI_EDGE_OPEN, {0.8f, 0, 0.5f}, {2.5f, 0, 0.5f}, 0, 0, 0x20008000},
      {"step refused", NAVI_STEP, NAVI_EDGE_WALL, {0.8f, 0, 0.5f}, {1.5f, 0, 0.5f}, 0, 0, 0x80008000},
      // Let in, a step is still floor of the blocked set: the walk stops on it, not refused.
      {"step let in", NAVI_STEP, NAVI_EDGE_WALL, {0.8f, 0, 0.5f}, {1.5f, 0, 0.5f}, 1, 0, 0x8000},
      {"marked floor", 0x40000000, NAVI_EDGE_WALL, {0.8f, 0, 0.5f}, {1.7f, 0, 0.5f}, 0, 1, 0x40000000},
  };
  for (const WalkCase& c : cases) {
    restart();
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({".."}));
    spec.boundaryCode = c.boundary;
    // Both halves of the second cell get the flags, so the walk meets them whichever half it
    // enters first.
    for (int h = 0; h < 2; ++h) spec.triangles[size_t(spec.planTriangle(1, 0, h))].flags |= c.flagsOfSecond;
    ROOM* r = meshRoom(0, spec);
    NAVI_TRIANGLE* t = naviFindTriangleAtPoint(r, &c.from, -1, 1, 0);
    ASSERT_NE(t, nullptr) << c.name;
    FLOOR_WALK_RESULT w;
    // Starts with every bit set: the walk must clear the upper bits it doesn't report and leave
    // the low 15 as they were.
    w.blockWord = 0xFFFFFFFF;
    pathfindWalkFloor(&w, t, &c.from, &c.to, nullptr, 1, c.ignoreSteps);
    EXPECT_EQ(w.reached, c.reached) << c.name;
    EXPECT_EQ(w.blockWord & 0xFFFF8000u, c.bits) << c.name;
    EXPECT_EQ(w.blockWord & 0x7FFF, 0x7FFFu) << c.name << ": the low bits stay";
    if (c.reached) {
      ASSERT_NE(w.endTriangle, nullptr);
      EXPECT_TRUE(naviPointInTriangle(w.endTriangle, c.to.x, c.to.z)) << c.name;
      if (std::string(c.name) == "one triangle") {
        EXPECT_EQ(w.endTriangle, t);
      }
    }
    // At an open edge the walk also reports where it left the floor: going along z = 0.5 towards x
    // = 2.5, it crosses the boundary at (2, 0.5).
    if (c.bits & 0x20000000) {
      EXPECT_NEAR(w.crossingX, 2.0f, 1e-5) << c.name;
      EXPECT_NEAR(w.crossingZ, 0.5f, 1e-5) << c.name;
      EXPECT_GE(w.exitEdge, 0);
      EXPECT_FLOAT_EQ(w.end.x, 2.0f);
    }
  }
}

// No search takes place: the single point keeps the target's own height and has no triangle, so
// readers of such a path have to accept a null one.
TEST_F(PathTest, ADirectPathIsOnePointAtTheTargetAndKeepsTheFlags) {
  result.pathFlags = PATH_DETOUR;
  const xmathVector from{1, 2, 3}, to{4, 5, 6};
  EXPECT_EQ(pathfindSetDirectPath(&result, &from, &to), 1);
  EXPECT_EQ(result.count, 1);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.pathFlags, PATH_DETOUR);
  EXPECT_EQ(result.points[0].triangle, nullptr);
  EXPECT_FLOAT_EQ(result.points[0].position.y, 5.0f);
  EXPECT_FLOAT_EQ(result.start.z, 3.0f);
  pathfindFreePath(&result);
  EXPECT_EQ(result.points, nullptr);
  EXPECT_EQ(result.count, 0);
}

// Without the hole the start (2, 2) walks clear to (6, 2) and the point (4, 4) goes. With it, that
// line runs along the hole's edge at z = 2, a body 0.6 wide to each side doesn't fit, and (4, 4)
// stays.
struct PullCase {
  bool holeBeforeSecond;  // no floor between the start and the second point
  std::vector<float> xs;  // the points' x after the pull
};

TEST_F(PathTest, TheStringPullDropsThePointsBetweenAnAnchorAndTheFurthestPointItWalksClearTo) {
  for (const PullCase& c : {PullCase{false, {6, 8, 10}}, PullCase{true, {4, 6, 8, 10}}}) {
    restart();
    pathfindInit();
    std::vector<std::string> p = rows(8, 4);
    if (c.holeBeforeSecond) p[1][2] = '#';  // the cell x 4..6, z 2..4
    ROOM* room = planRoom(0, plan(p, 0, 0, 0, 2.0f));
    gPathRadius = 0.6f;
    const xmathVector start{2, 0, 2};
    // The points zigzag between z 4 and z 2, so dropping one really straightens the path.
    const float xs[4] = {4, 6, 8, 10}, zs[4] = {4, 2, 4, 2};
    PATH_POINT pts[10];
    for (int i = 0; i < 4; ++i) {
      pts[i].position = {xs[i], 0, zs[i]};
      pts[i].triangle = naviFindTriangleAtPoint(room, &pts[i].position, -1, 1, 0);
      ASSERT_NE(pts[i].triangle, nullptr);
    }
    PATH_RESULT path;
    path.points = pts;
    path.count = 4;
    pathfindPullString(&start, naviFindTriangleAtPoint(room, &start, -1, 1, 0), &path);
    ASSERT_EQ(size_t(path.count), c.xs.size()) << c.holeBeforeSecond;
    for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_FLOAT_EQ(pts[i].position.x, c.xs[i]) << i;
    path.points = nullptr;
  }
}

// Seen from x = 12, portal 2 is 8 away and portal 0 is 12 away. The first call takes 2; the second
// passes over 2 as the last one taken and returns 0.
TEST_F(PathTest, TheRecentPortalIsTheNearestOfTheRingNewestFirstSkippingMarkedAndLastTakenPortals) {
  PORTAL portals[5];
  for (int i = 0; i < 5; ++i) {
    portals[i].rooms[0] = 3;
    portals[i].rooms[1] = 4;
    portals[i].centre = {float(i) * 10, 0, 0};
  }
  portals[1].type = 1;       // marked: never taken
  portals[3].rooms[0] = 7;   // not of room 3 or 4
  portals[3].rooms[1] = 8;
  SCENE_OBJECT scene{};
  xmathMatrix m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
  m.m[12] = 12;  // portal 1 (x 10) lies nearest but is marked; portal 2 (x 20) comes next
  scene.placement[0] = scene.placement[1] = m;
  Owner followed(0.4f);
  followed.object.sceneObject = &scene;
  AI_DATA& ai = followed.ai;
  // Ring, oldest to newest: 0, 2, 1, 3, then an empty slot stops the walk before 4.
  ai.recentPortals[20] = &portals[4];
  // Slot 21 stays empty and is the gap that ends the walk back through the ring; portal 4 in slot
  // 20 lies behind it.
  ai.recentPortals[22] = &portals[0];
  ai.recentPortals[23] = &portals[2];
  ai.recentPortals[0] = &portals[1];
  ai.recentPortals[1] = &portals[3];
  // The index names the slot to be written next, so the newest entry is in slot 1 and the walk
  // goes 1, 0, 23, 22, wrapping at the start of the array.
  ai.recentPortalWrite = 2;
  EXPECT_EQ(pathfindPickRecentPortal(&followed.object, 3), &portals[2]);
  EXPECT_EQ(ai.lastRoutePortal, &portals[2]);
  EXPECT_EQ(pathfindPickRecentPortal(&followed.object, 4), &portals[0]) << "the last one taken is passed over";
  ai.lastRoutePortal = &portals[0];
  // None of the portals borders room 5. Finding nothing also clears the last one taken, so no
  // portal is passed over next time.
  EXPECT_EQ(pathfindPickRecentPortal(&followed.object, 5), nullptr);
  EXPECT_EQ(ai.lastRoutePortal, nullptr);
  followed.object.sceneObject = nullptr;
  // Clearing the memories of every live character.
  gLevelObjectList = &followed.object;
  followed.object.next = nullptr;
  pathfindClearPortalMemories();
  // The list head points at a local object and must not outlive this test.
  gLevelObjectList = nullptr;
  for (PORTAL* p : ai.recentPortals) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(ai.recentPortalWrite, 0);
}

TEST_F(PathTest, TheLookAheadReachesNoFurtherThanTheFirstCandidateEighteenAwayAndCachesWhatItMeasures) {
  ROOM* room = planRoom(0, plan(rows(32, 8)));
  gPathRadius = 0.6f;
  // The pass takes its first anchor from these shared values, which a query would normally have
  // set.
  gPathStartPos = {0.5f, 0, 4};
  gPathStartTriangle = naviFindTriangleAtPoint(room, &gPathStartPos, -1, 1, 0);
  PATH_POINT pts[21];
  PATH_RESULT path;
  path.points = pts;
  path.count = 15;
  for (int i = 0; i < 15; ++i) {
    pts[i].position = {2.0f * float(i) + 2, 0, 4};
    pts[i].triangle = naviFindTriangleAtPoint(room, &pts[i].position, -1, 1, 0);
  }
  pathfindSmoothPass(&path, 0);
  // From the start the distances run 1.5, 3.5, ...: the tenth point (x 20) is the first 18 or more
  // away; from there the last point is within reach.
  ASSERT_EQ(path.count, 2);
  EXPECT_FLOAT_EQ(pts[0].position.x, 20.0f);
  EXPECT_FLOAT_EQ(pts[1].position.x, 30.0f);
  // The 2.0 is the distance from x = 20 to the old next point at 22. The cached length stays with
  // the point although its next point is now at x = 30.
  EXPECT_FLOAT_EQ(pts[0].legLength, 2.0f) << "measured from the anchor and kept";
  path.points = nullptr;
}

// The first leg ends 0.3 from the wall z = 0, closer than the radius of 0.6, so its point is
// pushed. The second point, at z = 1, has a full unit to both walls.
TEST_F(PathTest, ThePushOutPassPushesPointsWhoseLegRunsIntoAWallAndMeasuresTheLegs) {
  ROOM* room = planRoom(0, plan(rows(10, 2)));
  for (NAVI_TRIANGLE& t : naviRoomMesh(room)->triangles) {
    // Flag 0x400 asks for points on the triangle to be pushed off walls; setting it everywhere
    // leaves the decision to the clearance of the leg.
    t.flags |= 0x400;
    t.roomWord &= ~NAVI_ENTRY_EDGE_MASK;
  }
  gPathRadius = 0.6f;
  gPathStartPos = {0.5f, 0, 1};
  gPathStartTriangle = naviFindTriangleAtPoint(room, &gPathStartPos, -1, 1, 0);
  PATH_POINT pts[8];
  PATH_RESULT path;
  path.points = pts;
  path.count = 2;
  pts[0].position = {3.6f, 0, 0.3f};
  pts[1].position = {6, 0, 1};
  for (int i = 0; i < 2; ++i) pts[i].triangle = naviFindTriangleAtPoint(room, &pts[i].position, -1, 1, 0);
  pathfindPushOutPass(&path);
  EXPECT_FLOAT_EQ(pts[0].position.x, 3.6f);
  EXPECT_NEAR(pts[0].position.z, 0.9f, 1e-6) << "off the wall at z = 0 by the radius";
  EXPECT_FLOAT_EQ(pts[1].position.z, 1.0f) << "a clear leg leaves its point";
  // The length is taken after the push: from (3.6, 0.9) to (6, 1) the differences are 2.4 and 0.1.
  // Measured before it, the second would be 0.7.
  EXPECT_NEAR(pts[0].legLength, std::sqrt(2.4f * 2.4f + 0.1f * 0.1f), 1e-5);
  path.points = nullptr;
}

TEST_F(TwoRoomPathTest, AFailedPortalRouteFallsBackToTheMeshSearchWhosePathIsNoPortalRoute) {
  build();
  // The same 68 units that took the portal route above; without a triangle on either side the
  // route has nowhere to lead, which forces the mesh search.
  for (PORTAL_SIDE& s : portal->side) s.sideTriangle = nullptr;
  query(0, {2, 0, 0}, 1, {70, 0, 0});
  ASSERT_GT(result.count, 0);
  EXPECT_EQ(result.status, PATH_STATUS_BUILT);
  EXPECT_FALSE(result.pathFlags & PATH_PORTAL_ROUTE) << "the points lead towards the goal";
  EXPECT_TRUE(result.pathFlags & PATH_CUT) << "34 triangles are cut to 26 points";
}

// The request functions: a character's path to an object or a point replaces his path and
// hands his route-follow record to it; a direct request takes one point; no target, or only
// the nearby point, gives none.
TEST_F(PathTest, RequestsToAnObjectOrAPointHandTheRouteRecordToThePath) {
  ROOM* room = planRoom(0, plan(std::vector<std::string>(10, std::string(10, '.')), 0, 0, 0, 1.0f));
  ASSERT_NE(room, nullptr);
  LEVEL_OBJECT walker, target;
  SCENE_OBJECT walkerObject, targetObject;
  AI_DATA ai;
  walker.ai = &ai;
  walker.sceneObject = &walkerObject, target.sceneObject = &targetObject;
  auto put = [&](LEVEL_OBJECT& o, float x, float z) {
    // Both placement buffers get the position, so it doesn't matter which one a query reads.
    for (xmathMatrix& m : o.sceneObject->placement) {
      xmathIdentityMatrix(&m);
      m.m[12] = x, m.m[14] = z;
    }
    o.sceneObject->room = 0;
    const xmathVector p{x, 0, z};
    o.floor = naviEnsureTriangle(nullptr, room, &p);
  };
  put(walker, 1.5f, 1.5f);
  put(target, 8.5f, 7.5f);
  ASSERT_NE(walker.floor, nullptr);
  ASSERT_NE(target.floor, nullptr);
  ROUTE_FOLLOW& rf = ai.routeFollow;
  uint8_t route[8] = {};

  EXPECT_EQ(pathfindPathToObject(&walker, nullptr, &rf), 0) << "no target";
  // The record is given a route and an assignment index beforehand, so the reset to no route below
  // can be seen to happen.
  rf.route = route;
  rf.assignmentIndex = 2;
  ASSERT_EQ(pathfindPathToObject(&walker, &target, &rf), 1);
  EXPECT_EQ(rf.route, nullptr);
  EXPECT_EQ(rf.assignmentIndex, 0xFF);
  EXPECT_EQ(rf.routeState, -1);
  EXPECT_EQ(rf.goalObject, &target);
  EXPECT_EQ(rf.goalTriangle, target.floor);
  EXPECT_EQ(rf.goalRoom, 0);
  ASSERT_GT(ai.path.count, 0);
  EXPECT_FLOAT_EQ(ai.path.points[ai.path.count - 1].position.x, 8.5f);
  EXPECT_FLOAT_EQ(ai.path.points[ai.path.count - 1].position.z, 7.5f);

  // Asked for directly (state-flag bit 16): one point at the target, and the bit is spent.
  walker.stateFlags |= 1u << 16;
  // The target is 7 by 6 units away; the single point comes from skipping the search. The request
  // bit has to be used up, or later requests would go direct as well.
  ASSERT_EQ(pathfindPathToObject(&walker, &target, &rf), 1);
  EXPECT_EQ(ai.path.count, 1);
  EXPECT_EQ(walker.stateFlags & (1u << 16), 0u);

  // To a point: no goal triangle and no goal object.
  const xmathVector point{5.5f, 0, 2.5f};
  ASSERT_EQ(pathfindPathToPoint(&walker, &point, 0, &rf), 1);
  EXPECT_EQ(rf.goalObject, nullptr);
  // The caller gave no triangle and none is filled in; the goal is known by its position and room.
  EXPECT_EQ(rf.goalTriangle, nullptr);
  EXPECT_FLOAT_EQ(rf.goalPos.x, 5.5f);

  // A goal room that is not built leaves only the random nearby point: no path taken, the
  // record stuck.
  gWorldTime += 10;
  // Cleared first, so the 1 checked below can come from this failed request alone.
  rf.stuck = 0;
  EXPECT_EQ(pathfindPathToPoint(&walker, &point, 7, &rf), 0);
  // The path does hold the nearby point, yet the request returns 0, so a caller has to go by the
  // return value and not by whether points exist.
  EXPECT_EQ(ai.path.status, PATH_STATUS_NEARBY);
  EXPECT_EQ(rf.stuck, 1);
  pathfindFreePath(&ai.path);
}
