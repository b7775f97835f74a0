// The save-point screen through the main loop's own passes: pushed over the running game as the
// mission code pushes it, real keys through SDL and the pad layer walk its states, its page
// counts the mission up, and its saves land in the slot files of a scratch base directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/inifile.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "core/xbinput.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/hud_fixture.h"
#include "frontend/pause.h"
#include "frontend/savegame.h"
#include "frontend/savepoint.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "host/dinput8.h"
#include "host/win32.h"
#include "level/mission.h"
#include "level/missionneeds.h"
#include "render/textids.h"
#include "savewriter.h"
#include "sound/music.h"
#include "support/calls.h"
#include "support/fatal.h"

extern MAIN_HANDLER gGameHandler;

namespace fs = std::filesystem;

namespace {

// In the menus Return accepts, Escape goes back and the arrows move.
constexpr int kAccept = kSdlScancodeReturn, kBack = kSdlScancodeEscape;
constexpr int kUp = kSdlScancodeUp, kDown = kSdlScancodeDown, kLeft = kSdlScancodeLeft, kRight = kSdlScancodeRight;

// The clock behind GetTickCount: milliseconds the test sets, moving on 100 ns a read.
uint64_t gClockNs = 0;
uint64_t testClock() { return gClockNs += 100; }
// Milliseconds of the clock (GetTickCount takes them modulo 2^32).
void setTicks(uint64_t ms) { gClockNs = ms * 1000000; }

// 2026-03-14 09:26:53, local time.
std::tm pinnedTime() {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 2;
  t.tm_mday = 14;
  t.tm_hour = 9;
  t.tm_min = 26;
  t.tm_sec = 53;
  return t;
}

std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A full disk once a file has 64 bytes written (the high-score file is smaller and gets through).
bool diskFullAt64(size_t written) { return written < 64; }

// One press and what the screen then shows.
struct Press {
  std::vector<int> keys;
  int32_t state;
  int32_t textId;  // -1: no state text
  int32_t choice;  // the question's choice, -1: not checked
  int32_t menu = -1;  // the menu's choice, -1: not checked
};

class SavePointTest : public hud_test::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    mainResetHandlers();
    gameInstallHooks();
    pc_reset_window_state();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    PadInit(&gPad, 0, 0);
    inputDefaultButtonMap(&gPad);
    inputSetGameMode();
    gPadHeld = gPadPrev = 0;
    gGamePaused = 0;
    gWorldTime = 1.0f;
    gDialogueBoxRequest = gStrikeScreenRequest = gPauseRequest = 0;
    const char* tmp = std::getenv("RAVVIK_TEST_TMP");
    dir_ = (tmp ? fs::path(tmp) : fs::temp_directory_path()) /
           ("savepoint_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::snprintf(gBaseDir, sizeof gBaseDir, "%s", dir_.string().c_str());
    SAVE_SetTimeSource(pinnedTime);
    ini_set_write_hook(nullptr);
    setTicks(5000);
    host_set_clock(testClock);
    gSaveRecord = SAVE_RECORD{};
    gDogTagTotal = gDossierFileCount = gComicCoverCount = 0;
    gComicCoverBits = gDossierFileBits = 0;
    gTotalScore = 0;
    gStrikeLevel = 0;
    gGameNumber = 7;
    gStartPoint = 29;
    gNextMissionPending = 1;
    gFeReturnToChallenge = 0;
    Mission_ResetStats();
    HISCORE_TABLE table{};
    const toollib::HiscoreFields d;
    for (int i = 0; i < 5; ++i) {
      table.score[i] = d.score[i];
      std::memcpy(table.initials[i], d.initials[i].data(), 3);
      table.gameNumber[i] = d.gameNumber[i];
    }
    gHiscoreTable = table;
    std::memcpy(gEnteredInitials, "AAA", 3);
    game_ = gGameHandler;
    game_.enter = nullptr;  // the level is already running
    game_.leave = nullptr;
    mainPushHandler(&game_);
    gCurrentCamera = nullptr;
  }
  void TearDown() override {
    mainResetHandlers();
    host_set_clock(nullptr);
    SAVE_SetTimeSource(nullptr);
    ini_set_write_hook(nullptr);
    ReleaseInputDevices();
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("RavvikVendrok", nullptr);
    gPadHeld = gPadPrev = 0;
    gGamePaused = 0;
    gGameFlags = 0;
    gStrikeLevel = 0;
    gBaseDir[0] = 0;
    fs::remove_all(dir_);
    HudTest::TearDown();
  }
  // One pass of the main loop with these keys held in it (released for the next).
  void step(const std::vector<int>& keys = {}) {
    for (int k : keys) dinput_test_push_key(k, true);
    pending::clear();
    mainRunPass();
    for (int k : keys) dinput_test_push_key(k, false);
  }
  // A press: the pass with the keys down, then the pass that sees them released.
  void pass(const std::vector<int>& keys = {}) {
    step(keys);
    if (!keys.empty()) step();
  }
  void passes(int n) {
    for (int i = 0; i < n; ++i) pass();
  }
  bool onTop() const { return mainCurrentHandler() == &gSavePointHandler; }
  // Pushed as the mission code pushes it, then the frames until the page stands.
  void open() {
    mainPushHandler(saveSavePointHandler());
    ASSERT_TRUE(onTop());
    for (int i = 0; i < 80 && savePointView().phase != 2; ++i) pass();
    ASSERT_EQ(savePointView().phase, 2);
    ASSERT_EQ(savePointView().alpha, 255);
  }
  // From the menu: SAVE, Yes to "Save Mission?", and the slot list stands.
  void toSlotList() {
    for (int i = 0; i < 3 && savePointView().menu != 1; ++i) pass({kRight});
    pass({kAccept});
    pass({kLeft});
    pass({kAccept});
    ASSERT_EQ(savePointView().state, SAVEPOINT_SLOTS);
  }
  void leaveAndClose() {
    for (int i = 0; i < 80 && onTop(); ++i) pass();
    ASSERT_FALSE(onTop());
  }
  fs::path slot(int n) const { return dir_ / "Save" / ("Ravvik0" + std::to_string(n) + ".SAV"); }
  // The presses one after another, each checked against what the screen then shows.
  void walk(const std::vector<Press>& presses) {
    int i = 0;
    for (const Press& p : presses) {
      SCOPED_TRACE(i++);
      pass(p.keys);
      const SAVEPOINT_VIEW v = savePointView();
      EXPECT_EQ(v.state, p.state);
      EXPECT_STREQ(v.stateText, p.textId < 0 ? "" : gTextTable[p.textId]);
      if (p.choice >= 0) {
        EXPECT_EQ(v.choice, p.choice);
      }
      if (p.menu >= 0) {
        EXPECT_EQ(v.menu, p.menu);
      }
    }
  }

  MAIN_HANDLER game_{};
  fs::path dir_;
};

TEST_F(SavePointTest, TheStatesFromTheMenuThroughASaveAndBackToTheMenu) {
  open();
  ASSERT_EQ(savePointView().state, SAVEPOINT_MENU);
  for (int i = 0; i < 3 && savePointView().menu != 0; ++i) pass({kRight});
  ASSERT_EQ(savePointView().menu, 0);
  walk({
           // CONTINUE before a save asks first; the question opens on No.
           {{kAccept}, SAVEPOINT_ASK_CONTINUE, TEXT_CONTINUE_WITHOUT_SAVING, 0},
           {{kAccept}, SAVEPOINT_MENU, -1, -1, 0},
           // The menu wraps from CONTINUE to EXIT and back; SAVE waits for the unit, then asks.
           {{kLeft}, SAVEPOINT_MENU, -1, -1, 2},
           {{kRight}, SAVEPOINT_MENU, -1, -1, 0},
           {{kRight}, SAVEPOINT_MENU, -1, -1, 1},
           {{kAccept}, SAVEPOINT_ASK_SAVE, TEXT_SAVE_MISSION, 0},
           // Back on "Save Mission?" asks "Cancel save?"; No goes round to "Save Mission?" again.
           {{kBack}, SAVEPOINT_ASK_CANCEL, TEXT_CANCEL_SAVE, 0},
           {{kAccept}, SAVEPOINT_ASK_SAVE, TEXT_SAVE_MISSION, 0},
           {{kLeft}, SAVEPOINT_ASK_SAVE, TEXT_SAVE_MISSION, 1},
           {{kAccept}, SAVEPOINT_SLOTS, -1, -1},
           // Back in the slot list returns to the question.
           {{kBack}, SAVEPOINT_ASK_SAVE, TEXT_SAVE_MISSION, 0},
           {{kRight}, SAVEPOINT_ASK_SAVE, TEXT_SAVE_MISSION, 1},
           {{kAccept}, SAVEPOINT_SLOTS, -1, -1},
  });
  // The slot cursor wraps from slot 1 to slot 8 and back.
  const int32_t first = savePointView().slot;
  for (int i = 0; i < 8 && savePointView().slot != 0; ++i) pass({kDown});
  ASSERT_EQ(savePointView().slot, 0) << first;
  pass({kUp});
  EXPECT_EQ(savePointView().slot, 7);
  pass({kDown});
  EXPECT_EQ(savePointView().slot, 0);
  // An empty slot is written without asking: "Saving game..." for 20 frames.
  step({kAccept});
  EXPECT_EQ(savePointView().state, SAVEPOINT_SAVING);
  EXPECT_EQ(saveIsWriting(), 1);
  int frames = 0;
  while (savePointView().state == SAVEPOINT_SAVING && frames < 40) {
    EXPECT_STREQ(savePointView().stateText, gTextTable[TEXT_SAVING_GAME]);
    EXPECT_FALSE(fs::exists(slot(1))) << frames;
    step();
    ++frames;
  }
  EXPECT_EQ(frames, 20);
  EXPECT_EQ(saveIsWriting(), 0);
  EXPECT_TRUE(fs::exists(slot(1)));
  EXPECT_EQ(savePointView().state, SAVEPOINT_SAVED);
  EXPECT_STREQ(savePointView().stateText, gTextTable[TEXT_SAVE_COMPLETED]);
  // Accept skips the message; the menu then stands on CONTINUE, which now leaves at once.
  pass({kAccept});
  EXPECT_EQ(savePointView().state, SAVEPOINT_MENU);
  EXPECT_EQ(savePointView().menu, 0);
  EXPECT_TRUE(savePointView().savedThisVisit);
  pass({kAccept});
  EXPECT_EQ(savePointView().phase, 1);
  EXPECT_EQ(savePointView().state, SAVEPOINT_MENU);
  leaveAndClose();
  EXPECT_EQ(mainCurrentHandler(), &game_);
  EXPECT_EQ(gGamePaused, 0);
  EXPECT_FALSE(gGameFlags & GAME_FLAG_HARDWARE_FROZEN);
  EXPECT_FALSE(gGameFlags & GAME_FLAG_LEAVE_LEVEL);
  EXPECT_EQ(gNextMissionPending, 1) << "the next mission still follows";
}

TEST_F(SavePointTest, SaveCompletedLeavesAfterOneAndAHalfSecondsAcrossTheTickCountersWrap) {
  struct Case {
    uint64_t start;  // the tick counter wraps 700 ms after the second start
  } cases[] = {{5000}, {0xFFFFFFFFull - 700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    mainResetHandlers();
    mainPushHandler(&game_);
    fs::remove_all(dir_ / "Save");
    open();
    toSlotList();
    setTicks(c.start);
    step({kAccept});
    for (int i = 0; i < 40 && savePointView().state == SAVEPOINT_SAVING; ++i) step();
    ASSERT_EQ(savePointView().state, SAVEPOINT_SAVED);
    // The message's clock started at the write, a little before now; a pass of the main loop
    // waits out a frame (about 17 ms) on the clock.
    const uint64_t savedAt = gClockNs / 1000000;
    setTicks(savedAt + 1450);
    step();
    EXPECT_EQ(c.start > 5000, GetTickCount() < 5000) << "the counter wrapped";
    EXPECT_LT(uint32_t(GetTickCount() - uint32_t(savedAt)), 1500u);
    EXPECT_EQ(savePointView().state, SAVEPOINT_SAVED) << "still shown";
    setTicks(savedAt + 1500);
    passes(2);
    EXPECT_EQ(savePointView().state, SAVEPOINT_MENU);
    EXPECT_EQ(savePointView().menu, 0);
  }
}

TEST_F(SavePointTest, AnOccupiedSlotAsksBeforeItIsOverwrittenAndAnUnreadableOneIsWrittenAtOnce) {
  toollib::SaveSlotFields old;
  old.totalScore = 4321;
  writeBytes(slot(1), toollib::saveSlotImage(old));
  std::vector<uint8_t> broken = toollib::saveSlotImage(old);
  broken[0x40] ^= 0x5A;  // the checksum no longer matches
  writeBytes(slot(2), broken);
  open();
  toSlotList();
  for (int i = 0; i < 8 && savePointView().slot != 0; ++i) pass({kDown});
  pass({kAccept});
  EXPECT_EQ(savePointView().state, SAVEPOINT_ASK_OVERWRITE);
  EXPECT_STREQ(savePointView().stateText, gTextTable[TEXT_OVERWRITE_SAVE]);
  EXPECT_EQ(savePointView().choice, 0);
  pass({kAccept});  // No
  EXPECT_EQ(savePointView().state, SAVEPOINT_SLOTS);
  EXPECT_EQ(readBytes(slot(1)), toollib::saveSlotImage(old));
  pass({kAccept});
  pass({kRight});
  pass({kAccept});  // Yes
  EXPECT_EQ(savePointView().state, SAVEPOINT_SAVING);
  for (int i = 0; i < 40 && savePointView().state == SAVEPOINT_SAVING; ++i) step();
  EXPECT_EQ(savePointView().state, SAVEPOINT_SAVED);
  EXPECT_NE(readBytes(slot(1)), toollib::saveSlotImage(old));
  // The damaged slot 2 counts as empty: no question.
  pass({kAccept});
  pass({kRight});
  pass({kAccept});
  pass({kLeft});
  pass({kAccept});
  ASSERT_EQ(savePointView().state, SAVEPOINT_SLOTS);
  pass({kDown});
  ASSERT_EQ(savePointView().slot, 1);
  step({kAccept});
  EXPECT_EQ(savePointView().state, SAVEPOINT_SAVING);
}

TEST_F(SavePointTest, AFullDiskShowsTheErrorKeepsTheOldSlotAndYesAsksAgainWhileNoGoesToTheMenu) {
  toollib::SaveSlotFields old;
  old.totalScore = 4321;
  const std::vector<uint8_t> oldBytes = toollib::saveSlotImage(old);
  writeBytes(slot(1), oldBytes);
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry);
    mainResetHandlers();
    mainPushHandler(&game_);
    open();
    toSlotList();
    for (int i = 0; i < 8 && savePointView().slot != 0; ++i) pass({kDown});
    pass({kAccept});
    pass({kLeft});
    ini_set_write_hook(diskFullAt64);
    pass({kAccept});
    for (int i = 0; i < 40 && savePointView().state == SAVEPOINT_SAVING; ++i) step();
    ini_set_write_hook(nullptr);
    EXPECT_EQ(savePointView().state, SAVEPOINT_FAILED);
    EXPECT_STREQ(savePointView().stateText, gTextTable[TEXT_SAVE_FAILED]);
    EXPECT_EQ(readBytes(slot(1)), oldBytes);
    EXPECT_FALSE(fs::exists(slot(1).string() + ".tmp"));
    EXPECT_FALSE(savePointView().savedThisVisit);
    if (retry) {
      pass({kLeft});
      pass({kAccept});
      EXPECT_EQ(savePointView().state, SAVEPOINT_ASK_SAVE);
    } else {
      pass({kAccept});
      EXPECT_EQ(savePointView().state, SAVEPOINT_MENU);
    }
  }
}

TEST_F(SavePointTest, ASaveAtAPinnedTimeWritesTheSaveWritersImageOfTheSameFieldsAfterTheHighScores) {
  gMission = 1;
  gStartPoint = 30;
  gStrikeLevel = 1;
  gDogTagTotal = 12;
  gTotalScore = 300000;
  gGameNumber = 9;
  gSfxVolume = 80;
  gMusicVolume = 70;
  gMovieVolume = 60;
  hero.health = 40.0f;
  hero.maxHealth = 100.0f;
  gRage = 0.0f;
  gInfoDialogsShown = 0;
  savePointWriteStats(SAVEPOINT_STATS{1, 0, 0, 0, 5, 3, 0, 0, 0, 0, 0, 0});
  open();
  toSlotList();
  for (int i = 0; i < 8 && savePointView().slot != 2; ++i) pass({kDown});
  step({kAccept});
  for (int i = 0; i < 40 && savePointView().state == SAVEPOINT_SAVING; ++i) step();
  ASSERT_EQ(savePointView().state, SAVEPOINT_SAVED);
  toollib::SaveSlotFields f;
  f.mission = 1;
  f.startPoint = 30;
  f.strikeLevel = 1;
  f.health = 100.0f;  // healed as the screen opened
  f.rage = 0.0f;
  f.dogTagTotal = 15;
  f.totalScore = 300000 + 10000 + 500;
  f.gameNumber = 9;
  f.actPart = 1;
  f.movieUnlocks = gMovieUnlocks;
  f.movieUnlockCount = uint16_t(gMovieUnlockCount);
  f.hours = 9, f.minutes = 26, f.seconds = 53, f.day = 14, f.month = 3, f.year = 26;
  f.costume = 0;
  f.movieVolume = 60, f.sfxVolume = 80, f.musicVolume = 70;
  f.vibration = uint32_t(gVibrationOption);
  f.evadeControls = uint32_t(gStickDirectionOption);
  f.keptWords[0] = gKeptOptionWords[0];
  f.keptWords[1] = gKeptOptionWords[1];
  f.initialsFourthByte = gInitialsReservedByte;
  std::memcpy(f.unlockFlags, gUnlockFlags, 4);
  EXPECT_EQ(readBytes(slot(3)), toollib::saveSlotImage(f));
  // The high-score file is written before the slot, holding this playthrough's total.
  ASSERT_TRUE(fs::exists(dir_ / "Save" / "hiscores.dat"));
  EXPECT_LE(fs::last_write_time(dir_ / "Save" / "hiscores.dat"), fs::last_write_time(slot(3)));
  HISCORE_TABLE read{};
  const std::vector<uint8_t> hs = readBytes(dir_ / "Save" / "hiscores.dat");
  ASSERT_EQ(hs.size(), HISCORE_FILE_BYTES);
  ASSERT_EQ(SAVE_ParseHiscores(hs.data(), hs.size(), &read), nullptr);
  bool found = false;
  for (int i = 0; i < 5; ++i) found |= read.gameNumber[i] == 9 && read.score[i] == uint32_t(f.totalScore);
  EXPECT_TRUE(found);
}

TEST_F(SavePointTest, ThePageCountsEachRowInTurnEveryThirdFrame) {
  // Two stealth strikes, two doubles worth 700, one triple worth 900, three combat points and a
  // bowling bonus: nine steps, each three frames apart, in that order.
  savePointWriteStats(SAVEPOINT_STATS{2, 2, 1, 1, 3, 0, 0, 0, 0, 0, 700, 900});
  gTotalScore = 1000;
  mainPushHandler(saveSavePointHandler());
  for (int i = 0; i < 80 && savePointView().phase != 2; ++i) step();
  ASSERT_EQ(savePointView().phase, 2);
  struct Shown {
    int32_t frame;  // frames since the page stood
    int32_t stealth, doubles, triples, combat, bowling, doublePoints, triplePoints;
    bool done;
  } table[] = {
      {2, 0, 0, 0, 0, 0, 0, 0, false},     {3, 1, 0, 0, 0, 0, 0, 0, false},
      {6, 2, 0, 0, 0, 0, 0, 0, false},     {9, 2, 1, 0, 0, 0, 350, 0, false},
      {12, 2, 2, 0, 0, 0, 700, 0, false},  {15, 2, 2, 1, 0, 0, 700, 900, false},
      {18, 2, 2, 1, 1, 0, 700, 900, false}, {24, 2, 2, 1, 3, 0, 700, 900, false},
      {26, 2, 2, 1, 3, 0, 700, 900, false}, {27, 2, 2, 1, 3, 1, 700, 900, true},
  };
  int32_t frame = 0;
  for (const Shown& s : table) {
    SCOPED_TRACE(s.frame);
    while (frame < s.frame) step(), ++frame;
    const SAVEPOINT_VIEW v = savePointView();
    EXPECT_EQ(v.stealth, s.stealth);
    EXPECT_EQ(v.doubles, s.doubles);
    EXPECT_EQ(v.triples, s.triples);
    EXPECT_EQ(v.combat, s.combat);
    EXPECT_EQ(v.bowling, s.bowling);
    EXPECT_EQ(v.doublePoints, s.doublePoints);
    EXPECT_EQ(v.triplePoints, s.triplePoints);
    EXPECT_EQ(v.countingDone, s.done);
  }
  const int32_t score = 3 * 100 + 700 + 2 * 10000 + 1 * 1000 + 900;
  EXPECT_EQ(savePointView().missionScore, score);
  EXPECT_EQ(savePointView().pointsShown, score);
  EXPECT_EQ(gTotalScore, 1000 + score);
  EXPECT_TRUE(savePointView().scoreShown);
  EXPECT_FALSE(savePointView().totalShown) << "the total waits 33 frames more";
  for (int i = 0; i < 34; ++i) step();
  EXPECT_TRUE(savePointView().totalShown);
}

TEST_F(SavePointTest, TheScoreIsEnteredOnceAVisitAndASecondVisitWithoutPointsLeavesTheTable) {
  savePointWriteStats(SAVEPOINT_STATS{30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  open();
  for (int i = 0; i < 200 && !savePointView().countingDone; ++i) pass();
  ASSERT_TRUE(savePointView().countingDone);
  EXPECT_EQ(gTotalScore, 300000);
  const HISCORE_TABLE after = gHiscoreTable;
  bool entered = false;
  for (int i = 0; i < 5; ++i) entered |= after.gameNumber[i] == 7 && after.score[i] == 300000u;
  EXPECT_TRUE(entered);
  passes(20);
  EXPECT_EQ(std::memcmp(&after, &gHiscoreTable, sizeof after), 0) << "once a visit";
  for (int i = 0; i < 3 && savePointView().menu != 0; ++i) pass({kRight});
  pass({kAccept});
  pass({kLeft});
  pass({kAccept});
  leaveAndClose();
  // The leave cleared the statistics: the next visit adds nothing and enters the same total.
  open();
  for (int i = 0; i < 20 && !savePointView().countingDone; ++i) pass();
  EXPECT_TRUE(savePointView().countingDone);
  EXPECT_EQ(savePointView().missionScore, 0);
  EXPECT_EQ(gTotalScore, 300000);
  EXPECT_EQ(std::memcmp(&after, &gHiscoreTable, sizeof after), 0);
}

TEST_F(SavePointTest, ExitToTheTitleScreenLeavesTheLevelWithoutTheNextMission) {
  open();
  for (int i = 0; i < 3 && savePointView().menu != 2; ++i) pass({kRight});
  pass({kAccept});
  EXPECT_EQ(savePointView().state, SAVEPOINT_ASK_EXIT);
  EXPECT_STREQ(savePointView().stateText, gTextTable[TEXT_EXIT_TO_TITLE]);
  pass({kAccept});  // No
  EXPECT_EQ(savePointView().state, SAVEPOINT_MENU);
  EXPECT_EQ(gNextMissionPending, 1);
  pass({kAccept});
  pass({kLeft});
  pass({kAccept});
  EXPECT_EQ(savePointView().phase, 1);
  EXPECT_TRUE(gGameFlags & GAME_FLAG_LEAVE_LEVEL);
  EXPECT_EQ(gNextMissionPending, 0);
  leaveAndClose();
  pass();
  EXPECT_EQ(mainCurrentHandler(), nullptr) << "the game left the level";
}

TEST_F(SavePointTest, InChallengeModeContinuingSetsTheReturnToTheChallengesWhileANewOneIsOpen) {
  // The signed field in bits 6-8 of the game flags: below 2 a new challenge is open.
  struct Case {
    uint32_t field;
    uint8_t returnFlag;
  } cases[] = {{0, 1}, {1, 1}, {2, 0}, {3, 0}, {7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    mainResetHandlers();
    mainPushHandler(&game_);
    gGameFlags = GAME_FLAG_CHALLENGE | c.field << 6;
    gFeReturnToChallenge = 2;
    gStartPoint = 83;
    gChallengeStartPoints[83] = 0;
    mainPushHandler(saveSavePointHandler());
    EXPECT_EQ(gChallengeStartPoints[83], 1) << "the start point is marked reached in the challenge table";
    EXPECT_EQ(gChallengeStartPoints[82], 0);
    for (int i = 0; i < 80 && savePointView().phase != 2; ++i) pass();
    for (int i = 0; i < 3 && savePointView().menu != 0; ++i) pass({kRight});
    pass({kAccept});
    ASSERT_EQ(savePointView().state, SAVEPOINT_ASK_CONTINUE);
    pass({kLeft});
    pass({kAccept});
    EXPECT_EQ(savePointView().phase, 1);
    EXPECT_EQ(gFeReturnToChallenge, c.returnFlag);
    leaveAndClose();
  }
  gGameFlags = 0;
}

TEST_F(SavePointTest, TheStrikeBannerIsDismissedByBackAndOpensTheStrikeListOnAccept) {
  struct Case {
    int key;
    bool listOpened;
  } cases[] = {{kBack, false}, {kAccept, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listOpened);
    mainResetHandlers();
    mainPushHandler(&game_);
    // Ten dog tags banked by this visit raise the strike level from 0.
    gMission = 1;
    gStrikeLevel = 0;
    gDogTagTotal = 4;
    uint8_t* stats = gMissionStats.block;
    const int16_t tags = 6;
    std::memcpy(stats + MISSION_STATS_DOG_TAGS, &tags, sizeof tags);
    mainPushHandler(saveSavePointHandler());
    EXPECT_EQ(gStrikeLevel, 1);
    for (int i = 0; i < 80 && savePointView().phase != 2; ++i) pass();
    EXPECT_TRUE(savePointView().banner);
    // The banner's box: centred at x 256, y 82, 427 wide and 60 high.
    const PAUSE_BOX_DRAW* boxes = nullptr;
    const int32_t n = pauseBoxesDrawn(&boxes);
    ASSERT_GE(n, 1);
    EXPECT_EQ(boxes[n - 1].x, 256 - 427 / 2);
    EXPECT_EQ(boxes[n - 1].y, 82 - 30);
    EXPECT_EQ(boxes[n - 1].width, 427);
    EXPECT_EQ(boxes[n - 1].height, 60);
    // The banner holds the menu: a press that would move it does nothing.
    const int32_t menu = savePointView().menu;
    pass({kRight});
    EXPECT_EQ(savePointView().menu, menu);
    pass({c.key});
    EXPECT_FALSE(savePointView().banner);
    EXPECT_EQ(savePointView().strikeList, c.listOpened);
    EXPECT_EQ(savePointView().state, SAVEPOINT_MENU) << "the accept does not reach the menu";
    if (c.listOpened) {
      passes(12);
      EXPECT_EQ(strikeListOffset(), 0);
      pass({kBack});
      EXPECT_FALSE(savePointView().strikeList);
      EXPECT_EQ(savePointView().state, SAVEPOINT_MENU);
    }
    pass({kRight});
    EXPECT_NE(savePointView().menu, menu) << "the menu is back";
  }
}

TEST_F(SavePointTest, TheScreenFailsItsChecksWhenResumedOrCovered) {
  mainPushHandler(saveSavePointHandler());
  EXPECT_FATAL(gSavePointHandler.enter(1), "Can't pause/unpause pause screen!");
  EXPECT_FATAL(mainPushHandler(&gStrikeHandler), "Can't push/pop savegame screen!");
}

TEST_F(SavePointTest, TheDogTagRowShowsTheCurrentLevelsThresholdAndAClampedLevelReadsNoneBeyondIt) {
  // A strike level beyond 3 (a record built in memory) shows the total alone, as level 3 does.
  struct Case {
    int32_t level;
    const char* shown;
  } cases[] = {{0, "4 / 10"}, {1, "4 / 30"}, {2, "4 / 60"}, {3, "4"}, {9, "4"}, {-4, "4 / 10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    mainResetHandlers();
    mainPushHandler(&game_);
    gStrikeLevel = c.level;
    gDogTagTotal = 4;
    open();
    EXPECT_STREQ(savePointView().dogTagTotals, c.shown);
  }
}

}  // namespace
