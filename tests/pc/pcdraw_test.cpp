// Sections and primitives on the trace device: type codes, material set-up (alpha test, cull,
// blends and z bias, shader adaption), streams and indices behind the cache, the software-skinned
// section through its pre-draw routine, and the immediate parts of the renderer's own buffers.
#include <gtest/gtest.h>

#include "draw_fixture.h"
#include "host/d3d8host.h"
#include "pc/pcneeds.h"
#include "pc/pcresourcevb.h"
#include "pc/pcshadertables.h"
#include "render/appresource.h"
#include "support/fatal.h"

namespace {
using namespace draw_test;
using Args = std::vector<std::vector<uint64_t>>;

// Fixture for tests that draw sections of the model held in m_. A test fills in the specs, calls
// m_.build, takes a DRAW_PART from part() and then runs the material step, the draw step or both
// on it.
class Sections : public DrawTest {
 protected:
  // A failed lookup is reported but does not end the test, so the caller still receives d in
  // whatever state the call left it.
  DRAW_PART part(uint32_t i = 0) {
    DRAW_PART d;
    EXPECT_TRUE(rend_model_draw_part(&m_.model, &m_.lod, false, i, d));
    return d;
  }
  // Makes the fixture's object, model and LOD the current ones. The skinned tests attach their
  // output buffers to the object before calling this.
  void drawObject() { rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0); }
};

// The type code is the top byte of drawFlags, and it picks both the device method and the device's
// primitive type. Codes 10 and 7 both draw indexed, but as device types 4 and 1. Start vertex 5
// shows up only in the unindexed arguments; an indexed draw passes it to SetIndices as the base
// vertex instead.
TEST_F(Sections, TypeCodesPickTheDrawCall) {
  struct Case {
    uint32_t code;
    const char* method;  // null: a failed check and no draw
    std::vector<uint64_t> args;
  } cases[] = {
      {4, "DrawPrimitive", {4, 5, 2}},
      {10, "DrawIndexedPrimitive", {4, 0, 6, 9, 2}},
      {7, "DrawIndexedPrimitive", {1, 0, 6, 9, 2}},
      {13, nullptr, {}},
      {0, nullptr, {}},
  };
  for (const Case& c : cases) {
    m_.release();
    m_.opaque = {SectionSpec{}};
    m_.opaque[0].drawFlags = c.code << 24;
    m_.opaque[0].startVertex = 5;
    m_.opaque[0].vertexCount = 6;
    m_.opaque[0].startIndex = 9;
    m_.opaque[0].primitives = 2;
    m_.build(dev());
    rend_clear_draw_stats();
    d3d8host::clear_trace();
    DRAW_PART d = part();
    // Codes 13 and 0 must stop at the fatal check. The empty traces prove that neither draw method
    // was reached before it.
    if (!c.method) {
      EXPECT_FATAL(rend_execute_draw(&d), "rend_execute_draw() - Primitive type invalid");
      EXPECT_TRUE(d3d8host::calls_of("DrawPrimitive").empty());
      EXPECT_TRUE(d3d8host::calls_of("DrawIndexedPrimitive").empty());
      continue;
    }
    rend_execute_draw(&d);
    EXPECT_EQ(args_of(c.method), Args{c.args}) << c.code;
    // The statistics are indexed by the section's type code, not by the device's primitive type,
    // so code 10 counts in slot 10 although the device is given 4. The first table adds up
    // primitives (2 here), the second adds up calls.
    EXPECT_EQ(gDrawPrimitives[c.code], 2u);
    EXPECT_EQ(gDrawCalls[c.code], 1u);
  }
  // Nothing is drawn while the shader could not be set.
  gShaderSetOk = 0;
  m_.release();
  // Only the flags change here; the other fields keep the values of the last case in the table.
  m_.opaque[0].drawFlags = 4u << 24;
  m_.build(dev());
  d3d8host::clear_trace();
  DRAW_PART d = part();
  rend_execute_draw(&d);
  EXPECT_TRUE(d3d8host::calls_of("DrawPrimitive").empty());
}

// The section is the default one, with type code 10 and one primitive, and these are the numbers
// the log line must carry. The type logged is the section's code, not the device's value.
TEST_F(Sections, FailedDrawNamesTheModel) {
  m_.build(dev());
  drawObject();
  d3d8host::fail_call("DrawIndexedPrimitive", D3DERR_INVALIDCALL);
  DRAW_PART d = part();
  rend_execute_draw(&d);
  EXPECT_NE(log().find("  DrawPrimitive() call fails!\r\n  Model [drawn], PrimType [10], NumFaces [1]\r\n"),
            std::string::npos);
  // The call is counted even though the device refused it.
  EXPECT_EQ(gDrawCalls[10], 1u);
}

// The reference is 112 scaled by the material colour's alpha and cut to its low eight bits. Alpha
// 0.5 gives 56, and alpha 3.0 gives 336, which wraps to 80. An alpha of 1e30 is far outside the
// integer range and must give 0.
TEST_F(Sections, AlphaTestReferenceFollowsTheMaterialColour) {
  m_.materials = {MaterialSpec{}};
  m_.materials[0].flags = MATERIAL_ALPHA_TEST;
  m_.build(dev());
  const float half[4] = {1, 1, 1, 0.5f}, big[4] = {1, 1, 1, 3.0f}, huge[4] = {1, 1, 1, 1e30f};
  struct Case {
    const float* colour;  // null: none set, as when the scene began
    uint32_t ref;
  } cases[] = {{nullptr, 112}, {half, 56}, {big, 336 & 0xFF}, {huge, 0}};
  // The case without a colour has to come first, because a colour once set stays in force for the
  // cases after it.
  for (const Case& c : cases) {
    if (c.colour) rend_set_material_colour(c.colour);
    DRAW_PART d = part();
    rend_set_section_material(&d);
    EXPECT_EQ(gRenderStateCache->alphaTestEnable, 1u);
    EXPECT_EQ(gRenderStateCache->alphaFunction, uint32_t(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(gRenderStateCache->alphaReference, c.ref);
  }
  // The alpha channel is not written while the section draws, and comes back after it.
  gRenderStateCache->colourWriteMask = 0xF;
  // Clearing the trace here leaves only the state changes made by the section's own draw.
  d3d8host::clear_trace();
  DRAW_PART d = part();
  rend_draw_section(&d);
  std::vector<uint64_t> masks;
  for (const auto& c : d3d8host::calls_of("SetRenderState"))
    if (c.args[0] == D3DRS_COLORWRITEENABLE) masks.push_back(c.args[1]);
  // The mask starts as 15 with all four channels on. Dropping the alpha bit, 8, gives 7 for the
  // draw, and the second write puts 15 back.
  EXPECT_EQ(masks, (std::vector<uint64_t>{7, 15}));
  // Without the flag the test is off.
  m_.release();
  m_.materials[0].flags = 0;
  m_.build(dev());
  d = part();
  rend_set_section_material(&d);
  EXPECT_EQ(gRenderStateCache->alphaTestEnable, 0u);
}

// Covers what the material step sets and what the draw step undoes. Outside shadow mode 1 the bias
// is written on both sides of the draw: 0 or 8 before it and 0 after it. In shadow mode 1 culling
// is off and the draw leaves the bias as it finds it.
TEST_F(Sections, CullModeBlendAndZBias) {
  struct Case {
    uint32_t blend, drawFlags;
    // An override of 0 means none, so the material's own blend kind is used, as in the rows with
    // blend 3 and final blend 3.
    int32_t shadowMode, override_;
    uint32_t cull, biasAfterMaterial, biasAfterDraw, finalBlend;
  } cases[] = {
      {0, 0, 0, 0, D3DCULL_CW, 0, 0, 0},
      {0, DRAW_TWO_SIDED, 0, 0, D3DCULL_NONE, 0, 0, 0},
      {0, DRAW_Z_BIAS, 0, 0, D3DCULL_CW, 8, 0, 0},
      {3, 0, 0, 0, D3DCULL_CW, 8, 0, 3},
      {3, 0, 1, 0, D3DCULL_NONE, 8, 8, 3},  // shadow mode 1 keeps the bias after the draw
      {0, 0, 1, 0, D3DCULL_NONE, 5, 5, 0},  // ... and leaves it alone for kind 0
      {3, 0, 0, 5, D3DCULL_CW, 8, 0, 5},    // the override's kind is set, the material's bias kept
  };
  for (const Case& c : cases) {
    m_.release();
    m_.materials = {MaterialSpec{}};
    m_.materials[0].blend = c.blend;
    // The default type code 10 is put back in the top byte, since assigning the flag bits alone
    // would leave type 0, which the draw refuses.
    m_.opaque[0].drawFlags = (10u << 24) | c.drawFlags;
    m_.build(dev());
    gShadowRenderMode = c.shadowMode;
    gFinalBlendOverride = c.override_;
    // The bias starts at 5, a value that neither step writes, so a 5 found later shows that the
    // bias was left alone.
    gRenderStateCache->zBias = 5;
    DRAW_PART d = part();
    rend_set_section_material(&d);
    EXPECT_EQ(gRenderStateCache->cullMode, c.cull) << c.blend << " " << c.drawFlags << " " << c.shadowMode;
    EXPECT_EQ(gRenderStateCache->zBias, c.biasAfterMaterial) << c.blend << " " << c.shadowMode;
    EXPECT_EQ(gRenderStateCache->finalBlendKind, int32_t(c.finalBlend));
    EXPECT_EQ(gRenderStateCache->specularEnable, 0u);
    rend_execute_draw(&d);
    EXPECT_EQ(gRenderStateCache->zBias, c.biasAfterDraw) << c.blend << " " << c.shadowMode;
  }
}

// The material step runs the section's shader type through the adaption before binding it. With
// three directional lights type 69 becomes 71, and the recorded call shows that the setter
// receives only the adapted type.
TEST_F(Sections, ShaderTypeIsAdaptedAndBound) {
  m_.opaque[0].shader = 69;
  m_.build(dev());
  gDirLightCount = 3;
  DRAW_PART d = part();
  rend_set_section_material(&d);
  EXPECT_EQ(gCurrentShader, 71);
  EXPECT_EQ(gShaderCalls, (std::vector<int>{71}));
  m_.release();
  // 145 is refused by the same check when it comes from a section as when it is passed in
  // directly.
  m_.opaque[0].shader = 145;
  m_.build(dev());
  d = part();
  EXPECT_FATAL(rend_set_section_material(&d), "rend_shader_adaption() - invalid shader selected");
}

// One or two directional lights move type 0 up by 1, three or four by 2. A point light counts only
// in shadow mode 2 and for an unskinned section: type 0 then goes to 3, or to 4 with one
// directional light as well. Type 120 moves by 1 instead, and type 1 stays put even with four
// lights. A pixel shader other than 0 appears only in the rows with flag 0x80.
TEST_F(Sections, ShaderAdaptionStepsThroughTheVariants) {
  struct { int32_t type; int32_t dir, point, mode; uint32_t flags; bool skinned; int32_t want, ps; } cases[] = {
      {0, 0, 0, 0, 0, false, 0, 0},   {0, 1, 0, 0, 0, false, 1, 0},   {0, 2, 0, 0, 0, false, 1, 0},
      {0, 3, 0, 0, 0, false, 2, 0},   {0, 4, 0, 0, 0, false, 2, 0},   {69, 1, 0, 0, 0, false, 70, 0},
      {69, 3, 0, 0, 0, false, 71, 0}, {0, 1, 1, 2, 0, false, 4, 0},   {12, 0, 1, 2, 0x80, false, 15, 19},
      {0, 0, 1, 2, 0x80, false, 3, 20}, {0, 0, 1, 2, 0, true, 0, 0}, {120, 0, 1, 2, 0x80, false, 121, 19},
      {0, 0, 1, 1, 0, false, 0, 0},   {1, 4, 0, 0, 0, false, 1, 0},
  };
  for (auto c : cases) {
    gDirLightCount = c.dir;
    gPointLightCount = c.point;
    gShadowRenderMode = c.mode;
    gShadowFlags = c.flags;
    EXPECT_EQ(rend_shader_adaption(c.type, c.skinned), c.want) << c.type << " " << c.dir << " " << c.point;
    EXPECT_EQ(gAdaptedPixelShader, c.ps) << c.type;
  }
  // Only the directional count needs resetting, because the last row has already left the point
  // count, the mode and the flags at 0.
  gDirLightCount = 0;
  rend_shader_adaption(4, false);
  EXPECT_EQ(gShadowRole, 4);
  EXPECT_FATAL(rend_shader_adaption(-1, false), "invalid shader selected");
  EXPECT_FATAL(rend_shader_adaption(145, false), "invalid shader selected");
}

// The two sections share both buffers and the start vertex, so the second finds everything in the
// cache and the device sees one call of each kind.
TEST_F(Sections, StreamAndIndicesAreSetOnlyWhenTheyChange) {
  m_.opaque = {SectionSpec{}, SectionSpec{}};
  m_.opaque[0].startVertex = 5;
  m_.opaque[1].startVertex = 5;
  m_.build(dev());
  for (uint32_t i : {0u, 1u}) {
    DRAW_PART d = part(i);
    rend_draw_section(&d);
  }
  EXPECT_EQ(args_of("SetStreamSource"), (Args{{0, addr(m_.vertexBuffer), 44}}));
  // Start vertex 5 arrives as the base vertex of SetIndices, so the base is part of what the cache
  // has to remember along with the buffer.
  EXPECT_EQ(args_of("SetIndices"), (Args{{addr(m_.indexBuffer), 5}}));
  EXPECT_EQ(gRenderStateCache->streamBuffer[0], m_.vertexBuffer);
  // The index buffer is forgotten by its invalidation (a failure is logged, the cache forgets).
  d3d8host::fail_call("SetIndices", D3DERR_INVALIDCALL);
  rend_invalidate_index_buffer();
  EXPECT_EQ(gRenderStateCache->indexBuffer, nullptr);
  EXPECT_EQ(gRenderStateCache->indexBaseVertex, 0u);
  EXPECT_NE(log().find("SetIndices() fails when invaliding index buffer!\r\n"), std::string::npos);
  // With the cache emptied, drawing the first section again must bind the same indices once more.
  // Had the cache kept the old pointer, this call would be missing.
  d3d8host::clear_trace();
  DRAW_PART d = part(0);
  rend_draw_section(&d);
  EXPECT_EQ(args_of("SetIndices"), (Args{{addr(m_.indexBuffer), 5}}));
  // The stream source setter of skin meshes: change only, failure logged.
  d3d8host::clear_trace();
  rend_set_stream_source(1, m_.vertexBuffer, 44);
  rend_set_stream_source(1, m_.vertexBuffer, 44);
  EXPECT_EQ(args_of("SetStreamSource"), (Args{{1, addr(m_.vertexBuffer), 44}}));
  d3d8host::fail_call("SetStreamSource", D3DERR_INVALIDCALL);
  // The cache takes the new null buffer although the device call fails, so it no longer holds the
  // old buffer for stream 1.
  rend_set_stream_source(1, nullptr, 32);
  EXPECT_NE(log().find("  SetStreamSource() fails! stride [32]\r\n"), std::string::npos);
  EXPECT_EQ(gRenderStateCache->streamBuffer[1], nullptr);
}

// The pre-draw routine writes down what it was asked to skin.
struct PreDrawSeen {
  MeshVertexBuffer* vb;
  // A copy, because gSkinDraw is a pointer to state of the draw in progress; a stored pointer
  // could not tell the two sections apart later.
  SkinDraw skin;
  bool hadOutput;
};
// The routine is given nothing but the vertex buffer, so its records go into a global, which the
// test empties before drawing.
std::vector<PreDrawSeen> gPreDraws;
// Records the request and writes no vertices. A null gSkinDraw is recorded as a default SkinDraw
// instead of being read.
void recordingPreDraw(MeshVertexBuffer* vb) {
  gPreDraws.push_back({vb, gSkinDraw ? *gSkinDraw : SkinDraw{}, gSkinOutput != nullptr});
}

std::vector<uint8_t> packedOneBone(uint32_t count) {
  // 0x127: position, normal, one bone, one pair, colour: 40 bytes each.
  le::Writer w;
  for (uint32_t i = 0; i < count; ++i) {
    // The vertex number is both the x position and the low bits of the colour, so every vertex can
    // be told apart. All of them use bone 0.
    w.f32(float(i)), w.f32(0), w.f32(0);
    w.f32(0), w.f32(0), w.f32(1);
    w.u32(0);
    w.f32(0.5f), w.f32(0.25f);
    w.u32(0xFF000000u | i);
  }
  return w.bytes;
}

// Two sections of one skinned mesh take vertices 0 to 1 and 2 to 3. Each is skinned by the type's
// pre-draw routine into an output buffer of its own, and the draw then reads that buffer.
TEST_F(Sections, SkinnedSectionDrawsItsOutputBufferThroughThePreDrawRoutine) {
  m_.bones = 2;
  m_.flags = MODEL_FLAG_SKINNED;
  m_.opaque = {SectionSpec{}, SectionSpec{}};
  m_.opaque[0].startVertex = 0;
  m_.opaque[0].vertexCount = 2;
  m_.opaque[1].startVertex = 2;
  m_.opaque[1].vertexCount = 2;
  m_.opaque[0].shader = m_.opaque[1].shader = 30;
  m_.build(dev());
  // The mesh's vertex buffer becomes a skinned one of four vertices.
  std::vector<uint8_t> data = packedOneBone(4);
  MeshVertexBuffer& vb = m_.vertexRecord();
  // The record now describes four vertices of 40 bytes in the packed format, matching the data
  // made above.
  vb = MeshVertexBuffer{4, 0, 0x127, 0x127, 40, nullptr};
  uint32_t desc[3] = {0u << 16 | 1, 0, 0};
  IDirect3DVertexBuffer8* none = nullptr;
  pcresource_vb_create(desc, data.data(), &none, &vb);
  const SkinBuffer* skin = pcresource_skin_buffer(&vb);
  ASSERT_NE(skin, nullptr);
  // One output buffer is made for each range of first vertex and count. The ranges must match the
  // sections' startVertex and vertexCount set above.
  SKIN_OUTPUT* out = pcresource_create_output_buffers({{&vb, 0, 2}, {&vb, 2, 2}});
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->buffers.size(), 2u);
  // Links each section to its buffer; the index is the position in the list of ranges just passed.
  m_.lod.sections->opaque[0].outputIndex = 0;
  m_.lod.sections->opaque[1].outputIndex = 1;
  m_.object.skinOutput = out;
  // The shader type table is global, so the routine is saved here and put back at the end for
  // later tests.
  PreDrawFn saved = gShaderTypes[30].preDraw;
  gShaderTypes[30].preDraw = recordingPreDraw;
  gPreDraws.clear();
  drawObject();
  d3d8host::clear_trace();
  rend_draw_opaque_lod(&m_.lod, 0xFFFF);
  // Each section is skinned into its own buffer, which is bound in place of the packed one,
  // and its indices count from the buffer's start.
  ASSERT_EQ(gPreDraws.size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(gPreDraws[i].vb, &vb);
    EXPECT_EQ(gPreDraws[i].skin.firstVertex, 2 * i);
    EXPECT_EQ(gPreDraws[i].skin.vertexCount, 2u);
    EXPECT_EQ(gPreDraws[i].skin.outputIndex, i);
    EXPECT_TRUE(gPreDraws[i].hadOutput);
  }
  // The stride comes from the skin buffer's own description, since the output layout can differ
  // from the packed one.
  EXPECT_EQ(args_of("SetStreamSource"),
            (Args{{0, addr(out->buffers[0]), skin->desc.stride}, {0, addr(out->buffers[1]), skin->desc.stride}}));
  // Section 1 starts at vertex 2 of the mesh but at vertex 0 of its own buffer. Both sections
  // therefore use base vertex 0, and one SetIndices call serves them.
  EXPECT_EQ(args_of("SetIndices"), (Args{{addr(m_.indexBuffer), 0}}));
  // The same section again: its buffer is bound already and is not skinned again.
  rend_draw_sec(&m_.lod, false, 1);
  // This relies on section 1 having been drawn last, so that its output buffer is the one still
  // bound.
  EXPECT_EQ(gPreDraws.size(), 2u);
  // A skinned buffer needs a pre-draw routine.
  gShaderTypes[30].preDraw = nullptr;
  // Section 0 is used because its buffer is not the bound one, so the draw has to skin and meets
  // the missing routine.
  DRAW_PART d = part(0);
  EXPECT_FATAL(rend_draw_section(&d), "Skinned vertex buffer with no pre-draw func set!");
  gShaderTypes[30].preDraw = saved;
  // The object and the cached draw state let go of the output buffers before these are freed, so
  // neither is left with a pointer to a released buffer.
  m_.object.skinOutput = nullptr;
  rend_forget_draw_state();
  pcresource_free_output_vb(out);
  pcresource_vb_release(&vb);
}

// An animated-light section skinned in the shader pipeline has a 32-byte output layout. Its own
// routine (type 124) writes the positions at that stride; a type whose routine writes the 44-byte
// layout would run past the buffer and over the colours, so it leaves the buffer as made.
TEST_F(Sections, PreDrawRoutineWritesOnlyAnOutputOfItsOwnLayout) {
  gPipelineKind = 2;
  // The install call below replaces table entries, so the four from 124 on are kept and restored
  // after the cases.
  PreDrawFn saved[4];
  for (uint32_t i = 0; i < 4; ++i) saved[i] = gShaderTypes[124 + i].preDraw;
  shaders_install_pre_draw(false);
  struct Case {
    int32_t shader;
    bool skinned;
  } cases[] = {{124, true}, {30, false}};
  for (const Case& c : cases) {
    m_.release();
    m_.bones = 2;
    m_.flags = MODEL_FLAG_SKINNED;
    m_.opaque = {SectionSpec{}};
    m_.opaque[0].vertexCount = 4;
    m_.opaque[0].shader = c.shader;
    m_.build(dev());
    // 0x305: position, one bone, colour, four animated-light words: 36 bytes each.
    le::Writer w;
    for (uint32_t i = 0; i < 4; ++i) {
      w.f32(float(i)), w.f32(0), w.f32(0);
      w.u32(0);
      w.u32(0xFF000000u | i);
      // Four words that differ from one another, so a write that ran over them would show up in
      // the byte comparison.
      for (uint32_t k = 0; k < 4; ++k) w.u32(0x11111111u * k);
    }
    MeshVertexBuffer& vb = m_.vertexRecord();
    vb = MeshVertexBuffer{4, 0, 0x305, 0x305, 36, nullptr};
    uint32_t desc[3] = {0, 0, 0};
    pcresource_vb_create(desc, w.bytes.data(), nullptr, &vb);
    SKIN_OUTPUT* out = pcresource_create_output_buffers({{&vb, 0, 4}});
    ASSERT_NE(out, nullptr);
    // The output drops the bone word: 12 bytes of position, 4 of colour and 16 of light words make
    // 32, against 36 in the packed vertex.
    ASSERT_EQ(pcresource_skin_buffer(&vb)->desc.stride, 32u);
    // Copies the four 32-byte vertices out under a read-only lock, because the locked pointer may
    // not be used after Unlock.
    auto bytes = [&] {
      uint8_t* p = nullptr;
      EXPECT_GE(out->buffers[0]->Lock(0, 0, &p, D3DLOCK_READONLY), 0);
      std::vector<uint8_t> b(p, p + 4 * 32);
      out->buffers[0]->Unlock();
      return b;
    };
    // The contents before any skinning; the unskinned positions are already in the buffer at this
    // point.
    const std::vector<uint8_t> made = bytes();
    m_.object.skinOutput = out;
    drawObject();
    rend_draw_opaque_lod(&m_.lod, 0xFFFF);
    // The section is drawn in both cases; only the skinning write depends on the layout.
    EXPECT_EQ(gDrawCalls[10], 1u) << c.shader;
    const std::vector<uint8_t> now = bytes();
    for (uint32_t j = 0; j < 4; ++j) {
      // Bone 0 of the second set is tagged 200 along x.
      EXPECT_EQ(le::f32(now.data() + 32 * j), c.skinned ? 200.0f + float(j) : float(j)) << c.shader << " " << j;
      // The colour follows the 12 bytes of position. A routine writing at a 44-byte stride would
      // put other data over it.
      EXPECT_EQ(le::u32(now.data() + 32 * j + 12), 0xFF000000u | j) << c.shader << " " << j;
    }
    if (!c.skinned) {
      // Comparing all the bytes also covers the light words, which the checks for each vertex do
      // not read.
      EXPECT_EQ(now, made);
    }
    m_.object.skinOutput = nullptr;
    rend_forget_draw_state();
    // The counters start from zero again, so the next case can expect exactly one call.
    rend_clear_draw_stats();
    pcresource_free_output_vb(out);
    pcresource_vb_release(&vb);
  }
  for (uint32_t i = 0; i < 4; ++i) gShaderTypes[124 + i].preDraw = saved[i];
}

// The renderer's own buffers have no model behind them. The set-up call fills a SECTION_DRAW,
// which is turned into a DRAW_PART and then goes through the same material and draw steps as a
// model section.
TEST_F(Sections, ImmediatePartsUseTheRenderersOwnMaterialsAndBuffers) {
  m_.build(dev());
  VERTEX_BUFFER vb;
  vb.buffer = m_.vertexBuffer;
  vb.stride = 44;
  // Six vertices written make two triangles, which is the primitive count expected in the
  // DrawPrimitive call below.
  vb.writeCount = 6;
  SECTION_DRAW quads;
  vb_section_setup_quads(&quads, &vb);
  DRAW_PART d = rend_immediate_draw_part(&quads);
  EXPECT_EQ(d.material.native, &gTextureDisplayMaterial);
  EXPECT_EQ(d.typeCode, 4u);
  EXPECT_EQ(d.drawFlags, DRAW_TWO_SIDED);
  rend_draw_section(&quads);
  EXPECT_EQ(args_of("SetStreamSource"), (Args{{0, addr(m_.vertexBuffer), 44}}));
  EXPECT_EQ(args_of("DrawPrimitive"), (Args{{4, 0, 2}}));
  EXPECT_EQ(gRenderStateCache->cullMode, uint32_t(D3DCULL_NONE));
  EXPECT_EQ(gShaderCalls, (std::vector<int>{134}));
  // An unknown material name draws with no material.
  quads.material = "no such material";
  EXPECT_EQ(rend_immediate_draw_part(&quads).material.native, nullptr);
  rend_draw_section(&quads);
  EXPECT_EQ(d3d8host::calls_of("DrawPrimitive").size(), 2u);
}

// A separate suite for rend_execute_draw_prim, which takes a type, a start, a count and an
// optional buffer instead of a section.
class Primitives : public DrawTest {};

// Unlike the section path, a bad type here is refused by returning false, without a fatal error.
// Even type 7, which a section may use, is turned away.
TEST_F(Primitives, OnlyKnownTypesReachTheDevice) {
  m_.build(dev());
  EXPECT_TRUE(rend_execute_draw_prim(4, 3, 2, nullptr));
  EXPECT_EQ(args_of("DrawPrimitive"), (Args{{4, 3, 2}}));
  EXPECT_EQ(gDrawPrimitives[4], 2u);
  EXPECT_EQ(gDrawCalls[4], 1u);
  // The last two values would index far beyond the counters kept for each type, so the type must
  // be checked before they are touched.
  for (uint32_t type : {0u, 7u, 13u, 0x7FFFFFFFu, 0xFFFFFFFFu}) EXPECT_FALSE(rend_execute_draw_prim(type, 0, 1, nullptr)) << type;
  EXPECT_EQ(d3d8host::calls_of("DrawPrimitive").size(), 1u);
  EXPECT_NE(log().find("Got a QUADLIST primitive type!"), std::string::npos);
  gShaderSetOk = 0;
  EXPECT_FALSE(rend_execute_draw_prim(4, 0, 1, nullptr));
  EXPECT_EQ(d3d8host::calls_of("DrawPrimitive").size(), 1u);
}

TEST_F(Primitives, BuffersAreBoundAndNamed) {
  m_.build(dev());
  // Static, so that the lambda can reach it without a capture and still serve as a plain hook. It
  // is cleared first because its contents outlive a single run of the test.
  static std::vector<std::string> texts;
  texts.clear();
  rend_set_trace_hook([](const char* t) { texts.push_back(t); });
  ASSERT_NE(gPrimQuadVB[1].buffer, nullptr);
  EXPECT_TRUE(rend_execute_draw_prim(5, 0, 2, &gPrimQuadVB[1]));
  // The hook is removed straight after the draw, so only this draw's text is collected.
  rend_set_trace_hook(nullptr);
  EXPECT_EQ(args_of("SetStreamSource"), (Args{{0, addr(gPrimQuadVB[1].buffer), gPrimQuadVB[1].stride}}));
  EXPECT_EQ(gPrimQuadVB[1].stride, 44u);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "rend_execute_draw_prim(): 5, 0, 2, Prim Quad VB\r\n");
  // A primitive draw leaves no section set as the current one.
  EXPECT_EQ(gDrawSection, nullptr);
  struct Named {
    const void* record;
    const char* name;
  } names[] = {{&gRenderListT1VB[0], "RenderList T1 VB"}, {&gRenderListT2VB[1], "RenderList T2 VB"},
               {&gLShadowVB[0], "LShadow VB"},           {&gTextVB[1], "Text VB"},
               {&gPrimQuadVB[0], "Prim Quad VB"},        {&gLine3DVB[1], "Line 3D VB"}};
  // The name goes with the whole array, so either element of a pair is recognised by its address.
  for (const Named& n : names) EXPECT_STREQ(rend_get_vb_name(n.record), n.name);
  MeshVertexBuffer other;
  char expected[64];
  // A record outside the renderer's arrays is named by its address. The expected text is built
  // with the same %p format, because the look of a pointer varies between platforms.
  std::snprintf(expected, sizeof expected, "Static VB [%p]\r\n", static_cast<void*>(&other));
  EXPECT_STREQ(rend_get_vb_name(&other), expected);
}

// The modulate colour is split into red, green, blue and alpha: 0x80FF4000 becomes 1, 64/255, 0
// and 128/255 in c39, with c38 all zero. A colour of 0 gives c38 all ones and c39 all zeros.
TEST_F(Primitives, ColourConstantsOnTheShaderPipelineOnly) {
  m_.build(dev());
  struct Case {
    int kind;
    uint32_t modulate;
    float c38[4], c39[4];
    bool loaded;
  } cases[] = {
      {2, 0, {1, 1, 1, 1}, {0, 0, 0, 0}, true},
      {2, 0x80FF4000, {0, 0, 0, 0}, {1, 64 / 255.0f, 0, 128 / 255.0f}, true},
      {1, 0x80FF4000, {}, {}, false},
  };
  for (const Case& c : cases) {
    gPipelineKind = c.kind;
    gModulateColour = c.modulate;
    // The flag has to be raised for each case, because the draw clears it, even on pipeline 1
    // where no constants are loaded.
    gColourConstantsDirty = 1;
    d3d8host::clear_trace();
    rend_execute_draw_prim(4, 0, 1, nullptr);
    EXPECT_EQ(gColourConstantsDirty, 0);
    auto consts = d3d8host::calls_of("SetVertexShaderConstant");
    EXPECT_EQ(consts.size(), c.loaded ? 2u : 0u) << c.kind;
    if (!c.loaded) continue;
    float k[4];
    // The values are read back from the device, so the check covers what reached the registers.
    dev()->GetVertexShaderConstant(38, k, 1);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(k[i], c.c38[i]);
    dev()->GetVertexShaderConstant(39, k, 1);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(k[i], c.c39[i]);
  }
  // The colour is global and would otherwise carry over into later tests.
  gModulateColour = 0;
}

TEST_F(Primitives, EmptyCommandsDoNothingAndTheSubListTraceIsPassedOn) {
  d3d8host::clear_trace();
  rend_cmd_nop();
  rend_cmd_nop2();
  rend_nop();
  EXPECT_TRUE(d3d8host::trace().empty());
  // The sub-list trace reaches only the empty trace hook: nothing goes to the device.
  rend_trace_sub_render_list("overlay");
  // A null list name must be accepted as well.
  rend_trace_sub_render_list(nullptr);
  EXPECT_TRUE(d3d8host::trace().empty());
}

}  // namespace
