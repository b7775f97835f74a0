// The toxic meter through the game's own frame: the corridor mission's hero breathes toxic air,
// the meter warns, poisons, drains, and its texts come through the message queue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ai/cog.h"
#include "core/gamestate.h"
#include "game/game_frame.h"
#include "render/text.h"
#include "render/textids.h"
#include "support/clock.h"

namespace {
using game_frame_test::GameFrame;

class ToxicMeter : public GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    gFrameStart = 0;
    textSelectLanguage(0);
    textClearMessages();
    makeCharacters();
    view({1, 1.5f, 0}, 0, 0, 0);
    cogReset();
  }
  void TearDown() override {
    cogReset();
    textClearMessages();
    GameFrame::TearDown();
  }
  // Passes of the main loop 1/60 s apart on the test clock until the game time has grown by at
  // least the given seconds; answers the game time they took.
  float run(float seconds) {
    float elapsed = 0;
    while (elapsed < seconds) {
      nowMs += 1000.0 / 60.0;
      test_support::TestClock::setMs(uint64_t(nowMs));
      mainRunPass();
      elapsed += gFrameTime;
    }
    return elapsed;
  }
  static std::string shown() { return textCurrentMessage().showing ? textCurrentMessage().lines[0] : ""; }
  static std::string text(int32_t id) { return gTextTable[id]; }
  test_support::TestClock clock{1000, 0};
  double nowMs = 1000;
};

// A level of 60 is held for 5 s after the last exposure, then drains at one a second: empty 60 s
// later. The first exposure shows its text once.
TEST_F(ToxicMeter, ALevelOfSixtyIsHeldFiveSecondsThenDrainsInSixty) {
  run(0.1f);
  const int32_t queued = textQueuedMessages();
  cogAddToxic(60.0f);
  EXPECT_EQ(gToxicLevel, 60.0f);
  EXPECT_TRUE(gToxicState & TOXIC_TEXT_SHOWN);
  EXPECT_EQ(textQueuedMessages(), queued + 1) << "text 247";
  cogAddToxic(0.0f);
  EXPECT_EQ(textQueuedMessages(), queued + 1) << "once";
  run(4.8f);
  EXPECT_EQ(gToxicLevel, 60.0f) << "held while the exposure is recent";
  run(0.4f);
  run(30.0f);
  EXPECT_NEAR(gToxicLevel, 30.0f, 0.5f);
  run(29.4f);
  EXPECT_GT(gToxicLevel, 0.0f);
  run(1.0f);
  EXPECT_EQ(gToxicLevel, 0.0f) << "drained, never below 0";
}

// At 100 the player is poisoned for 10 s; the meter then drains with the effect fading from 1
// at a full meter to 0 at three quarters, where the meter is back to normal.
TEST_F(ToxicMeter, AFullMeterPoisonsForTenSecondsAndEndsAtThreeQuarters) {
  run(0.1f);
  cogAddToxic(150.0f);
  EXPECT_EQ(gToxicLevel, 100.0f) << "held at 100";
  run(0.02f);
  EXPECT_EQ(gToxicState & 0xFF, 1u);
  EXPECT_EQ(shown(), text(TEXT_TOXIC_DAMAGE + 3));
  const float poisoned = run(9.9f);
  EXPECT_EQ(gToxicState & 0xFF, 1u) << poisoned;
  EXPECT_TRUE(gToxicState & TOXIC_EFFECT_DRIVEN);
  EXPECT_EQ(gToxicCameraEffect, 1);
  run(0.2f);
  EXPECT_EQ(gToxicState & 0xFF, 2u);
  run(12.5f);
  EXPECT_NEAR(gToxicEffectStrength, 0.5f, 0.03f) << "halfway between 100 and 75";
  run(13.0f);
  EXPECT_EQ(gToxicState & 0xFF, 0u);
  EXPECT_EQ(gToxicCameraEffect, 0);
  EXPECT_EQ(gToxicEffectStrength, 1.0f);
  EXPECT_NEAR(gToxicLevel, 74.5f, 1.0f);
}

// Warnings at 60 and at 90 differ and come at most every 10 s, only while the exposure is
// recent; the invulnerable player takes no toxic damage.
TEST_F(ToxicMeter, WarningsDifferByLevelAndRepeatAtMostEveryTenSeconds) {
  run(0.1f);
  cogAddToxic(60.0f);
  run(0.05f);
  EXPECT_EQ(shown(), text(TEXT_TOXIC_DAMAGE + 1)) << "high";
  EXPECT_TRUE(gToxicState & TOXIC_WARNED);
  const float first = gToxicLastWarning;
  cogAddToxic(30.0f);
  run(4.0f);
  EXPECT_EQ(gToxicLastWarning, first) << "not again within 10 s";
  cogAddToxic(0.0f);
  run(4.0f);
  cogAddToxic(0.0f);
  run(2.5f);
  EXPECT_GT(gToxicLastWarning, first + 10.0f);
  EXPECT_EQ(shown(), text(TEXT_TOXIC_DAMAGE + 2)) << "dangerously high";
  run(12.0f);
  EXPECT_LT(gToxicLastWarning, gWorldTime - 10.0f) << "no warning once the exposure is old";

  cogReset();
  gPlayerInvulnerable = 1;
  cogAddToxic(50.0f);
  gPlayerInvulnerable = 0;
  EXPECT_EQ(gToxicLevel, 0.0f);
}

}  // namespace
