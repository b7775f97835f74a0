// The fix-up of models against their resources after a load, and the bundle's empty hooks.
#include "render/xball.h"

#include <cstring>

#include "host/le.h"
#include "core/platform/vyx/plat.h"
#include "pc/pcrend.h"
#include "pc/pcshadertables.h"
#include "render/appresource.h"
#include "render/chunkfile.h"
#include "render/model.h"
#include "render/xbresource.h"

namespace {
// Maps the material numbers of the level of detail being fixed up to the model's materials.
int32_t gLodMaterialMap[LOD_MAX_MATERIALS];

const ResourceDescriptor* textureSetOf(const MODEL* m) {
  return m->resource ? m->resource->textureSet : nullptr;
}

void fixSections(MODEL* m, LOD* lod, uint32_t k, bool haveNames, std::vector<SECTION_LINK>& links) {
  const bool opaque = k == 0;
  const uint32_t count = le::u16(lod->record + LOD_OFF_OPAQUE_COUNT + 2 * k);
  links.assign(count, SECTION_LINK{});
  if (count == 0) return;
  const uint32_t at = le::u32(lod->record + LOD_OFF_OPAQUE + 4 * k);
  // The record of a copy lies elsewhere; its sections are its original's, checked here again.
  if (!ASSERT(uint64_t(at) + uint64_t(count) * PRIM_SECTION_SIZE <= lod->size,
              "Level-of-detail sections not inside its body"))
    return;
  const ResourceDescriptor* set = textureSetOf(m);
  const ResourceDescriptor* mesh = lod->resource ? lod->resource->mesh : nullptr;
  const uint32_t materials = set ? set->materialCount : 0;
  const uint32_t lodMaterials = le::u32(lod->record + LOD_OFF_MATERIAL_COUNT);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* s = lod->base + at + i * PRIM_SECTION_SIZE;
    SECTION_LINK& link = links[i];
    uint32_t number = le::u32(s + PRIM_SECTION_OFF_MATERIAL);
    int32_t index = int32_t(number);
    if (haveNames) {
      ASSERT(number < lodMaterials, "Section material %u outside the LOD material list", number);
      index = gLodMaterialMap[number];
    }
    ASSERT(index != -1, opaque ? "model_fixup() - failed during opaque material fix-up"
                               : "model_fixup() - failed during transparent material fix-up");
    ASSERT(index >= 0 && uint32_t(index) < materials, "Section material %d outside the model's %u materials",
           int(index), materials);
    uint8_t* material = const_cast<uint8_t*>(set->materials) + uint32_t(index) * MATERIAL_SIZE;
    link.material = material;
    if (opaque && (le::u16(s + PRIM_SECTION_OFF_FLAGS) & 0x10))
      le::put32(material + MATERIAL_OFF_FLAGS, le::u32(material + MATERIAL_OFF_FLAGS) | 0x8);
    s[PRIM_SECTION_OFF_DRAW_FLAGS + 3] = 10;
    const uint32_t vb = le::u32(s + PRIM_SECTION_OFF_VERTEX_STREAM), ib = le::u32(s + PRIM_SECTION_OFF_INDEX_BUFFER);
    const uint32_t vbs = mesh ? uint32_t(mesh->vertexBuffers.size()) : 0;
    const uint32_t ibs = mesh ? uint32_t(mesh->indexBuffers.size()) : 0;
    ASSERT(vb < vbs, "Section vertex buffer %u outside the mesh's %u", vb, vbs);
    ASSERT(ib < ibs, "Section index buffer %u outside the mesh's %u", ib, ibs);
    auto* meshRecord = const_cast<ResourceDescriptor*>(mesh);
    link.vertexStream = &meshRecord->vertexBuffers[vb];
    link.indexBuffer = &meshRecord->indexBuffers[ib];
    link.shaderId = int32_t(le::u32(s + PRIM_SECTION_OFF_SHADER_ID));
    if (link.shaderId == -1) {
      const uint32_t descriptor[2] = {le::u32(s + PRIM_SECTION_OFF_SHADER_DESC),
                                      le::u32(s + PRIM_SECTION_OFF_SHADER_DESC + 4)};
      link.shaderId = shaders_find_in_library(descriptor);
    }
  }
}
}  // namespace

int32_t find_model_material(const MODEL* m, const char* name) {
  const ResourceDescriptor* set = textureSetOf(m);
  if (!set || !set->materials) return -1;
  const uint32_t base = uint32_t(set->materials - set->body);
  for (uint32_t i = 0; i < set->materialCount; ++i) {
    const char* own = nullptr;
    if (!chunkSlotText(set->body, set->bodySize, base + i * MATERIAL_SIZE, own)) continue;
    if (std::strcmp(own, name) == 0) return int32_t(i);
  }
  return -1;
}

void lod_fixup(MODEL* m, LOD* list) {
  if (m->effectData) return;
  for (LOD* lod = list; lod; lod = lod->next) {
    const uint32_t names = le::u32(lod->record + LOD_OFF_MATERIAL_COUNT);
    ASSERT(names <= LOD_MAX_MATERIALS, "lod_fixup() - too many materials in the LOD list");
    if (lod->resource) continue;  // fixed up before
    const char* meshName = nullptr;
    // A level of detail that names no mesh has nothing to be fixed up against.
    if (le::u32(lod->record + LOD_OFF_RESOURCE_NAME) == 0) continue;
    ASSERT(chunkSlotText(lod->base, lod->size, LOD_OFF_RESOURCE_NAME, meshName),
           "Level-of-detail resource name not inside its body");
    for (uint32_t i = 0; i < names; ++i) gLodMaterialMap[i] = -1;
    lod->resource = resman_get_resource(meshName);
    if (!lod->resource) return;
    // A copy shares its original's sections: they are linked once, whichever comes first.
    if (lod->sections->fixed) continue;
    if (names) {
      const uint32_t at = le::u32(lod->record + LOD_OFF_MATERIAL_NAMES);
      for (uint32_t i = 0; i < names; ++i) {
        const char* name = nullptr;
        ASSERT(chunkSlotText(lod->base, lod->size, at + 4 * i, name),
               "Level-of-detail material name not inside its body");
        int32_t index = find_model_material(m, name);
        ASSERT(index != -1, "model_fixup() - unable to find LOD material in MODEL material list");
        gLodMaterialMap[i] = index;
      }
    }
    fixSections(m, lod, 0, names != 0, lod->sections->opaque);
    fixSections(m, lod, 1, names != 0, lod->sections->transparent);
    lod->sections->fixed = true;
  }
}

void model_fixup(MODEL* m) {
  // A model made without a body (the rooms' world records) has nothing to fix up.
  if (m->effectData || !m->body) return;
  if (!m->resource && le::u32(m->body + MODEL_OFF_RESOURCE_NAME) != 0) {
    const char* name = nullptr;
    chunkSlotText(m->body, m->size, MODEL_OFF_RESOURCE_NAME, name);
    m->resource = resman_get_resource(name);
    if (!m->resource) return;
    const uint32_t have = m->resource->textureSet ? m->resource->textureSet->textureCount : 0;
    ASSERT(m->body[MODEL_OFF_TEXTURES_NEEDED] <= have, "Not enough textures in the resource for the MODEL");
  }
  // A model that names no texture set (or names a resource that is none) has no materials to
  // fix its sections up against: it is left as it is, and drawn as nothing, rather than
  // stopping the game over its data.
  if (!textureSetOf(m)) {
    if (!m->fixupSkipped)
      plat_debug_printf("model_fixup() - model %s has no texture set, not fixed up\n", m->name);
    m->fixupSkipped = true;
    return;
  }
  lod_fixup(m, m->lods);
  lod_fixup(m, m->shadow);
}

void model_fixup_all() {
  for (MODEL* m = gModelHead; m; m = m->next) model_fixup(m);
  resman_release_unreferenced();
}

void activate_and_fixup_resources() {
  resman_activate_all();
  model_fixup_all();
}

void model_clear_effects(MODEL* m) { m->effectData = 0; }

void model_release_effects(MODEL* m) {
  // Effect data never carries device data here: nothing creates it, so releasing only forgets it.
  for (; m; m = m->linked) m->effectData = 0;
}

void xball_null_call3(uint32_t, uint32_t, uint32_t) {}
void xball_null_call4(uint32_t, uint32_t, uint32_t, uint32_t) {}
void xball_end_scene() { rend_end_scene(); }
uint32_t xball_get_zero() { return 0; }
