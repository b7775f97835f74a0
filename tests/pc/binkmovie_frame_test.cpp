// The movie frame's draw: recorded into the render-list set not being executed (the calls in
// order, the quad's vertices in that set's dynamic buffer), then the sets flipped, the list run
// and presented; on the GL device the picture fills the screen texel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/d3dx8math.h"
#include "pc/binkmovie.h"
#include "pc/pcdraw.h"
#include "pc/pcshaders.h"
#include "pc/pcshadertables.h"
#include "rend_fixture.h"
#include "render/appresource.h"
#include "render/object.h"
#include "render/print_fixture.h"
#include "core/gamestate.h"
#include "render/subtitles.h"
#include "render/text.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "shader_files.h"
#include "shaderlib_writer.h"

namespace {
using namespace rend_test;

template <auto F>
RL_WORD thunk() {
  return rl_to_word(reinterpret_cast<RL_FN>(&rl_op<F>::call));
}

// One recorded call: its thunk and its arguments.
struct Recorded {
  RL_WORD fn;
  std::vector<RL_WORD> args;
};
std::vector<Recorded> callsOf(const RL_WORD* list) {
  std::vector<Recorded> out;
  for (const RL_WORD* p = list; *p && out.size() < 100;) {
    const uint32_t n = uint32_t(p[1] & 0xFF), inlineSlots = uint32_t((p[1] >> 8) + 7) / 8;
    out.push_back({p[0], std::vector<RL_WORD>(p + 2, p + 2 + n)});
    p += 2 + n + inlineSlots;
  }
  return out;
}

// Shaders as the screen-space type needs them: positions already in clip space, the first
// texture pair passed on; every pixel shader with a stage shows its texel times the colour.
void screenShaders() {
  auto& files = shader_files::files();
  files.clear();
  std::vector<toollib::LibraryShader> shaders;
  const auto vs = shader_files::tokensOf("vs.1.1\nmov oPos, v0\nmov oD0, v11\nmov oT0.xy, v4\n");
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id) shaders.push_back({id, vs});
  files["shaders\\shaders.bin"] = toollib::shaderLibraryFile(shaders);
  for (uint32_t id = 1; id < PIXEL_SHADER_COUNT; ++id)
    files[std::string("shaders\\") + gPixelShaderTable[id].file] = shader_files::bytesOf(
        gPixelShaderTable[id].stages ? "ps.1.1\ntex t0\nmul r0, t0, v0\n" : "ps.1.1\nmov r0, v0\n");
}

// The colour of the 32 x 32 block holding texel (x, y).
uint32_t blockColour(uint32_t x, uint32_t y) { return 0xFF000000u | ((x / 32) * 12) << 16 | ((y / 32) * 16) << 8 | 0x40; }

// The back end with those shaders (on the trace device unless a test says otherwise).
class MovieFrame : public RendTest {
 protected:
  void SetUp() override {
    RendTest::SetUp();
    screenShaders();
    gShaderFileReader = shader_files::read;
  }
  void TearDown() override {
    rend_release_movie_surface();
    RendTest::TearDown();
    gShaderFileReader = shaders_read_file;
    shader_files::files().clear();
  }
};

TEST_F(MovieFrame, IsRecordedIntoTheOtherSetThenRunFromItAfterTheFlip) {
  start();
  ASSERT_TRUE(rend_create_movie_surface(640, 480));
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    const uint32_t recorded = gOtherRenderList, matrices = gMatrixBuffer, previous = gPrevMatrixBuffer;
    d3d8host::clear_trace();
    rend_draw_movie_frame(0);
    EXPECT_EQ(gRenderList, recorded);
    EXPECT_EQ(gOtherRenderList, recorded ^ 1);
    EXPECT_EQ(gMatrixBuffer, matrices ^ 1);
    EXPECT_EQ(gPrevMatrixBuffer, previous ^ 1);
    EXPECT_EQ(gPresentEnable, 1u);

    RENDER_LIST& set = gRenderLists[recorded];
    const std::vector<Recorded> calls = callsOf(set.main);
    VERTEX_BUFFER* t1 = &gRenderListT1VB[recorded];
    const RL_WORD order[] = {
        thunk<&rend_restore_render_targets>(),
        thunk<&rend_set_view_matrix>(),
        thunk<&rend_set_proj_matrix>(),
        thunk<static_cast<void (*)(const D3DVIEWPORT8*)>(&rend_set_viewport)>(),
        thunk<&rend_clear_viewport>(),
        thunk<static_cast<void (*)(int32_t, uint32_t)>(&shaders_set)>(),
        thunk<&rend_set_texture_surface>(),
        thunk<static_cast<bool (*)(uint32_t, uint32_t, uint32_t, const VERTEX_BUFFER*)>(&rend_execute_draw_prim)>(),
    };
    ASSERT_EQ(calls.size(), std::size(order));
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].fn, order[i]) << i;
    // The matrices and the viewport are copies in the set's own heaps.
    const auto* view = rl_from_word<const xmathMatrix*>(calls[1].args[0]);
    EXPECT_TRUE(view >= set.matrices && view < set.matrices + RL_MATRICES);
    EXPECT_EQ(std::memcmp(view, &gIdentityMatrix, sizeof(xmathMatrix)), 0);
    const auto* proj = rl_from_word<const xmathMatrix*>(calls[2].args[0]);
    D3DXMATRIX want;
    D3DXMatrixPerspectiveFovRH(&want, gFovScale * 3.14159265f / 4.0f, gAspectCorrection * 4.0f / 3.0f, 0.01f, 1000.0f);
    EXPECT_EQ(std::memcmp(proj, &want, sizeof(xmathMatrix)), 0);
    const auto* viewport = rl_from_word<const uint8_t*>(calls[3].args[0]);
    EXPECT_TRUE(viewport >= set.heap && viewport < set.heap + RL_HEAP_BYTES);
    EXPECT_EQ(std::memcmp(viewport, &gScreenViewport, sizeof(D3DVIEWPORT8)), 0);
    EXPECT_EQ(calls[4].args, (std::vector<RL_WORD>{7, 0xFF000000u}));
    EXPECT_EQ(calls[5].args, (std::vector<RL_WORD>{139, 0}));
    EXPECT_EQ(calls[6].args, (std::vector<RL_WORD>{0, rl_to_word(static_cast<IDirect3DBaseTexture8*>(gMovieTexture))}));
    EXPECT_EQ(calls[7].args, (std::vector<RL_WORD>{D3DPT_TRIANGLEFAN, 0, 2, rl_to_word(t1)}));

    // The quad's four vertices at the start of the set's t1 buffer, which is unlocked again.
    EXPECT_EQ(t1->writeCount, 4u);
    EXPECT_EQ(t1->locked, 0u);
    uint8_t* bits = nullptr;
    ASSERT_EQ(t1->buffer->Lock(0, 0, &bits, D3DLOCK_READONLY), D3D_OK);
    PRIM_VERTEX v[4];
    std::memcpy(v, bits, sizeof v);
    t1->buffer->Unlock();
    const float corners[4][4] = {{-1, 1, gMovieUMin, gMovieVMin},
                                 {1, 1, gMovieUMax, gMovieVMin},
                                 {1, -1, gMovieUMax, gMovieVMax},
                                 {-1, -1, gMovieUMin, gMovieVMax}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(v[i].x, corners[i][0]) << i;
      EXPECT_EQ(v[i].y, corners[i][1]) << i;
      EXPECT_EQ(v[i].z, 1.0f) << i;
      EXPECT_EQ(v[i].u, corners[i][2]) << i;
      EXPECT_EQ(v[i].v, corners[i][3]) << i;
      EXPECT_EQ(v[i].colour, 0xFFFFFFFFu) << i;
    }

    // Run at once: one fan of two triangles from that buffer, presented.
    const auto draws = d3d8host::calls_of("DrawPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{D3DPT_TRIANGLEFAN, 0, 2}));
    bool streamed = false;
    for (const auto& c : d3d8host::calls_of("SetStreamSource"))
      streamed |= c.args[1] == uint64_t(reinterpret_cast<uintptr_t>(t1->buffer));
    EXPECT_TRUE(streamed);
    EXPECT_EQ(d3d8host::calls_of("Present").size(), 1u);
  }
}

TEST_F(MovieFrame, ASubtitleLineIsDrawnOverThePictureWhenItsTimeComes) {
  // Movie 1's first line starts at 22.96 s (frame 689 at 30 a second); in German every movie
  // line shows.
  const int32_t language = gTextLanguage;
  textSelectLanguage(3);
  gSubtitleActive = 0;
  gMoviePlaying = 1;  // as while the player runs
  start();
  test_support::usePrintSprites();
  ASSERT_TRUE(rend_create_movie_surface(640, 480));
  rend_draw_movie_frame(1);
  EXPECT_EQ(gSubtitleActive, 1u) << "the first frame starts the movie's table";
  size_t before = 0, during = 0;
  for (int frame = 1; frame < 700; ++frame) {
    d3d8host::clear_trace();
    rend_draw_movie_frame(1);
    const size_t draws = d3d8host::calls_of("DrawPrimitive").size() + d3d8host::calls_of("DrawPrimitiveUP").size() +
                         d3d8host::calls_of("DrawIndexedPrimitive").size();
    if (frame == 600) before = draws;
    if (frame == 699) during = draws;
  }
  EXPECT_EQ(before, 1u) << "only the picture before the line's start";
  EXPECT_GT(during, 1u) << "the line's text is drawn after the picture";
  gSubtitleActive = 0;
  gMoviePlaying = 0;
  vramtexUnload();
  textSelectLanguage(language);
}

// ---- on the GL device ----

class MovieFrameOnGl : public MovieFrame {
 protected:
  void SetUp() override {
    MovieFrame::SetUp();
    d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
  }
};

// The picture on the GL device: every block of the movie surface lands on its own pixels. The
// device lives in a child process that ends with _Exit once it has compared the pixels: the leak
// checker's thread-stopping step at the exit of a program that drew this picture has crashed
// after the test had passed ("Tracer caught signal 11"), and a child that skips the exit
// handlers never runs it. Each wrong pixel is written to the child's error output.
// Draws the picture and answers the number of block centres across the screen, the corners'
// blocks included, that do not show their block's own colour (-1: no device or surface).
int wrongPixelsOfThePicture(IDirect3DDevice8* device) {
  D3DLOCKED_RECT lr{};
  if (!device || !rend_create_movie_surface(640, 480) || gMovieSurface->LockRect(&lr, nullptr, 0) != D3D_OK) return -1;
  for (uint32_t y = 0; y < 512; ++y)
    for (uint32_t x = 0; x < 1024; ++x) {
      const uint32_t c = x < 640 && y < 480 ? blockColour(x, y) : 0xFFFF00FFu;  // outside the area: magenta
      std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch + 4 * x, &c, 4);
    }
  gMovieSurface->UnlockRect();
  rend_draw_movie_frame(0);
  int wrong = 0;
  for (uint32_t y : {16u, 48u, 240u, 464u})
    for (uint32_t x : {16u, 80u, 336u, 624u}) {
      const uint32_t got = back_buffer_pixel(device, x, y) & 0xFFFFFF, want = blockColour(x, y) & 0xFFFFFF;
      if (got != want) {
        std::fprintf(stderr, "pixel %u,%u is %06X, not %06X\n", x, y, got, want);
        ++wrong;
      }
    }
  return wrong;
}

TEST_F(MovieFrameOnGl, ThePictureFillsTheScreenTexelForPixel) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        start();
        const int wrong = wrongPixelsOfThePicture(dev());
        std::fflush(stderr);
        std::_Exit(wrong == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
