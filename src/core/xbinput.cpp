// The device layer: keyboard, mouse and one game controller folded into INPUT_DEVICE_STATE.
#include "core/xbinput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/inputneeds.h"
#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "host/dinput8.h"

// Each poll starts from a cleared state and reads mouse, keyboard and controller in that order:
// pressed buttons add up, while a later device overwrites the right stick of an earlier one.
// gInputMode and look mode decide what the same key or button means. CreateGamepads has to run
// first, since it creates the devices, finds the controller and calibrates its axes. While
// gInputCaptureActive is set, a poll instead waits for one press and release to report as a new
// binding. gDev owns the device pointers, and gState keeps what must last between polls. A failed
// set-up call ends the process; a failed read in a poll only skips that device.
int32_t gMouseButtonAction[4] = {-1, kActionPunch, kActionSenses, kActionCamera};
uint32_t gLastCameraInputFrame = 0;
uint8_t gInputCaptureActive = 0;
uint8_t gInputCaptureDevice = 0;
// captureStep writes the released key code or button number here, or -2 when Escape was pressed
// and let go. It never sets the value back to -1.
int32_t gInputCaptureResult = -1;
MenuKeyHook gMenuKeyHook = nullptr;
uint8_t gMenuKeyHookActive = 0;
uint8_t gMenuMouseClicked = 0;

namespace {
// Key codes the layer names itself.
constexpr int kKeyEscape = 0x01, kKeyReturn = 0x1C, kKeyGrave = 0x29, kKeyLShift = 0x2A;
constexpr int kKeyPad7 = 0x47, kKeyPad8 = 0x48, kKeyPad4 = 0x4B, kKeyPad5 = 0x4C, kKeyPad0 = 0x52;
constexpr int kKeyPadEnter = 0x9C, kKeyUp = 0xC8, kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyDown = 0xD0;

// [Keyboard] binding positions.
enum { kBindUp, kBindDown, kBindLeft, kBindRight, kBindCamUp, kBindCamDown, kBindCamLeft, kBindCamRight, kBindActions };

enum { kAxisLeftX, kAxisLeftY, kAxisCamH, kAxisCamV };
// Shared order: bit i of secondStickAxes stands for entry i, and camera-axis setting n selects
// entry n - 1. Reordering the entries changes the meaning of both.
constexpr uint32_t kCandidateOffsets[4] = {DIJOFS_Z, DIJOFS_RZ, DIJOFS_SLIDER0, DIJOFS_SLIDER1};
constexpr uint32_t kNoAxis = 0xFFFFFFFFu;

// Controller types 0..4: button of each action (Punch .. Camera), the start button, and the
// camera axes (kNoAxis: none).
struct ControllerType {
  int button[kActionCount];
  int start;
  uint32_t camH, camV;
};
// Type 5 has no row: readController takes its buttons from gPadBindings and ConfigureJoystickAxes
// takes its axes from the two camera settings. Check for 5 before indexing.
constexpr ControllerType kTypes[5] = {
    {{3, 4, 0, 1, 5, 7, 2, 6, 8}, -1, kNoAxis, kNoAxis},
    {{1, 3, 0, 2, 4, 7, 6, 5, 12}, 8, DIJOFS_RZ, DIJOFS_SLIDER0},
    {{3, 4, 0, 1, 5, 7, 2, 6, 8}, -1, DIJOFS_RZ, DIJOFS_SLIDER0},
    {{2, 3, 0, 1, 4, 7, 6, 5, 11}, 8, DIJOFS_RZ, DIJOFS_Z},
    {{0, 3, 1, 2, 4, 6, 5, 7, 9}, 8, DIJOFS_RZ, DIJOFS_Z},
};
// Indexed by action number. Camera has no entry because setAction reports it as a button bit
// instead of an analog slot.
constexpr int kSlotOfAction[8] = {kSlotPunch, kSlotKick, kSlotJump, kSlotAction,
                                  kSlotClaws, kSlotCrouch, kSlotStealth, kSlotSenses};

struct Devices {
  IDirectInput8* di = nullptr;
  IDirectInputDevice8* keyboard = nullptr;
  IDirectInputDevice8* mouse = nullptr;
  IDirectInputDevice8* controller = nullptr;
  IDirectInputEffect* effect = nullptr;
  bool created = false;
  // Device change count at the last look for a controller; followHotPlug does nothing until the
  // count differs.
  uint32_t seenChanges = 0;
};
Devices gDev;
XBINPUT_STATE gState = [] {
  XBINPUT_STATE s{};
  // -1 means no press is pending. Zero can't serve, as it is a valid controller button.
  s.capturePending = -1;
  s.captureEscape = -1;
  return s;
}();
INPUT_DEVICE_STATE gDeviceState;

// A checked set-up or shutdown call: a non-zero result is reported, a failure ends the process.
void check(HRESULT result, int line) {
  if (result == DI_OK) return;
  ReportDIError(result, __FILE__, line);
  if (DI_FAILED(result)) {
    std::fflush(nullptr);
    std::exit(kDirectInputFailureExit);
  }
}
// A macro, so that __LINE__ names the line of the failing call and not a line inside check.
#define DI_CHECK(call) check((call), __LINE__)

// DirectInput sets the high bit of a key's byte while it is held. The range test makes an unbound
// code such as -1 read as not pressed.
bool keyDown(int code) { return code >= 0 && code < 256 && (gState.keyState[code] & 0x80); }

// Polls the device, acquiring it again when the poll fails, and reads its state.
HRESULT readDevice(IDirectInputDevice8* device, uint32_t size, void* data) {
  if (DI_FAILED(device->Poll())) {
    // A lost device is asked again; the bound keeps a device that never comes back from
    // holding the frame.
    for (int tries = 0; tries < 64 && device->Acquire() == DIERR_INPUTLOST; ++tries) {
    }
    // The result of this second poll is dropped; GetDeviceState decides whether the caller sees a
    // failure.
    device->Poll();
  }
  return device->GetDeviceState(size, data);
}

HRESULT readRange(uint32_t offset, int32_t* minimum, int32_t* maximum) {
  DIPROPRANGE range{};
  // DIPH_BYOFFSET names the axis by its offset in the device's data format, so SetDataFormat must
  // have been called first.
  range.diph = {sizeof range, sizeof range.diph, offset, DIPH_BYOFFSET};
  HRESULT r = gDev.controller->GetProperty(DIPROP_RANGE, &range.diph);
  if (r == DI_OK) {
    *minimum = range.lMin;
    *maximum = range.lMax;
  }
  return r;
}

// Scale, mid and dead zone of an axis whose range has been read.
void calibrate(AXIS_CALIBRATION& a) {
  int32_t span = a.maximum - a.minimum;
  if (span <= 0) {  // a device that reports an empty range gives no usable axis
    a.present = 0;
    return;
  }
  // Scales the whole span to 256 steps. A range of 0 to 1000 gives scale 0.256 and mid 500, and if
  // the device reports no dead zone, 200 raw units are used.
  a.scale = 256.0f / float(span);
  a.mid = span / 2;
  DIPROPDWORD dead{};
  dead.diph = {sizeof dead, sizeof dead.diph, a.offset, DIPH_BYOFFSET};
  DI_CHECK(gDev.controller->GetProperty(DIPROP_DEADZONE, &dead.diph));
  a.deadZone = int32_t(dead.dwData);
  if (a.deadZone == 0) a.deadZone = int32_t(float(span) * 0.2f);
  // Set last, once every other field is filled in; the readers test present before they use the
  // rest.
  a.present = 1;
}

// Reads the range of an axis at set-up: an axis the device lacks is left out, anything else
// that fails is a set-up failure.
void calibrateAxis(AXIS_CALIBRATION& a, uint32_t offset) {
  a = AXIS_CALIBRATION{};
  // Stored before calibrate runs, which needs it to ask for the dead zone.
  a.offset = offset;
  HRESULT r = readRange(offset, &a.minimum, &a.maximum);
  if (r == DIERR_OBJECTNOTFOUND) return;
  DI_CHECK(r);
  calibrate(a);
}

int32_t axisValue(const DIJOYSTATE& js, uint32_t offset) {
  int32_t v;
  // The DIJOFS_ constants are byte offsets into DIJOYSTATE, so the axis is copied out from there.
  // Only offsets of axes marked present reach this point.
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&js) + offset, sizeof v);
  return v;
}

// The lower limit is -127, not -128, so that callers can negate the result and still fit it in
// int8_t.
int8_t toStick(int v) { return int8_t(v < -127 ? -127 : v > 127 ? 127 : v); }

// The left stick: dead zone, the small band around the centre, the lower limit.
int8_t leftStickValue(const AXIS_CALIBRATION& a, int32_t raw) {
  // The 64-bit subtraction can't overflow for extreme raw values.
  if (!a.present || std::abs(int64_t(raw) - a.mid) < a.deadZone) return 0;
  // With the range 0 to 1000 and its dead zone of 200, raw 800 gives 204 - 129 = 75 and raw 0
  // gives -129, limited to -127. The dead zone is not subtracted, so the value jumps to about 50
  // at its edge.
  int v = int(std::trunc(float(raw) * a.scale)) - 129;
  if (v >= -4 && v <= 4) v = 0;
  return toStick(v);
}

void stampCameraInput() { gLastCameraInputFrame = gPresentCount; }

// Tests bits 16 to 19 of gWorldFlags; 0x00040000, for example, is look mode.
bool lookMode() { return ((gWorldFlags >> 16) & 0xF) == 4; }

// Digital presses fill an analog slot with its full value, 255. Action numbers outside the known
// range are ignored, so callers may pass the -1 of an unassigned mouse button.
void setAction(INPUT_DEVICE_STATE* s, int action) {
  if (action == kActionCamera)
    s->buttons |= kDevCamera;
  else if (action >= 0 && action < kActionCamera)
    s->analog[kSlotOfAction[action]] = 255;
}

// The camera axes that the controller's type reads: offsets, or kNoAxis.
void typeCameraAxes(uint32_t* h, uint32_t* v) {
  *h = *v = kNoAxis;
  if (gControllerType >= 1 && gControllerType <= 4) {
    *h = kTypes[gControllerType].camH;
    *v = kTypes[gControllerType].camV;
  }
}

// Settings 1 to 4 choose an axis. Any other value gives kNoAxis, on which ConfigureJoystickAxes
// keeps the offset it already had.
uint32_t offsetOfCamSetting(int32_t value) { return value >= 1 && value <= 4 ? kCandidateOffsets[value - 1] : kNoAxis; }

// Moves a generic controller's camera-axis setting on to the next axis, skipping the other
// setting's value and wrapping from above 4 to 1.
int32_t nextCamSetting(int32_t value, int32_t other) {
  value += 1;
  // Two passes are needed because wrapping can land on the other setting. From 4 with other 1, the
  // first pass wraps 5 to 1 and the second moves it to 2.
  for (int i = 0; i < 2; ++i) {
    if (value == other) value += 1;
    if (value > 4) value = 1;
  }
  return value;
}

// Finds, sets up and calibrates the controller and its effect (steps 2 to 4 of set-up).
void openController() {
  gState.forceFeedback = 0;
  // Devices with force feedback are tried first; only if the callback opened none is any attached
  // controller accepted.
  DI_CHECK(gDev.di->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumJoysticksCallback, nullptr,
                                DIEDFL_ATTACHEDONLY | DIEDFL_FORCEFEEDBACK));
  if (gDev.controller)
    gState.forceFeedback = 1;
  else
    DI_CHECK(gDev.di->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumJoysticksCallback, nullptr, DIEDFL_ATTACHEDONLY));
  gState.hasController = gDev.controller != nullptr;
  if (!gDev.controller) return;
  DI_CHECK(gDev.controller->SetDataFormat(&c_dfDIJoystick));
  // Force feedback needs exclusive access. Background access keeps the controller readable while
  // the window is not in front.
  DI_CHECK(gDev.controller->SetCooperativeLevel(gMainWindow, DISCL_EXCLUSIVE | DISCL_BACKGROUND));
  DI_CHECK(gDev.controller->Acquire());
  if (gState.forceFeedback) {
    DI_CHECK(gDev.controller->SendForceFeedbackCommand(DISFFC_RESET));
    DI_CHECK(gDev.controller->SendForceFeedbackCommand(DISFFC_SETACTUATORSON));
    static const uint32_t axes[1] = {DIJOFS_X};
    static const int32_t directions[1] = {0};
    DICONSTANTFORCE force{int32_t(DI_FFNOMINALMAX)};
    DIEFFECT effect{};
    effect.dwSize = sizeof effect;
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    // In microseconds: 0.4 seconds, the same length as the 400 milliseconds SetRumbleEffect waits
    // before starting it again. Change both together.
    effect.dwDuration = 400000;
    effect.dwSamplePeriod = 0;
    effect.dwGain = DI_FFNOMINALMAX;
    // No controller button starts the effect; it plays only through Start in SetRumbleEffect.
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    effect.dwTriggerRepeatInterval = 0;
    effect.cAxes = 1;
    effect.rgdwAxes = axes;
    effect.rglDirection = directions;
    effect.lpEnvelope = nullptr;
    effect.cbTypeSpecificParams = sizeof force;
    effect.lpvTypeSpecificParams = &force;
    effect.dwStartDelay = 0;
    DI_CHECK(gDev.controller->CreateEffect(GUID_ConstantForce, &effect, &gDev.effect, nullptr));
  }
  gState.hasEffect = gDev.effect != nullptr;
  calibrateAxis(gState.axis[kAxisLeftX], DIJOFS_X);
  calibrateAxis(gState.axis[kAxisLeftY], DIJOFS_Y);
  // Cleared first because ConfigureJoystickAxes returns without touching the camera axes when the
  // type or the device offers none.
  gState.axis[kAxisCamH] = AXIS_CALIBRATION{};
  gState.axis[kAxisCamV] = AXIS_CALIBRATION{};
  ConfigureJoystickAxes();
}

// Clears what the device layer knows of the controller once its device is gone.
void forgetController() {
  gState.hasController = gState.hasEffect = gState.forceFeedback = 0;
  gState.secondStickAxes = 0;
  gState.effectExpiry = 0;
  for (AXIS_CALIBRATION& a : gState.axis) a = AXIS_CALIBRATION{};
}

void releaseController() {
  // The effect goes before the device that made it. Results are not checked here, unlike in
  // ReleaseInputDevices, because an unplugged device may fail to unacquire and that must not end
  // the process.
  if (gDev.effect) gDev.effect->Release();
  gDev.effect = nullptr;
  if (gDev.controller) {
    gDev.controller->Unacquire();
    gDev.controller->Release();
  }
  gDev.controller = nullptr;
  forgetController();
}

// A controller plugged in while none is usable is opened at the next poll.
void followHotPlug() {
  uint32_t changes = dinput_device_change_count();
  if (changes == gDev.seenChanges || !gDev.di) return;
  gDev.seenChanges = changes;
  if (gDev.controller) {
    // The change may concern some other device, so a controller that still answers is kept. Only
    // one that can't be read is released and searched for again.
    DIJOYSTATE probe;
    if (!DI_FAILED(readDevice(gDev.controller, sizeof probe, &probe))) return;
    releaseController();
  }
  openController();
}

void readMouse(INPUT_DEVICE_STATE* s) {
  uint32_t windowButtons = pc_get_mouse_buttons();
  if (gInputMode == 2) {
    // A left click counts only while gMenuClickEnabled is set. A right click clears that flag, so
    // left clicks are then ignored until other code sets it again.
    if ((windowButtons & 1) && gMenuClickEnabled) {
      gMenuMouseClicked = 1;
      s->analog[kSlotJump] = 255;
    }
    if (windowButtons & 2) {
      gMenuClickEnabled = 0;
      s->analog[kSlotAction] = 255;
    }
    return;
  }
  if (lookMode()) {
    // Without a mouse move in this frame the right stick stays at the zero the poll gave it, even
    // if the cursor rests off centre.
    if (pc_get_mouse_move_frame() == gPresentCount) {
      uint32_t x = 0, y = 0;
      pc_get_mouse_pos(&x, &y);
      // The window reports unsigned 16-bit halves: a cursor left of or above the window reads
      // as a large number, so the halves are taken as signed and kept inside the window.
      int32_t cx = gState.mouseCentreX, cy = gState.mouseCentreY;
      int32_t px = int16_t(uint16_t(x)), py = int16_t(uint16_t(y));
      px = px < 0 ? 0 : px > 2 * cx ? 2 * cx : px;
      py = py < 0 ? 0 : py > 2 * cy ? 2 * cy : py;
      // With a window 640 wide the centre is 320, so a cursor at 480 gives lookDx 160 and rightX
      // 127 * 160 / 320 = 63. The window's edge gives 127.
      gState.lookDx = px - cx;
      gState.lookDy = py - cy;
      // Without a known window size the cursor gives no camera input.
      s->rightX = cx > 0 ? toStick(127 * gState.lookDx / cx) : 0;
      s->rightY = cy > 0 ? toStick(127 * gState.lookDy / cy) : 0;
    }
    if (windowButtons & 1) s->analog[kSlotSenses] = 255;
    if (windowButtons & 2) s->analog[kSlotCrouch] = 255;
    return;
  }
  if (gDev.mouse) {
    DIMOUSESTATE m;
    if (!DI_FAILED(readDevice(gDev.mouse, sizeof m, &m)) && (m.lX != 0 || m.lY != 0)) {
      // The motion that gives full deflection. At sensitivity 0.5 the limit is 500, so a motion of
      // 250 gives 63; a larger sensitivity value needs more motion for the same result.
      float limit = gMouseSensitivity * 1000.0f;
      auto scale = [limit](int32_t v) -> int8_t {
        if (float(v) > limit) return 127;
        if (float(v) < -limit) return -127;
        return toStick(int(std::trunc(127.0f * float(v) / limit)));
      };
      int8_t x = scale(m.lX), y = scale(m.lY);
      // Control flags 4 and 8 flip the mouse axes; the controller's camera axes have their own
      // flags, 1 and 2.
      s->rightX = (gControlFlags & 4) ? int8_t(-x) : x;
      s->rightY = (gControlFlags & 8) ? int8_t(-y) : y;
    }
  }
  for (int button = 1; button <= 3; ++button)
    if (windowButtons & (1u << (button - 1))) setAction(s, gMouseButtonAction[button]);
}

void readKeyboard(INPUT_DEVICE_STATE* s) {
  // On a failed read the function returns at once, so neither the menu hook nor the screenshot
  // check runs on stale keys.
  if (!gDev.keyboard || DI_FAILED(readDevice(gDev.keyboard, 256, gState.keyState))) return;
  if (gInputMode == 3) {
    if (keyDown(kKeyEscape)) {
      // Escape acts on release in this mode: the press is only remembered, and the first poll
      // without it reports the jump slot once.
      gState.movieEscape = 1;
    } else if (gState.movieEscape) {
      s->analog[kSlotJump] = 255;
      gState.movieEscape = 0;
    }
  } else if (gInputMode == 2) {
    // Menu keys are fixed, so rebinding can't lock the player out of the menus; only the camera
    // keys follow the bindings. Camera keys here don't stamp gLastCameraInputFrame.
    if (keyDown(kKeyUp)) s->buttons |= kDevUp;
    if (keyDown(kKeyDown)) s->buttons |= kDevDown;
    if (keyDown(kKeyLeft)) s->buttons |= kDevLeft;
    if (keyDown(kKeyRight)) s->buttons |= kDevRight;
    if (keyDown(gKeyBindings[kBindCamUp])) s->rightY = 110;
    if (keyDown(gKeyBindings[kBindCamDown])) s->rightY = -110;
    if (keyDown(gKeyBindings[kBindCamLeft])) s->rightX = -110;
    if (keyDown(gKeyBindings[kBindCamRight])) s->rightX = 110;
    if (keyDown(kKeyPad4)) s->analog[kSlotPunch] = 255;
    if (keyDown(kKeyPad8)) s->analog[kSlotKick] = 255;
    if (keyDown(kKeyReturn)) s->analog[kSlotJump] = 255;
    if (keyDown(kKeyEscape)) s->analog[kSlotAction] = 255;
    if (keyDown(kKeyPad7)) s->analog[kSlotClaws] = 255;
    if (keyDown(kKeyPad0)) s->analog[kSlotCrouch] = 255;
    if (keyDown(kKeyLShift)) s->analog[kSlotStealth] = 255;
    if (keyDown(kKeyPadEnter)) s->analog[kSlotSenses] = 255;
    if (keyDown(kKeyPad5)) s->buttons |= kDevCamera;
    if (gMenuKeyHookActive && gMenuKeyHook) gMenuKeyHook(gState.keyState);
  } else {
    if (keyDown(gKeyBindings[kBindUp])) s->buttons |= kDevUp;
    if (keyDown(gKeyBindings[kBindDown])) s->buttons |= kDevDown;
    if (keyDown(gKeyBindings[kBindLeft])) s->buttons |= kDevLeft;
    if (keyDown(gKeyBindings[kBindRight])) s->buttons |= kDevRight;
    bool camera = false;
    if (keyDown(gKeyBindings[kBindCamUp])) s->rightY = 110, camera = true;
    if (keyDown(gKeyBindings[kBindCamDown])) s->rightY = -110, camera = true;
    if (keyDown(gKeyBindings[kBindCamLeft])) s->rightX = -110, camera = true;
    if (keyDown(gKeyBindings[kBindCamRight])) s->rightX = 110, camera = true;
    if (camera) stampCameraInput();
    for (int action = 0; action < kActionCount; ++action)
      if (keyDown(gKeyBindings[kBindActions + action])) setAction(s, action);
    if (keyDown(kKeyEscape)) s->buttons |= kDevStart;
    if (keyDown(kKeyGrave)) s->buttons |= kDevBack;
  }
  pc_screenshot_key(gState.keyState);
}

// A button of -1, used for a missing start button, reads as not pressed.
bool buttonDown(const DIJOYSTATE& js, int button) { return button >= 0 && button < 32 && (js.rgbButtons[button] & 0x80); }

void readController(INPUT_DEVICE_STATE* s) {
  if (!gDev.controller) return;
  DIJOYSTATE js;
  if (DI_FAILED(readDevice(gDev.controller, sizeof js, &js))) return;
  s->leftX = leftStickValue(gState.axis[kAxisLeftX], js.lX);
  // Negated because the raw axis grows downward while the device state counts up as positive. The
  // -127 limit keeps the negation in range.
  s->leftY = int8_t(-leftStickValue(gState.axis[kAxisLeftY], js.lY));

  // A type outside 0 to 5 is treated as type 0, which keeps the table index valid.
  int type = gControllerType >= 0 && gControllerType <= 5 ? gControllerType : 0;
  const int* buttons = type == 5 ? gPadBindings : kTypes[type].button;
  int start = type == 5 ? -1 : kTypes[type].start;

  if (type == 0 && lookMode() && gInputMode == 1) {
    // Looking through a mounted gun or a remote object: the stick aims, four face buttons steer.
    if (std::abs(s->leftX) > 50 || std::abs(s->leftY) > 50) {
      s->rightX = s->leftX;
      s->rightY = s->leftY;
      s->leftX = s->leftY = 0;
      stampCameraInput();
    }
    if (buttonDown(js, 0)) s->buttons |= kDevDown;
    if (buttonDown(js, 4)) s->buttons |= kDevUp;
    if (buttonDown(js, 1)) s->buttons |= kDevRight;
    if (buttonDown(js, 3)) s->buttons |= kDevLeft;
    for (int action = 0; action < kActionCount; ++action) {
      // On type 0 these four actions sit on buttons 3, 4, 0 and 1, which steer in this mode.
      // Without the skip one press would do both.
      if (action == kActionJump || action == kActionKick || action == kActionAction || action == kActionPunch) continue;
      if (buttonDown(js, buttons[action])) setAction(s, action);
    }
    return;
  }
  for (int action = 0; action < kActionCount; ++action)
    if (buttonDown(js, buttons[action])) setAction(s, action);
  if (buttonDown(js, start)) s->buttons |= kDevStart;
  if (type == 0) return;
  if (type == 5 && gState.secondStickAxes == 0) return;

  // Only calibrated axes are read: a type whose camera axes the device lacks leaves the right
  // stick as the mouse and keys set it.
  const AXIS_CALIBRATION& h = gState.axis[kAxisCamH];
  const AXIS_CALIBRATION& v = gState.axis[kAxisCamV];
  // Returns false for a missing axis or one inside its dead zone, and the caller then leaves the
  // mouse or keyboard value in place.
  auto cameraValue = [&js](const AXIS_CALIBRATION& a, int* out) {
    if (!a.present) return false;
    int32_t raw = axisValue(js, a.offset);
    if (std::abs(int64_t(raw) - a.mid) < a.deadZone) return false;
    int value = int(std::trunc(float(raw) * a.scale)) - 129;
    *out = value < -127 ? -127 : value > 127 ? 127 : value;
    return true;
  };
  int value;
  if (cameraValue(h, &value)) {
    s->rightX = int8_t((gControlFlags & 1) ? -value : value);
    if (value != 0) stampCameraInput();
  }
  if (cameraValue(v, &value)) {
    // The flag works the other way round from the horizontal one: the value is negated when flag 2
    // is clear, as for the left stick's Y.
    s->rightY = int8_t((gControlFlags & 2) ? value : -value);
    if (value != 0) stampCameraInput();
  }
}

// A capture read: the result is reported when it is not DI_OK; a failed read ends the step.
bool captureRead(IDirectInputDevice8* device, uint32_t size, void* data) {
  HRESULT r = readDevice(device, size, data);
  if (r != DI_OK) ReportDIError(r, __FILE__, __LINE__);
  return !DI_FAILED(r);
}

// Capture runs over several polls: the first press is stored in capturePending, and the result is
// written when it is released. Escape is tested before the device switch, so it always cancels and
// can't be captured as a key.
void captureStep() {
  if (!gDev.keyboard || !captureRead(gDev.keyboard, 256, gState.keyState)) return;
  if (keyDown(kKeyEscape)) {
    gState.captureEscape = 1;
    return;
  }
  if (gState.captureEscape == 1) {
    gInputCaptureResult = -2;
    gState.capturePending = -1;
    gState.captureEscape = -1;
  }
  switch (gInputCaptureDevice) {
    case 1:
      if (gState.capturePending < 0) {
        // When several keys go down together, the lowest code is taken.
        for (int code = 0; code < 256; ++code)
          if (keyDown(code)) {
            gState.capturePending = code;
            break;
          }
      } else if (!keyDown(gState.capturePending)) {
        gInputCaptureResult = gState.capturePending;
        gState.capturePending = -1;
      }
      break;
    case 3: {
      // Mouse results are 1 to 3, matching the indexes of gMouseButtonAction. All three buttons
      // must be up before the result is given.
      uint32_t held = pc_get_mouse_buttons() & 7;
      if (gState.capturePending < 0) {
        if (held & 1)
          gState.capturePending = 1;
        else if (held & 2)
          gState.capturePending = 2;
        else if (held & 4)
          gState.capturePending = 3;
      } else if (held == 0) {
        gInputCaptureResult = gState.capturePending;
        gState.capturePending = -1;
      }
      break;
    }
    case 2: {
      if (!gDev.controller) break;
      DIJOYSTATE js;
      if (!captureRead(gDev.controller, sizeof js, &js)) break;
      if (gState.capturePending < 0) {
        for (int b = 0; b < 32; ++b)
          if (buttonDown(js, b)) {
            gState.capturePending = b;
            break;
          }
      } else if (!buttonDown(js, gState.capturePending)) {
        gInputCaptureResult = gState.capturePending;
        gState.capturePending = -1;
      }
      break;
    }
    default:
      break;
  }
}
}  // namespace

int inputSlotOfAction(int action) { return action >= 0 && action < 8 ? kSlotOfAction[action] : -1; }

const XBINPUT_STATE& xbinputState() { return gState; }

void inputBuildMouseButtonActions(const int32_t bindings[9]) {
  // Inverts the action-to-button table. Binding 2 for action 0 sets entry 2 to 0; if two actions
  // share a button, the higher action number wins. Entry 0 stays -1, as buttons count from 1.
  for (int32_t& entry : gMouseButtonAction) entry = -1;
  for (int action = 0; action < kActionCount; ++action)
    if (bindings[action] >= 1 && bindings[action] <= 3) gMouseButtonAction[bindings[action]] = action;
}

int EnumJoysticksCallback(const DIDEVICEINSTANCE* instance, void*) {
  if (gDev.controller) return DIENUM_STOP;
  DI_CHECK(gDev.di->CreateDevice(instance->guidInstance, &gDev.controller, nullptr));
  std::snprintf(gState.controllerName, sizeof gState.controllerName, "%s", instance->tszProductName);
  pc_joystick_type_from_name(instance->tszProductName);
  // Has to come before the readRange calls below, which name axes by offset.
  DI_CHECK(gDev.controller->SetDataFormat(&c_dfDIJoystick));
  uint8_t mask = 0;
  int found = 0;
  for (int i = 0; i < 4; ++i) {
    int32_t lo, hi;
    if (readRange(kCandidateOffsets[i], &lo, &hi) != DIERR_OBJECTNOTFOUND) {
      mask |= uint8_t(1u << i);
      ++found;
    }
  }
  // A second stick needs two axes, so a single match counts as none. Z and RZ together give the
  // mask 3.
  gState.secondStickAxes = found < 2 ? 0 : mask;
  return DIENUM_STOP;
}

void CreateInputDevices(void* instance) {
  DI_CHECK(DirectInput8Create(instance, DIRECTINPUT_VERSION, &gDev.di, nullptr));
  DI_CHECK(gDev.di->CreateDevice(GUID_SysKeyboard, &gDev.keyboard, nullptr));
  DI_CHECK(gDev.keyboard->SetDataFormat(&c_dfDIKeyboard));
  DI_CHECK(gDev.keyboard->SetCooperativeLevel(gMainWindow, DISCL_EXCLUSIVE | DISCL_FOREGROUND));
  // Makes every key read as up until the first successful read. The keyboard is not acquired here;
  // readDevice does that when its first poll fails.
  std::memset(gState.keyState, 0, sizeof gState.keyState);
  CreateSystemMouse();
}

void CreateSystemMouse() {
  // A second call, or one before DirectInput exists, does nothing.
  if (!gDev.di || gDev.mouse) return;
  DI_CHECK(gDev.di->CreateDevice(GUID_SysMouse, &gDev.mouse, nullptr));
  DI_CHECK(gDev.mouse->SetDataFormat(&c_dfDIMouse));
  DI_CHECK(gDev.mouse->SetCooperativeLevel(gMainWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
}

void ReleaseSystemMouse() {
  if (!gDev.mouse) return;
  gDev.mouse->Unacquire();
  gDev.mouse->Release();
  gDev.mouse = nullptr;
}

int32_t CreateGamepads(INPUT_DEVICE_STATE** out) {
  if (!gDev.created) {
    CreateInputDevices(gMainInstance);
    gDev.created = true;
    // The window is open by now: the look-mode cursor needs its centre from the start.
    UpdateMouseCentre();
  }
  if (!gDev.controller) {
    // Taken before the search, so that the next poll doesn't treat changes already counted as a
    // new plug-in.
    gDev.seenChanges = dinput_device_change_count();
    openController();
  }
  if (out) {
    // The caller gets a pointer to the shared state, which PollInputDevices also fills when it is
    // passed null.
    std::memset(&gDeviceState, 0, sizeof gDeviceState);
    *out = &gDeviceState;
  }
  return 0;
}

void ConfigureJoystickAxes() {
  if (!gDev.controller || gState.secondStickAxes == 0) return;
  if (gControllerType < 1 || gControllerType > 5) return;
  AXIS_CALIBRATION& h = gState.axis[kAxisCamH];
  AXIS_CALIBRATION& v = gState.axis[kAxisCamV];
  // Starting from the current offsets lets a setting outside 1 to 4 keep the axis in use.
  uint32_t offH = h.offset, offV = v.offset;
  // A generic controller moves each setting on past axes it lacks; four steps visit them all.
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (gControllerType == 5) {
      if (uint32_t o = offsetOfCamSetting(gCameraAxisLR); o != kNoAxis) offH = o;
      if (uint32_t o = offsetOfCamSetting(gCameraAxisUD); o != kNoAxis) offV = o;
    } else {
      typeCameraAxes(&offH, &offV);
    }
    AXIS_CALIBRATION nh{}, nv{};
    nh.offset = offH;
    nv.offset = offV;
    HRESULT rh = readRange(offH, &nh.minimum, &nh.maximum);
    // Only type 5 may move to another axis. The last attempt skips this branch, so the loop ends
    // by storing whatever it has found.
    if (rh == DIERR_OBJECTNOTFOUND && gControllerType == 5 && attempt < 7) {
      gCameraAxisLR = nextCamSetting(gCameraAxisLR, gCameraAxisUD);
      continue;
    }
    HRESULT rv = readRange(offV, &nv.minimum, &nv.maximum);
    if (rv == DIERR_OBJECTNOTFOUND && gControllerType == 5 && attempt < 7) {
      gCameraAxisUD = nextCamSetting(gCameraAxisUD, gCameraAxisLR);
      continue;
    }
    // An axis the device lacks stays uncalibrated and is never read.
    h = nh;
    v = nv;
    // Other read failures are not fatal here; the axis is simply left without present set.
    if (rh == DI_OK) calibrate(h);
    if (rv == DI_OK) calibrate(v);
    return;
  }
}

void SetRumbleEffect(float strength) {
  if (!gState.forceFeedback || !gDev.effect || !(gControlFlags & 0x80) || strength == 0.0f) return;
  uint32_t now = GetTickCount();
  // The signed difference stays right when the tick count wraps past 32 bits. With expiry at 1400,
  // a call at 1400 does nothing and one at 1401 starts the effect again. The strength only matters
  // as zero or not zero.
  if (int32_t(now - gState.effectExpiry) > 0) {
    gDev.effect->Start(1, 0);
    gState.effectExpiry = now + 400;
  }
}

void StopRumbleEffect() {
  if (!gDev.effect) return;
  gDev.effect->Stop();
  // Ends the waiting time as well, so a new rumble needn't wait out the rest of the 400
  // milliseconds.
  gState.effectExpiry = GetTickCount();
}

void PollInputDevices(INPUT_DEVICE_STATE* state) {
  // During capture the caller's state is not even cleared, so it keeps its earlier contents.
  if (gInputCaptureActive) {
    captureStep();
    return;
  }
  INPUT_DEVICE_STATE* s = state ? state : &gDeviceState;
  std::memset(s, 0, sizeof *s);
  followHotPlug();
  readMouse(s);
  readKeyboard(s);
  readController(s);
}

void ReleaseInputDevices() {
  ReleaseSystemMouse();
  if (gDev.effect) gDev.effect->Release();
  gDev.effect = nullptr;
  if (gDev.keyboard) {
    DI_CHECK(gDev.keyboard->Unacquire());
    gDev.keyboard->Release();
    gDev.keyboard = nullptr;
  }
  if (gDev.controller) {
    DI_CHECK(gDev.controller->Unacquire());
    gDev.controller->Release();
    gDev.controller = nullptr;
  }
  // Release returns the remaining reference count, so a count above zero is reported through check
  // but doesn't end the process.
  if (gDev.di) DI_CHECK(HRESULT(gDev.di->Release()));
  gDev.di = nullptr;
  // Lets a later CreateGamepads build everything again.
  gDev.created = false;
  forgetController();
}

void UpdateMouseCentre() {
  // Look mode takes twice these values as the window size, so this has to run again when the size
  // changes.
  gState.mouseCentreX = int32_t(gScreenWidthPixels / 2);
  gState.mouseCentreY = int32_t(gScreenHeightPixels / 2);
}

void ReportDIError(int32_t result, const char* file, int32_t line) {
  char text[640];
  std::snprintf(text, sizeof text, "DI Error: [%s], line %d: %s (%08x)\r\n", file, line, DIResultText(result),
                uint32_t(result));
  OutputDebugString(text);
}

void InputEmptyHook(float) {}
