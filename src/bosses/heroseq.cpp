// The hero's set-piece states call into the boss module that drives them: each module's own
// callback for the state and the module's states the hero grabs a boss or a target into.
#include "ai/controlstate.h"
#include "ai/harekseqneeds.h"
#include "bosses/VoidDroid.h"
#include "bosses/brontavex.h"
#include "bosses/drulmak.h"
#include "bosses/kelvamorr.h"
#include "bosses/ladyvessalinth.h"
#include "bosses/tolvoleader.h"
#include "bosses/vorsaad.h"
#include "core/platform/vyx/plat.h"

int32_t bossHeroStateCallback(int32_t module, int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state) {
  switch (module) {
    case HAREK_SEQ_VORSAAD: return vorsaadHeroStateCallback(step, hero, state);
    case HAREK_SEQ_DRULMAK: return drulmakHeroStateCallback(step, hero, state);
    case HAREK_SEQ_SQUAD_LEADER: return tolvoHeroStateCallback(step, hero, state);
    case HAREK_SEQ_BRONTAVEX: return brontavexHeroState(step, hero, state);
    case HAREK_SEQ_VOID_DROID: return voidDroidHeroState(step, hero, state);
    case HAREK_SEQ_VESSALINTH: return vessalinthHeroStateCallback(step, hero, state);
    case HAREK_SEQ_KELVAMORR: return kelvamorrHeroStateCallback(step, hero, state);
    // The set-piece and chase modules do their work in their own updates: the hero's states
    // only tell them, and nothing more is done for him here.
    case HAREK_SEQ_SET_PIECE:
    case HAREK_SEQ_DRULMAK_CHASE: return 1;
    default: break;
  }
  plat_debug_printf("hero set piece: no module %d (step %d of %s)\n", int(module), int(step),
                    state && state->name ? state->name : "no state");
  return 1;
}

const CONTROL_STATE* bossHeroGrabState(int32_t module, int32_t which) {
  switch (module) {
    case HAREK_SEQ_DRULMAK: return drulmakHeroGrabState(which);
    case HAREK_SEQ_VESSALINTH: return vessalinthHeroGrabState(which);
    case HAREK_SEQ_KELVAMORR: return kelvamorrHeroGrabState(which);
    // The other modules offer no state to grab into: the grab is not made.
    case HAREK_SEQ_VORSAAD:
    case HAREK_SEQ_SQUAD_LEADER:
    case HAREK_SEQ_BRONTAVEX:
    case HAREK_SEQ_SET_PIECE:
    case HAREK_SEQ_DRULMAK_CHASE:
    case HAREK_SEQ_VOID_DROID: return nullptr;
    default: break;
  }
  plat_debug_printf("hero set piece: no module %d to grab into (%d)\n", int(module), int(which));
  return nullptr;
}

// The character whose state the hero's set-piece state 9823 sets: no set piece names one (and the
// set-piece module offers no state to set it into), so there is none.
LEVEL_OBJECT* setPieceFixedCharacter() { return nullptr; }
