#pragma once
// The pad layer: turns the polled device record into the pad record the whole game reads
// (36 logical buttons in 64-bit masks, analog values per input, processed sticks, taps, double
// taps, chords, auto-repeat, flicks, the stick-waggle meter and rumble requests).
// Main thread only.
#include <cstdint>

#include "core/xbinput.h"

inline constexpr int kPadButtons = 36;
inline constexpr int kPadInputs = 32;
inline constexpr uint64_t padBit(int b) { return uint64_t(1) << b; }

// Logical buttons with a role in this layer.
enum : int {
  kPadStickUp = 9,
  kPadStickDown = 10,
  kPadStickLeft = 11,
  kPadStickRight = 12,
  kPadBack = 13,
  kPadStart = 15,
  kPadDirLeft = 19,
  kPadDirRight = 20,
  kPadDirUp = 21,
  kPadDirDown = 22,
  kPadMenuAccept = 26,
  kPadMenuBack = 27,
};
// Flick direction bits.
enum : uint8_t { kFlickUp = 0x04, kFlickDown = 0x08, kFlickLeft = 0x10, kFlickRight = 0x20 };

struct PAD_STATE {
  int32_t map[kPadButtons];  // input index of each logical button, -1 unbound
  uint64_t held;
  uint64_t previous;
  uint64_t doubleTapped;
  uint64_t tapped;
  uint64_t pending;
  uint32_t pressFrame[kPadButtons];
  float pressTime[kPadButtons];
  float releaseTime[kPadButtons];
  int32_t waggleTarget;  // -1 while no meter runs
  uint32_t waggleDone;
  float waggleTravel;
  float waggleTimeLeft;
  int8_t wagglePrevX, wagglePrevY;
  uint8_t waggleThird, waggleTwoThirds;
  int32_t port, slot;
  int8_t prevDpadX, prevDpadY;
  int8_t dpadX, dpadY;
  int8_t leftX, leftY, rightX, rightY;
  float leftAngle, leftMagnitude;
  int8_t leftProcX, leftProcY;
  float rightAngle, rightMagnitude;
  int8_t rightProcX, rightProcY;
  uint8_t heldOverAnalog[kPadInputs];
  uint8_t analog[kPadInputs];
  uint8_t flickDirections;
  uint8_t rumbleBig, rumbleSmall;
};

extern PAD_STATE gPad;
// Copies of the master record, taken by inputCopyMasterPad: once the master pad is opened at
// start-up and when a movie starts. They are snapshots; the per-frame update does not touch them.
inline constexpr int kPadCopies = 4;
extern PAD_STATE gPadCopies[kPadCopies];
// gPad's held and previous masks (both 32-bit words in one value); newly pressed is
// (gPadHeld ^ gPadPrev) & gPadHeld.
extern uint64_t& gPadHeld;
extern uint64_t& gPadPrev;
extern uint8_t (&gPadAnalog)[kPadInputs];

extern int32_t gInputMode;  // 1 game, 2 menu (start), 3 movie
extern int32_t gActivePadPort;  // 4 none chosen, 5 controller removed, 0..3 a port
using StickAngleFilter = float (*)(float angle, int32_t stick);
extern StickAngleFilter gStickAngleFilter;
extern float gRawStickAngle;

// Set-up and modes.
void inputOpenPad(PAD_STATE* pad, int32_t port, int32_t slot);
void inputOpenMasterPad();
void inputCopyMasterPad();  // gPad into each of gPadCopies
void PadInit(PAD_STATE* pad, int32_t port, int32_t slot);
void inputPadInitDefault(PAD_STATE* pad);
void inputDefaultButtonMap(PAD_STATE* pad);
void inputSetGameMode();
void inputSetMenuMode();
void inputSetStickAngleFilter(StickAngleFilter filter);
void inputSaveStickAngleFilter();
void inputRestoreStickAngleFilter();

// Per frame.
void inputUpdatePad(PAD_STATE* pad);
void inputUpdatePadRecord(PAD_STATE* pad);
void inputReadDeviceState(PAD_STATE* pad);
void inputProcessStick(int8_t x, int8_t y, int8_t* outX, int8_t* outY, float* outMagnitude, float* outAngle,
                       int32_t stick);
void inputUpdateButtonTiming(PAD_STATE* pad);
void inputConsumePresses();
void inputClearHeld();

// Queries.
bool inputButtonsPressedTogether(PAD_STATE* pad, uint64_t mask);
bool inputButtonRepeat(uint64_t mask, int32_t delayFrames, int32_t periodFrames);
bool inputIsPadRemoved();
bool inputIsWaggleIdle();

// Menus.
int32_t inputLatchMenuButtons(PAD_STATE* pad);

// Rumble.
void inputClearRumble();
// Clears the requests and stops the motor at once (a movie starts).
void inputStopRumble();
void inputRequestRumble(PAD_STATE* pad, uint32_t big, uint32_t small);
void inputApplyRumble();
void inputSetRumble(PAD_STATE* pad, uint32_t big, uint32_t small);

// Waggle meter.
int32_t inputStartStickWaggle(int32_t target, float seconds);

// Ports.
void inputOverridePort(int32_t port);
void inputRestorePort();
void inputResetActivePort();
void inputFlushPadOnRemoval();

// The pad layer's own state, for tests.
struct INPUTXB_STATE {
  uint32_t flickArmed;
  float flickTimer;
  uint32_t padOpened;
  INPUT_DEVICE_STATE* deviceState;
};
const INPUTXB_STATE& inputxbState();
