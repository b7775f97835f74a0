// Three thousand frames of the Vessalinth battle through the main loop's own pass with the game
// handler on the stack: her arena of our writers over four rooms (the yard and the roof of the
// corridor, the generator hall with its pylons, doors and crates, the ledge with its marked
// edge), the hero standing on the roof before her while she fights him and the pylons charge,
// beside the same frames of the same arena with her absent. The ratio is what the battle adds to
// the world's frames.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "bosses/ladyvessalinth.h"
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
#include "kindmodels.h"
#include "level/Executor.h"
#include "level/door.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/missionplace.h"
#include "missionwriter.h"
#include "missionwriter_vessalinth.h"
#include "naviwriter.h"
#include "ownedmodel.h"
#include "propmodel.h"
#include "render/model.h"
#include "render/world.h"
#include "roommodelwriter.h"
#include "vessalinthmodel.h"
#include "../support/boss_bench.h"
#include "../support/ratio.h"

namespace {
// Builds one arena on first use and times the main loop's pass over it, first with the boss made,
// then with her destroyed. The Arena constructor writes rooms, models and a mission in memory,
// hooks them into the game's globals, spawns the hero and the placed things, and pushes a copy of
// the game handler. Both benchmarks share that arena, so the second carries on from the world the
// first leaves. frames() turns a hand-moved clock and runs the passes; start() and stop() add and
// remove the boss around the timed loops.
constexpr int kFrames = 3000;
// The hero's AI keeps a pointer to this, so it has to outlive him; namespace scope sees to that.
const CONTROL_STATE kStill = {"still", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

struct Arena {
  SCENE scene;
  boss_bench::Rooms rooms;
  std::deque<toollib::OwnedModel> models;
  std::deque<std::vector<uint8_t>> defs;
  toollib::VessalinthArenaRecords records;
  MAIN_HANDLER handler{};
  LEVEL_OBJECT* heroObject = nullptr;
  LEVEL_OBJECT* boss = nullptr;

  static void list(MODEL* m) { boss_bench::listModel(m); }
  static void* record(MISSION_TABLE_ID table, int32_t index) {
    return missionAddress(gMissionRoot, missionRecord(gMissionRoot, table, index));
  }
  void room(const char* name, int32_t id, const toollib::RoomModelSpec& spec) { rooms.add(scene, name, id, spec); }
  toollib::OwnedModel& model(const toollib::ModelSpec& spec, const std::vector<toollib::AnimSpec>& anims = {}) {
    models.emplace_back(spec);
    for (const toollib::AnimSpec& a : anims) models.back().add(a);
    list(&models.back().model);
    return models.back();
  }
  // A crate-shaped prop standing in the collision pass.
  void crate(const char* name, xmathVector lo, xmathVector hi, const std::vector<toollib::AnimSpec>& anims = {}) {
    toollib::OwnedModel& m = model(toollib::crateModelSpec(name, lo, hi), anims);
    defs.push_back(toollib::collisionDefBytes(toollib::crateCollisionDef(lo, hi)));
    collisionDefRegister(&m.model, defs.back().data(), uint32_t(defs.back().size()));
  }
  Arena() {
    boss_bench::startUp();
    // The yard and the roof (the corridor), the hall, the ledge with its last row marked.
    boss_bench::corridor(scene, rooms);
    {
      toollib::RoomModelSpec s;
      s.meshMin = {20, -1, -10};
      s.meshMax = {40, 5, 10};
      toollib::NaviFloorPlan plan;
      plan.rows.assign(20, std::string(20, '.'));
      plan.x0 = 20.0f, plan.z0 = -10.0f;
      s.navi = toollib::naviFromFloorPlan(plan);
      room("m8hall", 2, s);
    }
    {
      toollib::RoomModelSpec s;
      s.meshMin = {36, -1, 10};
      s.meshMax = {46, 5, 16};
      toollib::NaviFloorPlan plan;
      plan.rows.assign(6, std::string(10, '.'));
      plan.x0 = 36.0f, plan.z0 = 10.0f;
      toollib::NaviMeshSpec navi = toollib::naviFromFloorPlan(plan);
      std::vector<int32_t> edge;
      for (int32_t c = 0; c < 10; ++c)
        for (int32_t k = 0; k < 2; ++k) edge.push_back(navi.planTriangles[size_t((5 * 10 + c) * 2 + k)]);
      toollib::naviMarkTeeterEdge(navi, edge);
      s.navi = navi;
      room("m8ledge", 3, s);
    }
    // The models.
    std::vector<toollib::AnimSpec> heroAnims = toollib::heroAnimSpecs();
    model(toollib::heroModelSpec("harek.mdl"), heroAnims);
    model(toollib::vessalinthModelSpec("vessalinth.mdl"), toollib::vessalinthAnimSpecs());
    crate("m8pylon.mdl", {-0.4f, 0, -0.4f}, {0.4f, 3.0f, 0.4f}, toollib::vessalinthPylonAnimSpecs());
    crate("m8generator.mdl", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
    crate("m8crate.mdl", {-0.3f, 0, -0.3f}, {0.3f, 0.6f, 0.3f});
    for (int32_t n = 1; n <= 3; ++n) model(toollib::vessalinthDebrisSpec(n));
    for (const char* d : {"DOOR_DDL_T_O_HELIGATE", "DOOR_DDR_T_O_HELIGATE"}) {
      const toollib::KindModelSpec spec = toollib::doorModel(d);
      toollib::OwnedModel& k = model(spec.model, spec.anims);
      k.model.boundingRadius = spec.collision.sphereRadius;
      collisionDefAttach(&k.model, toollib::kindCollisionDef(spec));
    }
    // The mission: the corridor's hero, then the arena.
    toollib::MissionWriter mw;
    mw.groups.push_back({"corridor", -1});
    mw.rooms.push_back({"corr0", 0});
    mw.rooms.push_back({"corr1", 0});
    toollib::CharTypeSpec heroType;
    heroType.typeFlags = 1;
    heroType.typeIndex = -1;
    mw.addCharacter("hero", mw.addCharacterType("harek", heroType), 18, 0, 0, 1);
    records = toollib::vessalinthArena(mw);
    const std::vector<uint8_t> file = mw.file();
    const char* why = nullptr;
    gMissionRootOwner = missionReadStream(file.data(), file.size(), &why);
    gMissionRoot = gMissionRootOwner.get();
    gRoomLevelData = gMissionRoot;
    executorAlloc(&gScriptExecutor);
    executorReset(&gScriptExecutor);
    gMissionScene = &scene;
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
    scene.next = gSceneList;
    gSceneList = &scene;
    gGameScene = &scene;
    gMissionFrameCount = 1;
    gMission1HintsEnabled = 0;
    heroObject = Mission_CreateCharacter(&scene, record(MT_CHARACTER, 0), 1, nullptr);
    if (heroObject) heroObject->ai->currentState = &kStill;
    // The level's build: the placed objects and the hall's doors, then the pylons.
    Mission_ResetPlacedRecords();
    Mission_CreatePlacedObjects(Mission_GetRoomLevelGroup(0));
    const int64_t hall = missionRecord(gMissionRoot, MT_ROOM, 2);
    const int64_t table = missionPointer(gMissionRoot, uint32_t(hall) + 4);
    const int32_t count = missionI32(gMissionRoot, uint32_t(hall) + 8);
    for (int32_t i = 0; table >= 0 && i < count; ++i)
      doorCreateOne(&scene, uint32_t(table) + DOOR_RECORD_SIZE * uint32_t(i), roomGet(2));
    for (uint32_t i = 1; i < gMissionRoot->tables[MT_CHARACTER].count; ++i)
      if (int32_t(i) != records.boss) aiCreateCharacter(record(MT_CHARACTER, int32_t(i)), -1, nullptr, nullptr);
    handler = gGameHandler;
    handler.enter = nullptr;
    handler.leave = nullptr;
    mainPushHandler(&handler);
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) boss_bench::pass();
    pending::clear();
  }
  // She is made and let go (the script's clearing of her wait flag), or taken away.
  void start() {
    if (boss) return;
    boss = aiCreateCharacter(record(MT_CHARACTER, records.boss), -1, nullptr, nullptr);
    if (boss) boss->flags &= ~VESSALINTH_WAIT_FLAG;
    frames(2);
  }
  void stop() {
    if (!boss) return;
    levelObjectDestroy(boss);
    boss = nullptr;
    frames(2);
  }
};
Arena& arena() {
  static Arena a;
  return a;
}

void BM_VessalinthFrames(benchmark::State& state) {
  Arena& a = arena();
  a.start();
  for (auto _ : state) a.frames(kFrames);
  // Read after the loop, these show how far the battle got, which tells a real fight from one that
  // never began.
  state.counters["stage"] = gVessalinth.stage;
  state.counters["pylons"] = gVessalinth.pylonCount;
}
void BM_VessalinthAbsentFrames(benchmark::State& state) {
  Arena& a = arena();
  a.stop();
  for (auto _ : state) a.frames(kFrames);
}
// One iteration is already 3000 frames, and the world is not reset between iterations, so a second
// would time a later part of the battle. The registration order matters too: the fight runs before
// she is taken away.
BENCHMARK(BM_VessalinthFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VessalinthAbsentFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("vessalinth_battle", "BM_VessalinthFrames", "BM_VessalinthAbsentFrames"))
