// Packed vertex and index buffers on the device, through the device's buffer helpers.
#include "pc/pcresourcevb.h"

#include <cstring>
#include <memory>
#include <unordered_map>

#include "host/le.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"
#include "render/model.h"
#include "render/neighbours.h"
#include "render/object.h"
#include "render/world.h"
#include "render/xball.h"

namespace {

// Turns packed vertex and index data into device buffers, and keeps skinned vertices in system
// memory instead. pcresource_vb_create splits on the bone flag: an unskinned record gets a
// converted device buffer, a skinned one gets an entry in a table keyed by the record's address.
// Output buffers are then built from those entries, so a model's vertex records must be created
// and its sections linked before pcresource_create_output_vb walks it. Around a device reset the
// order is release the outputs, fix up the models, recreate the outputs.
constexpr uint32_t USAGE_WRITEONLY = 0x8, POOL_DEFAULT = 0, FMT_INDEX16 = 101;

// The key is the record's address, not its contents, so a skinned record has to go through
// pcresource_vb_release before its memory is reused. Otherwise a new record at the same address
// would be taken for one already made.
std::unordered_map<const MeshVertexBuffer*, std::unique_ptr<SkinBuffer>>& skinTable() {
  static std::unordered_map<const MeshVertexBuffer*, std::unique_ptr<SkinBuffer>> table;
  return table;
}

bool fixedFunction() { return gPipelineKind == 1; }

}  // namespace

namespace {
SkinBuffer* findSkin(const MeshVertexBuffer* vb) {
  auto it = skinTable().find(vb);
  return it == skinTable().end() ? nullptr : it->second.get();
}
}  // namespace

const SkinBuffer* pcresource_skin_buffer(const MeshVertexBuffer* vb) { return findSkin(vb); }

namespace {
// The output layout of a skinned record and room for its unpacked vertices, held beside it.
SkinBuffer* pcresource_create_skin_desc(const MeshVertexBuffer* vb) {
  auto sb = std::make_unique<SkinBuffer>();
  // The mask drops the top bit, which is not a component flag: 0x80000143 and 0x143 both give
  // 0x143.
  sb->desc = pcresource_skin_output_layout(vb->format & 0x7FFFFFFF, vb->vertexSize, fixedFunction());
  sb->vertices.resize(vb->vertexCount);
  // Moving the unique_ptr into the table does not move the SkinBuffer, so this pointer stays good
  // until the entry is erased.
  SkinBuffer* made = sb.get();
  skinTable()[vb] = std::move(sb);
  return made;
}

void pcresource_fill_skin_vertices(SkinBuffer& sb, const MeshVertexBuffer* vb, const uint8_t* packed) {
  uint32_t format = vb->format & 0x7FFFFFFF;
  for (uint32_t i = 0; i < vb->vertexCount; ++i) {
    bool gap = false;
    // The index is widened before the multiply so the offset is computed in size_t rather than
    // wrapping at 32 bits.
    pcresource_unpack_skin_vertex(packed + size_t(i) * vb->vertexSize, format, sb.vertices[i], &gap);
    if (gap) plat_debug_printf("Am I Wrong About The Gap?!?\r\n");
  }
}

// Frees a skinned record's vertices and layout; false for an unskinned record.
bool pcresource_release_skin_vb(MeshVertexBuffer* vb) {
  auto it = skinTable().find(vb);
  if (it == skinTable().end()) return false;
  skinTable().erase(it);
  vb->skinWord = 0;
  return true;
}
}  // namespace

void pcresource_vb_create(const uint32_t desc[3], uint8_t* data, IDirect3DVertexBuffer8** out,
                                     MeshVertexBuffer* vb) {
  // Bits 16 to 18 of the first word give the resource type. 0x00010000 yields 1, which is refused
  // here and accepted by pcresource_ib_create.
  if (((desc[0] >> 16) & 7) != 0) {
    d3d_log_printf("%s(%i): HEY!  This isn't a vertex buffer!\r\n", __FILE__, __LINE__);
    return;
  }
  uint32_t format = vb->format & 0x7FFFFFFF;
  const uint8_t* src = data + desc[1];
  // A stride shorter than the vertex's own components would make every routine below read past
  // each vertex (and past the last) and write past the buffer made for it: nothing is made.
  if (vb->vertexSize < pcresource_vertex_bytes(format)) {
    d3d_log_printf("  Packed vertex buffer of format %08x has a stride of %u, shorter than its %u bytes of vertex data!\r\n",
                   format, vb->vertexSize, pcresource_vertex_bytes(format));
    return;
  }
  if (format & VIS_BONES) {
    // Made already (a second activation without a release): keep the first vertices.
    if (pcresource_skin_buffer(vb)) {
      vb->skinWord = 1;
      if (out) *out = nullptr;
      return;
    }
    pcresource_fill_skin_vertices(*pcresource_create_skin_desc(vb), vb, src);
    vb->skinWord = 1;
    if (out) *out = nullptr;
    return;
  }
  vb->skinWord = 0;
  // Kept in a local because vb->vertexSize is overwritten with the device stride before the loop
  // below, which still steps through the source by the packed stride.
  uint32_t packedStride = vb->vertexSize;
  vb->savedFormat = format | 0x80000000u;
  vb->savedStride = packedStride;
  if (format & VIS_BUMP) d3d_log_printf("BumpMap Vertices Are Used!\r\n");
  // Only the non-fixed pipeline keeps a vertex with the four further words as it is. The rest
  // become the 44-byte layout, so format 0x343 stays 0x343 there but turns into 0x143 in the
  // fixed-function pipeline.
  bool keepOwn = !fixedFunction() && (format & VIS_EXTRA);
  uint32_t devFormat = keepOwn ? format : VIS_STANDARD;
  uint32_t devStride = keepOwn ? packedStride : PRIM_VERTEX_SIZE;
  IDirect3DVertexBuffer8* buffer = nullptr;
  // The product is taken in 64 bits so an oversized buffer is refused rather than made too small.
  // 44 bytes times 100,000,000 vertices is 4,400,000,000, above 0xFFFFFFFF, so hr becomes -1 and
  // no create call is made; in 32 bits it would have wrapped to 105,032,704.
  uint64_t bytes = uint64_t(devStride) * vb->vertexCount;
  int32_t hr = bytes > 0xFFFFFFFFu ? -1
                                   : d3d_create_vertex_buffer(uint32_t(bytes), USAGE_WRITEONLY,
                                                              fixedFunction() ? VisFlagsToFVF(devFormat) : 0, POOL_DEFAULT,
                                                              &buffer);
  // From here the record describes the device layout; the packed one survives in savedFormat and
  // savedStride.
  vb->format = devFormat;
  vb->vertexSize = devStride;
  if (hr < 0 || !buffer) {
    // A call that reports success but yields no buffer is passed on as D3DERR_INVALIDCALL, so the
    // check still sees a failure code.
    d3d_check_result(hr < 0 ? hr : D3DERR_INVALIDCALL);
    d3d_log_printf("  CreateVertexBuffer() fails for a packed vertex buffer of %u vertices!\r\n", vb->vertexCount);
    vb->buffer = nullptr;
    return;
  }
  // Stored before the lock, so that pcresource_vb_release can free the buffer even if locking
  // fails.
  vb->buffer = buffer;
  if (out) *out = buffer;
  uint8_t* to = nullptr;
  hr = d3d_vertex_buffer_lock(buffer, 0, 0, &to, 0);
  if (hr < 0 || !to) {
    d3d_check_result(hr < 0 ? hr : D3DERR_INVALIDCALL);
    d3d_log_printf("  Lock() fails on a packed vertex buffer!\r\n");
    return;
  }
  // keepOwn excludes the fixed-function pipeline, so the -1 only ever reaches ExpandVertex.
  float sign = fixedFunction() ? -1.0f : 1.0f;
  // Gathered over the whole loop so the message is logged once per buffer, not once per vertex.
  bool threePairs = false;
  for (uint32_t i = 0; i < vb->vertexCount; ++i) {
    const uint8_t* s = src + size_t(i) * packedStride;
    uint8_t* d = to + size_t(i) * devStride;
    if (keepOwn) ConvertVertex(s, d, format, devFormat, nullptr, sign);
    else threePairs |= !ExpandVertex(s, d, format, sign);
  }
  if (threePairs) d3d_log_printf("Uh oh! A vertex format with 3 textures is used!\r\n");
  d3d_vertex_buffer_unlock(buffer);
}

void pcresource_ib_create(const uint32_t desc[3], uint8_t* data, IDirect3DIndexBuffer8** out,
                                    MeshIndexBuffer* ib) {
  if (((desc[0] >> 16) & 7) != 1) {
    d3d_log_printf("%s(%i): HEY!  This isn't an index buffer!\r\n", __FILE__, __LINE__);
    return;
  }
  IDirect3DIndexBuffer8* buffer = nullptr;
  // Indices are 16-bit, two bytes each, and are copied unchanged.
  uint32_t bytes = ib->indexCount * 2;
  int32_t hr = d3d_create_index_buffer(bytes, USAGE_WRITEONLY, FMT_INDEX16, POOL_DEFAULT, &buffer);
  if (hr < 0 || !buffer) {
    d3d_check_result(hr < 0 ? hr : D3DERR_INVALIDCALL);
    d3d_log_printf("  CreateIndexBuffer() fails for a packed index buffer of %u indices!\r\n", ib->indexCount);
    ib->buffer = nullptr;
    return;
  }
  uint8_t* to = nullptr;
  hr = d3d_index_buffer_lock(buffer, 0, bytes, &to, 0);
  if (hr >= 0 && to) {
    std::memcpy(to, data + desc[1], bytes);
    d3d_index_buffer_unlock(buffer);
  } else {
    d3d_check_result(hr < 0 ? hr : D3DERR_INVALIDCALL);
    d3d_log_printf("  Lock() fails on a packed index buffer!\r\n");
  }
  ib->buffer = buffer;
  if (out) *out = buffer;
}

void pcresource_vb_release(MeshVertexBuffer* vb) {
  // A skinned record owns no device buffer, so erasing its table entry is the whole release.
  if (!vb || pcresource_release_skin_vb(vb)) return;
  if (vb->buffer) d3d_vertex_buffer_release(vb->buffer);
  vb->buffer = nullptr;
}

void pcresource_ib_release(MeshIndexBuffer* ib) {
  if (!ib) return;
  if (ib->buffer) d3d_index_buffer_release(ib->buffer);
  ib->buffer = nullptr;
}

SKIN_OUTPUT* pcresource_create_output_buffers(const std::vector<SkinSection>& sections) {
  if (sections.empty()) return nullptr;
  // The unique_ptr would delete only the struct, not release the device buffers in it. Each
  // failure path therefore hands the raw pointer to pcresource_free_output_vb, which releases the
  // buffers made so far.
  auto out = std::make_unique<SKIN_OUTPUT>();
  for (const SkinSection& s : sections) {
    SkinBuffer* sb = findSkin(s.vb);
    if (!ASSERT(sb != nullptr, "Every section of a skinned model needs a skinned vertex buffer!")) {
      pcresource_free_output_vb(out.release());
      return nullptr;
    }
    // A reference, so the layout chosen here is written back to the SkinBuffer. Further sections
    // of the same vertex buffer take the same branch again, since VIS_STANDARD has neither the
    // bump nor the extra flag.
    SKIN_OUTPUT_DESC& layout = sb->desc;
    if (!(layout.format & (VIS_BUMP | VIS_EXTRA))) {
      layout.format = VIS_STANDARD;
      layout.stride = PRIM_VERTEX_SIZE;
    } else if (fixedFunction()) {
      ASSERT(0, "T&L pipeline create modvb with animated lights or bump maps!");
    }
    // A section must lie inside its buffer's vertices.
    if (!ASSERT(uint64_t(s.firstVertex) + s.vertexCount <= sb->vertices.size(), "Skinned section past its vertex buffer!")) {
      pcresource_free_output_vb(out.release());
      return nullptr;
    }
    IDirect3DVertexBuffer8* buffer = nullptr;
    int32_t hr = d3d_create_vertex_buffer(layout.stride * s.vertexCount, USAGE_WRITEONLY, 0, POOL_DEFAULT, &buffer);
    if (!ASSERT(hr >= 0 && buffer, "CreateVertexBuffer() failed for output VB!")) {
      pcresource_free_output_vb(out.release());
      return nullptr;
    }
    // The three vectors grow together, so one index addresses the same section in each.
    out->buffers.push_back(buffer);
    out->lastSkinned.push_back(0);
    out->vertexCounts.push_back(s.vertexCount);
    uint8_t* to = nullptr;
    // The entry stays in the lists when the lock fails, so later sections keep their positions.
    if (!ASSERT(d3d_vertex_buffer_lock(buffer, 0, 0, &to, 0) >= 0 && to, "Error locking output VB!")) continue;
    for (uint32_t j = 0; j < s.vertexCount; ++j)
      PackVertex(layout.format, sb->vertices[s.firstVertex + j], to + size_t(j) * layout.stride);
    d3d_vertex_buffer_unlock(buffer);
  }
  return out.release();
}

void pcresource_free_output_vb(SKIN_OUTPUT* out) {
  if (!out) return;
  for (IDirect3DVertexBuffer8* b : out->buffers)
    if (b) d3d_vertex_buffer_release(b);
  delete out;
}

// --- the output buffers of scene objects ---

namespace {

// Calls f(link, section body) for every section that has an output buffer, in index order.
template <class F>
void forEachSkinnedSection(MODEL* model, F&& f) {
  for (MODEL* m = model; m; m = m->linked) {
    // Skips just this model; those linked after it are still visited.
    if (m->boneCount() <= 1) continue;
    for (LOD* list : {m->lods, m->shadow}) {
      for (LOD* lod = list; lod; lod = lod->next) {
        if (!lod->record || !lod->sections) continue;
        for (uint32_t k = 0; k < 2; ++k) {
          // The opaque and transparent counts are adjacent 16-bit values and their offsets
          // adjacent 32-bit ones, hence the steps of 2 and 4 bytes for k.
          const uint32_t count = le::u16(lod->record + LOD_OFF_OPAQUE_COUNT + 2 * k);
          if (count == 0) continue;
          std::vector<SECTION_LINK>& links = k == 0 ? lod->sections->opaque : lod->sections->transparent;
          const uint32_t at = le::u32(lod->record + LOD_OFF_OPAQUE + 4 * k);
          // Sections are linked by the fix-up; an unlinked one has no skinned buffer to draw from.
          if (!ASSERT(links.size() == count, "Skinned model %s has sections that are not fixed up!", m->name)) return;
          if (!ASSERT(uint64_t(at) + uint64_t(count) * PRIM_SECTION_SIZE <= lod->size,
                      "Level-of-detail sections not inside its body"))
            return;
          for (uint32_t i = 0; i < count; ++i) f(links[i], lod->base + at + size_t(i) * PRIM_SECTION_SIZE);
        }
      }
    }
  }
}

}  // namespace

SKIN_OUTPUT* pcresource_create_output_vb(SCENE_OBJECT*, MODEL* model) {
  std::vector<SkinSection> sections;
  std::vector<SECTION_LINK*> links;
  // Sections and links are collected in the same walk, so entry i of both lists means the same
  // section. The link pointers point into the models' own vectors, which must not be resized
  // before the indices are written.
  forEachSkinnedSection(model, [&](SECTION_LINK& link, const uint8_t* body) {
    sections.push_back({link.vertexStream, le::u32(body + PRIM_SECTION_OFF_START_VERTEX),
                        le::u32(body + PRIM_SECTION_OFF_VERTEX_COUNT)});
    links.push_back(&link);
  });
  SKIN_OUTPUT* out = pcresource_create_output_buffers(sections);
  if (!out) return nullptr;
  if (!ASSERT(out->buffers.size() == sections.size(), "# of VBs created doesn't match the # we counted!")) {
    pcresource_free_output_vb(out);
    return nullptr;
  }
  // Written only once all the buffers exist, so a failure leaves the links as they were. With two
  // opaque sections and one transparent in the first level, they get 0, 1 and 2, and the next
  // level starts at 3.
  for (size_t i = 0; i < links.size(); ++i) links[i]->outputIndex = uint32_t(i);
  return out;
}

namespace {
template <class F>
void forEachSceneObject(F&& f) {
  // The next pointer is read after f returns, so f must leave the object in its list.
  for (SCENE* scene = gSceneList; scene; scene = scene->next)
    for (SCENE_OBJECT* o = scene->objects; o; o = o->next) f(o);
}
void freeOutputs(SCENE_OBJECT* o) {
  pcresource_free_output_vb(o->skinOutput);
  pcresource_free_output_vb(o->secondSkinOutput);
  // Clearing the pointers makes a repeated call harmless, which pcresource_recreate_output_vbs
  // relies on after an earlier release.
  o->skinOutput = nullptr;
  o->secondSkinOutput = nullptr;
}
}  // namespace

// Direct3D 8 cannot reset a device while default-pool resources are still held, and the output
// buffers are in that pool.
void pcresource_release_output_vbs() { forEachSceneObject(freeOutputs); }

void pcresource_refixup_models() {
  // Follows the list of registered models through next, unlike the section walk, which follows
  // linked. It must run before the outputs are recreated, because that walk reads the section
  // links.
  for (MODEL* m = gModelHead; m; m = m->next) model_fixup(m);
}

void pcresource_recreate_output_vbs() {
  forEachSceneObject([](SCENE_OBJECT* o) {
    if (!o->model) return;
    // Outputs still held (no release came first) are freed rather than lost.
    freeOutputs(o);
    // The bone count tested is that of the object's own model, so with one bone or none its linked
    // models are not walked either.
    o->skinOutput = o->model->boneCount() > 1 ? pcresource_create_output_vb(o, o->model) : nullptr;
    o->secondSkinOutput =
        o->secondModel && o->secondModel->boneCount() > 1 ? pcresource_create_output_vb(o, o->secondModel) : nullptr;
  });
}
