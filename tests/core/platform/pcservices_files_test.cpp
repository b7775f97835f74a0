// The loaders of image files and WAV files read their files through the file layer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/pending.h"
#include "core/platform/pkr_fixture.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/pcservices.h"
#include "host/d3d8.h"
#include "host/d3dx8tex.h"
#include "imagewriter.h"
#include "pkrbuild.h"
#include "riffwriter.h"

namespace {

// The two WAV entries share the same sample bytes and differ in format, one plain PCM and one
// tagged 2, so a different result comes from the format block. The image archive holds one real
// picture and one entry of three bytes that is no image at all.
class LoadersOverArchives : public pkrtest::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    samples.resize(1001);
    // The cast keeps the low eight bits, so the pattern wraps: sample 19 is 247 and sample 20 is
    // 260 - 256 = 4.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 13);
    std::string error;
    ASSERT_TRUE(toollib::writePkr(path("wavs.pkr"),
                                  {{"sfx\\wavs", "tone.wav", toollib::pcmWav(1, 22050, 8, samples), PKR_STORED},
                                   {"sfx\\wavs", "adpcm.wav",
                                    toollib::riffImage("WAVE", {{"fmt ", toollib::wavFormatBlock(2, 1, 22050, 4, true, 32)},
                                                                {"data", samples}}),
                                    PKR_STORED}},
                                  &error))
        << error;
    ASSERT_TRUE(toollib::writePkr(path("data.pkr"),
                                  {{"", "cursor.tga", toollib::tgaImage(2, 2, {1, 2, 3, 4}, true), PKR_ZLIB},
                                   {"data", "junk.tga", {1, 2, 3}, PKR_STORED}},
                                  &error))
        << error;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldCwd = cwd;
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    pcfile_open_archives();
  }
  void TearDown() override {
    pcfile_close_archives();
    // An early failure in SetUp leaves this empty, and the directory was not changed.
    if (!oldCwd.empty()) {
      EXPECT_EQ(::chdir(oldCwd.c_str()), 0);
    }
    Scratch::TearDown();
  }
  std::vector<uint8_t> samples;
  std::string oldCwd;
};

// The returned size is padded to a multiple of four: 1001 sample bytes become 1004, and the three
// extra bytes must be zero. The caller owns the buffer and releases it with free.
TEST_F(LoadersOverArchives, WavFilesFromTheSoundArchive) {
  WAVEFORMATEX f{};
  uint32_t size = 0;
  uint8_t* out = pc_read_wav_file("sfx\\wavs\\tone.wav", &f, &size);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(size, 1004u);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out));
  EXPECT_EQ(out[1001] | out[1002] | out[1003], 0);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  std::free(out);

  // A nonzero start value shows that the failing call itself writes the zero. The format is filled
  // in before the load is refused, so f holds tag 2 although no samples come back.
  size = 5;
  EXPECT_EQ(pc_read_wav_file("sfx\\wavs\\adpcm.wav", &f, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(f.wFormatTag, 2);
  size = 5;
  EXPECT_EQ(pc_read_wav_file("sfx\\wavs\\none.wav", &f, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(LoadersOverArchives, TexturesFromImageFiles) {
  // The address of a local serves as a recognisable non-null pointer. It is only compared, never
  // used as a texture, and would reveal a load that cleared the slot on failure.
  int marker = 0;
  IDirect3DTexture8* slot = reinterpret_cast<IDirect3DTexture8*>(&marker);
  // Each failure says how far the load came: no file, no image, then no device to make it on
  // (the renderer has not started).
  EXPECT_EQ(pc_load_texture_file("missing.tga", &slot), kD3DXErrNotFound);
  EXPECT_EQ(pc_load_texture_file("data\\junk.tga", &slot), kD3DXErrInvalidData);
  EXPECT_EQ(pc_load_texture_file("cursor.tga", &slot), D3DERR_INVALIDCALL);
  EXPECT_EQ(slot, reinterpret_cast<IDirect3DTexture8*>(&marker)) << "a failed load leaves the slot alone";
  // Failed HRESULT values are negative, so this accepts whichever error the missing device leads
  // to.
  EXPECT_LT(pc_load_cursor_texture(), 0);
  EXPECT_EQ(gCursorTexture, nullptr);
}

}  // namespace
