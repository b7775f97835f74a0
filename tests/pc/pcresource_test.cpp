// Texture and vertex conversion of console resources, on fixtures built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/le.h"
#include "host/d3d8host.h"
#include "pc/pcpipes.h"
#include "pc/pcresource.h"
#include "rend_fixture.h"
#include "support/fatal.h"

namespace {

// The swizzled position of (x, y) from its definition: the bits of the smaller side interleave
// (column bits odd, row bits even), the rest of the longer side sits above them.
uint32_t referenceSwizzle(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  uint32_t side = std::min(w, h), bits = 0;
  while ((1u << bits) < side) ++bits;
  uint32_t v = 0;
  for (uint32_t k = 0; k < bits; ++k) v |= ((x >> k) & 1) << (2 * k + 1) | ((y >> k) & 1) << (2 * k);
  uint32_t high = w > h ? x >> bits : y >> bits;
  return v | high << (2 * bits);
}

uint32_t header3(uint32_t code, uint32_t mips, uint32_t lw, uint32_t lh) {
  return code << 8 | mips << 16 | lw << 20 | lh << 24;
}

TEST(Swizzle, TableAndIndices) {
  const uint32_t* t = pcresource_swizzle_table();
  struct { uint32_t i, v; } table[] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {0x3FF, 0x55555}, {512, 1u << 18}};
  for (auto c : table) EXPECT_EQ(t[c.i], c.v) << c.i;
  struct { uint32_t x, y, w, h, index; } cases[] = {
      {1, 0, 4, 4, 2}, {0, 1, 4, 4, 1}, {3, 3, 4, 4, 15}, {4, 0, 8, 4, 16}, {0, 4, 4, 8, 16}, {7, 3, 8, 4, 31},
  };
  for (auto c : cases) EXPECT_EQ(pcresource_swizzle_index(c.x, c.y, c.w, c.h), c.index) << c.x << "," << c.y;
}

TEST(Swizzle, UnswizzleMatchesTheDefinitionOnEveryShape) {
  struct { uint32_t w, h, bytes; } shapes[] = {{1, 1, 4}, {4, 4, 4}, {8, 4, 2}, {4, 16, 4}, {32, 2, 2}, {64, 64, 4}};
  for (auto s : shapes) {
    uint32_t n = s.w * s.h;
    std::vector<uint8_t> src(n * s.bytes), dst(n * s.bytes);
    for (uint32_t i = 0; i < n; ++i) {
      if (s.bytes == 4) le::put32(&src[4 * i], i * 2654435761u);
      else le::put16(&src[2 * i], uint16_t(i * 40503u));
    }
    ASSERT_TRUE(pcresource_unswizzle(src.data(), src.size(), dst.data(), s.w, s.h, s.bytes, false));
    for (uint32_t y = 0; y < s.h; ++y)
      for (uint32_t x = 0; x < s.w; ++x) {
        uint32_t from = referenceSwizzle(x, y, s.w, s.h), at = y * s.w + x;
        ASSERT_EQ(0, std::memcmp(&dst[at * s.bytes], &src[from * s.bytes], s.bytes)) << s.w << "x" << s.h << " " << x << "," << y;
      }
  }
}

TEST(Swizzle, RotatesTexelsAndRefusesWhatItCannotServe) {
  std::vector<uint8_t> src(4), dst(4, 0xEE);
  le::put32(src.data(), 0x11223344);
  ASSERT_TRUE(pcresource_unswizzle(src.data(), 4, dst.data(), 1, 1, 4, true));
  EXPECT_EQ(le::u32(dst.data()), 0x44112233u);  // the lowest byte becomes the highest
  std::vector<uint8_t> big(16);
  EXPECT_FALSE(pcresource_unswizzle(big.data(), 15, dst.data(), 2, 2, 4, false));      // source too short
  EXPECT_FALSE(pcresource_unswizzle(big.data(), 16, dst.data(), 3, 1, 4, false));      // not a power of two
  EXPECT_FALSE(pcresource_unswizzle(big.data(), 1u << 31, dst.data(), 2048, 2048, 4, false));  // past the table
}

TEST(TextureFormats, TableAndLevelSizes) {
  struct { uint32_t code, fmt, bits; bool blocks, rotate; } rows[] = {
      {0x3C, TEXFMT_A8R8G8B8, 32, false, true}, {0x06, TEXFMT_A8R8G8B8, 32, false, false},
      {0x05, TEXFMT_R5G6B5, 16, false, false},  {0x02, TEXFMT_A1R5G5B5, 16, false, false},
      {0x04, TEXFMT_A4R4G4B4, 16, false, false}, {0x0C, TEXFMT_DXT1, 8, true, false},
      {0x0E, TEXFMT_DXT2, 8, true, false},       {0x0F, TEXFMT_DXT4, 8, true, false}};
  for (auto r : rows) {
    const ConsoleTexFormat* f = pcresource_find_format(r.code);
    ASSERT_NE(f, nullptr) << r.code;
    EXPECT_EQ(f->d3dFormat, r.fmt);
    EXPECT_EQ(f->bits, r.bits);
    EXPECT_EQ(f->blocks, r.blocks);
    EXPECT_EQ(f->rotate, r.rotate);
  }
  for (uint32_t code : {0x00u, 0x12u, 0x0Du, 0x3Du}) EXPECT_EQ(pcresource_find_format(code), nullptr) << code;
  struct { uint32_t fmt, w, h; uint64_t bytes; } sizes[] = {
      {TEXFMT_DXT1, 64, 64, 2048}, {TEXFMT_DXT2, 64, 64, 4096}, {TEXFMT_DXT4, 8, 4, 32},
      {TEXFMT_DXT1, 2, 2, 8},      {TEXFMT_DXT2, 1, 1, 16},     {TEXFMT_DXT1, 8, 1, 16},
      {TEXFMT_A8R8G8B8, 4, 2, 32}, {TEXFMT_R5G6B5, 4, 2, 16},   {0x1234, 4, 4, 0}};
  for (auto s : sizes) EXPECT_EQ(pcresource_level_bytes(s.fmt, s.w, s.h), s.bytes) << s.fmt << " " << s.w << "x" << s.h;
  EXPECT_EQ(pcresource_full_chain(8, 2), 4u);
  EXPECT_EQ(pcresource_full_chain(1, 1), 1u);
}

// A DXT1 block with end points red and blue and the given 2-bit indices.
std::vector<uint8_t> dxt1Block(uint16_t c0, uint16_t c1, uint32_t indices) {
  std::vector<uint8_t> b(8);
  le::put16(&b[0], c0);
  le::put16(&b[2], c1);
  le::put32(&b[4], indices);
  return b;
}

TEST(Dxt, DecodesTheThreeBlockKinds) {
  uint32_t px[16];
  // Four-colour mode: red (0xF800) > blue (0x001F); indices 0, 1, 2, 3 in the first row.
  auto b = dxt1Block(0xF800, 0x001F, 0b11100100);
  ASSERT_TRUE(pcresource_decode_level(TEXFMT_DXT1, b.data(), 4, 4, px));
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFF0000FFu);
  EXPECT_EQ(px[2], 0xFFAA0055u);  // two thirds red
  EXPECT_EQ(px[3], 0xFF5500AAu);
  // Three-colour mode (c0 <= c1): index 2 is the mean, index 3 transparent black.
  b = dxt1Block(0x001F, 0xF800, 0b11100100);
  ASSERT_TRUE(pcresource_decode_level(TEXFMT_DXT1, b.data(), 4, 4, px));
  EXPECT_EQ(px[2], 0xFF7F007Fu);
  EXPECT_EQ(px[3], 0x00000000u);
  // Explicit alpha: texel i has alpha nibble i.
  std::vector<uint8_t> b3(16);
  for (int i = 0; i < 8; ++i) b3[i] = uint8_t((2 * i) | (2 * i + 1) << 4);
  auto colour = dxt1Block(0xFFFF, 0xFFFF, 0);
  std::memcpy(&b3[8], colour.data(), 8);
  ASSERT_TRUE(pcresource_decode_level(TEXFMT_DXT2, b3.data(), 4, 4, px));
  EXPECT_EQ(px[0], 0x00FFFFFFu);
  EXPECT_EQ(px[15], 0xFFFFFFFFu);
  EXPECT_EQ(px[5] >> 24, 0x55u);
  // Interpolated alpha: a0 255, a1 0, index 1 everywhere but texel 0 (index 0), texel 1 index 2.
  std::vector<uint8_t> b5(16);
  b5[0] = 255;
  b5[1] = 0;
  uint64_t bits = 0;
  for (int i = 1; i < 16; ++i) bits |= uint64_t(i == 1 ? 2 : 1) << (3 * i);
  for (int i = 0; i < 6; ++i) b5[2 + i] = uint8_t(bits >> (8 * i));
  std::memcpy(&b5[8], colour.data(), 8);
  ASSERT_TRUE(pcresource_decode_level(TEXFMT_DXT4, b5.data(), 4, 4, px));
  EXPECT_EQ(px[0] >> 24, 255u);
  EXPECT_EQ(px[1] >> 24, 218u);  // (6 * 255) / 7
  EXPECT_EQ(px[2] >> 24, 0u);
}

TEST(Dxt, SmallerThanABlockStaysInsideTheImage) {
  // A 2x2 image decodes from its single block without writing past its four texels.
  auto b = dxt1Block(0xF800, 0x001F, 0x0404);  // rows 0 and 1 of the block: indices 0, 1
  std::vector<uint32_t> px(4 + 4, 0xABABABABu);
  ASSERT_TRUE(pcresource_decode_level(TEXFMT_DXT1, b.data(), 2, 2, px.data()));
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFF0000FFu);
  EXPECT_EQ(px[2], 0xFFFF0000u);
  EXPECT_EQ(px[3], 0xFF0000FFu);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(px[i], 0xABABABABu);
}

TEST(Dxt, EncodeThenDecodeKeepsFlatAndTwoToneBlocks) {
  for (uint32_t fmt : {TEXFMT_DXT1, TEXFMT_DXT2, TEXFMT_DXT4}) {
    std::vector<uint32_t> in(16), out(16);
    for (int i = 0; i < 16; ++i) in[i] = (i % 2 ? 0xFFFF0000u : 0xFF0000FFu);
    std::vector<uint8_t> block(size_t(pcresource_level_bytes(fmt, 4, 4)));
    ASSERT_TRUE(pcresource_encode_level(fmt, in.data(), 4, 4, block.data()));
    ASSERT_TRUE(pcresource_decode_level(fmt, block.data(), 4, 4, out.data()));
    EXPECT_EQ(in, out) << fmt;
  }
  // A DXT1 block with transparent texels keeps them transparent.
  std::vector<uint32_t> in(16, 0xFF00FF00u), out(16);
  in[5] = 0;
  uint8_t block[8];
  ASSERT_TRUE(pcresource_encode_level(TEXFMT_DXT1, in.data(), 4, 4, block));
  ASSERT_TRUE(pcresource_decode_level(TEXFMT_DXT1, block, 4, 4, out.data()));
  EXPECT_EQ(out[5] >> 24, 0u);
  EXPECT_EQ(out[0], 0xFF00FF00u);
}

TEST(BoxFilter, AveragesTwoByTwoInEveryLinearFormat) {
  uint32_t texels[4] = {0xFF000000u, 0xFFFFFFFFu, 0x00FF0000u, 0x8000FF00u};
  struct { uint32_t fmt; uint32_t expect; } cases[] = {
      {TEXFMT_A8R8G8B8, 0xA0808040u},  // per channel (a+b+c+d+2)/4
      {TEXFMT_R5G6B5, 0xFF808040u},
      {TEXFMT_A4R4G4B4, 0xAA888844u},
  };
  for (auto c : cases) {
    uint8_t level[16], next[4];
    ASSERT_TRUE(pcresource_encode_level(c.fmt, texels, 2, 2, level));
    ASSERT_TRUE(pcresource_box_filter_level(c.fmt, level, 2, 2, next));
    uint32_t got;
    ASSERT_TRUE(pcresource_decode_level(c.fmt, next, 1, 1, &got));
    for (int s = 0; s < 32; s += 8)
      EXPECT_NEAR(int((got >> s) & 0xFF), int((c.expect >> s) & 0xFF), 9) << c.fmt << " shift " << s;
  }
  // A 4x1 strip filters to 2x1 (the short side stays 1).
  uint32_t strip[4] = {0xFF000000u, 0xFF0000FEu, 0xFF00FE00u, 0xFFFE0000u}, out[2];
  uint8_t lv[16], nx[8];
  pcresource_encode_level(TEXFMT_A8R8G8B8, strip, 4, 1, lv);
  ASSERT_TRUE(pcresource_box_filter_level(TEXFMT_A8R8G8B8, lv, 4, 1, nx));
  pcresource_decode_level(TEXFMT_A8R8G8B8, nx, 2, 1, out);
  EXPECT_EQ(out[0], 0xFF00007Fu);
  EXPECT_EQ(out[1], 0xFF7F7F00u);
}

struct PackedTexture {
  uint32_t header[5];
  std::vector<uint8_t> video;
};
PackedTexture packed(uint32_t code, uint32_t mips, uint32_t lw, uint32_t lh, size_t bytes, uint32_t at = 16) {
  PackedTexture t{{4u << 16 | 1, at, 0, header3(code, mips, lw, lh), 0}, std::vector<uint8_t>(at + bytes)};
  for (size_t i = at; i < t.video.size(); ++i) t.video[i] = uint8_t((i - at) * 7 + 3);
  return t;
}

TEST(ConvertTexture, SwizzledLevelsAndTheirLogLines) {
  auto t = packed(0x06, 0, 3, 2, 8 * 4 * 4);  // 8x4 A8R8G8B8 with a full chain
  ConvertedTexture out;
  TexConvertResult r = pcresource_convert_texture(t.header, t.video.data(), t.video.size(), out);
  ASSERT_EQ(r.status, TexConvert::Ok);
  EXPECT_TRUE(r.nonSquare);
  EXPECT_EQ(r.log, "!!! NON-SQUARE SWIZZLED TEXTURE !!!\r\n");
  EXPECT_EQ(out.d3dFormat, TEXFMT_A8R8G8B8);
  EXPECT_EQ(out.width, 8u);
  EXPECT_EQ(out.height, 4u);
  ASSERT_EQ(out.levels.size(), 4u);  // 8x4, 4x2, 2x1, 1x1
  EXPECT_EQ(out.levels[3].size(), 4u);
  // Texel (4, 0) comes from source texel 16.
  EXPECT_EQ(0, std::memcmp(&out.levels[0][4 * 4], &t.video[16 + 16 * 4], 4));
  // Level 1 texel (0, 0) is the mean of level 0's top-left 2x2.
  for (int c = 0; c < 4; ++c) {
    int sum = 0;
    for (int p : {0, 1, 8, 9}) sum += out.levels[0][p * 4 + c];
    EXPECT_EQ(out.levels[1][c], (sum + 2) / 4);
  }
  auto one = packed(0x05, 1, 2, 2, 32);
  r = pcresource_convert_texture(one.header, one.video.data(), one.video.size(), out);
  ASSERT_EQ(r.status, TexConvert::Ok);
  EXPECT_EQ(r.log, "");
  EXPECT_EQ(out.levels.size(), 1u);
}

TEST(ConvertTexture, BlocksAreCopiedWhole) {
  auto t = packed(0x0C, 1, 6, 6, 2048);
  ConvertedTexture out;
  ASSERT_EQ(pcresource_convert_texture(t.header, t.video.data(), t.video.size(), out).status, TexConvert::Ok);
  ASSERT_EQ(out.levels.size(), 1u);
  ASSERT_EQ(out.levels[0].size(), 2048u);
  EXPECT_EQ(0, std::memcmp(out.levels[0].data(), &t.video[16], 2048));
  // A 2x2 DXT2 texture takes one whole block, and its chain ends at 1x1.
  auto small = packed(0x0E, 0, 1, 1, 16);
  ASSERT_EQ(pcresource_convert_texture(small.header, small.video.data(), small.video.size(), out).status, TexConvert::Ok);
  ASSERT_EQ(out.levels.size(), 2u);
  EXPECT_EQ(out.levels[0].size(), 16u);
  EXPECT_EQ(out.levels[1].size(), 16u);
}

TEST(ConvertTexture, RefusalsAreReportedNotOverrun) {
  ConvertedTexture out;
  auto notTex = packed(0x06, 1, 2, 2, 64);
  notTex.header[0] = 0x30000;
  EXPECT_EQ(pcresource_convert_texture(notTex.header, notTex.video.data(), notTex.video.size(), out).status,
            TexConvert::NotATexture);
  auto unknown = packed(0x12, 1, 2, 2, 64);
  TexConvertResult r = pcresource_convert_texture(unknown.header, unknown.video.data(), unknown.video.size(), out);
  EXPECT_EQ(r.status, TexConvert::UnknownFormat);
  EXPECT_EQ(r.log, "CreateTexture: XBox pixel format is unsupported: 00000012\r\n");
  auto shortData = packed(0x06, 1, 2, 2, 63);
  EXPECT_EQ(pcresource_convert_texture(shortData.header, shortData.video.data(), shortData.video.size(), out).status,
            TexConvert::Truncated);
  auto past = packed(0x0C, 1, 2, 2, 8);
  past.header[1] = 0xFFFFFFF0u;
  EXPECT_EQ(pcresource_convert_texture(past.header, past.video.data(), past.video.size(), out).status, TexConvert::Truncated);
  auto huge = packed(0x06, 1, 11, 11, 16);  // 2048 on both sides: past the unswizzle table
  r = pcresource_convert_texture(huge.header, huge.video.data(), huge.video.size(), out);
  EXPECT_EQ(r.status, TexConvert::TooLarge);
  EXPECT_NE(r.log.find("2048x2048"), std::string::npos);
}

// The device side of a console texture: one level for a mip count of 1, else the whole chain,
// every level filled; a texture the device will not make leaves the slot as it was and logs
// nothing (not even the non-square line, which follows the making).
using DeviceTextures = rend_test::RendTest;
TEST_F(DeviceTextures, MadeWithTheirLevelsOrLeftUntouched) {
  start();
  struct Case {
    uint32_t code, mips, lw, lh;
    bool fail;
    UINT levels;
    const char* line;
  } const cases[] = {
      {0x06, 1, 2, 2, false, 1, nullptr},
      {0x06, 4, 2, 2, false, 3, nullptr},  // 4x4, 2x2, 1x1
      {0x05, 0, 3, 2, false, 4, "!!! NON-SQUARE SWIZZLED TEXTURE !!!"},
      {0x05, 0, 3, 2, true, 0, "!!! NON-SQUARE SWIZZLED TEXTURE !!!"},
  };
  for (const Case& c : cases) {
    d3d_log_restart();
    std::remove("d3d.log");
    uint32_t w = 1u << c.lw, h = 1u << c.lh;
    auto t = packed(c.code, c.mips, c.lw, c.lh, size_t(w) * h * 4);
    if (c.fail) d3d8host::fail_call("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    IDirect3DTexture8* sentinel = reinterpret_cast<IDirect3DTexture8*>(uintptr_t(0x40));
    IDirect3DTexture8* texture = sentinel;
    CreateTexture(t.header, t.video.data(), t.video.size(), &texture);
    bool logged = log().find("NON-SQUARE") != std::string::npos;
    EXPECT_EQ(logged, c.line && !c.fail) << c.code << " " << c.mips;
    if (c.fail) {
      EXPECT_EQ(texture, sentinel);
      continue;
    }
    ASSERT_NE(texture, sentinel);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLevelCount(), c.levels) << c.code << " " << c.mips;
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(c.levels - 1, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, std::max(1u, w >> (c.levels - 1)));
    // Level 0 holds the unswizzled texels: texel (1, 0) is stored second-but-one.
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t bytes = c.code == 0x06 ? 4 : 2;
    EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(lr.pBits) + bytes, &t.video[16 + 2 * bytes], bytes));
    texture->UnlockRect(0);
    texture->Release();
  }
}

// --- vertices ---

struct VertexBytes {
  le::Writer w;
  VertexBytes& f(std::initializer_list<float> v) { for (float x : v) w.f32(x); return *this; }
  VertexBytes& u(uint32_t v) { w.u32(v); return *this; }
  const uint8_t* data() const { return w.bytes.data(); }
};

TEST(Vertices, FlexibleFormats) {
  struct { uint32_t vis, fvf; } cases[] = {{0x143, 0x252}, {0x1, 0x42}, {0x63, 0x352}, {0x0, 0x40}, {0x321, 0x142}};
  for (auto c : cases) EXPECT_EQ(VisFlagsToFVF(c.vis), c.fvf) << std::hex << c.vis;
}

TEST(Vertices, BoneBytes) {
  struct { uint8_t byte, index; bool gap; } cases[] = {
      {0, 0, false}, {52, 13, false}, {56, 14, true}, {60, 14, false}, {64, 15, false}, {255, 62, false}, {3, 0, false}};
  for (auto c : cases) {
    bool gap = !c.gap;
    EXPECT_EQ(pcresource_bone_index(c.byte, &gap), c.index) << int(c.byte);
    EXPECT_EQ(gap, c.gap) << int(c.byte);
  }
}

TEST(Vertices, ConvertOneBoneVertexToTheDrawLayout) {
  // 0x127: position, normal, one bone, one pair, colour. Destination 0x123 (no bones).
  VertexBytes v;
  v.f({1, 2, 3}).f({0, 1, 0}).u(56 | 64 << 8 | 4 << 16).f({0.5f, 0.25f}).u(0xFF102030u);
  uint8_t dst[64] = {};
  SKIN_VERTEX e{};
  ConvertVertex(v.data(), dst, 0x127, 0x123, &e, -1.0f);
  EXPECT_EQ(e.bones[0], 14);  // only the first byte is read with one bone
  EXPECT_EQ(e.bones[1], 0xFF);
  EXPECT_EQ(e.bones[3], 0xFF);
  EXPECT_EQ(e.weights[0], 1.0f);
  EXPECT_EQ(e.weights[1], 0.0f);
  EXPECT_EQ(e.normal[1], -1.0f);
  le::View d(dst, sizeof dst);
  EXPECT_EQ(d.f32(0), 1.0f);
  EXPECT_EQ(d.f32(16), -1.0f);  // normal y
  EXPECT_EQ(d.u32(24), 0xFF102030u);  // colour before the pair
  EXPECT_EQ(d.f32(28), 0.5f);
  EXPECT_EQ(d.f32(32), 0.25f);
  // Two bones: the weights follow the index word, the second byte 64 becomes bone 15.
  VertexBytes two;
  two.f({0, 0, 0}).u(8 | 64 << 8).f({0.75f, 0.25f}).f({9, 8});
  ConvertVertex(two.data(), dst, 0x2D, 0x121, &e, 1.0f);
  EXPECT_EQ(e.bones[0], 2);
  EXPECT_EQ(e.bones[1], 15);
  EXPECT_EQ(e.bones[2], 0xFF);
  EXPECT_EQ(e.weights[0], 0.75f);
  EXPECT_EQ(e.weights[1], 0.25f);
  EXPECT_EQ(d.u32(12), 0xFFFFFFFFu);  // no source colour: white
  EXPECT_EQ(d.f32(16), 9.0f);
}

TEST(Vertices, ConvertKeepsTheFourFurtherWords) {
  VertexBytes v;
  v.f({1, 1, 1}).f({7, 7}).u(0xAABBCCDD).u(1).u(2).u(3).u(4);
  uint8_t dst[64];
  ConvertVertex(v.data(), dst, 0x321, 0x321, nullptr, 1.0f);
  le::View d(dst, sizeof dst);
  EXPECT_EQ(d.u32(12), 0xAABBCCDDu);
  EXPECT_EQ(d.f32(16), 7.0f);
  EXPECT_EQ(d.u32(24), 1u);
  EXPECT_EQ(d.u32(36), 4u);
}

TEST(Vertices, ConvertLayoutMismatchesAreFailedChecks) {
  uint8_t src[128] = {}, dst[128];
  struct { uint32_t s, d; const char* text; } cases[] = {
      {0x2, 0x3, "Missing VIS_XYZ data from source vertex!"},
      {0x1, 0x3, "Missing VIS_NORMAL data from source vertex!"},
      {0x5, 0x5, "ERROR: Dest vertex data includes bone info!"},
      {0x1, 0x11, "ERROR: Dest vertex data includes bone info!"},
      {0x21, 0x41, "Source and Dest vertices must have the same number of textures!"},
  };
  for (auto c : cases) EXPECT_FATAL(ConvertVertex(src, dst, c.s, c.d, nullptr, 1.0f), c.text);
}

TEST(Vertices, ExpandFillsTheMissingParts) {
  VertexBytes v;
  v.f({4, 5, 6}).f({0.1f, 0.2f}).u(0x80FF00FFu);  // 0x121: position, one pair, colour
  uint8_t dst[PRIM_VERTEX_SIZE];
  for (float sign : {1.0f, -1.0f}) {
    EXPECT_TRUE(ExpandVertex(v.data(), dst, 0x121, sign));
    le::View d(dst, sizeof dst);
    EXPECT_EQ(d.f32(12), 0.0f);
    EXPECT_EQ(d.f32(20), sign);  // normal (0, 0, 1) times the sign
    EXPECT_EQ(d.u32(24), 0x80FF00FFu);
    EXPECT_EQ(d.f32(28), 0.1f);
    EXPECT_EQ(d.f32(36), 0.0f);  // second pair absent
  }
  VertexBytes three;
  three.f({0, 0, 0}).f({1, 2}).f({3, 4}).f({5, 6});
  EXPECT_FALSE(ExpandVertex(three.data(), dst, 0x61, 1.0f));
  le::View d(dst, sizeof dst);
  EXPECT_EQ(d.u32(24), 0xFFFFFFFFu);
  EXPECT_EQ(d.f32(36), 3.0f);
}

TEST(Vertices, UnpackSkinnedAndPackAgain) {
  // 0x13F: position, normal, four bones, one pair, colour.
  VertexBytes v;
  v.f({1, 2, 3}).f({0, 0, 1}).u(0 | 4 << 8 | 56 << 16 | 60 << 24).f({0.1f, 0.2f, 0.3f, 0.4f}).f({0.5f, 0.6f}).u(0x11223344);
  SKIN_VERTEX s;
  bool gap = false;
  pcresource_unpack_skin_vertex(v.data(), 0x13F, s, &gap);
  EXPECT_TRUE(gap);
  EXPECT_EQ(s.bones[2], 14);
  EXPECT_EQ(s.bones[3], 14);
  EXPECT_EQ(s.weights[3], 0.4f);
  EXPECT_EQ(s.normal[2], -1.0f);  // stored negated
  EXPECT_EQ(s.tex[1][0], 0.0f);
  EXPECT_EQ(s.colour, 0x11223344u);
  uint8_t out[44];
  PackVertex(0x143, s, out);
  le::View d(out, sizeof out);
  EXPECT_EQ(d.f32(8), 3.0f);
  EXPECT_EQ(d.f32(20), -1.0f);
  EXPECT_EQ(d.u32(24), 0x11223344u);
  EXPECT_EQ(d.f32(28), 0.5f);
  EXPECT_EQ(d.f32(40), 0.0f);
  // One bone without colour: the pair follows the index bytes directly, colour white.
  VertexBytes one;
  one.f({1, 1, 1}).u(8).f({0.25f, 0.75f});
  pcresource_unpack_skin_vertex(one.data(), 0x25, s);
  EXPECT_EQ(s.bones[0], 2);
  EXPECT_EQ(s.weights[0], 1.0f);
  EXPECT_EQ(s.tex[0][1], 0.75f);
  EXPECT_EQ(s.colour, 0xFFFFFFFFu);
  // Three pairs (0x165): the third is kept beside the others and packed again after them.
  VertexBytes three;
  three.f({1, 2, 3}).u(4).f({0.5f, 0.25f, 0.125f, 2.0f, 4.0f, 8.0f}).u(0xAABBCCDD);
  pcresource_unpack_skin_vertex(three.data(), 0x165, s);
  ASSERT_EQ(pcresource_vertex_bytes(0x165), 44u);
  uint8_t packed[40];
  std::memset(packed, 0x5A, sizeof packed);
  PackVertex(0x161, s, packed);
  le::View p3(packed, sizeof packed);
  EXPECT_EQ(p3.u32(12), 0xAABBCCDDu);
  const float pairs[6] = {0.5f, 0.25f, 0.125f, 2.0f, 4.0f, 8.0f};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(p3.f32(16 + 4 * k), pairs[k]) << "pair value " << k;
  VertexBytes bad;
  bad.f({0, 0, 0}).u(0).f({0, 0, 0, 0, 0, 0}).u(0).u(0).u(0).u(0);
  EXPECT_FATAL(pcresource_unpack_skin_vertex(bad.data(), 0x265, s), "Animated light vertex with over 2 texture!");
}

TEST(Vertices, SkinOutputLayouts) {
  struct { uint32_t fmt, stride; bool ff; uint32_t outFmt, outStride; } cases[] = {
      {0x127, 40, false, 0x123, 36},  // one influence: just the index bytes go
      {0x12F, 48, false, 0x123, 36},  // two influences: index bytes and two weights
      {0x3F, 52, false, 0x123, 36},   // four influences, no colour: one is added
      {0x325, 44, false, 0x321, 40},  // animated light kept in the shader pipeline
      {0x325, 44, true, 0x121, 24},   // and dropped in the fixed-function one
  };
  for (auto c : cases) {
    SKIN_OUTPUT_DESC d = pcresource_skin_output_layout(c.fmt, c.stride, c.ff);
    EXPECT_EQ(d.format, c.outFmt) << std::hex << c.fmt;
    EXPECT_EQ(d.stride, c.outStride) << std::hex << c.fmt;
  }
}

TEST(Vertices, NextPowerOfTwo) {
  struct { uint32_t n, p; } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {33, 64}, {64, 64}, {65, 128}};
  for (auto c : cases) EXPECT_EQ(pcresource_next_pow2(c.n), c.p) << c.n;
}

}  // namespace
