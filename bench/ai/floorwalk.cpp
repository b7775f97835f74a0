// The full floor walk over a mesh of about 10 000 triangles beside Detour's raycast on the same
// triangles turned into one Detour tile: the same segments, each walked from the triangle (or
// polygon) under its start.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ai/height.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "naviwriter.h"
#include "../support/ratio.h"

namespace {
constexpr int kSide = 74;  // cells on each axis, two triangles each, one in eleven left out

struct Walk {
  xmathVector from, to;
  NAVI_TRIANGLE* triangle = nullptr;
  dtPolyRef ref = 0;
};

struct Level {
  toollib::NaviMeshSpec spec;
  std::shared_ptr<NAVI_MESH> mesh = std::make_shared<NAVI_MESH>();
  ROOM_MODEL model;
  ROOM room;
  std::vector<Walk> walks;
  dtNavMesh* detour = nullptr;
  dtNavMeshQuery* query = nullptr;

  Level() {
    toollib::NaviFloorPlan plan;
    for (int r = 0; r < kSide; ++r) {
      std::string row(kSide, '.');
      for (int c = 0; c < kSide; ++c)
        if ((r * 7 + c * 3) % 11 == 0) row[size_t(c)] = '#';
      plan.rows.push_back(row);
    }
    spec = toollib::naviFromFloorPlan(plan);
    spec.cellSize = 2.0f;
    const std::vector<uint8_t> bytes = toollib::naviMeshBytes(spec);
    std::string error;
    naviMeshParse(bytes.data(), bytes.size(), mesh.get(), &error);
    roomInit();
    model.navi = mesh;
    room.id = 0;
    room.data = &model;
    gRoomTable[0] = &room;
    gRoomCount = 1;
    naviPrepareRoomMesh(mesh.get(), 0);
    buildDetour();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, float(kSide));
    std::uniform_real_distribution<float> d(-6.0f, 6.0f);
    dtQueryFilter filter;
    const float extents[3] = {0.01f, 1.0f, 0.01f};
    while (walks.size() < 1024) {
      Walk w;
      w.from = {u(rng), 0, u(rng)};
      w.to = {w.from.x + d(rng), 0, w.from.z + d(rng)};
      w.triangle = naviFindTriangleAtPoint(&room, &w.from, -1.0f, 1.0f, 0);
      if (!w.triangle) continue;
      if (query) {
        const float centre[3] = {w.from.x, w.from.y, w.from.z};
        float nearest[3];
        query->findNearestPoly(centre, extents, &filter, &w.ref, nearest);
        if (!w.ref) continue;
      }
      walks.push_back(w);
    }
  }
  ~Level() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(detour);
    gRoomTable[0] = nullptr;
    gRoomCount = 0;
  }

  // The same triangles as one Detour tile: vertices quantised on a 0.5 grid, three-vertex
  // polygons with their neighbours.
  void buildDetour() {
    const float cs = 0.5f, ch = 0.1f;
    std::vector<unsigned short> verts;
    for (const xmathVector& v : spec.vertices) {
      verts.push_back((unsigned short)std::lround(v.x / cs));
      verts.push_back((unsigned short)std::lround((v.y + 10.0f) / ch));
      verts.push_back((unsigned short)std::lround(v.z / cs));
    }
    std::vector<unsigned short> polys;
    for (const NAVI_TRIANGLE& t : mesh->triangles) {
      for (int k = 0; k < 3; ++k) polys.push_back(t.vertexIndex[k]);
      for (int k = 0; k < 3; ++k) polys.push_back(t.next[k] ? (unsigned short)t.next[k]->index : 0xffff);
    }
    std::vector<unsigned short> flags(mesh->triangles.size(), 1);
    std::vector<unsigned char> areas(mesh->triangles.size(), 0);
    dtNavMeshCreateParams p{};
    p.verts = verts.data();
    p.vertCount = int(spec.vertices.size());
    p.polys = polys.data();
    p.polyFlags = flags.data();
    p.polyAreas = areas.data();
    p.polyCount = int(mesh->triangles.size());
    p.nvp = 3;
    p.bmin[0] = 0, p.bmin[1] = -10.0f, p.bmin[2] = 0;
    p.bmax[0] = float(kSide), p.bmax[1] = 10.0f, p.bmax[2] = float(kSide);
    p.walkableHeight = 2.0f;
    p.walkableRadius = 0.3f;
    p.walkableClimb = 0.4f;
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return;
    detour = dtAllocNavMesh();
    if (dtStatusFailed(detour->init(data, size, DT_TILE_FREE_DATA))) return;
    query = dtAllocNavMeshQuery();
    query->init(detour, 2048);
  }
};
Level& level() {
  static Level l;
  return l;
}

void BM_FloorWalk(benchmark::State& state) {
  Level& l = level();
  size_t i = 0, reached = 0;
  FLOOR_WALK_RESULT r;
  for (auto _ : state) {
    const Walk& w = l.walks[i++ & 1023];
    xmathVector to = w.to;
    clip_to_floor(&r, &l.room, w.triangle, &w.from, &to, nullptr, 0, 0);
    reached += size_t(r.reached);
  }
  benchmark::DoNotOptimize(reached);
  state.counters["triangles"] = double(l.mesh->triangles.size());
}
BENCHMARK(BM_FloorWalk);

void BM_DetourRaycast(benchmark::State& state) {
  Level& l = level();
  if (!l.query) {
    state.SkipWithError("Detour mesh not built");
    return;
  }
  dtQueryFilter filter;
  size_t i = 0, clear = 0;
  dtPolyRef path[256];
  for (auto _ : state) {
    const Walk& w = l.walks[i++ & 1023];
    const float a[3] = {w.from.x, w.from.y, w.from.z}, b[3] = {w.to.x, w.to.y, w.to.z};
    float t = 0, normal[3];
    int count = 0;
    l.query->raycast(w.ref, a, b, &filter, &t, normal, path, &count, 256);
    clear += t > 1.0f;
  }
  benchmark::DoNotOptimize(clear);
}
BENCHMARK(BM_DetourRaycast);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("floor_walk_vs_detour_raycast", "BM_FloorWalk", "BM_DetourRaycast"))
