// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"


// --- called by level objects (teleport, the hero's mount, a new model) and rooms ---
// placeholder until the game camera's target records land
#include "collision/roomneeds.h"
int32_t gGameCamTargetId = -1;

#include "ai/harekneeds.h"
int32_t gGameCamSetupMode = 0;
// --- called by the hero's fight ---
#include "ai/harekfightneeds.h"
// placeholder until the game camera's rage value lands
void gameCamSetRageValue(float) { PENDING_CALL(); }
