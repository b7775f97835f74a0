// The pause screen and what every modal in-game screen shares: the hardware freeze, the pause
// bookkeeping, the panel's box and rectangle, the nested menus over the frozen game and the
// start-point register of the mission scripts.
#include "frontend/pause.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "camera/camera.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/fe_main.h"
#include "frontend/frontend.h"
#include "frontend/hud.h"
#include "frontend/modal.h"
#include "level/levelobj.h"
#include "level/ffield.h"
#include "level/guns.h"
#include "level/mission.h"
#include "level/missionneeds.h"
#include "psys/effects.h"
#include "psys/glass.h"
#include "psys/gobj.h"
#include "psys/weather.h"
#include "bosses/bosses.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/primbuff.h"
#include "render/text.h"
#include "render/textids.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "sound/binkmusic.h"
#include "sound/music.h"
#include "sound/snddrv.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsys.h"

// Freezes the game and runs the menus over it, as a handler on the main loop's stack. pauseEnter
// saves the time scale, stops sound and rumble and opens the main menu; then drawPanel moves the
// panel, draws the rows and calls their callbacks, which read the pad and push, pop or close.
// Closing runs in steps: a callback sets PANEL_CLOSING, drawPanel shrinks the panel and calls
// pauseEnd, and the next pauseUpdate finds PAUSE_PAUSED gone and pops the handler. gPause holds
// the menu stack and the animation, gPauseState the flags and the row count.
void (*gModalRefreshVisibility)() = nullptr;
void (*gModalLeaveLevel)() = nullptr;
void (*gModalRestartLevel)() = nullptr;

uint32_t gPauseState = 0;
uint32_t gPauseRequest = 0;

namespace {
constexpr uint64_t kUp = 0x200, kDown = 0x400;
constexpr uint64_t kAccept = 0x4000000, kStart = 0x8000, kBack = 0x8000000 | 0x2000;
constexpr int32_t kDepth = 50200;
constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0x505050;

uint32_t rgba(int32_t r, int32_t g, int32_t b, int32_t a) { return modalRgba(r, g, b, a); }
// An RGB word at the printer's full alpha.
uint32_t opaque(uint32_t rgb) {
  // The argument has red in its high byte and the result has it in the low one. Channels are
  // halved to match an alpha whose full value is 128: 0xFFFFFF becomes 127, 127, 127.
  return rgba(int32_t(rgb >> 16 & 0xFF) / 2, int32_t(rgb >> 8 & 0xFF) / 2, int32_t(rgb & 0xFF) / 2, 128);
}
bool newly(uint64_t mask) { return modalNewlyPressed(mask); }
const char* uiText(int32_t id) { return modalText(id); }
void rumbleOff() {
  inputClearRumble();
  inputSetRumble(&gPad, 0, 0);
}
[[noreturn]] void halt(const char* message) {
  plat_debug_printf("%s\n", message);
  gameHalt();
}

// ---------------------------------------------------------------- the pause's state
enum PanelState : int32_t { PANEL_OPENING = 0, PANEL_CLOSING = 1, PANEL_OPEN = 2 };

struct MenuLevel {
  const PAUSE_MENU* menu;
  int16_t cursor;
};
struct Volumes {
  int32_t sfx, music, movie;
};

// The top menu is stack[depth - 1], while items, x, lineHeight, cursor and title are working
// copies that pauseSetMenu fills. A level's own cursor is written when another menu is pushed on
// top, so for the top level gPause.cursor is the valid one.
struct PauseScreen {
  MenuLevel stack[4] = {};
  int16_t depth = 0;
  const PAUSE_MENU_ITEM* items = nullptr;
  int32_t x = 160;
  int32_t lineHeight = 15;
  int16_t cursor = 0;
  int16_t title = 0;
  uint32_t selectedColour = kWhite, otherColour = kGrey;
  int32_t panelState = PANEL_OPENING;
  // Opening adds s to fade, 2s to slide and s / 280 to scale. With s = 15 that takes 17 steps:
  // fade reaches 255, slide goes from -512 to -2 and scale ends near 0.91.
  float fade = 0, scale = 0, slide = -512, step = 15;
  int32_t frames = 0;
  uint32_t savedHudVisible = 1;
  Volumes working{}, cancel{};
  int32_t soundtrack = 0, rememberedSoundtrack = 0;
  float savedTimeScale = 1.0f;
  bool menuChanged = false;
  PAUSE_START_POINT startPoints[PAUSE_START_POINTS] = {};
  int16_t startPointCount = 0, startPointCursor = 0;
};
PauseScreen gPause;

void setCount(int32_t count) {
  // The row count shares gPauseState with the flags, in the bits from PAUSE_COUNT_SHIFT up, so
  // changing menus replaces the count and leaves the flags alone.
  gPauseState = (gPauseState & ((1u << PAUSE_COUNT_SHIFT) - 1)) | uint32_t(count) << PAUSE_COUNT_SHIFT;
}
int32_t itemCount() { return int32_t(gPauseState >> PAUSE_COUNT_SHIFT); }
bool menuIs(const PAUSE_MENU& menu) { return gPause.depth > 0 && gPause.stack[gPause.depth - 1].menu == &menu; }
bool panelOpen() { return gPause.panelState == PANEL_OPEN; }
bool inspectorClosed() { return !gInspectorOpen; }
// The panel is drawn unless one of the views holds it.
void showPanelUnlessViewing() {
  if (!(gPauseState & (PAUSE_OBJECTIVES | PAUSE_STRIKES))) gPauseState |= PAUSE_PANEL;
}
void startClosing() { gPause.panelState = PANEL_CLOSING; }
// Text 10 is the cheats row. The row loop skips a hidden row without moving y, and the cursor
// steps over it, so it leaves no gap. Needs items to be set and row to be below the count.
bool cheatsRowHidden(int32_t row) {
  return gPause.items[row].text == 10 && !gPauseCheatsUnlocked && (gPauseState & PAUSE_PANEL);
}

void currentVolumes(Volumes* v) { *v = {gSfxVolume, gMusicVolume, gMovieVolume}; }
void applyVolumes(const Volumes& v) {
  gSfxVolume = v.sfx;
  gMusicVolume = v.music;
  gMovieVolume = v.movie;
  musicSetVolume(float(v.music) * 0.01f);
  musicSetMovieVolume(float(v.movie) * 0.01f);
}
void playTestSound(float volume) {
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(FE_MAIN_SoundName(FE_SOUND_CURSOR)))
    sndemit_play_global_soundscript(nullptr, s, volume, __FILE__, __LINE__);
}

// ---------------------------------------------------------------- the row callbacks
void rowContinue(int32_t, int32_t selected) {
  if (!selected || !panelOpen() || !inspectorClosed()) return;
  // frames is counted by pauseUpdate; Start needs more than one update behind it, so the press
  // that opened the pause does not close it again.
  if (newly(kAccept) || (newly(kStart) && gPause.frames > 1)) {
    FE_MAIN_PlaySound(FE_SOUND_BACK);
    startClosing();
  }
}

void drawObjectivesPage();
// Does its work selected or not, because the page is drawn from here while its flag is set. The
// cursor cannot move with the panel hidden, so this row stays selected and receives the Back that
// clears the flag.
void rowObjectives(int32_t, int32_t selected) {
  if (selected && panelOpen()) {
    if (newly(kAccept | kStart)) gPauseState |= PAUSE_OBJECTIVES;
    else if (newly(kBack)) gPauseState &= ~PAUSE_OBJECTIVES;
  }
  if (gPauseState & PAUSE_OBJECTIVES) {
    gPauseState &= ~PAUSE_PANEL;
    drawObjectivesPage();
  } else {
    showPanelUnlessViewing();
  }
}

void rowSound(int32_t, int32_t selected) {
  BinkMusic_Pause(1);
  if (!selected || !panelOpen() || !inspectorClosed()) return;
  if (newly(kAccept | kStart)) {
    // Both copies start from the live volumes before the menu opens; otherwise Back would restore
    // those of an earlier visit.
    currentVolumes(&gPause.cancel);
    gPause.working = gPause.cancel;
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    pausePushMenu(&gPauseSoundMenu);
  }
}

void rowStrikes(int32_t, int32_t selected) {
  if (selected && panelOpen()) {
    if (newly(kAccept | kStart)) {
      gPauseState |= PAUSE_STRIKES;
      FE_MAIN_PlaySound(FE_SOUND_SELECT);
    } else if (newly(kBack) && (gPauseState & PAUSE_STRIKES)) {
      gPauseState &= ~PAUSE_STRIKES;
      FE_MAIN_PlaySound(FE_SOUND_BACK);
      strikeListReset();
    }
  }
  if (gPauseState & PAUSE_STRIKES) {
    gPauseState &= ~PAUSE_PANEL;
    strikeListDraw();
  } else {
    // rowObjectives has run earlier in the same pass and may have hidden the panel for its page;
    // the helper checks both view flags, so this row does not bring it back.
    showPanelUnlessViewing();
  }
}

void rowCheats(int32_t, int32_t selected) {
  if (selected && panelOpen() && inspectorClosed() && newly(kAccept)) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    pausePushMenu(&gPauseCheatsMenu);
  }
}

void rowQuit(int32_t, int32_t selected) {
  if (selected && panelOpen() && inspectorClosed() && newly(kAccept | kStart)) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    pausePushMenu(&gPauseQuitMenu);
  }
}

void rowInvulnerability(int32_t y, int32_t selected) {
  if (panelOpen() && (gPauseState & PAUSE_PANEL)) {
    // The label is centred on x = 256, so half its width plus 264 leaves 8 pixels after it. The
    // width is that of the plain label, without the dashes of the selected row.
    const int32_t x = 264 + PrintGetStringWidth(uiText(528)) / 2;
    PrintX(uiText(gPlayerInvulnerable ? TEXT_ON : TEXT_OFF), x, y, 0, nullptr);
  }
  if (!selected) return;
  if (newly(kAccept)) {
    gPlayerInvulnerable = !gPlayerInvulnerable;
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
  } else if (newly(kBack)) {
    FE_MAIN_PlaySound(FE_SOUND_BACK);
    pausePopMenu();
  }
}

void rowFreezeFrame(int32_t, int32_t selected) {
  if (selected && inspectorClosed()) {
    if (newly(kAccept)) {
      // A toggle: with the panel hidden the cursor stays on this row, so the next Accept brings
      // the panel back.
      gPauseState ^= PAUSE_FREEZE_FRAME;
      FE_MAIN_PlaySound(FE_SOUND_SELECT);
    } else if (newly(kBack)) {
      FE_MAIN_PlaySound(FE_SOUND_BACK);
      pausePopMenu();
      gPauseState &= ~PAUSE_FREEZE_FRAME;
      gPauseState |= PAUSE_PANEL;
      return;
    }
  }
  if ((gPauseState & PAUSE_FREEZE_FRAME) && inspectorClosed()) gPauseState &= ~PAUSE_PANEL;
  else gPauseState |= PAUSE_PANEL;
}

// Accept commits the working volumes and writes them; back restores those the menu opened with.
// Answers whether either closed the menu.
bool soundMenuAnswer() {
  if (newly(kAccept | kStart)) {
    applyVolumes(gPause.working);
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    pausePopMenu();
    ini_write_sound_settings();
    return true;
  }
  if (newly(kBack)) {
    // working is put back as well because a later cursor move copies working.sfx into gSfxVolume,
    // which would bring the cancelled level back.
    gPause.working = gPause.cancel;
    applyVolumes(gPause.cancel);
    FE_MAIN_PlaySound(FE_SOUND_BACK);
    pausePopMenu();
    return true;
  }
  return false;
}

void rowSfx(int32_t, int32_t selected) {
  if (!selected) return;
  BinkMusic_Pause(1);
  if (soundMenuAnswer()) return;
  const int32_t v = FE_StepValue(gPause.working.sfx, 0, 100, 5);
  if (v != gPause.working.sfx) {
    // The live volume changes at once so that the test sound is heard at the new level; rowMusic
    // and rowMovie leave their globals to applyVolumes.
    gPause.working.sfx = gSfxVolume = v;
    playTestSound(1.0f);
  }
}

void rowMusic(int32_t, int32_t selected) {
  if (!selected) return;
  // Music plays while this row is selected, so a step can be heard as it is made. When the answer
  // closes the menu, the call at the end pauses it again; the rows beside it do so while they are
  // selected.
  musicResume();
  const bool answered = soundMenuAnswer();
  if (!answered) {
    gSfxVolume = gPause.working.sfx;
    gPause.working.music = FE_StepValue(gPause.working.music, 0, 100, 5);
    musicSetVolume(float(gPause.working.music) * 0.01f);
  }
  if (answered) BinkMusic_Pause(1);
}

void rowMovie(int32_t, int32_t selected) {
  if (!selected) return;
  BinkMusic_Pause(1);
  if (soundMenuAnswer()) return;
  const int32_t v = FE_StepValue(gPause.working.movie, 0, 100, 5);
  if (v != gPause.working.movie) {
    gPause.working.movie = v;
    musicSetMovieVolume(float(v) * 0.01f);
    playTestSound(float(v) * 0.01f);
  }
}

void rowNo(int32_t, int32_t selected) {
  if (selected && inspectorClosed() && newly(kBack | kAccept | kStart)) {
    FE_MAIN_PlaySound(FE_SOUND_BACK);
    pausePopMenu();
  }
}

void rowYes(int32_t, int32_t selected) {
  if (!selected || !panelOpen() || !inspectorClosed()) return;
  if (newly(kAccept | kStart)) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    // Set before closing starts: pauseUnfreezeHardware sees it and leaves the audio stopped, and
    // pauseUpdate sees it and calls gModalLeaveLevel.
    gGameFlags |= GAME_FLAG_LEAVE_LEVEL;
    startClosing();
  } else if (newly(kBack)) {
    FE_MAIN_PlaySound(FE_SOUND_BACK);
    pausePopMenu();
  }
}

// The numbers are text ids. drawPanel relies on two of the entries: row 5 gets no dashes when
// selected, and text 10 marks the row that may be hidden.
const PAUSE_MENU_ITEM kMainItems[6] = {{3, rowContinue},   {20, rowObjectives}, {275, rowSound},
                                       {276, rowStrikes},  {10, rowCheats},     {8, rowQuit}};
const PAUSE_MENU_ITEM kCheatsItems[2] = {{528, rowInvulnerability}, {9, rowFreezeFrame}};
// The order has to match the sfx, music, movie array in drawPanel, which picks the printed value
// by row number.
const PAUSE_MENU_ITEM kSoundItems[3] = {{166, rowSfx}, {167, rowMusic}, {475, rowMovie}};
// A pushed menu starts with its cursor at row 0, so with No in front a second Accept does not
// quit.
const PAUSE_MENU_ITEM kQuitItems[2] = {{12, rowNo}, {11, rowYes}};
}  // namespace

const PAUSE_MENU gPauseMainMenu = {6, 18, kMainItems, 160, 24};
const PAUSE_MENU gPauseCheatsMenu = {2, 10, kCheatsItems, 160, 24};
const PAUSE_MENU gPauseSoundMenu = {3, 275, kSoundItems, 160, 24};
const PAUSE_MENU gPauseQuitMenu = {2, 19, kQuitItems, 160, 24};

// ---------------------------------------------------------------- the hardware freeze

void pauseFreezeHardware() {
  plat_debug_printf("pauseFreezeHardware\n");
  rumbleOff();
  musicPause();
  // The requests made this frame take effect before the channels stop.
  sndemit_update_all();
  sndscript_update_all();
  sndsys_update();
  snddrv_poll_channels();
  sndsys_pause_all();
  gGameFlags |= GAME_FLAG_HARDWARE_FROZEN;
}

void pauseFreezeHardwareLeaveAudio() {
  plat_debug_printf("pauseFreezeHardwareLeaveAudio\n");
  sndsys_pause_all();
  rumbleOff();
  gGameFlags |= GAME_FLAG_HARDWARE_FROZEN;
}

void pauseUnfreezeHardware() {
  if (!(gGameFlags & GAME_FLAG_LEAVE_LEVEL)) {
    musicResume();
    sndsys_resume_all();
  }
  rumbleOff();
  gGameFlags &= ~GAME_FLAG_HARDWARE_FROZEN;
}

// Resumes the channels even when the level is being left and does not touch the music, matching
// pauseFreezeHardwareLeaveAudio, which did not pause it.
void pauseUnfreezeHardwareLeaveAudio() {
  rumbleOff();
  sndsys_resume_all();
  gGameFlags &= ~GAME_FLAG_HARDWARE_FROZEN;
}

// ---------------------------------------------------------------- the box and the rectangle

void pauseDrawRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
  add_prim_2d_quad_gouraud(nullptr, x, y * 2, kDepth, width, height * 2, colour, colour, colour, colour, 3);
}

namespace {
// The box's two scrolling texture layers: an offset in pixels and a phase each.
struct Scroll {
  float u = 0, v = 0, phase = 0;
};
Scroll gScroll[2];
// The boxes of the current pass, oldest first; from the seventeenth on, the oldest is pushed out.
PAUSE_BOX_DRAW gBoxes[16];
int32_t gBoxCount = 0;
uint32_t gBoxPass = 0;

// Adds or takes away one size at most: -0.3 in a width of 307 becomes 306.7. That is enough for a
// step of up to half a pixel.
float wrapInto(float value, float size) {
  if (value < 0) return value + size;
  if (value > size) return value - size;
  return value;
}
}  // namespace

int32_t pauseBoxesDrawn(const PAUSE_BOX_DRAW** boxes) {
  // gBoxPass is the pass that filled the list; if no box was drawn in this one, the old list
  // counts as empty.
  if (gBoxPass != gLoopPassCount) gBoxCount = 0;
  *boxes = gBoxes;
  return gBoxCount;
}

void pauseDrawBox(int32_t x, int32_t y, int32_t z, int32_t width, int32_t height, uint32_t fill, uint32_t edge,
                  int32_t edgeHeight, int32_t edgeWidth) {
  // A box that has not grown yet has no size to divide its texture by: nothing is drawn.
  if (width <= 0 || height <= 0) return;
  if (gBoxPass != gLoopPassCount) gBoxCount = 0, gBoxPass = gLoopPassCount;
  if (gBoxCount < 16) gBoxes[gBoxCount++] = PAUSE_BOX_DRAW{x, y, z, width, height, fill, edge};
  else std::memmove(gBoxes, gBoxes + 1, sizeof gBoxes - sizeof gBoxes[0]), gBoxes[15] = {x, y, z, width, height, fill, edge};

  // Two layers lie on top of each other, so each takes half the fill: (48, 48, 80, 80) is drawn
  // twice as (24, 24, 40, 40).
  const uint32_t half = rgba(int32_t(fill & 0xFF) / 2, int32_t(fill >> 8 & 0xFF) / 2, int32_t(fill >> 16 & 0xFF) / 2,
                             int32_t(fill >> 24 & 0xFF) / 2);
  const float w = float(width), h = float(height);
  const float grow = gTimeScale * gRealFrameTime * 0.09f;
  for (int layer = 0; layer < 2; ++layer) {
    Scroll& s = gScroll[layer];
    // The phase grows with each box drawn and turns sine and cosine into a slow circle; the sign
    // makes the two layers drift opposite ways.
    s.phase += grow;
    const float sign = layer == 0 ? -0.5f : 0.5f;
    s.u = wrapInto(s.u + sign * std::sin(s.phase), w);
    s.v = wrapInto(s.v + sign * std::cos(s.phase), h);
    // A value that is not finite would come through wrapInto no better and stay in the offset for
    // good, so the layer starts over.
    if (!std::isfinite(s.u) || !std::isfinite(s.v)) s = Scroll{};
    const float u0 = (w - s.u) / w, v0 = (h - s.v) / h;
    PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
    if (!b) return;
    primsSetScreen2DTransform(b, 0.0f, 0.0f);
    primsSetBlend(b, 3);
    // The box lies on the far plane of the screen: tested against the level's depth it would
    // only show where the level drew nothing. It is drawn over whatever the frame holds.
    primsSetDepthAndAlphaTest(b, 5, 0, 0, 0);
    primsSetZWriteEnable(b, 0);
    primsSetTextureFromVRAMTGA(b, 455);
    primsSetTextureWrap(b, 1, 1);
    const float x0 = float(x), x1 = float(x + width), y0 = float(y * 2), y1 = float((y + height) * 2);
    const float positions[12] = {x0, y0, 1.0f, x1, y0, 1.0f, x0, y1, 1.0f, x1, y1, 1.0f};
    // One texture repeat covers the box whatever its size. With s.u = 30.7 and w = 307, u runs
    // from 0.9 to 1.9, which needs the wrap mode set above.
    const float uvs[8] = {u0, v0, u0 + 1, v0, u0, v0 + 1, u0 + 1, v0 + 1};
    primsAddStripCopyTextured(b, 4, positions, uvs, &half, 0);
    primsClose(b);
  }
  if (edgeHeight > 0 || edgeWidth > 0) {
    // Top and bottom run edgeWidth further to fill the right-hand corners, as the right edge lies
    // outside the box.
    pauseDrawRect(x, y, width + edgeWidth, edgeHeight, edge);
    pauseDrawRect(x, y + height, width + edgeWidth, edgeHeight, edge);
    pauseDrawRect(x, y, edgeWidth, height, edge);
    pauseDrawRect(x + width, y, edgeWidth, height, edge);
  }
}

// ---------------------------------------------------------------- the bookkeeping

void pauseBegin() {
  gPauseState |= PAUSE_PAUSED;
  // A second pauseBegin without pauseEnd between them would save the 0 set below and keep the HUD
  // hidden.
  gPause.savedHudVisible = gHudVisible;
  gHudVisible = 0;
  currentVolumes(&gPause.working);
  gCameraBorderTarget = 150;
  gCameraBorderSnap = 1;
  gPause.soundtrack = gPause.rememberedSoundtrack = gSndSoundtracks ? gSndSoundtracks->current_soundtrack : 0;
}

void pauseEnd() {
  gHudVisible = gPause.savedHudVisible;
  gPauseState &= ~PAUSE_PAUSED;
  gCameraBorderTarget = 0;
  gCameraBorderSnap = 1;
  currentVolumes(&gPause.working);
  ini_write_sound_settings();
  // No soundtracks are offered here: the list is empty, so a choice is always an empty one.
  const int32_t count = gSndSoundtracks ? gSndSoundtracks->count : 0;
  if (gPause.soundtrack < 0 || gPause.soundtrack >= count) {
    plat_debug_printf("user selected empty soundtrack, reverting to remembered one\n");
    gPause.soundtrack = gPause.rememberedSoundtrack;
    if (gSndSoundtracks) gSndSoundtracks->current_soundtrack = gPause.rememberedSoundtrack;
  }
}

// ---------------------------------------------------------------- the menu stack

void pauseSetMenu(const PAUSE_MENU* menu) {
  setCount(menu->count);
  gPause.items = menu->items;
  gPause.x = menu->x;
  // Whole units: 24 * 0.64 = 15.36 gives rows 15 apart.
  gPause.lineHeight = int32_t(float(menu->lineSpacing) * 0.64f);
  gPause.cursor = 0;
  gPause.title = int16_t(menu->title);
  gPause.selectedColour = kWhite;
  gPause.otherColour = kGrey;
}

void pausePushMenu(const PAUSE_MENU* menu) {
  if (gPause.depth >= 4) halt("Pause menu nested too deep");
  // The rows below it belong to the old menu: the row loop stops for this frame.
  gPause.menuChanged = true;
  // Kept before pauseSetMenu sets the cursor to 0, so popping can return to this row: leaving the
  // quit menu puts the cursor back on row 5.
  if (gPause.depth > 0) gPause.stack[gPause.depth - 1].cursor = gPause.cursor;
  gPause.stack[gPause.depth] = MenuLevel{menu, 0};
  ++gPause.depth;
  pauseSetMenu(menu);
}

void pausePopMenu() {
  if (gPause.depth < 2) halt("Cant backup menu");
  --gPause.depth;
  const MenuLevel& below = gPause.stack[gPause.depth - 1];
  pauseSetMenu(below.menu);
  // Has to follow pauseSetMenu, which zeroes the cursor.
  gPause.cursor = below.cursor;
  gPause.menuChanged = true;
}

int32_t pauseMenuDepth() { return gPause.depth; }
const PAUSE_MENU* pauseCurrentMenu() { return gPause.depth > 0 ? gPause.stack[gPause.depth - 1].menu : nullptr; }
int32_t pauseCursor() { return gPause.cursor; }
int32_t pausePanelState() { return gPause.panelState; }

// ---------------------------------------------------------------- the start-point register

void pauseRegisterStartPoint(int32_t room, const xmathVector* position, const char* name) {
  // A script that registers a fifth goes on without it.
  if (gPause.startPointCount >= PAUSE_START_POINTS) {
    plat_debug_printf("Too many start points\n");
    return;
  }
  PAUSE_START_POINT& p = gPause.startPoints[gPause.startPointCount++];
  p.room = room;
  p.position = position ? *position : xmathVector{};
  p.name = name;
}

void pauseResetStartPoints() {
  gPause.startPointCount = 0;
  gPause.startPointCursor = 0;
}
int32_t pauseStartPointCount() { return gPause.startPointCount; }
const PAUSE_START_POINT* pauseStartPoint(int32_t index) {
  return index >= 0 && index < gPause.startPointCount ? &gPause.startPoints[index] : nullptr;
}

// The level start: no start points, no menus, the panel shut.
void pauseReset() {
  pauseResetStartPoints();
  gPause.depth = 0;
  gPause.items = nullptr;
  gPause.panelState = PANEL_OPENING;
  gPause.fade = gPause.scale = 0;
  gPause.slide = -512;
}

// Command 75: a start point at an object, named by a text of the table.
void pauseAddObjectiveMarker(const xmathVector* position, int32_t roomId, int32_t text) {
  pauseRegisterStartPoint(roomId, position, gTextTable && text >= 0 && text < TEXT_UI_COUNT ? gTextTable[text] : nullptr);
}

// Command 124: a message shown near an object: radius, text id, an unused word and seconds.
void pauseAddMapMarker(const xmathVector* position, int32_t roomId, const int32_t values[4]) {
  const float at[3] = {position->x, position->y, position->z};
  textAddPositionalMessage(int16_t(roomId), at, float(values[0]), uiText(values[1]), values[2], float(values[3]));
}

// ---------------------------------------------------------------- the pause screen

namespace {
void printCentred(const char* text, int32_t y) { PrintXCentred(text, y, 0, nullptr); }

void drawObjectivesPage() {
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.75f, 0.75f);
  PrintSetColour(opaque(kWhite));
  MISSION_OBJECTIVE_ROW rows[MISSION_OBJECTIVE_ROWS];
  const int32_t count = std::clamp(Mission_GetStartPointObjectives(rows, MISSION_OBJECTIVE_ROWS), 0,
                                   MISSION_OBJECTIVE_ROWS);
  int32_t lines = 0;
  for (int32_t i = 0; i < count; ++i) lines += PrintCountWrappedLines(rows[i].text ? rows[i].text : "", 0, 450);
  const int32_t h = int32_t(float(15 * (lines + 6)) * gPause.scale);
  const int32_t top = 112 - h / 2;
  pauseDrawBox(22, top, kDepth, 469, h, rgba(24, 24, 56, 56), 0, 0, 0);
  if (gPause.scale > 0) {
    const uint32_t edge = rgba(6, 6, 16, 48);
    pauseDrawRect(22, top, 471, 2, edge);
    pauseDrawRect(22, top + h, 471, 2, edge);
    pauseDrawRect(22 + 469, top, 2, h, edge);
    pauseDrawRect(22, top, 2, h, edge);
  }
  int32_t y = 132 - h / 2;
  const int32_t step = PrintGetLineHeight();
  const bool sliding = gPause.panelState == PANEL_CLOSING;
  auto line = [&](const char* text) {
    if (sliding) PrintX(text, PrintGetCentredX(text) + int32_t(gPause.slide), y, 0, nullptr);
    else printCentred(text, y);
    y += step;
  };
  if (count == 0) {
    line(uiText(TEXT_NO_OBJECTIVES));
    return;
  }
  line(uiText(TEXT_OBJECTIVES_HEADING));
  const char* title = (gGameFlags & GAME_FLAG_CHALLENGE) ? Mission_GetTitleText() : Mission_GetObjectiveText(0);
  line(title ? title : "");
  for (int32_t i = 0; i < count; ++i) {
    PrintSetColour(opaque(rows[i].completed ? 0x404040 : 0x808080));
    const char* text = rows[i].text ? rows[i].text : "";
    const int32_t x = sliding ? 31 + int32_t(gPause.slide) : 31;
    PrintXWrapped(text, x, y, step, nullptr, 450);
    y += step * std::max(1, PrintCountWrappedLines(text, 0, 450));
    // The list ends with the first objective not completed, so later ones stay unseen although the
    // box's height counts them.
    if (!rows[i].completed) break;
  }
}

bool english() { return textGetLanguage() == 0; }
bool spanish() { return textGetLanguage() == 2; }

// The texts print with the depth state the last block left, which after the level's own pass
// tests against its depth: the panel and its texts are drawn with the depth test off.
void depthTestOff() {
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
  primsSetZWriteEnable(b, 0);
  primsClose(b);
}

void drawPanel() {
  const float s = 900.0f * gTimeScale * gRealFrameTime;
  depthTestOff();
  if (gPause.panelState == PANEL_OPENING) {
    if (gPause.fade < 255.0f) {
      gPause.fade += s;
      gPause.slide += 2 * s;
      gPause.scale = std::min(1.0f, gPause.scale + s / 280.0f);
    } else {
      gPause.panelState = PANEL_OPEN;
    }
  } else if (gPause.panelState == PANEL_CLOSING) {
    strikeListReset();
    if (gPause.fade > 0.0f) {
      gPause.fade -= s;
      gPause.slide -= 2 * s;
      gPause.scale = std::max(0.0f, gPause.scale - s / 280.0f);
    }
    // fade stays at or below 0 until the handler is popped, so the PAUSE_PAUSED test keeps
    // pauseEnd to one call.
    if (gPause.fade <= 0.0f && (gPauseState & PAUSE_PAUSED)) {
      pauseEnd();
      // The press that closed the pause does not reach the game.
      inputLatchMenuButtons(&gPad);
    }
  }
  if (!std::isfinite(gPause.scale)) gPause.scale = 0;

  // The screen dims with the panel.
  const uint32_t dim = rgba(0, 0, 0, int32_t(48.0f * gPause.scale));
  add_prim_2d_quad_gouraud(nullptr, 0, 0, kDepth + 100, 512, gScreenHeight, dim, dim, dim, dim, 3);

  const int32_t count = itemCount();
  const bool cheatsMenu = menuIs(gPauseCheatsMenu), soundMenu = menuIs(gPauseSoundMenu);
  const int32_t width = cheatsMenu && spanish() ? 384 : soundMenu ? 450 : 307;
  const int32_t x = int32_t(float(512 - width) * 0.5f);
  if (gPauseState & PAUSE_PANEL) {
    // At full scale in English the main menu gets (6 + 1) * 15 + 100 = 205, centred on 112; other
    // languages get nine tenths of that, 184. The two-row menus get 45 + 73.6, cut to 118. A
    // hidden cheats row still counts.
    int32_t h = (count + 1) * 15;
    if (gPause.depth == 1)
      h = english() ? int32_t(float(h + 100) * gPause.scale) : int32_t(float(h + 100) * gPause.scale * 0.9f);
    else
      h = int32_t((float(h) + 73.6f) * gPause.scale);
    const int32_t top = 112 - h / 2;
    pauseDrawBox(x, top, kDepth, width, h, rgba(48, 48, 80, 80), 0, 0, 0);
    if (gPause.scale > 0.1f) {
      PrintSetFont(PRINT_FONT_MAIN);
      PrintSetScale(gPause.scale, gPause.scale);
      PrintSetColour(opaque(kWhite));
      if (gPause.depth > 1) printCentred(uiText(TEXT_PAUSED), top + 10);
      const uint32_t edge = rgba(6, 6, 16, 48);
      pauseDrawRect(x, top, width + 2, 2, edge);
      pauseDrawRect(x, top + h, width + 2, 2, edge);
      pauseDrawRect(x + width, top, 2, h, edge);
      pauseDrawRect(x, top, 2, h, edge);
      if (gPause.depth == 1) {
        if (english() && gRegionUS) {
          FE_DrawLogo(nullptr, 256.0f, float((top + 84) * 2), textGetLogoSprite(), rgba(127, 127, 127, 127),
                      gPause.scale);
          printCentred(uiText(TEXT_PAUSED), top + 54);
        } else {
          printCentred(uiText(TEXT_PAUSED), top + 28);
        }
      }
    }
  }

  const bool quitMenu = menuIs(gPauseQuitMenu);
  int32_t y = 88;
  if (gPauseState & PAUSE_PANEL) {
    y = quitMenu ? 118 : 98;
    if (quitMenu && panelOpen()) {
      PrintSetFont(PRINT_FONT_MAIN);
      PrintSetScale(0.75f, 0.75f);
      PrintSetColour(opaque(gPause.otherColour));
      printCentred(uiText(gPause.title), 100);
    }
  }

  // Cleared here so that after the loop it tells of a push or pop made by this frame's callbacks.
  gPause.menuChanged = false;
  // Callbacks run even while the panel is hidden, as the views are drawn from them and read Back
  // there. count belongs to the menu at the start of the loop, so a push or pop has to end it.
  for (int32_t row = 0; row < count && gPause.items; ++row) {
    if (cheatsRowHidden(row)) continue;
    const PAUSE_MENU_ITEM& item = gPause.items[row];
    const bool selected = row == gPause.cursor;
    PrintSetFont(PRINT_FONT_MAIN);
    PrintSetScale(0.84f, 0.84f);
    PrintSetColour(opaque(selected ? gPause.selectedColour : gPause.otherColour));
    if (gPauseState & PAUSE_PANEL) {
      char text[160];
      const char* label = uiText(int32_t(item.text));
      if (selected && (row != 5 || item.text == 10)) std::snprintf(text, sizeof text, "- %s -", label);
      else std::snprintf(text, sizeof text, "%s", label);
      if (soundMenu) {
        PrintX(text, 266 - width / 2, y, 0, nullptr);
        const int32_t values[3] = {gPause.working.sfx, gPause.working.music, gPause.working.movie};
        char value[16];
        std::snprintf(value, sizeof value, "%03d", values[std::min(row, 2)]);
        const int32_t vx = width / 2 + 196;
        PrintX(value, vx, y, 0, nullptr);
        if (selected) {
          PrintX("<", vx - PrintGetStringWidth("<"), y, 0, nullptr);
          PrintX(">", width / 2 + 242, y, 0, nullptr);
        }
      } else {
        const int32_t centred = PrintGetCentredX(text);
        int32_t rx = centred;
        if (!panelOpen()) {
          const int32_t slide = int32_t(gPause.slide);
          // Even rows come in from the left, odd ones from the right. The limits stop an
          // overshoot: with s = 30 slide ends at 28, yet both stay centred.
          rx = row % 2 == 0 ? std::min(centred + slide, centred) : std::max(centred - slide, centred);
        }
        PrintX(text, rx, y, 0, nullptr);
      }
    }
    PrintSetScale(0.84f, 0.84f);
    PrintSetColour(opaque(kWhite));
    if (item.callback) item.callback(y, selected);
    if (gPause.menuChanged) break;
    y += gPause.lineHeight;
  }

  // The cursor, once the panel is open and shows the menu.
  if (panelOpen() && (gPauseState & PAUSE_PANEL) && inspectorClosed() && gPause.items && !gPause.menuChanged) {
    const int32_t n = itemCount();
    int32_t move = newly(kDown) ? 1 : newly(kUp) ? -1 : 0;
    if (move && n > 0) {
      int32_t c = gPause.cursor;
      for (int32_t i = 0; i < n; ++i) {
        // Adding n keeps the remainder from going negative: up from row 0 gives (0 - 1 + 6) % 6 =
        // 5. The loop steps on past a hidden row, from 3 to 5 when cheats are locked, and is
        // bounded by n.
        c = (c + move + n) % n;
        if (!cheatsRowHidden(c)) break;
      }
      gPause.cursor = int16_t(c);
      FE_MAIN_PlaySound(FE_SOUND_CURSOR);
      gSfxVolume = gPause.working.sfx;
    }
  }

  hudDraw();
  FE_MAIN_UpdateDirectionTimers();
}

void pauseEnter(int32_t resumed) {
  ASSERT(!resumed, "Can't pause/unpause pause screen!");
  gPause.savedTimeScale = gTimeScale;
  // The panel's speed is multiplied by gTimeScale, so a slowed game would slow the menu too;
  // pauseLeave puts the saved scale back.
  gTimeScale = 1.0f;
  gSubtitleActive = 0;
  pauseFreezeHardware();
  // Played after the freeze, since sndsys_pause_all would otherwise catch this sound as well.
  FE_MAIN_PlaySound(FE_SOUND_SELECT);
  inputSetMenuMode();
  gGamePaused = 1;
  pauseBegin();
  gPause.panelState = PANEL_OPENING;
  gPause.fade = 0;
  gPause.scale = 0;
  gPause.slide = -512;
  gPause.step = 15;
  gPause.frames = 0;
  gPause.selectedColour = kWhite;
  gPause.otherColour = kGrey;
  gPause.cursor = 0;
  // The main menu is put at the bottom directly, not pushed, so a depth left from before does not
  // matter.
  gPause.depth = 1;
  gPause.stack[0] = MenuLevel{&gPauseMainMenu, 0};
  gPauseState = (gPauseState & ~(0x1u | 0x10u | 0x20u | 0x40u | 0x200u)) | PAUSE_PANEL;
  pauseSetMenu(&gPauseMainMenu);
}

void pauseUpdate() {
  ++gPause.frames;
  rumbleOff();
  if (!(gPauseState & PAUSE_PAUSED)) {
    // pauseEnd has cleared the flag during drawing. The handler is popped first and
    // gModalLeaveLevel called after it, so the level is not left with the pause still on the
    // stack.
    mainPopHandler();
    if ((gGameFlags & GAME_FLAG_LEAVE_LEVEL) && gModalLeaveLevel) gModalLeaveLevel();
    return;
  }
  if (gModalRefreshVisibility) gModalRefreshVisibility();
}

void pauseDraw() {
  effectsDrawSensesAwareness(gCurrentCamera);
  bulletImpactDraw();
  WepControl_DrawAll();
  gobjRenderAll();
  effectsDrawGroundMarkers();
  if (gTaskCountdownActive) taskDrawCountdownTimer();
  // The row callbacks run inside this call, so menu answers are taken while drawing and
  // pauseUpdate sees their result afterwards.
  drawPanel();
  glassDrawFencePieces();
  forceFieldUpdateAll();
  swipeTrailDrawAll(gCurrentCamera);
  levelObjectUpdateVisualEffects();
  gunDrawLaserSights();
  weather_update();
  gunshipDrawTargetMarker();
}

void pauseLeave(int32_t covered) {
  // Another handler may not cover the pause: the lines below would unfreeze the hardware and
  // restore the time scale with the menu still up.
  ASSERT(!covered, "Can't pause/unpause pause screen!");
  gPauseState &= ~PAUSE_STRIKES;
  pauseUnfreezeHardware();
  gGamePaused = 0;
  gTimeScale = gPause.savedTimeScale;
}
}  // namespace

MAIN_HANDLER gPauseMenu1Handler = {MAIN_HANDLER_FREEZE_WORLD | MAIN_HANDLER_TIMED_DESTROY, pauseEnter, nullptr,
                                   pauseUpdate, pauseDraw, pauseLeave};
