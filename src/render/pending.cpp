// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "pc/pcrend.h"

#include "render/neighbours.h"

// placeholder until renderxbox lands
void xbox_show_loading_progress(float, float) { PENDING_CALL(); }
#include "render/Print.h"
#include "render/all.h"
#include "render/object.h"
#include "render/renderxbox.h"
#include "render/text.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "render/xbresource.h"

// placeholder until the world lands
uint32_t gWorldRecordedFlags = 0;
SCENE* gSceneList = nullptr;
// The start values of the counters and the buffer indexes are set already, so that the frame
// loop flips them from where the world's first initialisation puts them.
void worldInit() {
  PENDING_CALL();
  static bool initialised = false;
  gWorldTime = 0.0f;
  gFramesBehind = 0;
  if (!initialised) {
    gFrameTime = 0.0f;
    gFrameCount = gTotalFrameCount = 1;
    gMatrixBuffer = gRenderList = 1;
    gPrevMatrixBuffer = gOtherRenderList = 0;
    initialised = true;
  }
}
void worldLoadSharedBundles() { PENDING_CALL(); }
// The world time adds up the frames' time here, as the world's object pass does.
void worldUpdateObjects(float frameTime) {
  PENDING_CALL();
  gWorldTime += frameTime;
}
void worldUpdateWornObjects() { PENDING_CALL(); }
void worldUpdateCameras(float) { PENDING_CALL(); }
void worldDraw() { PENDING_CALL(); }
void worldReapDestroyed() { PENDING_CALL(); }

// placeholder until the text tables lands
void textSelectLanguage(int32_t) { PENDING_CALL(); }
// placeholder until the text tables lands
const char* const* gTextTable = nullptr;


// placeholder until the printer lands
void PrintInit(int32_t) { PENDING_CALL(); }
void PrintSetColour(int32_t, int32_t, int32_t, int32_t) { PENDING_CALL(); }
void PrintSetScale(float, float) { PENDING_CALL(); }
// The printer's state as the system-font texts read it: the font last selected, space width 5
// and no extra spacing, as the printer's font selection leaves them.
namespace {
int32_t gPendingPrintFont = 253;
}
void PrintSetFont(int32_t font) {
  PENDING_CALL();
  gPendingPrintFont = font;
}
int32_t PrintGetFont() { return gPendingPrintFont; }
int32_t PrintGetSpaceWidth() { return 5; }
int32_t PrintGetSpacing() { return 0; }



// placeholder until the world lands: the visible cameras of the frame
#include "render/sceneneeds.h"
CAMERA* gVisibleCameras[8] = {};
int32_t gVisibleCameraCount = 0;
// placeholder until the camera set-up lands
int32_t gScreenHeight = 448;
#include "render/lightneeds.h"
// placeholder until the camera set-up lands
void xbox_set_object_colour(const xmathVector4*) { PENDING_CALL(); }
// placeholder until the printer lands
void PrintXf(int32_t, int32_t, const char*, ...) { PENDING_CALL(); }

// placeholder until the loading screens lands
void xbox_show_quickie_image(const char*) { PENDING_CALL(); }

// --- called by the Direct3D back end before their modules land ---
#include "pc/pcneeds.h"

// placeholder until the text tables lands


// placeholder until the text tables land: the language chosen at start-up
int32_t textGetLanguage() {
  PENDING_CALL();
  return gTextLanguage;
}
// placeholder until the render lists lands
void xbprim_reset_recorder_colours() { PENDING_CALL(); }
// placeholder until the shadow code lands
void xbox_shadow_full_screen_pass() { PENDING_CALL(); }
// placeholder until the loading screens lands
void xbox_draw_streaming_icon(float, float) { PENDING_CALL(); }
// placeholder until the level streaming lands
uint8_t gLevelStreamingBusy = 0;
// placeholder until the scenes, the text and the prints land
uint32_t gRewardMessagesSwitch = 1;
uint32_t gSubtitleActive = 0;
int32_t gDeferredPrintCount = 0;
SCENE* worldCreateScene(int32_t (*)(SCENE*, uint32_t, uint32_t)) {
  PENDING_CALL();
  return nullptr;
}
void worldMoveSceneToFront(SCENE*) { PENDING_CALL(); }
void worldMoveSceneToBack(SCENE*) { PENDING_CALL(); }
SCENE* worldDestroyScene(SCENE* scene) {
  PENDING_CALL();
  return scene ? scene->next : nullptr;
}
int32_t worldIsRenderIdle() {
  PENDING_CALL();
  return 1;
}
void worldSetFrameCameraMatrix(CAMERA*) { PENDING_CALL(); }
void textClearMessages() { PENDING_CALL(); }
void textUpdateMessages() { PENDING_CALL(); }
void rewardMessageUpdate() { PENDING_CALL(); }
void rewardMessagesDraw() { PENDING_CALL(); }
void subtitlesUpdateSpeech() { PENDING_CALL(); }
void PrintDrawDeferred() { PENDING_CALL(); }
// placeholder until the subtitles land
void subtitlesStartSpeech(uint32_t, uint32_t) { PENDING_CALL(); }
// placeholder until the subtitles land
void textMovieSubtitleFrame(uint32_t) { PENDING_CALL(); }
