// Floating numbers over the game's view: a number shown where two characters bumped, and a score
// with its total, each a general object the game's own frames run and draw until it ends; none
// for a point behind the view.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/soldierFight.h"
#include "game/game_frame.h"
#include "level/pickupuse.h"
#include "psys/gobj.h"

namespace {
using game_frame_test::GameFrame;

constexpr int32_t kNumber = 45, kScore = 46;

int32_t alive(int32_t type) {
  GOBJ_LIST list;
  gobjFindByType(type, &list);
  int32_t n = 0;
  for (int32_t i = 0; i < list.count; ++i)
    if (list.objects[i]->alive) ++n;
  return n;
}
gobj* first(int32_t type) {
  GOBJ_LIST list;
  gobjFindByType(type, &list);
  return list.count ? list.objects[0] : nullptr;
}
float userFloat(const gobj* g, int i) {
  float v;
  std::memcpy(&v, &g->user[i], 4);
  return v;
}

// Two characters bumping show 1000 between them once; the number lives its second of frames.
TEST_F(GameFrame, ABumpShowsItsNumberForASecond) {
  makeCharacters();
  put(hero, 4, 0, 0);
  put(guard, 7, 0, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(2);
  const int32_t before = alive(kNumber);
  aiBumpCharacters(guard, hero);
  ASSERT_EQ(alive(kNumber), before + 1);
  gobj* g = first(kNumber);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(int32_t(g->user[3]), 1000);
  aiBumpCharacters(guard, hero);
  EXPECT_EQ(alive(kNumber), before + 1) << "a bump marked on both shows nothing more";
  // It lives one second of the frames' time.
  float elapsed = 0.0f, last = 0.0f;
  for (int i = 0; i < 2000 && g->alive && g->type == kNumber; ++i) {
    frames(1);
    elapsed += gFrameTime;
    last = gFrameTime;
  }
  EXPECT_FALSE(g->alive && g->type == kNumber) << "gone";
  EXPECT_NEAR(elapsed, 1.0f, last + 1e-4f);
}

// A score rises for its duration, then fades and goes; a point behind the view shows nothing.
TEST_F(GameFrame, AScoreRisesThenFadesAndNoneBehindTheView) {
  makeCharacters();
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(2);
  const float ahead[3] = {6, 1.5f, 0}, behind[3] = {-4, 1.5f, 0};
  EXPECT_EQ(pickupShowScore(behind, 10, 40, 1.0f), nullptr);
  const int32_t before = alive(kNumber);
  pickupShowNumber(behind[0], behind[1], behind[2], 5);
  EXPECT_EQ(alive(kNumber), before);
  gobj* g = pickupShowScore(ahead, 10, 40, 0.5f);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->type, kScore);
  const float y0 = userFloat(g, 1);
  EXPECT_NEAR(userFloat(g, 0), 256.0f, 2.0f) << "the middle of the screen";
  frames(15);
  ASSERT_LT(userFloat(g, 2), 0.5f);
  EXPECT_NEAR(y0 - userFloat(g, 1), 60.0f * userFloat(g, 2), 0.5f) << "rising 60 a second";
  while (g->alive && userFloat(g, 2) < 0.55f) frames(1);
  ASSERT_TRUE(g->alive && g->type == kScore) << "fading";
  const float top = userFloat(g, 1);
  frames(2);
  ASSERT_TRUE(g->alive && g->type == kScore);
  EXPECT_FLOAT_EQ(top, userFloat(g, 1)) << "no longer rising";
  float last = 0.0f;
  for (int i = 0; i < 2000 && g->alive && g->type == kScore; ++i) {
    const float t = userFloat(g, 2);
    frames(1);
    last = t;
  }
  EXPECT_EQ(alive(kScore), 0) << "gone after its fade";
  EXPECT_LT(last, 0.8f) << "its duration and 0.3 s of fading";
  EXPECT_GT(last, 0.8f - 0.05f);
}

}  // namespace
