// The packed-resource code's device entry points: textures are converted and made on the
// current device and released with the resource, vertex and index buffers go to the
// packed-buffer builders.
#include "host/d3d8.h"
#include "pc/pcpipes.h"
#include "pc/pcresourcevb.h"
#include "render/neighbours.h"

void pcresource_create_texture(const uint32_t descriptor[5], uint8_t* videoPart, uint32_t videoBytes,
                               IDirect3DTexture8** slot) {
  CreateTexture(descriptor, videoPart, videoBytes, slot);
}
void pcresource_create_vertex_buffer(const uint32_t descriptor[3], uint8_t* videoPart, IDirect3DVertexBuffer8** slot,
                                     MeshVertexBuffer* record) {
  pcresource_vb_create(descriptor, videoPart, slot, record);
}
void pcresource_create_index_buffer(const uint32_t descriptor[3], uint8_t* videoPart, IDirect3DIndexBuffer8** slot,
                                    MeshIndexBuffer* record) {
  pcresource_ib_create(descriptor, videoPart, slot, record);
}
void pcresource_release_texture(IDirect3DTexture8* texture) {
  if (texture) texture->Release();
}
void pcresource_release_vertex_buffer(MeshVertexBuffer* record) { pcresource_vb_release(record); }
void pcresource_release_index_buffer(MeshIndexBuffer* record) { pcresource_ib_release(record); }
