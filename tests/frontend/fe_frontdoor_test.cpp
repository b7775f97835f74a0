// The title screen on the main loop: the door's states frame by frame from the title prompt
// through the screens behind it, into play and out of the game, with the keyboard's Return and
// Escape through the pad layer and the mouse over the list; and the list's rules as tables of
// pad words over the world's own frames.
#include "fe_handler_fixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/vyx/settings.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/savegame.h"
#include "game/game.h"
#include "host/dinput8.h"
#include "render/camera.h"
#include "render/textids.h"
#include "render/world.h"
#include "support/mission_files.h"

namespace {
using fe_test::FeHandler;

class FeDoor : public FeHandler {
 protected:
  void SetUp() override {
    FeHandler::SetUp();
    folder_.emplace("frontdoor");
    // The clock moves only when a pass says so: a pass is 0.1 s of ticks and frame time.
    test_support::TestClock::step = 0;
    test_support::TestClock::setMs(startMs_);
    std::snprintf(gBaseDir, sizeof gBaseDir, "%s", folder_->dir().string().c_str());
    std::filesystem::create_directories(SAVE_FolderPath());
    folder_->writeMission(1, 1);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    PadInit(&gPad, 0, 0);
    inputDefaultButtonMap(&gPad);
    gGameFlags = 0;
    gSaveRecord = SAVE_RECORD{};
    gFrontDoorCodeProgress[0] = gFrontDoorCodeProgress[1] = gFrontDoorCodeProgress[2] = gFrontDoorCodeProgress[3] = 0;
    gPauseCheatsUnlocked = 0;
    FE_FRONTDOOR_SetUnlocked(0);
  }
  void TearDown() override {
    for (int k : held_) dinput_test_push_key(k, false);
    FeHandler::TearDown();
    FE_MAIN_ReleaseLoadingPictures();  // the pictures a door left up, for the next test
    folder_.reset();
    ReleaseInputDevices();
    gGameFlags = 0;
    gSaveRecord = SAVE_RECORD{};
  }
  // One pass of the main loop, 0.1 s later.
  void pass() {
    test_support::TestClock::setMs(test_support::TestClock::ms() + 100);
    mainRunPass();
  }
  // Passes until the door is in the state (at most n); true when it got there.
  bool until(int32_t state, int n = 200) {
    for (int i = 0; i < n && FE_FRONTDOOR_GetState() != state; ++i) pass();
    return FE_FRONTDOOR_GetState() == state;
  }
  // A key pressed for a pass and released for a pass, through SDL and the pad layer.
  void press(int sdl) {
    dinput_test_push_key(sdl, true);
    held_.push_back(sdl);
    pass();
    dinput_test_push_key(sdl, false);
    held_.pop_back();
    pass();
  }
  // The door's states as they change pass by pass, for n passes.
  std::vector<int32_t> trace(int n) {
    std::vector<int32_t> seen;
    for (int i = 0; i < n; ++i) {
      pass();
      if (seen.empty() || seen.back() != FE_FRONTDOOR_GetState()) seen.push_back(FE_FRONTDOOR_GetState());
    }
    return seen;
  }
  // The pointer over an entry of the list shown, in window pixels (640 x 480 for 512 x 448).
  static void pointAt(const FE_BASICMENU_LIST* list, int32_t entry) {
    const float y = float(list->y) - 24.0f + float(entry) * float(list->step) + float(list->step) / 2.0f;
    pc_window_proc(nullptr, WM_MOUSEMOVE, 0, LPARAM(320 | int32_t(y * 480.0f / 448.0f) << 16));
  }
  // Opens the main menu (the door's later starts show no prompt) and waits for its fade.
  void openOnMainMenu() {
    gFrontDoorSetupDone = 1;
    mainPushHandler(&gFrontEndHandler);
    ASSERT_TRUE(until(1));
    ASSERT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorMainList);
    pass();  // the list's first update sets its entries' flags
  }
  // One frame of the world with these pad words, the frame the door's controller runs in.
  static void world(uint64_t held, uint64_t previous) {
    gPadHeld = held;
    gPadPrev = previous;
    worldUpdateObjects(0.1f);
  }
  // A press of the pad word and its release, each a world frame.
  static void tap(uint64_t button) {
    world(button, 0);
    world(0, button);
  }
  static const FE_BASICMENU_STATE& menu() { return FE_FRONTDOOR_Get()->menu; }

  uint64_t startMs_ = 5000;
  std::optional<test_support::MissionFolder> folder_;
  std::vector<int> held_;
};

// The door's run: the intro (0) and the title prompt (1), Return passes it; Options leads out to
// the screens (2 to 6, the lit flag following the flicker table and the white flash rising and
// falling); back on the hub closes the door (7, 9) onto the main menu again (1).
TEST_F(FeDoor, TheStatesLeadFromTheTitleOutToTheScreensAndBack) {
  mainPushHandler(&gFrontEndHandler);
  EXPECT_EQ(trace(3), (std::vector<int32_t>{1}));
  EXPECT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorTitleList);
  EXPECT_EQ(gShowLoadingPicture, 1);
  EXPECT_EQ(gTitlePromptWaiting, 1);
  press(kSdlScancodeReturn);
  EXPECT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorMainList);
  EXPECT_EQ(gFrontDoorTitlePhase, 0);
  EXPECT_EQ(gTitlePromptWaiting, 0);
  EXPECT_TRUE(FE_FRONTDOOR_Get()->state & FE_FRONTDOOR_LIGHTS);
  // With no save the cursor is on New Game; the door's closing runs, then the list fades in and
  // the loading picture goes 70 frames after the animation started.
  EXPECT_EQ(menu().cursor, 1);
  for (int i = 0; i < 67; ++i) pass();
  EXPECT_EQ(gShowLoadingPicture, 1);
  pass();
  EXPECT_EQ(gShowLoadingPicture, 0);
  EXPECT_NEAR(FE_FRONTDOOR_Get()->fade.value, 1.0f, 0.01f);
  // The pointer over Options, then Return: out through the flicker to the options hub.
  pointAt(&gFrontDoorMainList, 2);
  pass();
  EXPECT_EQ(menu().cursor, 2);
  dinput_test_push_key(kSdlScancodeReturn, true);
  std::vector<int32_t> seen;
  struct Flicker {
    float elapsed;
    bool lit;
    float flash;
  };
  std::vector<Flicker> flicker;
  for (int i = 0; i < 200 && FE_FRONTDOOR_GetState() != 6; ++i) {
    const float before = FE_FRONTDOOR_Get()->flickerElapsed;
    const bool counting = FE_FRONTDOOR_GetState() == 3 && FE_FRONTDOOR_Get()->delay <= 0.0f;
    pass();
    if (i == 0) dinput_test_push_key(kSdlScancodeReturn, false);
    if (seen.empty() || seen.back() != FE_FRONTDOOR_GetState()) seen.push_back(FE_FRONTDOOR_GetState());
    if (counting && FE_FRONTDOOR_Get())
      flicker.push_back({before, (FE_FRONTDOOR_Get()->state & FE_FRONTDOOR_LIT) != 0, gFrontDoorFlashAlpha});
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 4, 5, 6}));
  EXPECT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_OPTIONS_HUB]);
  EXPECT_TRUE(FE_SCREEN_IsActive(gCurrentScreen));
  // Over the open door only the front-end scene's camera views the world: the door's camera,
  // which clears the screen as it starts, would wipe the screens it drew. The door's scene rests
  // its camera in the pass after the door opened, and the pass after that lists the cameras seen.
  pass();
  pass();
  const auto viewed = [](const CAMERA* c) {
    return std::find(gVisibleCameras, gVisibleCameras + gVisibleCameraCount, c) != gVisibleCameras + gVisibleCameraCount;
  };
  EXPECT_TRUE(viewed(gFeState.camera));
  EXPECT_FALSE(viewed(gFeState.doorCamera));
  // 1.5 x 0.1 s of the flicker a frame over its 1.5333 s: lit, dark, lit, dark, lit; the flash
  // rises from 45.65 % to 50 at 64.13 % and falls to 0 at the end.
  ASSERT_GE(flicker.size(), 10u);
  struct Pin {
    float elapsed;
    bool lit;
    float flash;
  } pins[] = {{0.0f, true, 0.0f},    {0.15f, false, 0.0f},  {0.3f, true, 0.0f},  {0.45f, false, 0.0f},
              {0.6f, false, 0.0f},   {0.75f, true, 8.83f},  {0.9f, true, 35.30f}, {1.05f, true, 43.93f},
              {1.2f, true, 30.29f},  {1.35f, true, 16.66f}, {1.5f, true, 3.03f}};
  for (const Pin& p : pins) {
    SCOPED_TRACE(p.elapsed);
    auto at = std::find_if(flicker.begin(), flicker.end(),
                           [&](const Flicker& f) { return std::fabs(f.elapsed - p.elapsed) < 0.001f; });
    ASSERT_NE(at, flicker.end());
    EXPECT_EQ(at->lit, p.lit);
    EXPECT_NEAR(at->flash, p.flash, 0.05f);
  }
  // Escape on the hub, the top screen: the door closes over it and opens on the menu again.
  press(kSdlScancodeEscape);
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 7);
  std::vector<int32_t> back = trace(80);
  EXPECT_EQ(back, (std::vector<int32_t>{7, 9, 1}));
  EXPECT_TRUE(viewed(gFeState.doorCamera));
  EXPECT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorMainList);
  EXPECT_EQ(menu().frozen, 0);
  EXPECT_FALSE(FE_FRONTDOOR_Get()->state & FE_FRONTDOOR_LIT);
}

// Continue with a held playthrough: the saved mission is named, the door goes (10, 11) and the
// game's handler is pushed two frames after; Quit with Yes leaves after the 3 s delay (12, 11)
// and six frames more.
TEST_F(FeDoor, ContinueStartsPlayAndQuitLeavesTheFrontEnd) {
  gGameFlags = 0x10;
  gSaveRecord.mission = 1;
  openOnMainMenu();
  pointAt(&gFrontDoorMainList, 4);
  pass();
  ASSERT_EQ(menu().cursor, 4);
  EXPECT_EQ(gFrontDoorMainList.entries[4].text, TEXT_CONTINUE);
  press(kSdlScancodeReturn);
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 10);
  EXPECT_STREQ(gMissionFileName, "data\\levels\\mission1.dsm");
  EXPECT_EQ(gFeState.scene, nullptr);  // the screens' scene went with the start
  int passes = 0;
  while (FE_FRONTDOOR_GetState() == 10 && passes < 100) pass(), ++passes;
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 11);
  EXPECT_NEAR(passes, 29, 1);  // the rest of the 3 s, a tenth of a second a pass
  EXPECT_EQ(gFeState.doorScene, nullptr);
  // Two frames: the starting frame's end and the next.
  EXPECT_EQ(mainCurrentHandler(), &gFrontEndHandler);
  pass();
  EXPECT_EQ(mainCurrentHandler(), &gGameHandler);
  mainPopHandler();
  mainPopHandler();

  // Quit: up from New Game wraps past nothing to Quit; the question's Yes on the right.
  gGameFlags = 0;
  openOnMainMenu();
  world(FE_BUTTON_UP, 0);
  world(0, FE_BUTTON_UP);
  EXPECT_EQ(menu().cursor, 5);
  press(kSdlScancodeReturn);
  ASSERT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorQuitList);
  world(FE_BUTTON_RIGHT, 0);
  world(0, FE_BUTTON_RIGHT);
  press(kSdlScancodeReturn);
  ASSERT_EQ(FE_FRONTDOOR_GetState(), 12);
  passes = 0;
  while (FE_FRONTDOOR_GetState() == 12 && passes < 100) pass(), ++passes;
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 11);
  EXPECT_NEAR(passes, 30, 1);
  // Six frames: the quitting frame's end and five more.
  for (int i = 0; i < 4; ++i) pass();
  EXPECT_EQ(mainCurrentHandler(), &gFrontEndHandler);
  pass();
  EXPECT_EQ(mainCurrentHandler(), nullptr);
}

// New Game: out to the name entry; its accept closes the door with play to follow (8), the
// name entry hands over (10) and the door goes (11) with the game's handler pushed after it.
TEST_F(FeDoor, NewGameLeadsThroughTheNameEntryIntoPlay) {
  openOnMainMenu();
  ASSERT_EQ(menu().cursor, 1);
  press(kSdlScancodeReturn);
  ASSERT_TRUE(until(6));
  ASSERT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_ENTER_NAME]);
  press(kSdlScancodeReturn);
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 8);
  std::vector<int32_t> seen{8};
  for (int i = 0; i < 80 && FE_FRONTDOOR_GetState() != 11; ++i) {
    pass();
    if (seen.back() != FE_FRONTDOOR_GetState()) seen.push_back(FE_FRONTDOOR_GetState());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{8, 10, 11}));
  EXPECT_STREQ(gMissionFileName, "data\\levels\\mission1.dsm");
  pass();
  EXPECT_EQ(mainCurrentHandler(), &gGameHandler);
}

// The title prompt passes on its own after 1.5 s of ticks, across the counter's wrap too.
TEST_F(FeDoor, TheTitlePromptPassesAfterASecondAndAHalf) {
  for (uint64_t start : {uint64_t(5000), uint64_t(0xFFFFFFFFull - 700)}) {
    SCOPED_TRACE(start);
    gFrontDoorSetupDone = 0;
    test_support::TestClock::setMs(start);
    mainPushHandler(&gFrontEndHandler);
    pass();  // the intro's end
    pass();  // the prompt's first frame
    for (int i = 0; i < 14; ++i) pass();
    EXPECT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorTitleList);
    pass();
    EXPECT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorMainList);
    mainPopHandler();
  }
}

// The main menu's rules, pad word by pad word over the world's frames.
TEST_F(FeDoor, TheMainMenuKeepsItsEntriesRules) {
  // No save: Load Game is dim, the cursor starts on New Game, up wraps past Load Game to Quit
  // and down from Quit past it to New Game; the fifth entry is dim without a playthrough.
  openOnMainMenu();
  EXPECT_TRUE(gFrontDoorMainList.entries[0].flags & FE_BASICMENU_DISABLED);
  EXPECT_TRUE(gFrontDoorMainList.entries[4].flags & FE_BASICMENU_DISABLED);
  EXPECT_EQ(menu().cursor, 1);
  const struct {
    uint64_t button;
    int16_t cursor;
  } moves[] = {{FE_BUTTON_UP, 5}, {FE_BUTTON_DOWN, 1}, {FE_BUTTON_DOWN, 2}, {FE_BUTTON_DOWN, 3}, {FE_BUTTON_DOWN, 5}};
  for (const auto& m : moves) {
    tap(m.button);
    EXPECT_EQ(menu().cursor, m.cursor) << m.button;
  }
  mainPopHandler();

  // A save on the disk: Load Game is there and the cursor starts on it.
  {
    std::ofstream(SAVE_SlotPath(3), std::ios::binary) << "x";
    openOnMainMenu();
    EXPECT_FALSE(gFrontDoorMainList.entries[0].flags & FE_BASICMENU_DISABLED);
    EXPECT_EQ(menu().cursor, 0);
    mainPopHandler();
    std::filesystem::remove(SAVE_SlotPath(3));
  }

  // The fifth entry: Continue with a playthrough held, Level Select once unlocked.
  struct Fifth {
    const char* label;
    uint32_t flags;
    int32_t unlocked;
    bool enabled;
    int32_t text;
  } fifths[] = {{"nothing held", 0, 0, false, TEXT_CONTINUE},
                {"a playthrough held", 0x10, 0, true, TEXT_CONTINUE},
                {"a completed playthrough loaded", 0x10, 1, true, TEXT_LEVEL_SELECT}};
  for (const Fifth& f : fifths) {
    SCOPED_TRACE(f.label);
    gGameFlags = f.flags;
    openOnMainMenu();
    FE_FRONTDOOR_SetUnlocked(f.unlocked);
    world(0, 0);
    EXPECT_EQ(!(gFrontDoorMainList.entries[4].flags & FE_BASICMENU_DISABLED), f.enabled);
    EXPECT_EQ(gFrontDoorMainList.entries[4].text, f.text);
    mainPopHandler();
  }
}

// New Game with a playthrough held asks first: No keeps everything, Yes goes on to the name
// entry and lets the playthrough go.
TEST_F(FeDoor, NewGameOverAHeldPlaythroughAsksFirst) {
  struct Case {
    const char* label;
    bool yes;
  } cases[] = {{"No", false}, {"Yes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gGameFlags = 0x10;
    openOnMainMenu();
    ASSERT_EQ(menu().cursor, 1);
    tap(FE_BUTTON_ACCEPT);
    EXPECT_EQ(gFrontDoorQuestionOpen, 1);
    EXPECT_FALSE(FE_BASICMENU_AttractAllowed());
    // The question starts on No and takes the sideways presses; the list holds still.
    if (c.yes) tap(FE_BUTTON_RIGHT);
    tap(FE_BUTTON_DOWN);
    EXPECT_EQ(menu().cursor, 1);
    tap(FE_BUTTON_ACCEPT);
    EXPECT_EQ(gFrontDoorQuestionOpen, 0);
    EXPECT_EQ(gGameFlags & 0x10u, c.yes ? 0u : 0x10u);
    EXPECT_EQ(FE_FRONTDOOR_GetState(), c.yes ? 2 : 1);
    if (c.yes) {
      EXPECT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_ENTER_NAME]);
    }
    mainPopHandler();
  }
}

// The four codes: each sequence of presses has its effect; a wrong button of the sequences or
// more than 100 idle frames between steps starts every code again.
TEST_F(FeDoor, TheCodesUnlockAndResetOnAWrongButtonOrAPause) {
  const std::vector<uint64_t> code[4] = {{0x4, 0x4, 0x40, 0x8, 0x80, 0x8, 0x40, 0x800},
                                         {0x80, 0x8, 0x8, 0x40, 0x4, 0x40, 0x800, 0x4},
                                         {0x40, 0x40, 0x4, 0x800, 0x8, 0x4, 0x80, 0x8},
                                         {0x8, 0x80, 0x4, 0x40, 0x800, 0x4, 0x40, 0x8, 0x80}};
  openOnMainMenu();
  // More than 100 frames between two codes start every code again.
  auto pause = [] {
    for (int i = 0; i < 102; ++i) world(0, 0);
  };
  for (uint64_t b : code[0]) tap(b);
  EXPECT_EQ(gSaveRecord.comicCoverCount, 7);
  EXPECT_EQ(gSaveRecord.comicCoverBits, 0x7Fu);
  pause();
  for (uint64_t b : code[1]) tap(b);
  EXPECT_EQ(gSaveRecord.dossierFileCount, 16);
  EXPECT_EQ(gSaveRecord.dossierFileBits, 0xFFFFu);
  EXPECT_EQ(gMovieUnlockCount, 25);
  EXPECT_EQ(gMovieUnlocks, 0x1FFFFFFu);
  EXPECT_EQ(gPauseCheatsUnlocked, 0);
  pause();
  for (uint64_t b : code[3]) tap(b);
  EXPECT_EQ(gPauseCheatsUnlocked, 1);
  EXPECT_TRUE(gFrontDoorMainList.entries[4].flags & FE_BASICMENU_DISABLED);

  // A wrong button in the middle, or a pause of more than 100 frames, and the code must start
  // again; a pause of 100 frames does not break it.
  struct Break {
    const char* label;
    int idle;          // frames without a press after the fourth step
    uint64_t wrong;    // a press after the fourth step
    bool unlocked;
  } breaks[] = {{"a wrong button", 0, 0x40, false}, {"101 idle frames", 101, 0, false}, {"100 idle frames", 99, 0, true}};
  for (const Break& b : breaks) {
    SCOPED_TRACE(b.label);
    gGameFlags = 0;
    FE_FRONTDOOR_SetUnlocked(0);
    for (int32_t& at : gFrontDoorCodeProgress) at = 0;
    for (size_t i = 0; i < 4; ++i) tap(code[2][i]);
    for (int i = 0; i < b.idle; ++i) world(0, 0);
    if (b.wrong) tap(b.wrong);
    for (size_t i = 4; i < code[2].size(); ++i) tap(code[2][i]);
    EXPECT_EQ(FE_FRONTDOOR_Unlocked(), b.unlocked);
    world(0, 0);
    EXPECT_EQ(gFrontDoorMainList.entries[4].text, b.unlocked ? TEXT_LEVEL_SELECT : TEXT_CONTINUE);
    EXPECT_EQ(!(gFrontDoorMainList.entries[4].flags & FE_BASICMENU_DISABLED), b.unlocked);
  }
}

// The level select after the third code: an act, its start point on the page into the mission,
// back closes the page, and a second accept starts the act's mission.
TEST_F(FeDoor, TheLevelSelectChoosesAnActAndStartsIt) {
  folder_->writeMission(5, 7);  // act 5 is mission 7, its file the fifth
  openOnMainMenu();
  for (uint64_t b : {0x40, 0x40, 0x4, 0x800, 0x8, 0x4, 0x80, 0x8}) tap(b);
  world(0, 0);
  ASSERT_EQ(gFrontDoorMainList.entries[4].text, TEXT_LEVEL_SELECT);
  while (menu().cursor != 4) tap(FE_BUTTON_DOWN);
  tap(FE_BUTTON_ACCEPT);
  ASSERT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorLevelList);
  for (int i = 0; i < 4; ++i) tap(FE_BUTTON_DOWN);
  EXPECT_EQ(menu().cursor, 4);
  tap(FE_BUTTON_ACCEPT);
  EXPECT_EQ(gFrontDoorLevelStep, 1);
  EXPECT_TRUE(FE_FRONTDOOR_Get()->state & FE_FRONTDOOR_PAGE_OPEN);
  EXPECT_EQ(gMission & 0xFFFFu, 7u);
  EXPECT_EQ(gSaveRecord.mission, 7u);
  EXPECT_EQ(gStartPoint, Mission_GetLevelSelectStartPoints(5)[0]);
  // The page holds the list: no moves, no back out of the level select.
  tap(FE_BUTTON_UP);
  EXPECT_EQ(menu().cursor, 4);
  tap(FE_BUTTON_BACK);
  EXPECT_EQ(gFrontDoorLevelStep, 0);
  EXPECT_FALSE(FE_FRONTDOOR_Get()->state & FE_FRONTDOOR_PAGE_OPEN);
  EXPECT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorLevelList);
  tap(FE_BUTTON_ACCEPT);
  world(FE_BUTTON_ACCEPT, 0);
  EXPECT_EQ(gFrontDoorLevelStep, 2);
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 1);
  world(0, FE_BUTTON_ACCEPT);  // the next update starts the act
  EXPECT_EQ(gFrontDoorLevelStep, 0);
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 10);
  EXPECT_STREQ(gMissionFileName, "data\\levels\\mission5.dsm");
  EXPECT_EQ(gMission & 0xFFFFu, 7u);
}
}  // namespace
