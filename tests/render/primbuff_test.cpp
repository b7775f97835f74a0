// Prim blocks: opening and closing, their orders, the recorded states and the geometry checks.
#include <gtest/gtest.h>

#include "prim_fixture.h"

namespace {
using prim_test::PrimTest;

// The corners run in strip order, so four vertices make two triangles. Callers pass the address of
// the first float, three floats to a position here and two to a texture coordinate in kUv.
const float kQuad[4][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}};
const float kUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const uint32_t kWhite = 0x80808080u;

TEST_F(PrimTest, OneBlockAtATimeAndNoCameraMeansOnlyImmediateBlocks) {
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  ASSERT_NE(b, nullptr);
  // The refused open has to leave b as the open block, because the close that follows still hands
  // b back.
  EXPECT_FATAL(primsOpen(nullptr, nullptr, PRIMORDER_NOW), "Prim block is already open");
  primsClose(b);

  // The command pointer is the evidence here: if it has not moved after the null open and the
  // calls on the null block, none of them recorded anything.
  const RL_WORD* sub = gPrimCommandPtr;
  EXPECT_EQ(primsOpen(camera(0), nullptr, PRIMORDER_OVERLAY), nullptr);  // no visible camera
  // Every call on the null block does nothing.
  primsSetBlend(nullptr, 1);
  primsSetColourWriteMask(nullptr, 0, 1);
  primsAddStripCopyTextured(nullptr, 4, &kQuad[0][0], &kUv[0][0], &kWhite, 0);
  primsClose(nullptr);
  EXPECT_EQ(gPrimCommandPtr, sub);
  EXPECT_FALSE(primsBlockIsOpen());

  // A camera is made visible first, since with none visible an overlay open returns null, as
  // above, and the checks on the arguments would not be seen.
  showCameras(1);
  EXPECT_FATAL(primsOpen(nullptr, nullptr, PRIMORDER_OT), "primsOpen() - Camera must be specified for PRIMORDER_OT");
  EXPECT_FATAL(primsOpen(nullptr, nullptr, PRIMORDER_OVERLAY),
               "primsOpen() - Camera must be specified for PRIMORDER_OVERLAY");
  EXPECT_FATAL(primsOpen(camera(0), nullptr, 7), "Invalid primOrder");
  xbprim_begin_frame(int32_t(gOtherRenderList));  // a new recording clears the open block
  EXPECT_FALSE(primsBlockIsOpen());
}

TEST_F(PrimTest, OrderedBlocksSortByDepthAndTheFarAwayMarkerComesFirst) {
  showCameras(1);
  CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera(0));
  // The key is the distance along negative z: z -5 gives 5 and z -50 gives 50. The marker's z of
  // 600000 would give a negative key, yet it gets the fixed key 1.0e10.
  const xmathVector4 near{{0, 0, -5}, 1}, far{{0, 0, -50}, 1}, marker{{0, 0, 600000.0f}, 1};
  // The blocks are opened as near, marker, far, so neither the order of opening nor its reverse
  // matches the expected list; only sorting by key does.
  for (const xmathVector4* p : {&near, &marker, &far}) primsClose(primsOpen(camera(0), p, PRIMORDER_OT));
  std::vector<float> keys;
  for (ORDERED_PRIM* e = lists->ordered[gOtherRenderList]; e; e = e->next) keys.push_back(e->key);
  EXPECT_EQ(keys, (std::vector<float>{1.0e10f, 50.0f, 5.0f}));
  // An overlay block needs a camera but no position. It goes to a list of its own, with key 1 in
  // place of a depth.
  primsClose(primsOpen(camera(0), nullptr, PRIMORDER_OVERLAY));
  ASSERT_NE(lists->overlay[gOtherRenderList], nullptr);
  EXPECT_EQ(lists->overlay[gOtherRenderList]->key, 1.0f);
  EXPECT_EQ(lists->overlay[gOtherRenderList]->type, uint32_t(PRIM_DRAW_SUB_LIST));
}

TEST_F(PrimTest, TextureChangesAreRecordedOncePerPage) {
  loadTestSet();
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  const RL_WORD* before = gPrimCommandPtr;
  primsSetTextureFromVRAMTGA(b, 10);
  const RL_WORD* afterFirst = gPrimCommandPtr;
  primsSetTextureFromVRAMTGA(b, 285);  // the same page: no second change
  EXPECT_GT(afterFirst, before);
  EXPECT_EQ(gPrimCommandPtr, afterFirst);
  // The v range is read after the second call, so it must be right for sprite 285 even though that
  // call recorded no command.
  EXPECT_FLOAT_EQ(b->vMin, 0.5f);
  EXPECT_FLOAT_EQ(b->vMax, 1.0f);
  primsSetTextureFromVRAMTGA(b, 11);  // page 1
  EXPECT_GT(gPrimCommandPtr, afterFirst);
  // Index 745 is one past the last large button, 744. In the next check a null model fails on the
  // texture index, even with index 0.
  EXPECT_FATAL(primsSetTextureFromVRAMTGA(b, 745), "primsSetTextureFromVRAMTGA() - sprite index out of range");
  EXPECT_FATAL(primsSetTextureFromModel(b, nullptr, 0), "primsSetTextureFromModel() - model texture index out of range");
  primsClose(b);
}

TEST_F(PrimTest, GeometryChecksItsVertexCountsAndTheBuffersRoom) {
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  EXPECT_FATAL(primsAddStripCopyTextured(b, 2, &kQuad[0][0], &kUv[0][0], &kWhite, 0),
               "primsAddStripCopyTextured() - not enough vertices to form a primitive");
  EXPECT_FATAL(primsAddPrimCopyTextured(b, 2, &kQuad[0][0], &kUv[0][0], &kWhite, 0),
               "primsAddPrimCopyTextured() - not enough vertices to form a primitive");
  EXPECT_FATAL(primsAddStripCopyUntextured(b, 2, &kQuad[0][0], &kWhite, 0),
               "primsAddStripCopyUntextured() - not enough vertices to form a primitive");
  EXPECT_FATAL(primsAdd2DLine(b, 1, &kQuad[0][0], &kWhite, 0), "primsAdd2DLine() - not enough vertices to form a line");
  // The count is read after the refused calls, so the line's expected first vertex does not depend
  // on what they did to it.
  const uint32_t first = gPrimVertexBuffer->writeCount;
  const float line[2][2] = {{0, 0}, {5, 5}};
  primsAdd2DLine(b, 2, &line[0][0], &kWhite, 0);
  EXPECT_EQ(gPrimVertexBuffer->writeCount, first + 2);
  // The buffer takes vertices while the count stays below its capacity.
  gPrimVertexBuffer->writeCount = PRIM_T1_VERTICES - 4;
  // Four more vertices would bring the count to exactly PRIM_T1_VERTICES. That is not below the
  // capacity, so even an exact fit is refused.
  EXPECT_FATAL(primsAddStripCopyTextured(b, 4, &kQuad[0][0], &kUv[0][0], &kWhite, 0),
               "primsAddStripCopyTextured() - vertex buffer overflow!");
  // This undoes the pretended fill: the count is again just past the line's two vertices, so the
  // block closes holding only the line.
  gPrimVertexBuffer->writeCount = first + 2;
  primsClose(b);
  nextPass();
  const auto draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args[0], 3u);  // a line strip of one segment from the block's first vertex
  EXPECT_EQ(draws[0].args[1], uint64_t(first));
  EXPECT_EQ(draws[0].args[2], 1u);
}

TEST_F(PrimTest, AColourWriteMaskIsUndoneAtTheBlocksClose) {
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  primsSetColourWriteMask(b, 0, 1);
  primsAddStripCopyUntextured(b, 4, &kQuad[0][0], &kWhite, 0);
  primsClose(b);
  nextPass();
  const auto masks = renderStates(D3DRS_COLORWRITEENABLE);
  ASSERT_FALSE(masks.empty());
  EXPECT_EQ(masks.back(), 7u);  // red, green and blue; the close's 7 finds it set already
  struct Case {
    uint32_t noColour, noAlpha, mask;
  } cases[] = {{0, 0, 15}, {1, 0, 8}, {1, 1, 0}};
  // Alpha is bit 8 and the three colours together are 7, so dropping colour leaves 8 and dropping
  // both leaves 0. The pair {0, 1} is left out because its mask equals the close's 7, and the
  // second write would not show.
  for (const Case& c : cases) {
    b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
    primsSetColourWriteMask(b, c.noColour, c.noAlpha);
    primsClose(b);
    // The block's commands reach the device only in nextPass, so clearing the trace here removes
    // the earlier cases' writes and loses nothing of this one.
    d3d8host::clear_trace();
    nextPass();
    // The scene's start writes every channel; the block sets its mask and its close 7.
    const auto seen = renderStates(D3DRS_COLORWRITEENABLE);
    // The size is asserted because the next line steps back two entries from the end, which is
    // only valid when two exist.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(std::vector<uint64_t>(seen.end() - 2, seen.end()), (std::vector<uint64_t>{c.mask, 7})) << c.mask;
  }
}

TEST_F(PrimTest, ImmediateBlocksRunWhereTheMainListRecordsThem) {
  // The main list sets 3 before the block and 1 after it, while the block sets 2. Three different
  // values keep any of these writes from being skipped as already set, so the trace shows where
  // the block ran.
  render_list_add<&rend_set_cull_mode>(3u);
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  primsSetCullMode(b, 2);
  primsClose(b);
  render_list_add<&rend_set_cull_mode>(1u);
  nextPass();
  EXPECT_TRUE(inOrder(renderStates(D3DRS_CULLMODE), {3, 2, 1}));
}

}  // namespace
