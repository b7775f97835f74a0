// 40 live tripwires across a row of four rooms of our writers tested against 100 characters in a
// frame, as the world update tests them (each beam rests while the objects are far), beside each
// beam traced against every character every frame.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "collision/collide.h"
#include "collision/los.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "kindmodels.h"
#include "level/levelobj.h"
#include "level/missiondata.h"
#include "level/tripwire.h"
#include "missionwriter.h"
#include "ownedmodel.h"
#include "render/model.h"
#include "render/object.h"
#include "roommodelwriter.h"
#include "../support/ratio.h"

namespace {
constexpr int kRooms = 4, kWires = 40, kCharacters = 100;

struct Level {
  SCENE scene;
  MODEL rooms[kRooms];
  std::unique_ptr<toollib::OwnedModel> body;
  std::vector<LEVEL_OBJECT*> characters;
  Level() {
    roomInit();
    levelObjectInitPool();
    const std::vector<toollib::RoomModelSpec> grid = toollib::roomGrid(kRooms, 1);
    static const char* names[kRooms] = {"t0", "t1", "t2", "t3"};
    toollib::MissionWriter m;
    m.addGroup("bench");
    for (int i = 0; i < kRooms; ++i) {
      rooms[i].name = names[i];
      rooms[i].next = gModelHead;
      gModelHead = &rooms[i];
      const std::vector<uint8_t> b = toollib::roomModelBytes(grid[size_t(i)]);
      roomModelAttach(&rooms[i], b.data(), b.size());
      roomCreate(&scene, names[i], 0, i);
      m.addRoom(names[i], 0);
    }
    // Ten wires a room, across it at heights and depths spread over the room.
    for (int w = 0; w < kWires; ++w) {
      const int room = w % kRooms;
      const int o = m.addObject(10.0f * float(room) + 1.0f + 0.8f * float(w / kRooms), 0.5f + 0.1f * float(w / kRooms),
                                5.0f, room);
      m.objects[size_t(o)].yaw = 1.5707963f * float(w % 2);
      m.addRecord12("wire", o);
    }
    const std::vector<uint8_t> file = m.file();
    const char* why = nullptr;
    gMissionRootOwner = missionReadStream(file.data(), file.size(), &why);
    gMissionRoot = gMissionRootOwner.get();
    gRoomLevelData = gMissionRoot;
    for (int w = 0; w < kWires; ++w)
      tripwireCreate(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_RECORD12, w)), 0.1f, 0.1f);
    const toollib::KindModelSpec k = toollib::consoleModel("benchbody");
    body = std::make_unique<toollib::OwnedModel>(k.model);
    body->model.boundingRadius = k.collision.sphereRadius;
    COLLISION_DEF def;
    def.type = k.collision.type;
    def.min = k.collision.min;
    def.max = k.collision.max;
    def.sphereCentre = k.collision.sphereCentre;
    def.sphereRadius = k.collision.sphereRadius;
    collisionDefAttach(&body->model, def);
    for (int i = 0; i < kCharacters; ++i) {
      xmathMatrix at;
      const int room = i % kRooms;
      xmathTranslationMatrix(&at, 10.0f * float(room) + 0.5f + 0.09f * float(i / kRooms), 0.0f,
                             1.0f + 0.3f * float(i % 25));
      LEVEL_OBJECT* o = levelObjectCreate(&scene, &body->model, &at, 0, room, 0);
      if (o) characters.push_back(o);
    }
    pending::clear();
  }
};
Level& level() {
  static Level l;
  return l;
}

void BM_TripwireTests(benchmark::State& state) {
  Level& l = level();
  gFrameTime = 1.0f / 60.0f;
  for (auto _ : state) {
    for (LEVEL_OBJECT* o : l.characters) tripwireTestObject(o, roomGet(levelObjectRoom(o)));
    tripwireUpdateAll();
    pending::clear();
  }
}
void BM_AllPairs(benchmark::State& state) {
  Level& l = level();
  TRIPWIRE* pool = tripwirePool();
  for (auto _ : state) {
    int hits = 0;
    for (int w = 0; pool && w < TRIPWIRE_POOL_SIZE; ++w) {
      if (!(pool[w].flags & TRIPWIRE_USED)) continue;
      for (LEVEL_OBJECT* o : l.characters)
        hits += losTestSegmentAgainstObject(o, &pool[w].start, &pool[w].end, 0.0f, 0, 0, nullptr, 0.0f)->hit;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_TripwireTests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllPairs)->Unit(benchmark::kMicrosecond);
}  // namespace

RATIO_BENCH_MAIN({
  std::printf("tripwires: %d, characters: %d\n", tripwireCount(), int(level().characters.size()));
  reporter.printRatio("tripwire_tests_vs_all_pairs", "BM_TripwireTests", "BM_AllPairs");
})
