// What the renderer hands the debug displays: the frames of the axis displays, the lights of a
// camera's scene and of the player's room, and the camera's shadow view.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/debugdisp.h"
#include "core/inspector.h"
#include "render/light.h"
#include "scene_fixture.h"

namespace {

using namespace scene_test;

SCENE* gHookGameScene = nullptr;

class DebugSources : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    lightInit();
    keptLights = lightGameHooks();
    LIGHT_GAME_HOOKS h{};
    h.gameScene = [] { return gHookGameScene; };
    lightSetGameHooks(h);
    gHookGameScene = nullptr;
    toollib::ModelSpec spec = chain("gunman", 3, 1.0f);
    toollib::MountSpec gun;
    gun.name = "GUN";
    gun.bone = 2;
    gun.offset = {0.5f, 0, 0};
    spec.mounts.push_back(gun);
    spec.bones[1].f1 = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};  // a quarter turn about z
    plain = object(&model(spec).model);
    spec.name = "skinned";
    spec.flags = MODEL_FLAG_SKINNED;
    skinned = object(&model(spec).model);
    for (SCENE_OBJECT* o : {plain, skinned})
      for (int i = 0; i < 2; ++i) {
        o->poseDirty[gPrevMatrixBuffer] = 1;
        objectCalculateBoneMatrices(o);
        flip();
      }
    camera.scene = &scene;
    camera.viewBit = 1;
  }
  void TearDown() override {
    for (LIGHT** head : {&scene.lights, &other.lights, &gRoomLightLists[6]})
      while (*head) {
        LIGHT* l = *head;
        lightDestroy(l);
        lightFree(l);
      }
    lightSetGameHooks(keptLights);
    SceneTest::TearDown();
  }
  LIGHT* light(SCENE* s, int32_t room, float x, float y, float z) {
    LIGHT* l = lightCreate(s, LIGHT_POINT | LIGHT_NO_DYNAMIC, nullptr);
    lightSetPosition(l, x, y, z);
    if (room >= 0) lightSetRoom(l, room);
    return l;
  }
  int32_t axes(int32_t kind) { return debugSceneHooks().sceneAxes(&camera, kind, frames, 16); }

  LIGHT_GAME_HOOKS keptLights{};
  SCENE_OBJECT* plain = nullptr;
  SCENE_OBJECT* skinned = nullptr;
  CAMERA camera;
  SCENE other;
  xmathMatrix frames[16];
};

TEST_F(DebugSources, SkeletonFramesAreEveryBoneMatrixOfEveryObject) {
  ASSERT_EQ(axes(0), 6);
  // In the scene's list order: the first object's bones, then the second's.
  const SCENE_OBJECT* first = scene.objects;
  ASSERT_NE(first->next, nullptr);
  for (int b = 0; b < 6; ++b) {
    const xmathMatrix& bone = (b < 3 ? first : first->next)->boneMatrices[gMatrixBuffer & 1][b % 3];
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(frames[b].m[k], bone.m[k]);
  }
  EXPECT_EQ(debugSceneHooks().sceneAxes(&camera, 0, frames, 2), 2);  // never more than room for
}

TEST_F(DebugSources, MountPointFramesSitOnTheirBoneForTheCamerasThatSeeTheObject) {
  skinned->seenByCameras = 0;
  ASSERT_EQ(axes(2), 1);  // only the object this camera sees
  const xmathMatrix& bone = plain->boneMatrices[gMatrixBuffer & 1][2];
  EXPECT_NEAR(frames[0].m[12], bone.m[12] + 0.5f, 1e-5f);
  EXPECT_NEAR(frames[0].m[13], bone.m[13], 1e-5f);
  camera.viewBit = 2;
  EXPECT_EQ(axes(2), 0);
}

TEST_F(DebugSources, IKAxesTurnTheSecondFrameOfSkinnedBonesAndFollowACustomAnimation) {
  ASSERT_EQ(axes(1), 3);  // the skinned object's bones only
  const xmathMatrix& bone1 = skinned->boneMatrices[gMatrixBuffer & 1][1];
  // Bone 1's frame is a quarter turn about z: its x axis lies along y.
  EXPECT_NEAR(frames[1].m[0], 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(frames[1].m[1]), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(frames[1].m[13], bone1.m[13]);
  // A custom animation that gives bone 1 alone a rotation.
  CUSTOM_BONE_STATE states[3];
  states[1].flags = 0x1;
  ANIM_CUSTOM custom;
  custom.bones = states;
  custom.boneCount = 3;
  ANIM_INSTANCE instance;
  instance.kind = 1;
  instance.custom = &custom;
  skinned->animations = &instance;
  ASSERT_EQ(axes(1), 1);
  EXPECT_FLOAT_EQ(frames[0].m[13], bone1.m[13]);
  skinned->animations = nullptr;
}

TEST_F(DebugSources, CameraLightsAreThePlayersRoomForTheGameSceneAndTheSceneListElsewhere) {
  light(&scene, 6, 1, 2, 3);
  light(&scene, -1, 7, 8, 9);
  DEBUG_LIGHT out[8];
  const DEBUG_SCENE_HOOKS& h = debugSceneHooks();
  ASSERT_EQ(h.cameraLights(&camera, out, 8), 1);  // not the game scene: its own list
  EXPECT_FLOAT_EQ(out[0].position.x, 7);
  EXPECT_EQ(out[0].flags, DEBUG_LIGHT_NO_DYNAMIC);
  gHookGameScene = &scene;
  EXPECT_EQ(h.cameraLights(&camera, out, 8), 0);  // no player
  gPlayerSceneObject = plain;
  plain->room = 6;
  ASSERT_EQ(h.cameraLights(&camera, out, 8), 1);
  EXPECT_FLOAT_EQ(out[0].position.y, 2);
  int32_t count = -1;
  xmathVector player{};
  ASSERT_TRUE(h.playerRoomLights(out, 8, &count, &player));
  EXPECT_EQ(count, 1);
  xmathVector at;
  objectGetPosition(plain, &at, 0, 0);
  EXPECT_FLOAT_EQ(player.y, at.y);
  plain->room = 400;  // outside the lists
  EXPECT_EQ(h.cameraLights(&camera, out, 8), 0);
  gPlayerSceneObject = nullptr;
  EXPECT_FALSE(h.playerRoomLights(out, 8, &count, &player));
}

TEST_F(DebugSources, TheShadowViewIsTheEffectiveProjectorsOnly) {
  xmathMatrix view{};
  const DEBUG_SCENE_HOOKS& h = debugSceneHooks();
  EXPECT_FALSE(h.cameraShadowView(&camera, &view));
  SHADOW* projector = reinterpret_cast<SHADOW*>(&other);  // only its presence is read
  camera.shadow = projector;
  camera.shadowView.m[12] = 4;
  ASSERT_TRUE(h.cameraShadowView(&camera, &view));
  EXPECT_FLOAT_EQ(view.m[12], 4);
  camera.shadow = nullptr;
}

TEST_F(DebugSources, TheLastCameraPathIsTheTrackTheChooserTested) {
  const DEBUG_SCENE_HOOKS& h = debugSceneHooks();
  xmathVector points[4];
  int32_t count = 0;
  xmathMatrix origin{};
  bool clear = false;
  CAMERA_TRACK* kept = gCameraZoneCurrent;
  gCameraZoneCurrent = nullptr;
  EXPECT_FALSE(h.lastCameraPath(points, 4, &count, &origin, &clear));
  const CAMERA_CHECK_POINT checks[3] = {{{1, 0, 0}, 0}, {{2, 0, 0}, 0}, {{3, 0, 0}, 0}};
  CAMERA_TRACK track;
  track.checkPoints = checks;
  track.checkPointCount = 3;
  gCameraZoneCurrent = &track;
  xmathIdentityMatrix(&gCameraZoneOrigin.matrix);
  gCameraZoneOrigin.matrix.m[13] = 5;
  ASSERT_TRUE(h.lastCameraPath(points, 2, &count, &origin, &clear));
  EXPECT_EQ(count, 2);  // never more than room for
  EXPECT_FLOAT_EQ(points[1].x, 2);
  EXPECT_FLOAT_EQ(origin.m[13], 5);
  EXPECT_TRUE(clear);  // nothing in the way: no sight-line test blocks it
  gCameraZoneCurrent = kept;
}

// The root path's points are 16 bytes in the animation (x, y, z, time): the display's path runs
// through each point's position, not through a misaligned reading of 12-byte steps.
TEST_F(DebugSources, TheAnimationRootPathIsReadAtItsSixteenByteStride) {
  OwnedModel& m = model(chain("walker", 1));
  toollib::AnimSpec spec = anim(20, 1.0f, ANIM_FLAG_ROOT_PATH);
  spec.rootPath = {{0, 0, 0, 0}, {1, 0, 2, 0.5f}, {2, 0, 4, 1}};
  ANIMATION* a = m.add(spec);
  uint32_t flags = 0;
  const float* points = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(debugSceneHooks().animationRootPath(a, &flags, &points, &count));
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(flags & 0x80);
  EXPECT_FLOAT_EQ(points[8], 2);   // third point x
  EXPECT_FLOAT_EQ(points[10], 4);  // third point z
  // Started on the player, the path is drawn through each point, moved by the placement.
  INSPECTOR_DRAW_HOOKS keptDraw = inspectorDrawHooks();
  static std::vector<std::array<float, 6>> lines;
  lines.clear();
  INSPECTOR_DRAW_HOOKS draw = keptDraw;
  draw.line3d = [](const float* from, const float* to, uint32_t) {
    lines.push_back({from[0], from[1], from[2], to[0], to[1], to[2]});
  };
  inspectorSetDrawHooks(draw);
  SCENE_OBJECT* walker = object(&m.model);
  const xmathVector at{10, 0, 0};
  objectSetPosition(walker, &at);
  gPlayerSceneObject = walker;
  ASSERT_NE(objectStartAnimation(walker, 20, 0), 0u);
  debugDrawLastAnimationPath();
  inspectorSetDrawHooks(keptDraw);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[1][3], 12);  // (2, 0, 4) placed at x 10
  EXPECT_FLOAT_EQ(lines[1][5], 4);
  objectStopAnimation(walker, 20, 0);
  debugRecordAnimPath(nullptr, nullptr);  // the record outlives this test's animation
  OwnedModel& bare = model(chain("stander", 1));
  EXPECT_FALSE(debugSceneHooks().animationRootPath(bare.add(anim(21)), &flags, &points, &count));
}

}  // namespace
