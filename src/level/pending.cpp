// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "level/mission.h"

// placeholder until missions lands
int32_t gPlayerInvisible = 0;

// placeholder until level objects and missions land.
void Mission_FireObjectTrigger(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }

// --- called by scene objects, animation playback and worn objects ---
// placeholder until level objects land
SCENE_OBJECT** levelObjectSceneObject(LEVEL_OBJECT*) {
  PENDING_CALL();
  return nullptr;
}
uint32_t levelObjectFlags(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
void levelObjectAddFlags(LEVEL_OBJECT*, uint32_t) { PENDING_CALL(); }
void levelObjectClearFlags(LEVEL_OBJECT*, uint32_t) { PENDING_CALL(); }
uint8_t levelObjectClass(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0xFF;
}
void levelObjectSetRoom(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
// placeholder until the level objects land
uint32_t levelObjectFlags4(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
void levelObjectSetFlags4(LEVEL_OBJECT*, uint32_t) { PENDING_CALL(); }
