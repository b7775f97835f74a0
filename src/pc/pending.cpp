// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

// --- called by the settings file before the Direct3D back end lands ---
#include "core/platform/vyx/settings.h"

// placeholder until the Direct3D back end lands: an adapter with what a GL 3.3 device offers.
RendAdapterCaps rend_get_adapter_caps(int32_t) {
  PENDING_CALL();
  RendAdapterCaps caps;
  caps.mipLodBias = true;
  caps.mipPoint = caps.mipLinear = true;
  caps.magPoint = caps.magLinear = caps.magAnisotropic = true;
  caps.minPoint = caps.minLinear = caps.minAnisotropic = true;
  caps.vertexShaderVersion = 0x101;
  caps.pixelShaderVersion = 0x104;
  return caps;
}
// placeholder until the Direct3D back end lands
int32_t rend_current_adapter_kind() {
  PENDING_CALL();
  return 1;
}
namespace {
void rend_fixed_function_slot() { PENDING_CALL(); }
void rend_shader_pipeline_slot() { PENDING_CALL(); }
}  // namespace
// placeholder until the Direct3D back end lands: every slot of a set is one recording function.
const REND_PIPELINE_SET* rend_pipeline_set(int32_t kind) {
  PENDING_CALL();
  static REND_PIPELINE_SET sets[2];
  REND_PIPELINE_SET& set = sets[kind == 2 ? 1 : 0];
  REND_PIPELINE_FN fn = kind == 2 ? rend_shader_pipeline_slot : rend_fixed_function_slot;
  for (REND_PIPELINE_FN& slot : set.slots) slot = fn;
  for (REND_PIPELINE_FN& slot : set.shaderSetups) slot = fn;
  return &set;
}
// placeholder until the Direct3D back end lands
void shaders_install_pipeline_setups(const REND_PIPELINE_FN[4]) { PENDING_CALL(); }
