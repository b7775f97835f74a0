// A frame of 300 immediate prim blocks, 400 sprites and 200 depth-ordered blocks recorded into
// the render lists and executed on the trace device in the next pass, in microseconds per
// frame; beside a plain loop that makes the same device calls (taken from one executed frame)
// from a prepared array. The ratio shows what recording, sorting and batching cost on top of
// the device calls themselves.
#include <benchmark/benchmark.h>

#include <vector>

#include "../support/ratio.h"
#include "../support/trace_backend.h"
#include "core/pending.h"
#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "pc/pcrendutil.h"
#include "render/camera.h"
#include "render/primbuff.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "vramwriter.h"

namespace {

using bench_support::backend;
using bench_support::camera;

const float kQuad[4][3] = {{0, 0, 0}, {16, 0, 0}, {0, 16, 0}, {16, 16, 0}};
const float kUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const uint32_t kColour = 0x80808080u;

void recordFrame() {
  worldBeginFrame();
  CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera());
  for (int i = 0; i < 300; ++i) {
    PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
    primsSetScreen2DTransform(b, 0, 0);
    primsSetBlend(b, i % 3 == 0 ? 1 : 3);
    primsSetTextureFromVRAMTGA(b, i % 40);
    primsAddStripCopyTextured(b, 4, &kQuad[0][0], &kUv[0][0], &kColour, 0);
    primsClose(b);
  }
  for (int i = 0; i < 400; ++i) xbprim_add_sprite(camera(), i % 40, i % 500, i % 440, 0, 8, 8, kColour, 0, 0);
  for (int i = 0; i < 200; ++i) {
    const xmathVector4 at{{0, 0, -float((i * 37) % 200)}, 1};
    PRIM_BLOCK* b = primsOpen(camera(), &at, PRIMORDER_OT);
    primsSetTextureFromVRAMTGA(b, i % 40);
    primsAddStripCopyTextured(b, 4, &kQuad[0][0], &kUv[0][0], &kColour, 0);
    primsClose(b);
  }
  render_list_add<&render_list_draw_ordered_list>(&lists->ordered, 0u);
  render_list_add<&xbox_draw_sprite_container>(static_cast<const CAMERA*>(camera()));
}

// One pass: record, flip, and execute what was recorded. The frame is not presented (the peer
// presents nothing either; the trace device's present copies its whole back buffer).
void runFrame() {
  recordFrame();
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  worldSubmitFrame(1);
}

void BM_RenderLists_Ours(benchmark::State& state) {
  if (!backend().ok) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    runFrame();
    d3d8host::clear_trace();
    pending::clear();
  }
}

// The device calls of one executed frame, replayed through the device interface.
struct Replay {
  std::vector<d3d8host::Call> calls;
};
Replay& replay() {
  static Replay r = [] {
    Replay out;
    if (!backend().ok) return out;
    runFrame();
    d3d8host::clear_trace();
    runFrame();
    for (const d3d8host::Call& c : d3d8host::trace())
      if (c.method == "SetRenderState" || c.method == "SetTextureStageState" || c.method == "SetTexture" ||
          c.method == "SetStreamSource" || c.method == "SetVertexShader" || c.method == "DrawPrimitive" ||
          c.method == "SetTransform" || c.method == "SetVertexShaderConstant")
        out.calls.push_back(c);
    d3d8host::clear_trace();
    pending::clear();
    return out;
  }();
  return r;
}

void BM_RenderLists_PlainCalls(benchmark::State& state) {
  const Replay& r = replay();
  IDirect3DDevice8* dev = rend_get_device();
  if (r.calls.empty() || !dev) {
    state.SkipWithError("no recorded frame");
    return;
  }
  D3DMATRIX identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  const float constant[4] = {0, 0, 0, 1};
  for (auto _ : state) {
    for (const d3d8host::Call& c : r.calls) {
      const auto& a = c.args;
      switch (c.method[3]) {
        case 'R': dev->SetRenderState(D3DRENDERSTATETYPE(a[0]), DWORD(a[1])); break;
        case 'T':
          if (c.method == "SetTextureStageState")
            dev->SetTextureStageState(DWORD(a[0]), D3DTEXTURESTAGESTATETYPE(a[1]), DWORD(a[2]));
          else if (c.method == "SetTexture")
            dev->SetTexture(DWORD(a[0]), reinterpret_cast<IDirect3DBaseTexture8*>(uintptr_t(a[1])));
          else dev->SetTransform(D3DTRANSFORMSTATETYPE(a[0]), &identity);
          break;
        case 'S':
          dev->SetStreamSource(DWORD(a[0]), reinterpret_cast<IDirect3DVertexBuffer8*>(uintptr_t(a[1])), DWORD(a[2]));
          break;
        case 'V':
          if (c.method == "SetVertexShader") dev->SetVertexShader(DWORD(a[0]));
          else dev->SetVertexShaderConstant(DWORD(a[0]), constant, 1);
          break;
        default: dev->DrawPrimitive(D3DPRIMITIVETYPE(a[0]), UINT(a[1]), UINT(a[2])); break;
      }
    }
    d3d8host::clear_trace();
  }
  state.counters["device_calls"] = double(r.calls.size());
}

BENCHMARK(BM_RenderLists_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderLists_PlainCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("render_lists_frame_over_plain_calls", "BM_RenderLists_Ours",
                                     "BM_RenderLists_PlainCalls"))
