#pragma once
// What the bundle, packed-resource and resource-manager modules call of modules that are not in
// the tree yet: the loading screen, the model fix-up, the cutscene and particle registries, and
// the device objects of the Direct3D back end. Each is declared here with just the signature used; the recording
// placeholders stand in each owner's pending.cpp until the owner's own header replaces this one.
#include <cstdint>

#include "core/platform/asyncfile.h"     // the reader and the synchronous file functions
#include "core/platform/vyx/pcservices.h"  // textures from image files

class IDirect3DTexture8;
class IDirect3DVertexBuffer8;
class IDirect3DIndexBuffer8;
struct MeshVertexBuffer;
struct MeshIndexBuffer;

// Loading indicator (render/renderxbox) and the model fix-up after a load (render/xball).
#include "render/renderxbox.h"
#include "render/xball.h"  // the model fix-up after a load

// Cutscene descriptors and particle definitions belong to subsystems above the renderer (the
// cameras and the effects): the bundle loader hands those chunks to the registrars the game
// installs at start-up. A chunk without a registrar is loaded and kept, but registered nowhere.
// The world-space chunks of a model belong to the rooms and the collision system: a "RMDL"
// chunk (a room model's world data) and a "CDEF" chunk (a collision definition) each attach to
// the model chunk before them; when a bin goes, its models are forgotten there first.
struct MODEL;
struct ALL_CHUNK_REGISTRARS {
  // A CUTS chunk's body and size; answers the cutscene slot the models after it belong to, or -1
  // when the header was refused (they then belong to none).
  int32_t (*cutsceneRegister)(const uint8_t* header, uint32_t size);
  // A PSYS chunk's body, its size and its fix-up list (fixupCount little-endian slot offsets).
  void (*registerParticleSystemDef)(const uint8_t* body, uint32_t size, const uint8_t* fixups, uint32_t fixupCount);
  void (*roomModelRegister)(const MODEL* model, const uint8_t* body, uint32_t size) = nullptr;
  void (*collisionDefRegister)(const MODEL* model, const uint8_t* body, uint32_t size) = nullptr;
  void (*modelForget)(const MODEL* model) = nullptr;
};
constexpr uint32_t ALL_CHUNK_ROOM_MODEL = 0x4C444D52;      // "RMDL"
constexpr uint32_t ALL_CHUNK_COLLISION_DEF = 0x46454443;   // "CDEF"

void allSetChunkRegistrars(const ALL_CHUNK_REGISTRARS& registrars);

// Device objects of the Direct3D back end (pc).
void pcresource_create_texture(const uint32_t descriptor[5], uint8_t* videoPart, uint32_t videoBytes,
                               IDirect3DTexture8** slot);
void pcresource_create_vertex_buffer(const uint32_t descriptor[3], uint8_t* videoPart,
                                     IDirect3DVertexBuffer8** slot, MeshVertexBuffer* record);
void pcresource_create_index_buffer(const uint32_t descriptor[3], uint8_t* videoPart,
                                    IDirect3DIndexBuffer8** slot, MeshIndexBuffer* record);
void pcresource_release_vertex_buffer(MeshVertexBuffer* record);
void pcresource_release_index_buffer(MeshIndexBuffer* record);
void pcresource_release_texture(IDirect3DTexture8* texture);
void rend_invalidate_texture_surface(IDirect3DTexture8* texture);
void rend_invalidate_index_buffer();

// Vertex and index buffers of the device (host/d3d8): create, lock, unlock, release.
int32_t d3d_create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                 IDirect3DVertexBuffer8** out);
int32_t d3d_vertex_buffer_lock(IDirect3DVertexBuffer8* vb, uint32_t offset, uint32_t size, uint8_t** out,
                               uint32_t flags);
int32_t d3d_vertex_buffer_unlock(IDirect3DVertexBuffer8* vb);
void d3d_vertex_buffer_release(IDirect3DVertexBuffer8* vb);
int32_t d3d_create_index_buffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                IDirect3DIndexBuffer8** out);
int32_t d3d_index_buffer_lock(IDirect3DIndexBuffer8* ib, uint32_t offset, uint32_t size, uint8_t** out,
                              uint32_t flags);
int32_t d3d_index_buffer_unlock(IDirect3DIndexBuffer8* ib);
