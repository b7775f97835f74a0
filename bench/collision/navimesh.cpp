// Locating points on a navigation mesh beside Detour's findNearestPoly on the same mesh turned
// into a Detour tile, and segments against a face set beside the plain test over every face.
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
#include "../support/detour_tile.h"
#include "../support/mesh_level.h"
#include "../support/ratio.h"

namespace {
// Builds one walled floor, with 1024 points and 1024 segments from a fixed seed, and runs two
// pairs of benchmarks over it: point location against Detour, and segments against faces by two
// routes. The Detour tile is made from the same spec and mesh, so both sides of a pair answer for
// the same geometry. Each loop hands its count of finds or hits to DoNotOptimize, so that the work
// is not dropped.
constexpr int kSide = 64;  // cells of the floor plan on each axis, two triangles each

// The plan's mesh with walls along every fifth row: two faces a cell, in runs of one plane.
toollib::NaviMeshSpec walledFloor() {
  toollib::NaviMeshSpec spec = bench_support::holedFloor(kSide);
  // Rows 0, 5, up to 60 make 13 walls of 64 cells, 1664 faces in all.
  for (int r = 0; r < kSide; r += 5)
    for (int c = 0; c < kSide; ++c) {
      const float x = float(c), z = float(r);
      // The two halves of a quad 2 high, split along one diagonal and wound alike, so that both
      // face the same way and share a plane.
      spec.faces.faces.push_back({{{x, 0, z}, {x, 2, z}, {x + 1, 0, z}}});
      spec.faces.faces.push_back({{{x + 1, 0, z}, {x, 2, z}, {x + 1, 2, z}}});
    }
  return spec;
}

struct Level : bench_support::MeshLevel {
  std::vector<xmathVector> points;
  std::vector<std::pair<xmathVector, xmathVector>> segments;
  bench_support::DetourTile detour{spec, *mesh, float(kSide)};
  // Members are set up in the order they are declared, so this has to stay below detour.
  dtNavMeshQuery* query = detour.query;

  Level() : MeshLevel(walledFloor()) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, float(kSide));
    std::uniform_real_distribution<float> h(-1.0f, 3.0f);
    for (int i = 0; i < 1024; ++i) points.push_back({u(rng), 0.2f, u(rng)});
    for (int i = 0; i < 1024; ++i) {
      const xmathVector a{u(rng), h(rng), u(rng)};
      // The far end lies up to 6.4 away on x and on z, so with walls 5 apart a segment can cross
      // two: z 4 to 10.4 passes those at 5 and 10. Heights from -1 to 3 let some go over the
      // walls, which end at 2.
      const xmathVector b{a.x + (u(rng) - kSide / 2) * 0.2f, h(rng), a.z + (u(rng) - kSide / 2) * 0.2f};
      segments.push_back({a, b});
    }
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
    // The mask wraps the index at 1024, the size of the list; another size would need another
    // mask, and a power of two.
    const xmathVector& p = l.points[i++ & 1023];
    found += naviFindTriangleAtPoint(&l.room, &p, p.y - 1.0f, p.y + 1.0f, 0) != nullptr;
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_NaviLocate);

void BM_DetourFindNearestPoly(benchmark::State& state) {
  Level& l = level();
  // SkipWithError does not leave the function, so the return keeps the null query from being used.
  if (!l.query) {
    state.SkipWithError("Detour mesh not built");
    return;
  }
  dtQueryFilter filter;
  // Half-extents: 0.01 on x and z brings the nearest-polygon search close to a point lookup, and
  // 1.0 on y matches the window of one unit up and down in BM_NaviLocate.
  const float extents[3] = {0.01f, 1.0f, 0.01f};
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const xmathVector& p = l.points[i++ & 1023];
    const float centre[3] = {p.x, p.y, p.z};
    dtPolyRef ref = 0;
    float nearest[3];
    l.query->findNearestPoly(centre, extents, &filter, &ref, nearest);
    // 0 is Detour's null reference, so this counts the points that found a polygon.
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

// A semicolon does not part macro arguments, so both calls go in as one.
RATIO_BENCH_MAIN(reporter.printRatio("navi_locate_vs_detour_find_nearest_poly", "BM_NaviLocate", "BM_DetourFindNearestPoly");
                 reporter.printRatio("segment_vs_faces_vs_every_face", "BM_SegmentVsFaces", "BM_SegmentVsEveryFace"))
