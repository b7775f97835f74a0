// Texture files and the texture-file table, on files written by our writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/le.h"
#include "host/d3d8.h"
#include "pc/pctexfile.h"
#include "rend_fixture.h"
#include "texfilewriter.h"

namespace {

using toollib::TexFileSpec;
using toollib::writeTexFile;

// Checks that texture files are parsed, converted and held in a table of reference-counted rows.
// The TexFileTable tests swap the table's three hooks: a name is looked up in gFiles, each
// converted image is kept in gMade and each texture given up is noted in gReleased. A test
// therefore fills gFiles before it calls createD3DTextures, unless it wants the path of a file
// that can't be read. The device test replaces just the reader and gets real textures, and the
// parse test works on bytes alone, without the table.
std::map<std::string, std::vector<uint8_t>> gFiles;
// A name that isn't in gFiles gives false and leaves out untouched, which stands for a file that
// can't be opened.
bool readFile(const char* name, std::vector<uint8_t>& out) {
  auto it = gFiles.find(name);
  if (it == gFiles.end()) return false;
  out = it->second;
  return true;
}
// Textures are stand-in objects counted by address; the test only needs their identity.
std::vector<ConvertedTexture> gMade;
std::vector<IDirect3DTexture8*> gReleased;
IDirect3DTexture8* make(const ConvertedTexture& image) {
  gMade.push_back(image);
  return reinterpret_cast<IDirect3DTexture8*>(uintptr_t(0x1000 + 16 * gMade.size()));
}
void release(IDirect3DTexture8* t) { gReleased.push_back(t); }

class TexFileTable : public ::testing::Test {
 protected:
  void SetUp() override {
    gFiles.clear();
    gMade.clear();
    gReleased.clear();
    reader_ = gTexFileReader, maker_ = gTextureMaker, releaser_ = gTextureReleaser;
    gTexFileReader = readFile;
    gTextureMaker = make;
    gTextureReleaser = release;
    // With the rows empty, a test can expect its first file in row 0.
    clearTexFileTable();
  }
  void TearDown() override {
    releaseAllTexFiles();
    gTexFileReader = reader_, gTextureMaker = maker_, gTextureReleaser = releaser_;
  }
  TexFileReader reader_;
  TextureMaker maker_;
  TextureReleaser releaser_;
};

// Byte i is seed + 3i modulo 256, so bytes(4, 9) is 9, 12, 15, 18. Neighbouring bytes differ, so a
// shifted row shows in a comparison.
std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 3);
  return b;
}

TEST_F(TexFileTable, SameNameSharesARowUntilItsLastRelease) {
  // 64 bytes are 4 x 4 texels of 4 bytes; 32 bytes are 8 x 2 texels of 2 bytes, the top level
  // alone. The three smaller levels expected below are thus not stored in the file.
  gFiles["a.tex"] = writeTexFile({{0, 21, 4, 4, bytes(64, 1)}, {1, 23, 8, 2, bytes(32, 2)}});
  int32_t row = createD3DTextures("a.tex");
  ASSERT_EQ(row, 0);
  EXPECT_EQ(createD3DTextures("a.tex"), 0);
  EXPECT_EQ(gTexFileTable[0].refCount, 2);
  EXPECT_EQ(getTexFileTextureCount(0), 2);
  // Still two images after two creates: the second one only raised the count.
  ASSERT_EQ(gMade.size(), 2u);
  EXPECT_EQ(gMade[0].levels.size(), 1u);
  EXPECT_EQ(gMade[1].levels.size(), 4u);  // 8x2 with a full chain: 8x2, 4x1, 2x1, 1x1
  EXPECT_EQ(gMade[1].d3dFormat, 23u);
  // Takes the count from 2 to 1, so both textures must survive; the next release reaches 0 and
  // gives up both.
  releaseTexFile(row);
  EXPECT_TRUE(gReleased.empty());
  EXPECT_NE(getTexFileTextures(row), nullptr);
  releaseTexFile(row);
  EXPECT_EQ(gReleased.size(), 2u);
  EXPECT_EQ(getTexFileTextures(row), nullptr);
  releaseTexFile(-1);  // ignored
}

// An unreadable file and a file of no textures each take a row and keep it, so a lack of textures
// can't mark a row as free. The missing file's row also keeps its name: asking again shares row 0
// instead of taking row 3.
TEST_F(TexFileTable, RowsWithoutTexturesStayTaken) {
  gFiles["empty.tex"] = writeTexFile({});
  int32_t missing = createD3DTextures("missing.tex");
  int32_t empty = createD3DTextures("empty.tex");
  gFiles["b.tex"] = writeTexFile({{0, 21, 1, 1, bytes(4, 9)}});
  int32_t b = createD3DTextures("b.tex");
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(b, 2);  // not handed a row still held by the two files without textures
  EXPECT_EQ(createD3DTextures("missing.tex"), 0);
  EXPECT_EQ(gTexFileTable[0].refCount, 2);
}

TEST_F(TexFileTable, OverflowIsRefused) {
  // None of these names is in gFiles, so the table fills up without a texture being made.
  for (int i = 0; i < TEX_FILE_ROWS; ++i) ASSERT_EQ(createD3DTextures(("f" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(createD3DTextures("one more"), -1);
  // One release frees a row even though it never had textures, and the next new name gets its
  // index.
  releaseTexFile(7);
  EXPECT_EQ(createD3DTextures("one more"), 7);
}

TEST_F(TexFileTable, RowsArePlacedAtTheFormatPitchAndBlocksCopiedWhole) {
  // A 2x2 A8R8G8B8 texture stored with 8-byte rows, one stored with 6-byte rows (each placed at
  // the 8-byte pitch, the rest zero), and a 8x8 DXT1 of 32 bytes.
  gFiles["c.tex"] = writeTexFile({{0, 21, 2, 2, bytes(16, 5)}, {0, 21, 2, 2, bytes(12, 7)},
                                  {0, fourcc('D', 'X', 'T', '1'), 8, 8, bytes(32, 6)}});
  ASSERT_EQ(createD3DTextures("c.tex"), 0);
  ASSERT_EQ(gMade.size(), 3u);
  EXPECT_EQ(gMade[0].levels[0], bytes(16, 5));
  // 12 bytes over 2 rows are 6 a row, while the pitch is 2 x 4 = 8. Bytes 0 to 5 stay in place,
  // bytes 6 to 11 move to 8, and 6, 7, 14 and 15 remain zero.
  std::vector<uint8_t> shortRows = bytes(12, 7), placed(16, 0);
  std::copy(shortRows.begin(), shortRows.begin() + 6, placed.begin());
  std::copy(shortRows.begin() + 6, shortRows.end(), placed.begin() + 8);
  EXPECT_EQ(gMade[1].levels[0], placed);
  // 8 x 8 DXT1 is 2 x 2 blocks of 8 bytes, so the 32 bytes fill the level with no padding.
  EXPECT_EQ(gMade[2].levels[0], bytes(32, 6));
}

// Without stand-ins the table makes its textures on the device, with their levels, and its last
// release gives them up.
using TexFilesOnDevice = rend_test::RendTest;
TEST_F(TexFilesOnDevice, TexturesAreMadeOnTheDeviceAndReleasedWithTheRow) {
  start();
  TexFileReader reader = gTexFileReader;
  gTexFileReader = readFile;
  clearTexFileTable();
  gFiles["d.tex"] = writeTexFile({{0, 21, 2, 2, bytes(16, 3)}, {1, 23, 8, 4, bytes(64, 4)}});
  int32_t row = createD3DTextures("d.tex");
  ASSERT_GE(row, 0);
  ASSERT_EQ(getTexFileTextureCount(row), 2);
  IDirect3DTexture8** t = getTexFileTextures(row);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t[0], nullptr);
  ASSERT_NE(t[1], nullptr);
  EXPECT_EQ(t[0]->GetLevelCount(), 1u);
  EXPECT_EQ(t[1]->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t[0]->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::vector<uint8_t> top = bytes(16, 3);
  // Compared row by row, since the device's pitch may be wider than the 8 bytes of a row.
  EXPECT_EQ(0, std::memcmp(lr.pBits, top.data(), 8));
  EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(lr.pBits) + lr.Pitch, top.data() + 8, 8));
  t[0]->UnlockRect(0);
  IDirect3DTexture8* kept = t[1];
  // The extra reference keeps the texture alive past the row's release, so that its count can
  // still be read from Release.
  kept->AddRef();
  releaseTexFile(row);
  EXPECT_EQ(getTexFileTextures(row), nullptr);
  EXPECT_EQ(kept->Release(), 0u);  // the row's own reference went with it
  gTexFileReader = reader;
}

TEST(TexFileParse, BadFilesAreRefusedWithAReason) {
  std::vector<TexFileImage> out;
  auto good = writeTexFile({{0, 21, 2, 2, bytes(16, 1)}});
  EXPECT_EQ(pctexfile_parse(good, out), "");
  ASSERT_EQ(out.size(), 1u);
  // 16 bytes of header plus one descriptor of 24.
  EXPECT_EQ(out[0].offset, 40u);
  // Each lambda edits its own copy of good, so one field is bad at a time. With offset 0xFFFFFFF0,
  // adding the 16 texel bytes in 32 bits would wrap to 0 and seem to fit. The last two files hold
  // twice what their size allows: 32 bytes for four 4-byte texels, and 16 for a single 8-byte DXT1
  // block.
  struct { std::vector<uint8_t> file; const char* why; } cases[] = {
      {std::vector<uint8_t>(12), "shorter than its header"},
      {[&] { auto f = good; le::put32(&f[8], 1000); return f; }(), "descriptor table past the end"},
      {[&] { auto f = good; le::put32(&f[16 + 20], 0xFFFFFFF0u); return f; }(), "texel data past the end"},
      {[&] { auto f = good; le::put32(&f[16 + 12], 0); return f; }(), "bad size"},
      {[&] { auto f = good; le::put32(&f[16 + 16], 5000); return f; }(), "bad size"},
      {writeTexFile({{0, 21, 2, 2, bytes(32, 1)}}), "more texel data than its format holds"},
      {writeTexFile({{0, fourcc('D', 'X', 'T', '1'), 4, 4, bytes(16, 1)}}), "more texel data than its format holds"},
  };
  // The wanted text is searched for within the reason, so a message may carry more detail around
  // it.
  for (const auto& c : cases) {
    std::string why = pctexfile_parse(c.file, out);
    EXPECT_NE(why.find(c.why), std::string::npos) << "wanted \"" << c.why << "\", got \"" << why << "\"";
  }
  // An unknown format parses but does not convert.
  auto odd = writeTexFile({{0, 0x1234, 2, 2, bytes(16, 1)}});
  ASSERT_EQ(pctexfile_parse(odd, out), "");
  ConvertedTexture image;
  EXPECT_FALSE(pctexfile_convert(odd, out[0], image));
}

}  // namespace
