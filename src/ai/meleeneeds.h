#pragma once
// What the melee hit test calls of the effects layer and the bosses not yet built: the
// hand-to-hand hit effect, the claw-contact effect, the screen-effect timer and the Drulmak
// creature.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

void h2h_hit_fx(LEVEL_OBJECT* attacker, LEVEL_OBJECT* victim, uint32_t variant);
// The claw-contact effect at a point of a claw (the spark bone's id given).
void effectsStartClawContact(LEVEL_OBJECT* hero, const xmathVector* point, uint32_t sparkBone);
extern float gEffectsScreenTimer;  // the hit screen effect's time left
extern LEVEL_OBJECT* gDrulmak;     // the creature while its battle runs, else null
