// The game-over screen: pushed when the hero has died or the mission has failed, it asks
// whether to restart the level. Yes restarts it, No leaves it, and start resumes in place.
#include <cstdint>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/soldierFight.h"
#include "camera/camera.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "frontend/fe_main.h"
#include "frontend/hud.h"
#include "frontend/modal.h"
#include "frontend/pause.h"
#include "frontend/savegame.h"
#include "frontend/savequestion.h"
#include "level/levelobj.h"
#include "psys/effects.h"
#include "psys/gobj.h"
#include "render/Print.h"
#include "render/text.h"
#include "render/textids.h"
#include "render/world.h"
#include "sound/binkmusic.h"
#include "sound/music.h"
#include "sound/snddrv.h"
#include "sound/sndsys.h"

namespace {
// Runs a yes/no question as a game handler of its own, with the game paused beneath it. Entering
// stops the Bink music, freezes the hardware and opens the question; each update polls it until it
// reports an answer, and drawing repaints the HUD and objects before the box. Every way out calls
// mainPopHandler, and the leave callback lifts the freeze and the paused state. gQuestion is the
// state these callbacks share.
SAVEGAME_QUESTION gQuestion;

constexpr int32_t kRows = 6 * 15;  // the main menu's rows

uint32_t rgba(int32_t r, int32_t g, int32_t b, int32_t a) { return modalRgba(r, g, b, a); }
bool newly(uint64_t mask) { return modalNewlyPressed(mask); }
const char* uiText(int32_t id) { return modalText(id); }

// The hero back on his feet in his definition's first state.
void reviveHero() {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!hero) return;
  aiReviveCharacter(hero);
  // Each link is tested because a hero without AI or a default state is still revived, just not
  // put into a new control state.
  if (hero->ai && hero->ai->stateDef && hero->ai->stateDef->defaultState)
    controlStateSet(hero, hero->ai->stateDef->defaultState, 0);
}

void gameOverEnter(int32_t resumed) {
  ASSERT(!resumed, "Can't pause/unpause pause screen!");
  BinkMusic_Stop();
  if (gStartPoint == 0) {
    snddrv_reset_speech_guard();
    snddrv_set_paused(false);
  }
  gGamePaused = 1;
  pauseBegin();
  gCameraBorderTarget = 84;
  gCameraBorderSnap = 1;
  pauseFreezeHardwareLeaveAudio();
  musicEmptyHook();
  inputSetMenuMode();
  pauseSetMenu(&gPauseMainMenu);
  SAVEGAME_QUESTION_Open(&gQuestion, 0.8f, rgba(127, 127, 127, 127), rgba(32, 32, 32, 127), 1);
}

void gameOverUpdate() {
  if (SAVEGAME_QUESTION_Update(&gQuestion)) {
    if (SAVEGAME_QUESTION_Choice(&gQuestion)) {
      FE_MAIN_PlaySound(FE_SOUND_SELECT);
      pauseEnd();
      reviveHero();
      // The restart hook runs before the record is applied, so the saved progress has the last
      // word over what the restart sets up.
      if (gModalRestartLevel) gModalRestartLevel();
      SAVE_ApplyProgress(&gSaveRecord);
      mainPopHandler();
    } else {
      sndsys_stop_all();
      gGameFlags |= GAME_FLAG_LEAVE_LEVEL;
      mainPopHandler();
      if (gModalLeaveLevel) gModalLeaveLevel();
    }
    // An answer ends the update here, so a start press in the same frame cannot pop the handler a
    // second time.
    return;
  }
  const bool held = gPlayerLevelObject && (gPlayerLevelObject->typeFlags & 0x80);
  // Resuming is refused while bit 0x80 is set in the hero's typeFlags; without a hero nothing
  // holds it back.
  if (newly(0x4 | 0x8000) && !held) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    pauseEnd();
    reviveHero();
    musicApplyVolume(gMusicLevel);
    mainPopHandler();
  }
}

void gameOverDraw() {
  if (gHudSwitch) hudDraw();
  effectsDrawGroundMarkers();
  gobjRenderAll();
  const int32_t H = gScreenHeight;
  // With kRows at 90, 2 * kRows + 40 is 220 and the screen height cancels out: for H 448 this is
  // (334 - 114) / 2 = 110.
  const int32_t height = ((2 * kRows + 40 + H) / 2 - (H - 2 * kRows - 40) / 2) / 2;
  pauseDrawBox(56, 112 - kRows / 2, 50200, 400, height, rgba(24, 24, 56, 56), rgba(6, 6, 16, 48), 1, 2);
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(1.5f, 1.5f);
  PrintSetColour(rgba(64, 64, 64, 128));
  PrintXCentred(uiText(TEXT_GAME_OVER), 130 - kRows / 2, 0, nullptr);
  PrintSetScale(0.75f, 0.75f);
  PrintXCentred(uiText(TEXT_RESTART_LEVEL), 161 - kRows / 2, 0, nullptr);
  SAVEGAME_QUESTION_Draw(&gQuestion, 256.0f, float(181 - kRows / 2), nullptr);
}

void gameOverLeave(int32_t covered) {
  ASSERT(!covered, "Can't pause/unpause pause screen!");
  pauseUnfreezeHardware();
  gGamePaused = 0;
  // Clears just the paused bit, so the other bits of gPauseState survive.
  gPauseState &= ~PAUSE_PAUSED;
  hudModelsStopAll();
}
}  // namespace

MAIN_HANDLER gPauseMenu2Handler = {MAIN_HANDLER_FREEZE_WORLD | MAIN_HANDLER_TIMED_DESTROY, gameOverEnter, nullptr,
                                   gameOverUpdate, gameOverDraw, gameOverLeave};

// Whether a game-over is already pending, which would keep the game's overlay checks from pushing
// the game-over screen again: the screen freezes the game while it is up and nothing else defers
// it, so none is ever pending.
uint32_t gGameOverPending = 0;
