#pragma once
// The navigation mesh of a room model: walkable triangles with their neighbours, a coarse grid
// of cells listing the triangles under each, 2-D edge normals, and the room's collision face
// set with its handrails in the same body.
//
// The body is read once, through bounds-checked little-endian reads, into the native records
// below, kept beside the room model. Every offset is from the body's start; every reference is
// an index checked against its count. What play changes (links, flags, marks) lives only in the
// native records.
//
// Body layout (little-endian):
//   0  u32 triangles offset   4 i32 triangle count   8 i32 relocated (0)   12 i32 cell count
//   16 u32 cells offset       20 u32 edge normals offset   24 i32 edge normal count
//   28 u32 vertices offset    32 i32 vertex count          36 u32 snow records offset
//   40 i32 snow count         44 face set header (44 bytes, below)
//   88 i32 handrail count     92 u32 handrail headers offset (44 bytes each)
//   96 i32 wall set count    100 u32 wall set headers offset (44 bytes each)
//  104 u32 normals offset    108 i32 normal count (12 bytes each)
//  112 u32 zone boxes offset 116 i32 zone box count (36 bytes each; a body without valid zone
//      words there keeps no zones)
// Triangle (68): 0 f32 planeD; 4 u16[3] vertices; 10 u16 normal; 12 u32 room word;
//   16 f32[3] centre; 28 u16[3] edge normals; 34 u16 stamp; 36 i32[3] neighbour index or code
//   -4..-10; 48 u16 search generation; 50 u16 surface; 52 u32 flags; 56 f32[3] edge costs.
// Cell (24): f32 x min, x max, z min, z max; i32 count; u32 offset of count i16 indices.
// Face set header (44): f32[3] min, f32[3] max; i32 group count; u32 groups offset;
//   i32 face count; u32 faces offset; u32 face index offset (u16 each).
// Face group (36): f32[3] min, f32[3] max; u16 face count; u16 first index; u32 runs offset
//   (u16 run lengths summing to the count); u32 unused.
// Face (52): u32 normal; f32[3] V0, V1, V2; u32[3] edge-plane normals.
// Snow record (8): u16 triangle index, then the snow effect's bytes: u16 the index of the snow
//   surface's normal (in the normals), f32 the surface's distance (n . p + distance = 0).
// Zone box (36): f32[3] min, f32[3] max, then three words of their users.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/xmath.h"

struct ROOM;
struct LEVEL_OBJECT;
struct PORTAL;
struct LEVEL_GROUP;

// The header our writer lays out (with the zone boxes' words) and the part every body must have.
constexpr uint32_t NAVI_MESH_HEADER_SIZE = 120;
constexpr uint32_t NAVI_MESH_BASE_HEADER_SIZE = 112;
constexpr uint32_t NAVI_TRIANGLE_SIZE = 68;
constexpr uint32_t NAVI_CELL_SIZE = 24;
constexpr uint32_t FACE_SET_HEADER_SIZE = 44;
constexpr uint32_t FACE_GROUP_SIZE = 36;
constexpr uint32_t FACE_SIZE = 52;
constexpr uint32_t NAVI_SNOW_RECORD_SIZE = 8;
constexpr uint32_t NAVI_ZONE_SIZE = 36;

// Edge codes of an edge without a linked neighbour.
constexpr int32_t NAVI_EDGE_OPEN = -4;
constexpr int32_t NAVI_EDGE_WALL = -5;
constexpr int32_t NAVI_EDGE_LEDGE = -6;
constexpr int32_t NAVI_EDGE_OPEN_PORTAL = -7;
constexpr int32_t NAVI_EDGE_PORTAL = -8;
constexpr int32_t NAVI_EDGE_BROKEN = -9;
constexpr int32_t NAVI_EDGE_CUT = -10;

// Triangle flags.
constexpr uint32_t NAVI_PORTAL_SIDE = 0x2;
constexpr uint32_t NAVI_DEBUG_SHOWN = 0x4;
constexpr uint32_t NAVI_CROSS_GROUP_EDGE0 = 0x10;
constexpr uint32_t NAVI_STEP = 0x80;
constexpr uint32_t NAVI_ELECTRIC = 0x1000;
constexpr uint32_t NAVI_GLASS_BLOCKED = 0x2000;
constexpr uint32_t NAVI_LANDING = 0x4000;
constexpr uint32_t NAVI_FORCE_FIELD = 0x10000;
constexpr uint32_t NAVI_DOOR_BLOCKED = 0x20000;
constexpr uint32_t NAVI_DESTRUCTIBLE_A = 0x40000;
constexpr uint32_t NAVI_BROKEN = 0x80000;
constexpr uint32_t NAVI_STITCHED = 0x100000;
constexpr uint32_t NAVI_DESTRUCTIBLE_B = 0x200000;
constexpr uint32_t NAVI_SPECIAL = 0x400000;
constexpr uint32_t NAVI_NO_NORMAL = 0x800000;
constexpr uint32_t NAVI_SCRIPT_BLOCKABLE = 0x1000000;
constexpr uint32_t NAVI_BLOCKED = 0x2000000;
constexpr uint32_t NAVI_MARKED = 0x10000000;
constexpr uint32_t NAVI_BROKEN_GLASS = 0x20000000;
constexpr uint32_t NAVI_BLOCKED_SET = 0x2482280;

struct NAVI_MESH;

// One triangle. The link array holds, per edge, the neighbour triangle or (with a null
// neighbour) its edge code; locating, stitching and path search keep their own marks.
struct NAVI_TRIANGLE {
  float planeD = 0;
  uint16_t vertexIndex[3] = {};
  uint16_t normalIndex = 0;
  uint32_t roomWord = 0;
  xmathVector centre{0, 0, 0};
  uint16_t edgeNormalIndex[3] = {};
  uint16_t stitchStamp = 0xFFFF;  // low 16 bits of the frame count of the last stitch attempt
  uint32_t locateMark = 0;        // the locate query that last tested it
  uint32_t pushMark = 0;          // the circle-push pass that last visited it
  uint16_t searchNode = 0;        // path search's node while a search runs
  uint16_t searchGeneration = 0;
  uint16_t surface = 0;
  uint32_t flags = 0;
  float edgeCosts[3] = {};
  NAVI_TRIANGLE* next[3] = {};  // linked neighbour per edge
  int8_t code[3] = {};          // edge code when next is null
  int32_t dataNeighbour[3] = {};  // the body's word: index or code
  NAVI_MESH* mesh = nullptr;
  int32_t index = 0;
};

struct NAVI_CELL {
  float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
  std::vector<uint16_t> triangles;
};

// A zone box of the room's data (climb zones and the action button's boxes). The three user
// words are kept as read; the second is the climb's facing (radians).
struct NAVI_ZONE {
  xmathVector min{0, 0, 0}, max{0, 0, 0};
  uint32_t words[3] = {};
  float facing() const;
};

struct FACE {
  uint32_t normal = 0;
  xmathVector v[3]{};
  uint32_t edge[3] = {};
};

struct FACE_GROUP {
  xmathVector min{0, 0, 0}, max{0, 0, 0};
  uint16_t count = 0;
  uint16_t first = 0;
  std::vector<uint16_t> runs;
};

// A face set: a room's collision faces, a handrail, a destructible wall or a mesh object.
struct FACE_SET {
  xmathVector min{0, 0, 0}, max{0, 0, 0};
  std::vector<FACE_GROUP> groups;
  std::vector<FACE> faces;
  std::vector<uint16_t> faceIndex;
  const std::vector<xmathVector>* normals = nullptr;  // the mesh's shared normals
  const xmathVector& normal(uint32_t i) const { return (*normals)[i]; }
};

// The mesh's records. NAVI_MESH below adds its queries and keeps the records' links to their
// mesh right when it is moved.
struct NAVI_MESH_DATA {
  std::vector<NAVI_TRIANGLE> triangles;
  int32_t relocated = 0;
  std::vector<NAVI_CELL> cells;
  std::vector<float> edgeNormals;  // nx, nz pairs
  std::vector<xmathVector> vertices;
  std::vector<xmathVector> normals;
  std::vector<uint16_t> snowTriangles;  // the snow records' triangle indexes, in record order
  // The snow records' own bytes, in record order, as read (the snow effect checks them).
  struct SNOW_RECORD {
    uint16_t normalIndex = 0;
    float distance = 0;
  };
  std::vector<SNOW_RECORD> snowRecords;
  FACE_SET faces;
  std::vector<FACE_SET> handrails;
  std::vector<FACE_SET> walls;
  std::vector<NAVI_ZONE> zones;
  // A native index over the cells: buckets of a uniform grid, each listing (in cell order) the
  // cells that overlap it, so a point's cells are found without a scan of them all.
  float bucketX0 = 0, bucketZ0 = 0, bucketSize = 1;
  int32_t bucketColumns = 0, bucketRows = 0;
  std::vector<std::vector<uint32_t>> buckets;
};

struct NAVI_MESH : NAVI_MESH_DATA {
  NAVI_MESH() = default;
  NAVI_MESH(const NAVI_MESH&) = delete;
  NAVI_MESH& operator=(const NAVI_MESH&) = delete;
  NAVI_MESH(NAVI_MESH&& other) noexcept : NAVI_MESH_DATA(std::move(other)) { rebind(); }
  NAVI_MESH& operator=(NAVI_MESH&& other) noexcept {
    NAVI_MESH_DATA::operator=(std::move(other));
    rebind();
    return *this;
  }
  // Points every triangle at this mesh and every face set at its normals.
  void rebind();
  // The cells that may hold (x, z), in cell order; null when none.
  const std::vector<uint32_t>* cellsAt(float x, float z) const;
  void indexCells();
  int32_t triangleCount() const { return int32_t(triangles.size()); }
  const xmathVector& vertex(const NAVI_TRIANGLE* t, int corner) const { return vertices[t->vertexIndex[corner]]; }
  const xmathVector& normal(const NAVI_TRIANGLE* t) const { return normals[t->normalIndex]; }
  float edgeNx(const NAVI_TRIANGLE* t, int e) const { return edgeNormals[2 * t->edgeNormalIndex[e]]; }
  float edgeNz(const NAVI_TRIANGLE* t, int e) const { return edgeNormals[2 * t->edgeNormalIndex[e] + 1]; }
};

// Reads and checks a mesh body; on failure answers false with the reason in error.
bool naviMeshParse(const uint8_t* bytes, size_t size, NAVI_MESH* out, std::string* error);
// Reads a face set header at offset with its groups, faces and index; the normals are checked
// against normalCount. Shared by the mesh and the mesh objects.
bool faceSetParse(const uint8_t* bytes, size_t size, size_t offset, uint32_t normalCount, FACE_SET* out,
                  std::string* error);

// The mesh of a room, null without one.
NAVI_MESH* naviRoomMesh(const ROOM* room);
// The neighbour word of an edge: a triangle (code 0) or an edge code.
inline bool naviEdgeHasTriangle(const NAVI_TRIANGLE* t, int e) { return t->next[e] != nullptr; }
inline int32_t naviEdgeCode(const NAVI_TRIANGLE* t, int e) { return t->next[e] ? 0 : t->code[e]; }
void naviSetEdgeCode(NAVI_TRIANGLE* t, int e, int32_t code);

// ---- preparation and stitching ----
void naviPrepareRoomMesh(NAVI_MESH* mesh, int32_t roomId);
void roomPatchMissionTriangles(NAVI_TRIANGLE* triangle);
void naviLinkRoomToNeighbours(ROOM* room);
void naviLinkLevelGroupRooms(LEVEL_GROUP* levelGroup);
void naviUnlinkLevelGroup(LEVEL_GROUP* levelGroup);
int32_t naviLinkPortalTriangle(NAVI_MESH* farMesh, NAVI_TRIANGLE* triangle, PORTAL* portal);
int32_t naviLinkTriangleAcrossRooms(NAVI_MESH* farMesh, NAVI_TRIANGLE* triangle, int32_t allEdges, int32_t sameGroup);
int32_t naviLinkNearPortal(ROOM* room, ROOM* otherRoom, NAVI_TRIANGLE* triangle, const xmathVector* point,
                           PORTAL* portal);
// The per-triangle pass of a room build: mission correction, flags reset, broken triangles
// relinked, broken glass blocked again, the room flags derived.
void naviRoomBuildPass(ROOM* room);

// ---- locating ----
NAVI_TRIANGLE* naviFindTriangleAtPoint(ROOM* room, const xmathVector* point, float minY, float maxY,
                                       uint32_t flagMask);
NAVI_TRIANGLE* naviFindNearestTriangle(NAVI_MESH* mesh, const xmathVector* point, float maxCentreY);
NAVI_TRIANGLE* naviEnsureTriangle(NAVI_TRIANGLE* triangle, ROOM* room, const xmathVector* point);
int32_t naviPointInTriangle(const NAVI_TRIANGLE* triangle, float x, float z);
int32_t naviPointSideOfEdge(const NAVI_TRIANGLE* triangle, int32_t edge, const xmathVector* point);
float naviDistanceOutsideTriangle(const NAVI_TRIANGLE* triangle, float x, float z);
float naviGetTriangleHeight(const NAVI_TRIANGLE* triangle, float x, float z);
int32_t naviGetObjectFloorNormal(const LEVEL_OBJECT* object, xmathVector* out);
int32_t naviTriangleIndex(const ROOM* room, const NAVI_TRIANGLE* triangle);
int32_t naviTriangleInLevelGroup(const NAVI_TRIANGLE* triangle, const LEVEL_GROUP* levelGroup);
// The snow record index of a surface-type-5 triangle, -1 when none.
int32_t naviFindSnowRecord(const NAVI_MESH* mesh, const NAVI_TRIANGLE* triangle);
struct NAVI_TRIANGLE_LIST {
  int32_t count = 0;
  NAVI_TRIANGLE* triangles[50] = {};
};
void naviGatherTrianglesInBox(ROOM* room, const xmathVector box[2], NAVI_TRIANGLE_LIST* out, float margin);
struct NAVI_MARKED_EDGE {
  xmathVector start, end, normal;
};
struct NAVI_MARKED_EDGES {
  int32_t count = 0;
  NAVI_MARKED_EDGE edges[20];
};
int32_t naviGatherMarkedEdges(NAVI_MARKED_EDGES* out, int32_t roomId);
int32_t naviObjectOnMarkedTriangle(const LEVEL_OBJECT* object);
int32_t naviTriangleBlocked(LEVEL_OBJECT* mover, const NAVI_TRIANGLE* from, NAVI_TRIANGLE* to, int32_t ignoreSteps);

// ---- flag changes ----
void naviSetDoorBlockInBox(int32_t roomId, const xmathVector box[2], const xmathMatrix* matrix, int32_t set,
                           uint32_t flagMask);
void naviClearDoorBlocks();
void naviSetTriangleFlagsInBox(const xmathVector box[2], uint32_t testMask, uint32_t clearMask, uint32_t setMask);
void naviBlockTrianglesNearPoint(const xmathVector* point, int32_t roomId, float radius);
void naviBreakTriangle(NAVI_TRIANGLE* triangle);
void naviBreakTrianglesWithFlags(ROOM* room, uint32_t mask);
// The senses view's highlight: the room's destructible floor triangles as translucent filled
// triangles (one colour per kind, scaled by the senses view's strength) in one world-space
// primitive block of the current camera. The mesh form draws a given mesh.
void naviDrawSensesHighlight(ROOM* room);
void naviDrawMeshSensesHighlight(const NAVI_MESH* mesh);
constexpr uint32_t NAVI_HIGHLIGHT_COLOUR_A = 0x64500A0Au;  // bytes 10, 10, 80, 100
constexpr uint32_t NAVI_HIGHLIGHT_COLOUR_B = 0x64190A0Au;  // bytes 10, 10, 25, 100
// The glass-blocked triangles under a broken pane open (broken glass).
struct GLASS_PANE;
void naviOpenTrianglesUnderPane(const GLASS_PANE* pane);
// A triangle's destructible floor ids: its destructible word is the high half of its room word
// (the bits kept from the data); the group is that word shifted right by 7, the part its low 7 bits.
inline int32_t naviDestructibleGroup(const NAVI_TRIANGLE* t) { return int32_t(t->roomWord >> 16) >> 7; }
inline int32_t naviDestructiblePart(const NAVI_TRIANGLE* t) { return int32_t(t->roomWord >> 16) & 0x7F; }
// Breaks the room's destructible floor triangles of a group and part (part -1: every part).
void naviBreakDestructibleFloor(ROOM* room, int32_t id, int32_t part);

// The locate queries run so far (each gets its own mark) and the time they took, in seconds.
extern uint32_t gNaviLocateQueries;
extern double gNaviProfileSeconds;
extern int32_t gPathSearchRunning;

// The room-id bits of a triangle's room word.
inline int32_t naviRoomOf(const NAVI_TRIANGLE* t) {
  const int32_t v = int32_t(t->roomWord & 0xFFF);
  return v & 0x800 ? v - 0x1000 : v;
}
