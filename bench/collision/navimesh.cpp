// Locating points on a navigation mesh beside Detour's findNearestPoly on the same mesh turned
// into a Detour tile, and segments against a face set beside the plain test over every face.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "naviwriter.h"
#include "../support/ratio.h"

namespace {
constexpr int kSide = 64;  // cells of the floor plan on each axis, two triangles each

struct Level {
  toollib::NaviMeshSpec spec;
  std::shared_ptr<NAVI_MESH> mesh = std::make_shared<NAVI_MESH>();
  ROOM_MODEL model;
  ROOM room;
  std::vector<xmathVector> points;
  std::vector<std::pair<xmathVector, xmathVector>> segments;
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
    // Walls along every fifth row: two faces a cell, in runs of one plane.
    for (int r = 0; r < kSide; r += 5)
      for (int c = 0; c < kSide; ++c) {
        const float x = float(c), z = float(r);
        spec.faces.faces.push_back({{{x, 0, z}, {x, 2, z}, {x + 1, 0, z}}});
        spec.faces.faces.push_back({{{x + 1, 0, z}, {x, 2, z}, {x + 1, 2, z}}});
      }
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
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, float(kSide));
    std::uniform_real_distribution<float> h(-1.0f, 3.0f);
    for (int i = 0; i < 1024; ++i) points.push_back({u(rng), 0.2f, u(rng)});
    for (int i = 0; i < 1024; ++i) {
      const xmathVector a{u(rng), h(rng), u(rng)};
      const xmathVector b{a.x + (u(rng) - kSide / 2) * 0.2f, h(rng), a.z + (u(rng) - kSide / 2) * 0.2f};
      segments.push_back({a, b});
    }
    buildDetour();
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
    const int nvp = 3;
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
    p.nvp = nvp;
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

void BM_NaviLocate(benchmark::State& state) {
  Level& l = level();
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const xmathVector& p = l.points[i++ & 1023];
    found += naviFindTriangleAtPoint(&l.room, &p, p.y - 1.0f, p.y + 1.0f, 0) != nullptr;
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_NaviLocate);

void BM_DetourFindNearestPoly(benchmark::State& state) {
  Level& l = level();
  if (!l.query) {
    state.SkipWithError("Detour mesh not built");
    return;
  }
  dtQueryFilter filter;
  const float extents[3] = {0.01f, 1.0f, 0.01f};
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const xmathVector& p = l.points[i++ & 1023];
    const float centre[3] = {p.x, p.y, p.z};
    dtPolyRef ref = 0;
    float nearest[3];
    l.query->findNearestPoly(centre, extents, &filter, &ref, nearest);
    found += ref != 0;
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_DetourFindNearestPoly);

void BM_SegmentVsFaces(benchmark::State& state) {
  Level& l = level();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto& s = l.segments[i++ & 1023];
    hits += collisionSegmentVsFaces(nullptr, 0, &l.mesh->faces, 0, &s.first, &s.second, 1, 1);
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_SegmentVsFaces);

void BM_SegmentVsEveryFace(benchmark::State& state) {
  Level& l = level();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto& s = l.segments[i++ & 1023];
    xmathVector p;
    hits += toollib::naviBruteSegmentVsFaces(l.mesh->faces, s.first, s.second, true, &p);
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_SegmentVsEveryFace);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("navi_locate_vs_detour_find_nearest_poly", "BM_NaviLocate", "BM_DetourFindNearestPoly");
                 reporter.printRatio("segment_vs_faces_vs_every_face", "BM_SegmentVsFaces", "BM_SegmentVsEveryFace"))
