// The game window: its procedure's mouse and focus state, screenshots and the timing defaults.
#include <gtest/gtest.h>

#include <string>

#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/pcwin.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "support/calls.h"

namespace {
// Drives the game window through its messages and checks the mouse, focus and screenshot state
// that results. The fixture resets that state and creates a window before each test, then destroys
// it if it is still there and unregisters its class. Some tests call the window procedure
// directly, others post a message and pump it. The timing test needs no window.
struct Window : testing::Test {
  void SetUp() override {
    pc_reset_window_state();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    pending::clear();
  }
  void TearDown() override {
    if (gMainWindow) DestroyWindow(gMainWindow);
    UnregisterClass("RavvikVendrok", nullptr);
  }
};
}  // namespace

TEST_F(Window, MouseStateFollowsTheMessages) {
  gPresentCount = 77;
  struct Step {
    uint32_t message;
    LPARAM lParam;
    // The mask expected after each step: left is 1, right 2 and middle 4, so releasing left from 7
    // leaves 6. wParam stays 0, so the mask has to come from the messages themselves.
    uint32_t buttons;
  } steps[] = {
      {WM_LBUTTONDOWN, 0, 1}, {WM_RBUTTONDOWN, 0, 3}, {WM_MBUTTONDOWN, 0, 7},
      {WM_LBUTTONUP, 0, 6},   {WM_MBUTTONUP, 0, 2},   {WM_RBUTTONUP, 0, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(pc_window_proc(gMainWindow, s.message, 0, s.lParam), 0);
    EXPECT_EQ(pc_get_mouse_buttons(), s.buttons) << s.message;
  }
  // The two halves are unsigned: a position left of or above the window reads large.
  struct Move {
    // The low half is x and the high half y, so 0xFFFEFFFF, which is -1 and -2 as signed halves,
    // reads as 65535 and 65534.
    LPARAM lParam;
    uint32_t x, y;
  } moves[] = {{(20 << 16) | 10, 10, 20}, {LPARAM(0xFFFEFFFFu), 0xFFFF, 0xFFFE}};
  for (const Move& m : moves) {
    PostMessage(gMainWindow, WM_MOUSEMOVE, 0, m.lParam);
    pc_pump_messages();
    uint32_t x = 0, y = 0;
    pc_get_mouse_pos(&x, &y);
    EXPECT_EQ(x, m.x);
    EXPECT_EQ(y, m.y);
  }
  // A move records the present count of its moment, hence the 77 set before any message.
  EXPECT_EQ(pc_get_mouse_move_frame(), 77u);
  gPresentCount = 0;
}

TEST_F(Window, ActivationFlagFollowsTheApplication) {
  struct Step {
    WPARAM activated;
    uint8_t flag;
  } steps[] = {{0, 0}, {0, 0}, {1, 1}, {1, 1}, {0, 0}};
  // Repeated values show that the flag is set from wParam and not toggled.
  for (const Step& s : steps) {
    pc_window_proc(gMainWindow, WM_ACTIVATEAPP, s.activated, 0);
    EXPECT_EQ(gAppActive, s.flag);
  }
}

TEST_F(Window, ClosingDestroysTheWindowAndClearsTheHandle) {
  PostMessage(gMainWindow, WM_CLOSE, 0, 0);
  pc_pump_messages();
  EXPECT_EQ(gMainWindow, nullptr);
}

TEST_F(Window, PrintScreenPressesAreNumberedScreenshots) {
  uint8_t keys[256] = {};
  auto press = [&](bool down) {
    keys[0xB7] = down ? 0x80 : 0;
    // Each call is one poll; a press counts only when the key was up at the poll before.
    pc_screenshot_key(keys);
  };
  testing::internal::CaptureStderr();
  press(true);   // the first state seen is never a press
  press(true);   // held
  press(false);
  press(true);   // a new press: 001
  press(true);   // held: nothing
  press(false);
  press(true);   // 002
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Saved Screenshot: Screen001.bmp\nSaved Screenshot: Screen002.bmp\n");
  EXPECT_EQ(gScreenshotNumber, 2u);
  // A direct call needs no key press and takes the next number.
  pc_save_screenshot();
  EXPECT_EQ(gScreenshotNumber, 3u);
}

TEST(Timing, DefaultsAndNoopSets) {
  pc_set_timing_defaults();
  EXPECT_FLOAT_EQ(gFieldsPerSecond, 59.82f);
  EXPECT_EQ(gFramesPerSecond, 60);
  // This is one field's length in seconds, 1 / 59.82, not 1 / 60.
  EXPECT_FLOAT_EQ(gRealFrameTime, 0.016716817f);
  EXPECT_EQ(gRegionUS, 1);
  EXPECT_EQ(plat_noop_begin_set(3), 0);
  plat_noop_end_set(3);
}
