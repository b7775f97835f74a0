#pragma once
// The hero's one-blow kills: the paired strike animations and the rows that choose them, the
// victim search, the strike from above, the strike states of the hero and of his victim, the
// kill count and the rewards.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "ai/soldierFight.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;

// How far a victim may stand from the placement that lines his animation up with the hero's.
struct STRIKE_POSE_LIMITS {
  float maxYawA, maxYawB;  // largest folded angle differences (radians)
  float maxHeight;         // largest height difference
  float maxDistance;       // largest distance
  uint32_t poseFlags;      // bit 0: any distance when the signed distance is negative
};
// One paired animation of a strike.
struct STRIKE_CANDIDATE {
  int32_t reactionKind;  // the victim reaction the row answers
  uint32_t heroAnim, victimAnim;
  float speed;           // background speed of both
  const STRIKE_POSE_LIMITS* poseLimits;
  const char* soundScript;  // played on the hero when the strike starts; null none
  uint32_t options;  // bit 0 camera zone hold; 1-4 pose parameter; 5-7 highest alert level; 8 path test
};
constexpr int32_t STRIKE_STEALTH_ROWS = 11, STRIKE_DOUBLE_ROWS = 2, STRIKE_TRIPLE_ROWS = 1;
extern const STRIKE_CANDIDATE gStealthStrikes[STRIKE_STEALTH_ROWS];
extern const STRIKE_CANDIDATE gDoubleStrikes[STRIKE_DOUBLE_ROWS];
extern const STRIKE_CANDIDATE gTripleStrikes[STRIKE_TRIPLE_ROWS];
// The reaction kind of the strike from above; no character may be given it.
constexpr int32_t STRIKE_KIND_FROM_ABOVE = 4;

extern const STRIKE_CANDIDATE* gCurrentStrikeCandidate;  // the row of the strike being set up
extern uint32_t gStrikeGrabPose;  // the pose parameter handed to the grab while a strike grabs its victim
extern int32_t gStatStrikeKills;  // mission statistic: strikes made

// The strike states. Their animations are written when a strike is set up, so the four paired
// states are not constant.
extern CONTROL_STATE harekStealthStrike, strikeVictimReaction, harekDoubleStrike, strikeVictimDoubleReaction;
extern const CONTROL_STATE strikeVictimWait;
extern const CONTROL_STATE* const gStrikeStates[];
extern const int32_t gStrikeStateCount;

bool strikeIsCandidate(LEVEL_OBJECT* character);
bool strikeEngagedOk(LEVEL_OBJECT* character);
bool strikeCanStrikeFromAbove(LEVEL_OBJECT* victim);
bool strikePathClear(const STRIKE_CANDIDATE* row, LEVEL_OBJECT* victim);
float strikeFoldAngle(float x);
// The victim's reaction kind for the table of the kind (0 stealth, 1 double, 2 triple).
int32_t strikeVictimReactionKind(LEVEL_OBJECT* victim, int32_t kind);
// The first row of the kind's table that fits the victim, or null; out gets the last row tested
// and matrix the placement the victim would need.
const STRIKE_CANDIDATE* strikeSelect(LEVEL_OBJECT* victim, int32_t kind, xmathMatrix* matrix,
                                     const STRIKE_CANDIDATE** out);
LEVEL_OBJECT* strikeChooseVictim(int32_t kind);
void Strikes_SetupStealthStrike(const STRIKE_CANDIDATE* row, int32_t kind);
int32_t strikeSelectAndSetup(LEVEL_OBJECT* victim, int32_t kind);
LEVEL_OBJECT* strikesFindVictim(LEVEL_OBJECT* hero);
bool harekInStrikeReadyState(LEVEL_OBJECT* character);
void strikeCountKill(LEVEL_OBJECT* victim);
int32_t strikeRewardId(LEVEL_OBJECT* character);
// Dog tags round the character (count of them, radius apart from its middle) and the reward
// pickup of its type; every one is marked as a reward (level-object behaviourFlags bit 26).
void strikeDropRewards(LEVEL_OBJECT* character, float radius, int32_t count);
int32_t strikesCountRewardPickups();
constexpr int32_t STRIKE_DOG_TAG_MODEL = 36, STRIKE_REWARD_MODEL = 37;
// The most dog tags one drop makes: a type's reward value comes from mission data.
constexpr int32_t STRIKE_MAX_DOG_TAGS = 16;
// The fourth of the save record's four front-end flags (the last of the unlock flags, set when the
// last mission is completed or by the title screen's unlock code): while it is set the strikes
// drop no dog tags.
extern uint8_t& gCheatFlag4;
constexpr uint32_t STRIKE_REWARD_MARK = 1u << 26;

// ---- finishing moves ----
// One victim of a finishing move: his animation (-1 none), the word of the saved strike-target
// record that holds him (0 front, 1 the negative side, 3 the positive side), and whether he ends
// twitching when he lives through it.
struct STRIKE_MOVE_VICTIM {
  uint32_t anim;
  int16_t slot, twitch;
};
struct STRIKE_MOVE {
  uint32_t heroAnim;  // -1 none
  const char* soundScript;
  STRIKE_MOVE_VICTIM victims[3];
  float shakeDelay;   // seconds from the start to the camera shake
  int16_t titleText, lineText;  // the points banner's texts, -1 no banner
  uint32_t points;    // per level of the move
};
constexpr int32_t STRIKE_MOVE_RECORDS = 7;
// One table of 7 moves for each number of chain steps taken (0-3): records 0-2 take one victim,
// 3 the front and the positive side, 4 the front and the negative side, 5 both sides, 6 all three.
extern const STRIKE_MOVE* const gStrikeMoves[4];
// The strike-target record as a finishing chain saved it when it started.
struct STRIKE_TARGETS_SAVED {
  LEVEL_OBJECT* targets[4];  // 0 front, 1 negative side, 2 unused, 3 positive side
  int32_t count, steps, autoFinish, last;
};
extern const STRIKE_MOVE* gCurrentStrike;  // the finishing move being played, null otherwise
extern STRIKE_TARGETS_SAVED gStrikeTargetsSaved;
extern int32_t gFinishSteps;   // chain steps taken (0-3)
extern int32_t gAutoFinish;    // the chain was started on a finishable character
extern float gStrikeShakeTimer;
extern float gStrikeDamagePerStep;
extern int32_t gStatDoubleFinishers, gStatTripleFinishers, gStatDoublePoints, gStatTriplePoints, gLastFinisherPoints;
// The finishing states; the moves' animations are written into them when a move is chosen.
extern CONTROL_STATE harekFinisher, strikeVictimFinisherReaction, harekMultiFinisher, strikeVictimMulti1,
    strikeVictimMulti2, strikeVictimMulti3;
extern const CONTROL_STATE harekFinishChain2, harekFinishChain3, harekFinishChain4, harekFinishChainEnd,
    harekLeapStart, harekLeapFlight, harekLeapLand;
extern const CONTROL_STATE* const gFinishStates[];
extern const int32_t gFinishStateCount;
// Damages a multi-move victim by the chain's level; true when it kills him.
bool strikeDamageVictim(LEVEL_OBJECT* victim);
// Chooses the move for the live strike targets (none unless safe strikes are on).
const STRIKE_MOVE* strikeChooseMultiFinisher();
// Resets the finishing moves' module state (mission start).
void strikesResetFinishers();

#ifndef STATEAI_DECLARE_HeroQuery
#define STATEAI_DECLARE_HeroQuery(fn) const CONTROL_STATE* fn(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
#endif
#define STRIKE_FINISH_CALLBACKS(X)           \
  X(Condition, strikeCondAutoFinish)         \
  X(Condition, strikeCondChooseFinisher)     \
  X(Condition, harekCondStrikeLevel1)        \
  X(Condition, harekCondStrikeLevel2)        \
  X(Condition, harekCondStrikeLevel3)        \
  X(Condition, harekCondFinishTargetDown)    \
  X(Condition, harekCondStrikeTargetIsType19) \
  X(Condition, strikeCondVictimFlag9)        \
  X(Condition, strikeVictimRelease)          \
  X(State, harekFinishChainStartEnter)       \
  X(State, harekFinishChainStepEnter)        \
  X(State, harekFinishChainEndEnter)         \
  X(State, strikeFinisherEnter)              \
  X(State, strikeFinisherExit)               \
  X(State, strikeVictimFinisherEnter)        \
  X(State, strikeVictimMultiEnter)           \
  X(State, strikeVictimMultiUpdate)          \
  X(State, strikeVictimMultiExit)            \
  X(State, strikeMultiFinisherEnter)         \
  X(State, strikeMultiFinisherExit)          \
  X(State, harekLeapStartEnter)              \
  X(State, harekLeapLandEnter)               \
  X(State, harekLeapLandExit)                \
  X(State, harekResetRootScale)              \
  X(HeroQuery, harekMultiFinisherQuery)

// The strike states' callbacks (they follow the soldiers' fight's in the callback table).
#define STRIKES_CALLBACKS(X)              \
  X(State, strikeStealthEnter)            \
  X(State, strikeStealthExit)             \
  X(State, strikeVictimReactionEnter)     \
  X(State, strikeVictimWaitUpdate)        \
  X(Condition, strikeCondFromAbove)       \
  X(Condition, strikesHeroInStrike)       \
  X(State, strikeVictimReactionExit)      \
  X(State, strikeDoubleEnter)             \
  X(State, strikeStealthUpdate)           \
  X(State, strikeDoubleUpdate)            \
  X(State, strikeDoubleExit)              \
  X(State, strikeVictimDoubleEnter)       \
  X(Condition, strikeCondFindDouble)      \
  X(Condition, strikeCondFindTriple)      \
  STRIKE_FINISH_CALLBACKS(X)

enum STRIKES_CALLBACK : uint16_t {
  STRIKES_CB_FIRST_ = SOLDIERFIGHT_CB_END_ - 1,
#define STRIKES_CB_ENUM(kind, fn) C_##fn,
  STRIKES_CALLBACKS(STRIKES_CB_ENUM)
#undef STRIKES_CB_ENUM
  STRIKES_CB_END_
};
#define STRIKES_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
STRIKES_CALLBACKS(STRIKES_DECLARE)
#undef STRIKES_DECLARE
// The seventh stealth row's effect objects alive (at most one).
int32_t strikesEffectObjectCount();
// A beaten boss drops its dog tags at the height above it, the count its character type gives.
void strikesDropDogTags(LEVEL_OBJECT* boss, float height, int32_t count);
