#pragma once
// The DirectInput 8 calls the game makes, over SDL2: the system keyboard, the system mouse,
// game controllers through SDL's game-controller layer, and one constant-force effect played
// as SDL rumble. Names follow what the game code calls; types and constant values are our own.
//
// Promises and differences from the interface it replaces:
// - The keyboard is a 256-byte table in DirectInput key codes kept by dinput_feed_event, which
//   the window's event pump (PeekMessage) calls for every SDL event it takes, through the
//   event watcher that DirectInput8Create installs; synthetic SDL events therefore work.
//   Cooperative levels are recorded but change nothing; acquiring always succeeds. When the
//   window loses the focus every key and button reads as released.
// - The mouse reports the relative motion summed since the previous state read, the wheel in
//   steps of 120 and buttons 0..3 (left, right, middle, the first side button).
// - A controller's axes: X and Y the left stick. The pad models known by product name (the
//   names the settings recognise) carry the right stick as their drivers do: "FireStorm(TM)
//   Dual Power" and "WingMan RumblePad" (names containing these) horizontal on Rz, vertical
//   on slider 0; "4 axis 13 button gamepad with hat switch" and "Gravis Eliminator AfterShock"
//   (exact names) horizontal on Rz, vertical on Z; these have no other axes. Any other
//   controller: Z the right stick's horizontal and Rz its vertical axis, slider 0 and slider 1
//   the left and right trigger. Every axis runs 0..65535 and rests at 32768; a trigger covers
//   32768..65535, so a released trigger reads as centred. An axis that the layout or SDL's
//   mapping lacks answers DIERR_OBJECTNOTFOUND to property requests. Names compare ignoring
//   case.
// - Controller buttons: 0 west face, 1 south face, 2 east face, 3 north face, 4 left shoulder,
//   5 right shoulder, 6 and 7 the triggers pulled past half, 8 back, 9 start, 10 left stick,
//   11 right stick, 12 guide, 13..16 the d-pad (up, down, left, right), 17 the extra button; the d-pad is also the first
//   point-of-view hat. The dead-zone property reads 0 (no dead zone set) unless a test sets one.
// - A controller that is unplugged reads as lost (Poll and GetDeviceState fail, Acquire answers
//   DIERR_UNPLUGGED); plugging any controller in raises dinput_device_change_count so the
//   caller can enumerate again.
// - Force feedback: SendForceFeedbackCommand answers DI_OK on a controller with rumble and
//   DIERR_UNSUPPORTED otherwise; an effect's Start plays SDL rumble at the effect's magnitude
//   for its duration times the iterations. Only the constant force is offered.
// - Result codes are our own values: 0 and above succeed, negative values fail.
// Main thread only.
#include <cstddef>
#include <cstdint>

union SDL_Event;

using HRESULT = int32_t;

// ---- results ----
enum : HRESULT {
  DI_OK = 0,
  DI_NOTATTACHED = 1,  // shares its value with the three names below
  DI_BUFFEROVERFLOW = 1,
  DI_NOEFFECT = 1,
  DI_PROPNOEFFECT = 1,
  DI_POLLEDDEVICE = 2,
  DI_DOWNLOADSKIPPED = 3,
  DI_EFFECTRESTARTED = 4,
  DI_TRUNCATED = 8,
  DI_SETTINGSNOTSAVED = 11,
  DI_TRUNCATEDANDRESTARTED = 12,
  DI_WRITEPROTECT = 19,
};
inline constexpr HRESULT kDIErrorBase = HRESULT(0x80DA0000u);
enum : HRESULT {
  DIERR_BETADIRECTINPUTVERSION = kDIErrorBase + 1,
  DIERR_OLDDIRECTINPUTVERSION,
  DIERR_BADDRIVERVER,
  DIERR_ACQUIRED,
  DIERR_NOTACQUIRED,
  DIERR_OUTOFMEMORY,
  DIERR_NOTINITIALIZED,
  DIERR_INPUTLOST,
  DIERR_INVALIDPARAM,
  DIERR_ALREADYINITIALIZED,
  DIERR_E_HANDLE,
  DIERR_OTHERAPPHASPRIO,  // shared with the two names below
  DIERR_NOTEXCLUSIVEACQUIRED,
  DIERR_INCOMPLETEEFFECT,
  DIERR_NOTBUFFERED,
  DIERR_EFFECTPLAYING,
  DIERR_UNPLUGGED,
  DIERR_REPORTFULL,
  DIERR_MAPFILEFAIL,
  DIERR_NOTFOUND,  // shared with DIERR_OBJECTNOTFOUND
  DIERR_DEVICENOTREG,
  DIERR_DEVICEFULL,
  DIERR_MOREDATA,
  DIERR_NOTDOWNLOADED,
  DIERR_E_POINTER,
  DIERR_GENERIC,
  DIERR_NOINTERFACE,
  DIERR_E_PENDING,
  DIERR_UNSUPPORTED,
  DIERR_NOAGGREGATION,
  DIERR_HASEFFECTS,
};
inline constexpr HRESULT DIERR_READONLY = DIERR_OTHERAPPHASPRIO;
inline constexpr HRESULT DIERR_HANDLEEXISTS = DIERR_OTHERAPPHASPRIO;
inline constexpr HRESULT DIERR_OBJECTNOTFOUND = DIERR_NOTFOUND;
inline constexpr bool DI_FAILED(HRESULT r) { return r < 0; }

// The name and a one-line description of a result ("Unknown" for values not listed above).
const char* DIResultText(HRESULT result);

// ---- device identities ----
struct DIGUID {
  uint32_t kind = 0;      // 1 keyboard, 2 mouse, 3 game controller, 16 constant force
  uint32_t instance = 0;  // the SDL joystick instance of a controller
  bool operator==(const DIGUID&) const = default;
};
extern const DIGUID GUID_SysKeyboard;
extern const DIGUID GUID_SysMouse;
extern const DIGUID GUID_ConstantForce;

inline constexpr uint32_t DIRECTINPUT_VERSION = 0x0800;
inline constexpr uint32_t DI8DEVCLASS_GAMECTRL = 4;
inline constexpr uint32_t DIEDFL_ATTACHEDONLY = 0x1;
inline constexpr uint32_t DIEDFL_FORCEFEEDBACK = 0x100;
inline constexpr int DIENUM_STOP = 0;
inline constexpr int DIENUM_CONTINUE = 1;

struct DIDEVICEINSTANCE {
  DIGUID guidInstance;
  DIGUID guidProduct;
  uint32_t dwDevType = 0;
  char tszInstanceName[260] = {};
  char tszProductName[260] = {};
};
using LPDIENUMDEVICESCALLBACK = int (*)(const DIDEVICEINSTANCE* instance, void* context);

// ---- data formats and states ----
struct DIDATAFORMAT {
  uint32_t kind;  // 1 keyboard, 2 mouse, 3 joystick
  uint32_t dwDataSize;
};
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse;
extern const DIDATAFORMAT c_dfDIJoystick;

struct DIMOUSESTATE {
  int32_t lX, lY, lZ;
  uint8_t rgbButtons[4];
};
struct DIJOYSTATE {
  int32_t lX, lY, lZ;
  int32_t lRx, lRy, lRz;
  int32_t rglSlider[2];
  uint32_t rgdwPOV[4];
  uint8_t rgbButtons[32];
};
static_assert(sizeof(DIMOUSESTATE) == 16 && sizeof(DIJOYSTATE) == 80, "device state layouts");

// Object offsets of the joystick axes in DIJOYSTATE.
inline constexpr uint32_t DIJOFS_X = offsetof(DIJOYSTATE, lX);
inline constexpr uint32_t DIJOFS_Y = offsetof(DIJOYSTATE, lY);
inline constexpr uint32_t DIJOFS_Z = offsetof(DIJOYSTATE, lZ);
inline constexpr uint32_t DIJOFS_RZ = offsetof(DIJOYSTATE, lRz);
inline constexpr uint32_t DIJOFS_SLIDER0 = offsetof(DIJOYSTATE, rglSlider);
inline constexpr uint32_t DIJOFS_SLIDER1 = offsetof(DIJOYSTATE, rglSlider) + 4;
static_assert(DIJOFS_Z == 8 && DIJOFS_RZ == 20 && DIJOFS_SLIDER0 == 24 && DIJOFS_SLIDER1 == 28, "axis offsets");

// ---- cooperative levels, properties, force feedback ----
inline constexpr uint32_t DISCL_EXCLUSIVE = 0x1;
inline constexpr uint32_t DISCL_NONEXCLUSIVE = 0x2;
inline constexpr uint32_t DISCL_FOREGROUND = 0x4;
inline constexpr uint32_t DISCL_BACKGROUND = 0x8;

enum class DIPROPID : uint32_t { RANGE = 4, DEADZONE = 5 };
inline constexpr DIPROPID DIPROP_RANGE = DIPROPID::RANGE;
inline constexpr DIPROPID DIPROP_DEADZONE = DIPROPID::DEADZONE;
inline constexpr uint32_t DIPH_DEVICE = 0;
inline constexpr uint32_t DIPH_BYOFFSET = 1;
struct DIPROPHEADER {
  uint32_t dwSize;
  uint32_t dwHeaderSize;
  uint32_t dwObj;
  uint32_t dwHow;
};
struct DIPROPRANGE {
  DIPROPHEADER diph;
  int32_t lMin, lMax;
};
struct DIPROPDWORD {
  DIPROPHEADER diph;
  uint32_t dwData;
};

inline constexpr uint32_t DISFFC_RESET = 0x1;
inline constexpr uint32_t DISFFC_SETACTUATORSON = 0x10;
inline constexpr uint32_t DIEFF_OBJECTOFFSETS = 0x2;
inline constexpr uint32_t DIEFF_CARTESIAN = 0x10;
inline constexpr uint32_t DIEB_NOTRIGGER = 0xFFFFFFFFu;
inline constexpr uint32_t DI_FFNOMINALMAX = 10000;

struct DICONSTANTFORCE {
  int32_t lMagnitude;
};
struct DIEFFECT {
  uint32_t dwSize;
  uint32_t dwFlags;
  uint32_t dwDuration;  // microseconds
  uint32_t dwSamplePeriod;
  uint32_t dwGain;  // 0..10000
  uint32_t dwTriggerButton;
  uint32_t dwTriggerRepeatInterval;
  uint32_t cAxes;
  const uint32_t* rgdwAxes;
  const int32_t* rglDirection;
  const void* lpEnvelope;
  uint32_t cbTypeSpecificParams;
  const void* lpvTypeSpecificParams;  // DICONSTANTFORCE for the constant force
  uint32_t dwStartDelay;
};

// ---- objects ----
struct DIDeviceData;

class IDirectInputEffect {
 public:
  // Plays the rumble for the effect's duration times iterations (iterations 0 counts as 1).
  HRESULT Start(uint32_t iterations, uint32_t flags);
  HRESULT Stop();
  uint32_t Release();

 private:
  friend class IDirectInputDevice8;
  IDirectInputEffect() = default;
  DIDeviceData* device_ = nullptr;
  uint32_t durationMs_ = 0;
  uint16_t strength_ = 0;
};

class IDirectInputDevice8 {
 public:
  HRESULT SetDataFormat(const DIDATAFORMAT* format);
  HRESULT SetCooperativeLevel(void* window, uint32_t flags);
  HRESULT Acquire();
  HRESULT Unacquire();
  HRESULT Poll();
  HRESULT GetDeviceState(uint32_t size, void* data);
  // DIPROP_RANGE fills a DIPROPRANGE, DIPROP_DEADZONE a DIPROPDWORD; joystick axes by offset.
  HRESULT GetProperty(DIPROPID property, DIPROPHEADER* header);
  HRESULT SendForceFeedbackCommand(uint32_t command);
  HRESULT CreateEffect(const DIGUID& kind, const DIEFFECT* effect, IDirectInputEffect** out, void* outer);
  uint32_t Release();

 private:
  friend class IDirectInput8;
  explicit IDirectInputDevice8(DIDeviceData* data) : data_(data) {}
  DIDeviceData* data_;
};

class IDirectInput8 {
 public:
  HRESULT CreateDevice(const DIGUID& guid, IDirectInputDevice8** out, void* outer);
  // Lists attached game controllers in SDL's order; DIEDFL_FORCEFEEDBACK keeps only those
  // with rumble.
  HRESULT EnumDevices(uint32_t deviceClass, LPDIENUMDEVICESCALLBACK callback, void* context, uint32_t flags);
  uint32_t Release();

 private:
  friend HRESULT DirectInput8Create(void*, uint32_t, IDirectInput8**, void*);
  IDirectInput8() = default;
};

// Starts SDL's event and game-controller parts and returns the one DirectInput object.
HRESULT DirectInput8Create(void* instance, uint32_t version, IDirectInput8** out, void* outer);

// ---- the link to the event pump ----

// Folds one SDL event into the keyboard table, the mouse and the controller list. The window's
// pump calls it for every event it takes off SDL's queue.
void dinput_feed_event(const SDL_Event& event);
// Raised whenever SDL reports a controller added or removed.
uint32_t dinput_device_change_count();
// The DirectInput key code of an SDL scancode (0 for keys without one).
uint8_t dinput_key_from_scancode(int sdlScancode);
// The current keyboard table (bit 7 of a byte set = key down), for tests.
const uint8_t* dinput_key_table();

// Makes the next call of the named method ("DirectInput8Create", "CreateDevice",
// "SetDataFormat", "SetCooperativeLevel", "Acquire", "Poll", "GetDeviceState", "GetProperty",
// "SendForceFeedbackCommand", "CreateEffect", "Start", "Unacquire", "Release") answer result,
// after skip calls of it have passed normally. For tests of the failure paths; one at a time.
void dinput_inject_failure(const char* method, HRESULT result, int skip = 0);
void dinput_clear_failure();

// ---- for tests: virtual controllers and synthetic events ----
// Controller axes and buttons are named by SDL's game-controller numbering (axes: 0 left x,
// 1 left y, 2 right x, 3 right y, 4 left trigger, 5 right trigger; buttons: 0 south, 1 east,
// 2 west, 3 north, 4 back, 5 guide, 6 start, 7 left stick, 8 right stick, 9 left shoulder,
// 10 right shoulder, 11..14 d-pad up, down, left, right, 15 extra). A mask of 0 offers all.

// Attaches an SDL virtual controller with the given product name; returns its handle (>= 0)
// or -1. With rumble, the controller counts the rumble starts it receives.
int dinput_test_attach_controller(const char* name, uint32_t axisMask, uint32_t buttonMask, bool rumble);
void dinput_test_detach_controller(int handle);
void dinput_test_set_axis(int handle, int axis, int16_t value);
void dinput_test_set_button(int handle, int button, bool down);
int dinput_test_rumble_starts(int handle);
// Whether the controller's motor runs: the last rumble it received was not 0.
bool dinput_test_rumbling(int handle);
// The dead-zone property the controller answers from now on (raw units; 0 at attach).
void dinput_test_set_dead_zone(int handle, uint32_t value);  // rumble calls with a non-zero strength
// Pushes SDL events onto SDL's queue, as the system would.
void dinput_test_push_key(int sdlScancode, bool down);
void dinput_test_push_mouse_motion(int x, int y, int dx, int dy);
void dinput_test_push_mouse_button(int button, bool down);  // 1 left, 2 middle, 3 right (SDL's numbers)
void dinput_test_push_focus_lost();
// SDL's scancode numbers for the keys tests name.
enum : int {
  kSdlScancodeA = 4,
  kSdlScancodeW = 26,
  kSdlScancodeReturn = 40,
  kSdlScancodeEscape = 41,
  kSdlScancodeSpace = 44,
  kSdlScancodeGrave = 53,
  kSdlScancodeRight = 79,
  kSdlScancodeLeft = 80,
  kSdlScancodeDown = 81,
  kSdlScancodeUp = 82,
  kSdlScancodeKp4 = 92,
  kSdlScancodeKp5 = 93,
  kSdlScancodeKp8 = 96,
  kSdlScancodeLShift = 225,
};
