#pragma once
// Force fields: the glowing electric walls of the rooms' force-field lists (four at a time),
// switched and flickered by scripts, drawn as a two-layer quad, blocking navigation steps and
// strikes while on and shocking characters that cross them (trigger 47); and the two short lists
// of temporary hazards that the grid grenade and a script lay: spark points (a ring wall of
// radius 7) and electric grids (a line 28 long).
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct LEVEL_GROUP;
struct NAVI_TRIANGLE;
struct PORTAL;
struct ROOM;

struct FFIELD_STATE {
  xmathMatrix matrix{};
  float box[6] = {};
  xmathVector corners[4] = {};
  float scrollU = 0, scrollV = 0;
  float radius = 0;
  uint32_t record = 0;  // the MISSION_FORCEFIELD (its offset in the mission block)
  xmathVector localCentre{0, 0, 0};
  xmathVector navCentre{0, 0, 0};
  uint32_t flags = 0;  // 0 on; 1-5 switch state; 6 flickering; 7-11 flicker phase; 12-14 arc side; 15 nav blocked
  float strength = 0;
  float fadeSpeed = 0;
  uint8_t baseColourA[4] = {};
  uint8_t colourA[4] = {};
  uint8_t baseColourB[4] = {};
  uint8_t colourB[4] = {};
  PORTAL* portal = nullptr;
  float flickerTimer = 0;
  float arcPause = 0;
  float arcTime = 0;
  float arcSeed = 0;
};
enum : uint32_t { FFIELD_ON = 1, FFIELD_FLICKERING = 1u << 6, FFIELD_NAV_BLOCKED = 1u << 15 };
inline uint32_t ffieldSwitchState(const FFIELD_STATE* s) { return (s->flags >> 1) & 0x1F; }
inline uint32_t ffieldFlickerPhase(const FFIELD_STATE* s) { return (s->flags >> 7) & 0x1F; }

struct FFIELD_SLOT {
  FFIELD_STATE* state = nullptr;
  ROOM* room = nullptr;
  uint32_t used = 0;
  uint32_t loopSound = 0;
};
constexpr int32_t FFIELD_SLOTS = 4;
extern FFIELD_SLOT gForceFields[FFIELD_SLOTS];
struct SNDSCRIPT_INSTRUCTION;
extern SNDSCRIPT_INSTRUCTION* gForceFieldLoopSFX;
extern SNDSCRIPT_INSTRUCTION* gForceFieldOnSFX;
extern SNDSCRIPT_INSTRUCTION* gForceFieldOffSFX;

struct SPARK_POINT {
  xmathVector position{0, 0, 0};
  LEVEL_OBJECT* owner = nullptr;
  float timeLeft = 0;
};
// A force field's electric grid. Its own name would be the one the floor grids' record has
// (psys/electricgrid.h): the two are different records.
struct FIELD_ELECTRIC_GRID {
  xmathVector endA{0, 0, 0}, endB{0, 0, 0};
  xmathVector normal{0, 0, 0};
  LEVEL_OBJECT* owner = nullptr;
  const void* group = nullptr;  // a character group of the mission
  int32_t liveCount = 0;
  float strength = 0;
};
constexpr int32_t FFIELD_HAZARDS = 4;
extern SPARK_POINT gSparkPoints[FFIELD_HAZARDS];
extern int32_t gSparkPointCount;
extern FIELD_ELECTRIC_GRID gFieldElectricGrids[FFIELD_HAZARDS];
extern int32_t gFieldElectricGridCount;

void ffieldInit();
// The records of a room's force-field list (96 bytes each); a fifth field at one time is logged
// ("Too many ff") and not made.
void ffieldCreateFromMission(ROOM* room, const void* records, int32_t count);
void ffieldKillInLevelGroup(LEVEL_GROUP* group);
// The slot of a record (its offset), null when its field was never made.
FFIELD_SLOT* ffieldSlotOf(uint32_t record);
// A record without a field is logged ("ffield = NULL") and skipped.
void ffieldCommand(uint32_t record, int32_t on, int32_t flicker);
void ffieldSetColours(uint32_t record, int32_t a1, int32_t a2, int32_t a3, int32_t b1, int32_t b2, int32_t b3);
void ffieldAddSparkPoint(LEVEL_OBJECT* owner, const xmathVector* point);
void ffieldAddGrid(LEVEL_OBJECT* owner, const xmathMatrix* matrix);
uint32_t ffieldIsSparkOwner(const LEVEL_OBJECT* object);
void forceFieldUpdateAll();
void ffieldCheckCharacter(LEVEL_OBJECT* character, int32_t room);
uint32_t ffieldSegmentBlocked(const xmathVector* from, const xmathVector* to, int32_t roomId);
int32_t ffieldBlocksNavStep(const NAVI_TRIANGLE* from, const NAVI_TRIANGLE* to);
