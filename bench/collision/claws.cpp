// The hero's claw pass with all four channels open among 60 crates around him (one room, the
// nearest 1.6 beyond his reach, so the object strikes run at their 0.3 s pace), beside testing
// every segment against every crate each frame.
#include <cmath>
#include <memory>
#include <vector>

#include "ai/ai.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navineeds.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "heromodel.h"
#include "level/levelobj.h"
#include "ownedmodel.h"
#include "propmodel.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "roommodelwriter.h"
#include "../support/ratio.h"

namespace {
// Puts the hero and a ring of crates in one room and times collisionHeroClawContacts beside a
// plain loop of collisionSegmentVsObject over four segments and all the crates. Both benchmarks
// use the same static Scene and the globals it fills, and both move gWorldTime on by a sixtieth of
// a second a frame. The scene is built at the first call of world(), outside the timed loops.
constexpr int kCrates = 60;

struct Scene {
  SCENE scene;
  std::unique_ptr<toollib::OwnedModel> heroModel, crateModel;
  LEVEL_OBJECT hero;
  AI_DATA heroAi;
  LEVEL_OBJECT crates[kCrates];
  uint8_t classRecord[104] = {};
  ROOM room;

  Scene() {
    roomInit();
    heroModel = std::make_unique<toollib::OwnedModel>(toollib::heroModelSpec());
    const std::vector<uint8_t> heroDef = toollib::collisionDefBytes(toollib::heroCollisionDef());
    collisionDefRegister(&heroModel->model, heroDef.data(), uint32_t(heroDef.size()));
    const xmathVector lo{-0.4f, 0, -0.4f}, hi{0.4f, 0.8f, 0.4f};
    crateModel = std::make_unique<toollib::OwnedModel>(toollib::crateModelSpec("crate.mdl", lo, hi));
    const std::vector<uint8_t> def = toollib::collisionDefBytes(toollib::crateCollisionDef(lo, hi));
    collisionDefRegister(&crateModel->model, def.data(), uint32_t(def.size()));
    const int32_t type = 2;
    // Copied as bytes because classRecord is a plain byte array with no promise of an int's
    // alignment. The crates all share this one record.
    std::memcpy(classRecord + 40, &type, 4);
    room.id = 0;
    gRoomTable[0] = &room;
    gRoomCount = 1;
    hero.ai = &heroAi;
    hero.objClass = 3;
    hero.sceneObject = objectCreate(&scene, &heroModel->model, nullptr);
    hero.sceneObject->levelObject = &hero;
    hero.sceneObject->room = 0;
    objectCalculateBoneMatrices(hero.sceneObject);
    gPlayerLevelObject = &hero;
    // A ring of crates from 3.6 to 9 out.
    for (int i = 0; i < kCrates; ++i) {
      LEVEL_OBJECT& c = crates[i];
      // Each crate turns about 137.5 degrees from the last, the golden angle, which spreads them
      // without lining them up. The distance grows evenly: 3.6 for crate 0, 6.3 for crate 30, 8.91
      // for crate 59.
      const float a = float(i) * 2.39996f, r = 3.6f + 5.4f * float(i) / kCrates;
      c.objClass = 1;
      c.classDef = classRecord;
      // Far more than the strikes should wear down, so the number of crates holds through a long
      // run.
      c.health = 1e9f;
      c.sceneObject = objectCreate(&scene, &crateModel->model, nullptr);
      c.sceneObject->levelObject = &c;
      c.sceneObject->room = 0;
      const xmathVector at{r * std::sin(a), 0, r * std::cos(a)};
      // Placed before the matrices, so that they are worked out for the crate's own spot.
      objectSetPosition(c.sceneObject, &at);
      objectCalculateBoneMatrices(c.sceneObject);
      room.objects[room.objectCount++] = &c;
    }
    collisionInitWitnesses();
  }
};
Scene& world() {
  static Scene s;
  return s;
}

void BM_ClawPass(benchmark::State& state) {
  Scene& s = world();
  // Well behind the world time, so the first object check is due at once, whatever an earlier run
  // left here. After that, 0.3 s at a sixtieth a frame is about one check in 18 frames.
  collSystem.objectCheckTime = -10.0f;
  for (auto _ : state) {
    // Bits 16 to 19, one for each channel, set anew each frame so that every pass starts with all
    // four open.
    s.hero.sceneObject->eventWord = 0xF0000;
    collisionHeroClawContacts(&s.hero);
    gWorldTime += 1.0f / 60;
  }
  benchmark::DoNotOptimize(collSystem.nearestObjectGap);
}
void BM_ClawEverySegmentEveryCrate(benchmark::State& state) {
  Scene& s = world();
  int32_t hits = 0;
  for (auto _ : state) {
    s.hero.sceneObject->eventWord = 0xF0000;
    // The loops below read clawSegments, so they are refreshed first, once a frame; then come 4 *
    // 60 = 240 tests.
    collisionUpdateClawPoints();
    for (LEVEL_OBJECT& c : s.crates)
      for (int seg = 0; seg < 4; ++seg) {
        xmathVector point, normal;
        hits += collisionSegmentVsObject(&collSystem.clawSegments[seg][0], &collSystem.clawSegments[seg][1], &c, &point,
                                         &normal, 0.2f);
      }
    gWorldTime += 1.0f / 60;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_ClawPass);
BENCHMARK(BM_ClawEverySegmentEveryCrate);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("claw_pass_vs_all_props", "BM_ClawPass", "BM_ClawEverySegmentEveryCrate"))
