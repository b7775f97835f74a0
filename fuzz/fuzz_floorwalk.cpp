// Feeds the floor walks a fuzzed navigation mesh: the input's last 96 bytes are 24 raw floats
// (NaN, infinities and huge values come through as they are) and the rest a mesh body. A body
// the mesh validator accepts is prepared as room 0's mesh; then every form of the walk (the
// full walk with and without a room, the point form, the wide form in both modes and the
// walkable-segment check) runs between points from the raw floats and points inside the mesh's
// bounds. Every walk must end (the run's timeout catches one that does not) and answer a
// triangle of the mesh.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "ai/height.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "fuzz_support.h"
#include "mesh_room.h"
#include "level/levelobj.h"

namespace {
constexpr size_t kParamBytes = 96;
fuzz_support::Sequence gSequence;
float next01() { return gSequence.next01(); }
// A walk's end triangle must be one of the mesh's (or the null it started from).
void checkTriangle(const NAVI_MESH* mesh, const NAVI_TRIANGLE* t) {
  if (!t) return;
  if (t < mesh->triangles.data() || t >= mesh->triangles.data() + mesh->triangles.size()) __builtin_trap();
}
void checkResult(const NAVI_MESH* mesh, const FLOOR_WALK_RESULT& r) {
  if (r.reached != 0 && r.reached != 1) __builtin_trap();
  checkTriangle(mesh, r.endTriangle);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size < kParamBytes) return 0;
  float raw[kParamBytes / 4];
  std::memcpy(raw, data + size - kParamBytes, kParamBytes);
  fuzz_support::MeshRoom held;
  if (!held.accept(data, size - kParamBytes) || held.mesh->triangles.empty()) return 0;
  const std::shared_ptr<NAVI_MESH>& mesh = held.mesh;
  ROOM* room = held.room;
  gSequence = {};
  try {
    held.prepare();
    xmathVector lo, hi;
    held.bounds(&lo, &hi);
    size_t rawAt = 0;
    auto rawPoint = [&] {
      const xmathVector p{raw[rawAt % 24], raw[(rawAt + 1) % 24], raw[(rawAt + 2) % 24]};
      rawAt += 3;
      return p;
    };
    auto meshPoint = [&] {
      return xmathVector{lo.x + (hi.x - lo.x) * next01(), lo.y + (hi.y - lo.y) * next01(),
                         lo.z + (hi.z - lo.z) * next01()};
    };
    SCENE_OBJECT sceneObject;
    sceneObject.room = 0;
    for (int i = 0; i < 40; ++i) {
      NAVI_TRIANGLE* t = &mesh->triangles[size_t(i) % mesh->triangles.size()];
      const xmathVector a = i % 4 == 0 ? rawPoint() : meshPoint();
      const xmathVector b = i % 3 == 0 ? rawPoint() : meshPoint();
      const float halfWidth = i % 5 == 0 ? raw[size_t(i) % 24] : 0.35f;
      const xmathVector direction{b.x - a.x, 0, b.z - a.z};
      FLOOR_WALK_RESULT r;
      xmathVector to = b;
      clip_to_floor(&r, i % 2 ? room : nullptr, t, &a, &to, i % 7 == 0 ? &direction : nullptr, 0, 0);
      checkResult(mesh.get(), r);
      checkResult(mesh.get(), *heightClipPointToFloor(nullptr, &sceneObject, &b, t));
      heightClipWideSegmentToFloor(&r, t, &a, &b, halfWidth, i % 2);
      checkResult(mesh.get(), r);
      const WALK_CHECK_RESULT* check = heightCheckWalkableSegment(t, 0, &a, &b, halfWidth, 6, nullptr);
      if (check->blocked != 0 && check->blocked != 1) __builtin_trap();
      checkResult(mesh.get(), *check->floor);
      heightGetFloorHeight(0, &a, 1, nullptr);
    }
  } catch (const fuzz_support::Refused&) {
  }
  return 0;
}
