#pragma once
// Vertex and index buffers from packed resources. Unskinned vertex buffers become device buffers
// in the layout the pipeline draws; skinned ones stay in system memory as SKIN_VERTEX records
// (kept beside the record, keyed by it, since the record's slots are 32-bit) for software
// skinning; every drawn skinned section gets a device output buffer in a SKIN_OUTPUT.
#include <cstdint>
#include <vector>

#include "pc/pcresource.h"
#include "render/xbresource.h"

class IDirect3DVertexBuffer8;
class IDirect3DIndexBuffer8;

// The system-memory side of a skinned vertex buffer.
struct SkinBuffer {
  SKIN_OUTPUT_DESC desc;
  std::vector<SKIN_VERTEX> vertices;
};
// The skinned data of a record, or null for an unskinned (or not yet made) one.
const SkinBuffer* pcresource_skin_buffer(const MeshVertexBuffer* vb);

// The builders behind the resource code's entry points (pcresource_create_vertex_buffer and the
// rest, which the resource activation and release call).
void pcresource_vb_create(const uint32_t desc[3], uint8_t* data, IDirect3DVertexBuffer8** out,
                                     MeshVertexBuffer* vb);
void pcresource_ib_create(const uint32_t desc[3], uint8_t* data, IDirect3DIndexBuffer8** out,
                                    MeshIndexBuffer* ib);
void pcresource_vb_release(MeshVertexBuffer* vb);
void pcresource_ib_release(MeshIndexBuffer* ib);

// One object's output buffers, one per drawn skinned section.
struct SKIN_OUTPUT {
  std::vector<IDirect3DVertexBuffer8*> buffers;
  std::vector<uint32_t> lastSkinned;
  std::vector<uint32_t> vertexCounts;
};
// A skinned section to make an output buffer for: its vertex buffer, first vertex and count.
struct SkinSection {
  MeshVertexBuffer* vb;
  uint32_t firstVertex;
  uint32_t vertexCount;
};
// Makes one output buffer per section, in order (the section's output index is its position),
// each filled once from the section's skinned vertices in the output layout. Null when there is
// no section or nothing could be made; a section whose buffer has no skinned data is a failed check.
SKIN_OUTPUT* pcresource_create_output_buffers(const std::vector<SkinSection>& sections);
void pcresource_free_output_vb(SKIN_OUTPUT* out);

struct SCENE_OBJECT;
struct MODEL;
// The output buffers of an object for a model: the model and the models linked after it, those
// of more than one bone only, every opaque then every transparent section of every level of
// detail of its level list, then of its shadow list. Each section's link takes the index of its
// buffer. Null when no section counts or nothing could be made.
SKIN_OUTPUT* pcresource_create_output_vb(SCENE_OBJECT* object, MODEL* model);

// Around a device reset. Before it: every object of every scene frees both outputs (pointers
// cleared). After it: every registered model is fixed up again, then every object with a model
// gets its outputs made again (a model of one bone or none gets none).
void pcresource_release_output_vbs();
void pcresource_refixup_models();
void pcresource_recreate_output_vbs();

// The index buffer helper of the device that the resource code releases with.
void d3d_index_buffer_release(IDirect3DIndexBuffer8* ib);
