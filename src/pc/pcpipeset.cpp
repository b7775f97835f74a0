// The two pipelines' function sets, as the pipeline installer fills the renderer's slot table
// from them, and the installer's hand-off of the pipeline-dependent pre-draw routines.
#include "core/platform/vyx/settings.h"
#include "pc/pcshaders.h"
#include "pc/pcshadertables.h"
#include "pc/tnlrend.h"

namespace {
template <typename F>
REND_PIPELINE_FN slot(F fn) {
  return reinterpret_cast<REND_PIPELINE_FN>(fn);
}

// Fixed-function T&L: no bone matrices (skinning is done in software), no release work.
const REND_PIPELINE_SET kFixedFunction = {
    {slot(tnlrend_create), nullptr, slot(tnlrend_set_default_states), slot(tnlrend_set_pixel_shader),
     slot(tnlrend_set_shader), slot(tnlrend_set_world), slot(tnlrend_set_view), slot(tnlrend_set_proj),
     slot(tnlrend_set_world_view_proj), slot(tnlrend_set_view_proj), nullptr, slot(tnlrend_set_lights)},
    // one bone into the 44-byte layout: position only (124-125), position and normal (126-127)
    {slot(shaders_skin_1bone_pos), slot(shaders_skin_1bone_pos), slot(shaders_skin_1bone), slot(shaders_skin_1bone)}};

// Vertex-shader pipeline: the view and projection reach the shaders only combined, and the
// light constants are written by the shader types' own constant routines.
const REND_PIPELINE_SET kShaderPipeline = {
    {slot(vsrend_create), slot(vsrend_release), nullptr, slot(vsrend_set_pixel_shader), slot(vsrend_set_shader),
     slot(vsrend_set_world), nullptr, nullptr, slot(vsrend_set_world_view_proj), slot(vsrend_set_view_proj),
     slot(vsrend_set_bone_matrix), nullptr},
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
