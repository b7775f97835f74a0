// The printer: font state, measuring, glyph and button lookup, layout of a print into prim
// blocks, blur samples, word wrap and the deferred queue.
#include <gtest/gtest.h>

#include <string>

#include "core/pending.h"
#include "render/Print.h"
#include "support/calls.h"
#include "support/fatal.h"
#include "render/print_fixture.h"

namespace {
using test_support::count;

class PrintTest : public test_support::PrintFixture {
 protected:
  static float charX(int32_t i) {
    float x = -1, y = -1;
    EXPECT_TRUE(PrintGetCharPosition(i, &x, &y));
    return x;
  }
  static float charY(int32_t i) {
    float x = -1, y = -1;
    EXPECT_TRUE(PrintGetCharPosition(i, &x, &y));
    return y;
  }
};

TEST_F(PrintTest, FontSelectionSetsLineHeightOutlineAndMultipliers) {
  struct Case {
    int32_t font, outline, heightMultiplier, yMultiplier, spacing;
  };
  const Case cases[] = {{117, 253, 1, 2, 0}, {253, -1, 1, 2, 0}, {461, -1, 1, 1, 2}, {20, -1, 2, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    PrintSetBlur(1, 2.0f);
    PrintSetFont(c.font);
    EXPECT_EQ(gPrintState.outlineFont, c.outline);
    EXPECT_EQ(gPrintState.heightMultiplier, c.heightMultiplier);
    EXPECT_EQ(gPrintState.yMultiplier, c.yMultiplier);
    EXPECT_EQ(gPrintState.spacing, c.spacing);
    EXPECT_EQ(gPrintState.spaceWidth, 5);
    EXPECT_EQ(gPrintState.blurMode, 1u);  // the blur settings are kept
  }
  PrintSetFont(117);
  EXPECT_EQ(gPrintState.lineHeight, 12);  // the height of the font's 'W'
  PrintSetFont(733);
  EXPECT_EQ(gPrintState.lineHeight, 8);  // sprite 733 itself
}

TEST_F(PrintTest, InitMeasuresWidestGlyphAndBuildsTheBlurDisc) {
  EXPECT_EQ(gPrintState.widestGlyph, 6u);
  EXPECT_EQ(gPrintState.widestDigit, 6u);
  EXPECT_EQ(gPrintState.spacing, 2);
  // Direction 3 (90 degrees) at radius 10, and the centre last.
  EXPECT_NEAR(gPrintState.blurDisc[3 * 3 + 2][0], 10.0f, 1e-4);
  EXPECT_NEAR(gPrintState.blurDisc[3 * 3 + 2][1], 0.0f, 1e-4);
  EXPECT_NEAR(gPrintState.blurDisc[0][1], -3.3333333f, 1e-4);
  EXPECT_EQ(gPrintState.blurDisc[36][0], 0.0f);
}

TEST_F(PrintTest, StringWidthCountsSpacesGlyphsButtonsAndScale) {
  PrintSetFont(253);
  struct Case {
    const char* text;
    float scale;
    int32_t width;
  };
  const Case cases[] = {
      {"AB", 1.0f, 12},       {"A B", 1.0f, 17},        {"A\xAC" "KB", 1.0f, 22}, {"{", 1.0f, 10},
      {"AB", 0.5f, 6},        {"ABC", 0.7f, 12},        {"", 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PrintSetScale(c.scale, 1.0f);
    EXPECT_EQ(PrintGetStringWidth(c.text), c.width);
  }
  PrintSetScale(1.0f, 1.0f);
  EXPECT_EQ(PrintGetCentredX("AB"), 256 - 6);
  // n = 1, i = 1: the right half (w = 256), centred at 384.
  EXPECT_EQ(PrintGetColumnCentredX("AB", 1, 1), 256 + 128 - 6);
}

TEST_F(PrintTest, ButtonLettersAndSymbols) {
  const std::pair<int32_t, int32_t> letters[] = {{'K', 0}, {'A', 1}, {'N', 1}, {'J', 2}, {'Y', 2}, {'3', 3},
                                                 {'P', 3}, {'2', 4}, {'S', 4}, {'T', 4}, {'E', 5}, {'1', 6},
                                                 {'D', 6}, {'C', 7}, {'L', 8}, {'R', 9}, {'M', 10}, {'W', 11}};
  for (auto [letter, index] : letters) EXPECT_EQ(PrintGetButtonIndex(letter), index) << char(letter);
  EXPECT_FATAL(PrintGetButtonIndex('Q'), "bogus button");

  float sx, sy, extra, yOffset;
  const std::pair<uint8_t, int32_t> symbols[] = {{'{', 0}, {0xA7, 0}, {'|', 1}, {'}', 2}, {'~', 3},
                                                 {0xA2, 7}, {0xA3, 6}, {0xE5, 4}, {0xE6, 4}};
  PrintSetFont(117);
  for (auto [code, index] : symbols) {
    EXPECT_EQ(PrintGetGlyphSprite(0, 117, code, &sx, &sy, &extra, &yOffset), 733 + index) << int(code);
    EXPECT_EQ(yOffset, 2.0f);  // (line height 12 - button height 8) / 2
  }
  EXPECT_EQ(PrintGetGlyphSprite(0, 117, 'A', &sx, &sy, &extra, &yOffset), 117 + 'A' - 33);
  EXPECT_EQ(PrintGetGlyphSprite(1, 117, 'A', &sx, &sy, &extra, &yOffset), 733 + 1);
  EXPECT_EQ(PrintGetGlyphSprite(0, 117, 190, &sx, &sy, &extra, &yOffset), 117 + 134);  // outside 33..168
  EXPECT_EQ(PrintGetGlyphSprite(0, 117, 200, &sx, &sy, &extra, &yOffset), 117 + 163 - 33);  // through the code page
}

TEST_F(PrintTest, EmptyPrintOpensNoBlock) {
  EXPECT_EQ(PrintX("", 40, 10, 0, nullptr), 40);
  EXPECT_EQ(PrintX(nullptr, 40, 10, 0, nullptr), 40);
  EXPECT_EQ(draws(), 0u);
}

TEST_F(PrintTest, MarkupDrawsTheButtonPictureInPlaceOfTheLetter) {
  PrintSetFont(253);
  const int32_t end = PrintX("A\xAC" "KB", 100, 10, 0, nullptr);
  EXPECT_EQ(end, 122);
  EXPECT_EQ(draws(), 3u);  // A, the K button, B
  EXPECT_EQ(charX(0), 100.0f);
  EXPECT_EQ(charX(2), 106.0f);  // the button letter
  EXPECT_EQ(charX(3), 116.0f);  // after the button's advance of 10
  EXPECT_EQ(charY(0), 20.0f);   // y times the y multiplier 2

  EXPECT_EQ(PrintX("A\xAC", 100, 10, 0, nullptr), 106);  // a final mark draws nothing
  EXPECT_EQ(draws(), 1u);
}

TEST_F(PrintTest, NewlineReturnsToTheStartX) {
  PrintSetFont(253);
  PrintX("AB\nC", 100, 10, 0, nullptr);
  EXPECT_EQ(charX(3), 100.0f);
  EXPECT_EQ(charY(3), 20.0f + 13.0f);  // (line height 12 + 1) x height multiplier 1 x scale 1
}

TEST_F(PrintTest, OutlineFontDrawsEveryGlyphTwiceAndOffscreenGlyphsNotAtAll) {
  PrintSetFont(117);
  PrintX("ABC", 10, 10, 0, nullptr);
  EXPECT_EQ(draws(), 6u);

  PrintSetGlowMode(1);
  PrintX("AB", 508, 10, 0, nullptr);  // B starts beyond 512
  EXPECT_EQ(draws(), 2u);
}

TEST_F(PrintTest, BlurSplitsTheAlphaOverThirtySevenSamples) {
  for (int32_t k = 0; k < PRINT_BLUR_SAMPLES; ++k) EXPECT_EQ(PrintBlurSampleAlpha(74, 1, k), 4);
  int32_t sum = 0;
  for (int32_t k = 0; k < PRINT_BLUR_SAMPLES; ++k) sum += PrintBlurSampleAlpha(40, 1, k);
  EXPECT_EQ(PrintBlurSampleAlpha(40, 1, 0), 4);
  EXPECT_EQ(PrintBlurSampleAlpha(40, 1, 3), 2);
  EXPECT_EQ(sum, 80);
  EXPECT_EQ(PrintBlurSampleAlpha(74, 2, 36), 100);  // the sharp centre: trunc(74 x 1.3513514)
  EXPECT_EQ(PrintBlurSampleAlpha(74, 2, 35), 4);

  PrintSetFont(253);
  PrintSetBlur(1, 1.0f);
  PrintX("A", 10, 10, 0, nullptr);
  EXPECT_EQ(draws(), 37u);
}

TEST_F(PrintTest, PrintOfAHundredCharactersIsRefused) {
  const std::string text(100, 'A');
  EXPECT_FATAL(PrintX(text.c_str(), 0, 0, 0, nullptr), "Printx too big");
  EXPECT_EQ(PrintX(std::string(99, 'A').c_str(), 0, 0, 0, nullptr), 99 * 8);  // advance 6 + spacing 2 from init
}

TEST_F(PrintTest, WrapBreaksAtSpacesAndCutsWordsWiderThanTheLine) {
  PrintSetFont(253);
  // "ab" is 12 wide; "ab c" reaches 23: a width of 20 fits the first word only.
  EXPECT_EQ(PrintCountWrappedLines("ab cd", 0, 20), 2);
  EXPECT_EQ(PrintCountWrappedLines("ab cd", 0, 40), 1);
  EXPECT_EQ(PrintXWrappedCentred("ab cd", 10, 12, nullptr, 20), 34);
  EXPECT_EQ(draws(), 4u);
  // No break point: the word is cut where the width is reached, so the wrap always ends.
  EXPECT_EQ(PrintCountWrappedLines("abcdefgh", 0, 20), 3);
  EXPECT_EQ(PrintCountWrappedLines("abcdefgh", 0, 1), 8);
  // The uncentred wrap also breaks after a hyphen.
  EXPECT_EQ(PrintXWrapped("abc-defg", 0, 0, 10, nullptr, 30), 20);
}

TEST_F(PrintTest, CountsSlashesInTheFirstFiveHundredCharacters) {
  EXPECT_EQ(PrintCountSlashes("one/two/"), 2);
  EXPECT_EQ(PrintCountSlashes("none"), 0);
  std::string late(500, 'x');
  late += "/";
  EXPECT_EQ(PrintCountSlashes(late.c_str()), 0);
}

TEST_F(PrintTest, DeferredQueueHoldsTwentyAndRefusesLongTexts) {
  for (int32_t i = 0; i < 21; ++i) PrintAddDeferred(0, 253, "AB", 1.0f, 1.0f, 0x102030, PRINT_CENTRED, 10);
  EXPECT_EQ(gDeferredPrintCount, 20);  // the 21st: "Too many prints", dropped
  PrintClearDeferred();
  EXPECT_FATAL(PrintAddDeferred(0, 253, std::string(65, 'x').c_str(), 1.0f, 1.0f, 0, 0, 0), "STRING TOO LONG");
  PrintAddDeferred(0, 253, std::string(64, 'x').c_str(), 1.0f, 1.0f, 0, 0, 0);
  EXPECT_EQ(gDeferredPrintCount, 1);

  PrintClearDeferred();
  PrintAddDeferred(0, 253, "AB", 1.0f, 1.0f, 0x102030, PRINT_CENTRED, 10);
  draws();
  PrintDrawDeferred();
  EXPECT_EQ(draws(), 2u);
  EXPECT_EQ(charX(0), 250.0f);  // centred
  EXPECT_EQ(gPrintState.colour[0], 0x30);
  EXPECT_EQ(gPrintState.colour[2], 0x10);
  EXPECT_EQ(gPrintState.colour[3], 128);
}

TEST_F(PrintTest, ButtonIconReturnsTheScaledWidth) {
  EXPECT_EQ(PrintDrawButtonIcon(0, nullptr, 20, 30, 'A', 0), 28);
  EXPECT_EQ(PrintDrawButtonIcon(1, nullptr, 20, 30, 'A', 0), 28);  // 10 x 0.8
  EXPECT_EQ(gPrimPools[gOtherRenderList].spriteCount, 2u);
}
}  // namespace
