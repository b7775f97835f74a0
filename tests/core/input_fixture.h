#pragma once
// Drives the device layer and the pads through the real SDL path: virtual controllers, SDL
// key and mouse events taken by the window's pump, one pad update per frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/inputneeds.h"
#include "core/inputxb.h"
#include "core/pending.h"
#include "core/xbinput.h"
#include "host/dinput8.h"
#include "host/win32.h"

namespace input_test {

// SDL game-controller axes and buttons (see host/dinput8.h).
enum : int { kAxLeftX, kAxLeftY, kAxRightX, kAxRightY, kAxTriggerL, kAxTriggerR };
constexpr uint32_t kSticksOnly = 0xF;  // left x, left y, right x (Z), right y (Rz)

// Presses the controller button that the stand-in reports as DirectInput button n.
inline void setDiButton(int pad, int n, bool down) {
  static constexpr int sdlButton[18] = {2, 0, 1, 3, 9, 10, -1, -1, 4, 6, 7, 8, 5, 11, 12, 13, 14, 15};
  if (n == 6 || n == 7) {
    dinput_test_set_axis(pad, n == 6 ? kAxTriggerL : kAxTriggerR, down ? 32767 : 0);
  } else if (n >= 0 && n < 18) {
    dinput_test_set_button(pad, sdlButton[n], down);
  }
}

inline void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gInputMode = 1;
    gControllerType = 0;
    const int32_t buttons[9] = {0, 3, 1, 2, 4, 6, 5, 7, 9};
    std::memcpy(gPadBindings, buttons, sizeof buttons);
    gCameraAxisLR = 1;
    gCameraAxisUD = 2;
    gControlFlags = 0;
    const int32_t keys[17] = {0x11, 0x1F, 0x1E, 0x20, 0xC8, 0xD0, 0xCB, 0xCD, 0x4B,
                              0x48, 0x39, 0x4D, 0x47, 0x52, 0x2A, 0x9C, 0x4C};
    std::memcpy(gKeyBindings, keys, sizeof keys);
    gMouseSensitivity = 0.3f;
    const int32_t mouse[9] = {1, 0, 0, 0, 0, 0, 0, 2, 3};
    inputBuildMouseButtonActions(mouse);
    gWorldFlags = 0;
    gPresentCount = 100;
    gScreenWidthPixels = 640;
    gScreenHeightPixels = 480;
    gFrameTime = 1.0f / 60.0f;
    gWorldTime = 10.0f;
    gLoopPassCount = 1000;
    gGameFlags = 0;
    gInspectorOpen = 0;
    gStickDirectionOption = 0;
    gVibrationOption = 1;
    gInputCaptureActive = 0;
    gInputCaptureResult = -1;
    gMenuKeyHook = nullptr;
    gMenuKeyHookActive = 0;
    gMenuMouseClicked = 0;
    gMenuClickEnabled = 0;
    gStickAngleFilter = nullptr;
    gActivePadPort = 4;
    pending::clear();
  }
  void TearDown() override {
    ReleaseInputDevices();
    for (int h : pads_) dinput_test_detach_controller(h);
    pads_.clear();
    dinput_clear_failure();
    host_set_clock(nullptr);
    gInputCaptureActive = 0;
  }
  // Attaches a virtual controller; call before open().
  int attach(const char* name, uint32_t axes = 0, bool rumble = false) {
    int h = dinput_test_attach_controller(name, axes, 0, rumble);
    EXPECT_GE(h, 0);
    pads_.push_back(h);
    return h;
  }
  void detach(int h) {
    dinput_test_detach_controller(h);
    for (int& p : pads_)
      if (p == h) p = -1;
  }
  // Creates the devices and opens the master record as the main loop does.
  void open() {
    pump();
    std::memset(&gPad, 0, sizeof gPad);
    PadInit(&gPad, 0, 0);
    inputDefaultButtonMap(&gPad);
    device = gDeviceRecord();
  }
  // Picks a controller type after the controller is open, as the option screens do: the
  // product name has set the type by then.
  static void useType(int type) {
    gControllerType = type;
    ConfigureJoystickAxes();
  }
  static INPUT_DEVICE_STATE* gDeviceRecord() { return inputxbState().deviceState; }
  // Polls the devices into a fresh record.
  INPUT_DEVICE_STATE poll() {
    pump();
    INPUT_DEVICE_STATE s;
    std::memset(&s, 0xAB, sizeof s);
    PollInputDevices(&s);
    return s;
  }
  // One frame of the main loop: pump, then the pad update at world time t.
  void frameAt(float t) {
    pump();
    gFrameTime = t - gWorldTime;
    gWorldTime = t;
    ++gLoopPassCount;
    ++gPresentCount;
    inputUpdatePad(&gPad);
  }
  void frame() { frameAt(gWorldTime + 1.0f / 60.0f); }
  static void key(int sdlScancode, bool down) { dinput_test_push_key(sdlScancode, down); }
  static bool held(int b) { return (gPad.held >> b) & 1; }
  static bool pressed(int b) { return (((gPad.held ^ gPad.previous) & gPad.held) >> b) & 1; }
  static int countCalls(const char* name) {
    int n = 0;
    for (const std::string& c : pending::calls()) n += c == name;
    return n;
  }

  INPUT_DEVICE_STATE* device = nullptr;

 private:
  std::vector<int> pads_;
};

}  // namespace input_test
