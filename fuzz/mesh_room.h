#pragma once
// What the fuzz targets over navigation meshes share: a fixed pseudo-random sequence (so every
// run of an input is the same), and room 0 holding a mesh body the validator accepted, which
// the room table forgets again when the holder goes.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"

namespace fuzz_support {

struct Sequence {
  uint32_t state = 1;
  float next01() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  }
};

struct MeshRoom {
  std::shared_ptr<NAVI_MESH> mesh = std::make_shared<NAVI_MESH>();
  ROOM_MODEL model;
  ROOM* room = nullptr;

  // Reads the body; an accepted one becomes room 0's mesh (not yet prepared).
  bool accept(const uint8_t* data, size_t size) {
    std::string error;
    if (!naviMeshParse(data, size, mesh.get(), &error)) return false;
    roomInit();
    model.navi = mesh;
    room = new ROOM();
    room->id = 0;
    room->data = &model;
    gRoomTable[0] = room;
    gRoomCount = 1;
    return true;
  }
  // Prepares the mesh and runs the room's pass over its triangles (failed checks may throw).
  void prepare() {
    naviPrepareRoomMesh(mesh.get(), 0);
    naviRoomBuildPass(room);
  }
  // The box of the mesh's vertices; 20 across round the origin when it has none.
  void bounds(xmathVector* lo, xmathVector* hi) const {
    *lo = {-10, -10, -10}, *hi = {10, 10, 10};
    if (mesh->vertices.empty()) return;
    *lo = *hi = mesh->vertices[0];
    for (const xmathVector& v : mesh->vertices) {
      *lo = {std::fmin(lo->x, v.x), std::fmin(lo->y, v.y), std::fmin(lo->z, v.z)};
      *hi = {std::fmax(hi->x, v.x), std::fmax(hi->y, v.y), std::fmax(hi->z, v.z)};
    }
  }
  ~MeshRoom() {
    if (!room) return;
    gRoomTable[0] = nullptr;
    gRoomCount = 0;
    delete room;
  }
};

}  // namespace fuzz_support
