#pragma once
// The oil-rig set piece: the heavy rotary gun the hero climbs into (placed type 1), the rotating
// tower (type 6) that carries spinners, targets and dishes (types 9, 10 and 8), the mark where the
// hero stands during the climb-in shot (type 7), and the attack helicopters that fly past and fire
// missiles at him. The gun's first-person view model is made by a routine the player turret
// shares.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct ROOM;

// A first-person view model of the named model in the room at the matrix (both copies), its
// handler spinning bones 1 and 2; a missing model is logged ("bad rig gun") and answers null.
SCENE_OBJECT* rigCreateViewModel(const xmathMatrix* matrix, const char* modelName, int32_t room);

#include "bosses/bosses.h"
#include "bosses/m3_player_turret.h"

// The arms' record: two sway joints, the arms' object, its idle and flinch animations and the
// offset from the camera.
struct RIG_ARMS {
  GUN_STEER_JOINT sway[2];
  SCENE_OBJECT* object = nullptr;
  uint32_t idle = 0, flinch = 0;
  xmathVector offset{0, 0, 0};
};
// The gun's states (bits 0-3 of its state word).
enum : int32_t { RIG_FREE = 0, RIG_CLIMBING = 1, RIG_MANNED = 2 };
constexpr uint32_t RIG_NEAR_MARK = 1u << 10;
struct RIG_INDICATOR {
  float targetRadius = 0.11f, radius = 0.11f, radiusSpeed = 0;
  float x = 0, y = 0;
  uint32_t colour = 0;
  int16_t alpha = 0;
};
struct RIG_GUN {
  GUN_TURN_RECORD turn;
  uint32_t stateWord = 0;  // 0-3 state, 8-9 barrel, 10 a projectile near the aiming mark
  xmathMatrix heroMatrix{};
  xmathVector cameraOffset{0, 1.5f, 0.3f};
  GUN_ZOOM zoom;
  GUN_STEER_JOINT pitch, yaw;
  SCENE_OBJECT* viewModel = nullptr;
  SCENE_OBJECT* climbModel = nullptr;
  uint32_t climbAnimation = 0;
  float refire = 0;
  float hold = 0;
  float spread = 0;
  RIG_INDICATOR indicator;
  RIG_ARMS arms;
  RIG_GUN_HUD hud;  // what the HUD's rig-gun panel reads
  xmathMatrix cameraMatrix{};
};
// A helicopter's record: its target, the hero's position at the spawn, its flight direction, the
// flags (0-3 armed, 4-9 hits left, 10 passed close), its lifetime, missile timer and flame.
struct RIG_HELI {
  LEVEL_OBJECT* target = nullptr;
  xmathVector heroAtSpawn{0, 0, 0};
  xmathVector direction{0, 0, 1};
  uint32_t flags = 0;
  float lifetime = 0;
  float missileTimer = 0;
  uint32_t flame = 0;
  xmathVector lastMove{0, 0, 0};  // last frame's movement and its frame time, for the crash
  float lastFrameTime = 0;
};
constexpr uint16_t RIG_SPINNER_KIND = 20, RIG_TARGET_KIND = 21, RIG_DISH_KIND = 22, RIG_HELI_KIND = 23;

extern LEVEL_OBJECT* gRigGun;
extern RIG_GUN* gRigGunRecord;
extern LEVEL_OBJECT* gRigPlatform;
extern const void* gRigClimbAnchor;
extern uint8_t gRigTargetsDestroyed;
extern uint32_t gRigHeliFlags;

// Placed types 1, 6, 7, 8, 9 and 10.
void rigGunCreate(ROOM* room, const void* item, const char* model);
void rigPlatformCreate(ROOM* room, const void* item, const char* model);
void rigSetClimbAnchor(ROOM* room, const void* item);
void rigDishCreate(ROOM* room, const void* item, const char* model);
void rigSpinnerCreate(ROOM* room, const void* item, const char* model);
void rigTargetCreate(ROOM* room, const void* item, const char* model);
void rigGunUpdate(LEVEL_OBJECT* gun);
// Game command 274 (and the button within 3.8): the climb-in shot, then the hero has the gun.
void rigGunMount();
// Whether the gun is busy for row 159: while the climb-in shot runs.
int32_t rigGunIsBusy(LEVEL_OBJECT* gun);
// Game command 127: a helicopter from the point, armed and with hits as given.
void rigHeliSpawn(float seconds, int32_t armed, int32_t hits, const xmathVector* start);
// Game command 130.
void rigSetHeliFlags(int32_t on, int32_t odds, int32_t armedLow, int32_t armedHigh, int32_t hits);
// The shells' hits on kinds 23, 21 and 22.
void rigHeliHit(LEVEL_OBJECT* heli, const xmathVector* point);
void rigTargetHit(LEVEL_OBJECT* object, const xmathVector* point);
void rigDishHit(LEVEL_OBJECT* object, const xmathVector* point);
// A missile's blast while the rig gun has the view: the arms may flinch, the camera shakes.
void rigGunMissileBlast(const xmathVector* point);
// The HUD's target indicator in the rig-gun mode.
void rigDrawTargetIndicator();
// The arms' model, placed at the matrix in the room ("bad arms mdl" logged when missing).
void rigCreateArms(RIG_ARMS* record, const xmathMatrix* matrix, const char* modelName, int32_t room,
                   const xmathVector* offset, float firstMax, float firstRate, float secondMax, float secondRate);
// The tumble of a shot-down helicopter, its scene object's handler from the hit that downs it
// (an object created with it is a failed check).
int32_t rigHeliCrashHandler(SCENE_OBJECT* object, uint32_t event, uintptr_t argument);
