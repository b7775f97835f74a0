#pragma once
// The mission's alarm: one level for the whole level (0..3, 3 the full alarm), the alerts through
// which cameras, guns, tripwires, scripts and the hero's actions reach the characters, the
// investigation of a point, and the mission's two lists of action points that alerted
// characters run to.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;

extern int32_t gAlarmLevel;
extern uint32_t gAlarmStartFrame;  // gMissionFrameCount at the last change

// Raises the alarm (a source with stateFlags bit 19 only restarts the alarm's frame); at level 3
// the group and the zone of zoneRoom are alerted and "Red Alert" fires for the hero. Answers 1
// when the level rose. Mission 7 keeps its alarm as it is.
int32_t Mission_SetAlarmLevel(LEVEL_OBJECT* source, int32_t level, const void* group, int32_t zoneRoom);
void Mission_ResetAlarm();
// 1 when the character accepted the alert (and, with act, went for an alarm or action point).
int32_t Mission_AlertCharacter(LEVEL_OBJECT* character, int32_t act);
int32_t Mission_AlertGroup(const void* group);
int32_t Mission_AlertZoneByName(const char* name);
int32_t Mission_AlertRoom(int32_t roomId);
const char* Mission_GetRoomZoneName(int32_t roomId);
int32_t Mission_AlertRoomZone(int32_t roomId);
uint32_t Mission_AlertCharactersNearHero(LEVEL_OBJECT* source);
int32_t Mission_AlertCharactersNearPoint(const xmathVector* point, float radius);
int32_t Mission_AlertCharactersToNoise(const xmathVector* point, LEVEL_OBJECT* source, int32_t room,
                                       NAVI_TRIANGLE* triangle);
void Mission_SetCharacterInvestigatePoint(LEVEL_OBJECT* character, const xmathVector* point, int32_t room,
                                          NAVI_TRIANGLE* triangle);
void Mission_SendGroupToInvestigate(const void* group, const xmathVector* point, int32_t room,
                                    NAVI_TRIANGLE* triangle);
void Mission_PickHunter();
LEVEL_OBJECT* Mission_FindNearestCharacterOfType(LEVEL_OBJECT* from, int32_t typeIndex);
// Action points: entries (8 bytes: point record, holder) of the first or second list, by address.
void* Mission_FindNearestPoint(LEVEL_OBJECT* character, int32_t list, void* current);
void* Mission_ClaimNearestActionPoint(LEVEL_OBJECT* character);
// The entry of the first (list 0) or second list the character's mission character holds.
void* Mission_HeldActionPoint(LEVEL_OBJECT* character, int32_t list);
// Forgets which characters hold which action points (every mission start).
void Mission_ResetActionPoints();
// Whether the character took an alert (typeFlags bit 18).
int32_t Mission_IsCharacterAlerted(LEVEL_OBJECT* character);
// The characters of a character group: member count and the member's mission character.
int32_t Mission_GroupMemberCount(const void* group);
void* Mission_GroupMember(const void* group, int32_t index, uint32_t** taken);
// The level object made for a mission character (null when none).
LEVEL_OBJECT* Mission_CharacterObject(const void* missionCharacter);
// The gun zone (a 100-byte record of the hero's room, its box at offset 68) whose box meets a
// sphere of 1.0 around the hero: the first such, or null. The debug drawing of the room's boxes.
void* Mission_FindGunZoneOfHero();
void Mission_DrawGunZones();
// Restarts the level where it stands: the level is shut down without its full part (the music
// goes on) and initialised again, through the hook the game installs (nothing without one).
void Mission_RestartLevel();
extern void (*gMissionRestartLevelHook)();
