// The soldiers' action-point callbacks: claiming the nearest free point and pathing to it, and
// once there turning to the way the point faces.
#include <cmath>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/stateaineeds.h"
#include "core/main.h"
#include "core/xmath.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "render/object.h"

namespace {
// The mission object of an action-point entry's point record (block offset), -1 when none.
int64_t pointObject(const void* entry) {
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t at = missionOffsetOf(r, entry);
  if (at < 0) return -1;
  const int64_t record = missionPointer(r, uint32_t(at));
  if (record < 0) return -1;
  const int64_t mo = missionPointer(r, uint32_t(record) + 8);
  return missionIndexOf(r, MT_OBJECT, mo) >= 0 ? mo : -1;
}

// The way the character's action point faces (its placement's third row, flat), false when he
// has none.
bool pointDirection(LEVEL_OBJECT* c, float* x, float* z) {
  const int64_t mo = pointObject(stateAiData(c)->actionPoint);
  if (mo < 0) return false;
  *x = missionF32(gMissionRoot, uint32_t(mo) + 32);
  *z = missionF32(gMissionRoot, uint32_t(mo) + 40);
  return *x != 0 || *z != 0;
}
}  // namespace

int32_t stateAiGoToActionPoint(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  void* entry = Mission_ClaimNearestActionPoint(c);
  const int64_t mo = pointObject(entry);
  if (!entry || mo < 0) return 0;
  stateAiData(c)->actionPoint = entry;
  const MISSION_ROOT* r = gMissionRoot;
  const xmathVector goal{missionF32(r, uint32_t(mo) + 48), missionF32(r, uint32_t(mo) + 52),
                         missionF32(r, uint32_t(mo) + 56)};
  return aiRequestPathToPoint(c, &goal, missionI32(r, uint32_t(mo) + 64), nullptr);
}

// Turns the heading towards the point's way by the character's turn rate; answers facing it
// within 5 degrees (at once when he has no point).
int32_t stateAiTurnToActionPoint(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  float x = 0, z = 0;
  if (!c->ai || !pointDirection(c, &x, &z)) return 1;
  const float tolerance = 0.08726647f;
  const float error = xmathAngleDifference(c->ai->heading, std::atan2(x, z));
  if (std::fabs(error) <= tolerance) return 1;
  const float step = xmathMoveTowards(&c->ai->turnRate, error, c->ai->turnSpeedMax, c->ai->turnSpeedAccel,
                                      gFrameTime * 60.0f, nullptr);
  c->ai->heading = xmathWrapAngle(c->ai->heading + step);
  return std::fabs(xmathAngleDifference(c->ai->heading, std::atan2(x, z))) <= tolerance ? 1 : 0;
}

// The point's way lies behind the character's heading.
int32_t stateAiActionPointBehind(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  float x = 0, z = 0;
  if (!c->ai || !pointDirection(c, &x, &z)) return 0;
  return std::sin(c->ai->heading) * x + std::cos(c->ai->heading) * z < 0 ? 1 : 0;
}
