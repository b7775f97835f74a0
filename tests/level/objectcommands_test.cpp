// The fence and room-animation commands: their indexes and choices are checked before anything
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

size_t callsStartingWith(const std::string& prefix) {
  size_t n = 0;
  for (const std::string& c : pending::calls())
    if (c.rfind(prefix, 0) == 0 && c.size() > prefix.size()) ++n;
  return n;
}
}  // namespace

TEST_F(ObjectCommands, FenceIndexesAndAnimationChoicesAreChecked) {
  struct Case {
    const char* label;
    ScriptAsm code;
    const char* call;     // the recorded call with its arguments, null when nothing may be called
    const char* message;  // the logged refusal when nothing is called
  };
  Case cases[] = {
      {"fence 2 set", ScriptAsm().room(0).imm(2).imm(7).cmd(21), "effectsSetFenceValue 0 1 7", nullptr},
      {"fence 1 set", ScriptAsm().room(0).imm(1).imm(0).cmd(21), "effectsSetFenceValue 0 0 0", nullptr},
      {"fence 3 set", ScriptAsm().room(0).imm(3).imm(1).cmd(21), "effectsSetFenceValue 0 2 1", nullptr},
      {"fence 0 set", ScriptAsm().room(0).imm(0).imm(1).cmd(21), nullptr, "CS_fence_set: fence 0 of a room"},
      {"fence 4 set", ScriptAsm().room(0).imm(4).imm(1).cmd(21), nullptr, "CS_fence_set: fence 4 of a room"},
      {"fence -1 set", ScriptAsm().room(0).imm(uint32_t(-1)).imm(1).cmd(21), nullptr, "CS_fence_set: fence -1"},
      {"fence 3 made", ScriptAsm().room(0).character(0).imm(3).immf(1.0f).imm(9).cmd(22),
       "effectsMakeFence 0 record 2 3.50 -1.50 9", nullptr},
      {"fence 1 made", ScriptAsm().room(0).character(-1).imm(1).immf(-2.5f).imm(0).cmd(22),
       "effectsMakeFence 0 none 0 0.00 -5.00 0", nullptr},
      {"fence 0 made", ScriptAsm().room(0).character(0).imm(0).immf(1.0f).imm(9).cmd(22), nullptr,
       "CS_fence_make: fence 0 of a room"},
      {"fence 4 made", ScriptAsm().room(0).character(0).imm(4).immf(1.0f).imm(9).cmd(22), nullptr,
       "CS_fence_make: fence 4 of a room"},
      {"animation 0 0", ScriptAsm().room(0).imm(0).imm(0).cmd(230), "objectSetRoomAnimHandler 0 0", nullptr},
      {"animation 1 1", ScriptAsm().room(0).imm(1).imm(1).cmd(230), "objectSetRoomAnimHandler 1 1", nullptr},
      {"animation 0 1", ScriptAsm().room(0).imm(0).imm(1).cmd(230), "objectSetRoomAnimHandler 0 1", nullptr},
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
      EXPECT_EQ(test_support::count(pending::calls(), c.call), 1u);
    } else {
      EXPECT_EQ(callsStartingWith("effectsSetFenceValue "), 0u);
      EXPECT_EQ(callsStartingWith("effectsMakeFence "), 0u);
      EXPECT_EQ(callsStartingWith("objectSetRoomAnimHandler "), 0u);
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
  pending::clear();
  scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0);
  executorStepAll(&gScriptExecutor);
  EXPECT_EQ(gScriptExecutor.running, 0);
  EXPECT_EQ(test_support::count(pending::calls(), "objectSetRoomAnimHandler"), 0u);
}
