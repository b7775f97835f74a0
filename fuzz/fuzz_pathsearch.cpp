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
#include "mesh_room.h"
#include "level/levelobj.h"

namespace {
fuzz_support::Sequence gSequence;
float next01() { return gSequence.next01(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  fuzz_support::MeshRoom held;
  if (!held.accept(data, size)) return 0;
  const std::shared_ptr<NAVI_MESH>& mesh = held.mesh;
  ROOM* room = held.room;
  gSequence = {};
  gWorldTime = 0;
  pathfindInit();
  LEVEL_OBJECT owner;
  AI_DATA ai;
  ai.pushRadius = 0.8f;
  owner.ai = &ai;
  PATH_RESULT result;
  try {
    held.prepare();
    xmathVector lo, hi;
    held.bounds(&lo, &hi);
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
  return 0;
}
