// The bullet decals' pass with all 350 decals in view of one camera, recorded into the render
// lists and executed on the trace device; beside a plain loop writing the same 350 quads into
// one block. Prints "ratio: decals_vs_quads R" (decals over quads, in time).
#include <benchmark/benchmark.h>

#include "../support/ratio.h"
#include "../support/trace_backend.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "host/d3d8host.h"
#include "psys/bulletimpact.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/world.h"
#include "render/xbrendlist.h"

namespace {

using bench_support::backend;
using bench_support::camera;

ROOM gBenchRoom;
SCENE_OBJECT gBenchRoomObject;
ROOM* gBenchRooms[1] = {&gBenchRoom};

void submit() {
  CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera());
  render_list_add<&render_list_draw_ordered_list>(&lists->ordered, 0u);
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  worldSubmitFrame(1);
  d3d8host::clear_trace();
  pending::clear();
}

// One room seen by the camera, the ring full of decals facing it at depth 400.
void fillRing() {
  camera()->viewBit = 1;
  gBenchRoom.id = 0;
  gBenchRoomObject.seenByCameras = 1;
  gBenchRoom.sceneObject = &gBenchRoomObject;
  gRoomTable = gBenchRooms;
  gRoomCount = 1;
  bulletImpactInit();
  const xmathVector facing{0, 0, -1};
  for (int i = 0; i < BULLET_DECAL_CAPACITY; ++i) {
    const xmathVector p{float(i % 25) * 0.3f, float(i / 25) * 0.3f, 400.0f};
    bulletImpactAddDecal(0, &p, &facing, 128, 0.1f);
  }
}

void BM_BulletDecals(benchmark::State& state) {
  if (!backend().ok) {
    state.SkipWithError("no device");
    return;
  }
  fillRing();
  for (auto _ : state) {
    worldBeginFrame();
    bulletImpactDraw();
    submit();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * BULLET_DECAL_CAPACITY);
}

void BM_PlainQuads(benchmark::State& state) {
  if (!backend().ok) {
    state.SkipWithError("no device");
    return;
  }
  fillRing();
  static const float kUvs[8] = {1, 1, 0, 1, 1, 0, 0, 0};
  const uint32_t colour = 0x80808080u;
  for (auto _ : state) {
    worldBeginFrame();
    const xmathVector4 at{{0, 0, 600000.0f}, 1};
    PRIM_BLOCK* block = primsOpen(camera(), &at, PRIMORDER_OT);
    primsSetMatrix(block, nullptr, 1);
    primsSetBlend(block, 3);
    primsSetTextureFromVRAMTGA(block, 390);
    for (int i = 0; i < gBulletDecals.used; ++i)
      primsAddStripCopyTextured(block, 4, &gBulletDecals.decals[i].corners[0][0], kUvs, &colour, 0);
    primsClose(block);
    submit();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * BULLET_DECAL_CAPACITY);
}

BENCHMARK(BM_BulletDecals)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQuads)->Unit(benchmark::kMicrosecond);

}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("decals_vs_quads", "BM_BulletDecals", "BM_PlainQuads"))
