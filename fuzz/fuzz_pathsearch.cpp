// Feeds navigation mesh bodies through the mesh and face validator; a body it accepts is
// prepared as room 0's mesh and 40 path queries are run over it between points drawn from the
// body's own bounds by a fixed sequence (short and long searches, with and without a character
// of a wide radius), then 40 plain floor walks. Every query must end and read nothing outside
// the mesh.
#include <cmath>
#include <memory>
#include <string>

#include "ai/ai.h"
#include "ai/statehooks.h"
#include "collision/navi.h"
#include "collision/pathfind.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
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
  gWorldTime = 0;
  pathfindInit();
  LEVEL_OBJECT owner;
  AI_DATA ai;
  ai.pushRadius = 0.8f;
  owner.ai = &ai;
  PATH_RESULT result;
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
    for (int i = 0; i < 40; ++i) {
      const xmathVector a = point(), b = point();
      gWorldTime += 0.5f;
      gPathOwner = i % 3 == 0 ? &owner : nullptr;
      pathfindFindPath(0, nullptr, &a, 0, nullptr, &b, &result, nullptr, i % 2);
      for (int k = 0; k < result.count; ++k) {
        const PATH_POINT& p = result.points[k];
        if (p.triangle) naviGetTriangleHeight(p.triangle, p.position.x, p.position.z);
      }
      pathfindFreePath(&result);
    }
    for (int i = 0; i < 40 && mesh->triangleCount() > 0; ++i) {
      NAVI_TRIANGLE* t = &mesh->triangles[size_t(next01() * float(mesh->triangleCount())) % mesh->triangles.size()];
      const xmathVector b = point();
      FLOOR_WALK_RESULT w;
      pathfindWalkFloor(&w, t, &t->centre, &b, nullptr, i % 2, i % 3 == 0);
    }
  } catch (const fuzz_support::Refused&) {
  }
  pathfindFreePath(&result);
  gPathOwner = nullptr;
  gPathSearchRunning = 0;
  owner.ai = nullptr;
  gRoomTable[0] = nullptr;
  gRoomCount = 0;
  delete room;
  return 0;
}
