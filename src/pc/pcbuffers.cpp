// Vertex and index buffers on the current device, for the resource code that makes them from
// packed files and for the primitive code's dynamic buffers. Results are the device's own.
#include "host/d3d8.h"
#include "pc/pcrendutil.h"
#include "render/neighbours.h"

namespace {
// Null until an adapter is current and has its device, so the two creators test the result before
// use.
IDirect3DDevice8* device() { return gCurrentAdapter ? gCurrentAdapter->device : nullptr; }
}  // namespace

int32_t d3d_create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                 IDirect3DVertexBuffer8** out) {
  // The device is looked up anew on each call, so a buffer is made on whichever adapter is current
  // at that moment.
  IDirect3DDevice8* dev = device();
  if (!dev) {
    // Without a device the caller's pointer is cleared, so an old value there can't be mistaken
    // for a new buffer.
    if (out) *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  return dev->CreateVertexBuffer(length, usage, fvf, D3DPOOL(pool), out);
}

int32_t d3d_vertex_buffer_lock(IDirect3DVertexBuffer8* vb, uint32_t offset, uint32_t size, uint8_t** out,
                               uint32_t flags) {
  // A null buffer fails with D3DERR_INVALIDCALL and leaves *out unwritten, so check the result
  // before using the pointer.
  return vb ? vb->Lock(offset, size, out, flags) : D3DERR_INVALIDCALL;
}

int32_t d3d_vertex_buffer_unlock(IDirect3DVertexBuffer8* vb) { return vb ? vb->Unlock() : D3DERR_INVALIDCALL; }

void d3d_vertex_buffer_release(IDirect3DVertexBuffer8* vb) {
  // Gives up one reference. The pointer comes by value, so the caller's own copy still holds the
  // old address and must be cleared there.
  if (vb) vb->Release();
}

int32_t d3d_create_index_buffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                IDirect3DIndexBuffer8** out) {
  IDirect3DDevice8* dev = device();
  if (!dev) {
    if (out) *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  // Format and pool arrive as plain integers and are cast unchecked; an unfit value is left for
  // the device to refuse.
  return dev->CreateIndexBuffer(length, usage, D3DFORMAT(format), D3DPOOL(pool), out);
}

int32_t d3d_index_buffer_lock(IDirect3DIndexBuffer8* ib, uint32_t offset, uint32_t size, uint8_t** out,
                              uint32_t flags) {
  return ib ? ib->Lock(offset, size, out, flags) : D3DERR_INVALIDCALL;
}

int32_t d3d_index_buffer_unlock(IDirect3DIndexBuffer8* ib) { return ib ? ib->Unlock() : D3DERR_INVALIDCALL; }

void d3d_index_buffer_release(IDirect3DIndexBuffer8* ib) {
  if (ib) ib->Release();
}
