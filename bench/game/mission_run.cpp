// The headless run of the run mission: the recorded play from the mission's start to "Mission
// Complete", pass by pass through the game's own frame at 1/60 s, as the run harness of the tests
// plays it. Its simulated frames per second stand beside real time at 60 Hz (above 1: the run is
// faster than the game would play); the same passes with the trace and the per-frame hash off are
// the peer of the harness's own cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "game/mission_runner.h"
#include "../support/ratio.h"

namespace {
struct Environment {
  Environment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
  }
};

// One whole run: answers the seconds its passes took and the frames it played (0 when it did not
// start).
double oneRun(bool observing, int* frames) {
  static Environment environment;
    mission_run::Runner run;
  *frames = 0;
  if (!run.setUp()) return 0;
  run.observing = observing;
  double seconds = 0;
  if (run.start(1)) {
    // The passes only: the mission's start (its file read, its groups built) is no frame.
    const auto t0 = std::chrono::steady_clock::now();
    run.run(mission_run::recordedPlay(), mission_run::kPlayFrames);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *frames = int(run.frame_);
  }
  run.tearDown();
  return seconds;
}

void runBenchmark(benchmark::State& state, bool observing) {
  int frames = 0;
  for (auto _ : state) {
    const double seconds = oneRun(observing, &frames);
    if (frames == 0) return state.SkipWithError("the run mission did not start");
    // Per simulated frame, so the peer (a frame of real time) is in the same unit.
    state.SetIterationTime(seconds / frames);
  }
  state.counters["frames"] = frames;
}
void BM_HeadlessMissionFrame(benchmark::State& state) { runBenchmark(state, true); }
void BM_HeadlessMissionFrameUntraced(benchmark::State& state) { runBenchmark(state, false); }

// Real time at 60 Hz: a frame of 1/60 s, as the game plays it.
void BM_RealTimeFrame(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(1.0 / 60.0);
}

BENCHMARK(BM_HeadlessMissionFrame)->UseManualTime()->Iterations(ratio_iterations(2));
BENCHMARK(BM_HeadlessMissionFrameUntraced)->UseManualTime()->Iterations(ratio_iterations(2));
BENCHMARK(BM_RealTimeFrame)->UseManualTime()->Iterations(1);
}  // namespace

RATIO_BENCH_MAIN({
  // Frames per second of the run over 60: the real frame's time over the simulated frame's.
  reporter.printThroughputRatio("headless_mission_vs_realtime", "BM_HeadlessMissionFrame", "BM_RealTimeFrame");
  reporter.printRatio("headless_mission_traced_vs_untraced", "BM_HeadlessMissionFrame",
                      "BM_HeadlessMissionFrameUntraced");
})
