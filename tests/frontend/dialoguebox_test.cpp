// The hint box through the main loop's own passes: the game handler's draw pushes it when a hint
// is asked for, it freezes the game, fades its panel in over sixteen frames, closes on accept or
// back (back also switches the hints off) and hands the game back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/inputxb.h"
#include "core/xbinput.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "frontend/hud_fixture.h"
#include "frontend/pause.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "host/dinput8.h"
#include "host/win32.h"
#include "render/textids.h"
#include "render/xbprim.h"
#include "sound/snddrv.h"

extern MAIN_HANDLER gGameHandler;

namespace {

// Keys through SDL and the pad layer: Return accepts, Escape goes back.
constexpr int kAccept = kSdlScancodeReturn, kBack = kSdlScancodeEscape;
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// The box's panel as the pass recorded it: the filled box (its record) and the outline quads.
struct Panel {
  int32_t top = 0, height = 0;
  uint32_t fill = 0;
  bool drawn = false;
};

class DialogueBoxTest : public hud_test::HudTest {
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
    gInfoDialogs = 1;
    gMission1HintsEnabled = 1;
    gDialogueBoxRequest = 0;
    gGamePaused = 0;
    gPadHeld = gPadPrev = 0;
    gWorldTime = 1.0f;
    // Our own hint texts: one short line, and one that wraps into several.
    const TEXT_TABLE& english = textGetTable(0);
    texts_.assign(english.ui, english.ui + TEXT_UI_COUNT);
    texts_[383] = "Short hint";
    texts_[384] =
        "A much longer hint that the panel has to wrap into a number of lines because it runs on well past the "
        "width of the box and then some more words after that";
    savedTable_ = gTextTable;
    gTextTable = texts_.data();
    game_ = gGameHandler;
    game_.enter = nullptr;  // the level is already running
    game_.leave = nullptr;
    mainPushHandler(&game_);
    pending::clear();
    // The game camera is not built: the passes run without a current camera.
    gCurrentCamera = nullptr;
  }
  void TearDown() override {
    mainResetHandlers();
    ReleaseInputDevices();
    gTextTable = savedTable_;
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("RavvikVendrok", nullptr);
    gPadHeld = gPadPrev = 0;
    gGamePaused = 0;
    gDialogueBoxRequest = 0;
    gMission1HintsEnabled = 1;
    gGameFlags = 0;
    HudTest::TearDown();
  }
  // One pass of the main loop with this key pressed in it (0: none); the panel its draw recorded.
  Panel pass(int key = 0) {
    if (key) dinput_test_push_key(key, true);
    pending::clear();
    mainRunPass();
    if (key) dinput_test_push_key(key, false);
    Panel p;
    const PAUSE_BOX_DRAW* boxes = nullptr;
    const int32_t n = pauseBoxesDrawn(&boxes);
    for (int32_t i = 0; i < n; ++i) {
      const PAUSE_BOX_DRAW& b = boxes[i];
      if (b.x == 52 && b.z == 50200 && b.width == 409) p.top = b.y, p.height = b.height, p.fill = b.fill, p.drawn = true;
    }
    return p;
  }
  // Passes until the box is open (the fade-in's sixteen frames); the last panel.
  Panel open(int32_t text) {
    dialogueBoxShow(text);
    pass();  // the game's draw pushes the box
    EXPECT_EQ(mainCurrentHandler(), &gDialogueBoxHandler);
    Panel p;
    for (int i = 0; i < 16; ++i) p = pass();
    return p;
  }
  bool boxOnTop() const { return mainCurrentHandler() == &gDialogueBoxHandler; }
  int32_t linesOf(int32_t text) {
    PrintSetFont(PRINT_FONT_MAIN);
    PrintSetScale(0.74f, 0.84f);
    return PrintCountWrappedLines(gTextTable[text], 12, 409);
  }

  MAIN_HANDLER game_{};
  std::vector<const char*> texts_;
  const char* const* savedTable_ = nullptr;
};

TEST_F(DialogueBoxTest, HintIsShownOnlyUnderTheBoxsRules) {
  struct Case {
    const char* name;
    uint8_t infoDialogs;
    uint32_t mission, gameFlags, enabled;
    bool shown;
  } cases[] = {
      {"mission 1, hints on", 1, 1, 0, 1, true},
      {"setting off", 0, 1, 0, 1, false},
      {"another mission", 1, 2, 0, 1, false},
      {"mission 1 of a later act word", 1, 0x10001, 0, 1, true},
      {"challenge mode", 1, 1, GAME_FLAG_CHALLENGE, 1, false},
      {"hints switched off", 1, 1, 0, 0, false},
      {"mission failed", 1, 1, GAME_FLAG_MISSION_FAILED, 1, false},
      {"held by the mission script", 1, 1 | 1u << 17, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mainResetHandlers();
    mainPushHandler(&game_);
    gInfoDialogs = c.infoDialogs;
    gMission = c.mission;
    gMission1HintsEnabled = c.enabled;
    gDialogueBoxRequest = 0;
    gGamePaused = 0;
    gGameFlags = c.gameFlags;
    dialogueBoxShow(383);
    // A failed mission is not passed through the game's frame here (it pushes the game-over screen).
    gGameFlags &= ~GAME_FLAG_MISSION_FAILED;
    pass();
    EXPECT_EQ(boxOnTop(), c.shown);
    EXPECT_EQ(gGamePaused != 0, c.shown);
  }
}

TEST_F(DialogueBoxTest, FadesInOverSixteenFramesFreezingTheGameAndAcceptClosesIt) {
  dialogueBoxShow(383);
  pass();
  ASSERT_TRUE(boxOnTop());
  EXPECT_EQ(gGamePaused, 1);
  EXPECT_STREQ(gDebugText, "pauseFreezeHardware\n");
  EXPECT_TRUE(gGameFlags & GAME_FLAG_HARDWARE_FROZEN);
  // The fill steps by (3, 3, 7, 7) a frame; an accept while it fades in does nothing.
  for (uint32_t k = 1; k <= 16; ++k) {
    const Panel p = pass(k == 8 ? kAccept : 0);
    ASSERT_TRUE(p.drawn) << k;
    EXPECT_EQ(p.fill, rgba(3 * k, 3 * k, 7 * k, 7 * k)) << k;
  }
  // The accept's own frame starts the fade-out; the frame that reaches 0 pops the box.
  EXPECT_EQ(pass(kAccept).fill, rgba(45, 45, 105, 105));
  for (uint32_t k = 14; k >= 1; --k) EXPECT_EQ(pass().fill, rgba(3 * k, 3 * k, 7 * k, 7 * k)) << k;
  EXPECT_TRUE(boxOnTop());
  pass();
  EXPECT_FALSE(boxOnTop());
  EXPECT_EQ(mainCurrentHandler(), &game_);
  EXPECT_EQ(gGamePaused, 0);
  EXPECT_EQ(gDialogueBoxRequest, 0u);
  EXPECT_FALSE(gGameFlags & GAME_FLAG_HARDWARE_FROZEN);
  // The hints stay on: the next one opens the box again.
  dialogueBoxShow(384);
  pass();
  EXPECT_TRUE(boxOnTop());
}

TEST_F(DialogueBoxTest, BackClosesTheBoxAndSwitchesTheHintsOffUntilTheNextMissionLoad) {
  {
    open(383);
    pass(kBack);
    for (int i = 0; i < 16 && boxOnTop(); ++i) pass();
    EXPECT_FALSE(boxOnTop());
    EXPECT_EQ(gMission1HintsEnabled, 0u);
    dialogueBoxShow(384);
    pass();
    EXPECT_FALSE(boxOnTop());
    EXPECT_EQ(gDialogueBoxRequest, 0u);
  }
}

TEST_F(DialogueBoxTest, PanelGrowsTwelvePixelsALineCentredOn112AndTheLaterOfTwoHintsIsShown) {
  const int32_t shortLines = linesOf(383), longLines = linesOf(384);
  ASSERT_EQ(shortLines, 1);
  ASSERT_GE(longLines, 2);
  struct Case {
    std::vector<int32_t> asked;
    int32_t lines;
  } cases[] = {{{383}, shortLines}, {{384}, longLines}, {{384, 383}, shortLines}, {{383, 384}, longLines}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    mainResetHandlers();
    mainPushHandler(&game_);
    for (int32_t t : c.asked) dialogueBoxShow(t);
    pass();
    Panel p;
    for (int i = 0; i < 16; ++i) p = pass();
    ASSERT_TRUE(p.drawn);
    const int32_t h = 12 * c.lines + 45;
    EXPECT_EQ(p.height, h);
    EXPECT_EQ(p.top, 112 - h / 2);
    EXPECT_EQ(p.fill, rgba(48, 48, 112, 112));
    // The outline: two rows 411 wide at the top and bottom, two columns at the sides, in screen
    // lines (two units of the sprite pool each).
    std::vector<hud_test::Quad> edges;
    const PRIM_POOLS& pools = gPrimPools[gOtherRenderList & 1];
    for (uint32_t i = 0; i < pools.spriteCount; ++i) {
      const SPRITE_RECORD& s = pools.sprites[i];
      if (s.z == 50200 && s.sprite < 0)
        edges.push_back({s.sprite, int32_t(s.x), int32_t(s.y), int32_t(s.z), int32_t(s.width), int32_t(s.height),
                         s.colours[0], s.colours[2], s.blend, s.flipU});
    }
    ASSERT_EQ(edges.size(), 4u);
    const int32_t want[4][4] = {{52, p.top, 411, 2}, {52, p.top + h, 411, 2}, {461, p.top, 2, h}, {52, p.top, 2, h}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(edges[i].x, want[i][0]) << i;
      EXPECT_EQ(edges[i].y, want[i][1] * 2) << i;
      EXPECT_EQ(edges[i].w, want[i][2]) << i;
      EXPECT_EQ(edges[i].h, want[i][3] * 2) << i;
      EXPECT_EQ(edges[i].left, hud_test::quadColour(16, 16, 32, 96)) << i;
    }
  }
}

TEST_F(DialogueBoxTest, AHintHeldByTheMissionScriptRaisesNoBoxButALaterOneShowsItsOwnText) {
  gMission |= 1u << 17;
  dialogueBoxShow(384);
  pass();
  EXPECT_FALSE(boxOnTop());
  gMission &= ~(1u << 17);
  dialogueBoxShow(383);
  pass();
  ASSERT_TRUE(boxOnTop());
  Panel p;
  for (int i = 0; i < 16; ++i) p = pass();
  EXPECT_EQ(p.height, 12 * linesOf(383) + 45);
}

TEST_F(DialogueBoxTest, OnAnotherMissionTheBoxDrawsNothingAndSwitchesTheHintsOff) {
  dialogueBoxShow(383);
  pass();
  ASSERT_TRUE(boxOnTop());
  gMission = 2;
  EXPECT_FALSE(pass().drawn);
  EXPECT_EQ(gMission1HintsEnabled, 0u);
}

// The glyphs a text prints (the printer draws nothing for a space).
size_t glyphs(const char* text) {
  size_t n = 0;
  for (const char* c = text; *c; ++c) n += *c != ' ';
  return n;
}

TEST_F(DialogueBoxTest, TheKeyCaptionsPrintTheKeyNamesInBlueWithTheGermanColons) {
  // English and German: the Enter and Escape key names in blue, the captions and the hint in the
  // text colour; in German the continue caption and the Escape key name take a colon each.
  const uint32_t blue = prim_colour_to_argb(rgba(0, 0, 216, 128));
  const uint32_t text = prim_colour_to_argb(rgba(112, 112, 112, 112));
  size_t perGlyph = 0;
  for (int32_t language : {0, 3}) {
    SCOPED_TRACE(language);
    mainResetHandlers();
    mainPushHandler(&game_);
    textSelectLanguage(language);
    std::vector<const char*> table(textGetTable(language).ui, textGetTable(language).ui + TEXT_UI_COUNT);
    table[383] = "Short hint";
    gTextTable = table.data();
    open(383);
    pass();
    const VERTEX_BUFFER* vb = gPrimVertexBuffer;
    ASSERT_NE(vb, nullptr);
    size_t blueVertices = 0, textVertices = 0;
    for (const uint8_t* v = vb->lockPtr; v < vb->writePtr; v += sizeof(PRIM_VERTEX)) {
      const uint32_t colour = reinterpret_cast<const PRIM_VERTEX*>(v)->colour;
      blueVertices += colour == blue;
      textVertices += colour == text;
    }
    const size_t colon = language == 3 ? 1 : 0;
    const size_t keys = glyphs(pc_get_key_name(28)) + glyphs(pc_get_key_name(1)) + colon;
    if (language == 0) perGlyph = blueVertices / keys;
    ASSERT_GT(perGlyph, 0u);
    EXPECT_EQ(blueVertices, keys * perGlyph);
    const size_t words = glyphs(table[383]) + glyphs(table[TEXT_CONTINUE]) + colon + glyphs(table[TEXT_DISABLE_HELP]);
    EXPECT_EQ(textVertices, words * perGlyph);
    pass(kAccept);
    for (int i = 0; i < 20 && boxOnTop(); ++i) pass();
  }
  textSelectLanguage(0);
  gTextTable = texts_.data();
}

TEST_F(DialogueBoxTest, AHintOpenWhileTheLevelIsLeftClosesWithoutResumingTheSounds) {
  open(383);
  ASSERT_TRUE(snddrv_paused());
  gGameFlags |= GAME_FLAG_LEAVE_LEVEL;
  pass(kAccept);
  for (int i = 0; i < 20 && boxOnTop(); ++i) pass();
  EXPECT_FALSE(boxOnTop());
  pass();
  EXPECT_NE(mainCurrentHandler(), &game_) << "the game left the level";
  EXPECT_TRUE(snddrv_paused());
  EXPECT_FALSE(gGameFlags & GAME_FLAG_HARDWARE_FROZEN);
  EXPECT_EQ(gGamePaused, 0);
  snddrv_set_paused(false);
}

}  // namespace
