#pragma once
// What the control-state machine calls of the character Parts built on top of it (the move
// queue and combos, the hero, the soldiers' fight and the generic AI states) and
// of the level objects and effects.
#include <cstdint>

struct LEVEL_OBJECT;
struct CONTROL_STATE;
struct COMBO_NODE;
struct CONTROL_TRANSITION;

// The hero.
// The one hero state that keeps the soldier fight's marks on the characters.
bool harekStateKeepsFightMarks(const CONTROL_STATE* newState);
void harekClearStateAttack(LEVEL_OBJECT* hero);
void harekStateChanged(LEVEL_OBJECT* hero, const CONTROL_STATE* state);
LEVEL_OBJECT* harekFindNearestCharacter(LEVEL_OBJECT* hero, float reach, LEVEL_OBJECT* exclude);
// The soldiers and the generic AI.
void soldierFightStateChange(LEVEL_OBJECT* hero, const CONTROL_STATE* oldState, const CONTROL_STATE* newState);
int32_t soldierFightGetAttackId(LEVEL_OBJECT* attacker);
const CONTROL_STATE* stateAiGenericReturnState(LEVEL_OBJECT* character);
// Sets the character's return state to his default one (the state argument is not read).
int32_t stateAiSetDefaultReturn(LEVEL_OBJECT* character, const CONTROL_STATE* state);

// ---- what the shared routines and the universal states call of the character Parts ----
#include "core/xmath.h"
// Floor height: the floor walks (heightClipPointToFloor, clip_to_floor).
#include "ai/height.h"
// Head-look.
void headLookRelease(LEVEL_OBJECT* character);
// The game camera tells the hero's head-look each frame whether it holds its angles in close view.
void headLookSetCameraHold(LEVEL_OBJECT* hero, int32_t held);
// The hero: steering modes, the stick's heading relative to
// him (false when the stick rests), whether he refuses to be held, his special state's condition.
void harekSetSteerNone(LEVEL_OBJECT* hero);
void harekSetSteerFree(LEVEL_OBJECT* hero);
bool harekStickHeading(LEVEL_OBJECT* hero, float* heading);
bool harekRefusesHold(LEVEL_OBJECT* hero);
void harekUpdateReturnState(LEVEL_OBJECT* hero);
int32_t harekSpecialCondition(LEVEL_OBJECT* hero, const CONTROL_TRANSITION* transition);
extern const CONTROL_STATE harekSpecialState;
// The generic AI: the view cone's cosine, the states the universal states lead into, its two
// body conditions and its dead-body bookkeeping.
float stateAiGetViewCosine(LEVEL_OBJECT* character);
extern const CONTROL_STATE stateAiHeld;
extern const CONTROL_STATE stateAiCarriedA;
extern const CONTROL_STATE stateAiCarriedB;
extern const CONTROL_STATE stateAiBody;
extern const CONTROL_STATE stateAiTwitchEnd;
int32_t stateAiBodyConditionA(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
int32_t stateAiBodyConditionB(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
void stateAiBodyBookkeeping(LEVEL_OBJECT* character);
