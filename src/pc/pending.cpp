// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include <cstdarg>
#include <cstdio>

#include "core/pending.h"

#include "render/neighbours.h"

// placeholder until pcresource lands
void pcresource_create_texture(const uint32_t*, uint8_t*, IDirect3DTexture8**) { PENDING_CALL(); }
// placeholder until pcresource lands
void pcresource_create_vertex_buffer(const uint32_t*, uint8_t*, IDirect3DVertexBuffer8**, MeshVertexBuffer*) {
  PENDING_CALL();
}
// placeholder until pcresource lands
void pcresource_create_index_buffer(const uint32_t*, uint8_t*, IDirect3DIndexBuffer8**, MeshIndexBuffer*) {
  PENDING_CALL();
}
// placeholder until pcresource lands
void pcresource_release_vertex_buffer(MeshVertexBuffer*) { PENDING_CALL(); }
// placeholder until pcresource lands
void pcresource_release_index_buffer(MeshIndexBuffer*) { PENDING_CALL(); }
// placeholder until d3d8 lands
void d3d_index_buffer_release(IDirect3DIndexBuffer8*) { PENDING_CALL(); }
// placeholder until pcresource lands
void pcresource_release_texture(IDirect3DTexture8*) { PENDING_CALL(); }
// placeholder until the renderer lands
void rend_invalidate_texture_surface(IDirect3DTexture8*) { PENDING_CALL(); }
// placeholder until the renderer lands
void rend_invalidate_index_buffer() { PENDING_CALL(); }
// placeholder until d3d8 lands
int32_t d3d_create_vertex_buffer(uint32_t, uint32_t, uint32_t, uint32_t, IDirect3DVertexBuffer8**) {
  PENDING_CALL();
  return 0;
}
// placeholder until d3d8 lands
int32_t d3d_vertex_buffer_lock(IDirect3DVertexBuffer8*, uint32_t, uint32_t, uint8_t**, uint32_t) {
  PENDING_CALL();
  return 0;
}
// placeholder until d3d8 lands
int32_t d3d_vertex_buffer_unlock(IDirect3DVertexBuffer8*) { PENDING_CALL(); return 0; }
// placeholder until d3d8 lands
void d3d_vertex_buffer_release(IDirect3DVertexBuffer8*) { PENDING_CALL(); }
// placeholder until d3d8 lands
int32_t d3d_create_index_buffer(uint32_t, uint32_t, uint32_t, uint32_t, IDirect3DIndexBuffer8**) {
  PENDING_CALL();
  return 0;
}
// placeholder until d3d8 lands
int32_t d3d_index_buffer_lock(IDirect3DIndexBuffer8*, uint32_t, uint32_t, uint8_t**, uint32_t) {
  PENDING_CALL();
  return 0;
}
// placeholder until d3d8 lands
int32_t d3d_index_buffer_unlock(IDirect3DIndexBuffer8*) { PENDING_CALL(); return 0; }
#include "pc/binkmovie.h"
#include "pc/pcrend.h"
#include "pc/pcscreenfx.h"
#include "pc/pcshaders.h"
#include "host/win32.h"

// placeholder until the Direct3D back end lands
uint8_t gSkipRender = 0;
uint32_t gPresentCount = 0;
uint32_t gScreenWidthPixels = 640;
uint32_t gScreenHeightPixels = 480;
uint32_t gFramesBehind = 0;
float gGammaScale = 1.0f;
int32_t rend_init() {
  PENDING_CALL();
  return 0;
}
void rend_shutdown() { PENDING_CALL(); }
void rend_set_default_states() { PENDING_CALL(); }
uint8_t rend_check_device() {
  PENDING_CALL();
  return 1;
}
void rend_clear_viewport(uint32_t, uint32_t) { PENDING_CALL(); }
void rend_begin_scene() { PENDING_CALL(); }
// placeholder until the Direct3D back end lands
void rend_set_scene_flag(int32_t) { PENDING_CALL(); }
void rend_end_scene() { PENDING_CALL(); }
void rend_set_viewport(const uint32_t*) { PENDING_CALL(); }
void rend_set_z_enable_and_write(bool, bool) { PENDING_CALL(); }
void rend_present() { PENDING_CALL(); }
void rend_mark_frame_recorded() { PENDING_CALL(); }
void rend_save_front_buffer(const char*) { PENDING_CALL(); }
void* rend_get_device() {
  PENDING_CALL();
  return nullptr;
}
// Until the graphics log lands its text still reaches "d3d.log" and the debugger output. It
// records nothing, so that code which logs does not change what tests see of its calls.
void d3d_log_printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  host_log_append(text);
  OutputDebugString(text);
}


// placeholder until the screen effects lands
void pcscreenfx_flush_to_backbuffer() { PENDING_CALL(); }

// placeholder until the movie player lands
BinkMovie* binkMovieCreate() {
  PENDING_CALL();
  return nullptr;
}
void binkMovieInit(BinkMovie*, void*, void*) { PENDING_CALL(); }
void binkMovieUpdate(BinkMovie*) { PENDING_CALL(); }
void binkMovieDelete(BinkMovie*) { PENDING_CALL(); }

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

// --- called by the image-file textures before the Direct3D 8 stand-in lands ---
#include "host/d3dx8tex.h"

// placeholder until the Direct3D 8 stand-in lands: no device makes no texture.
int32_t d3dx_create_texture(IDirect3DDevice8*, const D3DXImage&, IDirect3DTexture8**) {
  PENDING_CALL();
  return kD3DXErrInvalidData;
}
// placeholder until the Direct3D 8 stand-in lands: the texture's Release.
void rend_release_texture(IDirect3DTexture8*) { PENDING_CALL(); }
