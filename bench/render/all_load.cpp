// Loading a 32 MB synthetic bundle (parse, validate the fix-ups, dispatch every chunk) beside a
// memcpy of the same bytes. Prints "ratio: all_load_vs_memcpy R" (load time over copy time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chunkwriter.h"
#include "core/pending.h"
#include "render/all.h"
#include "render/appresource.h"
#include "../support/ratio.h"

using namespace toollib;

namespace {
constexpr size_t kTarget = 32u << 20;

// Models with levels of detail and sections, animations whose bodies are dense with pointer
// slots, resource descriptors, and texture chunks carrying the bulk of the bytes.
const std::vector<uint8_t>& bundle() {
  static std::vector<uint8_t> bytes = [] {
    ChunkStream s;
    int chunks = 0;
    for (int m = 0; chunks < 1990 && s.bytes().size() < kTarget; ++m) {
      s.chunk("MODE", modelBody("model" + std::to_string(m)));
      s.chunk("LODY", lodBody(10.0f, std::vector<uint16_t>(40, 0), std::vector<uint16_t>(8, 0x20)));
      s.chunk("LODY", lodBody(40.0f, std::vector<uint16_t>(12, 0)));
      ChunkBody anim = animBody("anim" + std::to_string(m));
      for (int k = 0; k < 2000; ++k) anim.slot(uint32_t(anim.size() & ~3u));
      s.chunk("ANIM", anim);
      s.chunk("GEOM", meshBody("mesh" + std::to_string(m % 8), "m.xpr", {{100, 0x143}}, {300}));
      s.chunk("TX32", bytesBody(std::vector<uint8_t>(72 * 1024, uint8_t(m))));
      chunks += 6;
    }
    s.term();
    return s.bytes();
  }();
  return bytes;
}

void BM_AllLoad(benchmark::State& state) {
  const auto& src = bundle();
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(src.size()));
  std::memcpy(buf, src.data(), src.size());
  for (auto _ : state) {
    allParseBuffer(buf, uint32_t(src.size()));
    benchmark::DoNotOptimize(allLoad(nullptr, ALL_FLAG_NO_FILE, 20));
    state.PauseTiming();
    allUnloadBin(20);
    resman_clear_all();
    pending::clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
  std::free(buf);
}

void BM_Memcpy(benchmark::State& state) {
  const auto& src = bundle();
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(src.size()));
  for (auto _ : state) {
    std::memcpy(buf, src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
  std::free(buf);
}

BENCHMARK(BM_AllLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

RATIO_BENCH_MAIN({
  std::printf("bundle: %zu bytes\n", bundle().size());
  reporter.printRatio("all_load_vs_memcpy", "BM_AllLoad", "BM_Memcpy");
})
