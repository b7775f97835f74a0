// The hero's movement states: standing and its fidgets, the claws coming out, walking and
// running (blended locomotion), turning on the spot, jumps, long jumps, falls, crouching and its
// walks, sneaking, the slide and the running action, and their callbacks and conditions.
#include <algorithm>
#include <cmath>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harek_tablewords.h"
#include "ai/harekneeds.h"
#include "ai/strikes.h"
#include "ai/unistate.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "level/levelobj.h"
#include "psys/effects.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {
// These bits are OR-ed onto the animation numbers in the state table. Code that needs the plain
// number has to mask with CS_ANIM_ID_MASK first, as harekAnimationIds does.
constexpr uint32_t M = CS_ANIM_MIRRORABLE, B28 = CS_ANIM_OPT_28, B29 = CS_ANIM_OPT_29;
using namespace harek_tables;
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED); }
// The threshold is packed into an integer in steps of 1/1024, and the added 0.5 rounds to the
// nearest step: 5.0f becomes 5120 and 0.5f becomes 512. Pass only non-negative values, because the
// result is unsigned.
constexpr uint32_t timeAbove(float s) { return csCond(CSCOND_TIME_IN_STATE_ABOVE, uint32_t(s * 1024.0f + 0.5f)); }
constexpr uint32_t chance(uint32_t n) { return csCond(CSCOND_RANDOM, n); }
// State and bridge fields are uint16_t, so the tables name callbacks by constant instead of by
// function pointer. A 0 in a callback column means the state has none.
#define H(fn) HAREK_CB_##fn
#define U(fn) UNI_CB_##fn
// Builds a row that also names a bridge callback. It has room for one condition, and the other six
// slots stay zero.
constexpr CONTROL_TRANSITION via(const CONTROL_STATE* s, uint16_t bridge, uint32_t c0) {
  return {s, CS_TARGET_STATE, bridge, 0, {c0, 0, 0, 0, 0, 0, 0}};
}
// Goes into a row's flags when its conditions are alternatives. Without it a turn on the spot
// would need both a centred stick and a target before returning to harekIdle.
constexpr uint32_t OR = CST_OR;
// Works only on real arrays. Given a pointer it would divide the pointer's size and yield a wrong
// count without any error.
#define N(a) int32_t(sizeof(a) / sizeof((a)[0]))
// Shared by the standing, stopping and sneaking tables, so a change here alters when a finisher
// can start in each of them.
#define FINISHER to(&harekFinishChain1, 0x20, pressed(BTN_ACTION), cb(H(harekCondFinisherAvailable)), cb(H(strikeClearAutoFinish)))
// Shared by the crouch and sneak tables. It needs a victim, which refreshSensesAndPrompt looks for
// during the updates of harekCrouch, harekStealthIdle and harekStealthWalk.
#define STRIKE to(&harekStealthStrike, 0x20, pressed(BTN_ACTION), cb(H(harekCondStrikeVictim)), cb(H(harekCondStealthStrike)))

// The rows after harekIdleBranch matter only when nothing in that branch applies. Both fidgets
// need a finished loop and more than 5.0 in the state; A also needs the random roll, so B, listed
// after it, is the fallback when the roll fails.
const CONTROL_TRANSITION tIdle[] = {
    to(&harekIdleBranch, 0, always()),
    via(&harekWallStart, H(harekBridgeClearMirror), cb(H(harekCondWallHugStart))),
    to(&harekIdleFidgetA, 0, looped(), timeAbove(5.0f), chance(512)),
    to(&harekIdleFidgetB, 0, looped(), timeAbove(5.0f)),
    FINISHER,
};
// The common decision list for standing: harekIdle, its fidgets and both stop states consult it
// first, so a new way out of standing belongs here once. The two claw rows work like the fidgets,
// with A behind a random roll and B as the fallback.
const CONTROL_TRANSITION tIdleBranch[] = {
    to(&harekRageStart, 0, cb(H(harekCondRage))),
    to(&harekFall, 0, cb(U(UniState_CondAboveFloor))),
    to(&harekCrouchDown, 0, heldBtn(BTN_CROUCH)),
    to(&harekStealthEnter, 0, cb(H(harekCondStealth))),
    to(&harekFightStance, 0x2, cb(H(harekCondHasTarget))),
    to(&harekTurnOnSpot, 0x2, csCond(CSCOND_STICK_BEYOND, 0), cb(H(harekCondStickNotAhead))),
    to(&harekMoveAlt, 0x2, cb(H(harekCondStickAhead)), cb(H(harekCondStickForward)), cb(H(harekCondLocomotionB))),
    to(&harekMove, 0x2, cb(H(harekCondStickAhead)), cb(H(harekCondStickForward)), cb(H(harekCondLocomotionA))),
    to(&harekLeapBranch, 0x10, pressed(BTN_ACTION | BTN_PUNCH | BTN_KICK | BTN_JUMP)),
    to(&harekPunch, 0, pressed(BTN_PUNCH)),
    to(&harekKick, 0, pressed(BTN_KICK)),
    to(&harekClawsOutA, 0, cb(H(harekCondClawsWantedOut)), chance(512)),
    to(&harekClawsOutB, 0, cb(H(harekCondClawsWantedOut))),
    to(&harekClimbOnFromAbove, 0, cb(H(harekCondClimbFromAbove)), pressed(BTN_ACTION)),
    to(&harekClimbOnFromBelow, 0, cb(H(harekCondClimbFromBelow)), pressed(BTN_ACTION)),
    to(&harekJump, 0, pressed(BTN_JUMP)),
    FINISHER,
};
const CONTROL_TRANSITION tFidget[] = {to(&harekIdleBranch, 0, always()), to(&harekIdle, 0, ended())};
// No input row here: the hero stays put until the event flag lets him go, whatever the player
// presses.
const CONTROL_TRANSITION tEventIdle[] = {to(&harekIdle, 0, cb(H(harekCondEventFlag)))};
const CONTROL_TRANSITION tToIdle[] = {to(&harekIdle, 0, ended())};

// The walk hubs: the rage and fight entries of the first hub, then the moves every hub shares.
#define WALK_MOVES                                                                                              \
  to(&harekFall, 0, cb(U(UniState_CondAboveFloor))),                                                            \
      to(&harekJump, 0, pressed(BTN_JUMP), cb(H(harekCondNotMoving))),                                          \
      to(&harekJump, 0, pressed(BTN_JUMP), cb(H(harekCondBlocked))), to(&harekLongJump, 0, pressed(BTN_JUMP)),  \
      to(&harekPunch, 0x2, pressed(BTN_PUNCH)),                                                                 \
      to(&harekSlide, 0x2, heldBtn(BTN_KICK), cb(H(harekCondStickForward)), cb(H(harekCondMovingFast))),       \
      to(&harekCrouchDown, 0x2, heldBtn(BTN_CROUCH), cb(H(harekCondNotMovingFast))),                            \
      to(&harekClimbOnFromAbove, 0x2, cb(H(harekCondClimbFromAbove)), pressed(BTN_ACTION)),                     \
      to(&harekClimbOnFromBelow, 0x2, cb(H(harekCondClimbFromBelow)), pressed(BTN_ACTION)),                     \
      to(&harekRunningAction, 0x2, pressed(BTN_ACTION), cb(H(harekCondStickForward)), cb(H(harekCondMovingFast))), \
      to(&harekCrouchDownMoving, 0x1, heldBtn(BTN_CROUCH)),                                                     \
      to(&harekKick, 0x2, pressed(BTN_KICK), cb(H(harekCondNotMovingFast)))
// In the shared moves, a jump becomes harekJump when the hero is not moving or is blocked, and
// harekLongJump otherwise, so the two narrower rows must stay ahead of the general one. Speed
// likewise splits the kick button into slide or kick, and the crouch button into harekCrouchDown
// or harekCrouchDownMoving. The last row catches harekMoveUpdate returning 0 once the blend has
// stopped.
const CONTROL_TRANSITION tMove[] = {
    to(&harekRageStart, 0x2, cb(H(harekCondRage))), to(&harekFightStance, 0x2, cb(H(harekCondTargetFlagged))),
    WALK_MOVES, to(&harekIdle, 0x2, notUpdated()),
};
// Has no rage or fight stance rows of its own. Those are reached after stopping, since
// harekStopAlt consults harekIdleBranch.
const CONTROL_TRANSITION tMoveAlt[] = {WALK_MOVES, to(&harekStopAlt, 0, notUpdated())};
const CONTROL_TRANSITION tStop[] = {to(&harekIdleBranch, 0, always()), FINISHER, to(&harekIdle, 0, ended())};
// Passes on to harekStop after 0.5 in the state instead of waiting for the animation to end,
// because harekStopAlt plays 8949, the same animation harekMoveAlt starts its blend from.
const CONTROL_TRANSITION tStopAlt[] = {to(&harekIdleBranch, 0, always()), FINISHER, to(&harekStop, 0, timeAbove(0.5f))};
const CONTROL_TRANSITION tTurnOnSpot[] = {
    to(&harekJump, 0x2, pressed(BTN_JUMP)),
    to(&harekMoveAlt, 0x2, cb(H(harekCondStickAhead)), cb(H(harekCondStickForward)), cb(H(harekCondLocomotionB))),
    to(&harekMove, 0x2, cb(H(harekCondStickAhead)), cb(H(harekCondStickForward)), cb(H(harekCondLocomotionA))),
    to(&harekIdle, 0x2 | OR, csCond(CSCOND_STICK_WITHIN, 0), cb(H(harekCondHasTarget))),
};
// The leap flag picks the rise here, and each rise has its own landing. The row without the flag
// test must come second, or it would take every jump.
const CONTROL_TRANSITION tJump[] = {to(&harekJumpRise, 0, ended(), cb(U(UniState_CondLeapFlag3))),
                                    to(&harekJumpRiseB, 0, ended())};
const CONTROL_TRANSITION tJumpRiseB[] = {to(&harekJumpLandB, 0, cb(U(UniState_CondLandingDue)))};
const CONTROL_TRANSITION tJumpRise[] = {to(&harekJumpLand, 0, cb(U(UniState_CondLandingDue)))};
// Ordered from the most specific to the least: the Vorsaad leap needs two conditions, the B rise
// one of them, and the plain rise none beyond the ending animation.
const CONTROL_TRANSITION tLongJump[] = {
    to(&harekVorsaadSeq11000, 0, ending(), cb(H(harekCondVorsaadLeap)), cb(U(UniState_CondLeapFlag3))),
    to(&harekLongJumpRiseB, 0, ending(), cb(U(UniState_CondLeapFlag3))),
    to(&harekLongJumpRise, 0, ending()),
};
// Stick input at landing decides how the jump finishes. With input the landing leads back into the
// walk states; without it the hero rolls and ends in harekIdle.
const CONTROL_TRANSITION tLongJumpRise[] = {
    to(&harekLongJumpLand, 0, cb(U(UniState_CondLandingDue)), cb(U(UniState_CondLeapStickInput))),
    to(&harekLongJumpRoll, 0, cb(U(UniState_CondLandingDue)), cb(U(UniState_CondNoLeapStickInput))),
};
const CONTROL_TRANSITION tLongJumpRiseB[] = {
    to(&harekLongJumpLandB, 0, cb(U(UniState_CondLandingDue)), cb(U(UniState_CondLeapStickInput))),
    to(&harekLongJumpRollB, 0, cb(U(UniState_CondLandingDue)), cb(U(UniState_CondNoLeapStickInput))),
};
// Leads to the B copies of the walk states, which share tables and animations with harekMove and
// harekMoveAlt but enter through UniState_EnterBlendFull, so a landing continues into movement.
const CONTROL_TRANSITION tToWalkHub[] = {to(&harekMoveB, 0, ended(), cb(H(harekCondLocomotionA))),
                                         to(&harekMoveAltB, 0, ended(), cb(H(harekCondLocomotionB)))};
const CONTROL_TRANSITION tToWalkHubAltFirst[] = {to(&harekMoveAltB, 0, ended(), cb(H(harekCondLocomotionB))),
                                                 to(&harekMoveB, 0, ended(), cb(H(harekCondLocomotionA)))};
// The crouch states' counterpart of harekIdleBranch, cut down to the two exits that must work from
// a crouch whatever the buttons say.
const CONTROL_TRANSITION tRageOrFall[] = {to(&harekRageStart, 0, cb(H(harekCondRage))),
                                          to(&harekFall, 0, cb(U(UniState_CondAboveFloor)))};
const CONTROL_TRANSITION tCrouchDown[] = {to(&harekCrouchKick, 0, cb(H(harekCondCrouchKick))),
                                          to(&harekCrouch, 0, ended())};
// This state already plays 804, the animation of harekCrouch itself, so it waits for the blend to
// settle and not for an animation to end.
const CONTROL_TRANSITION tCrouchDownMoving[] = {to(&harekCrouchKick, 0, cb(H(harekCondCrouchKick))),
                                                to(&harekCrouch, 0, cb(U(UniState_CondBlendSettled)))};
// Standing up with the stick forward leads into walking. harekCrouchStandUpB covers the case
// without the stick and leads to harekIdle, so in tCrouch this row has to come before that one.
#define STAND_UP                                                                                                  \
  to(&harekCrouchStandUp, 0, notHeld(BTN_CROUCH), cb(H(harekCondNotStealth)), cb(H(harekCondStickForward)), \
     cb(H(harekCondNotSpecialFloor)))
const CONTROL_TRANSITION tCrouch[] = {
    to(&harekFightCrouchIdle, 0, cb(H(harekCondHasTarget))),
    to(&harekRageOrFallBranch, 0, always()),
    STRIKE,
    to(&harekCrouchKickStart, 0, pressed(BTN_KICK), cb(H(harekCondNotSpecialFloor))),
    STAND_UP,
    to(&harekCrouchStandUpB, 0, cb(H(harekCondNotFlag1)), notHeld(BTN_CROUCH), cb(H(harekCondNotSpecialFloor))),
    to(&harekCrouchWalkForward, 0, cb(H(harekCondCrouchForward)), cb(H(harekCondNoTarget))),
    to(&harekCrouchWalkBack, 0, cb(H(harekCondCrouchBackward)), cb(H(harekCondNoTarget))),
};
// Both ways of ending the walk pass through harekCrouch: the update reporting a stop, or a target
// appearing. From there harekCrouch can move on to harekFightCrouchIdle.
const CONTROL_TRANSITION tCrouchWalkForward[] = {
    to(&harekRageOrFallBranch, 0, always()), STRIKE, STAND_UP,
    to(&harekCrouch, 0x2 | OR, notUpdated(), cb(H(harekCondHasTarget))),
};
// Offers no strike and no direct way to stand. Letting go of the crouch button returns to
// harekCrouch, whose own rows then handle standing up.
const CONTROL_TRANSITION tCrouchWalkBack[] = {
    to(&harekRageOrFallBranch, 0, always()),
    to(&harekCrouch, 0x2 | OR, notUpdated(), cb(H(harekCondHasTarget))),
    to(&harekCrouch, 0x2, cb(H(harekCondNotSpecialFloor)), notHeld(BTN_CROUCH)),
};
const CONTROL_TRANSITION tStealthEnter[] = {to(&harekStealthIdle, 0, ended())};
// Leaving stealth is decided here and not in tStealthWalk: the walk runs down to this state first,
// and harekStealthExit follows.
const CONTROL_TRANSITION tStealthIdle[] = {
    to(&harekPunch, 0x2, pressed(BTN_PUNCH)),
    to(&harekKick, 0x2, pressed(BTN_KICK), cb(H(harekCondNotMovingFast))),
    to(&harekStealthExit, 0, cb(H(harekCondNotStealth))),
    to(&harekStealthWalk, 0, cb(U(UniState_CondBlendSettled)), csCond(CSCOND_STICK_BEYOND, 30)),
    STRIKE,
    FINISHER,
};
const CONTROL_TRANSITION tStealthWalk[] = {
    via(&harekWallStart, H(harekBridgeClearMirror), cb(H(harekCondWallHugStart))),
    to(&harekPunch, 0x2, pressed(BTN_PUNCH)),
    to(&harekKick, 0x2, pressed(BTN_KICK), cb(H(harekCondNotMovingFast))),
    to(&harekStealthIdle, 0, notUpdated()),
    STRIKE,
    FINISHER,
};
// A slide ends crouched, so standing up again depends on harekCrouch's rows and on the crouch
// button.
const CONTROL_TRANSITION tSlide[] = {to(&harekFall, 0, cb(U(UniState_CondAboveFloor))), to(&harekCrouch, 0, ended())};
const CONTROL_TRANSITION tRunningAction[] = {to(&harekRunningActionEnd, 0, ended())};
// Starts with the same animation as harekRunningAction, 2770, but closes with 2771 and goes to the
// fight stance where the running action returns to walking.
const CONTROL_TRANSITION tActivate[] = {to(&harekActivateEnd, 0, ended())};
const CONTROL_TRANSITION tActivateEnd[] = {to(&harekFightStance, 0, ended())};

constexpr CONTROL_STATE state(const char* name, uint32_t bg, uint32_t act, float bs, float as,
                              const CONTROL_TRANSITION* t, int32_t n, uint16_t en, uint16_t up, uint16_t ex,
                              uint64_t flags) {
  return {name, bg, act, bs, as, t, n, en, up, ex, nullptr, flags};
}
}  // namespace

// The state's name string is made from its identifier, so the two cannot drift apart. N(t) needs
// the full array type, so t must be one of the tables defined above and not a pointer.
#define S(name, bg, act, bs, as, t, en, up, ex, flags) \
  const CONTROL_STATE name = state(#name, bg, act, bs, as, t, N(t), en, up, ex, flags);
// The bits 0x20000000 and hi(0x40) appear in each state of this table that has an action
// animation, and in no state without one. Keep them together when adding a blended state.
constexpr uint64_t kWalkFlags = 0x20020000u | hi(0x40);
constexpr uint64_t kJumpFlags = 0x20000u | hi(0x10000000);
constexpr uint64_t kLongFlags = 0x20000u | hi(0x8000000);
// Idle and claws out.
S(harekIdle, 8946 | M, 0, 1, 1, tIdle, H(harekIdleEnter), 0, H(harekSetClawsMayExtend), hi(0x1000))
S(harekIdleBranch, CS_BRANCH, CS_BRANCH, 1, 1, tIdleBranch, 0, 0, 0, 0)
S(harekIdleFidgetA, 8948 | M, 0, 1, 1, tFidget, 0, 0, 0, 0)
S(harekIdleFidgetB, 8947 | M, 0, 1, 1, tFidget, 0, 0, 0, 0)
S(harekEventIdle, 8946 | M, 0, 1, 1, tEventIdle, H(harekEventIdleEnter), 0, H(harekEventIdleExit), 0)
S(harekClawsOutA, 1850 | M, 0, 1, 1, tToIdle, H(harekClawsOutEnterB), 0, H(harekClawsOutExit), 0x20001)
S(harekClawsOutB, 1851 | M, 0, 1, 1, tToIdle, H(harekClawsOutEnter), 0, H(harekClawsOutExit), 0x20001)
// Locomotion.
S(harekMove, 8954 | M, 8957 | M, 1, 0.9f, tMove, U(UniState_EnterBlend), H(harekMoveUpdate), U(UniState_ExitBlend), kWalkFlags)
S(harekMoveAlt, 8949 | M, 8952 | M, 1, 1, tMoveAlt, U(UniState_EnterBlend), H(harekMoveUpdate), U(UniState_ExitBlend), kWalkFlags)
S(harekMoveB, 8954 | M, 8957 | M, 1, 0.9f, tMove, U(UniState_EnterBlendFull), H(harekMoveUpdate), U(UniState_ExitBlend), kWalkFlags)
S(harekMoveAltB, 8949 | M, 8952 | M, 1, 1, tMoveAlt, U(UniState_EnterBlendFull), H(harekMoveUpdate), U(UniState_ExitBlend), kWalkFlags)
S(harekStop, 8953 | M, 0, 0.9f, 1, tStop, H(harekIdleEnter), 0, H(harekSetClawsMayExtend), 0)
S(harekStopAlt, 8949 | M, 0, 1, 1, tStopAlt, H(harekIdleEnter), 0, H(harekSetClawsMayExtend), 0)
S(harekTurnOnSpot, 265 | M, 0, 1.4f, 1, tTurnOnSpot, H(harekTurnOnSpotEnter), 0, H(harekTurnOnSpotExit), 0)
// Jumps and falls.
S(harekJump, 1200 | M | B28, 0, 1, 1, tJump, H(harekJumpEnter), U(UniState_LeapUpdate), 0, kJumpFlags)
S(harekJumpRiseB, 1201 | M | B28, 0, 1, 1, tJumpRiseB, 0, U(UniState_LeapUpdate), 0, kJumpFlags)
S(harekJumpLandB, 1202 | M | B29, 0, 1, 1, tToIdle, 0, U(UniState_LeapUpdate), H(harekJumpExit), kJumpFlags)
S(harekJumpRise, 1203 | M | B28, 0, 1, 1, tJumpRise, 0, U(UniState_LeapUpdate), 0, kJumpFlags)
S(harekJumpLand, 1204 | M | B29, 0, 1, 1, tToIdle, 0, U(UniState_LeapUpdate), H(harekJumpExit), kJumpFlags)
S(harekLongJump, 1100 | M | B28, 0, 1, 1, tLongJump, H(harekLongJumpEnter), U(UniState_LeapUpdate), 0, kLongFlags)
S(harekLongJumpRise, 1101 | M | B28, 0, 1, 1, tLongJumpRise, H(harekLaunchReference), U(UniState_LeapUpdate), 0, kLongFlags)
S(harekLongJumpLand, 1102 | M, 0, 1, 1, tToWalkHub, H(harekLaunchReference), U(UniState_LeapUpdate), H(harekJumpExit), kLongFlags)
S(harekLongJumpRoll, 1103 | M | B29, 0, 1.75f, 1, tToIdle, H(harekLongJumpRollEnter), U(UniState_LeapUpdate), H(harekJumpExit), kLongFlags)
S(harekLongJumpRiseB, 1105 | M | B28, 0, 1, 1, tLongJumpRiseB, H(harekLaunchReference), U(UniState_LeapUpdate), 0, 0x20000)
S(harekLongJumpLandB, 1106 | M, 0, 1, 1, tToWalkHub, 0, 0, H(harekJumpExit), 0x20000)
S(harekLongJumpRollB, 1107 | M, 0, 1, 1, tToIdle, 0, 0, H(harekJumpExit), 0x20000)
S(harekFall, 1205 | M, 0, 1, 1, tToIdle, H(harekFallEnter), 0, 0, 0x20000)
S(harekRageOrFallBranch, CS_BRANCH, CS_BRANCH, 1, 1, tRageOrFall, 0, 0, 0, 0)
// Crouching and sneaking.
S(harekCrouchDown, 808 | M, 0, 1, 1, tCrouchDown, 0, 0, 0, hi(0x1000))
S(harekCrouchDownMoving, 804 | M, 0, 1, 1, tCrouchDownMoving, 0, 0, 0, hi(0x1000))
S(harekCrouch, 804 | M, 0, 1, 1, tCrouch, H(harekCrouchEnter), H(harekCrouchUpdate), H(harekCrouchExit), 0x200000u | hi(0x21000))
S(harekCrouchWalkForward, 804 | M, 806 | M, 1, 1, tCrouchWalkForward, H(harekCrouchWalkForwardEnter), H(harekCrouchMoveUpdate), H(harekCrouchWalkExit), 0x20200000u | hi(0x21040))
S(harekCrouchWalkBack, 804 | M, 803 | M, 1, 1, tCrouchWalkBack, H(harekCrouchWalkBackEnter), H(harekCrouchMoveUpdate), H(harekCrouchWalkExit), 0x20000000u | hi(0x1040))
S(harekCrouchStandUp, 809 | M, 0, 1, 1, tToWalkHubAltFirst, 0, 0, 0, 0)
S(harekCrouchStandUpB, 807 | M, 0, 1, 1, tToIdle, 0, 0, 0, hi(0x1000))
S(harekStealthEnter, 112 | M, 0, 1, 1, tStealthEnter, 0, 0, 0, hi(0x1000))
S(harekStealthIdle, 110 | M, 0, 1, 1, tStealthIdle, H(harekStealthIdleEnter), H(harekCrouchUpdate), H(harekReturnTrue), 0x200000u | hi(0x1000))
S(harekStealthWalk, 110 | M, 111 | M, 1, 1, tStealthWalk, U(UniState_EnterBlend), H(harekStealthWalkUpdate), U(UniState_ExitBlend), 0x20200000u | hi(0x1040))
S(harekStealthExit, 113 | M, 0, 1, 1, tToIdle, 0, 0, 0, hi(0x1000))
// Running moves.
S(harekSlide, 2600 | M, 0, 1, 1, tSlide, H(harekSlideEnter), H(harekRunningBumpUpdate), H(harekSetSteerFree), 0x20040)
S(harekRunningAction, 2770 | M, 0, 1, 1, tRunningAction, H(harekEnterClearTarget), H(harekRunningBumpUpdate), H(harekSetSteerFree), 0)
S(harekRunningActionEnd, 2772 | M, 0, 1, 1, tToWalkHubAltFirst, 0, 0, 0, 0)
S(harekActivate, 2770 | M, 0, 1, 1, tActivate, 0, 0, 0, 0)
S(harekActivateEnd, 2771 | M, 0, 2.5f, 1, tActivateEnd, 0, 0, 0, hi(0x1000000))
#undef S

const CONTROL_STATE& gPlayerDefaultState = harekIdle;

// Kept by hand beside the definitions above. A state left out of this list still works as a
// transition target, but harekAnimationIds will not see its animations through it.
const CONTROL_STATE* const gHarekMovementStates[] = {
    &harekIdle, &harekIdleBranch, &harekIdleFidgetA, &harekIdleFidgetB, &harekEventIdle, &harekClawsOutA,
    &harekClawsOutB, &harekMove, &harekMoveAlt, &harekMoveB, &harekMoveAltB, &harekStop, &harekStopAlt,
    &harekTurnOnSpot, &harekJump, &harekJumpRiseB, &harekJumpLandB, &harekJumpRise, &harekJumpLand, &harekLongJump,
    &harekLongJumpRise, &harekLongJumpLand, &harekLongJumpRoll, &harekLongJumpRiseB, &harekLongJumpLandB,
    &harekLongJumpRollB, &harekFall, &harekRageOrFallBranch, &harekCrouchDown, &harekCrouchDownMoving, &harekCrouch,
    &harekCrouchWalkForward, &harekCrouchWalkBack, &harekCrouchStandUp, &harekCrouchStandUpB, &harekStealthEnter,
    &harekStealthIdle, &harekStealthWalk, &harekStealthExit, &harekSlide, &harekRunningAction,
    &harekRunningActionEnd, &harekActivate, &harekActivateEnd,
};
const int32_t gHarekMovementStateCount = N(gHarekMovementStates);

// Gathers the animation numbers the hero's states and strikes use, sorted and without duplicates.
// The return value is the full count even when it exceeds capacity, so a caller can pass capacity
// 0 to learn the size; out is then never touched.
int32_t harekAnimationIds(uint32_t* out, int32_t capacity) {
  // The limit of 1024 applies before duplicates are removed, so repeated numbers use up room as
  // well. Once the buffer is full, further numbers are dropped silently by add.
  uint32_t ids[1024];
  int32_t n = 0;
  auto add = [&](uint32_t id) {
    // Zero marks an unused animation field, so it is skipped here once and callers can pass fields
    // unchecked.
    if (id && id != 0xFFFFFFFFu && n < 1024) ids[n++] = id;
  };
  for (uint32_t id : {1700u, 1800u, 1900u, 2000u}) add(id);
  auto addStates = [&](const CONTROL_STATE* const* states, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
      const CONTROL_STATE* s = states[k];
      // Branch states carry a marker in place of an animation. Masking it would put a meaningless
      // number in the list.
      if (s->backgroundAnimId == CS_BRANCH) continue;
      // For a blended state the two numbers are the ends of a range: harekMove's 8954 and 8957
      // stand for 8954, 8955, 8956 and 8957. The fields can also run downwards, as 804 and 803 do
      // in harekCrouchWalkBack, hence the min and max below.
      const uint32_t a = s->backgroundAnimId & CS_ANIM_ID_MASK, b = s->actionAnimId & CS_ANIM_ID_MASK;
      add(a);
      add(b);
      // A blend plays the numbered range between its two fields.
      if ((s->stateFlags & CSF_BLENDED) && a && b)
        for (uint32_t i = std::min(a, b); i <= std::max(a, b); ++i) add(i);
    }
  };
  addStates(gHarekMovementStates, gHarekMovementStateCount);
  addStates(gHarekFightStates, gHarekFightStateCount);
  addStates(gHarekHitStates, gHarekHitStateCount);
  addStates(gHarekWallStates, gHarekWallStateCount);
  addStates(gHarekSetPieceStates, gHarekSetPieceStateCount);
  // The climb starts its climbing and climb-off animations itself.
  for (uint32_t id : {1010u, 1060u, 1070u, 1071u}) add(id);
  // The strikes write their pairs' animations into their states as they are set up.
  for (const STRIKE_CANDIDATE& r : gStealthStrikes) add(r.heroAnim);
  for (const STRIKE_CANDIDATE& r : gDoubleStrikes) add(r.heroAnim);
  for (const STRIKE_CANDIDATE& r : gTripleStrikes) add(r.heroAnim);
  // So do the finishing moves.
  addStates(gFinishStates, gFinishStateCount);
  // Each entry points at a run of STRIKE_MOVE_RECORDS records, so a shorter table in gStrikeMoves
  // would be read past its end.
  for (const STRIKE_MOVE* t : gStrikeMoves)
    for (int32_t i = 0; i < STRIKE_MOVE_RECORDS; ++i) add(t[i].heroAnim);
  // The fight move plays one of eight directional animations after its own.
  for (uint32_t i = 4001; i <= 4008; ++i) add(i);
  // std::unique only merges neighbours, so the sort has to come first.
  std::sort(ids, ids + n);
  n = int32_t(std::unique(ids, ids + n) - ids);
  // When capacity is too small, out receives the lowest numbers and the rest are left out.
  for (int32_t i = 0; i < n && i < capacity; ++i) out[i] = ids[i];
  return n;
}

// ---- callbacks ----
namespace {
AI_DATA* ai(LEVEL_OBJECT* o) { return o->ai; }
// Returns 0 when the object, its AI data or its current state is missing, so callers can test bits
// without checking each link.
uint64_t stateFlags(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState ? o->ai->currentState->stateFlags : 0;
}
bool specialView() { return gHarekSpecialView != 0; }
// True when at least one button of the mask is held, not only when all of them are.
bool isHeld(uint32_t mask) { return (gPad.held & mask) != 0; }
void refreshSensesAndPrompt(LEVEL_OBJECT* o) {
  AI_DATA* a = ai(o);
  // HF_SENSES is rewritten from HF_SENSES_HELD on each call, so clearing HF_SENSES alone lasts
  // only until the next refresh.
  a->charFlags = (a->charFlags & HF_SENSES_HELD) ? (a->charFlags | HF_SENSES) : (a->charFlags & ~HF_SENSES);
  harekStrikesFindVictim(o);
  // Written only when a victim was found: 3 if the strike comes from above, otherwise 1. With no
  // victim the prompt word keeps its earlier value.
  if (a->strikeVictim) gHudPromptWord = (a->charFlags & HF_STRIKE_ABOVE) ? 3 : 1;
}
void playClawSound(LEVEL_OBJECT* o, int32_t variant) {
  // A sound script that cannot be found just leaves the claws silent; the state change goes ahead.
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(variant ? "harek_claws_out_b" : "harek_claws_out"))
    sndemit_play_object_soundscript(o, s, 0.0f, __FILE__, __LINE__);
}
// The stick blend of the crouch and stealth walks: input, smoothing, blending; 0 once stopped.
int32_t stickBlend(LEVEL_OBJECT* o, const CONTROL_STATE* s) { return UniState_UpdateStickBlend(o, s); }
}  // namespace

// Serves harekIdle, both stop states and, through harekEventIdleEnter, the event idle. It wipes
// what wall and stealth states left in the flags and returns steering to mode 0.
int32_t harekIdleEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = ai(o);
  a->charFlags &= ~(HF_WALL | HF_WALL_END | HF_STEALTH_IDLE);
  a->wallHugRequest &= ~1u;
  a->steerMode = 0;
  // During rage the claw flags and anything the hero is holding are left alone; otherwise arriving
  // at a standstill drops the grab.
  if (!a->rageActive) {
    a->charFlags &= ~(HF_CLAWS_MAY | HF_CLAWS_LOCKED);
    if (a->holding || a->grabHeld) UniState_HeroReleaseGrab(o);
  }
  return 1;
}
// The exit half of harekIdleEnter: the claw permission removed on entering is given back on
// leaving.
int32_t harekSetClawsMayExtend(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->charFlags |= HF_CLAWS_MAY;
  return 1;
}
int32_t harekEventIdleEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  harekIdleEnter(o, s);
  // Must follow harekIdleEnter, which sets the mode to 0.
  ai(o)->steerMode = 2;
  return 1;
}
int32_t harekEventIdleExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->charFlags |= HF_CLAWS_MAY;
  ai(o)->steerMode = 0;
  return 1;
}
int32_t harekClawsOutEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  playClawSound(o, 0);
  ai(o)->charFlags &= ~HF_CLAWS_MAY;
  return 1;
}
// Differs from harekClawsOutEnter only in the sound. The letters cross over in the table:
// harekClawsOutA uses this one and harekClawsOutB uses the other.
int32_t harekClawsOutEnterB(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  playClawSound(o, 1);
  ai(o)->charFlags &= ~HF_CLAWS_MAY;
  return 1;
}
int32_t harekClawsOutExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The claws count as out only from here, on leaving the state, and nearby characters are alerted
  // at the same moment.
  ai(o)->charFlags |= HF_CLAWS_OUT;
  Mission_AlertCharactersNearHero(o);
  return 1;
}
// Runs in a fixed order: set the blend ceiling and limits, read the input, smooth it, then apply
// it to the animations. Returning 0 once the blend is at or below UNI_BLEND_STOPPED is what
// triggers the notUpdated rows of tMove and tMoveAlt.
int32_t harekMoveUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = ai(o);
  // The floor lowers the top speed of the blend: an effect of 0 allows 1.0, 1 allows 0.5 and 2
  // allows nothing. Larger effects would go negative, which the next line turns into 0.
  float most = 1.0f - 0.5f * a->floorEffect;
  if (most < 0 || (a->target && (a->target->typeFlags & 0x80000000u)) || (a->charFlags & HF_STEALTH)) most = 0;
  a->uniBlendMax = most;
  // Reloaded on every update, so changes to the global tuning values take hold while the hero is
  // already walking.
  a->uniLimits[0] = gSmoothMotionMaxVel, a->uniLimits[1] = gSmoothMotionAccel, a->uniLimits[2] = gSmoothMotionDecel;
  UniState_ReadBlendInput(o);
  UniState_SmoothBlend(o);
  UniState_Blend(o, s, 0);
  return a->uniBlend <= UNI_BLEND_STOPPED ? 0 : 1;
}
int32_t harekTurnOnSpotEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->charFlags |= HF_TURN_ON_SPOT;
  ai(o)->steerMode = 0;
  return 1;
}
int32_t harekTurnOnSpotExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->charFlags &= ~HF_TURN_ON_SPOT;
  return 1;
}
// Starts a leap steered by the stick, with the current heading stored as the fixed one.
// harekFallEnter reuses it.
int32_t harekJumpEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = ai(o);
  a->steerMode = 0;
  a->fixedHeading = a->heading;
  return UniState_LeapStartStick(o, s);
}
int32_t harekLongJumpEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = ai(o);
  // Unless mid-air steering is on, mode 1 goes with the heading stored on the next line. The
  // launch and rise states have no exit callback, so the mode stays until harekJumpExit resets it
  // at the landing.
  a->steerMode = gMidAirSteering ? 0 : 1;
  a->fixedHeading = a->heading;
  UniState_LeapStart(o, s);
  // Read after UniState_LeapStart, so the scale follows the leap that has just been set up.
  a->rootScaleH = a->leapStrength;
  return 1;
}
int32_t harekLaunchReference(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // The later long jump phases apply the launch strength again, but only in states flagged
  // CSF_LEAP_STICK. In the others the scale is left as it is.
  if (s->stateFlags & CSF_LEAP_STICK) ai(o)->rootScaleH = ai(o)->leapStrength;
  return 1;
}
int32_t harekLongJumpRollEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // Dust appears only if the surface has an effect and the hero has a scene object. Either way the
  // entry goes on to harekLaunchReference.
  if (const char* dust = controlStateLandingDust(o->floorSurface))
    if (o->sceneObject) {
      xmathVector p;
      objectGetPosition(o->sceneObject, &p, 0, 0);
      create_particle_system(dust, &p, ai(o)->motionYaw);
    }
  return harekLaunchReference(o, s);
}
int32_t harekJumpExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->steerMode = 0;
  ai(o)->fixedHeading = ai(o)->heading;
  return 1;
}
int32_t harekFallEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // Whatever the hero holds is let go before the leap setup, even during rage, unlike in
  // harekIdleEnter.
  if (ai(o)->holding || ai(o)->grabHeld) UniState_HeroReleaseGrab(o);
  o->worldFlags &= ~(1u << 26);
  return harekJumpEnter(o, s);
}
// Crouching marks the hero as hidden and harekCrouchExit removes the mark. The crouch walks call
// the same pair, so each step between crouch states clears the flag and sets it again.
int32_t harekCrouchEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->steerMode = 0;
  ai(o)->charFlags |= HF_HIDDEN;
  return 1;
}
int32_t harekCrouchExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->steerMode = 0;
  ai(o)->charFlags &= ~HF_HIDDEN;
  return 1;
}
// Also drives harekStealthIdle. A state without a blend always reports 1, so it never counts as
// stopped, and the refresh runs even when a blend has just ended.
int32_t harekCrouchUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  const int32_t r = (s->stateFlags & CSF_BLENDED) ? stickBlend(o, s) : 1;
  refreshSensesAndPrompt(o);
  return r;
}
int32_t harekCrouchMoveUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = ai(o);
  if (!specialView()) {
    a->uniOptions |= UNI_OPT_STICK;
    // Releasing the crouch button does not cut the walk off: the ceiling drops to 0, the blend
    // runs down, and tCrouchWalkForward then returns to harekCrouch. In the special view the
    // button has no such effect.
    if (!isHeld(BTN_CROUCH)) a->uniBlendMax = 0;
  } else {
    a->uniOptions &= ~UNI_OPT_STICK;
  }
  if ((a->charFlags & HF_SENSES) && !(s->stateFlags & CSF_BLENDED)) {
    refreshSensesAndPrompt(o);
    return 1;
  }
  return stickBlend(o, s);
}
int32_t harekStealthWalkUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = ai(o);
  a->uniOptions |= UNI_OPT_STICK;
  // When stealth ends in mid-step the ceiling falls to 0, the walk stops, and control passes to
  // harekStealthIdle, which then takes harekStealthExit.
  a->uniBlendMax = (a->charFlags & HF_STEALTH) ? 1.0f : 0.0f;
  const int32_t r = (s->stateFlags & CSF_BLENDED) ? stickBlend(o, s) : 1;
  refreshSensesAndPrompt(o);
  return r;
}
int32_t harekCrouchWalkForwardEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  harekCrouchEnter(o, s);
  ai(o)->charFlags |= HF_CLAWS_MAY;
  // The last argument is the only difference from the backward version: 0 here, 1 there. The one
  // before it turns stick mode off in the special view, matching harekCrouchMoveUpdate.
  return UniState_EnterBlendStick(o, s, specialView() ? 0 : 1, 0);
}
int32_t harekCrouchWalkBackEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  harekCrouchEnter(o, s);
  ai(o)->charFlags |= HF_CLAWS_MAY;
  return UniState_EnterBlendStick(o, s, specialView() ? 0 : 1, 1);
}
int32_t harekCrouchWalkExit(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  harekCrouchExit(o, s);
  return UniState_ExitBlend(o, s);
}
int32_t harekStealthIdleEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The state's exit does not clear this flag, so it survives a change to harekStealthWalk and
  // lasts until harekIdleEnter removes it.
  ai(o)->charFlags |= HF_STEALTH_IDLE;
  return 1;
}
int32_t harekEnterClearTarget(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Both bits have to go: with HF_SENSES_HELD left set, the next refreshSensesAndPrompt would
  // switch HF_SENSES back on.
  ai(o)->charFlags &= ~(HF_SENSES_HELD | HF_SENSES);
  harekSetHeadingSource(o, nullptr, 0);
  return 1;
}
int32_t harekSlideEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  harekEnterClearTarget(o, s);
  ai(o)->rootScaleH = 0.75f;
  // The slide is hidden like a crouch. It normally ends in harekCrouch, which sets the flag again
  // on entry and clears it on exit.
  ai(o)->charFlags |= HF_HIDDEN;
  return 1;
}
int32_t harekReturnTrue(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }

int32_t harekRunningBumpUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = ai(o);
  // The hero has run into the very object he was steering towards, so he keeps his present heading
  // and stops following it.
  if (a->headingSource && a->headingSource == a->struckObject) {
    a->steerMode = 1;
    a->fixedHeading = a->heading;
    harekSetHeadingSource(o, nullptr, 0);
    a->steerMode = 1;
  }
  // Read only after the block above, so a heading source dropped there is not knocked back in the
  // same update.
  LEVEL_OBJECT* v = a->headingSource;
  // Knocks over a live soldier the hero is heading for, closer than 3.0, in the last 0.75 of the
  // animation. The view test asks whether the soldier can see the hero, not the reverse.
  // backgroundAnim is checked for a negative value first because the cast would turn it into a
  // huge number.
  if (v && v->ai && stateAiIsLiveSoldier(v) && v->health > 0 && !(v->typeFlags & (1u << 21)) && v->typeId != 26 &&
      !(stateFlags(v) & ((1u << 0) | (1u << 20))) && suppApproxDistance(o, v) < 3.0f && o->sceneObject &&
      a->backgroundAnim >= 0 &&
      objectGetAnimationTimeRemaining(o->sceneObject, uint32_t(a->backgroundAnim)) <= 0.75f &&
      suppIsInFieldOfView(v, o)) {
    // The test above requires this bit to be clear, so one run or slide does not knock the same
    // soldier back on every update.
    v->typeFlags |= 1u << 21;
    a->fixedHeading = a->heading;
    harekSetHeadingSource(o, nullptr, 0);
    a->steerMode = 1;
    stateAiKnockBack(v, o, s == &harekSlide ? 1 : 0);
  }
  // Only the slide raises spray, and it creates a new effect on each update spent on surface 5.
  if (s == &harekSlide && o->floorSurface == 5 && o->sceneObject) {
    xmathVector p;
    objectGetPosition(o->sceneObject, &p, 0, 0);
    create_particle_system("m1snowspray", &p, a->motionYaw);
  }
  return 1;
}

// ---- conditions ----
int32_t harekCondCrouchKick(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  // Held now but not in the previous pad state, so a kick button kept down from earlier does not
  // set off the crouch kick.
  if (!((gPad.held & BTN_KICK) && !(gPad.previous & BTN_KICK))) return 0;
  const CONTROL_STATE* s = ai(o)->currentState;
  if (s == &harekCrouchDown || s == &harekCrouchDownMoving) return 1;
  // From the fight crouch the kick is accepted only in the first third of the animation, while
  // going down into a crouch it is accepted throughout.
  return s == &harekFightCrouchIdle && UniState_StateAnimProgress(o, s) < 0.33f;
}
// In the special view only a stick pushed forward counts. Otherwise a push in any direction starts
// the forward walk, since just the magnitude is tested.
int32_t harekCondCrouchForward(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return specialView() ? UniState_StickY() > 0 : UniState_StickMagnitude() > 0;
}
// Outside the special view this asks for a negative magnitude, so the backward walk belongs to the
// special view, where the sign of the stick's Y decides.
int32_t harekCondCrouchBackward(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return specialView() ? UniState_StickY() < 0 : UniState_StickMagnitude() < 0;
}
int32_t harekCondNotFlag1(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return !(ai(o)->charFlags & HF_CROUCH_IDLE); }
int32_t harekCondStickForward(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return UniState_StickForward(); }
// Tests the object's own stateFlags, which are separate from a control state's flags. In the walk
// tables it turns a long jump into a jump on the spot.
int32_t harekCondBlocked(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return (o->stateFlags & (1u << 20)) != 0; }
