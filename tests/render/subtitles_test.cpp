// Subtitles: movie tables at 30 frames a second, speech paging by ticks and the speech chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/pcwin.h"
#include "render/subtitles.h"
#include "render/text.h"
#include "support/calls.h"
#include "render/print_fixture.h"

namespace {
using test_support::count;

// A dialogue table of the test's own lines, in place of the language's.
struct Dialogue {
  std::vector<std::string> lines = std::vector<std::string>(TEXT_DIALOGUE_COUNT);
  std::vector<const char*> table;
  void install() {
    table.clear();
    for (const std::string& l : lines) table.push_back(l.c_str());
    table.push_back(nullptr);
    gDialogueTable = table.data();
  }
};

class SubtitlesTest : public test_support::PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    textSelectLanguage(1);  // French shows speech and almost every movie line
    gSubtitleActive = 0;
    gSubtitles = SUBTITLE_STATE{};
    gRegionUS = 0;
    gFrameTime = 1.0f / 50;  // one speech tick a frame
    pending::clear();
  }
  void TearDown() override {
    gSubtitleActive = 0;
    textSelectLanguage(0);
    PrintFixture::TearDown();
  }
};

TEST_F(SubtitlesTest, MovieWithoutATableStartsNothing) {
  for (int32_t movie : {4, 7, 13, 14, 24, 99}) {
    EXPECT_EQ(subtitlesMovieTable(movie), nullptr);
    subtitlesMovieUpdate(movie);
    EXPECT_EQ(gSubtitleActive, 0u) << movie;
  }
  EXPECT_EQ(subtitlesMovieTable(11), subtitlesMovieTable(23));
  EXPECT_EQ(subtitlesMovieTable(1)[0].dialogueId, 171);
  EXPECT_EQ(subtitlesMovieTable(27)[1].dialogueId, 175);
}

TEST_F(SubtitlesTest, MovieTablesHaveTheirLengths) {
  const std::pair<int32_t, int32_t> lengths[] = {{1, 2},   {2, 6},   {3, 8},  {5, 8},   {6, 8},   {8, 7},
                                                 {9, 8},   {10, 10}, {11, 20}, {12, 24}, {15, 8},  {16, 3},
                                                 {17, 11}, {18, 8},  {19, 8},  {20, 19}, {21, 6},  {22, 11},
                                                 {23, 20}, {25, 7},  {26, 12}, {27, 2}};
  for (auto [movie, length] : lengths) {
    const SUBTITLE_LINE* t = subtitlesMovieTable(movie);
    int32_t n = 0;
    while (t[n].dialogueId != -1) {
      if (n > 0) {
        EXPECT_GT(t[n].start, t[n - 1].start) << movie << " line " << n;
      }
      ++n;
    }
    EXPECT_EQ(n, length) << movie;
  }
}

TEST_F(SubtitlesTest, MovieLineWaitsForItsStartAndPagesInHalves) {
  Dialogue d;
  d.lines[171] = "first half/second half/";
  d.lines[172] = "no page marks";
  d.install();
  subtitlesMovieUpdate(1);  // starts the table
  ASSERT_EQ(gSubtitleActive, 1u);
  EXPECT_EQ(gSubtitles.startFrame, 688);         // trunc(30 x 22.96)
  EXPECT_EQ(gSubtitles.duration, 144);           // trunc(30 x 4.8)
  EXPECT_EQ(gSubtitles.perPage, 72);
  for (int32_t f = 1; f < 688; ++f) subtitlesMovieUpdate(1);
  EXPECT_EQ(draws(), 0u);
  std::vector<int32_t> pages;
  size_t drawn = 0;
  for (int32_t f = 0; f <= 144; ++f) {
    subtitlesMovieUpdate(1);
    pages.push_back(gSubtitles.page);
    // "first half" and "second half" have 9 and 10 glyphs: the black print draws each in font
    // 117 and its outline font, the grey print once more in font 253.
    const size_t n = draws();
    EXPECT_EQ(n, f <= 72 ? 27u : 30u) << f;
    drawn += n > 0;
  }
  EXPECT_EQ(pages.front(), 1);
  EXPECT_EQ(pages[72], 1);
  EXPECT_EQ(pages[73], 2);
  EXPECT_EQ(pages.back(), 2);
  EXPECT_EQ(drawn, 145u);

  // The next line: no page marks, so no pages and nothing drawn (and no division by zero).
  subtitlesMovieUpdate(1);
  EXPECT_EQ(gSubtitles.currentId, 172);
  EXPECT_EQ(gSubtitles.pageCount, 0);
  EXPECT_EQ(gSubtitles.perPage, 0);
  for (int32_t f = 0; f < 2000; ++f) subtitlesMovieUpdate(1);
  EXPECT_EQ(draws(), 0u);
  EXPECT_EQ(gSubtitleActive, 1u);  // the table stays finished until the player clears it
}

TEST_F(SubtitlesTest, EnglishShowsOnlyTheLateMovieLinesAndNoSpeech) {
  textSelectLanguage(0);
  Dialogue d;
  for (std::string& l : d.lines) l = "words/";
  d.install();
  subtitlesStartMovieTable(subtitlesMovieTable(26));
  size_t drawn = 0;
  for (int32_t f = 0; f < 30 * 70; ++f) {
    subtitlesMovieUpdate(26);
    drawn += draws() > 0;
  }
  // Only lines 1079 to 1082 of movie 26 draw, each on every frame of its duration.
  size_t expected = 0;
  for (const SUBTITLE_LINE* l = subtitlesMovieTable(26); l->dialogueId != -1; ++l)
    if (l->dialogueId >= 1079) expected += size_t(int32_t(30 * l->duration) + 1);
  EXPECT_EQ(drawn, expected);

  subtitlesStartSpeech(300, 0);
  int32_t frames = 0;
  size_t english = 0;
  while (gSubtitleActive && frames < 1000) {
    subtitlesUpdateSpeech();
    english += draws();
    ++frames;
  }
  EXPECT_EQ(frames, 142);  // the timing runs: 140 ticks and the step past them
  EXPECT_EQ(english, 0u);
}

TEST_F(SubtitlesTest, SpeechPagesByLength) {
  Dialogue d;
  d.lines[300] = std::string(49, 'a') + "/" + std::string(49, 'b') + "/";  // 100 characters
  d.lines[301] = "short/";
  d.install();
  subtitlesStartSpeech(300, 0);
  EXPECT_EQ(gSubtitles.pageCount, 2);
  EXPECT_EQ(gSubtitles.duration, 280);
  int32_t drawn = 0, frames = 0;
  while (gSubtitleActive && frames < 1000) {
    subtitlesUpdateSpeech();
    drawn += draws() > 0;
    ++frames;
  }
  EXPECT_EQ(drawn, 281);  // the first '/' page for the whole duration

  subtitlesStartSpeech(301, 0);
  drawn = frames = 0;
  while (gSubtitleActive && frames < 1000) {
    subtitlesUpdateSpeech();
    drawn += draws() > 0;
    ++frames;
  }
  EXPECT_EQ(drawn, 141);  // vanishes as its 140 ticks run out

  // Special timings: line 250 waits three seconds, 464 keeps a page five.
  subtitlesStartSpeech(250, 0);
  EXPECT_EQ(gSubtitles.delay, 150);
  subtitlesStartSpeech(464, 0);
  EXPECT_EQ(gSubtitles.perPage, 250);
  gRegionUS = 1;
  subtitlesStartSpeech(757, 0);
  EXPECT_EQ(gSubtitles.delay, 120);
  EXPECT_EQ(gSubtitles.perPage, 240);
  subtitlesStartSpeech(766, 0);
  EXPECT_EQ(gSubtitles.delay, 120);  // French
  textSelectLanguage(3);
  subtitlesStartSpeech(766, 0);
  EXPECT_EQ(gSubtitles.delay, 240);
}

TEST_F(SubtitlesTest, ChainRunsThroughItsNineLines) {
  Dialogue d;
  for (const SPEECH_CHAIN& c : kSpeechChain) d.lines[size_t(c.dialogueId)] = "chain line/";
  d.install();
  gSubtitles.chainPosition = 5;
  subtitlesStartSpeech(108, 0);  // the first record resets the position
  EXPECT_EQ(gSubtitles.chainPosition, 0);
  EXPECT_EQ(gSubtitles.delay, int32_t(50 * 2.36f));
  EXPECT_EQ(gSubtitles.duration, int32_t(50 * 2.3f));
  std::vector<int32_t> seen{108};
  int32_t frames = 0;
  while (gSubtitleActive && frames < 10000) {
    subtitlesUpdateSpeech();
    draws();
    if (gSubtitles.currentId != seen.back()) seen.push_back(gSubtitles.currentId);
    ++frames;
  }
  std::vector<int32_t> expected;
  for (const SPEECH_CHAIN& c : kSpeechChain) expected.push_back(c.dialogueId);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(gSubtitles.chainPosition, 8);
}
}  // namespace
