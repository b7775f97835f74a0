// The hint box of the first mission: gameplay asks for a hint by text id, the game's draw step
// pushes this handler, which freezes the game, fades in a framed panel with the wrapped hint and
// two key captions, waits for a key and fades out again.
#include <cstdio>

#include "ai/ai.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_main.h"
#include "frontend/hud.h"
#include "frontend/modal.h"
#include "frontend/pause.h"
#include "level/levelobj.h"
#include "level/ffield.h"
#include "level/guns.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "psys/gobj.h"
#include "psys/weather.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/text.h"
#include "render/textids.h"
#include "render/xbprim.h"

namespace {

enum BoxState : int32_t { BOX_FADING_IN = 0, BOX_FADING_OUT = 1, BOX_OPEN = 2 };
constexpr int32_t kFadeSteps = 16;
constexpr int32_t kFillStep[4] = {3, 3, 7, 7};
constexpr int32_t kEdgeStep[4] = {1, 1, 2, 6};
constexpr uint64_t kAccept = 0x4000000u | 0x8000u;
constexpr uint64_t kBack = 0x8000000u | 0x2000u;
constexpr uint32_t kMissionHintsHeld = 1u << 17;  // a mission script holds the hints back

struct Box {
  int32_t state = BOX_FADING_IN;
  int32_t fade = 0;
  int32_t fill[4] = {};
  int32_t edge[4] = {};
  int32_t text = 0;
};
Box gBox;

uint32_t rgba(int32_t r, int32_t g, int32_t b, int32_t a) { return modalRgba(r, g, b, a); }
bool newlyPressed(uint64_t mask) { return modalNewlyPressed(mask); }
int32_t missionNumber() { return int32_t(gMission & 0xFFFF); }
const char* uiText(int32_t id) { return modalText(id); }
bool german() { return textGetLanguage() == 3; }

void step(int32_t direction) {
  gBox.fade += direction;
  for (int i = 0; i < 4; ++i) {
    gBox.fill[i] += direction * kFillStep[i];
    gBox.edge[i] += direction * kEdgeStep[i];
  }
}

void boxEnter(int32_t) {
  if (!gMission1HintsEnabled) return;
  gGamePaused = 1;
  inputSetMenuMode();
  pauseFreezeHardware();
  gBox.state = BOX_FADING_IN;
  gBox.fade = 0;
  for (int i = 0; i < 4; ++i) gBox.fill[i] = gBox.edge[i] = 0;
}

void boxUpdate() {
  if (gBox.state == BOX_OPEN) {
    if (newlyPressed(kAccept)) {
      FE_MAIN_PlaySound(FE_SOUND_BACK);
      gBox.state = BOX_FADING_OUT;
    } else if (newlyPressed(kBack)) {
      FE_MAIN_PlaySound(FE_SOUND_BACK);
      gBox.state = BOX_FADING_OUT;
      gMission1HintsEnabled = 0;  // no more hints until the next mission load enables them
    }
  }
  if (gModalRefreshVisibility) gModalRefreshVisibility();
}

void printAt(const char* text, int32_t x, int32_t y) { PrintX(text, x, y, 0, nullptr); }

void drawPanel(int32_t textId) {
  if (missionNumber() != 1) {
    gMission1HintsEnabled = 0;
    return;
  }
  // The level's first frame is not lit yet: cover it.
  if (gWorldTime < 0.1f) add_prim_2d_quad_gouraud(nullptr, 0, 0, 50000, 512, 448, 0, 0, 0, 0, 0);
  if (gGameFlags & GAME_FLAG_MISSION_FAILED) return;

  const uint32_t textColour = rgba(gBox.fill[2], gBox.fill[2], gBox.fill[2], gBox.fill[2]);
  const char* text = uiText(textId);
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.74f, 0.84f);
  PrintSetColour(textColour);
  const int32_t lines = PrintCountWrappedLines(text, 12, 409);
  const int32_t h = 12 * lines + 45;
  const int32_t top = 112 - h / 2;

  const uint32_t fill = rgba(gBox.fill[0], gBox.fill[1], gBox.fill[2], gBox.fill[3]);
  const uint32_t edge = rgba(gBox.edge[0], gBox.edge[1], gBox.edge[2], gBox.edge[3]);
  pauseDrawBox(52, top, 50200, 409, h, fill, 0, 0, 0);
  pauseDrawRect(52, top, 411, 2, edge);
  pauseDrawRect(52, top + h, 411, 2, edge);
  pauseDrawRect(461, top, 2, h, edge);
  pauseDrawRect(52, top, 2, h, edge);

  PrintXWrappedCentred(text, 120 - h / 2, 12, nullptr, 368);

  // The captions: the continue key on the right, the key that switches the hints off on the left.
  const int32_t y = top + h - 12;
  const uint32_t keyColour = rgba(0, 0, 216, 128);
  char caption[128];
  PrintSetScale(0.64f, 0.74f);
  const char* enter = pc_get_key_name(28);
  const int32_t enterWidth = PrintGetStringWidth(enter);
  PrintSetColour(keyColour);
  printAt(enter, 453 - enterWidth, y);
  std::snprintf(caption, sizeof caption, german() ? "%s:" : "%s", uiText(TEXT_CONTINUE));
  PrintSetColour(textColour);
  printAt(caption, 445 - enterWidth - PrintGetStringWidth(caption), y);

  std::snprintf(caption, sizeof caption, german() ? "%s:" : "%s", pc_get_key_name(1));
  const int32_t escapeWidth = PrintGetStringWidth(caption);
  PrintSetColour(keyColour);
  printAt(caption, 60, y);
  PrintSetColour(textColour);
  printAt(uiText(TEXT_DISABLE_HELP), 68 + escapeWidth, y);
}

void boxDraw() {
  if (gBox.state == BOX_FADING_IN) {
    if (gBox.fade < kFadeSteps) step(1);
    if (gBox.fade >= kFadeSteps) gBox.state = BOX_OPEN;
  } else if (gBox.state == BOX_FADING_OUT) {
    if (gBox.fade > 0) step(-1);
    if (gBox.fade < 1) {
      gBox.state = BOX_OPEN;
      gDialogueBoxRequest = 0;
      gGamePaused = 0;
      mainPopHandler();
    }
  }
  if (gMission1HintsEnabled) drawPanel(gBox.text);

  // The HUD and the overlays the frozen world still needs.
  if (gHudSwitch) hudDraw();
  bulletImpactDraw();
  WepControl_DrawAll();
  gobjRenderAll();
  effectsDrawGroundMarkers();
  if (gTaskCountdownActive) taskDrawCountdownTimer();
  forceFieldUpdateAll();
  swipeTrailDrawAll(gCurrentCamera);
  levelObjectUpdateVisualEffects();
  gunDrawLaserSights();
  weather_update();
}

void boxLeave(int32_t) {
  gGamePaused = 0;
  pauseUnfreezeHardware();
}

}  // namespace

uint32_t gDialogueBoxRequest = 0;
// Hints may be shown: on at start, off after back in the box until the next mission load.
uint32_t gMission1HintsEnabled = 1;

MAIN_HANDLER gDialogueBoxHandler = {MAIN_HANDLER_FREEZE_WORLD | MAIN_HANDLER_TIMED_DESTROY, boxEnter, nullptr,
                                    boxUpdate, boxDraw, boxLeave};

void dialogueBoxShow(int32_t textId) {
  if (!gInfoDialogs || missionNumber() != 1 || (gGameFlags & GAME_FLAG_CHALLENGE) || !gMission1HintsEnabled ||
      (gGameFlags & GAME_FLAG_MISSION_FAILED))
    return;
  gBox.text = textId;  // a later request in the same frame replaces an earlier one
  if (!(gMission & kMissionHintsHeld)) gDialogueBoxRequest = 1;
}

int32_t dialogueBoxPendingText() { return gBox.text; }

// The one-time hints already shown, a bit each: every caller tests and sets its own bit; the
// level initialisation clears them for a level the mission loader starts, a save restores them.
uint32_t gInfoDialogsShown = 0;
