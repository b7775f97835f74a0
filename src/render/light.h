#pragma once
// Scene lights. A LIGHT sits in exactly one list: its scene's own light list, or, once placed in
// a room, that room's list. Its parameters are a MODEL_LIGHT, its own or shared with a record of
// a model (rooms bring their lights as model records). Every change marks what it affects (the
// light's room, the scene, or the objects near a moving light), so that object lighting relights
// only what needs it; animated records get a new brightness every frame. The contribution rule
// (reach, decay, cone, dim lights turned into ambient) is what object lighting evaluates.
#include <cstdint>

#include "core/xmath.h"

struct SCENE;
struct SCENE_OBJECT;
struct MODEL;
struct LEVEL_OBJECT;
struct PORTAL;

// Light parameters: the 72-byte record a model's light data holds, in the same field order.
struct MODEL_LIGHT {
  float position[3] = {};
  int32_t decayRate = 0;  // 0 none, 1 linear, 2 quadratic; any other value: no contribution
  float colour[3] = {};
  float intensity = 0;
  float direction[3] = {};  // unit vector from the lit scene towards the light
  float coneHalfAngle = 0;
  float spotDropoff = 0;
  int32_t type = 0;  // 0 point, 1 spot, 2 directional, 3 ambient
  uint32_t flags = 0;
  float period = 0;  // seconds
  float phase = 0;   // in periods
  float brightness = 0;  // animated brightness, written every frame for animated records
};
static_assert(sizeof(MODEL_LIGHT) == 72, "a light record is 72 bytes, as model data lays it out");

// MODEL_LIGHT flags.
constexpr uint32_t MODEL_LIGHT_NO_PRELIGHT = 0x1;
constexpr uint32_t MODEL_LIGHT_NO_DYNAMIC = 0x2;
constexpr uint32_t MODEL_LIGHT_CASTS_SHADOWS = 0x4;
constexpr uint32_t MODEL_LIGHT_ANIMATION = 0x1F8;
constexpr uint32_t MODEL_LIGHT_PULSE = 0x008;
constexpr uint32_t MODEL_LIGHT_SQUARE = 0x010;
constexpr uint32_t MODEL_LIGHT_BLINK = 0x020;
constexpr uint32_t MODEL_LIGHT_RANDOM_FLICKER = 0x040;
constexpr uint32_t MODEL_LIGHT_FLICKER = 0x080;
constexpr uint32_t MODEL_LIGHT_STEADY = 0x100;
constexpr uint32_t MODEL_LIGHT_COLOUR_SCALED = 0x40000000u;
constexpr uint32_t MODEL_LIGHT_FLICKER_ON = 0x80000000u;

// LIGHT flags.
constexpr uint16_t LIGHT_ENABLED = 0x0002;
constexpr uint16_t LIGHT_DYING = 0x0004;
constexpr uint16_t LIGHT_DEAD = 0x0008;
constexpr uint16_t LIGHT_POINT = 0x0010;
constexpr uint16_t LIGHT_SPOT = 0x0020;
constexpr uint16_t LIGHT_DIRECTIONAL = 0x0040;
constexpr uint16_t LIGHT_AMBIENT = 0x0080;
constexpr uint16_t LIGHT_TYPES = 0x00F0;
constexpr uint16_t LIGHT_NO_DYNAMIC = 0x0100;
constexpr uint16_t LIGHT_DYNAMIC_ONLY = 0x0200;
constexpr uint16_t LIGHT_MOVING = 0x0800;
constexpr uint16_t LIGHT_EVALUATED = 0x1000;
constexpr uint16_t LIGHT_SHARED = 0x2000;
constexpr uint16_t LIGHT_PLAYER_ONLY = 0x4000;

struct LIGHT {
  uint16_t flags = 0;
  int16_t room = -1;  // the room whose list holds it; -1 while in the scene's list
  LIGHT* next = nullptr;
  LIGHT* prev = nullptr;
  float coneHalfAngle = 0;
  float coneHalfAngleInverse = 0;
  float spotDropoff = 0;
  float range = 7.5f;
  float spotRange = 1000000.0f;
  float intensity = 0;  // the contribution last evaluated for the object being lit
  SCENE* scene = nullptr;
  MODEL_LIGHT* modelLight = nullptr;
};

constexpr int32_t LIGHT_ROOM_LISTS = 190;
// Model flag: the model has animated light records.
constexpr uint32_t MODEL_FLAG_ANIMATED_LIGHTS = 0x40000;

extern LIGHT* gRoomLightLists[LIGHT_ROOM_LISTS];
extern uint32_t gLightDirtyRooms[6];  // room r is bit r & 31 of word r >> 5
extern int32_t gLightFlickerSeed;
// The "Lights" switches of the inspector.
extern int32_t gLightRealtime;       // "Realtime Lighting"
extern int32_t gLightDimToAmbient;   // "Convert dim lights to ambient"
extern int32_t gLightAnimated;       // "Animated lights"

// What the lights read of the subsystems above the renderer (the game, cut-scenes, rooms and
// level objects), installed by the game at start-up. Until a hook is installed its call does the
// plain thing named beside it.
struct LIGHT_GAME_HOOKS {
  SCENE* (*gameScene)();          // none: no game scene
  int32_t (*cutsceneActive)();    // none: no cut-scene plays
  // The rooms drawn this frame: the count, the ids in *rooms. None: no room.
  int32_t (*drawnRooms)(const int16_t** rooms);
  // A door standing in a portal: the portal whose two rooms are both valid, else null. None: null.
  const PORTAL* (*doorPortal)(LEVEL_OBJECT* levelObject);
  // The scene object of the door a door record names as its linked door, else null. None: null.
  SCENE_OBJECT* (*linkedDoor)(LEVEL_OBJECT* levelObject);
  // The level object's colour pulse: its colour bytes, elapsed and total steps; false without
  // one. None: false.
  bool (*pulseColour)(LEVEL_OBJECT* levelObject, uint8_t colour[3], float* elapsed, float* total);
  // Flag 0x80 of the level object's second flag word (left out of shadow casting). None: 0.
  uint32_t (*levelObjectFlags2)(LEVEL_OBJECT* levelObject);
};
void lightSetGameHooks(const LIGHT_GAME_HOOKS& hooks);
const LIGHT_GAME_HOOKS& lightGameHooks();
namespace lighthooks {
SCENE* gameScene();
int32_t cutsceneActive();
int32_t drawnRooms(const int16_t** rooms);
const PORTAL* doorPortal(LEVEL_OBJECT* levelObject);
SCENE_OBJECT* linkedDoor(LEVEL_OBJECT* levelObject);
bool pulseColour(LEVEL_OBJECT* levelObject, uint8_t colour[3], float* elapsed, float* total);
uint32_t levelObjectFlags2(LEVEL_OBJECT* levelObject);
}  // namespace lighthooks

void lightInit();
void lightShutdown();
// A new light at the head of the scene's list; with parameters given it shares them.
LIGHT* lightCreate(SCENE* scene, uint16_t flags, MODEL_LIGHT* parameters);
// Marks the light dying; returns its next link.
LIGHT* lightDestroy(LIGHT* light);
// Unlinks and frees a dead light (the reaper's step); returns its next link.
LIGHT* lightFree(LIGHT* light);
void lightDestroyRoomLights(int32_t room);
void lightDestroyAllRoomLights();
void lightSetMoving(LIGHT* light);
void lightSetPosition(LIGHT* light, float x, float y, float z);
void lightSetColour(LIGHT* light, float r, float g, float b);
void lightSetSpotParameters(LIGHT* light, int32_t decayRate, float intensity, float coneAngle, float dropoff,
                            const xmathVector* direction);
void lightSetRoom(LIGHT* light, int32_t room);
void lightSetAmbient(SCENE* scene, float r, float g, float b);
void lightMarkAffectedDirty(LIGHT* light);
int32_t lightIsRoomDirty(SCENE* scene, int32_t room);
void lightResetFrame(SCENE* scene);
void lightCreateModelLights(SCENE* scene, MODEL* model, int32_t room);
float lightGetAnimationFactor(MODEL_LIGHT* record);
void lightAnimateModelLights(MODEL* model);
void lightAnimateAll();

// The model's light records (decoded from its body on first use and kept with the model) and
// their count; the point and spot reach given to lights made from them.
MODEL_LIGHT* modelLightRecords(MODEL* model, uint32_t* count);
float modelPointLightRange(const MODEL* model);
float modelSpotLightRange(const MODEL* model);
// The centre and radius of the model's bounding sphere, in model space.
xmathVector modelSphereCentre(const MODEL* model);
float modelSphereRadius(const MODEL* model);

// The point an object is lit at: a bone's translation for an object whose placement its bones
// carry, else its model's sphere centre placed by the current placement.
xmathVector lightObjectCentre(const SCENE_OBJECT* object);
// The contribution of a live light at centre c for a model sphere of radius r; adds what goes to
// ambient to a. Stores it in the light's intensity with LIGHT_EVALUATED and returns it.
float lightEvaluate(LIGHT* light, const xmathVector& c, float radius, float ambient[3]);
