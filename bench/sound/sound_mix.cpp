// Mixing 64 playing channels (half 2-D, half 3-D, all looped) for one second of output on the
// loopback device, beside a plain mixer that sums the same 64 samples with a gain and a pan.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../support/ratio.h"
#include "host/dsound8.h"
#include "sndbank_writer.h"
#include "sound/sndbank.h"
#include "sound/snddrv.h"
#include "sound/sndemit.h"
#include "sound/sndfile.h"
#include "sound/sndsys.h"
#include "sound/soundapi.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 64;

std::vector<std::vector<uint8_t>> gSamples;  // one mono 16-bit loop per channel

uint8_t* read_wav(const char* path, WAVEFORMATEX* format, uint32_t* size) {
  const int i = std::atoi(path + std::strlen("sfx\\wavs\\s"));
  *format = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
  *size = uint32_t(gSamples[size_t(i)].size());
  auto* p = static_cast<uint8_t*>(std::malloc(*size));
  std::memcpy(p, gSamples[size_t(i)].data(), *size);
  return p;
}
bool read_file(const char*, std::vector<uint8_t>&) { return false; }
const SNDFILE_SOURCE kSource{read_file, read_wav};

void make_samples() {
  if (!gSamples.empty()) return;
  for (int i = 0; i < kChannels; ++i)
    gSamples.push_back(sndbank_writer::square_pcm16(kRate / 3 + uint32_t(i) * 97, int16_t(400 + i * 5), 40 + uint32_t(i)));
}

void SoundSystemMix(benchmark::State& state) {
  make_samples();
  sndfile_set_source(&kSource);
  dsound8_host::use_loopback(kRate);
  snd_startup();
  sndbank_init();
  sndsys_init();
  SNDBANK& bank = gSndBanks[0];
  bank.in_use = 1;
  bank.sample_count = kChannels;
  for (int i = 0; i < kChannels; ++i) {
    std::string name = "sfx\\wavs\\s" + std::to_string(i) + ".wav";
    bank.sample_handles.push_back(
        SoundAPI_LoadWav(name.c_str(), i % 2 ? SOUNDAPI_TYPE_3D : SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1));
  }
  // The channels' emitter: a point at the origin heard within 100 units.
  sndemit_init();
  static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
  const uint32_t emitter = sndemit_create(kOrigin, SNDEMIT_POSITION, 0x14, 1.0f, 100.0f);
  if (!emitter) {
    state.SkipWithError("no emitter");
    return;
  }
  for (int i = 0; i < kChannels; ++i) {
    const float pos[3] = {float(i % 8) - 3.5f, 1.0f, float(i / 8) + 1.5f};
    sndsys_play_sound(0, uint16_t(i), 0, 100, 1.0f, pos, (i % 2 ? 0x14 : 2) | SNDSYS_LOOPED, 0, emitter);
  }
  sndsys_update();
  std::vector<float> out(size_t(kRate) * 2);
  for (auto _ : state) {
    // One second of sound as the game makes it: 60 frames of updates and output.
    for (int f = 0; f < 60; ++f) {
      sndsys_update();
      dsound8_host::render(out.data() + size_t(f) * (kRate / 60) * 2, kRate / 60);
      snddrv_poll_channels();
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (sndsys_active_channels() != kChannels) state.SkipWithError("channels stopped");
  sndsys_stop_all();
  sndemit_free_all();
  sndemit_shutdown();
  sndbank_release_files(0);
  snddrv_shutdown();
  dsound8_host::use_default_device();
  sndfile_set_source(nullptr);
}

// The peer: the same samples summed into stereo float with a per-channel gain and pan.
void PlainMix(benchmark::State& state) {
  make_samples();
  std::vector<float> out(size_t(kRate) * 2);
  std::vector<size_t> cursor(kChannels, 0);
  std::vector<float> left(kChannels), right(kChannels);
  for (int i = 0; i < kChannels; ++i) {
    float pan = float(i % 8) / 7.0f;
    left[size_t(i)] = 0.8f * std::cos(pan * 1.5707963f);
    right[size_t(i)] = 0.8f * std::sin(pan * 1.5707963f);
  }
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (int c = 0; c < kChannels; ++c) {
      const std::vector<uint8_t>& s = gSamples[size_t(c)];
      const size_t frames = s.size() / 2;
      size_t pos = cursor[size_t(c)];
      for (int i = 0; i < kRate; ++i) {
        float v = float(int16_t(uint16_t(s[2 * pos] | (s[2 * pos + 1] << 8)))) / 32768.0f;
        out[2 * size_t(i)] += v * left[size_t(c)];
        out[2 * size_t(i) + 1] += v * right[size_t(c)];
        if (++pos == frames) pos = 0;
      }
      cursor[size_t(c)] = pos;
    }
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(SoundSystemMix)->Unit(benchmark::kMillisecond)->MinTime(ratio_min_time(1.0));
BENCHMARK(PlainMix)->Unit(benchmark::kMillisecond)->MinTime(ratio_min_time(1.0));

}  // namespace

// Milliseconds of work per second of sound, and the plain mixer's speed over ours.
RATIO_BENCH_MAIN(RatioReporter::printValue("sound_mix64_ms_per_second", reporter.time("SoundSystemMix"));
                 reporter.printThroughputRatio("sound_mix64_vs_plain_mix", "SoundSystemMix", "PlainMix"))
