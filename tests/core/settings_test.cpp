// The settings file: a fresh run, corrections of bad values, safe saves, kept lines, NOMUSIC,
// texture limits, joystick models and key names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/pending.h"
#include "core/platform/vyx/inifile.h"
#include "core/platform/vyx/settings.h"
#include "core/gamestate.h"
#include "core/xbinput.h"

namespace fs = std::filesystem;

namespace {

// Runs the settings code against a real INI file in a private directory and checks both the
// globals it fills and the bytes it leaves on disk. The fixture moves the process into an empty
// directory and drops remembered settings around each test. Then run() plays one start of the
// game, and value() parses the file afresh, so a check sees what was saved and not what is held in
// memory. Tests that rewrite the file call ini_forget() before the next run so that it is read
// again. Write hooks count saves or break them part way. The last tests leave the file alone and
// work on globals and name tables.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode keeps line ends exactly as given, which the CRLF and LF tests depend on. An existing
// file is truncated, and the stream closes on return, so the bytes are on disk before the settings
// code reads them.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Each test runs in its own empty working directory, as a run of the game would.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("RAVVIK_TEST_TMP");
    fs::path base = tmp ? fs::path(tmp) : fs::temp_directory_path();
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterised tests contain slashes, which would otherwise turn the name into
    // nested directories.
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = base / ("settings_" + name + "_" + std::to_string(::getpid()));
    // A run that died may have left this directory behind; an old INI in it would spoil the tests
    // that expect a fresh start.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    // The hook is global, so one left by an earlier test would count or break the saves of this
    // one.
    ini_set_write_hook(nullptr);
    ini_forget();
    gSettingsPath[0] = 0;  // the next settings call takes the working directory again
  }
  void TearDown() override {
    ini_set_write_hook(nullptr);
    ini_forget();
    // The process must leave the directory before it is deleted; otherwise the next SetUp would
    // ask for a current directory that no longer exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path ini() const { return dir_ / "Ravvik.INI"; }
  // One run of the game's settings reads: start-up, renderer, music player.
  void run() {
    // The order of these calls sets the order of sections in a new file: the start-up writes
    // [Controller] to [Settings], then come [Render] and [Sound].
    pc_startup_config();
    rend_read_render_settings();
    // Reading an absent key also stores its default, which is how MusicOn=1 gets into a fresh
    // file.
    ini_read_int("Sound", "MusicOn", 1);
  }
  // Returns a marker text for an absent key, so a failed check shows whether the key was absent or
  // merely empty.
  std::string value(const std::string& section, const std::string& key) {
    IniDocument doc;
    doc.parse(read_file(ini()));
    std::string v;
    return doc.get(section, key, &v) ? v : "<missing>";
  }
  fs::path dir_, old_;
};

size_t gSaves = 0;
// The hook receives the number of bytes written so far. Zero marks the start of a save, so a save
// counts once however often the hook is called later; returning true lets the writing go on.
bool count_saves(size_t written) {
  if (written == 0) ++gSaves;
  return true;
}

// Compared byte for byte, so the order of keys, the CRLF line ends and the blank line between
// sections all matter. A new setting or a changed default has to be entered here too.
const char kFreshFile[] =
    "[Controller]\r\nType=0\r\nPunch=0\r\nKick=3\r\nJump=1\r\nAction=2\r\nClaws=4\r\nCrouch=6\r\n"
    "Stealth=5\r\nSenses=7\r\nCamera=9\r\nCAMLR=1\r\nCAMUD=2\r\nFlags=0\r\n\r\n"
    "[Keyboard]\r\nUP=17\r\nDOWN=31\r\nLEFT=30\r\nRIGHT=32\r\nCAMUP=200\r\nCAMDOWN=208\r\n"
    "CAMLEFT=203\r\nCAMRIGHT=205\r\nPunch=75\r\nKick=72\r\nJump=57\r\nAction=77\r\nClaws=71\r\n"
    "Crouch=82\r\nStealth=42\r\nSenses=156\r\nCamera=76\r\n\r\n"
    "[Mouse]\r\nPunch=1\r\nKick=0\r\nJump=0\r\nAction=0\r\nClaws=0\r\nCrouch=0\r\nStealth=0\r\n"
    "Senses=2\r\nCamera=3\r\nSensitivity=30\r\n\r\n"
    "[Settings]\r\nSFXVolume=100\r\nMusicVolume=100\r\nMovieVolume=100\r\nSound3D=1\r\nInfoDialogs=1\r\n\r\n"
    "[Render]\r\nAdapter=0\r\nScreenWidth=640\r\nScreenHeight=480\r\nScreenDepth=32\r\nGammaLevel=80\r\n"
    "UseEffectsBuffers=1\r\nFeralLayers=8\r\nShadowDetail=2\r\nAnimSmoothness=1\r\nMipBias=0\r\n"
    "MipFilter=2\r\nMagFilter=2\r\nMinFilter=2\r\n\r\n"
    "[Sound]\r\nMusicOn=1\r\n";

TEST_F(SettingsFile, FreshRunCreatesEverySectionInOrderWithItsDefaults) {
  gSaves = 0;
  ini_set_write_hook(count_saves);
  run();
  EXPECT_EQ(read_file(ini()), kFreshFile);
  // One save per group: controls, sound, render, the music switch.
  EXPECT_EQ(gSaves, 4u);
  EXPECT_FALSE(fs::exists(dir_ / "Ravvik.INI.tmp"));
  // The stored path is joined with a backslash although the file is found at dir_/Ravvik.INI, so
  // gSettingsPath must not go straight to a file call on a system that separates with slashes.
  EXPECT_EQ(std::string(gSettingsPath), fs::current_path().string() + "\\Ravvik.INI");
  EXPECT_STREQ(pc_get_base_dir(), fs::current_path().string().c_str());

  // Bindings are indexed in the order of the keys in the file: UP is 0, Punch is 8, and Senses,
  // with its default 156, is 15.
  EXPECT_EQ(gKeyBindings[15], 156);
  EXPECT_FLOAT_EQ(gMouseSensitivity, 0.3f);
  EXPECT_DOUBLE_EQ(gGamma, 0.8);
  // This table is the reverse of the [Mouse] section: the index is the button and the value is the
  // action. Punch=1 puts action 0 on button 1, Senses=2 puts action 7 on button 2, and Camera=3
  // puts action 8 on button 3.
  EXPECT_EQ(gMouseButtonAction[1], 0);
  EXPECT_EQ(gMouseButtonAction[2], 7);
  EXPECT_EQ(gMouseButtonAction[3], 8);

  // A second run finds nothing to change and leaves the file alone.
  gSaves = 0;
  ini_forget();
  run();
  EXPECT_EQ(gSaves, 0u);
  EXPECT_EQ(read_file(ini()), kFreshFile);
}

// One row is a starting file and one key to look up after the run. The key need not be the one
// corrected: a row can also show that its neighbour was left alone.
struct BadValue {
  const char* file;     // lines of the file before the run
  const char* section;  // the key whose written value is checked
  const char* key;
  const char* written;
};

// Most rows sit at the edge of a range: pad buttons keep -1 and 31 but lose -2 and 32, and keys
// keep 255 but lose 256. Out of range usually means the default, yet FeralLayers is clamped, so -3
// becomes 0 and not 8. When both camera axes are equal, CAMLR stays and CAMUD moves on: 2 and 2
// give 3, 4 and 4 give 1. Numbers may have blanks around them, but 12abc is rejected as a whole
// and not read as 12.
const BadValue kBadValues[] = {
    {"[Controller]\nType=9\n", "Controller", "Type", "0"},
    {"[Controller]\nType=-1\n", "Controller", "Type", "0"},
    {"[Controller]\nType=5\n", "Controller", "Type", "5"},
    {"[Controller]\nCAMLR=4\nCAMUD=4\n", "Controller", "CAMUD", "1"},
    {"[Controller]\nCAMLR=4\nCAMUD=4\n", "Controller", "CAMLR", "4"},
    {"[Controller]\nCAMLR=2\nCAMUD=2\n", "Controller", "CAMUD", "3"},
    {"[Controller]\nPunch=32\n", "Controller", "Punch", "0"},
    {"[Controller]\nKick=-2\n", "Controller", "Kick", "3"},
    {"[Controller]\nKick=-1\n", "Controller", "Kick", "-1"},
    {"[Controller]\nCamera=31\n", "Controller", "Camera", "31"},
    {"[Keyboard]\nUP=256\n", "Keyboard", "UP", "17"},
    {"[Keyboard]\nUP=-5\n", "Keyboard", "UP", "17"},
    {"[Keyboard]\nUP=255\n", "Keyboard", "UP", "255"},
    {"[Keyboard]\nJump=abc\n", "Keyboard", "Jump", "57"},
    {"[Keyboard]\nJump=\n", "Keyboard", "Jump", "57"},
    {"[Keyboard]\nJump=12abc\n", "Keyboard", "Jump", "57"},
    {"[Keyboard]\nJump=99999999999\n", "Keyboard", "Jump", "57"},
    {"[Keyboard]\nJump= 44 \n", "Keyboard", "Jump", "44"},
    {"[Mouse]\nPunch=7\n", "Mouse", "Punch", "1"},
    {"[Mouse]\nKick=3\n", "Mouse", "Kick", "3"},
    {"[Mouse]\nSensitivity=90\n", "Mouse", "Sensitivity", "30"},
    {"[Mouse]\nSensitivity=14\n", "Mouse", "Sensitivity", "30"},
    {"[Mouse]\nSensitivity=85\n", "Mouse", "Sensitivity", "85"},
    {"[Settings]\nInfoDialogs=0\n", "Settings", "InfoDialogs", "0"},
    {"[Render]\nGammaLevel=10\n", "Render", "GammaLevel", "80"},
    {"[Render]\nGammaLevel=201\n", "Render", "GammaLevel", "80"},
    {"[Render]\nGammaLevel=x\n", "Render", "GammaLevel", "80"},
    {"[Render]\nFeralLayers=12\n", "Render", "FeralLayers", "8"},
    {"[Render]\nFeralLayers=-3\n", "Render", "FeralLayers", "0"},
    {"[Render]\nUseEffectsBuffers=7\n", "Render", "UseEffectsBuffers", "1"},
    // The placeholder adapter filters mip levels linearly at best and magnifies and minifies
    // anisotropically at best.
    {"[Render]\nMipFilter=4\n", "Render", "MipFilter", "2"},
    {"[Render]\nMagFilter=5\n", "Render", "MagFilter", "3"},
    {"[Render]\nMinFilter=3\n", "Render", "MinFilter", "3"},
};

TEST_F(SettingsFile, BadValuesAreCorrectedAndWrittenBackCorrected) {
  for (const BadValue& row : kBadValues) {
    SCOPED_TRACE(row.file);
    write_file(ini(), row.file);
    // Without this the settings remembered from the row before would be used in place of the file
    // just written.
    ini_forget();
    run();
    EXPECT_EQ(value(row.section, row.key), row.written);
  }
}

TEST_F(SettingsFile, CorrectedValuesReachTheGlobals) {
  // Senses=0 matters here: its default is the right button, and as the later action it would take
  // that button from Kick and hide the contest between Punch and Kick.
  write_file(ini(),
             "[Controller]\nType=9\nCAMLR=2\nCAMUD=2\nSenses=40\n[Keyboard]\nCamera=300\n"
             "[Mouse]\nPunch=2\nKick=2\nCamera=3\nSenses=0\nJump=9\nSensitivity=90\n"
             "[Render]\nGammaLevel=10\nFeralLayers=12\n");
  run();
  EXPECT_EQ(gControllerType, 0);
  // CAMLR and CAMUD are both 2, so the up-down axis moves on to 3.
  EXPECT_EQ(gCameraAxisUD, 3);
  // Index 7 is Senses; 40 is above the highest button, 31, so the default 7 comes back.
  EXPECT_EQ(gPadBindings[7], 7);
  EXPECT_EQ(gKeyBindings[16], 0x4C);
  EXPECT_FLOAT_EQ(gMouseSensitivity, 0.3f);
  EXPECT_DOUBLE_EQ(gGamma, 0.8);
  EXPECT_EQ(gFeralLayers, 8);
  EXPECT_EQ(gMouseBindings[2], 0);  // Jump=9 takes its default, no button
  // Left button: nothing bound. Right: Punch then Kick, the later one wins. Middle: Camera.
  EXPECT_EQ(gMouseButtonAction[1], -1);
  EXPECT_EQ(gMouseButtonAction[2], 1);
  EXPECT_EQ(gMouseButtonAction[3], 8);
}

TEST_F(SettingsFile, GammaAndSensitivityAreWrittenBackAsRead) {
  // The whole accepted range is tried because hundredths are not exact in binary. In doubles 0.29
  // * 100 comes out just below 29, so a plain truncation on the way back would lose one level, and
  // a little more with each start.
  for (int g = 20; g <= 200; ++g) {
    write_file(ini(), "[Render]\nGammaLevel=" + std::to_string(g) + "\n");
    ini_forget();
    rend_read_render_settings();
    ASSERT_EQ(value("Render", "GammaLevel"), std::to_string(g));
    // And again on the next run.
    ini_forget();
    rend_read_render_settings();
    ASSERT_EQ(value("Render", "GammaLevel"), std::to_string(g));
  }
  for (int s = 15; s <= 85; ++s) {
    write_file(ini(), "[Mouse]\nSensitivity=" + std::to_string(s) + "\n");
    ini_forget();
    ini_read_control_settings();
    ASSERT_EQ(value("Mouse", "Sensitivity"), std::to_string(s));
  }
  // A gamma set by the options slider keeps its truncation to hundredths.
  gGamma = (200 - 67 * 0.01 * 180) * 0.01;
  // The slider sum is (200 - 120.6) * 0.01 = 0.794, so the file gets 79.
  ini_write_render_settings();
  EXPECT_EQ(value("Render", "GammaLevel"), "79");
  // While the renderer marks the gamma as "keep the last one" (-1) the file keeps its value.
  gGamma = -1.0;
  ini_write_render_settings();
  EXPECT_EQ(value("Render", "GammaLevel"), "79");
}

// Section and key names match in any case and keep their spelling. The line "type = 3" is written
// back as "type=3", and absent keys go to the end of their section, before the blank line that
// closes it.
TEST_F(SettingsFile, UnknownLinesOrderAndLineEndingsAreKept) {
  const std::string original =
      "; player's notes\n"
      "[Custom]\n"
      "Colour=blue\n"
      "\n"
      "[controller]\n"
      "type = 3\n"
      "Foo=bar\n"
      "this line means nothing\n"
      "\n"
      "[Sound]\n"
      "MusicOn=0\n";
  write_file(ini(), original);
  run();
  std::string text = read_file(ini());
  EXPECT_EQ(text.find('\r'), std::string::npos) << "an LF file stays LF";
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix. The rest of the file is left out of the comparison.
  EXPECT_EQ(text.rfind("; player's notes\n[Custom]\nColour=blue\n\n[controller]\ntype=3\nFoo=bar\n"
                       "this line means nothing\nPunch=0\n",
                       0),
            0u)
      << text;
  // The existing [Sound] section stays where it was with its own value, and new sections are added
  // after it, parted by a blank line.
  EXPECT_NE(text.find("\n[Sound]\nMusicOn=0\n\n[Keyboard]\n"), std::string::npos) << text;
  EXPECT_EQ(gControllerType, 3);
}

TEST_F(SettingsFile, CrlfAndLfFilesReadAlike) {
  for (const char* eol : {"\r\n", "\n"}) {
    // The last line has no line end, so a writer that simply appended would glue the next key onto
    // DOWN=45. The prefix check below wants the break added in the file's own style.
    std::string file = std::string("[Keyboard]") + eol + "UP=44" + eol + "DOWN=45";  // no final break
    write_file(ini(), file);
    ini_forget();
    run();
    EXPECT_EQ(gKeyBindings[0], 44) << "eol " << (eol[0] == '\r' ? "CRLF" : "LF");
    EXPECT_EQ(gKeyBindings[1], 45);
    std::string text = read_file(ini());
    EXPECT_EQ(text.rfind(std::string("[Keyboard]") + eol + "UP=44" + eol + "DOWN=45" + eol, 0), 0u);
  }
}

TEST_F(SettingsFile, DamagedFilesGiveDefaultsWithoutCrashing) {
  // The array holds zero bytes, so it is turned into a string by its size less the closing zero;
  // reading it as a C string would stop at the first one.
  static const char kBinary[] = "\0\0\0\xff\xfe[\0]\x01=\n[Render]\0\nGammaLevel=\0";
  const std::string cases[] = {
      std::string(kBinary, sizeof kBinary - 1),
      "[Controller",
      "[Controller]\r\nType=",
      "[Keyboard]\r\nUP",
      "=5\n[]\n[ ]\n==\n[Mouse]]\nSensitivity=50",
      std::string(5000, '['),
  };
  for (const std::string& c : cases) {
    write_file(ini(), c);
    ini_forget();
    run();
    // Even the file with a bare UP and no equals sign gives the default, as a line without a value
    // does not count as a setting.
    EXPECT_EQ(gKeyBindings[0], 0x11);
    EXPECT_EQ(gControllerType, 0);
    EXPECT_EQ(value("Render", "GammaLevel"), "80");
  }
}

// The limit, in bytes, at which the two hooks below strike. It must be set before a save begins
// under either of them.
size_t gFailAt = 0;
// Returning false breaks off the save. The call with 0 bytes passes for a limit above 0, so the
// failure comes when part of the file is already written.
bool fail_part_way(size_t written) { return written < gFailAt; }
// _Exit ends the process at once, with no destructors and no flushing of streams, much as a kill
// would. The code 7 lets the parent tell this exit from a crash.
bool die_part_way(size_t written) {
  if (written >= gFailAt) std::_Exit(7);
  return true;
}

TEST_F(SettingsFile, FailedSaveKeepsTheOldFile) {
  run();
  const std::string before = read_file(ini());
  gFailAt = 64;
  ini_set_write_hook(fail_part_way);
  ini_write_int("Keyboard", "UP", 44);  // a single key outside a group saves at once
  // The old bytes survive because a save goes to the .tmp file first and replaces the INI only
  // when it is complete.
  EXPECT_EQ(read_file(ini()), before);
  EXPECT_FALSE(fs::exists(dir_ / "Ravvik.INI.tmp"));
  // The hook is still in place, so this second attempt must fail as well, and must say so.
  EXPECT_FALSE(ini_flush());
  // The change stays pending and lands with the next save that works.
  ini_set_write_hook(nullptr);
  EXPECT_TRUE(ini_flush());
  EXPECT_EQ(value("Keyboard", "UP"), "44");
}

TEST_F(SettingsFile, WriterKilledPartWayKeepsTheOldFile) {
  // The default death-test style forks, so the child writes in this test's own directory.
  run();
  const std::string before = read_file(ini());
  gFailAt = 128;
  EXPECT_EXIT(
      {
        ini_set_write_hook(die_part_way);
        gKeyBindings[0] = 44;
        ini_write_control_settings();
      },
      testing::ExitedWithCode(7), "");
  // Parent and child share the disk but not memory: the binding changed to 44 lives only in the
  // child, while a damaged file would be seen here.
  EXPECT_EQ(read_file(ini()), before);
  // The killed writer left its partial temporary file; the next run reads the old file and
  // its next save replaces the leftover.
  ASSERT_TRUE(fs::exists(dir_ / "Ravvik.INI.tmp"));
  // A shorter leftover shows that the child really stopped in the middle and not after a complete
  // write.
  EXPECT_LT(fs::file_size(dir_ / "Ravvik.INI.tmp"), before.size());
  ini_forget();
  run();
  EXPECT_EQ(gKeyBindings[0], 0x11);
  // The run before this found a complete file and had nothing to save, so a changed key is needed
  // to force a save that clears the leftover.
  ini_write_int("Keyboard", "UP", 45);
  EXPECT_EQ(value("Keyboard", "UP"), "45");
  EXPECT_FALSE(fs::exists(dir_ / "Ravvik.INI.tmp"));
}

// The option sets the volume in use to 0, but a save must not take that 0 for the player's choice.
// The file therefore keeps 70 until the volume becomes something else, here 40.
TEST_F(SettingsFile, NoMusicSilencesTheRunButKeepsTheSavedVolume) {
  write_file(ini(), "[Settings]\nMusicVolume=70\n");
  pc_startup_config();
  pc_settings_set_no_music();
  EXPECT_EQ(gMusicVolume, 0);
  ini_write_sound_settings();  // the pause menu saves the sound settings
  EXPECT_EQ(value("Settings", "MusicVolume"), "70");
  // A volume the player chooses during the run is saved.
  gMusicVolume = 40;
  ini_write_sound_settings();
  EXPECT_EQ(value("Settings", "MusicVolume"), "40");
  // The next run without the option starts with the saved volume.
  ini_forget();
  pc_startup_config();
  EXPECT_EQ(gMusicVolume, 40);
}

// The numbers in a row follow this order: four settings before, the same four after, then the
// highest bias allowed.
struct ClampCase {
  const char* name;
  RendAdapterCaps caps;
  int32_t mip, mag, min, bias;               // settings before
  int32_t mipOut, magOut, minOut, biasOut;   // in use after
  int32_t biasMax;
};

// A lambda without captures converts to this function pointer, so a row can name just the
// abilities it switches on; the others keep their defaults.
RendAdapterCaps caps_with(void (*edit)(RendAdapterCaps&)) {
  RendAdapterCaps c;
  edit(c);
  return c;
}

// Each filter falls to the best one the adapter has. Magnification 3 falls to 2 with only linear,
// and 5 falls to 4 with flat cubic but stays with Gaussian cubic. With no ability for a filter it
// becomes 0. Without mipLodBias the highest bias is 0, so -2 becomes 0.
TEST(TextureLimits, FiltersAndBiasAreLoweredToTheAdapter) {
  const ClampCase cases[] = {
      {"linear magnification, no anisotropy",
       caps_with([](RendAdapterCaps& c) { c.magPoint = c.magLinear = c.minLinear = c.mipLinear = c.mipLodBias = true; }),
       2, 3, 2, 3, 2, 2, 2, 3, 4},
      {"Gaussian cubic magnification", caps_with([](RendAdapterCaps& c) { c.magGaussianCubic = c.magLinear = true; }),
       2, 5, 3, 0, 0, 5, 0, 0, 0},
      {"flat cubic", caps_with([](RendAdapterCaps& c) { c.magFlatCubic = true; c.minAnisotropic = true; }), 1, 5, 3, 0, 0,
       4, 3, 0, 0},
      {"point only", caps_with([](RendAdapterCaps& c) { c.mipPoint = c.magPoint = c.minPoint = true; }), 2, 2, 2, -2, 1,
       1, 1, 0, 0},
      {"nothing", RendAdapterCaps{}, 2, 2, 2, 0, 0, 0, 0, 0, 0},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.name);
    gMipFilter = c.mip;
    gMagFilter = c.mag;
    gMinFilter = c.min;
    // Both start equal, so the checks below can show that the limit lowers the bias in use and
    // leaves the chosen one alone.
    gMipBias = gMipBiasSetting = c.bias;
    rend_clamp_texture_settings_to(c.caps);
    EXPECT_EQ(gMipFilter, c.mipOut);
    EXPECT_EQ(gMagFilter, c.magOut);
    EXPECT_EQ(gMinFilter, c.minOut);
    EXPECT_EQ(gMipBias, c.biasOut);
    EXPECT_EQ(gMipBiasSetting, c.bias) << "the chosen bias is kept for the file";
    EXPECT_EQ(gMipBiasMax, c.biasMax);
  }
}

// A recognised model also becomes the controller type, replacing an earlier choice, as 3 becomes 2
// for the RumblePad. An unknown name gives model -1 and type 5. Some names match as part of a
// longer one, such as SIDEWINDER, while "AfterShock II" is not taken for "AfterShock".
TEST(JoystickModel, ProductNamesGiveTheirModel) {
  struct {
    const char* name;
    int32_t type;  // [Controller] Type before
    int32_t model, typeAfter;
  } cases[] = {
      {"Precision SIDEWINDER Pad", 0, 0, 0},
      {"FireStorm(TM) Dual Power 2", 0, 1, 1},
      {"Wingman RumblePad USB", 3, 2, 2},
      {"4 Axis 13 Button Gamepad With Hat Switch", 0, 3, 3},
      {"4 axis 13 button gamepad with hat switch 2", 0, -1, 5},
      {"Gravis Eliminator AfterShock", 0, 4, 4},
      {"Gravis Eliminator AfterShock II", 0, -1, 5},
      {"Some Pad", 2, -1, 5},
      {"SideWinder", 5, 0, 5},  // the player's generic choice survives
  };
  for (const auto& c : cases) {
    gControllerType = c.type;
    pc_joystick_type_from_name(c.name);
    EXPECT_EQ(gJoystickModel, c.model) << c.name;
    EXPECT_EQ(gControllerType, c.typeAfter) << c.name;
  }
}

// A code without a name gives its own hex digits after a dot, and whether a closing dot follows
// depends on the code: 0x54 gives ".54." and 0x60 gives ".60". Languages outside the tables, 7 and
// -1 here, use the English names. Accented letters are single bytes, not UTF-8.
TEST(KeyNames, TablesByLanguage) {
  struct {
    int32_t language, code;
    const char* name;
  } cases[] = {
      {0, 0xB7, "SYSRQ"},   {1, 0xB7, "IMPR"},     {0, 0x9C, "NUM ENTER"}, {1, 0x39, "ESPACE"},
      {0, 0x54, ".54."},    {0, 0xFF, ".FF."},     {0, 0x60, ".60"},       {0, 0x68, ".68"},
      {0, 0x7A, ".7A"},     {3, 0x7A, ".7A"},      {1, 0x10, "A"},         {1, 0x11, "Z"},
      {1, 0x1E, "Q"},       {1, 0x2C, "W"},        {1, 0x32, ","},         {3, 0x15, "Z"},
      {3, 0x2C, "Y"},       {3, 0x2A, "UMSCHALT. L"}, {2, 0x2A, "MAY\xDAS IZQ"}, {4, 0xD0, "GI\xD9"},
      {2, 0xCB, "CURSOR IZQUIERDA"}, {4, 0x9C, "INVIO NUMPAD"}, {3, 0x01, "ESC"},
      {7, 0x39, "SPACE"},   {-1, 0x1C, "ENTER"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(pc_get_key_name_in(c.language, c.code), c.name) << c.language << " " << std::hex << c.code;
  // The loop runs one step past both ends of the byte range, since callers may print the result
  // without checking it.
  for (int code = -1; code <= 256; ++code) ASSERT_NE(pc_get_key_name_in(0, code), nullptr);
  // The current language is the one the start-up chose.
  const int32_t kept = gTextLanguage;
  // gTextLanguage is global, so the value found on entry is put back after the loop for whatever
  // runs next.
  for (int32_t language = 0; language < 5; ++language) {
    gTextLanguage = language;
    EXPECT_STREQ(pc_get_key_name(0xC8), pc_get_key_name_in(language, 0xC8)) << language;
  }
  gTextLanguage = kept;
}

}  // namespace
