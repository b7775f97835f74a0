// The pause screen, the game-over screen and the strike list through the main loop's own passes:
// the game handler's draw pushes them (start from the keyboard, the hero's death), real keys
// through SDL and the pad layer drive their menus, and the frames' boxes, quads and state show
// what they did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "camera/camera.h"
#include "core/inputxb.h"
#include "core/platform/vyx/inifile.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "core/xbinput.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/hud_fixture.h"
#include "frontend/pause.h"
#include "game/game.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "host/d3d8host.h"
#include "host/dinput8.h"
#include "host/win32.h"
#include "level/missionneeds.h"
#include "pc/pcrend.h"
#include "render/textids.h"
#include "sound/snddrv.h"
#include "sound/sndsys.h"
#include "support/fatal.h"
#include "support/still_pictures.h"

extern MAIN_HANDLER gGameHandler;

namespace {

// In play Escape is start; in the menus Return accepts, Escape goes back and the arrows move.
constexpr int kStartKey = kSdlScancodeEscape, kAccept = kSdlScancodeReturn, kBack = kSdlScancodeEscape;
constexpr int kUp = kSdlScancodeUp, kDown = kSdlScancodeDown, kLeft = kSdlScancodeLeft, kRight = kSdlScancodeRight;

// The hero dead with his death animation done: the game's draw pushes the game-over screen.
void killHero(LEVEL_OBJECT& hero) {
  hero.health = 0;
  hero.ai->flags |= AI_FLAG_DEATH_ANIM_DONE;
}

class PauseTest : public hud_test::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    mainResetHandlers();
    gameInstallHooks();
    pc_reset_window_state();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    PadInit(&gPad, 0, 0);
    inputDefaultButtonMap(&gPad);
    inputSetGameMode();
    gPadHeld = gPadPrev = 0;
    gGamePaused = 0;
    gWorldTime = 1.0f;
    gTimeScale = 1.0f;
    gPauseCheatsUnlocked = 0;
    gPlayerInvulnerable = 0;
    // No other screen is waiting to be pushed by the game's draw.
    gDialogueBoxRequest = gStrikeScreenRequest = gPauseRequest = 0;
    gSfxVolume = gMusicVolume = gMovieVolume = 50;
    ini_forget();
    gSettingsPath[0] = 0;
    xpr_set_io(&test_support::kStillPictures);  // the title picture the level restart shows
    game_ = gGameHandler;
    game_.enter = nullptr;  // the level is already running
    game_.leave = nullptr;
    mainPushHandler(&game_);
    pauseReset();
    strikeListReset();
    pending::clear();
    gCurrentCamera = nullptr;
  }
  void TearDown() override {
    plat_set_halt_hook(nullptr);
    xpr_set_io(nullptr);
    mainResetHandlers();
    gGameScene = nullptr;  // a level restart made one; the fixture's teardown destroys it
    ReleaseInputDevices();
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("RavvikVendrok", nullptr);
    gPadHeld = gPadPrev = 0;
    gGamePaused = 0;
    gGameFlags = 0;
    gPauseCheatsUnlocked = 0;
    gPlayerInvulnerable = 0;
    gStrikeLevel = 0;
    gTimeScale = 1.0f;
    ini_forget();
    std::filesystem::remove("Ravvik.INI");
    HudTest::TearDown();
  }
  // One pass of the main loop with these keys held in it (released for the next).
  void step(const std::vector<int>& keys = {}) {
    for (int k : keys) dinput_test_push_key(k, true);
    pending::clear();
    mainRunPass();
    for (int k : keys) dinput_test_push_key(k, false);
  }
  // A press: the pass with the keys down, then the pass that sees them released.
  void pass(const std::vector<int>& keys = {}) {
    step(keys);
    if (!keys.empty()) step();
  }
  void passes(int n) {
    for (int i = 0; i < n; ++i) pass();
  }
  bool pauseOnTop() const { return mainCurrentHandler() == &gPauseMenu1Handler; }
  // Start pressed in play, then the frames until the panel has opened.
  void openPause() {
    pass({kStartKey});
    ASSERT_TRUE(pauseOnTop());
    for (int i = 0; i < 100 && pausePanelState() != 2; ++i) pass();
    ASSERT_EQ(pausePanelState(), 2);
  }
  void moveTo(int32_t row) {
    for (int i = 0; i < 8 && pauseCursor() != row; ++i) pass({kDown});
    ASSERT_EQ(pauseCursor(), row);
  }
  // The boxes of the last pass of a width.
  static std::vector<PAUSE_BOX_DRAW> boxes(int32_t width) {
    const PAUSE_BOX_DRAW* all = nullptr;
    const int32_t n = pauseBoxesDrawn(&all);
    std::vector<PAUSE_BOX_DRAW> out;
    for (int32_t i = 0; i < n; ++i)
      if (all[i].width == width) out.push_back(all[i]);
    return out;
  }
  // The flat quads of the last pass in a colour (as given to the pool, alpha doubled).
  static std::vector<hud_test::Quad> quads(uint32_t colour) {
    std::vector<hud_test::Quad> out;
    const PRIM_POOLS& pools = gPrimPools[gOtherRenderList & 1];
    for (uint32_t i = 0; i < pools.spriteCount; ++i) {
      const SPRITE_RECORD& s = pools.sprites[i];
      if (s.sprite < 0 && s.colours[0] == colour)
        out.push_back({s.sprite, int32_t(s.x), int32_t(s.y), int32_t(s.z), int32_t(s.width), int32_t(s.height),
                       s.colours[0], s.colours[2], s.blend, s.flipU});
    }
    return out;
  }
  static std::string iniValue(const std::string& section, const std::string& key) {
    std::ifstream f("Ravvik.INI", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    IniDocument doc;
    doc.parse(ss.str());
    std::string v;
    return doc.get(section, key, &v) ? v : "<missing>";
  }

  MAIN_HANDLER game_{};
};

TEST_F(PauseTest, TheOpeningStartPressFreezesTheGameWithoutClosingItAndAcceptOnContinueClosesIt) {
  pass({kStartKey});
  ASSERT_TRUE(pauseOnTop());
  EXPECT_EQ(gGamePaused, 1);
  EXPECT_TRUE(gPauseState & PAUSE_PAUSED);
  EXPECT_TRUE(gGameFlags & GAME_FLAG_HARDWARE_FROZEN);
  EXPECT_STREQ(gDebugText, "pauseFreezeHardware\n");
  EXPECT_EQ(gHudVisible, 0u);
  EXPECT_EQ(gCameraBorderTarget, 150);
  // The key held through the opening (back in the menus) does not close it.
  for (int i = 0; i < 100 && pausePanelState() != 2; ++i) step({kStartKey});
  step({kStartKey});
  EXPECT_TRUE(pauseOnTop());
  EXPECT_EQ(pausePanelState(), 2);
  EXPECT_EQ(pauseCursor(), 0);
  step({kAccept});
  EXPECT_EQ(pausePanelState(), 1);
  // The closing animation runs, then pauseEnd, then the pop in the next update.
  int frames = 0;
  while (pauseOnTop() && frames < 100) pass(), ++frames;
  EXPECT_FALSE(pauseOnTop());
  EXPECT_GT(frames, 1);
  EXPECT_EQ(mainCurrentHandler(), &game_);
  EXPECT_EQ(gGamePaused, 0);
  EXPECT_FALSE(gGameFlags & GAME_FLAG_HARDWARE_FROZEN);
  EXPECT_FALSE(gPauseState & PAUSE_PAUSED);
  EXPECT_EQ(gHudVisible, 1u);
  EXPECT_EQ(gCameraBorderTarget, 0);
  EXPECT_STREQ(gDebugText, "user selected empty soundtrack, reverting to remembered one\n");
}

TEST_F(PauseTest, TheCursorSkipsTheCheatsRowUnlessTheTitleScreenCodeUnlockedIt) {
  struct Case {
    uint8_t unlocked;
    std::vector<int32_t> visited;
  } cases[] = {{0, {1, 2, 3, 5, 0, 5}}, {1, {1, 2, 3, 4, 5, 0, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.unlocked));
    mainResetHandlers();
    mainPushHandler(&game_);
    inputSetGameMode();
    gPauseCheatsUnlocked = c.unlocked;
    openPause();
    std::vector<int32_t> seen;
    for (size_t i = 0; i + 1 < c.visited.size(); ++i) {
      pass({kDown});
      seen.push_back(pauseCursor());
    }
    pass({kUp});
    seen.push_back(pauseCursor());
    EXPECT_EQ(seen, c.visited);
    mainResetHandlers();
    gGamePaused = 0;
  }
}

// The level's pass leaves the depth test and depth writes on, and the pause's pages lie on the
// far plane of the screen: the frames that show the open panel and the strike list draw their
// boxes, icons and texts with the depth test off, so that the level's depth does not hide them.
TEST_F(PauseTest, ThePausesPagesAreDrawnWithTheDepthTestOffOverTheLevelsDepth) {
  // The draws of the next pass's frame, and how many of them test against the depth.
  auto nextFrame = [this](int* draws, int* depthTested) {
    rend_set_z_enable_and_write(1, 1);  // as the level's camera pass ends
    d3d8host::clear_trace();
    step();  // submits and draws the pass before
    uint64_t zEnable = 1;
    *draws = *depthTested = 0;
    for (const d3d8host::Call& c : d3d8host::trace()) {
      if (c.method == "SetRenderState" && c.args[0] == D3DRS_ZENABLE) zEnable = c.args[1];
      if (c.method.rfind("Draw", 0) == 0) {
        ++*draws;
        *depthTested += zEnable != 0;
      }
    }
  };
  int draws = 0, depthTested = 0;
  openPause();
  nextFrame(&draws, &depthTested);
  EXPECT_GE(draws, 3);  // the box's two layers and the texts at least
  EXPECT_EQ(depthTested, 0) << "the open panel";

  moveTo(3);  // View Strikes
  pass({kAccept});
  passes(12);  // the list has slid in
  ASSERT_TRUE(gPauseState & PAUSE_STRIKES);
  nextFrame(&draws, &depthTested);
  EXPECT_GE(draws, 3);
  EXPECT_EQ(depthTested, 0) << "the strike list";
}

TEST_F(PauseTest, PanelSizesFollowTheScaleTheLanguageAndTheMenuDepth) {
  struct Case {
    int32_t language;
    int32_t depth1Height;  // (6 + 1) x 15 + 100, open
  } cases[] = {{0, 205}, {3, int32_t(205.0f * 0.9f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    mainResetHandlers();
    mainPushHandler(&game_);
    inputSetGameMode();
    textSelectLanguage(c.language);
    pass({kStartKey});
    // The box grows with the panel's scale to its full height; on the way it passes half of it.
    int32_t last = 0;
    bool half = false;
    for (int frame = 1; frame <= 100 && pausePanelState() != 2; ++frame) {
      pass();
      const auto b = boxes(307);
      if (b.empty()) {
        EXPECT_EQ(last, 0) << "nothing drawn only while it has no height";
        continue;
      }
      ASSERT_EQ(b.size(), 1u) << frame;
      EXPECT_GE(b[0].height, last) << frame;
      last = b[0].height;
      EXPECT_EQ(b[0].x, 102);
      EXPECT_EQ(b[0].y, 112 - last / 2);
      EXPECT_EQ(b[0].fill, 48u | 48u << 8 | 80u << 16 | 80u << 24);
      if (last * 10 >= c.depth1Height * 4 && last * 10 <= c.depth1Height * 6) {
        half = true;
        // The outline is drawn once the scale is above 0.1: at the box's own height.
        const auto edges = quads(hud_test::quadColour(6, 6, 16, 48));
        ASSERT_EQ(edges.size(), 4u);
        EXPECT_EQ(edges[2].h, last * 2);
      }
    }
    EXPECT_TRUE(half);
    pass();
    // The growth stops with the fade, at 255 / 280 of the scale or a step beyond.
    const float opened = 255.0f / 280.0f;
    const int32_t h = boxes(307)[0].height, top = 112 - h / 2;
    EXPECT_GE(h, int32_t(float(c.depth1Height) * opened) - 1);
    EXPECT_LE(h, c.depth1Height);
    // The outline in screen lines: rows width + 2 wide at the top and bottom, columns at the sides.
    const auto edges = quads(hud_test::quadColour(6, 6, 16, 48));
    ASSERT_EQ(edges.size(), 4u);
    const int32_t want[4][4] = {{102, top, 309, 2}, {102, top + h, 309, 2}, {409, top, 2, h}, {102, top, 2, h}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(edges[i].x, want[i][0]) << i;
      EXPECT_EQ(edges[i].y, want[i][1] * 2) << i;
      EXPECT_EQ(edges[i].w, want[i][2]) << i;
      EXPECT_EQ(edges[i].h, want[i][3] * 2) << i;
    }
    // A deeper menu: (count + 1) x 15 + 73.6 at the same scale, the sound menu 450 wide.
    moveTo(2);
    pass({kAccept});
    const auto sound = boxes(450);
    ASSERT_EQ(sound.size(), 1u);
    const float scale = float(h) / float(c.depth1Height);
    EXPECT_NEAR(float(sound[0].height), (4 * 15 + 73.6f) * scale, 2.0f);
    EXPECT_EQ(sound[0].x, 31);
    mainResetHandlers();
    gGamePaused = 0;
  }
  textSelectLanguage(0);
}

TEST_F(PauseTest, TheSoundMenuCancelsToTheOpeningVolumesAndAcceptWritesThemToTheSettings) {
  openPause();
  moveTo(2);
  pass({kAccept});
  ASSERT_EQ(pauseCurrentMenu(), &gPauseSoundMenu);
  ASSERT_EQ(pauseMenuDepth(), 2);
  // Every row stepped, then back: all three return to 50.
  pass({kRight});
  pass({kDown});
  pass({kRight});
  pass({kRight});
  pass({kDown});
  pass({kLeft});
  EXPECT_EQ(gSfxVolume, 55);
  pass({kBack});
  EXPECT_EQ(pauseMenuDepth(), 1);
  EXPECT_EQ(pauseCursor(), 2) << "the main menu's cursor comes back";
  EXPECT_EQ(gSfxVolume, 50);
  EXPECT_EQ(gMusicVolume, 50);
  EXPECT_EQ(gMovieVolume, 50);
  EXPECT_EQ(iniValue("Settings", "SFXVolume"), "<missing>") << "a cancel writes nothing";
  // Again, and accept: the new volumes are the settings and the file holds them.
  pass({kAccept});
  pass({kLeft});
  pass({kDown});
  pass({kRight});
  pass({kAccept});
  EXPECT_EQ(pauseMenuDepth(), 1);
  EXPECT_EQ(gSfxVolume, 45);
  EXPECT_EQ(gMusicVolume, 55);
  EXPECT_EQ(iniValue("Settings", "SFXVolume"), "45");
  EXPECT_EQ(iniValue("Settings", "MusicVolume"), "55");
}

TEST_F(PauseTest, TheSfxVolumeClampsAtItsEnds) {
  struct Case {
    int32_t start;
    int key;
    int32_t after;
  } cases[] = {{100, kRight, 100}, {0, kLeft, 0}, {98, kRight, 100}, {3, kLeft, 0}, {50, kLeft, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    mainResetHandlers();
    mainPushHandler(&game_);
    inputSetGameMode();
    gSfxVolume = c.start;
    openPause();
    moveTo(2);
    pass({kAccept});
    pass({c.key});
    EXPECT_EQ(gSfxVolume, c.after);
    mainResetHandlers();
    gGamePaused = 0;
  }
}

TEST_F(PauseTest, TheFreezeFrameViewHidesThePanelAndTheHudUntilBackBringsTheMenusBack) {
  gPauseCheatsUnlocked = 1;
  openPause();
  moveTo(4);
  pass({kAccept});
  ASSERT_EQ(pauseCurrentMenu(), &gPauseCheatsMenu);
  passes(2);
  EXPECT_EQ(boxes(307).size(), 1u);
  pass({kDown});
  pass({kAccept});
  EXPECT_TRUE(gPauseState & PAUSE_FREEZE_FRAME);
  pass();
  EXPECT_FALSE(gPauseState & PAUSE_PANEL);
  EXPECT_TRUE(boxes(307).empty());
  EXPECT_TRUE(quads(hud_test::quadColour(6, 6, 16, 48)).empty());
  EXPECT_EQ(gHudVisible, 0u);
  pass({kBack});
  EXPECT_FALSE(gPauseState & PAUSE_FREEZE_FRAME);
  EXPECT_EQ(pauseCurrentMenu(), &gPauseMainMenu);
  pass();
  EXPECT_EQ(boxes(307).size(), 1u);
  // Invulnerability toggles with accept.
  pass({kAccept});
  ASSERT_EQ(pauseCurrentMenu(), &gPauseCheatsMenu);
  pass({kAccept});
  EXPECT_EQ(gPlayerInvulnerable, 1);
  pass({kAccept});
  EXPECT_EQ(gPlayerInvulnerable, 0);
}

TEST_F(PauseTest, QuittingDuringTheClosingCannotBeUndoneAndLeavesTheLevelWithoutResumingTheSound) {
  openPause();
  moveTo(5);
  pass({kAccept});
  ASSERT_EQ(pauseCurrentMenu(), &gPauseQuitMenu);
  pass({kDown});
  pass({kAccept});
  EXPECT_TRUE(gGameFlags & GAME_FLAG_LEAVE_LEVEL);
  // Up towards No, back and accept while it closes change nothing.
  pass({kUp});
  EXPECT_EQ(pauseCursor(), 1);
  pass({kBack});
  pass({kAccept});
  EXPECT_EQ(pauseCurrentMenu(), &gPauseQuitMenu);
  int frames = 0;
  while (mainCurrentHandler() == &gPauseMenu1Handler && frames < 40) pass(), ++frames;
  EXPECT_NE(mainCurrentHandler(), &gPauseMenu1Handler);
  EXPECT_EQ(mainCurrentHandler(), nullptr) << "the game handler left the level";
  EXPECT_TRUE(gGameFlags & GAME_FLAG_LEAVE_LEVEL);
}

TEST_F(PauseTest, ThePauseAndTheGameOverFailTheirCheckWhenAnotherScreenCoversThem) {
  openPause();
  EXPECT_FATAL(mainPushHandler(&gDialogueBoxHandler), "Can't pause/unpause pause screen!");
  EXPECT_EQ(mainCurrentHandler(), &gPauseMenu1Handler);
  mainResetHandlers();
  mainPushHandler(&game_);
  killHero(hero);
  pass();
  ASSERT_EQ(mainCurrentHandler(), &gPauseMenu2Handler);
  EXPECT_FATAL(mainPushHandler(&gStrikeHandler), "Can't pause/unpause pause screen!");
  EXPECT_EQ(mainCurrentHandler(), &gPauseMenu2Handler);
  hero.health = 100;
}

TEST_F(PauseTest, TheMenuStackHaltsBeyondFourAndBelowOne) {
  plat_set_halt_hook([] { throw test_support::FatalError(gDebugText); });
  openPause();
  pausePushMenu(&gPauseSoundMenu);
  pausePushMenu(&gPauseQuitMenu);
  pausePushMenu(&gPauseCheatsMenu);
  EXPECT_EQ(pauseMenuDepth(), 4);
  EXPECT_FATAL(pausePushMenu(&gPauseQuitMenu), "Pause menu nested too deep");
  pausePopMenu();
  pausePopMenu();
  pausePopMenu();
  EXPECT_EQ(pauseCurrentMenu(), &gPauseMainMenu);
  EXPECT_FATAL(pausePopMenu(), "Cant backup menu");
}

TEST_F(PauseTest, AFifthStartPointIsRefusedAndTheLevelStartEmptiesTheRegister) {
  const xmathVector at{1, 2, 3};
  for (int32_t i = 0; i < 4; ++i) pauseAddObjectiveMarker(&at, 10 + i, TEXT_CONTINUE);
  EXPECT_EQ(pauseStartPointCount(), 4);
  pauseAddObjectiveMarker(&at, 99, TEXT_CONTINUE);
  EXPECT_STREQ(gDebugText, "Too many start points\n");
  EXPECT_EQ(pauseStartPointCount(), 4);
  EXPECT_EQ(pauseStartPoint(3)->room, 13);
  EXPECT_STREQ(pauseStartPoint(0)->name, gTextTable[TEXT_CONTINUE]);
  EXPECT_EQ(pauseStartPoint(4), nullptr);
  pauseReset();
  EXPECT_EQ(pauseStartPointCount(), 0);
}

TEST_F(PauseTest, TheObjectivesPageTakesThePanelsPlaceUntilBack) {
  openPause();
  moveTo(1);
  pass({kAccept});
  pass();
  EXPECT_TRUE(gPauseState & PAUSE_OBJECTIVES);
  EXPECT_FALSE(gPauseState & PAUSE_PANEL);
  EXPECT_TRUE(boxes(307).empty());
  // No objectives: six lines of the page at the full scale.
  const auto page = boxes(469);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_GE(page[0].height, int32_t(15 * 6 * 255.0f / 280.0f) - 1);
  EXPECT_LE(page[0].height, 15 * 6);
  EXPECT_EQ(page[0].y, 112 - page[0].height / 2);
  pass({kBack});
  pass();
  EXPECT_FALSE(gPauseState & PAUSE_OBJECTIVES);
  EXPECT_EQ(boxes(307).size(), 1u);
}

TEST_F(PauseTest, TheStrikeListSlidesInLandingOnItsEleventhFrameAndBackClosesIt) {
  openPause();
  moveTo(3);
  // The heading's rectangle stands at 111 - offset; the offset grows by 51 from -512, the
  // accept's own frame first.
  const uint32_t heading = hud_test::quadColour(0, 0, 0, 63);
  std::vector<int32_t> xs;
  for (int frame = 1; frame <= 12; ++frame) {
    step(frame == 1 ? std::vector<int>{kAccept} : std::vector<int>{});
    EXPECT_TRUE(gPauseState & PAUSE_STRIKES);
    for (const auto& q : quads(heading))
      if (q.w == 386) xs.push_back(q.x);
  }
  ASSERT_EQ(xs.size(), 12u);
  for (int frame = 1; frame <= 10; ++frame) EXPECT_EQ(xs[size_t(frame - 1)], 111 - (-512 + 51 * frame)) << frame;
  EXPECT_EQ(xs[10], 111);
  EXPECT_EQ(xs[11], 111);
  EXPECT_TRUE(boxes(307).empty());
  pass({kBack});
  EXPECT_FALSE(gPauseState & PAUSE_STRIKES);
  EXPECT_EQ(strikeListOffset(), -512);
}

TEST_F(PauseTest, TheGameOverScreenRestartsOnItsDefaultYesLeavesOnNoAndResumesInPlaceOnKick) {
  constexpr int kKick = kSdlScancodeKp8;
  struct Case {
    const char* label;
    std::vector<std::vector<int>> keys;  // one pass each after the screen is up
    uint32_t heldFlags;                  // the hero's fourth flag word
    MAIN_HANDLER* top;                   // null: the level was left
    bool revived;
  } cases[] = {
      {"default Yes restarts", {{kAccept}}, 0, &game_, true},
      {"No leaves the level", {{kLeft}, {kAccept}}, 0, nullptr, false},
      {"kick resumes in place", {{kKick}}, 0, &game_, true},
      {"kick while held does nothing", {{kKick}}, 0x80, &gPauseMenu2Handler, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mainResetHandlers();
    mainPushHandler(&game_);
    inputSetGameMode();
    gGameFlags = 0;
    hero.ai->flags = 0;
    hero.typeFlags = c.heldFlags;
    gPlayerLevelObject = &hero;
    killHero(hero);
    pass();
    ASSERT_EQ(mainCurrentHandler(), &gPauseMenu2Handler);
    EXPECT_STREQ(gDebugText, "pauseFreezeHardwareLeaveAudio\n");
    EXPECT_EQ(gGamePaused, 1);
    EXPECT_EQ(gCameraBorderTarget, 84);
    EXPECT_TRUE(gGameFlags & GAME_FLAG_HARDWARE_FROZEN);
    pass();
    for (const auto& k : c.keys) pass(k);
    EXPECT_EQ(mainCurrentHandler(), c.top);
    EXPECT_EQ(hero.health > 0, c.revived);
    if (c.top == &game_) {
      EXPECT_EQ(gGamePaused, 0);
      EXPECT_FALSE(gGameFlags & GAME_FLAG_HARDWARE_FROZEN);
      EXPECT_FALSE(gPauseState & PAUSE_PAUSED);
    }
    if (!c.top) {
      EXPECT_TRUE(gGameFlags & GAME_FLAG_LEAVE_LEVEL);
    }
    hero.typeFlags = 0;
    mainResetHandlers();
    gGamePaused = 0;
  }
  hero.health = 100;
}

TEST_F(PauseTest, TheGameOverPanelIsAnOutlinedBoxAroundTheQuestion) {
  killHero(hero);
  pass();
  ASSERT_EQ(mainCurrentHandler(), &gPauseMenu2Handler);
  pass();
  const auto b = boxes(400);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].x, 56);
  EXPECT_EQ(b[0].y, 112 - 45);
  EXPECT_EQ(b[0].height, 90 + 20);
  const auto edges = quads(hud_test::quadColour(6, 6, 16, 48));
  ASSERT_EQ(edges.size(), 4u);
  EXPECT_EQ(edges[0].h, 2) << "one line high";
  EXPECT_EQ(edges[2].w, 2) << "two units wide";
  hero.health = 100;
}

// A channel of the sound system as the sound scripts leave it: in use, 2-D, looped or not, with
// requests posted and no voice yet.
SNDSYS_CHANNEL& soundChannel(int32_t index, bool looped, uint32_t requests) {
  SNDSYS_CHANNEL& ch = gSndChannels[index];
  ch = SNDSYS_CHANNEL{};
  ch.flags = SNDSYS_IN_USE | 2u | (looped ? SNDSYS_LOOPED : 0u) | requests;
  ch.handle = uint32_t(index);
  return ch;
}

TEST_F(PauseTest, TheFullFreezeCarriesOutTheFramesSoundRequestsBeforePausingThemAndTheOtherPausesAtOnce) {
  // Entered as the game's draw pushes them. A looped sound asked for this frame: the full freeze
  // carries the request out and then stops the sound for the pause; the freeze that leaves the
  // audio pauses at once, so the request stands, marked stopped for the pause. A playing one-shot is asked to pause by both; the rumble is off either way.
  struct Case {
    MAIN_HANDLER* screen;
    const char* line;
    bool requestCarriedOut;
  } cases[] = {{&gPauseMenu1Handler, "pauseFreezeHardware\n", true},
               {&gPauseMenu2Handler, "pauseFreezeHardwareLeaveAudio\n", false},
               {&gDialogueBoxHandler, "pauseFreezeHardware\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    mainResetHandlers();
    mainPushHandler(&game_);
    gGameFlags = 0;
    gMission1HintsEnabled = 1;
    gPad.rumbleBig = 200;
    gPad.rumbleSmall = 100;
    SNDSYS_CHANNEL& looped = soundChannel(60, true, CHANNEL_CTRL_PLAY);
    SNDSYS_CHANNEL& shot = soundChannel(61, false, 0);
    mainPushHandler(c.screen);
    EXPECT_STREQ(gDebugText, c.line);
    EXPECT_TRUE(snddrv_paused());
    EXPECT_TRUE(looped.flags & SNDSYS_PAUSE_STOPPED);
    EXPECT_EQ((looped.flags & CHANNEL_CTRL_PLAY) == 0, c.requestCarriedOut);
    EXPECT_TRUE(shot.flags & (CHANNEL_CTRL_PAUSE | SNDSYS_PAUSED));
    EXPECT_EQ(gPad.rumbleBig, 0);
    EXPECT_EQ(gPad.rumbleSmall, 0);
    EXPECT_TRUE(gGameFlags & GAME_FLAG_HARDWARE_FROZEN);
    mainResetHandlers();
    sndsys_init();
    snddrv_set_paused(false);
    gGamePaused = 0;
  }
  gMission1HintsEnabled = 0;
}

TEST_F(PauseTest, EveryModalScreenResumesTheSoundsAsItLeavesUnlessTheLevelIsBeingLeft) {
  // Through the frame with real keys: the sounds paused by the screen's freeze (a looped one is
  // stopped for the pause) come back when it hands the game back, and stay paused when the level
  // is left from it (the quit's Yes, the game
  // over's No, a hint box open while the level is left beneath it).
  enum Screen { kPause, kGameOver, kHint };
  struct Case {
    const char* label;
    Screen screen;
    std::vector<std::vector<int>> keys;  // one press each once the screen is open
    bool leaveBeneath;                   // the leave-level bit raised while the screen is up
    bool left;
  } cases[] = {
      {"pause continued", kPause, {{kAccept}}, false, false},
      {"pause quit", kPause, {{kUp}, {kAccept}, {kDown}, {kAccept}}, false, true},
      {"game over restarted", kGameOver, {{kAccept}}, false, false},
      {"game over given up", kGameOver, {{kLeft}, {kAccept}}, false, true},
      {"hint accepted", kHint, {{kAccept}}, false, false},
      {"hint open as the level is left", kHint, {{kAccept}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mainResetHandlers();
    mainPushHandler(&game_);
    inputSetGameMode();
    gGameFlags = 0;
    gMission1HintsEnabled = 1;
    gInfoDialogs = 1;
    hero.ai->flags = 0;
    hero.typeFlags = 0;
    hero.health = 100;
    gPlayerLevelObject = &hero;
    SNDSYS_CHANNEL& looped = soundChannel(60, true, 0);
    MAIN_HANDLER* screen = nullptr;
    if (c.screen == kPause) {
      openPause();
      screen = &gPauseMenu1Handler;
    } else if (c.screen == kGameOver) {
      killHero(hero);
      pass();
      screen = &gPauseMenu2Handler;
      pass();
    } else {
      dialogueBoxShow(383);
      pass();
      screen = &gDialogueBoxHandler;
      passes(16);
    }
    ASSERT_EQ(mainCurrentHandler(), screen);
    ASSERT_TRUE(snddrv_paused());
    ASSERT_TRUE(looped.flags & SNDSYS_PAUSE_STOPPED);
    if (c.leaveBeneath) gGameFlags |= GAME_FLAG_LEAVE_LEVEL;
    for (const auto& k : c.keys) pass(k);
    for (int i = 0; i < 40 && mainCurrentHandler() == screen; ++i) pass();
    EXPECT_NE(mainCurrentHandler(), screen);
    EXPECT_EQ(bool(gGameFlags & GAME_FLAG_LEAVE_LEVEL), c.left);
    EXPECT_FALSE(gGameFlags & GAME_FLAG_HARDWARE_FROZEN);
    EXPECT_EQ(snddrv_paused(), c.left);
    mainResetHandlers();
    sndsys_init();
    snddrv_set_paused(false);
    gGamePaused = 0;
  }
  gMission1HintsEnabled = 0;
  hero.health = 100;
}

// Each save of a file starts with the write hook asked at 0 bytes written.
int gFileWrites = 0;
bool countWrites(size_t written) {
  if (written == 0) ++gFileWrites;
  return true;
}

TEST_F(PauseTest, TheSettingsTextIsWrittenOnceWhenItsVolumesChangeAndNotAgainByThePausesEnd) {
  ini_set_write_hook(countWrites);
  gFileWrites = 0;
  auto closePause = [&] {
    for (int i = 0; i < 8 && pauseCursor() != 0; ++i) pass({kUp});
    ASSERT_EQ(pauseCursor(), 0);
    pass({kAccept});
    for (int i = 0; i < 40 && pauseOnTop(); ++i) pass();
    ASSERT_FALSE(pauseOnTop());
  };
  // No settings text yet: the pause's end writes the volumes once.
  openPause();
  closePause();
  EXPECT_EQ(gFileWrites, 1);
  inputSetGameMode();  // as the game's resume does
  // A cancelled sound menu writes nothing; an accepted change writes once; the end finds the
  // text as it stands and writes nothing more.
  openPause();
  moveTo(2);
  pass({kAccept});
  pass({kRight});
  pass({kBack});
  EXPECT_EQ(gFileWrites, 1) << "a cancel writes nothing";
  pass({kAccept});
  pass({kRight});
  pass({kAccept});
  EXPECT_EQ(gFileWrites, 2);
  passes(3);
  closePause();
  passes(3);
  EXPECT_EQ(gFileWrites, 2);
  ini_set_write_hook(nullptr);
  std::ifstream f("Ravvik.INI", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string text = ss.str();
  for (const char* key : {"SFXVolume=", "MusicVolume=", "MovieVolume="}) {
    SCOPED_TRACE(key);
    const size_t first = text.find(key);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(key, first + 1), std::string::npos) << "one key of each";
  }
  EXPECT_EQ(iniValue("Settings", "SFXVolume"), "55");
}

// The strike list's own draw, as the owners call it, on the HUD fixture's frame capture.
class StrikeListTest : public hud_test::HudTest {
 protected:
  // The vertices one draw of the page wrote.
  std::vector<PRIM_VERTEX> drawPage() {
    nextPass();
    const uint8_t* from = gPrimVertexBuffer->writePtr;
    strikeListDraw();
    const size_t n = size_t(gPrimVertexBuffer->writePtr - from) / sizeof(PRIM_VERTEX);
    std::vector<PRIM_VERTEX> out(n);
    std::memcpy(out.data(), from, n * sizeof(PRIM_VERTEX));
    return out;
  }
  static size_t ofColour(const std::vector<PRIM_VERTEX>& v, uint32_t rgba) {
    return size_t(std::count_if(v.begin(), v.end(), [&](const PRIM_VERTEX& p) { return p.colour == prim_colour_to_argb(rgba); }));
  }
};

TEST_F(StrikeListTest, KnownLevelsShowTheirSequencesAndLockedOnesTheirQuestionMarks) {
  constexpr uint32_t kGrey = 96u | 96u << 8 | 96u << 16 | 128u << 24;
  constexpr uint32_t kLevel4 = 200u | 100u << 8 | 0u << 16 | 128u << 24;
  // The sequences are A, A+K, A+K+A and A+K+A+K: 1, 3, 5 and 7 glyphs.
  struct Case {
    int32_t level;
    size_t sequenceGlyphs;
    const char* fourthColumn;  // the text of each of level 4's rows
  } cases[] = {{0, 1, "???????"}, {3, 16, nullptr}, {7, 16, nullptr}, {-2, 1, "???????"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    gStrikeLevel = c.level;
    strikeListReset();
    std::vector<PRIM_VERTEX> v;
    for (int i = 0; i < 11; ++i) v = drawPage();
    EXPECT_EQ(strikeListOffset(), 0);
    const size_t perGlyph = ofColour(v, kGrey) / c.sequenceGlyphs;
    ASSERT_GT(perGlyph, 0u);
    EXPECT_EQ(ofColour(v, kGrey) % c.sequenceGlyphs, 0u);
    // The level 4 column: its number and its four names (or the locked text).
    size_t want = 1;
    for (int32_t r = 0; r < 4; ++r) {
      const char* t = c.fourthColumn ? c.fourthColumn : gTextTable[405 + r];
      for (const char* p = t; *p; ++p)
        if (*p != ' ') ++want;
    }
    EXPECT_EQ(ofColour(v, kLevel4), want * perGlyph);
  }
  gStrikeLevel = 0;
}

TEST_F(StrikeListTest, DrawingWithoutAResetAfterTheSlideShowsThePageInPlace) {
  strikeListReset();
  for (int i = 0; i < 11; ++i) drawPage();
  EXPECT_EQ(strikeListOffset(), 0);
  drawPage();
  EXPECT_EQ(strikeListOffset(), 0);
  strikeListReset();
  drawPage();
  EXPECT_EQ(strikeListOffset(), -512 + 51);
}

}  // namespace
