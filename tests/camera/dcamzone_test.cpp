// Camera zones through the game's frame at 1/60 s: the default setting, nested fixed zones, the
// rail camera's point between samples and beyond the lead, the triggers of entering and
// leaving, and the zone records the mission's reader refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/dcam_fixture.h"
#include "collision/room.h"
#include "level/mission.h"
#include "render/object.h"

namespace dcam_test {
namespace {

uint32_t triggerFlags(int32_t trigger) {
  return missionU32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, trigger)) + 16);
}
constexpr uint32_t kFired = 0x8;

class ZoneFrame : public DcamFrame {
 protected:
  // Camera points 0 (at the camera object) and 1 (a point at (17, 2, -3)); zone subjects are
  // named entry 0.
  MissionWriter zoneMission() {
    MissionWriter m = mission();
    m.cameraPoints.push_back({cameraObject, 0, 1});
    pointObject = m.addObject(17, 2, -3, 1);
    m.cameraPoints.push_back({pointObject, 0, 1});
    return m;
  }
  // A fixed zone about a centre with a half size, its own camera point and a subject.
  static MissionWriter::Zone fixedZone(float x, float half, int32_t point) {
    MissionWriter::Zone z;
    z.subject = 0;
    z.centre[0] = x, z.centre[1] = 1, z.centre[2] = 0;
    for (int k = 0; k < 3; ++k) z.box[k] = -half, z.box[k + 3] = half;
    z.point = point;
    return z;
  }
  // The rail along x at height 3, z -4, from 11 to 19 (eight samples), looking along +z.
  static MissionWriter::Curve rail() { return MissionWriter::Curve::line("rail", {11, 3, -4}, {19, 3, -4}, 1); }
  static MissionWriter::Zone railZone(float lead) {
    MissionWriter::Zone z;
    z.subject = 0;
    z.centre[0] = 15, z.centre[1] = 1, z.centre[2] = 0;
    z.box[0] = -7, z.box[1] = -3, z.box[2] = -4, z.box[3] = 7, z.box[4] = 3, z.box[5] = 4;
    z.curve = 0;
    z.lead = lead;
    return z;
  }
  // The hero put at x on the corridor's axis (the player's position follows his scene object).
  void heroAt(float x) {
    const xmathVector p{x, 0, 0};
    objectSetPosition(hero->sceneObject, &p);
    hero->sceneObject->room = int16_t(x < 10 ? 0 : 1);
  }
  // Enters a rail or a fixed zone about the hero and watches the subject's type-26 trigger: a
  // rail fires it on the frame of entering, a fixed zone on its first update (the next frame).
  void enterAndWatchEntry(bool railed) {
    MissionWriter m = zoneMission();
    if (railed) {
      m.curves.push_back(rail());
      m.zones.push_back(railZone(0));
    } else {
      m.zones.push_back(fixedZone(18, 3, 0));
    }
    toollib::ScriptAsm nothing;
    nothing.ret();
    m.scripts.push_back({nothing.words, 0});
    m.triggers.push_back({toollib::MissionRef{MT_OBJECT, cameraObject}, 0, 26, {}, 0, 0, -1});
    start(m);
    heroAt(18);
    gDisableZoneCameras = 0;
    still(1);
    EXPECT_EQ(zoneMode(), railed ? 2u : 1u);
    EXPECT_EQ(bool(triggerFlags(0) & kFired), railed) << "the frame of entering";
    still(1);
    EXPECT_TRUE(triggerFlags(0) & kFired);
  }
  static uint32_t zoneMode() { return (gWorldFlags >> 6) & 0xF; }
  static xmathVector directed() {
    const xmathMatrix& m = gameCamGetDirectedCamera().matrix;
    return {m.m[12], m.m[13], m.m[14]};
  }
  int32_t pointObject = -1;
};

TEST_F(ZoneFrame, WithTheDefaultSettingNoZoneCameraTakesTheView) {
  MissionWriter m = zoneMission();
  m.zones.push_back(fixedZone(18, 3, 0));
  start(m);
  ASSERT_NE(gRoomTable[1]->dcamVolumes, nullptr) << "the zone is built for the room it touches";
  heroAt(18);
  EXPECT_EQ(gDisableZoneCameras, 1);
  still(10);
  EXPECT_EQ(zoneMode(), 0u);
  EXPECT_EQ(gCurrentFixedCamera, nullptr);
  // Switched on, the same frame's zone gives the view to its camera point.
  gDisableZoneCameras = 0;
  still(2);
  EXPECT_EQ(zoneMode(), 1u);
  ASSERT_NE(gCurrentFixedCamera, nullptr);
  EXPECT_LT(distance(directed(), {15, 2, 3}), 1e-4f) << "a direct zone stands at its point";
}

TEST_F(ZoneFrame, ASmallerNestedZoneTakesOverDirectlyAndLeavingFiresTypeThirtyThree) {
  MissionWriter m = zoneMission();
  m.zones.push_back(fixedZone(15, 5, 0));  // the big zone, camera point 0
  m.zones.push_back(fixedZone(18, 1.5f, 1));  // the small zone about the hero, camera point 1
  toollib::ScriptAsm nothing;
  nothing.ret();
  m.scripts.push_back({nothing.words, 0});
  m.triggers.push_back({toollib::MissionRef{MT_OBJECT, cameraObject}, 0, 33, {}, 0, 0, -1});
  start(m);
  gDisableZoneCameras = 0;
  heroAt(13);
  still(2);
  ASSERT_EQ(zoneMode(), 1u);
  ZONE_FIXED_CAMERA* big = gCurrentFixedCamera;
  ASSERT_NE(big, nullptr);
  EXPECT_LT(distance(directed(), {15, 2, 3}), 1e-4f);
  heroAt(18);
  still(1);
  ASSERT_NE(gCurrentFixedCamera, big) << "the nested zone takes over without leaving the big one";
  EXPECT_EQ(zoneMode(), 1u);
  EXPECT_LT(distance(directed(), {17, 2, -3}), 1e-4f);
  EXPECT_FALSE(triggerFlags(0) & kFired);
  // Out of both boxes (in room 0 the zones of room 0 hold only the big one: out of it as well).
  heroAt(12);
  still(1);
  heroAt(2);
  still(2);
  EXPECT_EQ(zoneMode(), 0u);
  EXPECT_TRUE(triggerFlags(0) & kFired) << "leaving fires the subject's type-33 trigger";
}

TEST_F(ZoneFrame, TheRailPointFollowsThePlayerLinearlyAndStopsBeyondTheLead) {
  MissionWriter m = zoneMission();
  m.curves.push_back(rail());
  m.zones.push_back(railZone(0));
  m.curves.push_back(rail());
  m.zones.push_back(railZone(0.25f));
  // The second rail, of the same place, never takes the view from the first (not smaller).
  start(m);
  ASSERT_NE(gRoomTable[1]->dcamRecords, nullptr);
  ZONE_RAIL_CAMERA* rails = static_cast<ZONE_RAIL_CAMERA*>(gRoomTable[1]->dcamRecords);
  EXPECT_EQ(rails[0].count, 8) << "one sample a whole metre of the rail";
  gDisableZoneCameras = 0;
  heroAt(12);
  still(2);
  ASSERT_EQ(zoneMode(), 2u);
  ASSERT_EQ(gCurrentRailCamera, &rails[0]);
  // Between two samples the camera point keeps level with the player.
  for (float x : {12.3f, 13.0f, 15.5f, 17.9f}) {
    heroAt(x);
    still(1);
    EXPECT_NEAR(directed().x, x, 1e-3f) << x;
    EXPECT_NEAR(directed().z, -4.0f, 1e-4f);
  }
  // Beyond the rail's end it stops at the end.
  heroAt(20.5f);
  still(1);
  EXPECT_NEAR(directed().x, 19.0f, 1e-3f);
  // With a lead of 0.25 (2 m of the rail's 8) a point before the start leads back along the rail,
  // and beyond the lead the camera stops at the curve's start.
  struct Case {
    float x, expected;
  };
  for (Case c : {Case{10.5f, 11.0f + 8.0f * 0.25f * (1 - 0.5f / 2.0f)}, Case{8.5f, 11.0f}}) {
    const xmathVector p{c.x, 1.0f, 0.0f};
    EXPECT_NEAR(dcamRailPosition(&rails[1], p).x, c.expected, 1e-3f) << c.x;
  }
}

TEST_F(ZoneFrame, EnteringARailZoneFiresItsEntryTriggerAtOnce) { enterAndWatchEntry(true); }
TEST_F(ZoneFrame, EnteringAFixedZoneFiresItsEntryTriggerOnItsFirstUpdate) { enterAndWatchEntry(false); }

TEST_F(ZoneFrame, TheReaderRefusesBadCameraRecordsAndTheMissionStillPlays) {
  MissionWriter m = zoneMission();
  m.cameraPoints.push_back({-1, 0, 0});  // no object
  m.curves.push_back(rail());
  m.curves.back().startOrient[0] = 2;  // a row that is not of unit length
  struct Bad {
    const char* name;
    void (*spoil)(MissionWriter::Zone&);
  };
  const Bad bad[] = {
      {"fov mode 3", [](MissionWriter::Zone& z) { z.fovMode = 3; }},
      {"negative use limit", [](MissionWriter::Zone& z) { z.useLimit = -1; }},
      {"lead above 1", [](MissionWriter::Zone& z) { z.lead = 1.5f; }},
      {"box not finite", [](MissionWriter::Zone& z) { z.box[4] = std::nanf(""); }},
      {"refused camera point", [](MissionWriter::Zone& z) { z.point = 2; }},
      {"refused curve", [](MissionWriter::Zone& z) { z.curve = 0; }},
  };
  for (const Bad& b : bad) {
    MissionWriter::Zone z = fixedZone(18, 3, 0);
    b.spoil(z);
    m.zones.push_back(z);
  }
  m.zones.push_back(fixedZone(18, 3, 0));  // the one good zone
  start(m);
  heroAt(18);
  ASSERT_NE(gMissionRoot, nullptr) << "the mission is read";
  EXPECT_EQ(gMissionRoot->cameraPointRefused, (std::vector<uint8_t>{0, 0, 1}));
  EXPECT_EQ(gMissionRoot->curveRefused, (std::vector<uint8_t>{1}));
  for (size_t i = 0; i < std::size(bad); ++i) EXPECT_EQ(gMissionRoot->zoneRefused[i], 1) << bad[i].name;
  EXPECT_EQ(gMissionRoot->zoneRefused.back(), 0);
  EXPECT_EQ(gRoomTable[1]->contentCounts & 0x1F, 1u) << "only the good zone is built";
  gDisableZoneCameras = 0;
  still(2);
  EXPECT_EQ(zoneMode(), 1u);
}

}  // namespace
}  // namespace dcam_test
