// Debug displays: the performance display's lines, the graphs and their labels, the axes, the
// nearest-light dump and the free camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/debugdisp.h"
#include "core/inputxb.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/profile.h"

namespace {

// One recorded debugText call. The hook takes no colour, so the record keeps whatever
// printSetColour set last.
struct Text {
  std::string text;
  int32_t x, y;
  uint32_t colour;
};
// One graphLineStrip call: xy holds x and y in turn, so point k sits at 2k and 2k + 1.
struct Strip {
  std::vector<float> xy;
  uint32_t colour;
};
struct Line {
  float from[3], to[3];
  uint32_t colour;
};
std::vector<Text> gTexts;
std::vector<Strip> gStrips;
std::vector<Line> gLines;
// Carries over from one text to the next, as clear() leaves it alone.
uint32_t gColour = 0;
int gOpens = 0, gCloses = 0;

// Swaps the drawing hooks for recorders, so a test reads back the texts, strips and lines a
// display would have drawn. The hooks and profile slots are global: SetUp saves or resets them
// before a test and TearDown puts the hooks back.
class DebugDisplays : public ::testing::Test {
 protected:
  void SetUp() override {
    keptDraw_ = inspectorDrawHooks();
    keptScene_ = debugSceneHooks();
    INSPECTOR_DRAW_HOOKS h{};
    h.debugText = [](const char* t, int32_t x, int32_t y) { gTexts.push_back({t, x, y, gColour}); };
    h.printSetColour = [](uint32_t c) { gColour = c; };
    // The graph's expected heights rest on this value: its base line lies at 448 - 40 = 408.
    h.screenHeight = [] { return 448; };
    h.line3d = [](const float* a, const float* b, uint32_t c) {
      gLines.push_back({{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, c});
    };
    h.graphOpen = [] { ++gOpens; };
    h.graphLineStrip = [](const float* xy, int32_t n, uint32_t c) {
      // Copies the 2 * n floats, so the record does not depend on the caller's buffer after the
      // call.
      gStrips.push_back({std::vector<float>(xy, xy + 2 * n), c});
    };
    h.graphClose = [] { ++gCloses; };
    inspectorSetDrawHooks(h);
    debugSetSceneHooks(DEBUG_SCENE_HOOKS{});
    clear();
    for (PROFILE_SLOT& s : gProfileSlots) s.graph = 0, s.depth = 0;
    gShowPerformance = 0;
    // The reset goes through a draw of its own, so the averages in the tests start from 0; the
    // clear() after it drops anything that draw recorded.
    gResetPerformance = 1;  // counters from zero
    profileDrawDisplay();
    clear();
  }
  void TearDown() override {
    for (PROFILE_SLOT& s : gProfileSlots) s.graph = 0;
    gShowPerformance = 0;
    inspectorSetDrawHooks(keptDraw_);
    debugSetSceneHooks(keptScene_);
  }
  static void clear() {
    gTexts.clear();
    gStrips.clear();
    gLines.clear();
    gOpens = gCloses = 0;
    // Moves the frame count on as well, so a clear() between two draws makes the second one a new
    // frame.
    ++gTotalFrameCount;
  }
  INSPECTOR_DRAW_HOOKS keptDraw_{};
  DEBUG_SCENE_HOOKS keptScene_{};
};

TEST_F(DebugDisplays, NothingShownDrawsNothing) {
  gProfileSlots[0].cycles += 500;
  profileDrawDisplay();
  EXPECT_TRUE(gTexts.empty());
  EXPECT_TRUE(gStrips.empty());
  EXPECT_EQ(gOpens, 0);
}

TEST_F(DebugDisplays, PerformanceLinesShowEachSlotsValueMaximumAndAverage) {
  // The cycle counters are running totals and the display shows what was added since the last
  // draw, hence += here and in the later frames.
  gProfileSlots[0].cycles += 1000;
  gProfileSlots[2].cycles += 250;
  gShowPerformance = 1;
  profileDrawDisplay();
  // A slot gives two texts, its name and then its numbers, so the numbers of slot k are text 2k +
  // 1.
  ASSERT_EQ(gTexts.size(), size_t(2 * PROFILE_SLOT_COUNT));
  EXPECT_EQ(gTexts[0].text, gProfileSlots[0].name);
  // Text positions are in sixteenths of a pixel: 1280 is pixel 80, and the 160 between lines is 10
  // pixels.
  EXPECT_EQ(gTexts[0].x, 1280);
  EXPECT_EQ(gTexts[0].y, 416);
  // The average takes 5 percent of the new value: 0.05 * 1000 = 50 from a start of 0, and 12.5 for
  // the 250 of slot 2.
  EXPECT_EQ(gTexts[1].text, "1000   (max 1000) (avg 50.00)");
  EXPECT_EQ(gTexts[1].x, 4000);
  EXPECT_EQ(gTexts[5].text, "250   (max 250) (avg 12.50)");
  EXPECT_EQ(gTexts[5].y, 416 + 160 * 2);
  EXPECT_EQ(gTexts[1].colour, 63u | 63u << 8 | 63u << 16 | 64u << 24);
  // A quieter frame: the value drops, the maximum stays, the average moves 5 percent.
  clear();
  gProfileSlots[0].cycles += 600;
  profileDrawDisplay();
  // 0.95 * 50 + 0.05 * 600 = 77.5.
  EXPECT_EQ(gTexts[1].text, "600   (max 1000) (avg 77.50)");
  // A slot inside an open timed section keeps its last value.
  clear();
  gProfileSlots[0].depth = 1;
  gProfileSlots[0].cycles += 123456;
  profileDrawDisplay();
  EXPECT_EQ(gTexts[1].text.substr(0, 4), "600 ");
  gProfileSlots[0].depth = 0;
  // Takes the cycles out again, so the running total is back where the last counted frame left it.
  gProfileSlots[0].cycles -= 123456;
}

TEST_F(DebugDisplays, GraphFrameStripsAndLabels) {
  // Slot 0 has no graph here, but its cycles are the whole frame against which the other slot is
  // scaled.
  gProfileSlots[0].cycles += 1000;
  gProfileSlots[2].cycles += 250;
  gProfileSlots[2].graph = 1;
  profileDrawDisplay();
  EXPECT_EQ(gOpens, 1);
  EXPECT_EQ(gCloses, 1);
  ASSERT_EQ(gStrips.size(), 4u);  // the frame, the slot's history, its average and maximum
  // The frame is 256 pixels wide from x 30 and 262 high, from the base line at 408 up to 146.
  const std::vector<float> frame = {30, 408, 286, 408, 286, 146, 30, 146, 30, 408};
  EXPECT_EQ(gStrips[0].xy, frame);
  EXPECT_EQ(gStrips[0].colour, 0xFFFFFFFFu);
  const Strip& history = gStrips[1];
  // 127 points of two floats, 2 pixels apart: the last is at 30 + 2 * 126 = 282.
  ASSERT_EQ(history.xy.size(), 2u * 127u);
  EXPECT_EQ(history.colour, 0xFFFF0000u);  // the slot's colour with alpha 255
  EXPECT_EQ(history.xy[0], 30.0f);
  EXPECT_EQ(history.xy[2 * 126], 282.0f);
  // 250 of the frame's 1000 cycles: 65 of 262 pixels, the newest point at the right end.
  EXPECT_EQ(history.xy[2 * 126 + 1], 448.0f - 40.0f - 65.0f);
  EXPECT_EQ(history.xy[2 * 125 + 1], 408.0f);
  EXPECT_EQ(gStrips[3].xy, (std::vector<float>{30, 408 - 250.0f, 288, 408 - 250.0f}));  // the maximum
  EXPECT_EQ(gStrips[2].xy[0], 30.0f);
  EXPECT_EQ(gStrips[2].xy[2], 288.0f);
  ASSERT_EQ(gTexts.size(), 1u);
  // The percentage comes from the whole-pixel height: 262 * 250 / 1000 = 65.5 is cut to 65, and 65
  // / 262 is 24.8 percent, not 25.
  EXPECT_EQ(gTexts[0].text, std::string(gProfileSlots[2].name) + " ( 24.8 % )");
  // Pixel 296, 10 to the right of the frame; the y below puts the label level with the newest
  // point, at pixel 343.
  EXPECT_EQ(gTexts[0].x, 4736);
  EXPECT_EQ(gTexts[0].y, 16 * (448 - 65 - 40));
  EXPECT_EQ(gTexts[0].colour, 0xFFFF0000u);
  // The next frame scrolls the history one point left.
  clear();
  // Slot 2 gets nothing this time, so its new point lies on the base line while the 65-pixel point
  // moves to index 125.
  gProfileSlots[0].cycles += 1000;
  profileDrawDisplay();
  EXPECT_EQ(gStrips[1].xy[2 * 125 + 1], 448.0f - 40.0f - 65.0f);
  EXPECT_EQ(gStrips[1].xy[2 * 126 + 1], 408.0f);
}

TEST_F(DebugDisplays, GraphMenusHoldOneSwitchPerSlot) {
  INSPECTOR_MENU* info = inspectorAddMenu(nullptr, "Info", "Info");
  profileGraphsInit(info);
  ASSERT_EQ(info->itemCount, 2);
  // An item's target depends on its type: a submenu here, the address of the slot's graph flag for
  // a switch.
  auto* graphs = static_cast<INSPECTOR_MENU*>(info->firstItem->target);
  auto* graphs2 = static_cast<INSPECTOR_MENU*>(info->lastItem->target);
  EXPECT_STREQ(info->firstItem->name, "Performance Graphs");
  EXPECT_EQ(graphs->itemCount, PROFILE_SLOT_COUNT);
  EXPECT_EQ(graphs2->itemCount, PROFILE_SLOT2_COUNT);
  EXPECT_EQ(graphs->firstItem->target, &gProfileSlots[0].graph);
  EXPECT_EQ(graphs2->lastItem->target, &gProfileSlots2[PROFILE_SLOT2_COUNT - 1].graph);
  EXPECT_EQ(graphs->firstItem->type, uint32_t(INSPECTOR_SWITCH));
  // Frees the menus, so info, graphs and graphs2 must not be used after it.
  inspectorFreeAll();
}

TEST_F(DebugDisplays, AxesWithoutAMatrixFollowTheWorldAxes) {
  const xmathVector at{1, 2, 3};
  debugDrawAxes(&at, nullptr);
  ASSERT_EQ(gLines.size(), 3u);
  const float ends[3][3] = {{2, 2, 3}, {1, 3, 3}, {1, 2, 4}};
  const uint32_t colours[3] = {0x000000FFu, 0x0000FF00u, 0x00FF0000u};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(gLines[k].from[0], 1.0f);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(gLines[k].to[c], ends[k][c]) << k;
    EXPECT_EQ(gLines[k].colour, colours[k]);
  }
  // With a matrix: its rows are the axes (a quarter turn about Y here).
  gLines.clear();
  const xmathMatrix turned = {{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 9, 9, 9, 1}};
  debugDrawAxes(&at, &turned);
  // Row 0 is (0, 0, -1), so the first axis ends at z 3 - 1 = 2; row 2 is (1, 0, 0), so the third
  // ends at x 1 + 1 = 2. The matrix's position of 9, 9, 9 plays no part.
  EXPECT_EQ(gLines[0].to[2], 2.0f);
  EXPECT_EQ(gLines[2].to[0], 2.0f);
}

std::vector<DEBUG_LIGHT> gRoomLights;
// Scene hook that hands out gRoomLights, never writing more than max entries, with the player at
// height 1.
bool roomLights(DEBUG_LIGHT* out, int32_t max, int32_t* count, xmathVector* player) {
  *count = 0;
  for (const DEBUG_LIGHT& l : gRoomLights)
    if (*count < max) out[(*count)++] = l;
  *player = {0, 1, 0};
  return true;
}

TEST_F(DebugDisplays, NearestLightAboveThePlayerInTheScreenFrame) {
  DEBUG_LIGHT level{};
  // Only 0.5 from the player, so it would win if height were not tested first.
  level.position = {0, 1, 0.5f};  // level with the player: never taken
  DEBUG_LIGHT spot{};
  spot.position = {0, 5, 3};
  spot.type = 1;
  spot.decayRate = 2;
  spot.intensity = 1.5f;
  spot.colour = {1, 0.5f, 0.25f};
  spot.coneHalfAngle = 0.5f;
  spot.dropoff = 2;
  spot.flags = DEBUG_LIGHT_NO_DYNAMIC;
  DEBUG_LIGHT point{};
  // On the ground plane this light and the spot are both 3 from the player; in full distance the
  // spot is at 5 and this one at about 6.7.
  point.position = {3, 7, 0};  // as far, later in the list
  gRoomLights = {level, spot, point};
  DEBUG_SCENE_HOOKS hooks{};
  hooks.playerRoomLights = roomLights;
  debugSetSceneHooks(hooks);
  debugShowNearestLight();
  const std::vector<std::string> expected = {"LIGHT            0.000000 5.000000 3.000000",
                                             "TYPE             spot",
                                             "MAYAdecayrate    QUADRATIC",
                                             "MAYAintensity    1.500000",
                                             "COLOUR           1.000000 0.500000 0.250000",
                                             "MAYAconeangle    0.500000",
                                             "MAYAdropoff      2.000000",
                                             "NOT DYNAMIC"};
  ASSERT_EQ(gTexts.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(gTexts[k].text, expected[k]);
    EXPECT_EQ(gTexts[k].x, 480);  // 30 units from the screen's left edge
    EXPECT_EQ(gTexts[k].y, 2156 + 160 * int32_t(k));
  }
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_EQ(gLines[0].colour, 0x00FFFFFFu);
  // The line runs from the chosen light (z 3) to the player (y 1).
  EXPECT_EQ(gLines[0].from[2], 3.0f);
  EXPECT_EQ(gLines[0].to[1], 1.0f);

  // Only lights level with or below the player: nothing.
  clear();
  gRoomLights = {level};
  debugShowNearestLight();
  EXPECT_TRUE(gTexts.empty());
  EXPECT_TRUE(gLines.empty());
}

TEST_F(DebugDisplays, FreeCameraWithoutTurningStillDecaysItsRates) {
  const xmathMatrix source = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}};
  xmathMatrix out{};
  gPad.leftX = 100;
  gPad.leftY = 100;
  gPad.rightX = 100;
  gPad.rightY = 100;
  float rates[3] = {0.1f, 0, 0};
  // The last number, 1 here and 0 in the second call, holds the sticks off: they stand at 100, yet
  // neither turn nor move the camera.
  debugFreeCameraUpdate(&source, &out, rates, 1.0f, 1, 0, 1, nullptr);
  EXPECT_FLOAT_EQ(rates[0], 0.09f);  // no stick input, 10 percent towards 0
  EXPECT_FLOAT_EQ(rates[1], 0.0f);
  EXPECT_EQ(out.m[12], 5.0f);  // not moved
  EXPECT_EQ(out.m[14], 7.0f);
  EXPECT_NEAR(out.m[5], std::cos(0.09f), 1e-5f);  // turned about its own x by the rate left
  // Turning and moving: the sticks add to the rates and move along the camera's axes.
  float fresh[3] = {0, 0, 0};
  debugFreeCameraUpdate(&source, &out, fresh, 1.0f, 1, 0, 0, nullptr);
  // The stick's share is added before the decay: 100 * 0.00004 = 0.004, then 10 percent off leaves
  // 0.0036.
  EXPECT_FLOAT_EQ(fresh[0], 100 * 0.00004f * 0.9f);
  EXPECT_FLOAT_EQ(fresh[1], -100 * 0.00004f * 0.9f);
  const float k = 100 * 0.0008888889f;
  // The step uses the rows of the result, not of the source, so the camera turns first and then
  // moves along its new axes.
  EXPECT_NEAR(out.m[12], 5.0f - k * out.m[0] + k * out.m[8], 1e-5f);
  EXPECT_NEAR(out.m[14], 7.0f - k * out.m[2] + k * out.m[10], 1e-5f);
  // The pad is global and the fixture does not reset it, so the sticks are put back to 0 for later
  // tests.
  gPad.leftX = gPad.leftY = gPad.rightX = gPad.rightY = 0;
}

TEST_F(DebugDisplays, LerpColourBlendsEachByte) {
  // The bytes cover a rise, no change and two falls; the falls need a signed difference, as 0 -
  // 200 does not fit a byte.
  const uint8_t a[4] = {0, 100, 200, 255}, b[4] = {200, 100, 0, 55};
  uint8_t out[4];
  debugLerpColour(a, b, out, 4, 0.5f);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 100);
  EXPECT_EQ(out[2], 100);
  EXPECT_EQ(out[3], 155);
}

}  // namespace
