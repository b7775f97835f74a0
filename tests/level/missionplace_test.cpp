// Placed objects, markers, model objects, item kinds and placed items of a mission of our
// writer, in a room with a floor; its level group's build makes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/SUPP.h"
#include "collision/navi_fixture.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionplace.h"
#include "missionwriter.h"
#include "render/scene_fixture.h"
#include "support/calls.h"
#include "support/mission_fixture.h"

namespace {
using toollib::MissionWriter;

class Placed : public navi_test::NaviTest {
 protected:
  void SetUp() override {
    NaviTest::SetUp();
    planRoom(0, navi_test::plan({"....", "....", "...."}));
    crate = std::make_unique<scene_test::OwnedModel>(scene_test::chain("crate.mdl", 1, 1.0f));
    crate->model.next = gModelHead;
    if (gModelHead) gModelHead->prev = &crate->model;
    gModelHead = &crate->model;
    gMission = 1;
  }
  void TearDown() override {
    NaviTest::TearDown();
    test_support::unloadMission();
    if (crate->model.prev) crate->model.prev->next = crate->model.next;
    else gModelHead = crate->model.next;
    if (crate->model.next) crate->model.next->prev = crate->model.prev;
    gMissionScene = nullptr;
  }
  // A room 0 of group 0 with the classes: a marker, a crate of 25 hit points, a record object
  // and a class of a model that is nowhere; model numbers 0 "crate.mdl", 1 "nothing.mdl".
  MissionWriter mission() {
    MissionWriter m;
    m.groups.push_back({"placed", -1});
    m.rooms.push_back({"navroom0", 0});
    m.modelNames = {"crate.mdl", "nothing.mdl"};
    m.modelClasses.push_back({"crate.mdl", 5, 0x10, 0});          // 0 marker
    m.modelClasses.push_back({"crate.mdl", 25, 0x1000, 1});       // 1 a steady crate
    m.modelClasses.push_back({"crate.mdl", 3, 0x8, 0});           // 2 record object
    m.modelClasses.push_back({"missing.mdl", 3, 0, 0});           // 3 no such model
    for (int32_t c = 0; c < 4; ++c) m.placed.push_back({c, m.addObject(1.0f + c, 0, 1.0f, 0)});
    m.itemKinds.push_back({m.placed[1].object, 4});  // kind 4: no initialiser of its own
    return m;
  }
  void start(const MissionWriter& m) {
    ASSERT_TRUE(test_support::loadMission(m));
    gMissionScene = &scene;
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;  // the group is loaded
    Mission_ResetPlacedRecords();
  }
  static void* rec(MISSION_TABLE_ID t, int32_t i) { return test_support::missionRecordAddress(t, i); }
  static LEVEL_OBJECT* created(int32_t object) {
    LEVEL_OBJECT** slot = Mission_CreatedSlot(rec(MT_OBJECT, object));
    return slot ? *slot : nullptr;
  }
  std::unique_ptr<scene_test::OwnedModel> crate;
};

// The group's build: a marker keeps the triangle under it and gets no object; a crate becomes a
// level object of kind 15 linked to its mission object with its class's health; a record object
// makes nothing of its own entry; a class whose model is nowhere makes nothing.
TEST_F(Placed, TheGroupBuildMakesPlacedObjectsAndMarkersKeepTheirTriangles) {
  MissionWriter m = mission();
  start(m);
  Mission_CreatePlacedObjects(Mission_GetRoomLevelGroup(0));
  const xmathVector under{1, 0, 1};
  ASSERT_NE(suppFindNaviTriangle(&under, 0), nullptr) << "the room has a floor there";
  EXPECT_EQ(created(m.placed[0].object), nullptr);
  EXPECT_EQ(Mission_PlacedEntryTriangle(rec(MT_PLACED, 0)), suppFindNaviTriangle(&under, 0));
  LEVEL_OBJECT* o = created(m.placed[1].object);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kind, 15);
  EXPECT_EQ(o->objClass, 1);
  EXPECT_TRUE(o->collideClass & 0x4);
  EXPECT_FLOAT_EQ(o->health, 25.0f);
  EXPECT_TRUE(o->behaviourFlags & 0x4000) << "a steady class";
  EXPECT_TRUE(o->sceneObject->flags & 0x200000u) << "the class's word at 96";
  EXPECT_EQ(o->missionEntry, rec(MT_PLACED, 1));
  EXPECT_EQ(o->missionObject, rec(MT_OBJECT, m.placed[1].object));
  EXPECT_EQ(Mission_PlacedEntryTriangle(rec(MT_PLACED, 1)), o->floor);
  EXPECT_EQ(created(m.placed[2].object), nullptr) << "a record object's own entry";
  EXPECT_EQ(created(m.placed[3].object), nullptr) << "a model that is nowhere";
  // The item kind names the crate's mission object.
  EXPECT_EQ(Mission_ApplyItemKind(o), rec(MT_ITEMKIND, 0));
  EXPECT_EQ(o->pickupKind, 4);
  EXPECT_TRUE(o->flags & (1u << 30));
}

// Model objects by number: the first class of the number's model name, the number as the pickup
// kind of an object not its entry's own; a number no class has is refused, nothing made.
TEST_F(Placed, ModelObjectsTakeTheFirstClassOfTheirModelsName) {
  MissionWriter m = mission();
  m.placed.clear();
  m.itemKinds.clear();
  m.modelClasses = {{"crate.mdl", 3, 0x8, 0}, {"crate.mdl", 25, 0, 0}};  // the first a record object
  // Numbers 4 and 5: a model number is a pickup kind, and kind 4 has no initialiser of its own.
  m.modelNames = {"none0.mdl", "none1.mdl", "none2.mdl", "none3.mdl", "crate.mdl", "nothing.mdl"};
  start(m);
  xmathMatrix at;
  xmathIdentityMatrix(&at);
  at.m[12] = 2, at.m[14] = 2;
  LEVEL_OBJECT* o = Mission_CreateModelObject(4, 0, nullptr, &at);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kind, 16) << "made through its number, the record object has an object";
  EXPECT_TRUE(o->flags & 0x400);
  EXPECT_EQ(o->pickupKind, 4);
  EXPECT_TRUE(o->typeFlags & (1u << 5));
  EXPECT_FLOAT_EQ(o->sceneObject->placement[0].m[14], 2.0f);
  EXPECT_EQ(Mission_CreateModelObject(5, 0, nullptr, &at), nullptr) << "no class of nothing.mdl";
  EXPECT_EQ(Mission_CreateModelObject(9, 0, nullptr, &at), nullptr) << "no such number";
}

// Placed items by type: the VLP list takes six, set pieces and creators are handed their items,
// type 14 makes nothing, an unknown type is skipped; a created object found near a point.
TEST_F(Placed, PlacedItemsGoToTheirCreators) {
  MissionWriter m = mission();
  for (int i = 0; i < 7; ++i) m.placedItems.push_back({0, 0, "", {float(i), 0, 0}});
  m.placedItems.push_back({0, 14, "", {0, 0, 0}});
  m.placedItems.push_back({0, 25, "", {0, 0, 0}});
  m.placedItems.push_back({0, 11, "", {0, 0, 0}});
  m.placedItems.push_back({0, 8, "DISHA", {0, 0, 0}});
  start(m);
  const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
  const int32_t count = missionI32(gMissionRoot, room + 64);
  ASSERT_EQ(count, 11);
  pending::clear();
  Mission_CreateGPIs(gRoomTable[0], missionAddress(gMissionRoot, missionPointer(gMissionRoot, room + 60)), count);
  EXPECT_EQ(Mission_VLPCount(), 6) << "a seventh is skipped";
  int32_t vlpRoom = -1;
  EXPECT_NE(Mission_VLPItem(5, &vlpRoom), nullptr);
  EXPECT_EQ(vlpRoom, 0);
  // The dish asks for its model under the name it was given in place.
  EXPECT_STREQ(missionText(gMissionRoot, uint32_t(missionPointer(gMissionRoot, room + 60)) + 108 * 10 + 68), "DICHC");
  Mission_RemoveGroupVLPs(Mission_GetRoomLevelGroup(0));
  EXPECT_EQ(Mission_VLPCount(), 0);
  const xmathVector p{0, 0, 0};
  EXPECT_EQ(Mission_FindGPIObject(Mission_GetRoomLevelGroup(0), &p, 11, 5.0f), nullptr) << "its creator made none";
}

}  // namespace
