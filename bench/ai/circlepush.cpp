// The circle push at its worst case, a walk cut off at its visit cap (149 triangles), beside a
// brute-force push of the same circles against every wall edge of the room's mesh.
#include <cmath>
#include <random>
#include <vector>

#include "ai/circlepush.h"
#include "collision/navi.h"
#include "../support/mesh_level.h"
#include "../support/ratio.h"

namespace {
constexpr int kSide = 40;         // cells on each axis, two triangles each, one in eleven left out
constexpr float kRadius = 6.0f;   // wide enough that every walk reaches its cap

struct Circle {
  xmathVector at;
  NAVI_TRIANGLE* triangle = nullptr;
};
struct Edge {
  float ax, az, bx, bz, nx, nz;
};

struct Level : bench_support::MeshLevel {
  std::vector<Circle> circles;
  std::vector<Edge> walls;
  Level() : MeshLevel(bench_support::holedFloor(kSide)) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(8.0f, float(kSide) - 8.0f);
    while (circles.size() < 256) {
      Circle c;
      c.at = {u(rng), 0, u(rng)};
      c.triangle = naviFindTriangleAtPoint(&room, &c.at, -1.0f, 1.0f, 0);
      if (c.triangle) circles.push_back(c);
    }
    // Every edge of the mesh that is a wall, with its normal into its triangle.
    for (const NAVI_TRIANGLE& t : mesh->triangles)
      for (int e = 0; e < 3; ++e) {
        const int32_t code = naviEdgeCode(&t, e);
        if (code != NAVI_EDGE_WALL && code != NAVI_EDGE_CUT) continue;
        const xmathVector& a = mesh->vertex(&t, e);
        const xmathVector& b = mesh->vertex(&t, (e + 1) % 3);
        const xmathVector& o = mesh->vertex(&t, (e + 2) % 3);
        const float ux = b.x - a.x, uz = b.z - a.z, l = std::sqrt(ux * ux + uz * uz);
        float nx = uz / l, nz = -ux / l;
        if ((o.x - a.x) * nx + (o.z - a.z) * nz < 0) nx = -nx, nz = -nz;
        walls.push_back({a.x, a.z, b.x, b.z, nx, nz});
      }
  }
};
Level& level() {
  static Level l;
  return l;
}

void BM_CirclePush(benchmark::State& state) {
  Level& l = level();
  size_t i = 0, visits = 0;
  for (auto _ : state) {
    const Circle& c = l.circles[i++ & 255];
    xmathVector p = c.at;
    circlePushPoint(nullptr, c.triangle, kRadius, &p);
    visits += size_t(circlePushLastVisits());
    benchmark::DoNotOptimize(p);
  }
  state.counters["visits"] = double(visits) / double(i ? i : 1);
}
BENCHMARK(BM_CirclePush);

// The same pushes over the list of every wall edge: each edge the circle overlaps pushes it
// out, in up to eight passes while one moved it.
void BM_BruteEdges(benchmark::State& state) {
  Level& l = level();
  size_t i = 0;
  for (auto _ : state) {
    const Circle& c = l.circles[i++ & 255];
    float px = c.at.x, pz = c.at.z;
    bool moved = true;
    for (int pass = 0; pass < 8 && moved; ++pass) {
      moved = false;
      for (const Edge& e : l.walls) {
        const float d = (px - e.ax) * e.nx + (pz - e.az) * e.nz;
        if (!(d < kRadius)) continue;
        const float ux = e.bx - e.ax, uz = e.bz - e.az, s = ((px - e.ax) * ux + (pz - e.az) * uz) / (ux * ux + uz * uz);
        if (s < 0 || s >= 1 || d < -kRadius) continue;
        px += e.nx * (kRadius - d) * 1.01f;
        pz += e.nz * (kRadius - d) * 1.01f;
        moved = true;
      }
    }
    benchmark::DoNotOptimize(px);
    benchmark::DoNotOptimize(pz);
  }
  state.counters["walls"] = double(l.walls.size());
}
BENCHMARK(BM_BruteEdges);
}  // namespace

RATIO_BENCH_MAIN({ reporter.printRatio("circle_push_vs_brute_edges", "BM_CirclePush", "BM_BruteEdges"); })
