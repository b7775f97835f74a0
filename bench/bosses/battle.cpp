// Ten thousand frames of a level in play through the main loop's own pass with the game handler
// on the stack: the corridor of two floored rooms of our writers, the hero standing in the far
// room and twenty rats scuttling along routes in the near one, beside the same frames without
// the rats. The ratio is what the rats add to the world's frames.
// The void arena's battle: the same frames with a ring of eight columns, its 24 gas clouds and
// six arena soldiers in the far room, with the Brontavex fighting the hero in it beside the same
// without the boss (the arena then stands idle); the ratio is what the battle adds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "bosses/rat.h"
#include "bosses/brontavex.h"
#include "bosses/void_arena.h"
#include "psys/gobj.h"
#include "collision/collide.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/pcwin.h"
#include "frontend/hud.h"
#include "game/game.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "heromodel.h"
#include "host/win32.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "naviwriter.h"
#include "ownedmodel.h"
#include "propmodel.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "roommodelwriter.h"
#include "../support/ratio.h"

namespace {
constexpr int kRats = 20;
constexpr int kFrames = 10000;
constexpr int kSoldiers = 6;
const CONTROL_STATE kStill = {"still", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

// A clock that moves 1/60 s at every pass (the frame timer reads it once a pass).
std::atomic<uint64_t> gNow{1'000'000'000};
uint64_t clock60() { return gNow.load(); }

struct World {
  SCENE scene;
  std::deque<std::string> roomNames;
  std::deque<MODEL> roomModels;
  toollib::OwnedModel hero{toollib::heroModelSpec("harek.mdl")};
  toollib::OwnedModel rat{toollib::ratModelSpec("rat.mdl")};
  toollib::OwnedModel boss{toollib::brontavexModelSpec("brontavex")};
  toollib::OwnedModel post{toollib::arenaPostModelSpec("arenapost")};
  LEVEL_OBJECT* bossObject = nullptr;
  std::vector<LEVEL_OBJECT*> soldiers;
  MAIN_HANDLER handler{};
  LEVEL_OBJECT* heroObject = nullptr;
  std::vector<LEVEL_OBJECT*> rats;

  static void list(MODEL* m) {
    m->next = gModelHead;
    if (gModelHead) gModelHead->prev = m;
    gModelHead = m;
  }
  World() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    host_set_clock(clock60);
    mainResetHandlers();
    gameInstallHooks();
    worldInit();
    collisionInitWitnesses();
    pc_create_window(nullptr);
    roomInit();
    for (int i = 0; i < 2; ++i) {
      toollib::RoomModelSpec s;
      s.meshMin = {10.0f * float(i), -1, -5};
      s.meshMax = {10.0f * float(i) + 10, 5, 5};
      s.portals.push_back(toollib::portalWallX(10.0f, -2, 2, 0, 3, i == 0 ? -1 : 1));
      toollib::NaviFloorPlan plan;
      plan.rows.assign(10, std::string(10, '.'));
      plan.x0 = 10.0f * float(i);
      plan.z0 = -5.0f;
      s.navi = toollib::naviFromFloorPlan(plan);
      roomNames.push_back("corr" + std::to_string(i));
      roomModels.emplace_back();
      MODEL& m = roomModels.back();
      m.name = roomNames.back().c_str();
      list(&m);
      const std::vector<uint8_t> bytes = toollib::roomModelBytes(s);
      roomModelAttach(&m, bytes.data(), bytes.size());
      roomCreate(&scene, m.name, 0, i);
    }
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) hero.add(a);
    for (const toollib::AnimSpec& a : toollib::ratAnimSpecs()) rat.add(a);
    list(&hero.model);
    list(&rat.model);
    for (const toollib::AnimSpec& a : toollib::brontavexAnimSpecs()) boss.add(a);
    list(&boss.model);
    list(&post.model);
    toollib::MissionWriter mw;
    mw.groups.push_back({"corridor", -1});
    mw.rooms.push_back({"corr0", 0});
    mw.rooms.push_back({"corr1", 0});
    toollib::CharTypeSpec heroType;
    heroType.typeFlags = 1;
    heroType.typeIndex = -1;
    mw.addCharacter("hero", mw.addCharacterType("harek", heroType), 18, 0, 0, 1);
    toollib::CharTypeSpec ratType;
    ratType.typeIndex = RAT_TYPE;
    const int32_t t = mw.addCharacterType("rat", ratType);
    for (int i = 0; i < kRats; ++i) mw.addCharacter("rat" + std::to_string(i), t, 1.0f + 0.4f * float(i), 0, -4, 0);
    // The void arena's battle in the far room: the boss and six arena soldiers.
    toollib::CharTypeSpec bossType;
    bossType.typeIndex = BRONTAVEX_TYPE;
    mw.addCharacter("brontavex", mw.addCharacterType("brontavex", bossType), 15, 0, 0, 1);
    toollib::CharTypeSpec soldierType;
    soldierType.typeIndex = VOID_ARENA_SOLDIER_TYPE;
    const int32_t st = mw.addCharacterType("brontavex", soldierType);
    for (int i = 0; i < kSoldiers; ++i) mw.addCharacter("gunner" + std::to_string(i), st, 13.0f + 0.8f * float(i), 0, 2, 1);
    toollib::MissionWriter::Route r;
    for (float x : {1.0f, 9.0f}) {
      for (float z : {-4.0f, 4.0f}) {
        toollib::MissionWriter::RoutePoint p;
        p.position[0] = x, p.position[2] = x < 5 ? z : -z;
        r.points.push_back(p);
      }
    }
    mw.routes.push_back(r);
    const std::vector<uint8_t> file = mw.file();
    const char* why = nullptr;
    gMissionRootOwner = missionReadStream(file.data(), file.size(), &why);
    gMissionRoot = gMissionRootOwner.get();
    gRoomLevelData = gMissionRoot;
    executorAlloc(&gScriptExecutor);
    executorReset(&gScriptExecutor);
    gMissionScene = &scene;
    // The corridor's level group stands loaded.
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
    scene.next = gSceneList;
    gSceneList = &scene;
    gGameScene = &scene;
    gMissionFrameCount = 1;
    gMission1HintsEnabled = 0;
    heroObject = Mission_CreateCharacter(&scene, record(MT_CHARACTER, 0), 1, nullptr);
    if (heroObject) heroObject->ai->currentState = &kStill;
    handler = gGameHandler;
    handler.enter = nullptr;
    handler.leave = nullptr;
    mainPushHandler(&handler);
    frames(2);
  }
  static void* record(MISSION_TABLE_ID table, int32_t index) {
    return missionAddress(gMissionRoot, missionRecord(gMissionRoot, table, index));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      gNow += 16'666'667;
      mainRunPass();
    }
    pending::clear();
  }
  void makeRats() {
    if (!rats.empty()) return;
    for (int i = 0; i < kRats; ++i) {
      LEVEL_OBJECT* r = aiCreateCharacter(record(MT_CHARACTER, i + 1), -1, nullptr, nullptr);
      if (!r) continue;
      ratCommand(r, RAT_ROUTE, record(MT_ROUTE, 0));
      rats.push_back(r);
    }
  }
  // The arena of eight posts around (15, 0) in the far room with its 24 clouds and six soldiers,
  // with or without the boss.
  void makeArena(bool withBoss) {
    if (!gVoidArena) {
      for (int i = 0; i < 8; ++i) {
        const float a = 0.7853982f * float(i);
        xmathMatrix m;
        xmathTranslationMatrix(&m, 15.0f + 4.0f * std::cos(a), 0, 4.0f * std::sin(a));
        voidArenaAddPost(nullptr, &m, 1);
      }
      frames(2);  // set up and switched on
      for (VOID_ARENA_GAS_CLOUD& c : gVoidArenaGasClouds) c.active = 1, c.life = 1e9f, c.position = {15, 0.5f, 0};
    }
    if (soldiers.empty())
      for (int i = 0; i < kSoldiers; ++i)
        if (LEVEL_OBJECT* s = aiCreateCharacter(record(MT_CHARACTER, kRats + 2 + i), -1, nullptr, nullptr)) soldiers.push_back(s);
    if (withBoss && !bossObject) bossObject = aiCreateCharacter(record(MT_CHARACTER, kRats + 1), -1, nullptr, nullptr);
    if (!withBoss && bossObject) {
      levelObjectDestroy(bossObject);
      bossObject = nullptr;
      frames(2);
    }
  }
  void dropArena() {
    if (bossObject) levelObjectDestroy(bossObject);
    bossObject = nullptr;
    for (LEVEL_OBJECT* s : soldiers) levelObjectDestroy(s);
    soldiers.clear();
    for (int i = 0; gVoidArena && i < gVoidArena->postCount; ++i)
      if (gVoidArena->posts[i].object) levelObjectDestroy(gVoidArena->posts[i].object);
    gobjKillAll();
    gobjFlushKilled();
    frames(2);
  }
  void dropRats() {
    for (LEVEL_OBJECT* r : rats) levelObjectDestroy(r);
    rats.clear();
    frames(2);  // the pool takes them back
  }
};
World& world() {
  static World w;
  return w;
}

void BM_RatsFrames(benchmark::State& state) {
  World& w = world();
  w.makeRats();
  for (auto _ : state) w.frames(kFrames);
  state.counters["rats"] = double(w.rats.size());
}
void BM_NoRatsFrames(benchmark::State& state) {
  World& w = world();
  w.dropRats();
  for (auto _ : state) w.frames(kFrames);
}
// ---- the void arena's battle ----
void BM_BrontavexArenaFrames(benchmark::State& state) {
  World& w = world();
  w.dropRats();
  w.makeArena(true);
  for (auto _ : state) w.frames(kFrames);
  state.counters["soldiers"] = double(w.soldiers.size());
}
void BM_BrontavexAbsentFrames(benchmark::State& state) {
  World& w = world();
  w.makeArena(false);
  for (auto _ : state) w.frames(kFrames);
  w.dropArena();
}
BENCHMARK(BM_BrontavexArenaFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrontavexAbsentFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RatsFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoRatsFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("rats_10000_frames", "BM_RatsFrames", "BM_NoRatsFrames");
                 reporter.printRatio("brontavex_arena", "BM_BrontavexArenaFrames", "BM_BrontavexAbsentFrames"))
