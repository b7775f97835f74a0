#pragma once
// A director-camera shot from a placed matrix in room 0, played for its time as a script's shot
// is: it holds the view until it hands it back by itself. The request stays alive with the shot.
#include "camera/dcam.h"
#include "core/xmath.h"

namespace test_support {

struct PlacedShot {
  xmathMatrix place{};
  DCAM shot;
  explicit PlacedShot(float seconds) {
    place.m[0] = place.m[5] = place.m[10] = place.m[15] = 1;
    shot.cameraMatrix = &place;
    shot.room = 0;
    shot.duration = seconds;
    dcamPlay(&shot, 0, nullptr);
  }
  PlacedShot(const PlacedShot&) = delete;
  PlacedShot& operator=(const PlacedShot&) = delete;
};

}  // namespace test_support
