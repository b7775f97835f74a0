// 200 bullets among 100 characters for one frame: the projectile step, whose shots worked out
// their wall and first object once and re-test only on their timers, beside the same shots
// re-traced in full every frame (the room walk, the geometry and the nearest object along the
// rest of the path).
#include <memory>
#include <random>
#include <vector>

#include "ai/ai.h"
#include "ai/weapons.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "naviwriter.h"
#include "render/object.h"
#include "../support/ratio.h"

namespace {
constexpr int kSide = 40;
constexpr int kCharacters = 100;
constexpr int kBullets = 200;

struct World {
  std::shared_ptr<NAVI_MESH> mesh = std::make_shared<NAVI_MESH>();
  ROOM_MODEL model;
  std::unique_ptr<ROOM> owned = std::make_unique<ROOM>();
  ROOM* room = owned.get();
  std::vector<SCENE_OBJECT> scene = std::vector<SCENE_OBJECT>(kCharacters);
  std::vector<LEVEL_OBJECT> characters = std::vector<LEVEL_OBJECT>(kCharacters);
  std::mt19937 rng{7};

  World() {
    // A square room whose floor and ceiling are faces, walled on its four sides.
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan({{"."}, 0, 0, 0, 1});
    const auto quad = [&](xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
      spec.faces.faces.push_back({a, b, c});
      spec.faces.faces.push_back({a, c, d});
    };
    const float s = float(kSide);
    quad({0, 0, s}, {s, 0, s}, {s, 6, s}, {0, 6, s});
    quad({0, 0, 0}, {0, 6, 0}, {s, 6, 0}, {s, 0, 0});
    quad({s, 0, 0}, {s, 6, 0}, {s, 6, s}, {s, 0, s});
    quad({0, 0, 0}, {0, 0, s}, {0, 6, s}, {0, 6, 0});
    const std::vector<uint8_t> bytes = toollib::naviMeshBytes(spec);
    std::string error;
    naviMeshParse(bytes.data(), bytes.size(), mesh.get(), &error);
    model.navi = mesh;
    roomInit();
    room->id = 0;
    room->data = &model;
    gRoomTable[0] = room;
    gRoomCount = 1;
    std::uniform_real_distribution<float> u(2, s - 2);
    for (int i = 0; i < kCharacters; ++i) {
      LEVEL_OBJECT& c = characters[size_t(i)];
      c.objClass = 0;
      c.collideClass = 9;
      c.sceneObject = &scene[size_t(i)];
      scene[size_t(i)].room = 0;
      for (xmathMatrix& m : scene[size_t(i)].placement) m.m[12] = u(rng), m.m[13] = 0, m.m[14] = u(rng);
      room->objects[room->objectCount++] = &c;
    }
    gFrameTime = 1.0f / 60;
    WepTypes_Init();
  }
  ~World() {
    projectileReleaseAll();
    gRoomTable[0] = nullptr;
    gRoomCount = 0;
  }
  // A shot from a random point of the room in a random level direction.
  void shot(xmathVector* at, xmathVector* dir) {
    std::uniform_real_distribution<float> u(2, float(kSide) - 2), a(0, 6.2831853f);
    const float t = a(rng);
    *at = {u(rng), 1.2f, u(rng)};
    *dir = {std::cos(t), 0, std::sin(t)};
  }
  PROJECTILE_SLOT* fire() {
    xmathVector at, dir;
    shot(&at, &dir);
    return WepTypes_FireBullet(&at, &dir, 0, nullptr, &gWeaponTypes[WT_MP5K]);
  }
};

void BM_BulletTraces(benchmark::State& state) {
  World w;
  WepControl_Init();
  for (int i = 0; i < kBullets; ++i) w.fire();
  for (auto _ : state) {
    WepControl_UpdateAll();
    WepControl_FlushKillQueue();
    while (gProjectilePool.live < kBullets) w.fire();
    pending::clear();
  }
}

// The same shots, each frame moved and traced afresh along the rest of its range.
struct Plain {
  xmathVector position, direction;
  float life;
};
void BM_FullRetrace(benchmark::State& state) {
  World w;
  const WEAPON_TYPE& t = gWeaponTypes[WT_MP5K];
  std::vector<Plain> shots(kBullets);
  const auto refill = [&](Plain& p) {
    w.shot(&p.position, &p.direction);
    p.life = t.life;
  };
  for (Plain& p : shots) refill(p);
  for (auto _ : state) {
    int hits = 0;
    for (Plain& p : shots) {
      const float step = t.speed * gFrameTime;
      p.position = {p.position.x + p.direction.x * step, p.position.y, p.position.z + p.direction.z * step};
      p.life -= gFrameTime;
      const float rest = p.life * t.speed;
      const xmathVector end{p.position.x + p.direction.x * rest, p.position.y, p.position.z + p.direction.z * rest};
      const LOS_ROOM_WALK* walk = losTraceRooms(0, &p.position, &end, 1, 1, 1);
      const LOS_RESULT* g = losTestRoomGeometry(&p.position, 0, &end, walk, 0.0f, 1);
      const LOS_OBJECT_HIT* h = losFindNearestObjectHit(nullptr, walk, 0, &p.position, &end, 0x86 | 0x28, t.radius);
      const bool wallNow = g->code != LOS_CLEAR && g->hitPoint &&
                           (g->hitPoint->x - p.position.x) * p.direction.x + (g->hitPoint->z - p.position.z) * p.direction.z < step;
      hits += h->hit;
      if (wallNow || p.life <= 0) refill(p);
    }
    benchmark::DoNotOptimize(hits);
    pending::clear();
  }
}

BENCHMARK(BM_BulletTraces);
BENCHMARK(BM_FullRetrace);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("bullet_traces_vs_full_retrace", "BM_BulletTraces", "BM_FullRetrace"))
