// The sight line's geometry test (the room walk, then the room's grouped faces) beside the
// plain segment test over every face of the room it crosses, on a room whose floor and walls
// are 8192 faces.
#include <memory>
#include <random>
#include <vector>

#include "collision/collide.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "naviwriter.h"
#include "../support/ratio.h"

namespace {
constexpr int kSide = 64;  // quads of the floor on each axis, two faces each

struct Level {
  std::shared_ptr<NAVI_MESH> mesh = std::make_shared<NAVI_MESH>();
  ROOM_MODEL model;
  ROOM* room = new ROOM();
  std::vector<std::pair<xmathVector, xmathVector>> segments;

  Level() {
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan({{"."}, 0, 0, 0, 1});
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> bump(0, 0.2f);
    std::vector<float> h((kSide + 1) * (kSide + 1));
    for (float& v : h) v = bump(rng);
    auto at = [&](int x, int z) { return xmathVector{float(x), h[size_t(z * (kSide + 1) + x)], float(z)}; };
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x) {
        // Wound so that a segment going down meets them.
        spec.faces.faces.push_back({at(x, z), at(x + 1, z), at(x + 1, z + 1)});
        spec.faces.faces.push_back({at(x, z), at(x + 1, z + 1), at(x, z + 1)});
        // A ceiling of the same count at y 8, met going up.
        xmathVector a = at(x, z), b = at(x + 1, z), c = at(x + 1, z + 1), d = at(x, z + 1);
        a.y += 8, b.y += 8, c.y += 8, d.y += 8;
        spec.faces.faces.push_back({a, c, b});
        spec.faces.faces.push_back({a, d, c});
      }
    const std::vector<uint8_t> bytes = toollib::naviMeshBytes(spec);
    std::string error;
    naviMeshParse(bytes.data(), bytes.size(), mesh.get(), &error);
    model.navi = mesh;
    roomInit();
    room->id = 0;
    room->data = &model;
    gRoomTable[0] = room;
    gRoomCount = 1;
    std::uniform_real_distribution<float> u(1, kSide - 1), y(0.5f, 7.5f);
    for (int i = 0; i < 1024; ++i) {
      const xmathVector s{u(rng), y(rng), u(rng)};
      // Three in four lines end in the open, one in four reaches the floor or the ceiling.
      const float ey = i % 4 == 0 ? (i % 8 == 0 ? -1.0f : 9.0f) : y(rng);
      segments.push_back({s, {s.x + (u(rng) - s.x) * 0.3f, ey, s.z + (u(rng) - s.z) * 0.3f}});
    }
  }
};
Level& level() {
  static Level l;
  return l;
}

void BM_LosGeometry(benchmark::State& state) {
  Level& l = level();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto& s = l.segments[i++ & 1023];
    hits += losTestRoomGeometry(&s.first, 0, &s.second, nullptr, 0.0f, 0)->code != 0;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_LosGeometry);

void BM_LosEveryFace(benchmark::State& state) {
  Level& l = level();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto& s = l.segments[i++ & 1023];
    xmathVector p;
    hits += toollib::naviBruteSegmentVsFaces(l.mesh->faces, s.first, s.second, false, &p);
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_LosEveryFace);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("los_geometry_vs_every_face", "BM_LosGeometry", "BM_LosEveryFace"))
