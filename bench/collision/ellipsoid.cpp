// The swept ellipsoid in a room whose bumpy floor and ceiling are 8192 faces in groups of eight,
// beside the same sweeps in the same room written as one group, so that every face's run is
// reached without the group boxes.
#include <memory>
#include <random>
#include <vector>

#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "naviwriter.h"
#include "../support/ratio.h"

namespace {
constexpr int kSide = 64;  // quads of the floor on each axis, two faces each

struct Room {
  std::shared_ptr<NAVI_MESH> mesh = std::make_shared<NAVI_MESH>();
  ROOM_MODEL model;
  ROOM room;
};

struct Level {
  Room grouped, whole;
  std::vector<std::pair<xmathVector, xmathVector>> sweeps;  // start, movement

  Level() {
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan({{"."}, 0, 0, 0, 1});
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> bump(0, 0.2f);
    std::vector<float> h((kSide + 1) * (kSide + 1));
    for (float& v : h) v = bump(rng);
    auto at = [&](int x, int z) { return xmathVector{float(x), h[size_t(z * (kSide + 1) + x)], float(z)}; };
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x) {
        // The floor faces up and the ceiling at y 8 down, so a body moving onto either meets it.
        xmathVector a = at(x, z), b = at(x + 1, z), c = at(x + 1, z + 1), d = at(x, z + 1);
        spec.faces.faces.push_back({a, c, b});
        spec.faces.faces.push_back({a, d, c});
        a.y += 8, b.y += 8, c.y += 8, d.y += 8;
        spec.faces.faces.push_back({a, b, c});
        spec.faces.faces.push_back({a, c, d});
      }
    roomInit();
    make(&grouped, spec, 0);
    spec.faces.groupSize = int32_t(spec.faces.faces.size());
    make(&whole, spec, 1);
    gRoomCount = 2;
    std::uniform_real_distribution<float> u(2, kSide - 2), y(1.0f, 7.0f), d(-3, 3);
    for (int i = 0; i < 1024; ++i) {
      const xmathVector s{u(rng), y(rng), u(rng)};
      // Three in four moves stay in the open, one in four reaches the floor or the ceiling.
      const float dy = i % 4 == 0 ? (i % 8 == 0 ? -s.y - 1 : 9 - s.y) : d(rng) * 0.3f;
      sweeps.push_back({s, {d(rng), dy, d(rng)}});
    }
  }
  static void make(Room* r, const toollib::NaviMeshSpec& spec, int16_t id) {
    const std::vector<uint8_t> bytes = toollib::naviMeshBytes(spec);
    std::string error;
    naviMeshParse(bytes.data(), bytes.size(), r->mesh.get(), &error);
    r->model.navi = r->mesh;
    r->room.id = id;
    r->room.data = &r->model;
    gRoomTable[id] = &r->room;
  }
};
Level& level() {
  static Level l;
  return l;
}

void sweepIn(benchmark::State& state, int32_t room) {
  Level& l = level();
  const xmathVector radii{0.3f, 0.5f, 0.3f};
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto& s = l.sweeps[i++ & 1023];
    hits += collisionSweepEllipsoid(room, &s.first, &s.second, &radii)->collided;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["sweeps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_EllipsoidSweep(benchmark::State& state) { sweepIn(state, 0); }
void BM_EllipsoidSweepAllFaces(benchmark::State& state) { sweepIn(state, 1); }
BENCHMARK(BM_EllipsoidSweep);
BENCHMARK(BM_EllipsoidSweepAllFaces);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("ellipsoid_sweep_vs_all_faces", "BM_EllipsoidSweep", "BM_EllipsoidSweepAllFaces"))
