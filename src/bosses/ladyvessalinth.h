#pragma once
// The Vessalinth battle (character type 24) and its arena of four rooms: the roof (room 1) with
// its pipes, the yard (room 0) with the four fence generators, the generator hall (room 2) with
// the electric pylons and the heli-gate, and the ledge (room 3). The boss fights in stages that
// follow the rooms; her states are control states of the machine, her hubs queue the move they
// decide on, and the arena (pylon cycle, generator watch, claw trails, timers) runs from her
// pre-update. One battle at a time: gVessalinth is its record.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "bosses/miscboss.h"
#include "bosses/freak.h"
#include "bosses/rat.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SHOCKWAVE;

// One draw of the control-state machine's random source, as its opcode 22 takes it (defined
// with the machine): her blocks share the odds' source, so a test forces them as it forces
// the machine's.
uint32_t controlStateRandom();

constexpr int32_t VESSALINTH_TYPE = 24;
// The navigation triangles of the ledge's edge (the nav-mesh writer marks them).
constexpr uint32_t NAVI_TEETER_EDGE = 0x40000000;
// The level-object flag that holds her in her idle until the mission script clears it.
constexpr uint32_t VESSALINTH_WAIT_FLAG = 1u << 23;
// A level object's type flag that keeps it out of every target search.
constexpr uint32_t VESSALINTH_UNTARGETABLE = 1u << 17;
// The rooms of the arena.
enum : int32_t { VROOM_YARD = 0, VROOM_ROOF = 1, VROOM_HALL = 2, VROOM_LEDGE = 3 };
// Pylon charge states.
enum : int32_t { PYLON_START = 0, PYLON_RISING = 1, PYLON_CHARGED = 2, PYLON_DISCHARGING = 3, PYLON_SINKING = 4,
                 PYLON_ENDING = 5 };

constexpr int32_t VESSALINTH_GENERATORS = 4;
constexpr int32_t VESSALINTH_RAKE_LINES = 4;
constexpr int32_t VESSALINTH_RAKE_SAMPLES = 5;
constexpr int32_t VESSALINTH_ASCENTS = 6;
constexpr int32_t VESSALINTH_MAX_FLAMES = 20;
constexpr int32_t VESSALINTH_CLAWS = 4;
constexpr int32_t VESSALINTH_VOICE_LINES = 12;
constexpr float VESSALINTH_DASH_SPEED = 40.0f;
constexpr float VESSALINTH_STREAK_TIME = 10.0f;
constexpr float VESSALINTH_DRAIN_FLOOR = 10.0f;

struct VESSALINTH_PYLON {
  LEVEL_OBJECT* object = nullptr;
  float healthSnapshot = 0;
  float timer = 0;
  int32_t state = PYLON_START;
  xmathVector boltStart{0, 0, 0}, boltEnd{0, 0, 0}, boltDirection{0, 0, 0};
  uint32_t columnEffect = 0;
  int32_t columnStarted = 0;  // the column effect starts once per pylon
  xmathVector columnPoint{0, 0, 0};
  uint32_t chargedEffect = 0;
  uint32_t humSound = 0, chargeSound = 0;  // 1 while the script plays (the scripts loop)
  float idleSpeed = 1.0f;                   // its idle animation's speed
  int32_t bolts = 0;                        // bolts it has fired
};
struct VESSALINTH_GENERATOR {
  LEVEL_OBJECT* object = nullptr;
  float healthSnapshot = 0;
  int32_t struck = 0;
};
struct VESSALINTH_RAKE_SAMPLE {
  xmathVector point{0, 0, 0};
  xmathVector direction{0, 0, 0};
};
struct VESSALINTH_RAKE_LINE {
  xmathVector start{0, 0, 0}, end{0, 0, 0};
  int32_t followOn = 0;
  int32_t sampleCount = VESSALINTH_RAKE_SAMPLES;
  VESSALINTH_RAKE_SAMPLE samples[VESSALINTH_RAKE_SAMPLES];
};
struct VESSALINTH_ASCENT {
  xmathVector point{0, 0, 0};
  float facing = 0;
  int32_t followOn = 0;
  int32_t used = 0;
};

// The battle record.
struct VESSALINTH_BATTLE {
  LEVEL_OBJECT* boss = nullptr;
  int32_t stage = 0;
  float heroDistance = 0;
  xmathVector target{0, 0, 0};
  float turnRate = 0;
  int32_t rakeLine = 0;   // the line of the current rake
  int32_t rakeIndex = 0;  // 0..3, one on after every rake
  // The streak of blows.
  int32_t streakHits = 0;
  float streakTimer = 0;
  int32_t exhausted = 0;
  int32_t signals = 0;  // state signals since the last blow
  int32_t signalWasSet = 0;
  int32_t comboKind = 0, comboStep = 0;
  // A combo has just ended: at close range her next move is a single attack.
  int32_t comboDone = 0;
  // The attack running is a single one, not a combo's step.
  int32_t singleAttack = 0;
  int32_t loopsDone = 0, loopsNeeded = 0;
  int32_t strikeKind = 0;  // 0 none, 1 after a rake, 2 dazed, 3 on the ledge, 4 dazed later
  int32_t stageChanges = 0;  // stage changes and strikes taken
  LEVEL_OBJECT* held = nullptr;
  int32_t heldFlag = 0;
  float slamTimer = 4.0f, towerTimer = 0, moveTimer = 0, gateTimer = 0;
  float spinTime = 0;
  xmathVector spinDirection{0, 0, 0};
  float dashSpeed = VESSALINTH_DASH_SPEED;
  int32_t extraSlams = 0;
  float regenRate = 0, regenCeiling = 0;
  int32_t regenOn = 0;
  int32_t electrified = 0;
  int32_t gateMode = 0, gateOpened = 0;
  int32_t flameCount = 0, flameIndex = 0;
  uint32_t flames[VESSALINTH_MAX_FLAMES] = {};
  int32_t voiceLine = 0;
  int32_t ascentToggle = 0;
  int32_t defeated = 0;  // 1 in the hall, 2 at the ledge's end
  float slowMotionSaved = 1.0f;
  int32_t slowMotion = 0;
  SHOCKWAVE* wave = nullptr;
  int32_t waveHit = 0;  // the current wave has touched the hero
  LEVEL_OBJECT* tower = nullptr;  // the placed object the tower blast kills
  // A thrown flight: its direction, whether it met a wall or an object, whether it is the throw
  // that smashes the panes near her impact.
  xmathVector flightDirection{0, 0, 0};
  int32_t flightImpact = 0;
  int32_t flightHard = 0;
  int32_t towerFired = 0;
  // The arena.
  VESSALINTH_PYLON* pylons = nullptr;
  int32_t pylonCount = 0;
  int32_t activePylon = -1, lastPylon = -1;
  int32_t pylonsRunning = 0;
  VESSALINTH_GENERATOR generators[VESSALINTH_GENERATORS];
  int32_t generatorCount = 0;
  VESSALINTH_RAKE_LINE rakes[VESSALINTH_RAKE_LINES];
  VESSALINTH_ASCENT ascents[VESSALINTH_ASCENTS];
  LEVEL_OBJECT* leftDoor = nullptr;
  LEVEL_OBJECT* rightDoor = nullptr;
  void* debris[3] = {};
  int32_t teeterTriangles = 0;
  int32_t clawMounts[2][VESSALINTH_CLAWS] = {};  // offsets in the model body, -1 none
  xmathVector claws[2][VESSALINTH_CLAWS] = {};
  uint32_t trails[2] = {};
};
extern VESSALINTH_BATTLE gVessalinth;
// The boss while her battle runs, else null.
extern LEVEL_OBJECT* gLadyVessalinth;
extern const CONTROL_STATE_DEF gVessalinthDef;

// The arena's fixed points.
extern const xmathVector kVessalinthHallEntry;    // (28.9, 0, 7.1), room 2
extern const xmathVector kVessalinthLedgeStart;   // (28.9, 0, 6.8), room 2
extern const xmathVector kVessalinthLookAt;       // (42.4, 4.8, 20.4)
extern const xmathVector kVessalinthArenaStart;   // where row 272 puts the hero

// ---- the arena ----
void vessalinthArenaSetUp(LEVEL_OBJECT* boss);
void vessalinthArenaUpdate(LEVEL_OBJECT* boss);
void vessalinthArenaDestroy();
// One step of the pylon cycle (the frame's time already counted).
void vessalinthPylonCycle();
// Queries.
VESSALINTH_GENERATOR* vessalinthStruckGenerator();
int32_t vessalinthNearestRakeLine(const xmathVector& point);
bool vessalinthGeneratorsGone();
// The nearest unused ascent point (marked used), -1 when none is left.
int32_t vessalinthTakeAscent(const xmathVector& from);
// The nearest (or farthest) throwable in the room (-1 any room), null when none.
LEVEL_OBJECT* vessalinthThrowable(const xmathVector& from, bool farthest, int32_t room);
void* vessalinthRandomDebris();
// The character stands on the ledge's marked edge facing its look-at point.
bool vessalinthOnTeeterEdge(const LEVEL_OBJECT* character);
// The reaction animation a blow's zone flags pick (the first row sharing a bit), 0 for none.
uint32_t vessalinthReactionFor(uint32_t zone);

#define VESSALINTH_CALLBACKS(X)                 \
  X(Init, vessalinthInit)                       \
  X(Pre, vessalinthPreUpdate)                   \
  X(Destroy, vessalinthDestroy)                 \
  X(Hit, vessalinthHit)                         \
  X(Override, vessalinthStrikeCheck)            \
  X(HeroQuery, vessalinthStrikeState)           \
  X(Condition, vessalinthIsReleased)            \
  X(Condition, vessalinthHubDecides)            \
  X(Condition, vessalinthEndsInDaze)            \
  X(Condition, vessalinthShockEnded)            \
  X(Condition, vessalinthSpinDone)              \
  X(Condition, vessalinthDazeCutShort)          \
  X(Condition, vessalinthTowerInRoom)           \
  X(Condition, vessalinthChaseGrabDue)          \
  X(Condition, vessalinthChaseOver)             \
  X(Condition, vessalinthStruggleOver)          \
  X(Condition, vessalinthBeaten)                \
  X(Condition, vessalinthFlightOver)            \
  X(State, vessalinthHubEnter)                  \
  X(State, vessalinthTurnToHero)                \
  X(State, vessalinthTauntEnter)                \
  X(State, vessalinthAttackEnter)               \
  X(State, vessalinthDazeEnter)                 \
  X(State, vessalinthDazeExit)                  \
  X(State, vessalinthStage1Exit)                \
  X(State, vessalinthStage2Exit)                \
  X(State, vessalinthRoofExit)                  \
  X(State, vessalinthAscentEnter)               \
  X(State, vessalinthRakeEnter)                 \
  X(State, vessalinthRakeUpdate)                \
  X(State, vessalinthRakeExit)                  \
  X(State, vessalinthSpinEnter)                 \
  X(State, vessalinthSpinUpdate)                \
  X(State, vessalinthRunUpdate)                 \
  X(State, vessalinthHoverUpdate)               \
  X(State, vessalinthThrowEnter)                \
  X(State, vessalinthTowerEnter)                \
  X(State, vessalinthTowerUpdate)               \
  X(State, vessalinthSlamEnter)                 \
  X(State, vessalinthShockEnter)                \
  X(State, vessalinthShockUpdate)               \
  X(State, vessalinthRecoverEnter)              \
  X(State, vessalinthDefeatEnter)               \
  X(State, vessalinthLedgeLeapExit)             \
  X(State, vessalinthStruggleEnter)             \
  X(State, vessalinthLedgeEndEnter)             \
  X(State, vessalinthLedgeEndUpdate)            \
  X(State, vessalinthLedgeEndExit)              \
  X(State, vessalinthPartnerEnter)              \
  X(State, vessalinthRakePointEnter)            \
  X(State, vessalinthRakeJumpExit)              \
  X(State, vessalinthRakeTurn)                  \
  X(State, vessalinthThrowTurn)                 \
  X(State, vessalinthThrowPickUp)               \
  X(State, vessalinthThrowRelease)              \
  X(State, vessalinthTowerTurn)                 \
  X(State, vessalinthShockChargeEnter)          \
  X(State, vessalinthCounterEnter)              \
  X(State, vessalinthLungeUpdate)               \
  X(State, vessalinthChaseJumpExit)             \
  X(State, vessalinthChaseGrabEnter)            \
  X(State, vessalinthReleaseHero)               \
  X(State, vessalinthLedgeGrabEnter)            \
  X(State, vessalinthLedgeStruckEnter)          \
  X(State, vessalinthLedgeDefeatEnter)          \
  X(State, vessalinthGrabbedEnter)              \
  X(State, vessalinthFlightEnter)               \
  X(State, vessalinthFlightUpdate)              \
  X(State, vessalinthFlightLand)

enum VESSALINTH_CALLBACK : uint16_t {
  VESSALINTH_CB_FIRST_ = FREAK_CB_END_ - 1,  // the entries follow the freak's
#define VESSALINTH_CB_ENUM(kind, fn) C_##fn,
  VESSALINTH_CALLBACKS(VESSALINTH_CB_ENUM)
#undef VESSALINTH_CB_ENUM
  VESSALINTH_CB_END_
};
#ifndef STATEAI_DECLARE_Destroy
#define STATEAI_DECLARE_Destroy(fn) void fn(LEVEL_OBJECT* character);
#endif
#ifndef STATEAI_DECLARE_HeroQuery
#define STATEAI_DECLARE_HeroQuery(fn) const CONTROL_STATE* fn(LEVEL_OBJECT* hero, const CONTROL_TRANSITION* transition);
#endif
#define VESSALINTH_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
VESSALINTH_CALLBACKS(VESSALINTH_DECLARE)
#undef VESSALINTH_DECLARE

// The boss states the tests and the arena name: a move's first state (its "Prep", "Start" or
// "Turn"), and the act of a move whose act the tests wait for.
extern const CONTROL_STATE vIdle, vRoofHub, vYardHub, vHallHub, vLedgeHub, vTaunt, vDaze, vShock, vRecover, vDefeat,
    vLedgeLeap, vStruggle, vLedgeEnd, vLedgeDuck, vSlam, vHover, vRake, vAscent, vJumpYard, vJumpHall, vThrow,
    vTower, vSpin, vRun, vBlockLow, vBlockHigh, vSidestep, vRakeEnd, vOver, vPartner, vJumpRoof, vDazeStagger,
    vJumpYardPrep, vJumpHallPrep, vJumpRoofPrep, vAscentPrep, vRakeJumpPrep, vSpinPrep, vThrowTurn, vShockStart,
    vStrugglePrep, vCounter, vChasePrep, vLedgeGrab, vThrown, vThrownB;
// The yard point the ledge chase leaps to.
extern const xmathVector kVessalinthYardPoint;  // (-5.2, -2, -2.5), room 0
// The hero's strikes by kind (1-4; 0 the ledge grab), and her part of the strike the hero's
// strike state grabs her into (which: 0 for 8130, 1 for 8150, 2 for 8190, 3 for 8200).
const CONTROL_STATE* vessalinthHeroStrike(int32_t kind);
const CONTROL_STATE* vessalinthHeroGrabState(int32_t which);
// Her part of the hero's set-piece states (bossHeroStateCallback's module).
int32_t vessalinthHeroStateCallback(int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state);
