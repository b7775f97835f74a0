// Zone boxes of a room's data: the first box an object's bone box overlaps, and the floor
// triangles gathered around a box.
#include <gtest/gtest.h>

#include "ai/ai.h"
#include "collision/navi_fixture.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace {
using navi_test::plan;

class AiZone : public navi_test::NaviTest {
 protected:
  ROOM* zoneRoom(std::vector<toollib::NaviZoneSpec> zones, const char* row = "......") {
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({row}));
    spec.zones = std::move(zones);
    return meshRoom(0, spec);
  }
  // A level object whose scene object has the bone box lo..hi.
  void box(xmathVector lo, xmathVector hi, bool valid = true) {
    bounds[0] = lo.x, bounds[1] = lo.y, bounds[2] = lo.z;
    bounds[4] = hi.x, bounds[5] = hi.y, bounds[6] = hi.z;
    so.bounds = bounds;
    so.flags = valid ? OBJECT_BOUNDS_VALID : 0;
    object.sceneObject = &so;
  }
  float bounds[8] = {};
  SCENE_OBJECT so;
  LEVEL_OBJECT object;
};

TEST_F(AiZone, TheFirstOverlappingBoxBoundsInclusive) {
  ROOM* r = zoneRoom({{{0, 0, 0}, {1, 2, 1}}, {{2, 0, 0}, {3, 2, 1}}, {{2.5f, 0, 0}, {4, 2, 1}}});
  ASSERT_NE(r, nullptr);
  const NAVI_MESH* m = naviRoomMesh(r);
  ASSERT_EQ(m->zones.size(), 3u);
  struct Case {
    xmathVector lo, hi;
    bool valid;
    int want;  // zone index, -1 none
  };
  const Case cases[] = {
      {{0.2f, 0, 0.2f}, {0.8f, 1.8f, 0.8f}, true, 0},
      {{1.2f, 0, 0.2f}, {1.8f, 1.8f, 0.8f}, true, -1},   // between the boxes
      {{1.5f, 0, 0.2f}, {2.0f, 1.8f, 0.8f}, true, 1},    // touching the second's side counts
      {{2.6f, 0, 0.2f}, {3.5f, 1.8f, 0.8f}, true, 1},    // in two: the first listed wins
      {{3.2f, 0, 0.2f}, {3.5f, 1.8f, 0.8f}, true, 2},
      {{0.2f, 2.5f, 0.2f}, {0.8f, 3.5f, 0.8f}, true, -1},  // above it
      {{0.2f, 0, 1.1f}, {0.8f, 1.8f, 1.5f}, true, -1},     // beside it in z
      {{0.2f, 0, 0.2f}, {0.8f, 1.8f, 0.8f}, false, -1},    // no valid bone box
  };
  for (const Case& k : cases) {
    box(k.lo, k.hi, k.valid);
    const NAVI_ZONE* z = aiFindRoomZoneAtObject(&object, r);
    if (k.want < 0) EXPECT_EQ(z, nullptr) << k.lo.x << " " << k.lo.y << " " << k.lo.z;
    else EXPECT_EQ(z, &m->zones[size_t(k.want)]) << k.lo.x << " " << k.lo.y << " " << k.lo.z;
  }
  box({0.2f, 0, 0.2f}, {0.8f, 1.8f, 0.8f});
  EXPECT_EQ(aiFindRoomZoneAtObject(&object, nullptr), nullptr);
  so.bounds = nullptr;
  EXPECT_EQ(aiFindRoomZoneAtObject(&object, r), nullptr);
}

TEST_F(AiZone, GatheredTrianglesLieWithinTheBoxGrownByOne) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"......"}));
  spec.zones = {{{2.2f, 0, 0.2f}, {2.8f, 1, 0.8f}}, {{2.2f, 3.5f, 0.2f}, {2.8f, 4, 0.8f}}};
  ROOM* r = meshRoom(0, spec);
  ASSERT_NE(r, nullptr);
  const NAVI_MESH* m = naviRoomMesh(r);
  aiGatherZoneTriangles(&m->zones[0], r);
  // Cells 1 to 3 reach into x 1.2..3.8; cells 0 and 4 stop short of it.
  std::vector<bool> listed(m->triangles.size());
  for (int i = 0; i < gZoneTriangles.count; ++i) listed[size_t(gZoneTriangles.triangles[i]->index)] = true;
  for (int c = 0; c < 6; ++c)
    for (int h = 0; h < 2; ++h) EXPECT_EQ(listed[size_t(spec.planTriangle(c, 0, h))], c >= 1 && c <= 3) << c << " " << h;
  // A box 3.5 above the floor leaves it out (grown, its bottom is still 2.5 up).
  aiGatherZoneTriangles(&m->zones[1], r);
  EXPECT_EQ(gZoneTriangles.count, 0);
  aiGatherZoneTriangles(&m->zones[0], nullptr);
  EXPECT_EQ(gZoneTriangles.count, 0);
}
}  // namespace
