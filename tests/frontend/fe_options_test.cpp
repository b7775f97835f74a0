// The option and bonus hubs and the settings screens, driven by the front end's own update with
// the settings text held in memory: the hubs' rows and accept buttons, the sliders' steps and
// limits, the switches, Restore Default, the 3D-mode reload of the sound banks, the controller
// screen's type, force-feedback pulse and evades, the jukebox, and what each leave writes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/settings.h"
#include "core/xbinput.h"
#include "fe_setup_fixture.h"
#include "frontend/fe_gallery.h"
#include "frontend/fe_quillax.h"
#include "frontend/fe_options.h"
#include "frontend/savegame.h"
#include "host/dinput8.h"
#include "host/dsound8.h"
#include "host/win32.h"
#include "sndbank_writer.h"
#include "sound/music.h"
#include "sound/sndbank.h"
#include "sound/snddrv.h"
#include "sound/sndfile.h"
#include "sound/sndsys.h"
#include "sound/soundapi.h"
#include "support/fatal.h"

namespace {
using fe_test::FrontEndSetupTest;

// Held buttons are one 64-bit mask, so the tables below can join two of them, as in kLeft | kUp.
constexpr uint64_t kLeft = FE_BUTTON_LEFT, kRight = FE_BUTTON_RIGHT, kUp = FE_BUTTON_UP, kDown = FE_BUTTON_DOWN;
constexpr uint64_t kAccept = FE_BUTTON_ACCEPT, kAcceptAlt = FE_BUTTON_ACCEPT_ALT;

// The keys of a settings text, "Section/Key", in the order written.
std::vector<std::string> keysOf(const std::string& text) {
  // Goes through the text line by line, remembering the last section header and putting it before
  // each key. "[Settings]", then "Sound3D=1", gives "Settings/Sound3D". A key written twice is
  // listed twice, so comparing the result with a list also catches repeats and a changed order.
  std::vector<std::string> keys;
  std::string section;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a newline still counts: end becomes the text's size, and pos then moves
    // past it and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // For "[Settings]" the bracket is found at 9, so 8 characters are taken from position 1. A
    // line with neither a header nor an equals sign adds nothing.
    if (line.front() == '[') section = line.substr(1, line.find(']') - 1);
    else if (size_t eq = line.find('='); eq != std::string::npos) keys.push_back(section + "/" + line.substr(0, eq));
  }
  return keys;
}

// Fixture for the tests below. The options are plain globals that outlive a test, so SetUp gives
// them known values and a test changes only those it is about, before it opens the screen.
class FeOptions : public FrontEndSetupTest {
 protected:
  void SetUp() override {
    FrontEndSetupTest::SetUp();
    // The settings go to a text in memory, which ini_text() and ini_read_int() read back after a
    // leave.
    ini_open_memory("", 0);
    gSfxVolume = gMusicVolume = gMovieVolume = 50;
    gSound3D = 1;
    gInfoDialogs = 1;
    gControlFlags = 0;
    gControllerType = 0;
    gDetectedControllerType = 0;
    gStickDirectionOption = 0;
    gTextLanguage = 0;
    textSelectLanguage(0);
  }
  void TearDown() override {
    ini_forget();
    // The jukebox test sets this global. It is cleared here so that a test stopping halfway
    // doesn't pass it on to the next one.
    gJukeboxPlaying = 0;
    FrontEndSetupTest::TearDown();
  }
  static FE_MENU* menuOf(FE_SCREEN_ID id) { return FE_SCREEN_GetMenu(gFeScreens[id]); }
  static FE_MENU_OPTION* row(FE_SCREEN_ID id, int32_t i) { return FE_MENU_GetOption(menuOf(id), i); }
  // Shows the screen with the row current, and one frame with nothing held.
  static FE_SCREEN* open(FE_SCREEN_ID id, int32_t current) {
    // A row takes its value from the globals when its screen is entered, so a test must set them
    // before this call. The idle frame makes the next button a new press.
    FE_SCREEN* s = show(id);
    FE_MENU_SetCurrent(FE_SCREEN_GetMenu(s), current);
    frame(0);
    return s;
  }
  // The global emitter without the sounds of earlier frames (it holds a dozen at most).
  static void resetSounds() {
    // Called just before the input under test, so that globalSounds() afterwards holds only what
    // that input caused. Scripts and emitters are both freed and shut down before either is
    // started again.
    sndscript_free_all();
    sndemit_free_all();
    sndscript_shutdown();
    sndemit_shutdown();
    sndscript_init();
    sndemit_init();
    gTotalFrameCount += 100;
  }
  // A press of the buttons and their release.
  static void press(uint64_t buttons) {
    // The empty frame lets the buttons go, so two calls with kLeft are two presses and not one
    // long hold.
    frame(buttons);
    frame(0);
  }
};

// Holds one button for one frame on a hub's row and reads the screen the hub asks for in next.
// Only the request is checked; the move itself is not followed.
TEST_F(FeOptions, TheHubsGoToTheirScreensOnTheirAcceptButtons) {
  struct Case {
    FE_SCREEN_ID hub;
    int32_t row;
    uint64_t button;
    FE_SCREEN_ID target;  // FE_SCREEN_COUNT: no move
    const char* cleared;  // the go flag cleared first, or null
  };
  // The two accept buttons are not equal: row 0 of the options hub takes either, while rows 1 and
  // 2 take kAccept and ignore kAcceptAlt.
  const Case cases[] = {
      {FE_SCREEN_OPTIONS_HUB, 0, kAccept, FE_SCREEN_GAME_OPTIONS, nullptr},
      {FE_SCREEN_OPTIONS_HUB, 0, kAcceptAlt, FE_SCREEN_GAME_OPTIONS, nullptr},
      {FE_SCREEN_OPTIONS_HUB, 1, kAccept, FE_SCREEN_VIDEO_OPTIONS, nullptr},
      {FE_SCREEN_OPTIONS_HUB, 1, kAcceptAlt, FE_SCREEN_COUNT, nullptr},
      {FE_SCREEN_OPTIONS_HUB, 2, kAccept, FE_SCREEN_CONTROLLER, nullptr},
      {FE_SCREEN_OPTIONS_HUB, 2, kAcceptAlt, FE_SCREEN_COUNT, nullptr},
      {FE_SCREEN_OPTIONS_HUB, 3, kAcceptAlt, FE_SCREEN_HIGH_SCORES, nullptr},
      {FE_SCREEN_OPTIONS_HUB, 4, kAcceptAlt, FE_SCREEN_CREDITS, nullptr},
      {FE_SCREEN_BONUS, 0, kAcceptAlt, FE_SCREEN_JUKEBOX, nullptr},
      {FE_SCREEN_BONUS, 1, kAccept, FE_SCREEN_GALLERY_HUB, nullptr},
      {FE_SCREEN_BONUS, 2, kAccept, FE_SCREEN_WARDROBE, nullptr},
      {FE_SCREEN_BONUS, 3, kAcceptAlt, FE_SCREEN_DOSSIER, nullptr},
      {FE_SCREEN_BONUS, 4, kAccept, FE_SCREEN_CHALLENGE, nullptr},
      {FE_SCREEN_GALLERY_HUB, 0, kAccept, FE_SCREEN_MOVIE_GALLERY, nullptr},
      {FE_SCREEN_GALLERY_HUB, 1, kAcceptAlt, FE_SCREEN_PRODUCTION_ART, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hub << " row " << c.row << " button " << c.button);
    FE_SCREEN* hub = open(c.hub, c.row);
    // Cleared so that a target left by the case before can't pass for this one's.
    hub->next = nullptr;
    pending::clear();
    // The go flags are set to 1 first, so a 0 after the frame can only come from the accept.
    gQuillax.go = 1;
    gMovieGallery.go = 1;
    gArt.go = 1;
    frame(c.button);
    // The dossier's and the movie gallery's go flags are cleared before the move.
    if (c.target == FE_SCREEN_DOSSIER) {
      EXPECT_EQ(gQuillax.go, 0);
    }
    if (c.target == FE_SCREEN_MOVIE_GALLERY) {
      EXPECT_EQ(gMovieGallery.go, 0);
    }
    if (c.target == FE_SCREEN_PRODUCTION_ART) {
      EXPECT_EQ(gArt.go, 0);
    }
    // FE_SCREEN_COUNT marks a case without a move. It is turned into null here and never used as
    // an index into gFeScreens.
    EXPECT_EQ(hub->next, c.target == FE_SCREEN_COUNT ? nullptr : gFeScreens[c.target]);
    if (c.cleared) {
      EXPECT_EQ(pending::calls(), std::vector<std::string>{c.cleared});
    }
    // The request is dropped before the release frame, so the next case starts without a move
    // waiting.
    hub->next = nullptr;
    frame(0);
  }
  // The hubs' tables.
  const int32_t options[5] = {71, 79, 72, 75, 73}, bonus[5] = {174, 175, 176, 177, 178};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(row(FE_SCREEN_OPTIONS_HUB, i)->text, options[i]);
    EXPECT_EQ(row(FE_SCREEN_OPTIONS_HUB, i)->flags, 0x103u);
    EXPECT_EQ(row(FE_SCREEN_BONUS, i)->text, bonus[i]);
  }
  EXPECT_EQ(FE_MENU_GetCount(menuOf(FE_SCREEN_GALLERY_HUB)), 2);
  EXPECT_EQ(gFeScreens[FE_SCREEN_GALLERY_HUB]->flags, 5u);
  EXPECT_EQ(FE_SCREEN_GetTitle(gFeScreens[FE_SCREEN_BONUS]), 70);
}

// Each case holds its buttons for exactly one frame, which is one step of 5 at most, then compares
// the row, the global behind it and the sounds made.
TEST_F(FeOptions, TheSlidersStepByFiveWithinTheirRangeAndLeaveTheValueAloneWhileScrolling) {
  struct Case {
    // Row 0 is the effects volume, row 1 the music and row 2 the movies.
    int32_t row;
    int32_t start;
    uint64_t held;
    int32_t value;
    bool sound;
  };
  // Steps are cut off at the ends: 97 + 5 = 102 becomes 100, and 3 - 5 = -2 becomes 0. Such a
  // shortened step still makes its sound, but a press at the limit makes none. The music row is
  // silent even when it changes, as 50 to 55 shows.
  const Case cases[] = {
      {0, 100, kRight, 100, false}, {0, 0, kLeft, 0, false},     {0, 50, kLeft, 45, true},
      {0, 97, kRight, 100, true},   {0, 3, kLeft, 0, true},      {0, 50, kLeft | kUp, 50, false},
      {1, 50, kRight, 55, false},   {1, 50, kRight | kDown, 50, false}, {1, 100, kRight, 100, false},
      {2, 0, kLeft, 0, false},      {2, 20, kRight, 25, true},   {2, 20, kLeft | kDown, 20, false},
      {0, 40, kLeft | kRight, 35, true},  // left wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " from " << c.start << " held " << c.held);
    gSfxVolume = gMusicVolume = gMovieVolume = 50;
    (c.row == 0 ? gSfxVolume : c.row == 1 ? gMusicVolume : gMovieVolume) = c.start;
    open(FE_SCREEN_GAME_OPTIONS, c.row);
    EXPECT_EQ(row(FE_SCREEN_GAME_OPTIONS, c.row)->value, c.start);
    resetSounds();
    frame(c.held);
    EXPECT_EQ(row(FE_SCREEN_GAME_OPTIONS, c.row)->value, c.value);
    EXPECT_EQ(c.row == 0 ? gSfxVolume : c.row == 1 ? gMusicVolume : gMovieVolume, c.value);
    // Up or down held moves the list, with its own sound.
    if (!(c.held & (kUp | kDown))) {
      EXPECT_EQ(!globalSounds().empty(), c.sound);
    }
    // The music volume is heard at once, without waiting for the leave: 55 gives a level of 0.55.
    if (c.row == 1 && c.value != c.start) {
      EXPECT_FLOAT_EQ(gMusicLevel, float(c.value) * 0.01f);
    }
    frame(0);
    // Leaves the screen so that the next case enters it anew and its rows take the new starting
    // values.
    FE_SCREEN_Leave(gFeScreens[FE_SCREEN_GAME_OPTIONS]);
  }
}

// 15 is On and 16 is Off. Right always means On and left Off, so a second press the same way
// changes nothing.
TEST_F(FeOptions, TheSwitchesTurnWithoutWrappingAndTakeEffectOnLeave) {
  FE_SCREEN* s = open(FE_SCREEN_GAME_OPTIONS, 4);
  FE_MENU_OPTION* tips = row(FE_SCREEN_GAME_OPTIONS, 4);
  // The switch starts On, so the first right must leave it at 15. The repeated left would show a
  // wrap by going back to 15. The last left leaves it Off for the checks below.
  const std::pair<uint64_t, int32_t> presses[] = {{kRight, 15}, {kLeft, 16}, {kLeft, 16}, {kRight, 15}, {kLeft, 16}};
  for (auto [button, value] : presses) {
    press(button);
    EXPECT_EQ(tips->value, value);
  }
  EXPECT_EQ(gInfoDialogs, 1);  // not until the leave
  FE_SCREEN_Leave(s);
  EXPECT_EQ(gInfoDialogs, 0);
  // The default of 7 is neither On nor Off, so a key that was never written can't pass for a 0.
  EXPECT_EQ(ini_read_int("Settings", "InfoDialogs", 7), 0);
}

// Every value checked below is first moved off its default, the high scores by one score and one
// initial, so that a reset which skips one of them shows.
TEST_F(FeOptions, RestoreDefaultPutsTheVolumesTheSwitchesAndTheHighScoresBack) {
  gSfxVolume = 10;
  gMusicVolume = 20;
  gMovieVolume = 30;
  gSound3D = 0;
  gInfoDialogs = 0;
  gHiscoreTable.score[0] = 7;
  gHiscoreTable.initials[3][0] = 'Q';
  gVibrationOption = 0;
  gStickDirectionOption = 1;
  open(FE_SCREEN_GAME_OPTIONS, 5);
  EXPECT_EQ(row(FE_SCREEN_GAME_OPTIONS, 3)->value, 16);
  resetSounds();
  press(kAccept);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(row(FE_SCREEN_GAME_OPTIONS, i)->value, 100) << i;
  EXPECT_EQ(row(FE_SCREEN_GAME_OPTIONS, 3)->value, 15);
  EXPECT_EQ(row(FE_SCREEN_GAME_OPTIONS, 4)->value, 15);
  // No leave comes before these checks: unlike a switch turned by hand, Restore Default changes
  // the globals at once.
  EXPECT_EQ(gSfxVolume, 100);
  EXPECT_EQ(gMusicVolume, 100);
  EXPECT_EQ(gMovieVolume, 100);
  EXPECT_EQ(gSound3D, 1);
  EXPECT_EQ(gInfoDialogs, 1);
  EXPECT_FLOAT_EQ(gMusicLevel, 1.0f);
  EXPECT_EQ(gHiscoreTable.score[0], 2000000u);
  // Exactly three characters are compared, so the initials need no terminating zero. The 'Q'
  // written above must be gone.
  EXPECT_EQ(std::string(gHiscoreTable.initials[3], 3), "UQA");
  EXPECT_EQ(gVibrationOption, 1);
  EXPECT_EQ(gStickDirectionOption, 0);
  EXPECT_EQ(globalSounds().back(), sndscript_find("new_cancel2"));
}

// Compares whole key lists, so a missing, extra, repeated or reordered key fails.
TEST_F(FeOptions, EachLeaveWritesExactlyItsKeysOnce) {
  FE_SCREEN* settings = open(FE_SCREEN_GAME_OPTIONS, 0);
  FE_SCREEN_Leave(settings);
  EXPECT_EQ(keysOf(ini_text()), (std::vector<std::string>{"Settings/SFXVolume", "Settings/MusicVolume",
                                                          "Settings/MovieVolume", "Settings/Sound3D",
                                                          "Settings/InfoDialogs"}));
  // The control screens share this one list: 13 controller keys, then 17 for the keyboard and 10
  // for the mouse, 40 in all. Leaving any one of the five writes the whole set, not just what that
  // screen shows.
  std::vector<std::string> control = {"Controller/Type", "Controller/Punch", "Controller/Kick", "Controller/Jump",
                                      "Controller/Action", "Controller/Claws", "Controller/Crouch",
                                      "Controller/Stealth", "Controller/Senses", "Controller/Camera",
                                      "Controller/CAMLR", "Controller/CAMUD", "Controller/Flags"};
  for (const char* k : {"UP", "DOWN", "LEFT", "RIGHT", "CAMUP", "CAMDOWN", "CAMLEFT", "CAMRIGHT", "Punch", "Kick",
                        "Jump", "Action", "Claws", "Crouch", "Stealth", "Senses", "Camera"})
    control.push_back(std::string("Keyboard/") + k);
  for (const char* k : {"Punch", "Kick", "Jump", "Action", "Claws", "Crouch", "Stealth", "Senses", "Camera",
                        "Sensitivity"})
    control.push_back(std::string("Mouse/") + k);
  for (FE_SCREEN_ID id : {FE_SCREEN_CONTROLLER, FE_SCREEN_CAMERA_SETUP, FE_SCREEN_CUSTOM_CONTROLS,
                          FE_SCREEN_KEYBOARD_CONTROLS, FE_SCREEN_MOUSE_CONTROLS}) {
    SCOPED_TRACE(id);
    // A new text for each screen, so the keys read back come from this leave alone.
    ini_open_memory("", 0);
    FE_SCREEN_Leave(open(id, 0));
    EXPECT_EQ(keysOf(ini_text()), control);
  }
}

// The row's text number is 131 plus the type: type 2 shows 133, and type 5, custom, shows 136.
// Left goes to the detected model and right to custom.
TEST_F(FeOptions, TheControllerTypeFollowsTheDetectedModel) {
  struct Case {
    int32_t detected;
    int32_t type;
    uint64_t button;
    int32_t value;  // the row's value after the press
    int32_t typeAfter;
  };
  const Case cases[] = {
      {-1, 2, kLeft, 136, 5},   // nothing detected: custom, and left does nothing
      {-1, 2, kRight, 136, 5},
      {2, 5, kLeft, 133, 2},    // back to the detected model
      {2, 2, kRight, 136, 5},   // a model to custom
      {2, 2, kLeft, 133, 2},    // left on a model: no change
      {4, 5, kRight, 136, 5},   // right on custom: no change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "detected " << c.detected << " type " << c.type << " button " << c.button);
    // Both must be set before the screen opens. With nothing detected (-1), a stored type of 2
    // ends as custom whichever button is pressed.
    gDetectedControllerType = c.detected;
    gControllerType = c.type;
    FE_SCREEN* s = open(FE_SCREEN_CONTROLLER, 0);
    press(c.button);
    EXPECT_EQ(row(FE_SCREEN_CONTROLLER, 0)->value, c.value);
    EXPECT_EQ(gControllerType, c.typeAfter);
    FE_SCREEN_Leave(s);
    // -9 is not a type in the table, so a key left unwritten fails the check.
    EXPECT_EQ(ini_read_int("Controller", "Type", -9), c.typeAfter);
  }
}

TEST_F(FeOptions, TheEvadesSwitchBetweenTheDirectionalAndTheCameraControls) {
  // Starts with a left on the leftmost value and repeats the right, so both ends are shown not to
  // wrap. 161 stands for option 0 and 162 for option 1.
  const std::pair<uint64_t, int32_t> presses[] = {{kLeft, 161}, {kRight, 162}, {kRight, 162}, {kLeft, 161}};
  open(FE_SCREEN_CONTROLLER, 5);
  EXPECT_EQ(row(FE_SCREEN_CONTROLLER, 5)->value, 161);
  for (auto [button, value] : presses) {
    press(button);
    EXPECT_EQ(row(FE_SCREEN_CONTROLLER, 5)->value, value);
    // The option follows the row on the press itself; no leave is needed.
    EXPECT_EQ(gStickDirectionOption, value == 162 ? 1 : 0);
  }
  // Its caption scale by language.
  for (auto [language, scale] : {std::pair{0, 75}, {1, 50}, {2, 60}, {3, 60}, {4, 75}}) {
    textSelectLanguage(language);
    // The row's handler is called directly, and message -2 asks it for the scale.
    EXPECT_EQ(FE_MENU_OPTION_CallHandler(nullptr, row(FE_SCREEN_CONTROLLER, 5), -2), scale) << language;
  }
  textSelectLanguage(0);
}

TEST_F(FeOptions, WithoutAForceFeedbackDeviceTheSwitchIsOffAndCannotBeChosen) {
  // 0x80 is the force-feedback bit. Entering the screen without a device must clear it and keep
  // the low bits, so 0x83 becomes 3.
  gControlFlags = 0x83;
  open(FE_SCREEN_CONTROLLER, 0);
  // The rest of the test means nothing if a device with an effect is present, so it stops here in
  // that case.
  ASSERT_FALSE(xbinputState().hasEffect);
  EXPECT_EQ(row(FE_SCREEN_CONTROLLER, 2)->value, 16);
  EXPECT_FALSE(row(FE_SCREEN_CONTROLLER, 2)->flags & FE_OPTION_SELECTABLE);
  EXPECT_EQ(gControlFlags, 3);
  // Down from the controller row skips it.
  press(kDown);
  EXPECT_EQ(menuOf(FE_SCREEN_CONTROLLER)->target, 1);
  // The press only set the menu's target. Row 1 is made current by hand, so the next down starts
  // from there and must pass over row 2 to reach 3.
  FE_MENU_SetCurrent(menuOf(FE_SCREEN_CONTROLLER), 1);
  press(kDown);
  EXPECT_EQ(menuOf(FE_SCREEN_CONTROLLER)->target, 3);
}

// A controller with a motor, opened as the program opens its pad.
class FeOptionsFeedback : public FeOptions {
 protected:
  // The clock is replaced before the pad is attached and opened, so the rumble's timing depends on
  // step() and not on how fast the test runs.
  void SetUp() override {
    FeOptions::SetUp();
    now_ = 1'000'000'000ull;
    host_set_clock([] { return now_; });
    pad_ = dinput_test_attach_controller("Shaker Pad", 0, 0, true);
    ASSERT_GE(pad_, 0);
    MSG m;
    // Empties the message queue before the pad is opened, so nothing posted earlier is still
    // waiting.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    std::memset(&gPad, 0, sizeof gPad);
    PadInit(&gPad, 0, 0);
    gVibrationOption = 1;
  }
  void TearDown() override {
    // The devices are released while the controller is still attached, and the real clock comes
    // back only after both are gone.
    ReleaseInputDevices();
    dinput_test_detach_controller(pad_);
    host_set_clock(nullptr);
    FeOptions::TearDown();
  }
  // A frame half a second after the last: any rumble asked for starts the motor again.
  void step(uint64_t held = 0) {
    // Time is in nanoseconds and moves on before the frame, so the frame already sees the new
    // time.
    now_ += 500'000'000ull;
    frame(held);
  }
  // Static, so that the clock's lambda can read it without a capture.
  static inline uint64_t now_ = 0;
  int pad_ = -1;
};

TEST_F(FeOptionsFeedback, TurningFeedbackOnPulsesThePadOnItsFrames) {
  gControlFlags = 0;
  FE_SCREEN* s = open(FE_SCREEN_CONTROLLER, 2);
  ASSERT_TRUE(xbinputState().hasEffect);
  EXPECT_TRUE(row(FE_SCREEN_CONTROLLER, 2)->flags & FE_OPTION_SELECTABLE);
  EXPECT_EQ(row(FE_SCREEN_CONTROLLER, 2)->value, 16);
  // Starts are counted from here, since opening the pad may already have added some.
  const int base = dinput_test_rumble_starts(pad_);
  // Right turns it on; the pulse starts in the same frame's update and asks again at its third
  // frame; from the thirtieth it is quiet.
  step(kRight);
  EXPECT_EQ(row(FE_SCREEN_CONTROLLER, 2)->value, 15);
  EXPECT_EQ(gControlFlags & 0x80, 0x80);
  // Frame 0 is the step that held right, so f counts the frames after it. The loop goes on to 39
  // to cover the quiet part from the thirtieth.
  std::vector<int> startsAt;
  for (int f = 1; f < 40; ++f) {
    const int before = dinput_test_rumble_starts(pad_);
    step();
    if (dinput_test_rumble_starts(pad_) > before) startsAt.push_back(f);
  }
  // One start in the frame of the press and one at f = 3 make 2. The list holds only the second,
  // because the first came before the loop.
  EXPECT_EQ(dinput_test_rumble_starts(pad_) - base, 2);
  EXPECT_EQ(startsAt, std::vector<int>{3});
  // Left turns it off: the bit goes, and no pulse follows.
  step(kLeft);
  EXPECT_EQ(row(FE_SCREEN_CONTROLLER, 2)->value, 16);
  EXPECT_EQ(gControlFlags & 0x80, 0);
  const int off = dinput_test_rumble_starts(pad_);
  for (int f = 0; f < 10; ++f) step();
  EXPECT_EQ(dinput_test_rumble_starts(pad_), off);
  FE_SCREEN_Leave(s);
  EXPECT_EQ(ini_read_int("Controller", "Flags", -1), 0);
  // Entered again with the bit set, the switch shows On.
  gControlFlags = 0x80;
  open(FE_SCREEN_CONTROLLER, 2);
  EXPECT_EQ(row(FE_SCREEN_CONTROLLER, 2)->value, 15);
}

// A row's index is not its track number: row 3 plays track 28. The screen's leave is not called;
// Back alone must bring track 40 back.
TEST_F(FeOptions, TheJukeboxPlaysItsTrackAndTheNextBackRestoresTheFrontEndsTrack) {
  FE_SCREEN* jukebox = gFeScreens[FE_SCREEN_JUKEBOX];
  ASSERT_EQ(FE_MENU_GetCount(menuOf(FE_SCREEN_JUKEBOX)), 17);
  for (int32_t i = 0; i < 17; ++i) {
    EXPECT_EQ(row(FE_SCREEN_JUKEBOX, i)->text, 300 + i);
    EXPECT_EQ(row(FE_SCREEN_JUKEBOX, i)->value, i);
  }
  // Gives Back a target, which is checked through next at the end.
  FE_SCREEN_SetBack(jukebox, gFeScreens[FE_SCREEN_BONUS]);
  open(FE_SCREEN_JUKEBOX, 3);
  resetSounds();
  press(kAccept);
  EXPECT_EQ(gMusicTrack, 28);
  EXPECT_TRUE(musicLooping());
  EXPECT_EQ(gJukeboxPlaying, 1);
  EXPECT_EQ(globalSounds().back(), sndscript_find("new_select2"));
  // One frame of Back does both jobs: it restores the music and asks for the bonus screen.
  frame(FE_BUTTON_BACK);
  EXPECT_EQ(gJukeboxPlaying, 0);
  EXPECT_EQ(gMusicTrack, 40);
  EXPECT_TRUE(musicLooping());
  EXPECT_EQ(jukebox->next, gFeScreens[FE_SCREEN_BONUS]);
}

// Calls each init with a screen that has no menu and expects the fatal error that names that init,
// so a message copied from another one fails.
TEST_F(FeOptions, EveryInitChecksItsMenu) {
  const std::pair<void (*)(FE_SCREEN*), const char*> inits[] = {
      {FE_OPTINOS_init, "NULL menu in FE_OPTINOS_init()"},
      {init_fe_game_options_screen, "NULL menu in init_fe_game_options_screen()"},
      {FE_CONTROLLER_init, "NULL menu in FE_CONTROLLER_init()"},
      {init_fe_bonus_screen, "NULL menu in init_fe_bonus_screen()"},
      {FE_GALLERYMENU_init, "NULL menu in FE_GALLERYMENU_init()"},
      {FE_JUKEBOX_init, "NULL menu in FE_JUKEBOX_init()"},
      {init_fe_camera_setup_screen, "NULL menu in init_fe_camera_setup_screen()"},
      {init_fe_custom_controls_screen, "NULL menu in init_fe_custom_controls_screen()"},
      {init_fe_keyboard_controls_screen, "NULL menu in init_fe_keyboard_controls_screen()"},
      {init_fe_mouse_controls_screen, "NULL menu in init_fe_mouse_controls_screen()"},
  };
  // Zero-initialised, so its menu pointer is null.
  FE_SCREEN bare{};
  for (auto [init, message] : inits) EXPECT_FATAL(init(&bare), message);
}

// The settings screen over a sound system with the three resident banks loaded from memory.
class FeOptionsBanks : public FeOptions {
 protected:
  // The sound code calls readFile as a plain function without the fixture, so the files and the
  // read counts live in statics. They outlast a test, which is why SetUp clears them.
  static std::map<std::string, std::vector<uint8_t>>& files() {
    static std::map<std::string, std::vector<uint8_t>> f;
    return f;
  }
  static std::map<std::string, int>& reads() {
    static std::map<std::string, int> r;
    return r;
  }
  static bool readFile(const char* path, std::vector<uint8_t>& out) {
    auto it = files().find(path);
    // An unknown path fails without being counted, so the counts are of successful reads only.
    if (it == files().end()) return false;
    ++reads()[path];
    out = it->second;
    return true;
  }
  static uint8_t* readWav(const char*, WAVEFORMATEX* format, uint32_t* size) {
    *format = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    // Any path gets the same square wave. The samples are copied into a malloc block that passes
    // to the caller, since the vector ends with this function.
    const std::vector<uint8_t> pcm = sndbank_writer::square_pcm16(2205, 8000);
    *size = uint32_t(pcm.size());
    auto* p = static_cast<uint8_t*>(std::malloc(pcm.size()));
    std::memcpy(p, pcm.data(), pcm.size());
    return p;
  }
  static inline const SNDFILE_SOURCE kSource{readFile, readWav};
  void SetUp() override {
    FeOptions::SetUp();
    files().clear();
    reads().clear();
    // The source and the loopback device must be in place before the sound system starts and loads
    // its first bank.
    sndfile_set_source(&kSource);
    ASSERT_TRUE(dsound8_host::use_loopback(22050));
    snd_startup();
    sndbank_init();
    sndsys_init();
    // A bank is three files with the same stem. The header is made for 2 samples, matching the two
    // names in the list.
    for (const char* bank : {"frontend", "ravvik", "global"}) {
      const std::string stem = std::string("sfx\\") + bank;
      files()[stem + ".hdr"] = sndbank_writer::header_file(2);
      files()[stem + ".txt"] = sndbank_writer::list_file({std::string(bank) + "_a", std::string(bank) + "_b"});
      files()[stem + ".fix"] = sndbank_writer::fix_file({});
    }
    for (int32_t i = 0; i < 3; ++i) gResidentBanks[i] = sndbank_load(i == 0 ? "frontend" : i == 1 ? "ravvik" : "global");
    // Forgets the first loads, so that loads() counts only the reloads a test causes.
    reads().clear();
  }
  void TearDown() override {
    // -1 marks a slot without a bank. The banks are freed while the sound driver still runs, and
    // the default device and file source return only after its shutdown.
    for (int32_t& slot : gResidentBanks) {
      if (slot != -1) sndbank_free(slot);
      slot = -1;
    }
    std::memset(gSndChannels, 0, sizeof gSndChannels);
    snddrv_shutdown();
    dsound8_host::use_default_device();
    sndfile_set_source(nullptr);
    FeOptions::TearDown();
  }
  static uint32_t sampleType(int32_t resident) {
    // The type is in bits 16 to 23 of a sample's handle; a handle of 0x00030007 would give 3.
    return (gSndBanks[gResidentBanks[resident]].sample_handles[0] >> 16) & 0xFF;
  }
  // Counts a bank's loads by its header file. A bank that was never read gives 0.
  static int loads(const char* bank) { return reads()[std::string("sfx\\") + bank + ".hdr"]; }
};

// Turns the 3D switch in three ways and counts the reloads at each leave: off and on again, off,
// and on through Restore Default.
TEST_F(FeOptionsBanks, ChangingTheSoundModeReloadsTheHerosAndTheSharedBank) {
  ASSERT_EQ(sampleType(1), SOUNDAPI_TYPE_3D);
  // Switched off and on again before the leave: nothing is reloaded.
  FE_SCREEN* s = open(FE_SCREEN_GAME_OPTIONS, 3);
  // Only the value at the leave counts: off and back on is no change, so the counts stay 0.
  press(kLeft);
  EXPECT_EQ(row(FE_SCREEN_GAME_OPTIONS, 3)->value, 16);
  press(kRight);
  FE_SCREEN_Leave(s);
  for (const char* bank : {"frontend", "ravvik", "global"}) EXPECT_EQ(loads(bank), 0) << bank;
  EXPECT_EQ(gSound3D, 1);
  // A sample of the hero's bank is playing when the mode changes.
  const float at[3] = {1, 2, 3};
  const uint32_t emitter = sndemit_create(at, 3, 0x14, 1.0f, 40.0f);
  ASSERT_NE(emitter, 0u);
  ASSERT_NE(sndsys_play_sound(uint16_t(gResidentBanks[1]), 0, 0, 100, 1.0f, at, 2, 0, emitter), -1);
  sndsys_update();
  ASSERT_EQ(sndsys_active_channels(), 1);
  // Switched off and left: both banks are made again, in 2-D, and stay in their places.
  const int32_t frontendSlot = gResidentBanks[0], heroSlot = gResidentBanks[1], sharedSlot = gResidentBanks[2];
  s = open(FE_SCREEN_GAME_OPTIONS, 3);
  press(kLeft);
  FE_SCREEN_Leave(s);
  EXPECT_EQ(gSound3D, 0);
  EXPECT_EQ(loads("frontend"), 0);
  EXPECT_EQ(loads("ravvik"), 1);
  EXPECT_EQ(loads("global"), 1);
  EXPECT_EQ(gResidentBanks[0], frontendSlot);
  EXPECT_EQ(gResidentBanks[1], heroSlot);
  EXPECT_EQ(gResidentBanks[2], sharedSlot);
  EXPECT_STREQ(gSndBanks[gResidentBanks[1]].name, "ravvik");
  EXPECT_STREQ(gSndBanks[gResidentBanks[2]].name, "global");
  // Still three: the old banks were freed and not left beside the new ones.
  EXPECT_EQ(gSndBanksLoaded, 3);
  EXPECT_EQ(sampleType(1), SOUNDAPI_TYPE_2D);
  EXPECT_EQ(sampleType(2), SOUNDAPI_TYPE_2D);
  // The front end's own bank is not reloaded, so its samples keep the type they were first loaded
  // with.
  EXPECT_EQ(sampleType(0), SOUNDAPI_TYPE_3D);
  // The channel that played the old buffer was stopped first.
  EXPECT_EQ(sndsys_active_channels(), 0);
  for (const SNDSYS_CHANNEL& ch : gSndChannels) EXPECT_EQ(ch.flags & SNDSYS_IN_USE, 0u);
  EXPECT_EQ(ini_read_int("Settings", "Sound3D", 7), 0);
  // Restore Default turns it on again, and the leave reloads once more.
  s = open(FE_SCREEN_GAME_OPTIONS, 5);
  press(kAccept);
  FE_SCREEN_Leave(s);
  // The counts run on from the reload before: 1 + 1 = 2.
  EXPECT_EQ(loads("ravvik"), 2);
  EXPECT_EQ(loads("global"), 2);
  EXPECT_EQ(sampleType(1), SOUNDAPI_TYPE_3D);
}
}  // namespace
