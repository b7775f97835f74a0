// The melee hit test over 100 characters with no hit channel raised (the common frame: every
// pair is passed over before any bone is looked at), beside a plain loop testing the same
// bounding boxes for overlap.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "render/object.h"
#include "../support/ratio.h"

namespace {
constexpr int kCharacters = 100;
const CONTROL_STATE kStand = {"stand", 1, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

struct World {
  std::vector<LEVEL_OBJECT> objects = std::vector<LEVEL_OBJECT>(kCharacters);
  std::vector<AI_DATA> ai = std::vector<AI_DATA>(kCharacters);
  std::vector<SCENE_OBJECT> scenes = std::vector<SCENE_OBJECT>(kCharacters);
  // Eight floats per character: the box's minimum x, y, z and a spare, then its maximum x, y, z
  // and a spare.
  std::vector<float> bounds = std::vector<float>(kCharacters * 8);
  World() {
    // The character list is global, so it is emptied before this world adds its own entries.
    controlStateClearList();
    gMissionFrameCount = 100;
    for (int i = 0; i < kCharacters; ++i) {
      // A 10 by 10 grid at 0.5 spacing with boxes 0.8 wide, so each box overlaps its direct and
      // diagonal neighbours but none 1.0 away; character 37 stands at x 3.5, z 1.5.
      const float x = float(i % 10) * 0.5f, z = float(i / 10) * 0.5f;
      float* b = &bounds[size_t(i) * 8];
      const float box[8] = {x - 0.4f, 0, z - 0.4f, 0, x + 0.4f, 2, z + 0.4f, 0};
      for (int k = 0; k < 8; ++k) b[k] = box[k];
      // Points into the vector's storage, so bounds must not be resized afterwards.
      scenes[i].bounds = b;
      objects[i].sceneObject = &scenes[i];
      objects[i].ai = &ai[i];
      ai[i].currentState = &kStand;
      ai[i].backgroundAnim = 1;
      gCharacterList[gCharacterCount++] = &objects[i];
    }
  }
  // The list holds pointers into this world's vectors, which are freed right after this body.
  ~World() { controlStateClearList(); }
};

void BM_MeleeTest(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    for (int i = 0; i < kCharacters; ++i) {
      // The test takes the address of a pointer, so it gets a local copy.
      LEVEL_OBJECT* p = &w.objects[i];
      controlStateMeleeHitTest(&p);
    }
    benchmark::ClobberMemory();
  }
}

bool overlap(const float* a, const float* b) {
  // Strict comparisons on all three axes: boxes that merely touch do not overlap.
  for (int k = 0; k < 3; ++k)
    if (!(a[k] < b[4 + k] && b[k] < a[4 + k])) return false;
  return true;
}
void BM_BoxLoop(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    int n = 0;
    // Ordered pairs, 9900 tests a frame, so each overlap counts twice.
    for (int i = 0; i < kCharacters; ++i)
      for (int j = 0; j < kCharacters; ++j)
        if (i != j) n += overlap(w.scenes[i].bounds, w.scenes[j].bounds);
    benchmark::DoNotOptimize(n);
  }
}

BENCHMARK(BM_MeleeTest);
BENCHMARK(BM_BoxLoop);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("melee_test_vs_box_loop", "BM_MeleeTest", "BM_BoxLoop"))
