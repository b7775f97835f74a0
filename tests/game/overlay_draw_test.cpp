// The electric overlay of a character in the game's own frames on the corridor mission of our
// writer: by the health ratio the overlay update keeps the overlay on, flickers it with arcs over
// the body, or takes it off; a carried object follows its carrier's.
#include <gtest/gtest.h>

#include "game/game_frame.h"
#include "host/d3d8host.h"
#include "level/missionstates.h"
#include "pc/pcrend.h"
#include "render/appresource.h"
#include "render/xbprim.h"
#include "core/platform/vyx/settings.h"
#include "support/trace_device.h"

namespace {
// The game's frames on the trace device's back end, so the arcs the frame draws are recorded in
// its dynamic vertex buffer.
class OverlayDraw : public game_frame_test::GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    ASSERT_TRUE(test_support::startTraceBackEnd());
  }
  void TearDown() override {
    GameFrame::TearDown();
    rend_shutdown();
    d3d8host::clear_trace();
    ini_forget();
  }
  // One frame with the hero's health at the ratio (his regeneration is held off); answers the
  // vertices the frame recorded.
  uint32_t frameAt(float ratio) {
    hero->health = hero->maxHealth * ratio;
    gHealDelay = 100.0f;
    frames(1);
    return gPrimVertexBuffer ? gPrimVertexBuffer->writeCount : 0;
  }
};

TEST_F(OverlayDraw, TheHealthRatioKeepsFlickersOrEndsTheOverlayAndTheArcsShowInTheMiddleBand) {
  makeCharacters();  // the hero at x 18 in room 1, his bones carrying body arcs
  view({12, 1.5f, 0}, 1, 0, 0);
  frames(3);
  const uint32_t plain = frameAt(1.0f);
  ASSERT_GT(plain, 0u) << "the frame records the scene";
  Mission_SetCharacterOverlayFlags(hero, 1, 1);
  EXPECT_TRUE(hero->sceneObject->flags & OBJECT_OVERLAY);
  EXPECT_TRUE(scene.flags & SCENE_HAS_OVERLAY);
  struct Case {
    float ratio;
    bool arcs;
    bool stays;  // typeFlags bit 20 (and with it behaviourFlags bit 5) after the frame
  } cases[] = {{1.0f, false, true}, {0.71f, false, true}, {0.7f, true, true}, {0.5f, true, true}, {0.36f, true, true},
               {0.35f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    hero->typeFlags |= 0x100000;
    const uint32_t n = frameAt(c.ratio);
    if (c.arcs) {
      EXPECT_GT(n, plain) << "arcs over the body";
    } else {
      EXPECT_EQ(n, plain);
    }
    EXPECT_EQ((hero->typeFlags & 0x100000) != 0, c.stays);
    EXPECT_EQ((hero->behaviourFlags & 0x20) != 0, c.stays) << "the body hurts claws while the update runs";
    if (c.ratio > 0.7f) {
      EXPECT_TRUE(hero->sceneObject->flags & OBJECT_OVERLAY);
    }
    if (!c.stays) {
      EXPECT_FALSE(hero->sceneObject->flags & OBJECT_OVERLAY);
    }
  }
  // Off, the update no longer runs: the overlay stays off at full health.
  EXPECT_EQ(frameAt(1.0f), plain);
  EXPECT_FALSE(hero->sceneObject->flags & OBJECT_OVERLAY);
  // In the middle band the overlay flickers: off on some frames, on on most.
  int on = 0, off = 0;
  for (int f = 0; f < 120; ++f) {
    hero->typeFlags |= 0x100000;
    frameAt(0.5f);
    ((hero->sceneObject->flags & OBJECT_OVERLAY) ? on : off) += 1;
  }
  EXPECT_GT(on, off);
  EXPECT_GT(off, 0);
}

TEST_F(OverlayDraw, ACarriedObjectTakesItsCarriersOverlay) {
  makeCharacters();
  view({12, 1.5f, 0}, 1, 0, 0);
  frames(2);
  // The guard stands in as an object worn by the hero's scene object.
  guard->flags |= LOBJ_CARRIED;
  guard->typeFlags |= 0x100000;
  guard->sceneObject->wearer = hero->sceneObject;
  guard->health = guard->maxHealth * 0.2f;  // its own health, which alone would end it, is not read
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    hero->sceneObject->flags = on ? (hero->sceneObject->flags | OBJECT_OVERLAY) : (hero->sceneObject->flags & ~OBJECT_OVERLAY);
    frames(1);
    EXPECT_EQ((guard->sceneObject->flags & OBJECT_OVERLAY) != 0, on);
    EXPECT_TRUE(guard->typeFlags & 0x100000);
  }
  guard->sceneObject->wearer = nullptr;
  guard->flags &= ~LOBJ_CARRIED;
}
}  // namespace
