// Animation and shadow files read out of the game's archive through the file layer.
#include <gtest/gtest.h>

#include "bundle_fixture.h"
#include "core/platform/file_fixture.h"
#include "modelwriter.h"
#include "support/fatal.h"

using namespace toollib;

namespace {
// A real archive holding an animation file and a shadow file is written, then both are read back
// through the file layer onto a model in bin 2. SetUp registers that model from a bundle built in
// memory, so only the two files under test come from the archive. The test then checks list order,
// ids and a missing file, and that unloading bin 2 empties the registry.
class ModelFiles : public filetest::GameFiles {
 protected:
  void SetUp() override {
    GameFiles::SetUp();
    bundleReset();
    AnimSpec a, b;
    a.name = "swing";
    a.tracks = {{0, CHANNEL_ROTATION, 0, {{0, 0, 0, packRotation(0, 1024, 512)}}}};
    b.name = "stab";
    LodSpec shadow;
    shadow.distance = 3.0f;
    // Reading stops and the archives are closed before data.pkr is written, then opened again so
    // that the new one is seen.
    async_shutdown();
    pcfile_close_archives();
    std::string error;
    ASSERT_TRUE(writePkr(path("data.pkr"),
                         {{"data", "sword.ani", animationFile({a, b}), PKR_ZLIB},
                          {"data", "sword.shd", shadowFile({shadow}), PKR_STORED}},
                         &error))
        << error;
    pcfile_open_archives();
    ChunkStream s;
    s.chunk("MODE", modelBody("sword"));
    s.term();
    uint8_t* buf = static_cast<uint8_t*>(std::malloc(s.bytes().size()));
    std::memcpy(buf, s.bytes().data(), s.bytes().size());
    allAddToBin(2, buf);
    allParseBuffer(buf, uint32_t(s.bytes().size()));
    model = allLoad(nullptr, ALL_FLAG_NO_FILE, 2);
  }
  void TearDown() override {
    bundleReset();
    GameFiles::TearDown();
  }
  MODEL* model = nullptr;
};
}  // namespace

TEST_F(ModelFiles, AnimationAndShadowFilesLoadFromTheArchive) {
  ASSERT_NE(model, nullptr);
  ANIMATION* last = modelLoadAnimationFile(model, "data\\sword.ani", 7);
  ASSERT_NE(last, nullptr);
  // Each animation read goes to the head of the list, so the file's second one is returned and
  // "swing" follows it.
  EXPECT_STREQ(last->name, "stab");
  EXPECT_EQ(last->id(), 7);
  ASSERT_NE(last->next, nullptr);
  EXPECT_STREQ(last->next->name, "swing");
  EXPECT_EQ(modelLoadAnimationFile(model, "data\\missing.ani", 7), nullptr);
  modelLoadShadowFile(model, "sword.shd");
  ASSERT_NE(model->shadow, nullptr);
  EXPECT_EQ(model->shadow->switchDistance, 3.0f);
  allUnloadBin(2);
  EXPECT_EQ(gModelHead, nullptr);
}
