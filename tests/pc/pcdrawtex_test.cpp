// Texture bindings behind the cache and the textures of material stages, on the trace device:
// model materials name textures by index, bad stage records bind nothing, the effects-buffer and
// shadow stages, and the invalidation of a texture.
#include <gtest/gtest.h>

#include <filesystem>

#include "draw_fixture.h"
#include "pc/pcdevice.h"
#include "pc/pcneeds.h"
#include "pc/pcrendtarget.h"
#include "pc/pcscreenfx.h"
#include "render/appresource.h"

namespace {
using namespace draw_test;
using Args = std::vector<std::vector<uint64_t>>;

// Fixture for the texture tests. They work on the shared model builder m_ and on process-wide
// globals, so a test that replaces a global with something of its own has to put the old value
// back before it ends.
class Textures : public DrawTest {
 protected:
  // The addressing switches and the tick are globals that outlive a test. They go back to 1, 0 and
  // 0 before the base class tears down, or a later test could find its addressing left unset.
  void TearDown() override {
    gCorrectTexAddressing = 1;
    gToggleTexAddressing = 0;
    gTickCount60 = 0;
    DrawTest::TearDown();
  }
  // Takes the material out of a freshly looked-up draw part, so call it after m_.build() and again
  // after each rebuild. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  DRAW_MATERIAL material(uint32_t section = 0) {
    DRAW_PART d;
    EXPECT_TRUE(rend_model_draw_part(&m_.model, &m_.lod, false, section, d));
    return d.material;
  }
  // The index is a place in the model's texture list, not a stage number.
  IDirect3DBaseTexture8* tex(uint32_t i) { return m_.textureList[i]; }
};

TEST_F(Textures, MaterialStagesBindTheModelsTextures) {
  // The indices are crossed on purpose: stage 0 names texture 1 and stage 1 names texture 0, so
  // using the stage number as the texture index would fail the check.
  m_.materials[0].stages = {{1, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP}, {0, D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP}};
  m_.build(dev());
  rend_set_material_textures(material());
  EXPECT_EQ(args_of("SetTexture"), (Args{{0, addr(tex(1))}, {1, addr(tex(0))}}));
  EXPECT_EQ(gRenderStateCache->texture[0], tex(1));
  EXPECT_EQ(gRenderStateCache->stage[0].u, uint32_t(D3DTADDRESS_CLAMP));
  EXPECT_EQ(gRenderStateCache->stage[1].u, uint32_t(D3DTADDRESS_MIRROR));
  EXPECT_EQ(gRenderStateCache->stage[1].v, uint32_t(D3DTADDRESS_WRAP));
  EXPECT_EQ(gRenderStateCache->activeStageCount, 2);
  // Bound already: nothing reaches the device again.
  d3d8host::clear_trace();
  rend_set_material_textures(material());
  EXPECT_TRUE(d3d8host::calls_of("SetTexture").empty());
  EXPECT_TRUE(d3d8host::calls_of("SetTextureStageState").empty());
}

TEST_F(Textures, StagesOutsideTheirBodyOrTextureListBindNothing) {
  // A bad stage is skipped alone: with two textures, index 5 in stage 0 binds nothing while stage
  // 1 still gets texture 1. Six good stages stop after stage 3. The count 0xFFFFFFF0 would wrap a
  // 32-bit product of count and record size, so a bounds check done that way could let it pass;
  // only the one stage that exists may bind.
  struct Case {
    const char* what;
    MaterialSpec spec;
    uint32_t textures;
    std::vector<uint32_t> boundStages;  // the stages that got a texture, in order
  } cases[] = {
      {"array outside the body", {{{0}, {1}}, 0xFFFFFFFF, 0, 0, 0x7FFFFFF0}, 2, {}},
      {"array running past the body", {{{0}}, 3, 0, 0, 0}, 2, {0}},
      {"index outside the list", {{{5}, {1}}, 0xFFFFFFFF, 0, 0, 0}, 2, {1}},
      {"more stages than there are", {{{0}, {1}, {2}, {3}, {4}, {5}}, 0xFFFFFFFF, 0, 0, 0}, 6, {0, 1, 2, 3}},
      {"a count far past the array", {{{0}}, 0xFFFFFFF0u, 0, 0, 0}, 2, {0}},
  };
  for (const Case& c : cases) {
    m_.release();
    m_.materials = {c.spec};
    m_.textures = c.textures;
    m_.build(dev());
    // Clears what the previous case left in the cache; a texture the cache takes as bound already
    // would not reach the device and would be missing from the trace.
    rend_reset_render_states(gRenderStateCache);
    d3d8host::clear_trace();
    rend_set_material_textures(material());
    std::vector<uint32_t> stages;
    for (const auto& call : d3d8host::calls_of("SetTexture")) stages.push_back(uint32_t(call.args[0]));
    EXPECT_EQ(stages, c.boundStages) << c.what;
    EXPECT_LE(gRenderStateCache->activeStageCount, 4) << c.what;
  }
  // A material record that does not lie inside its body reads as no material at all.
  m_.release();
  m_.materials = {MaterialSpec{{{0}}, 0xFFFFFFFF, 3, MATERIAL_ALPHA_TEST, 0}};
  m_.build(dev());
  // The pointer still starts inside the body, 8 bytes before its end, but the record does not fit
  // in what remains. Checking the start address alone would not catch this.
  m_.lod.sections->opaque[0].material = m_.setBody.data() + m_.setBody.size() - 8;
  rend_reset_render_states(gRenderStateCache);
  d3d8host::clear_trace();
  DRAW_PART d;
  // The section itself stays drawable; only its material is dropped.
  ASSERT_TRUE(rend_model_draw_part(&m_.model, &m_.lod, false, 0, d));
  // The whole material is applied here, not just its textures, so the alpha test and blend state
  // can be checked too. The spec asks for alpha test, which makes the 0 below meaningful.
  rend_set_section_material(&d);
  EXPECT_TRUE(d3d8host::calls_of("SetTexture").empty());
  EXPECT_EQ(gRenderStateCache->alphaTestEnable, 0u);
  EXPECT_EQ(gRenderStateCache->finalBlendKind, 0);
}

TEST_F(Textures, SurfaceBindingKeepsRetriesAndResetsBorders) {
  m_.build(dev());
  rend_set_texture_surface(0, tex(0));
  rend_set_texture_surface(0, nullptr);  // a null texture leaves the stage as it is
  EXPECT_EQ(gRenderStateCache->texture[0], tex(0));
  EXPECT_EQ(args_of("SetTexture"), (Args{{0, addr(tex(0))}}));
  // A failed bind leaves the stage unbound in the cache, so the next call tries again.
  d3d8host::fail_call("SetTexture", D3DERR_INVALIDCALL);
  rend_set_texture_surface(1, tex(1));
  EXPECT_EQ(gRenderStateCache->texture[1], nullptr);
  // The injected failure is used up by the call before, so this one succeeds. It reaches the
  // device only because the cache did not record the failed texture.
  rend_set_texture_surface(1, tex(1));
  EXPECT_EQ(gRenderStateCache->texture[1], tex(1));
  // Binding over border addressing puts both back to wrap.
  rend_set_texture_address(2, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER);
  // One border axis is enough: u was CLAMP and only v was BORDER, yet both end as WRAP.
  rend_set_texture_surface(2, tex(0));
  EXPECT_EQ(gRenderStateCache->stage[2].u, uint32_t(D3DTADDRESS_WRAP));
  EXPECT_EQ(gRenderStateCache->stage[2].v, uint32_t(D3DTADDRESS_WRAP));
  // The linear binding clamps; its failure is logged and the cache takes the texture anyway.
  d3d8host::fail_call("SetTexture", D3DERR_INVALIDCALL);
  rend_set_linear_texture_surface(3, tex(1));
  EXPECT_EQ(gRenderStateCache->texture[3], tex(1));
  EXPECT_EQ(gRenderStateCache->stage[3].u, uint32_t(D3DTADDRESS_CLAMP));
  EXPECT_EQ(gRenderStateCache->stage[3].v, uint32_t(D3DTADDRESS_CLAMP));
  EXPECT_NE(log().find("  SetTexture() fails when setting a linear texture surface!\r\n"), std::string::npos);
}

TEST_F(Textures, AddressingOfTheRecordFollowsTheSwitches) {
  m_.materials[0].stages = {{0, D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR}};
  m_.build(dev());
  // The tick counts only while the toggle is on: 0x10 applies the record's addressing in the first
  // row but not in the third, where 0x20 is needed. With the correction off, the addressing is not
  // applied.
  struct Case {
    uint32_t correct, toggle, tick;
    bool set;
  } cases[] = {{1, 0, 0x10, true}, {0, 0, 0, false}, {1, 1, 0x10, false}, {1, 1, 0x20, true}};
  for (const Case& c : cases) {
    // Brings the stage back to WRAP, the value expected when the record's addressing is not
    // applied; otherwise the CLAMP and MIRROR of an earlier case would remain.
    rend_reset_render_states(gRenderStateCache);
    gCorrectTexAddressing = c.correct;
    gToggleTexAddressing = c.toggle;
    gTickCount60 = c.tick;
    rend_set_material_textures(material());
    EXPECT_EQ(gRenderStateCache->texture[0], tex(0));
    EXPECT_EQ(gRenderStateCache->stage[0].u, uint32_t(c.set ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP)) << c.correct << c.toggle;
    EXPECT_EQ(gRenderStateCache->stage[0].v, uint32_t(c.set ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP));
  }
}

TEST_F(Textures, EffectsBufferStageAndItsCapture) {
  // Both stages name textures of the model, but the material flag makes the effects buffer take
  // their place in each.
  m_.materials[0].stages = {{0}, {1}};
  m_.materials[0].flags = MATERIAL_EFFECTS_BUFFER;
  m_.build(dev());
  IDirect3DTexture8* effects = nullptr;
  dev()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &effects);
  IDirect3DTexture8* saved = gEffectsBuffer2.colourTexture;  // the start-up's off-screen target
  gEffectsBuffer2.colourTexture = effects;
  gCaptureSwitches[CAPTURE_SWITCH_OFFSCREEN] = 1;
  rend_set_material_textures(material());
  EXPECT_EQ(args_of("SetTexture"), (Args{{0, addr(effects)}, {1, addr(effects)}}));
  EXPECT_EQ(gRenderStateCache->stage[1].u, uint32_t(D3DTADDRESS_CLAMP));
  // The switch works once: the first capture clears it, so two stages showing the same buffer
  // leave file 000 and no 001.
  EXPECT_EQ(gCaptureSwitches[CAPTURE_SWITCH_OFFSCREEN], 0);
  EXPECT_TRUE(std::filesystem::exists("OffscreenTex000.bmp"));
  EXPECT_FALSE(std::filesystem::exists("OffscreenTex001.bmp"));
  gEffectsBuffer2.colourTexture = saved;
  // Stages 0 and 1 still hold this texture in the cache. Unbinding comes before the release so
  // that no stage keeps a pointer to a freed texture.
  rend_invalidate_texture_surface(effects);
  effects->Release();
}

TEST_F(Textures, ShadowReceiversGetTheShadowBufferStages) {
  m_.materials[0].stages = {{0}};
  m_.build(dev());
  IDirect3DTexture8 *depth = nullptr, *colour = nullptr, *ramp = nullptr;
  dev()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &depth);
  dev()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &colour);
  dev()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ramp);
  CXBPackedResource& pack = gSystemTextures[0].resource;
  IDirect3DTexture8** savedList = pack.textures;
  const uint32_t savedCount = pack.textureCount;
  // This list lives on the stack, so the pack must get its own list back before the test returns.
  IDirect3DTexture8* list[1] = {ramp};
  pack.textures = list;
  pack.textureCount = 1;
  // The shadow buffer made at start-up is put back afterwards, so the shutdown releases it.
  const RENDER_TARGET made = gShadowBuffer.target;
  gShadowBuffer.target.colourTexture = colour;
  gPointLightCount = 1;
  gShadowRenderMode = 2;
  // With role 4 the shadow stages follow the material's own: one material stage puts the shadow
  // buffer in stage 1 and the ramp in stage 2, three in all. The depth texture is preferred and
  // the colour texture stands in when it is null. Role 1 keeps just the material's stage.
  struct Case {
    int32_t role;
    IDirect3DTexture8* depthTexture;
    Args bound;
    int32_t stages;
  } cases[] = {
      {4, depth, {{0, addr(m_.textureList[0])}, {1, addr(depth)}, {2, addr(ramp)}}, 3},
      {4, nullptr, {{0, addr(m_.textureList[0])}, {1, addr(colour)}, {2, addr(ramp)}}, 3},
      {1, depth, {{0, addr(m_.textureList[0])}}, 1},
  };
  for (const Case& c : cases) {
    rend_reset_render_states(gRenderStateCache);
    d3d8host::clear_trace();
    gShadowBuffer.target.depthTexture = c.depthTexture;
    gShadowRole = c.role;
    rend_set_material_textures(material());
    EXPECT_EQ(args_of("SetTexture"), c.bound) << c.role;
    EXPECT_EQ(gRenderStateCache->activeStageCount, c.stages);
    if (c.stages == 3) {
      EXPECT_EQ(gRenderStateCache->stage[1].u, uint32_t(D3DTADDRESS_CLAMP));
      EXPECT_EQ(gRenderStateCache->stage[2].v, uint32_t(D3DTADDRESS_CLAMP));
    }
  }
  pack.textures = savedList;
  pack.textureCount = savedCount;
  // The whole target is copied back, which undoes both the colour and the depth texture before the
  // test's own textures are released.
  gShadowBuffer.target = made;
  for (IDirect3DTexture8* t : {depth, colour, ramp}) {
    rend_invalidate_texture_surface(t);
    t->Release();
  }
}

TEST_F(Textures, InvalidationUnbindsEveryStageThatHoldsTheTexture) {
  m_.build(dev());
  // The linear binding leaves stages 0 and 2 at CLAMP, so finding WRAP afterwards proves that
  // invalidation reset them. Stage 1 holds another texture and must come through untouched.
  rend_set_linear_texture_surface(0, tex(0));
  rend_set_texture_surface(1, tex(1));
  rend_set_linear_texture_surface(2, tex(0));
  d3d8host::clear_trace();
  // The failure hits the first unbind, stage 0. Stage 2 must still be unbound after it, and the
  // cache forgets the texture in stage 0 even though the device refused.
  d3d8host::fail_call("SetTexture", D3DERR_INVALIDCALL);
  rend_invalidate_texture_surface(m_.textureList[0]);
  // A texture argument of 0 is the null texture. Stage 1 has no entry because it never held the
  // invalidated one.
  EXPECT_EQ(args_of("SetTexture"), (Args{{0, 0}, {2, 0}}));
  EXPECT_NE(log().find("SetTexture() fails when invalidating texture surface!\r\n"), std::string::npos);
  for (uint32_t s : {0u, 2u}) {
    EXPECT_EQ(gRenderStateCache->texture[s], nullptr);
    EXPECT_EQ(gRenderStateCache->stage[s].u, uint32_t(D3DTADDRESS_WRAP));
    EXPECT_EQ(gRenderStateCache->stage[s].v, uint32_t(D3DTADDRESS_WRAP));
  }
  EXPECT_EQ(gRenderStateCache->texture[1], tex(1));
}

}  // namespace
