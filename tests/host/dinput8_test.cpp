// The DirectInput stand-in driven through SDL: synthetic key and mouse events, virtual
// controllers.
#include "host/dinput8.h"
#include "host/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Runs the window's message pump until SDL's queue is empty.
void pump() {
  // PM_REMOVE takes each message off the queue, so the loop can end once nothing is left. The
  // messages are dropped rather than dispatched: the tests read device state afterwards and never
  // look at a message.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}
// Bit a stands for the axis that dinput_test_set_axis calls a: 0 and 1 are the left stick, 2 and 3
// the right stick, 4 and 5 the triggers. For example kAxisBit(4) is 0x10, the left trigger.
constexpr uint32_t kAxisBit(int a) { return 1u << a; }
// Works out to 0x0F: both sticks, no triggers.
constexpr uint32_t kSticksOnly = kAxisBit(0) | kAxisBit(1) | kAxisBit(2) | kAxisBit(3);

// Travels through EnumDevices as the context pointer and gathers what collect is handed.
struct Found {
  std::vector<DIDEVICEINSTANCE> list;
};
// Copies the instance, so the list can be used after the enumeration has returned. Answering
// DIENUM_CONTINUE keeps the enumeration going, so the list holds every reported device and not
// just the first.
int collect(const DIDEVICEINSTANCE* inst, void* context) {
  static_cast<Found*>(context)->list.push_back(*inst);
  return DIENUM_CONTINUE;
}

// Owns all that a test opens or plugs in: open() and attach() record their results here and
// TearDown undoes them, so test bodies neither release devices nor detach pads themselves.
class DInputHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, &di, nullptr), DI_OK);
    // Works off events still waiting in the queue before the test pushes its own.
    pump();
  }
  void TearDown() override {
    // Devices go first, then the controllers behind them, and the DirectInput object last. The
    // pump in between handles the detach events while that object still exists.
    for (IDirectInputDevice8* d : devices) d->Release();
    for (int h : pads) dinput_test_detach_controller(h);
    pump();
    // A failure that was injected but not used up would otherwise hit a call in a later test.
    dinput_clear_failure();
    di->Release();
  }
  // The data format has to be set before Acquire, as DirectInput demands. The returned device
  // belongs to the fixture; null means that creation failed, and that failure is already recorded.
  IDirectInputDevice8* open(const DIGUID& guid, const DIDATAFORMAT& format) {
    IDirectInputDevice8* d = nullptr;
    EXPECT_EQ(di->CreateDevice(guid, &d, nullptr), DI_OK);
    if (!d) return nullptr;
    EXPECT_EQ(d->SetDataFormat(&format), DI_OK);
    EXPECT_EQ(d->Acquire(), DI_OK);
    devices.push_back(d);
    return d;
  }
  // Passing 0 for axes gives a pad with all its axes. The pump lets the new controller's events be
  // handled before the test enumerates. The returned handle is what the set_axis, set_button and
  // detach helpers take.
  int attach(const char* name, uint32_t axes, bool rumble) {
    int h = dinput_test_attach_controller(name, axes, 0, rumble);
    EXPECT_GE(h, 0);
    pads.push_back(h);
    pump();
    return h;
  }
  // Finds the pad by comparing the whole product name and opens the first match by its instance
  // GUID. Pads attached earlier in a test are still listed, so names within one test must differ.
  IDirectInputDevice8* openController(const char* name) {
    Found found;
    di->EnumDevices(DI8DEVCLASS_GAMECTRL, collect, &found, DIEDFL_ATTACHEDONLY);
    for (const DIDEVICEINSTANCE& inst : found.list)
      if (std::string(inst.tszProductName) == name) return open(inst.guidInstance, c_dfDIJoystick);
    // ADD_FAILURE records the failure without returning. FAIL would not compile here, since it can
    // only be used in functions returning void.
    ADD_FAILURE() << "no controller named " << name;
    return nullptr;
  }
  IDirectInput8* di = nullptr;
  std::vector<IDirectInputDevice8*> devices;
  std::vector<int> pads;
};

// SDL scancodes land in the key codes that the bindings and the key names use.
TEST(DInputKeys, ScancodesGiveTheKeyCodesOfTheBindings) {
  struct Case {
    int sdl;
    uint8_t code;
    const char* name;
  } cases[] = {
      {41, 0x01, "ESC"},       {26, 0x11, "W"},        {22, 0x1F, "S"},         {4, 0x1E, "A"},
      {7, 0x20, "D"},          {20, 0x10, "Q"},        {29, 0x2C, "Z"},         {28, 0x15, "Y"},
      {54, 0x33, "COMMA"},     {53, 0x29, "TILDE"},    {225, 0x2A, "LSHIFT"},   {44, 0x39, "SPACE"},
      {95, 0x47, "NUM 7"},     {96, 0x48, "NUM 8"},    {92, 0x4B, "NUM 4"},     {93, 0x4C, "NUM 5"},
      {94, 0x4D, "NUM 6"},     {98, 0x52, "NUM 0"},    {88, 0x9C, "NUM ENTER"}, {82, 0xC8, "UP"},
      {80, 0xCB, "LEFT"},      {79, 0xCD, "RIGHT"},    {81, 0xD0, "DOWN"},      {70, 0xB7, "SYSRQ"},
      {40, 0x1C, "ENTER"},     {228, 0x9D, "RCTRL"},   {230, 0xB8, "RALT"},     {100, 0x56, "OEM_102"},
      {84, 0xB5, "NUM SLASH"}, {76, 0xD3, "DEL"},      {227, 0xDB, "LWIN"},     {68, 0x57, "F11"},
      {0, 0x00, "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dinput_key_from_scancode(c.sdl), c.code);
  }
  // Scancodes outside the table, below or above, give 0 just as the unmapped scancode 0 does.
  EXPECT_EQ(dinput_key_from_scancode(-1), 0);
  EXPECT_EQ(dinput_key_from_scancode(100000), 0);
}

TEST_F(DInputHost, KeyEventsKeepTheTableAndFocusLossReleasesEverything) {
  IDirectInputDevice8* kb = open(GUID_SysKeyboard, c_dfDIKeyboard);
  uint8_t keys[256];
  dinput_test_push_key(kSdlScancodeW, true);
  dinput_test_push_key(kSdlScancodeKp5, true);
  pump();
  ASSERT_EQ(kb->GetDeviceState(256, keys), DI_OK);
  // 0x80 is the pressed bit. Index 0x11 is W, 0x4C is keypad 5, and 0x1E is A, which was not
  // pushed.
  EXPECT_EQ(keys[0x11], 0x80);
  EXPECT_EQ(keys[0x4C], 0x80);
  EXPECT_EQ(keys[0x1E], 0);
  dinput_test_push_key(kSdlScancodeW, false);
  pump();
  kb->GetDeviceState(256, keys);
  EXPECT_EQ(keys[0x11], 0);
  // Keypad 5 is still held although no new event came for it: the table keeps state, not just the
  // changes since the last read.
  EXPECT_EQ(keys[0x4C], 0x80);
  dinput_test_push_focus_lost();
  pump();
  kb->GetDeviceState(256, keys);
  // No key-up was pushed for keypad 5, so only the focus loss can have cleared it.
  EXPECT_EQ(keys[0x4C], 0);
  // A wrong size or an unacquired device reads nothing.
  EXPECT_EQ(kb->GetDeviceState(100, keys), DIERR_INVALIDPARAM);
  kb->Unacquire();
  EXPECT_EQ(kb->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
  EXPECT_TRUE(DI_FAILED(kb->Poll()));
}

TEST_F(DInputHost, MouseReportsMotionSinceTheLastReadAndItsButtons) {
  IDirectInputDevice8* mouse = open(GUID_SysMouse, c_dfDIMouse);
  dinput_test_push_mouse_motion(10, 10, 7, -3);
  dinput_test_push_mouse_motion(20, 5, 5, -2);
  dinput_test_push_mouse_button(3, true);  // right
  pump();
  DIMOUSESTATE m;
  ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
  // The last two arguments of each motion event are the relative movement, and they add up between
  // reads: 7 + 5 = 12 and -3 - 2 = -5.
  EXPECT_EQ(m.lX, 12);
  EXPECT_EQ(m.lY, -5);
  EXPECT_EQ(m.rgbButtons[0], 0);
  // SDL's button 3 is the right button, which DirectInput keeps at index 1; index 0, the left
  // button, stays up.
  EXPECT_EQ(m.rgbButtons[1], 0x80);
  // The first read used up the motion, so a second read with no new events gives zero.
  ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
  EXPECT_EQ(m.lX, 0);
  EXPECT_EQ(m.lY, 0);
}

TEST_F(DInputHost, ControllerAxesAndButtonsFollowTheFixedLayout) {
  int h = attach("Test Pad", 0, false);
  IDirectInputDevice8* pad = openController("Test Pad");
  ASSERT_NE(pad, nullptr);
  dinput_test_set_axis(h, 0, 32767);   // left x full right
  dinput_test_set_axis(h, 1, -32768);  // left y full up
  dinput_test_set_axis(h, 2, -16384);  // right x
  dinput_test_set_axis(h, 3, 16384);   // right y
  dinput_test_set_axis(h, 4, 32767);   // left trigger pulled
  dinput_test_set_button(h, 2, true);  // west face
  dinput_test_set_button(h, 0, true);  // south face
  dinput_test_set_button(h, 6, true);  // start
  dinput_test_set_button(h, 11, true);  // d-pad up
  ASSERT_EQ(pad->Poll(), DI_OK);
  DIJOYSTATE js;
  ASSERT_EQ(pad->GetDeviceState(sizeof js, &js), DI_OK);
  // Stick values are SDL's signed 16-bit values plus 32768: 32767 gives 65535, -32768 gives 0,
  // -16384 gives 16384 and 16384 gives 49152.
  EXPECT_EQ(js.lX, 65535);
  EXPECT_EQ(js.lY, 0);
  EXPECT_EQ(js.lZ, 16384);
  EXPECT_EQ(js.lRz, 49152);
  EXPECT_GE(js.rglSlider[0], 65532);
  EXPECT_EQ(js.rglSlider[1], 32768);  // a released trigger rests in the middle
  // Gathers every pressed index, so a button that is down by mistake fails the comparison too. The
  // pulled left trigger counts as button 6 besides moving its slider.
  std::vector<int> down;
  for (int b = 0; b < 32; ++b)
    if (js.rgbButtons[b] & 0x80) down.push_back(b);
  EXPECT_EQ(down, (std::vector<int>{0, 1, 6, 9, 13}));  // west, south, left trigger, start, d-pad up
  // D-pad up shows twice, as button 13 and as hat angle 0, which is north. A hat that is not
  // pressed reads as all ones.
  EXPECT_EQ(js.rgdwPOV[0], 0u);
  EXPECT_EQ(js.rgdwPOV[1], 0xFFFFFFFFu);
}

// The pad models known by product name carry the right stick on their own offsets; every
// other controller has the common layout. Every axis rests at 32768, triggers included.
TEST_F(DInputHost, KnownPadModelsCarryTheRightStickOnTheirOwnOffsets) {
  // The control that stands behind an offset; none means that the pad has no axis there.
  enum Src { none, rightX, rightY, trigL, trigR };
  struct Case {
    const char* name;
    Src z, rz, s0, s1;
  } cases[] = {
      {"Generic Pad", rightX, rightY, trigL, trigR},
      {"ThrustMaster FireStorm(TM) Dual Power 2", none, rightX, rightY, none},
      {"Logitech WingMan RumblePad USB", none, rightX, rightY, none},
      {"4 Axis 13 Button Gamepad with Hat Switch", rightY, rightX, none, none},
      {"Gravis Eliminator AfterShock", rightY, rightX, none, none},
      {"Gravis Eliminator AfterShock II", rightX, rightY, trigL, trigR},  // exact names only
  };
  // Same order as the z, rz, s0, s1 columns, so index i means the same axis here and in src.
  const uint32_t offsets[4] = {DIJOFS_Z, DIJOFS_RZ, DIJOFS_SLIDER0, DIJOFS_SLIDER1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int h = attach(c.name, 0, false);
    IDirectInputDevice8* pad = openController(c.name);
    ASSERT_NE(pad, nullptr);
    const Src src[4] = {c.z, c.rz, c.s0, c.s1};
    // Polls and reads afresh on each call, then picks the field by its byte offset, since DIJOFS_
    // values are offsets into DIJOYSTATE.
    auto read = [pad](uint32_t offset) {
      DIJOYSTATE js;
      EXPECT_EQ(pad->Poll(), DI_OK);
      EXPECT_EQ(pad->GetDeviceState(sizeof js, &js), DI_OK);
      int32_t v;
      std::memcpy(&v, reinterpret_cast<const char*>(&js) + offset, sizeof v);
      return v;
    };
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "offset " << offsets[i]);
      DIPROPRANGE r{};
      // The header holds the size of the whole property, the size of the header itself, the object
      // and how the object is named, here by offset.
      r.diph = {sizeof r, sizeof r.diph, offsets[i], DIPH_BYOFFSET};
      // An offset with no axis refuses the range request, yet its field in the state still reads
      // the middle value, 32768.
      EXPECT_EQ(pad->GetProperty(DIPROP_RANGE, &r.diph), src[i] == none ? DIERR_OBJECTNOTFOUND : DI_OK);
      EXPECT_EQ(read(offsets[i]), 32768);
    }
    // Each control in turn, fully deflected: only the offsets it stands behind move.
    const struct {
      Src src;
      int axis;
      int16_t value;
      int32_t reads;
    } moves[] = {{rightX, 2, 32767, 65535}, {rightY, 3, -32768, 0}, {trigL, 4, 32767, 65535}, {trigR, 5, 32767, 65535}};
    // With the generic pad, axis 2 at 32767 must take Z to 65535 and leave the other three at
    // 32768; with the first Gravis pad the same move must show on RZ instead.
    for (const auto& m : moves) {
      dinput_test_set_axis(h, m.axis, m.value);
      for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "axis " << m.axis << " offset " << offsets[i]);
        EXPECT_NEAR(read(offsets[i]), src[i] == m.src ? m.reads : 32768, 1);  // SDL scales triggers
      }
      // Back to rest, so that the next control is tested alone.
      dinput_test_set_axis(h, m.axis, 0);
    }
  }
}

// Which candidate camera axes answer the range request, by the axes SDL's mapping has.
TEST_F(DInputHost, AbsentAxesAnswerObjectNotFound) {
  // The mask says which axes the pad has and the flags which offsets must answer. Trigger Pad has
  // bits 0, 1 and 4, so of the four only slider 0, the left trigger, is present.
  struct Case {
    const char* name;
    uint32_t axes;
    bool z, rz, s0, s1;
  } cases[] = {
      {"All Axes", 0, true, true, true, true},
      {"Stick Pad", kSticksOnly, true, true, false, false},
      {"Half Pad", kAxisBit(0) | kAxisBit(1) | kAxisBit(2), true, false, false, false},
      {"Trigger Pad", kAxisBit(0) | kAxisBit(1) | kAxisBit(4), false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    attach(c.name, c.axes, false);
    IDirectInputDevice8* pad = openController(c.name);
    ASSERT_NE(pad, nullptr);
    auto present = [pad](uint32_t offset) {
      DIPROPRANGE r{};
      r.diph = {sizeof r, sizeof r.diph, offset, DIPH_BYOFFSET};
      HRESULT result = pad->GetProperty(DIPROP_RANGE, &r.diph);
      if (result == DI_OK) {
        // Present axes span the full 16 bits. The span is checked only on success, because a
        // refused request has no range to judge.
        EXPECT_EQ(r.lMax - r.lMin, 65535);
      }
      return result == DI_OK;
    };
    EXPECT_TRUE(present(DIJOFS_X));
    EXPECT_EQ(present(DIJOFS_Z), c.z);
    EXPECT_EQ(present(DIJOFS_RZ), c.rz);
    EXPECT_EQ(present(DIJOFS_SLIDER0), c.s0);
    EXPECT_EQ(present(DIJOFS_SLIDER1), c.s1);
    DIPROPDWORD dead{};
    dead.diph = {sizeof dead, sizeof dead.diph, DIJOFS_X, DIPH_BYOFFSET};
    EXPECT_EQ(pad->GetProperty(DIPROP_DEADZONE, &dead.diph), DI_OK);
    EXPECT_EQ(dead.dwData, 0u);
  }
}

TEST_F(DInputHost, ForceFeedbackEnumerationAndEffectStarts) {
  // A pad without rumble is attached as well, so the force-feedback filter has something to leave
  // out.
  int quiet = attach("Quiet Pad", 0, false);
  int shaker = attach("Shaker Pad", 0, true);
  (void)quiet;
  Found ff;
  di->EnumDevices(DI8DEVCLASS_GAMECTRL, collect, &ff, DIEDFL_ATTACHEDONLY | DIEDFL_FORCEFEEDBACK);
  ASSERT_EQ(ff.list.size(), 1u);
  EXPECT_STREQ(ff.list[0].tszProductName, "Shaker Pad");

  IDirectInputDevice8* q = openController("Quiet Pad");
  EXPECT_EQ(q->SendForceFeedbackCommand(DISFFC_RESET), DIERR_UNSUPPORTED);

  IDirectInputDevice8* pad = openController("Shaker Pad");
  EXPECT_EQ(pad->SendForceFeedbackCommand(DISFFC_RESET), DI_OK);
  EXPECT_EQ(pad->SendForceFeedbackCommand(DISFFC_SETACTUATORSON), DI_OK);
  // 10000 is DirectInput's full force, and the same number as gain means unscaled. The duration is
  // in microseconds, so 400000 is 0.4 seconds.
  DICONSTANTFORCE force{10000};
  DIEFFECT e{};
  e.dwSize = sizeof e;
  e.dwDuration = 400000;
  e.dwGain = 10000;
  e.cbTypeSpecificParams = sizeof force;
  e.lpvTypeSpecificParams = &force;
  IDirectInputEffect* effect = nullptr;
  ASSERT_EQ(pad->CreateEffect(GUID_ConstantForce, &e, &effect, nullptr), DI_OK);
  // Compared as a difference, so that starts counted before this point do not matter.
  int before = dinput_test_rumble_starts(shaker);
  EXPECT_EQ(effect->Start(1, 0), DI_OK);
  EXPECT_EQ(dinput_test_rumble_starts(shaker), before + 1);
  effect->Release();
}

TEST_F(DInputHost, UnpluggedControllerReadsAsLostAndRaisesTheChangeCount) {
  int h = attach("Loose Pad", 0, false);
  IDirectInputDevice8* pad = openController("Loose Pad");
  ASSERT_NE(pad, nullptr);
  uint32_t changes = dinput_device_change_count();
  dinput_test_detach_controller(h);
  // The pad is already detached; leaving its handle in the list would make TearDown detach it a
  // second time.
  pads.clear();
  pump();
  EXPECT_GT(dinput_device_change_count(), changes);
  DIJOYSTATE js;
  // Polling the device that was acquired reports lost input, while trying to get it back reports
  // that it is unplugged.
  EXPECT_EQ(pad->Poll(), DIERR_INPUTLOST);
  EXPECT_EQ(pad->Acquire(), DIERR_UNPLUGGED);
  EXPECT_TRUE(DI_FAILED(pad->GetDeviceState(sizeof js, &js)));
}

TEST_F(DInputHost, InjectedFailureAnswersOnceAfterTheSkippedCalls) {
  IDirectInputDevice8* kb = open(GUID_SysKeyboard, c_dfDIKeyboard);
  uint8_t keys[256];
  // The last argument is the number of calls to let through: the first succeeds, the second fails,
  // and the third succeeds again because the failure is used up.
  dinput_inject_failure("GetDeviceState", DIERR_INPUTLOST, 1);
  EXPECT_EQ(kb->GetDeviceState(256, keys), DI_OK);
  EXPECT_EQ(kb->GetDeviceState(256, keys), DIERR_INPUTLOST);
  EXPECT_EQ(kb->GetDeviceState(256, keys), DI_OK);
}

TEST(DInputResults, TextsNameTheResult) {
  struct Case {
    HRESULT result;
    const char* starts;
  } cases[] = {
      {DI_OK, "DI_OK: "},
      {DI_NOEFFECT, "DI_BUFFEROVERFLOW or DI_NOEFFECT or DI_NOTATTACHED or DI_PROPNOEFFECT."},
      {DIERR_READONLY, "DIERR_OTHERAPPHASPRIO or DIERR_READONLY or DIERR_HANDLEEXISTS."},
      {DIERR_OBJECTNOTFOUND, "DIERR_NOTFOUND or DIERR_OBJECTNOTFOUND: "},
      {DIERR_INPUTLOST, "DIERR_INPUTLOST: "},
      {DIERR_E_HANDLE, "E_HANDLE: "},
      {DIERR_HASEFFECTS, "DIERR_HASEFFECTS: "},
      {HRESULT(0x12345), "Unknown"},
  };
  for (const Case& c : cases) {
    std::string text = DIResultText(c.result);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // Several names in one text reflect codes that share a value.
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
  }
}
}  // namespace
