// The pipeline installer's sets, the choice of a pipeline, and the device binding of the
// renderer's start-up and shutdown.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/pending.h"
#include "pc/pcpipes.h"
#include "pc/pcpipeset.h"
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

void readsRendererState() {}  // marks the slots compared only for presence

TEST(PipelineSets, EachKindNamesItsOwnFunctions) {
  const REND_PIPELINE_SET* ffp = rend_pipeline_set(1);
  const REND_PIPELINE_SET* vs = rend_pipeline_set(2);
  ASSERT_NE(ffp, nullptr);
  ASSERT_NE(vs, nullptr);
  // Slots 3, 4, 8, 9 and 11 of the fixed-function set first take the renderer's state (their
  // behaviour is checked below), so only their presence is compared here.
  const REND_PIPELINE_FN kReads = fn(readsRendererState);
  const REND_PIPELINE_FN ffpSlots[12] = {fn(tnlrend_create),
                                        nullptr,
                                        fn(tnlrend_set_default_states),
                                        kReads,
                                        kReads,
                                        fn(tnlrend_set_world),
                                        fn(tnlrend_set_view),
                                        fn(tnlrend_set_proj),
                                        kReads,
                                        kReads,
                                        nullptr,
                                        kReads};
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
    if (ffpSlots[i] == kReads) EXPECT_NE(ffp->slots[i], nullptr) << "fixed-function slot " << i;
    else EXPECT_EQ(ffp->slots[i], ffpSlots[i]) << "fixed-function slot " << i;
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

// Records what the fixed-function slots send.
class TnlRecorder : public TnlDevice {
 public:
  std::vector<std::string> calls;
  std::vector<std::vector<float>> lights, ambients;
  void setRenderState(uint32_t s, uint32_t v) override { calls.push_back("rs " + std::to_string(s) + " " + std::to_string(v)); }
  void setTextureStageState(uint32_t st, uint32_t t, uint32_t v) override {
    calls.push_back("tss " + std::to_string(st) + " " + std::to_string(t) + " " + std::to_string(v));
  }
  void setMaterial(const float*, const float a[4], const float*, const float*, float) override {
    ambients.push_back({a[0], a[1], a[2], a[3]});
  }
  void setLight(uint32_t, const float d[4], const float dir[3]) override {
    lights.push_back({d[0], d[1], d[2], d[3], dir[0], dir[1], dir[2]});
  }
  void lightEnable(uint32_t i, bool on) override { calls.push_back("enable " + std::to_string(i) + (on ? " on" : " off")); }
  void setTransform(uint32_t, const float*) override {}
};

// Through the installed table the fixed-function slots see the lights, colours and modulate
// colour the renderer's setters keep, as they are at the time of the call.
TEST_F(ShaderLights, FixedFunctionSlotsReadTheRenderersState) {
  TnlRecorder rec;
  TnlDevice* savedTnl = gTnlDevice;
  gTnlDevice = &rec;
  uint32_t savedModulate = gModulateColour;
  const REND_PIPELINE_SET* ffp = rend_pipeline_set(1);
  ASSERT_NE(ffp, nullptr);
  auto lights = reinterpret_cast<void (*)(uint32_t, uint32_t)>(ffp->slots[kPipeSetLights]);
  auto pixel = reinterpret_cast<uint8_t (*)(uint32_t)>(ffp->slots[kPipeSetPixelShader]);
  auto shader = reinterpret_cast<uint8_t (*)(uint32_t)>(ffp->slots[kPipeSetShader]);
  shaders_forget_state();
  tnlrend_create();
  rec.calls.clear();
  gDirLightCount = 2;
  lights(0, 0);
  ASSERT_EQ(rec.lights.size(), 2u);
  EXPECT_EQ(rec.lights[0], (Regs{4.0f, 2.0f, 0.0f, 1.0f, 1, 10, 100}));
  EXPECT_EQ(rec.lights[1], (Regs{1.0f, 1.0f, 1.0f, 1.0f, 2, 20, 200}));
  EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "enable 1 on"), 1);
  EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "enable 2 off"), 1);
  rec.calls.clear();
  gModulateColour = 0x80FF0000u;
  EXPECT_EQ(pixel(3), 1);
  EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "rs 60 " + std::to_string(0x80FF0000u)), 1);
  rec.ambients.clear();
  EXPECT_EQ(shader(108), 1);  // bits 3-4 of e10 are 0x10: the ambient is the object colour
  ASSERT_FALSE(rec.ambients.empty());
  EXPECT_EQ(rec.ambients.back(), (Regs{0.25f, 0.5f, 0.75f, 1.0f}));
  gModulateColour = savedModulate;
  gTnlDevice = savedTnl;
  gTnlInputs = TnlInputs{};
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

namespace {

TEST(Pipeline, ChoiceFollowsTheShaderVersions) {
  struct {
    uint32_t vs, ps;
    int32_t kind;
  } cases[] = {{0x100, 0x101, 2}, {0x101, 0x104, 2}, {0x100, 0x100, 1}, {0x0, 0x101, 1}, {0, 0, 1}};
  for (const auto& c : cases) {
    RendAdapterCaps caps;
    caps.vertexShaderVersion = c.vs;
    caps.pixelShaderVersion = c.ps;
    EXPECT_EQ(rend_choose_pipeline(caps), c.kind) << std::hex << c.vs << " " << c.ps;
  }
}

void marker() {}

TEST(Pipeline, InstallFillsEverySlotFromTheKindsSet) {
  for (int32_t kind : {1, 2}) {
    const REND_PIPELINE_SET* set = rend_pipeline_set(kind);
    ASSERT_NE(set, nullptr);
    rend_install_pipeline_kind(kind);
    EXPECT_EQ(gPipelineKind, kind);
    // The three reserved slots share one do-nothing function; every slot the set leaves empty
    // gets it too, and every other slot is the set's own function.
    REND_PIPELINE_FN reserved = rend_pipeline_table[12];
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(rend_pipeline_table[13], reserved);
    EXPECT_EQ(rend_pipeline_table[14], reserved);
    pending::clear();
    reserved();
    EXPECT_TRUE(pending::calls().empty());
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(rend_pipeline_table[i], set->slots[i] ? set->slots[i] : reserved) << "kind " << kind << " slot " << i;
  }
  // The two kinds install different create slots.
  EXPECT_NE(rend_pipeline_set(1)->slots[kPipeCreate], rend_pipeline_set(2)->slots[kPipeCreate]);
  EXPECT_EQ(rend_pipeline_set(0), nullptr);
  EXPECT_EQ(rend_pipeline_set(3), nullptr);
  // An unknown kind leaves the table as it was and the kind at 0.
  rend_pipeline_table[0] = marker;
  rend_install_pipeline_kind(3);
  EXPECT_EQ(gPipelineKind, 0);
  EXPECT_EQ(rend_pipeline_table[0], marker);
}

}  // namespace
