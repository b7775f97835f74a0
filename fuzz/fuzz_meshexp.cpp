// Feeds bundles through the load into bin 0 and the model exporter's three writers on the trace
// device. Input: a bundle's chunk stream. Every vertex buffer the bundle's meshes name is made
// on the device in the 44-byte layout (at most 4096 vertices), every index buffer with its
// indices, every texture set's texture as a 2 x 2 texture, so the writers read real buffers.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/platform/vyx/settings.h"
#include "fuzz_support.h"
#include "memory_xpr.h"
#include "host/d3d8host.h"
#include "host/le.h"
#include "pc/meshexp.h"
#include "pc/pcrend.h"
#include "pc/pcresource.h"
#include "render/all.h"
#include "render/appresource.h"
#include "render/model.h"
#include "render/neighbours.h"
#include "render/xball.h"
#include "render/xbresource.h"
#include "xprwriter.h"

namespace {
// Every packed-resource file is one texture, two vertex buffers and two index buffers.
const std::vector<uint8_t>& resourceFile() {
  static const std::vector<uint8_t> bytes = [] {
    toollib::XprContents s;
    toollib::XprTexture t;
    t.format = 0x06;
    t.log2Width = t.log2Height = 1;
    t.data.assign(16, 0x5A);
    s.textures.push_back(t);
    for (int i = 0; i < 2; ++i) {
      s.vertexBuffers.push_back({std::vector<uint8_t>(3 * 44, 1)});
      s.indexBuffers.push_back({std::vector<uint8_t>(12, 2)});
    }
    return toollib::writeXpr(s);
  }();
  return bytes;
}

constexpr uint32_t kMostVertices = 4096;

// Every texture slot gets the one texture made at the start (the harness keeps it; releases of
// it do nothing), so no run leaves a device object behind.
IDirect3DTexture8* gTexture = nullptr;
void makeTexture(const uint32_t*, uint8_t*, uint32_t, IDirect3DTexture8** slot) { *slot = gTexture; }
void makeVertices(const uint32_t*, uint8_t*, IDirect3DVertexBuffer8** slot, MeshVertexBuffer* r) {
  *slot = r->buffer = nullptr;
  r->format = VIS_STANDARD;
  r->vertexSize = PRIM_VERTEX_SIZE;
  r->skinWord = 0;
  if (r->vertexCount == 0 || r->vertexCount > kMostVertices) return;
  IDirect3DVertexBuffer8* vb = nullptr;
  if (d3d_create_vertex_buffer(r->vertexCount * PRIM_VERTEX_SIZE, 0, 0, D3DPOOL_DEFAULT, &vb) < 0 || !vb) return;
  uint8_t* p = nullptr;
  if (d3d_vertex_buffer_lock(vb, 0, 0, &p, 0) >= 0 && p) {
    for (uint32_t i = 0; i < r->vertexCount * PRIM_VERTEX_SIZE; ++i) p[i] = uint8_t(i * 7);
    d3d_vertex_buffer_unlock(vb);
  }
  *slot = r->buffer = vb;
}
void makeIndices(const uint32_t*, uint8_t*, IDirect3DIndexBuffer8** slot, MeshIndexBuffer* r) {
  *slot = r->buffer = nullptr;
  if (r->indexCount == 0 || r->indexCount > 3 * kMostVertices) return;
  IDirect3DIndexBuffer8* ib = nullptr;
  if (d3d_create_index_buffer(r->indexCount * 2, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib) < 0 || !ib) return;
  *slot = r->buffer = ib;
}
const XprDevice kDevice = {
    makeTexture,
    makeVertices,
    makeIndices,
    [](IDirect3DTexture8*) {},
    [](MeshVertexBuffer* r) {
      if (r->buffer) d3d_vertex_buffer_release(r->buffer);
      r->buffer = nullptr;
    },
    [](MeshIndexBuffer* r) {
      if (r->buffer) r->buffer->Release();
      r->buffer = nullptr;
    },
    [](IDirect3DTexture8*) {},
    [] {},
};

bool startDevice() {
  d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
  d3d8host::set_present_pacing(false);
  ini_open_memory("", 0);
  if (rend_init() != 0) return false;
  rend_init_resources();
  IDirect3DDevice8* dev = rend_get_device();
  return dev && dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &gTexture) == D3D_OK;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  static const bool ready = startDevice();
  if (!ready || size > (1u << 20)) return 0;
  xpr_set_io(fuzz_support::memoryXprIo<resourceFile>());
  xpr_set_device(&kDevice);
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(buf, data, size);
  try {
    allAddToBin(0, buf);
    allParseBuffer(buf, uint32_t(size));
    allLoad(nullptr, ALL_FLAG_NO_FILE, 0);
    activate_and_fixup_resources();
  } catch (const fuzz_support::Refused&) {
  }
  for (MODEL* m = gModelHead; m; m = m->next) {
    if (m->bin != 0) continue;
    for (bool (*write)(MODEL*) : {MESHEXP_WriteModelImage, MESHEXP_WriteTextureExport, MESHEXP_WriteDump}) {
      try {
        write(m);
      } catch (const fuzz_support::Refused&) {
      }
    }
  }
  try {
    allUnloadBin(0);
  } catch (const fuzz_support::Refused&) {
  }
  resman_clear_all();
  d3d8host::clear_trace();
  std::error_code ec;
  std::filesystem::remove_all("vyx_models", ec);  // every run writes afresh
  return 0;
}
