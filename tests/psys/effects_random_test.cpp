// The shared pseudo-random generator.
#include <gtest/gtest.h>

#include "core/useful.h"
#include "psys/effects.h"

namespace {

TEST(EffectsRandom, StartsFromTheSeedAndResumesAfterAReseed) {
  effectsSeedRandom(0);
  EXPECT_EQ(effectsRandom(), 1013904223u ^ (1013904223u >> 10));
  // The state after that draw is what the next seed gives back.
  EXPECT_EQ(effectsSeedRandom(0), 1013904223u);

  effectsSeedRandom(4353);
  const uint32_t a = effectsRandom();
  const uint32_t b = effectsRandom();
  const uint32_t c = effectsRandom();
  effectsSeedRandom(4353);
  EXPECT_EQ(effectsRandom(), a);
  // A fixed stretch drawn under another seed, then the sequence put back.
  const uint32_t saved = effectsSeedRandom(99);
  const uint32_t other = effectsRandom();
  EXPECT_NE(other, b);
  EXPECT_EQ(effectsSeedRandom(saved), 99u * 1664525u + 1013904223u);
  EXPECT_EQ(effectsRandom(), b);
  EXPECT_EQ(effectsRandom(), c);
}

TEST(EffectsRandom, SeedingAlsoSeedsTheRuntimeGenerator) {
  effectsSeedRandom(42);
  const uint32_t state = 42u * 214013u + 2531011u;
  EXPECT_EQ(useful_rand(), int32_t((state >> 16) & 0x7FFF));
  effectsSeedRandom(0);
}

}  // namespace
