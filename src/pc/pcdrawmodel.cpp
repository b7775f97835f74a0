// Drawing of models: the matrices of the object being drawn (rigid, skinned or bone-palette
// models), the shadow-buffer matrix, and the opaque sections of a level of detail.
#include <cstring>

#include "host/le.h"
#include "core/platform/vyx/plat.h"
#include "pc/pcdraw.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcresourcevb.h"
#include "pc/pcskin.h"
#include "render/model.h"
#include "render/object.h"
#include "render/xbresource.h"

namespace {
// Prepares the matrices of a model and walks the sections of its level of detail.
// rend_set_object_matrices has to come first: it records the object, model and level in globals
// and loads one matrix for a rigid model, the bone array for others, or no bones yet when the
// level has palettes. rend_draw_opaque_lod and rend_draw_sec then build a DRAW_PART from the
// section's bytes and links and pass it to rend_draw_section, which asks for the section's
// palette. The lowest bit of gMatrixBuffer picks which of two sets of matrices is read.
constexpr uint32_t MODEL_FLAG_HIDDEN_BONES = 0x80000000u;

const char* nameOf(const MODEL* m) { return m && m->name ? m->name : "null"; }

bool rigid(const MODEL* m) { return !m || (!(m->flags & MODEL_FLAG_SKINNED) && m->boneCount() < 2); }

// An object without bone words hides nothing. The index is not checked here, so callers compare it
// with the bone count first.
bool boneHidden(const SCENE_OBJECT* o, uint32_t b) { return o->boneWords && !(o->boneWords[b] & BONE_VISIBLE); }

// Bone b's matrix of this frame from the first or the second set. A bone the model does not have
// is hidden; an object without that set of matrices is drawn at its placement.
const xmathMatrix* boneMatrix(const SCENE_OBJECT* o, const MODEL* m, uint32_t b, bool second, bool hideable) {
  if (b >= m->boneCount()) return &gHiddenBoneMatrix;
  if (hideable && boneHidden(o, b)) return &gHiddenBoneMatrix;
  const xmathMatrix* set = second ? o->skinMatrices[gMatrixBuffer & 1] : o->boneMatrices[gMatrixBuffer & 1];
  return set ? &set[b] : &o->placement[gMatrixBuffer & 1];
}


// The bone-matrix slot of the pipeline takes a matrix and the register index it starts at.
void pipelineBoneMatrix(const xmathMatrix* m, uint32_t index) {
  using BoneSlot = void (*)(const float*, uint32_t);
  if (REND_PIPELINE_FN fn = rend_pipeline_typed_slot(PIPE_BONE)) reinterpret_cast<BoneSlot>(fn)(m->m, index);
}

// A record that is its body holds the palettes only when the body is a whole record (a shadow
// body may be shorter); a copied record always is one.
bool holdsPalettes(const LOD* lod) {
  return lod && lod->record && (lod->record != lod->base || lod->size >= LOD_RECORD_SIZE);
}
uint32_t paletteCount(const LOD* lod, uint32_t p) {
  return holdsPalettes(lod) ? le::u32(lod->record + LOD_OFF_PALETTE_COUNTS + 4 * p) : 0;
}
}  // namespace

bool rend_lod_has_palettes(const LOD* lod) { return paletteCount(lod, 0) != 0; }

// --- object matrices ---

void rend_set_object_matrices(SCENE_OBJECT* o, MODEL* m, LOD* lod, int32_t instance) {
  rend_trace("rend_set_object_matrices(): %s\r\n", nameOf(m));
  gDrawObject = o;
  gDrawModel = m;
  gDrawLod = lod;
  gDrawInstance = instance;
  if (!o) return;
  const xmathMatrix* world = &o->placement[gMatrixBuffer & 1];
  rend_set_world_transform(world);
  set_extra_object_render_matrices(o, m, lod);
  if (m && m == o->model) gSkinOutput = o->skinOutput;
  else if (m && m == o->secondModel) gSkinOutput = o->secondSkinOutput;
  // Has to follow the assignment of gDrawModel, which this call reads to tell a rigid model.
  if (gShadowRenderMode == 2) rend_set_shadow_buffer_matrix(world);
}

void set_extra_object_render_matrices(SCENE_OBJECT* o, MODEL* m, LOD* lod) {
  if (!ASSERT(o != nullptr, "set_extra_object_render_matrices() - Need a valid object reference")) return;
  if (!m) {
    gBonePaletteCount = 0;
    return;
  }
  if (rigid(m)) {
    gBonePaletteCount = 0;
    if (m->boneCount() >= 1 && boneHidden(o, 0)) {
      rend_set_world_view_proj_transform(&gHiddenBoneMatrix);
      return;
    }
    // Without a bone the object's placement stands in for bone 0.
    const xmathMatrix* bone = m->boneCount() >= 1 ? boneMatrix(o, m, 0, false, false) : &o->placement[gMatrixBuffer & 1];
    if (gPipelineKind == 1) {
      rend_set_world_transform(bone);
      if (gViewMatrix) rend_set_view_matrix(gViewMatrix);
      if (gProjMatrix) rend_set_proj_matrix(gProjMatrix);
    } else {
      xmathMatrix wvp;
      rend_multiply_matrix(&wvp, bone, &gViewProjMatrix);
      rend_set_world_view_proj_transform(&wvp);
    }
    return;
  }
  // Palettes belong to sections, so no bones are loaded yet. Forgetting the number is still
  // needed: palette 0 of the previous object would otherwise pass for palette 0 of this one, and
  // the old matrices would be used.
  if (rend_lod_has_palettes(lod)) {
    rend_set_bone_palette(o, m, lod, -1);
  } else {
    const uint32_t n = m->boneCount() < BONE_PALETTE_SIZE ? m->boneCount() : BONE_PALETTE_SIZE;
    const bool skinned = m->flags & MODEL_FLAG_SKINNED;
    // Hidden bones of a skinned model count only when it carries the top flag bit; an unskinned
    // model always honours them.
    const bool hideable = !skinned || (m->flags & MODEL_FLAG_HIDDEN_BONES);
    for (uint32_t b = 0; b < n; ++b) gBonePalette[b] = *boneMatrix(o, m, b, skinned, hideable);
    gBonePaletteCount = int32_t(n);
  }
  // The bones stay apart in the palette here, so only the view-projection is loaded; a rigid model
  // took its own branch above.
  rend_load_view_proj(&gViewProjMatrix);
}

// Does nothing when p is already current, which is right only while the object stays the same. A
// refused palette leaves the previous matrices and number in place.
void rend_set_bone_palette(SCENE_OBJECT* o, MODEL* m, LOD* lod, int32_t p) {
  if (!ASSERT(lod != nullptr && lod->record != nullptr, "Null lod???")) return;
  if (p == -1) {
    gCurrentBonePalette = -1;
    return;
  }
  if (p == gCurrentBonePalette) return;
  const char* name = nameOf(m);
  // A palette past the twelve, or with more bones than its list holds, is refused like an empty one.
  const uint32_t n = p >= 0 && uint32_t(p) < LOD_PALETTES ? paletteCount(lod, uint32_t(p)) : 0;
  if (!ASSERT(n <= BONE_PALETTE_SIZE, "Model contains too many bones (for HW palette size) %s", name)) return;
  if (!ASSERT(p >= 0 && n >= 1 && n <= LOD_PALETTE_BONES, "Invalid bone palette used %s", name)) return;
  if (!ASSERT(o != nullptr && m != nullptr, "Invalid bone palette used %s", name)) return;
  const bool second = m->flags & MODEL_FLAG_SKINNED;
  // Each palette has a list of fixed size, of which the first n entries count. An entry is a model
  // bone number: a list starting 4, 9 puts bone 4 in slot 0 and bone 9 in slot 1, and a number
  // past the model's bones gives the hidden matrix.
  const uint8_t* list = lod->record + LOD_OFF_PALETTE_LISTS + uint32_t(p) * LOD_PALETTE_BONES * 4;
  for (uint32_t i = 0; i < n; ++i) gBonePalette[i] = *boneMatrix(o, m, le::u32(list + 4 * i), second, true);
  gBonePaletteCount = int32_t(n);
  gCurrentBonePalette = p;
}

void rend_set_shadow_buffer_matrix(const xmathMatrix* world) {
  // A rigid model's vertices still need the world matrix, so it is multiplied in; for the others
  // the bone matrices do that work.
  if (rigid(gDrawModel) && world) {
    xmathMatrix m;
    rend_multiply_matrix(&m, world, &gShadowProjectionMatrix);
    pipelineBoneMatrix(&m, 0);
  } else {
    pipelineBoneMatrix(&gShadowProjectionMatrix, 0);
  }
}

// --- sections of a level of detail ---

bool rend_model_draw_part(const MODEL* model, const LOD* lod, bool transparent, uint32_t index, DRAW_PART& d) {
  d = DRAW_PART{};
  if (!lod || !lod->record || !lod->base || !lod->sections) return false;
  const uint32_t k = transparent ? 1 : 0;
  // k moves to the transparent entry: two bytes on for the 16-bit count, four bytes on for the
  // 32-bit offset below.
  const uint32_t count = le::u16(lod->record + LOD_OFF_OPAQUE_COUNT + 2 * k);
  const std::vector<SECTION_LINK>& links = transparent ? lod->sections->transparent : lod->sections->opaque;
  // The count comes from the record and the links from a separate list, so the index has to lie
  // within both.
  if (index >= count || index >= links.size()) return false;
  le::View body(lod->base, lod->size);
  // Added in 64 bits so that a large offset cannot wrap round to a small one in the sum.
  const uint64_t at = uint64_t(le::u32(lod->record + LOD_OFF_OPAQUE + 4 * k)) + uint64_t(index) * PRIM_SECTION_SIZE;
  if (!body.fits(size_t(at), PRIM_SECTION_SIZE)) return false;
  const SECTION_LINK& link = links[index];
  const size_t s = size_t(at);
  d.packedStream = link.vertexStream;
  d.packedIndices = link.indexBuffer;
  d.material.record = link.material;
  // Without a texture set the material has no body, so it reads as blend 0 with no stages.
  if (model && model->resource) {
    if (const ResourceDescriptor* set = model->resource->textureSet) {
      d.material.body = set->body;
      d.material.bodySize = set->bodySize;
    }
    d.material.textures = model->resource->textures;
    d.material.textureCount = model->resource->textures ? model->resource->textureCount : 0;
  }
  d.shaderType = link.shaderId;
  d.sectionFlags = body.u16(s + PRIM_SECTION_OFF_FLAGS);
  d.startVertex = body.u32(s + PRIM_SECTION_OFF_START_VERTEX);
  d.vertexCount = body.u32(s + PRIM_SECTION_OFF_VERTEX_COUNT);
  d.startIndex = body.u32(s + PRIM_SECTION_OFF_START_INDEX);
  d.bonePalette = body.i32(s + PRIM_SECTION_OFF_BONE_PALETTE);
  d.primitiveCount = body.u32(s + PRIM_SECTION_OFF_PRIM_COUNT);
  d.drawFlags = body.u32(s + PRIM_SECTION_OFF_DRAW_FLAGS) & 0xFFFFFF;
  d.typeCode = body.u8(s + PRIM_SECTION_OFF_TYPE_CODE);
  d.outputIndex = link.outputIndex;
  d.source = lod->base + s;
  return true;
}

void rend_draw_opaque_lod(LOD* lod, uint32_t mask) {
  rend_trace("rend_draw_opaque_lod(): %s [0x%08X]\r\n", nameOf(gDrawModel), mask);
  gDrawLod = lod;
  if (!lod) return;
  if (!ASSERT(lod->resource != nullptr, "LOD Geometry resource is missing!")) return;
  rend_set_z_write_enable(1);
  const uint32_t count = lod->record ? le::u16(lod->record + LOD_OFF_OPAQUE_COUNT) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    DRAW_PART d;
    if (!rend_model_draw_part(gDrawModel, lod, false, i, d)) continue;
    if (d.sectionFlags & SECTION_TRANSPARENT) continue;
    // One shared bit is enough: flags 0x6 with mask 0x2 are drawn, while flags 0x4 with that mask
    // are counted as skipped. Transparent and unreadable sections are left out above without being
    // counted.
    if (d.sectionFlags & mask) rend_draw_section(&d);
    else ++gSkippedSections;
  }
}

// Unlike rend_draw_opaque_lod this does not set gDrawLod, so the level must already be the current
// one when its sections use palettes.
void rend_draw_sec(const LOD* lod, bool transparent, uint32_t index) {
  DRAW_PART d;
  const bool ok = rend_model_draw_part(gDrawModel, lod, transparent, index, d);
  rend_trace("rend_draw_sec(): %p\r\n", d.source);
  if (ok) rend_draw_section(&d);
}
