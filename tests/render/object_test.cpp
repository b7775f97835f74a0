// Scene objects: the blocks after the record, creation flags, list order, the handler events,
// two-stage destruction across reaps, both placement copies, the second model, unloading, the
// model fade and texture modifiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/light.h"
#include "render/shadow.h"
#include "scene_fixture.h"
#include "support/calls.h"
#include "support/fatal.h"

namespace {

using namespace scene_test;

// Holds the event numbers in the order they arrive. The tests share it, so SetUp empties it before
// each one.
std::vector<uint32_t> gEvents;
int32_t gRefuse = -1;  // the event the recording handler refuses
// Returns 0 to refuse an event and 1 to accept it. The events these tests see are 0 at creation, 1
// for a frame and 2 at destruction, so -1 in gRefuse refuses none of them.
int32_t recordingHandler(SCENE_OBJECT*, uint32_t event, uintptr_t) {
  gEvents.push_back(event);
  return int32_t(event) == gRefuse ? 0 : 1;
}

class ObjectTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    gEvents.clear();
    gRefuse = -1;
  }
};

// Works the block size out by hand for 30 bones. Flags 0x5 give 3840 + 3840 + 32 + 1440 + 16 + 120
// = 9288 bytes, no flags give 5400, and 0x20000 adds just the 32 bytes of the bounds for 5432. Bit
// 0 brings both the skin matrices and the bounds, bit 2 the ground block.
TEST_F(ObjectTest, BlocksFollowTheModelFlags) {
  struct Case {
    uint32_t flags;
    uint32_t bytes;
  } cases[] = {
      {0x5, 128 * 30 + 128 * 30 + 32 + 48 * 30 + 16 + 4 * 30},
      {0, 128 * 30 + 48 * 30 + 4 * 30},
      {0x20000, 128 * 30 + 32 + 48 * 30 + 4 * 30},
  };
  for (const Case& c : cases) {
    OwnedModel& m = model(chain("thirty", 30, 1, c.flags));
    EXPECT_EQ(objectBlockBytes(&m.model), c.bytes) << c.flags;
    SCENE_OBJECT* o = object(&m.model);
    ASSERT_NE(o, nullptr);
    // The blocks lie in their order after the record, each as long as its bones need.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(o->boneMatrices[0]);
    // Two copies of the bone matrices lie back to back at 64 bytes a bone, which is where the 128
    // * 30 in the table comes from.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(o->boneMatrices[1]), at + 64 * 30);
    EXPECT_EQ(o->skinMatrices[0] != nullptr, (c.flags & 1) != 0);
    EXPECT_EQ(o->bounds != nullptr, (c.flags & 0x20001) != 0);
    EXPECT_EQ(o->ground != nullptr, (c.flags & 4) != 0);
    // The bone words are the last block, at 4 bytes a bone, so their end must be the end of the
    // whole area. A block of the wrong length anywhere before them would shift this address.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(o->boneWords) + 4 * 30, at + c.bytes);
    EXPECT_EQ(m.model.userCount, 1);
  }
  // Without a model there are no bones to size the blocks by, so the matrix pointer stays null.
  // With the three objects from the loop this makes the count of 4.
  SCENE_OBJECT* bare = object(nullptr);
  EXPECT_EQ(bare->flags, OBJECT_LIVE);
  EXPECT_EQ(bare->boneMatrices[0], nullptr);
  EXPECT_EQ(scene.objectCount, 4);
}

TEST_F(ObjectTest, BlocksThatDoNotFillTheirRoomAreRefused) {
  OwnedModel& m = model(chain("short", 4, 1, 0x5));
  SCENE_OBJECT o;
  o.model = &m.model;
  // Four bones with flags 0x5 need 512 + 512 + 32 + 192 + 16 + 16 = 1280 bytes. Passing 1276 must
  // fail, and with the full size the bone words start at 1280 - 16 = 1264.
  std::vector<uint8_t> room(objectBlockBytes(&m.model));
  EXPECT_FATAL(objectLayoutBlocks(&o, room.data(), room.size() - 4), "Bad object initialisation");
  EXPECT_EQ(o.boneMatrices[0], nullptr);  // nothing laid out or written
  objectLayoutBlocks(&o, room.data(), room.size());
  EXPECT_EQ(reinterpret_cast<uint8_t*>(o.boneMatrices[0]), room.data());
  EXPECT_EQ(reinterpret_cast<uint8_t*>(o.boneWords), room.data() + room.size() - 16);
}

TEST_F(ObjectTest, CreationFlagsComeFromTheModel) {
  OwnedModel& plain = model(chain("plain", 2));
  EXPECT_EQ(object(&plain.model)->flags, 0x1042301u);
  OwnedModel& marked = model(chain("marked", 2, 1, 0x40));
  // The mark, the shadow model and the 0x40 model flag are set together, so the check below shows
  // that the three extra object flags come on top of the plain model's value.
  marked.model.usageMark = 2;
  LOD shadow;
  marked.model.shadow = &shadow;
  EXPECT_EQ(object(&marked.model)->flags, 0x1042301u | OBJECT_SHADOW | OBJECT_RECEIVES_SHADOWS | OBJECT_UNLIT);
  // The shadow model is a local variable while the model outlives the test body, so the pointer is
  // taken back before it can dangle.
  marked.model.shadow = nullptr;
  EXPECT_FATAL(objectCreate(nullptr, &plain.model, nullptr), "NULL scene in objectCreate!");
}

// The second argument of model() is the draw order, here 3, 5 and 1. The first list therefore
// reads 1, 3, 3, 5 and then the bare object, although the objects were created in another order.
TEST_F(ObjectTest, NewObjectsKeepTheListInDrawOrderAndModelsTogether) {
  OwnedModel& ma = model(chain("a", 1), 3);
  OwnedModel& mb = model(chain("b", 1), 5);
  OwnedModel& mc = model(chain("c", 1), 1);
  auto order = [&] {
    std::vector<SCENE_OBJECT*> v;
    for (SCENE_OBJECT* o = scene.objects; o; o = o->next) v.push_back(o);
    return v;
  };
  SCENE_OBJECT* a1 = object(&ma.model);
  SCENE_OBJECT* a2 = object(&ma.model);  // the newest of a model first
  SCENE_OBJECT* b = object(&mb.model);   // after the run of lower draw orders
  SCENE_OBJECT* c = object(&mc.model);   // a lower draw order goes to the head
  SCENE_OBJECT* t = object(nullptr);     // bare objects after every model
  EXPECT_EQ(order(), (std::vector<SCENE_OBJECT*>{c, a2, a1, b, t}));
  // objectDestroy returns the next object, which lets the loop walk the list while destroying it.
  // The objects stay linked until they are reaped: the first reap marks them dead and the second
  // unlinks them.
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
  reap();
  reap();
  ASSERT_EQ(scene.objects, nullptr);
  // A list T1, A, B, T2: a new bare object goes between B and T2.
  SCENE_OBJECT* t1 = object(nullptr);
  SCENE_OBJECT* oa = object(&ma.model);
  SCENE_OBJECT* ob = object(&mb.model);
  SCENE_OBJECT* t2 = object(nullptr);
  ASSERT_EQ(order(), (std::vector<SCENE_OBJECT*>{t1, oa, ob, t2}));
  // The place is found from the last object with a model, not from the end of the list, so t3
  // lands right behind ob and ahead of the older t2.
  SCENE_OBJECT* t3 = object(nullptr);
  EXPECT_EQ(order(), (std::vector<SCENE_OBJECT*>{t1, oa, ob, t3, t2}));
}

// The object is already linked when the handler refuses event 0, so it can't simply be dropped.
// The caller gets null, the handler still gets event 2 to undo its work, and the object leaves
// through the ordinary two reaps.
TEST_F(ObjectTest, ARefusedCreationSendsTheDestroyEventAndIsFreedTwoReapsLater) {
  gRefuse = 0;
  OwnedModel& m = model(chain("refused", 2));
  EXPECT_EQ(objectCreate(&scene, &m.model, recordingHandler), nullptr);
  EXPECT_EQ(gEvents, (std::vector<uint32_t>{0, 2}));
  ASSERT_NE(scene.objects, nullptr);
  // This pointer may be read after the first reap, which leaves the object in the list. After the
  // second one it must not be touched, so the last checks look at the scene and the model instead.
  SCENE_OBJECT* dying = scene.objects;
  EXPECT_EQ(dying->flags & (OBJECT_DYING | OBJECT_DEAD), OBJECT_DYING);
  EXPECT_EQ(dying->handler, nullptr);
  reap();
  EXPECT_TRUE(dying->flags & OBJECT_DEAD);
  EXPECT_EQ(scene.objectCount, 1);
  reap();
  EXPECT_EQ(scene.objects, nullptr);
  EXPECT_EQ(scene.objectCount, 0);
  // The model's use is given back even though the creation failed; a count left at 1 would keep
  // the model looking used.
  EXPECT_EQ(m.model.userCount, 0);
}

TEST_F(ObjectTest, HandlerEventsAndDestroyingTwice) {
  OwnedModel& m = model(chain("handled", 2));
  SCENE_OBJECT* o = object(&m.model, recordingHandler);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(scene.flags & SCENE_OBJECTS_CHANGED);
  // Both copies are marked clean first, so the marks found after the frame update must come from
  // that update.
  o->poseDirty[0] = o->poseDirty[1] = 0;
  objectFrameUpdate(o, 1.0f / 60);
  EXPECT_EQ(o->poseDirty[0], 1);
  EXPECT_EQ(o->poseDirty[1], 1);
  EXPECT_EQ(objectDestroy(o), o->next);
  // A second destroy on a dying object must be harmless: event 2 appears once in the record, not
  // twice.
  objectDestroy(o);
  EXPECT_EQ(gEvents, (std::vector<uint32_t>{0, 1, 2}));
  // A dying object gets no frame event; a frame event refused destroys the object.
  objectFrameUpdate(o, 1.0f / 60);
  EXPECT_EQ(gEvents.size(), 3u);
  // From here event 1 is refused, so p gets its creation event, then the frame event, and then
  // event 2 as the refusal turns into a destruction.
  gRefuse = 1;
  SCENE_OBJECT* p = object(nullptr, recordingHandler);
  objectFrameUpdate(p, 1.0f / 60);
  EXPECT_TRUE(p->flags & OBJECT_DYING);
  EXPECT_EQ(gEvents.back(), 2u);
}

TEST_F(ObjectTest, PositionsReadTheCopyTheMovedFlagsName) {
  SCENE_OBJECT* o = object(nullptr);
  const xmathVector p{1, 2, 3};
  objectSetPosition(o, &p);
  EXPECT_EQ(o->flags & 0x1050000u, 0x1050000u);
  // Setting a position writes both placement copies, so a reader of either one finds the new place
  // at once.
  for (const xmathMatrix& m : o->placement) EXPECT_EQ(translation(m).z, 3);
  // Tell the copies apart.
  o->placement[gPrevMatrixBuffer].m[12] = 10;
  // The moved flags age with each reap and decide which copy is read. With alternative 0 the
  // building copy is read until the first reap; with previous 0 and alternative 1 it lasts one
  // reap longer; with both 1 it is read throughout.
  struct Row {
    int32_t previous, alternative;
    float afterSet, afterOneReap, afterTwoReaps;  // x read: 10 building, 1 finished
  } rows[] = {{0, 0, 10, 1, 1}, {0, 1, 10, 10, 1}, {1, 0, 10, 1, 1}, {1, 1, 10, 10, 10}};
  for (int stage = 0; stage < 3; ++stage) {
    for (const Row& r : rows) {
      xmathVector out;
      objectGetPosition(o, &out, r.previous, r.alternative);
      const float want = stage == 0 ? r.afterSet : (stage == 1 ? r.afterOneReap : r.afterTwoReaps);
      EXPECT_EQ(out.x, want) << "stage " << stage << " flags " << r.previous << r.alternative;
    }
    reap();
  }
  EXPECT_EQ(o->flags & (OBJECT_MOVED | OBJECT_MOVED_LAST), 0u);
  // The player's object also moves the player's position.
  gPlayerSceneObject = o;
  const xmathVector q{4, 5, 6};
  objectSetPosition(o, &q);
  EXPECT_EQ(gPlayerPosition.y, 5);
}

TEST_F(ObjectTest, PlacementAndBonePositions) {
  OwnedModel& m = model(chain("placed", 2, 2.0f));
  SCENE_OBJECT* o = object(&m.model);
  // A quarter turn about Y carries the Z axis onto X, so the third row of the matrix starts with
  // 1. The translation is in elements 12 to 14.
  const xmathVector at{1, 0, 0}, turn{0, XMATH_PI / 2, 0};
  objectSetPlacement(o, &at, &turn);
  for (const xmathMatrix& pm : o->placement) {
    EXPECT_NEAR(pm.m[8], 1, 1e-6);  // Z turned onto X
    EXPECT_EQ(pm.m[12], 1);
  }
  // Pose the finished copy and read bone 1 (id 2) two units up.
  flip();
  // The pass fills one of the two copies, so the copies are flipped again before the position is
  // read. Bone 1 sits 2 up from the root at x = 1, and the turn about Y leaves it there, giving
  // (1, 2).
  objectCalculateBoneMatrices(o);
  flip();
  xmathVector b;
  objectGetBonePosition(o, &b, 2, 0, 0);
  EXPECT_NEAR(b.x, 1, 1e-5);
  EXPECT_NEAR(b.y, 2, 1e-5);
  // Bones are looked up by id, not by index, and an id the model lacks is fatal rather than
  // answered with a default.
  EXPECT_FATAL(objectGetBonePosition(o, &b, 0x40, 0, 0), "No bone of id");
  // A null position means the origin and a null turn means no rotation, so the old placement is
  // replaced and not kept.
  objectSetPlacement(o, nullptr, nullptr);
  EXPECT_EQ(o->placement[0].m[12], 0);
  EXPECT_EQ(o->placement[1].m[0], 1);
}

TEST_F(ObjectTest, SecondModelUnloadingAndTextureModifiers) {
  OwnedModel& m = model(chain("main", 3));
  OwnedModel& same = model(chain("same", 3));
  OwnedModel& other = model(chain("other", 2));
  SCENE_OBJECT* bare = object(nullptr);
  EXPECT_FATAL(objectSetModel2(bare, &same.model), "Can't have model2 on an object without a primary model!");
  SCENE_OBJECT* o = object(&m.model);
  // Both models are driven by the same pose, so their bone counts must agree: 3 against 2 is
  // fatal, while 3 against 3 is accepted below.
  EXPECT_FATAL(objectSetModel2(o, &other.model), "Different number of bones on model2, to model! main -> other");
  objectSetModel2(o, &same.model);
  EXPECT_EQ(o->secondModel, &same.model);
  EXPECT_EQ(same.model.userCount, 1);
  EXPECT_FATAL(objectReloadModel(o, 0), "Object does not have unloaded model!");
  o->flags |= OBJECT_ENVIRONMENT;
  // A room object takes its room's lights and shadow projectors with its model.
  lightInit();
  shadowInit();
  o->room = 7;
  LIGHT* light = lightCreate(&scene, LIGHT_POINT, nullptr);
  lightSetRoom(light, 7);
  shadowCreate(&scene, 8, 0, 7);
  objectUnloadModel(o);
  EXPECT_TRUE(o->flags & OBJECT_MODEL_UNLOADED);
  EXPECT_EQ(m.model.userCount, 0);
  // The light is merely marked as dying and its memory remains, which is why the test frees it
  // itself. The room's shadow list, in contrast, is empty at once.
  EXPECT_TRUE(light->flags & LIGHT_DYING);
  EXPECT_EQ(gRoomShadowLists[7], nullptr);
  lightFree(light);
  objectReloadModel(o, 0);
  EXPECT_FALSE(o->flags & OBJECT_MODEL_UNLOADED);
  EXPECT_EQ(m.model.userCount, 1);
  objectCreateTextureMods(o, 3);
  EXPECT_EQ(o->textureModifierCount, 3);
  ASSERT_NE(o->textureModifiers, nullptr);
  // Byte 4 + 48 * 2 = 100 is the start of the third and last modifier, so this shows that the
  // clearing reaches the end of the array.
  EXPECT_EQ(static_cast<uint8_t*>(o->textureModifiers)[4 + 48 * 2], 0);
  EXPECT_FATAL(objectCreateTextureMods(o, 1), "Object already has texture MODs!");
}

// The level belongs to the model, while the fade is driven by the handler of one object. Updating
// a alone is enough to fade b as well.
TEST_F(ObjectTest, AModelFadeTakesHalfASecondAndIsSharedByItsObjects) {
  OwnedModel& m = model(chain("faded", 1));
  SCENE_OBJECT* a = object(&m.model);
  SCENE_OBJECT* b = object(&m.model);
  objectFadeOut(a);
  EXPECT_EQ(a->handler, objectFadeHandler);
  // A step of 1/16 s is exact in binary, so eight steps make exactly half a second. Each takes 1/8
  // off the level, for example 0.625 after the third, and the eighth also removes the handler.
  for (int frame = 1; frame <= 8; ++frame) {
    objectFrameUpdate(a, 1.0f / 16);
    EXPECT_FLOAT_EQ(modelFadeLevel(&m.model), 1.0f - frame / 8.0f) << frame;
    EXPECT_EQ(a->handler == nullptr, frame == 8) << frame;
  }
  EXPECT_EQ(modelFadeLevel(b->model), 0.0f);
  // Another handler in the way.
  b->handler = recordingHandler;
  // An object has one handler slot and a fade needs it, so a foreign handler there is fatal
  // instead of being replaced.
  EXPECT_FATAL(objectFadeIn(b), "Handler already used");
  b->handler = nullptr;
  // Creating another object of the model shows them all again.
  object(&m.model);
  EXPECT_EQ(modelFadeLevel(&m.model), 1.0f);
  EXPECT_TRUE(m.model.flags & MODEL_FLAG_FADING_IN);
  objectHide(a);
  EXPECT_EQ(modelFadeLevel(&m.model), 0.0f);
  objectFadeIn(a);
  // A quarter of a second is half of the fade, so the level climbs from 0 to 0.5.
  objectFrameUpdate(a, 0.25f);
  EXPECT_EQ(modelFadeLevel(&m.model), 0.5f);
}

// The bone count is checked before the object is linked. Unlike a creation refused by its handler,
// this one leaves no dying object in the list.
TEST_F(ObjectTest, ModelsOfTooManyBonesForThePoseAreRefused) {
  OwnedModel& big = model(chain("big", 129));
  EXPECT_FATAL(objectCreate(&scene, &big.model, nullptr), "more than a pose can hold");
  EXPECT_EQ(scene.objects, nullptr);
}

}  // namespace
