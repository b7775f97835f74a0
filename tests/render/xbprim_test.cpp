// Primitive pools: colours, capacities, the sprite bins and their batches, line shadows and the
// system-font texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "prim_fixture.h"
#include "render/Print.h"

namespace {
using prim_test::PrimTest;

PRIM_POOLS& rec() { return gPrimPools[gOtherRenderList & 1]; }

TEST(PrimColour, BytesWhere128IsFullAreDoubledAndClamped) {
  struct Case {
    uint8_t rgba[4];
    uint32_t argb;
  } cases[] = {{{100, 128, 200, 64}, 0x80C8FFFFu},
               {{0, 0, 0, 0}, 0x00000000u},
               {{128, 128, 128, 128}, 0xFFFFFFFFu},
               {{127, 1, 255, 129}, 0xFFFE02FFu}};
  for (const Case& c : cases) {
    EXPECT_EQ(prim_colour_to_argb(c.rgba), c.argb);
    const uint32_t word = c.rgba[0] | c.rgba[1] << 8 | c.rgba[2] << 16 | uint32_t(c.rgba[3]) << 24;
    EXPECT_EQ(prim_colour_to_argb(word), c.argb);
  }
}

TEST(PrimCodePage, RemapsTheListedCodesOnly) {
  EXPECT_EQ(prim_code_page(32), 33);
  EXPECT_EQ(prim_code_page(233), 133);
  EXPECT_EQ(prim_code_page(255), 155);
  EXPECT_EQ(prim_code_page('A'), 'A');
}

TEST_F(PrimTest, PoolsKeepTheirCapacityAndDropWhatComesAfter) {
  vramtexUseSet(prim_test::testSet());
  for (uint32_t i = 0; i < PRIM_SPRITES + 1; ++i) xbprim_add_sprite(camera(0), 10, 0, 0, 0, 4, 4, 0x80808080u, 0, 0);
  EXPECT_EQ(rec().spriteCount, PRIM_SPRITES);
  const xmathVector a{0, 0, 0}, b{1, 1, 1};
  for (uint32_t i = 0; i < PRIM_LINES + 1; ++i) add_prim_3d_line(&a, &b, 0xFF00FF00u);
  EXPECT_EQ(rec().lineCount, PRIM_LINES);
  const xmathVector up{0, 1, 0};
  for (uint32_t i = 0; i < PRIM_LINE_SHADOWS; ++i) add_prim_line_shadow(&a, &up, 1.0f);
  EXPECT_EQ(rend_test::count_of(log(), "LShadow Prim Buffer Overflow!"), 0u);
  add_prim_line_shadow(&a, &up, 1.0f);
  EXPECT_EQ(rec().shadowCount, PRIM_LINE_SHADOWS);
  EXPECT_EQ(rend_test::count_of(log(), "LShadow Prim Buffer Overflow!"), 1u);
  for (uint32_t i = 0; i < PRIM_TEXTS + 1; ++i) add_prim_text("x", 0, 0, 1, 2, 3, 4);
  EXPECT_EQ(rec().textCount, PRIM_TEXTS);
  EXPECT_EQ(rec().texts[0].colour, 0x04010203u);
  EXPECT_EQ(rec().texts[0].font, PrintGetFont());

  // The string storage: texts of 127 characters take 128 bytes; the hundredth no longer fits.
  xbprim_begin_frame(int32_t(gOtherRenderList));
  const std::string t127(127, 'a');
  for (int i = 0; i < 100; ++i) add_prim_debug_text(t127.c_str(), 32, -33);
  EXPECT_EQ(rec().textCount, 100u);
  EXPECT_EQ(rec().storageUsed, PRIM_TEXT_BYTES);
  EXPECT_EQ(rec().texts[0].x, 2.0f);
  EXPECT_EQ(rec().texts[0].y, -3.0f);  // arithmetic shift
  EXPECT_EQ(rec().texts[0].colour, 0xFFF0F0F0u);
  xbprim_begin_frame(int32_t(gOtherRenderList));
  const std::string t128(128, 'a');
  for (int i = 0; i < 100; ++i) add_prim_text(t128.c_str(), 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(rec().textCount, 99u);  // 99 x 129 bytes; the hundredth would pass 12800
}

TEST_F(PrimTest, LineShadowsLieOnThePlaneAndNeedAFlatEnoughNormal) {
  const xmathVector p{1, 2, 3}, steep{1, 0.09f, 0}, tilted{0.5f, 1, 0};
  add_prim_line_shadow(&p, &steep, 1.0f);
  EXPECT_EQ(rec().shadowCount, 0u);
  add_prim_line_shadow(&p, &tilted, 1.0f);
  ASSERT_EQ(rec().shadowCount, 1u);
  const LINE_SHADOW_RECORD& r = rec().shadows[0];
  // Corner 0 is (x - s, z + s); on the plane 0.5 (x - 1) + (y - 2) = 0 it has y = 2.5.
  EXPECT_FLOAT_EQ(r.corner[0][0], 0.0f);
  EXPECT_FLOAT_EQ(r.corner[0][2], 4.0f);
  EXPECT_FLOAT_EQ(r.corner[0][1], 2.5f);
  EXPECT_FLOAT_EQ(r.corner[3][1], 1.5f);
}

TEST_F(PrimTest, GouraudQuadsPlaceTheirColoursAtTheCornersAndMapTheBlend) {
  vramtexUseSet(prim_test::testSet());
  const uint32_t A = 0x40102030u, B = 0x20405060u;  // alpha bytes 0x40 and 0x20
  add_prim_2d_quad_gouraud(camera(0), 0, 0, 0, 10, 10, A, B, A, B, 2);
  add_prim_2d_quad_gouraud(camera(0), 0, 0, 0, 10, 10, A, A, B, B, 7);
  const SPRITE_RECORD* q = rec().binHead[PRIM_SPRITE_BINS - 1];
  ASSERT_NE(q, nullptr);
  const uint32_t a = 0x80302010u, b = 0x40605040u;  // alpha doubled, colour bytes as given
  EXPECT_EQ(q->colours[0], a);  // top-left
  EXPECT_EQ(q->colours[1], a);  // bottom-left
  EXPECT_EQ(q->colours[2], b);  // bottom-right
  EXPECT_EQ(q->colours[3], b);  // top-right
  EXPECT_EQ(q->blend, 3u);
  q = q->next;
  EXPECT_EQ(q->colours[0], a);
  EXPECT_EQ(q->colours[2], a);
  EXPECT_EQ(q->blend, 3u);  // an unknown kind draws as an alpha blend
}

TEST_F(PrimTest, SpritesNeedAValidPageAndFewerThanThirtyPages) {
  toollib::VramSetDesc d = prim_test::testSetDesc();
  d.sprites[30] = toollib::VramSpriteDesc{0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  const std::vector<uint8_t> inf = toollib::writeVramInf(d);
  vramtexUseSet(vramtexParse(inf.data(), inf.size(), 24));
  EXPECT_FATAL(xbprim_add_sprite(camera(0), 30, 0, 0, 0, 1, 1, 0, 0, 0), "TGA not available");
  xbprim_add_sprite(camera(0), 20, 0, 0, 0, 1, 1, 0, 0, 0);
  EXPECT_EQ(rec().binHead[1]->sprite, 20);  // sorted into its page's bin
}

TEST_F(PrimTest, SpriteDrawsKeepOtherCamerasRecordsAndBatchByBlendAndPage) {
  vramtexUseSet(prim_test::testSet());
  showCameras(2);
  xbprim_add_sprite(camera(0), 10, 0, 0, 0, 4, 4, 0x80808080u, 0, 0);
  xbprim_add_sprite(camera(1), 10, 10, 0, 0, 4, 4, 0x80808080u, 0, 0);
  xbprim_add_sprite(camera(0), 10, 20, 0, 0, 4, 4, 0x80808080u, 0, 0);
  xbprim_add_sprite(camera(1), 11, 30, 0, 0, 4, 4, 0x80808080u, 1, 0);
  xbprim_add_sprite(camera(0), 11, 40, 0, 0, 4, 4, 0x80808080u, 0, 0);
  add_prim_2d_quad_gouraud(camera(0), 0, 0, 0, 4, 4, 0, 0, 0, 0, 0);  // blend kind 0
  add_prim_2d_quad_gouraud(camera(0), 0, 0, 0, 4, 4, 0, 0, 0, 0, 2);  // blend kind 3
  render_list_add<&xbox_draw_sprite_container>(static_cast<const CAMERA*>(camera(0)));
  nextPass();
  // Page 0: one batch of two sprites; page 1: one sprite; the untextured bin: two batches.
  const auto draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].args[2], 4u);  // two triangles a sprite
  EXPECT_EQ(draws[1].args[2], 2u);
  EXPECT_EQ(draws[2].args[2], 2u);
  EXPECT_EQ(draws[3].args[2], 2u);
  // The other camera's sprites stay in their bins, in order.
  const PRIM_POOLS& drawn = gPrimPools[gRenderList];
  ASSERT_NE(drawn.binHead[0], nullptr);
  EXPECT_EQ(drawn.binHead[0]->x, 10.0f);
  EXPECT_EQ(drawn.binHead[0]->next, nullptr);
  EXPECT_EQ(drawn.binTail[0], drawn.binHead[0]);
  ASSERT_NE(drawn.binHead[1], nullptr);
  EXPECT_EQ(drawn.binHead[1]->x, 30.0f);
  EXPECT_EQ(drawn.binHead[PRIM_SPRITE_BINS - 1], nullptr);
}

// Sprites queued without a camera (the HUD's panels, the pause's dim) are the full-screen view's:
// the current camera's pass draws them; another camera's pass leaves them.
TEST_F(PrimTest, SpritesWithoutACameraAreDrawnByTheCurrentCamerasPassOnly) {
  vramtexUseSet(prim_test::testSet());
  showCameras(2);
  CAMERA* const saved = gCurrentCamera;
  gCurrentCamera = camera(0);
  xbprim_add_sprite(nullptr, 10, 0, 0, 0, 4, 4, 0x80808080u, 0, 0);
  add_prim_2d_quad_gouraud(nullptr, 0, 0, 0, 4, 4, 0, 0, 0, 0, 2);
  render_list_add<&xbox_draw_sprite_container>(static_cast<const CAMERA*>(camera(1)));
  render_list_add<&xbox_draw_sprite_container>(static_cast<const CAMERA*>(camera(0)));
  nextPass();
  gCurrentCamera = saved;
  // The second camera's pass draws nothing; the current camera's draws the sprite and the quad.
  const auto draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  const PRIM_POOLS& drawn = gPrimPools[gRenderList];
  EXPECT_EQ(drawn.binHead[0], nullptr);
  EXPECT_EQ(drawn.binHead[PRIM_SPRITE_BINS - 1], nullptr);
}

// Without a current camera nothing but the camera-less draw (the movie player's) takes them.
TEST_F(PrimTest, SpritesWithoutACameraWaitForTheCameralessDrawWhenNoCameraIsCurrent) {
  vramtexUseSet(prim_test::testSet());
  showCameras(1);
  CAMERA* const saved = gCurrentCamera;
  gCurrentCamera = nullptr;
  xbprim_add_sprite(nullptr, 10, 0, 0, 0, 4, 4, 0x80808080u, 0, 0);
  render_list_add<&xbox_draw_sprite_container>(static_cast<const CAMERA*>(camera(0)));
  nextPass();
  EXPECT_TRUE(d3d8host::calls_of("DrawPrimitive").empty());
  ASSERT_NE(gPrimPools[gRenderList].binHead[0], nullptr);
  xbox_draw_sprite_container(nullptr);
  gCurrentCamera = saved;
  EXPECT_EQ(d3d8host::calls_of("DrawPrimitive").size(), 1u);
  EXPECT_EQ(gPrimPools[gRenderList].binHead[0], nullptr);
}

TEST_F(PrimTest, SystemFontTextsSkipSpacesAndTheExclamationMarkAndSplitLongTexts) {
  vramtexUseSet(prim_test::testSet());
  PrintSetFont(253);
  add_prim_text(" A", 0, 0, 128, 128, 128, 128);
  add_prim_text("   ", 0, 0, 128, 128, 128, 128);
  add_prim_text("!", 0, 0, 128, 128, 128, 128);
  nextPass();
  auto draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);  // only the A: '!' (33) advances like a space
  EXPECT_EQ(draws[0].args[2], 2u);

  // 600 glyphs are more than the 3000-vertex buffer's 500: drawn in two fills.
  const std::string text(600, 'B');
  add_prim_debug_text(text.c_str(), 0, 0);
  d3d8host::clear_trace();
  nextPass();
  draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].args[2], 1000u);
  EXPECT_EQ(draws[1].args[2], 200u);
}

TEST_F(PrimTest, ThreeDLinesAndLineShadowsDrawFromTheirOwnBuffers) {
  const xmathVector a{0, 0, 0}, b{1, 1, 1}, up{0, 1, 0};
  add_prim_3d_line_gouraud(&a, &b, 0xFF0000FFu, 0xFFFF0000u);
  add_prim_3d_line(&a, &b, 0xFF00FF00u);
  add_prim_line_shadow(&a, &up, 0.5f);
  for (VERTEX_BUFFER& vb : gLShadowVB) setup_dynamic_VB(&vb, 512, FORMAT_IMMEDIATE);  // the shadow code's
  render_list_add<&xbox_draw_line_shadow_container>();
  nextPass();
  const auto draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].args[0], 4u);  // the shadow: a triangle list of two triangles
  EXPECT_EQ(draws[0].args[2], 2u);
  EXPECT_EQ(draws[1].args[0], 2u);  // the lines: a line list of two lines
  EXPECT_EQ(draws[1].args[2], 2u);
}

}  // namespace
