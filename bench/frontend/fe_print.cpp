// FE_Print of a 99-character caption with the current row's flags (0x301: the glint bar, the
// glow pass of 37 blurred copies and the plain pass) under an enabled squash shader, beside the
// engine's PrintX of the same caption in the same font; each iteration also executes what it
// recorded, on the trace device. The ratio shows what the shaders and the effects cost on top of
// a plain print.
#include <benchmark/benchmark.h>

#include <string>

#include "../support/ratio.h"
#include "feprint_backend.h"
#include "frontend/fe_character_shader.h"
#include "frontend/fe_main.h"
#include "frontend/fe_print.h"
#include "render/Print.h"

namespace {
const std::string& caption() {
  static const std::string c = [] {
    std::string s;
    while (s.size() < 99) s += "Load game ";
    s.resize(99);
    return s;
  }();
  return c;
}

void BM_FePrint_GlintGlow(benchmark::State& state) {
  if (!feprint::startBackend()) {
    state.SkipWithError("no device");
    return;
  }
  FE_CharShader_Init();
  FE_CHARACTER_SHADER squash;
  FE_CharShader_CreateSquash(&squash);
  FE_CharShader_SetSquash(&squash, 150.0f, 400.0f, 1);
  FE_CharShader_SetSquashProgress(&squash, 0.1f);  // the band over the printed row
  FE_CharShader_Add(&squash);
  for (auto _ : state) {
    FE_MAIN_SetMenuFont(gFeMenuTextColour);
    PrintSetScale(0.35f, 0.75f);  // the whole caption on the screen
    benchmark::DoNotOptimize(FE_Print(caption().c_str(), 10.0f, 140.0f, nullptr, 0x301));
    feprint::endPass();
  }
  FE_CharShader_Shutdown();
}
BENCHMARK(BM_FePrint_GlintGlow)->Unit(benchmark::kMicrosecond);

void BM_PrintX_Plain(benchmark::State& state) {
  if (!feprint::startBackend()) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    FE_MAIN_SetMenuFont(gFeMenuTextColour);
    PrintSetScale(0.35f, 0.75f);
    benchmark::DoNotOptimize(PrintX(caption().c_str(), 10, 140, 0, nullptr));
    feprint::endPass();
  }
}
BENCHMARK(BM_PrintX_Plain)->Unit(benchmark::kMicrosecond);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("fe_print_glint_glow", "BM_FePrint_GlintGlow", "BM_PrintX_Plain"))
