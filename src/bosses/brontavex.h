#pragma once
// The Brontavex (character type 8): the shielded brute of the void arena. Its blows bounce off
// the shield in almost every state; it charges the hero, swipes close by and stamps shockwaves.
// A charge into an electrified column electrocutes it and opens a short stun window in which two
// blows make it vulnerable to the finishing strike from the front, the back or either side. At
// zero health it walks to a dazed stand until the ally throws the hero into it, it is flung into
// the arena wall and is defeated. Its callbacks follow the rat's in the callback table.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "ai/strikes.h"
#include "bosses/miscboss.h"
#include "bosses/ladyvessalinth.h"
#include "bosses/rat.h"

struct LEVEL_OBJECT;
#ifndef STATEAI_DECLARE_Destroy
#define STATEAI_DECLARE_Destroy(fn) void fn(LEVEL_OBJECT* character);
#endif

constexpr int32_t BRONTAVEX_TYPE = 8;

extern LEVEL_OBJECT* gBrontavex;           // the boss while its battle runs
extern LEVEL_OBJECT* gVoidArenaBoss;       // the same boss, as the void arena finds it
extern int32_t gBrontavexBattleOver;       // 1 once the boss is destroyed
extern int32_t gBrontavexChargeBlocked;    // the point 6.0 ahead of the boss lies outside the ring

extern const CONTROL_STATE_DEF gBrontavexDef;
// Named states the tests and the arena reach.
extern const CONTROL_STATE brontavexWait, brontavexHub, brontavexIdle, brontavexWindUp, brontavexRunUp,
    brontavexCharge, brontavexChargeStop, brontavexSkid, brontavexWallDaze, brontavexPound, brontavexRecoveryWindow,
    brontavexShock1, brontavexStun, brontavexRecovery, brontavexDefeat, brontavexDazed, brontavexFling,
    brontavexFling2, brontavexEnd, brontavexRest;
// The arena gunners' loop (scripted row 55): the aim that begins it.
extern const CONTROL_STATE brontavexGunnerAim;
// The kind of blow (BOSS_BLOW_*) the boss's current state deals the hero.
int32_t brontavexHeroBlow(const LEVEL_OBJECT* boss);

// The boss's charge speed now (1.0 at the charge's start, up to 1.2 + 0.1 x phase).
float brontavexChargeSpeed();
// The main shield dome's handle (0 none) and the shield-flash timer.
uint32_t brontavexShieldDome();
float brontavexShieldFlash();
// The fling's direction (unit, in the ground plane).
xmathVector brontavexFlingDirection();
// The hero's set-piece states against the boss call this (enter, update, exit).
int32_t brontavexHeroState(int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state);
// The ally's let-go: the boss waiting dazed is flung away from the ally.
void brontavexStartFling();

#define BRONTAVEX_CALLBACKS(X)              \
  X(Init, brontavexInit)                    \
  X(Pre, brontavexPreUpdate)                \
  X(Destroy, brontavexDestroy)              \
  X(Hit, brontavexHit)                      \
  X(Override, brontavexStrikeCheck)         \
  X(HeroQuery, brontavexStrikeState)        \
  X(Condition, brontavexHeroNear)           \
  X(Condition, brontavexHeroInFront)        \
  X(Condition, brontavexHeroBehind)         \
  X(Condition, brontavexHeroPosSide)        \
  X(Condition, brontavexHeroNegSide)        \
  X(Condition, brontavexFacesHero)          \
  X(Condition, brontavexHeroChangedSide)    \
  X(Condition, brontavexChargeIsBlocked)    \
  X(Condition, brontavexHeroIsDown)         \
  X(Condition, brontavexTouchedWall)        \
  X(Condition, brontavexTakeImpactEvent)    \
  X(Condition, brontavexHealthGone)         \
  X(Condition, brontavexWalkDone)           \
  X(Condition, brontavexWallAfterDefeat)    \
  X(Condition, brontavexGunnerMayShoot)     \
  X(State, brontavexWaitUpdate)             \
  X(State, brontavexIdleEnter)              \
  X(State, brontavexCloseEnter)             \
  X(State, brontavexTurnToHero)             \
  X(State, brontavexChargeWindUp)           \
  X(State, brontavexChargeTurn)             \
  X(State, brontavexChargeEnter)            \
  X(State, brontavexChargeUpdate)           \
  X(State, brontavexStopExit)               \
  X(State, brontavexSkidExit)               \
  X(State, brontavexDazeEnter)              \
  X(State, brontavexPoundEnter)             \
  X(State, brontavexPoundExit)              \
  X(State, brontavexStompEnter)             \
  X(State, brontavexStomp2Enter)            \
  X(State, brontavexShockwaveUpdate)        \
  X(State, brontavexWindowEnter)            \
  X(State, brontavexShock1Enter)            \
  X(State, brontavexShock2Enter)            \
  X(State, brontavexShock3Enter)            \
  X(State, brontavexShockTurn)              \
  X(State, brontavexShock3Update)           \
  X(State, brontavexShock3Exit)             \
  X(State, brontavexStunEnter)              \
  X(State, brontavexRecoveryEnter)          \
  X(State, brontavexPartnerEnter)           \
  X(State, brontavexPartnerUpdate)          \
  X(State, brontavexStrikeDamage)           \
  X(State, brontavexDefeatEnter)            \
  X(State, brontavexDefeatExit)             \
  X(State, brontavexWalkEnter)              \
  X(State, brontavexWalkUpdate)             \
  X(State, brontavexDazedEnter)             \
  X(State, brontavexFlingEnter)             \
  X(State, brontavexFlingUpdate)            \
  X(State, brontavexEndEnter)               \
  X(State, brontavexEndExit)                \
  X(State, brontavexGunnerAimEnter)         \
  X(State, brontavexGunnerFireEnter)        \
  X(State, brontavexGunnerTurn)

enum BRONTAVEX_CALLBACK : uint16_t {
  BRONTAVEX_CB_FIRST_ = VESSALINTH_CB_END_ - 1,  // the entries follow Vessalinth's
#define BRONTAVEX_CB_ENUM(kind, fn) C_##fn,
  BRONTAVEX_CALLBACKS(BRONTAVEX_CB_ENUM)
#undef BRONTAVEX_CB_ENUM
  BRONTAVEX_CB_END_
};
#define BRONTAVEX_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
BRONTAVEX_CALLBACKS(BRONTAVEX_DECLARE)
#undef BRONTAVEX_DECLARE
