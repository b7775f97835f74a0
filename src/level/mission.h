#pragma once
// Missions: flags the command line sets, and the triggers of level objects.
#include <cstdint>

struct LEVEL_OBJECT;

extern int32_t gPlayerInvisible;
// Fires the trigger of that type on the object's mission triggers.
void Mission_FireObjectTrigger(LEVEL_OBJECT* object, int32_t triggerType);

// The fields of a level object that scene objects read and write.
struct SCENE_OBJECT;
SCENE_OBJECT** levelObjectSceneObject(LEVEL_OBJECT* levelObject);
uint32_t levelObjectFlags(LEVEL_OBJECT* levelObject);  // the first flag word
void levelObjectAddFlags(LEVEL_OBJECT* levelObject, uint32_t flags);
void levelObjectClearFlags(LEVEL_OBJECT* levelObject, uint32_t flags);
uint8_t levelObjectClass(LEVEL_OBJECT* levelObject);  // 0 for a character
// The fourth flag word, which the world ages for worn objects every frame.
uint32_t levelObjectFlags4(LEVEL_OBJECT* levelObject);
void levelObjectSetFlags4(LEVEL_OBJECT* levelObject, uint32_t flags);
// Moves the level object into the room's list (a worn object takes its wearer's room).
void levelObjectSetRoom(LEVEL_OBJECT* levelObject, int32_t room);
