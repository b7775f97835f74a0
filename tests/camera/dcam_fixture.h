#pragma once
// The director cameras and camera zones in a level in play: the corridor mission of our writers
// (rooms corr0 x 0..10 and corr1 x 10..20, the hero at x 18 in room 1) with camera curves,
// camera points, named entries and zones added, run through the main loop's own pass.
#include <cmath>
#include <vector>

#include "camera/camera.h"
#include "camera/camera_frame.h"
#include "camera/dcam.h"
#include "camera/dcamzone.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/loadpart.h"

namespace dcam_test {

using toollib::MissionWriter;

inline float distance(const xmathVector& a, const xmathVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The rotation rows of a turn about y by a (radians), as the curves store their orientations.
inline void yawRows(float a, float out[16]) {
  const float c = std::cos(a), s = std::sin(a);
  const float m[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
  for (int k = 0; k < 16; ++k) out[k] = m[k];
}

class DcamFrame : public camera_test::CameraFrame {
 protected:
  void SetUp() override {
    CameraFrame::SetUp();
    gDisableZoneCameras = 1;
    gCurrentFixedCamera = nullptr;
    gCurrentRailCamera = nullptr;
    gTimeScale = 1.0f;
    gCameraBorderTarget = 0;
    gCameraBorderSnap = 0;
  }
  void TearDown() override {
    gDirectorCamActive = 0;
    gDisableZoneCameras = 1;
    gCurrentFixedCamera = nullptr;
    gCurrentRailCamera = nullptr;
    gTimeScale = 1.0f;
    gWorldFlags &= ~0xF03C0u;
    CameraFrame::TearDown();
  }
  // The corridor mission with the writer's camera records: objects 2 (a camera at (15, 2, 3))
  // and 3 (a target at (12, 0, 0)), both in room 1, named by entries 0 and 1.
  MissionWriter mission() {
    MissionWriter m = twoRooms();
    cameraObject = m.addObject(15, 2, 3, 1);
    targetObject = m.addObject(12, 0, 0, 1);
    m.addRecord12("", cameraObject);
    m.addRecord12("", targetObject);
    return m;
  }
  // The level made from the mission, as its start leaves it: the director cameras' state reset,
  // the curves measured, and the rooms' zones built as the level group's creation builds them.
  void start(const MissionWriter& m) {
    makeCharacters(m);
    ASSERT_NE(gGameCamera, nullptr);
    ASSERT_NE(gCurrentCamera, nullptr);
    dcamReset();
    dcamMeasureAllCurves();
    for (int id = 0; id < 2; ++id) Mission_BuildRoomBoxes(gRoomTable[id]);
  }
  static void* entry(int32_t i) { return test_support::missionRecordAddress(MT_RECORD12, i); }
  static void* object(int32_t i) { return test_support::missionRecordAddress(MT_OBJECT, i); }
  static const void* curve(int32_t i) { return test_support::missionRecordAddress(MT_DCAM, i); }
  // The render camera's matrix this frame wrote.
  static const xmathMatrix& view() { return gCurrentCamera->object->placement[gPrevMatrixBuffer & 1]; }
  static xmathVector viewPosition() { return {view().m[12], view().m[13], view().m[14]}; }
  // Passes until the shot ends (at most n); answers how many ran with the shot on.
  int32_t runShot(int32_t n) {
    int32_t on = 0;
    for (int32_t f = 0; f < n && gDirectorCamActive; ++f) {
      still(1);
      if (gDirectorCamActive) ++on;
    }
    return on;
  }
  int32_t cameraObject = -1, targetObject = -1;
};

}  // namespace dcam_test
