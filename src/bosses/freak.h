#pragma once
// The freak (character type 17): a mutant the missions keep in containment tubes. A script's
// scripted state 32 makes it burst its tube; then it groans, drips slime, hunts the nearest foe
// (the hero, or other characters close by) and mauls it with four clawing attacks. It has no
// boss panel and no finishing strike of its own: the soldiers' strike slots serve. Its
// callbacks follow the squad leader's in the callback table.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "bosses/tolvoleader.h"

struct LEVEL_OBJECT;

constexpr int32_t FREAK_TYPE = 17;
// The hero's attack whose state plays this animation always knocks a freak down.
constexpr uint32_t FREAK_KNOCK_ATTACK_ANIM = 5472;
// Alternates the attack hubs' fallback claw, one for every freak; cleared at each mission start.
extern int32_t freakAttackToggle;
void freakResetModule();

extern const CONTROL_STATE freakIdle, freakIdleVariant, freakBurning, freakElectrocuted, freakSightChase,
    freakPathChase, freakGiveUp10022, freakLunge, freakStalk, freakGiveUp11003, freakCloseStalk, freakCloseEnd11003,
    freakRecover10010, freakAttackHub, freakAttackHub2, freakApproach, freakClaw5410, freakClaw5411, freakClaw5412,
    freakClaw5413, freakBreakOut, freakBurst, freakHandBack;
extern const CONTROL_STATE_DEF gFreakDef;

#define FREAK_CALLBACKS(X)              \
  X(Init, freakInit)                    \
  X(Pre, freakPreUpdate)                \
  X(Hit, freakHit)                      \
  X(State, freakTurnToTarget)           \
  X(State, freakPathEnter)              \
  X(State, freakKeepBit8)               \
  X(State, freakBurstEnter)             \
  X(State, freakDeathGroans)            \
  X(Condition, freakCatchesFire)        \
  X(Condition, freakPicksFoe)           \
  X(Condition, freakTargetFar)          \
  X(Condition, freakTargetOutOfSight)   \
  X(Condition, freakEngages)            \
  X(Condition, freakTargetWithin1)      \
  X(Condition, freakTargetLost)         \
  X(Condition, freakTargetWithin2p5)    \
  X(Condition, freakBlockedAhead)       \
  X(Condition, freakInReach)            \
  X(Condition, freakNotInReach)         \
  X(Condition, freakTargetBeyond7)      \
  X(Condition, freakToggleGives5413)    \
  X(Condition, freakToggleGives5412)

enum FREAK_CALLBACK : uint16_t {
  FREAK_CB_FIRST_ = TOLVO_CB_END_ - 1,  // the entries follow the squad leader's
#define FREAK_CB_ENUM(kind, fn) C_##fn,
  FREAK_CALLBACKS(FREAK_CB_ENUM)
#undef FREAK_CB_ENUM
  FREAK_CB_END_
};
#define FREAK_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
FREAK_CALLBACKS(FREAK_DECLARE)
#undef FREAK_DECLARE
