#pragma once
// The static tables of the shader library: the 24 pixel-shader entries, the 137 vertex-shader
// descriptors and the 145 shader types (with their terminator row), and the lookups on them that
// need no device.
#include <cstdint>

struct MeshVertexBuffer;

// The vertex declarations the vertex shaders are created with.
enum VsDecl : uint32_t {
  VSDECL_STANDARD = 0,   // 0 position, 1 normal, 11 diffuse, 4 tex0, 5 tex1: 44 bytes
  VSDECL_BUMP,           // standard, then 8, 9, 10 the tangent basis: 80 bytes
  VSDECL_ANIM,           // 0 position, 11 diffuse, 6-9 colours: 32 bytes
  VSDECL_ANIM_TEX,       // 0 position, 11 diffuse, 4 tex0, 6-9 colours: 40 bytes
  VSDECL_ANIM_SKIN,      // 0 position, 2 colour, 11 diffuse, 6-9 colours: 36 bytes
  VSDECL_ANIM_TEX_SKIN,  // 0 position, 2 colour, 11 diffuse, 4 tex0, 6-9 colours: 44 bytes
  VSDECL_COUNT
};
// One input of a declaration: the register and its data kind (3 floats, 2 floats or a colour).
enum VsDeclType : uint8_t { DECL_FLOAT2 = 2, DECL_FLOAT3 = 3, DECL_COLOUR = 4 };
struct VsDeclInput {
  uint8_t reg;
  VsDeclType type;
};
struct VsDeclaration {
  const char* name;
  VsDeclInput inputs[9];
  uint32_t count;
  uint32_t stride;
};
const VsDeclaration& shaders_declaration(VsDecl d);

using ShaderConstFn = void (*)(uint32_t);
using PreDrawFn = void (*)(MeshVertexBuffer*);

struct PS_ENTRY {
  const char* file;  // null for id 0
  ShaderConstFn constants;
  uint32_t stages;  // texture stages the fixed-function pipeline uses to emulate it
};
constexpr uint32_t PIXEL_SHADER_COUNT = 24;
extern const PS_ENTRY gPixelShaderTable[PIXEL_SHADER_COUNT];

struct VS_DESCRIPTOR {
  uint32_t reserved;
  VsDecl decl;
  uint32_t format;    // vertex format flags the shader expects
  uint32_t adaption;  // 0x8 light-count steps, 0x1 light-pair steps, 0x4 shadow-receiving variants
  uint32_t role;      // 1 plain, 2 shadow caster, 4 shadow receiver
  uint32_t bitfield;  // the Shader_Bitfield_Descriptor
  ShaderConstFn constants;
};
constexpr uint32_t VS_DESCRIPTOR_COUNT = 137;
extern const VS_DESCRIPTOR* const gVsDescriptors;  // VS_DESCRIPTOR_COUNT rows

struct SHADER_TYPE {
  uint32_t descriptor;  // the descriptor row whose bitfield identifies the type
  uint32_t vertexShader;
  uint32_t pixelShader;  // the default pixel-shader id
  PreDrawFn preDraw;
};
constexpr uint32_t SHADER_TYPE_COUNT = 145;
constexpr uint32_t SHADER_TYPE_CAPACITY = 500;
constexpr uint32_t SHADER_TERMINATOR = 0x7fffffff;
// 145 types and the terminator row.
extern SHADER_TYPE* const gShaderTypes;
extern uint32_t gShaderTypeRows;  // rows before the terminator

// The pre-draw routines the table names (software skinning, pcskin).
void shaders_skin_1bone(MeshVertexBuffer* vb);
void shaders_skin_1bone_pos(MeshVertexBuffer* vb);
void shaders_skin_1bone_pos32(MeshVertexBuffer* vb);
void shaders_skin_1bone_pos40(MeshVertexBuffer* vb);
void shaders_skin_2bone(MeshVertexBuffer* vb);
void shaders_skin_2bone_pos(MeshVertexBuffer* vb);
void shaders_skin_3bone(MeshVertexBuffer* vb);
void shaders_skin_3bone_pos(MeshVertexBuffer* vb);
void shaders_skin_4bone(MeshVertexBuffer* vb);
void shaders_skin_4bone_pos(MeshVertexBuffer* vb);

// Pixel-shader and descriptor constant functions.
void shaders_set_shadow_ps_constants(uint32_t);
void shaders_set_bump_ps_constants(uint32_t);
void shaders_set_luminance_ps_constants(uint32_t);
void shaders_set_effect_uv_constants(uint32_t);

// The first type 0-144 whose descriptor row has exactly that bitfield; else a failed check
// and -1.
int32_t shaders_find_in_library(const uint32_t* bitfield);
uint32_t shaders_get_adaption_flags(uint32_t type);
uint32_t shaders_get_shadow_role(uint32_t type);
PreDrawFn shaders_get_pre_draw(uint32_t type);
// 1 -> 5 ("tex1_add.pso"), 3 -> 7 ("tex1_mod.pso"), 4 -> 6 ("tex1_add_mod.pso"), else 0x7fffffff.
uint32_t shaders_adapt_ps_for_blend(uint32_t blendKind);
// Stores the pipeline's pre-draw routines of types 124-127: the fixed-function pipeline skins
// them into the 44-byte layout, the shader pipeline into the animated-light layouts.
void shaders_install_pre_draw(bool fixedFunction);

// Inputs of the constant functions, set by their owners.
extern float gShadowValue;            // the shadow value of the shadow being cast
extern float gBumpLightBlock[16];     // c4-c7 of the bump pixel shaders
extern const float gLuminanceWeights[4];
extern float gEffectsUScale, gEffectsVScale;  // texture-coordinate scales of the effects buffers
