// Textures from image files: decoding, the alpha rule, row order and the mip chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pending.h"
#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "host/d3dx8tex.h"
#include "imagewriter.h"

namespace {

const std::vector<uint32_t> kPixels = {0x80FF0000, 0xFF00FF00, 0x400000FF,   // red, green, blue
                                       0xFFFFFFFF, 0x00000000, 0xFF102030};  // white, clear, grey-blue

TEST(TextureFromFile, DecodesTgaAndBmpFiles) {
  struct {
    const char* name;
    std::vector<uint8_t> file;
    bool alpha;
  } cases[] = {
      {"32-bit TGA bottom up", toollib::tgaImage(3, 2, kPixels, true), true},
      {"32-bit TGA top down", toollib::tgaImage(3, 2, kPixels, true, true), true},
      {"24-bit TGA", toollib::tgaImage(3, 2, kPixels, false), false},
      {"24-bit BMP", toollib::bmpImage(3, 2, kPixels), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXImage image;
    ASSERT_EQ(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), kD3DXOk);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.alpha, c.alpha);
    ASSERT_EQ(image.levels.size(), 2u) << "3x2, then 1x1";
    ASSERT_EQ(image.levels[0].size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      uint32_t want = c.alpha ? kPixels[i] : (kPixels[i] | 0xFF000000u);
      EXPECT_EQ(image.levels[0][i], want) << "pixel " << i;
    }
    ASSERT_EQ(image.levels[1].size(), 1u);
  }
}

TEST(TextureFromFile, MipLevelsAverageTheLevelAbove) {
  // 4x2: the left 2x2 block red and blue halves, the right block all grey.
  std::vector<uint32_t> px = {0xFFFF0000, 0xFF0000FF, 0xFF808080, 0xFF808080,
                              0xFFFF0000, 0xFF0000FF, 0xFF808080, 0xFF808080};
  std::vector<uint8_t> file = toollib::tgaImage(4, 2, px, true);
  D3DXImage image;
  ASSERT_EQ(d3dx_decode_image(file.data(), uint32_t(file.size()), &image), kD3DXOk);
  ASSERT_EQ(image.levels.size(), 3u);  // 4x2, 2x1, 1x1
  ASSERT_EQ(image.levels[1].size(), 2u);
  EXPECT_EQ(image.levels[1][0], 0xFF800080u);
  EXPECT_EQ(image.levels[1][1], 0xFF808080u);
  ASSERT_EQ(image.levels[2].size(), 1u);
  EXPECT_EQ(image.levels[2][0], 0xFF804080u);  // the mean of the two above it
}

TEST(TextureFromFile, RefusesWhatIsNoImage) {
  std::vector<uint8_t> tga = toollib::tgaImage(3, 2, kPixels, true);
  std::vector<uint8_t> cut(tga.begin(), tga.begin() + 12);
  std::vector<uint8_t> huge = toollib::tgaImage(1, 1, {0xFFFFFFFF}, true);
  huge[12] = 0x88;  // width 5000
  huge[13] = 0x13;
  std::vector<uint8_t> dds = {'D', 'D', 'S', ' ', 124, 0, 0, 0};
  dds.resize(128, 0);
  struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {{"empty", {}}, {"text", {'h', 'e', 'l', 'l', 'o'}}, {"cut header", cut}, {"too wide", huge}, {"DDS", dds}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXImage image;
    image.width = 99;
    EXPECT_LT(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), 0);
    EXPECT_EQ(image.width, 99u) << "untouched on failure";
  }
}

// A trace device, enough to make textures on.
struct TraceDevice {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  TraceDevice() {
    d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 48;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    if (d3d) d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev);
  }
  ~TraceDevice() {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }
};

uint32_t texel(IDirect3DTexture8* t, UINT level, UINT x, UINT y) {
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  const uint8_t* p = static_cast<const uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + 4 * x;
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  t->UnlockRect(level);
  return v;
}

TEST(TextureFromFile, TexturesHoldEveryLevelInTheirFormat) {
  TraceDevice d;
  ASSERT_NE(d.dev, nullptr);
  struct {
    std::vector<uint8_t> file;
    D3DFORMAT format;
    uint32_t alphaOr;
  } cases[] = {{toollib::tgaImage(3, 2, kPixels, true), D3DFMT_A8R8G8B8, 0},
               {toollib::bmpImage(3, 2, kPixels), D3DFMT_X8R8G8B8, 0xFF000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(d.dev, c.file.data(), uint32_t(c.file.size()), &t), D3D_OK);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLevelCount(), 2u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(t->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, c.format);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 2u);
    for (UINT i = 0; i < 6; ++i) EXPECT_EQ(texel(t, 0, i % 3, i / 3), kPixels[i] | c.alphaOr) << i;
    D3DXImage image;
    ASSERT_EQ(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), kD3DXOk);
    EXPECT_EQ(texel(t, 1, 0, 0), image.levels[1][0]);
    t->Release();
  }
}

TEST(TextureFromFile, FailuresLeaveTheSlotAlone) {
  std::vector<uint8_t> tga = toollib::tgaImage(3, 2, kPixels, true);
  int marker = 0;
  IDirect3DTexture8* out = reinterpret_cast<IDirect3DTexture8*>(&marker);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(nullptr, tga.data(), uint32_t(tga.size()), &out), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(nullptr, tga.data(), 5, &out), kD3DXErrInvalidData);
  TraceDevice d;
  ASSERT_NE(d.dev, nullptr);
  d3d8host::fail_call("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(d.dev, tga.data(), uint32_t(tga.size()), &out), D3DERR_OUTOFVIDEOMEMORY);
  d3d8host::clear_faults();
  EXPECT_EQ(out, reinterpret_cast<IDirect3DTexture8*>(&marker));
}

}  // namespace
