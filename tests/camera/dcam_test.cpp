// Director cameras through the game's frame at 1/60 s: the shot on a curve, the queue, the
// choices of place and target, world-up, the end fade and hold, the field of view, the script
// commands that build requests and the refusals of requests that cannot be played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "camera/dcam_fixture.h"
#include "render/camera.h"

namespace dcam_test {
namespace {

constexpr float kPi = 3.14159265f;

int gCallbacks = 0;
void countCallback() { ++gCallbacks; }

// A curve from (11, 2, -3) to (19, 2, -3) whose point starts slowly (no start tangent) and ends
// fast, turning from facing +z to facing +x.
MissionWriter::Curve slowStartCurve() {
  MissionWriter::Curve c = MissionWriter::Curve::line("slow", {11, 2, -3}, {19, 2, -3}, 1);
  c.points[3] = c.points[4] = c.points[5] = 0;
  c.points[6] = 1.6f;  // an end tangent of 16 along x
  yawRows(0, c.startOrient);
  yawRows(kPi / 2, c.endOrient);
  return c;
}

TEST_F(DcamFrame, ACurveShotRunsFromStartToEndAndTurnsWithTheDistanceTravelled) {
  MissionWriter m = mission();
  m.curves.push_back(slowStartCurve());
  start(m);
  const float length = dcamGetCurveLength(curve(0));
  ASSERT_NEAR(length, 8.0f, 0.01f) << "measured at mission start";
  DCAM d;
  d.curve = curve(0);
  d.duration = 2.0f;
  dcamPlay(&d, 1, nullptr);
  ASSERT_EQ(gDirectorCamActive, 1);
  EXPECT_EQ((gWorldFlags >> 16) & 0xF, 1u) << "a director camera drives the view";
  EXPECT_TRUE(guard->worldFlags & LOBJ_WORLD_OUT) << "the shot's start hides the characters";
  std::vector<xmathVector> path;
  std::vector<float> turn;
  while (gDirectorCamActive && path.size() < 200) {
    still(1);
    if (!gDirectorCamActive) break;
    path.push_back(viewPosition());
    turn.push_back(std::atan2(view().m[8], view().m[10]));  // heading of the Z row from +z toward +x
  }
  ASSERT_GE(path.size(), 119u);
  EXPECT_LT(distance(path.front(), {11, 2, -3}), 0.05f) << "starts at the curve's start";
  EXPECT_LT(distance(path.back(), {19, 2, -3}), 1e-3f) << "at its end when the duration is reached";
  // At the frame where half the time has gone, the point has covered well under half the
  // length: the turn follows the distance, not the time.
  float travelled = 0;
  for (size_t k = 1; k < path.size(); ++k) {
    travelled += distance(path[k], path[k - 1]);
    if (k == 59) {
      const float byDistance = (kPi / 2) * travelled / length;
      EXPECT_NEAR(turn[k], byDistance, 0.02f);
      EXPECT_GT(std::fabs(turn[k] - kPi / 4), 0.1f) << "the time's share would turn it 45 degrees";
    }
  }
  EXPECT_NEAR(turn.back(), kPi / 2, 0.02f);
  EXPECT_EQ((gWorldFlags >> 16) & 0xF, 0u) << "handed back";
  EXPECT_FALSE(guard->worldFlags & LOBJ_WORLD_OUT) << "and shows them again";
}

TEST_F(DcamFrame, RequestsDuringAShotWaitFifteenDeepAndEndWithTheHandBack) {
  start(mission());
  DCAM d;
  d.cameraEntry = entry(0);
  d.duration = 0.5f;
  gCallbacks = 0;
  dcamPlay(&d, 1, countCallback);
  for (int i = 0; i < DCAM_QUEUE_SIZE; ++i) dcamPlay(&d, 1, countCallback);
  EXPECT_EQ(gDcam.queued, 15) << "fifteen waiting requests are accepted";
  std::strcpy(gDebugText, "");
  dcamPlay(&d, 1, countCallback);
  EXPECT_EQ(gDcam.queued, 15) << "the sixteenth is refused";
  EXPECT_STREQ(gDebugText, "Too many Director Cams\n");
  // Each shot lasts 30 frames; the queue plays through them one after another.
  EXPECT_NEAR(runShot(1000), 16 * 30 - 1, 16);
  EXPECT_EQ(gDirectorCamActive, 0);
  EXPECT_EQ(gCallbacks, 0) << "the last shot came from the queue: it ends with the hand-back";
  EXPECT_EQ((gWorldFlags >> 16) & 0xF, 0u);
  EXPECT_EQ(gCameraBorderTarget, 0);
  // Alone, a shot's own callback ends it.
  dcamPlay(&d, 1, countCallback);
  runShot(100);
  EXPECT_EQ(gCallbacks, 1);
}

TEST_F(DcamFrame, ACameraMatrixBeatsACameraEntryAndATargetObjectATarget) {
  start(mission());
  xmathMatrix place{};
  place.m[0] = place.m[5] = place.m[10] = place.m[15] = 1;
  place.m[12] = 16, place.m[13] = 3, place.m[14] = -2;
  DCAM d;
  d.cameraEntry = entry(0);  // the camera object at (15, 2, 3)
  d.cameraMatrix = &place;
  d.target = object(targetObject);  // at (12, 0, 0)
  d.targetObject = hero->sceneObject;
  d.duration = 1.0f;
  dcamPlay(&d, 0, nullptr);
  still(2);
  ASSERT_EQ(gDirectorCamActive, 1);
  EXPECT_LT(distance(viewPosition(), {16, 3, -2}), 1e-4f);
  const xmathMatrix& h = hero->sceneObject->placement[gMatrixBuffer & 1];
  const float dx = h.m[12] - 16, dz = h.m[14] + 2;
  const float flat = std::sqrt(dx * dx + dz * dz);
  const float zx = view().m[8], zz = view().m[10], zflat = std::sqrt(zx * zx + zz * zz);
  // Seen from above, the Z row points at the hero, not at the target at x 12.
  EXPECT_NEAR(zx / zflat, dx / flat, 1e-3f);
  EXPECT_NEAR(zz / zflat, dz / flat, 1e-3f);
  EXPECT_GT(view().m[8], 0.0f) << "the hero at x 18 lies ahead toward +x";
}

TEST_F(DcamFrame, WorldUpWithoutATargetGivesTheSecondRowStraightDown) {
  MissionWriter m = mission();
  // The script sets the world-up flag (command 175) and plays the camera entry for 2 s.
  toollib::ScriptAsm code;
  code.imm(1).cs("dcam_flag_20");
  code.record12(0).imm(2).record12(-1).script(-1).script(-1).script(-1).cs("director_camera").ret();
  m.scripts.push_back({code.words, 0});
  start(m);
  executorStartScript(0, 0);
  still(3);
  ASSERT_EQ(gDirectorCamActive, 1) << "the script's request plays";
  EXPECT_TRUE(gDcam.control & DCAM_WORLD_UP);
  EXPECT_EQ(view().m[4], 0.0f);
  EXPECT_EQ(view().m[5], -1.0f);
  EXPECT_EQ(view().m[6], 0.0f);
  EXPECT_EQ(view().m[7], 0.0f);
  EXPECT_LT(distance(viewPosition(), {15, 2, 3}), 1e-4f) << "at the entry's object";
  EXPECT_FLOAT_EQ(gDcam.duration, 2.0f);
}

TEST_F(DcamFrame, TheEndFadeFreezesTheCameraAndTheHoldFollowsIt) {
  start(mission());
  xmathMatrix place{};
  place.m[0] = place.m[5] = place.m[10] = place.m[15] = 1;
  place.m[12] = 14, place.m[13] = 2, place.m[14] = 0;
  DCAM d;
  d.cameraMatrix = &place;
  d.room = 1;
  d.duration = 1.0f;
  struct Case {
    bool queued;
    int32_t frames;  // with the shot on
  };
  // 60 frames of shot; then 30 of fade (frozen) and 15 of hold; with a request waiting, the
  // fade is skipped and the hold alone runs before the next shot.
  for (Case c : {Case{false, 60 + 1 + 30 + 15}, Case{true, 60 + 15}}) {
    place.m[12] = 14;
    dcamPlay(&d, 0, nullptr);
    dcamSetFades(0, 0, 0.5f, 0, 0.25f);
    if (c.queued) dcamPlay(&d, 0, nullptr);
    int32_t on = 0;
    bool movedWhileFrozen = false;
    for (int f = 0; f < 200 && gDirectorCamActive && gDcam.queued == (c.queued ? 1 : 0); ++f) {
      still(1);
      ++on;
      if (gDcam.control & DCAM_FROZEN) {
        place.m[12] += 0.5f;  // the caller moves its matrix: the frozen camera stays
        movedWhileFrozen = movedWhileFrozen || std::fabs(viewPosition().x - 14.0f) > 1e-4f;
      }
    }
    EXPECT_NEAR(on, c.frames, 2) << c.queued;
    EXPECT_FALSE(movedWhileFrozen);
    runShot(300);
  }
}

TEST_F(DcamFrame, FieldOfViewSetAtOnceWithoutAShotChangesNothingAndTheShotStartsAtNinety) {
  start(mission());
  cameraSetFieldOfView(gCurrentCamera, 70.0f);
  dcamSetFov(30.0f, 0);
  EXPECT_FLOAT_EQ(gCurrentCamera->fieldOfView, 70.0f) << "no shot: nothing visible changes";
  DCAM d;
  d.cameraEntry = entry(0);
  d.duration = 0.5f;
  dcamPlay(&d, 1, nullptr);
  EXPECT_FLOAT_EQ(gCurrentCamera->fieldOfView, 90.0f);
  EXPECT_FLOAT_EQ(gDcam.savedFov, 70.0f);
  // An eased change moves at most its speed each frame.
  dcamSetFov(60.0f, 30.0f);
  still(1);
  EXPECT_LT(gCurrentCamera->fieldOfView, 90.0f);
  EXPECT_GT(gCurrentCamera->fieldOfView, 89.0f);
}

TEST_F(DcamFrame, RequestsThatCannotBePlayedAreRefusedByTheirText) {
  MissionWriter m = mission();
  m.curves.push_back(MissionWriter::Curve::line("far", {11, 2, 0}, {19, 2, 0}, 77));
  start(m);
  struct Case {
    const char* name;
    DCAM d;
    const char* text;
  };
  DCAM none;
  DCAM targetOnly;
  targetOnly.target = object(targetObject);
  DCAM noRoom;
  noRoom.curve = curve(0);  // its room id 77 names no room
  DCAM notCurve;
  notCurve.curve = object(0);  // not a record of the curve table
  for (const Case& c : {Case{"nothing", none, "Cant resolve DCam orientation\n"},
                        Case{"a target only", targetOnly, "DCAM error\n"}, Case{"no room", noRoom, "DCAM roomId prob\n"},
                        Case{"an address that is no curve", notCurve, "Cant resolve DCam orientation\n"}}) {
    std::strcpy(gDebugText, "");
    DCAM d = c.d;
    d.duration = 1.0f;
    dcamPlay(&d, 1, nullptr);
    EXPECT_EQ(gDirectorCamActive, 0) << c.name;
    EXPECT_STREQ(gDebugText, c.text) << c.name;
  }
}

TEST_F(DcamFrame, AShotOfNoDurationEndsAtOnceAtItsCurvesEnd) {
  MissionWriter m = mission();
  m.curves.push_back(MissionWriter::Curve::line("flat", {12, 1, 0}, {12, 1, 0}, 1));  // no length
  start(m);
  EXPECT_NEAR(dcamGetCurveLength(curve(0)), 0.0f, 1e-4f);
  DCAM d;
  d.curve = curve(0);
  d.duration = 0;
  dcamPlay(&d, 1, nullptr);
  EXPECT_EQ(runShot(5), 0) << "over on its first frame";
  EXPECT_EQ(gDirectorCamActive, 0);
}

TEST_F(DcamFrame, TheLetterboxBorderEasesTowardItsTargetWhileAShotRuns) {
  start(mission());
  DCAM d;
  d.cameraEntry = entry(0);
  d.duration = 1.0f;
  dcamPlay(&d, 1, nullptr);
  EXPECT_EQ(gCameraBorderTarget, 112);
  // The border eases 2 a frame toward its target.
  const int32_t before = gCurrentCamera->border;
  still(3);
  EXPECT_EQ(gCurrentCamera->border, std::min(before + 6, 112));
}

}  // namespace
}  // namespace dcam_test

namespace dcam_test {
namespace {

TEST_F(DcamFrame, TheScriptCommandsSetTheEasesTheFadesACurvesRoomAndAZonesCameras) {
  MissionWriter m = mission();
  m.curves.push_back(MissionWriter::Curve::line("c", {11, 2, 0}, {19, 2, 0}, 1));
  m.cameraPoints.push_back({cameraObject, 0, 1});
  MissionWriter::Zone z;
  z.subject = 0;
  z.centre[0] = 18, z.centre[1] = 1;
  z.point = 0;
  m.zones.push_back(z);
  toollib::ScriptAsm code;
  code.immf(1.5f).immf(0).cs("dcam_roll");                                  // 190: the time scale
  code.immf(45).immf(2).cs("dcam_angle");                                   // 207: the roll
  code.immf(0.5f).imm(1).immf(0.75f).imm(0).immf(0.25f).cs("dcam_setting");  // 194: the fades
  code.dcam(0).room(0).cs("dcam_room");                                     // 267: the curve's room
  code.ref(31, 0).imm(0).cs("dcam_group");                                  // 102: the zone's cameras
  code.imm(1).cs("dcam_flag_21");                                           // 182: stored only
  code.ret();
  m.scripts.push_back({code.words, 0});
  start(m);
  ASSERT_EQ(gRoomTable[1]->contentCounts & 0x1F, 1u);
  EXPECT_EQ(static_cast<ZONE_FIXED_CAMERA*>(gRoomTable[1]->dcamVolumes)->enabled, 1);
  executorStartScript(0, 0);
  still(1);
  EXPECT_FLOAT_EQ(gTimeScale, 1.5f);
  EXPECT_NEAR(gDcam.rollTarget, 45.0f * kPi / 180.0f, 1e-5f);
  EXPECT_FLOAT_EQ(gDcam.roll.maxSpeed, 2.0f);
  EXPECT_FLOAT_EQ(gDcam.roll.accel, 6.0f);
  EXPECT_TRUE(gDcam.startFadeArmed && gDcam.endFadeArmed);
  EXPECT_EQ(gDcam.startFade.colour & 0xFFFFFFu, 0xFFFFFFu) << "a white start";
  EXPECT_EQ(gDcam.endFade.colour & 0xFFFFFFu, 0u) << "a black end";
  EXPECT_FLOAT_EQ(gDcam.hold, 0.25f);
  EXPECT_EQ(missionI16(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_DCAM, 0)) + dcam_curve::ROOM), 0);
  EXPECT_EQ(static_cast<ZONE_FIXED_CAMERA*>(gRoomTable[1]->dcamVolumes)->enabled, 0);
  EXPECT_TRUE(gDcam.control & DCAM_FLAG_21);
  gTimeScale = 1.0f;
}

}  // namespace
}  // namespace dcam_test
