#pragma once
// The soldiers' hand-to-hand fight: fighting styles (combos of moves grouped into style groups),
// the move choice, the melee damage, the hero's repeated-attack counters that let soldiers block,
// the strike-target scan, the fight states, and what a hit, a death or a bump does to a soldier.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"

struct LEVEL_OBJECT;

// ---- moves and styles ----
struct SOLDIER_MOVE {
  const CONTROL_STATE* state;  // the attack state of the move
  uint32_t word;               // 0 in every record
  SNDSCRIPT_INSTRUCTION* voice;  // the effort sound (our own content; null: silent)
  int16_t strength;
  int16_t half;                // -1 in every record
  uint32_t kind;               // 1 for moves 11 and 12
  float reach;                 // distance at which the move is attempted
};
constexpr int32_t SOLDIER_MOVES = 21;
extern const SOLDIER_MOVE gSoldierMoves[SOLDIER_MOVES];

struct SOLDIER_STYLE {
  const int32_t* moves;   // indices into gSoldierMoves, ended by -1; null ends a style list
  int16_t group;
  uint8_t nextGroup;      // the group taken when the hit allowance runs out
  uint32_t unused;
  uint32_t blockMask;     // hero attacks whose flags share a bit always get a reaction
  int8_t hitAllowance;
  int32_t answeredAttack; // hero attack index answered with a reaction in missions 1 and 2 (-1 none)
};
constexpr int32_t SOLDIER_STYLE_SETS = 6;
// By styleSet: the null-ended style list of each set.
extern const SOLDIER_STYLE* const gSoldierStyleSets[SOLDIER_STYLE_SETS];
// Times in a row the same hero attack (by its index word) may be used before soldiers block it.
extern const int32_t gSoldierAttackLimits[12];

// The fight fields of a character beside his AI block.
struct SOLDIER_FIGHT {
  int8_t styleIndex = -1;  // index of the current style in the set, -1 none
  int8_t moveIndex = 0;    // position in the combo's move list
  int8_t hitsLeft = 0;
  int8_t grabHits = 0;     // hits taken while held
  LEVEL_OBJECT* foe = nullptr;
  float chokeTime = 0.0f;
  bool droppedWeapon = false;
};
SOLDIER_FIGHT* soldierFightData(LEVEL_OBJECT* character);
void soldierFightForget(LEVEL_OBJECT* character);

// The source of the fight's 15-bit draws (null: the runtime generator).
using SoldierFightRandomFn = uint32_t (*)();
void soldierFightSetRandomSource(SoldierFightRandomFn fn);

void soldierFightPickStyle(LEVEL_OBJECT* character, int32_t setState);
const SOLDIER_MOVE* soldierFightCurrentMove(LEVEL_OBJECT* character);
const SOLDIER_STYLE* soldierFightGetStyles(LEVEL_OBJECT* character);
const SOLDIER_STYLE* soldierFightCurrentStyle(LEVEL_OBJECT* character);
int32_t soldierFightGetAttackLimit(LEVEL_OBJECT* character, const HERO_ATTACK* attack);
bool soldierFightTargetInReach(LEVEL_OBJECT* character);
// The out record of a melee hit: the zone bits and the reaction state.
struct SOLDIER_HIT_RECORD {
  int32_t zone = 0;
  const CONTROL_STATE* reaction = nullptr;
};
// With a reaction (or return) state given, the victim reacts in it and comes back to the other;
// an attacker whose blows knock down puts the victim into the knock-down instead.
float soldierFightDealMeleeDamage(LEVEL_OBJECT* attacker, LEVEL_OBJECT* victim, int32_t zone, float scale,
                                  SOLDIER_HIT_RECORD* out, const CONTROL_STATE* reaction = nullptr,
                                  const CONTROL_STATE* returnState = nullptr);
void soldierFightCountRepeat(LEVEL_OBJECT* hero, const CONTROL_STATE* previous, const CONTROL_STATE* next);
void soldierFightResetRepeats();
int32_t soldierFightRepeatCount(const HERO_ATTACK* attack);
int32_t soldierFightCannotCounter(LEVEL_OBJECT* soldier, const HERO_ATTACK* attack);
void soldierFightScanStrikeTargets();
LEVEL_OBJECT* soldierFightGetStrikeTarget(int32_t frontOnly);
extern LEVEL_OBJECT* gStrikeTargetFrontObject;
extern LEVEL_OBJECT* gStrikeTargetPosSideObject;
extern LEVEL_OBJECT* gStrikeTargetNegSideObject;
bool soldierFightIsBlockedAhead(LEVEL_OBJECT* character, float distance, float height, int32_t withObjects);
LEVEL_OBJECT* soldierFightCrowdingFighter(LEVEL_OBJECT* character);
bool soldierFightIsInFightState(const LEVEL_OBJECT* character);
float soldierFightGetWeaponRange(LEVEL_OBJECT* character, int32_t key);
// The check of the compiled style sets: every style has a move list and every group a style the
// sets' switches name. Appends one line per fault and answers their count.
int32_t soldierFightCheckStyles(char* text, size_t size);

// ---- hits, reactions and death ----
int32_t soldierFightBlocksHit(const HERO_ATTACK* attack, LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker,
                              int32_t strikeFlags);
void stateAiPlayHitReaction(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker, const HERO_ATTACK* attack,
                            int32_t withEffect);
const CONTROL_STATE* soldierFightPickReaction(int32_t reactionIndex);
void stateAiChooseHitReaction(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker);
void stateAiKnockDown(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker);
void aiBumpCharacters(LEVEL_OBJECT* a, LEVEL_OBJECT* b);
void aiSetCharacterDead(LEVEL_OBJECT* character);
// The character's hit grunt.
void soldierFightPlayHitSound(LEVEL_OBJECT* character);
// A character's death drops what he carries and tells the mission.
void aiDropOnDeath(LEVEL_OBJECT* character);
void aiReviveCharacter(LEVEL_OBJECT* character);
// Counters kept mission-wide.
extern uint16_t gSoldierHitCount, gSoldierBumpCount, gKillCount;
extern float gLastKillTime;
void soldierFightResetCounters();

// The fight states.
extern const CONTROL_STATE fightState01, fightState02, fightState03, fightState04, fightState05, fightState06,
    fightState07, fightState08, fightState09, fightState10, fightState11, fightState12, fightState13, fightState14,
    fightState15, fightState16, fightState17, soldierStance, soldierReturnBranch, fightState20, fightState21,
    fightState22, fightState23, fightState24, fightState25, fightState26, fightState27, fightState28, fightState29,
    fightState30, fightState31, fightState32, fightState33, fightState34, fightState35, fightState36, fightState37,
    fightState38, fightState39, fightState40, fightState41, fightState42, fightState43, fightState44, fightState45,
    fightState46, fightState47, fightState48, fightState49, fightState50, fightState51, fightState52, fightState53,
    fightState54, fightState55, fightState56;
// Held, thrown and choked: the hold of the hero (58 taken, 57 held), a hold by anyone else (59),
// the punch (64, 63) and the throw (62, 61) that end the hero's hold, the wait after them (60),
// the two steps away (65, 66), the kills in a holder's arms (67, 68) and the carried poses (69-72).
extern const CONTROL_STATE fightState57, fightState58, fightState59, fightState60, fightState61, fightState62,
    fightState63, fightState64, fightState65, fightState66, fightState67, fightState68, fightState69, fightState70,
    fightState71, fightState72;
extern const CONTROL_STATE* const gSoldierHeldStates[];
extern const int32_t gSoldierHeldStateCount;
extern const CONTROL_STATE* const gSoldierFightStates[];
extern const int32_t gSoldierFightStateCount;

// ---- the callbacks of the fight states ----
#define SOLDIERFIGHT_CALLBACKS(X)                  \
  X(Condition, soldierFightAlwaysTrue)             \
  X(State, soldierFightKilledByStrike)             \
  X(State, stateAiHeldUpdate)                      \
  X(Condition, soldierFightBlockedAhead)           \
  X(Condition, soldierFightNotBlockedAhead)        \
  X(Condition, soldierFightCannotStepBack)         \
  X(Condition, soldierFightCrowded)                \
  X(Condition, soldierFightCrowdedOnNegSide)       \
  X(Condition, soldierFightHeightDiffers)          \
  X(Condition, soldierFightSameHeight)             \
  X(Condition, soldierFightIsMultiStrikeTarget)    \
  X(Condition, soldierFightNotMultiStrikeTarget)   \
  X(Condition, soldierFightIsSideStrikeTarget)     \
  X(Condition, soldierFightIsTimid)                \
  X(Condition, soldierFightMoveInReach)            \
  X(Condition, soldierFightTargetBeyond7)          \
  X(Condition, soldierFightTargetFar)              \
  X(Condition, soldierFightTargetInLungeRange)     \
  X(Condition, soldierFightTargetInReach)          \
  X(Condition, soldierFightToggleRoomMark)         \
  X(Condition, stateAiHeroInFront)                 \
  X(Condition, stateAiTargetInSightLine)           \
  X(Condition, soldierFightCatchingFire)           \
  X(Condition, soldierFightPathToLastSighting)     \
  X(State, soldierFightCheckStepBack)              \
  X(State, soldierFightCheckStepForward)           \
  X(State, soldierFightDrift)                      \
  X(State, soldierFightEngage)                     \
  X(State, soldierFightEnterHuntFoe)               \
  X(State, soldierFightEnterTargetFoe)             \
  X(State, soldierFightFaceFoe)                    \
  X(State, soldierFightFaceFoeDrift)               \
  X(State, soldierFightGruntEvents)                \
  X(State, soldierFightNarrowRadius)               \
  X(State, soldierFightRestoreRadius)              \
  X(State, soldierFightSetBehaviour7)              \
  X(State, stateAiSeeingStars)                     \
  X(State, stateAiOfferFinisher)                   \
  X(State, stateAiTrueG)                           \
  X(Bridge, soldierFightNextComboMove)             \
  X(Bridge, soldierFightChooseMove)                \
  SOLDIERFIGHT_HELD_CALLBACKS(X)

// The held, thrown and choked states' callbacks.
#define SOLDIERFIGHT_HELD_CALLBACKS(X)             \
  X(Condition, soldierFightHeldByTheHero)          \
  X(Condition, soldierFightHeldAsSoldier)          \
  X(Condition, soldierFightFightsAsSoldier)        \
  X(Condition, soldierFightHoldEnded)              \
  X(Condition, soldierFightHeroFarAbove)           \
  X(Condition, soldierFightIsKelvamorr)            \
  X(Condition, stateAiRoomHidden)                  \
  X(Condition, stateAiIsAlive)                     \
  X(State, soldierFightLeaveFloor)                 \
  X(State, soldierFightHeldByHero)                 \
  X(State, soldierFightLandOnGrabberFloor)         \
  X(State, soldierFightStartThrown)                \
  X(State, soldierFightVoiceA)                     \
  X(State, soldierFightVoiceB)                     \
  X(State, soldierFightUniversalCue)               \
  X(State, soldierFightHitHero)                    \
  X(State, soldierFightChoked)                     \
  X(State, soldierFightEndThrown)                  \
  X(State, soldierFightRecoverHealth)              \
  X(State, soldierFightZeroHealth)                 \
  X(State, soldierFightFollowGrabber)              \
  X(State, stateAiFollowHolderBone)                \
  X(State, stateAiCarriedFallBack)                 \
  X(State, stateAiTrueH)

enum SOLDIERFIGHT_CALLBACK : uint16_t {
  SOLDIERFIGHT_CB_FIRST_ = STATEAI_CB_END_ - 1,  // the entries follow the generic AI's
#define SOLDIERFIGHT_CB_ENUM(kind, fn) C_##fn,
  SOLDIERFIGHT_CALLBACKS(SOLDIERFIGHT_CB_ENUM)
#undef SOLDIERFIGHT_CB_ENUM
  SOLDIERFIGHT_CB_END_
};
#define SOLDIERFIGHT_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
SOLDIERFIGHT_CALLBACKS(SOLDIERFIGHT_DECLARE)
#undef SOLDIERFIGHT_DECLARE
