#pragma once
// Where the universal lying states hand a character on: a body (dead, or marked dead by the
// level) rests in the strike victims' wait, where it is frozen and counted dead; a living one
// lies on and gets up with a twitch; the end of a twitch that fire or a current keeps going. And
// the conditions of the freak's rows in the soldiers' wait after a hold.
#include "ai/Stateai.h"
#include "bosses/troopcoop.h"

#define SOLDIERFIGHT_BODY_CALLBACKS(X)     \
  X(Condition, stateAiBodyConditionA)      \
  X(Condition, stateAiBodyConditionB)      \
  X(Condition, stateAiHasStoredValue)      \
  X(Condition, stateAiBodyBurning)

enum SOLDIERFIGHT_BODY_CALLBACK : uint16_t {
  SOLDIERFIGHT_BODY_CB_FIRST_ = TROOPCOOP_CB_END_ - 1,  // the entries follow the troop transport's
#define SOLDIERFIGHT_BODY_CB_ENUM(kind, fn) C_##fn,
  SOLDIERFIGHT_BODY_CALLBACKS(SOLDIERFIGHT_BODY_CB_ENUM)
#undef SOLDIERFIGHT_BODY_CB_ENUM
  SOLDIERFIGHT_BODY_CB_END_
};
#define SOLDIERFIGHT_BODY_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
SOLDIERFIGHT_BODY_CALLBACKS(SOLDIERFIGHT_BODY_DECLARE)
#undef SOLDIERFIGHT_BODY_DECLARE
// The states themselves and the body's bookkeeping are declared with the hooks the universal
// states call (ai/statehooks.h).
