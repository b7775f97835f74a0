/*
 * Checks the resource registry and the vertex and index buffer helpers without a graphics device.
 * Registry tests read resource files from memory and take entries from registration through
 * activation, where the device buffers are made, to release; an entry points at its descriptor, so
 * the descriptor must outlive it. Buffer tests go through a table of functions backed by gFake,
 * whose switches make calls fail and whose counters show locks and releases. The remaining tests
 * check vertex sizes and the draw records set up from written vertices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bundle_fixture.h"
#include "render/appresource.h"
#include "support/fatal.h"
#include "xpr_fixture.h"
#include "xprwriter.h"

using namespace toollib;

namespace {
class ResmanTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    // File access and device are global hooks and have to be in place before anything is
    // activated. The log and the list of live objects are shared by the tests too, so they start
    // empty.
    xpr_set_io(&xprmem::kIo);
    xpr_set_device(&xprmem::kDevice);
    xprmem::device().log.clear();
    xprmem::device().live.clear();
    XprContents one;
    // The file's single 44-byte vertex buffer matches what desc announces: one vertex of 44 bytes.
    one.vertexBuffers.push_back({std::vector<uint8_t>(44, 0)});
    xprmem::files()["m.xpr"] = writeXpr(one);
    xprmem::files()["t.xpr"] = writeXpr(XprContents{});
  }
  void TearDown() override {
    xpr_set_io(nullptr);
    xpr_set_device(nullptr);
    xprmem::openFiles().clear();
    BundleTest::TearDown();
  }
  static ResourceDescriptor desc(const char* name, const char* file = "m.xpr") {
    ResourceDescriptor d;
    d.type = RESOURCE_MESH;
    d.name = name;
    d.fileName = file;
    // The buffer pointer starts out null and is filled in by activation.
    d.vertexBuffers.push_back({1, 0, 0x143, 0x143, 44, nullptr});
    return d;
  }
};
}  // namespace

TEST_F(ResmanTest, EntriesGoThroughRegisterActivateGetAndRelease) {
  ResourceDescriptor used = desc("used"), unused = desc("unused");
  CXBPackedResource* u = resman_register_resource(&used);
  CXBPackedResource* v = resman_register_resource(&unused);
  ASSERT_EQ(u, &gResources[0]);
  ASSERT_EQ(v, &gResources[1]);
  EXPECT_EQ(resman_find_free(RESOURCE_MESH), 2);
  // Pending means registered but not yet active, and the first such entry is returned.
  EXPECT_EQ(resman_find_pending(), u);
  EXPECT_FATAL(resman_get_resource("used"), "Material resource has been referenced but is not ready to use!");
  resman_activate_all();
  EXPECT_TRUE(u->active && v->active);
  EXPECT_EQ(resman_find_pending(), nullptr);
  EXPECT_EQ(resman_get_resource("used"), u);
  // The earlier failed request left no reference behind, so the count is 1 and not 2.
  EXPECT_EQ(u->refCount, 1);
  EXPECT_FATAL(resman_get_resource("Used"), "resman_get_resource() - couldn't find resource");  // exact names
  // Only the count decides: the entry with one reference stays, the one with none is dropped and
  // its place, index 1, can be used again.
  resman_release_unreferenced();
  EXPECT_TRUE(u->registered);
  EXPECT_FALSE(v->registered);  // free again
  EXPECT_EQ(resman_find_free(RESOURCE_MESH), 1);

  // Around a device reset the entry goes inactive and comes back.
  resman_deactivate_all();
  EXPECT_FALSE(u->active);
  // An entry switched off stays registered and counts as pending, which is how it can be brought
  // back with its references intact.
  EXPECT_EQ(resman_find_pending(), u);
  resman_reactivate_all();
  EXPECT_TRUE(u->active);
  EXPECT_EQ(u->refCount, 1);
  // This gives up the last reference, so the entry leaves the registry.
  EXPECT_TRUE(u->release());
  EXPECT_FALSE(u->registered);
}

// A second registration swaps the descriptor under an entry that is in use. Its users keep their
// pointer and count, but the entry has to be activated again.
TEST_F(ResmanTest, RegisteringANameAgainReusesItsEntryWithoutLosingObjects) {
  ResourceDescriptor first = desc("hero"), second = desc("hero");
  CXBPackedResource* e = resman_register_resource(&first);
  resman_activate_all();
  e->refCount = 2;
  IDirect3DVertexBuffer8* firstBuffer = first.vertexBuffers[0].buffer;
  ASSERT_NE(firstBuffer, nullptr);
  xprmem::device().log.clear();
  EXPECT_EQ(resman_register_resource(&second), e);
  EXPECT_EQ(e->descriptor, &second);
  EXPECT_FALSE(e->active);
  EXPECT_EQ(e->refCount, 2);
  // The old buffer is known only through the old descriptor, so it must be released before that
  // descriptor is replaced or it would be lost.
  EXPECT_EQ(xprmem::logged("pcresource_release_vertex_buffer"), 1u);  // the first activation's buffer
  EXPECT_TRUE(xprmem::device().live.empty());
  EXPECT_EQ(resman_find_free(RESOURCE_MESH), 1);
  resman_activate_all();
  EXPECT_TRUE(e->active);
  EXPECT_EQ(xprmem::logged("pcresource_create_vertex_buffer"), 1u);
  EXPECT_NE(second.vertexBuffers[0].buffer, nullptr);
  EXPECT_NE(second.vertexBuffers[0].buffer, firstBuffer);
}

TEST_F(ResmanTest, TypesAndCapacity) {
  EXPECT_FATAL(resman_find_free(2), "resman_find_free() - invalid resource type specified");
  ResourceDescriptor other = desc("x");
  other.type = RESOURCE_OTHER;
  EXPECT_FATAL(resman_register_resource(&other), "resman_register_resource() - invalid resource type specified");
  std::vector<ResourceDescriptor> all;
  // Entries keep pointers to these descriptors, so the vector must not move them while it grows.
  // One more than the registry holds is made for the failing call.
  all.reserve(RESMAN_ENTRIES + 1);
  for (uint32_t i = 0; i <= RESMAN_ENTRIES; ++i) all.push_back(desc(("r" + std::to_string(i)).c_str()));
  for (uint32_t i = 0; i < RESMAN_ENTRIES; ++i) ASSERT_NE(resman_register_resource(&all[i]), nullptr);
  // Meshes and texture sets share one table: filled with meshes, it has no place for a texture set
  // either. The search reports that as -1, and registering turns it into a fatal error.
  EXPECT_EQ(resman_find_free(RESOURCE_TEXTURE_SET), -1);
  EXPECT_FATAL(resman_register_resource(&all[RESMAN_ENTRIES]),
               "resman_register_resource() - failed to find free resource entry");
}

TEST_F(ResmanTest, AbandonForgetsOnlyUnreferencedStagedEntries) {
  ResourceDescriptor a = desc("a"), b = desc("b");
  CXBPackedResource* ea = resman_register_resource(&a);
  CXBPackedResource* eb = resman_register_resource(&b);
  ea->async_activate_resource();
  // Staged activation is finished by calling the update until it returns true. Entry b is
  // activated in one call instead, and that difference decides which of the two is abandoned.
  while (!ea->async_update_CreateEnhancedResource()) {
  }
  eb->resman_activate_resource();
  resman_abandon_all();
  EXPECT_FALSE(ea->registered);
  EXPECT_TRUE(eb->registered);
}

// Loading activates the resource and takes one reference, and releasing must bring the count to
// zero. With a count of 2 the release leaves one over and fails.
TEST_F(ResmanTest, TexturePaletteHoldsOneReference) {
  Texture_Palette p;
  EXPECT_EQ(p.descriptor.type, RESOURCE_OTHER);
  p.load_resource("lshadow", "t.xpr");
  EXPECT_TRUE(p.resource.active);
  EXPECT_EQ(p.resource.refCount, 1);
  EXPECT_EQ(p.release_resource(), 1);
  EXPECT_FALSE(p.resource.registered);
  p.load_resource("lshadow", "t.xpr");
  p.resource.refCount = 2;
  EXPECT_FATAL(p.release_resource(), "Texture_Palette::release_resource() failed to release the resource");
}

TEST(VertexFormat, SizesFollowTheFlagBits) {
  struct Case {
    uint32_t format, size;
  } cases[] = {
      {0x143, 44}, {0x15, 28}, {0x81, 84}, {0x19, 12}, {0x1, 12}, {0x2, 12}, {0x4, 4}, {0x0C, 12},
      {0x1C, 20},  {0x20, 8},  {0x60, 24}, {0x100, 4}, {0x200, 0}, {0x0, 0},
  };
  // Many sizes are sums over the bits: 0x20 gives 8 and 0x60 gives 24, so 0x40 adds 16, and 0x143
  // is 4 + 16 + 12 + 12 = 44. Not all are: 0x19 gives 12, the same as 0x1 alone.
  for (const Case& c : cases) EXPECT_EQ(vertex_size_from_format(c.format), c.size) << std::hex << c.format;
}

namespace {
// Device buffers in plain memory, with failures on demand.
struct FakeBuffers {
  struct Buf {
    std::vector<uint8_t> bytes;
    int locks = 0, unlocks = 0;
  };
  // The address of a Buf serves as the device's buffer pointer, so each is allocated on its own
  // and stays put when the vector grows.
  std::vector<std::unique_ptr<Buf>> live;
  bool failCreate = false, failLock = false;
  int released = 0;
  // Compares addresses without following them, so a released or foreign pointer simply gives null.
  Buf* find(const void* p) {
    for (auto& b : live)
      if (b.get() == p) return b.get();
    return nullptr;
  }
};
FakeBuffers gFake;
template <class T>
int32_t fakeCreate(uint32_t length, uint32_t, uint32_t, uint32_t, T** out) {
  if (gFake.failCreate) return -1;
  gFake.live.push_back(std::make_unique<FakeBuffers::Buf>());
  gFake.live.back()->bytes.resize(length);
  *out = reinterpret_cast<T*>(gFake.live.back().get());
  return 0;
}
template <class T>
int32_t fakeLock(T* b, uint32_t offset, uint32_t, uint8_t** out, uint32_t) {
  FakeBuffers::Buf* f = gFake.find(b);
  // A buffer that is not live fails just like a lock told to fail.
  if (gFake.failLock || !f) return -1;
  ++f->locks;
  *out = f->bytes.data() + offset;
  return 0;
}
template <class T>
int32_t fakeUnlock(T* b) {
  if (FakeBuffers::Buf* f = gFake.find(b)) ++f->unlocks;
  return 0;
}
const BufferDevice kFakeBuffers = {
    fakeCreate<IDirect3DVertexBuffer8>, fakeLock<IDirect3DVertexBuffer8>, fakeUnlock<IDirect3DVertexBuffer8>,
    [](IDirect3DVertexBuffer8* b) {
      ++gFake.released;
      // Erasing the entry frees its bytes, so a later lock through the same pointer finds nothing.
      for (size_t i = 0; i < gFake.live.size(); ++i)
        if (gFake.live[i].get() == reinterpret_cast<FakeBuffers::Buf*>(b)) gFake.live.erase(gFake.live.begin() + i);
    },
    fakeCreate<IDirect3DIndexBuffer8>, fakeLock<IDirect3DIndexBuffer8>, fakeUnlock<IDirect3DIndexBuffer8>};

class BufferTest : public testing::Test {
 protected:
  void SetUp() override {
    gFake = FakeBuffers{};
    resource_set_buffer_device(&kFakeBuffers);
  }
  void TearDown() override {
    resource_set_buffer_device(nullptr);
    gFake = FakeBuffers{};
  }
};
}  // namespace

TEST_F(BufferTest, DynamicBufferIsLockedOncePerFrameAndReleasedWhole) {
  VERTEX_BUFFER vb;
  // A stale count shows that setup resets the record.
  vb.writeCount = 99;
  setup_dynamic_VB(&vb, 300, FORMAT_IMMEDIATE);
  EXPECT_EQ(vb.vertexCount, 300u);
  EXPECT_EQ(vb.stride, 44u);
  EXPECT_EQ(vb.vertexSize, 44u);
  EXPECT_EQ(vb.writeCount, 0u);
  EXPECT_FALSE(vb.locked);
  ASSERT_EQ(gFake.live.size(), 1u);
  EXPECT_EQ(gFake.live[0]->bytes.size(), 300u * 44);
  uint8_t* p = lock_VB(&vb);
  ASSERT_NE(p, nullptr);
  // Stands for six vertices written. The next lock must rewind to the start of the buffer without
  // locking the device again.
  vb.writeCount = 6;
  vb.writePtr = p + 6 * 44;
  EXPECT_EQ(lock_VB(&vb), p);  // a locked buffer is not locked again
  EXPECT_EQ(vb.writeCount, 0u);
  EXPECT_EQ(vb.writePtr, p);
  EXPECT_EQ(gFake.live[0]->locks, 1);
  unlock_VB(&vb);
  // The second unlock finds the buffer already unlocked and does not reach the device, so the
  // count stays at 1.
  unlock_VB(&vb);
  EXPECT_FALSE(vb.locked);
  EXPECT_EQ(vb.lockPtr, nullptr);
  EXPECT_EQ(gFake.live[0]->unlocks, 1);
  // Left locked on purpose, so that release_VB has to unlock as well.
  lock_VB(&vb);
  release_VB(&vb);  // unlocks, releases and zeroes the record
  EXPECT_EQ(gFake.released, 1);
  EXPECT_EQ(vb.buffer, nullptr);
  EXPECT_EQ(vb.vertexCount, 0u);
  EXPECT_FALSE(vb.locked);
  release_VB(&vb);  // nothing left to release
  EXPECT_EQ(gFake.released, 1);
}

TEST_F(BufferTest, FillCopiesTheWholeBuffer) {
  VERTEX_BUFFER vb;
  vb.vertexCount = 3;
  vb.vertexSize = 12;
  create_VB(&vb);
  std::vector<uint8_t> src(36);
  // The 36 values run from 0 to 245 without repeating, so a shifted or shortened copy cannot
  // match.
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7);
  fill_VB(&vb, src.data());
  EXPECT_EQ(gFake.find(vb.buffer)->bytes, src);
  INDEX_BUFFER ib;
  ib.indexCount = 4;
  create_IB(&ib);
  const uint16_t idx[4] = {0, 1, 2, 0x1234};
  fill_IB(&ib, idx);
  // Indices are 16 bits wide, so four of them make 8 bytes.
  ASSERT_EQ(gFake.find(ib.buffer)->bytes.size(), 8u);
  EXPECT_EQ(std::memcmp(gFake.find(ib.buffer)->bytes.data(), idx, 8), 0);
}

TEST_F(BufferTest, DeviceFailuresAreFailedChecks) {
  VERTEX_BUFFER vb;
  vb.vertexCount = 3;
  vb.vertexSize = 12;
  INDEX_BUFFER ib;
  ib.indexCount = 3;
  gFake.failCreate = true;
  EXPECT_FATAL(create_dynamic_VB(&vb), "create_dynamic_VB() failed");
  EXPECT_FATAL(create_VB(&vb), "create_VB() failed");
  EXPECT_FATAL(create_IB(&ib), "create_IB() failed");
  gFake.failCreate = false;
  // The buffers must exist for the fills to get as far as the lock, which then fails.
  create_VB(&vb);
  create_IB(&ib);
  gFake.failLock = true;
  uint8_t src[36] = {};
  EXPECT_FATAL(fill_VB(&vb, src), "fill_VB() - failed to lock buffer");
  EXPECT_FATAL(fill_IB(&ib, src), "fill_IB() - failed to lock buffer");
  // Sizes past 32 bits never reach the device.
  gFake.failLock = false;
  VERTEX_BUFFER huge;
  // 0x10000000 vertices of 72 bytes are 0x480000000 bytes, which cut to 32 bits would look like
  // 0x80000000.
  huge.vertexCount = 0x10000000;
  huge.vertexSize = 72;
  EXPECT_FATAL(create_VB(&huge), "create_VB() failed");
  INDEX_BUFFER many;
  // Two bytes for each index make 0x100000000, which would wrap to a size of 0.
  many.indexCount = 0x80000000u;
  EXPECT_FATAL(create_IB(&many), "create_IB() failed");
}

TEST(SectionDraw, SetupsFromTheWrittenVertices) {
  VERTEX_BUFFER vb;
  // Seven is no multiple of 2 or 3, so the division shows: type 4, a triangle list, gives 7 / 3 =
  // 2 primitives and type 2, a line list, gives 7 / 2 = 3. The vertex count stays 7.
  vb.writeCount = 7;
  struct Case {
    void (*setup)(SECTION_DRAW*, const VERTEX_BUFFER*);
    uint32_t type, prims;
    int32_t shader;
    const char* material;
    uint32_t flags;
  } cases[] = {
      {vb_section_setup_shadow, 4, 2, 136, "Texture Display", 0x4000001},
      {vb_section_setup_quads, 4, 2, 134, "Texture Display", 0x4000001},
      {vb_section_setup_lines, 2, 3, 130, "Default Line 3D Primitive", 0x2000001},
      {vb_section_setup_line_shadow, 4, 2, 133, "Default LShadow Primitive", 0x4000001},
  };
  for (const Case& c : cases) {
    SECTION_DRAW part;
    // Leftover values here and in spare prove that setup clears the whole record before filling
    // it.
    part.start = 5;
    part.spare[1] = 9;
    c.setup(&part, &vb);
    EXPECT_EQ(part.vertexStream, &vb);
    EXPECT_EQ(part.indexBuffer, nullptr);
    EXPECT_EQ(part.start, 0u);
    EXPECT_EQ(part.spare[1], 0u);
    EXPECT_EQ(part.vertexCount, 7u);
    EXPECT_EQ(part.primitiveType, c.type);
    EXPECT_EQ(part.primitiveCount, c.prims);
    EXPECT_EQ(part.shaderId, c.shader);
    EXPECT_STREQ(part.material, c.material);
    EXPECT_EQ(part.drawFlags, c.flags);
  }
}
