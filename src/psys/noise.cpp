// Gradient noise and noise channels.
#include "psys/noise.h"

#include <cmath>

#include "core/gamestate.h"
#include "core/useful.h"

namespace {
// Fills one fixed set of random gradients and serves smooth noise from it. A lookup splits its
// coordinates into lattice corners and offsets, picks each corner's gradient through the shuffled
// table, and blends the products along an S-curve. The tables are filled on first use and only
// read afterwards, so the noise repeats from run to run. Channels sit on top: they turn world time
// and a phase into a coordinate and sum one-dimensional noise over their octaves.
struct NoiseTables {
  int32_t p[514];
  float g1[514];
  float g2[514][2];
  float g3[514][3];
  bool filled = false;
};
NoiseTables gNoise;

// The tables' own generator: state * 214013 + 2531011, bits 16 to 30.
uint32_t gTableState = NOISE_TABLE_SEED;
int32_t tableRand() {
  gTableState = gTableState * 214013u + 2531011u;
  return int32_t((gTableState >> 16) & 0x7FFF);
}
float gradientValue() { return float(tableRand() % 512 - 256) / 256.0f; }

// Normalises a drawn gradient; one of length 0 is drawn again.
template <int N>
void unitGradient(float (&g)[N]) {
  for (;;) {
    float length2 = 0;
    for (float& v : g) {
      v = gradientValue();
      length2 += v * v;
    }
    if (length2 > 0) {
      const float k = 1.0f / std::sqrt(length2);
      for (float& v : g) v *= k;
      return;
    }
  }
}

// Splits a coordinate into its two lattice entries and the offsets from them. false when the
// coordinate has no fraction to speak of (too large, or not finite): the noise there is 0.
bool split(float x, int32_t& b0, int32_t& b1, float& r0, float& r1) {
  // The negated test also turns away a NaN, which fails the comparison. The limit lies below 2^63,
  // so converting the floor to int64_t stays defined.
  if (!(std::fabs(x) < 4.0e18f)) return false;
  const float f = std::floor(x);
  // The mask wraps negative cells too: x = -0.25 floors to -1, giving entries 255 and 0 with
  // offsets 0.75 and -0.25.
  b0 = int32_t(int64_t(f) & 255);
  b1 = (b0 + 1) & 255;
  r0 = x - f;
  r1 = r0 - 1.0f;
  return true;
}
float sCurve(float t) { return t * t * (3.0f - 2.0f * t); }
float lerp(float t, float a, float b) { return a + t * (b - a); }
}  // namespace

void noise_init_tables() {
  if (gNoise.filled) return;
  gTableState = NOISE_TABLE_SEED;
  for (int i = 0; i < 256; ++i) {
    gNoise.p[i] = i;
    gNoise.g1[i] = gradientValue();
    unitGradient(gNoise.g2[i]);
    unitGradient(gNoise.g3[i]);
  }
  // Swapping keeps each value from 0 to 255 present exactly once. These draws follow the
  // gradients' on the same generator, so an added or reordered draw changes the noise.
  for (int i = 255; i > 0; --i) {
    const int j = tableRand() % 256;
    const int k = gNoise.p[i];
    gNoise.p[i] = gNoise.p[j];
    gNoise.p[j] = k;
  }
  // The repeated entries let noise3 add a corner index to a permuted value without masking: the
  // largest sum, 255 + 255 = 510, is still inside 514.
  for (int i = 0; i < 258; ++i) {
    gNoise.p[256 + i] = gNoise.p[i];
    gNoise.g1[256 + i] = gNoise.g1[i];
    for (int k = 0; k < 2; ++k) gNoise.g2[256 + i][k] = gNoise.g2[i][k];
    for (int k = 0; k < 3; ++k) gNoise.g3[256 + i][k] = gNoise.g3[i][k];
  }
  gNoise.filled = true;
}

float noise1(float x) {
  noise_init_tables();
  int32_t b0, b1;
  float r0, r1;
  if (!split(x, b0, b1, r0, r1)) return 0.0f;
  const float s = sCurve(r0);
  const float u = r0 * gNoise.g1[gNoise.p[b0]];
  const float v = r1 * gNoise.g1[gNoise.p[b1]];
  return lerp(s, u, v);
}

float noise3(const float point[3]) {
  noise_init_tables();
  int32_t bx0, bx1, by0, by1, bz0, bz1;
  float rx0, rx1, ry0, ry1, rz0, rz1;
  if (!split(point[0], bx0, bx1, rx0, rx1) || !split(point[1], by0, by1, ry0, ry1) ||
      !split(point[2], bz0, bz1, rz0, rz1))
    return 0.0f;
  const int32_t* p = gNoise.p;
  const int32_t i = p[bx0], j = p[bx1];
  const int32_t b00 = p[i + by0], b10 = p[j + by0], b01 = p[i + by1], b11 = p[j + by1];
  const float sx = sCurve(rx0), sy = sCurve(ry0), sz = sCurve(rz0);
  auto at = [](int32_t g, float rx, float ry, float rz) {
    const float* q = gNoise.g3[g];
    return rx * q[0] + ry * q[1] + rz * q[2];
  };
  float u = at(b00 + bz0, rx0, ry0, rz0), v = at(b10 + bz0, rx1, ry0, rz0);
  const float a0 = lerp(sx, u, v);
  u = at(b01 + bz0, rx0, ry1, rz0);
  v = at(b11 + bz0, rx1, ry1, rz0);
  const float b0 = lerp(sx, u, v);
  const float c = lerp(sy, a0, b0);
  u = at(b00 + bz1, rx0, ry0, rz1);
  v = at(b10 + bz1, rx1, ry0, rz1);
  const float a1 = lerp(sx, u, v);
  u = at(b01 + bz1, rx0, ry1, rz1);
  v = at(b11 + bz1, rx1, ry1, rz1);
  const float b1 = lerp(sx, u, v);
  const float d = lerp(sy, a1, b1);
  return lerp(sz, c, d);
}

void noise_channel_init(NOISE_CHANNEL* c, uint32_t octaves, float frequency) {
  if (!c) return;
  // The phase is a whole number, so at world time 0 each octave lands on a lattice point and the
  // channel samples 0.
  c->phase = float(useful_rand() % 16384);
  c->octaves = octaves;
  c->frequency = frequency;
  c->scale = 1.0f;
}

float noise_channel_sample(NOISE_CHANNEL* c) {
  if (!c) return 0.0f;
  if (!(c->phase >= 0.0f && c->phase <= NOISE_PHASE_RANGE)) c->phase = float(useful_rand() % 16384);
  const float t = gWorldTime * c->frequency + c->phase;
  float sum = 0.0f, amplitude = 1.0f;
  for (uint32_t i = 1; i <= c->octaves; ++i) {
    // Octave i runs at i times the base rate rather than doubling: three octaves weigh 1, 0.5 and
    // 0.25 at t, 2t and 3t.
    sum += amplitude * noise1(float(i) * t);
    amplitude *= 0.5f;
  }
  return sum * c->scale;
}
