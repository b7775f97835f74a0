#pragma once
// What every boss shares: the boss flag and the battle's phase bytes, the steps of a boss's
// init as routines each boss calls with its own values, the shape of a boss's hit callback, the
// settings a battle changes and its destroy puts back; and the shared boss functions: the
// finishing-strike offers, the stun window, the phase conditions, the defeat step, the boss
// start points, the grab endings and the one-frame push with its guard.
//
// The state and condition callbacks here join the control-state callback table after the
// vehicles'. A boss's definition puts its strike check in the definition's override slot (the
// hero's strike-target scan calls it in place of the generic scan while the boss is his foe) and
// its strike state in the hero-query slot (the hero state that plays the strike).
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "ai/strikes.h"
#include "core/xmath.h"
#include "level/vehicle.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;

// The level-object flag of every boss (stateFlags bit 19; the hero's blows on it count a fifth).
constexpr uint32_t BOSS_FLAG = 1u << 19;
// The level object's hit-immunity bit (behaviourFlags): no blow lands.
constexpr uint32_t BOSS_HIT_IMMUNE = 1u << 24;
// The state flag A bits (the low word of a state's flags) of states a boss cannot be hurt in,
// and the guarded bit among them.
constexpr uint64_t BOSS_STATE_INVULNERABLE = csBit(0) | csBit(5) | csBit(10) | csBit(27);
constexpr uint64_t BOSS_STATE_GUARDED = csBit(0);
// The object trigger type of "Boss Defeated".
constexpr int32_t BOSS_DEFEATED_TRIGGER = 31;

extern int8_t gBossPhase;       // the battle's phase, from 0; the phase count when beaten
extern int8_t gBossPhaseCount;  // the battle's number of phases
extern int8_t gBossVulnerable;  // 1 while the stun window is open to the finishing strike
// The creature battle's face-to-face mode: its offer looks for the front, not the back.
extern int32_t gDrulmakFaceToFace;
// The strike-target record as the last offer found it, before it put the boss in front: which
// relation (front, negative side, back, positive side) the boss was offered from.
extern STRIKE_TARGETS_SAVED gStrikeTargetPrevious;
enum : int32_t { BOSS_STRIKE_FRONT = 0, BOSS_STRIKE_NEG_SIDE = 1, BOSS_STRIKE_BACK = 2, BOSS_STRIKE_POS_SIDE = 3 };
// The relation the last offer found (BOSS_STRIKE_*), -1 none.
int32_t miscbossOfferedRelation();

// The character type index of a character (its mission type's index, else its typeId).
int32_t miscbossTypeOf(const LEVEL_OBJECT* character);

// ---- init ----
// The global settings a battle may change; each is put back by the destroy only when saved.
struct BOSS_SAVED_SETTINGS {
  enum : uint32_t { RELEASE_MODE = 1, LOCK_CANCEL = 2, MISSION = 4, WORLD_FLAGS = 8 };
  uint32_t saved = 0;
  int32_t releaseMode = 0;
  float lockCancelDistance = 0;
  uint32_t mission = 0;
  uint32_t worldFlags = 0;
};
// A boss's values for the shared init steps.
struct BOSS_SETUP {
  uint32_t stateFlags = 0;         // further level-object flags besides BOSS_FLAG
  uint32_t sceneFlags = 0;         // scene-object flags set
  LEVEL_OBJECT** global = nullptr; // the boss's global, null for none
  const char* hudModel = nullptr;  // the boss panel's head model, null: no panel
  int32_t hudKind = 0;
  bool targetsPlayer = true;
  int32_t framing = -1;            // the hero's boss-opponent framing kind, -1: no opponent call
  float framingA = 0, framingB = 0;
  int8_t phases = 1;
  // Settings changed for the battle (saved first): the release mode, the lock cancel distance.
  uint32_t changes = 0;            // BOSS_SAVED_SETTINGS bits of the two below
  int32_t releaseMode = 0;
  float lockCancelDistance = 0;
  float turnSpeed = -1, turnAcceleration = -1, fastTurn = -1;  // below 0: kept
};
void miscbossInitMark(LEVEL_OBJECT* boss, const BOSS_SETUP& setup);      // step 1
void miscbossInitGlobal(LEVEL_OBJECT* boss, const BOSS_SETUP& setup);    // step 2
void miscbossInitHud(LEVEL_OBJECT* boss, const BOSS_SETUP& setup);       // step 3
void miscbossInitTarget(LEVEL_OBJECT* boss, const BOSS_SETUP& setup);    // step 4
void miscbossInitOpponent(LEVEL_OBJECT* boss, const BOSS_SETUP& setup);  // step 5
void miscbossInitPhases(const BOSS_SETUP& setup);                        // step 6
void miscbossInitSettings(const BOSS_SETUP& setup, BOSS_SAVED_SETTINGS* saved);  // step 7
void miscbossInitTurning(LEVEL_OBJECT* boss, const BOSS_SETUP& setup);   // step 8
// Steps 1 to 8 in order.
void miscbossInit(LEVEL_OBJECT* boss, const BOSS_SETUP& setup, BOSS_SAVED_SETTINGS* saved);

// ---- blows ----
// A boss's reactions by the zone of the blow, and its hurt sound.
struct BOSS_HIT_RULE {
  const CONTROL_STATE* special = nullptr;  // zone bit 7
  const CONTROL_STATE* high = nullptr;     // bit 0
  const CONTROL_STATE* left = nullptr;     // bit 3
  const CONTROL_STATE* right = nullptr;    // bit 5
  const CONTROL_STATE* front = nullptr;    // bit 6 and every other blow
  const char* hurtScript = nullptr;        // null: none
  bool hurtOnAttacker = false;             // the hurt sound plays on the attacker
  bool bounce = true;                      // a refused blow plays a hit reaction
  // A boss-specific refusal (null: none).
  bool (*refuses)(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker) = nullptr;
};
// The state the blow's zone picks.
const CONTROL_STATE* miscbossPickReaction(const BOSS_HIT_RULE& rule, int16_t zone);
// Whether the boss refuses every blow now: an invulnerable state or the hit-immunity bit.
bool miscbossRefusesBlow(const LEVEL_OBJECT* boss);
// The shape of a boss's hit callback: 0 refused, 1 the blow counted.
int32_t miscbossHit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone, const BOSS_HIT_RULE& rule);

// ---- destroy ----
// Puts back what the init saved, kills the particle systems and swipe trails by handle (0 none;
// each cleared), and clears the boss global.
void miscbossDestroy(const BOSS_SAVED_SETTINGS* saved, uint32_t* effects, int32_t effectCount, uint32_t* trails,
                     int32_t trailCount, LEVEL_OBJECT** global);

// ---- the shared functions ----
void miscbossOfferBossStrike(LEVEL_OBJECT* boss);
void miscbossOfferBossStrikeFromSide(LEVEL_OBJECT* boss);
void miscbossBossDefeated(LEVEL_OBJECT* boss);
int32_t miscbossIsBossStartPoint();
void miscbossPushCharacter(LEVEL_OBJECT* character, const xmathVector* direction, float scale);
void miscbossUpdatePushTimer(LEVEL_OBJECT* character);

#define MISCBOSS_CALLBACKS(X)                       \
  X(State, miscbossOpenStunWindow)                  \
  X(State, miscbossUpdateStunWindow)                \
  X(State, miscbossCountStunHit)                    \
  X(Condition, miscbossIsStunWindowClosed)          \
  X(Condition, miscbossIsPhase0)                    \
  X(Condition, miscbossIsPhase1)                    \
  X(Condition, miscbossIsPhase2)                    \
  X(State, miscbossClearVulnerable)                 \
  X(State, miscbossReleaseAndSteerFree)             \
  X(State, miscbossReleaseHeldAndSteerFree)         \
  X(State, miscbossRestoreDefaultState)      \
  X(Init, miscbossAllyInit)                  \
  X(Pre, miscbossReturnOne)                  \
  X(State, miscbossAllyIntroEnter)           \
  X(State, miscbossAllyIntroExit)            \
  X(Condition, miscbossAllyMayBeckon)        \
  X(State, miscbossAllyFaceBoss)             \
  X(Override, miscbossAllyStrikeCheck)       \
  X(HeroQuery, miscbossAllyStrikeState)      \
  X(State, miscbossAllyGrabHero)             \
  X(State, miscbossAllyFocusBoss)            \
  X(State, miscbossAllyRelease)              \
  X(Init, miscbossSoldierInit25)             \
  X(Init, miscbossSoldierInit)               \
  X(Pre, miscbossSoldierPreUpdate)           \
  X(Condition, miscbossIsType28)             \
  X(Condition, miscbossIsType31)             \
  X(Condition, miscbossTargetWithin09)

enum MISCBOSS_CALLBACK : uint16_t {
  MISCBOSS_CB_FIRST_ = VEHICLE_CB_END_ - 1,  // the entries follow the vehicles'
#define MISCBOSS_CB_ENUM(kind, fn) C_##fn,
  MISCBOSS_CALLBACKS(MISCBOSS_CB_ENUM)
#undef MISCBOSS_CB_ENUM
  MISCBOSS_CB_END_
};
#define MISCBOSS_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
MISCBOSS_CALLBACKS(MISCBOSS_DECLARE)
#undef MISCBOSS_DECLARE

// ---- the boss-battle support characters ----
// The ally of the Brontavex battle (type 11), set by its init; whether its throw may be offered
// (1 at level load, cleared when taken, set again by the end of the battle).
extern LEVEL_OBJECT* gPendrathAlly;
extern int32_t gAllyThrowAvailable;
extern const CONTROL_STATE_DEF gMiscbossAllyDef;               // type 11
extern const CONTROL_STATE_DEF gMiscbossPlaceholderDefs[2];    // types 22, 23
extern const CONTROL_STATE_DEF gMiscbossSoldierDefs[3];        // types 25, 28, 31
extern const CONTROL_STATE miscbossAllyGrabState;
// The hero's throw state puts the ally into its grab of him.
void miscbossAllyTakeHero(LEVEL_OBJECT* hero);
// The soldiers' stance asks for the next move here first: a type-28 soldier's brawler moves, an
// armed type-31 soldier's armed moves; null for every other soldier (his style's combos).
const CONTROL_STATE* miscbossPickSoldierMove(LEVEL_OBJECT* soldier);
const CONTROL_STATE* miscbossPickBrawlerMove(LEVEL_OBJECT* soldier);
const CONTROL_STATE* miscbossPickArmedMove(LEVEL_OBJECT* soldier);

// ---- the void droids' strike offer ----
// Offers the boss as the finishing strike's target from the one relation (BOSS_STRIKE_*); -1 only
// clears the strike-target words.
void miscbossOfferStrikeAs(LEVEL_OBJECT* boss, int32_t relation);

// ---- the piloted void droid ----
struct REMOTE_DROID {
  xmathMatrix matrix{};
  xmathMatrix heroMatrix{};
  int32_t heroRoom = -1;
  int32_t alive = 0;
  int32_t dying = 0;
  float dyingTimer = 0;
  LEVEL_OBJECT* droid = nullptr;
  float strafeTime = 0, moveTime = 0, turnTime = 0;
  xmathVector position{0, 0, 0};
  float yaw = 0;
  float cameraAngles[3] = {};
  xmathVector cameraOffset{0, 0, 0};
  float moveSpeed = 0, strafeSpeed = 0, turnSpeed = 0;
  int32_t idleAnim = -1;
  int32_t gunAnimId = -1;
  float aimAngles[3] = {};
  float gunAngles[3] = {};
  float aimEase = 0.1f;
  float heat = 0;
  int32_t overheated = 0;
  int32_t weaponState = 1;
  int32_t weaponAnim = -1;
  int32_t ammo = 0;
  float chargeTime = 0;
  LEVEL_OBJECT* lockTarget = nullptr;
  xmathVector lockPoint{0, 0, 0};
  float lockTime = 0;
  char consoleRing[1024] = {};
  int32_t ringRead = 0, ringWrite = 0;
  char consoleLines[3][48] = {};
  int32_t consoleLine = 0;
  float flashTimer = 0;
};
extern REMOTE_DROID* gRemoteDroid;
extern const uint8_t* gRemoteDroidGun;
// The piloted droid's level object while one runs, else null.
LEVEL_OBJECT* miscbossRemoteDroidObject();
// Game command 133: a piloted droid at the placeholder's placement in the room; the player takes
// it. Null when refused (no model, or a droid already runs).
LEVEL_OBJECT* miscbossCreateRemoteDroid(SCENE_OBJECT* placeholder, int32_t room);
// The end starts: control returns to the hero after the seconds (nothing without a droid).
void miscbossRemoteDroidStartDying(float seconds);
// The damage flash (not while dying).
void miscbossRemoteDroidFlash();
// The droid's per-frame function and its view, drawn in view mode 4 in place of the HUD.
void miscbossRemoteDroidUpdate(LEVEL_OBJECT* droid);
void miscbossRemoteDroidDraw();
// Mission start forgets (frees) any record; the shutdown frees one still there.
void miscbossRemoteDroidClear();
void miscbossRemoteDroidFree();
// The console: the text is queued and typed one character a frame.
void miscbossRemoteDroidConsolePrint(const char* text);
void miscbossRemoteDroidConsoleStep();
// The steps of the frame (stick values in -1..1).
void miscbossRemoteDroidTurn(float t);
void miscbossRemoteDroidMove(float f);
void miscbossRemoteDroidAim(float x, float y);
// The stick's aim cursor (each coordinate in -1..1), centred for each new droid.
extern float gRemoteDroidAimCursor[2];
// The droid's custom animation: on its pose step it turns the gun bone (relative to its parent) to
// the gun's angles.
struct ANIM_INSTANCE;
void miscbossRemoteDroidGunBone(SCENE_OBJECT* object, ANIM_INSTANCE* instance, uint32_t phase, float argument);
void miscbossRemoteDroidCoolGun();
void miscbossRemoteDroidWeapons();
// The console and caption texts 504 to 518 (the UI table's, else the English wording).
const char* miscbossRemoteDroidText(int32_t id);
