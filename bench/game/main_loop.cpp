// One pass of the main loop with trivial handlers: the overhead the loop itself adds to a frame.
// The peer is the same handler callbacks and frame timer called directly, with nothing of the
// loop around them. The second ratio is the pass against a 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "core/main.h"
#include "game/mainloop.h"
#include "core/pending.h"
#include "core/platform/vyx/pcwin.h"
#include "host/win32.h"
#include "../support/ratio.h"

namespace {
// A clock that moves 10 ms at every reading, so the frame timer's 8 ms minimum never waits.
std::atomic<uint64_t> gNow{1'000'000'000};
uint64_t fastClock() { return gNow.fetch_add(10'000'000); }

volatile int gSink = 0;
void trivial() { gSink = gSink + 1; }
void trivialEnter(int32_t) { gSink = gSink + 1; }
MAIN_HANDLER gHandler{MAIN_HANDLER_TIMED_DESTROY, trivialEnter, trivial, trivial, trivial, trivialEnter};

struct Setup {
  Setup() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    host_set_clock(fastClock);
    pc_create_window(nullptr);
    mainResetHandlers();
    mainPushHandler(&gHandler);
  }
};

void BM_MainLoopPass(benchmark::State& state) {
  static Setup setup;
  for (auto _ : state) {
    mainRunPass();
    mainFlushHandlerBatch();
  }
  pending::clear();
}

void BM_HandlerCallsOnly(benchmark::State& state) {
  static Setup setup;
  for (auto _ : state) {
    mainUpdateFrameTimer();
    gHandler.preUpdate();
    gHandler.update();
    gHandler.draw();
    benchmark::DoNotOptimize(gFrameTime);
  }
}

BENCHMARK(BM_MainLoopPass);
BENCHMARK(BM_HandlerCallsOnly);
}  // namespace

RATIO_BENCH_MAIN({
  reporter.printRatio("main_loop_pass_vs_direct_calls", "BM_MainLoopPass", "BM_HandlerCallsOnly");
  double pass = reporter.time("BM_MainLoopPass");
  if (pass > 0) reporter.printValue("main_loop_pass_share_of_60hz_frame", pass / (1e9 / 60.0), 6);
})
