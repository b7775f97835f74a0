#pragma once
// Missions: flags the command line sets, and the triggers of level objects.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

extern int32_t gPlayerInvisible;
// Fires the trigger of that type on the object's mission triggers.
void Mission_FireObjectTrigger(LEVEL_OBJECT* object, int32_t triggerType);

// ---- what the game flow uses of the missions, the scripts and the level objects ----
struct SCENE;
struct EXECUTOR;
#include "level/missiondata.h"

extern int32_t gUnlockAllDoors;  // doors open without their keys (the GOD option)
extern MISSION_ROOT* gMissionRoot;  // the loaded mission data
extern EXECUTOR gScriptExecutor;
extern int32_t gLevelSoundBank;     // the level's sound bank slot, -1 for none
extern uint32_t gMissionEffectsLoaded;
extern uint32_t gTaskCountdownActive;  // a script countdown runs

// The alarm: per level 0..3 a colour scale, a flash period and a mask of missions without the flash.
struct ALARM_LEVEL {
  float r, g, b;
  float period;
  uint32_t missionMask;  // bit n: no flash in mission n
};
extern ALARM_LEVEL gAlarmTable[4];
#include "level/missionalarm.h"  // gAlarmLevel, gAlarmStartFrame
extern uint8_t gAlarmFlashFinished;

// Starts the named mission in the scene (fullLoad 0: a restart that keeps the loaded data).
// Answers 1 when the player stands in the level; a damaged mission answers 0 with its message
// logged, the mission unloaded and the leave-level request raised, so the game goes back to the
// front end.
int32_t Mission_Start(SCENE* scene, const char* name, int32_t fullLoad);
extern char gMissionFileName[256];  // the mission file the front end chose
extern SCENE* gMissionScene;        // the scene the mission started in
extern const char* gMissionRefusal; // why the last start refused the mission, null when it started
extern int32_t gMissionFullLoad;    // 1 after every start; a restart clears it to keep the data
extern float gPlayerStartHeading;
extern xmathVector gPlayerStartPosition;
extern int32_t gPlayerStartRoom;
void Mission_Unload(int32_t full);
// The mission's statistics the save code reads (36 bytes) and the two counters beside them,
// cleared at every start.
struct MISSION_STATS {
  uint8_t block[36] = {};
  int32_t counters[2] = {};
};
extern MISSION_STATS gMissionStats;
constexpr uint32_t MISSION_STATS_DOG_TAGS = 10;  // the block's i16 count of dog tags
void Mission_ResetStats();
// Copies the held playthrough's progress from gSaveRecord into the game state: its start point
// through startPoint (when given), the strike level, the collected counts and bits, the total
// score, the game number, the unlock flags, the movie unlocks and the hints already shown.
void Mission_RestoreSavedState(int32_t* startPoint);
struct MODEL;
// Creates a mission character (a MISSION_CHARACTER of the block); null when it is not made.
LEVEL_OBJECT* Mission_CreateCharacter(SCENE* scene, const void* character, int32_t createFlag, MODEL* model);
LEVEL_OBJECT* Mission_CreatePlayerIfRoomReady();
void Mission_SetCharacterStartState(LEVEL_OBJECT* character);
// The navigation triangle a mission character stood on when it was made (null when none).
struct NAVI_TRIANGLE;
NAVI_TRIANGLE* Mission_CharacterTriangle(const void* character);
// The navigation triangle under a route's first point: stored when the point's room is built,
// cleared at every mission start; null for a record that is not one of the mission's routes.
NAVI_TRIANGLE* Mission_RouteFirstTriangle(const void* route);
void Mission_SetRouteFirstTriangle(const void* route, NAVI_TRIANGLE* triangle);
// Whether the hero may pick placed objects as targets (set at every mission start).
extern uint8_t gTargetSelectEnabled;
MODEL* Mission_GetModel(const char* name, int32_t bin, int32_t insist);
// Forgets the models Mission_GetModel loaded from their own bundles (the front end's leave: the
// bins they came from are emptied by then).
void Mission_ForgetFoundModels();
// The path of the current act's picture pack (the title screen's outside an act), for
// Texture_Palette::load_resource.
const char* Mission_LoadActTexturePack();
MODEL* Mission_LoadIngameModel(const char* name, int32_t bin);
MODEL* Mission_FindIngameModel(const char* name);
// The file of a head model (null when the table has none; variant 0xFFFF: the number's first).
const char* Mission_HeadModelFile(uint16_t number, uint16_t variant);
MODEL* Mission_GetHeadModel(uint16_t number, uint16_t variant, uint8_t bin);
// The hero's model name for the mission and costume in gMission (base null: the mission's own).
const char* Mission_GetHeroModelName(const char* base);
void missionRelease(int32_t releaseMission);
// Acts and missions: missions 5-7 are act 4's index, any other mission n gives n - 1; the mission
// after 4 is 7; missions below 5 are their acts, the others lie two above theirs.
int32_t Mission_GetActIndex();
int32_t Mission_GetNextMission();
int32_t Mission_MissionToAct(int32_t mission);
int32_t Mission_ActToMission(int32_t act);
// The text of the mission's last part (null in challenge mode or for a mission without parts).
const char* Mission_GetLastPartText();
// The mission's objectives (MISSION_OBJECTIVE records): the first not done of the current start
// point (null for none), every one undone again, and one completed (its completion text, the
// next objective's text and its sound). By index: the script command that completes one.
void* Mission_FindCurrentObjective();
void Mission_ResetObjectives();
void Mission_CompleteObjective(void* objective);
void Mission_ShowNextObjective(int32_t objectiveIndex);
// The title cards of a start (cleared with the mission statistics) and the calm and combat music,
// each frame of the world update.
void Mission_ResetTitles();
void Mission_UpdateTitlesAndMusic();
// The mission's end. Result 0 marks the mission failed; any other result, once, takes the hero's
// controls, sets the ending flag and leaves the level 3 seconds later (at once when a restart
// is asked with the game's handler on top). The banner flashes the result while it ends.
void Mission_End(int32_t result);
int32_t Mission_EndResult();
void Mission_UpdateEnd();
void Mission_DrawEndBanner();
// The banner's text on this frame: null before the end and on the dark half of its flash.
const char* Mission_EndBannerText();
// The loading still of the current act (challenge medals have their own); the "data\NAME" form
// of its name is kept beside it.
void Mission_ShowActImage();
const char* Mission_ActImageDataPath();
// The default start point of a mission number.
int32_t missionDefaultStartPoint(int32_t mission);
void scriptExecutorStep(EXECUTOR* executor);
void securityReset();
void tasksReset();
void taskDrawCountdownTimer();
void pickupHeroActivate(int32_t flag);
// Damage, rage and death. The reaction states of a hit, any of them null: the state the target
// reacts in, the state it returns to afterwards, the state it dies in.
struct CONTROL_STATE;
struct DAMAGE_REACTION {
  const CONTROL_STATE* reaction = nullptr;
  const CONTROL_STATE* returnState = nullptr;
  const CONTROL_STATE* death = nullptr;
};
// Takes damage off the target's health: the hero's rage grows by rage, a rumble above 0 shakes
// the pad for a hit on the hero, a reaction argument without a reaction state tells the scripts
// the target was attacked; a target without health left dies.
void pickupApplyDamage(LEVEL_OBJECT* target, LEVEL_OBJECT* attacker, float damage, float rage,
                       const void* reactionArgument = nullptr, const DAMAGE_REACTION* states = nullptr,
                       float rumble = 0.0f, int32_t unused = 0);
void pickupStartHurtRumble(LEVEL_OBJECT* target, float rumble, float timeScale = 1.0f);
void pickupAddRage(float amount);
void pickupOnCharacterDeath(LEVEL_OBJECT* target, LEVEL_OBJECT* attacker);
// Heals the hero; below the maximum after the first amount, he gets it a second time.
void pickupHeal(float amount);
void pickupAddScore(int32_t amount, int32_t alsoShown);
#include "level/destruct.h"  // blasts on the destructibles
#include "level/loadpart.h"  // the level groups' frame step and the stream's cancel
// The fields of a level object that scene objects read and write.
struct SCENE_OBJECT;
SCENE_OBJECT** levelObjectSceneObject(LEVEL_OBJECT* levelObject);
uint32_t levelObjectFlags(LEVEL_OBJECT* levelObject);  // the first flag word
void levelObjectAddFlags(LEVEL_OBJECT* levelObject, uint32_t flags);
void levelObjectClearFlags(LEVEL_OBJECT* levelObject, uint32_t flags);
uint8_t levelObjectClass(LEVEL_OBJECT* levelObject);  // 0 for a character
// Moves the level object into the room's list (a worn object takes its wearer's room).
void levelObjectSetRoom(LEVEL_OBJECT* levelObject, int32_t room);
// The level select's start points of an act (1..6): up to eight, ended by -1; an act outside
// 1..6 has none.
constexpr int32_t MISSION_LEVEL_SELECT_POINTS = 8;
const int32_t* Mission_GetLevelSelectStartPoints(int32_t act);
// The objective text that belongs to a start point of a mission ("" when it has none).
const char* Mission_GetStartPointObjectiveText(int32_t mission, int32_t startPoint);
// The objectives of the current start point in order, with their completed flags; answers how
// many were written (at most max).
struct MISSION_OBJECTIVE_ROW {
  const char* text;
  int32_t completed;
};
constexpr int32_t MISSION_OBJECTIVE_ROWS = 16;
int32_t Mission_GetStartPointObjectives(MISSION_OBJECTIVE_ROW* rows, int32_t max);
// The title text of the current mission or challenge, and the objective text of the current
// start point less the offset (0 or 1); null in challenge mode.
const char* Mission_GetTitleText();
const char* Mission_GetObjectiveText(int32_t offset);
// What the save point asks of the missions as it opens: the strike-level check (raises
// gStrikeLevel once the dog-tag total has reached the current level's threshold; 1 when it rose),
// the challenge table's mark for a start point reached in challenge mode, and forgetting the
// looping vent-gas sound's handle.
int32_t Mission_CheckStrikeLevel();
// The strike levels (gStrikeLevel 0..3) by the dog tags banked (gDogTagTotal) and this mission's
// not banked yet: the tags still missing for the next level (1 at level 3, and the level becomes
// 3 on the last mission), the raise by the banked tags (it sets gStrikeLevelRedraw), whether the
// whole count stands on a threshold and the next threshold above it (0 past the last).
int32_t Mission_StrikePointsToNextLevel();
void Mission_UpdateStrikeLevel();
uint32_t Mission_IsStrikeThreshold();
int32_t Mission_NextStrikeThreshold();
extern uint8_t gStrikeLevelRedraw;  // the HUD redraws its strike level
// The challenge table: one byte per start point (START_POINT_COUNT), set once that start point
// has been reached in challenge mode; the save point marks it. Start points outside the table
// are ignored.
extern uint8_t gChallengeStartPoints[];
void Mission_MarkChallengeStartPoint(int32_t startPoint);
void executorForgetVentGasSound();
