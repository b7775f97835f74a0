#pragma once
// The universal character states: constant state records every character type shares (hit
// reactions by direction, height and side; falls and deaths; being held, carried and released;
// lead-ins, lead-outs and idles) and the callbacks and routines around them: the universal
// request, grab links, eight-way directional animations with hysteresis, the search for a
// target in a direction, mirrored playback and a few sound and timing hooks.
#include <cstddef>
#include <cstdint>

#include "ai/controlstate.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct ANIM_INSTANCE;

// requestFlags bits of a hit.
constexpr uint32_t UNI_HIT_HIGH = 1u << 0;
constexpr uint32_t UNI_HIT_MIDDLE = 1u << 1;
constexpr uint32_t UNI_HIT_SIDE_A = 1u << 3;  // animation side 0
constexpr uint32_t UNI_HIT_SIDE_B = 1u << 4;  // animation side 400
constexpr uint32_t UNI_HIT_BEHIND = 1u << 7;
// grabKind values.
enum : int32_t { UNI_GRAB_HELD = 0, UNI_GRAB_CARRIED_B = 2, UNI_GRAB_CARRIED_A = 3, UNI_GRAB_RELEASED = 5 };
// stateFlags of the reaction states: mirrorable playback.
constexpr uint64_t CSF_MIRRORABLE = csBit(25);
constexpr uint64_t CSF_KEEPS_GRAB = csBit(46);

// The records.
extern const CONTROL_STATE uniHitReaction, uniReturn, uniGrabSwitch, uniHeld, uniCarriedA, uniCarriedB, uniReleased,
    uniDeath, uniDeathFall, uniDeathFallB, uniLying, uniLyingB, uniTwitch, uniTwitchB, uniKnockDown, uniStagger,
    uniStaggerEnd, uniLeadIn1, uniLeadIn2, uniLeadOut1, uniLeadOut2, uniLeadOut3, uniIdleBranch, uniAlertIdle1,
    uniAlertIdle2, uniAlertIdle3, uniAlertIdle4, uniIdle, uniIdleVariation;
constexpr int UNI_REACTIONS = 54;
extern const CONTROL_STATE gUniReactionLeaves[UNI_REACTIONS];
// By a strike's reaction number: 0 none, 1..55 reaction states.
extern const CONTROL_STATE* const gUniReactionStates[56];
// The reaction animation of a set (0..2), behind (0, 1), side index (0 bit 3, 1 centre, 2 bit 4)
// and height index (0 high, 1 middle, 2 low).
uint32_t UniState_ReactionAnim(int32_t set, int32_t behind, int32_t side, int32_t height);
// Checks every universal record through the table checker; answers the faults.
int32_t UniState_CheckTables(char* text, size_t textSize);

// The source of the universal states' random draws (15-bit numbers; the lagged-Fibonacci
// generator by default). Null restores it.
using UniRandomFn = uint32_t (*)();
void UniState_SetRandomSource(UniRandomFn fn);

// Requests and grabs.
void UniState_SetRequest(LEVEL_OBJECT* character, int32_t value1, int32_t value2, uint32_t flags);
void UniState_SetGrabRequest(LEVEL_OBJECT* holder, LEVEL_OBJECT* held, int32_t kind);
int32_t UniState_UnlinkGrabPartner(LEVEL_OBJECT* character, LEVEL_OBJECT* partner);
// The release on a hit or a death: the partner's grab callback told (kind 5), the link cleared.
void UniState_ReleaseGrab(LEVEL_OBJECT* character);
int32_t UniState_HeroReleaseGrab(LEVEL_OBJECT* character, const CONTROL_STATE* state);
void UniState_HeroReleaseGrab(LEVEL_OBJECT* character);  // the same, outside a state
const CONTROL_STATE* UniState_GetReactionState(int32_t index);

// Scripted sequences and hooks.
int32_t UniState_ScriptedEnter(LEVEL_OBJECT* character, const CONTROL_STATE* state);
int32_t UniState_ScriptedUpdate(LEVEL_OBJECT* character, const CONTROL_STATE* state);
int32_t UniState_ScriptedExit(LEVEL_OBJECT* character, const CONTROL_STATE* state);
int32_t UniState_StealthStrikeReward(LEVEL_OBJECT* character);
int32_t UniState_EnterVoiceEvents(LEVEL_OBJECT* character, const CONTROL_STATE* state);
int32_t uniStateCameraCue(LEVEL_OBJECT* character, const CONTROL_STATE* state);
void UniState_BodyFreeze(LEVEL_OBJECT* character);

// Animations of a state.
uint32_t UniState_StateAnimId(LEVEL_OBJECT* character, const CONTROL_STATE* state, int32_t* instance);
float UniState_StateAnimSpeed(const CONTROL_STATE* state);
float UniState_StateAnimProgress(LEVEL_OBJECT* character, const CONTROL_STATE* state);
ANIM_INSTANCE* UniState_FindInstanceInRange(LEVEL_OBJECT* character, const CONTROL_STATE* state, uint32_t base,
                                            int32_t count);
int32_t UniState_CurrentDirection(LEVEL_OBJECT* character, const CONTROL_STATE* state);

// Directions.
int32_t UniState_AngleToSector(float angle, float hysteresis, int32_t previous, int32_t count);
int32_t UniState_DirectionalUpdate(LEVEL_OBJECT* character, const CONTROL_STATE* state, int32_t count);
int32_t UniState_EnterDirectional(LEVEL_OBJECT* character, const CONTROL_STATE* state);
bool UniState_StickHeading(LEVEL_OBJECT* character, float* heading);
// Where the player's stick heading comes from (the hero's input code by default; null restores it).
using UniStickFn = bool (*)(LEVEL_OBJECT* hero, float* heading);
void UniState_SetStickSource(UniStickFn fn);
int32_t UniState_StickSector(LEVEL_OBJECT* character);
int32_t UniState_MirrorDirection(int32_t direction, int32_t count);
int32_t UniState_DirectionTo(LEVEL_OBJECT* character, LEVEL_OBJECT* other);
LEVEL_OBJECT* UniState_FindTargetInDirection(LEVEL_OBJECT* character, int32_t a, int32_t b, int32_t c, float minDistance,
                                             float maxDistance);
void unistate_reflectanimation(SCENE_OBJECT* object, uint32_t instanceId);
float UniState_HeightAboveGround(LEVEL_OBJECT* character);

// Conditions (character, transition).
int32_t UniState_CondAboveFloor(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
int32_t UniState_CondBlendSettled(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);

// The universal states' callbacks, in the order of their entries in the program's callback
// table (after entry 0).
#define UNISTATE_CALLBACKS(X)                        \
  X(State, UniState_EnterHitReaction)                \
  X(State, UniState_EnterHeld)                       \
  X(State, UniState_EnterReleased)                   \
  X(State, UniState_EnterDeath)                      \
  X(State, UniState_EnterFall)                       \
  X(State, UniState_EnterFallB)                      \
  X(State, UniState_EnterStill)                      \
  X(State, uniStateCameraCue)                        \
  X(State, UniState_EnterVoiceEvents)                \
  X(State, UniState_EnterSoundLoop)                  \
  X(State, UniState_ExitSoundLoop)                   \
  X(State, UniState_EnterDirectional)                \
  X(State, UniState_ScriptedEnter)                   \
  X(State, UniState_ScriptedUpdate)                  \
  X(State, UniState_ScriptedExit)                    \
  X(State, UniState_HeroReleaseGrab)                 \
  X(State, UniState_ExitNothing)                     \
  X(Condition, UniState_CondBehind)                  \
  X(Condition, UniState_CondHigh)                    \
  X(Condition, UniState_CondMiddle)                  \
  X(Condition, UniState_CondSideA)                   \
  X(Condition, UniState_CondSideB)                   \
  X(Condition, UniState_CondGrabHeld)                \
  X(Condition, UniState_CondGrabCarriedB)            \
  X(Condition, UniState_CondGrabCarriedA)            \
  X(Condition, UniState_CondGrabReleased)            \
  X(Condition, UniState_CondSet0)                    \
  X(Condition, UniState_CondSet1)                    \
  X(Condition, UniState_CondTwitch)                  \
  X(Condition, UniState_CondIdleVariation)           \
  X(Condition, UniState_CondWorldFlag5)              \
  X(Condition, UniState_CondTargetInFront)           \
  X(Condition, UniState_CondAboveFloor)              \
  X(Condition, UniState_CondBlendSettled)            \
  X(Condition, UniState_CondNoAnims)                 \
  X(Condition, UniState_CondAlways)                  \
  X(Condition, UniState_CondHeroSpecial)             \
  X(Condition, UniState_CondBodyA)                   \
  X(Condition, UniState_CondBodyB)                   \
  X(Condition, UniState_CondAlerted)                 \
  X(Condition, UniState_CondEffectsTwitch)

enum UNI_CALLBACK : uint16_t {
  UNI_CB_NONE_ = 0,
#define UNI_CB_ENUM(kind, fn) UNI_CB_##fn,
  UNISTATE_CALLBACKS(UNI_CB_ENUM)
#undef UNI_CB_ENUM
  UNI_CB_END_
};

#define UNI_CB_DECLARE_State(fn) int32_t fn(LEVEL_OBJECT* character, const CONTROL_STATE* state);
#define UNI_CB_DECLARE_Condition(fn) int32_t fn(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
#define UNI_CB_DECLARE(kind, fn) UNI_CB_DECLARE_##kind(fn)
UNISTATE_CALLBACKS(UNI_CB_DECLARE)
#undef UNI_CB_DECLARE
#undef UNI_CB_DECLARE_State
#undef UNI_CB_DECLARE_Condition
