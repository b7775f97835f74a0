// The movie player on the trace device over a generated movie (FFV1 pictures, two PCM sound
// tracks): it plays to its end with its sound on the loopback device, letterboxed into the
// movie texture, with the track of the language; survives a device loss mid-movie; and ends at
// once on a file it cannot open. The movie texture's size and coordinates.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/settings.h"
#include "core/xbinput.h"
#include "host/bink.h"
#include "host/dinput8.h"
#include "host/dsound8.h"
#include "host/mediawrite.h"
#include "pc/binkmovie.h"
#include "rend_fixture.h"
#include "render/text.h"

namespace {
using namespace rend_test;

constexpr int kRate = 44100;

// What the loop hook saw on each pass.
struct Seen {
  std::vector<uint32_t> frames;       // the handle's frame number
  std::vector<int32_t> tracks;        // the sound track played
  std::vector<uint8_t> texture;       // the movie texture after the first frame, 640 x 480
  int32_t pitch = 0;
  std::vector<float> sound;           // loopback output
  int lossAt = -1;                    // the pass at which a device loss is scripted
  int passes = 0;
};
Seen gSeen;

void loopHook() {
  Seen& s = gSeen;
  ++s.passes;
  if (!gMovieHandle) return;
  s.frames.push_back(gMovieHandle->FrameNum);
  s.tracks.push_back(bink_host::sound_track(gMovieHandle));
  if (s.texture.empty() && gMovieSurface) {
    D3DLOCKED_RECT lr{};
    if (gMovieSurface->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      s.pitch = lr.Pitch;
      const uint8_t* p = static_cast<const uint8_t*>(lr.pBits);
      s.texture.assign(p, p + size_t(lr.Pitch) * 480);
      gMovieSurface->UnlockRect();
    }
  }
  if (s.passes == s.lossAt) d3d8host::script_device_loss(2, 0);
  while (bink_host::queued_seconds(gMovieHandle) >= 1024.0 / kRate) {
    std::vector<float> part = dsound8_host::render(1024);
    s.sound.insert(s.sound.end(), part.begin(), part.end());
  }
}

uint32_t pixelAt(const Seen& s, int x, int y) {
  uint32_t v;
  std::memcpy(&v, &s.texture[size_t(y) * size_t(s.pitch) + size_t(x) * 4], 4);
  return v;
}

// The strength of a frequency in a stereo buffer (the left channel).
double toneLevel(const std::vector<float>& stereo, double frequency) {
  double re = 0, im = 0;
  const size_t n = stereo.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * frequency * double(i) / kRate;
    re += stereo[2 * i] * std::cos(a);
    im += stereo[2 * i] * std::sin(a);
  }
  return n ? 2 * std::sqrt(re * re + im * im) / double(n) : 0;
}

class Movie : public RendTest {
 protected:
  void SetUp() override {
    RendTest::SetUp();
    gSeen = Seen{};
    bink_host::set_quiet(true);
    std::snprintf(gBaseDir, sizeof gBaseDir, "%s", dir_.string().c_str());
    std::filesystem::create_directories(dir_ / "movies");
    ASSERT_TRUE(dsound8_host::use_loopback(kRate));
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK);
    player_.Init(nullptr, ds_);
    bink_movie_set_loop_hook(loopHook);
    gTextLanguage = 0;
    gMovieVolume = 100;
    gInputMode = 1;
    gMoviePendingVolume = -1;
  }
  void TearDown() override {
    bink_movie_set_loop_hook(nullptr);
    bink_movie_close();
    if (ds_) ds_->Release();
    dsound8_host::use_default_device();
    gTextLanguage = 0;
    RendTest::TearDown();
  }
  // A movie of frames pictures of width x height, with one sound track per tone.
  void make(const std::string& name, uint32_t width, uint32_t height, uint32_t frames,
            std::vector<media_writer::Tone> tones) {
    media_writer::Spec s;
    s.width = width;
    s.height = height;
    s.frames = frames;
    s.fps = 30;
    s.tones = std::move(tones);
    s.seconds = double(frames) / 30.0;
    s.rate = kRate;
    s.pcm = true;
    std::string error;
    ASSERT_TRUE(media_writer::write((dir_ / "movies" / (name + ".bik")).string(), s, &error)) << error;
  }
  IDirectSound8* ds_ = nullptr;
  BinkMovie player_;
};

TEST_F(Movie, TextureIsTheNextPowersOfTwoOfTheArea) {
  start();
  ASSERT_TRUE(rend_create_movie_surface(640, 480));
  D3DSURFACE_DESC d{};
  gMovieSurface->GetDesc(&d);
  EXPECT_EQ(d.Width, 1024u);
  EXPECT_EQ(d.Height, 512u);
  EXPECT_EQ(d.Pool, D3DPOOL_DEFAULT);
  EXPECT_FLOAT_EQ(gMovieUMax, 0.625f);
  EXPECT_FLOAT_EQ(gMovieVMax, 0.9375f);
  EXPECT_FLOAT_EQ(gMovieUMin, 0.5f / 1024);
  EXPECT_TRUE(rend_movie_frame_exists());
  rend_release_movie_surface();
  EXPECT_FALSE(rend_movie_frame_exists());
  d3d8host::fail_call("CreateTexture", E_OUTOFMEMORY);
  EXPECT_FALSE(rend_create_movie_surface(640, 480));
  EXPECT_EQ(gMovieSurface, nullptr);
}

TEST_F(Movie, PlaysToItsEndLetterboxedWithTheSoundOfTheLanguage) {
  start();
  make("intro", 640, 352, 12, {{440.0, 0.5}, {1320.0, 0.5}});
  struct Case {
    int32_t language;
    int32_t track;
    double frequency, other;
  };
  const Case cases[] = {{0, 0, 440.0, 1320.0}, {1, 1, 1320.0, 440.0}, {3, 0, 440.0, 1320.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    gSeen = Seen{};
    gTextLanguage = c.language;
    gSkipRender = 0;
    EXPECT_EQ(player_.Play("intro", 1, 0, 0, 0), 0);
    EXPECT_EQ(gMovieHandle, nullptr);
    EXPECT_EQ(player_.Update(), 2);
    EXPECT_EQ(gMoviePlaying, 0);
    EXPECT_EQ(gSkipRender, 1);
    EXPECT_EQ(gInputMode, 1);  // restored
    EXPECT_EQ(gMovieYOffset, 64u);
    EXPECT_EQ(gMovieTexture, nullptr);  // released with the movie
    // Every frame was shown once, in order, to the last.
    std::vector<uint32_t> shown;
    for (uint32_t f : gSeen.frames)
      if (shown.empty() || shown.back() != f) shown.push_back(f);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 2u);  // the first frame was drawn and the movie advanced
    EXPECT_EQ(shown.back(), 12u);
    for (int32_t t : gSeen.tracks) EXPECT_EQ(t, c.track);
    ASSERT_GT(gSeen.sound.size(), 2000u);
    EXPECT_GT(toneLevel(gSeen.sound, c.frequency), 5 * toneLevel(gSeen.sound, c.other));
  }
  // The first frame sits in rows 64 to 415: green is x, red the picture's row, blue the frame's.
  ASSERT_FALSE(gSeen.texture.empty());
  const uint32_t blue = media_writer::picture_blue(0);
  for (int x : {0, 100, 255, 639}) {
    for (int y : {0, 1, 200, 351}) {
      const uint32_t p = pixelAt(gSeen, x, 64 + y);
      EXPECT_EQ(p & 0xFF, blue) << x << "," << y;
      EXPECT_EQ((p >> 8) & 0xFF, uint32_t(x & 255)) << x << "," << y;
      EXPECT_EQ((p >> 16) & 0xFF, uint32_t(y & 255)) << x << "," << y;
    }
  }
}

TEST_F(Movie, OneTrackPlaysTrackZeroInFrenchAndVolumeWaitsForTheNextMovie) {
  start();
  make("one", 64, 48, 4, {{440.0, 0.5}});
  gTextLanguage = 1;
  EXPECT_EQ(player_.Play("one", 1, 0, 0, 0), 0);
  ASSERT_FALSE(gSeen.tracks.empty());
  EXPECT_EQ(gSeen.tracks.front(), 0);
  EXPECT_EQ(gMovieSoundTrack, 0u);
  // A volume given with no movie open is kept; Play applies the setting anyway.
  bink_movie_set_volume(0.5f);
  EXPECT_EQ(gMoviePendingVolume, 16384);
  gMovieVolume = 100;
  player_.Play("one", 1, 0, 0, 0);
  EXPECT_EQ(gMoviePendingVolume, -1);
}

TEST_F(Movie, SilentMovieAndTallMovieStillPlay) {
  start();
  make("silent", 64, 600, 3, {});
  EXPECT_EQ(player_.Play("silent", 1, 0, 0, 0), 0);
  EXPECT_EQ(gMovieSoundTrack, 0u);  // not -1 without a sound track
  EXPECT_EQ(gMovieYOffset, 0u);     // taller than the area: no wrapped-around gap
  ASSERT_FALSE(gSeen.frames.empty());
  EXPECT_EQ(gSeen.frames.back(), 3u);
}

TEST_F(Movie, PausesAcrossADeviceLossAndGoesOnWhereItStopped) {
  start();
  make("loss", 64, 48, 10, {{440.0, 0.5}});
  gSeen.lossAt = 3;
  gMovieRecreate = 0;
  EXPECT_EQ(player_.Play("loss", 1, 0, 0, 0), 0);
  EXPECT_EQ(d3d8host::calls_of("Reset").size(), 1u);
  // The frames went on from where they stopped, without starting again, to the last.
  std::vector<uint32_t> shown;
  for (uint32_t f : gSeen.frames)
    if (shown.empty() || shown.back() != f) shown.push_back(f);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] + 1) << i;
  EXPECT_EQ(shown.back(), 10u);
  EXPECT_EQ(gMovieRecreate, 0);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

TEST_F(Movie, AFileThatCannotBeOpenedEndsAtOnce) {
  start();
  gSkipRender = 0;
  d3d8host::clear_trace();
  EXPECT_EQ(player_.Play("missing", 1, 0, 0, 0), 0);
  EXPECT_EQ(gSeen.passes, 0);
  EXPECT_EQ(gMovieHandle, nullptr);
  EXPECT_EQ(gSkipRender, 0);  // nothing else changed
  EXPECT_EQ(gInputMode, 1);
  EXPECT_TRUE(d3d8host::calls_of("CreateTexture").empty());
}

TEST_F(Movie, AFailedTextureEndsTheMovieCleanly) {
  start();
  make("notex", 64, 48, 5, {});
  d3d8host::fail_call("CreateTexture", E_OUTOFMEMORY);
  EXPECT_EQ(player_.Play("notex", 1, 0, 0, 0), 0);
  EXPECT_EQ(gMovieHandle, nullptr);
  EXPECT_LE(gSeen.passes, 1);
}

TEST_F(Movie, LogoShowsOnAWhitePageForFourSeconds) {
  start();
  const uint32_t before = GetTickCount();
  EXPECT_EQ(player_.Play(nullptr, 1, 0, 0, 0), 0);
  const uint32_t spent = GetTickCount() - before;
  EXPECT_GT(spent, 4000u);
  EXPECT_LT(spent, 6000u);
  ASSERT_FALSE(gSeen.texture.empty());
  EXPECT_EQ(pixelAt(gSeen, 0, 0) & 0xFFFFFF, 0xFFFFFFu);  // the page around the logo is white
  EXPECT_EQ(gMovieLogo, 0);
}

}  // namespace

namespace {
constexpr int kEscape = kSdlScancodeEscape;

// The keyboard presses of a skip test: Escape goes down at pass downAt and up at upAt.
int gDownAt = -1, gUpAt = -1;
void skipHook() {
  loopHook();
  if (gSeen.passes == gDownAt) dinput_test_push_key(kEscape, true);
  if (gSeen.passes == gUpAt) dinput_test_push_key(kEscape, false);
}

TEST_F(Movie, ANewPressSkipsAndAHeldKeyDoesNot) {
  start();
  make("long", 64, 48, 60, {});
  std::memset(&gPad, 0, sizeof gPad);
  gActivePadPort = 4;
  PadInit(&gPad, 0, 0);
  inputDefaultButtonMap(&gPad);
  bink_movie_set_loop_hook(skipHook);
  // Escape released in the movie is a new press of the menu-accept button: the movie ends.
  gDownAt = 3, gUpAt = 5;
  EXPECT_EQ(player_.Play("long", 1, 0, 0, 0), 0);
  ASSERT_FALSE(gSeen.frames.empty());
  EXPECT_LT(gSeen.frames.back(), 20u);
  EXPECT_LT(gSeen.passes, 10);
  // Held from before the movie and never let go: it plays to its end.
  gSeen = Seen{};
  dinput_test_push_key(kEscape, true);
  gDownAt = gUpAt = -1;
  EXPECT_EQ(player_.Play("long", 1, 0, 0, 0), 0);
  ASSERT_FALSE(gSeen.frames.empty());
  EXPECT_EQ(gSeen.frames.back(), 60u);
  dinput_test_push_key(kEscape, false);
  ReleaseInputDevices();
}
}  // namespace
