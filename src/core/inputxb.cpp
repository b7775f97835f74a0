// The pad layer: logical buttons, sticks, timing, flicks, waggle and rumble.
#include "core/inputxb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "core/inputneeds.h"
#include "core/platform/vyx/plat.h"

// Refreshes a pad record from the polled device and derives from it the buttons, stick values,
// taps, flicks and waggle progress that the query functions read. inputUpdatePad picks the record
// and inputUpdatePadRecord does the work in a fixed order: keep the old held mask, poll, process
// the sticks, add stick and flick buttons, time the presses, then drop conflicting buttons. The
// button map is taken from gPad whichever record is updated, and flick state and the device
// pointer are shared in gPadLayer. Rumble requests collect in the record until they are cleared.
PAD_STATE gPad;
PAD_STATE gPadCopies[kPadCopies];
uint64_t& gPadHeld = gPad.held;
uint64_t& gPadPrev = gPad.previous;
uint8_t (&gPadAnalog)[kPadInputs] = gPad.analog;
int32_t gInputMode = 2;
int32_t gActivePadPort = 4;
StickAngleFilter gStickAngleFilter = nullptr;
float gRawStickAngle = 0.0f;

namespace {
// Indexed by logical button, giving an input. Buttons may share an input, as button 3 and
// kPadMenuAccept both use 0. The stick buttons use inputs 12 to 15, which the stick code fills,
// and the four -1 entries are the direction buttons, set straight in the held mask.
constexpr int32_t kDefaultMap[kPadButtons] = {1, 2,  3,  0,  7,  6,  4,  4,  6,  12, 13, 14, 15, 9, 9, 8, 5,  10,
                                             11, -1, -1, -1, -1, 2, 6, 7, 0, 1, 7, 6, 6, 10, 5, 7, 11, 4};
constexpr float kDoubleTapPress = 0.108333f;  // longest press that can start a double tap
constexpr float kDoubleTapGap = 0.175f;       // longest gap between its release and the next press
constexpr float kTapHold = 0.12f;             // a press held this long resolves as a tap
constexpr float kChordWindow = 0.12f;
constexpr float kFlickNear = 12.0f, kFlickFull = 120.0f, kFlickTime = 0.15f;

StickAngleFilter gSavedFilter = nullptr;
INPUTXB_STATE gPadLayer{0, -1.0f, 0, nullptr};
int32_t gSavedPort = 4;

INPUT_GAME_HOOKS gHooks{};

void fireTrigger(int32_t type) {
  if (gHooks.fireObjectTrigger) gHooks.fireObjectTrigger(gPlayerLevelObject, type);
}

bool isHeld(uint64_t mask, int b) { return (mask >> b) & 1; }

// A flick: the left stick pushed from near the centre to full deflection and back within
// kFlickTime of leaving the centre. Returns true on the update that completes one.
bool flickStep(PAD_STATE* pad) {
  float m = pad->leftMagnitude;
  if (m >= kFlickNear) gPadLayer.flickTimer += gFrameTime;
  if (m < kFlickNear) {
    bool flicked = false;
    // Back at the centre, an armed flick is judged once and disarmed; a slow push also ends here
    // but returns false.
    if (gPadLayer.flickArmed) {
      gPadLayer.flickArmed = 0;
      flicked = gPadLayer.flickTimer < kFlickTime;
      gPadLayer.flickTimer = -0.00001f;
      return flicked;
    }
    gPadLayer.flickTimer = -0.00001f;
  }
  if (m > kFlickFull && !gPadLayer.flickArmed) {
    pad->flickDirections = 0;
    constexpr float pi = std::numbers::pi_v<float>;
    float a = std::fmod(pad->leftAngle, 2.0f * pi);
    if (a < 0) a += 2.0f * pi;
    // Adding an eighth of a turn centres each quarter on its direction. Left is pi/2, so (3pi/4) /
    // (pi/2) = 1.5 gives 1; just under a full turn gives 4, which the mask folds to 0, up.
    int quarter = int(std::floor((a + pi / 4.0f) / (pi / 2.0f))) & 3;  // 0 up, 1 left, 2 down, 3 right
    static constexpr uint8_t bits[4] = {kFlickUp, kFlickLeft, kFlickDown, kFlickRight};
    pad->flickDirections |= bits[quarter];
    gPadLayer.flickArmed = 1;
  }
  return false;
}

// Ends the meter the same way whether time ran out or the target was reached. The record is
// settled before the hooks run, so a waggle started from inside a hook is kept.
void endWaggle(PAD_STATE* pad) {
  pad->waggleTarget = -1;
  pad->waggleDone = 1;
  if (gHooks.stopElectrocution) gHooks.stopElectrocution(gPlayerLevelObject);
  fireTrigger(56);
}

void waggleStep(PAD_STATE* pad) {
  if (pad->waggleTarget == -1 || gDirectorCamActive || !gRoomLevelData || gGamePaused != 0) return;
  pad->waggleTimeLeft -= gFrameTime;
  if (pad->waggleTimeLeft <= 0.0f) {
    endWaggle(pad);
    return;
  }
  float dx = float(pad->leftProcX) - float(pad->wagglePrevX);
  float dy = float(pad->leftProcY) - float(pad->wagglePrevY);
  // Progress is the length of the path the processed stick travels, so a swing from full left to
  // full right adds 254. With target 300 the triggers come at 100, 200 and 300, and one long swing
  // can fire more than one in an update.
  pad->waggleTravel += std::sqrt(dx * dx + dy * dy);
  if (!pad->waggleThird && pad->waggleTravel >= float(pad->waggleTarget / 3)) {
    pad->waggleThird = 1;
    fireTrigger(54);
  }
  if (!pad->waggleTwoThirds && pad->waggleTravel >= float(2 * pad->waggleTarget / 3)) {
    pad->waggleTwoThirds = 1;
    fireTrigger(55);
  }
  if (pad->waggleTravel >= float(pad->waggleTarget)) {
    endWaggle(pad);
    return;
  }
  pad->wagglePrevX = pad->leftProcX;
  pad->wagglePrevY = pad->leftProcY;
}

int8_t stickAbs(int8_t v) { return int8_t(v < 0 ? -v : v); }
}  // namespace

const INPUTXB_STATE& inputxbState() { return gPadLayer; }

void inputDefaultButtonMap(PAD_STATE* pad) { std::memcpy(pad->map, kDefaultMap, sizeof kDefaultMap); }

void PadInit(PAD_STATE* pad, int32_t port, int32_t slot) {
  pad->port = port;
  pad->slot = slot;
  int32_t result = CreateGamepads(&gPadLayer.deviceState);
  ASSERT(result >= 0, "PadInit() - Call to CreateGamepads() failed!");
  pad->held = pad->previous = 0;
  pad->leftAngle = pad->leftMagnitude = 0.0f;
  pad->waggleTarget = -1;
  pad->waggleDone = 0;
  pad->waggleTravel = 0.0f;
  pad->waggleTimeLeft = 0.0f;
  pad->waggleThird = pad->waggleTwoThirds = 0;
}

void inputPadInitDefault(PAD_STATE* pad) { PadInit(pad, 0, 0); }

void inputOpenPad(PAD_STATE* pad, int32_t port, int32_t slot) {
  std::memset(pad, 0, sizeof *pad);
  // A cleared record would read as a running meter with target 0.
  pad->waggleTarget = -1;
  pad->port = port;
  pad->slot = slot;
  // The device record is shared, so just the first opened pad creates it.
  if (!gPadLayer.padOpened) {
    gPadLayer.padOpened = 1;
    PadInit(pad, port, slot);
  }
  // The cleared map would bind each button to input 0, so the defaults must follow the memset.
  inputDefaultButtonMap(pad);
  plat_debug_printf("Pad: port=%d slot=%d opened\n", port, slot);
}

void inputOpenMasterPad() { inputOpenPad(&gPad, 0, 0); }

void inputCopyMasterPad() {
  for (PAD_STATE& copy : gPadCopies) copy = gPad;
}

void inputSetGameMode() { gInputMode = 1; }
void inputSetMenuMode() { gInputMode = 2; }
void inputSetStickAngleFilter(StickAngleFilter filter) { gStickAngleFilter = filter; }
void inputSaveStickAngleFilter() { gSavedFilter = gStickAngleFilter; }
void inputRestoreStickAngleFilter() { gStickAngleFilter = gSavedFilter; }

void inputReadDeviceState(PAD_STATE* pad) {
  INPUT_DEVICE_STATE* dev = gPadLayer.deviceState;
  if (!dev) return;
  PollInputDevices(dev);
  for (int i = 0; i < 8; ++i) gPad.analog[i] = dev->analog[i];
  for (int i = 0; i < 4; ++i) gPad.analog[8 + i] = (dev->buttons & (0x10 << i)) ? 255 : 0;
  uint64_t held = 0;
  for (int b = 0; b < kPadButtons; ++b) {
    int input = gPad.map[b];
    if (input >= 0 && input < kPadInputs && gPad.analog[input] > 30) held |= padBit(b);
  }
  pad->held = held;
  pad->dpadX = int8_t(((dev->buttons & kDevLeft) ? -127 : 0) + ((dev->buttons & kDevRight) ? 127 : 0));
  pad->dpadY = int8_t(((dev->buttons & kDevDown) ? -127 : 0) + ((dev->buttons & kDevUp) ? 127 : 0));
  pad->leftX = dev->leftX;
  pad->leftY = dev->leftY;
  pad->rightX = dev->rightX;
  pad->rightY = dev->rightY;
}

void inputProcessStick(int8_t x, int8_t y, int8_t* outX, int8_t* outY, float* outMagnitude, float* outAngle,
                       int32_t stick) {
  float fx = float(x) / 127.0f, fy = float(y) / 127.0f;
  float m = fx * fx + fy * fy;
  float length = std::sqrt(m);
  if (m == 0.0f || length == 0.0f) {
    *outAngle = 0.0f;
    *outX = *outY = 0;
    *outMagnitude = 0.0f;
    return;
  }
  // A diagonal can exceed length 1, so it is cut to the circle: (127, 127) has length 1.41 and
  // yields 127.
  float magnitude = std::min(length, 1.0f) * 127.0f;
  // Angle 0 is up and positive angles turn left; the sine and cosine below undo this same
  // convention. A filter changes the direction but not the strength.
  float angle = std::atan2(-fx, fy);
  if (gInputMode == 1 && gStickAngleFilter) {
    gRawStickAngle = angle;
    angle = gStickAngleFilter(angle, stick);
  }
  *outMagnitude = magnitude;
  *outAngle = angle;
  *outX = int8_t(std::trunc(-std::sin(angle) * magnitude));
  *outY = int8_t(std::trunc(std::cos(angle) * magnitude));
}

void inputUpdateButtonTiming(PAD_STATE* pad) {
  float t = gWorldTime;
  pad->doubleTapped = 0;
  pad->tapped = 0;
  for (int b = 0; b < kPadButtons; ++b) {
    uint64_t bit = padBit(b);
    bool now = isHeld(pad->held, b), before = isHeld(pad->previous, b);
    if (now && !before) {
      // pressTime still holds the earlier press here. Pressed at 1.00, released at 1.05 and
      // pressed again at 1.20 gives 0.05 and 0.15, a double tap; the second press is then not
      // pending and reports no tap of its own.
      if (pad->releaseTime[b] - pad->pressTime[b] <= kDoubleTapPress && t - pad->releaseTime[b] <= kDoubleTapGap) {
        pad->doubleTapped |= bit;
        pad->pending &= ~bit;
      } else {
        pad->pending |= bit;
      }
      pad->pressTime[b] = t;
      pad->pressFrame[b] = gLoopPassCount;
    }
    if (before && !now) pad->releaseTime[b] = t;
    // A pending press becomes a tap on release, or after kTapHold while still down, so the first
    // half of a double tap has by then been reported as a tap.
    if ((pad->pending & bit) && (!now || t - pad->pressTime[b] > kTapHold)) {
      pad->tapped |= bit;
      pad->pending &= ~bit;
    }
  }
}

void inputSetGameHooks(const INPUT_GAME_HOOKS& hooks) { gHooks = hooks; }
const INPUT_GAME_HOOKS& inputGameHooks() { return gHooks; }

void inputUpdatePadRecord(PAD_STATE* pad) {
  if (pad->held != pad->previous && gHooks.resetAttractTimer) gHooks.resetAttractTimer();
  pad->previous = pad->held;
  // Replaces the stick strengths left in gPad's inputs 12 to 15, which polling does not write and
  // which would otherwise read as still held.
  std::memcpy(pad->analog, pad->heldOverAnalog, sizeof pad->analog);
  pad->prevDpadX = pad->dpadX;
  pad->prevDpadY = pad->dpadY;
  inputReadDeviceState(pad);
  if (pad->held != pad->previous && gHooks.resetAttractTimer) gHooks.resetAttractTimer();

  if (gInspectorOpen) {
    // The inspector keeps the menu buttons: whatever shares their inputs is withheld.
    for (int b = 0; b < kPadButtons; ++b) {
      if (b == kPadMenuAccept || b == kPadMenuBack) continue;
      int input = gPad.map[b];
      if (input >= 0 && (input == gPad.map[kPadMenuAccept] || input == gPad.map[kPadMenuBack])) {
        pad->held &= ~padBit(b);
        if (input < kPadInputs) gPad.analog[input] = 0;
      }
    }
  } else {
    // Each axis takes the stronger of D-pad and stick. While the inspector is open this is
    // skipped, so steering its menu with the D-pad does not move the left stick.
    if (stickAbs(pad->dpadX) > stickAbs(pad->leftX)) pad->leftX = pad->dpadX;
    if (stickAbs(pad->dpadY) > stickAbs(pad->leftY)) pad->leftY = pad->dpadY;
  }

  inputProcessStick(pad->leftX, pad->leftY, &pad->leftProcX, &pad->leftProcY, &pad->leftMagnitude, &pad->leftAngle, 0);
  inputProcessStick(pad->rightX, pad->rightY, &pad->rightProcX, &pad->rightProcY, &pad->rightMagnitude,
                    &pad->rightAngle, 1);

  auto setInput = [](int b, int value) {
    int input = gPad.map[b];
    if (input >= 0 && input < kPadInputs) gPad.analog[input] = uint8_t(value);
  };
  setInput(kPadStickUp, 2 * std::max<int>(pad->leftProcY, 0));
  setInput(kPadStickDown, 2 * std::max<int>(-pad->leftProcY, 0));
  setInput(kPadStickLeft, 2 * std::max<int>(-pad->leftProcX, 0));
  setInput(kPadStickRight, 2 * std::max<int>(pad->leftProcX, 0));
  // In menus the stick must pass 80 of 127 (80 * 2 = 160 is not enough); in other modes the
  // smallest processed deflection holds the button.
  int threshold = gInputMode == 2 ? 160 : 0;
  for (int b = kPadStickUp; b <= kPadStickRight; ++b) {
    int input = gPad.map[b];
    if (input >= 0 && input < kPadInputs && gPad.analog[input] > threshold) pad->held |= padBit(b);
  }

  if (gStickDirectionOption == 1) {
    int x = pad->rightProcX, y = pad->rightProcY;
    if (std::abs(y) >= std::abs(x)) {
      if (y > 32) pad->held |= padBit(kPadDirUp);
      if (y < -32) pad->held |= padBit(kPadDirDown);
    } else {
      if (x < -32) pad->held |= padBit(kPadDirLeft);
      if (x > 32) pad->held |= padBit(kPadDirRight);
    }
  } else if (flickStep(pad)) {
    // A flick holds its direction for this update alone, since the next poll rebuilds the mask.
    if (pad->flickDirections & kFlickUp) pad->held |= padBit(kPadDirUp);
    if (pad->flickDirections & kFlickDown) pad->held |= padBit(kPadDirDown);
    if (pad->flickDirections & kFlickLeft) pad->held |= padBit(kPadDirLeft);
    if (pad->flickDirections & kFlickRight) pad->held |= padBit(kPadDirRight);
  }

  inputUpdateButtonTiming(pad);
  if (pad == &gPad) waggleStep(pad);

  // Accept and start win over both back buttons, so one update cannot confirm and go back.
  if (isHeld(pad->held, kPadMenuAccept)) pad->held &= ~(padBit(kPadMenuBack) | padBit(kPadBack));
  if (isHeld(pad->held, kPadStart)) pad->held &= ~(padBit(kPadBack) | padBit(kPadMenuBack));
}

void inputUpdatePad(PAD_STATE* pad) {
  if (gActivePadPort == 4 || gActivePadPort == 5) {
    int32_t saved = gActivePadPort;
    // With no port chosen, or the pad removed, the master record is updated instead of the
    // argument, under port 0 for the length of the call.
    gActivePadPort = 0;
    inputUpdatePadRecord(&gPad);
    gActivePadPort = saved;
  } else {
    inputUpdatePadRecord(pad);
  }
}

void inputConsumePresses() { gPad.previous = gPad.held; }
void inputClearHeld() { gPad.held = 0; }

bool inputButtonsPressedTogether(PAD_STATE* pad, uint64_t mask) {
  // At least one button of the chord must be new now, so a chord that stays held is not reported
  // again.
  uint64_t newly = (pad->held ^ pad->previous) & pad->held & mask;
  if (!newly || (pad->held & mask) != mask) return false;
  for (int b = 0; b < kPadButtons; ++b)
    if (isHeld(mask, b) && gWorldTime - pad->pressTime[b] > kChordWindow) return false;
  // The presses are used up by the chord and must not turn into taps as well.
  pad->pending &= ~mask;
  return true;
}

bool inputButtonRepeat(uint64_t mask, int32_t delayFrames, int32_t periodFrames) {
  uint64_t held = gPad.held & mask;
  if (!held) return false;
  if ((gPad.held ^ gPad.previous) & held) return true;
  for (int b = 0; b < kPadButtons; ++b) {
    if (!isHeld(held, b)) continue;
    // With delay 20 and period 5, a held button reports at the press and then at frames 20, 25 and
    // 30.
    int64_t n = int64_t(gLoopPassCount - gPad.pressFrame[b]);
    if (n < delayFrames) continue;
    // A period of 0 or less repeats only once, at the delay.
    if (periodFrames <= 0 ? n == delayFrames : (n - delayFrames) % periodFrames == 0) return true;
  }
  return false;
}

bool inputIsPadRemoved() { return gActivePadPort == 5; }
bool inputIsWaggleIdle() { return gPad.waggleTarget == -1; }

int32_t inputLatchMenuButtons(PAD_STATE* pad) {
  for (int b = 0; b < kPadButtons; ++b) {
    if (b == kPadMenuAccept || b == kPadMenuBack) continue;
    int input = pad->map[b];
    int source = input == pad->map[kPadMenuAccept] ? pad->map[kPadMenuAccept]
                 : input == pad->map[kPadMenuBack] ? pad->map[kPadMenuBack]
                                                   : -1;
    if (source < 0 || input < 0 || input >= kPadInputs || source >= kPadInputs) continue;
    // Setting both masks makes the button look held already, so a press still down when the
    // inspector closes is not new to the game.
    pad->held |= padBit(b);
    pad->previous |= padBit(b);
    pad->heldOverAnalog[input] = pad->analog[source];
    pad->analog[input] = pad->analog[source];
  }
  return 1;
}

void inputClearRumble() { gPad.rumbleBig = gPad.rumbleSmall = 0; }

void inputStopRumble() {
  inputClearRumble();
  inputSetRumble(&gPad, 0, 0);
  StopRumbleEffect();
}

void inputRequestRumble(PAD_STATE* pad, uint32_t big, uint32_t small) {
  if (gGameFlags & (1u << 9)) return;
  // The strongest request of each kind stands until the requests are cleared.
  pad->rumbleBig = uint8_t(std::max<uint32_t>(pad->rumbleBig, std::min<uint32_t>(big, 255)));
  pad->rumbleSmall = uint8_t(std::max<uint32_t>(pad->rumbleSmall, std::min<uint32_t>(small, 255)));
}

void inputApplyRumble() { inputSetRumble(&gPad, gPad.rumbleBig, gPad.rumbleSmall); }

void inputSetRumble(PAD_STATE*, uint32_t big, uint32_t small) {
  uint32_t strength = 0;
  // Big 1 with small 0 gives 128, half strength, and big 2 reaches 256, full. Small alone counts
  // directly, so 64 is a quarter. With vibration off a zero is still sent.
  if (gVibrationOption != 0) strength = big != 0 ? (big * 256 + small) / 2 : small;
  strength = std::min<uint32_t>(strength, 256);
  SetRumbleEffect(float(strength) / 256.0f);
}

int32_t inputStartStickWaggle(int32_t target, float seconds) {
  gPad.waggleTarget = target;
  gPad.waggleDone = 0;
  gPad.waggleTravel = 0.0f;
  gPad.waggleThird = gPad.waggleTwoThirds = 0;
  gPad.waggleTimeLeft = seconds;
  return 1;
}

void inputOverridePort(int32_t port) {
  gSavedPort = gActivePadPort;
  gActivePadPort = port;
}
void inputRestorePort() { gActivePadPort = gSavedPort; }
void inputResetActivePort() { gActivePadPort = 4; }
void inputFlushPadOnRemoval() {}
