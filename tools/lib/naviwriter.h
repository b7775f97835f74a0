#pragma once
// Writes navigation mesh bodies in the layout collision/navi.h reads: triangles with their
// neighbours and edge codes, the grid, 2-D edge normals, vertices, normals, snow records, and
// face sets (the room's faces, handrails, destructible walls) grouped with their plane runs.
// A floor plan of characters turns into a mesh; meshes and face sets can also be given whole.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "collision/navi.h"

namespace toollib {
// A neighbour left for the writer to find: the triangle sharing the edge, else the boundary code.
constexpr int32_t NAVI_AUTO = 1000000;

constexpr float kNaviSnowDefaultDepth = 0.5f;

struct NaviTriangleSpec {
  uint16_t v[3] = {};
  int32_t neighbour[3] = {NAVI_AUTO, NAVI_AUTO, NAVI_AUTO};  // NAVI_AUTO, a triangle index or a code
  uint32_t flags = 0;
  uint16_t surface = 0;
  float edgeCosts[3] = {1, 1, 1};
  uint16_t destructible = 0;  // the high half of the room word: destructible group << 7 | part
};

// A face set: triangles given by corners (counter-clockwise seen from the front). The writer
// groups them (groupSize faces per group) and finds the runs of consecutive faces in one plane.
struct NaviFaceSetSpec {
  std::vector<std::array<xmathVector, 3>> faces;
  int32_t groupSize = 8;
};

// A zone box: its corners and the three user words (the second the climb's facing).
struct NaviZoneSpec {
  xmathVector min{0, 0, 0}, max{0, 0, 0};
  uint32_t words[3] = {};
};

struct NaviMeshSpec {
  std::vector<xmathVector> vertices;
  std::vector<NaviTriangleSpec> triangles;
  int32_t boundaryCode = NAVI_EDGE_WALL;  // an edge without a neighbour
  float cellSize = 4.0f;                  // grid cells over the triangles' bounds
  std::vector<uint16_t> snowTriangles;    // sorted
  // The snow records' surface planes (n . p + distance = 0), one per snow triangle; a triangle
  // without one gets a level surface kNaviSnowDefaultDepth above its first corner.
  struct SnowSurface {
    xmathVector normal{0, 1, 0};
    float distance = 0;
  };
  std::vector<SnowSurface> snowSurfaces;
  NaviFaceSetSpec faces;
  std::vector<NaviFaceSetSpec> handrails;
  std::vector<NaviFaceSetSpec> walls;
  std::vector<NaviZoneSpec> zones;
  // Filled by naviFromFloorPlan: per plan cell ((row x columns + column) x 2 + half) the
  // triangle index, -1 for no floor.
  std::vector<int32_t> planTriangles;
  int32_t planColumns = 0;
  int32_t planTriangle(int32_t column, int32_t row, int32_t half) const {
    return planTriangles[size_t((row * planColumns + column) * 2 + half)];
  }
};

// The mesh body.
std::vector<uint8_t> naviMeshBytes(const NaviMeshSpec& spec);

// A floor plan: rows of characters along +z, columns along +x, each a square cell of size
// side split into two triangles. '.' or a digit is floor (a digit d lies at height d x step),
// any other character has no floor. Edges towards no floor take the boundary code; between
// floors of different heights the higher side is a ledge (-6) and the lower side a wall (-5).
struct NaviFloorPlan {
  std::vector<std::string> rows;
  float x0 = 0, z0 = 0, y0 = 0;
  float side = 1.0f;
  float step = 1.0f;
};
NaviMeshSpec naviFromFloorPlan(const NaviFloorPlan& plan);
// Marks triangles of a spec as a pressure pad (flag 0x100, or 0x800 for cells the glow does not
// draw): the sliding door in front of them takes them at its set-up.
void naviMarkPadTriangles(NaviMeshSpec& spec, const std::vector<int32_t>& triangles, bool glows = true);
// A level ceiling at height y over the box x0..x1, z0..z1: two faces of the room's set that a
// segment rising from below meets (a room's floor plan has none of its own).
void naviAddCeiling(NaviMeshSpec& spec, float x0, float z0, float x1, float z1, float y);
// Marks triangles as destructible floor (flag 0x40000) of a group and part.
void naviMarkDestructibleFloor(NaviMeshSpec& spec, const std::vector<int32_t>& triangles, int32_t group,
                               int32_t part);
// A plan cell (column, row) has corners A (x0 + column side, z0 + row side), B (+x), C (+x +z),
// D (+z); half 0 is A B C (edges: 0 along z = row, 1 along x = column + 1, 2 the diagonal),
// half 1 is A C D (edges: 0 the diagonal, 1 along z = row + 1, 2 along x = column).
// The corners of the edge e of a triangle of a spec.
std::array<xmathVector, 2> naviSpecEdge(const NaviMeshSpec& spec, int32_t triangle, int32_t edge);
// The edge of a triangle whose two corners lie on the line x = value (axis 0) or z = value
// (axis 2); -1 when none.
int32_t naviSpecEdgeOnLine(const NaviMeshSpec& spec, int32_t triangle, int32_t axis, float value);
}  // namespace toollib

namespace toollib {
// The plain answer of a segment against every face of a set, without the groups' boxes or the
// plane runs: whether any face is passed (single- or double-sided), and the point of the one
// nearest to the end. The face test's oracle and its benchmark's peer.
bool naviBruteSegmentVsFaces(const FACE_SET& set, const xmathVector& start, const xmathVector& end, bool doubleSided,
                             xmathVector* point);
}  // namespace toollib
