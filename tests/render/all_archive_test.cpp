// Bundles, relocatable files and packed resources read out of the game's archive through the
// file layer, the synchronous file functions and the asynchronous reader.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "bundle_fixture.h"
#include "core/platform/file_fixture.h"
#include "render/xbresource.h"
#include "support/fatal.h"
#include "modelwriter.h"
#include "xpr_fixture.h"
#include "xprwriter.h"

using namespace toollib;

namespace {
class ArchiveLoad : public filetest::GameFiles {
 protected:
  void SetUp() override {
    GameFiles::SetUp();
    bundleReset();
    xpr_set_device(&xprmem::kDevice);
    ChunkStream s;
    ModelSpec model;
    model.name = "hero";
    model.textureSet = "hero_set";  // a model is fixed up only against a texture set
    s.chunk("MODE", modelBodyFrom(model));
    LodSpec lod;
    lod.distance = 4.0f;
    lod.mesh = "hero_mesh";  // keeps the mesh referenced past the fix-up
    s.chunk("LODY", lodBodyFrom(lod));
    s.chunk("GEOM", meshBody("hero_mesh", "data\\hero.xpr", {{3, 0x143}}, {6}));
    s.chunk("MATL", textureSetBody("hero_set", "data\\hero_set.xpr", 0, {"skin"}));
    s.term();
    bundle = s.bytes();
    ChunkStream r;
    ChunkBody b;
    b.slot(8);
    b.w.u32(0xFFFFFFFF);
    b.w.u32(0x5EED);
    r.relocChunk("DSMW", b, 106, 1);
    r.term();
    reloc = r.bytes();
    XprContents x;
    x.vertexBuffers.push_back({std::vector<uint8_t>(3 * 44, 1)});
    x.indexBuffers.push_back({std::vector<uint8_t>(12, 2)});
    xpr = writeXpr(x);
    async_shutdown();
    pcfile_close_archives();
    std::string error;
    ASSERT_TRUE(writePkr(path("data.pkr"),
                         {{"data", "hero.all", bundle, PKR_ZLIB},
                          {"data", "m.dsm", reloc, PKR_STORED},
                          {"data", "hero.xpr", xpr, PKR_BZIP2},
                          {"data", "hero_set.xpr", writeXpr({}), PKR_STORED}},
                         &error))
        << error;
    pcfile_open_archives();
    async_startup();
  }
  void TearDown() override {
    bundleReset();
    xpr_set_device(nullptr);
    GameFiles::TearDown();
  }
  std::vector<uint8_t> bundle, reloc, xpr;
};
}  // namespace

TEST_F(ArchiveLoad, BundleStreamsThroughTheReaderAndRegistersItsResources) {
  async_set_running(1);
  MODEL* m = allLoad("data\\hero.all", 0, 8);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "hero");
  EXPECT_EQ(gAllBins[8].count, 1u);
  ASSERT_TRUE(gResources[0].registered);
  EXPECT_EQ(gResources[0].descriptor->fileName, "data\\hero.xpr");
  // The load activated the resource synchronously and the fix-up took its reference; it loads
  // again in stages from the archive.
  ASSERT_TRUE(gResources[0].active);
  EXPECT_EQ(gResources[0].refCount, 1);
  EXPECT_EQ(gResources[0].objectCount, 2u);
  EXPECT_NE(gResources[0].mesh->vertexBuffers[0].buffer, nullptr);
  ResourceDescriptor again = *gResources[0].mesh;
  CXBPackedResource staged;
  staged.register_resource(&again);
  staged.async_activate_resource();
  // One step a frame, as the level-group streamer drives it; at most about ten seconds.
  for (int frame = 0; frame < 20000 && !staged.async_update_CreateEnhancedResource(); ++frame)
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  EXPECT_TRUE(staged.active);
  EXPECT_EQ(staged.systemSize, gResources[0].systemSize);
  EXPECT_EQ(staged.videoSize, gResources[0].videoSize);
  EXPECT_EQ(std::memcmp(staged.systemBuffer, gResources[0].systemBuffer, staged.systemSize), 0);
  allUnloadBin(8);
}

TEST_F(ArchiveLoad, RelocatableFileReadsChunkByChunk) {
  PCFILE* f = chunkFileOpen("data\\m.dsm");
  uint8_t bytes[CHUNK_HEADER_SIZE];
  EXPECT_EQ(chunkFileRead(f, CHUNK_HEADER_SIZE, bytes), CHUNK_HEADER_SIZE);
  CHUNK_HEADER h = chunkDecodeHeader(bytes);
  EXPECT_EQ(h.id, chunkId("DSMW"));
  EXPECT_EQ(h.version, 106);
  std::vector<uint8_t> body(h.size);
  EXPECT_EQ(chunkFileReadFixedUp(f, &h, body.data()), h.size);
  EXPECT_EQ(le::u32(body.data()), 8u);  // the slot keeps its offset
  EXPECT_EQ(le::u32(chunkSlotPtr(body.data(), h.size, 0)), 0x5EEDu);
  chunkFileRead(f, CHUNK_HEADER_SIZE, bytes);
  EXPECT_EQ(chunkDecodeHeader(bytes).id, CHUNK_TERM);
  chunkFileClose(f);
}

TEST_F(ArchiveLoad, MissingBundleShowsTheDiscErrorScreen) {
  EXPECT_THROW(allLoad("data\\missing.all", 0, 8), filetest::DiscErrorShown);
  EXPECT_EQ(gAllBins[8].count, 0u);
}
