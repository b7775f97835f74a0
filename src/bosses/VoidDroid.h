#pragma once
// The void droids (character type 7): flying robots that hover, keep a post or fly a mission
// route, sleep until woken, hunt the hero (at most two at a time), shoot him with a machine gun,
// launch plasma balls, zap him close by and can swoop on a hanging hero. Claw blows disable its
// four parts one by one; with all four out it drops into a disabled hover in which the hero can
// finish it, else it repairs itself. Shots of the piloted droid hurt it normally. Game command
// 238 spawns one from the nearest spawn tube (placed items of type 0).
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "bosses/void_arena.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct ROOM;
struct NAVI_TRIANGLE;

constexpr int32_t VOID_DROID_TYPE = 7;
constexpr int32_t VOID_DROID_MAX_TUBES = 6;

// The record flags.
enum : uint32_t {
  VD_LOST = 1u << 1,
  VD_HIT = 1u << 2,
  VD_DEAD = 1u << 4,
  VD_GRAB_ARMED = 1u << 5,
  VD_BLOCKED = 1u << 6,
  VD_ROUTE_PASSED = 1u << 7,
  VD_HUNTING = 1u << 8,
  VD_NO_POINT = 1u << 9,
};
// The weapon states.
enum : int32_t {
  VD_WEAPON_IDLE = 0,
  VD_WEAPON_GUN = 1,
  VD_WEAPON_PLASMA_HOLD = 4,
  VD_WEAPON_PLASMA_RELEASE = 5,
  VD_WEAPON_RELOAD = 6,
  VD_WEAPON_DISABLED = 7,
  VD_WEAPON_PLASMA_RAISE = 10202,
};

struct VOID_DROID {
  xmathVector lastSeenPos{0, 0, 0};
  NAVI_TRIANGLE* lastSeenTriangle = nullptr;
  uint32_t lastSeenFrame = 0;
  uint32_t blockedUntil = 0;
  int32_t sleeping = 0;
  float lastHitTime = -100.0f;
  int32_t turnAngle = 0;
  uint32_t flags = 0;
  int32_t weaponState = VD_WEAPON_IDLE;
  int32_t weaponAnim = -1;
  int32_t ammo = 0;
  int32_t headLook = 0;
  int32_t pathCount = 0;
  int32_t partHit[4] = {};
  uint32_t partHitFrame[4] = {};
  // How the droid flies: the point it heads for, the path it follows, the route point it is on.
  xmathVector point{0, 0, 0};
  int32_t pathIndex = 0;
  int32_t routeIndex = 0;
  int32_t routeDirection = 1;
  int32_t burstCounter = 0;
  int32_t blastDone = 0;
  xmathVector post{0, 0, 0};  // where it was made: its post
  int32_t hasPost = 0;
};

// The shared values.
extern int32_t gVoidDroidHunters;
struct VOID_DROID_RANGES {
  float close = 6.0f;
  float minimum = 2.0f;
  int32_t plasmaLimit = 0;
  int32_t gunLimit = 0;
};
extern VOID_DROID_RANGES gVoidDroidRanges;
extern const uint8_t* gVoidDroidGun;
extern const uint8_t* gVoidDroidLauncher;
struct VOID_DROID_TUBE {
  xmathVector position{0, 0, 0};
  int32_t room = -1;
};
extern VOID_DROID_TUBE gSpawnTubes[VOID_DROID_MAX_TUBES];
extern int32_t gSpawnTubeCount;

// The droid's record (null for any other character).
VOID_DROID* voidDroidRecord(const LEVEL_OBJECT* droid);
// The part masks (A to D) by the struck bone's id; the part (0..3) a bone id belongs to, -1 none.
int32_t voidDroidPartOfBone(uint32_t boneId);
// Reads the spawn tubes from the mission's type-0 placed items.
void voidDroidReadTubes();
// Mission start forgets the tubes and the hunters.
void voidDroidResetModule();
// Game command 238: the character is made and sent out of the nearest tube; 0 when refused.
int32_t voidDroidSpawnFromTube(const void* missionCharacter, int32_t type, uint32_t flags, int32_t value);
int32_t voidDroidSpawnCommand(const void* missionCharacter, int32_t unused);

extern const CONTROL_STATE voidDroidSleep, voidDroidWakeTubeHigh, voidDroidWakeTube, voidDroidSleepHold, voidDroidWakeUp,
    voidDroidHoverStart, voidDroidFlyDecide, voidDroidHover, voidDroidTurn[8], voidDroidChaseStart, voidDroidChase,
    voidDroidRouteStart, voidDroidRouteFollow, voidDroidRoutePause, voidDroidReturnToPost, voidDroidStop,
    voidDroidStopAndLook, voidDroidGoToSleep, voidDroidZap, voidDroidGrabApproach, voidDroidGrabDescend,
    voidDroidGrabHold, voidDroidGuardedHover, voidDroidHitReaction, voidDroidDying, voidDroidDead, voidDroidDisabled,
    voidDroidDisabledHover, voidDroidRecover, voidDroidFrontFinisher, voidDroidFrontFinisherEnd,
    voidDroidBackFinisher, voidDroidBackFinisherEnd;
extern const CONTROL_STATE_DEF gVoidDroidDef;

#ifndef STATEAI_DECLARE_Destroy
#define STATEAI_DECLARE_Destroy(fn) void fn(LEVEL_OBJECT* character);
#endif
#ifndef STATEAI_DECLARE_HeroQuery
#define STATEAI_DECLARE_HeroQuery(fn) const CONTROL_STATE* fn(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
#endif
#define VOID_DROID_CALLBACKS(X)                 \
  X(Init, voidDroidInit)                        \
  X(Pre, voidDroidPreUpdate)                    \
  X(Destroy, voidDroidDestroy)                  \
  X(Hit, voidDroidHit)                          \
  X(Override, voidDroidStrikeCheck)             \
  X(HeroQuery, voidDroidStrikeState)            \
  X(Condition, voidDroidIsHit)                  \
  X(Condition, voidDroidAllPartsOut)            \
  X(Condition, voidDroidIsDead)                 \
  X(Condition, voidDroidSpawnedHigh)            \
  X(Condition, voidDroidSpawned)                \
  X(Condition, voidDroidIsSleeper)              \
  X(Condition, voidDroidAwake)                  \
  X(Condition, voidDroidMayZap)                 \
  X(Condition, voidDroidMayArmGrab)             \
  X(Condition, voidDroidHuntFly)                \
  X(Condition, voidDroidRouteFly)               \
  X(Condition, voidDroidPostFly)                \
  X(Condition, voidDroidMaySleep)               \
  X(Condition, voidDroidAnyFly)                 \
  X(Condition, voidDroidGrabNow)                \
  X(Condition, voidDroidTurnPos15)              \
  X(Condition, voidDroidTurnPos30)              \
  X(Condition, voidDroidTurnPos45)              \
  X(Condition, voidDroidTurnPos90)              \
  X(Condition, voidDroidTurnNeg15)              \
  X(Condition, voidDroidTurnNeg30)              \
  X(Condition, voidDroidTurnNeg45)              \
  X(Condition, voidDroidTurnNeg90)              \
  X(Condition, voidDroidIsHunting)              \
  X(Condition, voidDroidHasRoute)               \
  X(Condition, voidDroidAwayFromPost)           \
  X(Condition, voidDroidRecentHit)              \
  X(Condition, voidDroidOffCourse)              \
  X(State, voidDroidTurnUpdate)                 \
  X(State, voidDroidFly)                        \
  X(State, voidDroidWakeTubeEnter)              \
  X(State, voidDroidLanded)                     \
  X(State, voidDroidSleepHoldExit)              \
  X(State, voidDroidWakeUpEnter)                \
  X(State, voidDroidZapEnter)                   \
  X(State, voidDroidGrabApproachEnter)          \
  X(State, voidDroidGrabHoldEnter)              \
  X(State, voidDroidGrabHoldUpdate)             \
  X(State, voidDroidGrabHoldExit)               \
  X(State, voidDroidHitReactionEnter)           \
  X(State, voidDroidDyingEnter)                 \
  X(State, voidDroidDie)                        \
  X(State, voidDroidDisabledEnter)              \
  X(State, voidDroidRecoverExit)                \
  X(State, voidDroidFinisherEnter)

enum VOID_DROID_CALLBACK : uint16_t {
  VOID_DROID_CB_FIRST_ = VOID_ARENA_CB_END_ - 1,  // the entries follow the void arena's
#define VOID_DROID_CB_ENUM(kind, fn) C_##fn,
  VOID_DROID_CALLBACKS(VOID_DROID_CB_ENUM)
#undef VOID_DROID_CB_ENUM
  VOID_DROID_CB_END_
};
#define VOID_DROID_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
VOID_DROID_CALLBACKS(VOID_DROID_DECLARE)
#undef VOID_DROID_DECLARE
// The droid's part in the hero's finishing states on it (his set-piece module's callback).
int32_t voidDroidHeroState(int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state);
