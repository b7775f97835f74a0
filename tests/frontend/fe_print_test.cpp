// The front-end printer: the size check, the glint bar, the band and squash shaders on the glyph
// quads, placement, spacing modes, the glow pass and wrapped prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/pending.h"
#include "fe_fixture.h"
#include "frontend/fe_bars.h"
#include "render/texttables.h"
#include "support/fatal.h"

namespace {
using fe_test::FrontEndTest;

class FePrint : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    FE_SetFont(FE_FONT_MENU);  // advance 6 and spacing 2: 8 units a character at scale 1
    PrintSetColour(128, 128, 128, 128);
  }
  size_t bars() const { return barsDrawn().size(); }
  std::string lastBar() const {
    const std::vector<std::string> b = barsDrawn();
    return b.empty() ? std::string() : b.back();
  }
};

TEST_F(FePrint, NinetyNineCharactersPrintAndAHundredFailTheCheck) {
  PrintSetScale(0.5f, 1.0f);  // 4 units a character: all 99 on the screen
  EXPECT_EQ(FE_Print(std::string(99, 'A').c_str(), 0, 0, nullptr, 0x400), 99 * 4);
  EXPECT_EQ(draws(), 99u);
  EXPECT_FATAL(FE_Print(std::string(100, 'A').c_str(), 0, 0, nullptr, 0x400), "Printx too big");
  EXPECT_FATAL(FE_Print(std::string(100, 'A').c_str(), 0, 0, nullptr, 0x301), "Printx too big");
}

TEST_F(FePrint, GlintBarFollowsTheSquashRampAndNeedsAnEnabledSquashShader) {
  EXPECT_EQ(FE_CharShader_GetSquashRamp(100.0f), 3.0f);
  watch();
  FE_Print("AB", 10, 100, nullptr, 0x301);
  EXPECT_EQ(bars(), 0u);

  FE_CHARACTER_SHADER squash;
  FE_CharShader_CreateSquash(&squash);
  FE_CharShader_SetSquash(&squash, 150.0f, 400.0f, 1);  // path from 100 to 400
  FE_CharShader_SetSquashProgress(&squash, 0.0f);       // band 100..150
  FE_CharShader_Add(&squash);
  struct Case {
    float y;
    float ramp;
    std::string bar;  // empty: none
  };
  const Case cases[] = {
      // Above and inside the band the ramp is (bottom - y) / 50.
      {125.0f, 0.5f, bar(0, 130, 512, 10, 0x10800000u, 0x10800000u)},
      {150.0f, 0.0f, ""},
      {70.0f, 1.6f, bar(0, 70, 512, 20, 0x0c800000u, 0x0c800000u)},
      {40.0f, 2.2f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    watch();
    EXPECT_NEAR(FE_CharShader_GetSquashRamp(c.y), c.ramp, 1e-5);
    FE_Print("AB", 10, c.y, nullptr, 0x100);
    if (!c.bar.empty()) {
      EXPECT_EQ(lastBar(), c.bar);
    } else {
      EXPECT_EQ(bars(), 0u);
    }
  }
  FE_CharShader_SetEnabled(&squash, 0);
  watch();
  FE_Print("AB", 10, 125, nullptr, 0x100);
  EXPECT_EQ(bars(), 0u);
  EXPECT_EQ(FE_CharShader_GetSquashRamp(125.0f), 3.0f);
  FE_CharShader_Remove(&squash);
}

TEST_F(FePrint, BandFadesGlyphsToColourBTowardsTheEdges) {
  PrintSetScale(1.0f, 1.0f);
  const uint32_t b = 0x40 | 0x20u << 8 | 0x10u << 16 | 32u << 24;
  FE_SetGradient(0x60808080u, b, 200.0f);  // inner edges at 156 and 356
  struct Case {
    float x;         // the glyph's left edge; its top edge's centre is 3 further on
    uint32_t argb;   // as the vertex holds it (bytes doubled)
  };
  const Case cases[] = {
      {-3.0f, 0x40FFFFFFu},   // centred at 0: colour B's alpha (32, doubled), its own colour
      {-5.0f, 0x40804020u},   // centred left of the screen: colour B itself
      {153.0f, 0xFFFFFFFFu},  // at the inner edge: its own alpha
      {75.0f, 0xA0FFFFFFu},   // half way up the left ramp: 32 + 96 x 78 / 156 = 80
      {353.0f, 0xFFFFFFFFu},  // the right inner edge starts the right ramp at its own alpha
      {510.0f, 0x40804020u},  // centred at 513: colour B
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    watch();
    FE_Print("A", c.x, 50, nullptr, 0x800);
    const std::vector<PRIM_VERTEX> v = written();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].colour, c.argb);
  }
  EXPECT_EQ(FE_CharShader_GetList(), nullptr);  // the band held for its call only
}

TEST_F(FePrint, CentredAndRightAlignedPrintsStartWhereTheWidthSays) {
  PrintSetScale(1.25f, 1.0f);  // 10 units a character
  const char* text = "ABCDEFGHIJ";
  ASSERT_EQ(FE_GetStringWidth(text), 100);
  watch();
  EXPECT_EQ(FE_Print(text, 256, 40, nullptr, 0x402), 306);
  EXPECT_EQ(written()[0].x, 206.0f);
  watch();
  FE_Print(text, 256, 40, nullptr, 0x404);
  EXPECT_EQ(written()[0].x, 156.0f);
}

TEST_F(FePrint, GlowDrawsABlurredPassUnderThePlainOne) {
  PrintSetBlur(0, 0.0f);
  FE_Print("A", 10, 10, nullptr, 0x400);
  EXPECT_EQ(draws(), 1u);
  FE_Print("A", 10, 10, nullptr, 0x200);
  EXPECT_EQ(draws(), 38u);  // 37 blurred copies and the plain glyph
  EXPECT_EQ(gPrintState.blurMode, 0u);
  PrintSetBlur(1, 0.4f);
  FE_Print("A", 10, 10, nullptr, 0);  // without 0x400 the blur is switched off first
  EXPECT_EQ(draws(), 1u);
}

TEST_F(FePrint, AlphaFactorScalesThisPrintsAlphaOnly) {
  FE_SetAlphaFactor(0.5f);
  watch();
  FE_Print("A", 10, 10, nullptr, 0x400);
  EXPECT_EQ(alphaOf(written()[0]), 128u);  // 64, doubled
  EXPECT_EQ(gPrintState.colour[3], 128);
  FE_SetAlphaFactor(1.0f);
}

TEST_F(FePrint, SquashFlattensGlyphsInsideTheBandAndHidesThoseItHasPassed) {
  PrintSetScale(1.0f, 1.0f);  // glyphs 10 high
  FE_CHARACTER_SHADER squash;
  FE_CharShader_CreateSquash(&squash);
  FE_CharShader_Add(&squash);
  struct Case {
    int32_t direction;
    float y;
    float top, bottom;  // the drawn quad's top and bottom rows
    bool hidden;
  };
  // Band 100..150 (path start 100, progress 0).
  const Case cases[] = {
      {1, 90, 90, 100, false},     // above the band: as it is
      {1, 125, 127.5f, 132.5f, false},  // half way in: d = 10 x 0.5 x 25 / 50
      {1, 150, 150, 160, true},    // below the band: alpha 0
      {0, 90, 90, 100, true},      // folding away: above the band it has gone
      {0, 140, 141, 149, false},   // f = 150 - 140: d = 1
      {0, 160, 160, 170, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction << " " << c.y);
    FE_CharShader_SetSquash(&squash, 150.0f, 400.0f, c.direction);
    FE_CharShader_SetSquashProgress(&squash, 0.0f);
    watch();
    FE_Print("A", 10, c.y, nullptr, 0x400);
    const std::vector<PRIM_VERTEX> v = written();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].y, c.top);
    EXPECT_FLOAT_EQ(v[1].y, c.top);
    EXPECT_FLOAT_EQ(v[2].y, c.bottom);
    EXPECT_FLOAT_EQ(v[3].y, c.bottom);
    EXPECT_EQ(alphaOf(v[0]) == 0, c.hidden);
  }
  FE_CharShader_Remove(&squash);
}

TEST_F(FePrint, ShaderListAddsAtTheHeadOnceAndRemovesAnywhere) {
  FE_CHARACTER_SHADER a, b, c;
  FE_CharShader_CreateSquash(&a);
  FE_CharShader_CreateBand(&b, 0, 0, 100);
  FE_CharShader_CreateSquash(&c);
  FE_CharShader_Add(&a);
  FE_CharShader_Add(&b);
  FE_CharShader_Add(&c);
  FE_CharShader_Add(&a);  // moves to the head
  std::vector<FE_CHARACTER_SHADER*> order;
  for (FE_CHARACTER_SHADER* s = FE_CharShader_GetList(); s; s = s->next) order.push_back(s);
  EXPECT_EQ(order, (std::vector<FE_CHARACTER_SHADER*>{&a, &c, &b}));
  FE_CharShader_Remove(&c);
  FE_CharShader_Remove(&a);
  EXPECT_EQ(FE_CharShader_GetList(), &b);
  EXPECT_EQ(b.previous, nullptr);
  FE_CharShader_Remove(&a);  // not listed: nothing changes
  EXPECT_EQ(FE_CharShader_GetList(), &b);
  FE_CharShader_Shutdown();
  EXPECT_EQ(FE_CharShader_GetList(), nullptr);
}

TEST_F(FePrint, SpacingModesGiveDigitsOrEveryGlyphTheWidestAdvance) {
  VRAM_SET set;
  set.sprites.resize(VRAM_SPRITE_COUNT, test_support::printSprite(6, 10, 6));
  set.sprites[461 + ('1' - 33)] = test_support::printSprite(2, 10, 2);
  set.sprites[461 + ('W' - 33)] = test_support::printSprite(10, 10, 10);
  set.pageCount = 1;
  vramtexUseSet(std::move(set));
  FE_SetFont(FE_FONT_MENU);
  EXPECT_EQ(gPrintState.widestDigit, 6u);
  EXPECT_EQ(gPrintState.widestGlyph, 10u);
  struct Case {
    uint32_t mode;
    int32_t width;  // of "11A" with spacing 2
  };
  for (const Case& c : {Case{0, 4 + 4 + 8}, Case{2, 8 + 8 + 8}, Case{1, 12 + 12 + 12}}) {
    SCOPED_TRACE(c.mode);
    PrintSetSpacingMode(c.mode);
    EXPECT_EQ(FE_GetStringWidth("11A"), c.width);
    EXPECT_EQ(FE_Print("11A", 0, 0, nullptr, 0x400), c.width);  // the layout steps alike
  }
  PrintSetSpacingMode(0);
  EXPECT_EQ(FE_GetStringWidth("1 1"), 4 + 5 + 4);  // a space is the font's space width
}

TEST_F(FePrint, WrappedPrintsBreakAtSpacesAndCutWordsWiderThanTheLine) {
  auto rows = [&](const std::vector<PRIM_VERTEX>& v) {
    std::set<float> tops;
    for (size_t i = 0; i < v.size(); i += 4) tops.insert(v[i].y);
    return tops.size();
  };
  PrintSetScale(1.0f, 1.0f);
  watch();
  EXPECT_EQ(FE_PrintWrapped("", 10, 20, 12, nullptr, 50, 0x400), 20.0f);
  EXPECT_TRUE(written().empty());

  watch();
  EXPECT_EQ(FE_PrintWrapped("one two three", 10, 20, 12, nullptr, 41, 0x400), 20.0f + 3 * 12);
  std::vector<PRIM_VERTEX> v = written();
  EXPECT_EQ(v.size(), 11u * 4);  // the spaces at the breaks are dropped
  EXPECT_EQ(rows(v), 3u);

  watch();
  EXPECT_EQ(FE_PrintWrapped("ab\ncd", 10, 20, 12, nullptr, 500, 0x400), 20.0f + 2 * 12);

  // One word of 120 characters in a width of 50: cut into lines of 6 (the 7th reaches 56).
  watch();
  EXPECT_EQ(FE_PrintWrapped(std::string(120, 'x').c_str(), 10, 20, 12, nullptr, 50, 0x400), 20.0f + 20 * 12);
  v = written();
  EXPECT_EQ(v.size(), 120u * 4);
  EXPECT_EQ(rows(v), 20u);
  // A width narrower than one character still makes progress: one a line.
  EXPECT_EQ(FE_PrintWrapped("abc", 10, 20, 12, nullptr, 1, 0x400), 20.0f + 3 * 12);
}

// Program texts are printed whole: every row of the five languages' tables stays below 100.
TEST(FeTextTables, EveryRowIsShorterThanAHundredCharacters) {
  for (const TEXT_LANGUAGE_CONTENT* t : {&kTextEnglish, &kTextFrench, &kTextSpanish, &kTextGerman, &kTextItalian}) {
    for (size_t i = 0; i < t->uiCount; ++i) EXPECT_LT(std::string(t->ui[i].text).size(), 100u) << t->ui[i].text;
  }
}
}  // namespace
