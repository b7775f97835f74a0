// The activate press with the hint flag in the game's level: a soldier near enough is grabbed and
// the press answers 0; with none near the press says nothing is there to use.
#include <gtest/gtest.h>

#include "ai/harek.h"
#include "core/inputxb.h"
#include "game/game_frame.h"
#include "level/pickupuse.h"
#include "render/text.h"

namespace {
using game_frame_test::GameFrame;

int32_t pressWithHint() {
  gPadPrev = 0;
  gPadHeld = 1;
  const int32_t used = pickupActivatePress(1);
  gPadHeld = gPadPrev = 0;
  return used;
}

TEST_F(GameFrame, APressWithTheHintGrabsASoldierInReach) {
  makeCharacters();
  struct CASE {
    float guardZ;
    bool grabbed;
  };
  // The hero faces +z.
  for (const CASE& c : {CASE{1.2f, true}, CASE{4.0f, false}}) {
    SCOPED_TRACE(c.guardZ);
    put(hero, 4, 0, 0);
    put(guard, 4, c.guardZ, 0);
    hero->ai->currentState = &game_frame_test::kStill;
    view({1, 1.5f, 0}, 0, 0, 0);
    frames(2);
    textClearMessages();
    pickupForgetPress();
    EXPECT_EQ(pressWithHint(), 0);
    EXPECT_EQ(hero->ai->currentState == &harekGrab, c.grabbed);
    EXPECT_EQ(textQueuedMessages() > 0 || textCurrentMessage().showing, !c.grabbed) << "nothing to use";
  }
}

}  // namespace
