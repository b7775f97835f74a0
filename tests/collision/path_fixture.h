#pragma once
// Rooms with navigation meshes for path queries, and a wide walk (two side lines of the plain
// floor walk, as the floor-height module walks a body) standing in for that module's walk.
#include <cmath>

#include "ai/ai.h"
#include "collision/navi.h"
#include "collision/navi_fixture.h"
#include "collision/pathfind.h"
#include "collision/pathfindneeds.h"
#include "core/gamestate.h"

namespace path_test {

inline bool walkBlocked(const FLOOR_WALK_RESULT* r) { return !r->reached || (r->blockWord & 0x3F8000); }

inline void wideWalk(FLOOR_WALK_RESULT* r, NAVI_TRIANGLE* t, const xmathVector* from, const xmathVector* to, float hw) {
  xmathVector dir{to->x - from->x, to->y - from->y, to->z - from->z};
  const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  r->length = l;
  if (l > 0) dir = {dir.x / l, dir.y / l, dir.z / l};
  const xmathVector side{-dir.z * hw, 0, dir.x * hw};
  for (int k = 0; k < 2; ++k) {
    const float sg = k == 0 ? 1.0f : -1.0f;
    const xmathVector s{from->x + sg * side.x, from->y, from->z + sg * side.z};
    const xmathVector e{to->x + sg * side.x, to->y, to->z + sg * side.z};
    NAVI_TRIANGLE* st = t;
    if (!naviPointInTriangle(t, s.x, s.z)) {
      pathfindWalkFloor(r, t, from, &s, nullptr, 0, 0);
      if (walkBlocked(r)) return;
      st = r->endTriangle;
    }
    pathfindWalkFloor(r, st, &s, &e, l > 0 ? &dir : nullptr, 0, 0);
    if (k == 0 && walkBlocked(r)) return;
  }
}

class PathTest : public navi_test::NaviTest {
 protected:
  void SetUp() override {
    NaviTest::SetUp();
    gWorldTime = 0;
    gPathState = 0;
    pathfindInit();
    gPathWideWalkStandIn = wideWalk;
  }
  void TearDown() override {
    pathfindFreePath(&result);
    gPathWideWalkStandIn = nullptr;
    gPathOwner = nullptr;
    NaviTest::TearDown();
  }
  // A query from a to b in the rooms given, triangles located by the query.
  int32_t query(int16_t ra, xmathVector a, int16_t rb, xmathVector b, int32_t longSearch = 0,
                LEVEL_OBJECT* owner = nullptr) {
    pathfindFreePath(&result);
    result = {};
    gPathOwner = owner;
    return pathfindFindPath(ra, nullptr, &a, rb, nullptr, &b, &result, nullptr, longSearch);
  }
  // Whether a body of the query's half-width walks clear from a on triangle t to b.
  static bool clear(NAVI_TRIANGLE* t, const xmathVector& a, const xmathVector& b) {
    return pathfindMoveClear(t, &a, &b, nullptr, nullptr);
  }
  const PATH_POINT& last() const { return result.points[result.count - 1]; }

  PATH_RESULT result;
};

}  // namespace path_test
