// The direction auto-repeat, the fonts, the colour words, the menu sounds and the mouse
// position on the virtual screen.
#include <gtest/gtest.h>

#include <vector>

#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "fe_fixture.h"
#include "host/win32.h"

namespace {
using fe_test::FrontEndTest;

// Drives the front end's direction repeat, print state, sounds and mouse scaling through the
// global variables they share. The repeat tests go through fired(), which simulates frames by
// writing the pad words and frame time, and collects the frame numbers at which the direction
// fired. The remaining tests set a global or send a window message, make the call and read the
// result back. TearDown clears the pad and window state, since both outlive a test.
class FeMain : public FrontEndTest {
 protected:
  void TearDown() override {
    gPadHeld = gPadPrev = 0;
    pc_reset_window_state();
    FrontEndTest::TearDown();
  }
  // Holds the button for the given frames (a menu's frame: the question, then the timers), and
  // answers the frames at which the direction fired.
  static std::vector<int> fired(uint64_t button, float frameTime, int frames) {
    std::vector<int> at;
    gFrameTime = frameTime;
    for (int f = 0; f < frames; ++f) {
      // Last frame's word must be saved before the new one is written: with the pad released
      // beforehand, only frame 0 is then a new press, and later hits come from the timers.
      gPadPrev = gPadHeld;
      gPadHeld = button;
      if (FE_MAIN_DirectionPressed(button)) at.push_back(f);
      FE_MAIN_UpdateDirectionTimers();
    }
    return at;
  }
};

TEST_F(FeMain, DirectionsRepeatAfterTheirFirstDelayAtTheirIntervals) {
  struct Case {
    uint64_t button;
    float interval;
  };
  const Case cases[] = {{0x200, 0.25f}, {0x400, 0.25f}, {0x800, 0.1f}, {0x1000, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    gPadHeld = gPadPrev = 0;
    // An update with the pad released zeroes the held time, so the next button starts from a new
    // press.
    FE_MAIN_UpdateDirectionTimers();
    const float dt = 0.01f;
    const std::vector<int> at = fired(c.button, dt, 150);
    ASSERT_GE(at.size(), 3u);
    EXPECT_EQ(at[0], 0);  // the new press
    EXPECT_GE(at[1] * dt, 0.7f - 1e-4f);  // then once the held time passes 0.7 s
    // A hit can only fall on a frame, hence up to two frames of lateness; the 1e-4 above absorbs
    // float rounding.
    EXPECT_LE(at[1] * dt, 0.7f + 2 * dt);
    for (size_t i = 2; i < at.size(); ++i) {
      EXPECT_GE((at[i] - at[i - 1]) * dt, c.interval - 1e-4f);
      EXPECT_LE((at[i] - at[i - 1]) * dt, c.interval + 2 * dt);
    }
  }
}

TEST_F(FeMain, AFrozenWorldStillRepeatsAtTwoHundredthsAFrame) {
  const std::vector<int> at = fired(0x400, 0.0f, 60);
  ASSERT_GE(at.size(), 3u);
  EXPECT_EQ(at[0], 0);
  // Frame 35 is asked after 35 updates, which add up to 0.70, so rounding decides between it and
  // frame 36.
  EXPECT_TRUE(at[1] == 35 || at[1] == 36) << at[1];  // 0.7 s in steps of 0.02
  EXPECT_EQ(at[2] - at[1], 13);                        // 0.26 s is the first step past 0.25
}

TEST_F(FeMain, ReleasingStartsAgainAndOtherButtonsNeverFire) {
  // 30 frames of 0.05 s make 1.5 s, well past the 0.7 s delay, so the timer is already repeating.
  fired(0x800, 0.05f, 30);
  EXPECT_EQ(gFeDirectionTimers[0].repeating, 1);
  gPadPrev = gPadHeld;
  gPadHeld = 0;
  FE_MAIN_UpdateDirectionTimers();
  EXPECT_EQ(gFeDirectionTimers[0].held, 0.0f);
  EXPECT_EQ(gFeDirectionTimers[0].repeating, 0);
  gPadHeld = 0x4000000;
  EXPECT_FALSE(FE_MAIN_DirectionPressed(0x4000000));
  EXPECT_FALSE(FE_MAIN_DirectionPressed(0x600));
}

TEST_F(FeMain, MenuAndTitleFontsAndTheColourWords) {
  // Zeroed first so that the value checked below must come from the call.
  gFeMenuTextColour = 0;
  FE_MAIN_SetColours();
  EXPECT_EQ(gFeMenuTextColour, 0x80808080u);
  EXPECT_EQ(gFeTitleColour, 0x70808080u);
  EXPECT_EQ(gFeGradientBottomColour, 0x20808080u);
  EXPECT_EQ(gFeGradientTopColour, 0x60808080u);
  FE_MAIN_SetTitleFont(0x11223344u);
  EXPECT_EQ(gPrintState.font, 597u);
  // The lowest byte of the colour word lands in colour[0] and the highest in colour[3].
  EXPECT_EQ(gPrintState.colour[0], 0x44);
  EXPECT_EQ(gPrintState.colour[3], 0x11);
  FE_MAIN_SetMenuFont(gFeMenuTextColour);
  EXPECT_EQ(gPrintState.font, 461u);
  EXPECT_FLOAT_EQ(gPrintState.xPrintScale, 0.7f);
  EXPECT_FLOAT_EQ(gPrintState.yPrintScale, 0.75f);
}

TEST_F(FeMain, CursorSoundPlaysItsGlobalScript) {
  EXPECT_NE(FE_MAIN_PlaySound(FE_SOUND_CURSOR), 0u);
  const auto sounds = globalSounds();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0], sndscript_find("new_cycle2"));
  EXPECT_STREQ(FE_MAIN_SoundName(FE_SOUND_SELECT), "new_select2");
  EXPECT_STREQ(FE_MAIN_SoundName(FE_SOUND_BACK), "new_cancel2");
}

TEST_F(FeMain, MousePositionIsScaledToTheVirtualScreenAndKeptWhileMinimised) {
  gScreenWidthPixels = 1024;
  gScreenHeightPixels = 896;
  // The message packs x in the low 16 bits and y in the high 16; y gives 201 x 448 / 896 = 100.5,
  // truncated to 100.
  pc_window_proc(nullptr, WM_MOUSEMOVE, 0, LPARAM(101 | 201 << 16));
  int32_t x = -1, y = -1;
  FE_MAIN_GetMousePosition(&x, &y);
  EXPECT_EQ(x, 50);  // 101 x 512 / 1024, truncated
  EXPECT_EQ(y, 100);
  // A width of 0 gives no scale to divide by, so the move to 7, 9 must not show in x and y.
  gScreenWidthPixels = 0;  // a minimised window
  pc_window_proc(nullptr, WM_MOUSEMOVE, 0, LPARAM(7 | 9 << 16));
  FE_MAIN_GetMousePosition(&x, &y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 100);
}
}  // namespace
