// The hero's whole frame (his animations, the pre-update with the lock-on search, the steering
// and the states) with 100 characters standing near him, beside the lock-on search over the
// same characters alone: the ratio says how much of the frame the search takes.
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/pending.h"
#include "heromodel.h"
#include "level/levelobj.h"
#include "modelwriter.h"
#include "ownedmodel.h"
#include "render/chunkfile.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "../support/ratio.h"

namespace {
constexpr int kCharacters = 100;
const CONTROL_STATE kStand = {"stand", 8946, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE_DEF kStander = {"stander", &kStand, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

struct World {
  toollib::OwnedModel owned{toollib::heroModelSpec()};
  MODEL& model = owned.model;
  SCENE scene;
  std::vector<LEVEL_OBJECT> objects = std::vector<LEVEL_OBJECT>(kCharacters + 1);
  std::vector<AI_DATA> ai = std::vector<AI_DATA>(kCharacters + 1);
  LEVEL_OBJECT* hero = &objects[0];
  World() {
    model.flags = 0x4;
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) owned.add(a);
    gPad = PAD_STATE{};
    for (int b = 0; b < kPadButtons; ++b) gPad.map[b] = b < kPadInputs ? b : -1;
    gFrameTime = 1.0f / 60;
    gAnimDefaultSpeed = 1;
    gLevelObjectList = nullptr;
    controlStateClearList();
    harekResetModule();
    for (int i = 0; i <= kCharacters; ++i) {
      LEVEL_OBJECT& o = objects[size_t(i)];
      o.ai = &ai[size_t(i)];
      o.objClass = 0;
      o.health = 100;
      o.serial = uint16_t(i + 1);
      o.sceneObject = objectCreate(&scene, &model, nullptr);
      o.sceneObject->flags |= 0x30000;
      o.sceneObject->levelObject = &o;
      o.sceneObject->seenByCameras = 1;
      // A ring of characters from 1.5 to 6 m around the hero.
      const float angle = 0.37f * float(i), r = 1.5f + 4.5f * float(i % 10) / 10.0f;
      const xmathVector p = i ? xmathVector{r * std::sin(angle), 0, r * std::cos(angle)} : xmathVector{0, 0, 0};
      objectSetPosition(o.sceneObject, &p);
      if (i == 0) {
        o.flags |= 1;
        gPlayerLevelObject = &o;
        gPlayerSceneObject = o.sceneObject;
      }
      if (i == 0) {
        controlStateInit(&o, &gHarekStateDef);
        controlStateSet(&o, gHarekStateDef.defaultState, 0);
      } else {
        // The others stand: a current state is all the searches ask of them (the machine's list
        // holds 100 characters, the hero among them, so they are not stepped).
        o.ai->stateDef = &kStander;
        o.ai->currentState = &kStand;
      }
      o.next = gLevelObjectList;
      gLevelObjectList = &o;
    }
  }
  ~World() {
    // The head-look records the frames gave the characters are theirs to give back.
    for (LEVEL_OBJECT& o : objects) {
      std::free(o.headLook);
      o.headLook = nullptr;
    }
    gPlayerLevelObject = nullptr;
    gPlayerSceneObject = nullptr;
    gLevelObjectList = nullptr;
    for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
    for (int i = 0; i < 2; ++i)
      for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
    controlStateClearList();
  }
  // Each frame the hero has lost his target and wants a lock: the search runs.
  void wantLock() {
    hero->ai->target = nullptr;
    hero->ai->lockFlags = 1;
    hero->ai->nearestUntil = 0;
  }
};

void BM_HeroFrame(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    w.wantLock();
    objectUpdateAnimations(w.hero->sceneObject, gFrameTime);
    controlStateUpdate(w.hero);
    benchmark::DoNotOptimize(w.hero->ai->heading);
    pending::clear();
  }
}

void BM_HeroLockSearch(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    w.wantLock();
    LEVEL_OBJECT* found = nullptr;
    harekFindLockTarget(w.hero, &found, nullptr, gLockInitiateDistance);
    benchmark::DoNotOptimize(found);
    pending::clear();
  }
}

BENCHMARK(BM_HeroFrame);
BENCHMARK(BM_HeroLockSearch);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("hero_frame_over_lock_search_100", "BM_HeroFrame", "BM_HeroLockSearch"))
