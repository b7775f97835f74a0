/*
 * Lets a drawing test see which pipeline functions were called and with what values.
 * DrawTest::SetUp starts the device, opens a scene, puts recorder functions into
 * rend_pipeline_table and clears the trace last, so the trace begins with the test's own calls. A
 * test fills in the specs of TestModel, calls build with the device, draws the object and compares
 * gSlotCalls, gShaderCalls and args_of with what it expects. The matrices carry tags, so a
 * recorded value tells which bone, placement or view it came from. The recorder lists are globals
 * shared between tests, which is why SetUp empties them.
 */
#pragma once
// The drawing tests' world: the trace device with pipeline slots that write down what reached
// them, and a small model built in memory (model body, one level of detail with its sections,
// bone palettes and links, a texture set with its material records and textures, a mesh with one
// vertex and one index buffer) with a scene object carrying its bone matrices.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/le.h"
#include "core/xmath.h"
#include "pc/pcdraw.h"
#include "pc/pcshaders.h"
#include "pc/pcskin.h"
#include "rend_fixture.h"
#include "render/model.h"
#include "render/object.h"
#include "render/xbresource.h"

namespace draw_test {

// One call that reached a pipeline slot: its number, the matrix's values and the bone index.
struct SlotCall {
  int slot;
  xmathMatrix m;
  // Set by bone_slot; the matrix slots record 0 here.
  uint32_t index;
};
inline std::vector<SlotCall> gSlotCalls;
inline std::vector<int> gShaderCalls;  // types given to the shader slot

// A table entry is a bare function pointer and is not told which slot it was called through, so
// each slot gets its own instantiation with the number built in.
template <int Slot>
void matrix_slot(const xmathMatrix* m) {
  // The matrix is copied, so later changes by the caller do not alter the record. A null pointer
  // is recorded as an empty matrix instead of being dereferenced.
  gSlotCalls.push_back({Slot, m ? *m : xmathMatrix{}, 0});
}
// Unlike matrix_slot this reads m without a null check, so the caller must pass a matrix.
inline void bone_slot(const xmathMatrix* m, uint32_t index) { gSlotCalls.push_back({PIPE_BONE, *m, index}); }
inline uint8_t shader_slot(uint32_t type) {
  gShaderCalls.push_back(int(type));
  return 1;
}
// Accepts any shader and records nothing, so pixel shader calls do not show in the lists.
inline uint8_t pixel_slot(uint32_t) { return 1; }

// Keeps call order and repeats, so one comparison checks both the sequence and the number of
// calls.
inline std::vector<int> slots_called() {
  std::vector<int> s;
  for (const SlotCall& c : gSlotCalls) s.push_back(c.slot);
  return s;
}

// A matrix whose translation row names it.
inline xmathMatrix tagged(float tag) {
  // An identity matrix apart from m[12]: tagged(102) is recognised by m[12] == 102.
  xmathMatrix m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  m.m[12] = tag;
  return m;
}

// Written to the texture set as three 32-bit words in this order, 12 bytes a stage.
struct StageSpec {
  uint32_t texture = 0, u = 1, v = 1;
};
struct MaterialSpec {
  std::vector<StageSpec> stages;
  // All ones means unset, so a test can write 0 or a count larger than the array really holds.
  uint32_t stageCount = 0xFFFFFFFF;  // written in place of stages.size() when set
  uint32_t blend = 0;
  uint32_t flags = 0;
  uint32_t stageArray = 0;  // written in place of the array's offset when not 0
};
struct SectionSpec {
  uint16_t flags = 0x40;
  // Index into TestModel::materials; one past the end gives the section a null material link.
  uint32_t material = 0;
  int32_t shader = 0;
  uint32_t startVertex = 0, vertexCount = 3, startIndex = 0;
  int32_t palette = 0;
  uint32_t primitives = 1;
  uint32_t drawFlags = 10u << 24;  // indexed triangle list
};

// The model. Build it with the specs filled in; the object's bone matrices are tagged(100 + bone)
// in the first set and tagged(200 + bone) in the second.
class TestModel {
 public:
  std::string name = "drawn";
  uint32_t flags = 0;
  // Stored in one byte of the model body, so keep it below 256; the object's arrays use the full
  // value.
  uint32_t bones = 1;
  std::vector<MaterialSpec> materials{MaterialSpec{}};
  std::vector<SectionSpec> opaque{SectionSpec{}};
  std::vector<SectionSpec> transparent;
  std::vector<std::vector<uint32_t>> palettes;  // bone lists; counts as their sizes
  // May be shorter than palettes: the palettes beyond its end keep their real sizes.
  std::vector<uint32_t> paletteCounts;          // written in place of the sizes when given
  uint32_t textures = 2;

  MODEL model;
  LOD lod;
  SCENE_OBJECT object;
  // Holds the references that release() gives back; textureRes_ has plain copies of the same
  // pointers.
  std::vector<IDirect3DTexture8*> textureList;
  IDirect3DVertexBuffer8* vertexBuffer = nullptr;
  IDirect3DIndexBuffer8* indexBuffer = nullptr;
  // The material links point into these bytes, so the vector must not be resized after build.
  std::vector<uint8_t> setBody;
  std::vector<uint32_t> materialOffsets;

  // The texture set and the mesh come before the level of detail, because linkOf takes addresses
  // inside both. Call release() before building again, since the new buffers and textures replace
  // the old pointers without releasing them.
  void build(IDirect3DDevice8* dev) {
    body_.assign(MODEL_BODY_MIN, 0);
    body_[MODEL_OFF_BONE_COUNT] = uint8_t(bones);
    model.body = body_.data();
    model.size = uint32_t(body_.size());
    model.name = name.c_str();
    model.flags = flags;
    buildTextureSet(dev);
    buildMesh(dev);
    buildLod();
    model.lods = &lod;
    buildObject();
  }
  TestModel() = default;
  // The model, the object and the links point at members of this very instance, so a copy would
  // refer to the original's storage and release its references twice.
  TestModel(const TestModel&) = delete;
  TestModel& operator=(const TestModel&) = delete;
  ~TestModel() { release(); }
  // May be called twice, as it empties what it has released. The model's resource records keep the
  // old pointers, so do not draw the model afterwards.
  void release() {
    for (IDirect3DTexture8* t : textureList) t->Release();
    textureList.clear();
    if (vertexBuffer) vertexBuffer->Release();
    if (indexBuffer) indexBuffer->Release();
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
  }
  // Where section i's draw part lies in the level of detail's body.
  uint8_t* section(bool transparentArray, uint32_t i) {
    // The opaque array follows the record and the transparent one follows that: with two opaque
    // sections, transparent section 1 starts three sections after the record. The index is not
    // checked.
    return lodBody_.data() + LOD_RECORD_SIZE + (transparentArray ? opaque.size() : 0) * PRIM_SECTION_SIZE +
           i * PRIM_SECTION_SIZE;
  }
  // The same record the section links point at, so a change made here reaches them. Valid after
  // build.
  MeshVertexBuffer& vertexRecord() { return meshDesc_.vertexBuffers[0]; }
  MeshIndexBuffer& indexRecord() { return meshDesc_.indexBuffers[0]; }
  std::vector<xmathMatrix> firstSet, secondSet;
  std::vector<uint32_t> boneWords;

 private:
  void buildTextureSet(IDirect3DDevice8* dev) {
    // Body: 16 bytes of head, the material records, then their stage arrays.
    setBody.assign(16, 0);
    materialOffsets.clear();
    const uint32_t stagesAt = 16 + uint32_t(materials.size()) * MATERIAL_SIZE;
    // Room for the records is made first, so the stage arrays appended below never move a record's
    // offset.
    setBody.resize(stagesAt, 0);
    for (size_t i = 0; i < materials.size(); ++i) {
      const MaterialSpec& m = materials[i];
      const uint32_t at = 16 + uint32_t(i) * MATERIAL_SIZE;
      materialOffsets.push_back(at);
      // The current end of the body. A material without stages gets an offset too, with a count of
      // 0.
      const uint32_t array = uint32_t(setBody.size());
      for (const StageSpec& s : m.stages) {
        le::Writer w;
        w.u32(s.texture), w.u32(s.u), w.u32(s.v);
        setBody.insert(setBody.end(), w.bytes.begin(), w.bytes.end());
      }
      le::put32(&setBody[at + MATERIAL_OFF_STAGE_COUNT],
                m.stageCount != 0xFFFFFFFF ? m.stageCount : uint32_t(m.stages.size()));
      le::put32(&setBody[at + MATERIAL_OFF_STAGES], m.stageArray ? m.stageArray : array);
      le::put32(&setBody[at + MATERIAL_OFF_BLEND], m.blend);
      le::put32(&setBody[at + MATERIAL_OFF_FLAGS], m.flags);
    }
    set_.type = RESOURCE_TEXTURE_SET;
    // Taken after the loop, since each insert may have moved the vector's storage.
    set_.body = setBody.data();
    set_.bodySize = uint32_t(setBody.size());
    set_.materials = setBody.data() + 16;
    set_.materialCount = uint32_t(materials.size());
    textureRes_.textureSet = &set_;
    textureList.clear();
    for (uint32_t i = 0; i < textures; ++i) {
      IDirect3DTexture8* t = nullptr;
      dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
      textureList.push_back(t);
    }
    delete[] textureRes_.textures;
    // The last slot stays unwritten; textureCount tells where the valid pointers end.
    textureRes_.textures = new IDirect3DTexture8*[textures + 1];
    for (uint32_t i = 0; i < textures; ++i) textureRes_.textures[i] = textureList[i];
    textureRes_.textureCount = textures;
    model.resource = &textureRes_;
  }
  void buildMesh(IDirect3DDevice8* dev) {
    // Sixteen vertices of 44 bytes and 48 indices of 2 bytes, the same counts and stride as in the
    // records below.
    dev->CreateVertexBuffer(44 * 16, 0, 0, D3DPOOL_MANAGED, &vertexBuffer);
    dev->CreateIndexBuffer(2 * 48, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer);
    meshDesc_.type = RESOURCE_MESH;
    meshDesc_.vertexBuffers.assign(1, MeshVertexBuffer{16, 0, 0x143, 0x143, 44, vertexBuffer});
    meshDesc_.indexBuffers.assign(1, MeshIndexBuffer{48, indexBuffer});
    meshRes_.mesh = &meshDesc_;
  }
  // The material and the shader are not written here: they reach the drawing through linkOf.
  void writeSection(uint8_t* s, const SectionSpec& spec) {
    le::put16(s + PRIM_SECTION_OFF_FLAGS, spec.flags);
    le::put32(s + PRIM_SECTION_OFF_START_VERTEX, spec.startVertex);
    le::put32(s + PRIM_SECTION_OFF_VERTEX_COUNT, spec.vertexCount);
    le::put32(s + PRIM_SECTION_OFF_START_INDEX, spec.startIndex);
    le::put32(s + PRIM_SECTION_OFF_BONE_PALETTE, uint32_t(spec.palette));
    le::put32(s + PRIM_SECTION_OFF_PRIM_COUNT, spec.primitives);
    le::put32(s + PRIM_SECTION_OFF_DRAW_FLAGS, spec.drawFlags);
  }
  SECTION_LINK linkOf(const SectionSpec& spec) {
    SECTION_LINK l;
    l.material = spec.material < materialOffsets.size() ? setBody.data() + materialOffsets[spec.material] : nullptr;
    l.vertexStream = &meshDesc_.vertexBuffers[0];
    l.indexBuffer = &meshDesc_.indexBuffers[0];
    l.shaderId = spec.shader;
    return l;
  }
  void buildLod() {
    // Sized for both arrays at once, so the pointers section() returns stay good while the
    // sections are written.
    lodBody_.assign(LOD_RECORD_SIZE + (opaque.size() + transparent.size()) * PRIM_SECTION_SIZE, 0);
    uint8_t* r = lodBody_.data();
    le::put16(r + LOD_OFF_OPAQUE_COUNT, uint16_t(opaque.size()));
    le::put16(r + LOD_OFF_TRANSPARENT_COUNT, uint16_t(transparent.size()));
    le::put32(r + LOD_OFF_OPAQUE, LOD_RECORD_SIZE);
    le::put32(r + LOD_OFF_TRANSPARENT, uint32_t(LOD_RECORD_SIZE + opaque.size() * PRIM_SECTION_SIZE));
    for (size_t p = 0; p < palettes.size(); ++p) {
      const uint32_t n = p < paletteCounts.size() ? paletteCounts[p] : uint32_t(palettes[p].size());
      le::put32(r + LOD_OFF_PALETTE_COUNTS + 4 * p, n);
      // Each list has a fixed room of LOD_PALETTE_BONES words, so bone 2 of palette 1 is word
      // LOD_PALETTE_BONES + 2. Longer lists are cut here, though the count written above is not.
      for (size_t i = 0; i < palettes[p].size() && i < LOD_PALETTE_BONES; ++i)
        le::put32(r + LOD_OFF_PALETTE_LISTS + (p * LOD_PALETTE_BONES + i) * 4, palettes[p][i]);
    }
    // The record opens the body, so the offsets stored in it count from the same address.
    lod.base = lod.record = r;
    lod.size = uint32_t(lodBody_.size());
    lod.resource = &meshRes_;
    lod.sections = std::make_shared<LOD_SECTIONS>();
    // Section i and link i are made from the same spec; the two arrays must keep the same order.
    for (size_t i = 0; i < opaque.size(); ++i) {
      writeSection(section(false, uint32_t(i)), opaque[i]);
      lod.sections->opaque.push_back(linkOf(opaque[i]));
    }
    for (size_t i = 0; i < transparent.size(); ++i) {
      writeSection(section(true, uint32_t(i)), transparent[i]);
      lod.sections->transparent.push_back(linkOf(transparent[i]));
    }
    lod.sections->fixed = true;
  }
  void buildObject() {
    firstSet.clear();
    secondSet.clear();
    for (uint32_t b = 0; b < bones; ++b) {
      firstSet.push_back(tagged(100.0f + float(b)));
      secondSet.push_back(tagged(200.0f + float(b)));
    }
    boneWords.assign(bones, BONE_VISIBLE);
    // Both entries share the bone sets but differ in placement, 10 and 11, which shows which entry
    // was used.
    for (int i = 0; i < 2; ++i) {
      object.placement[i] = tagged(10.0f + float(i));
      object.boneMatrices[i] = bones ? firstSet.data() : nullptr;
      object.skinMatrices[i] = bones ? secondSet.data() : nullptr;
    }
    object.boneWords = bones ? boneWords.data() : nullptr;
    object.model = &model;
  }

  std::vector<uint8_t> body_;
  std::vector<uint8_t> lodBody_;
  ResourceDescriptor set_;
  ResourceDescriptor meshDesc_;
  CXBPackedResource textureRes_;
  CXBPackedResource meshRes_;
};

// The trace device started, shaders bound through the recording slots, statistics cleared.
class DrawTest : public rend_test::RendTest {
 protected:
  void SetUp() override {
    RendTest::SetUp();
    // Read before the device starts, so a derived test has to set kind_ in its constructor.
    d3d8host::set_device_kind(kind_);
    start();
    rend_begin_scene();
    gSlotCalls.clear();
    gShaderCalls.clear();
    // The cast hides a wrong signature from the compiler: a recorder must take what its slot is
    // called with. Calls made by start() and rend_begin_scene() come before this and are not
    // recorded.
    rend_pipeline_table[PIPE_SHADER] = reinterpret_cast<REND_PIPELINE_FN>(&shader_slot);
    rend_pipeline_table[PIPE_PIXEL_SHADER] = reinterpret_cast<REND_PIPELINE_FN>(&pixel_slot);
    rend_pipeline_table[PIPE_WORLD] = reinterpret_cast<REND_PIPELINE_FN>(&matrix_slot<PIPE_WORLD>);
    rend_pipeline_table[PIPE_VIEW] = reinterpret_cast<REND_PIPELINE_FN>(&matrix_slot<PIPE_VIEW>);
    rend_pipeline_table[PIPE_PROJECTION] = reinterpret_cast<REND_PIPELINE_FN>(&matrix_slot<PIPE_PROJECTION>);
    rend_pipeline_table[PIPE_WORLD_VIEW_PROJ] = reinterpret_cast<REND_PIPELINE_FN>(&matrix_slot<PIPE_WORLD_VIEW_PROJ>);
    rend_pipeline_table[PIPE_VIEW_PROJ] = reinterpret_cast<REND_PIPELINE_FN>(&matrix_slot<PIPE_VIEW_PROJ>);
    rend_pipeline_table[PIPE_BONE] = reinterpret_cast<REND_PIPELINE_FN>(&bone_slot);
    gShaderSetOk = 1;
    gViewMatrix = gProjMatrix = nullptr;
    // A tag apart from the placements at 10 and the bone sets at 100 and 200.
    gViewProjMatrix = tagged(1000.0f);
    d3d8host::clear_trace();
  }
  void TearDown() override {
    // The model's references go before the base class tears down; the destructor then finds
    // nothing left to release.
    m_.release();
    gDirLightCount = 0;
    gPointLightCount = 0;
    gShadowRenderMode = 0;
    gShadowFlags = 0;
    gFinalBlendOverride = 0;
    gMatrixBuffer = 0;
    rend_forget_draw_state();
    RendTest::TearDown();
  }
  TestModel m_;
  d3d8host::DeviceKind kind_ = d3d8host::DeviceKind::Trace;
};

// The arguments of each recorded call of a method, in order.
inline std::vector<std::vector<uint64_t>> args_of(const std::string& method) {
  std::vector<std::vector<uint64_t>> a;
  // Copies the arguments, so the result outlasts a later clear_trace().
  for (const auto& c : d3d8host::calls_of(method)) a.push_back(c.args);
  return a;
}
// Widens a pointer to the 64-bit form in which the trace keeps its arguments.
inline uint64_t addr(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

}  // namespace draw_test
