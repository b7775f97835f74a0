// The sound driver: the volume law, starting channels, the finished test and the speech guard.
#include "sound_fixture.h"

namespace sound_test {
namespace {

using SoundDriver = SoundTest;


// Entry i is 2000 * log10(i / 100) hundredths of a decibel, cut toward zero: 80 gives -193.8,
// stored as -193. Entry 0 has no logarithm and holds -10000, silence.
TEST_F(SoundDriver, VolumeTableFollowsTheLaw) {
  struct Case {
    int index;
    int32_t db;
  } cases[] = {{0, -10000}, {1, -4000}, {10, -2000}, {50, -602}, {80, -193}, {99, -8}, {100, 0}};
  for (const Case& c : cases) EXPECT_EQ(gSndVolumeTable[c.index], c.db) << c.index;
  // Strictly rising, so no two volume steps sound the same.
  for (int v = 1; v < 100; ++v) EXPECT_LT(gSndVolumeTable[v - 1], gSndVolumeTable[v]);
}

// The table index is the percentage of the maximum, each held to 0 to 100 first: 50 of 80 is entry
// 40, 150 of 80 is entry 80, and a maximum of 250 counts as 100.
TEST_F(SoundDriver, VolumeLawScalesByTheMaximum) {
  struct Case {
    int32_t max;
    float pct;
    int32_t db;
  } cases[] = {{80, 100, -193}, {100, 100, 0}, {80, 50, gSndVolumeTable[40]}, {80, 150, -193},
               {80, -5, -10000}, {250, 100, 0}, {-10, 50, -10000}};
  for (const Case& c : cases) {
    gSndMaxSfxVolume = c.max;
    EXPECT_EQ(snddrv_volume_to_db(c.pct), c.db) << c.max << " " << c.pct;
  }
}

// A bank in slot 0 whose samples are loaded as the bank loader does, one per name.
void load_bank_samples(const std::vector<std::pair<std::string, uint32_t>>& samples, int32_t slot = 0) {
  // Fills the slot by hand, without header, list or fix-up files. A failed load still adds its bad
  // handle, so sample numbers match the order of the names.
  SNDBANK& b = gSndBanks[slot];
  b.in_use = 1;
  b.sample_count = uint32_t(samples.size());
  b.sample_handles.clear();
  for (const auto& [name, type] : samples)
    b.sample_handles.push_back(SoundAPI_LoadWav(name.c_str(), type, SOUNDAPI_LOAD_SINGLE, 1));
}

// Volume 100 under a maximum of 80 is table entry 80, -193. On a tone at 0.5 that is 0.5 * 0.801,
// about 0.400, the same on both sides since the channel is 2D.
TEST_F(SoundDriver, FullVolume2DChannelPlaysAtTheLawsGain) {
  add_wav("tone.wav", kRate, 16384);  // 0.5 of full scale
  load_bank_samples({{"tone.wav", SOUNDAPI_TYPE_2D}});
  const float pos[3] = {1, 1, 1};
  const uint32_t kEmitter = make_emitter(40);
  ASSERT_GE(sndsys_play_sound(0, 0, 0, 100, 1.0f, pos, 2, 0, kEmitter), 0);
  std::vector<float> out = run(6);
  // -193 hundredths of a decibel is a gain of 10^(-1.93/20).
  const double expect = 0.5 * std::pow(10.0, -193.0 / 2000.0);
  EXPECT_NEAR(level(out, 0, 800), expect, 0.005);
  EXPECT_NEAR(level(out, 1, 800), expect, 0.005);
  EXPECT_EQ(sndsys_active_channels(), 1);
}

TEST_F(SoundDriver, ThreeDChannelHalvesAtTwiceTheDistanceOnItsOwnSide) {
  add_wav("tone.wav", kRate, 16384);
  load_bank_samples({{"tone.wav", SOUNDAPI_TYPE_3D}});
  const uint32_t kEmitter = make_emitter(200);
  // At the full maximum the table adds no loss, so the levels show distance and side alone.
  gSndMaxSfxVolume = 100;
  // The listener sits at the origin without a camera; listener space has +x on the left
  // (the driver turns it into the buffer's left-handed space by negating x).
  auto render_at = [&](float x) {
    // The small y and z are there because a zero coordinate would leave the sound unplaced. They
    // hardly change the distance: 10.006 for x = 10.
    const float pos[3] = {x, 0.25f, 0.25f};
    int32_t h = sndsys_play_sound(0, 0, 0, 100, 1.0f, pos, 0x14, 0, kEmitter);
    EXPECT_GE(h, 0);
    std::vector<float> out = run(6);
    // Stopped and run out before the next call, because the sample has a single buffer and the
    // renders must not overlap.
    sndsys_stop_sound(uint32_t(h));
    run(2);
    return std::pair<double, double>{level(out, 0, 800), level(out, 1, 800)};
  };
  auto [l10, r10] = render_at(10);
  auto [l20, r20] = render_at(20);
  auto [ln, rn] = render_at(-10);
  EXPECT_GT(l10, 2 * r10);
  EXPECT_GT(rn, 2 * ln);
  // Left and right are added so that the panning drops out and only the fall with distance is
  // left.
  EXPECT_NEAR((l20 + r20) / (l10 + r10), 0.5, 0.03);
}

// A position with any zero coordinate counts as none: the buffer then keeps DirectSound's
// defaults, a minimum distance of 1 at the origin.
TEST_F(SoundDriver, ThreeDPositionOnlyWhenNoCoordinateIsZero) {
  add_wav("tone.wav", 2000);
  load_bank_samples({{"tone.wav", SOUNDAPI_TYPE_3D}});
  const uint32_t kEmitter = make_emitter(40);
  // The unplaced cases run first, while the one buffer they share has not yet been given a
  // position by a placed play.
  struct Case {
    float pos[3];
    bool placed;
  } cases[] = {{{3, 0, 4}, false}, {{0, 1, 1}, false}, {{3, 1, 4}, true}};
  for (const Case& c : cases) {
    int32_t h = sndsys_play_sound(0, 0, 0, 100, 1.0f, c.pos, 0x14, 0, kEmitter);
    run(1);
    // The low byte of a channel handle is its index in gSndChannels. The voice is there only after
    // the frame run above.
    const SNDSYS_CHANNEL& ch = gSndChannels[h & 0xFF];
    ASSERT_NE(ch.voice, nullptr);
    SOUNDAPI_SOUND* s = SoundAPI_DecodeHandle(ch.voice->handle, nullptr, nullptr, nullptr);
    IDirectSound3DBuffer8* b3 = nullptr;
    ASSERT_EQ(s->buffers[0]->QueryInterface(IID_IDirectSound3DBuffer8, reinterpret_cast<void**>(&b3)), DS_OK);
    DS3DBUFFER p{};
    // DirectSound reads the structure's size from this field, so it must be set before the call.
    p.dwSize = sizeof p;
    b3->GetAllParameters(&p);
    // Gives back the reference QueryInterface added; the parameters are already copied out.
    b3->Release();
    if (c.placed) {
      EXPECT_EQ(p.flMinDistance, 5.0f);
      EXPECT_EQ(p.flMaxDistance, 100.0f);
      // The x axis is negated on the way to the buffer: 3 arrives as -3, while y and z pass
      // unchanged.
      EXPECT_EQ(p.vPosition.x, -c.pos[0]);
      EXPECT_EQ(p.vPosition.y, c.pos[1]);
      EXPECT_EQ(p.vPosition.z, c.pos[2]);
    } else {
      EXPECT_EQ(p.flMinDistance, 1.0f);
      EXPECT_EQ(p.vPosition.x, 0.0f);
      EXPECT_EQ(p.vPosition.z, 0.0f);
    }
    sndsys_stop_sound(uint32_t(h));
    run(1);
  }
}

TEST_F(SoundDriver, OneShotFinishesAfterItsLengthLoopNever) {
  add_wav("short.wav", kRate / 10);  // 0.1 s: six frames
  add_wav("short2.wav", kRate / 10);
  load_bank_samples({{"short.wav", SOUNDAPI_TYPE_2D}, {"short2.wav", SOUNDAPI_TYPE_2D}});
  const uint32_t kEmitter = make_emitter(40);
  const float pos[3] = {1, 1, 1};
  // Asked for first, so it gets channel 0, the number in the drop message that SNDSYS_REPORT_DROP
  // makes it print.
  int32_t once = sndsys_play_sound(0, 0, 0, 100, 1.0f, pos, 2 | SNDSYS_REPORT_DROP, 0, kEmitter);
  int32_t loop = sndsys_play_sound(0, 1, 0, 100, 1.0f, pos, 2 | SNDSYS_LOOPED, 0, kEmitter);
  run(4);
  EXPECT_TRUE(sndsys_is_sound_valid(uint32_t(once)));
  EXPECT_FALSE(gSndChannels[once & 0xFF].flags & SNDSYS_FINISHED);
  run(4);  // past its length: the poll marks it, the next update frees it
  EXPECT_FALSE(sndsys_is_sound_valid(uint32_t(once)));
  EXPECT_TRUE(printed("SNDSYS: Channel 0 was dropped\n"));
  // The loop has now run 68 frames, over eleven times the length of its sample, and is the one
  // channel left.
  run(60);
  EXPECT_TRUE(sndsys_is_sound_valid(uint32_t(loop)));
  EXPECT_EQ(sndsys_active_channels(), 1);
}

// A play that cannot start must still end, or its channel would stay taken for good.
TEST_F(SoundDriver, MissingSamplePlaysNothingAndFinishes) {
  load_bank_samples({{"absent.wav", SOUNDAPI_TYPE_2D}});
  const uint32_t kEmitter = make_emitter(40);
  const float pos[3] = {1, 1, 1};
  struct Case {
    uint16_t sample;
  } cases[] = {{0}, {9}};  // a failed load; an index beyond the bank
  for (const Case& c : cases) {
    int32_t h = sndsys_play_sound(0, c.sample, 0, 100, 1.0f, pos, 2, 0, kEmitter);
    run(3);
    EXPECT_FALSE(sndsys_is_sound_valid(uint32_t(h))) << c.sample;
  }
  EXPECT_EQ(sndsys_active_channels(), 0);
}

// Hands the driver a channel record built here, so its own checks are reached without the channel
// system in front of them.
TEST_F(SoundDriver, InvalidBankOrChannelFails) {
  SNDSYS_CHANNEL ch{};
  ch.bank = 16;
  EXPECT_FATAL(snddrv_play(&ch), "Invalid sndbank id in snddrv_play");
  // The bank is made valid again so that the next call gets as far as the channel check. The low
  // byte of 0x140 is 64, an index past the channels.
  ch.bank = 0;
  ch.handle = 0x140;
  EXPECT_FATAL(snddrv_play(&ch), "Invalid channel in snddrv_play");
  EXPECT_FATAL(snddrv_update_channel_3d(&ch), "Invalid channel in snddrv_update_channel_3d");
}

// The guard covers bank 3, sample 206 at start point 0: the first stop frees the channel but
// leaves the buffer playing, the second silences it.
TEST_F(SoundDriver, StartPointSpeechGuardLetsTheFirstStopPass) {
  // 207 entries so that index 206 exists. The others name a file that was never added and load
  // nothing.
  std::vector<std::pair<std::string, uint32_t>> samples(207, {"none.wav", SOUNDAPI_TYPE_2D});
  add_wav("speech.wav", kRate * 4);
  samples[206] = {"speech.wav", SOUNDAPI_TYPE_2D};
  load_bank_samples(samples, 3);
  gStartPoint = 0;
  // The stop count outlives channels and pauses, so it has to start from zero here.
  snddrv_reset_speech_guard();
  const uint32_t kEmitter = make_emitter(40);
  const float pos[3] = {1, 1, 1};
  int32_t h = sndsys_play_sound(3, 206, 0, 100, 1.0f, pos, 2, 0, kEmitter);
  run(2);
  // Taken from the bank, as the channel that played it is gone by the time its status is asked.
  // The line lasts four seconds, so a STOPPED status below cannot be its natural end.
  SOUNDAPI_HANDLE buffer = gSndBanks[3].sample_handles[206];
  sndsys_stop_sound(uint32_t(h));
  run(2);
  EXPECT_FALSE(sndsys_is_sound_valid(uint32_t(h)));                     // the channel is freed...
  EXPECT_EQ(SoundAPI_GetStatus(buffer), SOUNDAPI_STATUS_PLAYING);       // ...the line plays on
  EXPECT_EQ(snddrv_speech_stop_count(), 1);
  // A pause and resume keep the count; the second stop silences it.
  sndsys_pause_all();
  sndsys_resume_all();
  h = sndsys_play_sound(3, 206, 0, 100, 1.0f, pos, 2, 0, kEmitter);
  run(2);
  sndsys_stop_sound(uint32_t(h));
  run(1);
  EXPECT_EQ(SoundAPI_GetStatus(buffer), SOUNDAPI_STATUS_STOPPED);
  EXPECT_EQ(snddrv_speech_stop_count(), 2);
}

// What start-up leaves behind: two streams told apart by their flag, an empty soundtrack list that
// is still allocated, and no music track chosen (-1).
TEST_F(SoundDriver, StartUpMakesTheStreamsAndTheSoundtrackList) {
  ASSERT_NE(gSndWaveStreams[0], nullptr);
  ASSERT_NE(gSndWaveStreams[1], nullptr);
  EXPECT_TRUE(gSndWaveStreams[0]->flag());
  EXPECT_FALSE(gSndWaveStreams[1]->flag());
  ASSERT_NE(gSndSoundtracks, nullptr);
  EXPECT_EQ(gSndSoundtracks->count, 0);
  char name[32] = "";
  // Index 3 is past the empty list; the caller still gets a fixed text in its buffer.
  sndsys_get_soundtrack_name(3, name);
  EXPECT_STREQ(name, "Not On PC");
  EXPECT_NE(snddrv_get_directsound(), nullptr);
  EXPECT_EQ(snddrv_get_direct_sound(), snddrv_get_directsound());
  EXPECT_EQ(gMusicTrack, -1);
}

}  // namespace
}  // namespace sound_test
