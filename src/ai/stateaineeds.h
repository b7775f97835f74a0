#pragma once
// What the generic AI calls of the Parts not yet built (route following and paths, alarm points,
// the mission's character creation, alarm level and alerts, line of sight, weapons, the soldiers'
// fight states, the strikes' rest state, the set pieces' states). Until their modules land the
// recording placeholders stand in the owning subsystem's pending.cpp.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct CONTROL_STATE;
struct NAVI_TRIANGLE;
struct LOS_SIGHT_RESULT;

// Line of sight between two level objects (collision/los.cpp), the offset the segment's
// thickness; fills the result.
int32_t losCanSee(LEVEL_OBJECT* from, LEVEL_OBJECT* to, LOS_SIGHT_RESULT* result, float offset,
                  const xmathVector* fromPoint, const xmathVector* toPoint);
// Route following: straight walks, path requests and steps, freeing a path.
bool aiMoveCanWalkStraight(LEVEL_OBJECT* character, const xmathVector* move);
int32_t aiRequestPathToPoint(LEVEL_OBJECT* character, const xmathVector* point, int32_t room, LEVEL_OBJECT* goal);
int32_t aiMoveFollowPath(LEVEL_OBJECT* character);
int32_t aiRouteStep(LEVEL_OBJECT* character);
void aiFreePathPoints(LEVEL_OBJECT* character);
// The search point of a room for a character going to look for someone; false when none.
bool stateAiPathToSearchPoint(LEVEL_OBJECT* character, LEVEL_OBJECT* target);
// Alarm points: restarts the alarm-reaction countdown of a character.
void aiObjectResetAlarmTimer(LEVEL_OBJECT* character);
extern int32_t gAlarmReactionDelay;
// The mission: character creation and start state, the alarm level, alerts, the mission flags.
LEVEL_OBJECT* Mission_CreateCharacter(void* missionCharacter, const char* model);
void Mission_SetCharacterStartState(LEVEL_OBJECT* character);
#include "level/missionalarm.h"  // the alarm level and the alerts
// The flag word of a character's mission object, 0 for none.
uint32_t Mission_ObjectFlags(const LEVEL_OBJECT* character);
// The room id a mission character names and whether that room is loaded.
bool Mission_CharacterRoomLoaded(const void* missionCharacter);
extern int32_t gMissionStartRunning;
extern int32_t gLevelStartStateFlag;
// Weapons: a dropped weapon falls free in its carrier's room with his mission character as owner.
void weaponDropFalling(LEVEL_OBJECT* carrier, LEVEL_OBJECT* weapon);
// Weapons: whether the carried weapon is a melee weapon.
bool weaponIsMelee(const LEVEL_OBJECT* weapon);
// The soldiers' fight: whether the character is in one of the fight states.
bool soldierFightInFightState(const LEVEL_OBJECT* character);
// The hero's bone 0x4000 height (the eye), false when his model has none.
bool harekEyeHeight(LEVEL_OBJECT* hero, float* height);

// Weapons: a soldier's shot at a target (1 when he is a gunner), the throwing hand and the throw.
int32_t Weapon_SoldierShoot(LEVEL_OBJECT* soldier, int32_t useFacing, int32_t fireNow, int32_t flatAim, int32_t flag,
                            LEVEL_OBJECT* target);
void Weapon_GetThrowHand(LEVEL_OBJECT* thrower, xmathVector* point);
void Weapon_ThrowGrenade(const xmathVector* hand, int32_t room, LEVEL_OBJECT* thrower, LEVEL_OBJECT* target);
// The target to shoot or throw at (none: the stored point); the lob and the straight throw tests.
LEVEL_OBJECT* Weapon_GetShootTarget(LEVEL_OBJECT* character);
int32_t Weapon_CanThrowStraight(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target);
int32_t Weapon_CanLobGrenade(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target);
// Alarm points (object points of the mission, 44 bytes, or the one a script builds): the nearest
// to a character, operating one, the one whose klaxon runs.
void* aiObjectFindNearestAlarmPoint(LEVEL_OBJECT* character);
void aiObjectOperateAlarmPoint(void* point, LEVEL_OBJECT* character);
extern void* gActiveAlarmPoint;
// An object point's mission object (its identity, the subject of its triggers) and room; null
// and -1 for a point that is not a record of the mission's object points.
void* Mission_ObjectPointObject(const void* point);
int32_t Mission_ObjectPointRoom(const void* point);
// Route following: a path to the first point of a route-assignment entry's route.
int32_t aiMovePathToRouteStart(LEVEL_OBJECT* character, const uint8_t* routeEntry);
// The hero's strikes and the soldiers' fight.
bool strikesHeroInStealthStrike();
bool soldierFightIsMultiStrikeTarget(LEVEL_OBJECT* character);
// The mission character's route assignments: their count, the first entry and the first point of
// its route (when asked and present).
int32_t Mission_CharacterRoutes(const void* missionCharacter, void** firstEntry, xmathVector* firstPoint);

// The hero's struggle state (null while the hero has none).
extern const CONTROL_STATE* gHarekStruggleState;
// The effects layer: a character's own effects each frame, and whether a burning particle system
// sets him on fire.
void effectsUpdateCharacter(LEVEL_OBJECT* character);
int32_t effectsCatchFireFromParticles(LEVEL_OBJECT* character);
// States of other modules the tables reach.
extern const CONTROL_STATE soldierStance, soldierReturnBranch, fightState05, fightState48, fightState49;
extern const CONTROL_STATE securityLeadIn11001, securityLeadOut11003;
extern const CONTROL_STATE bossLeadIn13102, bossLeadOut13104;
// The freak's idle, where the soldiers' path home hands a freak back.
extern const CONTROL_STATE freakIdle;

// Stand-ins the placeholders answer through until their modules land (tests set them).
using StateAiCreateFn = LEVEL_OBJECT* (*)(void* missionCharacter, const char* model);
extern StateAiCreateFn gStateAiCreateStandIn;
// An explosion of the radius at the point (the electrocuted captive's end).
void effectsExplosion(const xmathVector* position, float radius);
