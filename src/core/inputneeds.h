#pragma once
// What the device layer and the pads read or call of modules that are not built yet. Each
// name moves to its owner's header when that module lands; until then the definitions are
// recording placeholders in the owner's pending.cpp.
#include <cstdint>

#include "core/game.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "frontend/savegame.h"
#include "host/win32.h"
#include "pc/pcrend.h"

struct LEVEL_OBJECT;
struct MISSION_ROOT;

// Settings file: the controls as read from the [Controller], [Keyboard] and [Mouse] sections.
extern int32_t gControllerType;         // [Controller] Type, 0..5
extern int32_t gControllerButton[9];    // [Controller] Punch, Kick, Jump, Action, Claws, Crouch, Stealth, Senses, Camera
extern int32_t gControllerCamLR;        // [Controller] CAMLR, 1..4
extern int32_t gControllerCamUD;        // [Controller] CAMUD, 1..4
extern int32_t gControllerFlags;        // [Controller] Flags
// [Keyboard] UP, DOWN, LEFT, RIGHT, CAMUP, CAMDOWN, CAMLEFT, CAMRIGHT, Punch, Kick, Jump, Action,
// Claws, Crouch, Stealth, Senses, Camera (key codes).
extern int32_t gKeyboardBinding[17];
extern float gMouseSensitivity;         // [Mouse] Sensitivity as value x 0.01
void pc_joystick_type_from_name(const char* productName);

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
