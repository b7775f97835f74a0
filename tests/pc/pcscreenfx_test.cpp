// Full-screen effects: the buffers with and without hardware support and their coordinate sets,
// the copy passes recorded and then executed on the trace device, the layered feral quads, the
// buffered feral layers and the stealth tint.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/main.h"
#include "core/platform/vyx/settings.h"
#include "pc/pcdraw.h"
#include "pc/pcscreenfx.h"
#include "rend_fixture.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/xbrendlist.h"
#include "support/fatal.h"

namespace {
using namespace rend_test;

// One recorded call, with its argument words copied so that it can be replayed after the pass that
// built them has returned.
struct Recorded {
  SCREENFX_CALL fn;
  bool sub;
  std::vector<uint64_t> args;
};
// Both lists grow in recording order, so the tests can address a vertex or a call by its position
// within the pass.
std::vector<SCREENFX_VERTEX> gVerts;
std::vector<Recorded> gCalls;

// The returned index is the position before the append: with one quad already held, the next gets
// 4. The passes put it in their draw arguments, so it must count from the start of gVerts.
uint32_t addVertices(const SCREENFX_VERTEX* v, uint32_t n) {
  uint32_t first = uint32_t(gVerts.size());
  gVerts.insert(gVerts.end(), v, v + n);
  return first;
}
void addCall(bool sub, SCREENFX_CALL fn, const uint64_t* a, uint32_t n) {
  gCalls.push_back({fn, sub, std::vector<uint64_t>(a, a + n)});
}
// The replayed draws read from this fixed buffer. The recorded vertices stay in gVerts and are not
// copied into it, so replays check calls and states, while vertex contents are checked in gVerts.
const VERTEX_BUFFER* drawBuffer() { return &gPrimQuadVB[1]; }
std::vector<int> gShaders;
// Takes the place of the shader entry in the pipeline table and notes the requested type, so that
// a test can tell which shader a mode chose.
uint8_t shaderSlot(uint32_t type) {
  gShaders.push_back(int(type));
  return 1;
}
uint8_t pixelSlot(uint32_t) { return 1; }

// An adapter whose screen-sized textures are too big: no effects buffers.
d3d8host::AdapterSpec smallTextures() {
  // A limit of 512 is below the 640 of the default screen width, yet still admits the 512 x 256
  // basic texture.
  auto spec = d3d8host::gl_adapter();
  spec.caps.MaxTextureWidth = spec.caps.MaxTextureHeight = 512;
  return spec;
}

// Puts a recorder in place of the render lists: a pass called by a test leaves its vertices in
// gVerts and its calls in gCalls, and nothing it records reaches the device until run(). Tests
// that look at device calls clear the trace between the two steps.
class ScreenFx : public RendTest {
 protected:
  void SetUp() override {
    RendTest::SetUp();
    gVerts.clear();
    gCalls.clear();
    // A failed buffer creation sets this flag to 0, so it is set again here; otherwise one test's
    // failure would turn the buffers off for the next.
    gUseEffectsBuffers = 1;
    gFeralLayers = 8;
    gScreenFxValues = SCREENFX_VALUES{};
    pcscreenfx_set_recorder({addVertices, addCall});
    pcscreenfx_set_draw_buffer(drawBuffer);
  }
  void TearDown() override {
    // The recorder functions write to this file's globals, so the render lists are put back before
    // the base fixture is torn down.
    pcscreenfx_use_render_lists();
    RendTest::TearDown();
  }
  // The pipeline entries are replaced after start(), and gShaders is emptied last so that it holds
  // just the shaders asked for by the test itself.
  void startFx() {
    start();
    rend_pipeline_table[PIPE_SHADER] = reinterpret_cast<REND_PIPELINE_FN>(&shaderSlot);
    rend_pipeline_table[PIPE_PIXEL_SHADER] = reinterpret_cast<REND_PIPELINE_FN>(&pixelSlot);
    gShaders.clear();
  }
  // Replays the calls in the order they were recorded; the sub flag plays no part here. The list
  // is kept, so a second run() would execute the same calls again.
  void run() {
    for (auto& c : gCalls) c.fn(c.args.data());
  }
};

TEST_F(ScreenFx, WithoutHardwareSupportTheBasicTextureAndTheOffscreenTarget) {
  // The adapter must be chosen before startFx(), because the effects buffers are created, or
  // refused, during the start.
  d3d8host::set_adapters({smallTextures()});
  startFx();
  EXPECT_NE(log().find("pcscreenfx_create_buffers(): disabling effects buffers (no hardware support)\r\n"),
            std::string::npos);
  EXPECT_EQ(gUseEffectsBuffers, 0);
  EXPECT_EQ(gEffectsBuffer.colourTexture, nullptr);
  EXPECT_EQ(gEffectsTarget, &gMainTarget);
  EXPECT_EQ(gScreenFxCoordsA.textureWidth, 512u);
  EXPECT_EQ(gScreenFxCoordsA.textureHeight, 256u);
  // The used part is a quarter of the 640 x 480 screen: 320 / 512 = 0.625 across and 240 / 256 =
  // 0.9375 down. Set B instead starts half a texel in and reaches the texture's far edge.
  EXPECT_FLOAT_EQ(gScreenFxCoordsA.uMax, 0.625f);
  EXPECT_FLOAT_EQ(gScreenFxCoordsA.vMax, 0.9375f);
  EXPECT_FLOAT_EQ(gScreenFxCoordsB.uMin, 0.5f / 512);
  EXPECT_FLOAT_EQ(gScreenFxCoordsB.vMax, 1.0f);
}

TEST_F(ScreenFx, BuffersOfTheScreenSizeAndTheirFailures) {
  settings("[Render]\r\nScreenWidth=800\r\nScreenHeight=600\r\n");
  startFx();
  if (!gCurrentAdapter->effectsSupported) GTEST_SKIP() << "the trace adapter has no effects format";
  ASSERT_EQ(gUseEffectsBuffers, 1);
  EXPECT_EQ(gEffectsBuffer.width, 800u);
  // Texture sides are rounded up to powers of two, so 800 x 600 needs 1024 x 1024. The coordinates
  // then end at 800 / 1024 = 0.78125 and 600 / 1024 = 0.5859375.
  EXPECT_EQ(gEffectsBuffer2.textureWidth, 1024u);
  EXPECT_EQ(gEffectsBuffer2.textureHeight, 1024u);
  EXPECT_FLOAT_EQ(gScreenFxCoordsA.uMax, 0.78125f);
  EXPECT_FLOAT_EQ(gScreenFxCoordsB.vMax, 0.5859375f);
  EXPECT_EQ(pcscreenfx_get_current_target(), &gEffectsBuffer);
  // The second buffer refused: both go, the game falls back to the back buffer.
  pcscreenfx_release_buffers();
  // The first CreateTexture succeeds and the second fails once, which is why the message names
  // buffer[1] and the smaller off-screen target can still be made afterwards.
  d3d8host::fail_call("CreateTexture", E_OUTOFMEMORY, 1, 1);
  pcscreenfx_create_buffers();
  EXPECT_NE(log().find("pcscreenfx_create_buffers(): ERROR creating effects buffer[1] (disabling effect buffers)\r\n"),
            std::string::npos);
  EXPECT_EQ(gUseEffectsBuffers, 0);
  // The first buffer had been created, but it is given up as well, since the effects need the
  // pair. The second record is then reused for the off-screen target.
  EXPECT_EQ(gEffectsBuffer.colourTexture, nullptr);
  EXPECT_NE(gEffectsBuffer2.colourTexture, nullptr);  // the 512 x 512 off-screen target
  EXPECT_EQ(gEffectsBuffer2.width, 512u);
  EXPECT_NE(gBasicEffectsSurface, nullptr);
  // gSkipRender is zeroed so that the 1 expected below must come from the recreation. The failure
  // above cleared gUseEffectsBuffers, so it is raised by hand to ask for the buffers again.
  gSkipRender = 0;
  gUseEffectsBuffers = 1;
  pcscreenfx_recreate_buffers();
  EXPECT_EQ(gUseEffectsBuffers, 1);
  EXPECT_EQ(gBasicEffectsTexture, nullptr);
  EXPECT_EQ(gSkipRender, 1);
}

TEST_F(ScreenFx, CopiesNeedTheBuffers) {
  startFx();
  // The flag is dropped after the start, so it is the flag that decides here, not whether the
  // textures exist. Direct copies are then fatal, while the flush returns quietly because it may
  // be called either way.
  gUseEffectsBuffers = 0;
  EXPECT_FATAL(pcscreenfx_copy_effects_to_effects_main(&gEffectsBuffer, &gEffectsBuffer2, 0, 0),
               "can't copy effects to effects if not using effects buffers!");
  EXPECT_FATAL(pcscreenfx_copy_effects_to_backbuffer(&gEffectsBuffer, 0, 0),
               "can't copy effects to back buffer if not using effects buffers!");
  pcscreenfx_flush_to_backbuffer();  // does nothing without buffers
  EXPECT_TRUE(gCalls.empty());
  EXPECT_TRUE(gVerts.empty());
}

TEST_F(ScreenFx, FlushRecordsACopyToTheBackBufferAndExecutesIt) {
  startFx();
  if (!gUseEffectsBuffers) GTEST_SKIP() << "the trace adapter has no effects format";
  gEffectsTarget = &gEffectsBuffer;
  pcscreenfx_flush_to_backbuffer();
  ASSERT_EQ(gCalls.size(), 1u);
  ASSERT_EQ(gVerts.size(), 4u);
  EXPECT_EQ(gVerts[0].colour, 0xFFFFFFFFu);  // colour 0 is white
  // Vertices 0 and 2 are opposite corners of the quad: the first takes the smallest coordinates,
  // the third the largest at (1, -1), the bottom right of clip space.
  EXPECT_FLOAT_EQ(gVerts[0].u, gScreenFxCoordsA.uMin);
  EXPECT_FLOAT_EQ(gVerts[2].v, gScreenFxCoordsA.vMax);
  EXPECT_FLOAT_EQ(gVerts[2].x, 1.0f);
  EXPECT_FLOAT_EQ(gVerts[2].y, -1.0f);
  // Forgets the device calls made while starting and recording, so the counts below belong to the
  // replay.
  d3d8host::clear_trace();
  run();
  auto targets = d3d8host::calls_of("SetRenderTarget");
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.back().args[0], uint64_t(reinterpret_cast<uintptr_t>(gMainTarget.colourSurface)));
  auto draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  // A fan from vertex 0 with two triangles uses exactly the four recorded vertices.
  EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{D3DPT_TRIANGLEFAN, 0, 2}));
  EXPECT_EQ(gRenderStateCache->zEnable, 1u);  // restored after the pass
  EXPECT_EQ(gRenderStateCache->colourWriteMask, 15u);
}

TEST_F(ScreenFx, ModesSetTheirStates) {
  startFx();
  struct Case {
    int32_t mode;
    uint32_t writeMaskDuring;
    uint32_t alphaRef;
  };
  // The masks are Direct3D's channel bits: 7 writes red, green and blue but not alpha, 8 writes
  // alpha alone and 15 writes the four channels. An alphaRef of 0 means that no reference is
  // expected for that mode.
  const Case cases[] = {{3, 7, 132}, {6, 15, 144}, {8, 8, 0}, {1, 15, 0}};
  // Listed in the order of the cases above, not by mode number; the index at moves on once per
  // case.
  const int shaders[] = {143, 139, 139, 142};
  int at = 0;
  for (const Case& c : cases) {
    d3d8host::clear_trace();
    std::vector<uint32_t> masks;
    // This call goes straight to the device without being recorded, so the trace can be read at
    // once.
    pcscreenfx_effects_to_effects(&gEffectsBuffer2, &gMainTarget, c.mode, 0, 1, 0xFFFFFFFF);
    bool sawMask = false, sawRef = c.alphaRef == 0;
    for (const auto& call : d3d8host::calls_of("SetRenderState")) {
      if (call.args[0] == D3DRS_COLORWRITEENABLE && call.args[1] == c.writeMaskDuring) sawMask = true;
      if (call.args[0] == D3DRS_ALPHAREF && call.args[1] == c.alphaRef) sawRef = true;
    }
    // 15 is also the resting mask, so a mode that keeps it need not set it again and the trace may
    // show no such call.
    EXPECT_TRUE(sawMask || c.writeMaskDuring == 15) << c.mode;
    EXPECT_TRUE(sawRef) << c.mode;
    EXPECT_EQ(gRenderStateCache->colourWriteMask, 15u) << c.mode;
    ASSERT_FALSE(gShaders.empty());
    EXPECT_EQ(gShaders.back(), shaders[at++]) << c.mode;
    if (c.mode == 1) {  // point filters during the copy, the settings' filters after it
      auto filters = d3d8host::calls_of("SetTextureStageState");
      bool point = false;
      for (const auto& f : filters) point |= f.args[1] == D3DTSS_MAGFILTER && f.args[2] == D3DTEXF_POINT;
      EXPECT_TRUE(point);
      ASSERT_FALSE(filters.empty());
      // The last texture stage call of the copy must be the one that restores a filter, or later
      // draws would go on with point sampling.
      EXPECT_EQ(filters.back().args[2], uint64_t(gMipFilter));
    }
  }
}

TEST_F(ScreenFx, BasicFeralQuadsPerLayerCount) {
  startFx();
  gScreenFxCoordsA = pcscreenfx_coords_for(320, 240);  // 512 x 256 for 640 x 480
  // Room for eight layers: each of the four quarters has a first quad of 4 vertices and 6
  // vertices, two separate triangles, for each of the 7 further layers, 184 in all.
  std::vector<SCREENFX_VERTEX> v(4 * (4 + 6 * 7));
  // Starts at a value other than 0 so that the next check proves the count is written even when
  // there are no layers.
  uint32_t n = 7;
  pcscreenfx_basic_feral_vertices(0, v.data(), &n);
  EXPECT_EQ(n, 0u);
  pcscreenfx_basic_feral_vertices(1, v.data(), &n);
  ASSERT_EQ(n, 16u);  // the four first quads only
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(v[i].colour, 0x28FFC0C0u);
  // The offset is 0.2 divided by the layer count, so 0.2 for one layer and 0.05 for four. W and H
  // are the size of the whole 512 x 256 texture in clip units, where 2 spans the screen: 1.6 by
  // about 1.067.
  const float e = 0.2f, W = 2.0f * 512 / 640, H = 2.0f * 256 / 480;
  EXPECT_FLOAT_EQ(v[0].x, -1 - e);
  EXPECT_FLOAT_EQ(v[0].y, 1 + e);
  EXPECT_FLOAT_EQ(v[2].x, -1 - e + W);
  EXPECT_FLOAT_EQ(v[2].y, 1 + e - H);
  EXPECT_FLOAT_EQ(v[4].x, e);       // top right
  EXPECT_FLOAT_EQ(v[8].y, -e);      // bottom right
  EXPECT_FLOAT_EQ(v[12].x, -1 - e);  // bottom left
  pcscreenfx_basic_feral_vertices(4, v.data(), &n);
  ASSERT_EQ(n, 4u * (4 + 6 * 3));
  // The top-left quarter's layers move away from the centre by e = 0.05 and fade by 30/4 = 7.
  const float e4 = 0.05f;
  EXPECT_FLOAT_EQ(v[4].x, -1 - e4 - e4);
  EXPECT_FLOAT_EQ(v[4].y, 1 + e4 + e4);
  // The first quad's alpha is 0x28 = 40, and each further layer takes off 7: 33, 26, 19. Vertices
  // 4, 10 and 16 are the first of their layers, 6 apart.
  EXPECT_EQ(v[4].colour >> 24, 33u);
  EXPECT_EQ(v[10].colour >> 24, 26u);
  EXPECT_EQ(v[16].colour >> 24, 19u);
  // The bottom-right quarter's second layer.
  const uint32_t br = 2 * 22 + 4;
  // With four layers a quarter takes 4 + 6 x 3 = 22 vertices. The bottom right is the third
  // quarter, so its second layer starts at 2 x 22 + 4 = 48, two offsets away from the centre.
  EXPECT_FLOAT_EQ(v[br].x, e4 + e4);
  EXPECT_FLOAT_EQ(v[br].y, -e4 - e4);
}

TEST_F(ScreenFx, BasicFeralPassCopiesEachQuarterAndDraws) {
  d3d8host::set_adapters({smallTextures()});
  startFx();
  ASSERT_NE(gBasicEffectsSurface, nullptr);
  gFeralLayers = 3;
  pcscreenfx_feral_pass();
  // The whole pass is one recorded call; its four copies and eight draws appear only when it is
  // replayed.
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gVerts.size(), 4u * (4 + 6 * 2));
  d3d8host::clear_trace();
  run();
  auto copies = d3d8host::calls_of("CopyRects");
  EXPECT_EQ(copies.size(), 4u);
  auto draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 8u);
  EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{D3DPT_TRIANGLEFAN, 0, 2}));
  // With three layers a quarter has 4 + 12 = 16 vertices: a fan for the first quad, then a list of
  // 4 triangles from vertex 4 for the two further layers. The next quarter's fan therefore starts
  // at 16.
  EXPECT_EQ(draws[1].args, (std::vector<uint64_t>{D3DPT_TRIANGLELIST, 4, 4}));
  EXPECT_EQ(draws[2].args, (std::vector<uint64_t>{D3DPT_TRIANGLEFAN, 16, 2}));
  gFeralLayers = 0;
  gCalls.clear();
  pcscreenfx_feral_pass();
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(ScreenFx, BufferedFeralLayersAndStrength) {
  float off[8], w[8];
  pcscreenfx_feral_layers(8, off, w);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(off[i], 0.05f * float(i), 1e-6f) << i;
    // The weights fall by 1/32 per layer, from 0.25 to 0.03125, so the outermost layer still
    // counts a little.
    EXPECT_NEAR(w[i], 0.25f - 0.03125f * float(i), 1e-6f) << i;
  }
  startFx();
  if (!gUseEffectsBuffers) GTEST_SKIP() << "the trace adapter has no effects format";
  gScreenFxValues.feralStrength = 0.0f;
  pcscreenfx_feral_pass();
  EXPECT_TRUE(gCalls.empty());  // no strength, nothing recorded
  gScreenFxValues.feralStrength = 0.5f;
  gScreenFxValues.zoomPulse = 3.0f;
  gFrameTime = 0.1f;
  // The pulse drops once per world frame, so the frame count must move on for the change from 3.0
  // to 2.4 to happen. The second pass below keeps the count and finds 2.4 unchanged.
  ++gFrameCount;
  pcscreenfx_feral_pass();
  EXPECT_FLOAT_EQ(gScreenFxValues.zoomPulse, 2.4f);
  ASSERT_EQ(gCalls.size(), 10u);  // eight layers, then the two copies
  // Word 2 of a copy's arguments is its mode: the first layer uses 9 and the next one 10, so the
  // order of the layers matters.
  EXPECT_EQ(gCalls[0].args[2], 9u);
  EXPECT_EQ(gCalls[1].args[2], 10u);
  EXPECT_EQ(gCalls[8].args[2], 8u);
  EXPECT_EQ(gCalls[9].args[2], 3u);
  // Word 5 is the colour. Its alpha is the strength times 255 cut to a whole number: 0.5 x 255 =
  // 127.5 gives 127.
  EXPECT_EQ(gCalls[9].args[5], (127u << 24) | 0xFFA0A0u);
  EXPECT_EQ(gVerts[0].colour, 63u << 24);  // 0.25 x 255
  for (const SCREENFX_VERTEX& v : gVerts) {
    EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v));
    // The screen fills just part of the texture, so coordinates past uMax or vMax would sample
    // texels outside the picture.
    EXPECT_LE(v.u, gScreenFxCoordsA.uMax);
    EXPECT_LE(v.v, gScreenFxCoordsA.vMax);
  }
  pcscreenfx_feral_pass();  // the same world frame: the pulse does not drop again
  EXPECT_FLOAT_EQ(gScreenFxValues.zoomPulse, 2.4f);
}

// The layers zoom toward the player's place on the virtual screen (448 high, whatever the
// window's size): the player's position of the previous frame through the current camera's
// screen matrix.
TEST_F(ScreenFx, BufferedFeralLayersZoomTowardThePlayer) {
  startFx();
  if (!gUseEffectsBuffers) GTEST_SKIP() << "the trace adapter has no effects format";
  auto player = std::make_unique<SCENE_OBJECT>();
  auto camera = std::make_unique<CAMERA>();
  // The player's placement and the camera's matrices must be filled in the same half of their
  // double buffers, the one for the previous frame, or the pass would read data that was not set
  // here.
  const uint32_t b = gPrevMatrixBuffer & 1;
  for (int i = 0; i < 16; ++i) player->placement[b].m[i] = i % 5 == 0 ? 1.0f : 0.0f;
  // The pass raises the player's position by 0.6, so starting that much lower gives exactly 20.
  player->placement[b].m[12] = 10.0f, player->placement[b].m[13] = 20.0f - 0.6f;
  // The screen matrix moves the player (10, 20 once raised) to a quarter across and three
  // quarters down the virtual screen.
  xmathMatrix& screen = camera->frame[b].worldToScreen;
  for (int i = 0; i < 16; ++i) screen.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
  // The virtual screen is 512 x 448 and centred on 2048. Its left edge is 1792, a quarter across
  // is 1920, and taking off the player's 10 leaves a shift of 1910. Downwards, 1824 + 336 - 20
  // gives 2140.
  screen.m[12] = 2048.0f - 256.0f + 0.25f * 512.0f - 10.0f;
  screen.m[13] = 2048.0f - 224.0f + 0.75f * 448.0f - 20.0f;
  SCENE_OBJECT* const playerBefore = gPlayerSceneObject;
  CAMERA* const cameraBefore = gCurrentCamera;
  gPlayerSceneObject = player.get();
  gCurrentCamera = camera.get();
  gScreenFxValues.feralStrength = 1.0f;
  gScreenFxValues.zoomPulse = 1.0f;
  ++gFrameCount;
  pcscreenfx_feral_pass();
  // Restored before the first assertion, which could leave the test early and let the globals
  // point at objects that are destroyed with it.
  gPlayerSceneObject = playerBefore;
  gCurrentCamera = cameraBefore;
  ASSERT_GE(gVerts.size(), 8u);
  const float cx = 0.25f, cy = 0.75f, f = 0.05f;  // layer 1 of 8, pulse 1
  // With these numbers ax and ay are both -0.0125 and dx and dy are both 1.05, so the layer's
  // smallest coordinates are about 0.0119. Layer 0 has no offset, which is why vertices 4 to 7 are
  // used.
  const float ax = -(f * cx), ay = -(f * (1.0f - cy));
  const float dx = (1.0f - cx) * f + 1.0f - ax, dy = cy * f + 1.0f - ay;
  float uMin = 1e9f, vMin = 1e9f;
  for (size_t i = 4; i < 8; ++i) uMin = std::min(uMin, gVerts[i].u), vMin = std::min(vMin, gVerts[i].v);
  EXPECT_NEAR(uMin, std::min(-ax / dx, gScreenFxCoordsA.uMax), 1e-5f);
  EXPECT_NEAR(vMin, std::min(-ay / dy, gScreenFxCoordsA.vMax), 1e-5f);
}

TEST_F(ScreenFx, StealthColourIsAlwaysFinite) {
  struct Case {
    float value;
    uint32_t colour;
  };
  // From 1 to 0.25 the channels double, 55 and 37 becoming 110 and 74, as with an inverse square
  // root. At 0.01 they would be 550 and 370 and are held at 255. Zero, negative and NaN inputs end
  // at the same bright limit, and infinity at black.
  const Case cases[] = {
      {1.0f, 0xFF372500u},       {0.25f, 0xFF6E4A00u},       {0.01f, 0xFFFFFF00u},
      {0.0f, 0xFFFFFF00u},       {-1.0f, 0xFFFFFF00u},       {NAN, 0xFFFFFF00u},
      {INFINITY, 0xFF000000u},   {1e-30f, 0xFFFFFF00u},
  };
  for (const Case& c : cases) EXPECT_EQ(pcscreenfx_stealth_colour(c.value), c.colour) << c.value;
  startFx();
  if (!gUseEffectsBuffers) GTEST_SKIP() << "the trace adapter has no effects format";
  // Feeds the two awkward inputs through the whole pass: a zero effect value gives the limit
  // colour, and a NaN blend must become alpha 0 rather than an undefined conversion.
  gScreenFxValues.roomEffectValue = 0.0f;
  gScreenFxValues.sensesBlend = NAN;
  pcscreenfx_stealth_pass();
  ASSERT_EQ(gCalls.size(), 3u);  // clamp addressing, then the two copies
  EXPECT_EQ(gCalls[1].args[2], 1u);
  EXPECT_EQ(gCalls[1].args[5], 0xFFFFFF00u);
  EXPECT_EQ(gCalls[2].args[5], 0x00FFFFFFu);
  run();
  EXPECT_EQ(gRenderStateCache->stage[0].u, uint32_t(D3DTADDRESS_WRAP));  // put back after the copy
}

TEST_F(ScreenFx, TheWorldPassesSensesViewAndTargetSelectionWorkOnlyWithTheBuffers) {
  startFx();
  if (!gUseEffectsBuffers) GTEST_SKIP() << "the trace adapter has no effects format";
  gScreenFxValues.roomEffectValue = 1.0f;
  gScreenFxValues.sensesBlend = 0.5f;
  // The senses view composes through both buffers: the tinted copy into the second, the blend
  // back into the first at the senses blend's alpha.
  pcscreenfx_senses_view();
  ASSERT_EQ(gCalls.size(), 3u);
  // The call that sets clamp addressing takes no arguments. The copies carry six words, beginning
  // with source, destination and mode.
  EXPECT_TRUE(gCalls[0].args.empty());
  for (int i : {1, 2}) ASSERT_EQ(gCalls[i].args.size(), 6u);
  EXPECT_EQ(gCalls[1].args[0], uint64_t(reinterpret_cast<uintptr_t>(&gEffectsBuffer)));
  EXPECT_EQ(gCalls[1].args[1], uint64_t(reinterpret_cast<uintptr_t>(&gEffectsBuffer2)));
  EXPECT_EQ(gCalls[1].args[2], 1u);
  EXPECT_EQ(gCalls[1].args[5], pcscreenfx_stealth_colour(1.0f));
  EXPECT_EQ(gCalls[2].args[0], uint64_t(reinterpret_cast<uintptr_t>(&gEffectsBuffer2)));
  EXPECT_EQ(gCalls[2].args[1], uint64_t(reinterpret_cast<uintptr_t>(&gEffectsBuffer)));
  EXPECT_EQ(gCalls[2].args[2], 3u);
  EXPECT_EQ(gCalls[2].args[5], (127u << 24) | 0xFFFFFFu);
  // The selection makes the first buffer the scene's target again.
  gEffectsTarget = &gEffectsBuffer2;
  pcscreenfx_select_backbuffer();
  EXPECT_EQ(gEffectsTarget, &gEffectsBuffer);
  // Without the buffers neither records nor changes anything.
  gCalls.clear();
  gUseEffectsBuffers = 0;
  // The target is set to the second buffer on purpose: if the selection still acted without the
  // buffers, it would move it to the first and the comparison would fail.
  RENDER_TARGET* before = gEffectsTarget = &gEffectsBuffer2;
  pcscreenfx_senses_view();
  pcscreenfx_select_backbuffer();
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(gEffectsTarget, before);
  gUseEffectsBuffers = 1;
}

TEST_F(ScreenFx, ZoomPassShrinksTheCopy) {
  startFx();
  if (!gUseEffectsBuffers) GTEST_SKIP() << "the trace adapter has no effects format";
  pcscreenfx_zoom_pass();
  ASSERT_EQ(gCalls.size(), 2u);
  ASSERT_EQ(gVerts.size(), 8u);
  EXPECT_FLOAT_EQ(gVerts[4].u, 0.05f);
  EXPECT_FLOAT_EQ(gVerts[6].u, 0.95f * gScreenFxCoordsA.uMax);
  EXPECT_EQ(gCalls[1].args[2], 6u);
  // Word 3 is the copy's first vertex, so 4 ties the second call to the second quad, whose
  // narrowed coordinates were checked above.
  EXPECT_EQ(gCalls[1].args[3], 4u);
}

}  // namespace

namespace {
using namespace rend_test;

// On the GL device: the basic feral pass copies each quarter of the back buffer into the basic
// effects texture before drawing it, so after the pass the texture holds the last quarter
// (bottom left).
TEST_F(ScreenFx, BasicFeralPassCopiesTheBackBufferQuartersOnTheGlDevice) {
  d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
  d3d8host::set_adapters({smallTextures()});
  startFx();
  ASSERT_NE(gBasicEffectsSurface, nullptr);
  IDirect3DDevice8* d = dev();
  // The back buffer red, then its bottom-left quarter grey.
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  gFeralLayers = 2;
  // Recording reads no pixels. The quarters are copied when run() executes the call, so the grey
  // painted after this point is still seen by the pass.
  pcscreenfx_feral_pass();
  ASSERT_EQ(gCalls.size(), 1u);
  // Paint the bottom-left quarter grey through a copy from a small surface of that colour.
  IDirect3DSurface8* grey = nullptr;
  // CopyRects does not convert between formats, so both image surfaces take the format of the
  // current display mode.
  ASSERT_EQ(d->CreateImageSurface(320, 240, gCurrentAdapter->currentMode->format, &grey), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(grey->LockRect(&lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint32_t c = 0xFF808080u;
      // Rows are stepped by the pitch the lock returned, which may be larger than 320 x 4 bytes.
      std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
    }
  grey->UnlockRect();
  RECT all{0, 0, 320, 240};
  // Half of the 480 lines down at the left edge, the corner of the bottom-left quarter.
  POINT at{0, 240};
  ASSERT_EQ(d->CopyRects(grey, &all, 1, gMainTarget.colourSurface, &at), D3D_OK);
  grey->Release();
  run();
  IDirect3DSurface8* copy = nullptr;
  ASSERT_EQ(d->CreateImageSurface(512, 256, gCurrentAdapter->currentMode->format, &copy), D3D_OK);
  // A quarter fills just 320 x 240 of the 512 x 256 texture, so the rest is left out of the
  // comparison.
  RECT src{0, 0, 320, 240};
  POINT origin{0, 0};
  ASSERT_EQ(d->CopyRects(gBasicEffectsSurface, &src, 1, copy, &origin), D3D_OK);
  ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{160, 120}, std::pair{319, 239}}) {
    uint32_t c;
    std::memcpy(&c, static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    // The top byte is masked off because the display format need not keep alpha. The two opposite
    // corners and the middle are sampled to show that the whole quarter arrived.
    EXPECT_EQ(c & 0xFFFFFF, 0x808080u) << x << "," << y;
  }
  copy->UnlockRect();
  copy->Release();
}
}  // namespace

namespace {
// Through the render lists themselves: the flush's quad lands in the frame's dynamic buffer and
// its copy in the main list, which executes as a fan of two triangles from that buffer.
TEST_F(ScreenFx, FlushGoesThroughTheRenderLists) {
  startFx();
  if (!gUseEffectsBuffers) GTEST_SKIP() << "the trace adapter has no effects format";
  // Undoes the recorder set by the fixture, so this flush writes into the real dynamic buffer and
  // main list.
  pcscreenfx_use_render_lists();
  const uint32_t index = gOtherRenderList & 1;
  xbprim_begin_frame(int32_t(index));
  // The frame's dynamic buffers must be begun and locked before the flush, which writes its four
  // vertices into them.
  xbprim_lock_dynamic_VBs(int32_t(index));
  ASSERT_NE(gPrimVertexBuffer, nullptr);
  // The buffer may already hold vertices, so the expected draw starts at this count rather than at
  // 0.
  const uint32_t before = gPrimVertexBuffer->writeCount;
  gEffectsTarget = &gEffectsBuffer;
  pcscreenfx_flush_to_backbuffer();
  EXPECT_EQ(gPrimVertexBuffer->writeCount, before + 4);
  EXPECT_NE(gRenderLists[index].main[0], 0u);
  // A vertex buffer has to be unlocked before the device draws from it, so this comes before the
  // list is executed.
  xbprim_unlock_dynamic_VBs();
  const uint32_t executed = gRenderList;
  // Execution takes its vertex buffer from the list selected by gRenderList, so it is pointed at
  // the list just filled and put back afterwards.
  gRenderList = index;
  d3d8host::clear_trace();
  execute_render_list(gRenderLists[index].main);
  gRenderList = executed;
  auto draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{D3DPT_TRIANGLEFAN, before, 2}));
  auto streams = d3d8host::calls_of("SetStreamSource");
  ASSERT_FALSE(streams.empty());
  EXPECT_EQ(streams.back().args[1], uint64_t(reinterpret_cast<uintptr_t>(gRenderListT1VB[index].buffer)));
}
}  // namespace
