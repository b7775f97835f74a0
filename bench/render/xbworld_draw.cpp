// The world draw of one camera with 500 scene objects: the world's draw records the camera's
// pass (every object's matrices, lights and opaque level of detail; the transparent sections of
// half of them sorted into the camera's ordered table) into the render lists, and the next pass executes
// it on the trace device; in microseconds per frame. Beside it a plain loop makes the same device
// calls (taken from one executed frame) from a prepared array. The ratio shows what the pass, the
// recording and the execution cost on top of the device calls themselves.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../tests/render/xpr_fixture.h"
#include "../support/ratio.h"
#include "chunkwriter.h"
#include "core/pending.h"
#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "host/le.h"
#include "modelwriter.h"
#include "pc/pcrend.h"
#include "pc/pcresourcevb.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "render/xball.h"
#include "render/xbrendlist.h"
#include "render/xbworld.h"
#include "xprwriter.h"

namespace {

constexpr int kObjects = 500;
// Packed two-bone vertices: position, normal, four bone bytes, two weights, one pair, colour.
constexpr uint32_t kFormat = VIS_XYZ | VIS_NORMAL | VIS_BONES | 0x8 | 0x20 | VIS_DIFFUSE;

// Two quad models, one with an opaque section only and one with a transparent section (layer
// 0x40) beside it, in a bundle of our writers loaded from memory.
bool loadQuadModels(MODEL** plain, MODEL** glazed) {
  le::Writer vb;
  for (auto [x, y] : {std::pair{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}}) {
    for (float f : {x, y, 0.0f, 0.0f, 0.0f, -1.0f}) vb.f32(f);
    vb.u32(0);
    vb.f32(1.0f), vb.f32(0.0f), vb.f32(0.0f), vb.f32(0.0f);
    vb.u32(0xFF808080u);
  }
  toollib::XprContents mesh;
  mesh.vertexBuffers.push_back({vb.bytes});
  le::Writer ib;
  for (uint16_t i : {0, 1, 2, 0, 2, 3}) ib.u16(i);
  mesh.indexBuffers.push_back({ib.bytes});
  xprmem::files()["quad_mesh.xpr"] = toollib::writeXpr(mesh);
  xprmem::files()["quad_set.xpr"] = toollib::writeXpr({});
  xpr_set_io(&xprmem::kIo);

  toollib::ChunkStream s;
  s.chunk("MATL", toollib::textureSetBody("quad_set", "quad_set.xpr", 0, {"skin"}));
  s.chunk("GEOM", toollib::meshBody("quad_mesh", "quad_mesh.xpr", {{4, kFormat}}, {6}));
  for (const char* name : {"quad", "glazed"}) {
    toollib::ModelSpec spec;
    spec.name = name;
    spec.textureSet = "quad_set";
    for (uint32_t b = 0; b < 2; ++b) spec.bones.push_back({int16_t(b == 0 ? -1 : 0), 100 + b});
    for (toollib::BoneSpec& b : spec.bones) b.eventWord = BONE_VISIBLE;
    s.chunk("MODE", toollib::modelBodyFrom(spec));
    toollib::LodSpec lod;
    lod.mesh = "quad_mesh";
    toollib::PrimSpec sec;
    sec.flags = 1;
    sec.vertexBuffer = 0;
    sec.shaderId = 48;
    sec.vertexCount = 4;
    sec.primCount = 2;
    sec.drawFlags = 0x1;
    lod.opaque = {sec};
    if (name[0] == 'g') {
      toollib::PrimSpec glass = sec;
      glass.flags = 0x10 | 0x40;
      lod.transparent = {glass};
    }
    lod.palettes = {{0, 1}};
    s.chunk("LODY", toollib::lodBodyFrom(lod));
  }
  s.term();
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(s.bytes().size()));
  std::memcpy(buf, s.bytes().data(), s.bytes().size());
  allAddToBin(3, buf);
  allParseBuffer(buf, uint32_t(s.bytes().size()));
  allLoad(nullptr, ALL_FLAG_NO_FILE, 3);
  activate_and_fixup_resources();
  *plain = modelFind("quad", 0, false, 3);
  *glazed = modelFind("glazed", 0, false, 3);
  return *plain && *glazed && (*plain)->lods && (*glazed)->lods;
}

struct World {
  bool ok = false;
  SCENE* scene = nullptr;
  CAMERA* camera = nullptr;
  World() {
    d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
    // An adapter without shaders: the fixed-function pipeline, which needs no shader library.
    d3d8host::AdapterSpec spec = d3d8host::gl_adapter();
    spec.caps.VertexShaderVersion = 0;
    spec.caps.PixelShaderVersion = 0;
    d3d8host::set_adapters({spec});
    if (rend_init() != 0) return;
    rend_init_resources();
    worldInit();
    MODEL *plain = nullptr, *glazed = nullptr;
    if (!loadQuadModels(&plain, &glazed)) return;
    scene = worldCreateScene(nullptr);
    camera = cameraCreate(objectCreate(scene, nullptr, nullptr));
    for (int i = 0; i < kObjects; ++i) {
      // Every other object has a transparent section: 250 records of the camera's ordered table.
      SCENE_OBJECT* o = objectCreate(scene, i % 2 ? glazed : plain, nullptr);
      const xmathVector at{float(i % 25) - 12.0f, float(i / 25) - 10.0f, 20.0f + float(i % 7)};
      objectSetPosition(o, &at);
      o->seenByCameras = 1;
      // Unlit and not tinted: one colour record each, so 500 fit the frame's vector heap.
      o->flags = (o->flags | OBJECT_UNLIT) & ~OBJECT_COLOURED;
    }
    for (SCENE_OBJECT* o = scene->objects; o; o = o->next)
      if (o->model) objectCalculateBoneMatrices(o);
    worldReapDestroyed();       // the objects' creation is aged
    worldUpdateCameras(0.0f);   // the camera is new
    worldUpdateCameras(0.0f);   // and visible
    ok = gVisibleCameraCount == 1;
  }
};
World& world() {
  static World w;
  return w;
}

// One pass: record the world's draw, flip, execute what was recorded. The frame is not
// presented (the peer presents nothing either).
void runFrame() {
  worldBeginFrame();
  worldDraw();
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  worldSubmitFrame(1);
}

void BM_WorldDraw500_Ours(benchmark::State& state) {
  if (!world().ok) {
    state.SkipWithError("no world");
    return;
  }
  for (auto _ : state) {
    runFrame();
    d3d8host::clear_trace();
    pending::clear();
  }
}

// The device calls of one executed frame, replayed through the device interface.
std::vector<d3d8host::Call>& replay() {
  static std::vector<d3d8host::Call> calls = [] {
    std::vector<d3d8host::Call> out;
    if (!world().ok) return out;
    runFrame();
    d3d8host::clear_trace();
    runFrame();
    for (const d3d8host::Call& c : d3d8host::trace())
      if (c.method == "SetRenderState" || c.method == "SetTextureStageState" || c.method == "SetTexture" ||
          c.method == "SetStreamSource" || c.method == "SetVertexShader" || c.method == "DrawPrimitive" ||
          c.method == "DrawIndexedPrimitive" || c.method == "SetIndices" || c.method == "SetTransform" ||
          c.method == "SetVertexShaderConstant")
        out.push_back(c);
    d3d8host::clear_trace();
    pending::clear();
    return out;
  }();
  return calls;
}

void BM_WorldDraw500_PlainCalls(benchmark::State& state) {
  const std::vector<d3d8host::Call>& calls = replay();
  IDirect3DDevice8* dev = rend_get_device();
  if (calls.empty() || !dev) {
    state.SkipWithError("no recorded frame");
    return;
  }
  D3DMATRIX identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  const float constant[4] = {0, 0, 0, 1};
  size_t draws = 0;
  for (const d3d8host::Call& c : calls) draws += c.method.rfind("Draw", 0) == 0;
  for (auto _ : state) {
    for (const d3d8host::Call& c : calls) {
      const auto& a = c.args;
      const std::string& m = c.method;
      if (m == "SetRenderState") dev->SetRenderState(D3DRENDERSTATETYPE(a[0]), DWORD(a[1]));
      else if (m == "SetTextureStageState")
        dev->SetTextureStageState(DWORD(a[0]), D3DTEXTURESTAGESTATETYPE(a[1]), DWORD(a[2]));
      else if (m == "SetTexture") dev->SetTexture(DWORD(a[0]), reinterpret_cast<IDirect3DBaseTexture8*>(uintptr_t(a[1])));
      else if (m == "SetTransform") dev->SetTransform(D3DTRANSFORMSTATETYPE(a[0]), &identity);
      else if (m == "SetStreamSource")
        dev->SetStreamSource(DWORD(a[0]), reinterpret_cast<IDirect3DVertexBuffer8*>(uintptr_t(a[1])), DWORD(a[2]));
      else if (m == "SetIndices") dev->SetIndices(reinterpret_cast<IDirect3DIndexBuffer8*>(uintptr_t(a[0])), UINT(a[1]));
      else if (m == "SetVertexShader") dev->SetVertexShader(DWORD(a[0]));
      else if (m == "SetVertexShaderConstant") dev->SetVertexShaderConstant(DWORD(a[0]), constant, 1);
      else if (m == "DrawIndexedPrimitive")
        dev->DrawIndexedPrimitive(D3DPRIMITIVETYPE(a[0]), UINT(a[1]), UINT(a[2]), UINT(a[3]), UINT(a[4]));
      else dev->DrawPrimitive(D3DPRIMITIVETYPE(a[0]), UINT(a[1]), UINT(a[2]));
    }
    d3d8host::clear_trace();
  }
  state.counters["device_calls"] = double(calls.size());
  state.counters["draws"] = double(draws);
}

BENCHMARK(BM_WorldDraw500_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldDraw500_PlainCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("world_draw_500_over_plain_calls", "BM_WorldDraw500_Ours",
                                     "BM_WorldDraw500_PlainCalls"))
