#pragma once
// Packed resources: ".xpr" files of textures, vertex buffers and index buffers ("YPR0"), or a
// single ".tga"/".bmp" image, turned into device objects by the Direct3D back end. A resource is
// registered with a descriptor that names its file, activated (synchronously or in stages over
// the asynchronous reader), counted by references and released with the last one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PCFILE;
class IDirect3DTexture8;
class IDirect3DVertexBuffer8;
class IDirect3DIndexBuffer8;

constexpr uint32_t XPR_MAGIC = 0x30525059u;  // "YPR0"
constexpr uint32_t XPR_HEADER_FIXED = 28;     // magic, two sizes, four counts
constexpr uint32_t XPR_TEXTURE_DESC = 20;
constexpr uint32_t XPR_BUFFER_DESC = 12;

// One vertex-buffer record of a mesh descriptor, filled by the back end.
struct MeshVertexBuffer {
  uint32_t vertexCount = 0;
  uint32_t skinWord = 0;      // cleared before each creation
  uint32_t format = 0;        // vertex format flags
  uint32_t savedFormat = 0;   // the format as loaded; bit 31 once the back end converted it
  uint32_t vertexSize = 0;
  IDirect3DVertexBuffer8* buffer = nullptr;
  uint32_t savedStride = 0;   // the stride as loaded, kept by the back end when it converts
};
struct MeshIndexBuffer {
  uint32_t indexCount = 0;
  IDirect3DIndexBuffer8* buffer = nullptr;
};

enum : uint32_t { RESOURCE_TEXTURE_SET = 0, RESOURCE_MESH = 1, RESOURCE_OTHER = 2 };

// The record that registers a resource. For bundles it is read from a "MATL" or "GEOM" body
// (resourceDescriptorFromBody); its materials stay in that body.
struct ResourceDescriptor {
  uint32_t type = RESOURCE_OTHER;
  std::string name;
  std::string fileName;
  // texture set
  uint32_t textureCount = 0;
  uint32_t materialCount = 0;
  const uint8_t* materials = nullptr;  // materialCount records of MATERIAL_SIZE bytes
  // The body the descriptor was read from: the material names' offsets count from its start.
  const uint8_t* body = nullptr;
  uint32_t bodySize = 0;
  // mesh
  std::vector<MeshVertexBuffer> vertexBuffers;
  std::vector<MeshIndexBuffer> indexBuffers;
};
constexpr uint32_t MATERIAL_SIZE = 76;
constexpr uint32_t MESH_VB_RECORD_SIZE = 24;
constexpr uint32_t MESH_IB_RECORD_SIZE = 8;

// Reads a descriptor from a chunk body (type, name, file name, then the texture-set or mesh part).
// Returns null on success, else why the body was refused.
const char* resourceDescriptorFromBody(const uint8_t* body, uint32_t size, ResourceDescriptor& out);

// The 28 bytes at the start of a packed-resource file.
struct XprHeader {
  uint32_t magic = 0, totalSize = 0, headerSize = 0;
  uint32_t textureCount = 0, vertexBufferCount = 0, indexBufferCount = 0, fourthCount = 0;
};
XprHeader xprDecodeHeader(const uint8_t* bytes);  // 28 bytes
extern const char* const kXprInvalid;  // "Invalid Enhanced Xbox Packed Resource (.xpr) file"
// Checks magic and sizes before anything is subtracted or allocated: header size at least 28,
// total size at least the header size and no larger than fileSize, and room in the system part
// for every descriptor. Returns null when the header is sound.
const char* xprCheckHeader(const XprHeader& h, uint64_t fileSize);

class CXBPackedResource {
 public:
  CXBPackedResource();
  ~CXBPackedResource();
  CXBPackedResource(const CXBPackedResource&) = delete;
  CXBPackedResource& operator=(const CXBPackedResource&) = delete;

  void clear();
  void free_buffers();
  void register_resource(ResourceDescriptor* descriptor);
  bool resman_activate_resource();
  bool async_activate_resource();
  bool async_update_CreateEnhancedResource();
  void load_and_reference(ResourceDescriptor* descriptor);
  bool release();
  void deactivate_resource();
  void reactivate_resource();
  bool abandon();
  // Drops the entry whatever its state and references: its device objects, its buffers and its
  // registration (the unload of the bin that holds its descriptor).
  void forget();

  // Loads a packed-resource file held in memory (the body of LoadEnhancedResource).
  void LoadEnhancedResourceFromMemory(const uint8_t* data, size_t size, const char* fileName);
  void LoadEnhancedResource(const char* fileName);
  void LoadSingleImage(const char* fileName);
  void CreateEnhancedResource();

  // header and counts as read
  XprHeader header;
  uint32_t objectCount = 0;
  uint32_t systemSize = 0;
  uint32_t videoSize = 0;
  uint8_t* systemBuffer = nullptr;
  uint8_t* videoBuffer = nullptr;
  void* tagTable = nullptr;
  uint32_t registered = 0;
  uint32_t active = 0;
  int32_t refCount = 0;
  uint32_t asynchronous = 0;
  uint32_t stage = 0;
  ResourceDescriptor* descriptor = nullptr;
  ResourceDescriptor* textureSet = nullptr;
  ResourceDescriptor* mesh = nullptr;
  uint32_t vertexBufferCount = 0;
  IDirect3DVertexBuffer8** vertexBuffers = nullptr;
  uint32_t indexBufferCount = 0;
  IDirect3DIndexBuffer8** indexBuffers = nullptr;
  uint32_t textureCount = 0;
  IDirect3DTexture8** textures = nullptr;

 private:
  void release_device_objects();
  bool takeHeader(const uint8_t* bytes, uint64_t fileSize);
  void createTextures(uint32_t& pos);
  void createBuffers(uint32_t& pos);
  uint8_t asyncHeader_[XPR_HEADER_FIXED] = {};
  uint32_t asyncFileSize_ = 0;
  bool deactivated_ = false;  // active at the last device loss; rebuilt at the reset
};

// How packed resources reach their files. The default goes through the synchronous file
// functions and the asynchronous reader; tests install their own (for instance over memory).
struct XprIo {
  // synchronous
  PCFILE* (*open)(const char* name, uint32_t mode);
  uint32_t (*read)(void* buffer, uint32_t length, PCFILE* file);
  void (*close)(PCFILE* file);
  uint32_t (*size)(const char* name);
  // asynchronous
  void (*asyncOpen)(const char* name);
  void (*asyncQueueRead)(void* destination, uint32_t length);
  void (*asyncClose)();
  bool (*asyncFileClosed)();
  bool (*asyncReadComplete)();
};
// Installs io (null restores the default).
void xpr_set_io(const XprIo* io);
// The size of a packed-resource file through the installed reader; 0 when it is missing.
uint32_t xpr_file_size(const char* name);

// The back end's side: device objects made from descriptors and the video part, released, and
// unbound from the renderer. The default is the Direct3D back end; tests install their own.
struct XprDevice {
  void (*createTexture)(const uint32_t descriptor[5], uint8_t* videoPart, uint32_t videoBytes, IDirect3DTexture8** slot);
  void (*createVertexBuffer)(const uint32_t descriptor[3], uint8_t* videoPart, IDirect3DVertexBuffer8** slot,
                             MeshVertexBuffer* record);
  void (*createIndexBuffer)(const uint32_t descriptor[3], uint8_t* videoPart, IDirect3DIndexBuffer8** slot,
                            MeshIndexBuffer* record);
  void (*releaseTexture)(IDirect3DTexture8* texture);
  void (*releaseVertexBuffer)(MeshVertexBuffer* record);
  void (*releaseIndexBuffer)(MeshIndexBuffer* record);
  void (*invalidateTexture)(IDirect3DTexture8* texture);
  void (*invalidateIndexBuffer)();
};
void xpr_set_device(const XprDevice* device);  // null restores the default

// The graphics start-up's name for emptying the resource table (resman_clear_all).
void resman_clear_all();
inline void xbresource_reset_table() { resman_clear_all(); }
