// Adapters and display modes: which modes are kept and in what order, the effects rules, the
// format lists and their walks, the present parameters and the adapter report.
#include "core/platform/vyx/pcwin.h"
#include "rend_fixture.h"
#include "support/fatal.h"

namespace {
using namespace rend_test;

// The tests here drive EnumerateAdapters() directly on adapter specs of their own, so a case can
// vary the reported modes and caps one at a time and read the resulting list and log.
class Adapters : public RendTest {
 protected:
  // Returns the head of the new list and leaves its length in gAdapterCount. The specs go in
  // before Direct3DCreate8(), and both globals are overwritten, so a test that enumerates more
  // than once calls rend_shutdown() in between.
  AdapterInfo* enumerate(const std::vector<d3d8host::AdapterSpec>& specs) {
    d3d8host::set_adapters(specs);
    gD3D = Direct3DCreate8(D3D_SDK_VERSION);
    gAdapterList = nullptr;
    gAdapterCount = EnumerateAdapters(&gAdapterList);
    return gAdapterList;
  }
  // Only the mode list is replaced; caps, formats and multisample types stay those of
  // gl_adapter(), and the expected counts below rest on them.
  static d3d8host::AdapterSpec with_modes(std::vector<D3DDISPLAYMODE> modes) {
    d3d8host::AdapterSpec s = d3d8host::gl_adapter();
    s.modes = std::move(modes);
    return s;
  }
  // Walks the list in its own order, so comparing the result checks sorting and filtering at once.
  // A 32-bit mode reads "640x480x32 D3DFMT_X8R8G8B8"; the refresh rate is left out.
  static std::vector<std::string> mode_names(AdapterInfo* a) {
    std::vector<std::string> out;
    for (DisplayModeInfo* m = a->modes; m; m = m->next)
      out.push_back(std::to_string(m->width) + "x" + std::to_string(m->height) + "x" + std::to_string(m->bitsPerPixel) +
                    " " + GetD3DFormatName(m->format));
    return out;
  }
};

// Modes merge on width, height and bits per pixel. In the first row X1R5G5B5 and R5G6B5 both count
// as 16 bits: the second report replaces the first, and the third, with its higher refresh rate,
// does not win the place back.
TEST_F(Adapters, ModesAreFilteredMergedAndSortedByTheTable) {
  struct Case {
    const char* what;
    std::vector<D3DDISPLAYMODE> reported;
    std::vector<std::string> kept;
  } cases[] = {
      {"16 colour bits beat 15",
       {{640, 480, 60, D3DFMT_X1R5G5B5}, {640, 480, 75, D3DFMT_R5G6B5}, {640, 480, 85, D3DFMT_X1R5G5B5}},
       {"640x480x16 D3DFMT_R5G6B5"}},
      {"24 and 32 bits are two modes",
       {{640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R8G8B8}},
       {"640x480x24 D3DFMT_R8G8B8", "640x480x32 D3DFMT_X8R8G8B8"}},
      {"modes outside the table are dropped",
       {{1280, 1024, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_R3G3B2}, {1024, 768, 60, D3DFMT_R5G6B5},
        {800, 600, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8}},
       {"640x480x32 D3DFMT_X8R8G8B8", "800x600x32 D3DFMT_X8R8G8B8", "1024x768x16 D3DFMT_R5G6B5"}},
      {"equal colour bits: fewer alpha bits win",
       {{640, 480, 60, D3DFMT_A8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8}},
       {"640x480x32 D3DFMT_A8R8G8B8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdapterInfo* a = enumerate({with_modes(c.reported)});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mode_names(a), c.kept);
    EXPECT_EQ(a->modeCount, c.kept.size());
    // The next row's enumerate() overwrites gD3D and gAdapterList, so this row's objects are given
    // up while the globals still point at them.
    rend_shutdown();
  }
}

TEST_F(Adapters, ShaderlessAdapterDisablesEffectsInEveryModeWithoutSkipping) {
  auto spec = with_modes({{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}});
  // Pixel shader version 1.0 counts as no shader support, whatever the texture limits are.
  spec.caps.PixelShaderVersion = d3d_ps_version(1, 0);
  AdapterInfo* a = enumerate({spec});
  EXPECT_EQ(a->pipelineKind, 1u);
  EXPECT_EQ(a->modeCount, 2u);
  for (DisplayModeInfo* m = a->modes; m; m = m->next) EXPECT_EQ(m->effectsFormat, nullptr);
  std::string text = log();
  EXPECT_NE(text.find("  Mode 640x480x32: Effects Disabled (shaders not supported)\r\n"), std::string::npos);
  EXPECT_NE(text.find("  Mode 800x600x32: Effects Disabled (shaders not supported)\r\n"), std::string::npos);
  // A mode without effects is skipped only once a mode with effects has been kept. Here neither
  // mode has them, so both stay.
  EXPECT_EQ(text.find("Skipping"), std::string::npos);
}

TEST_F(Adapters, SmallTexturesDisableEffectsAndLaterModesWithoutEffectsAreSkipped) {
  auto spec = with_modes({{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}});
  // The effects texture rounds each side up to a power of two: 640x480 needs 1024x512, while
  // 800x600 and 1024x768 need 1024x1024. A need equal to the limit still fits.
  spec.caps.MaxTextureWidth = spec.caps.MaxTextureHeight = 1024;
  AdapterInfo* a = enumerate({spec});
  // Every mode fits in 1024x1024 and keeps its effects format.
  EXPECT_EQ(mode_names(a).size(), 3u);
  for (DisplayModeInfo* m = a->modes; m; m = m->next) EXPECT_NE(m->effectsFormat, nullptr);
  rend_shutdown();
  // The log is restarted between enumerations so that the searches below match only lines of the
  // run they follow.
  d3d_log_restart();
  // With 512 the first mode loses its effects; the adapter then has none, so nothing is skipped
  // until a mode with effects appears: 640x480 stays without effects.
  spec.caps.MaxTextureWidth = spec.caps.MaxTextureHeight = 512;
  // A single mode isolates the case: 1024x512 against 512x512 fails on the width alone, and the
  // mode is still kept.
  spec.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}};
  a = enumerate({spec});
  EXPECT_NE(log().find("  Mode 640x480x32: Effects Disabled (1024x512 > 512x512)\r\n"), std::string::npos);
  EXPECT_EQ(a->modes->effectsFormat, nullptr);
  rend_shutdown();
  d3d_log_restart();
  // A mode with effects first; a later one without them is skipped.
  spec.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_R5G6B5}};
  spec.caps.MaxTextureWidth = 1024;
  spec.caps.MaxTextureHeight = 512;  // 640x480 fits (1024x512), 1024x768 (1024x1024) does not
  a = enumerate({spec});
  EXPECT_NE(log().find("  --- Skipping This Mode ---\r\n"), std::string::npos);
  EXPECT_EQ(mode_names(a), std::vector<std::string>{"640x480x32 D3DFMT_X8R8G8B8"});
  // The adapter's flag survives the skipped mode, since 640x480 kept its effects format.
  EXPECT_TRUE(a->effectsSupported);
}

TEST_F(Adapters, FormatListsHoldWhatTheModeAcceptsAndWalkWithWrap) {
  AdapterInfo* a = enumerate({with_modes({{640, 480, 60, D3DFMT_X8R8G8B8}})});
  DisplayModeInfo* m = a->modes;
  ASSERT_NE(m, nullptr);
  // Depth formats keep the table's order; texture formats run in reverse.
  std::vector<D3DFORMAT> depth;
  // Without wrap the walk ends in null after the last entry; with wrap set this loop would never
  // finish.
  for (FormatInfo* f = m->GetFirstDepthFormat(); f; f = m->GetNextDepthFormat(f, false)) depth.push_back(f->format);
  EXPECT_EQ(depth, (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32}));
  EXPECT_EQ(m->texFormats->format, D3DFMT_DXT5);
  EXPECT_EQ(m->GetLastTexFormat()->format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(m->GetBestDepthFormat()->format, D3DFMT_D24S8);  // the last with stencil
  // D32 ends the depth list but is not a depth texture format here, so the last depth texture is
  // D24S8 and the count is 3 out of 4 depth formats.
  EXPECT_EQ(m->GetLastDepthTexture()->format, D3DFMT_D24S8);
  EXPECT_EQ(m->GetDepthTextureCount(), 3u);
  EXPECT_EQ(m->GetTexRenderCount(), 3u);
  EXPECT_EQ(m->effectsFormat->format, D3DFMT_A8R8G8B8);  // renderable, more than one alpha bit
  EXPECT_TRUE(m->SupportsDepthTextures());
  FormatInfo* last = m->GetLastDepthFormat();
  EXPECT_EQ(m->GetNextDepthFormat(last, false), nullptr);
  EXPECT_EQ(m->GetNextDepthFormat(last, true), m->GetFirstDepthFormat());
  EXPECT_EQ(m->GetPrevDepthFormat(m->GetFirstDepthFormat(), true), last);
  // D24S8 is the one format in this list with stencil bits, so a wrapping walk has nowhere else to
  // stop.
  FormatInfo* onlyStencil = m->GetLastStencilFormat();
  EXPECT_EQ(m->GetNextStencilFormat(onlyStencil, true), onlyStencil);  // back to itself
  // Multisample list: NONE only on this adapter.
  EXPECT_EQ(m->multiSamples->type, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(m->GetPrevMultiSampleType(m->multiSamples, true), m->multiSamples);
  // One mode: the next with wrap is itself.
  EXPECT_EQ(m->GetNextMode(true), m);
  EXPECT_EQ(m->GetNextMode(false), nullptr);
  EXPECT_EQ(a->FindDisplayMode(640, 480, 32), m);
  // The bit depth is part of the lookup: 640x480 exists, but only with 32 bits.
  EXPECT_EQ(a->FindDisplayMode(640, 480, 16), nullptr);
  EXPECT_FATAL(m->GetNextDepthTexture(nullptr, true), "GetNextDepthTexture(): cur must not be NULL!");
  // This record was never linked into the mode's list. A walk must stop with a fatal error on such
  // a pointer, as it does on null, instead of following its links.
  FormatInfo stranger;
  EXPECT_FATAL(m->GetPrevTexFormat(&stranger, false), "GetPrevTexFormat(): cur is not in the list!");
}

TEST_F(Adapters, ReportAndPresentParameters) {
  auto spec = with_modes({{640, 480, 60, D3DFMT_X8R8G8B8}});
  // The description holds a printf specifier on purpose: the report must print it literally and
  // never use it as a format string.
  spec.description = "Test %s adapter";
  spec.multiSampleTypes = {2, 4};
  // Two equal adapters must each get a full report, hence the count of 2 for the block below.
  AdapterInfo* a = enumerate({spec, spec});
  EXPECT_EQ(gAdapterCount, 2u);
  std::string text = log();
  EXPECT_NE(text.find("\r\n----------------------------------\r\nFound 2 Adapters.\r\n\r\n"), std::string::npos);
  EXPECT_EQ(count_of(text, "Adapter: Test %s adapter\r\nFound 1 display modes:\r\n  640 x 480 x 32 ( D3DFMT_X8R8G8B8 )\r\n"
                           "    [ 12 Texture Formats ]\r\n      D3DFMT_DXT5\r\n"),
            2u);
  EXPECT_NE(text.find("    [ 3 Depth Texture Formats ]\r\n      D3DFMT_D16\r\n      D3DFMT_D24X8\r\n      D3DFMT_D24S8\r\n"
                      "    [ 3 Renderable Texture Formats ]\r\n"),
            std::string::npos);
  DisplayModeInfo* m = a->modes;
  std::vector<uint32_t> ms;
  for (MultiSampleInfo* s = m->multiSamples; s; s = s->next) ms.push_back(s->type);
  // D3DMULTISAMPLE_NONE (0) heads the list although the spec names only 2 and 4.
  EXPECT_EQ(ms, (std::vector<uint32_t>{0, 2, 4}));
  a->SetFullScreenMode(m);
  EXPECT_EQ(a->presentParams.BackBufferWidth, 640u);
  EXPECT_EQ(a->presentParams.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(a->presentParams.SwapEffect, D3DSWAPEFFECT_COPY_VSYNC);
  EXPECT_NE(log().find("  Setting FullScreen Mode: 640x480xD3DFMT_X8R8G8B8xD3DFMT_D24S8\r\n"), std::string::npos);
  // Each side is clamped on its own: 5000 drops to the desktop's 1024, while 600 fits and is kept.
  a->SetWindowedMode(5000, 600);  // wider than the desktop: clamped
  EXPECT_EQ(a->presentParams.BackBufferWidth, 1024u);
  EXPECT_EQ(a->presentParams.BackBufferHeight, 600u);
  EXPECT_TRUE(a->presentParams.Windowed);
  EXPECT_EQ(a->currentMode, a->desktopModeInfo);
  EXPECT_NE(log().find("  Setting Windowed Mode: 1024x600xD3DFMT_X8R8G8B8\r\n"), std::string::npos);
  // The game window takes the windowed size.
  ASSERT_NE(pc_create_window(nullptr), nullptr);
  a->SetWindowedMode(800, 500);
  int w = 0, h = 0;
  ASSERT_TRUE(host_window_size(gMainWindow, &w, &h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 500);
  DestroyWindow(gMainWindow);
  // The class goes after its window, because Windows refuses to unregister a class that still has
  // one open.
  UnregisterClass(kPcWindowClassName, nullptr);
  // The present parameters still describe the 800x500 window, so full screen is set again before
  // the device is made from them.
  a->SetFullScreenMode(m);
  ASSERT_NE(a->CreateD3DDevice(), nullptr);
  EXPECT_NE(log().find("  Created HAL Device.  Texture Mem = 256MB\r\n"), std::string::npos);
  auto created = d3d8host::calls_of("CreateDevice");
  // Exactly one call means the first set of behaviour flags was accepted, with no second attempt.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].args[2], uint64_t(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE));
  // Direct3D 8 refuses a reset while default pool resources are held; none has been made on this
  // device.
  EXPECT_TRUE(a->ResetD3DDevice());
}

}  // namespace
