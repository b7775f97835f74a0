// Render lists: the executor's word layout, the capacities at their limits, the heaps, the
// depth-ordered lists and a frame recorded in one pass and drawn in the next.
#include <gtest/gtest.h>

#include <vector>

#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "pc/pcrend.h"
#include "prim_fixture.h"
#include "render/model.h"
#include "render/renderxbox.h"

namespace {
using prim_test::PrimTest;

std::vector<std::vector<uint64_t>> gCalls;
void record0() { gCalls.push_back({}); }
void record2(uint32_t a, uint32_t b) { gCalls.push_back({a, b}); }
void record3(uint32_t a, uint32_t b, uint32_t c) { gCalls.push_back({a, b, c}); }
void recordFloat(float f, const int32_t* p) { gCalls.push_back({uint64_t(f * 10), uint64_t(*p)}); }

TEST(RenderListExecute, AnEmptyListRunsNothingAndReturnsTheSlotAfterItsEnd) {
  gCalls.clear();
  const RL_WORD list[2] = {0, 99};
  EXPECT_EQ(execute_render_list(list), list + 1);
  EXPECT_TRUE(gCalls.empty());
}

TEST(RenderListExecute, ControlWordsGiveTheArgumentCountAndTheInlineBytesSkipped) {
  gCalls.clear();
  const RL_WORD list[] = {rl_to_word(&rl_op<&record2>::call), 0x2, 7, 8,
                          rl_to_word(&rl_op<&record3>::call), 0x803, 1, 2, 3, 0xDEAD,  // 8 bytes of inline data
                          rl_to_word(&rl_op<&record0>::call), 0, 0, 55};
  EXPECT_EQ(execute_render_list(list), list + 13);
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[0], (std::vector<uint64_t>{7, 8}));
  EXPECT_EQ(gCalls[1], (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_TRUE(gCalls[2].empty());
}

TEST(RenderListExecute, FloatsAndPointersTravelByTheirBits) {
  gCalls.clear();
  static const int32_t value = 42;
  RL_WORD list[5] = {};
  rl_op<&recordFloat>::store(list, 2.5f, &value);
  execute_render_list(list);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0], (std::vector<uint64_t>{25, 42}));
}

TEST(RenderListExecute, MoreThanSixArgumentsIsAFailedCheck) {
  const RL_WORD list[] = {rl_to_word(&rl_op<&record0>::call), 7, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FATAL(execute_render_list(list), "execute_render_list() - invalid number of function arguments");
}

TEST_F(PrimTest, HeapsRoundAndStopAtTheirCapacity) {
  char* a = static_cast<char*>(render_list_heap_alloc(6, 0, nullptr));
  char* b = static_cast<char*>(render_list_heap_alloc(28, 0, nullptr));
  EXPECT_EQ(b - a, 8);
  const uint32_t source[4] = {1, 2, 3, 4};
  auto* c = static_cast<uint32_t*>(render_list_heap_alloc(13, 16, source));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 16, 0u);
  EXPECT_EQ(c[2], 3u);
  xbprim_begin_frame(1);
  ASSERT_NE(render_list_heap_alloc(29999, 0, nullptr), nullptr);
  ASSERT_NE(render_list_heap_alloc(1, 1, nullptr), nullptr);  // exactly 30000 used
  EXPECT_FATAL(render_list_heap_alloc(1, 1, nullptr), "Render List Heap has overflowed");

  const xmathVector4 v{{1, 2, 3}, 0.5f};
  const xmathVector4* copy = render_list_add_vec4(&v);
  EXPECT_EQ(copy->z, 3.0f);
  EXPECT_EQ(copy->w, 1.0f);
  for (uint32_t i = 1; i < RL_VECTORS; ++i) ASSERT_NE(render_list_add_vec4(nullptr), nullptr);
  EXPECT_FATAL(render_list_add_vec4(nullptr), "render_list_add_vec4() - Vec4 heap has overflowed");

  xmathMatrix m{};
  m.m[7] = 9.0f;
  EXPECT_EQ(render_list_add_matrix(&m)->m[7], 9.0f);
  for (uint32_t i = 1; i < RL_MATRICES; ++i) ASSERT_NE(render_list_add_matrix(nullptr), nullptr);
  EXPECT_FATAL(render_list_add_matrix(nullptr), "render_list_add_matrix() - Matrix heap has overflowed");

  for (uint32_t i = 0; i < RL_ORDERED; ++i) ASSERT_NE(render_list_alloc_ordered(), nullptr);
  EXPECT_EQ(render_list_alloc_ordered(), nullptr);  // the recorder then skips the draw
}

TEST_F(PrimTest, ListsRefuseTheAppendThatWouldOverrunThem) {
  // A one-argument entry takes three slots; the terminator needs one more.
  struct Case {
    bool main;
    uint32_t capacity;
    const char* message;
  } cases[] = {{true, RL_MAIN_WORDS, "Main Render List has overflowed!"},
               {false, RL_SUB_WORDS, "Sub-routine Render List has overflowed!"}};
  for (const Case& c : cases) {
    xbprim_begin_frame(1);
    RL_WORD*& at = c.main ? gRenderListPtr : gPrimCommandPtr;
    const RL_WORD* start = at;
    const uint32_t fits = (c.capacity - 1) / 3;
    for (uint32_t i = 0; i < fits; ++i) {
      if (c.main) render_list_add<&rend_set_cull_mode>(1u);
      else render_list_add_sub<&rend_set_cull_mode>(1u);
    }
    EXPECT_EQ(uint32_t(at - start), fits * 3);
    // What is left is below one entry and its terminator: the next append fails and writes nothing.
    if (c.main) EXPECT_FATAL(render_list_add<&rend_set_cull_mode>(1u), c.message);
    else EXPECT_FATAL(render_list_add_sub<&rend_set_cull_mode>(1u), c.message);
    EXPECT_EQ(uint32_t(at - start), fits * 3);
  }
}

ORDERED_PRIM* keyed(float key) {
  ORDERED_PRIM* r = render_list_alloc_ordered();
  r->key = key;
  return r;
}

TEST_F(PrimTest, OrderedListsSortStablyAndOnlyWithAVisibleCamera) {
  ORDERED_HEADS heads = {nullptr, nullptr};
  render_list_insert_ordered(&heads, keyed(5));
  EXPECT_EQ(heads[1], nullptr);  // no visible camera: nothing is inserted
  showCameras(1);
  ORDERED_PRIM* r[4] = {keyed(5), keyed(1), keyed(3), keyed(3)};
  for (ORDERED_PRIM* e : r) render_list_insert_ordered(&heads, e);
  render_list_insert_ordered(&heads, r[2]);  // already in: left as it is
  std::vector<ORDERED_PRIM*> order;
  for (ORDERED_PRIM* e = heads[1]; e; e = e->next) order.push_back(e);
  EXPECT_EQ(order, (std::vector<ORDERED_PRIM*>{r[0], r[2], r[3], r[1]}));
  EXPECT_EQ(heads[0], nullptr);  // the set being executed is untouched
}

TEST_F(PrimTest, AnOrderedListDrawsItsSubListsInKeyOrderAndRefusesUnknownTypes) {
  showCameras(1);
  CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera(0));
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(render_list_camera_lists(camera(1)), nullptr);  // not visible: no lists
  // Two blocks of one recorded call each, the nearer (greater key) drawn first.
  for (uint32_t mode : {2u, 3u}) {
    ORDERED_PRIM* r = keyed(mode == 2 ? 1.0f : 2.0f);
    r->type = PRIM_DRAW_SUB_LIST;
    r->data = gPrimCommandPtr;
    render_list_add_sub<&rend_set_cull_mode>(mode);
    render_list_end(gPrimCommandPtr++);
    render_list_insert_ordered(&lists->ordered, r);
  }
  render_list_add<&render_list_draw_ordered_list>(&lists->ordered, 0u);
  d3d8host::clear_trace();
  nextPass();
  std::vector<uint64_t> cull;
  for (const auto& c : d3d8host::calls_of("SetRenderState"))
    if (c.args[0] == D3DRS_CULLMODE) cull.push_back(c.args[1]);
  // Each entry turns culling off, then its block sets its own: 3 (the nearer) before 2.
  ASSERT_GE(cull.size(), 3u);
  EXPECT_EQ(std::vector<uint64_t>(cull.end() - 3, cull.end()), (std::vector<uint64_t>{3, 1, 2}));
  // The colour-write mask the list restores writes all channels.
  EXPECT_EQ(gRenderStateCache->colourWriteMask, 15u);

  showCameras(1);
  ORDERED_PRIM* bad = keyed(1.0f);
  bad->type = 1;
  render_list_insert_ordered(&lists->ordered, bad);
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  xbprim_lock_dynamic_VBs(int32_t(gRenderList));
  EXPECT_FATAL(render_list_draw_ordered_list(&lists->ordered, 0), "render_list_draw_ordered_list() - Unknown Prim_Draw_Type");
}

TEST_F(PrimTest, AFrameRecordedInOnePassIsDrawnAndPresentedInTheNext) {
  render_list_add<&rend_set_cull_mode>(3u);
  add_prim_text("AB", 10, 10, 128, 128, 128, 128);
  d3d8host::clear_trace();
  gPresentEnable = 0;
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  worldSubmitFrame(0);  // the previous pass was not drawn: nothing is executed
  EXPECT_EQ(rend_test::render_state_calls(D3DRS_CULLMODE), 0u);
  worldBeginFrame();
  render_list_add<&rend_set_cull_mode>(3u);
  nextPass();
  EXPECT_EQ(gPresentEnable, 1u);  // the flush marked the frame as drawn
  EXPECT_EQ(gInScene, 1);  // inside the scene the flush began
  bool culled = false;
  for (const auto& c : d3d8host::calls_of("SetRenderState")) culled |= c.args[0] == D3DRS_CULLMODE && c.args[1] == 3;
  EXPECT_TRUE(culled);
  // The vertex-shader constants of the flush reach the device.
  bool c33 = false;
  for (const auto& c : d3d8host::calls_of("SetVertexShaderConstant")) c33 |= c.args[0] == 33;
  EXPECT_TRUE(c33);
}

}  // namespace

namespace {

// A level of detail whose body holds n transparent sections (the record is the body's start).
struct TransparentLod {
  std::vector<uint8_t> body;
  LOD lod;
  explicit TransparentLod(uint32_t n) : body(0x40 + n * PRIM_SECTION_SIZE, 0) {
    le::put16(&body[LOD_OFF_TRANSPARENT_COUNT], uint16_t(n));
    le::put32(&body[LOD_OFF_TRANSPARENT], 0x40);
    lod.base = lod.record = body.data();
    lod.size = uint32_t(body.size());
  }
  uint8_t* section(uint32_t i) { return &body[0x40 + i * PRIM_SECTION_SIZE]; }
};

TEST_F(PrimTest, TransparentSectionsSortByDepthOrByTheirBias) {
  showCameras(1);
  CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera(0));
  TransparentLod t(4);
  le::putf(t.section(0) + 8, -20.0f);                     // centre z -20: key 20
  le::putf(t.section(1) + 8, -5.0f);                      // key 5
  t.section(2)[0x1F] = 7;                                 // sort bias 7: key 500000 - 7
  le::put32(t.section(3) + PRIM_SECTION_OFF_DRAW_FLAGS, 0x8);  // flag bit 3: key 500000
  xmathVector4 colour{{1, 0.5f, 0.25f}, 0};
  for (uint32_t i = 0; i < 4; ++i)
    ASSERT_NE(render_list_add_ordered_section(&lists->ordered, nullptr, &t.lod, i, &colour, nullptr, camera(0), 1,
                                              3, int32_t(i)),
              nullptr);
  EXPECT_EQ(render_list_add_ordered_section(&lists->ordered, nullptr, &t.lod, 4, &colour, nullptr, camera(0), 1, 3, 0),
            nullptr);  // past the level's sections
  std::vector<float> keys;
  std::vector<uint32_t> sections;
  for (ORDERED_PRIM* e = lists->ordered[gOtherRenderList]; e; e = e->next) {
    keys.push_back(e->key);
    const auto* d = static_cast<const SECTION_DRAW_RECORD*>(e->data);
    sections.push_back(d->section);
    EXPECT_EQ(e->type, uint32_t(PRIM_DRAW_SECTION));
    EXPECT_EQ(d->colour, &colour);
    EXPECT_EQ(d->matrixArg, 3);
  }
  EXPECT_EQ(keys, (std::vector<float>{500000.0f, 499993.0f, 20.0f, 5.0f}));
  EXPECT_EQ(sections, (std::vector<uint32_t>{3, 2, 0, 1}));
  // Drawn in the next pass without an object: the colour is loaded with w set to 1.
  render_list_add<&render_list_draw_ordered_list>(&lists->ordered, 0u);
  nextPass();
  EXPECT_EQ(colour.w, 1.0f);
}

TEST_F(PrimTest, TheFrameRateLineIsADebugTextWhileStatsAreOn) {
  gDisplayStats = 0;
  render_list_draw_frame_rate();
  EXPECT_EQ(gPrimPools[gOtherRenderList].textCount, 0u);
  gDisplayStats = 1;
  render_list_draw_frame_rate();
  gDisplayStats = 0;
  ASSERT_EQ(gPrimPools[gOtherRenderList].textCount, 1u);
  const TEXT_RECORD& t = gPrimPools[gOtherRenderList].texts[0];
  EXPECT_EQ(t.x, 24.0f);
  EXPECT_EQ(t.y, 300.0f);
  EXPECT_EQ(t.debug, 1u);
  EXPECT_NE(std::string(t.text).find(" fps\n"), std::string::npos);
}

TEST_F(PrimTest, TheFailurePagesDrawTheirLinesThroughTheTextPool) {
  vramtexUseSet(prim_test::testSet());
  const PLAT_TEXT_LINE lines[2] = {{30, 40, -1, "AB", 255, 255, 255, 255}, {30, 80, -1, "C", 207, 207, 207, 207}};
  const PLAT_TEXT_PAGE page{0xFF000000u, 1, {128, 128, 128, 128}, 1.0f, lines, 2};
  d3d8host::clear_trace();
  xbox_draw_text_page(page);
  const auto draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u);  // one run of one page a line
  EXPECT_EQ(draws[0].args[2], 4u);
  EXPECT_EQ(draws[1].args[2], 2u);
  EXPECT_EQ(calls("Present"), 1u);
  // The scene the page began ends before the present: the device refuses a present inside one.
  std::vector<std::string> order;
  for (const auto& c : d3d8host::trace())
    if (c.method == "BeginScene" || c.method == "EndScene" || c.method == "Present") order.push_back(c.method);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[order.size() - 2], "EndScene");
  EXPECT_EQ(order.back(), "Present");
}

}  // namespace
