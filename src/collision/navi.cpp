// The navigation mesh: reading and checking mesh bodies, preparing and stitching meshes,
// locating points on them and switching their triangle flags.
#include "collision/navi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "bosses/bosses.h"
#include "collision/aineeds.h"
#include "collision/collision.h"
#include "collision/roomneeds.h"
#include "collision/navineeds.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "host/le.h"
#include "level/ffield.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/glass.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"

// Turns a room's binary navigation data into checked triangles, links them into a graph that can
// cross room boundaries, and finds where a point stands on it. A triangle edge holds either a
// pointer to its neighbour or a code in its place. Parsing comes first; preparation turns
// neighbour indices into pointers, the build pass resets flags and repairs broken triangles, and
// linking joins edges at portals. Point queries narrow the mesh by bucket, then cell, then
// triangle. Doors, glass and destruction later change the same graph in place, by switching
// triangle flags or by replacing links with codes.
uint32_t gNaviLocateQueries = 0;
double gNaviProfileSeconds = 0;

namespace {
bool finite3(const xmathVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
xmathVector readVec(const uint8_t* p) { return {le::f32(p), le::f32(p + 4), le::f32(p + 8)}; }

// A span of count records of size bytes at offset lies inside the body.
bool spanInside(size_t size, uint64_t offset, uint64_t count, uint64_t each) {
  // The offset is compared first so that the subtraction cannot wrap, and the product is taken in
  // 64 bits. With size 100, offset 90 and two records of 8 bytes, 16 > 10 fails. An offset equal
  // to the size passes when the count is 0.
  return offset <= size && count * each <= size - offset;
}

// Edge codes share the signed neighbour word with triangle indices, so a word from 0 up is an
// index and only -10 to -4 are accepted as codes. Other negative words make the parse fail.
bool isCode(int32_t w) { return w >= -10 && w <= -4; }

class Reader {
 public:
  Reader(const uint8_t* b, size_t n, std::string* e) : bytes(b), size(n), error(e) {}
  // Returns false so that a parser can record its message and leave in one statement. A null error
  // pointer is allowed and only loses the text.
  bool fail(const std::string& text) {
    if (error) *error = text;
    return false;
  }
  const uint8_t* bytes;
  size_t size;
  std::string* error;
};
}  // namespace

// Reads one face set whose header lies at offset. The offsets stored in that header count from the
// start of the whole body, not from the header. The set is built in a local and moved to out only
// at the end, so a failed parse leaves out as it was. normalCount must be the size of the normal
// table that the faces will index; the pointer to that table is set later by NAVI_MESH::rebind.
bool faceSetParse(const uint8_t* bytes, size_t size, size_t offset, uint32_t normalCount, FACE_SET* out,
                  std::string* error) {
  Reader r(bytes, size, error);
  if (!spanInside(size, offset, 1, FACE_SET_HEADER_SIZE)) return r.fail("face set header past the body");
  const uint8_t* h = bytes + offset;
  FACE_SET s;
  s.min = readVec(h);
  s.max = readVec(h + 12);
  if (!finite3(s.min) || !finite3(s.max)) return r.fail("face set bounds not finite");
  const int32_t groupCount = le::i32(h + 24), faceCount = le::i32(h + 32);
  const uint32_t groupsAt = le::u32(h + 28), facesAt = le::u32(h + 36), indexAt = le::u32(h + 40);
  // Faces are referred to by 16-bit indices, hence the upper limit on their count.
  if (groupCount < 0 || faceCount < 0 || faceCount > 0xFFFF) return r.fail("face set counts out of range");
  if (!spanInside(size, groupsAt, uint64_t(groupCount), FACE_GROUP_SIZE)) return r.fail("face groups past the body");
  if (!spanInside(size, facesAt, uint64_t(faceCount), FACE_SIZE)) return r.fail("faces past the body");
  s.faces.resize(size_t(faceCount));
  for (int32_t i = 0; i < faceCount; ++i) {
    const uint8_t* f = bytes + facesAt + size_t(i) * FACE_SIZE;
    FACE& face = s.faces[size_t(i)];
    face.normal = le::u32(f);
    for (int c = 0; c < 3; ++c) {
      face.v[c] = readVec(f + 4 + 12 * c);
      if (!finite3(face.v[c])) return r.fail("face corner not finite");
      face.edge[c] = le::u32(f + 40 + 4 * c);
      // Checking each index here lets later code look up normals without testing the range again.
      if (face.edge[c] >= normalCount) return r.fail("face edge normal out of range");
    }
    if (face.normal >= normalCount) return r.fail("face normal out of range");
  }
  uint64_t indexEnd = 0;
  s.groups.resize(size_t(groupCount));
  for (int32_t g = 0; g < groupCount; ++g) {
    const uint8_t* p = bytes + groupsAt + size_t(g) * FACE_GROUP_SIZE;
    FACE_GROUP& group = s.groups[size_t(g)];
    group.min = readVec(p);
    group.max = readVec(p + 12);
    if (!finite3(group.min) || !finite3(group.max)) return r.fail("face group bounds not finite");
    group.count = le::u16(p + 24);
    group.first = le::u16(p + 26);
    const uint32_t runsAt = le::u32(p + 28);
    uint32_t sum = 0;
    // The list of runs has no stored length: it ends when the runs add up to the group's count.
    // For a count of 7, runs 3 and 4 end the loop at exactly 7, while 3 and 5 reach 8 and are
    // refused below. Each 2-byte run is checked against the body before it is read.
    for (uint64_t at = runsAt; sum < group.count; at += 2) {
      if (!spanInside(size, at, 1, 2)) return r.fail("face runs past the body");
      const uint16_t run = le::u16(bytes + at);
      // A run of 0 would add nothing to the sum, so the loop would read on into whatever data
      // follows.
      if (run == 0) return r.fail("face run of length 0");
      sum += run;
      group.runs.push_back(run);
    }
    if (sum != group.count) return r.fail("face runs do not sum to the group's count");
    // The header does not give the length of the face index, so it is derived as the furthest end
    // of any group. Groups with first 0, count 10 and first 10, count 6 need 16 entries, or 32
    // bytes.
    indexEnd = std::max<uint64_t>(indexEnd, uint64_t(group.first) + group.count);
  }
  if (!spanInside(size, indexAt, indexEnd, 2)) return r.fail("face index past the body");
  s.faceIndex.resize(size_t(indexEnd));
  for (uint64_t i = 0; i < indexEnd; ++i) {
    s.faceIndex[size_t(i)] = le::u16(bytes + indexAt + 2 * i);
    if (s.faceIndex[size_t(i)] >= uint32_t(faceCount)) return r.fail("face index out of range");
  }
  *out = std::move(s);
  return true;
}

namespace {
// The zone boxes follow the face-set lists in the header. A body whose header stops before them,
// or whose words there do not describe boxes inside it, keeps no zones: the rest of the mesh is
// still good, and the words may be other data in a body laid out without zones.
void readZones(const uint8_t* bytes, size_t size, std::vector<NAVI_ZONE>* zones) {
  zones->clear();
  if (size < NAVI_MESH_HEADER_SIZE) return;
  const uint32_t at = le::u32(bytes + 112);
  const int32_t count = le::i32(bytes + 116);
  const char* why = nullptr;
  // A bad zone table does not fail the mesh. The reason is kept in why, which also stops the loop
  // and discards the whole list at the end.
  if (count < 0 || !spanInside(size, at, uint64_t(count), NAVI_ZONE_SIZE)) why = "past the body";
  for (int32_t i = 0; !why && i < count; ++i) {
    const uint8_t* p = bytes + at + NAVI_ZONE_SIZE * size_t(i);
    NAVI_ZONE z;
    z.min = readVec(p), z.max = readVec(p + 12);
    if (!finite3(z.min) || !finite3(z.max)) why = "not finite";
    for (int w = 0; w < 3; ++w) z.words[w] = le::u32(p + 24 + 4 * size_t(w));
    // A climb steers by the facing word: a zone whose facing is not a finite angle is dropped.
    if (!why && !std::isfinite(z.facing())) {
      plat_debug_printf("Navigation mesh zone box %d dropped: its facing is not an angle\n", int(i));
      continue;
    }
    zones->push_back(z);
  }
  // This also removes the zones pushed before the bad one was met, and the bad one itself. A zone
  // with an unusable facing is treated more mildly above: it alone is skipped and the others stay.
  if (why) {
    zones->clear();
    plat_debug_printf("Navigation mesh zone boxes ignored: %s\n", why);
  }
}
}  // namespace

// Checks and decodes a whole mesh body into a local NAVI_MESH and moves it to out only on success.
// All table extents are checked before any vector is sized, so a wild count fails instead of
// asking for memory. Vertices and normals are read before the triangles and face sets that index
// them. Neighbours stay as plain words in dataNeighbour; naviPrepareRoomMesh turns them into
// links.
bool naviMeshParse(const uint8_t* bytes, size_t size, NAVI_MESH* out, std::string* error) {
  Reader r(bytes, size, error);
  if (!bytes || size < NAVI_MESH_BASE_HEADER_SIZE) return r.fail("navigation mesh too short");
  const uint32_t trianglesAt = le::u32(bytes), cellsAt = le::u32(bytes + 16), edgeNormalsAt = le::u32(bytes + 20);
  const uint32_t verticesAt = le::u32(bytes + 28), snowAt = le::u32(bytes + 36);
  const int32_t triangleCount = le::i32(bytes + 4), cellCount = le::i32(bytes + 12);
  const int32_t edgeNormalCount = le::i32(bytes + 24), vertexCount = le::i32(bytes + 32), snowCount = le::i32(bytes + 40);
  const int32_t handrailCount = le::i32(bytes + 88), wallCount = le::i32(bytes + 96), normalCount = le::i32(bytes + 108);
  const uint32_t handrailsAt = le::u32(bytes + 92), wallsAt = le::u32(bytes + 100), normalsAt = le::u32(bytes + 104);
  // Cell entries are signed 16-bit triangle indices, so 0x7FFF is the highest index they can name
  // and 0x8000 the largest usable count.
  if (triangleCount < 0 || triangleCount > 0x8000 || cellCount < 0 || edgeNormalCount < 0 || vertexCount < 0 ||
      snowCount < 0 || handrailCount < 0 || wallCount < 0 || normalCount < 0)
    return r.fail("navigation mesh counts out of range");
  // Only a body with this word at zero is accepted, since its neighbour words must still be
  // indices or codes and not addresses.
  if (le::i32(bytes + 8) != 0) return r.fail("navigation mesh already relocated");
  if (!spanInside(size, trianglesAt, uint64_t(triangleCount), NAVI_TRIANGLE_SIZE)) return r.fail("triangles past the body");
  if (!spanInside(size, cellsAt, uint64_t(cellCount), NAVI_CELL_SIZE)) return r.fail("cells past the body");
  if (!spanInside(size, edgeNormalsAt, uint64_t(edgeNormalCount), 8)) return r.fail("edge normals past the body");
  if (!spanInside(size, verticesAt, uint64_t(vertexCount), 12)) return r.fail("vertices past the body");
  if (!spanInside(size, snowAt, uint64_t(snowCount), NAVI_SNOW_RECORD_SIZE)) return r.fail("snow records past the body");
  if (!spanInside(size, normalsAt, uint64_t(normalCount), 12)) return r.fail("normals past the body");
  if (!spanInside(size, handrailsAt, uint64_t(handrailCount), FACE_SET_HEADER_SIZE)) return r.fail("handrails past the body");
  if (!spanInside(size, wallsAt, uint64_t(wallCount), FACE_SET_HEADER_SIZE)) return r.fail("wall sets past the body");

  NAVI_MESH m;
  m.vertices.resize(size_t(vertexCount));
  for (int32_t i = 0; i < vertexCount; ++i) {
    m.vertices[size_t(i)] = readVec(bytes + verticesAt + 12 * size_t(i));
    if (!finite3(m.vertices[size_t(i)])) return r.fail("vertex not finite");
  }
  m.normals.resize(size_t(normalCount));
  for (int32_t i = 0; i < normalCount; ++i) {
    m.normals[size_t(i)] = readVec(bytes + normalsAt + 12 * size_t(i));
    if (!finite3(m.normals[size_t(i)])) return r.fail("normal not finite");
  }
  // Each edge normal is an x, z pair of 8 bytes, so the vector holds two floats per normal and has
  // no y.
  m.edgeNormals.resize(2 * size_t(edgeNormalCount));
  for (int32_t i = 0; i < 2 * edgeNormalCount; ++i) {
    m.edgeNormals[size_t(i)] = le::f32(bytes + edgeNormalsAt + 4 * size_t(i));
    if (!std::isfinite(m.edgeNormals[size_t(i)])) return r.fail("edge normal not finite");
  }
  m.triangles.resize(size_t(triangleCount));
  for (int32_t i = 0; i < triangleCount; ++i) {
    const uint8_t* p = bytes + trianglesAt + size_t(i) * NAVI_TRIANGLE_SIZE;
    NAVI_TRIANGLE& t = m.triangles[size_t(i)];
    t.planeD = le::f32(p);
    for (int c = 0; c < 3; ++c) {
      t.vertexIndex[c] = le::u16(p + 4 + 2 * c);
      if (t.vertexIndex[c] >= uint32_t(vertexCount)) return r.fail("triangle vertex out of range");
      t.edgeNormalIndex[c] = le::u16(p + 28 + 2 * c);
      if (t.edgeNormalIndex[c] >= uint32_t(edgeNormalCount)) return r.fail("triangle edge normal out of range");
      const int32_t w = le::i32(p + 36 + 4 * c);
      // The range test covers indices inside this body only. Links to other rooms are not stored
      // here; such edges carry a code until the linking functions join them.
      if (!(w >= 0 && w < triangleCount) && !isCode(w)) return r.fail("triangle neighbour neither index nor code");
      t.dataNeighbour[c] = w;
      t.edgeCosts[c] = le::f32(p + 56 + 4 * c);
      if (!std::isfinite(t.edgeCosts[c])) return r.fail("triangle edge cost not finite");
    }
    t.normalIndex = le::u16(p + 10);
    if (t.normalIndex >= uint32_t(normalCount)) return r.fail("triangle normal out of range");
    t.roomWord = le::u32(p + 12);
    t.centre = readVec(p + 16);
    if (!std::isfinite(t.planeD) || !finite3(t.centre)) return r.fail("triangle plane not finite");
    t.searchGeneration = le::u16(p + 48);
    t.surface = le::u16(p + 50);
    t.flags = le::u32(p + 52);
    // The triangle remembers its own position so that rebind can find it again after the mesh is
    // copied, and so that snow records can be looked up by index.
    t.index = i;
  }
  m.cells.resize(size_t(cellCount));
  for (int32_t i = 0; i < cellCount; ++i) {
    const uint8_t* p = bytes + cellsAt + size_t(i) * NAVI_CELL_SIZE;
    NAVI_CELL& c = m.cells[size_t(i)];
    c.xMin = le::f32(p), c.xMax = le::f32(p + 4), c.zMin = le::f32(p + 8), c.zMax = le::f32(p + 12);
    if (!std::isfinite(c.xMin) || !std::isfinite(c.xMax) || !std::isfinite(c.zMin) || !std::isfinite(c.zMax))
      return r.fail("cell bounds not finite");
    const int32_t count = le::i32(p + 16);
    const uint32_t at = le::u32(p + 20);
    if (count < 0 || !spanInside(size, at, uint64_t(count), 2)) return r.fail("cell entries past the body");
    c.triangles.resize(size_t(count));
    for (int32_t k = 0; k < count; ++k) {
      const int16_t v = le::i16(bytes + at + 2 * size_t(k));
      if (v < 0 || v >= triangleCount) return r.fail("cell entry out of range");
      c.triangles[size_t(k)] = uint16_t(v);
    }
  }
  m.snowTriangles.resize(size_t(snowCount));
  m.snowRecords.resize(size_t(snowCount));
  for (int32_t i = 0; i < snowCount; ++i) {
    const uint8_t* rec = bytes + snowAt + 8 * size_t(i);
    m.snowTriangles[size_t(i)] = le::u16(rec);
    m.snowRecords[size_t(i)] = {le::u16(rec + 2), le::f32(rec + 4)};
  }
  // The main face set has its header inside the mesh header, at byte 44, while handrails and walls
  // have tables of headers elsewhere in the body. The nested parser has already written its own
  // message, so false is passed on unchanged.
  if (!faceSetParse(bytes, size, 44, uint32_t(normalCount), &m.faces, error)) return false;
  m.handrails.resize(size_t(handrailCount));
  for (int32_t i = 0; i < handrailCount; ++i)
    if (!faceSetParse(bytes, size, handrailsAt + size_t(i) * FACE_SET_HEADER_SIZE, uint32_t(normalCount),
                      &m.handrails[size_t(i)], error))
      return false;
  m.walls.resize(size_t(wallCount));
  for (int32_t i = 0; i < wallCount; ++i)
    if (!faceSetParse(bytes, size, wallsAt + size_t(i) * FACE_SET_HEADER_SIZE, uint32_t(normalCount),
                      &m.walls[size_t(i)], error))
      return false;
  // Called without a result to test, because zones are optional and cannot make the parse fail.
  readZones(bytes, size, &m.zones);
  m.indexCells();
  *out = std::move(m);
  return true;
}

// Repairs the internal pointers after the mesh object has changed its address. The face sets point
// at this mesh's normals again, and neighbour links are moved over by index. After a copy the old
// mesh must still exist at this point, because its triangles are read through the copied links.
void NAVI_MESH::rebind() {
  faces.normals = &normals;
  for (FACE_SET& s : handrails) s.normals = &normals;
  for (FACE_SET& s : walls) s.normals = &normals;
  // Links between triangles of this mesh follow it; links to other meshes stay.
  NAVI_TRIANGLE* base = triangles.data();
  for (NAVI_TRIANGLE& t : triangles) {
    const NAVI_MESH* old = t.mesh;
    t.mesh = this;
    // A triangle that had no mesh yet, or already belongs to this one, has no links that need
    // moving.
    if (!old || old == this) continue;
    // Triangle 5 of the old mesh becomes triangle 5 of this one. A link whose target belongs to
    // another mesh was made by stitching and is kept.
    for (NAVI_TRIANGLE*& n : t.next)
      if (n && n->mesh == old) n = base + n->index;
  }
}

// Builds a uniform grid over the cells so that a lookup by x and z need not scan them all. It must
// run again whenever the cells change. With no cells, or no cell of positive size, the grid stays
// empty and cellsAt returns null for any point.
void NAVI_MESH::indexCells() {
  buckets.clear();
  bucketColumns = bucketRows = 0;
  if (cells.empty()) return;
  float x0 = cells[0].xMin, x1 = cells[0].xMax, z0 = cells[0].zMin, z1 = cells[0].zMax, step = 1e30f;
  for (const NAVI_CELL& c : cells) {
    x0 = std::min(x0, c.xMin), x1 = std::max(x1, c.xMax), z0 = std::min(z0, c.zMin), z1 = std::max(z1, c.zMax);
    if (c.xMax > c.xMin) step = std::min(step, c.xMax - c.xMin);
    if (c.zMax > c.zMin) step = std::min(step, c.zMax - c.zMin);
  }
  if (!(step < 1e30f) || !(x1 > x0) || !(z1 > z0)) return;
  // At most 64 buckets a side; a bucket no smaller than the smallest cell.
  step = std::max({step, (x1 - x0) / 64.0f, (z1 - z0) / 64.0f});
  bucketX0 = x0, bucketZ0 = z0, bucketSize = step;
  bucketColumns = std::min(64, int32_t((x1 - x0) / step) + 1);
  bucketRows = std::min(64, int32_t((z1 - z0) / step) + 1);
  buckets.assign(size_t(bucketColumns * bucketRows), {});
  // The far border can fall one past the last bucket: in a 256-wide grid of step 4, x = 256 gives
  // column 64, which is clamped to 63.
  auto clampColumn = [&](float x) { return std::clamp(int32_t((x - x0) / step), 0, bucketColumns - 1); };
  auto clampRow = [&](float z) { return std::clamp(int32_t((z - z0) / step), 0, bucketRows - 1); };
  for (uint32_t i = 0; i < cells.size(); ++i) {
    const NAVI_CELL& c = cells[i];
    // A cell without width or depth can hold no point, because cellHolds excludes the upper bound,
    // so it is left out of the grid.
    if (!(c.xMax > c.xMin) || !(c.zMax > c.zMin)) continue;
    for (int32_t r = clampRow(c.zMin); r <= clampRow(c.zMax); ++r)
      for (int32_t k = clampColumn(c.xMin); k <= clampColumn(c.xMax); ++k) buckets[size_t(r * bucketColumns + k)].push_back(i);
  }
}

// Returns the indices of the cells that touch the bucket under the point, or null outside the
// grid. A bucket may be wider than the overlap with a cell, so callers must still test each cell
// with cellHolds. The comparisons are written negated so that a NaN coordinate also ends in null.
const std::vector<uint32_t>* NAVI_MESH::cellsAt(float x, float z) const {
  if (!bucketColumns || !(x >= bucketX0) || !(z >= bucketZ0)) return nullptr;
  const float fc = (x - bucketX0) / bucketSize, fr = (z - bucketZ0) / bucketSize;
  if (!(fc < float(bucketColumns)) || !(fr < float(bucketRows))) return nullptr;
  return &buckets[size_t(int32_t(fr) * bucketColumns + int32_t(fc))];
}

float NAVI_ZONE::facing() const {
  // The word is copied bit for bit into a float; a plain conversion would turn the bit pattern
  // into a number instead.
  float f;
  std::memcpy(&f, &words[1], sizeof f);
  return f;
}

NAVI_MESH* naviRoomMesh(const ROOM* room) {
  return room && room->data && room->data->navi ? room->data->navi.get() : nullptr;
}

// Cuts the link from this side only. The null pointer is what marks an edge as coded, so both
// fields have to change together. The neighbour keeps its own link unless the caller cuts that
// too.
void naviSetEdgeCode(NAVI_TRIANGLE* t, int e, int32_t code) {
  t->next[e] = nullptr;
  t->code[e] = int8_t(code);
}

// ---- preparation ----

void naviPrepareRoomMesh(NAVI_MESH* mesh, int32_t roomId) {
  if (!mesh) return;
  // Links are built from the stored words once only. Doing it again on a later call would wipe out
  // links made since then across rooms and bring back edges that were cut.
  if (!mesh->relocated) {
    for (NAVI_TRIANGLE& t : mesh->triangles)
      for (int e = 0; e < 3; ++e) {
        const int32_t w = t.dataNeighbour[e];
        if (w >= 0) t.next[e] = &mesh->triangles[size_t(w)], t.code[e] = 0;
        else naviSetEdgeCode(&t, e, w);
      }
    mesh->relocated = 1;
  }
  // Runs on every call and replaces only the low 12 bits. With room 7, the word 0x12345 becomes
  // 0x12007, and its upper bits survive.
  for (NAVI_TRIANGLE& t : mesh->triangles) t.roomWord = (t.roomWord & ~0xFFFu) | (uint32_t(roomId) & 0xFFF);
}

// In the one mission tested here, two triangles known by their centres get their cut edges changed
// to open portal edges. naviLinkPortalTriangle accepts those codes and would turn a triangle with
// only cut edges away. The tolerance of 0.05 on each axis allows for rounding in the stored
// centres.
void roomPatchMissionTriangles(NAVI_TRIANGLE* t) {
  if ((gMission & 0xFFFF) != 4) return;
  auto near = [&](float x, float y, float z) {
    return std::fabs(t->centre.x - x) <= 0.05f && std::fabs(t->centre.y - y) <= 0.05f && std::fabs(t->centre.z - z) <= 0.05f;
  };
  if (!near(-50.6666f, 0.6666f, -11.3333f) && !near(-50.6666f, 0.6666f, 12.6666f)) return;
  for (int e = 0; e < 3; ++e)
    if (naviEdgeCode(t, e) == NAVI_EDGE_CUT) naviSetEdgeCode(t, e, NAVI_EDGE_OPEN_PORTAL);
}

// Brings a prepared mesh back to its starting state and collects in the room's flags what kinds of
// triangle it holds. Other code uses these room flags to skip rooms: naviSetTriangleFlagsInBox,
// for one, passes over a room without 0x0100. The triangles' links must exist before this runs, so
// naviPrepareRoomMesh comes first.
void naviRoomBuildPass(ROOM* room) {
  NAVI_MESH* mesh = naviRoomMesh(room);
  if (!mesh) return;
  for (NAVI_TRIANGLE& t : mesh->triangles) {
    roomPatchMissionTriangles(&t);
    t.flags &= ~(NAVI_BLOCKED | NAVI_STITCHED);
    if (t.flags & NAVI_BROKEN) {
      // Its neighbours turned their edges towards it into ledges; its own edges to them take a
      // code again so that the stitch can find them.
      for (int e = 0; e < 3; ++e) {
        NAVI_TRIANGLE* n = t.next[e];
        // naviBreakTriangle cuts only the neighbours' links, so a broken triangle still points at
        // a neighbour that no longer points back. That one-sided link is the sign looked for here;
        // edges whose neighbour still points back are left alone.
        if (n && n->next[0] != &t && n->next[1] != &t && n->next[2] != &t) naviSetEdgeCode(&t, e, NAVI_EDGE_BROKEN);
      }
      // The triangle's own mesh is passed as the far mesh, so the search by matching edges finds
      // the old neighbours inside the same room and restores both directions.
      naviLinkTriangleAcrossRooms(mesh, &t, 1, 0);
      t.flags &= ~NAVI_BROKEN;
    }
    // naviOpenTrianglesUnderPane traded the block for NAVI_BROKEN_GLASS when the pane broke. Here
    // the block returns, and it must do so before the test for room flag 0x0100 below.
    if (t.flags & NAVI_BROKEN_GLASS) t.flags |= NAVI_GLASS_BLOCKED;
    if (t.flags & 0x900) room->flags |= 0x0008;
    if (t.flags & NAVI_ELECTRIC) room->flags |= 0x0010;
    if (t.flags & NAVI_GLASS_BLOCKED) room->flags |= 0x0100;
    if (t.flags & (NAVI_DESTRUCTIBLE_A | NAVI_DESTRUCTIBLE_B)) room->flags |= ROOM_SENSES_HIGHLIGHT;
  }
}

// ---- stitching ----

namespace {
// The lower bounds belong to the cell and the upper ones do not, so a point on the border of two
// adjoining cells falls in one of them.
bool cellHolds(const NAVI_CELL& c, float x, float z) { return x >= c.xMin && x < c.xMax && z >= c.zMin && z < c.zMax; }

bool samePoint(const xmathVector& a, const xmathVector& b) {
  return std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f && std::fabs(a.z - b.z) < 0.001f;
}

bool hasCodeEdge(const NAVI_TRIANGLE* t, int e) { return !t->next[e]; }
}  // namespace

// Joins coded edges of t to triangles of farMesh that have an edge with the same two end points.
// Candidates come from the far cells under t's corners, since a shared edge also shares its
// corners. With allEdges 0 the search ends after the first candidate that links; otherwise it
// tries them all. Returns 1 if anything was joined.
int32_t naviLinkTriangleAcrossRooms(NAVI_MESH* farMesh, NAVI_TRIANGLE* t, int32_t allEdges, int32_t sameGroup) {
  if (!farMesh || !t || !t->mesh) return 0;
  const NAVI_MESH* own = t->mesh;
  int32_t stitched = 0;
  for (int corner = 0; corner < 3; ++corner) {
    const xmathVector& p = own->vertex(t, corner);
    const std::vector<uint32_t>* near = farMesh->cellsAt(p.x, p.z);
    if (!near) continue;
    for (uint32_t cellIndex : *near) {
      const NAVI_CELL& cell = farMesh->cells[cellIndex];
      if (!cellHolds(cell, p.x, p.z)) continue;
      for (uint16_t ci : cell.triangles) {
        NAVI_TRIANGLE* cand = &farMesh->triangles[ci];
        // Needed because the far mesh may be t's own mesh, as in the repair of broken triangles,
        // and t would then match itself.
        if (cand == t) continue;
        bool candidateUsed = false;
        for (int e = 0; e < 3 && !candidateUsed; ++e) {
          if (!hasCodeEdge(t, e)) continue;
          const xmathVector& a = own->vertex(t, e);
          const xmathVector& b = own->vertex(t, (e + 1) % 3);
          for (int f = 0; f < 3; ++f) {
            const xmathVector& c = farMesh->vertex(cand, f);
            const xmathVector& d = farMesh->vertex(cand, (f + 1) % 3);
            // The two triangles may run along the shared edge in either direction, so both
            // pairings are tried. Corners match when they differ by less than 0.001 on each axis.
            if (!((samePoint(a, c) && samePoint(b, d)) || (samePoint(a, d) && samePoint(b, c)))) continue;
            t->next[e] = cand;
            cand->next[f] = t;
            t->flags |= NAVI_STITCHED;
            cand->flags |= NAVI_STITCHED;
            if (!sameGroup) {
              // The edge number selects the bit, one per edge, on both sides. naviUnlinkLevelGroup
              // reads these bits to know which links may lead into a group that is being removed.
              t->flags |= NAVI_CROSS_GROUP_EDGE0 << e;
              cand->flags |= NAVI_CROSS_GROUP_EDGE0 << f;
            }
            candidateUsed = true;
            ++stitched;
            break;
          }
        }
        if (stitched && !allEdges) return 1;
      }
    }
  }
  return stitched ? 1 : 0;
}

// Tries to join one triangle through a portal. Nothing is linked while a path search runs, so the
// graph does not change under it. The triangle must have a portal edge code and must not be
// stitched already.
int32_t naviLinkPortalTriangle(NAVI_MESH* farMesh, NAVI_TRIANGLE* t, PORTAL* portal) {
  if (gPathSearchRunning || !t || !portal) return 0;
  if (t->stitchStamp == uint16_t(gFrameCount) || (t->flags & NAVI_STITCHED)) return 0;
  bool portalEdge = false;
  for (int e = 0; e < 3; ++e) {
    const int32_t c = naviEdgeCode(t, e);
    if (c == NAVI_EDGE_PORTAL || c == NAVI_EDGE_OPEN_PORTAL) portalEdge = true;
  }
  if (!portalEdge) return 0;
  // Set before the attempt, so a triangle that finds no partner is not searched for again in the
  // same frame. It can be tried anew in a later one.
  t->stitchStamp = uint16_t(gFrameCount);
  ROOM* a = roomGet(portal->rooms[0]);
  ROOM* b = roomGet(portal->rooms[1]);
  // A missing room counts as the same group. This also guarantees that both rooms exist where
  // their flags are set below.
  const bool sameGroup = !a || !b || a->levelGroup == b->levelGroup;
  if (!naviLinkTriangleAcrossRooms(farMesh, t, 0, sameGroup)) return 0;
  t->flags |= NAVI_STITCHED;
  if (!sameGroup) a->flags |= 0x0004, b->flags |= 0x0004;
  return 1;
}

void naviLinkRoomToNeighbours(ROOM* room) {
  NAVI_MESH* mesh = naviRoomMesh(room);
  if (!mesh) return;
  // Only triangles flagged as lying by a portal or under glass start a search. For each, the
  // nearest portal decides which room to link to.
  for (NAVI_TRIANGLE& t : mesh->triangles) {
    if (!(t.flags & (NAVI_PORTAL_SIDE | NAVI_GLASS_BLOCKED))) continue;
    xmathVector corners[3] = {mesh->vertex(&t, 0), mesh->vertex(&t, 1), mesh->vertex(&t, 2)};
    PORTAL* p = portalFindNearestPlane(room, corners, 3, 1e30f);
    if (!p) continue;
    const int32_t side = portalSideOf(p, room->id);
    if (side < 0) continue;
    ROOM* far = roomGet(p->rooms[1 - side]);
    NAVI_MESH* farMesh = naviRoomMesh(far);
    if (!farMesh) continue;
    naviLinkPortalTriangle(farMesh, &t, p);
    // The edge on the portal may belong to an adjacent triangle, so the neighbours are tried as
    // well. A far triangle that was joined just before is among them, and its NAVI_STITCHED flag
    // turns it away.
    for (int e = 0; e < 3; ++e)
      if (NAVI_TRIANGLE* n = t.next[e]) naviLinkPortalTriangle(farMesh, n, p);
  }
}

void naviLinkLevelGroupRooms(LEVEL_GROUP* group) {
  for (int32_t id = 0; id < gRoomCount; ++id) {
    ROOM* r = roomGet(id);
    if (r && r->levelGroup == group) naviLinkRoomToNeighbours(r);
  }
}

int32_t naviTriangleInLevelGroup(const NAVI_TRIANGLE* t, const LEVEL_GROUP* group) {
  if (!t) return 0;
  const ROOM* r = roomGet(naviRoomOf(t));
  return r && r->levelGroup == group ? 1 : 0;
}

// Cuts the links that lead from the remaining rooms into the given group, so that no triangle
// keeps a pointer into it. This has to run while the group's meshes and rooms still exist, because
// each linked triangle is read to find its room. Rooms without flag 0x0004 have no such links and
// are skipped.
void naviUnlinkLevelGroup(LEVEL_GROUP* group) {
  for (int32_t id = 0; id < gRoomCount; ++id) {
    ROOM* r = roomGet(id);
    NAVI_MESH* mesh = naviRoomMesh(r);
    if (!mesh || !(r->flags & 0x0004)) continue;
    for (NAVI_TRIANGLE& t : mesh->triangles)
      for (int e = 0; e < 3; ++e)
        if ((t.flags & (NAVI_CROSS_GROUP_EDGE0 << e)) && naviTriangleInLevelGroup(t.next[e], group))
          naviSetEdgeCode(&t, e, NAVI_EDGE_CUT);
  }
}

// Links the triangle and its direct neighbours through a portal that the caller has already
// chosen. The point argument is not used. Returns nonzero if any of them was joined.
int32_t naviLinkNearPortal(ROOM* room, ROOM* otherRoom, NAVI_TRIANGLE* t, const xmathVector*, PORTAL* portal) {
  NAVI_MESH* far = naviRoomMesh(otherRoom);
  if (!room || !far || !t) return 0;
  int32_t linked = naviLinkPortalTriangle(far, t, portal);
  for (int e = 0; e < 3; ++e)
    if (t->next[e]) linked |= naviLinkPortalTriangle(far, t->next[e], portal);
  return linked;
}

// ---- locating ----

int32_t naviPointSideOfEdge(const NAVI_TRIANGLE* t, int32_t e, const xmathVector* point) {
  const NAVI_MESH* m = t->mesh;
  const xmathVector& a = m->vertex(t, e);
  const float d = (point->x - a.x) * m->edgeNx(t, e) + (point->z - a.z) * m->edgeNz(t, e);
  return d > 0 ? 2 : d < 0 ? 1 : 0;
}

// Edge normals point inward, so one result of 1 puts the point outside. Points on an edge count as
// inside, which means that a point on a shared edge lies in both triangles.
int32_t naviPointInTriangle(const NAVI_TRIANGLE* t, float x, float z) {
  if (!t || !t->mesh) return 0;
  const xmathVector p{x, 0, z};
  for (int e = 0; e < 3; ++e)
    if (naviPointSideOfEdge(t, e, &p) == 1) return 0;
  return 1;
}

// Gives the largest distance by which the point lies beyond any one edge line, or 0 when it is
// inside. Near a corner this can be less than the true distance to the triangle.
float naviDistanceOutsideTriangle(const NAVI_TRIANGLE* t, float x, float z) {
  const NAVI_MESH* m = t->mesh;
  float worst = 0;
  for (int e = 0; e < 3; ++e) {
    const xmathVector& a = m->vertex(t, e);
    const float d = (x - a.x) * m->edgeNx(t, e) + (z - a.z) * m->edgeNz(t, e);
    if (d < 0 && -d > worst) worst = -d;
  }
  return worst;
}

// Solves the triangle's plane for y. With normal (0.6, 0.8, 0), planeD -4 and x = 1, the sum gives
// 3.4, and dividing by 0.8 gives 4.25. It does not test whether x and z lie inside the triangle.
// The value -999999.9 means no height: no triangle, mesh or room, or a vertical plane.
float naviGetTriangleHeight(const NAVI_TRIANGLE* t, float x, float z) {
  if (!t || !t->mesh || !roomGet(naviRoomOf(t))) return -999999.9f;
  const xmathVector& n = t->mesh->normal(t);
  if (n.y == 0) return -999999.9f;
  float h = -(n.x * x + n.z * z + t->planeD);
  if (n.y != 1.0f) h /= n.y;
  if ((t->surface & 0x1F) == 15 && gVorsaadFightActive) h -= 0.3f;
  return h;
}

// Finds the triangle under or over the point whose surface is nearest in height to point->y. A
// nonzero flagMask admits only triangles with at least one of its bits; broken triangles are never
// returned. If the room has none, the search moves through a floor portal to the room below.
NAVI_TRIANGLE* naviFindTriangleAtPoint(ROOM* room, const xmathVector* point, float minY, float maxY,
                                       uint32_t flagMask) {
  NAVI_MESH* mesh = naviRoomMesh(room);
  if (!mesh || !point) return nullptr;
  const auto began = std::chrono::steady_clock::now();
  // Every query gets a mark of its own, so a triangle listed in several cells is tested once and
  // no mark left by an earlier query can match.
  const uint32_t mark = ++gNaviLocateQueries;
  NAVI_TRIANGLE* best = nullptr;
  float bestGap = 0;
  static const std::vector<uint32_t> kNone;
  const std::vector<uint32_t>* near = mesh->cellsAt(point->x, point->z);
  for (uint32_t ci : near ? *near : kNone) {
    const NAVI_CELL& cell = mesh->cells[ci];
    if (!cellHolds(cell, point->x, point->z)) continue;
    for (uint16_t i : cell.triangles) {
      NAVI_TRIANGLE* t = &mesh->triangles[i];
      if ((flagMask && !(t->flags & flagMask)) || (t->flags & NAVI_BROKEN) || t->locateMark == mark) continue;
      t->locateMark = mark;
      bool inBand = false;
      for (int c = 0; c < 3; ++c) {
        const float y = mesh->vertex(t, c).y;
        // The band is tested against the corners, not against the height under the point: one
        // corner from minY up to but not including maxY is enough.
        if (minY <= y && y < maxY) inBand = true;
      }
      if (!inBand || !naviPointInTriangle(t, point->x, point->z)) continue;
      const float gap = std::fabs(naviGetTriangleHeight(t, point->x, point->z) - point->y);
      if (!best || gap < bestGap) best = t, bestGap = gap;
    }
  }
  // Added before the portal fallback, so the nested call below adds its own time and none is
  // counted twice.
  gNaviProfileSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (best) return best;
  if (PORTAL* p = portalFindFloorPortalBelow(room, point, minY)) {
    const int32_t side = portalSideOf(p, room->id);
    ROOM* far = side >= 0 ? roomGet(p->rooms[1 - side]) : nullptr;
    // The lower room is searched from 4 units under the point up to the same maxY. The flag filter
    // is dropped, so the result may lack the flags that were asked for.
    if (far && far != room) return naviFindTriangleAtPoint(far, point, point->y - 4.0f, maxY, 0);
  }
  return nullptr;
}

// Compares distances to triangle centres, so a large triangle that holds the point can lose to a
// small one next to it. It looks at the whole mesh and is meant as a fallback when locating fails.
NAVI_TRIANGLE* naviFindNearestTriangle(NAVI_MESH* mesh, const xmathVector* point, float maxCentreY) {
  if (!mesh || !point) return nullptr;
  NAVI_TRIANGLE* best = nullptr;
  float bestLength = 0;
  for (NAVI_TRIANGLE& t : mesh->triangles) {
    if ((t.flags & NAVI_BROKEN) || t.centre.y > maxCentreY) continue;
    const xmathVector d{t.centre.x - point->x, t.centre.y - point->y, t.centre.z - point->z};
    const float l = suppFastLength(&d);
    if (!best || l < bestLength) best = &t, bestLength = l;
  }
  return best;
}

// Keeps a known triangle without checking that it still fits the point. Otherwise it tries a band
// of 10 units up and down, then the nearest centre no more than 10 above. Null is still possible,
// for example when the room has no mesh.
NAVI_TRIANGLE* naviEnsureTriangle(NAVI_TRIANGLE* t, ROOM* room, const xmathVector* point) {
  if (t) return t;
  if (NAVI_TRIANGLE* f = naviFindTriangleAtPoint(room, point, point->y - 10.0f, point->y + 10.0f, 0)) return f;
  return naviFindNearestTriangle(naviRoomMesh(room), point, point->y + 10.0f);
}

// Always writes a usable normal: straight up when there is no floor triangle or it is flagged as
// having no normal. The result tells the two cases apart, 0 for the default and 1 for a real
// floor.
int32_t naviGetObjectFloorNormal(const LEVEL_OBJECT* o, xmathVector* out) {
  const NAVI_TRIANGLE* t = o ? o->floor : nullptr;
  if (!t || (t->flags & NAVI_NO_NORMAL)) {
    *out = {0, 1, 0};
    return 0;
  }
  const xmathVector& n = t->mesh->normal(t);
  *out = n.y == 1.0f ? xmathVector{0, 1, 0} : n;
  return 1;
}

// The result 0 stands both for the first triangle and for one that does not belong to this room's
// mesh.
int32_t naviTriangleIndex(const ROOM* room, const NAVI_TRIANGLE* t) {
  const NAVI_MESH* m = naviRoomMesh(room);
  return m && t && t->mesh == m ? t->index : 0;
}

int32_t naviFindSnowRecord(const NAVI_MESH* mesh, const NAVI_TRIANGLE* t) {
  if (!mesh || !t || (t->surface & 0x1F) != 5) return -1;
  // A binary search for the first entry not below the index, so snowTriangles must be in ascending
  // order. For {3, 8, 12} and index 8, the range shrinks from 0..3 to 0..1 and then 1..1, giving
  // record 1.
  size_t lo = 0, hi = mesh->snowTriangles.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (mesh->snowTriangles[mid] < t->index) lo = mid + 1;
    else hi = mid;
  }
  return lo < mesh->snowTriangles.size() && mesh->snowTriangles[lo] == t->index ? int32_t(lo) : -1;
}

// Collects triangles whose bounds touch the box, widened by margin on every side. The list is
// emptied first, even when the room has no mesh. A triangle listed in several cells can appear
// more than once, and after 49 entries further ones are dropped.
void naviGatherTrianglesInBox(ROOM* room, const xmathVector box[2], NAVI_TRIANGLE_LIST* out, float margin) {
  out->count = 0;
  NAVI_MESH* mesh = naviRoomMesh(room);
  if (!mesh) return;
  const xmathVector lo{box[0].x - margin, box[0].y - margin, box[0].z - margin};
  const xmathVector hi{box[1].x + margin, box[1].y + margin, box[1].z + margin};
  for (const NAVI_CELL& c : mesh->cells) {
    if (c.xMax < lo.x || c.xMin > hi.x || c.zMax < lo.z || c.zMin > hi.z) continue;
    for (uint16_t i : c.triangles) {
      NAVI_TRIANGLE* t = &mesh->triangles[i];
      xmathVector tmin = mesh->vertex(t, 0), tmax = tmin;
      for (int k = 1; k < 3; ++k) {
        const xmathVector& v = mesh->vertex(t, k);
        tmin = {std::min(tmin.x, v.x), std::min(tmin.y, v.y), std::min(tmin.z, v.z)};
        tmax = {std::max(tmax.x, v.x), std::max(tmax.y, v.y), std::max(tmax.z, v.z)};
      }
      if (tmax.x < lo.x || tmin.x > hi.x || tmax.y < lo.y || tmin.y > hi.y || tmax.z < lo.z || tmin.z > hi.z) continue;
      if (out->count < 49) out->triangles[out->count++] = t;
    }
  }
}

// Appends the outer edges of marked triangles to out without clearing it, so the caller sets the
// count and may gather several rooms in turn. An edge qualifies if it has no neighbour or if the
// neighbour carries a bit of NAVI_BLOCKED_SET. Returns 0 once the list holds 20, even if nothing
// was left to add.
int32_t naviGatherMarkedEdges(NAVI_MARKED_EDGES* out, int32_t roomId) {
  NAVI_MESH* mesh = naviRoomMesh(roomGet(roomId));
  if (!mesh) return 1;
  for (NAVI_TRIANGLE& t : mesh->triangles) {
    if (!(t.flags & NAVI_MARKED)) continue;
    for (int e = 0; e < 3; ++e) {
      if (t.next[e] && !(t.next[e]->flags & NAVI_BLOCKED_SET)) continue;
      if (out->count >= 20) return 0;
      NAVI_MARKED_EDGE& m = out->edges[out->count++];
      m.start = mesh->vertex(&t, e);
      m.end = mesh->vertex(&t, (e + 1) % 3);
      // The edge direction turned a quarter in the ground plane: an edge along +x gives a normal
      // along -z. Height differences are ignored.
      const xmathVector n{m.end.z - m.start.z, 0, -(m.end.x - m.start.x)};
      xmathNormalizeVector(&n, &m.normal);
      if (out->count >= 20) return 0;
    }
  }
  return 1;
}

int32_t naviObjectOnMarkedTriangle(const LEVEL_OBJECT* o) { return o && o->floor && (o->floor->flags & NAVI_MARKED) ? 1 : 0; }

// Tells whether a mover may step onto a triangle. This is more than a query: with a mover given,
// it may smash the glass in the way. Callers that only want to look pass a null mover, for which
// glass simply blocks.
int32_t naviTriangleBlocked(LEVEL_OBJECT* mover, const NAVI_TRIANGLE* from, NAVI_TRIANGLE* to, int32_t ignoreSteps) {
  if (!to) return 1;
  if ((to->flags & NAVI_STEP) && !ignoreSteps) return 1;
  if (to->flags & NAVI_SPECIAL) {
    if (!(mover && mover == gPlayerLevelObject && harekIsHidden())) return 1;
  }
  if (to->flags & NAVI_GLASS_BLOCKED) {
    if (!mover) return 1;
    if (!glassSmashByCharacter(mover, 0.6f)) return 1;
    // Smashing can clear the flag on this very triangle, so it is read again; if it is still set,
    // the broken pane did not open this way.
    if (to->flags & NAVI_GLASS_BLOCKED) return 1;
  } else if (to->flags & NAVI_BLOCKED) {
    return 1;
  }
  // A door blocks only a step between two triangles that both carry its flag, so a character
  // standing in the doorway can still walk out. If both are also force field triangles, the field
  // itself decides.
  if (!gUnlockAllDoors && from && (from->flags & NAVI_DOOR_BLOCKED) && (to->flags & NAVI_DOOR_BLOCKED)) {
    const bool fields = (from->flags & NAVI_FORCE_FIELD) && (to->flags & NAVI_FORCE_FIELD);
    if (!(fields && !ffieldBlocksNavStep(from, to))) return 1;
  }
  return 0;
}

// ---- flag changes ----

void naviSetDoorBlockInBox(int32_t roomId, const xmathVector box[2], const xmathMatrix* matrix, int32_t set,
                           uint32_t flagMask) {
  NAVI_MESH* mesh = naviRoomMesh(roomGet(roomId));
  if (!mesh || !matrix) return;
  for (NAVI_TRIANGLE& t : mesh->triangles) {
    if (!(t.flags & flagMask)) continue;
    xmathVector lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (int c = 0; c < 3; ++c) {
      const xmathVector& v = mesh->vertex(&t, c);
      // Removing the translation and then rotating back brings the corner into the box's own axes,
      // where plain minimum and maximum tests work for a turned door too.
      const xmathVector rel{v.x - matrix->m[12], v.y - matrix->m[13], v.z - matrix->m[14]};
      xmathVector local;
      xmathInverseRotateVector(matrix, &rel, &local);
      lo = {std::min(lo.x, local.x), std::min(lo.y, local.y), std::min(lo.z, local.z)};
      hi = {std::max(hi.x, local.x), std::max(hi.y, local.y), std::max(hi.z, local.z)};
    }
    // The small margin lets a flat floor triangle meet a box that ends just above it.
    lo = {lo.x - 0.1f, lo.y - 0.1f, lo.z - 0.1f};
    hi = {hi.x + 0.1f, hi.y + 0.1f, hi.z + 0.1f};
    if (hi.x < box[0].x || lo.x > box[1].x || hi.y < box[0].y || lo.y > box[1].y || hi.z < box[0].z || lo.z > box[1].z)
      continue;
    if (set) t.flags |= NAVI_DOOR_BLOCKED;
    else t.flags &= ~NAVI_DOOR_BLOCKED;
  }
}

void naviClearDoorBlocks() {
  for (int32_t id = 0; id < gRoomCount; ++id)
    if (NAVI_MESH* m = naviRoomMesh(roomGet(id)))
      for (NAVI_TRIANGLE& t : m->triangles) t.flags &= ~NAVI_DOOR_BLOCKED;
}

// Changes flags on triangles whose centre, widened by 0.25, meets a world box. Only rooms flagged
// 0x0100, which the build pass gives to rooms with glass-blocked triangles, are altered. Rooms
// that overlap the box count towards the limit of 50 whether or not they have that flag.
void naviSetTriangleFlagsInBox(const xmathVector box[2], uint32_t testMask, uint32_t clearMask, uint32_t setMask) {
  int32_t listed = 0;
  for (int32_t id = 0; id < gRoomCount && listed < 50; ++id) {
    ROOM* r = roomGet(id);
    NAVI_MESH* m = naviRoomMesh(r);
    if (!m) continue;
    const FACE_SET& b = m->faces;
    if (b.max.x < box[0].x || b.min.x > box[1].x || b.max.y < box[0].y || b.min.y > box[1].y || b.max.z < box[0].z ||
        b.min.z > box[1].z)
      continue;
    ++listed;
    if (!(r->flags & 0x0100)) continue;
    for (NAVI_TRIANGLE& t : m->triangles) {
      if (!(t.flags & testMask)) continue;
      const xmathVector& c = t.centre;
      if (c.x + 0.25f < box[0].x || c.x - 0.25f > box[1].x || c.y + 0.25f < box[0].y || c.y - 0.25f > box[1].y ||
          c.z + 0.25f < box[0].z || c.z - 0.25f > box[1].z)
        continue;
      // Clearing comes before setting, so a bit present in both masks ends up set.
      t.flags = (t.flags & ~clearMask) | setMask;
    }
  }
}

// Blocks script-controlled triangles whose centre is less than radius + 3 away, in at most four of
// the gathered rooms. The flag stays until the build pass clears it.
void naviBlockTrianglesNearPoint(const xmathVector* point, int32_t roomId, float radius) {
  int16_t ids[100];
  const int32_t n = std::min<int32_t>(4, roomGatherNeighbourRooms(roomId, ids, 0, point, radius + 3.0f));
  for (int32_t i = 0; i < n; ++i)
    if (NAVI_MESH* m = naviRoomMesh(roomGet(ids[i])))
      for (NAVI_TRIANGLE& t : m->triangles)
        if ((t.flags & NAVI_SCRIPT_BLOCKABLE) && xmathDistance(&t.centre, point) < radius + 3.0f) t.flags |= NAVI_BLOCKED;
}

// Takes a triangle out of use by turning its neighbours' edges towards it into coded ones. Its own
// links are kept on purpose: naviRoomBuildPass finds the damage by them and joins the triangle
// again.
void naviBreakTriangle(NAVI_TRIANGLE* t) {
  if (!t) return;
  t->flags |= NAVI_BROKEN;
  for (int e = 0; e < 3; ++e) {
    NAVI_TRIANGLE* n = t->next[e];
    if (!n) continue;
    for (int f = 0; f < 3; ++f)
      if (n->next[f] == t) naviSetEdgeCode(n, f, NAVI_EDGE_BROKEN);
  }
}

void naviBreakTrianglesWithFlags(ROOM* room, uint32_t mask) {
  if (NAVI_MESH* m = naviRoomMesh(room))
    for (NAVI_TRIANGLE& t : m->triangles)
      if (t.flags & mask) naviBreakTriangle(&t);
}

// ---- the forms the rooms, level objects and shared AI call ----

void naviDrawMeshSensesHighlight(const NAVI_MESH* m) {
  if (!m) return;
  PRIM_BLOCK* b = nullptr;
  for (const NAVI_TRIANGLE& t : m->triangles) {
    if (!(t.flags & (NAVI_DESTRUCTIBLE_A | NAVI_DESTRUCTIBLE_B))) continue;
    if (!b) {
      // One block for the room, opened at its first highlighted triangle.
      b = primsOpen(gCurrentCamera, nullptr, PRIMORDER_OT);
      if (!b) return;
      primsSetMatrix(b, nullptr, 1);
      primsSetBlend(b, 3);
      primsSetCullMode(b, 1);
      primsSetZWriteEnable(b, 0);
    }
    // A triangle with both flags takes the first colour. The colour is then scaled by
    // gSensesVision, so the highlight follows the strength of that effect.
    const uint32_t colour = (t.flags & NAVI_DESTRUCTIBLE_A) ? NAVI_HIGHLIGHT_COLOUR_A : NAVI_HIGHLIGHT_COLOUR_B;
    primsAddTriangleUntextured(b, &m->vertex(&t, 0), &m->vertex(&t, 1), &m->vertex(&t, 2),
                               scale_colour_float(colour, gSensesVision));
  }
  if (b) primsClose(b);
}

void naviDrawSensesHighlight(ROOM* room) { naviDrawMeshSensesHighlight(naviRoomMesh(room)); }

// Opens the way through a broken pane. The corners are two-dimensional in the pane's plane, so
// they are carried into the world to make an upright box. Its triangles trade NAVI_GLASS_BLOCKED
// for NAVI_BROKEN_GLASS, which lets the build pass restore the block later.
void naviOpenTrianglesUnderPane(const GLASS_PANE* pane) {
  if (!pane) return;
  xmathVector box[2] = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
  for (int c = 0; c < 4; ++c) {
    const xmathVector local{pane->corners[c][0], pane->corners[c][1], 0};
    xmathVector p;
    xmathTransformPoint(&pane->matrix, &local, &p);
    box[0] = {std::min(box[0].x, p.x), std::min(box[0].y, p.y), std::min(box[0].z, p.z)};
    box[1] = {std::max(box[1].x, p.x), std::max(box[1].y, p.y), std::max(box[1].z, p.z)};
  }
  // Floor triangles may lie a little below the pane. With its lower edge at y = 2 the box starts
  // at 1, and the 0.25 allowed around centres admits triangles from 0.75 up.
  box[0].y -= 1.0f;
  box[1].y += 1.0f;
  naviSetTriangleFlagsInBox(box, NAVI_GLASS_BLOCKED, NAVI_GLASS_BLOCKED, NAVI_BROKEN_GLASS);
}

// Breaks the triangles of one destructible group; part -1 stands for all its parts.
void naviBreakDestructibleFloor(ROOM* room, int32_t id, int32_t part) {
  NAVI_MESH* m = naviRoomMesh(room);
  if (!m) return;
  for (NAVI_TRIANGLE& t : m->triangles)
    if ((t.flags & (NAVI_DESTRUCTIBLE_A | NAVI_DESTRUCTIBLE_B)) && naviDestructibleGroup(&t) == id &&
        (part == -1 || naviDestructiblePart(&t) == part))
      naviBreakTriangle(&t);
}

void naviPrepareRoomMesh(ROOM* room) {
  if (room) naviPrepareRoomMesh(naviRoomMesh(room), room->id);
}

NAVI_TRIANGLE* naviFindTriangleAtPoint(int32_t roomId, const xmathVector* point, float below, float above) {
  if (!point) return nullptr;
  // Here the band is given as distances below and above the point, while the form it calls takes
  // absolute heights.
  return naviFindTriangleAtPoint(roomGet(roomId), point, point->y - below, point->y + above, 0);
}

NAVI_TRIANGLE* naviFindNearestTriangle(int32_t roomId, const xmathVector* point) {
  return naviFindNearestTriangle(naviRoomMesh(roomGet(roomId)), point, std::numeric_limits<float>::max());
}

int32_t naviPointInTriangle(const NAVI_TRIANGLE* t, const xmathVector* point) {
  return point ? naviPointInTriangle(t, point->x, point->z) : 0;
}

void naviTriangleCentre(const NAVI_TRIANGLE* t, xmathVector* out) { *out = t ? t->centre : xmathVector{0, 0, 0}; }
uint32_t naviTriangleFlags(const NAVI_TRIANGLE* t) { return t ? t->flags : 0; }
int32_t naviTriangleRoomId(const NAVI_TRIANGLE* t) { return t ? naviRoomOf(t) : -1; }
float naviGetTriangleHeight(const NAVI_TRIANGLE* t, const xmathVector* point) {
  return point ? naviGetTriangleHeight(t, point->x, point->z) : -999999.9f;
}
void naviClearDoorFlags() { naviClearDoorBlocks(); }
