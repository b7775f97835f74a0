#pragma once
// The security devices' control states (character types 3, 5 and 6): their callbacks, which join
// the control-state callback table after the soldiers' fight entries, their state records and
// their three definitions.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "ai/soldierFight.h"
#include "ai/strikes.h"

// Conditions named by the devices' tables and owned by other modules: the usable-near query of
// the placed objects, the route-point object of the route walk, the pending proximity message;
// and the security devices' own dialogue check (the message box's hint).
int32_t Mission_HasUsableNear(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
int32_t stateAiRoutePointHasObject(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
int32_t stateAiPathToRouteObject(LEVEL_OBJECT* character, const CONTROL_STATE* state);
int32_t securityDialogueUp(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
int32_t securityMarkDialogue(LEVEL_OBJECT* character, const CONTROL_STATE* state);

// The pending proximity message of a character: whether it has one, showing it, and the music id
// it names (-1 for none).
bool aiStructHasPendingMessage(LEVEL_OBJECT* character);
void aiStructShowMessageFor(LEVEL_OBJECT* character);
int32_t aiStructPendingMessageMusic(LEVEL_OBJECT* character);

#define SECURITY_CALLBACKS(X)                    \
  X(Init, securityInit)                          \
  X(Init, securityInitB)                         \
  X(Pre, securitySpottedMusic)                   \
  X(Hit, securityHit)                            \
  X(Hit, securityHitByHero)                      \
  X(Condition, securityNearHero)                 \
  X(State, securityDropNearHero)                 \
  X(State, securityEnterIdle)                    \
  X(State, securityUpdateRoute)                  \
  X(State, securityEnterAlerted)                 \
  X(State, securityEnterRecover)                 \
  X(Condition, securityNoMessage)                \
  X(State, securityShowMessage)                  \
  X(Condition, securityDialogueUp)               \
  X(State, securityMarkDialogue)                 \
  X(Condition, securityIsTough)                  \
  X(Condition, securityHitByHeroFlag)            \
  X(Condition, securityFlag29Clear)              \
  X(Condition, Mission_HasUsableNear)            \
  X(Condition, stateAiRoutePointHasObject)       \
  X(State, stateAiPathToRouteObject)

enum SECURITY_CALLBACK : uint16_t {
  SECURITY_CB_FIRST_ = STRIKES_CB_END_ - 1,  // the entries follow the strikes'
#define SECURITY_CB_ENUM(kind, fn) C_##fn,
  SECURITY_CALLBACKS(SECURITY_CB_ENUM)
#undef SECURITY_CB_ENUM
  SECURITY_CB_END_
};
#define SECURITY_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
SECURITY_CALLBACKS(SECURITY_DECLARE)
#undef SECURITY_DECLARE

// The definitions of types 3, 5 and 6, in that order.
extern const CONTROL_STATE_DEF gSecurityDefs[3];
// The states, for the checker and the tests.
extern const CONTROL_STATE* const gSecurityStates[];
extern const int32_t gSecurityStateCount;
