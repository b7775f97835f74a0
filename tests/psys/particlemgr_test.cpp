// The particle manager through the game's frames: creation and its refusals, the handle table,
// the pool's blocks and their deferral and recycling, soft and hard kills, looping systems, the
// scene clear, the queries and the statistics page.
#include <cmath>
#include <cstring>
#include <string>

#include "collision/room.h"
#include "core/gamestate.h"
#include "core/inspector.h"
#include "core/platform/vyx/plat.h"
#include "psys/effects.h"
#include "psys_live_fixture.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsense.h"
#include "support/fatal.h"

using namespace toollib;
using psys_test::plainDef;
using psys_test::PsysLive;

namespace {

// Two rooms of a table: room 0 seen by a camera this frame, room 1 not, room 0 linked to 2.
struct TwoRooms {
  ROOM rooms[3];
  SCENE_OBJECT objects[3];
  // These pointers lead into the struct's own arrays, so an instance has to stay where it was
  // built and outlive every use of gRoomTable during the test.
  ROOM* table[3];
  ROOM** keptTable;
  int16_t keptCount;
  // The initialisers save the global table and count before the body overwrites them. The
  // destructor puts them back even when a failed ASSERT leaves the test early.
  TwoRooms() : keptTable(gRoomTable), keptCount(gRoomCount) {
    for (int i = 0; i < 3; ++i) {
      rooms[i].id = int16_t(i);
      rooms[i].sceneObject = &objects[i];
      table[i] = &rooms[i];
    }
    objects[0].seenByCameras = 1;
    // The link runs one way: room 0 names room 2, and nothing here gives room 2 a link back. The
    // box test below depends on that.
    rooms[0].linkedCount = 1;
    rooms[0].linked[0] = 2;
    gRoomTable = table;
    gRoomCount = 3;
  }
  ~TwoRooms() {
    gRoomTable = keptTable;
    gRoomCount = keptCount;
  }
};

// The table has three rooms, so room 7 lies outside it and room 1 is inside but unseen. Both
// refuse the timed effect and accept the continuous one, while -1, no room, accepts either.
TEST_F(PsysLive, CreationInARoomNeedsTheRoomInViewUnlessTheDefinitionIsContinuous) {
  registerOne(emitter("timed", 10, 1, 30, false));
  registerOne(emitter("steady", 10, 1, 30, true));
  TwoRooms rooms;
  struct Case {
    const char* name;
    int32_t room;
    bool made;
  } cases[] = {
      {"timed", -1, true}, {"timed", 0, true},  {"timed", 1, false}, {"timed", 7, false},
      {"steady", 1, true}, {"steady", 7, true}, {"steady", -1, true},
  };
  for (const Case& c : cases) {
    const uint32_t h = at(c.name, {0, 0, 0}, 0, c.room);
    EXPECT_EQ(h != 0, c.made) << c.name << " in room " << c.room;
    if (h) {
      EXPECT_EQ(sys(h)->room, c.room);
    }
    // This runs for refused cases too, with handle 0, so each case starts without the system of
    // the one before.
    kill_particle_system(h, 0);
  }
}

TEST_F(PsysLive, RefusedCreationsNameTheirCause) {
  registerOne(emitter("puff", 10, 1, 30, false));
  const xmathVector p{1, 2, 3};
  // An unknown name comes from the data: logged, no system, and the game goes on.
  EXPECT_EQ(at("nothing such", p), 0u);
  EXPECT_STREQ(gDebugText, "create_particle_system - nothing such: Unknown particle system\n");
  EXPECT_FATAL(create_particle_system("puff", nullptr, nullptr, nullptr, -1, 1, nullptr, -1, 0),
               "create_particle_system - puff: No POS, MTX or LOBJ\n");
  // Both refusals above, the logged one and the fatal one, must leave the handle count at 0;
  // otherwise each failed creation would use up a slot for good.
  EXPECT_EQ(gParticleManager.handles->used, 0u) << "no refused creation holds a handle";
  // A matrix carrying an offset that is not given: the check, then a system at the matrix.
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  m.m[12] = 4;
  EXPECT_FATAL(create_particle_system("puff", nullptr, &m, nullptr, -1, 1, nullptr, -1, PSYS_OFFSET_ON_MATRIX),
               "create_particle_system - puff: No ref vector\n");
  // The names match in any case.
  const uint32_t h = at("PUFF", p);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(sys(h)->def->name, "puff");
  EXPECT_FLOAT_EQ(sys(h)->position().y, 2.0f);
}

// A handle has to identify one particular system and not just a slot. After the slot is reused,
// the old value must fail in the exists, kill and flags calls instead of reaching the new system.
TEST_F(PsysLive, HandlesRunOutAtTwoHundredFiftySixAndAReusedSlotLeavesTheOldHandleStale) {
  PsysDefDesc pair = emitter("pair", 10, 1, 30, true);
  pair.sibling = std::make_shared<PsysDefDesc>(emitter("pair_side", 10, 1, 30, true));
  registerOne(pair);
  std::vector<uint32_t> handles;
  // Each creation takes two handles, one for the system and one for its sibling, so 128 pairs fill
  // the table of 256 exactly and the next creation is fatal.
  for (int i = 0; i < 128; ++i) handles.push_back(at("pair", {0, 0, 0}));
  for (uint32_t h : handles) ASSERT_NE(h, 0u);
  EXPECT_EQ(gParticleManager.handles->used, 256u) << "each system and its sibling hold one";
  EXPECT_FATAL(at("pair", {0, 0, 0}), "Max Particle System Handles Exceeded\n");
  const uint32_t old = handles[5];
  EXPECT_EQ(kill_particle_system(old, 0), 1);
  EXPECT_EQ(gParticleManager.handles->used, 254u) << "the sibling's handle goes with it";
  // The kill brought the count from 256 to 254, which leaves room for exactly one more pair.
  const uint32_t fresh = at("pair", {0, 0, 0});
  ASSERT_NE(fresh, 0u);
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(particle_system_exists(old));
  EXPECT_EQ(kill_particle_system(old, 0), 0);
  EXPECT_EQ(get_particle_system_flags(old), 0u);
  EXPECT_TRUE(particle_system_exists(fresh));
  frames(2);
  EXPECT_EQ(poolTotal(), 128);
}

// The fire name has to match as a whole in either case, so "firedrops" is silent. Steam counts
// inside a longer name, as in "thick steam", but a name that is just "Steam" starts nothing.
TEST_F(PsysLive, FireAndSteamNamesStartTheirSounds) {
  sndscript_init();
  sndemit_init();
  registerOne(emitter("Firedrop", 10, 1, 30, false));
  registerOne(emitter("vent_STEAM_a", 10, 1, 30, false));
  registerOne(emitter("thick steam", 10, 1, 30, false));
  registerOne(emitter("Steam", 10, 1, 30, false));
  struct Case {
    const char* name;
    float x;
    int32_t sounds;
  } cases[] = {
      {"FIREDROP", 0, 1},  {"vent_STEAM_a", 0, 1}, {"thick steam", 0, 1},
      {"Steam", 0, 0},     {"firedrops", 0, 0},
  };
  for (const Case& c : cases) {
    // Sounds are counted as a difference from this value, and the emitters are freed after each
    // case, so one case cannot affect the next.
    const int32_t before = sndemit_in_use();
    // A fatal stop during creation is swallowed here so that the sound count below is still
    // checked.
    try {
      at(c.name, {c.x, 0, 0});
    } catch (const test_support::FatalError&) {
    }
    EXPECT_EQ(sndemit_in_use() - before, c.sounds) << c.name;
    sndsense_free_all();
    sndemit_free_all();
  }
  // The fire sound starts before the name is looked up.
  particlemgr_forget_defs();
  const int32_t before = sndemit_in_use();
  EXPECT_EQ(at("firedrop", {500, 0, 0}), 0u) << "no such definition";
  EXPECT_EQ(sndemit_in_use() - before, 1);
  sndsense_free_all();
  sndscript_free_all();
  sndemit_free_all();
  sndscript_shutdown();
  sndemit_shutdown();
}

// A pool block holds 32 particles (4096 in 128 blocks), so each burst fills one block. The first
// burst dies around tick 40 while the second, born at tick 30, lives until about 70, which leaves
// one block empty and one full.
TEST_F(PsysLive, AnEmptiedBlockIsFreeTwoUpdatesLaterAndTheSystemKeepsItsOthers) {
  // 32 particles at once, 32 more 30 ticks later; each lives 40 ticks.
  registerOne(emitter("waves", 30, 32, 40, true));
  const uint32_t h = at("waves", {0, 0, 0});
  frames();
  EXPECT_EQ(sys(h)->liveParticles, 32);
  EXPECT_EQ(blocks(sys(h)), 1);
  // The guard bounds the loop: if no block is ever deferred, the ASSERT after it fails instead of
  // the test hanging.
  int guard = 0;
  while (gParticleManager.deferredBlocks == 0 && guard++ < 200) frames();
  ASSERT_LT(guard, 200);
  EXPECT_GT(guard, 30) << "the first block empties when its particles' 40 ticks are up";
  // Taken while the emptied block is still deferred, so the free count must rise by exactly one
  // once the wait is over.
  const int32_t freeThen = gParticleManager.freeBlocks;
  EXPECT_EQ(blocks(sys(h)), 1) << "the later block stays";
  EXPECT_EQ(sys(h)->liveParticles, 32);
  EXPECT_EQ(gParticleManager.heldBlocks, 1);
  // It waits through the update that emptied it and the next one, then it is free.
  frames();
  EXPECT_EQ(gParticleManager.deferredBlocks, 0) << "free once the second update has passed";
  EXPECT_EQ(gParticleManager.freeBlocks, freeThen + 1);
  EXPECT_EQ(poolTotal(), 128);
}

// The soft pass comes first and ends with no particles in use, so the hard pass starts from an
// empty pool and can expect all 128 blocks back.
TEST_F(PsysLive, ASoftKillLetsTheParticlesLiveOutAndAHardKillRemovesThem) {
  registerOne(emitter("smoke", 5, 4, 60, true));
  for (int soft : {1, 0}) {
    const uint32_t h = at("smoke", {0, 0, 0});
    frames(20);
    const int32_t live = sys(h)->liveParticles;
    ASSERT_GT(live, 8);
    EXPECT_EQ(kill_particle_system(h, soft), 1);
    if (!soft) {
      EXPECT_FALSE(particle_system_exists(h));
      EXPECT_EQ(gParticleManager.particlesUsed, 0);
      EXPECT_EQ(gParticleManager.heldBlocks, 0);
      // The killed system's blocks are deferred first; these two updates let them reach the free
      // list.
      frames(2);
      EXPECT_EQ(gParticleManager.freeBlocks, 128);
      continue;
    }
    frames(1);
    ASSERT_TRUE(particle_system_exists(h));
    EXPECT_LE(sys(h)->liveParticles, live) << "no new particle after a soft kill";
    EXPECT_GT(sys(h)->liveParticles, 0) << "the particles live on";
    // Starts at 1 because one frame has already run since the kill. The youngest particles were
    // born shortly before it, so the end comes a little under or around 60 frames later.
    int n = 1;
    while (particle_system_exists(h) && n < 200) {
      frames();
      ++n;
    }
    EXPECT_FALSE(particle_system_exists(h));
    EXPECT_GE(n, 40) << "gone once its last particle has lived out its 60 ticks";
    EXPECT_LE(n, 64);
    EXPECT_EQ(gParticleManager.particlesUsed, 0);
  }
}

// A restart makes a new system, so a handle kept from the first run goes stale. The successor has
// to be found again by name and position.
TEST_F(PsysLive, AFinishedLoopingSystemStartsAgainUnderANewHandle) {
  registerOne(emitter("pulse", 10, 1, 5, false, 10));
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  // Elements 12, 13 and 14 hold the matrix's translation, which is where the system and its later
  // restarts must stand.
  m.m[12] = 3, m.m[13] = 1, m.m[14] = -2;
  const uint32_t first = create_particle_system("pulse", nullptr, &m, nullptr, -1, 1, nullptr, -1, PSYS_LOOPING);
  ASSERT_NE(first, 0u);
  int n = 0;
  while (particle_system_exists(first) && n++ < 100) frames();
  EXPECT_FALSE(particle_system_exists(first));
  const xmathVector origin{3, 1, -2};
  const uint32_t again = find_nearest_particle_system(&origin, "pulse", 0, nullptr);
  ASSERT_NE(again, 0u);
  EXPECT_NE(again, first);
  EXPECT_TRUE(get_particle_system_flags(again) & PSYS_LOOPING);
  EXPECT_FLOAT_EQ(sys(again)->position().x, 3.0f) << "it starts where the last one was";
  EXPECT_FLOAT_EQ(sys(again)->position().z, -2.0f);
  // Without the looping flag a finished system is simply gone.
  const uint32_t once = at("pulse", {0, 0, 0});
  n = 0;
  while (particle_system_exists(once) && n++ < 100) frames();
  // The looping system is still in the live list under the same name, so a count of 1 means the
  // system without the flag left no successor.
  int count = 0;
  for (ParticleSystem* s = gParticleManager.live; s; s = s->next) count += s->def->name == "pulse";
  EXPECT_EQ(count, 1);
}

// Seen from the origin, "fire" at distance 1 is nearer than any smoke, so the smoke cases also
// show that the name is matched before distance decides. From x = 30 the far smokeA is 10 away and
// the first one 20, so the answer changes.
TEST_F(PsysLive, TheNearestSearchMatchesNamesOrPrefixesInAnyCase) {
  for (const char* n : {"smokeA", "SMOKEb", "fire", "smoke"}) registerOne(emitter(n, 10, 1, 30, true));
  const uint32_t a = at("smokeA", {10, 0, 0});
  const uint32_t b = at("SMOKEb", {-2, 0, 0});
  const uint32_t f = at("fire", {1, 0, 0});
  const uint32_t plain = at("smoke", {5, 0, 0});
  const uint32_t far = at("smokeA", {40, 0, 0});
  const xmathVector o{0, 0, 0}, x30{30, 0, 0};
  struct Case {
    const char* name;
    int32_t prefix;
    const xmathVector* from;
    uint32_t found;
  } cases[] = {
      {"smoke", 1, &o, b},     {"SMOKE", 1, &o, b},   {"smokea", 0, &o, a}, {"smokea", 0, &x30, far},
      {"smoke", 0, &o, plain}, {"fir", 1, &o, f},     {"fir", 0, &o, 0},    {"water", 1, &o, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_nearest_particle_system(c.from, c.name, c.prefix, nullptr), c.found) << c.name << c.prefix;
}

TEST_F(PsysLive, AClearTakesItsScenesSystemsAndGivesEveryBlockBack) {
  registerOne(emitter("spray", 2, 20, 200, true));
  SCENE one{}, two{};
  const uint32_t a = at("spray", {0, 0, 0}, 0, -1, &one);
  const uint32_t b = at("spray", {0, 0, 0}, 0, -1, &two);
  frames(10);
  // Twenty particles every two ticks, each living 200, soon overflow a block of 32, so both
  // systems hold several blocks when the first scene is cleared.
  ASSERT_GT(gParticleManager.heldBlocks, 2);
  particlemgr_clear_scene(&one);
  EXPECT_FALSE(particle_system_exists(a));
  EXPECT_TRUE(particle_system_exists(b));
  EXPECT_EQ(gParticleManager.deferredBlocks, 0) << "a clear flushes the deferred blocks";
  particlemgr_set_recycling(true);
  frames(10);
  kill_particle_system(b, 0);
  // With recycling on, a killed system's blocks still go through the deferral, and after it they
  // land in the definition's cache instead of the free list.
  frames(3);
  EXPECT_GT(gParticleManager.cachedBlocks, 0) << "recycling keeps the blocks on the definition";
  // The last system is already dead, so the full free list afterwards shows that a clear with no
  // scene also empties the definitions' caches.
  particlemgr_clear_scene(nullptr);
  EXPECT_EQ(gParticleManager.freeBlocks, 128);
  EXPECT_EQ(gParticleManager.particlesUsed, 0);
}

// A definition belongs to the set number in gPsysLoadingSet at the time it is registered.
// Unloading drops those of set 4 and keeps those of set 0.
TEST_F(PsysLive, UnloadingTheMissionSetsHandsTheirCachedBlocksBack) {
  gPsysLoadingSet = 0;
  registerOne(emitter("common", 2, 20, 5, true));
  gPsysLoadingSet = 4;
  registerOne(emitter("mission", 2, 20, 5, true));
  particlemgr_set_recycling(true);
  const uint32_t c = at("common", {0, 0, 0});
  const uint32_t m = at("mission", {0, 0, 0});
  frames(10);
  kill_particle_system(c, 0);
  kill_particle_system(m, 0);
  frames(3);
  // Walks the definition's own chain of cached blocks, to have a per-definition count to set
  // against the manager's total.
  const int32_t commonCached = [] {
    int32_t n = 0;
    for (auto* b = static_cast<ParticleBlock*>(particlemgr_find_def("common")->blockCache); b; b = b->next) ++n;
    return n;
  }();
  ASSERT_GT(commonCached, 0);
  ASSERT_GT(gParticleManager.cachedBlocks, commonCached);
  // A mission system still running (in no scene, so no scene clear took it) goes with its set.
  const uint32_t stray = at("mission", {0, 0, 0});
  const uint32_t kept = at("common", {0, 0, 0});
  unload_particle_set_defs();
  EXPECT_FALSE(particle_system_exists(stray));
  EXPECT_TRUE(particle_system_exists(kept));
  kill_particle_system(kept, 0);
  // Without the flush, blocks of the systems just killed could still be deferred, and the cached
  // and free counts would not add up to 128.
  particlemgr_flush_deferred();
  EXPECT_EQ(particlemgr_find_def("mission"), nullptr);
  EXPECT_EQ(gParticleManager.cachedBlocks, commonCached) << "set 0 keeps its cache";
  EXPECT_EQ(gParticleManager.freeBlocks, 128 - commonCached);
  // The pool goes on: the common set takes its cached blocks again, the free list serves the rest.
  const uint32_t again = at("common", {0, 0, 0});
  frames(10);
  EXPECT_GT(sys(again)->liveParticles, 0);
  EXPECT_EQ(poolTotal(), 128);
}

// The hog fills a whole block each tick and its particles live 4000 ticks, so the pool of 128 runs
// dry well within the 400 frames allowed and nothing dies meanwhile.
TEST_F(PsysLive, RecyclingStealsACachedBlockWhenTheFreeListRunsDry) {
  registerOne(emitter("hog", 1, 32, 4000, true));
  registerOne(emitter("late", 1, 1, 30, true));
  particlemgr_set_recycling(true);
  const uint32_t hog = at("hog", {0, 0, 0});
  int n = 0;
  while (gParticleManager.freeBlocks > 0 && n++ < 400) frames();
  ASSERT_EQ(gParticleManager.freeBlocks, 0);
  kill_particle_system(hog, 0);
  frames(3);
  EXPECT_EQ(gParticleManager.cachedBlocks, 128);
  const uint32_t late = at("late", {0, 0, 0});
  frames();
  EXPECT_EQ(sys(late)->liveParticles, 1) << "a cached block of another definition, its slots free";
  EXPECT_EQ(gParticleManager.cachedBlocks, 127);
  particlemgr_toggle_recycling();
  EXPECT_FALSE(gParticleManager.recycling);
  EXPECT_EQ(gParticleManager.cachedBlocks, 0) << "turning recycling off empties every cache";
  // The 127 cached blocks return to the free list; the one missing from 128 is still held by the
  // running "late" system.
  EXPECT_EQ(gParticleManager.freeBlocks, 127);
}

TEST_F(PsysLive, BurningParticlesTouchABoxInLinkedRoomsOnly) {
  registerOne(emitter("flame", 5, 1, 600, true));
  registerOne(emitter("mist", 5, 1, 600, true));
  TwoRooms rooms;
  SCENE scene{};
  SCENE_OBJECT torch{};
  const xmathVector p{2, 1, 2};
  const uint32_t burning =
      create_particle_system("flame", &p, nullptr, nullptr, -1, 1, &scene, 0, PSYS_BURNING);
  at("mist", {-5, 1, -5}, 0, 0, &scene);
  ASSERT_NE(burning, 0u);
  frames(2);
  const xmathVector lo{1.9f, 0.9f, 1.9f}, hi{2.1f, 1.1f, 2.1f};
  const xmathVector lo2{-5.1f, 0.9f, -5.1f}, hi2{-4.9f, 1.1f, -4.9f};
  const xmathVector loFar{8, 0, 8}, hiFar{9, 2, 9};
  struct Case {
    const char* what;
    const xmathVector *lo, *hi;
    SCENE* scene;
    int32_t room;
    bool touches;
  } cases[] = {
      {"a box round the flame", &lo, &hi, &scene, 0, true},
      {"from a linked room", &lo, &hi, &scene, 2, true},
      {"from no room", &lo, &hi, &scene, -1, true},
      {"from a room not linked", &lo, &hi, &scene, 1, false},
      {"in another scene", &lo, &hi, nullptr, 0, false},
      {"a box round the mist, which does not burn", &lo2, &hi2, &scene, 0, false},
      {"a box away from both", &loFar, &hiFar, &scene, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(particles_touch_box(c.lo, c.hi, c.scene, c.room, nullptr), c.touches) << c.what;
  // Room 3 lies past the three rooms of the table, so a room counts as linked to itself without
  // any link entry.
  EXPECT_TRUE(particle_rooms_linked(3, 3));
  EXPECT_FALSE(particle_rooms_linked(2, 0)) << "links are read from the first room";
  (void)torch;
}

// The marker starts with flags 0x3 and ends with 0x8003: attaching adds the bit 0x8000 and leaves
// the bits already set alone.
TEST_F(PsysLive, AttachingMarksThePlacedRecord) {
  registerOne(emitter("vent", 5, 1, 60, true));
  PLACED_PSYS_MARKER marker{0x3, 0};
  const uint32_t h = at("vent", {0, 0, 0});
  attach_particle_system(&marker, h);
  EXPECT_EQ(marker.flags, 0x8003u);
  EXPECT_EQ(marker.handle, h);
}

// The statistics page's rows, as the manager queues them after its update.
std::vector<std::string> gRows;
// File-level storage, because the hook's lambda captures nothing and can reach only names outside
// the test body.
std::vector<int32_t> gRowY;

TEST_F(PsysLive, TheStatisticsPageShowsThePoolRowByRow) {
  const INSPECTOR_DRAW_HOOKS kept = inspectorDrawHooks();
  INSPECTOR_DRAW_HOOKS hooks = kept;
  hooks.debugText = [](const char* text, int32_t, int32_t y16) {
    gRows.push_back(text);
    gRowY.push_back(y16);
  };
  inspectorSetDrawHooks(hooks);
  // Forty particles need two blocks, 64 slots with 24 empty, hence 37.5% wasted and 126 blocks
  // free. Of 4096 particles 4056 remain, which is 99.02%.
  registerOne(emitter("ember", 600, 40, 6000, true));
  const uint32_t h = at("ember", {0, 0, 0});
  frames();
  gRows.clear();
  gRowY.clear();
  gShowParticleStats = 1;
  ++gTotalFrameCount;
  frames();
  gShowParticleStats = 0;
  // The hooks go back before the first ASSERT, since a failed one returns at once and would leave
  // the test's hook installed for later tests.
  inspectorSetDrawHooks(kept);
  ASSERT_GE(gRows.size(), 10u);
  ASSERT_EQ(sys(h)->liveParticles, 40);
  EXPECT_EQ(gRows[0], "Particles Used:  40  99.02%Free        Max Particles:4096");
  EXPECT_EQ(gRows[1], "Handles Free: 255     Max Blocks: 128");
  EXPECT_EQ(gRows[2], "Defrd Blocks:   0   37.5% Wasted");
  EXPECT_EQ(gRows[3], "RECYCLING OFF");
  EXPECT_EQ(gRows[4], "BLOCKS FREE:       126");
  EXPECT_EQ(gRows[5], "BLOCKS IN PSYSDEFS:0");
  EXPECT_EQ(gRows[6], "BLOCKS IN PSYSTEMS:2");
  EXPECT_EQ(gRows[7], "BLOCKS DEFERRED:   0");
  EXPECT_EQ(gRows[8], "BLOCKS TOTAL:      128");
  EXPECT_EQ(gRowY[0], 8 * 16);
  // Lines are 8 x 16 units apart. The fourth row stands on the fifth line, so one line is left
  // blank above it.
  EXPECT_EQ(gRowY[3], 5 * 8 * 16);
  char system[64];
  std::snprintf(system, sizeof system, "%10s%u %d %s", "ember", unsigned(h), 2, "*");
  EXPECT_EQ(gRows.back(), system);
  EXPECT_FALSE(get_particle_system_flags(h) & PSYS_UPDATED_THIS_FRAME) << "listing clears the mark";
}

TEST_F(PsysLive, TheControlStatesFormStartsTheEffectTurnedToTheHeading) {
  registerOne(emitter("dust", 5, 1, 60, false, 10, 0.1f));
  const xmathVector p{1, 0, 2};
  create_particle_system("dust", &p, 1.5707963f);
  // This form is called without taking a handle, so the system is read from the head of the live
  // list, where the newest one stands.
  ParticleSystem* s = gParticleManager.live;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->def->name, "dust");
  EXPECT_FLOAT_EQ(s->position().x, 1.0f);
  EXPECT_FLOAT_EQ(s->position().z, 2.0f);
  // Emission runs along the heading, level; the emitter's local z is the world's up.
  const xmathVector ahead{0, 1, 0}, side{0, 0, 1};
  // Maps two unit points from the emitter's local space into the world; taking the system's
  // position away leaves the emitter's direction.
  const xmathVector q = psysEmitterPoint(&s->emitter, &ahead), r = psysEmitterPoint(&s->emitter, &side);
  EXPECT_NEAR(q.y - s->position().y, 0.0f, 1e-5f);
  EXPECT_NEAR(std::hypot(q.x - 1, q.z - 2), 1.0f, 1e-5f);
  EXPECT_NEAR(r.y - s->position().y, 1.0f, 1e-5f);
  // Turned a quarter further, the emission direction turns with it.
  create_particle_system("dust", &p, 3.1415926f);
  const xmathVector q2 = psysEmitterPoint(&gParticleManager.live->emitter, &ahead);
  // A dot product of 0 between the two level directions means a right angle, as the headings are a
  // quarter turn apart.
  EXPECT_NEAR((q.x - 1) * (q2.x - 1) + (q.z - 2) * (q2.z - 2), 0.0f, 1e-5f);
}

}  // namespace
