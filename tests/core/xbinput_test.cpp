// The device layer through SDL: keyboard bindings by mode, controller types, axes and their
// calibration, the mouse, capture, rumble, hot-plug and the set-up failure path.
#include "core/xbinput.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform/vyx/pcwin.h"
#include "input_fixture.h"

namespace {
using namespace input_test;

struct Expect {
  uint8_t buttons = 0;
  int slot = -1;  // the one slot at 255, -1 none
  int8_t rightX = 0, rightY = 0;
};

void expectRecord(const INPUT_DEVICE_STATE& s, const Expect& e) {
  EXPECT_EQ(s.buttons, e.buttons);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.analog[i], i == e.slot ? 255 : 0) << "slot " << i;
  EXPECT_EQ(s.rightX, e.rightX);
  EXPECT_EQ(s.rightY, e.rightY);
}

class DeviceLayer : public InputTest {};

// Each bound key alone, in the three modes; the table holds what the record must show.
TEST_F(DeviceLayer, KeysByInputMode) {
  struct Case {
    const char* label;
    int mode;
    int sdl;
    Expect e;
    bool stampsCamera;
  } cases[] = {
      {"game W up", 1, kSdlScancodeW, {kDevUp}, false},
      {"game A left", 1, kSdlScancodeA, {kDevLeft}, false},
      {"game space Jump", 1, kSdlScancodeSpace, {0, kSlotJump}, false},
      {"game num 4 Punch", 1, kSdlScancodeKp4, {0, kSlotPunch}, false},
      {"game num 8 Kick", 1, kSdlScancodeKp8, {0, kSlotKick}, false},
      {"game left shift Stealth", 1, kSdlScancodeLShift, {0, kSlotStealth}, false},
      {"game num 5 camera", 1, kSdlScancodeKp5, {kDevCamera}, false},
      {"game Escape start", 1, kSdlScancodeEscape, {kDevStart}, false},
      {"game grave back", 1, kSdlScancodeGrave, {kDevBack}, false},
      {"game cursor up", 1, kSdlScancodeUp, {0, -1, 0, 110}, true},
      {"game cursor down", 1, kSdlScancodeDown, {0, -1, 0, -110}, true},
      {"game cursor left", 1, kSdlScancodeLeft, {0, -1, -110, 0}, true},
      {"game cursor right", 1, kSdlScancodeRight, {0, -1, 110, 0}, true},
      {"game Return nothing", 1, kSdlScancodeReturn, {}, false},
      {"menu cursor up", 2, kSdlScancodeUp, {kDevUp, -1, 0, 110}, false},
      {"menu cursor left", 2, kSdlScancodeLeft, {kDevLeft, -1, -110, 0}, false},
      {"menu W nothing", 2, kSdlScancodeW, {}, false},
      {"menu Return Jump", 2, kSdlScancodeReturn, {0, kSlotJump}, false},
      {"menu Escape Action", 2, kSdlScancodeEscape, {0, kSlotAction}, false},
      {"menu num 4 Punch", 2, kSdlScancodeKp4, {0, kSlotPunch}, false},
      {"menu num 5 camera", 2, kSdlScancodeKp5, {kDevCamera}, false},
      {"menu left shift Stealth", 2, kSdlScancodeLShift, {0, kSlotStealth}, false},
      {"movie space nothing", 3, kSdlScancodeSpace, {}, false},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gInputMode = c.mode;
    gLastCameraInputFrame = 0;
    key(c.sdl, true);
    expectRecord(poll(), c.e);
    EXPECT_EQ(gLastCameraInputFrame, c.stampsCamera ? gPresentCount : 0u);
    key(c.sdl, false);
    expectRecord(poll(), {});
  }
  // Every successful keyboard read is shown to the screenshot key: a new Print Screen press
  // between two reads saves the next screenshot.
  pc_reset_window_state();
  poll();
  key(70, true);  // SDL's Print Screen scancode
  testing::internal::CaptureStderr();
  poll();
  std::string said = testing::internal::GetCapturedStderr();
  key(70, false);
  poll();
  EXPECT_EQ(gScreenshotNumber, 1u);
  EXPECT_NE(said.find("Saved Screenshot: Screen001.bmp"), std::string::npos);
}

TEST_F(DeviceLayer, RebindingAKeyMovesItsAction) {
  open();
  gKeyBindings[10] = 0x1C;  // Jump on Return
  key(kSdlScancodeReturn, true);
  expectRecord(poll(), {0, kSlotJump});
  key(kSdlScancodeReturn, false);
  gKeyBindings[10] = 300;  // a code outside the table binds nothing
  key(kSdlScancodeSpace, true);
  expectRecord(poll(), {});
}

TEST_F(DeviceLayer, MenuKeyHookSeesTheKeyState) {
  static int calls;
  static uint8_t seen;
  calls = 0;
  gMenuKeyHook = [](const uint8_t* keys) {
    ++calls;
    seen = keys[0x11];
  };
  open();
  gInputMode = 2;
  key(kSdlScancodeW, true);
  poll();
  EXPECT_EQ(calls, 0);  // not active yet
  gMenuKeyHookActive = 1;
  poll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, 0x80);
  gInputMode = 1;
  poll();
  EXPECT_EQ(calls, 1);  // game mode never calls it
}

TEST_F(DeviceLayer, MovieEscapeGivesJumpOnRelease) {
  open();
  gInputMode = 3;
  key(kSdlScancodeEscape, true);
  expectRecord(poll(), {});
  expectRecord(poll(), {});
  key(kSdlScancodeEscape, false);
  expectRecord(poll(), {0, kSlotJump});
  expectRecord(poll(), {});
}

// The action each controller button gives, by controller type (button numbers as the device
// counts them; -1: the type has no such button).
TEST_F(DeviceLayer, ControllerTypeByAction) {
  struct Row {
    int type;
    int button[9];  // Punch, Kick, Jump, Action, Claws, Crouch, Stealth, Senses, Camera
    int start;
  } rows[] = {
      {0, {3, 4, 0, 1, 5, 7, 2, 6, 8}, -1},
      {1, {1, 3, 0, 2, 4, 7, 6, 5, 12}, 8},
      {2, {3, 4, 0, 1, 5, 7, 2, 6, 8}, -1},
      {3, {2, 3, 0, 1, 4, 7, 6, 5, 11}, 8},
      {4, {0, 3, 1, 2, 4, 6, 5, 7, 9}, 8},
      {5, {10, 11, 0, 3, 2, 5, 4, 1, 9}, -1},
  };
  const int slotOf[8] = {kSlotPunch, kSlotKick, kSlotJump, kSlotAction, kSlotClaws, kSlotCrouch, kSlotStealth, kSlotSenses};
  int pad = attach("Plain Pad");
  open();
  for (const Row& r : rows) {
    gControllerType = r.type;
    if (r.type == 5) std::memcpy(gPadBindings, r.button, sizeof r.button);
    for (int action = 0; action < 9; ++action) {
      SCOPED_TRACE(testing::Message() << "type " << r.type << " action " << action);
      setDiButton(pad, r.button[action], true);
      expectRecord(poll(), action == 8 ? Expect{kDevCamera} : Expect{0, slotOf[action]});
      setDiButton(pad, r.button[action], false);
    }
    if (r.start >= 0) {
      setDiButton(pad, r.start, true);
      expectRecord(poll(), {kDevStart});
      setDiButton(pad, r.start, false);
    }
    expectRecord(poll(), {});
  }
  // A generic binding outside the 32 buttons binds nothing.
  gControllerType = 5;
  gPadBindings[2] = 40;
  setDiButton(pad, 0, true);
  expectRecord(poll(), {});
}

TEST_F(DeviceLayer, LeftStickCalibrationDeadZoneAndLimits) {
  int pad = attach("Plain Pad");
  open();
  const AXIS_CALIBRATION& x = xbinputState().axis[0];
  EXPECT_TRUE(x.present);
  EXPECT_EQ(x.mid, 32767);
  EXPECT_EQ(x.deadZone, 13107);  // a dead zone of 0 becomes 20 % of the range
  struct Case {
    int16_t sdl;  // raw axis = sdl + 32768
    int8_t x;
  } cases[] = {
      {0, 0}, {-1, 0}, {13105, 0}, {13106, 50}, {-13107, 0}, {-13108, -53}, {32767, 127}, {-32768, -127}, {16384, 63}, {-16384, -65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sdl);
    dinput_test_set_axis(pad, kAxLeftX, c.sdl);
    dinput_test_set_axis(pad, kAxLeftY, c.sdl);
    INPUT_DEVICE_STATE s = poll();
    EXPECT_EQ(s.leftX, c.x);
    EXPECT_EQ(s.leftY, int8_t(-c.x));  // y is up
  }
}

TEST_F(DeviceLayer, SmallBandOnTheLeftStickOnlyWithASmallDeadZone) {
  int pad = attach("Gravis Eliminator AfterShock", 0);
  dinput_test_set_dead_zone(pad, 100);
  open();
  ASSERT_EQ(gControllerType, 4);  // camera on Rz and Z
  EXPECT_EQ(xbinputState().axis[0].deadZone, 100);
  // Raw 33792 maps to 132 - 129 = 3: inside the band on the left stick, kept on the camera.
  dinput_test_set_axis(pad, kAxLeftX, 33792 - 32768);
  dinput_test_set_axis(pad, kAxRightX, 33792 - 32768);  // Rz: camera horizontal
  INPUT_DEVICE_STATE s = poll();
  EXPECT_EQ(s.leftX, 0);
  EXPECT_EQ(s.rightX, 3);
}

// Which candidate camera axes make the second stick, by the axes the device has.
TEST_F(DeviceLayer, SecondStickNeedsTwoCandidateAxes) {
  struct Case {
    const char* name;
    uint32_t axes;
    uint8_t mask;
  } cases[] = {
      {"Full Pad", 0, 0xF},
      {"Stick Pad", kSticksOnly, 0x3},
      {"One Axis Pad", 0x7, 0},
      {"Odd Pad", 0x1 | 0x2 | 0x4 | 0x10, 0x5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pad = attach(c.name, c.axes);
    open();
    EXPECT_EQ(xbinputState().secondStickAxes, c.mask);
    EXPECT_STREQ(xbinputState().controllerName, c.name);
    ReleaseInputDevices();
    detach(pad);
  }
}

// The controller's product name goes to model recognition when it is opened: a name no model
// matches makes the type generic, with its camera axes from the CAMLR and CAMUD settings.
TEST_F(DeviceLayer, ProductNameGoesToModelRecognition) {
  struct Case {
    int typeBefore;
    int typeAfter;
  } cases[] = {{0, 5}, {3, 5}, {5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeBefore);
    int pad = attach("Plain Pad");
    gControllerType = c.typeBefore;
    open();
    EXPECT_EQ(gControllerType, c.typeAfter);
    EXPECT_EQ(gJoystickModel, -1);
    EXPECT_EQ(xbinputState().axis[2].offset, DIJOFS_Z);  // CAMLR 1
    EXPECT_EQ(xbinputState().axis[3].offset, DIJOFS_RZ);  // CAMUD 2
    ReleaseInputDevices();
    detach(pad);
  }
}

TEST_F(DeviceLayer, CameraAxesByTypeWithInversion) {
  int pad = attach("4 axis 13 button gamepad with hat switch");
  open();
  ASSERT_EQ(gControllerType, 3);  // horizontal Rz, vertical Z: the right stick's x and y
  struct Case {
    int flags;
    int16_t rz, z;
    int8_t x, y;
  } cases[] = {
      {0, 32767, 0, 127, 0},      {0, -32768, 0, -127, 0},     {0, 0, 32767, 0, -127},
      {0, 0, -32768, 0, 127},     {1, 32767, 0, -127, 0},      {2, 0, 32767, 0, 127},
      {3, -32768, -32768, 127, -127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " rz " << c.rz << " z " << c.z);
    gControlFlags = c.flags;
    gLastCameraInputFrame = 0;
    dinput_test_set_axis(pad, kAxRightX, c.rz);
    dinput_test_set_axis(pad, kAxRightY, c.z);
    INPUT_DEVICE_STATE s = poll();
    EXPECT_EQ(s.rightX, c.x);
    EXPECT_EQ(s.rightY, c.y);
    EXPECT_EQ(gLastCameraInputFrame, gPresentCount);
  }
}

// Every controller type with camera axes reads them from the right stick: the pad models of
// types 1 to 4 by their product names, any other controller as type 5 with the default camera
// settings (CAMLR Z, CAMUD Rz). At rest, and with both triggers pulled, the camera is centred
// and gives no camera input.
TEST_F(DeviceLayer, CameraReadsTheRightStickForEveryControllerType) {
  struct Row {
    const char* name;
    int type;
  } rows[] = {
      {"FireStorm(TM) Dual Power", 1},
      {"WingMan RumblePad", 2},
      {"4 axis 13 button gamepad with hat switch", 3},
      {"Gravis Eliminator AfterShock", 4},
      {"Plain Pad", 5},
  };
  struct Move {
    const char* label;
    int16_t rx, ry;
    bool triggers;
    int8_t x, y;
  } moves[] = {
      {"rest", 0, 0, false, 0, 0},
      {"triggers pulled", 0, 0, true, 0, 0},
      {"right", 32767, 0, false, 127, 0},
      {"left", -32768, 0, false, -127, 0},
      {"up", 0, -32768, false, 0, 127},
      {"down", 0, 32767, false, 0, -127},
      {"up right, triggers pulled", 32767, -32768, true, 127, 127},
      {"half left", -16384, 0, false, -65, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int pad = attach(r.name);
    open();
    ASSERT_EQ(gControllerType, r.type);
    EXPECT_NE(xbinputState().secondStickAxes, 0);
    for (const Move& m : moves) {
      SCOPED_TRACE(m.label);
      dinput_test_set_axis(pad, kAxRightX, m.rx);
      dinput_test_set_axis(pad, kAxRightY, m.ry);
      dinput_test_set_axis(pad, kAxTriggerL, m.triggers ? 32767 : 0);
      dinput_test_set_axis(pad, kAxTriggerR, m.triggers ? 32767 : 0);
      gLastCameraInputFrame = 0;
      INPUT_DEVICE_STATE s = poll();
      EXPECT_EQ(s.rightX, m.x);
      EXPECT_EQ(s.rightY, m.y);
      EXPECT_EQ(gLastCameraInputFrame, m.x || m.y ? gPresentCount : 0u);
    }
    ReleaseInputDevices();
    detach(pad);
  }
}

// A type whose camera axes the device lacks leaves the right stick to the mouse and keys.
TEST_F(DeviceLayer, MissingCameraAxesLeaveTheRightStickAtRest) {
  struct Case {
    const char* name;
    uint32_t axes;
    int type;
    bool horizontalWorks;
  } cases[] = {
      {"Left And Z", 0x7, 1, false},  // mask 0: nothing calibrated
      {"Left And Z", 0x7, 4, false},
      {"Sticks Only", kSticksOnly, 1, true},  // Rz there, slider 0 missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " type " << c.type);
    int pad = attach(c.name, c.axes);
    open();
    useType(c.type);
    INPUT_DEVICE_STATE s = poll();
    EXPECT_EQ(s.rightX, 0);
    EXPECT_EQ(s.rightY, 0);
    key(kSdlScancodeUp, true);  // the camera keys still work
    s = poll();
    EXPECT_EQ(s.rightY, 110);
    key(kSdlScancodeUp, false);
    dinput_test_set_axis(pad, kAxRightY, 32767);
    s = poll();
    EXPECT_EQ(s.rightX, c.horizontalWorks ? 127 : 0);
    EXPECT_EQ(s.rightY, 0);
    ReleaseInputDevices();
    detach(pad);
  }
}

// A generic controller's camera settings move past axes the device lacks.
TEST_F(DeviceLayer, GenericCameraSettingsSkipAbsentAxes) {
  struct Case {
    const char* label;
    uint32_t axes;
    int lr, ud;
    int wantLr, wantUd;
    uint32_t offH, offV;
  } cases[] = {
      {"present as set", 0, 1, 2, 1, 2, DIJOFS_Z, DIJOFS_RZ},
      {"slider 0 absent", kSticksOnly, 3, 2, 1, 2, DIJOFS_Z, DIJOFS_RZ},
      {"both sliders absent, skip the other", kSticksOnly, 4, 1, 2, 1, DIJOFS_RZ, DIJOFS_Z},
      {"vertical moves on", kSticksOnly, 2, 4, 2, 1, DIJOFS_RZ, DIJOFS_Z},
      {"triggers", 0x3 | 0x10 | 0x20, 1, 2, 3, 4, DIJOFS_SLIDER0, DIJOFS_SLIDER1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int pad = attach("Generic Pad", c.axes);
    gControllerType = 5;
    gCameraAxisLR = c.lr;
    gCameraAxisUD = c.ud;
    open();
    EXPECT_EQ(gCameraAxisLR, c.wantLr);
    EXPECT_EQ(gCameraAxisUD, c.wantUd);
    EXPECT_EQ(xbinputState().axis[2].offset, c.offH);
    EXPECT_EQ(xbinputState().axis[3].offset, c.offV);
    EXPECT_TRUE(xbinputState().axis[2].present && xbinputState().axis[3].present);
    ReleaseInputDevices();
    detach(pad);
  }
}

TEST_F(DeviceLayer, LookModeTypeZeroStickAimsAndFaceButtonsSteer) {
  int pad = attach("Plain Pad");
  open();
  useType(0);
  gWorldFlags = 4u << 16;
  dinput_test_set_axis(pad, kAxLeftX, 32767);
  INPUT_DEVICE_STATE s = poll();
  EXPECT_EQ(s.leftX, 0);
  EXPECT_EQ(s.rightX, 127);
  EXPECT_EQ(gLastCameraInputFrame, gPresentCount);
  dinput_test_set_axis(pad, kAxLeftX, 0);
  struct Case {
    int button;
    Expect e;
  } cases[] = {
      {0, {kDevDown}}, {4, {kDevUp}}, {1, {kDevRight}}, {3, {kDevLeft}}, {5, {0, kSlotClaws}}, {8, {kDevCamera}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    setDiButton(pad, c.button, true);
    expectRecord(poll(), c.e);
    setDiButton(pad, c.button, false);
  }
  // In menu mode look mode changes nothing for the controller.
  gInputMode = 2;
  setDiButton(pad, 0, true);
  expectRecord(poll(), {0, kSlotJump});
}

// Mouse movement against the sensitivity limit L = Sensitivity x 1000.
TEST_F(DeviceLayer, MouseMovementScalesAgainstTheSensitivity) {
  open();
  struct Case {
    float sensitivity;
    int flags;
    int dx, dy;
    int8_t x, y;
  } cases[] = {
      {0.3f, 0, 150, -30, 63, -12}, {0.3f, 0, 301, -301, 127, -127}, {0.3f, 0, 300, 0, 127, 0},
      {0.3f, 4, 150, 150, -63, 63}, {0.3f, 8, 150, 150, 63, -63},    {0.5f, 0, 250, 1000, 63, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " flags " << c.flags);
    gMouseSensitivity = c.sensitivity;
    gControlFlags = c.flags;
    dinput_test_push_mouse_motion(10, 10, c.dx, c.dy);
    INPUT_DEVICE_STATE s = poll();
    EXPECT_EQ(s.rightX, c.x);
    EXPECT_EQ(s.rightY, c.y);
  }
  // No movement leaves the right stick alone (here: at rest).
  INPUT_DEVICE_STATE s = poll();
  EXPECT_EQ(s.rightX, 0);
  EXPECT_EQ(s.rightY, 0);
}

TEST(MouseButtonActions, BuiltFromTheBindingsWithRoomForAllThreeButtons) {
  struct Case {
    int32_t bindings[9];
    int32_t want[4];
  } cases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 2, 3}, {-1, kActionPunch, kActionSenses, kActionCamera}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1}},
      {{3, 3, 0, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, kActionKick}},  // later actions win
      {{9, -1, 4, 0, 0, 0, 0, 0, 1}, {-1, kActionCamera, -1, -1}},  // outside 1..3 binds nothing
  };
  for (const Case& c : cases) {
    inputBuildMouseButtonActions(c.bindings);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gMouseButtonAction[i], c.want[i]) << i;
  }
}

TEST_F(DeviceLayer, KeyboardCaptureReturnsTheKeyAndEscapeCancels) {
  open();
  gInputCaptureActive = 1;
  gInputCaptureDevice = 1;
  INPUT_DEVICE_STATE before = *device;
  key(kSdlScancodeW, true);
  pump();
  PollInputDevices(nullptr);
  EXPECT_EQ(gInputCaptureResult, -1);  // pending until released
  key(kSdlScancodeW, false);
  pump();
  PollInputDevices(nullptr);
  EXPECT_EQ(gInputCaptureResult, 0x11);
  EXPECT_EQ(std::memcmp(&before, device, sizeof before), 0);  // the record is not touched

  gInputCaptureResult = -1;
  key(kSdlScancodeEscape, true);
  for (int i = 0; i < 3; ++i) {
    pump();
    PollInputDevices(nullptr);
    EXPECT_EQ(gInputCaptureResult, -1);
  }
  key(kSdlScancodeEscape, false);
  pump();
  PollInputDevices(nullptr);
  EXPECT_EQ(gInputCaptureResult, -2);
  pump();
  PollInputDevices(nullptr);
  EXPECT_EQ(gInputCaptureResult, -2);  // Escape itself is never captured
}

TEST_F(DeviceLayer, ControllerCaptureReturnsTheButtonNumber) {
  int pad = attach("Plain Pad");
  open();
  gInputCaptureActive = 1;
  gInputCaptureDevice = 2;
  setDiButton(pad, 5, true);
  PollInputDevices(nullptr);
  setDiButton(pad, 9, true);  // a second button while the first is pending changes nothing
  PollInputDevices(nullptr);
  EXPECT_EQ(gInputCaptureResult, -1);
  setDiButton(pad, 5, false);
  PollInputDevices(nullptr);
  EXPECT_EQ(gInputCaptureResult, 5);
}

TEST_F(DeviceLayer, RumbleStartsAtMostOncePer400ms) {
  static uint64_t now;
  now = 5'000'000'000ull;
  host_set_clock([] { return now; });
  int pad = attach("Shaker Pad", 0, true);
  open();
  ASSERT_TRUE(xbinputState().forceFeedback);
  struct Step {
    uint64_t atMs;
    float strength;
    int flags;
    int starts;  // total after the step
  } steps[] = {
      {0, 1.0f, 0x80, 1}, {100, 1.0f, 0x80, 1}, {399, 0.5f, 0x80, 1}, {401, 0.1f, 0x80, 2},
      {900, 0.0f, 0x80, 2},  // strength 0 starts nothing
      {1000, 1.0f, 0, 2},    // force feedback off in the flags
      {1001, 1.0f, 0x80, 3},
  };
  int base = dinput_test_rumble_starts(pad);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.atMs);
    now = 5'000'000'000ull + s.atMs * 1'000'000ull;
    gControlFlags = s.flags;
    SetRumbleEffect(s.strength);
    EXPECT_EQ(dinput_test_rumble_starts(pad) - base, s.starts);
  }
}

TEST_F(DeviceLayer, WithoutAControllerKeysStillWorkAndRumbleDoesNothing) {
  open();
  EXPECT_FALSE(xbinputState().hasController);
  gControlFlags = 0x80;
  SetRumbleEffect(1.0f);
  key(kSdlScancodeSpace, true);
  expectRecord(poll(), {0, kSlotJump});
}

TEST_F(DeviceLayer, ControllerPluggedInLaterIsPickedUp) {
  open();
  EXPECT_FALSE(xbinputState().hasController);
  int pad = attach("Late Pad");
  poll();
  EXPECT_TRUE(xbinputState().hasController);
  EXPECT_EQ(gControllerType, 5);  // an unknown model: the generic bindings
  setDiButton(pad, 1, true);
  expectRecord(poll(), {0, kSlotJump});
  detach(pad);
  expectRecord(poll(), {});
  int again = attach("Late Pad");
  setDiButton(again, 2, true);
  poll();
  expectRecord(poll(), {0, kSlotAction});
}

// A set-up call that fails ends the process with the fixed exit code after its report; a
// positive answer is only reported.
TEST_F(DeviceLayer, SetUpFailuresAreReportedAndEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* method;
    HRESULT result;
    const char* text;
  } cases[] = {
      {"SetCooperativeLevel", DIERR_E_HANDLE, "E_HANDLE: "},
      {"CreateDevice", DIERR_OUTOFMEMORY, "DIERR_OUTOFMEMORY: "},
      {"DirectInput8Create", DIERR_OLDDIRECTINPUTVERSION, "DIERR_OLDDIRECTINPUTVERSION: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_EXIT(
        {
          dinput_inject_failure(c.method, c.result);
          open();
        },
        testing::ExitedWithCode(kDirectInputFailureExit), std::string("DI Error: \\[.*xbinput.cpp\\], line [0-9]+: ") + c.text);
  }
  testing::internal::CaptureStderr();
  dinput_inject_failure("SetDataFormat", DI_NOEFFECT);
  open();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("DI Error: ["), std::string::npos);
  EXPECT_NE(err.find("DI_BUFFEROVERFLOW or DI_NOEFFECT or DI_NOTATTACHED or DI_PROPNOEFFECT. (00000001)"),
            std::string::npos);
}

TEST_F(DeviceLayer, CaptureReadFailureIsReportedWithoutEndingTheGame) {
  open();
  gInputCaptureActive = 1;
  gInputCaptureDevice = 1;
  testing::internal::CaptureStderr();
  dinput_inject_failure("GetDeviceState", DIERR_NOTACQUIRED);
  PollInputDevices(nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("DIERR_NOTACQUIRED"), std::string::npos);
  EXPECT_EQ(gInputCaptureResult, -1);
}

TEST_F(DeviceLayer, MouseCentreComesFromTheDisplaySize) {
  gScreenWidthPixels = 801;
  gScreenHeightPixels = 600;
  open();
  EXPECT_EQ(xbinputState().mouseCentreX, 400);
  EXPECT_EQ(xbinputState().mouseCentreY, 300);
  gScreenWidthPixels = 1024;
  UpdateMouseCentre();
  EXPECT_EQ(xbinputState().mouseCentreX, 512);
}
}  // namespace
