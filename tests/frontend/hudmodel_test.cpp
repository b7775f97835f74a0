// The HUD's head models with a head made by our writer: the view each head's scene builds, the
// one-shot and looped animations asked for by index, the idle changes and blinks, the hurt
// reaction, the panel moving the boss's viewport, and stopping everything.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "frontend/hud_fixture.h"
#include "hudhead.h"
#include "render/light.h"
#include "render/scene_fixture.h"
#include "support/calls.h"

namespace {
using hud_test::HudTest;

// Fixture that owns a model for the hero's head and one for the boss's and links both into the
// global model list. The tests find gHud.hero already built on heads[0], while a boss's head is
// made only when a test calls hudSetBoss.
class HudModel : public HudTest {
 protected:
  void prepare() override {
    for (const char* name : {"lod_model.mdl", "boss_head.mdl"}) {
      heads.push_back(std::make_unique<scene_test::OwnedModel>(toollib::hudHeadModelSpec(name)));
      for (const toollib::AnimSpec& a : toollib::hudHeadAnimSpecs()) heads.back()->add(a);
      MODEL* m = &heads.back()->model;
      // Pushed at the front of the doubly linked list. The nodes are the fixture's own models, so
      // TearDown has to take them out again.
      m->next = gModelHead;
      if (gModelHead) gModelHead->prev = m;
      gModelHead = m;
    }
  }
  void TearDown() override {
    // The base teardown comes first, while the models are still linked and alive, because the
    // HUD's objects point at them.
    HudTest::TearDown();
    for (auto& h : heads) {
      MODEL* m = &h->model;
      // A node without a predecessor is the list's head, so gModelHead moves on instead.
      if (m->prev) m->prev->next = m->next;
      else gModelHead = m->next;
      if (m->next) m->next->prev = m->prev;
    }
  }
  // The main loop's object and scene pass for one frame of the given number.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The fixture keeps its own count and copies it to gFrameCount, so each pass sees a new
      // frame number, the first being 65.
      ++frameNumber;
      gFrameCount = frameNumber;
      worldUpdateObjects(gFrameTime);
    }
  }
  static bool playing(const HUD_MODEL& m, uint32_t id) { return objectFindPlayingAnimationById(m.object, id) != nullptr; }
  uint32_t frameNumber = 64;
  // Held by pointer because the model list stores each model's address, which must not change when
  // the vector grows.
  std::vector<std::unique_ptr<scene_test::OwnedModel>> heads;
};

TEST_F(HudModel, TheHerosHeadIsMadeInItsOwnViewWithTwoLightsAndItsIdle) {
  const HUD_MODEL& m = gHud.hero;
  ASSERT_NE(m.object, nullptr);
  EXPECT_EQ(m.object->model, &heads[0]->model);
  ASSERT_NE(m.camera, nullptr);
  EXPECT_EQ(gHudCamera, m.camera);
  EXPECT_EQ(m.camera->viewportX, 26 + 34 + 1792);
  EXPECT_EQ(m.camera->viewportY, 18 + 33 - 448 / 2 + 2048);
  EXPECT_EQ(m.camera->viewportWidth, 120);
  EXPECT_EQ(m.camera->viewportHeight, 102);
  EXPECT_FLOAT_EQ(m.camera->focalCotangent, 6.0f);
  EXPECT_TRUE(m.camera->flags & 0x40) << "kept out of the room visibility pass";
  EXPECT_FLOAT_EQ(m.object->placement[0].m[13], -1.53f);
  EXPECT_FLOAT_EQ(m.baseColour[1][0], 60.0f);
  EXPECT_EQ(m.idleId, 10100u);
  EXPECT_TRUE(playing(m, 10100));
  // Its scene is drawn after the world's: at the back of the scene list.
  SCENE* last = gSceneList;
  while (last && last->next) last = last->next;
  EXPECT_EQ(last, m.scene);
}

TEST_F(HudModel, AOnceRequestCutsTheOneShotThatPlays) {
  HUD_MODEL& m = gHud.hero;
  hudPlayerModelSetAnim(2);
  // A request only takes effect in the next frame, so each one is followed by a pass before its
  // result is read.
  frames(1);
  EXPECT_EQ(m.oneShotId, 10400u);
  const uint32_t first = m.oneShot;
  EXPECT_TRUE(playing(m, 10400));
  hudPlayerModelSetAnim(3);
  hudPlayerModelSetAnim(4);  // one deep: the second request replaces the first
  frames(1);
  EXPECT_EQ(m.oneShotId, 10420u);
  EXPECT_NE(m.oneShot, first);
  // Long enough for the cut animation to fade out and for its successor to play to its end.
  frames(60);
  EXPECT_FALSE(playing(m, 10400)) << "the cut one faded out";
  EXPECT_EQ(m.oneShot, 0u) << "a one-shot that stopped is forgotten";
  hudPlayerModelSetAnim(11);  // no such index
  frames(1);
  EXPECT_EQ(m.oneShot, 0u);
}

TEST_F(HudModel, LoopsRunIntroBodyAndOutroAndEndingDuringTheIntroSkipsTheBody) {
  HUD_MODEL& m = gHud.hero;
  hudPlayerModelSetAnim(6);
  frames(1);
  EXPECT_EQ(m.loopedId, 10200u);
  EXPECT_EQ(m.loopPhase, 0u);
  // Ending a loop acts at once, with no frame between: the id goes from 10200 straight to 10220
  // and the phase from 0 to 2.
  hudPlayerModelEndLoop();
  EXPECT_EQ(m.loopedId, 10220u);
  EXPECT_EQ(m.loopPhase, 2u);
  frames(40);
  EXPECT_EQ(m.looped, 0u) << "the outro ended";
  // Left to run, the intro hands over to the body, which loops until it is ended.
  hudPlayerModelSetAnim(7);
  frames(40);
  EXPECT_EQ(m.loopedId, 10310u);
  EXPECT_EQ(m.loopPhase, 1u);
  frames(60);
  EXPECT_EQ(m.loopPhase, 1u);
  hudPlayerModelEndLoop();
  EXPECT_EQ(m.loopedId, 10320u);
  hudPlayerModelEndLoop();  // in the outro already: nothing
  EXPECT_EQ(m.loopedId, 10320u);
}

TEST_F(HudModel, OnlyTheHerosHeadBlinksAndChangesItsIdleAndIdleCountsAreClamped) {
  LEVEL_OBJECT boss;
  boss.health = boss.maxHealth = 10.0f;
  hudSetBoss(&boss, "boss_head.mdl", 2, 9);  // more idles than a head has
  std::set<uint32_t> heroIdles, bossIdles;
  int blinks = 0;
  for (int i = 0; i < 4000; ++i) {
    frames(1);
    heroIdles.insert(gHud.hero.idleId);
    bossIdles.insert(gHud.bossModel.idleId);
    // Clearing only the id counts each blink once, as the handle stays nonzero for as long as the
    // blink plays.
    if (gHud.hero.oneShotId == 10520u && gHud.hero.oneShot) ++blinks, gHud.hero.oneShotId = 0;
  }
  EXPECT_GT(heroIdles.size(), 1u);
  for (uint32_t id : heroIdles) EXPECT_TRUE(id == 10100u || id == 10110u) << id;
  EXPECT_GT(blinks, 0);
  for (uint32_t id : bossIdles) EXPECT_TRUE(id >= 10100u && id <= 10140u) << id;
  // A head with one idle never changes it.
  hudRemoveBossModel();
  hudSetBoss(&boss, "boss_head.mdl", 2, 1);
  bossIdles.clear();
  for (int i = 0; i < 2000; ++i) {
    frames(1);
    bossIdles.insert(gHud.bossModel.idleId);
  }
  EXPECT_EQ(bossIdles, std::set<uint32_t>{10100u});
}

TEST_F(HudModel, AHurtEventDuringAOneShotNeverTriggersTheReactionButIsCleared) {
  HUD_MODEL& m = gHud.hero;
  hudPlayerModelSetAnim(0);
  frames(1);
  // The event is raised anew each frame and must be gone after it, so a hurt during a one-shot is
  // dropped, not saved for later.
  for (int i = 0; i < 20; ++i) {
    gHudFlags |= 0x40;
    frames(1);
    EXPECT_FALSE(gHudFlags & 0x40);
    EXPECT_NE(m.oneShotId, 10600u);
  }
  // Lets the one-shot finish first, since it would block the reaction looked for below.
  frames(60);
  int reactions = 0;
  // The reaction comes by chance, so up to 1000 events are tried; the loop stops at the first,
  // which keeps the count at 0 or 1.
  for (int i = 0; i < 1000 && !reactions; ++i) {
    gHudFlags |= 0x40;
    frames(1);
    if (m.oneShotId == 10600u) ++reactions;
  }
  EXPECT_EQ(reactions, 1) << "without a one-shot, a hurt event sometimes makes him react";
}

TEST_F(HudModel, MovingThePanelMovesTheBossViewportButNotItsSizeOrFocus) {
  LEVEL_OBJECT boss;
  boss.health = boss.maxHealth = 10.0f;
  hudSetBoss(&boss, "boss_head.mdl", 6, 1);
  const HUD_MODEL& m = gHud.bossModel;
  ASSERT_NE(m.camera, nullptr);
  EXPECT_EQ(m.camera->viewportWidth, 98);
  EXPECT_EQ(m.camera->viewportHeight, 128);
  EXPECT_FLOAT_EQ(m.camera->focalCotangent, 4.0f);
  EXPECT_FLOAT_EQ(m.object->placement[0].m[13], -0.117f);
  hudSetMode(1);
  EXPECT_EQ(m.camera->viewportY, 350 + 20 - 224 + 2048) << "not before the next frame";
  // The next frame applies the new mode: the panel's row goes from 350 to 18, so viewportY drops
  // by 332, from 2194 to 1862.
  frames(1);
  EXPECT_EQ(m.camera->viewportX, 332 + 131 + 1792);
  EXPECT_EQ(m.camera->viewportY, 18 + 20 - 224 + 2048);
  EXPECT_EQ(m.camera->viewportWidth, 98);
  EXPECT_FLOAT_EQ(m.camera->focalCotangent, 4.0f);
}

TEST_F(HudModel, StoppingAllResetsTheHeadsToTheirFirstIdle) {
  HUD_MODEL& m = gHud.hero;
  hudPlayerModelSetAnim(7);
  hudPlayerModelSetAnim(5);
  frames(1);
  hudPlayerModelSetAnim(6);
  frames(1);
  ASSERT_NE(m.looped, 0u);
  // The handles and the idle id are reset immediately, but what the object plays is checked only
  // after another frame.
  hudModelsStopAll();
  EXPECT_EQ(m.oneShot, 0u);
  EXPECT_EQ(m.looped, 0u);
  EXPECT_EQ(m.idleId, 10100u);
  frames(1);
  EXPECT_FALSE(playing(m, 10200));
  EXPECT_TRUE(playing(m, 10100));
}

TEST_F(HudModel, TheHeadsCamerasAreSwitchedByTheDraw) {
  LEVEL_OBJECT boss;
  boss.health = boss.maxHealth = 10.0f;
  hudSetBoss(&boss, "boss_head.mdl", 2, 1);
  draw();
  EXPECT_TRUE(gHud.hero.camera->flags & CAMERA_ACTIVE);
  EXPECT_TRUE(gHud.bossModel.camera->flags & CAMERA_ACTIVE);
  gCutsceneActive = 1;
  draw();
  EXPECT_FALSE(gHud.hero.camera->flags & CAMERA_ACTIVE);
  EXPECT_FALSE(gHud.bossModel.camera->flags & CAMERA_ACTIVE);
  // The flag is global, so it is put back for the tests that follow.
  gCutsceneActive = 0;
}
}  // namespace
