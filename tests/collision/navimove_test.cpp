// Walking moves across the navigation mesh: slides along walls, ledges and drops, open and
// portal edges, the probe walk's damping and the per-frame tracking.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/statehooks.h"
#include "collision/collide.h"
#include "collision/navi_fixture.h"
#include "collision/navimove.h"
#include "collision/navineeds.h"
#include "collision/portal.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/object.h"

using navi_test::plan;

namespace {
class WalkTest : public navi_test::NaviTest {
 protected:
  void TearDown() override {
    gPlayerLevelObject = nullptr;
    NaviTest::TearDown();
  }
  // A level object standing at the point in room 0, its floor found there.
  LEVEL_OBJECT* stander(xmathVector at) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, at.x, at.y, at.z);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, nullptr, &m, 0, 0, 0);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    o->topHeight = o->baseHeight = at.y;
    o->radius = 0.2f;
    EXPECT_NE(o->floor, nullptr);
    return o;
  }
  static void moveTo(LEVEL_OBJECT* o, float x, float z) {
    xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer];
    m.m[12] = x, m.m[14] = z;
  }
  static xmathVector now(const LEVEL_OBJECT* o) {
    const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer];
    return {m.m[12], m.m[13], m.m[14]};
  }
};

// A control state whose first flag word has bit 16: ledges are walls.
const CONTROL_STATE kCareful = {"careful", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x10000};
}  // namespace

TEST_F(WalkTest, AMoveIntoAWallKeepsItsPartAlongTheWallAndEndsInsideByAThousandth) {
  ASSERT_NE(planRoom(0, plan({"...."})), nullptr);
  LEVEL_OBJECT* o = stander({1.5f, 0, 0.5f});
  struct Case {
    xmathVector from, to;
    float x, z;
  };
  // Along the wall at z = 0 (its normal +z) and the one at x = 4 (normal -x).
  for (Case c : {Case{{1.5f, 0, 0.5f}, {1.8f, 0, -0.3f}, 1.8f, 0.001f},
                 Case{{3.5f, 0, 0.5f}, {4.5f, 0, 0.7f}, 3.999f, 0.7f},
                 Case{{0.5f, 0, 0.5f}, {2.7f, 0, 0.5f}, 2.7f, 0.5f}}) {
    NAVI_TRIANGLE* start = naviFindTriangleAtPoint(roomGet(0), &c.from, -1, 1, 0);
    xmathVector end = c.to;
    NAVI_TRIANGLE* t = naviWalkObject(o, start, &c.from, &end, 0);
    EXPECT_NEAR(end.x, c.x, 1e-4f) << c.to.x << " " << c.to.z;
    EXPECT_NEAR(end.z, c.z, 1e-4f) << c.to.x << " " << c.to.z;
    NAVI_TRIANGLE* at = naviFindTriangleAtPoint(roomGet(0), &end, -1, 1, 0);
    EXPECT_EQ(t, at) << t->index << " " << (at ? at->index : -1) << " start " << start->index;
  }
  EXPECT_TRUE(o->worldFlags & 0x10) << "bumped a wall";
}

TEST_F(WalkTest, LedgesAreWallsForCarefulCharactersAndDropsForThePlayer) {
  toollib::NaviMeshSpec spec;
  toollib::NaviFloorPlan p = plan({"20", "2#"});
  spec = toollib::naviFromFloorPlan(p);
  spec.boundaryCode = NAVI_EDGE_LEDGE;
  ASSERT_NE(meshRoom(0, spec), nullptr);
  LEVEL_OBJECT* o = stander({0.5f, 2, 0.5f});
  AI_DATA ai;
  ai.currentState = &kCareful;
  const xmathVector from{0.5f, 2, 0.5f};
  NAVI_TRIANGLE* upper = o->floor;
  ASSERT_EQ(upper, tri(roomGet(0), spec.planTriangle(0, 0, 0)));
  struct Case {
    const char* who;
    bool player, careful;
    int32_t drop;
    xmathVector to;
    float x;
    int32_t lands;  // -1 stays on upper, else the plan triangle (column, 0, half 0)
    bool lost;
  };
  const Case cases[] = {
      {"careful character slides", false, true, 1, {1.7f, 2, 0.3f}, 0.999f, -1, false},
      {"no drop allowed: unchanged", true, false, 0, {1.7f, 2, 0.3f}, 1.7f, -1, false},
      {"the player drops to the floor below", true, false, 1, {1.7f, 2, 0.3f}, 1.7f, 1, false},
      {"nothing below: stops flagged", true, false, 1, {0.5f, 2, -0.5f}, 0.5f, -1, true},
  };
  for (const Case& c : cases) {
    o->ai = c.careful ? &ai : nullptr;
    gPlayerLevelObject = c.player ? o : nullptr;
    o->flags &= ~0x20u;
    xmathVector end = c.to;
    NAVI_TRIANGLE* t = naviWalkObject(o, upper, &from, &end, c.drop);
    EXPECT_NEAR(end.x, c.x, 1e-4f) << c.who;
    if (c.lands < 0) {
      EXPECT_EQ(t, upper) << c.who;
    } else {
      EXPECT_EQ(t, tri(roomGet(0), spec.planTriangle(c.lands, 0, 0))) << c.who;
    }
    EXPECT_EQ(bool(o->flags & 0x20), c.lost) << c.who;
  }
  o->ai = nullptr;
}

TEST_F(WalkTest, OpenEdgesAreSteppedOverAndUnstitchedPortalEdgesStopTheWalk) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({".."}));
  const int32_t a = spec.planTriangle(0, 0, 0), b = spec.planTriangle(1, 0, 1);
  spec.triangles[size_t(a)].neighbour[1] = NAVI_EDGE_OPEN;
  spec.triangles[size_t(b)].neighbour[2] = NAVI_EDGE_OPEN;
  spec.triangles[size_t(a)].neighbour[0] = NAVI_EDGE_PORTAL;
  ROOM* r = meshRoom(0, spec);
  LEVEL_OBJECT* o = stander({0.8f, 0, 0.3f});
  ASSERT_EQ(o->floor, tri(r, a));
  const xmathVector from{0.8f, 0, 0.3f};
  xmathVector end{1.4f, 0, 0.3f};
  EXPECT_EQ(naviWalkObject(o, tri(r, a), &from, &end, 0), tri(r, b)) << "over the open edge";
  xmathVector down{0.8f, 0, -0.3f};
  EXPECT_EQ(naviWalkObject(o, tri(r, a), &from, &down, 0), tri(r, a));
  EXPECT_TRUE(o->flags & 0x100) << "find the floor again";
  EXPECT_FLOAT_EQ(down.z, -0.3f);
}

TEST_F(WalkTest, AFloorFoundOnlyThroughAPortalBelowIsReportedAndKeepsTheFirstTriangle) {
  // The upper floor's edges are ledges; a horizontal portal lies under it, the floor below it.
  toollib::RoomModelSpec upper, lower;
  upper.portals.push_back(toollib::portalQuad({0, -0.5f, 0}, {1, -0.5f, 0}, {1, -0.5f, 1}, {0, -0.5f, 1}, {0, 1, 0}));
  lower.portals.push_back(toollib::portalQuad({0, -0.5f, 0}, {1, -0.5f, 0}, {1, -0.5f, 1}, {0, -0.5f, 1}, {0, -1, 0}));
  toollib::NaviMeshSpec top = toollib::naviFromFloorPlan(plan({"."}));
  top.boundaryCode = NAVI_EDGE_LEDGE;
  ASSERT_NE(meshRoom(0, top, upper), nullptr);
  ASSERT_NE(planRoom(1, plan({"."}, 0, 0, -3), lower), nullptr);
  LEVEL_OBJECT* o = stander({0.5f, 0, 0.5f});
  gPlayerLevelObject = o;
  const xmathVector from{0.5f, 0, 0.5f};
  xmathVector end{1.5f, 0, 0.5f};
  gDebugText[0] = 0;
  NAVI_TRIANGLE* first = o->floor;
  EXPECT_EQ(naviWalkObject(o, first, &from, &end, 1), first);
  EXPECT_NE(std::string(gDebugText).find("cptr=0 Navi Prob"), std::string::npos) << gDebugText;
  EXPECT_NE(naviFindFloorBelowThroughPortal(o), nullptr);
  EXPECT_FLOAT_EQ(end.x, 1.5f);
}

TEST_F(WalkTest, TheProbeWalkDampsANonPlayersCorrection) {
  // A move of 1.0 from z 0.5 into the wall at z = 0. Each walk that stops 0.001 inside the wall
  // takes its cut from the centre target: the centre's 0.501, and 0.701 for each probe 0.2
  // ahead. The new position lies 0.45 of the way from the old one to the target. Unseen and
  // far from the player, only the centre walks.
  struct Case {
    uint8_t seen;
    float target;
  };
  for (Case c : {Case{1, -0.5f + 0.501f + 3 * 0.701f}, Case{0, -0.5f + 0.501f}}) {
    restart();
    ASSERT_NE(planRoom(0, plan({"...."})), nullptr);
    roomGet(0)->sceneObject->seenByCameras = c.seen;
    LEVEL_OBJECT* o = stander({1.5f, 0, 0.5f});
    o->linkWord |= 0x1;
    moveTo(o, 1.5f, -0.5f);
    naviMoveObjectOnMesh(o);
    const xmathVector p = now(o);
    EXPECT_NEAR(p.x, 1.5f, 1e-4f);
    EXPECT_NEAR(p.z, 0.5f + (c.target - 0.5f) * 0.45f, 1e-3f) << int(c.seen);
  }
}

TEST_F(WalkTest, TrackingMovesFloorsSkipsHeightOnlyMovesAndReportsAMissingMesh) {
  toollib::NaviMeshSpec spec;
  ASSERT_NE(planRoom(0, plan({"...."}), {}, &spec), nullptr);
  LEVEL_OBJECT* o = stander({0.5f, 0, 0.5f});
  moveTo(o, 2.7f, 0.3f);
  naviUpdateObjectOnMesh(o);
  EXPECT_TRUE(o->flags & 0x80);
  const xmathVector at = now(o);
  EXPECT_EQ(o->floor, naviFindTriangleAtPoint(roomGet(0), &at, -1, 1, 0));
  NAVI_TRIANGLE* before = o->floor;
  o->sceneObject->placement[gMatrixBuffer] = o->sceneObject->placement[gPrevMatrixBuffer];
  o->topHeight = 0.5f;  // only the height changed
  naviUpdateObjectOnMesh(o);
  EXPECT_TRUE(o->flags & 0x80);
  EXPECT_EQ(o->floor, before);
  o->topHeight = o->baseHeight;
  naviUpdateObjectOnMesh(o);
  EXPECT_FALSE(o->flags & 0x80);
  // In a room without a mesh there is no floor to be found.
  restart();
  roomModel("bare", {});
  ASSERT_NE(roomCreate(&scene, "bare", 0, 0), nullptr);
  xmathMatrix m;
  xmathTranslationMatrix(&m, 0, 0, 0);
  LEVEL_OBJECT* lost = levelObjectCreate(&scene, nullptr, &m, 0, 0, 0);
  ASSERT_NE(lost, nullptr);
  gDebugText[0] = 0;
  naviUpdateObjectOnMesh(lost);
  EXPECT_NE(std::string(gDebugText).find("Navi Mesh Problem"), std::string::npos);
}

TEST_F(WalkTest, KeepingAnObjectOnItsTriangleSlidesItBackInside) {
  toollib::NaviMeshSpec spec;
  ROOM* r = planRoom(0, plan({".."}), {}, &spec);
  LEVEL_OBJECT* o = stander({0.5f, 0, 0.5f});
  NAVI_TRIANGLE* t = tri(r, spec.planTriangle(0, 0, 1));
  moveTo(o, 0.3f, 1.4f);  // beyond z = 1
  naviKeepObjectOnTriangle(o, t);
  EXPECT_NEAR(now(o).z, 0.999f, 1e-4f);
  EXPECT_EQ(naviPointInTriangle(t, now(o).x, now(o).z), 1);
}

TEST_F(WalkTest, TheRecentPortalRingSkipsRepeatsAndHoldsTwentyFour) {
  LEVEL_OBJECT o;
  AI_DATA ai;
  o.ai = &ai;
  PORTAL p[30];
  naviRecordRecentPortal(&o, &p[0]);
  naviRecordRecentPortal(&o, &p[0]);
  EXPECT_EQ(ai.recentPortalCount, 1);
  for (int i = 1; i < 30; ++i) naviRecordRecentPortal(&o, &p[i]);
  EXPECT_EQ(ai.recentPortalCount, 24);
  EXPECT_EQ(ai.recentPortals[(ai.recentPortalWrite + 23) % 24], &p[29]);
}

// The triangle beyond an open edge: the plain floor walk stops on the open edge and says through
// which edge; the step over it finds the floor beyond, or nothing when the walk met no open edge
// or no floor lies beyond.
TEST_F(WalkTest, TheTriangleBeyondAnOpenEdgeTheWalkStoppedAt) {
  // Two cells side by side, the edge x = 1 between them open from both sides; the first cell's
  // lower half also has an open edge along z = 0 with no floor beyond, and a wall along x = 0.
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({".."}));
  const int32_t a = spec.planTriangle(0, 0, 0), b = spec.planTriangle(1, 0, 1);
  spec.triangles[size_t(a)].neighbour[1] = NAVI_EDGE_OPEN;
  spec.triangles[size_t(b)].neighbour[2] = NAVI_EDGE_OPEN;
  spec.triangles[size_t(a)].neighbour[0] = NAVI_EDGE_OPEN;
  ROOM* r = meshRoom(0, spec);
  LEVEL_OBJECT* o = stander({0.8f, 0, 0.3f});
  ASSERT_EQ(o->floor, tri(r, a));
  struct Case {
    const char* what;
    xmathVector to;
    int32_t want;  // triangle index, -1 null
  };
  const Case cases[] = {
      {"stopped on the open edge x = 1", {1.4f, 0, 0.3f}, b},
      {"reached its end", {0.9f, 0, 0.2f}, -1},
      {"open edge with no floor beyond", {0.8f, 0, -0.4f}, -1},
  };
  const xmathVector from{0.8f, 0, 0.3f};
  for (const Case& k : cases) {
    NAVI_TRIANGLE* got = naviFindTriangleBeyondOpenEdge(o, &from, &k.to, tri(r, a));
    EXPECT_EQ(got, k.want < 0 ? nullptr : tri(r, k.want)) << k.what;
  }
  // A wall stops the walk: nothing beyond. The cell's upper half has the wall x = 0.
  const xmathVector inUpper{0.2f, 0, 0.7f}, pastWall{-0.4f, 0, 0.7f};
  EXPECT_EQ(naviFindTriangleBeyondOpenEdge(o, &inUpper, &pastWall, tri(r, spec.planTriangle(0, 0, 1))), nullptr);
  EXPECT_EQ(naviFindTriangleBeyondOpenEdge(o, &from, &cases[0].to, nullptr), nullptr);
}
