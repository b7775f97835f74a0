#pragma once
// What the device layer and the pads read or call of modules that are not built yet. Each
// name moves to its owner's header when that module lands; until then the definitions are
// recording placeholders in the owner's pending.cpp.
#include <cstdint>

#include "core/game.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/settings.h"
#include "frontend/savegame.h"
#include "host/win32.h"
#include "pc/pcrend.h"

struct LEVEL_OBJECT;
struct MISSION_ROOT;

// Game flow, debug inspector.
extern float gWorldTime;
extern uint32_t gInspectorOpen;

// World space.
extern uint32_t gWorldFlags;
extern int16_t gGamePaused;
extern MISSION_ROOT* gRoomLevelData;

// Level objects and missions.
extern LEVEL_OBJECT* gPlayerLevelObject;
void Mission_FireObjectTrigger(LEVEL_OBJECT* object, int32_t triggerType);

// Cameras.
extern uint8_t gDirectorCamActive;

// Visual effects.
void lightningStopElectrocution(LEVEL_OBJECT* object);

// Menus.
void FE_MAIN_ResetAttractTimer();
extern uint8_t gMenuClickEnabled;
