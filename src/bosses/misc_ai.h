#pragma once
// The small mission objects of the set-piece layer: burning pipes put out with coolant, watched
// boxes that tell the scripts who enters and leaves them, the incendiary device, spinning lit
// objects, the footprint trail the hero's senses follow, objects riding curves, animated and
// plain scenery, camera shakes, kill volumes, character spawners and the falling stalactites.
// The commands that make them are in bosses/setpieces.h; the game's frame runs miscAiUpdate
// after the general objects and miscMissionObjectsDraw in its draw. Main thread only.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_GROUP;
struct LEVEL_OBJECT;
struct ROOM;
struct MODEL;
struct DRULMAK_STALAG_MEMBER;

// ---- coolant points ----
constexpr int32_t COOLANT_MAX = 15;
enum : int32_t { COOLANT_BURNING = 0, COOLANT_FLOWING = 1, COOLANT_SPENT = 2 };
// The world flag raised while the hero stands in a coolant flow.
constexpr uint32_t WORLD_FLAG_IN_COOLANT = 0x200000u;
struct COOLANT_POINT {
  const void* record = nullptr;  // the mission object it was made from: its placement and subject
  xmathMatrix placement{};
  float value = 0;      // seconds the coolant flows
  float parameter = 1;  // the coolant effect's parameter; the flow is 5.0 x this long
  uint32_t effect = 0;  // the coolant effect's handle
  uint32_t fire = 0;    // the fire's handle
  uint8_t active = 0;
  int16_t room = -1;
  int32_t state = COOLANT_BURNING;
};
extern COOLANT_POINT gCoolants[COOLANT_MAX];
extern int32_t gCoolantCount;
// Forgets every point (mission start).
void miscAiResetCoolants();
// Frees the active points of the level group (all of them for null), killing their coolant.
void miscAiStopCoolants(LEVEL_GROUP* group);

// ---- watched boxes ----
constexpr int32_t CUBE_TARGET_TRACKED = 4;
constexpr int32_t CUBE_TARGET_MAX = 32;
struct CUBE_TARGET {
  const void* box = nullptr;  // the mission's bounding box
  float extent = 0;           // its largest extent
  int16_t room = -1;
  int32_t count = 0;
  LEVEL_OBJECT* tracked[CUBE_TARGET_TRACKED] = {};
  uint16_t serials[CUBE_TARGET_TRACKED] = {};
  uint8_t full = 0;  // a fifth was turned away (logged once)
};
extern CUBE_TARGET gCubeTargets[CUBE_TARGET_MAX];
extern int32_t gCubeTargetCount;
// Watches a mission box (mission start registers every box whose subject has entry or exit
// triggers).
void miscObjectRegisterBox(void* box);
void miscAiResetBoxes();

// ---- the incendiary device (placed pickups of kind 32) ----
enum : int32_t { DEVICE_DORMANT = 0, DEVICE_ARMING = 1, DEVICE_ARMED = 2, DEVICE_MODE_3 = 3, DEVICE_RINGING = 4 };
struct INCENDIARY_DEVICE {
  int32_t mode = DEVICE_DORMANT;
  float timer = 0;
  float glow = 0;  // 0..128
  float pulseSpeed = 0;
  float range = 0;
  float searchTimer = 0;
  LEVEL_OBJECT* nearest = nullptr;
  uint16_t nearestSerial = 0;
  float nearestDistance = 0;
  xmathVector lastPosition{0, 0, 0};
  uint8_t known = 0;
};
extern float gDeviceNear, gDeviceFar;
void incendiaryDeviceSetMode(LEVEL_OBJECT* device, int32_t mode);
INCENDIARY_DEVICE* incendiaryDeviceOf(LEVEL_OBJECT* object);

// ---- spinning lit objects (placed pickups of kind 34) ----
struct SPIN_LIGHT {
  uint32_t customAnimation = 0;
  uint32_t flags = 0;  // bit 0 on, bits 1-8 the spun bone, bit 9 automatic by room
  float target = 0.2f;  // radians a frame while on
  float value = 0, velocity = 0, maxSpeed = 0.1f, accel = 0.1f;
  float angle = 0;
  const float* onColour = nullptr;
  const float* offColour = nullptr;
};
constexpr uint32_t SPIN_ON = 1u, SPIN_AUTOMATIC = 1u << 9;
constexpr uint32_t ROOM_FLAG_SPIN_LIGHTS = 0x800;
extern const float kSpinColours[5][2][3];
SPIN_LIGHT* spinLightOf(LEVEL_OBJECT* object);

// ---- the tracking trail ----
constexpr int32_t TRAIL_MAX_POINTS = 49;
constexpr float TRAIL_MARGIN = 8.0f;
constexpr float TRAIL_SIDE = 0.2f;
constexpr int32_t TRAIL_SPRITE = 399;
struct TRAIL_SEGMENT {
  xmathVector start{0, 0, 0}, end{0, 0, 0}, direction{0, 0, 0};
  int32_t room = -1;
  struct NAVI_TRIANGLE* triangle = nullptr;
  float box[6] = {};  // minimum x, y, z, maximum x, y, z
  xmathVector firstFootprint{0, 0, 0};
  int32_t footprints = 0;
  int32_t startSide = 0;  // 0: the side of direction x up
};
struct TRACKING_TRAIL {
  const void* points = nullptr;  // the mission route
  float margin = TRAIL_MARGIN;
  int32_t on = 0;
  int32_t segmentCount = 0;
  TRAIL_SEGMENT segments[TRAIL_MAX_POINTS - 1];
};
// The trail of the route, or null.
TRACKING_TRAIL* miscAiTrailOf(const void* route);
// The footprint quads the trails drew in the last draw (for checks): centres and sides.
struct TRAIL_FOOTPRINT {
  xmathVector centre{0, 0, 0};
  int32_t side = 0;  // 0 the side of direction x up, 1 the other
};
int32_t miscAiDrawnTrailFootprints(const TRAIL_FOOTPRINT** out);

// ---- objects on curves ----
enum : int32_t { CURVE_RIDE_START = 0, CURVE_RIDE_RISING = 1, CURVE_RIDE_RIDING = 2, CURVE_RIDE_WAITING = 3, CURVE_RIDE_DONE = 4 };
struct CURVE_RIDE;
CURVE_RIDE* curveRideOf(LEVEL_OBJECT* object);
int32_t curveRideState(const LEVEL_OBJECT* object);

// ---- animated and plain scenery ----
constexpr uint16_t ANIMATED_SCENERY_KIND = 31;

// ---- camera shakes ----
// The strength of the newest running shake, -1 when none runs (for checks).
float miscAiShakeStrength();

// ---- the spawner ----
constexpr int8_t SPAWNER_GOBJ_TYPE = 4;
constexpr uint16_t SPAWNED_KIND = 35;

// ---- stalactites ----
enum : int32_t { STALACTITE_BIG = 0, STALACTITE_TINY = 1 };
constexpr float STALACTITE_ARENA_FLOOR = -96.99f;
// Loads the six spike models (the creature's battle does, before its first stalactite).
void miscAiLoadStalactiteModels();
// A stalactite in the room falling from the start position onto the floor point; member is its
// group member record in the creature's arena, which links it and, when it is destroyed, loses
// the link and its dropped mark while the arena's standing count falls. Kind 0 large, medium or
// small, 1 tiny. Null when refused.
LEVEL_OBJECT* miscAiCreateStalactite(int32_t room, const xmathVector* floor, const xmathVector* start, float depth,
                                     DRULMAK_STALAG_MEMBER* member, int32_t kind);
// The arena that owned the stalactite's member is going: the stalactite no longer tells it.
void miscAiStalactiteLoseMember(LEVEL_OBJECT* stalactite);

// ---- the frame ----
// Coolant points and watched boxes, each game frame.
void miscAiUpdate();
// Forgets every point, box, rider and the device ranges (mission start).
void miscAiMissionStart();
