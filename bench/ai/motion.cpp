// The motion step of the control-state update for 100 characters a frame (ground motion
// scaled, turned into the heading and the placement being built, frame motion added), beside a
// plain loop that applies the same displacements and turns to the same matrices. Ours also
// reports the distance moved to the collision system, still a recording placeholder, which the
// peer does not pay.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "render/object.h"
#include "../support/ratio.h"

namespace {
constexpr int kCharacters = 100;

struct World {
  std::vector<LEVEL_OBJECT> objects = std::vector<LEVEL_OBJECT>(kCharacters);
  std::vector<AI_DATA> ai = std::vector<AI_DATA>(kCharacters);
  std::vector<SCENE_OBJECT> scene = std::vector<SCENE_OBJECT>(kCharacters);
  std::vector<float> ground = std::vector<float>(size_t(kCharacters) * 4);
  World() {
    for (int i = 0; i < kCharacters; ++i) {
      objects[i].ai = &ai[i];
      objects[i].sceneObject = &scene[i];
      scene[i].ground = &ground[size_t(i) * 4];
      scene[i].flags = 0x30000;
      ai[i].rootScaleH = 1.0f + 0.001f * float(i);
    }
  }
  void refill() {
    for (int i = 0; i < kCharacters; ++i) {
      float* g = &ground[size_t(i) * 4];
      g[0] = 0.01f, g[1] = 0.0f, g[2] = 0.02f, g[3] = 0.001f;
      ai[i].frameMotion[1] = -0.001f;
    }
  }
};

void BM_Motion_Ours(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    w.refill();
    for (int i = 0; i < kCharacters; ++i) controlStateApplyMotion(&w.objects[i]);
    benchmark::DoNotOptimize(w.scene[0].placement[1].m[12]);
    pending::clear();
  }
}

void BM_Motion_Plain(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    w.refill();
    for (int i = 0; i < kCharacters; ++i) {
      AI_DATA& a = w.ai[i];
      SCENE_OBJECT& so = w.scene[i];
      float* g = so.ground;
      g[0] *= a.rootScaleH, g[2] *= a.rootScaleH;
      a.heading = std::fmod(a.heading + g[3] + 80 * 3.14159265f, 6.2831855f);
      xmathMatrix& b = so.placement[1];
      const xmathMatrix& f = so.placement[0];
      const float c = std::cos(a.heading), s = std::sin(a.heading);
      b.m[0] = c, b.m[2] = -s, b.m[8] = s, b.m[10] = c;
      b.m[12] = f.m[12] + g[0] + a.frameMotion[0];
      b.m[13] = f.m[13] + g[1] + a.frameMotion[1];
      b.m[14] = f.m[14] + g[2] + a.frameMotion[2];
      a.frameMotion[0] = a.frameMotion[1] = a.frameMotion[2] = 0;
    }
    benchmark::DoNotOptimize(w.scene[0].placement[1].m[12]);
    pending::clear();
  }
}

BENCHMARK(BM_Motion_Ours);
BENCHMARK(BM_Motion_Plain);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("motion_apply_100", "BM_Motion_Ours", "BM_Motion_Plain"))
