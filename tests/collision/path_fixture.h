#pragma once
// Rooms with navigation meshes for path queries.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/navi_fixture.h"
#include "collision/pathfind.h"
#include "collision/pathfindneeds.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

namespace path_test {

// A boxed level object: a box half across and height tall standing around its placement, on a
// model whose collision box the object tests read.
struct Box {
  LEVEL_OBJECT object;
  SCENE_OBJECT scene{};
  MODEL model;
  float half = 1.0f;
};

class PathTest : public navi_test::NaviTest {
 protected:
  void SetUp() override {
    NaviTest::SetUp();
    gWorldTime = 0;
    gPathState = 0;
    pathfindInit();
  }
  void TearDown() override {
    for (auto& b : boxes) {
      if (ROOM* r = roomGet(b->scene.room)) r->objectCount = 0;
      collisionDefDetach(&b->model);
    }
    boxes.clear();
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
    markWallTriangles(room);
    return room;
  }
  // As the mesh data marks them, the triangles with a corner on a wall (an edge with no
  // neighbour) want their points pushed off it. Run after stitching, so that the edges opened to
  // a portal count as floor.
  static void markWallTriangles(ROOM* room) {
    std::vector<bool> wallVertex(naviRoomMesh(room)->vertices.size());
    for (NAVI_TRIANGLE& t : naviRoomMesh(room)->triangles)
      for (int e = 0; e < 3; ++e)
        if (!t.next[e]) wallVertex[t.vertexIndex[e]] = wallVertex[t.vertexIndex[(e + 1) % 3]] = true;
    for (NAVI_TRIANGLE& t : naviRoomMesh(room)->triangles)
      for (int c = 0; c < 3; ++c)
        if (wallVertex[t.vertexIndex[c]]) t.flags |= 0x400;
  }
  // Opens a floor plan's cells along a wall to a portal between z0 and z1: the east edges of its
  // last column (east) or the west edges of its first column become portal edges of portal-side
  // triangles, which the level group's stitching links to the room beyond.
  static void openToPortal(toollib::NaviMeshSpec& mesh, const toollib::NaviFloorPlan& p, bool east, float z0,
                           float z1) {
    const int32_t column = east ? mesh.planColumns - 1 : 0;
    for (int32_t row = 0; row < int32_t(p.rows.size()); ++row) {
      const float z = p.z0 + (float(row) + 0.5f) * p.side;
      const int32_t t = mesh.planTriangle(column, row, east ? 0 : 1);
      if (z < z0 || z > z1 || t < 0) continue;
      mesh.triangles[size_t(t)].neighbour[east ? 1 : 2] = NAVI_EDGE_PORTAL;
      mesh.triangles[size_t(t)].flags |= NAVI_PORTAL_SIDE;
    }
  }

  // A boxed level object standing on the floor (see Box), listed in its room.
  Box* placeBox(int16_t room, float x, float z, float half, float height = 1.0f) {
    boxes.push_back(std::make_unique<Box>());
    Box* b = boxes.back().get();
    b->half = half;
    xmathMatrix m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
    m.m[12] = x, m.m[14] = z;
    b->scene.placement[0] = b->scene.placement[1] = m;
    b->object.sceneObject = &b->scene;
    b->object.collideClass = 2;  // one of the kinds a detour goes round
    COLLISION_DEF def;
    def.type = 0;
    def.min = {-half, 0, -half}, def.max = {half, height, half};
    def.sphereCentre = {0, height * 0.5f, 0};
    def.sphereRadius = std::sqrt(2 * half * half + height * height * 0.25f);
    collisionDefAttach(&b->model, def);
    b->scene.model = &b->model;
    b->scene.room = room;
    ROOM* r = roomGet(room);
    r->objects[r->objectCount++] = &b->object;
    return b;
  }
  std::vector<std::unique_ptr<Box>> boxes;

  PATH_RESULT result;
};

}  // namespace path_test
