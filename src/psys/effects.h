#pragma once
// Game effects: the timed destruction of level objects.
#include <cstdint>

void effectsUpdateTimedDestroy(float frameTime);
extern uint32_t gEffectsSwitch;  // inspector switch "Effects", 1 at start

struct LEVEL_OBJECT;
// Ends the electrocution effect on the object.
void lightningStopElectrocution(LEVEL_OBJECT* object);
