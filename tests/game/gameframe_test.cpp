// A level in play through the main loop's own pass with the game handler on the stack: a hero
// and a guard made from a mission of our writers in a corridor of rooms, each frame the pass's
// update and draw. The tests feed positions and read what the game did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/game_frame.h"

namespace {
using game_frame_test::GameFrame;
using game_frame_test::kStill;

// The guard made second has ordinal 1: his sight runs on every fourth frame of the game's own,
// phased by it, and he spots the hero who stands in front of him.
TEST_F(GameFrame, AGuardOfOrdinalOneSeesTheHeroOnHisSliceOfTheFrames) {
  makeCharacters();
  ASSERT_EQ(guard->aiOrdinal & 3, 1);
  put(hero, 4, 4, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  const uint32_t slice = gSuppSliceCounter;
  frames(8);
  EXPECT_EQ(gSuppSliceCounter, slice + 8) << "once a frame";
  frames(240);
  EXPECT_EQ(guard->ai->alertLevel, HUNTING);
  EXPECT_TRUE(stateAiData(guard)->hasSighting);
}

// Each frame's camera passes start from nothing: the room left behind when the view turns away
// is no longer seen, and the rooms seen through an opening are listed again in every frame.
TEST_F(GameFrame, RoomsSeenLastFrameAreForgottenWhenTheViewTurnsAway) {
  makeCharacters();  // the hero stands in room 1, the guard in room 0
  view({18, 1.5f, 0}, 1, float(M_PI), 0);
  frames(1);
  EXPECT_TRUE(seen(1) & viewCam->viewBit);
  EXPECT_TRUE(seen(0) & viewCam->viewBit) << "through the opening at x = 10";
  frames(1);
  EXPECT_TRUE(listed(0)) << "listed in the second frame as in the first";
  view({18, 1.5f, 0}, 1, 0, 0);
  frames(1);
  EXPECT_TRUE(seen(1) & viewCam->viewBit);
  EXPECT_FALSE(seen(0) & viewCam->viewBit) << "the room behind the view";
  EXPECT_FALSE(listed(0));
}

// A view rolled 45 degrees 3.5 before the 4 x 3 opening clips it into more edges than a plane set
// holds: the frame goes on and the room beyond is seen.
TEST_F(GameFrame, ARolledViewCloseToAnOpeningSeesTheRoomBeyond) {
  makeCharacters();
  view({13.5f, 1.5f, 0}, 1, float(M_PI), float(M_PI) / 4);
  frames(2);
  EXPECT_TRUE(seen(0) & viewCam->viewBit);
  EXPECT_TRUE(listed(0));
}

// A prop whose model has no collision definition stands beside the hero and the guard: the
// frames go on, and it is in no witness of the collision pass.
TEST_F(GameFrame, APropWithoutACollisionDefinitionStaysOutOfCollision) {
  makeCharacters();
  scene_test::OwnedModel crate(scene_test::chain("crate.mdl", 1));
  xmathMatrix at;
  xmathIdentityMatrix(&at);
  at.m[12] = 4, at.m[14] = 0.5f;
  LEVEL_OBJECT* prop = levelObjectCreate(&scene, &crate.model, &at, 0, 0, 0);
  ASSERT_NE(prop, nullptr);
  EXPECT_TRUE(prop->withoutCollision);
  put(hero, 4, 0, 0);
  put(guard, 5, 0, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(30);
  EXPECT_LE(collisionFirstWitness(prop), 0);
  levelObjectDestroy(prop);
  frames(3);
}

// The bounding sphere's centre goes through the object's matrix: a lamp standing behind the view
// whose sphere lies well in front of it is seen.
TEST_F(GameFrame, AnObjectIsSeenWhereItsBoundingSphereLies) {
  makeCharacters();
  toollib::ModelSpec spec = scene_test::chain("lamp.mdl", 1);
  spec.sphereCentre[0] = 4;
  spec.sphereRadius = 0.5f;
  scene_test::OwnedModel lamp(spec);
  xmathMatrix at;
  xmathIdentityMatrix(&at);
  at.m[12] = 11, at.m[13] = 1.5f;
  LEVEL_OBJECT* o = levelObjectCreate(&scene, &lamp.model, &at, 0, 1, 0);
  ASSERT_NE(o, nullptr);
  view({12, 1.5f, 0}, 1, 0, 0);
  frames(2);
  EXPECT_TRUE(o->sceneObject->seenByCameras & viewCam->viewBit) << "the sphere's centre is at x = 15";
  // Turned half round about its own place, the sphere lies behind the view.
  at.m[0] = -1, at.m[10] = -1;
  o->sceneObject->placement[0] = o->sceneObject->placement[1] = at;
  frames(2);
  EXPECT_FALSE(o->sceneObject->seenByCameras & viewCam->viewBit);
  levelObjectDestroy(o);
  frames(3);
}

// Ten seconds of play with the hero and a guard who sees him: the frames reach none of the
// stand-ins the generic AI, the mission start and the rooms have outgrown.
TEST_F(GameFrame, TenSecondsOfPlayCallNoneOfTheRetiredStandIns) {
  makeCharacters();
  put(hero, 4, 4, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  pending::clear();
  frames(600);
  const std::vector<std::string> calls = pending::calls();
  for (const char* retired : {"stateAiPathToSearchPoint", "stateAiFollowsFloor", "stateAiUpdateFallState",
                              "harekEyeHeight", "stateAiGenericReturnState", "Mission_GetModel", "naviBlockAround",
                              "controlStatePlayerStep", "controlStateFrameReset", "comboInputStep",
                              "harekAttackTableHasRow", "harekStateChanged", "harekIsHidden", "harekOnSpecialFloor",
                              "losPlayerTarget", "collisionSegmentVsBones", "harekEndRage", "particlemgr_update",
                              "particlemgr_clear_scene", "create_particle_system", "projectileSpawnStep",
                              "projectileUpdateAll", "WepControl_DrawAll", "Weapon_SoldierShoot", "weaponIsMelee",
                              "stateAiOutOfAmmo", "stateAiReloadAmmo"})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(retired)), 0) << retired;
  EXPECT_GE(guard->ai->alertLevel, AGITATED) << "the guard took notice of the hero";
}

}  // namespace

namespace {

// Whether the collision pass holds a witness between the two.
bool paired(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b) {
  for (int16_t i = collSystem.activeWitness, guard = 0; i >= 0 && guard < COLLISION_WITNESS_POOL;
       i = collSystem.pool[i].next, ++guard) {
    const witness& w = collSystem.pool[i];
    if ((w.lobj1 == a && w.lobj2 == b) || (w.lobj1 == b && w.lobj2 == a)) return true;
  }
  return false;
}

// The guard and a crate beside him, both with a usable collision definition.
class GameFrameCollision : public GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    COLLISION_DEF body;
    body.type = 2;
    body.min = {-0.3f, 0, -0.3f}, body.max = {0.3f, 1.8f, 0.3f};
    body.sphereCentre = {0, 0.9f, 0};
    body.sphereRadius = 0.9f;
    collisionDefAttach(&grunt->model, body);
    collisionDefAttach(&crate.model, body);
  }
  void TearDown() override {
    if (prop) levelObjectDestroy(prop);
    collisionDefDetach(&grunt->model);
    collisionDefDetach(&crate.model);
    GameFrame::TearDown();
  }
  void makeCrate(float x, int32_t room) {
    xmathMatrix at;
    xmathIdentityMatrix(&at);
    at.m[12] = x, at.m[14] = 0;
    prop = levelObjectCreate(&scene, &crate.model, &at, 0, room, 0);
    ASSERT_NE(prop, nullptr);
    ASSERT_FALSE(prop->withoutCollision);
  }
  scene_test::OwnedModel crate{scene_test::chain("crate.mdl", 1)};
  LEVEL_OBJECT* prop = nullptr;
};

}  // namespace

// A crate the guard carries is worn by him, not held by a grab: the collision pass pairs them
// only when he does not carry it.
class GameFrameCarry : public GameFrameCollision, public ::testing::WithParamInterface<bool> {};

TEST_P(GameFrameCarry, ACarriedCrateIsNeverPairedWithItsCarrier) {
  const bool carried = GetParam();
  makeCharacters();
  ASSERT_FALSE(guard->withoutCollision);
  put(guard, 3, 0, 0);
  makeCrate(3.4f, 0);
  if (carried) {
    prop->flags |= LOBJ_CARRIED;
    prop->sceneObject->wearer = guard->sceneObject;
  }
  ASSERT_EQ(guard->grabLink, nullptr);
  ASSERT_EQ(prop->grabLink, nullptr);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(4);
  EXPECT_EQ(paired(guard, prop), !carried);
  prop->sceneObject->wearer = nullptr;
  prop->flags &= ~LOBJ_CARRIED;
}

INSTANTIATE_TEST_SUITE_P(CarriedOrNot, GameFrameCarry, ::testing::Bool());

namespace {

// The guard comes out of the game's creation path with his definition's return state in his AI
// block, and keeps it through the frames he idles.
TEST_F(GameFrame, AGuardTakesHisDefinitionsReturnState) {
  makeCharacters();
  ASSERT_NE(guard->ai->stateDef, nullptr);
  ASSERT_NE(guard->ai->stateDef->returnState, nullptr);
  EXPECT_EQ(guard->ai->returnState, guard->ai->stateDef->returnState);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(10);
  EXPECT_EQ(guard->ai->returnState, guard->ai->stateDef->returnState);
}

// With the character list full, one more guard is refused with the warning before anything of
// him is made, and the frames go on with those already there.
TEST_F(GameFrame, AGuardBeyondAFullCharacterListIsRefusedAndTheFramesGoOn) {
  toollib::MissionWriter m = twoRooms();
  std::vector<int32_t> extra;
  for (int32_t i = 0; i < CS_MAX_CHARACTERS - 1; ++i)
    extra.push_back(m.addCharacter("guard" + std::to_string(i), 1, 0.5f + 0.09f * float(i), 0, 1, 0));
  load(m);
  hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
  ASSERT_NE(hero, nullptr);
  hero->ai->currentState = &kStill;
  for (int32_t index : extra)
    ASSERT_NE(aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, index), -1, nullptr, nullptr), nullptr);
  ASSERT_EQ(gCharacterCount, CS_MAX_CHARACTERS);
  const int32_t objects = gLevelObjectCount;
  ::testing::internal::CaptureStderr();
  guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, soldier_test::armGuard);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(guard, nullptr);
  EXPECT_NE(said.find("Character list full, character refused"), std::string::npos) << said;
  EXPECT_EQ(gLevelObjectCount, objects) << "nothing of him was made";
  EXPECT_EQ(*Mission_EntryCreatedObject(test_support::missionRecordAddress(MT_CHARACTER, 1)), nullptr);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(3);
  EXPECT_EQ(gCharacterCount, CS_MAX_CHARACTERS);
}

}  // namespace

namespace {

// The hero, pushed by a guard out of his room through the opening at x = 10, passes into the next
// room, unless the opening's type word has bit 17 (a destructible wall fills it); bit 17 of the
// portal's flags is another matter and does not close it.
struct OpeningCase {
  const char* label;
  uint32_t flags;
  uint8_t typeWordHigh;
  int16_t room;
};
class GameFrameOpening : public GameFrameCollision, public ::testing::WithParamInterface<OpeningCase> {
 protected:
  void SetUp() override {
    GameFrameCollision::SetUp();
    collisionDefAttach(&heroModel->model, *collisionDefFind(&grunt->model));
  }
  void TearDown() override {
    collisionDefDetach(&heroModel->model);
    GameFrameCollision::TearDown();
  }
};

TEST_P(GameFrameOpening, AnOpeningFilledByAWallIsClosedToObjects) {
  const OpeningCase& c = GetParam();
  makeCharacters();
  PORTAL* opening = collisionFindPortalBetweenRooms(gRoomTable[0], gRoomTable[1]);
  ASSERT_NE(opening, nullptr);
  opening->flags |= c.flags;
  opening->portalFlags2 |= c.typeWordHigh;
  // Both just beyond the opening but still of room 0, pressed against each other.
  ASSERT_FALSE(hero->withoutCollision);
  put(guard, 10.3f, 0, 0);
  put(hero, 10.5f, 0, 1);
  levelObjectSetRoom(hero, 0);
  view({6, 1.5f, 0}, 0, 0, 0);
  frames(4);
  EXPECT_EQ(hero->sceneObject->room, c.room);
}

INSTANTIATE_TEST_SUITE_P(Openings, GameFrameOpening,
                         ::testing::Values(OpeningCase{"open", 0, 0, 1}, OpeningCase{"flags_bit_17", 0x20000, 0, 1},
                                           OpeningCase{"type_word_bit_17", 0, 0x2, 0}),
                         [](const ::testing::TestParamInfo<OpeningCase>& i) { return std::string(i.param.label); });

// A shaken crate jolts sideways for the frame it is shaken in, by no more than the strength and
// never up or down, and stands where it stood again from the next frame on; a crate destroyed
// while shaken leaves nothing to take back.
TEST_F(GameFrame, AShakenObjectJoltsForOneFrameAndComesBackToRest) {
  makeCharacters();
  scene_test::OwnedModel crate(scene_test::chain("crate.mdl", 1));
  xmathMatrix at;
  xmathIdentityMatrix(&at);
  at.m[12] = 6, at.m[14] = 1.5f;
  LEVEL_OBJECT* prop = levelObjectCreate(&scene, &crate.model, &at, 0, 0, 0);
  ASSERT_NE(prop, nullptr);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(30);
  auto where = [&](int copy) {
    const xmathMatrix& m = prop->sceneObject->placement[copy];
    return xmathVector{m.m[12], m.m[13], m.m[14]};
  };
  bool moved = false;
  for (int i = 0; i < 8; ++i) {
    const xmathVector rest = where(0);
    levelObjectShake(prop, 0.25f);
    for (int copy : {0, 1}) {
      const xmathVector p = where(copy);
      EXPECT_LE(std::fabs(p.x - rest.x), 0.25f + 1e-5f);
      EXPECT_LE(std::fabs(p.z - rest.z), 0.25f + 1e-5f);
      moved = moved || p.x != rest.x || p.z != rest.z;
    }
    EXPECT_FLOAT_EQ(where(0).y, rest.y) << "never up or down";
    levelObjectShake(prop, 0.25f);  // shaken again before the frame: from rest, not on top
    EXPECT_LE(std::fabs(where(0).x - rest.x), 0.25f + 1e-5f);
    EXPECT_LE(std::fabs(where(0).z - rest.z), 0.25f + 1e-5f);
    frames(1);
    EXPECT_NEAR(where(0).x, rest.x, 1e-4f) << "back at rest, shake " << i;
    EXPECT_NEAR(where(0).z, rest.z, 1e-4f);
  }
  EXPECT_TRUE(moved) << "a shake moves the object";
  levelObjectShake(prop, 0.25f);
  levelObjectDestroy(prop);
  frames(3);
}

}  // namespace
