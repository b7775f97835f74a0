// Gradient noise and noise channels over world time.
#include <gtest/gtest.h>

#include <cmath>

#include "core/gamestate.h"
#include "core/useful.h"
#include "psys/noise.h"

namespace {

class Noise : public testing::Test {
 protected:
  void SetUp() override { gWorldTime = 0; }
  void TearDown() override { gWorldTime = 0; }
};

TEST_F(Noise, IsZeroAtWholeNumbersAndSmoothBetween) {
  for (int x = -600; x <= 600; ++x) EXPECT_EQ(noise1(float(x)), 0.0f) << x;
  // Far past 2^31 every float is whole; not finite gives 0 as well.
  for (float x : {3.0e9f, -3.0e9f, 1.0e20f, -1.0e30f, INFINITY, -INFINITY, std::nanf("")})
    EXPECT_EQ(noise1(x), 0.0f) << x;
  // Values lie within [-1, 1], vary, and pass through 0 without a jump (also below 0).
  bool varied = false;
  for (int i = -4000; i < 4000; ++i) {
    const float x = float(i) * 0.013f;
    const float v = noise1(x);
    EXPECT_LE(std::fabs(v), 1.0f);
    EXPECT_NEAR(noise1(x + 1e-4f), v, 1e-3f) << x;
    varied = varied || std::fabs(v) > 0.05f;
  }
  EXPECT_TRUE(varied);
  // Whole numbers far from 0 wrap into the table: 256 apart is the same noise.
  EXPECT_FLOAT_EQ(noise1(3.25f), noise1(3.25f + 256 * 1000));
  EXPECT_FLOAT_EQ(noise1(-5.5f), noise1(250.5f + 256 * 3));
}

TEST_F(Noise, ThreeDimensionalNoiseIsZeroOnTheLattice) {
  bool varied = false;
  for (int i = -20; i <= 20; ++i) {
    const float p[3] = {float(i), float(i * 3), float(-i)};
    EXPECT_EQ(noise3(p), 0.0f);
    const float q[3] = {float(i) + 0.3f, float(i) * 0.7f + 0.1f, 0.45f};
    const float v = noise3(q);
    EXPECT_LE(std::fabs(v), 1.5f);
    varied = varied || std::fabs(v) > 0.02f;
  }
  EXPECT_TRUE(varied);
  // Far past 2^31 on every axis the point is whole; a coordinate not finite gives 0.
  const float far[3] = {5.0e9f, -6.0e9f, 7.0e12f};
  EXPECT_EQ(noise3(far), 0.0f);
  const float lost[3] = {std::nanf(""), 0.5f, 0.5f};
  EXPECT_EQ(noise3(lost), 0.0f);
}

TEST_F(Noise, ChannelsStartWithARandomPhaseAndScaleOne) {
  useful_seed_random(77);
  uint32_t state = 77u * 214013u + 2531011u;
  NOISE_CHANNEL c;
  noise_channel_init(&c, 3, 0.5f);
  EXPECT_EQ(c.phase, float(((state >> 16) & 0x7FFF) % 16384));
  EXPECT_EQ(c.octaves, 3u);
  EXPECT_EQ(c.frequency, 0.5f);
  EXPECT_EQ(c.scale, 1.0f);
}

TEST_F(Noise, ChannelsSumTheirOctavesOverWorldTime) {
  // One octave at frequency 0: the same value every frame.
  NOISE_CHANNEL still{123.37f, 1, 0.0f, 2.0f};
  const float first = noise_channel_sample(&still);
  EXPECT_FLOAT_EQ(first, 2.0f * noise1(123.37f));
  for (float time : {0.5f, 7.0f, 1000.25f}) {
    gWorldTime = time;
    EXPECT_EQ(noise_channel_sample(&still), first);
  }
  // Three octaves: noise1(t) + 0.5 noise1(2t) + 0.25 noise1(3t), t = time x frequency + phase.
  NOISE_CHANNEL three{40.0f, 3, 0.75f, 1.5f};
  gWorldTime = 3.3f;
  const float t = 3.3f * 0.75f + 40.0f;
  EXPECT_FLOAT_EQ(noise_channel_sample(&three),
                  1.5f * (noise1(t) + 0.5f * noise1(2 * t) + 0.25f * noise1(3 * t)));
  NOISE_CHANNEL none{40.0f, 0, 0.75f, 1.5f};
  EXPECT_EQ(noise_channel_sample(&none), 0.0f);
}

TEST_F(Noise, APhaseOutOfRangeIsDrawnAgain) {
  for (float phase : {-1.0f, 16384.5f, std::nanf("")}) {
    useful_seed_random(5);
    const uint32_t state = 5u * 214013u + 2531011u;
    NOISE_CHANNEL c{phase, 1, 1.0f, 1.0f};
    noise_channel_sample(&c);
    EXPECT_EQ(c.phase, float(((state >> 16) & 0x7FFF) % 16384)) << phase;
  }
  NOISE_CHANNEL edge{16384.0f, 1, 1.0f, 1.0f};
  noise_channel_sample(&edge);
  EXPECT_EQ(edge.phase, 16384.0f);
}

}  // namespace
