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

// placeholder until the camera set-up lands
void xbox_draw_letterbox(CAMERA*) { PENDING_CALL(); }

// placeholder until the camera set-up lands: the object colour the lights record
#include "render/lightneeds.h"
void xbox_set_object_colour(const xmathVector4*) { PENDING_CALL(); }

#include "render/xbworld.h"
// placeholder until the camera set-up lands: the scene ambient, the light colour and its default
void xbox_set_scene_ambient(const SCENE*) { PENDING_CALL(); }
void xbox_set_light_colour(const float*) { PENDING_CALL(); }
const float gDefaultLightColour[3] = {128, 128, 128};






#include "render/sceneneeds.h"

// placeholder until the loading screens lands
void xbox_show_quickie_image(const char*) { PENDING_CALL(); }

// --- called by the Direct3D back end before their modules land ---
#include "pc/pcneeds.h"

// placeholder until the render lists lands
void xbprim_reset_recorder_colours() { PENDING_CALL(); }
// placeholder until the loading screens lands
void xbox_draw_streaming_icon(float, float) { PENDING_CALL(); }
// placeholder until the level streaming lands
uint8_t gLevelStreamingBusy = 0;
void worldSetFrameCameraMatrix(CAMERA*) { PENDING_CALL(); }
// placeholder until the reward messages land: their switch and their draw
uint32_t gRewardMessagesSwitch = 1;
void rewardMessagesDraw() { PENDING_CALL(); }
// placeholder until the on-screen messages by text id land
void textAddMessage(int32_t, float) { PENDING_CALL(); }
// placeholder until the animations' exit points land: none is at one
int32_t objectAnimationAtExitPoint(const SCENE_OBJECT*) {
  PENDING_CALL();
  return 0;
}
// placeholder until the animations' foot events land: none
int32_t objectGetAnimFootEventTimes(const ANIMATION*, float* times, int32_t max, uint32_t* firstSide) {
  PENDING_CALL();
  if (max > 0) times[0] = -1.0f;
  if (firstSide) *firstSide = 0;
  return 0;
}

// placeholder until the script-driven camera settings land
#include "render/camera.h"
void cameraSetModeParams(CAMERA*, const float*) { PENDING_CALL(); }
void cameraSetFogValues(CAMERA*, float, float) { PENDING_CALL(); }
void cameraSetFogColours(CAMERA*, float, float, const uint8_t*) { PENDING_CALL(); }
void cameraFadeToColour(CAMERA*, int32_t, int32_t, int32_t, float, int32_t) { PENDING_CALL(); }
