// The fixed-function pipeline on a recording device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/pcshaders.h"
#include "pc/tnlrend.h"
#include "support/fatal.h"

namespace {

// Records what the fixed-function pipeline sends to its device, so that tests can compare the
// calls as text. One Recorder serves as both the state device and the shader device, which keeps
// the calls of both in a single ordered list; material and light values go to lists of their own.
// The fixture installs it, forgets the cached shader state, creates the pipeline and then clears
// the log. The pipeline skips state it has already sent, so within a test the order of the calls
// decides what is recorded.
class Recorder : public TnlDevice, public ShaderDevice {
 public:
  std::vector<std::string> calls;
  std::vector<std::vector<float>> materials;
  std::vector<std::vector<float>> lights;
  void setRenderState(uint32_t s, uint32_t v) override { calls.push_back("rs " + std::to_string(s) + " " + std::to_string(v)); }
  void setTextureStageState(uint32_t st, uint32_t t, uint32_t v) override {
    calls.push_back("tss " + std::to_string(st) + " " + std::to_string(t) + " " + std::to_string(v));
  }
  // Keeps ambient at 0 to 3 and emissive at 4 to 7, so materials[n][4] is the emissive red.
  // Diffuse, specular and power are dropped.
  void setMaterial(const float d[4], const float a[4], const float[4], const float e[4], float) override {
    calls.push_back("material");
    materials.push_back({a[0], a[1], a[2], a[3], e[0], e[1], e[2], e[3]});
    (void)d;
  }
  // Colour lies at 0 to 3 and direction at 4 to 6, which is how the light test indexes it.
  void setLight(uint32_t i, const float d[4], const float dir[3]) override {
    calls.push_back("light " + std::to_string(i));
    lights.push_back({d[0], d[1], d[2], d[3], dir[0], dir[1], dir[2]});
  }
  void lightEnable(uint32_t i, bool on) override { calls.push_back("enable " + std::to_string(i) + (on ? " on" : " off")); }
  void setTransform(uint32_t k, const float*) override { calls.push_back("transform " + std::to_string(k)); }
  // Creation reports failure with a negative result, so no shader handle comes from here; the
  // number recorded by setVertexShader is then a vertex format code.
  int32_t createVertexShader(VsDecl, const uint32_t*, size_t, uint32_t*) override { return -1; }
  int32_t createPixelShader(const uint32_t*, size_t, uint32_t*) override { return -1; }
  int32_t deleteVertexShader(uint32_t) override { return 0; }
  int32_t deletePixelShader(uint32_t) override { return 0; }
  int32_t setVertexShader(uint32_t h) override { calls.push_back("vs " + std::to_string(h)); return 0; }
  int32_t setPixelShader(uint32_t) override { return 0; }
  int32_t setVertexShaderConstant(uint32_t, const float*, uint32_t) override { return 0; }
  int32_t setPixelShaderConstant(uint32_t, const float*, uint32_t) override { return 0; }
  size_t count(const std::string& prefix) const {
    size_t n = 0;
    // rfind from position 0 matches only at the start of the text. A prefix also matches longer
    // numbers, as "rs 14" would match "rs 147 1", so callers spell out the number and what follows
    // it.
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

class FixedFunction : public ::testing::Test {
 protected:
  Recorder dev;
  // gTnlInputs holds a pointer to this array, so a test changes the material colour by writing
  // here.
  float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  void SetUp() override {
    gTnlDevice = &dev;
    gShaderDevice = &dev;
    gTnlInputs = TnlInputs{};
    gTnlInputs.materialColour = colour;
    shaders_forget_state();
    tnlrend_create();
    // Creating the pipeline may send calls of its own; clearing them lets a test count only what
    // it caused.
    dev.calls.clear();
    dev.materials.clear();
  }
  // The recorder and colour array die with the fixture, so the globals must not go on pointing at
  // them.
  void TearDown() override {
    gTnlDevice = nullptr;
    gShaderDevice = nullptr;
    gTnlInputs = TnlInputs{};
  }
};

TEST_F(FixedFunction, PixelShaderStagesAndTheModulateStage) {
  // An entry reads "tss stage state value". State 1 is the colour operation and 4 the alpha
  // operation, and the value 1 disables. The disable pair follows the last stage in use: stage 1
  // for ids 3 and 5. Id 10 uses stages 0 to 2, so its modulate stage is 3 and the disable moves to
  // 4. The colour 0x80FF0000 appears in decimal as 2164195328 in render state 60, the texture
  // factor.
  struct { uint32_t id, modulate; std::vector<std::string> calls; } cases[] = {
      {1, 0, {"tss 0 1 1", "tss 0 4 1"}},  // untextured: stage 0 disabled
      {3, 0, {"tss 0 1 4", "tss 0 2 0", "tss 0 3 2", "tss 0 4 4", "tss 0 5 0", "tss 0 6 2", "tss 1 1 1", "tss 1 4 1"}},
      {5, 0, {"tss 0 1 4", "tss 0 2 0", "tss 0 3 2", "tss 0 4 3", "tss 0 6 2", "tss 1 1 1", "tss 1 4 1"}},
      {10, 0x80FF0000u,
       {"tss 0 1 4", "tss 0 2 0", "tss 0 3 2", "tss 0 4 4", "tss 0 5 0", "tss 0 6 2", "tss 1 1 2", "tss 1 2 1",
        "tss 1 4 2", "tss 1 5 1", "tss 2 1 2", "tss 2 2 1", "tss 2 4 2", "tss 2 5 1", "rs 60 2164195328",
        "tss 3 1 4", "tss 3 2 1", "tss 3 3 3", "tss 3 4 2", "tss 3 5 1", "tss 4 1 1", "tss 4 4 1"}},
  };
  for (const auto& c : cases) {
    // Each case starts from forgotten state, so its list doesn't depend on the case before it.
    shaders_forget_state();
    gTnlInputs.modulateColour = c.modulate;
    dev.calls.clear();
    EXPECT_EQ(tnlrend_set_pixel_shader(c.id), 1);
    EXPECT_EQ(dev.calls, c.calls) << c.id;
  }
  // The same id again sets no stage of its own but still the modulate and disable stages.
  gTnlInputs.modulateColour = 0;
  dev.calls.clear();
  EXPECT_EQ(tnlrend_set_pixel_shader(10), 1);
  // With a modulate colour of 0, stage 3, which modulated a moment ago, is itself disabled; left
  // alone it would go on tinting.
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"tss 3 1 1", "tss 3 4 1"}));
  // These ids are turned down with 0 before anything is sent, and the current id stays 10, so the
  // cache still matches the device.
  for (uint32_t id : {15u, 16u, 17u, 19u, 20u, 21u}) {
    dev.calls.clear();
    EXPECT_EQ(tnlrend_set_pixel_shader(id), 0) << id;
    EXPECT_TRUE(dev.calls.empty());
    EXPECT_EQ(gCurrentPixelShader, 10u);
  }
  EXPECT_FATAL(tnlrend_set_pixel_shader(24), "Unknown pixel shader id!");
}

TEST_F(FixedFunction, ShadersChooseTheVertexFormatAndScreenTypesLoadIdentity) {
  EXPECT_EQ(tnlrend_set_shader(0), 1);
  EXPECT_EQ(dev.count("vs 594"), 1u);  // 0x252
  dev.calls.clear();
  EXPECT_EQ(tnlrend_set_shader(69), 1);  // bump: its own format, 0xc3 -> 0x252 again, so nothing is sent
  EXPECT_EQ(dev.count("vs "), 0u);
  dev.calls.clear();
  // The recorder notes only which transform is set, so the order is what is checked: world (256),
  // view (2) and projection (3) come before any other call.
  EXPECT_EQ(tnlrend_set_shader(140), 1);  // vertex shader 134: identity transforms first
  ASSERT_GE(dev.calls.size(), 3u);
  EXPECT_EQ(dev.calls[0], "transform 256");
  EXPECT_EQ(dev.calls[1], "transform 2");
  EXPECT_EQ(dev.calls[2], "transform 3");
}

TEST_F(FixedFunction, MaterialCacheComparesValues) {
  tnlrend_set_shader(0);  // bitfield e38: bits 3-4 are 0x18 -> ambient from the vertex colour
  // Render state 147 picks the ambient source: 1 is the vertex colour, 0 the material. 0xe38 &
  // 0x18 is 0x18, giving 1, and no material needs sending.
  EXPECT_EQ(dev.count("rs 147 1"), 1u);
  EXPECT_EQ(dev.count("material"), 0u);
  dev.calls.clear();
  tnlrend_set_shader(12);  // 638: bits 3-4 are 0x18 as well
  // 0xe10 & 0x18 is 0x10, so the source changes to 0 and the material is now needed. The single
  // material counted below also shows that shader 12 sent none.
  tnlrend_set_shader(108);  // e10: bits 3-4 are 0x10 -> ambient from the material, emissive from the override
  EXPECT_EQ(dev.count("rs 147 0"), 1u);
  ASSERT_EQ(dev.materials.size(), 1u);
  EXPECT_EQ(dev.materials[0][0], 0.5f);
  EXPECT_EQ(dev.materials[0][4], 0.0f);  // no override: zero emissive
  // New values behind the same address are seen.
  colour[0] = 0.25f;
  // The shader and the pointer are both unchanged, so a cache that compared either of them would
  // miss the new 0.25.
  tnlrend_set_shader(108);
  ASSERT_EQ(dev.materials.size(), 2u);
  EXPECT_EQ(dev.materials[1][0], 0.25f);
  // Unchanged values send nothing.
  tnlrend_set_shader(108);
  EXPECT_EQ(dev.materials.size(), 2u);
  // No material colour: the default colour, not a read through null.
  gTnlInputs.materialColour = nullptr;
  tnlrend_set_shader(108);
  ASSERT_EQ(dev.materials.size(), 3u);
  // The colour array now begins with 0.25, so 1.0 can only come from the default.
  EXPECT_EQ(dev.materials[2][0], 1.0f);
}

TEST_F(FixedFunction, LightsClampAndDisableTheRest) {
  float dirs[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // Each component is multiplied by 2/255 and held to at most 4: 600 gives about 4.7 and becomes
  // 4, 255 gives 2, and 127.5 gives 1. The fourth component of light 0 comes out as 1, not the 2
  // that scaling alone would give.
  float colours[16] = {600, 255, 0, 255, 127.5f, 127.5f, 127.5f, 255, 0, 0, 0, 0, 0, 0, 0, 0};
  float scale[4] = {2.0f / 255, 2.0f / 255, 2.0f / 255, 2.0f / 255};
  gTnlInputs.dirLightDirections = dirs;
  gTnlInputs.dirLightColours = colours;
  gTnlInputs.lightColourScale = scale;
  gTnlInputs.dirLightCount = 3;
  tnlrend_set_lights(0, 0);
  ASSERT_EQ(dev.lights.size(), 3u);
  EXPECT_FLOAT_EQ(dev.lights[0][0], 4.0f);
  EXPECT_FLOAT_EQ(dev.lights[0][1], 2.0f);
  EXPECT_FLOAT_EQ(dev.lights[0][3], 1.0f);
  EXPECT_FLOAT_EQ(dev.lights[1][0], 1.0f);
  EXPECT_EQ(dev.lights[0][4], 1.0f);  // light 0 direction x from the first column
  EXPECT_EQ(dev.lights[1][5], 1.0f);  // light 1 direction y
  // Three lights fill slots 0 to 2, and slot 3 has to be turned off explicitly or a light from an
  // earlier draw would stay lit.
  EXPECT_EQ(dev.count("enable 3 off"), 1u);
  EXPECT_EQ(dev.count("enable 2 on"), 1u);
  EXPECT_EQ(dev.count("rs 29 0"), 1u);
  dev.calls.clear();
  gTnlInputs.dirLightCount = 0;
  tnlrend_set_lights(0, 0);
  // With no lights, each of the four slots is turned off exactly once.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dev.count("enable " + std::to_string(i) + " off"), 1u);
  // Five is more than the four slots, and this stops with a fatal error instead of dropping the
  // extra light.
  gTnlInputs.dirLightCount = 5;
  EXPECT_FATAL(tnlrend_set_lights(0, 0), "Too many active lights!");
}

}  // namespace
