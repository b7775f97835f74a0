// The player's vitals: healing, rage, fall damage, the heartbeat rumble and the alarm colours.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/cog.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/heightneeds.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/pending.h"
#include "frontend/hud.h"
#include "game/game.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "psys/gobj.h"
#include "render/object.h"
#include "render/world.h"
#include "support/hints.h"
#include "support/calls.h"

using test_support::count;

namespace {
struct Vitals : testing::Test {
  SCENE_OBJECT playerObject;
  AI_DATA playerAi;
  LEVEL_OBJECT player;

  void SetUp() override {
    gGameFlags = 0;
    gMission = 2;
    gFrameTime = 0.1f;
    gDirectorCamActive = 0;
    gPauseState = 0;
    hudEventClear();
    gInfoDialogsShown = 0;
    gPad.doubleTapped = 0;
    gameResetState();
    player.sceneObject = &playerObject;
    player.ai = &playerAi;
    player.health = player.maxHealth = 100.0f;
    gPlayerLevelObject = &player;
    gPlayerAnimSpeed = 1.0f;
    pending::clear();
  }
  void TearDown() override { gPlayerLevelObject = nullptr; }
};
}  // namespace

TEST_F(Vitals, HealingRateFollowsTheHealthFraction) {
  struct Case {
    float health, maxHealth, healed;
  } cases[] = {
      {20, 100, 3.0f},    // a third or less: multiplier 2.0
      {50, 100, 2.25f},   // two thirds or less: 1.5
      {80, 100, 1.5f},    // above two thirds: 1.0
      {99, 100, 1.0f},    // not above the maximum
      {100, 100, 0.0f},
      {0, 100, 0.0f},     // the dead do not heal
      {40, 0, 0.0f},      // no maximum: nothing to heal towards, and no division by it
  };
  for (const Case& c : cases) {
    player.health = c.health;
    player.maxHealth = c.maxHealth;
    gameHealthRegen();
    EXPECT_NEAR(player.health - c.health, c.healed, 1e-4f) << c.health << " of " << c.maxHealth;
    EXPECT_TRUE(std::isfinite(player.health));
  }
}

TEST_F(Vitals, HealingWaitsForTheDelayAndNeverRunsInCombat) {
  // A hit sets the delay: nothing heals until it has run out, and it heals in the frame it does.
  player.health = 80.0f;
  // With frames of 0.1 s the delay goes 0.25, 0.15, 0.05 and then stops at 0 instead of going
  // negative. The third call heals a whole frame's 1.5, not just the part left after the delay.
  gHealDelay = 0.25f;
  gameHealthRegen();
  gameHealthRegen();
  EXPECT_EQ(player.health, 80.0f);
  EXPECT_NEAR(gHealDelay, 0.05f, 1e-5f);
  gameHealthRegen();
  EXPECT_EQ(gHealDelay, 0.0f);
  EXPECT_NEAR(player.health, 81.5f, 1e-4f);

  // Each row switches on one cause and leaves the other two off. Any one of them must stop the
  // healing, which would otherwise add 2.25 at 50 of 100, and must also mark the player as in
  // combat.
  struct Case {
    const char* label;
    float toxic;
    uint32_t counter;
    LEVEL_OBJECT* holding;
  } cases[] = {{"poisoned", 1.0f, 0, nullptr}, {"always in combat", 0.0f, 1u << 17, nullptr},
               {"holding someone", 0.0f, 0, &player}};
  for (const Case& c : cases) {
    player.health = 50.0f;
    gToxicLevel = c.toxic;
    gMissionCounter = c.counter;
    playerAi.holding = c.holding;
    gameHealthRegen();
    EXPECT_EQ(player.health, 50.0f) << c.label;
    EXPECT_EQ(gPlayerStats.inCombat, 1u) << c.label;
  }
}

TEST_F(Vitals, TheHealingHintShowsOnceBelowTwoThirdsWithoutATarget) {
  player.health = 50.0f;
  test_support::openHintGate();
  gameHealthRegen();
  gameHealthRegen();
  EXPECT_EQ(test_support::hintAsked(), 381);
  // Clearing the request by hand makes a second asking visible. None comes, because the
  // HINT_HEALING bit in gInfoDialogsShown records that the hint was already given.
  gDialogueBoxRequest = 0;
  gameHealthRegen();
  EXPECT_EQ(test_support::hintAsked(), 0);
  EXPECT_TRUE(gInfoDialogsShown & HINT_HEALING);
}

TEST_F(Vitals, FullRageLastsTenPointFourSecondsAndEnds) {
  gRage = 100.0f;
  playerAi.flags = AI_FLAG_RAGE;
  gFrameTime = 0.01f;
  int frames = 0;
  // The bound of 5000 frames, 50 seconds at this step, ends the loop even if the rage never does;
  // the time check below then fails.
  while ((playerAi.flags & AI_FLAG_RAGE) && frames < 5000) {
    gameRageUpdate();
    ++frames;
  }
  EXPECT_NEAR(frames * 0.01f, 10.4f, 0.02f);
  EXPECT_EQ(gRage, 0.0f);
  EXPECT_EQ(gPlayerAnimSpeed, 1.0f);
  EXPECT_EQ(playerAi.rageActive, 0);
}

TEST_F(Vitals, ARageTimeOfZeroEndsTheRageInsteadOfDividingByIt) {
  gPlayerStats.maxRageTime = 0.0f;
  gRage = 80.0f;
  playerAi.flags = AI_FLAG_RAGE;
  gameRageUpdate();
  EXPECT_EQ(gRage, 0.0f);
  EXPECT_FALSE(playerAi.flags & AI_FLAG_RAGE);
}

// A double tap starts the rage at 60 but not at 50, while 100 starts it without a tap. State flag
// 0x10 blocks the start except in the two hold states listed, and from harekHoldIdle he also
// changes to harekThrow.
TEST_F(Vitals, RageStartsFromADoubleTapAboveTheThresholdOrWhenFull) {
  struct Case {
    float rage;
    bool tapped;
    const CONTROL_STATE* state;
    uint32_t stateFlags;
    bool holding;
    bool starts;
    const CONTROL_STATE* after;
  } cases[] = {
      {50, true, nullptr, 0, false, false, nullptr},
      {60, true, nullptr, 0, false, true, nullptr},
      {60, false, nullptr, 0, false, false, nullptr},
      {100, false, nullptr, 0, false, true, nullptr},
      {60, true, nullptr, 0x10, false, false, nullptr},               // his state refuses it
      {60, true, &harekHoldPunch, 0x10, false, true, &harekHoldPunch},  // unless he holds a punch
      {60, true, &harekHoldIdle, 0x10, true, true, &harekThrow},        // holding: he throws first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rage);
    pending::clear();
    gRage = c.rage;
    gPlayerStats.rageHealDelay = 5.0f;  // no decay during the check
    gPad.doubleTapped = c.tapped ? 0x10000 : 0;
    // Clearing the flags puts every row outside a rage; left set by the row before, they would
    // pass for a start.
    playerAi.flags = 0;
    playerAi.charFlags = 0;
    playerAi.currentState = c.state;
    player.stateFlags = c.stateFlags;
    playerAi.holding = c.holding ? &player : nullptr;
    gameRageUpdate();
    EXPECT_EQ(bool(playerAi.flags & AI_FLAG_RAGE), c.starts);
    EXPECT_EQ(bool(playerAi.charFlags & HF_RAGE_REQUEST), c.starts);
    EXPECT_EQ(gPlayerAnimSpeed, c.starts ? gRageAnimSpeed : 1.0f);
    EXPECT_EQ(playerAi.currentState, c.after);
    // A started rage leaves the speed at gRageAnimSpeed, and a following row that does not start
    // expects 1.0.
    gPlayerAnimSpeed = 1.0f;
  }
  gHarekStateDef.animSpeed = 1.0f;
  playerAi.currentState = nullptr;
}

TEST_F(Vitals, RageDecaysAfterItsDelay) {
  gRage = 30.0f;
  // The first frame of 0.1 s leaves 0.05 of the delay and the rage untouched. The second uses up
  // the rest and takes off 0.1, which gives 29.9.
  gPlayerStats.rageHealDelay = 0.15f;
  gameRageUpdate();
  EXPECT_EQ(gRage, 30.0f);
  gameRageUpdate();  // the delay runs out in this frame
  EXPECT_NEAR(gRage, 29.9f, 1e-4f);
  gRage = 100.0f;  // full rage does not decay
  gameRageUpdate();
  EXPECT_EQ(gRage, 100.0f);
}

// The fraction is a straight ramp held between 0 and 1: for 1.2 s it is (1.2 - 0.8) / (1.35 - 0.8)
// = 0.7273. With kFallDamage that makes about 43.6 points.
TEST_F(Vitals, FallDamageGrowsFromPointEightToOnePointThreeFiveSeconds) {
  struct Case {
    float time, fraction;
  } cases[] = {{0.5f, 0.0f}, {0.7f, 0.0f}, {0.8f, 0.0f}, {1.2f, 0.7273f}, {1.35f, 1.0f}, {3.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(gameFallDamageFraction(c.time), c.fraction, 1e-4f) << c.time;
  EXPECT_NEAR(kFallDamage * gameFallDamageFraction(1.2f), 43.6f, 0.05f);

  // Rising while airborne counts; landing deals the damage once and resets the timer.
  struct Fall {
    // damage is a factor of 0 or 1 on the expected loss, not a number of health points.
    float time;
    unsigned damage;
  } falls[] = {{0.7f, 0}, {1.2f, 1}, {2.0f, 1}};
  for (const Fall& f : falls) {
    pending::clear();
    player.health = 100.0f;
    gPlayerStats.fallTimer = 0.0f;
    gPlayerStats.falling = 1;
    playerObject.placement[gMatrixBuffer].m[13] = 0.0f;
    playerObject.placement[gPrevMatrixBuffer].m[13] = 1.0f;
    // The whole fall passes in a single call, so the timer must equal the frame time afterwards.
    gFrameTime = f.time;
    gameFallDamage();
    EXPECT_NEAR(gPlayerStats.fallTimer, f.time, 1e-6f);
    // The landing call has the same long frame time but must not add it to the fall: 1.2 s counted
    // twice would be past 1.35 s and deal full damage.
    gPlayerStats.falling = 0;
    gameFallDamage();
    EXPECT_NEAR(player.health, 100.0f - float(f.damage) * kFallDamage * gameFallDamageFraction(f.time), 1e-3f)
        << f.time;
    EXPECT_EQ(gPlayerStats.fallTimer, 0.0f);
  }
}

TEST_F(Vitals, HeartbeatPulsesAndGapsFollowTheDangerLevel) {
  gameFlowState().heartbeatOn = gameFlowState().heartbeatOff = 0.0f;
  gEffectsHeartbeat = 1.0f;
  gFrameTime = 1.0f / 60.0f;
  gVibrationOption = 1;
  auto frame = [](float danger) {
    gameBeginFrame();
    gDangerLevel = danger;
    inputClearRumble();
    gameHeartbeatRumble();
    return gPad.rumbleSmall == 110;
  };
  // Runs of rumbling and quiet frames over four seconds.
  for (float danger : {0.5f, 0.0f, 1.0f}) {
    SCOPED_TRACE(danger);
    gameFlowState().heartbeatOn = gameFlowState().heartbeatOff = 0.0f;
    std::vector<int> runs;
    bool last = frame(danger);
    int run = 1;
    for (int i = 1; i < 240; ++i) {
      bool now = frame(danger);
      if (now == last) {
        ++run;
      } else {
        runs.push_back(last ? run : -run);
        run = 1;
        last = now;
      }
    }
    ASSERT_GE(runs.size(), 3u);
    EXPECT_NEAR(runs[0], 12, 1);                                    // a 0.2 s pulse
    EXPECT_NEAR(-runs[1], (1.0f - 0.8f * danger) * 60.0f, 1.5f);    // the gap
    EXPECT_NEAR(runs[2], 12, 1);
  }
  // Without the heartbeat a running pulse finishes and no new one starts.
  gameFlowState().heartbeatOn = gameFlowState().heartbeatOff = 0.0f;
  frame(0.5f);
  gEffectsHeartbeat = 0.0f;
  int rumbling = 0;
  for (int i = 0; i < 120; ++i) rumbling += frame(0.5f);
  EXPECT_NEAR(rumbling, 11, 1);
  // Paused or under a director camera: nothing.
  gEffectsHeartbeat = 1.0f;
  gPauseState = 2;
  EXPECT_FALSE(frame(1.0f));
  gPauseState = 0;
  gDirectorCamActive = 1;
  EXPECT_FALSE(frame(1.0f));
  gDirectorCamActive = 0;
  // The HUD's timed event raises the danger to at least 0.8.
  hudEventStart(0, 10000.0f, 2, 10, 8);  // the STRIKE prompt is up
  ASSERT_TRUE(hudEventActive());
  gDangerLevel = 0.1f;
  gameHeartbeatRumble();
  EXPECT_EQ(gDangerLevel, 0.8f);
  hudEventStop();
  gEffectsHeartbeat = 0.0f;
}

TEST_F(Vitals, AlarmColoursFlashInTheFirstHalfOfEachPeriod) {
  SCENE scene;
  gGameScene = &scene;
  // At level 1 the flash is on at 0.5, off at 1.5 and on again at 2.25; level 3 is already off at
  // 0.3. The grey view turns (1.5, 1.5, 1) into three equal channels of 1.3320, which the
  // tolerance of 0.001 tells apart from the plain mean 1.3333.
  struct Case {
    const char* label;
    int32_t level;
    uint32_t mission;
    float time;
    uint32_t viewMode;     // the room module's state field
    int32_t effectsView;   // 2: grey
    float r, g, b;
  } cases[] = {
      {"level 0", 0, 2, 0.2f, 0, 0, 1, 1, 1},
      {"level 1, first half", 1, 2, 0.5f, 0, 0, 1, 1, 1.5f},
      {"level 1, second half", 1, 2, 1.5f, 0, 0, 1, 1, 1},
      {"level 1, next period", 1, 2, 2.25f, 0, 0, 1, 1, 1.5f},
      {"level 2", 2, 2, 0.25f, 0, 0, 1.5f, 1.5f, 1},
      {"level 3", 3, 2, 0.1f, 0, 0, 2, 1, 1},
      {"level 3, second half", 3, 2, 0.3f, 0, 0, 1, 1, 1},
      {"level 2, grey view", 2, 2, 0.25f, 0, 2, 1.3320f, 1.3320f, 1.3320f},
      {"level 3, look mode", 3, 2, 0.1f, 4, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // 7 is a colour no row expects, so a call that leaves the ambient alone cannot pass as white.
    scene.worldAmbient[0] = scene.worldAmbient[1] = scene.worldAmbient[2] = 7.0f;
    gAlarmLevel = c.level;
    gMission = c.mission;
    gWorldTime = c.time;
    // The view mode sits from bit 16 up, so look mode 4 becomes 0x40000.
    gWorldFlags = c.viewMode << 16;
    gEffectsViewMode = c.effectsView;
    gAlarmFlashFinished = 0;
    // The alarm starts in the present frame, which keeps every row clear of the 360-frame limit
    // tested further down.
    gAlarmStartFrame = gMissionFrameCount;
    gameAlarmLighting();
    EXPECT_NEAR(scene.worldAmbient[0], c.r, 1e-3f);
    EXPECT_NEAR(scene.worldAmbient[1], c.g, 1e-3f);
    EXPECT_NEAR(scene.worldAmbient[2], c.b, 1e-3f);
  }
  // Mission 5 has no flash at level 3: the colour is left alone.
  scene.worldAmbient[0] = 7.0f;
  gAlarmLevel = 3;
  gMission = 5;
  gWorldTime = 0.1f;
  gameAlarmLighting();
  EXPECT_EQ(scene.worldAmbient[0], 7.0f);
  // After 360 mission frames outside the flash it is finished, and stays white.
  gMission = 2;
  gEffectsViewMode = 0;
  gWorldFlags = 0;
  // One frame past the limit. The time of 0.3 also matters: it lies outside the flash, where the
  // alarm may finish.
  gAlarmStartFrame = gMissionFrameCount - 361;
  gWorldTime = 0.3f;
  gameAlarmLighting();
  EXPECT_EQ(gAlarmFlashFinished, 1u);
  // At 0.1 level 3 would show red 2.0, as in the table; the finished mark now holds it at 1.0.
  gWorldTime = 0.1f;
  gameAlarmLighting();
  EXPECT_EQ(scene.worldAmbient[0], 1.0f);
  gAlarmLevel = 0;
  gAlarmFlashFinished = 0;
  // The scene is local to this test, so the global pointer must be cleared before it goes out of
  // scope.
  gGameScene = nullptr;
}

TEST_F(Vitals, FirstMissionHintsShowOnceAfterTwoSeconds) {
  test_support::openHintGate();
  playerObject.placement[gMatrixBuffer].m[12] = -28.0f;
  playerObject.placement[gMatrixBuffer].m[14] = 0.5f;  // near the grab point, below every z limit
  // Position and open gate already suit all three hints, so at 1.5 s only the time holds them
  // back.
  gWorldTime = 1.5f;
  gameMission1Hints();
  EXPECT_EQ(gInfoDialogsShown, 0u);
  gWorldTime = 2.5f;
  gameMission1Hints();
  EXPECT_EQ(gInfoDialogsShown, HINT_SENSES | HINT_STEALTH | HINT_GRAB);
  // All three hints set their bits in the same call, but there is one request to read, and it
  // shows the last asked.
  EXPECT_EQ(test_support::hintAsked(), 389);  // the last of the frame's three
  gDialogueBoxRequest = 0;
  gameMission1Hints();
  EXPECT_EQ(test_support::hintAsked(), 0);
}

TEST_F(Vitals, EachFrameSetsTheTuningValueTheBlinkBitAndClearsStaleHitCounters) {
  // tuning is the player's radius. The special floor wins over the special view with 0.3; the view
  // alone gives 0.55, unless the state is HAREK_STATE_SPECIAL, which brings back the ordinary
  // 0.365.
  struct Case {
    uint32_t flags;
    int32_t state;
    float tuning;
  } cases[] = {{AI_FLAG_SPECIAL_FLOOR, 0, 0.3f},
               {AI_FLAG_SPECIAL_FLOOR | AI_FLAG_SPECIAL_VIEW, 0, 0.3f},
               {AI_FLAG_SPECIAL_VIEW, 0, 0.55f},
               {AI_FLAG_SPECIAL_VIEW, HAREK_STATE_SPECIAL, 0.365f},
               {0, 0, 0.365f}};
  for (const Case& c : cases) {
    playerAi.flags = c.flags;
    playerAi.state = c.state;
    gamePlayerVitals();
    EXPECT_FLOAT_EQ(player.radius, c.tuning) << c.flags << " " << c.state;
    EXPECT_EQ(bool(playerAi.flags & AI_FLAG_SPECIAL_STATE), c.state == HAREK_STATE_SPECIAL);
  }
  gEffectsFlashState = 1;
  gWorldFlags = 0;
  gamePlayerVitals();
  EXPECT_TRUE(gWorldFlags & kWorldFlagEffectsBlink);
  gEffectsFlashState = 0;
  gamePlayerVitals();
  EXPECT_FALSE(gWorldFlags & kWorldFlagEffectsBlink);

  playerAi.hitCounters[0] = playerAi.hitCounters[2] = 3;
  // The hit counters hold as long as the stamp equals the current mission frame; a stamp just one
  // frame old clears them.
  playerAi.frameStamp = gMissionFrameCount;
  gamePlayerVitals();
  EXPECT_EQ(playerAi.hitCounters[0], 3u);
  playerAi.frameStamp = gMissionFrameCount - 1;
  gamePlayerVitals();
  EXPECT_EQ(playerAi.hitCounters[0], 0u);
  EXPECT_EQ(playerAi.hitCounters[2], 0u);

  // A hurt character's rumble: one general object, started once however often he is hurt.
  gobjInit();
  playerAi.hurt = 1.0f;
  gamePlayerVitals();
  EXPECT_EQ(gGobjAliveCount, 1);
  gamePlayerVitals();
  EXPECT_EQ(gGobjAliveCount, 1);
  // Ends the hurt state, so the calls below are about the toxic meter and the rage alone.
  playerAi.hurt = 0.0f;

  // Toxic damage runs its meter, which waits while a director camera has the view; a director
  // camera also stops the rage step.
  cogReset();
  gToxicLevel = 2.0f;
  gToxicLastExposure = gWorldTime - 10.0f;
  gDirectorCamActive = 1;
  // Full rage starts without a double tap, so the rage flag shows whether gamePlayerVitals reached
  // the rage step: clear under the director camera, set in the next call without it.
  gRage = 100.0f;
  gamePlayerVitals();
  EXPECT_EQ(gToxicLevel, 2.0f);
  EXPECT_FALSE(playerAi.flags & AI_FLAG_RAGE);
  gDirectorCamActive = 0;
  gamePlayerVitals();
  EXPECT_LT(gToxicLevel, 2.0f) << "an old exposure drains";
  EXPECT_TRUE(playerAi.flags & AI_FLAG_RAGE);
  cogReset();
}

// The vitals ask the hero whether he is in the air: at least 0.05 above his floor.
TEST_F(Vitals, TheFallingFlagFollowsTheHerosHeightAboveHisFloor) {
  struct Case {
    float floor, height;
    uint32_t falling;
  } cases[] = {{0.0f, 0.0f, 0}, {0.0f, 0.04f, 0}, {0.0f, 0.05f, 1}, {0.0f, 2.0f, 1}, {3.0f, 3.01f, 0}, {3.0f, 1.0f, 0}};
  for (const Case& c : cases) {
    player.floorHeight = c.floor;
    for (xmathMatrix& m : playerObject.placement) m.m[13] = c.height;
    gamePlayerVitals();
    EXPECT_EQ(uint32_t(gPlayerStats.falling), c.falling) << c.height << " over " << c.floor;
  }
}

// The navigation refresh keeps the player's last floor, whether he sticks to it, and his
// special-floor mark, which the next frame's body radius reads.
TEST_F(Vitals, TheNavigationRefreshKeepsTheLastFloorAndTheSpecialFloorMark) {
  NAVI_TRIANGLE special, plain;
  special.flags = NAVI_SPECIAL;
  plain.flags = 0;
  player.floorHeight = 0.0f;
  gPlayerLastFloor = nullptr;
  gPlayerFollowsFloor = 0;
  // The navigation marked him as he stepped onto the special triangle.
  player.floor = &special;
  playerAi.charFlags |= HF_SPECIAL_FLOOR;
  gamePlayerVitals();
  EXPECT_EQ(gPlayerLastFloor, &special);
  EXPECT_EQ(gPlayerFollowsFloor, 1) << "no airborne animation plays";
  EXPECT_TRUE(playerAi.flags & AI_FLAG_SPECIAL_FLOOR);
  gamePlayerVitals();
  EXPECT_FLOAT_EQ(player.radius, 0.3f);
  // Off it: the mark goes, and the radius is the plain one from the frame after.
  player.floor = &plain;
  gamePlayerVitals();
  EXPECT_EQ(gPlayerLastFloor, &plain);
  EXPECT_FALSE(harekIsOnSpecialFloor(&player));
  EXPECT_FALSE(playerAi.flags & AI_FLAG_SPECIAL_FLOOR);
  gamePlayerVitals();
  EXPECT_FLOAT_EQ(player.radius, 0.365f);
  // No floor this frame: the last one stays, and so does a mark.
  player.floor = nullptr;
  playerAi.charFlags |= HF_SPECIAL_FLOOR;
  gamePlayerVitals();
  EXPECT_EQ(gPlayerLastFloor, &plain);
  EXPECT_TRUE(playerAi.flags & AI_FLAG_SPECIAL_FLOOR);
  playerAi.charFlags &= ~HF_SPECIAL_FLOOR;
  playerAi.flags = 0;
  gPlayerLastFloor = nullptr;
}

// Held in another character's grab, the hero is in combat and does not heal; a link to a
// character that does not hold him is no lock.
TEST_F(Vitals, NobodyHealsWhileHeldInAGrab) {
  AI_DATA holderAi;
  LEVEL_OBJECT holder;
  holder.ai = &holderAi;
  struct Case {
    const char* label;
    LEVEL_OBJECT* link;
    LEVEL_OBJECT* holdersHold;
    bool locked;
  } cases[] = {{"held", &holder, &player, true},
               {"linked, not held", &holder, nullptr, false},
               {"free", nullptr, &player, false}};
  for (const Case& c : cases) {
    player.health = 50.0f;
    player.grabLink = c.link;
    holderAi.holding = c.holdersHold;
    gameHealthRegen();
    EXPECT_EQ(gPlayerStats.inCombat, c.locked ? 1u : 0u) << c.label;
    EXPECT_EQ(player.health > 50.0f, !c.locked) << c.label;
  }
  player.grabLink = nullptr;
}
