// The mission's end, its title cards, objectives and music through the game's own frame on
// missions of our writer: the scripts end it and complete objectives, the frames show the cards,
// flash the banner and leave the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ai/controlstate.h"
#include "camera/dcam.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/xbinput.h"
#include "frontend/frontend.h"
#include "frontend/savepoint.h"
#include "host/dinput8.h"
#include "game/game_frame.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "render/Print.h"
#include "render/text.h"
#include "sound/music.h"
#include "support/clock.h"
#include "support/placed_shot.h"
#include "support/mission_fixture.h"

namespace {
using toollib::MissionWriter;
using toollib::ScriptAsm;

// A fighting state (one of the flags the combat music counts) and a quiet one.
const CONTROL_STATE kFighting = {"fighting", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x8};
const CONTROL_STATE kCalm = {"calm", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x1};

class MissionEnd : public game_frame_test::GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    gMission = 1;
    gGameFlags = 0;
    gStartPoint = 29;
    gMissionFrameCount = 10;
    gFrameStart = 0;
    gHarekControlTaken = 0;
    gMissionRestartFlag = 0;
    Mission_ResetTitles();
    textClearMessages();
    // Our own texts over the program's: mission 1's parts, some left empty.
    saved = gTextTable;
    const char* const* english = textGetTable(0).ui;
    for (int32_t i = 0; i < TEXT_UI_COUNT; ++i) texts.push_back(english[i]);
    texts.push_back(nullptr);
    texts[345] = "Gate";
    texts[346] = "";
    texts[347] = "Yard";
    texts[348] = "";
    texts[349] = "";
    texts[350] = "Lab";
    texts[351] = "";
    texts[354] = "Roof";
    gTextTable = texts.data();
    // The pad as the start-up sets it, reading the keyboard the save point is answered with.
    PadInit(&gPad, 0, 0);
    inputDefaultButtonMap(&gPad);
    inputSetGameMode();
    gPadHeld = gPadPrev = 0;
  }
  void TearDown() override {
    ReleaseInputDevices();
    gPadHeld = gPadPrev = 0;
    gTextTable = saved;
    gGameFlags = 0;
    gHarekControlTaken = 0;
    GameFrame::TearDown();
  }
  // The corridor with the hero and the guard, two objectives of start point 29 and one of 31,
  // and script 0 that runs the command given (with its operands pushed first).
  void start(const ScriptAsm& code) {
    MissionWriter m = twoRooms();
    m.objectiveList = {{"Find the gate", 29, "", -1}, {"Open the gate", 29, "Gate open", -1}, {"Cross the yard", 31, "", -1}};
    m.addScript(code);
    makeCharacters(m);
    guard->ai->currentState = &kCalm;
  }
  void runScript() { ASSERT_NE(scriptStart(&gScriptExecutor, 0, 0, nullptr, 1, 0), nullptr); }
  // One pass of the main loop 1/60 s after the last; answers its frame time.
  float pass() {
    nowMs += 1000 / 60 + 1;
    test_support::TestClock::setMs(nowMs);
    mainRunPass();
    return gFrameTime;
  }
  // A pass with a key pressed, then the pass that sees it released.
  float press(int key) {
    dinput_test_push_key(key, true);
    float t = pass();
    dinput_test_push_key(key, false);
    return t + pass();
  }
  // The completed mission's save point, over the frozen game: CONTINUE, then Yes to going on
  // without a save, until the screen has faded out.
  void continueFromSavePoint() {
    for (int i = 0; i < 120 && savePointView().phase != 2; ++i) pass();
    ASSERT_EQ(savePointView().phase, 2);
    for (int i = 0; i < 3 && savePointView().menu != 0; ++i) press(kSdlScancodeRight);
    press(kSdlScancodeReturn);
    ASSERT_EQ(savePointView().state, SAVEPOINT_ASK_CONTINUE);
    if (savePointView().choice != 1) press(kSdlScancodeLeft);
    press(kSdlScancodeReturn);
    for (int i = 0; i < 120 && mainCurrentHandler() == &gSavePointHandler; ++i) pass();
    ASSERT_NE(mainCurrentHandler(), &gSavePointHandler);
  }
  std::string message() { return textCurrentMessage().showing ? textCurrentMessage().lines[0] : ""; }
  test_support::TestClock clock{1000, 0};
  uint64_t nowMs = 1000;
  const char* const* saved = nullptr;
  std::vector<const char*> texts;
};

// Command 64 with a result of 1 ends the mission once: the hero's controls are taken, the banner
// reads "Mission Complete" half of every 32 frames, and 3 seconds later the level is left. A
// second end changes nothing.
TEST_F(MissionEnd, TheEndCommandEndsOnceFlashesTheBannerAndLeavesAfterThreeSeconds) {
  start(ScriptAsm().imm(1).cmd(64).ret());
  EXPECT_EQ(Mission_EndBannerText(), nullptr);
  runScript();
  pass();
  ASSERT_TRUE(gGameFlags & GAME_FLAG_MISSION_END);
  EXPECT_EQ(gHarekControlTaken, 1);
  EXPECT_EQ(Mission_EndResult(), 1);
  // The completed mission pushed its save point over the frozen game; the end waits for it.
  ASSERT_EQ(mainCurrentHandler(), &gSavePointHandler);
  continueFromSavePoint();
  EXPECT_FALSE(gGameFlags & GAME_FLAG_LEAVE_LEVEL);
  gHarekControlTaken = 0;
  Mission_End(2);
  EXPECT_EQ(Mission_EndResult(), 1) << "a second end is refused";
  EXPECT_EQ(gHarekControlTaken, 0);
  float elapsed = 0;
  int32_t shown = 0, dark = 0;
  while (!(gGameFlags & GAME_FLAG_LEAVE_LEVEL) && elapsed < 10.0f) {
    elapsed += pass();
    const char* text = Mission_EndBannerText();
    if (!text) {
      ++dark;
      continue;
    }
    ++shown;
    EXPECT_LT(gFrameCount % 32, 16u) << "the banner shows on the first half of the flash";
    EXPECT_STREQ(text, "Mission Complete");
  }
  EXPECT_TRUE(gGameFlags & GAME_FLAG_LEAVE_LEVEL);
  EXPECT_NEAR(elapsed, 3.0f, 0.05f);
  EXPECT_GT(shown, 60);
  EXPECT_GT(dark, 60);
}

// Result 0 marks the mission failed and nothing else; an end with another result (the hero's
// scripted deaths give them) reads "Mission Failure".
TEST_F(MissionEnd, AFailureOnlyMarksTheMissionAndAnotherResultReadsFailure) {
  start(ScriptAsm().imm(0).cmd(64).ret());
  // The script's step alone: a frame of a failed mission goes on to the game-over screens.
  runScript();
  executorStepAll(&gScriptExecutor);
  EXPECT_TRUE(gGameFlags & GAME_FLAG_MISSION_FAILED);
  EXPECT_FALSE(gGameFlags & GAME_FLAG_MISSION_END);
  EXPECT_EQ(gHarekControlTaken, 0);
  gGameFlags = 0;
  Mission_End(3);
  std::string text;
  for (int i = 0; i < 32 && text.empty(); ++i) {
    pass();
    if (const char* t = Mission_EndBannerText()) text = t;
  }
  EXPECT_EQ(text, "Mission Failure");
}

// One second into the start the part title shows, at five seconds the first objective not done;
// command 263 completes an objective: its completion text ("Objective Completed" without one),
// then the next objective of the start point.
TEST_F(MissionEnd, TitleCardsAndObjectivesShowThroughTheFrames) {
  start(ScriptAsm().ref(35, 0).cmd(263).ret());
  float elapsed = 0;
  while (elapsed < 0.95f) elapsed += pass();
  EXPECT_EQ(message(), "");
  while (elapsed < 1.1f) elapsed += pass();
  EXPECT_EQ(message(), "Gate");
  while (elapsed < 4.9f) elapsed += pass();
  EXPECT_NE(message(), "Find the gate");
  while (elapsed < 5.6f) elapsed += pass();
  EXPECT_EQ(message(), "Find the gate");
  while (elapsed < 11.0f) elapsed += pass();
  // The objective done: the completion message, then the next one.
  runScript();
  pass();
  EXPECT_EQ(missionU32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_OBJECTIVE, 0)) + 16), 1u);
  EXPECT_EQ(message(), "Objective Completed");
  EXPECT_EQ(Mission_FindCurrentObjective(), test_support::missionRecordAddress(MT_OBJECTIVE, 1));
  while (elapsed < 15.5f) elapsed += pass();
  EXPECT_EQ(message(), "Open the gate");
  Mission_CompleteObjective(test_support::missionRecordAddress(MT_OBJECTIVE, 1));
  pass();
  EXPECT_EQ(message(), "Gate open") << "its own completion text";
  EXPECT_EQ(Mission_FindCurrentObjective(), nullptr) << "the other objective belongs to start point 31";
  MISSION_OBJECTIVE_ROW rows[MISSION_OBJECTIVE_ROWS];
  ASSERT_EQ(Mission_GetStartPointObjectives(rows, MISSION_OBJECTIVE_ROWS), 2);
  EXPECT_STREQ(rows[0].text, "Find the gate");
  EXPECT_EQ(rows[0].completed, 1);
  EXPECT_EQ(rows[1].completed, 1);
  Mission_ResetObjectives();
  EXPECT_EQ(Mission_FindCurrentObjective(), test_support::missionRecordAddress(MT_OBJECTIVE, 0));
}

// A director camera holds the cards back; so does the hero out of the world.
TEST_F(MissionEnd, TheCardsWaitWhileADirectorCameraHasTheView) {
  start(ScriptAsm().ret());
  // A shot of 2 s from a placed matrix holds the view; it hands it back by itself.
  dcamReset();
  const test_support::PlacedShot shot(2.0f);
  ASSERT_EQ(gDirectorCamActive, 1);
  float elapsed = 0;
  while (elapsed < 2.0f) elapsed += pass();
  EXPECT_EQ(message(), "");
  while (gDirectorCamActive && elapsed < 2.5f) elapsed += pass();
  ASSERT_EQ(gDirectorCamActive, 0);
  hero->worldFlags |= LOBJ_WORLD_OUT;
  while (elapsed < 4.0f) elapsed += pass();
  EXPECT_EQ(message(), "");
  hero->worldFlags &= ~LOBJ_WORLD_OUT;
  while (elapsed < 5.1f) elapsed += pass();
  EXPECT_EQ(message(), "Gate");
}

// The combat music starts only from the calm music, while a character fights, and goes back to
// it five seconds after the last fighter stops.
TEST_F(MissionEnd, CombatMusicStartsFromCalmAndReturnsFiveSecondsAfterTheFight) {
  start(ScriptAsm().ret());
  gMusicKind = 1;
  guard->ai->currentState = &kFighting;
  for (int i = 0; i < 10; ++i) pass();
  EXPECT_EQ(gMusicKind, 1) << "not from another kind";
  gMusicKind = 0;
  pass();
  EXPECT_EQ(gMusicKind, 7);
  guard->ai->currentState = &kCalm;
  float quiet = 0;
  while (gMusicKind == 7 && quiet < 10.0f) quiet += pass();
  EXPECT_EQ(gMusicKind, 0);
  EXPECT_NEAR(quiet, 5.0f, 0.05f);
}

// The part title of a start point: the text it falls on or the last non-empty one before it,
// never before the mission's first part text (missions 5 and 6 have none); mission 1 numbers its
// parts by the text found.
TEST_F(MissionEnd, PartTitlesStepBackOverEmptyTextsAndStopAtTheFirst) {
  struct Case {
    uint32_t mission;
    int32_t startPoint, back;
    const char* title;
    int32_t part;
  } cases[] = {
      {1, 29, 0, "Gate", 1}, {1, 30, 0, "Gate", 1}, {1, 31, 0, "Yard", 2}, {1, 33, 0, "Yard", 2},
      {1, 34, 0, "Lab", 3},  {1, 35, 1, "Lab", 3},  {1, 38, 0, "Roof", 4}, {1, 60, 0, "Roof", 4},
      {1, 20, 0, "Gate", 1},  // before the first start point: the first text
      {5, 46, 0, "", 0},      {6, 0, 0, "", 0},     {1, 15, 0, "Debug Start Point", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mission) + "/" + std::to_string(c.startPoint));
    gMission = c.mission;
    gStartPoint = c.startPoint;
    gActPart = -1;
    const char* title = Mission_GetObjectiveText(c.back);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, c.title);
    EXPECT_EQ(gActPart, c.part);
    EXPECT_STREQ(Mission_GetStartPointObjectiveText(int32_t(c.mission), c.startPoint - c.back), c.title);
  }
  gGameFlags |= GAME_FLAG_CHALLENGE | (1u << 6);
  EXPECT_EQ(Mission_GetObjectiveText(0), nullptr);
  EXPECT_EQ(Mission_GetLastPartText(), nullptr);
  EXPECT_STREQ(Mission_GetTitleText(), gTextTable[TEXT_CHALLENGE_NAME_FIRST + 1]);
  gGameFlags = 0;
  gMission = 1;
  EXPECT_STREQ(Mission_GetTitleText(), gTextTable[TEXT_MISSION_NAME_FIRST + 1]);
  EXPECT_STREQ(Mission_GetLastPartText(), "Roof");
  // Every level-select start point of act 1 shows its own part.
  const int32_t* points = Mission_GetLevelSelectStartPoints(1);
  std::vector<std::string> titles;
  for (int32_t i = 0; points[i] != -1; ++i) titles.push_back(Mission_GetStartPointObjectiveText(1, points[i]));
  EXPECT_EQ(titles, (std::vector<std::string>{"Gate", "Yard", "Lab", "Roof"}));
  EXPECT_EQ(Mission_GetLevelSelectStartPoints(7)[0], -1);
}

// The act's picture: acts 1-6 by mission (7 and 8 are acts 5 and 6), the challenge medals, the
// title screen otherwise; the language path through the front end's hook.
const char* languagePath(const char* name) {
  static std::string path;
  path = std::string("lang\\") + name;
  return path.c_str();
}
TEST_F(MissionEnd, TheActPictureFollowsTheMissionOrTheMedal) {
  struct Case {
    uint32_t mission, flags;
    const char* name;
  } cases[] = {
      {1, 0, "act1.xpr"},           {4, 0, "act4.xpr"},
      {7, 0, "act5.xpr"},           {8, 0, "act6.xpr"},
      {5, 0, "act5.xpr"},           {0, 0, "titlescreen.xpr"},
      {1, GAME_FLAG_CHALLENGE, "ChallengeBronze.xpr"},
      {1, GAME_FLAG_CHALLENGE | (1u << 6), "ChallengeSilver.xpr"},
      {1, GAME_FLAG_CHALLENGE | (2u << 6), "ChallengeGold.xpr"},
      {1, GAME_FLAG_CHALLENGE | (3u << 6), "titlescreen.xpr"},  // no medal of its own
  };
  const auto saved = gFeLanguageFilePath;
  gFeLanguageFilePath = languagePath;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gMission = c.mission;
    gGameFlags = c.flags;
    EXPECT_EQ(std::string(Mission_LoadActTexturePack()), std::string("lang\\") + c.name);
    EXPECT_EQ(std::string(Mission_ActImageDataPath()), std::string("data\\") + c.name);
  }
  gFeLanguageFilePath = saved;
  gGameFlags = 0;
}

// The act and mission numbers.
TEST_F(MissionEnd, ActsAndMissionsMapBothWays) {
  struct Case {
    uint32_t mission;
    int32_t actIndex, next, act;
  } cases[] = {{1, 0, 2, 1}, {4, 3, 7, 4}, {5, 4, 6, 3}, {6, 4, 7, 4}, {7, 4, 8, 5}, {8, 7, 9, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    gMission = c.mission;
    EXPECT_EQ(Mission_GetActIndex(), c.actIndex);
    EXPECT_EQ(Mission_GetNextMission(), c.next);
    EXPECT_EQ(Mission_MissionToAct(int32_t(c.mission)), c.act);
    if (c.mission < 5 || c.mission > 6) {
      EXPECT_EQ(Mission_ActToMission(c.act), int32_t(c.mission));
    }
  }
}

}  // namespace

// The strike levels by the dog tags banked and this mission's: what is missing for the next
// level, the raise, and the thresholds the whole count stands on or goes to next.
TEST(MissionStrikeLevels, TagsMissingTheRaiseAndTheThresholds) {
  struct Case {
    int32_t mission, level, banked, pending;
    int32_t missing, levelAfterAsk;
    int32_t raisedTo;
    uint32_t onThreshold;
    int32_t next;
  } cases[] = {
      {1, 0, 0, 0, 10, 0, 1, 0, 10},
      {1, 0, 9, 1, 1, 0, 1, 1, 30},
      {1, 0, 10, 0, 0, 0, 1, 1, 30},
      {2, 1, 29, 0, 1, 1, 1, 0, 30},
      {2, 1, 30, 0, 0, 1, 2, 1, 60},
      {3, 2, 40, 20, 20, 2, 2, 1, 0},
      {3, 2, 75, 0, -15, 2, 3, 0, 0},
      {4, 3, 75, 0, 1, 3, 3, 0, 0},
      {8, 1, 12, 0, 1, 3, 1, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mission " << c.mission << " level " << c.level << " tags " << c.banked);
    gMission = uint32_t(c.mission);
    gStrikeLevel = c.level;
    gDogTagTotal = c.banked;
    Mission_ResetStats();
    gMissionStats.block[MISSION_STATS_DOG_TAGS] = uint8_t(c.pending);
    EXPECT_EQ(Mission_StrikePointsToNextLevel(), c.missing);
    EXPECT_EQ(gStrikeLevel, c.levelAfterAsk) << "the last mission gives level 3 at once";
    EXPECT_EQ(Mission_IsStrikeThreshold(), c.onThreshold);
    EXPECT_EQ(Mission_NextStrikeThreshold(), c.next);
    gStrikeLevelRedraw = 0;
    Mission_UpdateStrikeLevel();
    EXPECT_EQ(gStrikeLevel, c.raisedTo);
    EXPECT_EQ(gStrikeLevelRedraw, 1);
  }
  // The save point's check raises only when the banked tags reached the level's threshold.
  struct Check {
    int32_t level, banked, answer, after;
  } checks[] = {{0, 9, 0, 0}, {0, 10, 1, 1}, {0, 45, 1, 2}, {1, 29, 0, 1}, {2, 60, 1, 3}, {3, 500, 0, 3}};
  for (const Check& c : checks) {
    SCOPED_TRACE(testing::Message() << "check at level " << c.level << " with " << c.banked);
    gMission = 2;
    gStrikeLevel = c.level;
    gDogTagTotal = c.banked;
    EXPECT_EQ(Mission_CheckStrikeLevel(), c.answer);
    EXPECT_EQ(gStrikeLevel, c.after);
  }
  gMission = 0;
  gStrikeLevel = 0;
  gDogTagTotal = 0;
  Mission_ResetStats();
}
