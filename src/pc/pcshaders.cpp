// The shader library and the shader pipeline's slots.
#include "pc/pcshaders.h"

#include <cstdio>
#include <cstring>

#include "host/le.h"
#include "core/platform/vyx/plat.h"
#include "pc/pcpipes.h"
#include "pc/pcrend.h"
#include "pc/tnlrend.h"

// Turns shader files into device shaders and binds them for drawing, leaving out device calls that
// would repeat the current state. Building the tables points the shader types at vertex and pixel
// slots, which several types may share; creation then fills the slots from the vertex library
// image and from single pixel files. To draw, shaders_set goes through the pipeline table to the
// vsrend_ functions, which read the slots and load constants. The gCurrent variables mirror what
// is bound, so they must be forgotten when that changes behind them. Tables come before creation,
// and release comes before the tables are rebuilt.
ShaderDevice* gShaderDevice = nullptr;
ShaderFileReader gShaderFileReader = shaders_read_file;

SHADER_SLOT gVsSlots[VS_SLOT_COUNT];
SHADER_SLOT gPsSlots[PS_SLOT_COUNT];
SHADER_INSTANCE gShaderInstances[SHADER_TYPE_CAPACITY];

std::vector<uint32_t>* gShaderLibrary = nullptr;
int32_t gCurrentShaderType = -1;
uint32_t gCurrentVsHandle = 0;
uintptr_t gCurrentPixelShader = 0;
uint32_t gPsAdapted = 0;
uint8_t gShaderSetOk = 1;
PreDrawFn gPreDrawFunc = nullptr;
int32_t gShaderResult = 0;

float gShadowValue = 0.0f;
float gBumpLightBlock[16] = {};
const float gLuminanceWeights[4] = {0.3f, 0.59f, 0.11f, 0.0f};
float gEffectsUScale = 1.0f, gEffectsVScale = 1.0f;

namespace {

// Vertex slots point into this buffer, so it must not be resized or cleared while their code
// pointers are set.
std::vector<uint32_t> gLibraryImage;
// Set when shaders.bin could not be read or was refused: one pass that creates the shaders reads
// it (and logs its failure) once, not once for every shader type.
bool gLibraryRefused = false;

bool failed(int32_t hr) { return hr < 0; }

// Slot 4 and slot 3 of the pipeline table.
uint8_t pipelineSetShader(uint32_t type) {
  // The table holds untyped function pointers, so the routine stored in the slot must really have
  // the signature cast to here. An empty slot answers 0, which shaders_set takes as a refused
  // binding.
  REND_PIPELINE_FN fn = rend_pipeline_typed_slot(kPipeSetShader);
  return fn ? reinterpret_cast<uint8_t (*)(uint32_t)>(fn)(type) : 0;
}
uint8_t pipelineSetPixelShader(uint32_t id) {
  REND_PIPELINE_FN fn = rend_pipeline_typed_slot(kPipeSetPixelShader);
  return fn ? reinterpret_cast<uint8_t (*)(uint32_t)>(fn)(id) : 0;
}

bool readTokens(const char* name, std::vector<uint32_t>& tokens) {
  std::vector<uint8_t> bytes;
  if (!gShaderFileReader || !gShaderFileReader(name, bytes)) return false;
  // Whole tokens only: a file of 10 bytes gives 2 tokens and its last 2 bytes are dropped.
  tokens.resize(bytes.size() / 4);
  for (size_t i = 0; i < tokens.size(); ++i) tokens[i] = le::u32(&bytes[4 * i]);
  return true;
}

// Reads "shaders\<file>" into a pixel slot and creates its shader. False when the file cannot be
// read (the slot is left empty) or the device refuses it.
bool createPixelShaderFile(SHADER_SLOT& slot, const char* file) {
  char name[128];
  std::snprintf(name, sizeof name, "shaders\\%s", file);
  std::vector<uint32_t> tokens;
  if (!readTokens(name, tokens)) {
    d3d_log_printf("Shader file is missing or unreadable: %s\r\n", name);
    return true;  // nothing to create; draws with it are refused later
  }
  slot.own = std::move(tokens);
  // This points into the slot's own buffer, so own must stay unchanged while code is set; a copied
  // slot would still point at the buffer of the first.
  slot.code = slot.own.data();
  slot.tokens = slot.own.size();
  gShaderResult = gShaderDevice ? gShaderDevice->createPixelShader(slot.code, slot.tokens, &slot.handle) : -1;
  // Both kinds of failure empty the slot, because a non-null code is what marks a slot as
  // bindable. Only the not-available result also sets notAvailable, which stops further attempts
  // and sends bindings to the texture stages. Without a device the result is -1 and the creation
  // counts as failed.
  if (failed(gShaderResult)) {
    slot.own.clear();
    slot.code = nullptr;
    slot.tokens = 0;
    slot.handle = 0;
    if (gShaderResult == SHADER_NOT_AVAILABLE) {
      d3d_log_printf("%s uses what this device cannot run: it is drawn by the texture stages\r\n", name);
      slot.notAvailable = true;
      return true;
    }
    return false;
  }
  return true;
}

}  // namespace

// The output is cleared only once the file is open. After a read error the answer is false, but
// the part already read stays in it. An empty file counts as read.
bool shaders_read_file(const char* name, std::vector<uint8_t>& out) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The file is a count, then that many pairs of offset and id, then the data the offsets are
// measured from. Entries keep file order and repeated ids are kept. On refusal the outputs may be
// partly filled, so the caller must test the returned text first.
std::string shaders_parse_library(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& tokens,
                                  std::vector<ShaderLibraryEntry>& entries) {
  entries.clear();
  tokens.clear();
  le::View v(bytes);
  uint32_t n = v.u32(0);
  if (!v.ok()) return "shaders.bin is shorter than its count";
  // Computed in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass the
  // test.
  if (uint64_t(n) * 8 + 4 > bytes.size()) return "shaders.bin is shorter than its entry table";
  size_t base = 4 + size_t(n) * 8;
  tokens.resize(bytes.size() / 4);
  for (size_t i = 0; i < tokens.size(); ++i) tokens[i] = le::u32(&bytes[4 * i]);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t offset = v.u32(4 + 8 * size_t(i)), id = v.u32(8 + 8 * size_t(i));
    // With 2 entries base is 20, so offset 8 lands on byte 28 and is stored as token 7. The index
    // runs from the start of the file because tokens also holds the count and the table.
    uint64_t at = uint64_t(base) + offset;
    if (at % 4) return "shaders.bin entry " + std::to_string(i) + " is not on a token boundary";
    // One whole token must fit at the start. Together with the alignment test this keeps at / 4
    // inside tokens even when the file ends in a partial token.
    if (at + 4 > bytes.size()) return "shaders.bin entry " + std::to_string(i) + " lies past the end of the file";
    if (id >= VS_DESCRIPTOR_COUNT) return "shaders.bin entry " + std::to_string(i) + " names vertex shader " + std::to_string(id);
    entries.push_back({id, size_t(at / 4)});
  }
  return "";
}

// No type is -1 and no slot has address 0, so the next binding of a type or pixel slot cannot be
// mistaken for a repeat and reaches the device.
void shaders_forget_state() {
  gCurrentShaderType = -1;
  gCurrentVsHandle = 0;
  gCurrentPixelShader = 0;
  gPsAdapted = 0;
}

void shaders_init() {
  gShaderLibrary = nullptr;
  shaders_init_tables();
}

// Overwrites the slots without deleting their device shaders, so shaders made earlier must be
// released first or their handles are lost. It also resets the default materials, including the
// textures in their stages.
void shaders_init_tables() {
  for (SHADER_SLOT& s : gVsSlots) s = SHADER_SLOT{};
  for (SHADER_SLOT& s : gPsSlots) s = SHADER_SLOT{};
  bool ended = false;
  for (uint32_t t = 0; t < SHADER_TYPE_CAPACITY; ++t) {
    SHADER_INSTANCE& in = gShaderInstances[t];
    in = SHADER_INSTANCE{};
    in.type = int32_t(t);
    if (!ended && gShaderTypes[t].vertexShader == SHADER_TERMINATOR) ended = true;
    // From the terminator on, an instance keeps only its type number. Its null slots make creation
    // skip it and vsrend_set_shader refuse it.
    if (ended) continue;
    const SHADER_TYPE& st = gShaderTypes[t];
    // The vertexShader column is the index, not the descriptor column, so declaration and
    // constants match the shader really bound: type 24 gets descriptor 0 and shares slot 0 with
    // type 0.
    in.descriptor = &gVsDescriptors[st.vertexShader];
    in.vs = &gVsSlots[st.vertexShader];
    in.vs->count++;
    in.ps = &gPixelShaderTable[st.pixelShader];
    in.psSlot = &gPsSlots[st.pixelShader];
    in.psSlot->count++;
  }
  shaders_forget_state();
  shaders_init_default_materials();
}

void shaders_load_vs_resource() {
  if (!gShaderLibrary) {
    std::vector<uint8_t> bytes;
    if (!gShaderFileReader || !gShaderFileReader("shaders\\shaders.bin", bytes)) {
      d3d_log_printf("Shader library is missing or unreadable: shaders\\shaders.bin\r\n");
      gLibraryRefused = true;
      return;
    }
    std::vector<ShaderLibraryEntry> entries;
    std::string why = shaders_parse_library(bytes, gLibraryImage, entries);
    if (!why.empty()) {
      d3d_log_printf("%s\r\n", why.c_str());
      gLibraryImage.clear();
      gLibraryRefused = true;
      return;
    }
    gShaderLibrary = &gLibraryImage;
    for (const ShaderLibraryEntry& e : entries) {
      SHADER_SLOT& slot = gVsSlots[e.id];
      if (slot.handle) {
        // A later entry for the same id takes the slot; the shader made for the earlier one is
        // deleted now, as the slot's release would never see it.
        if (gShaderDevice) gShaderDevice->deleteVertexShader(slot.handle);
        slot.handle = 0;
      }
      slot.code = gLibraryImage.data() + e.offset;
      // The entry table gives no lengths, so this counts up to the end of the image, not to the
      // end of this shader.
      slot.tokens = gLibraryImage.size() - e.offset;
      gShaderResult = gShaderDevice ? gShaderDevice->createVertexShader(gVsDescriptors[e.id].decl, slot.code,
                                                                        slot.tokens, &slot.handle)
                                    : -1;
      if (failed(gShaderResult)) {
        // A shader the device cannot take leaves its slot without code, so its types are
        // refused at binding and the draws that use them are skipped.
        if (gShaderResult == SHADER_NOT_AVAILABLE)
          d3d_log_printf("Vertex shader %u of shaders\\shaders.bin uses what this device cannot run: "
                         "the draws that use it are skipped\r\n",
                         e.id);
        else
          ASSERT(0, "shaders_load_vs_resource() - failed to create VS");
        slot.code = nullptr;
        slot.tokens = 0;
        slot.handle = 0;
      }
    }
  }
}

// A type whose vertex shader has no code cannot be drawn, so no pixel shader is made on its
// behalf. A pixel slot already filled or marked not available is left alone, since several types
// share it.
void load_and_create_shader(SHADER_INSTANCE& in) {
  if (in.vs && !in.vs->code) return;
  if (!in.ps || !in.ps->file || !in.psSlot || in.psSlot->code || in.psSlot->notAvailable) return;
  if (!createPixelShaderFile(*in.psSlot, in.ps->file)) ASSERT(0, "load_and_create_shader() - failed to create PS");
}

void shaders_create(uint32_t type) {
  if (!ASSERT(type < SHADER_TYPE_CAPACITY, "shaders_create() - shader type is out of range")) return;
  if (!gShaderLibrary && !gLibraryRefused) shaders_load_vs_resource();
  load_and_create_shader(gShaderInstances[type]);
}

void shaders_create_all() {
  if (gPipelineKind == 1) return;
  gLibraryRefused = false;
  for (uint32_t t = 0; t < SHADER_TYPE_COUNT; ++t) shaders_create(t);
  // Picks up pixel shaders that no type row names, such as the blend variants 5, 6 and 7.
  for (uint32_t id = 0; id < PIXEL_SHADER_COUNT; ++id) {
    SHADER_SLOT& slot = gPsSlots[id];
    if (slot.code || slot.notAvailable || !gPixelShaderTable[id].file) continue;  // made, or tried and refused
    if (!createPixelShaderFile(slot, gPixelShaderTable[id].file)) ASSERT(0, "shaders_create_all() - failed to create PS");
    if (slot.code) slot.count = 1;
  }
}

void shaders_release_all() {
  // Every shader with a handle is deleted, also those no type refers to (the library creates
  // every shader of its file), so a reset leaves none behind on the device.
  for (SHADER_SLOT& s : gVsSlots) {
    if (s.handle) {
      gShaderResult = gShaderDevice ? gShaderDevice->deleteVertexShader(s.handle) : 0;
      if (failed(gShaderResult)) ASSERT(0, "shaders_release_all() - failed to delete VS");
    }
    s.count = 0;
    s.code = nullptr;
    s.tokens = 0;
    s.handle = 0;
  }
  for (SHADER_SLOT& s : gPsSlots) {
    if (s.handle) {
      gShaderResult = gShaderDevice ? gShaderDevice->deletePixelShader(s.handle) : 0;
      if (failed(gShaderResult)) ASSERT(0, "shaders_release_all() - failed to delete PS");
    }
    s.count = 0;
    s.handle = 0;
    s.own.clear();
    s.own.shrink_to_fit();
    s.code = nullptr;
    s.tokens = 0;
    // Cleared so that the next creation tries the shader on the device again.
    s.notAvailable = false;
  }
  shaders_forget_state();
}

// The slots are emptied before the image they point into is freed. Clearing gShaderLibrary is what
// makes the next shaders_create read the file again; after shaders_release_all alone the vertex
// slots would stay empty.
void shaders_release() {
  shaders_release_all();
  gLibraryImage.clear();
  gLibraryImage.shrink_to_fit();
  gShaderLibrary = nullptr;
}

void shaders_set(int32_t type, uint32_t ps) {
  if (!ASSERT(type >= 0 && uint32_t(type) < SHADER_TYPE_CAPACITY, "shader_set() - Shader type is out of range")) return;
  // Updated before the early return, because the pre-draw routine of a type can be replaced while
  // that type stays current.
  gPreDrawFunc = shaders_get_pre_draw(uint32_t(type));
  if (type == gCurrentShaderType) return;
  gShaderSetOk = pipelineSetShader(uint32_t(type));
  if (!gShaderSetOk) return;
  // Must be set before the pixel shader is bound: vsrend_set_pixel_shader reads it to find the
  // type's default constants.
  gCurrentShaderType = type;
  if (ps) {
    gShaderSetOk = pipelineSetPixelShader(ps);
    // With an explicit pixel shader the binding is no longer the type's default one, so the type
    // is forgotten and the next call for it binds both shaders again.
    gCurrentShaderType = -1;
  } else {
    gShaderSetOk = pipelineSetPixelShader(uint32_t(type) < SHADER_TYPE_COUNT ? gShaderTypes[type].pixelShader : 0);
  }
}

namespace {
// A pixel shader the device could not run, drawn by the texture stages instead.
bool staged(uint32_t id) { return id < PS_SLOT_COUNT && gPsSlots[id].notAvailable; }

// Binds pixel-shader id as the texture stages draw it, in place of a shader the device cannot run:
// no pixel shader on the device and the fixed-function pipeline's stages for the id.
uint8_t bindStagedPixelShader(uint32_t id) {
  SHADER_SLOT& slot = gPsSlots[id];
  pcpipes_sync_inputs();
  if (!tnlrend_stage_pixel_shader(id)) {
    d3d_log_printf("ERROR: Invalid pixel shader set: %u\r\n", id);
    return 0;
  }
  // The stages are set on every call; only the removal of the device's pixel shader is skipped on
  // a repeat. The slot's address is recorded although its handle is 0, so a later change to
  // another slot is noticed.
  if (gCurrentPixelShader != reinterpret_cast<uintptr_t>(&slot)) {
    gShaderResult = gShaderDevice ? gShaderDevice->setPixelShader(0) : -1;
    gCurrentPixelShader = reinterpret_cast<uintptr_t>(&slot);
  }
  return 1;
}
}  // namespace

void shaders_set_adapt_ps(uint32_t ps) {
  if (gPipelineKind == 1) return;
  // Only tex1.pso (slot 3) or a shader put there by an earlier adaption may be replaced.
  // gPsAdapted lets the next material change from one variant to another, or back to slot 3.
  if (gCurrentPixelShader != reinterpret_cast<uintptr_t>(&gPsSlots[3]) && !gPsAdapted) return;
  if (staged(ps)) {
    // A variant the device cannot run is drawn by its texture stages, as an explicit binding is.
    if (bindStagedPixelShader(ps)) gCurrentShaderType = -1, gPsAdapted = 1;
    return;
  }
  if (!ASSERT(ps < PS_SLOT_COUNT && gPsSlots[ps].code, "shaders_adapt_additive_ps() - PS used before it has been loaded"))
    return;
  SHADER_SLOT& slot = gPsSlots[ps];
  if (gCurrentPixelShader != reinterpret_cast<uintptr_t>(&slot)) {
    gShaderResult = gShaderDevice ? gShaderDevice->setPixelShader(slot.handle) : -1;
    if (!ASSERT(!failed(gShaderResult), "shaders_adapt_additive_ps() - failed to set PS")) return;
    // The pair on the device is no longer the type's own, so the next shaders_set must not take
    // its early return.
    gCurrentShaderType = -1;
    gCurrentPixelShader = reinterpret_cast<uintptr_t>(&slot);
  }
  if (ps < PIXEL_SHADER_COUNT && gPixelShaderTable[ps].constants) gPixelShaderTable[ps].constants(0);
  gPsAdapted = 1;
}

void shaders_set_vs_handle(uint32_t handle) {
  if (handle == gCurrentVsHandle) return;
  gShaderResult = gShaderDevice ? gShaderDevice->setVertexShader(handle) : -1;
  gCurrentVsHandle = handle;
}

void shaders_set_vertex_shader_slot(uint32_t id) {
  if (id >= VS_SLOT_COUNT) return;
  gShaderResult = gShaderDevice ? gShaderDevice->setVertexShader(gVsSlots[id].handle) : -1;
  ASSERT(!failed(gShaderResult), "SetVertexShader() failed!");
  // The vertex shader was bound without updating gCurrentVsHandle, so the mirror is dropped and
  // the next shaders_set binds everything anew.
  shaders_forget_state();
}

void shaders_store_pipeline_setups(const REND_PIPELINE_FN setups[4]) {
  for (uint32_t i = 0; i < 4; ++i) gShaderTypes[124 + i].preDraw = reinterpret_cast<PreDrawFn>(setups[i]);
}

// --- pixel-shader and descriptor constants ---

void shaders_set_shadow_ps_constants(uint32_t) {
  float c[4] = {gShadowValue, gShadowValue, gShadowValue, gShadowValue};
  if (gShaderDevice) gShaderDevice->setPixelShaderConstant(4, c, 1);
}
void shaders_set_bump_ps_constants(uint32_t) {
  if (gShaderDevice) gShaderDevice->setPixelShaderConstant(4, gBumpLightBlock, 4);
}
void shaders_set_luminance_ps_constants(uint32_t) {
  if (gShaderDevice) gShaderDevice->setPixelShaderConstant(4, gLuminanceWeights, 1);
}
void shaders_set_effect_uv_constants(uint32_t) {
  // As two matrix rows these scale u and v separately. Registers 28 and 29 are also the first two
  // of bone matrix 1, so whichever is loaded last stays.
  float u[4] = {gEffectsUScale, 0, 0, 0}, v[4] = {0, gEffectsVScale, 0, 0};
  if (!gShaderDevice) return;
  gShaderDevice->setVertexShaderConstant(28, u, 1);
  gShaderDevice->setVertexShaderConstant(29, v, 1);
}

// --- the shader pipeline's slots ---

void vsrend_create() {
  shaders_init_tables();
  shaders_create_all();
}

void vsrend_release() { shaders_release(); }

uint8_t vsrend_set_shader(uint32_t type) {
  if (type >= SHADER_TYPE_CAPACITY) return 0;
  SHADER_INSTANCE& in = gShaderInstances[type];
  if (!in.vs || !in.vs->code) {
    d3d_log_printf("ERROR: Invalid vertex shader set: %i\r\n", in.type);
    return 0;
  }
  // This may skip the device call when the handle is unchanged, but the constants below are still
  // loaded, as their values or registers may have changed since.
  shaders_set_vs_handle(in.vs->handle);
  if (in.descriptor && in.descriptor->constants) in.descriptor->constants(0);
  return 1;
}

uint8_t vsrend_set_pixel_shader(uint32_t id) {
  // Tested first because a staged slot has no code and would be refused below.
  if (staged(id)) {
    gPsAdapted = 0;
    return bindStagedPixelShader(id);
  }
  if (id >= PS_SLOT_COUNT || !gPsSlots[id].code) {
    d3d_log_printf("ERROR: Invalid pixel shader set: %u\r\n", id);
    return 0;
  }
  SHADER_SLOT& slot = gPsSlots[id];
  if (gCurrentPixelShader != reinterpret_cast<uintptr_t>(&slot)) {
    gShaderResult = gShaderDevice ? gShaderDevice->setPixelShader(slot.handle) : -1;
    gCurrentPixelShader = reinterpret_cast<uintptr_t>(&slot);
  }
  // The shader bound here is the one asked for, not an additive variant: a later material may
  // adapt it only when it is tex1.pso.
  gPsAdapted = 0;
  // The constants of the current type's default pixel shader, also when another was asked for.
  if (gCurrentShaderType >= 0 && uint32_t(gCurrentShaderType) < SHADER_TYPE_CAPACITY) {
    const PS_ENTRY* def = gShaderInstances[gCurrentShaderType].ps;
    if (def && def->constants) def->constants(0);
  }
  return 1;
}

void vsrend_set_world(const float* m) {
  if (gShaderDevice) gShaderDevice->setVertexShaderConstant(6, m, 4);
}
void vsrend_set_world_view_proj(const float* m) {
  if (gShaderDevice) gShaderDevice->setVertexShaderConstant(2, m, 4);
}
void vsrend_set_view_proj(const float* m) {
  if (gShaderDevice) gShaderDevice->setVertexShaderConstant(2, m, 4);
}
void vsrend_set_bone_matrix(const float* m, uint32_t index) {
  // Four registers for each bone: index 0 fills c24 to c27 and index 2 fills c32 to c35.
  if (gShaderDevice) gShaderDevice->setVertexShaderConstant(24 + 4 * index, m, 4);
}

// --- materials ---

MATERIAL gTextureDisplayMaterial, gDefaultQuadMaterial, gDefaultLine3DMaterial, gDefaultLShadowMaterial;

namespace {
MATERIAL_STAGE gTextureDisplayStage[1], gDefaultQuadStage[1], gDefaultLShadowStage[1];
}

// At most 3 stages are accepted. The material keeps the name and stages pointers, so both must
// outlive it, and stages must have room for n elements unless it is null.
void material_reset(MATERIAL* m, const char* name, int32_t n, MATERIAL_STAGE* stages) {
  if (!ASSERT(n < 4, "material_reset() - too many texture stages")) return;
  *m = MATERIAL{};
  m->name = name;
  m->stageCount = n;
  m->stages = stages;
  for (int32_t i = 0; i < n && stages; ++i) stages[i] = MATERIAL_STAGE{};
}

void shaders_init_default_materials() {
  material_reset(&gTextureDisplayMaterial, "Texture Display", 1, gTextureDisplayStage);
  material_reset(&gDefaultQuadMaterial, "Default Quad Primitive", 1, gDefaultQuadStage);
  material_reset(&gDefaultLine3DMaterial, "Default Line 3D Primitive", 0, nullptr);
  material_reset(&gDefaultLShadowMaterial, "Default LShadow Primitive", 1, gDefaultLShadowStage);
  gDefaultLShadowMaterial.blend = 3;
  gDefaultLShadowMaterial.flags |= 0x20;
}

// Rebuilding the tables resets this stage, so the texture must be set again after vsrend_create.
// The stage stores the bare pointer and takes no reference.
void shaders_set_lshadow_texture(IDirect3DTexture8* texture) { gDefaultLShadowStage[0].texture = texture; }
