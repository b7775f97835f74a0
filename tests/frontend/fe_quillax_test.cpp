// The dossier screen on the main loop: its moves as tables of presses, the count the record keeps
// beside the bits, back zooming out before it leaves, the music's fade, narration and restore; the
// frame's 28 pieces; and the biography's breaking and typing.
#include "fe_gallery_fixture.h"

#include <cstring>

#include "render/Print.h"
#include "sound/music.h"

namespace {
using fe_test::FeGallery;
using fe_test::kAcceptKey;
using fe_test::kBackKey;
using fe_test::kDownKey;
using fe_test::kLeftKey;
using fe_test::kRightKey;
using fe_test::kUpKey;

class Dossier : public FeGallery {
 protected:
  void TearDown() override {
    VIEWER_Shutdown();
    FeGallery::TearDown();
  }
  // The bonus hub's row: the go flag cleared, then over to the dossier, faded in.
  bool openDossier(uint32_t bits, int16_t count = 0) {
    gSaveRecord.dossierFileBits = bits;
    gSaveRecord.dossierFileCount = count;
    if (!open(FE_SCREEN_DOSSIER)) return false;
    return until([] { return gQuillax.state == FE_QX_BROWSING; });
  }
};

TEST_F(Dossier, TheMovesSkipLockedEntriesAndWrapAsTheTablesSay) {
  ASSERT_TRUE(openDossier(0xFFFFu));
  EXPECT_EQ(gQuillax.selected, 0);
  struct Move {
    uint32_t bits;
    int32_t from;
    int key;
    int32_t to;
  } moves[] = {
      {0xFFFFu, 1, kUpKey, 13},    {0xFFFFu, 14, kDownKey, 2},  {0xFFFFu, 0, kLeftKey, 15},
      {0xFFFFu, 15, kRightKey, 0}, {0xFFFFu, 5, kUpKey, 1},     {0xFFFFu, 6, kDownKey, 10},
      // 1, 9 and 13 collected: every move lands on one of them.
      {0x2202u, 1, kUpKey, 13},    {0x2202u, 13, kDownKey, 1},  {0x2202u, 1, kRightKey, 9},
      {0x2202u, 9, kLeftKey, 1},   {0x2202u, 1, kLeftKey, 13},  {0x2202u, 13, kUpKey, 9},
      // One entry collected: every move stays on it.
      {0x0040u, 6, kUpKey, 6},     {0x0040u, 6, kDownKey, 6},   {0x0040u, 6, kLeftKey, 6},
      {0x0040u, 6, kRightKey, 6},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << std::hex << m.bits << std::dec << " from " << m.from << " key " << m.key);
    gSaveRecord.dossierFileBits = m.bits;
    gQuillax.selected = m.from;
    press(m.key);
    EXPECT_EQ(gQuillax.selected, m.to);
    EXPECT_EQ(gQuillax.state, FE_QX_BROWSING);
  }
}

TEST_F(Dossier, ACountWithoutBitsSelectsNothingAndOnlyBackWorks) {
  // The record's count says three, its bits none: the bits decide.
  ASSERT_TRUE(openDossier(0, 3));
  EXPECT_EQ(gQuillax.selected, -1);
  for (int key : {kUpKey, kDownKey, kLeftKey, kRightKey, kAcceptKey}) {
    press(key);
    EXPECT_EQ(gQuillax.selected, -1);
    EXPECT_EQ(gQuillax.state, FE_QX_BROWSING);
  }
  EXPECT_FALSE(gViewer.active);
  press(kBackKey);
  EXPECT_EQ(gQuillax.state, FE_QX_FADE_OUT);
  EXPECT_TRUE(until([] { return gCurrentScreen != gFeScreens[FE_SCREEN_DOSSIER]; }));
}

TEST_F(Dossier, BackWhileAnEntryIsOpenZoomsOutFirstAndOnlyASecondBackLeaves) {
  ASSERT_TRUE(openDossier(1u << 4));
  EXPECT_EQ(gQuillax.selected, 4);
  press(kAcceptKey);
  ASSERT_TRUE(until([] { return gQuillax.state == FE_QX_READING; }));
  EXPECT_TRUE(gViewer.active);
  EXPECT_EQ(gQuillax.shown, 4);
  EXPECT_EQ(gViewer.shown, 4);
  EXPECT_NE(gViewerCharacters[4].object, nullptr);
  press(kBackKey);
  EXPECT_EQ(gQuillax.state, FE_QX_ZOOM_OUT);
  press(kBackKey);  // while zooming out: still zooming out, the screen stays
  EXPECT_EQ(gQuillax.state, FE_QX_ZOOM_OUT);
  EXPECT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_DOSSIER]);
  ASSERT_TRUE(until([] { return gQuillax.state == FE_QX_BROWSING; }));
  EXPECT_FALSE(gViewer.active);
  EXPECT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_DOSSIER]);
  press(kBackKey);
  EXPECT_EQ(gQuillax.state, FE_QX_FADE_OUT);
  EXPECT_TRUE(until([] { return gCurrentScreen != gFeScreens[FE_SCREEN_DOSSIER]; }));
}

TEST_F(Dossier, TheMusicFadesOutTheNarrationPlaysAndTheLeaveRestoresTheFrontEndsTrack) {
  const int32_t entry = 3;
  gSaveRecord.dossierFileBits = 1u << entry;
  ASSERT_TRUE(goTo(FE_SCREEN_BONUS));
  FE_MENU_SetCurrent(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_BONUS]), 3);
  passes(5);
  // While the screen flies in (frames of a 60 Hz display) the music falls in steps of 5 of the
  // volume setting, then stops.
  std::vector<float> levels;
  dinput_test_push_key(kSdlScancodeReturn, true);
  for (int i = 0; i < 400 && gQuillax.state != FE_QX_BROWSING; ++i) {
    pass(16);
    if (i == 0) dinput_test_push_key(kSdlScancodeReturn, false);
    if (gQuillax.state == FE_QX_FADING_MUSIC) levels.push_back(gMusicLevel);
  }
  ASSERT_EQ(gQuillax.state, FE_QX_BROWSING);
  ASSERT_GE(levels.size(), 3u);
  EXPECT_NEAR(levels.front(), 0.8f, 1e-4f);
  for (size_t i = 1; i < levels.size(); ++i) EXPECT_NEAR(levels[i - 1] - levels[i], 0.05f, 1e-4f);
  EXPECT_NEAR(levels.back(), 0.05f, 1e-4f);
  EXPECT_FALSE(musicStartPending());
  // The entry's narration, then its follow-up, once the zoom has ended, at the faded volume.
  testing::internal::CaptureStderr();
  press(kAcceptKey);
  ASSERT_TRUE(until([] { return gQuillax.state == FE_QX_READING; }));
  passes(3);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FLOAT_EQ(gMusicLevel, 0.0f);
  EXPECT_NE(log.find(std::string("BinkMusic_Queue(") + gMusicTracks[43 + 2 * entry].name), std::string::npos) << log;
  EXPECT_EQ(musicFollowUp(), 42 + 2 * entry);
  // The typing goes on without the missing tracks.
  EXPECT_GT(gQuillax.bio.typed + gQuillax.bio.typing, 0);
  press(kBackKey);
  ASSERT_TRUE(until([] { return gQuillax.state == FE_QX_BROWSING; }));
  press(kBackKey);
  ASSERT_TRUE(until([] { return gCurrentScreen != gFeScreens[FE_SCREEN_DOSSIER]; }));
  EXPECT_TRUE(trackFortyAsked());
  EXPECT_FLOAT_EQ(gMusicLevel, 0.8f);
  EXPECT_EQ(gQuillax.state, FE_QX_WAITING);
  EXPECT_EQ(gQuillax.go, 1);
  EXPECT_EQ(gFrontEndOverlayOff, 0);
  EXPECT_EQ(gGalleryOwnsBack, 0);
}

TEST_F(Dossier, AnEntryWhoseModelWillNotLoadStillTypesZoomsAndGoesBack) {
  char saved[sizeof gViewerCharacters[7].file];
  std::memcpy(saved, gViewerCharacters[7].file, sizeof saved);
  std::snprintf(gViewerCharacters[7].file, sizeof saved, "%s", "VIEWER_NOWHERE.ALL");
  ASSERT_TRUE(openDossier(1u << 7));
  press(kAcceptKey);
  ASSERT_TRUE(until([] { return gQuillax.state == FE_QX_READING; }));
  EXPECT_TRUE(VIEWER_IsReady());
  EXPECT_EQ(gViewerCharacters[7].object, nullptr);
  passes(20);
  EXPECT_GT(gQuillax.bio.typed + gQuillax.bio.typing, 0);
  press(kBackKey);
  EXPECT_TRUE(until([] { return gQuillax.state == FE_QX_BROWSING; }));
  std::memcpy(gViewerCharacters[7].file, saved, sizeof saved);
}

// The frame: seven pieces on the left, mirrored right and down, squeezed toward the centre line.
TEST(DossierFrame, TwentyEightPiecesMirroredAndSqueezedTowardTheCentreLine) {
  FE_QUILLAX_BuildFrame();
  struct Pin {
    int32_t piece;
    float x0, y0, x1, y1;
  } pins[] = {
      {0, 0.0f, 63.84f, 128.0f, 155.36f},         // the top-left corner
      {7, 512.0f, 63.84f, 384.0f, 155.36f},       // its mirror on the right
      {14, 0.0f, 384.16f, 128.0f, 292.64f},       // its mirror at the bottom
      {21, 512.0f, 384.16f, 384.0f, 292.64f},     // and both
      {3, 128.0f, 292.64f, 256.0f, 384.16f},      // the bottom's inner piece
      {27, 512.0f, 201.12f, 384.0f, 155.36f},     // the last edge piece, mirrored twice
  };
  for (const Pin& p : pins) {
    SCOPED_TRACE(p.piece);
    const FE_FRAME_PIECE& f = gFeFramePieces[p.piece];
    EXPECT_NEAR(f.x0, p.x0, 1e-3f);
    EXPECT_NEAR(f.y0, p.y0, 1e-3f);
    EXPECT_NEAR(f.x1, p.x1, 1e-3f);
    EXPECT_NEAR(f.y1, p.y1, 1e-3f);
  }
  // The mirrors keep their texture rectangles; x0 > x1 draws them the other way round.
  EXPECT_FLOAT_EQ(gFeFramePieces[7].u0, 0.0f);
  EXPECT_FLOAT_EQ(gFeFramePieces[7].u1, 0.499f);
  EXPECT_FLOAT_EQ(gFeFramePieces[19].v1, 0.62499f);
  // The alpha of a colour word: the pulse times the fade, halved.
  EXPECT_EQ(FE_QUILLAX_FrameAlpha(223, 255), 111u);
  EXPECT_EQ(FE_QUILLAX_FrameAlpha(31, 128), 7u);
  EXPECT_EQ(FE_QUILLAX_FrameAlpha(200, 0), 0u);
}

// The biography on the printer's sprite set with wide glyphs (14 units) and a narrow 'i' (2).
class Biography : public fe_test::FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    VRAM_SET set;
    set.sprites.resize(VRAM_SPRITE_COUNT, test_support::printSprite(14, 10, 14));
    set.sprites[117 + ('i' - 33)] = test_support::printSprite(2, 10, 2);
    set.pageCount = 1;
    vramtexUseSet(std::move(set));
  }
  static float width(const char* s, float scale) {
    FE_SetFont(117);
    PrintSetScale(scale, scale);
    return float(PrintGetStringWidth(s));
  }
  static void typeToEnd(FE_BIOGRAPHY* b) {
    for (int i = 0; i < 5000 && !b->done; ++i) FE_QUILLAX_TypeStep(b);
  }
};

TEST_F(Biography, LinesBreakAtHyphensAndSpacesMeasuredAtTheBreakingScale) {
  // Wide capitals, so the width ends the lines before their 59 characters do.
  const std::string text =
      "WE MOW THE WARM MEADOW WHERE WOMEN WALK, A WELL-WORN WAY OF WOOD AND MEMORY-WOVEN MOSS, "
      "WARMED BY MANY WOMEN WHO WANDER HOME ON A WIDE-OPEN MOOR.";
  static FE_BIOGRAPHY b;
  FE_QUILLAX_LayoutBiography(&b, text.c_str());
  ASSERT_GE(b.count, 2);
  std::string joined;
  bool wideAtDrawingScale = false;
  for (int32_t i = 0; i < b.count; ++i) {
    SCOPED_TRACE(b.lines[i]);
    const std::string line = b.lines[i];
    EXPECT_LT(width(b.lines[i], 0.6f), FE_BIO_WIDTH);
    EXPECT_LT(b.length[i], FE_BIO_LINE_CHARS);
    EXPECT_LE(b.length[i], FE_BIO_LINE_CHARS);
    EXPECT_EQ(int32_t(line.size()), b.length[i]);
    EXPECT_NE(line.back(), ' ');
    if (width(b.lines[i], 0.7f) >= FE_BIO_WIDTH) wideAtDrawingScale = true;
    if (i + 1 < b.count) {
      // Full: the character that would have reached the width went on to the next line.
      const std::string more = line + (line.back() == '-' ? "" : " ") + b.lines[i + 1];
      EXPECT_GE(width(more.c_str(), 0.6f), FE_BIO_WIDTH);
    }
    if (line.back() == '-') {
      joined += line;
    } else {
      joined += line + (i + 1 < b.count ? " " : "");
    }
  }
  // A hyphen stays at the end of its line, a space is dropped, nothing else is lost.
  EXPECT_EQ(joined, text);
  EXPECT_TRUE(wideAtDrawingScale);
}

TEST_F(Biography, NarrowCharactersEndALineAtFiftyNineAndTheLayoutStopsAtSeventyLines) {
  static FE_BIOGRAPHY b;
  FE_QUILLAX_LayoutBiography(&b, std::string(200, 'i').c_str());
  ASSERT_LT(width(std::string(60, 'i').c_str(), 0.6f), FE_BIO_WIDTH);  // 60 of them fit the width
  ASSERT_EQ(b.count, 4);
  EXPECT_EQ(b.length[0], 59);
  EXPECT_EQ(b.length[1], 59);
  EXPECT_EQ(b.length[2], 59);
  EXPECT_EQ(b.length[3], 200 - 3 * 59);
  FE_QUILLAX_LayoutBiography(&b, std::string(6000, 'i').c_str());
  EXPECT_EQ(b.count, FE_BIO_LINES);
  for (int32_t i = 0; i < b.count; ++i) EXPECT_EQ(b.length[i], 59);
  std::string lines;
  for (int32_t i = 0; i < 90; ++i) lines += "line\n";
  FE_QUILLAX_LayoutBiography(&b, lines.c_str());
  EXPECT_EQ(b.count, FE_BIO_LINES);
}

// A button mark followed by a letter that names no button (a damaged text) is measured without
// it: the layout and the typing go on.
TEST_F(Biography, AMarkNamingNoButtonIsMeasuredWithoutIt) {
  static FE_BIOGRAPHY b;
  FE_QUILLAX_LayoutBiography(&b, "He ran the lower levels before the \xACy syndicate came.");
  std::string joined;
  for (int32_t i = 0; i < b.count; ++i) joined += std::string(b.lines[i]) + " ";
  EXPECT_NE(joined.find("syndicate came."), std::string::npos) << joined;
  for (int frame = 0; frame < 200 && !b.done; ++frame) FE_QUILLAX_TypeStep(&b);
  EXPECT_TRUE(b.done);
}

TEST_F(Biography, TypingShowsTwelveLinesAndScrollingWaitsUntilItIsDone) {
  std::string text;
  for (int32_t i = 0; i < 20; ++i) text += "Line " + std::to_string(i) + "\n";
  static FE_BIOGRAPHY b;
  FE_QUILLAX_LayoutBiography(&b, text.c_str());
  ASSERT_EQ(b.count, 20);
  // While typing, the arrows do nothing.
  for (int i = 0; i < 30; ++i) FE_QUILLAX_TypeStep(&b);
  const int32_t typing = b.typing;
  FE_QUILLAX_Scroll(&b, 1);
  FE_QUILLAX_Scroll(&b, -1);
  EXPECT_EQ(b.typing, typing);
  EXPECT_EQ(b.firstVisible, 0);
  typeToEnd(&b);
  ASSERT_TRUE(b.done);
  EXPECT_EQ(b.typing, FE_BIO_SHOWN - 1);
  EXPECT_EQ(b.typed, b.length[FE_BIO_SHOWN - 1]);
  EXPECT_EQ(b.firstVisible, 0);
  FE_QUILLAX_Scroll(&b, -1);  // nothing above
  EXPECT_EQ(b.firstVisible, 0);
  for (int32_t down = 1; down <= 8; ++down) {
    FE_QUILLAX_Scroll(&b, 1);
    EXPECT_EQ(b.firstVisible, down);
    EXPECT_EQ(b.typing, FE_BIO_SHOWN - 1 + down);
  }
  FE_QUILLAX_Scroll(&b, 1);  // nothing below
  EXPECT_EQ(b.typing, 19);
  EXPECT_EQ(b.firstVisible, 8);
  FE_QUILLAX_Scroll(&b, -1);
  EXPECT_EQ(b.firstVisible, 7);
  EXPECT_EQ(b.typing, 18);
  EXPECT_STREQ(b.buffer, b.lines[18]);
  // The fade of the last twenty characters typed: 12 a step, full at the last.
  EXPECT_EQ(FE_QUILLAX_FadeAlpha(0), 0);
  EXPECT_EQ(FE_QUILLAX_FadeAlpha(18), 216);
  EXPECT_EQ(FE_QUILLAX_FadeAlpha(19), 255);
}
}  // namespace
