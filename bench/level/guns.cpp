// The sentry guns' and force fields' per-frame work with the hero out of every gun's range: 40
// raised sentries searching and 20 field updates (the four slots, five times) a frame, beside a
// plain loop of the same range tests.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "kindmodels.h"
#include "level/ffield.h"
#include "level/guns.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "ownedmodel.h"
#include "render/model.h"
#include "render/world.h"
#include "render/object.h"
#include "roommodelwriter.h"
#include "../support/ratio.h"

namespace {
// Volatile, so the compiler has to carry out the comparisons of the plain loop whose results end
// here.
volatile float gSink = 0;

// The scene both benchmarks share: two rooms, four fields, the hero and 40 sentries. Globals such
// as gModelHead and gMissionRoot point into its members, so it has to outlive every run, which the
// static in level() sees to.
struct Level {
  SCENE scene;
  MODEL rooms[2];
  std::unique_ptr<toollib::OwnedModel> sentry;
  std::vector<LEVEL_OBJECT*> guns;
  std::unique_ptr<MISSION_ROOT> mission;
  Level() {
    roomInit();
    const std::vector<toollib::RoomModelSpec> grid = toollib::roomGrid(2, 1);
    static const char* names[2] = {"g0", "g1"};
    for (int i = 0; i < 2; ++i) {
      rooms[i].name = names[i];
      // Linked into the global model list before roomCreate, which is given only the model's name.
      rooms[i].next = gModelHead;
      gModelHead = &rooms[i];
      const std::vector<uint8_t> b = toollib::roomModelBytes(grid[size_t(i)]);
      roomModelAttach(&rooms[i], b.data(), b.size());
      roomCreate(&scene, names[i], 0, i);
    }
    // The mission's four fields in room 0.
    toollib::MissionWriter m;
    m.addGroup("g");
    m.addRoom("g0", 0);
    m.addRoom("g1", 0);
    for (int i = 0; i < 4; ++i) {
      toollib::MissionWriter::RoomRecord r;
      r.room = 0;
      r.model = "frame";
      r.name = "ff" + std::to_string(i);
      // The fields stand at x = 2, 4, 6 and 8.
      r.position[0] = 2.0f + 2.0f * float(i);
      m.forceFields.push_back(r);
    }
    const std::vector<uint8_t> bytes = m.file();
    const char* why = nullptr;
    mission = missionReadStream(bytes.data(), bytes.size(), &why);
    // Only borrowed: the mission member keeps ownership.
    gMissionRoot = mission.get();
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;  // the group is loaded
    ffieldInit();
    const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
    // The room record's reference at byte 36 is resolved to the address of its field records; 4
    // must match the number written above.
    ffieldCreateFromMission(roomGet(0), missionAddress(gMissionRoot, missionPointer(gMissionRoot, room + 36)), 4);
    // The hero far beyond reach, and 40 raised sentries searching.
    sentry = std::make_unique<toollib::OwnedModel>(toollib::sentryGunModel("sentry").model);
    xmathMatrix at;
    xmathTranslationMatrix(&at, 15, 0, 5);
    gPlayerLevelObject = levelObjectCreate(&scene, nullptr, &at, 0, 1, 0);
    for (int i = 0; i < 40; ++i) {
      // The guns stand from x = 0.5 to 8.3 at z = 1. The nearest is 6.7 away from the hero in x
      // and 4 in z, about 7.8 in all, against a range of 1.
      xmathTranslationMatrix(&at, 0.5f + 0.2f * float(i), 0, 1);
      LEVEL_OBJECT* g = gunCreateSentryAt(&scene, &sentry->model, &at, 0);
      // A missing gun ends the program, since a time for fewer guns would not compare.
      if (!g) {
        std::printf("no sentry: %s\n", gDebugText);
        std::exit(1);
      }
      gunSentryOf(g)->state = SENTRY_SEARCHING;
      gunSentryOf(g)->range = gunSentryOf(g)->keepRange = 1.0f;
      guns.push_back(g);
    }
    gFrameTime = 1.0f / 60;
    levelObjectUpdateAll();
    pending::clear();
  }
};
Level& level() {
  static Level l;
  return l;
}

// Calls the gun and field updates directly instead of levelObjectUpdateAll, so the other
// per-object work of a frame stays out of the time.
void BM_GunsAndFields(benchmark::State& state) {
  Level& l = level();
  for (auto _ : state) {
    for (LEVEL_OBJECT* g : l.guns) gunSentryUpdate(g);
    for (int k = 0; k < 5; ++k) forceFieldUpdateAll();
    pending::clear();
  }
}
void BM_RangeLoop(benchmark::State& state) {
  Level& l = level();
  for (auto _ : state) {
    // The low bit of gMatrixBuffer picks one of the two placements; elements 12 to 14 are the
    // position.
    const xmathMatrix& h = gPlayerLevelObject->sceneObject->placement[gMatrixBuffer & 1];
    for (LEVEL_OBJECT* g : l.guns) {
      const xmathMatrix& p = g->sceneObject->placement[gMatrixBuffer & 1];
      const float dx = h.m[12] - p.m[12], dy = h.m[13] - p.m[13], dz = h.m[14] - p.m[14];
      gSink = gSink + (std::sqrt(dx * dx + dy * dy + dz * dz) <= gunSentryOf(g)->range ? 1.0f : 0.0f);
    }
    // Five rounds match the five forceFieldUpdateAll calls. used is tested first, so the state of
    // a free slot is not read.
    for (int k = 0; k < 5; ++k)
      for (const FFIELD_SLOT& f : gForceFields) gSink = gSink + (f.used && f.state->strength > 0 ? 1.0f : 0.0f);
  }
}
BENCHMARK(BM_GunsAndFields)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangeLoop)->Unit(benchmark::kMicrosecond);
}  // namespace

RATIO_BENCH_MAIN({ reporter.printRatio("guns_fields_vs_range_loop", "BM_GunsAndFields", "BM_RangeLoop"); })
