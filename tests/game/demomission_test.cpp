// The demo set's mission played through the game's own frame by the run harness: room B streamed
// in behind room A, the soldier made there walking his route, the door opened by the hero's
// approach, the soldier sighting him through it.
#include "mission_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "demoset.h"
#include "frontend/savegame.h"
#include "game/keyscript.h"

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
  // The executable's own key script of the demo run, found from the working folder upwards (the
  // tests run inside the build tree) or beside this file.
  static std::string demoKeysText() {
    namespace fs = std::filesystem;
    std::vector<fs::path> places;
    for (fs::path at = fs::current_path(); !at.empty(); at = at.parent_path()) {
      places.push_back(at / "scripts" / "demo-run.keys");
      if (at == at.root_path()) break;
    }
    places.push_back(fs::path(__FILE__).parent_path() / ".." / ".." / "scripts" / "demo-run.keys");
    for (const fs::path& p : places) {
      std::ifstream in(p, std::ios::binary);
      if (in) return std::string(std::istreambuf_iterator<char>(in), {});
    }
    return "";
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

constexpr int kDemoRunFrames = 1800;           // the frame limit of the smoke's demo run
constexpr uint32_t kDemoRunLastFrame = 1280;  // the frame the demo run's mission ends on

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
  // The security camera stands as a prop placed in B, not a character without bone capsules.
  EXPECT_EQ(log().find("No character collision def"), std::string::npos) << log();
  EXPECT_EQ(gMissionRoot->tables[MT_CHARACTER].count, 2u);
  const DOOR* d = door();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->isOpen, 0);
  EXPECT_FALSE(ended());
  EXPECT_EQ(gAlarmLevel, 0);
}

// The hero runs to the door: its trigger (within 4 m of a marker 1 m before it) opens it (the portal's flags open), and the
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

// The executable's recorded play of the demo run (scripts/demo-run.keys), played the way the
// executable plays it, its keys through the event queue and its pad rows on its recorded
// controller at the frame loop's pass hooks: the save point passed with a save made in slot 1,
// the soldier's route, the walk to the door (opened by its trigger before he reaches it), the
// camera's alarm, and the hero's kicks killing the soldier: "Mission Complete", on the frame the executable's trace shows it.
TEST_F(DemoMissionRun, TheExecutablesRecordedPlaySavesAtTheSavePointAndReachesMissionComplete) {
  const std::string text = demoKeysText();
  ASSERT_FALSE(text.empty()) << "scripts/demo-run.keys not found";
  KEY_SCRIPT script;
  ASSERT_TRUE(keyScriptParse(text.data(), text.size(), &script));
  keys = &script;
  SAVE_RECORD none{};
  ASSERT_EQ(SAVE_ReadSlot(0, 0, &none, 1, 0), 0) << "slot 1 starts empty";
  ASSERT_TRUE(startDemo(1, 29)) << (gMissionRefusal ? gMissionRefusal : "");
  run({}, kDemoRunFrames);
  EXPECT_TRUE(inOrder(trace, {"player created", "trigger 8 \"Level Group Fully Loaded\"",
                              "trigger 8 \"Level Group Fully Loaded\"", "handler save point", "handler game",
                              "trigger 27 \"Route point reached\"", "trigger 27 \"Route point reached\"",
                              "trigger 27 \"Route point reached\"", "trigger 3 \"End of Path\"",
                              "trigger 0 \"Player Proximity\"", "door isOpen 1 animation 0 portal 17",
                              "rooms listed A B", "trigger 5 \"Security Camera Seen Player\"",
                              "trigger 30 \"Red Alert\"", "alarm 3", "soldier HUNTING", "soldier uniHitReaction",
                              "trigger 39 \"Character seen player\"", "soldier uniKnockDown",
                              "trigger 12 \"Character killed\"", "handler save point", "result 1"}))
      << all();
  // The save point of start point 30 comes once before the end's, half a second into the level
  // (before the keys' first Enter); the level stands frozen under it while the save is made, and
  // the game goes on at frame 471.
  EXPECT_EQ(count("handler save point"), 2u) << all();
  EXPECT_GT(firstFrame("handler save point"), 20u) << all();
  EXPECT_LT(firstFrame("handler save point"), 90u) << all();
  EXPECT_EQ(firstFrame("handler game"), 471u) << all();
  SAVE_RECORD saved{};
  EXPECT_NE(SAVE_ReadSlot(0, 0, &saved, 1, 0), 0) << "the save point wrote slot 1";
  EXPECT_EQ(count("trigger 27 \"Route point reached\""), 3u);
  EXPECT_EQ(count("trigger 0 \"Player Proximity\""), 1u);
  EXPECT_EQ(count("soldier uniHitReaction"), 3u) << all();
  // The last frame.
  EXPECT_TRUE(ended());
  EXPECT_EQ(Mission_EndResult(), 1) << "Mission Complete";
  EXPECT_EQ(frame_, kDemoRunLastFrame) << all();
  ASSERT_NE(gPlayerLevelObject, nullptr);
  const xmathMatrix& m = gPlayerLevelObject->sceneObject->placement[gMatrixBuffer];
  EXPECT_EQ(mission_run::stateName(gPlayerLevelObject), "harekComboKick1");
  // Room B streams in on the reader's thread: the soldier's first frames, and with them how the
  // hero's run bends round him, may move by a frame, so his place is pinned to a tenth.
  EXPECT_NEAR(m.m[12], 15.535f, 0.1f);
  EXPECT_NEAR(m.m[13], 0.0f, 0.01f);
  EXPECT_NEAR(m.m[14], 0.210f, 0.1f);
  EXPECT_EQ(gPlayerSceneObject->room, 1) << "in room B";
  EXPECT_FLOAT_EQ(gPlayerLevelObject->health, 250.0f);
  EXPECT_EQ(gAlarmLevel, 3);
}

}  // namespace
