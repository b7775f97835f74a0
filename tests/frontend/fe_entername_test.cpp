// The name-entry screen: its set-up, typing through the input layer's keyboard (three keys, a
// fourth, a held key, a key of a long name, SPACE), the cursor keys, the accept and the door's
// end leading into play, recorded in order, and the null-menu check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/inputxb.h"
#include "core/xbinput.h"
#include "fe_setup_fixture.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/fe_playerpoints.h"
#include "frontend/frontend.h"
#include "frontend/savegame.h"
#include "host/dinput8.h"
#include "host/win32.h"
#include "sound/music.h"
#include "support/calls.h"
#include "support/fatal.h"
#include "support/mission_files.h"

namespace {
using fe_test::FrontEndSetupTest;
using test_support::inOrder;

void pumpMessages() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

class FeEnterName : public FrontEndSetupTest {
 protected:
  void SetUp() override {
    FrontEndSetupTest::SetUp();
    pumpMessages();
    PadInit(&gPad, 0, 0);
    gInputMode = 2;
    gTextLanguage = 0;
    std::memcpy(gEnteredInitials, "AAA", 3);
    gNextGameNumber = 4;
    gGameFlags = 0x10;
    gSaveRecord.totalScore = 99;
    gFeLoadingScreenOn = 0;
    // The title screen's New Game: the name entry's enter runs and it becomes the current
    // screen; the door then opens onto it and activates it.
    screen_ = gFeScreens[FE_SCREEN_ENTER_NAME];
    FE_FRONTDOOR_Init();
    FE_FRONTDOOR_SetState(6);
    gCurrentScreen = screen_;
    FE_SCREEN_Enter(screen_);
    FE_SCREEN_Activate(screen_);
    pending::clear();
  }
  void TearDown() override {
    FE_SCREEN_Leave(screen_);
    FE_FRONTDOOR_Shutdown();
    for (int k : held_) dinput_test_push_key(k, false);
    pumpMessages();
    ReleaseInputDevices();
    gInputMode = 1;
    gFeLoadingScreenOn = 0;
    FrontEndSetupTest::TearDown();
  }
  // One frame of the game: the window's messages, the devices' poll (the keyboard reaches the
  // typing callback in menu mode), then the front end's update with these buttons.
  void frame(uint64_t buttons = 0) {
    pumpMessages();
    INPUT_DEVICE_STATE s;
    PollInputDevices(&s);
    FrontEndSetupTest::frame(buttons);
  }
  void key(int sdl, bool down) {
    dinput_test_push_key(sdl, down);
    if (down) held_.push_back(sdl);
  }
  // Presses and releases a key over a few frames.
  void type(int sdl) {
    key(sdl, true);
    frame();
    frame();
    key(sdl, false);
    frame();
    frame();
  }
  std::string initials() const { return std::string(gEnteredInitials, 3); }
  FE_SCREEN* screen_ = nullptr;
  std::vector<int> held_;
};

TEST_F(FeEnterName, TheSetUpMakesTheOneRowScreen) {
  EXPECT_EQ(FE_SCREEN_GetTitle(screen_), 469);
  EXPECT_EQ(screen_->flags, 3u);
  FE_MENU* m = FE_SCREEN_GetMenu(screen_);
  EXPECT_EQ(FE_MENU_GetType(m), FE_MENU_NONE);
  EXPECT_EQ(FE_MENU_GetExtraHeight(m), 50);
  ASSERT_EQ(FE_MENU_GetCount(m), 1);
  EXPECT_EQ(FE_MENU_GetOption(m, 0)->text, 208);
  EXPECT_EQ(FE_MENU_GetOption(m, 0)->flags & 0x106u, 0x106u);
  // The enter cleared the save record and installed the typing callback.
  EXPECT_EQ(gSaveRecord.totalScore, 0);
  EXPECT_NE(gMenuKeyHook, nullptr);
  EXPECT_EQ(gMenuKeyHookActive, 1);
  FE_SCREEN_Leave(screen_);
  EXPECT_EQ(gMenuKeyHook, nullptr);
  EXPECT_EQ(gMenuKeyHookActive, 0);
  FE_SCREEN_Enter(screen_);
  FE_SCREEN_Activate(screen_);
}

TEST_F(FeEnterName, TypingFillsTheInitialsInTurn) {
  constexpr int kA = kSdlScancodeA, kB = kSdlScancodeA + 1, kC = kSdlScancodeA + 2, kD = kSdlScancodeA + 3;
  type(kA);
  EXPECT_EQ(initials(), "AAA");
  EXPECT_EQ(FE_ENTERNAME_Cursor(), 1);
  type(kB);
  type(kC);
  EXPECT_EQ(initials(), "ABC");
  EXPECT_EQ(FE_ENTERNAME_Cursor(), 0);  // back at the first
  type(kD);                             // a fourth key replaces the first initial
  EXPECT_EQ(initials(), "DBC");
  EXPECT_EQ(FE_ENTERNAME_Cursor(), 1);
  // A held key writes once, on release.
  key(kA + 25, true);  // Z
  for (int f = 0; f < 90; ++f) frame();
  EXPECT_EQ(initials(), "DBC");
  key(kA + 25, false);
  frame();
  frame();
  EXPECT_EQ(initials(), "DZC");
  // A key whose name is longer than one character types nothing; SPACE types a blank.
  type(kSdlScancodeLShift);
  EXPECT_EQ(initials(), "DZC");
  EXPECT_EQ(FE_ENTERNAME_Cursor(), 2);
  type(kSdlScancodeSpace);
  EXPECT_EQ(initials(), "DZ ");
  EXPECT_EQ(FE_ENTERNAME_Cursor(), 0);
  // Left moves back one (wrapping), right forward one, each with the cursor sound.
  frame(0x800);
  EXPECT_EQ(FE_ENTERNAME_Cursor(), 2);
  EXPECT_EQ(globalSounds().back(), sndscript_find("new_cycle2"));
  frame(0);
  frame(0x1000);
  EXPECT_EQ(FE_ENTERNAME_Cursor(), 0);
}

TEST_F(FeEnterName, AcceptClosesTheDoorAndItsEndStartsTheFirstMission) {
  test_support::MissionFolder folder("entername");
  folder.writeMission(1, 1);
  gMissionFileName[0] = 0;
  gMovieUnlockCount = 9;
  gMovieUnlocks = 0x1FF;
  gStartPoint = 4;
  frame(0x4000000);
  EXPECT_EQ(gMovieUnlockCount, 1);
  EXPECT_EQ(gMovieUnlocks, 1u);
  EXPECT_EQ(gSaveRecord.movieUnlockCount, 1);
  EXPECT_EQ(gSaveRecord.movieUnlocks, 1u);
  EXPECT_EQ(gStartPoint, 29);  // the first mission's default
  EXPECT_EQ(gGameFlags & 0x10u, 0u);
  EXPECT_EQ(screen_->flags & 3u, 0u);  // no more back or screen input
  // The door closed over the screen with nothing to animate (the fixture's door has no models):
  // the hand-over to play follows in the frame.
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 10);
  // The first row's file, whatever the held record says.
  EXPECT_STREQ(gMissionFileName, "data\\levels\\mission1.dsm");
  EXPECT_EQ(gMission & 0xFFFFu, 1u);
  EXPECT_EQ(gNextGameNumber, 5);  // after the largest of the default table, 4
  EXPECT_EQ(gFeLoadingScreenOn, 1u);
  EXPECT_FALSE(FE_SCREEN_IsActive(screen_));
  // Nothing more happens in later frames.
  pending::clear();
  gMissionFileName[0] = 0;
  frame(0x4000000);
  frame(0);
  EXPECT_STREQ(gMissionFileName, "");
  // The next number follows the table's largest, and never passes the largest a game may take.
  // The hand-over took the front-end scene down with the back sphere; a later front end makes
  // another, in which the screens run again.
  EXPECT_EQ(gFeState.scene, nullptr);
  for (auto [largest, next] : {std::pair{41, 42}, {INT32_MAX - 1, INT32_MAX - 1}}) {
    if (!gFeState.scene) gFeState.scene = worldCreateScene(nullptr);
    gHiscoreTable.gameNumber[2] = largest;
    FE_SCREEN_Enter(screen_);
    FE_SCREEN_Activate(screen_);
    frame(0x8000);  // the second accept button
    frame(0);
    EXPECT_EQ(gNextGameNumber, next);
  }
}

TEST_F(FeEnterName, TheInitialsAndTheCursorAreDrawn) {
  std::memcpy(gEnteredInitials, "K7Q", 3);
  watch();
  FE_MAIN_RenderScreens();
  const std::vector<Glyph> g = glyphs(117);
  std::string text;
  for (const Glyph& one : g)
    if (text.find(one.c) == std::string::npos) text += one.c;
  EXPECT_NE(text.find('K'), std::string::npos);
  EXPECT_NE(text.find('7'), std::string::npos);
  EXPECT_NE(text.find('Q'), std::string::npos);
  EXPECT_NE(text.find('_'), std::string::npos);
  // The cursor mark lies under the first initial.
  float kx = 0, ux = 0;
  for (const Glyph& one : g) {
    if (one.c == 'K') kx = one.x;
    if (one.c == '_') ux = one.x;
  }
  EXPECT_NEAR(kx, ux, 0.5f);
}

TEST_F(FeEnterName, ANullMenuFailsTheChecks) {
  FE_SCREEN* s = FE_SCREEN_Create();
  FE_MENU* m = s->menu;
  s->menu = nullptr;
  EXPECT_FATAL(FE_ENTERNAME_init(s), "NULL menu in FE_ENTERNAME_init()");
  EXPECT_FATAL(FE_PLAYERPOINTS_init(s), "NULL menu in FE_PLAYERPOINTS_init()");
  s->menu = m;
  FE_SCREEN_Destroy(s);
}
}  // namespace
