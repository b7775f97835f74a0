#pragma once
// The front end: the menu handler, mission loading and the loading screen.
#include <cstddef>
#include <cstdint>

struct MAIN_HANDLER;
extern MAIN_HANDLER gFrontEndHandler;   // flags 0
// The in-game handler the title screen pushes to start play, installed by the game.
extern MAIN_HANDLER* gFeGameHandler;
extern uint32_t gFeLoadingScreenOn;
extern uint32_t gFeLoadingScreenPrepared;
extern uint32_t gFeStartupWord;
// The level list: a name for display and the mission file's number ("data\\levels\\missionN.dsm").
struct FE_LEVEL_ROW {
  const char* name;
  int32_t file;
};
constexpr int32_t FE_LEVEL_LIST_ROWS = 17;
extern const FE_LEVEL_ROW gLevelList[FE_LEVEL_LIST_ROWS];
// The default start point of each mission number 0..9 (its low byte).
constexpr int32_t FE_MISSION_NUMBERS = 10;
extern const int32_t gMissionStartPoints[FE_MISSION_NUMBERS];
// Names the mission file of a level-list row (or, with useList 0 while a playthrough is held, of
// the held record's mission) in the language, reads the number the file holds, and makes it the
// current mission (low 16 bits of gMission) with its default start point; names the file in
// gMissionFileName. A missing or damaged file, or one without a number, is logged and answers 0
// with gMission, gStartPoint and gMissionFileName unchanged.
uint32_t FE_LoadMission(int32_t index, int32_t useList);
extern char gMissionFileName[256];  // the file FE_LoadMission named last
// The mission number of the file at path (0 when refused, logged: "Level err" for a file that
// cannot be opened, "Unknown chunk type..." for a chunk other than the mission's).
int32_t FE_ReadMissionNumber(const char* path);
// The mission number held by a mission file's bytes: the signed byte at offset 20 of the record
// the slot at offset 76 of its first "DSMW" chunk names. Null with the number (0 without a
// mission chunk), else why the bytes are refused (a chunk or record past the end, another
// chunk, a number outside 0..9) with the number 0.
const char* FE_ParseMissionNumber(const uint8_t* data, size_t size, int32_t* number);
// The quick-load picture: loaded (gFeLoadingScreenPrepared set) and drawn while
// gFeLoadingScreenOn is set.
void FE_PrepareLoadingScreen();
void FE_DrawLoadingScreen();
// The start-up's language file path of a name ("data\\lang\\" + the language's folder and prefix +
// name), installed by the game at start-up; the front end names its language files through it.
extern const char* (*gFeLanguageFilePath)(const char* name);
// Restarts the attract countdown of the title menu.
void FE_MAIN_ResetAttractTimer();
// Draws a VRAM sprite as a quad centred at (x, y), half its size (integer halves) times the
// scale each way, in the colour (red in the low byte, 128 full), now, for the camera.
struct CAMERA;
void FE_DrawLogo(const CAMERA* camera, float x, float y, int32_t sprite, uint32_t colour, float scale);
