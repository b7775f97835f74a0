// Swipe trails: the hero's claw trails through the main loop's own passes on the corridor mission
// of our writers, the ring's opacity, fades and shape as an owner feeds it, and the strips the
// game's draw adds to the trace device's primitive buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/harek.h"
#include "psys/effects_frame.h"
#include "psys/fxprims_fixture.h"
#include "psys/swipetrail.h"
#include "render/xbprim.h"

namespace {

uint32_t alphaOf(uint32_t colour) { return colour >> 24; }

// A trail fed from a still start by the owner's calls.
struct Fed {
  uint32_t handle = swipeTrailCreate(74);
  SWIPE_TRAIL* t = swipeTrailGet(handle);
  bool seated = false;
  ~Fed() { swipeTrailDestroy(handle); }
  // n updates moving the root along x by step a time, the tip a metre above it. A new trail's
  // curve lies at the origin: the blade is first held still at the start for two updates.
  void stroke(int n, float step, float x0 = 0) {
    if (!seated) {
      const xmathVector root{x0, 1, 0}, tip{x0, 2, 0};
      for (int i = 0; i < 2; ++i) swipeTrailUpdate(handle, &root, &tip);
      seated = true;
    }
    for (int i = 0; i < n; ++i) {
      const xmathVector root{x0 + step * float(i + 1), 1, 0}, tip{x0 + step * float(i + 1), 2, 0};
      swipeTrailUpdate(handle, &root, &tip);
    }
  }
  // The alpha bytes of the rows the last update wrote.
  std::vector<uint32_t> lastRows() const {
    std::vector<uint32_t> out;
    const int32_t slot = (t->nextSlot + SWIPE_SAMPLES - 1) % SWIPE_SAMPLES;
    for (int k = 0; k < SWIPE_ROWS; ++k) out.push_back(alphaOf(t->colours[slot * SWIPE_ROWS + k][0]));
    return out;
  }
};

TEST(SwipeTrail, OpacityFollowsTheBladesSpeed) {
  struct Case {
    const char* label;
    float step;
    int updates;
    std::vector<uint32_t> rows;  // of the last update, at full trail alpha
  } cases[] = {
      {"a still blade", 0.0f, 6, {0, 0, 0, 0, 0}},
      {"a steady 0.1275 an update", 0.1275f, 3, {255, 255, 255, 255, 255}},
      {"a steady 0.1 an update", 0.1f, 3, {200, 200, 200, 200, 200}},
      // The first movement after a still blade: the previous movement was 0.
      {"the first stroke", 0.1f, 1, {40, 80, 120, 160, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fed f;
    ASSERT_NE(f.t, nullptr);
    f.t->alpha = 1.0f;
    f.stroke(c.updates, c.step);
    EXPECT_EQ(f.lastRows(), c.rows);
    // The root and the tip share the row's alpha; the colours' own alpha bytes never show.
    const int32_t slot = (f.t->nextSlot + SWIPE_SAMPLES - 1) % SWIPE_SAMPLES;
    EXPECT_EQ(f.t->colours[slot * SWIPE_ROWS][1], f.t->colours[slot * SWIPE_ROWS][0]);
    EXPECT_EQ(f.t->colours[slot * SWIPE_ROWS][0] & 0xFFFFFFu, 0xFFFFFFu);
  }
  // A still blade draws nothing whatever the trail's alpha; half the alpha halves the rows.
  Fed half;
  half.t->alpha = 0.5f;
  half.stroke(3, 0.1f);
  EXPECT_EQ(half.lastRows(), (std::vector<uint32_t>{100, 100, 100, 100, 100}));
}

TEST(SwipeTrail, FadesTakeThreeUpdatesToNearlyOneAndFourDown) {
  Fed f;
  f.stroke(0, 0);
  EXPECT_EQ(f.t->alpha, 0.0f) << "made invisible";
  swipeTrailFadeIn(f.handle);
  std::vector<float> in;
  for (int i = 0; i < 4; ++i) {
    f.stroke(1, 0);
    in.push_back(f.t->alpha);
  }
  EXPECT_NEAR(in[2], 0.99999f, 1e-6f);
  EXPECT_LT(in[2], 1.0f);
  EXPECT_EQ(in[3], 1.0f) << "clamped";
  swipeTrailFadeOut(f.handle);
  std::vector<float> out;
  for (int i = 0; i < 4; ++i) {
    f.stroke(1, 0);
    out.push_back(f.t->alpha);
  }
  EXPECT_GT(out[2], 0.0f);
  EXPECT_EQ(out[3], 0.0f);
}

// A straight stroke has no tangent pull at its end: every row lies on the line; a turning one
// bends off it.
TEST(SwipeTrail, AStraightStrokeStaysStraightAndATurnBends) {
  Fed f;
  f.t->alpha = 1;
  f.stroke(4, 0.2f);
  for (int edge = 0; edge < 2; ++edge) {
    EXPECT_FLOAT_EQ(f.t->curve[2][edge].x, f.t->curve[3][edge].x) << "C = D";
    EXPECT_FLOAT_EQ(f.t->curve[2][edge].z, f.t->curve[3][edge].z);
  }
  for (int slot = 1; slot < 4; ++slot)
    for (int k = 0; k < SWIPE_ROWS; ++k) {
      const xmathVector& r = f.t->positions[slot * SWIPE_ROWS + k][0];
      EXPECT_NEAR(r.y, 1.0f, 1e-5f);
      EXPECT_NEAR(r.z, 0.0f, 1e-5f);
    }
  const xmathVector root{0.8f, 1, 0.2f}, tip{0.8f, 2, 0.2f};
  swipeTrailUpdate(f.handle, &root, &tip);
  EXPECT_GT(std::fabs(f.t->curve[2][0].z - root.z) + std::fabs(f.t->curve[2][0].x - root.x), 1e-3f);
}

TEST(SwipeTrail, HandlesAreIndicesThatGoStaleWithTheirTrail) {
  std::vector<uint32_t> made;
  for (int i = 0; i < SWIPE_TRAIL_MAX; ++i) made.push_back(swipeTrailCreate(74));
  for (uint32_t h : made) EXPECT_NE(h, 0u);
  EXPECT_EQ(swipeTrailCreate(74), 0u) << "the table is full";
  EXPECT_EQ(gSwipeTrailList, swipeTrailGet(made.back())) << "newest first";
  swipeTrailDestroy(made[3]);
  EXPECT_EQ(swipeTrailGet(made[3]), nullptr);
  const uint32_t again = swipeTrailCreate(75);
  EXPECT_EQ(again & 0xFF, made[3] & 0xFF) << "the slot is used again";
  EXPECT_NE(again, made[3]);
  EXPECT_EQ(swipeTrailGet(made[3]), nullptr) << "the old handle names nothing";
  swipeTrailDestroy(made[3]);  // stale: ignored
  EXPECT_NE(swipeTrailGet(again), nullptr);
  swipeTrailDestroy(0);
  made[3] = again;
  for (uint32_t h : made) swipeTrailDestroy(h);
  EXPECT_EQ(gSwipeTrailList, nullptr);
}

// The ring drawn for a camera: one strip of 80 vertices when the next slot is 0, else two of 82
// in all, the second starting at sample 0 with the UVs where the first left off.
class SwipeTrailDraw : public fxprims_test::FxPrimsTest {};

TEST_F(SwipeTrailDraw, OneStripOrTwoByTheNextSlot) {
  struct Case {
    int strokes;  // after the two still updates
    int32_t nextSlot;
    uint32_t vertices;
    int32_t firstPairs;  // pairs of the first strip, the wrap pair among them
  } cases[] = {{6, 0, 80, 40}, {1, 3, 82, 26}, {5, 7, 82, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nextSlot);
    Fed f;
    f.t->alpha = 1;
    f.stroke(c.strokes, 0.05f);
    ASSERT_EQ(f.t->nextSlot, c.nextSlot);
    const uint32_t before = gPrimVertexBuffer->writeCount;
    swipeTrailDrawAll(camera_);
    const uint32_t n = gPrimVertexBuffer->writeCount - before;
    EXPECT_EQ(n, c.vertices);
    const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - n;
    EXPECT_NEAR(v[0].u, 1.0f, 1e-5f);
    EXPECT_NEAR(v[0].v, 1.0f, 1e-5f) << "the root edge";
    EXPECT_NEAR(v[1].v, 0.0f, 1e-5f) << "the tip edge";
    if (n == 82) {
      EXPECT_NEAR(v[2 * c.firstPairs].u, 1.0f - 0.025f * float(c.firstPairs), 1e-5f);
    }
  }
  Fed f;
  f.stroke(3, 0.05f);
  const uint32_t before = gPrimVertexBuffer->writeCount;
  swipeTrailDrawAll(nullptr);
  camera_->viewBit = 0;
  swipeTrailDrawAll(camera_);
  EXPECT_EQ(gPrimVertexBuffer->writeCount, before) << "no camera, or one that draws no world";
}

// The hero's claws on the corridor mission: with them out, a slash's channels switch both trails
// on through his own frame; they light up, fade out once the channels drop and go idle ten
// frames after the last visible update, and are then left alone.
class HeroTrails : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    setUpLevel({});
    put(hero, 4, 1, 0);
    view({4, 1.5f, -3}, 0, float(M_PI) / 2, 0);
  }
};

TEST_F(HeroTrails, ASlashLightsBothClawTrailsThenTheyFadeAndGoIdle) {
  const uint32_t left = hero->ai->clawTrail[0], right = hero->ai->clawTrail[1];
  ASSERT_NE(swipeTrailGet(left), nullptr);
  ASSERT_NE(swipeTrailGet(right), nullptr);
  hero->ai->charFlags |= HF_CLAWS_OUT | HF_CLAWS_WANTED | HF_CLAWS_MAY;
  play(12);
  EXPECT_TRUE(swipeTrailIsIdle(left)) << "never on";
  objectStartAnimation(hero->sceneObject, 4710, 0);  // a slash of both hands
  float peak = 0;
  int litFrames = 0;
  for (int i = 0; i < 40; ++i) {
    put(hero, 4, 1, 0);
    play(1);
    const SWIPE_TRAIL* t = swipeTrailGet(left);
    peak = std::max(peak, t->alpha);
    litFrames += (hero->sceneObject->eventWord & 0x10000) != 0;
    EXPECT_EQ(t->alpha > 0, swipeTrailGet(right)->alpha > 0);
    EXPECT_EQ(t->sprite, 74);
  }
  EXPECT_GT(litFrames, 0) << "the slash raised the channel";
  EXPECT_EQ(peak, 1.0f);
  EXPECT_EQ(swipeTrailGet(left)->alpha, 0.0f) << "faded once the channel dropped";
  EXPECT_TRUE(swipeTrailIsIdle(left));
  const int32_t slot = swipeTrailGet(left)->nextSlot;
  play(5);
  EXPECT_EQ(swipeTrailGet(left)->nextSlot, slot) << "an idle trail is no longer fed";
}

}  // namespace
