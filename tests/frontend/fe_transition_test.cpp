// Screen transitions: the parameters of the six kinds over the progress, the end of a one-second
// transition, a frozen world, the squash bands placed from the taller menu and the failed checks.
#include <gtest/gtest.h>

#include "core/main.h"
#include "fe_fixture.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "frontend/fe_transition.h"
#include "render/world.h"
#include "support/fatal.h"

namespace {
using fe_test::FrontEndTest;

// Each test works on one transition, tr, and at most two screens. Screens have to be kept in a and
// b, because TearDown destroys only those two.
class FeTransition : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    FE_TRANSITION_Init(&tr);
  }
  // The transition is freed while its screens still exist. A test that makes no screens leaves a
  // and b null, so each is checked before it is destroyed.
  void TearDown() override {
    FE_TRANSITION_Free(&tr);
    for (FE_SCREEN* s : {a, b})
      if (s) FE_SCREEN_Destroy(s);
    FrontEndTest::TearDown();
  }
  // A screen whose menu is a list of the given number of rows.
  FE_SCREEN* listScreen(FE_MENU_OPTION* rows, int32_t count) {
    // Nothing here records the new screen, so the caller must store it in a or b.
    FE_SCREEN* s = FE_SCREEN_Create();
    FE_MENU_SetType(s->menu, FE_MENU_LIST);
    FE_MENU_Setup(s->menu, rows, count);
    FE_SCREEN_SetFlags(s, FE_SCREEN_ANIMATED);
    return s;
  }
  FE_TRANSITION tr{};
  FE_SCREEN* a = nullptr;
  FE_SCREEN* b = nullptr;
};

TEST_F(FeTransition, RampsOfTheSixKinds) {
  // The six columns of every array in Row are the expected values at these progress points, in the
  // same order.
  const float ts[6] = {0.0f, 0.2f, 0.3f, 0.5f, 0.7f, 1.0f};
  struct Row {
    int32_t kind;
    float title[6], unfold[6], fold[6], bars[6];
  };
  // Kinds 2 and 3 have ramps that span 0.7 of the progress, so their slope is 1 / 0.7. At t = 0.5
  // the fold, which starts at 0, is 0.5 * k = 0.714, and the unfold, which starts at 0.3, is 0.2 *
  // k = 0.286.
  const float k = 1.0f / 0.7f;
  // Kind 0 folds from 0.2 to 0.7, so t = 0.3 gives 0.1 / 0.5 = 0.2, and unfolds from 0.5 to 1, so
  // t = 0.7 gives 0.4. Kind 1 is its mirror in time: its fold at 0.3 is 1 less the unfold of kind
  // 0 at 0.7, which is 0.6.
  const Row rows[] = {
      {0, {0, 0.2f / 0.3f, 1, 1, 1, 1}, {0, 0, 0, 0, 0.4f, 1}, {0, 0, 0.2f, 0.6f, 1, 1}, {0, 1, 1, 1, 1, 1}},
      {1, {1, 1, 1, 1, 1, 0}, {0, 0, 0, 0.4f, 0.8f, 1}, {0, 0.4f, 0.6f, 1, 1, 1}, {0, 0, 0, 0, 0, 1}},
      {2, {0, 0.2f / 0.3f, 1, 1, 1, 1}, {0, 0, 0, 0.2f * k, 0.4f * k, 1}, {0, 0.2f * k, 0.3f * k, 0.5f * k, 1, 1},
       {0, 1, 1, 1, 1, 1}},
      {3, {1, 1, 1, 1, 1, 0}, {0, 0, 0, 0.2f * k, 0.4f * k, 1}, {0, 0.2f * k, 0.3f * k, 0.5f * k, 1, 1},
       {0, 0, 0, 0, 0, 1}},
      {4, {0, 0.2f / 0.3f, 1, 1, 1, 1}, {0, 0.2f, 0.3f, 0.5f, 0.7f, 1}, {0, 0.2f, 0.3f, 0.5f, 0.7f, 1},
       {0, 1, 1, 1, 1, 1}},
      {5, {1, 0.8f, 0.7f, 0.5f, 0.3f, 0}, {0, 0.2f, 0.3f, 0.5f, 0.7f, 1}, {0, 0.2f, 0.3f, 0.5f, 0.7f, 1},
       {0, 0, 0, 0, 0, 1}},
  };
  for (const Row& r : rows) {
    for (int32_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(::testing::Message() << "kind " << r.kind << " t " << ts[i]);
      tr.kind = r.kind;
      // With the time back at zero and a duration of 1, a single update with a frame time of ts[i]
      // lands exactly on that progress. Even 1.0 answers 0, as a transition ends only once its
      // duration is passed.
      tr.time = 0.0f;
      tr.duration = 1.0f;
      gFrameTime = ts[i];
      ASSERT_EQ(FE_TRANSITION_Update(&tr), 0);
      EXPECT_NEAR(FE_TRANSITION_GetParam(&tr, FE_TRANSITION_PROGRESS), ts[i], 1e-5f);
      EXPECT_NEAR(FE_TRANSITION_GetParam(&tr, FE_TRANSITION_EASED), FE_MAIN_EaseInOut(ts[i]), 1e-5f);
      EXPECT_NEAR(FE_TRANSITION_GetParam(&tr, FE_TRANSITION_TITLE), r.title[i], 1e-4f);
      EXPECT_NEAR(FE_TRANSITION_GetParam(&tr, FE_TRANSITION_UNFOLD), r.unfold[i], 1e-4f);
      EXPECT_NEAR(FE_TRANSITION_GetParam(&tr, FE_TRANSITION_FOLD), r.fold[i], 1e-4f);
      EXPECT_NEAR(FE_TRANSITION_GetParam(&tr, FE_TRANSITION_BARS), r.bars[i], 1e-4f);
      EXPECT_EQ(FE_TRANSITION_IsForward(&tr), r.kind % 2 == 0 ? 1 : 0);
    }
  }
  // The curve is symmetric about the middle: 2 * 0.25 * 0.25 = 0.125, and 1 - 0.125 = 0.875.
  EXPECT_FLOAT_EQ(FE_MAIN_EaseInOut(0.25f), 0.125f);
  EXPECT_FLOAT_EQ(FE_MAIN_EaseInOut(0.75f), 0.875f);
}

TEST_F(FeTransition, EndsInTheFirstFramePastItsDurationAndNeverInAFrozenWorld) {
  FE_MENU_OPTION rows[3] = {};
  a = listScreen(rows, 3);
  b = listScreen(rows, 3);
  // The kind must be set before the start, which refuses an invalid one.
  tr.kind = 4;
  FE_TRANSITION_Start(&tr, a, b, 1.0f);
  gFrameTime = 0.0f;
  for (int32_t i = 0; i < 500; ++i) ASSERT_EQ(FE_TRANSITION_Update(&tr), 0);
  EXPECT_EQ(tr.running, 1);
  gFrameTime = 0.25f;
  // 0.25, 0.5, 0.75 and 1.0 do not pass 1.0; the fifth frame does.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(FE_TRANSITION_Update(&tr), 0) << i;
  EXPECT_EQ(FE_TRANSITION_Update(&tr), 1);
  EXPECT_EQ(tr.running, 0);
  EXPECT_EQ(tr.time, 0.0f);
  // The parameters keep the values of the last running frame.
  EXPECT_FLOAT_EQ(FE_TRANSITION_GetParam(&tr, FE_TRANSITION_FOLD), 1.0f);
  // The end takes both character shaders off the global list, so none outlives its transition.
  FE_TRANSITION_End(&tr);
  EXPECT_EQ(FE_CharShader_GetList(), nullptr);
}

TEST_F(FeTransition, SquashBandsArePlacedFromTheTallerMenu) {
  FE_MENU_OPTION few[2] = {}, many[8] = {};
  a = listScreen(few, 2);
  b = listScreen(many, 8);
  const int32_t h = FE_MENU_GetHeight(b->menu);
  ASSERT_GT(h, FE_MENU_GetHeight(a->menu));
  // The first pass goes forward from two rows to eight, the second back from eight to two. Both
  // must give the same path.
  for (int32_t order = 0; order < 2; ++order) {
    tr.kind = order == 0 ? 0 : 5;
    FE_TRANSITION_Start(&tr, order == 0 ? a : b, order == 0 ? b : a, 1.0f);
    const float top = float((gScreenHeight - h) / 2), bottom = float((gScreenHeight + h) / 2);
    for (const FE_CHARACTER_SHADER* s : {&tr.incoming, &tr.outgoing}) {
      EXPECT_FLOAT_EQ(s->squash.pathStart, top - FE_SQUASH_BAND_HEIGHT);
      EXPECT_FLOAT_EQ(s->squash.pathEnd, bottom);
      EXPECT_EQ(s->enabled, 0);
    }
    EXPECT_EQ(tr.incoming.squash.direction, 1);
    EXPECT_EQ(tr.outgoing.squash.direction, 0);
    int32_t listed = 0;
    for (FE_CHARACTER_SHADER* s = FE_CharShader_GetList(); s; s = s->next) ++listed;
    EXPECT_EQ(listed, 2);
    // The band runs from 50 above the top down to the bottom as the parameter goes 0 to 1.
    gFrameTime = 0.0f;
    // A zero frame time makes the update recompute the parameters at exactly 0.6: the fold is (0.6
    // - 0.2) / 0.5 = 0.8 for kind 0 and 0.6 for kind 5.
    tr.time = 0.6f;
    FE_TRANSITION_Update(&tr);
    const float fold = FE_TRANSITION_GetParam(&tr, FE_TRANSITION_FOLD);
    EXPECT_FLOAT_EQ(tr.outgoing.squash.bandTop, top - 50.0f + (bottom - top + 50.0f) * fold);
    // The parent is the screen left by a forward kind and the one returned to by a backward kind,
    // hence a in both passes.
    EXPECT_EQ(FE_TRANSITION_GetParentScreen(&tr), a);
    FE_TRANSITION_End(&tr);
  }
  EXPECT_TRUE(FE_TRANSITION_BothAnimated(a, b));
  // One screen without the flag is enough to make the answer false.
  FE_SCREEN_ClearFlags(b, FE_SCREEN_ANIMATED);
  EXPECT_FALSE(FE_TRANSITION_BothAnimated(a, b));
}

TEST_F(FeTransition, RenderScreenEnablesOnlyTheShaderOfItsSide) {
  FE_MENU_OPTION rows[2] = {};
  a = listScreen(rows, 2);
  int32_t seen[2] = {-1, -1};
  // The render callback captures nothing, so it reaches the transition and the result array
  // through these statics.
  static FE_TRANSITION* current;
  static int32_t* out;
  current = &tr;
  out = seen;
  FE_SCREEN_SetRender(a, [](FE_SCREEN*) {
    out[0] = current->outgoing.enabled;
    out[1] = current->incoming.enabled;
  });
  b = listScreen(rows, 2);
  FE_TRANSITION_Start(&tr, a, b, 1.0f);
  // The last argument picks the side: 1 enables the incoming shader, 0 the outgoing one. Both are
  // off again after the call, so only the callback can observe the difference.
  FE_TRANSITION_RenderScreen(&tr, a, 1);
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 1);
  FE_TRANSITION_RenderScreen(&tr, a, 0);
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 0);
  EXPECT_EQ(tr.incoming.enabled + tr.outgoing.enabled, 0);
  FE_TRANSITION_End(&tr);
}

TEST_F(FeTransition, FailedChecks) {
  EXPECT_FATAL(FE_TRANSITION_Ramp(0.5f, 0.3f, 0.3f), "Invalid Parameters to __Normalize");
  // Valid kinds are 0 to 5, so 6 is the first one refused. It stays set for the update and start
  // checks below.
  tr.kind = 6;
  EXPECT_FATAL(FE_TRANSITION_IsForward(&tr), "invalid transition type");
  gFrameTime = 0.1f;
  EXPECT_FATAL(FE_TRANSITION_Update(&tr), "invalid transition type in update");
  FE_MENU_OPTION rows[1] = {};
  a = listScreen(rows, 1);
  b = listScreen(rows, 1);
  EXPECT_FATAL(FE_TRANSITION_Start(&tr, a, b, 1.0f), "Invalid transition type");
}
}  // namespace
