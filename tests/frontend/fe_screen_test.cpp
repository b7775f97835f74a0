// Screens and the screen stack driven by the front end's own update: switches as tables of
// frames and presses (kinds, sounds, pushes and pops, the flying title, back handling, the list
// scroll top), the bars and titles the stack draws, the set-up of the 23 screens and the failed
// checks.
#include <gtest/gtest.h>

#include "support/empty_bundles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/inputxb.h"
#include "core/main.h"
#include "core/pending.h"
#include "fe_fixture.h"
#include "frontend/frontend.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/fe_screen.h"
#include "frontend/fe_transition.h"
#include "render/text.h"
#include "render/world.h"
#include "support/fatal.h"

namespace {
using fe_test::FrontEndTest;

std::vector<std::string> gEvents;  // "enter N" and "leave N" of the screens, N the screen index
int32_t indexOf(const FE_SCREEN* s) {
  for (int32_t i = 0; i < FE_SCREEN_COUNT; ++i)
    if (gFeScreens[i] == s) return i;
  return -1;
}
void onEnter(FE_SCREEN* s) { gEvents.push_back("enter " + std::to_string(indexOf(s))); }
void onLeave(FE_SCREEN* s) { gEvents.push_back("leave " + std::to_string(indexOf(s))); }

class FeScreen : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    gEvents.clear();
    gPadHeld = gPadPrev = 0;
    gGalleryOwnsBack = 0;
    gJukeboxPlaying = 0;
    gMenuScrollTop = 0;
    std::memset(static_cast<void*>(&gFeState), 0, sizeof gFeState);
    FE_SCREEN_STACK_Init(&gFeState.stack);
    FE_TRANSITION_Init(&gFeState.transition);
    FE_Setup();
    // The front door activates the hub when it hands over to the screens; the screens update
    // only while the front end's scene exists.
    FE_SCREEN_Activate(gCurrentScreen);
    gFeState.scene = reinterpret_cast<SCENE*>(&sceneStandIn);
    for (FE_SCREEN* s : gFeScreens) FE_SCREEN_SetEnter(s, onEnter), FE_SCREEN_SetLeave(s, onLeave);
    pending::clear();
  }
  void TearDown() override {
    FE_TRANSITION_Free(&gFeState.transition);
    FE_Shutdown();
    gFeState.scene = nullptr;
    gPadHeld = gPadPrev = 0;
    FrontEndTest::TearDown();
  }
  // One front-end frame with these buttons held.
  void frame(uint64_t held = 0) {
    gPadPrev = gPadHeld;
    gPadHeld = held;
    FE_MAIN_Update();
  }
  // Frames until the current screen changes (at most limit); answers how many it took.
  int32_t framesToSwitch(int32_t limit = 100) {
    FE_SCREEN* before = gCurrentScreen;
    for (int32_t n = 1; n <= limit; ++n) {
      frame();
      if (gCurrentScreen != before) return n;
    }
    return -1;
  }
  std::vector<FE_SCREEN*> stack() const {
    return {gFeState.stack.screens, gFeState.stack.screens + gFeState.stack.count};
  }
  static FE_SCREEN* screen(FE_SCREEN_ID id) { return gFeScreens[id]; }
  int32_t sceneStandIn = 0;
};

TEST_F(FeScreen, SetupMakesTheScreensOfTheTableWithTheHubCurrent) {
  struct Row {
    FE_SCREEN_ID id;
    int32_t title;
    uint32_t flags;
    int32_t type;
    int32_t transitionClass;
  };
  const Row rows[] = {
      {FE_SCREEN_GAME_OPTIONS, 71, 0x27, FE_MENU_LIST, 1}, {FE_SCREEN_OPTIONS_HUB, 68, 7, FE_MENU_CAROUSEL, 0},
      {FE_SCREEN_MOVIE_GALLERY, 77, 7, FE_MENU_NONE, 0},   {FE_SCREEN_JUKEBOX, 174, 7, FE_MENU_WHEEL, 3},
      {FE_SCREEN_CREDITS, 73, 5, FE_MENU_TICKER, 4},       {FE_SCREEN_MEMORY_FORMAT, 0, 3, FE_MENU_LIST, 1},
      {FE_SCREEN_ENTER_NAME, 469, 3, FE_MENU_NONE, 0},     {FE_SCREEN_ADVANCED_VIDEO_OPTIONS, 86, 7, FE_MENU_LIST, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    ASSERT_NE(screen(r.id), nullptr);
    EXPECT_EQ(FE_SCREEN_GetTitle(screen(r.id)), r.title);
    EXPECT_EQ(screen(r.id)->flags, r.flags);
    EXPECT_EQ(FE_MENU_GetType(FE_SCREEN_GetMenu(screen(r.id))), r.type);
    EXPECT_EQ(FE_SCREEN_GetTransitionClass(screen(r.id)), r.transitionClass);
  }
  EXPECT_EQ(gCurrentScreen, screen(FE_SCREEN_OPTIONS_HUB));
  EXPECT_EQ(stack(), std::vector<FE_SCREEN*>{screen(FE_SCREEN_OPTIONS_HUB)});
  EXPECT_EQ(FE_MENU_GetCount(screen(FE_SCREEN_OPTIONS_HUB)->menu), 5);
  EXPECT_EQ(gFeMenuTextColour, 0x80808080u);
  EXPECT_EQ(gFeTitleColour, 0x70808080u);
  // Menu types 2, 3, 6 and no menu at all.
  FE_SCREEN* s = FE_SCREEN_Create();
  for (auto [type, cls] : {std::pair{FE_MENU_GRID, 2}, {FE_MENU_LIST_TOP, -1}, {FE_MENU_STATIC, -1},
                           {FE_MENU_LIST_RIGHT, 1}}) {
    FE_MENU_SetType(s->menu, type);
    EXPECT_EQ(FE_SCREEN_GetTransitionClass(s), cls) << type;
  }
  FE_MENU_Destroy(s->menu);
  s->menu = nullptr;
  EXPECT_EQ(FE_SCREEN_GetTransitionClass(s), -1);
  FE_SCREEN_Destroy(s);
}

TEST_F(FeScreen, ForwardAndBackSwitchesChooseTheirKindSoundAndStack) {
  struct Case {
    FE_SCREEN_ID from, to;
    int32_t kind;
  };
  // From the hub (carousel) to a list screen is kind 0, to another carousel kind 2; from a list
  // screen to a list kind 4, to a carousel kind 1 (a backward kind, so the stack pops).
  const Case forward[] = {{FE_SCREEN_OPTIONS_HUB, FE_SCREEN_GAME_OPTIONS, 0},
                          {FE_SCREEN_OPTIONS_HUB, FE_SCREEN_BONUS, 2}};
  gFrameTime = 0.25f;
  for (const Case& c : forward) {
    SCOPED_TRACE(c.to);
    gCurrentScreen = screen(c.from);
    FE_GoToScreen(screen(c.to));
    EXPECT_EQ(gFeState.transition.kind, c.kind);
    EXPECT_EQ(screen(c.to)->back, screen(c.from));
    gEvents.clear();
    frame();
    // The sound, the push and the leave come in the request's frame; the enter at the switch.
    EXPECT_EQ(globalSounds().back(), sndscript_find("new_select2"));
    EXPECT_EQ(stack().back(), screen(c.to));
    EXPECT_EQ(gEvents, std::vector<std::string>{"leave " + std::to_string(c.from)});
    EXPECT_FALSE(FE_SCREEN_IsActive(screen(c.from)));
    EXPECT_EQ(gFeState.transition.running, 1);
    // 0.5, 0.75 and 1.0 do not pass the second; the fifth frame switches.
    EXPECT_EQ(framesToSwitch(), 4);
    EXPECT_EQ(gCurrentScreen, screen(c.to));
    EXPECT_EQ(gEvents.back(), "enter " + std::to_string(c.to));
    EXPECT_TRUE(FE_SCREEN_IsActive(screen(c.to)));
    EXPECT_EQ(screen(c.from)->next, nullptr);
    // And back to the hub: kind 1 from the list, kind 3 from the carousel.
    FE_GoBack(gCurrentScreen);
    EXPECT_EQ(gFeState.transition.kind, c.kind == 0 ? 1 : 3);
    frame();
    EXPECT_EQ(globalSounds().back(), sndscript_find("new_cancel2"));
    EXPECT_EQ(stack().size(), 2u);  // popped only at the switch
    EXPECT_EQ(framesToSwitch(), 4);
    EXPECT_EQ(gCurrentScreen, screen(c.from));
    EXPECT_EQ(stack(), std::vector<FE_SCREEN*>{screen(FE_SCREEN_OPTIONS_HUB)});
    gTotalFrameCount += 100;
  }
  // List to list forward is kind 4; list back to a list kind 5.
  gCurrentScreen = screen(FE_SCREEN_GAME_OPTIONS);
  FE_GoToScreen(screen(FE_SCREEN_VIDEO_OPTIONS));
  EXPECT_EQ(gFeState.transition.kind, 4);
  screen(FE_SCREEN_GAME_OPTIONS)->next = nullptr;
  FE_GoToScreen(screen(FE_SCREEN_BONUS));
  EXPECT_EQ(gFeState.transition.kind, 1);
  screen(FE_SCREEN_GAME_OPTIONS)->next = nullptr;
  FE_SCREEN_SetBack(screen(FE_SCREEN_VIDEO_OPTIONS), screen(FE_SCREEN_GAME_OPTIONS));
  FE_GoBack(screen(FE_SCREEN_VIDEO_OPTIONS));
  EXPECT_EQ(gFeState.transition.kind, 5);
  FE_SCREEN_SetBack(screen(FE_SCREEN_BONUS), screen(FE_SCREEN_GAME_OPTIONS));
  FE_GoBack(screen(FE_SCREEN_BONUS));
  EXPECT_EQ(gFeState.transition.kind, 0);
  // A wheel screen cannot start a switch.
  gCurrentScreen = screen(FE_SCREEN_JUKEBOX);
  EXPECT_FATAL(FE_GoToScreen(screen(FE_SCREEN_BONUS)), "invalid screen type");
  FE_GoToScreen(nullptr);
  EXPECT_EQ(screen(FE_SCREEN_JUKEBOX)->next, nullptr);
}

TEST_F(FeScreen, ASwitchToAScreenWithoutFlag4HappensInTheFrameOfTheRequest) {
  FE_SCREEN* hub = screen(FE_SCREEN_OPTIONS_HUB);
  FE_SCREEN* scores = screen(FE_SCREEN_HIGH_SCORES);
  FE_SCREEN_ClearFlags(scores, FE_SCREEN_ANIMATED);
  FE_GoToScreen(scores);
  frame();
  EXPECT_EQ(gCurrentScreen, scores);
  EXPECT_EQ(gFeState.transition.running, 0);
  EXPECT_EQ(globalSounds().back(), sndscript_find("new_select2"));
  EXPECT_EQ(stack(), (std::vector<FE_SCREEN*>{hub, scores}));
  EXPECT_EQ(gEvents, (std::vector<std::string>{"leave 1", "enter 8"}));
  gTotalFrameCount += 100;
  FE_GoBack(scores);
  frame();
  EXPECT_EQ(gCurrentScreen, hub);
  EXPECT_EQ(globalSounds().back(), sndscript_find("new_cancel2"));
  EXPECT_EQ(stack(), std::vector<FE_SCREEN*>{hub});
  // Muted menu sounds switch in silence.
  gTotalFrameCount += 100;
  gMenuSoundsMuted = 1;
  const size_t sounds = globalSounds().size();
  FE_GoToScreen(scores);
  frame();
  EXPECT_EQ(globalSounds().size(), sounds);
}

TEST_F(FeScreen, TheFlyingTitleRunsFromTheCarouselLineToTheTop) {
  gFrameTime = 0.1f;
  FE_SCREEN* target = screen(FE_SCREEN_GAME_OPTIONS);
  FE_GoToScreen(target);
  frame();
  FE_SCREEN_STACK& st = gFeState.stack;
  const char* title = (gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui)[71];
  FE_SetFont(FE_FONT_TITLE);
  PrintSetScale(0.7f, 0.75f);
  const int32_t small = FE_GetStringWidth(title);
  PrintSetScale(1.0f, 1.0f);
  const int32_t large = FE_GetStringWidth(title);
  EXPECT_EQ(st.titleText, 71);
  EXPECT_EQ(st.fromX, 256 - small / 2);
  EXPECT_EQ(st.fromY, gScreenHeight / 2 - 10);
  EXPECT_EQ(st.toX, 256 - large / 2);
  EXPECT_EQ(st.toY, 36);
  EXPECT_FLOAT_EQ(st.fromScale, 0.7f);
  EXPECT_FLOAT_EQ(st.toScale, 1.0f);
  // Kind 0 brings the title in over the first 0.3 of the time: at t = 0.1 a third of the way.
  const float p = FE_TRANSITION_GetParam(&gFeState.transition, FE_TRANSITION_TITLE);
  EXPECT_NEAR(p, 1.0f / 3.0f, 1e-4f);
  EXPECT_EQ(st.y, int16_t(int32_t(float(st.fromY) + float(st.toY - st.fromY) * p)));
  EXPECT_FLOAT_EQ(st.scale, 0.7f + 0.3f * p);
  EXPECT_FLOAT_EQ(st.blur, p);
  // The colour runs from the menu text colour to the title colour.
  EXPECT_EQ(FE_LerpColour(gFeMenuTextColour, gFeTitleColour, 0.0f), gFeMenuTextColour);
  EXPECT_EQ(FE_LerpColour(gFeMenuTextColour, gFeTitleColour, 1.0f), gFeTitleColour);
  EXPECT_EQ(FE_LerpColour(0x80808080u, 0x70808080u, 0.5f), 0x78808080u);
  EXPECT_EQ(FE_LerpColour(0x70808080u, 0u, 0.5f), 0x38404040u);
  // The caption chosen on the hub is not drawn in its row while it flies.
  FE_MAIN_RenderScreens();
  FE_MENU* hub = screen(FE_SCREEN_OPTIONS_HUB)->menu;
  EXPECT_FALSE(FE_MENU_GetOption(hub, FE_MENU_GetCurrent(hub))->flags & FE_OPTION_SHOWN);
  EXPECT_GT(framesToSwitch(), 0);
  EXPECT_EQ(gCurrentScreen, target);
  // At rest the title is sharp again.
  EXPECT_EQ(st.blur, 1.0f);
}

TEST_F(FeScreen, BackPressesLeaveOnlyScreensThatAllowIt) {
  FE_SCREEN* hub = screen(FE_SCREEN_OPTIONS_HUB);
  // The hub has no back link: back plays the cursor sound and closes the front door over it.
  FE_FRONTDOOR_Init();
  FE_FRONTDOOR_SetState(6);
  frame(FE_BUTTON_BACK);
  EXPECT_EQ(hub->next, nullptr);
  EXPECT_FALSE(FE_SCREEN_IsActive(hub));
  EXPECT_EQ(globalSounds().back(), sndscript_find("new_cycle2"));
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 7);
  FE_FRONTDOOR_Shutdown();
  // A screen with a back link goes back on either back button, unless a gallery owns back or
  // the screen lacks flag 1.
  FE_SCREEN* s = screen(FE_SCREEN_GAME_OPTIONS);
  gCurrentScreen = s;
  FE_SCREEN_SetBack(s, hub);
  FE_SCREEN_Activate(s);
  gGalleryOwnsBack = 1;
  frame(0);
  frame(FE_BUTTON_BACK);
  EXPECT_EQ(s->next, nullptr);
  gGalleryOwnsBack = 0;
  FE_SCREEN_ClearFlags(s, FE_SCREEN_BACKABLE);
  frame(0);
  frame(FE_BUTTON_BACK_ALT);
  EXPECT_EQ(s->next, nullptr);
  FE_SCREEN_SetFlags(s, FE_SCREEN_BACKABLE);
  frame(0);
  frame(FE_BUTTON_BACK_ALT);
  EXPECT_EQ(s->next, hub);
  EXPECT_EQ(gFeState.transition.kind, 1);
  // Held, not newly pressed: nothing more.
  s->next = nullptr;
  frame(FE_BUTTON_BACK_ALT);
  EXPECT_EQ(s->next, nullptr);
}

TEST_F(FeScreen, ASwitchIntoAListKeepsItsCurrentItemInView) {
  FE_MENU_OPTION rows[14] = {};
  FE_SCREEN* target = screen(FE_SCREEN_VIDEO_OPTIONS);
  FE_MENU_Setup(target->menu, rows, 14);
  FE_SCREEN_ClearFlags(target, FE_SCREEN_ANIMATED);
  for (auto [item, top] : {std::pair{12, 3}, {10, 1}, {9, 0}, {0, 0}}) {
    FE_MENU_SetCurrent(target->menu, item);
    gMenuScrollTop = 77;
    gCurrentScreen = screen(FE_SCREEN_OPTIONS_HUB);
    FE_GoToScreen(target);
    frame();
    EXPECT_EQ(gCurrentScreen, target);
    EXPECT_EQ(gMenuScrollTop, top) << item;
    FE_SCREEN_STACK_Pop(&gFeState.stack);
  }
}

TEST_F(FeScreen, TheStackDrawsBarsAroundTheMenuAndStretchesThemInATransition) {
  FE_MENU* hub = screen(FE_SCREEN_OPTIONS_HUB)->menu;
  watch();
  FE_MAIN_RenderScreens();
  const int32_t y = (gScreenHeight - FE_MENU_GetHeight(hub) - 30) / 2;
  // The lower band from the screen height less y to the bottom, the upper from the top to y.
  const std::vector<std::string> bars = barsDrawn();
  ASSERT_GE(bars.size(), 2u);
  EXPECT_EQ(bars[0], bar(0, float(gScreenHeight - y), 512, float(y), 0x40000000u, 0x40000000u));
  EXPECT_EQ(bars[1], bar(0, 0, 512, float(y), 0x40000000u, 0x40000000u));
  EXPECT_EQ(gFeState.stack.barY, y);
  // Into a ten-row list: the bars follow their parameter from the hub's height to the list's.
  FE_MENU_OPTION rows[10] = {};
  FE_SCREEN* target = screen(FE_SCREEN_MEMORY);
  FE_MENU_Setup(target->menu, rows, 10);
  gFrameTime = 0.1f;
  FE_GoToScreen(target);
  frame();
  FE_MAIN_RenderScreens();
  const float p = FE_TRANSITION_GetParam(&gFeState.transition, FE_TRANSITION_BARS);
  EXPECT_NEAR(p, 0.5f, 1e-4f);
  const int32_t from = FE_MENU_GetHeight(hub), to = FE_MENU_GetHeight(target->menu);
  EXPECT_EQ(gFeState.stack.barY, (gScreenHeight - int32_t(float(from) + float(to - from) * p) - 30) / 2);
}

TEST_F(FeScreen, FailedChecksOfScreensAndTheStack) {
  EXPECT_FATAL(FE_SCREEN_SetTitle(nullptr, 1), "passed NULL screen pointer");
  EXPECT_FATAL(FE_SCREEN_Update(nullptr), "passed NULL screen pointer");
  gFeScreenAllocFailures = 1;
  EXPECT_FATAL(FE_SCREEN_Create(), "error mallocing FE_SCREEN");
  EXPECT_EQ(gFeScreenAllocFailures, 0u);
  FE_SCREEN_STACK st;
  FE_SCREEN_STACK_Init(&st);
  EXPECT_EQ(FE_SCREEN_STACK_Pop(&st), nullptr);
  FE_SCREEN* s = screen(FE_SCREEN_BONUS);
  for (int32_t i = 0; i < FE_SCREEN_STACK_SIZE; ++i) FE_SCREEN_STACK_Push(&st, s);
  EXPECT_EQ(st.count, 15);
  EXPECT_FATAL(FE_SCREEN_STACK_Push(&st, s), "Screen Stack Overflow");
  EXPECT_EQ(FE_SCREEN_STACK_Pop(&st), s);
  EXPECT_EQ(st.screens[14], nullptr);
  st.screens[3] = nullptr;
  EXPECT_FATAL(FE_SCREEN_STACK_DrawTitles(&st), "null entry in screen stack");
}
}  // namespace

namespace {
// The front end's handler builds the screens in its enter, runs their switches in its update
// and destroys them in its leave.
TEST_F(FrontEndTest, TheHandlerBuildsRunsAndDestroysTheScreens) {
  // No language folder: the title picture is not looked for on this disc-less run.
  const auto path = gFeLanguageFilePath;
  gFeLanguageFilePath = nullptr;
  // Its bundles are empty chunk streams here.
  allSetStreamIo(&test_support::kEmptyBundles);
  gFrontEndHandler.enter(0);
  ASSERT_NE(gCurrentScreen, nullptr);
  EXPECT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_OPTIONS_HUB]);
  EXPECT_EQ(gFeState.stack.count, 1);
  EXPECT_FLOAT_EQ(gFeState.transition.duration, 1.0f);
  FE_SCREEN* scores = gFeScreens[FE_SCREEN_HIGH_SCORES];
  FE_SCREEN_ClearFlags(scores, FE_SCREEN_ANIMATED);
  FE_GoToScreen(scores);
  const float before = gFrontEndTime;
  gFrontEndHandler.update();
  EXPECT_EQ(gCurrentScreen, scores);
  EXPECT_FLOAT_EQ(gFrontEndTime, before + gFrameTime);
  gFrontEndHandler.leave(0);
  for (FE_SCREEN* s : gFeScreens) EXPECT_EQ(s, nullptr);
  EXPECT_EQ(gCurrentScreen, nullptr);
  EXPECT_EQ(FE_CharShader_GetList(), nullptr);
  FE_FRONTDOOR_Shutdown();  // the door's scene goes
  allSetStreamIo(nullptr);
  gFeLanguageFilePath = path;
}
}  // namespace
