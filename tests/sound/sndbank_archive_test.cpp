// A bank whose files lie in the game's two archives, built by our archive writer: the bank
// files in data.pkr under "sfx", the samples in wavs.pkr under "sfx\wavs" (WavPack-packed),
// read through the file layer and its WAV reader.
#include "core/platform/PKR/pkr.h"
#include "core/platform/pkr_fixture.h"
#include "core/platform/vyx/pcfile.h"
#include "sound_fixture.h"

namespace sound_test {
namespace {

class BankArchives : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    dir_ = pkrtest::scratchDir();
    sndfile_set_source(nullptr);  // the file layer and its WAV reader
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    pcfile_close_archives();
    SoundTest::TearDown();
    if (!old_cwd_.empty()) {
      EXPECT_EQ(::chdir(old_cwd_.c_str()), 0);
    }
    std::filesystem::remove_all(dir_);
  }
  std::string dir_, old_cwd_;
};

TEST_F(BankArchives, LoadsFromTheArchivesAndPatchesTheScripts) {
  using sndbank_writer::FixRef;
  SNDSCRIPT_INSTRUCTION first[3]{}, second[2]{};
  first[2].opcode = second[1].opcode = SNDSCRIPT_OP_END;
  SNDSCRIPT_ENTRY list[] = {{first, "first"}, {second, "second"}, {nullptr, nullptr}};
  SNDSCRIPT_TABLE master[] = {{list, "global_sndscripts"}, {nullptr, "NULL"}};
  SNDSCRIPT_TABLE* saved = gSoundScriptGroups;
  gSoundScriptGroups = master;

  const std::vector<std::string> names = {"boomL", "hum"};
  std::string error;
  ASSERT_TRUE(toollib::writePkr(
      dir_ + "/data.pkr",
      {{"sfx", "global.hdr", sndbank_writer::header_file(2), PKR_STORED},
       {"sfx", "global.txt", sndbank_writer::list_file(names), PKR_ZLIB},
       {"sfx", "global.fix", sndbank_writer::fix_file({{{0, 0, 1}}, {{0, 1, 0}, {0, 0, 0}}}), PKR_STORED}},
      &error))
      << error;
  ASSERT_TRUE(toollib::writePkr(dir_ + "/wavs.pkr",
                                {{"sfx\\wavs", "boomL.wav", toollib::wavImage(1, 16, 4000), PKR_WAVPACK},
                                 {"sfx\\wavs", "hum.wav", toollib::wavImage(1, 16, 3000, 22050, 2, true), PKR_WAVPACK}},
                                &error))
      << error;
  pcfile_open_archives();
  ASSERT_NE(pcfile_data_archive(), nullptr);
  ASSERT_NE(pcfile_wavs_archive(), nullptr);

  ASSERT_EQ(sndbank_load("global"), 0);
  const SNDBANK& b = gSndBanks[0];
  ASSERT_EQ(b.sample_count, 2u);
  EXPECT_EQ((b.sample_handles[0] >> 16) & 0xFF, SOUNDAPI_TYPE_2D);  // ends in L
  EXPECT_EQ((b.sample_handles[1] >> 16) & 0xFF, SOUNDAPI_TYPE_3D);
  EXPECT_EQ(uint32_t(first[1].bank) << 16 | first[1].sample, 0u << 16 | 0u);
  EXPECT_EQ(uint32_t(second[0].bank) << 16 | second[0].sample, 0u << 16 | 1u);
  EXPECT_EQ(first[0].sample, 1);
  EXPECT_FALSE(printed("DSERROR"));
  // The unpacked samples fill their buffers: a one-shot of "hum" plays 3000 frames, then ends.
  SoundAPI_Set(b.sample_handles[1], SOUNDAPI_VOLUME, 0);
  SOUNDAPI_HANDLE h = SoundAPI_Play(b.sample_handles[1], 0);
  std::vector<float> out = dsound8_host::render(2500);
  EXPECT_GT(level(out, 0, 100) + level(out, 1, 100), 0.01);
  EXPECT_EQ(SoundAPI_GetStatus(h), SOUNDAPI_STATUS_PLAYING);
  dsound8_host::render(1000);
  EXPECT_EQ(SoundAPI_GetStatus(h), SOUNDAPI_STATUS_STOPPED);
  gSoundScriptGroups = saved;
}

}  // namespace
}  // namespace sound_test
