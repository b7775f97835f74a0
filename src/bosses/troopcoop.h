#pragma once
// The troop transport (vehicle control-state type 3): a hovering transport driven by four tilting
// jets and a main thruster. It flies a ring of up to 32 waypoints or patrols a square around a
// point, banks into its turns, carries up to eight passengers on its "PASS_*" mount points and
// drops them, and, once a patrol gives it an interval, fires missiles or shots at the hero.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "bosses/gunship.h"
#include "core/xmath.h"
#include "render/sceneneeds.h"  // NOISE_CHANNEL

struct LEVEL_OBJECT;
struct SCENE_OBJECT;

constexpr int16_t TROOPCOOP_VEHICLE_TYPE = 3;
constexpr int32_t TROOPCOOP_WAYPOINTS = 32;
constexpr int32_t TROOPCOOP_THRUSTERS = 5;
constexpr int32_t TROOPCOOP_PASSENGERS = 8;

struct TROOPCOOP_THRUSTER {
  xmathMatrix matrix{};
  float thrust = 0;
  int32_t mount = -1;  // the mount point's index, -1 when the model has none of that name
  uint32_t system = 0;  // the particle system's handle
};

struct TROOPCOOP {
  TROOPCOOP_THRUSTER thrusters[TROOPCOOP_THRUSTERS];
  int32_t mode = 0;              // 0 hold, 1 patrol
  float attitude[3] = {};        // bank, heading, pitch
  float bankSpeed = 0, headingSpeed = 0, pitchSpeed = 0;
  NOISE_CHANNEL bankNoise, pitchNoise;
  float speed = 0;
  float climbSpeed = 0;
  float bankTarget = 0, pitchTarget = 0, heightTarget = 0;
  float speedFactor = 0;
  LEVEL_OBJECT* passengers[TROOPCOOP_PASSENGERS] = {};
  xmathVector patrolCentre{0, 0, 0};
  float patrolRadius = 0;
  float fireInterval = -1.0f;
  float fireTimer = 0;
  xmathVector waypoints[TROOPCOOP_WAYPOINTS]{};
  int32_t head = 0;
  int32_t count = 0;
  int32_t faceActive = 0;
  xmathVector facePoint{0, 0, 0};
  // Counts for the readouts and checks.
  uint32_t arrivals = 0, shots = 0, missiles = 0;
};

TROOPCOOP* troopcoopRecord(const LEVEL_OBJECT* transport);

// Game commands (nothing happens for an object that is not a made transport).
void troopcoopSetPatrol(LEVEL_OBJECT* transport, const xmathVector* centre, float radius, float fireInterval);  // 148
void troopcoopStop(LEVEL_OBJECT* transport);                                                                  // 149
void troopcoopSetRoute(LEVEL_OBJECT* transport, const void* path, int32_t clear);                             // 150
void troopcoopAddPassenger(LEVEL_OBJECT* transport, LEVEL_OBJECT* passenger, int32_t slot);                   // 151
void troopcoopDropPassenger(LEVEL_OBJECT* transport, int32_t slot);                                           // 160
void troopcoopClearWaypoints(LEVEL_OBJECT* transport);                                                        // 173
void troopcoopFace(LEVEL_OBJECT* transport, const xmathVector* point);                                        // 174

// A waypoint joins the ring; 0 when 32 are queued ("too many troopcoop waypoints").
int32_t troopcoopAddWaypoint(LEVEL_OBJECT* transport, const xmathVector* point);
void troopcoopStartPatrol(LEVEL_OBJECT* transport);
void troopcoopResetMotion(LEVEL_OBJECT* transport);
void troopcoopInitThrusters(LEVEL_OBJECT* transport);

extern const CONTROL_STATE_DEF gTroopcoopDef;
extern const CONTROL_STATE troopcoopState;

#define TROOPCOOP_CALLBACKS(X)   \
  X(Init, troopcoopInit)         \
  X(Destroy, troopcoopDestroy)   \
  X(State, troopcoopUpdate)

enum TROOPCOOP_CALLBACK : uint16_t {
  TROOPCOOP_CB_FIRST_ = GUNSHIP_CB_END_ - 1,  // the entries follow the gunship's
#define TROOPCOOP_CB_ENUM(kind, fn) C_##fn,
  TROOPCOOP_CALLBACKS(TROOPCOOP_CB_ENUM)
#undef TROOPCOOP_CB_ENUM
  TROOPCOOP_CB_END_
};
#define TROOPCOOP_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
TROOPCOOP_CALLBACKS(TROOPCOOP_DECLARE)
#undef TROOPCOOP_DECLARE
