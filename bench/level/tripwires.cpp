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
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/tripwire.h"
#include "missionwriter.h"
#include "ownedmodel.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "naviwriter.h"
#include "roommodelwriter.h"
#include "../support/ratio.h"

namespace {
// Wires and characters are dealt to the rooms by index modulo kRooms, so each room gets 40 / 4 =
// 10 wires and up to 100 / 4 = 25 characters. The spacings used below keep those counts inside a
// room 10 wide.
constexpr int kRooms = 4, kWires = 40, kCharacters = 100;

// The global model list points into rooms, and the characters are created on body's model, so this
// object has to stay at one address for as long as the benchmarks run.
struct Level {
  SCENE scene;
  MODEL rooms[kRooms];
  std::unique_ptr<toollib::OwnedModel> body;
  std::vector<LEVEL_OBJECT*> characters;
  Level() {
    roomInit();
    levelObjectInitPool();
    // A row of rooms 10 x 10 and 5 high joined by openings, their floors and walls faces that
    // line of sight meets.
    std::vector<toollib::RoomModelSpec> grid;
    for (int i = 0; i < kRooms; ++i) {
      toollib::RoomModelSpec s;
      const float x0 = 10.0f * float(i), x1 = x0 + 10.0f;
      s.meshMin = {x0, 0, 0}, s.meshMax = {x1, 5, 10};
      // A wall between two rooms is described twice, once from each side, with the last argument
      // reversed: x = 10 is given with -1 by room 0 and with 1 by room 1. The outer ends get no
      // portal.
      if (i > 0) s.portals.push_back(toollib::portalWallX(x0, 3, 7, 0, 3, 1));
      if (i + 1 < kRooms) s.portals.push_back(toollib::portalWallX(x1, 3, 7, 0, 3, -1));
      toollib::NaviFloorPlan plan;
      plan.rows.assign(10, std::string(10, '.'));
      plan.x0 = x0;
      toollib::NaviMeshSpec mesh = toollib::naviFromFloorPlan(plan);
      // Splits a four-cornered face into two triangles that share the diagonal a-c, so the corners
      // must be given in order around the edge.
      auto quad = [&](xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
        mesh.faces.faces.push_back({a, b, c});
        mesh.faces.faces.push_back({a, c, d});
      };
      quad({x0, 0, 0}, {x1, 0, 0}, {x1, 0, 10}, {x0, 0, 10});
      quad({x0, 0, 10}, {x1, 0, 10}, {x1, 5, 10}, {x0, 5, 10});
      quad({x0, 0, 0}, {x0, 5, 0}, {x1, 5, 0}, {x1, 0, 0});
      // Only the two ends of the row, x = 0 and x = 40, are closed by a quad. None is added
      // between neighbouring rooms.
      if (i == 0) quad({0, 0, 0}, {0, 0, 10}, {0, 5, 10}, {0, 5, 0});
      if (i + 1 == kRooms) quad({x1, 0, 0}, {x1, 5, 0}, {x1, 5, 10}, {x1, 0, 10});
      s.navi = mesh;
      grid.push_back(s);
    }
    static const char* names[kRooms] = {"t0", "t1", "t2", "t3"};
    toollib::MissionWriter m;
    m.addGroup("bench");
    for (int i = 0; i < kRooms; ++i) {
      // The model is linked into the list and its data attached before roomCreate, which is handed
      // the name and not the model.
      rooms[i].name = names[i];
      rooms[i].next = gModelHead;
      gModelHead = &rooms[i];
      const std::vector<uint8_t> b = toollib::roomModelBytes(grid[size_t(i)]);
      roomModelAttach(&rooms[i], b.data(), b.size());
      roomCreate(&scene, names[i], 0, i);
      m.addRoom(names[i], 0);
    }
    // Ten wires a room, each across it from wall to wall, spread along it and in height.
    for (int w = 0; w < kWires; ++w) {
      // Wire 5, for example, falls in room 1 as the second of its row: x = 10 + 1 + 0.8 = 11.8 and
      // height 0.5 + 0.1 = 0.6.
      const int room = w % kRooms;
      const int o = m.addObject(10.0f * float(room) + 1.0f + 0.8f * float(w / kRooms), 0.5f + 0.1f * float(w / kRooms),
                                5.0f, room);
      m.addRecord12("wire", o);
    }
    const std::vector<uint8_t> file = m.file();
    const char* why = nullptr;
    // The owner keeps the mission alive; gMissionRoot and gRoomLevelData are plain pointers to the
    // same data.
    gMissionRootOwner = missionReadStream(file.data(), file.size(), &why);
    gMissionRoot = gMissionRootOwner.get();
    gRoomLevelData = gMissionRoot;
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;  // the group is loaded
    for (int w = 0; w < kWires; ++w)
      tripwireCreate(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_RECORD12, w)), 0.1f, 0.1f);
    const toollib::KindModelSpec k = toollib::consoleModel("benchbody");
    // One model serves all the characters, so its radius and collision shape are set once, before
    // the first object is created from it.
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
      // Steps of 4 through i % 25 repeat no value within 25 characters, so those of one room all
      // stand at different depths, from 1.0 to 8.2.
      const int room = i % kRooms;
      xmathTranslationMatrix(&at, 10.0f * float(room) + 0.5f + 0.09f * float(i / kRooms), 0.0f,
                             1.0f + 0.3f * float(i % 25));
      LEVEL_OBJECT* o = levelObjectCreate(&scene, &body->model, &at, 0, room, 0);
      // A failed creation is skipped, so the list may be shorter than kCharacters; the summary
      // prints its real size.
      if (o) characters.push_back(o);
    }
    pending::clear();
  }
};
// Built on first use and shared by both benchmarks, which call it ahead of their timed loops.
Level& level() {
  static Level l;
  return l;
}

void BM_TripwireTests(benchmark::State& state) {
  Level& l = level();
  gFrameTime = 1.0f / 60.0f;
  for (auto _ : state) {
    // One iteration is one frame: each character is tested with its own room, then the wires are
    // updated once. Clearing the pending work each time keeps it from piling up over the
    // iterations.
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
    // Unused slots are skipped, and rooms are ignored: with every wire and character created, that
    // is 40 x 100 = 4,000 traces an iteration.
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
