// Tripwires made from the records of our mission writer in two rooms of our writers, tested and
// drawn by the calls the game's world update and draw pass make, at 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/kind_fixture.h"
#include "level/loadpart.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "level/tripwire.h"
#include "render/camera.h"
#include "ai/weapons.h"
#include "support/calls.h"

namespace {
using toollib::MissionWriter;

constexpr int32_t kPlayerDetected = 17;

class Tripwires : public kind_test::KindRooms {
 protected:
  void TearDown() override {
    tripwireFreePool();
    gUnlockAllDoors = 0;
    gSensesVision = 0;
    gAlarmLevel = 0;
    KindRooms::TearDown();
  }
  // Owners of tripwires: a record naming an object at (x, 1, z) of room 0 whose placement faces
  // along yaw; a trigger of "Player detected" on each owner's object.
  void build(const std::vector<std::pair<float, float>>& owners, float yaw = 0.0f, bool twoGroups = false) {
    buildWalledRooms();
    MissionWriter m = mission(twoGroups);
    toollib::ScriptAsm done;
    done.ret();
    const int32_t script = m.addScript(done);
    for (auto [x, z] : owners) {
      const int32_t o = m.addObject(x, 1.0f, z, 0);
      m.objects[size_t(o)].yaw = yaw;
      m.addRecord12("wire" + std::to_string(o), o);
      m.triggers.push_back({toollib::MissionRef{MT_OBJECT, o}, script, kPlayerDetected, {}, 0, 1, -1});
      objects.push_back(o);
    }
    start(m);
    gFrameTime = 1.0f / 60.0f;
    tripwireClearPool();
  }
  static const void* owner(int32_t i) { return test_support::missionRecordAddress(MT_RECORD12, i); }
  bool detectedArmed(int32_t i) const {
    return Mission_FindArmedTrigger(test_support::missionRecordAddress(MT_OBJECT, objects[size_t(i)]), kPlayerDetected) >= 0;
  }
  // A frame as the game runs it for tripwires: the world update tests the player, the draw pass
  // updates and draws the beams.
  void tick(LEVEL_OBJECT* player) {
    frame();
    tripwireTestPlayer(player, levelObjectRoom(player));
    tripwireDraw();
  }
  std::vector<int32_t> objects;
};

// The beam runs between the walls its owner faces, inset at each end; a beam that passes the
// opening between the rooms tests objects in both.
TEST_F(Tripwires, TheBeamSpansItsRoomAndABeamThroughTheOpeningTestsBothRooms) {
  build({{5.0f, 0.0f}});
  tripwireCreate(owner(0), 0.25f, 0.5f);
  ASSERT_EQ(tripwireCount(), 1);
  TRIPWIRE* t = tripwireFindByOwner(owner(0));
  EXPECT_NEAR(t->start.z, 4.75f, 1e-3f);  // the forward hit at z = 5, moved in by the inset
  EXPECT_NEAR(t->end.z, -4.5f, 1e-3f);
  EXPECT_EQ(tripwireRoomCount(t), 1);

  restart();
  build({{5.0f, 0.0f}}, 1.5707963f);
  tripwireCreate(owner(0), 0.0f, 0.0f);
  t = tripwireFindByOwner(owner(0));
  ASSERT_NE(t, nullptr) << gDebugText;
  EXPECT_NEAR(t->start.x, 20.0f, 1e-3f);
  EXPECT_NEAR(t->end.x, 0.0f, 1e-3f);
  ASSERT_EQ(tripwireRoomCount(t), 2);
  EXPECT_EQ(t->rooms[1], gRoomTable[1]);
  // The hero in the far room breaks it.
  LEVEL_OBJECT* h = hero(15.0f, 0.0f);
  tick(h);
  EXPECT_FALSE(detectedArmed(0));
  EXPECT_EQ(gAlarmLevel, 3);
  EXPECT_GT(h->ai->arcTimer, 0.0f) << "the beam electrocutes him";
}

// After a break the beam ignores everything for 2.0 s and blinks on every other frame for 1.0 s;
// hidden, it is then drawn only while the senses view is on, at its strength.
TEST_F(Tripwires, AfterABreakTheBeamRestsTwoSecondsAndBlinksOne) {
  build({{5.0f, 0.0f}});
  tripwireCreate(owner(0), 0.0f, 0.0f);
  LEVEL_OBJECT* h = hero(5.0f, 2.0f);
  h->health = h->maxHealth = 1000.0f;
  pending::clear();
  tick(h);
  EXPECT_FLOAT_EQ(gFrameTime, 1.0f / 60.0f);
  TRIPWIRE* t = tripwireFindByOwner(owner(0));
  EXPECT_NEAR(t->lastHit, gWorldTime, 1e-6f);
  EXPECT_FALSE(detectedArmed(0));
  const float hitAt = t->lastHit;
  // The hero stays in the beam: no second break within 2.0 s.
  int blinks = 0, frames = 0;
  for (; gWorldTime < hitAt + 1.9f; ++frames) {
    pending::clear();
    tick(h);
    if (gWorldTime < hitAt + 0.98f) {
      blinks += t->drawnIntensity == 1.0f;
    } else if (gWorldTime > hitAt + 1.02f) {
      EXPECT_EQ(t->drawnIntensity, 0.0f) << gWorldTime - hitAt;
    }
    EXPECT_NEAR(t->lastHit, hitAt, 1e-6f);
  }
  EXPECT_NEAR(blinks, 29, 1);  // every other frame of the second
  for (int i = 0; i < 20; ++i) tick(h);
  EXPECT_GT(t->lastHit, hitAt + 1.9f);  // tested again, broken again
  // Hidden and away from the hero: the senses view shows it at its strength.
  place(h, 2.0f, -4.0f);
  for (int i = 0; i < 200; ++i) tick(h);
  pending::clear();
  tick(h);
  EXPECT_EQ(t->drawnIntensity, 0.0f);
  gSensesVision = 0.5f;
  pending::clear();
  tick(h);
  EXPECT_FLOAT_EQ(t->drawnIntensity, 0.5f);
  gSensesVision = 0;
  tripwiresShow(owner(0));
  pending::clear();
  tick(h);
  EXPECT_FLOAT_EQ(t->drawnIntensity, 1.0f);
}

// With the doors unlocked for everyone nothing ever fires.
TEST_F(Tripwires, WithAllDoorsUnlockedNothingFires) {
  build({{5.0f, 0.0f}});
  tripwireCreate(owner(0), 0.0f, 0.0f);
  LEVEL_OBJECT* h = hero(5.0f, 2.0f);
  gUnlockAllDoors = 1;
  for (int i = 0; i < 120; ++i) tick(h);
  EXPECT_TRUE(detectedArmed(0));
  EXPECT_EQ(gAlarmLevel, 0);
  EXPECT_LT(tripwireFindByOwner(owner(0))->lastHit, 0.0f);
}

// The sweep moves the beam between its height and that height plus the given one, and back.
TEST_F(Tripwires, ASweepingBeamMovesUpAndDown) {
  build({{5.0f, 0.0f}});
  tripwireCreate(owner(0), 0.0f, 0.0f);
  EXPECT_EQ(tripwireSetSweep(owner(1), 1.0f, 2.0f), 0);  // no such owner's wire
  ASSERT_EQ(tripwireSetSweep(owner(0), 1.5f, 2.0f), 1);
  TRIPWIRE* t = tripwireFindByOwner(owner(0));
  float highest = 0, lowestAfter = 10;
  bool turned = false;
  for (int i = 0; i < 600; ++i) {
    tripwireDraw();
    highest = std::max(highest, t->start.y);
    if (t->sweepTarget == t->sweepLow) turned = true;
    if (turned) lowestAfter = std::min(lowestAfter, t->start.y);
    EXPECT_EQ(t->start.y, t->end.y);
  }
  EXPECT_NEAR(highest, 2.5f, 0.011f);
  EXPECT_TRUE(turned);
  EXPECT_LT(lowestAfter, 1.1f);
}

// Unloading a level group removes the tripwires of its rooms; removing an owner's wires frees
// them; the forty-first and a wire without walls are logged and not made.
TEST_F(Tripwires, GroupsOwnersAndCapacity) {
  build({{5.0f, 0.0f}, {5.0f, 1.0f}}, 0.0f, true);
  tripwireCreate(owner(0), 0.0f, 0.0f);
  tripwireCreate(owner(1), 0.0f, 0.0f);
  tripwireRemoveOwned(owner(1));
  EXPECT_EQ(tripwireCount(), 1);
  EXPECT_EQ(tripwireFindByOwner(owner(1)), nullptr);
  Mission_UnloadLevelGroup(static_cast<LEVEL_GROUP*>(test_support::missionRecordAddress(MT_LEVELGROUP, 1)));
  EXPECT_EQ(tripwireCount(), 1);  // room 0's group stays
  Mission_UnloadLevelGroup(static_cast<LEVEL_GROUP*>(test_support::missionRecordAddress(MT_LEVELGROUP, 0)));
  EXPECT_EQ(tripwireCount(), 0);

  restart();
  build({{5.0f, 0.0f}});
  for (int i = 0; i < TRIPWIRE_POOL_SIZE; ++i) tripwireCreate(owner(0), 0.0f, 0.0f);
  gDebugText[0] = 0;
  tripwireCreate(owner(0), 0.0f, 0.0f);
  EXPECT_STREQ(gDebugText, "Too many trip w\n");
  EXPECT_EQ(tripwireCount(), TRIPWIRE_POOL_SIZE);

  restart();
  buildRooms();
  MissionWriter m = mission();
  m.addRecord12("nowhere", m.addObject(5.0f, 1.0f, 0.0f, -1));
  start(m);
  tripwireCreate(owner(0), 0.0f, 0.0f);
  EXPECT_STREQ(gDebugText, "Tripwire: nowhere,  Can't setup ray\n");
  EXPECT_EQ(tripwireCount(), 0);
}

}  // namespace

// ---------------------------------------------------------------- laser columns

namespace {

// A laser column on a placed object at (5, 0, 0) of room 0, set up and switched by its script
// rows (9 and 162); characters stand about it.
class LaserColumns : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    buildWalledRooms();
    MissionWriter m = mission();
    const int32_t o = m.addObject(5.0f, 0.0f, 0.0f, 0);
    m.addRecord12("column", o);
    setUp = m.addScript(toollib::ScriptAsm().record12(0).imm(1).immf(1.0f).immf(3.0f).imm(1).immf(0.5f).imm(1).immf(0)
                            .cmd(9).ret());
    off = m.addScript(toollib::ScriptAsm().record12(0).imm(0).cmd(162).ret());
    start(m);
    WepTypes_Init();  // as the mission start does
    gFrameTime = 1.0f / 60.0f;
    xmathMatrix at;
    xmathTranslationMatrix(&at, 5.0f, 0.0f, 0.0f);
    column = levelObjectCreate(&scene, kindModel(toollib::laserColumnModel("column")), &at, 0, 0, 0);
    ASSERT_NE(column, nullptr);
    *Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, o)) = column;
  }
  void run(int32_t script) {
    ASSERT_TRUE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0));
    executorStepAll(&gScriptExecutor);
  }
  LEVEL_OBJECT* column = nullptr;
  int32_t setUp = -1, off = -1;
};

// The set-up row makes the column and switches it on at its height and speed at once; its beam
// (2.0 long) turns about it and burns a character it meets (damage, state flag 6, 0.3 s of
// electrocution), then rests half a second; one beyond its reach is never burnt. Switched off, the
// beam slows to a stop and burns nothing.
TEST_F(LaserColumns, TheBeamTurnsAndBurnsWhatItMeetsUntilSwitchedOff) {
  LEVEL_OBJECT* nearBy = character(6.2f, 0.0f);
  LEVEL_OBJECT* far = character(8.5f, 0.0f);
  nearBy->health = far->health = 100.0f;
  run(setUp);
  LASER_COLUMN* c = laserColumnOf(column);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->on, 1u);
  EXPECT_FLOAT_EQ(c->height, 1.0f);
  EXPECT_FLOAT_EQ(c->speed, 3.0f);
  EXPECT_FLOAT_EQ(c->beamLength, 2.0f);
  EXPECT_EQ(column->sceneObject->flags & 0x208000u, 0x208000u);
  bool burnt = false;
  for (int i = 0; i < 140 && !burnt; ++i) {
    frame();
    burnt = nearBy->health < 100.0f;
  }
  ASSERT_TRUE(burnt) << "a turn takes 2.1 s";
  EXPECT_FLOAT_EQ(nearBy->health, 95.0f);
  EXPECT_TRUE(nearBy->stateFlags & (1u << 6));
  EXPECT_NEAR(nearBy->ai->arcTimer, 0.3f, 0.02f);
  EXPECT_GT(c->pause, 0.4f);
  for (int i = 0; i < 260; ++i) frame();
  EXPECT_FLOAT_EQ(far->health, 100.0f) << "beyond the beam";
  EXPECT_GE(c->hits, 2u) << "a second turn burns again";
  run(off);
  EXPECT_EQ(c->on, 0u);
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_FLOAT_EQ(c->speed, 0.0f);
  EXPECT_FLOAT_EQ(c->height, 0.0f);
  const uint32_t hits = c->hits;
  for (int i = 0; i < 200; ++i) frame();
  EXPECT_EQ(c->hits, hits);
}

// With nobody within twice the beam's length, the beam looks again only once the nearest could
// have covered the gap at 11 a second: a character moved into its path in between is not burnt
// until then.
TEST_F(LaserColumns, WithNobodyNearTheNextLookWaitsForTheGapOverEleven) {
  LEVEL_OBJECT* lone = character(9.5f, 4.0f);
  lone->health = 100.0f;
  run(setUp);
  LASER_COLUMN* c = laserColumnOf(column);
  ASSERT_NE(c, nullptr);
  frame();
  const float gap = std::hypot(9.5f - c->beamFrom.x, 4.0f - c->beamFrom.z) - 2.0f * c->beamLength;
  ASSERT_GT(gap, 0.0f);
  EXPECT_NEAR(c->retest, gap / 11.0f, 1e-4f);
  // From now on he stands where the beam will be on the next frame.
  int waited = 0;
  for (; waited < 120 && lone->health == 100.0f; ++waited) {
    const float next = c->angle + c->speed * gFrameTime;
    const xmathVector at{c->beamFrom.x + std::cos(next) * 1.2f, 0, c->beamFrom.z + std::sin(next) * 1.2f};
    for (int b = 0; b < 2; ++b) {
      lone->sceneObject->placement[b].m[12] = at.x;
      lone->sceneObject->placement[b].m[14] = at.z;
    }
    frame();
  }
  EXPECT_LT(lone->health, 100.0f) << "burnt once the wait is over";
  EXPECT_NEAR(float(waited), std::ceil(gap / 11.0f * 60.0f), 1.5f);
}

// The hero burnt jolts the current camera; the column's model turns with its spin.
TEST_F(LaserColumns, TheHeroBurntShakesTheCameraAndTheModelTurnsWithTheSpin) {
  LEVEL_OBJECT* hero = character(6.2f, 0.0f);
  hero->health = 100.0f;
  gPlayerLevelObject = hero;
  SCENE_OBJECT eye;
  eye.scene = &scene;
  CAMERA* cam = cameraCreate(&eye);
  gCurrentCamera = cam;
  run(setUp);
  LASER_COLUMN* c = laserColumnOf(column);
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 140 && hero->health == 100.0f; ++i) frame();
  ASSERT_LT(hero->health, 100.0f);
  EXPECT_EQ(cam->shake.oneShotType(), 4u);
  // The spin (0.5 a second) turns the bone above the base about the up axis: the column's custom
  // animation holds that turn for the pose a camera's draw builds.
  for (int i = 0; i < 30; ++i) {
    column->sceneObject->seenByCameras = 1;
    frame();
  }
  ASSERT_GT(std::fabs(c->spinAngle), 0.1f);
  const ANIM_INSTANCE* turn = objectFindAnimationInstance(column->sceneObject, c->animId);
  ASSERT_NE(turn, nullptr);
  ASSERT_GE(turn->custom->boneCount, 2);
  const CUSTOM_BONE_STATE& head = turn->custom->bones[1];
  EXPECT_TRUE(head.flags & 0x1);
  EXPECT_NEAR(head.rotation.x, 0.0f, 1e-5f);
  EXPECT_NEAR(head.rotation.z, 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(2.0f * std::atan2(head.rotation.y, head.rotation.w)),
              std::fabs(std::remainder(c->spinAngle, 6.2831853f)), 0.02f);
  gCurrentCamera = nullptr;
  gPlayerLevelObject = nullptr;
  cameraFree(cam);
}

}  // namespace
