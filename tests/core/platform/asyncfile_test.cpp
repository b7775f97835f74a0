// The asynchronous reader, the synchronous file functions and the disc-error screen.
#include <chrono>
#include <thread>

#include "core/platform/file_fixture.h"
#include "core/platform/vyx/pcwin.h"
#include "chunkwriter.h"
#include "render/all.h"
#include "support/calls.h"
#include "support/fatal.h"

using filetest::DiscErrorShown;
using filetest::GameFiles;

namespace {

class AsyncReader : public GameFiles {
 protected:
  void SetUp() override {
    GameFiles::SetUp();
    async_startup();
  }
  void TearDown() override {
    async_set_idle_wait_ms(2);
    GameFiles::TearDown();
  }
  // Polls the way a loader does once a frame; false when the read never completes.
  bool waitComplete(int* frames = nullptr) {
    for (int i = 0; i < 20000; ++i) {
      if (async_is_read_complete()) return true;
      if (frames) ++*frames;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }
  static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }
};

}  // namespace

TEST_F(AsyncReader, StreamsALargeCompressedFileWhileTheMainThreadPolls) {
  std::vector<uint8_t> out(big.size() + 16, 0xEE);
  async_open_and_read("data\\big.bin", out.data(), false);
  EXPECT_EQ(async_get_error(), 0u);
  int frames = 0;
  ASSERT_TRUE(waitComplete(&frames));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(big.size())), big);
  EXPECT_EQ(out[big.size()], 0xEE);  // nothing past the queued length
  EXPECT_EQ(async_get_done(), big.size());
  EXPECT_TRUE(async_is_file_closed());
  EXPECT_EQ(async_get_error(), 0u);
}

TEST_F(AsyncReader, QueuedReadsKeepTheFileOpen) {
  async_open("data\\text.txt");
  ASSERT_FALSE(async_is_file_closed());
  EXPECT_EQ(async_get_size(), text.size());
  std::vector<uint8_t> first(1000), second(1000);
  async_queue_read(first.data(), 1000);
  ASSERT_TRUE(waitComplete());
  EXPECT_FALSE(async_is_file_closed());
  async_queue_read(second.data(), 1000);
  ASSERT_TRUE(waitComplete());
  EXPECT_EQ(first, std::vector<uint8_t>(text.begin(), text.begin() + 1000));
  EXPECT_EQ(second, std::vector<uint8_t>(text.begin() + 1000, text.begin() + 2000));
  async_close();
  EXPECT_TRUE(async_is_file_closed());
  EXPECT_EQ(async_get_error(), 0u);
}

TEST_F(AsyncReader, MisuseSetsTheErrorFlagAndChangesNothing) {
  std::vector<uint8_t> out(text.size()), other(16);
  {
    // Holding the reader's lock keeps the worker from starting the queued read.
    CAsyncFile* a = async_instance();
    ASSERT_NE(a, nullptr);
    EnterCriticalSection(&a->lock);
    async_open_and_read("data\\text.txt", out.data(), false);
    EXPECT_EQ(async_get_error(), 0u);
    async_open_and_read("root.bin", other.data(), false);  // a read is queued
    EXPECT_EQ(async_get_error(), 1u);
    async_clear_error();
    async_open("root.bin");
    EXPECT_EQ(async_get_error(), 1u);
    async_clear_error();
    async_queue_read(other.data(), 4);  // still reading
    EXPECT_EQ(async_get_error(), 1u);
    EXPECT_EQ(async_get_size(), text.size());
    LeaveCriticalSection(&a->lock);
  }
  ASSERT_TRUE(waitComplete());
  EXPECT_EQ(out, text);  // the running read went on untouched
  EXPECT_EQ(other, std::vector<uint8_t>(16, 0));

  struct Case {
    const char* what;
    void (*call)();
  } cases[] = {
      {"a file of size 0", [] { async_open("data\\zero.bin"); }},
      {"a missing file", [] { async_open("data\\none.bin"); }},
      {"a read without a file", [] { static uint8_t b[4]; async_queue_read(b, 4); }},
      {"a second open", [] {
         async_open("root.bin");
         async_open("root.bin");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    async_reset();
    async_clear_error();
    c.call();
    EXPECT_EQ(async_get_error(), 1u);
  }
  EXPECT_EQ(plat_file_size("data\\none.bin"), 0u);
  EXPECT_EQ(plat_file_size("data\\text.txt"), text.size());
  async_reset();
  EXPECT_TRUE(async_is_file_closed());
  EXPECT_FALSE(async_is_read_complete());
}

TEST_F(AsyncReader, AnUnknownCommandFailsOnEveryPass) {
  async_set_command(5);
  for (int round = 0; round < 3; ++round) {
    async_clear_error();
    settle();
    EXPECT_EQ(async_get_error(), 1u) << round;
  }
  async_reset();
  async_clear_error();
  settle();
  EXPECT_EQ(async_get_error(), 0u);
}

// A pass that finds a command it cannot act on is followed by the same pause as an idle one:
// with the pause made long, each wake gives exactly one pass, and no pass comes without one.
// An unknown command is still reported on every pass.
TEST_F(AsyncReader, WorkerPausesAfterACommandItCannotActOn) {
  CAsyncFile* a = async_instance();
  ASSERT_NE(a, nullptr);
  async_set_idle_wait_ms(600'000);
  // One wake after the change, so the worker's current pause is a long one.
  async_set_command(ASYNC_DONE);
  settle();
  // Waits for the pass that a wake gives; false when none comes.
  auto passAfter = [a](uint32_t before) {
    for (int i = 0; i < 10000 && a->passes.load() == before; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    return a->passes.load() != before;
  };
  struct Case {
    const char* what;
    void (*prepare)();
    uint32_t command;
    uint32_t error;  // what each pass reports
  } cases[] = {
      {"an unknown command", [] {}, 5, 1},
      {"a read command without a queued read", [] { async_open("data\\text.txt"); }, 1, 0},
      {"a kept-open read without a queued read", [] { async_open("data\\text.txt"); }, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    async_reset();
    c.prepare();
    async_clear_error();
    for (int wake = 0; wake < 3; ++wake) {
      uint32_t before = a->passes.load();
      async_set_command(c.command);  // a wake
      ASSERT_TRUE(passAfter(before));
      EXPECT_EQ(async_get_error(), c.error);
      async_clear_error();
      settle();
      EXPECT_EQ(a->passes.load(), before + 1) << "passes without a wake";
      EXPECT_EQ(async_get_error(), 0u);
    }
    EXPECT_FALSE(async_is_read_complete());
  }
  // A queued read ends even the long pause.
  async_reset();
  std::vector<uint8_t> out(text.size());
  async_open_and_read("data\\text.txt", out.data(), false);
  ASSERT_TRUE(waitComplete());
  EXPECT_EQ(out, text);
}

TEST_F(AsyncReader, AFailedReadFailsOnceAndReachesTheDiscErrorScreen) {
  std::vector<uint8_t> out(text.size());
  async_open_and_read("data\\dmg.bin", out.data(), true);
  EXPECT_EQ(async_get_error(), 0u);  // the open is fine: the record is intact
  for (int i = 0; i < 400 && !async_get_error(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(async_get_error(), 1u);
  settle();  // many more worker passes
  EXPECT_EQ(countInLog("async: cannot read data\\dmg.bin"), 1u);  // one failure, one line, no retries
  EXPECT_FALSE(async_is_read_complete());
  EXPECT_TRUE(async_is_file_closed());
  EXPECT_STREQ(plat_disc_error_file(), "data\\dmg.bin");

  // The loader's check of the error flag shows the screen.
  pending::clear();
  EXPECT_THROW(
      {
        if (async_get_error()) plat_disc_error();
      },
      DiscErrorShown);
  EXPECT_EQ(gDiscError.load(), 1u);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  // The screen's drawing (printer, pools, device) has landed; the render tests check its page.
  EXPECT_EQ(countInLog("Disc error: cannot read data\\dmg.bin"), 1u);
  // The reader still serves a good request after the failed one.
  async_clear_error();
  async_open_and_read("data\\text.txt", out.data(), false);
  ASSERT_TRUE(waitComplete());
  EXPECT_EQ(out, text);
}

TEST_F(AsyncReader, SynchronousFunctions) {
  EXPECT_EQ(plat_file_exists("data\\text.txt"), 1u);
  EXPECT_EQ(plat_file_exists("data\\nothing.txt"), 0u);
  EXPECT_EQ(plat_file_open("data\\text.txt", PLAT_FILE_WRITE), nullptr);

  PCFILE* f = plat_file_open("data\\text.txt", PLAT_FILE_READ);
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> part(100);
  EXPECT_EQ(plat_file_read(part.data(), 100, f), 100u);
  EXPECT_EQ(part, std::vector<uint8_t>(text.begin(), text.begin() + 100));
  EXPECT_THROW(plat_file_read(part.data(), uint32_t(text.size()), f), DiscErrorShown);  // past the end
  EXPECT_THROW(plat_file_read(part.data(), 0, f), DiscErrorShown);
  plat_file_close(f);
  EXPECT_THROW(plat_file_read(part.data(), 4, nullptr), DiscErrorShown);

  void* loaded = plat_file_load("data\\text.txt");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(std::memcmp(loaded, text.data(), text.size()), 0);
  std::free(loaded);

  std::vector<uint8_t> into(200);
  EXPECT_EQ(plat_file_load_into("data\\b101.bin", into.data(), 0), 101u);  // 0: any size
  EXPECT_EQ(plat_file_load_into("data\\b101.bin", into.data(), 101), 101u);
  struct Case {
    const char* what;
    void (*call)();
    const char* file;
  } cases[] = {
      {"a file one byte over the maximum",
       [] {
         static uint8_t b[100];
         plat_file_load_into("data\\b101.bin", b, 100);
       },
       "data\\b101.bin"},
      {"a missing file", [] { plat_file_open("data\\gone.bin", PLAT_FILE_READ); }, "data\\gone.bin"},
      {"an unknown mode", [] { plat_file_open("data\\text.txt", 7); }, "data\\text.txt"},
      {"a damaged entry", [] { plat_file_load("data\\dmg.bin"); }, "data\\dmg.bin"},
      {"an empty file", [] { plat_file_load("data\\zero.bin"); }, "data\\zero.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDiscError.store(0);
    EXPECT_THROW(c.call(), DiscErrorShown);
    EXPECT_EQ(gDiscError.load(), 1u);
    EXPECT_STREQ(plat_disc_error_file(), c.file);
  }
  EXPECT_FATAL(async_raw_read(nullptr, 0, 0), "async_raw_read() called!");
}

TEST_F(AsyncReader, ShutdownStopsAndJoinsTheWorker) {
  std::vector<uint8_t> out(big.size());
  for (int round = 0; round < 5; ++round) {
    async_open_and_read("data\\big.bin", out.data(), false);
    async_shutdown();  // mid-read or after it: either way the worker ends and is joined
    EXPECT_EQ(async_instance(), nullptr);
    async_startup();
  }
  async_set_running(1);
  EXPECT_EQ(async_get_running(), 1u);
  async_shutdown();
  EXPECT_EQ(async_get_running(), 0u);
}

TEST_F(AsyncReader, BundlesAreParsedOnTheWorker) {
  toollib::ChunkStream stream;
  toollib::ChunkBody one, two;
  one.w.u32(0x11111111);
  two.w.u32(0x22222222);
  two.w.u32(0x33333333);
  stream.chunk("ABCD", one);
  stream.chunk("EFGH", two);
  stream.term();
  async_shutdown();
  pcfile_close_archives();
  std::string error;
  ASSERT_TRUE(toollib::writePkr(path("data.pkr"), {{"data", "b.all", stream.out.bytes, PKR_ZLIB}}, &error)) << error;
  pcfile_open_archives();
  async_startup();

  void* buffer = nullptr;
  ASSERT_EQ(allStreamOpen("data\\b.all", &buffer), int32_t(stream.out.size()));
  ASSERT_TRUE(waitComplete());
  EXPECT_EQ(gAllReady.load(std::memory_order_acquire), 1u);  // set by the parser before the done bit
  EXPECT_EQ(allStreamError(), nullptr) << allStreamError();
  ASSERT_GE(gChunkLast, 1);
  EXPECT_EQ(gChunkTable[0].id, toollib::fourcc("ABCD"));
  EXPECT_EQ(gChunkTable[1].id, toollib::fourcc("EFGH"));
  EXPECT_EQ(gChunkTable[1].size, 8u);
  EXPECT_TRUE(async_is_file_closed());
  std::free(buffer);
}

namespace {

// Stopped on the disc-error screen, the game still hears its window: closing it ends the
// process, and the log names the file that failed.
TEST(DiscErrorDeathTest, ClosingTheWindowEndsTheStoppedGame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        plat_set_disc_error_hook(nullptr);
        gMainThread = GetCurrentThread();
        ASSERT_NE(pc_create_window(nullptr), nullptr);
        PostMessage(gMainWindow, WM_CLOSE, 0, 0);
        plat_file_open("data\\missing.bin", PLAT_FILE_READ);
        std::_Exit(0);  // not reached: the screen never returns
      },
      testing::ExitedWithCode(1), "Disc error: cannot read .*missing\\.bin");
}

}  // namespace
