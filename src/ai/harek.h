#pragma once
// The hero: his control-state definition and record, the per-frame pre-update (claws, senses,
// stealth, special view, invisibility, the death choice), his condition callbacks, his
// movement states, and the lock-on, steering and camera record.
#include <cstdint>

#include "ai/controlstate.h"
#include "ai/unistate.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;

// Logical pad buttons (masks of the pad's held word).
enum : uint32_t {
  BTN_ACTION = 0x1, BTN_PUNCH = 0x2, BTN_KICK = 0x4, BTN_JUMP = 0x8, BTN_CROUCH = 0x10, BTN_SENSES = 0x20,
  BTN_STEALTH = 0x40, BTN_LOCK = 0x80, BTN_CHANGE_TARGET = 0x100, BTN_UP = 0x200, BTN_DOWN = 0x400,
  BTN_LEFT = 0x800, BTN_RIGHT = 0x1000, BTN_CLAWS = 0x10000, BTN_EXTRA = 0x20000, BTN_FLICK_LEFT = 0x80000,
  BTN_FLICK_RIGHT = 0x100000, BTN_FLICK_FORWARD = 0x200000, BTN_FLICK_BACK = 0x400000,
};
// The hero's flag word.
enum : uint32_t {
  HF_FINISHER = 0x1, HF_CROUCH_IDLE = 0x2, HF_STRIKE_ABOVE = 0x4, HF_SENSES_HELD = 0x8, HF_SENSES = 0x10,
  HF_STEALTH = 0x20, HF_BIT6 = 0x40, HF_CLAWS_WANTED = 0x80, HF_CLAWS_OUT = 0x100, HF_CLAWS_LOCKED = 0x200,
  HF_CLAWS_MAY = 0x400, HF_CLAW_CHECK = 0x800, HF_RAGE_REQUEST = 0x1000, HF_HIGH_BLOCK = 0x2000,
  HF_LOW_BLOCK = 0x4000, HF_SPECIAL_FLOOR = 0x8000, HF_HIDDEN = 0x10000, HF_HEADING_LOCK = 0x20000,
  HF_CLIMBED_OFF = 0x40000, HF_TURN_ON_SPOT = 0x100000, HF_WALL = 0x200000, HF_WALL_SIDE = 0xC00000,
  HF_WALL_END = 0x1000000, HF_STEALTH_IDLE = 0x4000000,
};

// ---- the record and its tuning ----
extern CONTROL_STATE_DEF gHarekStateDef;
extern int32_t gHarekSpecialView, gHarekSpecialViewForced, gHarekWallMode, gHarekEventFlag, gHarekBossCameraMode;
extern uint32_t gHarekBossCameraValues[2];
extern float gSmoothMotionMaxVel, gSmoothMotionAccel, gSmoothMotionDecel;
extern float gRunSpeedThreshold, gWalkSpeedThreshold;
extern int32_t gSafeStrikesAlways;
extern int32_t gHarekAltLocomotion, gMidAirSteering;
extern float gSensesWarning;
// Lock-on tuning.
extern int32_t gLockButtonCount, gLockIsToggle, gForceFight, gAlwaysAutoLockClosest, gLockReleaseUnlocks, gRelockOnHit;
extern float gLockInitiateDistance, gLockCancelDistance, gLockInitiateHeight, gLockCancelHeight;
// The steering's smooth-turn switch and the two switches that together stop the steering's turn.
extern int32_t gHarekSmoothTurn, gHarekTurnHoldCamera, gHarekTurnHoldStates;

// Resets the module's globals to their defaults (a new level).
void harekResetModule();
// The source of the hero's random draws (0..32767); null restores the lagged-Fibonacci one.
void harekSetRandomSource(uint32_t (*fn)());

// Definition callbacks.
void harekInit(LEVEL_OBJECT* hero);
int32_t harekPreUpdate(LEVEL_OBJECT* hero);
void harekDestroy(LEVEL_OBJECT* hero);
void harekGrabEvent(LEVEL_OBJECT* hero, LEVEL_OBJECT* other, int32_t event);
int32_t harekCharacterGrabEvent(LEVEL_OBJECT* character, LEVEL_OBJECT* other, int32_t event);
void harekDeath(LEVEL_OBJECT* hero, LEVEL_OBJECT* killer);
// The hero falls to his death in a pit (his pit-death state).
void harekEnterPitDeath(LEVEL_OBJECT* hero);
void harekAttackWarning(LEVEL_OBJECT* hero, LEVEL_OBJECT* attacker, int32_t attackId, uint32_t height);

// Accessors.
LEVEL_OBJECT* harekGetTarget(LEVEL_OBJECT* hero);
void harekSetTarget(LEVEL_OBJECT* hero, LEVEL_OBJECT* target);
LEVEL_OBJECT* harekGetBossOpponent(LEVEL_OBJECT* hero);
void harekSetBossOpponent(LEVEL_OBJECT* hero, LEVEL_OBJECT* boss, int32_t cameraMode, uint32_t a, uint32_t b);
void harekClearBossOpponent();
LEVEL_OBJECT* harekGetHeadingSource(LEVEL_OBJECT* hero);
void harekSetHeadingSource(LEVEL_OBJECT* hero, LEVEL_OBJECT* source, float seconds);
void harekSetStruckObject(LEVEL_OBJECT* hero, LEVEL_OBJECT* object);
LEVEL_OBJECT* harekGetStruckObject(LEVEL_OBJECT* hero);
void harekOnObjectContact(LEVEL_OBJECT* hero, LEVEL_OBJECT* other);
bool harekIsOnSpecialFloor(LEVEL_OBJECT* hero);
void harekSetOnSpecialFloor(LEVEL_OBJECT* hero, bool on);
bool harekIsHidden(LEVEL_OBJECT* hero);
void harekSetHidden(LEVEL_OBJECT* hero, bool on);
bool harekIsHeadingLocked(LEVEL_OBJECT* hero);
bool harekIsHiddenOnSpecialFloor(LEVEL_OBJECT* hero);
void harekSetSpecialViewMode(LEVEL_OBJECT* hero, bool on);
bool harekIsInWallMode(LEVEL_OBJECT* hero);
bool harekClimbedOffTop(LEVEL_OBJECT* hero);
bool harekIsHiddenFrom(LEVEL_OBJECT* looker, bool nearOnly, bool breakCover);
void harekBlowCover();
void harekPlayNextQuip();
void harekAddSensesWarning(float amount);
void harekFailMissionAfter(float seconds);
bool harekGetStickDirection(LEVEL_OBJECT* hero, float* out);
bool harekGetStickTurn(LEVEL_OBJECT* hero, float* out);
bool harekIsClawsExtended(LEVEL_OBJECT* hero);
// The asserting claw moves: the claws must be unlocked and in the other position.
void harekExtendClawsAsserting(LEVEL_OBJECT* hero);
void harekRetractClawsAsserting(LEVEL_OBJECT* hero);
bool harekIsInFightMode(LEVEL_OBJECT* character, const CONTROL_STATE* state);
void harekSetEventFlag();
void harekClearEventFlagAndIdle();
void harekForceState(LEVEL_OBJECT* hero, const CONTROL_STATE* state);
void harekUpdateClawsAndSenses(LEVEL_OBJECT* hero);
void harekReadSenseButtons(LEVEL_OBJECT* hero);
void harekUpdateSpecialView(LEVEL_OBJECT* hero);
const CONTROL_STATE* harekChooseDeathState(LEVEL_OBJECT* hero);
// Told by a leap when it lands (the player, with the stick given).
void harekLeapLanded(LEVEL_OBJECT* hero);
// The countdown of harekFailMissionAfter, stepped once a frame.
void harekFailCountdownStep();
extern float gHarekFailCountdown;  // seconds left; below 0 while none runs

// ---- the lock-on, steering and camera record ----
struct HAREK_CAMERA_INPUT {
  float turnTime, steadyTime, movingTime, stillTime;
  float headingOffset, fixedHeadingDelta, stickSize;
  uint32_t cameraOwn[2];
  uint32_t flags;
};
bool harekHasClearLine(LEVEL_OBJECT* hero, LEVEL_OBJECT* other);
bool harekIsLockable(LEVEL_OBJECT* hero, LEVEL_OBJECT* candidate, float maxDistance);
void harekFindLockTarget(LEVEL_OBJECT* hero, LEVEL_OBJECT** out, LEVEL_OBJECT* exclude, float maxDistance);
void harekUpdateLockOn(LEVEL_OBJECT* hero);
void harekFindNearestCharacter(LEVEL_OBJECT* self, LEVEL_OBJECT** out, float maxDistance, bool excludeTarget);
void harekDropTargetAndCache();
void harekUpdateSteering(LEVEL_OBJECT* hero);
void harekGetTurnParameters(LEVEL_OBJECT* hero, float* gain, float* accel, float* decel);
void harekTurnTowards(LEVEL_OBJECT* hero, float* turnSpeed, float wantedHeading, float gain, float accel, float decel);
float harekGetBearingTo(LEVEL_OBJECT* hero, LEVEL_OBJECT* other);
void harekApplyNewLockPreset();
void harekApplyOldLockPreset();
void harekUpdateHeadingSourceAndFocus(LEVEL_OBJECT* hero);
void harekDrawTargetMarker();
struct AI_VISIBLE_NOTE;
int32_t harekDrawMarkerRecord(LEVEL_OBJECT* hero, AI_VISIBLE_NOTE* record, bool red);
extern AI_VISIBLE_NOTE gHarekMarker;
// What the last marker draw gave (colour bytes with the pulse, the spin), for the effects layer.
struct HAREK_MARKER_DRAW {
  uint8_t colour[4];
  float position[3];
  float angle;
  int32_t drawn;
};
extern HAREK_MARKER_DRAW gHarekLastMarker;
void harekBuildCameraControlInfo(HAREK_CAMERA_INPUT* out, LEVEL_OBJECT* hero, uint32_t cameraWord, bool nearClass);
void harekUpdateStillTime(LEVEL_OBJECT* hero);
float harekGetCameraDistanceClass(LEVEL_OBJECT* hero, bool nearClass);
void harekForceFightTarget(LEVEL_OBJECT* hero, LEVEL_OBJECT* attacker);

// ---- the movement states ----
extern const CONTROL_STATE harekIdle, harekIdleBranch, harekIdleFidgetA, harekIdleFidgetB, harekEventIdle,
    harekClawsOutA, harekClawsOutB, harekMove, harekMoveAlt, harekMoveB, harekMoveAltB, harekStop, harekStopAlt,
    harekTurnOnSpot, harekJump, harekJumpRiseB, harekJumpLandB, harekJumpRise, harekJumpLand, harekLongJump,
    harekLongJumpRise, harekLongJumpLand, harekLongJumpRoll, harekLongJumpRiseB, harekLongJumpLandB,
    harekLongJumpRollB, harekFall, harekRageOrFallBranch, harekCrouchDown, harekCrouchDownMoving, harekCrouch,
    harekCrouchWalkForward, harekCrouchWalkBack, harekCrouchStandUp, harekCrouchStandUpB, harekStealthEnter,
    harekStealthIdle, harekStealthWalk, harekStealthExit, harekSlide, harekRunningAction, harekRunningActionEnd,
    harekActivate, harekActivateEnd;
// The idle with its mirrorable bit, as the Parts that return the hero to standing name it.
extern const CONTROL_STATE& gPlayerDefaultState;
// The hero's blown-up state: the knock-down, whose enter marks him down (behaviour bit 16) until he
// gets up; the standard shockwave collide skips a hero in it.
extern const CONTROL_STATE& gPlayerBlownUpState;
// Every movement state (for tests and tools).
extern const CONTROL_STATE* const gHarekMovementStates[];
extern const int32_t gHarekMovementStateCount;
// The animation ids the hero's tables name (each once, ascending).
int32_t harekAnimationIds(uint32_t* out, int32_t capacity);

// States of the hero's other Parts that the movement states lead into.
extern const CONTROL_STATE harekRageStart, harekFightStance, harekPunch, harekKick, harekLeapBranch, harekWallStart,
    harekClimbOnFromAbove, harekClimbOnFromBelow, harekFinishChain1, harekCrouchKick,
    harekCrouchKickStart, harekFightCrouchIdle, harekVorsaadSeq11000, harekKnockedDown, harekCollapse, harekCollapseB;

// ---- wall hugging and climbing (harek_wall.cpp) ----
extern const CONTROL_STATE harekWallIdle, harekWallLeave, harekWallShuffleLeftStart, harekWallShuffleLeft,
    harekWallShuffleLeftStop, harekWallLeftEndArrive, harekWallLeftEnd, harekWallLeftEndLeave,
    harekWallShuffleRightStart, harekWallShuffleRight, harekWallShuffleRightStop, harekWallRightEndArrive,
    harekWallRightEnd, harekWallRightEndLeave, harekClimb, harekClimbLetGo;
extern const CONTROL_STATE* const gHarekWallStates[];
extern const int32_t gHarekWallStateCount;
// The wall-heading offset of the two sides (the game camera reads it too).
extern float gWallSideAngle;
struct NAVI_ZONE;
// The climb zone the action button found overlapping the hero this frame, with its room; the
// zone he climbs on.
extern NAVI_ZONE* gActionClimbZone;
extern struct ROOM* gActionClimbZoneRoom;
extern NAVI_ZONE* gHarekClimbZone;
extern int32_t gClimbTopAtFloor, gClimbBelowBottom, gClimbAnim;
extern float gClimbOnOffset[3], gClimbOnApplied[3];
// The only writer of the wall-mode bits: on, at a corner (a wall end), side 0 none, 1 left, 2 right.
void harekSetWallMode(LEVEL_OBJECT* hero, int32_t on, int32_t corner, int32_t side);
// The strike from a wall end keeps the wall's facing for the camera.
int32_t harekKeepWallFacing(LEVEL_OBJECT* hero);
void harekClimbPoint(const NAVI_ZONE* zone, xmathVector* out);
void harekSetClimbFacing(LEVEL_OBJECT* hero, const NAVI_ZONE* zone);
// The action button's search for a climb zone overlapping the hero (his room's first).
void harekFindActionClimbZone(LEVEL_OBJECT* hero);
// Forgets the zones and the hug (a new level).
void harekResetWallAndClimb();
// The player's step of a frame: the climbing flag, then the wall hug kept or tried.
void harekWallAndClimbStep(LEVEL_OBJECT* hero);

// The stealth strike; its animation is written when a strike is set up.
extern CONTROL_STATE harekStealthStrike;

// ---- the fight states, the attack table and rage ----
extern const CONTROL_STATE harekFightAttackBranch, harekFightMove, harekFightCrouchStandUp, harekDodgeBack,
    harekDodgeForward, harekDodgeLeft, harekDodgeRight, harekRollA, harekRollAStrike, harekRollAEnd, harekRollB,
    harekRollBStrike, harekRollBEnd, harekFightUnlock, harekFightClawsOut, harekBlockHigh, harekBlockLow,
    harekFightCrouch, harekFightCrouchBranch, harekFightCrouchAction, harekFightCrouchPunch, harekFightCrouchJump,
    harekFightCrouchRollLeft, harekFightCrouchRollRight, harekFightCrouchWalkForward, harekFightCrouchWalkBack,
    harekFightCrouchSideStep, harekFightCrouchSideStepFlipped, harekCrouchKickToCrouch, harekCrouchKickToStand,
    harekPunch2, harekKick2, harekComboSlash1, harekComboSlash2A, harekComboSlash2B, harekComboSlash3B,
    harekComboSlashKick2, harekComboSlashKick3, harekComboSlashKick4, harekComboPunch1, harekComboPunch2,
    harekComboPunch3, harekComboKick1, harekComboKick2, harekComboKick3, harekComboKick3B, harekJumpAttackBranch,
    harekJumpAttack, harekJumpAttackLand, harekFightJump, harekFightJumpLand;
// States of the grabs, holds and throws the fight leads into.
extern const CONTROL_STATE harekGrabBranch, harekGrabApproach, harekThrow, harekHoldWalk, harekHoldIdle,
    harekHoldPunch;

// ---- hits, knock-backs, grabs and throws ----
extern const CONTROL_STATE harekGrab, harekGrabMiss, harekGrabTake, harekHoldPunchEnd, harekThrowEnd, harekGetUpA,
    harekGetUpB, harekKnockBack, harekStunned, harekStunRecover, harekStruggle;
// The grab approach: the hero reaches for a candidate a struck soldier made himself, holds him and
// lets him fall.
extern const CONTROL_STATE harekGrabHold, harekGrabRelease, harekGrabApproachEnd;
void harekSetGrabCandidate(LEVEL_OBJECT* hero, LEVEL_OBJECT* candidate);
// ---- the set-piece states (harek_setpiece.cpp) ----
// Entered from outside: by the bosses and set pieces, by a boss's blow, from the jump attack and by
// scripts (gScriptedStates).
extern const CONTROL_STATE harekVorsaadSeq11001, harekVorsaadSeq11002, harekSquadLeaderSeq9910,
    harekSquadLeaderSeq9911, harekAttachedToObject, harekBrontavexSeq9802, harekBrontavexSeq9803,
    harekBrontavexSeq9804, harekBrontavexSeq9805, harekBrontavexSeq9806, harekVessalinthSeq8130,
    harekVessalinthSeq8150, harekVessalinthSeq8190, harekVessalinthSeq8200, harekVessalinthSeq8210,
    harekVessalinthSeq8211, harekVessalinthSeq8212, harekVessalinthSeq8213, harekVessalinthSeq8180,
    harekVessalinthSeq8170, harekVessalinthSeq8160, harekVessalinthSeq8140, harekVessalinthSeq8141,
    harekVessalinthSeq8142, harekKelvamorrSeq9810, harekKelvamorrSeq9812, harekKelvamorrSeq9813,
    harekKelvamorrSeq9814, harekKelvamorrSeq9815, harekKelvamorrSeq9816, harekKelvamorrSeq9816B,
    harekKelvamorrSeq15000, harekKelvamorrSeq15001, harekKelvamorrSeq15002, harekKelvamorrSeq15003,
    harekKelvamorrSeq15004, harekKelvamorrSeq15009, harekKelvamorrSeq15010, harekDroidSeq5519, harekDrulmakSeq9900,
    harekDrulmakSeq9901, harekDrulmakSeq9902, harekDrulmakSeq9904, harekDrulmakSeq9901B, harekDrulmakSeq9902B,
    harekDrulmakSeq9920, harekDrulmakSeq9921, harekDrulmakSeq9922, harekDrulmakSeq9923, harekDrulmakSeq9940,
    harekDrulmakSeq9941, harekDrulmakSeq9924, harekDrulmakSeq9924End, harekDrulmakGrabbedA, harekDrulmakGrabbedA2,
    harekDrulmakGrabbedA3, harekDrulmakGrabbedB, harekDrulmakGrabbedB2, harekDrulmakGrabbedB3,
    harekDrulmakChaseSeq8501, harekDrulmakChaseSeq8501B, harekSetPieceSeq9820, harekSetPieceSeq9821,
    harekSetPieceSeq9822, harekSetPieceSeq9823, harekSetPieceSeq9820B, harekSetPieceHit3030, harekThrownOff9830,
    harekThrownOff9831, harekThrownOff9832, harekScriptSeq9960, harekScriptSeq9961, harekScriptSeq9962,
    harekScriptLoop8220, harekScriptLoop8221, harekScriptSkippable10016, harekScriptLoop10024, harekScriptSeq10018,
    harekScriptSeq10060, harekScriptSeq10061, harekScriptSeq10062, harekScriptHold10042, harekScriptSeq10066,
    harekScriptSeq10031, harekDeathSequence11020;
// Seized by Kelvamorr's charge (9800) and held by his leap (9951).
extern const CONTROL_STATE harekKelvamorrSeq9800, harekKelvamorrSeq9951;
extern const CONTROL_STATE* const gHarekSetPieceStates[];
extern const int32_t gHarekSetPieceStateCount;
// The Vessalinth throw's lightning is on (arcs over the hero's body); the Drulmak finale's spike
// has started; the Kelvamorr tank test found the tank.
extern int32_t gHarekLightningOn, gHarekSpikeDone, gKelvamorrTankFound;
// The squad leader's carry: the hero into harekAttachedToObject, hurt by 13 % of his health.
void harekCarriedBySquadLeader(LEVEL_OBJECT* hero);
// Grabs the first strike target into the state of its own module (none: 0).
int32_t harekGrabStrikeTarget(LEVEL_OBJECT* hero, const CONTROL_STATE* state, const CONTROL_STATE* targetState);
// The electric arcs over the hero's body while the Vessalinth throw's lightning runs.
struct CAMERA;
void harekDrawSetPieceArcs(CAMERA* camera, LEVEL_OBJECT* hero);
extern const CONTROL_STATE* const gHarekHitStates[];
extern const int32_t gHarekHitStateCount;
// Which hand of the Drulmak boss struck (bit 3 or 5) and whether it struck from its variant blows.
extern uint32_t gDrulmakGrabSide;
extern int32_t gDrulmakGrabVariant;
// Knocks the hero into the stunned state the player shakes off with the stick: amount of stick
// travel in seconds; with enter clear only the values are stored for a later knock-back.
void heroStagger(float amount, float seconds, int32_t unused, int32_t enter);
void harekEnterStruggleState(LEVEL_OBJECT* hero);
bool harekIsCollapsed(LEVEL_OBJECT* hero, int32_t ignored);
// A soldier (or a character grabbable like one) in the sectors and distance band, or null.
LEVEL_OBJECT* harekFindSoldierInReach(LEVEL_OBJECT* hero, int32_t a, int32_t b, int32_t c, float minDistance,
                                      float maxDistance);
// Whether a punch or throw of the hold is under way in the state.
bool harekHoldBlowRunning(const CONTROL_STATE* state);
extern const CONTROL_STATE* const gHarekFightStates[];
extern const int32_t gHarekFightStateCount;
struct HERO_ATTACK {
  const CONTROL_STATE* state;  // null ends the table
  uint32_t attackFlags;        // bits 0, 2, 4 strength; 7 and 9 unblockable
  int32_t attackIndex;
  int32_t attackGroup;         // -1 none
  int32_t reactionIndex;
  float warnDelay;             // seconds from entering the attack to its warning
  int32_t repeatCount;         // kept by the soldiers' fight
};
extern const HERO_ATTACK gHeroAttacks[];
const HERO_ATTACK* harekFindAttackByState(const CONTROL_STATE* state);
const HERO_ATTACK* harekFindAttackByIndex(int32_t attackIndex);
// The hero's state-change hook: starts the attack's warning timer.
void harekStartAttackTimer(LEVEL_OBJECT* hero, const CONTROL_STATE* state);
// Asks for rage (the player update's meter): 0 refused. A held character is thrown first.
int32_t harekRequestRage();
bool harekIsRelockable(LEVEL_OBJECT* hero, LEVEL_OBJECT* other);
// The hero's claws struck a character that hurts claws touching it (the soldiers' hit callback).
void harekClawDamage(LEVEL_OBJECT* hero, LEVEL_OBJECT* victim);
bool harekIsInReach(LEVEL_OBJECT* hero, LEVEL_OBJECT* other, int32_t s1, int32_t s2, int32_t s3, float minDistance,
                    float maxDistance);

// The hero's callbacks, in the order of their entries in the program's callback table (after the
// universal states' and the blends').
#define HAREK_CALLBACKS(X)                   \
  X(Init, harekInit)                         \
  X(Pre, harekPreUpdate)                     \
  X(Destroy, harekDestroy)                   \
  X(Grab, harekGrabEvent)                    \
  X(Death, harekDeath)                       \
  X(Warning, harekAttackWarning)             \
  X(State, harekIdleEnter)                   \
  X(State, harekSetClawsMayExtend)           \
  X(State, harekEventIdleEnter)              \
  X(State, harekEventIdleExit)               \
  X(State, harekClawsOutEnter)               \
  X(State, harekClawsOutEnterB)              \
  X(State, harekClawsOutExit)                \
  X(State, harekMoveUpdate)                  \
  X(State, harekTurnOnSpotEnter)             \
  X(State, harekTurnOnSpotExit)              \
  X(State, harekJumpEnter)                   \
  X(State, harekLongJumpEnter)               \
  X(State, harekLaunchReference)             \
  X(State, harekLongJumpRollEnter)           \
  X(State, harekJumpExit)                    \
  X(State, harekFallEnter)                   \
  X(State, harekCrouchEnter)                 \
  X(State, harekCrouchExit)                  \
  X(State, harekCrouchUpdate)                \
  X(State, harekCrouchMoveUpdate)            \
  X(State, harekStealthWalkUpdate)           \
  X(State, harekCrouchWalkForwardEnter)      \
  X(State, harekCrouchWalkBackEnter)         \
  X(State, harekCrouchWalkExit)              \
  X(State, harekStealthIdleEnter)            \
  X(State, harekSlideEnter)                  \
  X(State, harekRunningBumpUpdate)           \
  X(State, harekEnterClearTarget)            \
  X(State, harekReturnTrue)                  \
  X(State, harekSetSteerNone)                \
  X(State, harekSetSteerFree)                \
  X(State, harekSetSteerFixedHeading)        \
  X(State, harekSetSteerMode3)               \
  X(State, harekExtendClaws)                 \
  X(State, harekRetractClaws)                \
  X(State, harekUnlockClaws)                 \
  X(State, harekAllowClaws)                  \
  X(Condition, harekCondHasTarget)           \
  X(Condition, harekCondNoTarget)            \
  X(Condition, harekCondTargetFlagged)       \
  X(Condition, harekCondRage)                \
  X(Condition, harekCondNotSpecialFloor)     \
  X(Condition, harekCondSignal)              \
  X(Condition, harekCondMirrored)            \
  X(Condition, harekCondNotMirrored)         \
  X(Condition, harekCondStealth)             \
  X(Condition, harekCondNotStealth)          \
  X(Condition, harekCondClawsWantedOut)      \
  X(Condition, harekCondClawsWantedIn)       \
  X(Condition, harekCondMovingFast)          \
  X(Condition, harekCondNotMovingFast)       \
  X(Condition, harekCondNotMoving)           \
  X(Condition, harekCondStickRight)          \
  X(Condition, harekCondStickLeft)           \
  X(Condition, harekCondStickAhead)          \
  X(Condition, harekCondStickNotAhead)       \
  X(Condition, harekCondDirClass4)           \
  X(Condition, harekCondDirClass345)         \
  X(Condition, harekCondDirClass017)         \
  X(Condition, harekCondDirClass123)         \
  X(Condition, harekCondDirClass567)         \
  X(Condition, harekCondLocomotionB)         \
  X(Condition, harekCondLocomotionA)         \
  X(Condition, harekCondEventFlag)           \
  X(Condition, harekCondStruggleDone)        \
  X(Condition, harekCondCrouchKick)          \
  X(Condition, harekCondCrouchForward)       \
  X(Condition, harekCondCrouchBackward)      \
  X(Condition, harekCondNotFlag1)            \
  X(Condition, harekCondStickForward)        \
  X(Condition, harekCondBlocked)             \
  X(Condition, harekCondWallHugStart)        \
  X(Condition, harekCondClimbFromAbove)      \
  X(Condition, harekCondClimbFromBelow)      \
  X(Condition, harekCondFinisherAvailable)   \
  X(Condition, strikeClearAutoFinish)        \
  X(Condition, harekCondStrikeVictim)        \
  X(Condition, harekCondStealthStrike)       \
  X(Condition, harekCondVorsaadLeap)         \
  X(Condition, harekCondShouldCollapse)      \
  X(Bridge, harekBridgeClearMirror)         \
  X(State, harekFightStanceEnter)            \
  X(State, harekFightCrouchIdleEnter)        \
  X(State, harekFightUnlockEnter)            \
  X(State, harekEnterAttackAutoTarget)       \
  X(State, harekPunchEnter)                  \
  X(State, harekKick2Enter)                  \
  X(State, harekAttackEnter)                 \
  X(State, harekAttackEnterGrunt)            \
  X(State, harekClearHidden)                 \
  X(State, harekFightMoveUpdate)             \
  X(State, harekJumpAttackEnter)             \
  X(State, harekJumpAttackUpdate)            \
  X(State, harekFaceTarget)                  \
  X(State, harekFightJumpEnter)              \
  X(State, harekFightJumpUpdate)             \
  X(State, harekRageStartEnter)              \
  X(Condition, harekCondStruckEnemy)         \
  X(Condition, harekCondClawsExtended)       \
  X(Condition, harekCondJumpAttack)          \
  X(Condition, harekCondVessalinthReady)     \
  X(Condition, harekCondAutoFinishTarget)    \
  X(Condition, strikeSetAutoFinish)          \
  X(Condition, harekCondTargetGrabbable)     \
  X(Bridge, harekBridgeLockStruck)           \
  X(Bridge, harekBridgeLockStruckMirror)     \
  X(Bridge, harekBridgeMirrorLock)           \
  X(Bridge, harekBridgeFlipMirror)           \
  X(Bridge, harekBridgeTargetHeadingSource)  \
  X(Bridge, harekBridgeVessalinth)           \
  X(Hit, harekHit)                           \
  X(State, harekKnockBackEnter)              \
  X(State, harekStunUpdate)                  \
  X(State, harekStunnedEnter)                \
  X(State, harekStunnedExit)                 \
  X(State, harekStunRecoverExit)             \
  X(State, harekStruggleEnter)               \
  X(State, harekStruggleUpdate)              \
  X(State, harekStruggleExit)                \
  X(State, harekKnockedDownEnter)            \
  X(State, harekGetUpExit)                   \
  X(State, harekCollapseEnter)               \
  X(State, harekGrabTakeEnter)               \
  X(State, harekHoldSteerUpdate)             \
  X(State, harekHoldPunchEnter)              \
  X(State, harekHoldPunchExit)               \
  X(State, harekThrowEnter)                  \
  X(State, harekThrowExit)                   \
  X(Condition, harekCondStruggleOver)        \
  X(Condition, harekCondGrabTarget)          \
  X(State, harekGrabApproachEnter)           \
  X(State, harekGrabApproachUpdate)          \
  X(State, harekGrabHoldEnter)               \
  X(Condition, harekCondGrabCandidateFlagged) \
  X(State, harekWallStepEnter)               \
  X(State, harekWallIdleEnter)               \
  X(State, harekWallShuffleLeftEnter)        \
  X(State, harekWallShuffleRightEnter)       \
  X(State, harekWallLeftEndEnter)            \
  X(State, harekWallRightEndEnter)           \
  X(State, harekWallExit)                    \
  X(State, harekWallLeaveExit)               \
  X(State, harekWallShuffleUpdate)           \
  X(State, harekWallEndUpdate)               \
  X(State, harekClimbOnEnter)                \
  X(State, harekClimbEnter)                  \
  X(State, harekClimbOnUpdate)               \
  X(State, harekClimbUpdate)                 \
  X(State, harekClimbExit)                   \
  X(State, harekClimbOnExit)                 \
  X(Condition, harekCondWallLost)            \
  X(Condition, harekCondWallLeftEnd)         \
  X(Condition, harekCondNotWallLeftEnd)      \
  X(Condition, harekCondWallRightEnd)        \
  X(Condition, harekCondNotWallRightEnd)     \
  X(Condition, harekCondStickUp) \
  X(State, harekSetPieceUpdate) \
  X(State, harekReleaseGrabBothWays) \
  X(State, harekClearFlag10) \
  X(State, harekSetFlag10) \
  X(State, harekClearFlag14) \
  X(State, harekBossReleaseExit) \
  X(State, harekBallisticUpdate) \
  X(State, harekEndMissionAsDeath) \
  X(State, harekAttachedUpdate) \
  X(State, harekVorsaadModuleEnter) \
  X(State, harekVorsaadModuleUpdate) \
  X(State, harekVorsaadModuleExit) \
  X(State, harekSquadLeaderModuleEnter) \
  X(State, harekBrontavexModuleEnter) \
  X(State, harekSetPieceModuleExit) \
  X(State, harekDrulmakModuleEnter) \
  X(State, harekDrulmakModuleUpdate) \
  X(State, harekDrulmakModuleExit) \
  X(State, harekDrulmakChaseModuleEnter) \
  X(State, harekVoidDroidModuleEnter) \
  X(State, harekVessalinthSeq8130Enter) \
  X(State, harekVessalinthSeq8150Enter) \
  X(State, harekVessalinthSeq8190Enter) \
  X(State, harekVessalinthSeq8190Exit) \
  X(State, harekVessalinthSeq8200Enter) \
  X(State, harekVessalinthSeq8210Enter) \
  X(State, harekVessalinthSeq8211Enter) \
  X(State, harekStunMeterUpdate) \
  X(State, harekVessalinthSeq8211Exit) \
  X(State, harekVessalinthSeq8212Enter) \
  X(State, harekVessalinthSeq8212Exit) \
  X(State, harekVessalinthSeq8213Enter) \
  X(State, harekVessalinthSeq8213Exit) \
  X(State, harekVessalinthSeqEndExit) \
  X(State, harekVessalinthSeq8160Enter) \
  X(State, harekVessalinthSeq8160Update) \
  X(State, harekVessalinthSeq8170Update) \
  X(State, harekVessalinthSeq8180Enter) \
  X(State, harekVessalinthSeq8180Update) \
  X(State, harekVessalinthSeq8141Enter) \
  X(State, harekVessalinthSeq8141Update) \
  X(State, harekVessalinthSeq8141Exit) \
  X(State, harekKelvamorrSeq15000Enter) \
  X(State, harekKelvamorrSeq15001Enter) \
  X(State, harekKelvamorrSeq15002Enter) \
  X(State, harekKelvamorrSeq15004Enter) \
  X(State, harekKelvamorrSeqExit) \
  X(State, harekKelvamorrSeq15009Enter) \
  X(State, harekKelvamorrSeq15009Exit) \
  X(State, harekKelvamorrSeq15010Enter) \
  X(State, harekRummageEffectEnter) \
  X(State, harekDrulmakGrabbedEnter) \
  X(State, harekDrulmakGrabbedUpdate) \
  X(State, harekDrulmakGrabbedExit) \
  X(State, harekDrulmakSeq9924Enter) \
  X(State, harekDrulmakSeq9924Update) \
  X(State, harekSetPieceSeq9820Enter) \
  X(State, harekSetPieceSeq9823Enter) \
  X(State, harekSetPieceSeq9823Exit) \
  X(State, harekSetPieceSeq9820BEnter) \
  X(State, harekScriptSeq9960Enter) \
  X(State, harekScriptSeq9961Enter) \
  X(State, harekScriptSeq9962Enter) \
  X(State, harekScriptSeq9962Exit) \
  X(State, harekScriptLoop8220Enter) \
  X(State, harekScriptLoopExit) \
  X(State, harekScriptLoop8221Enter) \
  X(State, harekScriptLoop8221Exit) \
  X(State, harekScriptHoldEnter) \
  X(State, harekRetractClawsEnter) \
  X(State, harekDeathSequenceUpdate) \
  X(Condition, harekCondNearlyLanded) \
  X(Condition, harekCondCarrierGone) \
  X(Condition, harekCondKelvamorrTankAhead) \
  X(Condition, harekCondDrulmakEscape)

enum HAREK_CALLBACK : uint16_t {
  HAREK_CB_FIRST_ = UNIBLEND_CB_END_ - 1,
#define HAREK_CB_ENUM(kind, fn) HAREK_CB_##fn,
  HAREK_CALLBACKS(HAREK_CB_ENUM)
#undef HAREK_CB_ENUM
  HAREK_CB_END_
};

#define HAREK_DECLARE_Init(fn)
#define HAREK_DECLARE_Pre(fn)
#define HAREK_DECLARE_Destroy(fn)
#define HAREK_DECLARE_Grab(fn)
#define HAREK_DECLARE_Death(fn)
#define HAREK_DECLARE_Warning(fn)
#define HAREK_DECLARE_Hit(fn) int32_t fn(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker, int16_t bone, uint32_t info);
#define HAREK_DECLARE_State(fn) int32_t fn(LEVEL_OBJECT* character, const CONTROL_STATE* state);
#define HAREK_DECLARE_Condition(fn) int32_t fn(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
#define HAREK_DECLARE_Bridge(fn) const CONTROL_STATE* fn(LEVEL_OBJECT* character, const CONTROL_STATE* target);
#define HAREK_DECLARE(kind, fn) HAREK_DECLARE_##kind(fn)
HAREK_CALLBACKS(HAREK_DECLARE)
#undef HAREK_DECLARE
// The hero's finishing strike on a disabled void droid from its front (1) or its back (0).
const CONTROL_STATE* harekVoidDroidFinisher(int32_t front);
// The two finishing states on a disabled void droid: the droid's module takes it into its own
// finisher and holds the hero at it.
extern const CONTROL_STATE harekVoidDroidFinisherFront, harekVoidDroidFinisherBack;
