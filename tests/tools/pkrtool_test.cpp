// pkrtool end to end: every command run as a program over archives it builds itself.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/platform/PKR/pkr.h"
#include "pkrbuild.h"

namespace fs = std::filesystem;

namespace {

// Runs the built pkrtool through the shell and checks its exit status, its printed output and the
// files it leaves behind. The fixture gives each test an empty directory of its own, and the tests
// build archives there, either with the tool's own commands or directly with toollib::writePkr.
// Later steps of a test work on the archive that earlier steps left, so their order matters. The
// tool is found from the running test binary, two levels up and then in tools, so the working
// directory plays no part.
std::string toolPath() {
  std::array<char, 4096> self{};
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  return (fs::path(std::string(self.data(), n > 0 ? size_t(n) : 0)).parent_path().parent_path() / "tools" / "pkrtool")
      .string();
}

// The status is the tool's exit code, or -1 when the pipe could not be opened or the command did
// not exit normally. The output holds stdout and stderr together.
struct ToolRun {
  int status;
  std::string out;
};

// The arguments reach the shell unescaped, so callers put single quotes around names with a
// backslash; without them the shell would turn data\sub into datasub.
ToolRun run(const std::string& args) {
  std::string cmd = toolPath() + " " + args + " 2>&1";
  ToolRun r{-1, ""};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  // The output is read to its end before this call, so the tool is never cut off while still
  // writing.
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

class PkrTool : public testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("RAVVIK_TEST_TMP");
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    dir = (fs::path(base ? base : "/tmp") / ("pkrtool." + std::to_string(::getpid()) + "." +
                                             testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(fs::exists(toolPath())) << toolPath();
  }
  void TearDown() override {
    // A failed test keeps its directory so the archives can be looked at.
    if (!HasFailure()) fs::remove_all(dir);
  }
  std::string at(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

}  // namespace

TEST_F(PkrTool, BuildsListsExtractsAndMaintains) {
  std::string pkr = at("game.pkr");
  ToolRun r = run("create " + pkr);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(fs::file_size(pkr), 20u);

  // The field how is the argument given to -c, and listed is the codec ls must then show. They
  // differ for noise.bin: noise does not shrink, so smallest ends up stored.
  struct File {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* how;
    const char* listed;
  } files[] = {
      {"plain.txt", toollib::textBytes(3000, 1), "stored", "stored"},
      {"deflate.txt", toollib::textBytes(6000, 2), "zlib", "zlib"},
      {"block.txt", toollib::textBytes(6000, 3), "bzip2", "bzip2"},
      {"tone.wav", toollib::wavImage(2, 16, 4000), "wavpack", "wavpack"},
      {"noise.bin", toollib::noiseBytes(2000), "smallest", "stored"},
  };
  for (const File& f : files) {
    ASSERT_TRUE(toollib::writeFile(at(f.name), f.bytes));
    r = run("add -c " + std::string(f.how) + " " + pkr + " 'data\\sub' " + at(f.name));
    ASSERT_EQ(r.status, 0) << r.out;
  }
  r = run("ls " + pkr);
  ASSERT_EQ(r.status, 0) << r.out;
  // Sorted by extension, then name: .bin, .txt (block, deflate, plain), .wav.
  size_t bin = r.out.find("noise.bin"), block = r.out.find("block.txt"), deflate = r.out.find("deflate.txt"),
         plain = r.out.find("plain.txt"), wav = r.out.find("tone.wav");
  // Checking the last name is enough. A name that was not found is npos, the largest size_t, so it
  // would break the chain of strict comparisons below.
  ASSERT_NE(wav, std::string::npos) << r.out;
  EXPECT_TRUE(bin < block && block < deflate && deflate < plain && plain < wav) << r.out;
  for (const File& f : files) {
    // The search for the codec starts at the file's name, so codecs on earlier rows do not count.
    size_t line = r.out.find(f.name);
    EXPECT_NE(r.out.find(f.listed, line), std::string::npos) << f.name;
  }
  r = run("verify " + pkr);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("5 files good, 0 damaged"), std::string::npos) << r.out;

  r = run("extract " + pkr + " " + at("out"));
  ASSERT_EQ(r.status, 0) << r.out;
  for (const File& f : files) EXPECT_EQ(toollib::readFile(at(std::string("out/data/sub/") + f.name)), f.bytes) << f.name;

  r = run("rm " + pkr + " 'data\\sub' block.txt noise.bin");
  ASSERT_EQ(r.status, 0) << r.out;
  r = run("rebuild " + pkr);
  ASSERT_EQ(r.status, 0) << r.out;
  r = run("ls " + pkr);
  EXPECT_EQ(r.out.find("block.txt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("deflate.txt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("zlib"), std::string::npos) << r.out;  // survivors keep their codec
  // The names are given in upper case but the file comes out under its stored lower-case path, so
  // matching ignores case.
  r = run("extract " + pkr + " " + at("again") + " 'DATA\\SUB' TONE.WAV");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(toollib::readFile(at("again/data/sub/tone.wav")), files[3].bytes);
  // With no file names, rm takes out the whole directory.
  r = run("rm " + pkr + " 'data\\sub'");
  ASSERT_EQ(r.status, 0) << r.out;
  r = run("ls " + pkr);
  EXPECT_NE(r.out.find("0 directories, 0 files"), std::string::npos) << r.out;
}

TEST_F(PkrTool, FailuresPrintTheLibraryMessageAndExitNonZero) {
  std::string pkr = at("x.pkr");
  // The first four bytes read as a little-endian number: N O P E is 4E 4F 50 45, hence 45504F4E in
  // the message.
  ASSERT_TRUE(toollib::writeFile(pkr, {'N', 'O', 'P', 'E', 8, 0, 0, 0}));
  ToolRun r = run("ls " + pkr);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Magic code 45504F4E isn't correct, should be 33524B50"), std::string::npos) << r.out;
  r = run("verify " + at("missing.pkr"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("PKR file is not found at"), std::string::npos) << r.out;
  // This replaces the bad file with a valid empty archive, so the failures that follow come from
  // their own arguments.
  ASSERT_EQ(run("create " + pkr).status, 0);
  r = run("add " + pkr + " d " + at("nothere.txt"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("PKR_AddFile: Cannot open file"), std::string::npos) << r.out;
  // The archive stands in as an input file that exists, which leaves the codec name as the thing
  // to refuse.
  r = run("add -c lzma " + pkr + " d " + pkr);
  EXPECT_NE(r.status, 0);
  r = run("rm " + pkr + " nodir");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("PKR_RemoveDir: The directory nodir is not found"), std::string::npos) << r.out;

  // A damaged entry fails verify, naming it.
  std::string good = at("g.pkr");
  ASSERT_TRUE(toollib::writePkr(good, {{"d", "f.txt", toollib::textBytes(900), PKR_STORED}}));
  std::vector<uint8_t> bytes = toollib::readFile(good);
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Open(&h, good.c_str(), true));
  PKR_FILEINFO info;
  ASSERT_TRUE(PKR_GetFileInfo(h, "d", "f.txt", &info));
  PKR_Close(h);
  // The entry is stored uncompressed and 900 bytes long, so offset + 100 falls inside its
  // contents. One flipped bit there spoils the checksum but leaves the directory readable.
  bytes[info.offset + 100] ^= 1;
  ASSERT_TRUE(toollib::writeFile(good, bytes));
  r = run("verify " + good);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("verify d\\f.txt: fileCRCCheck: Bad CRC."), std::string::npos) << r.out;
}

TEST_F(PkrTool, ExtractRefusesNamesThatLeaveTheFolder) {
  std::string pkr = at("evil.pkr");
  std::vector<uint8_t> bytes = {1, 2, 3};
  // Five names are refused: a parent directory, a file named as the parent, a drive letter, and a
  // leading backslash and a leading slash. Only the last entry may be written.
  ASSERT_TRUE(toollib::writePkr(pkr, {{"..\\up", "a.txt", bytes, PKR_STORED},
                                      {"ok", "..", bytes, PKR_STORED},
                                      {"ok", "C:\\x.txt", bytes, PKR_STORED},
                                      {"\\abs", "b.txt", bytes, PKR_STORED},
                                      {"ok", "/etc.txt", bytes, PKR_STORED},
                                      {"ok", "fine.txt", bytes, PKR_STORED}}));
  fs::create_directories(at("out"));
  ToolRun r = run("extract " + pkr + " " + at("out"));
  EXPECT_NE(r.status, 0) << r.out;
  size_t refused = 0;
  for (size_t p = r.out.find("refusing"); p != std::string::npos; p = r.out.find("refusing", p + 1)) ++refused;
  EXPECT_EQ(refused, 5u) << r.out;
  // A refused entry makes the exit status non-zero but does not keep the good one from being
  // extracted.
  EXPECT_EQ(toollib::readFile(at("out/ok/fine.txt")), bytes);
  size_t written = 0;
  // The walk covers the test's whole directory, not just out, so a file that climbed one level,
  // such as up/a.txt, would be counted.
  for (auto& e : fs::recursive_directory_iterator(dir)) written += e.is_regular_file();
  EXPECT_EQ(written, 2u);  // the archive and fine.txt, nothing outside out/
}
