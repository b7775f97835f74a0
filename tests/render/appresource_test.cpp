#include <gtest/gtest.h>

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
    xpr_set_io(&xprmem::kIo);
    xpr_set_device(&xprmem::kDevice);
    xprmem::device().log.clear();
    xprmem::device().live.clear();
    XprSpec one;
    one.vertexBuffers.push_back({std::vector<uint8_t>(44, 0)});
    xprmem::files()["m.xpr"] = writeXpr(one);
    xprmem::files()["t.xpr"] = writeXpr(XprSpec{});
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
  EXPECT_EQ(resman_find_pending(), u);
  EXPECT_FATAL(resman_get_resource("used"), "Material resource has been referenced but is not ready to use!");
  resman_activate_all();
  EXPECT_TRUE(u->active && v->active);
  EXPECT_EQ(resman_find_pending(), nullptr);
  EXPECT_EQ(resman_get_resource("used"), u);
  EXPECT_EQ(u->refCount, 1);
  EXPECT_FATAL(resman_get_resource("Used"), "resman_get_resource() - couldn't find resource");  // exact names
  resman_release_unreferenced();
  EXPECT_TRUE(u->registered);
  EXPECT_FALSE(v->registered);  // free again
  EXPECT_EQ(resman_find_free(RESOURCE_MESH), 1);

  // Around a device reset the entry goes inactive and comes back.
  resman_deactivate_all();
  EXPECT_FALSE(u->active);
  EXPECT_EQ(resman_find_pending(), u);
  resman_reactivate_all();
  EXPECT_TRUE(u->active);
  EXPECT_EQ(u->refCount, 1);
  EXPECT_TRUE(u->release());
  EXPECT_FALSE(u->registered);
}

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
  all.reserve(RESMAN_ENTRIES + 1);
  for (uint32_t i = 0; i <= RESMAN_ENTRIES; ++i) all.push_back(desc(("r" + std::to_string(i)).c_str()));
  for (uint32_t i = 0; i < RESMAN_ENTRIES; ++i) ASSERT_NE(resman_register_resource(&all[i]), nullptr);
  EXPECT_EQ(resman_find_free(RESOURCE_TEXTURE_SET), -1);
  EXPECT_FATAL(resman_register_resource(&all[RESMAN_ENTRIES]),
               "resman_register_resource() - failed to find free resource entry");
}

TEST_F(ResmanTest, AbandonForgetsOnlyUnreferencedStagedEntries) {
  ResourceDescriptor a = desc("a"), b = desc("b");
  CXBPackedResource* ea = resman_register_resource(&a);
  CXBPackedResource* eb = resman_register_resource(&b);
  ea->async_activate_resource();
  while (!ea->async_update_CreateEnhancedResource()) {
  }
  eb->resman_activate_resource();
  resman_abandon_all();
  EXPECT_FALSE(ea->registered);
  EXPECT_TRUE(eb->registered);
}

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
  for (const Case& c : cases) EXPECT_EQ(vertex_size_from_format(c.format), c.size) << std::hex << c.format;
}

TEST(DynamicVertexBuffer, SetupLockAndRelease) {
  pending::clear();
  VERTEX_BUFFER vb;
  vb.writeCount = 99;
  setup_dynamic_VB(&vb, 300, FORMAT_IMMEDIATE);
  EXPECT_EQ(vb.vertexCount, 300u);
  EXPECT_EQ(vb.stride, 44u);
  EXPECT_EQ(vb.vertexSize, 44u);
  EXPECT_EQ(vb.writeCount, 0u);
  EXPECT_FALSE(vb.locked);
  uint8_t* p = lock_VB(&vb);
  vb.writeCount = 6;
  EXPECT_EQ(lock_VB(&vb), p);  // a locked buffer is not locked again
  EXPECT_EQ(vb.writeCount, 0u);
  EXPECT_EQ(vb.writePtr, vb.lockPtr);
  unlock_VB(&vb);
  unlock_VB(&vb);
  EXPECT_FALSE(vb.locked);
  EXPECT_EQ(pending::calls(), (std::vector<std::string>{"d3d_create_vertex_buffer", "d3d_vertex_buffer_lock",
                                                        "d3d_vertex_buffer_unlock"}));
  release_VB(&vb);  // no device buffer: nothing to release
}

TEST(SectionDraw, SetupsFromTheWrittenVertices) {
  VERTEX_BUFFER vb;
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

TEST(DeviceBuffers, SizesBeyondThirtyTwoBitsAreRefused) {
  VERTEX_BUFFER vb;
  vb.vertexCount = 0x10000000;
  vb.vertexSize = 72;
  EXPECT_FATAL(create_VB(&vb), "create_VB() failed");
  EXPECT_FATAL(create_dynamic_VB(&vb), "create_dynamic_VB() failed");
  INDEX_BUFFER ib;
  ib.indexCount = 0x80000000u;
  EXPECT_FATAL(create_IB(&ib), "create_IB() failed");
}
