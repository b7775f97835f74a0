#pragma once
// The resource manager: one fixed table of 400 packed resources found by descriptor name; the
// named texture resources of the back end; and the small dynamic vertex buffers that the
// immediate-mode drawers lock and fill each frame, with the vertex-size rule of the program's
// vertex format flags and the set-up of a section's draw part from such a buffer.
#include <cstdint>

#include "render/xbresource.h"

constexpr uint32_t RESMAN_ENTRIES = 400;

extern CXBPackedResource gResources[RESMAN_ENTRIES];

void resman_clear_all();
int32_t resman_find_free(uint32_t type);
CXBPackedResource* resman_register_resource(ResourceDescriptor* descriptor);
CXBPackedResource* resman_get_resource(const char* name);
void resman_activate_all();
void resman_release_unreferenced();
CXBPackedResource* resman_find_pending();
void resman_deactivate_all();
void resman_reactivate_all();
void resman_abandon_all();
// The back end's names for the device-reset pair: deactivate_resource and reactivate_resource on
// every registered entry.
void xbresource_release_device_objects();
void xbresource_restore_device_objects();

class Texture_Palette {
 public:
  Texture_Palette();
  ~Texture_Palette();
  void load_resource(const char* name, const char* fileName);
  int32_t release_resource();

  ResourceDescriptor descriptor;  // type 2, name and file name
  CXBPackedResource resource;
};

struct MATERIAL;

struct VERTEX_BUFFER {
  uint32_t vertexCount = 0;
  uint32_t zero = 0;
  uint32_t format = 0;
  uint32_t stride = 0;
  uint32_t vertexSize = 0;
  IDirect3DVertexBuffer8* buffer = nullptr;
  uint32_t locked = 0;
  uint8_t* lockPtr = nullptr;
  uint32_t writeCount = 0;
  uint8_t* writePtr = nullptr;
};

// An index-buffer record: 16-bit indices.
struct INDEX_BUFFER {
  uint32_t indexCount = 0;
  IDirect3DIndexBuffer8* buffer = nullptr;
};

constexpr uint32_t FORMAT_IMMEDIATE = 0x143;  // position, normal, colour, two texture pairs

uint32_t vertex_size_from_format(uint32_t format);
void setup_dynamic_VB(VERTEX_BUFFER* vb, uint32_t vertexCount, uint32_t format);
void create_dynamic_VB(VERTEX_BUFFER* vb);
void release_VB(VERTEX_BUFFER* vb);
uint8_t* lock_VB(VERTEX_BUFFER* vb);
void unlock_VB(VERTEX_BUFFER* vb);
void create_VB(VERTEX_BUFFER* vb);
void create_IB(INDEX_BUFFER* ib);
void fill_VB(VERTEX_BUFFER* vb, const void* source);
void fill_IB(INDEX_BUFFER* ib, const void* source);

// The device calls behind the buffer records. The default is the Direct3D device; tests install
// their own. Results are HRESULT-like: negative on failure.
struct BufferDevice {
  int32_t (*createVertexBuffer)(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                IDirect3DVertexBuffer8** out);
  int32_t (*lockVertexBuffer)(IDirect3DVertexBuffer8* vb, uint32_t offset, uint32_t size, uint8_t** out,
                              uint32_t flags);
  int32_t (*unlockVertexBuffer)(IDirect3DVertexBuffer8* vb);
  void (*releaseVertexBuffer)(IDirect3DVertexBuffer8* vb);
  int32_t (*createIndexBuffer)(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                               IDirect3DIndexBuffer8** out);
  int32_t (*lockIndexBuffer)(IDirect3DIndexBuffer8* ib, uint32_t offset, uint32_t size, uint8_t** out,
                             uint32_t flags);
  int32_t (*unlockIndexBuffer)(IDirect3DIndexBuffer8* ib);
};
void resource_set_buffer_device(const BufferDevice* device);  // null restores the default

// The draw part of a section (the 56 bytes from its vertex stream on), as the renderer draws it.
struct SECTION_DRAW {
  const VERTEX_BUFFER* vertexStream = nullptr;
  const INDEX_BUFFER* indexBuffer = nullptr;
  const char* material = nullptr;  // the back end's static material of that name
  int32_t shaderId = 0;
  uint32_t shaderDescriptor[2] = {0, 0};
  uint32_t start = 0;
  uint32_t vertexCount = 0;
  uint32_t spare[2] = {0, 0};
  uint32_t primitiveType = 0;
  uint32_t spare2 = 0;
  uint32_t primitiveCount = 0;
  uint32_t drawFlags = 0;
};

void vb_section_setup_shadow(SECTION_DRAW* part, const VERTEX_BUFFER* vb);
void vb_section_setup_quads(SECTION_DRAW* part, const VERTEX_BUFFER* vb);
void vb_section_setup_lines(SECTION_DRAW* part, const VERTEX_BUFFER* vb);
void vb_section_setup_line_shadow(SECTION_DRAW* part, const VERTEX_BUFFER* vb);
