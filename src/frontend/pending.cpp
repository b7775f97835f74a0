// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "frontend/frontend.h"
#include "frontend/savegame.h"
#include "core/main.h"

// placeholder until saving lands
HISCORE_TABLE gHiscoreTable = {};
char gEnteredInitials[3] = {};
uint8_t gCurrentSave[144] = {};
int32_t SAVE_StartUp() {
  PENDING_CALL();
  return 1;
}

// placeholder until the front end lands: its handler shows the title screen's picture with one
// line of text over it and plays the front end's music track (40, looped); the menus, the front
// door's scene and the attract movie come with the front end itself.
#include "core/platform/asyncfile.h"
#include "render/appresource.h"
#include "render/Print.h"
#include "render/primbuff.h"
#include "sound/music.h"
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
  musicShutdown();
}
}  // namespace
MAIN_HANDLER gFrontEndHandler = {0, FE_MAIN_Enter, nullptr, nullptr, FE_MAIN_Draw, FE_MAIN_Leave};
uint32_t gFeLoadingScreenOn = 0;
uint32_t gFeLoadingScreenPrepared = 0;
uint32_t gFeStartupWord = 0;
uint32_t FE_LoadMission(int32_t, int32_t) {
  PENDING_CALL();
  return 0;
}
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
// placeholder until the bar drawing lands: the bar's place and colours are recorded
#include "frontend/fe_bars.h"
void FE_DrawGenericBar(float x, float y, float width, float height, uint32_t top, uint32_t bottom) {
  PENDING_CALL();
  char text[96];
  std::snprintf(text, sizeof text, "FE_DrawGenericBar %.2f %.2f %.2f %.2f %08x %08x", double(x), double(y),
                double(width), double(height), unsigned(top), unsigned(bottom));
  pending::record(text);
}
