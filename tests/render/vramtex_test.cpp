// The sprite texture set: the writer and the reader agree, damaged index files are refused, and
// the set loads from its three files through the file layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "demoset.h"
#include "host/le.h"
#include "prim_fixture.h"

namespace {
using prim_test::PrimTest;

std::vector<uint8_t> inf(const toollib::VramSetDesc& d) { return toollib::writeVramInf(d); }

TEST(VramParse, ReadsWhatTheWriterWroteWithVMeasuredFromTheTop) {
  toollib::VramSetDesc d = prim_test::testSetDesc();
  d.sprites[10].vMin = 0.75f;  // stored as 0.25 from the bottom
  d.sprites[10].vMax = 0.25f;
  const std::vector<uint8_t> bytes = inf(d);
  // 745 sprite records of 40 bytes make 29800, followed by four names of 32 bytes.
  EXPECT_EQ(bytes.size(), 29800u + 4 * 32u);
  // Record 10 starts at byte 400 and its vMin lies 28 bytes in. The file holds 1 - 0.75 = 0.25,
  // which the reader turns back into 0.75.
  EXPECT_FLOAT_EQ(le::f32(&bytes[10 * 40 + 28]), 0.25f);
  // The last argument is the size of the page file in bytes. A page takes 12, so 24 make two
  // pages.
  VRAM_SET set = vramtexParse(bytes.data(), bytes.size(), 24);
  ASSERT_TRUE(set.error.empty()) << set.error;
  EXPECT_EQ(set.pageCount, 2u);
  const VRAM_SPRITE& s = set.sprites[10];
  EXPECT_FLOAT_EQ(s.vMin, 0.75f);
  EXPECT_FLOAT_EQ(s.vMax, 0.25f);
  EXPECT_EQ(s.width, 16);
  EXPECT_EQ(s.height, 8);
  EXPECT_EQ((set.sprites[20].flags >> 13) & 0xFF, 6u);
  // The low 12 bits of the flags are the index into the name table; bits 13 to 20 are a separate
  // field.
  EXPECT_EQ(set.names[s.flags & 0xFFF], "Badge");
}

TEST(VramParse, DamagedIndexFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    // The damage is done to the description before it is written, so the rest of the file stays
    // well formed and one check is met at a time. A short file can't be made that way, hence the
    // separate cut.
    void (*damage)(toollib::VramSetDesc&);
    uint32_t tps;
    size_t cut;  // bytes removed from the end
    const char* reason;
  } cases[] = {
      {"short", [](toollib::VramSetDesc&) {}, 24, 29800 + 4 * 32 - 100, "fewer than"},
      {"name past the table", [](toollib::VramSetDesc& d) { d.sprites[10].nameIndex = 4; }, 24, 0, "name table"},
      {"page past the count", [](toollib::VramSetDesc& d) { d.sprites[11].page = 2; }, 24, 0, "past the page count"},
      {"rectangle outside", [](toollib::VramSetDesc& d) { d.sprites[10].uMax = 1.5f; }, 24, 0, "outside its page"},
      {"negative size", [](toollib::VramSetDesc& d) { d.sprites[10].width = -3; }, 24, 0, "negative size"},
      {"thirty pages", [](toollib::VramSetDesc&) {}, 360, 0, "more than the 29"},
  };
  for (const Case& c : cases) {
    toollib::VramSetDesc d = prim_test::testSetDesc();
    c.damage(d);
    std::vector<uint8_t> bytes = inf(d);
    bytes.resize(bytes.size() - c.cut);
    VRAM_SET set = vramtexParse(bytes.data(), bytes.size(), c.tps);
    EXPECT_NE(set.error.find(c.reason), std::string::npos) << c.what << ": " << set.error;
    // A refused set comes back without sprites, so a caller can't use half of it.
    EXPECT_TRUE(set.sprites.empty()) << c.what;
  }
  // 348 bytes of pages give 29 pages, the most the sort bins take.
  const std::vector<uint8_t> bytes = inf(prim_test::testSetDesc());
  // 348 / 12 = 29 pages is still accepted, while the 360 bytes in the table above make 30 and are
  // refused.
  EXPECT_EQ(vramtexParse(bytes.data(), bytes.size(), 348).pageCount, 29u);
  EXPECT_TRUE(vramtexParse(bytes.data(), bytes.size(), 348).error.empty());
}

TEST_F(PrimTest, SpritesAreFoundByIdAndByNameInAnyCase) {
  toollib::VramSetDesc d = prim_test::testSetDesc();
  // One size that isn't zero is enough for a sprite to count as available.
  d.sprites[40] = toollib::VramSpriteDesc{0, 0, 0, 5, 1, 0, 0, 0, 1, 1};  // width 0, height 5: available
  const std::vector<uint8_t> bytes = inf(d);
  vramtexUseSet(vramtexParse(bytes.data(), bytes.size(), 24));
  ASSERT_NE(vramtexGetSprite(40), nullptr);
  EXPECT_EQ(vramtexGetSprite(40)->height, 5);
  // An id within the table but without a picture is a hard stop, while 745, one past the last
  // record, gives a null pointer.
  EXPECT_FATAL(vramtexGetSprite(30), "TGA not available");
  EXPECT_EQ(vramtexGetSprite(745), nullptr);
  EXPECT_EQ(vramtexFindByName("bADGE"), 10);  // the first match in id order
  EXPECT_EQ(vramtexFindByName("RING"), 11);
  EXPECT_EQ(vramtexFindByName("missing"), VRAM_NOT_FOUND);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(PrimTest, TheDemoSetLoadsFromItsThreeFilesAndADamagedOneIsRefused) {
  for (const toollib::DemoBundle& f : toollib::demoSpriteSet()) {
    std::string path = f.path;
    // The set's paths use backslashes, which std::filesystem takes as separators on Windows alone.
    for (char& c : path) c = c == '\\' ? '/' : c;
    writeFile(path, f.bytes);
  }
  openFileLayer();
  vramtexLoad("DATA\\VRAM\\VRAMTGA");
  ASSERT_TRUE(vramtexLoaded());
  EXPECT_EQ(vramtexPageCount(), 1u);
  EXPECT_NE(vramtexGetPageTexture(0), nullptr);
  EXPECT_EQ(vramtexGetPageTexture(1), nullptr);
  // Character sprites start at 253 with code 33, so 'A' (65) is sprite 285.
  ASSERT_NE(vramtexGetSprite(253 + ('A' - 33)), nullptr);
  EXPECT_EQ(vramtexFindByName("BUTTON_0"), 733);
  vramtexUnload();
  EXPECT_FALSE(vramtexLoaded());
  // With no set loaded the lookup gives null and does not stop the program.
  EXPECT_EQ(vramtexGetSprite(253), nullptr);

  // A page number past the page file: refused, logged, and the game goes on without sprites.
  std::vector<uint8_t> bytes = toollib::demoSpriteSet()[0].bytes;
  // The first byte of a record is its page number. Sprite 253 starts at byte 10120, and page 3
  // does not exist in a set of one page.
  bytes[253 * 40] = 3;
  writeFile("DATA/VRAM/VRAMTGA_0.INF", bytes);
  vramtexLoad("DATA\\VRAM\\VRAMTGA");
  EXPECT_FALSE(vramtexLoaded());
  EXPECT_NE(log().find("refused: sprite 253 lies on page 3"), std::string::npos) << log();
  // Adding a sprite without a set must do nothing: the pool's count stays at 0.
  xbprim_add_sprite(camera(0), 253, 0, 0, 0, 1, 1, 0, 0, 0);
  EXPECT_EQ(gPrimPools[gOtherRenderList].spriteCount, 0u);

  std::filesystem::remove_all("DATA");
  vramtexLoad("DATA\\VRAM\\VRAMTGA");
  EXPECT_FALSE(vramtexLoaded());
  EXPECT_NE(log().find("not found"), std::string::npos);
}

}  // namespace
