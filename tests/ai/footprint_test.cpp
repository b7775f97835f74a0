// Footprints and the senses-view highlight through the game's own frame: the corridor mission's
// hero leaves footprints as the hero's pre-update steps his feet, and the senses view marks the
// characters nearest him.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/cog.h"
#include "ai/harek.h"
#include "core/inputxb.h"
#include "ai/footprint.h"
#include "ai/sensesmark.h"
#include "core/gamestate.h"
#include "game/game_frame.h"
#include "psys/misceffects.h"
#include "psys/senses.h"

namespace {
using game_frame_test::GameFrame;

class Footprints : public GameFrame {
 protected:
  Footprints() { withFloors = true; }
  void TearDown() override {
    gPad.held = 0;
    effectsCancelSenses();
    footprintFreeBanks();
    GameFrame::TearDown();
  }
  std::vector<FOOTPRINT> of(const LEVEL_OBJECT* c) const {
    std::vector<FOOTPRINT> out;
    for (FOOTPRINT* bank : gFootprintBanks)
      if (bank)
        for (int32_t i = 0; i < FOOTPRINTS_PER_BANK; ++i)
          if ((bank[i].flags & FOOTPRINT_IN_USE) && bank[i].character == c) out.push_back(bank[i]);
    return out;
  }
  static void moveAlong(LEVEL_OBJECT* o, float dz) {
    for (xmathMatrix& m : o->sceneObject->placement) m.m[14] += dz;
  }
};

// Out of every camera's view the hero's feet take turns every 30 frames, 0.15 to either side of
// him along his x axis; standing still, the next of each foot lies within 0.2 of its last and is
// not made. Walking on, every 30 frames brings one more.
TEST_F(Footprints, OutOfViewTheFeetTakeTurnsEveryThirtyFramesToEitherSide) {
  makeCharacters();
  put(hero, 15, 0, 1);
  view({1, 1.5f, 0}, 0, float(M_PI), 0);  // in the first room, looking away from the second
  frames(3);
  ASSERT_EQ(hero->sceneObject->seenByCameras, 0);
  ASSERT_NE(hero->floor, nullptr);
  frames(60);
  std::vector<FOOTPRINT> prints = of(hero);
  ASSERT_EQ(prints.size(), 2u) << "one a foot";
  const xmathMatrix& m = hero->sceneObject->placement[gMatrixBuffer & 1];
  for (const FOOTPRINT& f : prints) {
    const float side = (f.foot[0] - m.m[12]) * m.m[0] + (f.foot[2] - m.m[14]) * m.m[2];
    EXPECT_NEAR(std::fabs(side), 0.15f, 1e-4f);
    EXPECT_EQ(side < 0, (f.flags & FOOTPRINT_FOOT) != 0) << "the first foot to the -x side";
    EXPECT_LE(f.life, 16.0f) << "the player's trail length, aged by the effects layer";
    EXPECT_GT(f.life, 14.5f);
    EXPECT_EQ(f.room, gRoomTable[1]);
  }
  frames(120);
  EXPECT_EQ(of(hero).size(), 2u) << "none within 0.2 of another";
  const size_t before = of(hero).size();
  for (int i = 0; i < 4; ++i) {
    moveAlong(hero, 0.5f);
    frames(30);
  }
  EXPECT_EQ(of(hero).size(), before + 4) << "one every 30 frames";
}

// The trail: each footprint's age along the trail is its trail length less its life; the point
// nearest a distance along it is that footprint's, the character's own position without any.
TEST_F(Footprints, TheTrailPointIsTheFootprintWhoseAgeIsNearestTheDistance) {
  makeCharacters();
  put(hero, 15, 0, 1);
  view({1, 1.5f, 0}, 0, float(M_PI), 0);
  xmathVector p;
  footprintFindTrailPoint(hero, 1.0f, &p);
  EXPECT_FLOAT_EQ(p.x, 15.0f) << "no footprints yet";
  frames(40);
  for (int i = 0; i < 3; ++i) {
    moveAlong(hero, 0.5f);
    frames(30);
  }
  std::vector<FOOTPRINT> prints = of(hero);
  ASSERT_GE(prints.size(), 3u);
  const FOOTPRINT* oldest = &prints[0];
  for (const FOOTPRINT& f : prints)
    if (f.life < oldest->life) oldest = &f;
  footprintFindTrailPoint(hero, 16.0f - oldest->life, &p);
  EXPECT_FLOAT_EQ(p.z, oldest->foot[2]);
  EXPECT_FLOAT_EQ(footprintTrailLength(hero), 16.0f);
  EXPECT_FLOAT_EQ(footprintTrailLength(guard), 8.0f);
  guard->stateFlags |= 0x10000000u;
  EXPECT_FLOAT_EQ(footprintTrailLength(guard), 30.0f);
}

// Unloading the footprints of a group frees those lying in its rooms.
TEST_F(Footprints, TheGroupsFootprintsGoWithIt) {
  makeCharacters();
  put(hero, 15, 0, 1);
  view({1, 1.5f, 0}, 0, float(M_PI), 0);
  frames(40);
  ASSERT_FALSE(of(hero).empty());
  // Two group records (only their identity counts).
  alignas(8) static uint8_t records[2][16];
  LEVEL_GROUP* mine = reinterpret_cast<LEVEL_GROUP*>(records[0]);
  LEVEL_GROUP* other = reinterpret_cast<LEVEL_GROUP*>(records[1]);
  LEVEL_GROUP* was = gRoomTable[1]->levelGroup;
  gRoomTable[1]->levelGroup = mine;
  footprintsRemoveInGroup(other);
  EXPECT_FALSE(of(hero).empty()) << "another group's rooms";
  footprintsRemoveInGroup(mine);
  EXPECT_TRUE(of(hero).empty());
  gRoomTable[1]->levelGroup = was;
}

// With the senses view coming on, of three guards within 12.0 only the two nearest are marked; when the
// view goes off their marks go, but one that stays marked keeps it.
TEST_F(Footprints, TheSensesViewMarksTheTwoNearestWithinTwelve) {
  toollib::MissionWriter m = twoRooms();
  const int32_t near1 = m.addCharacter("near1", 1, 16.0f, 0, 2.0f, 1);
  const int32_t near2 = m.addCharacter("near2", 1, 16.0f, 0, -3.0f, 1);
  const int32_t far = m.addCharacter("far", 1, 16.0f, 0, 4.5f, 1);
  makeCharacters(m);
  std::vector<LEVEL_OBJECT*> guards;
  for (int32_t index : {near1, near2, far}) {
    guards.push_back(aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, index), -1, nullptr, nullptr));
    ASSERT_NE(guards.back(), nullptr);
  }
  const xmathVector here{16, 0, 0};
  objectSetPosition(hero->sceneObject, &here);
  hero->sceneObject->room = 1;
  for (LEVEL_OBJECT* g : guards) g->ai->currentState = &game_frame_test::kStill;
  // The hero holds the senses button in a state that lets him use the view.
  static const CONTROL_STATE kSensing = {"sensing", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1ull << 44};
  hero->ai->currentState = &kSensing;
  view({18, 1.5f, 0}, 1, float(M_PI), 0);
  frames(2);
  ASSERT_EQ(gPlayerRoom, 1);
  for (LEVEL_OBJECT* g : guards) EXPECT_FALSE(g->worldFlags & SENSES_MARKED);
  gPad.held |= BTN_SENSES;
  frames(120);
  ASSERT_TRUE(gSensesState == SENSES_SWITCHING_ON || gSensesState == SENSES_ON) << gSensesState;
  EXPECT_TRUE(guards[0]->worldFlags & SENSES_MARKED);
  EXPECT_TRUE(guards[1]->worldFlags & SENSES_MARKED);
  EXPECT_FALSE(guards[2]->worldFlags & SENSES_MARKED) << "the third nearest";
  EXPECT_TRUE(gWorldFlags & WORLD_SENSES_MARKS);
  guards[1]->worldFlags |= SENSES_STAYS_MARKED;
  gPad.held &= ~uint64_t(BTN_SENSES);
  frames(120);
  ASSERT_TRUE(gSensesState == SENSES_SWITCHING_OFF || gSensesState == SENSES_OFF) << gSensesState;
  EXPECT_FALSE(guards[0]->worldFlags & SENSES_MARKED) << "freed when the view went off";
  EXPECT_TRUE(guards[1]->worldFlags & SENSES_MARKED) << "stays marked";
  EXPECT_FALSE(gWorldFlags & WORLD_SENSES_MARKS);
}

// A bar fades over the last fifth of its 15 m: alpha 128 within 12.0, 64 at 13.5, 0 at 15.0.
TEST(HealthBars, TheBarFadesOverItsLastFifth) {
  const struct {
    float d;
    int32_t alpha;
  } cases[] = {{1.0f, 128}, {12.0f, 128}, {13.5f, 64}, {14.25f, 32}, {15.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(cogHealthBarAlpha(c.d), c.alpha) << c.d;
}

}  // namespace
