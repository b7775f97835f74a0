// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include <cstdio>

#include "core/pending.h"
#include "frontend/frontend.h"
#include "core/main.h"

// placeholder until the front end's handler lands: it shows the title screen's picture with one
// line of text over it and plays the front end's music track (40, looped); it builds the screens
// and runs their update (which, with no front-end scene yet, keeps them hidden and still); the
// front door's scene, the screens' drawing and the attract movie come with the handler itself.
#include "core/platform/asyncfile.h"
#include "render/appresource.h"
#include "render/Print.h"
#include "render/primbuff.h"
#include "sound/music.h"
#include "frontend/fe_main.h"
#include <cstring>
const char* (*gFeLanguageFilePath)(const char* name) = nullptr;
const char* const kFePlaceholderLine = "The menus are not built yet: close the window to quit";
namespace {
// The title screen's packed picture, as the start-up's still image loads it.
Texture_Palette* gFeTitlePicture = nullptr;
void FE_MAIN_Enter(int32_t) {
  PENDING_CALL();
  musicInit();
  if (!gFeTitlePicture && gFeLanguageFilePath) {
    gFeTitlePicture = new Texture_Palette;
    gFeTitlePicture->load_resource("fe_title", gFeLanguageFilePath("TITLESCREEN.xpr"));
  }
  std::memset(static_cast<void*>(&gFeState), 0, sizeof gFeState);
  FE_SCREEN_STACK_Init(&gFeState.stack);
  FE_Setup();
  FE_TRANSITION_Init(&gFeState.transition);
  musicPlayTrack(40, 1);
}
void FE_MAIN_Draw() {
  PENDING_CALL();
  // The picture over the whole virtual screen, opaque, drawn at once from the main list.
  if (PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW)) {
    primsSetScreen2DTransform(b, 0.0f, 0.0f);
    primsSetBlend(b, 0);
    primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
    const float positions[12] = {0, 0, 0, 512, 0, 0, 0, 448, 0, 512, 448, 0};
    // The picture's rows are stored bottom row first, as the still image draws them.
    const float uvs[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    const uint32_t white = 0x80808080u;
    const CXBPackedResource* r = gFeTitlePicture ? &gFeTitlePicture->resource : nullptr;
    if (r && r->textures && r->textureCount > 0) {
      primsSetTextureFromPalette(b, gFeTitlePicture);
      primsAddStripCopyTextured(b, 4, positions, uvs, &white, 0);
    } else {
      primsAddStripCopyUntextured(b, 4, positions, &white, 0);
    }
    primsClose(b);
  }
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetColour(128, 128, 128, 128);
  PrintSetScale(1.0f, 1.0f);
  // Print rows are half lines of the virtual screen (the y multiplier is 2): row 200 is line 400.
  PrintXCentred(kFePlaceholderLine, 200, 0, nullptr);
}
void FE_MAIN_Leave(int32_t) {
  PENDING_CALL();
  if (gFeTitlePicture) {
    gFeTitlePicture->release_resource();
    delete gFeTitlePicture;
  }
  gFeTitlePicture = nullptr;
  FE_Shutdown();
  musicShutdown();
  FE_TRANSITION_Free(&gFeState.transition);
}
}  // namespace
MAIN_HANDLER gFrontEndHandler = {0, FE_MAIN_Enter, nullptr, FE_MAIN_Update, FE_MAIN_Draw, FE_MAIN_Leave};
uint32_t gFeLoadingScreenOn = 0;
uint32_t gFeLoadingScreenPrepared = 0;
uint32_t gFeStartupWord = 0;
void FE_PrepareLoadingScreen() { PENDING_CALL(); }
void FE_DrawLoadingScreen() { PENDING_CALL(); }

// placeholder until the title menu lands: its attract countdown.
void FE_MAIN_ResetAttractTimer() { PENDING_CALL(); }

// placeholder until the HUD, the message box, the pause menus and the strike screen land
#include "frontend/hud.h"
MAIN_HANDLER gDialogueBoxHandler = {3, nullptr, nullptr, nullptr, nullptr, nullptr};
MAIN_HANDLER gPauseMenu1Handler = {3, nullptr, nullptr, nullptr, nullptr, nullptr};
MAIN_HANDLER gPauseMenu2Handler = {3, nullptr, nullptr, nullptr, nullptr, nullptr};
MAIN_HANDLER gStrikeHandler = {3, nullptr, nullptr, nullptr, nullptr, nullptr};
uint32_t gPauseState = 0;
uint32_t gPauseRequest = 0;
uint32_t gDialogueBoxRequest = 0;
uint32_t gStrikeScreenRequest = 0;
uint32_t gGameOverPending = 0;
uint32_t gInfoDialogsShown = 0;
uint32_t gMission1HintsEnabled = 0;
uint32_t gHudTimedEventActive = 0;
void pauseReset() { PENDING_CALL(); }
void dialogueBoxShow(int32_t) { PENDING_CALL(); }

// placeholder until the HUD, the pause menu and the saves land
#include "level/missionneeds.h"
void pauseAddObjectiveMarker(const xmathVector*, int32_t, int32_t) { PENDING_CALL(); }
void pauseAddMapMarker(const xmathVector*, int32_t, const int32_t*) { PENDING_CALL(); }
// no save-point screen yet, and no save is being written
MAIN_HANDLER* saveSavePointHandler() {
  PENDING_CALL();
  return nullptr;
}
int32_t saveIsWriting() {
  PENDING_CALL();
  return 0;
}
// placeholder until the pause screens land: the box is recorded
#include <cstdio>
void pauseDrawBox(int32_t x, int32_t y, int32_t z, int32_t width, int32_t height, uint32_t fill, uint32_t edge, int32_t,
                  int32_t) {
  PENDING_CALL();
  char text[96];
  std::snprintf(text, sizeof text, "pauseDrawBox %d %d %d %d %d %08x %08x", int(x), int(y), int(z), int(width),
                int(height), unsigned(fill), unsigned(edge));
  pending::record(text);
}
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
void init_fe_video_options_screen(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 79, 7, FE_MENU_LIST); }
void init_fe_advanced_video_options_screen(FE_SCREEN* s) { PENDING_CALL(); placeholderScreen(s, 86, 7, FE_MENU_LIST); }
// placeholder until the title screen lands: the request is recorded and the screens stay
bool FE_FRONTDOOR_Close(int32_t startAfter) {
  PENDING_CALL();
  pending::record(startAfter ? "FE_FRONTDOOR_Close 1" : "FE_FRONTDOOR_Close 0");
  return false;
}
// placeholders until the title screen lands: the door's animations are over at once; starting
// one and the hand-over to play are recorded
bool FE_FRONTDOOR_AnimationEnded() {
  PENDING_CALL();
  return true;
}
void FE_FRONTDOOR_StartAnimation(int32_t animation, uint32_t flags) {
  PENDING_CALL();
  char text[64];
  std::snprintf(text, sizeof text, "FE_FRONTDOOR_StartAnimation %d %u", int(animation), unsigned(flags));
  pending::record(text);
}
void FE_FRONTDOOR_BeginStart() { PENDING_CALL(); }
// placeholder until the title screen lands: the marker is recorded
void FE_FRONTDOOR_SetUnlocked(int32_t unlocked) {
  PENDING_CALL();
  pending::record(unlocked ? "FE_FRONTDOOR_SetUnlocked 1" : "FE_FRONTDOOR_SetUnlocked 0");
}
