// The tornado of the magnetic vortex as its owner drives it: nothing before the first update,
// then two swirling columns and the debris cloud; the size ramp, the flicker's bounds, the
// opacity factors of the columns and the debris, the refused ramps, and its destruction.
#include <gtest/gtest.h>

#include <cmath>

#include "core/gamestate.h"
#include "psys/ParticleManager.h"
#include "psys/fxprims.h"
#include "psys/fxprims_fixture.h"
#include "psys/vorsaadtornado.h"
#include "support/fatal.h"
#include "support/particle_defs.h"

namespace {

class Tornado : public fxprims_test::FxPrimsTest {
 protected:
  void SetUp() override {
    FxPrimsTest::SetUp();
    defs = std::make_unique<test_support::ParticleDefs>(std::vector<std::string>{"tornadodebris"}, false);
    gWorldTime = 100.0f;
  }
  void TearDown() override {
    if (t) vorsaadTornadoDestroy(t);
    step();
    defs.reset();
    FxPrimsTest::TearDown();
  }
  // One frame of the owner: the world clock moves on, the owner updates the tornado, the main
  // loop steps the primitives.
  void tick(float dt = 1.0f / 60.0f) {
    gWorldTime += dt;
    vorsaadTornadoUpdate(t);
    step();
  }
  static int columns() {
    int n = 0;
    for (HEMISPHERE* h = gHemisphereList; h; h = h->next) n += !(h->flags & FXPRIM_DEAD);
    return n;
  }
  std::unique_ptr<test_support::ParticleDefs> defs;
  VORSAAD_TORNADO* t = nullptr;
};

TEST_F(Tornado, NothingShowsBeforeTheFirstUpdateThenTwoColumnsAndTheDebris) {
  t = vorsaadTornadoCreate(&frame);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->state, TORNADO_NEW);
  EXPECT_EQ(t->strength, 1.0f);
  EXPECT_EQ(columns(), 0);
  EXPECT_EQ(test_support::ParticleDefs::live("tornadodebris"), 0u);
  tick();
  EXPECT_EQ(t->state, TORNADO_GROWING);
  EXPECT_EQ(columns(), 2);
  EXPECT_EQ(test_support::ParticleDefs::live("tornadodebris"), 1u);
  HEMISPHERE* a = hemisphere_get(t->columnA);
  HEMISPHERE* b = hemisphere_get(t->columnB);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->flags & (HEMISPHERE_SWIRL | HEMISPHERE_FOLLOW), HEMISPHERE_SWIRL | HEMISPHERE_FOLLOW);
  EXPECT_FLOAT_EQ(a->radius, 0.2f);
  EXPECT_FLOAT_EQ(b->radius, 0.7f);
  EXPECT_FLOAT_EQ(a->spinSpeed, -8.0f) << "same sense, different speeds";
  EXPECT_FLOAT_EQ(b->spinSpeed, -3.0f);
  EXPECT_FLOAT_EQ(a->scrollSpeed, 0.3f);
  EXPECT_FLOAT_EQ(b->scrollSpeed, 0.1f);
  EXPECT_EQ(a->sprite, 34);
  EXPECT_FLOAT_EQ(a->opacity, 0.0f) << "the first frame shows nothing";
  const float x = particlemgr_get(t->debris)->position().x;
  EXPECT_FLOAT_EQ(x, 2.0f) << "the debris at the frame's translation";
}

TEST_F(Tornado, SizeGrowsLinearlyOverTheFirstThirdOfASecondThenRuns) {
  t = vorsaadTornadoCreate(&frame);
  tick();
  const float start = gWorldTime;
  for (int i = 1; i <= 15; ++i) {
    tick();
    const float expected = std::fmin((gWorldTime - start) / 0.3f, 1.0f);
    EXPECT_NEAR(hemisphere_get(t->columnA)->scale, expected, 1e-4f) << i;
    EXPECT_NEAR(hemisphere_get(t->columnB)->scale, expected, 1e-4f) << i;
  }
  EXPECT_EQ(t->state, TORNADO_GROWING);
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_EQ(t->state, TORNADO_RUNNING);
  // A later ramp starts from the value the owner passes, not from the size it has.
  vorsaadTornadoRampSize(t, 0.5f, 2.25f, 4.0f);
  EXPECT_NEAR(vorsaadTornadoRampValue(&t->size), 0.5f, 1e-5f);
  gWorldTime += 2.0f;
  EXPECT_NEAR(vorsaadTornadoRampValue(&t->size), 0.5f + 1.75f * 0.5f, 1e-4f);
  gWorldTime += 3.0f;
  EXPECT_FLOAT_EQ(vorsaadTornadoRampValue(&t->size), 2.25f);
}

TEST_F(Tornado, FlickerStaysInBoundsAndTheFactorsHold) {
  t = vorsaadTornadoCreate(&frame);
  tick();
  for (float strength : {1.0f, 0.4f}) {
    t->strength = strength;
    for (int i = 0; i < 240; ++i) {
      tick(0.05f);
      const float a = hemisphere_get(t->columnA)->opacity, b = hemisphere_get(t->columnB)->opacity;
      ASSERT_GE(a, 0.0f);
      ASSERT_LE(a, strength + 1e-6f);
      EXPECT_NEAR(b, 0.5f * a, 1e-6f) << "the outer column is half as opaque";
      float p[7];
      ASSERT_TRUE(get_particle_system_params(t->debris, p));
      EXPECT_NEAR(p[6], 0.7f * a, 1e-6f) << "the debris alpha is 0.7 of the strength";
      const float size = vorsaadTornadoRampValue(&t->size) * t->scale;
      EXPECT_NEAR(p[3], (a - 0.5f + 0.75f) * size, 1e-5f);
    }
  }
}

TEST_F(Tornado, RefusedRampsChangeNothing) {
  EXPECT_FATAL(vorsaadTornadoRampSize(nullptr, 0.0f, 1.0f, 2.0f), "NULL tornado pointer");
  t = vorsaadTornadoCreate(&frame);
  tick();
  const TORNADO_RAMP before = t->size;
  const float endBefore = t->rampEndTime;
  for (float seconds : {1.0f, 0.0f, -3.0f}) {
    EXPECT_FATAL(vorsaadTornadoRampSize(t, 2.0f, 3.0f, seconds), "Invalid time");
    EXPECT_EQ(t->size.from, before.from) << seconds;
    EXPECT_EQ(t->size.end, before.end) << seconds;
    EXPECT_EQ(t->rampEndTime, endBefore) << seconds;
  }
  // A ramp with no length answers its end rather than dividing by nothing.
  const TORNADO_RAMP flat{gWorldTime, gWorldTime, 1.0f, 3.0f};
  EXPECT_EQ(vorsaadTornadoRampValue(&flat), 3.0f);
}

TEST_F(Tornado, DestroyRemovesTheDebrisAtOnce) {
  t = vorsaadTornadoCreate(&frame);
  tick();
  for (int i = 0; i < 20; ++i) tick();
  const uint32_t debris = t->debris, a = t->columnA, b = t->columnB;
  ASSERT_TRUE(particle_system_exists(debris));
  vorsaadTornadoStopSound(t);  // nothing plays: nothing happens
  vorsaadTornadoDestroy(t);
  t = nullptr;
  EXPECT_FALSE(particle_system_exists(debris)) << "its particles do not live out";
  EXPECT_EQ(test_support::ParticleDefs::live("tornadodebris"), 0u);
  step();
  EXPECT_FALSE(hemisphere_exists(a));
  EXPECT_FALSE(hemisphere_exists(b));
}

}  // namespace
