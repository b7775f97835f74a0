#pragma once
// The AI support library: distances between characters and points (exact and approximate), the
// view-cone and side tests, the current target, holding and releasing one character by another,
// smoothed turning, the navigation triangle under a point, debug lines, a one-slot global sound,
// the alert debug print, the music change when a character first spots the hero, and a few
// small helpers.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct CONTROL_STATE;
struct NAVI_TRIANGLE;
struct SNDSCRIPT_INSTRUCTION;

// Distances (a level object's position is its scene object's placement of the copy named).
float suppApproxDistance(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b);
float suppExactDistance(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b);
float suppPointDistance(const xmathVector* p, const xmathVector* q);
float suppApproxPointDistance(const xmathVector* p, const xmathVector* q);
float suppDistanceToPoint(const LEVEL_OBJECT* object, const xmathVector* point);
float suppApproxDistanceToPoint(const LEVEL_OBJECT* object, const xmathVector* point);

// Views and sides.
bool suppIsInFieldOfView(LEVEL_OBJECT* looker, const LEVEL_OBJECT* other);
bool suppIsWithinViewAngle(const LEVEL_OBJECT* looker, const LEVEL_OBJECT* other, float cosine);
void suppGetLocalOffset(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b, xmathVector* out);
bool suppIsOnNegSide(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b);
bool suppIsInFront(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b);

// The current target: the chosen one while it is a live, visible character, else the hero.
LEVEL_OBJECT* suppGetCurrentTarget(LEVEL_OBJECT* character);
float suppTurnTowardsPoint(LEVEL_OBJECT* character, const xmathVector* point, float maxRate, float acceleration);
int32_t suppTurnTowardsHero(LEVEL_OBJECT* character);
int32_t suppTurnTowardsTarget(LEVEL_OBJECT* character);
// Sets the character's heading (radians, as given) and turns both copies of his placement to it
// about their own position.
void suppSetHeading(LEVEL_OBJECT* character, float heading);

// Holding.
void suppGrabCharacter(LEVEL_OBJECT* holder, LEVEL_OBJECT* held, const CONTROL_STATE* state, uint32_t holderBone,
                       uint32_t heldBone);
void suppGrabCharacterInPlace(LEVEL_OBJECT* holder, LEVEL_OBJECT* held, const CONTROL_STATE* state,
                              uint32_t holderBone, uint32_t heldBone, int32_t yawOnly);
void suppHoldCharacter(LEVEL_OBJECT* holder, LEVEL_OBJECT* held, const CONTROL_STATE* state, uint32_t holderBone,
                       uint32_t heldBone);
void suppReleaseGrabbed(LEVEL_OBJECT* holder, LEVEL_OBJECT* held);

NAVI_TRIANGLE* suppFindNaviTriangle(const xmathVector* point, int32_t roomId);
void suppSetAnimReachScale(LEVEL_OBJECT* character, uint32_t animation, float distance);
// The reach step: a character in reach mode has his root motion's travel scaled by his reach scale.
void suppReachStep(LEVEL_OBJECT* character);

// Debug lines: at most 16 a frame.
constexpr int32_t SUPP_DEBUG_LINES = 16;
struct SUPP_DEBUG_LINE {
  float from[3], to[3];
  uint32_t colour;
};
extern SUPP_DEBUG_LINE gSuppDebugLines[SUPP_DEBUG_LINES];
extern int32_t gSuppDebugLineCount;
void suppClearDebugLines();
void suppAddDebugLine(const xmathVector* from, const xmathVector* to, uint32_t colour, float lift);
void suppDrawDebugLines();

// Texts.
int32_t suppComparePrefixNoCase(const char* a, const char* b);
void suppReplaceChar(char* text, char from, char to);

void suppRandomPointInCircle(const xmathVector* centre, float radius, xmathVector* out);
void aiAnglesToPoint(const xmathMatrix* matrix, const xmathVector* point, xmathVector* out);
void aiMatrixFromAngles(const xmathVector* position, xmathMatrix* out, const xmathVector* angles);

// The global sound slot.
extern uint32_t gSuppGlobalSound;
void suppPlayGlobalSound(SNDSCRIPT_INSTRUCTION* script);
void suppStopGlobalSound();

void suppSetMarker(LEVEL_OBJECT* object);
void suppClearMarker(LEVEL_OBJECT* object);
void suppSetFlag31(LEVEL_OBJECT* object);
uint32_t suppRandom64();
extern uint32_t gSuppSliceCounter;
// Moves the frame slice on by one: run once a world frame, before the characters update.
void suppAdvanceSliceCounter();

// Debug: the screen points (sixteenths, as point_to_screen_fixed gives them) of the characters
// of the active list that a camera sees and whose level-object stateFlags lack bit 23, projected
// with the current camera; characters off the screen are not listed.
struct SUPP_PROJECTED_CHARACTER {
  LEVEL_OBJECT* character = nullptr;
  int32_t screen[4] = {};
};
constexpr int32_t SUPP_PROJECTED_MAX = 100;
struct SUPP_PROJECTED_CHARACTERS {
  int32_t count = 0;
  SUPP_PROJECTED_CHARACTER entries[SUPP_PROJECTED_MAX];
};
extern SUPP_PROJECTED_CHARACTERS gSuppProjectedCharacters;
void suppProjectCharacters();

// The alert debug print of the character the debug index selects (null: nothing).
extern LEVEL_OBJECT* gSuppDebugCharacter;
void suppPrintAlertDebug();

// First-sighting music.
struct SUPP_SPOTTED_MUSIC {
  int32_t restoreTrack = -1;
  int32_t playing = 0;
  int32_t room = -1;
};
extern SUPP_SPOTTED_MUSIC gSuppSpottedMusic;
void suppStartSpottedMusic(int32_t track);
void suppRestoreMusic();
void suppMusicTick();

void suppSetSoundLevelByDistance(LEVEL_OBJECT* object, uint32_t handle, float distance, float far, float volume);
void suppArrayRemove(void* array, int32_t index, int32_t elementSize, int32_t* count);

// The scripted animations the task code plays by entry (filled at module start).
constexpr int32_t SUPP_SCRIPT_ANIMS = 13;
extern uint16_t gSuppScriptAnims[SUPP_SCRIPT_ANIMS];
void suppInitScriptAnims();
// A point in a bone's frame of the object's model, into the world (previous-frame bones).
void suppTransformBonePoint(const LEVEL_OBJECT* object, int32_t bone, const xmathVector* in, xmathVector* out);
// Destroys every character of type index 9 and clears its mission object's created object.
void suppDestroyType9Characters();

// The root-motion path of an animation, as suppIsAnimPathClear builds and tests it.
constexpr int32_t SUPP_PATH_POINTS = 40;
constexpr uint32_t SUPP_PATH_SIDE = 1u << 28;   // the foot of the event at or before the point
constexpr uint32_t SUPP_PATH_KEY = 1u << 30;    // a key of the ground motion
constexpr uint32_t SUPP_PATH_EVENT = 1u << 31;  // a foot event falls on the point
struct SUPP_PATH_POINT {
  float position[3];
  float time;
  uint32_t flags;
};
struct SUPP_PATH {
  SUPP_PATH_POINT points[SUPP_PATH_POINTS];
  int32_t count = 0;
};
extern SUPP_PATH gSuppAnimPath;
// Inserts one event time with its side; false when the list is full.
bool suppPathInsertTime(SUPP_PATH* path, float time, uint32_t side);
// Inserts the times (ended by the first -1.0) in order, the side alternating from the first;
// stops at the first that cannot be inserted.
void suppPathInsertEventTimes(SUPP_PATH* path, const float* times, int32_t count, uint32_t firstSide);
// Fills the path from an animation's ground motion (its keys, or the start and the end).
bool suppBuildAnimPath(SUPP_PATH* path, const struct ANIMATION* animation);
void suppTransformPathPoints(SUPP_PATH* path, const xmathMatrix* matrix);
bool suppIsAnimPathClear(LEVEL_OBJECT* character, uint32_t animation);
// The path-search triangle beside one of the room's plain portals within 1.5 of the object's
// height: the first, or with a count pointer the last portal's (null when that one does not
// qualify) while every qualifying portal is counted.
NAVI_TRIANGLE* suppFindPortalTriangleNearHeight(const LEVEL_OBJECT* object, int32_t roomId, int32_t* count);

// The approximate distance from the object to the last point of the character's path; -1.0
// without a path.
float suppDistanceToPathEnd(LEVEL_OBJECT* character, const LEVEL_OBJECT* object);
// The search point of a room for investigation: a walkable triangle of the room's mesh (of the
// marked room when inMarkedRoom is set, whose search may lead anywhere in it) chosen away from the
// character. outRoom receives the room searched, -1 when the room is not built; the answer is
// null when the room has no triangle to search.
NAVI_TRIANGLE* suppFindSearchPoint(LEVEL_OBJECT* character, int32_t roomId, int32_t inMarkedRoom, int32_t* outRoom,
                                   int32_t unused);
// ---- lookups in the mission data (records are addresses inside the loaded mission block) ----
// The MISSION_OBJECT of the first mission character whose type has the player flag (null when
// none); the character record itself through the out pointer when one is given.
void* suppFindPlayerRecord(void** outCharacter);
int32_t suppCountTriggersOfType(int32_t type);
// The character group whose name matches, ignoring case; null when none does.
void* suppFindGroupByName(const char* name);
bool suppGroupHasMember(const void* group, const void* missionCharacter);
// The first bounding box whose name begins with the given one, ignoring case ("arena" when no
// name is given); boxes without a name are passed over.
void* suppFindNamedSpot(const char* name);
// The first bounding box whose name equals the given one, ignoring case.
void* suppFindBoxByName(const char* name);
// Whether the object's position (this frame's placement) lies inside the box, placed by its
// Euler angles and centre; false when either is missing.
bool suppIsObjectInBox(const void* box, const LEVEL_OBJECT* object);
