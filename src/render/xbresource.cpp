// Packed resources: reading ".xpr" files and single images into device objects.
#include "render/xbresource.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/le.h"
#include "core/platform/vyx/plat.h"
#include "render/appresource.h"
#include "render/chunkfile.h"
#include "render/neighbours.h"

// Turns a packed resource into device textures, vertex buffers and index buffers, and releases or
// rebuilds them later. The data is a fixed header, a system part holding the object descriptors,
// and a video part holding the contents that they point into by offset. The blocking, in-memory
// and staged asynchronous loads all pass through takeHeader, which checks the sizes and allocates
// both parts, and then through CreateEnhancedResource. The video part is freed once the objects
// exist, while the system part stays, since reactivate_resource reads into it again. A
// ResourceDescriptor must be registered before any activation, because it supplies the file name
// and the mesh records that the buffers fill.
const char* const kXprInvalid = "Invalid Enhanced Xbox Packed Resource (.xpr) file";
static const char* const kXprSizes = "Packed resource (.xpr) header sizes do not fit the file";
static const char* const kXprObjectPastEnd = "Packed resource object data lies past the end of the file";
static const char* const kXprNoMemory = "Failed to allocate contiguous memory for resource file";

namespace {
const XprIo kDefaultIo = {plat_file_open,   plat_file_read, plat_file_close,      plat_file_size,
                          async_open,       async_queue_read, async_close,        async_is_file_closed,
                          async_is_read_complete};
// Packed loads reach files through this table and device objects through gDev, so both can be
// swapped. Single images call pc_load_texture_file directly instead.
const XprIo* gIo = &kDefaultIo;
const XprDevice kDefaultDevice = {pcresource_create_texture,       pcresource_create_vertex_buffer,
                                  pcresource_create_index_buffer,  pcresource_release_texture,
                                  pcresource_release_vertex_buffer, pcresource_release_index_buffer,
                                  rend_invalidate_texture_surface, rend_invalidate_index_buffer};
const XprDevice* gDev = &kDefaultDevice;

// Only the text from the last dot counts, in any letter case: "a.tga.XPR" is packed, while a name
// without a dot is not.
bool isPacked(const char* fileName) {
  const char* dot = std::strrchr(fileName, '.');
  return dot && strcasecmp(dot, ".xpr") == 0;
}

// Does no bounds check of its own. The descriptors lie inside the system part because
// xprCheckHeader has compared their total size with it.
void readDescriptor(const uint8_t* at, uint32_t* out, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i) out[i] = le::u32(at + 4 * i);
}
}  // namespace

// The table is kept by pointer, so it has to outlive its use; null goes back to the defaults. The
// same holds for xpr_set_device.
void xpr_set_io(const XprIo* io) { gIo = io ? io : &kDefaultIo; }
void xpr_set_device(const XprDevice* device) { gDev = device ? device : &kDefaultDevice; }

// Reads 28 bytes without a length, so the caller must have that many ready. Nothing is validated
// here; that is left to xprCheckHeader.
XprHeader xprDecodeHeader(const uint8_t* b) {
  XprHeader h;
  h.magic = le::u32(b);
  h.totalSize = le::u32(b + 4);
  h.headerSize = le::u32(b + 8);
  h.textureCount = le::u32(b + 12);
  h.vertexBufferCount = le::u32(b + 16);
  h.indexBufferCount = le::u32(b + 20);
  h.fourthCount = le::u32(b + 24);
  return h;
}

// Returns null when the header fits, otherwise the message to report. The size tests come before
// the descriptor test because they guarantee that headerSize minus the fixed part cannot wrap
// below zero.
const char* xprCheckHeader(const XprHeader& h, uint64_t fileSize) {
  if (h.magic != XPR_MAGIC) return kXprInvalid;
  if (h.headerSize < XPR_HEADER_FIXED || h.totalSize < h.headerSize || h.totalSize > fileSize) return kXprSizes;
  // Computed in 64 bits because the counts come straight from the file: in 32 bits, a count of
  // 0x80000000 times an even descriptor size would wrap to 0 and pass.
  uint64_t need = uint64_t(h.textureCount) * XPR_TEXTURE_DESC +
                  (uint64_t(h.vertexBufferCount) + h.indexBufferCount) * XPR_BUFFER_DESC;
  if (need > h.headerSize - XPR_HEADER_FIXED) return kXprSizes;
  return nullptr;
}

// Decodes the seven leading words of a body: the type, the name and file slots, then two count and
// table pairs whose meaning depends on the type. Returns null on success and a message on failure,
// when out may be partly filled. out.body points into the caller's bytes, so they must outlive the
// descriptor.
const char* resourceDescriptorFromBody(const uint8_t* body, uint32_t size, ResourceDescriptor& out) {
  static const char* const kBad = "Bad resource descriptor";
  if (size < 28) return kBad;
  out.type = le::u32(body);
  out.body = body;
  out.bodySize = size;
  const char* name;
  const char* file;
  if (!chunkSlotText(body, size, 4, name) || !chunkSlotText(body, size, 8, file)) return kBad;
  out.name = name;
  out.fileName = file;
  if (out.type == RESOURCE_TEXTURE_SET) {
    out.textureCount = le::u32(body + 12);
    out.materialCount = le::u32(body + 20);
    out.materials = out.materialCount
                        ? chunkSlotSpan(body, size, 24, uint64_t(out.materialCount) * MATERIAL_SIZE)
                        : nullptr;
    if (out.materialCount && !out.materials) return kBad;
  } else if (out.type == RESOURCE_MESH) {
    uint32_t vbs = le::u32(body + 12), ibs = le::u32(body + 20);
    const uint8_t* v = vbs ? chunkSlotSpan(body, size, 16, uint64_t(vbs) * MESH_VB_RECORD_SIZE) : nullptr;
    const uint8_t* i = ibs ? chunkSlotSpan(body, size, 24, uint64_t(ibs) * MESH_IB_RECORD_SIZE) : nullptr;
    // A table is looked up only for a non-zero count, so a null pointer is an error only when
    // there should be records behind it.
    if ((vbs && !v) || (ibs && !i)) return kBad;
    // The records are decoded into vectors owned by the descriptor, so later changes to a format
    // or stride, as in deactivate_resource, do not touch the body.
    out.vertexBuffers.resize(vbs);
    for (uint32_t k = 0; k < vbs; ++k) {
      const uint8_t* r = v + k * MESH_VB_RECORD_SIZE;
      out.vertexBuffers[k] = {le::u32(r), le::u32(r + 4), le::u32(r + 8), le::u32(r + 12), le::u32(r + 16),
                              nullptr};
    }
    out.indexBuffers.resize(ibs);
    for (uint32_t k = 0; k < ibs; ++k) out.indexBuffers[k] = {le::u32(i + k * MESH_IB_RECORD_SIZE), nullptr};
  }
  return nullptr;
}

// clear() deletes the three object arrays before nulling them and does not touch the two data
// blocks, so all five pointers must already be null through their default member values.
CXBPackedResource::CXBPackedResource() { clear(); }
// Frees host memory only. Device objects are released by release() or forget(), which have to run
// before this.
CXBPackedResource::~CXBPackedResource() {
  free_buffers();
  delete[] textures;
  delete[] vertexBuffers;
  delete[] indexBuffers;
}

// Leaves systemBuffer and videoBuffer alone, so a caller that drops the entry runs free_buffers()
// first. It also forgets the mesh and the counts, which release_device_objects() needs, so that
// call must come earlier still.
void CXBPackedResource::clear() {
  registered = active = 0;
  refCount = 0;
  asynchronous = stage = 0;
  descriptor = textureSet = nullptr;
  mesh = nullptr;
  header = XprHeader{};
  delete[] textures;
  delete[] vertexBuffers;
  delete[] indexBuffers;
  textures = nullptr;
  vertexBuffers = nullptr;
  indexBuffers = nullptr;
  textureCount = vertexBufferCount = indexBufferCount = 0;
  systemSize = videoSize = 0;
  deactivated_ = false;
}

void CXBPackedResource::free_buffers() {
  std::free(systemBuffer);
  std::free(videoBuffer);
  systemBuffer = videoBuffer = nullptr;
  objectCount = 0;
  tagTable = nullptr;
}

// Keeps the pointer, so the descriptor must outlive the registration. Later code tests textureSet
// and mesh to decide which counts to compare; a descriptor of the third type sets neither.
void CXBPackedResource::register_resource(ResourceDescriptor* d) {
  if (d->type == RESOURCE_TEXTURE_SET) textureSet = d;
  else if (d->type == RESOURCE_MESH) mesh = d;
  else ASSERT(d->type == RESOURCE_OTHER, "CXBPackedResource::register_resource() - Unknown resource type");
  descriptor = d;
  registered = 1;
  active = 0;
}

// True means that this call ran a loader; an entry that is already active gives false and is left
// as it is.
bool CXBPackedResource::resman_activate_resource() {
  if (!ASSERT(registered, "resman_activate_resource() - trying to activate an invalid resource")) return false;
  if (active) return false;
  asynchronous = 0;
  const char* file = descriptor->fileName.c_str();
  if (isPacked(file)) LoadEnhancedResource(file);
  else LoadSingleImage(file);
  active = 1;
  return true;
}

// Checks the counts against the header's sizes and allocates both parts.
bool CXBPackedResource::takeHeader(const uint8_t* bytes, uint64_t fileSize) {
  header = xprDecodeHeader(bytes);
  if (!ASSERT(header.magic == XPR_MAGIC, "%s", kXprInvalid)) return false;
  const char* why = xprCheckHeader(header, fileSize);
  if (!ASSERT(why == nullptr, "%s", why)) return false;
  // headerSize includes the fixed header, so that is taken off. With 28 fixed bytes, headerSize
  // 2048 and totalSize 10240 give 2020 bytes of system data and 8192 of video data.
  systemSize = header.headerSize - XPR_HEADER_FIXED;
  videoSize = header.totalSize - header.headerSize;
  free_buffers();
  // An empty part still gets one byte, so that a null pointer can only mean a failed allocation.
  systemBuffer = static_cast<uint8_t*>(std::malloc(systemSize ? systemSize : 1));
  videoBuffer = static_cast<uint8_t*>(std::malloc(videoSize ? videoSize : 1));
  return ASSERT(videoBuffer != nullptr, "%s", kXprNoMemory) != 0;
}

uint32_t xpr_file_size(const char* name) { return name ? gIo->size(name) : 0; }

void CXBPackedResource::LoadEnhancedResource(const char* fileName) {
  uint32_t fileSize = gIo->size(fileName);
  PCFILE* f = gIo->open(fileName, 0x80000000u);
  uint8_t bytes[XPR_HEADER_FIXED];
  // The reads run straight through the file with no seeking, so their order is the file layout: 12
  // bytes with the magic and both sizes, 16 with the counts, then the system part and the video
  // part.
  gIo->read(bytes, 12, f);
  if (!ASSERT(le::u32(bytes) == XPR_MAGIC, "%s", kXprInvalid)) return gIo->close(f);
  gIo->read(bytes + 12, 16, f);
  if (!takeHeader(bytes, fileSize)) return gIo->close(f);
  if (systemSize) gIo->read(systemBuffer, systemSize, f);
  if (videoSize) gIo->read(videoBuffer, videoSize, f);
  gIo->close(f);
  tagTable = nullptr;
  CreateEnhancedResource();
}

void CXBPackedResource::LoadEnhancedResourceFromMemory(const uint8_t* data, size_t size, const char*) {
  // The size test comes first, so the magic is never read from a block too short to hold a header.
  if (!ASSERT(size >= XPR_HEADER_FIXED && le::u32(data) == XPR_MAGIC, "%s", kXprInvalid)) return;
  if (!takeHeader(data, size)) return;
  // Both parts are copied out, so the caller's block is not needed after the call.
  if (systemSize) std::memcpy(systemBuffer, data + XPR_HEADER_FIXED, systemSize);
  if (videoSize) std::memcpy(videoBuffer, data + header.headerSize, videoSize);
  tagTable = nullptr;
  CreateEnhancedResource();
}

// pos is the running offset into the system part. It comes back pointing past the texture
// descriptors, which is where createBuffers goes on with vertex and then index buffers.
void CXBPackedResource::createTextures(uint32_t& pos) {
  delete[] textures;
  textureCount = header.textureCount;
  // The entries start null, so release_device_objects() can skip those for which no texture was
  // made.
  textures = new IDirect3DTexture8*[textureCount ? textureCount : 1]();
  for (uint32_t i = 0; i < textureCount; ++i, pos += XPR_TEXTURE_DESC) {
    uint32_t d[5];
    readDescriptor(systemBuffer + pos, d, 5);
    // d[1] is the offset of the texture's data in the video part. Its extent is not worked out
    // here, so videoSize is handed on with it.
    if (!ASSERT(d[1] <= videoSize, "%s", kXprObjectPastEnd)) return;
    gDev->createTexture(d, videoBuffer, videoSize, &textures[i]);
  }
}

void CXBPackedResource::createBuffers(uint32_t& pos) {
  uint32_t vbs = header.vertexBufferCount, ibs = header.indexBufferCount;
  // Every device buffer fills a record of the mesh descriptor, so the counts must agree.
  ASSERT(mesh ? mesh->vertexBuffers.size() == vbs : vbs == 0, "CreateEnhancedResource - Vertex Buffer count mis-match");
  // The array is made only when there is none. CreateEnhancedResource nulls it first to get a
  // fresh one, whereas reactivate_resource keeps the existing array and has its entries filled
  // again.
  if (!vertexBuffers) vertexBuffers = new IDirect3DVertexBuffer8*[vbs ? vbs : 1]();
  vertexBufferCount = vbs;
  for (uint32_t i = 0; i < vbs; ++i, pos += XPR_BUFFER_DESC) {
    uint32_t d[3];
    readDescriptor(systemBuffer + pos, d, 3);
    MeshVertexBuffer& r = mesh->vertexBuffers[i];
    r.skinWord = 0;
    // The top bit of the format is not part of the layout and is masked off before the size
    // lookup. For example, 100 vertices of 32 bytes at offset 4096 need a video part of at least
    // 7296 bytes.
    uint64_t bytes = uint64_t(r.vertexCount) * vertex_size_from_format(r.format & 0x7FFFFFFF);
    if (!ASSERT(uint64_t(d[1]) + bytes <= videoSize, "%s", kXprObjectPastEnd)) return;
    gDev->createVertexBuffer(d, videoBuffer, &vertexBuffers[i], &r);
  }
  ASSERT(mesh ? mesh->indexBuffers.size() == ibs : ibs == 0, "CreateEnhancedResource - Index Buffer count mis-match");
  if (!indexBuffers) indexBuffers = new IDirect3DIndexBuffer8*[ibs ? ibs : 1]();
  indexBufferCount = ibs;
  for (uint32_t i = 0; i < ibs; ++i, pos += XPR_BUFFER_DESC) {
    uint32_t d[3];
    readDescriptor(systemBuffer + pos, d, 3);
    MeshIndexBuffer& r = mesh->indexBuffers[i];
    // Indices take two bytes each, so 300 of them need 600 bytes from the offset on.
    if (!ASSERT(uint64_t(d[1]) + uint64_t(r.indexCount) * 2 <= videoSize, "%s", kXprObjectPastEnd)) return;
    gDev->createIndexBuffer(d, videoBuffer, &indexBuffers[i], &r);
  }
}

// Expects both parts to be filled. Textures must come before buffers because pos carries on from
// one to the other.
void CXBPackedResource::CreateEnhancedResource() {
  uint32_t pos = 0;
  if (textureSet)
    ASSERT(textureSet->textureCount == header.textureCount, "CreateEnhancedResource - Texture count mis-match");
  createTextures(pos);
  delete[] vertexBuffers;
  delete[] indexBuffers;
  vertexBuffers = nullptr;
  indexBuffers = nullptr;
  createBuffers(pos);
  // Freed as soon as the create calls have returned, so no device object may depend on this memory
  // afterwards. The system part is kept, as reactivate_resource requires it.
  std::free(videoBuffer);
  videoBuffer = nullptr;
  objectCount = textureCount + vertexBufferCount + indexBufferCount;
}

void CXBPackedResource::LoadSingleImage(const char* fileName) {
  const char* dot = std::strrchr(fileName, '.');
  if (!ASSERT(dot != nullptr, "File must have an extension!")) return;
  if (!ASSERT(strcasecmp(dot, ".tga") == 0 || strcasecmp(dot, ".bmp") == 0, "Unknown file type!")) return;
  header.textureCount = 1;
  header.vertexBufferCount = header.indexBufferCount = 0;
  objectCount = 1;
  free_buffers();
  // free_buffers() has just set the count to 0, so it is set again here.
  objectCount = 1;
  delete[] textures;
  textures = new IDirect3DTexture8*[1]();
  textureCount = 1;
  // A negative result means failure and leaves the entry without a texture array, with a texture
  // count of 0.
  if (pc_load_texture_file(fileName, &textures[0]) < 0) {
    delete[] textures;
    textures = nullptr;
    textureCount = 0;
  }
}

// register_resource() resets active, so the activation that follows does load. The count is set to
// 1 rather than raised, which makes this the first reference and not a further one.
void CXBPackedResource::load_and_reference(ResourceDescriptor* d) {
  register_resource(d);
  resman_activate_resource();
  refCount = 1;
}

// Must run before clear(), while the mesh and the counts are still known. Buffers are released
// through the mesh records, and each loop stops at the smaller of the two counts in case they
// disagree.
void CXBPackedResource::release_device_objects() {
  for (uint32_t i = 0; textures && i < textureCount; ++i) {
    if (!textures[i]) continue;
    gDev->releaseTexture(textures[i]);
    gDev->invalidateTexture(textures[i]);
  }
  gDev->invalidateIndexBuffer();
  delete[] textures;
  textures = nullptr;
  if (mesh) {
    for (uint32_t i = 0; i < vertexBufferCount && i < mesh->vertexBuffers.size(); ++i)
      gDev->releaseVertexBuffer(&mesh->vertexBuffers[i]);
    for (uint32_t i = 0; i < indexBufferCount && i < mesh->indexBuffers.size(); ++i)
      gDev->releaseIndexBuffer(&mesh->indexBuffers[i]);
  }
  delete[] vertexBuffers;
  delete[] indexBuffers;
  vertexBuffers = nullptr;
  indexBuffers = nullptr;
}

// Drops the entry whatever its reference count is, unlike release(). An unregistered entry is left
// alone.
void CXBPackedResource::forget() {
  if (!registered) return;
  if (active) release_device_objects();
  free_buffers();
  clear();
}

// Returns true only when the last reference goes: a count of 2 becomes 1 and gives false, the next
// call frees everything and gives true. The entry must then be registered again before use.
bool CXBPackedResource::release() {
  if (!ASSERT(registered && active, "Attempting to free a resource that is in-active")) return false;
  if (!ASSERT(refCount > 0, "Resource reference count is zero on release")) return false;
  if (--refCount > 0) return false;
  release_device_objects();
  free_buffers();
  clear();
  return true;
}

// Gives up only the vertex and index buffers. The textures, the arrays, the system part and the
// registration stay, and reactivate_resource relies on all of them.
void CXBPackedResource::deactivate_resource() {
  // Only device objects that exist are released; a single image has nothing but its texture.
  if (!active || !descriptor || !isPacked(descriptor->fileName.c_str())) return;
  gDev->invalidateIndexBuffer();
  if (mesh) {
    for (uint32_t i = 0; i < vertexBufferCount && i < mesh->vertexBuffers.size(); ++i) {
      MeshVertexBuffer& r = mesh->vertexBuffers[i];
      gDev->releaseVertexBuffer(&r);
      // The top bit marks a record that has a saved format. Putting it back, for example
      // 0x80000142 as 0x142, makes the record describe the file's vertex data again, which
      // createBuffers needs to work out the size.
      if (r.savedFormat & 0x80000000u) {
        r.format = r.savedFormat & 0x7FFFFFFFu;
        // The stride as loaded: the format's table size counts none of the animated-light
        // words, so an animated-light buffer would come back 16 bytes short per vertex.
        r.vertexSize = r.savedStride ? r.savedStride : vertex_size_from_format(r.format);
      }
    }
    for (uint32_t i = 0; i < indexBufferCount && i < mesh->indexBuffers.size(); ++i)
      gDev->releaseIndexBuffer(&mesh->indexBuffers[i]);
  }
  active = 0;
  deactivated_ = true;
}

// Reads the file again and rebuilds only the buffers that deactivate_resource released.
void CXBPackedResource::reactivate_resource() {
  if (!ASSERT(registered, "resman_activate_resource() - trying to activate an invalid resource")) return;
  // Entries that were not active at the loss (pending ones, single images) have nothing to rebuild.
  if (!deactivated_) return;
  deactivated_ = false;
  const char* file = descriptor->fileName.c_str();
  uint32_t fileSize = gIo->size(file);
  PCFILE* f = gIo->open(file, 0x80000000u);
  uint8_t bytes[XPR_HEADER_FIXED];
  gIo->read(bytes, 12, f);
  if (!ASSERT(le::u32(bytes) == XPR_MAGIC, "%s", kXprInvalid)) return gIo->close(f);
  gIo->read(bytes + 12, 16, f);
  XprHeader h = xprDecodeHeader(bytes);
  const char* why = xprCheckHeader(h, fileSize);
  if (!ASSERT(why == nullptr, "%s", why)) return gIo->close(f);
  // The existing system block is reused without growing it, so a file whose system part now has
  // another size must be refused before the read below writes into it.
  if (!ASSERT(h.headerSize - XPR_HEADER_FIXED == systemSize, "reactivate_resource(%s): system memory size mismatch!", file))
    return gIo->close(f);
  if (!ASSERT(systemBuffer != nullptr, "reactivate_resource(%s): system memory data is NULL!", file))
    return gIo->close(f);
  header = h;
  videoSize = h.totalSize - h.headerSize;
  std::free(videoBuffer);
  videoBuffer = static_cast<uint8_t*>(std::malloc(videoSize ? videoSize : 1));
  if (!ASSERT(videoBuffer != nullptr, "%s", kXprNoMemory)) return gIo->close(f);
  if (systemSize) gIo->read(systemBuffer, systemSize, f);
  if (videoSize) gIo->read(videoBuffer, videoSize, f);
  gIo->close(f);
  if (textureSet)
    ASSERT(textureSet->textureCount == h.textureCount, "CreateEnhancedResource - Texture count mis-match");
  ASSERT(textures != nullptr, "reactivate_resource(): NULL texture surface array!");
  ASSERT(textureCount == h.textureCount, "reactivate_resource(): texture count mismatch!");
  // The textures were kept, so their descriptors are skipped and creation starts at the first
  // vertex buffer descriptor.
  uint32_t pos = h.textureCount * XPR_TEXTURE_DESC;
  ASSERT(mesh ? mesh->vertexBuffers.size() == h.vertexBufferCount : h.vertexBufferCount == 0,
         "CreateEnhancedResource - Vertex Buffer count mis-match");
  ASSERT(vertexBuffers != nullptr, "reactivate_resource(): NULL vertex buffer array!");
  ASSERT(vertexBufferCount == h.vertexBufferCount, "reactivate_resource(): vertex buffer count mismatch!");
  ASSERT(mesh ? mesh->indexBuffers.size() == h.indexBufferCount : h.indexBufferCount == 0,
         "CreateEnhancedResource - Index Buffer count mis-match");
  ASSERT(indexBuffers != nullptr, "reactivate_resource(): NULL index buffer array!");
  ASSERT(indexBufferCount == h.indexBufferCount, "reactivate_resource(): index buffer count mismatch!");
  createBuffers(pos);
  std::free(videoBuffer);
  videoBuffer = nullptr;
  active = 1;
}

// For a packed file, true means only that loading has begun; async_update_CreateEnhancedResource()
// must then be called until it returns true. A single image is loaded in full before this returns.
bool CXBPackedResource::async_activate_resource() {
  if (!ASSERT(registered, "async_activate_resource() - trying to activate an invalid resource")) return false;
  if (active) return false;
  asynchronous = 1;
  stage = 1;
  const char* file = descriptor->fileName.c_str();
  if (!isPacked(file)) {
    LoadSingleImage(file);
    stage = 0;
    active = 1;
    return true;
  }
  async_update_CreateEnhancedResource();
  return true;
}

// Advances at most one stage per call and never waits. True means there is nothing left to do,
// after a failed check as well as after success, so active tells the two apart.
bool CXBPackedResource::async_update_CreateEnhancedResource() {
  switch (stage) {
    case 0: return true;
    case 1:
      // The call names no file because there is one asynchronous file at a time; the load holds
      // here until the previous one is closed.
      if (!gIo->asyncFileClosed()) return false;
      asyncFileSize_ = gIo->size(descriptor->fileName.c_str());
      gIo->asyncOpen(descriptor->fileName.c_str());
      gIo->asyncQueueRead(asyncHeader_, 12);
      stage = 2;
      return false;
    case 2:
      if (!gIo->asyncReadComplete()) return false;
      if (!ASSERT(le::u32(asyncHeader_) == XPR_MAGIC, "ASYNC - Invalid Enhanced Xbox Packed Resource (.xpr) file")) {
        gIo->asyncClose();
        stage = 0;
        return true;
      }
      // Queued reads carry no position and continue where the last one ended, so each stage waits
      // for its read before queueing the next.
      gIo->asyncQueueRead(asyncHeader_ + 12, 16);
      stage = 3;
      return false;
    case 3:
      if (!gIo->asyncReadComplete()) return false;
      if (!takeHeader(asyncHeader_, asyncFileSize_)) {
        gIo->asyncClose();
        stage = 0;
        return true;
      }
      if (!ASSERT(videoBuffer != nullptr, "ASYNC - Failed to allocate contiguous memory for resource file")) return true;
      if (systemSize) gIo->asyncQueueRead(systemBuffer, systemSize);
      stage = 4;
      return false;
    case 4:
      // An empty system part queued no read, so there is nothing to wait for. Stage 5 treats an
      // empty video part the same way.
      if (systemSize && !gIo->asyncReadComplete()) return false;
      if (videoSize) gIo->asyncQueueRead(videoBuffer, videoSize);
      stage = 5;
      return false;
    case 5:
      if (videoSize && !gIo->asyncReadComplete()) return false;
      gIo->asyncClose();
      tagTable = nullptr;
      // Device objects are all created within this one call, and active is set only afterwards, so
      // a half-loaded entry is never marked active.
      CreateEnhancedResource();
      active = 1;
      stage = 0;
      return true;
    default:
      ASSERT(false, "async_update_CreateEnhancedResource() - unknown creation stage");
      return false;
  }
}

// Applies only to a registered entry that was loaded asynchronously and has no references;
// anything else gives false and stays unchanged.
bool CXBPackedResource::abandon() {
  if (!registered || refCount != 0 || !asynchronous) return false;
  if (active) {
    delete[] textures;
    delete[] vertexBuffers;
    delete[] indexBuffers;
    textures = nullptr;
    vertexBuffers = nullptr;
    indexBuffers = nullptr;
  }
  free_buffers();
  clear();
  return true;
}
