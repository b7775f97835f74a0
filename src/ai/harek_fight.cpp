// The hero's fighting: the fight stance and moves round the target, dodges, the crouching
// fight, punches and kicks, the three combo chains, rolls, the jump attack, the claws, rage and
// the blocks; the hero attack table with its warning timer; the fight's callbacks, bridges and
// conditions.
#include <algorithm>
#include <cmath>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harek_tablewords.h"
#include "ai/harekfightneeds.h"
#include "ai/harekneeds.h"
#include "ai/statehooks.h"
#include "ai/unistate.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/object.h"
#include "render/text.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {
// M and F are ORed into a state's animation number, so one word carries both the clip and how it
// may be turned: 4000 | M is clip 4000 with the mirrorable bit set.
constexpr uint32_t M = CS_ANIM_MIRRORABLE, F = CS_ANIM_FLIPPED;
using namespace harek_tables;
constexpr uint32_t chord(uint32_t m) { return csCond(CSCOND_BUTTON_CHORD, m); }
constexpr uint32_t doubleTap(uint32_t m) { return csCond(CSCOND_BUTTON_DOUBLE_TAPPED, m); }
constexpr uint32_t queued() { return csCond(CSCOND_MOVE_QUEUED); }
constexpr uint32_t event1() { return csCond(CSCOND_BACKGROUND_ANIM_EVENT, 1); }
constexpr uint32_t stickBeyond() { return csCond(CSCOND_STICK_BEYOND, 0); }
#define H(fn) HAREK_CB_##fn
#define U(fn) UNI_CB_##fn
// Builds a row that goes to s through a bridge callback. The bridge runs for its side effects and
// may answer another state to take the place of s; a null answer keeps s. Condition words left out
// are zero.
constexpr CONTROL_TRANSITION via(const CONTROL_STATE* s, uint16_t bridge, uint32_t flags, uint32_t c0,
                                 uint32_t c1 = 0, uint32_t c2 = 0) {
  return {s, CS_TARGET_STATE, bridge, flags, {c0, c1, c2, 0, 0, 0, 0}};
}
// A row without a state of its own: the destination is the move queued through the combo nodes,
// which is why the rows built with it test queued().
constexpr CONTROL_TRANSITION next(uint32_t flags, uint32_t c0, uint32_t c1 = 0, uint32_t c2 = 0) {
  return {nullptr, CS_TARGET_QUEUED, 0, flags, {c0, c1, c2, 0, 0, 0, 0}};
}
// Rows join their conditions with AND unless this flag is set; with it one true condition is
// enough.
constexpr uint32_t OR = CST_OR;
// Works on real arrays alone. Given a pointer it would divide the pointer's size and yield a wrong
// row count, so the tables are passed to it by name.
#define N(a) int32_t(sizeof(a) / sizeof((a)[0]))
#define QUEUED_ON_EVENT next(0, queued(), event1())  // the always-true third word adds nothing

// ---- combo nodes ----
constexpr uint16_t KEEP = 0x1E00;  // the four stick directions
constexpr uint32_t OWN = COMBO_OWN_STATE;
// One follow-up of a combo node: the node to go on to, the button that asks for it, the stick bits
// to keep and the options. KEEP leaves the stick directions in the comparison word, and zero drops
// them.
constexpr COMBO_ENTRY e(const COMBO_NODE* n, uint16_t buttons, uint16_t keep = 0, uint32_t options = 0) {
  return {n, buttons, keep, options, 0, 0};
}
// Filler for a node that ends its chain: the null node means there is nothing to go on to.
constexpr COMBO_ENTRY none() { return {nullptr, 0, KEEP, 0, 0, 0}; }
}  // namespace

// The nodes point forward at one another, so they have to be declared before the first is defined.
// The extern also matters for linkage, since a const object at namespace scope would otherwise be
// private to this translation unit.
extern const COMBO_NODE gComboPunch, gComboPunch2, gComboKick, gComboKick2, gComboPunch1, gComboPunchB2,
    gComboPunch3, gComboKick1, gComboKickB2, gComboKick3, gComboKick3B, gComboSlash1, gComboSlash2A, gComboSlash2B,
    gComboSlash3B, gComboSlashKick2, gComboSlashKick3, gComboSlashKick4, gComboCrouchPunch, gComboCrouchAction;
// The variadic part lets a node take one or several follow-ups, whose commas would otherwise split
// the macro's arguments. The third argument is the step within the chain, counted from 0: the
// three-punch chain runs 0, 1, 2, and the longest slash chain reaches 3.
#define NODE(name, state, pos, flags, ...) \
  const COMBO_NODE name = {&state, {__VA_ARGS__}, 0, nullptr, OWN | (pos) | (flags)};
// A chain is followed by button. From gComboKick1 another kick leads to gComboKickB2 and then
// gComboKick3, while a jump at step 0 or 1 branches to gComboKick3B. From gComboSlash1 the punch
// entry with COMBO_DIR_POSITIVE stands before the plain punch entry, because both ask for the same
// button and the narrower one needs the first chance.
NODE(gComboPunch, harekPunch, 0, 0, e(&gComboPunch2, BTN_PUNCH, KEEP))
NODE(gComboPunch2, harekPunch2, 1, 0, none())
NODE(gComboKick, harekKick, 0, 0, e(&gComboKick2, BTN_KICK, KEEP))
NODE(gComboKick2, harekKick2, 1, 0, none())
NODE(gComboPunch1, harekComboPunch1, 0, 0, e(&gComboPunchB2, BTN_PUNCH, KEEP))
NODE(gComboPunchB2, harekComboPunch2, 1, 0, e(&gComboPunch3, BTN_PUNCH, KEEP))
NODE(gComboPunch3, harekComboPunch3, 2, 0, none())
NODE(gComboKick1, harekComboKick1, 0, 0, e(&gComboKickB2, BTN_KICK, KEEP), e(&gComboKick3B, BTN_JUMP))
NODE(gComboKickB2, harekComboKick2, 1, 0, e(&gComboKick3, BTN_KICK, KEEP), e(&gComboKick3B, BTN_JUMP))
NODE(gComboKick3, harekComboKick3, 2, 0, none())
NODE(gComboKick3B, harekComboKick3B, 2, COMBO_WAITS_SIGNAL, none())
NODE(gComboSlash1, harekComboSlash1, 0, 0, e(&gComboSlash2A, BTN_PUNCH, KEEP, COMBO_DIR_POSITIVE),
     e(&gComboSlash2B, BTN_PUNCH), e(&gComboSlashKick2, BTN_KICK))
NODE(gComboSlash2A, harekComboSlash2A, 1, 0, none())
NODE(gComboSlash2B, harekComboSlash2B, 1, 0, e(&gComboSlash3B, BTN_PUNCH, KEEP))
NODE(gComboSlash3B, harekComboSlash3B, 2, 0, none())
NODE(gComboSlashKick2, harekComboSlashKick2, 1, 0, e(&gComboSlashKick3, BTN_PUNCH, KEEP))
NODE(gComboSlashKick3, harekComboSlashKick3, 2, 0, e(&gComboSlashKick4, BTN_PUNCH, KEEP))
NODE(gComboSlashKick4, harekComboSlashKick4, 3, 0, none())
NODE(gComboCrouchPunch, harekFightCrouchPunch, 0, 0, e(&gComboCrouchAction, BTN_KICK, KEEP))
NODE(gComboCrouchAction, harekFightCrouchAction, 1, 0, none())
#undef NODE

namespace {
// Left and right are exchanged while the hero is mirrored, because the mirrored clip travels to
// the other side. A flick to the left while mirrored picks harekDodgeRight, whose flipped clip
// then moves left. Back and forward need no such pair.
#define DODGES(flags)                                                                        \
  to(&harekDodgeBack, flags, heldBtn(BTN_FLICK_BACK)),                                       \
      to(&harekDodgeForward, flags, heldBtn(BTN_FLICK_FORWARD)),                             \
      to(&harekDodgeLeft, flags, heldBtn(BTN_FLICK_LEFT), cb(H(harekCondNotMirrored))),       \
      to(&harekDodgeLeft, flags, heldBtn(BTN_FLICK_RIGHT), cb(H(harekCondMirrored))),         \
      to(&harekDodgeRight, flags, heldBtn(BTN_FLICK_RIGHT), cb(H(harekCondNotMirrored))),     \
      to(&harekDodgeRight, flags, heldBtn(BTN_FLICK_LEFT), cb(H(harekCondMirrored)))
// The same left and right exchange as in the dodges, but taken on the press of the flick and not
// while it is held.
#define CROUCH_ROLLS                                                                                     \
  to(&harekFightCrouchRollLeft, 0, pressed(BTN_FLICK_LEFT), cb(H(harekCondNotMirrored))),               \
      to(&harekFightCrouchRollRight, 0, pressed(BTN_FLICK_RIGHT), cb(H(harekCondNotMirrored))),         \
      to(&harekFightCrouchRollLeft, 0, pressed(BTN_FLICK_RIGHT), cb(H(harekCondMirrored))),             \
      to(&harekFightCrouchRollRight, 0, pressed(BTN_FLICK_LEFT), cb(H(harekCondMirrored)))
// OR row: a punch, an action or a double-tapped jump is enough to enter the branch, which then
// tests the same three inputs to choose the move. An input added here needs a row in tCrouchBranch
// too, or the branch finds nothing to do with it.
#define CROUCH_BRANCH \
  to(&harekFightCrouchBranch, 0x10 | OR, pressed(BTN_PUNCH), pressed(BTN_ACTION), doubleTap(BTN_JUMP))
// Shared opening of the crouched walk and side step tables, so that rage and the crouch kick come
// ahead of the rows that stand up or change direction.
#define CROUCH_WALK_HEAD                                              \
  to(&harekRageStart, 0x2, cb(H(harekCondRage))),                     \
      to(&harekCrouchKickStart, 0x2, pressed(BTN_KICK))

// Rows are tried from the top, so their order is their priority. Rage and the loss of the target
// come before the hero's own input, and the dodges come before the move row so that a flick is not
// first taken for plain stick movement.
const CONTROL_TRANSITION tStance[] = {
    to(&harekRageStart, 0, cb(H(harekCondRage))),
    to(&harekIdle, 0x2, cb(H(harekCondNoTarget))),
    DODGES(0),
    to(&harekFightMove, 0, stickBeyond()),
    to(&harekFightCrouch, 0, cb(U(UniState_CondBlendSettled)), heldBtn(BTN_CROUCH)),
    to(&harekFightAttackBranch, 0,
       pressed(BTN_ACTION | BTN_PUNCH | BTN_KICK | BTN_JUMP | BTN_CHANGE_TARGET | BTN_EXTRA)),
    to(&harekFightClawsOut, 0, cb(H(harekCondClawsWantedOut))),
};
// The two-button rolls come first, since their buttons also appear in the single-button rows
// below. The no-target row then ends the fight before a finisher, grab or combo can start. Among
// the punch rows the order runs from special to plain: finisher chains, grab, claw slash if the
// claws are out, and last harekComboPunch1. The second finisher row first turns the heading source
// into the target through its bridge.
const CONTROL_TRANSITION tAttackBranch[] = {
    to(&harekRollA, 0, cb(H(harekCondNotMirrored)), chord(BTN_ACTION | BTN_JUMP)),
    to(&harekRollA, 0, cb(H(harekCondMirrored)), chord(BTN_PUNCH | BTN_JUMP)),
    to(&harekRollB, 0, cb(H(harekCondNotMirrored)), chord(BTN_PUNCH | BTN_JUMP)),
    to(&harekRollB, 0, cb(H(harekCondMirrored)), chord(BTN_ACTION | BTN_JUMP)),
    to(&harekFightUnlock, 0, cb(H(harekCondNoTarget))),
    to(&harekFinishChain1, 0x20, pressed(BTN_ACTION), cb(H(harekCondFinisherAvailable)), cb(H(strikeClearAutoFinish))),
    via(&harekFinishChain1, H(harekBridgeTargetHeadingSource), 0x30, pressed(BTN_ACTION),
        cb(H(harekCondAutoFinishTarget)), cb(H(strikeSetAutoFinish))),
    to(&harekGrabBranch, 0, heldBtn(BTN_PUNCH), cb(H(harekCondTargetGrabbable))),
    to(&harekComboSlash1, 0x10, pressed(BTN_PUNCH), cb(H(harekCondClawsExtended))),
    to(&harekComboPunch1, 0x10, pressed(BTN_PUNCH)),
    to(&harekComboKick1, 0x10, pressed(BTN_KICK)),
    to(&harekJumpAttackBranch, 0x10, heldBtn(BTN_JUMP)),
};
// The attack branch is entered with always() and makes its choice from its own rows. The rows
// below it can matter because a branch in which no row holds lets the search go on, so an ordinary
// state must not be put in its place.
const CONTROL_TRANSITION tFightMove[] = {
    to(&harekRageStart, 0x2, cb(H(harekCondRage))),
    DODGES(0),
    to(&harekFightAttackBranch, 0x2, always()),
    to(&harekFightStance, 0x1, notUpdated()),
    to(&harekFightCrouch, 0x10, heldBtn(BTN_CROUCH)),
    to(&harekIdle, 0x1, cb(H(harekCondNoTarget))),
};
// Standing up may be cut short by pushing the stick, which goes straight into movement; otherwise
// the clip plays to its end.
const CONTROL_TRANSITION tStandUp[] = {to(&harekFightStance, 0, ended()), to(&harekFightMove, 0x2, stickBeyond())};
const CONTROL_TRANSITION tToStance[] = {to(&harekFightStance, 0, ended())};
// Both rows wait for the end of the clip. The first also needs the signal and a struck enemy that
// can be locked, and makes that enemy the target; the second catches what is left, so it has to
// stay last.
const CONTROL_TRANSITION tRollA[] = {
    via(&harekRollAStrike, H(harekBridgeLockStruck), 0, ended(), cb(H(harekCondSignal)), cb(H(harekCondStruckEnemy))),
    to(&harekRollAEnd, 0, ended())};
const CONTROL_TRANSITION tRollB[] = {
    via(&harekRollBStrike, H(harekBridgeLockStruck), 0, ended(), cb(H(harekCondSignal)), cb(H(harekCondStruckEnemy))),
    to(&harekRollBEnd, 0, ended())};
// For clips that leave the hero on the opposite side: the mirror bit is toggled as the stance
// takes over. Without the toggle the stance would start on the wrong foot.
const CONTROL_TRANSITION tToStanceFlip[] = {via(&harekFightStance, H(harekBridgeFlipMirror), 0, ended())};
// The state is left at once; its work is done in its enter and exit callbacks, which both drop the
// target.
const CONTROL_TRANSITION tUnlock[] = {to(&harekIdle, 0x1, always())};
const CONTROL_TRANSITION tRageStart[] = {to(&harekFightStance, 0x2, ending(), cb(H(harekCondHasTarget))),
                                         to(&harekIdle, 0x2, ending(), cb(H(harekCondNoTarget)))};
const CONTROL_TRANSITION tBlockHigh[] = {to(&harekFightStance, 0x2, ending())};
const CONTROL_TRANSITION tBlockLow[] = {to(&harekFightCrouchIdle, 0x2, ended())};

// The crouching fight.
const CONTROL_TRANSITION tFightCrouch[] = {
    to(&harekCrouchKick, 0, cb(H(harekCondCrouchKick))), CROUCH_BRANCH, CROUCH_ROLLS,
    to(&harekFightCrouchIdle, 0, ended()),
};
// Entered through CROUCH_BRANCH, whose inputs these rows repeat one by one.
const CONTROL_TRANSITION tCrouchBranch[] = {
    to(&harekFightCrouchAction, 0, pressed(BTN_ACTION)),
    to(&harekFightCrouchPunch, 0, pressed(BTN_PUNCH)),
    to(&harekFightCrouchJump, 0x2, doubleTap(BTN_JUMP)),
};
const CONTROL_TRANSITION tToCrouchIdle[] = {to(&harekFightCrouchIdle, 0, ended())};
const CONTROL_TRANSITION tCrouchPunch[] = {QUEUED_ON_EVENT, to(&harekFightCrouchIdle, 0, ended())};
// The direction classes overlap, as the digits in their names show: 1 is in both 017 and 123, and
// 5 in both 345 and 567. Walking forward or back is listed first and so wins on a diagonal. The
// two side steps share clip 817, plain or flipped, and have no mirrorable bit, so their bridge
// clears the hero's mirror bit before they start.
const CONTROL_TRANSITION tCrouchIdle[] = {
    to(&harekRageOrFallBranch, 0, always()),
    to(&harekCrouch, 0, cb(H(harekCondNoTarget)), cb(U(UniState_CondBlendSettled))),
    to(&harekRageStart, 0x2, cb(H(harekCondRage))),
    to(&harekFightCrouchStandUp, 0, notHeld(BTN_CROUCH), cb(H(harekCondHasTarget))),
    to(&harekCrouchKickStart, 0, pressed(BTN_KICK), cb(H(harekCondNotSpecialFloor))),
    CROUCH_BRANCH,
    CROUCH_ROLLS,
    to(&harekFightCrouchWalkForward, 0x1, cb(H(harekCondDirClass017)), cb(H(harekCondHasTarget))),
    to(&harekFightCrouchWalkBack, 0x1, cb(H(harekCondDirClass345)), cb(H(harekCondHasTarget))),
    via(&harekFightCrouchSideStepFlipped, H(harekBridgeClearMirror), 0x1, cb(H(harekCondDirClass567)),
        cb(H(harekCondHasTarget))),
    via(&harekFightCrouchSideStep, H(harekBridgeClearMirror), 0x1, cb(H(harekCondDirClass123)),
        cb(H(harekCondHasTarget))),
};
// The true argument inverts a condition: the walk returns to the crouched idle once the stick
// leaves the forward class, or when there is no target. That row carries OR, as either reason is
// enough.
const CONTROL_TRANSITION tCrouchWalkForward[] = {
    CROUCH_WALK_HEAD,
    to(&harekFightCrouchStandUp, 0, notHeld(BTN_CROUCH)),
    to(&harekFightCrouchIdle, 0x1 | OR, cb(H(harekCondDirClass017), true), cb(H(harekCondNoTarget))),
    CROUCH_BRANCH,
    CROUCH_ROLLS,
    to(&harekFightCrouchWalkBack, 0x1 | OR, cb(H(harekCondDirClass345)), cb(H(harekCondNoTarget))),
};
// Counterpart of the forward walk: it leaves for idle when the stick is outside the 345 class and
// turns into the forward walk on 017.
const CONTROL_TRANSITION tCrouchWalkBack[] = {
    CROUCH_WALK_HEAD,
    to(&harekFightCrouchStandUp, 0, notHeld(BTN_CROUCH)),
    to(&harekFightCrouchIdle, 0x1 | OR, cb(H(harekCondDirClass345), true), cb(H(harekCondNoTarget))),
    CROUCH_BRANCH,
    CROUCH_ROLLS,
    to(&harekFightCrouchWalkForward, 0x1, cb(H(harekCondDirClass017))),
};
// A side step has no row to the walks. A change of direction passes through the crouched idle,
// which picks the next move and, for the other side step, the other form of the clip.
const CONTROL_TRANSITION tCrouchSideStep[] = {
    CROUCH_WALK_HEAD,
    CROUCH_ROLLS,
    to(&harekFightCrouchStandUp, 0, notHeld(BTN_CROUCH)),
    to(&harekFightCrouchIdle, 0x1 | OR, cb(H(harekCondDirClass123), true), cb(H(harekCondNoTarget))),
    CROUCH_BRANCH,
    CROUCH_ROLLS,
};
const CONTROL_TRANSITION tCrouchSideStepFlipped[] = {
    CROUCH_WALK_HEAD,
    CROUCH_ROLLS,
    to(&harekFightCrouchStandUp, 0, notHeld(BTN_CROUCH)),
    to(&harekFightCrouchIdle, 0x1 | OR, cb(H(harekCondDirClass567), true), cb(H(harekCondNoTarget))),
    CROUCH_BRANCH,
    CROUCH_ROLLS,
};
// Used by both harekCrouchKick and harekCrouchKickStart. Holding crouch at the end of the clip
// chooses the recovery that stays low; the second row takes the rest and stands up.
const CONTROL_TRANSITION tCrouchKick[] = {
    to(&harekCrouchKickToCrouch, 0, ended(), heldBtn(BTN_CROUCH)),
    to(&harekCrouchKickToStand, 0, ended()),
};
// Three outcomes at the end of the clip, in order: keep the present target, else lock the enemy
// just struck, else leave the fight for the ordinary crouch. The second is reached only without a
// target, so a lucky hit does not steal an existing lock.
const CONTROL_TRANSITION tCrouchKickToCrouch[] = {
    to(&harekFightCrouchIdle, 0, ended(), cb(H(harekCondHasTarget))),
    via(&harekFightCrouchIdle, H(harekBridgeLockStruck), 0, ended(), cb(H(harekCondStruckEnemy))),
    to(&harekCrouch, 0, ended()),
};
// The rows together cover the cases without a catch-all: no target and nobody struck goes to idle,
// an existing target goes to the stance, and a struck enemy is locked on the way to the stance.
// Dropping one of them could leave the hero stuck at the end of the clip.
const CONTROL_TRANSITION tCrouchKickToStand[] = {
    to(&harekIdle, 0x2, ending(), cb(H(harekCondNoTarget)), cb(H(harekCondStruckEnemy), true)),
    to(&harekFightStance, 0, ended(), cb(H(harekCondHasTarget))),
    via(&harekFightStance, H(harekBridgeLockStruck), 0, ended(), cb(H(harekCondStruckEnemy))),
};

// Punches, kicks, combos and the jump attack.
const CONTROL_TRANSITION tPunch[] = {
    next(0, event1(), queued()),
    via(&harekFightStance, H(harekBridgeLockStruck), 0x2, ending(), cb(H(harekCondStruckEnemy))),
    to(&harekIdle, 0, ended()),
};
// The lock row has no wait for the end of the clip, unlike the one in tPunch, so a hit by the
// second punch moves into the stance as soon as it is registered.
const CONTROL_TRANSITION tPunch2[] = {
    via(&harekFightStance, H(harekBridgeLockStruck), 0x2, cb(H(harekCondStruckEnemy))),
    to(&harekIdle, 0, ended()),
};
// Idle is just the default here. harekBridgeMirrorLock toggles the mirror in either case and
// answers the fight stance instead if the kick struck someone who can be locked.
const CONTROL_TRANSITION tKick[] = {
    next(0, queued(), event1()),
    via(&harekIdle, H(harekBridgeMirrorLock), 0, ended()),
};
// The hit row uses a bridge that both locks and toggles the mirror, while the miss row only
// toggles it, so the side changes whether or not the kick lands.
const CONTROL_TRANSITION tKick2[] = {
    via(&harekFightStance, H(harekBridgeLockStruckMirror), 0x2, cb(H(harekCondStruckEnemy))),
    via(&harekIdle, H(harekBridgeFlipMirror), 0, ended()),
};
// After macro expansion this holds the same two rows as tComboPlain: take the queued move at event
// 1, otherwise return to the stance when the clip ends. A press that queues nothing simply lets
// the attack finish.
const CONTROL_TRANSITION tComboTrue[] = {QUEUED_ON_EVENT, to(&harekFightStance, 0, ended())};
const CONTROL_TRANSITION tComboPlain[] = {next(0, queued(), event1()), to(&harekFightStance, 0, ended())};
const CONTROL_TRANSITION tComboTrueFlip[] = {QUEUED_ON_EVENT, via(&harekFightStance, H(harekBridgeFlipMirror), 0, ended())};
const CONTROL_TRANSITION tComboPlainFlip[] = {next(0, queued(), event1()),
                                              via(&harekFightStance, H(harekBridgeFlipMirror), 0, ended())};
// Same flow as the other combo tables, but the queued row carries flag 0x2, so it cannot be
// replaced by tComboPlain without changing that transition.
const CONTROL_TRANSITION tComboPunch2[] = {next(0x2, queued(), event1()),
                                           to(&harekFightStance, 0, ended())};
// The first two rows share the jump attack test, and the one that also asks for readiness has to
// stand first or it would never be reached. When the test fails, the same button gives the plain
// fight jump.
const CONTROL_TRANSITION tJumpAttackBranch[] = {
    via(&harekIdle, H(harekBridgeVessalinth), 0, cb(H(harekCondJumpAttack)), cb(H(harekCondVessalinthReady))),
    to(&harekJumpAttack, 0, cb(H(harekCondJumpAttack))),
    to(&harekFightJump, 0, pressed(BTN_JUMP)),
};
const CONTROL_TRANSITION tJumpAttack[] = {
    to(&harekJumpAttackLand, 0, ended(), cb(U(UniState_CondLeapFlag4))),
    to(&harekFightCrouchIdle, 0, ended()),
};
const CONTROL_TRANSITION tFightJump[] = {to(&harekFightJumpLand, 0, ended())};

// Fills the fields that these states have in common, so the tables below state just what differs:
// clip, speed, transitions with their count, the three callbacks (enter, update, exit), combo node
// and flags.
constexpr CONTROL_STATE state(const char* name, uint32_t bg, float bs, const CONTROL_TRANSITION* t, int32_t n,
                              uint16_t en, uint16_t up, uint16_t ex, const COMBO_NODE* combo, uint64_t flags) {
  return {name, bg, 0, bs, 1, t, n, en, up, ex, combo, flags};
}
constexpr uint32_t BR = CS_BRANCH;
}  // namespace

// The transition count comes from N(t), so t must be the array itself. The state's text name is
// made from its identifier, which means that renaming a state also changes that text.
#define S(name, bg, bs, t, en, up, ex, combo, flags) \
  const CONTROL_STATE name = state(#name, bg, bs, t, N(t), en, up, ex, combo, flags);
// A branch has the CS_BRANCH word in place of a clip and no callbacks or combo node: it exists for
// its rows, which choose the real destination.
#define BRANCH(name, t, flags) const CONTROL_STATE name = {#name, BR, BR, 1, 1, t, N(t), 0, 0, 0, nullptr, flags};
// Enter and exit work as a pair on the claws: harekFightStanceEnter clears HF_CLAWS_MAY, and the
// exit callback is named for giving the permission back.
S(harekFightStance, 4000 | M, 1, tStance, H(harekFightStanceEnter), 0, H(harekSetClawsMayExtend), nullptr, 0)
BRANCH(harekFightAttackBranch, tAttackBranch, 0x20000)
S(harekFightMove, 4001 | M, 1, tFightMove, U(UniState_EnterDirectional), H(harekFightMoveUpdate), 0, nullptr, 0x20020000u | hi(0x80000))
S(harekFightCrouchStandUp, 5053 | M, 1.1f, tStandUp, H(harekClearHidden), 0, 0, nullptr, hi(0x80000))
S(harekDodgeBack, 1402 | M, 1, tToStance, 0, 0, 0, nullptr, hi(0x40000))
S(harekDodgeForward, 1405 | M, 1, tToStance, 0, 0, 0, nullptr, hi(0x40000))
S(harekDodgeLeft, 1400 | M, 1, tToStance, 0, 0, 0, nullptr, hi(0x40000))
S(harekDodgeRight, 1401 | M, 1, tToStance, 0, 0, 0, nullptr, hi(0x40000))
S(harekRollA, 4711 | M, 1, tRollA, 0, 0, 0, nullptr, 0)
S(harekRollAStrike, 4712 | M, 1, tToStanceFlip, 0, 0, 0, nullptr, hi(0x10000))
S(harekRollAEnd, 4713 | M, 1, tToStance, 0, 0, 0, nullptr, 0)
S(harekRollB, 4722 | M, 1, tRollB, 0, 0, 0, nullptr, 0)
S(harekRollBStrike, 4723 | M, 1, tToStanceFlip, 0, 0, 0, nullptr, hi(0x10000))
S(harekRollBEnd, 4724 | M, 1, tToStance, 0, 0, 0, nullptr, 0)
S(harekFightUnlock, 0, 1, tUnlock, H(harekFightUnlockEnter), 0, H(harekFightUnlockEnter), nullptr, 0)
S(harekFightClawsOut, 5494 | M, 1.5f, tToStance, H(harekClawsOutEnter), 0, H(harekClawsOutExit), nullptr, 0x200c1u | hi(0x1000000))
S(harekRageStart, 5489 | M, 1, tRageStart, H(harekRageStartEnter), 0, 0, nullptr, 0x20001)
S(harekBlockHigh, 2700 | M, 1, tBlockHigh, 0, 0, 0, nullptr, 0x8000020u | hi(0x1000000))
S(harekBlockLow, 2750 | M, 1, tBlockLow, 0, 0, 0, nullptr, hi(0x1000000))
// The crouching fight.
S(harekFightCrouch, 5052 | M, 2, tFightCrouch, 0, 0, 0, nullptr, 0)
BRANCH(harekFightCrouchBranch, tCrouchBranch, 0x20000)
S(harekFightCrouchAction, 5472 | M, 1, tToCrouchIdle, H(harekAttackEnter), 0, 0, nullptr, 0x20080u | hi(0x220000))
S(harekFightCrouchPunch, 5471 | M, 1, tCrouchPunch, H(harekAttackEnter), 0, 0, &gComboCrouchPunch, 0x20080u | hi(0x120000))
S(harekFightCrouchJump, 4700 | M, 1, tToStance, 0, 0, 0, nullptr, 0x20081u | hi(0x120000))
S(harekFightCrouchRollLeft, 1403 | M, 1, tToCrouchIdle, 0, 0, 0, nullptr, hi(0x1060000))
S(harekFightCrouchRollRight, 1404 | M, 1, tToCrouchIdle, 0, 0, 0, nullptr, hi(0x1060000))
S(harekFightCrouchIdle, 5054 | M, 1, tCrouchIdle, H(harekFightCrouchIdleEnter), 0, 0, nullptr, 0x400u | hi(0x1020000))
S(harekFightCrouchWalkForward, 815 | M, 1, tCrouchWalkForward, 0, 0, 0, nullptr, hi(0xa0000))
S(harekFightCrouchWalkBack, 816 | M, 1, tCrouchWalkBack, 0, 0, 0, nullptr, 0x400u | hi(0xa0000))
S(harekFightCrouchSideStep, 817, 1, tCrouchSideStep, 0, 0, 0, nullptr, hi(0xa0000))
S(harekFightCrouchSideStepFlipped, 817 | F, 1, tCrouchSideStepFlipped, 0, 0, 0, nullptr, hi(0xa0000))
S(harekCrouchKick, 5057 | M, 1, tCrouchKick, 0, 0, 0, nullptr, 0x20040u | hi(0x200000))
S(harekCrouchKickStart, 5055 | M, 1, tCrouchKick, 0, 0, 0, nullptr, 0x20040u | hi(0x1020000))
S(harekCrouchKickToCrouch, 5056 | M, 1, tCrouchKickToCrouch, 0, 0, 0, nullptr, 0x20040u | hi(0x1020000))
S(harekCrouchKickToStand, 5058 | M, 1, tCrouchKickToStand, 0, 0, 0, nullptr, 0x20040u)
// Punches, kicks, combos and the jump attack.
S(harekPunch, 2150 | M, 1, tPunch, H(harekPunchEnter), 0, 0, &gComboPunch, 0x80)
S(harekPunch2, 2151 | M, 1, tPunch2, 0, 0, 0, nullptr, 0x80)
S(harekKick, 2160 | M, 1.25f, tKick, H(harekEnterAttackAutoTarget), 0, 0, &gComboKick, 0x20080)
S(harekKick2, 2161 | M, 1.25f, tKick2, H(harekKick2Enter), 0, 0, nullptr, 0x20080)
S(harekComboSlash1, 4710 | M, 1, tComboTrue, H(harekAttackEnter), 0, 0, &gComboSlash1, 0x200c0u | hi(0x400000))
S(harekComboSlash2A, 4715 | M, 1, tComboPlain, H(harekAttackEnter), 0, 0, &gComboSlash2A, 0x200c0u)
S(harekComboSlash2B, 4716 | M, 1, tComboTrue, H(harekAttackEnter), 0, 0, &gComboSlash2B, 0x200c0u | hi(0x400000))
S(harekComboSlash3B, 4717 | M, 1, tComboPlain, H(harekAttackEnterGrunt), 0, 0, &gComboSlash3B, 0x200c0u | hi(0x80408000))
S(harekComboSlashKick2, 5450 | M, 1, tComboTrueFlip, H(harekAttackEnter), 0, 0, &gComboSlashKick2, 0x200c0u | hi(0x200000))
S(harekComboSlashKick3, 5460 | M, 1.15f, tToStanceFlip, H(harekAttackEnter), 0, 0, &gComboSlashKick3, 0x200c0u | hi(0x400000))
S(harekComboSlashKick4, 5470 | M, 1.15f, tComboPlainFlip, H(harekAttackEnter), 0, 0, &gComboSlashKick4, 0x200c0u | hi(0x400000))
S(harekComboPunch1, 4200 | M, 1, tComboTrue, H(harekAttackEnter), 0, 0, &gComboPunch1, 0x20080u | hi(0x100000))
S(harekComboPunch2, 4300 | M, 1.2f, tComboPunch2, H(harekAttackEnter), 0, 0, &gComboPunchB2, 0x200c0u | hi(0x100000))
S(harekComboPunch3, 4400 | M, 1.2f, tToStance, H(harekAttackEnter), 0, 0, &gComboPunch3, 0x200c0u | hi(0x100000))
S(harekComboKick1, 5410 | M, 1, tComboTrueFlip, H(harekAttackEnter), 0, 0, &gComboKick1, 0x20080u | hi(0x200000))
S(harekComboKick2, 5411 | M, 1, tComboPlainFlip, H(harekAttackEnter), 0, 0, &gComboKickB2, 0x200c0u | hi(0x200000))
S(harekComboKick3, 5412 | M, 1, tComboPlain, H(harekAttackEnter), 0, 0, &gComboKick3, 0x200c0u | hi(0x208000))
S(harekComboKick3B, 5413 | M, 1, tComboPlain, 0, 0, 0, &gComboKick3B, 0x200c0u | hi(0x200000))
BRANCH(harekJumpAttackBranch, tJumpAttackBranch, 0)
S(harekJumpAttack, 5700 | M, 1, tJumpAttack, H(harekJumpAttackEnter), H(harekJumpAttackUpdate), H(harekFaceTarget), nullptr, 0x4020081u | hi(0x800000))
S(harekJumpAttackLand, 5701 | M, 1, tToStance, H(harekFaceTarget), 0, 0, nullptr, 0x20080u | hi(0x208000))
S(harekFightJump, 5060 | M, 1, tFightJump, H(harekFightJumpEnter), H(harekFightJumpUpdate), 0, nullptr, 0x4020000u | hi(0x80000))
S(harekFightJumpLand, 5061 | M, 1, tToStance, 0, H(harekFightJumpUpdate), 0, nullptr, 0x4020000u | hi(0x80000))
#undef S
#undef BRANCH

const CONTROL_STATE* const gHarekFightStates[] = {
    &harekFightStance, &harekFightAttackBranch, &harekFightMove, &harekFightCrouchStandUp, &harekDodgeBack,
    &harekDodgeForward, &harekDodgeLeft, &harekDodgeRight, &harekRollA, &harekRollAStrike, &harekRollAEnd,
    &harekRollB, &harekRollBStrike, &harekRollBEnd, &harekFightUnlock, &harekFightClawsOut, &harekRageStart,
    &harekBlockHigh, &harekBlockLow, &harekFightCrouch, &harekFightCrouchBranch, &harekFightCrouchAction,
    &harekFightCrouchPunch, &harekFightCrouchJump, &harekFightCrouchRollLeft, &harekFightCrouchRollRight,
    &harekFightCrouchIdle, &harekFightCrouchWalkForward, &harekFightCrouchWalkBack, &harekFightCrouchSideStep,
    &harekFightCrouchSideStepFlipped, &harekCrouchKick, &harekCrouchKickStart, &harekCrouchKickToCrouch,
    &harekCrouchKickToStand, &harekPunch, &harekPunch2, &harekKick, &harekKick2, &harekComboSlash1,
    &harekComboSlash2A, &harekComboSlash2B, &harekComboSlash3B, &harekComboSlashKick2, &harekComboSlashKick3,
    &harekComboSlashKick4, &harekComboPunch1, &harekComboPunch2, &harekComboPunch3, &harekComboKick1,
    &harekComboKick2, &harekComboKick3, &harekComboKick3B, &harekJumpAttackBranch, &harekJumpAttack,
    &harekJumpAttackLand, &harekFightJump, &harekFightJumpLand,
};
// The count follows the list by itself, but the list is kept by hand, so a new fight state has to
// be added there as well as defined.
const int32_t gHarekFightStateCount = N(gHarekFightStates);

// ---- the attack table ----
const HERO_ATTACK gHeroAttacks[] = {
    {&harekPunch, 0x1201, 0, -1, 0, 0.05f, 0},
    {&harekPunch2, 0x1201, 1, -1, 0, 0.05f, 0},
    {&harekKick, 0x1204, 2, -1, 0, 0.05f, 0},
    {&harekGrabBranch, 0x840, 3, -1, 3, 0.05f, 0},
    {&harekComboKick1, 0x1004, 4, 0, 4, 0.05f, 0},
    {&harekComboKick2, 0x804, 5, 0, 2, 0.05f, 0},
    {&harekComboKick3, 0x804, 6, 0, 4, 0.05f, 0},
    {&harekComboKick3B, 0x80C, 7, -1, 0, 0.05f, 0},
    {&harekComboPunch1, 0x801, 8, 1, 2, 0.05f, 0},
    {&harekComboPunch2, 0x801, 9, 1, 3, 0.05f, 0},
    {&harekComboPunch3, 0x1001, 10, 1, 2, 0.05f, 0},
    {&harekFightCrouchPunch, 0x1003, 11, 2, 4, 0.05f, 0},
    {&harekFightCrouchAction, 0x80C, 12, 2, 4, 0.05f, 0},
    {&harekFightCrouchJump, 0x1402, 13, -1, 2, 0.05f, 0},
    {&harekComboSlash1, 0x810, 14, 3, 5, 0.01f, 0},
    {&harekComboSlash2B, 0x810, 15, 3, 5, 0.01f, 0},
    {&harekComboSlash3B, 0x1010, 16, 3, 5, 0.01f, 0},
    {&harekComboSlashKick2, 0x1110, 18, 4, 5, 0.01f, 0},
    {&harekComboSlashKick3, 0x1110, 19, 4, 5, 0.01f, 0},
    {&harekComboSlashKick4, 0x1110, 20, 4, 5, 0.01f, 0},
    {&harekJumpAttack, 0x1021, 21, -1, 3, 0.05f, 0},
    {&harekSlide, 0, 26, -1, 1, 0.05f, 0},
    {&harekCrouchKick, 0x1004, 28, -1, 1, 0.05f, 0},
    {&harekGrabApproach, 0, 29, -1, 1, 0.05f, 0},
    {nullptr, 0, -1, -1, -1, 0.0f, -1},
};

// A linear search that stops at the row with a null state. That closing row must stay last, for
// nothing else bounds the loop.
const HERO_ATTACK* harekFindAttackByState(const CONTROL_STATE* s) {
  if (!s) return nullptr;
  for (const HERO_ATTACK* r = gHeroAttacks; r->state; ++r)
    if (r->state == s) return r;
  return nullptr;
}
// The attack index is not the row's position: harekComboSlash3B has index 16, and the row after it
// has 18. A direct subscript would therefore pick the wrong attack. Looking for -1 gives null, as
// the closing row ends the loop before its own index is compared.
const HERO_ATTACK* harekFindAttackByIndex(int32_t index) {
  for (const HERO_ATTACK* r = gHeroAttacks; r->state; ++r)
    if (r->attackIndex == index) return r;
  return nullptr;
}
bool harekAttackTableHasRow(const CONTROL_STATE* s) { return harekFindAttackByState(s) != nullptr; }

void harekStartAttackTimer(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  if (!o || !o->ai) return;
  const HERO_ATTACK* r = harekFindAttackByState(s);
  // A state without a row leaves the previous timer as it was. harekComboSlash2A is such a state.
  if (!r) return;
  // Only the first attack of a group waits: the rest of its chain warns on entry.
  float delay = r->warnDelay;
  // Group members must stay next to each other, as only the row just above is compared.
  // harekComboKick1 follows a row of group -1 and keeps 0.05, while harekComboKick2 follows group
  // 0 with group 0 and gets 0. The -1 test stops ungrouped neighbours such as harekJumpAttack and
  // harekSlide from counting as a chain, and the test against gHeroAttacks avoids reading before
  // the first row.
  if (r->attackGroup != -1 && r != gHeroAttacks && (r - 1)->attackGroup == r->attackGroup) delay = 0;
  o->ai->timerLength = delay;
  o->ai->timerStart = gWorldTime;
  // With no delay there is nothing to wait for, so the flag is raised at once. Comparing a float
  // exactly is sound here, since delay is either a table value or the literal 0.
  if (delay == 0) o->ai->timedFlag = 1;
}
void harekStateChanged(LEVEL_OBJECT* o, const CONTROL_STATE* s) { harekStartAttackTimer(o, s); }

// ---- rage ----
int32_t harekRequestRage() {
  LEVEL_OBJECT* o = gPlayerLevelObject;
  if (!o || !o->ai) return 0;
  AI_DATA* a = o->ai;
  const CONTROL_STATE* s = a->currentState;
  // A hero carrying something throws it first, and the rage request is still recorded afterwards.
  // In other states bit 4 of stateFlags refuses the request, except during harekHoldPunch and
  // harekThrow.
  if ((s == &harekHoldWalk || s == &harekHoldIdle) && a->holding) {
    controlStateSet(o, &harekThrow, CST_BLEND_01);
  } else if (s != &harekHoldPunch && s != &harekThrow && (o->stateFlags & (1u << 4))) {
    return 0;
  }
  // This only asks for rage. The flag stays up until harekRageStartEnter clears it and sets
  // rageActive, whereas the animation speed below changes immediately for the hero's shared state
  // definition.
  a->charFlags |= HF_RAGE_REQUEST;
  gHarekStateDef.animSpeed = gRageAnimSpeed;
  return 1;
}

void harekEndRage(int32_t keepClaws) {
  LEVEL_OBJECT* o = gPlayerLevelObject;
  // The global value and the camera are reset before the null test, so they are cleared even when
  // there is no hero object. With keepClaws set, the claws and the HUD model's animation are left
  // alone.
  gRage = 0;
  gameCamSetRageValue(0.0f);
  if (!o || !o->ai) return;
  o->ai->rageActive = 0;
  if (!keepClaws) {
    harekUnlockClaws(o, nullptr);
    hudPlayerModelSetAnim(0);
  }
}

// ---- callbacks ----
namespace {
// No null test: the callbacks below rely on being called for an object that has AI data.
AI_DATA* ai(LEVEL_OBJECT* o) { return o->ai; }
void playScript(LEVEL_OBJECT* o, const char* name) {
  // A script that cannot be found is skipped silently. The file and line passed on are those of
  // this helper, not of the callback that asked for the sound.
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(name)) sndemit_play_object_soundscript(o, s, 0.0f, __FILE__, __LINE__);
}
// Common to the standing stance and the crouched idle, so both drop the wall and stealth flags and
// any wall request, and both tell the camera.
void stanceEnter(LEVEL_OBJECT* o) {
  AI_DATA* a = ai(o);
  a->steerMode = 1;
  a->charFlags &= ~(HF_WALL | HF_STEALTH_IDLE);
  a->wallHugRequest &= ~1u;
  gameCamSetStanceFlag();
}
// True on the frame a button goes down: with held 0x6 and previous 0x2 the result bits are 0x4, so
// the button that was already down does not count. With several bits in m, one new press is
// enough.
bool newlyPressed(uint32_t m) { return ((gPad.held & ~gPad.previous) & m) != 0; }
// The jump attack's swing sounds: at 0.01, 0.6, 1.0, 1.4 and 1.7 s on the action layer's flag.
CS_ANIM_SOUND_EVENT sJumpAttackSounds[6] = {};
// The table is static because its address is handed to the sound code and must outlive this call.
// It is refilled each time with the script looked up afresh. The five times plus the zeroed
// closing entry fill its six places, so adding a time means enlarging the array and both loops'
// bounds.
const void* jumpAttackSounds() {
  SNDSCRIPT_INSTRUCTION* swing = sndscript_find("harek_attack_swing");
  const float times[5] = {0.01f, 0.6f, 1.0f, 1.4f, 1.7f};
  for (int i = 0; i < 5; ++i) sJumpAttackSounds[i] = {times[i], 4, swing};
  sJumpAttackSounds[5] = {0, 0, nullptr};
  return sJumpAttackSounds;
}
void fightJumpStep(LEVEL_OBJECT* o) {
  AI_DATA* a = ai(o);
  // Scaling by the frame time keeps the speed independent of the frame rate. With a frame time of
  // 0.02 and the stick at 100, k is about 0.079; at heading 0 all of it goes into frameMotion[2].
  // A stick pulled back gives a negative step.
  const float k = gFrameTime * float(gPad.leftProcY) * 0.03937008f;
  a->frameMotion[0] += std::sin(a->heading) * k;
  a->frameMotion[2] += std::cos(a->heading) * k;
}
}  // namespace

bool harekIsRelockable(LEVEL_OBJECT* hero, LEVEL_OBJECT* other) {
  // Without toggle locking, a lock button count of exactly 1 rules out a new lock. The null test
  // comes first, so callers may pass a struckObject that is not set.
  return other && (gLockIsToggle || gLockButtonCount != 1) && aiIsTargetableCharacter(other, hero);
}
// Both distance limits are inclusive. Callers fill unused sectors with -1, so a direction of -1
// has to be rejected explicitly or it would match an empty slot, as in the jump attack's 0, -1,
// -1.
bool harekIsInReach(LEVEL_OBJECT* o, LEVEL_OBJECT* other, int32_t s1, int32_t s2, int32_t s3, float minD, float maxD) {
  if (!other || !aiIsTargetableCharacter(other, o)) return false;
  const float d = suppApproxDistance(o, other);
  if (d < minD || d > maxD) return false;
  const int32_t dir = UniState_DirectionTo(o, other);
  return dir != -1 && (dir == s1 || dir == s2 || dir == s3);
}

int32_t harekFightStanceEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->charFlags &= ~HF_CLAWS_MAY;
  stanceEnter(o);
  return 1;
}
int32_t harekFightCrouchIdleEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Opposite of the standing stance, which clears this flag on entry: crouching permits the claws
  // from the start.
  ai(o)->charFlags |= HF_CLAWS_MAY;
  stanceEnter(o);
  return 1;
}
int32_t harekFightUnlockEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->charFlags |= HF_CLAWS_MAY;
  // Runs on entry and again on exit, so a target set in between is dropped as well.
  harekSetTarget(o, nullptr);
  return 1;
}
int32_t harekEnterAttackAutoTarget(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = ai(o);
  a->charFlags &= ~(HF_SENSES_HELD | HF_SENSES);
  const bool mirrored = (a->aiFlags & CS_AI_MIRROR) != 0;
  // The same three sectors, 0, 7 and 1, are passed either way; the mirror only exchanges the first
  // and last. The reach is 0 to 3.
  LEVEL_OBJECT* t = UniState_FindTargetInDirection(o, mirrored ? 1 : 0, 7, mirrored ? 0 : 1, 0.0f, 3.0f);
  if (!t) {
    // Nobody in reach: the time is zeroed, so an older heading source stops counting. A target of
    // type 3, 5 or 6 takes neither branch and leaves the earlier source and its time untouched.
    a->headingSourceTime = 0;
  } else if (t->typeId != 3 && t->typeId != 5 && t->typeId != 6) {
    harekSetHeadingSource(o, t, 5.0f);
  }
  return 1;
}
int32_t harekPunchEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  float v[3];
  controlStateAnimVelocity(o, v);
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Root motion is scaled by the speed at the moment of the punch. A speed of 2.625 gives 0.5,
  // speeds above 5.25 stay at 1, and a hero standing still gets the lower limit of 0.2 and so
  // still steps a little.
  ai(o)->rootScaleH = std::clamp(len * 0.1904762f, 0.2f, 1.0f);
  return harekEnterAttackAutoTarget(o, s);
}
int32_t harekKick2Enter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  pickupHeroActivate(1);
  return 0;
}
int32_t harekAttackEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  playScript(o, "harek_attack_swing");
  return 1;
}
int32_t harekAttackEnterGrunt(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // About one attack in five grunts. This takes the place of the swing sound and is not added to
  // it.
  if (ranrot_int(0, 1000) < 200) playScript(o, "harek_attack_grunt");
  return 1;
}
int32_t harekClearHidden(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->charFlags &= ~HF_HIDDEN;
  return 1;
}
int32_t harekFightMoveUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  const int32_t r = UniState_DirectionalUpdate(o, s, 8);
  const int32_t playing = UniState_CurrentDirection(o, s);
  // Directions 3 to 5 are the backward ones, so retreating raises the high block. The flag is not
  // lowered here when the direction changes.
  if (playing >= 3 && playing <= 5) ai(o)->charFlags |= HF_HIGH_BLOCK;
  return r;
}
int32_t harekJumpAttackEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // A kick press remembered from an earlier leap must not carry over into this one.
  ai(o)->leapFlags &= ~UNI_LEAP_KICK;
  ai(o)->steerMode = 2;
  snd_set_anim_sound_events(o, jumpAttackSounds());
  return 1;
}
int32_t harekJumpAttackUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The press lasts a single frame, so it is latched here and stays set for the rest of the leap.
  if (newlyPressed(BTN_KICK)) ai(o)->leapFlags |= UNI_LEAP_KICK;
  return 1;
}
int32_t harekFaceTarget(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = ai(o);
  // Serves as the exit of the jump attack and the entry of its landing. It undoes the steer mode 2
  // set on entry and fixes the heading on the target, or on the present heading if there is none.
  a->steerMode = 1;
  a->fixedHeading = a->target ? harekGetBearingTo(o, a->target) : a->heading;
  return 1;
}
int32_t harekFightJumpEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The first step is taken without a height test, because the hero is still on the ground on
  // entry and the update would refuse it.
  fightJumpStep(o);
  return 1;
}
int32_t harekFightJumpUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // The stick moves the hero only while he is at least 0.05 above the ground. The landing state
  // shares this update, so the drift ends on touchdown.
  if (UniState_HeightAboveGround(o) >= 0.05f) fightJumpStep(o);
  return 1;
}
int32_t harekRageStartEnter(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = ai(o);
  // The request is used up here, so that one request starts rage once. The HUD animation 6 set
  // below is put back to 0 by harekEndRage.
  a->charFlags &= ~HF_RAGE_REQUEST;
  a->rageActive = 1;
  hudPlayerModelSetAnim(6);
  harekExtendClaws(o, s);
  return 1;
}

// Bridges: none answers a state but the mirror lock.
const CONTROL_STATE* harekBridgeLockStruck(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // There is no test here: the rows that use this bridge check harekCondStruckEnemy first. A row
  // without that check could set a null target and still raise the lock bit.
  harekSetTarget(o, ai(o)->struckObject);
  ai(o)->lockFlags |= 1;
  return nullptr;
}
const CONTROL_STATE* harekBridgeLockStruckMirror(LEVEL_OBJECT* o, const CONTROL_STATE* t) {
  harekBridgeLockStruck(o, t);
  ai(o)->aiFlags ^= CS_AI_MIRROR;
  return nullptr;
}
const CONTROL_STATE* harekBridgeMirrorLock(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = ai(o);
  a->aiFlags ^= CS_AI_MIRROR;
  // Tested inside the bridge because the row in tKick has no struck-enemy condition. The mirror
  // has been toggled by then, so a miss also ends on the right side.
  if (!harekIsRelockable(o, a->struckObject)) return nullptr;
  harekSetTarget(o, a->struckObject);
  a->lockFlags |= 1;
  return &harekFightStance;
}
const CONTROL_STATE* harekBridgeFlipMirror(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  ai(o)->aiFlags ^= CS_AI_MIRROR;
  return nullptr;
}
const CONTROL_STATE* harekBridgeClearMirror(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  // Clears the bit where the other bridges toggle it, since the side step clips need a known side
  // whatever came before.
  ai(o)->aiFlags &= ~CS_AI_MIRROR;
  return nullptr;
}
const CONTROL_STATE* harekBridgeTargetHeadingSource(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = ai(o);
  // The source has to be read before it is cleared below. It is then removed, so the same object
  // does not serve as both target and heading source.
  harekSetTarget(o, a->headingSource);
  a->headingSource = nullptr;
  a->headingSourceTime = 0;
  return nullptr;
}

int32_t harekCondStruckEnemy(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  return harekIsRelockable(o, ai(o)->struckObject) ? 1 : 0;
}
int32_t harekCondClawsExtended(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) { return harekIsClawsExtended(o) ? 1 : 0; }
int32_t harekCondJumpAttack(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  // Needs the stick at 30 or more forward and a fresh press, so holding jump does not repeat the
  // attack.
  if (gPad.leftProcY < 30 || !newlyPressed(BTN_JUMP)) return 0;
  // With a target set, that target alone decides: if it is out of reach or not straight ahead, no
  // other character is tried. The search below is for a hero without a target.
  if (LEVEL_OBJECT* t = ai(o)->target) return harekIsInReach(o, t, 0, -1, -1, 0.0f, 3.0f) ? 1 : 0;
  return UniState_FindTargetInDirection(o, 0, -1, -1, 0.0f, 3.0f) != nullptr;
}

void harekClawDamage(LEVEL_OBJECT* hero, LEVEL_OBJECT* victim) {
  // Only while a claw swipe is raised.
  if (!hero || !hero->sceneObject || !(hero->sceneObject->eventWord & (0x10000 | 0x20000))) return;
  pickupApplyDamage(hero, nullptr, 20.0f, 5.0f);
  taskCharacterAttacked(hero, nullptr);
  // The shock goes to the hero, not the victim: clawing a victim with type bit 20 set and link bit
  // 0x100 clear electrocutes him.
  if (victim && !(victim->linkWord & 0x100) && (victim->typeFlags & (1u << 20))) lightningElectrocute(hero, 2.0f);
  const TEXT_TABLE& table = textGetTable(textGetLanguage());
  constexpr int32_t kClawDamageText = 251;
  // The index is compared with the table size before the entry is read, so a shorter text table or
  // an empty entry just shows no message.
  if (kClawDamageText < TEXT_UI_COUNT && table.ui[kClawDamageText])
    textAddMessage(table.ui[kClawDamageText], 2.0f, 1);
}

// The jump attack lands in a second state: the characters its blow has already struck keep the
// soldier fight's mark, so that the landing does not strike them again.
bool harekStateKeepsFightMarks(const CONTROL_STATE* newState) { return newState == &harekJumpAttackLand; }
