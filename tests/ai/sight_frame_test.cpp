// The senses in a level in play through the main loop's own pass: the hero's eye is where his
// head bone stands, and a line of sight from a given point ends there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "game/game_frame.h"

namespace {
using game_frame_test::GameFrame;

// The line from a point high in the near room (x 1, y 4.95) to the hero in the far room crosses
// the opening at x = 10, whose top is at 3 (a line passes within 0.2 of an opening's edges). The
// hero stands where the line to his eye passes that top by the given margin (above: blocked;
// below: seen); a line to an eye 1.5 above his feet would pass under it in both.
constexpr float kTop = 3.2f;
struct EyeLineCase {
  const char* label;
  float marginAboveTop;
  bool seen;
};
class EyeLine : public GameFrame, public ::testing::WithParamInterface<EyeLineCase> {};

TEST_P(EyeLine, ALineFromAPointEndsAtTheHerosHeadBone) {
  const EyeLineCase& c = GetParam();
  makeCharacters();
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(2);
  const float eye = aiGetEyeHeight(hero);
  const float foot = hero->sceneObject->placement[gPrevMatrixBuffer & 1].m[13];
  // The generated hero's head bone stands 1.85 above his feet at rest: above the 1.5 that other
  // characters' eyes are given.
  EXPECT_NEAR(eye - foot, 1.85f, 0.15f);
  EXPECT_GT(eye - foot, 1.6f);
  const xmathVector from{1, 4.95f, 0};
  const float crossing = kTop + c.marginAboveTop;
  // Where the line from the point through (10, crossing) comes down to the eye's height.
  const float x = from.x + 9.0f * (from.y - eye) / (from.y - crossing);
  ASSERT_GT(x, 10.5f);
  ASSERT_LT(x, 19.5f);
  put(hero, x, 0, 1);
  frames(2);
  // His idle sways his head a little: where the line to his eye of this frame crosses the
  // opening, and where it would cross with an eye 1.5 above his feet.
  auto crossingOf = [&](float height) { return from.y + (height - from.y) * 9.0f / (x - from.x); };
  const float now = aiGetEyeHeight(hero);
  ASSERT_EQ(crossingOf(now) > kTop, !c.seen);
  ASSERT_LT(crossingOf(foot + 1.5f), kTop);
  const float at[3] = {from.x, from.y, from.z};
  LOS_SIGHT_RESULT r;
  EXPECT_EQ(aiLineOfSightTest(guard, at, hero, &r, 0, 0), c.seen) << "hero at x = " << x;
  // Any other character's eye is 1.5 above his feet.
  EXPECT_FLOAT_EQ(aiGetEyeHeight(guard), guard->sceneObject->placement[gPrevMatrixBuffer & 1].m[13] + 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Margins, EyeLine,
                         ::testing::Values(EyeLineCase{"over_the_top", 0.09f, false},
                                           EyeLineCase{"under_the_top", -0.3f, true}),
                         [](const ::testing::TestParamInfo<EyeLineCase>& i) { return std::string(i.param.label); });

}  // namespace
