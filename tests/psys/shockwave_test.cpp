// Shockwaves stepped by the main loop's own step of the effect primitives at 1/60 s, against a
// hero standing where the tests put him; the standard hit is seen as the damage call it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ai/ai.h"
#include "ai/harek.h"
#include "collision/collide.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "psys/fxprims_fixture.h"
#include "render/object.h"
#include "render/world.h"
#include "support/calls.h"
#include "support/fatal.h"

namespace {
using test_support::count;

class Shockwave : public fxprims_test::FxPrimsTest {
 protected:
  void SetUp() override {
    FxPrimsTest::SetUp();
    hero.sceneObject = &heroObject;
    hero.ai = &heroAi;
    hero.maxHealth = hero.health = 100.0f;
    heroObject.bounds = bounds;
    heroObject.flags |= OBJECT_BOUNDS_VALID;
    gPlayerLevelObject = &hero;
    gPlayerSceneObject = &heroObject;
    gMission = 3;
    xmathIdentityMatrix(&frame);
    standard.innerMargin = 0.0f;
    standard.outerMargin = 0.5f;
    standard.bandBottom = -1.0f;
    standard.bandTop = 2.0f;
    standard.solidRadius = 2.0f;
    standard.collide = shockwavePlayerCollide;
    standard.hit = shockwaveHitCharacter;
    put(0, 0);
  }
  void TearDown() override {
    gPlayerLevelObject = nullptr;
    gPlayerSceneObject = nullptr;
    heroObject.bounds = nullptr;
    gMission = 0;
    FxPrimsTest::TearDown();
  }
  // The hero's feet at (x, 0, z), his box 1.8 high, in both matrix copies.
  void put(float x, float z) {
    for (xmathMatrix& m : heroObject.placement) {
      xmathIdentityMatrix(&m);
      m.m[12] = x, m.m[14] = z;
    }
    bounds[0] = x - 0.3f, bounds[1] = 0.0f, bounds[2] = z - 0.3f;
    bounds[4] = x + 0.3f, bounds[5] = 1.8f, bounds[6] = z + 0.3f;
  }
  // Steps n frames; the frames of them in which the hero was hit.
  int hits(int n) {
    int hit = 0;
    for (int i = 0; i < n; ++i) {
      pending::clear();
      hero.health = 1000.0f;  // well above what one frame's hit takes
      step();
      hit += int(hero.health < 1000.0f);
    }
    return hit;
  }
  static bool alive(const SHOCKWAVE* w) {
    for (SHOCKWAVE* s = gShockwaveList; s; s = s->next)
      if (s == w) return true;
    return false;
  }
  LEVEL_OBJECT hero;
  AI_DATA heroAi;
  SCENE_OBJECT heroObject;
  float bounds[8] = {};
  SHOCKWAVE_CALLBACKS standard;
};

TEST_F(Shockwave, WithoutCallbacksAWaveOnlyShowsAndEndsAfterItsLifeInTicks) {
  SHOCKWAVE* w = shockwaveCreate(&frame, 0.5f, 0.25f, 3, 10.0f, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->frame.m[13], 0.1f) << "raised a tenth";
  EXPECT_EQ(w->life, 30.0f);
  ASSERT_NE(w->rings[0], 0u);
  EXPECT_EQ(w->rings[1], 0u);
  TORUS* ring = torus_get(w->rings[0]);
  EXPECT_EQ(ring->offset.y, 0.5f);
  EXPECT_EQ(hits(10), 0);
  EXPECT_FLOAT_EQ(ring->majorRadius, 2.5f) << "the ring follows the wave's radius";
  EXPECT_EQ(hits(19), 0);
  EXPECT_TRUE(alive(w));
  hits(2);
  EXPECT_EQ(gShockwaveList, nullptr) << "ended after 30 ticks";
}

TEST_F(Shockwave, TheRingContactRule) {
  SHOCKWAVE w;
  w.frame.m[12] = 10, w.frame.m[13] = 0, w.frame.m[14] = 5;
  w.offset = {1, 0, 0};  // the centre at (11, 0, 5)
  w.radius = 4.0f;
  w.innerMargin = -0.2f;
  w.outerMargin = 0.3f;
  w.bandBottom = -0.5f;
  w.bandTop = 1.0f;
  struct Case {
    float d, y, bottom, top, solid;
    int32_t contact;
  } cases[] = {
      {3.29f, 0, 0, 1, 0, 0},   // inside the inner edge R + inner - radius = 3.3
      {3.31f, 0, 0, 1, 0, 1},
      {4.79f, 0, 0, 1, 0, 1},   // the outer edge R + outer + radius = 4.8
      {4.81f, 0, 0, 1, 0, 0},
      {0.0f, 0, 0, 1, 5, 1},    // inside a solid radius larger than R
      {0.0f, 0, 0, 1, 4, 0},    // a solid radius equal to R is not larger
      {4.0f, 1.0f, 0, 1, 0, 1}, // the band's top end touches
      {4.0f, 1.01f, 0, 1, 0, 0},
      {4.0f, -2.0f, 0, 1.5f, 0, 1},  // the top end reaches the band's bottom
      {4.0f, -2.0f, 0, 1.4f, 0, 0},
  };
  for (const Case& c : cases) {
    w.solidRadius = c.solid;
    const xmathVector p{11, c.y, 5 + c.d};
    EXPECT_EQ(collisionShockwaveRingContact(&p, 0.5f, c.bottom, c.top, &w), c.contact)
        << c.d << " " << c.y << " " << c.top << " " << c.solid;
  }
}

TEST_F(Shockwave, AHeroInsideTheSolidRadiusIsHitUntilTheRingOutgrowsItThenOnlyTheBand) {
  // R grows 0.1 a tick; the solid radius is 2.
  put(0.2f, 0.0f);
  SHOCKWAVE* w = shockwaveCreate(&frame, 2.0f, 0.1f, 0, 1.0f, nullptr, &standard);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(hits(19), 19) << "while R < 2";
  step(2);
  EXPECT_EQ(hits(3), 0) << "R 2.2 to 2.4: the middle is no longer hit";
  // The band reaches from R + 0 - 0.5 to R + 0.5 + 0.5.
  put(2.05f, 0.0f);
  EXPECT_EQ(hits(1), 1) << "R 2.5: the inner edge at 2.0";
  put(0.0f, 3.5f);
  EXPECT_EQ(hits(1), 1) << "R 2.6: the outer edge at 3.6";
  put(0.0f, 3.75f);
  EXPECT_EQ(hits(1), 0) << "R 2.7: the outer edge at 3.7";
  put(2.2f, 0.0f);
  EXPECT_EQ(hits(1), 0) << "R 2.8: the inner edge at 2.3";
  EXPECT_EQ(w->strength, 1.0f);
}

TEST_F(Shockwave, ABlownUpHeroIsNeverHit) {
  heroAi.currentState = &gPlayerBlownUpState;
  put(0.3f, 0.0f);
  shockwaveCreate(&frame, 1.0f, 0.05f, 0, 5.0f, nullptr, &standard);
  EXPECT_EQ(hits(60), 0);
  EXPECT_EQ(gShockwaveList, nullptr);
}

TEST_F(Shockwave, KindsThreeAndFourFadeFromThirtyPerCentOfTheirLifeTheOthersFromEighty) {
  struct Case {
    int32_t kind;
    int fadesAfter;  // frames of a 1 s wave
    float alpha;     // the first ring's alpha
    float seconds;   // its fade-out: the fade ticks / 60
  } cases[] = {{0, 48, 0.5f, 0.2f}, {1, 48, 0.5f, 0.2f}, {2, 48, 0.6f, 0.2f}, {3, 18, 0.5f, 0.7f}, {4, 18, 0.5f, 0.7f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SHOCKWAVE* w = shockwaveCreate(&frame, 1.0f, 0.1f, c.kind, 1.0f, nullptr, nullptr);
    step(c.fadesAfter - 1);
    EXPECT_EQ(w->fading, 0u);
    EXPECT_FALSE(torus_get(w->rings[0])->flags & FXPRIM_FADING);
    step();
    EXPECT_EQ(w->fading, 1u);
    ASSERT_TRUE(torus_get(w->rings[0])->flags & FXPRIM_FADING);
    EXPECT_NEAR(torus_get(w->rings[0])->alphaRate, -c.alpha / c.seconds, 1e-3f);
    shockwaveClearScene(nullptr);
    torus_clear_scene(nullptr);
  }
}

// The third ring of a kind-2 wave is faded only in mission 8; elsewhere it keeps its last size
// until its scene is cleared.
TEST_F(Shockwave, AKindTwoWavesThirdRingFadesOnlyInMissionEight) {
  for (uint32_t mission : {3u, 8u}) {
    SCOPED_TRACE(mission);
    gMission = mission;
    SHOCKWAVE* w = shockwaveCreate(&frame, 0.5f, 0.2f, 2, 1.0f, nullptr, nullptr);
    const uint32_t first = w->rings[0], third = w->rings[2];
    EXPECT_EQ(torus_get(first)->offset.y, 2.0f);
    EXPECT_EQ(torus_get(w->rings[1])->offset.y, -2.0f);
    step(31);
    EXPECT_EQ(gShockwaveList, nullptr);
    step(60);
    EXPECT_EQ(torus_get(first), nullptr) << "faded out";
    if (mission == 8) {
      EXPECT_EQ(torus_get(third), nullptr) << "faded out with the others";
    } else {
      ASSERT_NE(torus_get(third), nullptr);
      EXPECT_NEAR(torus_get(third)->majorRadius, 6.0f, 0.3f) << "the wave's last radius, 30 ticks of 0.2";
    }
    torus_clear_scene(scene_);
    EXPECT_EQ(gTorusList, nullptr);
  }
}

// A scene's clear (here its destruction by the world) takes its waves and their rings at once.
TEST_F(Shockwave, ClearingASceneRemovesItsWavesAndRings) {
  SHOCKWAVE* kept = shockwaveCreate(&frame, 1.0f, 0.1f, 3, 1.0f, nullptr, nullptr);
  SCENE* other = worldCreateScene(nullptr);
  gGameScene = other;
  SHOCKWAVE* gone = shockwaveCreate(&frame, 1.0f, 0.1f, 2, 1.0f, nullptr, &standard);
  const uint32_t ring = gone->rings[0];
  gGameScene = scene_;
  worldDestroyScene(other);
  EXPECT_EQ(gShockwaveList, kept);
  EXPECT_EQ(kept->next, nullptr);
  EXPECT_EQ(torus_get(ring), nullptr);
  EXPECT_NE(torus_get(kept->rings[0]), nullptr);
}

TEST_F(Shockwave, FailedChecksOfCreationAndStep) {
  SHOCKWAVE_CALLBACKS noCollide = standard;
  noCollide.collide = nullptr;
  EXPECT_FATAL(shockwaveCreate(&frame, 1.0f, 0.1f, 0, 1.0f, nullptr, &noCollide),
               "You must have a vaild collide function!\n");
  SHOCKWAVE_CALLBACKS noHit = standard;
  noHit.hit = nullptr;
  EXPECT_FATAL(shockwaveCreate(&frame, 1.0f, 0.1f, 0, 1.0f, nullptr, &noHit), "You must have a vaild hit function!\n");
  shockwaveClearScene(nullptr);
  EXPECT_FATAL(shockwaveCreate(&frame, 1.0f, 0.1f, 7, 1.0f, nullptr, nullptr), "Bogus shockwave_id");
  ASSERT_NE(gShockwaveList, nullptr) << "the wave stays, without rings";
  EXPECT_EQ(gShockwaveList->rings[0], 0u);
  EXPECT_EQ(gTorusList, nullptr);
  EXPECT_FATAL(step(), "Bogus shockwave_id");
  shockwaveClearScene(nullptr);
  EXPECT_EQ(gShockwaveList, nullptr);
}

}  // namespace
