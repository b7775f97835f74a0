// Feeds a level of detail's body and a texture set's body through the draw code's readers: the
// object matrices with the bone palettes the body names, the draw parts of its opaque and
// transparent sections, and the material records and texture stages they point at. No device
// is made, so nothing is drawn; every read of the two bodies is checked.
// Input: byte 0 bone count, byte 1 model flags (bit 0 skinned, bit 7 hidden bones possible),
// bytes 2-3 layer mask, u32 n at 4, n bytes of the level of detail (padded to the least a shadow
// body holds, so bodies shorter than a whole record are drawn too), then the texture set's body.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/le.h"
#include "fuzz_support.h"
#include "pc/pcdraw.h"
#include "pc/pcskin.h"
#include "render/model.h"
#include "render/object.h"
#include "render/xbresource.h"

namespace {
// Links as the fix-up makes them, with the material taken from the section's material slot as
// an offset into the texture set's body (anywhere in it, so records may run past its end).
void link(LOD& lod, bool transparent, std::vector<SECTION_LINK>& links, const std::vector<uint8_t>& set,
          MeshVertexBuffer* vb, MeshIndexBuffer* ib) {
  const uint32_t k = transparent ? 1 : 0;
  const uint32_t count = le::u16(lod.record + LOD_OFF_OPAQUE_COUNT + 2 * k);
  const uint32_t at = le::u32(lod.record + LOD_OFF_OPAQUE + 4 * k);
  le::View body(lod.base, lod.size);
  for (uint32_t i = 0; i < count && i < 256; ++i) {
    const size_t s = size_t(at) + size_t(i) * PRIM_SECTION_SIZE;
    SECTION_LINK l;
    const uint32_t slot = body.u32(s + PRIM_SECTION_OFF_MATERIAL);
    l.material = set.empty() ? nullptr : set.data() + slot % set.size();
    l.vertexStream = vb;
    l.indexBuffer = ib;
    l.shaderId = int32_t(body.u32(s + PRIM_SECTION_OFF_SHADER_ID) % 145);
    l.outputIndex = body.u32(s + PRIM_SECTION_OFF_OUTPUT_INDEX);
    links.push_back(l);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size < 8 || size > (1u << 20)) return 0;
  const uint32_t bones = data[0];
  const uint32_t flags = (data[1] & 1) | (data[1] & 0x80 ? 0x80000000u : 0);
  const uint32_t mask = le::u16(data + 2);
  uint32_t n = le::u32(data + 4);
  if (n > size - 8) n = uint32_t(size - 8);
  std::vector<uint8_t> lodBody(data + 8, data + 8 + n);
  if (lodBody.size() < LOD_SHADOW_MIN) lodBody.resize(LOD_SHADOW_MIN, 0);
  std::vector<uint8_t> set(data + 8 + n, data + size);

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
  // No device, so no textures: the list's rows are empty and only the reads that find them run.
  textures.textures = new IDirect3DTexture8*[3]{};
  textures.textureCount = 3;
  model.resource = &textures;
  CXBPackedResource mesh;
  MeshVertexBuffer vb{16, 0, 0x143, 0x143, 44, nullptr};
  MeshIndexBuffer ib{48, nullptr};

  LOD lod;
  lod.base = lod.record = lodBody.data();
  lod.size = uint32_t(lodBody.size());
  lod.resource = &mesh;
  link(lod, false, lod.sections->opaque, set, &vb, &ib);
  link(lod, true, lod.sections->transparent, set, &vb, &ib);

  std::vector<xmathMatrix> first(bones), second(bones);
  std::vector<uint32_t> words(bones);
  for (uint32_t b = 0; b < bones; ++b) words[b] = b % 3 ? BONE_VISIBLE : 0;
  SCENE_OBJECT object;
  for (int i = 0; i < 2; ++i) {
    object.boneMatrices[i] = bones ? first.data() : nullptr;
    object.skinMatrices[i] = bones ? second.data() : nullptr;
  }
  object.boneWords = bones ? words.data() : nullptr;
  object.model = &model;

  try {
    rend_set_object_matrices(&object, &model, &lod, 0);
    rend_draw_opaque_lod(&lod, mask);
  } catch (const fuzz_support::Refused&) {
  }
  for (uint32_t i = 0; i < lod.sections->transparent.size(); ++i) {
    try {
      rend_draw_sec(&lod, true, i);
    } catch (const fuzz_support::Refused&) {
    }
  }
  for (int32_t p = -1; p <= int32_t(LOD_PALETTES); ++p) {
    try {
      gCurrentBonePalette = -1;
      rend_set_bone_palette(&object, &model, &lod, p);
    } catch (const fuzz_support::Refused&) {
    }
  }
  rend_forget_draw_state();
  return 0;
}
