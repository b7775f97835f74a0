// The hero's wall hug and climb on a writer-built room, through the game's frame and the pad:
// sneaking into a wall puts his back to it, the hug keeps him at its distance, the sides where
// the wall stops him are marked, walking past its end brings him to the wall end's pose.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/strikes.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "render/object.h"
#include "render/scene_fixture.h"
#include "soldiermodel.h"
#include "wall_room.h"

namespace {

using wall_test::WallRoom;

// A pillar over x 3..7 from z = 0 on: its face at z = 0 looks towards -z, ending at x = 3 and 7.
const std::vector<std::string> kPillar = {
    "..........", "..........", "..........", "..........", "..........",
    "...####...", "...####...", "...####...", "...####...", "...####...",
};
// A face over x 2..7 with a wall across its left-hand end (x 2..3 from z = -1): shuffling that
// way the hero is stopped within reach; to his right the face ends at x = 7.
const std::vector<std::string> kPillarWithCorner = {
    "..........", "..........", "..........", "..........", "..#.......",
    "..#####...", "..#####...", "..#####...", "..#####...", "..#####...",
};

class Wall : public WallRoom {};

TEST_F(Wall, SneakingIntoAWallPutsHisBackToItAndHandsTheCameraItsFacing) {
  build(kPillar, {}, 5.0f, -1.5f, 0.0f);
  ASSERT_TRUE(sneakOntoWall()) << state();
  EXPECT_TRUE(hero->ai->charFlags & HF_WALL);
  EXPECT_EQ(gHarekWallMode, 1);
  // The wall's normal points away from it (towards -z); its heading faces it.
  EXPECT_NEAR(gVolumeContact.normal.z, -1.0f, 1e-3f);
  EXPECT_NEAR(gVolumeContact.heading, 0.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(gVolumeContact.tangent.x), 1.0f, 1e-3f);
  // His back to the wall: the fixed heading faces away from it.
  EXPECT_NEAR(hero->ai->fixedHeading, 3.14159265f, 1e-3f);
  // Held at the hug's distance, corrected by at most 0.015 a frame.
  for (int i = 0; i < 40; ++i) {
    const float z0 = at().z;
    frame();
    EXPECT_LE(std::fabs(at().z - z0), 0.0151f) << "frame " << i;
  }
  EXPECT_NEAR(at().z, -0.34f, 0.02f);
  // Pushing the stick ahead leaves the wall, into the standing idle.
  hold(BTN_STEALTH, false);
  stick(0, 100);
  EXPECT_TRUE(until(&harekWallLeave, 10)) << state();
  stick(0, 0);
  EXPECT_TRUE(until(&harekIdle, 60)) << state();
  EXPECT_FALSE(hero->ai->charFlags & HF_WALL);
  EXPECT_EQ(gHarekWallMode, 0);
}

TEST_F(Wall, WalkingIntoAWallWithoutSneakingLeavesTheRequestAndNoHug) {
  build(kPillar, {}, 5.0f, -1.5f, 0.0f);
  stick(0, 60);
  bool requested = false;
  for (int i = 0; i < 120; ++i) {
    frame();
    requested |= (hero->ai->wallHugRequest & 1) != 0;
    ASSERT_NE(hero->ai->currentState, &harekWallStart);
  }
  EXPECT_TRUE(requested) << "the hug started: the request is up";
  EXPECT_FALSE(hero->ai->charFlags & HF_WALL);
}

TEST_F(Wall, AHeroAboveHisFloorStartsNoHug) {
  build(kPillar, {}, 5.0f, -0.35f, 0.0f);
  struct Case {
    float above;
    bool starts;
  } cases[] = {{0.31f, false}, {0.29f, true}, {0.0f, true}};
  for (const Case& c : cases) {
    hero->floorHeight = -c.above;
    hero->flags |= 1u << 11;
    hero->worldFlags |= 1u << 4;
    hero->floorContactObject = nullptr;
    EXPECT_EQ(collisionWallHugStart(hero), c.starts) << c.above;
  }
  hero->floorHeight = 0;
}

TEST_F(Wall, AWallNormalWithoutAHorizontalPartGivesNoTangent) {
  build(kPillar, {}, 5.0f, -1.5f, 0.0f);
  gVolumeContact.tangent = {1, 0, 0};
  const xmathVector up{0, 1, 0}, none{0, 0, 0}, nan{std::nanf(""), 0, std::nanf("")};
  for (const xmathVector& n : {up, none, nan}) {
    EXPECT_FALSE(collisionWallHugSetTangent(&n));
    EXPECT_FLOAT_EQ(gVolumeContact.tangent.x, 1.0f) << "the tangent is left as it was";
    EXPECT_FALSE(collisionWallHugCheck(hero, &n, 0.5f, nullptr));
  }
}

// Shuffling: towards a side the wall stops him within reach the idle refuses the shuffle;
// towards the open end he shuffles along, and past the end the hug is lost and he is put back,
// into the wall end's pose.
TEST_F(Wall, AShuffleStopsWhereTheWallStopsHimAndPastTheEndHeReachesTheWallEnd) {
  build(kPillarWithCorner, {}, 3.5f, -1.5f, 0.0f);
  ASSERT_TRUE(sneakOntoWall()) << state();
  frame();
  // The tangent runs along +x here, his right; the corner stands against it, within 0.65.
  ASSERT_GT(gVolumeContact.tangent.x, 0.9f);
  EXPECT_TRUE(gVolumeContact.flags & WALL_HUG_END_AGAINST);
  EXPECT_FALSE(gVolumeContact.flags & WALL_HUG_END_ALONG);
  seen.clear();
  stick(-100, 0);
  frames(30);
  EXPECT_EQ(state(), "harekWallIdle") << "no shuffle towards the corner";
  stick(0, 0);
  // Right, the way the wall goes on: the shuffle start, the shuffle, along to the end at x = 7.
  seen.clear();
  // The stick held right points the way he turns to go: ahead of him too.
  const float x0 = at().x;
  stick(100, 0);
  hold(BTN_UP, true);
  ASSERT_TRUE(until(&harekWallRightEnd, 600)) << state() << " x " << at().x;
  EXPECT_GT(at().x, x0 + 2.5f) << "he went along the wall";
  EXPECT_LT(at().x, 7.4f) << "and was put back at its end";
  EXPECT_TRUE(hero->ai->charFlags & HF_WALL_END);
  const std::vector<std::string> path = {"harekWallShuffleRightStart", "harekWallShuffleRight",
                                         "harekWallRightEndArrive", "harekWallRightEnd"};
  EXPECT_EQ(seen, path);
  // Letting go of the stick leaves the end for the idle.
  stick(0, 0);
  EXPECT_TRUE(until(&harekWallIdle, 120)) << state();
}

TEST_F(Wall, AShuffleTowardsAnEndedSidePlaysTheStartAndTheStopOnly) {
  build(kPillarWithCorner, {}, 3.5f, -1.5f, 0.0f);
  ASSERT_TRUE(sneakOntoWall()) << state();
  frame();
  ASSERT_TRUE(gVolumeContact.flags & WALL_HUG_END_AGAINST);
  // The idle would refuse the shuffle: it is already starting when the wall turns out to end.
  controlStateSet(hero, &harekWallShuffleLeftStart, 0);
  const float x0 = at().x;
  seen.clear();
  ASSERT_TRUE(until(&harekWallIdle, 120)) << state();
  const std::vector<std::string> want = {"harekWallShuffleLeftStart", "harekWallShuffleLeftStop", "harekWallIdle"};
  EXPECT_EQ(seen, want);
  EXPECT_NEAR(at().x, x0, 0.05f);
}

TEST_F(Wall, TheHugsTimeRunsWhileItHolds) {
  build(kPillar, {}, 5.0f, -1.5f, 0.0f);
  ASSERT_TRUE(sneakOntoWall()) << state();
  const float t0 = gVolumeContact.time;
  frames(40);
  EXPECT_GT(gVolumeContact.time, t0 + 0.6f) << "the hug's time runs while it holds";
}

}  // namespace

// ---------------------------------------------------------------- the strikes from a wall end

namespace {

// The pillar's room with guards standing about, far from the hero until a test places them.
class WallStrike : public WallRoom {
 protected:
  static std::string name(const LEVEL_OBJECT* o) {
    return o->ai && o->ai->currentState ? o->ai->currentState->name : "(none)";
  }
  // The bone of the hero's model that a strike's victim is lined up on.
  uint32_t mount() const {
    const MODEL& m = heroModel->model;
    const uint32_t b = m.body && m.size > 19 ? m.body[19] : 0;
    return b < m.boneCount() ? b : 0;
  }
  void SetUp() override {
    WallRoom::SetUp();
    grunt = std::make_unique<scene_test::OwnedModel>(
        scene_test::chain("grunt.mdl", toollib::SOLDIER_BONES, 1.0f, MODEL_FLAG_GROUND));
    for (const toollib::SoldierAnim& a : toollib::soldierStrikeAnims()) grunt->add(toollib::soldierAnimSpec(a));
    MODEL* m = &grunt->model;
    m->next = gModelHead;
    if (gModelHead) gModelHead->prev = m;
    gModelHead = m;
    gStatStrikeKills = 0;
    addToMission = [this](toollib::MissionWriter& w) {
      const int32_t g = w.addCharacterType("grunt", toollib::guardType());
      for (int i = 0; i < guardCount; ++i) w.addCharacter(("guard" + std::to_string(i)).c_str(), g, 1.0f + i, 0, -4.5f, 0);
    };
  }
  void TearDown() override {
    WallRoom::TearDown();
    MODEL* m = &grunt->model;
    if (m->prev) m->prev->next = m->next;
    else gModelHead = m->next;
    if (m->next) m->next->prev = m->prev;
    gStatStrikeKills = 0;
  }
  void makeGuards() {
    for (int i = 0; i < guardCount; ++i) {
      LEVEL_OBJECT* g = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, uint32_t(i + 1)), -1,
                                          nullptr, nullptr);
      ASSERT_NE(g, nullptr);
      ASSERT_TRUE(stateAiIsSoldier(g));
      // They stand where they are put, unaware of him.
      g->ai->currentState = &kind_test::kStanding;
      guards.push_back(g);
    }
  }
  // A guard standing at the placement, both matrix copies.
  static void stand(LEVEL_OBJECT* g, const xmathMatrix& at) {
    for (xmathMatrix& m : g->sceneObject->placement) m = at;
    g->ai->heading = std::fmod(std::atan2(at.m[8], at.m[10]) + 80 * 3.14159265f, 2 * 3.14159265f);
    g->sceneObject->poseDirty[0] = g->sceneObject->poseDirty[1] = 1;
  }
  int guardCount = 3;
  std::unique_ptr<scene_test::OwnedModel> grunt;
  std::vector<LEVEL_OBJECT*> guards;
};

struct EndCase {
  const char* what;
  int side;  // the stick's way along the wall: -1 left, 1 right
  const CONTROL_STATE* end;
  int32_t kind;  // 1 double, 2 triple
  int guards;
};

// From the wall end's pose, the guards beyond the end within the strike's reach: the nearest
// in the pair's start pose is taken by the strike of that end, the others are left standing.
class WallEndStrike : public WallStrike, public testing::WithParamInterface<EndCase> {};

TEST_P(WallEndStrike, TakesTheNearestGuardInReachFromThatEnd) {
  {
    const EndCase& c = GetParam();
    guardCount = c.guards;
    build(kPillar, {}, 5.0f, -1.5f, 0.0f);
    makeGuards();
    ASSERT_TRUE(sneakOntoWall()) << state();
    stick(100 * c.side, 0);
    hold(BTN_UP, true);
    ASSERT_TRUE(until(c.end, 600)) << state() << " x " << at().x;
    EXPECT_TRUE(hero->ai->charFlags & HF_WALL_END);
    // Nobody within reach yet: the pose offers no strike.
    gHudPromptWord = -1;
    frames(2);
    EXPECT_EQ(gHudPromptWord, -1);
    EXPECT_EQ(hero->ai->strikeVictim, nullptr);
    // The first guard where the pair starts, the others further on and to the side.
    const STRIKE_CANDIDATE& row = c.kind == 1 ? gDoubleStrikes[0] : gTripleStrikes[0];
    xmathMatrix wanted;
    objectPairedAnimPlacement(hero->sceneObject, mount(), row.heroAnim, guards[0]->sceneObject, 0, row.victimAnim,
                              &wanted);
    const xmathMatrix& hm = hero->sceneObject->placement[gMatrixBuffer & 1];
    const xmathVector ahead{hm.m[8], 0, hm.m[10]}, aside{-hm.m[10], 0, hm.m[8]};
    for (size_t i = 0; i < guards.size(); ++i) {
      xmathMatrix at = wanted;
      const float on = 0.5f * float(i), off = i == 2 ? 0.6f : 0.0f;
      at.m[12] += on * ahead.x + off * aside.x;
      at.m[14] += on * ahead.z + off * aside.z;
      stand(guards[i], at);
    }
    frame();
    // The pose finds them: the prompt is up, the victim the nearest.
    EXPECT_EQ(gHudPromptWord, 2);
    EXPECT_EQ(hero->ai->strikeVictim, guards[0]);
    EXPECT_EQ(state(), c.end->name) << "no strike without the action button";
    // They stay where they stand.
    frames(3);
    EXPECT_EQ(hero->ai->strikeVictim, guards[0]);
    seen.clear();
    hold(BTN_ACTION, true);
    frame();
    hold(BTN_ACTION, false);
    ASSERT_EQ(state(), "harekDoubleStrike");
    EXPECT_EQ(harekDoubleStrike.backgroundAnimId, row.heroAnim);
    EXPECT_EQ(gCurrentStrikeCandidate, &row);
    frame();
    EXPECT_EQ(name(guards[0]), "strikeVictimDoubleReaction");
    EXPECT_EQ(strikeVictimDoubleReaction.backgroundAnimId, row.victimAnim);
    EXPECT_EQ(gStatStrikeKills, 1);
    for (size_t i = 1; i < guards.size(); ++i) EXPECT_EQ(name(guards[i]), "standing") << i;
    // The strike plays out; he leaves the wall for the idle.
    stick(0, 0);
    hold(BTN_STEALTH, false);
    ASSERT_TRUE(until(&harekIdle, 600)) << state();
    EXPECT_FALSE(hero->ai->charFlags & (HF_WALL | HF_WALL_END));
    EXPECT_EQ(gHarekWallMode, 0);
    EXPECT_EQ(gStatStrikeKills, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, WallEndStrike,
                         testing::Values(EndCase{"double", -1, &harekWallLeftEnd, 1, 2},
                                         EndCase{"triple", 1, &harekWallRightEnd, 2, 3}),
                         [](const testing::TestParamInfo<EndCase>& i) { return std::string(i.param.what); });

// Away from a wall end the same guard in the pair's start pose offers no strike of the wall ends.
TEST_F(WallStrike, WithoutTheWallEndsPoseTheWallStrikesFindNoVictim) {
  guardCount = 1;
  build(kPillar, {}, 5.0f, -3.0f, 0.0f);
  makeGuards();
  xmathMatrix wanted;
  objectPairedAnimPlacement(hero->sceneObject, mount(), gDoubleStrikes[0].heroAnim, guards[0]->sceneObject, 0,
                            gDoubleStrikes[0].victimAnim, &wanted);
  stand(guards[0], wanted);
  frame();
  EXPECT_EQ(strikeCondFindDouble(hero, nullptr), 0);
  EXPECT_EQ(strikeCondFindTriple(hero, nullptr), 0);
}

}  // namespace
