// Menus as tables of frames and presses: list scrolling, unselectable rows, the highlight
// delay, carousel chaining, the ticker, the render filter, the list's mouse arrows, soundtrack
// names, heights and empty menus of every type, the failed checks and the move sound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/xbinput.h"
#include "core/gamestate.h"
#include "fe_fixture.h"
#include "frontend/fe_menu.h"
#include "host/win32.h"
#include "render/text.h"
#include "sound/snddrv.h"
#include "support/fatal.h"

namespace {
using fe_test::FrontEndTest;

std::vector<std::pair<int32_t, int32_t>> gCalls;  // (row, event) of each handler call
FE_MENU_OPTION* gTable = nullptr;
intptr_t record(FE_SCREEN*, FE_MENU_OPTION* option, int32_t event) {
  gCalls.emplace_back(int32_t(option - gTable), event);
  return 0;
}
int32_t hide(FE_MENU*) { return 0; }

const char* const kNames[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "TEN",
                              "ELEVEN", "TWELVE"};

class FeMenu : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    gCalls.clear();
    gMenuScrollTop = 0;
    gMenuUpdated = 0;
    for (uint8_t& h : gMenuHover) h = 0;
    gMenuMouseX = gMenuMouseY = INT32_MIN;
    gMenuMouseClicked = 0;
    gMenuClickEnabled = 0;
    gPadHeld = gPadPrev = 0;
    gScreenWidthPixels = 512;
    gScreenHeightPixels = 448;
    pc_window_proc(nullptr, WM_MOUSEMOVE, 0, LPARAM(500 | 440 << 16));  // away from every hot spot
  }
  void TearDown() override {
    if (menu) FE_MENU_Destroy(menu);
    gPadHeld = gPadPrev = 0;
    pc_reset_window_state();
    FrontEndTest::TearDown();
  }
  // A menu of the type over n rows, selectable unless told otherwise.
  FE_MENU* make(int32_t type, int32_t n, bool selectable = true) {
    if (menu) FE_MENU_Destroy(menu);
    rows.assign(size_t(n), FE_MENU_OPTION{-1, nullptr, record, 0, 0, 0});
    for (int32_t i = 0; i < n; ++i) {
      rows[size_t(i)].caption = kNames[i % 12];
      if (selectable) rows[size_t(i)].flags = FE_OPTION_SELECTABLE;
    }
    gTable = rows.data();
    menu = FE_MENU_Create();
    FE_MENU_SetType(menu, type);
    FE_MENU_Setup(menu, rows.data(), n);
    FE_MENU_SetFlags(menu, FE_MENU_ACTIVE);
    return menu;
  }
  // One front-end frame: the pad's new words, the menu's update and draw, the direction timers,
  // and the recorded drawing executed; answers the draws it made.
  size_t frame(uint64_t held) {
    gPadPrev = gPadHeld;
    gPadHeld = held;
    FE_MENU_Update(nullptr, menu);
    FE_MENU_Render(menu);
    FE_MAIN_UpdateDirectionTimers();
    return draws();
  }
  void frames(int n, uint64_t held) {
    for (int i = 0; i < n; ++i) frame(held);
  }
  static int countEvents(int32_t event) {
    int n = 0;
    for (const auto& c : gCalls) n += c.second == event;
    return n;
  }
  std::vector<FE_MENU_OPTION> rows;
  FE_MENU* menu = nullptr;
};

TEST_F(FeMenu, TwelveItemListScrollsAndWrapsWithItsScrollTop) {
  make(FE_MENU_LIST, 12);
  struct Case {
    int32_t from;
    uint64_t button;
    int32_t target, scrollTop;
  };
  const Case cases[] = {{9, 0x400, 10, 1}, {0, 0x200, 11, 2}, {11, 0x400, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    FE_MENU_SetCurrent(menu, c.from);
    gMenuScrollTop = c.from >= 10 ? c.from - 9 : 0;
    frame(0);
    frame(c.button);
    EXPECT_EQ(menu->target, c.target);
    EXPECT_EQ(gMenuScrollTop, c.scrollTop);
    frames(15, 0);  // 0.25 s: the move has shown
    EXPECT_EQ(FE_MENU_GetCurrent(menu), c.target);
  }
}

TEST_F(FeMenu, AllUnselectableRowsStopAfterFiftyOneStepsOrBackAtTheCurrent) {
  make(FE_MENU_LIST, 100, false);
  FE_MENU_Move(menu, 1);
  EXPECT_EQ(menu->target, 52);  // 1, then 51 steps on
  make(FE_MENU_LIST, 12, false);
  FE_MENU_SetCurrent(menu, 3);
  FE_MENU_Move(menu, -1);
  EXPECT_EQ(menu->target, 3);  // round the list and back to the current row
  // A selectable row beyond unselectable ones is found.
  rows[6].flags |= FE_OPTION_SELECTABLE;
  FE_MENU_Move(menu, 1);
  EXPECT_EQ(menu->target, 6);
}

TEST_F(FeMenu, TwoPressesWithinTheFadeMoveOneRow) {
  make(FE_MENU_LIST, 5);
  const uint64_t presses[] = {0x400, 0, 0, 0, 0x400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<int32_t> current;
  for (uint64_t p : presses) {
    frame(p);
    current.push_back(FE_MENU_GetCurrent(menu));
  }
  EXPECT_EQ(current[4], 0);  // the second press still counts from row 0
  EXPECT_EQ(menu->target, 1);
  EXPECT_EQ(current.back(), 1);
  EXPECT_EQ(countEvents(1), 0);
}

TEST_F(FeMenu, MovesPlayTheCursorSound) {
  make(FE_MENU_LIST, 5);
  frame(0x400);
  const auto sounds = globalSounds();
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back(), sndscript_find("new_cycle2"));
}

TEST_F(FeMenu, CarouselHeldRightChainsItsSteps) {
  make(FE_MENU_CAROUSEL, 5);
  std::vector<int32_t> steps;  // the current item each time it changes while held
  bool stopped = false;
  for (int f = 0; f < 120; ++f) {
    frame(0x1000);
    if (f > 0 && !(menu->slideFlags & FE_MENU_SLIDING)) stopped = true;
    if (steps.empty() ? FE_MENU_GetCurrent(menu) != 0 : FE_MENU_GetCurrent(menu) != steps.back())
      steps.push_back(FE_MENU_GetCurrent(menu));
  }
  EXPECT_FALSE(stopped);  // each step starts the next at once
  ASSERT_GE(steps.size(), 3u);
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], int32_t(i + 1) % 5);
  EXPECT_LT(gCalls.size(), 120u);  // the handler waits while the slide runs
  // Released: the last step completes and the carousel comes to rest on its target.
  frames(90, 0);
  EXPECT_FALSE(menu->slideFlags & FE_MENU_SLIDING);
  EXPECT_EQ(menu->moving, 0u);
  EXPECT_EQ(FE_MENU_GetCurrent(menu), menu->target);
  EXPECT_EQ(menu->slide.offset, 0.0f);
  EXPECT_FALSE(FE_MENU_TestFlags(menu, FE_MENU_BUSY));
}

TEST_F(FeMenu, GridMovesByRowsOfThreeAndColumnsOfOne) {
  make(FE_MENU_GRID, 9);
  struct Case {
    uint64_t button;
    int32_t target;
  };
  // From 0: right to 1, down to 4, left to 3, up to 0, up again wraps to the last row.
  const Case cases[] = {{0x1000, 1}, {0x400, 4}, {0x800, 3}, {0x200, 0}, {0x200, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    frame(c.button);
    EXPECT_EQ(menu->target, c.target);
    frames(15, 0);
    EXPECT_EQ(FE_MENU_GetCurrent(menu), c.target);
  }
}

TEST_F(FeMenu, WheelSlidesOneRowAPressAndComesToRest) {
  make(FE_MENU_WHEEL, 6);
  frame(0x400);
  EXPECT_EQ(menu->target, 1);
  EXPECT_TRUE(FE_MENU_TestFlags(menu, FE_MENU_BUSY));
  frames(60, 0);
  EXPECT_EQ(FE_MENU_GetCurrent(menu), 1);
  EXPECT_EQ(menu->slide.offset, 0.0f);
  EXPECT_FALSE(FE_MENU_TestFlags(menu, FE_MENU_BUSY));
  frame(0x200);
  frames(60, 0);
  frame(0x200);
  frames(60, 0);
  EXPECT_EQ(FE_MENU_GetCurrent(menu), 5);  // up from 0 wraps
}

TEST_F(FeMenu, TickerAdvancesByItselfAndNeverCallsItsHandler) {
  make(FE_MENU_TICKER, 5);
  for (int f = 0; f < 200; ++f) frame(f % 2 ? 0x4000000 : 0);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_NE(FE_MENU_GetCurrent(menu), 0);
}

TEST_F(FeMenu, RenderFilterAnsweringZeroHidesTheMenuWhileInputGoesOn) {
  make(FE_MENU_LIST, 5);
  EXPECT_GT(frame(0), 0u);
  FE_MENU_SetRenderFilter(menu, hide);
  EXPECT_EQ(frame(0x400), 0u);
  EXPECT_EQ(menu->target, 1);
  gCalls.clear();
  frames(15, 0);
  EXPECT_EQ(FE_MENU_GetCurrent(menu), 1);
  EXPECT_EQ(countEvents(0), 15);
  EXPECT_EQ(gCalls.back().first, 1);
}

TEST_F(FeMenu, AClickOnTheListsUpArrowMovesUpAndIsNoAccept) {
  make(FE_MENU_LIST, 12);
  FE_MENU_SetCurrent(menu, 5);
  // Rows of 30 from y 74 (224 - 300 / 2); the up arrow at x 0..26 from there.
  pc_window_proc(nullptr, WM_MOUSEMOVE, 0, LPARAM(10 | 84 << 16));
  frame(0);
  EXPECT_EQ(gMenuHover[FE_HOVER_UP], 1);
  EXPECT_EQ(gMenuClickEnabled, 1);  // the input layer may turn the click into accept
  gCalls.clear();
  gMenuMouseClicked = 1;  // what the input layer raises with the accept of a menu click
  frame(0x4000000);
  EXPECT_EQ(menu->target, 4);
  EXPECT_EQ(gMenuMouseClicked, 0);
  EXPECT_TRUE(gCalls.empty());  // busy: not even event 0
  // A click on a row's caption is the accept its handler sees.
  frames(15, 0);
  pc_window_proc(nullptr, WM_MOUSEMOVE, 0, LPARAM(230 | 80 << 16));  // "ONE" ends at 241
  FE_MENU_SetCurrent(menu, 0);
  frame(0);
  EXPECT_EQ(gMenuHover[FE_HOVER_ITEM], 1);
  gCalls.clear();
  gMenuMouseClicked = 1;
  frame(0x4000000);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0], std::make_pair(0, 1));
}

TEST_F(FeMenu, HoveringARowMovesTheMenuToIt) {
  make(FE_MENU_LIST, 5);
  // Five rows from y 149 (224 - 150 / 2): row 2 at 209.
  pc_window_proc(nullptr, WM_MOUSEMOVE, 0, LPARAM(235 | 212 << 16));
  frame(0);
  EXPECT_EQ(menu->target, 2);
  EXPECT_EQ(gMenuHover[FE_HOVER_ITEM], 1);
}

TEST_F(FeMenu, ALongSoundtrackNameEndsInDots) {
  VRAM_SET set;
  set.sprites.resize(VRAM_SPRITE_COUNT, test_support::printSprite(20, 10, 20));
  set.pageCount = 1;
  vramtexUseSet(std::move(set));
  FE_MAIN_SetMenuFont(gFeMenuTextColour);
  FE_MENU_OPTION o = {-1, nullptr, nullptr, FE_OPTION_SOUNDTRACK, 0, FE_OPTION_SELECTABLE};
  char text[64];
  EXPECT_FALSE(FE_MENU_SoundtrackText(&o, text, sizeof text));  // no soundtracks on this platform
  const std::string s = text;
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s.substr(s.size() - 3), "...");
  EXPECT_LE(FE_GetStringWidth(s.substr(0, s.size() - 3).c_str()), 110 - FE_GetStringWidth(" ..."));
  // Narrow glyphs keep the name whole.
  test_support::usePrintSprites();
  FE_MAIN_SetMenuFont(gFeMenuTextColour);
  FE_MENU_SoundtrackText(&o, text, sizeof text);
  char name[40];
  sndsys_get_soundtrack_name(0, name);
  EXPECT_STREQ(text, name);
}

TEST_F(FeMenu, HeightsAndEmptyMenusOfEveryType) {
  struct Case {
    int32_t type;
    int32_t empty, twelve;  // heights with extra height 7
  };
  const Case cases[] = {{0, 97, 97},   {1, 7, 300},    {2, 37, 157}, {3, 97, 97}, {4, 217, 217},
                        {5, 217, 217}, {6, 97, 97},    {7, 7, 300},  {8, 7, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    make(c.type, 0);
    FE_MENU_SetExtraHeight(menu, 7);
    EXPECT_EQ(FE_MENU_GetHeight(menu), c.empty);
    gCalls.clear();
    frame(0x400);
    frame(0x1000 | 0x4000000);
    frames(5, 0);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(FE_MENU_GetCurrent(menu), 0);
    make(c.type, 12);
    FE_MENU_SetExtraHeight(menu, 7);
    EXPECT_EQ(FE_MENU_GetHeight(menu), c.twelve);
    frames(3, 0);
    FE_MENU_Destroy(menu);
    menu = nullptr;
  }
  EXPECT_EQ(FE_MENU_GetHeight(nullptr), 0);
}

TEST_F(FeMenu, FailedChecksOfMenusAndOptions) {
  EXPECT_FATAL(FE_MENU_Update(nullptr, nullptr), "passed NULL menu pointer");
  EXPECT_FATAL(FE_MENU_Render(nullptr), "passed NULL menu pointer");
  gFeMenuAllocFailures = 1;
  EXPECT_FATAL(FE_MENU_Create(), "error mallocing FE_MENU");
  EXPECT_EQ(gFeMenuAllocFailures, 0u);
  make(FE_MENU_LIST, 3);
  EXPECT_EQ(FE_MENU_GetOption(menu, 2), &rows[2]);
  EXPECT_FATAL(FE_MENU_GetOption(menu, 3), "getting option out of range");
  EXPECT_FATAL(FE_MENU_OPTION_GetValue(nullptr), "passed NULL menu_option pointer");
  EXPECT_FATAL(FE_MENU_OPTION_SetFlags(nullptr, 1), "passed NULL menu_option pointer");
}

TEST_F(FeMenu, SetupMeasuresTheWidestCaptionAndShowsEveryRow) {
  FE_MENU_OPTION table[] = {{-1, "AB", nullptr, 0, 0, 0}, {-1, nullptr, nullptr, 0, 0, 0},
                            {-1, "ABCD", nullptr, 0, 0, 0}};
  menu = FE_MENU_Create();
  EXPECT_TRUE(FE_MENU_TestFlags(menu, FE_MENU_VISIBLE));
  FE_MENU_Setup(menu, table, 3);
  FE_MAIN_SetMenuFont(gFeMenuTextColour);
  EXPECT_EQ(menu->widest, FE_GetStringWidth("ABCD"));
  for (const FE_MENU_OPTION& o : table) EXPECT_TRUE(o.flags & FE_OPTION_SHOWN);
  EXPECT_EQ(FE_MENU_GetCount(menu), 3);
}

TEST_F(FeMenu, OptionCaptionsValuesAndHandlers) {
  FE_MENU_OPTION o = {TEXT_YES, nullptr, nullptr, FE_OPTION_PERCENT, -1, 0};
  EXPECT_STREQ(FE_MENU_OPTION_GetCaption(&o),
               gTextTable ? gTextTable[TEXT_YES] : textGetTable(textGetLanguage()).ui[TEXT_YES]);
  o.caption = "Own";
  EXPECT_STREQ(FE_MENU_OPTION_GetCaption(&o), "Own");
  o.caption = nullptr;
  o.text = -1;
  EXPECT_EQ(FE_MENU_OPTION_GetCaption(&o), nullptr);
  for (int32_t e : {0, 1, -1, -2}) EXPECT_EQ(FE_MENU_OPTION_CallHandler(nullptr, &o, e), 0);
  FE_MENU_OPTION_SetFlags(&o, 0x12);
  EXPECT_TRUE(FE_MENU_OPTION_TestFlags(&o, 0x2));
  FE_MENU_OPTION_ClearFlags(&o, 0x2);
  EXPECT_FALSE(FE_MENU_OPTION_TestFlags(&o, 0x2));
  FE_MENU_OPTION_SetValue(&o, 42);
  EXPECT_EQ(FE_MENU_OPTION_GetValue(&o), 42);
  EXPECT_EQ(FE_MENU_OPTION_GetKind(&o), FE_OPTION_PERCENT);
}
}  // namespace
