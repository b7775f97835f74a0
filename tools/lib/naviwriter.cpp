// Navigation mesh writer.
#include "naviwriter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "host/le.h"

namespace toollib {
namespace {
// Turns a navigation mesh spec into one flat byte buffer in which sections refer to each other by
// offset from the buffer's start. naviMeshBytes reserves the header first, appends the sections
// one after another, and fills in the header at the end, when offsets and counts are known. The
// normal table is shared by triangles, snow records and face sets, so it is written only after the
// last of them has added to it. naviFromFloorPlan builds a spec from characters, and the small
// marking functions change a spec, so they must run before the bytes are made.
// naviBruteSegmentVsFaces works on a ready FACE_SET instead and tests its faces one by one.
class Body {
 public:
  std::vector<uint8_t> b;
  // Appends n zero bytes and returns the offset where they start. Callers keep offsets, not
  // pointers, because a later reserve may move the buffer. With n = 0 the result is the current
  // end, so an empty section still gets an offset.
  size_t reserve(size_t n) {
    const size_t at = b.size();
    b.resize(at + n);
    return at;
  }
  // The setters overwrite bytes that must already be reserved; they do not grow the buffer.
  void u16(size_t at, uint16_t v) { le::put16(&b[at], v); }
  void u32(size_t at, uint32_t v) { le::put32(&b[at], v); }
  void f(size_t at, float v) { le::putf(&b[at], v); }
  void vec(size_t at, const xmathVector& v) { f(at, v.x), f(at + 4, v.y), f(at + 8, v.z); }
};

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector cross(const xmathVector& a, const xmathVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero-length vector gives straight up, so a triangle without area still gets a unit normal and
// nothing is divided by zero.
xmathVector unit(const xmathVector& v) {
  const float l = std::sqrt(dot(v, v));
  return l > 0 ? xmathVector{v.x / l, v.y / l, v.z / l} : xmathVector{0, 1, 0};
}
bool same(const xmathVector& a, const xmathVector& b) {
  return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

// Normals shared by the triangles and the faces, deduplicated.
struct NormalTable {
  std::vector<xmathVector> list;
  // Returns the index of the first normal within the tolerance of same, or appends n. Entries are
  // never moved or removed, so an index already written into a record stays right.
  uint32_t add(const xmathVector& n) {
    for (size_t i = 0; i < list.size(); ++i)
      if (same(list[i], n)) return uint32_t(i);
    list.push_back(n);
    return uint32_t(list.size() - 1);
  }
};

// Writes a face set's groups, faces, runs and index; the header goes at headerAt.
void writeFaceSet(Body& body, size_t headerAt, const NaviFaceSetSpec& set, NormalTable& normals) {
  // The header bytes at headerAt must be reserved by the caller. Faces are written first, because
  // the grouping below compares their normal indices and plane distances.
  const size_t n = set.faces.size();
  xmathVector lo{0, 0, 0}, hi{0, 0, 0};
  std::vector<uint32_t> faceNormal(n);
  std::vector<float> faceD(n);
  const size_t facesAt = body.reserve(n * FACE_SIZE);
  for (size_t i = 0; i < n; ++i) {
    const auto& v = set.faces[i];
    // Corners that run counter-clockwise seen from the front give a normal towards the viewer:
    // (0,0,0), (0,0,1), (1,0,1) gives (0,1,0).
    const xmathVector nrm = unit(cross(sub(v[1], v[0]), sub(v[2], v[0])));
    // Edge planes point out of the face: V0-V1 and V2-V0 through V0, V1-V2 through V2.
    auto out = [&](const xmathVector& a, const xmathVector& b, const xmathVector& opposite) {
      xmathVector e = unit(cross(sub(b, a), nrm));
      // If the third corner lies on the positive side, the normal is turned round. A positive
      // distance from any edge plane then means outside the face, which is what
      // naviBruteSegmentVsFaces rejects on.
      if (dot(e, sub(opposite, a)) > 0) e = {-e.x, -e.y, -e.z};
      return normals.add(e);
    };
    const size_t at = facesAt + i * FACE_SIZE;
    faceNormal[i] = normals.add(nrm);
    faceD[i] = dot(nrm, v[0]);
    body.u32(at, faceNormal[i]);
    for (int c = 0; c < 3; ++c) body.vec(at + 4 + 12 * size_t(c), v[size_t(c)]);
    // The stored edge order is V0-V1, V2-V0, V1-V2, not the order of the winding. A reader must
    // pair the third plane with a point such as V2, since V0 is not on it.
    body.u32(at + 40, out(v[0], v[1], v[2]));
    body.u32(at + 44, out(v[2], v[0], v[1]));
    body.u32(at + 48, out(v[1], v[2], v[0]));
    for (const xmathVector& p : v) {
      // The box starts at the first corner, not at the origin, which would otherwise be pulled
      // into it. A set without faces keeps a box of zeros.
      if (i == 0 && &p == &v[0]) lo = hi = p;
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
  // A group size below 1 counts as 1, which keeps the division valid. The count rounds up: 20
  // faces in groups of 8 make 3 groups, of 8, 8 and 4 faces.
  const size_t groupSize = size_t(std::max(1, set.groupSize));
  const size_t groups = (n + groupSize - 1) / groupSize;
  const size_t groupsAt = body.reserve(groups * FACE_GROUP_SIZE);
  const size_t indexAt = body.reserve(n * 2);
  // Faces stay in the order given, so the index maps each to itself. Its entries are 16 bits wide,
  // which bounds the faces a set can have.
  for (size_t i = 0; i < n; ++i) body.u16(indexAt + 2 * i, uint16_t(i));
  for (size_t g = 0; g < groups; ++g) {
    const size_t first = g * groupSize, last = std::min(n, first + groupSize);
    // Rounding up leaves no group empty, so the face at first exists and can start the group's
    // box.
    xmathVector glo = set.faces[first][0], ghi = glo;
    std::vector<uint16_t> runs;
    for (size_t i = first; i < last; ++i) {
      for (const xmathVector& p : set.faces[i]) {
        glo = {std::min(glo.x, p.x), std::min(glo.y, p.y), std::min(glo.z, p.z)};
        ghi = {std::max(ghi.x, p.x), std::max(ghi.y, p.y), std::max(ghi.z, p.z)};
      }
      // A run grows while a face has the same normal index as the one before it and nearly the
      // same distance. Each group starts a new run, and equal planes with another between them are
      // not joined: floor, floor, wall, floor gives 2, 1, 1.
      if (i > first && faceNormal[i] == faceNormal[i - 1] && std::fabs(faceD[i] - faceD[i - 1]) < 1e-5f) ++runs.back();
      else runs.push_back(1);
    }
    // No count of runs is stored; the run lengths of a group add up to its face count at +24.
    const size_t runsAt = body.reserve(runs.size() * 2);
    for (size_t k = 0; k < runs.size(); ++k) body.u16(runsAt + 2 * k, runs[k]);
    const size_t at = groupsAt + g * FACE_GROUP_SIZE;
    body.vec(at, glo);
    body.vec(at + 12, ghi);
    body.u16(at + 24, uint16_t(last - first));
    body.u16(at + 26, uint16_t(first));
    body.u32(at + 28, uint32_t(runsAt));
  }
  body.vec(headerAt, lo);
  body.vec(headerAt + 12, hi);
  body.u32(headerAt + 24, uint32_t(groups));
  body.u32(headerAt + 28, uint32_t(groupsAt));
  body.u32(headerAt + 32, uint32_t(n));
  body.u32(headerAt + 36, uint32_t(facesAt));
  body.u32(headerAt + 40, uint32_t(indexAt));
}
}  // namespace

std::array<xmathVector, 2> naviSpecEdge(const NaviMeshSpec& spec, int32_t triangle, int32_t edge) {
  const NaviTriangleSpec& t = spec.triangles[size_t(triangle)];
  return {spec.vertices[t.v[edge]], spec.vertices[t.v[(edge + 1) % 3]]};
}

// Axis 0 compares x, any other value compares z. Both ends must lie within 1e-5 of the line, and
// the lowest matching edge wins.
int32_t naviSpecEdgeOnLine(const NaviMeshSpec& spec, int32_t triangle, int32_t axis, float value) {
  for (int32_t e = 0; e < 3; ++e) {
    const auto ends = naviSpecEdge(spec, triangle, e);
    const float a = axis == 0 ? ends[0].x : ends[0].z, b = axis == 0 ? ends[1].x : ends[1].z;
    if (std::fabs(a - value) < 1e-5f && std::fabs(b - value) < 1e-5f) return e;
  }
  return -1;
}

std::vector<uint8_t> naviMeshBytes(const NaviMeshSpec& spec) {
  Body body;
  body.reserve(NAVI_MESH_HEADER_SIZE);
  NormalTable normals;
  const size_t count = spec.triangles.size();

  // Neighbours: the triangle sharing the edge's two end points, else the boundary code.
  std::vector<std::array<int32_t, 3>> links(count);
  // Edges are matched by position rounded to 1e-5, not by vertex index, so triangles with their
  // own copies of a corner still join. Height is part of the key, so edges one above the other
  // stay apart.
  auto key = [](const xmathVector& v) {
    return std::array<long, 3>{std::lround(v.x * 1e5), std::lround(v.y * 1e5), std::lround(v.z * 1e5)};
  };
  std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, std::vector<int32_t>> byEdge;
  for (size_t i = 0; i < count; ++i)
    for (int e = 0; e < 3; ++e) {
      auto ends = naviSpecEdge(spec, int32_t(i), e);
      auto a = key(ends[0]), b = key(ends[1]);
      // Two triangles wound the same way run along a shared edge in opposite directions; sorting
      // the ends gives both the same key.
      if (b < a) std::swap(a, b);
      byEdge[{a, b}].push_back(int32_t(i));
    }
  for (size_t i = 0; i < count; ++i)
    for (int e = 0; e < 3; ++e) {
      int32_t w = spec.triangles[i].neighbour[e];
      // Only NAVI_AUTO is resolved; a given index or code is written as it is. If more than two
      // triangles share an edge, the last other one in the list is taken.
      if (w == NAVI_AUTO) {
        w = spec.boundaryCode;
        auto ends = naviSpecEdge(spec, int32_t(i), e);
        auto a = key(ends[0]), b = key(ends[1]);
        if (b < a) std::swap(a, b);
        for (int32_t j : byEdge[{a, b}])
          if (j != int32_t(i)) w = j;
      }
      links[i][size_t(e)] = w;
    }

  // Edge normals in x-z, pointing into each triangle.
  std::vector<float> edgeNormals;
  const size_t trianglesAt = body.reserve(count * NAVI_TRIANGLE_SIZE);
  for (size_t i = 0; i < count; ++i) {
    const NaviTriangleSpec& t = spec.triangles[i];
    const xmathVector a = spec.vertices[t.v[0]], b = spec.vertices[t.v[1]], c = spec.vertices[t.v[2]];
    xmathVector n = unit(cross(sub(b, a), sub(c, a)));
    // Turning the normal up makes the result independent of the triangle's winding. The distance
    // stored below satisfies n . p + d = 0, so a level triangle at y = 2 gets d = -2.
    if (n.y < 0) n = {-n.x, -n.y, -n.z};
    const size_t at = trianglesAt + i * NAVI_TRIANGLE_SIZE;
    body.f(at, -dot(n, a));
    for (int k = 0; k < 3; ++k) body.u16(at + 4 + 2 * size_t(k), t.v[k]);
    body.u16(at + 10, uint16_t(normals.add(n)));
    body.u32(at + 12, uint32_t(t.destructible) << 16);
    body.vec(at + 16, {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3});
    for (int e = 0; e < 3; ++e) {
      const xmathVector p = spec.vertices[t.v[e]], q = spec.vertices[t.v[(e + 1) % 3]],
                        o = spec.vertices[t.v[(e + 2) % 3]];
      // The edge's direction turned by a right angle in x-z, then flipped if the third corner is
      // on its negative side. For p (0,0), q (1,0), o (1,1) in x-z, (0,-1) becomes (0,1). An edge
      // that is vertical keeps a zero normal.
      float nx = q.z - p.z, nz = -(q.x - p.x);
      const float l = std::sqrt(nx * nx + nz * nz);
      if (l > 0) nx /= l, nz /= l;
      if ((o.x - p.x) * nx + (o.z - p.z) * nz < 0) nx = -nx, nz = -nz;
      // The list holds two floats per normal, so half its size is the index of the pair pushed
      // next. These are not deduplicated: edge e of triangle i has index 3i + e.
      body.u16(at + 28 + 2 * size_t(e), uint16_t(edgeNormals.size() / 2));
      edgeNormals.push_back(nx);
      edgeNormals.push_back(nz);
      body.u32(at + 36 + 4 * size_t(e), uint32_t(links[i][size_t(e)]));
      body.f(at + 56 + 4 * size_t(e), t.edgeCosts[e]);
    }
    body.u16(at + 34, 0);
    body.u16(at + 48, 0);
    body.u16(at + 50, t.surface);
    body.u32(at + 52, t.flags);
  }

  // The grid over the triangles' x-z bounds; a cell lists every triangle whose bounds touch it.
  float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  for (size_t i = 0; i < spec.vertices.size(); ++i) {
    const xmathVector& v = spec.vertices[i];
    if (i == 0) x0 = x1 = v.x, z0 = z1 = v.z;
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), z0 = std::min(z0, v.z), z1 = std::max(z1, v.z);
  }
  const float side = spec.cellSize > 0 ? spec.cellSize : 4.0f;
  // Cells are centred on x0 + side * c, so the first starts half a cell before the bounds and one
  // extra column is needed. A width of 8 with side 4 gives 3 columns, from x0 - 2 to x0 + 10.
  // Without triangles the grid has no cells.
  const int32_t cols = count ? std::max(1, int32_t(std::ceil((x1 - x0) / side)) + 1) : 0;
  const int32_t rows = count ? std::max(1, int32_t(std::ceil((z1 - z0) / side)) + 1) : 0;
  std::vector<std::vector<uint16_t>> cells(size_t(cols * rows));
  for (size_t i = 0; i < count; ++i) {
    const NaviTriangleSpec& t = spec.triangles[i];
    float tx0 = 1e30f, tx1 = -1e30f, tz0 = 1e30f, tz1 = -1e30f;
    for (uint16_t v : t.v) {
      tx0 = std::min(tx0, spec.vertices[v].x), tx1 = std::max(tx1, spec.vertices[v].x);
      tz0 = std::min(tz0, spec.vertices[v].z), tz1 = std::max(tz1, spec.vertices[v].z);
    }
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) {
        const float cx0 = x0 + side * float(c) - side * 0.5f, cz0 = z0 + side * float(r) - side * 0.5f;
        // Touching counts as overlap, so a triangle ending exactly on a border is listed in the
        // cells on both sides.
        if (tx1 < cx0 || tx0 > cx0 + side || tz1 < cz0 || tz0 > cz0 + side) continue;
        cells[size_t(r * cols + c)].push_back(uint16_t(i));
      }
  }
  // The cell records form one block indexed by row * cols + column; the lists follow it, each
  // placed as its cell is written.
  const size_t cellsAt = body.reserve(cells.size() * NAVI_CELL_SIZE);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      const auto& list = cells[size_t(r * cols + c)];
      const size_t listAt = body.reserve(list.size() * 2);
      for (size_t k = 0; k < list.size(); ++k) body.u16(listAt + 2 * k, list[k]);
      const size_t at = cellsAt + size_t(r * cols + c) * NAVI_CELL_SIZE;
      // Must stay the same expression as in the overlap test above, or the stored bounds would
      // disagree with the cell's list.
      const float cx0 = x0 + side * float(c) - side * 0.5f, cz0 = z0 + side * float(r) - side * 0.5f;
      body.f(at, cx0), body.f(at + 4, cx0 + side), body.f(at + 8, cz0), body.f(at + 12, cz0 + side);
      body.u32(at + 16, uint32_t(list.size()));
      body.u32(at + 20, uint32_t(listAt));
    }

  const size_t edgeNormalsAt = body.reserve(edgeNormals.size() * 4);
  for (size_t k = 0; k < edgeNormals.size(); ++k) body.f(edgeNormalsAt + 4 * k, edgeNormals[k]);
  const size_t verticesAt = body.reserve(spec.vertices.size() * 12);
  for (size_t k = 0; k < spec.vertices.size(); ++k) body.vec(verticesAt + 12 * k, spec.vertices[k]);
  const size_t snowAt = body.reserve(spec.snowTriangles.size() * NAVI_SNOW_RECORD_SIZE);
  for (size_t k = 0; k < spec.snowTriangles.size(); ++k) {
    // A record is the triangle (2 bytes), the normal's index (2) and the distance (4); the literal
    // 8 here must agree with NAVI_SNOW_RECORD_SIZE.
    body.u16(snowAt + 8 * k, spec.snowTriangles[k]);
    // The snow's surface plane: given, else the triangle's own plane raised by the default depth.
    xmathVector n{0, 1, 0};
    float d = 0.0f;
    if (k < spec.snowSurfaces.size()) {
      n = spec.snowSurfaces[k].normal;
      d = spec.snowSurfaces[k].distance;
    } else if (spec.snowTriangles[k] < spec.triangles.size()) {
      const NaviTriangleSpec& t = spec.triangles[spec.snowTriangles[k]];
      const xmathVector& a = spec.vertices[t.v[0]];
      // The normal stays (0,1,0), so this plane is level even over a sloping triangle: a first
      // corner at y = 2 gives d = -2.5, the plane y = 2.5.
      d = -(a.y + kNaviSnowDefaultDepth);
    }
    body.u16(snowAt + 8 * k + 2, uint16_t(normals.add(n)));
    body.f(snowAt + 8 * k + 4, d);
  }

  // This set's header lies inside the mesh header, in bytes 44 to 87; the handrail count follows
  // at 88.
  writeFaceSet(body, 44, spec.faces, normals);
  // The headers are reserved together before any set is written, so they form an array, with the
  // sets' data after it.
  const size_t handrailsAt = body.reserve(spec.handrails.size() * FACE_SET_HEADER_SIZE);
  for (size_t k = 0; k < spec.handrails.size(); ++k)
    writeFaceSet(body, handrailsAt + k * FACE_SET_HEADER_SIZE, spec.handrails[k], normals);
  const size_t wallsAt = body.reserve(spec.walls.size() * FACE_SET_HEADER_SIZE);
  for (size_t k = 0; k < spec.walls.size(); ++k) writeFaceSet(body, wallsAt + k * FACE_SET_HEADER_SIZE, spec.walls[k], normals);
  // Must come after the last normals.add, made by the wall sets; a normal added later would have
  // an index past the written table.
  const size_t normalsAt = body.reserve(normals.list.size() * 12);
  for (size_t k = 0; k < normals.list.size(); ++k) body.vec(normalsAt + 12 * k, normals.list[k]);
  const size_t zonesAt = body.reserve(spec.zones.size() * NAVI_ZONE_SIZE);
  for (size_t k = 0; k < spec.zones.size(); ++k) {
    const size_t at = zonesAt + k * NAVI_ZONE_SIZE;
    body.vec(at, spec.zones[k].min);
    body.vec(at + 12, spec.zones[k].max);
    for (size_t w = 0; w < 3; ++w) body.u32(at + 24 + 4 * w, spec.zones[k].words[w]);
  }

  body.u32(0, uint32_t(trianglesAt));
  body.u32(4, uint32_t(count));
  body.u32(8, 0);
  body.u32(12, uint32_t(cells.size()));
  body.u32(16, uint32_t(cellsAt));
  body.u32(20, uint32_t(edgeNormalsAt));
  // Counts normals, not floats, hence the half.
  body.u32(24, uint32_t(edgeNormals.size() / 2));
  body.u32(28, uint32_t(verticesAt));
  body.u32(32, uint32_t(spec.vertices.size()));
  body.u32(36, uint32_t(snowAt));
  body.u32(40, uint32_t(spec.snowTriangles.size()));
  body.u32(88, uint32_t(spec.handrails.size()));
  body.u32(92, uint32_t(handrailsAt));
  body.u32(96, uint32_t(spec.walls.size()));
  body.u32(100, uint32_t(wallsAt));
  body.u32(104, uint32_t(normalsAt));
  body.u32(108, uint32_t(normals.list.size()));
  body.u32(112, uint32_t(zonesAt));
  body.u32(116, uint32_t(spec.zones.size()));
  return body.b;
}

NaviMeshSpec naviFromFloorPlan(const NaviFloorPlan& plan) {
  NaviMeshSpec spec;
  const int32_t rows = int32_t(plan.rows.size());
  int32_t cols = 0;
  // Rows may differ in length: the longest sets the column count, and level reads the missing
  // cells of shorter rows as no floor.
  for (const std::string& r : plan.rows) cols = std::max(cols, int32_t(r.size()));
  spec.planColumns = cols;
  spec.planTriangles.assign(size_t(rows * cols * 2), -1);
  auto level = [&](int32_t c, int32_t r) -> int32_t {  // -1: no floor
    if (r < 0 || r >= rows || c < 0 || c >= int32_t(plan.rows[size_t(r)].size())) return -1;
    const char ch = plan.rows[size_t(r)][size_t(c)];
    if (ch == '.') return 0;
    if (ch >= '0' && ch <= '9') return ch - '0';
    return -1;
  };
  // Exact floats work as keys because neighbouring cells compute a shared corner from the same
  // column, row and level. Cells of one height share vertices, while a different height makes its
  // own.
  std::map<std::array<float, 3>, uint16_t> vertexIndex;
  auto vertex = [&](int32_t c, int32_t r, int32_t lv) {
    const std::array<float, 3> key{plan.x0 + plan.side * float(c), plan.y0 + plan.step * float(lv), plan.z0 + plan.side * float(r)};
    auto it = vertexIndex.find(key);
    if (it != vertexIndex.end()) return it->second;
    spec.vertices.push_back({key[0], key[1], key[2]});
    return vertexIndex[key] = uint16_t(spec.vertices.size() - 1);
  };
  // The code of a cell's outer edge towards the neighbouring cell.
  auto towards = [&](int32_t lv, int32_t c, int32_t r) {
    // No floor and equal height both return NAVI_AUTO: naviMeshBytes then finds no sharing
    // triangle and writes the boundary code, or finds the neighbour. Level 2 beside level 0 gives
    // a ledge here and a wall when the lower cell asks.
    const int32_t other = level(c, r);
    if (other < 0) return NAVI_AUTO;
    if (other == lv) return NAVI_AUTO;
    return lv > other ? NAVI_EDGE_LEDGE : NAVI_EDGE_WALL;
  };
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      const int32_t lv = level(c, r);
      if (lv < 0) continue;
      const uint16_t A = vertex(c, r, lv), B = vertex(c + 1, r, lv), C = vertex(c + 1, r + 1, lv), D = vertex(c, r + 1, lv);
      // The diagonal, edge 2 of h0 and edge 0 of h1, keeps NAVI_AUTO, so naviMeshBytes links the
      // two halves through their shared corners A and C.
      NaviTriangleSpec h0, h1;
      h0.v[0] = A, h0.v[1] = B, h0.v[2] = C;
      h0.neighbour[0] = towards(lv, c, r - 1);
      h0.neighbour[1] = towards(lv, c + 1, r);
      h1.v[0] = A, h1.v[1] = C, h1.v[2] = D;
      h1.neighbour[1] = towards(lv, c, r + 1);
      h1.neighbour[2] = towards(lv, c - 1, r);
      // Taken before push_back, so the size is the index the new triangle is about to get.
      spec.planTriangles[size_t((r * cols + c) * 2)] = int32_t(spec.triangles.size());
      spec.triangles.push_back(h0);
      spec.planTriangles[size_t((r * cols + c) * 2 + 1)] = int32_t(spec.triangles.size());
      spec.triangles.push_back(h1);
    }
  return spec;
}
}  // namespace toollib

namespace toollib {
bool naviBruteSegmentVsFaces(const FACE_SET& set, const xmathVector& s, const xmathVector& e, bool doubleSided,
                             xmathVector* point) {
  float best = 1e30f;
  bool hit = false;
  for (const FACE& f : set.faces) {
    const xmathVector& n = set.normal(f.normal);
    const float da = dot(n, sub(s, f.v[0])), db = dot(n, sub(e, f.v[0]));
    // Single-sided, the segment must start strictly behind the face and end on or in front of it.
    // Double-sided, it fails only if both ends are strictly on one side, so a segment lying in the
    // plane goes on to the edge test with its start point.
    const bool crosses = doubleSided ? !((da > 0 && db > 0) || (da < 0 && db < 0)) : (da < 0 && db >= 0);
    if (!crosses) continue;
    const float span = std::fabs(da) + std::fabs(db);
    // The fraction of the way at which the plane is met: distances -1 and 3 give 0.25. When both
    // are 0 the start is used.
    const float t = span > 0 ? std::fabs(da) / span : 0;
    const xmathVector p{s.x + (e.x - s.x) * t, s.y + (e.y - s.y) * t, s.z + (e.z - s.z) * t};
    // Edge normals point outwards, so a positive distance is outside; a point exactly on an edge
    // still counts as a hit.
    if (dot(sub(p, f.v[0]), set.normal(f.edge[0])) > 0 || dot(sub(p, f.v[0]), set.normal(f.edge[1])) > 0 ||
        dot(sub(p, f.v[2]), set.normal(f.edge[2])) > 0)
      continue;
    const xmathVector d = sub(p, e);
    const float l = std::sqrt(dot(d, d));
    // On equal distances the later face wins. *point is written only on a hit, so it keeps its old
    // value when the result is false.
    if (l <= best) best = l, hit = true, *point = p;
  }
  return hit;
}
}  // namespace toollib

namespace toollib {
void naviMarkPadTriangles(NaviMeshSpec& spec, const std::vector<int32_t>& triangles, bool glows) {
  // Indices out of range are skipped, so the -1 that planTriangle gives for a cell without floor
  // may be passed in. Other flags are kept.
  for (int32_t t : triangles)
    if (t >= 0 && size_t(t) < spec.triangles.size()) spec.triangles[size_t(t)].flags |= glows ? 0x100 : 0x800;
}
void naviMarkDestructibleFloor(NaviMeshSpec& spec, const std::vector<int32_t>& triangles, int32_t group,
                               int32_t part) {
  for (int32_t t : triangles) {
    if (t < 0 || size_t(t) >= spec.triangles.size()) continue;
    spec.triangles[size_t(t)].flags |= 0x40000;
    // The part takes the low 7 bits and the group the 9 above: group 3, part 5 gives 389. Groups
    // above 511 do not fit. naviMeshBytes shifts this value into the high half of its word.
    spec.triangles[size_t(t)].destructible = uint16_t((group << 7) | (part & 0x7F));
  }
}
void naviAddCeiling(NaviMeshSpec& spec, float x0, float z0, float x1, float z1, float y) {
  // Wound with their normals up: the face test meets a segment that passes from behind a face
  // to its front, here one rising from below.
  const xmathVector a{x0, y, z0}, b{x0, y, z1}, c{x1, y, z1}, d{x1, y, z0};
  // The normals point up when x0 < x1 and z0 < z1; swapping the bounds of just one axis would
  // reverse the winding and turn them down.
  spec.faces.faces.push_back({a, b, c});
  spec.faces.faces.push_back({a, c, d});
}
// The ledge's edge: the triangles a character teeters on (flag 0x40000000).
void naviMarkTeeterEdge(NaviMeshSpec& spec, const std::vector<int32_t>& triangles) {
  for (int32_t t : triangles)
    if (t >= 0 && size_t(t) < spec.triangles.size()) spec.triangles[size_t(t)].flags |= 0x40000000u;
}
}  // namespace toollib
