#pragma once
// Helicopter flight: the rotor records and their pose step, which every helicopter of the game
// shares (the gunship and the oil-rig helicopters too), and the flight controller of the
// helicopter vehicles (control-state type 2): take-off, flying to the goals an order picks, the
// searchlight sweep that finds the hero outdoors, the chase, height holding, sway, climbing away
// and landing. Its rates are per frame at the fixed 60 Hz step.
#include <cstdint>
#include <vector>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "bosses/VoidDroid.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SHADOW;
#ifndef STATEAI_DECLARE_Destroy
#define STATEAI_DECLARE_Destroy(fn) void fn(LEVEL_OBJECT* character);
#endif

// The vehicle record's control-state type that makes a helicopter.
constexpr int16_t HELI_VEHICLE_TYPE = 2;
// Bone type bits of rotor bones: the main rotor spins about x, the tail rotor about y.
constexpr uint32_t HELI_BONE_MAIN_ROTOR = 4, HELI_BONE_TAIL_ROTOR = 8;

struct HELI_ROTOR {
  uint16_t axis = 0;  // 0 about x (main), 1 about y (tail)
  int16_t bone = 0;
  float angle = 0;    // radians, [0, 2 pi)
  float speed = 0;    // radians per frame
  float nominal = 0;  // -0.4 main, 0.25 tail
  float acceleration = 0;
  float target = 0;
};
// A helicopter's rotors and the custom animation that poses them.
struct HELI_ROTORS {
  int16_t count = 0;
  uint32_t animId = 0;
  std::vector<HELI_ROTOR> rotors;
};

struct HELI_OSCILLATOR {
  float value = 0, rate = 0, peakRate = 0, step = 0;
  uint32_t phase = 0;  // 0-3
  int16_t repeats = 0;  // frames held at the turn between the halves; -1 ends after the first half
  uint8_t running = 0;
  float sign = 1.0f;    // a sway of either sense
};

// Flight modes.
enum : uint8_t {
  HELI_IDLE = 0, HELI_PREPARE = 1, HELI_LIFT_OFF = 2, HELI_LEVEL_OFF = 3, HELI_CHOOSE = 4, HELI_FLY = 5,
  HELI_CHASE = 6, HELI_CLIMB_AWAY = 7, HELI_LAND = 8, HELI_LANDED = 9, HELI_DONE = 10
};
// Order kinds of game command 37.
enum : int16_t {
  HELI_ORDER_WANDER = 0, HELI_ORDER_AHEAD = 1, HELI_ORDER_CHASE = 2, HELI_ORDER_CHASE2 = 3, HELI_ORDER_LAND = 4,
  HELI_ORDER_PATH = 5, HELI_ORDER_RESUME = 6
};
// The fifth flag word's bits of a flight: taking off, flying.
constexpr uint32_t HELI_F5_TAKING_OFF = 1u << 25, HELI_F5_FLYING = 1u << 26;

struct HELI_FLIGHT {
  uint8_t mode = HELI_IDLE;
  uint8_t waypoint = 255;  // 255 none
  uint8_t spotted = 0, sweepDirection = 1, lostSight = 0;
  HELI_OSCILLATOR sway;
  float swaySign = 1.0f;
  LEVEL_OBJECT* target = nullptr;  // null: the hero
  xmathVector goal{0, 0, 0};
  float cruiseSpeed = 0;  // the forward speed now
  float pitch = 0, heading = 0, roll = 0;
  float turnRate = 0;
  float goalFloor = 0;  // floor height at the goal
  uint8_t hovering = 0, stuck = 0, stuckCount = 0;
  float hoverHeight = 0;
  float arrivalRadius = 15.0f, maxSpeed = 0.0722f, goalDistance = 0;
  int16_t order = 0;
  float climbSpeed = 0;
  int16_t frame = 0;
  float startHeight = 0;
  float heightMargin = 0;
  xmathVector search{0, 0, 0};
  float sweep = 0;  // -25..25
  uint32_t engineSound = 0;
  const void* path = nullptr;  // the flight path of order 5 (a mission route)
  int32_t value = 0;
  float wantedHeight = 30.0f;
  float timers[5] = {};  // [0] the sighting check
  SHADOW* searchlight = nullptr;
  int32_t searchlightRoom = -1;
};
extern SHADOW* gHeliSpotlight;  // the last searchlight a helicopter made

// ---- the rotors (used by every helicopter) ----
int32_t heliCountRotors(LEVEL_OBJECT* helicopter);
void heliInitRotors(LEVEL_OBJECT* helicopter);
void heliSpinRotors(LEVEL_OBJECT* helicopter, int32_t now);
void heliStopRotors(LEVEL_OBJECT* helicopter);
// The custom animation's pose step.
struct SCENE_OBJECT;
struct ANIM_INSTANCE;
void heliPoseRotors(SCENE_OBJECT* object, ANIM_INSTANCE* instance, uint32_t phase, float argument);
// The rotor records of a helicopter (null without).
HELI_ROTORS* heliRotors(const LEVEL_OBJECT* helicopter);
void heliFreeRotors(const LEVEL_OBJECT* helicopter);

// ---- the flight ----
// Game command 37: the helicopter of the vehicle record gets an order; a record that is not a
// vehicle's ("Problem with Vehicle Ptr") or whose vehicle is not made ("Not Created: %s") is
// refused. Order 5 flies the path (a mission route); a path without points is refused ("No heli
// flightpath"). The value is the wander range or the lead of orders 0 and 1.
void heliOrder(const void* record, int32_t kind, LEVEL_OBJECT* target, int32_t value, const void* path, float height);
void heliApplyOrder(LEVEL_OBJECT* helicopter, int32_t kind, LEVEL_OBJECT* target, int32_t value, const void* path,
                    float height);
// The flight record of a helicopter (null for any other object).
HELI_FLIGHT* heliFlight(const LEVEL_OBJECT* helicopter);
void heliMove(LEVEL_OBJECT* character, const xmathVector* vector);
// A random number 0..1 the flight draws (the runtime generator); the stuck rule and the sway read it.
float heliRandom();
// The outdoor mark of a room (its model's outdoor flag).
bool heliRoomOutdoors(int32_t room);

extern const CONTROL_STATE_DEF gHeliDef;
extern const CONTROL_STATE heliFlyingState;

#define HELI_CALLBACKS(X) \
  X(Init, heliInit)       \
  X(Destroy, heliDestroy) \
  X(State, heliUpdate)

enum HELI_CALLBACK : uint16_t {
  HELI_CB_FIRST_ = VOID_DROID_CB_END_ - 1,  // the entries follow the void droids'
#define HELI_CB_ENUM(kind, fn) C_##fn,
  HELI_CALLBACKS(HELI_CB_ENUM)
#undef HELI_CB_ENUM
  HELI_CB_END_
};
#define HELI_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
HELI_CALLBACKS(HELI_DECLARE)
#undef HELI_DECLARE
