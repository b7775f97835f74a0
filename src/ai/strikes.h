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

// The strike states' callbacks (they follow the soldiers' fight's in the callback table).
#define STRIKES_CALLBACKS(X)              \
  X(State, strikeStealthEnter)            \
  X(State, strikeStealthExit)             \
  X(State, strikeVictimReactionEnter)     \
  X(State, strikeVictimWaitUpdate)        \
  X(Condition, strikeCondFromAbove)       \
  X(Condition, strikesHeroInStrike)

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
