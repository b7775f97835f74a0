#pragma once
// One room 0 whose navigation mesh is written by our writer from a floor plan, read back and
// prepared, for the benchmarks that walk, locate and search on a mesh.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "naviwriter.h"

namespace bench_support {

// A square floor plan of side cells with every cell where (7 r + 3 c) mod 11 is 0 left out, and
// whatever else `out` says; cells 2 across.
template <typename Out>
toollib::NaviMeshSpec holedFloor(int side, Out out) {
  toollib::NaviFloorPlan plan;
  for (int r = 0; r < side; ++r) {
    std::string row(size_t(side), '.');
    for (int c = 0; c < side; ++c)
      if ((r * 7 + c * 3) % 11 == 0 || out(r, c)) row[size_t(c)] = '#';
    plan.rows.push_back(row);
  }
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan);
  spec.cellSize = 2.0f;
  return spec;
}
inline toollib::NaviMeshSpec holedFloor(int side) {
  return holedFloor(side, [](int, int) { return false; });
}
// The holed plan with a wall along every eighth row, open at every twelfth cell: searches
// across it bend through the openings.
inline toollib::NaviMeshSpec walledFloor(int side) {
  return holedFloor(side, [](int r, int c) { return r % 8 == 4 && c % 12 != 0; });
}

// Gives every triangle of a spec the crossing costs of the distances between its edges'
// midpoints (cost 0: edges 0 and 1, 1: edges 1 and 2, 2: edges 2 and 0), in place of the
// writer's unit costs.
inline toollib::NaviMeshSpec withMidpointCosts(toollib::NaviMeshSpec spec) {
  for (toollib::NaviTriangleSpec& t : spec.triangles) {
    xmathVector mid[3];
    for (int e = 0; e < 3; ++e) {
      const xmathVector& a = spec.vertices[t.v[e]];
      const xmathVector& b = spec.vertices[t.v[(e + 1) % 3]];
      mid[e] = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    }
    for (int e = 0; e < 3; ++e) {
      const xmathVector& a = mid[e];
      const xmathVector& b = mid[(e + 1) % 3];
      t.edgeCosts[e] = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
  }
  return spec;
}

struct MeshLevel {
  toollib::NaviMeshSpec spec;
  std::shared_ptr<NAVI_MESH> mesh = std::make_shared<NAVI_MESH>();
  ROOM_MODEL model;
  ROOM room;

  explicit MeshLevel(toollib::NaviMeshSpec s) : spec(std::move(s)) {
    const std::vector<uint8_t> bytes = toollib::naviMeshBytes(spec);
    std::string error;
    naviMeshParse(bytes.data(), bytes.size(), mesh.get(), &error);
    roomInit();
    model.navi = mesh;
    room.id = 0;
    room.data = &model;
    gRoomTable[0] = &room;
    gRoomCount = 1;
    naviPrepareRoomMesh(mesh.get(), 0);
  }
  ~MeshLevel() {
    gRoomTable[0] = nullptr;
    gRoomCount = 0;
  }
};

}  // namespace bench_support
