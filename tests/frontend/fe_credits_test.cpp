// The credits screen on the set-up's own screen: rows from the file's line feeds, empty lines,
// a last line without a feed, carriage returns kept, long lines clipped, a missing or empty
// file, a file grown after the set-up, and the rows scrolling by themselves.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fe_setup_fixture.h"
#include "frontend/fe_option.h"

namespace {
using fe_test::FrontEndSetupTest;

class FeCredits : public FrontEndSetupTest {
 protected:
  const char* credits() const override { return present_ ? text_.c_str() : nullptr; }
  // The rows' captions after the screen was drawn once: the caption, or "#id" for a text id.
  static std::vector<std::string> rows() {
    FE_SCREEN* s = gFeScreens[FE_SCREEN_CREDITS];
    FE_SCREEN_Render(s);
    std::vector<std::string> out;
    FE_MENU* m = FE_SCREEN_GetMenu(s);
    for (int32_t i = 0; i < FE_MENU_GetCount(m); ++i) {
      const FE_MENU_OPTION* o = FE_MENU_GetOption(m, i);
      out.push_back(o->caption ? std::string(o->caption) : "#" + std::to_string(o->text));
      EXPECT_EQ(o->value, i);
      EXPECT_EQ(o->flags & 7u, 7u);
    }
    return out;
  }
  std::string text_;
  bool present_ = false;
};

struct CreditsCase {
  const char* name;
  bool present;  // false: no file
  std::string text;
  std::vector<std::string> rows;
};
// The case by its name in the test's listing (not its bytes).
void PrintTo(const CreditsCase& c, std::ostream* os) { *os << c.name; }

class FeCreditsRows : public FeCredits, public testing::WithParamInterface<CreditsCase> {
 protected:
  void SetUp() override {
    present_ = GetParam().present;
    text_ = GetParam().text;
    FeCredits::SetUp();
  }
};

TEST_P(FeCreditsRows, RowsFollowTheLineFeeds) { EXPECT_EQ(rows(), GetParam().rows); }

INSTANTIATE_TEST_SUITE_P(
    Files, FeCreditsRows,
    testing::Values(CreditsCase{"three_lines", true, "Alpha\n\nGamma\n", {"Alpha", "#409", "Gamma"}},
                    CreditsCase{"no_last_feed", true, "One\nTwo\nnot shown", {"One", "Two"}},
                    CreditsCase{"crlf", true, "Made by\r\n\r\n", {"Made by\r", "\r"}},
                    CreditsCase{"long_line", true, std::string(150, 'L') + "\nok\n", {std::string(99, 'L'), "ok"}},
                    CreditsCase{"empty", true, "", {}}, CreditsCase{"missing", false, "", {}}),
    [](const testing::TestParamInfo<CreditsCase>& i) { return std::string(i.param.name); });

TEST_F(FeCredits, TheScreenIsASelfScrollingTickerOfItsInitsRows) {
  FE_SCREEN* s = gFeScreens[FE_SCREEN_CREDITS];
  EXPECT_EQ(FE_SCREEN_GetTitle(s), 73);
  EXPECT_EQ(s->flags, 5u);
  EXPECT_EQ(FE_MENU_GetType(FE_SCREEN_GetMenu(s)), FE_MENU_TICKER);
  EXPECT_EQ(FE_MENU_GetCount(FE_SCREEN_GetMenu(s)), 0);  // no file in this test's folder
}

class FeCreditsGrown : public FeCredits {
 protected:
  void SetUp() override {
    present_ = true;
    text_ = "first\nsecond\n";
    FeCredits::SetUp();
  }
};

TEST_F(FeCreditsGrown, AFileGrownAfterTheSetUpChangesNothing) {
  writeCredits(std::string(5000, 'x') + "\n" + "a\nb\nc\nd\n");
  EXPECT_EQ(rows(), (std::vector<std::string>{"first", "second"}));
  // Entered from the hub, it scrolls by itself: a new row every 60 frames, wrapping.
  FE_SCREEN* s = gFeScreens[FE_SCREEN_CREDITS];
  FE_SCREEN_ClearFlags(s, FE_SCREEN_ANIMATED);
  FE_GoToScreen(s);
  frame();
  ASSERT_EQ(gCurrentScreen, s);
  EXPECT_TRUE(FE_MENU_TestFlags(FE_SCREEN_GetMenu(s), FE_MENU_ACTIVE));
  std::vector<int32_t> current;
  for (int32_t f = 0; f < 200; ++f) {
    frame();
    current.push_back(FE_MENU_GetCurrent(FE_SCREEN_GetMenu(s)));
  }
  EXPECT_EQ(current[0], 1);  // the first frame starts the scroll on
  EXPECT_EQ(current[50], 1);
  EXPECT_EQ(current[70], 0);
  EXPECT_EQ(current[130], 1);
  // Leaving sets row 0 and stops its input.
  FE_SCREEN_Leave(s);
  EXPECT_EQ(FE_MENU_GetCurrent(FE_SCREEN_GetMenu(s)), 0);
  EXPECT_FALSE(FE_MENU_TestFlags(FE_SCREEN_GetMenu(s), FE_MENU_ACTIVE));
}
}  // namespace
