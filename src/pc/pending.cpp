// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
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
void rend_invalidate_index_buffer() { PENDING_CALL(); }
#include "pc/binkmovie.h"
#include "pc/pcneeds.h"
#include "pc/pcscreenfx.h"
#include "pc/pcshaders.h"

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

// placeholder until the shader library lands
void shaders_init_state() { PENDING_CALL(); }
// placeholder until the shader library lands
void shaders_set_lshadow_texture(IDirect3DTexture8*) { PENDING_CALL(); }
// placeholder until the fixed-function pipeline lands
void ffp_reset_transforms() { PENDING_CALL(); }
// placeholder until the screen effects lands
void pcscreenfx_init() { PENDING_CALL(); }
// placeholder until the screen effects lands
void pcscreenfx_create_buffers() { PENDING_CALL(); }
// placeholder until the screen effects lands
void pcscreenfx_release_buffers() { PENDING_CALL(); }
// placeholder until the movie player lands
void rend_movie_clear_frame_textures() { PENDING_CALL(); }
// placeholder until the movie player lands
bool rend_movie_frame_exists() {
  PENDING_CALL();
  return false;
}
// placeholder until the movie player lands
void rend_release_movie_surface() { PENDING_CALL(); }
// placeholder until the movie player lands
void rend_create_movie_surface() { PENDING_CALL(); }
// placeholder until the packed vertex buffers lands
void pcresource_release_output_vbs() { PENDING_CALL(); }
// placeholder until the packed vertex buffers lands
void pcresource_release_skin_meshes() { PENDING_CALL(); }
// placeholder until the packed vertex buffers lands
void pcresource_refixup_models() { PENDING_CALL(); }
// placeholder until the packed vertex buffers lands
void pcresource_recreate_output_vbs() { PENDING_CALL(); }
// --- called by the settings file before the Direct3D back end lands ---
#include "core/platform/vyx/settings.h"

namespace {
void rend_fixed_function_slot() { PENDING_CALL(); }
void rend_shader_pipeline_slot() { PENDING_CALL(); }
}  // namespace
// placeholder until the pipelines land: every slot of a set is one recording function.
const REND_PIPELINE_SET* rend_pipeline_set(int32_t kind) {
  PENDING_CALL();
  static REND_PIPELINE_SET sets[2];
  REND_PIPELINE_SET& set = sets[kind == 2 ? 1 : 0];
  REND_PIPELINE_FN fn = kind == 2 ? rend_shader_pipeline_slot : rend_fixed_function_slot;
  for (REND_PIPELINE_FN& slot : set.slots) slot = fn;
  for (REND_PIPELINE_FN& slot : set.shaderSetups) slot = fn;
  return &set;
}
// placeholder until the shader library lands
void shaders_install_pipeline_setups(const REND_PIPELINE_FN[4]) { PENDING_CALL(); }

