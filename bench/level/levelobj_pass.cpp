// The per-frame pass over a full pool of 389 objects beside a plain loop calling the same
// per-frame functions and neighbour calls.
#include <string>

#include "collision/room.h"
#include "ai/AIOBJECT.h"
#include "collision/roomneeds.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "roommodelwriter.h"
#include "../support/ratio.h"

namespace {
// Volatile, so each update costs a real load and store and can't be dropped.
volatile int gSink = 0;
void updateA(LEVEL_OBJECT* o) { gSink = gSink + int(o->serial); }
void updateB(LEVEL_OBJECT* o) { gSink = gSink ^ int(o->kind); }

// Fills the pool to LEVEL_OBJECT_POOL_SIZE once for both benchmarks, sharing the objects out
// evenly over three rooms. Odd ones get updateA and even ones updateB, so the indirect call keeps
// changing its target.
struct Pool {
  SCENE scene;
  MODEL models[3];
  Pool() {
    roomInit();
    const std::vector<toollib::RoomModelSpec> grid = toollib::roomGrid(3, 1);
    static const char* names[3] = {"p0", "p1", "p2"};
    for (int i = 0; i < 3; ++i) {
      models[i].name = names[i];
      models[i].next = gModelHead;
      gModelHead = &models[i];
      const std::vector<uint8_t> b = toollib::roomModelBytes(grid[size_t(i)]);
      roomModelAttach(&models[i], b.data(), b.size());
      roomCreate(&scene, names[i], 0, i);
    }
    for (int i = 0; i < LEVEL_OBJECT_POOL_SIZE; ++i) {
      xmathMatrix m;
      const int room = i % 3;
      // Rooms 0, 1 and 2 put their objects at x = 5, 15 and 25; object 4, for one, goes to room 1
      // at x = 15.
      xmathTranslationMatrix(&m, 10.0f * room + 5, 0, 5);
      LEVEL_OBJECT* o = levelObjectCreate(&scene, nullptr, &m, 0, room, 0);
      levelObjectSetUpdateFunction(o, i % 2 ? updateA : updateB);
    }
    // One pass before any timing, so the first measured pass is not also the objects' first.
    levelObjectUpdateAll();
    pending::clear();
  }
};
Pool& pool() {
  static Pool p;
  return p;
}

void BM_PerFramePass(benchmark::State& state) {
  pool();
  for (auto _ : state) {
    levelObjectUpdateAll();
    pending::clear();
  }
}
void BM_PlainLoop(benchmark::State& state) {
  pool();
  for (auto _ : state) {
    aiObjectRemoveBodies();
    // o->next is read after the update, which works because updateA and updateB leave the list
    // alone.
    for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
      heightSetObjectFloor(o, nullptr, -999999.9f);
      if (o->update) o->update(o);
    }
    collisionUpdate();
    // A second walk, so the mesh step sees the objects only after all updates and the collision
    // step are done.
    for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) naviUpdateObjectOnMesh(o);
    pending::clear();
  }
}
BENCHMARK(BM_PerFramePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);
}  // namespace

RATIO_BENCH_MAIN({
  std::printf("objects: %d\n", int(gLevelObjectCount));
  reporter.printRatio("levelobj_pass_vs_plain_loop", "BM_PerFramePass", "BM_PlainLoop");
})
