// The program's start-up brings the sound system up and loads the three resident banks into
// the first three slots; the shutdown frees them and releases the sound object.
#include "core/main.h"
#include "game/mainloop.h"
#include "core/platform/vyx/pcwin.h"
#include "sound_fixture.h"
#include "support/clock.h"
#include "support/empty_bundles.h"
#include "support/still_pictures.h"

namespace sound_test {
namespace {

TEST(SoundStartUp, ResidentBanksLoadThroughTheStartUpSequence) {
  test_support::TestClock clock{1000, 10'000'000};  // the legal screen's wait passes quickly
  files().clear();
  wavs().clear();
  for (const char* bank : {"frontend", "ravvik", "global"}) {
    const std::string stem = bank;
    files()["sfx\\" + stem + ".hdr"] = sndbank_writer::header_file(1);
    files()["sfx\\" + stem + ".txt"] = sndbank_writer::list_file({stem + "_sample"});
    files()["sfx\\" + stem + ".fix"] = sndbank_writer::fix_file({{}});
    add_wav("sfx\\wavs\\" + stem + "_sample.wav", 500);
  }
  sndfile_set_source(&kMemory);
  ASSERT_TRUE(dsound8_host::use_loopback(kRate));
  mainResetHandlers();
  mainResetOptions();
  pc_reset_window_state();
  ASSERT_NE(pc_create_window(nullptr), nullptr);

  allSetStreamIo(&test_support::kEmptyBundles);  // the shared bundles, without an archive
  xpr_set_io(&test_support::kStillPictures);      // the legal and title screens
  mainStartup();
  ASSERT_NE(snddrv_get_directsound(), nullptr);
  const char* names[3] = {"frontend", "ravvik", "global"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gResidentBanks[i], i);
    EXPECT_STREQ(gSndBanks[i].name, names[i]);
    EXPECT_EQ(gSndBanks[i].in_use, 1u);
    ASSERT_EQ(gSndBanks[i].sample_handles.size(), 1u);
    EXPECT_NE(gSndBanks[i].sample_handles[0], SOUNDAPI_BAD_HANDLE);
  }
  EXPECT_EQ(gSndBanksLoaded, 3);
  EXPECT_EQ(gSndVolumeTable[80], -193);  // the driver's start-up built its volume law

  mainShutdown();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gSndBanks[i].in_use, 0u);
  EXPECT_EQ(snddrv_get_directsound(), nullptr);

  mainResetHandlers();
  mainResetOptions();
  if (gMainWindow) DestroyWindow(gMainWindow);
  gMainWindow = nullptr;
  UnregisterClass("RavvikVendrok", nullptr);
  dsound8_host::use_default_device();
  sndfile_set_source(nullptr);
  allSetStreamIo(nullptr);
  xpr_set_io(nullptr);
}

}  // namespace
}  // namespace sound_test
