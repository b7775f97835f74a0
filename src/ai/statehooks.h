#pragma once
// What the control-state machine calls of the character Parts built on top of it (the move
// queue and combos, root motion, the hero, the soldiers' fight and the generic AI states) and
// of the level objects and effects.
#include <cstdint>

struct LEVEL_OBJECT;
struct CONTROL_STATE;
struct COMBO_NODE;

// Combos.
bool comboNodeWaitsForSignal(const COMBO_NODE* node);  // the node's flags bit 20
int32_t comboNodeMoveCount(const COMBO_NODE* node);    // its flags bits 0-4
void comboInputStep(LEVEL_OBJECT* character);
// Root motion and airborne handling.
void rootMotionTakeReference(LEVEL_OBJECT* character, const CONTROL_STATE* state);
void rootMotionBackgroundStep(LEVEL_OBJECT* character);
void rootMotionApplyFrame(LEVEL_OBJECT* character);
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
