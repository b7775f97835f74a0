#pragma once
// Electricity: jagged arcs drawn from a reseeded generator (the seed, the world time and the
// frame count fix the shape, so nothing is stored), arcs over the bones of a body and ground
// strikes, the electrocution timer and shocks of characters, scripted bolts between two points
// and electrified wire fences in a mission box. Every arc saves the shared effects generator's
// state and puts it back, so other users of the generator see no difference. Main thread only.
#include <cstdint>

#include "collision/segquery.h"
#include "core/xmath.h"

struct CAMERA;
struct SCENE_OBJECT;
struct LEVEL_OBJECT;
struct PRIM_BLOCK;
struct GLASS_PANE;
struct SNDSCRIPT_INSTRUCTION;
struct gobj;

// The general-object kinds of this module.
constexpr int8_t GOBJ_ELECTRIC_BOLT = 1, GOBJ_ELECTRIC_SET = 6;
// The VRAM sprites the arcs and the ground glow use.
constexpr int32_t LIGHTNING_SPRITE = 54, LIGHTNING_GLOW_SPRITE = 52;
constexpr int32_t LIGHTNING_MAX_SEGMENTS = 16;

// The fence's hum and its shutdown (null plays nothing).
extern SNDSCRIPT_INSTRUCTION* gElectricFenceLoopSFX;
extern SNDSCRIPT_INSTRUCTION* gElectricFenceShutdownSFX;

// One arc from p0 to p1 for the camera: passes strips of the segments (at most 16), style 0 blue,
// 1 purple, 2 and above grey.
void lightningDrawArc(CAMERA* camera, const xmathVector* p0, const xmathVector* p1, float width, int32_t passes,
                      int32_t segments, int32_t seed, int32_t style);
// The same geometry bowed upward, white.
void lightningDrawArcWhite(CAMERA* camera, const xmathVector* p0, const xmathVector* p1, float width, int32_t passes,
                           int32_t segments, int32_t seed);
// One textured strip along the cubic curve p0 c1 c2 p1 into an open block (colour RGBA, red low).
void lightningDrawBolt(PRIM_BLOCK* block, const xmathVector* p0, const xmathVector* c1, const xmathVector* c2,
                       const xmathVector* p1, int32_t segments, float width, uint32_t colour);
// Eight arcs between the bones of the object whose type bits share a bit of the mask.
void lightningDrawBodyArcs(CAMERA* camera, SCENE_OBJECT* object, uint32_t boneMask, float width);
// A strike from a random bone down to near the point, with a glow on the ground.
void lightningDrawGroundStrike(CAMERA* camera, SCENE_OBJECT* object, const xmathVector* point, float radius,
                               int32_t seed);
// A point drawn in the unit ball, scaled to the length (a point shorter than 0.01 becomes (1, y, z)).
xmathVector lightningRandomOffset(float length);

// The electrocution timer (seconds in the AI block; 0 not electrocuted). The electric sound plays
// on the character only when the timer leaves 0.
void lightningElectrocute(LEVEL_OBJECT* character, float seconds);
void lightningStopElectrocution(LEVEL_OBJECT* character);
// 60 damage at the point and 1.5 s of electrocution; the player's camera shakes by shake (above 0).
void lightningShock(LEVEL_OBJECT* character, const xmathVector* point, float shake);
// The continuous hurt of an electric floor or a bolt this frame: 60 a second to the player only.
void lightningFloorShock(LEVEL_OBJECT* character);

// A scripted bolt's buffer.
constexpr uint32_t BOLT_ON = 0x1, BOLT_VISIBLE = 1u << 17;

struct ELECTRIC_BOLT {
  xmathVector start, end;
  int16_t startRoom, endRoom;
  int32_t seed;
  float width, jitter, interval, timer;
  uint32_t flags;  // bit 0 on; 1-8 passes; 9-16 segments; 17 visible
  SEGMENT_QUERY query;

  int32_t passes() const { return int32_t((flags >> 1) & 0xFF); }
  int32_t segments() const { return int32_t((flags >> 9) & 0xFF); }
};

// An electrified fence: the set of panes switched on for one mission box, and each pane's own
// record with its three arcs.
constexpr int32_t FENCE_SET_PANES = 20;

struct GLASS_ELECTRIC_SET {
  GLASS_PANE* panes[FENCE_SET_PANES];
  int16_t rooms[FENCE_SET_PANES];
  int32_t count;
  const uint8_t* box;
  uint32_t hum;
};

struct ELECTRIC_ARC {
  xmathVector start, end;
  float life, delay;
};

struct GLASS_ELECTRIC_PANE {
  xmathVector boxMin, boxMax;  // in the pane's space, z 0
  xmathMatrix matrix;          // the pane's placement in the world when it was electrified
  xmathVector centre;
  float radius;
  float checkTimer;
  int32_t roomCount;
  int32_t rooms[2];
  int32_t arcCount;
  ELECTRIC_ARC arcs[3];
  GLASS_PANE* pane;
};

// A scripted bolt between two points of two rooms, blinking with the interval (0 stays lit).
gobj* electricBoltCreate(const xmathVector* start, int32_t startRoom, const xmathVector* end, int32_t endRoom,
                         float width, int32_t passes, int32_t segments, float interval, float jitter);

// A mission box as the fences read it: its 60-byte bounding-box record (extents at 8, Euler
// angles at 36, centre at 48). Switches the fences in the box on or off.
void glassSetPanesElectrified(const uint8_t* missionBox, int32_t on);
// One pane made electric in the room (a general object whose kill clears the pane's link).
gobj* glassElectrifyPane(GLASS_PANE* pane, int32_t room);
