#pragma once
// Vehicles: level objects made by script from the mission's 12-byte vehicle records. Their model's
// mount points make them vehicles (kind 1 a fixed wheel, 2 a steering wheel, 16 a rotating gun, at
// most two guns). A vehicle may carry a gunner at its turret mount, drive along a route as a rail,
// and its rotating guns turn towards the hero and fire. Its behaviour runs in control states of
// its own, whose callbacks join the control-state callback table after the security devices'.
#include <cstddef>
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "level/securitystates.h"

struct LEVEL_OBJECT;
struct SNDSCRIPT_INSTRUCTION;

enum : uint32_t { VEHICLE_MOUNT_FIXED_WHEEL = 1, VEHICLE_MOUNT_STEERING_WHEEL = 2, VEHICLE_MOUNT_GUN = 16 };
constexpr int32_t VEHICLE_MAX_GUNS = 2;
constexpr int32_t VEHICLE_TURRET_MOUNT = 11;

struct VEHICLE_WHEEL {
  uint16_t steering = 0;  // a steering wheel (mount kind 2)
  uint16_t mount = 0;
  float spin = 0;         // radians turned so far
};
// The vehicle's wheel block (`extraData`): the wheel list first (the block's sub-block, freed with
// it), then the steering value the rail's turn planning writes into the block's third word.
struct VEHICLE_WHEELS {
  VEHICLE_WHEEL* wheels = nullptr;
  float steering = 0;
  uint32_t railValue = 0;
  uint16_t wheelCount = 0;
  uint16_t driveMode = 0;
  uint32_t cleared[2] = {};
  uint32_t navWords[3] = {};
  float speed = 0;        // the drive's eased speed
  float steerAngle = 0;   // the steering wheels' angle
  xmathVector railTarget{0, 0, 0};
};
static_assert(offsetof(VEHICLE_WHEELS, steering) == 2 * sizeof(float), "the steering value is the block's third word");

struct VEHICLE_GUN {
  uint16_t mount = 0;
  float yaw = 0, pitch = 0, turn = 0;
  uint32_t fireState = 0;
  LEVEL_OBJECT* target = nullptr;
  int32_t last = -1;
  uint32_t shots = 0;  // shots fired, for the readout and checks
};
struct VEHICLE_GUNS {
  uint32_t count = 0;
  VEHICLE_GUN guns[VEHICLE_MAX_GUNS];
};

// The vehicle's turret: the gunner, the turret's yaw and pitch targets and its aiming byte.
struct VEHICLE_TURRET {
  LEVEL_OBJECT* gunner = nullptr;
  uint16_t gunnerSerial = 0;
  float yaw = 0, pitch = 0;
  uint8_t aiming = 0;
  uint32_t engineSound = 0;
  uint32_t shots = 0;
};

extern SNDSCRIPT_INSTRUCTION* gVehicleEngineSFX;

// Whether a script record is a vehicle record (a 12-byte record with a type); with mustExist its
// mission object must have a made object ("Not Created: %s", the type's name). Bad records are
// logged; 0 refuses.
int32_t vehicleCheckRecord(const void* record, int32_t mustExist);
// Command 28: makes the vehicle of a vehicle record. A model with more than two gun mounts
// ("Too many rotating guns") makes no vehicle.
LEVEL_OBJECT* vehicleCreate(const void* record);
int32_t vehicleCountWheels(const LEVEL_OBJECT* object);
int32_t vehicleCountGuns(const LEVEL_OBJECT* object);  // -1 with more than two
void vehicleInitWheels(LEVEL_OBJECT* object, int32_t driveMode);
void vehicleInitGuns(LEVEL_OBJECT* object);
// The kind-31 set-up of a placed vehicle.
void vehicleSetUp(LEVEL_OBJECT* object);
// Command 258: 0 when the vehicle already has a gunner (logged by the command).
int32_t vehicleSetGunner(LEVEL_OBJECT* vehicle, LEVEL_OBJECT* gunner);
// Command 259.
void vehicleSetTurretTarget(LEVEL_OBJECT* vehicle, LEVEL_OBJECT* target);
void vehicleAimTurret(LEVEL_OBJECT* vehicle, LEVEL_OBJECT* target);
VEHICLE_TURRET* vehicleTurret(const LEVEL_OBJECT* vehicle);
// What the rail step of route following calls each frame.
void vehicleGunnerCheckSight(LEVEL_OBJECT* vehicle, void* record);
void vehicleUpdateRotatingGun(LEVEL_OBJECT* vehicle, int32_t flag);
void vehicleUpdateRailTarget(LEVEL_OBJECT* vehicle, int32_t flag);
bool vehicleMovesStraight(const LEVEL_OBJECT* vehicle);
void vehicleSpawnMuzzleFlash(LEVEL_OBJECT* vehicle, int32_t gun, float size);
// The hero's claws struck one of the vehicle's parts (a bone whose id has bit 0x20) at the point.
struct xmathVector;
void vehicleClawPartHit(LEVEL_OBJECT* vehicle, int32_t bone, const xmathVector* point);

#define VEHICLE_CALLBACKS(X)          \
  X(Condition, vehicleOnRail)         \
  X(Condition, vehicleTurretReady)    \
  X(State, vehicleDrive)              \
  X(State, vehicleEngineOn)           \
  X(State, vehicleEngineOff)          \
  X(State, vehicleTurretEnter)        \
  X(State, vehicleTurretFire)         \
  X(State, vehicleStandStill)         \
  X(State, vehicleGunnerToStand)      \
  X(State, vehicleGunnerToAim)        \
  X(State, vehicleGunnerToFire)

enum VEHICLE_CALLBACK : uint16_t {
  VEHICLE_CB_FIRST_ = SECURITY_CB_END_ - 1,  // the entries follow the security devices'
#define VEHICLE_CB_ENUM(kind, fn) C_##fn,
  VEHICLE_CALLBACKS(VEHICLE_CB_ENUM)
#undef VEHICLE_CB_ENUM
  VEHICLE_CB_END_
};
#define VEHICLE_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
VEHICLE_CALLBACKS(VEHICLE_DECLARE)
#undef VEHICLE_DECLARE

// The definition a vehicle of the control-state type runs (null outside 0-4).
const CONTROL_STATE_DEF* vehicleDefinition(int32_t stateType);
// The definitions of control-state types 0-4, and the states (for the checker and the tests).
extern const CONTROL_STATE_DEF gVehicleDefs[5];
extern const CONTROL_STATE vehicleIdle, vehicleDriving, vehicleTurretState;
// The gunner's three states: standing at the turret (no turret work, and when the turret is left),
// aiming (while the turret state runs) and firing (the frame the turret fires).
extern const CONTROL_STATE vehicleGunnerStand, vehicleGunnerAim, vehicleGunnerFire;
