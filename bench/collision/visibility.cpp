// The visibility pass on a generated grid of 190 rooms beside a frustum test of every room's
// box against the camera's planes.
#include <memory>
#include <string>
#include <vector>

#include "collision/room.h"
#include "core/pending.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "roommodelwriter.h"
#include "../support/ratio.h"

namespace {
// Compares a portal walk with a brute-force box count from one fixed camera. Level puts each model
// on the global list before creating its room, and level() builds it on first use and hands the
// same instance to both benchmarks and the closing report. The walk leaves its result in globals,
// so they are cleared before each run, while the box count only reads the room table.
struct Level {
  SCENE scene;
  std::vector<std::string> names;
  std::vector<std::unique_ptr<MODEL>> models;
  SCENE_OBJECT eye;
  CAMERA camera;
  Level() {
    roomInit();
    gFrameCount = 10;
    const std::vector<toollib::RoomModelSpec> grid = toollib::roomGrid(10, 19);
    // Each model keeps a pointer to its string's characters. Growing the vector would move the
    // strings, and short ones such as grid12 can be stored inside the moved object, so space is
    // reserved first.
    names.reserve(grid.size());
    for (size_t i = 0; i < grid.size(); ++i) {
      names.push_back("grid" + std::to_string(i));
      models.push_back(std::make_unique<MODEL>());
      MODEL* m = models.back().get();
      m->name = names.back().c_str();
      m->next = gModelHead;
      gModelHead = m;
      const std::vector<uint8_t> b = toollib::roomModelBytes(grid[i]);
      roomModelAttach(m, b.data(), b.size());
      roomCreate(&scene, m->name, 0, int32_t(i));
    }
    // In the corner room near its back wall, looking along the first row (+x).
    camera.object = &eye;
    camera.viewBit = 1;
    xmathMatrix m{};
    // Row 2 is (1, 0, 0), so the camera's own z axis points along world +x; row 0 turns its x axis
    // to -z.
    m.m[2] = -1, m.m[5] = 1, m.m[8] = 1, m.m[15] = 1;
    m.m[12] = 0.5f, m.m[13] = 1.5f, m.m[14] = 5;
    eye.placement[0] = eye.placement[1] = m;
    eye.room = 0;
    portalBuildFrustumPlanes(1.2f, 1.5f, 100000.0f, &camera.frustum, 0);
  }
};
Level& level() {
  static Level l;
  return l;
}

// The peer: every room's mesh box, its eight corners in view space, against the four planes.
int32_t frustumEveryBox(const CAMERA* c) {
  int32_t seen = 0;
  for (int32_t id = 0; id < gRoomCount; ++id) {
    const ROOM* r = gRoomTable[id];
    if (!r || !r->data) continue;
    const ROOM_MODEL& d = *r->data;
    bool outside = false;
    // One plane with all eight corners beyond it rules a box out. A box outside the view but
    // beyond no single plane still counts as seen.
    for (uint32_t k = 0; k < c->frustum.count && !outside; ++k) {
      bool allOut = true;
      for (int corner = 0; corner < 8 && allOut; ++corner) {
        // The bits of corner choose max over min: corner 5 (binary 101) takes max x, min y, max z.
        const xmathVector w{corner & 1 ? d.meshMax.x : d.meshMin.x, corner & 2 ? d.meshMax.y : d.meshMin.y,
                            corner & 4 ? d.meshMax.z : d.meshMin.z};
        xmathVector v;
        portalToViewSpace(c, &w, &v);
        const float* p = c->frustum.planes[k];
        // Positive is the outer side, so a corner exactly on the plane keeps the box.
        allOut = p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3] > 0;
      }
      outside = allOut;
    }
    if (!outside) ++seen;
  }
  return seen;
}

void BM_VisibilityPass(benchmark::State& state) {
  Level& l = level();
  for (auto _ : state) {
    roomClearVisibility();
    roomFindVisibleRooms(&l.camera);
    benchmark::DoNotOptimize(roomVisibleCount);
  }
}
void BM_FrustumEveryRoomBox(benchmark::State& state) {
  Level& l = level();
  for (auto _ : state) benchmark::DoNotOptimize(frustumEveryBox(&l.camera));
}
BENCHMARK(BM_VisibilityPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrustumEveryRoomBox)->Unit(benchmark::kMicrosecond);
}  // namespace

RATIO_BENCH_MAIN({
  roomClearVisibility();
  roomFindVisibleRooms(&level().camera);
  std::printf("rooms: %d, visible by portals %d, by boxes %d\n", int(gRoomCount), int(roomVisibleCount),
              int(frustumEveryBox(&level().camera)));
  reporter.printRatio("visibility_pass_vs_box_frustum", "BM_VisibilityPass", "BM_FrustumEveryRoomBox");
})
