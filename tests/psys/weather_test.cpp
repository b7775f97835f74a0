// The weather through the main loop's own passes at 1/60 s on the corridor mission of our
// writers: its systems, the exposure indoors and out, the wind, the rain and snow bending their
// definitions, the morph, the weather sounds; and on the trace device the windscreen layers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camera/camera.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "psys/effects_frame.h"
#include "psys/fxprims_fixture.h"
#include "psys/weather.h"
#include "render/model.h"
#include "render/xbprim.h"
#include "sound/sndscript.h"
#include "support/fatal.h"

namespace {

constexpr uint32_t kOutdoor = 0x1000;
const std::vector<std::string> kNames = {"m7rain", "m7windscreenrain", "m7windscreennoise", "m1turbsnow",
                                         "m3windscreensnow"};

class Weather : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    setUpLevel(kNames);
    put(hero, 4, 1, 0);
    view({4, 1.5f, -3}, 0, float(M_PI) / 2, 0);
  }
  void TearDown() override {
    weather_set(0, nullptr);
    setOutdoors(false);
    gCutsceneActive = 0;
    gSensesState = 0;
    gMission = 0;
    EffectsFrame::TearDown();
  }
  // The room the view stands in, marked outdoors (or not) in its model as the data would.
  static void setOutdoors(bool on) {
    ROOM* r = roomGet(0);
    if (!r || !r->sceneObject || !r->sceneObject->model) return;
    if (on) r->sceneObject->model->flags |= kOutdoor;
    else r->sceneObject->model->flags &= ~kOutdoor;
  }
  static ParticleSystem* system(int i) { return weather.handles[i] ? particlemgr_get(weather.handles[i]) : nullptr; }
  static bool emitting(int i) { return system(i) && (system(i)->flags & PSYS_EMITTING); }
};

TEST_F(Weather, EachKindStartsItsSystemsAndStoppingKillsThem) {
  struct Case {
    const char* label;
    int32_t kind;
    uint32_t mission;
    std::vector<std::string> made;
  } cases[] = {
      {"rain", WEATHER_RAIN, 1, {"m7rain", "m7windscreenrain", "m7windscreennoise"}},
      {"snow", WEATHER_SNOW, 1, {"m1turbsnow", "m3windscreensnow"}},
      {"snow in mission 2", WEATHER_SNOW, 2, {"m1turbsnow", "m3windscreensnow", "m7windscreennoise"}},
      {"layers only", WEATHER_LAYERS_ONLY, 1, {}},
  };
  ASSERT_NE(roomGet(0)->sceneObject->model, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gMission = c.mission;
    weather_set(c.kind, gMissionScene);
    play(2);
    EXPECT_EQ(systems(), c.made);
    EXPECT_EQ(weather.handles[3], 0u);
    weather_set(0, nullptr);
    play(1);
    EXPECT_TRUE(systems().empty());
    for (uint32_t h : weather.handles) EXPECT_EQ(h, 0u);
  }
}

TEST_F(Weather, ExposureTakesThirtyPassesOutdoorsAndACutsceneStartsItFull) {
  setOutdoors(true);
  weather_set(WEATHER_RAIN, gMissionScene);
  EXPECT_EQ(weather.exposure, 0.0f);
  play(15);
  EXPECT_NEAR(weather.exposure, 0.5f, 0.001f);
  play(15);
  EXPECT_NEAR(weather.exposure, 1.0f, 0.001f);
  EXPECT_TRUE(emitting(2)) << "the windscreen noise runs outdoors";
  setOutdoors(false);
  play(6);
  EXPECT_NEAR(weather.exposure, 0.8f, 0.001f);
  EXPECT_FALSE(emitting(1));
  EXPECT_FALSE(emitting(2)) << "indoors both windscreen systems stop";

  // Entering a cutscene starts the weather fully exposed, and it stays so even indoors.
  weather_set(0, nullptr);
  gCutsceneActive = 1;
  weather_set(WEATHER_RAIN, gMissionScene);
  EXPECT_EQ(weather.exposure, 1.0f);
  play(10);
  EXPECT_EQ(weather.exposure, 1.0f);
}

TEST_F(Weather, TheWindNeverDropsBelowItsFloorAndTheRainLeansWithIt) {
  setOutdoors(true);
  weather_set(WEATHER_RAIN, gMissionScene);
  float lowest = 1e9f;
  for (int i = 0; i < 600; ++i) {
    play(1);
    lowest = std::fmin(lowest, weather.strength);
  }
  EXPECT_GE(lowest, 0.15f);
  const PSYSDEF* rain = system(0)->def;
  EXPECT_EQ(rain->minBurst, 128);
  EXPECT_EQ(rain->maxBurst, 128);
  EXPECT_EQ(rain->angleSpread, 5.0f);
  EXPECT_FLOAT_EQ(rain->yaw, weather.windAngle);
  EXPECT_FLOAT_EQ(rain->pitch, weather.strength * 2.4f + 4.712389f);
  // The wind vector is the rain's direction scaled by the strength, lifted 0.2.
  const float p = rain->pitch, y = rain->yaw;
  EXPECT_NEAR(weather.wind.x, std::cos(p) * std::cos(y) * weather.strength, 1e-5f);
  EXPECT_NEAR(weather.wind.y, weather.strength * 0.4f * std::sin(p) - 0.2f, 1e-5f);
  EXPECT_NEAR(weather.wind.z, std::cos(p) * std::sin(y) * weather.strength, 1e-5f);
  const float f = std::fmin(weather.strength * 1.6666666f, 1.0f);
  EXPECT_NEAR(weather.layerAlpha, (f * 30 + 15) * 0.6f, 1e-3f);
  // The windscreen drops' interval is the delay plus the lens's angle to the rain (1 to 10).
  const PSYSDEF* screen = system(1)->def;
  EXPECT_EQ(screen->minInterval, screen->maxInterval);
  EXPECT_GE(screen->minInterval, 2);
  EXPECT_LE(screen->minInterval, 11);
}

TEST_F(Weather, AMorphBlendsTheThreeParametersAndEnds) {
  setOutdoors(true);
  weather_set(WEATHER_RAIN, gMissionScene);
  play(2);
  weather_morph(0.05f, 30.0f, 0.1f, 1.0f);
  play(30);
  EXPECT_NEAR(weather.density, 0.525f, 0.02f);
  EXPECT_NEAR(weather.windscreenDelay, 15.5f, 0.5f);
  EXPECT_NEAR(weather.intensity, 0.55f, 0.02f);
  EXPECT_TRUE(weather.morph.active);
  play(32);
  EXPECT_FALSE(weather.morph.active);
  EXPECT_FLOAT_EQ(weather.density, 0.05f);
  EXPECT_FLOAT_EQ(weather.windscreenDelay, 30.0f);
  EXPECT_FLOAT_EQ(weather.intensity, 0.1f);
  EXPECT_EQ(system(0)->def->minBurst, 6) << "0.05 of 128, truncated";
  EXPECT_GE(system(1)->def->minInterval, 31);
  EXPECT_NEAR(system(2)->def->alpha.maximum, 0.5f, 1e-6f);
  // A morph of no time is refused and leaves the parameters alone.
  for (float seconds : {0.0f, -1.0f, std::nanf("")}) {
    SCOPED_TRACE(seconds);
    EXPECT_FATAL(weather_morph(1, 1, 1, seconds), "Invalid morph you muppet");
    EXPECT_FALSE(weather.morph.active);
    EXPECT_FLOAT_EQ(weather.density, 0.05f);
  }
}

TEST_F(Weather, SnowTakesItsMissionsRules) {
  struct Case {
    uint32_t mission;
    float speed, width, lowest, highest;
  } cases[] = {{1, -1, 2.0f, 15, 45}, {2, 0.5f, 5.0f, 40, 70}};
  setOutdoors(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    gMission = c.mission;
    weather_set(WEATHER_SNOW, gMissionScene);
    play(120);
    const PSYSDEF* snow = system(0)->def;
    EXPECT_EQ(snow->widthFactor, c.width);
    EXPECT_EQ(snow->angleSpread, 20.0f);
    EXPECT_FLOAT_EQ(snow->yaw, 2 * weather.windAngle);
    if (c.speed >= 0) EXPECT_EQ(snow->speed, c.speed);
    else EXPECT_NEAR(snow->speed, std::fmin(weather.strength * 1.6666666f, 1.0f) * 0.4f, 1e-5f);
    EXPECT_EQ(weather.wind.y, 0.0f);
    const float count = weather.layerAlpha / 0.6f;
    EXPECT_GE(count, c.lowest - 0.01f);
    EXPECT_LE(count, c.highest + 0.01f);
    EXPECT_TRUE(emitting(1));
    weather_set(0, nullptr);
  }
}

TEST_F(Weather, TheWeatherSoundsPlayOutdoorsAndFadeIndoors) {
  ASSERT_NE(sndscript_find("Rain_L"), nullptr);
  ASSERT_NE(sndscript_find("m1wind_L"), nullptr);
  setOutdoors(true);
  weather_set(WEATHER_RAIN, gMissionScene);
  play(2);
  for (uint32_t h : weather.sound.handles) EXPECT_TRUE(sndscript_is_playing(h));
  EXPECT_EQ(sndscript_find("Rain_L")->volume, 50);
  const uint32_t first[2] = {weather.sound.handles[0], weather.sound.handles[1]};

  // Into a room that is not outdoors (and sees none): the loops fade out once.
  setOutdoors(false);
  play(1);
  EXPECT_EQ(weather.sound.fadedOut, 1);
  for (uint32_t h : weather.sound.handles) {
    const SNDSCRIPT* s = sndscript_from_handle(h);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->flags & SNDSCRIPT_FADING_OUT);
  }
  // Back outdoors before they ended: the same loops fade in again, none started twice.
  setOutdoors(true);
  play(1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(weather.sound.handles[i], first[i]);
    const SNDSCRIPT* s = sndscript_from_handle(first[i]);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->flags & SNDSCRIPT_FADING_IN);
  }
  // Stopping the weather lets its loops go rather than leaving them playing unheld.
  weather_set(0, nullptr);
  for (uint32_t h : first) {
    const SNDSCRIPT* s = sndscript_from_handle(h);
    if (s) {
      EXPECT_TRUE(s->flags & SNDSCRIPT_FADING_OUT);
    }
  }
}

// The windscreen layers on the trace device, drawn by the draw pass's call.
class WeatherLayers : public fxprims_test::FxPrimsTest {
 protected:
  void TearDown() override {
    weather_set(0, nullptr);
    FxPrimsTest::TearDown();
  }
  static uint32_t drawn() {
    const uint32_t before = gPrimVertexBuffer->writeCount;
    weather_update();
    return gPrimVertexBuffer->writeCount - before;
  }
};

TEST_F(WeatherLayers, LayersOnlyDrawNothingUntilAMorphRaisesTheirIntensity) {
  gCurrentCamera = camera_;
  gFrameTime = 1.0f / 60.0f;
  weather_set(WEATHER_LAYERS_ONLY, scene_);
  EXPECT_EQ(weather.intensity, 0.0f);
  EXPECT_EQ(drawn(), 0u);
  weather_morph(0.0f, 0.0f, 1.0f, 1.7f);
  gWorldTime += 1.8f;
  // The layer at the front of its depth window (t = 1) is clear; the one half way draws its quad.
  EXPECT_EQ(drawn(), 4u);
  EXPECT_FALSE(weather.morph.active);
  EXPECT_EQ(weather.intensity, 1.0f);
  const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - 4;
  EXPECT_EQ(v[0].colour, v[3].colour);
  EXPECT_NE(v[0].colour >> 24, 0u);
  EXPECT_NEAR(v[3].u - v[0].u, 0.6f, 1e-5f) << "the window is t + 0.1 wide";
  // A frame of no time draws the layers again without moving them.
  gFrameTime = 0.0f;
  EXPECT_EQ(drawn(), 4u);
  gCurrentCamera = nullptr;
}

}  // namespace
