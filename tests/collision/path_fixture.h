#pragma once
// Rooms with navigation meshes for path queries.
#include <cmath>

#include "ai/ai.h"
#include "collision/navi.h"
#include "collision/navi_fixture.h"
#include "collision/pathfind.h"
#include "collision/pathfindneeds.h"
#include "core/gamestate.h"

namespace path_test {

class PathTest : public navi_test::NaviTest {
 protected:
  void SetUp() override {
    NaviTest::SetUp();
    gWorldTime = 0;
    gPathState = 0;
    pathfindInit();
  }
  void TearDown() override {
    pathfindFreePath(&result);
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
