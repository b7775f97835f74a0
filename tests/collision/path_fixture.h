#pragma once
// Rooms with navigation meshes for path queries.
#include <cmath>
#include <string>
#include <vector>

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
  // Room 0 as a corridor 4 wide along x, then up along z; as the mesh data marks them, the
  // triangles touching a wall want their points pushed off it.
  ROOM* lShapedRoom() {
    std::vector<std::string> p = {"..........", "..........", "..........", "..........",
                                  "######....", "######....", "######....", "######....",
                                  "######....", "######...."};
    ROOM* room = planRoom(0, navi_test::plan(p, 0, 0, 0, 1.0f));
    std::vector<bool> wallVertex(naviRoomMesh(room)->vertices.size());
    for (NAVI_TRIANGLE& t : naviRoomMesh(room)->triangles)
      for (int e = 0; e < 3; ++e)
        if (!t.next[e]) wallVertex[t.vertexIndex[e]] = wallVertex[t.vertexIndex[(e + 1) % 3]] = true;
    for (NAVI_TRIANGLE& t : naviRoomMesh(room)->triangles)
      for (int c = 0; c < 3; ++c)
        if (wallVertex[t.vertexIndex[c]]) t.flags |= 0x400;
    return room;
  }

  PATH_RESULT result;
};

}  // namespace path_test
