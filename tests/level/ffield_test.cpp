// Force fields, spark points and electric grids in the game's own frame at 1/60 s on a corridor
// mission of our writer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "collision/navi.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/gun_room.h"
#include "support/calls.h"

namespace {
using gun_test::GunRoom;
using toollib::MissionWriter;

class Fields : public GunRoom {
 protected:
  // A field across the corridor at x 5 (its 3-wide box along z, 0.2 thick along x), and a trigger
  // of type 47 on the hero.
  static MissionWriter withField(int fields = 1) {
    MissionWriter m = corridor();
    for (int i = 0; i < fields; ++i) {
      MissionWriter::RoomRecord r;
      r.room = 0;
      r.model = "frame";
      r.name = "ff" + std::to_string(i);
      r.position[0] = 5 + float(i) * 0.0f;
      r.position[2] = float(i) * 3.0f - 3.0f;
      r.yaw = 1.5707964f;
      m.forceFields.push_back(r);
    }
    m.addScript(toollib::ScriptAsm().ret());
    m.triggers.push_back({{MT_OBJECT, m.characters[0].object}, 0, 47, {}, 1, 0, -1});
    return m;
  }
  static uint32_t record(int i) {
    const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
    return uint32_t(missionPointer(gMissionRoot, room + 36)) + 96 * uint32_t(i);
  }
  static bool fired47() { return missionU32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, 0)) + 16) & 0x8; }
  static void clearFired() {
    const uint32_t at = uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, 0)) + 16;
    missionPut32(gMissionRoot, at, missionU32(gMissionRoot, at) & ~0x8u);
  }
  // A shock electrocutes for 1.5 s: the hero's timer stands near it after the frame.
  bool shocked() const { return hero->ai->arcTimer > 1.2f; }
};

TEST_F(Fields, AFieldStartsOnAtFullStrengthAndASecondOnIsSilent) {
  start(withField());
  FFIELD_SLOT* slot = ffieldSlotOf(record(0));
  ASSERT_NE(slot, nullptr);
  const FFIELD_STATE* s = slot->state;
  EXPECT_TRUE(s->flags & FFIELD_ON);
  EXPECT_FLOAT_EQ(s->strength, 1.0f);
  EXPECT_EQ(ffieldSwitchState(s), 0u);
  EXPECT_TRUE(s->flags & FFIELD_NAV_BLOCKED);
  const FFIELD_STATE before = *s;
  pending::clear();
  ffieldCommand(record(0), 1, 0);
  EXPECT_EQ(s->fadeSpeed, 0.0f) << "already on: nothing";
  EXPECT_EQ(s->flags, before.flags);
}

// Off while fading in: the strength jumps to 1.0 and fades out from there; the field collides
// and is drawn until it reaches 0.
TEST_F(Fields, SwitchingOffWhileFadingInDropsFromFull) {
  start(withField());
  FFIELD_STATE* s = ffieldSlotOf(record(0))->state;
  ffieldCommand(record(0), 0, 0);
  run(30);
  ffieldCommand(record(0), 1, 0);
  run(6);
  EXPECT_LT(s->strength, 1.0f);
  EXPECT_FLOAT_EQ(s->fadeSpeed, 0.85f) << "fading in";
  ffieldCommand(record(0), 0, 0);
  EXPECT_FLOAT_EQ(s->strength, 1.0f);
  EXPECT_FLOAT_EQ(s->fadeSpeed, -0.85f);
  int frames = 0;
  while ((s->flags & FFIELD_ON) && frames < 200) run(1), ++frames;
  EXPECT_NEAR(float(frames) / 60.0f, 1.0f / 0.85f, 0.05f) << "bit 0 clears when the fade reaches 0";
  EXPECT_FLOAT_EQ(s->strength, 0.0f);
}

// A flickered-out field (bit 0 set, strength 0) neither shocks nor holds a navigation step; at
// full strength it does both. An electrocuted hero crosses without a shock but fires trigger 47.
TEST_F(Fields, StrengthZeroNeitherShocksNorBlocksAndTheElectrocutedCrossUnshocked) {
  start(withField());
  FFIELD_STATE* s = ffieldSlotOf(record(0))->state;
  NAVI_TRIANGLE a, b;
  a.centre = {4.8f, 0, -3}, b.centre = {5.2f, 0, -3};
  a.roomWord = b.roomWord = 0;
  struct Case {
    float strength, arcTimer;
    bool shock, trigger, blocks;
  };
  for (const Case c : {Case{0.0f, 0, false, false, false}, Case{1.0f, 0, true, true, true},
                       Case{1.0f, 1.0f, false, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.strength << " " << c.arcTimer);
    s->strength = c.strength;
    s->fadeSpeed = 0;
    hero->ai->arcTimer = c.arcTimer;
    clearFired();
    pending::clear();
    place(hero, 5, -3, 0);
    run(1);
    EXPECT_EQ(shocked(), c.shock);
    EXPECT_EQ(fired47(), c.trigger);
    EXPECT_EQ(ffieldBlocksNavStep(&a, &b) != 0, c.blocks);
    const xmathVector from{4, 1, -3}, to{6, 1, -3};
    EXPECT_EQ(ffieldSegmentBlocked(&from, &to, 0) != 0, c.blocks) << "strikes through it";
    place(hero, 8, 3, 0);
    run(1);
  }
}

TEST_F(Fields, ASparkPointShocksAt7ButNotAt6_8Or7_5) {
  start(corridor());
  place(hero, 5, 0, 0);
  run(1);
  const xmathVector point{5, 0, 0};
  ffieldAddSparkPoint(nullptr, &point);
  ASSERT_EQ(gSparkPointCount, 1);
  for (const auto& [d, shocked] : std::vector<std::pair<float, bool>>{{7.0f, true}, {6.8f, false}, {7.5f, false}, {3.0f, false}}) {
    SCOPED_TRACE(d);
    place(hero, 5 + d, 0, 5 + d < 10 ? 0 : 1);
    hero->ai->arcTimer = 0;
    run(1);
    EXPECT_EQ(this->shocked(), shocked);
  }
  // One farther than 7 from the player is never added.
  place(hero, 5, 0, 0);
  run(1);
  const xmathVector far{13, 0, 0};
  ffieldAddSparkPoint(nullptr, &far);
  EXPECT_EQ(gSparkPointCount, 1);
}

// A grid whose group has four members, two of them alive, fades to 0.5 at 0.3 a second and
// stays there.
TEST_F(Fields, AGridWithTwoOfFourAliveFadesToHalf) {
  MissionWriter m = corridor();
  std::vector<int32_t> members;
  for (int i = 0; i < 4; ++i) members.push_back(m.addCharacter("grid" + std::to_string(i), 1, 2 + float(i), 0, 4, 0));
  m.addCharacterGroup(members);
  start(m);
  place(hero, 9, -4, 0);
  std::vector<LEVEL_OBJECT*> made;
  for (int i = 0; i < 4; ++i) {
    xmathMatrix at;
    xmathIdentityMatrix(&at);
    at.m[12] = 2 + float(i), at.m[14] = 4;
    LEVEL_OBJECT* o = levelObjectCreate(&scene, &kinds[2]->model, &at, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    o->health = i < 2 ? 1.0f : 0.0f;
    const uint32_t c = uint32_t(missionRecord(gMissionRoot, MT_CHARACTER, members[size_t(i)]));
    *Mission_CreatedSlot(missionAddress(gMissionRoot, missionPointer(gMissionRoot, c + 8))) = o;
    made.push_back(o);
  }
  xmathMatrix line;
  xmathIdentityMatrix(&line);
  line.m[12] = 5, line.m[14] = 4;
  ffieldAddGrid(made[0], &line);
  ASSERT_EQ(gFieldElectricGridCount, 1);
  const FIELD_ELECTRIC_GRID& g = gFieldElectricGrids[0];
  EXPECT_NE(g.group, nullptr) << "the owner's group";
  run(60);
  EXPECT_NEAR(g.strength, 0.7f, 0.02f) << "0.3 a second";
  run(120);
  EXPECT_FLOAT_EQ(g.strength, 0.5f);
  EXPECT_EQ(g.liveCount, 2);
  for (LEVEL_OBJECT* o : made) {
    const uint32_t unused = 0;
    (void)unused;
    for (uint32_t i = 0; i < gMissionRoot->tables[MT_CHARACTER].count; ++i) {
      LEVEL_OBJECT** slot = Mission_CreatedSlot(
          missionAddress(gMissionRoot, missionPointer(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_CHARACTER, i)) + 8)));
      if (slot && *slot == o) *slot = nullptr;
    }
  }
}

// Bad input from records and scripts is logged and skipped.
TEST_F(Fields, AFifthFieldAndACommandOnAFieldNeverMadeAreLogged) {
  gDebugText[0] = 0;
  start(withField(5));
  EXPECT_NE(std::string(gDebugText).find("Too many ff"), std::string::npos) << gDebugText;
  int used = 0;
  for (const FFIELD_SLOT& s : gForceFields) used += s.used ? 1 : 0;
  EXPECT_EQ(used, 4);
  EXPECT_EQ(ffieldSlotOf(record(4)), nullptr);
  gDebugText[0] = 0;
  ffieldCommand(record(4), 0, 1);
  EXPECT_NE(std::string(gDebugText).find("ffield = NULL"), std::string::npos) << gDebugText;
  // A slot freed by its group's unloading and used again starts cleared.
  FFIELD_STATE* s = ffieldSlotOf(record(0))->state;
  ffieldCommand(record(0), 1, 1);
  EXPECT_TRUE(s->flags & FFIELD_FLICKERING);
  ffieldKillInLevelGroup(Mission_GetRoomLevelGroup(0));
  const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
  ffieldCreateFromMission(roomGet(0), missionAddress(gMissionRoot, missionPointer(gMissionRoot, room + 36)), 1);
  ASSERT_NE(ffieldSlotOf(record(0)), nullptr);
  EXPECT_FALSE(ffieldSlotOf(record(0))->state->flags & FFIELD_FLICKERING);
  EXPECT_EQ(ffieldSlotOf(record(0))->state->flickerTimer, 0.0f);
}

}  // namespace
