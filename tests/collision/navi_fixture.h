#pragma once
// Rooms with navigation meshes made from floor plans by our writer.
#include <string>

#include "collision/navi.h"
#include "collision/room_fixture.h"
#include "naviwriter.h"

namespace navi_test {

class NaviTest : public room_test::RoomTest {
 protected:
  // Builds room id from a floor plan (and extra room data), answering the room.
  ROOM* planRoom(int id, const toollib::NaviFloorPlan& plan, toollib::RoomModelSpec spec = {},
                 toollib::NaviMeshSpec* out = nullptr) {
    toollib::NaviMeshSpec mesh = toollib::naviFromFloorPlan(plan);
    if (out) *out = mesh;
    return meshRoom(id, mesh, spec);
  }
  ROOM* meshRoom(int id, const toollib::NaviMeshSpec& mesh, toollib::RoomModelSpec spec = {}) {
    spec.navi = mesh;
    if (spec.meshMax.x < spec.meshMin.x) spec.meshMin = {-100, -100, -100}, spec.meshMax = {100, 100, 100};
    const std::string name = "navroom" + std::to_string(id);
    roomModel(name, spec);
    return roomCreate(&scene, name.c_str(), 0, id);
  }
  // Starts again with no rooms and no models (for tables of whole levels).
  void restart() {
    TearDown();
    models.clear();
    SetUp();
  }
  static NAVI_TRIANGLE* tri(ROOM* room, int32_t index) { return &naviRoomMesh(room)->triangles[size_t(index)]; }
};

inline toollib::NaviFloorPlan plan(std::vector<std::string> rows, float x0 = 0, float z0 = 0, float y0 = 0,
                                   float side = 1.0f) {
  toollib::NaviFloorPlan p;
  p.rows = std::move(rows);
  p.x0 = x0, p.z0 = z0, p.y0 = y0, p.side = side;
  return p;
}

}  // namespace navi_test
