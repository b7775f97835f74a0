// The run mission played through the game's own frame from recorded pad input: the events it
// raises in order, its last frame pinned, the same hashes on every frame of two runs, the order
// kept under another seed, the recorder's tables, and its damaged variants refused or skipped.
#include "mission_run.h"

#include "collision/collision.h"
#include "render/text.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using mission_run::MissionRun;
using mission_run::PadRow;
using mission_run::PadTable;
using mission_run::kPlayFrames;
using mission_run::recordedPlay;

namespace {

constexpr uint32_t kLastFrame = 856;  // the frame the mission ends on

// Whether the events come in the trace in this order (others may stand between them).
::testing::AssertionResult inOrder(const std::vector<std::string>& trace, const std::vector<std::string>& events) {
  size_t at = 0;
  for (const std::string& e : events) {
    const auto found = std::find(trace.begin() + std::ptrdiff_t(at), trace.end(), e);
    if (found == trace.end()) {
      std::string all;
      for (const std::string& t : trace) all += "\n  " + t;
      return ::testing::AssertionFailure() << "\"" << e << "\" missing after event " << at << "; the trace:" << all;
    }
    at = size_t(found - trace.begin()) + 1;
  }
  return ::testing::AssertionSuccess();
}

const std::vector<std::string> kPlayEvents = {
    "player created",
    "trigger 8 \"Level Group Fully Loaded\"",
    "trigger 27 \"Route point reached\"",
    "trigger 27 \"Route point reached\"",
    "trigger 27 \"Route point reached\"",
    "trigger 3 \"End of Path\"",
    "trigger 0 \"Player Proximity\"",
    "door isOpen 1 animation 0 portal 17",
    "rooms listed A B",
    "trigger 5 \"Security Camera Seen Player\"",
    "trigger 30 \"Red Alert\"",
    "alarm 3",
    "trigger 39 \"Character seen player\"",
    "trigger 17 \"Player detected\"",
    "soldier HUNTING",
    "soldier fires",
    "trigger 12 \"Character killed\"",
    "result 1",
};

TEST_F(MissionRun, TheRecordedPlayRaisesTheMissionsEventsInOrderAndEndsOnItsPinnedFrame) {
  ASSERT_TRUE(start(1)) << (gMissionRefusal ? gMissionRefusal : "");
  run(recordedPlay(), kPlayFrames);
  EXPECT_TRUE(inOrder(trace, kPlayEvents));
  // The route's three points are counted before its end, and the door's trigger fires once.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "trigger 27 \"Route point reached\""), 3);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "trigger 0 \"Player Proximity\""), 1);
  // The camera reports the hero once (it stays silent for a while after), and the alarm rises once.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "trigger 5 \"Security Camera Seen Player\""), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "alarm 3"), 1);
  // Through the open door the camera's view holds both rooms.
  EXPECT_TRUE(inOrder(trace, {"door isOpen 1 animation 0 portal 17", "rooms listed A B"}));
  // The soldier goes down to the kicks that struck him before he dies.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "soldier uniHitReaction"), 3);
  EXPECT_TRUE(inOrder(trace, {"soldier uniHitReaction", "soldier uniKnockDown", "trigger 12 \"Character killed\"",
                              "result 1"}));
  EXPECT_EQ(traceFrames.back(), kLastFrame);
  EXPECT_EQ(Mission_EndResult(), 1) << "Mission Complete";
  // The last frame.
  EXPECT_EQ(frame_, kLastFrame);
  ASSERT_NE(gPlayerLevelObject, nullptr);
  const xmathMatrix& m = gPlayerLevelObject->sceneObject->placement[gMatrixBuffer];
  EXPECT_EQ(mission_run::stateName(gPlayerLevelObject), "harekComboKick1");
  EXPECT_NEAR(m.m[12], 15.171f, 0.01f);
  EXPECT_NEAR(m.m[13], 0.0f, 0.01f);
  EXPECT_NEAR(m.m[14], -1.630f, 0.01f);
  EXPECT_EQ(gPlayerSceneObject->room, 1) << "in room B";
  EXPECT_FLOAT_EQ(gPlayerLevelObject->health, 250.0f);
  EXPECT_EQ(gAlarmLevel, 3) << "the camera's red alert stands";
  EXPECT_TRUE(ended());
}

// A run in a child process forked from this one as it stands: the hashes of its frames and its
// trace, written down a pipe (the two runs start from the very same process state).
struct ChildRun {
  std::vector<uint64_t> hashes;
  std::vector<std::string> trace;
};
template <typename Run>
ChildRun runInChild(Run run) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string out;
    run([&](const std::vector<uint64_t>& hashes, const std::vector<std::string>& trace) {
      out = std::to_string(hashes.size()) + "\n";
      for (uint64_t h : hashes) out += std::to_string(h) + "\n";
      for (const std::string& e : trace) out += e + "\n";
    });
    for (size_t at = 0; at < out.size();) {
      const ssize_t n = write(fds[1], out.data() + at, out.size() - at);
      if (n <= 0) break;
      at += size_t(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ChildRun r;
  std::istringstream in(text);
  size_t n = 0;
  in >> n;
  for (size_t i = 0; i < n; ++i) {
    uint64_t h = 0;
    in >> h;
    r.hashes.push_back(h);
  }
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) r.trace.push_back(line);
  return r;
}

// The run on the same seed again: the same hash on every frame; on another seed the events keep
// their order.
TEST_F(MissionRun, TwoRunsGiveTheSameHashOnEveryFrameAndAnotherSeedKeepsTheOrder) {
  auto play = [this](uint32_t seed) {
    return runInChild([this, seed](auto report) {
      if (!start(seed)) return;
      run(recordedPlay(), kPlayFrames);
      report(hashes, trace);
    });
  };
  const ChildRun first = play(7);
  ASSERT_EQ(first.hashes.size(), size_t(kLastFrame) + 1);
  const ChildRun other = play(12345);
  ASSERT_TRUE(start(7)) << (gMissionRefusal ? gMissionRefusal : "");
  run(recordedPlay(), kPlayFrames);
  ASSERT_EQ(hashes.size(), first.hashes.size());
  for (size_t f = 0; f < hashes.size(); ++f) ASSERT_EQ(hashes[f], first.hashes[f]) << "frame " << f;
  EXPECT_EQ(trace, first.trace);
  EXPECT_TRUE(inOrder(other.trace, kPlayEvents));
  EXPECT_NE(other.hashes, first.hashes) << "another seed plays otherwise";
}

// The recorder sees the live run's pad and keeps a row at each change: its table is the play's
// rows the run reached, and its file reads back the same.
TEST_F(MissionRun, TheRecorderWritesTheTableOfALiveRun) {
  ASSERT_TRUE(start(1));
  run(recordedPlay(), kPlayFrames);
  PadTable played;
  for (const PadRow& r : recordedPlay())
    if (r.frame <= frame_) played.push_back(r);
  EXPECT_EQ(recorder.table(), played);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("run_pad_" + std::to_string(getpid()) + ".txt")).string();
  ASSERT_TRUE(recorder.write(path));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  EXPECT_EQ(text.substr(0, text.find('\n')), "600 0 -32000 0");
  EXPECT_EQ(mission_run::padTableParse(text), played);
}


// The damaged variants, each made by the writers: refused at the start with its message, or
// skipped at its object with its message while the run goes on to its last frame.
TEST_F(MissionRun, DamagedVariantsAreRefusedOrSkippedAndTheRunGoesOn) {
  using toollib::RunDamage;
  struct Case {
    RunDamage damage;
    bool refused;
    const char* message;  // in the refusal, or on the debugger output of the run
  };
  const Case cases[] = {
      {RunDamage::FixupPastBlock, true, "Level Load error"},
      {RunDamage::EmptyRoute, false, "Route 0 refused: it has no points"},
      {RunDamage::TwoTokenDoor, false, "BAD DOOR NAME: door_ab"},
      {RunDamage::BadOpcode, false, "Script 3 refused: unknown opcode"},
      {RunDamage::TriggerType61, true, "Level Load error"},
      {RunDamage::MissingGroupBundle, false, "Mission_LoadLevelGroup: File not found"},
      {RunDamage::NoCapsules, false, "No usable collision definition: grunt.mdl stays out of collision"},
      // Refused once the rooms and the door stand: the door goes before the rooms whose portal
      // it holds, and the level's shutdown after it finds nothing freed.
      {RunDamage::MissingHeroModel, true, "Can't find model: harek"},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(toollib::runDamageLabel(c.damage));
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    // The start-up's shared bundles are served empty when unknown; room B's is missing outright.
    if (c.damage == RunDamage::MissingGroupBundle) test_support::MemoryBundles::missing.insert("data\\run_b.all");
    testing::internal::CaptureStderr();
    const bool made = start(1, toollib::runMissionFile(c.damage), toollib::runMissionBundles(c.damage));
    if (made) run(recordedPlay(), 900);
    testing::internal::GetCapturedStderr();
    if (c.refused) {
      EXPECT_FALSE(made);
      ASSERT_NE(gMissionRefusal, nullptr);
      EXPECT_NE(std::string(gMissionRefusal).find(c.message), std::string::npos) << gMissionRefusal;
      EXPECT_TRUE(gGameFlags & 0x2) << "back to the front end";
      EXPECT_EQ(gLevelObjectList, nullptr) << "nothing of the refused mission stays";
      continue;
    }
    ASSERT_TRUE(made) << (gMissionRefusal ? gMissionRefusal : "");
    EXPECT_TRUE(frame_ == 900u || ended()) << "the run reaches its last frame or the mission's end: " << frame_;
    EXPECT_NE(log().find(c.message), std::string::npos) << log();
    switch (c.damage) {
      case RunDamage::EmptyRoute:
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "trigger 27 \"Route point reached\""), 0);
        break;
      case RunDamage::TwoTokenDoor:
        EXPECT_EQ(door(), nullptr) << "the door is skipped";
        EXPECT_TRUE(inOrder(trace, {"trigger 0 \"Player Proximity\""}));
        break;
      case RunDamage::BadOpcode:
        // The near-door script stops at its bad word: the door stays locked and shut.
        EXPECT_TRUE(inOrder(trace, {"trigger 0 \"Player Proximity\""}));
        EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                                [](const std::string& e) { return e.rfind("door isOpen 1", 0) == 0; }),
                  0);
        break;
      case RunDamage::MissingGroupBundle:
        EXPECT_EQ(roomGet(1), nullptr) << "room B never stands";
        EXPECT_NE(roomGet(0), nullptr);
        break;
      default: break;
    }
  }
}

// The placeholders the run reaches, listed once each in the order first reached: none of those
// whose owners stand in for them any more.
TEST_F(MissionRun, TheRunListsThePlaceholdersItReached) {
  ASSERT_TRUE(start(1));
  run(recordedPlay(), kPlayFrames);
  std::vector<std::string> reached;
  for (const std::string& c : pending::calls())
    if (std::find(reached.begin(), reached.end(), c) == reached.end()) reached.push_back(c);
  std::string list;
  for (const std::string& c : reached) list += c + " ";
  RecordProperty("placeholders", list);
  for (const char* retired : {"levelObjectAiBlock", "Mission_GetModel", "FE_LoadMission", "stateAiPathToSearchPoint",
                              "stateAiFollowsFloor", "stateAiUpdateFallState", "stateAiGenericReturnState",
                              "controlStatePlayerStep", "controlStateFrameReset", "naviBlockAround", "alarmCheckHunters",
                              "harekStateKeepsFightMarks", "harekClearStateAttack", "aiDebugLines",
                              "heroSelectTarget", "harekRefreshStrikeTarget", "harekIsAirborne",
                              "stateAiIsFightLocked", "harekNavigationRefresh", "stateAiInSurrender",
                              "screenfxSetDefaults", "effectsResetState", "worldSetFrameCameraMatrix",
                              "snd_player_position", "rewardMessagesDraw", "roomDrawPlayerRoomDebug",
                              "xbprim_reset_recorder_colours", "effectsShowCameraSighting",
                              "gameCamSetStanceFlag", "objectAnimationAtExitPoint",
                              "alarmSoundStep", "executorForgetVentGasSound"})
    EXPECT_EQ(std::count(reached.begin(), reached.end(), std::string(retired)), 0) << retired << " in: " << list;
}

}  // namespace

namespace {
// The run mission whose door's trigger never fires: the door stays shut and locked.
std::vector<uint8_t> shutDoorMission() {
  toollib::MissionWriter m = toollib::runMission();
  for (toollib::MissionWriter::Trigger& t : m.triggers)
    if (t.type == 0 && !t.params.empty()) {
      const float never = 0.001f;
      std::memcpy(&t.params[0], &never, 4);
    }
  return m.file();
}
}  // namespace

// With its trigger never firing the door stays shut and locked: the recorded play's run across
// room A ends against it.
TEST_F(MissionRun, TheShutDoorStopsTheRunningHero) {
  ASSERT_TRUE(start(1, shutDoorMission(), toollib::runMissionBundles())) << (gMissionRefusal ? gMissionRefusal : "");
  float furthest = -100;
  for (int i = 0; i < 720 && !ended(); ++i) {
    pass(recordedPlay());
    if (gPlayerLevelObject) furthest = std::max(furthest, gPlayerLevelObject->sceneObject->placement[gMatrixBuffer].m[12]);
  }
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "trigger 0 \"Player Proximity\""), 0);
  ASSERT_NE(gPlayerLevelObject, nullptr);
  // He ran up to the door (the play's run ends on frame 700) and no further.
  EXPECT_GT(furthest, 9.0f);
  EXPECT_LT(furthest, 10.0f) << "the door stands at x 10";
  EXPECT_EQ(gPlayerSceneObject->room, 0) << "in room A";
}

namespace mission_run {
namespace {

// The sound listener's player position is the hero's, as the room pass last took it from his
// placement; a message placed by the hero in his room is shown by the world update's step.
TEST_F(MissionRun, TheListenerFollowsTheHeroAndAMessageNearHimIsShown) {
  ASSERT_TRUE(start(1));
  run(recordedPlay(), 200);
  ASSERT_NE(gPlayerLevelObject, nullptr);
  const float* heard = snd_player_position();
  ASSERT_NE(heard, nullptr);
  const xmathMatrix& p = gPlayerLevelObject->sceneObject->placement[gMatrixBuffer & 1];
  EXPECT_NEAR(heard[0], p.m[12], 1e-4f);
  EXPECT_NEAR(heard[1], p.m[13], 1e-4f);
  EXPECT_NEAR(heard[2], p.m[14], 1e-4f);

  const float at[3] = {heard[0], heard[1], heard[2]};
  textAddPositionalMessage(int16_t(gPlayerRoom), at, 5.0f, "near the hero", 0, 1.0f);
  const float far[3] = {heard[0] + 500.0f, heard[1], heard[2]};
  textAddPositionalMessage(int16_t(gPlayerRoom), far, 1.0f, "far away", 0, 1.0f);
  ASSERT_EQ(textPositionalMessageCount(), 2);
  run(recordedPlay(), 2);
  EXPECT_EQ(textPositionalMessageCount(), 1) << "the near one was shown, the far one waits";
}

}  // namespace
}  // namespace mission_run
