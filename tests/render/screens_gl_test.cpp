// On the GL device: the still image fills the screen upright with the demo set's packed picture,
// and the loading indicator appears in its corner while the start-up bundles load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "chunkwriter.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/pcwin.h"
#include "demoset.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "prim_fixture.h"
#include "render/all.h"
#include "render/renderxbox.h"
#include "render/text.h"
#include "render/world.h"

namespace {

void writeFile(std::string path, const std::vector<uint8_t>& bytes) {
  for (char& c : path)
    if (c == '\\') c = '/';
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int channelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return worst;
}

// The front buffer (what the last present showed) as 0xRRGGBB rows, top row first.
std::vector<uint32_t> frontBuffer(IDirect3DDevice8* dev) {
  std::vector<uint32_t> out(size_t(gScreenWidthPixels) * gScreenHeightPixels);
  IDirect3DSurface8* image = nullptr;
  EXPECT_EQ(dev->CreateImageSurface(gScreenWidthPixels, gScreenHeightPixels, D3DFMT_A8R8G8B8, &image), D3D_OK);
  if (!image) return out;
  EXPECT_EQ(dev->GetFrontBuffer(image), D3D_OK);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(image->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (uint32_t y = 0; lr.pBits && y < gScreenHeightPixels; ++y)
    for (uint32_t x = 0; x < gScreenWidthPixels; ++x) {
      uint32_t v = 0;
      std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch + x * 4, 4);
      out[size_t(y) * gScreenWidthPixels + x] = v & 0xFFFFFF;
    }
  image->UnlockRect();
  image->Release();
  return out;
}

// The start-up bundles read by a worker thread over memory that takes a while, as the reader
// over the archive does; every poll of the waiting loader is a pass of the 60 Hz tick.
struct SlowBundles {
  static std::map<std::string, std::vector<uint8_t>>& files() {
    static std::map<std::string, std::vector<uint8_t>> f;
    return f;
  }
  static std::thread& worker() {
    static std::thread t;
    return t;
  }
  static uint32_t size(const char* name) {
    auto it = files().find(name);
    return it == files().end() ? 0 : uint32_t(it->second.size());
  }
  static void openAndRead(const char* name, void* destination, bool parse) {
    if (worker().joinable()) worker().join();
    const std::vector<uint8_t>* bytes = &files().at(name);
    worker() = std::thread([bytes, destination, parse] {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      std::memcpy(destination, bytes->data(), bytes->size());
      if (parse) allParseChunks();
    });
  }
  static uint32_t error() { return 0; }
  static uint32_t running() {
    ++gTickCount60;
    return 1;
  }
};
const AllStreamIo kSlowBundles = {SlowBundles::size, SlowBundles::openAndRead, SlowBundles::error,
                                  SlowBundles::running};

class ScreensGl : public prim_test::PrimTest {
 protected:
  d3d8host::DeviceKind deviceKind() const override { return d3d8host::DeviceKind::Gl; }
  void configure() override { settings("[Render]\r\nScreenWidth=640\r\nScreenHeight=480\r\n"); }
  // A file that cannot be read fails the test at once instead of stopping on the disc-error screen.
  void SetUp() override {
    PrimTest::SetUp();
    plat_set_disc_error_hook([] { throw std::runtime_error("the disc-error screen"); });
  }
  void TearDown() override {
    plat_set_disc_error_hook(nullptr);
    PrimTest::TearDown();
  }
};

TEST_F(ScreensGl, StillImageShowsThePackedPictureUprightAcrossTheScreen) {
  ASSERT_NE(dev(), nullptr);
  const toollib::DemoPicture legal = toollib::demoScreenPictures()[0];
  writeFile(legal.path, toollib::demoScreenPacks()[0].bytes);
  openFileLayer();
  std::string name = legal.path;
  name.replace(name.size() - 4, 4, ".tga");  // as the start-up names it
  xbox_show_quickie_image(name.c_str());
  const std::vector<uint32_t> shown = frontBuffer(dev());
  // Texel centres whose neighbours share their colour, so filtering cannot move them.
  int checked = 0, bandChecked = 0;
  const uint32_t band = legal.pixels[size_t(100) * legal.width + 72] & 0xFFFFFF;  // on a band
  for (uint32_t sy = 8; sy < gScreenHeightPixels; sy += 24)
    for (uint32_t sx = 8; sx < gScreenWidthPixels; sx += 16) {
      const uint32_t tx = uint32_t((sx + 0.5) * legal.width / gScreenWidthPixels);
      const uint32_t ty = uint32_t((sy + 0.5) * legal.height / gScreenHeightPixels);
      const uint32_t want = legal.pixels[size_t(ty) * legal.width + tx] & 0xFFFFFF;
      bool flat = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = int(tx) + dx, y = int(ty) + dy;
          if (x < 0 || y < 0 || x >= int(legal.width) || y >= int(legal.height)) continue;
          flat &= channelDistance(legal.pixels[size_t(y) * legal.width + size_t(x)], want) <= 4;
        }
      if (!flat) continue;
      ++checked;
      bandChecked += want == band;
      EXPECT_LE(channelDistance(shown[size_t(sy) * gScreenWidthPixels + sx], want), 8)
          << sx << "," << sy << std::hex << " shown " << shown[size_t(sy) * gScreenWidthPixels + sx] << " want " << want;
    }
  EXPECT_GT(checked, 200);
  EXPECT_GT(bandChecked, 3);  // some samples fall on the slanted bands, which show the orientation
}

TEST_F(ScreensGl, LoadingIndicatorAppearsWhileTheStartUpBundlesLoad) {
  ASSERT_NE(dev(), nullptr);
  for (const toollib::DemoBundle& p : toollib::demoTexturePacks()) writeFile(p.path, p.bytes);
  for (const toollib::DemoBundle& b : toollib::demoBundles()) SlowBundles::files()[b.path] = b.bytes;
  openFileLayer();
  textSelectLanguage(0);
  rend_release_system_textures();
  rend_load_system_textures();
  ASSERT_TRUE(gSystemTexturesLoaded[0]);
  // The screen is black before; the loader draws its loading frames while the reader runs.
  render_list_add<&rend_clear_viewport>(7u, 0xFF000000u);
  nextPass();
  const uint32_t presents = gPresentCount;
  allSetStreamIo(&kSlowBundles);
  worldLoadSharedBundles();
  if (SlowBundles::worker().joinable()) SlowBundles::worker().join();
  allSetStreamIo(nullptr);
  ASSERT_GT(gPresentCount, presents) << "no loading frame was presented";
  const std::vector<uint32_t> shown = frontBuffer(dev());
  // The icon's square: clip x 0.75 to 0.867, y -0.5625 to -0.705; on 640 x 480 pixels 560 to 597
  // and 375 to 409. Its ring of dots is white on a clear ground.
  auto litIn = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    uint32_t lit = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) lit += (shown[size_t(y) * gScreenWidthPixels + x] & 0xFF) > 0x40;
    return lit;
  };
  EXPECT_GT(litIn(560, 598, 375, 410), 30u) << "no icon";
  EXPECT_GT(litIn(255, 468, 375, 410), 30u) << "no loading word";
  // Nothing else on the screen.
  EXPECT_EQ(litIn(0, 640, 0, 360), 0u);
  EXPECT_EQ(litIn(0, 250, 360, 480), 0u);
  EXPECT_EQ(litIn(0, 640, 420, 480), 0u);
  // The start-up bundles' models and animation shares go with their bin.
  allUnloadBin(0);
}

}  // namespace
