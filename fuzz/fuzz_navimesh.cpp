// Feeds navigation mesh bodies through the mesh and face validator; a body it accepts is
// prepared as room 0's mesh, then 100 points are located on it, 100 walks are taken over it
// and 100 segments are tested against its faces and handrails and swept by ellipsoids; 50 circles are pushed
// out of its walls; its zone boxes gather their
// triangles and its destructible floor groups break. The points come from the
// body's own bounds and a fixed sequence, so every run of an input is the same.
#include <cmath>
#include <memory>
#include <string>

#include "ai/circlepush.h"
#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/navimove.h"
#include "collision/room.h"
#include "collision/roommodel.h"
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
  try {
    held.prepare();
    xmathVector lo, hi;
    held.bounds(&lo, &hi);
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
      // An ellipsoid swept along the same segment: it stops within the movement.
      const xmathVector move{q.x - p.x, q.y - p.y, q.z - p.z};
      const xmathVector radii{0.1f + next01(), 0.1f + next01(), 0.1f + next01()};
      const COLLISION_SWEEP* sweep = collisionSweepEllipsoid(0, &p, &move, &radii);
      if (sweep->collided && !(sweep->contactDistance >= 0)) __builtin_trap();
    }
    // The circle push from points of the body and random radii: each walk ends within its
    // visit cap, and the point moves only in x and z.
    for (int i = 0; i < 50; ++i) {
      const xmathVector p = point();
      NAVI_TRIANGLE* t = naviFindNearestTriangle(mesh.get(), &p, 1e30f);
      if (!t) continue;
      xmathVector at = p;
      circlePushPoint(nullptr, t, 0.05f + 4.0f * next01(), &at);
      if (circlePushLastVisits() > CIRCLE_PUSH_MAX_VISITS || at.y != p.y) __builtin_trap();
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
  return 0;
}
