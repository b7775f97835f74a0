// Software skinning maths and the refresh throttle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/pcskin.h"

namespace {

// Vectors are rows, so the translation sits in elements 12 to 14.
xmathMatrix translate(float x, float y, float z) {
  xmathMatrix m{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
  return m;
}
// A quarter turn about z: (1, 0, 0) becomes (0, 1, 0) with row vectors.
xmathMatrix turnZ() {
  xmathMatrix m{{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  return m;
}

// Bones that are not listed stay 0xFF and weights that are not listed stay 0. Skinning that read
// more bones than its count would index far outside the test palettes. The lists must not exceed
// four entries.
SKIN_VERTEX vertex(float x, float y, float z, std::initializer_list<uint8_t> bones, std::initializer_list<float> w) {
  SKIN_VERTEX v{};
  v.pos[0] = x, v.pos[1] = y, v.pos[2] = z;
  v.normal[0] = 1;
  std::memset(v.bones, 0xFF, 4);
  int i = 0;
  for (uint8_t b : bones) v.bones[i++] = b;
  i = 0;
  for (float f : w) v.weights[i++] = f;
  return v;
}

// Weights are applied as they are, without dividing by their sum. In the third case x = 0.25 * 12
// + 0.25 * 2 = 3.5 and the normal shrinks to 0.5, where normalised weights would give 7 and 1.
TEST(Skinning, BlendsAsStoredWithoutNormalising) {
  xmathMatrix palette[4] = {translate(10, 0, 0), turnZ(), translate(0, 0, 4), translate(0, 2, 0)};
  struct Case {
    SKIN_VERTEX v;
    uint32_t bones;
    float pos[3], normal[3];
  } cases[] = {
      {vertex(1, 0, 0, {0}, {0.5f}), 1, {11, 0, 0}, {1, 0, 0}},      // one bone: the weight is not used
      {vertex(1, 0, 0, {1}, {1}), 1, {0, 1, 0}, {0, 1, 0}},          // rotation turns the normal too
      {vertex(2, 0, 0, {0, 2}, {0.25f, 0.25f}), 2, {3.5f, 0, 1}, {0.5f, 0, 0}},  // half the blend
      {vertex(1, 0, 0, {0, 1, 2}, {0.5f, 0.25f, 0.25f}), 3, {5.75f, 0.25f, 1}, {0.75f, 0.25f, 0}},
      {vertex(0, 0, 0, {0, 1, 2, 3}, {0.25f, 0.25f, 0.25f, 0.25f}), 4, {2.5f, 0.5f, 1}, {0.75f, 0.25f, 0}},
  };
  for (const Case& c : cases) {
    for (bool normals : {true, false}) {
      uint8_t out[44];
      // The fill pattern shows which bytes were written: position in 0 to 11, normal in 12 to 23
      // when asked for, and the rest of the 44-byte vertex belongs to the caller.
      std::memset(out, 0x5A, sizeof out);
      pcskin_transform(&c.v, 1, palette, c.bones, normals, out, 44);
      float p[3], n[3];
      std::memcpy(p, out, 12);
      std::memcpy(n, out + 12, 12);
      for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(p[k], c.pos[k]) << c.bones << " axis " << k;
      if (normals) {
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(n[k], c.normal[k]) << c.bones << " axis " << k;
      } else {
        for (int k = 12; k < 44; ++k) ASSERT_EQ(out[k], 0x5A) << "position-only wrote byte " << k;
      }
      for (int k = 24; k < 44; ++k) ASSERT_EQ(out[k], 0x5A) << "wrote past the normal at " << k;
    }
  }
}

// The output stride of 32 is the caller's and is independent of the size of SKIN_VERTEX; advancing
// by the wrong one would misplace the second and third positions.
TEST(Skinning, WritesEachVertexAtItsStride) {
  xmathMatrix palette[1] = {translate(0, 0, 1)};
  std::vector<SKIN_VERTEX> v = {vertex(1, 0, 0, {0}, {1}), vertex(2, 0, 0, {0}, {1}), vertex(3, 0, 0, {0}, {1})};
  std::vector<uint8_t> out(3 * 32, 0);
  pcskin_transform(v.data(), 3, palette, 1, false, out.data(), 32);
  for (int j = 0; j < 3; ++j) {
    float p[3];
    std::memcpy(p, &out[j * 32], 12);
    EXPECT_EQ(p[0], float(j + 1));
    EXPECT_EQ(p[2], 1.0f);
  }
}

TEST(Skinning, AddNormalRotatesWithoutTranslation) {
  float acc[3] = {1, 0, 0}, n[3] = {1, 0, 0};
  xmathMatrix m = turnZ();
  // A large translation that must not reach the normal. The quarter turn gives (0, 1, 0), and half
  // of it is added to what acc already holds.
  m.m[12] = 100;
  shaders_skin_add_normal(acc, n, m, 0.5f);
  EXPECT_FLOAT_EQ(acc[0], 1.0f);
  EXPECT_FLOAT_EQ(acc[1], 0.5f);
  EXPECT_FLOAT_EQ(acc[2], 0.0f);
}

TEST(Skinning, ThrottleSkinsOnTheFirstDrawThenEverySmoothnessFrames) {
  // Presented-frame counts at each draw (two draws in frame 1), and whether each skins.
  struct { uint32_t smoothness; std::vector<uint32_t> frames; std::vector<bool> due; } cases[] = {
      {3, {1, 1, 2, 3, 4, 5, 7, 9, 10}, {true, false, false, false, true, false, true, false, true}},
      {1, {1, 1, 2, 2, 3}, {true, false, true, false, true}},
      {0, {5, 5, 5}, {true, true, true}},
  };
  for (const auto& c : cases) {
    // Starts at 0, meaning not skinned yet, and is carried from draw to draw. With smoothness 3 it
    // becomes 1, 4, 7 and 10: frame 9 is two frames after 7 and waits. Smoothness 0 skins at each
    // draw, even within one frame.
    uint32_t last = 0;
    for (size_t i = 0; i < c.frames.size(); ++i)
      EXPECT_EQ(pcskin_due(last, c.frames[i], c.smoothness), c.due[i]) << c.smoothness << " draw " << i;
  }
  uint32_t last = 0xFFFFFFFEu;  // the count wraps: the difference is unsigned
  // 1 - 0xFFFFFFFE is 3 in unsigned arithmetic, which reaches the smoothness of 3; a signed or
  // widened comparison would hold the skin back.
  EXPECT_TRUE(pcskin_due(last, 1, 3));
}

}  // namespace
