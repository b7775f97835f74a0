#pragma once
// What the falling-object and stalactite rules use of the bosses and the effects.
#include <cstdint>

struct LEVEL_OBJECT;
struct MODEL;
struct SCENE_OBJECT;
struct CONTROL_STATE;
struct SNDSCRIPT_INSTRUCTION;

// Bosses: the phases of the current boss battle; the creature boss while its battle runs.
extern int8_t gBossPhase;
extern int8_t gBossPhaseCount;
extern LEVEL_OBJECT* gDrulmak;
// The creature's two charge states (which 0 or 1), whose animation speed a shattered stalactite
// changes; null while the arena has none.
CONTROL_STATE* drulmakChargeState(int32_t which);
// The arena's two broken-stalactite models (which 0 or 1); null while the arena has none.
MODEL* drulmakBrokenStalactiteModel(int32_t which);
// The screen effects: a scene object of their object list is replaced by another.
void screenfxReplaceObject(SCENE_OBJECT* old, SCENE_OBJECT* replacement);
