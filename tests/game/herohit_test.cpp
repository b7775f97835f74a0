// The hero's hit-effect slot in the game's frames: an effect runs its seconds of frame time and
// flashes the hero meanwhile; a new one takes the slot over with its own time.
#include <gtest/gtest.h>

#include "game/game_frame.h"
#include "psys/herohit.h"

namespace {
using game_frame_test::GameFrame;

TEST_F(GameFrame, TheHerosHitEffectRunsItsSecondsAndFlashesHim) {
  makeCharacters();
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(2);
  EXPECT_EQ(effectsHeroHitEffectLeft(), 0.0f) << "a free slot";
  placedHeroHitEffect(0.0f);
  EXPECT_EQ(effectsHeroHitEffectLeft(), 0.0f) << "no time, no effect";
  placedHeroHitEffect(2.0f);
  EXPECT_EQ(effectsHeroHitEffectLeft(), 2.0f);
  uint8_t colour[3];
  float elapsed = 0.0f, total = 0.0f;
  EXPECT_TRUE(levelObjectColourPulse(hero, colour, &elapsed, &total)) << "the hero flashes";
  frames(10);
  placedHeroHitEffect(0.5f);
  EXPECT_EQ(effectsHeroHitEffectLeft(), 0.5f) << "taken over with its own time";
  float ran = 0.0f, last = 0.0f;
  for (int i = 0; i < 2000 && effectsHeroHitEffectLeft() > 0.0f; ++i) {
    frames(1);
    ran += gFrameTime;
    last = gFrameTime;
  }
  EXPECT_EQ(effectsHeroHitEffectLeft(), 0.0f);
  EXPECT_NEAR(ran, 0.5f, last + 1e-4f);
}

}  // namespace
