// The command line: splitting into words and reading the start-up options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "game/mainloop.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/settings.h"
#include "ai/ai.h"
#include "level/mission.h"

namespace {
// Puts the line into the host, has mainSplitCommandLine cut it, and copies each word into a
// std::string, so the result does not depend on argv's storage after a later split.
std::vector<std::string> split(const std::string& line) {
  host_set_command_line_text(line.c_str());
  // Starting at -1 means an argc that is zero or below gives an empty vector, and argv is not
  // read.
  int32_t argc = -1;
  char** argv = nullptr;
  mainSplitCommandLine(&argc, &argv);
  std::vector<std::string> words;
  for (int32_t i = 0; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}
}  // namespace

TEST(CommandLine, SplitsAtWhiteSpaceOnly) {
  using W = std::vector<std::string>;
  struct Case {
    std::string line;
    W words;
  } cases[] = {
      {"", W{}},
      {"ravvik", W{"ravvik"}},
      {"  ravvik\tMISSION\n3  ", W{"ravvik", "MISSION", "3"}},
      {"\"C:\\Program Files\\ravvik.exe\" GOD", W{"\"C:\\Program", "Files\\ravvik.exe\"", "GOD"}},  // quotes mean nothing
  };
  // Whole vectors are compared, so count, order and letter case must all match: MISSION comes back
  // in capitals, and blanks at either end give no empty words.
  for (const Case& c : cases) EXPECT_EQ(split(c.line), c.words) << c.line;
}

TEST(CommandLine, LongLinesAndManyWordsAreCutSafely) {
  std::string many;
  // The thirty words take 110 characters, far below the 391 the copy keeps, so only the limit on
  // the number of words acts here. The first twenty, w0 to w19, survive.
  for (int i = 0; i < 30; ++i) many += "w" + std::to_string(i) + " ";
  std::vector<std::string> words = split(many);
  ASSERT_EQ(words.size(), size_t(MAIN_MAX_ARGS));
  EXPECT_EQ(words.front(), "w0");
  EXPECT_EQ(words.back(), "w19");

  std::string longWord(1000, 'x');
  // The program name and its space use 7 of the 391 characters, which leaves 384 of the 1000 x's.
  // GOD lies behind the cut, so two words remain instead of three.
  words = split("ravvik " + longWord + " GOD");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1].size(), size_t(MAIN_COMMAND_LINE_SIZE - 1 - 7));  // the copy keeps 391 characters
}

namespace {
// Filled by position, both in the table's braces and in the return of parse(). {4, 0, 17, 0, 0, 0,
// 100} means mission 4 and act start 17, so a new field needs the same place in all of them.
struct Options {
  int32_t mission, startPoint, actStart, god, particles, stats, music;
};
// Runs one line through the splitter and the option parser and returns the resulting globals by
// value. The reset comes first, so a row cannot inherit the options of the row before; the seeds
// follow it, so they hold whatever the reset writes.
Options parse(const std::string& line) {
  mainResetOptions();
  gMission = 0xABCD0000u;
  gMusicVolume = 100;
  host_set_command_line_text(line.c_str());
  int32_t argc = 0;
  char** argv = nullptr;
  mainSplitCommandLine(&argc, &argv);
  mainParseOptions(argc, argv);
  return Options{gMissionOption, gStartPointOption, gActStartPoint, gGodMode, gLoadAllParticles, gShowParticleStats,
                 gMusicVolume};
}
}  // namespace

TEST(CommandLine, Options) {
  struct Case {
    const char* line;
    Options want;
  } cases[] = {
      {"ravvik", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik MISSION 3 STARTPOINT 2", {3, 2, -1, 0, 0, 0, 100}},
      {"ravvik mission 5", {5, 0, -1, 0, 0, 0, 100}},
      {"ravvik ACT 4.2", {4, 0, 17, 0, 0, 0, 100}},
      {"ravvik act 6.3", {6, 0, -1, 0, 0, 0, 100}},  // the table holds no start point there
      {"ravvik ACT 8.1", {2, 0, 55, 0, 0, 0, 100}},
      {"ravvik STARTPOINT 0x10", {0, 16, -1, 0, 0, 0, 100}},
      {"ravvik God", {0, 0, -1, 1, 0, 0, 100}},
      {"ravvik NOMUSIC load_all_particles Show_Particle_Stats", {0, 0, -1, 0, 1, 1, 0}},
      // Bad values are ignored, never used as indexes.
      {"ravvik MISSION", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik MISSION three", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik MISSION 9", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik MISSION -1", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik ACT 9.1", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik ACT 0.1", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik ACT 1.7", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik ACT -2.1", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik ACT 4", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik ACT a.s", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik STARTPOINT x", {0, 0, -1, 0, 0, 0, 100}},
      // Junk is ignored; a consumed value is still compared with the options after its own.
      {"ravvik -god MISSIONS 3 /NOMUSIC", {0, 0, -1, 0, 0, 0, 100}},
      {"ravvik MISSION GOD", {0, 0, -1, 1, 0, 0, 100}},
      {"ravvik MISSION STARTPOINT 7", {0, 7, -1, 0, 0, 0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // gMission is not part of Options, so it has to be checked before another parse() seeds it
    // again. For MISSION 3 it must read 0xABCD0003.
    Options got = parse(c.line);
    EXPECT_EQ(got.mission, c.want.mission);
    EXPECT_EQ(got.startPoint, c.want.startPoint);
    EXPECT_EQ(got.actStart, c.want.actStart);
    EXPECT_EQ(got.god, c.want.god);
    EXPECT_EQ(got.particles, c.want.particles);
    EXPECT_EQ(got.stats, c.want.stats);
    EXPECT_EQ(got.music, c.want.music);
    // The mission number goes into the low half of gMission; the high half is kept.
    EXPECT_EQ(gMission, 0xABCD0000u | uint32_t(c.want.mission)) << std::hex << gMission;
  }
  // GOD also switches three globals that Options does not carry, so they are read directly after a
  // parse of their own.
  parse("ravvik GOD");
  EXPECT_EQ(gPlayerInvulnerable, 1);
  EXPECT_EQ(gUnlockAllDoors, 1);
  EXPECT_EQ(gPlayerInvisible, 1);
  // The options are globals shared with the tests that run later; without this reset god mode
  // would stay on.
  mainResetOptions();
  gMusicVolume = 100;
}

TEST(Language, RegistryCodesAndFilePaths) {
  // The registry and the text tables number the languages differently: 2 becomes 3 and 4 becomes
  // 2, so neither number can replace the other. An unknown value such as 99 gives 1.
  struct Code {
    int32_t registry, text;
  } codes[] = {{0, 0}, {2, 3}, {4, 2}, {5, 4}, {3, 1}, {1, 1}, {99, 1}};
  for (const Code& c : codes) EXPECT_EQ(mainTextLanguageForRegistry(c.registry), c.text) << c.registry;

  // The region matters in the rows for language 0, where it picks between the US and the UK folder
  // and prefix. Language 7, outside the known range, gets the US path even with regionUS at 0.
  struct Path {
    int32_t language, regionUS;
    const char* path;
  } paths[] = {
      {0, 1, "data\\lang\\English_NTSC_US\\US_Legal_screen_XBOX.tga"},
      {0, 0, "data\\lang\\English_PAL\\UK_Legal_screen_XBOX.tga"},
      {1, 0, "data\\lang\\French_PAL\\Fr_Legal_screen_XBOX.tga"},
      {2, 0, "data\\lang\\Spanish_PAL\\Sp_Legal_screen_XBOX.tga"},
      {3, 0, "data\\lang\\German_PAL\\Gr_Legal_screen_XBOX.tga"},
      {4, 0, "data\\lang\\Italian_PAL\\It_Legal_screen_XBOX.tga"},
      {7, 0, "data\\lang\\English_NTSC_US\\US_Legal_screen_XBOX.tga"},
  };
  for (const Path& p : paths) {
    gTextLanguage = p.language;
    gRegionUS = p.regionUS;
    EXPECT_STREQ(mainLanguageFilePath("Legal_screen_XBOX.tga"), p.path);
  }
  // A name too long for the 128-byte buffer is cut, not written past it.
  std::string huge(300, 'n');
  // 127 characters and the terminating zero fill the 128 bytes exactly.
  EXPECT_EQ(std::string(mainLanguageFilePath(huge.c_str())).size(), 127u);
  gTextLanguage = 0;
  gRegionUS = 1;
}
