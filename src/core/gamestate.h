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
// Set by the mission code when the level goes on into the next mission: the game then draws
// nothing and, when the level is left, loads the next one.
extern uint8_t gNextMissionPending;
// Set by the script command that plays a cutscene, cleared with the cutscene slots: the game's
// update does nothing meanwhile.
extern uint32_t gCutsceneScriptHold;
// Cheat and option bits: bit 0 the blow-up button, bit 2 the hints of mission 1.
extern uint32_t gCheatFlags;
extern uint32_t gCheatOneHitKill;              // "One Hit Kill"
extern uint32_t gCheatDisableHud;              // "Disable HUD"
extern uint32_t gCheatDisableMissionCountdown; // "Disable Mission Countdown"
// The frame's danger level, 0..1: the player code raises it during a frame, the game flow
// clears it at the top of every pass and drives the heartbeat rumble from it.
extern float gDangerLevel;
// The score, the score shown (it counts up towards gScore) and the word that follows them.
extern int32_t gScore;
extern int32_t gScoreShown;
extern int32_t gScoreExtra;

// The player's statistics: a 72-byte block the game-state reset clears. The damage code, the
// characters and the HUD write and read it; the game flow drives rage, healing and falls.
struct PLAYER_STATS {
  float rage;               // 0..100
  float rageThreshold;      // 55 after the reset
  float rageHealDelay;      // seconds before rage decays
  float damageMultiplier;   // 10 after the reset
  float maxRageTime;        // seconds a full rage lasts before the hero's speed-up, 13 after the reset
  float rageAnimSpeed;      // 1.25 after the reset
  uint32_t inCombat;        // 1 while fighting, holding someone or poisoned
  float healDelay;          // seconds before health heals again
  float toxicLevel;
  uint32_t missionCounter;  // bit 17: always in combat
  float fallTimer;          // seconds airborne and rising
  int16_t falling;          // the player code reports him airborne this frame
  uint8_t reserved[26];
};
static_assert(sizeof(PLAYER_STATS) == 72, "the player statistics block is 72 bytes");
extern PLAYER_STATS gPlayerStats;
// Tuning values the damage code starts the delays with: "Health Heal Time Delay" and
// "Rage Heal Time Delay", 5.0 s each.
extern float gHealthHealTimeDelay;
extern float gRageHealTimeDelay;
extern float& gRage;
extern float& gPlayerDamageMultiplier;
extern float& gRageAnimSpeed;
extern float& gHealDelay;
extern float& gToxicLevel;
extern uint32_t& gMissionCounter;

// Rooms (world space). The room module builds the rooms and portals of a level; the records
// are shared here because the general utilities, the positional messages and the lighting of
// every layer walk them.
struct SCENE_OBJECT;
struct PORTAL {
  int16_t rooms[2];       // the rooms it joins, -1 for none
  uint8_t flags;          // 0x4: portal fog
  float firstVertex[3];
  float centre[3];        // its bounding sphere
  float radius;
  float normal[3];        // its plane normal
};
struct ROOM {
  int16_t id;
  int16_t portalCount;
  PORTAL* portals[20];
  int16_t objectCount;
  LEVEL_OBJECT* objects[130];
  SCENE_OBJECT* sceneObject;  // its model's collision box bounds the room; its seen mask marks it seen
  int8_t linkedCount;         // a signed 7-bit count; below 1 means none
  int16_t linked[50];         // linked room ids, -1 for an empty entry
};
extern ROOM** gRoomTable;  // a ROOM per room id, null for a room that does not exist
extern int16_t gRoomCount; // room ids in the table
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
