// The sound-output stand-in, rendered through the loopback device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "host/dsound8.h"

namespace {

// Used both for the sample data and for the loopback device, so at the default frequency one
// buffer frame gives one rendered frame, and kRate frames last one second.
constexpr int kRate = 22050;

// A mono 16-bit tone of constant amplitude (a square wave, so the peak equals the level).
std::vector<uint8_t> square_wave(int frames, int16_t level, int period = 50) {
  // Two bytes per frame, low byte first. With the default period of 50, frames 0 to 24 are at
  // +level and 25 to 49 at -level. A period below 2 would divide by zero.
  std::vector<uint8_t> out(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    int16_t v = (i / (period / 2)) % 2 ? int16_t(-level) : level;
    out[2 * i] = uint8_t(v);
    out[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
  }
  return out;
}

// One channel of 16 bits makes 2 bytes per frame, hence kRate * 2 bytes per second.
WAVEFORMATEX mono16() { return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0}; }

// Mean absolute value of one side of interleaved stereo, skipping a lead-in.
double level(const std::vector<float>& s, int side, size_t skip = 256) {
  // For a square wave the mean absolute value is the amplitude itself. Of 4096 rendered frames,
  // 3840 are averaged after the skip; a block no longer than the skip gives 0 instead of dividing
  // by zero.
  double sum = 0;
  size_t n = 0;
  for (size_t i = skip; i < s.size() / 2; ++i, ++n) sum += std::fabs(s[2 * i + side]);
  return n ? sum / double(n) : 0.0;
}

// The loopback set-up that most tests share. Only one can be alive at a time, because a second
// DirectSoundCreate8 is refused while the first object exists.
struct Device {
  IDirectSound8* ds = nullptr;
  IDirectSoundBuffer8* primary = nullptr;
  IDirectSound3DListener8* listener = nullptr;
  Device() {
    // The loopback device is chosen before the DirectSound object is created, so that the object
    // renders into memory.
    EXPECT_TRUE(dsound8_host::use_loopback(kRate));
    EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_EXCLUSIVE), DS_OK);
    // A primary buffer is described with no size and no format. DSBCAPS_CTRL3D is what lets it
    // hand out the listener interface.
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, DS3DALG_DEFAULT};
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener8, reinterpret_cast<void**>(&listener)), DS_OK);
  }
  ~Device() {
    // Released in the reverse order of creation; the default device is chosen again only after the
    // DirectSound object has been let go.
    listener->Release();
    primary->Release();
    ds->Release();
    dsound8_host::use_default_device();
  }
  // The caller owns the returned buffer and releases it before the Device goes out of scope.
  IDirectSoundBuffer8* make(DWORD flags, const std::vector<uint8_t>& pcm, WAVEFORMATEX f = mono16()) {
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), flags, DWORD(pcm.size()), 0, &f, DS3DALG_DEFAULT};
    IDirectSoundBuffer8* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    if (!b) return nullptr;
    void *p1, *p2;
    DWORD n1, n2;
    // DSBLOCK_ENTIREBUFFER makes the zero offset and size irrelevant. A lock of the whole buffer
    // from its start does not wrap, so the first region takes all the data and the second needs no
    // copy.
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::memcpy(p1, pcm.data(), n1);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    return b;
  }
};

// Pan control and 3-D control exclude each other, so each of the two flag sets has just one of
// them.
constexpr DWORD k2D = DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC;
constexpr DWORD k3D = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC;

TEST(DSound8, TwoDBufferPlaysAtTheGainOfItsAttenuation) {
  Device dev;
  const int16_t amp = 16384;  // 0.5 of full scale
  IDirectSoundBuffer8* b = dev.make(k2D, square_wave(kRate, amp));
  struct Case {
    LONG volume;
    // Volume is in hundredths of a decibel: -602 is 10^(-6.02/20), about 0.5, and -2000 is 0.1.
    // -10000 is the minimum and counts as silence.
    double gain;
  } cases[] = {{0, 1.0}, {-602, 0.5}, {-2000, 0.1}, {-10000, 0.0}};
  for (const Case& c : cases) {
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    // Rewinds so that each case measures the same stretch. The buffer holds 22050 frames, so 4096
    // rendered frames never reach its end.
    ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<float> out = dsound8_host::render(4096);
    EXPECT_NEAR(level(out, 0), 0.5 * c.gain, 0.01) << c.volume;
    EXPECT_NEAR(level(out, 1), 0.5 * c.gain, 0.01) << c.volume;
    b->Stop();
  }
  b->Release();
}

TEST(DSound8, PanAttenuatesTheOtherSide) {
  Device dev;
  IDirectSoundBuffer8* b = dev.make(k2D, square_wave(kRate, 16384));
  ASSERT_EQ(b->SetPan(-2000), DS_OK);  // right side 20 dB down
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  std::vector<float> out = dsound8_host::render(4096);
  EXPECT_NEAR(level(out, 0), 0.5, 0.01);
  // A pan of -2000 leaves the left side alone and scales the right by 0.1, so 0.5 becomes 0.05.
  EXPECT_NEAR(level(out, 1), 0.05, 0.005);
  b->Release();
}

TEST(DSound8, ThreeDBufferFollowsInverseDistanceAndSide) {
  Device dev;
  IDirectSoundBuffer8* b = dev.make(k3D, square_wave(kRate * 2, 16384));
  IDirectSound3DBuffer8* b3 = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer8, reinterpret_cast<void**>(&b3)), DS_OK);
  ASSERT_EQ(b3->SetMinDistance(5.0f, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(b3->SetMaxDistance(100.0f, DS3D_IMMEDIATE), DS_OK);
  // Results come back through references because the ASSERT macros need a function that returns
  // void. Stopping and rewinding first makes every position play the same samples.
  auto measure = [&](float x, float z, double& left, double& right) {
    b->Stop();
    b->SetCurrentPosition(0);
    ASSERT_EQ(b3->SetPosition(x, 0, z, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<float> out = dsound8_host::render(4096);
    left = level(out, 0);
    right = level(out, 1);
  };
  double l10, r10, l20, r20, l2, r2;
  measure(10, 0, l10, r10);   // right side, 10 units
  measure(20, 0, l20, r20);   // right side, 20 units
  measure(2, 0, l2, r2);      // inside the minimum distance: clamped to full
  EXPECT_GT(r10, 2 * l10);
  // Gain is the minimum distance over the distance: 5/10 = 0.5 against 5/20 = 0.25, a ratio of
  // 0.5. Adding the two sides keeps the split between left and right out of the comparison.
  EXPECT_NEAR((l20 + r20) / (l10 + r10), 0.5, 0.03);
  // At 2 units the distance is clamped to 5, so the gain is 1, twice the 0.5 found at 10 units.
  EXPECT_NEAR((l2 + r2) / (l10 + r10), 2.0, 0.1);
  double ll, lr;
  measure(-10, 0, ll, lr);  // left side
  EXPECT_GT(ll, 2 * lr);
  // Straight ahead (+z is forward) is balanced.
  double fl, fr;
  measure(0, 10, fl, fr);
  EXPECT_NEAR(fl, fr, 0.01);
  b3->Release();
  b->Release();
}

TEST(DSound8, OneShotStopsAtItsEndLoopedKeepsPlaying) {
  Device dev;
  // 1000 frames are 2000 bytes, about 45 ms.
  IDirectSoundBuffer8* once = dev.make(k2D, square_wave(1000, 1000));
  IDirectSoundBuffer8* loop = dev.make(k2D, square_wave(1000, 1000));
  ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD s = 0;
  once->GetStatus(&s);
  EXPECT_EQ(s, DSBSTATUS_PLAYING);
  loop->GetStatus(&s);
  EXPECT_EQ(s, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  dsound8_host::render(500);
  DWORD cursor = 0;
  once->GetCurrentPosition(&cursor, nullptr);
  // 500 of 1000 frames have been rendered, so the one-shot is part of the way through. The cursor
  // counts bytes, hence the bound of 2000.
  EXPECT_GT(cursor, 0u);
  EXPECT_LT(cursor, 2000u);
  // Brings the total to 3500 frames: well past the end of the one-shot and into the fourth pass of
  // the loop.
  dsound8_host::render(3000);
  once->GetStatus(&s);
  EXPECT_EQ(s, 0u);
  loop->GetStatus(&s);
  EXPECT_EQ(s, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  EXPECT_EQ(dsound8_host::bound_sources(), 1);  // the finished one gave its source back
  loop->Stop();
  loop->GetStatus(&s);
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(dsound8_host::bound_sources(), 0);
  once->Release();
  loop->Release();
}

TEST(DSound8, LostBufferRefusesLockUntilRestored) {
  Device dev;
  // Applies to buffers as they are created, and is switched off right after this one so that no
  // later buffer starts out lost.
  dsound8_host::set_new_buffers_lost(true);
  WAVEFORMATEX f = mono16();
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), k2D, 400, 0, &f, DS3DALG_DEFAULT};
  // Created by hand because make() expects its lock to succeed, which a lost buffer refuses.
  IDirectSoundBuffer8* b = nullptr;
  ASSERT_EQ(dev.ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  dsound8_host::set_new_buffers_lost(false);
  void *p1, *p2;
  DWORD n1, n2, s;
  EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DSERR_BUFFERLOST);
  b->GetStatus(&s);
  EXPECT_EQ(s, DSBSTATUS_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
  // The count may already be above zero, so only the increase is checked.
  int before = dsound8_host::restore_count();
  EXPECT_EQ(b->Restore(), DS_OK);
  EXPECT_EQ(dsound8_host::restore_count(), before + 1);
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1, 400u);
  EXPECT_EQ(n2, 0u);
  b->Unlock(p1, n1, p2, n2);
  b->Release();
}

TEST(DSound8, LockWrapsAroundTheEnd) {
  Device dev;
  IDirectSoundBuffer8* b = dev.make(k2D, square_wave(100, 10));
  void *p1, *p2;
  DWORD n1, n2;
  // The buffer has 200 bytes. A lock of 100 from offset 150 gives the last 50 as the first region
  // and the 50 at the start as the second.
  ASSERT_EQ(b->Lock(150, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 50u);
  EXPECT_EQ(n2, 50u);
  b->Unlock(p1, n1, p2, n2);
  // Offset 200 is one past the last byte, and it is refused rather than wrapped to 0.
  EXPECT_EQ(b->Lock(200, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  b->Release();
}

TEST(DSound8, RefusesWhatThePlatformRefuses) {
  Device dev;
  // Each row departs from a valid description in one respect, except the last, which shows that
  // 8-bit stereo is accepted.
  struct Case {
    const char* what;
    DWORD flags;
    WAVEFORMATEX format;
    DWORD bytes;
    HRESULT expect;
  } cases[] = {
      {"adpcm", k2D, {2, 1, kRate, kRate, 2, 4, 0}, 400, DSERR_BADFORMAT},
      {"24-bit", k2D, {1, 1, kRate, kRate * 3, 3, 24, 0}, 300, DSERR_BADFORMAT},
      {"zero size", k2D, mono16(), 0, DSERR_INVALIDPARAM},
      {"pan with 3-D", k3D | DSBCAPS_CTRLPAN, mono16(), 400, DSERR_INVALIDPARAM},
      {"stereo 8-bit", k2D, {1, 2, kRate, kRate * 2, 2, 8, 0}, 400, DS_OK},
  };
  for (const Case& c : cases) {
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), c.flags, c.bytes, 0, &c.format, DS3DALG_DEFAULT};
    IDirectSoundBuffer8* b = nullptr;
    EXPECT_EQ(dev.ds->CreateSoundBuffer(&d, &b, nullptr), c.expect) << c.what;
    // The pointer starts as null for each case, so only a buffer that was really created is
    // released.
    if (b) b->Release();
  }
  IDirectSoundBuffer8* b3 = dev.make(k3D, square_wave(100, 10));
  // This buffer was made without pan control. Volume can only attenuate, so anything above 0 is
  // out of range, and the listener interface belongs to the primary buffer.
  EXPECT_EQ(b3->SetPan(100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b3->SetVolume(1), DSERR_INVALIDPARAM);
  void* p = nullptr;
  EXPECT_EQ(b3->QueryInterface(IID_IDirectSound3DListener8, &p), DSERR_NOINTERFACE);
  b3->Release();
  IDirectSound8* second = nullptr;
  EXPECT_EQ(DirectSoundCreate8(nullptr, &second, nullptr), DSERR_ALLOCATED);
  DSCAPS caps{};
  caps.dwSize = sizeof caps;
  EXPECT_EQ(dev.ds->GetCaps(&caps), DS_OK);
  EXPECT_GT(caps.dwMaxBuffers, 64u);
}

}  // namespace

namespace {

// The default device is OpenAL's own output (the null output in headless runs): buffers play
// and finish in real time.
class DefaultDevice : public testing::TestWithParam<bool> {
 protected:
  // Runs even when an ASSERT leaves the test early, so the simulated missing device does not carry
  // over.
  void TearDown() override { dsound8_host::set_default_device_missing(false); }
};

// With an output device, and with none (sounds then play silently), a one-shot plays for
// its length in real time and finishes.
TEST_P(DefaultDevice, PlaysInRealTime) {
  // Both settings come before DirectSoundCreate8, which opens the device they select.
  dsound8_host::use_default_device();
  dsound8_host::set_default_device_missing(GetParam());
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  EXPECT_FALSE(dsound8_host::render(nullptr, 0));  // no loopback device to render from
  WAVEFORMATEX f = mono16();
  // 22050 / 20 is 1102 whole frames.
  std::vector<uint8_t> pcm = square_wave(kRate / 20, 1000);  // 50 ms
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), k2D, DWORD(pcm.size()), 0, &f, DS3DALG_DEFAULT};
  IDirectSoundBuffer8* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  DWORD s = 0;
  b->GetStatus(&s);
  EXPECT_EQ(s, DSBSTATUS_PLAYING);
  // Leaves as soon as the status drops to 0. At 200 rounds of 10 ms it waits about two seconds at
  // most for a 50 ms sound, which leaves room for a slow machine.
  for (int i = 0; i < 200 && s; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b->GetStatus(&s);
  }
  EXPECT_EQ(s, 0u);
  b->Release();
  ds->Release();
}

// Without a sound device, the errors OpenAL's ALSA back end meets while it looks for one stay
// off standard error, which shows the one line saying that sound is off. The child process
// starts OpenAL afresh with only the ALSA back end and an ALSA set-up that cannot be read, so
// no device opens on any machine.
TEST(DSound8NoDevice, ProbingErrorsStayOffStandardError) {
  // The threadsafe style runs the test program anew for the child instead of only forking, so
  // OpenAL state from earlier tests is not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  std::string keep = drivers ? drivers : "";
  setenv("ALSOFT_DRIVERS", "alsa", 1);
  setenv("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf", 1);
  // Exit code 0 means that creation succeeded even with no device. _Exit skips the normal shutdown
  // and need not flush streams, so stderr is flushed by hand before it.
  EXPECT_EXIT(
      {
        dsound8_host::use_default_device();
        IDirectSound8* ds = nullptr;
        HRESULT r = DirectSoundCreate8(nullptr, &ds, nullptr);
        if (ds) ds->Release();
        std::fflush(stderr);
        std::_Exit(r == DS_OK ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      testing::AllOf(testing::HasSubstr("dsound8: no sound output device; sounds play silently\n"),
                     testing::Not(testing::HasSubstr("ALSA")), testing::Not(testing::HasSubstr("AL lib"))));
  // Puts the variable back as it was, which means removing it if it was not set, so that later
  // tests can open their usual output.
  if (drivers) {
    setenv("ALSOFT_DRIVERS", keep.c_str(), 1);
  } else {
    unsetenv("ALSOFT_DRIVERS");
  }
  unsetenv("ALSA_CONFIG_PATH");
}

// The parameter goes to set_default_device_missing, so false runs as Present and true as Missing.
INSTANTIATE_TEST_SUITE_P(DSound8, DefaultDevice, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Missing" : "Present"; });

}  // namespace
