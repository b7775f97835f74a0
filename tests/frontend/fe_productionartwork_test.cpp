// The production-art gallery on the main loop: the pictures the unlock flags make available, the
// arrows at the ends, a picture's size on the screen, and each step's picture loaded a frame
// after the step and faded in over the last.
#include "fe_gallery_fixture.h"

#include "frontend/fe_gallery.h"

namespace {
using fe_test::FeGallery;
using fe_test::kAcceptKey;
using fe_test::kBackKey;
using fe_test::kLeftKey;
using fe_test::kRightKey;

class ProductionArt : public FeGallery {
 protected:
  bool openArt(int flag) {
    gSaveRecord.unlockFlags[0] = gSaveRecord.unlockFlags[1] = gSaveRecord.unlockFlags[2] = 0;
    if (flag >= 0) gSaveRecord.unlockFlags[flag] = 1;
    if (!goTo(FE_SCREEN_GALLERY_HUB)) return false;
    FE_MENU_SetCurrent(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_GALLERY_HUB]), 1);
    passes(5);
    press(kAcceptKey);
    if (!until([] { return gCurrentScreen == gFeScreens[FE_SCREEN_PRODUCTION_ART]; })) return false;
    return until([] { return gArt.state == FE_ART_SHOWING; });
  }
  static void key(int sdl, bool down) {
    dinput_test_push_key(sdl, down);
    pass();
  }
};

TEST_F(ProductionArt, TheFlagsMakeThreeTwentyTwoFortyTwoOrSixtyTwoPicturesAvailable) {
  struct Case {
    int flag;
    int32_t count;
  } cases[] = {{-1, 3}, {0, 22}, {1, 42}, {2, 62}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    ASSERT_TRUE(openArt(c.flag));
    EXPECT_EQ(gArt.count, c.count);
    EXPECT_EQ(gArt.index, 0);
    EXPECT_TRUE(gArt.loaded[0]);  // picture 0 of the demo set's table
    press(kBackKey);
    ASSERT_TRUE(until([] { return gCurrentScreen != gFeScreens[FE_SCREEN_PRODUCTION_ART]; }));
    EXPECT_EQ(gArt.mask, 0u);
  }
  // Every name ends in its height, 205 to 512.
  for (int32_t us = 0; us < 2; ++us)
    for (int32_t n = 0; n < FE_ART_PICTURES; ++n) {
      const std::string name = FE_PRODUCTIONART_TableName(us, n);
      const int32_t h = std::atoi(name.substr(name.size() - 3).c_str());
      EXPECT_GE(h, 205) << name;
      EXPECT_LE(h, 512) << name;
    }
}

TEST_F(ProductionArt, WithoutFlagsTheThirdPictureIsTheLastAndEachStepLoadsAFrameLater) {
  ASSERT_TRUE(openArt(-1));
  for (int32_t step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    const int32_t slot = gArt.nextSlot;
    key(kRightKey, true);  // the step
    const int32_t expected = step < 3 ? step : 2;
    EXPECT_EQ(gArt.index, expected);
    if (step == 3) {
      // Past the last picture: nothing to load, and no right arrow to click.
      EXPECT_EQ(gArt.pending, -1);
      EXPECT_EQ(gArt.state, FE_ART_SHOWING);
      key(kRightKey, false);
      break;
    }
    EXPECT_EQ(gArt.pending, step);
    EXPECT_EQ(gArt.nextSlot, slot);  // not loaded yet
    key(kRightKey, false);  // the next frame loads it and fades it in over the last
    EXPECT_EQ(gArt.pending, -1);
    EXPECT_EQ(gArt.state, FE_ART_FADING_OVER);
    EXPECT_EQ(gArt.nextSlot, slot ^ 1);
    EXPECT_TRUE(gArt.loaded[slot]);
    EXPECT_TRUE(gArt.loaded[slot ^ 1]);  // the last picture, fading out under it
    ASSERT_TRUE(until([] { return gArt.state == FE_ART_SHOWING; }));
  }
  key(kLeftKey, true);
  EXPECT_EQ(gArt.index, 1);
  key(kLeftKey, false);
}

TEST(ProductionArtPicture, APictureIsHeldToTheScreenAndCentred) {
  struct Case {
    int32_t height;
    int32_t x, y, w, h;
  } cases[] = {
      {512, 99, 67, 313, 313},   // 0.7 of 448 high
      {205, 26, 132, 460, 184},  // 460.8 wide
      {300, 26, 89, 460, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    int32_t x, y, w, h;
    FE_PRODUCTIONART_PictureRect(c.height, &x, &y, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}
}  // namespace
