#pragma once
// The squad leader (character type 13): a knife fighter who keeps the hero at the distance he
// chooses, throws his knife (a scene object of its own that flies along its animation, turns
// back off walls and returns), slashes with a long reach, grabs and stabs the hero, leaps back
// off walls, and after a taunt fights for a while with a blue electrified knife and faster
// attacks. He can be finished only while dazed (after an interrupted throw or a wall leap) or
// once his health is gone. His callbacks follow the rat's in the callback table.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "bosses/kelvamorr.h"
#include "bosses/rat.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;

constexpr int32_t SQUAD_LEADER_TYPE = 13;
// The knife animation's detach flag (an event bit of its instance): the blade has left the hand.
constexpr uint32_t SQUAD_LEADER_KNIFE_DETACH = 1u << 29;
// The boss's hand bone (the trail's root while the knife is in the hand).
constexpr int32_t SQUAD_LEADER_HAND_BONE = 26;

enum : int32_t { SQUAD_LEADER_NORMAL = 0, SQUAD_LEADER_TAUNT_SHORT = 1, SQUAD_LEADER_TAUNT_LONG = 2, SQUAD_LEADER_CHARGED = 3 };

// The knife and its flight.
struct SQUAD_LEADER_KNIFE {
  SCENE_OBJECT* object = nullptr;
  int32_t animation = -1;  // the handle of the animation it plays, -1 none
  uint32_t trail = 0;
  int32_t free = 0, previousFree = 0;
  xmathVector movement{0, 0, 0}, lastMovement{0, 0, 0};
  int32_t returning = 0, stuck = 0, slashHit = 0;
  xmathVector bonePrevious{0, 0, 0};  // the knife bone's position last frame
};
// The battle's words.
struct SQUAD_LEADER_BATTLE {
  SQUAD_LEADER_KNIFE knife;
  int32_t mode = SQUAD_LEADER_NORMAL;
  float chargedEnd = 0;   // world seconds
  float stunEnd = 0;      // world seconds
  float meter = 0;        // the damage meter
  float meterStep = 0.1f; // what it loses a frame
  float d = 0, angle = 0, w = 0;  // distance to the hero, angle to him in degrees, free distance behind
  uint32_t trailStart = 0, trailEnd = 0;  // the white pair (0xAARRGGBB)
  bool hasKnife = false;  // the knife model was found (else no throw, slash or grab)
  bool hasLeap = false;   // the wall leap's animation 30019 is there
  bool defeated = false;  // the defeat step ran
};
extern LEVEL_OBJECT* gSquadLeader;
extern SQUAD_LEADER_BATTLE gSquadLeaderBattle;

// The states, by animation.
extern const CONTROL_STATE tolvoIdle10000, tolvoIdle10001, tolvoWalkHub, tolvoAttackHub, tolvoTaunt10005,
    tolvoTaunt10006, tolvoStunBlow10007, tolvoWalk20000, tolvoWalk20001, tolvoRun20010, tolvoRun20011,
    tolvoLeapBack20020, tolvoThrow30001, tolvoSlash30015, tolvoGrab30016, tolvoGrab30017,
    tolvoLeap30018, tolvoLeap30019, tolvoLeap30020, tolvoDaze10009, tolvoStun10010, tolvoRecover10011,
    tolvoHit30101, tolvoHit30102, tolvoHit30103, tolvoHit30104, tolvoHit30107, tolvoHit30108, tolvoHit30109,
    tolvoHit30110, tolvoStruck30200, tolvoDeath30105;
// The close attacks: their records carry the animation speed the mode sets on entry.
extern CONTROL_STATE tolvoAttack30003, tolvoAttack30007, tolvoAttack30009, tolvoAttack30010, tolvoAttack30012,
    tolvoAttack30013, tolvoKnifeAttack30025;
extern const CONTROL_STATE_DEF gSquadLeaderDef;

// What the hero's knife-fighter strike (his state 9911) asks of the boss at its steps.
int32_t tolvoHeroStateCallback(int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state);
// The squad leader (null outside his battle).
LEVEL_OBJECT* squadLeaderObject();

#ifndef STATEAI_DECLARE_Destroy
#define STATEAI_DECLARE_Destroy(fn) void fn(LEVEL_OBJECT* character);
#endif
#ifndef STATEAI_DECLARE_HeroQuery
#define STATEAI_DECLARE_HeroQuery(fn) const CONTROL_STATE* fn(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
#endif

#define TOLVO_CALLBACKS(X)              \
  X(Init, tolvoInit)                    \
  X(Pre, tolvoPreUpdate)                \
  X(Destroy, tolvoDestroy)              \
  X(Hit, tolvoHit)                      \
  X(Override, tolvoStrikeCheck)         \
  X(HeroQuery, tolvoStrikeState)        \
  X(State, tolvoTurnToHero)             \
  X(State, tolvoAttackEnter)            \
  X(State, tolvoTaunt10005Enter)        \
  X(State, tolvoTaunt10005Exit)         \
  X(State, tolvoTaunt10006Enter)        \
  X(State, tolvoTaunt10006Exit)         \
  X(State, tolvoStunBlowEnter)          \
  X(State, tolvoKnifeEnter)             \
  X(State, tolvoKnifeExit)              \
  X(State, tolvoGrabEnter)              \
  X(State, tolvoGrabExit)               \
  X(State, tolvoLeapBackEnter)          \
  X(State, tolvoLeapEnter)              \
  X(State, tolvoLeapTurnEnter)          \
  X(State, tolvoDazeEnter)              \
  X(State, tolvoStunEnter)              \
  X(State, tolvoStruckEnter)            \
  X(State, tolvoStruckExit)             \
  X(State, tolvoDeathUpdate)            \
  X(State, tolvoRootScaleReset)         \
  X(Condition, tolvoHealthZero)         \
  X(Condition, tolvoHealthNotZero)      \
  X(Condition, tolvoStunOver)           \
  X(Condition, tolvoNear)               \
  X(Condition, tolvoNearMeterHigh)      \
  X(Condition, tolvoTauntFar)           \
  X(Condition, tolvoTauntNear)          \
  X(Condition, tolvoThrowRow)           \
  X(Condition, tolvoSlashRow)           \
  X(Condition, tolvoWallLeapRow)        \
  X(Condition, tolvoWalkRow)            \
  X(Condition, tolvoRunRow)             \
  X(Condition, tolvoLeapBackRow)        \
  X(Condition, tolvoGrabRow)            \
  X(Condition, tolvoGrabRowNear)        \
  X(Condition, tolvoChargedNear)        \
  X(Condition, tolvoGrabClose)          \
  X(Condition, tolvoThrowDistance)      \
  X(Condition, tolvoSlashDistance)

enum TOLVO_CALLBACK : uint16_t {
  TOLVO_CB_FIRST_ = KELVAMORR_CB_END_ - 1,  // the entries follow Kelvamorr's
#define TOLVO_CB_ENUM(kind, fn) C_##fn,
  TOLVO_CALLBACKS(TOLVO_CB_ENUM)
#undef TOLVO_CB_ENUM
  TOLVO_CB_END_
};
#define TOLVO_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
TOLVO_CALLBACKS(TOLVO_DECLARE)
#undef TOLVO_DECLARE
