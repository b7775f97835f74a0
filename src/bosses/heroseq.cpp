// The hero's set-piece states call into the boss module that drives them: each module's own
// callback for the state and the module's states the hero grabs a boss or a target into.
#include "ai/controlstate.h"
#include "ai/harekneeds.h"
#include "ai/harekseqneeds.h"
#include "bosses/VoidDroid.h"
#include "bosses/brontavex.h"
#include "bosses/drulmak.h"
#include "bosses/kelvamorr.h"
#include "bosses/ladyvessalinth.h"
#include "bosses/tolvoleader.h"
#include "bosses/vorsaad.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"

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

// The boss blows the hero's hit callback treats apart, by the attacker's current state: the
// Kelvamorr's tackle, lunges and heavy swipe stagger the hero; the squad leader's stun blow knocks
// him down; the Drulmak creature's every blow grabs him but its pound's (the swipes grab him the
// other way); the Vessalinth's slam and spin knock him down; the Brontavex's own (its module).
int32_t bossHeroBlow(LEVEL_OBJECT* attacker) {
  const CONTROL_STATE* s = attacker && attacker->ai ? attacker->ai->currentState : nullptr;
  if (!s) return BOSS_BLOW_NONE;
  switch (attacker->typeId) {
    case 4:
      if (s == &kelvaTackle || s == &kelvaLunge || s == &kelva68HeavySwipe || s == &kelva68Lunge) return BOSS_BLOW_STAGGER;
      break;
    case 8: return brontavexHeroBlow(attacker);
    case 13:
      if (s == &tolvoStunBlow10007) return BOSS_BLOW_KNOCK_DOWN;
      break;
    case 18:
      if (s == &drulmakPound) return BOSS_BLOW_NONE_OF_THESE;
      if (s == &drulmakSwipeLeft || s == &drulmakSwipeRight) return BOSS_BLOW_VARIANT;
      break;
    case 24:
      if (s == &vSlam || s == &vSpin) return BOSS_BLOW_KNOCK_DOWN;
      break;
    default: break;
  }
  return BOSS_BLOW_NONE;
}
