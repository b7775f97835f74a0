// The channel system: requests, handles, pitch, pause and resume, the 3-D values.
#include "core/inspector.h"
#include "sound_fixture.h"

namespace sound_test {
namespace {


// Gives each test bank 0 with two loaded samples and an emitter of radius 40. Requests go in
// through play() or the sndsys calls, and most take effect at the next run(), so tests check the
// channel's flags before it and the driver's state after it.
class Channels : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    add_wav("one.wav", kRate);
    add_wav("two.wav", kRate);
    SNDBANK& b = gSndBanks[0];
    b.in_use = 1;
    b.sample_count = 2;
    // The handles' order sets the sample numbers: one.wav is sample 0 and two.wav is sample 1.
    // Both are loaded as 2-D, even for tests that request type 0x14.
    b.sample_handles = {SoundAPI_LoadWav("one.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1),
                        SoundAPI_LoadWav("two.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1)};
    kEmitter = make_emitter(40);
  }
  uint32_t kEmitter = 0;
  // Requests a sample from bank 0 at factor 1. The owner's sounding count is raised here by hand,
  // because freeing an owned channel lowers it and is fatal when it is already 0. A refused
  // request returns a negative handle and is not counted.
  int32_t play(uint16_t sample, uint32_t flags, uint32_t owner = 0, uint32_t volume = 100) {
    int32_t h = sndsys_play_sound(0, sample, 0, volume, 1.0f, kPos, flags, owner, kEmitter);
    if (h >= 0 && owner) ++sndscript_from_handle(owner)->sounding;
    return h;
  }
  static constexpr float kPos[3] = {1, 2, 3};
};

TEST_F(Channels, RequestFillsTheChannel) {
  gSfxVolume = 50;
  run(1);  // the effects scale follows the setting at the update
  int32_t h = play(1, 0x14, 0, 80);
  ASSERT_GE(h, 0);
  // The low byte of a handle is the channel index; the serial sits above it.
  const SNDSYS_CHANNEL& ch = gSndChannels[h & 0xFF];
  EXPECT_EQ(uint32_t(h), 1u << 8 | 0u);  // serial 1, channel 0
  EXPECT_EQ(ch.flags, 0x14u | (0x1F10000u & ~SNDSYS_VOLUME_DIRTY));
  EXPECT_EQ(ch.base_volume, 80);
  // Base volume 80 at an effects setting of 50 gives 80 * 50 / 100 = 40, while base_volume keeps
  // the requested 80.
  EXPECT_EQ(ch.volume, 40);
  EXPECT_EQ(ch.sample, 1);
  EXPECT_EQ(ch.radius, 40.0f);
  EXPECT_EQ(ch.position[2], 3.0f);
  // Unscaled sounds keep their volume; 2-D types keep the volume-dirty mark.
  int32_t u = play(0, 2 | SNDSYS_UNSCALED, 0, 80);
  EXPECT_EQ(gSndChannels[u & 0xFF].volume, 80);
  EXPECT_EQ(uint32_t(u), 2u << 8 | 1u);
  EXPECT_TRUE(gSndChannels[u & 0xFF].flags & SNDSYS_VOLUME_DIRTY);
  EXPECT_FATAL(sndsys_play_sound(0, 0, 0, 100, 1, kPos, 2, 0, 0), "sndsys_play_sound: no sndemit");
  EXPECT_FATAL(sndsys_play_sound(0, 0, 0, 100, 1, nullptr, 2, 0, kEmitter), "sndsys_play_sound: null pos");
}

TEST_F(Channels, StreamRequestsPlayTheirSampleAs2D) {
  const uint32_t owner = make_script(kEmitter);
  int32_t h = sndsys_play_stream(0, 1, 77, 0, 100, 1.0f, kPos, 0x14, owner, kEmitter);
  ASSERT_GE(h, 0);
  const SNDSYS_CHANNEL& ch = gSndChannels[h & 0xFF];
  // The request asked for 0x14, but a stream is stored as type 2.
  EXPECT_EQ(ch.flags & SNDSYS_TYPE_MASK, 2u);
  EXPECT_EQ(ch.flags & SNDSYS_REQUESTS, CHANNEL_CTRL_PLAY_STREAM);
  // This request did not go through play(), so the owner's count is raised here.
  ++sndscript_from_handle(owner)->sounding;
  run(1);
  EXPECT_EQ(SoundAPI_GetStatus(gSndBanks[0].sample_handles[1]), SOUNDAPI_STATUS_PLAYING);
  EXPECT_EQ(ch.flags & SNDSYS_REQUESTS, 0u);
  // A stream request needs its script.
  sndsys_play_stream(0, 0, 0, 0, 100, 1.0f, kPos, 2, 0, kEmitter);
  // The call itself accepts owner 0; the owner is checked when the update carries the request out.
  EXPECT_FATAL(run(1), "No script in CHANNEL_CTRL_PLAY_STREAM");
}

TEST_F(Channels, The65thRequestIsRefused) {
  for (int i = 0; i < 64; ++i) ASSERT_EQ(play(0, 2) & 0xFF, i);
  // A byte copy of the whole table, so that a refused request that touched any channel would show.
  SNDSYS_CHANNEL before[64];
  std::memcpy(before, gSndChannels, sizeof before);
  EXPECT_EQ(play(1, 2), -1);
  EXPECT_EQ(std::memcmp(before, gSndChannels, sizeof before), 0);
}

TEST_F(Channels, StopInTheSameFrameReplacesThePlay) {
  const uint32_t owner = make_script(kEmitter);
  int32_t h = play(0, 2, owner);
  EXPECT_EQ(sndscript_from_handle(owner)->sounding, 1);
  EXPECT_EQ(sndsys_stop_sound(uint32_t(h)), 1);
  // Comparing the whole request mask proves that the play request is gone, not merely joined by a
  // stop.
  EXPECT_EQ(gSndChannels[h & 0xFF].flags & SNDSYS_REQUESTS, CHANNEL_CTRL_STOP);
  run(1);
  const SNDSYS_CHANNEL& ch = gSndChannels[h & 0xFF];
  EXPECT_EQ(ch.flags, 0u);
  EXPECT_EQ(ch.handle, 0u);
  EXPECT_EQ(ch.owner, 0u);
  // Freeing the channel took back the count that play() added.
  EXPECT_EQ(sndscript_from_handle(owner)->sounding, 0);
  EXPECT_EQ(sndsys_active_channels(), 0);
  EXPECT_EQ(SoundAPI_GetStatus(gSndBanks[0].sample_handles[0]), SOUNDAPI_STATUS_STOPPED);
}

TEST_F(Channels, StaleHandlesAreRefused) {
  int32_t old = play(0, 3);
  run(1);
  // The stop is only a request; the channel becomes free for reuse in the run() that follows.
  sndsys_stop_sound(uint32_t(old));
  run(1);
  int32_t fresh = play(1, 3);
  ASSERT_EQ(old & 0xFF, fresh & 0xFF);  // the same channel, a new serial
  const uint32_t stale = uint32_t(old);
  EXPECT_FALSE(sndsys_is_sound_valid(stale));
  EXPECT_EQ(sndsys_stop_sound(stale), 0);
  EXPECT_EQ(sndsys_modify_sound_volume_factor(stale, 0.5f), 0);
  EXPECT_EQ(sndsys_set_sound_pitch(stale, 100), 0);
  EXPECT_EQ(sndsys_modify_sound_position(stale, kPos), 0);
  EXPECT_FALSE(sndsys_is_sound_valid(0));
  // The low byte 0x40 is 64, one past the last channel, 63. Such an index is fatal, unlike handle
  // 0 or an old serial, which are just refused.
  EXPECT_FATAL(sndsys_is_sound_valid(0x140), "Invalid sound handle");
  EXPECT_FATAL(sndsys_modify_sound_position(uint32_t(fresh), nullptr), "NULL POS passed to sndsys_modify_sound_position");
  // The fresh handle works.
  EXPECT_EQ(sndsys_modify_sound_volume_factor(uint32_t(fresh), 2.0f), 1);
  // A factor above 1 is accepted but stored as 1.
  EXPECT_EQ(gSndChannels[fresh & 0xFF].volume_factor, 1.0f);
  EXPECT_TRUE(gSndChannels[fresh & 0xFF].flags & SNDSYS_VOLUME_DIRTY);
}

TEST_F(Channels, GlobalPitchFollowsTheTimeScale) {
  int32_t a = play(0, 2), b = play(1, 0x14);
  run(1);
  struct Case {
    float time_scale;
    int32_t cents;
  } cases[] = {{0.25f, -2400}, {1.0f, 0}, {2.0f, 1200}, {0.0f, -9600}, {0.5f, -1200}};
  // The pitch is 1200 cents per doubling: 0.25 is two halvings, so -2400. A scale of 0 has no
  // logarithm and gives -9600, eight octaves down.
  for (const Case& c : cases) {
    gTimeScale = c.time_scale;
    run(1);
    EXPECT_EQ(sndsys_global_pitch(), c.cents) << c.time_scale;
    EXPECT_EQ(gSndChannels[a & 0xFF].pitch_cents, c.cents);
    EXPECT_EQ(gSndChannels[b & 0xFF].pitch_cents, c.cents);
    // A request made now starts at the global pitch.
    int32_t n = play(0, 2);
    EXPECT_EQ(gSndChannels[n & 0xFF].pitch_cents, c.cents);
    // Stopped so that the extra channels do not pile up; the next run() frees it.
    sndsys_stop_sound(uint32_t(n));
  }
  gTimeScale = 1.0f;
  // Takes a ratio, not cents: 0.5 is one octave down.
  sndsys_set_global_pitch(0.5f);
  run(1);
  EXPECT_EQ(sndsys_global_pitch(), -1200);
}

TEST_F(Channels, PauseStopsLoopsAndResumeRestartsThemFromTheStart) {
  int32_t loop = play(0, 2 | SNDSYS_LOOPED);
  int32_t once = play(1, 2);
  // Moves the play cursor off the start, so that finding it at 0 later proves a restart.
  run(20);
  SOUNDAPI_HANDLE lb = gSndBanks[0].sample_handles[0];
  sndsys_pause_all();
  EXPECT_EQ(SoundAPI_GetStatus(lb), SOUNDAPI_STATUS_STOPPED);  // at once
  EXPECT_TRUE(gSndChannels[loop & 0xFF].flags & SNDSYS_PAUSE_STOPPED);
  // The one-shot is not paused in the call itself: it gets a request that the next update carries
  // out.
  EXPECT_EQ(gSndChannels[once & 0xFF].flags & SNDSYS_REQUESTS, CHANNEL_CTRL_PAUSE);
  run(1);
  EXPECT_TRUE(gSndChannels[once & 0xFF].flags & SNDSYS_PAUSED);
  EXPECT_TRUE(sndsys_is_sound_valid(uint32_t(loop)));  // the poll leaves it alone
  // Changed while paused, to show that the resumed loop takes the current setting and not the one
  // it was stopped with.
  gSfxVolume = 25;
  run(1);
  sndsys_resume_all();
  // No run() comes between the resume and these checks, so the restart and its volume must be done
  // inside the call.
  EXPECT_EQ(SoundAPI_GetStatus(lb), SOUNDAPI_STATUS_LOOPING);
  EXPECT_FALSE(gSndChannels[loop & 0xFF].flags & SNDSYS_PAUSE_STOPPED);
  EXPECT_EQ(gSndChannels[loop & 0xFF].volume, 25);
  IDirectSoundBuffer8* buf = SoundAPI_DecodeHandle(lb, nullptr, nullptr, nullptr)->buffers[0];
  // Starts at a value other than the expected 0, so a call that wrote nothing would fail the
  // check.
  DWORD cursor = 1;
  buf->GetCurrentPosition(&cursor, nullptr);
  EXPECT_EQ(cursor, 0u);
  LONG volume = 0;
  buf->GetVolume(&volume);
  EXPECT_EQ(volume, snddrv_volume_to_db(25));
}

TEST_F(Channels, StopAllFreesEveryStartedChannel) {
  const uint32_t owner = make_script(kEmitter);
  play(0, 2 | SNDSYS_LOOPED, owner);
  play(1, 2, owner);
  run(2);
  // Posts a stop on the owner's looped channel 0 and leaves its one-shot on channel 1 alone.
  sndsys_stop_script_looped_sounds(owner);
  EXPECT_EQ(gSndChannels[0].flags & SNDSYS_REQUESTS, CHANNEL_CTRL_STOP);
  EXPECT_EQ(gSndChannels[1].flags & SNDSYS_REQUESTS, 0u);
  // Frees both channels without waiting for an update, including the one whose stop is still
  // pending, and takes the owner's count from 2 to 0.
  sndsys_stop_all();
  EXPECT_EQ(sndsys_active_channels(), 0);
  EXPECT_EQ(gSndChannels[0].flags | gSndChannels[1].flags, 0u);
  EXPECT_EQ(sndscript_from_handle(owner)->sounding, 0);
  EXPECT_EQ(SoundAPI_GetStatus(gSndBanks[0].sample_handles[0]), SOUNDAPI_STATUS_STOPPED);
}

TEST_F(Channels, FreeingAChannelWhoseScriptHasNoSoundsFails) {
  // Bypasses play(), so the owner's count stays at 0 although it owns a channel. The failure comes
  // when the update frees the channel, not in the stop call.
  int32_t h = sndsys_play_sound(0, 0, 0, 100, 1.0f, kPos, 2, make_script(kEmitter), kEmitter);  // not counted
  run(1);
  sndsys_stop_sound(uint32_t(h));
  EXPECT_FATAL(run(1), "sndscript but no samples playing");
}

TEST_F(Channels, ThreeDValues) {
  // The listener is at the origin. Attenuation runs from 0, full volume, to 1, silence, and here
  // is distance / radius plus what the factor takes away: 14.1421 / 40 + (1 - 0.5) = 0.853553.
  // Past the radius it is held at 1, as for 50 / 40.
  struct Case {
    float pos[3];
    float radius;
    float factor;
    float distance, attenuation, pan;
  } cases[] = {
      {{0, 0, 10}, 40, 1.0f, 10, 0.25f, 0.0f},
      {{10, 0, 10}, 40, 0.5f, 14.1421f, 0.853553f, 0.5f},
      {{0, 0, -10}, 40, 1.0f, 10, 0.25f, 0.0f},
      {{5, 0, 0}, 40, 1.0f, 5, 0.125f, 1.0f},
      {{0, 0, 50}, 40, 1.0f, 50, 1.0f, 0.0f},
      // No hearing range: heard nowhere, and never a division by zero.
      {{0, 0, 10}, 0, 1.0f, 10, 1.0f, 0.0f},
      {{0, 0, 10}, -5, 1.0f, 10, 1.0f, 0.0f},
      {{1e-30f, 0, 0}, 0, 1.0f, 0, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    // Set before the request, because the channel's radius comes from its emitter.
    sndemit_from_handle(kEmitter)->radius = c.radius;
    int32_t h = sndsys_play_sound(0, 0, 0, 100, c.factor, c.pos, 0x14, 0, kEmitter);
    run(1);
    const SNDSYS_CHANNEL& ch = gSndChannels[h & 0xFF];
    EXPECT_NEAR(ch.distance, c.distance, 1e-3) << c.pos[0] << "," << c.pos[2] << " r" << c.radius;
    EXPECT_NEAR(ch.attenuation, c.attenuation, 1e-4) << c.pos[0] << "," << c.pos[2] << " r" << c.radius;
    EXPECT_NEAR(ch.pan, c.pan, 1e-4) << c.pos[0] << "," << c.pos[2];
    EXPECT_FALSE(std::isnan(ch.depth));
    // Frees the channel, so that each case starts its sample anew.
    sndsys_stop_sound(uint32_t(h));
    run(1);
  }
}

TEST_F(Channels, AttenuationGammaShapesTheCurve) {
  gSndAttenuationGamma = 2.0f;
  const float pos[3] = {0, 0, 20};
  int32_t h = sndsys_play_sound(0, 0, 0, 100, 1.0f, pos, 0x14, 0, kEmitter);
  run(1);
  EXPECT_NEAR(gSndChannels[h & 0xFF].attenuation, 1.0f - 0.25f, 1e-5);  // 1 - (1 - 0.5)^2
  // The sample was loaded 2-D, so the driver applies the attenuation to its volume itself.
  LONG volume = 0;
  SoundAPI_DecodeHandle(gSndBanks[0].sample_handles[0], nullptr, nullptr, nullptr)->buffers[0]->GetVolume(&volume);
  // Volume 100 * (1 - 0.75) = 25. The distance of 20 is half the radius of 40; a linear curve
  // would have left 50.
  EXPECT_EQ(volume, snddrv_volume_to_db(25));
}

// At namespace scope because the hook below is a lambda that captures nothing and could not reach
// a local counter.
int gStatPrints = 0;
TEST_F(Channels, StatisticsPage) {
  const INSPECTOR_DRAW_HOOKS kept = inspectorDrawHooks();
  INSPECTOR_DRAW_HOOKS counting{};
  counting.debugText = [](const char*, int32_t, int32_t) { ++gStatPrints; };
  inspectorSetDrawHooks(counting);
  gStatPrints = 0;
  ++gTotalFrameCount;
  play(0, 2);
  gShowSoundStats = 1;
  // The page is drawn during the update, so the flag and the counting hooks must be in place
  // before this call.
  run(1);
  gShowSoundStats = 0;
  // The hooks are shared state; without this, later tests would draw into the counter.
  inspectorSetDrawHooks(kept);
  EXPECT_EQ(gStatPrints, 5 + 32);
}

}  // namespace
}  // namespace sound_test

namespace sound_test {
namespace {

TEST(Listener, InverseOfTheCameraAndTheSensesPull) {
  // A camera at (10, 2, 5) turned a quarter round the y axis (rows: x, y, z axes, translation).
  const float camera[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 2, 5, 1};
  const float player[3] = {4, 0, 8};
  float m[16];
  auto apply = [&](const float* p, float* out) {
    // Points are row vectors multiplied from the left, so the translation is in m[12] to m[14], as
    // in the camera matrix.
    for (int c = 0; c < 3; ++c) out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
  };
  // With strength 0 the player has no effect and the result is the plain inverse of the camera:
  // its own position maps to the origin.
  sndsys_listener_from(camera, 0.0f, player, m);
  float at[3];
  const float cam_pos[3] = {10, 2, 5};
  apply(cam_pos, at);
  for (float v : at) EXPECT_NEAR(v, 0.0f, 1e-5);
  const float ahead[3] = {11, 2, 5};  // one unit along the camera's z axis
  apply(ahead, at);
  EXPECT_NEAR(at[2], 1.0f, 1e-5);
  // At full strength the ears sit at the player's position raised by 1.5.
  sndsys_listener_from(camera, 1.0f, player, m);
  const float head[3] = {4, 1.5f, 8};
  apply(head, at);
  for (float v : at) EXPECT_NEAR(v, 0.0f, 1e-5);
  // Half way.
  sndsys_listener_from(camera, 0.5f, player, m);
  // The position is blended first and then raised by the full 1.5, not by half of it: y is (2 + 0)
  // / 2 + 1.5 = 2.5, where halving the raise would give 1.75.
  const float mid[3] = {7, 1.0f + 1.5f, 6.5f};
  apply(mid, at);
  for (float v : at) EXPECT_NEAR(v, 0.0f, 1e-5);
  // No camera: the identity.
  sndsys_listener_from(nullptr, 1.0f, player, m);
  // Indices 0, 5, 10 and 15 are the diagonal. Without a camera the player is ignored even at full
  // strength.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
}

}  // namespace
}  // namespace sound_test
