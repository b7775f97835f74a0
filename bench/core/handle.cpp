// A handle allocate, lookup and free cycle on a 256-entry table, beside a plain peer on the
// same pattern: a hash map from a running id to the pointer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>

#include "core/handle.h"
#include "../support/ratio.h"

namespace {
constexpr uint32_t kCapacity = 256;
constexpr int kLive = 200;  // records kept alive across the cycle, as a busy table would

int gRecords[kCapacity];

void BM_HandleCycle_Ours(benchmark::State& state) {
  handle_table* table = create_handle_table(kCapacity, "bench_handles");
  uint32_t live[kLive];
  for (int i = 0; i < kLive; ++i) live[i] = alloc_handle(table, &gRecords[i]);
  int next = 0;
  for (auto _ : state) {
    // Free the oldest, allocate a new one, look up a few of the others.
    free_handle(table, live[next]);
    live[next] = alloc_handle(table, &gRecords[next]);
    void* sum = nullptr;
    for (int k = 0; k < 4; ++k) sum = get_handle_data(table, live[(next + 37 * k) % kLive]);
    benchmark::DoNotOptimize(sum);
    next = next + 1 == kLive ? 0 : next + 1;
  }
  destroy_handle_table(table);
}

void BM_HandleCycle_HashMap(benchmark::State& state) {
  std::unordered_map<uint32_t, void*> table;
  table.reserve(kCapacity);
  uint32_t counter = 1;
  uint32_t live[kLive];
  for (int i = 0; i < kLive; ++i) {
    live[i] = counter++;
    table.emplace(live[i], &gRecords[i]);
  }
  int next = 0;
  for (auto _ : state) {
    table.erase(live[next]);
    live[next] = counter++;
    table.emplace(live[next], &gRecords[next]);
    void* sum = nullptr;
    for (int k = 0; k < 4; ++k) {
      auto it = table.find(live[(next + 37 * k) % kLive]);
      sum = it == table.end() ? nullptr : it->second;
    }
    benchmark::DoNotOptimize(sum);
    next = next + 1 == kLive ? 0 : next + 1;
  }
}

BENCHMARK(BM_HandleCycle_Ours);
BENCHMARK(BM_HandleCycle_HashMap);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("handle_cycle_256", "BM_HandleCycle_Ours", "BM_HandleCycle_HashMap"))
