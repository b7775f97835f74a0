#pragma once
// The device layer: owns the DirectInput object, the keyboard, the mouse, one game controller
// and one force-feedback effect, and folds all three devices into one console-shaped record
// once per frame. Also runs the capture of one key or button for the control-setting screens.
// Main thread only.
#include <cstdint>

// Eight pressure slots, in record order.
enum : int { kSlotJump, kSlotAction, kSlotPunch, kSlotKick, kSlotStealth, kSlotClaws, kSlotSenses, kSlotCrouch };
// Action indices, the order of the settings file's bindings.
enum : int {
  kActionPunch,
  kActionKick,
  kActionJump,
  kActionAction,
  kActionClaws,
  kActionCrouch,
  kActionStealth,
  kActionSenses,
  kActionCamera,
  kActionCount
};
// Digital bits of the record.
enum : uint8_t {
  kDevUp = 0x01,
  kDevDown = 0x02,
  kDevLeft = 0x04,
  kDevRight = 0x08,
  kDevStart = 0x10,
  kDevBack = 0x20,
  kDevSpare = 0x40,
  kDevCamera = 0x80
};

struct INPUT_DEVICE_STATE {
  uint8_t buttons;
  uint8_t analog[8];  // 0 or 255 each, slots above
  int8_t leftX, leftY;
  int8_t rightX, rightY;
};

// The slot of an action index 0..7 (Camera has none: it is bit 7).
int inputSlotOfAction(int action);

// One controller axis as calibrated at set-up.
struct AXIS_CALIBRATION {
  uint32_t offset;   // object offset in the joystick state
  int32_t minimum, maximum;
  float scale;       // 256 / (maximum - minimum)
  int32_t mid;       // (maximum - minimum) / 2
  int32_t deadZone;  // in raw axis units
  uint8_t present;   // the range could be read; an absent axis is never read
};

// The module's state, readable for the option screens and tests.
struct XBINPUT_STATE {
  uint8_t keyState[256];
  uint8_t forceFeedback;       // the controller came from the force-feedback enumeration
  uint32_t effectExpiry;       // tick count until which a started effect counts as running
  uint8_t secondStickAxes;     // bit 0 Z, bit 1 Rz, bit 2 slider 0, bit 3 slider 1
  AXIS_CALIBRATION axis[4];    // left x, left y, camera horizontal, camera vertical
  int32_t mouseCentreX, mouseCentreY;
  int32_t lookDx, lookDy;      // cursor against the centre at the last look-mode read
  int32_t capturePending;      // -1 none
  int32_t captureEscape;       // 1 while Escape is held during a capture, else -1
  uint8_t movieEscape;
  uint8_t hasController;
  uint8_t hasEffect;
  char controllerName[260];
};
const XBINPUT_STATE& xbinputState();

// Action index (0..8) of each mouse button, indexed by the button number 1 left, 2 right,
// 3 middle; entry 0 is unused and -1 means the button is unbound.
extern int32_t gMouseButtonAction[4];
// Rebuilds gMouseButtonAction from the nine [Mouse] bindings (0 none, else button 1..3), later
// actions overwriting earlier ones.
void inputBuildMouseButtonActions(const int32_t bindings[9]);

extern uint32_t gLastCameraInputFrame;
extern uint8_t gInputCaptureActive;
extern uint8_t gInputCaptureDevice;  // 1 keyboard, 2 controller, 3 mouse
extern int32_t gInputCaptureResult;  // -1 none yet, -2 cancelled
using MenuKeyHook = void (*)(const uint8_t* keyState);
extern MenuKeyHook gMenuKeyHook;
extern uint8_t gMenuKeyHookActive;
extern uint8_t gMenuMouseClicked;

// The process exit code when a DirectInput call fails at set-up or shutdown.
inline constexpr int kDirectInputFailureExit = 2;

struct DIDEVICEINSTANCE;

int32_t CreateGamepads(INPUT_DEVICE_STATE** out);
// The controller enumeration's callback: opens the first controller it is given (while none is
// open), hands its product name to model recognition, probes the camera axes; always stops.
int EnumJoysticksCallback(const DIDEVICEINSTANCE* instance, void* context);
void CreateInputDevices(void* instance);
void CreateSystemMouse();
void ReleaseSystemMouse();
void ConfigureJoystickAxes();
void SetRumbleEffect(float strength);
// Stops a running force-feedback effect at once (a strength of 0 leaves it to run out).
void StopRumbleEffect();
void PollInputDevices(INPUT_DEVICE_STATE* state);
void ReleaseInputDevices();
void UpdateMouseCentre();
void ReportDIError(int32_t result, const char* file, int32_t line);
void InputEmptyHook(float);
