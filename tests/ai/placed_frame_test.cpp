// Placed objects and characters through the game's own frame: a camera prop of the corridor
// mission, seen by the view, queues its cone with its model class's two values; a crate falling
// from high onto the guard crushes him; the generic AI's eight watched placed objects.
#include <gtest/gtest.h>

#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "collision/objcoll.h"
#include "collision/room.h"
#include "level/levelobj.h"
#include "level/placeneeds.h"
#include "support/crate_model.h"
#include "game/game_frame.h"

namespace {
using game_frame_test::GameFrame;

TEST_F(GameFrame, APlacedCamerasConeIsQueuedWithItsClassValues) {
  toollib::MissionWriter m = twoRooms();
  toollib::MissionWriter::ModelClass camera;
  camera.model = "seccam.mdl";
  camera.coneCosine = 0.8f;
  camera.coneRange = 7.5f;
  m.modelClasses.push_back(camera);
  toollib::MissionWriter::ModelClass plain;
  plain.model = "crate.mdl";
  m.modelClasses.push_back(plain);
  makeCharacters(m);
  scene_test::OwnedModel model(scene_test::chain("seccam.mdl", 1));
  xmathMatrix at;
  xmathIdentityMatrix(&at);
  at.m[12] = 5, at.m[13] = 2.5f;
  LEVEL_OBJECT* cam = levelObjectCreate(&scene, &model.model, &at, 0, 0, 0);
  LEVEL_OBJECT* crate = levelObjectCreate(&scene, &model.model, &at, 0, 0, 0);
  ASSERT_TRUE(cam && crate);
  cam->objClass = crate->objClass = 1;
  cam->classDef = test_support::missionRecordAddress(MT_MODELCLASS, 0);
  crate->classDef = test_support::missionRecordAddress(MT_MODELCLASS, 1);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(2);
  ASSERT_TRUE(cam->sceneObject->seenByCameras);
  roomDrawViewCones();  // an empty queue
  aiDrawViewCone(cam);
  aiDrawViewCone(crate);
  ASSERT_EQ(roomViewConeCount(), 1) << "a class without a cone queues none";
  float half = 0, length = 0;
  ASSERT_TRUE(roomViewConeAt(0, &half, &length));
  EXPECT_FLOAT_EQ(half, (1.0f - 0.8f) * 0.5f);
  EXPECT_FLOAT_EQ(length, 7.5f);
  roomDrawViewCones();
  levelObjectDestroy(cam);
  levelObjectDestroy(crate);
  frames(3);
}

// A crate coming down from high onto the guard crushes him: a non-hero takes his full health.
TEST_F(GameFrame, ACrateFallingFromHighCrushesTheGuard) {
  makeCharacters();
  test_support::CrateModel crate;
  put(guard, 4, 0, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(2);
  ASSERT_GT(guard->health, 0.0f);
  LEVEL_OBJECT* o = crate.place(&scene, 4, 2.0f, 0, 0);
  ASSERT_NE(o, nullptr);
  o->sceneObject->placement[gPrevMatrixBuffer & 1].m[13] = 1.8f;
  o->floorHeight = 0;
  const xmathVector down{0, -1, 0};
  collisionHitByFallingObject(guard, o, &down);
  EXPECT_LE(guard->health, 0.0f);
  levelObjectDestroy(o);
  frames(3);
}

}  // namespace

// Placed objects are watched in eight slots: the ninth is not listed, listing one twice keeps one
// slot, and a destroyed object's slot goes to the next one listed.
TEST_F(GameFrame, EightPlacedObjectsAreWatchedAndADestroyedOneFreesItsSlot) {
  toollib::MissionWriter m = twoRooms();
  makeCharacters(m);
  scene_test::OwnedModel model(scene_test::chain("crate.mdl", 1));
  xmathMatrix at;
  xmathIdentityMatrix(&at);
  const int32_t before = stateAiWatchedPlacedObjects(nullptr, 0);
  ASSERT_EQ(before, 0) << "a new mission's objects are all made afresh";
  std::vector<LEVEL_OBJECT*> objects;
  for (int i = 0; i < STATEAI_WATCHED_MAX + 1; ++i) {
    at.m[12] = float(i);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, &model.model, &at, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    o->objClass = 1;
    objects.push_back(o);
    stateAiWatchPlacedObject(o);
  }
  stateAiWatchPlacedObject(objects[0]);
  LEVEL_OBJECT* listed[STATEAI_WATCHED_MAX + 1] = {};
  ASSERT_EQ(stateAiWatchedPlacedObjects(listed, STATEAI_WATCHED_MAX + 1), STATEAI_WATCHED_MAX);
  for (int i = 0; i < STATEAI_WATCHED_MAX; ++i) EXPECT_EQ(listed[i], objects[size_t(i)]);
  levelObjectDestroy(objects[3]);
  EXPECT_EQ(stateAiWatchedPlacedObjects(nullptr, 0), STATEAI_WATCHED_MAX - 1);
  stateAiWatchPlacedObject(objects[STATEAI_WATCHED_MAX]);
  ASSERT_EQ(stateAiWatchedPlacedObjects(listed, STATEAI_WATCHED_MAX + 1), STATEAI_WATCHED_MAX);
  EXPECT_EQ(listed[3], objects[STATEAI_WATCHED_MAX]) << "the freed slot";
  for (LEVEL_OBJECT* o : objects)
    if (o != objects[3]) levelObjectDestroy(o);
  EXPECT_EQ(stateAiWatchedPlacedObjects(nullptr, 0), 0);
}
