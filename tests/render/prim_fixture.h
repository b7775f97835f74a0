#pragma once
// The back end started on the trace device (or the GL device) with the render lists' buffers,
// a frame being recorded into set 1 while set 0 is executed, stand-in cameras made visible by
// the test, and a small sprite set written by our writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/pcfile.h"
#include "host/d3d8host.h"
#include "pc/rend_fixture.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/primbuff.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "support/fatal.h"
#include "vramwriter.h"
#include "xprwriter.h"

namespace prim_test {

// Sprite ids of the test set: on page 0 the glyphs of font 253 and sprite 10, on page 1 sprite
// 11 and sprite 20 (20 has a glyph advance of 6); 30 is not available.
inline toollib::VramSetDesc testSetDesc() {
  toollib::VramSetDesc d;
  d.pageCount = 2;
  d.sprites.resize(745);
  d.names = {"none", "Badge", "Ring", "glyph"};
  auto put = [&](uint32_t id, uint16_t page, int16_t w, int16_t h, uint32_t name, uint32_t advance) {
    d.sprites[id] = toollib::VramSpriteDesc{page, 0, w, h, name, advance, 0.25f, 0.5f, 0.75f, 1.0f};
  };
  put(10, 0, 16, 8, 1, 0);
  put(11, 1, 8, 8, 2, 0);
  put(20, 1, 8, 8, 3, 6);
  for (uint32_t c = 33; c <= 168; ++c) put(253 + (c - 33), 0, 8, 10, 3, 10);
  return d;
}
// The test set's page textures: 4 x 4 white, one per page.
inline std::vector<uint8_t> testPages() {
  toollib::XprContents x;
  for (int p = 0; p < 2; ++p) {
    toollib::XprTexture t;
    t.format = 0x06;  // A8R8G8B8
    t.log2Width = t.log2Height = 2;
    t.data.assign(64, 0xFF);
    x.textures.push_back(t);
  }
  return toollib::writeXpr(x);
}
inline VRAM_SET testSet() {
  const std::vector<uint8_t> inf = toollib::writeVramInf(testSetDesc());
  return vramtexParse(inf.data(), inf.size(), 24);
}

class PrimTest : public rend_test::RendTest {
 protected:
  virtual d3d8host::DeviceKind deviceKind() const { return d3d8host::DeviceKind::Trace; }
  virtual void configure() {}  // before the back end starts
  void SetUp() override {
    RendTest::SetUp();
    gVisibleCameraCount = 0;
    for (auto& c : gVisibleCameras) c = nullptr;
    // An adapter without shaders: the fixed-function pipeline draws without the shader library.
    d3d8host::AdapterSpec spec = d3d8host::gl_adapter();
    spec.caps.VertexShaderVersion = 0;
    spec.caps.PixelShaderVersion = 0;
    d3d8host::set_adapters({spec});
    d3d8host::set_device_kind(deviceKind());
    configure();
    start();
    gRenderList = 0;
    gOtherRenderList = 1;
    worldBeginFrame();
    worldSubmitFrame(0);  // nothing of the start-up left to draw
    worldBeginFrame();
    d3d8host::clear_trace();
    pending::clear();
  }
  // The file layer reads loose files of the test's folder (no archive there).
  void openFileLayer() {
    pcfile_open_archives();
    fileLayerOpen_ = true;
  }
  void TearDown() override {
    vramtexUnload();
    if (fileLayerOpen_) pcfile_close_archives();
    gVisibleCameraCount = 0;
    RendTest::TearDown();
  }
  // Makes n cameras visible; each sees the world through the identity, so a point's depth key is
  // its -z.
  CAMERA* camera(int i) {
    CAMERA* c = &cameras_[i];
    for (CAMERA_FRAME& f : c->frame) {
      f.worldToScreen = xmathMatrix{};
      for (int k = 0; k < 4; ++k) f.worldToScreen.m[k * 5] = 1.0f;
    }
    return c;
  }
  void showCameras(int n) {
    for (int i = 0; i < n; ++i) gVisibleCameras[i] = camera(i);
    gVisibleCameraCount = n;
    for (int i = 0; i < n; ++i) render_list_clear_camera_lists(camera(i));
  }
  // The next pass as the main loop runs it: flip the sets, submit the recorded one, start anew.
  void nextPass() {
    rend_end_scene();  // the end of the pass before
    gRenderList ^= 1;
    gOtherRenderList ^= 1;
    worldSubmitFrame(1);
    worldBeginFrame();
  }
  // Writes the test set's three files into the test's folder and loads them.
  void loadTestSet() {
    std::filesystem::create_directories("DATA/VRAM");
    auto put = [](const char* name, const std::vector<uint8_t>& bytes) {
      std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    put("DATA/VRAM/TEST_0.INF", toollib::writeVramInf(testSetDesc()));
    put("DATA/VRAM/TEST_0.TPS", toollib::writeVramTps(2));
    put("DATA/VRAM/TEST_0.xpr", testPages());
    openFileLayer();
    vramtexLoad("DATA\\VRAM\\TEST");
    ASSERT_TRUE(vramtexLoaded());
  }
  size_t calls(const char* method) { return d3d8host::calls_of(method).size(); }
  // The values a render state was set to, in order.
  static std::vector<uint64_t> renderStates(D3DRENDERSTATETYPE state) {
    std::vector<uint64_t> out;
    for (const auto& c : d3d8host::calls_of("SetRenderState"))
      if (c.args[0] == state) out.push_back(c.args[1]);
    return out;
  }
  // True when the values appear in this order (not necessarily next to each other).
  static bool inOrder(const std::vector<uint64_t>& seen, const std::vector<uint64_t>& wanted) {
    size_t k = 0;
    for (uint64_t v : seen)
      if (k < wanted.size() && v == wanted[k]) ++k;
    return k == wanted.size();
  }

  bool fileLayerOpen_ = false;
  CAMERA cameras_[8];
};

}  // namespace prim_test
