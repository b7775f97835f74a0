#pragma once
// Missions: flags the command line sets, and the triggers of level objects.
#include <cstdint>

struct LEVEL_OBJECT;

extern int32_t gPlayerInvisible;
// Fires the trigger of that type on the object's mission triggers.
void Mission_FireObjectTrigger(LEVEL_OBJECT* object, int32_t triggerType);
