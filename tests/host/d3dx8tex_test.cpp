// Textures from image files: decoding, the alpha rule, row order and the mip chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/le.h"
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

// A run-length TGA (type 10, 32-bit) of width x height pixels, all in packets of up to 128 copies
// of one pixel; `packets` of them written (all that the pixels take when 0).
std::vector<uint8_t> rleTga(uint32_t width, uint32_t height, size_t packets = 0) {
  std::vector<uint8_t> f = toollib::tgaImage(1, 1, {0xFF000000u}, true);
  f.resize(18);
  f[2] = 10;
  le::put16(&f[12], uint16_t(width));
  le::put16(&f[14], uint16_t(height));
  const uint64_t pixels = uint64_t(width) * height;
  if (packets == 0) packets = size_t((pixels + 127) / 128);
  for (uint64_t left = pixels; packets > 0; --packets) {
    const uint32_t run = uint32_t(left < 128 ? left : 128);
    left -= run;
    f.push_back(uint8_t(0x80 | (run - 1)));
    for (uint8_t b : {0x10, 0x20, 0x30, 0xFF}) f.push_back(b);
  }
  return f;
}

TEST(TextureFromFile, HeadersThatPromiseMoreThanTheFileHoldsAreRefusedBeforeDecoding) {
  // 18 bytes declaring a 4096 x 4096 uncompressed 32-bit image: 64 MB of pixels not there.
  std::vector<uint8_t> bigTga = toollib::tgaImage(1, 1, {0xFFFFFFFF}, true);
  bigTga.resize(18);
  le::put16(&bigTga[12], 4096);
  le::put16(&bigTga[14], 4096);
  const std::vector<uint8_t> tga = toollib::tgaImage(3, 2, kPixels, true);
  const std::vector<uint8_t> bmp = toollib::bmpImage(3, 2, kPixels);
  std::vector<uint8_t> tallBmp = bmp;
  le::put32(&tallBmp[22], 4000);
  std::vector<uint8_t> farBmp = bmp;
  le::put32(&farBmp[10], uint32_t(bmp.size()) + 1);  // pixels said to start past the end
  std::vector<uint8_t> idTga = tga;
  idTga[0] = 200;  // an image id longer than what follows the header
  struct {
    const char* name;
    std::vector<uint8_t> file;
    int32_t result;
  } cases[] = {
      {"TGA of 18 bytes declaring 4096 x 4096", bigTga, kD3DXErrShortData},
      {"TGA one byte short", std::vector<uint8_t>(tga.begin(), tga.end() - 1), kD3DXErrShortData},
      {"TGA whose id swallows the pixels", idTga, kD3DXErrShortData},
      {"BMP short of its last pixel byte", std::vector<uint8_t>(bmp.begin(), bmp.end() - 4), kD3DXErrShortData},
      {"BMP 4000 rows tall", tallBmp, kD3DXErrShortData},
      {"BMP pixels past its end", farBmp, kD3DXErrShortData},
      {"BMP without the last row's padding", std::vector<uint8_t>(bmp.begin(), bmp.end() - 3), kD3DXOk},
      {"run-length TGA 4096 x 4096 in one packet", rleTga(4096, 4096, 1), kD3DXErrShortData},
      {"run-length TGA of 4096 x 1025 pixels", rleTga(4096, 1025), kD3DXErrTooManyPixels},
      {"run-length TGA of the most pixels", rleTga(2048, 2048), kD3DXOk},
      {"run-length TGA of 8 x 4", rleTga(8, 4), kD3DXOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXImage image;
    image.width = 99;
    EXPECT_EQ(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), c.result)
        << d3dx_error_text(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image));
    if (c.result != kD3DXOk) {
      EXPECT_EQ(image.width, 99u) << "untouched on failure";
    }
  }
  EXPECT_STREQ(d3dx_error_text(kD3DXErrShortData), "the image's header declares more pixels than its data holds");
  // The decoded run-length image holds its packets' pixel.
  const std::vector<uint8_t> small = rleTga(8, 4);
  D3DXImage image;
  ASSERT_EQ(d3dx_decode_image(small.data(), uint32_t(small.size()), &image), kD3DXOk);
  EXPECT_EQ(image.levels[0][31], 0xFF302010u);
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
