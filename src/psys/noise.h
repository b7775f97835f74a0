#pragma once
// Gradient noise in one and three dimensions over 256-entry permutation and gradient tables, and
// fractal noise channels over world time (emitter wobble, weather wind, turbulence, camera
// shake). The tables come from a generator of this module's own with a fixed seed, so every run
// has the same noise; channel phases are drawn from the runtime generator (core/useful.h).
#include <cstdint>

#include "render/sceneneeds.h"  // NOISE_CHANNEL

constexpr float NOISE_PHASE_RANGE = 16384.0f;
constexpr uint32_t NOISE_TABLE_SEED = 1;  // the seed of the tables' own generator

// Noise at x: 0 at every whole number. Any finite x is taken (it is floored in 64 bits and
// wrapped into the table); a value too large to have a fraction, or not finite, gives 0.
float noise1(float x);
float noise3(const float point[3]);
// Fills the tables (noise1 and noise3 do it on their first call).
void noise_init_tables();

// Octaves and frequency (per second of world time) from the arguments, a random phase in
// [0, 16384) and scale 1.
void noise_channel_init(NOISE_CHANNEL* channel, uint32_t octaves, float frequency);
// The channel at the present world time: the sum over octaves i = 1..n of 2^(1-i) noise1(i t),
// t = world time x frequency + phase, times the scale. A phase outside [0, 16384] (or not a
// number) is drawn afresh first.
float noise_channel_sample(NOISE_CHANNEL* channel);
