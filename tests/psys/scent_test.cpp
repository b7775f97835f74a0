// Scent puffs: trails made by the level objects' pass while the senses view comes on, on two
// rooms of our writers; a fresh trail's 62 puffs, the sideways drift in the open, the drift
// along a wall and the last direction kept when walking straight into it; and the drawing's
// fade and gate on the trace device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/gamestate.h"
#include "level/kind_fixture.h"
#include "psys/fxprims_fixture.h"
#include "psys/scent.h"
#include "psys/senses.h"
#include "render/xbprim.h"

namespace {

class Scent : public kind_test::KindRooms {
 protected:
  void TearDown() override {
    gSensesState = 0;
    KindRooms::TearDown();
  }
  // The player and a character of the senses view (its level object marked for it).
  void meet(xmathVector character, xmathVector player) {
    h = hero(player.x, player.z);
    c = this->character(character.x, character.z);
    ASSERT_TRUE(h && c);
    c->worldFlags |= 0x4;
  }
  LEVEL_OBJECT* h = nullptr;
  LEVEL_OBJECT* c = nullptr;
};

TEST_F(Scent, AFreshTrailHoldsSixtyTwoPuffsAsIfTwentySecondsOld) {
  buildRooms();
  start(mission());
  meet({3, 0, 0}, {6, 0, 0});
  gSensesState = SENSES_OFF;
  frame();
  EXPECT_EQ(c->effects, nullptr) << "no trail while the view is off";
  gSensesState = SENSES_SWITCHING_ON;
  frame();
  SCENT_TRAIL* t = scentTrailOf(c);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->count, 62);
  EXPECT_EQ(t->directionValid, 1);
  // Lives from 20 down to about 0.32, evenly, each relaxed once by this frame's update.
  for (int i = 0; i < 62; ++i)
    EXPECT_NEAR(t->puffs[i].life, 20.0f - float(i) * 20.0f / 62.0f - gFrameTime, 1e-4f) << i;
  EXPECT_NEAR(t->puffs[61].life + gFrameTime, 0.3226f, 1e-3f);
  // Older puffs lie farther along their drift.
  EXPECT_LT(t->puffs[61].corners[1][2], t->puffs[0].corners[1][2] - 30.0f);
}

TEST_F(Scent, WithThePlayerDueEastNewPuffsDriftTowardMinusZ) {
  buildRooms();
  start(mission());
  meet({3, 0, 0}, {6, 0, 0});
  gSensesState = SENSES_ON;
  frame();
  SCENT_TRAIL* t = scentTrailOf(c);
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(t->direction.x, 0.0f, 1e-5f);
  EXPECT_NEAR(t->direction.z, -1.0f, 1e-5f);
  // The trail keeps spawning (about three a second) and removing: the count stays near 62.
  frames(90);
  EXPECT_GE(t->count, 58);
  EXPECT_LE(t->count, 64);
  const SCENT_PUFF& newest = t->puffs[t->count - 1];
  EXPECT_GT(newest.life, 19.0f);
  EXPECT_GT(-newest.drift.z, 0.999f) << "give or take its jitter";
  for (int i = 0; i < t->count; ++i)
    for (const auto& corner : t->puffs[i].corners)
      for (float v : corner) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(Scent, BehindAWallPuffsDriftAlongItAndKeepTheirWayWhenItFacesThePlayer) {
  buildWalledRooms();
  start(mission());
  // The player beyond the side wall at z = 5, up and to the east.
  meet({5, 0, 4}, {8, 0, 8});
  gSensesState = SENSES_ON;
  frame();
  SCENT_TRAIL* t = scentTrailOf(c);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->directionValid, 1);
  EXPECT_NEAR(t->direction.x, 1.0f, 1e-4f) << "along the wall";
  EXPECT_NEAR(t->direction.z, 0.0f, 1e-4f);
  EXPECT_EQ(t->direction.y, 0.0f);
  // Straight behind the wall: nothing is left along it; the last direction stays.
  place(h, 5, 8);
  frame();
  EXPECT_NEAR(t->direction.x, 1.0f, 1e-4f);
  EXPECT_TRUE(std::isfinite(t->direction.z));
  xmathVector n;
  const xmathVector from{5, 1.5f, 4}, to{5, 1.5f, 8};
  ASSERT_TRUE(scentFindWall(&from, 0, &to, &n));
  EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-4f) << "the side wall";
  const xmathVector open{5, 1.5f, 0};
  EXPECT_FALSE(scentFindWall(&from, 0, &open, &n)) << "nothing between";
}

TEST(ScentFade, ByLife) {
  struct Case {
    float life, factor;
  } cases[] = {{20.0f, 0.0f}, {18.0f, 2.0f / 3.0f}, {17.0f, 1.0f}, {10.0f, 1.0f}, {0.3f, 1.0f}, {0.15f, 0.5f}, {0.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(scentAgeFactor(c.life), c.factor, 1e-4f) << c.life;
}

class ScentDraw : public fxprims_test::FxPrimsTest {
 protected:
  void SetUp() override {
    FxPrimsTest::SetUp();
    gCurrentCamera = camera_;
    body.sceneObject = object(model(0));
    ASSERT_NE(scentInit(&body), nullptr);
    SCENT_TRAIL* t = scentTrailOf(&body);
    const xmathVector p{0, 0, 5}, d{1, 0, 0};
    for (float life : {18.0f, 0.15f, 10.0f}) scentSpawnPuff(t, &p, &d)->life = life;
  }
  void TearDown() override {
    std::free(body.effects);
    body.effects = nullptr;
    gSensesBlend = 0.0f;
    FxPrimsTest::TearDown();
  }
  uint32_t drawn() {
    const uint32_t before = gPrimVertexBuffer->writeCount;
    scentDraw(&body);
    return gPrimVertexBuffer->writeCount - before;
  }
  LEVEL_OBJECT body;
};

TEST_F(ScentDraw, PuffsFadeInAndOutAndTheViewsBlendGatesThem) {
  gSensesBlend = 1.0f;
  ASSERT_EQ(drawn(), 12u);
  const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - 12;
  // Half the trail colour (64, 255, 64) and half the alpha: 192 x 2/3 -> 127 -> 63; x 1/2 -> 95
  // -> 47; full 96.
  const uint8_t expected[3][4] = {{32, 127, 32, 63}, {32, 127, 32, 47}, {32, 127, 32, 96}};
  for (int p = 0; p < 3; ++p) EXPECT_EQ(v[4 * p].colour, prim_colour_to_argb(expected[p])) << p;
  EXPECT_FLOAT_EQ(v[1].v, 1.0f);
  EXPECT_FLOAT_EQ(v[2].u, 1.0f);
  gSensesBlend = 0.01f;
  EXPECT_EQ(drawn(), 0u);
  // Not drawn, but it still updates.
  gFrameTime = 0.5f;
  scentUpdate(&body);
  SCENT_TRAIL* t = scentTrailOf(&body);
  ASSERT_EQ(t->count, 2) << "the dying puff went, the last one took its place";
  EXPECT_FLOAT_EQ(t->puffs[0].life, 17.5f);
  EXPECT_FLOAT_EQ(t->puffs[1].life, 9.5f);
  gSensesBlend = 1.0f;
  gDirectorCamActive = 1;
  EXPECT_EQ(drawn(), 0u) << "not while a director camera has the view";
  gDirectorCamActive = 0;
}

}  // namespace
