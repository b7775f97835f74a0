// The soldiers' voices by named entry and the generic callbacks that speak or end a character:
// dying quietly, the grumble of the idle loop, the two voices of type 30, the shout, the "huh" of
// an investigation; the struck mark, the lunge at the hero and the captive's electrocution.
#include <cmath>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/harekfightneeds.h"
#include "ai/stateaineeds.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "level/levelobj.h"
#include "psys/effects.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Our own sound-script names; an entry the bank lacks is silent.
const char* const gStateAiVoices[STATEAI_VOICE_COUNT] = {
    "soldier_die_quietly", "soldier_grumble", "soldier_type30_a", "soldier_type30_b", "soldier_shout",
    "soldier_huh",         "soldier_electrocuted", "soldier_electrocuted_b", "soldier_held", "soldier_held_freed",
};

void stateAiPlayVoice(LEVEL_OBJECT* c, int32_t entry) {
  if (!c || entry < 0 || entry >= STATEAI_VOICE_COUNT || !gStateAiVoices[entry]) return;
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(gStateAiVoices[entry]))
    sndemit_play_object_soundscript(c, s, 0.0f, __FILE__, __LINE__);
}

int32_t stateAiDieQuietly(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->health = 0.0f;
  stateAiPlayVoice(c, STATEAI_VOICE_DIE_QUIETLY);
  return 1;
}

// The idle loop's condition: a new random animation speed each loop and, one loop in four in the
// hero's room, a grumble. It holds, but the loop's state is never entered from itself.
int32_t stateAiRandomSpeedGrumble(LEVEL_OBJECT* c, const CONTROL_TRANSITION* t) {
  stateAiRandomAnimSpeedD(c, nullptr);
  if (stateAiInHeroRoom(c, t) && ranrot_int(0, 3) == 0) stateAiPlayVoice(c, STATEAI_VOICE_GRUMBLE);
  return 1;
}

int32_t stateAiType30Voices(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (c->typeId == 30) {
    stateAiPlayVoice(c, STATEAI_VOICE_TYPE30_A);
    stateAiPlayVoice(c, STATEAI_VOICE_TYPE30_B);
  }
  return 0;
}

int32_t stateAiVoiceShout(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  stateAiPlayVoice(c, STATEAI_VOICE_SHOUT);
  return 1;
}

// The struck soldier is marked and offers himself to the hero's grab approach.
int32_t stateAiMarkStruck(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->worldFlags |= 1u << 28;
  harekSetGrabCandidate(gPlayerLevelObject, c);
  return 1;
}

// The grab of the hero: caught within reach in front of the soldier, he has to struggle free.
int32_t stateAiGrabHero(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  constexpr float kReach = 1.5f;
  if (!h || h == c || !h->ai || !(h->health > 0) || harekIsCollapsed(h, 0)) return 0;
  if (suppApproxDistance(c, h) > kReach || !suppIsInFieldOfView(c, h)) return 0;
  const CONTROL_STATE* was = h->ai->currentState;
  heroStagger(2.0f, 4.0f, 0, 1);
  return h->ai->currentState != was ? 1 : 0;
}

// The lunge covers the distance to the hero: its animation's travel is scaled to reach him.
int32_t stateAiLungeAtHero(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (!h || !s) return 1;
  suppSetAnimReachScale(c, s->backgroundAnimId, suppApproxDistance(c, h));
  suppReachStep(c);
  return 1;
}

int32_t stateAiElectrocuteSelf(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  c->health = 0.0f;
  stateAiStopStruggle(c, s);
  stateAiPlayVoice(c, STATEAI_VOICE_ELECTROCUTED);
  stateAiPlayVoice(c, STATEAI_VOICE_ELECTROCUTED_B);
  lightningElectrocute(c, 10.0f);
  if (c->sceneObject) {
    xmathVector p;
    objectGetPosition(c->sceneObject, &p, 0, 0);
    create_particle_system("voiddroideyes", &p, c->ai ? c->ai->heading : 0.0f);
    p.y += 1.0f;
    effectsExplosion(&p, 2.0f);
  }
  return 1;
}
