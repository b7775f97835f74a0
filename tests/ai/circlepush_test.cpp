// The circle push over navigation meshes of our writer's floor plans: a circle inside a wall
// edge is pushed out along its normal, near a convex corner away from the corner point; the walk
// crosses linked edges, stops at its visit cap and the query puts the object back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/circlepush.h"
#include "collision/navi_fixture.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/object.h"

using navi_test::plan;

namespace {
class CirclePush : public navi_test::NaviTest {
 protected:
  // A level object standing at the point in room 0 with the given radius (its circle is twice
  // that), its floor found there.
  LEVEL_OBJECT* stander(xmathVector at, float radius) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, at.x, at.y, at.z);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, nullptr, &m, 0, 0, 0);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    o->radius = radius;
    EXPECT_NE(o->floor, nullptr);
    return o;
  }
  static xmathVector now(const LEVEL_OBJECT* o) {
    const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
    return {m.m[12], m.m[13], m.m[14]};
  }
};

// A circle of radius r whose centre lies d < r inside a wall edge moves 1.01 x (r - d) along the
// edge's normal; one already clear stays. An object that sticks to the floor is left to the
// navigation's walk.
TEST_F(CirclePush, ACircleInsideAWallEdgeMovesOutByOnePointZeroOneTimesTheOverlap) {
  ASSERT_NE(planRoom(0, plan({"....", "....", "...."})), nullptr);
  struct Case {
    xmathVector at;
    float radius;  // the object's; the circle is twice it
    xmathVector want;
  };
  for (Case c : {Case{{1.5f, 0, 0.1f}, 0.15f, {1.5f, 0, 0.1f + 1.01f * 0.2f}},    // the z = 0 wall
                 Case{{3.8f, 0, 1.5f}, 0.2f, {3.8f - 1.01f * 0.2f, 0, 1.5f}},    // the x = 4 wall
                 Case{{2.0f, 0, 1.5f}, 0.2f, {2.0f, 0, 1.5f}}}) {                // clear of the walls
    LEVEL_OBJECT* o = stander(c.at, c.radius);
    ASSERT_NE(o, nullptr);
    circlePushObject(o, 0);
    EXPECT_EQ(now(o).z, c.at.z) << "it follows the floor";
    xmathVector p = now(o);
    EXPECT_EQ(circlePushPoint(o, o->floor, 2 * c.radius, &p), c.want.z != c.at.z || c.want.x != c.at.x);
    EXPECT_NEAR(p.x, c.want.x, 1e-5f) << c.at.x << " " << c.at.z;
    EXPECT_NEAR(p.z, c.want.z, 1e-5f) << c.at.x << " " << c.at.z;
    EXPECT_EQ(p.y, c.at.y);
    levelObjectDestroy(o);
  }
}

// Near a convex corner of the walls (the floor plan's missing cell) the circle moves straight
// away from the corner point, reached by the walk over the linked triangles around it.
TEST_F(CirclePush, NearAConvexCornerTheCircleMovesAwayFromTheCornerPoint) {
  ASSERT_NE(planRoom(0, plan({"...", "..#", "..."})), nullptr);
  LEVEL_OBJECT* o = stander({1.9f, 0, 0.9f}, 0.15f);
  ASSERT_NE(o, nullptr);
  xmathVector p = now(o);
  EXPECT_EQ(circlePushPoint(o, o->floor, 0.3f, &p), 1);
  // The corner (2, 1) lies 0.1 x sqrt(2) from the centre along (1, 1).
  const float l = 0.1f * std::sqrt(2.0f), step = 1.01f * (0.3f - l) / std::sqrt(2.0f);
  EXPECT_NEAR(p.x, 1.9f - step, 1e-5f);
  EXPECT_NEAR(p.z, 0.9f - step, 1e-5f);
  EXPECT_GT(circlePushLastVisits(), 2) << "the walk crossed into the neighbouring triangles";
}

// The walk stops at its visit cap with the debug line (a floor whose edges are ledges: nothing
// pushes, every triangle under the circle is walked); the query answers how far the circle would
// go and puts the object back where it was.
TEST_F(CirclePush, TheWalkStopsAtItsCapAndTheQueryPutsTheObjectBack) {
  toollib::NaviMeshSpec ledges = toollib::naviFromFloorPlan(plan(std::vector<std::string>(12, std::string(12, '.'))));
  ledges.boundaryCode = NAVI_EDGE_LEDGE;  // 288 triangles
  ASSERT_NE(meshRoom(0, ledges), nullptr);
  LEVEL_OBJECT* o = stander({6.0f, 0, 6.0f}, 0.3f);
  ASSERT_NE(o, nullptr);
  std::memset(gDebugText, 0, sizeof gDebugText);
  xmathVector p = now(o);
  EXPECT_EQ(circlePushPoint(o, o->floor, 40.0f, &p), 0);
  EXPECT_EQ(circlePushLastVisits(), CIRCLE_PUSH_MAX_VISITS);
  EXPECT_STREQ(gDebugText, "circle_push: Too many visits\n");
  levelObjectDestroy(o);

  restart();
  ASSERT_NE(planRoom(0, plan(std::vector<std::string>(4, std::string(12, '.')))), nullptr);
  o = stander({6.0f, 0, 0.2f}, 0.3f);
  ASSERT_NE(o, nullptr);
  float distance = -1;
  EXPECT_EQ(circlePushQuery(o, 0.6f, &distance), 1);
  EXPECT_NEAR(distance, 1.01f * 0.4f, 1e-5f);
  EXPECT_FLOAT_EQ(now(o).z, 0.2f) << "put back";
  EXPECT_EQ(circlePushQuery(o, 0.1f, &distance), 0);
  EXPECT_EQ(distance, 0.0f);
}

}  // namespace
