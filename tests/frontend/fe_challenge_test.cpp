// The challenge screen on the main loop, reached through the bonus hub: the turntable's moves as
// tables of presses (and the angle's wrap), input ignored while it turns, the padlock and the
// refusal of a locked or missing challenge, the arrow clicks and their half-second gap (across
// the tick counter's wrap), the low-space panel, and a start that hands the writer-made level
// and the challenge's flags to play.
#include "fe_gallery_fixture.h"

#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "demoset.h"
#include "frontend/fe_challenge.h"
#include "frontend/frontend.h"
#include "frontend/modal.h"
#include "host/win32.h"
#include "render/all.h"
#include "render/textids.h"

namespace {
using fe_test::FeGallery;
using fe_test::kAcceptKey;
using fe_test::kBackKey;
using fe_test::kLeftKey;
using fe_test::kRightKey;

std::vector<std::string> gSounds;
void recordSound(const char* name) { gSounds.push_back(name); }

class Challenge : public FeGallery {
 protected:
  void SetUp() override {
    FeGallery::SetUp();
    for (const toollib::DemoBundle& b : toollib::demoChallengeBundles()) fe_test::extraBundles().push_back(b);
    for (const toollib::DemoBundle& l : toollib::demoChallengeLevels())
      folder_->write(l.path.substr(l.path.rfind('\\') + 1), l.bytes);
    savedSpace_ = gSaveSpaceNeeded;
    gSaveSpaceNeeded = 0;
    gChallenge.selected = 0;
    gChallenge.angle = gChallenge.target = 0.0f;
    gChallenge.spaceTested = gChallenge.lowSpace = 0;
    gChallenge.clickTaken = 0;
    gSounds.clear();
    gFeSoundTraceHook = recordSound;
  }
  void TearDown() override {
    pc_window_proc(nullptr, WM_LBUTTONUP, 0, 0);
    gFeSoundTraceHook = nullptr;
    gSaveSpaceNeeded = savedSpace_;
    FeGallery::TearDown();
    // The screen's models went with their bins.
    for (uint32_t b = FE_CHALLENGE_FIRST_BIN; b < FE_CHALLENGE_FIRST_BIN + 4; ++b) EXPECT_EQ(gAllBins[b].count, 0u) << b;
  }
  // The bonus hub's fifth row, with the record's unlock flags 3, 0 and 1 (bronze, silver, gold).
  bool openChallenge(bool bronze, bool silver, bool gold) {
    gSaveRecord.unlockFlags[3] = bronze, gSaveRecord.unlockFlags[0] = silver, gSaveRecord.unlockFlags[1] = gold;
    if (!open(FE_SCREEN_CHALLENGE)) return false;
    return until([] { return gChallenge.shown && FE_SCREEN_IsActive(gCurrentScreen) && !gChallenge.turning; });
  }
  static bool still() {
    return until([] { return !gChallenge.turning && std::fabs(gChallenge.angle - gChallenge.target) <= 0.002f; });
  }
  static float z(int32_t object) { return gChallenge.objects[object]->placement[gMatrixBuffer].m[14]; }
  static float x(int32_t object) { return gChallenge.objects[object]->placement[gMatrixBuffer].m[12]; }
  static bool played(const char* name) { return std::count(gSounds.begin(), gSounds.end(), name) > 0; }
  // The pointer at a point of the 512 x 448 screen (the window is 640 x 480).
  static void pointAt(int32_t vx, int32_t vy) {
    const int32_t px = (vx * 640 + 511) / 512, py = (vy * 480 + 447) / 448;
    pc_window_proc(nullptr, WM_MOUSEMOVE, 0, LPARAM(px | py << 16));
  }
  // A left click: down for a pass, up for a pass.
  static void click(int32_t ms) {
    pc_window_proc(nullptr, WM_LBUTTONDOWN, 0, 0);
    pass(ms);
    pc_window_proc(nullptr, WM_LBUTTONUP, 0, 0);
    pass(ms);
  }
  uint64_t savedSpace_ = 0;
};

TEST_F(Challenge, LeftAndRightTurnTheTableAndTheAngleComesBackIntoRange) {
  ASSERT_TRUE(openChallenge(true, true, true));
  for (int32_t i = 0; i <= FE_CHALLENGES; ++i) ASSERT_NE(gChallenge.objects[i], nullptr) << i;
  struct Step {
    int key;
    int32_t selected;
    float angle;  // once the table is still
  } steps[] = {
      {kLeftKey, 1, -1.0f}, {kLeftKey, 2, -2.0f},
      {kLeftKey, 0, 0.0f},  // -3 is a whole turn: back to 0
      {kRightKey, 2, -2.0f},  // +1 is past the range: -2
      {kRightKey, 1, -1.0f}, {kRightKey, 0, 0.0f},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.selected << " " << s.angle);
    const float before = gChallenge.target;
    press(s.key);
    EXPECT_EQ(gChallenge.selected, s.selected);
    EXPECT_TRUE(gChallenge.turning);
    EXPECT_FLOAT_EQ(gChallenge.target, before + (s.key == kLeftKey ? -1.0f : 1.0f));
    ASSERT_TRUE(still());
    EXPECT_NEAR(gChallenge.angle, s.angle, 0.003f);
    EXPECT_NEAR(gChallenge.target, s.angle, 1e-6f);
    // The chosen medal faces the camera, nearest to it.
    EXPECT_NEAR(x(s.selected), 0.0f, 0.01f);
    EXPECT_NEAR(z(s.selected), 3.0f, 0.01f);
    for (int32_t other = 0; other < FE_CHALLENGES; ++other) {
      if (other != s.selected) {
        EXPECT_GT(z(other), 4.0f);
      }
    }
  }
  // The wrap is a whole turn: every medal stands where it stood.
  for (int32_t i = 0; i < FE_CHALLENGES; ++i) {
    float at[16], wrapped[16];
    gChallenge.angle = -3.0f;
    FE_CHALLENGE_Placement(i, at);
    gChallenge.angle = 0.0f;
    FE_CHALLENGE_Placement(i, wrapped);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(at[k], wrapped[k], 1e-4f) << i << " " << k;
  }
}

TEST_F(Challenge, WhileTheTableTurnsInputIsIgnored) {
  ASSERT_TRUE(openChallenge(true, true, true));
  press(kLeftKey);
  ASSERT_TRUE(gChallenge.turning);
  const int32_t sounds = int32_t(gSounds.size());
  press(kLeftKey);
  press(kAcceptKey);
  EXPECT_TRUE(gChallenge.turning);
  EXPECT_EQ(gChallenge.selected, 1);
  EXPECT_FLOAT_EQ(gChallenge.target, -1.0f);
  EXPECT_EQ(gChallenge.starting, 0);
  EXPECT_EQ(int32_t(gSounds.size()), sounds);
  ASSERT_TRUE(still());
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 6);
}

TEST_F(Challenge, ALockedMedalStandsBehindThePadlockAndIsRefused) {
  ASSERT_TRUE(openChallenge(true, false, false));
  EXPECT_LT(z(FE_CHALLENGES), 0.0f);  // bronze is open: the padlock is out of view
  struct Step {
    int key;
    int32_t selected;
    bool locked;
  } steps[] = {{kLeftKey, 1, true}, {kLeftKey, 2, true}, {kRightKey, 1, true}, {kRightKey, 0, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.selected);
    press(s.key);
    EXPECT_FLOAT_EQ(z(FE_CHALLENGES), -2.8f);  // out of view while turning
    ASSERT_TRUE(still());
    pass();
    EXPECT_FLOAT_EQ(z(FE_CHALLENGES), s.locked ? 2.8f : -2.8f);
    if (!s.locked) continue;
    gSounds.clear();
    press(kAcceptKey);
    EXPECT_TRUE(played("new_error2"));
    EXPECT_FALSE(played("new_select2"));
    EXPECT_EQ(gChallenge.starting, 0);
    EXPECT_EQ(FE_FRONTDOOR_GetState(), 6);
    EXPECT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_CHALLENGE]);
  }
}

TEST_F(Challenge, AStartSetsTheChallengeFlagsStartPointAndTheLevelsMissionNumber) {
  // The gold level holds its own mission number.
  toollib::MissionWriter gold = toollib::tinyMission('T', "demo_room");
  gold.missionNumber = 4;
  folder_->write("gold_challenge.dsm", gold.file());
  ASSERT_TRUE(openChallenge(true, true, true));
  gGameFlags = 0x10;
  gMission = 0x20001;
  press(kRightKey);  // bronze to gold
  ASSERT_TRUE(still());
  ASSERT_EQ(gChallenge.selected, 2);
  gSounds.clear();
  press(kAcceptKey);
  EXPECT_TRUE(played("new_select2"));
  EXPECT_FALSE(FE_SCREEN_TestFlags(gFeScreens[FE_SCREEN_CHALLENGE], FE_SCREEN_BACKABLE));
  EXPECT_EQ(gChallenge.objects[0], nullptr);  // torn down at once
  ASSERT_TRUE(until([] { return gChallenge.starting == 0; }));
  EXPECT_EQ(gGameFlags & 0x1E1u, 0x21u | 2u << 6);
  EXPECT_EQ(gGameFlags & 0x10u, 0x10u);
  EXPECT_EQ(gStartPoint, 84);
  EXPECT_EQ(gSaveRecord.startPoint, 84);
  EXPECT_STREQ(gMissionFileName, "data\\levels\\gold_challenge.dsm");
  EXPECT_EQ(gMission, 0x20004u);
  EXPECT_EQ(gSaveRecord.mission, 4);
  EXPECT_EQ(gFeLoadingScreenOn, 1u);
  EXPECT_FALSE(FE_SCREEN_IsActive(gFeScreens[FE_SCREEN_CHALLENGE]));
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 10);
}

TEST_F(Challenge, AMissingOrRefusedLevelIsRefusedBeforeTheDoorCloses) {
  ASSERT_TRUE(openChallenge(true, true, true));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no file
  } cases[] = {{"missing", {}}, {"damaged", {'D', 'S', 'M', 'W', 0xFF, 0xFF}}, {"numberless", {}}};
  toollib::MissionWriter zero = toollib::tinyMission('R', "demo_room");
  zero.missionNumber = 0;
  cases[2].bytes = zero.file();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_->remove("bronze_challenge.dsm");
    if (!c.bytes.empty()) folder_->write("bronze_challenge.dsm", c.bytes);
    gGameFlags = 0;
    gSounds.clear();
    press(kAcceptKey);
    EXPECT_TRUE(played("new_error2"));
    EXPECT_EQ(gChallenge.starting, 0);
    EXPECT_EQ(gGameFlags & 0x21u, 0u);
    EXPECT_EQ(FE_FRONTDOOR_GetState(), 6);
    EXPECT_TRUE(FE_SCREEN_TestFlags(gFeScreens[FE_SCREEN_CHALLENGE], FE_SCREEN_BACKABLE));
    ASSERT_NE(gChallenge.objects[0], nullptr);
  }
}

TEST_F(Challenge, AnArrowClickTurnsOnceAndTheNextWaitsHalfASecondAcrossTheTickWrap) {
  ASSERT_TRUE(openChallenge(true, true, true));
  // Just before the 32-bit tick counter wraps.
  test_support::TestClock::setMs((uint64_t(1) << 32) - 400);
  pass(10);
  pointAt(63, gScreenHeight - 70);  // the left arrow
  pass(10);
  ASSERT_TRUE(gChallenge.hoverLeft);
  // Held for a second and a half: one turn.
  pc_window_proc(nullptr, WM_LBUTTONDOWN, 0, 0);
  pass(10);
  EXPECT_EQ(gChallenge.selected, 1);
  for (int i = 0; i < 150; ++i) pass(10);
  pc_window_proc(nullptr, WM_LBUTTONUP, 0, 0);
  pass(10);
  EXPECT_EQ(gChallenge.selected, 1);
  ASSERT_FALSE(gChallenge.turning);
  // The counter has wrapped; a click 300 ms after the last taken is ignored, one after 500 ms
  // turns the table again.
  pointAt(64, gScreenHeight - 70);
  pass(10);
  const uint32_t taken = gChallenge.lastClickMs;
  test_support::TestClock::setMs((uint64_t(1) << 32) + 100);
  const uint32_t now = GetTickCount();
  ASSERT_LT(now, taken);  // wrapped
  pointAt(63, gScreenHeight - 70);
  pass(10);
  pc_window_proc(nullptr, WM_LBUTTONDOWN, 0, 0);
  pass(10);
  pc_window_proc(nullptr, WM_LBUTTONUP, 0, 0);
  pass(10);
  EXPECT_EQ(gChallenge.selected, 1);
  EXPECT_FALSE(gChallenge.turning);
  test_support::TestClock::setMs((uint64_t(1) << 32) + 1200);
  pointAt(64, gScreenHeight - 70);
  pass(10);
  pc_window_proc(nullptr, WM_LBUTTONDOWN, 0, 0);
  pass(10);
  pc_window_proc(nullptr, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(gChallenge.selected, 2);
  EXPECT_EQ(gChallenge.starting, 0);  // the click's accept went with the arrow
}

TEST_F(Challenge, ShortOfSpaceThePanelAsksFirstAndEscapeClosesIt) {
  uint64_t freeBytes = 0;
  ASSERT_TRUE(GetDiskFreeSpaceEx(".", &freeBytes, nullptr, nullptr));
  gSaveSpaceNeeded = freeBytes + (uint64_t(1) << 30);
  ASSERT_TRUE(plat_save_space_short_for(freeBytes));
  ASSERT_TRUE(openChallenge(true, true, true));
  press(kAcceptKey);
  EXPECT_EQ(gChallenge.panel, 1);
  EXPECT_EQ(gChallenge.starting, 0);
  EXPECT_FALSE(FE_SCREEN_TestFlags(gFeScreens[FE_SCREEN_CHALLENGE], FE_SCREEN_BACKABLE));
  // Escape closes the panel and gives back the screen's back handling; the screen stays.
  press(kBackKey);
  EXPECT_EQ(gChallenge.panel, 0);
  EXPECT_TRUE(FE_SCREEN_TestFlags(gFeScreens[FE_SCREEN_CHALLENGE], FE_SCREEN_BACKABLE));
  passes(3);
  EXPECT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_CHALLENGE]);
  // Left and right do nothing under the panel; accept on it starts.
  press(kAcceptKey);
  ASSERT_EQ(gChallenge.panel, 1);
  press(kLeftKey);
  EXPECT_EQ(gChallenge.selected, 0);
  gSounds.clear();
  press(kAcceptKey);
  EXPECT_EQ(gChallenge.panel, 0);
  EXPECT_TRUE(played("new_select2"));
  ASSERT_TRUE(until([] { return gChallenge.starting == 0; }));
  EXPECT_EQ(gGameFlags & 0x1E1u, 0x21u);
  EXPECT_EQ(gStartPoint, 82);
}

TEST_F(Challenge, WithEnoughSpaceNoPanelIsShown) {
  gSaveSpaceNeeded = 0;
  ASSERT_TRUE(openChallenge(true, true, true));
  press(kAcceptKey);
  EXPECT_EQ(gChallenge.panel, 0);
  EXPECT_EQ(gChallenge.starting, 1);
}

TEST(ChallengePanel, TheBlockCountIsWrittenFromTwoBlocksOn) {
  textSelectLanguage(0);
  const std::string needed = modalText(TEXT_SAVE_NEEDED);
  struct Case {
    int32_t blocks;
    std::string text;
  } cases[] = {{65537, "65537 blocks are needed. " + needed},
               {2, "2 blocks are needed. " + needed},
               {1, "1 block is needed. " + needed},
               {0, "1 block is needed. " + needed}};
  for (const Case& c : cases) EXPECT_EQ(FE_CHALLENGE_PanelText(c.blocks), c.text) << c.blocks;
  EXPECT_NE(needed.find("ESCAPE"), std::string::npos);
}

TEST(ChallengeTexts, EveryLanguageNamesTheMedalsAndThePanel) {
  for (int32_t language = 0; language < 5; ++language) {
    textSelectLanguage(language);
    for (int32_t id : {int32_t(TEXT_SAVE_FREE_SPACE), int32_t(TEXT_SAVE_BLOCKS), int32_t(TEXT_SAVE_BLOCK),
                       int32_t(TEXT_SAVE_NEEDED), int32_t(TEXT_MEDAL_BRONZE), int32_t(TEXT_MEDAL_SILVER),
                       int32_t(TEXT_MEDAL_GOLD)})
      EXPECT_STRNE(modalText(id), "") << language << " " << id;
    EXPECT_NE(std::string(modalText(TEXT_SAVE_BLOCKS)).find("%d"), std::string::npos) << language;
  }
  textSelectLanguage(0);
}
}  // namespace
