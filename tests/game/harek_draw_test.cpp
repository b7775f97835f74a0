// The hero's effects in the game's own draw: the marker under his lock target and the arcs of a
// set piece's lightning over him, on the corridor mission of our writer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/harek.h"
#include "game/game_frame.h"

namespace {
using game_frame_test::GameFrame;

// The marker pulses under the locked target on the ground while the view sees him this frame; a
// target behind the view, or none, has no marker.
TEST_F(GameFrame, TheLockTargetsMarkerIsDrawnUnderHimWhileTheViewSeesHim) {
  makeCharacters();  // the hero in room 1
  put(guard, 14, 0, 1);
  struct Case {
    const char* what;
    float heading;
    bool locked;
    int32_t drawn;
  };
  const Case cases[] = {
      {"in view", 0, true, 1},
      {"behind the view", float(M_PI), true, 0},
      {"no target", 0, false, 0},
      {"in view again", 0, true, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    view({11, 1.5f, 0}, 1, k.heading, 0);
    harekSetTarget(hero, k.locked ? guard : nullptr);
    gHarekLastMarker = {};
    frames(2);
    ASSERT_EQ(hero->ai->target, k.locked ? guard : nullptr);
    EXPECT_EQ((guard->linkWord & 0xF) != 0, k.heading == 0) << "the view's mark of the guard";
    EXPECT_EQ(gHarekLastMarker.drawn, k.drawn);
    if (!k.drawn) continue;
    EXPECT_NEAR(gHarekLastMarker.position[0], 14.0f, 0.5f);
    EXPECT_NEAR(gHarekLastMarker.position[2], 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(gHarekLastMarker.position[1], guard->floorHeight) << "on his floor";
    EXPECT_EQ(gHarekLastMarker.colour[0], 0x55) << "red";
    EXPECT_EQ(gHarekLastMarker.colour[1], 0);
    EXPECT_EQ(gHarekLastMarker.colour[3], uint8_t(int32_t(std::sin(std::fmod(gWorldTime, 2.0f * float(M_PI))) * 50.0f + 65.0f)))
        << "the pulse of the world's time";
  }
}
}  // namespace
