// The hero's stealth strike on a writer-built mission of the corridor: which paired animation fits
// a guard where he stands, the strike from above, the ghost shown for a near miss, and the strike
// played through the hero's and the guard's own frames to the kill count and the body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/strikes.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "psys/effects.h"
#include "psys/fxprims.h"
#include "soldier_room.h"
#include "soldiermodel.h"
#include "support/fatal.h"

namespace {

const CONTROL_STATE kQuiet = {"quiet", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

class Strikes : public soldier_test::SoldierRoom {
 protected:
  void SetUp() override {
    setUpWorld(54, withFloors);
    makeGuardAndHeroModels();
    // The victims' halves of the paired strikes, as the soldier-model generator makes them.
    for (const toollib::SoldierAnim& a : toollib::soldierStrikeAnims()) grunt->add(toollib::soldierAnimSpec(a));
    gWorldFlags = 0;
    gPad.held = gPad.previous = 0;
    harekResetModule();
    soldierFightResetRepeats();
    gStatStrikeKills = 0;
    gStrikeTargetFront = gStrikeTargetPosSide = gStrikeTargetNegSide = 0;
    effectsShowStrikeGhost(nullptr, nullptr, 0);
  }
  void TearDown() override {
    gPad.held = gPad.previous = 0;
    SoldierRoom::TearDown();
    gPlayerLevelObject = nullptr;
  }
  // The hero at x 3, z 0 facing +z; the guard ahead of him at the distance, turned by the yaw.
  void load(float distance, float guardYaw = 0, float rise = 0, uint32_t dogTags = 0) {
    toollib::MissionWriter m = twoRooms();
    m.characters[1].stealthStrikeReaction = writerReaction;
    if (dogTags) {
      // The guard's type drops that many dog tags; the mission has the tag's and the reward's
      // models as numbers 36 and 37, each of a class.
      m.types[1].record.killReward = dogTags;
      m.modelNames.assign(STRIKE_DOG_TAG_MODEL, "none.mdl");
      m.modelNames.push_back("dogtag.mdl");
      m.modelNames.push_back("reward.mdl");
      m.modelClasses.push_back({"dogtag.mdl", 1, 0, 0});
      m.modelClasses.push_back({"reward.mdl", 1, 0, 0});
      for (const char* name : {"dogtag.mdl", "reward.mdl"}) {
        pickups.push_back(std::make_unique<scene_test::OwnedModel>(scene_test::chain(name, 1, 0.2f), 0));
        list(&pickups.back()->model);
      }
    }
    SoldierRoom::load(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->ai->stateDef, &gHarekStateDef);
    guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, nullptr);
    ASSERT_NE(guard, nullptr);
    put(hero, 3, 0, 0);
    hero->ai->heading = 0;
    put(guard, 3, distance, 0);
    for (xmathMatrix& p : guard->sceneObject->placement) {
      xmathMatrix r;
      xmathRotationMatrixY(&r, guardYaw);
      for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) p.m[i] = r.m[i];
    }
    guard->ai->heading = guardYaw;
    guard->ai->currentState = &kQuiet;
    for (xmathMatrix& p : hero->sceneObject->placement) p.m[13] = rise;
  }
  // The hero crouches, then presses action; answers the states of the frame of the press.
  std::string crouchAndPressAction() {
    harekForceState(hero, &harekCrouch);
    gPad.held = BTN_CROUCH;
    walk(hero, 3);
    gPad.held = BTN_CROUCH | BTN_ACTION;
    return walk(hero, 1);
  }
  std::string walk(LEVEL_OBJECT* o, int n) {
    std::string w;
    for (int i = 0; i < n; ++i) {
      for (const std::string& s : run(o, 1))
        if (w.empty() || w.substr(w.rfind(' ') + 1) != s) w += (w.empty() ? "" : " ") + s;
      gPad.previous = gPad.held;
    }
    return w;
  }
  LEVEL_OBJECT* hero = nullptr;
  LEVEL_OBJECT* guard = nullptr;
  std::vector<std::unique_ptr<scene_test::OwnedModel>> pickups;
  int16_t writerReaction = -1;  // the guard's stealth-strike reaction in the mission
  bool withFloors = false;      // the corridor's rooms have floors to walk on
};

// ---- which row fits ----
struct FitCase {
  const char* what;
  float distance, yaw;
  int32_t reaction, alert;
  int32_t row;  // the stealth row accepted, -1 none
};
class StrikeFits : public Strikes, public testing::WithParamInterface<FitCase> {};
TEST_P(StrikeFits, TheRowOfTheGuardsReactionFitsOnlyWithinItsPoseAndAlertLimits) {
  const FitCase& c = GetParam();
  load(c.distance, c.yaw);
  guard->ai->stealthStrikeReaction = c.reaction;
  guard->ai->alertLevel = c.alert;
  xmathMatrix m;
  const STRIKE_CANDIDATE* tested = nullptr;
  const STRIKE_CANDIDATE* r = strikeSelect(guard, 0, &m, &tested);
  EXPECT_EQ(r ? int32_t(r - gStealthStrikes) : -1, c.row);
  if (r) {
    EXPECT_NEAR(m.m[14], OBJECT_PAIRED_REACH, 1e-5f) << "the victim's start pose lies ahead of the hero";
  }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, StrikeFits,
    testing::Values(FitCase{"behindAtReach", 0.8f, 0, -1, 0, 0},   // -1 counts as the first kind
                    FitCase{"closerThanReach", 0.1f, 0, 0, 0, 0},  // nearer is always accepted
                    FitCase{"beyondReach", 1.4f, 0, 0, 0, -1},
                    FitCase{"turnedToFace", 0.8f, 3.1f, 0, 0, -1},
                    FitCase{"turnedALittle", 0.8f, 0.7f, 0, 0, 0},
                    FitCase{"otherKind", 0.8f, 0, 3, 0, 3},
                    FitCase{"alertUnderLimit", 0.8f, 0, 6, 1, 6},
                    FitCase{"alertOverLimit", 0.8f, 0, 6, 2, -1},
                    // a reaction no character may have counts as the first kind
                    FitCase{"fromAboveRefused", 0.8f, 0, STRIKE_KIND_FROM_ABOVE, 0, 0}),
    [](const testing::TestParamInfo<FitCase>& i) { return std::string(i.param.what); });

TEST_F(Strikes, TheReactionOfTheStrikeFromAboveIsRefusedWithItsMessage) {
  load(0.8f);
  guard->ai->stealthStrikeReaction = STRIKE_KIND_FROM_ABOVE;
  gDebugText[0] = 0;
  EXPECT_EQ(strikeVictimReactionKind(guard, 0), 0);
  EXPECT_STREQ(gDebugText, "Don't set strike reaction of soldier to STEALTHSTRIKE_VERTICAL!");
}

TEST_F(Strikes, SettingUpAStrikeWithoutARowIsAFailedCheck) {
  load(0.8f);
  EXPECT_FATAL(Strikes_SetupStealthStrike(nullptr, 0), "Couldn't select strike for target in \"Strikes_SetupStealthStrike\"");
}

TEST(StrikeAngles, FoldingGivesTheSmallerWayRound) {
  const float cases[][2] = {{0, 0}, {1.0f, 1.0f}, {-1.0f, 1.0f}, {6.0f, 6.2831855f - 6.0f}, {7.0f, 7.0f - 6.2831855f},
                            {3.1415927f, 3.1415927f}};
  for (const auto& c : cases) EXPECT_NEAR(strikeFoldAngle(c[0]), c[1], 1e-5f) << c[0];
}

// ---- from above ----
struct AboveCase {
  const char* what;
  float rise;
  uint32_t mission;
  bool ok;
};
class StrikeFromAbove : public Strikes, public testing::WithParamInterface<AboveCase> {};
TEST_P(StrikeFromAbove, OnlyFromTwoAndAHalfToTenHigherAndNotInMissionsSevenAndEight) {
  const AboveCase& c = GetParam();
  load(2.0f, 0, c.rise);
  gMission = c.mission;
  EXPECT_EQ(strikeCanStrikeFromAbove(guard), c.ok);
}
INSTANTIATE_TEST_SUITE_P(Cases, StrikeFromAbove,
                         testing::Values(AboveCase{"level", 0.0f, 1, false}, AboveCase{"justBelow", 2.4f, 1, false},
                                         AboveCase{"lowest", 2.5f, 1, true}, AboveCase{"high", 6.0f, 1, true},
                                         AboveCase{"highest", 10.0f, 1, true}, AboveCase{"tooHigh", 10.5f, 1, false},
                                         AboveCase{"mission7", 6.0f, 7, false},
                                         AboveCase{"mission8", 6.0f, 8, false}),
                         [](const testing::TestParamInfo<AboveCase>& i) { return std::string(i.param.what); });

// ---- the search and the ghost ----
TEST_F(Strikes, AStillGuardJustOutOfReachShowsTheGhostWhereTheHeroWouldStand) {
  load(1.4f);
  EXPECT_EQ(strikeChooseVictim(0), nullptr);
  ASSERT_EQ(gStrikeGhost.character, guard);
  // Standing where the ghost stands, the guard would be at the pair's reach.
  EXPECT_NEAR(gStrikeGhost.placement.m[14], 1.4f - OBJECT_PAIRED_REACH, 1e-4f);
  EXPECT_NEAR(gStrikeGhost.placement.m[12], 3.0f, 1e-4f);
  EXPECT_EQ(gStrikeGhost.animation, gStealthStrikes[0].heroAnim);
  // Once he is in reach the ghost goes and the strike is set up.
  put(guard, 3, 0.8f, 0);
  EXPECT_EQ(strikeChooseVictim(0), guard);
  EXPECT_EQ(gStrikeGhost.character, nullptr);
  EXPECT_EQ(gCurrentStrikeCandidate, &gStealthStrikes[0]);
  EXPECT_EQ(harekStealthStrike.backgroundAnimId, gStealthStrikes[0].heroAnim);
  EXPECT_EQ(strikeVictimReaction.backgroundAnimId, gStealthStrikes[0].victimAnim);
}

TEST_F(Strikes, TwoTargetsAboutTheHeroLeaveTheStrikeToTheFinishingMove) {
  load(0.8f);
  gStrikeTargetFront = 1;
  gStrikeTargetPosSide = 1;
  EXPECT_EQ(strikesFindVictim(hero), nullptr);
  gStrikeTargetPosSide = 0;
  EXPECT_EQ(strikesFindVictim(hero), guard);
  EXPECT_EQ(hero->ai->strikeVictim, guard);
}

TEST_F(Strikes, RageOrADeadGuardOffersNoStrike) {
  load(0.8f);
  hero->ai->rageActive = 1;
  EXPECT_EQ(strikeChooseVictim(0), nullptr);
  hero->ai->rageActive = 0;
  guard->linkWord |= LOBJ_LINK_DESTROYED;
  EXPECT_FALSE(strikeIsCandidate(guard));
  guard->linkWord &= ~LOBJ_LINK_DESTROYED;  // the fixture frees the living
}

// ---- the strike through the frames ----
TEST_F(Strikes, ACrouchingHeroStrikesTheGuardAheadAndTheGuardDiesInHisArms) {
  load(0.8f);
  std::string w = crouchAndPressAction();
  EXPECT_NE(w.find("harekStealthStrike"), std::string::npos) << w;
  // The crouch turns the first kind into the crouching strike.
  EXPECT_EQ(gCurrentStrikeCandidate, &gStealthStrikes[2]);
  EXPECT_EQ(guard->ai->currentState, &strikeVictimReaction);
  EXPECT_EQ(guard->health, 0);
  EXPECT_EQ(gStatStrikeKills, 1);
  EXPECT_EQ(guard->grabLink, hero);
  // Both play their halves to the end: the guard lies still, the hero crouches again.
  std::string g;
  for (int i = 0; i < 200 && hero->ai->currentState == &harekStealthStrike; ++i) {
    w += " " + walk(hero, 1);
    g += " " + walk(guard, 1);
  }
  EXPECT_EQ(hero->ai->currentState, &harekCrouch) << w;
  EXPECT_EQ(hero->ai->strikeVictim, nullptr);
  EXPECT_EQ(hero->grabLink, nullptr);
  g += " " + walk(guard, 400);
  EXPECT_NE(g.find("strikeVictimWait"), std::string::npos) << g;
  EXPECT_TRUE(guard->typeFlags & (1u << 17)) << "a body is no longer struck";
  EXPECT_TRUE(guard->flags & (1u << 6)) << "the body lies frozen";
  EXPECT_EQ(gStatStrikeKills, 1);
}

TEST_F(Strikes, AStruckGuardLeavesHisTypesDogTagsRoundHimAndTheMissionMarksHim) {
  load(0.8f, 0, 0, 3);
  uint32_t mark = 0;
  ASSERT_NE(guard->missionObject, nullptr);
  crouchAndPressAction();
  ASSERT_EQ(guard->ai->currentState, &strikeVictimReaction);
  std::memcpy(&mark, guard->missionObject, 4);
  EXPECT_TRUE(mark & 0x100000u) << "the mission knows he fell to a strike";
  EXPECT_EQ(strikesCountRewardPickups(), 0);
  for (int i = 0; i < 400 && guard->ai->currentState != &strikeVictimWait; ++i) {
    walk(hero, 1);
    walk(guard, 1);
  }
  ASSERT_EQ(guard->ai->currentState, &strikeVictimWait);
  EXPECT_EQ(strikesCountRewardPickups(), 3);
  // Three tags a third of a circle apart, 1.5 from where he lies; a grunt's type has no reward.
  const float* at = guard->sceneObject->placement[gMatrixBuffer & 1].m;
  int32_t tags = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!(o->behaviourFlags & STRIKE_REWARD_MARK)) continue;
    ++tags;
    const float* p = o->sceneObject->placement[gMatrixBuffer & 1].m;
    EXPECT_NEAR(std::hypot(p[12] - at[12], p[14] - at[14]), 1.5f, 1e-3f);
  }
  EXPECT_EQ(tags, 3);
  walk(guard, 30);
  EXPECT_EQ(strikesCountRewardPickups(), 3) << "the wait drops them once";
  // Besides the type's reward, the body leaves the one dog tag every fallen guard drops.
  int32_t dropped = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (!(o->behaviourFlags & STRIKE_REWARD_MARK) && o->sceneObject && o->sceneObject->model &&
        std::string(o->sceneObject->model->name) == "dogtag.mdl")
      ++dropped;
  EXPECT_EQ(dropped, 1);
}

// The reward pickups by type: made 1.0 or 0.5 above the middle, named in the item code.
struct RewardCase {
  int16_t type;
  int32_t id;
  float rise;
};
class StrikeRewards : public Strikes, public testing::WithParamInterface<RewardCase> {};
TEST_P(StrikeRewards, ATypeWithARewardLeavesItsPickupAboveTheTags) {
  const RewardCase& c = GetParam();
  load(2.0f, 0, 0, 1);
  guard->typeId = c.type;
  EXPECT_EQ(strikeRewardId(guard), c.id);
  strikeDropRewards(guard, 1.5f, 2);
  int32_t tags = 0;
  LEVEL_OBJECT* reward = nullptr;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!(o->behaviourFlags & STRIKE_REWARD_MARK)) continue;
    if (o->sceneObject && o->sceneObject->model && std::string(o->sceneObject->model->name) == "reward.mdl")
      reward = o;
    else ++tags;
  }
  EXPECT_EQ(tags, 2);
  if (c.id < 0) {
    EXPECT_EQ(reward, nullptr);
    return;
  }
  ASSERT_NE(reward, nullptr);
  EXPECT_NEAR(reward->sceneObject->placement[gMatrixBuffer & 1].m[13], c.rise, 1e-5f);
  uint32_t code;
  std::memcpy(&code, &reward->kindFloats[4], 4);
  EXPECT_EQ((code >> 11) & 0xFF, uint32_t((c.id + 0x55) & 0xFF));
  EXPECT_EQ(strikesCountRewardPickups(), 3);
}
INSTANTIATE_TEST_SUITE_P(Cases, StrikeRewards,
                         testing::Values(RewardCase{4, 0x1B7, 0.5f}, RewardCase{8, 0x1B3, 0.5f},
                                         RewardCase{18, 0x1AD, 1.0f}, RewardCase{20, 0x1B5, 0.5f},
                                         RewardCase{24, 0x1B6, 0.5f}, RewardCase{27, 0x1AC, 0.5f},
                                         RewardCase{1, -1, 0}));

TEST_F(Strikes, TheCheatFlagDropsNoTagsAndAHugeCountIsCut) {
  load(2.0f, 0, 0, 1);
  gCheatFlag4 = 1;
  strikeDropRewards(guard, 1.5f, 5);
  EXPECT_EQ(strikesCountRewardPickups(), 0);
  gCheatFlag4 = 0;
  strikeDropRewards(guard, 1.5f, 100000);
  EXPECT_EQ(strikesCountRewardPickups(), STRIKE_MAX_DOG_TAGS);
}

// The cheat flag is the last of the four unlock flags that a save record brings back (set when the
// last mission is completed, or by the title screen's unlock code): with it set no tags drop.
TEST_F(Strikes, TheLastUnlockFlagStopsTheTags) {
  load(2.0f, 0, 0, 1);
  gUnlockFlags[3] = 1;
  strikeDropRewards(guard, 1.5f, 5);
  EXPECT_EQ(strikesCountRewardPickups(), 0);
  gUnlockFlags[3] = 0;
  gUnlockFlags[0] = gUnlockFlags[1] = gUnlockFlags[2] = 1;  // the other three do not stop them
  strikeDropRewards(guard, 1.5f, 5);
  EXPECT_EQ(strikesCountRewardPickups(), 5);
  gUnlockFlags[0] = gUnlockFlags[1] = gUnlockFlags[2] = 0;
}

TEST_F(Strikes, TheMissionsStrikeReactionChoosesTheRowTheCrouchingHeroPlays) {
  writerReaction = 3;
  load(0.8f);
  EXPECT_EQ(guard->ai->stealthStrikeReaction, 3);
  EXPECT_EQ(guard->ai->doubleStrikeReaction, -1);
  const std::string w = crouchAndPressAction();
  EXPECT_NE(w.find("harekStealthStrike"), std::string::npos) << w;
  EXPECT_EQ(gCurrentStrikeCandidate, &gStealthStrikes[3]) << "a kind of its own is not the crouching strike";
  EXPECT_EQ(guard->ai->currentState, &strikeVictimReaction);
}

TEST_F(Strikes, TheWallEndStrikeHoldsItsVictimCountsHimAndLeavesTheWall) {
  load(0.8f);
  hero->ai->charFlags |= HF_WALL;
  hero->ai->strikeVictim = guard;
  guard->health = 0;
  Strikes_SetupStealthStrike(&gDoubleStrikes[0], 1);
  EXPECT_EQ(harekDoubleStrike.backgroundAnimId, gDoubleStrikes[0].heroAnim);
  EXPECT_EQ(strikeVictimDoubleReaction.backgroundAnimId, gDoubleStrikes[0].victimAnim);
  harekForceState(hero, &harekDoubleStrike);
  EXPECT_EQ(guard->ai->currentState, &strikeVictimDoubleReaction);
  EXPECT_EQ(guard->grabLink, hero);
  EXPECT_EQ(gStatStrikeKills, 1);
  EXPECT_TRUE(guard->flags & (1u << 3));
  EXPECT_TRUE(hero->behaviourFlags & (1u << 1));
  std::string w;
  for (int i = 0; i < 200 && hero->ai->currentState == &harekDoubleStrike; ++i) {
    w += " " + walk(hero, 1);
    walk(guard, 1);
  }
  // Back to the idle, whose branch takes him on to the fight stance in the same frame when he
  // has a foe.
  const CONTROL_STATE* after = hero->ai->currentState;
  EXPECT_TRUE(after == &harekIdle || after == &harekFightStance) << w;
  EXPECT_EQ(hero->ai->charFlags & HF_WALL, 0u) << "the strike leaves the wall";
  EXPECT_FALSE(hero->behaviourFlags & (1u << 1));
  EXPECT_EQ(hero->grabLink, nullptr);
  EXPECT_EQ(hero->ai->strikeVictim, nullptr);
  const std::string g = walk(guard, 120);
  EXPECT_NE(g.find("strikeVictimWait"), std::string::npos) << g;
  EXPECT_EQ(gStatStrikeKills, 1);
}

TEST_F(Strikes, AMissionCharacterGivenTheStrikeFromAboveIsToldAndStruckAsTheFirstKind) {
  writerReaction = STRIKE_KIND_FROM_ABOVE;
  load(0.8f);
  gDebugText[0] = 0;
  const std::string w = crouchAndPressAction();
  EXPECT_NE(w.find("harekStealthStrike"), std::string::npos) << w;
  EXPECT_STREQ(gDebugText, "Don't set strike reaction of soldier to STEALTHSTRIKE_VERTICAL!");
  // Counted as the first kind, which the crouch turns into the crouching strike.
  EXPECT_EQ(gCurrentStrikeCandidate, &gStealthStrikes[2]);
}

TEST_F(Strikes, NoStrikeOnAGuardFacingTheHero) {
  load(0.8f, 3.1f);
  std::string w = crouchAndPressAction();
  w += " " + walk(hero, 4);
  EXPECT_EQ(w.find("harekStealthStrike"), std::string::npos) << w;
  EXPECT_GT(guard->health, 0);
  EXPECT_EQ(gStatStrikeKills, 0);
}

// The seventh row's strike makes one object without a model 3.2 to 3.5 s into it, which rides
// two units ahead of the hero and 1.5 up and goes with the strike.
TEST_F(Strikes, TheSeventhRowsStrikeCarriesOneEffectObjectAheadOfTheHero) {
  load(0.8f);
  hero->ai->strikeVictim = guard;
  guard->health = 0;
  Strikes_SetupStealthStrike(&gStealthStrikes[7], 0);
  ASSERT_EQ(harekStealthStrike.backgroundAnimId & CS_ANIM_ID_MASK, 10055u);
  harekForceState(hero, &harekStealthStrike);
  // The scene's objects without a model that have a handler.
  auto modelless = [&] {
    std::vector<SCENE_OBJECT*> out;
    for (SCENE_OBJECT* o = scene.objects; o; o = o->next)
      if (!o->model && o->handler && !(o->flags & (OBJECT_DYING | OBJECT_DEAD))) out.push_back(o);
    return out;
  };
  const std::vector<SCENE_OBJECT*> before = modelless();
  auto effectObject = [&]() -> SCENE_OBJECT* {
    for (SCENE_OBJECT* o : modelless())
      if (std::find(before.begin(), before.end(), o) == before.end()) return o;
    return nullptr;
  };
  while (hero->ai->currentState == &harekStealthStrike && hero->ai->timeInState < 3.1f) walk(hero, 1);
  ASSERT_EQ(hero->ai->currentState, &harekStealthStrike);
  EXPECT_EQ(strikesEffectObjectCount(), 0) << "none before 3.2 s";
  while (hero->ai->currentState == &harekStealthStrike && hero->ai->timeInState < 3.45f) walk(hero, 1);
  ASSERT_EQ(hero->ai->currentState, &harekStealthStrike);
  EXPECT_EQ(strikesEffectObjectCount(), 1) << "one, however many frames fall in its window";
  SCENE_OBJECT* fx = effectObject();
  ASSERT_NE(fx, nullptr);
  objectFrameUpdate(fx, 0.0f);  // the world's step of the object
  const float* h = hero->sceneObject->placement[gMatrixBuffer & 1].m;
  const float* p = fx->placement[gMatrixBuffer & 1].m;
  EXPECT_NEAR(p[12], h[12] + 2.0f * h[8], 1e-4f);
  EXPECT_NEAR(p[13], h[13] + 1.5f, 1e-4f);
  EXPECT_NEAR(p[14], h[14] + 2.0f * h[10], 1e-4f);
  for (int i = 0; i < 200 && hero->ai->currentState == &harekStealthStrike; ++i) walk(hero, 1);
  EXPECT_NE(hero->ai->currentState, &harekStealthStrike);
  objectFrameUpdate(fx, 0.0f);
  EXPECT_EQ(strikesEffectObjectCount(), 0) << "it goes with the strike";
  EXPECT_TRUE(fx->flags & OBJECT_DYING) << "destroyed by its own step";
}

TEST_F(Strikes, AnotherRowsStrikeMakesNoEffectObject) {
  load(0.8f);
  crouchAndPressAction();
  for (int i = 0; i < 300 && hero->ai->currentState == &harekStealthStrike; ++i) walk(hero, 1);
  EXPECT_EQ(strikesEffectObjectCount(), 0);
}

// Where the strike's animation says it lands, its impact shows at the hero's striking hand: the
// ring pair, once.
TEST_F(Strikes, TheStrikeShowsItsImpactWhereItsAnimationLands) {
  load(0.8f);
  auto rings = [] {
    int n = 0;
    for (HEMISPHERE* h = gHemisphereList; h; h = h->next)
      if (!(h->flags & FXPRIM_DEAD)) ++n;
    return n;
  };
  hemisphere_clear_scene(nullptr);
  crouchAndPressAction();
  ASSERT_EQ(hero->ai->currentState, &harekStealthStrike);
  EXPECT_EQ(rings(), 0);
  int most = 0;
  for (int i = 0; i < 300 && hero->ai->currentState == &harekStealthStrike; ++i) {
    walk(hero, 1);
    most = std::max(most, rings());
  }
  EXPECT_EQ(most, 2) << "the impact's two rings, shown once";
  hemisphere_clear_scene(nullptr);
}

TEST(StrikeTables, EveryStrikeStatePassesTheChecker) {
  char text[4096];
  for (int32_t i = 0; i < gStrikeStateCount; ++i) {
    CONTROL_STATE_DEF d = gHarekStateDef;
    d.defaultState = gStrikeStates[i];
    EXPECT_EQ(controlStateCheckDefinition(&d, text, sizeof text), 0) << gStrikeStates[i]->name << ": " << text;
  }
}

}  // namespace

// ---- the dog tag a fallen guard leaves ----
struct DogTagCase {
  const char* what;
  float guardZ;       // the guard lies this far along the corridor from the hero (x 3, z 0)
  uint32_t gameFlags;
  uint8_t cheat;
  int32_t tags;       // tags made
  bool besideHero;    // the tag lies beside the hero rather than the guard
};
class DogTags : public Strikes, public testing::WithParamInterface<DogTagCase> {
 protected:
  DogTags() { withFloors = true; }
};
TEST_P(DogTags, AFallenGuardLeavesATagWhereTheHeroCanWalkToIt) {
  const DogTagCase& c = GetParam();
  load(2.0f, 0, 0, 1);
  put(guard, 3, c.guardZ, 0);
  // Both stand on the floor where they were put (the mission made them elsewhere).
  for (LEVEL_OBJECT* o : {hero, guard}) {
    const float* at = o->sceneObject->placement[0].m;
    const xmathVector p{at[12], at[13], at[14]};
    o->floor = naviFindTriangleAtPoint(roomGet(0), &p, p.y - 1.0f, p.y + 1.0f, 0);
  }
  ASSERT_NE(hero->floor, nullptr);
  const uint32_t oldFlags = gGameFlags;
  gGameFlags = c.gameFlags;
  gCheatFlag4 = c.cheat;
  Mission_DropDogTag(guard);
  gGameFlags = oldFlags;
  gCheatFlag4 = 0;
  LEVEL_OBJECT* tag = nullptr;
  int32_t tags = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (o->sceneObject && o->sceneObject->model && std::string(o->sceneObject->model->name) == "dogtag.mdl") {
      tag = o;
      ++tags;
    }
  ASSERT_EQ(tags, c.tags) << c.what;
  if (!tag) return;
  EXPECT_FALSE(tag->behaviourFlags & STRIKE_REWARD_MARK) << "not a strike's reward";
  const float* p = tag->sceneObject->placement[gMatrixBuffer & 1].m;
  const float* by = (c.besideHero ? hero : guard)->sceneObject->placement[gMatrixBuffer & 1].m;
  EXPECT_LT(std::hypot(p[12] - by[12], p[14] - by[14]), 0.75f) << c.what;
  EXPECT_NEAR(p[13], by[13] + 1.3f, 1e-4f) << "dropped from a hand's height, raised 0.3";
  EXPECT_EQ(tag->sceneObject->placement[0].m[13], tag->sceneObject->placement[1].m[13]);
  EXPECT_EQ(levelObjectRoom(tag), levelObjectRoom(c.besideHero ? hero : guard));
  // Dropped as a pickup the hero collects by touch.
  EXPECT_TRUE(tag->flags & (1u << 29)) << "collected by touch";
}
INSTANTIATE_TEST_SUITE_P(
    Cases, DogTags,
    testing::Values(DogTagCase{"onTheFloor", 2.0f, 0, 0, 1, false},
                    DogTagCase{"pastTheFloorsEdge", 6.5f, 0, 0, 1, true},
                    DogTagCase{"challengeMission", 2.0f, GAME_FLAG_CHALLENGE, 0, 0, false},
                    DogTagCase{"cheatFlag", 2.0f, 0, 1, 0, false}),
    [](const testing::TestParamInfo<DogTagCase>& i) { return std::string(i.param.what); });
