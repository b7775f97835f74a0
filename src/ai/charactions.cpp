// The character-action table and its start.
#include "ai/charactions.h"

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "bosses/drulmak.h"
#include "bosses/miscboss.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"

// By character type, then the type's action numbers. The battle creature's soldier grabs break
// off whatever it does (its fight states cannot otherwise be left); the chase creature's actions
// wait for the one running to end.
const CHARACTER_ACTION gCharacterActions[] = {
    {DRULMAK_TYPE, 0, "grab soldier", &drulmakGrabSoldierA, 1},
    {DRULMAK_TYPE, 1, "grab soldier near the hero", &drulmakGrabSoldierB, 1},
    {DRULMAK_TYPE, 2, "grab soldier and shake", &drulmakGrabSoldierC, 1},
    {DRULMAK_TYPE, 3, "grab soldier and throw", &drulmakGrabSoldierD, 1},
    {DRULMAK_CHASE_TYPE, 0, "roar", &drulmakChaseRoarState, 0},
    {DRULMAK_CHASE_TYPE, 1, "grab hero", &drulmakChaseGrabHero, 0},
    {DRULMAK_CHASE_TYPE, 2, "grab soldier", &drulmakChaseGrabSoldier, 0},
};
const int32_t gCharacterActionCount = int32_t(sizeof gCharacterActions / sizeof gCharacterActions[0]);

const CHARACTER_ACTION* characterActionFind(int32_t characterType, int32_t action) {
  for (const CHARACTER_ACTION& row : gCharacterActions)
    if (row.characterType == characterType && row.action == action) return &row;
  return nullptr;
}

int32_t characterActionStart(LEVEL_OBJECT* c, int32_t action) {
  if (!c || !c->ai || !c->ai->stateDef || c->health <= 0) return CHAR_ACTION_NOT_ABLE;
  const int32_t type = miscbossTypeOf(c);
  const CHARACTER_ACTION* row = characterActionFind(type, action);
  if (!row || !row->state) {
    plat_debug_printf("**** WARNING: no action %d for character type %d ****\n", int(action), int(type));
    return CHAR_ACTION_UNKNOWN;
  }
  const CONTROL_STATE* now = c->ai->currentState;
  if (now == row->state) return CHAR_ACTION_STARTED;
  if (now && (now->stateFlags & 1u) && !row->mayInterrupt) return CHAR_ACTION_WAITING;
  controlStateSet(c, row->state, CST_BLEND_01);
  return CHAR_ACTION_STARTED;
}
