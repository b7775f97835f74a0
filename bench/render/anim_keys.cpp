// Unpacking and sampling 100,000 animation keys (rotation, scale and translation) of a written
// animation body through the key layout and the half-angle table, beside the same keys turned
// into quaternions with a plain sin/cos of each angle. Prints "ratio: anim_keys_vs_sincos R"
// (table time over sin/cos time).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "host/le.h"
#include "modelwriter.h"
#include "render/model.h"
#include "../support/ratio.h"

using namespace toollib;

namespace {
constexpr uint32_t kKeys = 100000;
constexpr uint32_t kTracks = 10;

const std::vector<uint8_t>& body() {
  static std::vector<uint8_t> bytes = [] {
    AnimSpec a;
    a.name = "bench";
    uint32_t seed = 12345;
    for (uint32_t t = 0; t < kTracks; ++t) {
      TrackSpec tr;
      tr.bone = uint16_t(t);
      tr.channels = CHANNEL_ROTATION | CHANNEL_SCALE | CHANNEL_TRANSLATION;
      for (uint32_t k = 0; k < kKeys / kTracks; ++k) {
        seed = seed * 1664525u + 1013904223u;
        KeySpec key;
        key.frame = uint16_t(k);
        key.rotation = seed;
        key.scale = {1024, int16_t(900 + (k & 63)), 1024};
        key.translation = {float(k), 0.5f, -float(t)};
        tr.keys.push_back(key);
      }
      a.tracks.push_back(tr);
    }
    return animBodyFrom(a).w.bytes;
  }();
  return bytes;
}

struct Sample {
  float q[4], s[3], t[3];
};

template <typename Rotation>
float sampleAll(const uint8_t* b, Rotation rotation) {
  float acc = 0;
  const uint32_t tracks = le::u16(b + ANIM_OFF_TRACK_COUNT), at = le::u32(b + ANIM_OFF_TRACKS);
  for (uint32_t i = 0; i < tracks; ++i) {
    const uint8_t* tr = b + at + i * ANIM_TRACK_SIZE;
    const ANIM_KEY_LAYOUT l = animKeyLayout(le::u16(tr + 2));
    const uint32_t keys = le::u16(tr + 4), stride = le::u16(tr + 6);
    const uint8_t* k = b + le::u32(tr + ANIM_TRACK_OFF_KEYS);
    for (uint32_t j = 0; j < keys; ++j, k += stride) {
      xmathQuaternion q = rotation(le::u32(k + l.rotation));
      Sample s{{q.x, q.y, q.z, q.w}, {}, {}};
      for (int c = 0; c < 3; ++c) {
        s.s[c] = int16_t(le::u16(k + l.scale + 2 * c)) * (1.0f / 1024.0f);
        s.t[c] = le::f32(k + l.translation + 4 * c);
      }
      acc += s.q[0] + s.q[3] + s.s[1] + s.t[0];
    }
  }
  return acc;
}

// The peer: the three angles from the same bits, each through sin and cos.
xmathQuaternion sinCos(uint32_t packed) {
  const float step = float(M_PI) / 2048.0f;
  const float ha = float(M_PI / 2) - float(packed >> 21) * step;
  const float hb = float(M_PI / 2) - float((packed >> 10) & 0x7FF) * step;
  const float hc = float(M_PI / 2) - float((packed & 0x3FF) * 2) * step;
  const float ca = std::cos(ha), sa = std::sin(ha), cb = std::cos(hb), sb = std::sin(hb), cc = std::cos(hc),
              sc = std::sin(hc);
  return {sb * sc * ca - cc * sa * cb, sc * sa * cb + cc * ca * sb, cc * sa * sb - sc * ca * cb,
          cc * ca * cb + sc * sa * sb};
}

void BM_TableKeys(benchmark::State& state) {
  const uint8_t* b = body().data();
  for (auto _ : state) benchmark::DoNotOptimize(sampleAll(b, animUnpackRotation));
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
void BM_SinCosKeys(benchmark::State& state) {
  const uint8_t* b = body().data();
  for (auto _ : state) benchmark::DoNotOptimize(sampleAll(b, sinCos));
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_TableKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SinCosKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

RATIO_BENCH_MAIN({
  // Both read the same keys; the sums must agree closely or the comparison means nothing.
  const float a = sampleAll(body().data(), animUnpackRotation), b = sampleAll(body().data(), sinCos);
  std::printf("keys: %u, sums %.3f and %.3f\n", kKeys, double(a), double(b));
  reporter.printRatio("anim_keys_vs_sincos", "BM_TableKeys", "BM_SinCosKeys");
})
