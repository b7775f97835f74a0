// A guard of a whole character type in a two-room level built by our writers: created from the
// mission through aiCreateCharacter, stepped frame by frame through the soldier tables.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/path_queries.h"
#include "ai/stateaineeds.h"
#include "ai/weapons.h"
#include "collision/room_fixture.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "core/main.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "heromodel.h"
#include "missionwriter.h"
#include "render/object.h"
#include "render/scene_fixture.h"
#include "support/calls.h"
#include "support/mission_fixture.h"
#include "soldier_room.h"

namespace {
// Grenades in flight (live kind-3 projectiles).
inline int32_t grenadesInFlight() {
  int32_t n = 0;
  for (PROJECTILE_SLOT* s = gProjectilePool.kinds[PK_GRENADE]; s; s = s->kindNext)
    if (s->flags & PROJECTILE_LIVE) ++n;
  return n;
}

std::vector<std::pair<LEVEL_OBJECT*, int32_t>> gFired;
void recordTrigger(LEVEL_OBJECT* subject, int32_t type) { gFired.push_back({subject, type}); }
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + " ";
  return s;
}

const CONTROL_STATE kNoisy = {"noisy", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1u << 17};
const CONTROL_STATE kQuiet = {"quiet", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

class SoldierMission : public soldier_test::SoldierRoom {
 protected:
  void SetUp() override {
    setUpWorld(33);
    gFired.clear();
    gStateAiTrigger = recordTrigger;
    makeGuardAndHeroModels();
  }
  void TearDown() override {
    SoldierRoom::TearDown();
    gStateAiTrigger = Mission_FireObjectTrigger;
    gPlayerLevelObject = nullptr;
  }
};

using soldier_test::tableState;

// The whole arc of a guard: he idles at his post, grows bored on his patrol, hears the hero
// through the opening between the rooms and stands listening, sees him when he steps in front
// and hunts him, and, the hero gone, searches, gives up and goes back to his post.
TEST_F(SoldierMission, AGuardIdlesGrowsBoredHearsSeesPursuesAndFallsBack) {
  load(twoRooms());
  LEVEL_OBJECT* hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
  ASSERT_NE(hero, nullptr);
  ASSERT_EQ(gPlayerLevelObject, hero);
  hero->ai->currentState = &kQuiet;
  void* guardRecord = test_support::missionRecordAddress(MT_CHARACTER, 1);
  LEVEL_OBJECT* g = aiCreateCharacter(guardRecord, -1, nullptr, soldier_test::armGuard);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->missionEntry, guardRecord);
  EXPECT_EQ(g->ai->stateDef, controlStateDefFor(1)) << "the type's index chose the guard's definition";
  EXPECT_FLOAT_EQ(stateAiGetSightRange(g), 12.0f);
  EXPECT_FLOAT_EQ(stateAiGetHearingRange(g), 8.0f);
  EXPECT_EQ(aiCreateCharacter(guardRecord, -1, nullptr, soldier_test::armGuard), nullptr) << "made once only";

  // At his post: the hero is in the other room, quiet.
  EXPECT_EQ(run(g, 120), (std::vector<std::string>{"soldierGuardIdle"}));
  EXPECT_EQ(g->ai->alertLevel, NORMAL);
  // On his patrol's walk (the state a route assignment starts him in) his NORMAL timer of six
  // seconds runs out: the lead-out of the walk, then the bored loop.
  controlStateSet(g, tableState("aiState156"), 0);
  EXPECT_EQ(run(g, 600), (std::vector<std::string>{"aiState156", "aiState002", "aiState153", "aiState152"}));
  EXPECT_EQ(g->ai->alertLevel, BORED);
  EXPECT_TRUE(gFired.empty());
  // The hero makes a noise 7.5 away, in the next room: heard (within 8), not seen.
  hero->ai->currentState = &kNoisy;
  put(hero, 10.5f, 0, 1);
  EXPECT_EQ(run(g, 300), (std::vector<std::string>{"aiState004", "aiState149", "aiState148"}));
  EXPECT_EQ(g->ai->alertLevel, AGITATED);
  EXPECT_TRUE(gFired.empty()) << "heard, not seen";
  // He steps in front of the guard, quiet: seen on the guard's slice, hunted and pursued.
  hero->ai->currentState = &kQuiet;
  put(hero, 4, 4, 0);
  pending::clear();
  path_queries::mark(g);
  // The trace starts with the state he is in (the sighting may come on the run's first frame).
  std::vector<std::string> hunt = {name(g)};
  for (const std::string& n : run(g, 300))
    if (n != hunt.back()) hunt.push_back(n);
  // Spotted from his listening: hunting, aiming (and, on the table's random pick, looking on),
  // then after the last sighting through the pursuit's bridge; with no floor under him (these
  // rooms have no navigation mesh) no path is found and the pursuit falls through to the search
  // loop at once.
  EXPECT_TRUE(test_support::inOrder(hunt, {"aiState148", "aiState087", "aiState077", "aiState127", "aiState126",
                                           "aiState009", "aiState010", "aiState124", "aiState121"}));
  EXPECT_TRUE(path_queries::searchedWithoutFloor(g)) << "the pursuit asked for a path";
  EXPECT_EQ(g->ai->alertLevel, HUNTING);
  ASSERT_GE(gFired.size(), 3u);
  // The first sighting: "Player detected" on the hero, then "Character seen player" on the guard.
  EXPECT_EQ(gFired[0], std::make_pair(hero, TRIGGER_PLAYER_DETECTED));
  EXPECT_EQ(gFired[1], std::make_pair(g, TRIGGER_CHARACTER_SEEN_PLAYER));
  for (auto& f : gFired) EXPECT_EQ(f.first, f.second == TRIGGER_PLAYER_DETECTED ? hero : g);
  const STATEAI_DATA* d = stateAiData(g);
  EXPECT_TRUE(d->hasSighting);
  EXPECT_EQ(d->sightRoom, 0);
  EXPECT_FLOAT_EQ(d->sightPosition[2], 4.0f);
  // The hero is removed: the guard searches, gives up and, with no routes, turns back to his post.
  levelObjectDestroy(hero);
  gFired.clear();
  const std::vector<std::string> after = run(g, 3000);
  ASSERT_GE(after.size(), 6u) << joined(after);
  EXPECT_EQ(std::vector<std::string>(after.end() - 6, after.end()),
            (std::vector<std::string>{"aiState120", "aiState005", "aiState006", "aiState111", "aiState109",
                                      "soldierGuardIdle"}));
  EXPECT_EQ(g->ai->alertLevel, NORMAL);
  EXPECT_TRUE(gFired.empty()) << "nobody left to see";
}

// Leaving a streamed room destroys the characters it made, but never the player nor one whose
// stateFlags bit 19 keeps him; an index without an entry does nothing.
TEST_F(SoldierMission, DestroyingARoomsCharacters) {
  toollib::MissionWriter m = twoRooms();
  const int32_t kept = m.addCharacter("kept", 1, 5, 0, 0, 0);
  load(m);
  LEVEL_OBJECT* hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
  LEVEL_OBJECT* g = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, nullptr);
  LEVEL_OBJECT* k = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, kept), -1, nullptr, nullptr);
  ASSERT_TRUE(hero && g && k);
  k->stateFlags |= 1u << 19;
  aiClearRoomCharacters();
  for (LEVEL_OBJECT* o : {hero, g, k}) aiAddRoomCharacter(4, o);
  aiDestroyRoomCharacters(7);
  const auto listed = [](LEVEL_OBJECT* o) {
    for (int32_t i = 0; i < gCharacterCount; ++i)
      if (gCharacterList[i] == o) return true;
    return false;
  };
  EXPECT_TRUE(listed(g)) << "another entry's call leaves him";
  aiDestroyRoomCharacters(4);
  EXPECT_FALSE(listed(g));
  EXPECT_EQ(*Mission_EntryCreatedObject(test_support::missionRecordAddress(MT_CHARACTER, 1)), nullptr)
      << "his mission object forgets him";
  EXPECT_TRUE(listed(k));
  EXPECT_EQ(gPlayerLevelObject, hero);
  EXPECT_NE(hero->flags, 0x1000400u);
  // Nothing is destroyed twice: the entry no longer lists him.
  aiDestroyRoomCharacters(4);
  EXPECT_TRUE(listed(k));
  aiClearRoomCharacters();
}

// Home is the mission placement; the placed-object flags are the mission object's flag word.
TEST_F(SoldierMission, HomeAndPlacedFlagsComeFromTheMission) {
  toollib::MissionWriter m = twoRooms();
  m.objects[size_t(m.characters[1].object)].flags = (1u << 2) | (1u << 8);
  load(m);
  LEVEL_OBJECT* g = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, soldier_test::armGuard);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Mission_ObjectFlags(g), (1u << 2) | (1u << 8));
  // Seen or not by a camera, with flag 2 and flag 8 set.
  g->sceneObject->seenByCameras = 0;
  EXPECT_FALSE(stateAiPlacedFlag2AndSeen(g, nullptr));
  EXPECT_TRUE(stateAiPlacedFlag8OrUnseen(g, nullptr));
  g->sceneObject->seenByCameras = 1;
  EXPECT_TRUE(stateAiPlacedFlag2AndSeen(g, nullptr));
  EXPECT_TRUE(stateAiPlacedFlag8OrUnseen(g, nullptr)) << "flag 8 holds even when seen";
  missionPut32(gMissionRoot, uint32_t(missionOffsetOf(gMissionRoot, g->missionObject)) + 76, 0);
  EXPECT_FALSE(stateAiPlacedFlag2AndSeen(g, nullptr));
  EXPECT_FALSE(stateAiPlacedFlag8OrUnseen(g, nullptr));

  // Placed at (3, 0, 0) facing +z.
  EXPECT_FALSE(stateAiAwayFromHome(g, nullptr));
  put(g, 8, 0, 0);
  EXPECT_FALSE(stateAiAwayFromHome(g, nullptr)) << "5.0 itself is still home";
  put(g, 8.5f, 0, 0);
  EXPECT_TRUE(stateAiAwayFromHome(g, nullptr));
  pending::clear();
  path_queries::mark(g);
  stateAiPathHome(g, nullptr);
  EXPECT_TRUE(path_queries::searchedWithoutFloor(g));
  g->ai->heading = float(M_PI) * 0.9f;
  EXPECT_TRUE(stateAiHomeDirectionBehind(g, nullptr));
  int frames = 0;
  while (!stateAiTurnHomeDirection(g, nullptr) && frames < 120) ++frames;
  EXPECT_LT(frames, 120);
  EXPECT_LE(std::fabs(xmathAngleDifference(g->ai->heading, 0.0f)), 0.0873f);
  EXPECT_FALSE(stateAiHomeDirectionBehind(g, nullptr));
  // Without routes in his record.
  EXPECT_FALSE(stateAiHasRoutes(g, nullptr));
  EXPECT_TRUE(stateAiHasNoRoutes(g, nullptr));
  EXPECT_FALSE(stateAiNearRouteStart(g, nullptr));
  EXPECT_EQ(stateAiPathToFirstRoutePoint(g, nullptr), 0);
}

// Grenades: each decision asks its own throw test only when the mission object allows it, and
// the tests measure from the thrower's hand: the lob needs 4.0, the straight throw 3.0; thrown
// grenades are counted for those with flag 21.
TEST_F(SoldierMission, GrenadeDecisionsFollowTheMissionFlagsAndTheReach) {
  toollib::MissionWriter m = twoRooms();
  load(m);
  LEVEL_OBJECT* hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
  LEVEL_OBJECT* g = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, soldier_test::armGuard);
  ASSERT_TRUE(hero && g);
  hero->ai->currentState = &kQuiet;
  const uint32_t flagsAt = uint32_t(missionOffsetOf(gMissionRoot, g->missionObject)) + 76;
  // Seen by a camera his pose is this frame's: his hand (bone 0x200000, the 22nd of the chain)
  // is held 1.47 above his feet.
  g->sceneObject->seenByCameras = 1;
  xmathMatrix* bones = g->sceneObject->boneMatrices[gMatrixBuffer & 1];
  ASSERT_NE(bones, nullptr);
  bones[21].m[12] = 3, bones[21].m[13] = 1.47f, bones[21].m[14] = 0;
  xmathVector hand;
  Weapon_GetThrowHand(g, &hand);
  ASSERT_NEAR(hand.y, 1.47f, 1e-3f);
  // The hero stands where his raised point lies d from the hand, along +x.
  const auto standAt = [&](float d) {
    const float dy = 1.5f - hand.y;
    put(hero, hand.x + std::sqrt(d * d - dy * dy), hand.z, 0);
  };
  struct Row {
    uint32_t flags;
    float distance;
    int32_t lob, straight;
  };
  const Row rows[] = {{0, 6, 0, 0},          {1u << 5, 6, 1, 0},   {1u << 13, 6, 0, 1},
                      {(1u << 5) | (1u << 13), 6, 1, 1}, {(1u << 5) | (1u << 13), 3.5f, 0, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.flags << " at " << r.distance);
    missionPut32(gMissionRoot, flagsAt, r.flags);
    standAt(r.distance);
    EXPECT_EQ(stateAiShouldThrowGrenade(g, nullptr), r.lob);
    EXPECT_EQ(stateAiShouldThrowGrenadeB(g, nullptr), r.straight);
  }
  standAt(3.5f);
  EXPECT_EQ(Weapon_CanThrowStraight(g, hero), 1);
  EXPECT_EQ(Weapon_CanLobGrenade(g, hero), 0) << "too near to lob";
  standAt(15.5f);
  EXPECT_EQ(Weapon_CanThrowStraight(g, hero), 0) << "beyond the reach";
  gStateAiGrenadesThrown = 0;
  missionPut32(gMissionRoot, flagsAt, 0);
  standAt(6);
  // A throw makes a real grenade in the projectile pool.
  WepControl_Init();
  WepTypes_Init();
  pending::clear();
  stateAiThrowGrenade(g, nullptr);
  EXPECT_EQ(gStateAiGrenadesThrown, 0);
  EXPECT_EQ(grenadesInFlight(), 1);
  missionPut32(gMissionRoot, flagsAt, 1u << 21);
  pending::clear();
  stateAiThrowGrenadeMarked(g, nullptr);
  EXPECT_EQ(gStateAiGrenadesThrown, 1);
  EXPECT_TRUE(g->typeFlags & (1u << 30));
  EXPECT_EQ(grenadesInFlight(), 2);
  WepControl_KillAll();
}

// A thrower whose model has no hand bone logs it and throws nothing.
TEST_F(SoldierMission, AThrowerWithoutAHandThrowsNothing) {
  toollib::MissionWriter m = twoRooms();
  load(m);
  LEVEL_OBJECT* hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
  LEVEL_OBJECT* g = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, soldier_test::armGuard);
  ASSERT_TRUE(hero && g);
  scene_test::OwnedModel handless(scene_test::chain("handless.mdl", 3, 1.0f, MODEL_FLAG_GROUND));
  MODEL* own = g->sceneObject->model;
  g->sceneObject->model = &handless.model;
  put(hero, 9, 0, 0);
  gDebugText[0] = 0;
  pending::clear();
  xmathVector hand;
  Weapon_GetThrowHand(g, &hand);
  EXPECT_STREQ(gDebugText, "Can't find right hand of grenade thrower");
  EXPECT_EQ(Weapon_CanThrowStraight(g, hero), 0);
  EXPECT_EQ(Weapon_CanLobGrenade(g, hero), 0);
  stateAiThrowGrenade(g, nullptr);
  EXPECT_EQ(test_support::count(pending::calls(), "WepTypes_ThrowGrenade"), 0u);
  g->sceneObject->model = own;
}

}  // namespace
