// Device loss and reset through the scripted device, the end after nine failed resets, the
// captures and the render-state dump.
#include "rend_fixture.h"
#include "pc/pcscreenfx.h"
#include "support/fatal.h"
#include "pc/pcneeds.h"
#include "render/appresource.h"

namespace {
using namespace rend_test;
using Loss = RendTest;

struct Ended {
  int code;
};
void throw_exit(int code) { throw Ended{code}; }

TEST_F(Loss, LostDeviceReleasesOnceResetsAndRecreates) {
  start();
  SHADOW_BUFFER unused;
  (void)unused;
  d3d8host::script_device_loss(3, 0);
  pending::clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rend_check_device(), 0);  // lost: one release only
  EXPECT_EQ(gRenderListT1VB[0].buffer, nullptr);  // the render lists' dynamic buffers go with the device
  EXPECT_EQ(gRenderListT2VB[1].buffer, nullptr);
  EXPECT_EQ(gShadowBuffer.target.depthTexture, nullptr);  // the shadow buffer goes with the device
  EXPECT_EQ(gEffectsBuffer.colourTexture, nullptr);  // the effects buffers go with the device
  EXPECT_EQ(gEffectsBuffer2.colourTexture, nullptr);
  EXPECT_EQ(gDeviceReady, 0u);
  EXPECT_EQ(gMainTarget.colourSurface, nullptr);
  EXPECT_EQ(gFailedResetCount, 0);
  gGamma = 0.9;
  EXPECT_EQ(rend_check_device(), 1);  // not reset: the device resets and everything returns
  EXPECT_EQ(gDeviceReady, 1u);
  EXPECT_EQ(gSkipRender, 1);
  EXPECT_EQ(gColourConstantsDirty, 1);
  EXPECT_EQ(gGamma, -1.0);  // the next ramp keeps the gamma in use
  rend_update_gamma_ramp();
  EXPECT_EQ(gGamma, 0.8);
  EXPECT_NE(gMainTarget.colourSurface, nullptr);
  EXPECT_EQ(gCurrentColourSurface, gMainTarget.colourSurface);
  EXPECT_NE(gRenderListT1VB[0].buffer, nullptr);
  EXPECT_NE(gRenderListT2VB[1].buffer, nullptr);
  EXPECT_NE(gShadowBuffer.target.depthTexture, nullptr);  // and is made again
  EXPECT_NE(gEffectsBuffer.colourTexture, nullptr);  // the effects buffers are made again
  EXPECT_NE(gEffectsBuffer2.colourTexture, nullptr);
  EXPECT_EQ(d3d8host::calls_of("Reset").size(), 1u);
  EXPECT_EQ(rend_check_device(), 1);  // the device is fine again
}

TEST_F(Loss, EightFailedResetsThenOneThatWorks) {
  start();
  d3d8host::script_device_loss(0, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rend_check_device(), 0) << i;
  EXPECT_EQ(gFailedResetCount, 8);
  EXPECT_EQ(rend_check_device(), 1);
  EXPECT_EQ(gDeviceReady, 1u);
}

TEST_F(Loss, NinthFailedResetShutsDownAndEndsWithAFailureCode) {
  start();
  rend_set_exit_hook(throw_exit);
  d3d8host::script_device_loss(0, 100);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(rend_check_device(), 0);
  try {
    rend_check_device();
    FAIL() << "the program went on";
  } catch (const Ended& e) {
    EXPECT_EQ(e.code, kResetGiveUpExitCode);
    EXPECT_NE(e.code, 0);
  }
  EXPECT_EQ(gD3D, nullptr);
  std::string text = log();
  EXPECT_NE(text.find("Graphic System Shutdown Complete.\r\n"), std::string::npos);
  EXPECT_NE(text.find("DirectX Sucks The Big One!"), std::string::npos);  // the message box is logged too
}

TEST_F(Loss, CapturesAreNumberedPerPrefixObject) {
  start();
  rend_clear_viewport(1, 0x80FF0000);
  static const char prefix[] = "cap_";
  rend_save_texture(&gMainTarget, prefix);
  rend_save_texture(&gMainTarget, prefix);
  EXPECT_FALSE(read_file("cap_000.bmp").empty());
  EXPECT_FALSE(read_file("cap_001.bmp").empty());
  static char names[17][8];
  for (int i = 0; i < 15; ++i) {
    std::snprintf(names[i], sizeof names[i], "p%02i_", i);
    rend_save_texture(&gMainTarget, names[i]);
  }
  EXPECT_FALSE(read_file("p14_000.bmp").empty());
  std::snprintf(names[16], sizeof names[16], "x_");
  EXPECT_FATAL(rend_save_texture(&gMainTarget, names[16]), "Too many prefixes used in rend_save_texture()!");
  // The alpha capture of an effects target: a pixel of alpha 128 becomes four bytes of 128.
  RENDER_TARGET fx;
  ASSERT_TRUE(rend_create_render_target(&fx, 2, 64, 32));
  rend_set_render_targets(fx.colourSurface, fx.depthSurface, fx.clearFlags);
  rend_clear_viewport(1, 0x80FF0000);
  static const char alpha[] = "alpha_";
  rend_save_alpha_buffer(&fx, alpha);
  std::string bmp = read_file("alpha_000.bmp");
  ASSERT_EQ(bmp.size(), 54u + 64u * 32u * 4u);  // the asked-for size, not the texture's
  EXPECT_EQ(bmp.substr(54, 4), std::string(4, char(0x80)));
  rend_restore_render_targets();
  rend_release_render_target(&fx);
}

TEST_F(Loss, StateDumpListsEveryStateThenTheRamp) {
  start();
  rend_set_color_write_enable_flags(9);
  rend_set_final_blend(1);
  rend_dump_render_states();
  std::string text = read_file("rend_state_dump.txt");
  EXPECT_EQ(text.rfind("D3DRS_ZENABLE = TRUE\r\nD3DRS_FILLMODE = SOLID\r\nD3DRS_SHADEMODE = GOURAUD\r\n"
                       "D3DRS_LINEPATTERN = 0000, 0\r\n",
                       0),
            0u);
  for (const char* line : {"D3DRS_SRCBLEND = ONE\r\n", "D3DRS_CULLMODE = CLOCKWISE\r\n", "D3DRS_ALPHAREF = 0x70\r\n",
                           "D3DRS_FOGCOLOR = 00000000\r\n", "D3DRS_FOGSTART = 5.000000\r\n", "D3DRS_WRAP0 = NONE\r\n",
                           "D3DRS_COLORWRITEENABLE = ALPHA RED \r\n", "D3DRS_VERTEXBLEND = DISABLE\r\n",
                           "D3DRS_POSITIONORDER = CUBIC\r\nD3DRS_NORMALORDER = LINEAR\r\n\r\n--- Gamma Ramp Dump ---\r\n",
                           "Gamma[128] = (37640, 37640, 37640)\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(count_of(text, "D3DRS_"), 76u);
  EXPECT_EQ(count_of(text, "Gamma["), 256u);
}

}  // namespace
