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
#include "level/levelobj.h"

namespace {
constexpr size_t kParamBytes = 96;
uint32_t gState = 1;
float next01() {
  gState = gState * 1664525u + 1013904223u;
  return float(gState >> 8) / float(1u << 24);
}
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
  auto mesh = std::make_shared<NAVI_MESH>();
  std::string error;
  if (!naviMeshParse(data, size - kParamBytes, mesh.get(), &error)) return 0;
  if (mesh->triangles.empty()) return 0;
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
    xmathVector lo = mesh->vertices.empty() ? xmathVector{-10, -10, -10} : mesh->vertices[0];
    xmathVector hi = lo;
    for (const xmathVector& v : mesh->vertices) {
      lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
      hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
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
  gRoomTable[0] = nullptr;
  gRoomCount = 0;
  delete room;
  return 0;
}
