// The electric grid zone and room-animation commands: their indexes and choices are checked before anything
// is asked of the effects or the room's render object, and a bad one only skips the command.
#include <gtest/gtest.h>

#include <string>

#include "collision/room_fixture.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "support/calls.h"
#include "support/mission_fixture.h"

using toollib::MissionWriter;
using toollib::ScriptAsm;

namespace {
class ObjectCommands : public room_test::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    buildCorridor(1);
    gFrameTime = 1.0f / 60;
    gCollectibleBits = 0;
  }
  void TearDown() override {
    test_support::unloadMission();
    RoomTest::TearDown();
  }
};

}  // namespace

TEST_F(ObjectCommands, FenceIndexesAndAnimationChoicesAreChecked) {
  struct Case {
    const char* label;
    ScriptAsm code;
    const char* call;     // a row the command accepts (it logs nothing), null for a refused one
    const char* message;  // the logged refusal when nothing is called
  };
  Case cases[] = {
      // Good zone numbers reach the grid, which the room does not have.
      {"zone 2 switched", ScriptAsm().room(0).imm(2).imm(7).cmd(21), nullptr, "EF prob: zone 1 of room 0 cannot"},
      {"zone 1 switched", ScriptAsm().room(0).imm(1).imm(0).cmd(21), nullptr, "EF prob: zone 0 of room 0 cannot"},
      {"zone 3 switched", ScriptAsm().room(0).imm(3).imm(1).cmd(21), nullptr, "EF prob: zone 2 of room 0 cannot"},
      {"zone 0 switched", ScriptAsm().room(0).imm(0).imm(1).cmd(21), nullptr, "CS_fence_set zone 0 of a room"},
      {"zone 4 switched", ScriptAsm().room(0).imm(4).imm(1).cmd(21), nullptr, "CS_fence_set zone 4 of a room"},
      {"zone -1 switched", ScriptAsm().room(0).imm(uint32_t(-1)).imm(1).cmd(21), nullptr, "CS_fence_set zone -1"},
      {"zone 3 of 3 set", ScriptAsm().room(0).imm(3).imm(3).immf(1.0f).imm(9).cmd(22), nullptr,
       "EF prob: zone 2 of 3 in room 0 refused"},
      {"zone 1 of 1 set", ScriptAsm().room(0).imm(1).imm(1).immf(-2.5f).imm(0).cmd(22), nullptr,
       "EF prob: zone 0 of 1 in room 0 refused"},
      {"zone 0 set", ScriptAsm().room(0).imm(2).imm(0).immf(1.0f).imm(9).cmd(22), nullptr,
       "CS_fence_make zone 0 of a room"},
      {"zone 4 set", ScriptAsm().room(0).imm(2).imm(4).immf(1.0f).imm(9).cmd(22), nullptr,
       "CS_fence_make zone 4 of a room"},
      {"no zones", ScriptAsm().room(0).imm(0).imm(1).immf(1.0f).imm(9).cmd(22), nullptr, "CS_fence_make zone count 0"},
      {"four zones", ScriptAsm().room(0).imm(4).imm(1).immf(1.0f).imm(9).cmd(22), nullptr, "CS_fence_make zone count 4"},
      {"animation 0 0", ScriptAsm().room(0).imm(0).imm(0).cmd(230), "accepted 0 0", nullptr},
      {"animation 1 1", ScriptAsm().room(0).imm(1).imm(1).cmd(230), "accepted 1 1", nullptr},
      {"animation 0 1", ScriptAsm().room(0).imm(0).imm(1).cmd(230), "accepted 0 1", nullptr},
      {"animation 2 0", ScriptAsm().room(0).imm(2).imm(0).cmd(230), nullptr, "CS_room_anim: choice 2, 0"},
      {"animation 0 -1", ScriptAsm().room(0).imm(0).imm(uint32_t(-1)).cmd(230), nullptr, "CS_room_anim: choice 0, -1"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    MissionWriter m = toollib::tinyMission(0, "room0");
    // The command, then one that shows the script went on past it.
    c.code.imm(5).cmd(279).ret();
    int32_t s = m.addScript(c.code);
    ASSERT_TRUE(test_support::loadMission(m));
    pending::clear();
    gDebugText[0] = 0;
    ASSERT_NE(scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
    EXPECT_EQ(gScriptExecutor.running, 0);
    EXPECT_EQ(gCollectibleBits, 1u << 5) << "the script goes on after the command";
    if (c.call) {
      EXPECT_EQ(std::string(gDebugText).find("CS_room_anim"), std::string::npos) << c.call << ": " << gDebugText;
    } else {
      EXPECT_NE(std::string(gDebugText).find(c.message), std::string::npos) << gDebugText;
    }
    gCollectibleBits = 0;
    test_support::unloadMission();
  }
}

TEST_F(ObjectCommands, ARoomThatIsNotBuiltHasNoHandlerToSet) {
  MissionWriter m = toollib::tinyMission(0, "room0");
  m.rooms.push_back({"room9", 0});
  int32_t s = m.addScript(ScriptAsm().room(1).imm(1).imm(0).cmd(230).ret());
  ASSERT_TRUE(test_support::loadMission(m));
  gDebugText[0] = 0;
  scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0);
  executorStepAll(&gScriptExecutor);
  EXPECT_EQ(gScriptExecutor.running, 0) << "the script goes on past the room without a render object";
  EXPECT_EQ(std::string(gDebugText).find("CS_room_anim"), std::string::npos) << gDebugText;
}

namespace {
// A command's script run alone by the executor (the test reads what the command logs), ended by
// collectible bit 5 to show it went on.
bool runAlone(MissionWriter& m, ScriptAsm code) {
  code.imm(5).cs("collectible").ret();
  const int32_t s = m.addScript(code);
  if (!test_support::loadMission(m)) return false;
  pending::clear();
  gDebugText[0] = 0;
  gCollectibleBits = 0;
  if (!scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0)) return false;
  executorStepAll(&gScriptExecutor);
  return gCollectibleBits == (1u << 5);
}
// The room's door "hatch", gun "gun1", crane "arm" and force field "ff1", and a camera curve.
MissionWriter roomWithObjects() {
  MissionWriter m = toollib::tinyMission(0, "room0");
  m.curves.push_back(MissionWriter::Curve::line("rail", {0, 1, 0}, {4, 1, 0}, 0));
  MissionWriter::RoomRecord r;
  r.room = 0;
  r.model = "door_a";
  r.name = "hatch";
  m.doors.push_back(r);
  r.model = "gun1";  // a gun is named by its model
  r.name = "";
  m.guns.push_back(r);
  r.model = "ARM";
  r.name = "";
  m.cranes.push_back(r);
  r.model = "field";
  r.name = "ff1";
  r.position[0] = 2;
  m.forceFields.push_back(r);
  return m;
}
}  // namespace

TEST_F(ObjectCommands, RowsHandTheirOperandsOnOrLogWhatTheyCannotFind) {
  struct Case {
    const char* label;
    ScriptAsm code;
    const char* call;     // the recorded call expected once, null for none
    const char* message;  // the logged text expected, null for none
  };
  Case cases[] = {
      {"misc object", ScriptAsm().character(0).imm(1).imm(2).imm(3).imm(4).imm(5).cs("abc"), nullptr,
       "ABC: not a spinning light"},
      {"camera drone of a character", ScriptAsm().character(0).character(0).imm(2).imm(3).imm(4).imm(5).imm(6).imm(7).cs("arena_post"),
       nullptr, "Void camera: no placed mission object"},
      {"coolant refused", ScriptAsm().imm(0).imm(1).imm(2).cs("coolant"), nullptr, "Coolant point: no placed mission object"},
      {"cube", ScriptAsm().character(0).imm(1).immf(50).immf(25).cs("cube"), nullptr, "CUBE not created"},
      {"cube by name", ScriptAsm().text("cube7").imm(1).cs("cube_by_name"), nullptr, "CUBE not created: cube7"},
      {"tripwire sweep", ScriptAsm().character(0).immf(1.5f).immf(2).cs("tripwire"), nullptr, "Cant find TWire"},
      {"tripwire made", ScriptAsm().character(0).immf(0.5f).immf(0.25f).cs("tripwire_make"), nullptr,
       "Can't setup ray"},
      {"psys snap without its effect", ScriptAsm().text("sparks").dcam(0).immf(1).cs("psys_snap"), nullptr,
       "psys snap prob"},
      {"gunner of nothing", ScriptAsm().character(0).character(0).cs("vehicle_turret_gunner"), nullptr, nullptr},
      {"player turret", ScriptAsm().cs("player_turret"), nullptr, "There is no m3 player gun!"},
      {"rat not made", ScriptAsm().character(0).imm(2).character(0).cs("rat"), nullptr, "Rat not created"},
      {"turrets near none", ScriptAsm().character(0).character(0).imm(1).imm(0).cs("gun_pattern"), nullptr, nullptr},
      {"mine radius", ScriptAsm().immf(3).cs("mine_radius"), nullptr, nullptr},
      {"vehicle of a character", ScriptAsm().character(0).cs("vehicle_create"), nullptr, "Vehicle: bad record"},
      // The gunship's sway of a character that is no gunship changes nothing and the script goes on.
      {"heli spin of nothing", ScriptAsm().character(0).immf(2).immf(1).cs("heli_spin"), nullptr, nullptr},
      {"vortex without a route", ScriptAsm().character(0).imm(4).character(0).cs("setup_vortex"), nullptr,
       "Setup Vortex: the route has no points"},
      {"droid's end without a droid", ScriptAsm().immf(2).imm(1).cs("void_boss_stage"), nullptr, nullptr},
      {"missing door", ScriptAsm().room(0).text("nodoor").imm(1).imm(0).cs("door_cmd"), nullptr, "BAD DOOR: room0  nodoor"},
      {"missing gun", ScriptAsm().room(0).text("nogun").character(0).cs("gun_alarm_point"), nullptr, "BAD GUN: room0  nogun"},
      {"gun found by any case", ScriptAsm().room(0).text("GUN1").character(0).cs("gun_alarm_point"), nullptr, nullptr},
      {"missing crane", ScriptAsm().room(0).text("hoist").character(0).imm(0).immf(1).imm(0).cs("crane_target"), nullptr,
       "BAD CRANE: room0  hoist"},
      {"crane not built", ScriptAsm().room(0).text("arm").character(0).imm(2).immf(1).imm(0).cs("crane_target"), nullptr,
       "crane not created"},
      // The rooms are not built here: the record has no field, which is logged and skipped.
      {"force field never made", ScriptAsm().room(0).text("ff1").imm(1).imm(0).cs("forcefield"), nullptr, "ffield = NULL"},
      {"force field set up never made",
       ScriptAsm().room(0).text("ff1").immf(1).immf(2).immf(3).immf(4).immf(5).immf(6).cs("forcefield_setup"), nullptr,
       nullptr},
      {"missing force field", ScriptAsm().room(0).text("ff9").imm(1).imm(0).cs("forcefield"), nullptr,
       "BAD FORCEFIELD: room0  ff9"},
      {"special object of a model not in the data", ScriptAsm().room(0).text("globe").imm(2).cs("create_object"), nullptr,
       "Can't find model: globe.MDL"},
      {"random placement of nobody", ScriptAsm().charGroup(0).imm(7).character(-1).cs("random_placement"), nullptr,
       "no object for random placement"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    MissionWriter m = roomWithObjects();
    m.addCharacterGroup({0});
    EXPECT_TRUE(runAlone(m, c.code)) << gDebugText;
    if (c.call) {
      EXPECT_EQ(test_support::count(pending::calls(), c.call), 1u) << c.call;
    }
    if (c.message) {
      EXPECT_NE(std::string(gDebugText).find(c.message), std::string::npos) << gDebugText;
    }
    test_support::unloadMission();
  }
}

// (A gun's two alarm points are shown with a built gun in guns_test.)
TEST_F(ObjectCommands, ARoomTakesTwoClawNavigationPoints) {
  // Two points in the room are taken; a third, even in a later script, is refused.
  MissionWriter n = roomWithObjects();
  ASSERT_TRUE(runAlone(n, ScriptAsm().character(0).cs("claw_nav").character(0).cs("claw_nav")));
  EXPECT_EQ(gDebugText[0], 0) << gDebugText;
  EXPECT_EQ((gRoomTable[0]->contentCounts >> 15) & 0x1F, 2u);
  test_support::unloadMission();
  MissionWriter third = roomWithObjects();
  ASSERT_TRUE(runAlone(third, ScriptAsm().character(0).cs("claw_nav")));
  EXPECT_NE(std::string(gDebugText).find("Too many Claw Navs"), std::string::npos) << gDebugText;
  EXPECT_EQ((gRoomTable[0]->contentCounts >> 15) & 0x1F, 2u);
}
