// The host stand-ins: path mapping, registry file, clock, threads, free space, window pump.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/win32.h"
#include "registry_writer.h"

namespace fs = std::filesystem;

namespace {
// Removes the directory before creating it, so files from an earlier run can't sway a test. With
// RAVVIK_TEST_TMP unset, scratch("paths") gives /tmp/host/paths.
fs::path scratch(const char* name) {
  const char* base = std::getenv("RAVVIK_TEST_TMP");
  fs::path p = fs::path(base ? base : "/tmp") / "host" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// old is initialised before the constructor body runs, so it holds the directory to return to. The
// destructor restores it even when a failed ASSERT leaves the test early.
struct InDir {
  fs::path old = fs::current_path();
  explicit InDir(const fs::path& p) { fs::current_path(p); }
  ~InDir() { fs::current_path(old); }
};

void touch(const fs::path& p) {
  // ofstream does not create directories, so the parents come first.
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}
}  // namespace

TEST(HostPath, MapsGamePathsToFilesWhateverTheirCase) {
  fs::path dir = scratch("paths");
  touch(dir / "Data/Lang/English_PAL/UK_Title.tga");
  touch(dir / "data.pkr");
  // The expected paths are relative, so mapping must run inside the directory that holds the two
  // files. DATA.PKR takes its spelling from disk; Save, which matches nothing there, keeps its
  // own.
  InDir here(dir);
  struct Case {
    const char* game;
    const char* disk;
  } cases[] = {
      {"data.pkr", "data.pkr"},
      {"DATA.PKR", "data.pkr"},
      {"data\\lang\\english_pal\\uk_title.TGA", "Data/Lang/English_PAL/UK_Title.tga"},
      {"Data/Lang/English_PAL/UK_Title.tga", "Data/Lang/English_PAL/UK_Title.tga"},
      {"data\\LANG\\missing\\new.txt", "Data/Lang/missing/new.txt"},  // kept from the first missing segment
      {"Save\\hiscores.dat", "Save/hiscores.dat"},
      {"u:\\", "."},
      {"C:\\data.pkr", "data.pkr"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_map_path(c.game), c.disk) << c.game;
}

TEST(HostRegistry, ReadsValuesFromItsFileAndReportsWhatIsMissing) {
  fs::path dir = scratch("registry");
  fs::path file = dir / "registry";
  setenv("RAVVIK_REGISTRY", file.c_str(), 1);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Game", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(key, nullptr);

  ASSERT_TRUE(toollib::writeRegistryFile(file.string(), {{"Language", "FR"}, {"Long", "abcdefghijklmnopqrstuvwxyz"}}));
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Game", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Sixteen bytes hold "FR" and its terminator, a size of 3, but not the 26 letters of Long plus
  // theirs, 27 in all.
  uint8_t buffer[16];
  uint32_t size = sizeof buffer, type = 0;
  ASSERT_EQ(RegQueryValueEx(key, "language", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), "FR");
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(type, uint32_t(REG_SZ));
  // size goes in as the buffer's capacity and comes back as the length, so it is set again before
  // each query.
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueEx(key, "Long", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueEx(key, "Absent", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  unsetenv("RAVVIK_REGISTRY");
}

// XDG_CONFIG_HOME is used when set; without it the path falls back to .config under HOME.
// RAVVIK_REGISTRY is cleared first because it would name the file outright.
TEST(HostRegistry, FileLivesUnderTheConfigDirectory) {
  unsetenv("RAVVIK_REGISTRY");
  setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
  EXPECT_EQ(host_registry_path(), "/x/cfg/ravvik/registry");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(host_registry_path(), "/home/p/.config/ravvik/registry");
}

namespace {
std::atomic<uint64_t> gFakeNow{0};
uint64_t fakeClock() { return gFakeNow.load(); }
}  // namespace

TEST(HostTimer, TickCountAndPerformanceCounterFollowOneClock) {
  host_set_clock(fakeClock);
  gFakeNow = 5'000'000'123ull;  // 5000 ms and a bit
  // 5,000,000,123 ns divided by 1,000,000 drops the remainder and leaves 5000 ms; the performance
  // counter keeps every nanosecond.
  EXPECT_EQ(GetTickCount(), 5000u);
  int64_t count = 0, freq = 0;
  ASSERT_TRUE(QueryPerformanceCounter(&count));
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  EXPECT_EQ(count, 5'000'000'123);
  EXPECT_EQ(freq, 1'000'000'000);
  gFakeNow = (uint64_t(1) << 32) * 1'000'000ull + 7'000'000ull;  // wraps like a 32-bit millisecond count
  EXPECT_EQ(GetTickCount(), 7u);
  // Null puts the real clock back; under fakeClock the time would stand still across the Sleep.
  host_set_clock(nullptr);
  uint32_t a = GetTickCount();
  Sleep(20);
  EXPECT_GE(GetTickCount() - a, 19u);
  uint64_t t1 = host_read_tsc(), t2 = host_read_tsc();
  EXPECT_GE(t2, t1);
}

namespace {
struct Shared {
  // counter is a plain int, so nothing but lock keeps the two workers' increments from being lost.
  CRITICAL_SECTION lock;
  int counter = 0;
};
uint32_t addMany(void* arg) {
  auto* s = static_cast<Shared*>(arg);
  for (int i = 0; i < 10000; ++i) {
    EnterCriticalSection(&s->lock);
    EnterCriticalSection(&s->lock);  // recursive, like the section it replaces
    ++s->counter;
    LeaveCriticalSection(&s->lock);
    LeaveCriticalSection(&s->lock);
  }
  return 0;
}
uint32_t loopUntilStopped(void* arg) {
  auto* ran = static_cast<std::atomic<int>*>(arg);
  // The worker ends by polling: it sees the stop request at the top of the loop and returns
  // normally.
  while (!host_thread_stop_requested()) {
    ++*ran;
    Sleep(0);
  }
  return 0;
}
}  // namespace

TEST(HostThread, CriticalSectionsGuardSharedCountsAndTerminateStopsAWorker) {
  Shared s;
  InitializeCriticalSection(&s.lock);
  uint32_t id1 = 0, id2 = 0;
  HANDLE a = CreateThread(addMany, &s, &id1);
  HANDLE b = CreateThread(addMany, &s, &id2);
  ASSERT_TRUE(a && b);
  EXPECT_NE(id1, id2);
  // The count is read with no other wait, so CloseHandle has to join the worker: both closes must
  // come before the check of 2 x 10000 and before s goes away.
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_EQ(s.counter, 20000);
  DeleteCriticalSection(&s.lock);

  std::atomic<int> ran{0};
  HANDLE w = CreateThread(loopUntilStopped, &ran, nullptr);
  while (ran.load() == 0) Sleep(1);
  EXPECT_TRUE(SetThreadPriority(w, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(w), THREAD_PRIORITY_HIGHEST);
  EXPECT_TRUE(TerminateThread(w, 0));
  EXPECT_TRUE(CloseHandle(w));
  EXPECT_EQ(GetCurrentThread(), GetCurrentThread());
}

TEST(HostDisk, FreeSpaceIsTheFull64BitFigure) {
  fs::path dir = scratch("disk");
  struct statvfs s;
  ASSERT_EQ(statvfs(dir.c_str(), &s), 0);
  uint64_t freeToCaller = 0, total = 0, totalFree = 0;
  ASSERT_TRUE(GetDiskFreeSpaceEx(dir.c_str(), &freeToCaller, &total, &totalFree));
  EXPECT_EQ(total, uint64_t(s.f_blocks) * s.f_frsize);
  // Blocks reserved for the superuser count in totalFree but not in freeToCaller.
  EXPECT_LE(freeToCaller, totalFree);
  EXPECT_GT(total, 0u);
  EXPECT_FALSE(GetDiskFreeSpaceEx("/no/such/place/at/all", &freeToCaller, nullptr, nullptr));
}

TEST(HostText, CommandLineMessageBoxAndLog) {
  const char* argv[] = {"/opt/game/ravvik", "MISSION", "3"};
  host_set_command_line(3, argv);
  EXPECT_STREQ(GetCommandLine(), "/opt/game/ravvik MISSION 3");
  // Text set whole keeps its double space, whereas argv entries are joined with one space each.
  host_set_command_line_text("a  b");
  EXPECT_STREQ(GetCommandLine(), "a  b");

  fs::path dir = scratch("log");
  // d3d.log is opened by a relative name, so a fresh directory makes sure it holds just this
  // test's lines.
  InDir here(dir);
  char cwd[4096];
  ASSERT_GT(GetCurrentDirectory(sizeof cwd, cwd), 0u);
  EXPECT_EQ(fs::path(cwd), fs::current_path());
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(nullptr, "Body text", "Caption", MB_ICONHAND), 1);
  OutputDebugString("debug line\n");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Caption: Body text\n"), std::string::npos);
  EXPECT_NE(err.find("debug line\n"), std::string::npos);
  std::ifstream log("d3d.log");
  std::string content((std::istreambuf_iterator<char>(log)), {});
  EXPECT_EQ(content, "Caption: Body text\n");
}

namespace {
std::vector<uint32_t> gSeen;
// Recording before DefWindowProc keeps the order: the default handling of WM_CLOSE destroys the
// window and re-enters here with WM_DESTROY, which must land second.
LRESULT recordProc(HWND w, uint32_t m, WPARAM wp, LPARAM lp) {
  gSeen.push_back(m);
  return DefWindowProc(w, m, wp, lp);
}
void pumpAll() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}
}  // namespace

TEST(HostWindow, PumpDeliversMessagesAndCloseDestroysTheWindow) {
  WNDCLASS cls;
  cls.proc = recordProc;
  cls.className = "HostTest";
  ASSERT_TRUE(RegisterClass(&cls));
  EXPECT_EQ(CreateWindowEx(0, "Unknown", "t", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr), nullptr);
  HWND w = CreateWindowEx(0, "HostTest", "t", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(host_sdl_window(w), nullptr);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  pumpAll();
  gSeen.clear();
  // The packed position has x in the low word, 0x10 = 16, and y in the high word, 0x20 = 32.
  ASSERT_TRUE(PostMessage(w, WM_MOUSEMOVE, 0, 0x00200010));
  ASSERT_TRUE(PostMessage(w, WM_LBUTTONDOWN, 0, 0));
  pumpAll();
  ASSERT_GE(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0], uint32_t(WM_MOUSEMOVE));
  EXPECT_EQ(gSeen[1], uint32_t(WM_LBUTTONDOWN));

  // A termination signal arrives as a close request, which destroys the window.
  gSeen.clear();
  // The handler must be in place before raise, as SIGTERM's default action would end the test
  // process.
  host_install_quit_signals();
  std::raise(SIGTERM);
  pumpAll();
  EXPECT_FALSE(host_quit_signal_pending());
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0], uint32_t(WM_CLOSE));
  EXPECT_EQ(gSeen[1], uint32_t(WM_DESTROY));
  EXPECT_TRUE(UnregisterClass("HostTest", nullptr));
}

TEST(HostRegistry, ParsesNameValueLines) {
  using V = std::vector<std::pair<std::string, std::string>>;
  // A line needs a name and an equals sign, and splits at the first one: A=b=c gives A and b=c,
  // while B= keeps an empty value. The length 9 carries the text past its embedded NUL; that line
  // is dropped and M=c is still read.
  struct Case {
    std::string text;
    V values;
  } cases[] = {
      {"", V{}},
      {"Language=US", V{{"Language", "US"}}},
      {"Language=UK\r\n", V{{"Language", "UK"}}},
      {"# note\n=x\nnoequals\nA=b=c\nB=\n", V{{"A", "b=c"}, {"B", ""}}},
      {std::string("N=a\0b\nM=c", 9), V{{"M", "c"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(host_registry_parse(c.text.data(), c.text.size()), c.values) << c.text;
}
