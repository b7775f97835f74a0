#pragma once
// Drawing of models and primitives: the matrices of the object being drawn (rigid, skinned or
// bone-palette models), the sections of a level of detail with their materials, textures,
// shaders, vertex streams and index buffers, immediate primitives from the renderer's own
// vertex buffers, the stream, index and texture bindings kept in the render-state cache, and the
// draw statistics.
#include <cstddef>
#include <cstdint>

#include "core/xmath.h"

struct MeshVertexBuffer;
struct MeshIndexBuffer;
struct VERTEX_BUFFER;
struct INDEX_BUFFER;
struct SECTION_DRAW;
struct SECTION_LINK;
struct SCENE_OBJECT;
struct MODEL;
struct LOD;
struct MATERIAL;
struct SkinDraw;
class IDirect3DVertexBuffer8;
class IDirect3DIndexBuffer8;
class IDirect3DBaseTexture8;
class IDirect3DTexture8;

constexpr uint32_t PRIM_QUADLIST = 0x7FFFFFFF;
constexpr uint32_t PRIM_TYPE_CODES = 13;  // 0..12: 1-6 drawn from the stream, 7-12 indexed
constexpr int32_t SHADER_NONE = 0x7FFFFFFF;
constexpr uint32_t SECTION_TRANSPARENT = 0x10;   // section header flag: drawn by the ordered list
constexpr uint32_t DRAW_TWO_SIDED = 0x1;         // draw flags of a draw part
constexpr uint32_t DRAW_Z_BIAS = 0x8;
constexpr uint32_t MATERIAL_ALPHA_TEST = 0x1;    // material flags
constexpr uint32_t MATERIAL_EFFECTS_BUFFER = 0x8;
constexpr uint32_t MATERIAL_STAGES = 4;          // stages a material can use
constexpr uint32_t MATERIAL_OFF_STAGE_COUNT = 0x3C;
constexpr uint32_t MATERIAL_OFF_STAGES = 0x40;
constexpr uint32_t MATERIAL_OFF_BLEND = 0x44;
constexpr uint32_t MATERIAL_STAGE_SIZE = 12;
constexpr uint32_t CAPTURE_SWITCH_OFFSCREEN = 2;  // gCaptureSwitches entry of the off-screen stage

// --- views the draw code works on ---

// A material: a model's 76-byte record in its texture set's body, whose stages name textures by
// index into the model's texture list, or one of the renderer's own MATERIAL records.
struct DRAW_MATERIAL {
  const uint8_t* record = nullptr;
  const uint8_t* body = nullptr;  // the texture set's body the record's offsets count from
  uint32_t bodySize = 0;
  IDirect3DTexture8* const* textures = nullptr;  // the model's texture list
  uint32_t textureCount = 0;
  const MATERIAL* native = nullptr;
};

// The draw part of a section: a model section (its body bytes and the links of its fix-up) or an
// immediate one (SECTION_DRAW). Exactly one of the two vertex streams is set.
struct DRAW_PART {
  MeshVertexBuffer* packedStream = nullptr;
  const VERTEX_BUFFER* stream = nullptr;
  MeshIndexBuffer* packedIndices = nullptr;
  const INDEX_BUFFER* indices = nullptr;
  DRAW_MATERIAL material;
  int32_t shaderType = 0;
  uint32_t startVertex = 0;
  uint32_t vertexCount = 0;
  uint32_t startIndex = 0;
  int32_t bonePalette = 0;
  uint32_t primitiveCount = 0;
  uint32_t sectionFlags = 0;  // a model section's header flags: transparent, layer bits
  uint32_t drawFlags = 0;  // two-sided, z bias
  uint32_t typeCode = 0;   // the top byte of the draw flags word
  uint32_t outputIndex = 0;
  const void* source = nullptr;  // the bytes or record it was made from (trace texts)
};

// The blend kind and flags of a material; 0 for a model record that does not lie inside its body.
struct MATERIAL_WORDS {
  uint32_t blend = 0, flags = 0;
};
MATERIAL_WORDS rend_material_words(const DRAW_MATERIAL& material);

// The view of section `index` of a level of detail's opaque (transparent false) or transparent
// array: false when the section or its draw part does not lie inside the body or has no links.
// The model gives the texture set the material lies in.
bool rend_model_draw_part(const MODEL* model, const LOD* lod, bool transparent, uint32_t index, DRAW_PART& out);
// The view of an immediate draw part; its material is the renderer's own of that name (none
// when the name is unknown).
DRAW_PART rend_immediate_draw_part(const SECTION_DRAW* part);
// The renderer's own material of that name, or null.
const MATERIAL* rend_find_default_material(const char* name);

// --- draw state (cleared by rend_reset_draw_state) ---
extern SCENE_OBJECT* gDrawObject;
extern MODEL* gDrawModel;
extern LOD* gDrawLod;
extern int32_t gDrawInstance;
extern const DRAW_PART* gDrawSection;
extern int32_t gCurrentBonePalette;
extern int32_t gCurrentShader;
extern int32_t gAdaptedPixelShader;
extern uint32_t gDrawPrimitives[PRIM_TYPE_CODES];
extern uint32_t gDrawCalls[PRIM_TYPE_CODES];
extern uint32_t gSkippedSections;  // opaque sections left out by the layer mask

void rend_forget_draw_state();
void rend_clear_draw_stats();

// --- object matrices ---
void rend_set_object_matrices(SCENE_OBJECT* object, MODEL* model, LOD* lod, int32_t instance);
void set_extra_object_render_matrices(SCENE_OBJECT* object, MODEL* model, LOD* lod);
// True when the level of detail has bone palettes (palette 0 has bones); a body too short to
// hold them has none.
bool rend_lod_has_palettes(const LOD* lod);
// Loads palette p of the level of detail into gBonePalette (-1 forgets the loaded one).
void rend_set_bone_palette(SCENE_OBJECT* object, MODEL* model, LOD* lod, int32_t p);
void rend_set_shadow_buffer_matrix(const xmathMatrix* world);

// --- sections ---
void rend_draw_opaque_lod(LOD* lod, uint32_t mask);
// A section of the level of detail being drawn, as the ordered transparent list names it.
void rend_draw_sec(const LOD* lod, bool transparent, uint32_t index);
void rend_draw_section(const DRAW_PART* part);
void rend_draw_section(const SECTION_DRAW* part);
void rend_set_section_material(const DRAW_PART* part);
void rend_set_section_material(const SECTION_DRAW* part);
// The shader type for a section's type under the current lights and shadow mode (skinned: the
// model is skinned, which drops the shadow-receiving steps).
int32_t rend_shader_adaption(int32_t type, bool skinnedModel);
int32_t rend_shader_adaption(int32_t type);  // skinned from gDrawModel
// Draws a part. Type codes outside 1-12 are a failed check before any device call.
void rend_execute_draw(const DRAW_PART* part);
void rend_execute_draw(const SECTION_DRAW* part);

// Draws count primitives of a type code from start. Codes outside 1-6 are refused before they
// reach the device (the quad list with its own line). Returns false when nothing was drawn.
bool rend_execute_draw_prim(uint32_t type, uint32_t start, uint32_t count, MeshVertexBuffer* vb);
bool rend_execute_draw_prim(uint32_t type, uint32_t start, uint32_t count, const VERTEX_BUFFER* vb);
inline bool rend_execute_draw_prim(uint32_t type, uint32_t start, uint32_t count, std::nullptr_t) {
  return rend_execute_draw_prim(type, start, count, static_cast<MeshVertexBuffer*>(nullptr));
}

// --- streams and indices ---
// Binds a packed vertex buffer to stream s; a skinned one is first skinned by the bound type's
// pre-draw routine into the current object's output buffer (gSkinDraw names the section), which
// is bound in its place.
void rend_set_stream(uint32_t stream, MeshVertexBuffer* vb);
void rend_set_stream(uint32_t stream, const VERTEX_BUFFER* vb);
void rend_set_stream_source(uint32_t stream, IDirect3DVertexBuffer8* buffer, uint32_t stride);
void rend_set_indices(IDirect3DIndexBuffer8* buffer, uint32_t baseVertex);
void rend_invalidate_index_buffer();
// "RenderList T1 VB" ... for the renderer's own records, else "Static VB [address]".
const char* rend_get_vb_name(const void* record);

// --- textures ---
void rend_set_texture_surface(uint32_t stage, IDirect3DBaseTexture8* texture);
void rend_set_linear_texture_surface(uint32_t stage, IDirect3DBaseTexture8* texture);
// Sets a stage's U and V addressing through the render-state cache.
void rend_set_texture_address(uint32_t stage, uint32_t u, uint32_t v);
void rend_set_material_textures(const DRAW_MATERIAL& material);
void rend_set_material_stage(uint32_t stage, const DRAW_MATERIAL& material);
void rend_set_shadow_stages(uint32_t first);

// --- placeholders of the render lists and the trace ---
void rend_cmd_nop();
void rend_cmd_nop2();
void rend_nop();
void rend_trace_sub_render_list(const char* name);
