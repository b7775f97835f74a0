/*
 * Exercises the loading, reloading and release of packed resources against files held in memory
 * and a device that logs the calls made on it. Contents built as XprContents are turned into bytes
 * by writeXpr, stored by name in xprmem::files(), and read by a CXBPackedResource that was
 * registered with a ResourceDescriptor of the same file name. The order under test is register,
 * activate (in one call or in stages), then either deactivate and reactivate, or release. Results
 * are read from three places: the resource's own tables, the buffer records of the descriptor, and
 * the device log. The file store and the device are shared between tests, so the fixture empties
 * them before each one.
 */
#include <gtest/gtest.h>

#include "bundle_fixture.h"
#include "render/xbresource.h"
#include "support/fatal.h"
#include "xpr_fixture.h"
#include "xprwriter.h"

using namespace toollib;

namespace {
// Two textures, one vertex buffer and one index buffer, with sizes that agree with
// meshDescriptor's defaults: 3 vertices of 44 bytes and 6 indices of 2 bytes. Changing a size here
// means changing the descriptor too, or the count and range checks of loading will fail first. The
// 8 extra bytes enlarge the system part without adding an object.
XprContents smallFile() {
  XprContents s;
  s.textures.push_back({0x12, 1, 3, 3, std::vector<uint8_t>(256, 7)});
  s.textures.push_back({0x12, 4, 2, 2, std::vector<uint8_t>(64, 9)});
  s.vertexBuffers.push_back({std::vector<uint8_t>(3 * 44, 1)});
  s.indexBuffers.push_back({std::vector<uint8_t>(6 * 2, 2)});
  s.extraSystemBytes = 8;
  return s;
}

// The defaults match smallFile. Tests pass other values of vbs and ibs to provoke a count
// mismatch, or zero for a file with no buffers.
ResourceDescriptor meshDescriptor(const char* name, const char* file, uint32_t vbs = 1, uint32_t ibs = 1) {
  ResourceDescriptor d;
  d.type = RESOURCE_MESH;
  d.name = name;
  d.fileName = file;
  for (uint32_t i = 0; i < vbs; ++i) d.vertexBuffers.push_back({3, 5, 0x143, 0x143, 44, nullptr});
  for (uint32_t i = 0; i < ibs; ++i) d.indexBuffers.push_back({6, nullptr});
  return d;
}

class XprTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    // Installed after the base set-up and removed before the base tear-down, so the in-memory file
    // and device layers are in place only while a test body runs.
    xpr_set_io(&xprmem::kIo);
    xpr_set_device(&xprmem::kDevice);
    xprmem::device().log.clear();
    xprmem::device().live.clear();
    xprmem::files().clear();
  }
  void TearDown() override {
    xpr_set_io(nullptr);
    xpr_set_device(nullptr);
    // A test that ends in a failed check can leave a staged read or an open file behind; both are
    // dropped here so that the next test does not inherit them.
    xprmem::asyncClose();
    xprmem::openFiles().clear();
    BundleTest::TearDown();
  }
  // Returns a copy, so a test can keep one log, clear the device's, and compare the two later.
  static std::vector<std::string> deviceCalls() { return xprmem::device().log; }
};
}  // namespace

TEST_F(XprTest, HeaderChecksComeBeforeAnySubtractionOrAllocation) {
  std::vector<uint8_t> good = writeXpr(smallFile());
  XprHeader h = xprDecodeHeader(good.data());
  EXPECT_EQ(xprCheckHeader(h, good.size()), nullptr);
  // The fixed part is 28 bytes, a texture descriptor 20 and a buffer descriptor 12: 28 + 40 + 24 +
  // 8 = 100.
  EXPECT_EQ(h.headerSize, 28u + 2 * 20 + 2 * 12 + 8);
  // Each edit breaks one rule of a header that is otherwise valid. The limits are hit by one: 27
  // against the fixed 28, a total of 99 against a header of 100, and a total one byte beyond the
  // file. The large texture count needs 0x10000000 * 20 = 5368709120 bytes, which does not fit in
  // 32 bits, so the check must not depend on a wrapped product.
  struct Case {
    const char* what;
    void (*edit)(XprHeader&);
    const char* message;
  } cases[] = {
      {"other magic", [](XprHeader& x) { x.magic = 0x30525058; }, kXprInvalid},
      {"header below the fixed part", [](XprHeader& x) { x.headerSize = 27; }, "header sizes"},
      {"total below the header", [](XprHeader& x) { x.totalSize = x.headerSize - 1; }, "header sizes"},
      {"total past the file", [](XprHeader& x) { x.totalSize += 1; }, "header sizes"},
      {"descriptors past the system part", [](XprHeader& x) { x.textureCount = 0x10000000; }, "header sizes"},
  };
  for (const Case& c : cases) {
    // Edits work on a copy, so one case's damage does not reach the next.
    XprHeader x = h;
    c.edit(x);
    const char* why = xprCheckHeader(x, good.size());
    ASSERT_NE(why, nullptr) << c.what;
    EXPECT_NE(std::string(why).find(c.message), std::string::npos) << c.what;
  }
}

TEST_F(XprTest, SynchronousAndStagedLoadsBuildTheSameTables) {
  xprmem::files()["hero.xpr"] = writeXpr(smallFile());
  ResourceDescriptor a = meshDescriptor("a", "hero.xpr"), b = meshDescriptor("b", "hero.xpr");
  CXBPackedResource sync, staged;
  sync.register_resource(&a);
  ASSERT_TRUE(sync.resman_activate_resource());
  std::vector<std::string> syncCalls = deviceCalls();
  // Without this the staged log would start with the synchronous calls and the comparison below
  // would fail.
  xprmem::device().log.clear();
  staged.register_resource(&b);
  ASSERT_TRUE(staged.async_activate_resource());
  // Only a false return adds to steps, so a count of 4 means three calls that returned false and a
  // fourth that finished the load.
  int steps = 1;
  while (!staged.async_update_CreateEnhancedResource()) ++steps;
  EXPECT_EQ(steps, 4);  // the start performs stage 1; stages 2 to 5 take a call each
  EXPECT_EQ(deviceCalls(), syncCalls);
  // Creation follows a fixed order: textures, then vertex buffers, then index buffers.
  EXPECT_EQ(syncCalls, (std::vector<std::string>{"pcresource_create_texture", "pcresource_create_texture",
                                                 "pcresource_create_vertex_buffer", "pcresource_create_index_buffer"}));
  for (const CXBPackedResource* r : {&sync, &staged}) {
    EXPECT_TRUE(r->active);
    EXPECT_EQ(r->objectCount, 4u);
    EXPECT_EQ(r->textureCount, 2u);
    EXPECT_EQ(r->vertexBufferCount, 1u);
    EXPECT_EQ(r->indexBufferCount, 1u);
    EXPECT_EQ(r->videoBuffer, nullptr);  // released once the objects exist
    EXPECT_NE(r->systemBuffer, nullptr);  // kept for reactivation
  }
  EXPECT_EQ(sync.systemSize, staged.systemSize);
  EXPECT_EQ(sync.videoSize, staged.videoSize);
  // Meaningful only because the sizes were compared first; the length is taken from one of the two
  // buffers.
  EXPECT_EQ(std::memcmp(sync.systemBuffer, staged.systemBuffer, sync.systemSize), 0);
  EXPECT_EQ(a.vertexBuffers[0].skinWord, 0u);  // cleared before each creation
  EXPECT_TRUE(staged.asynchronous);
  EXPECT_FALSE(sync.asynchronous);
  EXPECT_FALSE(sync.resman_activate_resource());  // already active
}

TEST_F(XprTest, EmptyFileHasNoObjects) {
  xprmem::files()["empty.xpr"] = writeXpr(XprContents{});
  // The descriptor asks for no buffers, because a count that differs from the file's is a failed
  // check even when the file is empty.
  ResourceDescriptor d = meshDescriptor("e", "empty.xpr", 0, 0);
  CXBPackedResource r;
  r.register_resource(&d);
  r.resman_activate_resource();
  EXPECT_EQ(r.header.headerSize, 28u);
  EXPECT_EQ(r.systemSize, 0u);
  EXPECT_EQ(r.objectCount, 0u);
  EXPECT_TRUE(deviceCalls().empty());
}

TEST_F(XprTest, FailedChecksOfLoading) {
  // The magic is the first word of the file, so overwriting offset 0 leaves the rest of the header
  // valid.
  auto withMagic = [](uint32_t m) { auto f = writeXpr(smallFile()); le::put32(f.data(), m); return f; };
  // One missing byte is enough, since the header's total then reaches past the end of the data.
  auto truncated = [] { auto f = writeXpr(smallFile()); f.resize(f.size() - 1); return f; };
  // The count cases ask for 3 textures where the file has 2, and for 2 vertex or 3 index buffers
  // where it has 1. The range cases keep the counts right and enlarge one object: 1000 vertices of
  // 44 bytes need 44000 bytes where 132 are stored, and 1000 indices need 2000 where 12 are
  // stored.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    ResourceDescriptor d;
    const char* message;
  } cases[] = {
      {"magic XPR0", withMagic(0x30525058), meshDescriptor("x", "f.xpr"), "Invalid Enhanced Xbox Packed Resource (.xpr) file"},
      {"file shorter than its total", truncated(), meshDescriptor("x", "f.xpr"), "header sizes"},
      {"texture-set count", writeXpr(smallFile()), [] { ResourceDescriptor d; d.type = 0; d.name = "t"; d.fileName = "f.xpr";
                                                        d.textureCount = 3; return d; }(),
       "CreateEnhancedResource - Texture count mis-match"},
      {"vertex-buffer count", writeXpr(smallFile()), meshDescriptor("x", "f.xpr", 2, 1),
       "CreateEnhancedResource - Vertex Buffer count mis-match"},
      {"index-buffer count", writeXpr(smallFile()), meshDescriptor("x", "f.xpr", 1, 3),
       "CreateEnhancedResource - Index Buffer count mis-match"},
      {"vertex data past the end", writeXpr(smallFile()), [] { auto d = meshDescriptor("x", "f.xpr"); d.vertexBuffers[0].vertexCount = 1000;
                                                               return d; }(),
       "object data lies past the end"},
      {"index data past the end", writeXpr(smallFile()), [] { auto d = meshDescriptor("x", "f.xpr"); d.indexBuffers[0].indexCount = 1000;
                                                              return d; }(),
       "object data lies past the end"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's staged load stopped at a failed check, so its read is closed before the
    // file is replaced.
    xprmem::asyncClose();
    xprmem::files()["f.xpr"] = c.file;
    CXBPackedResource r;
    r.register_resource(&c.d);
    EXPECT_FATAL(r.resman_activate_resource(), c.message);
    // The same file through the stages.
    CXBPackedResource s;
    s.register_resource(&c.d);
    // Only the bad-magic message carries the prefix in the staged path; the other checks report
    // the same text in both.
    std::string message = std::string(c.message).find("Invalid") == 0 ? std::string("ASYNC - ") + c.message : c.message;
    // The failure may come from the start or from a later stage, so the whole sequence is inside
    // the check. The bound of 8 calls ends the loop if a load neither finishes nor fails.
    EXPECT_FATAL(
        {
          s.async_activate_resource();
          for (int i = 0; i < 8 && !s.async_update_CreateEnhancedResource(); ++i) {
          }
        },
        message);
  }
}

TEST_F(XprTest, MisuseIsAFailedCheck) {
  CXBPackedResource r;
  EXPECT_FATAL(r.resman_activate_resource(), "resman_activate_resource() - trying to activate an invalid resource");
  EXPECT_FATAL(r.async_activate_resource(), "async_activate_resource() - trying to activate an invalid resource");
  // Reactivation of an unregistered resource reports under the name of the activation method.
  EXPECT_FATAL(r.reactivate_resource(), "resman_activate_resource() - trying to activate an invalid resource");
  EXPECT_FATAL(r.release(), "Attempting to free a resource that is in-active");
  ResourceDescriptor odd = meshDescriptor("o", "o.xpr");
  odd.type = 5;
  EXPECT_FATAL(r.register_resource(&odd), "CXBPackedResource::register_resource() - Unknown resource type");
  xprmem::files()["f.xpr"] = writeXpr(XprContents{});
  ResourceDescriptor d = meshDescriptor("x", "f.xpr", 0, 0);
  r.register_resource(&d);
  r.resman_activate_resource();
  // Activation does not take a reference: the count is still zero here, and whoever uses the
  // resource has to raise it before a release.
  EXPECT_FATAL(r.release(), "Resource reference count is zero on release");
  r.stage = 9;
  EXPECT_FATAL(r.async_update_CreateEnhancedResource(), "async_update_CreateEnhancedResource() - unknown creation stage");
}

TEST_F(XprTest, LastReleaseDestroysTheObjectsAndClears) {
  xprmem::files()["hero.xpr"] = writeXpr(smallFile());
  ResourceDescriptor d = meshDescriptor("a", "hero.xpr");
  CXBPackedResource r;
  r.register_resource(&d);
  r.resman_activate_resource();
  // With two references the first release only lowers the count, returns false and makes no device
  // call; the second returns true and destroys the objects.
  r.refCount = 2;
  xprmem::device().log.clear();
  size_t live = xprmem::device().live.size();
  EXPECT_FALSE(r.release());
  EXPECT_EQ(xprmem::device().live.size(), live);
  EXPECT_TRUE(deviceCalls().empty());
  EXPECT_TRUE(r.active);
  EXPECT_TRUE(r.release());
  // Each texture is released and then its surface invalidated, while the index buffer is
  // invalidated before either buffer is released.
  EXPECT_EQ(deviceCalls(),
            (std::vector<std::string>{"pcresource_release_texture", "rend_invalidate_texture_surface",
                                      "pcresource_release_texture", "rend_invalidate_texture_surface",
                                      "rend_invalidate_index_buffer", "pcresource_release_vertex_buffer",
                                      "pcresource_release_index_buffer"}));
  EXPECT_TRUE(xprmem::device().live.empty());
  // Unlike deactivation, the last release also drops the registration, the descriptor and the
  // system part, so nothing is left to reactivate from.
  EXPECT_FALSE(r.registered);
  EXPECT_FALSE(r.active);
  EXPECT_EQ(r.systemBuffer, nullptr);
  EXPECT_EQ(r.descriptor, nullptr);
}

TEST_F(XprTest, SingleImagesNeedATgaOrBmpName) {
  for (const char* bad : {"cursor", "cursor.png"}) {
    ResourceDescriptor d;
    d.type = RESOURCE_OTHER;
    d.name = "c";
    d.fileName = bad;
    CXBPackedResource r;
    r.register_resource(&d);
    pending::clear();
    // A name without a dot fails for want of an extension; "cursor.png" has one and fails on its
    // type.
    EXPECT_FATAL(r.resman_activate_resource(), std::string(bad).find('.') == std::string::npos ? "File must have an extension!" : "Unknown file type!");
    EXPECT_FALSE(r.active) << bad;  // nothing was loaded
    EXPECT_EQ(r.textures, nullptr) << bad;
  }
  ResourceDescriptor d;
  d.type = RESOURCE_OTHER;
  d.name = "c";
  // Upper case on purpose: the extension is matched without regard to case.
  d.fileName = "Cursor.TGA";
  CXBPackedResource r;
  r.register_resource(&d);
  EXPECT_TRUE(r.resman_activate_resource());
  // The image loader could not read it (there is no such file): the resource is active with
  // no texture.
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.textureCount, 0u);
  EXPECT_EQ(r.textures, nullptr);
}

// A converted buffer gets its loaded format and stride back before it is made again; the stride
// the back end kept wins over the format's table size, which counts no animated-light words.
TEST_F(XprTest, ReleaseRestoresTheLoadedFormatAndStride) {
  // The format comes back as the saved word without its top bit, so 0x80000015 gives 0x15 and
  // 0x80000201 gives 0x201.
  struct Case {
    uint32_t savedFormat, savedStride, format, stride;
  } const cases[] = {
      {0x80000015, 0, 0x15, 28},    // nothing kept: the table's size
      {0x80000201, 28, 0x201, 28},  // position and four animated-light words
      {0x80000015, 28, 0x15, 28},
  };
  for (const Case& c : cases) {
    xprmem::files()["hero.xpr"] = writeXpr(smallFile());
    ResourceDescriptor d = meshDescriptor("a", "hero.xpr");
    CXBPackedResource r;
    r.register_resource(&d);
    r.resman_activate_resource();
    // These four values stand for a buffer the back end has converted. The current format and
    // stride differ from the expected ones, so the test passes only if deactivation writes both
    // back.
    d.vertexBuffers[0].savedFormat = c.savedFormat;
    d.vertexBuffers[0].savedStride = c.savedStride;
    d.vertexBuffers[0].format = 0x143;
    d.vertexBuffers[0].vertexSize = 44;
    r.deactivate_resource();
    EXPECT_EQ(d.vertexBuffers[0].format, c.format) << std::hex << c.savedFormat;
    EXPECT_EQ(d.vertexBuffers[0].vertexSize, c.stride) << std::hex << c.savedFormat;
    r.reactivate_resource();
    r.forget();
  }
}

TEST_F(XprTest, DeviceResetRebuildsBuffersAndKeepsTextures) {
  xprmem::files()["hero.xpr"] = writeXpr(smallFile());
  ResourceDescriptor d = meshDescriptor("a", "hero.xpr");
  CXBPackedResource r;
  r.register_resource(&d);
  r.resman_activate_resource();
  IDirect3DTexture8** textures = r.textures;
  // The pointers are copied out because the array itself is expected to survive; comparing it with
  // itself would not show an entry replaced in place.
  std::vector<IDirect3DTexture8*> before(textures, textures + r.textureCount);
  IDirect3DVertexBuffer8* oldVb = d.vertexBuffers[0].buffer;
  IDirect3DIndexBuffer8* oldIb = d.indexBuffers[0].buffer;
  ASSERT_NE(oldVb, nullptr);
  d.vertexBuffers[0].savedFormat = 0x80000015;  // the back end converted it from 0x15
  d.vertexBuffers[0].format = 0x143;
  xprmem::device().log.clear();
  r.deactivate_resource();
  EXPECT_FALSE(r.active);
  EXPECT_EQ(d.vertexBuffers[0].format, 0x15u);
  EXPECT_EQ(d.vertexBuffers[0].vertexSize, 28u);
  EXPECT_EQ(d.vertexBuffers[0].buffer, nullptr);
  r.reactivate_resource();
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.textures, textures);
  EXPECT_EQ(std::vector<IDirect3DTexture8*>(r.textures, r.textures + r.textureCount), before);
  EXPECT_NE(d.vertexBuffers[0].buffer, nullptr);
  EXPECT_NE(d.vertexBuffers[0].buffer, oldVb);
  EXPECT_NE(d.indexBuffers[0].buffer, oldIb);
  // The resource's array and the descriptor's record must name the same new buffer; code that
  // draws through either would otherwise use a released one.
  EXPECT_EQ(r.vertexBuffers[0], d.vertexBuffers[0].buffer);
  // No texture call appears here: only the buffers are released and made again.
  EXPECT_EQ(deviceCalls(), (std::vector<std::string>{"rend_invalidate_index_buffer", "pcresource_release_vertex_buffer",
                                                     "pcresource_release_index_buffer", "pcresource_create_vertex_buffer",
                                                     "pcresource_create_index_buffer"}));
  // A file that changed under the resource is refused.
  XprContents bigger = smallFile();
  // Growing the extra bytes from 8 to 12 makes the system part 4 bytes larger than the one kept
  // from the first load.
  bigger.extraSystemBytes = 12;
  xprmem::files()["hero.xpr"] = writeXpr(bigger);
  r.deactivate_resource();
  EXPECT_FATAL(r.reactivate_resource(), "reactivate_resource(hero.xpr): system memory size mismatch!");
  XprContents fewer = smallFile();
  fewer.textures.pop_back();
  // Dropping a texture removes its 20-byte descriptor, and the extra bytes make up for it: 28 + 20
  // + 24 + 28 is again 100. The size check therefore passes and the texture count is what fails.
  fewer.extraSystemBytes += 20;
  xprmem::files()["hero.xpr"] = writeXpr(fewer);
  r.deactivate_resource();
  r.active = 1;
  r.deactivate_resource();
  EXPECT_FATAL(r.reactivate_resource(), "reactivate_resource(): texture count mismatch!");
}

TEST_F(XprTest, ReactivationChecksWhatItKept) {
  xprmem::files()["hero.xpr"] = writeXpr(smallFile());
  // Each spoil runs between deactivation and reactivation and changes one thing the resource kept
  // or the descriptor holds. The edits free what they remove, with std::free for the system part
  // and delete[] for the arrays, so they have to follow any change in how the resource allocates
  // these.
  struct Case {
    const char* what;
    void (*spoil)(CXBPackedResource&, ResourceDescriptor&);
    const char* message;
  } cases[] = {
      {"system part gone", [](CXBPackedResource& r, ResourceDescriptor&) { std::free(r.systemBuffer); r.systemBuffer = nullptr; },
       "reactivate_resource(hero.xpr): system memory data is NULL!"},
      {"texture array gone", [](CXBPackedResource& r, ResourceDescriptor&) { delete[] r.textures; r.textures = nullptr; },
       "reactivate_resource(): NULL texture surface array!"},
      {"vertex records changed", [](CXBPackedResource&, ResourceDescriptor& d) { d.vertexBuffers.push_back({}); },
       "CreateEnhancedResource - Vertex Buffer count mis-match"},
      {"vertex array gone", [](CXBPackedResource& r, ResourceDescriptor&) { delete[] r.vertexBuffers; r.vertexBuffers = nullptr; },
       "reactivate_resource(): NULL vertex buffer array!"},
      {"vertex count changed", [](CXBPackedResource& r, ResourceDescriptor&) { r.vertexBufferCount = 2; },
       "reactivate_resource(): vertex buffer count mismatch!"},
      {"index records changed", [](CXBPackedResource&, ResourceDescriptor& d) { d.indexBuffers.clear(); },
       "CreateEnhancedResource - Index Buffer count mis-match"},
      {"index array gone", [](CXBPackedResource& r, ResourceDescriptor&) { delete[] r.indexBuffers; r.indexBuffers = nullptr; },
       "reactivate_resource(): NULL index buffer array!"},
      {"index count changed", [](CXBPackedResource& r, ResourceDescriptor&) { r.indexBufferCount = 0; },
       "reactivate_resource(): index buffer count mismatch!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResourceDescriptor d = meshDescriptor("a", "hero.xpr");
    CXBPackedResource r;
    r.register_resource(&d);
    r.resman_activate_resource();
    r.deactivate_resource();
    c.spoil(r, d);
    EXPECT_FATAL(r.reactivate_resource(), c.message);
    // Reactivation had opened the file before some of these checks failed; the list is emptied so
    // that the next case starts with none open.
    xprmem::openFiles().clear();
  }
}
