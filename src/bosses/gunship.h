#pragma once
// The gunship: a script-driven attack helicopter (vehicle control-state type 1) whose one state
// runs gunshipUpdate. Scripts queue routes for it (16 at most), choose its behaviour (hover,
// patrol the routes in a loop or once, fly them and land), switch its searchlight on and force
// an attack; attacking, it hovers near the hero, fires missiles and gun bursts at him, and
// outside mission 2 the view switches to a fixed attack view with a blinking target marker.
// Its motion is physical: an attitude steered towards wanted angles with noise, a horizontal
// velocity from the tilt and a height that follows the goal. The news helicopter of mission 8
// is the same machine with another engine sound.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "bosses/heli.h"
#include "core/xmath.h"
#include "render/sceneneeds.h"  // NOISE_CHANNEL

struct LEVEL_OBJECT;
struct SHADOW;

constexpr int16_t GUNSHIP_VEHICLE_TYPE = 1;
constexpr int32_t GUNSHIP_ROUTES = 16;

enum : int32_t {
  GUNSHIP_LANDED = 0, GUNSHIP_HOVER = 1, GUNSHIP_PATROL_LOOP = 2, GUNSHIP_PATROL_ONCE = 3, GUNSHIP_FLY_AND_LAND = 4,
  GUNSHIP_DESCEND = 5, GUNSHIP_ATTACK = 6
};
// Triggers it fires.
constexpr int32_t GUNSHIP_TRIGGER_DETECTED = 50, GUNSHIP_TRIGGER_RELOAD_REQUEST = 52, GUNSHIP_TRIGGER_RELOADED = 53;

struct GUNSHIP {
  int32_t mode = GUNSHIP_LANDED;
  float rotorPower = 0.1f;
  float rotorAngle = 0;
  NOISE_CHANNEL noise[3];          // pitch, heading, roll
  float attitude[3] = {};          // pitch, heading, roll
  float wanted[3] = {};            // wanted pitch, heading (the sway's centre), roll
  xmathVector velocity{0, 0, 0};   // horizontal velocity; y the height rate
  float attitudeRate[3] = {};
  xmathVector goal{0, 0, 0};
  int32_t goalPoint = -1;          // the route point flown to
  xmathVector pad{0, 0, 0};
  const void* routes[GUNSHIP_ROUTES] = {};
  int32_t routeCount = 0, currentRoute = 0, currentPoint = 0;
  int32_t searchlightOn = 0;
  float spotTimer = 0;
  SHADOW* searchlight = nullptr;
  int32_t seen = 0;
  int32_t resumeMode = 0;
  float missileTimer = 0;
  float lineCheck = 0;
  float burstTimer = 0;
  int32_t ammo = -1;
  float swayRate = 0, swayAmplitude = 0;
  uint32_t engineSound = 0;
  uint8_t missionMode = 0, blocked = 0, narrowBeam = 0;
  // Counts for the readouts and checks.
  uint32_t missiles = 0, gunFrames = 0, impacts = 0;
  xmathVector lastImpact{0, 0, 0};
};

extern float gGunshipViewBlocked;

GUNSHIP* gunshipRecord(const LEVEL_OBJECT* gunship);

// Game commands (the gunship's mission character first; nothing happens for an object that is not
// a made gunship).
void gunshipClearRoutes(LEVEL_OBJECT* gunship);                                // 191
void gunshipAddRoute(LEVEL_OBJECT* gunship, const void* route);                // 192
void gunshipCommand(LEVEL_OBJECT* gunship, int32_t command, int32_t searchlight);  // 193
int32_t gunshipIsIdle(LEVEL_OBJECT* gunship);                                  // 195
void gunshipStartAttackCommand(LEVEL_OBJECT* gunship);                         // 245
void gunshipSetSway(LEVEL_OBJECT* gunship, float period, float amplitude);     // 253

void gunshipStartAttack(LEVEL_OBJECT* gunship);
void gunshipEndAttack(LEVEL_OBJECT* gunship);
// Mission 2's landing zone.
bool gunshipHeroInLandingZone();
// The stick filter of the attack view.
float gunshipStickFilter(float angle, int32_t stick);
// The blinking marker over the hero while the attack view's line to him is blocked.
void gunshipDrawTargetMarker();

extern const CONTROL_STATE_DEF gGunshipDef;
extern const CONTROL_STATE gunshipState;

#define GUNSHIP_CALLBACKS(X)   \
  X(Init, gunshipInit)         \
  X(Destroy, gunshipDestroy)   \
  X(State, gunshipUpdate)

enum GUNSHIP_CALLBACK : uint16_t {
  GUNSHIP_CB_FIRST_ = HELI_CB_END_ - 1,  // the entries follow the helicopter's
#define GUNSHIP_CB_ENUM(kind, fn) C_##fn,
  GUNSHIP_CALLBACKS(GUNSHIP_CB_ENUM)
#undef GUNSHIP_CB_ENUM
  GUNSHIP_CB_END_
};
#define GUNSHIP_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
GUNSHIP_CALLBACKS(GUNSHIP_DECLARE)
#undef GUNSHIP_DECLARE
