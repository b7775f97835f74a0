// The mesh search (long search: budget 1000, our 449-node pool, no throttle, the refinement
// passes off) beside Detour's findPath with 449 and with 2048 nodes, on the same mesh turned
// into one Detour tile, for seeded start and goal pairs on floors of about 1k, 10k and 32k
// triangles. Every triangle's crossing costs are the distances between its edges' midpoints.
//
// Each query is timed on its own: the median and the 95th percentile per query are counters.
// The outcome of every pair (goal reached, partial, nothing), the triangles expanded and
// reached and the corridor are taken once per floor by an untimed pass. A corridor's length
// is measured the same way for both: from the start through the midpoints of the edges it
// crosses to the goal. Partial results (our 0x02, Detour's DT_PARTIAL_RESULT) are counted
// apart and left out of the corridor ratio, which is over the pairs where both reached the goal.
#include <DetourNode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "collision/navi.h"
#include "collision/pathfind.h"
#include "naviwriter.h"
#include "../support/detour_tile.h"
#include "../support/mesh_level.h"
#include "../support/ratio.h"

namespace {

constexpr int32_t kPairs = 256;
constexpr int32_t kDetourPath = 4096;  // room for any corridor a 2048-node search can build

struct FloorSize {
  const char* name;
  int32_t side;  // cells across
};
// Sides giving about 1k and 10k triangles on the walled floor plan, and the most a room's mesh holds
// (32768 triangles; one Detour tile links no more than 32767 polygons) in place of 50k.
constexpr FloorSize kSizes[] = {{"1k", 25}, {"10k", 79}, {"32k", 142}};

enum class Kind { reached, partial, none };

struct Outcome {
  Kind kind = Kind::none;
  int32_t expanded = 0;  // taken off the open list and expanded
  int32_t reached = 0;   // given a node
  double corridor = 0;   // length when the goal was reached
};

struct Side {
  std::vector<Outcome> outcomes;
  int32_t count(Kind k) const {
    return int32_t(std::count_if(outcomes.begin(), outcomes.end(), [k](const Outcome& o) { return o.kind == k; }));
  }
  double meanExpanded() const {
    double s = 0;
    for (const Outcome& o : outcomes) s += o.expanded;
    return outcomes.empty() ? 0 : s / double(outcomes.size());
  }
  double meanReached() const {
    double s = 0;
    for (const Outcome& o : outcomes) s += o.reached;
    return outcomes.empty() ? 0 : s / double(outcomes.size());
  }
};

double distance(const xmathVector& a, const xmathVector& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

xmathVector edgeMidpoint(const NAVI_TRIANGLE& t, int e) {
  const xmathVector& a = t.mesh->vertex(&t, e);
  const xmathVector& b = t.mesh->vertex(&t, (e + 1) % 3);
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

// From the start's centre through the midpoints of the shared edges to the goal's centre; -1
// when two neighbours in the list share no edge.
double corridorLength(const NAVI_MESH& mesh, const std::vector<int32_t>& corridor) {
  if (corridor.empty()) return -1;
  xmathVector at = mesh.triangles[size_t(corridor.front())].centre;
  double length = 0;
  for (size_t i = 0; i + 1 < corridor.size(); ++i) {
    const NAVI_TRIANGLE& t = mesh.triangles[size_t(corridor[i])];
    const NAVI_TRIANGLE* next = &mesh.triangles[size_t(corridor[i + 1])];
    int shared = -1;
    for (int e = 0; e < 3; ++e)
      if (t.next[e] == next) shared = e;
    if (shared < 0) return -1;
    const xmathVector m = edgeMidpoint(t, shared);
    length += distance(at, m);
    at = m;
  }
  return length + distance(at, mesh.triangles[size_t(corridor.back())].centre);
}

// What the Detour run of the default filter showed: each step's cost against the distance
// between the two nodes' points, and whether each point is the midpoint of the edge the node's
// polygon shares with its parent's.
struct CostCheck {
  int64_t steps = 0;
  double worst = 0;
  int64_t midpoints = 0;
};

struct Level : bench_support::MeshLevel {
  const FloorSize& size;
  bench_support::DetourTile detour;
  dtNavMeshQuery* query449 = nullptr;
  dtNavMeshQuery* query2048 = nullptr;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  Side ours, detour449, detour2048;
  CostCheck costCheck;
  PATH_RESULT result;

  explicit Level(const FloorSize& s)
      : MeshLevel(bench_support::withMidpointCosts(bench_support::walledFloor(s.side))),
        size(s),
        detour(spec, *mesh, float(s.side)) {
    query449 = detour.newQuery(PATH_NODE_COUNT);
    query2048 = detour.query;
    // Long search with no refinement passes: the search and the build of its points alone, as
    // findPath is the corridor search alone. No owner: no throttle.
    gPathState = PATH_STATE_LONG;
    gPathOwner = nullptr;
    std::mt19937 rng(uint32_t(11 + s.side));
    if (mesh->triangleCount() == 0) return;  // the mesh was refused: no pairs, nothing runs
    std::uniform_int_distribution<int32_t> pick(0, mesh->triangleCount() - 1);
    while (int32_t(pairs.size()) < kPairs) pairs.push_back({pick(rng), pick(rng)});
    for (const auto& p : pairs) {
      ours.outcomes.push_back(runOurs(p));
      detour449.outcomes.push_back(runDetour(query449, p, nullptr));
      detour2048.outcomes.push_back(runDetour(query2048, p, &costCheck));
    }
  }
  ~Level() { pathfindFreePath(&result); }

  // One query of ours; answers whether it reached the goal (0x02 clear and points built).
  int32_t searchOurs(const std::pair<int32_t, int32_t>& p) {
    NAVI_TRIANGLE* a = &mesh->triangles[size_t(p.first)];
    NAVI_TRIANGLE* b = &mesh->triangles[size_t(p.second)];
    result.pathFlags = 0;
    return pathfindSearchMesh(a, &a->centre, b, &b->centre, &result);
  }

  Outcome runOurs(const std::pair<int32_t, int32_t>& p) {
    Outcome o;
    const int32_t count = searchOurs(p);
    const bool partial = (result.pathFlags & PATH_PARTIAL) != 0;
    pathfindFreePath(&result);
    // The search's marks stay on the triangles until the next search: a triangle of this
    // generation was reached; one whose open bit is clear again was expanded (the start never
    // has it set).
    for (const NAVI_TRIANGLE& t : mesh->triangles) {
      if (t.searchGeneration != gPathGeneration) continue;
      ++o.reached;
      if (!(t.roomWord & NAVI_OPEN)) ++o.expanded;
    }
    if (partial) o.kind = Kind::partial;
    else if (count > 0) o.kind = Kind::reached;
    if (o.kind != Kind::reached) return o;
    // The corridor back from the goal along each triangle's entry edge (the point list itself
    // is capped at 50 points and thinned on open floor).
    std::vector<int32_t> corridor;
    const NAVI_TRIANGLE* t = &mesh->triangles[size_t(p.second)];
    const NAVI_TRIANGLE* start = &mesh->triangles[size_t(p.first)];
    while (t && int32_t(corridor.size()) <= mesh->triangleCount()) {
      corridor.push_back(t->index);
      if (t == start) break;
      const uint32_t e = (t->roomWord & NAVI_ENTRY_EDGE_MASK) >> NAVI_ENTRY_EDGE_SHIFT;
      t = e <= 2 && t->searchGeneration == gPathGeneration ? t->next[e] : nullptr;
    }
    std::reverse(corridor.begin(), corridor.end());
    if (!t || corridor.front() != p.first) o.kind = Kind::none;
    else o.corridor = corridorLength(*mesh, corridor);
    return o;
  }

  dtStatus searchDetour(dtNavMeshQuery* q, const std::pair<int32_t, int32_t>& p, dtPolyRef* path, int* count) {
    const xmathVector& a = mesh->triangles[size_t(p.first)].centre;
    const xmathVector& b = mesh->triangles[size_t(p.second)].centre;
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    // The default filter's cost of a step is the distance between the two points it is given
    // (on the edges shared with the previous and with the next polygon) times the area's cost,
    // 1 for every polygon here. findPath gives each polygon the midpoint of the edge it was
    // first entered by, so the costs are the distances between edge midpoints, with the start
    // and goal points at the ends: the untimed pass checks every step of every reached goal's
    // chain and prints what it saw (a polygon whose parent changed after its first entry keeps
    // the first edge's midpoint).
    static const dtQueryFilter filter;
    return q->findPath(detour.refOf[size_t(p.first)], detour.refOf[size_t(p.second)], from, to, &filter, path, count,
                       kDetourPath);
  }

  Outcome runDetour(dtNavMeshQuery* q, const std::pair<int32_t, int32_t>& p, CostCheck* check) {
    Outcome o;
    std::vector<dtPolyRef> path(kDetourPath);
    int count = 0;
    const dtStatus status = searchDetour(q, p, path.data(), &count);
    const dtNodePool* pool = q->getNodePool();
    o.reached = pool->getNodeCount();
    for (int i = 1; i <= o.reached; ++i)
      if (pool->getNodeAtIdx(unsigned(i))->flags & DT_NODE_CLOSED) ++o.expanded;
    if (dtStatusFailed(status) || count <= 0) return o;
    if (dtStatusDetail(status, DT_PARTIAL_RESULT)) {
      o.kind = Kind::partial;
      return o;
    }
    std::vector<int32_t> corridor;
    for (int i = 0; i < count; ++i) corridor.push_back(detour.triangle(path[size_t(i)]));
    if (std::count(corridor.begin(), corridor.end(), -1) || corridor.back() != p.second) return o;
    o.kind = Kind::reached;
    o.corridor = corridorLength(*mesh, corridor);
    if (check) checkCosts(q, p, check);
    return o;
  }

  void checkCosts(dtNavMeshQuery* q, const std::pair<int32_t, int32_t>& p, CostCheck* check) {
    dtNodePool* pool = q->getNodePool();
    const dtNode* n = pool->findNode(detour.refOf[size_t(p.second)], 0);
    const xmathVector& goal = mesh->triangles[size_t(p.second)].centre;
    bool last = true;
    while (n && n->pidx) {
      const dtNode* parent = pool->getNodeAtIdx(n->pidx);
      const xmathVector at{n->pos[0], n->pos[1], n->pos[2]}, before{parent->pos[0], parent->pos[1], parent->pos[2]};
      double step = distance(at, before);
      if (last) step += distance(at, goal);  // the goal's step runs on to the goal point
      check->worst = std::max(check->worst, std::fabs(double(n->cost - parent->cost) - step));
      ++check->steps;
      const int32_t t = detour.triangle(n->id), u = detour.triangle(parent->id);
      if (t >= 0 && u >= 0) {
        const NAVI_TRIANGLE& x = mesh->triangles[size_t(t)];
        for (int e = 0; e < 3; ++e)
          if (x.next[e] == &mesh->triangles[size_t(u)] && distance(edgeMidpoint(x, e), at) < 1e-3) ++check->midpoints;
      }
      last = false;
      n = parent;
    }
  }
};

// One floor at a time: the room table holds one room, and the search's generation reset
// walks only the rooms in it.
std::unique_ptr<Level> gLevel;
Level& level(const FloorSize& s) {
  if (!gLevel || &gLevel->size != &s) {
    gLevel.reset();
    gLevel = std::make_unique<Level>(s);
  }
  return *gLevel;
}

struct Timing {
  double median = 0, p95 = 0;  // microseconds per query
};
std::map<std::string, Timing> gTimings;

// Times each query on its own and sets the per-query median and 95th percentile.
template <typename Query>
void timeQueries(benchmark::State& state, const std::string& name, Query query) {
  std::vector<double> samples;
  samples.reserve(1 << 16);
  size_t i = 0;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    query(i++ % size_t(kPairs));
    const auto ended = std::chrono::steady_clock::now();
    if (samples.size() < samples.capacity()) samples.push_back(std::chrono::duration<double, std::micro>(ended - began).count());
  }
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  Timing t;
  t.median = samples[samples.size() / 2];
  t.p95 = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
  gTimings[name] = t;
  state.counters["median_us"] = t.median;
  state.counters["p95_us"] = t.p95;
}

void setOutcomeCounters(benchmark::State& state, const Level& l, const Side& s) {
  state.counters["triangles"] = double(l.mesh->triangleCount());
  state.counters["goal"] = s.count(Kind::reached);
  state.counters["partial"] = s.count(Kind::partial);
  state.counters["none"] = s.count(Kind::none);
  state.counters["expanded"] = s.meanExpanded();
  state.counters["reached"] = s.meanReached();
}

void BM_MeshSearch(benchmark::State& state, const FloorSize* size) {
  Level& l = level(*size);
  if (l.pairs.empty()) {
    state.SkipWithError("navigation mesh not built");
    return;
  }
  gPathState = PATH_STATE_LONG;
  timeQueries(state, std::string("MeshSearch/") + size->name, [&](size_t i) {
    benchmark::DoNotOptimize(l.searchOurs(l.pairs[i]));
    pathfindFreePath(&l.result);
  });
  setOutcomeCounters(state, l, l.ours);
}

void BM_DetourFindPath(benchmark::State& state, const FloorSize* size, int nodes) {
  Level& l = level(*size);
  dtNavMeshQuery* q = nodes == PATH_NODE_COUNT ? l.query449 : l.query2048;
  if (!q || l.pairs.empty()) {
    state.SkipWithError("Detour mesh not built");
    return;
  }
  std::vector<dtPolyRef> path(kDetourPath);
  timeQueries(state, "DetourFindPath" + std::to_string(nodes) + "/" + size->name, [&](size_t i) {
    int count = 0;
    benchmark::DoNotOptimize(l.searchDetour(q, l.pairs[i], path.data(), &count));
  });
  setOutcomeCounters(state, l, nodes == PATH_NODE_COUNT ? l.detour449 : l.detour2048);
}

// Summed corridor lengths, ours over Detour's, over the pairs where both reached the goal.
double corridorRatio(const Side& ours, const Side& peer, int32_t* pairs) {
  double a = 0, b = 0;
  *pairs = 0;
  for (size_t i = 0; i < ours.outcomes.size() && i < peer.outcomes.size(); ++i) {
    const Outcome &o = ours.outcomes[i], &p = peer.outcomes[i];
    if (o.kind != Kind::reached || p.kind != Kind::reached || o.corridor < 0 || p.corridor < 0) continue;
    a += o.corridor, b += p.corridor, ++*pairs;
  }
  return b > 0 ? a / b : 0;
}

struct Summary {
  std::string size;
  int32_t triangles = 0;
  double corridor449 = 0, corridor2048 = 0;
  int32_t pairs449 = 0, pairs2048 = 0;
  int32_t outcomes[3][3] = {};  // side (ours, 449, 2048) x kind
  double expanded[3] = {}, reached[3] = {};
  CostCheck check;
};
std::vector<Summary> gSummaries;

// Kept as each floor's benchmarks end, before the next floor replaces it.
void summarise() {
  if (!gLevel) return;
  const Level& l = *gLevel;
  for (const Summary& s : gSummaries)
    if (s.size == l.size.name) return;
  Summary s;
  s.size = l.size.name;
  s.triangles = l.mesh->triangleCount();
  s.corridor449 = corridorRatio(l.ours, l.detour449, &s.pairs449);
  s.corridor2048 = corridorRatio(l.ours, l.detour2048, &s.pairs2048);
  const Side* sides[3] = {&l.ours, &l.detour449, &l.detour2048};
  for (int k = 0; k < 3; ++k) {
    for (Kind kind : {Kind::reached, Kind::partial, Kind::none}) s.outcomes[k][int(kind)] = sides[k]->count(kind);
    s.expanded[k] = sides[k]->meanExpanded();
    s.reached[k] = sides[k]->meanReached();
  }
  s.check = l.costCheck;
  gSummaries.push_back(s);
}

void registerAll() {
  for (const FloorSize& s : kSizes) {
    const std::string n = s.name;
    benchmark::RegisterBenchmark(("MeshSearch/" + n).c_str(), [&s](benchmark::State& st) {
      BM_MeshSearch(st, &s);
      summarise();
    });
    for (int nodes : {int(PATH_NODE_COUNT), 2048})
      benchmark::RegisterBenchmark(("DetourFindPath" + std::to_string(nodes) + "/" + n).c_str(),
                                   [&s, nodes](benchmark::State& st) {
                                     BM_DetourFindPath(st, &s, nodes);
                                     summarise();
                                   });
  }
}

void printSummaries() {
  static const char* sideNames[3] = {"ours", "detour449", "detour2048"};
  for (const Summary& s : gSummaries) {
    std::printf("pathsearch %s (%d triangles, %d pairs):\n", s.size.c_str(), s.triangles, kPairs);
    for (int k = 0; k < 3; ++k)
      std::printf("  %-10s goal %3d  partial %3d  none %3d  expanded %.1f  reached %.1f per query\n", sideNames[k],
                  s.outcomes[k][int(Kind::reached)], s.outcomes[k][int(Kind::partial)], s.outcomes[k][int(Kind::none)],
                  s.expanded[k], s.reached[k]);
    std::printf("  corridor ours / detour449 over %d pairs, ours / detour2048 over %d pairs\n", s.pairs449, s.pairs2048);
    std::printf("  detour filter: %lld steps, worst |cost step - point distance| %.5f, %lld of them at the shared edge's midpoint\n",
                (long long)s.check.steps, s.check.worst, (long long)s.check.midpoints);
  }
  for (const Summary& s : gSummaries) {
    const std::string n = s.size;
    const auto ours = gTimings.find("MeshSearch/" + n);
    for (int nodes : {int(PATH_NODE_COUNT), 2048}) {
      const std::string peer = std::to_string(nodes);
      const auto theirs = gTimings.find("DetourFindPath" + peer + "/" + n);
      if (ours != gTimings.end() && theirs != gTimings.end() && theirs->second.median > 0 && theirs->second.p95 > 0) {
        RatioReporter::printValue(("path_search_median_vs_detour_" + peer + "_" + n).c_str(),
                                  ours->second.median / theirs->second.median);
        RatioReporter::printValue(("path_search_p95_vs_detour_" + peer + "_" + n).c_str(),
                                  ours->second.p95 / theirs->second.p95);
      }
      const int32_t pairs = nodes == PATH_NODE_COUNT ? s.pairs449 : s.pairs2048;
      if (pairs > 0)
        RatioReporter::printValue(("path_corridor_vs_detour_" + peer + "_" + n).c_str(),
                                  nodes == PATH_NODE_COUNT ? s.corridor449 : s.corridor2048, 4);
    }
  }
}

// Registered before main runs them.
const bool gRegistered = (registerAll(), true);

}  // namespace

RATIO_BENCH_MAIN(gLevel.reset(); printSummaries())
