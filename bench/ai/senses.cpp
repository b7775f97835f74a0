// Sight and hearing of 100 soldiers of one type in a level of 20 rooms against the hero, for one
// frame (every soldier's tests, as on a frame where all of them are on their slice), beside the
// same count of bare line-of-sight calls between the same pairs.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/stateaineeds.h"
#include "chartypewriter.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "render/object.h"
#include "../support/ratio.h"

namespace {
constexpr int kCharacters = 100;
constexpr int kRooms = 20;
const CONTROL_STATE kNoisy = {"noisy", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1u << 17};

// The objects hold raw pointers into ai, scene and body, so none of these vectors may be resized
// after construction, and a copied World would still point into its source. The extra last slot,
// index kCharacters, is the hero.
struct World {
  std::vector<uint8_t> body = std::vector<uint8_t>(16, 0);
  std::vector<SCENE_OBJECT> scene = std::vector<SCENE_OBJECT>(kCharacters + 1);
  std::vector<LEVEL_OBJECT> objects = std::vector<LEVEL_OBJECT>(kCharacters + 1);
  std::vector<AI_DATA> ai = std::vector<AI_DATA>(kCharacters + 1);
  World() {
    toollib::CharTypeSpec s;
    s.typeIndex = 1;
    s.sightRange = 30;
    s.hearingRange = 12;
    // Kept as an offset and turned into an address only after the write, since any growth of body
    // would move its bytes.
    const size_t at = toollib::writeCharType(body, s);
    for (int i = 0; i <= kCharacters; ++i) {
      objects[i].ai = &ai[i];
      objects[i].objClass = 0;
      objects[i].sceneObject = &scene[i];
      objects[i].classDef = body.data() + at;
      // Five soldiers to a room; the hero, index 100, lands in room 0 with soldiers 0, 20, 40, 60
      // and 80.
      scene[i].room = int16_t(i % kRooms);
      for (int c = 0; c < 2; ++c) {
        float* m = scene[i].placement[c].m;
        // Indices 0, 5, 10 and 15 are the diagonal, which gives an identity matrix.
        for (int k = 0; k < 16; ++k) m[k] = k % 5 == 0 ? 1.0f : 0.0f;
        // A grid 3 apart: soldier 47 stands at x 21, z -8.
        m[12] = float(i % 10) * 3.0f, m[14] = float(i / 10) * 3.0f - 20.0f;
      }
    }
    LEVEL_OBJECT& hero = objects[kCharacters];
    hero.flags |= 1;
    ai[kCharacters].currentState = &kNoisy;
    // The hero ends at x 0, z 15, from 8 to about 44 away from the soldiers, so both ranges, 30
    // and 12, divide them.
    scene[kCharacters].placement[0].m[14] = scene[kCharacters].placement[1].m[14] = 15.0f;
    gPlayerLevelObject = &hero;
  }
  // The hero lives in objects, which is freed right after this body runs, so the global must not
  // keep his address.
  ~World() { gPlayerLevelObject = nullptr; }
};

void BM_Senses_Ours(benchmark::State& state) {
  World w;
  gStateAiTrigger = nullptr;
  LEVEL_OBJECT* hero = &w.objects[kCharacters];
  for (auto _ : state) {
    int noticed = 0;
    for (int i = 0; i < kCharacters; ++i) {
      // Carries the distance from the sight test into the hearing test, so sight has to run first.
      float d = 0;
      noticed += stateAiCanSeeCharacter(&w.objects[i], 1.0f, hero, 1, &d);
      noticed += stateAiHearsCharacter(&w.objects[i], hero, d);
    }
    benchmark::DoNotOptimize(noticed);
    pending::clear();
  }
}

void BM_Senses_BareLines(benchmark::State& state) {
  World w;
  LEVEL_OBJECT* hero = &w.objects[kCharacters];
  for (auto _ : state) {
    int visible = 0;
    for (int i = 0; i < kCharacters; ++i) {
      LOS_SIGHT_RESULT r;
      visible += losCanSee(&w.objects[i], hero, &r, 0.05f, nullptr, nullptr);
    }
    benchmark::DoNotOptimize(visible);
    pending::clear();
  }
}

BENCHMARK(BM_Senses_Ours);
BENCHMARK(BM_Senses_BareLines);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("senses_100_characters_20_rooms", "BM_Senses_Ours", "BM_Senses_BareLines"))
