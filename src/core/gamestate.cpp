// The shared state words, at their start values.
#include "core/gamestate.h"

int32_t gTextLanguage = 0;
uint32_t gMission = 0;
uint32_t gGameFlags = 0;
int32_t gStartPoint = 0;
float gWorldTime = 0.0f;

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
