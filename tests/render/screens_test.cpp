// The letterbox, the colour helpers, the still image, the loading and streaming indicators and
// the full-screen quads, on the trace device and in what the render lists hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <fstream>

#include "core/platform/asyncfile.h"
#include "core/platform/vyx/pcwin.h"
#include "demoset.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcscreenfx.h"
#include "prim_fixture.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/renderxbox.h"
#include "render/text.h"
#include "render/world.h"
#include "render/xbresource.h"

namespace {

// Widens an address to 64 bits so that it can be compared with the device trace's arguments and
// the render list's argument slots.
uint64_t bits(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

// The recorded calls of the main list being recorded: each call's thunk and its argument slots.
struct Recorded {
  // The thunk is the record's identity, since recordedOf matches on it. The argument words are
  // copied out of the list, but what a pointer argument points to is not, so read it before the
  // list is reused.
  RL_FN fn;
  std::vector<RL_WORD> args;
};
// Walks the list from its start to the write pointer, stopping early at a zero thunk word. The
// records differ in length, so each can be found only through the control word of the one before.
std::vector<Recorded> recordedMain() {
  std::vector<Recorded> out;
  for (const RL_WORD* w = gRenderLists[gOtherRenderList & 1].main; w < gRenderListPtr && w[0];) {
    const uint32_t control = uint32_t(w[1]);
    // The low 8 bits of the control word count the argument words, and the rest is the size in
    // bytes of data stored after them. With 8-byte words, control 0x1001 means one argument and 16
    // bytes of data, so the step is 2 + 1 + 2 = 5 words.
    const uint32_t n = control & 0xFF;
    out.push_back({rl_from_word<RL_FN>(w[0]), std::vector<RL_WORD>(w + 2, w + 2 + n)});
    w += 2 + n + (control >> 8) / sizeof(RL_WORD);
  }
  return out;
}
// Keeps the calls of one render function, in recording order, by comparing thunk addresses. An
// overloaded function needs a static_cast at the call, as rend_set_viewport does, because each
// overload has its own thunk.
template <auto F>
std::vector<Recorded> recordedOf() {
  std::vector<Recorded> out;
  for (const Recorded& r : recordedMain())
    if (r.fn == &rl_op<F>::call) out.push_back(r);
  return out;
}
// Reads the first argument as the address of a float vector. The pointer leads to the recorded
// data itself and is good only while that data stands.
const float* vecArg(const Recorded& r) { return rl_from_word<const float*>(r.args[0]); }

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::path p(path);
  // A bare name such as legal.xpr has an empty parent path, so there is no directory to create.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  // The stream is a temporary that closes at the end of this statement, so the whole file is on
  // disc before the caller opens the file layer.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Adds to the primitive fixture a known state for the indicators: the icon counter at zero,
// nothing suppressed, and the language put back afterwards, so that the tests don't depend on
// their order.
class Screens : public prim_test::PrimTest {
 protected:
  void SetUp() override {
    PrimTest::SetUp();
    // A file that cannot be read fails the test at once instead of stopping on the disc-error screen.
    plat_set_disc_error_hook([] { throw std::runtime_error("the disc-error screen"); });
    language_ = textGetLanguage();
    // The icon tests expect exact frames counted from zero, so a count left by an earlier test
    // would shift them.
    gLoadingIconCounter = 0;
    gLoadingIndicatorSuppressed = 0;
  }
  void TearDown() override {
    plat_set_disc_error_hook(nullptr);
    textSelectLanguage(language_);
    // SuppressedIndicatorsDrawNothing leaves this set, and it would silence the indicators in
    // whatever runs next.
    gLoadingIndicatorSuppressed = 0;
    PrimTest::TearDown();
  }
  // The demo set's system packs as loose files, loaded as the renderer's start loads them; the
  // French pack holds the English word.
  void loadSystemTextures() {
    for (const toollib::DemoBundle& p : toollib::demoTexturePacks()) {
      std::string path = p.path;
      // The slashes are turned before the comparison below, so a pack listed with backslashes
      // still matches data/loading_E.xpr.
      for (char& c : path)
        if (c == '\\') c = '/';
      writeFile(path, p.bytes);
      if (path == "data/loading_E.xpr") writeFile("data/loading_F.xpr", p.bytes);
    }
    // The files must exist by now, as the textures are loaded from them through this layer.
    openFileLayer();
    rend_release_system_textures();
    rend_load_system_textures();
    ASSERT_TRUE(gSystemTexturesLoaded[0]);
  }
  // The value a SetTexture trace entry holds when texture i of the given system pack is bound.
  static uint64_t system(int pack, uint32_t i) { return bits(gSystemTextures[pack].resource.textures[i]); }
  // The textures bound to stage 0, in order.
  static std::vector<uint64_t> stage0() {
    // Every binding counts, repeats included, and a null texture stays in the list as 0. The tests
    // rely on this when they count bindings and when they check that a picture was loaded.
    std::vector<uint64_t> out;
    for (const auto& c : d3d8host::calls_of("SetTexture"))
      if (c.args[0] == 0) out.push_back(c.args[1]);
    return out;
  }
  int16_t language_ = 0;
};

// Runs each combination of flags and border in a frame of its own and reads the bars back from the
// main list.
TEST_F(Screens, LetterboxDrawsTwoBlackBarsOnlyForASettledActiveCameraWithABorder) {
  struct Case {
    uint32_t flags;
    int32_t border;
    bool drawn;
  };
  const Case cases[] = {
      {CAMERA_ACTIVE, 112, true},
      {CAMERA_ACTIVE, 2, true},
      {CAMERA_ACTIVE, 1, false},
      {0, 112, false},
      {CAMERA_ACTIVE | (1u << 11), 112, false},
      {CAMERA_ACTIVE | (1u << 12), 112, false},
      {CAMERA_ACTIVE | CAMERA_NEW, 112, false},
  };
  for (const Case& k : cases) {
    // Starts a fresh recording for each case. Without it the second case would also count the two
    // clears of the first.
    worldBeginFrame();
    CAMERA c;
    c.flags = k.flags;
    c.border = k.border;
    xbox_draw_letterbox(&c);
    const auto clears = recordedOf<&rend_clear_viewport>();
    ASSERT_EQ(clears.size(), k.drawn ? 2u : 0u) << k.flags << " " << k.border;
    if (!k.drawn) continue;
    for (const Recorded& r : clears) {
      EXPECT_EQ(r.args[0], 7u);
      EXPECT_EQ(r.args[1], 0xFF000000u);
    }
    using Words = void (*)(const uint32_t*);
    const auto bars = recordedOf<static_cast<Words>(&rend_set_viewport)>();
    ASSERT_EQ(bars.size(), 2u);
    // The border is the height of both bars together: 112 gives 56 rows each, and on a 480-row
    // screen the lower bar starts at row 424.
    const uint32_t half = uint32_t(k.border / 2);
    const uint32_t* top = rl_from_word<const uint32_t*>(bars[0].args[0]);
    const uint32_t* bottom = rl_from_word<const uint32_t*>(bars[1].args[0]);
    EXPECT_EQ(std::vector<uint32_t>(top, top + 4), (std::vector<uint32_t>{0, 0, gScreenWidthPixels, half}));
    EXPECT_EQ(std::vector<uint32_t>(bottom, bottom + 4),
              (std::vector<uint32_t>{0, gScreenHeightPixels - half, gScreenWidthPixels, half}));
    // Last the whole screen again.
    const auto main = recordedMain();
    using Full = void (*)(const D3DVIEWPORT8*);
    ASSERT_FALSE(main.empty());
    // The closing call uses the other overload, so it is not among the two bars counted above. Its
    // argument is the address of the global viewport itself.
    EXPECT_EQ(main.back().fn, &rl_op<static_cast<Full>(&rend_set_viewport)>::call);
    EXPECT_EQ(main.back().args[0], bits(&gScreenViewport));
  }
}

TEST_F(Screens, ColourHelpersRecordScaledCappedCopies) {
  // The scales are globals that other tests read, among them the default light colour test, so
  // they are saved here and put back at the end.
  const float ambientScale = gAmbientLightScale;
  float lightScale[4];
  std::memcpy(lightScale, gLightColourScale, sizeof lightScale);
  // Round scales make the results easy to follow. The object colour uses this one for red, green
  // and blue: 100 gives 1, 255 gives 2.55, and 1000 gives 10, which is capped at 4.
  gAmbientLightScale = 0.01f;
  gLightColourScale[0] = 0.01f;
  gLightColourScale[1] = 0.02f;
  gLightColourScale[2] = 0.1f;

  xmathVector4 object{{100, 255, 1000}, 255};
  xbox_set_object_colour(&object);
  object.x = 0;  // the recording holds its own copy
  // Equal inputs show that each channel has its own scale: 100 becomes 1, 2 and 10, the last
  // capped at 4. The fourth component is recorded as 1.
  const float light[3] = {100, 100, 100};
  xbox_set_light_colour(light);
  SCENE scene;
  // The scene's ambient is recorded unscaled. With the 0.01 scale in force, 0.25 would otherwise
  // come out as 0.0025.
  scene.worldAmbient[0] = 0.25f;
  scene.worldAmbient[1] = 0.5f;
  scene.worldAmbient[2] = 0.75f;
  xbox_set_scene_ambient(&scene);
  xbox_set_ambient_white();

  const auto material = recordedOf<&rend_set_material_colour>();
  ASSERT_EQ(material.size(), 1u);
  const float* m = vecArg(material[0]);
  EXPECT_FLOAT_EQ(m[0], 1.0f);
  EXPECT_FLOAT_EQ(m[1], 2.55f);
  EXPECT_FLOAT_EQ(m[2], 4.0f);  // capped
  EXPECT_FLOAT_EQ(m[3], 2.0f);  // 255 / 127.5
  const auto override_ = recordedOf<&rend_set_light_colour_override>();
  ASSERT_EQ(override_.size(), 1u);
  const float* l = vecArg(override_[0]);
  EXPECT_FLOAT_EQ(l[0], 1.0f);
  EXPECT_FLOAT_EQ(l[1], 2.0f);
  EXPECT_FLOAT_EQ(l[2], 4.0f);  // 10 capped
  EXPECT_FLOAT_EQ(l[3], 1.0f);
  const auto ambient = recordedOf<&rend_set_ambient_light>();
  ASSERT_EQ(ambient.size(), 2u);
  const float* a = vecArg(ambient[0]);
  EXPECT_EQ(std::vector<float>(a, a + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  const float* w = vecArg(ambient[1]);
  EXPECT_EQ(std::vector<float>(w, w + 4), (std::vector<float>{1, 1, 1, 1}));

  // The records stay the last ones made until the draw state is reset for a new scene.
  EXPECT_EQ(xbox_last_object_colour(), reinterpret_cast<const xmathVector4*>(m));
  EXPECT_EQ(xbox_last_light_colour(), reinterpret_cast<const xmathVector4*>(l));
  rend_reset_draw_state();
  EXPECT_EQ(xbox_last_object_colour(), nullptr);
  EXPECT_EQ(xbox_last_light_colour(), nullptr);

  gAmbientLightScale = ambientScale;
  std::memcpy(gLightColourScale, lightScale, sizeof lightScale);
}

TEST_F(Screens, DefaultLightColourIsFullWhiteAtTheBackEndsScale) {
  xbox_set_light_colour(gDefaultLightColour);
  const auto override_ = recordedOf<&rend_set_light_colour_override>();
  ASSERT_EQ(override_.size(), 1u);
  // The expected value is about 1.0039, a little above 1, in each of the three colour channels.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(vecArg(override_[0])[i], 128.0f * 2.0f / 255.0f, 1e-6f);
}

TEST_F(Screens, StillImageNamesAreReadAsPackedPictures) {
  toollib::XprContents picture;
  picture.textures.resize(1);
  picture.textures[0].format = 0x06;
  picture.textures[0].data.assign(64, 0x80);
  writeFile("legal.xpr", toollib::writeXpr(picture));
  writeFile("title.xpr", toollib::writeXpr(picture));
  openFileLayer();
  // Only legal.xpr is on disc, so the .tga name can succeed only if its extension is exchanged.
  // The second name already has the right one.
  for (const char* name : {"legal.tga", "title.xpr"}) {
    // The trace is emptied for each name, so the single Present and the first Clear belong to this
    // picture alone.
    d3d8host::clear_trace();
    const uint32_t presents = gPresentCount;
    xbox_show_quickie_image(name);
    // Drawn and presented at once: the screen cleared to black, the picture on a fan of two.
    EXPECT_EQ(gPresentCount, presents + 1) << name;
    EXPECT_EQ(calls("Present"), 1u) << name;
    const auto clears = d3d8host::calls_of("Clear");
    ASSERT_FALSE(clears.empty()) << name;
    EXPECT_EQ(clears[0].args[3], 0xFF000000u);
    const auto textures = stage0();
    ASSERT_FALSE(textures.empty()) << name;
    EXPECT_NE(textures.front(), 0u) << name << ": the picture was not loaded";
    bool fan = false;
    // The arguments are the primitive type, the start vertex and the primitive count; a fan of two
    // triangles is one four-cornered quad.
    for (const auto& c : d3d8host::calls_of("DrawPrimitive")) fan |= c.args[0] == D3DPT_TRIANGLEFAN && c.args[2] == 2;
    EXPECT_TRUE(fan) << name;
  }
  // Any name that ends in neither .tga nor .xpr would be a poor guess to load, so this one must
  // stop with the fatal message.
  EXPECT_FATAL(xbox_show_quickie_image("logo.bmp"), "Bad resource filename for quickie load");
}

TEST_F(Screens, StillImageLeavesTheSetsAsAtTheStartOfARecordedFrame) {
  toollib::XprContents picture;
  picture.textures.resize(1);
  picture.textures[0].format = 0x06;
  picture.textures[0].data.assign(64, 0xFF);
  writeFile("mission.xpr", toollib::writeXpr(picture));
  openFileLayer();
  // Some of a frame recorded already: its vertices and calls are dropped.
  xbox_add_fullscreen_quad(&gEffectsBuffer, 0, 0, 0);
  const uint32_t recorded = gOtherRenderList, matrix = gMatrixBuffer;
  ASSERT_TRUE(xbprim_dynamic_VBs_locked());
  xbox_show_quickie_image("mission.xpr");
  // Showing the image swaps the sets once: if set 0 was being recorded, set 1 is now and set 0 is
  // the one drawn. The matrix copies swap with them.
  EXPECT_EQ(gOtherRenderList, recorded ^ 1);
  EXPECT_EQ(gRenderList, recorded);
  EXPECT_EQ(gMatrixBuffer, matrix ^ 1);
  EXPECT_TRUE(xbprim_dynamic_VBs_locked());  // locked again, for the set now recorded
  EXPECT_EQ(gPrimVertexBuffer, &gRenderListT1VB[gOtherRenderList & 1]);
  EXPECT_EQ(gPrimVertexBuffer->writeCount, 0u);
  EXPECT_TRUE(recordedMain().empty());
}

TEST_F(Screens, LoadingIconStepsThroughItsFramesSharedWithTheStreamingIcon) {
  loadSystemTextures();
  textSelectLanguage(0);
  d3d8host::clear_trace();
  for (int i = 0; i < 5; ++i) xbox_show_loading_progress(350, 350);
  std::vector<uint64_t> seen = stage0();
  const std::vector<uint64_t> word = {system(0, 6)};
  std::vector<uint64_t> want;
  // The counter starts at 0 and is stepped before use, so the first frame shows texture 3. The
  // four frames are textures 2 to 5, and the fourth call wraps to 2. Each icon is followed by the
  // word, texture 6.
  for (uint32_t icon : {3u, 4u, 5u, 2u, 3u}) want.insert(want.end(), {system(0, icon), system(0, 6)});
  EXPECT_EQ(seen, want);
  EXPECT_EQ(calls("Present"), 5u);
  // A streaming icon between them takes a step of the same counter.
  d3d8host::clear_trace();
  xbox_draw_streaming_icon(0, 0);
  xbox_show_loading_progress(350, 350);
  seen = stage0();
  ASSERT_EQ(seen.size(), 4u);
  // The sequence stopped at texture 3, so the streaming icon takes 4 and the loading frame 5. Each
  // of the two calls makes two bindings, which puts the second icon at index 2.
  EXPECT_EQ(seen[0], system(0, 4));
  EXPECT_EQ(seen[2], system(0, 5));
  const auto up = d3d8host::calls_of("DrawPrimitiveUP");
  ASSERT_EQ(up.size(), 2u);  // the icon and the word
  EXPECT_EQ(up[0].args[0], uint64_t(D3DPT_TRIANGLEFAN));
  EXPECT_EQ(up[0].args[1], 2u);
  // The last argument is the vertex stride in bytes.
  EXPECT_EQ(up[0].args[3], 24u);
}

TEST_F(Screens, LoadingWordByLanguage) {
  loadSystemTextures();
  struct Case {
    int32_t language;
    int pack;  // -1: no word
    uint32_t texture;
  };
  // The French pack is loaded by name; Spanish and Italian have no word.
  const Case cases[] = {{0, 0, 6}, {1, 1, 0}, {2, -1, 0}, {4, -1, 0}};
  for (const Case& k : cases) {
    textSelectLanguage(k.language);
    // The packs are loaded again after each change of language, so that the one belonging to the
    // new language is in place before the frame is drawn.
    rend_release_system_textures();
    rend_load_system_textures();
    d3d8host::clear_trace();
    xbox_show_loading_progress(0, 0);
    const auto seen = stage0();
    // The icon is bound in every language. A language without a word leaves it as the only
    // binding.
    ASSERT_EQ(seen.size(), k.pack < 0 ? 1u : 2u) << k.language;
    if (k.pack >= 0) {
      EXPECT_EQ(seen[1], system(k.pack, k.texture)) << k.language;
    }
  }
}

TEST_F(Screens, SuppressedIndicatorsDrawNothing) {
  // The textures are loaded first, so that the empty trace comes from the suppression and not from
  // missing pictures.
  loadSystemTextures();
  gLoadingIndicatorSuppressed = 1;
  d3d8host::clear_trace();
  xbox_show_loading_progress(0, 0);
  xbox_draw_streaming_icon(0, 0);
  EXPECT_EQ(calls("Present"), 0u);
  EXPECT_EQ(calls("DrawPrimitiveUP"), 0u);
  EXPECT_TRUE(stage0().empty());
  // A suppressed call doesn't step the counter either, so the animation continues where it stood.
  EXPECT_EQ(gLoadingIconCounter, 0u);
}

TEST_F(Screens, FullScreenQuadCoversTheTargetTextureWithScreenPixelCoordinates) {
  RENDER_TARGET target;
  target.textureWidth = 1024;
  target.textureHeight = 512;
  const uint32_t before = gPrimVertexBuffer->writeCount;
  // The return value is the buffer's vertex count after the quad, so two quads of four vertices
  // give before + 4 and before + 8.
  EXPECT_EQ(xbox_add_fullscreen_quad(&target, 0, 0, 0), before + 4);
  EXPECT_EQ(xbox_add_fullscreen_quad(&target, 0, 0x80112233u, 1), before + 8);
  // The cast comes before the addition, so the offset counts vertices, not bytes. Starting at
  // before skips what the buffer already held.
  const auto* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->lockPtr) + before;
  const float W = float(gScreenWidthPixels), H = float(gScreenHeightPixels);
  // Each row is x, y, u, v. The positions span the target's texture, 1024 by 512, while the
  // coordinates span the screen in pixels.
  const float want[4][4] = {{0, 0, 0, 0}, {1024, 0, W, 0}, {1024, 512, W, H}, {0, 512, 0, H}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, want[i][0]);
    EXPECT_EQ(v[i].y, want[i][1]);
    EXPECT_EQ(v[i].z, 1.0f);
    EXPECT_EQ(v[i].u, want[i][2]);
    EXPECT_EQ(v[i].v, want[i][3]);
    EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);  // colour 0 is white
    EXPECT_EQ(v[i + 4].colour, 0x80112233u);
  }
  using Nop = void (*)(RENDER_TARGET*);
  const auto main = recordedOf<static_cast<Nop>(&pcscreenfx_cmd_nop)>();
  ASSERT_EQ(main.size(), 1u);  // the second went to the sub-routine list
  EXPECT_EQ(main[0].args[0], bits(&target));
  // The last argument of 1 sent the second quad's call to the other list, whose write pointer has
  // therefore moved past its start.
  EXPECT_GT(gPrimCommandPtr - gRenderLists[gOtherRenderList & 1].sub, 0);
}

TEST_F(Screens, RotatedQuadTurnsItsEffectsCoordinates) {
  const uint32_t before = gPrimVertexBuffer->writeCount;
  // The alpha of 300 is above the range of a byte and is capped to 0xFF, which goes on top of the
  // colour 0x123456.
  xbox_add_rotated_fullscreen_quad(1.0f, 2.0f, 300, 0x123456, 3.14159265f / 2);
  const auto* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->lockPtr) + before;
  const float bw = float(gEffectsBuffer.width) * gScreenXScale, bh = float(gEffectsBuffer.height) * gScreenYScale;
  // A quarter turn: corner (x, y) samples (y, -x / 2).
  const float cx[4] = {-1, -1, 1, 1}, cy[4] = {-1, 1, 1, -1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].colour, 0xFF123456u);  // alpha capped at 255
    // Corner 0 at (-1, -1) samples u = 0 and v = 0.75 of the height, corner 2 at (1, 1) the full
    // width and 0.25 of the height. The tolerance grows with the size because the rounding error
    // of the rotation is multiplied by it.
    EXPECT_NEAR(v[i].u, (cy[i] + 1) / 2 * bw, 1e-3f * (bw + 1));
    EXPECT_NEAR(v[i].v, (-cx[i] / 2 + 1) / 2 * bh, 1e-3f * (bh + 1));
  }
  // Only the sampled coordinates turn; the quad's corners stay on the corners of the screen.
  EXPECT_EQ(v[2].x, float(gScreenWidthPixels));
  EXPECT_EQ(v[2].y, float(gScreenHeightPixels));
  const auto copies = recordedOf<&pcscreenfx_effects_to_backbuffer>();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].args[0], bits(&gEffectsBuffer));
  EXPECT_EQ(copies[0].args[1], 4u);
  // The copy names its first vertex by index, so it draws this quad even when others are already
  // in the buffer.
  EXPECT_EQ(copies[0].args[2], before);
  EXPECT_EQ(copies[0].args[3], 1u);
}

}  // namespace
