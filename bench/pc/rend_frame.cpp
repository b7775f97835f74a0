// A recorded frame of 5,000 draws with mixed states at 640x480 on the GL device (llvmpipe
// headless), run two ways on the same recording: through the renderer's state cache, and with
// every recorded state sent straight to the device. Reports the time per frame and the GL calls
// issued per stand-in call of each, and the ratio of the two frame times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendutil.h"
#include "../support/ratio.h"

namespace {

struct Vertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

// One recorded step: its states (often the same as the step before) and a small triangle.
struct Step {
  uint32_t cull, zWrite, alphaTest, finalBlend, texture;
  Vertex tri[3];
};

std::vector<Step> record_frame() {
  std::vector<Step> steps(5000);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (size_t i = 0; i < steps.size(); ++i) {
    Step& s = steps[i];
    // States change in runs, as the render lists' sections of one material do.
    uint32_t run = uint32_t(i / 16);
    s.cull = run % 3 == 0 ? D3DCULL_NONE : D3DCULL_CW;
    s.zWrite = run % 5 != 0;
    s.alphaTest = run % 7 == 0;
    s.finalBlend = (run % 4 == 0) ? 3 : (run % 9 == 0 ? 1 : 0);
    s.texture = run % 4;
    float x = float(next() % 600), y = float(next() % 440);
    uint32_t colour = 0xFF000000u | (next() & 0xFFFFFF);
    s.tri[0] = {x, y, 0.5f, 1, colour, 0, 0};
    s.tri[1] = {x + 40, y, 0.5f, 1, colour, 1, 0};
    s.tri[2] = {x, y + 40, 0.5f, 1, colour, 0, 1};
  }
  return steps;
}

struct Run {
  double frameMs = 0;
  double glPerCall = 0;
  double standInPerFrame = 0;
};
Run gCached, gRaw;

struct Backend {
  IDirect3DTexture8* textures[4] = {};
  Backend() {
    d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
    d3d8host::set_present_pacing(false);
    if (rend_init() != 0) return;
    rend_init_resources();
    IDirect3DDevice8* dev = rend_get_device();
    for (int t = 0; t < 4; ++t) {
      dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
      D3DLOCKED_RECT lr;
      textures[t]->LockRect(0, &lr, nullptr, 0);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
          uint32_t c = ((x ^ y) & 8) ? 0xFFFFFFFFu : 0x80000000u | uint32_t(t * 0x402010);
          std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
        }
      textures[t]->UnlockRect(0);
    }
  }
  ~Backend() {
    for (auto* t : textures)
      if (t) t->Release();
    rend_shutdown();
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

void frame(const std::vector<Step>& steps, bool cached) {
  Backend& b = backend();
  IDirect3DDevice8* dev = rend_get_device();
  rend_begin_scene();
  dev->Clear(0, nullptr, 7, 0xFF000000, 1.0f, 0);
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  IDirect3DBaseTexture8* bound = nullptr;
  for (const Step& s : steps) {
    if (cached) {
      rend_set_cull_mode(s.cull);
      rend_set_z_write_enable(s.zWrite);
      rend_set_alpha_test(s.alphaTest);
      rend_set_final_blend(int32_t(s.finalBlend));
      if (bound != b.textures[s.texture]) {
        bound = b.textures[s.texture];
        dev->SetTexture(0, bound);
      }
    } else {
      static const uint32_t kBlend[13][4] = {{0, 2, 1, 1}, {1, 2, 1, 2}, {}, {1, 5, 1, 6}};
      const uint32_t* bl = kBlend[s.finalBlend];
      dev->SetRenderState(D3DRS_CULLMODE, s.cull);
      dev->SetRenderState(D3DRS_ZWRITEENABLE, s.zWrite);
      dev->SetRenderState(D3DRS_ALPHATESTENABLE, s.alphaTest);
      dev->SetRenderState(D3DRS_ALPHABLENDENABLE, bl[0]);
      dev->SetRenderState(D3DRS_SRCBLEND, bl[1]);
      dev->SetRenderState(D3DRS_BLENDOP, bl[2]);
      dev->SetRenderState(D3DRS_DESTBLEND, bl[3]);
      dev->SetTexture(0, b.textures[s.texture]);
    }
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, s.tri, sizeof(Vertex));
  }
  rend_mark_frame_recorded();
  rend_end_scene();
}

void run_frames(benchmark::State& state, bool cached, Run& out) {
  static const std::vector<Step> steps = record_frame();
  if (!rend_get_device()) {
    backend();
    if (!rend_get_device()) {
      state.SkipWithError("no GL device");
      return;
    }
  }
  for (int i = 0; i < 10; ++i) frame(steps, cached);  // untimed: the GL driver settles on these states
  d3d8host::reset_device_calls();
  d3d8host::reset_gl_calls();
  int frames = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    frame(steps, cached);
    ++frames;
  }
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  uint64_t standIn = d3d8host::device_calls();
  out.frameMs = frames ? ms / frames : 0;
  out.glPerCall = standIn ? double(d3d8host::gl_calls()) / double(standIn) : 0;
  out.standInPerFrame = frames ? double(standIn) / frames : 0;
  state.counters["ms_per_frame"] = out.frameMs;
  state.counters["gl_calls_per_stand_in_call"] = out.glPerCall;
}

void BM_FrameThroughStateCache(benchmark::State& state) { run_frames(state, true, gCached); }
void BM_FrameStatesStraightToDevice(benchmark::State& state) { run_frames(state, false, gRaw); }
BENCHMARK(BM_FrameThroughStateCache)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FrameStatesStraightToDevice)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

RATIO_BENCH_MAIN({
  reporter.printValue("frame_ms_state_cache", gCached.frameMs);
  reporter.printValue("frame_ms_straight_to_device", gRaw.frameMs);
  reporter.printValue("gl_calls_per_stand_in_call_state_cache", gCached.glPerCall);
  reporter.printValue("gl_calls_per_stand_in_call_straight_to_device", gRaw.glPerCall);
  reporter.printValue("stand_in_calls_per_frame_state_cache", gCached.standInPerFrame, 0);
  reporter.printValue("stand_in_calls_per_frame_straight_to_device", gRaw.standInPerFrame, 0);
  reporter.printValue("state_cache_vs_straight_frame_time", gRaw.frameMs > 0 ? gCached.frameMs / gRaw.frameMs : 0.0);
})
