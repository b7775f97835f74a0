#pragma once
// Vorsaad, the flying boss of the magnetism mission (character type 20). Outside his arena the
// mission scripts fly him about and send him to drain generators (bosses/vorsaadlevel.cpp); in
// the arena he flies between rest points along the mission's named curves, attacks from the air,
// tosses barrels at the hero, drains the giant magnet to weaken his collar and comes crashing
// down when the hero leaps onto him. His cape is a cloth of 50 particles hung from five mount
// points of his model.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "bosses/miscboss.h"
#include "bosses/rat.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct MODEL;
struct CAMERA;
struct CURVE_NODE;
struct PROJECTILE_SLOT;

constexpr int32_t VORSAAD_TYPE = 20;
constexpr int32_t VORSAAD_REST_POINTS = 45;
constexpr int32_t VORSAAD_CURVES = 21;
constexpr int32_t VORSAAD_ZONES = 6;
constexpr int32_t VORSAAD_START_POINT = 44;
constexpr int32_t VORSAAD_CAPE_ROWS = 10, VORSAAD_CAPE_COLUMNS = 5;
constexpr int32_t VORSAAD_CAPE_PARTICLES = 50, VORSAAD_CAPE_CONSTRAINTS = 95;
constexpr float VORSAAD_REMARK_GAP = 5.0f;   // seconds of world time between two remarks
constexpr float VORSAAD_BARREL_GAP = 15.0f;  // seconds between barrel tosses
// The hand bones and the throw stages.
constexpr int32_t VORSAAD_LEFT_HAND = 63, VORSAAD_RIGHT_HAND = 66;
enum : int32_t {
  VORSAAD_PULL = 0, VORSAAD_LIFT = 1, VORSAAD_THROW = 2, VORSAAD_CARRY = 3, VORSAAD_SPIN = 4,
  VORSAAD_DONE = 6, VORSAAD_DROP = 7, VORSAAD_IDLE = 8
};
// The regeneration-stop bit of the mission counter.
constexpr uint32_t VORSAAD_REGEN_STOP = 1u << 17;
// The hero's held-by-Vorsaad bit (his level object's third flag word).
constexpr uint32_t VORSAAD_HERO_HELD = 1u << 26;

struct VORSAAD_SCRIPT;

struct VORSAAD_BATTLE {
  uint32_t battle = 0;
  uint32_t quarterSaid = 0;
  uint32_t textShown = 0;
  uint32_t liftSoundPlayed = 0;
  uint32_t collarSoundPlayed = 0;
  uint32_t grabActive = 0;
  uint32_t arrived = 0;
  uint32_t nextRestPending = 0;
  int32_t grabCount = 0;
  uint32_t pullingHero = 0;
  float glow = 7.0f;
  MODEL* sphereModel = nullptr;
  MODEL* tubeModel = nullptr;
  SCENE_OBJECT* sphere = nullptr;
  SCENE_OBJECT* tube = nullptr;
  int32_t restPoint = VORSAAD_START_POINT;
  CURVE_NODE* curve = nullptr;
  int32_t curveIndex = -1;
  int32_t navStatus = 0;
  float curvePosition = 0;
  float curveStep = 0.05f;
  xmathVector target{0, 0, 0};
  uint32_t toMagnet = 0;
  int32_t throwStage = VORSAAD_IDLE;
  LEVEL_OBJECT* thrown = nullptr;
  LEVEL_OBJECT* barrel = nullptr;
  float pull = 0;
  float liftHeight = 0;
  int32_t liftFrames = 0;  // frames of the lift's rise
  float barrelLiftHeight = 0;
  uint32_t tubeVisible = 0;
  uint32_t beamOn = 0;
  xmathVector beamStart{0, 0, 0}, beamEnd{0, 0, 0};
  CURVE_NODE* curves[VORSAAD_CURVES] = {};
  const void* zones[VORSAAD_ZONES] = {};
  int32_t ring = 0;
  int32_t legs = 0;
  int32_t attacks = 0;
  PROJECTILE_SLOT* bolt = nullptr;
  xmathVector player{0, 0, 0}, playerPrevious{0, 0, 0};
  float playerDistance = 0;
  int32_t barrelStage = VORSAAD_IDLE;
  float barrelTime = 0;
  float remarkTime = -1.0f;
  uint32_t drainSound = 0;
  uint32_t arenaSound = 0;
  uint32_t fieldSound = 0;
  uint32_t fieldRequest = 0;
  float spinUntil = 0;
  float turnSpeed = 0;
  uint32_t defeated = 0;
  xmathVector restPoints[VORSAAD_REST_POINTS] = {};
  VORSAAD_SCRIPT* script = nullptr;
};
extern VORSAAD_BATTLE gVorsaadBattle;
extern uint32_t gVorsaadFlying;
extern float gVorsaadMagnetism;

// The navigation curves by row: name, from point, to point.
struct VORSAAD_CURVE_ROW {
  const char* name;
  int32_t from, to;
};
extern const VORSAAD_CURVE_ROW kVorsaadCurves[VORSAAD_CURVES];

void vorsaadStartBattle(LEVEL_OBJECT* boss);
bool vorsaadIsBattleRoom(const LEVEL_OBJECT* boss);
bool vorsaadCanBeGrabbed();
float vorsaadMagneticStrength();
void Vorsaad_PlayBossSound(int32_t remark);
void Vorsaad_ClearHeroFlag();
// The boss's charge ball (his current bolt when none is given) is thrown: its step each frame
// runs 1.2 towards the player's chest.
void Vorsaad_AimChargeBall(PROJECTILE_SLOT* ball = nullptr);
// A charge ball's damage: 150, more while his magnetism is on.
float Vorsaad_ChargeBallDamage();
// The hero's position after t seconds at his last frame's speed along his facing (his position
// when the frame took no time).
xmathVector vorsaadPredictPlayer(float t);
// The nearest throwable object for the slot (0 the pull-and-throw, 1 the barrel); mode bit 1
// asks for the hero's cone. Null when there is none.
LEVEL_OBJECT* vorsaadFindThrowObject(int32_t slot, int32_t mode);
// The cape: built from the boss's mount points, stepped and drawn.
void vorsaadBuildCape(LEVEL_OBJECT* boss);
void vorsaadDrawCape(LEVEL_OBJECT* boss, CAMERA* camera);
// The hero's grab states' callbacks for this boss (the hero's module dispatch).
int32_t vorsaadHeroStateCallback(int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state);

// ---- what the battle and the drains ask of the magnetic set pieces ----
// The magnetic drop of an object onto the point from the height at the speed (ray: test the fall).
void magdropStart(LEVEL_OBJECT* object, int32_t mode, const xmathVector* point, float height, float speed, int32_t ray);
// A magnetic projectile lets go (1; other objects 0); all magnetic objects speed up by the factor.
bool magneticObjectStop(LEVEL_OBJECT* object);
void magneticObjectsSpeedUp(float factor);

// ---- scripted mode (vorsaadlevel.cpp) ----
void vorsaadScriptInit(LEVEL_OBJECT* boss);
void vorsaadScriptUpdate(LEVEL_OBJECT* boss);
void vorsaadScriptFree();
void vorsaadScriptDrawBeam(LEVEL_OBJECT* boss);
void vorsaadUpdateFieldSound(LEVEL_OBJECT* boss);
void vorsaadSetFieldSound(int32_t on);
// The scripted record's mode (0 idle .. 6 return) and flags, for the states and for the
// magnetic group.
int32_t vorsaadScriptMode();
uint32_t vorsaadScriptFlags();
void vorsaadScriptSetFlags(uint32_t bits);
void vorsaadScriptClearFlags(uint32_t bits);
enum : uint32_t {
  VS_FIRE = 0x100, VS_LIGHTNING = 0x200, VS_BEAM = 0x400, VS_STOP = 0x800, VS_REVERSED = 0x1000,
  VS_PULSE_STARTED = 0x2000, VS_GEN_TRIGGER = 0x4000, VS_TANK_DROPPED = 0x8000, VS_GENERATORS_DESTROYED = 0x10000,
  VS_DRAIN_COMPLETE = 0x20000
};
// The scripted states.
extern const CONTROL_STATE vsHover, vsFlyStart, vsFly, vsFlyStop, vsFireTurn, vsFireStart, vsFire, vsFireEnd,
    vsToGenerator, vsApproach, vsDrainStart, vsDrain, vsDrainEnd1, vsDrainEnd2, vsDrainLeave;
// The battle states.
extern const CONTROL_STATE vbTakeOff, vbLiftOff, vbHover, vbChoose, vbMagnetBranch, vbTaunt, vbMagnetLanding, vbRest,
    vbDrainStart, vbDrain1, vbDrain2, vbDrain3, vbDrain4, vbDrain5, vbDrainEnd, vbBoltAim, vbBoltFire, vbBoltRecover,
    vbThrowStart, vbThrowHold, vbThrowEnd, vbLiftStart, vbLiftHold, vbLiftEnd, vbHoldStart, vbHold, vbHoldAim,
    vbHoldBolt, vbHoldRelease, vbHurtAir, vbHurtGround, vbGrabbed, vbFalling, vbLanded, vbDeath, vbDeathLanding,
    vbDefeated;
extern const CONTROL_STATE_DEF gVorsaadDef;

#ifndef STATEAI_DECLARE_Post
#define STATEAI_DECLARE_Post(fn) void fn(LEVEL_OBJECT* character);
#endif
#ifndef STATEAI_DECLARE_Destroy
#define STATEAI_DECLARE_Destroy(fn) void fn(LEVEL_OBJECT* character);
#endif
#ifndef STATEAI_DECLARE_HeroQuery
#define STATEAI_DECLARE_HeroQuery(fn) const CONTROL_STATE* fn(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
#endif

#define VORSAAD_CALLBACKS(X)                 \
  X(Init, vorsaadInit)                       \
  X(Pre, vorsaadPreUpdate)                   \
  X(Post, vorsaadPostUpdate)                 \
  X(Destroy, vorsaadDestroy)                 \
  X(Hit, vorsaadHit)                         \
  X(Override, vorsaadStrikeCheck)            \
  X(HeroQuery, vorsaadStrikeState)           \
  X(State, vorsaadTakeOffEnter)              \
  X(State, vorsaadLiftOffEnter)              \
  X(State, vorsaadLiftOffExit)               \
  X(State, vorsaadHoverEnter)                \
  X(State, vorsaadFlyUpdate)                 \
  X(State, vorsaadReturnOne)                 \
  X(State, vorsaadTargetHero)                \
  X(State, vorsaadTurnToHero)                \
  X(State, vorsaadNotFlying)                 \
  X(State, vorsaadDrainStartEnter)           \
  X(State, vorsaadFaceMagnet)                \
  X(State, vorsaadTubeOn)                    \
  X(State, vorsaadDrainUpdate)               \
  X(State, vorsaadDrainEndExit)              \
  X(State, vorsaadBoltSpawn)                 \
  X(State, vorsaadBoltLaunch)                \
  X(State, vorsaadThrowStartEnter)           \
  X(State, vorsaadThrowStartUpdate)          \
  X(State, vorsaadThrowUpdate)               \
  X(State, vorsaadLiftStartEnter)            \
  X(State, vorsaadLiftUpdate)                \
  X(State, vorsaadPullOff)                   \
  X(State, vorsaadHoldUpdate)                \
  X(State, vorsaadKeepHero)                  \
  X(State, vorsaadReleaseHero)               \
  X(State, vorsaadGrabbedEnter)              \
  X(State, vorsaadFallHurt)                  \
  X(State, vorsaadFallUpdate)                \
  X(State, vorsaadLandedEnter)               \
  X(State, vorsaadLandedExit)                \
  X(State, vorsaadDefeatUpdate)              \
  X(Condition, vorsaadIsArrived)             \
  X(Condition, vorsaadIsGoingToMagnet)       \
  X(Condition, vorsaadCondMagnetRun)         \
  X(Condition, vorsaadCondMoveOn)            \
  X(Condition, vorsaadCondMagnetBranch)      \
  X(Condition, vorsaadIsMagnetismGone)       \
  X(Condition, vorsaadIsStageDone)           \
  X(Condition, vorsaadIsStageHold)           \
  X(Condition, vorsaadIsHeroFree)            \
  X(Condition, vorsaadIsDead)                \
  X(Condition, vorsaadIsFlying)              \
  X(State, vsFireEnter)                      \
  X(State, vsFireUpdate)                     \
  X(State, vsFireExit)                       \
  X(State, vsDrainStartEnter)                \
  X(State, vsDrainExit)                      \
  X(Condition, vsIsGoingToGenerator)         \
  X(Condition, vsIsDraining)                 \
  X(Condition, vsIsFireRequested)            \
  X(Condition, vsIsMoving)                   \
  X(Condition, vsIsStill)                    \
  X(Condition, vsIsStopRequested)            \
  X(Condition, vsIsFacing)                   \
  X(Condition, vsIsFireDone)

enum VORSAAD_CALLBACK : uint16_t {
  VORSAAD_CB_FIRST_ = RAT_CB_END_ - 1,  // the entries follow the rat's
#define VORSAAD_CB_ENUM(kind, fn) C_##fn,
  VORSAAD_CALLBACKS(VORSAAD_CB_ENUM)
#undef VORSAAD_CB_ENUM
  VORSAAD_CB_END_
};
#define VORSAAD_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
VORSAAD_CALLBACKS(VORSAAD_DECLARE)
#undef VORSAAD_DECLARE
