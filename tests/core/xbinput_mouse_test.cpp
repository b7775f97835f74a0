// The device layer's use of the window's mouse state: buttons by binding in game mode, the
// menu click, look mode's cursor against the window centre, and mouse capture.
#include <gtest/gtest.h>

#include "core/platform/vyx/pcwin.h"
#include "input_fixture.h"

namespace {
using namespace input_test;

class WindowMouse : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    pc_reset_window_state();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
  }
  void TearDown() override {
    InputTest::TearDown();
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    pc_reset_window_state();
  }
  // SDL's button numbers: 1 left, 2 middle, 3 right.
  static void button(int sdlButton, bool down) { dinput_test_push_mouse_button(sdlButton, down); }
  INPUT_DEVICE_STATE pollPumped() {
    pc_pump_messages();
    INPUT_DEVICE_STATE s;
    PollInputDevices(&s);
    return s;
  }
};

int slotAt255(const INPUT_DEVICE_STATE& s) {
  for (int i = 0; i < 8; ++i)
    if (s.analog[i] == 255) return i;
  return -1;
}

// Each window button applies the action its binding gives; an unbound button does nothing.
TEST_F(WindowMouse, GameModeButtonsByBinding) {
  struct Case {
    const char* label;
    int32_t bindings[9];  // Punch .. Camera: 0 none, 1 left, 2 right, 3 middle
    int sdlButton;
    int slot;
    bool camera;
  } cases[] = {
      {"default left is Punch", {1, 0, 0, 0, 0, 0, 0, 2, 3}, 1, kSlotPunch, false},
      {"default right is Senses", {1, 0, 0, 0, 0, 0, 0, 2, 3}, 3, kSlotSenses, false},
      {"default middle is the camera", {1, 0, 0, 0, 0, 0, 0, 2, 3}, 2, -1, true},
      {"Kick on the middle button", {1, 3, 0, 0, 0, 0, 0, 2, 0}, 2, kSlotKick, false},
      {"middle unbound does nothing", {1, 0, 0, 0, 0, 0, 0, 2, 0}, 2, -1, false},
      {"left unbound does nothing", {0, 0, 0, 0, 0, 0, 0, 2, 3}, 1, -1, false},
      {"Jump on the right button", {1, 0, 2, 0, 0, 0, 0, 0, 3}, 3, kSlotJump, false},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    inputBuildMouseButtonActions(c.bindings);
    button(c.sdlButton, true);
    INPUT_DEVICE_STATE s = pollPumped();
    EXPECT_EQ(slotAt255(s), c.slot);
    EXPECT_EQ((s.buttons & kDevCamera) != 0, c.camera);
    button(c.sdlButton, false);
    s = pollPumped();
    EXPECT_EQ(slotAt255(s), -1);
  }
}

TEST_F(WindowMouse, MenuClickAcceptsOnlyWhileEnabled) {
  open();
  gInputMode = 2;
  button(1, true);
  INPUT_DEVICE_STATE s = pollPumped();
  EXPECT_EQ(slotAt255(s), -1);
  EXPECT_EQ(gMenuMouseClicked, 0);
  gMenuClickEnabled = 1;
  s = pollPumped();
  EXPECT_EQ(slotAt255(s), kSlotJump);
  EXPECT_EQ(gMenuMouseClicked, 1);
  button(1, false);
  button(3, true);
  s = pollPumped();
  EXPECT_EQ(slotAt255(s), kSlotAction);
  EXPECT_EQ(gMenuClickEnabled, 0);
}

// Look mode: the cursor against the window centre drives the right stick; positions outside
// the window are clamped to its edges.
TEST_F(WindowMouse, LookModeCursorAgainstTheCentre) {
  open();  // the display is 640 x 480: centre 320, 240
  gWorldFlags = 4u << 16;
  struct Case {
    int x, y;
    int8_t rx, ry;
  } cases[] = {
      {320, 240, 0, 0},      {640, 240, 127, 0},   {0, 0, -127, -127}, {480, 120, 63, -63},
      {700, 900, 127, 127},  {-50, -20, -127, -127}, {319, 480, 0, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    ++gPresentCount;  // a new frame: the move below lands in it
    dinput_test_push_mouse_motion(c.x, c.y, 0, 0);
    INPUT_DEVICE_STATE s = pollPumped();
    EXPECT_EQ(s.rightX, c.rx);
    EXPECT_EQ(s.rightY, c.ry);
  }
  // A frame without movement leaves the right stick alone.
  ++gPresentCount;
  INPUT_DEVICE_STATE s = pollPumped();
  EXPECT_EQ(s.rightX, 0);
  EXPECT_EQ(s.rightY, 0);
  // Buttons: left Senses, right Crouch.
  button(1, true);
  EXPECT_EQ(slotAt255(pollPumped()), kSlotSenses);
  button(1, false);
  button(3, true);
  EXPECT_EQ(slotAt255(pollPumped()), kSlotCrouch);
}

TEST_F(WindowMouse, LookModeWithoutADisplaySizeGivesNoCameraInput) {
  gScreenWidthPixels = 0;
  gScreenHeightPixels = 0;
  open();
  gWorldFlags = 4u << 16;
  ++gPresentCount;
  dinput_test_push_mouse_motion(100, 100, 0, 0);
  INPUT_DEVICE_STATE s = pollPumped();
  EXPECT_EQ(s.rightX, 0);
  EXPECT_EQ(s.rightY, 0);
}

TEST_F(WindowMouse, MouseCaptureReturnsTheButtonNumber) {
  open();
  gInputCaptureActive = 1;
  gInputCaptureDevice = 3;
  struct Case {
    int sdlButton;
    int32_t result;
  } cases[] = {{1, 1}, {3, 2}, {2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sdlButton);
    gInputCaptureResult = -1;
    button(c.sdlButton, true);
    pollPumped();
    EXPECT_EQ(gInputCaptureResult, -1);
    button(c.sdlButton, false);
    pollPumped();
    EXPECT_EQ(gInputCaptureResult, c.result);
  }
}
}  // namespace
