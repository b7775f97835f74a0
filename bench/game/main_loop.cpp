// One pass of the main loop with trivial handlers on the GL device (offscreen, presents not
// paced): the overhead the loop itself adds to a frame. The peer is the same handler callbacks
// and frame timer called directly, with nothing of the loop around them. The buffer swap (the
// device's clear and present, all a trivial pass asks of the device) is measured apart; the
// pass, the swap and the pass less the swap are given against a 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "core/main.h"
#include "game/mainloop.h"
#include "core/pending.h"
#include "core/platform/vyx/pcwin.h"
#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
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
    d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
    d3d8host::set_present_pacing(false);
    deviceUp = rend_init() == 0;
    if (deviceUp) rend_init_resources();
    mainResetHandlers();
    mainPushHandler(&gHandler);
  }
  bool deviceUp = false;
};
Setup& setup() {
  static Setup s;
  return s;
}

void BM_MainLoopPass(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    mainRunPass();
    mainFlushHandlerBatch();
  }
  pending::clear();
}

void BM_HandlerCallsOnly(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    mainUpdateFrameTimer();
    gHandler.preUpdate();
    gHandler.update();
    gHandler.draw();
    benchmark::DoNotOptimize(gFrameTime);
  }
}

// The device's work of a trivial pass alone: the clear of the back buffer and its depth and
// stencil, and the present. The software rasteriser defers a present's copies until the back
// buffer is next used, so the clear of the next iteration pays for the present before it, as the
// first clear of the next pass does in the loop.
void BM_BufferSwap(benchmark::State& state) {
  IDirect3DDevice8* dev = setup().deviceUp ? rend_get_device() : nullptr;
  if (!dev) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
  }
}

BENCHMARK(BM_MainLoopPass);
BENCHMARK(BM_HandlerCallsOnly);
BENCHMARK(BM_BufferSwap);
}  // namespace

RATIO_BENCH_MAIN({
  reporter.printRatio("main_loop_pass_vs_direct_calls", "BM_MainLoopPass", "BM_HandlerCallsOnly");
  const double frame = 1e9 / 60.0;
  const double pass = reporter.time("BM_MainLoopPass"), swap = reporter.time("BM_BufferSwap");
  if (pass > 0) reporter.printValue("main_loop_pass_share_of_60hz_frame", pass / frame, 6);
  if (swap > 0) reporter.printValue("buffer_swap_share_of_60hz_frame", swap / frame, 6);
  if (pass > 0 && swap > 0)
    reporter.printValue("main_loop_less_swap_share_of_60hz_frame", (pass > swap ? pass - swap : 0) / frame, 6);
})
