// Render cameras: creation and destruction, the projection at its sample points, fades, fog,
// captions, security-camera links, texture pages; shake layers and camera animations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/le.h"
#include "core/pending.h"
#include "camera/gamecam.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "support/calls.h"
#include "support/fatal.h"

namespace {

// A model record of two bones, enough for the attach bone's range check.
struct OwnedBody {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(MODEL_BODY_MIN, 0);
  MODEL model;
  OwnedBody() {
    bytes[MODEL_OFF_BONE_COUNT] = 2;
    model.body = bytes.data();
    model.size = uint32_t(bytes.size());
  }
};

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pending::clear();
    object.scene = &scene;
    gMatrixBuffer = 0;
    gPrevMatrixBuffer = 1;
    gFrameTime = 1.0f / 60;
    gWorldTime = 0;
    gStartPoint = 0;
    gCurrentCamera = nullptr;
    gCameraAnimSnapshot = {};
    gCameraAnimNumber = -1;
    gCameraZoneHold = 0;
  }
  void TearDown() override {
    while (scene.cameras) cameraFree(scene.cameras);
    gCurrentCamera = nullptr;
    gVisibleCameraCount = 0;
    gStartPoint = 0;
    gCameraAnimNumber = -1;
  }
  // The point's screen coordinates and depth after the camera's world-to-screen matrix.
  static xmathVector screenOf(const CAMERA* c, xmathVector p) {
    xmathVector out;
    xmathTransformPoint(&c->frame[gPrevMatrixBuffer].worldToScreen, &p, &out);
    return out;
  }
  SCENE scene;
  SCENE_OBJECT object;
};

TEST_F(CameraTest, CreationChecksItsObjectAndScene) {
  EXPECT_FATAL(cameraCreate(nullptr), "NULL object in cameraCreate!");
  SCENE_OBJECT loose;
  EXPECT_FATAL(cameraCreate(&loose), "NULL scene in cameraCreate!");
}

TEST_F(CameraTest, ANewCameraHasItsDefaultsAndJoinsTheEndOfTheList) {
  CAMERA* a = cameraCreate(&object);
  CAMERA* b = cameraCreate(&object);
  EXPECT_EQ(scene.cameras, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->prev, a);
  EXPECT_EQ(a->flags, CAMERA_ACTIVE | 2u | CAMERA_NEW);
  EXPECT_FLOAT_EQ(cameraGetFieldOfView(a), 90);
  EXPECT_NEAR(a->focalCotangent, 1.0f, 1e-6);
  EXPECT_EQ(a->nearDistance, 0.15f);
  EXPECT_EQ(a->farDistance, 2000.0f);
  EXPECT_EQ(a->depthScale, 262144.0f);
  EXPECT_EQ(a->attachBone, -1);
  EXPECT_EQ(a->viewportX, 2048);
  EXPECT_EQ(a->viewportHeight, 448);
  EXPECT_EQ(a->fogCurrent[FOG_DISTANCE], 70);
  EXPECT_EQ(a->fadeDirection, 1);
  // The screen mapping is the 512 x 448 viewport whose corner is at (1792, 1824).
  for (const CAMERA_FRAME& f : a->frame) {
    EXPECT_EQ(f.screenMapping.m[0], 512);
    EXPECT_EQ(f.screenMapping.m[5], 448);
    EXPECT_EQ(f.screenMapping.m[12], 1792);
    EXPECT_EQ(f.screenMapping.m[13], 1824);
    EXPECT_EQ(f.doubleW.m[15], 2);
  }
  // Both plane sets are built, the second with the near plane; the four shake channels start.
  for (const CAMERA* c : {a, b}) {
    EXPECT_EQ(c->frustum.count, 4u);
    EXPECT_EQ(c->frustumWithNear.count, 5u);
  }
  // Each shake channel has two octaves, scale 1 and a phase drawn from the runtime generator.
  for (const CAMERA* c : {a, b})
    for (const NOISE_CHANNEL* set : {c->shake.shared, c->shake.oneShot})
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(set[k].octaves, 2u);
        EXPECT_EQ(set[k].scale, 1.0f);
        EXPECT_GE(set[k].phase, 0.0f);
        EXPECT_LT(set[k].phase, 16384.0f);
        EXPECT_EQ(set[k].phase, std::floor(set[k].phase));
      }
  cameraMoveToFront(b);
  EXPECT_EQ(scene.cameras, b);
  EXPECT_EQ(b->next, a);
  cameraMoveToBack(b);
  EXPECT_EQ(scene.cameras, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, nullptr);
}

TEST_F(CameraTest, TheFieldOfViewRebuildsThePlanesOnlyWhenItChanges) {
  CAMERA* c = cameraCreate(&object);
  // A set's first plane leans with the field of view; a poisoned set shows whether it was rebuilt.
  cameraSetFieldOfView(c, 90);
  const float wide = c->frustum.planes[0][0];
  c->frustum.planes[0][0] = 7.0f;
  cameraSetFieldOfView(c, 90);
  EXPECT_EQ(c->frustum.planes[0][0], 7.0f) << "the same field of view builds nothing";
  cameraSetFieldOfView(c, 60);
  EXPECT_NE(c->frustum.planes[0][0], 7.0f);
  EXPECT_NE(c->frustum.planes[0][0], wide);
  EXPECT_EQ(c->frustumWithNear.count, 5u);
  EXPECT_NEAR(c->focalCotangent, 1.7320508f, 1e-5);
  cameraSetFieldOfViewCotangent(c, 1.0f);
  EXPECT_NEAR(cameraGetFieldOfView(c), 90.0f, 1e-4);
  EXPECT_FLOAT_EQ(c->frustum.planes[0][0], wide);
}

TEST_F(CameraTest, TheProjectionMapsItsSamplePoints) {
  CAMERA* c = cameraCreate(&object);
  cameraUpdate(c, 0);
  // Field of view 90 and zoom 1: x by 409.6 per unit of x / z, y by 409.6 * 7/6.
  EXPECT_NEAR(screenOf(c, {1, 0, 1}).x, 2048 + 409.6f, 1e-2);
  EXPECT_NEAR(screenOf(c, {0, 1, 1}).y, 2048 + 477.87f, 1e-2);
  EXPECT_NEAR(screenOf(c, {0, 0, 1}).x, 2048, 1e-3);
  // Depth 2^18 on the near plane and 1 on the far plane.
  EXPECT_NEAR(screenOf(c, {0, 0, c->nearDistance}).z, 262144.0f, 262144.0f * 1e-5f);
  EXPECT_NEAR(screenOf(c, {0, 0, c->farDistance}).z, 1.0f, 1e-3);
  // The camera moved and turned: the view is the placement's inverse.
  xmathMatrix p;
  const xmathVector angles{0, XMATH_PI / 2, 0}, at{5, 0, 0};
  xmathEulerToMatrix(&p, &angles, &at);
  object.placement[gPrevMatrixBuffer] = p;
  cameraUpdate(c, 0);
  xmathVector ahead;
  const xmathVector local{0, 0, 3};
  xmathTransformPoint(&p, &local, &ahead);
  EXPECT_NEAR(screenOf(c, ahead).x, 2048, 1e-2);
  EXPECT_NEAR(screenOf(c, ahead).y, 2048, 1e-2);
  // The screen-to-world matrix takes screen points back.
  xmathVector s = screenOf(c, ahead), back;
  xmathTransformPoint(&c->screenToWorld[gPrevMatrixBuffer], &s, &back);
  EXPECT_NEAR(back.x, ahead.x, 1e-2);
  EXPECT_NEAR(back.z, ahead.z, 1e-2);
  EXPECT_EQ(c->flags & CAMERA_UPDATED, 0u);
}

TEST_F(CameraTest, ZoomFogAndSquarePixelsChangeTheScales) {
  CAMERA* c = cameraCreate(&object);
  struct Case {
    uint32_t flags;
    int32_t width, height;
    float x, y;  // screen offsets of (1, 1, 1)
  } cases[] = {
      {0, 512, 448, 409.6f, 477.87f},
      {CAMERA_ZOOM_FROM_VIEWPORT, 1024, 448, 819.2f, 955.73f},
      {1u << 7, 512, 448, 409.6f, 409.6f},
  };
  for (const Case& k : cases) {
    c->flags = (c->flags & ~(CAMERA_ZOOM_FROM_VIEWPORT | CAMERA_SQUARE_PIXELS)) | k.flags;
    cameraSetViewportSize(c, k.width, k.height);
    cameraUpdate(c, 0);
    const xmathVector s = screenOf(c, {1, 1, 1});
    EXPECT_NEAR(s.x - 2048, k.x, 0.05) << k.flags;
    EXPECT_NEAR(s.y - 2048, k.y, 0.05) << k.flags;
  }
  // With fog the near-plane depth comes from the fog distance.
  c->flags &= ~(CAMERA_ZOOM_FROM_VIEWPORT | CAMERA_SQUARE_PIXELS);
  cameraEnableFog(c);
  cameraUpdate(c, 0);
  EXPECT_NEAR(screenOf(c, {0, 0, c->nearDistance}).z, 70 * 28571.428f, 70 * 28571.428f * 1e-5f);
  cameraEnableFogAlt(c);
  EXPECT_EQ(c->flags & CAMERA_FOG, 1u << 21);
  cameraDisableFog(c);
  EXPECT_EQ(c->flags & CAMERA_FOG, 0u);
}

TEST_F(CameraTest, DegenerateProjectionsAreRefused) {
  CAMERA* c = cameraCreate(&object);
  c->farDistance = c->nearDistance;
  EXPECT_FATAL(cameraUpdate(c, 0), "near and far");
  c->farDistance = 2000;
  // An empty viewport from data is logged and refused; the old size stays.
  cameraSetViewportSize(c, 0, 448);
  cameraSetViewportSize(c, 640, -1);
  EXPECT_EQ(c->viewportWidth, 512);
  EXPECT_EQ(c->viewportHeight, 448);
  EXPECT_NE(std::string(gDebugText).find("refused an empty viewport"), std::string::npos);
  cameraSetViewportSize(c, 640, 480);
  EXPECT_EQ(c->viewportWidth, 640);
  cameraSetViewportOffset(c, 100, 200);
  EXPECT_EQ(c->viewportX, 100);
  EXPECT_EQ(c->viewportY, 200);
  c->object = nullptr;
  EXPECT_FATAL(cameraUpdate(c, 0), "No object assigned to camera!");
  c->object = &object;
}

TEST_F(CameraTest, FadesMoveAtTheirRate) {
  CAMERA* c = cameraCreate(&object);
  cameraFadeOut(c, 0);
  EXPECT_EQ(c->fadeLevel, 1.0f);
  cameraFadeIn(c, 0);
  EXPECT_EQ(c->fadeLevel, 0.0f);
  cameraFadeOut(c, 2);
  cameraUpdate(c, 0.5f);
  EXPECT_FLOAT_EQ(c->fadeLevel, 0.25f);
  cameraUpdate(c, 10);
  EXPECT_EQ(c->fadeLevel, 1.0f);
  cameraFadeIn(c, 2);
  cameraUpdate(c, 1);
  EXPECT_FLOAT_EQ(c->fadeLevel, 0.5f);
  c->fadeDirection = 7;  // holds
  cameraUpdate(c, 1);
  EXPECT_FLOAT_EQ(c->fadeLevel, 0.5f);
}

TEST_F(CameraTest, FogBlendsOverTwoSecondsExceptOnANewCamera) {
  CAMERA* c = cameraCreate(&object);
  const float colour[4] = {200, 100, 0, 128};
  cameraSetFog(c, 30, colour, 6, 5, 0);
  // Created this frame: immediate.
  EXPECT_EQ(c->fogBlend, 1.0f);
  EXPECT_EQ(c->fogCurrent[FOG_RED], 200);
  EXPECT_EQ(c->fogCurrent[FOG_DISTANCE], 30);
  EXPECT_EQ(c->fogCurrent[FOG_VALUE5], 5);
  EXPECT_EQ(c->fogCurrent[FOG_VALUE6], 6);
  c->flags &= ~CAMERA_NEW;
  const float grey[4] = {0, 0, 0, 0};
  cameraSetFog(c, 70, grey, 0, 1, 0);
  EXPECT_EQ(c->fogBlend, 0.0f);
  gFrameTime = 0.5f;
  cameraUpdateFog(c);
  EXPECT_FLOAT_EQ(c->fogBlend, 0.25f);
  EXPECT_FLOAT_EQ(c->fogCurrent[FOG_RED], 150);
  EXPECT_FLOAT_EQ(c->fogCurrent[FOG_DISTANCE], 40);
  for (int i = 0; i < 3; ++i) cameraUpdateFog(c);
  EXPECT_EQ(c->fogBlend, 1.0f);
  EXPECT_FLOAT_EQ(c->fogCurrent[FOG_RED], 0);
  EXPECT_FLOAT_EQ(c->fogCurrent[FOG_DISTANCE], 70);
  // An immediate change, and the start point that forces the distance.
  gStartPoint = 3;
  cameraSetFog(c, 70, colour, 0, 1, 1);
  EXPECT_EQ(c->fogCurrent[FOG_DISTANCE], 10);
  EXPECT_EQ(c->fogBlend, 1.0f);
}

// The scripts' fade: mode 0 fades out to the colour, any other in from it; a time that is not
// above 0 is at once.
TEST_F(CameraTest, AFadeToAColourRunsOutOrInByItsMode) {
  CAMERA* c = cameraCreate(&object);
  cameraFadeToColour(c, 10, 20, 30, 2.0f, 0);
  EXPECT_EQ(c->fadeColour, 5u | 10u << 8 | 15u << 16) << "at the primitives' half scale";
  cameraUpdate(c, 1.0f);
  EXPECT_FLOAT_EQ(c->fadeLevel, 0.5f);
  cameraFadeToColour(c, 10, 20, 30, 4.0f, 1);
  cameraUpdate(c, 1.0f);
  EXPECT_FLOAT_EQ(c->fadeLevel, 0.25f);
  EXPECT_EQ(c->fadeColour, 5u | 10u << 8 | 15u << 16) << "fading in keeps the colour";
  for (float t : {0.0f, -1.0f, std::nanf("")}) {
    cameraFadeToColour(c, 0, 0, 0, t, 0);
    EXPECT_EQ(c->fadeLevel, 1.0f);
    cameraFadeToColour(c, 0, 0, 0, t, 2);
    EXPECT_EQ(c->fadeLevel, 0.0f);
  }
  cameraFadeToColour(c, 999, -3, 128, 0.0f, 0);
  EXPECT_EQ(c->fadeColour, 128u | 0u << 8 | 64u << 16) << "channels clamped";
  cameraFadeOut(c, 1.0f);
  EXPECT_EQ(c->fadeColour, 0u) << "a plain fade is black";
}

// The scripts' fog: on, blending to the distance and intensity, or to a colour and intensity;
// values that are no numbers (or no distance) change nothing; the mode parameters change nothing.
TEST_F(CameraTest, TheScriptsFogSwitchesOnAndBlends) {
  CAMERA* c = cameraCreate(&object);
  c->flags &= ~CAMERA_NEW;
  cameraSetFogValues(c, 40.0f, 200.0f);
  EXPECT_TRUE(c->flags & (1u << 20));
  EXPECT_EQ(c->fogBlend, 0.0f) << "a blend, not a jump";
  EXPECT_EQ(c->fogTarget[FOG_DISTANCE], 40.0f);
  EXPECT_EQ(c->fogTarget[FOG_INTENSITY], 128.0f) << "intensity clamped to 128";
  EXPECT_EQ(c->fogTarget[FOG_RED], 64.0f) << "the colour stays";
  EXPECT_EQ(c->fogTarget[FOG_VALUE5], 1.0f);
  const uint8_t colours[6] = {200, 100, 50, 1, 2, 3};
  cameraSetFogColours(c, 64.0f, 99.0f, colours);
  EXPECT_EQ(c->fogTarget[FOG_RED], 200.0f);
  EXPECT_EQ(c->fogTarget[FOG_GREEN], 100.0f);
  EXPECT_EQ(c->fogTarget[FOG_BLUE], 50.0f);
  EXPECT_EQ(c->fogTarget[FOG_INTENSITY], 64.0f);
  EXPECT_EQ(c->fogTarget[FOG_DISTANCE], 40.0f) << "the distance stays";
  float before[FOG_VALUES];
  std::memcpy(before, c->fogTarget, sizeof before);
  cameraSetFogValues(c, std::nanf(""), 1.0f);
  cameraSetFogValues(c, 0.0f, 1.0f);
  cameraSetFogValues(c, 10.0f, std::nanf(""));
  cameraSetFogColours(c, std::nanf(""), 0.0f, colours);
  cameraSetFogColours(c, 1.0f, 0.0f, nullptr);
  const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  cameraSetModeParams(c, values);
  EXPECT_EQ(std::memcmp(before, c->fogTarget, sizeof before), 0);
}

TEST_F(CameraTest, CaptionsStopAtTheFirstMissingLine) {
  CAMERA* c = cameraCreate(&object);
  gWorldTime = 3;
  cameraSetCaptions(c, "first", nullptr, "third", 2, 0.5f);
  EXPECT_EQ(c->captionCount, 1);
  EXPECT_STREQ(c->captions[0], "first");
  EXPECT_EQ(c->captionStart, 3);
  EXPECT_EQ(c->captionEnd, 5);
  EXPECT_EQ(c->captionFade, 0.5f);
  const std::string longLine(150, 'x');
  cameraSetCaptions(c, "a", "b", longLine.c_str(), 1, 0);
  EXPECT_EQ(c->captionCount, 3);
  EXPECT_EQ(std::strlen(c->captions[2]), 99u);
}

TEST_F(CameraTest, SecurityCamerasLinkOnceAndOneLevelDeep) {
  CAMERA* view = cameraCreate(&object);
  CAMERA* sec = cameraCreate(&object);
  CAMERA* other = cameraCreate(&object);
  cameraSetSecurityCamera(view, sec);
  EXPECT_EQ(view->securityCamera, sec);
  EXPECT_TRUE(sec->flags & CAMERA_IS_SECURITY);
  EXPECT_FATAL(cameraSetSecurityCamera(view, other), "This view already has a security camera!");
  EXPECT_FATAL(cameraSetSecurityCamera(other, sec), "This camera is already a security camera!");
  // A monitor's camera showing another monitor would nest the pass twice.
  EXPECT_FATAL(cameraSetSecurityCamera(sec, other), "one level deep");
  CAMERA* third = cameraCreate(&object);
  cameraSetSecurityCamera(other, third);
  CAMERA* fresh = cameraCreate(&object);
  EXPECT_FATAL(cameraSetSecurityCamera(fresh, other), "one level deep");
  // Destroying the view destroys its security camera; a dying link may be replaced.
  EXPECT_EQ(cameraDestroy(view), view->next);
  EXPECT_TRUE(view->flags & (1u << 11));
  EXPECT_TRUE(sec->flags & (1u << 11));
  EXPECT_TRUE(scene.flags & (1u << 9));
  // Freeing the security camera clears the link that names it.
  cameraFree(sec);
  EXPECT_EQ(view->securityCamera, nullptr);
}

TEST_F(CameraTest, FreeingTakesTheCameraOutOfEverything) {
  CAMERA* a = cameraCreate(&object);
  CAMERA* b = cameraCreate(&object);
  CAMERA* c = cameraCreate(&object);
  gVisibleCameras[0] = a;
  gVisibleCameras[1] = b;
  gVisibleCameras[2] = c;
  gVisibleCameraCount = 3;
  gCurrentCamera = a;
  gHudCamera = a;
  cameraDestroy(a);
  cameraDestroy(a);  // twice changes nothing
  cameraFree(a);
  EXPECT_EQ(gVisibleCameraCount, 2);
  EXPECT_EQ(gVisibleCameras[0], c);  // the last entry takes its place
  EXPECT_EQ(gVisibleCameras[1], b);
  EXPECT_EQ(gCurrentCamera, nullptr);
  EXPECT_EQ(gHudCamera, nullptr);
  EXPECT_EQ(scene.cameras, b);
  EXPECT_EQ(b->prev, nullptr);
}

TEST_F(CameraTest, TexturePagesCountBothFormats) {
  EXPECT_EQ(cameraCalculateNumTpages(640, 480, 0, -1), 150);
  EXPECT_EQ(cameraCalculateNumTpages(640, 480, -1, 50), 10 * 8);
  EXPECT_EQ(cameraCalculateNumTpages(65, 33, 0, 58), 2 * 2 + 2 * 1);
  EXPECT_EQ(cameraCalculateNumTpages(640, 480, -1, -1), 0);
  EXPECT_FATAL(cameraCalculateNumTpages(64, 64, 3, -1), "doesn't know about this PSM");
  EXPECT_FATAL(cameraCalculateNumTpages(64, 64, -1, 0), "doesn't know about this PSM");
}

TEST_F(CameraTest, TheAttachBoneAndTheFacingCosine) {
  CAMERA* c = cameraCreate(&object);
  xmathMatrix bones[2][2];
  for (auto& copy : bones)
    for (xmathMatrix& m : copy) xmathIdentityMatrix(&m);
  bones[gPrevMatrixBuffer][1].m[13] = 1.5f;
  object.boneMatrices[0] = bones[0];
  object.boneMatrices[1] = bones[1];
  EXPECT_EQ(cameraGetAttachMatrix(c, gPrevMatrixBuffer), &object.placement[gPrevMatrixBuffer]);
  OwnedBody body;
  object.model = &body.model;
  c->attachBone = 1;
  EXPECT_EQ(cameraGetAttachMatrix(c, gPrevMatrixBuffer), &bones[gPrevMatrixBuffer][1]);
  cameraUpdate(c, 0);
  EXPECT_EQ(c->placement[gPrevMatrixBuffer].m[13], 1.5f);
  c->attachBone = 2;
  EXPECT_FATAL(cameraGetAttachMatrix(c, 0), "outside its object's bones");
  c->attachBone = -1;
  object.model = nullptr;
  object.boneMatrices[0] = object.boneMatrices[1] = nullptr;
  // An object ahead of the camera, facing it and facing away.
  xmathMatrix facing[2];
  for (xmathMatrix& m : facing) {
    xmathIdentityMatrix(&m);
    m.m[14] = 5;
  }
  EXPECT_FLOAT_EQ(cameraFacingCosine(facing, c), -1.0f);
  for (xmathMatrix& m : facing) m.m[10] = -1;
  EXPECT_FLOAT_EQ(cameraFacingCosine(facing, c), 1.0f);
}

// ---- shake ----

TEST_F(CameraTest, WithoutShakeTheRotationIsExactlyTheIdentity) {
  CAMERA* c = cameraCreate(&object);
  xmathQuaternion q{1, 2, 3, 4};
  cameraShakeRotation(c, &q, 0.1f);
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.y, 0);
  EXPECT_EQ(q.z, 0);
  EXPECT_EQ(q.w, 1);
}

TEST_F(CameraTest, PresetsTuneBothChannels) {
  struct Row {
    uint32_t type;
    float duration, frequency, scale;
  } rows[] = {{1, 1.0f, 0.09f, 0.05f}, {6, 0.25f, 20, 2.0f}, {10, 1.0f, 8.0f, 2.0f}};
  for (const Row& r : rows) {
    NOISE_CHANNEL ch[2];
    float d = -1;
    cameraShakePreset(&d, ch, r.type);
    EXPECT_EQ(d, r.duration);
    for (const NOISE_CHANNEL& k : ch) {
      EXPECT_EQ(k.frequency, r.frequency);
      EXPECT_EQ(k.scale, r.scale);
    }
  }
  NOISE_CHANNEL ch[2];
  EXPECT_FATAL(cameraShakePreset(nullptr, ch, 11), "Shake type 11 not recognised");
}

TEST_F(CameraTest, OneShotsKeepTheirPriorityAndRange) {
  CAMERA* c = cameraCreate(&object);
  EXPECT_FATAL(cameraShake(nullptr, nullptr, 1, 3), "cameraShake needs a camera to shake.");
  // The eye is at the origin of the finished placement.
  const xmathVector far{20, 0, 0}, near{0.05f, 0, 0};
  cameraShake(c, &far, 1, 6);
  EXPECT_EQ(c->shake.oneShotType(), 0u);
  cameraShake(c, &near, 1, 6);
  EXPECT_EQ(c->shake.oneShotType(), 6u);
  EXPECT_FLOAT_EQ(c->shake.oneShotDistanceFactor, 10.0f);
  EXPECT_EQ(c->shake.oneShotTime, 0.25f);
  // A weaker type is ignored, a stronger one replaces the running one.
  cameraShake(c, nullptr, 1, 7);
  cameraShake(c, nullptr, 2, 3);
  EXPECT_EQ(c->shake.oneShotType(), 7u);
  cameraShake(c, nullptr, 2, 9);
  EXPECT_EQ(c->shake.oneShotType(), 9u);
  EXPECT_EQ(c->shake.oneShotScale, 2.0f);
  EXPECT_EQ(c->shake.oneShotDistanceFactor, 1.0f);
  // It counts down and ends.
  xmathQuaternion q;
  cameraShakeRotation(c, &q, 0.3f);
  EXPECT_EQ(c->shake.oneShotType(), 9u);
  cameraShakeRotation(c, &q, 0.3f);
  EXPECT_EQ(c->shake.oneShotType(), 0u);
}

TEST_F(CameraTest, ATimedShakeReplacesTheAmbientOneForItsDuration) {
  CAMERA* c = cameraCreate(&object);
  cameraSetAmbientShake(c, 1, 2);
  EXPECT_EQ(c->shake.ambientType(), 2u);
  EXPECT_EQ(c->shake.shared[0].frequency, 30);
  cameraSetLoopingShake(c, 1, 1);
  EXPECT_EQ(c->shake.timedType(), 1u);
  EXPECT_EQ(c->shake.timedTime, 1.0f);
  EXPECT_EQ(c->shake.shared[0].frequency, 0.09f);
  xmathQuaternion q;
  for (int i = 0; i < 3; ++i) cameraShakeRotation(c, &q, 0.25f);
  EXPECT_EQ(c->shake.timedType(), 1u);
  cameraShakeRotation(c, &q, 0.25f);
  // The timed layer is over: the ambient tuning is back and the ambient layer goes on.
  EXPECT_EQ(c->shake.timedType(), 0u);
  EXPECT_EQ(c->shake.shared[0].frequency, 30);
  EXPECT_EQ(c->shake.ambientType(), 2u);
  // A looping shake below a running one-shot keeps its time.
  cameraShake(c, nullptr, 1, 8);
  cameraSetLoopingShake(c, 1, 4);
  EXPECT_EQ(c->shake.timedTime, 0.0f);
  EXPECT_EQ(c->shake.timedType(), 4u);
}

// Noise through the effects' hook: every sample is 1.
float unitNoise(NOISE_CHANNEL*) { return 1.0f; }

TEST_F(CameraTest, AOneShotFadesWithItsTimeAndDistanceAndTurnsTheCamera) {
  const SCENE_GAME_HOOKS saved = sceneGameHooks();
  SCENE_GAME_HOOKS h = saved;
  h.noise_channel_sample = unitNoise;
  sceneSetGameHooks(h);
  CAMERA* c = cameraCreate(&object);
  const xmathVector source{0.5f, 0, 0};  // distance factor 2
  cameraShake(c, &source, 1, 6);
  xmathQuaternion q, want;
  cameraShakeRotation(c, &q, 0);
  const xmathVector v{0.25f * 1 * 2, 0.25f * 1 * 2, 0};
  xmathQuaternionFromRotationVector(&v, &want);
  EXPECT_NEAR(q.x, want.x, 1e-6);
  EXPECT_NEAR(q.y, want.y, 1e-6);
  EXPECT_EQ(q.z, 0);
  // Half its time later, half the turn; at 0.25 s it is over.
  cameraShakeRotation(c, &q, 0.125f);
  const xmathVector half{0.25f, 0.25f, 0};
  xmathQuaternionFromRotationVector(&half, &want);
  EXPECT_NEAR(q.x, want.x, 1e-6);
  cameraShakeRotation(c, &q, 0.125f);
  EXPECT_EQ(q.w, 1);
  // Types up to 5 shake at a constant amplitude: the ambient layer turns the camera's placement.
  cameraSetAmbientShake(c, 0.1f, 2);
  cameraUpdate(c, 0.5f);
  xmathQuaternion placed;
  xmathMatrixToQuaternion(&c->placement[gPrevMatrixBuffer], &placed, nullptr);
  const xmathVector amb{0.1f, 0.1f, 0};
  xmathQuaternionFromRotationVector(&amb, &want);
  EXPECT_NEAR(std::fabs(placed.x), std::fabs(want.x), 1e-5);
  EXPECT_NEAR(std::fabs(placed.w), std::fabs(want.w), 1e-5);
  sceneSetGameHooks(saved);
}

// ---- camera animations ----

// A camera track of two translation keys: (0, 0, 0) at frame 0 and (0, 0, 10) at frame 30,
// sampled linearly; length 1 s + one frame.
struct TrackBytes {
  le::Writer w;
  CAMERA_TRACK track;
  TrackBytes() {
    w.u16(0), w.u16(CHANNEL_TRANSLATION), w.u16(2), w.u16(16), w.u32(0), w.u32(0);
    for (int k = 0; k < 2; ++k) {
      w.u16(uint16_t(30 * k)), w.u8(0), w.u8(255);
      w.f32(0), w.f32(0), w.f32(10.0f * k);
    }
    track.trackRecord = w.bytes.data();
    track.keyData = w.bytes.data() + 16;
    track.frameTime = 1.0f / 30;
    track.length = 1.0f + track.frameTime;
  }
};

TEST_F(CameraTest, AQueuedAnimationPlaysFromTheNextUpdateAndHandsBackAtItsEnd) {
  // The game camera's render camera, so that the end of its animation hands the view back.
  ASSERT_EQ(gameCamCreateOrDestroy(&object, 0), 1);
  CAMERA* c = gGameCamera->objects.camera;
  ASSERT_NE(c, nullptr);
  gCurrentCamera = nullptr;
  TrackBytes t;
  EXPECT_FATAL(cameraStartAnimation(c, 1, nullptr, 1, 0, &object), "Passed NULL animation to cameraStartAnimation");
  const xmathVector at{1, 2, 3};
  objectSetPosition(&object, &at);
  cameraStartAnimation(c, 1, &t.track, 7, 0, &object);
  EXPECT_FALSE(cameraIsAnimating(c));
  cameraUpdate(c, 0.5f);
  EXPECT_TRUE(cameraIsAnimating(c));
  EXPECT_EQ(c->animTime, 0.0f);
  // Not relative: the sample is placed by the object's finished placement, written into it.
  EXPECT_NEAR(c->placement[gPrevMatrixBuffer].m[14], 3.0f, 1e-5);
  cameraUpdate(c, 0.5f);
  EXPECT_NEAR(c->animTime, 0.5f, 1e-6);
  EXPECT_NEAR(c->placement[gPrevMatrixBuffer].m[14], 3.0f + 5.0f, 1e-4);
  EXPECT_NEAR(cameraGetPosition(c)->z, 8.0f, 1e-4);
  pending::clear();
  cameraUpdate(c, 0.6f);
  EXPECT_FALSE(cameraIsAnimating(c));
  EXPECT_EQ(gGameCamera->route.holdRestore, 1u) << "the game camera holds the view and restores it";
  gameCamCreateOrDestroy(&object, 2);
}

TEST_F(CameraTest, ASnapshotMovesARelativeTracksOriginOverAQuarterSecond) {
  CAMERA* c = cameraCreate(&object);
  gCurrentCamera = c;
  TrackBytes t;
  t.track.relative = 1;
  cameraStartAnimation(c, 1, &t.track, 7, 0, &object);
  cameraPromoteQueuedAnimation(c);
  SCENE_OBJECT other;
  EXPECT_EQ(cameraSnapshotAnimObjectMatrix(&other), 0);
  // The object moves; the snapshot takes its building placement.
  const xmathVector moved{4, 0, 0};
  objectSetPosition(&object, &moved);
  gWorldTime = 10;
  EXPECT_EQ(cameraSnapshotAnimObjectMatrix(&object), 1);
  xmathMatrix out;
  gWorldTime = 10.125f;
  cameraEvaluateAnimation(&c->anim[0], 0, &out);
  EXPECT_NEAR(out.m[12], 2.0f, 1e-5);
  gWorldTime = 10.25f;
  cameraEvaluateAnimation(&c->anim[0], 0, &out);
  EXPECT_NEAR(out.m[12], 4.0f, 1e-5);
  EXPECT_EQ(gCameraAnimSnapshot.flag, 1);
  gWorldTime = 10.26f;
  cameraEvaluateAnimation(&c->anim[0], 0, &out);
  EXPECT_NEAR(out.m[12], 4.0f, 1e-5);
  EXPECT_EQ(gCameraAnimSnapshot.flag, 0);
  EXPECT_NEAR(c->anim[0].originPosition.x, 4.0f, 1e-6);
  // Speed changes reach a relative track driven by the instance.
  EXPECT_EQ(cameraSetAnimationSpeedForInstance(8, 2), 0);
  EXPECT_EQ(cameraSetAnimationSpeedForInstance(7, 2), 1);
  EXPECT_EQ(c->anim[0].speed, 2.0f);
  cameraStopAnimationsOfObject(c, &object);
  EXPECT_FALSE(cameraIsAnimating(c));
}

TEST_F(CameraTest, TheChoiceFollowsTheOverrideAndPrefersTracksUsedLess) {
  ANIMATION anim;
  std::vector<uint8_t> body(ANIM_BODY_MIN, 0);
  anim.body = body.data();
  anim.size = uint32_t(body.size());
  CAMERA_TRACK a, b;
  a.next = &b;
  anim.cameraTracks = &a;
  gCameraAnimNumber = -2;
  EXPECT_EQ(cameraChooseAnimation(&object, &anim), nullptr);
  gCameraAnimNumber = 5;
  EXPECT_EQ(cameraChooseAnimation(&object, &anim), &b);
  gCameraAnimNumber = 0;
  EXPECT_EQ(cameraChooseAnimation(&object, &anim), &a);
  EXPECT_EQ(a.useCount, 0);
  // Smart choice: nothing blocks the paths, so the first is taken and goes to the back.
  gCameraAnimNumber = -1;
  EXPECT_EQ(cameraChooseAnimation(&object, &anim), &a);
  EXPECT_EQ(a.useCount, 1);
  EXPECT_EQ(anim.cameraTracks, &b);
  EXPECT_EQ(b.next, &a);
  EXPECT_EQ(cameraChooseAnimation(&object, &anim), &b);
  EXPECT_EQ(anim.cameraTracks, &b);  // equal use counts keep their order
  EXPECT_EQ(b.next, &a);
  // Path checks cast every segment between check points.
  const CAMERA_CHECK_POINT points[2] = {{{0, 1, 2}, 5}, {{1, 1, 2}, 6}};
  a.checkPoints = points;
  a.checkPointCount = 2;
  {
    // The casts go through the game's hook: each segment from the room the last one ended in,
    // with the check point's word, then the whole path from the object's room.
    struct Cast {
      int32_t room;
      float startX, endX;
      uint32_t word;
    };
    static std::vector<Cast> casts;
    casts.clear();
    const SCENE_GAME_HOOKS saved = sceneGameHooks();
    SCENE_GAME_HOOKS h = saved;
    h.losRayCast = [](int32_t room, const xmathVector* s, const xmathVector* e, uint32_t word, uint32_t mask,
                      LOS_RAY_RESULT* out, int32_t) -> int32_t {
      EXPECT_EQ(mask, 0x186u);
      casts.push_back({room, s->x, e->x, word});
      out->room = int16_t(room + 1);
      return 0;
    };
    sceneSetGameHooks(h);
    EXPECT_EQ(cameraAnimPathClear(&object.placement[0], 3, &a), 1);
    sceneSetGameHooks(saved);
    ASSERT_EQ(casts.size(), 3u);
    EXPECT_EQ(casts[0].room, 3);
    EXPECT_EQ(casts[0].word, 5u);
    EXPECT_EQ(casts[1].room, 4);
    EXPECT_EQ(casts[1].word, 6u);
    EXPECT_FLOAT_EQ(casts[1].startX, casts[0].endX);
    EXPECT_EQ(casts[2].room, 3);
    EXPECT_EQ(casts[2].word, 0u);
    EXPECT_FLOAT_EQ(casts[2].startX, casts[0].startX);
    EXPECT_FLOAT_EQ(casts[2].endX, casts[1].endX);
  }
  xmathVector mn, mx;
  cameraAnimBounds(&a, &mn, &mx);
  EXPECT_EQ(mn.x, 0);
  EXPECT_EQ(mx.x, 1);
  EXPECT_EQ(mn.y, 1);
}

}  // namespace
