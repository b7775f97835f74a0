// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "level/mission.h"

// placeholder until missions lands
int32_t gPlayerInvisible = 0;

// placeholder until level objects and missions land.
void Mission_FireObjectTrigger(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }

// --- called by rooms and level objects ---
#include "collision/roomneeds.h"
// placeholder until the mission start lands: the model as found
MODEL* Mission_GetModel(MODEL* model) {
  PENDING_CALL();
  return model;
}
// placeholder until the mission file lands: every room's level group counts as loaded
int32_t Mission_IsRoomLoaded(int32_t) {
  PENDING_CALL();
  return 1;
}
// placeholder until triggers land
void Mission_FireTrigger(int32_t, void*) { PENDING_CALL(); }
// placeholder until damage lands
void pickupApplyDamage(LEVEL_OBJECT*, float, float) { PENDING_CALL(); }
