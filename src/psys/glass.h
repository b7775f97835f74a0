#pragma once
// Breakable glass: the panes of windows, glass walls and wire fences in the models of rooms and
// objects, their smashing into 48 pieces along 16 random cracks (a wire fence is cut into four
// strips instead), the rigid-body fall of the pieces, characters kicking loose pieces, the
// segment test that sight and shots use on glass, and the drawing of glass and fence strips.
// Fixed pools, no allocation; main thread only.
#include <cstdint>

#include "core/xmath.h"

struct SCENE_OBJECT;
struct CAMERA;
struct LEVEL_OBJECT;
struct MODEL;
struct gobj;
struct GLASS_SHARD;

// A glass definition in model data: 288 bytes, in the space of the pane's bone (or of the
// object when the object carries its glass in object space).
constexpr uint32_t GLASS_DEF_SIZE = 288;
namespace glassdef {
constexpr uint32_t MATRIX = 0x00, CORNERS = 0x40, UVS = 0x60, COLOUR_A = 0x80, COLOUR_B = 0x90, PLANE = 0xC0,
                   EDGES = 0xD0, TEXTURE = 0x110, BONE = 0x112, FENCE = 0x114;
}

// Pane flags.
constexpr uint8_t GLASS_IN_USE = 0x01, GLASS_INTACT = 0x04, GLASS_STUCK = 0x08, GLASS_QUEUED = 0x10,
                  GLASS_WORLD = 0x20, GLASS_SMASHING = 0x40;
// Scene-object flags read by glass: panes in object space, and smashing opens the navigation.
constexpr uint32_t GLASS_OBJECT_SPACE = 0x80000, GLASS_OPENS_NAVIGATION = 0x4000;

// A run-time piece of glass: an intact pane or a piece of a smashed one.
struct GLASS_PANE {
  xmathMatrix matrix{};      // placement in its bone's space; world space once the piece flies
  float corners[5][2] = {};  // (x, y) relative to the piece's centre, in strip order
  float positions[5][3] = {};
  float uvs[5][2] = {};
  uint8_t colours[5][4] = {};
  uint8_t flags = 0;       // GLASS_IN_USE ... GLASS_SMASHING
  uint8_t cornerByte = 0;  // low half: the corner count (3 to 5), signed 4 bits; the high half stays 0
  int8_t bone = 0;
  gobj* electricObject = nullptr;
  int16_t textureIndex = 0;
  SCENE_OBJECT* owner = nullptr;
  GLASS_PANE* next = nullptr;
  GLASS_SHARD* physics = nullptr;
  const uint8_t* definition = nullptr;  // the 288-byte definition in the model data it was cut from
  float floorBehind = 0, floorInFront = 0, sill = 0;
  // A character passed through the plane of this piece's definition this frame (the kick test
  // keeps it here, never in the model's data).
  uint8_t passThrough = 0;

  int32_t cornerCount() const { return int32_t(int8_t(uint8_t(cornerByte << 4)) >> 4); }
};

// The rigid-body state of a flying piece.
struct GLASS_SHARD {
  xmathQuaternion orientation{0, 0, 0, 1};
  xmathVector momentum{0, 0, 0};
  xmathVector angularMomentum{0, 0, 0};
  xmathVector velocity{0, 0, 0};
  xmathVector angularVelocity{0, 0, 0};
  float delay = 0, age = 0, mass = 0.3f, inverseMass = 3.3333333f;
  int32_t bounces = 0;
  GLASS_SHARD* next = nullptr;
  GLASS_PANE* piece = nullptr;
  // The definition's planes in world space, taken when the piece leaves its bone: the pane's
  // plane and the two side planes that bound the sill.
  xmathVector planeNormal{0, 0, 1};
  float planeDistance = 0;
  xmathVector sideNormal[2]{};
  float sideDistance[2] = {};
  bool detached = false;
};

// A strip of a cut wire fence.
struct GLASS_FENCE_PIECE {
  xmathMatrix matrix{};
  float vertices[10][3] = {};
  float uvs[10][2] = {};
  uint8_t colour[4] = {};
  MODEL* model = nullptr;
  int16_t textureIndex = 0;
  uint16_t flags = 0;  // 0x1 in use, 0x2 settled (vertices in world space), 0x4 falling
  int16_t room = -1;
  uint16_t curlDirection = 0;
  xmathVector velocity{0, 0, 0};
  xmathVector spin{0, 0, 0};
  float curl = 0, floor = 0, life = 0;
};

constexpr int32_t GLASS_PANE_POOL = 500, GLASS_SHARD_POOL = 200, GLASS_SMASH_QUEUE = 20, GLASS_FENCE_PIECES = 20;
extern GLASS_PANE gGlassPanePool[GLASS_PANE_POOL];
extern int32_t gGlassPaneCount;
extern GLASS_SHARD gGlassShardPool[GLASS_SHARD_POOL];
extern int32_t gGlassShardCount;
extern GLASS_SHARD* gGlassShardActive;
extern int32_t gGlassSmashQueueCount;
extern GLASS_FENCE_PIECE gGlassFencePieces[GLASS_FENCE_PIECES];
extern uint8_t gGlassIncludeFences;  // the collision pass's line tests meet wire fences too
extern struct SNDSCRIPT_INSTRUCTION* gGlassShatterSFX;
extern struct SNDSCRIPT_INSTRUCTION* gMegaClawsSFX;

// Level start and program start: empty pools, queue and fence strips.
void glassInit();
// Clears the glass of every object that owns a piece, then glassInit.
void glassReset();
void glassCreateObjectPanes(SCENE_OBJECT* object);
void glassDestroyObjectPanes(SCENE_OBJECT* object);
// The object's model data moved by the distance: each pane's definition follows it.
void glassReloadModel(SCENE_OBJECT* object, intptr_t distance);
void glassDestroyShard(GLASS_PANE* piece);
// Builds a piece from 3 or 4 points of the pane's unit square (u right, v down, -0.5..0.5).
GLASS_PANE* glassCreatePiece(const float* p0, const float* p1, const float* p2, const float* p3, int32_t count,
                             const uint8_t* definition, const xmathMatrix* matrix, SCENE_OBJECT* owner, int32_t bone,
                             uint8_t flags, const GLASS_PANE* source);
// Smashes an intact pane at (u, v, 0) of its unit square; the force's sign picks the side the
// pieces fly to (1.0 is an ordinary blow).
void glassSmashPane(GLASS_PANE* pane, const xmathVector* point, float force);
// Smashes at a world point (none, or force -1, picks a point near the centre).
void glassSmashPaneAtPoint(GLASS_PANE* pane, const xmathVector* point, float force);
// The intact glass pane of the room (or the room beyond a near portal) nearest the point. A room
// id that names no room is refused with "Glass prob" in the log.
void glassSmashNearest(int32_t roomId, const xmathVector* point, float force, int32_t fallFar);
void glassSmashInRadius(int32_t roomId, const xmathVector* point, float radius);
int32_t glassSmashByCharacter(LEVEL_OBJECT* character, float reach);
void glassSmashObjectFraction(SCENE_OBJECT* object, float fraction);
// The segment from a to b against the object's intact panes: 1 on a hit with the point and the
// normal (facing a) in world space, the pane and its local point (u, v, 0). The nearest distance,
// when given, is lowered to the nearest end's distance from a pane's plane. Wire fences count
// only with includeFences (or while gGlassIncludeFences is set).
int32_t glassLineTest(SCENE_OBJECT* object, const xmathVector* a, const xmathVector* b, xmathVector* outPoint,
                      xmathVector* outNormal, float thickness, GLASS_PANE** outPane, xmathVector* outLocal,
                      float* nearest, int32_t includeFences);
float glassFloorBelowPane(const GLASS_PANE* pane, float sideOffset);
// Panes of a room near a box (its extents min x, y, z, max x, y, z in the matrix's frame): kind 0
// glass, 1 wire fences, 2 both; at most 10. Answers the count, or -1 (logged "Too many shards")
// when the room has an eleventh such pane.
struct GLASS_FOUND {
  GLASS_PANE* pane;
  int16_t room;
};
int32_t glassFindPanesInBox(int32_t roomId, const xmathMatrix* matrix, const float box[6], int32_t kind,
                            GLASS_FOUND out[10], int32_t searchNeighbour);

void glassStartShardPhysics(GLASS_PANE* piece, const xmathVector* impulse, const xmathVector* point, float delay);
void glassStopShardPhysics(GLASS_PANE* piece);
// Per frame, after the current handler's update: deferred smashes, then the pieces' physics.
void glassUpdate(float frameTime);
// Loose pieces near a character's path through a smashed window fly off.
void glassKickShards(SCENE_OBJECT* character, SCENE_OBJECT* glassObject);
// The collision pass's call: the glass of the character's room and the rooms linked to it.
void glassKickShards(LEVEL_OBJECT* character);
void glassDrawObject(CAMERA* camera, SCENE_OBJECT* object);
void glassCutFence(const uint8_t* definition, MODEL* model, int32_t roomId, const xmathVector* point, float floor);
void glassUpdateFencePieces();
void glassDrawFencePieces();
void glassClearFencePieces();
