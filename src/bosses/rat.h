#pragma once
// The rat: a scenery creature of character type 29 that mission scripts command (CS_rat). It
// stands still, scuttles along a mission route (resting now and then, and running on along the
// route away from the hero when he comes near), or runs to a mission object and circles it. Its
// three states are run by the control-state machine; its callbacks follow the shared boss
// functions' in the callback table.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "bosses/miscboss.h"

struct LEVEL_OBJECT;

constexpr int32_t RAT_TYPE = 29;
enum : int32_t { RAT_IDLE = 0, RAT_ROUTE = 1, RAT_GO_TO = 2 };
constexpr float RAT_SPEED = 2.0f;        // units a second, before the wobble
constexpr float RAT_TURN_RATE = 7.0f;    // radians a second
constexpr float RAT_HERO_NEAR = 3.0f;    // the hero nearer than this is near
constexpr float RAT_ARRIVAL = 0.3f;
constexpr float RAT_PHASE_PER_SERIAL = 749.3f;

extern const CONTROL_STATE ratIdle, ratScuttle, ratRest;
extern const CONTROL_STATE_DEF gRatDef;

// Sets the rat's errand: mode 0 idle; 1 along the route (a mission route record) from the point
// nearest it; 2 to the mission object record. Refusals (no rat, no data, a route without points)
// are logged and change nothing; answers 1 when the command was taken, else 0.
int32_t ratCommand(LEVEL_OBJECT* rat, int32_t mode, const void* data);

#define RAT_CALLBACKS(X)        \
  X(Init, ratInit)              \
  X(Pre, ratPreUpdate)          \
  X(State, ratScuttleUpdate)    \
  X(Condition, ratIsOnRoute)    \
  X(Condition, ratIsHeroNear)   \
  X(Condition, ratIsHeroNotNear)

enum RAT_CALLBACK : uint16_t {
  RAT_CB_FIRST_ = MISCBOSS_CB_END_ - 1,  // the entries follow the shared boss functions'
#define RAT_CB_ENUM(kind, fn) C_##fn,
  RAT_CALLBACKS(RAT_CB_ENUM)
#undef RAT_CB_ENUM
  RAT_CB_END_
};
#define RAT_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
RAT_CALLBACKS(RAT_DECLARE)
#undef RAT_DECLARE
