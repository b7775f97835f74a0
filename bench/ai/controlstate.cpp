// Transition tests of the control-state machine: 100 characters, each state with 10 transitions
// of 3 condition words (two hold, the last fails, so every word is read), beside a hand-written
// switch making the same tests; the ratio comes from the two timed in alternating pairs (and,
// beside it, from the rounds).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "core/inputxb.h"
#include "level/levelobj.h"
#include "../support/ratio.h"

namespace {
constexpr int kCharacters = 100;
constexpr int kTransitions = 10;

const CONTROL_STATE kTarget = {"target", 1, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
CONTROL_TRANSITION gTransitions[kTransitions];
CONTROL_STATE gState;
CONTROL_STATE_DEF gDef;

struct World {
  std::vector<LEVEL_OBJECT> objects = std::vector<LEVEL_OBJECT>(kCharacters);
  std::vector<AI_DATA> ai = std::vector<AI_DATA>(kCharacters);
  World() {
    for (int t = 0; t < kTransitions; ++t)
      gTransitions[t] = {&kTarget, 0, 0, 0,
                         {csCond(CSCOND_TIME_IN_STATE_BELOW, 4096u + uint32_t(t)),
                          csCond(CSCOND_BUTTON_NOT_HELD, 1u << t), csCond(CSCOND_SIGNAL)}};
    gState = {"bench", 1, 0, 1, 1, gTransitions, kTransitions, 0, 0, 0, nullptr, 0};
    gDef = {"bench", &gState, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};
    gPad.held = 1u << 20;
    for (int i = 0; i < kCharacters; ++i) {
      objects[i].ai = &ai[i];
      ai[i].stateDef = &gDef;
      ai[i].currentState = &gState;
      ai[i].timeInState = 0.01f * float(i);
    }
  }
};

void BM_Transitions_Ours(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    int fired = 0;
    for (int i = 0; i < kCharacters; ++i) {
      const CONTROL_STATE* s = w.ai[i].currentState;
      for (int t = 0; t < s->transitionCount; ++t) fired += controlStateTestTransition(&w.objects[i], &s->transitions[t], 1);
    }
    benchmark::DoNotOptimize(fired);
  }
}

// The same tests written out by hand.
int handWritten(const AI_DATA& a, int t) {
  for (int word = 0; word < 3; ++word) {
    bool v;
    switch (word) {
      case 0: v = a.timeInState < float(4096 + t) / 1024.0f; break;
      case 1: v = (gPad.held & (1u << t)) == 0; break;
      default: v = (a.aiFlags & CS_AI_SIGNAL) != 0; break;
    }
    if (!v) return 0;
  }
  return 1;
}

void BM_Transitions_Switch(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    int fired = 0;
    for (int i = 0; i < kCharacters; ++i)
      for (int t = 0; t < kTransitions; ++t) fired += handWritten(w.ai[i], t);
    benchmark::DoNotOptimize(fired);
  }
}

BENCHMARK(BM_Transitions_Ours);
BENCHMARK(BM_Transitions_Switch);

// The two in alternation, each making every test 100 times over and timed on its own: the ratio
// of a pair is the least moved by other work on a shared machine.
PairRatios gPairs;
void BM_Transitions_Pairs(benchmark::State& state) {
  World w;
  using clock = std::chrono::steady_clock;
  int fired = 0;
  for (auto _ : state) {
    const auto t0 = clock::now();
    for (int k = 0; k < 100; ++k)
      for (int i = 0; i < kCharacters; ++i) {
        const CONTROL_STATE* s = w.ai[i].currentState;
        for (int t = 0; t < s->transitionCount; ++t)
          fired += controlStateTestTransition(&w.objects[i], &s->transitions[t], 1);
      }
    benchmark::DoNotOptimize(fired);
    const auto t1 = clock::now();
    for (int k = 0; k < 100; ++k) {
      for (int i = 0; i < kCharacters; ++i)
        for (int t = 0; t < kTransitions; ++t) fired += handWritten(w.ai[i], t);
      benchmark::DoNotOptimize(fired);
    }
    const auto t2 = clock::now();
    gPairs.add(std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
  }
}
BENCHMARK(BM_Transitions_Pairs)->Iterations(ratio_iterations(200));
}  // namespace

RATIO_BENCH_MAIN({
  gPairs.print("controlstate_transitions_100x10x3");
  reporter.printRatio("controlstate_transitions_100x10x3_by_rounds", "BM_Transitions_Ours", "BM_Transitions_Switch");
})
