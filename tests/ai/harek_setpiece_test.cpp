// The hero's set-piece states through the state runner: the Drulmak throw's launch, the finale's
// held health and the mission's end, the states only an outside change ends, the Vessalinth
// struggle won and lost, the effects of the knock-downs and the finale, the scripted death, the
// script rows that name the hero's states, and every state passing the table checker.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/harekseqneeds.h"
#include "ai/meleeneeds.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "hero_fixture.h"
#include "level/mission.h"
#include "render/object.h"
#include "support/particle_defs.h"

namespace {
using namespace hero_test;

constexpr float kPi = 3.14159265f;
const CONTROL_STATE kBossStand = {"bossStand", 8946, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE_DEF kBossDef = {"boss", &kBossStand, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

float angleBetween(float a, float b) {
  float d = std::fmod(a - b, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d < -kPi) d += 2 * kPi;
  return d;
}

class SetPieces : public HeroRunner {
 protected:
  void SetUp() override {
    HeroRunner::SetUp();
    hero->health = hero->maxHealth = 1000.0f;
    gGameFlags = 0;
  }
  void TearDown() override {
    gDrulmak = nullptr;
    gBossPhase = 0;
    gDrulmakGrabSide = 0;
    gDrulmakGrabVariant = 0;
    gPad.waggleDone = 0;
    gPad.waggleTarget = -1;
    HeroRunner::TearDown();
  }
  void enter(const CONTROL_STATE* s) {
    controlStateSet(hero, s, 0);
    trace.clear();
  }
};

// The throw leaves at 6.0 upwards and (phase + 6.0) across, within 60 degrees of the creature's
// heading on the side of the hand that struck; the hero faces back along it.
TEST_F(SetPieces, TheDrulmakThrowLeavesUpAndAcrossWithinSixtyDegreesOnTheStrikingSide) {
  LEVEL_OBJECT* boss = makeCharacter(&kBossDef, "drulmak", false);
  boss->ai->heading = 1.0f;
  gDrulmak = boss;
  gBossPhase = 2;
  struct Case {
    uint32_t side;
    int32_t variant;
    float lo, hi;  // the throw's angle from the creature's heading
  } cases[] = {
      {1u << 3, 0, 0.0f, 1.0472f},
      {1u << 3, 1, -1.0472f, -0.785f},
      {0, 0, -1.0472f, 0.0f},
      {1u << 5, 1, 0.785f, 1.0472f},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 8; ++i) {
      gDrulmakGrabSide = c.side;
      gDrulmakGrabVariant = c.variant;
      enter(&harekIdle);
      enter(i & 1 ? &harekDrulmakGrabbedB : &harekDrulmakGrabbedA);
      const float* v = hero->ai->launchVelocity;
      EXPECT_FLOAT_EQ(v[1], 6.0f);
      EXPECT_NEAR(std::hypot(v[0], v[2]), 8.0f, 1e-4f);
      const float a = std::atan2(v[0], v[2]);
      const float off = angleBetween(a, boss->ai->heading);
      EXPECT_GE(off, c.lo - 1e-3f) << "side " << c.side << " variant " << c.variant;
      EXPECT_LE(off, c.hi + 1e-3f) << "side " << c.side << " variant " << c.variant;
      EXPECT_NEAR(std::fabs(angleBetween(hero->ai->heading, a)), kPi, 1e-3f) << "he faces back along the throw";
      EXPECT_EQ(hero->ai->steerMode, 2);
    }
  }
  // Thrown, he flies and comes down through the landing into a get-up.
  enter(&harekDrulmakGrabbedA);
  EXPECT_TRUE(hero->flags & (1u << 28));
  const float y0 = y();
  stepWorld(10);
  EXPECT_GT(y(), y0) << "the throw carries him up";
  ASSERT_TRUE(stepUntil(&harekGetUpB, 600)) << hero->ai->currentState->name;
  const States want = {"harekDrulmakGrabbedA", "harekDrulmakGrabbedA2", "harekDrulmakGrabbedA3", "harekGetUpB"};
  EXPECT_EQ(states(), want);
  EXPECT_FALSE(hero->flags & (1u << 28)) << "the landing's exit clears the throw's marks";
  EXPECT_FALSE(hero->behaviourFlags & (1u << 11));
}

// From 2.1 s on the finale holds his health at 0, whatever sets it; at the animation's end the
// mission ends as his death and he stays in the finale's last state.
TEST_F(SetPieces, TheDrulmakFinaleHoldsHealthAtZeroFromTwoPointOneSecondsAndEndsTheMissionAsHisDeath) {
  test_support::ParticleDefs defs({"ravvikspike"});
  enter(&harekDrulmakSeq9924);
  EXPECT_NEAR(hero->ai->heading, kPi, 1e-4f);
  stepWorld(int(2.0f * 60));
  EXPECT_GT(hero->health, 0.0f) << "not yet";
  EXPECT_EQ(test_support::ParticleDefs::live("ravvikspike"), 0u);
  stepWorld(12);
  EXPECT_EQ(hero->health, 0.0f);
  EXPECT_EQ(test_support::ParticleDefs::live("ravvikspike"), 1u);
  hero->health = 500.0f;
  stepWorld(1);
  EXPECT_EQ(hero->health, 0.0f) << "held at 0";
  EXPECT_FALSE(gGameFlags & GAME_FLAG_MISSION_FAILED);
  ASSERT_TRUE(stepUntil(&harekDrulmakSeq9924End, 120)) << hero->ai->currentState->name;
  EXPECT_TRUE(gGameFlags & GAME_FLAG_MISSION_FAILED) << "the mission ends as his death";
  EXPECT_EQ(test_support::ParticleDefs::live("ravvikspike"), 1u) << "the spike starts once";
  stepWorld(300);
  EXPECT_EQ(hero->ai->currentState, &harekDrulmakSeq9924End) << "no way out";
}

// States without transitions end only from outside.
TEST_F(SetPieces, StatesWithoutTransitionsEndOnlyFromOutside) {
  for (const CONTROL_STATE* s : {&harekScriptHold10042, &harekSetPieceSeq9820B, &harekDrulmakSeq9924End}) {
    EXPECT_EQ(s->transitionCount, 0) << s->name;
    enter(s);
    stepWorld(600);
    EXPECT_EQ(hero->ai->currentState, s) << s->name;
    enter(&harekIdle);
    stepWorld(2);
    EXPECT_EQ(hero->ai->currentState, &harekIdle) << s->name;
  }
  // The hold marks him with flags bit 6 and plays at a quarter of the speed.
  enter(&harekScriptHold10042);
  EXPECT_TRUE(hero->flags & (1u << 6));
  EXPECT_FLOAT_EQ(harekScriptHold10042.backgroundSpeed, 0.25f);
}

// The Vessalinth struggle: lost after 3.5 s it plays 8212; won it plays 8213, then the idle.
TEST_F(SetPieces, AVessalinthStruggleLostAfterThreeAndAHalfSecondsPlays8212AndWonPlays8213) {
  struct Case {
    bool win;
    const CONTROL_STATE* outcome;
    uint32_t marks;
  } cases[] = {{false, &harekVessalinthSeq8212, 0x2400}, {true, &harekVessalinthSeq8213, 0x2458}};
  for (const Case& c : cases) {
    enter(&harekIdle);
    hero->flags &= ~0x2458u;
    enter(&harekVessalinthSeq8210);
    EXPECT_TRUE(hero->flags & (1u << 6));
    ASSERT_TRUE(stepUntil(&harekVessalinthSeq8211, 120)) << hero->ai->currentState->name;
    EXPECT_EQ(hero->flags & 0x58u, 0x58u);
    int frames = 0;
    while (hero->ai->currentState == &harekVessalinthSeq8211 && frames < 400) {
      if (c.win && frames == 60) gPad.waggleDone = 1;
      stepWorld();
      ++frames;
    }
    gPad.waggleDone = 0;
    EXPECT_EQ(hero->ai->currentState, c.outcome) << "win " << c.win;
    if (!c.win) {
      EXPECT_NEAR(frames / 60.0f, 3.5f, 0.05f);
    } else {
      EXPECT_LT(frames, 100);
    }
    EXPECT_EQ(hero->flags & c.marks, c.marks);
    ASSERT_TRUE(stepUntil(&harekIdle, 300)) << hero->ai->currentState->name;
    EXPECT_EQ(hero->flags & (0x2458u | 0x40u), 0u) << "the marks go with the outcome";
  }
}

// The knock-downs' events start their effects and deal their damage once each; the throw's
// lightning runs from its first event to its second.
TEST_F(SetPieces, TheKnockDownsStartTheirEffectsAndDamageOnTheirEvents) {
  test_support::ParticleDefs defs({"dustslam", "m8xenonsparks"});
  enter(&harekVessalinthSeq8160);
  ASSERT_TRUE(stepUntil(&harekGetUpA, 120)) << hero->ai->currentState->name;
  EXPECT_EQ(test_support::ParticleDefs::live("dustslam"), 1u);
  EXPECT_FLOAT_EQ(hero->health, 940.0f);
  EXPECT_EQ(hero->ai->returnState, &harekIdle) << "the get-up returns to the idle";

  hero->health = 1000.0f;
  enter(&harekVessalinthSeq8180);
  bool lit = false;
  for (int i = 0; i < 120 && hero->ai->currentState == &harekVessalinthSeq8180; ++i) {
    stepWorld();
    lit |= gHarekLightningOn != 0;
    if (test_support::ParticleDefs::live("m8xenonsparks") == 0) {
      EXPECT_FALSE(gHarekLightningOn);
    }
  }
  EXPECT_TRUE(lit) << "the first event lights him up";
  EXPECT_FALSE(gHarekLightningOn) << "the second puts it out";
  EXPECT_EQ(test_support::ParticleDefs::live("m8xenonsparks"), 1u);
  EXPECT_EQ(test_support::ParticleDefs::live("dustslam"), 2u) << "the third raises the dust";
  EXPECT_FLOAT_EQ(hero->health, 910.0f);
  EXPECT_EQ(hero->ai->currentState, &harekGetUpA);
}

// The scripted death ends the mission once its animation is nearly through, and plays on.
TEST_F(SetPieces, TheScriptedDeathEndsTheMissionNearItsAnimationsEnd) {
  enter(&harekDeathSequence11020);
  stepWorld(int(1.85f * 60));
  EXPECT_FALSE(gGameFlags & GAME_FLAG_MISSION_FAILED);
  stepWorld(int(0.12f * 60));
  EXPECT_TRUE(gGameFlags & GAME_FLAG_MISSION_FAILED);
  stepWorld(60);
  EXPECT_EQ(hero->ai->currentState, &harekDeathSequence11020) << "it re-enters itself";
}

// The scripts' state rows that name the hero's states put him into them.
TEST_F(SetPieces, TheScriptRowsThatNameTheHerosStatesPutHimIntoThem) {
  const std::vector<std::pair<int32_t, const CONTROL_STATE*>> rows = {
      {24, &harekScriptSkippable10016}, {40, &harekScriptLoop10024}, {41, &harekStunned},
      {46, &harekScriptSeq10060},       {57, &harekScriptLoop8220},  {64, &harekScriptHold10042},
      {72, &harekScriptSeq10066},       {73, &harekIdle},            {74, &harekScriptLoop8221},
      {75, &harekScriptSeq9960},        {76, &harekScriptSeq10031},
  };
  for (const auto& [row, s] : rows) {
    EXPECT_EQ(gScriptedStates[row].state, s) << row;
    // The two that move him to their set piece's spot need its rooms.
    if (row == 74 || row == 75) continue;
    enter(&harekFightStance);
    aiStructSetScriptedState(hero, row);
    EXPECT_EQ(hero->ai->currentState, s) << row;
  }
  // The looped sequences hold the camera's zone while they play.
  enter(&harekIdle);
  aiStructSetScriptedState(hero, 57);
  EXPECT_EQ(gCameraZoneHold, 1);
  enter(&harekIdle);
  EXPECT_EQ(gCameraZoneHold, 0);
}

// Being carried: the squad leader's carry hurts him by 13 % of his health once; with no knife of
// his in flight to carry him (the ride itself is the squad leader's test), nothing holds him and
// the carry ends at once.
TEST_F(SetPieces, TheSquadLeadersCarryHurtsOnceAndWithoutHisKnifeEndsAtOnce) {
  enter(&harekIdle);
  harekCarriedBySquadLeader(hero);
  EXPECT_EQ(hero->ai->currentState, &harekAttachedToObject);
  EXPECT_FLOAT_EQ(hero->health, 870.0f);
  harekCarriedBySquadLeader(hero);
  EXPECT_FLOAT_EQ(hero->health, 870.0f) << "already carried";
  stepWorld(10);
  EXPECT_NE(hero->ai->currentState, &harekAttachedToObject) << "released: no carrier";
  EXPECT_FLOAT_EQ(hero->health, 870.0f);
}

TEST(SetPieceTables, EverySetPieceStatePassesTheChecker) {
  char text[4096];
  for (int32_t i = 0; i < gHarekSetPieceStateCount; ++i) {
    CONTROL_STATE_DEF d = gHarekStateDef;
    d.defaultState = gHarekSetPieceStates[i];
    EXPECT_EQ(controlStateCheckDefinition(&d, text, sizeof text), 0) << gHarekSetPieceStates[i]->name << ": " << text;
  }
}

}  // namespace
