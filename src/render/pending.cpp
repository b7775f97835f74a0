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

// placeholder until the world render pass lands
#include "render/xbworld.h"
void xbworld_draw_camera(SCENE*, CAMERA*) { PENDING_CALL(); }
void xbworld_restart_object_cursor(SCENE*) { PENDING_CALL(); }

// placeholder until the scene lights land: the room lists, and a destroy or free that hands
// back the light's next link so that callers can walk a list
#include "render/light.h"
LIGHT* gRoomLightLists[LIGHT_ROOM_LISTS] = {};
void lightInit() { PENDING_CALL(); }
LIGHT* lightDestroy(LIGHT* light) {
  PENDING_CALL();
  return light->next;
}
LIGHT* lightFree(LIGHT* light) {
  PENDING_CALL();
  return light->next;
}
void lightDestroyAllRoomLights() { PENDING_CALL(); }
void lightResetFrame(SCENE*) { PENDING_CALL(); }
void lightAnimateAll() { PENDING_CALL(); }

// placeholder until the object shadows land
#include "render/shadow.h"
void shadowInit() { PENDING_CALL(); }
SHADOW* shadowDestroy(SHADOW*) {
  PENDING_CALL();
  return nullptr;
}
void shadowDestroyAllRoomShadows() { PENDING_CALL(); }
void shadowCastingPass(SCENE*, CAMERA*) { PENDING_CALL(); }





#include "render/sceneneeds.h"
// placeholder until the scene lights land
void lightDestroyRoomLights(int32_t) { PENDING_CALL(); }
// placeholder until the object shadows land
void shadowDestroyRoomShadows(int32_t) { PENDING_CALL(); }

// placeholder until the loading screens lands
void xbox_show_quickie_image(const char*) { PENDING_CALL(); }

// --- called by the Direct3D back end before their modules land ---
#include "pc/pcneeds.h"

// placeholder until the shadow code lands: its two "LShadow VB" records.
#include "render/appresource.h"
VERTEX_BUFFER gLShadowVB[2] = {};
// placeholder until the render lists lands
void xbprim_reset_recorder_colours() { PENDING_CALL(); }
// placeholder until the shadow code lands
void xbox_shadow_full_screen_pass() { PENDING_CALL(); }
// placeholder until the shadow code lands
void xbox_shadow_create_resources() { PENDING_CALL(); }
// placeholder until the shadow code lands
void xbox_shadow_release_resources() { PENDING_CALL(); }
// placeholder until the shadow code lands
void xbox_shadow_restore_resources() { PENDING_CALL(); }
// placeholder until the loading screens lands
void xbox_draw_streaming_icon(float, float) { PENDING_CALL(); }
// placeholder until the level streaming lands
uint8_t gLevelStreamingBusy = 0;
// placeholder until the shadow code lands: its projection and its shadow-buffer record
#include "core/xmath.h"
#include "pc/pcrendtarget.h"
xmathMatrix gShadowProjectionMatrix{};
SHADOW_BUFFER gShadowBuffer;
void worldSetFrameCameraMatrix(CAMERA*) { PENDING_CALL(); }
// placeholder until the reward messages land: their switch and their draw
uint32_t gRewardMessagesSwitch = 1;
void rewardMessagesDraw() { PENDING_CALL(); }
// placeholder until the movie frame's subtitle step lands
void textMovieSubtitleFrame(uint32_t) { PENDING_CALL(); }
// placeholder until the on-screen messages by text id land
void textAddMessage(int32_t, float) { PENDING_CALL(); }
