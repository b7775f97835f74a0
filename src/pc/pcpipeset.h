#pragma once
// The rendering pipeline: its function slots, the two sets the back end offers, the choice of a
// set from the adapter's capabilities and its installation; and the settings' texture limits
// for an adapter.
#include <cstdint>

#include "core/platform/vyx/settings.h"

// Clamps the texture settings to what the adapter of that index offers.
void rend_clamp_texture_settings(int32_t adapter);
inline void pc_clamp_filter_settings(int32_t adapter) { rend_clamp_texture_settings(adapter); }

// 2 (vertex-shader pipeline) for vertex shaders 1.0 and pixel shaders 1.1 or later, else 1.
int32_t rend_choose_pipeline(const RendAdapterCaps& adapter);

// The pipeline's function slots, in this order; the last three are reserved and do nothing.
enum RendPipelineSlot {
  kPipeCreate, kPipeRelease, kPipeSetDefaultStates, kPipeSetPixelShader, kPipeSetShader,
  kPipeSetWorldMatrix, kPipeSetViewMatrix, kPipeSetProjMatrix, kPipeSetWorldViewProj,
  kPipeSetViewProj, kPipeSetBoneMatrix, kPipeSetLights, kPipeSlotCount = 15
};
using REND_PIPELINE_FN = void (*)();  // each slot is cast to its own type by its caller
// One pipeline's function set, offered by the Direct3D back end.
struct REND_PIPELINE_SET {
  REND_PIPELINE_FN slots[12];
  REND_PIPELINE_FN shaderSetups[4];  // pre-draw set-ups of the pipeline-dependent shader types
};
extern REND_PIPELINE_FN rend_pipeline_table[kPipeSlotCount];
// The function of a slot for a caller that casts it to the slot's own type: null where the slot
// is empty or holds the shared do-nothing function, which has no arguments and may not be called
// as one that has.
REND_PIPELINE_FN rend_pipeline_typed_slot(int32_t slot);
// The back end's set for a pipeline kind (1 fixed-function, 2 vertex shaders), null for any
// other; a null slot in a set is one that pipeline does nothing in.
const REND_PIPELINE_SET* rend_pipeline_set(int32_t kind);
// Hands a set's pre-draw routines to the shader library (the pipeline-dependent shader types).
void shaders_install_pipeline_setups(const REND_PIPELINE_FN setups[4]);
extern int32_t gPipelineKind;  // 0 none, 1 fixed-function T&L, 2 vertex-shader pipeline
void rend_install_pipeline();              // for the current adapter's kind
void rend_install_pipeline_kind(int32_t kind);

// The capabilities of the adapter of that index (all false for an index without an adapter),
// and the pipeline kind of the current adapter (0 without one).
RendAdapterCaps rend_get_adapter_caps(int32_t adapter);
int32_t rend_current_adapter_kind();
