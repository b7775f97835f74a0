#pragma once
// The shared pseudo-random generator: lagged Fibonacci with rotations (17 words, lags 17 and
// 10, rotations 5 and 3). Deterministic: start-up seeds it with 0, never from the clock, and
// every draw anywhere advances the one sequence. Main thread only.
#include <cstdint>

// x rotated left by r bits (any r; taken modulo 32).
uint32_t ranrot_rotl(uint32_t x, uint32_t r);
// Fills the state from the seed and discards 300 warm-up draws.
void ranrot_seed(uint32_t seed);
// The next number in [0, 1).
double ranrot_next();
// An integer in [low, high], both ends included; high when high < low.
int32_t ranrot_int(int32_t low, int32_t high);
// A number in [low, high).
double ranrot_float(float low, float high);
// A number in [centre - spread, centre + spread).
double ranrot_spread(float centre, float spread);
// 0 or 1.
int32_t ranrot_bit();

// A copy of the generator's state, for tests and the inspector.
struct ranrot_state_t {
  uint32_t words[17];
  int32_t i;  // the word the next draw replaces
  int32_t j;  // the lagged word
  float scale;
};
ranrot_state_t ranrot_state();
