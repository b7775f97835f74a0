// Music tracks and movies by id, and the music streamer playing generated files on the loopback
// device from the "music" folder of a scratch working directory.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/bink.h"
#include "host/mediawrite.h"
#include "pc/binkmovie.h"
#include "pc/pcrend.h"
#include "sound/binkmusic.h"
#include "sound/music.h"
#include "sound_fixture.h"
#include "render/subtitles.h"
#include "support/recording_movie.h"
#include "support/calls.h"
#include "support/tone.h"

namespace sound_test {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory, mission 3, both volumes at 100 and a loading test that
// answers no. Tests write tones with track(), ask for music through the music or BinkMusic calls
// and pull the sound with listen(). What was requested is checked by counting debug lines, and
// what was heard by the frequency and peak of the rendered samples.
class Music : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    const char* tmp = std::getenv("RAVVIK_TEST_TMP");
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep test processes that run side by side out of each other's
    // files.
    dir_ = fs::path(tmp ? tmp : "tmp") / ("music_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "music");
    old_ = fs::current_path();
    fs::current_path(dir_);
    ini_forget();
    gSettingsPath[0] = 0;
    pc_startup_config();  // the base directory: this one
    gMusicVolume = 100;
    gMovieVolume = 100;
    gMission = 3;
    musicSetBossPanelTest(nullptr);
    gMusicKind = -1;
    musicSetLoadingTest([] { return false; });
  }
  void TearDown() override {
    // Comes first, while the track files and the working directory are still in place.
    musicShutdown();
    musicSetLoadingTest(nullptr);
    ini_forget();
    // The process leaves the scratch directory before it is deleted.
    fs::current_path(old_);
    fs::remove_all(dir_);
    SoundTest::TearDown();
  }
  // A track file in the music folder: a tone of seconds.
  void track(const std::string& name, double seconds, double frequency = 440.0, double level = 0.5) {
    media_writer::Spec s;
    s.tones = {{frequency, level}};
    s.seconds = seconds;
    s.rate = kRate;
    std::string error;
    // A failed ASSERT returns from this helper only; the calling test runs on without the file.
    ASSERT_TRUE(media_writer::write((dir_ / "music" / (name + ".bik")).string(), s, &error)) << error;
  }
  // Renders seconds of loopback output as the decoding thread queues the sound.
  std::vector<float> listen(double seconds) {
    constexpr int kChunk = 512;
    std::vector<float> out;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (out.size() / 2 < size_t(seconds * kRate) && std::chrono::steady_clock::now() < give_up) {
      HBINK s = binkmusic_stream();
      // Renders only when a whole chunk is queued, so a slow decoding thread does not put gaps
      // into the samples. Output grows in steps of 512 frames of two samples: at a rate of 44100,
      // 0.1 seconds needs 4410 frames and returns 9 chunks, 4608 frames. After 8 seconds the loop
      // gives up, and the check below reports the short result.
      if (s && bink_host::queued_seconds(s) >= double(kChunk) / kRate) {
        std::vector<float> part = dsound8_host::render(kChunk);
        out.insert(out.end(), part.begin(), part.end());
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    EXPECT_GE(out.size() / 2, size_t(seconds * kRate)) << "the stream stopped feeding";
    return out;
  }
  // Counts lines that contain the text, so "BinkMusic_Queue(" finds requests for any track and a
  // longer text finds one track. Totals grow as a test goes on, which is why later checks expect
  // the sum so far.
  size_t lines(const std::string& text) const {
    size_t n = 0;
    for (const std::string& l : debug_lines()) n += l.find(text) != std::string::npos;
    return n;
  }
  std::string settings_text() const {
    // Binary mode keeps the \r\n line ends, which the settings test searches for and measures.
    std::ifstream in(dir_ / "Ravvik.INI", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path dir_, old_;
};

TEST_F(Music, TrackTableRows) {
  // missions is a bit mask in which bit n stands for mission n: M3ENDDCAM has 0x8, M4DISG has
  // 0x10, and 0x42 covers missions 1 and 6. A value of -1 has every bit set.
  struct Row {
    int32_t index;
    const char* name;  // null: any name
    int16_t missions, kind;
  } rows[] = {{0, nullptr, 0x4, 7},  {1, nullptr, 0x8, 2},   {12, "M4DISG", 0x10, 3}, {17, nullptr, -1, 4},
              {21, nullptr, 0x42, 2}, {22, nullptr, 0x102, 2}, {74, nullptr, 0x4, 2}, {83, nullptr, 0x2, 7},
              {86, nullptr, 0x80, 0}, {87, "M3ENDDCAM", 0x8, 3}, {88, "M3ENDDCAM_F", 0x8, 3},
              {89, "M4DISG_F", 0x10, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    const MUSIC_TRACK& t = gMusicTracks[r.index];
    if (r.name) {
      EXPECT_STREQ(t.name, r.name);
    }
    EXPECT_EQ(t.missions, r.missions);
    EXPECT_EQ(t.kind, r.kind);
  }
  for (int32_t i = 0; i < MUSIC_TRACK_COUNT; ++i) {
    // Rows 42 to 73 are the only ones whose names start with a small x; they lie inside the longer
    // run 25 to 73, which is all of kind 4.
    const bool biography = i >= 42 && i <= 73;
    EXPECT_EQ(gMusicTracks[i].name[0] == 'x', biography) << i;
    if (i >= 25 && i <= 73) {
      EXPECT_EQ(gMusicTracks[i].kind, 4) << i;
    }
  }
}

TEST_F(Music, MoviesByIdNameTheirFilesAndSetTheirUnlockBits) {
  // A bit of -1 means that the movie unlocks nothing. Ids outside the table, such as 33 and -7,
  // give the same name as id 0, while 32 has no name at all and -1 has one of its own.
  struct Case {
    int32_t id;
    const char* name;
    int32_t bit;
  } cases[] = {{-1, "Fennwick", -1}, {0, "DUNLOGO", -1}, {1, "CS_17", 13},   {3, "CS_5B", 5},    {4, "TROVAN", -1},
               {7, "CS_26", -1},     {22, "CS_30", 19},  {24, "ATTRACT", -1}, {26, "CS_1c", 1},  {27, "CS_32", 21},
               {28, "QZLOGO", -1},   {31, "OUTTAKE3", -1}, {32, nullptr, -1}, {33, "DUNLOGO", -1}, {-7, "DUNLOGO", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.name) {
      EXPECT_STREQ(movieName(c.id), c.name);
    } else {
      EXPECT_EQ(movieName(c.id), nullptr);
    }
    EXPECT_EQ(movieUnlockBit(c.id), c.bit);
  }
  gMovieUnlocks = 1;
  gMovieUnlockCount = 1;
  test_support::RecordingMovie player;
  gBinkMovie = &player;
  pending::clear();
  moviePlay(3);
  // Movie 3 has bit 5, so the mask goes from 1 to 33 and the count to 2. Playing it again, or
  // playing movie 7, which has no bit, leaves both as they are.
  EXPECT_EQ(gMovieUnlocks, 1u | 1u << 5);
  EXPECT_EQ(gMovieUnlockCount, 2);
  moviePlay(3);
  moviePlay(7);
  EXPECT_EQ(gMovieUnlocks, 1u | 1u << 5);
  EXPECT_EQ(gMovieUnlockCount, 2);
  EXPECT_TRUE(
      test_support::inOrder(pending::calls(), {"inputCopyMasterPad", "inputCopyMasterPad", "BinkMovie::Play"}));
  EXPECT_EQ(test_support::count(pending::calls(), "BinkMovie::Play"), 3u);
  // Bits above 24 are not counted.
  gMovieUnlocks = 1u << 30 | 1u;
  // Movie 0 unlocks nothing, yet the count drops from 2 to 1: it is worked out from the mask on
  // each play, not stepped up.
  moviePlay(0);
  EXPECT_EQ(gMovieUnlockCount, 1);
  // The player is a local object, so the global pointer must not outlive it.
  gBinkMovie = nullptr;
}

TEST_F(Music, RequestsDuringLoadingWaitForTheLoader) {
  musicInit();
  musicSetLoadingTest([] { return true; });
  musicPlayTrack(5, 1);
  EXPECT_EQ(lines("BinkMusic_Queue("), 0u);
  // The request is stored with its track and loop flag instead of being queued; musicPlayDeferred
  // later queues it and clears pending.
  EXPECT_EQ(gMusicDeferred.pending, 1);
  EXPECT_EQ(gMusicDeferred.track, 5);
  EXPECT_EQ(gMusicDeferred.loop, 1);
  musicSetLoadingTest([] { return false; });
  musicPlayDeferred();
  EXPECT_EQ(gMusicDeferred.pending, 0);
  EXPECT_EQ(lines("BinkMusic_Queue(M3_AMB_LAB, Loop) called"), 1u);
  // Track 5 has no file: the failure is logged once and not retried.
  EXPECT_EQ(lines("BinkMusic Error("), 1u);
  musicPlayTrack(5, 1);
  musicUpdate();
  EXPECT_EQ(lines("BinkMusic Error("), 1u);
  EXPECT_EQ(BinkMusic_GetStatus(), 0);
}

TEST_F(Music, KindRequestsPickRowsOfTheMission) {
  musicInit();
  // Mission 3: ambience (kind 1) is row 5; asking twice plays it once.
  musicPlayKindForMission(1, -1);
  musicPlayKindForMission(1, -1);
  EXPECT_EQ(lines("BinkMusic_Queue("), 1u);
  EXPECT_EQ(lines("BinkMusic_Queue(M3_AMB_LAB, Loop) called"), 1u);
  EXPECT_EQ(gMusicTrack, 5);
  EXPECT_EQ(gMusicKind, 1);
  // The third speech track of mission 3 (rows 7, 8, 9, ...), never looped.
  musicPlayKindForMission(3, 2);
  EXPECT_EQ(lines("BinkMusic_Queue(M3_SPEECH_C, Nonloop) called"), 1u);
  // With the boss panel up the first-of-kind request is ignored; no row, nothing.
  musicSetBossPanelTest([] { return true; });
  // Mission 3 does have a row of kind 2, row 1, so only the boss panel can hold this request back.
  musicPlayKindForMission(2, -1);
  musicSetBossPanelTest(nullptr);
  musicPlayKindForMission(5, -1);
  // Still the two requests from above, and the kind stays at that of the speech track.
  EXPECT_EQ(lines("BinkMusic_Queue("), 2u);
  EXPECT_EQ(gMusicKind, 3);
  // Speech track 87 starts its subtitles.
  gSubtitleActive = 0;
  // Starts from values the call has to change, so 108 can only come from the track.
  gSubtitles.currentId = -1;
  musicPlayTrack(87, 0);
  EXPECT_EQ(gSubtitleActive, 1u);
  EXPECT_EQ(gSubtitles.currentId, 108);
  gSubtitleActive = 0;
}

TEST_F(Music, StreamerPlaysLoopsChangesVolumeStopsAndRestarts) {
  track("M2_ACTION_A", 0.5);
  musicInit();
  EXPECT_TRUE(binkmusic_music_on());
  musicPlayTrack(0, 1);
  EXPECT_EQ(lines("BinkMusic_Queue(M2_ACTION_A, Loop) called"), 1u);
  // Status 1 already holds once a track is queued, before any sound; 0 means stopped and 2 means
  // played to the end.
  EXPECT_EQ(BinkMusic_GetStatus(), 1);
  EXPECT_FALSE(binkmusic_thread_alive());  // silent until the update starts it
  musicUpdate();
  EXPECT_TRUE(musicPlaying());
  // Three times through the half-second file.
  std::vector<float> s = listen(1.5);
  test_support::ToneReading r = test_support::read_tone(s, kRate, 0, 512);
  EXPECT_NEAR(r.frequency, 440.0, 4.0);
  EXPECT_NEAR(r.peak, 0.5, 0.05);
  EXPECT_EQ(BinkMusic_GetStatus(), 1);  // a looping track never finishes
  musicSetVolume(0.5f);
  // Full level is 32768, so 0.5 gives 16384, and the tone's peak of 0.5 is heard at 0.25.
  EXPECT_EQ(binkmusic_volume(), 16384);
  r = test_support::read_tone(listen(0.5), kRate, 0, 512);
  EXPECT_NEAR(r.peak, 0.25, 0.04);
  // Stopped: no stream, silence.
  musicStop();
  EXPECT_EQ(BinkMusic_GetStatus(), 0);
  EXPECT_FALSE(binkmusic_thread_alive());
  EXPECT_LT(test_support::read_tone(dsound8_host::render(2048), kRate).peak, 0.01);
  // Asked for again, it plays again at the kept level.
  musicPlayTrack(0, 1);
  musicUpdate();
  r = test_support::read_tone(listen(0.5), kRate, 0, 512);
  EXPECT_NEAR(r.frequency, 440.0, 4.0);
  EXPECT_NEAR(r.peak, 0.25, 0.04);
  // Queueing another track stops the old stream first.
  track("M3_BOSS_HALL", 0.5, 660.0);
  musicPlayTrack(1, 1);
  EXPECT_FALSE(binkmusic_thread_alive());
  musicUpdate();
  r = test_support::read_tone(listen(0.5), kRate, 0, 2048);
  EXPECT_NEAR(r.frequency, 660.0, 6.0);
}

TEST_F(Music, NonLoopingTrackFinishesAndPausesKeepItsPlace) {
  track("short", 0.4);
  musicInit();
  BinkMusic_SetVolume(1.0f);
  BinkMusic_Queue("short", 0);
  BinkMusic_Start();
  listen(0.1);
  BinkMusic_Pause(1);
  EXPECT_FALSE(binkmusic_thread_alive());
  // Pausing ends the thread but keeps the stream open; an unchanged frame number after the wait
  // shows that nothing is decoded meanwhile.
  const uint32_t frame = binkmusic_stream()->FrameNum;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(binkmusic_stream()->FrameNum, frame);
  EXPECT_LT(test_support::read_tone(dsound8_host::render(1024), kRate).peak, 0.01);
  BinkMusic_Pause(0);
  EXPECT_TRUE(binkmusic_thread_alive());
  BinkMusic_Pause(0);  // resuming while it runs changes nothing
  EXPECT_NEAR(test_support::read_tone(listen(0.1), kRate, 0, 256).peak, 0.5, 0.06);
  // The end: the thread ends by itself, the status is 2 and the stream stays open.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (BinkMusic_GetStatus() != 2 && std::chrono::steady_clock::now() < give_up) {
    // Sound has to be taken out for the thread to reach the end of the file. With 0.02 seconds or
    // less queued, the loop sleeps to let it decode more.
    if (bink_host::queued_seconds(binkmusic_stream()) > 0.02)
      dsound8_host::render(256);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(BinkMusic_GetStatus(), 2);
  EXPECT_FALSE(binkmusic_thread_alive());
  EXPECT_NE(binkmusic_stream(), nullptr);
  EXPECT_TRUE(musicStreamFinished());
  BinkMusic_Stop();
  EXPECT_EQ(BinkMusic_GetStatus(), 0);
}

TEST_F(Music, DossierTrackPlaysItsFollowUpOnceThenCloses) {
  track("xbio01a", 0.2);
  track("xbio01b", 0.2, 550.0);
  musicInit();
  musicPlayDossierTrack(42, 0, 43);
  EXPECT_EQ(lines("BinkMusic_Queue(xbio01a, Nonloop) called"), 1u);
  // One limit of 20 seconds covers both loops, that is, both tracks.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (lines("BinkMusic_Queue(xbio01b, Nonloop) called") == 0 && std::chrono::steady_clock::now() < give_up) {
    // musicUpdate makes the change from track 42 to 43 once the first has finished, so it must be
    // called on every pass along with the rendering. The stream can be null on a pass, hence the
    // check before its queue is read.
    musicUpdate();
    if (binkmusic_stream() && bink_host::queued_seconds(binkmusic_stream()) > 0.02) dsound8_host::render(256);
  }
  EXPECT_EQ(musicFollowUp(), -1);
  while (binkmusic_stream() && std::chrono::steady_clock::now() < give_up) {
    musicUpdate();
    if (binkmusic_stream() && bink_host::queued_seconds(binkmusic_stream()) > 0.02) dsound8_host::render(256);
  }
  EXPECT_EQ(binkmusic_stream(), nullptr);  // no follow-up after the second: closed
  EXPECT_EQ(lines("BinkMusic_Queue("), 2u);
}

TEST_F(Music, LoadingStopsPlayingMusicAndAsksForItAgainExceptSpeech) {
  track("M2_ACTION_A", 1.0);
  track("M3ENDDCAM", 1.0);
  musicInit();
  musicPlayTrack(0, 1);
  musicUpdate();
  // Static, so the lambda can read it without a capture. The initial value is set only once, so
  // the test assigns it before each use.
  static bool busy = false;
  busy = true;
  musicSetLoadingTest([] { return busy; });
  // This update notices the loading, stops the looping track and stores it as the deferred
  // request.
  musicUpdate();
  EXPECT_EQ(BinkMusic_GetStatus(), 0);
  EXPECT_FALSE(musicPlaying());
  EXPECT_EQ(gMusicDeferred.pending, 1);
  EXPECT_EQ(gMusicDeferred.track, 0);
  busy = false;
  musicPlayDeferred();
  musicUpdate();
  EXPECT_EQ(BinkMusic_GetStatus(), 1);
  EXPECT_EQ(lines("BinkMusic_Queue(M2_ACTION_A, Loop) called"), 2u);
  // The speech track 87 plays on through loading.
  musicPlayTrack(87, 0);
  musicUpdate();
  busy = true;
  musicUpdate();
  EXPECT_EQ(BinkMusic_GetStatus(), 1);
  // Nothing was deferred, because the speech track was never stopped.
  EXPECT_EQ(gMusicDeferred.pending, 0);
  busy = false;
}

TEST_F(Music, MusicOnIsWrittenAfterRenderAndAPlayersOffIsKept) {
  // A first run writes the key with its default in its own section after the render settings.
  pc_startup_config();
  rend_read_render_settings();
  BinkMusic_Init();
  std::string text = settings_text();
  const size_t render = text.find("[Render]"), sound = text.find("[Sound]\r\nMusicOn=1\r\n");
  // These stop the test if a section is missing, since the comparisons and the substr below need
  // real positions.
  ASSERT_NE(render, std::string::npos) << text;
  ASSERT_NE(sound, std::string::npos) << text;
  EXPECT_LT(render, sound);
  // The 20 bytes of this section end exactly at the end of the file, so nothing is written after
  // it.
  EXPECT_EQ(sound + std::string("[Sound]\r\nMusicOn=1\r\n").size(), text.size());
  // The player turns the music off: nothing opens, and the next run keeps the value.
  std::string off = text.substr(0, sound) + "[Sound]\r\nMusicOn=0\r\n";
  std::ofstream(dir_ / "Ravvik.INI", std::ios::binary) << off;
  // The file exists, so the silence below comes from the setting and not from a missing track.
  track("M2_ACTION_A", 0.3);
  // The first run reads the edited file; the second shows that the first did not write the default
  // back.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ini_forget();
    pc_startup_config();
    rend_read_render_settings();
    musicInit();
    EXPECT_FALSE(binkmusic_music_on());
    musicPlayTrack(0, 1);
    musicUpdate();
    EXPECT_EQ(BinkMusic_GetStatus(), 0);
    EXPECT_EQ(lines("BinkMusic_Queue("), 0u);
    EXPECT_EQ(settings_text(), off);
  }
}

}  // namespace
}  // namespace sound_test
