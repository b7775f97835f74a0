// The game's loop while a level group streams in: the longest pass of the main loop, with the
// game handler running a mission of our writer, from the request of a 4 MB group bundle until
// its room stands (read and parsed on a reader thread, registered, activated and built on the
// game's thread), beside the longest of as many passes with nothing streaming. Ratio: stream
// over idle (goal: under 1.5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "game/game.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "groupbundle.h"
#include "level/loadpart.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "render/all.h"
#include "render/world.h"
#include "../support/ratio.h"

namespace {
std::atomic<uint64_t> gNow{1'000'000'000};
uint64_t fastClock() { return gNow.fetch_add(17'000'000 / 64); }

// Bundles from memory, read and parsed on a thread of their own as the reader's worker would.
std::vector<uint8_t> gRoom, gHall;
std::thread gWorker;
const std::vector<uint8_t>* bundleOf(const char* name) {
  if (!name) return nullptr;
  if (std::strstr(name, "bench_hall")) return &gHall;
  if (std::strstr(name, "bench_room")) return &gRoom;
  static const std::vector<uint8_t> empty = {'T', 'E', 'R', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return &empty;
}
uint32_t bundleSize(const char* name) { return uint32_t(bundleOf(name)->size()); }
void bundleRead(const char* name, void* destination, bool parse) {
  if (gWorker.joinable()) gWorker.join();
  const std::vector<uint8_t>* b = bundleOf(name);
  gWorker = std::thread([b, destination, parse] {
    if (destination) std::memcpy(destination, b->data(), b->size());
    if (parse) allParseChunks();
  });
}
uint32_t none() { return 0; }
const AllStreamIo kBundles = {bundleSize, bundleRead, none, none};

LEVEL_GROUP* group(int k) {
  return reinterpret_cast<LEVEL_GROUP*>(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_LEVELGROUP, k)));
}

struct Level {
  Level() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    host_set_clock(fastClock);
    toollib::GroupBundleSpec room, hall;
    room.rooms.push_back(toollib::walledRoom("bench_room", 0, false, true));
    hall.rooms.push_back(toollib::walledRoom("bench_hall", 10, true, false));
    hall.textures.push_back({1024, 1024, 7});  // 4 MB of pixels
    gRoom = toollib::groupBundleBytes(room);
    gHall = toollib::groupBundleBytes(hall);
    toollib::MissionWriter m = toollib::tinyMission(0, "bench_room");
    m.objects[1].position[0] = 1000;  // the marker that would end the mission stands far away
    m.addRoom("bench_hall", m.addGroup("bench_hall"));
    file = "bench_streaming_" + std::to_string(getpid()) + ".dsm";
    const std::vector<uint8_t> bytes = m.file();
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    mainResetHandlers();
    gameInstallHooks();
    worldInit();
    pc_create_window(nullptr);
    allSetStreamIo(&kBundles);
    gMission = 1;
    std::snprintf(gMissionFileName, sizeof gMissionFileName, "%s", file.c_str());
    mainPushHandler(&gGameHandler);
    std::remove(file.c_str());
    ready = gPlayerLevelObject != nullptr;
    for (int i = 0; i < 10; ++i) mainRunPass();
  }
  double timedPass() {
    const auto t0 = std::chrono::steady_clock::now();
    mainRunPass();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  std::string file;
  bool ready = false;
};
Level& level() {
  static Level l;
  return l;
}
constexpr int kPasses = 40;

void BM_StreamLongestFrame(benchmark::State& state) {
  Level& l = level();
  if (!l.ready) return state.SkipWithError("the mission did not start");
  for (auto _ : state) {
    double longest = 0;
    Mission_LoadLevelGroup(group(1), nullptr);
    int passes = 0;
    for (; passes < 600 && !roomGet(1); ++passes) longest = std::max(longest, l.timedPass());
    for (; passes < kPasses; ++passes) longest = std::max(longest, l.timedPass());
    state.SetIterationTime(longest);
    state.PauseTiming();
    Mission_UnloadLevelGroup(group(1));
    for (int i = 0; i < 6; ++i) mainRunPass();
    state.ResumeTiming();
  }
}

void BM_IdleLongestFrame(benchmark::State& state) {
  Level& l = level();
  if (!l.ready) return state.SkipWithError("the mission did not start");
  for (auto _ : state) {
    double longest = 0;
    for (int i = 0; i < kPasses; ++i) longest = std::max(longest, l.timedPass());
    state.SetIterationTime(longest);
  }
}

BENCHMARK(BM_StreamLongestFrame)->UseManualTime()->Iterations(ratio_iterations(8));
BENCHMARK(BM_IdleLongestFrame)->UseManualTime()->Iterations(ratio_iterations(8));
}  // namespace

RATIO_BENCH_MAIN({
  reporter.printRatio("stream_longest_frame_vs_idle", "BM_StreamLongestFrame", "BM_IdleLongestFrame");
  if (gWorker.joinable()) gWorker.join();
})
