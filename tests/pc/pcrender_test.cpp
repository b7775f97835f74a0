// Start-up with its fallbacks and the settings it rewrites, the frame brackets, clears, the
// gamma ramp, and (on the GL device) a cleared frame read back and saved as a screenshot.
#include <cmath>

#include "core/platform/vyx/pcwin.h"
#include "pc/pcshaders.h"
#include "rend_fixture.h"
#include "imagewriter.h"

namespace {
using namespace rend_test;
using Startup = RendTest;

// The log is read into a string, so the copy taken here can't show what happens later. That is why
// the test reads the log again after rend_shutdown to look for the shutdown lines.
TEST_F(Startup, GoodSettingsStartTheDeviceAndLogTheRun) {
  start();
  std::string text = log();
  EXPECT_NE(text.find("----------------------------------------\r\n\r\nInitializing DirectX Graphics...\r\n"), std::string::npos);
  EXPECT_NE(text.find("  Loaded Settings: Adapter[0]: 640x480x32\r\n"), std::string::npos);
  EXPECT_NE(text.find("  Setting FullScreen Mode: 640x480xD3DFMT_X8R8G8B8xD3DFMT_D24S8\r\n"), std::string::npos);
  // Direct3D's clear flags are target 1, depth 2 and stencil 4, so 7 asks for all three. A depth
  // format without stencil bits gives 3, as the D16 case further down shows.
  EXPECT_EQ(gClearMask, 7u);  // D24S8: depth and stencil
  EXPECT_NE(settings_text().find("[Render]\r\nAdapter=0\r\nScreenWidth=640\r\nScreenHeight=480\r\nScreenDepth=32\r\n"),
            std::string::npos);
  EXPECT_EQ(gPipelineKind, 2);  // vertex shaders 1.1 and pixel shaders 1.1
  EXPECT_FLOAT_EQ(gFovScale, 1.2f);
  EXPECT_EQ(gDeviceReady, 1u);
  EXPECT_TRUE(gInScene);
  EXPECT_NE(gPlotTriVB, nullptr);
  ASSERT_NE(gMainTarget.colourSurface, nullptr);
  EXPECT_EQ(gCurrentColourSurface, gMainTarget.colourSurface);
  // The plot triangle's three vertices.
  BYTE* data = nullptr;
  ASSERT_EQ(gPlotTriVB->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  // Three vertices of six floats make 18 floats, or 72 bytes. Vertex n starts at index 6n, so
  // v[11] is the last float of the second vertex and v[13] the second float of the third.
  float v[18];
  std::memcpy(v, data, 72);
  gPlotTriVB->Unlock();
  EXPECT_FLOAT_EQ(v[6], 1.0f);   // second vertex x
  EXPECT_FLOAT_EQ(v[11], 1.0f);  // second vertex v
  EXPECT_FLOAT_EQ(v[13], 1.0f);  // third vertex y
  rend_shutdown();
  text = log();
  EXPECT_NE(text.find("Shutting down graphics system...\r\n"), std::string::npos);
  EXPECT_NE(text.find("Graphic System Shutdown Complete.\r\n"), std::string::npos);
  // Shutdown has to null these globals as well as release what they point to; the failure test
  // below uses gD3D to decide whether there is anything to shut down.
  EXPECT_EQ(gD3D, nullptr);
  EXPECT_EQ(gAdapterList, nullptr);
}

// The start-up makes the default materials and hands the light-shadow image to the light-shadow
// material's stage.
TEST_F(Startup, LightShadowTextureGoesIntoItsDefaultMaterial) {
  // The image has to be on disk before start() because the texture is loaded during start-up. The
  // stream is a temporary, so it is flushed and closed at the end of its own statement.
  std::vector<uint8_t> tga = toollib::tgaImage(2, 2, {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u}, true);
  std::ofstream("lshadow.tga", std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
  start();
  ASSERT_NE(gLShadowTexture, nullptr);
  EXPECT_STREQ(gDefaultLShadowMaterial.name, "Default LShadow Primitive");
  ASSERT_EQ(gDefaultLShadowMaterial.stageCount, 1);
  EXPECT_EQ(gDefaultLShadowMaterial.stages[0].texture, static_cast<void*>(gLShadowTexture));
  EXPECT_EQ(gDefaultLShadowMaterial.blend, 3u);
  EXPECT_EQ(gTextureDisplayMaterial.stages[0].texture, nullptr);
}

TEST_F(Startup, BadSettingsFallBackAndAreWrittenBack) {
  settings("[Render]\r\nAdapter=3\r\nScreenWidth=1280\r\nScreenHeight=1024\r\nScreenDepth=32\r\n");
  start();
  std::string text = log();
  // The three lines are matched as one string, which also fixes their order: the settings as read,
  // then the adapter check, then the mode check, with nothing logged between them.
  EXPECT_NE(text.find("  Loaded Settings: Adapter[3]: 1280x1024x32\r\n"
                      "  Invalid adapter ID in settings file, using default adapter.\r\n"
                      "  Invalid display mode given in settings file.\r\n"),
            std::string::npos);
  EXPECT_EQ(gAdapterSetting, 0);
  EXPECT_EQ(gScreenWidthSetting, 640);
  EXPECT_EQ(gScreenHeightSetting, 480);
  EXPECT_NE(settings_text().find("[Render]\r\nAdapter=0\r\nScreenWidth=640\r\nScreenHeight=480\r\nScreenDepth=32\r\n"),
            std::string::npos);
  EXPECT_EQ(gScreenWidthPixels, 640u);
  EXPECT_EQ(gCurrentAdapter, gAdapterList);
}

TEST_F(Startup, EachFailureHasItsCodeAndLine) {
  struct Case {
    const char* what;
    void (*arrange)();
    int32_t code;
    const char* line;
  } cases[] = {
      {"no Direct3D", [] { d3d8host::fail_create(true); }, 1, "  Direct3DCreate8() fails!  Try rebooting your machine.\r\n"},
      {"no adapter", [] { d3d8host::set_adapters({}); }, 2, "  No 3D hardware found!\r\n"},
      {"no usable mode",
       [] {
         // The adapter offers 800x600 alone, so neither the 1024x768 asked for nor the default
         // mode can be found, and start-up gives up with code 3.
         auto s = d3d8host::gl_adapter();
         s.modes = {{800, 600, 60, D3DFMT_X8R8G8B8}};
         d3d8host::set_adapters({s});
         settings("[Render]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n");
       },
       3, "  Default mode not supported!  Aborting game.\r\n"},
      {"no device", [] { d3d8host::fail_call("CreateDevice", D3DERR_NOTAVAILABLE); }, 4,
       "D3DERR_NOTAVAILABLE: This device does not support the queried technique.\r\n  Error creating D3D device for adapter 0!\r\n  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Faults, adapters and settings go back to normal before arrange() runs. Otherwise the empty
    // adapter list of the second case, for example, would still be in force in the third and hide
    // its error.
    d3d8host::clear_faults();
    d3d8host::set_adapters({d3d8host::gl_adapter()});
    settings("");
    d3d_log_restart();
    c.arrange();
    EXPECT_EQ(rend_init(), c.code);
    EXPECT_NE(log().find(c.line), std::string::npos);
    // A start-up that fails late can leave gD3D set, and that has to be shut down before the next
    // case calls rend_init. When creating Direct3D itself failed, the guard skips the shutdown.
    if (gD3D) rend_shutdown();
  }
}

TEST_F(Startup, AspectCorrectionIsOneOnEveryTableModeAndClearMaskFollowsTheDepthFormat) {
  for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}}) {
    rend_set_screen_size(w, h, 32);
    EXPECT_EQ(gAspectCorrection, 1.0f) << w;
    EXPECT_EQ(gScreenViewport.Width, w);
  }
  // A 4:3 mode gives exactly 1. For 1280x720 the factor is (4/3) / (1280/720) = 0.75.
  rend_set_screen_size(1280, 720, 32);
  EXPECT_FLOAT_EQ(gAspectCorrection, 0.75f);
  auto s = d3d8host::gl_adapter();
  s.depthFormats = {D3DFMT_D16};
  s.depthTextureFormats = {};
  d3d8host::set_adapters({s});
  start();
  EXPECT_EQ(gClearMask, 3u);
  d3d8host::clear_trace();
  // The requested flags are masked with gClearMask. Here 4 & 3 is 0, so no Clear is sent at all,
  // while the next call's 7 & 3 leaves 3, which arrives as the flags argument.
  rend_clear_viewport(4, 0xFF000000);  // stencil only: this depth format has none
  EXPECT_TRUE(d3d8host::calls_of("Clear").empty());
  rend_clear_viewport(7, 0xFF123456);
  auto clears = d3d8host::calls_of("Clear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].args[2], 3u);
  EXPECT_EQ(clears[0].args[3], 0xFF123456u);
}

TEST_F(Startup, FrameBracketsBeginOnceAndPresentOnlyWhenEnabled) {
  start();  // leaves a scene open
  d3d8host::clear_trace();
  rend_begin_scene();
  rend_begin_scene();
  EXPECT_TRUE(d3d8host::calls_of("BeginScene").empty());
  rend_end_scene();  // nothing recorded: no present, no count
  EXPECT_TRUE(d3d8host::calls_of("Present").empty());
  EXPECT_EQ(gPresentCount, 0u);
  rend_mark_frame_recorded();
  rend_end_scene();
  // The trace has run since the top of the test, so this counts both rend_end_scene calls:
  // together they closed the scene once.
  EXPECT_EQ(d3d8host::calls_of("EndScene").size(), 1u);
  EXPECT_EQ(d3d8host::calls_of("Present").size(), 1u);
  EXPECT_EQ(gPresentCount, 1u);
  EXPECT_FALSE(gInScene);
  rend_begin_scene();
  rend_begin_scene();
  EXPECT_EQ(d3d8host::calls_of("BeginScene").size(), 1u);
  // A failing present is logged and the frame still counts.
  d3d8host::fail_call("Present", E_FAIL);
  // This frame makes no rend_mark_frame_recorded call of its own and is still presented and
  // counted.
  rend_end_scene();
  EXPECT_EQ(gPresentCount, 2u);
  EXPECT_NE(log().find("E_FAIL: An undetermined error occurred inside the Direct3D subsystem.\r\n  Present() fails!\r\n"),
            std::string::npos);
}

TEST_F(Startup, GammaRampFollowsItsInputs) {
  start();
  D3DGAMMARAMP ramp;
  dev()->GetGammaRamp(&ramp);
  // Entry i starts from i / 256, so entry 128 is 0.5 raised to the exponent, scaled by 65536 and
  // truncated. Entry 255 therefore stays below 65535 as well.
  EXPECT_EQ(ramp.red[128], 37640);  // (0.5 ^ 0.8) * 65536
  EXPECT_EQ(ramp.green[0], 0);
  EXPECT_EQ(ramp.blue[255], WORD(std::pow(255.0 / 256.0, 0.8) * 65536.0));
  auto sets = [] { return d3d8host::calls_of("SetGammaRamp").size(); };
  size_t before = sets();
  rend_update_gamma_ramp();  // nothing changed
  EXPECT_EQ(sets(), before);
  gGamma = 1.0;
  rend_update_gamma_ramp();
  EXPECT_EQ(sets(), before + 1);
  dev()->GetGammaRamp(&ramp);
  // The exponent is gamma x 0.7407... x power. As a float 1.35 is slightly too large, so the
  // product lands just above 1 and truncation gives 32767, not 32768. The expected value repeats
  // the same double arithmetic to get the same rounding.
  EXPECT_EQ(ramp.red[128], WORD(std::pow(0.5, 1.0 * 0.7407407407407407 * double(1.35f)) * 65536.0));
  // A negative gamma means "no new value": the one in use is put back into gGamma, and the ramp is
  // rebuilt because the power changed.
  gGamma = -1.0;  // keep the gamma in use, rebuild with it
  gGammaPower = 1.0f;
  rend_update_gamma_ramp();
  EXPECT_EQ(gGamma, 1.0);
  EXPECT_EQ(sets(), before + 2);
  dev()->GetGammaRamp(&ramp);
  EXPECT_EQ(ramp.red[128], WORD(std::pow(0.5, 0.7407407407407407) * 65536.0));
  // Entry 200 comes to about 0.83 before scaling, so doubling it passes the top. Without the limit
  // the 16-bit entry would wrap round to a darker value.
  gGammaScale = 2.0f;  // values past the top are held at 65535
  rend_update_gamma_ramp();
  dev()->GetGammaRamp(&ramp);
  EXPECT_EQ(ramp.red[200], 65535);
}

TEST_F(Startup, GlFrameClearsToTheAskedColourAndTheScreenshotShowsIt) {
  // The device kind is chosen before start(), since that is where the device is created.
  d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
  start();
  ASSERT_NE(dev(), nullptr);
  rend_begin_scene();
  rend_clear_viewport(7, 0xFF3366CC);
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(dev()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(back->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  uint32_t corner, middle;
  std::memcpy(&corner, lr.pBits, 4);
  // Row 240, column 320 at four bytes a pixel is the centre of the 640x480 frame. Rows are stepped
  // by Pitch because a locked surface may pad them.
  std::memcpy(&middle, static_cast<uint8_t*>(lr.pBits) + 240 * lr.Pitch + 320 * 4, 4);
  back->UnlockRect();
  // GetBackBuffer adds a reference, which has to be given back here.
  back->Release();
  EXPECT_EQ(corner, 0xFF3366CCu);
  EXPECT_EQ(middle, 0xFF3366CCu);
  rend_mark_frame_recorded();
  rend_end_scene();
  rend_save_front_buffer("Screen001.bmp");
  std::string bmp = read_file("Screen001.bmp");
  // A BMP has 14 + 40 = 54 bytes of headers. Four-byte pixels need no row padding, so the file is
  // 54 + 1228800 bytes.
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 4u);
  EXPECT_EQ(uint8_t(bmp[54]), 0xCC);  // blue, green, red, alpha of the bottom-left pixel
  EXPECT_EQ(uint8_t(bmp[55]), 0x66);
  EXPECT_EQ(uint8_t(bmp[56]), 0x33);
  EXPECT_EQ(uint8_t(bmp[57]), 0xFF);
  EXPECT_EQ(uint8_t(bmp[bmp.size() - 2]), 0x33);  // top-right red
}

TEST_F(Startup, GlDeviceDrawsIntoTheGameWindow) {
  d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
  ASSERT_NE(pc_create_window(nullptr), nullptr);
  start();
  ASSERT_NE(host_sdl_window(gMainWindow), nullptr);
  EXPECT_EQ(d3d8host::gl_device_window(), host_sdl_window(gMainWindow));
  rend_shutdown();
  EXPECT_EQ(d3d8host::gl_device_window(), nullptr);
  // The window goes after the renderer has let go of it, and the global is cleared so that a later
  // test doesn't pick up a dead handle.
  DestroyWindow(gMainWindow);
  gMainWindow = nullptr;
}

}  // namespace
