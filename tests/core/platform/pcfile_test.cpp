// The file layer: which archive a path means, whole-file and lazy handles, line reads, loose
// files on disk, and the registry language.
#include <cstdlib>
#include <fstream>

#include "core/platform/file_fixture.h"

using filetest::GameFiles;

namespace {
class FileLayer : public GameFiles {};

std::vector<uint8_t> wholeFile(const char* path) {
  std::vector<uint8_t> out;
  PCFILE* f = pcfile_open(path);
  if (!f) return out;
  out.resize(pcfile_size(f));
  pcfile_read(out.data(), uint32_t(out.size()), f);
  pcfile_close(f);
  return out;
}
}  // namespace

TEST_F(FileLayer, PathsPickTheArchiveDirectoryAndName) {
  struct Case {
    const char* path;
    bool whole;  // found by pcfile_open
    bool lazy;   // found by pcfile_open_lazy
  } cases[] = {
      {"data\\a.txt", true, true},
      {"DATA\\A.TXT", true, true},        // names ignore case
      {"root.bin", true, true},           // no backslash: the directory ""
      {"data/a.txt", false, false},       // forward slashes are ordinary characters
      {"sfx\\wavs\\hit.wav", true, true},  // from wavs.pkr
      {"SFX\\WAVS\\hit.wav", false, true},  // the whole-file open compares exactly: data.pkr
      {"sfx\\wavs\\loud\\boom.bin", true, true},
      {"data\\missing.txt", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PCFILE* f = pcfile_open(c.path);
    EXPECT_EQ(f != nullptr, c.whole);
    pcfile_close(f);
    PCFILE_LAZY* l = pcfile_open_lazy(c.path);
    EXPECT_EQ(l != nullptr, c.lazy);
    pcfile_lazy_close(l);
  }
  EXPECT_EQ(wholeFile("sfx\\wavs\\hit.wav"), toollib::wavImage(1, 16, 500));
  EXPECT_EQ(wholeFile("data\\text.txt"), text);
  EXPECT_EQ(wholeFile(std::string(300, 'x').c_str()), std::vector<uint8_t>{});
}

TEST_F(FileLayer, LineReads) {
  PCFILE* f = pcfile_open("data\\a.txt");
  ASSERT_NE(f, nullptr);
  char line[257];
  EXPECT_STREQ(pcfile_gets(line, 256, f), "a\n");
  EXPECT_STREQ(pcfile_gets(line, 256, f), "bc");
  EXPECT_STREQ(pcfile_gets(line, 256, f), "");
  EXPECT_STREQ(pcfile_gets(line, 256, f), "");
  pcfile_close(f);

  // A line longer than n is cut and its remainder skipped; carriage returns stay.
  ASSERT_TRUE(toollib::writeFile(path("lines.txt"), {'a', 'b', 'c', '\r', '\n', 'd', '\n'}));
  f = pcfile_open("lines.txt");  // a loose file on disk
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(pcfile_gets(line, 2, f), "ab");
  EXPECT_STREQ(pcfile_gets(line, 256, f), "d\n");
  pcfile_close(f);
  f = pcfile_open("lines.txt");
  EXPECT_STREQ(pcfile_gets(line, 256, f), "abc\r\n");
  pcfile_close(f);
}

TEST_F(FileLayer, WholeReadsStopAtTheEnd) {
  PCFILE* f = pcfile_open("root.bin");
  ASSERT_NE(f, nullptr);
  uint8_t out[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  pcfile_read(out, 2, f);
  pcfile_read(out + 2, 5, f);  // asks for more than remains
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{9, 8, 7, 0}));
  EXPECT_EQ(f->position, 3u);
  pcfile_close(f);
}

TEST_F(FileLayer, LazyHandlesSeekAndLoadOnce) {
  PCFILE_LAZY* f = pcfile_open_lazy("data\\text.txt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pcfile_lazy_size(f), text.size());
  EXPECT_EQ(f->data, nullptr);  // nothing is read at the open
  const uint32_t size = uint32_t(text.size());
  struct Seek {
    uint32_t offset, whence, expect;
  } seeks[] = {
      {10, 0, 10},          {5, 1, 15},          {uint32_t(-5), 1, 10},  // back by five
      {size, 1, size},      {size + 9, 2, 0},    {100, 2, size - 100},
      {3, 7, size - 100},   {size + 50, 0, size + 50},
  };
  for (const Seek& s : seeks) EXPECT_EQ(pcfile_lazy_seek(f, s.offset, s.whence), s.expect) << s.offset << "/" << s.whence;
  uint8_t out[64];
  EXPECT_EQ(pcfile_lazy_read(f, out, 10), 0u);  // past the end
  pcfile_lazy_seek(f, 100, 2);
  EXPECT_EQ(pcfile_lazy_read(f, out, 64), 64u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 64), std::vector<uint8_t>(text.end() - 100, text.end() - 36));
  EXPECT_EQ(pcfile_lazy_read(f, out, 64), 36u);
  uint8_t* loaded = f->data;
  pcfile_lazy_seek(f, 0, 0);
  EXPECT_EQ(pcfile_lazy_read(f, out, 4), 4u);
  EXPECT_EQ(f->data, loaded);  // loaded once
  pcfile_lazy_close(f);

  // A damaged entry opens (its record is fine) and fails at every read.
  f = pcfile_open_lazy("data\\dmg.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pcfile_lazy_read(f, out, 4), 0u);
  EXPECT_EQ(pcfile_lazy_read(f, out, 4), 0u);
  EXPECT_EQ(f->data, nullptr);
  pcfile_lazy_close(f);
}

TEST_F(FileLayer, ReadyFlagAndMissingArchives) {
  pcfile_close_archives();
  EXPECT_EQ(pcfile_open_lazy("data\\a.txt"), nullptr);
  std::filesystem::remove(path("wavs.pkr"));
  pending::clear();
  pcfile_open_archives();
  EXPECT_EQ(pcfile_wavs_archive(), nullptr);
  ASSERT_NE(pcfile_data_archive(), nullptr);
  EXPECT_EQ(pcfile_open("sfx\\wavs\\hit.wav"), nullptr);
  EXPECT_EQ(pcfile_open_lazy("sfx\\wavs\\hit.wav"), nullptr);
  PCFILE_LAZY* f = pcfile_open_lazy("data\\a.txt");
  ASSERT_NE(f, nullptr);
  pcfile_lazy_close(f);
  EXPECT_EQ(countInLog("ERR: PKR_Open: PKR file is not found at wavs.pkr"), 1u) << logText();

  // A damaged archive: the log names it, and a read from it reaches the disc-error screen,
  // which names the file that was wanted.
  pcfile_close_archives();
  std::vector<uint8_t> bytes = toollib::readFile(path("data.pkr"));
  bytes[3] = 'X';
  ASSERT_TRUE(toollib::writeFile(path("data.pkr"), bytes));
  pcfile_open_archives();
  EXPECT_EQ(pcfile_data_archive(), nullptr);
  EXPECT_EQ(countInLog("ERR: PKR_Open: data.pkr is not a valid PKR. Magic code"), 1u) << logText();
  EXPECT_THROW(plat_file_open("data\\a.txt", PLAT_FILE_READ), filetest::DiscErrorShown);
  EXPECT_EQ(countInLog("Disc error: cannot read data\\a.txt"), 1u) << logText();
}

TEST_F(FileLayer, LooseFilesOnDiskBesideTheArchives) {
  std::filesystem::create_directories(path("Loose/Deep"));
  std::vector<uint8_t> bytes = toollib::textBytes(700, 9);
  ASSERT_TRUE(toollib::writeFile(path("Loose/Deep/Thing.TXT"), bytes));
  EXPECT_EQ(wholeFile("loose\\deep\\thing.txt"), bytes);
  PCFILE_LAZY* f = pcfile_open_lazy("LOOSE\\DEEP\\THING.TXT");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> out(800);
  EXPECT_EQ(pcfile_lazy_read(f, out.data(), 800), 700u);
  out.resize(700);
  EXPECT_EQ(out, bytes);
  pcfile_lazy_close(f);
  // The archive wins over a loose file of the same name.
  std::filesystem::create_directories(path("data"));
  ASSERT_TRUE(toollib::writeFile(path("data/a.txt"), {'x'}));
  EXPECT_EQ(wholeFile("data\\a.txt"), (std::vector<uint8_t>{'a', '\n', 'b', 'c'}));
}

TEST_F(FileLayer, RegistryLanguage) {
  std::string reg = path("registry");
  ::setenv("RAVVIK_REGISTRY", reg.c_str(), 1);
  struct Case {
    const char* contents;  // null: no registry file at all
    int32_t language, us;
    const char* log;       // the line that explains the fallback, if any
  } cases[] = {
      {nullptr, 0, 1, "Error opening"},
      {"Other=1\n", 0, 1, "Language value not found"},
      {"Language=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", 0, 1, "Language value not found"},
      {"Language=US\n", 0, 1, nullptr},
      {"Language=UK\n", 0, 0, nullptr},
      {"Language=FR\n", 3, 0, nullptr},
      {"Language=gm\n", 2, 0, nullptr},
      {"Language=SP\n", 4, 0, nullptr},
      {"Language=It\n", 5, 0, nullptr},
      {"Language=EN\n", 0, 1, "Language value unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents ? c.contents : "no file");
    std::filesystem::remove(reg);
    if (c.contents) std::ofstream(reg) << c.contents;
    gRegionUS = -1;
    pending::clear();
    EXPECT_EQ(pc_get_registry_language(), c.language);
    EXPECT_EQ(gRegionUS, c.us);
    std::string expected = c.log ? c.log : std::string("Language Value: ") + (c.contents + 9);
    if (!c.log) expected.pop_back();  // the line feed of the registry line
    EXPECT_EQ(countInLog(expected), 1u) << logText();
    std::filesystem::remove(path("d3d.log"));
  }
  ::unsetenv("RAVVIK_REGISTRY");
}
