// The game commands that find a door or a lift by name in a room and act on it, run by a
// script of our writer's mission on a door the level-group build made.
#include <gtest/gtest.h>

#include <string>

#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/door.h"
#include "level/lift.h"
#include "level/kind_fixture.h"
#include "level/mission.h"
#include "level/missiondata.h"

namespace {
using toollib::MissionWriter;
using toollib::ScriptAsm;

// Each test builds a small mission, runs its scripts one at a time by index, and reads the result
// from the door or lift and from the globals. Every script ends by setting collectible bit 5, so a
// run can tell a script that reached its end from one that stopped early. The mission must be
// built first, because that fills the list of script handles. Scripts of one test act on the same
// object in turn, so each starts from the state the last one left.
class ScriptDoors : public kind_test::KindRooms {
 protected:
  // The door "hatch" in the opening of room 0 and the scripts given, each ended by setting
  // collectible bit 5; answers the door.
  LEVEL_OBJECT* build(std::vector<ScriptAsm> codes) {
    buildRooms();
    kindModel(toollib::doorModel("DOOR_SW_A"));
    MissionWriter m = mission();
    MissionWriter::RoomRecord r;
    r.room = 0;
    r.model = "DOOR_SW_A";
    r.position[0] = 10.0f;
    r.yaw = 1.5707963f;
    r.name = "hatch";
    m.doors.push_back(r);
    // The scripts go into the writer before the mission starts; their handles are kept in the
    // caller's order, so run(k) matches codes[k].
    for (ScriptAsm& c : codes) scripts.push_back(m.addScript(c.imm(5).cs("collectible").ret()));
    start(m);
    const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
    return doorRecordObject(uint32_t(missionPointer(gMissionRoot, room + 4)));
  }
  bool run(size_t k) {
    // Both globals outlive a run, so a bit or message left by the previous script would pass for
    // this one's.
    gCollectibleBits = 0;
    gDebugText[0] = 0;
    if (!scriptStart(&gScriptExecutor, scripts[k], scripts[k], nullptr, 1, 0)) return false;
    // A single step has to carry the script to its end; one still waiting afterwards counts as a
    // failure.
    executorStepAll(&gScriptExecutor);
    return gCollectibleBits == (1u << 5);
  }
  void TearDown() override {
    gCollectibleBits = 0;
    // The exclusive door is a global that may still point at this mission's door, so it is dropped
    // before the base tears down.
    doorClearExclusive();
    KindRooms::TearDown();
  }
  std::vector<int32_t> scripts;
};
}  // namespace

TEST_F(ScriptDoors, DoorsFoundByNameAreLockedUnlockedAndWatched) {
  LEVEL_OBJECT* door = build({ScriptAsm().room(0).text("hatch").imm(7).imm(1).imm(0).cs("door_lock_id"),
                              ScriptAsm().imm(0).cs("unlock_all_doors"),
                              ScriptAsm().imm(1).room(0).text("hatch").cs("door_watch"),
                              ScriptAsm().imm(0).room(0).text("hatch").cs("door_watch"),
                              ScriptAsm().room(0).text("latch").imm(7).imm(1).imm(0).cs("door_lock_id")});
  ASSERT_NE(door, nullptr);
  DOOR* d = doorOf(door);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(run(0));
  EXPECT_EQ(d->keyKind, 7);
  EXPECT_TRUE(d->locked);
  ASSERT_TRUE(run(1));
  EXPECT_FALSE(d->locked);
  ASSERT_TRUE(run(2));
  EXPECT_EQ(gExclusiveDoor, door);
  ASSERT_TRUE(run(3));
  EXPECT_EQ(gExclusiveDoor, nullptr);
  // A name the room does not hold: logged, nothing changes, the script goes on.
  d->keyKind = 0xFFFF;
  // This script also passes 7, the value script 0 stored, so keyKind was changed first to make a
  // wrong write show.
  ASSERT_TRUE(run(4));
  EXPECT_NE(std::string(gDebugText).find("BAD DOOR: "), std::string::npos) << gDebugText;
  EXPECT_EQ(d->keyKind, 0xFFFF);
}

namespace {
class ScriptLifts : public kind_test::KindRooms {
 protected:
  void TearDown() override {
    gCollectibleBits = 0;
    KindRooms::TearDown();
  }
};
}  // namespace

TEST_F(ScriptLifts, LiftsFoundByNameTakeTheirCommandAndLock) {
  buildRooms();
  kindModel(toollib::liftPlatformModel("LIFT_PLAT"));
  MissionWriter m = mission();
  m.lifts.push_back({0, "LIFT_PLAT", {5.0f, 0.0f, 0.0f}, 0, "", 0});
  std::vector<int32_t> scripts;
  // Taken by value because the list's elements are const and the ending is appended to each.
  for (ScriptAsm c : {ScriptAsm().room(0).text("LIFT_PLAT").imm(1).immf(2.5f).cs("lift_send"),
                      ScriptAsm().room(0).text("LIFT_PLAT").imm(1).cs("lift_flag"),
                      ScriptAsm().room(0).text("LIFT_PLAT").imm(0).cs("lift_flag"),
                      ScriptAsm().room(0).text("NO_LIFT").imm(1).immf(2.5f).cs("lift_send")})
    scripts.push_back(m.addScript(c.imm(5).cs("collectible").ret()));
  start(m);
  const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
  LIFT* lift = liftOf(liftRecordObject(uint32_t(missionPointer(gMissionRoot, room + 12))));
  ASSERT_NE(lift, nullptr);
  auto run = [&](size_t k) {
    gCollectibleBits = 0;
    gDebugText[0] = 0;
    // The result can be ignored: a script that fails to start leaves the bits at 0, and the run
    // answers false.
    scriptStart(&gScriptExecutor, scripts[k], scripts[k], nullptr, 1, 0);
    executorStepAll(&gScriptExecutor);
    return gCollectibleBits == (1u << 5);
  };
  ASSERT_TRUE(run(0));
  EXPECT_TRUE(lift->command & LIFTC_PENDING);
  // The command number sits from bit 1 up, so a masked value of 2 reads as the 1 the script sent.
  EXPECT_EQ((lift->command & LIFTC_COMMAND) >> 1, 1u);
  EXPECT_FLOAT_EQ(lift->travelSpeed, 2.5f);
  ASSERT_TRUE(run(1));
  EXPECT_TRUE(lift->command & LIFTC_LOCKED);
  ASSERT_TRUE(run(2));
  EXPECT_FALSE(lift->command & LIFTC_LOCKED);
  ASSERT_TRUE(run(3));
  EXPECT_NE(std::string(gDebugText).find("BAD Lift: "), std::string::npos) << gDebugText;
}
