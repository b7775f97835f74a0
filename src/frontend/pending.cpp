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

// placeholders until the option, memory, gallery, credits and PC option screens land: each
// screen gets its title, flags and menu type; the options hub also its five captions, without
// handlers.
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
namespace {
void placeholderScreen(FE_SCREEN* screen, int32_t title, uint32_t flags, int32_t type) {
  FE_SCREEN_SetTitle(screen, title);
  FE_SCREEN_SetFlags(screen, flags);
  FE_MENU_SetType(FE_SCREEN_GetMenu(screen), type);
}
FE_MENU_OPTION gHubPlaceholderRows[5] = {
    {71, nullptr, nullptr, 0, 0, 0x103}, {79, nullptr, nullptr, 0, 0, 0x103}, {72, nullptr, nullptr, 0, 0, 0x103},
    {75, nullptr, nullptr, 0, 0, 0x103}, {73, nullptr, nullptr, 0, 0, 0x103}};
}  // namespace
void init_fe_game_options_screen(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 71, 0x27, FE_MENU_LIST); }
void FE_OPTINOS_init(FE_SCREEN* s) {
  PENDING_CALL();
  placeholderScreen(s, 68, 7, FE_MENU_CAROUSEL);
  FE_MENU_Setup(FE_SCREEN_GetMenu(s), gHubPlaceholderRows, 5);
}
void FE_MOVIEGALLERY_init(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 77, 7, FE_MENU_NONE); }
void init_fe_bonus_screen(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 70, 7, FE_MENU_CAROUSEL); }
void FE_CONTROLLER_init(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 72, 7, FE_MENU_LIST); }
void FE_JUKEBOX_init(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 174, 7, FE_MENU_WHEEL); }
void FE_GALLERYMENU_init(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 175, 5, FE_MENU_CAROUSEL); }
void FE_WARDROBE_init(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 176, 7, FE_MENU_NONE); }
void FE_DOSSIER_init(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 177, 7, FE_MENU_NONE); }
void FE_CHALLENGE_init(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 178, 7, FE_MENU_NONE); }
void FE_PRODUCTIONART_init(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 76, 5, FE_MENU_NONE); }
void init_fe_keyboard_controls_screen(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 123, 7, FE_MENU_LIST); }
void init_fe_custom_controls_screen(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 131, 7, FE_MENU_LIST); }
void init_fe_mouse_controls_screen(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 124, 7, FE_MENU_LIST); }
void init_fe_camera_setup_screen(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 146, 7, FE_MENU_LIST); }
// placeholders until the dossier screen lands: its device picture
void FE_QUILLAX_LoadImage() { PENDING_CALL(); }
void FE_QUILLAX_ReleaseImage() { PENDING_CALL(); }
