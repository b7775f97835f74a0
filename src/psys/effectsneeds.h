#pragma once
// What the game effects call of modules not built yet: the debris table and its models, the
// snow set-up, the pickup view, the full-screen blur, glass smashing in a radius and the push
// of characters away from a blast.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

void effectsClearDebrisTable();
void effectsLoadDebrisModels();
void glassSmashInRadius(int32_t roomId, const xmathVector* point, float radius);
// Knocks back characters near the point (the level objects' push of a blast or shockwave).
void levelObjectShockwavePush(LEVEL_OBJECT* source, const xmathVector* point, int32_t room, float strength);
// The debris material of a level object's model class (0 when it has none).
int32_t levelObjectDebrisMaterial(LEVEL_OBJECT* object);
extern struct SNDSCRIPT_INSTRUCTION* gCrateBlowupSFX;
// The level objects' hook at the end of the player's plasma bursts.
void levelObjectPlasmaBurstsEnded();

