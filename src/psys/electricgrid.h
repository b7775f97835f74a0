#pragma once
// Electrified floor grids: rooms whose navigation mesh has electrified triangles (flag 0x1000)
// get a grid (at most 4 in a level). While a grid is on and its room seen, sparks jump between
// pairs of its triangles; a character standing on one while the grid is live is struck, hurt
// and electrocuted. Scripts switch grids, set their spark count and split them into up to three
// height zones switched on their own. Main thread only.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct LEVEL_GROUP;
struct NAVI_TRIANGLE;
struct ROOM;
struct SCENE_OBJECT;

constexpr int32_t ELECTRIC_GRID_POOL = 4, ELECTRIC_GRID_SPARKS = 13, ELECTRIC_GRID_ZONES = 3;
constexpr uint32_t NAVI_ELECTRIC_FLAG = 0x1000;
// Room flags: the room has electrified triangles; its electric floor is live.
constexpr uint16_t ROOM_ELECTRIC = 0x10, ROOM_ELECTRIC_LIVE = 0x20;

// Grid flags.
constexpr uint32_t GRID_IN_USE = 0x1, GRID_ON = 0x2, GRID_ZONED = 0x4, GRID_SPARKS_ZONED = 0x80;
// Spark flags above the seed's 16 bits.
constexpr uint32_t SPARK_ZONED = 1u << 16;

struct ELECTRIC_GRID_ZONE {
  float lowest, highest;
  uint16_t defined;
  int16_t on;
};
struct ELECTRIC_GRID_SPARK {
  uint32_t flags;  // 0-15 the arc seed, 16 zoned, 17-20 the zone
  float life, delay;
  const xmathVector* start;
  const xmathVector* end;
};
struct ELECTRIC_GRID_PAIR {
  NAVI_TRIANGLE* triangle;
  NAVI_TRIANGLE* partner;  // null when the room has no second electrified triangle
};
struct ELECTRIC_GRID {
  uint32_t flags;  // GRID_*; 3-6 the zone count; 8-15 the spark count (signed byte)
  int16_t room;
  int16_t triangleCount;
  ELECTRIC_GRID_ZONE zones[ELECTRIC_GRID_ZONES];
  ELECTRIC_GRID_PAIR* triangles;  // heap, triangleCount pairs
  ELECTRIC_GRID_SPARK sparks[ELECTRIC_GRID_SPARKS];

  int32_t sparkCount() const { return int32_t(int8_t(uint8_t(flags >> 8))); }
  int32_t zoneCount() const { return int32_t((flags >> 3) & 0xF); }
};

extern ELECTRIC_GRID gElectricGrids[ELECTRIC_GRID_POOL];
extern int32_t gElectricGridCount;
extern int32_t gElectricGridSoundWait;     // contacts left before the next zap on a character
extern uint32_t gElectricGridContactFrame;  // gFrameCount of the latest contact

// Mission start: the pool, the count, the sound wait and the contact frame cleared.
void electricGridInit();
// Level shutdown: every grid's triangle array freed and its record emptied.
void electricGridFreeAll();
// Room creation, for a room with electrified triangles. A fifth grid is refused ("Too many
// e-f" in the log) and the room's floor stays dead.
void electricGridCreate(int32_t roomId);
// The grids of the rooms of a level group that is being released.
void electricGridRelease(LEVEL_GROUP* group);
void electricGridUpdate();
// The room's grid on or off with a spark count (at most 13); "EF prob roomID %d\n" without one.
void electricGridSwitch(int32_t roomId, int32_t on, int32_t sparks);
// Zone zone (0..2) of the room's grid of zoneCount (1..3) zones: its height range and state.
// A bad zone, count or room is refused with "EF prob" in the log.
void electricGridSetZone(int32_t roomId, int32_t zoneCount, int32_t zone, float highest, float lowest, int32_t on);
void electricGridSwitchZone(int32_t roomId, int32_t zone, int32_t on);
// Whether the room's floor is live at the height (always without zones).
int32_t electricGridIsLive(int32_t roomId, float height);
// A level object on an electrified triangle close to the floor this frame.
void electricGridContact(LEVEL_OBJECT* object);

// A placed scenery model: the model "%s.mdl" of the name (the mission start is refused without
// it) as a scene object of the mission scene at the matrix in the room, drawn exactly when its
// room is seen. Null when it is not made (no scene, no room, a matrix that is not finite).
SCENE_OBJECT* placedModelCreate(ROOM* room, const xmathMatrix* matrix, const char* name);
