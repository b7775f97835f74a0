// The mesh search (long search: 1000 steps, 449 pooled nodes, the path built into points with
// the refinement passes off) beside a plain A* over the same triangle graph (a binary heap,
// per-query arrays, the same crossing costs and the same straight-line estimate), on seeded
// start and goal pairs of one floor plan.
#include <cmath>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "collision/navi.h"
#include "collision/pathfind.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "naviwriter.h"
#include "../support/mesh_level.h"
#include "../support/ratio.h"

namespace {
constexpr int kSide = 48;

struct Level : bench_support::MeshLevel {
  std::vector<std::pair<int32_t, int32_t>> pairs;

  Level() : MeshLevel(bench_support::walledFloor(kSide)) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> pick(0, mesh->triangleCount() - 1);
    while (pairs.size() < 256) pairs.push_back({pick(rng), pick(rng)});
  }
};

Level& level() {
  static Level l;
  return l;
}

constexpr int kCostIndex[3][3] = {{2, 0, 2}, {0, 1, 1}, {2, 1, 1}};

// A plain A* over the triangles: g per triangle, the entry edge per triangle, a binary heap of
// (key, triangle) with stale entries skipped; the same step budget.
struct PlainAStar {
  std::vector<float> g;
  std::vector<int8_t> entry;
  std::vector<uint8_t> closed;
  int32_t run(NAVI_MESH* m, int32_t start, int32_t goal, int32_t budget) {
    const size_t n = m->triangles.size();
    g.assign(n, INFINITY);
    entry.assign(n, 0);
    closed.assign(n, 0);
    using Item = std::pair<float, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    const xmathVector target = m->triangles[size_t(goal)].centre;
    auto h = [&](int32_t t) {
      const xmathVector& c = m->triangles[size_t(t)].centre;
      return std::sqrt((c.x - target.x) * (c.x - target.x) + (c.z - target.z) * (c.z - target.z));
    };
    g[size_t(start)] = 0;
    open.push({h(start), start});
    int32_t steps = 0;
    while (!open.empty()) {
      const int32_t t = open.top().second;
      open.pop();
      if (closed[size_t(t)]) continue;
      closed[size_t(t)] = 1;
      if (++steps > budget) return 0;
      if (t == goal) {
        int32_t count = 1;
        for (int32_t k = t; k != start && count <= budget; ++count) {
          const NAVI_TRIANGLE& x = m->triangles[size_t(k)];
          k = x.next[entry[size_t(k)]]->index;
        }
        return count;
      }
      const NAVI_TRIANGLE& x = m->triangles[size_t(t)];
      for (int e = 0; e < 3; ++e) {
        const NAVI_TRIANGLE* nb = x.next[e];
        if (!nb || (nb->flags & NAVI_BLOCKED_SET)) continue;
        const float cost = g[size_t(t)] + x.edgeCosts[kCostIndex[entry[size_t(t)]][e]];
        if (cost < g[size_t(nb->index)] && !closed[size_t(nb->index)]) {
          g[size_t(nb->index)] = cost;
          for (int k = 0; k < 3; ++k)
            if (nb->next[k] == &x) entry[size_t(nb->index)] = int8_t(k);
          open.push({cost + h(nb->index), nb->index});
        }
      }
    }
    return 0;
  }
};

void BM_MeshSearch(benchmark::State& state) {
  Level& l = level();
  gPathState = PATH_STATE_LONG;  // no refinement passes: the search and the build alone
  size_t i = 0;
  int64_t found = 0, partial = 0;
  PATH_RESULT result;
  for (auto _ : state) {
    const auto& p = l.pairs[i++ & 255];
    NAVI_TRIANGLE* a = &l.mesh->triangles[size_t(p.first)];
    NAVI_TRIANGLE* b = &l.mesh->triangles[size_t(p.second)];
    result.pathFlags = 0;
    found += pathfindSearchMesh(a, &a->centre, b, &b->centre, &result) > 0;
    partial += (result.pathFlags & PATH_PARTIAL) != 0;
    pathfindFreePath(&result);
  }
  state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
  state.counters["partial"] = benchmark::Counter(double(partial), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MeshSearch);

void BM_PlainAStar(benchmark::State& state) {
  Level& l = level();
  PlainAStar astar;
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const auto& p = l.pairs[i++ & 255];
    found += astar.run(l.mesh.get(), p.first, p.second, PATH_BUDGET_LONG) > 0;
  }
  state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlainAStar);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("mesh_search_vs_plain_astar", "BM_MeshSearch", "BM_PlainAStar"))
