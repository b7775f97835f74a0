// The resource table, named texture resources and the dynamic vertex buffers.
#include "render/appresource.h"

#include <cstring>

#include "core/platform/vyx/plat.h"
#include "render/neighbours.h"

// Keeps a fixed table of packed resources that are found by name, and wraps the device's vertex
// and index buffers in small records. A resource is registered into a slot, activated later, and
// from then on can be fetched with a reference counted; active entries whose count is zero are
// destroyed in a separate sweep. Buffer calls go through a replaceable table of device functions.
// A dynamic buffer is set up once, then locked, written and unlocked, and its write count finally
// sizes the section that draws it.
CXBPackedResource gResources[RESMAN_ENTRIES];

namespace {
const BufferDevice kDefaultBufferDevice = {d3d_create_vertex_buffer, d3d_vertex_buffer_lock, d3d_vertex_buffer_unlock,
                                           d3d_vertex_buffer_release, d3d_create_index_buffer, d3d_index_buffer_lock,
                                           d3d_index_buffer_unlock};
const BufferDevice* gVbDev = &kDefaultBufferDevice;
}  // namespace

void resource_set_buffer_device(const BufferDevice* device) {
  gVbDev = device ? device : &kDefaultBufferDevice;
}

void resman_clear_all() {
  for (auto& r : gResources) r.clear();
}

// The type is checked but does not steer the search: types share the one table. A full table and
// an invalid type both give -1.
int32_t resman_find_free(uint32_t type) {
  if (!ASSERT(type <= RESOURCE_MESH, "resman_find_free() - invalid resource type specified")) return -1;
  for (uint32_t i = 0; i < RESMAN_ENTRIES; ++i)
    if (!gResources[i].registered) return int32_t(i);
  return -1;
}

CXBPackedResource* resman_register_resource(ResourceDescriptor* d) {
  if (!ASSERT(d->type <= RESOURCE_MESH, "resman_register_resource() - invalid resource type specified"))
    return nullptr;
  for (auto& r : gResources) {
    if (!r.registered || r.descriptor->name != d->name) continue;
    // Registering again replaces the descriptor; the entry loads anew at its next activation.
    // Its device objects from the earlier activation go first so that none is lost.
    if (r.active) {
      // The count is set to 1 so that this single release is the last one. The saved count then
      // goes back, because the holders of the entry still have their references.
      int32_t refs = r.refCount;
      r.refCount = 1;
      r.release();
      r.refCount = refs;
    }
    r.register_resource(d);
    return &r;
  }
  int32_t slot = resman_find_free(d->type);
  if (!ASSERT(slot >= 0, "resman_register_resource() - failed to find free resource entry")) return nullptr;
  gResources[slot].register_resource(d);
  return &gResources[slot];
}

// Takes a reference for the caller. An unknown name or an entry that is not active yet gives null
// after a failed check, and no count changes.
CXBPackedResource* resman_get_resource(const char* name) {
  for (auto& r : gResources) {
    if (!r.registered || r.descriptor->name != name) continue;
    if (!ASSERT(r.active, "Material resource has been referenced but is not ready to use!")) return nullptr;
    ++r.refCount;
    return &r;
  }
  ASSERT(false, "resman_get_resource() - couldn't find resource");
  return nullptr;
}

void resman_activate_all() {
  for (auto& r : gResources)
    if (r.registered && !r.active) r.resman_activate_resource();
}

void resman_release_unreferenced() {
  for (auto& r : gResources) {
    if (!r.registered || r.refCount != 0) continue;
    if (!r.active) continue;  // nothing to destroy yet; a pending entry waits for its activation
    // The count is raised from 0 to 1 so that the release that follows brings it back to zero and
    // destroys the device objects.
    r.refCount = 1;
    r.release();
  }
}

CXBPackedResource* resman_find_pending() {
  for (auto& r : gResources)
    if (r.registered && !r.active) return &r;
  return nullptr;
}

void resman_deactivate_all() {
  for (auto& r : gResources)
    if (r.registered) r.deactivate_resource();
}

void resman_reactivate_all() {
  for (auto& r : gResources)
    if (r.registered) r.reactivate_resource();
}

void xbresource_release_device_objects() { resman_deactivate_all(); }
void xbresource_restore_device_objects() { resman_reactivate_all(); }

void resman_abandon_all() {
  for (auto& r : gResources)
    if (r.registered) r.abandon();
}

Texture_Palette::Texture_Palette() { descriptor.type = RESOURCE_OTHER; }
Texture_Palette::~Texture_Palette() { resource.free_buffers(); }

// Null names become empty strings. The descriptor is filled first because the resource loads from
// it.
void Texture_Palette::load_resource(const char* name, const char* fileName) {
  descriptor.name = name ? name : "";
  descriptor.fileName = fileName ? fileName : "";
  resource.load_and_reference(&descriptor);
}

int32_t Texture_Palette::release_resource() {
  ASSERT(resource.release(), "Texture_Palette::release_resource() failed to release the resource");
  return 1;
}

// Adds up the bytes of the parts the flags select. FORMAT_IMMEDIATE (0x143) gives 12 + 12 for its
// two low bits, 2 * 8 for the two-bit count at bit 5, and 4 for 0x100: 44 bytes.
uint32_t vertex_size_from_format(uint32_t f) {
  uint32_t size = 0;
  if (f & 0x1) size += 12;
  if (f & 0x2) size += 12;
  if (f & 0x4) {
    size += 4;
    // Bits 3 and 4 count only together with 0x4: values 1, 2 and 3 add 8, 12 and 16 bytes, and 0
    // adds nothing.
    uint32_t n = (f >> 3) & 3;
    if (n) size += (n + 1) * 4;
  }
  size += ((f >> 5) & 3) * 8;
  if (f & 0x80) size += 72;
  if (f & 0x100) size += 4;
  return size;
}

// Overwrites the whole record, including its buffer pointer, so a record that still owns a buffer
// must go through release_VB first.
void setup_dynamic_VB(VERTEX_BUFFER* vb, uint32_t vertexCount, uint32_t format) {
  vb->vertexCount = vertexCount;
  vb->format = format;
  vb->locked = 0;
  vb->lockPtr = nullptr;
  vb->writeCount = 0;
  vb->writePtr = nullptr;
  vb->stride = vb->vertexSize = vertex_size_from_format(format);
  vb->buffer = nullptr;
  create_dynamic_VB(vb);
}

namespace {
constexpr uint32_t USAGE_WRITEONLY = 0x8;
constexpr uint32_t POOL_DEFAULT = 0;
constexpr uint32_t FMT_INDEX16 = 101;

void createVertexBuffer(VERTEX_BUFFER* vb, const char* failure) {
  // The product is taken in 64 bits so that an oversized request fails the check instead of
  // wrapping to a small buffer: 44 bytes * 100000000 vertices is above 0xFFFFFFFF.
  uint64_t bytes = uint64_t(vb->vertexSize) * vb->vertexCount;
  int32_t hr = bytes > 0xFFFFFFFFu ? -1
                                   : gVbDev->createVertexBuffer(uint32_t(bytes), USAGE_WRITEONLY, 0, POOL_DEFAULT,
                                                              &vb->buffer);
  ASSERT(hr >= 0, "%s", failure);
}
}  // namespace

void create_dynamic_VB(VERTEX_BUFFER* vb) { createVertexBuffer(vb, "create_dynamic_VB() failed"); }
void create_VB(VERTEX_BUFFER* vb) { createVertexBuffer(vb, "create_VB() failed"); }

void create_IB(INDEX_BUFFER* ib) {
  uint64_t bytes = uint64_t(ib->indexCount) * 2;
  int32_t hr = bytes > 0xFFFFFFFFu ? -1 : gVbDev->createIndexBuffer(uint32_t(bytes), 0, FMT_INDEX16, POOL_DEFAULT, &ib->buffer);
  ASSERT(hr >= 0, "create_IB() failed");
}

// A locked buffer is unlocked before it is released. The record then returns to its defaults, so a
// second call finds no buffer and does nothing.
void release_VB(VERTEX_BUFFER* vb) {
  if (!vb->buffer) return;
  if (vb->locked) gVbDev->unlockVertexBuffer(vb->buffer);
  gVbDev->releaseVertexBuffer(vb->buffer);
  *vb = VERTEX_BUFFER{};
}

// Locking a buffer that is already locked makes no device call: it rewinds the write position and
// count and returns the same pointer, so earlier vertices get overwritten.
uint8_t* lock_VB(VERTEX_BUFFER* vb) {
  if (!vb->locked) {
    gVbDev->lockVertexBuffer(vb->buffer, 0, 0, &vb->lockPtr, 0);
    vb->locked = 1;
  }
  vb->writePtr = vb->lockPtr;
  vb->writeCount = 0;
  return vb->lockPtr;
}

// The write count survives the unlock, so a section can still be set up from the buffer
// afterwards.
void unlock_VB(VERTEX_BUFFER* vb) {
  if (!vb->locked) return;
  gVbDev->unlockVertexBuffer(vb->buffer);
  vb->lockPtr = nullptr;
  vb->locked = 0;
}

// Replaces the whole contents, so source must hold vertexCount * vertexSize bytes. A lock that
// succeeds without giving a pointer copies nothing but is still unlocked.
void fill_VB(VERTEX_BUFFER* vb, const void* source) {
  uint32_t bytes = vb->vertexCount * vb->vertexSize;
  uint8_t* to = nullptr;
  int32_t hr = gVbDev->lockVertexBuffer(vb->buffer, 0, bytes, &to, 0);
  if (!ASSERT(hr >= 0, "fill_VB() - failed to lock buffer")) return;
  if (to) std::memcpy(to, source, bytes);
  gVbDev->unlockVertexBuffer(vb->buffer);
}

void fill_IB(INDEX_BUFFER* ib, const void* source) {
  uint32_t bytes = ib->indexCount * 2;
  uint8_t* to = nullptr;
  int32_t hr = gVbDev->lockIndexBuffer(ib->buffer, 0, bytes, &to, 0);
  if (!ASSERT(hr >= 0, "fill_IB() - failed to lock buffer")) return;
  if (to) std::memcpy(to, source, bytes);
  gVbDev->unlockIndexBuffer(ib->buffer);
}

namespace {
// Takes the counts as they are now, so call it after the vertices are written. The section keeps a
// pointer to vb, which must outlive it.
void setupSection(SECTION_DRAW* p, const VERTEX_BUFFER* vb, uint32_t type, uint32_t perPrim, int32_t shader,
                  const char* material, uint32_t flags) {
  p->vertexStream = vb;
  p->indexBuffer = nullptr;
  p->start = 0;
  p->spare[0] = p->spare[1] = 0;
  p->vertexCount = vb->writeCount;
  p->primitiveType = type;
  // Whole primitives only: 7 vertices at 3 a primitive give 2, while vertexCount stays 7.
  p->primitiveCount = vb->writeCount / perPrim;
  p->shaderId = shader;
  p->material = material;
  p->drawFlags = flags;
}
}  // namespace

void vb_section_setup_shadow(SECTION_DRAW* p, const VERTEX_BUFFER* vb) {
  setupSection(p, vb, 4, 3, 136, "Texture Display", 0x4000001);
}
// Counts three vertices a primitive, so a quad written as two triangles takes six vertices.
void vb_section_setup_quads(SECTION_DRAW* p, const VERTEX_BUFFER* vb) {
  setupSection(p, vb, 4, 3, 134, "Texture Display", 0x4000001);
}
void vb_section_setup_lines(SECTION_DRAW* p, const VERTEX_BUFFER* vb) {
  setupSection(p, vb, 2, 2, 130, "Default Line 3D Primitive", 0x2000001);
}
void vb_section_setup_line_shadow(SECTION_DRAW* p, const VERTEX_BUFFER* vb) {
  setupSection(p, vb, 4, 3, 133, "Default LShadow Primitive", 0x4000001);
}
