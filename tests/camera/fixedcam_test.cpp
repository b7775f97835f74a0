// The game camera's other views on the corridor mission of our writers, through the game's own
// frames: fixed cameras reached by travelling through the corridor's portal or by a cut, the
// hold of the hero's way after a cut, the switches that give the view to the fight camera, the
// close-up, the right stick's look-around and the camera's head turns, and the free camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/HeadLook.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "camera/camera.h"
#include "camera/camera_frame.h"
#include "camera/gamecam.h"
#include "collision/camquery.h"
#include "collision/los.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/inputxb.h"
#include "level/levelobj.h"
#include "heromodel.h"
#include "naviwriter.h"
#include "render/object.h"
#include "roommodelwriter.h"

namespace {
using camera_test::CameraFrame;
using camera_test::kDt;

// A placed view at the point looking along the heading (0 along +z, turning towards +x).
xmathMatrix viewAt(xmathVector at, float heading) {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  const float c = std::cos(heading), s = std::sin(heading);
  m.m[0] = c, m.m[2] = -s;  // X axis
  m.m[8] = s, m.m[10] = c;  // Z axis (forward)
  m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
  return m;
}

float distance(const xmathVector& a, const xmathVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class FixedCamera : public CameraFrame {
 protected:
  // The directed camera's call as the camera zones make it.
  static void setFixed(const xmathMatrix& m, int32_t room, uint32_t track, uint32_t travel, uint32_t keepView = 0,
                       uint32_t aimFromFinal = 0, uint32_t direct = 0) {
    gameCamSetDirectedCamera(&m, uint32_t(room) & 0xFFFF, track, 0.0f, travel, keepView, aimFromFinal, direct, 0);
  }
  // Settled behind the hero, who is held where he stands.
  void settle() {
    makeLevel();
    LEVEL_OBJECT* h = hero;
    padFrames(40, [h](int) { stand(h); });
    ASSERT_EQ(cam().route.fixedHold, 0u);
  }
  // Rebuilds room 1 with collision faces facing into it (floor, ceiling, the walls but the one
  // with the doorway to room 0) and the quads given.
  void facedRoomOne(std::vector<std::array<xmathVector, 4>> quads) {
    quads.push_back({{{10, 0, -5}, {10, 0, 5}, {20, 0, 5}, {20, 0, -5}}});  // floor
    quads.push_back({{{10, 5, -5}, {20, 5, -5}, {20, 5, 5}, {10, 5, 5}}});  // ceiling
    quads.push_back({{{10, 0, 5}, {10, 5, 5}, {20, 5, 5}, {20, 0, 5}}});    // z = 5
    quads.push_back({{{10, 0, -5}, {20, 0, -5}, {20, 5, -5}, {10, 5, -5}}});  // z = -5
    quads.push_back({{{20, 0, -5}, {20, 0, 5}, {20, 5, 5}, {20, 5, -5}}});  // x = 20
    toollib::NaviMeshSpec mesh;
    for (const auto& q : quads) {
      mesh.faces.faces.push_back({q[0], q[1], q[2]});
      mesh.faces.faces.push_back({q[0], q[2], q[3]});
    }
    toollib::RoomModelSpec spec = corridorSpec(1, 2);
    spec.navi = mesh;
    roomDestroy(1);
    roomModel("corr1", spec);
    ASSERT_NE(roomCreate(&scene, "corr1", 0, 1), nullptr);
  }
  // A sheet across x (z from z0 to z1, the room's height), its faces toward both sides.
  static std::vector<std::array<xmathVector, 4>> sheetX(float x, float z0, float z1) {
    return {{{{x, 0, z1}, {x, 0, z0}, {x, 5, z0}, {x, 5, z1}}}, {{{x, 0, z0}, {x, 0, z1}, {x, 5, z1}, {x, 5, z0}}}};
  }
};

// ---------------------------------------------------------------- travelling and cutting

// A fixed camera in the next room, out of sight behind a pillar, is reached by travelling to a
// point just before the portal, then to one just past it, then to the fixed position; it arrives
// there in the fixed room and looks at the hero with a level horizon.
TEST_F(FixedCamera, ACameraInTheNextRoomIsReachedThroughThePortal) {
  // A thin pillar in room 1 (x = 13, z -2.5..-1.8) hides the fixed position from the camera
  // behind the hero, not the two points by the portal.
  facedRoomOne(sheetX(13, -2.5f, -1.8f));
  settle();
  const xmathVector final{5, 1.5f, 0};
  setFixed(viewAt(final, float(M_PI) / 2), 0, 1, 1);
  ASSERT_NE(cam().fixed.matrix, nullptr);
  std::vector<int32_t> targets;
  std::vector<xmathVector> path;
  LEVEL_OBJECT* h = hero;
  padFrames(300, [&](int) {
    stand(h);
    if (cam().fixed.routeCount) targets.push_back(cam().fixed.routeTarget);
    path.push_back(cameraPosition());
  });
  const GAME_CAMERA::Fixed& x = cam().fixed;
  ASSERT_EQ(x.routeCount, 3) << "a route through the portal";
  EXPECT_TRUE(x.flags & GCF_PORTAL);
  // The point before the portal stands in the camera's room, the one past it in the next, each
  // 0.333 + "Camera Radius" from the portal's centre (x = 10, the doorway's middle).
  const float off = 0.333f + gGameCamTweaks.radius;
  EXPECT_NEAR(x.routePoint[2].x, 10 + off, 1e-4f);
  EXPECT_NEAR(x.routePoint[1].x, 10 - off, 1e-4f);
  for (int i : {1, 2}) {
    EXPECT_NEAR(x.routePoint[i].z, 0.0f, 1e-4f) << i;
    EXPECT_NEAR(x.routePoint[i].y, 1.5f, 1e-4f) << i;
  }
  EXPECT_EQ(runs(targets), (std::vector<int32_t>{2, 1, 0})) << "before the portal, past it, then the fixed place";
  // It passed through the doorway (z -2..2, y 0..3) and never leapt.
  bool crossed = false;
  for (size_t i = 1; i < path.size(); ++i) {
    EXPECT_LT(distance(path[i], path[i - 1]), 0.21f) << "frame " << i;
    if (path[i - 1].x >= 10 && path[i].x < 10) {
      crossed = true;
      EXPECT_LT(std::fabs(path[i].z), 2.0f);
      EXPECT_LT(path[i].y, 3.0f);
    }
  }
  EXPECT_TRUE(crossed);
  EXPECT_TRUE(x.flags & GCF_ARRIVED);
  EXPECT_LT(distance(cameraPosition(), final), 1e-3f);
  EXPECT_EQ(cam().objects.renderObject->room, 0);
  // Tracking: the forward axis on the hero's look-at point, the horizon level.
  const float* m = cam().objects.renderObject->placement[gPrevMatrixBuffer & 1].m;
  const xmathVector at = cameraPosition(), to = cam().focus.tracked;
  const float len = distance(at, to);
  EXPECT_NEAR((m[8] * (to.x - at.x) + m[9] * (to.y - at.y) + m[10] * (to.z - at.z)) / len, 1.0f, 1e-3f);
  EXPECT_NEAR(m[1], 0.0f, 1e-4f);
}

// The fixed position hidden for good behind a wall across room 1 (x = 15) cuts there at once;
// with the line clear the camera travels there instead, and a direct camera travels straight
// there through the wall. A camera that does not track takes the placed orientation.
struct CutCase {
  bool wall, direct, cut;
  const char* name;
};
class FixedCut : public FixedCamera, public ::testing::WithParamInterface<CutCase> {};

TEST_P(FixedCut, AHiddenFixedPositionGivesACut) {
  const CutCase k = GetParam();
  if (k.wall) facedRoomOne(sheetX(15, -5, 5));
  settle();
  const xmathVector final{12, 1.5f, 3};
  setFixed(viewAt(final, 1.0f), 1, 0, 1, 0, 0, k.direct);
  still(1);
  EXPECT_EQ(cam().fixed.routeCount, 1) << "no portal on the way";
  EXPECT_EQ((cam().fixed.flags & GCF_ARRIVED) != 0, k.cut);
  EXPECT_EQ(distance(cameraPosition(), final) < 1e-4f, k.cut) << "a cut, or a first step of the travel";
  float largest = 0;
  xmathVector last = cameraPosition();
  LEVEL_OBJECT* h = hero;
  padFrames(120, [&](int) {
    stand(h);
    largest = std::max(largest, distance(cameraPosition(), last));
    last = cameraPosition();
  });
  EXPECT_TRUE(cam().fixed.flags & GCF_ARRIVED);
  EXPECT_LT(distance(cameraPosition(), final), 1e-3f);
  if (!k.cut) {
    EXPECT_LT(largest, 0.21f) << "travelled, never cut";
  }
  const float* m = cam().objects.renderObject->placement[gPrevMatrixBuffer & 1].m;
  EXPECT_NEAR(m[8], std::sin(1.0f), 1e-4f) << "the placed orientation";
  EXPECT_NEAR(m[10], std::cos(1.0f), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Lines, FixedCut,
                         ::testing::Values(CutCase{true, false, true, "wall"}, CutCase{false, false, false, "clear"},
                                           CutCase{true, true, false, "directThroughAWall"}),
                         [](const ::testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

// A cut to a fixed camera facing the hero while the stick is held to the right keeps him going his
// way: the stick filter answers no turn for 0.534 s, then the turn under the new view.
TEST_F(FixedCamera, ACutWithTheStickHeldKeepsTheHerosWayForTheHold) {
  settle();
  auto right = [](int) { gPad.leftProcX = 100; };
  padFrames(5, right);
  ASSERT_GT(std::fabs(gPad.leftAngle), 1.0f) << "a turn to the right under the view behind him";
  setFixed(viewAt({18, 1.5f, 4}, float(M_PI)), 1, 0, 0);
  padFrames(1, right);  // the cut
  ASSERT_TRUE(cam().route.fixedHold) << "the cut turned the view round";
  const float raw = std::atan2(-100.0f, 0.0f);
  std::vector<float> turns, expected, headings;
  for (int f = 0; f < 60; ++f) {
    // The turn the filter gives without a hold: from his heading to the stick under the view.
    expected.push_back(xmathAngleDifference(hero->ai->heading, cam().result.heading + raw));
    padFrames(1, right);
    turns.push_back(gPad.leftAngle);  // the filter's answer in this frame's pad pass
    headings.push_back(hero->ai->heading);
  }
  int held = 0;
  while (held < int(turns.size()) && turns[size_t(held)] == 0.0f) ++held;
  EXPECT_NEAR(float(held + 1) * kDt, 0.534f, 2 * kDt) << "no turn while the hold lasts";
  ASSERT_LT(size_t(held + 1), turns.size());
  // His turn from before the cut runs out, and no new one starts while the hold lasts.
  for (int f = held / 2; f < held; ++f) EXPECT_FLOAT_EQ(headings[size_t(f)], headings[size_t(held / 2)]) << f;
  // Then the stick to the right under the view looking back at him turns him.
  EXPECT_GT(std::fabs(expected[size_t(held)]), 0.5f);
  EXPECT_NEAR(turns[size_t(held)], expected[size_t(held)], 1e-3f);
  EXPECT_EQ(cam().route.fixedHold, 0u);
}

// With "Use Fixed Cameras" off setting and releasing do nothing; a room word naming no built room
// is not set; a release snaps back behind the hero unless the record keeps the view.
TEST_F(FixedCamera, TheSwitchTheRoomAndTheRelease) {
  settle();
  const xmathMatrix m = viewAt({12, 1.5f, 3}, 0.5f);
  gGameCamTweaks.useFixedCameras = 0;
  setFixed(m, 1, 0, 0);
  EXPECT_EQ(cam().fixed.matrix, nullptr) << "off: not set";
  gGameCamTweaks.useFixedCameras = 1;
  setFixed(m, 7, 0, 0);
  EXPECT_EQ(cam().fixed.matrix, nullptr) << "room 7 is not built";
  setFixed(m, -1, 0, 0);
  EXPECT_EQ(cam().fixed.matrix, nullptr) << "no room";
  setFixed(m, 1, 0, 0);
  ASSERT_NE(cam().fixed.matrix, nullptr);
  still(2);
  gGameCamTweaks.useFixedCameras = 0;
  gameCamReleaseDirectedCamera();
  EXPECT_NE(cam().fixed.matrix, nullptr) << "off: not released";
  still(2);
  EXPECT_GT(distance(cameraPosition(), {12, 1.5f, 3}), 0.05f) << "while off the follow mode moves the view";
  gGameCamTweaks.useFixedCameras = 1;
  struct Case {
    uint32_t keepView;
    bool snapsBack;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& k : cases) {
    setFixed(m, 1, 0, 0, k.keepView);
    still(3);
    ASSERT_LT(distance(cameraPosition(), {12, 1.5f, 3}), 1e-3f);
    gameCamReleaseDirectedCamera();
    EXPECT_EQ(cam().fixed.matrix, nullptr);
    EXPECT_EQ(cam().fixed.record, nullptr) << "a later snap sets nothing again";
    EXPECT_FLOAT_EQ(cam().fov.target, gCameraFocalAngle);
    still(1);
    EXPECT_EQ(distance(cameraPosition(), {12, 1.5f, 3}) > 1.0f, k.snapsBack) << k.keepView;
    gameCamSnapToObject(hero->sceneObject);
    still(3);
    EXPECT_EQ(cam().fixed.matrix, nullptr);
  }
}

// "FightCam Priority Over Fixed": off, the fixed camera has the view over a fight; on, the fight
// camera wins, and a pair attached to each other drops the focus for the follow mode.
TEST_F(FixedCamera, FightPriorityOverFixed) {
  struct Case {
    uint32_t priority;
    bool attached;
    bool fixedView, fightMode, dropped;
  } cases[] = {{0, false, true, false, false}, {1, false, false, true, false}, {1, true, false, false, true}};
  settle();
  const xmathVector final{12, 1.5f, 3};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "priority " << k.priority << (k.attached ? " attached" : ""));
    gGameCamTweaks.fightPriority = k.priority;
    // The guard as the hero's opponent: his targeting hands the camera the focus each frame.
    harekSetBossOpponent(hero, guard, 4, 0, 0);
    LEVEL_OBJECT* h = hero;
    LEVEL_OBJECT* g = guard;
    auto hold = [h, g](int) {
      stand(h);
      put(g, 18, 2, 1);
    };
    padFrames(2, hold);
    ASSERT_EQ(gameCamGetFightFocus(), guard->sceneObject);
    guard->sceneObject->wearer = k.attached ? hero->sceneObject : nullptr;
    setFixed(viewAt(final, 0.5f), 1, 0, 0);
    padFrames(1, hold);
    EXPECT_EQ(distance(cameraPosition(), final) < 1e-3f, k.fixedView);
    EXPECT_EQ(cam().focus.visible == &cam().fight.lastFocusPoint, k.fightMode) << "the fight mode framed them";
    // A dropped focus holds the view for the hand-back.
    EXPECT_EQ(cam().route.holdRestore != 0, k.dropped);
    guard->sceneObject->wearer = nullptr;
    hero->ai->bossOpponent = nullptr;
    gHarekBossCameraMode = 0;
    gameCamReleaseDirectedCamera();
    gameCamSetFocusReleaseMode(1);
    padFrames(2, [h](int) { stand(h); });
    gameCamSetFocusReleaseMode(0);
    ASSERT_EQ(gameCamGetFightFocus(), nullptr);
  }
  gGameCamTweaks.fightPriority = 0;
}

// A tracking fixed camera whose eye lies on the tracked look-at point has no direction to look:
// it keeps the placed orientation and its matrix stays finite.
TEST_F(FixedCamera, ATrackingCameraOnItsLookAtPointKeepsThePlacedOrientation) {
  settle();
  // A model-less object standing still: its look-at point settles exactly on its focus point.
  SCENE_OBJECT* bare = objectCreate(&scene, nullptr, nullptr);
  bare->placement[0].m[12] = bare->placement[1].m[12] = 15;
  bare->room = 1;
  gameCamFollowObject(bare);
  still(30);
  xmathVector on;
  gameCamFocusPoint(bare, 0, &on);
  ASSERT_LT(distance(cam().focus.tracked, on), 1e-6f);
  setFixed(viewAt(on, 2.0f), 1, 1, 0);
  still(2);
  const float* m = cam().objects.renderObject->placement[gPrevMatrixBuffer & 1].m;
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(m[i])) << i;
  EXPECT_LT(distance(cameraPosition(), cam().focus.tracked), 1e-5f) << "the eye on the look-at point";
  EXPECT_NEAR(m[8], std::sin(2.0f), 1e-4f) << "the placed orientation";
  EXPECT_NEAR(m[10], std::cos(2.0f), 1e-4f);
  gameCamReleaseDirectedCamera();
  gameCamFollowObject(hero->sceneObject);
  objectDestroy(bare);
}

// ---------------------------------------------------------------- close-up

// The close-up stands 0.1 m from the point under the hero's head at once, releasing a fixed
// camera; off, the follow mode takes the view back to its distance.
TEST_F(FixedCamera, TheCloseUpStandsATenthOfAMetreFromTheHead) {
  settle();
  setFixed(viewAt({12, 1.5f, 3}, 0.5f), 1, 0, 0);
  still(2);
  gameCamSetCloseUpMode(hero, 1);
  EXPECT_EQ(cam().fixed.matrix, nullptr) << "the fixed camera is released";
  EXPECT_EQ(cam().look.state(), 0u);
  LEVEL_OBJECT* h = hero;
  const std::vector<int32_t> rules = padFrames(3, [h](int) { stand(h); });
  EXPECT_EQ(rules, (std::vector<int32_t>{13, 13, 13}));
  xmathVector head;
  objectGetBonePosition(hero->sceneObject, &head, 0x4000, 0, 0);
  EXPECT_NEAR(cam().motion.lookAt.y, head.y - 0.1f, 1e-4f) << "under the head";
  EXPECT_NEAR(distance(cameraPosition(), cam().motion.lookAt), 0.1f, 1e-4f) << "no lag";
  gameCamSetCloseUpMode(hero, 0);
  padFrames(120, [h](int) { stand(h); });
  EXPECT_NE(cam().framing.rule, 13);
  EXPECT_NEAR(distance(cameraPosition(), cam().motion.lookAt), 3.5f, 0.05f) << "back to the follow distance";
}

// ---------------------------------------------------------------- look-around

// A right-stick script: idle, steering while the stick is pushed, the steered view held when it is
// let go, and idle again once the hero moves.
TEST_F(FixedCamera, TheRightStickWalksTheLookAroundStates) {
  settle();
  // A walking animation of the hero's set and a state playing it: he moves once it is set.
  uint32_t walk = 0;
  float longest = 0;
  for (const toollib::AnimSpec& a : toollib::heroAnimSpecs())
    if (!a.groundKeys.empty() && (a.groundKeys[0][1] != 0 || a.groundKeys[0][3] != 0) && a.duration > longest)
      walk = a.id, longest = a.duration;
  ASSERT_NE(walk, 0u);
  const CONTROL_STATE walking = {"walking", walk, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  LEVEL_OBJECT* h = hero;
  std::vector<int32_t> states;
  padFrames(120, [&](int f) {
    stand(h);
    if (f >= 10 && f < 40) gPad.rightProcX = 100;
    if (f == 80) controlStateSet(h, &walking, 0);
    states.push_back(int32_t(cam().look.state()));
  });
  EXPECT_EQ(runs(states), (std::vector<int32_t>{0, 2, 7, 0})) << "held while he stands, idle once he walks";
  EXPECT_EQ(states[79], 7) << "the view held while he stood";
  hero->ai->currentState = &game_frame_test::kStill;
}

// The two tests of the look-around over every state.
TEST_F(FixedCamera, TheHeadLookTestsOverEveryState) {
  settle();
  const int32_t inHeadLook[8] = {0, 1, 1, 0, 1, 1, 1, 0};
  for (uint32_t s = 0; s < 8; ++s) {
    cam().look.setState(s);
    EXPECT_EQ(gameCamIsInHeadLook(), inHeadLook[s]) << s;
    EXPECT_EQ(gameCamIsHeadLookActive(), s != 0 ? 1 : 0) << s;
  }
  cam().look.setState(0);
}

// In a special stance (against a wall) the steered view stays within a sixth of a turn of his
// facing and an eighth up or down; out of it the stick turns the view further.
TEST_F(FixedCamera, ASpecialStanceLimitsTheSteeredView) {
  struct Case {
    bool stance;
    bool limited;
  } cases[] = {{true, true}, {false, false}};
  settle();
  LEVEL_OBJECT* h = hero;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stance ? "stance" : "free");
    gameCamSnapToObject(hero->sceneObject);
    padFrames(40, [h](int) { stand(h); });
    float worstHeading = 0, worstElevation = 0;
    padFrames(150, [&](int) {
      stand(h);
      if (k.stance)
        h->ai->charFlags |= HF_WALL;
      else
        h->ai->charFlags &= ~HF_WALL;
      gPad.rightProcX = 127;
      gPad.rightProcY = 127;
      if (cam().look.state() == 2) {
        worstHeading = std::max(worstHeading, std::fabs(xmathAngleDifference(h->ai->heading, cam().framing.heldHeading)));
        worstElevation = std::max(worstElevation, std::fabs(cam().framing.heldElevation));
      }
    });
    EXPECT_GT(worstHeading, 0.5f) << "the stick turned the view";
    EXPECT_EQ(worstHeading <= 1.0471976f + 1e-4f, k.limited) << worstHeading;
    if (k.limited) {
      EXPECT_LE(worstElevation, 0.7853982f + 1e-4f);
    }
    hero->ai->charFlags &= ~HF_WALL;
    padFrames(5, [h](int) { stand(h); });
  }
}

// The camera's head turn: started only while it follows the looker and is not looking about, its
// end stops it (state 6, then idle); a snap stops it as well.
TEST_F(FixedCamera, TheCamerasHeadTurnStartsAndEnds) {
  settle();
  gameCamLookAtObject(guard, hero);
  EXPECT_EQ(cam().look.state(), 0u) << "the guard is not followed";
  cam().look.setState(7);
  gameCamLookAtObject(hero, guard);
  EXPECT_EQ(headLookGetTargetObject(hero), nullptr) << "not while looking about";
  cam().look.setState(0);
  gameCamHeadLookAt(hero, guard);
  EXPECT_EQ(cam().look.state(), 3u);
  EXPECT_EQ(headLookGetTargetObject(hero), guard);
  LEVEL_OBJECT* h = hero;
  padFrames(2, [h](int) { stand(h); });
  EXPECT_EQ(cam().look.state(), 3u) << "kept while the sticks rest";
  gameCamHeadLookRelease(hero);
  EXPECT_EQ(cam().look.state(), 6u);
  ASSERT_NE(headLookRecord(hero), nullptr);
  EXPECT_TRUE(headLookRecord(hero)->flags & HEAD_LOOK_RELEASED) << "the turn fades out";
  padFrames(1, [h](int) { stand(h); });
  EXPECT_EQ(cam().look.state(), 0u);
  gameCamEndLookAtObject();
  EXPECT_EQ(cam().look.state(), 0u) << "no turn of the camera's to end";

  gameCamLookAtObject(hero, guard);
  ASSERT_EQ(cam().look.state(), 3u);
  gameCamSnapToObject(hero->sceneObject);
  EXPECT_EQ(cam().look.state(), 0u) << "a snap ends it";
  EXPECT_TRUE(headLookRecord(hero)->flags & HEAD_LOOK_RELEASED);
}

// ---------------------------------------------------------------- the free camera

// "Direct Control": the right stick turns the camera, the left moves it (not while "Lock Direct
// Camera" is on), its horizon stays level, and "Stop Ravvik In Direct Camera" holds the hero.
TEST_F(FixedCamera, TheFreeCameraSteersWithoutRoll) {
  settle();
  gGameCamTweaks.directControl = 1;
  struct Case {
    uint32_t lock;
    bool moves;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lock ? "locked" : "free");
    gGameCamTweaks.lockDirect = k.lock;
    const xmathVector before = cameraPosition();
    const float heading = cam().result.heading;
    float worstRoll = 0;
    padFrames(30, [&](int) {
      gPad.rightX = 100, gPad.rightY = 60, gPad.leftY = 100;
      const float* m = cam().objects.renderObject->placement[gPrevMatrixBuffer & 1].m;
      worstRoll = std::max(worstRoll, std::fabs(m[1]));
    });
    const float* m = cam().objects.renderObject->placement[gPrevMatrixBuffer & 1].m;
    worstRoll = std::max(worstRoll, std::fabs(m[1]));
    EXPECT_LT(worstRoll, 1e-5f);
    EXPECT_GT(std::fabs(xmathAngleDifference(heading, cam().result.heading)), 0.05f) << "it turned";
    EXPECT_EQ(distance(before, cameraPosition()) > 0.1f, k.moves);
  }
  EXPECT_EQ(gCameraHoldsPlayer, 0u);
  gGameCamTweaks.stopHeroInDirect = 1;
  still(1);
  EXPECT_EQ(gCameraHoldsPlayer, 1u);
  gGameCamTweaks.directControl = 0;
  still(1);
  EXPECT_EQ(gCameraHoldsPlayer, 0u) << "only while the free camera runs";
  gGameCamTweaks.stopHeroInDirect = 0;
}

}  // namespace
