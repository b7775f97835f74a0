// Body removal and thrown crates in two rooms of our writers, run by the game's own frame (the
// scene objects' tasks, then the level objects' per-frame pass with its body removal) at 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "ai/AIOBJECT.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "core/platform/vyx/plat.h"
#include "level/kind_fixture.h"
#include "render/camera.h"
#include "support/fatal.h"

namespace {

class Bodies : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    buildRooms();
    start(mission());
    gFrameTime = 1.0f / 60.0f;
    plat_set_fatal_hook(test_support::throw_fatal);
  }
  void TearDown() override {
    plat_set_fatal_hook(test_support::throw_fatal);  // back to the tests' own hook
    gCurrentCamera = nullptr;
    KindRooms::TearDown();
  }
  // A character of the control-state list, killed with its body timer started (a sinking body's
  // runs half a second).
  LEVEL_OBJECT* body(float x, float z, float timer, bool sinks = false) {
    LEVEL_OBJECT* c = character(x, z);
    controlStateInit(c, nullptr);
    c->ai->currentState = &kind_test::kStanding;
    levelObjectStartBodyTimer(c, timer, 1, sinks ? 1 : 0);
    return c;
  }
  // The render camera at (10, 1, 0), looking along +x or -x.
  void look(float direction) {
    gCurrentCamera = camera({10.0f, 1.0f, 0.0f}, 0);
    cameraObject->placement[0].m[8] = cameraObject->placement[1].m[8] = direction;
  }
  static bool gone(const LEVEL_OBJECT* o) { return (o->linkWord & LOBJ_LINK_DESTROYED) || o->serial != serials[o]; }
  static inline std::map<const LEVEL_OBJECT*, uint16_t> serials;
  static float height(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer & 1].m[13]; }
};

// A body within 20.0 of the hero or in front of the camera stays (its timer restarts at 0.5 to
// 2.0 s); far from him and behind the camera it goes as soon as its timer has run out.
TEST_F(Bodies, ABodyNearTheHeroOrInViewStaysAndGoesWhenTheCameraTurns) {
  struct Case {
    float heroX, heroZ;
    float camera;  // +1 away from the body, -1 towards it
    bool removed;
  } cases[] = {{5.0f, 0.0f, 1.0f, false}, {19.5f, 4.5f, -1.0f, false}, {19.5f, 4.5f, 1.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heroX + c.camera);
    restart();
    hero(c.heroX, c.heroZ);
    look(c.camera);
    LEVEL_OBJECT* b = body(0.5f, -4.5f, 0.5f);
    serials[b] = b->serial;
    frames(29);
    EXPECT_FALSE(gone(b));  // its timer runs for 0.5 s
    frames(2);
    EXPECT_EQ(gone(b), c.removed);
    if (!c.removed) {
      EXPECT_GE(b->ai->bodyTimer, 0.5f - 2 * gFrameTime);
      EXPECT_LE(b->ai->bodyTimer, 2.0f);
      if (c.camera < 0) {
        look(1.0f);  // the camera turns away
        frames(130);
        EXPECT_TRUE(gone(b));
      }
    }
  }
}

// A sinking body goes down a unit a second and goes at its time (half a second), in view or not.
TEST_F(Bodies, ASinkingBodyGoesDownAndIsRemovedAtItsTime) {
  hero(1.5f, -4.5f);
  look(-1.0f);
  LEVEL_OBJECT* b = body(0.5f, -4.5f, 3.0f, true);
  serials[b] = b->serial;
  EXPECT_FLOAT_EQ(b->ai->bodyTimer, 0.5f) << "a sinking body's timer is half a second";
  const float h0 = height(b);
  frames(15);
  EXPECT_NEAR(h0 - height(b), 0.25f, 2 * gFrameTime);
  EXPECT_EQ(b->update, nullptr);
  frames(14);
  EXPECT_FALSE(gone(b));
  frames(2);
  EXPECT_TRUE(gone(b));
}

// Starting the timer: with the zero-health flag the character dies (health 0, state flag 9),
// without it he keeps both; an object that runs only while seen (flags bit 23) is left alone.
TEST_F(Bodies, StartingTheBodyTimerKillsOnlyWhenAsked) {
  struct Case {
    int32_t zeroHealth;
    uint32_t flags;
    float timer, health;
    bool dead;
  } cases[] = {{1, 0, 2.0f, 0.0f, true}, {0, 0, 2.0f, 30.0f, false}, {1, 1u << 23, 0.0f, 30.0f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.zeroHealth + k.flags);
    LEVEL_OBJECT* c = character(3.0f, 0.0f);
    c->health = 30.0f;
    c->flags |= k.flags;
    levelObjectStartBodyTimer(c, 2.0f, k.zeroHealth, 0);
    EXPECT_FLOAT_EQ(c->ai->bodyTimer, k.timer);
    EXPECT_FLOAT_EQ(c->health, k.health);
    EXPECT_EQ(bool(c->stateFlags & (1u << 9)), k.dead);
    EXPECT_FALSE(c->typeFlags & (1u << 14));
  }
}

class Crates : public Bodies {
 protected:
  LEVEL_OBJECT* crate(float x, float z) {
    if (!crateModel) crateModel = kindModel(toollib::crateModel("kindcrate"));
    xmathMatrix m;
    xmathIdentityMatrix(&m);
    m.m[12] = x, m.m[14] = z;
    LEVEL_OBJECT* o = levelObjectCreate(&scene, crateModel, &m, 0, x < 10.0f ? 0 : 1, 0x2);
    serials[o] = o->serial;
    return o;
  }
  static xmathVector at(const LEVEL_OBJECT* o) {
    const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
    return {m.m[12], m.m[13], m.m[14]};
  }
  MODEL* crateModel = nullptr;
};

// A 1.0 s throw takes 60 frames and arrives at the target 0.25 up (under the default gravity,
// above it by the half step its per-frame integration leaves); a speed and a time together use the time;
// a speed alone gives |d| / speed seconds; a speed of 0 is refused.
TEST_F(Crates, AThrowOfOneSecondTakesSixtyFramesAndArrivesAtTheTarget) {
  struct Case {
    float speed, time;
    int frames;
  } cases[] = {{-1.0f, 1.0f, 60}, {100.0f, 1.0f, 60}, {std::sqrt(10.0f), -1.0f, 60}, {2.0f * std::sqrt(10.0f), -1.0f, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    restart();
    crateModel = nullptr;
    hero(9.5f, 4.5f);
    LEVEL_OBJECT* thrower = character(1.0f, 0.0f);
    LEVEL_OBJECT* k = crate(2.0f, 0.0f);
    const xmathVector target{5.0f, 0.75f, 0.0f};  // d = (3, 1, 0) once the 0.25 is added
    CreateThrowCrateObjectWithGravity(thrower, k, &target, 1000, c.speed, c.time);
    EXPECT_EQ(aiObjectThrowFrames(k), c.frames);
    EXPECT_NE(gPlayerLevelObject->flags & (1u << 14), 0u);
    frames(c.frames);
    const float sag = 13.0f / 3600.0f * float(c.frames) * 0.5f;
    EXPECT_NEAR(at(k).x, 5.0f, 1e-3f);
    EXPECT_NEAR(at(k).z, 0.0f, 1e-3f);
    EXPECT_NEAR(at(k).y, 1.0f + sag, 2e-3f);
  }
  const int before = aiObjectThrowCount();
  LEVEL_OBJECT* k = crate(3.0f, 2.0f);
  gDebugText[0] = 0;
  CreateThrowCrateObjectWithGravity(nullptr, k, nullptr, 100, 0.0f, -1.0f);
  EXPECT_EQ(aiObjectThrowCount(), before);
  EXPECT_NE(std::string(gDebugText).find("refused"), std::string::npos) << gDebugText;
  EXPECT_FATAL(CreateThrowCrateObjectWithGravity(nullptr, k, nullptr, 100, -1.0f, -1.0f), "Can't pass speed AND time in!");
  EXPECT_FATAL(CreateThrowCrateObjectWithGravity(nullptr, gPlayerLevelObject, nullptr, 100, 1.0f, -1.0f),
               "cannot throw ravvik - CreateThrowCrateObjectWithGravity");
}

// A crate that reaches the hero within 1.5 hurts him by the thrower's weapon range for key 12;
// while he dodges sideways only within 0.75. The crate breaks and the hero is no longer marked.
TEST_F(Crates, ACrateHurtsTheHeroWithinItsReach) {
  struct Case {
    float offset;  // how far beside the hero the crate comes down
    bool dodging;
    bool hurt;
  } cases[] = {{1.0f, false, true}, {1.0f, true, false}, {0.0f, true, true}, {2.0f, false, false}};
  // The break's blast hurts him too: 50 and the player's 15, or only the 15 while he dodges.
  auto blast = [](bool dodging) { return dodging ? 15.0f : 65.0f; };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + (c.dodging ? " dodging" : ""));
    restart();
    crateModel = nullptr;
    LEVEL_OBJECT* h = hero(5.0f, 0.0f);
    h->health = h->maxHealth = 1000.0f;
    if (c.dodging) h->ai->currentState = &harekDodgeLeft;
    LEVEL_OBJECT* thrower = character(1.0f, c.offset);
    LEVEL_OBJECT* k = crate(2.0f, c.offset);
    const xmathVector target{5.0f, 0.0f, c.offset};
    CreateThrowCrateObjectWithGravity(thrower, k, &target, 61, -1.0f, 1.0f);
    frames(70);
    EXPECT_EQ(aiObjectThrowCount(), 0);
    EXPECT_EQ(h->flags & (1u << 14), 0u);
    // The crate's blow takes 40, the thrower's weapon range for key 12 (its default).
    EXPECT_NEAR(h->health, 1000.0f - blast(c.dodging) - (c.hurt ? 40.0f : 0.0f), 1e-3f);
    EXPECT_EQ(h->behaviourFlags & (1u << 10), 0u);
  }
}

}  // namespace
