// Failure reporting and the platform timers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/pending.h"
#include "core/platform/asyncfile.h"
#include "pc/pcrend.h"
#include "core/platform/vyx/plat.h"
#include "support/calls.h"
#include "support/clock.h"

namespace {
// A clock for the page's wait: on its first reading (when the page has been drawn) it reports
// whether the page's calls were made in order and how many texts were queued (0 once the text
// queue has landed and records nothing); once ten seconds have passed it says so.
std::atomic<uint64_t> gPageNow{0};
std::atomic<int> gPageReads{0};
uint64_t pageClock() {
  if (gPageReads.fetch_add(1) == 0) {
    test_support::Names calls = pending::calls();
    bool ordered = test_support::inOrder(calls, {"rend_begin_scene", "rend_mark_frame_recorded",
                                                 "set_default_vertex_shader_constants", "xbprim_begin_frame",
                                                 "rend_set_viewport", "rend_clear_viewport",
                                                 "rend_set_z_enable_and_write", "PrintSetFont", "PrintSetColour",
                                                 "PrintSetScale", "add_prim_text", "xbox_draw_text_container",
                                                 "rend_present"});
    std::fprintf(stderr, "page: ordered=%d texts=%zu\n", ordered ? 1 : 0, test_support::count(calls, "add_prim_text"));
  }
  uint64_t t = gPageNow.fetch_add(5'000'000);  // 5 ms a reading
  if (t == 10'000'000'000ull) std::fprintf(stderr, "ten seconds passed\n");
  return t;
}

[[noreturn]] void failAt732(const char* text) {
  plat_set_fatal_hook(nullptr);
  host_set_clock(pageClock);
  pending::clear();
  gAssertFile = "F";
  gAssertLine = 732;
  assertCheck(0, "%s", text);
  std::abort();  // not reached: the page ends the process
}
}  // namespace

TEST(FatalPageDeathTest, ShowsTheMessageForTenSecondsAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The log line wraps "file(line): text"; the page draws the title and one text per 50 characters.
  // (Once the printer and the pools have landed their calls are no longer recorded, ordered is 0
  // and the render tests check the page's drawing.)
  EXPECT_EXIT(failAt732("Handler stack overflow"), testing::ExitedWithCode(1),
              "\\*\\* FATAL ERROR \\*\\* - \\( F\\(732\\): Handler stack overflow \\)\n"
              "(.|\n)*page: ordered=(1|0) texts=(2|0)\n"
              "(.|\n)*ten seconds passed");
  // "F(732): " and the text make 128 characters: three message lines, and the page still ends.
  std::string text(120, 'x');
  EXPECT_EXIT(failAt732(text.c_str()), testing::ExitedWithCode(1), "page: ordered=(1|0) texts=(4|0)\n");
}

TEST(FatalPageDeathTest, BeforeTheRendererCanDrawThePageReachesOnlyTheLogAndStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A folder of its own, so that no other test's log lines land in the one read here.
  const char* base = std::getenv("RAVVIK_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(base ? base : "tmp") / "FatalPageBeforeTheRenderer";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EXPECT_EXIT(
      {
        std::filesystem::current_path(dir);
        plat_set_text_page_hook(nullptr);
        failAt732("No renderer yet");
      },
      testing::ExitedWithCode(1),
      "\\*\\* FATAL ERROR \\*\\* - \\( F\\(732\\): No renderer yet \\)\n"
      "(.|\n)*page: ordered=0 texts=0\n");
  std::FILE* f = std::fopen((dir / "d3d.log").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char text[4096] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_NE(std::string(text, n).find("** FATAL ERROR ** - ( F(732): No renderer yet )"), std::string::npos);
}

namespace {
// What a text-page hook was handed: each line's place, text id and words, and the page's own
// values.
struct SeenPage {
  uint32_t clear = 0, recorded = 2;
  std::vector<std::string> lines;
};
SeenPage gSeen;
void capturePage(const PLAT_TEXT_PAGE& page) {
  gSeen.clear = page.clearColour;
  gSeen.recorded = page.recorded;
  for (int32_t i = 0; i < page.lineCount; ++i) {
    const PLAT_TEXT_LINE& l = page.lines[i];
    gSeen.lines.push_back(std::to_string(l.x) + "," + std::to_string(l.y) + " " + std::to_string(l.textId) + " " +
                          l.text);
  }
}
struct PageShown {};
}  // namespace

TEST(TextPage, TheDiscErrorScreenHandsItsLinesToTheInstalledHook) {
  plat_init();  // the lock the screen enters
  gSeen = {};
  plat_set_text_page_hook(capturePage);
  plat_set_disc_error_hook([] { throw PageShown{}; });
  pending::clear();
  EXPECT_THROW(plat_disc_error(), PageShown);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(gSeen.clear, 0xFF000000u);
  EXPECT_EQ(gSeen.recorded, 0u);
  EXPECT_EQ(gSeen.lines, (std::vector<std::string>{"30,80 485 There's a problem with the disc you're using.",
                                                   "30,100 486 It may be dirty or damaged."}));
  // The hook does the drawing: nothing of the renderer was called around it.
  EXPECT_EQ(test_support::count(pending::calls(), "rend_begin_scene"), 0u);

  // Without a hook the screen draws nothing and still logs the file.
  plat_set_text_page_hook(nullptr);
  EXPECT_THROW(plat_disc_error(), PageShown);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(test_support::count(pending::calls(), "rend_begin_scene"), 0u);
  EXPECT_FALSE(plat_draw_text_page(PLAT_TEXT_PAGE{}));
  plat_set_disc_error_hook(nullptr);
  rend_install_core_hooks();
}

TEST(FatalPageDeathTest, ACheckFailingWhileThePageIsDrawnEndsWithBothMessagesOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A page whose drawing fails a check of its own (a font sprite that is not there): the second
  // failure is logged and the program ends, rather than drawing the page again without end.
  EXPECT_EXIT(
      {
        plat_set_text_page_hook([](const PLAT_TEXT_PAGE&) {
          gAssertFile = "G";
          gAssertLine = 9;
          assertCheck(0, "TGA not available");
        });
        failAt732("First failure");
      },
      testing::ExitedWithCode(1),
      "^\\*\\* FATAL ERROR \\*\\* - \\( F\\(732\\): First failure \\)\n"
      "\\*\\* FATAL ERROR \\*\\* - \\( G\\(9\\): TGA not available \\)\n$");
}

TEST(FatalPageDeathTest, HaltStopsWithoutAPage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        plat_set_fatal_hook(nullptr);
        gameHalt();
      },
      testing::ExitedWithCode(1), "^$");
}

TEST(FatalPage, MessageIsCutIntoLinesOfFifty) {
  struct Case {
    size_t length;
    std::vector<size_t> lines;
  } cases[] = {
      {0, {}}, {1, {1}}, {50, {50}}, {51, {50, 1}}, {120, {50, 50, 20}},
      {128, {50, 50, 28}},  // past where an 8-bit count would go negative
      {300, {50, 50, 50, 50, 50, 50}}, {2047, std::vector<size_t>(40, 50)},
  };
  cases[7].lines.push_back(47);
  for (const Case& c : cases) {
    std::string message;
    for (size_t i = 0; i < c.length; ++i) message += char('a' + i % 26);
    std::vector<std::string> lines = plat_fatal_page_lines(message.c_str());
    ASSERT_EQ(lines.size(), c.lines.size()) << c.length;
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), c.lines[i]);
      joined += lines[i];
    }
    EXPECT_EQ(joined, message);
  }
}

TEST(DebugText, IsCutAt511CharactersAndReachesTheLog) {
  std::string text(600, 'd');
  testing::internal::CaptureStderr();
  plat_debug_printf("%s|", text.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::strlen(gDebugText), 511u);
  EXPECT_EQ(err, std::string(511, 'd'));
}

TEST(SaveSpace, ShortAndMissingBlocksUseTheWhole64BitFigure) {
  struct Case {
    uint64_t freeBytes;
    bool shortOfSpace;
    int32_t blocks;
  } cases[] = {
      {0, true, 64},
      {1048575, true, 0},
      {1048576, false, 0},
      {1048576 - 16383, true, 0},
      {1048576 - 16384, true, 1},
      {1048576 + 16384, false, -1},
      // Four gigabytes and a little: the low 32 bits alone would read as almost nothing.
      {(uint64_t(1) << 32) + 100, false, -262080},
      {~uint64_t(0), false, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat_save_space_short_for(c.freeBytes), c.shortOfSpace) << c.freeBytes;
    EXPECT_EQ(plat_missing_disk_blocks_for(c.freeBytes), c.blocks) << c.freeBytes;
  }
  uint64_t here = 0;
  ASSERT_TRUE(GetDiskFreeSpaceEx(".", &here, nullptr, nullptr));
  EXPECT_EQ(plat_save_space_short(), plat_save_space_short_for(here));
}

TEST(FrameRate, MeasuresOncePerSecondOrMore) {
  test_support::TestClock clock(0, 0);
  plat_reset_frame_rate();
  test_support::TestClock::setMs(10000);
  plat_update_frame_rate();  // the first period: 1 frame in 10 s
  EXPECT_FLOAT_EQ(gMeasuredFrameRate, 0.1f);
  test_support::TestClock::setMs(11000);
  for (int i = 0; i < 89; ++i) plat_update_frame_rate();  // exactly one second: no update yet
  EXPECT_FLOAT_EQ(gMeasuredFrameRate, 0.1f);
  test_support::TestClock::setMs(11500);
  plat_update_frame_rate();
  EXPECT_FLOAT_EQ(gMeasuredFrameRate, 60.0f);
}

TEST(CycleCounter, KeepsTheLastTwoReadings) {
  uint32_t first = plat_read_cycle_counter();
  uint32_t second = plat_read_cycle_counter();
  EXPECT_EQ(gCycleCounterPrevLow, first);
  EXPECT_EQ(gCycleCounterLow, second);
  uint64_t whole = (uint64_t(gCycleCounterHigh) << 32) | gCycleCounterLow;
  EXPECT_LE(whole, host_read_tsc());
}
