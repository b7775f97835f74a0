// The pad layer: stick processing, logical buttons, timings, flicks, waggle, rumble, latch.
#include "core/inputneeds.h"
#include "core/inputxb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "input_fixture.h"
#include "sound/music.h"

namespace {
using namespace input_test;
constexpr float kPi = std::numbers::pi_v<float>;

// Logical buttons of the default map reached from the keyboard in game mode.
constexpr int kJumpButton = 3;     // input 0, Jump (space); also 26, menu accept
constexpr int kPunchButton = 1;    // input 2, Punch (numeric pad 4); also 23
constexpr int kActionButton = 0;   // input 1, Action (numeric pad 6); also 27, menu back

class Pads : public InputTest {};

TEST(StickProcessing, CentreCornersAndDirections) {
  gInputMode = 2;
  struct Case {
    int8_t x, y;
    int8_t px, py;
    float magnitude, angle;
  } cases[] = {
      {0, 0, 0, 0, 0.0f, 0.0f},
      {0, 127, 0, 127, 127.0f, 0.0f},
      {0, -127, 0, -127, 127.0f, kPi},
      {-127, 0, -127, 0, 127.0f, kPi / 2},
      {127, 0, 127, 0, 127.0f, -kPi / 2},
      {127, 127, 89, 89, 127.0f, -kPi / 4},  // a corner is cut back to the unit circle
      {-127, -127, -89, -89, 127.0f, 3 * kPi / 4},
      {0, 64, 0, 64, 64.0f, 0.0f},
      {-40, 0, -40, 0, 40.0f, kPi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.x) << "," << int(c.y));
    int8_t px, py;
    float m, a;
    inputProcessStick(c.x, c.y, &px, &py, &m, &a, 0);
    EXPECT_EQ(px, c.px);
    EXPECT_EQ(py, c.py);
    EXPECT_NEAR(m, c.magnitude, 1e-4);
    EXPECT_NEAR(std::remainder(a - c.angle, 2 * kPi), 0.0f, 1e-5);
  }
}

TEST(StickProcessing, FilterBendsTheAngleOnlyInGameMode) {
  static int lastStick;
  gStickAngleFilter = [](float angle, int32_t stick) {
    lastStick = stick;
    return angle + kPi / 2;  // a quarter turn to the left
  };
  int8_t px, py;
  float m, a;
  gInputMode = 1;
  gRawStickAngle = 99.0f;
  inputProcessStick(0, 127, &px, &py, &m, &a, 1);
  EXPECT_NEAR(gRawStickAngle, 0.0f, 1e-6);
  EXPECT_NEAR(a, kPi / 2, 1e-6);
  EXPECT_EQ(lastStick, 1);
  EXPECT_EQ(px, -127);
  EXPECT_EQ(py, 0);
  gInputMode = 2;
  gRawStickAngle = 99.0f;
  inputProcessStick(0, 127, &px, &py, &m, &a, 0);
  EXPECT_EQ(gRawStickAngle, 99.0f);
  EXPECT_EQ(py, 127);
  inputSaveStickAngleFilter();
  inputSetStickAngleFilter(nullptr);
  EXPECT_EQ(gStickAngleFilter, nullptr);
  inputRestoreStickAngleFilter();
  EXPECT_NE(gStickAngleFilter, nullptr);
  gStickAngleFilter = nullptr;
}

TEST_F(Pads, DeviceRecordBecomesAnalogInputsAndHeldButtons) {
  open();
  key(kSdlScancodeSpace, true);   // Jump slot: input 0
  key(kSdlScancodeEscape, true);  // start bit: input 8
  key(kSdlScancodeW, true);       // up bit: the d-pad
  frame();
  EXPECT_EQ(gPadAnalog[0], 255);
  EXPECT_EQ(gPadAnalog[8], 255);
  EXPECT_EQ(gPadAnalog[9], 0);
  // Every logical button mapped to input 0 or 8 is held; the rest are not.
  for (int b = 0; b < kPadButtons; ++b) {
    bool want = gPad.map[b] == 0 || gPad.map[b] == 8 || b == kPadStickUp;
    EXPECT_EQ(held(b), want) << b;
  }
  EXPECT_TRUE(pressed(kJumpButton));
  EXPECT_EQ(gPad.dpadY, 127);
  EXPECT_EQ(gPad.leftY, 127);  // the d-pad beats the resting stick
  EXPECT_EQ(gPad.leftProcY, 127);
  EXPECT_EQ(gPadAnalog[12], 254);
  frame();
  EXPECT_TRUE(held(kJumpButton));
  EXPECT_FALSE(pressed(kJumpButton));
  inputConsumePresses();
  EXPECT_EQ(gPadPrev, gPadHeld);
  inputClearHeld();
  EXPECT_EQ(gPadHeld, 0u);
}

// The copies are snapshots of the master record: a press on the master pad reaches every copy
// when it is copied, and later frames leave the copies as they were.
TEST_F(Pads, CopiesOfTheMasterPadTakeItsPress) {
  open();
  std::memset(gPadCopies, 0, sizeof gPadCopies);
  key(kSdlScancodeSpace, true);  // Jump slot: input 0
  frame();
  ASSERT_TRUE(pressed(kJumpButton));
  inputCopyMasterPad();
  for (const PAD_STATE& copy : gPadCopies) {
    EXPECT_EQ(std::memcmp(copy.map, gPad.map, sizeof gPad.map), 0);
    EXPECT_EQ(copy.waggleTarget, -1);
    EXPECT_TRUE((copy.held >> kJumpButton) & 1);
    EXPECT_FALSE((copy.previous >> kJumpButton) & 1);
    EXPECT_EQ(copy.analog[0], 255);
    EXPECT_EQ(copy.pressTime[kJumpButton], gWorldTime);
  }
  key(kSdlScancodeSpace, false);
  frame();
  ASSERT_FALSE(held(kJumpButton));
  for (const PAD_STATE& copy : gPadCopies) EXPECT_TRUE((copy.held >> kJumpButton) & 1);
}

void recordAttractReset() { pending::record("FE_MAIN_ResetAttractTimer"); }

TEST_F(Pads, HeldChangesResetTheAttractTimer) {
  // The front end's countdown restart, seen through the hook the game installs.
  const INPUT_GAME_HOOKS saved = inputGameHooks();
  INPUT_GAME_HOOKS hooks = saved;
  hooks.resetAttractTimer = recordAttractReset;
  inputSetGameHooks(hooks);
  open();
  frame();
  pending::clear();
  frame();
  EXPECT_EQ(countCalls("FE_MAIN_ResetAttractTimer"), 0);
  key(kSdlScancodeSpace, true);
  frame();
  EXPECT_EQ(countCalls("FE_MAIN_ResetAttractTimer"), 1);  // after the read
  frame();
  EXPECT_EQ(countCalls("FE_MAIN_ResetAttractTimer"), 2);  // held differed from previous at the start
  frame();
  EXPECT_EQ(countCalls("FE_MAIN_ResetAttractTimer"), 2);
  inputSetGameHooks(saved);
}

TEST_F(Pads, AcceptOrStartHeldReleasesTheBackButtons) {
  open();
  struct Case {
    const char* label;
    int keyA, keyB;
    int cleared;
    int kept;
  } cases[] = {
      {"accept over menu back", kSdlScancodeSpace, 94 /* numeric pad 6: Action */, kPadMenuBack, kActionButton},
      {"accept over back", kSdlScancodeSpace, kSdlScancodeGrave, kPadBack, 14},
      {"start over back", kSdlScancodeEscape, kSdlScancodeGrave, kPadBack, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    key(c.keyA, true);
    key(c.keyB, true);
    frame();
    EXPECT_FALSE(held(c.cleared));
    EXPECT_TRUE(held(c.kept));
    key(c.keyA, false);
    frame();
    EXPECT_TRUE(held(c.cleared));  // back reads as held again once accept is up
    key(c.keyB, false);
    frame();
  }
}

TEST_F(Pads, InspectorWithholdsButtonsSharingTheMenuInputs) {
  open();
  gInspectorOpen = 1;
  key(kSdlScancodeSpace, true);
  frame();
  EXPECT_TRUE(held(kPadMenuAccept));
  EXPECT_FALSE(held(kJumpButton));
  EXPECT_EQ(gPadAnalog[0], 0);
  gInspectorOpen = 0;
  frame();
  EXPECT_TRUE(held(kJumpButton));
}

// Pressing and releasing one button at given world times: the frames at which tapped and
// double tapped show. Each step is a frame at time t with the button down or up.
TEST_F(Pads, TapAndDoubleTapTimings) {
  struct Step {
    float t;
    bool down;
    bool tapped, doubleTapped;
  };
  struct Case {
    const char* label;
    std::vector<Step> steps;
  } cases[] = {
      {"quick double tap", {{1.00f, true, false, false}, {1.10f, false, true, false},
                            {1.26f, true, false, true}, {1.30f, false, false, false}}},
      {"first press too long", {{1.00f, true, false, false}, {1.115f, false, true, false},
                                {1.20f, true, false, false}, {1.25f, false, true, false}}},
      {"gap too long", {{1.00f, true, false, false}, {1.10f, false, true, false},
                        {1.29f, true, false, false}, {1.35f, false, true, false}}},
      {"held resolves after 0.12 s", {{1.00f, true, false, false}, {1.11f, true, false, false},
                                      {1.13f, true, true, false}, {1.50f, true, false, false},
                                      {1.60f, false, false, false}}},
      {"frozen world: every re-press is a double tap", {{2.00f, true, false, false}, {2.00f, false, true, false},
                                                        {2.00f, true, false, true}, {2.00f, false, false, false},
                                                        {2.00f, true, false, true}}},
      {"frozen held press resolves only on release", {{3.00f, true, false, false}, {3.00f, true, false, false},
                                                     {3.00f, false, true, false}}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const float base = gWorldTime + 5.0f;  // long after the previous case
    frameAt(base);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.t);
      key(kSdlScancodeSpace, s.down);
      frameAt(base + s.t);
      EXPECT_EQ((gPad.tapped >> kJumpButton) & 1, s.tapped ? 1u : 0u);
      EXPECT_EQ((gPad.doubleTapped >> kJumpButton) & 1, s.doubleTapped ? 1u : 0u);
    }
    key(kSdlScancodeSpace, false);
    frameAt(base + c.steps.back().t + 1.0f);
  }
}

TEST_F(Pads, ChordPassesWithinTheWindowAndClaimsItsPresses) {
  struct Case {
    float gap;
    bool passes;
  } cases[] = {{0.0f, true}, {0.10f, true}, {0.13f, false}};
  open();
  const uint64_t chord = padBit(kJumpButton) | padBit(kPunchButton);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    float t = gWorldTime + 2.0f;
    key(kSdlScancodeSpace, true);
    frameAt(t);
    if (c.gap > 0) {
      EXPECT_FALSE(inputButtonsPressedTogether(&gPad, chord));  // one of two held
      key(kSdlScancodeKp4, true);
      frameAt(t + c.gap);
    } else {
      key(kSdlScancodeKp4, true);
      frameAt(t);
    }
    EXPECT_EQ(inputButtonsPressedTogether(&gPad, chord), c.passes);
    if (c.passes) {
      EXPECT_EQ(gPad.pending & chord, 0u);
      key(kSdlScancodeSpace, false);
      key(kSdlScancodeKp4, false);
      frameAt(t + c.gap + 0.02f);
      EXPECT_EQ(gPad.tapped & chord, 0u);  // the chord's presses are not also taps
    }
    // Nothing newly pressed: false even with both held.
    key(kSdlScancodeSpace, true);
    key(kSdlScancodeKp4, true);
    frameAt(t + 0.5f);
    frameAt(t + 0.51f);
    EXPECT_FALSE(inputButtonsPressedTogether(&gPad, chord));
    key(kSdlScancodeSpace, false);
    key(kSdlScancodeKp4, false);
    frameAt(t + 1.0f);
  }
}

TEST_F(Pads, ButtonRepeatAfterTheDelayAtThePeriod) {
  open();
  key(kSdlScancodeSpace, true);
  frame();
  const uint64_t mask = padBit(kJumpButton);
  EXPECT_TRUE(inputButtonRepeat(mask, 10, 5));  // the press itself
  std::vector<int> repeats;
  for (int n = 1; n <= 21; ++n) {
    frame();
    if (inputButtonRepeat(mask, 10, 5)) repeats.push_back(n);
  }
  EXPECT_EQ(repeats, (std::vector<int>{10, 15, 20}));
  EXPECT_FALSE(inputButtonRepeat(padBit(kPunchButton), 10, 5));  // not held
  // A period of 0 repeats once, at the delay.
  repeats.clear();
  key(kSdlScancodeSpace, false);
  frame();
  key(kSdlScancodeSpace, true);
  frame();
  for (int n = 1; n <= 12; ++n) {
    frame();
    if (inputButtonRepeat(mask, 4, 0)) repeats.push_back(n);
  }
  EXPECT_EQ(repeats, (std::vector<int>{4}));
}

// The left stick as direction buttons 9..12: in menu mode only past 80 (analog above 160).
TEST_F(Pads, MenuThresholdOnTheStickDirections) {
  int pad = attach("Plain Pad");
  open();
  struct Case {
    int mode;
    int16_t sdlY;   // raw = sdlY + 32768
    int8_t stickY;  // what the device gives
    bool heldUp;
  } cases[] = {
      {2, 12670 - 32768, 80, false}, {2, 12400 - 32768, 81, true}, {1, 12670 - 32768, 80, true},
      {1, 0, 0, false},              {2, -32768, 127, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stick " << int(c.stickY));
    gInputMode = c.mode;
    dinput_test_set_axis(pad, kAxLeftY, c.sdlY);
    frame();
    EXPECT_EQ(gPad.leftY, c.stickY);
    EXPECT_EQ(gPadAnalog[12], 2 * c.stickY);
    EXPECT_EQ(held(kPadStickUp), c.heldUp);
    EXPECT_FALSE(held(kPadStickDown));
  }
}

// Flicks: from the centre to full deflection and back within 0.15 s give one frame of the
// direction button.
TEST_F(Pads, FlickGivesOneFrameOfItsDirection) {
  int pad = attach("Plain Pad");
  open();
  struct Case {
    const char* label;
    int axis;
    int16_t value;
    float outFor;
    int button;  // -1: none
  } cases[] = {
      {"up", kAxLeftY, -32768, 0.05f, kPadDirUp},       {"down", kAxLeftY, 32767, 0.05f, kPadDirDown},
      {"left", kAxLeftX, -32768, 0.10f, kPadDirLeft},   {"right", kAxLeftX, 32767, 0.10f, kPadDirRight},
      {"too slow", kAxLeftX, 32767, 0.20f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    float t = gWorldTime;
    frameAt(t + 0.02f);
    dinput_test_set_axis(pad, c.axis, c.value);
    std::vector<int> seen;
    auto dirs = [&] {
      for (int b = kPadDirLeft; b <= kPadDirDown; ++b)
        if (held(b)) seen.push_back(b);
    };
    // Out at full deflection for a while, frame by frame.
    float start = t + 0.04f;
    for (float u = start; u <= start + c.outFor + 1e-4f; u += 0.01f) {
      frameAt(u);
      dirs();
    }
    EXPECT_TRUE(seen.empty());  // holding out never gives the button
    dinput_test_set_axis(pad, c.axis, 0);
    frameAt(start + c.outFor + 0.01f);
    dirs();
    frameAt(start + c.outFor + 0.02f);
    dirs();
    if (c.button < 0)
      EXPECT_TRUE(seen.empty());
    else
      EXPECT_EQ(seen, std::vector<int>{c.button});
  }
}

TEST_F(Pads, RightStickGivesTheDirectionsWithTheCameraOption) {
  open();
  gStickDirectionOption = 1;
  struct Case {
    int sdl;
    int button;
  } cases[] = {{kSdlScancodeUp, kPadDirUp},
               {kSdlScancodeDown, kPadDirDown},
               {kSdlScancodeLeft, kPadDirLeft},
               {kSdlScancodeRight, kPadDirRight}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    key(c.sdl, true);  // the camera keys put the right stick at 110
    frame();
    for (int b = kPadDirLeft; b <= kPadDirDown; ++b) EXPECT_EQ(held(b), b == c.button) << b;
    frame();
    EXPECT_TRUE(held(c.button));  // for as long as the stick is out
    key(c.sdl, false);
    frame();
    EXPECT_FALSE(held(c.button));
  }
}

TEST_F(Pads, MovieEscapeReleaseIsOneJumpFrame) {
  open();
  gInputMode = 3;
  key(kSdlScancodeEscape, true);
  frame();
  frame();
  EXPECT_FALSE(held(kJumpButton));
  EXPECT_FALSE(held(kPadStart));
  key(kSdlScancodeEscape, false);
  frame();
  EXPECT_TRUE(pressed(kJumpButton));
  frame();
  EXPECT_FALSE(held(kJumpButton));
}

TEST_F(Pads, MenuLatchKeepsTheClosingPressFromTheGame) {
  open();
  gInputMode = 2;
  key(kSdlScancodeReturn, true);  // menu accept
  frame();
  EXPECT_TRUE(pressed(kPadMenuAccept));
  EXPECT_EQ(inputLatchMenuButtons(&gPad), 1);
  EXPECT_TRUE(held(kJumpButton));
  EXPECT_FALSE(pressed(kJumpButton));
  EXPECT_EQ(gPad.heldOverAnalog[0], 255);
  gInputMode = 1;
  key(kSdlScancodeReturn, false);
  key(kSdlScancodeSpace, true);  // the game's Jump key held on
  frame();
  EXPECT_FALSE(pressed(kJumpButton));
}

TEST_F(Pads, RumbleRequestsAndStrength) {
  static uint64_t now;
  now = 9'000'000'000ull;
  host_set_clock([] { return now; });
  int pad = attach("Shaker Pad", 0, true);
  open();
  gControlFlags = 0x80;
  inputClearRumble();
  inputRequestRumble(&gPad, 300, 20);
  EXPECT_EQ(gPad.rumbleBig, 255);
  EXPECT_EQ(gPad.rumbleSmall, 20);
  inputRequestRumble(&gPad, 10, 40);  // each byte keeps the larger
  EXPECT_EQ(gPad.rumbleBig, 255);
  EXPECT_EQ(gPad.rumbleSmall, 40);
  gGameFlags = 1u << 9;  // hardware frozen by the pause
  inputRequestRumble(&gPad, 0, 200);
  EXPECT_EQ(gPad.rumbleSmall, 40);
  gGameFlags = 0;

  struct Case {
    int option;
    uint32_t big, small;
    int starts;
  } cases[] = {{1, 255, 40, 1}, {0, 255, 40, 0}, {1, 0, 0, 0}, {1, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.option << " " << c.big << " " << c.small);
    now += 1'000'000'000ull;  // past the last effect
    gVibrationOption = c.option;
    int before = dinput_test_rumble_starts(pad);
    gPad.rumbleBig = uint8_t(c.big);
    gPad.rumbleSmall = uint8_t(c.small);
    inputApplyRumble();
    EXPECT_EQ(dinput_test_rumble_starts(pad) - before, c.starts);
  }
  inputClearRumble();
  EXPECT_EQ(gPad.rumbleBig, 0);
  EXPECT_EQ(gPad.rumbleSmall, 0);

  // A movie stops the running motor at once, not only the requests.
  now += 1'000'000'000ull;
  gVibrationOption = 1;
  inputRequestRumble(&gPad, 255, 40);
  inputApplyRumble();
  EXPECT_TRUE(dinput_test_rumbling(pad));
  moviePlay(3);
  EXPECT_FALSE(dinput_test_rumbling(pad));
  EXPECT_EQ(gPad.rumbleBig, 0);
}

// The trigger types the waggle fires, recorded in place of the mission's triggers.
std::vector<int32_t> gWaggleTriggers;
void recordWaggleTrigger(LEVEL_OBJECT*, int32_t type) {
  pending::record("Mission_FireObjectTrigger");
  gWaggleTriggers.push_back(type);
}
// The end of the electrocution the waggle asks for, recorded in place of the effects' own.
void recordStopElectrocution(LEVEL_OBJECT*) { pending::record("lightningStopElectrocution"); }

class Waggle : public Pads {
 protected:
  void SetUp() override {
    Pads::SetUp();
    gRoomLevelData = reinterpret_cast<MISSION_ROOT*>(&dummy_);
    gDirectorCamActive = 0;
    gGamePaused = 0;
    saved_ = inputGameHooks();
    INPUT_GAME_HOOKS hooks = saved_;
    hooks.fireObjectTrigger = recordWaggleTrigger;
    hooks.stopElectrocution = recordStopElectrocution;
    inputSetGameHooks(hooks);
    gWaggleTriggers.clear();
  }
  void TearDown() override {
    inputSetGameHooks(saved_);
    gRoomLevelData = nullptr;
    Pads::TearDown();
  }
  int dummy_ = 0;
  INPUT_GAME_HOOKS saved_{};
};

TEST_F(Waggle, FiresItsThirdsAndEndsAtTheTarget) {
  int pad = attach("Plain Pad");
  dinput_test_set_dead_zone(pad, 100);
  open();
  EXPECT_TRUE(inputIsWaggleIdle());
  frame();
  EXPECT_EQ(inputStartStickWaggle(90, 10.0f), 1);
  EXPECT_FALSE(inputIsWaggleIdle());
  pending::clear();
  // Raw 43008 gives 168 - 129 = 39 on the left stick: each swing is 39 stick units.
  struct Step {
    int16_t sdlX;
    std::vector<std::string> calls;
    bool ended;
  } steps[] = {
      {43008 - 32768, {"Mission_FireObjectTrigger"}, false},  // 39: one third
      {0, {"Mission_FireObjectTrigger"}, false},              // 78: two thirds
      {43008 - 32768, {"lightningStopElectrocution", "Mission_FireObjectTrigger"}, true},  // 117
  };
  for (const Step& s : steps) {
    dinput_test_set_axis(pad, kAxLeftX, s.sdlX);
    pending::clear();
    frame();
    std::vector<std::string> calls;
    for (const std::string& c : pending::calls())
      if (c != "FE_MAIN_ResetAttractTimer" && c != "pc_screenshot_key" && c != "pc_get_mouse_buttons") calls.push_back(c);
    EXPECT_EQ(calls, s.calls);
    EXPECT_EQ(gPad.waggleDone, s.ended ? 1u : 0u);
  }
  EXPECT_TRUE(gPad.waggleThird && gPad.waggleTwoThirds);
  EXPECT_EQ(gPad.waggleTarget, -1);
  EXPECT_NEAR(gPad.waggleTravel, 117.0f, 1e-3);
  EXPECT_EQ(gWaggleTriggers, (std::vector<int32_t>{54, 55, 56}));
}

TEST_F(Waggle, TimesOutAndStandsStillWhileHeld) {
  open();
  inputStartStickWaggle(1000, 0.04f);
  struct Hold {
    const char* label;
    void (*set)();
    void (*clear)();
  } holds[] = {
      {"director camera", [] { gDirectorCamActive = 1; }, [] { gDirectorCamActive = 0; }},
      {"paused", [] { gGamePaused = 1; }, [] { gGamePaused = 0; }},
      {"no level", [] { gRoomLevelData = nullptr; }, [] {}},
  };
  for (const Hold& h : holds) {
    SCOPED_TRACE(h.label);
    h.set();
    float left = gPad.waggleTimeLeft;
    frame();
    frame();
    EXPECT_EQ(gPad.waggleTimeLeft, left);
    h.clear();
  }
  gRoomLevelData = reinterpret_cast<MISSION_ROOT*>(&dummy_);
  frame();
  frame();
  EXPECT_EQ(gPad.waggleTarget, 1000);  // 1/60 s per frame: 0.0067 s left
  frame();
  EXPECT_EQ(gPad.waggleTarget, -1);
  frame();
  EXPECT_EQ(gPad.waggleDone, 1u);
  EXPECT_EQ(countCalls("lightningStopElectrocution"), 1);
}

TEST_F(Pads, PortsDuringTheUpdateAndRemoval) {
  open();
  static int seenPort;
  gStickAngleFilter = [](float a, int32_t) {
    seenPort = gActivePadPort;
    return a;
  };
  key(kSdlScancodeW, true);
  gActivePadPort = 4;
  frame();
  EXPECT_EQ(seenPort, 0);
  EXPECT_EQ(gActivePadPort, 4);
  gActivePadPort = 5;
  EXPECT_TRUE(inputIsPadRemoved());
  inputResetActivePort();
  EXPECT_EQ(gActivePadPort, 4);
  inputOverridePort(2);
  EXPECT_EQ(gActivePadPort, 2);
  inputRestorePort();
  EXPECT_EQ(gActivePadPort, 4);
  gStickAngleFilter = nullptr;
}

TEST_F(Pads, OpeningThePadLogsAndCreatesTheDevicesOnce) {
  testing::internal::CaptureStderr();
  inputOpenMasterPad();
  inputOpenPad(&gPad, 1, 2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Pad: port=0 slot=0 opened\n"), std::string::npos);
  EXPECT_NE(err.find("Pad: port=1 slot=2 opened\n"), std::string::npos);
  EXPECT_EQ(gPad.port, 1);
  EXPECT_EQ(gPad.waggleTarget, -1);
  EXPECT_NE(inputxbState().deviceState, nullptr);
  EXPECT_EQ(gPad.map[26], 0);
  EXPECT_EQ(gPad.map[19], -1);
}
}  // namespace
