#pragma once
// The generic AI: character types and their alert levels, the senses of sight and hearing, the
// generic state callbacks and the generic and soldier state tables with the soldier definitions.
#include <cstddef>
#include <cstdint>

#include "ai/AISTRUCT.h"
#include "core/gamestate.h"
#include "ai/controlstate.h"
#include "ai/harek.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;

// ---- alert levels ----
enum : int32_t { BORED = 0, NORMAL = 1, AGITATED = 2, HUNTING = 3 };
extern const char* const gAlertLevelNames[4];
// The fractions by which an AGITATED and a HUNTING timer grow, per mission alarm level.
extern const float gAlarmTimingTable[4][9];

// worldFlags and typeFlags bits the senses and the alert levels own.
constexpr uint32_t WF_ALARM_NOTED = 1u << 13;
constexpr uint32_t WF_SUSPICION = 1u << 15;
constexpr uint32_t WF_HERO_IN_SIGHT = 1u << 20;
constexpr uint32_t WF_BIT23 = 1u << 23;
constexpr uint32_t TF_CAN_BE_BLINDED = 1u << 9;
constexpr uint32_t TF_LINE_BLOCKED = 1u << 27;
constexpr uint32_t SF_BLINDED = 1u << 23;

const CHARACTER_TYPE* stateAiType(const LEVEL_OBJECT* character);
void stateAiSetAlertLevel(LEVEL_OBJECT* character, int32_t level, int32_t resetTimer);
void stateAiResetAlertTimer(LEVEL_OBJECT* character);
float stateAiGetSightRange(LEVEL_OBJECT* character);
float stateAiGetHearingRange(LEVEL_OBJECT* character);
float stateAiGetViewCosine(LEVEL_OBJECT* character);
float stateAiGetAwarenessRadius(LEVEL_OBJECT* character);
bool stateAiIsSoldier(const LEVEL_OBJECT* object);
bool stateAiIsEngaged(LEVEL_OBJECT* character);
bool stateAiIsActive(const LEVEL_OBJECT* object);
bool stateAiIsInactive(const LEVEL_OBJECT* object);
int32_t strikesGetCombatLevel(LEVEL_OBJECT* character);
// Creates the character of a mission character; null when refused.
using StateAiSetupFn = void (*)(LEVEL_OBJECT* character);
LEVEL_OBJECT* aiCreateCharacter(void* missionCharacter, int32_t typeIndex, const char* model, StateAiSetupFn setup);
void aiRemoveCharacterFromList(LEVEL_OBJECT* character);
// The streamed-room character table: per entry, the characters its room's streaming made. The
// streaming adds them; aiDestroyRoomCharacters destroys an entry's class-0 characters that are
// not the player and whose stateFlags bit 19 is clear, keeping the others listed. An index with
// no entry does nothing.
void aiAddRoomCharacter(int32_t index, LEVEL_OBJECT* character);
void aiDestroyRoomCharacters(int32_t index);
void aiClearRoomCharacters();
// Adds a character to gCharacterList; a full list refuses it with a warning and answers false.
bool stateAiAddToCharacterList(LEVEL_OBJECT* character);
// The alert debug line of a character: "%s: %d" with the level's name, the index clamped to the names.
void stateAiFormatAlert(const LEVEL_OBJECT* character, char* text, size_t size);

// The name of a character's mission character (the mission installs it; null: no name).
using StateAiNameFn = const char* (*)(const LEVEL_OBJECT* character);
extern StateAiNameFn gStateAiCharacterName;
// Where the AI's triggers go (the mission's object triggers unless replaced).
using StateAiTriggerFn = void (*)(LEVEL_OBJECT* subject, int32_t triggerType);
extern StateAiTriggerFn gStateAiTrigger;
constexpr int32_t TRIGGER_PLAYER_DETECTED = 17;
constexpr int32_t TRIGGER_CHARACTER_SEEN_PLAYER = 39;
// The mission-wide noise word (set pieces set it).
extern int32_t gStateAiNoise;

// ---- the last sighting and the other generic fields, beside the AI block ----
struct STATEAI_DATA {
  NAVI_TRIANGLE* sightFloor = nullptr;
  float sightPosition[3] = {};
  int32_t sightRoom = -1;
  bool hasSighting = false;
  LEVEL_OBJECT* chosen = nullptr;
  LEVEL_OBJECT* buddy = nullptr;  // the character he goes to meet (the mission pairs them)
  float spot[3] = {};
  float lookTimer = 0.0f;
  float lingerStart = -1.0f;
  float struggleTime = 0.0f;
  uint32_t struggleSound = 0;  // the struggle loop's script instance, 0 none
  float grenadeChance = 0.0f;
  uint16_t shotsLeft = 0;
  // The character's own route: the one last stepped (a path request takes the route-follow
  // record over, so the route to go back to is kept here) and its assignment entry, -1 none.
  uint8_t* currentRoute = nullptr;
  int32_t routeEntry = -1;
  bool followingOther = false;  // walking the route of the chosen character, not his own
  // The route countdowns run in 60-per-second ticks: the frame last counted, its ticks and the
  // part of a tick carried to the next frame; the frame each of the two counters (the pause
  // countdown, the wait) was last run down, so that a counter asked twice a frame runs once.
  uint32_t tickFrame = 0xFFFFFFFFu;
  int32_t ticksThisFrame = 0;
  float tickFraction = 0.0f;
  uint32_t runFrame[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  // What the mission's alarm writes: the alarm word (cleared by the reset), the answer to a
  // refused alert (2), and the action-point entry the character runs to (null: none).
  uint32_t alarmWord = 0;
  uint8_t alarmResponse = 0;
  void* actionPoint = nullptr;
  // The scripted target (command 156): a character or object, or a record of the mission (a
  // MISSION_OBJECT, whose placement a scripted spot is) when it names no made object.
  LEVEL_OBJECT* scriptTarget = nullptr;
  const void* scriptTargetRecord = nullptr;
};
// The generic fields of a character (kept in a table by the character's address).
STATEAI_DATA* stateAiData(LEVEL_OBJECT* character);
// Sets (or with both null clears) a character's scripted target: the object, else the record.
void stateAiSetScriptTarget(LEVEL_OBJECT* character, LEVEL_OBJECT* target, const void* record);
void stateAiForget(LEVEL_OBJECT* character);

// ---- senses ----
struct LOS_SIGHT_RESULT {
  int16_t visible = 0;
  int16_t room = -1;
  LEVEL_OBJECT* blocker = nullptr;
};
bool stateAiCanSeeCharacter(LEVEL_OBJECT* looker, float rangeScale, LEVEL_OBJECT* target, int32_t withLine,
                            float* distance);
bool aiLineOfSightTest(LEVEL_OBJECT* looker, const float* from, LEVEL_OBJECT* target, LOS_SIGHT_RESULT* result,
                       int32_t heroHiddenCheck, int32_t lowLine);
bool aiLineOfSightTest(LEVEL_OBJECT* looker, LEVEL_OBJECT* target);
bool stateAiCanSeeTarget(LEVEL_OBJECT* looker);
bool stateAiTargetLost(LEVEL_OBJECT* looker);
float aiGetEyeHeight(LEVEL_OBJECT* character);
bool stateAiUsesLowLine(LEVEL_OBJECT* character);
bool stateAiHearsCharacter(LEVEL_OBJECT* listener, LEVEL_OBJECT* target, float distance);
bool stateAiIsTouching(LEVEL_OBJECT* listener, float distance);
bool stateAiIsAware(LEVEL_OBJECT* observer, LEVEL_OBJECT* other, float distance);
bool stateAiIsBlinded(LEVEL_OBJECT* character);
float stateAiPitchToTarget(LEVEL_OBJECT* looker, LEVEL_OBJECT* target, float offset);
bool stateAiPitchTooSteepFor(LEVEL_OBJECT* looker, bool wide);
void stateAiRememberHeroSighting(LEVEL_OBJECT* looker);
void stateAiOnHeroSeen(LEVEL_OBJECT* looker);
// Whether a frame-sliced test runs for the character on this frame.
bool stateAiOnSlice(LEVEL_OBJECT* character);
bool stateAiChooseHeardCharacter(LEVEL_OBJECT* chooser);
// Debug drawing: a circle of 16 segments of the radius, 0.75 above the centre, as 3D lines.
void aiDrawCircle(const xmathVector* centre, float radius, uint32_t colour);
// Debug drawing of a path while the debug path switch is on: its points raised by 1.0, each linked
// to the one before by a red line.
struct PATH_RESULT;
extern uint32_t gAiDebugPathSwitch;
void aiDrawPathDebug(const PATH_RESULT* path);
// The other characters hunting the hero with him in view (kManyHunters for one told to act as many).
constexpr int32_t kManyHunters = 0x7FFFFFFF;
int32_t stateAiCountHunters(LEVEL_OBJECT* character);
// The return state a character goes back to: his definition's, the soldiers' return branch when
// a soldier's definition has none, else the definition's first state.
const CONTROL_STATE* stateAiDefaultReturnState(LEVEL_OBJECT* character);
// Logs a refusal of the game's data or scripts, framed "%s(%i): " with the unit's file and line
// as a failed check is; the game goes on.
void stateAiRefuse(const char* file, int32_t line, const char* text);
// Grenades thrown by characters whose mission object carries flag bit 21.
extern int32_t gStateAiGrenadesThrown;
// The alarm point a character is running to (null: none).
extern void* gStateAiAlarmPointRun;
// The target a script named for the next scripted grenade (null: none).
extern LEVEL_OBJECT* gStateAiScriptedGrenadeTarget;
// The struggle loop a struggling character plays (our own content; null: none).
struct SNDSCRIPT_INSTRUCTION;
extern SNDSCRIPT_INSTRUCTION* gStateAiStruggleLoopSFX;
// The rope's sound as an abseil starts (our own content; null: none).
extern SNDSCRIPT_INSTRUCTION* gStateAiAbseilRopeSFX;

// ---- the callbacks of the generic and soldier tables ----
#define STATEAI_CALLBACKS(X) \
  X(State, stateAiDieQuietly) \
  X(State, stateAiTrueC) \
  X(State, stateAiExitFreePath) \
  X(State, stateAiInvestigate) \
  X(State, stateAiFollowPath) \
  X(Bridge, stateAiNoBridge) \
  X(Condition, stateAiWorldFlags3) \
  X(Condition, stateAiLowCombatLevel) \
  X(State, stateAiEnterNormal) \
  X(State, stateAiStepRoute) \
  X(Condition, stateAiAlertTimerExpired) \
  X(State, soldierFightDropWeapon) \
  X(State, stateAiEnterAgitatedC) \
  X(Condition, stateAiIsMelee) \
  X(State, stateAiRandomAnimSpeedB) \
  X(Condition, stateAiSpotsTarget) \
  X(State, stateAiReleaseLookC) \
  X(State, stateAiEnterAgitated) \
  X(State, stateAiSetWorldFlag18) \
  X(State, stateAiTurnToActionPoint) \
  X(State, stateAiReleaseLook) \
  X(Condition, stateAiActionPointBehind) \
  X(State, stateAiGoToActionPoint) \
  X(State, stateAiFireAtTarget) \
  X(State, stateAiTrueF) \
  X(Condition, stateAiTargetWithin2p5) \
  X(Condition, stateAiHeroOnPosSide) \
  X(Condition, stateAiCanStepBack2) \
  X(Condition, stateAiHeroOnNegSide) \
  X(Condition, stateAiCanStepForward2) \
  X(Condition, stateAiFacingTarget5) \
  X(State, stateAiReloadAmmo) \
  X(State, stateAiThrowGrenade) \
  X(State, stateAiRandomAnimSpeedC) \
  X(State, bossFireAtHero) \
  X(State, stateAiReleaseLookHunting) \
  X(Condition, stateAiTakeSignal16) \
  X(Condition, stateAiTakeSignal17) \
  X(Bridge, stateAiBridgeOut) \
  X(Condition, stateAiTargetLostOrBlocked) \
  X(Condition, stateAiOutOfAmmo) \
  X(Condition, stateAiTargetWithin3) \
  X(Bridge, stateAiBridgeIn) \
  X(Condition, stateAiHoldsActionList1) \
  X(Condition, stateAiHoldsActionList2) \
  X(State, stateAiPathToLastSightingB) \
  X(Condition, stateAiHeroWithin4) \
  X(State, stateAiFireAtHeroIfSeen) \
  X(State, stateAiSeeTargetKeepState) \
  X(State, stateAiFireAtHeroIfSeenB) \
  X(Condition, stateAiCanStepBackQuarter) \
  X(Condition, stateAiNotFacingTarget5) \
  X(Condition, stateAiShouldThrowGrenade) \
  X(Condition, stateAiShouldThrowGrenadeB) \
  X(Condition, stateAiMayRaiseAlarm) \
  X(Condition, stateAiNotCloseOrBlocked) \
  X(Condition, stateAiPitchSmall) \
  X(Condition, stateAiFewOthersHunting) \
  X(Condition, stateAiIsScriptTarget) \
  X(Condition, stateAiCanSeeTarget) \
  X(Condition, stateAiWorldFlag19) \
  X(Condition, stateAiManyOthersHunting) \
  X(Condition, stateAiHasActionPoint) \
  X(Condition, stateAiTargetWithinSightX15) \
  X(Condition, stateAiCannotStepBack2) \
  X(Condition, stateAiCannotStepForward2) \
  X(State, stateAiAimAndFire) \
  X(State, stateAiTrueE) \
  X(Condition, stateAiCannotStepBackQuarter) \
  X(State, stateAiHuntIfSeen) \
  X(Condition, stateAiPlacedFlag2AndSeen) \
  X(Condition, stateAiPitchTooSteep) \
  X(State, stateAiLookAtTarget) \
  X(Condition, stateAiPlacedFlag8OrUnseen) \
  X(State, stateAiOrdinalAnimSpeedB) \
  X(State, stateAiFollowPathShoot) \
  X(State, stateAiExitFreePathB) \
  X(Condition, stateAiInHeroRoom) \
  X(Condition, stateAiTargetWithin10) \
  X(Condition, stateAiHearsHero) \
  X(Condition, stateAiHasBuddy) \
  X(State, stateAiPathToLastSighting) \
  X(State, stateAiEnterHunting) \
  X(State, stateAiPressAlarm) \
  X(State, stateAiPathToAlarmPoint) \
  X(State, stateAiFollowPathC) \
  X(State, stateAiEnterHuntingB) \
  X(Condition, stateAiAlarmPointAvailable) \
  X(Condition, stateAiWatchTarget) \
  X(Condition, stateAiOddOrdinal) \
  X(State, stateAiFacingLastSighting) \
  X(Condition, stateAiLastSightingAhead) \
  X(Condition, stateAiLastSightingBehind) \
  X(State, stateAiEnterAgitatedSlow) \
  X(State, stateAiListen) \
  X(Condition, stateAiRandomAnimSpeed) \
  X(Condition, stateAiHeroNoiseHeard) \
  X(Condition, stateAiReactToAlarm) \
  X(Condition, stateAiSuspicionRaisesAlarm) \
  X(State, stateAiTurnToRememberedSpot) \
  X(State, stateAiRememberHeroSpot) \
  X(Condition, stateAiRememberedSpotBehind) \
  X(State, stateAiEnterNormalSlow) \
  X(Condition, stateAiNoticesHeroForced) \
  X(State, stateAiTurnHomeDirection) \
  X(Condition, stateAiHomeDirectionBehind) \
  X(State, stateAiPathHome) \
  X(Condition, stateAiNoticesHero) \
  X(State, stateAiPathToFirstRoutePoint) \
  X(Condition, stateAiHasNoRoutes) \
  X(Condition, stateAiStateFlag8) \
  X(Condition, stateAiNearRouteStart) \
  X(State, stateAiLeaveRouteNormal) \
  X(Condition, stateAiSpotsTargetNear) \
  X(Condition, stateAiOrdinalAnimSpeed) \
  X(State, stateAiPathToHeroRoom) \
  X(State, stateAiFollowPathB) \
  X(State, stateAiReleaseLookHuntingB) \
  X(Condition, stateAiGrenadeFlag5) \
  X(Condition, stateAiMayThrowGrenadeFlagB) \
  X(State, stateAiReleaseLookB) \
  X(Condition, stateAiMayNotRaiseAlarm) \
  X(Condition, stateAiHighCombatLevel) \
  X(State, stateAiMeetBuddy) \
  X(State, stateAiPathToBuddy) \
  X(State, stateAiRouteAdvance) \
  X(Condition, stateAiRouteWaitOver) \
  X(State, stateAiClearRouteFlagA2) \
  X(Condition, stateAiTurnToRoutePoint) \
  X(State, stateAiStepRouteListen) \
  X(Condition, stateAiRouteWaitStart) \
  X(Condition, stateAiRouteCountDown) \
  X(Condition, stateAiRouteFlagA2) \
  X(Condition, stateAiOnRoute) \
  X(Condition, stateAiHasRoutes) \
  X(Condition, stateAiAwayFromHome) \
  X(State, stateAiEnterBored) \
  X(State, stateAiStepRouteDone) \
  X(Condition, stateAiCanBeBored) \
  X(State, stateAiStartFirstRoute) \
  X(Condition, stateAiInBridgeLoop) \
  X(State, stateAiStartRouteHunting) \
  X(State, stateAiStepRouteB) \
  X(State, stateAiSetFlag21) \
  X(State, stateAiClearFlag21) \
  X(Condition, stateAiNoDirectorCam) \
  X(State, stateAiTrue) \
  X(State, stateAiTrueB) \
  X(State, stateAiRandomAnimSpeedD) \
  X(Condition, stateAiRandomSpeedGrumble) \
  X(Condition, stateAiHeroNoiseRaisesAlarm) \
  X(Condition, stateAiAlarmRaised) \
  X(Condition, stateAiMissionFlag9) \
  X(State, stateAiStartAbseil) \
  X(State, stateAiEndAbseil) \
  X(State, stateAiStruggleUpdate) \
  X(State, stateAiSetReturnStruggle) \
  X(State, stateAiStruggleDrain) \
  X(Condition, stateAiHeroNotMarked) \
  X(Condition, stateAiTargetLost) \
  X(State, stateAiRememberHeroB) \
  X(Condition, stateAiHeroInStruggleState) \
  X(Condition, stateAiStruggleOver) \
  X(Condition, strikesHeroNotInStrike) \
  X(State, stateAiStartStruggle) \
  X(State, stateAiThrowScriptedGrenade) \
  X(State, stateAiSetBehaviour23) \
  X(State, stateAiZeroHealth) \
  X(State, stateAiMarkStruck) \
  X(State, stateAiKeepStateAsReturn) \
  X(State, stateAiFireAtChosen) \
  X(Condition, stateAiNotTypeFlag22) \
  X(Condition, stateAiGrenadeChance) \
  X(Condition, stateAiNoChosenChar) \
  X(State, stateAiTurnToChosenChar) \
  X(Condition, stateAiChosenCharBehind) \
  X(Condition, stateAiTypeFlag22) \
  X(Condition, stateAiChosenCharAhead) \
  X(State, stateAiStartCurveMove) \
  X(State, stateAiTimedFire) \
  X(Condition, aiCurveBoxNotAhead) \
  X(Condition, aiHasNoCurveBox) \
  X(State, stateAiFollowCharacterRoute) \
  X(Condition, stateAiIsSoldier) \
  X(Condition, stateAiStateFlag19) \
  X(Condition, securityIsSecurityDevice) \
  X(Condition, stateAiType30Voices) \
  X(State, stateAiPathToChosenCharacter) \
  X(Condition, miscbossIsType25) \
  X(State, stateAiEnterHuntingResetTimer) \
  X(Condition, stateAiHearsNoHero) \
  X(Condition, freakIsFreak) \
  X(Condition, stateAiHeroInFrontHalf) \
  X(Condition, stateAiTargetWithin5) \
  X(Condition, stateAiHeroBehindHalf) \
  X(Condition, stateAiInHeroRoomB) \
  X(Condition, stateAiTargetInView) \
  X(State, stateAiThrowGrenadeMarked) \
  X(Condition, stateAiTargetInHearing) \
  X(Condition, stateAiTypeFlag30) \
  X(State, stateAiRememberHero) \
  X(State, stateAiClearSceneFlag10) \
  X(State, stateAiSetSceneFlag10) \
  X(Condition, stateAiTargetWithin0p9) \
  X(State, stateAiElectrocuteSelf) \
  X(State, stateAiStopStruggle) \
  X(State, stateAiGrabHero) \
  X(State, stateAiLungeAtHero) \
  X(State, suppTurnTowardsHero) \
  X(Condition, harekBehaviourFlag1Clear) \
  X(State, stateAiResumeRoute) \
  X(State, stateAiResumeRouteAgitated) \
  X(State, stateAiSetFlag10) \
  X(State, stateAiClearFlag10) \
  X(Condition, stateAiTypeFlag18) \
  X(Condition, stateAiAlarmOnHeroFighting) \
  X(State, stateAiPlaceAtScriptSpot) \
  X(Condition, stateAiLingered5s) \
  X(State, stateAiVoiceShout) \
  X(Condition, stateAiTrueD) \
  X(State, stateAiResetStruggleTime) \
  X(Condition, stateAiHeroMarked) \
  X(Condition, harekInStateFlag14) \
  X(Condition, harekIsInFightMode) \
  X(Condition, harekNotInStateFlag14) \
  X(Condition, harekNotInFightMode) \
  X(State, stateAiThrowWeaponAtHero) \
  X(State, stateAiSetDefaultReturn) \
  X(State, stateAiFollowGrabber) \
  X(State, stateAiReleaseGrabbed) \
  X(Condition, stateAiNotManyHunting) \
  X(State, stateAiFallBackToDefault) \

// The soldier definitions' own callbacks.
#define STATEAI_DEF_CALLBACKS(X)             \
  X(Init, stateAiSoldierInit)                \
  X(Pre, stateAiSoldierPreUpdate)            \
  X(Pre, stateAiSoldierPreUpdateF)           \
  X(Grab, stateAiStartUniversalAction)       \
  X(Hit, soldierFightOnHit)                  \
  X(Death, soldierFightOnDeath)              \
  X(Warning, soldierFightOnAttackWarning)    \
  X(Reaction, soldierFightHitReactionState)  \
  X(Override, soldierFightFindStrikeTargets)

enum STATEAI_CALLBACK : uint16_t {
  STATEAI_CB_FIRST_ = HAREK_CB_END_ - 1,  // the entries follow the hero's in the callback table
#define STATEAI_CB_ENUM(kind, fn) C_##fn,
  STATEAI_CALLBACKS(STATEAI_CB_ENUM) STATEAI_DEF_CALLBACKS(STATEAI_CB_ENUM)
#undef STATEAI_CB_ENUM
  STATEAI_CB_END_
};

#define STATEAI_DECLARE_State(fn) int32_t fn(LEVEL_OBJECT* character, const CONTROL_STATE* state);
#define STATEAI_DECLARE_Condition(fn) int32_t fn(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
#define STATEAI_DECLARE_Bridge(fn) const CONTROL_STATE* fn(LEVEL_OBJECT* character, const CONTROL_STATE* target);
#define STATEAI_DECLARE_Init(fn) void fn(LEVEL_OBJECT* character);
#define STATEAI_DECLARE_Pre(fn) int32_t fn(LEVEL_OBJECT* character);
#define STATEAI_DECLARE_Grab(fn) void fn(LEVEL_OBJECT* character, LEVEL_OBJECT* other, int32_t kind);
#define STATEAI_DECLARE_Hit(fn) int32_t fn(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker, int16_t zone, uint32_t hitInfo);
#define STATEAI_DECLARE_Death(fn) void fn(LEVEL_OBJECT* character, LEVEL_OBJECT* killer);
#define STATEAI_DECLARE_Warning(fn) void fn(LEVEL_OBJECT* character, LEVEL_OBJECT* attacker, int32_t attackId, uint32_t height);
#define STATEAI_DECLARE_Reaction(fn) const CONTROL_STATE* fn(LEVEL_OBJECT* character, int32_t kind);
#define STATEAI_DECLARE_Override(fn) void fn(LEVEL_OBJECT* character);
#define STATEAI_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
STATEAI_CALLBACKS(STATEAI_DECLARE)
STATEAI_DEF_CALLBACKS(STATEAI_DECLARE)
#undef STATEAI_DECLARE

// The callback table's entries of this module, in the order of STATEAI_CALLBACK.
#define STATEAI_TABLE_ENTRY(kind, fn) cs##kind##Callback(#fn, fn),

// ---- the watched placed objects ----
// Placed objects whose model class asks it are listed when they are made, in the first free of
// eight slots (none when all are taken); a slot frees itself when its object is destroyed.
constexpr int32_t STATEAI_WATCHED_MAX = 8;
int32_t stateAiWatchedPlacedObjects(LEVEL_OBJECT** out, int32_t capacity);

// ---- voices ----
// The voice entries; each names a sound script of ours, silent while the bank lacks it.
enum : int32_t {
  STATEAI_VOICE_DIE_QUIETLY, STATEAI_VOICE_GRUMBLE, STATEAI_VOICE_TYPE30_A, STATEAI_VOICE_TYPE30_B,
  STATEAI_VOICE_SHOUT, STATEAI_VOICE_HUH, STATEAI_VOICE_ELECTROCUTED, STATEAI_VOICE_ELECTROCUTED_B,
  STATEAI_VOICE_HELD, STATEAI_VOICE_HELD_FREED,
  STATEAI_VOICE_COUNT
};
extern const char* const gStateAiVoices[STATEAI_VOICE_COUNT];
void stateAiPlayVoice(LEVEL_OBJECT* character, int32_t entry);

// ---- the tables ----
extern const CONTROL_STATE* const gStateAiTableStates[];
extern const int32_t gStateAiTableStateCount;
extern const CONTROL_STATE_DEF gSoldierDefs[7];  // types 0, 1, 2, 10, 16, 21 (shared callbacks), then 26
extern const CONTROL_STATE_DEF gSoldierDefE;     // type 9
// The bridge table: {lead-in animation, lead-in state, loop animation, lead-out animation, lead-out state}.
struct STATEAI_BRIDGE_ROW {
  uint32_t leadInAnim;
  const CONTROL_STATE* leadIn;
  uint32_t loopAnim;
  uint32_t leadOutAnim;
  const CONTROL_STATE* leadOut;
  // A row of the security devices' own lead states: a device takes the first such row of a loop
  // before any other, and nobody else takes it.
  bool devices = false;
};
extern const STATEAI_BRIDGE_ROW gStateAiBridgeTable[];
// The row a character's bridges use for a loop animation: a security device's own row first,
// else the first row of the loop meant for everyone; null when none holds the loop.
const STATEAI_BRIDGE_ROW* stateAiBridgeRow(const LEVEL_OBJECT* character, uint32_t loopAnim);
extern const int32_t gStateAiBridgeRowCount;
// Rows whose loop animation an earlier row already holds: the later ones are never found. Appends
// one line per shadowed row to text (when given) and answers their count.
int32_t stateAiCheckBridgeTable(const STATEAI_BRIDGE_ROW* rows, int32_t count, char* text, size_t size);
