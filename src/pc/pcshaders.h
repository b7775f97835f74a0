#pragma once
// The shader library: the vertex-shader library file "shaders\shaders.bin" and the pixel-shader
// files, their creation on the device and their release on device loss, the binding of a shader
// type through the pipeline table (slots 4 and 3), the additive pixel-shader variants of blended
// materials, and the four default materials of primitive drawing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/pcpipeset.h"
#include "pc/pcshadertables.h"

// What the library asks of the device. The renderer start-up points gShaderDevice at the
// device's implementation; results are Direct3D results (negative on failure).
class ShaderDevice {
 public:
  virtual ~ShaderDevice() = default;
  virtual int32_t createVertexShader(VsDecl decl, const uint32_t* tokens, size_t count, uint32_t* handle) = 0;
  virtual int32_t createPixelShader(const uint32_t* tokens, size_t count, uint32_t* handle) = 0;
  virtual int32_t deleteVertexShader(uint32_t handle) = 0;
  virtual int32_t deletePixelShader(uint32_t handle) = 0;
  virtual int32_t setVertexShader(uint32_t handleOrFvf) = 0;
  virtual int32_t setPixelShader(uint32_t handle) = 0;
  virtual int32_t setVertexShaderConstant(uint32_t reg, const float* data, uint32_t count) = 0;
  virtual int32_t setPixelShaderConstant(uint32_t reg, const float* data, uint32_t count) = 0;
};
extern ShaderDevice* gShaderDevice;
// The result of a creation the device refuses because it cannot run that shader, the stream being
// well formed (the Direct3D "not available" result): the library logs it and goes on without the
// shader. A pixel shader so refused is drawn by the texture stages the fixed-function pipeline
// sets for its id; the draws of a vertex shader so refused are skipped. Any other failed creation
// is a failed check.
constexpr int32_t SHADER_NOT_AVAILABLE = int32_t(0x8876086Au);

// Reads a whole file named with backslashes ("shaders\tex1.pso"); false when it cannot be read.
using ShaderFileReader = bool (*)(const char* name, std::vector<uint8_t>& out);
extern ShaderFileReader gShaderFileReader;
bool shaders_read_file(const char* name, std::vector<uint8_t>& out);  // the default reader

struct SHADER_SLOT {
  uint32_t count = 0;             // references from shader types (1 for pixel shaders made alone)
  const uint32_t* code = nullptr;  // tokens (into the library image, or the slot's own buffer)
  size_t tokens = 0;              // tokens available from code
  uint32_t handle = 0;
  std::vector<uint32_t> own;  // a pixel shader's file
  bool notAvailable = false;  // a pixel shader the device cannot run: drawn by the texture stages
};
constexpr uint32_t VS_SLOT_COUNT = 300, PS_SLOT_COUNT = 50;
extern SHADER_SLOT gVsSlots[VS_SLOT_COUNT];
extern SHADER_SLOT gPsSlots[PS_SLOT_COUNT];

struct SHADER_INSTANCE {
  int32_t type = 0;
  const VS_DESCRIPTOR* descriptor = nullptr;
  SHADER_SLOT* vs = nullptr;
  const PS_ENTRY* ps = nullptr;
  SHADER_SLOT* psSlot = nullptr;
};
extern SHADER_INSTANCE gShaderInstances[SHADER_TYPE_CAPACITY];

extern std::vector<uint32_t>* gShaderLibrary;  // the loaded shaders.bin tokens, or null
extern int32_t gCurrentShaderType;
extern uint32_t gCurrentVsHandle;
extern uintptr_t gCurrentPixelShader;  // shader pipeline: the bound pixel slot; fixed-function: the id
extern uint32_t gPsAdapted;
extern uint8_t gShaderSetOk;
extern PreDrawFn gPreDrawFunc;
extern int32_t gShaderResult;

// Parses shaders.bin bytes into tokens and (id, token offset) entries. Returns an empty string
// when sound, else why the file is refused (short, an offset past the end or unaligned, an id
// past the descriptor table).
struct ShaderLibraryEntry {
  uint32_t id;
  size_t offset;  // in tokens from the start of the image
};
std::string shaders_parse_library(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& tokens,
                                  std::vector<ShaderLibraryEntry>& entries);

void shaders_init();
void shaders_init_tables();
void shaders_forget_state();
void shaders_load_vs_resource();
void load_and_create_shader(SHADER_INSTANCE& instance);
void shaders_create(uint32_t type);
void shaders_create_all();
void shaders_release_all();
void shaders_release();
void shaders_set(int32_t type, uint32_t pixelShader);
inline void shaders_set(int32_t type, std::nullptr_t) { shaders_set(type, 0u); }
void shaders_set_adapt_ps(uint32_t pixelShader);
void shaders_set_vs_handle(uint32_t handle);
void shaders_set_vertex_shader_slot(uint32_t id);
// Stores the pipeline's pre-draw routines of types 124-127 (the pipeline installer calls it).
void shaders_store_pipeline_setups(const REND_PIPELINE_FN setups[4]);

// --- the shader pipeline's slots ---
void vsrend_create();
void vsrend_release();
uint8_t vsrend_set_pixel_shader(uint32_t id);
uint8_t vsrend_set_shader(uint32_t type);
void vsrend_set_world(const float* m);
void vsrend_set_world_view_proj(const float* m);
void vsrend_set_view_proj(const float* m);
void vsrend_set_bone_matrix(const float* m, uint32_t index);
// Loads the object colour (c10), the light-colour override when flag is set (c37), and each
// directional light's direction and clamped, scaled colour as a register pair from c11 (a zero
// pair closes an odd count; c19 is set to ones when any light is on).
void vsrend_set_lights(uint32_t flag, uint32_t secondFlag);

// --- materials ---
struct MATERIAL_STAGE {
  void* texture = nullptr;
  uint32_t addressU = 3, addressV = 3;
};
struct MATERIAL {
  const char* name = nullptr;
  float colour[4] = {1, 1, 1, 1};
  float colour2[4] = {0, 0, 0, 0};
  uint32_t reserved[6] = {};
  int32_t stageCount = 0;
  MATERIAL_STAGE* stages = nullptr;
  uint32_t blend = 0;
  uint32_t flags = 0;
};
void material_reset(MATERIAL* m, const char* name, int32_t stageCount, MATERIAL_STAGE* stages);
void shaders_init_default_materials();
// Puts the light-shadow texture into the stage of "Default LShadow Primitive".
class IDirect3DTexture8;
void shaders_set_lshadow_texture(IDirect3DTexture8* texture);
extern MATERIAL gTextureDisplayMaterial, gDefaultQuadMaterial, gDefaultLine3DMaterial, gDefaultLShadowMaterial;
