// gobjUpdateAll and gobjRenderAll over 128 live general objects (rooms -1, so each is drawn),
// beside a plain array walk calling the same two callbacks on 128 records. Prints "ratio:
// gobj_pass_vs_array R" (the pool's two passes over the array walk, in time).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "psys/gobj.h"
#include "../support/ratio.h"

namespace {
uint32_t gSink = 0;
void update(gobj* g) { gSink += ++g->user[0]; }
void render(gobj* g) { gSink ^= g->user[0]; }

void BM_GobjPasses(benchmark::State& state) {
  gobjInit();
  for (int32_t i = 0; i < GOBJ_POOL_SIZE; ++i) {
    gobj* g = gobjAlloc();
    g->update = update;
    g->render = render;
    g->user[0] = uint32_t(i);
  }
  for (auto _ : state) {
    gobjUpdateAll();
    gobjRenderAll();
    benchmark::DoNotOptimize(gSink);
  }
  gobjKillAll();
  gobjFlushKilled();
  state.SetItemsProcessed(int64_t(state.iterations()) * GOBJ_POOL_SIZE);
}

void BM_ArrayWalk(benchmark::State& state) {
  static gobj records[GOBJ_POOL_SIZE];
  for (int32_t i = 0; i < GOBJ_POOL_SIZE; ++i) {
    records[i].alive = 1;
    records[i].update = update;
    records[i].render = render;
    records[i].user[0] = uint32_t(i);
  }
  for (auto _ : state) {
    for (gobj& g : records)
      if (g.alive) g.update(&g);
    for (gobj& g : records)
      if (g.alive) g.render(&g);
    benchmark::DoNotOptimize(gSink);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * GOBJ_POOL_SIZE);
}

BENCHMARK(BM_GobjPasses);
BENCHMARK(BM_ArrayWalk);

}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("gobj_pass_vs_array", "BM_GobjPasses", "BM_ArrayWalk"))
