// The shared boss functions on characters of the boss world: the strike offers, the stun
// window's phases and vulnerability, the push guard, the defeat step and the settings a battle
// puts back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bosses/boss_world.h"
#include "camera/gamecam.h"
#include "core/pending.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

// The fixture starts one level on the first makeBoss call and only re-arms the chosen boss on
// later ones, so a test can loop over cases or types within a single mission. The tests then write
// placements and globals directly and call the shared functions by hand.
class Miscboss : public BossWorld {
 protected:
  // The hero and four bosses (types 4, 8, 18 and the rat's 29, each worth 4 dog tags) away in the near room;
  // each carries the boss flag. Answers the boss of the type, placed at x 7.
  LEVEL_OBJECT* makeBoss(int16_t type, int8_t phases = 3) {
    if (characters.empty()) {
      MissionWriter m = corridor();
      int z = -4;
      // The order here fixes the indices in characters, which the lookup below depends on: type 4
      // is 0, 8 is 1, 18 is 2 and any other type gets 3, the rat's. A new type must be added in
      // both places.
      for (int16_t t : {4, 8, 18, 29}) {
        toollib::CharTypeSpec spec;
        spec.typeIndex = t;
        spec.killReward = 4;
        m.addCharacter("boss" + std::to_string(t), m.addCharacterType("rat", spec), 1, 0, float(z), 0);
        z += 4;
      }
      start(m);
    }
    LEVEL_OBJECT* b = characters.at(type == 4 ? 0 : type == 8 ? 1 : type == 18 ? 2 : 3);
    BOSS_SETUP setup;
    setup.phases = phases;
    setup.targetsPlayer = false;
    miscbossInitMark(b, setup);
    miscbossInitPhases(setup);
    b->health = b->maxHealth = 100;
    // This moves every character, the chosen boss included, to x 1 and z 3 or -3, so the boss must
    // get its own place afterwards. The others then stay at least 4 from a hero at x 5 and outside
    // the strike distance.
    for (LEVEL_OBJECT* other : characters) at(other, 1, other->serial & 1 ? 3.0f : -3.0f);
    at(b, 7, 0);
    return b;
  }
  // Sets the forward axis (third row) of both placements; the side axis follows.
  static void face(LEVEL_OBJECT* o, float fx, float fz) {
    for (xmathMatrix& m : o->sceneObject->placement) {
      m.m[8] = fx, m.m[9] = 0, m.m[10] = fz;
      // The side axis is up cross forward: facing +x (1, 0) gives the side (0, 0, -1). The axes
      // have unit length only if fx and fz do, which is why a case with -0.75 pairs it with
      // 0.6614378.
      m.m[0] = fz, m.m[1] = 0, m.m[2] = -fx;
      m.m[4] = 0, m.m[5] = 1, m.m[6] = 0;
    }
  }
  // Only the translation row is written, so at and face can be called in either order.
  static void at(LEVEL_OBJECT* o, float x, float z) {
    for (xmathMatrix& m : o->sceneObject->placement) m.m[12] = x, m.m[13] = 0, m.m[14] = z;
  }
};

TEST_F(Miscboss, OffersTakeTheDistanceTheFacingsTheGuardAndTheBeatenTypes) {
  struct Case {
    const char* label;
    int16_t type;
    float bossX;          // the hero stands at x 5 facing +x
    float fx, fz;         // the boss's facing
    float health;
    bool guarded;
    int8_t phase;
    int32_t relation;     // BOSS_STRIKE_*, -1 none
  } cases[] = {
      {"2.0 away, face to face", 4, 7.0f, -1, 0, 100, false, 0, BOSS_STRIKE_FRONT},
      {"2.01 away", 4, 7.01f, -1, 0, 100, false, 0, -1},
      {"d1 exactly -0.75", 4, 6.0f, -0.75f, 0.6614378f, 100, false, 0, BOSS_STRIKE_FRONT},
      {"from behind", 4, 6.0f, 1, 0, 100, false, 0, BOSS_STRIKE_BACK},
      {"beside, facing +z", 4, 6.0f, 0, 1, 100, false, 0, BOSS_STRIKE_NEG_SIDE},
      {"beside, facing -z", 4, 6.0f, 0, -1, 100, false, 0, BOSS_STRIKE_POS_SIDE},
      {"guarded", 4, 6.0f, -1, 0, 100, true, 0, -1},
      {"guarded at health 0", 4, 6.0f, -1, 0, 0, true, 0, BOSS_STRIKE_FRONT},
      {"type 8 beaten", 8, 6.0f, -1, 0, 100, false, 3, -1},
      {"type 18 beaten", 18, 6.0f, -1, 0, 100, false, 3, -1},
      {"type 4 past its phases", 4, 6.0f, -1, 0, 100, false, 3, BOSS_STRIKE_FRONT},
  };
  // The two states differ only in the guarded flag. They are static because the boss keeps a
  // pointer to one after the loop body ends.
  static const CONTROL_STATE kGuarded = {"guarded", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, BOSS_STATE_GUARDED};
  static const CONTROL_STATE kOpen = {"open", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // makeBoss resets health and position, so it has to run before the case's own values are set.
    LEVEL_OBJECT* b = makeBoss(c.type);
    at(hero, 5, 0);
    face(hero, 1, 0);
    at(b, c.bossX, 0);
    face(b, c.fx, c.fz);
    b->health = c.health;
    b->ai->currentState = c.guarded ? &kGuarded : &kOpen;
    gBossPhase = c.phase;
    gStrikeTargetCount = 0;
    gStrikeTargetPrevious = {};
    miscbossOfferBossStrikeFromSide(b);
    EXPECT_EQ(miscbossOfferedRelation(), c.relation);
    EXPECT_EQ(gStrikeTargetFrontObject, c.relation >= 0 ? b : nullptr);
    EXPECT_EQ(gStrikeTargetCount, c.relation >= 0 ? 1 : 0);
  }
}

TEST_F(Miscboss, TheBackOfferAndItsFaceToFaceMode) {
  LEVEL_OBJECT* b = makeBoss(18);
  at(hero, 5, 0);
  at(b, 6.5f, 0);
  face(hero, 1, 0);
  face(b, 1, 0);
  miscbossOfferBossStrike(b);
  EXPECT_EQ(miscbossOfferedRelation(), BOSS_STRIKE_BACK);
  gDrulmakFaceToFace = 1;
  gStrikeTargetPrevious = {};
  miscbossOfferBossStrike(b);
  EXPECT_EQ(miscbossOfferedRelation(), -1) << "face to face wants the front";
  face(b, -1, 0);
  miscbossOfferBossStrike(b);
  EXPECT_EQ(miscbossOfferedRelation(), BOSS_STRIKE_FRONT);
  // The mode is a global, so it is put back for the tests that follow.
  gDrulmakFaceToFace = 0;
}

TEST_F(Miscboss, TheStunWindowOpensTheBossAfterItsHitsAndCloses) {
  LEVEL_OBJECT* b = makeBoss(8);
  // No frames run here, so the frame time is set by hand. At 1/60 s the 0.5 s window lasts about
  // 30 updates, and the 40 further down surely outlast it.
  gFrameTime = 1.0f / 60;
  b->ai->bossStunDuration = 0.5f;
  b->ai->bossStunHits = 2;
  miscbossOpenStunWindow(b, nullptr);
  miscbossUpdateStunWindow(b, nullptr);
  miscbossCountStunHit(b, nullptr);
  miscbossUpdateStunWindow(b, nullptr);
  EXPECT_EQ(gBossVulnerable, 0) << "one hit of two";
  miscbossCountStunHit(b, nullptr);
  EXPECT_EQ(gBossVulnerable, 0) << "not before the next update";
  miscbossUpdateStunWindow(b, nullptr);
  EXPECT_EQ(gBossVulnerable, 1);
  EXPECT_EQ(miscbossIsStunWindowClosed(b, nullptr), 0);
  for (int f = 0; f < 40; ++f) miscbossUpdateStunWindow(b, nullptr);
  EXPECT_EQ(gBossVulnerable, 0) << "lost at the close";
  EXPECT_EQ(miscbossIsStunWindowClosed(b, nullptr), 1);
  // No hits needed: open on the first update.
  b->ai->bossStunHits = 0;
  miscbossOpenStunWindow(b, nullptr);
  EXPECT_EQ(gBossVulnerable, 0);
  miscbossUpdateStunWindow(b, nullptr);
  EXPECT_EQ(gBossVulnerable, 1);
}

TEST_F(Miscboss, TheStunWindowSetsThePhaseFromTheHealthWithinTheCount) {
  LEVEL_OBJECT* b = makeBoss(8);
  struct Case {
    float health, maxHealth;
    int8_t count, before, phase;
  } cases[] = {
      {100, 100, 3, 0, 0}, {50, 100, 3, 0, 1}, {0, 100, 3, 0, 2}, {-100, 100, 3, 0, 2},
      {50, 0, 3, 0, 2},    {66, 100, 3, 0, 1}, {50, 100, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.health << "/" << c.maxHealth << " of " << int(c.count));
    b->health = c.health, b->maxHealth = c.maxHealth;
    gBossPhaseCount = c.count;
    gBossPhase = c.before;
    miscbossOpenStunWindow(b, nullptr);
    EXPECT_EQ(gBossPhase, c.phase);
    EXPECT_EQ(miscbossIsPhase0(b, nullptr) + miscbossIsPhase1(b, nullptr) + miscbossIsPhase2(b, nullptr),
              c.phase <= 2 ? 1 : 0);
  }
}

TEST_F(Miscboss, APushComesOncePerFifthOfASecond) {
  // A boss whose control-state update runs: the rat's type.
  LEVEL_OBJECT* b = makeBoss(29);
  const float z0 = where(b).z;
  const xmathVector away{0, 0, 1};
  int pushes = 0;
  for (int f = 0; f < 60; ++f) {
    // The comparison is exact, so the timer has to stop at 0 and not run below it, or no second
    // push would come. Sixty frames make one second, hence five pushes of 0.5 and 2.5 in all.
    if (b->ai->pushTimer == 0.0f) {
      miscbossPushCharacter(b, &away, 0.5f);
      ++pushes;
    }
    frames(1);
    miscbossUpdatePushTimer(b);
  }
  EXPECT_EQ(pushes, 5);
  EXPECT_FLOAT_EQ(b->ai->pendingMotion[2], 0.0f) << "the frame's update took the push";
  EXPECT_NEAR(where(b).z - z0, 2.5f, 0.01f) << "each push moved it once";
}

TEST_F(Miscboss, DefeatFiresTheTriggerDropsTheTagsAndRemovesTheHead) {
  for (int16_t type : {4, 18}) {
    SCOPED_TRACE(type);
    LEVEL_OBJECT* b = makeBoss(type);
    // The second type reuses the running level, so the first boss's entries must go before the
    // exact comparison.
    trace.clear();
    miscbossBossDefeated(b);
    EXPECT_EQ(traced("trigger"), std::vector<std::string>{"trigger 31"});
    // The last number is the kill reward of 4 that makeBoss gave each type; the one before it
    // depends on the type.
    EXPECT_EQ(traced("dog tags"), std::vector<std::string>{type == 18 ? "dog tags 3.5 4" : "dog tags 2.0 4"});
  }
}

TEST_F(Miscboss, DestroyPutsBackTheReleaseModeAndTheLockDistance) {
  LEVEL_OBJECT* b = makeBoss(4);
  (void)b;
  gameCamSetFocusReleaseMode(1);
  const float lock = gLockCancelDistance;
  BOSS_SETUP setup;
  // The mask names the settings to change. Both new values differ from the current ones, so the
  // checks after the destroy can tell a restored setting from an untouched one.
  setup.changes = BOSS_SAVED_SETTINGS::RELEASE_MODE | BOSS_SAVED_SETTINGS::LOCK_CANCEL;
  setup.releaseMode = 3;
  setup.lockCancelDistance = lock + 5;
  BOSS_SAVED_SETTINGS saved;
  miscbossInitSettings(setup, &saved);
  EXPECT_EQ(gameCamGetFocusReleaseMode(), 3);
  // The destroy call takes the addresses of the boss pointers to clear, so a local one stands in
  // to show that it becomes null.
  LEVEL_OBJECT* global = b;
  miscbossDestroy(&saved, nullptr, 0, nullptr, 0, &global);
  EXPECT_EQ(gameCamGetFocusReleaseMode(), 1);
  EXPECT_FLOAT_EQ(gLockCancelDistance, lock);
  EXPECT_EQ(global, nullptr);
}

TEST_F(Miscboss, OnlyTheBossStartPointsAreBossStartPoints) {
  for (int32_t p = 0; p < 100; ++p) {
    gStartPoint = p;
    const bool boss = p == 4 || p == 21 || p == 38 || p == 59 || p == 68 || p == 79;
    EXPECT_EQ(miscbossIsBossStartPoint(), boss ? 1 : 0) << p;
  }
  gStartPoint = 0;
}
}  // namespace
