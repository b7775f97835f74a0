// The shared lagged-Fibonacci generator: seeding, known first outputs and the helpers.
#include "core/ranrot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {
// The first raw words drawn after seeding with 0, worked out from the algorithm.
// By hand, the seeding fills words[0] = 0, words[1] = rotl(0, 5) + 97 = 97 and
// words[2] = rotl(97, 5) + 97 = 3104 + 97 = 3201; the 300 warm-up draws then leave the
// indices at i = (0 - 300) mod 17 = 6 and j = (10 - 300) mod 17 = 16.
constexpr uint32_t kFirstWords[] = {0x3e873a53u, 0xd391fc37u, 0x912edfe0u, 0x12d08ba3u,
                                    0x5fa18606u, 0x1fa3bc96u, 0x1366ead1u, 0xd3291ebdu};
constexpr double kTwoTo32 = 4294967296.0;

TEST(Ranrot, RotateIsDefinedForEveryCount) {
  struct Case { uint32_t x, r, expected; };
  const Case cases[] = {
      {0x80000001u, 1, 0x00000003u}, {0x12345678u, 0, 0x12345678u}, {0x12345678u, 32, 0x12345678u},
      {0x12345678u, 4, 0x23456781u}, {0x00000061u, 5, 0x00000c20u}, {0xf0000000u, 3, 0x80000007u},
  };
  for (const Case& c : cases) EXPECT_EQ(ranrot_rotl(c.x, c.r), c.expected) << c.x << " rotl " << c.r;
}

TEST(Ranrot, SeedingFillsTheWordsAndWarmsUp) {
  ranrot_seed(0);
  const ranrot_state_t s = ranrot_state();
  EXPECT_EQ(s.i, 6);
  EXPECT_EQ(s.j, 16);
  EXPECT_EQ(s.scale, 1.0f / 4294967296.0f);
  // The warm-up replaced every word; seeding again with the same value restarts the sequence.
  const double first = ranrot_next();
  ranrot_seed(0);
  EXPECT_EQ(ranrot_next(), first);
}

TEST(Ranrot, FirstOutputsAfterSeedingWithZero) {
  ranrot_seed(0);
  for (uint32_t w : kFirstWords) EXPECT_EQ(ranrot_next(), double(w) / kTwoTo32);
}

TEST(Ranrot, DifferentSeedsGiveDifferentSequences) {
  ranrot_seed(1);
  const double a = ranrot_next();
  ranrot_seed(0);
  EXPECT_NE(a, ranrot_next());
}

TEST(Ranrot, IntegerHelper) {
  // Each row draws once, in order, from the sequence above.
  struct Case { int32_t low, high, expected; };
  const Case cases[] = {
      {0, 9, 2},                                    // 0.2443 * 10
      {-5, 5, 4},                                   // -5 + trunc(0.8264 * 11)
      {INT32_MIN, INT32_MAX, int32_t(0x112edfe0)},  // full range: n = 2^32
      {7, 7, 7},                                    // one value
      {5, 3, 3},                                    // high < low gives high
      {-3, -3, -3},
      {0, 1, 0},                                    // 0.0758
      {100, 199, 182},                              // 100 + trunc(0.8248 * 100)
  };
  ranrot_seed(0);
  for (const Case& c : cases) EXPECT_EQ(ranrot_int(c.low, c.high), c.expected) << c.low << ".." << c.high;
}

TEST(Ranrot, FloatSpreadAndBitHelpers) {
  ranrot_seed(0);
  const double r0 = double(kFirstWords[0]) / kTwoTo32;
  const double r1 = double(kFirstWords[1]) / kTwoTo32;
  const double r2 = double(kFirstWords[2]) / kTwoTo32;
  EXPECT_DOUBLE_EQ(ranrot_float(2.0f, 4.0f), r0 * 2.0 + 2.0);
  EXPECT_DOUBLE_EQ(ranrot_spread(10.0f, 0.5f), (r1 * 2.0 - 1.0) * 0.5 + 10.0);
  EXPECT_DOUBLE_EQ(ranrot_float(-1.0f, 3.0f), r2 * 4.0 - 1.0);
  EXPECT_EQ(ranrot_bit(), 0);  // 0.0735
  EXPECT_EQ(ranrot_float(1.5f, 1.5f), 1.5);
  EXPECT_EQ(ranrot_spread(-2.0f, 0.0f), -2.0);
  EXPECT_EQ(ranrot_bit(), 0);  // 0.0758
  EXPECT_EQ(ranrot_bit(), 1);  // 0.8248
}

TEST(Ranrot, BitsHaveEqualWeightAndFloatsStayInRange) {
  ranrot_seed(0);
  int ones = 0;
  for (int k = 0; k < 20000; ++k) ones += ranrot_bit();
  EXPECT_NEAR(ones, 10000, 400);
  for (int k = 0; k < 20000; ++k) {
    const double f = ranrot_float(-3.0f, 5.0f);
    ASSERT_GE(f, -3.0);
    ASSERT_LT(f, 5.0);
    const int32_t n = ranrot_int(-2, 2);
    ASSERT_GE(n, -2);
    ASSERT_LE(n, 2);
  }
}
}  // namespace
