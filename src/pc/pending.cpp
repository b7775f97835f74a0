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
