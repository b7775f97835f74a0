// The text module: tables by language, the message queue, splitting and fitting, positional
// messages, the reward banner and the formatting of button sequences and points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/pcwin.h"
#include "core/useful.h"
#include "render/Print.h"
#include "render/object.h"
#include "render/text.h"
#include "support/calls.h"
#include "support/fatal.h"
#include "render/print_fixture.h"

namespace {
using test_support::count;

struct World {
  static inline bool exists = true;
  static inline uint32_t seen = 1;
  static inline int32_t delay = 60;
  static inline int32_t score = 0;
  static inline int32_t stars = 0;
  // SetUp leaves these three alone, so a test whose result depends on one sets it first.
  static inline int32_t counter = 0, points = 0, presses = 0;
  // The hooks are matched by position. The last three have the same shape, no argument and an
  // int32_t result, so swapping two of them would still compile and mix up the counter, points and
  // presses.
  static TEXT_WORLD_HOOKS hooks() {
    return TEXT_WORLD_HOOKS{[](int16_t) { return exists; },
                            [](int16_t) { return seen; },
                            [](float) { return delay; },
                            [](int32_t p) { score += p; },
                            [](float, float, float, float, float) { ++stars; },
                            [] { return counter; },
                            [] { return points; },
                            [] { return presses; }};
  }
};

class TextTest : public test_support::PrintFixture {
 protected:
  // These globals outlive a test, so each test starts from the same state: language 0, an empty
  // queue, no game flags, the player at the origin and a frame of 1/60 s.
  void SetUp() override {
    PrintFixture::SetUp();
    PrintSetFont(117);
    gGameFlags = 0;
    gWorldFlags = 0;
    gFrameTime = 1.0f / 60;
    textSelectLanguage(0);
    textClearMessages();
    World::exists = true;
    World::seen = 1;
    World::score = World::stars = 0;
    textSetWorldHooks(World::hooks());
    gPlayerPosition = {0, 0, 0};
    pending::clear();
  }
  // The table pointers are global; going back to language 0 keeps one test's language from
  // reaching the next.
  void TearDown() override {
    textSelectLanguage(0);
    PrintFixture::TearDown();
  }
  // Runs display steps until the next message shows; its first line.
  std::string nextShown() {
    // Returns at the step where showing turns from off to on, so a message already on screen is
    // first run out and not reported again. The 2000 steps are about 33 s at 1/60 s a frame, which
    // bounds the wait when nothing comes.
    for (int32_t i = 0; i < 2000; ++i) {
      draws();
      if (!textCurrentMessage().showing) {
        textUpdateMessages();
        if (textCurrentMessage().showing) return textCurrentMessage().lines[0];
      } else {
        textUpdateMessages();
      }
    }
    // Callers read the empty string as "nothing was queued"; a message whose first line is empty
    // would look the same.
    return "";
  }
};

TEST_F(TextTest, LanguagesSelectTheirTablesAndShareTheEmptyString) {
  // The second text is written as two literals because a hex escape takes in all hex digits that
  // follow: the "c" of "couvert" would become part of \xE9.
  const char* const expected[5] = {"Disguise Compromised", "D\xE9guisement d\xE9" "couvert", "Disfraz descubierto",
                                   "Tarnung aufgeflogen", "Travestimento scoperto"};
  const char* empty = nullptr;
  for (int32_t language = 0; language < 5; ++language) {
    SCOPED_TRACE(language);
    textSelectLanguage(language);
    EXPECT_EQ(textGetLanguage(), language);
    ASSERT_NE(gTextTable, nullptr);
    EXPECT_STREQ(gTextTable[TEXT_DISGUISE_COMPROMISED], expected[language]);
    // Both tables end in a null pointer, one place after the last id.
    EXPECT_EQ(gTextTable[TEXT_UI_COUNT], nullptr);
    EXPECT_EQ(gDialogueTable[TEXT_DIALOGUE_COUNT], nullptr);
    // Every id reads as a string; one nobody wrote is the shared empty string.
    for (int32_t id = 0; id < TEXT_UI_COUNT; ++id) ASSERT_NE(gTextTable[id], nullptr) << id;
    // Keeps the address from the first language. Later languages are compared by pointer and not
    // by content, which proves that the string is shared.
    if (!empty) empty = gTextTable[7];
    EXPECT_EQ(gTextTable[7], empty);
    EXPECT_STREQ(empty, "");
    // Each dialogue line ends its last page with '/'.
    for (int32_t id = 0; id < TEXT_DIALOGUE_COUNT; ++id) {
      const char* line = gDialogueTable[id];
      if (*line) {
        EXPECT_EQ(line[std::strlen(line) - 1], '/') << id;
      }
    }
  }
  textSelectLanguage(1);
  const char* const* french = gTextTable;
  textSelectLanguage(4);
  textSelectLanguage(9);  // only the language word changes
  EXPECT_EQ(textGetLanguage(), 9);
  EXPECT_NE(gTextTable, french);
  // This text comes from table 4, selected before the 9: a language without a table leaves the
  // previous one in use.
  EXPECT_STREQ(gTextTable[TEXT_STRIKE], "COLPO");
}

TEST_F(TextTest, LogoSpriteByLanguage) {
  // The list has one entry more than there are language tables; language 5 gives 49, the same
  // sprite that language 0 gives once gRegionUS is set.
  const int32_t logos[] = {104, 101, 103, 104, 102, 49};
  for (int32_t language = 0; language < 6; ++language) {
    gRegionUS = 0;
    textSelectLanguage(language);
    EXPECT_EQ(textGetLogoSprite(), logos[language]) << language;
  }
  gRegionUS = 1;
  textSelectLanguage(0);
  EXPECT_EQ(textGetLogoSprite(), 49);
  // Put back by hand, because this fixture's SetUp does not set the region.
  gRegionUS = 0;
}

TEST_F(TextTest, QueueKeepsOrderAndDropsTheSixthMessage) {
  const char* texts[] = {"one", "two", "three", "four", "five", "six"};
  // The last argument is clearFirst. With 0 the new text goes behind those already waiting, and a
  // full queue of five turns it away.
  for (const char* t : texts) textAddMessage(t, 0.5f, 0);
  EXPECT_EQ(textQueuedMessages(), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(nextShown(), texts[i]);
  EXPECT_EQ(nextShown(), "");  // "six" was dropped

  // clearFirst empties the queue before the count test.
  for (int32_t i = 0; i < 5; ++i) textAddMessage("old", 1.0f, 0);
  // Five old messages fill the queue here. Had the count been tested before the clearing, "new"
  // would have been dropped as "six" was; the result 1 says it was taken.
  EXPECT_EQ(textAddMessage("new", 1.0f, 1), 1);
  EXPECT_EQ(textQueuedMessages(), 1);
  EXPECT_EQ(nextShown(), "new");

  textAddMessage(nullptr, 1.0f, 0);  // ignored
  // Game flag 4 blocks new messages. The count of 0 below covers both this text and the null one.
  gGameFlags = 4;
  textAddMessage("blocked", 1.0f, 0);
  gGameFlags = 0;
  EXPECT_EQ(textQueuedMessages(), 0);
}

TEST_F(TextTest, MessageShowsForItsTimeAndSkipEndsIt) {
  // 1/16 has an exact binary value, so the 0.5 s run out after exactly 8 steps with no rounding
  // error to shift the count.
  gFrameTime = 1.0f / 16;
  textAddMessage("short", 0.5f, 0);
  draws();
  textUpdateMessages();  // takes it, draws nothing
  EXPECT_EQ(draws(), 0u);
  int32_t frames = 0;
  while (textCurrentMessage().showing && frames < 100) {
    textUpdateMessages();
    EXPECT_EQ(draws(), 10u) << frames;  // five letters, each black and then in the outline font
    ++frames;
  }
  EXPECT_EQ(frames, 8);  // 0.5 s at 16 frames a second
  EXPECT_EQ(gPrintState.colour[3], 128);  // the print alpha is reset

  textAddMessage("skipped", 10.0f, 0);
  // The first update takes the message from the queue and the second draws it, so the skip meets a
  // message that is already on screen.
  textUpdateMessages();
  textUpdateMessages();
  gFrameTime = 1.0f / 59.82f;  // one real frame
  textSkipMessage(1);
  textUpdateMessages();
  EXPECT_FALSE(textCurrentMessage().showing);
}

TEST_F(TextTest, LongTextsAreCutToTheSlot) {
  const std::string text(200, 'x');
  textAddMessage(text.c_str(), 1.0f, 0);
  textUpdateMessages();
  std::string shown;
  // A text this wide is split over several lines, so the lines are joined again before counting
  // what the slot kept: 79 of the 200 letters.
  for (int32_t i = 0; i < textCurrentMessage().lineCount; ++i) shown += textCurrentMessage().lines[i];
  EXPECT_EQ(shown, std::string(79, 'x'));
}

// In language 1 the whole text is replaced, the "Objectif" prefix and "rouge" included. In
// language 0 a text with the same words passes unchanged.
TEST_F(TextTest, FrenchMissionTextsAreCorrected) {
  textSelectLanguage(1);
  textAddMessage("Objectif : Trouvez la cle rouge", 1.0f, 0);
  EXPECT_EQ(nextShown(), "Trouvez la carte d'acc\xE8s");
  textSelectLanguage(0);
  textAddMessage("Trouvez la cle", 1.0f, 0);
  EXPECT_EQ(nextShown(), "Trouvez la cle");
}

TEST_F(TextTest, SplitBreaksAtSpacesWithinTheWidth) {
  PrintSetFont(117);
  PrintSetScale(0.8f, 1.0f);
  TEXT_BLOCK block{};
  textSplitLines(&block, "a short one", 460);
  EXPECT_EQ(block.lineCount, 1);
  EXPECT_EQ(block.showing, 1);

  const std::string longText = "the quick brown fox jumps over the lazy dog and keeps on running far away";
  textSplitLines(&block, longText.c_str(), 120);
  ASSERT_GT(block.lineCount, 1);
  std::string joined;
  for (int32_t i = 0; i < block.lineCount; ++i) {
    EXPECT_LE(PrintGetStringWidth(block.lines[i]), 120) << block.lines[i];
    joined += block.lines[i];
  }
  // Joining gives back the source exactly, so the space at a break stays in one of the two lines
  // and no character is lost.
  EXPECT_EQ(joined, longText);
}

TEST_F(TextTest, WordWiderThanTheLineBreaksInsideTheWord) {
  PrintSetFont(253);  // 6 units a letter
  // Six letters take 36 units and a seventh would make 42, so with no space to break at the count
  // stops at 6.
  EXPECT_EQ(textFitChars("abcdefghij", 40), 6);  // 36 < 40
  EXPECT_EQ(textFitChars("ab cd", 40), 5);
  EXPECT_EQ(textFitChars("abc defgh", 40), 4);  // "abc" and the space; "defgh" would reach 53
  TEXT_BLOCK block{};
  // 16 letters at six a line give lines of 6, 6 and 4. By the same rule the 70 letters below would
  // need twelve lines, past the limit of ten.
  textSplitLines(&block, "abcdefghijklmnop", 40);
  EXPECT_EQ(block.lineCount, 3);
  EXPECT_STREQ(block.lines[0], "abcdef");
  EXPECT_STREQ(block.lines[2], "mnop");
  // More than ten lines is the hard stop.
  EXPECT_FATAL(textSplitLines(&block, std::string(70, 'w').c_str(), 40), "text split");
}

TEST_F(TextTest, PositionalMessagesShowWhenNearAndSeen) {
  // The player stands at the origin and both records have a radius of 5: one is 3 units away and
  // inside it, the other 50 and outside.
  const float near[3] = {3, 0, 0}, far[3] = {50, 0, 0};
  textAddPositionalMessage(2, near, 5.0f, "close", 0, 1.0f);
  textAddPositionalMessage(3, far, 5.0f, "distant", 0, 1.0f);
  EXPECT_EQ(textPositionalMessageCount(), 2);
  // Bits 22 to 29 of gWorldFlags mirror the number of positional records.
  EXPECT_EQ(gWorldFlags >> 22 & 0xFF, 2u);

  World::seen = 0;  // no camera saw the rooms: nothing shows, however close
  for (int32_t i = 0; i < 10; ++i) textUpdatePositionalMessages();
  EXPECT_EQ(textQueuedMessages(), 0);

  World::seen = 1;
  textUpdatePositionalMessages();
  // A record that fires leaves this list and becomes an ordinary message in the queue, so the
  // count drops to the far one alone.
  EXPECT_EQ(textPositionalMessageCount(), 1);
  EXPECT_EQ(nextShown(), "close");
  textUpdatePositionalMessages();  // the moved record's first check sets its recheck time

  // The far one waits for its recheck (60 frames = 1 s), then checks again.
  gPlayerPosition = {48, 0, 0};
  // The player is now 2 units from the far record, well within its radius, yet 59 updates fall
  // short of the 60 frames the delay hook gives, so it must still be there.
  for (int32_t i = 0; i < 59; ++i) textUpdatePositionalMessages();
  EXPECT_EQ(textPositionalMessageCount(), 1);
  textUpdatePositionalMessages();
  textUpdatePositionalMessages();
  EXPECT_EQ(textPositionalMessageCount(), 0);

  // A record whose room went away is removed.
  textAddPositionalMessage(4, near, 1.0f, "gone", 0, 1.0f);
  World::exists = false;
  textUpdatePositionalMessages();
  EXPECT_EQ(textPositionalMessageCount(), 0);

  // The list is empty here, so exactly TEXT_MAX_POSITIONAL records fit and the next one is the
  // hard stop.
  for (int32_t i = 0; i < TEXT_MAX_POSITIONAL; ++i) textAddPositionalMessage(1, far, 1.0f, "x", 0, 1.0f);
  EXPECT_FATAL(textAddPositionalMessage(1, far, 1.0f, "x", 0, 1.0f), "Too many PM");
}

TEST_F(TextTest, RewardBannerHoldsTheQueueAndSparklesOnlyOnRealCharacters) {
  textShowSkillReward("STEALTH STRIKE", nullptr, 1.0f, 500, 0, 1);
  // The points go to the score when the banner is requested, before its first update.
  EXPECT_EQ(World::score, 500);
  EXPECT_TRUE(textRewardActive());
  textAddMessage("waiting", 1.0f, 0);
  int32_t frames = 0;
  while (frames < 200) {
    rewardMessageUpdate();
    draws();
    ++frames;
    // Leaves before the queue is updated in the frame that ends the banner; from then on a waiting
    // message may show.
    if (!textRewardActive()) break;
    textUpdateMessages();
    EXPECT_FALSE(textCurrentMessage().showing);
  }
  // One second at 1/60 s is 60 frames; one frame either way is allowed for rounding in the summed
  // float time.
  EXPECT_GE(frames, 59);
  EXPECT_LE(frames, 61);
  EXPECT_GT(World::stars, 0);
  EXPECT_EQ(nextShown(), "waiting");

  // Lines with no character to sparkle on: no star, and no endless search.
  for (const char* title : {"", "A", "   ", " x"}) {
    World::stars = 0;
    textShowSkillReward(title, nullptr, 0.5f, 0, -1, -1);
    // The banner lasts 0.5 s, or 30 frames, so 40 steps carry it past its end.
    for (int32_t i = 0; i < 40; ++i) {
      rewardMessageUpdate();
      draws();
    }
    EXPECT_EQ(World::stars, 0) << '"' << title << '"';
  }
  gGameFlags = 8;
  textShowSkillReward("X", nullptr, 1.0f, 100, 0, 0);
  // Still 500 from the first banner: with game flag 8 set the 100 points are not added.
  EXPECT_EQ(World::score, 500);
  gGameFlags = 0;
}

// The banner's colour, styles and sparkle come from the program's one seeded generator: the same
// seed gives the same frames, another seed other ones.
TEST_F(TextTest, TheRewardBannerDrawsTheSameFramesFromTheSameSeed) {
  auto run = [&](uint32_t seed) {
    // Seeded before the banner is requested, so that random choices made at its start repeat as
    // well as those of later frames.
    useful_seed_random(seed);
    textShowSkillReward("STEALTH STRIKE", "SILENT", 0.5f, 0, -1, -1);
    std::vector<uint32_t> colours;
    for (int32_t i = 0; i < 20; ++i) {
      // Marks where this update starts writing, so that the loop below collects the colours of its
      // own vertices and not earlier ones.
      const uint32_t first = gPrimVertexBuffer->writeCount;
      rewardMessageUpdate();
      const auto* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->lockPtr);
      for (uint32_t k = first; k < gPrimVertexBuffer->writeCount; ++k) colours.push_back(v[k].colour);
      draws();
    }
    // About 10 of the banner's 30 frames remain after the sampling. They are run out so that the
    // next run does not start on top of this banner.
    for (int32_t i = 0; i < 60 && textRewardActive(); ++i) {
      rewardMessageUpdate();
      draws();
    }
    return colours;
  };
  const std::vector<uint32_t> first = run(1234);
  // Without this, two runs that drew nothing would compare equal and the test would pass.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(run(1234), first);
  EXPECT_NE(run(99), first);
  useful_seed_random(1);
}

TEST_F(TextTest, ButtonSequenceByLanguage) {
  struct Case {
    int32_t language, presses;
    const char* expected;
  };
  // The two names alternate, one more of them than the number of presses: 0 gives "A" and 3 gives
  // "A+K+A+K".
  const Case cases[] = {{0, 1, "A+K"},        {0, 2, "A+K+A"},        {0, 3, "A+K+A+K"}, {1, 2, "Ac+Co+Ac"},
                        {2, 2, "Ac+Pa+Ac"},    {3, 2, "A+T+A"},        {4, 1, "Az+Ca"},   {0, 0, "A"}};
  char out[32];
  for (const Case& c : cases) {
    textSelectLanguage(c.language);
    EXPECT_STREQ(textBuildButtonComboString(out, c.presses), c.expected) << c.language << " " << c.presses;
  }
  textSelectLanguage(0);
  World::presses = 2;
  // A negative count makes the function ask the presses hook, which answers 2 here.
  EXPECT_STREQ(textBuildButtonComboString(out, -1), "A+K+A");
}

TEST_F(TextTest, PointsGetTheLanguagesSeparator) {
  struct Case {
    int32_t language, counter, points;
    const char* expected;
  };
  const Case cases[] = {{0, 0, 10000, "10,000"}, {1, 0, 10000, "10 000"}, {2, 1, 2500, "5.000"},
                        {3, 0, 999999, "999.999"}, {4, 0, 1000, "1.000"}, {0, 0, 750, "750"},
                        {0, 0, 1234567, "1,234,567"}};
  char out[32];
  for (const Case& c : cases) {
    textSelectLanguage(c.language);
    World::counter = c.counter;
    World::points = c.points;
    // The number shown is the points times the counter plus one: counter 1 and 2500 points give
    // 5000. Below 1000 no separator appears, and 1234567 gets two.
    EXPECT_EQ(textFormatPoints(out), (c.counter + 1) * c.points);
    EXPECT_STREQ(out, c.expected);
  }
}
}  // namespace
