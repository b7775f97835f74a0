#pragma once
// A sound system on the loopback device with bank files and samples held in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/dsound8.h"
#include "sndbank_writer.h"
#include "sound/music.h"
#include "sound/sndbank.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/snddrv.h"
#include "sound/sndfile.h"
#include "sound/sndneeds.h"
#include "sound/sndsys.h"
#include "sound/soundapi.h"
#include "core/pending.h"
#include "support/fatal.h"

namespace sound_test {

constexpr int kRate = 22050;

struct Wav {
  WAVEFORMATEX format;
  std::vector<uint8_t> pcm;
};

inline std::map<std::string, std::vector<uint8_t>>& files() {
  static std::map<std::string, std::vector<uint8_t>> m;
  return m;
}
inline std::map<std::string, Wav>& wavs() {
  static std::map<std::string, Wav> m;
  return m;
}
inline std::vector<std::string>& debug_lines() {
  static std::vector<std::string> v;
  return v;
}
inline bool printed(const std::string& text) {
  for (const std::string& l : debug_lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

inline bool read_file(const char* path, std::vector<uint8_t>& out) {
  auto it = files().find(path);
  if (it == files().end()) return false;
  out = it->second;
  return true;
}
inline uint8_t* read_wav(const char* path, WAVEFORMATEX* format, uint32_t* size) {
  auto it = wavs().find(path);
  if (it == wavs().end()) {
    *size = 0;
    return nullptr;
  }
  *format = it->second.format;
  *size = uint32_t(it->second.pcm.size());
  auto* p = static_cast<uint8_t*>(std::malloc(it->second.pcm.size()));
  std::memcpy(p, it->second.pcm.data(), it->second.pcm.size());
  return p;
}
inline const SNDFILE_SOURCE kMemory{read_file, read_wav};

struct ExitCalled : std::runtime_error {
  int32_t code;
  explicit ExitCalled(int32_t c) : std::runtime_error("exit"), code(c) {}
};

inline WAVEFORMATEX mono16() {
  return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
}
inline void add_wav(const std::string& path, uint32_t frames, int16_t level = 16384) {
  wavs()[path] = Wav{mono16(), sndbank_writer::square_pcm16(frames, level)};
}

// Mean absolute level of one side of interleaved stereo.
inline double level(const std::vector<float>& s, int side, size_t skip = 256) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = skip; i < s.size() / 2; ++i, ++n) sum += std::fabs(s[2 * i + side]);
  return n ? sum / double(n) : 0.0;
}

// Start-up as the main loop runs it, on the loopback device.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files().clear();
    wavs().clear();
    debug_lines().clear();
    sndfile_set_source(&kMemory);
    SoundAPI_SetDebugSink([](const char* t) { debug_lines().emplace_back(t); });
    SoundAPI_SetExitHook([](int32_t code) { throw ExitCalled(code); });
    ASSERT_TRUE(dsound8_host::use_loopback(kRate));
    gSfxVolume = 100;
    gSound3D = 1;
    gTimeScale = 1.0f;
    gStartPoint = 1;
    gSndMaxSfxVolume = 80;
    snd_startup();
    sndbank_init();
    sndsys_init();
    sndscript_init();
    sndemit_init();
  }
  void TearDown() override {
    for (int32_t s = 0; s < MAX_SNDBANKS; ++s)
      if (gSndBanks[s].in_use) sndbank_release_files(s);
    std::memset(gSndChannels, 0, sizeof gSndChannels);
    sndscript_free_all();
    sndemit_free_all();
    sndscript_shutdown();
    sndemit_shutdown();
    snddrv_shutdown();
    dsound8_host::use_default_device();
    sndfile_set_source(nullptr);
    SoundAPI_SetDebugSink(nullptr);
    SoundAPI_SetExitHook(nullptr);
  }
  // A bank in memory: names, a ".fix" with the given references, and a tone per sample.
  void add_bank(const std::string& stem, const std::vector<std::string>& names,
                const std::vector<std::vector<sndbank_writer::FixRef>>& refs = {}, uint32_t frames = kRate / 2,
                const std::string& wav_dir = "sfx\\wavs\\") {
    files()["sfx\\" + stem + ".hdr"] = sndbank_writer::header_file(uint32_t(names.size()));
    files()["sfx\\" + stem + ".txt"] = sndbank_writer::list_file(names);
    files()["sfx\\" + stem + ".fix"] = sndbank_writer::fix_file(refs);
    for (const std::string& n : names) add_wav(wav_dir + n + ".wav", frames);
  }
  // An emitter at a fixed point with the given range, and a script instance on it that ends at
  // its first step once nothing of it sounds (the channel tests count its sounds by hand).
  uint32_t make_emitter(float radius) {
    static const float kAt[3] = {1, 2, 3};
    uint32_t e = sndemit_create(kAt, 3, 0x14, 1.0f, radius);
    EXPECT_NE(e, 0u);
    return e;
  }
  uint32_t make_script(uint32_t emitter) {
    static SNDSCRIPT_INSTRUCTION kEnd[1] = {{0, SNDSCRIPT_OP_END, 0, 0, 0, 0, {0, 0}, 0, 0}};
    uint32_t s = sndscript_create(kEnd, emitter, 0, 1.0f, __FILE__, __LINE__);
    EXPECT_NE(s, 0u);
    return s;
  }
  // Runs frames of the sound update in frame order, rendering 1/60 s of output each.
  std::vector<float> run(int frames) {
    std::vector<float> all;
    for (int i = 0; i < frames; ++i) {
      sndsys_update();
      std::vector<float> out = dsound8_host::render(kRate / 60);
      all.insert(all.end(), out.begin(), out.end());
      snddrv_poll_channels();
    }
    return all;
  }
};

}  // namespace sound_test
