#pragma once
// Drulmak, the huge creature of the ice cavern (character type 18): it charges the hero, claws
// him and pounds the floor so that ice falls from the ceiling; dazed after a charge or a pound it
// can have its tail grabbed, be swung round by the stick waggle and thrown, into the pit or
// against the stalactites. Below 5 % of its health it is cornered and finished face to face.
// The same creature chases the hero earlier in the level as character type 30, driven by the
// mission scripts. Its states are run by the control-state machine; its callbacks follow the
// rat's in the callback table. The arena (falling stalactites, zones) is bosses/drulmak_arena.h.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "ai/strikes.h"
#include "bosses/miscboss.h"
#include "bosses/rat.h"
#include "bosses/vorsaad.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;

constexpr int32_t DRULMAK_TYPE = 18;
constexpr int32_t DRULMAK_CHASE_TYPE = 30;
constexpr int32_t DRULMAK_START_POINT = 59;
constexpr int32_t DRULMAK_ARENA_ROOM = 20;
constexpr float DRULMAK_FLOOR = -96.99f;
constexpr float DRULMAK_MAX_HEALTH = 10000.0f;
constexpr float DRULMAK_FLOOR_SHARE = 0.05f;  // health stops here until it is cornered
inline const xmathVector kDrulmakArenaCentre{15.0f, -96.99f, 205.783f};
// The creature's skeleton: the bones its segment tests run between.
enum : uint32_t {
  DRULMAK_BONE_BODY = 3,
  DRULMAK_BONE_NECK = 11,
  DRULMAK_BONE_HEAD = 12,
  DRULMAK_BONE_LEFT_ARM = 20,   // with the next two: shoulder, elbow, hand
  DRULMAK_BONE_RIGHT_ARM = 30,
  DRULMAK_BONE_TAIL_A = 40,
  DRULMAK_BONE_TAIL_B = 50,
  DRULMAK_BONE_TAIL_END = 84,
  DRULMAK_BONE_HOLD = 100,  // the soldier grabs hold their soldier here
  DRULMAK_BONE_COUNT = 101,
};
// The hero model's bone the grabs hang the creature on.
constexpr uint32_t DRULMAK_HERO_GRAB_BONE = 0;

// The battle's words.
struct DRULMAK_BATTLE {
  float throwFactor = 1.0f;   // 1.0 + 1.5 x struggle progress / target
  uint32_t struggleOn = 0;
  uint32_t thrown = 0;
  uint32_t inPit = 0, climbing = 0;
  uint32_t finisherAllowed = 0;
  float chargeTime = 0;
  uint32_t poundEffect = 0, coldWeather = 0;
  uint32_t firstHitSaid = 0, firstStunSaid = 0, tailHintShown = 0;
  float climbWaveTime = 0, climbWaveSizes[2] = {}, climbWaveArmed = 0;
  uint32_t climbWaveDone = 0;
  xmathVector pitFallPoint{0, 0, 0};
  uint32_t fanfarePlayed = 0;
  uint32_t heroPitChecked = 0;
  float launch[3] = {};        // the flight's velocity
  float chargeSpeedFactor = 1.0f;
  // The claws and the head strike the hero once a state: the state they last struck in.
  const CONTROL_STATE* clawStruckIn = nullptr;
  // The tail swing lasts as long as its stick waggle; the hero lets go (the throw) when the
  // action button is pressed after 1.0 s, or when that time has run out: the moment and the
  // struggle target he let go of are kept.
  float swingSeconds = 2.0f;
  float escapeTime = 0;
  LEVEL_OBJECT* escapeTarget = nullptr;
  uint32_t escaped = 0;
};
extern DRULMAK_BATTLE gDrulmakBattle;
extern LEVEL_OBJECT* gDrulmak;
extern uint32_t gDrulmakActive;
// Set by the hero's entrance code once the battle has started.
extern uint32_t gDrulmakBattleStarted;
// The two throw counters the hero's code keeps (start 0): the landing costs 16.67 + 10 a/b % of
// the maximum health, 26.67 % while b is 0 or less.
extern int32_t gDrulmakThrowCountA, gDrulmakThrowCountB;
// The angle from the creature to the hero while it is stunned, for the hero's grab.
extern float gDrulmakGrabAngle;

// The damage share (per cent of the maximum) of a landing with the counters a and b.
float drulmakThrowShare(int32_t a, int32_t b);
// Each frame while the creature battle runs: the HUD's boss bar and the swing's meter.
void drulmakHudStep();
float drulmakHudBarValue();
// The hero-side callbacks of the creature's module (the hero's states 9920 to 9941 and 9924).
int32_t drulmakHeroStateCallback(int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state);
// The creature's state the hero grabs it into (0 the swing, 1 the death).
const CONTROL_STATE* drulmakHeroGrabState(int32_t which);
// A roar of the alert code on a chase creature: two roars (volumes 50 and 15).
void drulmakChaseRoar(LEVEL_OBJECT* creature);
// The chase's soldier count (grows by one each time the creature finds one), and the soldier it
// found last (the boss pointer's soldier slot) with his serial.
extern int32_t gDrulmakChaseSoldiers;
extern LEVEL_OBJECT* gDrulmakChaseSoldier;
extern uint32_t gDrulmakChaseSoldierSerial;
// The state flag A bit of the chase creature's running states, in which it meets the ground.
constexpr uint64_t DRULMAK_CHASE_GROUND_STATE = 0x800;

// States (their tables are in drulmak.cpp); the two charge states are written by the stalactite
// contact (their speed), so they are not const.
extern CONTROL_STATE drulmakCharge, drulmakChargeLoop;
extern const CONTROL_STATE drulmakEntranceRoar, drulmakEntrance2, drulmakEntrance3, drulmakEntrance4, drulmakIdle,
    drulmakChoose, drulmakClose, drulmakSwipeLeft, drulmakSwipeRight, drulmakChargeEnd, drulmakCaught,
    drulmakPoundStart, drulmakDazed1, drulmakDazed2, drulmakDazed3, drulmakPound, drulmakAfterPound1,
    drulmakAfterPound2, drulmakAfterPound3, drulmakHitA, drulmakHitB, drulmakStunned, drulmakSwung1, drulmakSwung2,
    drulmakReleased, drulmakFlying, drulmakLanding, drulmakGettingUp, drulmakPit, drulmakClimb, drulmakCornered1,
    drulmakCornered2, drulmakDeath1, drulmakDeath2, drulmakDeath3;
extern const CONTROL_STATE_DEF gDrulmakDef;
extern const CONTROL_STATE drulmakChaseIdle, drulmakChaseRoarState, drulmakChaseGrabHero, drulmakChaseGrabSoldier,
    drulmakChaseGrabSoldier2;
extern const CONTROL_STATE drulmakGrabSoldierA, drulmakGrabSoldierB, drulmakGrabSoldierC, drulmakGrabSoldierD,
    drulmakGrabSoldierA2, drulmakGrabSoldierB2, drulmakGrabSoldierC2, drulmakGrabSoldierD2, drulmakGrabSoldierD3;
extern const CONTROL_STATE_DEF gDrulmakChaseDef;
// Whether the state is one of the battle creature's soldier grabs; a soldier it holds out of them
// (the grab broken off before its end) is let go, alive.
bool drulmakIsSoldierGrab(const CONTROL_STATE* state);
void drulmakReleaseBrokenGrab(LEVEL_OBJECT* creature);

#define DRULMAK_DECLARE_Destroy(fn) void fn(LEVEL_OBJECT* character);
#define DRULMAK_DECLARE_Override(fn) void fn(LEVEL_OBJECT* character);
#define DRULMAK_DECLARE_HeroQuery(fn) \
  const CONTROL_STATE* fn(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);

#define DRULMAK_CALLBACKS(X)              \
  X(Init, drulmakInit)                    \
  X(Pre, drulmakPreUpdate)                \
  X(Destroy, drulmakDestroy)              \
  X(Hit, drulmakHit)                      \
  X(Override, drulmakStrikeCheck)         \
  X(HeroQuery, drulmakStrikeState)        \
  X(State, drulmakEntranceRoarUpdate)     \
  X(State, drulmakClearVulnerable)        \
  X(State, drulmakSwipeUpdate)            \
  X(State, drulmakChargeEnter)            \
  X(State, drulmakChargeUpdate)           \
  X(State, drulmakChargeEndEnter)         \
  X(State, drulmakChargeEndUpdate)        \
  X(State, drulmakCaughtEnter)            \
  X(State, drulmakCaughtExit)             \
  X(State, drulmakSoundEnter)             \
  X(State, drulmakPoundEnter)             \
  X(State, drulmakPoundUpdate)            \
  X(State, drulmakStunEnter)              \
  X(State, drulmakHitEnter)               \
  X(State, drulmakStunnedUpdate)          \
  X(State, drulmakSwung1Enter)            \
  X(State, drulmakSwung2Enter)            \
  X(State, drulmakSwung2Update)           \
  X(State, drulmakReleasedEnter)          \
  X(State, drulmakReleasedExit)           \
  X(State, drulmakFlyingEnter)            \
  X(State, drulmakFlyingUpdate)           \
  X(State, drulmakLandingEnter)           \
  X(State, drulmakPitEnter)               \
  X(State, drulmakPitExit)                \
  X(State, drulmakClimbEnter)             \
  X(State, drulmakClimbUpdate)            \
  X(State, drulmakClimbExit)              \
  X(State, drulmakCorneredEnter)          \
  X(State, drulmakDeathEnter)             \
  X(State, drulmakDeathEnd)               \
  X(State, drulmakGrabSoldierEnter)       \
  X(State, drulmakGrabSoldierNearEnter)   \
  X(State, drulmakGrabSoldierKill)        \
  X(Condition, drulmakIsNearHero)         \
  X(Condition, drulmakIsBattleStarted)    \
  X(Condition, drulmakIsSwipeLeft)        \
  X(Condition, drulmakIsSwipeRight)       \
  X(Condition, drulmakIsHeroEvading)      \
  X(Condition, drulmakIsChargeOver)       \
  X(Condition, drulmakIsReleased)         \
  X(Condition, drulmakIsLanded)           \
  X(Condition, drulmakIsCornered)         \
  X(Condition, drulmakIsStunOver)         \
  X(Init, drulmakChaseInit)               \
  X(Pre, drulmakChasePreUpdate)           \
  X(Hit, drulmakChaseHit)                 \
  X(Condition, drulmakChaseFindSoldier)   \
  X(State, drulmakChaseRoarEnter)         \
  X(State, drulmakChaseRoarExit)          \
  X(State, drulmakChaseGrabHeroEnter)     \
  X(State, drulmakChaseGrabSoldierEnter)  \
  X(State, drulmakChaseGrabSoldier2Enter)

enum DRULMAK_CALLBACK : uint16_t {
  DRULMAK_CB_FIRST_ = VORSAAD_CB_END_ - 1,  // the entries follow Vorsaad's
#define DRULMAK_CB_ENUM(kind, fn) C_##fn,
  DRULMAK_CALLBACKS(DRULMAK_CB_ENUM)
#undef DRULMAK_CB_ENUM
  DRULMAK_CB_END_
};
#define DRULMAK_DECLARE_State(fn) STATEAI_DECLARE_State(fn)
#define DRULMAK_DECLARE_Condition(fn) STATEAI_DECLARE_Condition(fn)
#define DRULMAK_DECLARE_Init(fn) STATEAI_DECLARE_Init(fn)
#define DRULMAK_DECLARE_Pre(fn) STATEAI_DECLARE_Pre(fn)
#define DRULMAK_DECLARE_Hit(fn) STATEAI_DECLARE_Hit(fn)
#define DRULMAK_DECLARE(kind, fn) DRULMAK_DECLARE_##kind(fn)
DRULMAK_CALLBACKS(DRULMAK_DECLARE)
#undef DRULMAK_DECLARE
