// Body fire, monitors, lights, beams and the pickup view through the main loop's own passes at
// 1/60 s on the corridor mission of our writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/gamestate.h"
#include "level/levelobj.h"
#include "psys/bodyfire.h"
#include "psys/effects.h"
#include "psys/effects_frame.h"
#include "render/object.h"
#include "render/world.h"
#include "support/fatal.h"

namespace {

// Lights, blinks and shows effects on a running level, then reads back the state they leave. The
// fixture places two characters and a camera, and most tests start an effect, run frames with
// play, and compare handles, timers, flags or colours. Setting an effect and seeing its result are
// often separate steps, because handlers and timers only move on when frames run. The beam and
// pickup-rise tests need no level: they call one function on a table of cases.
class BodyFire : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    setUpLevel({"BODYFIRE"});
    put(hero, 4, 1, 0);
    put(guard, 15, 0, 1);
    view({4, 1.5f, -3}, 0, float(M_PI) / 2, 0);
    play(2);
  }
  void TearDown() override {
    effectsExtinguishBodyFires(hero);
    effectsExtinguishBodyFires(guard);
    effectsFreePickupView();
    // Destroying an object first only marks it, so frames must run before the level under it is
    // taken down.
    play(2);
    EffectsFrame::TearDown();
  }
  struct Fires {
    int32_t objects;
    int32_t flames;  // with a live system
    float shortest, longest;
  };
  // Sums up one character's fires. With none burning, shortest stays 1e9 and longest 0, so objects
  // has to be checked before the times mean anything.
  static Fires fires(LEVEL_OBJECT* c) {
    uint32_t handles[20] = {};
    float timers[20] = {};
    Fires f{effectsListBodyFires(c, handles, timers, 20), 0, 1e9f, 0.0f};
    // Each fire object fills five slots, so two objects use slots 0 to 9. The second bound keeps
    // the loop inside the arrays should more than four objects be reported.
    for (int i = 0; i < f.objects * 5 && i < 20; ++i) {
      // A zero handle is an empty slot, and a nonzero one may outlive its particle system, so both
      // are tested.
      f.flames += handles[i] && particle_system_exists(handles[i]);
      f.shortest = std::min(f.shortest, timers[i]);
      f.longest = std::max(f.longest, timers[i]);
    }
    return f;
  }
};

TEST_F(BodyFire, TwoCallsLeaveTwoFireObjectsOfTenFlamesAndAThirdOnlyRestartsThem) {
  effectsSetOnFire(guard, 1.0f);
  effectsSetOnFire(guard, 1.0f);
  Fires f = fires(guard);
  EXPECT_EQ(f.objects, 2);
  EXPECT_EQ(f.flames, 10);
  EXPECT_EQ(effectsBodyFireCount(guard), 2);
  play(60);
  const float burnt = fires(guard).longest;
  effectsSetOnFire(guard, 1.0f);
  f = fires(guard);
  EXPECT_EQ(f.objects, 2);
  EXPECT_EQ(effectsBodyFireCount(guard), 2);
  // A soldier's timer starts at 40 or more. One that began at 40.5 and was not restarted would
  // read about 39.5 after the sixty frames and fail here.
  EXPECT_GE(f.shortest, 40.0f) << "every timer restarted, and " << burnt << " had burnt down";
  EXPECT_TRUE(effectsBodyTwitchCondition(guard));
}

TEST_F(BodyFire, APlayerBurnsThreeToSixSecondsASoldierFortyToEighty) {
  effectsSetOnFire(hero, 1.0f);
  effectsSetOnFire(guard, 1.0f);
  const Fires h = fires(hero), g = fires(guard);
  EXPECT_GE(h.shortest, 3.0f);
  EXPECT_LE(h.longest, 6.0f);
  EXPECT_GE(g.shortest, 40.0f);
  EXPECT_LE(g.longest, 80.0f);
  // The player's fire burns out within six seconds and the count goes back to none.
  play(6 * 60 + 2);
  EXPECT_EQ(fires(hero).objects, 0);
  EXPECT_EQ(effectsBodyFireCount(hero), 0);
  EXPECT_FALSE(effectsBodyTwitchCondition(hero));
  // Half the intensity, half the time.
  effectsSetOnFire(hero, 0.5f);
  // The longest full fire is 6 s, and 6 x 0.5 gives the bound of 3.
  EXPECT_LE(fires(hero).longest, 3.0f);
}

TEST_F(BodyFire, FireEndsWithItsCharactersCollisionAndIsPutOut) {
  effectsSetOnFire(guard, 1.0f);
  ASSERT_EQ(fires(guard).objects, 2);
  // Only the bit is set, so the guard itself stays in the level and can be lit again once the bit
  // is cleared below.
  guard->linkWord |= LOBJ_LINK_DESTROYED;
  play(2);
  EXPECT_EQ(fires(guard).objects, 0);
  EXPECT_EQ(effectsBodyFireCount(guard), 0);
  guard->linkWord &= ~LOBJ_LINK_DESTROYED;
  effectsSetOnFire(guard, 1.0f);
  effectsExtinguishBodyFires(guard);
  play(1);
  EXPECT_EQ(fires(guard).objects, 0);
  EXPECT_EQ(effectsBodyFireCount(guard), 0);
}

TEST_F(BodyFire, TwoMonitorsFlickerInStepAndTwoGreenLightsBlinkApart) {
  LEVEL_OBJECT monitors[2], lights[2];
  for (int i = 0; i < 2; ++i) {
    monitors[i].sceneObject = objectCreate(&scene, nullptr, nullptr);
    lights[i].sceneObject = objectCreate(&scene, nullptr, nullptr);
    lights[i].sceneObject->levelObject = &lights[i];
    // Serials 0 and 5 set the two lights apart.
    lights[i].serial = uint16_t(i * 5);
    effectsStartMonitorFlicker(&monitors[i]);
    effectsSetGreenBlink(&lights[i], 1);
  }
  bool apart = false, odd = false, even = false;
  for (int f = 0; f < 60; ++f) {
    play(1);
    const float a = monitors[0].sceneObject->colour[0], b = monitors[1].sceneObject->colour[0];
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a == 110.0f || a == 150.0f);
    // Both values must turn up within the sixty frames, or a colour stuck at 110 would pass the
    // check above.
    odd = odd || a == 110.0f, even = even || a == 150.0f;
    EXPECT_EQ(lights[0].sceneObject->colour[0], 0.0f);
    // One differing frame is enough, since blinking lights may agree in others.
    apart = apart || lights[0].sceneObject->colour[1] != lights[1].sceneObject->colour[1];
  }
  EXPECT_TRUE(odd && even);
  EXPECT_TRUE(apart);
  EXPECT_TRUE(monitors[0].sceneObject->flags & OBJECT_COLOURED);
  // A monitor that has a handler keeps it.
  EXPECT_FATAL(effectsStartMonitorFlicker(&monitors[0]), "Object already has a handler! (effectsStartMonitorFlicker)");
  // No frame has run since the refused call, so equal colours show that it left the first
  // monitor's colour alone.
  EXPECT_EQ(monitors[0].sceneObject->colour[0], monitors[1].sceneObject->colour[0]);
  effectsStopMonitorFlicker(&monitors[0]);
  EXPECT_EQ(monitors[0].sceneObject->handler, nullptr);
  play(2);
  EXPECT_EQ(monitors[0].sceneObject->colour[0], 0.0f) << "a blank screen";
  effectsSetGreenBlink(&lights[0], 0);
  EXPECT_EQ(lights[0].sceneObject->handler, nullptr);
  for (int i = 0; i < 2; ++i) {
    // The test made these scene objects itself, so it destroys them too. The second monitor and
    // light were never stopped.
    objectDestroy(monitors[i].sceneObject);
    objectDestroy(lights[i].sceneObject);
  }
}

// The points are in camera space with z as depth. In the last case 1/2 and 2/4 are the same x/z
// and y/z, so both ends fall on one screen point and the beam has no direction to be widened
// across.
TEST(BodyFireBeam, ABeamWithAnEndBehindOrOnTheCameraOrAlongTheViewIsNotDrawn) {
  struct Case {
    const char* label;
    xmathVector a, b;
    bool drawn;
  } cases[] = {
      {"in front", {-1, 0, 5}, {1, 0, 5}, true},
      {"one end behind", {-1, 0, 5}, {1, 0, -2}, false},
      {"one end on the camera plane", {-1, 0, 5}, {1, 0, 0}, false},
      {"both ends on one line of sight", {1, 1, 2}, {2, 2, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    float strip[24];
    EXPECT_EQ(effectsBeamStrip(&c.a, &c.b, 0.1f, strip), c.drawn);
    // A refused beam may leave strip unset, so its values are not read.
    if (!c.drawn) continue;
    for (int i = 0; i < 24; ++i) EXPECT_TRUE(std::isfinite(strip[i]));
    // The caps reach a width beyond each end, and the strip lies at the mean depth.
    EXPECT_NEAR(strip[0], -1.1f, 1e-5f);
    // Index 21 is the x of the eighth vertex at three floats each: 1 + 0.1 = 1.1.
    EXPECT_NEAR(strip[21], 1.1f, 1e-5f);
    EXPECT_NEAR(strip[2], 5.0f, 1e-5f);
  }
}

TEST(BodyFirePickup, TheModelRisesInAndSinksAway) {
  struct Case {
    float timer, f;
  } cases[] = {{5.0f, 1.0f}, {4.75f, 0.5f}, {2.0f, 0.0f}, {0.25f, 0.5f}, {0.0f, 1.0f}};
  // The timer counts down from 5, so the rows run in time order. The value is 1 when the model is
  // fully away and 0 when fully shown, and passes 0.5 a quarter second from either end.
  for (const Case& c : cases) EXPECT_NEAR(effectsPickupRise(c.timer), c.f, 1e-6f) << c.timer;
}

TEST_F(BodyFire, ThePickupViewShowsItsModelForFiveSecondsAndEndsItself) {
  MODEL* model = guard->sceneObject->model;
  ASSERT_NE(model, nullptr);
  effectsShowPickupModel(model);
  ASSERT_NE(gPickupView.scene, nullptr);
  ASSERT_NE(gPickupView.object, nullptr);
  ASSERT_NE(gPickupView.camera, nullptr);
  EXPECT_EQ(gPickupView.camera->viewportWidth, 200);
  // A second pickup replaces the shown object in the same view.
  SCENE* view = gPickupView.scene;
  // Kept because the next call replaces the pointer. The old object can still be read afterwards,
  // as no frame has run to remove it.
  SCENE_OBJECT* first = gPickupView.object;
  effectsShowPickupModel(model);
  EXPECT_EQ(gPickupView.scene, view);
  EXPECT_NE(gPickupView.object, nullptr);
  EXPECT_TRUE(first->flags & (OBJECT_DYING | OBJECT_DEAD)) << "the first is destroyed";
  // A view whose object has gone fails its check and destroys nothing.
  gPickupView.object = nullptr;
  EXPECT_FATAL(effectsShowPickupModel(model), "Scene but no object? Wierd");
  // Two frames more than the five seconds, so the timer has surely run out.
  play(5 * 60 + 2);
  EXPECT_EQ(gPickupView.scene, nullptr);
  EXPECT_EQ(gPickupView.object, nullptr);
}

}  // namespace
