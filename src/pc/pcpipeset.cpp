// The two pipelines' function sets, the choice between them from the adapter's capabilities, the
// installer that fills the renderer's slot table from one and hands its pre-draw routines to
// the shader library, and the settings' texture limits for an adapter.
#include "pc/pcpipeset.h"

#include "core/platform/vyx/plat.h"
#include "pc/pcpipes.h"
#include "pc/pcshaders.h"
#include "pc/pcshadertables.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/tnlrend.h"

void vsrend_set_lights(uint32_t flag, uint32_t) {
  if (!gShaderDevice) return;
  static const float kZero[8] = {};
  static const float kOnes[4] = {1, 1, 1, 1};
  gShaderDevice->setVertexShaderConstant(10, gMaterialColour ? gMaterialColour : gDefaultMaterialColour, 1);
  if (flag) gShaderDevice->setVertexShaderConstant(37, gLightColourOverride ? gLightColourOverride : kZero, 1);
  int32_t n = gDirLightCount < 0 ? 0 : gDirLightCount > 4 ? 4 : gDirLightCount;
  if (n == 0) return;
  gShaderDevice->setVertexShaderConstant(19, kOnes, 1);
  const float* dir = static_cast<const float*>(gDirLightDirections);
  const float* col = static_cast<const float*>(gDirLightColours);
  for (int32_t i = 0; i < n; ++i) {
    float pair[8] = {0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 3; ++k) {
      if (dir) pair[k] = dir[4 * k + i];  // four x values, then four y, then four z
      float c = col ? col[4 * i + k] * gLightColourScale[k] : 0.0f;
      pair[4 + k] = c < 4.0f ? c : 4.0f;
    }
    gShaderDevice->setVertexShaderConstant(uint32_t(11 + 2 * i), pair, 2);
  }
  if (n & 1) gShaderDevice->setVertexShaderConstant(uint32_t(11 + 2 * n), kZero, 2);
}

namespace {
template <typename F>
REND_PIPELINE_FN slot(F fn) {
  return reinterpret_cast<REND_PIPELINE_FN>(fn);
}

// The fixed-function slots that read the renderer's lights, colours or identity matrix take
// them fresh on every call, so a light or colour set since the last slot is the one drawn with.
uint8_t tnlSetPixelShader(uint32_t id) {
  pcpipes_sync_inputs();
  return tnlrend_set_pixel_shader(id);
}
uint8_t tnlSetShader(uint32_t type) {
  pcpipes_sync_inputs();
  return tnlrend_set_shader(type);
}
void tnlSetWorldViewProj(const float* m) {
  pcpipes_sync_inputs();
  tnlrend_set_world_view_proj(m);
}
void tnlSetViewProj(const float* m) {
  pcpipes_sync_inputs();
  tnlrend_set_view_proj(m);
}
void tnlSetLights(uint32_t flag, uint32_t second) {
  pcpipes_sync_inputs();
  tnlrend_set_lights(flag, second);
}

// Fixed-function T&L: no bone matrices (skinning is done in software), no release work.
const REND_PIPELINE_SET kFixedFunction = {
    {slot(tnlrend_create), nullptr, slot(tnlrend_set_default_states), slot(tnlSetPixelShader), slot(tnlSetShader),
     slot(tnlrend_set_world), slot(tnlrend_set_view), slot(tnlrend_set_proj), slot(tnlSetWorldViewProj),
     slot(tnlSetViewProj), nullptr, slot(tnlSetLights)},
    // one bone into the 44-byte layout: position only (124-125), position and normal (126-127)
    {slot(shaders_skin_1bone_pos), slot(shaders_skin_1bone_pos), slot(shaders_skin_1bone), slot(shaders_skin_1bone)}};

// Vertex-shader pipeline: the view and projection reach the shaders only combined.
const REND_PIPELINE_SET kShaderPipeline = {
    {slot(vsrend_create), slot(vsrend_release), nullptr, slot(vsrend_set_pixel_shader), slot(vsrend_set_shader),
     slot(vsrend_set_world), nullptr, nullptr, slot(vsrend_set_world_view_proj), slot(vsrend_set_view_proj),
     slot(vsrend_set_bone_matrix), slot(vsrend_set_lights)},
    // one bone, position only, into the 32-byte (124-125) and 40-byte (126-127) layouts
    {slot(shaders_skin_1bone_pos32), slot(shaders_skin_1bone_pos32), slot(shaders_skin_1bone_pos40),
     slot(shaders_skin_1bone_pos40)}};
}  // namespace

const REND_PIPELINE_SET* rend_pipeline_set(int32_t kind) {
  if (kind == 1) return &kFixedFunction;
  if (kind == 2) return &kShaderPipeline;
  return nullptr;
}

void shaders_install_pipeline_setups(const REND_PIPELINE_FN setups[4]) { shaders_store_pipeline_setups(setups); }

REND_PIPELINE_FN rend_pipeline_table[kPipeSlotCount];
int32_t gPipelineKind = 0;

namespace {
void rend_pipeline_reserved() {}
}  // namespace

REND_PIPELINE_FN rend_pipeline_typed_slot(int32_t slot) {
  if (slot < 0 || slot >= kPipeSlotCount) return nullptr;
  REND_PIPELINE_FN fn = rend_pipeline_table[slot];
  return fn == rend_pipeline_reserved ? nullptr : fn;
}

void rend_clamp_texture_settings(int32_t adapter) { rend_clamp_texture_settings_to(rend_get_adapter_caps(adapter)); }

int32_t rend_choose_pipeline(const RendAdapterCaps& adapter) {
  return (adapter.vertexShaderVersion >= 0x100 && adapter.pixelShaderVersion >= 0x101) ? 2 : 1;
}

void rend_install_pipeline() { rend_install_pipeline_kind(rend_current_adapter_kind()); }

void rend_install_pipeline_kind(int32_t kind) {
  gPipelineKind = kind;
  if (kind == 1) {
    plat_debug_printf("Using T&L Pipeline.\r\n");
  } else if (kind == 2) {
    plat_debug_printf("Using Limited Vertex Shader Pipeline.\r\n");
  } else {
    plat_debug_printf("WARNING: Invalid Rendering Pipeline Set!\r\n");
    gPipelineKind = 0;
    return;
  }
  const REND_PIPELINE_SET* set = rend_pipeline_set(kind);
  for (int i = 0; i < kPipeSlotCount; ++i) {
    REND_PIPELINE_FN fn = (set && i < 12) ? set->slots[i] : nullptr;
    rend_pipeline_table[i] = fn ? fn : rend_pipeline_reserved;
  }
  if (set) shaders_install_pipeline_setups(set->shaderSetups);
}

