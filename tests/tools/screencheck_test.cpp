// screencheck and frontfiles run as programs: screencheck over screens of block glyphs drawn
// here, frontfiles over save files it checks and damaged files it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demoset.h"
#include "savewriter.h"

namespace fs = std::filesystem;

namespace {

std::string toolPath(const char* name) {
  std::array<char, 4096> self{};
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  return (fs::path(std::string(self.data(), n > 0 ? size_t(n) : 0)).parent_path().parent_path() / "tools" / name)
      .string();
}

struct ToolRun {
  int status;
  std::string out;
};

ToolRun run(const char* tool, const std::string& args) {
  std::string cmd = toolPath(tool) + " " + args + " 2>&1";
  ToolRun r{-1, ""};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 640 x 480 black screen on which lines of block glyphs are drawn: each character a block
// 6 wide and 14 tall at an advance of 10, a space an empty advance.
struct Screen {
  static constexpr uint32_t kWidth = 640, kHeight = 480;
  std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(kWidth) * kHeight * 3, 0);
  void put(uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
    p[0] = r, p[1] = g, p[2] = b;
  }
  void fill(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    for (uint32_t y = y0; y < y0 + h; ++y)
      for (uint32_t x = x0; x < x0 + w; ++x) put(x, y, r, g, b);
  }
  // The text centred at row y, grey at the given value; a glow joins neighbouring glyphs when
  // asked for.
  void text(uint32_t y, const std::string& t, uint8_t value, bool glow = false, uint8_t glowValue = 50) {
    const uint32_t x0 = (kWidth - 10 * uint32_t(t.size())) / 2;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == ' ') continue;
      const uint32_t x = x0 + 10 * uint32_t(i);
      if (glow) fill(x - 2, y - 1, 10, 16, glowValue, glowValue, glowValue);
      fill(x, y, 6, 14, value, value, value);
    }
  }
  void save(const std::string& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    f.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  }
};

class ScreenCheck : public testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("RAVVIK_TEST_TMP");
    dir = (fs::path(base ? base : "/tmp") / ("screencheck." + std::to_string(::getpid()) + "." +
                                             testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(fs::exists(toolPath("screencheck"))) << toolPath("screencheck");
    ASSERT_TRUE(fs::exists(toolPath("frontfiles"))) << toolPath("frontfiles");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  std::string at(const std::string& name) const { return dir + "/" + name; }
  // A main menu under a logo: the logo a wide bar, Load Game dim or bright, New Game bright.
  std::string menu(uint8_t load) {
    Screen s;
    s.fill(140, 40, 360, 100, 255, 255, 255);
    s.text(250, "LOAD GAME", load);
    s.text(290, "NEW GAME", 250);
    s.text(330, "OPTIONS", 250);
    s.text(370, "BONUS", 250);
    s.text(410, "CONTINUE", 90);
    s.text(450, "QUIT", 250);
    const std::string path = at("menu" + std::to_string(load) + ".ppm");
    s.save(path);
    return path;
  }
  std::string dir;
};

// A named line is found among the menu's lines by its words' glyphs; a word of as many
// glyphs as another line's, or the logo's bar, is no match.
TEST_F(ScreenCheck, ANamedLineIsFoundAmongSeveralByItsGlyphs) {
  const std::string shot = menu(250);
  struct Case {
    const char* text;
    int status;
  };
  for (const Case& c : {Case{"LOAD GAME", 0}, Case{"NEW GAME", 0}, Case{"OPTIONS", 0}, Case{"BONUS", 0},
                        Case{"CONTINUE", 0}, Case{"QUIT", 0}, Case{"SAVED", 0},  // as many glyphs as BONUS
                        Case{"EXIT GAME", 0},                                     // as LOAD GAME
                        Case{"SETTINGS", 0},                                      // as CONTINUE
                        Case{"QUITS", 0}, Case{"QUI", 1}, Case{"LOADGAME", 0},  // as CONTINUE
                        Case{"LOADGAMES", 1}, Case{"NEW GAMEPLAY", 1},
                        Case{"NEW GAME NOW", 1}, Case{"OPTION", 1}, Case{"OPTIONSXX", 1}}) {
    SCOPED_TRACE(c.text);
    const ToolRun r = run("screencheck", "words " + shot + " '" + c.text + "'");
    EXPECT_EQ(r.status, c.status) << r.out;
  }
}

// The logo alone: a bar is no word of any length.
TEST_F(ScreenCheck, ABarIsNoWord) {
  Screen s;
  s.fill(140, 40, 360, 100, 255, 255, 255);
  s.save(at("logo.ppm"));
  for (const char* word : {"QUIT", "CONTINUE", "A", "OPTIONS"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(run("screencheck", "words " + at("logo.ppm") + " " + word).status, 1);
  }
}

// Glyphs joined by a faint glow are parted by their cores.
TEST_F(ScreenCheck, GlowingGlyphsAreReadByTheirCores) {
  Screen s;
  s.text(40, "OPTIONS", 230, true);
  s.text(200, "CREDITS  GAME SETTINGS  VIDEO OPTIONS", 150);
  s.save(at("hub.ppm"));
  EXPECT_EQ(run("screencheck", "words " + at("hub.ppm") + " OPTIONS").status, 0);
  EXPECT_EQ(run("screencheck", "words " + at("hub.ppm") + " OPTION").status, 1);
}

// A selected slot's row glows brighter (four tenths of its glyphs' value), joining its glyphs at
// three tenths of the peak: they part at half, words and all.
TEST_F(ScreenCheck, ABrightlyGlowingRowIsReadByItsGlyphsHearts) {
  Screen s;
  s.text(140, "ACT I - PART I", 230, true, 100);
  s.text(180, "EMPTY", 120);
  s.save(at("memory.ppm"));
  EXPECT_EQ(run("screencheck", "words " + at("memory.ppm") + " 'ACT I - PART I'").status, 0);
  EXPECT_EQ(run("screencheck", "words " + at("memory.ppm") + " 'ACT I - PART II'").status, 1);
  EXPECT_EQ(run("screencheck", "words " + at("memory.ppm") + " 'ACT I PART I'").status, 1);
}

// The title door: the logo's box bright and the band below it clear, with or without the menu
// under it; no logo, or a line in the band, is not the door.
TEST_F(ScreenCheck, TheTitleDoorShowsTheLogoOverAClearBand) {
  Screen door;
  door.fill(140, 60, 360, 100, 255, 255, 255);
  door.save(at("door.ppm"));
  EXPECT_EQ(run("screencheck", "logo " + at("door.ppm")).status, 0);
  EXPECT_EQ(run("screencheck", "logo " + menu(250)).status, 0);
  // The mouse pointer's arrow in the band is no line.
  Screen pointer = door;
  for (uint32_t r = 0; r < 16; ++r) pointer.fill(320, 220 + r, r * 12 / 16 + 1, 1, 255, 255, 255);
  pointer.save(at("pointer.ppm"));
  EXPECT_EQ(run("screencheck", "logo " + at("pointer.ppm")).status, 0);
  door.text(215, "PRESS ENTER", 250);
  door.save(at("band.ppm"));
  EXPECT_EQ(run("screencheck", "logo " + at("band.ppm")).status, 1);
  Screen dark;
  dark.text(300, "LOAD GAME", 250);
  dark.save(at("dark.ppm"));
  EXPECT_EQ(run("screencheck", "logo " + at("dark.ppm")).status, 1);
  EXPECT_EQ(run("screencheck", "logo " + at("door.ppm") + " extra").status, 2);
}

// Room B through the doorway of room A: each of the two rooms' floor and wall colours must cover
// its share of the screen. The doorway drawn as a black band, or either room alone, fails.
TEST_F(ScreenCheck, TheDoorwayShotShowsBothRoomsColours) {
  auto paint = [](Screen& s, uint32_t x0, uint32_t w, uint32_t floorColour, uint32_t wallColour) {
    auto rgb = [](uint32_t c, int shift) { return uint8_t((c >> shift) & 0xFF); };
    s.fill(x0, 40, w, 200, rgb(wallColour, 16), rgb(wallColour, 8), rgb(wallColour, 0));
    s.fill(x0, 240, w, 240, rgb(floorColour, 16), rgb(floorColour, 8), rgb(floorColour, 0));
  };
  struct Case {
    const char* name;
    bool roomA, roomB;
    int status;
  };
  for (const Case& c : {Case{"both", true, true, 0}, Case{"blackband", true, false, 1}, Case{"inside", false, true, 1}}) {
    Screen s;
    if (c.roomA) paint(s, 0, 480, toollib::kDemoRoomFloorColour, toollib::kDemoRoomWallColour);
    if (c.roomB) paint(s, c.roomA ? 480 : 0, c.roomA ? 160 : 640, toollib::kDemoHallFloorColour, toollib::kDemoHallWallColour);
    const std::string shot = at(std::string(c.name) + ".ppm");
    s.save(shot);
    const ToolRun r = run("screencheck", "doorway " + shot + " 2");
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out;
  }
  // A narrow doorway: room B in a strip a sixteenth of the screen wide holds a share of 2 in a
  // hundred for its floor and its walls, not one of 5.
  Screen sliver;
  paint(sliver, 0, 600, toollib::kDemoRoomFloorColour, toollib::kDemoRoomWallColour);
  paint(sliver, 600, 40, toollib::kDemoHallFloorColour, toollib::kDemoHallWallColour);
  sliver.save(at("sliver.ppm"));
  EXPECT_EQ(run("screencheck", "doorway " + at("sliver.ppm") + " 2").status, 0);
  EXPECT_EQ(run("screencheck", "doorway " + at("sliver.ppm") + " 5").status, 1);
}

// Dim against bright: a disabled entry at a third of the others' brightness is dim and not
// bright; one drawn as bright as the others is bright and not dim.
TEST_F(ScreenCheck, ADimLineAgainstABrightOne) {
  const std::string dimMenu = menu(85), brightMenu = menu(240);
  EXPECT_EQ(run("screencheck", "dim " + dimMenu + " 'LOAD GAME' OPTIONS").status, 0);
  EXPECT_EQ(run("screencheck", "bright " + dimMenu + " 'LOAD GAME' OPTIONS").status, 1);
  EXPECT_EQ(run("screencheck", "dim " + brightMenu + " 'LOAD GAME' OPTIONS").status, 1);
  EXPECT_EQ(run("screencheck", "bright " + brightMenu + " 'LOAD GAME' OPTIONS").status, 0);
  // The dim Continue against Quit; a line no screen line shows fails either way.
  EXPECT_EQ(run("screencheck", "dim " + brightMenu + " CONTINUE QUIT").status, 0);
  EXPECT_EQ(run("screencheck", "dim " + brightMenu + " 'LOAD GAMES' OPTIONS").status, 1);
  EXPECT_EQ(run("screencheck", "bright " + brightMenu + " OPTIONS 'NO SUCH LINE'").status, 1);
  // Bad arguments and a file that is no picture.
  EXPECT_EQ(run("screencheck", "dim " + brightMenu + " OPTIONS").status, 2);
  writeBytes(at("not.ppm"), {'P', '3', '\n'});
  EXPECT_EQ(run("screencheck", "dim " + at("not.ppm") + " A B").status, 2);
}

// frontfiles: the slot check takes the save writer's image of the fields, and refuses a file
// whose checksum is not its bytes' sum, one of another size and one with another field.
TEST_F(ScreenCheck, TheSlotCheckComparesWithTheWritersImageAndSumsTheFileAgain) {
  toollib::SaveSlotFields f;
  f.health = 250.0f;
  f.mission = 1;
  f.startPoint = 30;
  f.initials = "ABC";
  f.gameNumber = 5;
  f.year = 26, f.month = 3, f.day = 14, f.hours = 9, f.minutes = 26, f.seconds = 53;
  const std::string args = " 1 30 ABC 5 '2026-03-14 09:26:53'";
  writeBytes(at("good.SAV"), toollib::saveSlotImage(f));
  EXPECT_EQ(run("frontfiles", "slot " + at("good.SAV") + args).status, 0);
  // The same fields with the checksum one off.
  toollib::SaveSlotFields wrongSum = f;
  wrongSum.sumIt = false;
  wrongSum.checksum = toollib::saveSlotChecksum(toollib::saveSlotImage(f)) + 1;
  writeBytes(at("sum.SAV"), toollib::saveSlotImage(wrongSum));
  const ToolRun sum = run("frontfiles", "slot " + at("sum.SAV") + args);
  EXPECT_EQ(sum.status, 1);
  EXPECT_NE(sum.out.find("its bytes sum to"), std::string::npos) << sum.out;
  // Another start point, other initials, another stamp, a byte short.
  for (const char* other : {" 1 29 ABC 5 '2026-03-14 09:26:53'", " 1 30 ABD 5 '2026-03-14 09:26:53'",
                            " 1 30 ABC 5 '2026-03-14 09:26:54'"})
    EXPECT_EQ(run("frontfiles", "slot " + at("good.SAV") + other).status, 1) << other;
  std::vector<uint8_t> shortImage = toollib::saveSlotImage(f);
  shortImage.pop_back();
  writeBytes(at("short.SAV"), shortImage);
  EXPECT_EQ(run("frontfiles", "slot " + at("short.SAV") + args).status, 1);
  EXPECT_EQ(run("frontfiles", "slot " + at("good.SAV") + " 1 30 ABC 5 '14 March'").status, 2);
  EXPECT_EQ(run("frontfiles", "slot " + at("missing.SAV") + args).status, 2);
}

// The damaged files are what their names say, and the default table checks.
TEST_F(ScreenCheck, TheDamagedFilesAreWrittenAsNamed) {
  ASSERT_EQ(run("frontfiles", "short-slot " + at("a.SAV")).status, 0);
  EXPECT_EQ(readBytes(at("a.SAV")).size(), 143u);
  ASSERT_EQ(run("frontfiles", "bad-sum-slot " + at("b.SAV")).status, 0);
  const std::vector<uint8_t> b = readBytes(at("b.SAV"));
  ASSERT_EQ(b.size(), 144u);
  uint32_t stored;
  std::memcpy(&stored, b.data() + 0x8c, 4);
  EXPECT_NE(stored, toollib::saveSlotChecksum(b));
  ASSERT_EQ(run("frontfiles", "long-hiscores " + at("h.dat")).status, 0);
  std::vector<uint8_t> h = readBytes(at("h.dat"));
  ASSERT_EQ(h.size(), 57u);
  EXPECT_EQ(run("frontfiles", "hiscores " + at("h.dat")).status, 1);
  h.pop_back();
  writeBytes(at("h56.dat"), h);
  EXPECT_EQ(run("frontfiles", "hiscores " + at("h56.dat")).status, 0);
  h[0] ^= 1;
  writeBytes(at("h56.dat"), h);
  EXPECT_EQ(run("frontfiles", "hiscores " + at("h56.dat")).status, 1);
  ASSERT_EQ(run("frontfiles", "unmarked-mission " + at("m.dsm")).status, 0);
  const std::vector<uint8_t> m = readBytes(at("m.dsm"));
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ(std::string(m.begin(), m.begin() + 4), "TERM");
  EXPECT_EQ(run("frontfiles", "nonsense " + at("x")).status, 2);
}

}  // namespace
