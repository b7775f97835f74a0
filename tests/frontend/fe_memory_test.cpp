// The memory screens: slot captions and stamps by language, with values outside the numeral
// tables; the slot list over writer-made slot files (cursor, keys, the rows that can be chosen,
// a save appearing while the heading holds the cursor); the load question and its states
// through the front end's own frames, its 2.5 s across the tick counter's wrap, a slot gone
// between the list and the load; the format question; the null-menu checks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "fe_setup_fixture.h"
#include "frontend/fe_main.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/fe_memory.h"
#include "frontend/savegame.h"
#include "render/text.h"
#include "savewriter.h"
#include "sound/music.h"
#include "support/calls.h"
#include "support/clock.h"
#include "support/fatal.h"

namespace {
using fe_test::FrontEndSetupTest;
using toollib::SaveSlotFields;

SAVE_RECORD recordOf(uint16_t mission, int16_t startPoint, bool completed, int32_t part) {
  SAVE_RECORD r{};
  r.mission = mission;
  r.startPoint = startPoint;
  r.unlockFlags[3] = completed ? 1 : 0;
  r.actPart = part;
  r.hours = 14, r.minutes = 7, r.seconds = 9;
  r.day = 5, r.month = 3, r.year = 3;
  return r;
}

TEST(FeMemoryCaption, CaptionsAndStampsByLanguage) {
  struct Case {
    const char* label;
    uint16_t mission;
    int16_t startPoint;
    bool completed;
    int32_t part;
    int32_t language;
    const char* caption;
    const char* stamp;
  } cases[] = {
      {"act I part I", 1, 29, false, 1, 0, "ACT I - PART I", "14:07:09 -- 03/05/03"},
      {"mission 4 is act I V", 4, 16, false, 5, 0, "ACT I V - PART V", "14:07:09 -- 03/05/03"},
      {"mission 7 is act V, completed", 7, 67, true, 4, 0, "ACT V  X PART I V", "14:07:09 -- 03/05/03"},
      {"mission 8 is act V I", 8, 79, false, 2, 0, "ACT V I - PART I I", "14:07:09 -- 03/05/03"},
      {"German: day first", 3, 0, false, 3, 3, "AKT I I I - TEIL I I I", "14:07:09 -- 05/03/03"},
      {"French: day first", 2, 55, false, 1, 1, "ACTE I I - PARTIE I", "14:07:09 -- 05/03/03"},
      {"Italian", 1, 29, false, 1, 4, "ATTO I - PARTE I", "14:07:09 -- 05/03/03"},
      {"Spanish", 1, 29, false, 1, 2, "ACTO I - PARTE I", "14:07:09 -- 05/03/03"},
      {"the first challenge level", 1, 82, false, 1, 0, "Bronze Complete", "14:07:09 -- 03/05/03"},
      {"the last challenge level", 1, 84, false, 1, 0, "Gold Complete", "14:07:09 -- 03/05/03"},
      {"a start point past the challenge levels", 1, 85, false, 1, 0, "?", "14:07:09 -- 03/05/03"},
      {"a mission of 0", 0, 3, false, 1, 0, "ACT ? - PART I", "14:07:09 -- 03/05/03"},
      {"a mission past the acts", 9, 3, false, 1, 0, "ACT ? - PART I", "14:07:09 -- 03/05/03"},
      {"a mission read as a negative number", 0xFFFF, 3, false, 1, 0, "ACT ? - PART I", "14:07:09 -- 03/05/03"},
      {"part 0", 1, 29, false, 0, 0, "ACT I - PART ?", "14:07:09 -- 03/05/03"},
      {"part 6", 1, 29, false, 6, 0, "ACT I - PART ?", "14:07:09 -- 03/05/03"},
      {"a negative part", 1, 29, false, -2147483647 - 1, 0, "ACT I - PART ?", "14:07:09 -- 03/05/03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SAVE_RECORD r = recordOf(c.mission, c.startPoint, c.completed, c.part);
    char caption[FE_MEMORY_TEXT], stamp[FE_MEMORY_TEXT];
    std::memset(caption, 'x', sizeof caption);
    FE_MEMORY_SlotCaption(&r, c.language, caption, stamp);
    EXPECT_STREQ(caption, c.caption);
    EXPECT_STREQ(stamp, c.stamp);
  }
  // The widest stamp a record can hold still fits its buffer.
  SAVE_RECORD wide = recordOf(1, 0, false, 1);
  wide.hours = wide.minutes = wide.seconds = wide.day = wide.month = wide.year = 255;
  char caption[FE_MEMORY_TEXT], stamp[FE_MEMORY_TEXT];
  FE_MEMORY_SlotCaption(&wide, 0, caption, stamp);
  EXPECT_STREQ(stamp, "255:255:255 -- 255/255/255");
}

class FeMemory : public FrontEndSetupTest {
 protected:
  void SetUp() override {
    FrontEndSetupTest::SetUp();
    std::snprintf(gBaseDir, sizeof gBaseDir, "%s", dir_.string().c_str());
    std::filesystem::create_directories(SAVE_FolderPath());
    gTextLanguage = 0;
    textSelectLanguage(0);
    gFrameTime = 1.0f / 60;
    gGameFlags = 0;
    gMission = 0;
    gSaveRecord = SAVE_RECORD{};
    memory_ = gFeScreens[FE_SCREEN_MEMORY];
    load_ = gFeScreens[FE_SCREEN_MEMORY_LOAD];
  }
  void TearDown() override {
    gGameFlags = 0;
    gSaveRecord = SAVE_RECORD{};
    FrontEndSetupTest::TearDown();
  }
  static void writeSlot(int32_t slot, const SaveSlotFields& f) {
    const std::vector<uint8_t> bytes = toollib::saveSlotImage(f);
    std::ofstream out(SAVE_SlotPath(slot), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static SaveSlotFields slotFields(uint16_t mission, int16_t startPoint, int32_t part, bool completed = false) {
    SaveSlotFields f;
    f.mission = mission;
    f.startPoint = startPoint;
    f.actPart = part;
    f.unlockFlags[3] = completed ? 1 : 0;
    f.hours = 14, f.minutes = 7, f.seconds = 9, f.day = 5, f.month = 3, f.year = 3;
    return f;
  }
  int32_t current(FE_SCREEN* s) const { return FE_MENU_GetCurrent(FE_SCREEN_GetMenu(s)); }
  // Frames until the screen is the current one and active (the transition runs its course).
  bool reach(FE_SCREEN* s, uint64_t held = 0) {
    for (int i = 0; i < 400; ++i) {
      if (gCurrentScreen == s && FE_SCREEN_IsActive(s)) return true;
      frame(held);
    }
    return false;
  }
  // One press and its release.
  void press(uint64_t button) {
    frame(button);
    frame(0);
  }
  FE_SCREEN* memory_ = nullptr;
  FE_SCREEN* load_ = nullptr;
};

TEST_F(FeMemory, TheListShowsTheReadableSlotsAndTheCursorMovesBetweenThem) {
  writeSlot(3, slotFields(2, 55, 1));
  writeSlot(7, slotFields(7, 68, 2, true));
  SaveSlotFields bad = slotFields(1, 29, 1);
  bad.sumIt = false, bad.checksum = 1;
  writeSlot(5, bad);  // damaged: reads as no save
  show(FE_SCREEN_MEMORY);
  EXPECT_EQ(FE_SCREEN_GetTitle(memory_), TEXT_LOAD_GAME);
  EXPECT_EQ(current(memory_), 4);  // slot 3
  FE_MENU* m = FE_SCREEN_GetMenu(memory_);
  for (int32_t i = 0; i < FE_MEMORY_SLOTS; ++i) {
    SCOPED_TRACE(i);
    const bool readable = i == 2 || i == 6;
    const FE_MENU_OPTION* row = FE_MENU_GetOption(m, 2 + i);
    EXPECT_TRUE(FE_MENU_OPTION_TestFlags(row, FE_OPTION_SHOWN));
    EXPECT_EQ(FE_MENU_OPTION_TestFlags(row, FE_OPTION_SELECTABLE), readable);
    EXPECT_STREQ(FE_MENU_OPTION_GetCaption(row), FE_MEMORY_Caption(i));
    if (!readable) {
      EXPECT_EQ(FE_MEMORY_SlotKey(i), -1);
      EXPECT_STREQ(FE_MEMORY_Caption(i), "Empty");
    }
  }
  EXPECT_EQ(FE_MEMORY_SlotKey(2), 55 + 10 * 2);
  EXPECT_EQ(FE_MEMORY_SlotKey(6), 68 + 10 * 7);
  EXPECT_STREQ(FE_MEMORY_Caption(2), "ACT I I - PART I");
  EXPECT_STREQ(FE_MEMORY_Caption(6), "ACT V  X PART I I");
  EXPECT_STREQ(FE_MEMORY_Stamp(6), "14:07:09 -- 03/05/03");
  EXPECT_FALSE(FE_MENU_OPTION_TestFlags(FE_MENU_GetOption(m, 0), FE_OPTION_SELECTABLE));
  // Down and up move only between slots 3 and 7.
  struct Step {
    uint64_t button;
    int32_t row;
  } steps[] = {{FE_BUTTON_DOWN, 8}, {FE_BUTTON_DOWN, 4}, {FE_BUTTON_UP, 8}, {FE_BUTTON_UP, 4}};
  for (const Step& s : steps) {
    press(s.button);
    for (int i = 0; i < 30 && current(memory_) != s.row; ++i) frame();
    EXPECT_EQ(current(memory_), s.row);
  }
  // The current slot's stamp is printed 40 units above the bottom.
  watch();
  FE_SCREEN_Render(memory_);
  EXPECT_EQ(line(461, float(gScreenHeight - 40)), "14:07:09--03/05/03");
}

TEST_F(FeMemory, WithNoSaveTheHeadingHoldsTheCursorAndReReadsTwiceASecond) {
  test_support::TestClock clock(1000, 0);
  show(FE_SCREEN_MEMORY);
  FE_MENU* m = FE_SCREEN_GetMenu(memory_);
  EXPECT_EQ(current(memory_), 0);
  EXPECT_TRUE(FE_MENU_OPTION_TestFlags(FE_MENU_GetOption(m, 0), FE_OPTION_SELECTABLE));
  writeSlot(2, slotFields(1, 29, 1));
  // Within half a second of the last read the list is not read again.
  for (uint64_t ms : {1000u, 1200u, 1499u}) {
    test_support::TestClock::setMs(ms);
    frame();
    EXPECT_EQ(FE_MEMORY_SlotKey(1), -1) << ms;
  }
  test_support::TestClock::setMs(1500);
  frame();
  EXPECT_EQ(FE_MEMORY_SlotKey(1), 29 + 10);
  EXPECT_EQ(current(memory_), 3);
  EXPECT_FALSE(FE_MENU_OPTION_TestFlags(FE_MENU_GetOption(m, 0), FE_OPTION_SELECTABLE));
}

// Choosing a slot, answering Yes, the loading wait and the door, frame by frame; the wait starts
// just before the tick counter wraps.
TEST_F(FeMemory, LoadingASlotAppliesItWaitsAndClosesTheDoor) {
  struct Case {
    const char* label;
    bool held;       // a playthrough is held already
    bool completed;  // the slot's playthrough is complete
    uint64_t startMs;
  } cases[] = {
      {"a first load", false, false, 5000},
      {"over a held playthrough, a completed one", true, true, 5000},
      {"across the tick counter's wrap", false, false, 0xFFFFFFFFull - 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TestClock clock(c.startMs, 0);
    writeSlot(4, slotFields(3, 2, 3, c.completed));
    gGameFlags = c.held ? 0x10 : 0;
    gMovieUnlockCount = 1;
    gMovieUnlocks = 1;
    gMission = 0x40000u;  // a costume bit the slot's costume replaces
    // The door stands open onto the screens.
    FE_FRONTDOOR_Init();
    FE_FRONTDOOR_SetState(6);
    show(FE_SCREEN_MEMORY);
    ASSERT_EQ(current(memory_), 5);
    press(0x8000);  // the other accept button does not choose a slot
    EXPECT_EQ(FE_MEMORY_ChosenSlot() == 4 && gCurrentScreen != memory_, false);
    frame(FE_BUTTON_ACCEPT);
    ASSERT_TRUE(reach(load_));
    EXPECT_EQ(FE_MEMORY_ChosenSlot(), 4);
    FE_MENU* m = FE_SCREEN_GetMenu(load_);
    const int32_t texts[2][3] = {{182, 183, 409}, {519, 520, 521}};
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(FE_MENU_GetOption(m, r)->text, texts[c.held][r]);
    EXPECT_EQ(current(load_), 4);  // "No"
    frame();
    EXPECT_EQ(FE_MEMORY_LOAD_State(), 1);
    EXPECT_EQ(FE_MENU_GetOption(m, 4)->text, 14);  // "- No -"
    press(FE_BUTTON_UP);
    for (int i = 0; i < 30 && current(load_) != 3; ++i) frame();
    ASSERT_EQ(current(load_), 3);
    frame();
    EXPECT_EQ(FE_MENU_GetOption(m, 3)->text, 13);  // "- Yes -"
    pending::clear();
    frame(FE_BUTTON_ACCEPT);
    // Yes: the state goes 4, 2 (the read) and 7 within the frame's update.
    EXPECT_EQ(FE_MEMORY_LOAD_State(), 2);
    EXPECT_FALSE(FE_MENU_OPTION_TestFlags(FE_MENU_GetOption(m, 4), FE_OPTION_SELECTABLE));
    frame();
    EXPECT_EQ(FE_MEMORY_LOAD_State(), 7);
    EXPECT_EQ(gSaveRecord.mission, 3u);
    EXPECT_EQ(gSaveRecord.startPoint, 2);
    EXPECT_EQ(gMission & 0xFFFFu, 3u);
    EXPECT_EQ(gGameFlags & 0x10u, 0x10u);
    EXPECT_EQ(FE_FRONTDOOR_Unlocked(), c.completed);
    // "Loading game..." stays for 2.5 s, however the counter wraps.
    for (uint64_t after : {0u, 1000u, 2499u}) {
      test_support::TestClock::setMs(c.startMs + after);
      frame();
      EXPECT_EQ(FE_MEMORY_LOAD_State(), 7) << after;
      watch();
      FE_SCREEN_Render(load_);
      EXPECT_EQ(line(461, 180.0f), "Loadinggame...") << after;
    }
    EXPECT_EQ(FE_FRONTDOOR_GetState(), 6);
    test_support::TestClock::setMs(c.startMs + 2500);
    frame();
    EXPECT_EQ(FE_FRONTDOOR_GetState(), 7);  // closing over the screens
    // The door's animation has ended: back to the memory screen, which leaves at once.
    frame();
    EXPECT_EQ(FE_MEMORY_LOAD_State(), 0);
    for (int i = 0; i < 400 && gCurrentScreen != memory_; ++i) frame();
    ASSERT_EQ(gCurrentScreen, memory_);
    // Its enter gave way at once: with no screen behind it, to the door.
    EXPECT_FALSE(FE_SCREEN_IsActive(memory_));
    EXPECT_EQ(FE_FRONTDOOR_GetState(), 7);
    FE_SCREEN_Leave(gCurrentScreen);
    FE_FRONTDOOR_Shutdown();
    std::filesystem::remove(SAVE_SlotPath(4));
  }
}

TEST_F(FeMemory, ASlotGoneBeforeTheLoadIsNotAppliedAndTheListIsReadAgain) {
  test_support::TestClock clock(5000, 0);
  writeSlot(1, slotFields(2, 55, 1));
  writeSlot(6, slotFields(4, 16, 2));
  show(FE_SCREEN_MEMORY);
  ASSERT_EQ(current(memory_), 2);
  frame(FE_BUTTON_ACCEPT);
  ASSERT_TRUE(reach(load_));
  frame();
  press(FE_BUTTON_UP);
  for (int i = 0; i < 30 && current(load_) != 3; ++i) frame();
  std::filesystem::remove(SAVE_SlotPath(1));
  gSaveRecord.totalScore = 99;
  frame(FE_BUTTON_ACCEPT);
  frame();
  EXPECT_EQ(gSaveRecord.totalScore, 99);
  EXPECT_EQ(gGameFlags & 0x10u, 0u);
  EXPECT_EQ(gMission, 0u);
  EXPECT_NE(std::strstr(gDebugText, "no longer reads"), nullptr) << gDebugText;
  EXPECT_EQ(FE_MEMORY_SlotKey(0), -1);
  EXPECT_TRUE(reach(memory_));
  EXPECT_EQ(current(memory_), 7);  // the cursor on the slot that still reads
}

TEST_F(FeMemory, TheFormatQuestionRunsItsStatesAndGoesBack) {
  FE_SCREEN* format = gFeScreens[FE_SCREEN_MEMORY_FORMAT];
  gCurrentScreen->next = nullptr;
  FE_SCREEN* from = gCurrentScreen;
  format->back = from;
  show(FE_SCREEN_MEMORY_FORMAT);
  EXPECT_EQ(current(format), 5);
  EXPECT_EQ(FE_MEMORY_FORMAT_State(), 0);
  frame();
  EXPECT_EQ(FE_MEMORY_FORMAT_State(), 1);
  watch();
  FE_SCREEN_Render(format);
  EXPECT_EQ(line(461, 150.0f), "ERROR-slot1isunformatted.");
  frame(FE_BUTTON_ACCEPT);
  EXPECT_EQ(FE_MEMORY_FORMAT_State(), 2);
  EXPECT_FALSE(FE_MENU_TestFlags(FE_SCREEN_GetMenu(format), FE_MENU_VISIBLE));
  for (int i = 0; i < 299; ++i) frame();
  EXPECT_EQ(FE_MEMORY_FORMAT_State(), 2);
  frame();
  EXPECT_EQ(FE_MEMORY_FORMAT_State(), 4);
  frame();
  EXPECT_EQ(FE_MEMORY_FORMAT_State(), 3);
  frame();
  EXPECT_EQ(format->next, from);
}

TEST_F(FeMemory, ANullMenuFailsTheChecks) {
  FE_SCREEN* s = FE_SCREEN_Create();
  FE_MENU* m = s->menu;
  s->menu = nullptr;
  EXPECT_FATAL(FE_MEMORY_init(s), "NULL menu in FE_MEMORY_init()");
  EXPECT_FATAL(load_->update(s), "NULL menu in FNOnUpdateMemoryLoadScreen(...)");
  EXPECT_FATAL(FE_MEMORY_LOAD_SetState(s, 1), "NULL menu in FE_MEMORY_LOAD_SetState(...)");
  EXPECT_FATAL(gFeScreens[FE_SCREEN_MEMORY_FORMAT]->update(s), "NULL menu in FNOnUpdateMemoryFormatScreen(...)");
  EXPECT_FATAL(FE_MEMORY_FORMAT_SetState(s, 1), "NULL menu in FE_MEMORY_FORMAT_SetState(...)");
  s->menu = m;
  FE_SCREEN_Destroy(s);
}
}  // namespace
