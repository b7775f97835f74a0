// The support library's lookups in the mission data: the player's record, triggers by type,
// character groups and bounding boxes by name, and whether an object stands inside a box, all
// over missions our writer builds.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/SUPP.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "missionwriter.h"
#include "render/object.h"
#include "support/mission_fixture.h"

using toollib::MissionRef;
using toollib::MissionWriter;

namespace {
class SuppLookups : public ::testing::Test {
 protected:
  void TearDown() override { test_support::unloadMission(); }
  void* record(MISSION_TABLE_ID t, int32_t i) { return test_support::missionRecordAddress(t, i); }
  static MissionWriter::Box box(const char* name, int32_t subject = -1) {
    MissionWriter::Box b;
    b.name = name;
    b.subject = subject;
    return b;
  }
};
}  // namespace

TEST_F(SuppLookups, ThePlayerRecordIsTheFirstCharacterOfAPlayerType) {
  MissionWriter m = toollib::tinyMission();
  // A guard first, then a second player type after the hero: the first player character wins.
  m.types.push_back({"", 0, 50, 60.0f, 0, -1});
  m.characters.insert(m.characters.begin(), {"guard", 1, m.addObject(1, 0, 0, 0), 0});
  m.characters.push_back({"hero2", 0, m.addObject(2, 0, 0, 0), 0});
  ASSERT_TRUE(test_support::loadMission(m));
  void* character = reinterpret_cast<void*>(1);
  EXPECT_EQ(suppFindPlayerRecord(&character), record(MT_OBJECT, 0));
  EXPECT_EQ(character, record(MT_CHARACTER, 1));
  EXPECT_EQ(suppFindPlayerRecord(nullptr), record(MT_OBJECT, 0));
  test_support::unloadMission();

  MissionWriter none = toollib::tinyMission();
  none.types[0].flags = 0;
  ASSERT_TRUE(test_support::loadMission(none));
  EXPECT_EQ(suppFindPlayerRecord(&character), nullptr);
  EXPECT_EQ(character, nullptr);
  test_support::unloadMission();
  EXPECT_EQ(suppFindPlayerRecord(&character), nullptr) << "no mission at all";
}

TEST_F(SuppLookups, TriggersAreCountedByType) {
  MissionWriter m = toollib::tinyMission();  // one of type 8, one of type 0
  m.triggers.push_back({MissionRef{MT_OBJECT, 1}, -1, 0, {0}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, 1}, -1, 35, {}, 0, 0, -1});
  ASSERT_TRUE(test_support::loadMission(m));
  struct Case {
    int32_t type, count;
  } cases[] = {{0, 2}, {8, 1}, {35, 1}, {36, 0}, {-1, 0}, {60, 0}};
  for (const Case& c : cases) EXPECT_EQ(suppCountTriggersOfType(c.type), c.count) << "type " << c.type;
}

TEST_F(SuppLookups, GroupsAreFoundByNameIgnoringCaseAndKnowTheirMembers) {
  MissionWriter m = toollib::tinyMission();
  m.types.push_back({"", 0, 50, 60.0f, 0, -1});
  for (int i = 0; i < 3; ++i) m.characters.push_back({"guard", 1, m.addObject(float(i), 0, 0, 0), 0});
  m.charGroups.push_back({{1, 2}});
  m.charGroups.push_back({{3}});
  m.charGroups.push_back({{1, -1}});
  m.charGroupNames = {"Sleeping Void Droids", "Patrol", ""};
  ASSERT_TRUE(test_support::loadMission(m));
  EXPECT_EQ(suppFindGroupByName("sleeping void droids"), record(MT_CHARGROUP, 0));
  EXPECT_EQ(suppFindGroupByName("PATROL"), record(MT_CHARGROUP, 1));
  EXPECT_EQ(suppFindGroupByName("Patro"), nullptr) << "a whole name, not a prefix";
  EXPECT_EQ(suppFindGroupByName("Patrols"), nullptr);
  EXPECT_EQ(suppFindGroupByName(""), nullptr) << "a group without a name is never found";
  EXPECT_EQ(suppFindGroupByName(nullptr), nullptr);

  void* g0 = record(MT_CHARGROUP, 0);
  EXPECT_TRUE(suppGroupHasMember(g0, record(MT_CHARACTER, 1)));
  EXPECT_TRUE(suppGroupHasMember(g0, record(MT_CHARACTER, 2)));
  EXPECT_FALSE(suppGroupHasMember(g0, record(MT_CHARACTER, 3)));
  EXPECT_FALSE(suppGroupHasMember(g0, record(MT_CHARACTER, 0)));
  EXPECT_TRUE(suppGroupHasMember(record(MT_CHARGROUP, 2), record(MT_CHARACTER, 1)))
      << "a member without a record is passed over";
  EXPECT_FALSE(suppGroupHasMember(nullptr, record(MT_CHARACTER, 1)));
  EXPECT_FALSE(suppGroupHasMember(g0, nullptr));
  // An address that is not a group record (the character table itself) is not a group.
  EXPECT_FALSE(suppGroupHasMember(record(MT_CHARACTER, 1), record(MT_CHARACTER, 1)));
}

TEST_F(SuppLookups, BoxesAreFoundByNameOrPrefix) {
  MissionWriter m = toollib::tinyMission();
  m.boxes = {box(""), box("ArenaCentre"), box("arena"), box("Door_Zone"), box("door")};
  ASSERT_TRUE(test_support::loadMission(m));
  struct Case {
    const char* name;
    int32_t spot, exact;  // box index, -1 none
  } cases[] = {
      {nullptr, 1, -1},    // the named spot defaults to "arena"; no exact name of null
      {"arena", 1, 2},     // the first box that begins with the name; the one that equals it
      {"ARENAC", 1, -1},
      {"door", 3, 4},
      {"DOOR_ZONE", 3, 3},
      {"Door_Zones", -1, -1},
      {"window", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(suppFindNamedSpot(c.name), c.spot < 0 ? nullptr : record(MT_BBOX, c.spot));
    EXPECT_EQ(suppFindBoxByName(c.name), c.exact < 0 ? nullptr : record(MT_BBOX, c.exact));
  }
  // An empty prefix matches the first box that has a name; the nameless one is passed over.
  EXPECT_EQ(suppFindNamedSpot(""), record(MT_BBOX, 1));
  test_support::unloadMission();
  EXPECT_EQ(suppFindNamedSpot(nullptr), nullptr) << "no mission";
  EXPECT_EQ(suppFindBoxByName("arena"), nullptr);
}

TEST_F(SuppLookups, AnObjectIsInsideABoxPlacedByItsAnglesAndCentre) {
  MissionWriter m = toollib::tinyMission();
  // A box 4 long in x, 1 in y and z about (10, 0, 0), turned a quarter turn about y: in the
  // world it is long in z.
  MissionWriter::Box b = box("turned");
  b.min[0] = -2, b.max[0] = 2;
  b.min[1] = -0.5f, b.max[1] = 0.5f;
  b.min[2] = -0.5f, b.max[2] = 0.5f;
  b.angles[1] = float(M_PI) / 2;
  b.centre[0] = 10;
  m.boxes = {b, box("plain")};
  ASSERT_TRUE(test_support::loadMission(m));
  void* turned = record(MT_BBOX, 0);
  SCENE_OBJECT so{};
  LEVEL_OBJECT object{};
  object.sceneObject = &so;
  struct Case {
    float x, y, z;
    bool inside;
  } cases[] = {
      {10, 0, 0, true},      {10, 0, 1.9f, true},   {10, 0, -1.9f, true}, {11.2f, 0, 0, false},
      {10, 0, 2.2f, false},  {10, 0.54f, 0, true},  {10, 0.6f, 0, false}, {10.54f, 0, 0, true},
      {10, 0, 10, false},    {0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Only this frame's placement counts; the other copy stands far away.
    so.placement[gMatrixBuffer & 1].m[12] = c.x;
    so.placement[gMatrixBuffer & 1].m[13] = c.y;
    so.placement[gMatrixBuffer & 1].m[14] = c.z;
    so.placement[(gMatrixBuffer + 1) & 1].m[12] = c.inside ? 100.0f : 10.0f;
    EXPECT_EQ(suppIsObjectInBox(turned, &object), c.inside) << c.x << " " << c.y << " " << c.z;
  }
  EXPECT_FALSE(suppIsObjectInBox(nullptr, &object));
  EXPECT_FALSE(suppIsObjectInBox(turned, nullptr));
  LEVEL_OBJECT bare{};
  EXPECT_FALSE(suppIsObjectInBox(turned, &bare)) << "an object without a scene object stands nowhere";
  EXPECT_FALSE(suppIsObjectInBox(record(MT_OBJECT, 0), &object)) << "not a box record";
}
