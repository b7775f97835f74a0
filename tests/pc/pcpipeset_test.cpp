// The pipeline installer's sets and the device binding of the renderer's start-up and shutdown.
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
                                       nullptr};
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
