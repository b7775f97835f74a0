// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include <cstdio>

#include "core/pending.h"
#include "frontend/frontend.h"
#include "core/main.h"

const char* (*gFeLanguageFilePath)(const char* name) = nullptr;
uint32_t gFeStartupWord = 0;
// placeholder until the HUD and the level groups land
#include "frontend/hud.h"
uint32_t gGameOverPending = 0;
uint32_t gInfoDialogsShown = 0;
uint32_t gHudTimedEventActive = 0;

// placeholder until the challenge screen lands: its title, flags and menu type.
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
namespace {
void placeholderScreen(FE_SCREEN* screen, int32_t title, uint32_t flags, int32_t type) {
  FE_SCREEN_SetTitle(screen, title);
  FE_SCREEN_SetFlags(screen, flags);
  FE_MENU_SetType(FE_SCREEN_GetMenu(screen), type);
}
}  // namespace
void FE_CHALLENGE_init(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 178, 7, FE_MENU_NONE); }
// placeholder until the HUD's action-prompt billboard lands
void hudDrawActionPromptBillboard(LEVEL_OBJECT*) { PENDING_CALL(); }
