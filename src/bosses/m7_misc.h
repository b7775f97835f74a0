#pragma once
// The magnetism mission's moving metal: the magnetic drop (an object rises, glides to a point and
// drops, once or for ever between the points of a group), the magnetic projectile (an object
// circling a route at head height that knocks over whoever it meets), the magnetic group of
// charged generators that the boss's pulses discharge, the vortex (a travelling magnetic tornado
// that gathers debris and soldiers, hurls the debris at the hero and ends the battle stage once
// it has swallowed three soldiers), and the heated objects that glow, shake and are flung at a
// point. Everything is started by game commands or by the Vorsaad boss.
//
// A mission group here is a mission route record read as a group of points: each point's
// position and room, and the object its point names (the created level object of that mission
// object). Short-lived parts are general objects: the group controller is of type 3, the vortex
// of type 7, a debris piece of type 5, a hit's field link untyped.
#include <cstdint>

#include "ai/ai.h"
#include "core/gamestate.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct gobj;
struct VORSAAD_TORNADO;

constexpr uint16_t MAGNETIC_PROJECTILE_KIND = 34;
constexpr int8_t GOBJ_TYPE_MAGNETIC_GROUP = 3, GOBJ_TYPE_VORTEX_DEBRIS = 5, GOBJ_TYPE_VORTEX = 7;
constexpr int32_t MAGNETIC_GROUP_MAX = 10;
constexpr int32_t VORTEX_DEBRIS_SLOTS = 6, VORTEX_SOLDIER_SLOTS = 10, VORTEX_SOLDIERS_NEEDED = 3;
// The flag of the soldiers the vortex may take: bit 24 of their mission object's flag word.
constexpr uint32_t VORTEX_SOLDIER_FLAG = 1u << 24;
// The player-control flag held while a vortex lives.
constexpr uint32_t VORTEX_PLAYER_CONTROL = 0x400;

// ---- the magnetic drop ----
enum : int16_t { MAGDROP_CHOOSE = 0, MAGDROP_RISE = 1, MAGDROP_GLIDE = 2, MAGDROP_LANDED = 3, MAGDROP_WAIT = 4 };
enum : int16_t { MAGDROP_GROUP = 0, MAGDROP_SINGLE = 1 };
struct MAGDROP {
  int16_t state = MAGDROP_CHOOSE;
  int16_t mode = MAGDROP_GROUP;
  SMOOTH_VALUE rise;   // value: the height risen
  float riseTarget = 0;
  SMOOTH_VALUE glide;  // speed carried from frame to frame
  int16_t lastPoint = -1;
  int16_t rayTest = 0;
  float height = 0;
  float wait = 0;
  float distanceLeft = 0;
  const uint8_t* group = nullptr;  // a mission route read as a point group
  xmathVector target{0, 0, 0};
};
// Starts a magnetic drop on the object (its throw-motion record): mode 0 hops for ever between
// the group's points, mode 1 drops once onto the point. Any other mode is the failed check
// "MAGDROP MODE PROB".
void magdropStart(int32_t mode, const void* group, const xmathVector* point, LEVEL_OBJECT* object, float height,
                  float speed, int32_t rayTest);
// The single drop the boss's water tanks take (mode 1, no group).
void magdropStart(LEVEL_OBJECT* object, int32_t mode, const xmathVector* point, float height, float speed, int32_t ray);
void magdropUpdate(LEVEL_OBJECT* object);
// The weight the magnetic drop gave a room (0 for none).
float magdropRoomWeight(int32_t room);

// ---- the magnetic projectile ----
enum : uint8_t { MAGPROJ_MOVING = 0, MAGPROJ_RESTING = 1, MAGPROJ_RELOCATING = 2 };
struct MAGNETIC_PROJECTILE {
  const uint8_t* route = nullptr;
  float speed = 0;
  float heightOffset = 0;
  float minHeight = 0;
  int8_t index = 0;
  int8_t step = 1;
  uint8_t heavy = 0;
  uint8_t state = MAGPROJ_MOVING;
  float rest = 0;
  AI_MOVER mover;
  xmathMatrix spin;     // a frame's turn
  xmathMatrix turned;   // the spin so far
  xmathVector last{0, 0, 0};
};
// Makes the object a magnetic projectile along the route (row 237).
bool magneticProjectileStart(LEVEL_OBJECT* object, const void* route, float heightOffset, float speed, int32_t reverse,
                             float minHeight);
void magneticProjectileUpdate(LEVEL_OBJECT* object);
// A magnetic projectile lets go (1); any other object answers 0.
bool magneticObjectStop(LEVEL_OBJECT* object);
// Every live magnetic projectile's speeds grow by factor times their value.
void magneticObjectsSpeedUp(float factor);
// A projectile's or debris piece's blow on a character (other objects are not hurt).
void magneticHitCharacter(LEVEL_OBJECT* victim, LEVEL_OBJECT* object, const xmathVector* point, float damage,
                          float rage, bool heavy);

// ---- the magnetic group ----
enum : int32_t { MAGGROUP_CHARGING = 0, MAGGROUP_CHARGED = 1, MAGGROUP_DISCHARGING = 2, MAGGROUP_OFF = 3 };
constexpr float MAGGROUP_FULL = 0.75f;
constexpr float MAGGROUP_HURTS = MAGGROUP_FULL / 4.0f;
struct MAGNETIC_MEMBER {
  LEVEL_OBJECT* object = nullptr;
  uint16_t serial = 0;
  int32_t state = MAGGROUP_CHARGING;
  float timer = 1.0f;
  float strength = 0;
  float lastHit = -1.0f;  // world time of its last blow
};
struct MAGNETIC_GROUP {
  const uint8_t* group = nullptr;
  int32_t count = 0;
  MAGNETIC_MEMBER members[MAGNETIC_GROUP_MAX];
};
// Row 246: on creates the group's controller; off removes every controller of that group.
void magneticGroupSwitch(const void* group, int32_t on);
// The strength of a member's state at its timer (0..0.75).
float magneticGroupStrength(int32_t state, float timer);
// The controllers alive, newest first (at most max); answers their count.
int32_t magneticGroupControllers(MAGNETIC_GROUP** out, int32_t max);

// ---- the vortex ----
enum : int32_t { VORTEX_WAITING = 0, VORTEX_TRAVELLING = 1, VORTEX_SWELLING = 2, VORTEX_ZAPPING = 3, VORTEX_COLLAPSING = 4 };
constexpr uint32_t VORTEX_STOP_DEBRIS = 0x10000, VORTEX_SWELL = 0x20000, VORTEX_GO = 0x40000;
enum : int32_t { DEBRIS_ARRIVING = 0, DEBRIS_ORBITING = 1, DEBRIS_FALLING = 2, DEBRIS_CLOSING = 3, DEBRIS_FLASHING = 4,
                 DEBRIS_FLYING = 5 };
enum : int32_t { SOLDIER_CAUGHT = 0, SOLDIER_PULLED = 1, SOLDIER_LIFTED = 2, SOLDIER_HELD = 3, SOLDIER_THROWN = 4 };
struct VORTEX_SOLDIER {
  LEVEL_OBJECT* character = nullptr;
  uint16_t serial = 0;
  uint32_t animation = 0;
  int32_t state = SOLDIER_CAUGHT;
  SMOOTH_VALUE spin;
  float timer = 0;
  float scale = 1.0f;
};
struct VORTEX {
  xmathMatrix matrix;
  uint32_t swellEffect = 0;
  VORSAAD_TORNADO* tornado = nullptr;
  float size = 1.0f;  // the tornado size's target
  SMOOTH_VALUE sizeSmooth;
  void* record = nullptr;  // the start waypoint's mission object
  const uint8_t* route = nullptr;
  int32_t routeIndex = 0;
  AI_MOVER mover;
  int32_t stage = VORTEX_WAITING;
  float stageTimer = 0;
  float spawnTimer = 0;
  float hurlCooldown = 0;
  float knockTimer = 0;
  void* debrisModels[VORTEX_DEBRIS_SLOTS] = {};
  int32_t nextModel = 0;
  gobj* debris[VORTEX_DEBRIS_SLOTS] = {};
  int32_t debrisCount = 0;
  VORTEX_SOLDIER soldiers[VORTEX_SOLDIER_SLOTS];
  int32_t caught = 0, consumed = 0, needed = VORTEX_SOLDIERS_NEEDED;
  int32_t room = -1;
  uint32_t flags = 0;
  LEVEL_OBJECT* lightning = nullptr;
  uint16_t lightningSerial = 0;
  // The placed objects already knocked over.
  static constexpr int32_t KNOCK_MAX = 64;
  LEVEL_OBJECT* knocked[KNOCK_MAX] = {};
  uint16_t knockedSerial[KNOCK_MAX] = {};
  int32_t knockedCount = 0;
  bool shaking = false;
};
struct VORTEX_DEBRIS {
  SCENE_OBJECT* object = nullptr;
  VORTEX* vortex = nullptr;
  gobj* owner = nullptr;
  int32_t state = DEBRIS_ARRIVING;
  int32_t slot = -1;
  float base = 0;
  SMOOTH_VALUE height;
  SMOOTH_VALUE radius;
  float radiusTarget = 0;
  float angle = 0, angleStep = 0;
  xmathMatrix tilt;
  float flashWait[8] = {}, flashTime[8] = {}, flashLength[8] = {};
  xmathVector flashFrom[8] = {};
  float timer = 0;
  xmathVector hurl{0, 0, 0};
  xmathVector last{0, 0, 0};
  float fallSpeed = 0, floor = 0;
  xmathVector spin{0, 0, 0};
  uint32_t sound = 0;
};
// Row 236: a vortex at the waypoint (a mission record), along the route, its lightning drawn from
// the object.
gobj* vortexSetUp(const void* waypoint, const void* route, LEVEL_OBJECT* lightning);
// Row 295: the first vortex starts travelling.
void vortexGo();
// The first live vortex, null when none.
VORTEX* vortexFirst();
// The fraction of the way the stage 3 arc reaches the hero t seconds into the stage, and the
// reach of the stage 2 arcs with r seconds of the 4.0 s swell left.
float vortexZapReach(float t);
float vortexSwellReach(float r);
// The push of an object d from the vortex: min((5 - d) / 2, 1) x 7 a second (0 from 5.0 on).
float vortexPushFactor(float d);

// ---- the heated flung objects ----
struct HEAT_UP_MOTION {
  xmathVector target{0, 0, 0};
  float heatTime = 0;
  float elapsed = 0;
  float airTimeBase = 0;
  float speedBase = 0;
  float flickerTimer = 0;
  float pitchShakeMax = 0.005f;
  float pitchShake = 0;
  float yawShakeMax = 0.1f;
  float yawShake = 0;
  float damage = 0;
  xmathVector velocity{0, 0, 0};
  float airTime = 0;
  float fallSpeed = 0;
  uint32_t flags = 0;  // bit 0: launched mostly vertically
};
void m7MiscStartHeatUp(LEVEL_OBJECT* object, const xmathVector* target, float heatTime, float airTimeBase,
                       float speedBase, float damageFraction);
void m7MiscHeatUpUpdate(LEVEL_OBJECT* object);
void m7MiscHeatUpLaunch(LEVEL_OBJECT* object);
void m7MiscHeatUpFlight(LEVEL_OBJECT* object);
bool m7MiscHeatUpHitsHero(LEVEL_OBJECT* object, LEVEL_OBJECT* hero, const xmathVector* from, const xmathVector* to,
                          float radius);
void m7MiscHeatUpDestroy(LEVEL_OBJECT* object);
