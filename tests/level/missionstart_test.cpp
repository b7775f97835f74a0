// The mission start: start points, the group request that creates the player, trigger 8, a
// proximity trigger that completes the mission; damaged missions refused; the commands of the
// mission flow; names and heads.
#include <gtest/gtest.h>

#include "bosses/misc_ai.h"
#include "ai/weapons.h"
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "collision/room_fixture.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "frontend/frontend.h"
#include "frontend/hud.h"
#include "frontend/savegame.h"
#include "sound/music.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/mission.h"
#include "level/missionneeds.h"
#include "level/loadpart.h"
#include "level/missiondata.h"
#include "level/security.h"
#include "level/tasks.h"
#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "heromodel.h"
#include "render/scene_fixture.h"
#include "collision/navi.h"
#include "missionwriter.h"
#include "support/calls.h"
#include "support/memory_bundles.h"
#include "support/mission_files.h"
#include "support/mission_fixture.h"
#include "support/clock.h"

using toollib::MissionWriter;
using toollib::ScriptAsm;

namespace {
class MissionStart : public room_test::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // A start point's command pushes the save point's screen once the mission has run: no
    // screen of an earlier test stays on the handler stack.
    mainResetHandlers();
    buildCorridor(1);
    // The groups' bundles are empty streams: the rooms stand already.
    test_support::MemoryBundles::install(false, true);
    gFrameTime = 1.0f / 60;
    gGameFlags = 0;
    gMission = 1;
    gStartPoint = 0;
    gMissionRestartFlag = 0;
  }
  void TearDown() override {
    mainResetHandlers();
    // The end screen a completed mission pushed paused the world; it went with the handlers.
    gGamePaused = 0;
    // The groups' bins go as the mission's unload lets them go: a slot left in use would have
    // the next test's start release its bin (the first group's bin is the shared models' 2).
    Mission_UnloadAllGroupBins();
    test_support::MemoryBundles::uninstall();
    test_support::unloadMission();
    RoomTest::TearDown();
    std::remove(kFile);
  }
  void write(const MissionWriter& m) {
    const std::vector<uint8_t> bytes = m.file();
    FILE* f = std::fopen(kFile, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The tiny mission with a guard of a type without a model at (4, 0, 0), loaded with its room's
  // group; answers the guard's record (null when the mission is refused).
  void* loadTinyMissionWithGuard() {
    MissionWriter m = toollib::tinyMission(0, "room0");
    m.types.push_back({"", 0, 50, 60.0f, 0, -1});
    m.characters.push_back({"guard", 1, m.addObject(4, 0, 0, 0), 0});
    if (!test_support::loadMission(m)) return nullptr;
    gMissionScene = &scene;
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;  // the room's group is loaded
    return test_support::missionRecordAddress(MT_CHARACTER, 1);
  }
  uint32_t triggerFlags(int32_t t) {
    return missionU32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, t)) + 16);
  }
  // A name of this process's own: ctest runs each test in a process of its own, all in one folder.
  static const std::string& fileName() {
    static const std::string name = "start_test_" + std::to_string(getpid()) + ".dsm";
    return name;
  }
  const char* kFile = fileName().c_str();
};
}  // namespace

// Follows the whole chain. The start-up script registers start point 0, whose script asks for
// group 0; that makes the player and fires trigger 0. The frames stepped afterwards let trigger 1
// see the player near the marker, and the mission completes.
TEST_F(MissionStart, TheTinyMissionStartsAndItsProximityTriggerCompletesIt) {
  MissionWriter m = toollib::tinyMission(0, "room0");
  write(m);
  ASSERT_EQ(Mission_Start(&scene, kFile, 1), 1) << (gMissionRefusal ? gMissionRefusal : "");
  // The 0 is the index of the start point's script in the mission, so the entry must have been
  // filled in by the start.
  EXPECT_EQ(gStartPoints[0].script, 0) << "the start-up script registered the start point";
  ASSERT_NE(gPlayerLevelObject, nullptr) << "the group request created the player";
  EXPECT_EQ(gPlayerLevelObject->missionObject, test_support::missionRecordAddress(MT_OBJECT, 0));
  EXPECT_EQ(Mission_IsRoomLoaded(0), 1);
  EXPECT_TRUE(triggerFlags(0) & 0x8) << "level group fully loaded";
  EXPECT_EQ(missionU32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_OBJECTIVE, 0)) + 16), 1u);
  // The start runs the mission's frame 0 itself, so the count already stands at 1 before the test
  // steps any frame.
  EXPECT_EQ(gMissionFrameCount, 1u);
  pending::clear();
  // Trigger 1 is not expected in the first step; 40 steps at the fixture's 1/60 s are two thirds
  // of a second, in which the trigger, its script and the ending must all have run.
  for (int frame = 0; frame < 40; ++frame) executorStepAll(&gScriptExecutor);
  EXPECT_TRUE(triggerFlags(1) & 0x8) << "the player stands within 3 of the marker";
  EXPECT_TRUE(gGameFlags & GAME_FLAG_MISSION_END) << "the mission ends";
  EXPECT_EQ(Mission_EndResult(), 1);
  EXPECT_EQ(gStartPoint, gMissionStartPoints[2]) << "the next mission's first start point";
  // The low 16 bits hold the mission's number; the costume sits higher up, from bit 18, and is
  // masked off here.
  EXPECT_EQ(gMission & 0xFFFF, 2u);
}

// The mission's particle placements are made at the start; a name no definition has is logged.
TEST_F(MissionStart, ParticlePlacementsAreMadeAndUnknownNamesLogged) {
  MissionWriter m = toollib::tinyMission(0, "room0");
  m.particles.push_back({"nosuchsystem", 0, {1, 0, 1}, 1.0f});
  write(m);
  // The message is written while the start runs, so the capture has to be open before the call.
  // The start still answers 1: an unknown particle name does not refuse the mission.
  testing::internal::CaptureStderr();
  ASSERT_EQ(Mission_Start(&scene, kFile, 1), 1) << (gMissionRefusal ? gMissionRefusal : "");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Mission file references unknown psystem nosuchsystem"), std::string::npos) << err;
}

// The last argument of Mission_Start chooses between a full load (1) and a restart on the data
// already in memory (0). The test spoils what a restart has to renew and keeps the root's address
// to show that the data was not loaded again.
TEST_F(MissionStart, ARestartKeepsTheDataAndClearsItsRunTimeBits) {
  MissionWriter m = toollib::tinyMission(0, "room0");
  m.routes.push_back({{{{1, 0, 1}, 0}, {{3, 0, 1}, 0}}});
  write(m);
  ASSERT_EQ(Mission_Start(&scene, kFile, 1), 1);
  MISSION_ROOT* first = gMissionRoot;
  // The triangle a route's first point found stays only until the rooms are built again.
  void* route = test_support::missionRecordAddress(MT_ROUTE, 0);
  // The test compares just the triangle's address, so an empty one on the stack will do.
  NAVI_TRIANGLE triangle{};
  NAVI_TRIANGLE* under = &triangle;
  Mission_SetRouteFirstTriangle(route, under);
  EXPECT_EQ(Mission_RouteFirstTriangle(route), under);
  // Three addresses that are no route's start: four bytes into a route, a record of another type,
  // and null. Setting a triangle on them must do nothing, and asking for one must answer null.
  for (void* notARoute : {static_cast<void*>(static_cast<uint8_t*>(route) + 4), test_support::missionRecordAddress(MT_OBJECT, 0),
                          static_cast<void*>(nullptr)}) {
    Mission_SetRouteFirstTriangle(notARoute, under);
    EXPECT_EQ(Mission_RouteFirstTriangle(notARoute), nullptr);
  }
  std::remove(kFile);  // a restart reads no file
  // With the old objects destroyed and both player pointers cleared, the player found after the
  // restart must be one that the restart made.
  levelObjectDestroyAll();
  gPlayerLevelObject = nullptr;
  gPlayerSceneObject = nullptr;
  ASSERT_EQ(Mission_Start(&scene, kFile, 0), 1) << (gMissionRefusal ? gMissionRefusal : "");
  EXPECT_EQ(gMissionRoot, first);
  EXPECT_TRUE(triggerFlags(0) & 0x8) << "armed again and fired again by the start's group request";
  EXPECT_NE(gPlayerLevelObject, nullptr);
  EXPECT_EQ(Mission_RouteFirstTriangle(route), nullptr);
}

TEST_F(MissionStart, DamagedMissionsAreRefusedAndTheGameGoesBack) {
  struct Case {
    const char* label;
    MissionWriter mission;
    const char* message;
  };
  std::vector<Case> cases;
  {
    MissionWriter noScript = toollib::tinyMission(0, "room0");
    // Script 1 is the start-up script. With its flags at 0 it does not run at the start, so start
    // point 0 stays unregistered and no script makes the player.
    noScript.scripts[1].flags = 0;  // nothing registers the start point
    cases.push_back({"no start point", noScript, "Player NOT Created"});
  }
  {
    MissionWriter noRoom = toollib::tinyMission(0, "room0");
    // Here the start point is registered as usual, but the player's object names no room, and the
    // start ends with the same message.
    noRoom.objects[0].room = -1;
    cases.push_back({"player without a room", noRoom, "Player NOT Created"});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    write(c.mission);
    // Cleared for each case, so that bit 0x2 found afterwards comes from this refusal and not from
    // the case before.
    gGameFlags = 0;
    gPlayerLevelObject = nullptr;
    gPlayerSceneObject = nullptr;
    EXPECT_EQ(Mission_Start(&scene, kFile, 1), 0);
    ASSERT_NE(gMissionRefusal, nullptr);
    EXPECT_NE(std::string(gMissionRefusal).find(c.message), std::string::npos) << gMissionRefusal;
    EXPECT_TRUE(gGameFlags & 0x2) << "the leave-level request";
    // A refused start leaves no mission behind; the clean-up below is for what was made before the
    // refusal.
    EXPECT_EQ(gMissionRoot, nullptr);
    levelObjectDestroyAll();
    test_support::unloadMission();
  }
  gGameFlags = 0;
  // No test writes this name, so the load itself fails, before any script can run, and the message
  // is a different one.
  EXPECT_EQ(Mission_Start(&scene, "missing.dsm", 1), 0);
  EXPECT_STREQ(gMissionRefusal, "Level Load error");
}

TEST_F(MissionStart, ACharacterMadeTwiceIsRefused) {
  void* guard = loadTinyMissionWithGuard();
  ASSERT_NE(guard, nullptr);
  // The third argument is 0 for an ordinary character and 1 for the player; the fourth is a model
  // to wear, null here.
  LEVEL_OBJECT* o = Mission_CreateCharacter(&scene, guard, 0, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->health, 250.0f) << "combat level 0";
  EXPECT_EQ(o->objClass, 0);
  // The first object still exists, so the second call answers null and leaves its reason in
  // gDebugText.
  EXPECT_EQ(Mission_CreateCharacter(&scene, guard, 0, nullptr), nullptr);
  EXPECT_NE(std::string(gDebugText).find("guard already created"), std::string::npos) << gDebugText;
}

// Each script pushes its operands in order, then issues one command that must refuse them. The
// refusal is looked for as text in gDebugText, since the command has no result the test could
// read.
TEST_F(MissionStart, TheFlowCommandsRefuseBadData) {
  struct Case {
    const char* label;
    ScriptAsm code;
    const char* message;
  };
  std::vector<Case> cases;
  // 85 and -1 lie on the two sides of the range of start points; both must be caught before they
  // are used as an index.
  cases.push_back({"start point 85", ScriptAsm().imm(85).character(0).script(0).cmd(27).ret(), "SavePoint maximum exceeded"});
  cases.push_back({"start point -1", ScriptAsm().imm(uint32_t(-1)).character(0).script(0).cmd(27).ret(),
                   "SavePoint maximum exceeded"});
  cases.push_back({"animation", ScriptAsm().imm(0).imm(0).imm(0).imm(0).cmd(54).ret(),
                   "CS_play_main_animation no longer supported"});
  // The collectibles are kept as bits of one 32-bit word, so 31 is the last number that fits and
  // 32 the first that does not. The next test takes 31 and finds 0x80000000.
  cases.push_back({"collectible 32", ScriptAsm().imm(32).cmd(279).ret(), "out of range"});
  // Two different refusals: -1 selects no character at all, while 0 selects the hero's record, for
  // which no object exists because the mission was loaded without being started.
  cases.push_back({"no character", ScriptAsm().character(-1).cmd(215).ret(), "Character NOT SELECTED"});
  cases.push_back({"not created", ScriptAsm().character(0).cmd(215).ret(), "Character hero NOT CREATED: snap cam"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    MissionWriter m = toollib::tinyMission(0, "room0");
    int32_t s = m.addScript(c.code);
    ASSERT_TRUE(test_support::loadMission(m));
    ASSERT_NE(scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
    // One step is enough for the script to run to its end, so a refused command must not leave it
    // waiting.
    EXPECT_EQ(gScriptExecutor.running, 0) << "the script ended";
    EXPECT_NE(std::string(gDebugText).find(c.message), std::string::npos) << gDebugText;
    test_support::unloadMission();
  }
}

TEST_F(MissionStart, MissionFlowCommands) {
  // Cleared first because the checks compare whole values: the collectible case expects exactly
  // one bit and a count of 1.
  gCollectibleBits = 0;
  gCollectibleCount = 0;
  gMarkedRoom = -1;
  struct Case {
    const char* label;
    ScriptAsm code;
    // Lambdas without captures convert to this plain function pointer, so a check can look only at
    // globals.
    bool (*check)();
  } cases[] = {
      {"collectible", ScriptAsm().imm(31).cmd(279).ret(), [] { return gCollectibleBits == 0x80000000u && gCollectibleCount == 1; }},
      {"mark room", ScriptAsm().room(0).imm(1).imm(0).imm(0).cmd(61).ret(), [] { return gMarkedRoom == 0 && gMarkedRoomFlag == 1; }},
      {"disarm", ScriptAsm().trigger(1).cmd(291).ret(),
       [] { return (missionU32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, 1)) + 16) & 9) == 8; }},
      {"start point", ScriptAsm().imm(17).cmd(101).ret(), [] { return gStartPoint == 17; }},
      {"world flag", ScriptAsm().imm(1).cmd(143).ret(), [] { return (gWorldFlags & (1u << 30)) != 0; }},
      {"mission failed", ScriptAsm().imm(0).cmd(64).ret(), [] { return (gGameFlags & 0x8u) != 0; }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    MissionWriter mm = toollib::tinyMission(0, "room0");
    int32_t s = mm.addScript(c.code);
    ASSERT_TRUE(test_support::loadMission(mm));
    scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0);
    executorStepAll(&gScriptExecutor);
    // The check has to come before the unload, since the disarm case reads the trigger's flags
    // through gMissionRoot. There, masking with 9 and expecting 8 means that bit 0x1 is clear and
    // bit 0x8 is set.
    EXPECT_TRUE(c.check());
    test_support::unloadMission();
  }
  // The last cases leave the mission-failed bit and a world flag set, and these globals outlive
  // the test.
  gGameFlags = 0;
  gWorldFlags = 0;
}

// Takes the name from the mission number and the costume packed together in gMission. The same
// mission can give different names, as mission 4 does for costumes 0 and 1.
TEST(MissionNames, HeroModelByMissionAndCostume) {
  struct Case {
    uint32_t mission;
    int32_t costume;
    const char* name;
  } cases[] = {
      {1, 0, "68_harek"},
      {4, 0, "void_harek"},
      {4, 1, "blue_and_gold_costume_vharek"},
      {2, 3, "ingamehomepose_tovprell_harek2"},
      {8, 6, "ingamehomepose_casual_harek8"},
      {5, 7, "harek"},
      {3, -1, "harek3"},
  };
  const uint32_t saved = gMission;
  for (const Case& c : cases) {
    // The costume goes into the eight bits from bit 18: mission 2 with costume 3 gives 0xC0002.
    // The cast to uint8_t keeps -1 to those bits, 0xFF << 18 = 0x3FC0000; widened directly, its
    // sign would fill the higher bits too.
    gMission = c.mission | (uint32_t(uint8_t(int8_t(c.costume))) << 18);
    EXPECT_STREQ(Mission_GetHeroModelName(nullptr), c.name) << c.mission << " " << c.costume;
  }
  // This is a plain TEST without the fixture, so no SetUp puts the mission number back for it.
  gMission = saved;
}

// The variant 0xFFFF gives a head for number 1 but none for number 3, and number 2 has no variant
// 2. A combination without a file answers null.
TEST(MissionNames, HeadModelsByNumberAndVariant) {
  EXPECT_STREQ(Mission_HeadModelFile(1, 0xFFFF), "void_guard_homepose_fullhelmet.mdl");
  EXPECT_STREQ(Mission_HeadModelFile(1, 5), "vshead_halfmask_03.mdl");
  EXPECT_STREQ(Mission_HeadModelFile(4, 6), "intsoldier_head_06.mdl");
  EXPECT_STREQ(Mission_HeadModelFile(7, 0), "60s_internal_soldier_default_head.mdl");
  EXPECT_EQ(Mission_HeadModelFile(2, 2), nullptr);
  EXPECT_EQ(Mission_HeadModelFile(3, 0xFFFF), nullptr);
  // This one has a file name but no such model is loaded, so the answer is null and the name
  // appears in gDebugText.
  EXPECT_EQ(Mission_GetHeadModel(2, 0, 4), nullptr);
  EXPECT_NE(std::string(gDebugText).find("Missing head model: sci_malehead_older.mdl"), std::string::npos);
}

// Numbers 0 and 96 have sounds, while -1 and 97 lie outside. Number 30 is a gap inside the range,
// so callers must expect null there as well.
TEST(MissionSounds, TheScriptSoundTable) {
  EXPECT_EQ(scriptSound(30), nullptr);
  EXPECT_EQ(scriptSound(97), nullptr);
  EXPECT_EQ(scriptSound(-1), nullptr);
  EXPECT_NE(scriptSound(0), nullptr);
  EXPECT_NE(scriptSound(96), nullptr);
}


// Health is 250 times the combat level plus one, with the level held to 3 at most: level 2 gives
// 750, and level 7 counts as 3 and gives 1000. Object flag 0x1000 keeps the type's attachments
// off, which leaves the attachment value at 0.
TEST_F(MissionStart, CharactersTakeHealthFromTheirCombatLevelAndTheirTypesAttachments) {
  struct Case {
    const char* label;
    int32_t combatLevel;
    uint32_t objectFlags;
    float health;
    uint16_t value;
  } cases[] = {
      {"level 0", 0, 0, 250.0f, 0x55},
      {"level 2", 2, 0, 750.0f, 0x55},
      {"level 7 counts as 3", 7, 0, 1000.0f, 0x55},
      {"attachments suppressed", 1, 0x1000, 500.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MissionWriter m = toollib::tinyMission(0, "room0");
    m.types.push_back({"", 0, 50, 60.0f, 0, -1});
    // One list per type, in the order of the types: none for the hero's type 0, one entry for the
    // guard's type 1.
    m.typeAttachments = {{}, {0x1234, -1, 0x55}};
    m.characters.push_back({"guard", 1, m.addObject(4, 0, 0, 0, c.objectFlags), 0});
    ASSERT_TRUE(test_support::loadMission(m));
    gMissionScene = &scene;
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
    void* guard = test_support::missionRecordAddress(MT_CHARACTER, 1);
    // The character's record holds a reference to its type at byte 4, and the combat level is at
    // byte 172 of the type. It is patched after the load and before the creation, which reads it.
    const int64_t type = missionPointer(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_CHARACTER, 1)) + 4);
    missionPut32(gMissionRoot, uint32_t(type) + 172, uint32_t(c.combatLevel));
    pending::clear();
    LEVEL_OBJECT* o = Mission_CreateCharacter(&scene, guard, 0, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->maxHealth, c.health);
    EXPECT_EQ(o->health, c.health);
    ASSERT_NE(o->ai, nullptr);
    EXPECT_EQ(o->ai->alertLevel, 1);
    // The entries' records name no weapon model: the guard is given none to carry.
    EXPECT_EQ(o->ai->carriedWeapon, nullptr);
    EXPECT_EQ(o->ai->attachmentValue, c.value) << "the last attachment's value";
    levelObjectDestroyAll();
    test_support::unloadMission();
  }
}

// Only boxes whose triggers watch characters in general are to be registered as cube targets: type
// 35 (entering) and 36 (leaving) count, type 26 (the player) does not, and a box without triggers
// is left out.
TEST_F(MissionStart, BoxesWithCharacterTriggersAreRegisteredAndTheStartResetsItsModules) {
  MissionWriter m = toollib::tinyMission(0, "room0");
  for (int i = 0; i < 4; ++i) {
    MissionWriter::Box b;
    b.subject = m.addObject(20.0f + float(i), 0, 0, 0);
    m.boxes.push_back(b);
  }
  // Box 0: characters entering; box 1: the player only; box 2: characters leaving; box 3: none.
  m.triggers.push_back({toollib::MissionRef{MT_OBJECT, m.boxes[0].subject}, -1, 35, {}, 0, 0, -1});
  m.triggers.push_back({toollib::MissionRef{MT_OBJECT, m.boxes[1].subject}, -1, 26, {}, 0, 0, -1});
  m.triggers.push_back({toollib::MissionRef{MT_OBJECT, m.boxes[2].subject}, -1, 36, {}, 0, 0, -1});
  // A second trigger on box 2, of the other counting type. The box must still be registered once,
  // which makes the count 2 and not 3.
  m.triggers.push_back({toollib::MissionRef{MT_OBJECT, m.boxes[2].subject}, -1, 35, {}, 0, 0, -1});
  write(m);
  // These three start from values the start does not give them, so that the checks at the end (1,
  // -1 and 0) show that they were really reset.
  gTargetSelectEnabled = 0;
  gSuppSpottedMusic.restoreTrack = 7;
  gSuppSpottedMusic.playing = 1;
  ASSERT_EQ(Mission_Start(&scene, kFile, 1), 1) << (gMissionRefusal ? gMissionRefusal : "");
  ASSERT_EQ(gCubeTargetCount, 2) << "boxes 0 and 2, box 2 once though it has both types";
  EXPECT_EQ(gCubeTargets[0].box, test_support::missionRecordAddress(MT_BBOX, 0));
  EXPECT_EQ(gCubeTargets[1].box, test_support::missionRecordAddress(MT_BBOX, 2));
  // The weapon types are filled: built-in values, and no damage without weapon records.
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_MP5K].speed, 60.0f);
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_MP5K].damage, 0.0f);
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_DEBRIS].damage, 30.0f);
  ASSERT_NE(gPlayerLevelObject, nullptr);
  EXPECT_FLOAT_EQ(gPlayerLevelObject->health, gPlayerLevelObject->maxHealth) << "the hero starts alive";
  EXPECT_EQ(gPlayerLevelObject->flags & 0x1000448u, 0u);
  EXPECT_EQ(gTargetSelectEnabled, 1);
  EXPECT_EQ(gSuppSpottedMusic.restoreTrack, -1);
  EXPECT_EQ(gSuppSpottedMusic.playing, 0);
}

TEST_F(MissionStart, TheTimerAndTheHelmetDependOnTheMissionAndTheStartPoint) {
  // The clock's fields after the start: high, middle, low, its duration in ticks and whether it
  // runs. Missions 2, 3, 4 and 7 elsewhere leave the clock as it was (here 1, 2, 3 for 1 s).
  struct Clock {
    int32_t high, middle, low, duration;
    uint32_t running;
  };
  // Durations are in ticks of 1/60 s: the 1 s given to hudStartTimer below is 60, the 300 of the
  // timed starts is 5 s, and the 180 of a reset clock is 3 s.
  constexpr Clock kUntouched{1, 2, 3, 60, 1};
  struct Case {
    uint32_t mission;
    int32_t startPoint;
    Clock clock;
    bool helmet;
  } cases[] = {
      {2, 55, {40, 20, 0, 300, 1}, false}, {3, 0, {26, 13, 0, 300, 1}, false},
      {4, 16, {18, 8, 0, 300, 1}, false},  {7, 67, {5, 48, 0, 300, 1}, false},
      {2, 0, kUntouched, false},           {7, 3, kUntouched, false},
      {5, 0, {0, 2, 0, 180, 0}, false},    {1, 0, {0, 2, 0, 180, 0}, true},  // a reset keeps the middle field
      {1, 37, {0, 2, 0, 180, 0}, true},    {1, 38, {0, 2, 0, 180, 0}, false},
      {1 | (2u << 18), 0, {0, 2, 0, 180, 0}, false},  // a costume: no helmet
  };
  // The hero's model with the helmet's mounts and the piece models, listed as loaded ones (kept
  // past the test: the scene's objects wearing them go with the fixture).
  static std::vector<std::unique_ptr<scene_test::OwnedModel>> pieces;
  // The vector is static, so a repeated run in one process would still hold the models of the run
  // before.
  pieces.clear();
  std::vector<toollib::ModelSpec> specs = toollib::helmetModelSpecs();
  specs.push_back(toollib::heroModelSpec("harek.mdl"));
  for (const toollib::ModelSpec& spec : specs) {
    // Held by unique_ptr because the model list keeps raw pointers: the vector may move its
    // elements as it grows, but the models stay where they are.
    pieces.push_back(std::make_unique<scene_test::OwnedModel>(spec));
    MODEL* m = &pieces.back()->model;
    // Linked in at the head of the list of loaded models by hand, so that the start can find them
    // by name.
    m->next = gModelHead;
    if (gModelHead) gModelHead->prev = m;
    gModelHead = m;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mission) + " at " + std::to_string(c.startPoint));
    // Without this, a helmet put on in one case could still be there when the next case expects
    // none.
    tasksReset();
    // The start point is given twice, to the mission that registers it and to gStartPoint below;
    // the two must agree or no player is made.
    toollib::MissionWriter tiny = toollib::tinyMission(c.startPoint, "room0");
    tiny.types[0].model = "harek.mdl";
    write(tiny);
    gMission = c.mission;
    gStartPoint = int8_t(c.startPoint);
    gGameFlags = 0;
    // A running clock with recognisable values: a start that leaves it alone keeps 1, 2, 3, while
    // a reset one shows 0, 2, 0 and is stopped.
    hudStartTimer(1, 2, 3, 1.0f);
    gHud.clockElapsed = 7;
    pending::clear();
    ASSERT_EQ(Mission_Start(&scene, kFile, 1), 1) << (gMissionRefusal ? gMissionRefusal : "");
    const auto calls = pending::calls();
    EXPECT_EQ(gHud.clockHigh, c.clock.high);
    EXPECT_EQ(gHud.clockMiddle, c.clock.middle);
    EXPECT_EQ(gHud.clockLow, c.clock.low);
    EXPECT_EQ(gHud.clockDuration, c.clock.duration);
    EXPECT_EQ(gHudClockRunning, c.clock.running);
    // A duration of 60 marks the cases where the clock is untouched, and there the elapsed 7 must
    // survive too. The other cases set it back to 0.
    EXPECT_EQ(gHud.clockElapsed, c.clock.duration == 60 ? 7 : 0);
    // The alarm display's values of the start.
    EXPECT_FLOAT_EQ(gHudAlarmDisplay.displayTime, 30.0f);
    EXPECT_EQ(gHudAlarmPulse, 0xFFFFFFu);
    EXPECT_EQ(gHudAlarmFactor, 255u);
    (void)calls;
    // The helmet counts as present only when the piece has an object and is worn. Mission 1 gives
    // it up to start point 37 but not at 38, nor with a costume.
    EXPECT_EQ(taskHelmetPiece(0).object != nullptr && taskHelmetPiece(0).worn, c.helmet);
    levelObjectDestroyAll();
    test_support::unloadMission();
    gPlayerLevelObject = nullptr;
    gPlayerSceneObject = nullptr;
  }
  tasksReset();
  // The models live on in the static vector, but they must leave the list, or later tests in the
  // same process would find them by name. A model without a predecessor is the head, so the head
  // moves on instead.
  for (auto& piece : pieces) {
    MODEL* m = &piece->model;
    if (m->prev) m->prev->next = m->next;
    else gModelHead = m->next;
    if (m->next) m->next->prev = m->prev;
  }
  gMission = 1;
}

// The start looks for the player right after the first step of the start point's script. Even a
// wait of 0.0 s gives up that step, so this mission is refused although nothing in its data is
// missing.
TEST_F(MissionStart, TheStartPointsScriptMustMakeThePlayerInItsFirstStep) {
  MissionWriter late = toollib::tinyMission(0, "room0");
  // The start point's script waits a frame before it loads the player's group: the later steps
  // would make him, but the start point's own check comes first.
  late.scripts[0].code = ScriptAsm().immf(0.0f).cmd(8).group(0).imm(0).cmd(60).ret().words;
  write(late);
  EXPECT_EQ(Mission_Start(&scene, kFile, 1), 0);
  ASSERT_NE(gMissionRefusal, nullptr);
  EXPECT_STREQ(gMissionRefusal, "Player NOT Created");
}

TEST_F(MissionStart, ASoldierAskingForTheSpecialStartTakesTheFirstStateOfType10) {
  // Its first state is what the special start has to choose. Both pointers are checked here
  // because the cases below compare against them.
  const CONTROL_STATE_DEF* special = controlStateDefFor(10);
  ASSERT_NE(special, nullptr);
  ASSERT_NE(special->defaultState, nullptr);
  struct Case {
    const char* label;
    int16_t typeIndex;
    uint32_t objectFlags;
    bool special;
  } cases[] = {
      {"soldier with bit 8", 0, 0x100, true},
      {"soldier without it", 0, 0, false},
      {"not a soldier", 9, 0x100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MissionWriter m = toollib::tinyMission(0, "room0");
    // The last field is the type's number, the same one controlStateDefFor takes: 0 for the
    // soldier and 9 for the other.
    m.types.push_back({"", 0, 50, 60.0f, 0, c.typeIndex});
    m.characters.push_back({"guard", 1, m.addObject(4, 0, 0, 0, c.objectFlags), 0});
    ASSERT_TRUE(test_support::loadMission(m));
    gMissionScene = &scene;
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
    LEVEL_OBJECT* o = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 1), 0, nullptr);
    ASSERT_NE(o, nullptr);
    // Its own definition: one whose first state is not type 10's.
    const CONTROL_STATE_DEF* own = controlStateDefFor(c.typeIndex);
    ASSERT_NE(own, nullptr);
    // If the two first states were the same, the comparison at the end could not tell which one
    // had been taken.
    ASSERT_NE(own->defaultState, special->defaultState);
    // The character first gets its own definition. Mission_SetCharacterStartState then replaces
    // its first state only when type 0 and object flag 0x100 come together; either alone changes
    // nothing.
    controlStateInit(o, own);
    Mission_SetCharacterStartState(o);
    EXPECT_EQ(o->ai->currentState, c.special ? special->defaultState : own->defaultState);
    levelObjectDestroyAll();
    test_support::unloadMission();
  }
}

TEST_F(MissionStart, ThePlayerOnHisModelTakesTheHerosStates) {
  scene_test::OwnedModel heroModel(toollib::heroModelSpec());
  // The animations are added before the character is created, so the model is complete when the
  // hero takes it.
  for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) heroModel.add(a);
  MissionWriter m = toollib::tinyMission(0, "room0");
  ASSERT_TRUE(test_support::loadMission(m));
  gMissionScene = &scene;
  gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;  // the room's group is loaded
  void* heroRecord = test_support::missionRecordAddress(MT_CHARACTER, 0);
  // Made as the player (1) and with a model passed in, unlike the guards. The object must then
  // also become gPlayerLevelObject and take the hero's state definition.
  LEVEL_OBJECT* hero = Mission_CreateCharacter(&scene, heroRecord, 1, &heroModel.model);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero, gPlayerLevelObject);
  ASSERT_NE(hero->ai, nullptr);
  EXPECT_EQ(hero->ai->stateDef, &gHarekStateDef);
  Mission_SetCharacterStartState(hero);
  EXPECT_EQ(hero->ai->currentState, gHarekStateDef.defaultState);
  // heroModel is a local and dies at the end of this test, before TearDown runs, so the objects
  // wearing it have to go first.
  levelObjectDestroyAll();
  gPlayerLevelObject = nullptr;
  gPlayerSceneObject = nullptr;
}

TEST_F(MissionStart, TheStartExtendsTheClawsOfAPlayerWithTheHerosStates) {
  scene_test::OwnedModel heroModel(toollib::heroModelSpec("harek.mdl"));
  for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) heroModel.add(a);
  // The player's type names the model, which is found among the loaded ones.
  MODEL* model = &heroModel.model;
  // heroModel must be taken out of this list again before the test ends, because the list would
  // otherwise keep a pointer to a destroyed local.
  model->next = gModelHead;
  if (gModelHead) gModelHead->prev = model;
  gModelHead = model;
  MissionWriter m = toollib::tinyMission(0, "room0");
  m.types[0].model = model->name;
  write(m);
  const int32_t started = Mission_Start(&scene, kFile, 1);
  // EXPECT and the condition below, rather than ASSERT, let a refused start still reach the
  // clean-up that unlinks the model.
  EXPECT_EQ(started, 1) << (gMissionRefusal ? gMissionRefusal : "");
  if (started) {
    ASSERT_NE(gPlayerLevelObject, nullptr);
    EXPECT_EQ(gPlayerSceneObject->model, model);
    EXPECT_EQ(gPlayerLevelObject->ai->stateDef, &gHarekStateDef);
    // The claws are checked straight after the start, with no frame stepped by the test, so the
    // start itself must have extended them.
    EXPECT_TRUE(harekIsClawsExtended(gPlayerLevelObject));
  }
  levelObjectDestroyAll();
  gPlayerLevelObject = nullptr;
  gPlayerSceneObject = nullptr;
  if (model->prev) model->prev->next = model->next;
  else gModelHead = model->next;
  if (model->next) model->next->prev = model->prev;
}

// Every start, the first and a restart alike, counts the mission's frames from nought (so the start
// point its script registers is no save point to offer), takes the senses' vision away and the player's invisibility too, unless the invulnerability option is on;
// the mission's stats start from nothing.
TEST_F(MissionStart, EveryStartClearsTheLastRunsFrameCountSensesAndInvisibility) {
  struct Case {
    const char* label;
    int32_t fullLoad;
    int32_t invulnerable;
    int32_t invisibleAfter;
  } cases[] = {
      {"first start", 1, 0, 0},
      {"first start, invulnerable", 1, 1, 1},
      {"restart", 0, 0, 0},
      {"restart, invulnerable", 0, 1, 1},
  };
  MissionWriter m = toollib::tinyMission(0, "room0");
  // The start point's script names its start point again once it has made the player.
  m.scripts[0].code = ScriptAsm().group(0).imm(0).cmd(60).imm(0).cmd(101).ret().words;
  // One file serves every case, because each begins with a full load. That gives the restart cases
  // data to restart on.
  write(m);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Mission_Start(&scene, kFile, 1), 1) << (gMissionRefusal ? gMissionRefusal : "");
    levelObjectDestroyAll();
    gPlayerLevelObject = nullptr;
    gPlayerSceneObject = nullptr;
    // From here on, what an earlier run might leave behind: a high frame count, some vision, an
    // invisible player and stats that are not zero. The second start must clear these, whether it
    // loads or restarts.
    gMissionFrameCount = 500;
    gSensesVision = 0.75f;
    gPlayerInvisible = 1;
    gPlayerInvulnerable = c.invulnerable;
    gMissionStats.counters[1] = 9;
    gMissionStats.block[3] = 4;
    pending::clear();
    // Command 101, met after the mission's first frame, could push the save point's handler. With
    // the 500 still in place the depth would grow by one; counted from 0, it stays the same.
    const int32_t depth = mainHandlerDepth();
    ASSERT_EQ(Mission_Start(&scene, kFile, c.fullLoad), 1) << (gMissionRefusal ? gMissionRefusal : "");
    EXPECT_EQ(mainHandlerDepth(), depth) << "the start point's command ran in the mission's frame 0";
    EXPECT_NE(mainCurrentHandler(), saveSavePointHandler()) << "no save point pushed by the start";
    EXPECT_EQ(gMissionFrameCount, 1u);
    EXPECT_EQ(gSensesVision, 0.0f);
    // Invisibility is the one value that depends on the case: it survives when the invulnerability
    // option is on and is cleared otherwise.
    EXPECT_EQ(gPlayerInvisible, c.invisibleAfter);
    EXPECT_EQ(gMissionStats.counters[1], 0);
    EXPECT_EQ(gMissionStats.block[3], 0);
    levelObjectDestroyAll();
    gPlayerLevelObject = nullptr;
    gPlayerSceneObject = nullptr;
  }
  gPlayerInvulnerable = 0;
  gPlayerInvisible = 0;
}

// A character whose type names a model that is nowhere to be found stops the start with the
// model's name; nothing is made in its place.
TEST_F(MissionStart, ACharacterTypeNamingAMissingModelStopsTheStart) {
  MissionWriter m = toollib::tinyMission(0, "room0");
  // Type 0 is the player's, so the missing model is met while the start point's script makes him,
  // and the start is refused with the exact name.
  m.types[0].model = "nosuchmodel.mdl";
  write(m);
  EXPECT_EQ(Mission_Start(&scene, kFile, 1), 0);
  ASSERT_NE(gMissionRefusal, nullptr);
  EXPECT_STREQ(gMissionRefusal, "Can't find model: nosuchmodel.mdl");
  EXPECT_EQ(gPlayerLevelObject, nullptr);
}

// A character's push radius is its AI block's; the level object's own radius is not overwritten.
TEST_F(MissionStart, ACharactersPushRadiusIsItsAiBlocks) {
  void* guard = loadTinyMissionWithGuard();
  ASSERT_NE(guard, nullptr);
  LEVEL_OBJECT* o = Mission_CreateCharacter(&scene, guard, 0, nullptr);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->ai, nullptr);
  EXPECT_FLOAT_EQ(o->ai->pushRadius, 0.4f);
  EXPECT_NE(o->radius, 0.4f) << "the level object keeps the radius its creation gave it";
}

// The mission's unload, as the level's shutdown asks for it, takes the rooms down with it.
TEST_F(MissionStart, TheUnloadDestroysTheRooms) {
  write(toollib::tinyMission(0, "room0"));
  ASSERT_EQ(Mission_Start(&scene, kFile, 1), 1) << (gMissionRefusal ? gMissionRefusal : "");
  // Checked before the unload, so that the zero afterwards means that rooms were taken down and
  // not that none were there.
  ASSERT_GT(gRoomCount, 0);
  ASSERT_NE(roomGet(0), nullptr);
  levelObjectDestroyAll();
  missionRelease(1);
  EXPECT_EQ(gRoomCount, 0);
  EXPECT_EQ(roomGet(0), nullptr);
  // Unlike in the other tests, the pointer is not cleared by hand here; destroying the objects and
  // the mission must have done it.
  EXPECT_EQ(gPlayerLevelObject, nullptr);
}

// The level's start with the bundles arriving from a reader thread, as from the disc: the hero's
// bundle is waited for while the frame timer goes on, and the start finishes with the hero made
// of it. The wait advances the frame timer, which waits for 8 ms to pass: on a clock that stands
// still between passes (as the frames' tests keep it) it would wait for ever, so a start that
// waits on the reader runs on a clock that moves at every reading, as time does. A start that
// hangs fails here rather than waiting for ever.
TEST_F(MissionStart, AStartWithTheReaderThreadOnFinishes) {
  test_support::MissionFolder folder("threaded_start");
  const std::vector<uint8_t> hero = toollib::heroModelBundle();
  {
    std::ofstream out(folder.dir() / "data" / "68_harek.all", std::ios::binary);
    out.write(reinterpret_cast<const char*>(hero.data()), std::streamsize(hero.size()));
  }
  test_support::MemoryBundles::files["data\\68_harek.all"] = hero;
  test_support::MemoryBundles::threaded = true;
  MissionWriter m = toollib::tinyMission(0, "room0");
  m.types[0].model = "68_harek";
  write(m);
  test_support::TestClock clock{1000, 1000};  // a microsecond at every reading
  gFrameStart = 0;
  mainUpdateFrameTimer();  // a frame has been timed before the level starts
  auto started = std::async(std::launch::async, [this] { return Mission_Start(&scene, kFile, 1); });
  if (started.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the start still waits after a minute";
    std::fflush(nullptr);
    std::_Exit(1);  // the waiting start cannot be stopped: end the process rather than hang it
  }
  ASSERT_EQ(started.get(), 1) << (gMissionRefusal ? gMissionRefusal : "");
  test_support::MemoryBundles::join();
  ASSERT_NE(gPlayerSceneObject, nullptr);
  ASSERT_NE(gPlayerSceneObject->model, nullptr);
  EXPECT_STREQ(gPlayerSceneObject->model->name, toollib::heroModelSpec().name.c_str());
  EXPECT_GE(test_support::MemoryBundles::reads, 1);
  gFrameStart = 0;
}

// The cameras' moving state goes with the level: after the unload of a level that is started
// again (the mission kept), none of the first start's cameras stands set up (with a floor
// triangle of the rooms that went), aimed or cooling down.
TEST_F(MissionStart, TheUnloadForgetsTheSecurityCameras) {
  MissionWriter m = toollib::tinyMission(0, "room0");
  MissionWriter::SecurityCamera c;
  c.object = m.characters[0].object;  // any made object can carry the camera's state
  c.investigate[0] = 4;
  m.cameras.push_back(c);
  write(m);
  ASSERT_EQ(Mission_Start(&scene, kFile, 1), 1) << (gMissionRefusal ? gMissionRefusal : "");
  // The hero is made after his group's build has set its cameras up: set up the one on him as
  // a build of the group would.
  aiObjectInitSecurityCameras(Mission_GetRoomLevelGroup(0));
  SECURITY_CAMERA_STATE* s = securityCameraState(0);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->setUp);
  s->sweepAngle = 0.5f;
  s->cooldown = 90;
  levelObjectDestroyAll();
  missionRelease(0);
  ASSERT_NE(gMissionRoot, nullptr) << "the mission stays for the next start";
  s = securityCameraState(0);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->setUp);
  EXPECT_EQ(s->sweepAngle, 0.0f);
  EXPECT_EQ(s->cooldown, 0);
}

// A completed mission ends through command 64, unless the inspector's "Disable Mission Countdown"
// switch keeps it running: then nothing ends and the next mission is not chosen.
TEST_F(MissionStart, TheCountdownSwitchKeepsACompletedMissionRunning) {
  struct Case {
    const char* label;
    uint32_t disabled;
    size_t ends;
    uint32_t missionAfter;
  } cases[] = {{"switch off", 0, 1, 2}, {"switch on", 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gMission = 1;
    gGameFlags = 0;
    gCheatDisableMissionCountdown = c.disabled;
    MissionWriter m = toollib::tinyMission(0, "room0");
    // Operand 1 of command 64 means completed; 0, as in the flow test above, means failed. With
    // the switch off, mission 1 ends and gMission moves to 2; with it on, the end bit stays clear
    // and gMission stays 1.
    const int32_t s = m.addScript(ScriptAsm().imm(1).cmd(64).ret());
    ASSERT_TRUE(test_support::loadMission(m));
    pending::clear();
    ASSERT_NE(scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
    EXPECT_EQ((gGameFlags & GAME_FLAG_MISSION_END) ? 1u : 0u, c.ends);
    EXPECT_EQ(gMission & 0xFFFF, c.missionAfter);
    test_support::unloadMission();
  }
  gCheatDisableMissionCountdown = 0;
  gMission = 1;
  gMissionRestartFlag = 0;
}

// A new playthrough takes the next game number; a held one, and its restart, take the record's
// progress and start point (the start point's script then makes the player there); a restart
// with no record held keeps what the game holds.
TEST_F(MissionStart, ANewGameTakesItsNumberAndAHeldOneItsRecord) {
  // The mission registers start point 3 and no other. The two record cases begin with gStartPoint
  // at 0, so they can make a player only if the start copies the record's 3 before it picks the
  // script.
  write(toollib::tinyMission(3, "room0"));
  struct Case {
    const char* label;
    uint32_t flags;
    uint8_t restart;
    int32_t startBefore;
    bool fromRecord;
  } cases[] = {
      {"a new game", 0, 0, 3, false},
      {"a held playthrough", 0x10, 0, 0, true},
      {"a restart of a held playthrough", 0x10, 1, 0, true},
      {"a restart without a record", 0, 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gGameFlags = c.flags;
    gMissionRestartFlag = c.restart;
    gStartPoint = c.startBefore;
    // Three different numbers show where the result came from: 5 is the next free one for a new
    // game, 77 the one in play, which a restart without a record keeps, and 12 the record's.
    gNextGameNumber = 5;
    gGameNumber = 77;
    gStrikeLevel = 1;
    gDogTagTotal = 4;
    gDossierFileCount = gComicCoverCount = 1;
    gDossierFileBits = gComicCoverBits = 1;
    gTotalScore = 100;
    gMovieUnlockCount = 1;
    gMovieUnlocks = 1;
    gInfoDialogsShown = 0x40;
    std::memset(gUnlockFlags, 0, 4);
    // Every field compared below differs between the record and the globals set above, so a field
    // the start forgot to copy, or copied when it should not, shows up.
    gSaveRecord = SAVE_RECORD{};
    gSaveRecord.startPoint = 3;
    gSaveRecord.strikeLevel = 2;
    gSaveRecord.dogTagTotal = 31;
    gSaveRecord.dossierFileCount = 5;
    gSaveRecord.comicCoverCount = 6;
    gSaveRecord.dossierFileBits = 0x1F;
    gSaveRecord.comicCoverBits = 0x3F;
    gSaveRecord.totalScore = 4321;
    gSaveRecord.gameNumber = 12;
    gSaveRecord.unlockFlags[3] = 1;
    gSaveRecord.movieUnlockCount = 3;
    gSaveRecord.movieUnlocks = 7;
    gSaveRecord.infoDialogsShown = 0x41;
    // A full load even in the restart cases: what makes them restarts here is gMissionRestartFlag,
    // not the last argument.
    ASSERT_EQ(Mission_Start(&scene, kFile, 1), 1) << (gMissionRefusal ? gMissionRefusal : "");
    EXPECT_NE(gPlayerLevelObject, nullptr);
    EXPECT_EQ(gStartPoint, 3);
    const bool r = c.fromRecord;
    EXPECT_EQ(gGameNumber, r ? 12 : c.restart ? 77 : 5);
    EXPECT_EQ(gStrikeLevel, r ? 2 : 1);
    EXPECT_EQ(gDogTagTotal, r ? 31 : 4);
    EXPECT_EQ(gDossierFileCount, r ? 5 : 1);
    EXPECT_EQ(gComicCoverCount, r ? 6 : 1);
    EXPECT_EQ(gDossierFileBits, r ? 0x1Fu : 1u);
    EXPECT_EQ(gComicCoverBits, r ? 0x3Fu : 1u);
    EXPECT_EQ(gTotalScore, r ? 4321 : 100);
    EXPECT_EQ(gUnlockFlags[3], r ? 1 : 0);
    EXPECT_EQ(gMovieUnlockCount, r ? 3 : 1);
    EXPECT_EQ(gMovieUnlocks, r ? 7u : 1u);
    EXPECT_EQ(gInfoDialogsShown, r ? 0x41u : 0x40u);
  }
  // The record, the flags and the number are globals that later tests in the same process would
  // meet.
  gSaveRecord = SAVE_RECORD{};
  gGameFlags = 0;
  gNextGameNumber = 4;
}

// The start finds the weapons' models among the shared effects' (bin 2): the two missiles' and
// the grenade's; a model of the same name in another bin is not taken, and the full unload lets
// them go.
TEST_F(MissionStart, TheStartFindsTheWeaponsModelsInTheEffectsBin) {
  std::vector<std::unique_ptr<scene_test::OwnedModel>> models;
  // Makes a model of the given name and bin and puts it at the head of the loaded ones. The
  // unique_ptr keeps its address fixed while the vector grows, since the list and the returned
  // pointer both rely on it.
  auto add = [&](const char* name, uint8_t bin) {
    models.push_back(std::make_unique<scene_test::OwnedModel>(scene_test::chain(name, 1)));
    MODEL* m = &models.back()->model;
    m->bin = bin;
    m->next = gModelHead;
    if (gModelHead) gModelHead->prev = m;
    gModelHead = m;
    return m;
  };
  MODEL* missile = add("missile.mdl", 2);
  MODEL* second = add("missile2.mdl", 2);
  add("kogrenade.mdl", 1);  // not the effects' bin
  write(toollib::tinyMission(0, "room0"));
  ASSERT_EQ(Mission_Start(&scene, kFile, 1), 1) << (gMissionRefusal ? gMissionRefusal : "");
  EXPECT_EQ(gMissileModel, missile);
  EXPECT_EQ(gMissileModel2, second);
  // The name matches, but the model is in bin 1, so the start passes it over and leaves the
  // pointer null.
  EXPECT_EQ(gGrenadeModel, nullptr);
  Mission_Unload(1);
  EXPECT_EQ(gMissileModel, nullptr);
  EXPECT_EQ(gMissileModel2, nullptr);
  // The models are locals of this test, so they must be out of the list before the vector destroys
  // them.
  for (auto& o : models) {
    MODEL* m = &o->model;
    if (m->prev) m->prev->next = m->next;
    else gModelHead = m->next;
    if (m->next) m->next->prev = m->prev;
  }
}
