// The wardrobe screen on the main loop: its moves as tables of presses, back during the opening
// zoom, accept wearing the shown costume and closing without the zoom-out, the worn costume held
// to the table's rows, and the pulse on the worn costume's icon.
#include "fe_gallery_fixture.h"

namespace {
using fe_test::FeGallery;
using fe_test::kAcceptKey;
using fe_test::kBackKey;
using fe_test::kDownKey;
using fe_test::kLeftKey;
using fe_test::kRightKey;
using fe_test::kUpKey;

class Wardrobe : public FeGallery {
 protected:
  void TearDown() override {
    VIEWER_Shutdown();
    FeGallery::TearDown();
  }
  bool openWardrobe(uint32_t unlocked, int32_t worn) {
    gSaveRecord.comicCoverBits = unlocked;
    gMission = (gMission & ~(0xFFu << 18)) | (uint32_t(worn) & 0xFFu) << 18;
    if (!open(FE_SCREEN_WARDROBE)) return false;
    return until([] { return gWardrobe.state == FE_WR_BROWSING; });
  }
  static int32_t wornField() { return int8_t(uint8_t((gMission >> 18) & 0xFFu)); }
};

TEST_F(Wardrobe, TheMovesTryRowStepsThenSingleStepsUntilAnUnlockedCostume) {
  ASSERT_TRUE(openWardrobe(0x7Fu, 0));
  struct Move {
    uint32_t unlocked;
    int32_t from;
    int key;
    int32_t to;
  } moves[] = {
      {0x7Fu, 0, kUpKey, 5},    {0x7Fu, 1, kDownKey, 4},  {0x7Fu, 4, kUpKey, 1},   {0x7Fu, 5, kUpKey, 2},
      {0x7Fu, 2, kDownKey, 5},  {0x7Fu, 3, kDownKey, 5},  {0x7Fu, 6, kRightKey, 0}, {0x7Fu, 0, kLeftKey, 6},
      // 0 and 2 unlocked: up from 0 tries 5, then 2; down from 2 tries 5, then 0.
      {0x05u, 0, kUpKey, 2},    {0x05u, 2, kDownKey, 0},  {0x05u, 2, kRightKey, 0}, {0x05u, 0, kLeftKey, 2},
      // Only costume 0: every move stays on it.
      {0x01u, 0, kUpKey, 0},    {0x01u, 0, kDownKey, 0},  {0x01u, 0, kLeftKey, 0}, {0x01u, 0, kRightKey, 0},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << std::hex << m.unlocked << std::dec << " from " << m.from << " key " << m.key);
    gSaveRecord.comicCoverBits = m.unlocked;
    gWardrobe.selected = m.from;
    press(m.key);
    EXPECT_EQ(gWardrobe.selected, m.to);
  }
}

TEST_F(Wardrobe, OnlyTheFirstCostumeUnlockedCanStillBeOpenedAndAcceptWearsItWithoutTheZoomOut) {
  ASSERT_TRUE(openWardrobe(0, 0));
  EXPECT_EQ(gSaveRecord.comicCoverBits, 1u);  // the entry unlocks costume 0
  EXPECT_EQ(gWardrobe.selected, 0);
  press(kAcceptKey);
  ASSERT_TRUE(until([] { return gWardrobe.state == FE_WR_VIEWING; }));
  EXPECT_TRUE(gViewer.active);
  EXPECT_EQ(gViewer.table, gViewerCostumes);
  ASSERT_NE(gViewerCostumes[0].object, nullptr);
  EXPECT_EQ(gWardrobe.shown, 0);
  EXPECT_FLOAT_EQ(gWardrobe.zoom, 0.0f);
  std::vector<int32_t> states;
  press(kAcceptKey);
  for (int i = 0; i < 40 && gWardrobe.state != FE_WR_BROWSING; ++i) {
    if (states.empty() || states.back() != gWardrobe.state) states.push_back(gWardrobe.state);
    pass();
  }
  EXPECT_EQ(std::find(states.begin(), states.end(), FE_WR_ZOOM_OUT), states.end());
  EXPECT_EQ(gWardrobe.state, FE_WR_BROWSING);
  EXPECT_FALSE(gViewer.active);
  EXPECT_EQ(wornField(), 0);
  EXPECT_EQ(gSaveRecord.costume, 0);
}

TEST_F(Wardrobe, AcceptWearsTheShownCostumeInTheMissionWordAndTheRecord) {
  ASSERT_TRUE(openWardrobe(0x7Fu, 0));
  gWardrobe.selected = 4;
  press(kAcceptKey);
  ASSERT_TRUE(until([] { return gWardrobe.state == FE_WR_VIEWING; }));
  EXPECT_EQ(gViewer.shown, 4);
  ASSERT_NE(gViewerCostumes[4].object, nullptr);
  press(kAcceptKey);
  ASSERT_TRUE(until([] { return gWardrobe.state == FE_WR_BROWSING; }));
  EXPECT_EQ(wornField(), 4);
  EXPECT_EQ(gMission & 0xFFFFu, 1u);
  EXPECT_EQ(gSaveRecord.costume, 4);
  // The newly worn costume pulses while another is selected, and not while it is selected.
  EXPECT_EQ(FE_WARDROBE_WornCostume(), 4);
  gWardrobe.fade = 255;
  gWardrobe.pulse = 200;
  EXPECT_EQ(gWardrobe.selected, 4);
  EXPECT_EQ(FE_WARDROBE_IconColour(4), 0x7f7f7f7fu);
  gWardrobe.selected = 2;
  EXPECT_EQ(FE_WARDROBE_IconColour(4), 0x7f646464u);
  EXPECT_EQ(FE_WARDROBE_IconColour(2), 0x7f7f7f7fu);
  EXPECT_EQ(FE_WARDROBE_IconColour(3), 0x7f4f3f10u);
}

TEST_F(Wardrobe, BackDuringTheOpeningZoomZoomsOutFirstAndASecondBackLeaves) {
  ASSERT_TRUE(openWardrobe(0x7Fu, 2));
  EXPECT_EQ(gWardrobe.selected, 2);
  press(kAcceptKey);
  ASSERT_TRUE(until([] { return gWardrobe.state == FE_WR_ZOOM_IN; }));
  pass();
  ASSERT_EQ(gWardrobe.state, FE_WR_ZOOM_IN);
  press(kBackKey);
  EXPECT_EQ(gWardrobe.state, FE_WR_ZOOM_OUT);
  ASSERT_TRUE(until([] { return gWardrobe.state == FE_WR_BROWSING; }));
  EXPECT_FALSE(gViewer.active);
  EXPECT_EQ(wornField(), 2);  // nothing worn
  EXPECT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_WARDROBE]);
  press(kBackKey);
  EXPECT_EQ(gWardrobe.state, FE_WR_FADE_OUT);
  ASSERT_TRUE(until([] { return gCurrentScreen != gFeScreens[FE_SCREEN_WARDROBE]; }));
  // The leave: idle, its words cleared, the framework's back handling again.
  EXPECT_EQ(gWardrobe.state, FE_WR_IDLE);
  EXPECT_EQ(gGalleryOwnsBack, 0);
  EXPECT_EQ(gGallerySpin, 0);
  EXPECT_EQ(gMenuSoundsMuted, 0);
  EXPECT_EQ(gFrontEndOverlayOff, 0);
}

TEST_F(Wardrobe, AWornCostumeOutsideTheTableIsHeldToItsRows) {
  struct Case {
    int32_t field;
    int32_t worn;
  } cases[] = {{-1, 0}, {-128, 0}, {0, 0}, {6, 6}, {7, 6}, {100, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    gMission = (gMission & ~(0xFFu << 18)) | (uint32_t(c.field) & 0xFFu) << 18;
    EXPECT_EQ(FE_WARDROBE_WornCostume(), c.worn);
  }
  // Entered with -1 worn: costume 0 is selected and opens.
  ASSERT_TRUE(openWardrobe(0x7Fu, -1));
  EXPECT_EQ(gWardrobe.selected, 0);
  press(kAcceptKey);
  ASSERT_TRUE(until([] { return gWardrobe.state == FE_WR_VIEWING; }));
  EXPECT_EQ(gViewer.shown, 0);
}
}  // namespace
