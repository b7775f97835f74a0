// Feeds a level of detail's body and a texture set's body through the draw code on the trace
// device: the object matrices with the bone palettes the body names, the draw parts of its
// opaque and transparent sections with the material records and texture stages they point at,
// the stream and index bindings (plain device buffers of two sizes, a skinned buffer drawn from
// an object's output buffers, or none) and the draw calls, which the trace device checks against
// the buffers bound; the first section is drawn once more as an immediate section on the
// renderer's own buffer records and as primitives from every stream. Each input is then drawn
// again on a GL device on the offscreen driver (the same objects made there), so the GL draw
// takes the same ranges. Every read of the two bodies is checked.
// Input: byte 0 bone count, byte 1 model and scene flags (bit 0 skinned, bit 1 the object has
// skinning outputs, bit 2 the shader slot refuses odd types, bits 3-4 directional lights, bit 5
// shadow-receiving mode with a point light, bit 7 hidden bones possible), bytes 2-3 layer mask,
// u32 n at 4, n bytes of the level of detail (padded to the least a shadow body holds, so bodies
// shorter than a whole record are drawn too), then the texture set's body. Bits 8-9 of a
// section's shader word choose its vertex stream, bits 10-11 its index buffer.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/platform/vyx/settings.h"
#include "host/le.h"
#include "fuzz_support.h"
#include "host/d3d8host.h"
#include "pc/pcdevice.h"
#include "pc/pcdraw.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendutil.h"
#include "pc/pcresourcevb.h"
#include "pc/pcshaders.h"
#include "pc/pcskin.h"
#include "render/appresource.h"
#include "render/model.h"
#include "render/object.h"
#include "render/xbresource.h"

namespace {

bool gRefuseOddShaders = false;

uint8_t shaderSlot(uint32_t type) { return gRefuseOddShaders && (type & 1) ? 0 : 1; }
uint8_t pixelSlot(uint32_t) { return 1; }
void matrixSlot(const float*) {}
void boneSlot(const float*, uint32_t) {}

// The device objects an input draws with, made once on a device.
struct Objects {
  IDirect3DDevice8* dev = nullptr;
  IDirect3DVertexBuffer8* bigBuffer = nullptr;    // 16 vertices
  IDirect3DVertexBuffer8* smallBuffer = nullptr;  // 4 vertices
  IDirect3DIndexBuffer8* indexBuffer = nullptr;   // 48 indices
  IDirect3DIndexBuffer8* shortIndices = nullptr;  // 6 indices
  IDirect3DTexture8* textures[3] = {};
  MeshVertexBuffer streams[3];  // big, small, skinned (four packed one-bone vertices)
  MeshIndexBuffer indices[2];
  VERTEX_BUFFER ownStreams[2];  // the renderer's own records on the same two buffers
  INDEX_BUFFER ownIndices[2];
  SKIN_OUTPUT* skinOutput = nullptr;  // sections 0-1 and 2-3 of the skinned buffer

  // Made while dev is the back end's device, as the resource code makes its buffers.
  void make(IDirect3DDevice8* on) {
    dev = on;
    le::Writer vertices;
    for (uint32_t i = 0; i < 16; ++i) {
      vertices.f32(float(i % 4) - 1.5f), vertices.f32(float(i / 4) - 1.5f), vertices.f32(0.5f);
      vertices.f32(0), vertices.f32(0), vertices.f32(1);
      vertices.u32(0xFF000000u | i * 0x101010u);
      for (int k = 0; k < 4; ++k) vertices.f32(float(k) * 0.25f);
    }
    dev->CreateVertexBuffer(44 * 16, 0, 0, D3DPOOL_MANAGED, &bigBuffer);
    dev->CreateVertexBuffer(44 * 4, 0, 0, D3DPOOL_MANAGED, &smallBuffer);
    fill(bigBuffer, vertices.bytes.data(), 44 * 16);
    fill(smallBuffer, vertices.bytes.data(), 44 * 4);
    le::Writer order;
    for (uint32_t i = 0; i < 48; ++i) order.u16(uint16_t((i * 7) % 16));
    dev->CreateIndexBuffer(2 * 48, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer);
    dev->CreateIndexBuffer(2 * 6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &shortIndices);
    fill(indexBuffer, order.bytes.data(), 2 * 48);
    fill(shortIndices, order.bytes.data(), 2 * 6);
    for (IDirect3DTexture8*& t : textures) dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
    streams[0] = MeshVertexBuffer{16, 0, 0x143, 0x143, 44, bigBuffer};
    streams[1] = MeshVertexBuffer{4, 0, 0x143, 0x143, 44, smallBuffer};
    indices[0] = MeshIndexBuffer{48, indexBuffer};
    indices[1] = MeshIndexBuffer{6, shortIndices};
    ownStreams[0].vertexCount = 16;
    ownStreams[1].vertexCount = 4;
    ownStreams[0].buffer = bigBuffer;
    ownStreams[1].buffer = smallBuffer;
    for (VERTEX_BUFFER& v : ownStreams) v.format = FORMAT_IMMEDIATE, v.stride = v.vertexSize = 44;
    ownIndices[0] = INDEX_BUFFER{48, indexBuffer};
    ownIndices[1] = INDEX_BUFFER{6, shortIndices};
    // 0x127: position, normal, one bone, one pair, colour: 40 bytes each.
    le::Writer w;
    for (uint32_t i = 0; i < 4; ++i) {
      w.f32(float(i)), w.f32(0), w.f32(0);
      w.f32(0), w.f32(0), w.f32(1);
      w.u32(0);
      w.f32(0.5f), w.f32(0.25f);
      w.u32(0xFF000000u | i);
    }
    streams[2] = MeshVertexBuffer{4, 0, 0x127, 0x127, 40, nullptr};
    uint32_t desc[3] = {1, 0, 0};
    IDirect3DVertexBuffer8* none = nullptr;
    pcresource_vb_create(desc, w.bytes.data(), &none, &streams[2]);
    skinOutput = pcresource_create_output_buffers({{&streams[2], 0, 2}, {&streams[2], 2, 2}});
    if (!pcresource_skin_buffer(&streams[2]) || !skinOutput) std::abort();
  }
  template <typename Buffer>
  static void fill(Buffer* b, const uint8_t* bytes, uint32_t n) {
    uint8_t* p = nullptr;
    if (b && b->Lock(0, n, &p, 0) >= 0 && p) {
      std::memcpy(p, bytes, n);
      b->Unlock();
    }
  }
  MeshVertexBuffer* stream(uint32_t choice) { return choice < 3 ? &streams[choice] : nullptr; }
  MeshIndexBuffer* index(uint32_t choice) { return choice < 2 ? &indices[choice] : nullptr; }
  const VERTEX_BUFFER* ownStream(uint32_t choice) { return choice < 2 ? &ownStreams[choice] : nullptr; }
  const INDEX_BUFFER* ownIndex(uint32_t choice) { return choice < 2 ? &ownIndices[choice] : nullptr; }
};

// The back end running on the trace device, and a GL device on the offscreen driver beside it
// that each input is drawn on a second time (the back end's device swapped for the pass).
struct World {
  Objects trace, gl;
  bool haveGl = false;

  void make() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
    d3d8host::set_present_pacing(false);
    d3d8host::set_adapters({d3d8host::gl_adapter()});
    d3d_log_restart();
    ini_forget();
    ini_open_memory("", 0);
    gAdapterSetting = 0;
    gScreenWidthSetting = 640;
    gScreenHeightSetting = 480;
    gScreenDepthSetting = 32;
    gPipelineKind = 2;
    if (rend_init() != 0) std::abort();
    rend_init_resources();
    rend_begin_scene();
    IDirect3DDevice8* dev = gCurrentAdapter ? gCurrentAdapter->device : nullptr;
    if (!dev) std::abort();
    trace.make(dev);
    if (IDirect3DDevice8* g = makeGlDevice()) {
      gCurrentAdapter->device = g;
      gl.make(g);
      g->BeginScene();
      gCurrentAdapter->device = dev;
      haveGl = true;
    }
    rend_pipeline_table[PIPE_SHADER] = reinterpret_cast<REND_PIPELINE_FN>(&shaderSlot);
    rend_pipeline_table[PIPE_PIXEL_SHADER] = reinterpret_cast<REND_PIPELINE_FN>(&pixelSlot);
    for (int32_t slot : {PIPE_WORLD, PIPE_VIEW, PIPE_PROJECTION, PIPE_WORLD_VIEW_PROJ, PIPE_VIEW_PROJ})
      rend_pipeline_table[slot] = reinterpret_cast<REND_PIPELINE_FN>(&matrixSlot);
    rend_pipeline_table[PIPE_BONE] = reinterpret_cast<REND_PIPELINE_FN>(&boneSlot);
    gViewMatrix = gProjMatrix = nullptr;
    d3d8host::clear_trace();
  }
  static IDirect3DDevice8* makeGlDevice() {
    d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    IDirect3DDevice8* dev = nullptr;
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 48;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    p.EnableAutoDepthStencil = true;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (d3d) d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev);
    d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
    return dev;
  }
};

World& world() {
  static World* w = [] {
    fuzz_support::install();
    auto* made = new World;
    made->make();
    return made;
  }();
  return *w;
}

// Links as the fix-up makes them, with the material taken from the section's material slot as
// an offset into the texture set's body (anywhere in it, so records may run past its end), and
// the vertex stream and index buffer chosen by the shader word's second byte.
void link(Objects& w, LOD& lod, bool transparent, std::vector<SECTION_LINK>& links, const std::vector<uint8_t>& set) {
  const uint32_t k = transparent ? 1 : 0;
  const uint32_t count = le::u16(lod.record + LOD_OFF_OPAQUE_COUNT + 2 * k);
  const uint32_t at = le::u32(lod.record + LOD_OFF_OPAQUE + 4 * k);
  le::View body(lod.base, lod.size);
  for (uint32_t i = 0; i < count && i < 256; ++i) {
    const size_t s = size_t(at) + size_t(i) * PRIM_SECTION_SIZE;
    SECTION_LINK l;
    const uint32_t slot = body.u32(s + PRIM_SECTION_OFF_MATERIAL);
    const uint32_t shader = body.u32(s + PRIM_SECTION_OFF_SHADER_ID);
    l.material = set.empty() ? nullptr : set.data() + slot % set.size();
    l.vertexStream = w.stream((shader >> 8) & 3);
    l.indexBuffer = w.index((shader >> 10) & 3);
    l.shaderId = int32_t(shader % 145);
    l.outputIndex = body.u32(s + PRIM_SECTION_OFF_OUTPUT_INDEX);
    links.push_back(l);
  }
}

// Each input starts from the same device state: nothing bound, no shader chosen, no counts.
void forgetBindings() {
  for (auto& b : gRenderStateCache->streamBuffer) b = nullptr;
  gRenderStateCache->indexBuffer = nullptr;
  gRenderStateCache->indexBaseVertex = 0;
  for (auto& t : gRenderStateCache->texture) t = nullptr;
  gCurrentShaderType = -1;
  gShaderSetOk = 1;
  rend_forget_draw_state();
  rend_clear_draw_stats();
}

template <typename F>
void guarded(F&& f) {
  try {
    f();
  } catch (const fuzz_support::Refused&) {
  }
}

// One pass of an input over the objects of one device.
void drawInput(Objects& w, const uint8_t* data, size_t size) {
  const uint32_t bones = data[0];
  const uint8_t control = data[1];
  const uint32_t flags = (control & 1) | (control & 0x80 ? 0x80000000u : 0);
  const uint32_t mask = le::u16(data + 2);
  uint32_t n = le::u32(data + 4);
  if (n > size - 8) n = uint32_t(size - 8);
  std::vector<uint8_t> lodBody(data + 8, data + 8 + n);
  if (lodBody.size() < LOD_SHADOW_MIN) lodBody.resize(LOD_SHADOW_MIN, 0);
  std::vector<uint8_t> set(data + 8 + n, data + size);

  forgetBindings();
  gRefuseOddShaders = control & 4;
  gDirLightCount = (control >> 3) & 3;
  gPointLightCount = control & 0x20 ? 1 : 0;
  gShadowRenderMode = control & 0x20 ? 2 : 0;

  std::vector<uint8_t> modelBody(MODEL_BODY_MIN, 0);
  modelBody[MODEL_OFF_BONE_COUNT] = uint8_t(bones);
  MODEL model;
  model.body = modelBody.data();
  model.size = uint32_t(modelBody.size());
  model.name = "fuzzed";
  model.flags = flags;
  ResourceDescriptor setDesc;
  setDesc.type = RESOURCE_TEXTURE_SET;
  setDesc.body = set.data();
  setDesc.bodySize = uint32_t(set.size());
  CXBPackedResource textures;
  textures.textureSet = &setDesc;
  // Three textures and an empty row: stages may name any of them or none.
  textures.textures = new IDirect3DTexture8*[4]{w.textures[0], w.textures[1], w.textures[2], nullptr};
  textures.textureCount = 4;
  model.resource = &textures;
  CXBPackedResource mesh;

  LOD lod;
  lod.base = lod.record = lodBody.data();
  lod.size = uint32_t(lodBody.size());
  lod.resource = &mesh;
  link(w, lod, false, lod.sections->opaque, set);
  link(w, lod, true, lod.sections->transparent, set);
  model.lods = &lod;

  std::vector<xmathMatrix> first(bones), second(bones);
  std::vector<uint32_t> words(bones);
  for (uint32_t b = 0; b < bones; ++b) {
    first[b].m[0] = first[b].m[5] = first[b].m[10] = first[b].m[15] = 1.0f;
    second[b] = first[b];
    words[b] = b % 3 ? BONE_VISIBLE : 0;
  }
  SCENE_OBJECT object;
  for (int i = 0; i < 2; ++i) {
    object.placement[i].m[0] = object.placement[i].m[5] = object.placement[i].m[10] = object.placement[i].m[15] = 1.0f;
    object.boneMatrices[i] = bones ? first.data() : nullptr;
    object.skinMatrices[i] = bones ? second.data() : nullptr;
  }
  object.boneWords = bones ? words.data() : nullptr;
  object.model = &model;
  object.skinOutput = control & 2 ? w.skinOutput : nullptr;

  guarded([&] {
    rend_set_object_matrices(&object, &model, &lod, 0);
    rend_draw_opaque_lod(&lod, mask);
  });
  for (uint32_t i = 0; i < lod.sections->transparent.size(); ++i) guarded([&] { rend_draw_sec(&lod, true, i); });
  // The first section's counts once more as the render lists draw: as an immediate section on
  // the renderer's own records with one of its own materials, and as primitives from each stream.
  DRAW_PART part;
  if (rend_model_draw_part(&model, &lod, false, 0, part)) {
    static const char* const kMaterials[] = {"no such material", nullptr, gTextureDisplayMaterial.name,
                                             gDefaultQuadMaterial.name};
    SECTION_DRAW immediate;
    immediate.vertexStream = w.ownStream(part.shaderType & 3);
    immediate.indexBuffer = w.ownIndex((part.shaderType >> 2) & 3);
    immediate.material = kMaterials[(part.shaderType >> 4) & 3];
    immediate.shaderId = part.shaderType;
    immediate.start = part.startVertex;
    immediate.vertexCount = part.vertexCount;
    immediate.spare[0] = part.startIndex;
    immediate.primitiveCount = part.primitiveCount;
    immediate.drawFlags = part.drawFlags | part.typeCode << 24;
    guarded([&] { rend_draw_section(&immediate); });
    for (uint32_t s = 0; s < 4; ++s) {
      guarded([&] { rend_execute_draw_prim(part.typeCode, part.startVertex, part.primitiveCount, w.stream(s)); });
      guarded([&] { rend_execute_draw_prim(part.typeCode, part.startVertex, part.primitiveCount, w.ownStream(s)); });
    }
  }
  for (int32_t p = -1; p <= int32_t(LOD_PALETTES); ++p) {
    guarded([&] {
      gCurrentBonePalette = -1;
      rend_set_bone_palette(&object, &model, &lod, p);
    });
  }
  forgetBindings();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  if (size < 8 || size > (1u << 20)) return 0;
  drawInput(w.trace, data, size);
  d3d8host::clear_trace();
  if (w.haveGl) {
    IDirect3DDevice8* traceDevice = gCurrentAdapter->device;
    gCurrentAdapter->device = w.gl.dev;
    drawInput(w.gl, data, size);
    gCurrentAdapter->device = traceDevice;
    d3d8host::clear_trace();
  }
  return 0;
}
