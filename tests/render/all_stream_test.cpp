// Named loads through a reader whose worker is a real thread over in-memory files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "bundle_fixture.h"
#include "core/platform/asyncfile.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "support/fatal.h"

using namespace toollib;

namespace {
std::map<std::string, std::vector<uint8_t>> gFiles;
std::thread gWorker;
std::atomic<uint32_t> gError{0};
std::atomic<int> gOpens{0};
bool gHold = false;  // the worker waits for release() before it reads
std::atomic<bool> gRelease{false};

uint32_t fileSize(const char* name) {
  auto it = gFiles.find(name);
  return it == gFiles.end() ? 0 : uint32_t(it->second.size());
}
void openAndRead(const char* name, void* destination, bool parse) {
  ++gOpens;
  auto it = gFiles.find(name);
  if (it == gFiles.end()) {
    gError = 1;  // what the reader does with a missing file
    return;
  }
  const std::vector<uint8_t>* bytes = &it->second;
  gWorker = std::thread([bytes, destination, parse] {
    while (gHold && !gRelease) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::memcpy(destination, bytes->data(), bytes->size());
    if (parse) allParseChunks();
  });
}
uint32_t error() { return gError; }
uint32_t running() {
  ++gTickCount60;  // frames are running and the 60 Hz tick moves on every pass
  return 1;
}
const AllStreamIo kIo = {fileSize, openAndRead, error, running};

class StreamTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    // The disc-error screen records itself and returns instead of stopping the test.
    plat_set_disc_error_hook([] { pending::record("plat_disc_error"); });
    gFiles.clear();
    gError = 0;
    gOpens = 0;
    gHold = false;
    gRelease = false;
    allSetStreamIo(&kIo);
  }
  void TearDown() override {
    plat_set_disc_error_hook(nullptr);
    if (gWorker.joinable()) gWorker.join();
    allSetStreamIo(nullptr);
    BundleTest::TearDown();
  }
};
}  // namespace

TEST_F(StreamTest, NamedLoadWaitsForTheWorkerThenDispatchesAndFixesUp) {
  ChunkStream s;
  s.chunk("MODE", modelBody("hero"));
  s.chunk("LODY", lodBody(3.0f));
  s.term();
  gFiles["data\\hero.all"] = s.bytes();
  gFrameStart = 0;
  uint32_t ticksBefore = gTickCount60;
  const uint32_t presentsBefore = gPresentCount;
  MODEL* m = allLoad("data\\hero.all", 0x1, 8);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "hero");
  EXPECT_EQ(gAllBins[8].count, 1u);  // the stream buffer now belongs to the bin
  EXPECT_EQ(gAllReady.load(), 1u);
  EXPECT_GE(gTickCount60 - ticksBefore, 2u);  // the frame timer ran while the load waited: its first frame is 1/30 s
  EXPECT_GE(gPresentCount - presentsBefore, 1u);  // the loading frame was drawn and presented
  EXPECT_EQ(count("plat_disc_error"), 0u);
  allUnloadBin(8);
  EXPECT_EQ(gModelHead, nullptr);
}

TEST_F(StreamTest, OnlyOneStreamAtATime) {
  ChunkStream s;
  s.term();
  gFiles["a.all"] = s.bytes();
  gHold = true;
  void* first = nullptr;
  void* second = nullptr;
  EXPECT_EQ(allStreamOpen("a.all", &first), int32_t(s.bytes().size()));
  EXPECT_EQ(gAllReady.load(), 0u);
  EXPECT_EQ(allStreamOpen("a.all", &second), -1);
  EXPECT_EQ(second, nullptr);
  gRelease = true;
  gWorker.join();
  EXPECT_EQ(gAllReady.load(), 1u);
  allAddToBin(10, first);
  EXPECT_EQ(allLoad(nullptr, ALL_FLAG_NO_FILE, 10), nullptr);
  EXPECT_EQ(gOpens.load(), 1);
}

TEST_F(StreamTest, MissingBundleEndsInTheDiscErrorScreen) {
  EXPECT_EQ(allLoad("data\\missing.all", 0, 8), nullptr);
  EXPECT_GE(count("plat_disc_error"), 1u);
  EXPECT_EQ(gAllBins[8].count, 0u);
  // The error stays latched: every later check shows the screen again.
  pending::clear();
  gError = 0;
  allCheckDiscError();
  EXPECT_EQ(count("plat_disc_error"), 1u);
}
