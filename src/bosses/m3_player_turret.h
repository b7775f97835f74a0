#pragma once
// The third mission's gun emplacements: the player turret (placed type 11), an assault cannon
// that guards its area on its own and that the hero can climb into and fire himself, and the
// automatic floor guns (placed type 12) that sweep a room and fire at what their sight catches.
// Both run on the guns module's turret controller and burst timer; the sight test every gun
// relies on and the script entry points that switch these guns live here too.
#include <cstdint>

#include "core/xmath.h"
#include "level/guns.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct ROOM;

// A steered angle of a manned gun: where it heads, where it is, its speed, and the limits.
struct GUN_STEER_JOINT {
  float target = 0, current = 0, speed = 0, maximum = 0, rate = 0, braking = 0;
};
// A field-of-view ease (degrees).
struct GUN_ZOOM {
  float target = 90, current = 90, speed = 0, maximum = 300, rate = 60;
};
// The orientation follow of a view model: the step turned last frame, its speed and limits.
struct GUN_TURN_RECORD {
  xmathQuaternion step{0, 0, 0, 1};
  float speed = 0;
  float limits[3] = {100, 50, 50};
};

// The turret's states (bits 0-5 of its state word).
enum : int32_t { TURRET_SCAN = 0, TURRET_TRACK = 1, TURRET_MANNED = 2, TURRET_MANNABLE = 3, TURRET_FAILING = 4,
                 TURRET_FINISHED = 5 };
constexpr uint32_t TURRET_WORD_MANNABLE = 1u << 20;
constexpr uint32_t TURRET_WORD_PROMPT = 1u << 21;

// The player turret's record. It starts with the guns module's mission-turret head (the sight,
// the controller, a mode word and the target), which the guns' script operations read.
struct PLAYER_TURRET {
  MISSION_TURRET head;
  xmathMatrix gunMatrix{};
  GUN_TURN_RECORD turn;
  xmathMatrix placement{};
  uint32_t stateWord = 0;  // 0-5 state, 6-12 gun bone, 14-19 sight settling, 20 mannable, 21 prompt
  uint32_t poseAnimation = 0;
  GUN_ZOOM zoom;
  int32_t barrel = 0;
  float lastShot = -1000.0f;
  xmathMatrix heroMatrix{};
  float exitHold = 0;
  LEVEL_OBJECT* target = nullptr;
  SCENE_OBJECT* viewModel = nullptr;
  float failTimer = 0;
  GUN_STEER_JOINT yaw, pitch;  // the hero's aim while he mans it
  xmathMatrix viewMatrix{};
};

// The floor guns' states (bits 0-4 of the mode word).
enum : int32_t { FLOOR_SWEEP = 0, FLOOR_AIM = 1, FLOOR_FIRE = 2, FLOOR_STAND_BY = 3, FLOOR_IDLE = 4,
                 FLOOR_SWITCHED_OFF = 5 };
constexpr uint32_t FLOOR_HERO_ONLY = 1u << 5;

// A floor gun's record: the mission-turret head (its mode word the state word, its target the aim
// point), then what the gun keeps of its own.
struct AUTO_GUN {
  MISSION_TURRET head;
  float barrels[2][3] = {};
  int32_t gunBone = -1;
  uint32_t poseAnimation = 0;
  float searchCountdown = 0;
  float sweepOffset = 0;
};

extern LEVEL_OBJECT* gM3PlayerTurret;
extern int32_t gM3TurretUsable;

PLAYER_TURRET* m3PlayerTurretOf(LEVEL_OBJECT* object);  // null for other objects
AUTO_GUN* m3FloorGunOf(LEVEL_OBJECT* object);           // null for other objects

// Placed types 11 and 12: the objects, stored in their placed records by the caller.
LEVEL_OBJECT* m3PlayerTurretCreate(ROOM* room, const void* placedItem, const char* modelName);
LEVEL_OBJECT* m3FloorGunCreate(ROOM* room, const void* placedItem, const char* modelName);
void m3PlayerTurretUpdate(LEVEL_OBJECT* turret);
void m3FloorGunUpdate(LEVEL_OBJECT* gun);
// Game command 247.
void m3PlayerTurretSetUsable(int32_t value);
// Game command 286: the turret turns on the hero (logged refusal without a turret).
void m3PlayerTurretAttackHero();
// The hero died while the turret had the view: the mission fails 2.0 s later.
void m3PlayerTurretStartFailure();
void m3PlayerTurretSetMannable(LEVEL_OBJECT* turret);
void m3PlayerTurretClearMannable(LEVEL_OBJECT* turret);
// Floor guns and sentry turrets: non-zero switches off (state 5), zero stands by (state 3).
void m3PlayerTurretSwitchOff(LEVEL_OBJECT* gun, int32_t off);
void m3FloorGunPickState(LEVEL_OBJECT* gun, MISSION_TURRET* record);
// The controller's aiming step at the target, at once (command 11's aim-now).
void m3TurretAimAtTarget(LEVEL_OBJECT* gun, MISSION_TURRET* record);
void m3PlayerTurretMount(LEVEL_OBJECT* turret);
void m3PlayerTurretDismount(LEVEL_OBJECT* turret);
void m3PlayerTurretDrawPrompt(LEVEL_OBJECT* turret);

// The manned guns' shared steps (the rig gun uses them too).
void m3PlayerTurretZoom(GUN_ZOOM* zoom, float low, float high);
void m3PlayerTurretSteerJoint(GUN_STEER_JOINT* joint, float low, float high, uint64_t toLow, uint64_t toHigh,
                              int32_t stick, float scale);
void m3PlayerTurretViewMatrix(const xmathMatrix* base, const xmathVector* offset, float yaw, float pitch,
                              xmathMatrix* out);
// The view model turned towards the matrix's orientation with the turn record.
void m3PlayerTurretFollow(GUN_TURN_RECORD* turn, SCENE_OBJECT* model, const xmathMatrix* to, const xmathVector* at);

// The gun sight test: the target lies in the sight's cone and is the first object a segment from
// the sight meets.
uint32_t voidArenaCanSeeTarget(LEVEL_OBJECT* viewer, LEVEL_OBJECT* target, int32_t room, const GUN_MUZZLE* sight);
