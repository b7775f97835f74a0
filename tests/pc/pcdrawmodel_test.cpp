// Object matrices of rigid, skinned and bone-palette models, the shadow-buffer matrix, and the
// opaque sections of a level of detail, on the trace device.
#include <gtest/gtest.h>

#include "draw_fixture.h"
#include "pc/pcneeds.h"
#include "support/fatal.h"

namespace {
using namespace draw_test;

class ObjectMatrices : public DrawTest {};

float translation(const xmathMatrix& m) { return m.m[12]; }

TEST_F(ObjectMatrices, RigidModelLoadsBoneZeroAsItsWorld) {
  // The object's placement is tagged 10, bone 0 tagged 100, the view-projection 1000.
  struct Case {
    int kind;
    uint32_t bones;
    bool hidden, noMatrices;
    std::vector<int> slots;
    float last;  // translation of the last matrix handed over
  } cases[] = {
      {2, 1, false, false, {PIPE_WORLD, PIPE_WORLD_VIEW_PROJ}, 1100},
      {1, 1, false, false, {PIPE_WORLD, PIPE_WORLD, PIPE_VIEW, PIPE_PROJECTION}, 2000},
      {2, 1, true, false, {PIPE_WORLD, PIPE_WORLD_VIEW_PROJ}, -90000},
      // No bone matrices, or no bone at all: the placement stands in for bone 0.
      {2, 1, false, true, {PIPE_WORLD, PIPE_WORLD_VIEW_PROJ}, 1010},
      {2, 0, false, false, {PIPE_WORLD, PIPE_WORLD_VIEW_PROJ}, 1010},
  };
  xmathMatrix view = tagged(1000), proj = tagged(2000);
  for (const Case& c : cases) {
    m_.release();
    m_.bones = c.bones;
    m_.build(dev());
    if (c.hidden) m_.boneWords[0] = 0;
    if (c.noMatrices) m_.object.boneMatrices[0] = m_.object.boneMatrices[1] = nullptr;
    gPipelineKind = c.kind;
    gViewMatrix = c.kind == 1 ? &view : nullptr;
    gProjMatrix = c.kind == 1 ? &proj : nullptr;
    gViewProjMatrix = tagged(1000);
    gBonePaletteCount = 5;
    gSlotCalls.clear();
    rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 3);
    EXPECT_EQ(slots_called(), c.slots) << c.kind << " " << c.bones;
    ASSERT_FALSE(gSlotCalls.empty());
    EXPECT_EQ(translation(gSlotCalls[0].m), 10.0f);
    if (c.kind == 1) {
      EXPECT_EQ(translation(gSlotCalls[1].m), 100.0f);
      EXPECT_EQ(translation(gSlotCalls[2].m), 1000.0f);
    }
    EXPECT_EQ(translation(gSlotCalls.back().m), c.last) << c.kind << " " << c.bones;
    EXPECT_EQ(gBonePaletteCount, 0);
  }
  EXPECT_EQ(gDrawObject, &m_.object);
  EXPECT_EQ(gDrawModel, &m_.model);
  EXPECT_EQ(gDrawLod, &m_.lod);
  EXPECT_EQ(gDrawInstance, 3);
}

TEST_F(ObjectMatrices, WholePaletteFromTheSetTheModelUses) {
  // Three bones, bone 1 hidden. Unskinned: first set with hidden bones; skinned: the second set
  // whole, or with hidden bones when the model says bones may be hidden.
  struct Case {
    uint32_t flags;
    float want[3];
  } cases[] = {
      {0x0, {100, -90000, 102}},
      {0x1, {200, 201, 202}},
      {0x80000001u, {200, -90000, 202}},
  };
  for (const Case& c : cases) {
    m_.release();
    m_.bones = 3;
    m_.flags = c.flags;
    m_.build(dev());
    m_.boneWords[1] = 0;
    gSlotCalls.clear();
    rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0);
    ASSERT_EQ(gBonePaletteCount, 3) << c.flags;
    for (int b = 0; b < 3; ++b) EXPECT_EQ(translation(gBonePalette[b]), c.want[b]) << c.flags << " bone " << b;
    EXPECT_EQ(slots_called(), (std::vector<int>{PIPE_WORLD, PIPE_VIEW_PROJ}));
  }
}

TEST_F(ObjectMatrices, FollowsTheFrameCopy) {
  m_.bones = 2;
  m_.build(dev());
  std::vector<xmathMatrix> other = {tagged(300), tagged(301)};
  m_.object.boneMatrices[1] = other.data();
  gMatrixBuffer = 1;
  rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0);
  EXPECT_EQ(translation(gSlotCalls[0].m), 11.0f);
  EXPECT_EQ(translation(gBonePalette[1]), 301.0f);
}

TEST_F(ObjectMatrices, SkinOutputOfTheModelBeingDrawn) {
  m_.bones = 2;
  m_.build(dev());
  MODEL worn, other;
  worn.body = other.body = m_.model.body;
  auto* primary = reinterpret_cast<SKIN_OUTPUT*>(&m_);
  auto* second = reinterpret_cast<SKIN_OUTPUT*>(&worn);
  m_.object.skinOutput = primary;
  m_.object.secondModel = &worn;
  m_.object.secondSkinOutput = second;
  rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0);
  EXPECT_EQ(gSkinOutput, primary);
  rend_set_object_matrices(&m_.object, &worn, &m_.lod, 0);
  EXPECT_EQ(gSkinOutput, second);
  rend_set_object_matrices(&m_.object, &other, &m_.lod, 0);
  EXPECT_EQ(gSkinOutput, second);  // neither of its models: left as it was
  rend_reset_draw_state();
  EXPECT_EQ(gSkinOutput, nullptr);
  EXPECT_EQ(gDrawObject, nullptr);
  EXPECT_EQ(gDrawModel, nullptr);
  m_.object.skinOutput = nullptr;
  m_.object.secondSkinOutput = nullptr;
}

TEST_F(ObjectMatrices, ShadowBufferMatrixInShadowMode2) {
  gShadowProjectionMatrix = tagged(5000);
  for (uint32_t bones : {1u, 2u}) {
    m_.release();
    m_.bones = bones;
    m_.build(dev());
    gShadowRenderMode = 2;
    gSlotCalls.clear();
    rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0);
    ASSERT_EQ(gSlotCalls.back().slot, PIPE_BONE);
    EXPECT_EQ(gSlotCalls.back().index, 0u);
    // Rigid: the placement times the projection; otherwise the projection alone.
    EXPECT_EQ(translation(gSlotCalls.back().m), bones == 1 ? 5010.0f : 5000.0f);
    gShadowRenderMode = 0;
    gSlotCalls.clear();
    rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0);
    for (const SlotCall& c : gSlotCalls) EXPECT_NE(c.slot, PIPE_BONE);
  }
  gShadowProjectionMatrix = xmathMatrix{};
}

TEST_F(ObjectMatrices, WithoutAnObjectNothingIsLoaded) {
  m_.build(dev());
  rend_set_object_matrices(nullptr, &m_.model, &m_.lod, 0);
  EXPECT_TRUE(gSlotCalls.empty());
  EXPECT_EQ(gDrawModel, &m_.model);
  EXPECT_FATAL(set_extra_object_render_matrices(nullptr, &m_.model, &m_.lod),
               "set_extra_object_render_matrices() - Need a valid object reference");
}

class BonePalettes : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    m_.bones = 4;
    m_.flags = 0x1;
    m_.palettes = {{3, 1}, {2, 9}};  // bone 9 is not the model's
    m_.opaque = {SectionSpec{}, SectionSpec{}, SectionSpec{}};
    m_.opaque[2].palette = 1;
  }
};

TEST_F(BonePalettes, EachSectionLoadsItsPaletteOnce) {
  m_.build(dev());
  rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0);
  EXPECT_EQ(gCurrentBonePalette, -1);
  DRAW_PART parts[3];
  for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(rend_model_draw_part(&m_.model, &m_.lod, false, i, parts[i]));
  rend_draw_section(&parts[0]);
  EXPECT_EQ(gCurrentBonePalette, 0);
  ASSERT_EQ(gBonePaletteCount, 2);
  EXPECT_EQ(translation(gBonePalette[0]), 203.0f);  // skinned: the second set
  EXPECT_EQ(translation(gBonePalette[1]), 201.0f);
  // The same palette again is not copied again.
  m_.secondSet[3] = tagged(999);
  rend_draw_section(&parts[1]);
  EXPECT_EQ(translation(gBonePalette[0]), 203.0f);
  // A bone outside the model's bones is hidden rather than read past the matrices.
  rend_draw_section(&parts[2]);
  EXPECT_EQ(gCurrentBonePalette, 1);
  EXPECT_EQ(translation(gBonePalette[0]), 202.0f);
  EXPECT_EQ(translation(gBonePalette[1]), -90000.0f);
  // A hidden bone, and the palette is loaded anew after it was forgotten.
  m_.boneWords[3] = 0;
  rend_set_bone_palette(&m_.object, &m_.model, &m_.lod, -1);
  rend_draw_section(&parts[0]);
  EXPECT_EQ(translation(gBonePalette[0]), -90000.0f);
  EXPECT_EQ(gDrawCalls[10], 3u + 1u);
}

TEST_F(BonePalettes, CountsAndIndicesOutsideThePalettesAreRefused) {
  m_.palettes = {{0}};
  struct Case {
    uint32_t count;
    int32_t p;
    const char* failure;  // null: loads
  } cases[] = {
      {38, 0, nullptr},
      {39, 0, "Invalid bone palette used drawn"},
      {256, 0, "Invalid bone palette used drawn"},
      {257, 0, "Model contains too many bones (for HW palette size) drawn"},
      {0, 0, "Invalid bone palette used drawn"},
      {1, 12, "Invalid bone palette used drawn"},
      {1, -2, "Invalid bone palette used drawn"},
  };
  for (const Case& c : cases) {
    m_.release();
    m_.paletteCounts = {c.count};
    m_.build(dev());
    gCurrentBonePalette = -1;
    if (c.failure) {
      EXPECT_FATAL(rend_set_bone_palette(&m_.object, &m_.model, &m_.lod, c.p), c.failure);
      EXPECT_EQ(gCurrentBonePalette, -1) << c.count;
    } else {
      rend_set_bone_palette(&m_.object, &m_.model, &m_.lod, c.p);
      EXPECT_EQ(gBonePaletteCount, int32_t(c.count));
      EXPECT_EQ(translation(gBonePalette[37]), 200.0f);  // bone 0, as the list's zeros say
    }
  }
  EXPECT_FATAL(rend_set_bone_palette(&m_.object, &m_.model, nullptr, 0), "Null lod???");
}


// A shadow body may be shorter than a level-of-detail record and then holds no bone palettes:
// the model draws with its whole palette, and nothing is read past the body (the bytes where a
// record keeps its palette counts here say palettes 0 and 1 have a bone, and the section asks
// for palette 1).
TEST_F(BonePalettes, ShortShadowBodyHoldsNoPalettes) {
  m_.build(dev());
  for (bool withSection : {false, true}) {
    std::vector<uint8_t> body(LOD_SHADOW_MIN + (withSection ? PRIM_SECTION_SIZE : 0), 0);
    if (withSection) {
      le::put16(&body[LOD_OFF_OPAQUE_COUNT], 1);
      le::put32(&body[LOD_OFF_OPAQUE], LOD_SHADOW_MIN);
      uint8_t* s = &body[LOD_SHADOW_MIN];
      le::put32(s, 1);
      le::put32(s + 4, 1);
      le::put16(s + PRIM_SECTION_OFF_FLAGS, 0x40);
      le::put32(s + PRIM_SECTION_OFF_VERTEX_COUNT, 3);
      le::put32(s + PRIM_SECTION_OFF_BONE_PALETTE, 1);
      le::put32(s + PRIM_SECTION_OFF_PRIM_COUNT, 1);
      le::put32(s + PRIM_SECTION_OFF_DRAW_FLAGS, 10u << 24);
    }
    LOD shadow;
    shadow.base = shadow.record = body.data();
    shadow.size = uint32_t(body.size());
    shadow.resource = m_.lod.resource;
    if (withSection) shadow.sections->opaque = {m_.lod.sections->opaque[0]};
    d3d8host::clear_trace();
    rend_set_object_matrices(&m_.object, &m_.model, &shadow, 0);
    ASSERT_EQ(gBonePaletteCount, 4) << withSection;
    EXPECT_EQ(translation(gBonePalette[3]), 203.0f);
    rend_draw_opaque_lod(&shadow, 0xFFFF);
    EXPECT_EQ(d3d8host::calls_of("DrawIndexedPrimitive").size(), withSection ? 1u : 0u);
    EXPECT_EQ(gCurrentBonePalette, -1);
    EXPECT_EQ(gBonePaletteCount, 4);
    rend_forget_draw_state();
  }
}

class OpaqueLod : public DrawTest {};

TEST_F(OpaqueLod, LayerMaskChoosesTheSectionsAndCountsTheRest) {
  m_.opaque = {SectionSpec{}, SectionSpec{}, SectionSpec{}, SectionSpec{}};
  m_.opaque[0].flags = 0x40;
  m_.opaque[1].flags = 0x20;
  m_.opaque[2].flags = 0x10 | 0x40;  // transparent: the ordered list draws it
  m_.opaque[3].flags = 0x41;
  m_.opaque[3].primitives = 7;
  m_.build(dev());
  rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0);
  gRenderStateCache->zWriteEnable = 0;
  struct Case {
    uint32_t mask, draws, skipped;
  } cases[] = {{0x40, 2, 1}, {0x20, 1, 2}, {0x61, 3, 0}, {0, 0, 3}};
  for (const Case& c : cases) {
    d3d8host::clear_trace();
    gSkippedSections = 0;
    rend_draw_opaque_lod(&m_.lod, c.mask);
    EXPECT_EQ(d3d8host::calls_of("DrawIndexedPrimitive").size(), c.draws) << c.mask;
    EXPECT_EQ(gSkippedSections, c.skipped) << c.mask;
  }
  EXPECT_EQ(gRenderStateCache->zWriteEnable, 1u);
  EXPECT_EQ(gDrawPrimitives[10], 1u + 7u + 1u + 1u + 7u + 1u);
}

TEST_F(OpaqueLod, NullOrWithoutGeometry) {
  m_.build(dev());
  rend_draw_opaque_lod(nullptr, 0xFFFF);
  EXPECT_EQ(gDrawLod, nullptr);
  EXPECT_TRUE(d3d8host::calls_of("DrawIndexedPrimitive").empty());
  m_.lod.resource = nullptr;
  EXPECT_FATAL(rend_draw_opaque_lod(&m_.lod, 0xFFFF), "LOD Geometry resource is missing!");
}

TEST_F(OpaqueLod, SectionsOutsideTheBodyAreNotDrawn) {
  m_.opaque = {SectionSpec{}, SectionSpec{}};
  m_.build(dev());
  DRAW_PART d;
  EXPECT_TRUE(rend_model_draw_part(&m_.model, &m_.lod, false, 1, d));
  EXPECT_FALSE(rend_model_draw_part(&m_.model, &m_.lod, false, 2, d));
  EXPECT_FALSE(rend_model_draw_part(&m_.model, &m_.lod, true, 0, d));
  // The array's offset moved so that its second section runs past the body.
  const uint32_t moved = m_.lod.size - PRIM_SECTION_SIZE - 4;
  le::put32(m_.lod.record + LOD_OFF_OPAQUE, moved);
  le::put16(m_.lod.base + moved + PRIM_SECTION_OFF_FLAGS, 0x40);
  le::put32(m_.lod.base + moved + PRIM_SECTION_OFF_DRAW_FLAGS, 10u << 24);
  EXPECT_FALSE(rend_model_draw_part(&m_.model, &m_.lod, false, 1, d));
  rend_draw_opaque_lod(&m_.lod, 0xFFFF);
  EXPECT_EQ(d3d8host::calls_of("DrawIndexedPrimitive").size(), 1u);
}

TEST_F(OpaqueLod, TransparentSectionThroughTheOrderedList) {
  m_.transparent = {SectionSpec{}};
  m_.transparent[0].primitives = 5;
  m_.transparent[0].startIndex = 9;
  m_.build(dev());
  rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0);
  rend_draw_sec(&m_.lod, true, 0);
  EXPECT_EQ(args_of("DrawIndexedPrimitive"), (std::vector<std::vector<uint64_t>>{{4, 0, 3, 9, 5}}));
}

}  // namespace
