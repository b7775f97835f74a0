// The state cache sends only changes, keeps failed values, and the final blends, fog override,
// lights and transforms reach the device and the pipeline slots as they should.
#include <cmath>

#include "core/xmath.h"
#include "rend_fixture.h"
#include "support/fatal.h"

namespace {
using namespace rend_test;

// Pipeline slots that write down what reached them.
std::vector<std::string> gSlots;
// These are the addresses the slots received, not copies, so a test can check which matrix was
// handed over and not merely an equal one.
std::vector<const xmathMatrix*> gSlotMatrices;
// A slot isn't told its own number, so the number is built into the function as a template
// argument. Each instance is then a plain function that fits the table.
template <int Slot>
void matrix_slot(const float* m) {  // a matrix slot takes the matrix's sixteen floats
  gSlots.push_back(std::to_string(Slot));
  gSlotMatrices.push_back(reinterpret_cast<const xmathMatrix*>(m));
}
void lights_slot(uint32_t a, uint32_t b) { gSlots.push_back("lights " + std::to_string(a) + " " + std::to_string(b)); }
void defaults_slot() { gSlots.push_back("defaults"); }

// Sets up a started renderer whose transform, light and default-state slots are replaced by
// recorders. The real device stays behind the render states, so a test can compare what the cache
// holds with what the device was sent.
class States : public RendTest {
 protected:
  void SetUp() override {
    RendTest::SetUp();
    start();
    gSlots.clear();
    gSlotMatrices.clear();
    // The recorders go in after start(), because installing a pipeline fills the table and would
    // overwrite them. The trace is cleared last so that start-up calls aren't counted.
    rend_pipeline_table[PIPE_DEFAULT_STATES] = defaults_slot;
    rend_pipeline_table[PIPE_WORLD] = reinterpret_cast<REND_PIPELINE_FN>(&matrix_slot<5>);
    rend_pipeline_table[PIPE_VIEW] = reinterpret_cast<REND_PIPELINE_FN>(&matrix_slot<6>);
    rend_pipeline_table[PIPE_PROJECTION] = reinterpret_cast<REND_PIPELINE_FN>(&matrix_slot<7>);
    rend_pipeline_table[PIPE_WORLD_VIEW_PROJ] = reinterpret_cast<REND_PIPELINE_FN>(&matrix_slot<8>);
    rend_pipeline_table[PIPE_VIEW_PROJ] = reinterpret_cast<REND_PIPELINE_FN>(&matrix_slot<9>);
    rend_pipeline_table[PIPE_LIGHTS] = reinterpret_cast<REND_PIPELINE_FN>(&lights_slot);
    d3d8host::clear_trace();
  }
  // Asks the device itself, not the cache, as the two are meant to differ in some of the tests
  // below.
  DWORD device_state(D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    dev()->GetRenderState(s, &v);
    return v;
  }
  // Direct3D takes float render states as the raw bits in a DWORD. Copying the bytes gives 5.0f as
  // 0x40A00000, where a cast would give 5.
  static uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  }
};

TEST_F(States, BeginSceneLoadsTheDefaultsAndSettersSendOnlyChanges) {
  const float red[4] = {1, 0, 0, 0.5f};
  rend_set_material_colour(red);
  // The fixture's start() has already left a scene open, but the defaults are loaded by this call
  // all the same. The red colour set just before is dropped.
  rend_begin_scene();
  EXPECT_EQ(gMaterialColour, gDefaultMaterialColour);  // never null once a scene begins
  EXPECT_EQ(device_state(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
  EXPECT_EQ(device_state(D3DRS_ALPHAREF), 0x70u);
  EXPECT_EQ(device_state(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATEREQUAL));
  EXPECT_EQ(device_state(D3DRS_FOGSTART), bits(5.0f));
  EXPECT_EQ(device_state(D3DRS_LIGHTING), 0u);
  EXPECT_EQ(device_state(D3DRS_DITHERENABLE), 1u);
  DWORD v;
  dev()->GetTextureStageState(2, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 2u);
  dev()->GetTextureStageState(0, D3DTSS_MINFILTER, &v);
  EXPECT_EQ(v, DWORD(gMinFilter));
  EXPECT_EQ(gSlots, std::vector<std::string>{"defaults"});
  // A frame's worth of setters, many repeating the cached value: only changes reach the device.
  d3d8host::clear_trace();
  rend_set_cull_mode(D3DCULL_CW);  // already the default
  rend_set_cull_mode(D3DCULL_NONE);
  rend_set_cull_mode(D3DCULL_NONE);
  rend_set_z_enable_and_write(1, 1);
  rend_set_z_enable_and_write(1, 0);
  rend_set_alpha_test(0);
  rend_set_alpha_test_func(D3DCMP_GREATEREQUAL, 0x70);
  rend_set_alpha_test_func(D3DCMP_GREATER, 0x70);
  rend_set_z_bias(0);
  rend_set_z_bias(12);
  rend_set_z_bias(12);
  rend_set_color_write_enable_flags(0xF);
  rend_set_color_write_enable_flags(8);
  rend_set_specular_enable(0);
  for (int i = 0; i < 3; ++i) rend_set_final_blend(3);
  std::vector<std::string> sent;
  for (const auto& c : d3d8host::calls_of("SetRenderState")) sent.push_back(c.text());
  // Traced from the calls above: cull none (22), depth write off (14), alpha function greater
  // (25), bias 12 (47), write mask 8 (168), then the blend's three states (27, 19, 20). The three
  // equal blend calls send those states once, and calls that repeat a cached or default value
  // don't appear.
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "SetRenderState(22, 1)", "SetRenderState(14, 0)", "SetRenderState(25, 5)", "SetRenderState(47, 12)",
                      "SetRenderState(168, 8)", "SetRenderState(27, 1)", "SetRenderState(19, 5)", "SetRenderState(20, 6)"}));
}

TEST_F(States, FailedCallIsLoggedAndTheCacheStillTakesTheValue) {
  d3d8host::fail_call("SetRenderState", D3DERR_INVALIDCALL);
  rend_set_cull_mode(D3DCULL_CCW);
  EXPECT_NE(log().find("D3DERR_INVALIDCALL: The method call is invalid. For example, a method's parameter may have an "
                       "invalid value.\r\n  SetRenderState(CULLMODE) fails! mode [3]\r\n"),
            std::string::npos);
  EXPECT_EQ(gRenderStateCache->cullMode, DWORD(D3DCULL_CCW));
  // The cache took the value although the device refused it, so this call finds nothing to change.
  // The count of one is the failed call itself.
  rend_set_cull_mode(D3DCULL_CCW);
  EXPECT_EQ(render_state_calls(D3DRS_CULLMODE), 1u);  // not repeated until the value changes
  rend_set_z_enable(7);  // the device gets a flag, the cache keeps the value
  EXPECT_EQ(device_state(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(gRenderStateCache->zEnable, 7u);
}

TEST_F(States, FogColourUnderAnOverrideAndFogOffOnTheFixedPipeline) {
  rend_set_final_blend(1);  // additive: black fog on the device
  EXPECT_EQ(device_state(D3DRS_FOGCOLOR), 0u);
  // While the additive blend overrides the fog, a new colour goes to the cache and the device
  // stays black. The cached colour is what comes back when the override ends.
  rend_set_fog_color(0xFF808080);
  EXPECT_EQ(gRenderStateCache->fogColour, 0xFF808080u);
  EXPECT_EQ(device_state(D3DRS_FOGCOLOR), 0u);
  rend_set_final_blend(0);  // the override goes and the new colour shows
  EXPECT_EQ(device_state(D3DRS_FOGCOLOR), 0xFF808080u);
  rend_push_fog_color(0xFF0000FF);
  EXPECT_EQ(device_state(D3DRS_FOGCOLOR), 0xFF0000FFu);
  rend_pop_fog_color();
  EXPECT_EQ(device_state(D3DRS_FOGCOLOR), 0xFF808080u);
  // 3 then 12 set the same blend: nothing is sent, the kind is 12.
  rend_set_final_blend(3);
  d3d8host::clear_trace();
  rend_set_final_blend(12);
  EXPECT_TRUE(d3d8host::calls_of("SetRenderState").empty());
  EXPECT_EQ(gRenderStateCache->finalBlendKind, 12);
  EXPECT_FATAL(rend_set_final_blend(13), "unknown final blend type");
  // The kind is stored before the fatal error is raised, so the cache is left holding 13.
  EXPECT_EQ(gRenderStateCache->finalBlendKind, 13);
  // On kind 1 a request for fog is turned into off. The cache already says off, so nothing reaches
  // the device either.
  gPipelineKind = 1;
  rend_set_fog_enable(1);
  EXPECT_EQ(gRenderStateCache->fogEnable, 0u);
  EXPECT_EQ(render_state_calls(D3DRS_FOGENABLE), 0u);
  gPipelineKind = 2;
  rend_set_fog_enable(1);
  EXPECT_EQ(device_state(D3DRS_FOGENABLE), 1u);
}

// The constant's x is -1 / (end - start) and its y is end / (end - start), so distance * x + y is
// the fog factor. Start 5 and end 25 give -0.05 and 1.25. Equal distances would divide by zero, so
// they give 0 and 1, a factor of 1 at any distance. Start 30 and end 10 just turn the slope round.
TEST_F(States, FogConstantIsTheLinearRampAndStaysFiniteWhenStartMeetsEnd) {
  struct Case {
    float start, end;
    float x, y;
  } cases[] = {{5.0f, 25.0f, -1.0f / 20.0f, 25.0f / 20.0f}, {10.0f, 10.0f, 0.0f, 1.0f}, {30.0f, 10.0f, 1.0f / 20.0f, -0.5f}};
  for (const Case& c : cases) {
    // The distances and the density travel as float bits, in the form the render states take them.
    rend_set_fog_attributes(bits(c.start), bits(c.end), bits(0.5f));
    float k[4];
    dev()->GetVertexShaderConstant(32, k, 1);
    EXPECT_TRUE(std::isfinite(k[0]) && std::isfinite(k[1]));
    EXPECT_FLOAT_EQ(k[0], c.x) << c.start << " " << c.end;
    EXPECT_FLOAT_EQ(k[1], c.y);
    EXPECT_FLOAT_EQ(k[2], 0.5f);
    EXPECT_EQ(device_state(D3DRS_FOGEND), bits(c.end));
  }
  // At the start distance the factor is 1 (no fog), at the end 0.
  rend_set_fog_attributes(bits(5.0f), bits(25.0f), bits(1.0f));
  float k[4];
  dev()->GetVertexShaderConstant(32, k, 1);
  // With x = -0.05 and y = 1.25 this is -0.25 + 1.25 = 1, and the next line is -1.25 + 1.25 = 0.
  EXPECT_FLOAT_EQ(5.0f * k[0] + k[1], 1.0f);
  EXPECT_FLOAT_EQ(25.0f * k[0] + k[1], 0.0f);
}

TEST_F(States, LightsAndColourInputs) {
  // Too many lights are cut down, 7 directional to 4 and 3 point lights to 1, but there is no
  // lower limit: the -2 below is kept as given. The last two arguments pass straight to the light
  // slot.
  rend_set_lights(7, 3, 11, 22);
  EXPECT_EQ(gDirLightCount, 4);
  EXPECT_EQ(gPointLightCount, 1);
  rend_set_lights(2, -2, 0, 1);
  EXPECT_EQ(gPointLightCount, -2);
  EXPECT_EQ(gSlots, (std::vector<std::string>{"lights 11 22", "lights 0 1"}));
  const float ambient[4] = {0.5f, 0.25f, 1.0f, 0.0f};
  // Colour is scaled by 1.1 and not held at 1, so 0.5 becomes 0.55 and 1.0 becomes 1.1. The fourth
  // component is loaded as 1 whatever the caller gave.
  rend_set_ambient_light(ambient);
  float k[4];
  dev()->GetVertexShaderConstant(35, k, 1);
  EXPECT_FLOAT_EQ(k[0], 0.5f * 1.1f);
  EXPECT_FLOAT_EQ(k[2], 1.1f);
  EXPECT_FLOAT_EQ(k[3], 1.0f);
  // The flag is cleared by hand so that the two calls can be told apart: 0 must leave it clear,
  // and a new colour must raise it.
  gColourConstantsDirty = 0;
  rend_set_modulate_colour(0);
  EXPECT_EQ(gColourConstantsDirty, 0);
  rend_set_modulate_colour(0x80FFFFFF);
  EXPECT_EQ(gColourConstantsDirty, 1);
}

TEST_F(States, TransformsReachTheSlotsOfEachPipeline) {
  xmathMatrix view{}, proj{}, world{};
  // Elements 0, 5, 10 and 15 are the diagonal, so this is the identity before the translation goes
  // into element 12.
  for (int i = 0; i < 16; ++i) view.m[i] = float(i == 0 || i == 5 || i == 10 || i == 15);
  view.m[12] = 3.0f;  // a translation
  proj = view;
  proj.m[0] = 2.0f;
  proj.m[12] = 0.0f;
  world = view;
  world.m[13] = 1.0f;
  // The setters keep the caller's pointers and form the product once both are present, so the old
  // pointers are nulled to see the first setter on its own.
  gViewMatrix = gProjMatrix = nullptr;
  gViewProjMatrix = xmathMatrix{};
  rend_set_view_matrix(&view);
  EXPECT_EQ(gViewProjMatrix.m[0], 0.0f);  // untouched without a projection
  rend_set_proj_matrix(&proj);
  EXPECT_FLOAT_EQ(gViewProjMatrix.m[0], 2.0f);
  // Vectors are rows here, so the view's translation of 3 is scaled by the projection's 2 on its
  // way into element 12.
  EXPECT_FLOAT_EQ(gViewProjMatrix.m[12], 6.0f);  // (3 * 2) through the product
  // The numbers are world 5, view 6, projection 7, world-view-projection 8 and view-projection 9.
  // Kind 2 takes one finished product, while kind 1 takes the three matrices separately. The order
  // is compared too, and the calls on kind 1 don't all send the world matrix first.
  struct Case {
    int kind;
    void (*call)(const xmathMatrix*);
    std::vector<std::string> slots;
  } cases[] = {
      {2, [](const xmathMatrix*) { rend_set_view_proj_transform(); }, {"9"}},
      {1, [](const xmathMatrix*) { rend_set_view_proj_transform(); }, {"5", "6", "7"}},
      {1, [](const xmathMatrix*) { rend_calc_and_set_view_proj_transform(); }, {"6", "7", "5"}},
      {2, [](const xmathMatrix* m) { rend_calc_and_set_world_view_proj_transform(m); }, {"8"}},
      {1, [](const xmathMatrix* m) { rend_calc_and_set_world_view_proj_transform(m); }, {"5", "6", "7"}},
      {1, [](const xmathMatrix* m) { rend_calc_and_set_temp_view_proj_transform(m); }, {"6", "5", "7"}},
      {2, [](const xmathMatrix* m) { rend_calc_and_set_temp_view_proj_transform(m); }, {"9"}},
      {1, [](const xmathMatrix*) { rend_set_temp_view_proj_transform(&gViewProjMatrix); }, {"5", "6", "7"}},
      {1, [](const xmathMatrix* m) { rend_set_temp_view_proj_transform(m); }, {"5", "6", "7"}},
      {1, [](const xmathMatrix*) { rend_set_curr_proj_transform(); }, {"5", "6", "7"}},
      {2, [](const xmathMatrix*) { rend_set_curr_proj_transform(); }, {"9"}},
  };
  for (const Case& c : cases) {
    // Setting the variable directly switches the renderer's choice without reinstalling the table,
    // so the recorders stay in place.
    gPipelineKind = c.kind;
    gSlots.clear();
    gSlotMatrices.clear();
    c.call(&world);
    EXPECT_EQ(gSlots, c.slots);
  }
  // T&L temp view-projection: the stored product hands over view and projection, another matrix
  // goes in as the projection with an identity view.
  gPipelineKind = 1;
  gSlotMatrices.clear();
  rend_set_temp_view_proj_transform(&gViewProjMatrix);
  // Entry 0 is the world matrix. The stored product is recognised by its address, which lets the
  // view and projection it was made from be sent in its place.
  EXPECT_EQ(gSlotMatrices[1], &view);
  EXPECT_EQ(gSlotMatrices[2], &proj);
  gSlotMatrices.clear();
  rend_set_temp_view_proj_transform(&world);
  EXPECT_EQ(gSlotMatrices[1], &gIdentityMatrix);
  EXPECT_EQ(gSlotMatrices[2], &world);
}

TEST_F(States, TraceHookGetsFullWidthPointers) {
  // The hook is a plain function pointer, so its lambda can't capture anything and the list has to
  // be static. It is cleared first because it outlives the test body.
  static std::vector<std::string> texts;
  texts.clear();
  rend_set_trace_hook([](const char* t) { texts.push_back(t); });
  xmathMatrix m{};
  rend_set_view_matrix(&m);
  // The hook is removed before the assertion, which may leave the test early and would otherwise
  // leave it installed.
  rend_set_trace_hook(nullptr);
  ASSERT_EQ(texts.size(), 1u);
  char expected[64];
  std::snprintf(expected, sizeof expected, "rend_set_view_matrix(): %p\r\n", static_cast<void*>(&m));
  EXPECT_EQ(texts[0], expected);
}

}  // namespace
