#pragma once
// A clean back end for each test: the trace device with a chosen adapter description, the
// settings at their defaults, a working directory of the test's and the process's own (the log
// and captures land there, and it goes with the test), and helpers to read what was written and which device calls were made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/pending.h"
#include "host/d3d8host.h"
#include "pc/pcdevice.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendtarget.h"
#include "pc/pcrendutil.h"

namespace rend_test {

inline std::string read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

inline size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

inline size_t pending_count(const std::string& name) {
  size_t n = 0;
  for (const std::string& c : pending::calls()) n += c == name;
  return n;
}

// The render-state calls of the trace for one state.
inline size_t render_state_calls(D3DRENDERSTATETYPE state) {
  size_t n = 0;
  for (const auto& c : d3d8host::calls_of("SetRenderState")) n += c.args[0] == state;
  return n;
}

class RendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("RAVVIK_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process's id keeps the folder its own: the same test of another build, or of
    // another run beside this one, would otherwise empty it mid-test.
    dir_ = std::filesystem::path(base ? base : "/tmp") / "pc" /
           (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    d3d8host::clear_faults();
    d3d8host::clear_trace();
    d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
    d3d8host::set_present_pacing(false);
    d3d8host::set_adapters({d3d8host::gl_adapter()});
    d3d_log_restart();
    settings("");
    gAdapterSetting = 0;
    gScreenWidthSetting = 640;
    gScreenHeightSetting = 480;
    gScreenDepthSetting = 32;
    gGamma = 0.8;
    gShadowDetail = 2;
    gPipelineKind = 2;
    gGammaMemory = GammaMemory{};
    gPresentEnable = 0;
    gPresentCount = 0;
    gFailedResetCount = 0;
    gSkipRender = 0;
    gFogOverride = FOG_OVERRIDE_NONE;
    gViewMatrix = gProjMatrix = nullptr;
    for (auto& slot : rend_pipeline_table) slot = nullptr;
    rend_forget_capture_prefixes();
    pending::clear();
  }
  void TearDown() override {
    if (gD3D) rend_shutdown();
    rend_set_exit_hook(nullptr);
    ini_forget();
    d3d8host::clear_faults();
    std::filesystem::current_path(old_);
  }
  // The folder goes once the test's own members have gone: a derived fixture's scratch folder
  // made inside it changes back into it as it goes.
  ~RendTest() override {
    std::error_code ec;
    if (!dir_.empty()) {
      std::filesystem::current_path(old_, ec);
      std::filesystem::remove_all(dir_, ec);
    }
  }
  // The settings file's text, kept in memory (the start-up reads [Render] from it and writes
  // its corrections back into it).
  static void settings(const std::string& text) {
    ini_forget();
    ini_open_memory(text.data(), text.size());
  }
  static std::string settings_text() { return ini_text(); }
  // Start-up as the graphics start-up drives it.
  void start() {
    ASSERT_EQ(rend_init(), 0);
    rend_init_resources();
  }
  IDirect3DDevice8* dev() { return gCurrentAdapter ? gCurrentAdapter->device : nullptr; }
  std::string log() { return read_file("d3d.log"); }

  std::filesystem::path dir_, old_;
};

// The back buffer's pixel at (x, y) as stored (0 when the buffer cannot be read).
inline uint32_t back_buffer_pixel(IDirect3DDevice8* dev, uint32_t x, uint32_t y) {
  IDirect3DSurface8* back = nullptr;
  EXPECT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  if (!back) return 0;
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(back->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  uint32_t v = 0;
  if (lr.pBits) std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch + x * 4, 4);
  back->UnlockRect();
  back->Release();
  return v;
}

// The back buffer's pixel at (320, 240), the centre of a 640x480 frame, as stored.
inline uint32_t centre_pixel(IDirect3DDevice8* dev) { return back_buffer_pixel(dev, 320, 240); }

}  // namespace rend_test
