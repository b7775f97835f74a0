// Detours of a built path around boxed level objects standing in the room (each on a model whose
// collision box the object tests read): a blocked first leg walked around the near face's corner,
// a blocked last leg stopping short, a blocked middle leg marking the path.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "collision/collide.h"
#include "collision/path_fixture.h"
#include "collision/room.h"
#include "level/levelobj.h"
#include "render/object.h"

using namespace path_test;
using navi_test::plan;

namespace {

// The boxes standing on the floor, one unit tall, for the oracle.
std::vector<Box*> gBoxes;

std::vector<std::string> rows20() { return std::vector<std::string>(20, std::string(20, '.')); }

Box* boxOf(const SCENE_OBJECT* so) {
  for (Box* b : gBoxes)
    if (&b->scene == so) return b;
  return nullptr;
}

// The tests' own oracle: the box of a placed object grown by the margin, and the nearest box a
// segment meets.
int32_t boxOracle(SCENE_OBJECT* so, float margin, float box[6], int32_t) {
  const Box* b = boxOf(so);
  const float h = b ? b->half : 0.0f;
  const float lo[3] = {-h, 0, -h}, hi[3] = {h, 1, h};
  for (int k = 0; k < 3; ++k) box[k] = lo[k] - margin, box[k + 3] = hi[k] + margin;
  return 1;
}

const LOS_OBJECT_HIT* hitOracle(LEVEL_OBJECT* ignore, int32_t roomId, const xmathVector* from, const xmathVector* to,
                                 uint32_t, float thickness) {
  static LOS_OBJECT_HIT best;
  best = {};
  best.firstRoom = best.lastRoom = int16_t(roomId);
  for (Box* b : gBoxes) {
    if (&b->object == ignore) continue;
    float box[6];
    boxOracle(&b->scene, thickness, box, 0);
    const xmathVector lo{box[0], box[1], box[2]}, hi{box[3], box[4], box[5]};
    xmathVector p, n;
    if (!collisionSegmentVsBox(to, from, &lo, &hi, &b->scene.placement[0], &p, &n)) continue;
    const float d = std::sqrt((p.x - from->x) * (p.x - from->x) + (p.z - from->z) * (p.z - from->z));
    if (best.hit && d >= best.distance) continue;
    best.hit = 1;
    best.part = int16_t(gCollisionBoxAxis);
    best.point = p;
    best.normal = n;
    best.object = &b->object;
    best.distance = d;
  }
  return &best;
}

class DetourTest : public PathTest {
 protected:
  void TearDown() override {
    gBoxes.clear();
    PathTest::TearDown();
  }
  Box* place(float x, float z, float half) {
    Box* b = placeBox(0, x, z, half);
    gBoxes.push_back(b);
    return b;
  }
  // No leg from the start through the points passes through a box (a graze allowed).
  void expectLegsClearOfBoxes(const xmathVector& start) {
    xmathVector a = start;
    for (int i = 0; i < result.count; ++i) {
      const xmathVector& b = result.points[i].position;
      EXPECT_FALSE(hitOracle(nullptr, 0, &a, &b, 6, gPathRadius - 0.1f)->hit) << "leg " << i;
      a = b;
    }
  }
};

}  // namespace

TEST_F(DetourTest, ABlockedFirstLegGoesByTheNearFacesCornerAndAlongTheSideWithoutMarkingThePath) {
  planRoom(0, plan(rows20(), 0, 0, 0, 1.0f));
  place(10, 10, 1.0f);
  const xmathVector start{4, 0, 10}, goal{16, 0, 10};
  query(0, start, 0, goal);
  EXPECT_EQ(result.status, PATH_STATUS_BUILT);
  ASSERT_EQ(result.count, 3) << "C, D, G";
  EXPECT_NEAR(result.points[0].position.x, 8.4f, 1e-4);
  EXPECT_NEAR(result.points[0].position.z, 8.3f, 1e-4);
  EXPECT_NEAR(result.points[1].position.x, 11.6f, 1e-4);
  EXPECT_NEAR(result.points[1].position.z, 8.3f, 1e-4);
  EXPECT_FLOAT_EQ(last().position.x, goal.x);
  EXPECT_FLOAT_EQ(last().position.z, goal.z);
  EXPECT_FALSE(result.pathFlags & PATH_DETOUR) << "the first leg leaves the mark clear";
  for (int i = 0; i < result.count; ++i) EXPECT_NE(result.points[i].triangle, nullptr);
  expectLegsClearOfBoxes(start);
}

TEST_F(DetourTest, ABlockedLastLegThatCanStopShortMovesItsPointBackByTheRadius) {
  planRoom(0, plan(rows20(), 0, 0, 0, 1.0f));
  place(10, 10, 1.0f);
  query(0, {4, 0, 10}, 0, {8.8f, 0, 10});
  EXPECT_EQ(result.status, PATH_STATUS_BUILT);
  ASSERT_EQ(result.count, 1);
  EXPECT_NEAR(result.points[0].position.x, 8.8f - 0.6f, 1e-4);
  EXPECT_FLOAT_EQ(result.points[0].position.z, 10.0f);
}

TEST_F(DetourTest, ABlockedMiddleLegIsDetouredAndMarksThePath) {
  lShapedRoom();
  // Without the box the path runs (5.5, 2.9), (7.1, 4.0), (8, 9.5); the box stands on its last leg.
  place(7.9f, 7.0f, 0.2f);
  const xmathVector start{0.5f, 0, 2.0f};
  query(0, start, 0, {8.0f, 0, 9.5f});
  EXPECT_EQ(result.status, PATH_STATUS_BUILT);
  ASSERT_GT(result.count, 2);
  EXPECT_TRUE(result.pathFlags & PATH_DETOUR);
  expectLegsClearOfBoxes(start);
}

TEST_F(DetourTest, ABoxAcrossTheWholeCorridorLeavesNoDetourAndTheNearbyPointStandsIn) {
  planRoom(0, plan(std::vector<std::string>(4, std::string(20, '.')), 0, 0, 0, 1.0f));
  place(10, 2, 2.5f);
  const xmathVector start{4, 0, 2};
  query(0, start, 0, {16, 0, 2});
  EXPECT_EQ(result.status, PATH_STATUS_NEARBY) << "the detour failed the path";
  ASSERT_EQ(result.count, 1);
  EXPECT_LE(std::fabs(result.points[0].position.x - start.x), 6.0f);
  // The same build without the nearby point: the detour's failure frees the points.
  gPathRadius = 0.6f;
  gPathStartPos = start;
  gPathStartRoom = 0;
  NAVI_TRIANGLE* a = naviFindTriangleAtPoint(gRoomTable[0], &start, -1, 1, 0);
  const xmathVector goal{16, 0, 2};
  NAVI_TRIANGLE* b = naviFindTriangleAtPoint(gRoomTable[0], &goal, -1, 1, 0);
  gPathStartTriangle = a;
  pathfindFreePath(&result);
  result = {};
  EXPECT_EQ(pathfindSearchMesh(a, &start, b, &goal, &result), 0);
  EXPECT_EQ(result.status, PATH_STATUS_NO_DETOUR);
  EXPECT_EQ(result.points, nullptr);
}
