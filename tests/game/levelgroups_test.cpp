// Level groups through the game's own frame: missions of our writer whose rooms lie in group
// bundles of our writer, started by the game handler and run pass by pass at 1/60 s; the
// start's groups built at once, later requests streamed, activated, built and unloaded.
#include <gtest/gtest.h>

#include "psys/debris.h"
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/Stateai.h"
#include "ai/harek.h"
#include "collision/navi.h"
#include "collision/pathfind.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/platform/vyx/settings.h"
#include "core/main.h"
#include "core/inputxb.h"
#include "core/xbinput.h"
#include "core/useful.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/pcwin.h"
#include "demoset.h"
#include "frontend/frontend.h"
#include "frontend/savepoint.h"
#include "game/game.h"
#include "host/dinput8.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "groupbundle.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/loadpart.h"
#include "level/RUNPARSE.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "render/all.h"
#include "render/appresource.h"
#include "render/model.h"
#include "render/world.h"
#include "sound/music.h"
#include "sound/sndbank.h"
#include "psys/effects.h"
#include "psys/glass.h"
#include "support/clock.h"
#include "support/level_start.h"
#include "support/memory_bundles.h"
#include "level/aineeds.h"
#include "support/mission_files.h"
#include "core/pending.h"
#include "support/mission_fixture.h"
#include "support/still_pictures.h"
#include "../../fuzz/memory_xpr.h"

using test_support::MemoryBundles;
using toollib::MissionWriter;
using toollib::ScriptAsm;

namespace {
std::string& logText() {
  static std::string text;
  return text;
}
void observe(const char* text) { logText() += text; }

// The demo mission's character models, read as bundles once the level's start has found them on
// disc in the folder's "data".
void writeDemoCharacters(const test_support::MissionFolder& folder) {
  for (const toollib::DemoBundle& b : toollib::demoMissionCharacterBundles()) {
    MemoryBundles::files[b.path] = b.bytes;
    std::string name = b.path.substr(b.path.find('\\') + 1);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::ofstream out(folder.dir() / "data" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.bytes.data()), std::streamsize(b.bytes.size()));
  }
}

class LevelGroups : public testing::Test {
 private:
  uint8_t savedInfoDialogs_ = 1;

 protected:
  test_support::TestClock clock{1000, 0};
  uint64_t now = 1000;

  void SetUp() override {
    mainResetHandlers();
    pc_reset_window_state();
    gFrameStart = 0;
    gameInstallHooks();
    worldInit();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    savedInfoDialogs_ = test_support::prepareLevelStart();
    logText().clear();
    d3d_log_set_observer(observe);
  }
  void TearDown() override {
    gCheatDisableMissionCountdown = 0;
    gInfoDialogs = savedInfoDialogs_;
    if (started) gameLevelShutdown(1);
    mainResetHandlers();
    for (int i = 0; i < 4; ++i) worldReapDestroyed();
    for (uint32_t b = LEVEL_GROUP_FIRST_BIN; b <= LEVEL_GROUP_LAST_BIN; ++b) allUnloadBin(b);
    d3d_log_set_observer(nullptr);
    MemoryBundles::uninstall();
    xpr_set_io(nullptr);
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("RavvikVendrok", nullptr);
    std::remove(file().c_str());
    gMissionFileName[0] = 0;
  }
  static const std::string& file() {
    static const std::string name = "levelgroups_" + std::to_string(getpid()) + ".dsm";
    return name;
  }
  static std::string stem(int k) { return "lg" + std::to_string(k); }
  static std::string bundlePath(int k) { return "data\\" + stem(k) + ".all"; }
  // Group k's bundle: room k, 10 wide from x = 10k, with doorways towards its neighbours.
  static void addBundle(int k, int rooms, bool doors = true, int textures = 1) {
    toollib::GroupBundleSpec spec;
    spec.rooms.push_back(toollib::walledRoom(stem(k), 10.0f * float(k), doors && k > 0, doors && k + 1 < rooms));
    for (int t = 0; t < textures; ++t) spec.textures.push_back({64, 64, uint32_t(k * 10 + t + 1)});
    MemoryBundles::files[bundlePath(k)] = toollib::groupBundleBytes(spec);
  }
  // The tiny mission in room 0 of group 0, with `groups` - 1 further groups of one room each.
  static MissionWriter mission(int groups, bool doors = true) {
    MissionWriter m = toollib::tinyMission(0, stem(0));
    // The marker that ends the mission stands far away: these levels run on.
    m.objects[1].position[0] = 1000;
    for (int k = 1; k < groups; ++k) m.addRoom(stem(k), m.addGroup(stem(k)));
    for (int k = 0; k < groups; ++k) addBundle(k, groups, doors);
    return m;
  }
  // The game handler enters the level, whose start runs the mission.
  void start(const MissionWriter& m) { start(m.file()); }
  void start(const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(file().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::snprintf(gMissionFileName, sizeof gMissionFileName, "%s", file().c_str());
    mainPushHandler(&gGameHandler);
    started = true;
    ASSERT_NE(gPlayerLevelObject, nullptr) << (gMissionRefusal ? gMissionRefusal : "");
  }
  void pass() {
    now += 17;
    test_support::TestClock::setMs(now);
    gFrameTime = 1.0f / 60.0f;
    mainRunPass();
  }
  // Passes until the room stands (at most n); answers the passes it took, -1 when it never did.
  int passUntilBuilt(int room, int n = 300) {
    for (int i = 0; i < n; ++i) {
      if (roomGet(room)) return i;
      pass();
    }
    return roomGet(room) ? n : -1;
  }
  static LEVEL_GROUP* group(int k) {
    return reinterpret_cast<LEVEL_GROUP*>(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_LEVELGROUP, k)));
  }
  static uint8_t groupByte(int k, uint32_t at) {
    return missionU8(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_LEVELGROUP, k)) + at);
  }
  static uint32_t triggerFlags(int t) {
    return missionU32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, t)) + 16);
  }
  static size_t occurrences(const std::string& what) {
    size_t n = 0;
    for (size_t at = logText().find(what); at != std::string::npos; at = logText().find(what, at + 1)) ++n;
    return n;
  }
  bool started = false;
};
}  // namespace

TEST_F(LevelGroups, TheStartBuildsTheFirstGroupAndFiresItsTriggerBeforeItReturns) {
  start(mission(1));
  ROOM* room = roomGet(0);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->levelGroup, group(0));
  EXPECT_NE(room->missionRoom, nullptr);
  ASSERT_NE(room->data, nullptr) << "the room model's world data came with its bundle";
  EXPECT_NE(room->data->navi, nullptr);
  EXPECT_EQ(room->portalCount, 0);
  EXPECT_TRUE(triggerFlags(0) & 0x8) << "Level Group Fully Loaded";
  EXPECT_EQ(groupByte(0, 8), 1) << "loaded";
  EXPECT_EQ(groupByte(0, 10), LEVEL_GROUP_FIRST_BIN);
  LEVEL_GROUP_SLOT* slot = Mission_FindGroupSlot(group(0));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->bin, LEVEL_GROUP_FIRST_BIN);
  EXPECT_EQ(gLevelGroupRequest, nullptr);
  EXPECT_EQ(Mission_IsLevelGroupStreaming(), 0u);
  EXPECT_EQ(occurrences("Stream Start Frame"), 0u) << "the start's loads are read at once";
  EXPECT_NE(gPlayerLevelObject->floor, nullptr) << "the player stands on the streamed room's mesh";
}

TEST_F(LevelGroups, RequestsOfOneFrameStreamInTurnAndAFourthQueuedOneIsRefused) {
  start(mission(6));
  pass();
  for (int k = 1; k <= 5; ++k) Mission_LoadLevelGroup(group(k), nullptr);
  EXPECT_EQ(occurrences("Too many stacked LoadLevelGroups!"), 1u);
  EXPECT_EQ(gLevelGroupQueued, 3) << "one current, three waiting";
  EXPECT_EQ(gLevelGroupBusy, 1u);
  EXPECT_EQ(Mission_IsLevelGroupStreaming(), 1u);
  std::vector<int> builtAt(5, -1);
  for (int frame = 0; frame < 200; ++frame) {
    pass();
    for (int k = 1; k <= 4; ++k)
      if (builtAt[size_t(k)] < 0 && roomGet(k)) builtAt[size_t(k)] = frame;
  }
  for (int k = 1; k <= 4; ++k) {
    ASSERT_GE(builtAt[size_t(k)], 0) << k;
    if (k > 1) {
      EXPECT_GT(builtAt[size_t(k)], builtAt[size_t(k - 1)]) << "in the order asked";
    }
    EXPECT_EQ(groupByte(k, 10), LEVEL_GROUP_FIRST_BIN + k) << "bins in turn";
  }
  EXPECT_EQ(roomGet(5), nullptr);
  EXPECT_EQ(groupByte(5, 8), 0) << "the refused request left its group unloaded";
  EXPECT_EQ(gLevelGroupBusy, 0u);
  EXPECT_EQ(Mission_IsLevelGroupStreaming(), 0u);
  EXPECT_EQ(occurrences("Stream Start Frame: "), 4u);
  EXPECT_EQ(occurrences("Stream End Frame: "), 4u);
  // Each room is linked to its neighbours and its mesh stitched across the doorway.
  ROOM* a = roomGet(1);
  ROOM* b = roomGet(2);
  ASSERT_TRUE(a && b);
  bool linked = false;
  for (int i = 0; i < a->linkedCount; ++i) linked |= a->linked[i] == 2;
  EXPECT_TRUE(linked);
}

TEST_F(LevelGroups, AnUnloadThenALoadWaitsForTheBinsReleaseThreeUpdatesLater) {
  start(mission(3));
  Mission_LoadLevelGroup(group(1), nullptr);
  ASSERT_GE(passUntilBuilt(1), 0);
  ASSERT_GE(passUntilBuilt(1), 0);
  Mission_UnloadLevelGroup(group(1));
  Mission_LoadLevelGroup(group(2), nullptr);
  EXPECT_EQ(roomGet(1), nullptr) << "the rooms leave at once";
  EXPECT_EQ(groupByte(1, 8), 0);
  EXPECT_EQ(gLevelGroupPendingUnloads, 1);
  int released = -1, built = -1;
  for (int frame = 0; frame < 100 && built < 0; ++frame) {
    pass();
    if (released < 0 && gLevelGroupPendingUnloads == 0) released = frame;
    if (roomGet(2)) built = frame;
    if (released < 0) {
      EXPECT_EQ(gLevelGroupLoadState, 0) << "the load waits in its first state";
    }
  }
  ASSERT_GE(released, 2) << "the release comes three world updates after the unload";
  ASSERT_GE(built, released);
  EXPECT_EQ(Mission_FindGroupSlot(group(1)), nullptr);
  EXPECT_EQ(groupByte(2, 10), LEVEL_GROUP_FIRST_BIN + 2);
}

// The mission's sound bank is missing from this data: every group load asks for it again, and
// the failed tries keep no bank count, so streaming goes on for as long as the level runs.
TEST_F(LevelGroups, AMissionWithoutItsSoundBankStreamsAGroupInAndOutForAsLongAsItRuns) {
  start(mission(2));
  const int32_t banks = gSndBanksLoaded;
  for (int round = 0; round < 2 * MAX_SNDBANKS; ++round) {
    Mission_LoadLevelGroup(group(1), nullptr);
    ASSERT_GE(passUntilBuilt(1), 0) << round;
    Mission_UnloadLevelGroup(group(1));
    for (int i = 0; i < 5; ++i) pass();
    ASSERT_EQ(roomGet(1), nullptr) << round;
  }
  EXPECT_EQ(gLevelSoundBank, -1);
  EXPECT_EQ(gSndBanksLoaded, banks);
}

TEST_F(LevelGroups, BinsRunTwoToNineThenTwoAgainSkippingThoseInUse) {
  start(mission(9, false));
  auto load = [&](int k) {
    Mission_LoadLevelGroup(group(k), nullptr);
    ASSERT_GE(passUntilBuilt(k), 0) << k;
  };
  auto unload = [&](int k) {
    Mission_UnloadLevelGroup(group(k));
    for (int i = 0; i < 5; ++i) pass();
  };
  for (int k = 1; k <= 5; ++k) load(k);  // bins 3..7: six groups stand
  Mission_LoadLevelGroup(group(6), nullptr);
  for (int i = 0; i < 10; ++i) pass();
  EXPECT_EQ(occurrences("Too many active level groups"), 1u);
  EXPECT_EQ(groupByte(6, 8), 0) << "a seventh group is refused";
  unload(1);
  unload(2);
  load(6);
  load(7);
  EXPECT_EQ(groupByte(6, 10), 8);
  EXPECT_EQ(groupByte(7, 10), 9);
  unload(3);
  load(8);
  EXPECT_EQ(groupByte(8, 10), 3) << "after 9 comes 2, which group 0 holds, then 3";
}

TEST_F(LevelGroups, AGroupAskedForAgainIsNotBuiltTwiceAndStillReportsItsLoad) {
  start(mission(2));
  Mission_LoadLevelGroup(group(1), nullptr);
  ASSERT_GE(passUntilBuilt(1), 0);
  ROOM* before = roomGet(1);
  const uint32_t reads = uint32_t(MemoryBundles::reads);
  Mission_LoadLevelGroup(group(1), nullptr);
  for (int i = 0; i < 10; ++i) pass();
  EXPECT_EQ(roomGet(1), before);
  EXPECT_EQ(uint32_t(MemoryBundles::reads), reads) << "no file is read for a loaded group";
  EXPECT_EQ(occurrences("built twice"), 0u);
  EXPECT_EQ(occurrences("already created"), 0u);
  EXPECT_EQ(gLevelGroupRequest, nullptr);
}

TEST_F(LevelGroups, MissingAndDamagedBundlesAreRefusedAndTheLevelGoesOn) {
  start(mission(4));
  MemoryBundles::missing.insert(bundlePath(1));
  std::vector<uint8_t>& damaged = MemoryBundles::files[bundlePath(2)];
  damaged.resize(damaged.size() / 2);  // truncated
  std::vector<uint8_t>& unknown = MemoryBundles::files[bundlePath(3)];
  unknown[0] = 'Q';  // the first chunk's tag is one the loader does not know
  for (int k = 1; k <= 3; ++k) Mission_LoadLevelGroup(group(k), nullptr);
  for (int i = 0; i < 40; ++i) pass();
  EXPECT_EQ(occurrences("Mission_LoadLevelGroup: File not found\n"), 1u);
  EXPECT_EQ(occurrences("Level group bundle refused: "), 2u);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(groupByte(k, 8), 0) << k << " stays unloaded";
    EXPECT_EQ(roomGet(k), nullptr) << k;
    EXPECT_EQ(Mission_FindGroupSlot(group(k)), nullptr) << k;
  }
  EXPECT_EQ(gLevelGroupRequest, nullptr);
  EXPECT_NE(roomGet(0), nullptr);
  // The level goes on: the group loads once its bundle is there.
  MemoryBundles::missing.clear();
  Mission_LoadLevelGroup(group(1), nullptr);
  EXPECT_GE(passUntilBuilt(1), 0);
  EXPECT_NE(Mission_FindGroupSlot(group(1)), nullptr);
}

TEST_F(LevelGroups, AFifthSceneryModelIsSkipped) {
  start(mission(1));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Mission_AddGroupScenery(group(0), stem(0).c_str()), i);
  EXPECT_EQ(Mission_AddGroupScenery(group(0), stem(0).c_str()), -1);
  EXPECT_EQ(occurrences("Too much scenery in one level group"), 1u);
  EXPECT_EQ(Mission_FindGroupSlot(group(0))->sceneryCount, 4);
}

TEST_F(LevelGroups, MusicPlayingWhenAStreamStartsPlaysAgainAfterItButNotSpeech) {
  struct Case {
    int32_t track;
    uint32_t gameFlags;
    bool resumed;
  } cases[] = {{5, 0, true}, {87, 0, false}, {88, 0, false}, {5, 0x4, false}};
  int k = 1;
  start(mission(5, false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    musicPlayTrack(c.track, 1);
    pass();  // the music update starts it
    ASSERT_TRUE(musicPlaying());
    // An ending mission: the end's three seconds run while the group loads.
    if (c.gameFlags & GAME_FLAG_MISSION_END) Mission_End(1);
    gGameFlags = c.gameFlags;
    Mission_LoadLevelGroup(group(k), nullptr);
    logText().clear();
    for (int frames = 0; frames < 100 && !roomGet(k); ++frames) {
      pass();
      gGameFlags = c.gameFlags;
    }
    ASSERT_NE(roomGet(k), nullptr);
    ASSERT_EQ(occurrences("Stream Start Frame"), 1u);
    // A track the load did not keep for later leaves the load's note that it kept none.
    const bool stopped = occurrences("track_after_load") == 0;
    const bool speech = c.track == 87 || c.track == 88;
    EXPECT_EQ(stopped, !speech) << "the music waits for the load, speech goes on";
    if (c.resumed) {
      EXPECT_TRUE(musicStartPending() || musicPlaying());
      EXPECT_EQ(gMusicTrack, c.track);
      EXPECT_TRUE(musicLooping());
    } else if (!speech) {
      EXPECT_FALSE(musicStartPending()) << "a mission that ends does not take its music up again";
    }
    EXPECT_EQ(gMusicDeferred.pending, 0);
    gGameFlags = 0;
    musicStop();
    ++k;
  }
}

TEST_F(LevelGroups, TheDemoMissionStreamsItsSecondRoomInAndAPathCrossesTheDoorway) {
  // The frames run without a render device: the rooms come undrawn.
  test_support::MissionFolder folder("demo_stream");
  writeDemoCharacters(folder);
  for (const toollib::DemoBundle& b : toollib::demoGroupBundles(false)) MemoryBundles::files[b.path] = b.bytes;
  gStartPoint = gMissionStartPoints[1];  // mission 1's, where the demo mission places the hero
  // The inspector's switch keeps the mission running when the hero reaches its marker.
  gCheatDisableMissionCountdown = 1;
  start(toollib::demoMission().bytes);
  MemoryBundles::threaded = true;  // the streamed bundles arrive from a reader thread, as from the disc
  // Room B's placed camera loads its model while the level runs, waiting on the reader thread
  // with the frame timer: the clock must move as it is read, or the wait never ends.
  test_support::TestClock::step = 1000;
  ASSERT_NE(roomGet(0), nullptr);
  EXPECT_EQ(roomGet(1), nullptr) << "the second room is not there while the level starts";
  const int took = passUntilBuilt(1, 600);
  ASSERT_GT(took, 4) << "streamed in while the level runs";
  EXPECT_EQ(occurrences("Stream Start Frame: "), 1u);
  EXPECT_EQ(occurrences("Stream End Frame: "), 1u);
  ROOM* a = roomGet(0);
  ROOM* b = roomGet(1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->levelGroup, group(0));
  EXPECT_EQ(b->levelGroup, group(1));
  ASSERT_EQ(a->portalCount, 1);
  EXPECT_EQ(a->portals[0]->rooms[0] == 1 || a->portals[0]->rooms[1] == 1, true) << "one doorway joins them";
  // Stitched across the doorway: a path from the first room into the second.
  PATH_RESULT result{};
  const xmathVector from{3, 0, 0}, to{17, 0, 1};
  gPathOwner = nullptr;
  pathfindFindPath(0, nullptr, &from, 1, nullptr, &to, &result, nullptr, 1);
  EXPECT_EQ(result.status, PATH_STATUS_BUILT);
  ASSERT_GT(result.count, 0);
  EXPECT_NEAR(result.points[result.count - 1].position.x, 17.0f, 1e-3f);
  pathfindFreePath(&result);
}

namespace {
const std::vector<uint8_t>& picturePack() {
  static const std::vector<uint8_t> pack = toollib::demoScreenPacks()[0].bytes;
  return pack;
}
int32_t activeTextureSets() {
  int32_t n = 0;
  for (const CXBPackedResource& r : gResources)
    if (r.registered && r.active && r.descriptor && r.descriptor->name.rfind("lgset", 0) == 0) ++n;
  return n;
}
}  // namespace

TEST_F(LevelGroups, AStreamedGroupsResourcesAreActivatedOneAFrameBeforeItsRoomsAreBuilt) {
  xpr_set_io(fuzz_support::memoryXprIo<picturePack>());
  const MissionWriter m = mission(2);
  toollib::GroupBundleSpec spec;
  spec.rooms.push_back(toollib::walledRoom(stem(1), 10, true, false));
  for (int i = 0; i < 3; ++i) spec.textureSets.push_back({"lgset" + std::to_string(i), "data\\lgset.xpr", 1});
  MemoryBundles::files[bundlePath(1)] = toollib::groupBundleBytes(spec);
  start(m);
  Mission_LoadLevelGroup(group(1), nullptr);
  std::vector<int32_t> active;
  for (int frame = 0; frame < 40 && !roomGet(1); ++frame) {
    pass();
    active.push_back(activeTextureSets());
  }
  ASSERT_NE(roomGet(1), nullptr);
  // Each frame adds at most one; all three stood before the rooms were built (the fix-up after
  // them lets go of the sets no model takes).
  int32_t before = 0, peak = 0, rises = 0;
  for (size_t i = 0; i + 1 < active.size(); ++i) {
    EXPECT_LE(active[i] - before, 1) << "one resource a frame";
    rises += active[i] > before;
    peak = std::max(peak, active[i]);
    before = active[i];
  }
  EXPECT_EQ(peak, 3);
  EXPECT_EQ(rises, 3);
}

TEST_F(LevelGroups, RoomsMeetingABoxAreFoundByTheirModelsCollisionBoxes) {
  const MissionWriter m = mission(2);
  // Room 1's model carries a collision definition spanning it; room 0's carries none.
  toollib::GroupBundleSpec spec;
  spec.rooms.push_back(toollib::walledRoom(stem(1), 10, true, false));
  spec.rooms[0].collision = toollib::boxVolumes({{{10, 0, -5}, {20, 4, 5}}});
  MemoryBundles::files[bundlePath(1)] = toollib::groupBundleBytes(spec);
  start(m);
  Mission_LoadLevelGroup(group(1), nullptr);
  ASSERT_GE(passUntilBuilt(1), 0);
  struct Case {
    float box[6];
    std::vector<int16_t> rooms;
  };
  const Case cases[] = {
      {{8, 1, -1, 12, 2, 1}, {1}},     // across the doorway: room 0 has no box to meet
      {{12, 1, -1, 13, 2, 1}, {1}},    // inside room 1
      {{20, 4, 5, 21, 5, 6}, {1}},     // touching its far corner
      {{2, 1, -1, 3, 2, 1}, {}},       // inside room 0 only
      {{12, 5, -1, 13, 6, 1}, {}},     // above room 1
  };
  for (const Case& c : cases) {
    int16_t out[4] = {-1, -1, -1, -1};
    const int32_t n = build_list_of_rooms_intersecting_bb(nullptr, c.box, out, 4);
    EXPECT_EQ(std::vector<int16_t>(out, out + std::max(n, 0)), c.rooms) << "box from x " << c.box[0];
  }
  // Moved by a matrix: the box's corners are placed first.
  xmathMatrix moved;
  xmathIdentityMatrix(&moved);
  moved.m[12] = 10;
  const float local[6] = {2, 1, -1, 3, 2, 1};
  int16_t out[4];
  ASSERT_EQ(build_list_of_rooms_intersecting_bb(&moved, local, out, 4), 1);
  EXPECT_EQ(out[0], 1);
}

// The program's own way into the demo mission: the loader names "data\levels\mission1.dsm" from
// the level list, takes mission 1 and its start point 29 from the file, and the game handler
// runs six hundred frames of it with the hero, reaching none of the stand-ins the mission
// start, the generic AI and the rooms have outgrown. Half a second in, the start point's script
// reaches start point 30 and its save point; CONTINUE with Yes goes on without a save.
TEST_F(LevelGroups, TheDemoMissionRunsSixHundredFramesFromTheFileTheLoaderNames) {
  // The frames run without a render device: the rooms come undrawn.
  for (const toollib::DemoBundle& b : toollib::demoGroupBundles(false)) MemoryBundles::files[b.path] = b.bytes;
  test_support::MissionFolder folder("demo_run");
  writeDemoCharacters(folder);
  const toollib::DemoBundle demo = toollib::demoMission();
  folder.write("mission1.dsm", demo.bytes);
  gStartPoint = 0;
  ASSERT_EQ(FE_LoadMission(0, 0), 1u);
  EXPECT_STREQ(gMissionFileName, demo.path.c_str());
  EXPECT_EQ(gStartPoint, 29);
  mainPushHandler(&gGameHandler);
  started = true;
  ASSERT_NE(gPlayerLevelObject, nullptr) << (gMissionRefusal ? gMissionRefusal : "");
  // The keyboard the save point is answered with, as the start-up sets it.
  PadInit(&gPad, 0, 0);
  inputDefaultButtonMap(&gPad);
  inputSetGameMode();
  gPadHeld = gPadPrev = 0;
  auto press = [&](int key) {
    dinput_test_push_key(key, true);
    pass();
    dinput_test_push_key(key, false);
    pass();
  };
  pending::clear();
  int endedAt = -1, savePointAt = -1, startPointAtSavePoint = -1;
  bool leftSavePoint = false;
  for (int f = 0; f < 600; ++f) {
    pass();
    if (endedAt < 0 && (gMission & 0xFFFFu) != 1) endedAt = f;
    if (savePointAt < 0 && mainCurrentHandler() == &gSavePointHandler) {
      savePointAt = f;
      startPointAtSavePoint = gStartPoint;
      for (int i = 0; i < 120 && savePointView().phase != 2; ++i) pass();
      ASSERT_EQ(savePointView().phase, 2);
      for (int i = 0; i < 3 && savePointView().menu != 0; ++i) press(kSdlScancodeRight);
      press(kSdlScancodeReturn);
      ASSERT_EQ(savePointView().state, SAVEPOINT_ASK_CONTINUE);
      if (savePointView().choice != 1) press(kSdlScancodeLeft);
      press(kSdlScancodeReturn);
      for (int i = 0; i < 120 && mainCurrentHandler() == &gSavePointHandler; ++i) pass();
      leftSavePoint = mainCurrentHandler() == &gGameHandler;
    }
  }
  ReleaseInputDevices();
  gPadHeld = gPadPrev = 0;
  // The save point stands over the level once, half a second (30 frames) in, at start point 30.
  EXPECT_GE(savePointAt, 25);
  EXPECT_LE(savePointAt, 40);
  EXPECT_EQ(startPointAtSavePoint, 30);
  EXPECT_TRUE(leftSavePoint);
  EXPECT_EQ(gStartPoint, 30);
  // The soldier's death ends the mission: standing still behind the locked door, the hero plays
  // on.
  EXPECT_EQ(endedAt, -1);
  EXPECT_EQ(gMission & 0xFFFFu, 1u);
  EXPECT_EQ(mainCurrentHandler(), &gGameHandler);
  EXPECT_NE(gPlayerLevelObject, nullptr);
  EXPECT_NE(roomGet(1), nullptr) << "the second room streamed in";
  const std::vector<std::string> calls = pending::calls();
  for (const char* retired : {"stateAiPathToSearchPoint", "stateAiFollowsFloor", "stateAiUpdateFallState",
                              "harekEyeHeight", "stateAiGenericReturnState", "Mission_GetModel", "naviBlockAround",
                              "controlStatePlayerStep", "controlStateFrameReset", "FE_LoadMission",
                              "Mission_RestoreSavedState"})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(retired)), 0) << retired;
}

// The start point's script blocks the triangles near the hero that scripts may block: those
// whose centres lie within the radius and 3 more of his placement, in his room.
TEST_F(LevelGroups, TheNavMeshBlockCommandBlocksTheBlockableTrianglesNearItsObject) {
  MissionWriter m = mission(1);
  toollib::GroupBundleSpec spec;
  spec.rooms.push_back(toollib::walledRoom(stem(0), 0, false, false));
  // Every other triangle may be blocked by a script.
  std::vector<toollib::NaviTriangleSpec>& triangles = spec.rooms[0].room.navi->triangles;
  for (size_t t = 0; t < triangles.size(); t += 2) triangles[t].flags |= NAVI_SCRIPT_BLOCKABLE;
  MemoryBundles::files[bundlePath(0)] = toollib::groupBundleBytes(spec);
  m.scripts[0].code = ScriptAsm().group(0).imm(0).cmd(60).character(0).immf(1.0f).cmd(221).ret().words;
  start(m);
  NAVI_MESH* mesh = naviRoomMesh(roomGet(0));
  ASSERT_NE(mesh, nullptr);
  const xmathVector at{gPlayerLevelObject->sceneObject->placement[gMatrixBuffer].m[12], 0,
                       gPlayerLevelObject->sceneObject->placement[gMatrixBuffer].m[14]};
  int32_t blocked = 0, near = 0;
  for (const NAVI_TRIANGLE& t : mesh->triangles) {
    const bool blockable = t.flags & NAVI_SCRIPT_BLOCKABLE;
    const bool close = xmathDistance(&t.centre, &at) < 4.0f;
    EXPECT_EQ((t.flags & NAVI_BLOCKED) != 0, blockable && close)
        << "triangle at " << t.centre.x << ", " << t.centre.z << (blockable ? " blockable" : "");
    blocked += (t.flags & NAVI_BLOCKED) != 0;
    near += close;
  }
  EXPECT_GT(blocked, 0);
  EXPECT_LT(blocked, near) << "those that may not be blocked stay open";
}

// A start point reached while the hero holds someone lets go of him: the held one is gone and
// the hero takes the player's default state.
TEST_F(LevelGroups, AStartPointReachedWhileTheHeroHoldsSomeoneEndsTheHold) {
  MissionWriter m = mission(1);
  m.types.push_back({"", 0, 50, 60.0f, 0, -1});
  m.characters.push_back({"guard", 1, m.addObject(4, 0, 0, 0), 0});
  const int32_t s = m.addScript(ScriptAsm().imm(0).cmd(101).ret());
  start(m);
  LEVEL_OBJECT* held = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, nullptr);
  ASSERT_NE(held, nullptr);
  pass();
  // He is in the hero's hold, as the grab leaves the two.
  held->grabLink = gPlayerLevelObject;
  gPlayerLevelObject->grabLink = held;
  ASSERT_NE(gPlayerLevelObject->ai->currentState, &gPlayerDefaultState);
  ASSERT_NE(scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0), nullptr);
  pass();
  EXPECT_EQ(gPlayerLevelObject->ai->currentState, &gPlayerDefaultState);
  EXPECT_EQ(gPlayerLevelObject->grabLink, nullptr);
  // The start point opened the save point over the frozen level; once it is left the level runs
  // on without him.
  ASSERT_EQ(mainCurrentHandler(), &gSavePointHandler);
  mainPopHandler();
  for (int i = 0; i < 4; ++i) pass();
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) EXPECT_NE(o, held) << "the held guard is gone";
}

// The demo room carries one pane of its own glass, which the glass code finds: it blocks a line
// through it, and a smash of the room's pane nearest its centre breaks it into pieces.
TEST_F(LevelGroups, TheDemoRoomHasABreakablePaneTheGlassCodeFinds) {
  test_support::MissionFolder folder("demo_pane");
  writeDemoCharacters(folder);
  for (const toollib::DemoBundle& b : toollib::demoGroupBundles(false)) MemoryBundles::files[b.path] = b.bytes;
  gStartPoint = gMissionStartPoints[1];
  gCheatDisableMissionCountdown = 1;
  start(toollib::demoMission().bytes);
  pass();
  ROOM* room = roomGet(0);
  ASSERT_TRUE(room && room->sceneObject);
  std::vector<GLASS_PANE*> panes;
  for (GLASS_PANE* p = room->sceneObject->glass; p; p = p->next) panes.push_back(p);
  ASSERT_EQ(panes.size(), 1u) << "one pane of the room model's glass";
  GLASS_PANE* pane = panes[0];
  EXPECT_EQ(pane->flags & GLASS_INTACT, GLASS_INTACT);
  const toollib::GlassDefSpec def = toollib::demoRoomPane();
  EXPECT_NEAR(pane->matrix.m[12], def.matrix[12], 1e-4f);
  EXPECT_NEAR(pane->matrix.m[13], def.matrix[13], 1e-4f);
  EXPECT_NEAR(pane->matrix.m[14], def.matrix[14], 1e-4f);
  // A line through its middle meets it; one beside it does not.
  const xmathVector in{3, 0.7f, 3.5f}, out{3, 0.7f, 4.9f}, besideIn{6, 0.7f, 3.5f}, besideOut{6, 0.7f, 4.9f};
  xmathVector point, normal, local;
  GLASS_PANE* met = nullptr;
  ASSERT_TRUE(glassLineTest(room->sceneObject, &in, &out, &point, &normal, 0.0f, &met, &local, nullptr, 0));
  EXPECT_EQ(met, pane);
  EXPECT_NEAR(point.z, 4.5f, 1e-3f);
  EXPECT_FALSE(glassLineTest(room->sceneObject, &besideIn, &besideOut, &point, &normal, 0.0f, &met, &local, nullptr, 0));
  const xmathVector centre{3, 0.7f, 4.5f};
  glassSmashNearest(0, &centre, 1.0f, 0);
  for (int i = 0; i < 3; ++i) pass();
  int32_t intact = 0, pieces = 0;
  for (GLASS_PANE* p = room->sceneObject->glass; p; p = p->next) ++pieces, intact += (p->flags & GLASS_INTACT) ? 1 : 0;
  for (GLASS_SHARD* s = gGlassShardActive; s; s = s->next) ++pieces;
  EXPECT_EQ(intact, 0) << "smashed";
  EXPECT_GT(pieces, 1) << "into pieces";
}
