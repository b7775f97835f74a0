#pragma once
// The game's shared state words. Each is written by the module that owns it, in a layer above
// core, and read by modules of every layer, the pads and the sound among them; so the words
// themselves live here, at the bottom, and nothing below has to reach up to read them.
#include <cstdint>

struct LEVEL_OBJECT;
struct MISSION_ROOT;

// Game flow.
extern int32_t gTextLanguage;   // 0 English, 1 French, 2 Spanish, 3 German, 4 Italian; set at start-up
extern uint32_t gMission;       // low 16 bits: the mission number
extern uint32_t gGameFlags;     // bit 1: leave-level request; bit 9: no rumble
extern int32_t gStartPoint;     // the mission's start point
extern float gWorldTime;        // seconds of world time, the sum of the frames' gFrameTime

// Rooms (world space).
extern uint32_t gWorldFlags;         // bits 16-19: view mode (4 is look mode); 22-29: positional messages
extern int16_t gGamePaused;          // nonzero while a modal screen holds the game
extern MISSION_ROOT* gRoomLevelData; // the loaded mission data, null without a level

// Level objects: the player character's record, null without a player.
extern LEVEL_OBJECT* gPlayerLevelObject;

// Cameras: nonzero while a director camera holds the view.
extern uint8_t gDirectorCamActive;

// Effects: the senses view's strength, 0..1, and the phase of its fade (0 off, 1 first half,
// 2 second half).
extern float gSensesVision;
extern int32_t gSensesPhase;

// Menus: a mouse click may act on a menu; the saved vibration and stick-direction options.
extern uint8_t gMenuClickEnabled;
extern int32_t gVibrationOption;
extern int32_t gStickDirectionOption;
