#pragma once
// The game's shared state words. Each is written by the module that owns it, in a layer above
// core, and read by modules of every layer, the pads and the sound among them; so the words
// themselves live here, at the bottom, and nothing below has to reach up to read them.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct MISSION_ROOT;

// Game flow.
extern int32_t gTextLanguage;   // 0 English, 1 French, 2 Spanish, 3 German, 4 Italian; set at start-up
extern uint32_t gMission;       // low 16 bits: the mission number
extern uint32_t gGameFlags;     // bit 1: leave-level request; bit 9: no rumble
// gGameFlags bits read by the flow and the characters.
constexpr uint32_t GAME_FLAG_MISSION_LOADED = 0x1;  // a mission file was loaded by FE_LoadMission
constexpr uint32_t GAME_FLAG_LEAVE_LEVEL = 0x2;
constexpr uint32_t GAME_FLAG_MISSION_END = 0x4;
constexpr uint32_t GAME_FLAG_MISSION_FAILED = 0x8;
constexpr uint32_t GAME_FLAG_CHALLENGE = 0x20;  // challenge mode
extern int32_t gStartPoint;     // the mission's start point
extern float gWorldTime;        // seconds of world time, the sum of the frames' gFrameTime
// The playthrough's progress, added to at the save point, saved with it and restored from it.
extern int32_t gStrikeLevel;       // 0..3
extern int32_t gDogTagTotal;       // dog tags collected
extern int32_t gDossierFileCount;  // dossier files collected
extern int32_t gComicCoverCount;   // comic covers collected
extern uint32_t gComicCoverBits;   // bits 0-6, one per cover
extern uint32_t gDossierFileBits;  // bits 0-15, one per file
extern int32_t gActPart;           // part of the act (from 1) at the current objective
extern int32_t gTotalScore;        // total score of the playthrough
extern int32_t gGameNumber;        // key of the playthrough's high-score entry
extern uint8_t gUnlockFlags[4];    // flag 3: the last mission has been completed
// 1 from a level's initialisation on while the level runs, 0 during its start and after its
// shutdown (written by the game flow, read by the level-group streamer).
extern uint32_t gLevelRunning;
// 1 while a level-group request is processed (written by the level-group streamer): the
// display's frame end draws the streaming icon; the pause code and the movie player clear it.
extern uint32_t gLevelGroupBusy;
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

// Rooms (world space). The room module (collision/room, collision/portal) builds the rooms and
// portals of a level; the records are shared here because the general utilities, the
// positional messages and the lighting of every layer walk them.
struct SCENE_OBJECT;
struct CAMERA;
struct NAVI_TRIANGLE;
struct FRUSTUM_PLANES;
struct ROOM_MODEL;
struct LEVEL_GROUP;
struct MISSION_ROOM;
struct ROOM;
// A side's room pointer once its room is detached.
inline ROOM* const PORTAL_DETACHED = reinterpret_cast<ROOM*>(intptr_t(-1));

struct PORTAL_SIDE {
  ROOM* room = PORTAL_DETACHED;
  xmathVector normal{0, 0, 0};
  NAVI_TRIANGLE* sideTriangle = nullptr;
  xmathVector sidePoint{0, 0, 0};
};

struct PORTAL {
  int32_t vertexCount = 4;
  xmathVector vertices[4]{};
  xmathVector viewVertices[4]{};
  uint32_t flags = 0;  // 0-3 camera bits, 4-7 open, 8 door moving, 12-15 AI off, 16-17 blocked
  int16_t type = 0;    // 0 plain, 1 marked, 2 horizontal
  uint8_t portalFlags2 = 0;  // bit 1 destructible wall, bit 2 special
  uint8_t extraTest = 0;
  xmathVector centre{0, 0, 0};
  float radius = 0, innerRadius = 0;
  float width = 0, height = 0;
  float facing = 1;
  float viewDepth = -999.9f;
  const FRUSTUM_PLANES* planes = nullptr;
  float minY = 0, maxY = 0;
  xmathVector edgeNormals[4]{};
  int16_t rooms[2] = {-1, -1};  // the rooms it joins, -1 for a side not (or no longer) built
  PORTAL_SIDE side[2];
  PORTAL* next = nullptr;
  const CAMERA* planesCamera = reinterpret_cast<const CAMERA*>(uintptr_t(0x11111111));
  int32_t visits = 0;
  uint32_t visitStamp = 0;
  LEVEL_OBJECT* door = nullptr;
};

constexpr int32_t ROOM_TABLE_SIZE = 190;
constexpr int32_t ROOM_MAX_PORTALS = 20;
constexpr int32_t ROOM_MAX_OBJECTS = 130;
constexpr int32_t ROOM_MAX_LINKED = 50;
constexpr int32_t ROOM_MAX_TRIGGER_BOXES = 15;

// Room flags.
constexpr uint16_t ROOM_HORIZONTAL_PORTAL = 0x0001;
constexpr uint16_t ROOM_HAZARD_ACTIVE = 0x0080;
constexpr uint16_t ROOM_SENSES_HIGHLIGHT = 0x0400;
constexpr uint16_t ROOM_HIDDEN = 0x1000;

struct TRIGGER_BOX;

struct CLAW_POINT {
  void* record = nullptr;
  uint32_t fired = 0;
};

struct ROOM {
  int16_t portalCount = 0;
  int16_t objectCount = 0;
  int16_t id = -1;
  uint16_t flags = 0;
  SCENE_OBJECT* sceneObject = nullptr;  // the room model in the scene; its seen mask marks it seen
  uint32_t boundsFrame = 0;
  float screenBounds[4] = {};
  uint32_t contentCounts = 0;  // 0-4 dcam volumes, 5-9 dcam records, 10-14 trigger boxes, 15-19 claws, 20-24 hazard
  void* dcamVolumes = nullptr;
  void* dcamRecords = nullptr;
  TRIGGER_BOX* triggerBoxes[ROOM_MAX_TRIGGER_BOXES] = {};
  PORTAL* portals[ROOM_MAX_PORTALS] = {};
  LEVEL_OBJECT* objects[ROOM_MAX_OBJECTS] = {};
  CLAW_POINT clawPoints[2];
  int8_t linkedCount = 0;   // linked rooms listed (a signed 7-bit count; below 1 means none)
  uint32_t linkCounts = 0;  // 23-31 destructible parts
  void* destructibles = nullptr;
  float hazardRate = 0;
  float fieldFlickerTime = 0;
  LEVEL_GROUP* levelGroup = nullptr;
  MISSION_ROOM* missionRoom = nullptr;
  float renderValue = 0.3f;
  int16_t linked[ROOM_MAX_LINKED] = {};

  // Native links: the model's world-space data.
  const ROOM_MODEL* data = nullptr;

  uint32_t triggerBoxCount() const { return (contentCounts >> 10) & 0x1F; }
  uint32_t hazardKind() const { return (contentCounts >> 20) & 0x1F; }
};

// gRoomTable (190 entries once roomInit ran) and gRoomCount live in core/gamestate.h.
extern int16_t gLiveRoomCount;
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
