// Blasts in the corridor mission through the main loop's own pass: placed props that can be
// destroyed die in order of their distance from the blast, each 0.04 s a unit later plus up to
// 0.3 s; props beyond the radius, and props that cannot be destroyed, are untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/gamestate.h"
#include "core/ranrot.h"
#include "game/game_frame.h"
#include "level/levelobj.h"
#include "psys/gobj.h"
#include "support/clock.h"

namespace {

using game_frame_test::GameFrame;

class Blast : public GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    makeCharacters();
    gobjInit();
    std::memset(debris, 0, sizeof debris);
    std::memset(plain, 0, sizeof plain);
    const uint32_t on = 1;
    std::memcpy(debris + 24, &on, sizeof on);  // the class scatters debris when killed
    play(1);
  }
  void play(int n) {
    for (int i = 0; i < n; ++i) {
      test_support::TestClock::now += 16666667ull;
      mainRunPass();
    }
  }
  LEVEL_OBJECT* prop(float x, uint8_t* classRecord) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, x, 0, 4);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, nullptr, &m, 0, 0, 0);
    o->objClass = 1;
    o->classDef = classRecord;
    o->health = o->maxHealth = 10;
    return o;
  }
  static uint64_t startMs() {
    static uint64_t next = 0;
    return next += 100000;
  }
  alignas(4) uint8_t debris[80];
  alignas(4) uint8_t plain[80];
  test_support::TestClock clock{startMs(), 0};
};

TEST_F(Blast, PropsWithinTheRadiusDieAfterTheirDistancesDelay) {
  struct Prop {
    float distance;
    bool destroyable;
    bool dies;
    LEVEL_OBJECT* o = nullptr;
    float diedAt = -1;
  };
  std::vector<Prop> props = {{1.0f, true, true}, {3.0f, true, true}, {6.0f, true, true},
                             {2.0f, false, false}, {8.5f, true, false}};
  const xmathVector point{1.0f, 0.0f, 4.0f};
  for (Prop& p : props) p.o = prop(point.x + p.distance, p.destroyable ? debris : plain);
  levelObjectApplyBlast(0, nullptr, &point, 8.0f, 20.0f);
  for (const Prop& p : props)
    EXPECT_EQ((p.o->stateFlags & (1u << 15)) != 0, p.dies) << p.distance << " marked dying at once";
  float t = 0;
  for (int f = 0; f < 90; ++f) {
    play(1);
    t += gFrameTime;
    for (Prop& p : props)
      if (p.diedAt < 0 && p.o->health == 0.0f) p.diedAt = t;
  }
  for (const Prop& p : props) {
    SCOPED_TRACE(p.distance);
    if (!p.dies) {
      EXPECT_EQ(p.diedAt, -1.0f);
      EXPECT_EQ(p.o->health, 10.0f);
      continue;
    }
    ASSERT_GE(p.diedAt, 0.0f);
    EXPECT_GE(p.diedAt, p.distance * 0.04f - 0.001f);
    EXPECT_LE(p.diedAt, p.distance * 0.04f + 0.3f + 0.02f);
  }
  // A second blast over the dead props kills nothing again.
  levelObjectApplyBlast(0, nullptr, &point, 8.0f, 20.0f);
  EXPECT_EQ(gGobjAliveCount, 0);
}

// An object dropped from 2.0 tilts on its random turn as it falls, bounces with 0.4 of its speed
// at each touch of the floor and rights itself, until it stands exactly upright on the floor.
TEST_F(Blast, ATiltedDropBouncesUntilItStandsUpright) {
  int bounces = 0;
  for (uint32_t seed : {1u, 7u, 42u, 99u}) {
    SCOPED_TRACE(seed);
    ranrot_seed(seed);
    LEVEL_OBJECT* o = prop(5.0f, plain);
    o->objClass = 255;
    o->floorHeight = 0.0f;
    for (xmathMatrix& m : o->sceneObject->placement) m.m[12] = 5, m.m[13] = 2.0f;
    levelObjectStartFall(o, 0.0f, 0, 0.0f, 0);
    ASSERT_NE(o->fall, nullptr);
    int frames = 0;
    while (o->fall && frames < 1200) {
      const FALL_RECORD before = *static_cast<FALL_RECORD*>(o->fall);
      play(1);
      ++frames;
      if (!o->fall) break;
      const FALL_RECORD& after = *static_cast<FALL_RECORD*>(o->fall);
      if (after.speed > 0.0f && before.speed - gFrameTime * 9.81f < 0.0f) {
        ++bounces;
        EXPECT_NEAR(after.speed, std::fabs(before.speed - gFrameTime * 9.81f) * 0.4f, 1e-4f);
      }
    }
    ASSERT_EQ(o->fall, nullptr) << "the fall ended";
    const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer];
    EXPECT_NEAR(m.m[13], 0.0f, 1e-5f) << "on the floor";
    EXPECT_EQ(m.m[4], 0.0f);
    EXPECT_EQ(m.m[5], 1.0f);
    EXPECT_EQ(m.m[6], 0.0f);
    EXPECT_NEAR(m.m[0] * m.m[8] + m.m[1] * m.m[9] + m.m[2] * m.m[10], 0.0f, 1e-5f) << "the axes rebuilt square";
    levelObjectDestroy(o);
  }
  EXPECT_GE(bounces, 1) << "some drop landed tilted";
}

}  // namespace
