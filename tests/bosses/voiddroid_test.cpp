// The void droids in the boss world: the two hunting places, part hits and the disabled hover,
// the repair, the distances at which they hold their fire, the plasma launcher's close limit and
// the spawn command's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/weapons.h"
#include "bosses/VoidDroid.h"
#include "roommodelwriter.h"
#include "naviwriter.h"
#include "collision/room.h"
#include "bosses/miscboss.h"
#include "ai/harek.h"
#include "ai/HeadLook.h"
#include "bosses/boss_world.h"
#include "core/pending.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/levelobj.h"
#include "voiddroidmodels.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

constexpr float kEast = 1.5707963f;  // facing +x, towards the hero's end of the corridor

// Adds the droid's two gun records to the mission (a clip of 30 at 30 shots a second).
void addDroidGuns(MissionWriter& m, int16_t clip = 30, float rate = 30.0f) {
  MissionWriter::Weapon gun("VOID_DROID_MACHINE_GUN", 5.0f);
  gun.shotsPerBurst = clip;
  gun.rateOfFire = rate;
  m.weapons.push_back(gun);
  m.weapons.push_back(MissionWriter::Weapon("VOID_DROID_MISSILE_LAUNCHER", 20.0f));
}

class VoidDroids : public BossWorld {
 protected:
  // Droids at the points (x along the corridor, z across), facing east; the hero at x 18.
  void make(const std::vector<std::pair<float, float>>& at, float sight = 15.0f) {
    model = std::make_unique<scene_test::OwnedModel>(toollib::voidDroidModelSpec());
    for (const toollib::AnimSpec& a : toollib::voidDroidAnimSpecs()) model->add(a);
    list(&model->model);
    if (withBody) {
      droidBody = toollib::collisionDefBytes(toollib::voidDroidCollisionDef());
      collisionDefRegister(&model->model, droidBody.data(), uint32_t(droidBody.size()));
    }
    MissionWriter m = corridor();
    addDroidGuns(m);
    toollib::CharTypeSpec t;
    t.typeIndex = VOID_DROID_TYPE;
    t.sightRange = sight;
    t.hearingRange = 0.5f;
    t.viewCosine = 0.2f;
    const int32_t type = m.addCharacterType("droid_homepose.mdl", t);
    for (const auto& p : at) m.addCharacter("droid" + std::to_string(m.characters.size()), type, p.first, 0, p.second, p.first < 10 ? 0 : 1);
    start(m);
    for (LEVEL_OBJECT* c : characters) place(c, where(c).x, where(c).z, kEast);
  }
  // With spawn tubes (placed items of type 0) at the points of the near room.
  void makeWithTubes(const std::vector<std::pair<float, float>>& tubes) {
    model = std::make_unique<scene_test::OwnedModel>(toollib::voidDroidModelSpec());
    for (const toollib::AnimSpec& a : toollib::voidDroidAnimSpecs()) model->add(a);
    list(&model->model);
    MissionWriter m = corridor();
    addDroidGuns(m);
    toollib::CharTypeSpec t;
    t.typeIndex = VOID_DROID_TYPE;
    m.addCharacter("spawned", m.addCharacterType("droid_homepose.mdl", t), 5, 0, 0, 0);
    for (const auto& p : tubes) {
      MissionWriter::PlacedItem item;
      item.type = 0;
      item.room = 0;
      item.position[0] = p.first, item.position[2] = p.second;
      m.placedItems.push_back(item);
    }
    start(m);
    buildPlacedItems();
    // The character is not made yet: the command makes it.
    levelObjectDestroy(characters.at(0));
    characters.clear();
    frames(2);
  }
  // The first character with a droid's record.
  static LEVEL_OBJECT* madeDroid() {
    for (int32_t i = 0; i < gCharacterCount; ++i)
      if (voidDroidRecord(gCharacterList[i])) return gCharacterList[i];
    return nullptr;
  }
  // A droid facing east in a hall of its own (room 2, x 30..40, its ceiling 12 up: room above the
  // hanging hero for the grab), the hero hanging 2.5 east of it; with a rat at x 33 that a piloted
  // droid may be made at.
  void makeInHall() {
    model = std::make_unique<scene_test::OwnedModel>(toollib::voidDroidModelSpec());
    for (const toollib::AnimSpec& a : toollib::voidDroidAnimSpecs()) model->add(a);
    list(&model->model);
    MissionWriter m = corridor();
    addDroidGuns(m);
    m.rooms.push_back({"hall", 0});
    toollib::NaviFloorPlan plan;
    plan.rows.assign(10, std::string(10, '.'));
    plan.x0 = 30.0f, plan.z0 = -5.0f;
    toollib::RoomModelSpec spec;
    spec.meshMin = {30, -1, -5};
    spec.meshMax = {40, 12, 5};
    spec.navi = toollib::naviFromFloorPlan(plan);
    roomModel("hall", spec);
    ASSERT_NE(roomCreate(&scene, "hall", 0, 2), nullptr);
    toollib::CharTypeSpec t;
    t.typeIndex = VOID_DROID_TYPE;
    t.sightRange = 15.0f;
    t.hearingRange = 0.5f;
    t.viewCosine = 0.2f;
    m.addCharacter("droid", m.addCharacterType("droid_homepose.mdl", t), 35, 0, 0, 2);
    addRat(m, 33, 0, 2);
    start(m);
    pinned = false;
    // The droid faces the hero.
    LEVEL_OBJECT* droid = characters.at(0);
    droid->ai->heading = kEast;
    xmathMatrix turn;
    xmathRotationMatrixY(&turn, kEast);
    for (xmathMatrix& p : droid->sceneObject->placement)
      for (int k = 0; k < 12; ++k) p.m[k] = turn.m[k];
    inHall(kHeroX);
  }
  static constexpr float kHeroX = 37.5f;
  // The hero in the hall at x, hanging (the hero's hang bit).
  void inHall(float x) {
    for (xmathMatrix& p : hero->sceneObject->placement) p.m[12] = x, p.m[13] = 0, p.m[14] = 0;
    hero->sceneObject->room = 2;
    hero->floor = nullptr;
    hero->fallSpeed = 0;
    hero->typeFlags |= 1u << 26;
  }
  LEVEL_OBJECT* d(size_t i) const { return characters.at(i); }
  VOID_DROID* r(size_t i) const { return voidDroidRecord(d(i)); }
  // A claw blow of the hero on the droid's bone.
  int32_t claw(LEVEL_OBJECT* droid, int16_t bone) {
    const CS_CALLBACK* h = controlStateCallback(droid->ai->stateDef->hit, CS_CB_DEF_HIT);
    return h ? h->hit(droid, hero, bone, 0) : -1;
  }
  // One droid at (5, 0) watched as "droid", the hero held at (18, 0), and a claw blow on each of
  // its four parts 80 frames apart, then 90 frames more: the droid is disabled.
  void clawOneDroidDown() {
    make({{5, 0}});
    pinHero(18, 0);
    watch(d(0), "droid");
    frames(70);
    for (int16_t bone : {0, 6, 13, 21}) {
      claw(d(0), bone);
      frames(80);
    }
    frames(90);
  }
  std::unique_ptr<scene_test::OwnedModel> model;
  // Opt-in, before make(): the droid's model takes a body of our writer's.
  bool withBody = false;
  std::vector<uint8_t> droidBody;
  void TearDown() override {
    if (!droidBody.empty()) collisionDefDetach(&model->model);
    BossWorld::TearDown();
  }
};

TEST_F(VoidDroids, OfThreeSeeingTheHeroOnlyTwoTakeHuntingPlaces) {
  make({{11, -2}, {11, 0}, {11, 2}});
  pinHero(18, 0);
  frames(10);
  EXPECT_EQ(gVoidDroidHunters, 2);
  int hunting = 0, third = -1;
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_NE(r(i), nullptr);
    if (r(i)->flags & VD_HUNTING) ++hunting;
    else third = int(i);
  }
  EXPECT_EQ(hunting, 2);
  ASSERT_GE(third, 0);
  EXPECT_LT(d(size_t(third))->ai->alertLevel, 3) << "the third keeps its alert level";
  EXPECT_NE(d(size_t(third))->sceneObject->flags & (1u << 15), 0u) << "and keeps sensing";
}

TEST_F(VoidDroids, AClawHitOnADisabledPartChangesNothingAndTheFourthPartDisablesIt) {
  make({{5, 0}});
  pinHero(18, 0);
  watch(d(0), "droid");
  frames(70);  // awake and hovering
  EXPECT_EQ(claw(d(0), 0), 1) << "part A";
  const uint32_t frameA = r(0)->partHitFrame[0];
  frames(90);
  EXPECT_EQ(claw(d(0), 3), 0) << "part A again: nothing changes";
  EXPECT_EQ(r(0)->partHitFrame[0], frameA);
  EXPECT_EQ(r(0)->flags & VD_HIT, 0u);
  // One bone of each other part: B (id 0x40), C (0x2000), D (0x200000).
  EXPECT_EQ(claw(d(0), 6), 1);
  frames(90);
  EXPECT_EQ(claw(d(0), 13), 1);
  frames(90);
  EXPECT_EQ(traced("droid: voidDroidDisabled").size(), 0u) << "three parts out";
  EXPECT_EQ(claw(d(0), 21), 1);
  frames(90);
  EXPECT_EQ(traced("droid: voidDroidDisabled").size(), 1u);
  EXPECT_EQ(r(0)->weaponState, VD_WEAPON_DISABLED);
  EXPECT_FLOAT_EQ(d(0)->radius, 0.4f);
  // A blow of another character changes nothing.
  EXPECT_EQ(voidDroidPartOfBone(0x400), 1);
  EXPECT_EQ(voidDroidPartOfBone(0x200), -1) << "bone id 0x200 belongs to no part";
}

TEST_F(VoidDroids, ADisabledDroidNotFinishedWithinItsHoverRepairsAndFightsAgain) {
  clawOneDroidDown();
  ASSERT_EQ(traced("droid: voidDroidDisabledHover").size(), 1u) << testing::PrintToString(traced("droid"));
  frames(60 * 4);
  EXPECT_EQ(name(d(0)), "voidDroidDisabledHover") << "at least 5 s";
  frames(60 * 3);
  EXPECT_EQ(traced("droid: voidDroidRecover").size(), 1u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r(0)->partHit[i], 0) << i;
  EXPECT_FLOAT_EQ(d(0)->radius, 1.25f);
  EXPECT_NE(r(0)->weaponState, VD_WEAPON_DISABLED);
}

// The machine gun opens fire only beyond the minimum distance and outside the close range; at
// exactly 2 nothing fires, at 7 the gun does.
TEST_F(VoidDroids, AtExactly2ItDoesNotFireAndAt7TheGunDoes) {
  make({{16, 0}});
  pinHero(18, 0);
  frames(240);
  EXPECT_EQ(r(0)->weaponState, VD_WEAPON_IDLE);
  EXPECT_EQ(r(0)->ammo, 30) << "no shot taken";
  EXPECT_EQ(WepTypes_FindOwnProjectile(d(0), PK_BULLET), nullptr);
  pinHero(18, 0);
  place(d(0), 11, 0, kEast);
  int32_t fired = 0;
  for (int i = 0; i < 240 && !fired; ++i) {
    place(d(0), 11, 0, kEast);
    frames(1);
    fired = 30 - r(0)->ammo;
  }
  EXPECT_GT(fired, 0);
}

TEST_F(VoidDroids, WithinSixItNeverStartsOrContinuesThePlasmaLauncher) {
  make({{12.1f, 0}});  // 5.9 from the hero
  pinHero(18, 0);
  bool plasma = false;
  for (int i = 0; i < 600; ++i) {
    place(d(0), 12.1f, 0, kEast);
    frames(1);
    plasma = plasma || r(0)->weaponState == VD_WEAPON_PLASMA_RAISE || r(0)->weaponState == VD_WEAPON_PLASMA_HOLD ||
             r(0)->weaponState == VD_WEAPON_PLASMA_RELEASE;
  }
  EXPECT_FALSE(plasma);
  // From 8 away it starts in time; once the hero comes within 6 it stops.
  bool started = false;
  for (int i = 0; i < 1200 && !started; ++i) {
    place(d(0), 10, 0, kEast);
    frames(1);
    started = r(0)->weaponState == VD_WEAPON_PLASMA_RAISE || r(0)->weaponState == VD_WEAPON_PLASMA_HOLD;
  }
  ASSERT_TRUE(started);
  place(d(0), 12.5f, 0, kEast);
  frames(1);
  EXPECT_EQ(r(0)->weaponState, VD_WEAPON_IDLE);
}

TEST_F(VoidDroids, Row238SendsTheDroidOutOfTheNearestTubeAlertedAndHunting) {
  makeWithTubes({{9, 4}, {3, -1}});
  const void* record = test_support::missionRecordAddress(MT_CHARACTER, 1);
  ASSERT_EQ(madeDroid(), nullptr) << "none before";
  ASSERT_EQ(voidDroidSpawnCommand(record, 0), 1);
  LEVEL_OBJECT* c = madeDroid();
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(where(c).x, 3.0f, 1e-3f) << "the tube nearer its placement";
  EXPECT_NEAR(where(c).z, -1.0f, 1e-3f);
  EXPECT_NE(c->worldFlags & (1u << 8), 0u) << "spawned alerted";
  EXPECT_EQ(c->ai->alertLevel, 3);
  EXPECT_EQ(gVoidDroidHunters, 1);
  watch(c, "droid");
  frames(2);
  EXPECT_EQ(traced("droid: voidDroidWakeTube").size(), 1u);
  EXPECT_EQ(voidDroidSpawnCommand(record, 0), 0) << "made already";
}

TEST_F(VoidDroids, Row238WithoutATubeIsRefusedAndMakesNothing) {
  makeWithTubes({});
  const void* record = test_support::missionRecordAddress(MT_CHARACTER, 1);
  EXPECT_EQ(voidDroidSpawnCommand(record, 0), 0);
  EXPECT_EQ(madeDroid(), nullptr);
}
}  // namespace

namespace {
// Without a piloted droid the droid beside the hanging hero arms its grab, flies in, descends and
// holds him in his struggle; while a piloted droid exists it looks at that droid and never arms
// the grab.
class VoidDroidGrab : public VoidDroids, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    hero->typeFlags &= ~(1u << 26);
    VoidDroids::TearDown();
  }
};
INSTANTIATE_TEST_SUITE_P(Piloted, VoidDroidGrab, ::testing::Values(false, true));
TEST_P(VoidDroidGrab, ADroidGrabsTheHangingHeroUnlessAPilotedDroidExists) {
  const bool piloted = GetParam();
  makeInHall();
  LEVEL_OBJECT* droid = d(0);
  LEVEL_OBJECT* rat = d(1);
  LEVEL_OBJECT* pilot = nullptr;
  if (piloted) {
    pilot = miscbossCreateRemoteDroid(rat->sceneObject, 2);
    ASSERT_NE(pilot, nullptr);
  }
  watch(droid, "droid");
  bool armed = false, held = false, lookedAtPilot = false;
  float heroX = kHeroX;
  for (int f = 0; f < 900 && !held; ++f) {
    inHall(heroX);
    frames(1);
    VOID_DROID* v = voidDroidRecord(droid);
    ASSERT_NE(v, nullptr);
    // Once armed (the chase has brought it to him) the hero hangs 2.4 ahead of it again, where it
    // flies in for him.
    if (!armed && (v->flags & VD_GRAB_ARMED)) heroX = where(droid).x + 2.4f;
    armed = armed || (v->flags & VD_GRAB_ARMED);
    held = hero->ai->currentState == &harekStruggle;
    lookedAtPilot = lookedAtPilot || (pilot && headLookGetTargetObject(droid) == pilot);
  }
  if (piloted) {
    EXPECT_FALSE(armed) << "never arms the grab";
    EXPECT_FALSE(held);
    EXPECT_TRUE(traced("droid: voidDroidGrabApproach").empty());
    EXPECT_TRUE(lookedAtPilot) << "it looks at the piloted droid";
  } else {
    EXPECT_TRUE(armed);
    EXPECT_EQ(traced("droid: voidDroidGrabApproach").size(), 1u) << testing::PrintToString(traced("droid"));
    EXPECT_TRUE(held) << "the hero is caught into his struggle";
  }
}
}  // namespace

// The hero's finishing strike on a disabled droid, from the pad through his own frame: with all
// four parts out the droid hovers disabled and offers the strike; the hero, standing 2.0 ahead of
// it or behind it, presses the action button, plays his strike chain's opening and goes into his
// finishing state on it from that side. The droid plays its finisher of that side, held as
// finished, holds him, and dies at its end; both are let go and the hero returns to his idle.
struct FinishCase {
  const char* label;
  float ahead;  // the hero's place along the droid's facing
  const CONTROL_STATE* heroState;
  const char* droidFirst;
  const char* droidLast;
};
class VoidDroidFinish : public VoidDroids, public ::testing::WithParamInterface<FinishCase> {
 protected:
  void SetUp() override {
    VoidDroids::SetUp();
    gPad.held = gPad.previous = 0;
    sOwnPreUpdate = handler.preUpdate;
    handler.preUpdate = [] {
      if (sOwnPreUpdate) sOwnPreUpdate();
      gPad.previous = sHeld;
      sHeld = sPress;
      gPad.held = sPress;
    };
  }
  void TearDown() override {
    sPress = sHeld = 0;
    gPad.held = gPad.previous = 0;
    VoidDroids::TearDown();
  }
  static inline void (*sOwnPreUpdate)() = nullptr;
  static inline uint64_t sPress = 0, sHeld = 0;
};
TEST_P(VoidDroidFinish, TheHeroFinishesADisabledDroidFromThatSide) {
  const FinishCase& c = GetParam();
  withBody = true;  // a strike is offered on a droid with collision only
  clawOneDroidDown();
  ASSERT_EQ(name(d(0)), "voidDroidDisabledHover") << testing::PrintToString(traced("droid"));
  // The hero on the floor below the droid's line of facing, in his idle.
  const xmathVector at = where(d(0));
  const float* m = d(0)->sceneObject->placement[gMatrixBuffer & 1].m;
  const float fx = m[8], fz = m[10];
  pinned = false;
  place(hero, at.x + c.ahead * fx, at.z + c.ahead * fz);
  hero->sceneObject->room = d(0)->sceneObject->room;
  gMissionFrameCount = 10;  // past the start's first frames: the player's step runs
  harekForceState(hero, &harekIdle);
  harekSetTarget(hero, d(0));  // the droid he fought is his fight target
  watch(hero, "hero");
  frames(2);
  ASSERT_GT(gStrikeTargetCount, 0) << "the strike is offered";
  EXPECT_NE(gHudButtonPromptMask, 0u) << "and prompted";
  trace.clear();
  sPress = BTN_ACTION;
  frames(1);
  sPress = 0;
  bool held = false, finisherFlag = false;
  int inState = 0;
  for (int f = 0; f < 400 && name(d(0)) != "voidDroidDead"; ++f) {
    frames(1);
    if (hero->ai->currentState == c.heroState) {
      held = held || hero->grabLink == d(0);
      ++inState;
      finisherFlag = finisherFlag || (d(0)->stateFlags & (1u << 10));
    }
  }
  const std::vector<std::string> heroStates = traced("hero: ");
  ASSERT_FALSE(heroStates.empty());
  EXPECT_EQ(heroStates.front(), "hero: harekFinishChain1") << testing::PrintToString(heroStates);
  EXPECT_NE(std::find(heroStates.begin(), heroStates.end(), std::string("hero: ") + c.heroState->name), heroStates.end())
      << testing::PrintToString(heroStates);
  const std::vector<std::string> droidStates = traced("droid: ");
  EXPECT_EQ(droidStates, (std::vector<std::string>{std::string("droid: ") + c.droidFirst,
                                                   std::string("droid: ") + c.droidLast, "droid: voidDroidDead"}));
  EXPECT_TRUE(held) << "the droid holds him";
  EXPECT_GT(inState, 10) << "he plays his finishing state";
  EXPECT_TRUE(finisherFlag) << "the droid is marked as being finished";
  EXPECT_EQ(traced("sound m4VD_DIE").size(), 1u);
  ASSERT_NE(r(0), nullptr);
  EXPECT_NE(r(0)->flags & VD_DEAD, 0u) << "it dies at the finisher's end";
  for (int f = 0; f < 200 && hero->ai->currentState == c.heroState; ++f) frames(1);
  EXPECT_NE(hero->ai->currentState, c.heroState);
  EXPECT_EQ(hero->grabLink, nullptr) << "let go";
  EXPECT_EQ(d(0)->grabLink, nullptr);
  EXPECT_EQ(traced("droid: voidDroidRecover").size(), 0u) << "never repaired";
}
INSTANTIATE_TEST_SUITE_P(
    Sides, VoidDroidFinish,
    ::testing::Values(FinishCase{"front", 2.0f, &harekVoidDroidFinisherFront, "voidDroidFrontFinisher",
                                 "voidDroidFrontFinisherEnd"},
                      FinishCase{"back", -2.0f, &harekVoidDroidFinisherBack, "voidDroidBackFinisher",
                                 "voidDroidBackFinisherEnd"}),
    [](const ::testing::TestParamInfo<FinishCase>& i) { return std::string(i.param.label); });
