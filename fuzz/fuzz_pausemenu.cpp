// Drives the pause screen, the game-over screen and the hint box for 600 frames on the trace
// device with the pad words read from the bytes (tools/lib/pauseinput.h): each frame the word is
// the pad's buttons, and once the game is back on top its top bits open the next screen. The
// screens' own update and draw run as the main loop runs them. Nothing may hang or fail a check,
// and while the pause is up its menus stay between one and four deep.
#include <cstdlib>
#include <vector>

#include "ai/ai.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "demoset.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/hud.h"
#include "frontend/pause.h"
#include "host/d3d8host.h"
#include "level/levelobj.h"
#include "particleview.h"
#include "pauseinput.h"
#include "pc/pcrend.h"
#include "psys/gobj.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/text.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"

namespace {
constexpr int kFrames = 600;

bool gStarted = false;
MAIN_HANDLER gBase = {0, nullptr, nullptr, nullptr, nullptr, nullptr};

[[noreturn]] void unlisted(const char*) { std::abort(); }
[[noreturn]] void halted() { std::abort(); }

void start() {
  if (gStarted) return;
  gStarted = true;
  plat_set_fatal_hook(unlisted);
  plat_set_halt_hook(halted);
  if (!toollib::startTraceDevice()) std::abort();
  const std::vector<toollib::DemoBundle> set = toollib::demoSpriteSet();
  vramtexUseSet(vramtexParse(set[0].bytes.data(), set[0].bytes.size(), 4096));
  PrintInit(117);
  textSelectLanguage(0);
  gRenderList = 0;
  gOtherRenderList = 1;
  worldBeginFrame();
}

void nextPass() {
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  worldSubmitFrame(0);
  worldBeginFrame();
  worldReapDestroyed();
  ++gLoopPassCount;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  if (size < 4) return 0;
  SCENE_OBJECT heroObject;
  AI_DATA heroAi;
  LEVEL_OBJECT hero;
  hero.sceneObject = &heroObject;
  hero.ai = &heroAi;
  hero.health = hero.maxHealth = 100.0f;
  gPlayerLevelObject = &hero;
  gLevelObjectList = nullptr;
  gCurrentCamera = nullptr;
  gGameFlags = 0;
  gMission = 1;
  gInfoDialogs = 1;
  gMission1HintsEnabled = 1;
  gPauseState = 0;
  gTimeScale = 1.0f;
  gRealFrameTime = 1.0f / 60.0f;
  gFrameTime = 0.0f;
  gWorldTime = 1.0f;
  gPadHeld = gPadPrev = 0;
  gobjInit();
  hudInit();
  pauseReset();
  mainResetHandlers();
  mainPushHandler(&gBase);
  for (int f = 0; f < kFrames; ++f) {
    const uint32_t word = toollib::readPauseInput(data, size, size_t(f));
    gPadPrev = gPadHeld;
    gPadHeld = word & toollib::PAUSE_INPUT_BUTTONS;
    if (mainCurrentHandler() == &gBase) {
      gGameFlags &= ~GAME_FLAG_LEAVE_LEVEL;
      gPauseCheatsUnlocked = (word & toollib::PAUSE_INPUT_CHEATS) ? 1 : 0;
      hero.health = hero.maxHealth;
      if (word & toollib::PAUSE_INPUT_OPEN_PAUSE) {
        mainPushHandler(&gPauseMenu1Handler);
      } else if (word & toollib::PAUSE_INPUT_OPEN_GAME_OVER) {
        hero.health = 0;
        mainPushHandler(&gPauseMenu2Handler);
      } else if (word & toollib::PAUSE_INPUT_OPEN_HINT) {
        gMission1HintsEnabled = 1;
        dialogueBoxShow(383);
        if (gDialogueBoxRequest) mainPushHandler(&gDialogueBoxHandler);
      }
    }
    if (MAIN_HANDLER* h = mainCurrentHandler(); h && h->update) h->update();
    if (MAIN_HANDLER* h = mainCurrentHandler(); h && h->draw) h->draw();
    if (mainCurrentHandler() == &gPauseMenu1Handler && (pauseMenuDepth() < 1 || pauseMenuDepth() > 4)) std::abort();
    if (!mainCurrentHandler()) std::abort();  // the base is never popped
    nextPass();
  }
  // Close whatever is open through its own leave.
  while (mainCurrentHandler() && mainCurrentHandler() != &gBase) mainPopHandler();
  mainResetHandlers();
  gobjKillAll();
  gobjFlushKilled();
  for (SCENE* s = gSceneList; s;) s = worldDestroyScene(s);
  worldReapDestroyed();
  worldReapDestroyed();
  gPlayerLevelObject = nullptr;
  gPauseState = 0;
  gGamePaused = 0;
  gGameFlags = 0;
  gDialogueBoxRequest = 0;
  gTimeScale = 1.0f;
  gPadHeld = gPadPrev = 0;
  return 0;
}
