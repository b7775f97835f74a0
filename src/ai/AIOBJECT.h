#pragma once
// The AI objects' room reach: whether one room lies within a number of portal crossings of
// another, and whether a route comes near a room. Dormancy and route following ask it.
#include <cstdint>

// Whether roomB is reached from roomA through fewer than maxSteps portal crossings (room ids -1
// give 0). A room id that is not built ends the search with "AI ROOM PROB" and answers 0.
int32_t aiObjectRoomsWithin(int32_t roomA, int32_t roomB, int32_t maxSteps);
// Whether any point of the mission route lies in a room within 4 crossings of the room.
int32_t aiObjectRouteNearRoom(const void* route, int32_t room);

// ---- alarm points and the alarm reaction ----
struct LEVEL_OBJECT;
struct LEVEL_GROUP;
// The klaxon of the operated alarm point: the point, its operator, the keep-alive value, the
// frame countdown to the next playing, the playing's handle and how often it sounded.
struct KLAXON_TASK {
  void* point = nullptr;
  LEVEL_OBJECT* character = nullptr;
  float keepAlive = 1.0f;
  int32_t countdown = 1;
  uint32_t sound = 0;
  int32_t plays = 0;
};
extern void* gActiveAlarmPoint;     // the alarm point whose klaxon runs, null when none
extern int32_t gAlarmReactionDelay;  // frames before characters react to an alarm again
extern void* gHeroGunZone;
// The object point nearest the character (last frame's placement, exact distance, the first of
// equals); null when none lies within 100.0.
void* aiObjectFindNearestAlarmPoint(LEVEL_OBJECT* character);
void aiObjectOperateAlarmPoint(void* point, LEVEL_OBJECT* character);
// Creates the point's group's members that are neither taken nor created.
void aiObjectCallReinforcements(void* point);
int32_t aiObjectCountSpawned();
void aiObjectResetAlarmTimer(LEVEL_OBJECT* character);
void aiObjectClearGunZone();
// The running klaxon, null when none.
const KLAXON_TASK* aiObjectKlaxonTask();
// Whether a point may change without the hero noticing: farther than distance from him (1.0 for
// a character of type 21) and behind the render camera.
struct xmathVector;
int32_t aiObjectBodyOutOfView(const void* missionCharacter, const xmathVector* point, float distance);
// A spawner: brings members of the group (neither taken nor made) in at the spawn reference's
// placement, once a second, while fewer than 24 spawned characters live; count of them (or
// without end), immediate ones even in view or onto an occupied spot.
void aiObjectStartSpawner(const void* spawnReference, const void* group, int32_t count, int32_t immediate,
                          int32_t unlimited);

// ---- scripted fire, the rise, the script's alarm point and the gun zone ----
// The member entry of the group after the given one (from the start after the last; the first
// with null) whose character exists; null when none does.
void* suppNextGroupMember(const void* group, void* member);
// Nothing: the set pieces call it where they have nothing to do.
void aiObjectDoNothing(int32_t value);
// Fire at the group's members in turn: the next one every interval seconds, for limit seconds.
void aiObjectFireAtGroup(LEVEL_OBJECT* character, const void* group, float interval, float limit, float accuracy);
// Fire into a mission bounding box for duration seconds.
void aiObjectStartBoxFire(LEVEL_OBJECT* character, const void* box, float duration, float accuracy, float second);
// A character's scripted firing: the subject, the box (its block offset, -1 none), the fire
// duration and the time fired so far, and the two fractions (accuracy and the second one).
struct AI_FIRE_ORDER {
  LEVEL_OBJECT* subject = nullptr;
  int64_t box = -1;
  float duration = 0, elapsed = 0;
  float accuracy = 0, second = 0;
};
const AI_FIRE_ORDER* aiObjectFireOrder(const LEVEL_OBJECT* character);
void aiObjectForgetFireOrder(const LEVEL_OBJECT* character);
// The box-fire states' walk along a mission curve: an end of the curve within this reach starts
// it, at this pace (units a second).
constexpr float kCurveMoveReach = 2.0f;
constexpr float kCurveMoveSpeed = 1.5f;
// Whether the character's walk along a curve is under way.
int32_t aiObjectCurveMoving(const LEVEL_OBJECT* character);
// Whether the character's line of fire along its facing, out to its sight range, meets its box.
int32_t aiCurveBoxAhead(LEVEL_OBJECT* character);
// A point of the box to fire at (a random one across it at its placement's height), or without a
// box the point straight ahead at the sight range.
void aiObjectBoxFireTarget(LEVEL_OBJECT* character, const void* box, xmathVector* out);
// Raises the object 2.35 above its placement over five seconds, then holds it a tenth of one.
void aiObjectStartRaise(LEVEL_OBJECT* object);
// Builds the script's own alarm point at the mission object (the three values are kept, not read)
// and operates it with the object made for it.
void aiObjectAlarmSoundPoint(void* missionObject, uint32_t a, uint32_t b, uint32_t c);
void* aiObjectScriptAlarmPoint();
// Each frame: the gun zone of the hero's room that holds him while the game camera has a fight
// focus, else none.
void aiObjectTrackGunZone();

// ---- bodies and thrown crates ----
// Once a frame: the first dead or frozen character whose body timer has run out and whose spot
// is out of the hero's view (or which sinks) is destroyed; a sinking body goes down a unit a
// second meanwhile.
void aiObjectRemoveBodies();
// Throws the crate from where it stands at the target (the thrower's position when null) along a
// ballistic arc of that speed or that flight time (-1.0 when not given; the time wins when both
// are). The crate tumbles, hurts the hero when it reaches him and breaks when it lands, touches
// something or has flown limit frames. Neither a speed nor a time, a time or speed of 0 or less,
// and throwing the hero himself are failed checks.
void CreateThrowCrateObjectWithGravity(LEVEL_OBJECT* thrower, LEVEL_OBJECT* crate, const xmathVector* target,
                                       int32_t limit, float speed, float time);
// The running throws (for checks): the frames the crate's flight was given.
int32_t aiObjectThrowCount();
int32_t aiObjectThrowFrames(const LEVEL_OBJECT* crate);
