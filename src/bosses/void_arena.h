#pragma once
// The void arena of the Brontavex battle: a ring of up to eight electrified columns ("arenapost",
// placed items of type 18) joined by invisible boundary walls. It switches itself on, shocks and
// pushes back whoever touches a column or a wall, tells the boss when its charge would leave the
// ring, drifts gas clouds towards the hero and later fades out. The same module holds the spawner
// that sends waves of arena soldiers (character type 12) while the hero mans a gun.
#include <cstdint>

#include "bosses/bosses.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct ROOM;
struct gobj;

constexpr int32_t VOID_ARENA_POSTS = 8;
constexpr int32_t VOID_ARENA_SOLDIER_TYPE = 12;

struct VOID_ARENA_POST {
  LEVEL_OBJECT* object = nullptr;
  xmathVector emitter{0, 0, 0};  // the post's position moved along its matrix's (0, 0, -1)
  int32_t key = 0;               // the ring order
};
struct VOID_ARENA_WALL {
  xmathMatrix box{};             // Z along the wall, at its midpoint
  xmathVector boxMin{0, 0, 0}, boxMax{0, 0, 0};
  xmathVector quad[4]{};         // the wall's quad through the middle of the box
  xmathVector normal{0, 0, 0};   // away from the arena's centre
  float d = 0;                   // dot(normal, a point of the wall)
  float lastTouch = -9999.9f;    // world time
};
struct VOID_ARENA {
  VOID_ARENA_POST posts[VOID_ARENA_POSTS];
  VOID_ARENA_WALL walls[VOID_ARENA_POSTS];
  int32_t room = -1;
  int32_t postCount = 0;
  int32_t wallCount = 0;  // postCount, or 0 for fewer than three posts
  int32_t stage = 0;      // 0 set up, 1 switch on, 2 running, 3 switch off, 4 fading out, 5 off
};

extern VOID_ARENA* gVoidArena;
extern xmathVector gVoidArenaCentre;
extern float gVoidArenaFade, gVoidArenaFadeRate;
extern int32_t gVoidArenaGasAllowed;
extern float gVoidArenaCloudPull;

// A placed post (placed type 18): the first makes the arena. A ninth is refused ("Too many arena
// posts").
void voidArenaAddPost(const void* placedItem, const xmathMatrix* matrix, int32_t room);
// The arena starts to switch off (stage 3) unless it already is.
void voidArenaRaiseStage();
// While the arena's fences are up (world flags bit 11): the first wall the point comes nearer to
// than the radius gives its normal and 1; else 0.
int32_t voidArenaWallHit(const xmathVector* point, float radius, xmathVector* outNormal);
// A gas cloud forms at the point (a gas grenade's explosion); without a free slot it is dropped.
void voidArenaSpawnGasCloud(const xmathVector* point);
// Game command 138: waves of type-12 soldiers of the group while the hero mans a gun.
void voidArenaStartSpawner(int32_t group, int32_t maxAlive, int32_t interval, int32_t firingTime, int32_t count);
// The arena's general object's callbacks.
void voidArenaUpdate(gobj* object);
void voidArenaDraw(gobj* object);
// The hero's gas timer (0..3).
float voidArenaHeroGas();

// The arena soldier's definition and its leaving state.
struct CONTROL_STATE;
struct CONTROL_STATE_DEF;
extern const CONTROL_STATE_DEF gVoidArenaSoldierDef;
const CONTROL_STATE& voidArenaSoldierLeaveState();

#include "ai/Stateai.h"
#include "bosses/brontavex.h"
#define VOID_ARENA_CALLBACKS(X)          \
  X(State, voidArenaSoldierFire)         \
  X(Condition, voidArenaSoldierFired)    \
  X(State, voidArenaSoldierGone)         \
  X(Condition, voidArenaSoldierMayGas)   \
  X(State, voidArenaSoldierLookAtHero)   \
  X(State, voidArenaSoldierGasShot)      \
  X(Death, voidArenaSoldierDeath)

enum VOID_ARENA_CALLBACK : uint16_t {
  VOID_ARENA_CB_FIRST_ = BRONTAVEX_CB_END_ - 1,  // the entries follow the Brontavex's
#define VOID_ARENA_CB_ENUM(kind, fn) C_##fn,
  VOID_ARENA_CALLBACKS(VOID_ARENA_CB_ENUM)
#undef VOID_ARENA_CB_ENUM
  VOID_ARENA_CB_END_
};
#define VOID_ARENA_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
VOID_ARENA_CALLBACKS(VOID_ARENA_DECLARE)
#undef VOID_ARENA_DECLARE

// ---- the camera drones ----
// A flying surveillance camera ("VOID_CAMERA.MDL", level objects of kind 25) gliding along a
// mission route (looping or back and forth), pausing every few points to sweep its view, raising
// the red alert when its cone catches the hero (then silent for 240 frames).
constexpr uint16_t VOID_CAMERA_KIND = 25;
enum : int32_t { VOID_CAMERA_MOVING = 0, VOID_CAMERA_PAUSING = 1, VOID_CAMERA_TURNING_BACK = 2, VOID_CAMERA_PARKED = 3 };
struct VOID_CAMERA {
  xmathMatrix bodyMatrix{};
  xmathMatrix view{};
  LEVEL_OBJECT* drone = nullptr;
  const uint8_t* path = nullptr;  // a mission route, null for none
  int32_t pointCount = 0;
  const void* missionObject = nullptr;
  xmathVector target{0, 0, 0};
  xmathVector direction{0, 0, 1};
  float turnSpeed = 0;
  int32_t index = -1;            // the path point it heads for (its own word: any path length)
  int32_t direction1 = 1;        // +1 or -1 along the path
  int32_t mode = VOID_CAMERA_PARKED;
  int32_t looping = 0;
  int32_t pauseInterval = 0;     // 0..127
  int32_t pointsLeft = 0;
  int32_t slowing = 0;
  int32_t vertical = 0;
  int32_t sweepTurnsBody = 0;
  int32_t startAtZero = 0;
  float speed = 0, maxSpeed = 0, acceleration = 0, distance = 0;
  xmathVector viewOffset{0, 0.2f, 0.35f};
  float sweepTarget = 0, sweep = 0, sweepSpeed = 0;
  float heightOffset = 0;
  float range = 0;
  float sightTimer = 1.0f;
  int32_t lastSeenFrame = -100;
  float sweepAmplitude = 0.5f;
  float startYaw = 0;
  float headingTarget = 0, heading = 0, headingSpeed = 0;
  float headingMaxSpeed = 1.0f, headingRate = 1.0f;
  float yaw = 0;                 // the body's facing about the vertical
  float spin = 0;                // the body's spin while it moves
  float viewYaw = 0;             // the view's yaw last frame
};
// Game command 117: a drone at the mission object's placement on the route.
LEVEL_OBJECT* voidCameraCreate(const void* missionObject, const void* path, float speed, int32_t looping,
                               float heightOffset, float range, int32_t pauseInterval, int32_t startAtZero);
// Game command 145: the sweep of the drone of the mission object turns its body too (or not).
void zoneFlagObject(const void* missionObject, int32_t on);
VOID_CAMERA* voidCameraOf(const LEVEL_OBJECT* drone);
// The drone's per-frame function.
void voidCameraUpdate(LEVEL_OBJECT* drone);
// Whether the drone stands still: parked without pause points.
bool voidCameraIsStill(const VOID_CAMERA* camera);
