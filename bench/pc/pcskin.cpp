// Software skinning of 100,000 four-bone vertices (position and normal) into the 44-byte layout,
// beside a plain peer: the same blend through a general 4x4 row-vector product per influence.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../support/ratio.h"
#include "pc/pcskin.h"

namespace {

constexpr uint32_t kVertices = 100000;

struct Fixture {
  // The palette's 64 entries bound the bone indices below, and out holds 44 bytes a vertex. Both
  // benchmarks write to this same buffer.
  std::vector<SKIN_VERTEX> vertices;
  std::vector<xmathMatrix> palette;
  std::vector<uint8_t> out;
  Fixture() : vertices(kVertices), palette(64), out(size_t(kVertices) * 44) {
    for (uint32_t b = 0; b < palette.size(); ++b) {
      // A slight turn about z that grows with the bone, with the translation in the last row. Bone
      // 10 has c = 0.99, s = 0.01 and moves by (10, 0.5, -10).
      float c = 1.0f - 0.001f * float(b), s = 0.001f * float(b);
      palette[b] = xmathMatrix{{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, float(b), 0.5f, -float(b), 1}};
    }
    for (uint32_t i = 0; i < kVertices; ++i) {
      SKIN_VERTEX& v = vertices[i];
      std::memset(&v, 0, sizeof v);
      v.pos[0] = float(i % 97), v.pos[1] = float(i % 13), v.pos[2] = 1.0f;
      v.normal[2] = -1.0f;
      // The modulo keeps each index inside the palette, and the four weights add up to 1. Vertex
      // 10 uses bones 6, 17, 28 and 39.
      for (int k = 0; k < 4; ++k) v.bones[k] = uint8_t((i * 7 + uint32_t(k) * 11) % 64), v.weights[k] = 0.25f;
    }
  }
};
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Skin4Bone_Ours(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    pcskin_transform(f.vertices.data(), kVertices, f.palette.data(), 4, true, f.out.data(), 44);
    benchmark::DoNotOptimize(f.out.data());
  }
}

// The peer: (x, y, z, 1) and (nx, ny, nz, 0) through a full 4x4 product for each influence.
void mul4(const float v[4], const float* m, float out[4]) {
  // Elements 12 to 14 hold the translation and are scaled by v[3], so a position (1) is moved and
  // a normal (0) is only turned.
  for (int c = 0; c < 4; ++c) out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + v[3] * m[12 + c];
}
void BM_Skin4Bone_Plain(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    for (uint32_t i = 0; i < kVertices; ++i) {
      const SKIN_VERTEX& v = f.vertices[i];
      float p[4] = {0, 0, 0, 0}, n[4] = {0, 0, 0, 0};
      float pin[4] = {v.pos[0], v.pos[1], v.pos[2], 1}, nin[4] = {v.normal[0], v.normal[1], v.normal[2], 0};
      for (int k = 0; k < 4; ++k) {
        float a[4], b[4];
        mul4(pin, f.palette[v.bones[k]].m, a);
        mul4(nin, f.palette[v.bones[k]].m, b);
        for (int c = 0; c < 4; ++c) p[c] += v.weights[k] * a[c], n[c] += v.weights[k] * b[c];
      }
      // Three floats each: the position at byte 0 and the normal at byte 12. The fourth component
      // is dropped, and the other 20 bytes of the vertex are left alone.
      std::memcpy(&f.out[size_t(i) * 44], p, 12);
      std::memcpy(&f.out[size_t(i) * 44 + 12], n, 12);
    }
    benchmark::DoNotOptimize(f.out.data());
  }
}

BENCHMARK(BM_Skin4Bone_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Skin4Bone_Plain)->Unit(benchmark::kMicrosecond);

}  // namespace

// The time is taken as microseconds, matching the unit set above: 500 us would print as 500 * 1000
// / 100000 = 5 ns per vertex.
RATIO_BENCH_MAIN({
  double us = reporter.time("BM_Skin4Bone_Ours");
  if (us > 0) std::printf("skinning: %.2f ns per vertex\n", us * 1000.0 / kVertices);
  reporter.printRatio("skin_4bone_vs_plain", "BM_Skin4Bone_Ours", "BM_Skin4Bone_Plain");
})
