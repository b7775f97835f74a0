#pragma once
// Destructibles: walls that fill an opening until they are blown up, free-standing breakable
// pieces, and floor parts that give way under a character or a blast. Each is a level object of
// kind 13 listed in the destructible lists of the rooms it touches; blasts reach them by radius,
// line of sight and the camera test the faces of the walls still standing.
#include <cstdint>

#include "core/xmath.h"

struct FACE_SET;
struct LEVEL_GROUP;
struct LEVEL_OBJECT;
struct MODEL;
struct NAVI_MESH;
struct NAVI_TRIANGLE;
struct PORTAL;
struct ROOM;

constexpr uint16_t DESTRUCT_KIND = 13;
// The mission's destructible record: 68 bytes in a MISSION_ROOM's table (pointer at 68, count at
// 72): the placement, then the model's name.
constexpr uint32_t DESTRUCT_RECORD_SIZE = 68;
constexpr uint32_t DESTRUCT_RECORD_MODEL = 64;
// The pairs a room's destructible list holds.
constexpr int32_t DESTRUCT_ROOM_MAX = 40;
// Distinct floor groups one radius blast breaks at most.
constexpr int32_t DESTRUCT_BLAST_GROUPS_MAX = 30;

enum : int16_t { DESTRUCT_WALL = 0, DESTRUCT_PIECE = 1, DESTRUCT_FLOOR = 2 };
enum : int16_t { DESTRUCT_INTACT = 0, DESTRUCT_BROKEN = 1, DESTRUCT_BLAST_PROOF = 2 };

// The kind record of a kind-13 object (its kindData, zeroed at creation).
struct DESTRUCT_PART {
  int16_t partType;
  int16_t locked;      // not 0: cannot be blown up
  int16_t state;       // DESTRUCT_INTACT, DESTRUCT_BROKEN or DESTRUCT_BLAST_PROOF
  int16_t typeMask;    // 1 wall, 2 piece, 4 floor part
  int16_t group;       // floor part: the destructible id of its triangles, else -1
  int16_t part;        // floor part: its number within the group, else -1
  int16_t standProof;  // floor part: only blasts break it
  int16_t floorPart;   // made from a placed item; blasts that ask so pass it over
  xmathVector centre;  // the model's centre in the world
  int64_t source;      // the mission record's offset (-1 for placed items)
  void (*onBlowUp)(LEVEL_OBJECT* object, const xmathVector* point);
};

// A room's destructible list entry: the part and, for a wall, the face set that stands for it.
struct DESTRUCT_PAIR {
  LEVEL_OBJECT* object;
  const FACE_SET* faces;
};

// The part of a kind-13 object, else null.
DESTRUCT_PART* destructPartOf(const LEVEL_OBJECT* object);
// The pairs of a room's list and their count.
DESTRUCT_PAIR* destructRoomPairs(const ROOM* room, int32_t* count);

// Creation. The group loader calls destructCreate (room, records, count) for the room's table;
// the placed items of types 17 and 13 come through destructCreateFromGpi and
// destructCreateFloorPart. The common creator answers the object, null when it is not made.
void destructCreate(ROOM* room, const void* records, int32_t count);
LEVEL_OBJECT* destructCreateFromRecord(uint32_t record, int32_t roomId);
void destructCreateFromGpi(ROOM* room, const void* item);
// The item's three 16-bit words at 76 are the part's group, its number and its stand-proof mark.
LEVEL_OBJECT* destructCreateFloorPart(ROOM* room, const void* item, uint16_t group);
LEVEL_OBJECT* destructCreate(int16_t partType, MODEL* model, const xmathMatrix* placement, int32_t roomId,
                             PORTAL* portal);
// After a group's rooms are built: lists every part standing in the group in its rooms, and a
// wall whose opening leads into the group in the room on that side as well.
void destructRegisterGroup(LEVEL_GROUP* group);
// False (the failed check "Too many blowup walls" logged) when the room's list is full.
// The wall's face set is the first of the mesh's wall sets near its centre (none without a mesh).
bool destructAddToRoom(int32_t roomId, LEVEL_OBJECT* object, const NAVI_MESH* mesh);
void destructRemoveFromRoom(LEVEL_OBJECT* object);

// Blasts. Answers 1 when a floor group broke.
int32_t destructBlowUpInRadius(int32_t roomId, const xmathVector* point, float radius, int32_t force = 0,
                               int32_t passPoint = 0, int32_t skipFloorParts = 0);
void destructBlowUp(LEVEL_OBJECT* object, int32_t force, const xmathVector* point);
int32_t destructBreakGroupInRoom(ROOM* room, int32_t group);
// Floors under characters.
void destructStandOnFloor(LEVEL_OBJECT* object, NAVI_TRIANGLE* floor);
void destructBreakGroup(int32_t roomId, int32_t group, int32_t mode, const xmathVector* point);
int32_t destructBreakPart(int32_t roomId, int32_t group, int32_t part, int32_t mode);

// Segments against the faces of the intact walls of a room; destructRoomWallBlocks tests b to a
// and copies the hit to the outputs.
int32_t destructRoomWallHit(int32_t roomId, const xmathVector* start, const xmathVector* end);
int32_t destructRoomWallBlocks(ROOM* room, const xmathVector* a, const xmathVector* b, xmathVector* outPoint,
                               xmathVector* outNormal);

// The nearest breakable part whose type shares a bit with mask and whose height lies in the
// range; null when none lies within maxDistance.
LEVEL_OBJECT* destructFindNearest(const xmathVector* point, float maxDistance, int32_t mask, float minY, float maxY);
void destructSetBreakable(LEVEL_OBJECT* object, int32_t breakable);
void destructTriangleIds(const NAVI_TRIANGLE* triangle, int32_t* group, int32_t* part);
