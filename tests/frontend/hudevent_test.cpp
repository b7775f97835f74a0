// The STRIKE prompt as the HUD's normal panel runs it each frame: the hero's requests and the
// strike targets, the fades, the word framed per language, the ground arrows and the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/hud_fixture.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "render/model.h"
#include "naviwriter.h"
#include "roommodelwriter.h"
#include "support/hints.h"
#include "support/calls.h"

namespace {
using hud_test::HudTest;
using test_support::count;

constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
int32_t kind() { return int32_t(int8_t(gHudEvent.state & 0xFF)); }
bool active() { return (gHudEvent.state & 0x100) != 0; }
uint32_t style() { return (gHudEvent.state >> 18) & 0xF; }
uint32_t alpha() { return (gHudEvent.state >> 9) & 0x1FF; }

class HudEvent : public HudTest {
 protected:
  // The hero's pre-update writes the request every frame.
  std::vector<hud_test::Quad> frameWith(int32_t request) {
    gHudPromptWord = request;
    return draw();
  }
  // The HUD's own draw alone, so that its prints are the pass's last.
  void hudOnly(int32_t request) {
    nextPass();
    gHudPromptWord = request;
    hudDraw();
  }
  void targets(int32_t n, bool front, bool pos, bool neg) {
    gStrikeTargetCount = n;
    gStrikeTargetFront = front, gStrikeTargetPosSide = pos, gStrikeTargetNegSide = neg;
  }
  void TearDown() override {
    targets(0, false, false, false);
    textSelectLanguage(0);
    HudTest::TearDown();
  }
  static constexpr uint32_t kOne = rgba(100, 100, 128, 40), kTwo = rgba(64, 128, 64, 40), kThree = rgba(128, 128, 64, 40);
};

TEST_F(HudEvent, RequestsAndTargetsStartTheirKindsMasksAndFades) {
  struct Case {
    int32_t request;
    int32_t count;
    bool front, pos, neg;
    int32_t kind;
    uint32_t mask, style;
    int32_t fadeInTicks, fadeOutTicks;
  } cases[] = {
      {1, 0, false, false, false, 3, 2, 1, 20, 15}, {2, 0, false, false, false, 4, 2, 1, 20, 15},
      {3, 0, false, false, false, 5, 2, 1, 20, 15}, {-1, 1, true, false, false, 0, 2, 1, 10, 8},
      {-1, 2, true, true, false, 1, 3, 2, 10, 8},   {-1, 3, true, true, true, 2, 7, 3, 10, 8},
      {-1, 1, false, false, false, 0, 0, 1, 10, 8},  // counted but none found: no arrows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.request) + " / " + std::to_string(c.count));
    hudEventClear();
    targets(c.count, c.front, c.pos, c.neg);
    frameWith(c.request);
    EXPECT_TRUE(active());
    EXPECT_EQ(kind(), c.kind);
    EXPECT_EQ(gHudEvent.mask, c.mask);
    EXPECT_EQ(style(), c.style);
    EXPECT_FLOAT_EQ(gHudEvent.duration, 10000.0f);
    EXPECT_FLOAT_EQ(gHudEvent.fadeIn, float(c.fadeInTicks) * gRealFrameTime);
    EXPECT_FLOAT_EQ(gHudEvent.fadeOut, float(c.fadeOutTicks) * gRealFrameTime);
    // Repeated, the same request does not restart the fade.
    frameWith(c.request);
    EXPECT_NEAR(gHudEvent.elapsed, 2.0f * gFrameTime, 1e-6f);
  }
  // Nothing asked and nothing found: the prompt stops; so does a busy hero's.
  targets(0, false, false, false);
  frameWith(-1);
  EXPECT_FALSE(active());
  targets(1, true, false, false);
  frameWith(-1);
  EXPECT_TRUE(active());
  heroAi.busyWord = 1;
  frameWith(-1);
  EXPECT_FALSE(active());
  heroAi.busyWord = 0;
  LEVEL_OBJECT held;
  heroAi.holding = &held;
  frameWith(-1);
  EXPECT_FALSE(active());
  heroAi.holding = nullptr;
}

TEST_F(HudEvent, APromptStartedWhileTheMissionHasFailedIsIgnored) {
  gGameFlags = 0x8;
  frameWith(1);
  EXPECT_FALSE(active());
}

TEST_F(HudEvent, TheFadeRunsInAndOutAndAFadeOfNoLengthCountsAsDone) {
  // The request keeps a prompt of its kind that is already running, whatever its duration.
  hudEventStart(3, 1.0f, 2, 20, 15);
  frameWith(1);
  EXPECT_NEAR(double(alpha()), 128.0 / 20.0, 1.0);
  for (int i = 0; i < 30; ++i) frameWith(1);
  EXPECT_EQ(alpha(), 128u);
  for (int i = 0; i < 25; ++i) frameWith(1);
  EXPECT_LT(alpha(), 128u) << "fading out in the last 15 ticks";
  for (int i = 0; i < 10 && active(); ++i) frameWith(1);
  EXPECT_FALSE(active()) << "the duration passed";
  // Fades of 0 ticks, or a frame time of 0, show the word at once.
  hudEventStart(3, 10000.0f, 2, 0, 0);
  frameWith(1);
  EXPECT_EQ(alpha(), 128u);
  hudEventClear();
  gRealFrameTime = 0.0f;
  frameWith(1);
  EXPECT_FLOAT_EQ(gHudEvent.fadeIn, 0.0f);
  EXPECT_EQ(alpha(), 128u);
  gRealFrameTime = 1.0f / 60.0f;
}

TEST_F(HudEvent, TheWordIsFramedPerLanguageWithTheStylesMarks) {
  struct Case {
    int32_t language, style;
    const char* text;
  } cases[] = {
      {0, 1, "STRIKE!"},          {0, 2, "STRIKE!!"},          {0, 3, "STRIKE!!!"},
      {1, 1, " FRAPPE !"},        {1, 3, " FRAPPE !!!"},       {2, 1, "\xA1GOLPE!"},
      {2, 2, "\xA1\xA1GOLPE!!"},  {2, 3, "\xA1\xA1\xA1GOLPE!!!"}, {3, 2, "SCHLAG!!"},
      {4, 0, "COLPO!"},  // any other style: one mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    textSelectLanguage(c.language);
    char text[64];
    hudEventText(text, sizeof text, c.style);
    EXPECT_EQ(std::string(text), c.text);
  }
}

TEST_F(HudEvent, TheWordIsPlacedBelowTheHeroAndTheKindsMoveItWhileFading) {
  // A steady prompt (kind 4, once faded in): centred on x 116, at row (448 - glyph height + 349) / 4.
  for (int i = 0; i < 30; ++i) hudOnly(2);
  float x = 0, y = 0;
  ASSERT_TRUE(PrintGetCharPosition(0, &x, &y));
  PrintSetScale(1.3f, 1.3f);
  const int32_t width = PrintGetStringWidth("STRIKE!");
  EXPECT_NEAR(x, float(int32_t(116.0f - float(width) / 2.0f)), 0.5f);
  EXPECT_FLOAT_EQ(y, float(((448 - 12 + 349) / 4) * 2)) << "print rows are half lines";
  const float steadyY = y;
  // Fading in: kind 1 slides in from the left, kind 2 rises from below; kind 3 stays.
  struct Case {
    int32_t request, count;
    bool movesX, movesY;
  } cases[] = {{-1, 2, true, false}, {-1, 3, false, true}, {1, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    hudEventClear();
    targets(c.count, true, c.count > 1, c.count > 2);
    hudOnly(c.request);
    float fx = 0, fy = 0;
    ASSERT_TRUE(PrintGetCharPosition(0, &fx, &fy));
    if (c.movesX) {
      EXPECT_LT(fx, x - 100.0f);
    }
    if (c.movesY) {
      EXPECT_GT(fy, steadyY + 100.0f);
    }
    if (!c.movesX && !c.movesY) {
      EXPECT_FLOAT_EQ(fy, steadyY);
    }
  }
  // Nothing is drawn while the game is paused, but the time runs.
  targets(0, false, false, false);
  hudEventClear();
  frameWith(2);
  gPauseState = 2;
  const float before = gHudEvent.elapsed;
  nextPass();
  const uint8_t* from = gPrimVertexBuffer->writePtr;
  gHudPromptWord = 2;
  hudDraw();
  EXPECT_EQ(gPrimVertexBuffer->writePtr, from);
  EXPECT_GT(gHudEvent.elapsed, before);
}

TEST_F(HudEvent, StrikeArrowsGrowOutwardPerDirectionOnlyForTheFirstKinds) {
  struct Case {
    int32_t count;
    bool front, pos, neg;
    uint32_t colour;
    size_t squares;
  } cases[] = {{1, true, false, false, kOne, 1}, {2, true, true, false, kTwo, 2}, {3, true, true, true, kThree, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    hudEventClear();
    targets(c.count, c.front, c.pos, c.neg);
    frameWith(-1);
    EXPECT_EQ(verticesOf(c.colour).size(), 4 * c.squares);
  }
  // While growing (0.25 s) the arrows move out; then they start again from the hero.
  hudEventClear();
  targets(1, true, false, false);
  frameWith(-1);
  const float nearZ = verticesOf(kOne)[0].z;
  for (int i = 0; i < 5; ++i) frameWith(-1);
  ASSERT_EQ(verticesOf(kOne).size(), 4u);
  EXPECT_GT(verticesOf(kOne)[0].z, nearZ);
  for (int i = 0; i < 20; ++i) frameWith(-1);
  EXPECT_LT(gHudEvent.arrowTimer, 0.25f);
  // Kinds 4 and 5 show the word without arrows; kind 3 has them.
  targets(0, false, false, false);
  struct KindCase {
    int32_t request;
    size_t vertices;
  } kinds[] = {{1, 4}, {2, 0}, {3, 0}};
  for (const KindCase& k : kinds) {
    hudEventClear();
    frameWith(k.request);
    EXPECT_EQ(verticesOf(kOne).size(), k.vertices) << k.request;
  }
}

TEST_F(HudEvent, TheGroundPointerFacesItsTargetAndDrawsNothingForATargetUnderTheHero) {
  xmathMatrix heroAt{};
  xmathIdentityMatrix(&heroAt);
  heroAt.m[12] = 2.0f, heroAt.m[14] = 3.0f;
  HUD_EVENT record;
  gWorldTime = 0.125f;  // half way through the pulse
  nextPass();
  const xmathVector ahead{2.0f, 5.0f, 7.0f};
  const uint8_t* from = gPrimVertexBuffer->writePtr;
  hudDrawGroundPointer(&record, &heroAt, 1.0f, &ahead);
  EXPECT_EQ(gPrimVertexBuffer->writePtr - from, ptrdiff_t(4 * sizeof(PRIM_VERTEX)));
  EXPECT_FLOAT_EQ(record.placement.m[8], 0.0f);  // z axis along +z
  EXPECT_FLOAT_EQ(record.placement.m[10], 1.0f);
  EXPECT_FLOAT_EQ(record.placement.m[5], 1.0f);  // y up
  EXPECT_FLOAT_EQ(record.placement.m[0], 1.0f);  // x = y cross z
  EXPECT_FLOAT_EQ(record.placement.m[12], 2.0f);
  EXPECT_FLOAT_EQ(record.placement.m[13], 1.075f);
  EXPECT_FLOAT_EQ(record.placement.m[14], 3.0f);
  // Half-size 0.25 with its near edge at 0.75 - 0.25 along z.
  const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(from);
  float minZ = 99, maxZ = -99;
  for (int i = 0; i < 4; ++i) minZ = std::min(minZ, v[i].z), maxZ = std::max(maxZ, v[i].z);
  EXPECT_NEAR(minZ, 0.5f, 1e-5f);
  EXPECT_NEAR(maxZ, 1.0f, 1e-5f);
  EXPECT_EQ(v[0].colour, prim_colour_to_argb(rgba(64, 128, 64, 40)));
  // A target straight below him: no direction, nothing drawn.
  const xmathVector below{2.0f, -4.0f, 3.0f};
  from = gPrimVertexBuffer->writePtr;
  hudDrawGroundPointer(&record, &heroAt, 1.0f, &below);
  EXPECT_EQ(gPrimVertexBuffer->writePtr, from);
}
}  // namespace

namespace {
// A room whose nav mesh holds one zone box over x 0..2, z 0..2, with the hero standing in it:
// the zone's hint (384) is asked for once, and while he has a target not at all.
class HudZoneHint : public HudEvent {
 protected:
  void SetUp() override {
    HudEvent::SetUp();
    roomInit();
    toollib::RoomModelSpec spec;
    spec.meshMin = {-10, -1, -10}, spec.meshMax = {10, 5, 10};
    toollib::NaviMeshSpec navi = toollib::naviFromFloorPlan(navi_plan({"....", "....", "....", "...."}));
    navi.zones = {{{0, 0, 0}, {2, 2, 2}}};
    spec.navi = navi;
    roomModelName = "zoneroom";
    roomModel.name = roomModelName.c_str();
    roomModel.next = gModelHead;
    if (gModelHead) gModelHead->prev = &roomModel;
    gModelHead = &roomModel;
    const std::vector<uint8_t> bytes = toollib::roomModelBytes(spec);
    ASSERT_TRUE(roomModelAttach(&roomModel, bytes.data(), bytes.size()));
    ASSERT_NE(roomCreate(&roomScene, "zoneroom", 0, 0), nullptr);
    gPlayerRoom = 0;
    gSensesVision = 0;
    const float b[8] = {0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 1.8f, 1.0f, 0.0f};
    std::memcpy(bounds, b, sizeof b);
    heroObject.bounds = bounds;
    heroObject.flags |= OBJECT_BOUNDS_VALID;
    for (xmathMatrix& m : heroObject.placement) {
      xmathIdentityMatrix(&m);
      m.m[12] = 0.75f, m.m[14] = 0.75f;
    }
  }
  void TearDown() override {
    roomDestroyAll();
    for (SCENE_OBJECT* o = roomScene.objects; o;) o = objectDestroy(o);
    for (int i = 0; i < 2; ++i)
      for (SCENE_OBJECT* o = roomScene.objects; o;) o = objectReap(o);
    if (roomModel.prev) roomModel.prev->next = roomModel.next;
    else gModelHead = roomModel.next;
    if (roomModel.next) roomModel.next->prev = roomModel.prev;
    roomModelDetach(&roomModel);
    heroObject.bounds = nullptr;
    gPlayerRoom = -1;
    HudEvent::TearDown();
  }
  static toollib::NaviFloorPlan navi_plan(std::vector<std::string> rows) {
    toollib::NaviFloorPlan p;
    p.rows = std::move(rows);
    return p;
  }
  float bounds[8] = {};
  std::string roomModelName;
  MODEL roomModel;
  SCENE roomScene;
};

TEST_F(HudZoneHint, TheZoneHintIsAskedForOnceAndNotWhileTheHeroHasATarget) {
  LEVEL_OBJECT enemy;
  heroAi.target = &enemy;
  test_support::openHintGate();
  frameWith(-1);
  EXPECT_EQ(test_support::hintAsked(), 0) << "a hero with a target";
  EXPECT_FALSE(gInfoDialogsShown & 0x100);
  heroAi.target = nullptr;
  pending::clear();
  frameWith(-1);
  EXPECT_EQ(test_support::hintAsked(), 384);
  EXPECT_TRUE(gInfoDialogsShown & 0x100);
  gDialogueBoxRequest = 0;
  for (int f = 0; f < 5; ++f) frameWith(-1);
  EXPECT_EQ(test_support::hintAsked(), 0) << "the hint is given once";
}
// A frame whose vertex buffer has no room left for the pointer's square: nothing is drawn and
// the frame goes on (the draw used to stop the game on the buffer's overflow).
TEST_F(HudEvent, TheGroundPointerDrawsNothingWhenTheFramesVertexBufferIsFull) {
  xmathMatrix heroAt{};
  xmathIdentityMatrix(&heroAt);
  HUD_EVENT record;
  nextPass();
  const xmathVector ahead{0.0f, 5.0f, 4.0f};
  const uint32_t saved = gPrimVertexBuffer->writeCount;
  const uint8_t* from = gPrimVertexBuffer->writePtr;
  gPrimVertexBuffer->writeCount = gPrimVertexBuffer->vertexCount - 2;
  hudDrawGroundPointer(&record, &heroAt, 1.0f, &ahead);
  EXPECT_EQ(gPrimVertexBuffer->writeCount, gPrimVertexBuffer->vertexCount - 2);
  EXPECT_EQ(gPrimVertexBuffer->writePtr, from);
  gPrimVertexBuffer->writeCount = saved;
  hudDrawGroundPointer(&record, &heroAt, 1.0f, &ahead);
  EXPECT_EQ(gPrimVertexBuffer->writePtr - from, ptrdiff_t(4 * sizeof(PRIM_VERTEX))) << "drawn once there is room";
}
}  // namespace
