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

// placeholder until the render lists land: the world's begin and submit steps of the frame's
// recording
void worldBeginFrame() { PENDING_CALL(); }
void worldSubmitFrame(int32_t) { PENDING_CALL(); }

// placeholder until the camera set-up lands
void xbox_begin_camera_render(CAMERA*) { PENDING_CALL(); }
void xbox_draw_letterbox(CAMERA*) { PENDING_CALL(); }
void xbox_set_ambient_white() { PENDING_CALL(); }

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

// placeholder until the text tables lands
void textSelectLanguage(int32_t) { PENDING_CALL(); }
// placeholder until the text tables lands
const char* const* gTextTable = nullptr;

// placeholder until the sprite textures lands
void vramtexLoad(const char*) { PENDING_CALL(); }
void vramtexUnload() { PENDING_CALL(); }

// placeholder until the printer lands
void PrintInit(int32_t) { PENDING_CALL(); }
void PrintSetFont(int32_t) { PENDING_CALL(); }
void PrintSetColour(int32_t, int32_t, int32_t, int32_t) { PENDING_CALL(); }
void PrintSetScale(float, float) { PENDING_CALL(); }

// placeholder until the primitive pools lands
void xbprim_begin_frame(int32_t) { PENDING_CALL(); }
void add_prim_text(int32_t, int32_t, const char*, uint8_t, uint8_t, uint8_t, uint8_t) { PENDING_CALL(); }
void xbox_draw_text_container() { PENDING_CALL(); }

// placeholder until the render lists lands
uint32_t gRenderList = 0;
uint32_t gOtherRenderList = 1;
void set_default_vertex_shader_constants() { PENDING_CALL(); }
void render_list_draw_frame_rate() { PENDING_CALL(); }

#include "render/sceneneeds.h"
// placeholder until the scene lights land
void lightDestroyRoomLights(int32_t) { PENDING_CALL(); }
// placeholder until the object shadows land
void shadowDestroyRoomShadows(int32_t) { PENDING_CALL(); }
// placeholder until the animation path display lands
void debugRecordAnimPath(const xmathMatrix*, const ANIMATION*) { PENDING_CALL(); }

// placeholder until the loading screens lands
void xbox_show_quickie_image(const char*) { PENDING_CALL(); }

// --- called by the Direct3D back end before their modules land ---
#include "pc/pcneeds.h"

// placeholder until the text tables lands


// placeholder until the text tables land
int32_t textGetLanguage() {
  PENDING_CALL();
  return 0;
}
// placeholder until the shadow code lands: its two "LShadow VB" records.
#include "render/appresource.h"
VERTEX_BUFFER gLShadowVB[2] = {};
// placeholder until the render lists lands
void xbprim_create_dynamic_VBs() { PENDING_CALL(); }
// placeholder until the render lists lands
void xbprim_release_dynamic_VBs() { PENDING_CALL(); }
// placeholder until the render lists lands
void xbprim_reset_recorder_colours() { PENDING_CALL(); }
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
// placeholder until the render lists lands: their dynamic buffer records
VERTEX_BUFFER gRenderListT1VB[2] = {};
VERTEX_BUFFER gRenderListT2VB[2] = {};
// placeholder until the shadow code lands: its projection and its shadow-buffer record
#include "core/xmath.h"
#include "pc/pcrendtarget.h"
xmathMatrix gShadowProjectionMatrix{};
SHADOW_BUFFER gShadowBuffer;
// placeholder until the render lists lands
void xbox_trace_step(const char*, ...) { PENDING_CALL(); }
// placeholder until the subtitles land
void subtitlesStartSpeech(uint32_t, uint32_t) { PENDING_CALL(); }
// placeholder until the primitive buffer lands
void add_prim_3d_line(const float*, const float*, uint32_t) { PENDING_CALL(); }
