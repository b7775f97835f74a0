#pragma once
// The universal character states: constant state records every character type shares (hit
// reactions by direction, height and side; falls and deaths; being held, carried and released;
// lead-ins, lead-outs and idles) and the callbacks and routines around them: the universal
// request, grab links, eight-way directional animations with hysteresis, the search for a
// target in a direction, mirrored playback and a few sound and timing hooks.
#include <cstddef>
#include <cstdint>

#include "ai/controlstate.h"
#include "core/xmath.h"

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
    uniStaggerEnd, uniLeadIn1, uniLeadIn2, uniLeadIn3, uniLeadOut1, uniLeadOut2, uniLeadOut3, uniIdleBranch, uniAlertIdle1,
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

// ---- blended locomotion and leaps ----
// uniOptions bits of a blend.
constexpr uint32_t UNI_OPT_NEIGHBOURS = 0x1;  // the two animations are neighbours in a numbered range
constexpr uint32_t UNI_OPT_LOOP = 0x2;
constexpr uint32_t UNI_OPT_STICK = 0x4;       // the target follows the stick's magnitude
constexpr uint32_t UNI_OPT_NEGATE = 0x8;
// leapFlags bits.
constexpr uint32_t UNI_LEAP_FIXED = 0x1;      // set by the stick start variant
constexpr uint32_t UNI_LEAP_NO_STICK = 0x2;
constexpr uint32_t UNI_LEAP_FROM_STICK = 0x4;
constexpr uint32_t UNI_LEAP_PUNCH = 0x8;      // logical 0x2 newly pressed during the leap
constexpr uint32_t UNI_LEAP_KICK = 0x10;      // logical 0x4 newly pressed during the leap
// aiFlags of a leap.
constexpr uint32_t UNI_AI_LEAP_AIRBORNE = 1u << 20;
constexpr uint32_t UNI_AI_LEAP_LANDED = 1u << 21;
// stateFlags a leap reads: the strength follows the stick, the leap speed follows the strength.
constexpr uint64_t CSF_LEAP_STICK = csBit(59);
constexpr uint64_t CSF_LEAP_SPEED = csBit(60);
// stateFlags of the blended locomotion states.
constexpr uint64_t CSF_BLENDED = csBit(38);
// An animation's record flag: a take-off animation, the last of a leap.
constexpr uint16_t UNI_ANIM_LEAP_MARK = 0x200;
// Key flags of a leap's airborne keys.
constexpr uint32_t UNI_KEY_AIRBORNE = 0xF08000;
constexpr float UNI_LEAP_BASE_SPEED = 7.0f;
constexpr float UNI_BLEND_STOPPED = 2.3841858e-7f;  // 2^-22

void UniState_Interpolate(LEVEL_OBJECT* character, const CONTROL_STATE* state, uint32_t* a, uint32_t* b, float* weight);
int32_t UniState_Blend(LEVEL_OBJECT* character, const CONTROL_STATE* state, int32_t entering);
void UniState_ReadBlendInput(LEVEL_OBJECT* character);
float UniState_StickMagnitude();
float UniState_StickY();
bool UniState_StickForward();
void UniState_SmoothBlend(LEVEL_OBJECT* character);
float UniState_TurnBlendFactor(LEVEL_OBJECT* character, const CONTROL_STATE* state, float heading);
float UniState_StateTravelVelocity(LEVEL_OBJECT* character, const CONTROL_STATE* state, xmathVector* out);
int32_t UniState_StartBlend(LEVEL_OBJECT* character, const CONTROL_STATE* state, float blend, int32_t fromStick,
                            int32_t negate);
int32_t UniState_EnterBlendStick(LEVEL_OBJECT* character, const CONTROL_STATE* state, int32_t fromStick, int32_t negate);
int32_t UniState_StartTurnBlend(LEVEL_OBJECT* character, const CONTROL_STATE* state, float heading);
void UniState_LeapStart(LEVEL_OBJECT* character, const CONTROL_STATE* state);
float UniState_LeapStrength(LEVEL_OBJECT* character, float* base);
void UniState_FallStep(LEVEL_OBJECT* character, float seconds);
// The steps the leap start walks along first transitions at most (a cycle ends there).
constexpr int32_t UNI_LEAP_CHAIN_MAX = 64;

#define UNIBLEND_CALLBACKS(X)              \
  X(State, UniState_EnterBlend)            \
  X(State, UniState_EnterBlendFull)        \
  X(State, UniState_EnterBlendTwoThirds)   \
  X(State, UniState_EnterBlendOneThird)    \
  X(State, UniState_UpdateStickBlend)      \
  X(State, UniState_UpdateBlend)           \
  X(State, UniState_ExitBlend)             \
  X(State, UniState_LeapStartStick)        \
  X(State, UniState_LeapStartFixed)        \
  X(State, UniState_LeapUpdate)            \
  X(Condition, UniState_CondLeapStickInput)   \
  X(Condition, UniState_CondNoLeapStickInput) \
  X(Condition, UniState_CondLandingDue)    \
  X(Condition, UniState_CondLeapFlag3)     \
  X(Condition, UniState_CondLeapFlag4)     \
  X(Condition, UniState_CheckMovePath)

enum UNIBLEND_CALLBACK : uint16_t {
  UNIBLEND_CB_FIRST_ = UNI_CB_END_ - 1,
#define UNIBLEND_CB_ENUM(kind, fn) UNI_CB_##fn,
  UNIBLEND_CALLBACKS(UNIBLEND_CB_ENUM)
#undef UNIBLEND_CB_ENUM
  UNIBLEND_CB_END_
};
#define UNI_CB_DECLARE_State(fn) int32_t fn(LEVEL_OBJECT* character, const CONTROL_STATE* state);
#define UNI_CB_DECLARE_Condition(fn) int32_t fn(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
#define UNI_CB_DECLARE(kind, fn) UNI_CB_DECLARE_##kind(fn)
UNIBLEND_CALLBACKS(UNI_CB_DECLARE)
#undef UNI_CB_DECLARE
#undef UNI_CB_DECLARE_State
#undef UNI_CB_DECLARE_Condition
