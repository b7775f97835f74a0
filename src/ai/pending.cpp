// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "ai/ai.h"
#include "core/pending.h"
#include "core/pendingf.h"

// placeholder until the control states and the hero land
#include "level/levelobj.h"
void controlStateSet(LEVEL_OBJECT*, int32_t, int32_t) { PENDING_CALL(); }

#include "ai/statehooks.h"
// --- called by rooms and level objects ---
#include "collision/roomneeds.h"
// placeholders until the hero and the generic AI states land
int32_t harekSpecialCondition(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  PENDING_CALL();
  return 0;
}
// The states stand as records without animation or transitions until their tables land; the
// characters' ones hand the character back to his definition's first state on their first update.
#include "ai/controlstate.h"
#include "ai/Stateai.h"
const CONTROL_STATE harekSpecialState = {"harekSpecial", 0, 0, 1, 1, nullptr, 0, 0, C_stateAiFallBackToDefault, 0, nullptr, 0};
// placeholder until the hero's blown-up state lands
const CONTROL_STATE gPlayerBlownUpState = {"harekBlownUp", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};


// ---- called by the hero ----
#include "ai/harekneeds.h"
// placeholder until the front end's cheat flags land
#include "ai/strikes.h"
uint8_t gCheatFlag4 = 0;

// ---- called by the generic AI ----
#include "ai/Stateai.h"
#include "ai/stateaineeds.h"
// Until floor height and line of sight land, tests may answer the generic AI's straight walks.
StateAiWalkFn gStateAiWalkStandIn = nullptr;

// ---- called by route following ----
#include "ai/aimoveneeds.h"
#include "ai/statehooks.h"
// --- called by line of sight ---
#include "collision/losneeds.h"

// --- called by level-group building and unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"

// --- called by the weapons ---
#include "ai/weaponneeds.h"
#include "ai/weapons.h"
// placeholder until the weapon shot at a target lands: the shot is recorded with its accuracy
void Weapon_FireAtTarget(LEVEL_OBJECT*, const xmathVector*, LEVEL_OBJECT* target, float accuracy) {
  pending::recordf("Weapon_FireAtTarget %s %.2f", target ? "target" : "none", double(accuracy));
}
// placeholder until the watched placed objects land
#include "level/placeneeds.h"
void stateAiWatchPlacedObject(LEVEL_OBJECT*) { PENDING_CALL(); }

#include "level/securitystates.h"
// placeholder until the message music and the route walk's point objects land: no message
// names music, no route point names an object, no path to one is made
int32_t aiStructPendingMessageMusic(LEVEL_OBJECT*) {
  PENDING_CALL();
  return -1;
}
int32_t stateAiRoutePointHasObject(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  PENDING_CALL();
  return 0;
}
int32_t stateAiPathToRouteObject(LEVEL_OBJECT*, const CONTROL_STATE*) {
  PENDING_CALL();
  return 0;
}

// --- called by the game commands (ai/scriptorders.h) ---
#include "ai/scriptorders.h"
// placeholders until the scripted carry state and the hero's weakened state land: each records
// its name and what it was given
void stateAiScriptCarry(LEVEL_OBJECT*, int32_t on) { pending::recordf("stateAiScriptCarry %d", int(on)); }
void harekEnterWeakenedState(LEVEL_OBJECT*) { pending::recordf("harekEnterWeakenedState"); }
void harekSetRecoveryTiming(float seconds) { pending::recordf("harekSetRecoveryTiming %.2f", double(seconds)); }

// placeholder until the soldiers' hit grunts land: the grunt is recorded
#include "ai/soldierFight.h"
void soldierFightPlayHitSound(LEVEL_OBJECT* character) { pending::recordf("soldierFightPlayHitSound %s", character ? "object" : "none"); }
// placeholder until the hero's timed reactions land: the reaction is recorded
#include "ai/harek.h"
void heroStartReaction(float seconds, float recovery, int32_t kind, int32_t mode) {
  pending::recordf("heroStartReaction %.2f %.2f %d %d", double(seconds), double(recovery), int(kind), int(mode));
}
