// A 640x480 movie frame on the GL device (llvmpipe headless): our player's whole frame step
// (decode, convert into the locked movie texture, upload and draw the screen quad, present)
// beside the decoder's own decode and convert of the same frames into memory, without upload
// or draw. Times are milliseconds per frame; the ratio is the upload and draw overhead, from
// frames of the two timed in alternating pairs (and, beside it, from the rounds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/bink.h"
#include "host/d3d8host.h"
#include "host/mediawrite.h"
#include "pc/binkmovie.h"
#include "pc/pcrend.h"
#include "pc/pcshaders.h"
#include "pc/pcshadertables.h"
#include "shaderasm.h"
#include "shaderlib_writer.h"
#include "../support/ratio.h"

namespace {

constexpr uint32_t kFrames = 30;

std::string moviePath() {
  static std::string path = [] {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "ravvik_bench_movie";
    std::filesystem::create_directories(dir);
    std::string p = (dir / "frame.bik").string();
    media_writer::Spec s;
    s.width = 640;
    s.height = 480;
    s.frames = kFrames;
    s.fps = 30;
    media_writer::write(p, s);
    return p;
  }();
  return path;
}

// The shader files, held in memory: every vertex shader places the position and passes the
// colour and the first texture pair; every pixel shader with a stage shows its texel.
std::map<std::string, std::vector<uint8_t>> gShaderFiles;
bool readShaderFile(const char* name, std::vector<uint8_t>& out) {
  auto it = gShaderFiles.find(name);
  if (it == gShaderFiles.end()) return false;
  out = it->second;
  return true;
}
void makeShaderFiles() {
  if (!gShaderFiles.empty()) return;
  std::vector<toollib::LibraryShader> shaders;
  const auto vs = toollib::assembleShader("vs.1.1\nm4x4 oPos, v0, c2\nmov oD0, v11\nmov oT0.xy, v4\n");
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id) shaders.push_back({id, vs.tokens});
  gShaderFiles["shaders\\shaders.bin"] = toollib::shaderLibraryFile(shaders);
  const auto textured = toollib::assembleShader("ps.1.1\ntex t0\nmul r0, t0, v0\n");
  const auto plain = toollib::assembleShader("ps.1.1\nmov r0, v0\n");
  for (uint32_t id = 1; id < PIXEL_SHADER_COUNT; ++id)
    gShaderFiles[std::string("shaders\\") + gPixelShaderTable[id].file] =
        toollib::shaderBytes(gPixelShaderTable[id].stages ? textured.tokens : plain.tokens);
}

struct Device {
  bool ok = false;
  Device() {
    makeShaderFiles();
    gShaderFileReader = readShaderFile;
    d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
    d3d8host::set_present_pacing(false);
    ok = rend_init() == 0;
    if (ok) rend_init_resources();
  }
  ~Device() {
    if (ok) rend_shutdown();
    gShaderFileReader = shaders_read_file;
  }
};

// Ours: decode, convert into the movie texture, draw and present each frame.
void BM_PlayerFrame(benchmark::State& state) {
  Device device;
  bink_host::set_quiet(true);
  HBINK b = BinkOpen(moviePath().c_str(), 0);
  if (!device.ok || !b || !rend_create_movie_surface(640, 480)) {
    state.SkipWithError("no device or movie");
    if (b) BinkClose(b);
    return;
  }
  IDirect3DSurface8* surface = rend_get_movie_surface();
  const uint32_t type = BinkDX8SurfaceType(surface);
  const auto frame = [&] {
    BinkDoFrame(b);
    D3DLOCKED_RECT lr{};
    surface->LockRect(&lr, nullptr, 0);
    BinkCopyToBuffer(b, lr.pBits, lr.Pitch, 480, 0, 0, type);
    surface->UnlockRect();
    rend_draw_movie_frame(0);
    BinkNextFrame(b);
  };
  // The first frame on a new device builds its programs (the software driver compiles them):
  // a start-up cost, kept out of the per-frame figure.
  frame();
  for (auto _ : state) frame();
  BinkClose(b);
  rend_release_movie_surface();
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the decoder's decode and convert of the same frames into memory.
void BM_DecodeConvertOnly(benchmark::State& state) {
  bink_host::set_quiet(true);
  HBINK b = BinkOpen(moviePath().c_str(), 0);
  if (!b) {
    state.SkipWithError("no movie");
    return;
  }
  std::vector<uint8_t> buffer(size_t(1024) * 4 * 512);
  for (auto _ : state) {
    BinkDoFrame(b);
    BinkCopyToBuffer(b, buffer.data(), 1024 * 4, 480, 0, 0, BINKSURFACE32);
    benchmark::DoNotOptimize(buffer.data());
    BinkNextFrame(b);
  }
  BinkClose(b);
}
BENCHMARK(BM_DecodeConvertOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two in alternation, each frame timed on its own: the player's frame of one handle, then the
// decode and convert of the same frame of another. The ratio of a pair is the least moved by
// other work on a shared machine.
PairRatios gPairs;
void BM_PlayerFramePairs(benchmark::State& state) {
  Device device;
  bink_host::set_quiet(true);
  HBINK b = BinkOpen(moviePath().c_str(), 0);
  HBINK p = BinkOpen(moviePath().c_str(), 0);
  if (!device.ok || !b || !p || !rend_create_movie_surface(640, 480)) {
    state.SkipWithError("no device or movie");
    if (b) BinkClose(b);
    if (p) BinkClose(p);
    return;
  }
  IDirect3DSurface8* surface = rend_get_movie_surface();
  const uint32_t type = BinkDX8SurfaceType(surface);
  std::vector<uint8_t> buffer(size_t(1024) * 4 * 512);
  const auto ours = [&] {
    BinkDoFrame(b);
    D3DLOCKED_RECT lr{};
    surface->LockRect(&lr, nullptr, 0);
    BinkCopyToBuffer(b, lr.pBits, lr.Pitch, 480, 0, 0, type);
    surface->UnlockRect();
    rend_draw_movie_frame(0);
    BinkNextFrame(b);
  };
  const auto peer = [&] {
    BinkDoFrame(p);
    BinkCopyToBuffer(p, buffer.data(), 1024 * 4, 480, 0, 0, BINKSURFACE32);
    benchmark::DoNotOptimize(buffer.data());
    BinkNextFrame(p);
  };
  ours();  // the programs' builds, as in the player's own benchmark
  peer();
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = clock::now();
    ours();
    const auto t1 = clock::now();
    peer();
    const auto t2 = clock::now();
    gPairs.add(std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
  }
  BinkClose(b);
  BinkClose(p);
  rend_release_movie_surface();
}
BENCHMARK(BM_PlayerFramePairs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(ratio_iterations(60));

}  // namespace

RATIO_BENCH_MAIN({
  reporter.printValue("player_frame_ms", reporter.time("BM_PlayerFrame"));
  reporter.printValue("decode_convert_ms", reporter.time("BM_DecodeConvertOnly"));
  gPairs.print("player_frame_vs_decode_convert");
  reporter.printRatio("player_frame_vs_decode_convert_by_rounds", "BM_PlayerFrame", "BM_DecodeConvertOnly");
})
