// The pipeline installer's sets and the device binding of the renderer's start-up and shutdown.
#include <map>

#include "pc/pcpipes.h"
#include "pc/pcshaders.h"
#include "pc/pcshadertables.h"
#include "pc/tnlrend.h"
#include "rend_fixture.h"

namespace {
using namespace rend_test;

template <typename F>
REND_PIPELINE_FN fn(F f) {
  return reinterpret_cast<REND_PIPELINE_FN>(f);
}

TEST(PipelineSets, EachKindNamesItsOwnFunctions) {
  const REND_PIPELINE_SET* ffp = rend_pipeline_set(1);
  const REND_PIPELINE_SET* vs = rend_pipeline_set(2);
  ASSERT_NE(ffp, nullptr);
  ASSERT_NE(vs, nullptr);
  const REND_PIPELINE_FN ffpSlots[12] = {fn(tnlrend_create),
                                        nullptr,
                                        fn(tnlrend_set_default_states),
                                        fn(tnlrend_set_pixel_shader),
                                        fn(tnlrend_set_shader),
                                        fn(tnlrend_set_world),
                                        fn(tnlrend_set_view),
                                        fn(tnlrend_set_proj),
                                        fn(tnlrend_set_world_view_proj),
                                        fn(tnlrend_set_view_proj),
                                        nullptr,
                                        fn(tnlrend_set_lights)};
  const REND_PIPELINE_FN vsSlots[12] = {fn(vsrend_create),
                                       fn(vsrend_release),
                                       nullptr,
                                       fn(vsrend_set_pixel_shader),
                                       fn(vsrend_set_shader),
                                       fn(vsrend_set_world),
                                       nullptr,
                                       nullptr,
                                       fn(vsrend_set_world_view_proj),
                                       fn(vsrend_set_view_proj),
                                       fn(vsrend_set_bone_matrix),
                                       fn(vsrend_set_lights)};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(ffp->slots[i], ffpSlots[i]) << "fixed-function slot " << i;
    EXPECT_EQ(vs->slots[i], vsSlots[i]) << "shader slot " << i;
  }
}

TEST(PipelineSets, InstallingAKindStoresItsPreDrawRoutines) {
  struct Case {
    int32_t kind;
    PreDrawFn expected[4];
  } const cases[] = {
      {1, {shaders_skin_1bone_pos, shaders_skin_1bone_pos, shaders_skin_1bone, shaders_skin_1bone}},
      {2, {shaders_skin_1bone_pos32, shaders_skin_1bone_pos32, shaders_skin_1bone_pos40, shaders_skin_1bone_pos40}},
  };
  for (const Case& c : cases) {
    rend_install_pipeline_kind(c.kind);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(gShaderTypes[124 + i].preDraw, c.expected[i]) << c.kind << " " << i;
  }
  // The kinds differ: installing the fixed-function set after the shader one changes them back.
  rend_install_pipeline_kind(1);
  EXPECT_EQ(gShaderTypes[127].preDraw, shaders_skin_1bone);
  rend_install_pipeline_kind(2);  // the shader pipeline's entries are the table's own
  EXPECT_EQ(gShaderTypes[127].preDraw, shaders_skin_1bone_pos40);
}

// Records the vertex-shader constants the light slot loads.
class ConstantDevice : public ShaderDevice {
 public:
  std::map<uint32_t, std::vector<float>> vsConst;
  int32_t createVertexShader(VsDecl, const uint32_t*, size_t, uint32_t*) override { return -1; }
  int32_t createPixelShader(const uint32_t*, size_t, uint32_t*) override { return -1; }
  int32_t deleteVertexShader(uint32_t) override { return 0; }
  int32_t deletePixelShader(uint32_t) override { return 0; }
  int32_t setVertexShader(uint32_t) override { return 0; }
  int32_t setPixelShader(uint32_t) override { return 0; }
  int32_t setVertexShaderConstant(uint32_t reg, const float* d, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i) vsConst[reg + i].assign(d + 4 * i, d + 4 * i + 4);
    return 0;
  }
  int32_t setPixelShaderConstant(uint32_t, const float*, uint32_t) override { return 0; }
};

class ShaderLights : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gShaderDevice;
    gShaderDevice = &dev_;
    gMaterialColour = material_;
    gLightColourOverride = nullptr;
    gDirLightDirections = directions_;
    gDirLightColours = colours_;
    for (float& s : gLightColourScale) s = 2.0f / 255.0f;
  }
  void TearDown() override {
    gShaderDevice = saved_;
    gDirLightCount = 0;
    gDirLightDirections = gDirLightColours = nullptr;
  }
  using Regs = std::vector<float>;
  ConstantDevice dev_;
  ShaderDevice* saved_ = nullptr;
  float material_[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  // x of lights 0-3, then y, then z
  float directions_[12] = {1, 2, 3, 4, 10, 20, 30, 40, 100, 200, 300, 400};
  float colours_[16] = {600, 255, 0, 255, 127.5f, 127.5f, 127.5f, 255, 0, 0, 255, 255, 1, 1, 1, 1};
};

TEST_F(ShaderLights, PairsPerLightWithAZeroPairClosingAnOddCount) {
  struct Case {
    int32_t count;
    std::vector<uint32_t> written;  // the registers the slot loads
  } const cases[] = {
      {0, {10}},
      {1, {10, 11, 12, 13, 14, 19}},
      {2, {10, 11, 12, 13, 14, 19}},
      {3, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {4, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
  };
  for (const Case& c : cases) {
    dev_.vsConst.clear();
    gDirLightCount = c.count;
    vsrend_set_lights(0, 0);
    std::vector<uint32_t> got;
    for (const auto& [reg, v] : dev_.vsConst) got.push_back(reg);
    EXPECT_EQ(got, c.written) << c.count << " lights";
    EXPECT_EQ(dev_.vsConst[10], (Regs{0.25f, 0.5f, 0.75f, 1.0f}));
  }
  gDirLightCount = 1;
  dev_.vsConst.clear();
  vsrend_set_lights(0, 0);
  EXPECT_EQ(dev_.vsConst[11], (Regs{1, 10, 100, 1}));
  EXPECT_EQ(dev_.vsConst[12], (Regs{4.0f, 2.0f, 0.0f, 1.0f}));  // 600 x 2/255 is clamped to 4
  EXPECT_EQ(dev_.vsConst[13], (Regs{0, 0, 0, 0}));
  EXPECT_EQ(dev_.vsConst[14], (Regs{0, 0, 0, 0}));
  EXPECT_EQ(dev_.vsConst[19], (Regs{1, 1, 1, 1}));
  gDirLightCount = 2;
  vsrend_set_lights(0, 0);
  EXPECT_EQ(dev_.vsConst[13], (Regs{2, 20, 200, 1}));
  EXPECT_EQ(dev_.vsConst[14], (Regs{1.0f, 1.0f, 1.0f, 1.0f}));
}

// A scene starts with the default colour and clearing the colour gives it back, so the light
// set-up never reads through a null colour.
TEST_F(ShaderLights, NoObjectColourLoadsTheDefaultColour) {
  gDirLightCount = 0;
  rend_set_material_colour(nullptr);
  ASSERT_EQ(gMaterialColour, gDefaultMaterialColour);
  vsrend_set_lights(0, 0);
  EXPECT_EQ(dev_.vsConst[10], (Regs{1, 1, 1, 1}));
}

TEST_F(ShaderLights, TheOverrideIsLoadedOnlyWhenItsFlagIsSet) {
  gDirLightCount = 0;
  vsrend_set_lights(0, 0);
  EXPECT_EQ(dev_.vsConst.count(37), 0u);
  vsrend_set_lights(1, 0);  // no override colour: zeros
  EXPECT_EQ(dev_.vsConst[37], (Regs{0, 0, 0, 0}));
  const float override_[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  gLightColourOverride = override_;
  vsrend_set_lights(1, 0);
  EXPECT_EQ(dev_.vsConst[37], (Regs{0.1f, 0.2f, 0.3f, 0.4f}));
  gLightColourOverride = nullptr;
  vsrend_set_lights(0, 0);  // left as it was
  EXPECT_EQ(dev_.vsConst[37], (Regs{0.1f, 0.2f, 0.3f, 0.4f}));
}

using PipelineBinding = RendTest;

TEST_F(PipelineBinding, StartUpBindsTheDeviceAndShutdownUnbindsIt) {
  pcpipes_bind_device(nullptr);
  ASSERT_EQ(gTnlDevice, nullptr);
  start();
  ASSERT_NE(dev(), nullptr);
  EXPECT_NE(gTnlDevice, nullptr);
  EXPECT_NE(gShaderDevice, nullptr);
  // The fixed-function pipeline's transforms now reach the device.
  d3d8host::clear_trace();
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  tnlrend_set_world(m);
  EXPECT_EQ(d3d8host::calls_of("SetTransform").size(), 1u);
  rend_shutdown();
  EXPECT_EQ(gTnlDevice, nullptr);
  EXPECT_EQ(gShaderDevice, nullptr);
}

}  // namespace
