// The shared lagged-Fibonacci generator (see ranrot.h).
#include "core/ranrot.h"

#include <bit>
#include <cmath>

namespace {
ranrot_state_t gState{};  // all zero until the first seeding
}

uint32_t ranrot_rotl(uint32_t x, uint32_t r) { return std::rotl(x, int(r & 31u)); }

void ranrot_seed(uint32_t seed) {
  uint32_t s = seed;
  for (uint32_t& w : gState.words) {
    w = s;
    s = ranrot_rotl(s, 5) + 97u;
  }
  gState.i = 0;
  gState.j = 10;
  // The warm-up runs before the scale is set, so on the very first seeding its draws are 0;
  // they are thrown away either way and the words advance the same.
  for (int k = 0; k < 300; ++k) ranrot_next();
  gState.scale = 1.0f / 4294967296.0f;
}

double ranrot_next() {
  const uint32_t x = ranrot_rotl(gState.words[gState.j], 5) + ranrot_rotl(gState.words[gState.i], 3);
  gState.words[gState.i] = x;
  if (--gState.i < 0) gState.i = 16;
  if (--gState.j < 0) gState.j = 16;
  return double(x) * double(gState.scale);
}

int32_t ranrot_int(int32_t low, int32_t high) {
  const double r = ranrot_next();
  // Wide enough for the full 32-bit range, where high - low + 1 is 2^32.
  const int64_t n = int64_t(high) - int64_t(low) + 1;
  const int64_t t = int64_t(r * double(n));
  if (t >= n) return int32_t(n + low - 1);
  return int32_t(low + t);
}

double ranrot_float(float low, float high) {
  return ranrot_next() * double(high - low) + double(low);
}

double ranrot_spread(float centre, float spread) {
  return ranrot_float(-1.0f, 1.0f) * double(spread) + double(centre);
}

int32_t ranrot_bit() { return ranrot_int(0, 1); }

ranrot_state_t ranrot_state() { return gState; }
