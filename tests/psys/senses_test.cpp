// The senses view through the main loop's own passes at 1/60 s on the corridor mission of our
// writers: the fade in and out with its sounds and debug lines, a frozen world, the full view's
// globals, the strike ghost's refusals, and the awareness markers' look by distance.
#include <gtest/gtest.h>

#include "camera/dcam.h"
#include "support/placed_shot.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ai/controlstate.h"
#include "ai/harek.h"
#include "core/inputxb.h"
#include "collision/los.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "psys/effects.h"
#include "psys/effects_frame.h"
#include "psys/senses.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {

// Three distinct sounds: the enter sound and the loop play on, the exit sound is a short one.
SNDSCRIPT_INSTRUCTION gIn[2] = {{0, SNDSCRIPT_OP_PLAY, 1, 0, 100, 0, {0, 0}, 0, 0},
                                {240, SNDSCRIPT_OP_END, 0, 0, 0, 0, {0, 0}, 0, 0}};
SNDSCRIPT_INSTRUCTION gLoop[2] = {{0, SNDSCRIPT_OP_PLAY, 1, 0, 100, 0, {0, 0}, 0, 0},
                                  {240, SNDSCRIPT_OP_END, 0, 0, 0, 0, {0, 0}, 0, 0}};
SNDSCRIPT_INSTRUCTION gOut[2] = {{0, SNDSCRIPT_OP_PLAY, 1, 0, 100, 0, {0, 0}, 0, 0},
                                 {30, SNDSCRIPT_OP_END, 0, 0, 0, 0, {0, 0}, 0, 0}};

// The hero standing where his senses may be used (state flag 44), as the crouch's states are.
const CONTROL_STATE kSensing = {"sensing", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, csBit(44)};

class Senses : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    setUpLevel({});
    effectsInitSenses();
    effectsInitStrikeGhost();
    gRavvikSensesInSFX = gIn;
    gRavvikSensesLoopSFX = gLoop;
    gRavvikSensesOutSFX = gOut;
    put(hero, 4, 1, 0);
    put(guard, 15, 0, 1);
    view({4, 1.5f, -3}, 0, float(M_PI) / 2, 0);
    hero->ai->currentState = &kSensing;
    gPad.held = 0;
  }
  void TearDown() override {
    gRavvikSensesInSFX = gRavvikSensesLoopSFX = gRavvikSensesOutSFX = nullptr;
    handler.flags = 0;
    dcamReset();
    gDirectorCamActive = 0;
    gPad.held = 0;
    effectsInitSenses();
    effectsInitStrikeGhost();
    EffectsFrame::TearDown();
  }
  // Frames with the senses button held or let go: the hero's own reading raises his flag.
  void hold(bool on, int frames) {
    gPad.held = on ? (gPad.held | BTN_SENSES) : (gPad.held & ~uint64_t(BTN_SENSES));
    play(frames);
  }
};

TEST_F(Senses, ASecondOfTheFlagFadesInToTwoThirdsAndOutAgainWithOnlyTheEnterSound) {
  int enterFrame = -1;
  for (int f = 1; f <= 60; ++f) {
    hold(true, 1);
    if (enterFrame < 0 && gSensesView.enterSound) enterFrame = f;
  }
  EXPECT_NEAR(gSensesBlend, 2.0f / 3.0f, 0.002f);
  EXPECT_EQ(gSensesState, SENSES_SWITCHING_ON);
  // The blend reaches 0.3 after 0.45 s: the 27th frame.
  EXPECT_EQ(enterFrame, 27);
  EXPECT_EQ(gSensesView.loopSound, 0u);
  EXPECT_EQ(gSensesPhase, 2);
  EXPECT_NEAR(gSensesVision, 1.0f / 3.0f, 0.005f);
  EXPECT_EQ(gEffectsViewMode, 2);
  hold(false, 1);
  // The enter sound fades; no loop was playing, so no exit sound starts.
  EXPECT_EQ(std::string(gDebugText), "Fading out ENTER sound\n");
  EXPECT_EQ(gSensesState, SENSES_SWITCHING_OFF);
  hold(false, 38);
  EXPECT_GT(gSensesBlend, 0.0f);
  hold(false, 2);
  EXPECT_EQ(gSensesBlend, 0.0f);
  EXPECT_EQ(gSensesState, SENSES_OFF);
  EXPECT_EQ(gSensesPhase, 0);
  EXPECT_EQ(gSensesVision, 0.0f);
  EXPECT_EQ(gEffectsViewMode, 0);
}

TEST_F(Senses, TheFullViewLoopsItsSoundAndLeavesWithTheExitSound) {
  hold(true, 89);
  EXPECT_EQ(gSensesState, SENSES_SWITCHING_ON);
  int frames = 0;
  while (gSensesState != SENSES_ON && frames < 3) {
    gDebugText[0] = 0;
    hold(true, 1);
    ++frames;
  }
  EXPECT_EQ(gSensesState, SENSES_ON);
  EXPECT_NE(std::string(gDebugText).find("Senses Entered(ON)\n"), std::string::npos) << gDebugText;
  EXPECT_NE(gSensesView.loopSound, 0u);
  hold(true, 10);
  EXPECT_EQ(gSensesBlend, 1.0f);
  EXPECT_EQ(gSensesVision, 1.0f);
  EXPECT_EQ(gSensesPhase, 2);
  EXPECT_EQ(gSensesFirstHalf, 0.0f);
  hold(false, 1);
  EXPECT_EQ(std::string(gDebugText), "Starting EXIT sound\n");
  EXPECT_EQ(gSensesView.loopSound, 0u);
}

TEST_F(Senses, AFrozenWorldNeitherFadesInNorOut) {
  hold(true, 20);
  const float in = gSensesBlend;
  ASSERT_GT(in, 0.0f);
  handler.flags |= 1;  // the handler freezes the world: frame time 0
  hold(true, 30);
  EXPECT_EQ(gSensesBlend, in);
  hold(false, 30);
  EXPECT_EQ(gSensesState, SENSES_SWITCHING_OFF);
  EXPECT_EQ(gSensesBlend, in);
  handler.flags &= ~1u;
  hold(false, 60);
  EXPECT_EQ(gSensesBlend, 0.0f);
}

TEST_F(Senses, ADirectorCameraRefusesTheViewUnlessForced) {
  // A shot of 10 s from a placed matrix holds the view.
  dcamReset();
  const test_support::PlacedShot shot(10.0f);
  ASSERT_EQ(gDirectorCamActive, 1);
  hold(true, 5);
  ASSERT_EQ(gDirectorCamActive, 1);
  EXPECT_EQ(gSensesState, SENSES_OFF);
  effectsSensesOn(1);
  EXPECT_EQ(gSensesState, SENSES_SWITCHING_ON);
  EXPECT_EQ(gSensesForced, 1);
  effectsCancelSenses();
  EXPECT_EQ(gSensesState, SENSES_SWITCHING_OFF);
}

TEST_F(Senses, TheStrikeGhostIsRefusedSoonAfterTheLastAndBehindAWall) {
  hold(true, 100);
  ASSERT_EQ(gSensesVision, 1.0f);
  xmathMatrix placement;
  xmathTranslationMatrix(&placement, 14.0f, 0.0f, 1.0f);
  // Ended now: a new target within the second is refused.
  effectsEndStrikeGhost();
  effectsShowStrikeGhost(guard, &placement, 1);
  EXPECT_EQ(gStrikeGhostView.state, 0);
  EXPECT_EQ(gStrikeGhostView.target, nullptr);
  hold(true, 61);
  put(guard, 15, 0, 1);
  effectsShowStrikeGhost(guard, &placement, 1);
  EXPECT_EQ(gStrikeGhostView.state, 1);
  EXPECT_EQ(gStrikeGhostView.target, guard);
  ASSERT_NE(gStrikeGhostView.object, nullptr);
  EXPECT_EQ(gStrikeGhostView.object->placement[0].m[12], 14.0f);
  // Behind the shut doorway between the corridor's rooms: refused, and counted as the last time.
  effectsEndStrikeGhost();
  hold(true, 61);
  ROOM* from = roomGet(1);
  ASSERT_NE(from, nullptr);
  std::vector<std::pair<PORTAL*, uint32_t>> shut;
  for (int i = 0; i < from->portalCount; ++i)
    if (portalFarRoomId(from->portals[i], 1) == 0) {
      shut.push_back({from->portals[i], from->portals[i]->flags});
      from->portals[i]->flags = (from->portals[i]->flags & ~0xF0u) | 0x10000u;
    }
  ASSERT_FALSE(shut.empty());
  LOS_RAY_RESULT ray;
  const xmathVector a{15, 1, 1}, b{5, 1, 1};
  ASSERT_EQ(losRayCast(1, &a, &b, 0.3f, 0x86u, &ray, 0), 1) << "the doorway is shut";
  xmathMatrix beyond;
  xmathTranslationMatrix(&beyond, 5.0f, 0.0f, 1.0f);
  put(guard, 15, 1, 1);  // where the cast above starts, wherever his patrol took him
  effectsShowStrikeGhost(guard, &beyond, 1);
  EXPECT_EQ(gStrikeGhostView.state, 0);
  EXPECT_NEAR(gStrikeGhostView.lastTime, gWorldTime, 1e-4f);
  for (auto& p : shut) p.first->flags = p.second;
  // Open again, but within the second of that refusal: still refused.
  effectsShowStrikeGhost(guard, &beyond, 1);
  EXPECT_EQ(gStrikeGhostView.state, 0);
}

TEST(SensesMarkers, GreenGrowsFromTheSightRangeOutAndStopsAtOneAndAHalf) {
  struct Case {
    float d, r;
    bool drawn;
    uint8_t green;
    bool wobbles;
  } cases[] = {
      {10.0f, 8.0f, true, 64, false},  // 2 m past a sight of 8: half the half-range
      {13.0f, 8.0f, false, 0, false},  // beyond 1.5 x the sight
      {12.0f, 8.0f, false, 0, false},
      {4.0f, 8.0f, true, 0, true},     // inside the sight: no green, a wobble
      {8.0f, 8.0f, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    SENSES_MARKER_LOOK look{};
    ASSERT_EQ(effectsSensesMarkerLook(c.d, c.r, 0.1f, &look), c.drawn);
    if (!c.drawn) continue;
    EXPECT_EQ(look.green, c.green);
    const float wobble = c.wobbles ? std::sin(1.5f) * 0.1f : 0.0f;
    EXPECT_NEAR(look.wobble, wobble, 1e-6f);
    EXPECT_NEAR(look.halfSize, 0.3f + 1.2f * c.d * 0.025f, 1e-6f);
  }
}

}  // namespace
