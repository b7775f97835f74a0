// Level objects in place: the visibility methods, the AI block, a new model, placing at another
// object, placed items, names, the dump, the room check, teleporting the hero and his mount.
#include <gtest/gtest.h>

#include "camera/gamecam.h"

#include "ai/soldierFight.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "camera/camera.h"
#include "collision/room_fixture.h"
#include "collision/roomneeds.h"
#include "core/platform/vyx/d3dlog.h"
#include "render/sceneneeds.h"
#include "support/calls.h"

namespace {
using test_support::count;

// Checks single operations on level objects in a corridor of three rooms: finding which cameras
// see an object, making its AI block, changing its model, placing and teleporting it, naming and
// dumping it, and putting the hero on a mount. The tests make an object, set the fields and
// globals that choose a path through the code, run the operation, and compare the scene object,
// the rooms' object counts or the globals with worked-out values. The hero, the visible cameras
// and the mount are globals, so they are reset in SetUp, in TearDown or at the end of the test
// that sets them.
class LevelObjectPlaceTest : public room_test::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    gGameFlags = 0;
    gPlayerControlFlags = 0;
    gPlayerViewDistance = 0;
    gMountFlags = 0;
    // Clears the whole record, so the mode and words checked later can only come from taking
    // control.
    gMount = MOUNT_RECORD{};
    gHarekControlTaken = 0;
    buildCorridor(3);
    pending::clear();
  }
  void TearDown() override {
    // The list would otherwise go on pointing to a camera of a finished test.
    gVisibleCameraCount = 0;
    gVisibleCameras[0] = nullptr;
    gPlayerControlFlags = 0;
    gMountFlags = 0;
    gWorldFlags = 0;
    RoomTest::TearDown();
  }
  // A negative x stands for the middle of the room, so make(1) gives (15, 1, 0). An x of 0 is kept
  // as it is, and a place at negative x cannot be asked for.
  LEVEL_OBJECT* make(int room, xmathVector at = {-1, 1, 0}) {
    xmathMatrix m;
    if (at.x < 0) at.x = 10.0f * room + 5;
    xmathTranslationMatrix(&m, at.x, at.y, at.z);
    return levelObjectCreate(&scene, nullptr, &m, 0, room, 0);
  }
  // The camera of the fixture in room 0 at x = 2, looking along +x, as the one visible camera.
  CAMERA* seeing() {
    CAMERA* c = camera({2, 1.5f, 0}, 0);
    gVisibleCameras[0] = c;
    gVisibleCameraCount = 1;
    gCurrentCamera = c;
    return c;
  }
};
}  // namespace

TEST_F(LevelObjectPlaceTest, EachVisibilityMethodGivesItsMask) {
  CAMERA* c = seeing();
  // Has to come before the objects: it gives the rooms their own camera masks, from which some of
  // the methods work.
  roomFindVisibleRooms(c);
  ASSERT_EQ(seen(1), 1);
  PORTAL* between01 = gRoomTable[0]->portals[0];
  // Which side of the portal is which room is not taken for granted, here or in the checks further
  // down.
  ASSERT_TRUE(between01->rooms[0] == 1 || between01->rooms[1] == 1);
  // The mask is the expected result with one bit for each camera; the single visible camera is bit
  // 0. The other fields are put into the object, the portal or the globals before the update.
  struct Case {
    const char* what;
    int room;
    xmathVector at;
    uint32_t flags;
    uint32_t stateFlags;
    PORTAL* portal;
    uint32_t portalCameraBits;
    uint32_t controlFlags;
    float viewDistance;
    uint8_t mask;
  };
  // From the camera at x 2, the far object at x 9 is 7 away and the near one at x 4 is 2 away,
  // against a view distance of 3; control flag 1 switches the limit on. The object in the portal
  // stands in room 2, so its mask of 1 has to come from the portal's rooms. Portal bits are read
  // as a signed number of four bits: 0x2 stays 2, but 0x8 is -8, which is 0xF8 in a byte.
  const Case cases[] = {
      {"in the camera's room, ahead", 0, {5, 1, 0}, 0, 0, nullptr, 0, 0, 0, 1},
      {"in the camera's room, behind", 0, {1, 1, 0}, 0, 0, nullptr, 0, 0, 0, 0},
      {"next room, through the opening", 1, {15, 1, 0}, 0, 0, nullptr, 0, 0, 0, 1},
      {"next room, off to the side", 1, {15, 1, 4.5f}, 0, 0, nullptr, 0, 0, 0, 0},
      {"never visible", 0, {5, 1, 0}, 0, 0x80, nullptr, 0, 0, 0, 0},
      {"far, limited by distance", 0, {9, 1, 0}, 0x80000, 0, nullptr, 0, 1, 3.0f, 0},
      {"near, limited by distance", 0, {4, 1, 0}, 0x80000, 0, nullptr, 0, 1, 3.0f, 1},
      {"far, limit switched off", 0, {9, 1, 0}, 0x80000, 0, nullptr, 0, 0, 3.0f, 1},
      {"room mask when in view", 0, {5, 1, 0}, 0x20000, 0, nullptr, 0, 0, 0, 1},
      {"room mask only in view", 0, {1, 1, 0}, 0x20000, 0, nullptr, 0, 0, 0, 0},
      {"in a portal: both rooms", 2, {25, 1, 0}, 0x40000, 0, between01, 0, 0, 0, 1},
      {"portal camera bits", 0, {5, 1, 0}, 0x100000, 0, between01, 0x2, 0, 0, 2},
      {"portal camera bit 3 sign-extends", 0, {5, 1, 0}, 0x100000, 0, between01, 0x8, 0, 0, 0xF8},
  };
  for (const Case& k : cases) {
    LEVEL_OBJECT* o = make(k.room, k.at);
    ASSERT_NE(o, nullptr) << k.what;
    o->flags |= k.flags;
    o->stateFlags |= k.stateFlags;
    o->portal = k.portal;
    const uint32_t savedBits = between01->flags;
    // Only the low four bits are camera bits; the others are kept as they were.
    if (k.portal) between01->flags = (between01->flags & ~0xFu) | k.portalCameraBits;
    gPlayerControlFlags = k.controlFlags;
    gPlayerViewDistance = k.viewDistance;
    gPlayerRoom = 0;
    levelObjectUpdateVisibility(o);
    EXPECT_EQ(o->sceneObject->seenByCameras, k.mask) << k.what;
    // The link word has room for just four bits of the mask, so 0xF8 is held there as 8.
    EXPECT_EQ(o->linkWord & 0xF, k.mask & 0xFu) << k.what;
    // The portal belongs to the corridor and is used again by the next case, so its flags are put
    // back each time.
    between01->flags = savedBits;
    levelObjectDestroy(o);
  }
  // A worn object's centre follows its wearer's bone: at the origin of its own placement it
  // stands behind the camera, on the bone ahead of it.
  {
    // A model body just long enough to hold a bone count, which is set to one; the rest is zero.
    uint8_t body[MODEL_OFF_BONE_COUNT + 4] = {};
    body[MODEL_OFF_BONE_COUNT] = 1;
    MODEL wearerModel;
    wearerModel.body = body;
    wearerModel.size = sizeof body;
    SCENE_OBJECT wearer;
    wearer.model = &wearerModel;
    xmathMatrix bones[2];
    // The bone gets the same place in both buffers, so the result does not depend on which one is
    // current.
    for (xmathMatrix& bone : bones) xmathTranslationMatrix(&bone, 5, 1, 0);
    wearer.boneMatrices[0] = &bones[0];
    wearer.boneMatrices[1] = &bones[1];
    // Stands at x 0, behind the camera at x 2, while the bone at x 5 is ahead of it. The mask
    // therefore tells which of the two places was used.
    LEVEL_OBJECT* worn = make(0, {0, 0, 0});
    for (xmathMatrix& p : worn->sceneObject->placement) xmathIdentityMatrix(&p);
    levelObjectUpdateVisibility(worn);
    EXPECT_EQ(worn->sceneObject->seenByCameras, 0) << "not worn: at the origin, behind the camera";
    worn->sceneObject->wearer = &wearer;
    worn->sceneObject->wearKind = WEAR_ON_BONE;
    worn->sceneObject->wearBone = 0;
    levelObjectUpdateVisibility(worn);
    EXPECT_EQ(worn->sceneObject->seenByCameras, 1) << "worn on the bone ahead";
    // The wearer stays set and only the kind of link changes, so the centre must fall back to the
    // object's own placement at the origin.
    worn->sceneObject->wearKind = WEAR_GRABBED;
    levelObjectUpdateVisibility(worn);
    EXPECT_EQ(worn->sceneObject->seenByCameras, 0) << "a link held another way is skipped";
    // The wearer is a local with no level object of its own, so the link is cut before the destroy
    // can follow it.
    worn->sceneObject->wearer = nullptr;
    levelObjectDestroy(worn);
  }
  // In a portal the masks of both its rooms join; a side without a room adds nothing.
  LEVEL_OBJECT* o = make(2);
  o->flags |= 0x40000;
  o->portal = between01;
  gRoomTable[0]->sceneObject->seenByCameras = 0x1;
  // The masks 1 and 6 share no bit, so 7 can only be the two joined.
  gRoomTable[1]->sceneObject->seenByCameras = 0x6;
  levelObjectUpdateVisibility(o);
  EXPECT_EQ(o->sceneObject->seenByCameras, 0x7);
  const int16_t side = between01->rooms[1];
  between01->rooms[1] = -1;
  levelObjectUpdateVisibility(o);
  // With one side taken away, the mask is that of the remaining room: 1 if that is room 0,
  // otherwise 6.
  EXPECT_EQ(o->sceneObject->seenByCameras, between01->rooms[0] == 0 ? 0x1 : 0x6);
  // Put back because the corridor is still to be torn down with this portal in it.
  between01->rooms[1] = side;
}

// The carried object starts in room 0 and its carrier in room 1. One update has to move it from
// one room's list to the other, so the counts go from 1 and 1 to 0 and 2.
TEST_F(LevelObjectPlaceTest, ACarriedObjectTakesItsCarriersRoomAndMask) {
  LEVEL_OBJECT* carrier = make(1);
  LEVEL_OBJECT* carried = make(0);
  carried->flags |= LOBJ_CARRIED;
  carried->sceneObject->wearer = carrier->sceneObject;
  // No camera is set up in this test, so a mask of 5 on the carried object can only be the
  // carrier's.
  carrier->sceneObject->seenByCameras = 0x5;
  levelObjectUpdateVisibility(carried);
  EXPECT_EQ(carried->sceneObject->room, 1);
  EXPECT_EQ(gRoomTable[0]->objectCount, 0);
  EXPECT_EQ(gRoomTable[1]->objectCount, 2);
  EXPECT_EQ(carried->sceneObject->seenByCameras, 0x5);
}

// In these cases the even ordinals 0 and 2 get style 3 and the odd ones 1 and 7 get style 0,
// whatever the class. The class decides only whether the fight data is started afresh: for class 0
// it is, for 1 and 255 it is not.
TEST_F(LevelObjectPlaceTest, TheAIBlockChoosesItsStyleByOrdinalAndCombosForCharacters) {
  struct Case {
    uint8_t ordinal;
    uint8_t objClass;
    int32_t style;
    size_t combos;
  };
  for (Case c : {Case{0, 0, 3, 1}, Case{1, 0, 0, 1}, Case{2, 1, 3, 0}, Case{7, 255, 0, 0}}) {
    LEVEL_OBJECT* o = make(0);
    gAiOrdinalCounter = c.ordinal;  // the ordinal handed out next
    o->objClass = c.objClass;
    // The fight data can be written before the AI block exists: it is kept apart from the block
    // and is found through the object.
    soldierFightData(o)->moveIndex = 5;  // what an earlier character at this address left
    levelObjectCreateAIBlock(o);
    EXPECT_EQ(o->aiOrdinal, c.ordinal);
    // The counter is expected to go back to 0 after 63; the ordinals used here stay well below
    // that.
    EXPECT_EQ(gAiOrdinalCounter, (c.ordinal + 1) & 63);
    ASSERT_NE(o->ai, nullptr);
    EXPECT_FLOAT_EQ(o->ai->arcParameter, 0.04f);
    EXPECT_EQ(o->ai->fightStyle, c.style) << int(c.ordinal);
    // A character's fight starts afresh (a type without a style set takes no style).
    EXPECT_EQ(soldierFightData(o)->moveIndex, c.combos ? 0 : 5) << int(c.objClass);
    EXPECT_EQ(soldierFightData(o)->styleIndex, -1);
    EXPECT_EQ(o->ai->routeFollow.route, nullptr);
    EXPECT_EQ(o->ai->path.count, 0);
    levelObjectDestroy(o);
  }
}

// Replacing the model makes a new scene object, so whatever pointed to the old one has to be
// moved. The test runs once for an ordinary object, where the hero's pointer and the camera must
// not change to it, and once for the hero, where both must.
TEST_F(LevelObjectPlaceTest, ANewModelKeepsPlacementRoomAndOwnerAndFollowsTheHero) {
  for (bool hero : {false, true}) {
    LEVEL_OBJECT* o = make(1, {13, 2, 1});
    SCENE_OBJECT* old = o->sceneObject;
    if (hero) gPlayerLevelObject = o, gPlayerSceneObject = old;
    // The game camera follows the old scene object.
    gameCamCreate(&scene);
    gameCamSetFollowedObject(old);
    pending::clear();
    levelObjectReplaceModel(&scene, o, nullptr);
    SCENE_OBJECT* now = o->sceneObject;
    ASSERT_NE(now, old);
    // The old scene object is only marked as dying, not freed at once, which is why it can still
    // be read here.
    EXPECT_TRUE(old->flags & OBJECT_DYING);
    EXPECT_EQ(now->room, 1);
    EXPECT_EQ(now->levelObject, o);
    // Both copies need the old placement; with only one filled, the object would stand somewhere
    // else as soon as the buffers flip.
    for (int b = 0; b < 2; ++b) {
      EXPECT_FLOAT_EQ(now->placement[b].m[12], 13.0f);
      EXPECT_FLOAT_EQ(now->placement[b].m[13], 2.0f);
    }
    EXPECT_EQ(gPlayerSceneObject == now, hero);
    EXPECT_EQ(gameCamGetFollowedObject() == now, hero) << "the camera moves to the hero's new object";
    gameCamDestroy();
    gPlayerLevelObject = nullptr;
    gPlayerSceneObject = nullptr;
  }
}

TEST_F(LevelObjectPlaceTest, PlacingAtAnotherObjectTurnsTheOffsetByItsMatrix) {
  LEVEL_OBJECT* a = make(0);
  LEVEL_OBJECT* b = make(0);
  // b turned a quarter about y (its x axis along -z) and standing at (3, 0, 1).
  xmathMatrix& m = b->sceneObject->placement[1];
  xmathIdentityMatrix(&m);
  m.m[0] = 0, m.m[2] = -1, m.m[8] = 1, m.m[10] = 0;
  m.m[12] = 3, m.m[13] = 0, m.m[14] = 1;
  struct Case {
    bool offset;
    xmathVector expected;
  };
  // The offset (2, 0.5, 0) goes 2 along b's x axis, which points along -z, so it turns into (0,
  // 0.5, -2). Added to b's place (3, 0, 1) that gives (3, 0.5, -1).
  for (Case c : {Case{false, {3, 0, 1}}, Case{true, {3, 0.5f, -1}}}) {
    const xmathVector off{2, 0.5f, 0};
    pending::clear();
    // The last argument picks the matrix buffer, and b's matrix was filled in for buffer 1 only.
    levelObjectPlaceAt(a->sceneObject, b->sceneObject, c.offset ? &off : nullptr, 1);
    const xmathMatrix& r = a->sceneObject->placement[1];
    EXPECT_NEAR(r.m[12], c.expected.x, 1e-6);
    EXPECT_NEAR(r.m[13], c.expected.y, 1e-6);
    EXPECT_NEAR(r.m[14], c.expected.z, 1e-6);
    // Still the x of 5 that make() gave it.
    EXPECT_FLOAT_EQ(a->sceneObject->placement[0].m[12], 5.0f) << "the other buffer is left";
    EXPECT_FLOAT_EQ(a->topHeight, c.expected.y) << "the base height follows the placement";
  }
}

// The entry's own matrix says (-4, 0, 9) and the object stands at (6, 1, 2), so the answer shows
// which was used: the object while it lives, otherwise the matrix.
TEST_F(LevelObjectPlaceTest, APlacedItemsPositionIsItsObjectsWhileItLives) {
  LEVEL_OBJECT* o = make(0, {6, 1, 2});
  PLACED_ENTRY_VIEW entry;
  xmathTranslationMatrix(&entry.matrix, -4, 0, 9);
  struct Case {
    LEVEL_OBJECT* object;
    bool destroy;
    xmathVector expected;
  };
  for (Case c : {Case{nullptr, false, {-4, 0, 9}}, Case{o, false, {6, 1, 2}}, Case{o, true, {-4, 0, 9}}}) {
    entry.object = c.object;
    // The entry goes on pointing to the object, so the function has to tell from the object's own
    // state that it is gone, not from a null pointer.
    if (c.destroy) levelObjectDestroy(o);
    const xmathVector p = levelObjectGetItemPosition(&entry);
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.z, c.expected.z);
  }
}

TEST_F(LevelObjectPlaceTest, NamesComeFromModelClassOrMissionEntry) {
  MODEL* named = roomModel("crate_a", toollib::RoomModelSpec{});
  const LEVEL_OBJECT_CLASS klass{"guard type", 50};
  const char* entryName = "door 12";
  const void* entry = &entryName;  // a mission entry's name is its first word
  xmathMatrix m;
  xmathTranslationMatrix(&m, 5, 0, 0);
  struct Case {
    MODEL* model;
    uint8_t objClass;
    uint32_t typeFlags;
    const void* missionEntry;
    const char* name;
  };
  // Class 255 takes the model's name, or "?" without a model. Class 0 with type flag 0x20 takes
  // the name of its class record, and class 1 that of its mission entry. Class 2 without an entry
  // gives "?" although its model has a name.
  for (Case c : {Case{named, 255, 0, nullptr, "crate_a"}, Case{nullptr, 255, 0, nullptr, "?"},
                 Case{named, 0, 0x20, nullptr, "guard type"}, Case{named, 1, 0, entry, "door 12"},
                 Case{named, 2, 0, nullptr, "?"}}) {
    LEVEL_OBJECT* o = levelObjectCreate(&scene, c.model, &m, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    o->objClass = c.objClass;
    o->typeFlags |= c.typeFlags;
    // Set in all the cases, so it must be the class and the flags that choose the source, not
    // whether a record is there.
    o->classDef = const_cast<LEVEL_OBJECT_CLASS*>(&klass);
    o->missionEntry = const_cast<void*>(c.missionEntry);
    EXPECT_STREQ(levelObjectGetName(o), c.name);
    levelObjectDestroy(o);
  }
}

TEST_F(LevelObjectPlaceTest, TheDumpListsTheActiveObjectsInNumberedFiles) {
  const std::string dir = ::testing::TempDir();
  MODEL* named = roomModel("lamp", toollib::RoomModelSpec{});
  xmathMatrix m;
  xmathTranslationMatrix(&m, 5, 0, 0);
  levelObjectCreate(&scene, named, &m, 0, 0, 0);
  levelObjectCreate(&scene, nullptr, &m, 0, 0, 0);
  auto read = [&](const std::string& name) {
    // Read as binary so that the \r\n line ends reach the comparison unchanged. A file that does
    // not exist gives an empty string.
    std::ifstream f(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  ASSERT_TRUE(levelObjectDumpActive(dir.c_str()));
  ASSERT_TRUE(levelObjectDumpActive(dir.c_str()));
  // Each call writes the next number.
  std::vector<std::string> texts;
  // The number the dump starts from is not known here, so all names from 00 to 99 are tried. Each
  // is removed afterwards, because a file left over would be counted as a third dump in a later
  // run.
  for (int i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "lobj_dump_%02d.txt", i);
    const std::string text = read(name);
    if (!text.empty()) texts.push_back(text);
    std::remove((dir + "/" + name).c_str());
  }
  ASSERT_EQ(texts.size(), 2u);
  const std::string first = texts[0], second = texts[1];
  // The second object has no model and is listed as "?", as the name test expects.
  EXPECT_EQ(first, "=== 2 Active Level Objects ===\r\n[0] = lamp\r\n[1] = ?\r\n");
  EXPECT_EQ(second, first);
  EXPECT_FALSE(levelObjectDumpActive("/nonexistent-folder/for/the/dump"));
}

// The entry here lies in no loaded mission, so its name reads as "?" (the mission characters'
// own names are checked where the mission tests create them).
TEST_F(LevelObjectPlaceTest, TheRoomCheckLogsAnEntryStandingOutsideItsRoom) {
  const char* entryName = "guard 3";
  struct Case {
    xmathVector at;
    bool entry;
    bool logged;
  };
  // The object is always registered in room 0. At x 5 it stands inside that room; at x 25 it
  // stands in the stretch of room 2, which is logged only if it has a mission entry.
  for (Case c : {Case{{5, 1, 0}, true, false}, Case{{25, 1, 0}, true, true}, Case{{25, 1, 0}, false, false}}) {
    // The log starts again for each case, so a message from the case before cannot be found.
    d3d_log_restart();
    d3d_log_printf("start\n");
    LEVEL_OBJECT* o = make(0, c.at);
    if (c.entry) o->missionEntry = &entryName;
    levelObjectCheckRoom(o);
    std::ifstream f("d3d.log");
    std::stringstream s;
    s << f.rdbuf();
    // The text has to match to the letter, with its two spaces after the question mark.
    EXPECT_EQ(s.str().find("Character: ?  in wrong room\n") != std::string::npos, c.logged) << c.at.x;
    levelObjectDestroy(o);
  }
}

TEST_F(LevelObjectPlaceTest, TeleportingTheHeroResetsTheCameraUnlessADirectorCameraHasTheView) {
  struct Case {
    bool hero;
    uint8_t director;
    size_t follows;
  };
  // The camera moves to the object only if it is the hero and no director camera is active. The
  // fight target is dropped in both hero cases and kept for the object that is not the hero.
  for (Case c : {Case{true, 0, 1}, Case{true, 1, 0}, Case{false, 0, 0}}) {
    LEVEL_OBJECT* o = make(0);
    o->flags |= 0x2000000;
    // The timer and the flag above are set only so that the teleport can be seen to clear them.
    o->probeTimer = 3;
    if (c.hero) gPlayerLevelObject = o;
    gDirectorCamActive = c.director;
    // The hero's fight target is dropped by the teleport.
    AI_DATA block;
    LEVEL_OBJECT foe;
    foe.objClass = 0;
    AI_DATA* const saved = o->ai;
    // Lends the object a block from the stack if it has none, since the target is stored there.
    if (!o->ai) o->ai = &block;
    o->ai->target = &foe;
    gameCamCreate(&scene);
    // The camera starts with nothing to follow, so following the object afterwards must be the
    // teleport's doing.
    gameCamSetFollowedObject(nullptr);
    pending::clear();
    const xmathVector to{15, 2, 1};
    levelObjectTeleport(o, 1, &to);
    EXPECT_EQ(gameCamGetFollowedObject() == o->sceneObject, c.follows == 1) << "snapped behind the hero";
    gameCamDestroy();
    EXPECT_EQ(o->ai->target == nullptr, c.hero);
    o->ai->target = nullptr;
    // Has to come before the destroy, which frees the AI block and must not be given one from the
    // stack.
    o->ai = saved;
    EXPECT_EQ(o->sceneObject->room, 1);
    EXPECT_FLOAT_EQ(o->sceneObject->placement[0].m[12], 15.0f);
    EXPECT_FLOAT_EQ(o->topHeight, 2.0f);
    EXPECT_EQ(o->probeTimer, 0.0f);
    EXPECT_FALSE(o->flags & 0x2000000);
    gPlayerLevelObject = nullptr;
    gDirectorCamActive = 0;
    levelObjectDestroy(o);
  }
}

// Goes through the whole ride in order: the hero takes control of the gun, follows it for a step,
// is released into another room, and then no longer follows it.
TEST_F(LevelObjectPlaceTest, TheHerosMountTakesFollowsAndReleasesHim) {
  LEVEL_OBJECT* hero = make(0, {5, 0, 0});
  LEVEL_OBJECT* gun = make(1, {14, 1, 2});
  gPlayerLevelObject = hero;
  gPlayerSceneObject = hero->sceneObject;
  CAMERA* c = seeing();
  // An unusual height marks this matrix, so that the saved mount camera matrix can be recognised
  // as a copy of it.
  c->object->placement[gPrevMatrixBuffer].m[13] = 7.5f;
  const xmathVector offset{0, 1, 0};
  // The 9 comes back as the mount's mode, the 2 in the four bits from bit 16 of the world flags,
  // and the 44 in the first two words of the record.
  levelObjectHeroTakeControl(gun->sceneObject, &offset, 9, 2, 1, 1, 44);
  EXPECT_EQ(gMountFlags & 0x3, 0x3u);
  EXPECT_EQ((gWorldFlags >> 16) & 0xF, 2u);
  EXPECT_EQ(gMountCamera, 1);
  EXPECT_FLOAT_EQ(gMountCameraMatrix.m[13], 7.5f);
  EXPECT_EQ(gMount.mode, 9u);
  EXPECT_EQ(gMount.words[0], 44u);
  EXPECT_EQ(gMount.words[1], 44u);
  EXPECT_TRUE(hero->worldFlags & LOBJ_WORLD_OUT);
  EXPECT_EQ(gHarekControlTaken, 1);
  EXPECT_TRUE(hero->sceneObject->flags & OBJECT_POSE_UNSEEN);
  for (int b = 0; b < 2; ++b) EXPECT_FLOAT_EQ(hero->sceneObject->placement[b].m[12], 14.0f);
  // Following: at the mount plus the offset in this frame's copy, in the mount's room.
  gun->sceneObject->placement[gPrevMatrixBuffer].m[12] = 16;
  gun->sceneObject->placement[gMatrixBuffer].m[12] = 16;
  levelObjectPlayerStep();
  EXPECT_FLOAT_EQ(hero->sceneObject->placement[gPrevMatrixBuffer].m[12], 16.0f);
  // The gun stands at height 1 and the offset adds 1.
  EXPECT_FLOAT_EQ(hero->sceneObject->placement[gPrevMatrixBuffer].m[13], 2.0f);
  EXPECT_EQ(hero->sceneObject->room, 1);
  // The one object counted is the gun; the hero has the room number but is not in its list.
  EXPECT_EQ(gRoomTable[1]->objectCount, 1) << "out of the world: not listed in the new room";
  // Released into room 2.
  gPlayerControlFlags = 0x1FF;
  xmathMatrix at;
  xmathTranslationMatrix(&at, 24, 0, -1);
  levelObjectHeroReleaseControl(&at, 2);
  EXPECT_EQ(gMountFlags & 1, 0u);
  // Of the nine bits set before the release only the lowest is left.
  EXPECT_EQ(gPlayerControlFlags, 1u);
  EXPECT_EQ(gMountCamera, 0);
  EXPECT_EQ((gWorldFlags >> 16) & 0xF, 0u);
  EXPECT_EQ(gHarekControlTaken, 0);
  EXPECT_FALSE(hero->worldFlags & LOBJ_WORLD_OUT);
  EXPECT_FALSE(hero->sceneObject->flags & OBJECT_POSE_UNSEEN);
  EXPECT_EQ(hero->sceneObject->room, 2);
  // With the world-out flag cleared the hero is listed again, now in room 2.
  EXPECT_EQ(gRoomTable[2]->objectCount, 1);
  EXPECT_FLOAT_EQ(hero->sceneObject->placement[0].m[12], 24.0f);
  EXPECT_EQ(gPlayerRoom, 2);
  // Not following once released.
  gun->sceneObject->placement[gPrevMatrixBuffer].m[12] = 18;
  // The gun has moved on to x 18, but the lowest mount flag is clear by now, so the hero stays at
  // 24.
  levelObjectPlayerStep();
  EXPECT_FLOAT_EQ(hero->sceneObject->placement[gPrevMatrixBuffer].m[12], 24.0f);
  gPlayerLevelObject = nullptr;
  gPlayerSceneObject = nullptr;
}
