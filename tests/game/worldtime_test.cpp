// The world time advances with the game's frames, and the pad layer's taps, double taps and
// chords, which are timed by it, work through the frame loop with a level running.
#include <gtest/gtest.h>

#include "core/input_fixture.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "game/game.h"
#include "game/mainloop.h"
#include "render/world.h"
#include "support/clock.h"

namespace {
constexpr int kJumpButton = 3;   // input 0, Jump (space)
constexpr int kPunchButton = 1;  // input 2, Punch (numeric pad 4)
constexpr uint32_t kFrameMs = 17;

struct WorldTime : input_test::InputTest {
  test_support::TestClock clock{1000, 0};  // moved by hand: each pass is one frame of 17 ms
  uint64_t now = 1000;

  void SetUp() override {
    InputTest::SetUp();
    mainResetHandlers();
    pc_reset_window_state();
    gFrameStart = 0;
    worldInit();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    open();
    mainPushHandler(&gGameHandler);  // the level starts: world time 0
  }
  void TearDown() override {
    mainResetHandlers();
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("RavvikVendrok", nullptr);
    InputTest::TearDown();
  }
  void pass() {
    now += kFrameMs;
    test_support::TestClock::setMs(now);
    mainRunPass();
  }
  static bool bit(uint64_t mask, int b) { return (mask >> b) & 1; }
};
}  // namespace

TEST_F(WorldTime, AdvancesWithTheFramesOfTheGameAndStandsWhileFrozen) {
  EXPECT_EQ(gWorldTime, 0.0f);
  pass();  // the first frame counts 1/30 s
  pass();
  pass();
  EXPECT_NEAR(gWorldTime, 1.0f / 30.0f + 2 * 0.017f, 1e-5f);
  MAIN_HANDLER frozen{MAIN_HANDLER_FREEZE_WORLD, nullptr, nullptr, nullptr, nullptr, nullptr};
  mainPushHandler(&frozen);
  float before = gWorldTime;
  pass();
  EXPECT_EQ(gWorldTime, before);
  mainPopHandler();
  pass();
  EXPECT_NEAR(gWorldTime, before + 0.017f, 1e-5f);
}

TEST_F(WorldTime, TapDoubleTapAndChordThroughTheFrameLoop) {
  for (int i = 0; i < 30; ++i) pass();  // half a second into the level
  ASSERT_GT(gWorldTime, 0.4f);

  // A tap: pressed and released four frames later.
  key(kSdlScancodeSpace, true);
  pass();
  EXPECT_TRUE(held(kJumpButton));
  for (int i = 0; i < 3; ++i) pass();
  key(kSdlScancodeSpace, false);
  pass();
  EXPECT_TRUE(bit(gPad.tapped, kJumpButton));
  EXPECT_FALSE(bit(gPad.doubleTapped, kJumpButton));

  // A double tap: pressed again soon after.
  for (int i = 0; i < 3; ++i) pass();
  key(kSdlScancodeSpace, true);
  pass();
  EXPECT_TRUE(bit(gPad.doubleTapped, kJumpButton));
  key(kSdlScancodeSpace, false);
  for (int i = 0; i < 30; ++i) pass();

  // A press long after the last is no double tap.
  key(kSdlScancodeSpace, true);
  pass();
  EXPECT_FALSE(bit(gPad.doubleTapped, kJumpButton));
  key(kSdlScancodeSpace, false);
  for (int i = 0; i < 30; ++i) pass();

  // A chord: both buttons in one frame pass; a second one ten frames after the first does not.
  const uint64_t chord = padBit(kJumpButton) | padBit(kPunchButton);
  key(kSdlScancodeSpace, true);
  key(kSdlScancodeKp4, true);
  pass();
  EXPECT_TRUE(inputButtonsPressedTogether(&gPad, chord));
  key(kSdlScancodeSpace, false);
  key(kSdlScancodeKp4, false);
  for (int i = 0; i < 30; ++i) pass();
  key(kSdlScancodeSpace, true);
  pass();
  for (int i = 0; i < 9; ++i) pass();
  key(kSdlScancodeKp4, true);
  pass();
  EXPECT_FALSE(inputButtonsPressedTogether(&gPad, chord));
  key(kSdlScancodeSpace, false);
  key(kSdlScancodeKp4, false);
  pass();
}
