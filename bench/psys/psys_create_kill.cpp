// A frame's worth of particle systems made and killed: 256 systems created at a point and hard
// killed, 600 frames of that, beside the handle table's own alloc and free of as many handles.
// Prints "ratio: psys_create_kill_vs_handles R" (create-and-kill time over alloc-and-free time).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/handle.h"
#include "psys/ParticleManager.h"
#include "psys/psysdef.h"
#include "psyswriter.h"
#include "render/vramtex.h"
#include "vramwriter.h"
#include "../support/ratio.h"

namespace {
constexpr int kSystems = 256;
constexpr int kFrames = 600;

void ready() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::vector<uint8_t> inf = toollib::puffSpriteSetInf();
  vramtexUseSet(vramtexParse(inf.data(), inf.size(), 12));
  particlemgr_init();
  toollib::PsysDefDesc d;
  d.name = "bench_puff";
  d.sprite = "puff";
  d.emissionTime = 30;
  d.minInterval = d.maxInterval = 5;
  toollib::PsysChunk c = toollib::writePsys(d);
  particlemgr_register_def(c.body.w.bytes.data(), c.body.size(),
                           reinterpret_cast<const uint8_t*>(c.body.fixups.data()), uint32_t(c.body.fixups.size()));
}

void BM_CreateKill(benchmark::State& state) {
  ready();
  std::vector<uint32_t> handles(kSystems);
  const xmathVector at{1, 2, 3};
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      for (uint32_t& h : handles) h = create_particle_system("bench_puff", &at, nullptr, nullptr, -1, 1.0f, nullptr, -1, 0);
      for (uint32_t h : handles) kill_particle_system(h, 0);
    }
    benchmark::DoNotOptimize(handles.data());
  }
}

void BM_Handles(benchmark::State& state) {
  handle_table* table = create_handle_table(kSystems, "bench_handles");
  std::vector<uint32_t> handles(kSystems);
  int record = 0;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      for (uint32_t& h : handles) h = alloc_handle(table, &record);
      for (uint32_t h : handles) free_handle(table, h);
    }
    benchmark::DoNotOptimize(handles.data());
  }
  destroy_handle_table(table);
}

BENCHMARK(BM_CreateKill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Handles)->Unit(benchmark::kMillisecond);

}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("psys_create_kill_vs_handles", "BM_CreateKill", "BM_Handles"))
