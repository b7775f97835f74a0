#pragma once
// The game camera in a level in play: the corridor mission of our writers, whose hero's creation
// makes the camera, run through the main loop's own pass (or, where a test scripts the pad, the
// pad record as the pad layer leaves it and then the game handler's update of that frame).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "camera/gamecam.h"
#include "core/inputxb.h"
#include "game/game_frame.h"
#include "game/mainloop.h"

namespace camera_test {

constexpr float kDt = 1.0f / 60.0f;

class CameraFrame : public game_frame_test::GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    gGameCamTweaks = GAME_CAMERA_TWEAKS{};
    gCameraFocalAngle = 100.0f;
    gFrameTime = kDt;
    std::memset(&gPad, 0, sizeof gPad);
    sHeld = sPrevious = 0;
    // The level's init installs the camera's stick filter.
    inputSetStickAngleFilter(gameCamStickAngleToTurn);
  }
  void TearDown() override {
    GameFrame::TearDown();
    inputSetStickAngleFilter(nullptr);
    gGameCamTweaks = GAME_CAMERA_TWEAKS{};
    std::memset(&gPad, 0, sizeof gPad);
  }
  // The corridor's hero (still, facing +z at x = 18 in room 1) and its guard; the camera stands.
  void makeLevel() {
    makeCharacters();
    ASSERT_NE(gGameCamera, nullptr) << "the player's creation made the camera";
  }
  // Passes of the main loop with the pad scripted: the level's handler record runs the script
  // where the pad layer has read the pad (its pre-update, before the game's own), at the frame
  // time of a 60 Hz display. Answers the framing rule after each pass.
  std::vector<int32_t> padFrames(int n, const std::function<void(int)>& script) {
    sScript = &script;
    handler.preUpdate = [] {
      gPad.held = sHeld;
      gPad.previous = sPrevious;
      gPad.leftProcX = gPad.leftProcY = gPad.rightProcX = gPad.rightProcY = 0;
      (*sScript)(sFrame);
      sPrevious = gPad.held;
      sHeld = gPad.held;
      gPad.leftMagnitude = std::sqrt(float(gPad.leftProcX * gPad.leftProcX + gPad.leftProcY * gPad.leftProcY));
      // The pad layer's angle (right is negative), turned by the level's stick filter.
      gPad.leftAngle = gPad.leftMagnitude > 0 ? std::atan2(-float(gPad.leftProcX), float(gPad.leftProcY)) : 0.0f;
      if (gPad.leftMagnitude > 0 && gStickAngleFilter) {
        gRawStickAngle = gPad.leftAngle;  // kept by the pad layer before its filter
        gPad.leftAngle = gStickAngleFilter(gPad.leftAngle, 0);
      }
      gFrameTime = kDt;
      gGameHandler.preUpdate();
    };
    std::vector<int32_t> rules;
    for (sFrame = 0; sFrame < n; ++sFrame) {
      mainRunPass();
      rules.push_back(gGameCamera ? gGameCamera->framing.rule : -1);
    }
    handler.preUpdate = gGameHandler.preUpdate;
    sScript = nullptr;
    return rules;
  }
  std::vector<int32_t> still(int n) {
    return padFrames(n, [](int) {});
  }
  // Keeps a character on the corridor's (missing) floor where he stands, so that the camera's
  // focus stays inside the level: a focus outside every room leaves the camera no free distance.
  static void stand(LEVEL_OBJECT* o) {
    const float* m = o->sceneObject->placement[gPrevMatrixBuffer & 1].m;
    put(o, m[12], m[14], o->sceneObject->room);
  }
  static inline const std::function<void(int)>* sScript = nullptr;
  static inline int sFrame = 0;
  static inline uint64_t sHeld = 0, sPrevious = 0;
  static GAME_CAMERA& cam() { return *gGameCamera; }
  static xmathVector cameraPosition() {
    const float* m = cam().objects.renderObject->placement[gPrevMatrixBuffer & 1].m;
    return {m[12], m[13], m[14]};
  }
  // Horizontal distance and elevation of the camera from the point.
  static void measureFrom(const xmathVector& p, float* flat, float* elevation) {
    const xmathVector c = cameraPosition();
    const float dx = c.x - p.x, dz = c.z - p.z;
    *flat = std::sqrt(dx * dx + dz * dz);
    *elevation = std::atan2(c.y - p.y, *flat);
  }
  // Runs of equal values, each once in a row.
  static std::vector<int32_t> runs(const std::vector<int32_t>& v) {
    std::vector<int32_t> out;
    for (int32_t x : v)
      if (out.empty() || out.back() != x) out.push_back(x);
    return out;
  }
};

}  // namespace camera_test
