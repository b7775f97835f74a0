#pragma once
// Weapons: the pool of 200 projectiles with its per-kind lists and deferred kills (wep_control),
// the paths that shots work out once and the traces that re-test only what can change
// (wep_coll), the table of weapon types filled at mission start and the straight-shot creators
// (wep_types), and the carried guns of soldiers with their shot decision (Weapon).
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct PORTAL;
struct GLASS_PANE;
struct SCENE_OBJECT;
struct LEVEL_GROUP;
struct LOS_OBJECT_HIT;
struct LOS_RESULT;

// ---- the weapon types ----
struct SNDSCRIPT_INSTRUCTION;
struct WEAPON_TYPE {
  float damage = 0;
  float rage = 0;
  float speed = 0;
  float radius = 0;
  float tracerLength = 0;  // the flamethrower's reach, the electric gun's beam
  float life = 0;
  float blastRadius = 0;
  uint32_t kind = 0;  // the PROJECTILE_KIND its creator spawns
  SNDSCRIPT_INSTRUCTION* fireSound = nullptr;
};
constexpr int32_t WEAPON_TYPE_COUNT = 19;
enum : int32_t {
  WT_MP5K = 0,
  WT_AUTO_FLOOR_GUN = 1,
  WT_FLAME_THROWER = 2,
  WT_ELECTRIC_GRENADE = 3,
  WT_VORSAAD_CHARGE = 4,
  WT_LASER_BEAM = 5,
  WT_GRID_GRENADE = 6,
  WT_BLOBBYGUN = 7,
  WT_ASSAULT_CANNON = 8,
  WT_SENTRY_GUN = 9,
  WT_DROID_PLASMA_GUN = 10,
  WT_PLAYER_TURRET_GUN = 11,
  WT_DROID_MACHINE_GUN = 12,
  WT_PLAYER_DROID_GUN = 13,
  WT_GRENADE = 14,
  WT_FLOOR_GUN = 15,
  WT_ELECTRIC_GUN = 16,
  WT_HELICOPTER_MISSILE = 17,
  WT_DEBRIS = 18,
};
extern WEAPON_TYPE gWeaponTypes[WEAPON_TYPE_COUNT];
// The name a row takes its damage and rage from (null for the two rows without one).
const char* WepTypes_RowName(int32_t row);

// The 56-byte weapon record of the mission file, read by offset.
struct WEAPON_RECORD_VIEW {
  int16_t gunKind = 0;      // 1: the character's main gun
  int16_t shotsPerBurst = 0;
  float rateOfFire = 0;     // shots per second
  float damage = 0;
  float sentrySpread = 0;
  float reloadTime = 0;
  float rage = 0;
};
WEAPON_RECORD_VIEW Weapon_ReadRecord(const void* record);
const char* Weapon_RecordName(const void* record);
const char* Weapon_RecordModelName(const void* record);

// ---- the projectile pool ----
enum PROJECTILE_KIND : uint32_t {
  PK_NONE = 0,
  PK_BULLET = 1,
  PK_FLAME = 2,
  PK_GRENADE = 3,
  PK_MISSILE = 4,
  PK_LASER = 5,
  PK_CHARGE_BALL = 6,
  PK_ELECTRIC_BEAM = 7,
};
constexpr int32_t PROJECTILE_POOL_SIZE = 200;
constexpr uint32_t PROJECTILE_LIVE = 0x100;
// Behaviour flags.
enum : uint16_t {
  PB_AWAY_FROM_PLAYER = 0x10,  // shots at targets other than the player: no player proximity test
  PB_HIT_CALLBACK = 0x20,      // hits on characters go through the victim's hit callback
  PB_DRAW_ON_TARGET = 0x80,
  PB_NO_OBJECT_WEAR = 0x100,   // placed objects keep their health
};
// The hit word.
enum : uint32_t { HIT_NONE = 0, HIT_GEOMETRY = 1, HIT_OBJECT = 2, HIT_PROJECTILE = 3, HIT_WALL_MARK = 1u << 20 };

struct PROJECTILE_SLOT;
using PROJECTILE_FN = void (*)(PROJECTILE_SLOT* slot);
using PROJECTILE_TRACE_FN = const LOS_OBJECT_HIT* (*)(PROJECTILE_SLOT* slot);

struct PROJECTILE {
  xmathVector position{0, 0, 0};
  xmathVector previous{0, 0, 0};
  xmathVector direction{0, 0, 1};
  xmathVector velocity{0, 0, 0};
  float life = 0;
  LEVEL_OBJECT* owner = nullptr;
  LEVEL_OBJECT* target = nullptr;
  uint16_t behaviour = 0;
  uint16_t objectMask = 0;
  uint32_t roomWord = 0;  // 0-11 room id (signed), 12-16 walk count, 17-21 walk index, 22-25 end mode
  int16_t walkRooms[6] = {};
  PORTAL* walkPortals[6] = {};
  LEVEL_OBJECT* pathObject = nullptr;
  int32_t pathSerial = 0;
  LEVEL_OBJECT* portalObject = nullptr;
  int32_t portalSerial = 0;
  float characterTimer = 0, pathTimer = 0, portalTimer = 0;
  PROJECTILE_FN impact = nullptr;
  PROJECTILE_FN draw = nullptr;
  PROJECTILE_TRACE_FN trace = nullptr;
  uint32_t effect = 0;
  uint32_t hitWord = 0;  // 0-3 kind, 4-19 room id, 20 wall mark
  xmathVector hitPoint{0, 0, 0}, hitNormal{0, 0, 0};
  GLASS_PANE* glass = nullptr;
  float glassU = 0, glassV = 0;
  LEVEL_OBJECT* struck = nullptr;
  const WEAPON_TYPE* type = nullptr;
  SCENE_OBJECT* model = nullptr;
  float rumble = 0.38f;
  void* extra = nullptr;  // the kind's block, freed by the kill
};

struct PROJECTILE_SLOT {
  uint32_t flags = 0;  // 0-7 kind, 8 live
  PROJECTILE* record = nullptr;
  PROJECTILE_SLOT* kindPrev = nullptr;
  PROJECTILE_SLOT* kindNext = nullptr;
  PROJECTILE_SLOT* prev = nullptr;
  PROJECTILE_SLOT* next = nullptr;
};

struct PROJECTILE_POOL {
  PROJECTILE_SLOT slots[PROJECTILE_POOL_SIZE];
  PROJECTILE records[PROJECTILE_POOL_SIZE];
  PROJECTILE_SLOT* used = nullptr;
  PROJECTILE_SLOT* free = nullptr;
  int16_t live = 0;
  int16_t queued = 0;
  PROJECTILE_SLOT* killQueue[PROJECTILE_POOL_SIZE] = {};
  PROJECTILE_SLOT* kinds[10] = {};
  int32_t peak = 0;
};
extern PROJECTILE_POOL gProjectilePool;

// The room word's fields.
int32_t projectileRoom(const PROJECTILE* p);
void projectileSetRoom(PROJECTILE* p, int32_t room);
int32_t projectileWalkCount(const PROJECTILE* p);
int32_t projectileWalkIndex(const PROJECTILE* p);
void projectileSetWalk(PROJECTILE* p, int32_t count, int32_t index);
uint32_t projectileHitKind(const PROJECTILE* p);

void WepControl_Init();
PROJECTILE_SLOT* WepControl_Spawn(uint32_t kind, LEVEL_OBJECT* owner);
void WepControl_Kill(PROJECTILE_SLOT* slot);
void WepControl_KillWithImpact(PROJECTILE_SLOT* slot);
// The projectile whose hit the struck object's onHit is handling (null outside that call).
extern PROJECTILE_SLOT* gWepHitProjectile;
void WepControl_FlushKillQueue();
void WepControl_UpdateAll();
void WepControl_DrawAll();
void WepControl_KillAll();
void WepControl_KillInLevelGroup(LEVEL_GROUP* group);
void WepControl_ValidateLinks(PROJECTILE_SLOT* slot);
void WepControl_StepPortal(PROJECTILE_SLOT* slot);
void WepControl_NoOp(PROJECTILE_SLOT* slot);
// Kinds whose steps belong to grenades, missiles and beams.
void WepControl_UpdateGrenades(PROJECTILE_SLOT* list);
void WepControl_UpdateMissiles(PROJECTILE_SLOT* list);
void WepControl_UpdateChargeBalls(PROJECTILE_SLOT* list);
void WepControl_UpdateElectricBeams(PROJECTILE_SLOT* list);

// ---- paths, traces and hits ----
extern uint32_t gWepCollHitCount;  // hits applied past the player's guards
extern float gWepCollLastSparkTime;  // world time of the last spark on a kind-37 object (-1 none)
void WepColl_SetupPath(PROJECTILE_SLOT* slot);
void WepColl_StoreWorldHit(PROJECTILE_SLOT* slot, const LOS_RESULT* result);
const LOS_OBJECT_HIT* WepColl_TraceDefault(PROJECTILE_SLOT* slot);
const LOS_OBJECT_HIT* WepColl_TracePortalObject(PROJECTILE_SLOT* slot);
int32_t WepColl_FlameReaches(PROJECTILE_SLOT* slot);
// While the hero is mounted: shots that may hit him test his distance against the mount's hit
// radius; a mounted gun's shots test the targets set up for it (type flag 16).
const LOS_OBJECT_HIT* WepColl_TraceMountTargets(PROJECTILE_SLOT* slot);
int32_t WepColl_TestPlayerProximity(PROJECTILE_SLOT* slot);
void WepColl_HitMountedPlayer(LEVEL_OBJECT* player, PROJECTILE_SLOT* slot, const xmathVector* hitPoint, float damage);
// The turret gun's trace: the nearest flying target (kinds 20-23) within 20, else the default.
const LOS_OBJECT_HIT* WepColl_TraceFlyingTargets(PROJECTILE_SLOT* slot);
// The first live droid-gun or droid-plasma shot in the room nearer than the radius.
PROJECTILE_SLOT* WepColl_FindDroidShotNear(int32_t room, const xmathVector* point, float radius);
// Whether a hit d from the previous position is still within reach of the remaining life.
bool WepColl_InRange(const PROJECTILE* p, float distance);
float WepColl_ClampRatio(float a, float b, float limit);
uint32_t WepColl_HitZone(PROJECTILE_SLOT* slot, LEVEL_OBJECT* target, const xmathVector* hitPoint);
int32_t WepColl_ApplyHit(LEVEL_OBJECT* struck, PROJECTILE_SLOT* slot, const xmathVector* hitPoint);
void WepColl_HitCharacterByCallback(LEVEL_OBJECT* target, LEVEL_OBJECT* attacker, const xmathVector* hitPoint,
                                    PROJECTILE_SLOT* slot);
LEVEL_OBJECT* WepColl_FindStackTop(LEVEL_OBJECT* object);
void WepColl_DefaultHit(LEVEL_OBJECT* object);

// ---- weapon types ----
void WepTypes_Init();
const uint8_t* Weapon_FindRecord(const char* name);
PROJECTILE_SLOT* WepTypes_CreateShot(const xmathVector* position, const xmathVector* direction, int32_t room,
                                     LEVEL_OBJECT* owner, const WEAPON_TYPE* type);
PROJECTILE_SLOT* WepTypes_FireBullet(const xmathVector* position, const xmathVector* direction, int32_t room,
                                     LEVEL_OBJECT* owner, const WEAPON_TYPE* type);
PROJECTILE_SLOT* WepTypes_FireBlob(const xmathVector* position, const xmathVector* direction, int32_t room,
                                   LEVEL_OBJECT* owner);
PROJECTILE_SLOT* WepTypes_FireSentryGun(const xmathVector* position, const xmathVector* direction, int32_t room,
                                        LEVEL_OBJECT* owner);
PROJECTILE_SLOT* WepTypes_FireFloorGun(const xmathVector* position, const xmathVector* direction, int32_t room,
                                       LEVEL_OBJECT* owner);
PROJECTILE_SLOT* WepTypes_FireAssaultCannon(const xmathVector* position, const xmathVector* direction, int32_t room,
                                            LEVEL_OBJECT* owner);
PROJECTILE_SLOT* WepTypes_FireAutoFloorGun(const xmathVector* position, const xmathVector* direction, int32_t room,
                                           LEVEL_OBJECT* owner);
PROJECTILE_SLOT* WepTypes_FirePlayerDroidGun(const xmathVector* position, const xmathVector* direction, int32_t room,
                                             LEVEL_OBJECT* owner);
PROJECTILE_SLOT* WepTypes_FirePlasmaBall(const xmathVector* position, const xmathVector* direction, int32_t room,
                                         LEVEL_OBJECT* owner);
PROJECTILE_SLOT* WepTypes_FirePlayerTurretGun(const xmathVector* position, const xmathVector* direction, int32_t room,
                                              LEVEL_OBJECT* owner);
PROJECTILE_SLOT* WepTypes_FireFlame(LEVEL_OBJECT* owner, LEVEL_OBJECT* target, float duration);
void WepTypes_PlaceFlame(PROJECTILE_SLOT* slot);
PROJECTILE_SLOT* WepTypes_FindOwnProjectile(LEVEL_OBJECT* owner, uint32_t kind);
void WepTypes_DrawTracer(PROJECTILE_SLOT* slot);
void WepTypes_DrawHeavyTracer(PROJECTILE_SLOT* slot);
void WepTypes_DrawFloorGunTracer(PROJECTILE_SLOT* slot);
void WepTypes_DrawMissionTracer(PROJECTILE_SLOT* slot);
void WepTypes_DrawBlob(PROJECTILE_SLOT* slot);
void WepTypes_ImpactBullet(PROJECTILE_SLOT* slot);
void WepTypes_ImpactShot(PROJECTILE_SLOT* slot);
void WepTypes_ImpactBlob(PROJECTILE_SLOT* slot);
void WepTypes_ImpactPlayerDroidGun(PROJECTILE_SLOT* slot);
void WepTypes_ImpactPlasma(PROJECTILE_SLOT* slot);
void WepTypes_ImpactOilGun(PROJECTILE_SLOT* slot);
// The mission tracer's width and colour bytes.
struct WEP_TRACER_STYLE {
  float width;
  uint8_t colour[4];
};
WEP_TRACER_STYLE WepTypes_MissionTracer(int32_t mission);
// Grenades (thrown by the carried weapons).
void WepTypes_ThrowGrenade(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target, const xmathVector* hand,
                           const xmathVector* point, void* model);
void WepTypes_ThrowElectricGrenade(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target, const xmathVector* hand,
                                   const xmathVector* point, void* model);

// ---- carried weapons ----
// The muzzle in the carried weapon's frame.
extern const xmathVector kWeaponMuzzleOffset;
void Weapon_GiveToSoldier(LEVEL_OBJECT* soldier, const void* entry);
const uint8_t* Weapon_GetCharacterGun(LEVEL_OBJECT* character);
int32_t Weapon_GetAim(LEVEL_OBJECT* soldier, xmathVector* muzzle, xmathVector* direction, int32_t useFacing,
                      int32_t aimAtTarget);
int32_t Weapon_SoldierShoot(LEVEL_OBJECT* soldier, int32_t useFacing, int32_t fireNow, int32_t flatAim, int32_t flag,
                            LEVEL_OBJECT* target);
void Weapon_FireFlamethrower(LEVEL_OBJECT* soldier, LEVEL_OBJECT* target, float duration);
void Weapon_GetThrowHand(LEVEL_OBJECT* thrower, xmathVector* point);
int32_t Weapon_CanThrowStraight(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target);
int32_t Weapon_CanLobGrenade(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target);
void Weapon_ThrowGrenade(const xmathVector* hand, int32_t room, LEVEL_OBJECT* thrower, LEVEL_OBJECT* target);
LEVEL_OBJECT* Weapon_GetShootTarget(LEVEL_OBJECT* character);
// The point a throw aims at: the target's position moved by the jitter, twice the jitter while the
// hero drives a void droid.
void Weapon_GetThrowTargetPoint(LEVEL_OBJECT* target, xmathVector* point, float jitterX, float jitterZ);
// The muzzle of a seen character's carried weapon, else the matrix's position raised by 1.
void Weapon_GetMuzzlePosition(LEVEL_OBJECT* character, const xmathMatrix* matrix, xmathVector* point);
// The forward axis of a seen character's carried weapon, else of the character's placement.
void Weapon_GetAimAxis(LEVEL_OBJECT* character, xmathVector* axis);
// A ricochet's sound at the point, and the characters who hear it come to look.
void Weapon_ThrowNoise(const xmathVector* point);
// A set piece's plasma ball from its model's "FLAME" mount point at the hero's chest.
void Weapon_FirePlasmaFromMount(LEVEL_OBJECT* object);
// Debris falling on a random point within the radius of the object.
void Weapon_DropDebris(LEVEL_OBJECT* owner, const xmathVector* start, LEVEL_OBJECT* object, float radius, void* model);
// The first active character (not the hero) within the radius of a rolling grenade is warned
// (world flag 17).
void Weapon_AlertNearGrenade(const xmathVector* point, const xmathVector* velocity, float radius);
// Grenades and debris.
void WepTypes_DropDebris(LEVEL_OBJECT* owner, LEVEL_OBJECT* target, const xmathVector* start, const xmathVector* landing,
                         void* model);
// Behaviour flags of the steered and thrown kinds.
enum : uint16_t {
  PB_ELECTRIC_GRENADE = 0x4,  // drawn with its sparks
  PB_OWNS_TRAIL = 0x8,        // the trail effect ends with the model
  PB_PROXIMITY_FUSE = 0x40,   // goes off when the player comes within 4
};
struct GRENADE_TUNING {
  float restitution, friction, fuse, gravity, timeScale, spin, groundOffset, deflection, rollingFriction, radius;
  uint8_t explodeOnContact;
};
extern GRENADE_TUNING gGrenadeTuning, gDebrisTuning;
struct SNDSCRIPT_INSTRUCTION;
struct GRENADE_BLOCK {
  uint32_t flags = 0;  // bit 0 rolling
  float spin[3] = {};
  float angles[3] = {};
  float floorHeight = 0;
  float age = 0;
  const GRENADE_TUNING* tuning = nullptr;
  uint32_t trail = 0;
  xmathVector landing{0, 0, 0};
  float flightTime = 0;
  SNDSCRIPT_INSTRUCTION* bounceSound = nullptr;
  uint32_t gas = 0;
  float sinceLaunch = 0;
  xmathVector sparkOffset{0, 0, 0};
  int32_t bounces = 0;
};
constexpr uint32_t GRENADE_ROLLING = 1;
struct MISSILE_BLOCK {
  xmathMatrix orientation{};
  float pitch = 0, yaw = 0, roll = 0;
  xmathVector goal{0, 0, 0};
  float spare = 0;
  float maxSpeed = 0, speed = 0, acceleration = 0;
  float pitchRate = 0, yawRate = 0;
  uint32_t flags = 0;  // bit 0 homing, bit 1 second model
  uint32_t trail = 0;
};
enum : uint32_t { MISSILE_HOMING = 1, MISSILE_SECOND_MODEL = 2 };
struct ELECTRIC_BEAM_BLOCK {
  uint32_t state = 0;  // 0 extending, 1 on, 2 retracting
  float targetLength = 0, length = 0, velocity = 0, maxSpeed = 20.0f, acceleration = 50.0f;
  xmathVector start{0, 0, 0}, end{0, 0, 0};
  LEVEL_OBJECT* weapon = nullptr;
  float timer = 0;
  uint32_t loopSound = 0;
  uint8_t shocked = 0;
};
enum : uint32_t { BEAM_EXTENDING = 0, BEAM_ON = 1, BEAM_RETRACTING = 2 };
extern struct MODEL* gGrenadeModel;
extern struct MODEL* gMissileModel;
extern struct MODEL* gMissileModel2;
extern SNDSCRIPT_INSTRUCTION* gGrenadeHitFloorSFX;
extern SNDSCRIPT_INSTRUCTION* gm8DebrisSFX;
extern SNDSCRIPT_INSTRUCTION* gMissileLaunchSFX;
extern SNDSCRIPT_INSTRUCTION* gm1ProdFireLoopSFX;
extern SNDSCRIPT_INSTRUCTION* gm1ProdOffSFX;
extern SNDSCRIPT_INSTRUCTION* gRavvikChargeSFX;
// The horizontal distance a launch aims at and the height it climbs: a target it cannot reach
// on a 45-degree arc (straight above, or as high as it is far) is refused.
bool WepTypes_CanLaunchTo(const xmathVector* start, const xmathVector* target, const GRENADE_TUNING* tuning);
PROJECTILE_SLOT* WepTypes_LaunchBouncer(PROJECTILE_SLOT* slot, LEVEL_OBJECT* target, LEVEL_OBJECT* thrower,
                                        const xmathVector* start, const xmathVector* point, struct MODEL* model,
                                        const GRENADE_TUNING* tuning);
void WepTypes_ThrowGridGrenade(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target, const xmathVector* hand,
                               const xmathVector* point, void* model);
void WepTypes_DrawGrenade(PROJECTILE_SLOT* slot);
void WepTypes_DrawDebrisShadow(PROJECTILE_SLOT* slot);
void WepTypes_ImpactGrenade(PROJECTILE_SLOT* slot);
void WepTypes_ImpactElectricGrenade(PROJECTILE_SLOT* slot);
void WepTypes_ImpactGridGrenade(PROJECTILE_SLOT* slot);
void WepTypes_ImpactDebris(PROJECTILE_SLOT* slot);
const LOS_OBJECT_HIT* WepColl_TraceGrenade(PROJECTILE_SLOT* slot);
// Missiles and electric beams.
// The common shot of a shooter's weapon from the point at the target, with the accuracy (0..1).
void Weapon_FireAtTarget(LEVEL_OBJECT* shooter, const xmathVector* from, LEVEL_OBJECT* target, float accuracy);
PROJECTILE_SLOT* WepTypes_FireHeliMissile(const xmathVector* position, int32_t room, float pitch, float yaw,
                                          LEVEL_OBJECT* owner, LEVEL_OBJECT* target, int32_t secondModel);
PROJECTILE_SLOT* WepTypes_FireElectricBeam(LEVEL_OBJECT* owner, LEVEL_OBJECT* target, float duration);
void Weapon_StopElectricBeam(LEVEL_OBJECT* owner);
void WepTypes_ImpactMissile(PROJECTILE_SLOT* slot);
void WepTypes_DrawElectricBeam(PROJECTILE_SLOT* slot);
const LOS_OBJECT_HIT* WepColl_TraceMissile(PROJECTILE_SLOT* slot);
const LOS_OBJECT_HIT* WepColl_TraceElectric(PROJECTILE_SLOT* slot);
// The boss's charge ball (kind 6): held at the holder's bone, then thrown, stepping by a fixed
// vector each frame, re-aimed at the player on every step.
struct NAVI_TRIANGLE;
struct CHARGE_BALL_BLOCK {
  uint32_t state = 0;  // CHARGE_BALL_*
  xmathVector step{0, 0, 0};
  LEVEL_OBJECT* holder = nullptr;
  int32_t bone = 0;
  int32_t spare = -1;
  int32_t word = 0;  // the creator's word, kept for the boss
  NAVI_TRIANGLE* floor = nullptr;
  float floorHeight = 0;
  int32_t unused = 0;
};
enum : uint32_t { CHARGE_BALL_HELD = 0, CHARGE_BALL_THROWN = 1, CHARGE_BALL_FINISHED = 2 };
PROJECTILE_SLOT* WepTypes_CreateChargeBall(LEVEL_OBJECT* holder, int32_t bone, int32_t word);
void WepTypes_ImpactChargeBall(PROJECTILE_SLOT* slot);
// The translation of the holder's bone in the copy built last frame (the holder raised by 1
// when the bone is not there).
xmathVector WepTypes_ChargeBallHand(const LEVEL_OBJECT* holder, int32_t bone);
// Whether the carried weapon is not a gun (its record names another gun kind than the main gun).
bool weaponIsMelee(const LEVEL_OBJECT* weapon);
