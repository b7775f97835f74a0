// Feeds navigation mesh bodies through the mesh and face validator; a body it accepts is
// prepared as room 0's mesh, then 100 points are located on it, 100 walks are taken over it
// and 100 segments are tested against its faces and handrails; its zone boxes gather their
// triangles and its destructible floor groups break. The points come from the
// body's own bounds and a fixed sequence, so every run of an input is the same.
#include <cmath>
#include <memory>
#include <string>

#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/navimove.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "fuzz_support.h"
#include "level/levelobj.h"

namespace {
uint32_t gState = 1;
float next01() {
  gState = gState * 1664525u + 1013904223u;
  return float(gState >> 8) / float(1u << 24);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  auto mesh = std::make_shared<NAVI_MESH>();
  std::string error;
  if (!naviMeshParse(data, size, mesh.get(), &error)) return 0;
  roomInit();
  ROOM_MODEL model;
  model.navi = mesh;
  ROOM* room = new ROOM();
  room->id = 0;
  room->data = &model;
  gRoomTable[0] = room;
  gRoomCount = 1;
  gState = 1;
  try {
    naviPrepareRoomMesh(mesh.get(), 0);
    naviRoomBuildPass(room);
    xmathVector lo{-10, -10, -10}, hi{10, 10, 10};
    if (!mesh->vertices.empty()) {
      lo = hi = mesh->vertices[0];
      for (const xmathVector& v : mesh->vertices) {
        lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
        hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
      }
    }
    auto point = [&] {
      return xmathVector{lo.x + (hi.x - lo.x) * next01(), lo.y + (hi.y - lo.y) * next01(), lo.z + (hi.z - lo.z) * next01()};
    };
    LEVEL_OBJECT mover;
    for (int i = 0; i < 100; ++i) {
      const xmathVector p = point();
      NAVI_TRIANGLE* t = naviFindTriangleAtPoint(room, &p, p.y - 5.0f, p.y + 5.0f, 0);
      if (!t) t = naviFindNearestTriangle(mesh.get(), &p, 1e30f);
      if (!t) continue;
      naviGetTriangleHeight(t, p.x, p.z);
      const xmathVector q = point();
      xmathVector end = q;
      mover.topHeight = mover.baseHeight = p.y;
      naviWalkObject(&mover, t, &p, &end, 0);
      const FACE_SET& set = i % 2 || mesh->handrails.empty() ? mesh->faces : mesh->handrails[size_t(i) % mesh->handrails.size()];
      collisionSegmentVsFaces(nullptr, 0, &set, 0, &p, &q, i % 3 == 0, i % 4 == 0);
    }
    // The zone boxes around which the climb gathers its triangles, then every destructible
    // floor group the body names breaks.
    for (const NAVI_ZONE& z : mesh->zones) {
      NAVI_TRIANGLE_LIST list;
      const xmathVector box[2] = {z.min, z.max};
      naviGatherTrianglesInBox(room, box, &list, 1.0f);
    }
    for (const NAVI_TRIANGLE& t : mesh->triangles) naviBreakDestructibleFloor(room, naviDestructibleGroup(&t), -1);
  } catch (const fuzz_support::Refused&) {
  }
  gRoomTable[0] = nullptr;
  gRoomCount = 0;
  delete room;
  return 0;
}
