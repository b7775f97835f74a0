// The movie and music decoder stand-in over files made by FFmpeg's encoders, its sound heard on
// the loopback device.
#include "host/bink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "device_holder.h"
#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "host/dsound8.h"
#include "host/mediawrite.h"
#include "support/tone.h"

namespace {

constexpr int kRate = 44100;

// Each test writes into a folder of its own: tests run side by side write files of one name.
std::string scratch(const std::string& name) {
  const char* tmp = std::getenv("RAVVIK_TEST_TMP");
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "tmp") / "bink" / (test ? test->name() : "any");
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

std::string make(const std::string& name, const media_writer::Spec& spec) {
  std::string path = scratch(name);
  std::string error;
  EXPECT_TRUE(media_writer::write(path, spec, &error)) << error;
  return path;
}

media_writer::Spec movie(uint32_t frames = 6) {
  media_writer::Spec s;
  s.width = 40;
  s.height = 24;
  s.frames = frames;
  s.fps = 30;
  return s;
}

media_writer::Spec music(double seconds, std::vector<media_writer::Tone> tones, bool pcm = false) {
  media_writer::Spec s;
  s.tones = std::move(tones);
  s.seconds = seconds;
  s.rate = kRate;
  s.pcm = pcm;
  return s;
}

// The loopback sound object, alive while the test runs.
struct Sound {
  IDirectSound8* ds = nullptr;
  Sound() {
    EXPECT_TRUE(dsound8_host::use_loopback(kRate));
    EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    BinkSetSoundSystem(BinkOpenDirectSound, reinterpret_cast<uintptr_t>(ds));
  }
  ~Sound() {
    ds->Release();
    dsound8_host::use_default_device();
  }
};

// Plays a handle as a player does (decode the due frames, advance, looping at the end) and
// renders seconds of loopback output in small pieces as the sound is queued.
std::vector<float> play(HBINK b, double seconds) {
  constexpr int kChunk = 1024;
  std::vector<float> out;
  int guard = 0;
  while (out.size() / 2 < size_t(seconds * kRate) && guard++ < 100000) {
    while (!BinkWait(b)) {
      EXPECT_EQ(BinkDoFrame(b), 0);
      BinkNextFrame(b);
    }
    if (bink_host::queued_seconds(b) >= double(kChunk) / kRate) {
      std::vector<float> part = dsound8_host::render(kChunk);
      out.insert(out.end(), part.begin(), part.end());
    }
  }
  return out;
}

uint32_t pixel32(const std::vector<uint8_t>& buf, int pitch, int x, int y) {
  const uint8_t* p = &buf[size_t(y) * pitch + size_t(x) * 4];
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(Bink, MovieReportsItsShapeAndCopiesEachFrameIntoPlace) {
  HBINK b = BinkOpen(make("movie.bik", movie()).c_str(), 0);
  ASSERT_NE(b, nullptr) << BinkGetError();
  EXPECT_EQ(b->Width, 40u);
  EXPECT_EQ(b->Height, 24u);
  EXPECT_EQ(b->Frames, 6u);
  EXPECT_EQ(b->FrameNum, 1u);
  EXPECT_EQ(b->NumTracks, 0u);
  EXPECT_EQ(double(b->FrameRate) / b->FrameRateDiv, 30.0);
  const int pitch = 64 * 4;
  for (uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    std::vector<uint8_t> buf(size_t(pitch) * 32, 0xAA);
    ASSERT_EQ(BinkDoFrame(b), 0);
    ASSERT_EQ(BinkCopyToBuffer(b, buf.data(), pitch, 32, 8, 4, BINKSURFACE32 | BINKCOPYALL), 0);
    uint8_t blue = media_writer::picture_blue(i % 6);
    // Picture pixel (x, y) lands at (x + 8, y + 4); blue is the frame, green x, red y.
    EXPECT_EQ(pixel32(buf, pitch, 8, 4) & 0xFFFFFF, uint32_t(blue));
    EXPECT_EQ(pixel32(buf, pitch, 8 + 39, 4 + 23) & 0xFFFFFF, uint32_t(blue) | 39u << 8 | 23u << 16);
    // Nothing around the picture is written.
    EXPECT_EQ(pixel32(buf, pitch, 7, 4), 0xAAAAAAAAu);
    EXPECT_EQ(pixel32(buf, pitch, 48, 4), 0xAAAAAAAAu);
    EXPECT_EQ(pixel32(buf, pitch, 8, 3), 0xAAAAAAAAu);
    EXPECT_EQ(pixel32(buf, pitch, 8, 28), 0xAAAAAAAAu);
    EXPECT_EQ(b->FrameNum, i % 6 + 1);
    BinkNextFrame(b);  // from the sixth back to the first
  }
  BinkClose(b);
}

TEST(Bink, CopiesAreCutToTheBufferAndConvertedToItsLayout) {
  HBINK b = BinkOpen(make("movie.bik", movie()).c_str(), 0);
  ASSERT_NE(b, nullptr) << BinkGetError();
  ASSERT_EQ(BinkDoFrame(b), 0);
  // A buffer smaller than the picture at an offset: only what fits is written, the guard after
  // it stays untouched.
  const int pitch = 16 * 4;
  std::vector<uint8_t> buf(size_t(pitch) * 10 + 64, 0x55);
  ASSERT_EQ(BinkCopyToBuffer(b, buf.data(), pitch, 10, 4, 6, BINKSURFACE32A), 0);
  EXPECT_EQ(pixel32(buf, pitch, 15, 9), media_writer::picture_blue(0) | 11u << 8 | 3u << 16 | 0xFFu << 24);
  for (size_t i = size_t(pitch) * 10; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0x55) << i;
  // Offsets past the buffer write nothing.
  EXPECT_NE(BinkCopyToBuffer(b, buf.data(), pitch, 10, 16, 0, BINKSURFACE32), 0);
  EXPECT_NE(BinkCopyToBuffer(b, buf.data(), pitch, 10, 0, 10, BINKSURFACE32), 0);
  // 5-6-5: pixel (31, 8) has green 31 and red 8.
  std::vector<uint8_t> b16(size_t(40 * 2) * 24);
  ASSERT_EQ(BinkCopyToBuffer(b, b16.data(), 80, 24, 0, 0, BINKSURFACE565), 0);
  uint16_t v = uint16_t(b16[8 * 80 + 31 * 2] | b16[8 * 80 + 31 * 2 + 1] << 8);
  EXPECT_EQ(v >> 11, 8 >> 3);
  EXPECT_EQ((v >> 5) & 63, 31 >> 2);
  BinkClose(b);
}

TEST(Bink, FramesGoIntoALockedSurfaceOfTheTypeItsFormatGives) {
  host_test::DeviceHolder h(d3d8host::DeviceKind::Trace, 64, 32);
  struct Case {
    D3DFORMAT format;
    uint32_t type;
  } cases[] = {{D3DFMT_X8R8G8B8, BINKSURFACE32}, {D3DFMT_A8R8G8B8, BINKSURFACE32A}, {D3DFMT_R5G6B5, BINKSURFACE565},
               {D3DFMT_X1R5G5B5, BINKSURFACE555}, {D3DFMT_A1R5G5B5, BINKSURFACE555}};
  for (const Case& c : cases) {
    IDirect3DSurface8* s = nullptr;
    ASSERT_EQ(h.dev->CreateImageSurface(64, 32, c.format, &s), D3D_OK);
    EXPECT_EQ(BinkDX8SurfaceType(s), c.type) << c.format;
    s->Release();
  }
  EXPECT_EQ(BinkDX8SurfaceType(nullptr), BINKSURFACE32);
  HBINK b = BinkOpen(make("movie.bik", movie()).c_str(), 0);
  ASSERT_NE(b, nullptr) << BinkGetError();
  IDirect3DSurface8* s = nullptr;
  ASSERT_EQ(h.dev->CreateImageSurface(64, 32, D3DFMT_X8R8G8B8, &s), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
  ASSERT_EQ(BinkDoFrame(b), 0);
  ASSERT_EQ(BinkCopyToBuffer(b, lr.pBits, lr.Pitch, 32, 0, 4, BinkDX8SurfaceType(s)), 0);
  const auto* row = static_cast<const uint8_t*>(lr.pBits) + size_t(4 + 10) * size_t(lr.Pitch);
  EXPECT_EQ(row[4 * 20], media_writer::picture_blue(0));
  EXPECT_EQ(row[4 * 20 + 1], 20);
  EXPECT_EQ(row[4 * 20 + 2], 10);
  s->UnlockRect();
  s->Release();
  BinkClose(b);
}

TEST(Bink, LogoOpensFromItsAddressOnly) {
  HBINK logo = BinkOpen(static_cast<const char*>(BinkLogoAddress()), BINKFROMMEMORY);
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->Frames, 1u);
  EXPECT_LE(logo->Width, 640u);
  EXPECT_EQ(BinkDoFrame(logo), 0);
  std::vector<uint8_t> buf(size_t(640 * 4) * 480, 0xFF);
  EXPECT_EQ(BinkCopyToBuffer(logo, buf.data(), 640 * 4, 480, (640 - logo->Width) / 2, 100, BINKSURFACE32), 0);
  EXPECT_NE(pixel32(buf, 640 * 4, 320, 100 + logo->Height / 4), 0xFFFFFFFFu);
  EXPECT_EQ(pixel32(buf, 640 * 4, 320, 99), 0xFFFFFFFFu);
  BinkClose(logo);
  std::vector<uint8_t> other(64, 0);
  EXPECT_EQ(BinkOpen(reinterpret_cast<const char*>(other.data()), BINKFROMMEMORY), nullptr);
}

TEST(Bink, FailedOpensSayWhy) {
  struct Case {
    const char* what;
    HBINK (*open)();
  } cases[] = {
      {"missing file", [] { return BinkOpen(scratch("none.bik").c_str(), 0); }},
      {"null name", [] { return BinkOpen(nullptr, 0); }},
      {"not a container",
       [] {
         std::vector<uint8_t> junk(4096);
         for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 37 + 11);
         return bink_host::open_memory(junk.data(), junk.size(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.open(), nullptr);
    EXPECT_GT(std::string(BinkGetError()).size(), 0u);
  }
  // A cut file either refuses to open or plays what it holds.
  std::vector<uint8_t> whole = media_writer::bytes(movie(), scratch(""));
  ASSERT_GT(whole.size(), 200u);
  HBINK cut = bink_host::open_memory(whole.data(), whole.size() / 2, 0);
  if (cut) {
    for (int i = 0; i < 10; ++i) {
      BinkDoFrame(cut);
      BinkNextFrame(cut);
    }
    EXPECT_GE(cut->Frames, cut->FrameNum);
    BinkClose(cut);
  }
}

TEST(Bink, SoundTrackIsChosenByNumberAndKeptInRange) {
  std::string path = make("tracks.bik", music(0.5, {{440, 0.5}, {880, 0.5}}));
  struct Case {
    uint32_t flags;
    uint32_t track;
    int32_t played;
  } cases[] = {{0, 1, 0}, {BINKSNDTRACK, 0, 0}, {BINKSNDTRACK, 1, 1}, {BINKSNDTRACK, 7, 1}};
  Sound sound;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    BinkSetSoundTrack(1, &c.track);
    HBINK b = BinkOpen(path.c_str(), c.flags);
    ASSERT_NE(b, nullptr) << BinkGetError();
    EXPECT_EQ(b->NumTracks, 2u);
    EXPECT_EQ(bink_host::sound_track(b), c.played);
    test_support::ToneReading r = test_support::read_tone(play(b, 0.3), kRate, 0, 2048);
    EXPECT_NEAR(r.frequency, c.played ? 880.0 : 440.0, 5.0);
    BinkClose(b);
  }
}

TEST(Bink, SoundPlaysAtItsPitchAndVolumeLoopsAndPauses) {
  Sound sound;
  for (bool pcm : {false, true}) {
    SCOPED_TRACE(pcm ? "PCM" : "FLAC");
    HBINK b = BinkOpen(make("tone.bik", music(0.4, {{500, 0.6}}, pcm)).c_str(), 0);
    ASSERT_NE(b, nullptr) << BinkGetError();
    EXPECT_EQ(b->Width, 0u);
    EXPECT_EQ(b->Frames, 12u);  // 0.4 s in frames of 1/30 s
    BinkSetVideoOnOff(b, 0);
    // A second past the 0.4 s file: it loops without a gap.
    std::vector<float> s = play(b, 1.0);
    test_support::ToneReading r = test_support::read_tone(s, kRate, 0, 1024);
    EXPECT_NEAR(r.frequency, 500.0, 3.0);
    EXPECT_NEAR(r.peak, 0.6, 0.05);
    EXPECT_NEAR(test_support::read_tone(s, kRate, 1, 1024).peak, 0.6, 0.05);
    EXPECT_GT(b->FrameNum, 0u);
    BinkSetVolume(b, 0, 16384);
    EXPECT_FLOAT_EQ(bink_host::gain(b), 0.5f);
    // The sound queued before the change plays at the new level too (the gain is the source's).
    r = test_support::read_tone(play(b, 0.5), kRate, 0, 1024);
    EXPECT_NEAR(r.peak, 0.3, 0.04);
    // Paused: silence, and the clock stands still.
    BinkPause(b, 1);
    std::vector<float> quiet = dsound8_host::render(4096);
    EXPECT_LT(test_support::read_tone(quiet, kRate).peak, 0.01);
    uint32_t frame = b->FrameNum;
    EXPECT_NE(BinkWait(b), 0);
    EXPECT_EQ(b->FrameNum, frame);
    BinkPause(b, 0);
    r = test_support::read_tone(play(b, 0.3), kRate, 0, 1024);
    EXPECT_NEAR(r.frequency, 500.0, 3.0);
    EXPECT_NEAR(r.peak, 0.3, 0.04);
    BinkClose(b);
  }
}

TEST(Bink, MovieWithoutSoundObjectKeepsTimeByTheClock) {
  media_writer::Spec s = movie(3);
  s.tones = {{440, 0.5}};
  s.seconds = 0.1;
  s.rate = kRate;
  std::string path = make("silent.bik", s);
  auto before_open = std::chrono::steady_clock::now();
  HBINK b = BinkOpen(path.c_str(), 0);
  ASSERT_NE(b, nullptr) << BinkGetError();
  EXPECT_EQ(b->NumTracks, 1u);
  EXPECT_EQ(bink_host::gain(b), -1.0f);  // no source without a sound object
  // The clock runs from the open: the first frame is due at once, the second 1/30 s later.
  EXPECT_EQ(BinkWait(b), 0);
  EXPECT_EQ(BinkDoFrame(b), 0);
  BinkNextFrame(b);
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (BinkWait(b) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(BinkWait(b), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - before_open, std::chrono::microseconds(33333));
  BinkClose(b);
}

}  // namespace
