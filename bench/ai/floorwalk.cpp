// The full floor walk over a mesh of about 10 000 triangles beside Detour's raycast on the same
// triangles turned into one Detour tile: the same segments, each walked from the triangle (or
// polygon) under its start. The ratio to the raycast comes from the two timed in alternating
// pairs over all segments (and, beside it, from the rounds).
#include <chrono>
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
#include "../support/detour_tile.h"
#include "../support/mesh_level.h"
#include "../support/ratio.h"

namespace {
constexpr int kSide = 74;  // cells on each axis, two triangles each, one in eleven left out

struct Walk {
  xmathVector from, to;
  NAVI_TRIANGLE* triangle = nullptr;
  dtPolyRef ref = 0;
};

struct Level : bench_support::MeshLevel {
  std::vector<Walk> walks;
  bench_support::DetourTile detour{spec, *mesh, float(kSide)};
  dtNavMeshQuery* query = detour.query;

  Level() : MeshLevel(bench_support::holedFloor(kSide)) {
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

// Detour's constrained move: the segment walked across the polygons, the end held inside the
// last one reached, the nearer peer of a walk that slides along what it meets.
void BM_DetourMoveAlongSurface(benchmark::State& state) {
  Level& l = level();
  if (!l.query) {
    state.SkipWithError("Detour mesh not built");
    return;
  }
  dtQueryFilter filter;
  size_t i = 0, visited = 0;
  dtPolyRef path[256];
  for (auto _ : state) {
    const Walk& w = l.walks[i++ & 1023];
    const float a[3] = {w.from.x, w.from.y, w.from.z}, b[3] = {w.to.x, w.to.y, w.to.z};
    float result[3];
    int count = 0;
    l.query->moveAlongSurface(w.ref, a, b, &filter, result, path, &count, 256);
    visited += size_t(count);
  }
  benchmark::DoNotOptimize(visited);
}
BENCHMARK(BM_DetourMoveAlongSurface);

// The walk and the raycast in alternation, each over all 1,024 segments and timed on its own:
// the ratio of a pair is the least moved by other work on a shared machine.
PairRatios gPairs;
void BM_FloorWalkRaycastPairs(benchmark::State& state) {
  Level& l = level();
  if (!l.query) {
    state.SkipWithError("Detour mesh not built");
    return;
  }
  dtQueryFilter filter;
  dtPolyRef path[256];
  size_t reached = 0, clear = 0;
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = clock::now();
    FLOOR_WALK_RESULT r;
    for (const Walk& w : l.walks) {
      xmathVector to = w.to;
      clip_to_floor(&r, &l.room, w.triangle, &w.from, &to, nullptr, 0, 0);
      reached += size_t(r.reached);
    }
    const auto t1 = clock::now();
    for (const Walk& w : l.walks) {
      const float a[3] = {w.from.x, w.from.y, w.from.z}, b[3] = {w.to.x, w.to.y, w.to.z};
      float t = 0, normal[3];
      int count = 0;
      l.query->raycast(w.ref, a, b, &filter, &t, normal, path, &count, 256);
      clear += t > 1.0f;
    }
    const auto t2 = clock::now();
    gPairs.add(std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
  }
  benchmark::DoNotOptimize(reached);
  benchmark::DoNotOptimize(clear);
}
BENCHMARK(BM_FloorWalkRaycastPairs)->Iterations(ratio_iterations(400));
}  // namespace

RATIO_BENCH_MAIN({
  gPairs.print("floor_walk_vs_detour_raycast");
  reporter.printRatio("floor_walk_vs_detour_raycast_by_rounds", "BM_FloorWalk", "BM_DetourRaycast");
  reporter.printRatio("floor_walk_vs_detour_move_along_surface", "BM_FloorWalk", "BM_DetourMoveAlongSurface");
})
