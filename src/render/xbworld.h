#pragma once
// The world render pass: what one camera sees of one scene, recorded into the frame's lists.
// The pass decides which scene objects are drawn, with which light set, shadow and fog, in which
// of its sub-passes (opaque, snow, halos, monitors, transparent, overlay), and adds the screen
// effects, the senses-view overlays, the camera's screen fade and its caption lines. Nothing is
// drawn here directly: every step appends render-list calls or fills the primitive pools.
#include <cstdint>

struct SCENE;
struct CAMERA;
struct SCENE_OBJECT;
struct MODEL;
struct LEVEL_OBJECT;
struct xmathVector;

// The pass's own lists: snow objects (an 11th is the failed check "Too many snow objects"),
// overlay characters, halo objects and monitor sections (a further one replaces the last).
constexpr int32_t XBWORLD_SNOW_OBJECTS = 10;
constexpr int32_t XBWORLD_OVERLAY_OBJECTS = 20;
constexpr int32_t XBWORLD_HALO_OBJECTS = 20;
constexpr int32_t XBWORLD_MONITOR_SECTIONS = 5;

// Scene-object flags read only by the pass.
constexpr uint32_t XBWORLD_HALF_TRANSPARENT = 0x200000;
constexpr uint32_t XBWORLD_ALPHA_FROM_LIGHT_SET = 0x800000;
constexpr uint32_t XBWORLD_SECOND_LOD = 0x8000000;
constexpr uint32_t XBWORLD_HALOS_TINTED = 0x40000000;
// Model flags read only by the pass.
constexpr uint32_t XBWORLD_MODEL_NOT_DRAWN = 0x20;
constexpr uint32_t XBWORLD_MODEL_SNOW = 0x8000;
constexpr uint32_t XBWORLD_MODEL_ROOM_FOG = 0x1000;
// Camera flags: the grey view, and the two fog kinds (rooms whose model has 0x1000, and others).
constexpr uint32_t XBWORLD_CAMERA_GREY = 0x4000;
constexpr uint32_t XBWORLD_CAMERA_FOG_ROOM = 0x100000;
constexpr uint32_t XBWORLD_CAMERA_FOG_OTHER = 0x200000;

void xbworld_draw_camera(SCENE* scene, CAMERA* camera);
// Points the pass's object cursor at the head of the scene's objects.
void xbworld_restart_object_cursor(SCENE* scene);
// Draws one object for the camera of the pass that is running (pass 0 main and snow, 1 overlay
// characters, 2 objects drawn while the overlay flag is set; layerMask 0x20, 0x40 or both) and
// adds the monitor sections of its drawn level of detail to the caller's list.
void xbworld_draw_object(SCENE_OBJECT* object, CAMERA* camera, int32_t* monitorCount, SCENE_OBJECT* monitorObjects[],
                         uint32_t monitorSections[], int32_t pass, uint32_t layerMask);
// Whether fog applies to the object: its room has a render object with a model, fogging is
// permitted and the camera has that room's fog kind. A room id outside the room table is
// refused with a line in "d3d.log" and fogs nothing.
bool xbworld_object_fogged(const CAMERA* camera, const SCENE_OBJECT* object);
bool xbworld_camera_fogged(const CAMERA* camera);
// Draws the model's halos as camera-facing squares sorted into the camera's ordered table.
void worldDrawHalos(CAMERA* camera, SCENE_OBJECT* object, MODEL* model);
// The light-set arguments of an object in a pass (grey and senses: the pass's flags).
void xbworld_light_set_arguments(const SCENE_OBJECT* object, int32_t pass, int32_t greyFlag, int32_t sensesFlag,
                                 int32_t* alpha, int32_t* grey);
// The screen-effect mode of a pass for the camera (6 senses view, 2 feral layers, else the
// override or the camera's own).
int32_t xbworld_screen_effect_mode(const CAMERA* camera);

// The inspector's "Show NPC View Cones" and "Show Character Collision Volumes".
extern uint32_t gShowNpcViewCones;
extern uint32_t gShowCharacterCollisionVolumes;

// What the pass calls or reads of the subsystems above the renderer (rooms, characters, level
// objects, the effects and the sound), which the game installs at start-up. Until a hook is
// installed its call does the plain thing named beside it.
struct XBWORLD_GAME_HOOKS {
  // Effects: the senses view's state (0 off), the script's forcing of it, the feral blend.
  int32_t (*sensesState)();  // none: 0
  int32_t (*sensesForced)();  // none: 0
  float (*feralBlend)();      // none: 0
  // Level objects: out of the world (its third flag word has 0x1000).
  bool (*levelObjectOutOfWorld)(LEVEL_OBJECT* levelObject);  // none: false
  // Effects drawn by the pass (none: nothing drawn).
  void (*effectsDrawSnow)(CAMERA* camera);
  void (*glassDrawObject)(CAMERA* camera, SCENE_OBJECT* object);
  void (*screenfxDrawPortalFog)(CAMERA* camera, int32_t a, int32_t b);
  void (*particlemgr_render)(CAMERA* camera);
  void (*hemisphere_draw_all)(CAMERA* camera);
  void (*torus_draw_all)(CAMERA* camera);
  void (*screenfxDrawEffects)(CAMERA* camera);
  void (*screenfxDrawCharacterEffects)(CAMERA* camera);
  void (*screenfxDrawSensesView)(CAMERA* camera, float vision);
  // Characters and rooms: the view cones of the senses view; the NPC cones draw each active
  // character with an AI block and collision (none: nothing drawn).
  void (*securityDrawViewCones)();
  void (*roomDrawViewCones)();
  void (*drawNpcViewCones)();
  // Rooms: a segment through the room geometry from a room; the code (0 clear, 1 wall or floor,
  // 2 blocked walk, 3 glass), the hit point and its normal (none: 0, nothing hit).
  int32_t (*losTestRoomGeometry)(int32_t room, const xmathVector* start, const xmathVector* end, xmathVector* hit,
                                 xmathVector* normal);
  // Sound: whether "Show Sound System Stats" is on, and the statistics drawn meanwhile (none:
  // off).
  bool (*soundStatsShown)();
  void (*sndsysDrawStats)();
};
void xbworldSetGameHooks(const XBWORLD_GAME_HOOKS& hooks);
const XBWORLD_GAME_HOOKS& xbworldGameHooks();

// ---- modules not in the tree yet, each declared with just the signature used ----
#include "render/renderxbox.h"  // the scene ambient, the light colour and its default
// Screen effects of the back end chosen by the pass (with effects buffers; nothing without):
// the senses view's composition (mode 6), the effects buffer made the scene's target again
// (mode 7 and every other), the overlay characters' composition.
void pcscreenfx_senses_view();
void pcscreenfx_select_backbuffer();
void pcscreenfx_overlay_composite();
