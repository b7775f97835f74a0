// Feeds model, level-of-detail, shadow and animation bodies through validation, registration,
// the fix-up against resources, the key readers and discarding. A model whose glass passed its
// checks gets its panes on an object; the first is smashed once at a point taken from the input
// and the pieces fall for 120 frames. Input: a u32 length n, n bytes
// of a bundle's chunk stream, then the bytes of an animation file (also read as a shadow file).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/le.h"
#include "fuzz_support.h"
#include "memory_xpr.h"
#include "core/main.h"
#include "psys/glass.h"
#include "render/all.h"
#include "render/appresource.h"
#include "render/model.h"
#include "render/object.h"
#include "render/xball.h"
#include "render/xbresource.h"
#include "xprwriter.h"

namespace {
// Every packed-resource file is one small mesh of two vertex and two index buffers.
const std::vector<uint8_t>& meshFile() {
  static const std::vector<uint8_t> bytes = [] {
    toollib::XprContents s;
    for (int i = 0; i < 2; ++i) {
      s.vertexBuffers.push_back({std::vector<uint8_t>(3 * 44, 1)});
      s.indexBuffers.push_back({std::vector<uint8_t>(12, 2)});
    }
    return toollib::writeXpr(s);
  }();
  return bytes;
}
// Device objects are stand-ins that are never touched.
uint8_t gObject;
const XprDevice kDevice = {
    [](const uint32_t*, uint8_t*, uint32_t, IDirect3DTexture8** slot) { *slot = reinterpret_cast<IDirect3DTexture8*>(&gObject); },
    [](const uint32_t*, uint8_t*, IDirect3DVertexBuffer8** slot, MeshVertexBuffer* r) {
      *slot = r->buffer = reinterpret_cast<IDirect3DVertexBuffer8*>(&gObject);
    },
    [](const uint32_t*, uint8_t*, IDirect3DIndexBuffer8** slot, MeshIndexBuffer* r) {
      *slot = r->buffer = reinterpret_cast<IDirect3DIndexBuffer8*>(&gObject);
    },
    [](IDirect3DTexture8*) {},
    [](MeshVertexBuffer* r) { r->buffer = nullptr; },
    [](MeshIndexBuffer* r) { r->buffer = nullptr; },
    [](IDirect3DTexture8*) {},
    [] {},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  xpr_set_io(fuzz_support::memoryXprIo<meshFile>());
  xpr_set_device(&kDevice);
  if (size < 4 || size > (1u << 22)) return 0;
  uint32_t n = le::u32(data);
  if (n > size - 4) n = uint32_t(size - 4);
  const uint8_t* rest = data + 4 + n;
  const uint32_t restSize = uint32_t(size - 4 - n);
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (n) std::memcpy(buf, data + 4, n);
  try {
    allAddToBin(5, buf);
    allParseBuffer(buf, n);
    allLoad(nullptr, ALL_FLAG_NO_FILE, 5);
    activate_and_fixup_resources();
  } catch (const fuzz_support::Refused&) {
  }
  for (MODEL* m = gModelHead; m; m = m->next) {
    if (modelGlassCount(m)) {
      try {
        glassInit();
        SCENE_OBJECT holder;
        holder.model = m;
        glassCreateObjectPanes(&holder);
        float u = 0, v = 0;
        if (restSize >= 2) u = float(rest[0]) / 255.0f - 0.5f, v = float(rest[1]) / 255.0f - 0.5f;
        const xmathVector at{u * 3.0f, v * 3.0f, 0};
        if (holder.glass) glassSmashPane(holder.glass, &at, restSize >= 3 && (rest[2] & 1) ? -1.0f : 1.0f);
        gFrameTime = gRealFrameTime = 1.0f / 60;
        for (int frame = 0; frame < 120; ++frame) glassUpdate(gFrameTime);
        glassDestroyObjectPanes(&holder);
      } catch (const fuzz_support::Refused&) {
      }
    }
    try {
      modelReadAnimations(m, rest, restSize, 3, "f.ani");
    } catch (const fuzz_support::Refused&) {
    }
    try {
      modelReadShadows(m, rest, restSize, "f.shd");
    } catch (const fuzz_support::Refused&) {
    }
    try {
      model_fixup(m);
    } catch (const fuzz_support::Refused&) {
    }
    for (ANIMATION* a = m->anims; a; a = a->next) {
      try {
        animComputeJointRanges(m, a);
      } catch (const fuzz_support::Refused&) {
      }
    }
    modelFindBoneIndex(m, 7);
    modelFind(m->name, 2, false, 0);
  }
  try {
    allUnloadBin(5);
  } catch (const fuzz_support::Refused&) {
  }
  resman_clear_all();
  return 0;
}
