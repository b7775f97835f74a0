// Shadow projectors: defaults and setters, the buffer owner projectors at one position share,
// the choice per camera (the search light, the nearest of the player's room, the scene's own
// list), the 0.2 s blend-over and its exceptions, destruction handing cameras the successor, the
// "Shadows" switch and the projector's view.
#include <gtest/gtest.h>

#include <cmath>

#include "core/inspector.h"
#include "core/platform/vyx/settings.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/shadow.h"
#include "scene_fixture.h"

namespace {

using namespace scene_test;

SCENE* gHookGameScene = nullptr;
SCENE* hookGameScene() { return gHookGameScene; }

class ShadowTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    shadowInit();
    gShadowsSwitch = 1;
    gShadowDetail = 2;
    gFrameTime = 1.0f / 60;
    gHookGameScene = &scene;
    lightSetGameHooks(LIGHT_GAME_HOOKS{hookGameScene, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    gRoomTable = nullptr;
    gRoomCount = 0;
    player = object(&model(chain("player", 1)).model);
    gPlayerSceneObject = player;
    camera.scene = &scene;
    camera.flags = 0;
    camera.shadowFade = 0;
    scene.next = nullptr;
    gSceneList = &scene;
    scene.cameras = &camera;
  }
  void TearDown() override {
    scene.cameras = nullptr;
    gSceneList = nullptr;
    shadowDestroyAllRoomShadows();
    for (SHADOW* s = scene.shadows; s;) s = shadowDestroy(s);
    lightSetGameHooks(LIGHT_GAME_HOOKS{});
    SceneTest::TearDown();
  }
  SHADOW* projector(int32_t room, float x, float y, float z) {
    SHADOW* s = shadowCreate(&scene, 8, 0, room);
    shadowSetPosition(s, x, y, z);
    return s;
  }
  void place(float x, float z, int16_t room) {
    const xmathVector p{x, 0, z};
    objectSetPosition(player, &p);
    player->room = room;
  }
  // Runs the pass for n frames.
  void frames(int n) {
    for (int i = 0; i < n; ++i) shadowCastingPass(&scene, &camera);
  }

  SCENE_OBJECT* player = nullptr;
  CAMERA camera;
};

TEST_F(ShadowTest, ProjectorsStartWithTheirDefaultsAndSettersMarkThemChanged) {
  SHADOW* s = shadowCreate(&scene, 8, 0, 3);
  EXPECT_EQ(gRoomShadowLists[3], s);
  EXPECT_EQ(s->flags, 0x44);
  EXPECT_EQ(s->bufferSize, 512);
  EXPECT_EQ(s->fieldOfView, 90.0f);
  EXPECT_EQ(s->cotangent, 1.0f);
  EXPECT_EQ(s->direction.y, -1.0f);
  EXPECT_EQ(s->shareOwner, s);
  s->flags = SHADOW_ENABLED;
  shadowSetFieldOfView(s, 60);
  EXPECT_NEAR(s->cotangent, 1.0f / std::tan(3.14159265f / 6), 1e-5f);
  EXPECT_TRUE(s->flags & SHADOW_CHANGED);
  shadowSetDirection(s, 0, 0, -3);
  EXPECT_EQ(s->direction.z, -1.0f);
  shadowSetFollowPlayer(s);
  EXPECT_EQ(s->cotangent, 0.3f);
  shadowSetFieldOfView(s, 30);  // ignored in a player mode
  EXPECT_EQ(s->fieldOfView, 60.0f);
  // A room past the lists falls back to the scene's own list.
  SHADOW* t = shadowCreate(&scene, 8, 0, 400);
  EXPECT_EQ(scene.shadows, t);
}

TEST_F(ShadowTest, TheNearestProjectorOfThePlayersRoomIsChosen) {
  SHADOW* a = projector(2, 0, 5, 0);
  SHADOW* b = projector(2, 10, 5, 0);
  projector(3, 1, 5, 0);
  place(8, 0, 2);
  EXPECT_EQ(shadowChooseForCamera(&camera), b);
  place(1, 0, 2);
  EXPECT_EQ(shadowChooseForCamera(&camera), a);
  place(1, 0, -1);  // a player in no room: none
  EXPECT_EQ(shadowChooseForCamera(&camera), nullptr);
  gPlayerSceneObject = nullptr;
  EXPECT_EQ(shadowChooseForCamera(&camera), nullptr);
  // The search light of the camera's scene wins while the current camera stands in no room.
  gPlayerSceneObject = player;
  place(1, 0, 2);
  SHADOW* search = projector(-1, 0, 50, 0);
  gSpotlight = search;
  EXPECT_EQ(shadowChooseForCamera(&camera), search);
  shadowDestroy(search);
  EXPECT_EQ(gSpotlight, nullptr);
  // Another scene chooses from its own list by the camera's position.
  gHookGameScene = nullptr;
  EXPECT_EQ(shadowChooseForCamera(&camera), nullptr);
  SHADOW* own = projector(-1, 0, 3, 0);
  EXPECT_EQ(shadowChooseForCamera(&camera), own);
}

TEST_F(ShadowTest, ChangingRoomsFadesTheOldProjectorOutThenTheNewOneIn) {
  SHADOW* a = projector(2, 0, 5, 0);
  SHADOW* b = projector(3, 20, 5, 0);
  place(0, 0, 2);
  camera.shadow = a;
  camera.shadowFade = 1.0f;
  frames(1);
  EXPECT_EQ(camera.shadowFade, 1.0f);
  EXPECT_TRUE(a->flags & SHADOW_CAST);
  EXPECT_TRUE(a->flags & SHADOW_BUFFER_ALLOCATED);
  place(20, 0, 3);
  frames(11);  // 11/60 s: A still effective, its blend nearly gone
  EXPECT_EQ(camera.shadow, a);
  EXPECT_NEAR(camera.shadowFade, 1.0f - 11.0f / 12.0f, 1e-4f);
  frames(2);  // past 0.2 s: B takes over at blend 0
  EXPECT_EQ(camera.shadow, b);
  EXPECT_EQ(camera.shadowFade, 0.0f);
  frames(6);
  EXPECT_NEAR(camera.shadowFade, 0.5f, 1e-4f);
  frames(12);
  EXPECT_EQ(camera.shadowFade, 1.0f);
}

TEST_F(ShadowTest, ProjectorsAtOnePositionShareAnOwnerAndDoNotFade) {
  gRoomCount = 8;
  SHADOW* a = projector(2, 4, 5, 4);
  SHADOW* b = projector(3, 4, 5, 4);
  EXPECT_EQ(a->shareOwner, b);
  EXPECT_EQ(b->shareOwner, b);
  place(4, 4, 2);
  camera.shadow = a;
  camera.shadowFade = 1.0f;
  place(4, 4, 3);
  frames(3);
  EXPECT_EQ(camera.shadow, a);  // same owner: no hand-over, no fade
  EXPECT_EQ(camera.shadowFade, 1.0f);
  // Destroying the owner gives the other its own buffer again.
  shadowDestroy(b);
  EXPECT_EQ(a->shareOwner, a);
}

TEST_F(ShadowTest, FlaggedCamerasSwitchAtOnceAndTheSwitchTurnsShadowsOff) {
  SHADOW* a = projector(2, 0, 5, 0);
  SHADOW* b = projector(3, 20, 5, 0);
  place(0, 0, 2);
  camera.shadow = a;
  camera.shadowFade = 0.3f;
  camera.flags = 0x20000;
  place(20, 0, 3);
  frames(1);
  EXPECT_EQ(camera.shadow, b);
  EXPECT_EQ(camera.shadowFade, 1.0f);
  // Flag 0x80: no candidate, so the projector fades away.
  camera.flags = CAMERA_NO_SHADOW;
  frames(13);
  EXPECT_EQ(camera.shadow, nullptr);
  camera.flags = 0;
  frames(1);
  EXPECT_EQ(camera.shadow, b);
  gShadowsSwitch = 0;
  frames(1);
  EXPECT_EQ(camera.shadow, nullptr);
  // Below shadow detail 2 the pass does nothing.
  gShadowsSwitch = 1;
  gShadowDetail = 1;
  frames(30);
  EXPECT_EQ(camera.shadow, nullptr);
}

TEST_F(ShadowTest, DestroyingTheEffectiveProjectorHandsTheCameraItsSuccessor) {
  SHADOW* later = projector(2, 0, 5, 0);
  SHADOW* first = projector(2, 9, 5, 0);  // the head of the list
  camera.shadow = first;
  EXPECT_EQ(shadowDestroy(first), later);
  EXPECT_EQ(camera.shadow, later);
  shadowDestroyRoomShadows(2);
  EXPECT_EQ(camera.shadow, nullptr);
  EXPECT_EQ(gRoomShadowLists[2], nullptr);
}

TEST_F(ShadowTest, AFollowPlayerViewLooksAlongItsDirectionFromBehindThePlayer) {
  SHADOW* s = projector(2, 0, 30, 0);
  shadowSetDirection(s, 0, -1, 0);
  shadowSetFollowPlayer(s);
  place(3, 7, 2);
  shadowSetupView(s, &camera);
  // The player's position lies 20 units along the view's axis, on it.
  xmathVector eye{};
  const xmathVector p{3, 0, 7};
  xmathTransformPoint(&camera.shadowView, &p, &eye);
  EXPECT_NEAR(eye.x, 0, 1e-4f);
  EXPECT_NEAR(eye.y, 0, 1e-4f);
  EXPECT_NEAR(eye.z, 20, 1e-4f);
}

}  // namespace
