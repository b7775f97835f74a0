// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "level/mission.h"

// placeholder until missions lands
int32_t gPlayerInvisible = 0;

// placeholder until level objects and missions land.
void Mission_FireObjectTrigger(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
