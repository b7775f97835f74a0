#pragma once
// What the hero's set-piece states ask of the boss and set-piece modules (bosses): the callbacks
// those modules run in the hero's states, the states they grab into, and the few words of theirs
// the hero reads. Until the modules land, the recording placeholders of bosses/pending.cpp stand
// in for them.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct CONTROL_STATE;

// The modules whose callbacks run in the hero's states, and the step of the state each runs in.
enum HAREK_SEQ_MODULE : int32_t {
  HAREK_SEQ_VORSAAD,
  HAREK_SEQ_SQUAD_LEADER,
  HAREK_SEQ_BRONTAVEX,
  HAREK_SEQ_SET_PIECE,
  HAREK_SEQ_DRULMAK,
  HAREK_SEQ_DRULMAK_CHASE,
  HAREK_SEQ_KELVAMORR,
  HAREK_SEQ_VESSALINTH,
  HAREK_SEQ_VOID_DROID,
};
enum HAREK_SEQ_STEP : int32_t { HAREK_SEQ_ENTER, HAREK_SEQ_UPDATE, HAREK_SEQ_EXIT };
// The module's callback for the hero's state; its answer is the callback's (1 goes on).
int32_t bossHeroStateCallback(int32_t module, int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state);
// The module's own state that the hero grabs a boss or a target into (which: 0 first ...); null
// when the module has none (the grab is then not made).
const CONTROL_STATE* bossHeroGrabState(int32_t module, int32_t which);

// The Vessalinth module is ready for the jump attack's set piece.
int32_t vessalinthHeroReady();
// The Vorsaad module catches the hero's long jump.
int32_t vorsaadHeroLeapReady(LEVEL_OBJECT* hero);
// The boss phase (the Drulmak throw's speed grows with it).
extern int8_t gBossPhase;
// The Drulmak finale's points for the hero and the creature, in the room; false without a finale.
bool drulmakFinalePoints(xmathVector* hero, xmathVector* creature, int32_t* room);
// The time limit of the Drulmak hold's escape, and the escape noted in the module's words.
float drulmakEscapeLimit();
void drulmakNoteEscape(float time, LEVEL_OBJECT* target);
// The room the Drulmak chase names for its scripted run.
int32_t drulmakChaseRoom();
// The squad leader (the attacker of his carry) and the carrying set piece with its release word.
LEVEL_OBJECT* squadLeaderObject();
LEVEL_OBJECT* setPieceHeroCarrier();
int32_t setPieceCarrierReleased();
// The Kelvamorr battle's tank: whether it is remembered yet, and remembering it.
int32_t kelvamorrTankRemembered();
void kelvamorrRememberTank(LEVEL_OBJECT* tank);
// The fixed character whose state the mission set piece 9823 sets, and that state.
LEVEL_OBJECT* setPieceFixedCharacter();
