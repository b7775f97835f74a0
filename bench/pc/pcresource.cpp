// Load-time conversion of a 1024x1024 swizzled 32-bit texture with its full box-filtered chain,
// and the unswizzle alone beside a plain peer that interleaves the bits of each texel's
// coordinates in a loop instead of reading the spread table.
#include <benchmark/benchmark.h>

#include <vector>

#include "../support/ratio.h"
#include "host/le.h"
#include "pc/pcresource.h"

namespace {

constexpr uint32_t kSide = 1024;

std::vector<uint8_t>& video() {
  static std::vector<uint8_t> v = [] {
    std::vector<uint8_t> b(size_t(kSide) * kSide * 4);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 2654435761u >> 13);
    return b;
  }();
  return v;
}

void BM_ConvertTexture1024(benchmark::State& state) {
  uint32_t header[5] = {4u << 16 | 1, 0, 0, 0x06u << 8 | 0u << 16 | 10u << 20 | 10u << 24, 0};
  for (auto _ : state) {
    ConvertedTexture out;
    TexConvertResult r = pcresource_convert_texture(header, video().data(), video().size(), out);
    benchmark::DoNotOptimize(r.status);
    benchmark::DoNotOptimize(out.levels.back().data());
  }
}

void BM_Unswizzle1024_Ours(benchmark::State& state) {
  std::vector<uint8_t> dst(video().size());
  for (auto _ : state) {
    pcresource_unswizzle(video().data(), video().size(), dst.data(), kSide, kSide, 4, false);
    benchmark::DoNotOptimize(dst.data());
  }
}

void BM_Unswizzle1024_Plain(benchmark::State& state) {
  std::vector<uint8_t> dst(video().size());
  const uint8_t* src = video().data();
  for (auto _ : state) {
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x) {
        uint32_t s = 0;
        for (int k = 0; k < 10; ++k) s |= ((x >> k) & 1) << (2 * k + 1) | ((y >> k) & 1) << (2 * k);
        le::put32(&dst[(size_t(y) * kSide + x) * 4], le::u32(src + size_t(s) * 4));
      }
    benchmark::DoNotOptimize(dst.data());
  }
}

BENCHMARK(BM_ConvertTexture1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unswizzle1024_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unswizzle1024_Plain)->Unit(benchmark::kMillisecond);

}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("unswizzle_1024_vs_plain", "BM_Unswizzle1024_Ours", "BM_Unswizzle1024_Plain"))
