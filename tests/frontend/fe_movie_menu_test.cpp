// The movie gallery on the main loop: its unlock rules, its moves by row and column as tables of
// presses, accept held starting nothing until it is released, a count without bits selecting
// nothing, and the music's fade and restore.
#include "fe_gallery_fixture.h"

#include "frontend/fe_gallery.h"
#include "sound/music.h"

namespace {
using fe_test::FeGallery;
using fe_test::kAcceptKey;
using fe_test::kBackKey;
using fe_test::kDownKey;
using fe_test::kLeftKey;
using fe_test::kRightKey;
using fe_test::kUpKey;

// A player that keeps the ids of the movies asked for.
struct IdMovie : BinkMovie {
  std::vector<uint32_t> ids;
  int32_t Play(const char*, int32_t, uint32_t, uint32_t, uint32_t id) override {
    ids.push_back(id);
    return 0;
  }
  int32_t Update() override { return 2; }
};

class MovieGallery : public FeGallery {
 protected:
  void SetUp() override {
    FeGallery::SetUp();
    gBinkMovie = &player;
  }
  void TearDown() override {
    gMovieUnlocks = 1;
    gMovieUnlockCount = 1;
    FeGallery::TearDown();
  }
  bool openGallery(uint32_t bits, uint16_t count) {
    gMovieUnlocks = bits;
    gMovieUnlockCount = count;
    if (!goTo(FE_SCREEN_GALLERY_HUB)) return false;
    FE_MENU_SetCurrent(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_GALLERY_HUB]), 0);
    passes(5);
    press(kAcceptKey);
    if (!until([] { return gCurrentScreen == gFeScreens[FE_SCREEN_MOVIE_GALLERY]; })) return false;
    return until([] { return gMovieGallery.state == FE_MG_BROWSING; });
  }
  IdMovie player;
};

TEST(MovieGalleryUnlocks, StoryMoviesUnlockInOrderAndTheFlagsAddTheirs) {
  struct Case {
    uint32_t bits;
    uint8_t flags[3];
    uint32_t unlocked;
  } cases[] = {
      {1u << 5, {0, 0, 0}, 0x3Fu},
      {1u << 21, {0, 0, 0}, 0x3FFFFFu},
      {1u, {0, 0, 1}, 0x3000001u},  // flag 2: movies 24 and 25, not 22 or 23
      {1u, {1, 0, 0}, 0x400001u},
      {1u, {0, 1, 0}, 0x800001u},
      {(1u << 3) | (1u << 9), {1, 1, 1}, 0x3C003FFu},
      {0, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.bits);
    gMovieUnlocks = c.bits;
    gSaveRecord = SAVE_RECORD{};
    for (int i = 0; i < 3; ++i) gSaveRecord.unlockFlags[i] = c.flags[i];
    FE_MOVIEGALLERY_ApplyUnlockRules();
    EXPECT_EQ(gMovieUnlocks, c.unlocked);
  }
  gSaveRecord = SAVE_RECORD{};
  gMovieUnlocks = 1;
}

TEST_F(MovieGallery, TheMovesFollowRowsAndColumnsOverUnlockedIconsOnly) {
  // Icons 0-5 and 8 unlocked (story bit 5), and 13 by hand after the rules ran.
  ASSERT_TRUE(openGallery(1u << 5, 6));
  EXPECT_EQ(gMovieGallery.selected, 0);
  struct Move {
    uint32_t bits;
    int32_t from;
    int key;
    int32_t to;
  } moves[] = {
      {0x3Fu, 0, kLeftKey, 0},   {0x3Fu, 5, kRightKey, 5},  {0x3Fu, 2, kRightKey, 3},
      {0x3Fu, 3, kDownKey, 3},   {0x3Fu, 3, kUpKey, 3},
      // Down: the icon below when unlocked, else the row's leftmost unlocked, else further rows.
      {0x3Fu | 1u << 9, 3, kDownKey, 9},
      {0x3Fu | 1u << 10 | 1u << 8, 3, kDownKey, 8},
      {0x3Fu | 1u << 20, 1, kDownKey, 20},
      // Up: the icon above when unlocked, else the row's rightmost unlocked, row after row.
      {0x3Fu | 1u << 20, 20, kUpKey, 2},
      {0x3Fu | 1u << 25, 25, kUpKey, 1},
      {0x3Fu | 1u << 20 | 1u << 12, 20, kUpKey, 12},
      {0x3Eu | 1u << 6, 6, kUpKey, 5},
      {0x3Fu | 1u << 25, 5, kDownKey, 25},
      {0x3Fu | 1u << 25, 25, kLeftKey, 5},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << std::hex << m.bits << std::dec << " from " << m.from << " key " << m.key);
    gMovieUnlocks = m.bits;
    gMovieGallery.selected = m.from;
    press(m.key);
    EXPECT_EQ(gMovieGallery.selected, m.to);
    EXPECT_GE(gMovieGallery.selected, 0);
    EXPECT_LT(gMovieGallery.selected, FE_MOVIE_ICONS);
  }
}

TEST_F(MovieGallery, HeldAcceptStartsTheMovieOnlyWhenReleased) {
  ASSERT_TRUE(openGallery(1u << 5, 6));
  gMovieGallery.selected = 4;
  dinput_test_push_key(kAcceptKey, true);
  passes(6);
  EXPECT_TRUE(player.ids.empty());
  EXPECT_EQ(gMovieGallery.armed, 1);
  dinput_test_push_key(kAcceptKey, false);
  passes(2);
  EXPECT_EQ(player.ids, std::vector<uint32_t>{uint32_t(gMovieGalleryIds[4])});
  EXPECT_EQ(gMovieGallery.armed, 0);
}

TEST_F(MovieGallery, ACountWithoutBitsSelectsNothingAndAcceptPlaysNothing) {
  ASSERT_TRUE(openGallery(0, 4));
  EXPECT_EQ(gMovieGallery.selected, -1);
  for (int key : {kLeftKey, kRightKey, kUpKey, kDownKey, kAcceptKey}) press(key);
  EXPECT_EQ(gMovieGallery.selected, -1);
  EXPECT_TRUE(player.ids.empty());
  press(kBackKey);
  EXPECT_EQ(gMovieGallery.state, FE_MG_FADE_OUT);
}

TEST_F(MovieGallery, TheMusicFadesWhileTheGalleryFliesInAndTheLeaveRestoresIt) {
  gMovieUnlocks = 1;
  ASSERT_TRUE(goTo(FE_SCREEN_GALLERY_HUB));
  FE_MENU_SetCurrent(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_GALLERY_HUB]), 0);
  passes(5);
  std::vector<float> levels;
  dinput_test_push_key(kAcceptKey, true);
  for (int i = 0; i < 400 && gMovieGallery.state != FE_MG_BROWSING; ++i) {
    pass(16);
    if (i == 0) dinput_test_push_key(kAcceptKey, false);
    if (gMovieGallery.state == FE_MG_FADING_MUSIC) levels.push_back(gMusicLevel);
  }
  ASSERT_EQ(gMovieGallery.state, FE_MG_BROWSING);
  // The first fading frame sets the volume setting itself, each later one 5 less.
  ASSERT_GE(levels.size(), 4u);
  EXPECT_FLOAT_EQ(levels[1], 0.8f);
  for (size_t i = 2; i < levels.size(); ++i) EXPECT_NEAR(levels[i - 1] - levels[i], 0.05f, 1e-4f);
  EXPECT_FALSE(musicStartPending());
  press(kBackKey);
  ASSERT_TRUE(until([] { return gCurrentScreen != gFeScreens[FE_SCREEN_MOVIE_GALLERY]; }));
  EXPECT_TRUE(trackFortyAsked());
  EXPECT_FLOAT_EQ(gMusicLevel, 0.8f);
  EXPECT_EQ(gMovieGallery.state, FE_MG_WAITING);
  EXPECT_EQ(gMovieGallery.go, 1);
  EXPECT_EQ(gGalleryOwnsBack, 0);
  EXPECT_EQ(gGallerySpin, 0);
}
}  // namespace
