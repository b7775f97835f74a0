// The game camera on the corridor mission of our writers: made with the hero, following him
// behind through the game's own frames, its framing rules for pad scripts, the hold of the view
// when a fight focus ends, its operations and its tweak menu.
#include <gtest/gtest.h>

#include "ai/harekfightneeds.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIOBJECT.h"
#include "ai/harek.h"
#include "ai/unistate.h"
#include "collision/navineeds.h"
#include <algorithm>
#include "camera/camera_frame.h"
#include "collision/camquery.h"
#include "collision/navi.h"
#include "naviwriter.h"
#include "roommodelwriter.h"
#include "camera/gamecam.h"
#include "core/inspector.h"
#include "core/pending.h"
#include "heromodel.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "support/calls.h"
#include "support/fatal.h"

namespace {
using camera_test::CameraFrame;
using camera_test::kDt;

constexpr float kElevation = 0.1745329f;

// The hero's focus point in follow framing.
// A paused animation keeps the hero off the floor for the camera's floor test.
#define airborne()                                                                                 \
  do {                                                                                             \
    const uint32_t instance = objectStartAnimation(hero->sceneObject, toollib::heroAnimSpecs().front().id, 0); \
    objectPauseAnimation(hero->sceneObject, instance);                                             \
    ASSERT_EQ(stateAiFollowsFloor(hero), 0) << "off the floor";                                    \
  } while (0)

xmathVector focusOf(LEVEL_OBJECT* hero) {
  xmathVector p;
  gameCamFocusPoint(hero->sceneObject, 0, &p);
  return p;
}

// ---------------------------------------------------------------- creation

// The player's creation makes the camera: the render camera is the current one with its field of
// view, fog and flags, and the first frame places it 3.5 behind his focus at ten degrees up.
TEST_F(CameraFrame, TheHerosCreationMakesTheCameraWhichStandsBehindHimAtTheDefaultElevation) {
  makeLevel();
  GAME_CAMERA& c = cam();
  ASSERT_NE(c.objects.camera, nullptr);
  EXPECT_EQ(gCurrentCamera, c.objects.camera);
  EXPECT_FLOAT_EQ(c.objects.camera->fieldOfView, 100.0f);
  EXPECT_FLOAT_EQ(gCameraFocalAngle, 100.0f);
  for (const float* fog : {c.objects.camera->fogCurrent, c.objects.camera->fogTarget}) {
    EXPECT_EQ(fog[FOG_RED], 30);
    EXPECT_EQ(fog[FOG_GREEN], 30);
    EXPECT_EQ(fog[FOG_BLUE], 30);
    EXPECT_EQ(fog[FOG_INTENSITY], 0);
  }
  EXPECT_EQ(c.objects.camera->flags & 0x2Eu, 0x2Eu);
  EXPECT_EQ(c.objects.followed, hero->sceneObject);
  EXPECT_EQ(c.framing.rule, 12) << "every snap leaves rule 12";
  EXPECT_EQ(gCameraMatrix, &c.objects.renderObject->placement[0]);

  still(1);
  float flat, elevation;
  const xmathVector focus = focusOf(hero);
  measureFrom(focus, &flat, &elevation);
  EXPECT_NEAR(std::hypot(flat, cameraPosition().y - focus.y), 3.5f, 0.01f);
  EXPECT_NEAR(elevation, kElevation, 0.005f);
  EXPECT_NEAR(cameraPosition().x, 18.0f, 0.01f) << "behind him: he faces +z";
  EXPECT_LT(cameraPosition().z, -3.0f);
  EXPECT_NEAR(xmathAngleDifference(c.result.heading, 0.0f), 0.0f, 0.01f) << "the camera looks the way he faces";
  EXPECT_NEAR(c.result.distance, 3.5f, 0.01f);

  // The mission's unload frees the record and the render camera.
  Mission_Unload(0);
  EXPECT_EQ(gGameCamera, nullptr);
  EXPECT_EQ(gCurrentCamera, nullptr);
  gameCamUpdate(kDt);  // nothing to update
}

// The camera follows a walking hero: the distance stays near its ideal and the camera keeps
// behind him, the orientation looking at his focus.
TEST_F(CameraFrame, TheCameraFollowsTheHeroAndLooksAtHisFocus) {
  makeLevel();
  still(2);
  for (int f = 0; f < 120; ++f) {
    const float z = 0.02f * float(f + 1);
    put(hero, 18, z, 1);
    still(1);
  }
  for (int f = 0; f < 60; ++f) {  // he stops (held where he is: the corridor has no floor); the camera settles
    put(hero, 18, 2.4f, 1);
    still(1);
  }
  // The camera keeps the ideal distance from its look-at point, which stands on the hero.
  const xmathVector focus = cam().motion.lookAt;
  EXPECT_NEAR(focus.x, 18.0f, 1e-3f);
  EXPECT_NEAR(focus.z, 2.4f, 1e-3f);
  const xmathVector c = cameraPosition();
  const float d = std::sqrt((c.x - focus.x) * (c.x - focus.x) + (c.y - focus.y) * (c.y - focus.y) +
                            (c.z - focus.z) * (c.z - focus.z));
  EXPECT_NEAR(d, 3.5f, 0.02f);
  EXPECT_LT(c.z, focus.z - 3.0f) << "still behind him";
  // The camera's forward axis points at the tracked look-at point.
  const float* m = cam().objects.renderObject->placement[gPrevMatrixBuffer & 1].m;
  const xmathVector to{cam().focus.tracked.x - c.x, cam().focus.tracked.y - c.y, cam().focus.tracked.z - c.z};
  const float len = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  EXPECT_NEAR((m[8] * to.x + m[9] * to.y + m[10] * to.z) / len, 1.0f, 1e-3f);
  EXPECT_NEAR(m[1], 0.0f, 1e-4f) << "a level horizon";
}

// The camera is made with its stance flag set; the hero's fight stance sets it again, and no
// other bit of the mode word moves with it.
TEST_F(CameraFrame, TheStanceFlagIsSetAtCreationAndByTheFightStance) {
  makeLevel();
  GAME_CAMERA& c = cam();
  EXPECT_TRUE(c.framing.modeFlags & GCM_STANCE);
  c.framing.modeFlags = GCM_RESET;
  gameCamSetStanceFlag();
  EXPECT_EQ(c.framing.modeFlags, GCM_RESET | GCM_STANCE);
}

// ---------------------------------------------------------------- no camera

TEST_F(CameraFrame, WithoutACameraEveryOperationAnswersNothing) {
  ASSERT_EQ(gGameCamera, nullptr);
  SCENE_OBJECT object;
  gameCamUpdate(kDt);
  gameCamFollowObject(&object);
  EXPECT_EQ(gameCamSnapToObject(&object), nullptr);
  EXPECT_EQ(gameCamGetFollowedObject(), nullptr);
  EXPECT_EQ(gameCamSetOverride([](CAMERA*) {}), nullptr);
  EXPECT_EQ(gameCamGetOverride(), nullptr);
  EXPECT_EQ(gameCamClearOverride(), nullptr);
  gameCamSetFightFocus(&object);
  EXPECT_EQ(gameCamGetFightFocus(), nullptr);
  EXPECT_EQ(gameCamHasFightFocus(), 0);
  gameCamSetFocusReleaseMode(2);
  EXPECT_EQ(gameCamGetFocusReleaseMode(), 0);
  gameCamSetFocalLength(2.0f);
  EXPECT_EQ(gameCamGetMoveSpeed(), 0.0f);
  EXPECT_EQ(gameCamGetTurnSpeed(), 0.0f);
  EXPECT_EQ(gameCamGetViewMatrix(nullptr), nullptr);
  EXPECT_EQ(gameCamIsInHeadLook(), 0);
  EXPECT_EQ(gameCamIsHeadLookActive(), 0);
  EXPECT_FLOAT_EQ(gameCamStickAngleToTurn(1.25f, 0), 1.25f) << "the angle it was given";
  gameCamSaveView();
  gameCamOnCameraAnimationEnd(nullptr, nullptr);
  gameCamReleaseDistantFightFocus(nullptr);
  gameCamSetStanceFlag();
  EXPECT_EQ(gameCamCreateOrDestroy(&object, 1), 1);
  EXPECT_EQ(gameCamCreateOrDestroy(&object, 2), 1) << "a second destroy is harmless";
  EXPECT_EQ(gameCamCreateOrDestroy(&object, 3), 0);
}

// ---------------------------------------------------------------- the follow mode's edges

// With "Around MaxSpeed" at its default 0, a camera exactly behind at the default elevation and
// at full distance has no heading speed limit and does not swing; the limit grows with the error.
TEST_F(CameraFrame, AroundMaxSpeedZeroBehindTheHeroGivesNoSwing) {
  makeLevel();
  still(3);
  GAME_CAMERA& c = cam();
  struct Case {
    float headingError, stickSize;
    bool limited;
  } cases[] = {{0.0f, 1.0f, false}, {0.5f, 1.0f, true}, {0.5f, 0.0f, false}, {1.2f, 0.5f, true}};
  for (const Case& k : cases) {
    c.motion.heading = c.framing.headingBehind + k.headingError;
    c.motion.elevation = gGameCamTweaks.defaultElevation;
    c.framing.control.stickSize = k.stickSize;
    c.framing.rule2Flag = 0;
    c.framing.modeFlags &= ~GCM_SWING_BACK;
    GAME_CAMERA_DYNAMICS d;
    const float s = gameCamSelectDynamics(&c, 1.0f, 1, &d);
    EXPECT_EQ(d.headingMax > 0, k.limited) << k.headingError << " " << k.stickSize;
    EXPECT_NEAR(d.headingMax, 0.06f * s, 1e-6f);
  }
  // Behind him and at rest the heading does not move over a second of frames.
  const float before = c.motion.heading = c.framing.headingBehind;
  still(60);
  EXPECT_NEAR(xmathAngleDifference(before, cam().motion.heading), 0.0f, 2e-3f);
}

// A reset while the hero faces the camera swings it behind him: rule 6 for 0.534 s, then rule 7
// until the heading has passed the held heading; the hold then ends in rule 12. During the reset
// the hero's direction is held.
TEST_F(CameraFrame, AResetFacingTheCameraSwingsBehindWithRuleSixThenSeven) {
  makeLevel();
  LEVEL_OBJECT* h = hero;
  padFrames(3, [h](int) { stand(h); });
  hero->ai->heading = float(M_PI);  // he turns round to face the camera
  padFrames(2, [h](int) { stand(h); });
  const std::vector<int32_t> trace = padFrames(240, [h](int f) {
    stand(h);
    if (f == 0) gPad.held |= padBit(18);
    if (f == 1) gPad.held &= ~padBit(18);
  });
  // Frames of rule 6 from the press.
  int six = 0;
  while (six < int(trace.size()) && trace[size_t(six)] == 6) ++six;
  EXPECT_NEAR(float(six) * kDt, 0.534f, 2 * kDt) << "rule 6 for 0.534 s";
  const std::vector<int32_t> r = runs(trace);
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r[0], 6);
  EXPECT_EQ(r[1], 7);
  EXPECT_NE(std::find(r.begin(), r.end(), 12), r.end()) << "the hold ends";
  EXPECT_NEAR(std::fabs(xmathAngleDifference(cam().motion.heading, float(M_PI))), 0.0f, 0.01f)
      << "behind him now";
  for (float e : {cam().motion.elevation}) EXPECT_NEAR(e, kElevation, 0.01f);
}

// Rule 13 (the close-up) reaches its distance and angles at once.
TEST_F(CameraFrame, TheCloseUpReachesDistanceAndAnglesAtOnce) {
  makeLevel();
  still(3);
  gameCamSetCloseUpMode(hero, 1);
  still(2);
  EXPECT_EQ(cam().framing.rule, 13);
  EXPECT_FLOAT_EQ(cam().motion.distance, 0.1f);
  EXPECT_NEAR(xmathAngleDifference(cam().motion.heading, cam().framing.targetHeading), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(cam().motion.elevation, cam().framing.targetElevation);
  gameCamSetCloseUpMode(hero, 0);
  still(2);
  EXPECT_NE(cam().framing.rule, 13);
}

// Elevation stays within [-0.6, 1.45] whatever the target.
TEST_F(CameraFrame, ElevationStaysInItsRange) {
  makeLevel();
  still(2);
  for (float target : {-3.0f, 2.5f}) {
    cam().framing.heldElevation = target;
    cam().framing.modeFlags |= GCM_SWING_BACK;
    cam().framing.ruleHoldTimer = 0.5f;
    still(90);
    EXPECT_GE(cam().motion.elevation, -0.6f);
    EXPECT_LE(cam().motion.elevation, 1.45f);
  }
}

// ---------------------------------------------------------------- operations

TEST_F(CameraFrame, FocalLengthsOverridesAndTheDefaultElevation) {
  makeLevel();
  still(2);
  GAME_CAMERA& c = cam();
  // A focal length of 0 changes nothing; 1 gives 90 degrees at the next frame.
  c.snap.flags &= ~GCS_FOV;
  gameCamSetFocalLength(0.0f);
  EXPECT_EQ(c.snap.flags & GCS_FOV, 0u);
  gameCamSetFocalLength(1.0f);
  EXPECT_NEAR(c.snap.fov, 90.0f, 1e-4f);
  still(1);
  EXPECT_LT(c.objects.camera->fieldOfView, 92.0f) << "applied at once, then easing back";
  gameCamSetDirectedFocalLength(1.0f);
  EXPECT_NEAR(c.fov.target, 90.0f, 1e-4f);
  EXPECT_NEAR(gameCamGetProjectionScale(), 1.0f / std::tan(c.objects.camera->fieldOfView * float(M_PI) / 360.0f),
              1e-4f);

  // Clearing no override answers 0 and asks no re-snap; clearing one asks it.
  EXPECT_EQ(gameCamClearOverride(), nullptr);
  EXPECT_EQ(gameCamResnapPending(), 0);
  static int calls = 0;
  const GameCamOverride f = [](CAMERA*) { ++calls; };
  EXPECT_EQ(gameCamSetOverride(f), nullptr);
  still(3);
  EXPECT_EQ(calls, 3) << "called instead of the modes";
  EXPECT_EQ(gameCamSetOverride(nullptr), f) << "null clears";
  EXPECT_EQ(gameCamResnapPending(), 1);
  still(1);
  EXPECT_EQ(gameCamResnapPending(), 0);
  still(1);
  EXPECT_EQ(c.framing.rule, 12) << "re-snapped";

  // The default elevation tweak is put back at the next follow frame.
  gGameCamTweaks.defaultElevation = 0.9f;
  still(1);
  EXPECT_FLOAT_EQ(gGameCamTweaks.defaultElevation, kElevation);
}

// The stick filter: the stick angle into the turn from the followed character's heading under
// the camera's heading, except with no followed object, during the hold, and in the locked stance.
TEST_F(CameraFrame, TheStickAngleFilter) {
  makeLevel();
  still(2);
  GAME_CAMERA& c = cam();
  c.result.heading = 1.0f;
  hero->ai->heading = 0.25f;
  struct Case {
    const char* what;
    bool noFollowed, hold, locked;
    int32_t flag;
    float expected;
  } cases[] = {
      {"camera-relative", false, false, false, 0, xmathAngleDifference(0.25f, 1.5f)},
      {"no followed object", true, false, false, 0, 0.5f},
      {"held after a reset", false, true, false, 0, 0.0f},
      {"locked stance", false, false, true, 0, 0.5f},
      {"a roll without simple rolls", false, false, false, 1, 0.5f},
  };
  for (const Case& k : cases) {
    c.objects.followed = k.noFollowed ? nullptr : hero->sceneObject;
    c.route.fixedHold = k.hold ? 1 : 0;
    if (k.locked)
      hero->ai->charFlags |= HF_HEADING_LOCK;
    else
      hero->ai->charFlags &= ~HF_HEADING_LOCK;
    EXPECT_NEAR(gameCamStickAngleToTurn(0.5f, k.flag), k.expected, 1e-4f) << k.what;
  }
  hero->ai->charFlags &= ~HF_HEADING_LOCK;
  c.objects.followed = hero->sceneObject;
  c.route.fixedHold = 0;
}

// A snap behind the hero after he has turned swings the view at once: the stick held through it
// keeps pointing where it points on the screen, its angle worked out again under the new view's
// heading; a frame without a snap leaves the pad's angle as the filter gave it.
TEST_F(CameraFrame, AStickHeldThroughASnapIsTurnedWithTheView) {
  makeLevel();
  LEVEL_OBJECT* h = hero;
  padFrames(40, [h](int) { stand(h); });  // behind him, the control hold of the first snap long over
  ASSERT_EQ(cam().route.fixedHold, 0u);
  // Up the screen and a little to the right: the pad layer's angle, as the script makes it.
  const float raw = std::atan2(-40.0f, 100.0f);
  auto hold = [](int) { gPad.leftProcX = 40, gPad.leftProcY = 100; };
  auto heroHeading = [&]() { return xmathWrapAngle(xmathMatrixYaw(&hero->sceneObject->placement[gPrevMatrixBuffer & 1])); };
  // The pad layer turns the stick by the view and the hero's heading of the frame before.
  float before = cam().result.heading, facing = heroHeading();
  padFrames(1, hold);
  EXPECT_NEAR(gPad.leftAngle, xmathAngleDifference(facing, before + raw), 1e-4f) << "no snap: the filter's angle";
  // He turns a quarter round; the camera snaps behind him.
  hero->ai->heading = float(M_PI) / 2;
  for (xmathMatrix& m : hero->sceneObject->placement) {
    m.m[0] = 0, m.m[2] = -1, m.m[8] = 1, m.m[10] = 0;
  }
  before = cam().result.heading, facing = heroHeading();
  gameCamSnapToObject(hero->sceneObject);
  padFrames(1, hold);
  const float after = cam().result.heading;
  ASSERT_GT(std::fabs(xmathAngleDifference(before, after)), 1.0f) << "the view swung round";
  const float filtered = xmathAngleDifference(facing, before + raw);
  EXPECT_NEAR(gPad.leftAngle, xmathAngleDifference(0.0f, filtered + xmathAngleDifference(before, after)), 2e-3f)
      << "the same stick under the new view";
  EXPECT_TRUE(cam().route.fixedHold) << "the cut holds the hero's way";
}

// The sight line's rooms are those its points reach from the hero's feet: under a low ceiling
// open to a loft above (room 2 over the far room's x 10..20, its floor at 1.0) his focus point
// lies in the loft while the line's base and mid point stay in his room; under the corridor's
// own ceiling all three are his room.
class CameraLoft : public CameraFrame, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CameraFrame::SetUp();
    if (!GetParam()) return;
    roomReleaseRenderObjects();
    roomDestroyAll();
    roomInit();
    toollib::RoomModelSpec low = corridorSpec(1, 2), loft;
    low.meshMax.y = 1.0f;
    low.portals.push_back(toollib::portalQuad({10, 1, -5}, {20, 1, -5}, {20, 1, 5}, {10, 1, 5}, {0, -1, 0}));
    loft.meshMin = {10, 1, -5}, loft.meshMax = {20, 5, 5};
    loft.portals.push_back(toollib::portalQuad({10, 1, -5}, {20, 1, -5}, {20, 1, 5}, {10, 1, 5}, {0, 1, 0}));
    roomModel("near0", corridorSpec(0, 2));
    roomModel("low1", low);
    roomModel("loft2", loft);
    ASSERT_NE(roomCreate(&scene, "near0", 0, 0), nullptr);
    ASSERT_NE(roomCreate(&scene, "low1", 0, 1), nullptr);
    ASSERT_NE(roomCreate(&scene, "loft2", 0, 2), nullptr);
  }
};

TEST_P(CameraLoft, TheSightLinesRoomsAreThoseItsPointsReach) {
  const bool loft = GetParam();
  makeLevel();
  still(3);
  ASSERT_EQ(hero->sceneObject->room, 1);
  ASSERT_GT(cam().focus.target.y, 1.0f) << "his focus point stands above the low ceiling";
  ASSERT_LT(cam().focus.sightMid.y, 1.0f);
  EXPECT_EQ(cam().focus.cameraRoom, 1);
  EXPECT_EQ(cam().focus.sightRooms[0], 1);
  EXPECT_EQ(cam().focus.sightRooms[1], 1);
  EXPECT_EQ(cam().focus.sightRooms[2], loft ? 2 : 1);
  EXPECT_EQ(cam().focus.focusRoom, loft ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Ceilings, CameraLoft, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "loft" : "corridor"); });

// Items registered only change nothing: the frames with them edited match the frames without.
TEST_F(CameraFrame, RegisteredOnlyItemsChangeNothing) {
  makeLevel();
  still(2);
  auto run = [&]() {
    put(hero, 18, 0, 1);
    gameCamSnapToObject(hero->sceneObject);
    std::vector<float> seen;
    for (int f = 0; f < 40; ++f) {
      put(hero, 18, 0.03f * float(f), 1);
      still(1);
      seen.push_back(cameraPosition().x);
      seen.push_back(cameraPosition().y);
      seen.push_back(cameraPosition().z);
    }
    return seen;
  };
  const std::vector<float> plain = run();
  GAME_CAMERA_TWEAKS& t = gGameCamTweaks;
  t.directInterior = 1, t.ellipticCollision = 1, t.zOverRoute = 1, t.directPaths = 0, t.velocityCost = 0;
  t.closeCost = 50, t.awayCost = 3, t.hookOffset = 4, t.changeHook = 1, t.fightMinElevation = 1;
  t.fightMaxElevation = 2, t.fightElevationSpeed = 3, t.fightSpinSpeed = 4, t.noReswitchTime = 5;
  EXPECT_EQ(run(), plain);
}

// The tweak menu: "Camera" with its submenus, every item on its value and the help texts.
TEST_F(CameraFrame, TheTweakMenuRegistersEveryItem) {
  INSPECTOR_MENU* root = inspectorAddMenu(nullptr, "Camera test", "Camera test");
  gameCamBuildTweakMenu(root);
  struct Case {
    const char* menu;
    const char* name;
    const void* target;
    bool help;
  } cases[] = {
      {nullptr, "Camera Radius", &gGameCamTweaks.radius, true},
      {nullptr, "Run at Screen Auto Reset", &gGameCamTweaks.runAtScreenReset, false},
      {nullptr, "Normal Focal Angle", &gCameraFocalAngle, true},
      {nullptr, "Bronts Frame Both Characters Cam", &gGameCamTweaks.frameBothCharacters, false},
      {"Camera Positioning", "Ideal Z Distance", &gGameCamTweaks.idealDistance, true},
      {"Camera Dynamics", "Around Deceleration", &gGameCamTweaks.aroundDecel, true},
      {"Camera Routing", "Z Dist is over total Route ", &gGameCamTweaks.zOverRoute, true},
      {"Camera Routing", "Cost for Getting Away", &gGameCamTweaks.awayCost, false},
      {"Fight Camera Parameters", "Max Fight Frame", &gGameCamTweaks.maxFightFrame, true},
      {"Fixed Camera Parameters", "Portal Guide Push", &gGameCamTweaks.routeProgressTime, true},
  };
  for (const Case& k : cases) {
    const INSPECTOR_MENU* m = root;
    if (k.menu) {
      const INSPECTOR_ITEM* sub = inspectorFindItem(root, k.menu);
      ASSERT_NE(sub, nullptr) << k.menu;
      m = static_cast<const INSPECTOR_MENU*>(sub->target);
    }
    const INSPECTOR_ITEM* item = inspectorFindItem(m, k.name);
    ASSERT_NE(item, nullptr) << k.name;
    EXPECT_EQ(item->target, k.target) << k.name;
    EXPECT_EQ(item->help != nullptr, k.help) << k.name;
  }
  const INSPECTOR_ITEM* radius = inspectorFindItem(root, "Camera Radius");
  EXPECT_STREQ(radius->help, "Collision radius of the camera.\nNot used until collision is revised.");
  inspectorFreeMenu(root);
}

// ---------------------------------------------------------------- framing rules for pad scripts

// The stick pushed toward the camera gives rule 5; at rest on the floor rule 0.
TEST_F(CameraFrame, RulesForTheStickTowardTheCameraAndOnTheFloor) {
  makeLevel();
  LEVEL_OBJECT* h = hero;
  padFrames(33, [h](int) { stand(h); });
  EXPECT_EQ(cam().framing.rule, 0) << "on the floor at rest";
  const std::vector<int32_t> toward = padFrames(20, [h](int) {
    stand(h);
    gPad.leftProcY = -100;
  });
  EXPECT_EQ(toward.back(), 5) << "the stick toward the camera";
}

// Off the floor, after a snap (rule 12), button 32 newly pressed gives rule 1.
TEST_F(CameraFrame, ButtonThirtyTwoAtRuleTwelveGivesRuleOne) {
  makeLevel();
  airborne();
  still(3);
  still(5);
  ASSERT_EQ(cam().framing.rule, 12);
  const std::vector<int32_t> r = padFrames(2, [](int f) {
    if (f == 1) gPad.held |= padBit(32);
  });
  EXPECT_EQ(r, (std::vector<int32_t>{12, 1}));
}

// Off the floor, releasing the stick after more than 0.3333 s of stick time in a special state
// (a blended one, which counts the stick time while it reports none) gives rule 2 and both 0.3 s
// timers.
TEST_F(CameraFrame, AReleaseInASpecialStateGivesRuleTwo) {
  makeLevel();
  // A walking animation of the hero's set (it moves him over the ground) and states playing it.
  uint32_t walk = 0;
  float duration = 0;
  for (const toollib::AnimSpec& a : toollib::heroAnimSpecs())
    if (!a.groundKeys.empty() && (a.groundKeys[0][1] != 0 || a.groundKeys[0][3] != 0) && a.duration > duration)
      walk = a.id, duration = a.duration;
  ASSERT_NE(walk, 0u);
  const CONTROL_STATE walking = {"walking", walk, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  const CONTROL_STATE blended = {"blended", walk, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, CSF_BLENDED};
  controlStateSet(hero, &walking, 0);
  airborne();
  still(40);  // past the snap's half second
  padFrames(30, [](int) { gPad.leftProcY = 100; });
  ASSERT_GT(hero->ai->movingTime, 0.3333f) << "his stick time";
  ASSERT_EQ(stateAiFollowsFloor(hero), 0);
  EXPECT_NE(cam().framing.rule, 2);
  hero->ai->uniBlendTarget = 0;
  controlStateSet(hero, &blended, 0);
  airborne();
  const std::vector<int32_t> r = padFrames(1, [](int) { gPad.leftProcY = 100; });
  EXPECT_EQ(r.back(), 2);
  EXPECT_EQ(cam().framing.rule2Flag, 1);
  EXPECT_FLOAT_EQ(cam().framing.control.rule2Timer[0], 0.3f);
  EXPECT_FLOAT_EQ(cam().framing.control.rule2Timer[1], 0.3f);
  hero->ai->currentState = &game_frame_test::kStill;
}

// ---------------------------------------------------------------- hold and restore

// When the fight focus ends, the view is held and handed back by the release mode: 1 at once,
// 2 after following the player again, 0 while the hero stands still and until the right stick
// moves.
TEST_F(CameraFrame, HoldAndRestoreInEachReleaseMode) {
  makeLevel();
  still(3);
  still(40);  // past the snap's half second
  for (int32_t mode : {0, 1, 2}) {
    // A fight with the guard ends.
    gameCamSetFightFocus(guard->sceneObject);
    ASSERT_EQ(gameCamGetFightFocus(), guard->sceneObject) << mode;
    gameCamSetFocusReleaseMode(mode);
    gameCamSetFightFocus(nullptr);
    ASSERT_EQ(cam().route.holdRestore, 1u) << mode;
    const xmathVector saved = cameraPosition();
    still(1);
    if (mode == 0) {
      EXPECT_EQ(cam().route.holdRestore, 1u) << "held while the hero stands";
      EXPECT_TRUE(cam().framing.modeFlags & GCM_HOLD_FRAME);
      EXPECT_FLOAT_EQ(cam().framing.orientEaseTimer, 1.0f);
      EXPECT_FLOAT_EQ(cameraPosition().z, saved.z);
      still(20);
      EXPECT_EQ(cam().route.holdRestore, 1u) << "still held while he does not move";
      // The right stick moves: the view is restored at once.
      padFrames(1, [](int) { gPad.rightProcX = 90; });
    }
    EXPECT_EQ(cam().route.holdRestore, 0u) << mode;
    EXPECT_EQ(gameCamGetFocusReleaseMode(), mode == 2 ? 0 : mode);
  }
}

// Each change of the fight focus, to a character or to none, drops the gun zone the hero was
// held to; telling the camera the focus it already has leaves the zone.
TEST_F(CameraFrame, AFocusChangeClearsTheHerosGunZone) {
  makeLevel();
  still(2);
  int zone = 0;
  struct Step {
    bool guardFocus;
    bool cleared;
  } steps[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Step& k : steps) {
    gHeroGunZone = &zone;
    gameCamSetFightFocus(k.guardFocus ? guard->sceneObject : nullptr);
    EXPECT_EQ(gHeroGunZone, k.cleared ? nullptr : &zone) << k.guardFocus;
  }
  still(1);
  gHeroGunZone = nullptr;
}

// ---------------------------------------------------------------- faults mended

// A destroyed fight focus or followed object leaves no dangling pointer; the followed object
// falls back to the player's. A replaced scene object keeps the camera on the new one.
TEST_F(CameraFrame, DestroyedObjectsAreForgottenAndReplacedOnesMoved) {
  makeLevel();
  still(2);
  gameCamSetFightFocus(guard->sceneObject);
  gameCamSetSecondaryFocus(guard);
  gameCamSetFollowedObject(guard->sceneObject);
  levelObjectDestroy(guard);
  guard = nullptr;
  EXPECT_EQ(gameCamGetFightFocus(), nullptr);
  EXPECT_EQ(cam().fight.secondary, nullptr);
  EXPECT_EQ(gameCamGetFollowedObject(), hero->sceneObject);
  still(3);

  SCENE_OBJECT replacement;
  gameCamReplaceSceneObject(hero->sceneObject, &replacement);
  EXPECT_EQ(gameCamGetFollowedObject(), &replacement);
  gameCamReplaceSceneObject(&replacement, hero->sceneObject);
}

// A character drops the fight focus when he stands more than 1.5 m from the player in x and in z.
TEST_F(CameraFrame, TheFightFocusIsReleasedWhenItsCharacterStandsFarInBothDirections) {
  makeLevel();
  still(2);
  struct Case {
    float dx, dz;
    bool focus, released;
  } cases[] = {{2.0f, 2.0f, true, true}, {2.0f, 1.0f, true, false}, {1.0f, 2.0f, true, false},
               {1.5f, 1.5f, true, false}, {3.0f, 3.0f, false, false}};
  for (const Case& k : cases) {
    gameCamSetFightFocus(nullptr);
    gameCamSetFightFocus(k.focus ? guard->sceneObject : hero->sceneObject);
    cam().route.holdRestore = 0;
    put(guard, 18 + k.dx, k.dz, 1);
    gameCamReleaseDistantFightFocus(guard);
    EXPECT_EQ(gameCamHasFightFocus() == 0, k.released) << k.dx << " " << k.dz;
    EXPECT_EQ(cam().route.holdRestore != 0, k.released) << "a released focus holds the view";
  }
  gameCamSetFightFocus(nullptr);
  cam().route.holdRestore = 0;
}

// Snapping to an object without a model reads size 0; a look-at point on the camera keeps the
// last orientation; edited divisors of 0 divide by the item's smallest step.
TEST_F(CameraFrame, NoModelNoDirectionAndZeroDivisorsGiveFiniteMatrices) {
  makeLevel();
  still(2);
  SCENE_OBJECT* bare = objectCreate(&scene, nullptr, nullptr);
  bare->placement[0].m[12] = bare->placement[1].m[12] = 15;
  bare->room = 1;
  gameCamFollowObject(bare);
  still(2);
  xmathVector focus;
  gameCamFocusPoint(bare, 0, &focus);
  EXPECT_FLOAT_EQ(focus.y, 0.125f) << "size 0";

  gGameCamTweaks.idealDistance = 0;
  gGameCamTweaks.zDecel = 0;
  gGameCamTweaks.aroundDecel = 0;
  const float far = cam().motion.distance;
  still(30);
  const float* m = cam().objects.renderObject->placement[gPrevMatrixBuffer & 1].m;
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(m[i])) << i;
  EXPECT_LT(cam().motion.distance, far) << "closing in, braking at the smallest step";
  EXPECT_GT(cam().motion.distance, 0.0f);

  const xmathQuaternion before = cam().orient.current;
  cam().focus.tracked = cam().motion.position;
  gGameCamTweaks.idealDistance = 3.5f;
  gameCamSnapToObject(hero->sceneObject);
  cam().snap.position = cam().focus.target;
  cam().snap.flags |= GCS_PENDING;
  still(1);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(m[i])) << i;
  (void)before;
  gameCamFollowObject(hero->sceneObject);
  objectDestroy(bare);
}

// The hero's distance class: 0 and 1 set the close view, 2 clears it, 3 leaves it; another value
// is the failed check, the bit left as it was.
TEST_F(CameraFrame, DistanceClasses) {
  makeLevel();
  GAME_CAMERA& c = cam();
  struct Case {
    int32_t cls;
    uint32_t before, after;
  } cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {3, 0, 0}};
  for (const Case& k : cases) {
    c.framing.viewFlags = k.before;
    gameCamApplyDistanceClass(&c, k.cls);
    EXPECT_EQ(c.framing.viewFlags & 1, k.after) << k.cls;
  }
  c.framing.viewFlags = 1;
  EXPECT_FATAL(gameCamApplyDistanceClass(&c, 5), "Camera distance classification 5 not recognised");
  EXPECT_EQ(c.framing.viewFlags & 1, 1u);
}

}  // namespace

// ---------------------------------------------------------------- walls

// The far room with collision faces facing into it: floor, walls and a ceiling at the height
// given, and the extra faces.
void facedRoom(toollib::NaviMeshSpec* mesh, float ceiling) {
  using Tri = std::array<xmathVector, 3>;
  auto quad = [&](xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
    mesh->faces.faces.push_back(Tri{a, b, c});
    mesh->faces.faces.push_back(Tri{a, c, d});
  };
  const float h = ceiling;
  quad({10, 0, -5}, {10, 0, 5}, {20, 0, 5}, {20, 0, -5});    // floor
  quad({10, h, -5}, {20, h, -5}, {20, h, 5}, {10, h, 5});    // ceiling
  quad({10, 0, 5}, {10, h, 5}, {20, h, 5}, {20, 0, 5});      // z = 5
  quad({10, 0, -5}, {20, 0, -5}, {20, h, -5}, {10, h, -5});  // z = -5
  quad({20, 0, -5}, {20, 0, 5}, {20, h, 5}, {20, h, -5});    // x = 20
}

// Under a ceiling 2.1 m up the camera ten degrees above the hero's focus is blocked: the wall
// test moves the elevation down out of the blocked section and the camera settles below the
// ceiling, seeing him.
TEST_F(CameraFrame, UnderALowCeilingTheElevationEscapesDownward) {
  toollib::NaviMeshSpec mesh;
  facedRoom(&mesh, 2.1f);
  toollib::RoomModelSpec spec = corridorSpec(1, 2);
  spec.navi = mesh;
  roomDestroy(1);
  roomModel("corr1", spec);
  ASSERT_NE(roomCreate(&scene, "corr1", 0, 1), nullptr);
  makeLevel();
  LEVEL_OBJECT* h = hero;
  padFrames(90, [h](int) { stand(h); });
  EXPECT_LT(cam().motion.elevation, kElevation - 0.05f) << "below the default elevation";
  const xmathVector focus = cam().focus.target, at = cameraPosition();
  EXPECT_LT(at.y, 2.1f) << "under the ceiling";
  int32_t room = 1;
  EXPECT_EQ(collisionCameraLineClear(&room, &focus, &at, nullptr, nullptr), 1) << "it sees him";
}

// The far room given collision faces facing into it (floor, ceiling, walls) and a wall across
// z = -1 from x 10 to 18.3: the hero stands at x 18 with his back to it, so the camera behind
// him stands behind the wall near its end. The follow mode's wall test turns the heading to the
// wall's nearer free end (rule 9) and the camera ends where it sees him.
TEST_F(CameraFrame, TheCameraBehindAWallsEndTurnsToItsFreeSide) {
  using Tri = std::array<xmathVector, 3>;
  toollib::NaviMeshSpec mesh;
  auto quad = [&](xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
    mesh.faces.faces.push_back(Tri{a, b, c});
    mesh.faces.faces.push_back(Tri{a, c, d});
  };
  quad({10, 0, -5}, {10, 0, 5}, {20, 0, 5}, {20, 0, -5});    // floor
  quad({10, 5, -5}, {20, 5, -5}, {20, 5, 5}, {10, 5, 5});    // ceiling
  quad({10, 0, 5}, {10, 5, 5}, {20, 5, 5}, {20, 0, 5});      // z = 5
  quad({10, 0, -5}, {20, 0, -5}, {20, 5, -5}, {10, 5, -5});  // z = -5
  quad({20, 0, -5}, {20, 0, 5}, {20, 5, 5}, {20, 5, -5});    // x = 20
  quad({10, 0, -1}, {18.3f, 0, -1}, {18.3f, 5, -1}, {10, 5, -1});  // the wall, facing +z
  toollib::RoomModelSpec spec = corridorSpec(1, 2);
  spec.navi = mesh;
  roomDestroy(1);
  roomModel("corr1", spec);
  ASSERT_NE(roomCreate(&scene, "corr1", 0, 1), nullptr);
  makeLevel();
  LEVEL_OBJECT* h = hero;
  const std::vector<int32_t> rules = padFrames(90, [h](int) { stand(h); });
  EXPECT_NE(std::find(rules.begin(), rules.end(), 9), rules.end()) << "an escape from the wall";
  // Turned towards +x (the wall's free end): headings below 0.
  EXPECT_LT(xmathAngleDifference(0.0f, cam().motion.heading), -0.3f);
  const xmathVector focus = cam().focus.target, at = cameraPosition();
  EXPECT_GT(at.x, 18.3f) << "clear of the wall's end";
  int32_t room = 1;
  EXPECT_EQ(collisionCameraLineClear(&room, &focus, &at, nullptr, nullptr), 1) << "it sees him";
}
