// The shared state words, at their start values.
#include "core/gamestate.h"

// Gives the shared state words their storage and start values; there is no logic here. Nearly all
// start at zero or null, so readers must cope with a missing player, room table or mission data
// until the owning modules fill them in.
int32_t gTextLanguage = 0;
uint32_t gMission = 0;
uint32_t gGameFlags = 0;
int32_t gStartPoint = 0;
int32_t gStrikeLevel = 0;
int32_t gDogTagTotal = 0;
int32_t gDossierFileCount = 0;
int32_t gComicCoverCount = 0;
uint32_t gComicCoverBits = 0;
uint32_t gDossierFileBits = 0;
int32_t gActPart = 0;
int32_t gTotalScore = 0;
int32_t gGameNumber = 0;
uint8_t gUnlockFlags[4] = {};
float gWorldTime = 0.0f;
uint32_t gLevelRunning = 0;
uint32_t gLevelGroupBusy = 0;
uint8_t gNextMissionPending = 0;
uint32_t gCutsceneScriptHold = 0;
uint32_t gCheatFlags = 0;
uint32_t gCheatOneHitKill = 0;
uint32_t gCheatDisableHud = 0;
uint32_t gCheatDisableMissionCountdown = 0;
float gDangerLevel = 0.0f;
int32_t gScore = 0;
int32_t gScoreShown = 0;
int32_t gScoreExtra = 0;

PLAYER_STATS gPlayerStats = {};
float gHealthHealTimeDelay = 5.0f;
float gRageHealTimeDelay = 5.0f;
// These references are other names for members of gPlayerStats, not copies: a write through either
// shows in both, and clearing the block clears them too. The two heal delay settings above lie
// outside it and keep their values.
float& gRage = gPlayerStats.rage;
float& gPlayerDamageMultiplier = gPlayerStats.damageMultiplier;
float& gRageAnimSpeed = gPlayerStats.rageAnimSpeed;
float& gHealDelay = gPlayerStats.healDelay;
float& gToxicLevel = gPlayerStats.toxicLevel;
uint32_t& gMissionCounter = gPlayerStats.missionCounter;

ROOM** gRoomTable = nullptr;
int16_t gRoomCount = 0;
uint32_t gWorldFlags = 0;
int16_t gGamePaused = 0;
MISSION_ROOT* gRoomLevelData = nullptr;

LEVEL_OBJECT* gPlayerLevelObject = nullptr;

uint8_t gDirectorCamActive = 0;

float gSensesVision = 0.0f;
int32_t gSensesPhase = 0;

uint8_t gMenuClickEnabled = 0;
int32_t gVibrationOption = 0;
int32_t gStickDirectionOption = 0;
