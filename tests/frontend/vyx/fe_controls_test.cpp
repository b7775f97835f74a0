// The PC control screens driven as the program drives them: SDL key, mouse and controller events
// taken by the window's pump, the pad update of a main-loop pass and the front end's update, with
// the settings text in memory. Captures and their swaps on the three binding screens, Escape
// during a capture, the presets, Restore Default, the camera axes and their exchange, the invert
// switches and the mouse sensitivity.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/input_fixture.h"
#include "core/inputxb.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/settings.h"
#include "core/xbinput.h"
#include "frontend/fe_setup_fixture.h"
#include "frontend/vyx/fe_controls.h"
#include "host/dinput8.h"
#include "host/win32.h"

namespace {
using fe_test::FrontEndSetupTest;
using input_test::pump;
using input_test::setDiButton;

constexpr int kReturn = kSdlScancodeReturn, kEscape = kSdlScancodeEscape;
constexpr int kSdlRight = kSdlScancodeRight, kSdlLeft = kSdlScancodeLeft, kSdlDown = kSdlScancodeDown;
// SDL mouse buttons: 1 left, 2 middle, 3 right.
constexpr int kMouseLeft = 1, kMouseMiddle = 2, kMouseRight = 3;

constexpr int32_t kPadDefaults[9] = {0, 3, 1, 2, 4, 6, 5, 7, 9};
constexpr int32_t kKeyDefaults[17] = {0x11, 0x1F, 0x1E, 0x20, 0xC8, 0xD0, 0xCB, 0xCD, 0x4B,
                                      0x48, 0x39, 0x4D, 0x47, 0x52, 0x2A, 0x9C, 0x4C};
constexpr int32_t kMouseDefaults[9] = {1, 0, 0, 0, 0, 0, 0, 2, 3};

class FeControls : public FrontEndSetupTest {
 protected:
  void SetUp() override {
    FrontEndSetupTest::SetUp();
    ini_open_memory("", 0);
    gInputMode = 2;
    gControllerType = 5;
    gDetectedControllerType = -1;
    std::copy(std::begin(kPadDefaults), std::end(kPadDefaults), gPadBindings);
    std::copy(std::begin(kKeyDefaults), std::end(kKeyDefaults), gKeyBindings);
    std::copy(std::begin(kMouseDefaults), std::end(kMouseDefaults), gMouseBindings);
    gCameraAxisLR = 1;
    gCameraAxisUD = 2;
    gControlFlags = 0;
    gMouseSensitivity = 0.30f;
    gInputCaptureActive = 0;
    gInputCaptureDevice = 0;
    gInputCaptureResult = -1;
    gStickDirectionOption = 0;
    textSelectLanguage(0);
    gActivePadPort = 4;
    // The mouse buttons reach the device layer through the window's messages.
    pc_reset_window_state();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
  }
  void TearDown() override {
    for (int k : keysDown_) dinput_test_push_key(k, false);
    pump();
    ReleaseInputDevices();
    for (int h : pads_) dinput_test_detach_controller(h);
    gInputCaptureActive = 0;
    gInputCaptureDevice = 0;
    gInputCaptureResult = -1;
    gInputMode = 1;
    ini_forget();
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    pc_reset_window_state();
    FrontEndSetupTest::TearDown();
  }
  // Attaches a virtual controller before the devices open.
  int attach(const char* name, uint32_t axes = 0) {
    const int h = dinput_test_attach_controller(name, axes, 0, false);
    EXPECT_GE(h, 0);
    pads_.push_back(h);
    return h;
  }
  // Opens the devices and the master pad as the main loop does.
  void openDevices() {
    pc_pump_messages();
    std::memset(&gPad, 0, sizeof gPad);
    PadInit(&gPad, 0, 0);
    inputDefaultButtonMap(&gPad);
  }
  // A pass of the program: the window's messages, the pad update, the front end's update.
  static void pass() {
    pc_pump_messages();
    inputUpdatePad(&gPad);
    FE_MAIN_Update();
  }
  void key(int sdl, bool down) {
    dinput_test_push_key(sdl, down);
    if (down) keysDown_.push_back(sdl);
  }
  // A key pressed for two passes and released for two.
  void tap(int sdl) {
    key(sdl, true);
    pass();
    pass();
    key(sdl, false);
    pass();
    pass();
  }
  void click(int button) {
    dinput_test_push_mouse_button(button, true);
    pass();
    pass();
    dinput_test_push_mouse_button(button, false);
    pass();
    pass();
  }
  // Shows the screen with the item current, as its way in does, and one quiet pass.
  FE_SCREEN* open(FE_SCREEN_ID id, int32_t current) {
    openDevices();
    FE_SCREEN* s = show(id);
    FE_MENU_SetCurrent(FE_SCREEN_GetMenu(s), current);
    pass();
    return s;
  }
  static FE_MENU_OPTION* item(FE_SCREEN_ID id, int32_t i) { return FE_MENU_GetOption(FE_SCREEN_GetMenu(gFeScreens[id]), i); }
  static std::string text(FE_SCREEN_ID id, int32_t i) {
    const char* t = reinterpret_cast<const char*>(FE_MENU_OPTION_CallHandler(nullptr, item(id, i), -1));
    return t ? t : "(null)";
  }
  static std::vector<int32_t> values(FE_SCREEN_ID id, int32_t first, int32_t count) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < count; ++i) v.push_back(item(id, first + i)->value);
    return v;
  }
  static std::vector<int32_t> list(const int32_t* p, int32_t n) { return std::vector<int32_t>(p, p + n); }
  static bool selectable(FE_SCREEN_ID id, int32_t i) { return item(id, i)->flags & FE_OPTION_SELECTABLE; }

  std::vector<int> keysDown_;
  std::vector<int> pads_;
};

TEST_F(FeControls, ACaptureStartsOnlyOnceAcceptIsReleasedAndTakesTheNextKeyNotAccept) {
  open(FE_SCREEN_KEYBOARD_CONTROLS, 10);  // Jump
  key(kReturn, true);
  for (int i = 0; i < 5; ++i) {
    pass();
    EXPECT_EQ(gInputCaptureActive, 0) << i;
  }
  key(kReturn, false);
  pass();
  ASSERT_EQ(gInputCaptureActive, 1);
  EXPECT_EQ(gInputCaptureDevice, 1);
  // Every other item is out of reach meanwhile.
  for (int32_t i = 0; i < 18; ++i) EXPECT_EQ(selectable(FE_SCREEN_KEYBOARD_CONTROLS, i), i == 10) << i;
  for (int i = 0; i < 5; ++i) pass();
  EXPECT_EQ(gInputCaptureActive, 1);  // the released accept was not taken
  EXPECT_EQ(gKeyBindings[10], 0x39);
  // The down arrow is taken as the key, not as a move.
  tap(kSdlDown);
  EXPECT_EQ(gInputCaptureActive, 0);
  EXPECT_EQ(gInputCaptureResult, -1);
  EXPECT_EQ(gInputCaptureDevice, 0);
  EXPECT_EQ(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_KEYBOARD_CONTROLS])->target, 10);
  // Jump takes the key Camera Down held, which takes Jump's old key.
  EXPECT_EQ(gKeyBindings[10], 0xD0);
  EXPECT_EQ(gKeyBindings[5], 0x39);
  EXPECT_EQ(text(FE_SCREEN_KEYBOARD_CONTROLS, 10), pc_get_key_name(0xD0));
  EXPECT_EQ(text(FE_SCREEN_KEYBOARD_CONTROLS, 5), pc_get_key_name(0x39));
  for (int32_t i = 0; i < 18; ++i) EXPECT_TRUE(selectable(FE_SCREEN_KEYBOARD_CONTROLS, i)) << i;
  // Kept in memory until the screen is left.
  EXPECT_EQ(ini_read_int("Keyboard", "Jump", -1), -1);
  FE_SCREEN_Leave(gFeScreens[FE_SCREEN_KEYBOARD_CONTROLS]);
  EXPECT_EQ(ini_read_int("Keyboard", "Jump", -1), 0xD0);
  EXPECT_EQ(ini_read_int("Keyboard", "CAMDOWN", -1), 0x39);
}

TEST_F(FeControls, KeyboardBindingsSwapSoEachKeyIsBoundOnce) {
  struct Case {
    int32_t item;
    int sdl;
    int32_t code;
    int32_t other;  // the item that takes the old key, -1 none
  };
  const Case cases[] = {
      {10, kSdlScancodeKp4, 0x4B, 8},   // Jump to Punch's key: Punch takes Jump's old key
      {8, kSdlScancodeW, 0x11, 0},      // Punch to Move Up's W
      {0, kSdlScancodeA + 15, 0x19, -1},  // Move Up to an unbound P
      {0, kSdlScancodeA + 15, 0x19, 0},   // the key it already has: nothing changes
  };
  open(FE_SCREEN_KEYBOARD_CONTROLS, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " code " << c.code);
    const std::vector<int32_t> before = list(gKeyBindings, 17);
    FE_MENU_SetCurrent(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_KEYBOARD_CONTROLS]), c.item);
    tap(kReturn);
    tap(c.sdl);
    std::vector<int32_t> expected = before;
    if (c.other >= 0) expected[c.other] = before[c.item];
    expected[c.item] = c.code;
    EXPECT_EQ(list(gKeyBindings, 17), expected);
    EXPECT_EQ(values(FE_SCREEN_KEYBOARD_CONTROLS, 0, 17), expected);
  }
  // Restore Default.
  FE_MENU_SetCurrent(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_KEYBOARD_CONTROLS]), 17);
  tap(kReturn);
  EXPECT_EQ(list(gKeyBindings, 17), list(kKeyDefaults, 17));
  EXPECT_EQ(values(FE_SCREEN_KEYBOARD_CONTROLS, 0, 17), list(kKeyDefaults, 17));
}

TEST_F(FeControls, EscapeDuringACaptureLeavesEveryBinding) {
  struct Case {
    FE_SCREEN_ID screen;
    int32_t item;
    int32_t items;
  };
  for (const Case& c : {Case{FE_SCREEN_KEYBOARD_CONTROLS, 3, 18}, Case{FE_SCREEN_MOUSE_CONTROLS, 4, 13},
                        Case{FE_SCREEN_CUSTOM_CONTROLS, 2, 11}}) {
    SCOPED_TRACE(c.screen);
    open(c.screen, c.item);
    tap(kReturn);
    ASSERT_EQ(gInputCaptureActive, 1);
    key(kEscape, true);
    pass();
    EXPECT_EQ(gInputCaptureActive, 1);
    key(kEscape, false);
    pass();
    EXPECT_EQ(gInputCaptureActive, 0);
    EXPECT_EQ(gInputCaptureResult, -1);
    pass();
    EXPECT_EQ(list(gKeyBindings, 17), list(kKeyDefaults, 17));
    EXPECT_EQ(list(gMouseBindings, 9), list(kMouseDefaults, 9));
    EXPECT_EQ(list(gPadBindings, 9), list(kPadDefaults, 9));
    for (int32_t i = 0; i < c.items; ++i) EXPECT_TRUE(selectable(c.screen, i)) << i;
    // The screen is still there: the Escape was the capture's.
    EXPECT_EQ(gFeScreens[c.screen]->next, nullptr);
    FE_SCREEN_Leave(gFeScreens[c.screen]);
  }
  EXPECT_EQ(ini_read_int("Controller", "Kick", -1), 3);
}

TEST_F(FeControls, MouseButtonsSwapAndTheLeaveRebuildsTheButtonMap) {
  FE_SCREEN* s = open(FE_SCREEN_MOUSE_CONTROLS, 4);  // Kick
  EXPECT_EQ(text(FE_SCREEN_MOUSE_CONTROLS, 4), "-");
  EXPECT_EQ(text(FE_SCREEN_MOUSE_CONTROLS, 3), "Left");
  EXPECT_EQ(text(FE_SCREEN_MOUSE_CONTROLS, 10), "Right");
  EXPECT_EQ(text(FE_SCREEN_MOUSE_CONTROLS, 11), "Middle");
  struct Case {
    int32_t item;
    int button;
    std::vector<int32_t> bindings;
  };
  const Case cases[] = {
      // The middle button for Kick: Camera held it and takes Kick's none.
      {4, kMouseMiddle, {1, 3, 0, 0, 0, 0, 0, 2, 0}},
      // The right button for Punch: Senses takes the left.
      {3, kMouseRight, {2, 3, 0, 0, 0, 0, 0, 1, 0}},
      // The left for Camera, which had none: Senses gives it up.
      {11, kMouseLeft, {2, 3, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    FE_MENU_SetCurrent(FE_SCREEN_GetMenu(s), c.item);
    tap(kReturn);
    ASSERT_EQ(gInputCaptureActive, 1);
    EXPECT_EQ(gInputCaptureDevice, 3);
    click(c.button);
    EXPECT_EQ(gInputCaptureActive, 0);
    EXPECT_EQ(list(gMouseBindings, 9), c.bindings);
    EXPECT_EQ(values(FE_SCREEN_MOUSE_CONTROLS, 3, 9), c.bindings);
  }
  EXPECT_EQ(text(FE_SCREEN_MOUSE_CONTROLS, 10), "-");
  FE_SCREEN_Leave(s);
  EXPECT_EQ(gMouseButtonAction[1], kActionCamera);
  EXPECT_EQ(gMouseButtonAction[2], kActionPunch);
  EXPECT_EQ(gMouseButtonAction[3], kActionKick);
  EXPECT_EQ(ini_read_int("Mouse", "Kick", -1), 3);
  EXPECT_EQ(ini_read_int("Mouse", "Senses", -1), 0);
}

TEST_F(FeControls, MouseRestoreDefaultResetsTheButtonsAndTheInvertsOnly) {
  const int32_t changed[9] = {3, 2, 1, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(changed), std::end(changed), gMouseBindings);
  gControlFlags = 0x8F;
  gMouseSensitivity = 0.50f;
  gCameraAxisLR = 3;
  open(FE_SCREEN_MOUSE_CONTROLS, 12);
  EXPECT_EQ(item(FE_SCREEN_MOUSE_CONTROLS, 1)->value, 15);
  EXPECT_EQ(item(FE_SCREEN_MOUSE_CONTROLS, 2)->value, 15);
  tap(kReturn);
  EXPECT_EQ(list(gMouseBindings, 9), list(kMouseDefaults, 9));
  EXPECT_EQ(values(FE_SCREEN_MOUSE_CONTROLS, 3, 9), list(kMouseDefaults, 9));
  EXPECT_EQ(gControlFlags, 0x83);
  EXPECT_EQ(item(FE_SCREEN_MOUSE_CONTROLS, 1)->value, 16);
  EXPECT_EQ(item(FE_SCREEN_MOUSE_CONTROLS, 2)->value, 16);
  EXPECT_FLOAT_EQ(gMouseSensitivity, 0.50f);
  EXPECT_EQ(gCameraAxisLR, 3);
}

TEST_F(FeControls, TheInvertSwitchesSetTheirOwnBits) {
  struct Case {
    FE_SCREEN_ID screen;
    int32_t item;
    int sdl;
    int32_t value;
    int32_t flags;
  };
  const Case cases[] = {
      {FE_SCREEN_CAMERA_SETUP, 0, kSdlRight, 15, 0x81}, {FE_SCREEN_CAMERA_SETUP, 0, kSdlRight, 15, 0x81},
      {FE_SCREEN_CAMERA_SETUP, 1, kSdlRight, 15, 0x83}, {FE_SCREEN_CAMERA_SETUP, 0, kSdlLeft, 16, 0x82},
      {FE_SCREEN_MOUSE_CONTROLS, 1, kSdlRight, 15, 0x86}, {FE_SCREEN_MOUSE_CONTROLS, 2, kSdlRight, 15, 0x8E},
      {FE_SCREEN_MOUSE_CONTROLS, 1, kSdlLeft, 16, 0x8A},  {FE_SCREEN_MOUSE_CONTROLS, 2, kSdlLeft, 16, 0x82},
  };
  gControlFlags = 0x80;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen << " item " << c.item);
    open(c.screen, c.item);
    tap(c.sdl);
    EXPECT_EQ(item(c.screen, c.item)->value, c.value);
    EXPECT_EQ(gControlFlags, c.flags);
    FE_SCREEN_Leave(gFeScreens[c.screen]);
    EXPECT_EQ(ini_read_int("Controller", "Flags", -1), c.flags);
  }
}

TEST_F(FeControls, TheSensitivityShowsItsNearestSliderValueAndStepsFromThere) {
  struct Shown {
    float sensitivity;
    int32_t slider;
  };
  for (const Shown& c : {Shown{0.30f, 79}, Shown{0.85f, 0}, Shown{0.15f, 100}, Shown{0.262f, 84}, Shown{0.84f, 1}}) {
    gMouseSensitivity = c.sensitivity;
    FE_SCREEN_Enter(gFeScreens[FE_SCREEN_MOUSE_CONTROLS]);
    EXPECT_EQ(item(FE_SCREEN_MOUSE_CONTROLS, 0)->value, c.slider) << c.sensitivity;
  }
  // From the default 79, right goes 84, 89, 94, 99, 100 and stays; each step is stored, and each
  // stored value shows itself on the next visit.
  gMouseSensitivity = 0.30f;
  FE_SCREEN* s = open(FE_SCREEN_MOUSE_CONTROLS, 0);
  for (int32_t expected : {84, 89, 94, 99, 100, 100}) {
    tap(kSdlRight);
    EXPECT_EQ(item(FE_SCREEN_MOUSE_CONTROLS, 0)->value, expected);
    EXPECT_FLOAT_EQ(gMouseSensitivity, (85.0f - 0.7f * float(expected)) / 100.0f);
    FE_SCREEN_Leave(s);
    FE_SCREEN_Enter(s);
    EXPECT_EQ(item(FE_SCREEN_MOUSE_CONTROLS, 0)->value, expected);
  }
  EXPECT_FLOAT_EQ(gMouseSensitivity, 0.15f);
  EXPECT_EQ(ini_read_int("Mouse", "Sensitivity", -1), 15);
  for (int i = 0; i < 25; ++i) tap(kSdlLeft);
  EXPECT_EQ(item(FE_SCREEN_MOUSE_CONTROLS, 0)->value, 0);
  EXPECT_FLOAT_EQ(gMouseSensitivity, 0.85f);
  // Scrolling past it with down held leaves it alone.
  FE_MENU_SetCurrent(FE_SCREEN_GetMenu(s), 0);
  key(kSdlDown, true);
  key(kSdlRight, true);
  pass();
  key(kSdlDown, false);
  key(kSdlRight, false);
  pass();
  EXPECT_FLOAT_EQ(gMouseSensitivity, 0.85f);
}

TEST_F(FeControls, EverySliderValueStoredShowsItselfAgain) {
  for (int32_t v = 0; v <= 100; ++v) {
    gMouseSensitivity = FE_MOUSE_SensitivityOf(v);
    EXPECT_GE(gMouseSensitivity, 0.15f - 1e-6f);
    EXPECT_LE(gMouseSensitivity, 0.85f + 1e-6f);
    FE_SCREEN_Enter(gFeScreens[FE_SCREEN_MOUSE_CONTROLS]);
    EXPECT_EQ(item(FE_SCREEN_MOUSE_CONTROLS, 0)->value, v);
  }
}

TEST_F(FeControls, PadButtonsAreCapturedSwappedAndWrittenAtOnce) {
  const int pad = attach("Plain Pad");
  FE_SCREEN* s = open(FE_SCREEN_CUSTOM_CONTROLS, 3);  // Jump
  gControllerType = 5;
  FE_SCREEN_Enter(s);
  EXPECT_EQ(FE_SCREEN_GetTitle(s), 136);
  EXPECT_EQ(values(FE_SCREEN_CUSTOM_CONTROLS, 1, 9), list(kPadDefaults, 9));
  EXPECT_EQ(text(FE_SCREEN_CUSTOM_CONTROLS, 1), "0");
  struct Case {
    int32_t item;
    int button;
    std::vector<int32_t> bindings;
  };
  const Case cases[] = {
      {3, 4, {0, 3, 4, 2, 1, 6, 5, 7, 9}},   // Jump takes Claws' button 4, Claws takes 1
      {1, 11, {11, 3, 4, 2, 1, 6, 5, 7, 9}},  // Punch to an unbound button
      {1, 11, {11, 3, 4, 2, 1, 6, 5, 7, 9}},  // the same again: nothing changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    FE_MENU_SetCurrent(FE_SCREEN_GetMenu(s), c.item);
    tap(kReturn);
    ASSERT_EQ(gInputCaptureActive, 1);
    EXPECT_EQ(gInputCaptureDevice, 2);
    setDiButton(pad, c.button, true);
    pass();
    pass();
    setDiButton(pad, c.button, false);
    pass();
    EXPECT_EQ(gInputCaptureActive, 0);
    EXPECT_EQ(list(gPadBindings, 9), c.bindings);
    EXPECT_EQ(values(FE_SCREEN_CUSTOM_CONTROLS, 1, 9), c.bindings);
    // Written as soon as it is stored.
    EXPECT_EQ(ini_read_int("Controller", "Jump", -1), c.bindings[2]);
    EXPECT_EQ(ini_read_int("Controller", "Punch", -1), c.bindings[0]);
  }
  // An unbound button shows "-".
  gPadBindings[8] = -1;
  FE_SCREEN_Enter(s);
  EXPECT_EQ(text(FE_SCREEN_CUSTOM_CONTROLS, 9), "-");
  // Restore Default.
  FE_MENU_SetCurrent(FE_SCREEN_GetMenu(s), 10);
  tap(kReturn);
  EXPECT_EQ(list(gPadBindings, 9), list(kPadDefaults, 9));
  EXPECT_EQ(values(FE_SCREEN_CUSTOM_CONTROLS, 1, 9), list(kPadDefaults, 9));
}

TEST_F(FeControls, APresetControllerShowsItsButtonsAndLocksTheActionsAndRestoreDefault) {
  const std::vector<std::vector<int32_t>> presets = {
      {3, 4, 0, 1, 5, 7, 2, 6, 8}, {1, 3, 0, 2, 4, 7, 6, 5, 12}, {3, 4, 0, 1, 5, 7, 2, 6, 8},
      {2, 3, 0, 1, 4, 7, 6, 5, 11}, {0, 3, 1, 2, 4, 6, 5, 7, 9}};
  for (int32_t type = 0; type < 5; ++type) {
    SCOPED_TRACE(type);
    gControllerType = type;
    FE_SCREEN* s = open(FE_SCREEN_CUSTOM_CONTROLS, 0);
    EXPECT_EQ(FE_SCREEN_GetTitle(s), 131 + type);
    EXPECT_EQ(values(FE_SCREEN_CUSTOM_CONTROLS, 1, 9), presets[type]);
    EXPECT_TRUE(selectable(FE_SCREEN_CUSTOM_CONTROLS, 0));
    for (int32_t i = 1; i <= 10; ++i) EXPECT_FALSE(selectable(FE_SCREEN_CUSTOM_CONTROLS, i)) << i;
    // Down finds nothing else to go to; the custom bindings stay as they were.
    tap(kSdlDown);
    EXPECT_EQ(FE_SCREEN_GetMenu(s)->target, 0);
    EXPECT_EQ(list(gPadBindings, 9), list(kPadDefaults, 9));
  }
  // Back to the custom controller: the actions open again with the custom bindings.
  gControllerType = 5;
  FE_SCREEN_Enter(gFeScreens[FE_SCREEN_CUSTOM_CONTROLS]);
  for (int32_t i = 1; i <= 10; ++i) EXPECT_TRUE(selectable(FE_SCREEN_CUSTOM_CONTROLS, i)) << i;
  EXPECT_EQ(values(FE_SCREEN_CUSTOM_CONTROLS, 1, 9), list(kPadDefaults, 9));
}

TEST_F(FeControls, TheCameraAxesNeverShareAnAxisAndAreWrittenAtOnce) {
  const int pad = attach("Plain Pad");
  openDevices();
  ASSERT_NE(xbinputState().secondStickAxes, 0);
  FE_SCREEN* s = open(FE_SCREEN_CAMERA_SETUP, 2);
  EXPECT_EQ(FE_MENU_GetCurrent(FE_SCREEN_GetMenu(s)), 2);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 2)->value, 1);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 3)->value, 2);
  EXPECT_TRUE(selectable(FE_SCREEN_CAMERA_SETUP, 2));
  EXPECT_TRUE(selectable(FE_SCREEN_CAMERA_SETUP, 3));
  for (int32_t i = 4; i <= 6; ++i) EXPECT_FALSE(selectable(FE_SCREEN_CAMERA_SETUP, i)) << i;
  // Left/right onto up/down's axis: the two exchange, and the file has both at once.
  tap(kSdlRight);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 2)->value, 2);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 3)->value, 1);
  EXPECT_EQ(gCameraAxisLR, 2);
  EXPECT_EQ(gCameraAxisUD, 1);
  EXPECT_EQ(ini_read_int("Controller", "CAMLR", -1), 2);
  EXPECT_EQ(ini_read_int("Controller", "CAMUD", -1), 1);
  // At the bottom of the range left does nothing.
  tap(kSdlLeft);
  tap(kSdlLeft);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 2)->value, 1);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 3)->value, 2);
  // The test line follows the right stick while an axis item is current.
  dinput_test_set_axis(pad, input_test::kAxRightX, 32767);
  pass();
  pass();
  EXPECT_NE(gPad.rightX, 0);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 5)->value, gPad.rightX);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 6)->value, gPad.rightY);
  dinput_test_set_axis(pad, input_test::kAxRightX, 0);
}

TEST_F(FeControls, WithoutExtraAxesOrWithAPresetTheAxisItemsStayShut) {
  gCameraAxisLR = 3;
  gCameraAxisUD = 4;
  open(FE_SCREEN_CAMERA_SETUP, 0);
  ASSERT_EQ(xbinputState().secondStickAxes, 0);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 2)->value, 3);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 3)->value, 4);
  EXPECT_FALSE(selectable(FE_SCREEN_CAMERA_SETUP, 2));
  EXPECT_FALSE(selectable(FE_SCREEN_CAMERA_SETUP, 3));
  tap(kSdlDown);
  EXPECT_EQ(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_CAMERA_SETUP])->target, 1);
  FE_MENU_SetCurrent(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_CAMERA_SETUP]), 1);
  tap(kSdlDown);
  EXPECT_EQ(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_CAMERA_SETUP])->target, 0);
  EXPECT_EQ(gCameraAxisLR, 3);
  EXPECT_EQ(gCameraAxisUD, 4);
  gControllerType = 1;
  FE_SCREEN_Enter(gFeScreens[FE_SCREEN_CAMERA_SETUP]);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 2)->value, 0);
  EXPECT_EQ(item(FE_SCREEN_CAMERA_SETUP, 3)->value, 0);
  EXPECT_FALSE(selectable(FE_SCREEN_CAMERA_SETUP, 2));
  EXPECT_EQ(gCameraAxisLR, 3);
}

TEST_F(FeControls, CaptionScalesFollowTheLanguage) {
  struct Case {
    FE_SCREEN_ID screen;
    int32_t item;
    int32_t scales[5];
  };
  const Case cases[] = {
      {FE_SCREEN_CAMERA_SETUP, 0, {75, 60, 75, 60, 60}}, {FE_SCREEN_CAMERA_SETUP, 4, {75, 60, 75, 60, 60}},
      {FE_SCREEN_CAMERA_SETUP, 2, {75, 75, 75, 60, 60}}, {FE_SCREEN_KEYBOARD_CONTROLS, 9, {75, 75, 60, 60, 75}},
  };
  for (const Case& c : cases)
    for (int32_t language = 0; language < 5; ++language) {
      textSelectLanguage(language);
      EXPECT_EQ(FE_MENU_OPTION_CallHandler(nullptr, item(c.screen, c.item), -2), c.scales[language])
          << c.screen << " " << c.item << " " << language;
    }
  textSelectLanguage(0);
}
}  // namespace
