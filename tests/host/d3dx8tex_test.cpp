// Textures from image files: decoding, the alpha rule, row order and the mip chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pending.h"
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

TEST(TextureFromFile, CreationGoesToTheDevice) {
  std::vector<uint8_t> tga = toollib::tgaImage(3, 2, kPixels, true);
  IDirect3DTexture8* out = nullptr;
  pending::clear();
  int32_t r = D3DXCreateTextureFromFileInMemory(nullptr, tga.data(), uint32_t(tga.size()), &out);
  EXPECT_EQ(pending::calls(), std::vector<std::string>{"d3dx_create_texture"});
  if (r < 0) {
    EXPECT_EQ(out, nullptr);
  }
  // Bad data never reaches the device.
  pending::clear();
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(nullptr, tga.data(), 5, &out), kD3DXErrInvalidData);
  EXPECT_TRUE(pending::calls().empty());
}

}  // namespace
