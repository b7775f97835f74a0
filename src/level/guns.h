#pragma once
// Guns: the sentry guns of the rooms' gun lists (level objects of kind 19) with the burst timer
// that paces every gun's shots and the laser-sight queue; the turret controller that tracks a
// target with a yaw and a pitch joint, and the floor guns built on it; the script operations that
// tune the guns and mission turrets near a placement, the turrets' alarm check, the "Show NEAREST
// GUNS Data" readout and the spark streaks of the boss code.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct LEVEL_GROUP;
struct ROOM;
struct SCENE_OBJECT;

// ---- burst timer ----
struct GUN_BURST_TIMER {
  int32_t burstsLeft = 0;  // 0 given at initialisation becomes 999999
  uint8_t done = 0;        // the last burst has been fired
  uint8_t fireNow = 0;     // a shot may be fired now
  int16_t shotsPerBurst = 0;
  int16_t shotsLeft = 0;
  float shotDelay = 0;
  float shotCountdown = 0;
  float reloadTime = 0;
  float reloadCountdown = 0;
};
void gunInitBurstTimer(GUN_BURST_TIMER* t, int32_t bursts, int32_t shotsPerBurst, float shotDelay, float reloadTime);
// From a 56-byte weapon record; a rate of fire of 0 (or below) never fires.
void gunSetBurstTimerFromDef(GUN_BURST_TIMER* t, const void* record);
uint32_t gunBurstTimerReady(GUN_BURST_TIMER* t);
void gunBurstTimerShotFired(GUN_BURST_TIMER* t);

// ---- sentry guns ----
constexpr uint16_t SENTRY_GUN_KIND = 19;
enum : uint8_t { SENTRY_DORMANT = 0, SENTRY_RISING = 1, SENTRY_SEARCHING = 2, SENTRY_FIRING = 3, SENTRY_RETRACTING = 4,
                 SENTRY_SPENT = 5 };
enum : uint16_t { SENTRY_SETTLED = 1, SENTRY_TARGETS_PLAYER = 2 };
struct SENTRY_GUN {
  float targetCentre[4] = {0, 0, 0, 1};
  xmathVector restPos{0, 0, 0};
  xmathVector raisedPos{0, 0, 0};
  xmathVector muzzleOffset{-0.2f, 0.5f, 2.0f};
  int32_t muzzleBone = 1;
  xmathVector muzzlePos{0, 0, 0};
  float targetDist = 0;
  float spread = 1.0f;
  float range = 20.0f;
  float keepRange = 21.0f;
  float moveSpeed = 0;
  float moveMax = 1.0f;
  float moveRate = 0.4f;
  float nextSightTest = 0;
  uint8_t state = SENTRY_DORMANT;
  int8_t hitPoints = 0;
  uint16_t gunFlags = 0;
  LEVEL_OBJECT* target = nullptr;
  float targetRetry = 0;
  const void* alarmPoints[2] = {};
  int8_t alarmPointCount = 0;
  uint8_t inRange = 0;
  uint8_t sees = 0;
  float seenTime = 0;
  float settledTime = 0;
  GUN_BURST_TIMER burst;
};
SENTRY_GUN* gunSentryOf(LEVEL_OBJECT* gun);  // null for other objects
// Every gun record of a room's list (76 bytes each).
void gunCreateFromMission(ROOM* room, const void* records, int32_t count);
LEVEL_OBJECT* gunCreate(uint32_t record, int32_t roomId);
// The sentry of a placement in a scene (gunCreate's object without its record).
struct SCENE;
struct MODEL;
LEVEL_OBJECT* gunCreateSentryAt(SCENE* scene, MODEL* model, const xmathMatrix* matrix, int32_t roomId);
void gunSentryUpdate(LEVEL_OBJECT* gun);
void gunActivateAll();
void gunDeactivateAll(int32_t a, int32_t b);
// Logs "Max alarm pts" and keeps the two it has when a third is given.
void gunAddAlarmPoint(LEVEL_OBJECT* gun, const void* point);
void gunClawHit(LEVEL_OBJECT* gun, const xmathVector* point);
void gunOnHit(LEVEL_OBJECT* gun);
void gunTakeDamage(LEVEL_OBJECT* gun, int32_t amount);
void gunRetract(LEVEL_OBJECT* gun);
uint32_t gunSightThrottle();
extern float gunLastSighting;

// ---- laser sights ----
struct LASER_SIGHT {
  LEVEL_OBJECT* gun = nullptr;
  LEVEL_OBJECT* target = nullptr;
  xmathVector muzzle{0, 0, 0};
  float time = 0;
  float duration = 0;
};
constexpr int32_t LASER_SIGHT_MAX = 6;
extern LASER_SIGHT gLaserSights[LASER_SIGHT_MAX];
extern int32_t gLaserSightCount;
void gunQueueLaserSight(LEVEL_OBJECT* gun, const xmathVector* muzzle, LEVEL_OBJECT* target, float time, float duration);
void gunClearLaserSights();  // the world update's start of frame
void gunDrawLaserSights();

// ---- turret controller ----
struct TURRET_JOINT {
  float rest = 0, current = 0, speed = 0, maxSpeed = 0, accel = 0, decel = 0;
};
enum : uint32_t { TURRET_IN_REACH = 1, TURRET_SEEN = 2, TURRET_LIMITS = 4, TURRET_HELD = 8 };
struct TURRET_CONTROLLER {
  TURRET_JOINT yawJoint;
  TURRET_JOINT pitchJoint;
  const void* target = nullptr;  // a MISSION_CHARACTER or a route waypoint (its MISSION_OBJECT at 8)
  xmathVector targetPoint{0, 0, 0};
  float range = 0;
  uint32_t ctrlFlags = 0;
  float limitCentre = 0;
  float yawMin = 0, yawMax = 0;
  float basePitch = 0;
  float pitchMin = 0, pitchMax = 0;
  float pitchStep = 0;
  float lostTime = 0, lostLimit = 0;
  float firingTime = 0, fireDelay = 0;
  float sightDuration = 0;
  float alignment = 0;
  float alignThreshold = 0;
  GUN_BURST_TIMER burst;
  float sightTimer = 0;
  int32_t sightResult = 0;
};
struct GUN_MUZZLE {
  xmathMatrix matrix{};
  xmathVector offset{0, 0, 0};
  float viewWidth = 0, viewHeight = 0, viewLength = 0;
};
struct TURRET_AIM {
  uint32_t inReach = 0;
  float alignment = 0;
  float distance = 0;
  xmathVector targetPoint{0, 0, 0};
};
enum : int32_t { TURRET_LOST = 0, TURRET_FIRE = 1, TURRET_READY = 2, TURRET_TRACKING = 3, TURRET_AT_LIMIT = 4,
                 TURRET_NO_TARGET = 5 };
void gunInitTurretController(TURRET_CONTROLLER* c, const void* target, float range, float lostLimit, float fireDelay,
                             float sightDuration, float alignThreshold);
void gunInitTurretJoints(const xmathMatrix* m, TURRET_JOINT* yaw, TURRET_JOINT* pitch, float maxSpeed, float accel,
                         float decel);
void gunSetJointAnglesFromMatrix(const xmathMatrix* m, TURRET_JOINT* yaw, TURRET_JOINT* pitch);
void gunSetTurretSweep(TURRET_CONTROLLER* c, float centre, float yawMin, float yawMax, float basePitch, float pitchMin,
                       float pitchMax);
void gunSetTurretTarget(TURRET_CONTROLLER* c, const void* target);
const TURRET_AIM* gunAimTurret(const xmathMatrix* muzzle, TURRET_CONTROLLER* c, const xmathMatrix* target);
int32_t gunUpdateTurretTracking(LEVEL_OBJECT* owner, TURRET_CONTROLLER* c, const xmathMatrix* muzzle);
void gunInitMuzzlePoint(GUN_MUZZLE* m, const xmathVector* offset, float width, float height, float length);
void gunGetBoneWorldMatrix(const SCENE_OBJECT* object, int32_t bone, const xmathVector* offset, xmathMatrix* out);

// ---- floor guns ----
enum : uint32_t { FLOOR_GUN_IDLE = 0, FLOOR_GUN_TRACKING = 2, FLOOR_GUN_WATCHING = 0x20 };
struct FLOOR_GUN {
  xmathMatrix muzzleMatrix{};
  xmathMatrix coneMatrix{};
  int32_t muzzleBone = 1;
  int32_t animId = 0;
  uint32_t gunWord = 0;
  float fastYawMax = 3.0f, fastYawRate = 9.0f;
  TURRET_CONTROLLER controller;
};
FLOOR_GUN* gunFloorGunOf(LEVEL_OBJECT* gun);  // null for other objects
LEVEL_OBJECT* gunCreateFloorGunAt(ROOM* room, const xmathMatrix* matrix, const char* modelName);
// A floor gun of a placed item (type 2, 108 bytes: its placement at 0).
LEVEL_OBJECT* gunCreateFloorGun(ROOM* room, const void* item, const char* modelName);
void gunFloorGunUpdate(LEVEL_OBJECT* gun);

// ---- mission turrets ----
// The record that the mission turrets (placed items of types 11 and 12, level objects of kind
// 28) keep as their kindData: the muzzle, the controller, the mode word (bits 0-4 the mode,
// bit 5 targets the player) and their own target.
struct MISSION_TURRET {
  GUN_MUZZLE muzzle;
  TURRET_CONTROLLER controller;
  uint32_t modeWord = 0;
  const void* target = nullptr;
};
constexpr uint16_t MISSION_TURRET_KIND = 28;
MISSION_TURRET* gunMissionTurretOf(LEVEL_OBJECT* turret);

// ---- script operations ----
LEVEL_OBJECT* gunFindNearestGun(const xmathVector* point);
void gunSetGunState(LEVEL_GROUP* group, const xmathVector* point, int32_t targetsPlayer, int32_t retract,
                    int32_t enable);
void gunSetViewCone(LEVEL_GROUP* group, const xmathVector* point, float width, float height, float length,
                    float pitchStep);
void gunSetAimLimits(LEVEL_GROUP* group, const xmathVector* point, float yawMin, float yawMax, float pitchMin,
                     float pitchMax);
void gunSetJointSpeeds(LEVEL_GROUP* group, const xmathVector* point, float maxSpeed, float accel, float decel);
void gunSetBasePitch(LEVEL_GROUP* group, const xmathVector* point, float pitch);
void gunSetTargetNear(LEVEL_GROUP* group, const xmathVector* point, const void* target, int32_t aimNow,
                      int32_t extra);
void gunSetMissionTurretTarget(LEVEL_OBJECT* turret, MISSION_TURRET* record, const void* target, int32_t aimNow);
uint32_t gunCheckTargetAndRaiseAlarm(LEVEL_OBJECT* turret, const void* target, const GUN_MUZZLE* muzzle,
                                     int32_t level);
void gunSuspendGameCamera();
void gunRestoreGameCamera();
extern uint32_t gShowNearestGunsData;
void gunDrawNearestGunsData();
void gunDrawSparkStreaks(const xmathVector* from, const xmathVector* to, int32_t count);
