// 100 electric arcs of 16 segments a frame, each reseeding the shared generator for its shape
// and its flicker, recorded into the render lists and executed on the trace device; beside a
// plain polyline strip through the same number of points drawn from the generator as it runs
// (no reseeding, no curve). Prints "ratio: lightning_arcs_vs_polyline R" (arcs over polyline,
// in time).
#include <benchmark/benchmark.h>

#include <vector>

#include "../support/ratio.h"
#include "../support/trace_backend.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "pc/pcrendutil.h"
#include "psys/effects.h"
#include "psys/lightning.h"
#include "render/camera.h"
#include "render/primbuff.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbrendlist.h"
#include "vramwriter.h"

namespace {

constexpr int kArcs = 100, kSegments = 16;

using bench_support::backend;
using bench_support::camera;

void submit() {
  CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera());
  render_list_add<&render_list_draw_ordered_list>(&lists->ordered, 0u);
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  worldSubmitFrame(1);
  d3d8host::clear_trace();
  pending::clear();
}

void BM_LightningArcs(benchmark::State& state) {
  if (!backend().ok) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    worldBeginFrame();
    ++gFrameCount;
    gWorldTime += 1.0f / 60.0f;
    for (int i = 0; i < kArcs; ++i) {
      const xmathVector a{float(i % 10), 1, -5}, b{float(i % 10) + 2, 2, -6};
      lightningDrawArc(camera(), &a, &b, 0.05f, 1, kSegments, 1000 + i, 2);
    }
    submit();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kArcs);
}

void BM_PlainPolyline(benchmark::State& state) {
  if (!backend().ok) {
    state.SkipWithError("no device");
    return;
  }
  float positions[(kSegments + 1) * 2 * 3], uvs[(kSegments + 1) * 2 * 2];
  const uint32_t colour = 0x80808080u;
  for (auto _ : state) {
    worldBeginFrame();
    for (int i = 0; i < kArcs; ++i) {
      const xmathVector4 at{{float(i % 10), 1, -5}, 1};
      PRIM_BLOCK* block = primsOpen(camera(), &at, PRIMORDER_OT);
      primsSetTextureFromVRAMTGA(block, LIGHTNING_SPRITE);
      primsSetBlend(block, 1);
      for (int k = 0; k <= kSegments; ++k)
        for (int c = 0; c < 6; ++c) positions[6 * k + c] = float(effectsRandom() % 1000u) * 0.001f;
      for (int k = 0; k < (kSegments + 1) * 4; ++k) uvs[k] = float(k & 1);
      primsAddStripCopyTextured(block, 2 * kSegments + 2, positions, uvs, &colour, 0);
      primsClose(block);
    }
    submit();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kArcs);
}

BENCHMARK(BM_LightningArcs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPolyline)->Unit(benchmark::kMicrosecond);

}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("lightning_arcs_vs_polyline", "BM_LightningArcs", "BM_PlainPolyline"))
