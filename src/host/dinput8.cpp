// DirectInput 8 over SDL2: keyboard table, mouse motion, game controllers and rumble.
#include "host/dinput8.h"

#include <SDL2/SDL.h>

#include "host/win32.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Keeps one shared input state that SDL events fill and device objects read. The window's pump
// hands events to dinput_feed_event, which updates the key table, mouse totals and controller
// removals; GetDeviceState copies keyboard and mouse data from that state, while controllers are
// read directly from SDL. A device needs a data format, then Acquire, before its state can be
// read, and a controller is refreshed by Poll. Effects become SDL rumble and point back to their
// device, so either may be released first. The functions at the end build virtual controllers and
// push synthetic events through the same paths.
const DIGUID GUID_SysKeyboard{1, 0};
const DIGUID GUID_SysMouse{2, 0};
const DIGUID GUID_ConstantForce{16, 0};
const DIDATAFORMAT c_dfDIKeyboard{1, 256};
const DIDATAFORMAT c_dfDIMouse{2, sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIJoystick{3, sizeof(DIJOYSTATE)};

namespace {
// These numbers must match the first field of the device GUIDs and of the data formats above,
// because CreateDevice and SetDataFormat compare them directly.
constexpr uint32_t kKindKeyboard = 1, kKindMouse = 2, kKindController = 3;

// A single pending failure for one named method. Setting another replaces it.
struct Fault {
  std::string method;
  HRESULT result = DI_OK;
  // Counts only calls whose method name matches; calls to other methods leave it unchanged.
  int skip = 0;
  bool armed = false;
};

// State shared by every device object, so two keyboard devices see the same keys and two mouse
// devices draw on the same motion.
struct HostInput {
  bool started = false;
  // Indexed by key code, not by SDL scancode. An entry is 0x80 while the key is down and 0
  // otherwise.
  uint8_t keys[256] = {};
  // Motion summed since the last mouse read, which sets all three back to 0.
  int32_t mouseDx = 0, mouseDy = 0, mouseDz = 0;
  uint8_t mouseButtons[4] = {};
  // Grows on both arrival and removal of a controller, so an equal value means neither event has
  // been fed in between.
  uint32_t changeCount = 0;
  Fault fault;
  // Not owned: each device deletes its own data in Release and takes it off this list first. The
  // removal event uses the list to find open controllers.
  std::vector<DIDeviceData*> devices;
  std::vector<std::pair<uint32_t, uint32_t>> deadZones;  // controller instance, dead zone set by a test
};
// A local static is built on first use, so this works even when called during another file's
// static initialisation.
HostInput& host() {
  static HostInput state;
  return state;
}

// An injected failure answers instead of the call when its method matches.
bool injected(const char* method, HRESULT* result) {
  // With method "Poll" and skip 2, the first two Poll calls run normally, the third returns the
  // set result, and the fourth runs normally again.
  Fault& f = host().fault;
  if (!f.armed || f.method != method) return false;
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  // Disarming here makes the failure happen once; a further one has to be set again.
  f.armed = false;
  *result = f.result;
  return true;
}
// Returns from the enclosing function, so it stands first in each method, before any state has
// changed. The do/while shape makes it a single statement.
#define DI_INJECT(name)                       \
  do {                                        \
    HRESULT injectedResult;                   \
    if (injected(name, &injectedResult)) return injectedResult; \
  } while (0)

// SDL scancodes to the key codes of the PC keyboard's first scan-code set (extended keys
// with bit 7 set), the numbering the game's bindings and key names use.
struct KeyPair {
  SDL_Scancode sdl;
  uint8_t code;
};
// Two scancodes may share one code, as with backslash and the non-US hash key on 0x2B. They then
// share one table entry, and releasing either clears it. Right Ctrl shows the extended form: 0x1D
// with bit 7 set is 0x9D.
constexpr KeyPair kKeyPairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79}, {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_KP_EQUALS, 0x8D}, {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIONEXT, 0x99}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0}, {SDL_SCANCODE_CALCULATOR, 0xA1}, {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4}, {SDL_SCANCODE_VOLUMEDOWN, 0xAE}, {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2}, {SDL_SCANCODE_KP_COMMA, 0xB3}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_SYSREQ, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF}, {SDL_SCANCODE_AC_SEARCH, 0xE5}, {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7}, {SDL_SCANCODE_AC_STOP, 0xE8}, {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA}, {SDL_SCANCODE_COMPUTER, 0xEB}, {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// Turns the pair list into a direct lookup by scancode. Scancodes that are not listed keep code 0,
// which callers take to mean no key.
struct KeyTable {
  uint8_t code[SDL_NUM_SCANCODES] = {};
  KeyTable() {
    for (const KeyPair& p : kKeyPairs) code[p.sdl] = p.code;
  }
};
const KeyTable kKeys;

// Mouse motion is left alone; only held states are dropped, so that a key or button whose release
// is not delivered does not stay down.
void clearKeysAndButtons() {
  std::memset(host().keys, 0, sizeof host().keys);
  std::memset(host().mouseButtons, 0, sizeof host().mouseButtons);
}
}  // namespace

// ---- per-device data ----
struct DIDeviceData {
  uint32_t kind = 0;
  uint32_t instance = 0;  // SDL joystick instance of a controller
  // Borrowed, not copied, so the format object must outlive the device. Null until SetDataFormat
  // succeeds, and Acquire refuses a device without one.
  const DIDATAFORMAT* format = nullptr;
  bool acquired = false;
  // Once set it stays set: a controller that is plugged in again needs a new device from
  // CreateDevice.
  bool unplugged = false;
  // Null for a keyboard or mouse, and null again after detachController. Check unplugged before
  // using it.
  SDL_GameController* controller = nullptr;
  int layout = 0;  // index into kLayouts
  // Not owned. The list lets Release clear the back pointer of each effect that outlives the
  // device.
  std::vector<IDirectInputEffect*> effects;
};

namespace {
// Reached from Poll and from the removal event, whichever notices first. The data itself stays
// alive because the caller still holds the device object, and clearing the pointer keeps a second
// call or Release from closing the controller twice.
void detachController(DIDeviceData* d) {
  if (d->controller) SDL_GameControllerClose(d->controller);
  d->controller = nullptr;
  d->unplugged = true;
  d->acquired = false;
}

// Where a controller puts its axes on the joystick object offsets. The pad models the game
// knows by product name (the same names the settings recognise) carry their second stick on
// fixed offsets, horizontal on Rz and vertical on slider 0 or on Z, as those pads' drivers
// report it; every other controller gets the common layout, second stick on Z and Rz and the
// triggers on the sliders. Every axis rests at the middle of its range: a trigger covers the
// upper half only, so a released trigger read as a stick is centred, not fully tilted.
enum AxisSource : int8_t { kNone = -1, kLeftX, kLeftY, kRightX, kRightY, kTriggerL, kTriggerR };
// axisValue and GetProperty cast an AxisSource straight to SDL's axis type, so the two numberings
// must agree.
static_assert(int(kLeftX) == int(SDL_CONTROLLER_AXIS_LEFTX) && int(kRightY) == int(SDL_CONTROLLER_AXIS_RIGHTY) &&
                  int(kTriggerR) == int(SDL_CONTROLLER_AXIS_TRIGGERRIGHT),
              "axis sources are SDL's axes");
// Names the source behind each of the four offsets that differ between pads; X and Y are the left
// stick in every layout.
struct AxisLayout {
  AxisSource z, rz, slider0, slider1;
};
// The order matters: layoutOfProduct returns positions in this array.
constexpr AxisLayout kLayouts[] = {
    {kRightX, kRightY, kTriggerL, kTriggerR},  // common
    {kNone, kRightX, kRightY, kNone},          // second stick on Rz and slider 0
    {kRightY, kRightX, kNone, kNone},          // second stick on Rz and Z
};

// Lowers only ASCII capitals so that names compare without regard to case. A null name becomes
// empty and gets the common layout, 0.
int layoutOfProduct(const char* productName) {
  std::string name = productName ? productName : "";
  for (char& ch : name)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  // The first two names may appear anywhere in the product name, while the two further down must
  // match it whole.
  if (name.find("firestorm(tm) dual power") != std::string::npos) return 1;
  if (name.find("wingman rumblepad") != std::string::npos) return 1;
  if (name == "4 axis 13 button gamepad with hat switch" || name == "gravis eliminator aftershock") return 2;
  return 0;
}

// Which SDL axis stands behind a joystick object offset (kNone: none).
AxisSource sourceAtOffset(const DIDeviceData* d, uint32_t offset) {
  // Both fillJoystick and GetProperty go through this lookup, so an axis reported as present is
  // the same one whose value is read.
  const AxisLayout& l = kLayouts[d->layout];
  switch (offset) {
    case DIJOFS_X: return kLeftX;
    case DIJOFS_Y: return kLeftY;
    case DIJOFS_Z: return l.z;
    case DIJOFS_RZ: return l.rz;
    case DIJOFS_SLIDER0: return l.slider0;
    case DIJOFS_SLIDER1: return l.slider1;
    // Offsets without a source read as centred in the state and give DIERR_OBJECTNOTFOUND in
    // GetProperty.
    default: return kNone;
  }
}

// SDL reads sticks as -32768..32767 and triggers as 0..32767; DirectInput axes run 0..65535.
int32_t axisValue(SDL_GameController* c, AxisSource source) {
  // An absent axis reports the middle of 0..65535, so it looks like a stick at rest.
  if (source == kNone) return 32768;
  int32_t v = SDL_GameControllerGetAxis(c, SDL_GameControllerAxis(source));
  // A released trigger gives 32768 + 0 = 32768 and a full one 32768 + 32767 = 65535. The clamp
  // keeps a negative reading from falling below the centre.
  if (source == kTriggerL || source == kTriggerR) return 32768 + std::clamp(v, 0, 32767);
  // Shifts the signed range up: -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535.
  return v + 32768;
}

// Needs an open controller; GetDeviceState turns unplugged devices away before calling it. It does
// not refresh SDL's values itself.
void fillJoystick(const DIDeviceData* d, DIJOYSTATE* s) {
  SDL_GameController* c = d->controller;
  std::memset(s, 0, sizeof *s);
  s->lX = axisValue(c, kLeftX);
  s->lY = axisValue(c, kLeftY);
  s->lZ = axisValue(c, sourceAtOffset(d, DIJOFS_Z));
  s->lRz = axisValue(c, sourceAtOffset(d, DIJOFS_RZ));
  // No layout maps these two axes, so they stay centred; the 0 left by the memset would read as
  // fully tilted.
  s->lRx = s->lRy = 32768;
  s->rglSlider[0] = axisValue(c, sourceAtOffset(d, DIJOFS_SLIDER0));
  s->rglSlider[1] = axisValue(c, sourceAtOffset(d, DIJOFS_SLIDER1));
  // The position in this list is the button number the game sees. The two invalid entries hold
  // places 6 and 7 for the triggers, and places 13 to 16 are the d-pad's up, down, left and right,
  // which the hat code below relies on.
  static constexpr SDL_GameControllerButton order[] = {
      SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
      SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
      SDL_CONTROLLER_BUTTON_INVALID,    SDL_CONTROLLER_BUTTON_INVALID,    SDL_CONTROLLER_BUTTON_BACK,
      SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK,
      SDL_CONTROLLER_BUTTON_GUIDE,      SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
      SDL_CONTROLLER_BUTTON_DPAD_LEFT,  SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_MISC1,
  };
  for (size_t i = 0; i < std::size(order); ++i)
    if (order[i] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, order[i])) s->rgbButtons[i] = 0x80;
  // A trigger also counts as a button once it passes about half of its 0..32767 travel.
  if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16383) s->rgbButtons[6] = 0x80;
  if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16383) s->rgbButtons[7] = 0x80;
  // The d-pad as a hat: hundredths of degrees clockwise from up, all ones when centred.
  int dx = (s->rgbButtons[16] ? 1 : 0) - (s->rgbButtons[15] ? 1 : 0);
  // Opposite directions pressed together cancel to 0, so both differences stay within -1..1 and
  // the table index stays in bounds.
  int dy = (s->rgbButtons[13] ? 1 : 0) - (s->rgbButtons[14] ? 1 : 0);
  // Rows run from down to up and columns from left to right. Up and right together give dy = 1 and
  // dx = 1, so hat[2][2] = 4500, or 45 degrees.
  static constexpr uint32_t hat[3][3] = {{22500, 18000, 13500}, {27000, 0xFFFFFFFFu, 9000}, {31500, 0, 4500}};
  s->rgdwPOV[0] = hat[dy + 1][dx + 1];
  // Only the first hat is fed by the d-pad; the other three report centred, since 0 would mean
  // pushed up.
  s->rgdwPOV[1] = s->rgdwPOV[2] = s->rgdwPOV[3] = 0xFFFFFFFFu;
}

// SDL's device indices shift as controllers come and go, so devices are remembered by instance and
// the index is looked up when needed. Returns -1 if the instance is gone.
int deviceIndexOfInstance(uint32_t instance) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (uint32_t(SDL_JoystickGetDeviceInstanceID(i)) == instance) return i;
  return -1;
}
}  // namespace

// ---- results ----
const char* DIResultText(HRESULT r) {
  // Several DirectInput names share one numeric value and cannot each have a case label, so some
  // texts list more than one name. The results are string literals that the caller must not free.
  switch (r) {
    case DI_OK: return "DI_OK: The operation completed successfully.";
    case DI_NOTATTACHED: return "DI_BUFFEROVERFLOW or DI_NOEFFECT or DI_NOTATTACHED or DI_PROPNOEFFECT.";
    case DI_POLLEDDEVICE: return "DI_POLLEDDEVICE: The device is polled and must be read with Poll.";
    case DI_DOWNLOADSKIPPED: return "DI_DOWNLOADSKIPPED: The effect parameters were set but not downloaded.";
    case DI_EFFECTRESTARTED: return "DI_EFFECTRESTARTED: The effect was stopped and started again.";
    case DI_TRUNCATED: return "DI_TRUNCATED: The parameters were beyond the device's limits and were cut.";
    case DI_SETTINGSNOTSAVED: return "DI_SETTINGSNOTSAVED: The settings could not be saved.";
    case DI_TRUNCATEDANDRESTARTED: return "DI_TRUNCATEDANDRESTARTED: The parameters were cut and the effect restarted.";
    case DI_WRITEPROTECT: return "DI_WRITEPROTECT: The data could not be written because it is protected.";
    case DIERR_BETADIRECTINPUTVERSION: return "DIERR_BETADIRECTINPUTVERSION: The program needs a prerelease version of the input system.";
    case DIERR_OLDDIRECTINPUTVERSION: return "DIERR_OLDDIRECTINPUTVERSION: The program needs a newer version of the input system.";
    case DIERR_BADDRIVERVER: return "DIERR_BADDRIVERVER: The device or driver is not compatible.";
    case DIERR_ACQUIRED: return "DIERR_ACQUIRED: The operation cannot be done while the device is acquired.";
    case DIERR_NOTACQUIRED: return "DIERR_NOTACQUIRED: The operation needs the device to be acquired.";
    case DIERR_OUTOFMEMORY: return "DIERR_OUTOFMEMORY: There was not enough memory.";
    case DIERR_NOTINITIALIZED: return "DIERR_NOTINITIALIZED: The object has not been initialised.";
    case DIERR_INPUTLOST: return "DIERR_INPUTLOST: Access to the device was lost; it must be acquired again.";
    case DIERR_INVALIDPARAM: return "DIERR_INVALIDPARAM: A parameter was not valid.";
    case DIERR_ALREADYINITIALIZED: return "DIERR_ALREADYINITIALIZED: The object is already initialised.";
    case DIERR_E_HANDLE: return "E_HANDLE: The window handle is not valid.";
    case DIERR_OTHERAPPHASPRIO: return "DIERR_OTHERAPPHASPRIO or DIERR_READONLY or DIERR_HANDLEEXISTS.";
    case DIERR_NOTEXCLUSIVEACQUIRED: return "DIERR_NOTEXCLUSIVEACQUIRED: The operation needs the device acquired exclusively.";
    case DIERR_INCOMPLETEEFFECT: return "DIERR_INCOMPLETEEFFECT: The effect lacks parameters it needs.";
    case DIERR_NOTBUFFERED: return "DIERR_NOTBUFFERED: The device is not buffered.";
    case DIERR_EFFECTPLAYING: return "DIERR_EFFECTPLAYING: The parameters cannot change while the effect plays.";
    case DIERR_UNPLUGGED: return "DIERR_UNPLUGGED: The device is no longer attached.";
    case DIERR_REPORTFULL: return "DIERR_REPORTFULL: More information was asked for than fits in a report.";
    case DIERR_MAPFILEFAIL: return "DIERR_MAPFILEFAIL: A mapping file could not be read or written.";
    case DIERR_NOTFOUND: return "DIERR_NOTFOUND or DIERR_OBJECTNOTFOUND: The device or object does not exist.";
    case DIERR_DEVICENOTREG: return "DIERR_DEVICENOTREG: The device or device instance is not registered.";
    case DIERR_DEVICEFULL: return "DIERR_DEVICEFULL: The device has no room for more effects.";
    case DIERR_MOREDATA: return "DIERR_MOREDATA: Not all the data fitted in the buffer.";
    case DIERR_NOTDOWNLOADED: return "DIERR_NOTDOWNLOADED: The effect is not on the device.";
    case DIERR_E_POINTER: return "E_POINTER: A pointer was not valid.";
    case DIERR_GENERIC: return "DIERR_GENERIC: An undetermined error occurred.";
    case DIERR_NOINTERFACE: return "DIERR_NOINTERFACE: The object does not offer the interface asked for.";
    case DIERR_E_PENDING: return "E_PENDING: The data is not available yet.";
    case DIERR_UNSUPPORTED: return "DIERR_UNSUPPORTED: The device does not support the operation.";
    case DIERR_NOAGGREGATION: return "DIERR_NOAGGREGATION: The object does not support aggregation.";
    case DIERR_HASEFFECTS: return "DIERR_HASEFFECTS: The device has effects that must be released first.";
    default: return "Unknown";
  }
}

// ---- the DirectInput object ----
HRESULT DirectInput8Create(void*, uint32_t version, IDirectInput8** out, void* outer) {
  DI_INJECT("DirectInput8Create");
  if (!out) return DIERR_INVALIDPARAM;
  if (outer) return DIERR_NOAGGREGATION;
  // A caller built for a newer version is accepted; only older ones are refused.
  if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  // Repeated calls start SDL's subsystems once, matching the single shutdown in Release. If the
  // start fails, the flag stays false and a later call tries again.
  if (!host().started) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) return DIERR_GENERIC;
    host().started = true;
    // The window's pump hands every SDL event it takes to the keyboard table and the mouse.
    host_set_event_watcher([](const SDL_Event& e, void*) { dinput_feed_event(e); }, nullptr);
  }
  // Every caller gets the same static object, which is why Release shuts input down but deletes
  // nothing.
  static IDirectInput8 object;
  *out = &object;
  return DI_OK;
}

// There is no reference count: one Release stops the event feed and SDL's subsystems however many
// times the object was created. A second Release finds started false and skips the shutdown.
uint32_t IDirectInput8::Release() {
  clearKeysAndButtons();
  // Leftover motion would otherwise show up as a jump in the first mouse read after input is
  // started again.
  host().mouseDx = host().mouseDy = host().mouseDz = 0;
  if (host().started) {
    host_set_event_watcher(nullptr, nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    host().started = false;
  }
  return 0;
}

HRESULT IDirectInput8::CreateDevice(const DIGUID& guid, IDirectInputDevice8** out, void* outer) {
  DI_INJECT("CreateDevice");
  if (!out) return DIERR_E_POINTER;
  if (outer) return DIERR_NOAGGREGATION;
  // Each failure path below must delete this before returning, since nothing else refers to it
  // yet.
  auto* d = new DIDeviceData;
  d->kind = guid.kind;
  if (guid.kind == kKindController) {
    int index = deviceIndexOfInstance(guid.instance);
    if (index < 0) {
      delete d;
      return DIERR_DEVICENOTREG;
    }
    d->instance = guid.instance;
    // The controller stays open until the device is released or found unplugged.
    d->controller = SDL_GameControllerOpen(index);
    if (!d->controller) {
      delete d;
      return DIERR_DEVICENOTREG;
    }
    d->layout = layoutOfProduct(SDL_GameControllerName(d->controller));
  } else if (guid.kind != kKindKeyboard && guid.kind != kKindMouse) {
    delete d;
    return DIERR_DEVICENOTREG;
  }
  // Registered only after every check has passed, so a failed creation leaves no dangling pointer
  // in the list.
  host().devices.push_back(d);
  *out = new IDirectInputDevice8(d);
  return DI_OK;
}

// Lists controllers only. Other device classes succeed without a single callback, so a caller has
// to reach keyboard and mouse through their fixed GUIDs.
HRESULT IDirectInput8::EnumDevices(uint32_t deviceClass, LPDIENUMDEVICESCALLBACK callback, void* context,
                                   uint32_t flags) {
  if (!callback) return DIERR_INVALIDPARAM;
  if (deviceClass != DI8DEVCLASS_GAMECTRL) return DI_OK;
  // Lets SDL notice newly attached or removed controllers before they are counted.
  SDL_GameControllerUpdate();
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    // Joysticks for which SDL has no controller mapping are passed over.
    if (!SDL_IsGameController(i)) continue;
    DIDEVICEINSTANCE inst;
    // This is the GUID to hand back to CreateDevice, which finds the controller by its instance
    // number.
    inst.guidInstance = {kKindController, uint32_t(SDL_JoystickGetDeviceInstanceID(i))};
    // Packs the vendor into the high 16 bits and the product into the low 16: vendor 0x1234 with
    // product 0x5678 gives 0x12345678.
    inst.guidProduct = {kKindController, uint32_t(SDL_JoystickGetDeviceVendor(i)) << 16 | SDL_JoystickGetDeviceProduct(i)};
    inst.dwDevType = DI8DEVCLASS_GAMECTRL;
    const char* name = SDL_GameControllerNameForIndex(i);
    if (!name) name = "";
    std::snprintf(inst.tszProductName, sizeof inst.tszProductName, "%s", name);
    std::snprintf(inst.tszInstanceName, sizeof inst.tszInstanceName, "%s", name);
    if (flags & DIEDFL_FORCEFEEDBACK) {
      // SDL reports rumble support only for an open controller. Opens are counted, so closing here
      // does not close a controller that a device already uses.
      SDL_GameController* c = SDL_GameControllerOpen(i);
      bool rumble = c && SDL_GameControllerHasRumble(c);
      if (c) SDL_GameControllerClose(c);
      if (!rumble) continue;
    }
    // The record lives only for this pass of the loop, so a callback that needs it later must copy
    // it.
    if (callback(&inst, context) == DIENUM_STOP) break;
  }
  return DI_OK;
}

// ---- devices ----
HRESULT IDirectInputDevice8::SetDataFormat(const DIDATAFORMAT* format) {
  DI_INJECT("SetDataFormat");
  // The matching kind also fixes the buffer size that GetDeviceState will accept and the structure
  // it writes.
  if (!format || format->kind != data_->kind) return DIERR_INVALIDPARAM;
  if (data_->acquired) return DIERR_ACQUIRED;
  data_->format = format;
  return DI_OK;
}

// Checks the flags but stores nothing, so the chosen level does not change how a device behaves
// afterwards.
HRESULT IDirectInputDevice8::SetCooperativeLevel(void*, uint32_t flags) {
  DI_INJECT("SetCooperativeLevel");
  bool exclusive = flags & DISCL_EXCLUSIVE, shared = flags & DISCL_NONEXCLUSIVE;
  bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
  // Exactly one flag of each pair must be set; both or neither makes the two values equal and is
  // refused.
  if (exclusive == shared || fore == back) return DIERR_INVALIDPARAM;
  return DI_OK;
}

HRESULT IDirectInputDevice8::Acquire() {
  DI_INJECT("Acquire");
  if (!data_->format) return DIERR_INVALIDPARAM;
  if (data_->kind == kKindController && (data_->unplugged || !data_->controller)) return DIERR_UNPLUGGED;
  // Acquiring twice is not an error: the result says that nothing changed.
  if (data_->acquired) return DI_NOEFFECT;
  data_->acquired = true;
  return DI_OK;
}

HRESULT IDirectInputDevice8::Unacquire() {
  DI_INJECT("Unacquire");
  if (!data_->acquired) return DI_NOEFFECT;
  data_->acquired = false;
  return DI_OK;
}

HRESULT IDirectInputDevice8::Poll() {
  DI_INJECT("Poll");
  // Tested before the acquired flag because detaching clears that flag too; in the other order a
  // lost controller would report only DIERR_NOTACQUIRED.
  if (data_->kind == kKindController && data_->unplugged) return DIERR_INPUTLOST;
  if (!data_->acquired) return DIERR_NOTACQUIRED;
  // Keyboard and mouse are fed by events, so there is nothing to refresh.
  if (data_->kind != kKindController) return DI_NOEFFECT;
  SDL_GameControllerUpdate();
  // Catches a controller that has gone even if its removal event has not been fed yet.
  if (!SDL_GameControllerGetAttached(data_->controller)) {
    detachController(data_);
    return DIERR_INPUTLOST;
  }
  return DI_OK;
}

HRESULT IDirectInputDevice8::GetDeviceState(uint32_t size, void* out) {
  DI_INJECT("GetDeviceState");
  // The size must equal the format's exactly; a larger buffer is refused too. Since the format
  // matches the device kind, the copies below fit.
  if (!out || !data_->format || size != data_->format->dwDataSize) return DIERR_INVALIDPARAM;
  if (data_->kind == kKindController && data_->unplugged) return DIERR_INPUTLOST;
  if (!data_->acquired) return DIERR_NOTACQUIRED;
  switch (data_->kind) {
    case kKindKeyboard:
      std::memcpy(out, host().keys, 256);
      break;
    case kKindMouse: {
      auto* m = static_cast<DIMOUSESTATE*>(out);
      m->lX = host().mouseDx;
      m->lY = host().mouseDy;
      m->lZ = host().mouseDz;
      std::memcpy(m->rgbButtons, host().mouseButtons, 4);
      // Reading consumes the motion: movements of 3 and 4 before a read give 7, and a second read
      // with no new events gives 0. Button states stay.
      host().mouseDx = host().mouseDy = host().mouseDz = 0;
      break;
    }
    // Uses the values SDL last refreshed, so call Poll first for current ones.
    default:
      fillJoystick(data_, static_cast<DIJOYSTATE*>(out));
      break;
  }
  return DI_OK;
}

// Answers for one axis of a controller, named by its offset in the joystick state.
HRESULT IDirectInputDevice8::GetProperty(DIPROPID property, DIPROPHEADER* header) {
  DI_INJECT("GetProperty");
  if (!header) return DIERR_INVALIDPARAM;
  if (data_->kind != kKindController) return DIERR_UNSUPPORTED;
  if (header->dwHow != DIPH_BYOFFSET) return DIERR_INVALIDPARAM;
  AxisSource axis = sourceAtOffset(data_, header->dwObj);
  // The unplugged test comes before the SDL call because the controller pointer is null by then.
  if (axis == kNone || data_->unplugged ||
      !SDL_GameControllerHasAxis(data_->controller, SDL_GameControllerAxis(axis)))
    return DIERR_OBJECTNOTFOUND;
  if (property == DIPROP_RANGE) {
    // The header is the start of a larger structure owned by the caller, so its stated size is
    // checked before writing past the header.
    if (header->dwSize < sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
    auto* r = reinterpret_cast<DIPROPRANGE*>(header);
    // Every axis has the same range, the one axisValue produces.
    r->lMin = 0;
    r->lMax = 65535;
    return DI_OK;
  }
  if (property == DIPROP_DEADZONE) {
    if (header->dwSize < sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
    uint32_t zone = 0;
    // The loop does not stop at the first match, so the latest value set for this controller wins.
    // With none set the dead zone is 0.
    for (const auto& [instance, value] : host().deadZones)
      if (instance == data_->instance) zone = value;
    reinterpret_cast<DIPROPDWORD*>(header)->dwData = zone;
    return DI_OK;
  }
  return DIERR_UNSUPPORTED;
}

HRESULT IDirectInputDevice8::SendForceFeedbackCommand(uint32_t command) {
  DI_INJECT("SendForceFeedbackCommand");
  if (data_->kind != kKindController || data_->unplugged || !SDL_GameControllerHasRumble(data_->controller))
    return DIERR_UNSUPPORTED;
  // Only a reset does anything, by stopping the rumble; other commands succeed without effect.
  if (command == DISFFC_RESET) SDL_GameControllerRumble(data_->controller, 0, 0, 0);
  return DI_OK;
}

HRESULT IDirectInputDevice8::CreateEffect(const DIGUID& kind, const DIEFFECT* effect, IDirectInputEffect** out,
                                          void* outer) {
  DI_INJECT("CreateEffect");
  if (!out || !effect) return DIERR_INVALIDPARAM;
  if (outer) return DIERR_NOAGGREGATION;
  if (!(kind == GUID_ConstantForce)) return DIERR_DEVICENOTREG;
  if (data_->kind != kKindController || data_->unplugged || !SDL_GameControllerHasRumble(data_->controller))
    return DIERR_UNSUPPORTED;
  // Full strength is used when the caller gives no constant-force block or one that is too small.
  int32_t magnitude = int32_t(DI_FFNOMINALMAX);
  if (effect->lpvTypeSpecificParams && effect->cbTypeSpecificParams >= sizeof(DICONSTANTFORCE))
    magnitude = static_cast<const DICONSTANTFORCE*>(effect->lpvTypeSpecificParams)->lMagnitude;
  // The sign of the magnitude is dropped because rumble has no direction, and each factor is
  // capped at 1. With a nominal maximum of 10000, magnitude -5000 at full gain gives 0.5, stored
  // below as 32768.
  double level = std::min(1.0, std::abs(double(magnitude)) / DI_FFNOMINALMAX) *
                 std::min(1.0, double(effect->dwGain) / DI_FFNOMINALMAX);
  auto* e = new IDirectInputEffect;
  e->device_ = data_;
  // DirectInput gives durations in microseconds and SDL takes milliseconds: 1500000 becomes 1500,
  // and anything under 1000 becomes 0.
  e->durationMs_ = effect->dwDuration / 1000;
  e->strength_ = uint16_t(level * 65535.0 + 0.5);
  data_->effects.push_back(e);
  *out = e;
  return DI_OK;
}

// Frees both the data and the object, so the pointer is invalid afterwards. The data leaves the
// shared list first, so a later removal event cannot reach it.
uint32_t IDirectInputDevice8::Release() {
  auto& list = host().devices;
  list.erase(std::remove(list.begin(), list.end(), data_), list.end());
  // Effects are not deleted here. They stay with their holders, and Start and Stop then return
  // DIERR_INPUTLOST.
  for (IDirectInputEffect* e : data_->effects) e->device_ = nullptr;
  if (data_->controller) SDL_GameControllerClose(data_->controller);
  delete data_;
  delete this;
  return 0;
}

// ---- effects ----
HRESULT IDirectInputEffect::Start(uint32_t iterations, uint32_t) {
  DI_INJECT("Start");
  if (!device_ || device_->unplugged || !device_->controller) return DIERR_INPUTLOST;
  // Repeats are played as one longer rumble: 500 ms with 3 iterations runs for 1500 ms. An
  // iteration count of 0 is treated as 1.
  uint32_t ms = durationMs_ * std::max<uint32_t>(iterations, 1);
  // Starting restarts: SDL keeps a rumble of the same strength running without telling the
  // device, so the running one is stopped first.
  SDL_GameControllerRumble(device_->controller, 0, 0, 0);
  // Both motors get the same strength.
  if (SDL_GameControllerRumble(device_->controller, strength_, strength_, ms) != 0) return DIERR_GENERIC;
  return DI_OK;
}

HRESULT IDirectInputEffect::Stop() {
  if (!device_ || device_->unplugged || !device_->controller) return DIERR_INPUTLOST;
  SDL_GameControllerRumble(device_->controller, 0, 0, 0);
  return DI_OK;
}

uint32_t IDirectInputEffect::Release() {
  // The pointer is null if the device was released first. Otherwise the effect leaves the device's
  // list, so that the device's Release does not write to freed memory.
  if (device_) {
    auto& list = device_->effects;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  delete this;
  return 0;
}

// ---- the link to the event pump ----
void dinput_feed_event(const SDL_Event& e) {
  HostInput& h = host();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int sc = e.key.keysym.scancode;
      // Keys without a code are ignored, so entry 0 of the table is never written. Key repeats
      // just store 0x80 again.
      if (sc >= 0 && sc < SDL_NUM_SCANCODES && kKeys.code[sc]) h.keys[kKeys.code[sc]] = e.type == SDL_KEYDOWN ? 0x80 : 0;
      break;
    }
    case SDL_MOUSEMOTION:
      // Adds rather than stores, because several motion events can arrive between two reads.
      h.mouseDx += e.motion.xrel;
      h.mouseDy += e.motion.yrel;
      break;
    case SDL_MOUSEWHEEL:
      // DirectInput counts 120 per wheel notch, so two notches up add 240.
      h.mouseDz += e.wheel.y * 120;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Slots follow DirectInput's order of left, right, middle, then extra, whereas SDL numbers
      // the middle button before the right. Other buttons give -1 and are ignored.
      int slot = e.button.button == SDL_BUTTON_LEFT     ? 0
                 : e.button.button == SDL_BUTTON_RIGHT  ? 1
                 : e.button.button == SDL_BUTTON_MIDDLE ? 2
                 : e.button.button == SDL_BUTTON_X1     ? 3
                                                        : -1;
      if (slot >= 0) h.mouseButtons[slot] = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) clearKeysAndButtons();
      break;
    case SDL_CONTROLLERDEVICEADDED:
      ++h.changeCount;
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // For a removal SDL passes the instance number, not the device index. The loop runs on
      // because more than one device object may hold the same controller.
      for (DIDeviceData* d : h.devices)
        if (d->kind == kKindController && d->instance == uint32_t(e.cdevice.which)) detachController(d);
      ++h.changeCount;
      break;
    default:
      break;
  }
}

uint32_t dinput_device_change_count() { return host().changeCount; }

uint8_t dinput_key_from_scancode(int sc) { return sc >= 0 && sc < SDL_NUM_SCANCODES ? kKeys.code[sc] : 0; }

// Points at the live table, not a copy: the contents change as events are fed, while the pointer
// stays valid.
const uint8_t* dinput_key_table() { return host().keys; }

void dinput_inject_failure(const char* method, HRESULT result, int skip) {
  // A null method leaves the fault disarmed. A skip of 0 or less makes the very next matching call
  // fail.
  host().fault = Fault{method ? method : "", result, skip, method != nullptr};
}
void dinput_clear_failure() { host().fault = Fault{}; }

// ---- for tests: virtual controllers and synthetic events ----
namespace {
// A virtual controller made by a test, known to the test by its position in the list below. SDL
// keeps a pointer to it for the rumble callback, so it must outlive the attached joystick.
struct VirtualPad {
  SDL_Joystick* joystick = nullptr;
  int deviceIndex = -1;
  // One bit per SDL controller axis or button that the pad has; rawIndex turns these bits into
  // joystick indices.
  uint32_t axisMask = 0, buttonMask = 0;
  int rumbleStarts = 0;
  bool rumbling = false;  // the last rumble it received was not 0
  std::string name;
};
// Detached pads leave a null entry instead of being erased, so the handles of the others stay
// valid.
std::vector<VirtualPad*>& virtualPads() {
  static std::vector<VirtualPad*> pads;
  return pads;
}
int SDLCALL countRumble(void* user, Uint16 low, Uint16 high) {
  // Stops are not counted, so the zero rumble that Start sends first does not add to the total.
  if (low || high) ++static_cast<VirtualPad*>(user)->rumbleStarts;
  static_cast<VirtualPad*>(user)->rumbling = low || high;
  return 0;
}
// The raw index of a controller axis or button: its rank among the set bits of the mask.
int rawIndex(uint32_t mask, int bit) {
  if (!(mask & (1u << bit))) return -1;
  int index = 0;
  // With mask binary 1011 and bit 3, bits 0 and 1 are set below it, so the index is 2. A bit
  // missing from the mask has already returned -1.
  for (int i = 0; i < bit; ++i) index += (mask >> i) & 1;
  return index;
}
// Gives null for a handle out of range or already detached, which lets the test functions ignore
// such handles.
VirtualPad* padOf(int handle) {
  auto& pads = virtualPads();
  return handle >= 0 && size_t(handle) < pads.size() ? pads[size_t(handle)] : nullptr;
}
}  // namespace

int dinput_test_attach_controller(const char* name, uint32_t axisMask, uint32_t buttonMask, bool rumble) {
  // Test pads report whether or not a window has focus: tests leave hidden windows without focus
  // behind, and SDL drops a background program's controller events otherwise.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // SDL counts these starts, so each attached pad holds one of its own; the failure path below and
  // the detach function give it back.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) return -1;
  // A mask of 0 asks for all axes, not for none; the same goes for buttons, where it means the
  // first 16.
  if (axisMask == 0) axisMask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  if (buttonMask == 0) buttonMask = (1u << 16) - 1;
  auto* pad = new VirtualPad;
  pad->axisMask = axisMask;
  pad->buttonMask = buttonMask;
  pad->name = name ? name : "";
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = Uint16(__builtin_popcount(axisMask));
  desc.nbuttons = Uint16(__builtin_popcount(buttonMask));
  desc.axis_mask = axisMask;
  desc.button_mask = buttonMask;
  desc.name = pad->name.c_str();
  desc.userdata = pad;
  // Without a callback the pad has no rumble, which lets a test exercise the DIERR_UNSUPPORTED
  // paths.
  if (rumble) desc.Rumble = countRumble;
  pad->deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
  if (pad->deviceIndex < 0 || !(pad->joystick = SDL_JoystickOpen(pad->deviceIndex))) {
    delete pad;
    SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return -1;
  }
  // Sticks rest in the centre, triggers released.
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
    int raw = rawIndex(axisMask, a);
    // A virtual trigger is released at -32768, so leaving it at 0 would read as half pressed.
    if (raw >= 0) SDL_JoystickSetVirtualAxis(pad->joystick, raw, a >= SDL_CONTROLLER_AXIS_TRIGGERLEFT ? -32768 : 0);
  }
  SDL_JoystickUpdate();
  virtualPads().push_back(pad);
  // The handle is a position in the list. Entries are never reused, so an old handle does not come
  // to mean a new pad.
  return int(virtualPads().size() - 1);
}

void dinput_test_detach_controller(int handle) {
  VirtualPad* pad = padOf(handle);
  if (!pad) return;
  // The instance number must be read before the joystick is closed; it then finds the current
  // device index, which may differ from the one at attachment.
  SDL_JoystickID id = SDL_JoystickInstanceID(pad->joystick);
  SDL_JoystickClose(pad->joystick);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  virtualPads()[size_t(handle)] = nullptr;
  delete pad;
  SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

void dinput_test_set_axis(int handle, int axis, int16_t value) {
  VirtualPad* pad = padOf(handle);
  int raw = pad ? rawIndex(pad->axisMask, axis) : -1;
  if (raw < 0) return;
  // SDL reads trigger axes of a virtual controller from the full range, released at -32768.
  int v = axis >= SDL_CONTROLLER_AXIS_TRIGGERLEFT ? value * 2 - 32768 : value;
  SDL_JoystickSetVirtualAxis(pad->joystick, raw, Sint16(std::clamp(v, -32768, 32767)));
}

void dinput_test_set_button(int handle, int button, bool down) {
  VirtualPad* pad = padOf(handle);
  int raw = pad ? rawIndex(pad->buttonMask, button) : -1;
  // A button left out of the pad's mask has no raw index, and the call does nothing.
  if (raw >= 0) SDL_JoystickSetVirtualButton(pad->joystick, raw, down ? SDL_PRESSED : SDL_RELEASED);
}

void dinput_test_set_dead_zone(int handle, uint32_t value) {
  VirtualPad* pad = padOf(handle);
  // Stored under the instance number, which the device shares, so it can be set before or after
  // CreateDevice. A newer entry overrides older ones when read.
  if (pad) host().deadZones.emplace_back(uint32_t(SDL_JoystickInstanceID(pad->joystick)), value);
}

int dinput_test_rumble_starts(int handle) {
  VirtualPad* pad = padOf(handle);
  return pad ? pad->rumbleStarts : 0;
}

bool dinput_test_rumbling(int handle) {
  VirtualPad* pad = padOf(handle);
  return pad && pad->rumbling;
}

// This and the functions below only queue an event; the shared state changes once the event is
// taken from the queue and passed to dinput_feed_event.
void dinput_test_push_key(int sdlScancode, bool down) {
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_Scancode(sdlScancode);
  SDL_PushEvent(&e);
}

void dinput_test_push_mouse_motion(int x, int y, int dx, int dy) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEMOTION;
  // The position is carried for other readers of the event; the mouse device uses only the
  // relative motion.
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

void dinput_test_push_mouse_button(int button, bool down) {
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  // Takes SDL's button number, which dinput_feed_event converts to a slot.
  e.button.button = Uint8(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

// When fed, this releases all held keys and mouse buttons in the shared state.
void dinput_test_push_focus_lost() {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
}
