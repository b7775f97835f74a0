// curve_sample a million times on a 16-point graph, beside a plain two-point linear
// interpolation of the same fractions. Prints "ratio: curve_sample_vs_lerp R" (sample time over
// lerp time).
#include <benchmark/benchmark.h>

#include <vector>

#include "psys/psysdef.h"
#include "../support/ratio.h"

namespace {
constexpr int kSamples = 1000000;

// Built once, on the first call, and shared, so both benchmarks sum the same fractions; each
// fetches them before its timed loop.
const std::vector<float>& fractions() {
  static const std::vector<float> f = [] {
    std::vector<float> v(kSamples);
    uint32_t x = 1;
    for (float& t : v) {
      x = x * 1664525u + 1013904223u;
      // The top 24 bits of x fit a float exactly, so t lies in [0, 1) and never rounds up to 1.
      t = float(x >> 8) / float(1u << 24);
    }
    return v;
  }();
  return f;
}

ParticleCurve sixteenPoints() {
  ParticleCurve c;
  c.mode = 0;
  c.count = 16;
  // Since 7 and 16 share no factor, each height from 0/15 to 15/15 occurs once, in jumps: i = 1,
  // 2, 3 give 7/15, 14/15, 5/15.
  for (uint32_t i = 0; i < 16; ++i) c.points[i] = {float(i) / 15.0f, float((i * 7) % 16) / 15.0f};
  c.minimum = 0.5f;
  c.maximum = 2.0f;
  return c;
}

void BM_CurveSample(benchmark::State& state) {
  const ParticleCurve c = sixteenPoints();
  const std::vector<float>& t = fractions();
  for (auto _ : state) {
    float sum = 0;
    for (float f : t) sum += curve_sample(&c, 0.0f, f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

void BM_Lerp(benchmark::State& state) {
  const float a = 0.5f, b = 2.0f;
  const std::vector<float>& t = fractions();
  for (auto _ : state) {
    float sum = 0;
    for (float f : t) {
      // Hides f from the optimiser at each step, so the loop can't be merged or vectorised; f is a
      // copy, so the shared vector keeps its values.
      benchmark::DoNotOptimize(f);
      sum += a + (b - a) * f;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

BENCHMARK(BM_CurveSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lerp)->Unit(benchmark::kMillisecond);

}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("curve_sample_vs_lerp", "BM_CurveSample", "BM_Lerp"))
