// The demo set's mission played through the game's own frame by the run harness: room B streamed
// in behind room A, the soldier made there walking his route, the door opened by the hero's
// approach, the soldier sighting him through it.
#include "mission_run.h"

#include <algorithm>

#include "demoset.h"

using mission_run::MissionRun;
using mission_run::PadTable;

namespace {

class DemoMissionRun : public MissionRun {
 protected:
  // The demo mission entered at the start point given, its rooms undrawn (no render device).
  bool startDemo(uint32_t seed, int32_t startPoint) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> bundles;
    for (const toollib::DemoBundle& b : toollib::demoGroupBundles(false)) bundles.push_back({b.path, b.bytes});
    for (const toollib::DemoBundle& b : toollib::demoMissionCharacterBundles()) bundles.push_back({b.path, b.bytes});
    gStartPoint = startPoint;
    return start(seed, toollib::demoMission().bytes, bundles);
  }
  size_t count(const std::string& event) const { return size_t(std::count(trace.begin(), trace.end(), event)); }
  // The frame of the first event of the trace starting so; 0 when there is none.
  uint32_t firstFrame(const std::string& prefix) const {
    for (size_t i = 0; i < trace.size(); ++i)
      if (trace[i].rfind(prefix, 0) == 0) return traceFrames[i];
    return 0;
  }
  std::string all() const {
    std::string text;
    for (size_t i = 0; i < trace.size(); ++i) text += "\n  " + std::to_string(traceFrames[i]) + " " + trace[i];
    return text;
  }
};

::testing::AssertionResult inOrder(const std::vector<std::string>& trace, const std::vector<std::string>& events) {
  size_t at = 0;
  for (const std::string& e : events) {
    const auto found = std::find(trace.begin() + std::ptrdiff_t(at), trace.end(), e);
    if (found == trace.end()) return ::testing::AssertionFailure() << "\"" << e << "\" missing after event " << at;
    at = size_t(found - trace.begin()) + 1;
  }
  return ::testing::AssertionSuccess();
}

const std::vector<std::string> kStandingEvents = {
    "player created",
    "trigger 8 \"Level Group Fully Loaded\"",
    "trigger 8 \"Level Group Fully Loaded\"",
    "trigger 27 \"Route point reached\"",
    "trigger 27 \"Route point reached\"",
    "trigger 27 \"Route point reached\"",
    "trigger 3 \"End of Path\"",
};

// Start point 30 enters the level without the save point. The hero standing in room A, room B
// streams in, its soldier walks his route once behind the locked door, and nothing ends.
TEST_F(DemoMissionRun, StandingStillTheSoldierWalksHisRouteBehindTheLockedDoor) {
  ASSERT_TRUE(startDemo(1, 30)) << (gMissionRefusal ? gMissionRefusal : "");
  ASSERT_NE(roomGet(0), nullptr);
  EXPECT_EQ(roomGet(1), nullptr) << "room B is streamed in while the level runs";
  EXPECT_EQ(character(toollib::DemoMissionIds::kSoldier), nullptr) << "made once room B stands";
  run({}, 600);
  EXPECT_TRUE(inOrder(trace, kStandingEvents)) << all();
  EXPECT_EQ(count("trigger 27 \"Route point reached\""), 3u) << all();
  EXPECT_EQ(count("trigger 0 \"Player Proximity\""), 0u);
  ASSERT_NE(roomGet(1), nullptr);
  LEVEL_OBJECT* soldier = character(toollib::DemoMissionIds::kSoldier);
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(soldier->sceneObject->room, 1) << "in room B";
  EXPECT_NE(character(toollib::DemoMissionIds::kCamera), nullptr);
  const DOOR* d = door();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->isOpen, 0);
  EXPECT_FALSE(ended());
  EXPECT_EQ(gAlarmLevel, 0);
}

// The hero runs to the door: its trigger 1 m before it opens it (the portal's flags open), and the
// soldier at the end of his route sights him through the doorway.
TEST_F(DemoMissionRun, TheHerosApproachOpensTheDoorOnRoomB) {
  ASSERT_TRUE(startDemo(1, 30)) << (gMissionRefusal ? gMissionRefusal : "");
  // Room A runs from x 0 to 10; the stick's left pushes the hero towards the door (+x).
  const PadTable walk = {{400, 0, -32000, 0}, {455, 0, 0, 0}};
  run(walk, 700);
  EXPECT_TRUE(inOrder(trace, kStandingEvents)) << all();
  EXPECT_TRUE(inOrder(trace, {"trigger 3 \"End of Path\"", "trigger 0 \"Player Proximity\"",
                              "door isOpen 1 animation 0 portal 17",
                              "trigger 39 \"Character seen player\""}))
      << all();
  EXPECT_EQ(count("trigger 0 \"Player Proximity\""), 1u) << "the door's trigger fires once";
  // The door stood shut until the hero, off from frame 400, came near it.
  EXPECT_GT(firstFrame("door isOpen 1"), 400u) << all();
  EXPECT_GT(firstFrame("trigger 0 \"Player Proximity\""), 400u);
  ASSERT_NE(gPlayerLevelObject, nullptr);
  EXPECT_FALSE(ended()) << "the soldier lives: the mission goes on";
}

}  // namespace
