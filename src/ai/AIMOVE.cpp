// Route following: the step along mission routes and requested paths, route ends and
// assignments, path requests and re-paths, the straight-walk test, collision notices, ordinals,
// dormancy, vehicles on rails and the placement accessors.
#include "ai/AIMOVE.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ai/AIOBJECT.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/aimoveneeds.h"
#include "ai/controlstate.h"
#include "ai/stateaineeds.h"
#include "ai/statehooks.h"
#include "core/gamestate.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "core/useful.h"
#include "host/le.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/vehicle.h"
#include "render/light.h"
#include "render/object.h"

// Steers AI walkers from point to point and drives vehicles along rails. Walkers share one record,
// ROUTE_FOLLOW: with its route set, the points come from the mission block; with route null, they
// come from ai->path. aiMoveSetRoute or aiRequestPathToPoint fills the record, then
// aiMoveStepRoute or aiMoveFollowPath hands up to four points to aiMoveStepAlongPoints, which
// turns the heading, judges arrival and advances the index. Vehicles use RAIL_FOLLOW:
// aiMoveStartRailRoute sets it up and aiMoveRailUpdate steps it, adding to frameMotion. Mission
// records are addressed by offset from gMissionRoot, and aiRouteCheckAll has to run before routes
// are started.
uint8_t gAiOrdinalCounter = 0;

namespace {
// Stored as lastDistance whenever a new point is taken, so the first step toward it looks neither
// like an overshoot (d > lastDistance) nor like progress (a gain below 1).
constexpr float kFarDistance = 9999.9f;
constexpr uint32_t SF_RESUMED_AT_INDEX = 1u << 29;
constexpr uint32_t SF_ROUTE_END = 1u << 31;
constexpr uint32_t SF_SPAWNED = 1u << 8;
constexpr uint32_t SF_DIRECT_PATH = AI_STATE_DIRECT_PATH;
constexpr uint32_t SF_CHASE_SIGHTING = 1u << 19;
constexpr uint32_t SF_BLOCKED = 1u << 20;
constexpr uint32_t WF_NEW_POINT = 1u << 11;
constexpr uint64_t CSF_FAST = 1ull << 11;

// ---- placements ----
xmathMatrix* currentPlacement(LEVEL_OBJECT* c) {
  return c && c->sceneObject ? &c->sceneObject->placement[gMatrixBuffer & 1] : nullptr;
}
// The placement being built for this frame, picked by gPrevMatrixBuffer; the rail code writes its
// turned axes here while it reads currentPlacement.
xmathMatrix* newPlacement(LEVEL_OBJECT* c) {
  return c && c->sceneObject ? &c->sceneObject->placement[gPrevMatrixBuffer & 1] : nullptr;
}
xmathVector translation(const xmathMatrix* m) { return m ? xmathVector{m->m[12], m->m[13], m->m[14]} : xmathVector{0, 0, 0}; }
xmathVector currentPosition(LEVEL_OBJECT* c) { return translation(currentPlacement(c)); }
int32_t roomOf(const LEVEL_OBJECT* o) { return o && o->sceneObject ? o->sceneObject->room : -1; }
// Answers 0 for an object without AI or state, so every flag test on it fails and it gets the slow
// turn speed and the wide radius.
uint64_t stateFlagsOf(const LEVEL_OBJECT* c) {
  return c && c->ai && c->ai->currentState ? c->ai->currentState->stateFlags : 0;
}
bool fastState(const LEVEL_OBJECT* c) { return (stateFlagsOf(c) & CSF_FAST) != 0; }

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The approximate length of the x and z of a vector: the larger plus a quarter of the other.
float approxHorizontal(const xmathVector& v) {
  // For x 3 and z 4 this gives 4 + 0.75 = 4.75 where the true length is 5. Distances from here are
  // compared with each other and with the arrival radius, so both sides must use the same measure.
  const float ax = std::fabs(v.x), az = std::fabs(v.z);
  return ax > az ? ax + 0.25f * az : az + 0.25f * ax;
}
xmathVector unit(const xmathVector& v) {
  xmathVector out;
  xmathNormalizeVector(&v, &out);
  return out;
}
xmathVector unit2D(const xmathVector& v) {
  // The height is dropped before normalizing, so a slope does not shorten the horizontal
  // direction.
  xmathVector flat{v.x, 0.0f, v.z}, out;
  xmathNormalizeVector(&flat, &out);
  return out;
}

// ---- the mission block ----
int64_t routeOffset(const uint8_t* route) { return missionOffsetOf(gMissionRoot, route); }
uint8_t* blockAddress(int64_t offset) { return missionAddress(gMissionRoot, offset); }
const char* characterName(const void* missionCharacter) {
  const int64_t at = missionOffsetOf(gMissionRoot, missionCharacter);
  const char* name = at >= 0 ? missionText(gMissionRoot, uint32_t(at)) : nullptr;
  return name ? name : "(unnamed)";
}
// The assignment list of a mission character and its entry count.
uint8_t* assignmentList(const void* missionCharacter) {
  const int64_t at = missionOffsetOf(gMissionRoot, missionCharacter);
  return at < 0 ? nullptr : blockAddress(missionPointer(gMissionRoot, uint32_t(at) + 12));
}
int32_t assignmentCount(const void* missionCharacter) {
  const int64_t at = missionOffsetOf(gMissionRoot, missionCharacter);
  return at < 0 ? 0 : missionI32(gMissionRoot, uint32_t(at) + 16);
}
// An assignment entry is 8 bytes: the route pointer at 0, the repeat count at 4 and the wait at
// the route's end at 6.
uint8_t* entryRoute(const uint8_t* entry) {
  const int64_t at = missionOffsetOf(gMissionRoot, entry);
  return at < 0 ? nullptr : blockAddress(missionPointer(gMissionRoot, uint32_t(at)));
}
uint16_t entryU16(const uint8_t* entry, uint32_t offset) {
  const int64_t at = missionOffsetOf(gMissionRoot, entry);
  return at < 0 ? 0 : missionU16(gMissionRoot, uint32_t(at) + offset);
}
// The caller keeps index below the entry count; routeEnd does so by wrapping to 0 when it moves
// on.
uint8_t* entryAt(uint8_t* list, int32_t index) {
  const int64_t at = missionOffsetOf(gMissionRoot, list);
  if (at < 0 || index < 0) return nullptr;
  return blockAddress(at + 8 * int64_t(index));
}

// The points a step looks at: the target and up to three after it (null past the end).
struct Neighbours {
  xmathVector p[4];
  bool has[4] = {};
  // The pointer leads into this object, so the Neighbours must outlive the call it is passed to.
  // p[k] holds a point only where has[k] is true.
  const xmathVector* at(int k) const { return has[k] ? &p[k] : nullptr; }
};
// With 3 points and index 1, entries 0 and 1 are set and 2 and 3 stay null, which tells the step
// that the route ends there.
Neighbours routeNeighbours(const uint8_t* route, int32_t index) {
  Neighbours n;
  for (int k = 0; k < 4; ++k) n.has[k] = aiRoutePoint(route, index + k, &n.p[k]);
  return n;
}
Neighbours pathNeighbours(const PATH_RESULT& path, int32_t index) {
  Neighbours n;
  for (int k = 0; k < 4; ++k) {
    const int32_t i = index + k;
    if (path.points && i >= 0 && i < path.count) {
      n.p[k] = path.points[i].position;
      n.has[k] = true;
    }
  }
  return n;
}

void fireTrigger(int32_t type, void* subject) {
  scriptClearTriggerResult(&gScriptExecutor);
  scriptFireTrigger(&gScriptExecutor, type, subject);
}

// A route's end (the step has just passed its last point).
int32_t routeEnd(LEVEL_OBJECT* c, ROUTE_FOLLOW* rf, const xmathMatrix* newP) {
  // Returns 1 when the caller should treat the route as over and 0 when a route has been started
  // again. Without an assignment list the first end is final.
  c->stateFlags |= SF_ROUTE_END;
  fireTrigger(3, c->missionObject);
  if (!rf->assignments) return 1;
  uint8_t* e = entryAt(rf->assignments, rf->assignmentIndex);
  // Read before e may move on to the next entry, so the wait belongs to the route just finished.
  rf->endWait = entryU16(e, 6);
  int32_t answer = 0;
  // A repeat count of 0 repeats the same entry without end. With a count of 2, the first end
  // leaves repeatsLeft at 1 and restarts the route; the second brings it to 0 and moves on to the
  // next entry, or back to entry 0 after the last.
  if (entryU16(e, 4) != 0) {
    rf->repeatsLeft = uint8_t(rf->repeatsLeft - 1);
    if (rf->repeatsLeft == 0) {
      const int32_t next = rf->assignmentIndex + 1;
      rf->assignmentIndex = next < assignmentCount(rf->missionCharacter) ? uint8_t(next) : 0;
      e = entryAt(rf->assignments, rf->assignmentIndex);
      rf->repeatsLeft = uint8_t(entryU16(e, 4));
      answer = (c->stateFlags & SF_RESUMED_AT_INDEX) ? 1 : 0;
    }
  }
  // This also holds when the first entry is merely being repeated. The route is not restarted, so
  // pointIndex stays past the last point and aiMoveStepRoute keeps answering 1.
  if (rf->assignmentIndex == 0 && (c->stateFlags & SF_SPAWNED) && c->ai->alertLevel == HUNTING) return 1;
  const AI_ROUTE_START again{rf->missionCharacter, e, rf->assignmentIndex};
  aiMoveSetRoute(c, &again, rf);
  xmathVector p0, p1;
  // Must follow aiMoveSetRoute, which clears sharpTurn and may leave route null. The bend judged
  // is the one at the new route's first point, between the way there and the leg to the second.
  rf->sharpTurn = rf->route && aiRoutePoint(rf->route, 0, &p0) && aiRoutePoint(rf->route, 1, &p1) &&
                          aiMoveIsSharpTurn(c, rf, newP, aiRouteCount(rf->route), &p0, &p1)
                      ? 1
                      : 0;
  return answer;
}
}  // namespace

// ---------------------------------------------------------------- mission route records

int32_t aiRouteCount(const uint8_t* route) {
  // A route record is 28 bytes: the points pointer at 4, the point count at 8, the wait settings
  // at 12, 14 and 16, and the picked wait at 18 and 20.
  const int64_t at = routeOffset(route);
  return at < 0 ? 0 : missionI32(gMissionRoot, uint32_t(at) + 8);
}
namespace {
// Finds a point's 24 bytes: position at 0, room at 12, object pointer at 16, wait at 20. A bad
// index or a record that does not fit gives -1, which the accessors below turn into false, -1,
// null or 0.
int64_t pointOffset(const uint8_t* route, int32_t index) {
  const int64_t at = routeOffset(route);
  if (at < 0 || index < 0 || index >= missionI32(gMissionRoot, uint32_t(at) + 8)) return -1;
  const int64_t points = missionPointer(gMissionRoot, uint32_t(at) + 4);
  if (points < 0) return -1;
  const int64_t p = points + 24 * int64_t(index);
  return missionFits(gMissionRoot, uint64_t(p), 24) ? p : -1;
}
}  // namespace
// On false, out is left as it was.
bool aiRoutePoint(const uint8_t* route, int32_t index, xmathVector* out) {
  const int64_t p = pointOffset(route, index);
  if (p < 0) return false;
  *out = {missionF32(gMissionRoot, uint32_t(p)), missionF32(gMissionRoot, uint32_t(p) + 4),
          missionF32(gMissionRoot, uint32_t(p) + 8)};
  return true;
}
int32_t aiRoutePointRoom(const uint8_t* route, int32_t index) {
  const int64_t p = pointOffset(route, index);
  return p < 0 ? -1 : missionI32(gMissionRoot, uint32_t(p) + 12);
}
void* aiRoutePointObject(const uint8_t* route, int32_t index) {
  const int64_t p = pointOffset(route, index);
  return p < 0 ? nullptr : blockAddress(missionPointer(gMissionRoot, uint32_t(p) + 16));
}
float aiRoutePointWait(const uint8_t* route, int32_t index) {
  const int64_t p = pointOffset(route, index);
  return p < 0 ? 0.0f : missionF32(gMissionRoot, uint32_t(p) + 20);
}
int16_t aiRouteI16(const uint8_t* route, uint32_t offset) {
  const int64_t at = routeOffset(route);
  return at < 0 ? 0 : missionI16(gMissionRoot, uint32_t(at) + offset);
}
// Changes the loaded mission block itself, so everyone who follows this route sees the new value.
void aiRoutePutI16(uint8_t* route, uint32_t offset, int16_t value) {
  const int64_t at = routeOffset(route);
  if (at >= 0 && missionFits(gMissionRoot, uint64_t(at) + offset, 2)) le::put16(route + offset, uint16_t(value));
}

// Returns the reason for refusing the route at offset o, or null when it can be used. The count
// and the extent are checked before the loop, because the loop reads every point.
const char* aiRouteCheck(const MISSION_ROOT* r, uint32_t o) {
  const int32_t n = missionI32(r, o + 8);
  const int64_t points = missionPointer(r, o + 4);
  if (points < 0) return "it has no points";
  if (n <= 0) return "its point count is not above 0";
  // The product is taken in 64 bits: 178956971 points times 24 is 4294967304, which would wrap to
  // 8 in 32 bits and seem to fit.
  if (!missionFits(r, uint64_t(points), uint64_t(n) * 24)) return "its points run outside the mission";
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t p = uint32_t(points) + 24 * uint32_t(k);
    const int32_t room = missionI32(r, p + 12);
    // Room -1 is allowed and stands for no room; the upper bound is the size of the room table.
    if (room < -1 || room >= int64_t(r->tables[MT_ROOM].count)) return "a point's room is out of range";
    for (uint32_t c = 0; c < 3; ++c)
      if (!std::isfinite(missionF32(r, p + 4 * c))) return "a point is not finite";
  }
  return nullptr;
}

void aiRouteCheckAll(MISSION_ROOT* r) {
  if (!r) return;
  // One flag per route, all cleared first, so a second run does not keep refusals from the first.
  r->routeRefused.assign(r->tables[MT_ROUTE].count, 0);
  for (uint32_t i = 0; i < r->tables[MT_ROUTE].count; ++i) {
    const char* why = aiRouteCheck(r, r->tables[MT_ROUTE].offset + 28 * i);
    if (!why) continue;
    r->routeRefused[i] = 1;
    plat_debug_printf("Route %u refused: %s\n", unsigned(i), why);
  }
}

bool aiRouteIsRefused(const uint8_t* route) {
  const int32_t i = missionIndexOf(gMissionRoot, MT_ROUTE, routeOffset(route));
  if (i < 0) return true;  // not a route of the mission
  // An index past the end of the flags counts as not refused, so the answer means something only
  // after aiRouteCheckAll has filled them.
  return size_t(i) < gMissionRoot->routeRefused.size() && gMissionRoot->routeRefused[size_t(i)];
}

// ---------------------------------------------------------------- starting and restarting

bool aiMoveStartRoute(LEVEL_OBJECT* c, const AI_ROUTE_START* start) {
  if (!c || !c->ai || !start) return false;
  ROUTE_FOLLOW* rf = &c->ai->routeFollow;
  rf->assignmentIndex = uint8_t(start->index);
  // Without an entry the route is walked once. Later rounds go from routeEnd straight to
  // aiMoveSetRoute, which leaves repeatsLeft alone; coming through here again would reload the
  // count.
  rf->repeatsLeft = start->entry ? uint8_t(entryU16(start->entry, 4)) : 1;
  return aiMoveSetRoute(c, start, rf);
}

bool aiMoveSetRoute(LEVEL_OBJECT* c, const AI_ROUTE_START* start, ROUTE_FOLLOW* rf) {
  // Without an entry the route already in rf is used, so the caller has to put it there first.
  if (start->entry) rf->route = entryRoute(start->entry);
  if (!rf->route || aiRouteIsRefused(rf->route)) {
    // Mission data, not a program fault: the character stands, and its route step reports the
    // route as ended.
    plat_debug_printf("char %s has no valid path\n", characterName(start->missionCharacter));
    rf->route = nullptr;
    rf->assignments = nullptr;
    rf->pointIndex = 0;
    rf->stuck = 0;
    rf->speedsPending = 0;
    rf->routeState = 0;
    // Tells a refused route from no route at all: with route null, aiMoveStepRoute answers 1
    // (ended) when this is set and 0 when it is not.
    rf->refused = 1;
    rf->missionCharacter = start->missionCharacter;
    return false;
  }
  rf->refused = 0;
  aiMoveRestartRoute(c, rf);
  rf->routeState = 0;
  rf->missionCharacter = start->missionCharacter;
  // Has to come after aiMoveRestartRoute, which clears assignments. Without an entry the list
  // stays null, so the route's first end is its last.
  if (start->entry) rf->assignments = assignmentList(c->missionEntry);
  return true;
}

// Resets the record for the first point of either source. With route null it aims at ai->path, so
// the path must be filled before the call. Speeds are left to the first step, which has the
// neighbouring points at hand.
void aiMoveRestartRoute(LEVEL_OBJECT* c, ROUTE_FOLLOW* rf) {
  rf->lastDistance = kFarDistance;
  rf->assignments = nullptr;
  rf->pointIndex = 0;
  rf->stuck = 0;
  rf->speedsPending = 1;
  rf->sharpTurn = 0;
  rf->ticksAtPoint = 0;
  rf->tickFraction = 0.0f;
  rf->facingDone = 0;
  rf->progress = 0.0f;
  c->worldFlags &= ~WF_NEW_POINT;
  if (rf->route) aiMovePickRouteWait(rf->route);
  aiMoveAimAtPoint(c, rf);
}

void aiMovePickRouteWait(uint8_t* route) {
  const int16_t shortest = aiRouteI16(route, 12), longest = aiRouteI16(route, 14), pause = aiRouteI16(route, 16);
  if (pause > 0 && longest > 0) {
    const int32_t spread = int32_t(longest) - int32_t(shortest);
    const int32_t r = ranrot_int(0, 0x7FFF);
    // The waits are in units of 60 ticks and the longest is not reached when it exceeds the
    // shortest: with 2 and 5 the spread is 3, a draw of 7 gives 7 % 3 = 1, and 120 + 60 = 180
    // ticks are stored. Equal bounds skip the division by zero.
    const int32_t extra = spread != 0 ? 60 * (r % spread) : 0;
    aiRoutePutI16(route, 18, int16_t(uint16_t(60 * int32_t(shortest) + extra)));
    aiRoutePutI16(route, 20, -1);
  } else {
    aiRoutePutI16(route, 18, -1);
    aiRoutePutI16(route, 20, -1);
  }
}

// Fixes the direction from the character to the current point once per leg. aiMoveStepAlongPoints
// measures against it to tell when the point has been passed, so it must be renewed whenever
// pointIndex changes. If the point cannot be read, the old direction stays.
void aiMoveAimAtPoint(LEVEL_OBJECT* c, ROUTE_FOLLOW* rf) {
  xmathVector target;
  if (rf->route) {
    if (!aiRoutePoint(rf->route, rf->pointIndex, &target)) return;
  } else {
    const PATH_RESULT& path = c->ai->path;
    if (!ASSERT(path.count > 0 && path.points, "invalid ai pathfinding path")) return;
    if (rf->pointIndex < 0 || rf->pointIndex >= path.count) return;
    target = path.points[rf->pointIndex].position;
  }
  rf->approachDir = unit(sub(target, currentPosition(c)));
}

// ---------------------------------------------------------------- stepping

int32_t aiMoveStepRoute(LEVEL_OBJECT* c) {
  if (!c || !c->ai) return 0;
  ROUTE_FOLLOW* rf = &c->ai->routeFollow;
  // Answers 1 at a route's end and 0 while walking. A character with neither a route nor a
  // refusal, such as one on a requested path, gets 0.
  if (!rf->route) {
    if (!rf->refused) return 0;
    c->stateFlags |= SF_ROUTE_END;
    return 1;
  }
  const int32_t n = aiRouteCount(rf->route);
  xmathMatrix* curP = currentPlacement(c);
  xmathMatrix* newP = newPlacement(c);
  if (!curP) return 0;
  // Called again after the route ended without a restart: nothing left to step.
  if (rf->pointIndex >= n) return 1;
  // State 0 marks the first step after aiMoveSetRoute. There is no previous point yet, so null is
  // passed and the character's own position takes its place.
  if (rf->routeState == 0) {
    if (rf->speedsPending) {
      rf->speedsPending = 0;
      const Neighbours nb = routeNeighbours(rf->route, rf->pointIndex);
      aiMoveComputeSpeeds(c, rf, curP, newP, nullptr, nb.at(0), nb.at(1), n);
    }
    rf->routeState = 1;
  }
  const Neighbours nb = routeNeighbours(rf->route, rf->pointIndex);
  return aiMoveStepAlongPoints(c, rf, newP, curP, nb.at(0), nb.at(1), nb.at(2), nb.at(3), n);
}

// One step of steering toward target, shared by routes and paths. Changes the heading, the
// progress counters and, on arrival, the index; the character's position is not touched. Returns 0
// except where routeEnd decides otherwise.
int32_t aiMoveStepAlongPoints(LEVEL_OBJECT* c, ROUTE_FOLLOW* rf, xmathMatrix* newP, xmathMatrix* curP,
                              const xmathVector* target, const xmathVector* next, const xmathVector* next2,
                              const xmathVector* next3, int32_t count) {
  if (!target) return 0;
  const xmathVector p = translation(curP);
  // Ticks on the point: the fractions of short frames add up instead of being cut off.
  float ticks = rf->tickFraction + (gFrameTime > 0.0f ? gFrameTime * 60.0f : 0.0f);
  // Written as a negated range test so that a NaN also falls back to 0 before the conversion to an
  // integer.
  if (!(ticks >= 0.0f && ticks < 65536.0f)) ticks = 0.0f;
  // A frame of 0.025 s is 1.5 ticks: the first adds 1 and keeps 0.5, the second makes 2.0 and adds
  // 2.
  const float whole = std::floor(ticks);
  rf->ticksAtPoint = uint16_t(rf->ticksAtPoint + uint32_t(whole));
  rf->tickFraction = ticks - whole;

  const xmathVector toTarget = sub(*target, p);
  float d = approxHorizontal(toTarget);
  const xmathVector flat{toTarget.x, 0.0f, toTarget.z};
  // Positive while the point is still ahead along the leg, zero or below once the character has
  // crossed the line through it. With direction (1, 0, 0) and the point at x 10, standing at x
  // 10.2 gives -0.2, however far to the side that is.
  const float along = xmathDotProduct(&flat, &rf->approachDir);

  float a = 0.0f;
  // Once within 0.0174533 radians (one degree) the heading is left alone for the rest of the leg,
  // until the next point or aiMoveNotifyCollision clears facingDone. Each frame's turn is limited
  // to turnSpeed per tick, scaled by the frame time.
  if (!rf->facingDone) {
    a = aiGetRelativeHeading(curP, &p, target);
    if (std::fabs(a) <= 0.0174533f) rf->facingDone = 1;
    c->ai->heading = xmathWrapAngle(c->ai->heading - aiClampToLimit(a, gFrameTime * rf->turnSpeed * 60.0f));
    if (rf->facingDone) a = 0.0f;
  }
  if (std::fabs(a) <= 0.1f) rf->sharpTurn = 0;

  if (fastState(c) && !rf->route && rf->facingDone && d > rf->lastDistance && !(c->flags & ((1u << 11) | (1u << 15)))) {
    // A zero distance passes any radius test, but that test counts just at the first and last
    // point or for a security device. At a middle point the crossing test still decides.
    d = 0.0f;  // a fast state that overshot its point
  } else {
    const float g = rf->lastDistance - d;
    // Steps away add nothing, and a gain of 1 or more is ignored: from 9999.9 to 8 counts as
    // nothing, then 8 to 7.95 adds 0.05.
    if (g >= 0.0f && g < 1.0f) rf->progress += g;
  }
  if (rf->ticksAtPoint >= 60) {
    if (rf->progress <= 0.5f) rf->stuck = 1;
    rf->progress = 0.0f;
  }

  const bool end = rf->pointIndex == 0 || rf->pointIndex == count - 1;
  // Being inside the radius is enough at the first and last point and for security devices. Others
  // have to cross the point, so that corners in the middle of a route are not cut.
  const bool reached = along <= 0.0f || (d <= rf->arriveRadius && (end || securityIsSecurityDevice(c, nullptr)));
  if (!reached) {
    rf->lastDistance = d;
    return 0;
  }
  // The trigger and the wait belong to the point just reached, so both are read before pointIndex
  // moves on. Path points carry no object and no wait.
  if (rf->route) {
    scriptClearTriggerResult(&gScriptExecutor);
    scriptFireTrigger(&gScriptExecutor, 27, aiRoutePointObject(rf->route, rf->pointIndex));
    rf->pointWait = aiRoutePointWait(rf->route, rf->pointIndex);
  } else {
    rf->pointWait = 0.0f;
  }
  rf->progress = 0.0f;
  rf->ticksAtPoint = 0;
  rf->tickFraction = 0.0f;
  rf->facingDone = 0;
  rf->sharpTurn = next && aiMoveIsSharpTurn(c, rf, newP, count, target, next) ? 1 : 0;
  rf->pointIndex = int16_t(rf->pointIndex + 1);
  rf->lastDistance = kFarDistance;
  if (rf->pointIndex < count) {
    c->worldFlags |= WF_NEW_POINT;
    // pointIndex already names the new point, so the arguments shift by one: the reached point
    // becomes previous and next becomes the target.
    aiMoveComputeSpeeds(c, rf, curP, newP, target, next, next2, count);
    if (rf->sharpTurn) {
      rf->lastDistance = kFarDistance;
      // After a sharp turn the radius is worked out again from one point further on and replaces
      // the first result. If there is no such point and the state is not a fast one,
      // aiMoveComputeSpeeds returns before storing and the first result stands.
      aiMoveComputeSpeeds(c, rf, curP, newP, next, next2, next3, count);
    }
    aiMoveAimAtPoint(c, rf);
    return 0;
  }
  // A finished path needs no answer here: aiMoveFollowPath sees pointIndex reach the count.
  if (!rf->route) return 0;
  return routeEnd(c, rf, newP);
}

// ---------------------------------------------------------------- speeds and turns

float aiMoveTurnSpeed(const LEVEL_OBJECT* c) {
  if (!c || !c->ai) return 0.0f;
  return fastState(c) ? c->ai->turnSpeedMax * c->ai->fastTurnFactor : c->ai->turnSpeedMax;
}
float aiMoveBaseRadius(const LEVEL_OBJECT* c) { return fastState(c) ? 0.25f : 1.5f; }

float aiMoveArrivalRadius(const LEVEL_OBJECT* c, const ROUTE_FOLLOW* rf, const xmathMatrix* placement, int32_t count,
                          const xmathVector* previous, const xmathVector* target, const xmathVector* next) {
  const float base = aiMoveBaseRadius(c);
  // The first and last points, and points without a following one, keep the base radius because
  // there is no bend to allow for.
  if (!(rf->pointIndex > 0 && rf->pointIndex < count - 1 && next && target)) return base;
  const xmathVector from = previous ? *previous : translation(placement);
  const xmathVector a = unit2D(sub(*next, *target));
  const xmathVector b = unit2D(sub(*target, from));
  // Runs from 0 on a straight line over 0.5 at a right angle to 1 for a full reversal, so a slow
  // walker's radius of 1.5 becomes 2.0 at a right angle.
  const float bend = (1.0f - xmathDotProduct(&a, &b)) * 0.5f;
  return base + (bend > 0.0f ? bend : 0.0f);
}

float aiMoveComputeSpeeds(LEVEL_OBJECT* c, ROUTE_FOLLOW* rf, const xmathMatrix* placement, const xmathMatrix*,
                          const xmathVector* previous, const xmathVector* target, const xmathVector* next,
                          int32_t count) {
  // A character that is not in a fast state keeps its stored speed and radius when there is no
  // target. In a fast state both are still stored, with the base radius.
  if (!fastState(c) && !target) return aiMoveTurnSpeed(c);
  rf->turnSpeed = aiMoveTurnSpeed(c);
  rf->arriveRadius = aiMoveArrivalRadius(c, rf, placement, count, previous, target, next);
  return rf->turnSpeed;
}

bool aiMoveIsSharpTurn(const LEVEL_OBJECT*, const ROUTE_FOLLOW*, const xmathMatrix* placement, int32_t,
                       const xmathVector* from, const xmathVector* to) {
  if (!from || !to) return false;
  const xmathVector u = unit(sub(*from, translation(placement)));
  const xmathVector w = unit(sub(*to, *from));
  const float cosine = xmathDotProduct(&u, &w);
  const float l = suppPointDistance(from, to);
  // Sharp means a turn of 120 degrees or more, or of 60 or more when the next leg is at most 1.5
  // long. A 70 degree turn (cosine 0.34) is sharp before a leg of 1 and not before a leg of 4.
  return (l <= 1.5f && cosine <= 0.5f) || cosine <= -0.5f;
}

// ---------------------------------------------------------------- paths

int32_t aiRequestPathToPoint(LEVEL_OBJECT* c, const xmathMatrix* fromPlacement, const xmathMatrix*,
                             const xmathVector* goalPos, LEVEL_OBJECT* goalObject, int32_t goalRoom,
                             ROUTE_FOLLOW* rf, NAVI_TRIANGLE* goalTriangle, int32_t longSearch) {
  if (!c || !c->ai || !goalPos) return 0;
  const xmathVector goal = *goalPos;  // the goal may live in the record rewritten below
  PATH_RESULT& path = c->ai->path;
  // The old points are released before the record is filled again, so no pointer into the former
  // path may be kept across this call.
  pathfindFreePath(&path);
  path.count = 0;
  const xmathVector start = translation(fromPlacement);
  // The flag serves one request: it is cleared on use, and the next request searches again.
  if (c->stateFlags & SF_DIRECT_PATH) {
    pathfindSetDirectPath(&path, &start, &goal);
    c->stateFlags &= ~SF_DIRECT_PATH;
  } else {
    if (goalObject && !goalTriangle) goalTriangle = goalObject->floor;
    gPathOwner = c;
    pathfindFindPath(int16_t(roomOf(c)), c->floor, &start, int16_t(goalRoom), goalTriangle, &goal, &path, goalObject,
                     longSearch);
  }
  // Failure is reported through stuck as well as the result. The old path is gone by now, though
  // the rest of rf is unchanged.
  if (path.count <= 0 || !path.points) {
    rf->stuck = 1;
    return 0;
  }
  aiMoveFollowNewPath(c, rf, goal, goalRoom, goalTriangle, goalObject);
  const xmathVector last = path.points[path.count - 1].position;
  // A path marked partial or cut counts as success even if it stops short. An unmarked one must
  // end within 2.5 of the goal; otherwise the answer is 0, although the record already follows the
  // new path.
  if (!(path.pathFlags & (PATH_PARTIAL | PATH_CUT)) && suppApproxPointDistance(&last, &goal) >= 2.5f) return 0;
  return 1;
}

void aiMoveFollowNewPath(LEVEL_OBJECT* c, ROUTE_FOLLOW* rf, const xmathVector& goalPos, int32_t goalRoom,
                         NAVI_TRIANGLE* goalTriangle, LEVEL_OBJECT* goalObject) {
  // Cleared before the restart, which would otherwise pick a route wait and aim at the route
  // instead of the new path.
  rf->route = nullptr;
  rf->refused = 0;
  aiMoveRestartRoute(c, rf);
  rf->assignmentIndex = 0xFF;
  rf->routeState = -1;
  rf->missionCharacter = nullptr;
  // The goal is kept because aiMoveFollowPath may request a new path to it later.
  rf->goalPos = goalPos;
  rf->goalRoom = goalRoom;
  rf->goalTriangle = goalTriangle;
  rf->goalObject = goalObject;
}

// Plans the way to a route's first point but does not start the route: a path request that
// succeeds leaves route null, so the route has to be started afterwards.
int32_t aiMovePathToRouteStart(LEVEL_OBJECT* c, const uint8_t* entry) {
  if (!c || !c->ai) return 0;
  uint8_t* route = entryRoute(entry);
  xmathVector first;
  if (!route || aiRouteIsRefused(route) || !aiRoutePoint(route, 0, &first)) {
    c->ai->routeFollow.stuck = 1;
    return 0;
  }
  return aiRequestPathToPoint(c, currentPlacement(c), newPlacement(c), &first, nullptr, aiRoutePointRoom(route, 0),
                              &c->ai->routeFollow, Mission_RouteFirstTriangle(route), 0);
}

// Returns 0 while walking and 1 when finished, which covers arriving, having no path and finding
// no better one.
int32_t aiMoveFollowPath(LEVEL_OBJECT* c, xmathMatrix* curP, xmathMatrix* newP, ROUTE_FOLLOW* rf) {
  if (!c || !c->ai || !curP) return 1;
  const PATH_RESULT& path = c->ai->path;
  if (path.count <= 0 || !path.points) return 1;
  if (rf->speedsPending && rf->pointIndex < path.count) {
    const Neighbours nb = pathNeighbours(path, rf->pointIndex);
    aiMoveComputeSpeeds(c, rf, curP, newP, nullptr, nb.at(0), nb.at(1), path.count);
    rf->speedsPending = 0;
  }
  if (rf->pointIndex < path.count) {
    const Neighbours nb = pathNeighbours(path, rf->pointIndex);
    aiMoveStepAlongPoints(c, rf, newP, curP, nb.at(0), nb.at(1), nb.at(2), nb.at(3), path.count);
  }
  // The walk is reconsidered when the last point is passed, when the character is stuck, or after
  // 3600 ticks, a minute at 60 per second, on one point.
  if (!(rf->pointIndex >= path.count || rf->stuck || rf->ticksAtPoint >= 3600)) return 0;

  const xmathVector p = translation(curP);
  const float d1 = suppApproxPointDistance(&p, &rf->goalPos);
  xmathVector goal = rf->goalPos;
  int32_t goalRoom = rf->goalRoom;
  NAVI_TRIANGLE* goalTriangle = rf->goalTriangle;
  float d2 = 0.0f;
  // When chasing the player, the character heads for the place of its recorded sighting rather
  // than the old goal, provided the sighting has a floor.
  if (rf->goalObject && rf->goalObject == gPlayerLevelObject) {
    const STATEAI_DATA* seen = stateAiData(c);
    if (seen && seen->hasSighting && seen->sightFloor) {
      goal = {seen->sightPosition[0], seen->sightPosition[1], seen->sightPosition[2]};
      goalRoom = seen->sightRoom;
      goalTriangle = seen->sightFloor;
      d2 = suppApproxPointDistance(&p, &goal);
    }
  }
  // Within 2.5 of the goal the walk is done, unless the chase flag is set and the sighting lies
  // further off: with d1 1 and d2 6 the flag alone decides whether a new path is sought.
  if (d1 > 2.5f || ((c->stateFlags & SF_CHASE_SIGHTING) && d2 > 2.5f)) {
    const int32_t ok = aiRequestPathToPoint(c, curP, newP, &goal, rf->goalObject, goalRoom, rf, goalTriangle, 0);
    const PATH_RESULT& again = c->ai->path;
    if (ok && again.count > 0 && again.points) {
      const xmathVector last = again.points[again.count - 1].position;
      // A new path that ends within 2.5 of where the character stands leads nowhere, so the walk
      // ends instead of asking for the same path again and again.
      if (suppApproxPointDistance(&last, &p) > 2.5f) return 0;
    }
    return 1;
  }
  return 1;
}

int32_t aiMoveFollowPathStep(LEVEL_OBJECT* c) {
  if (!c || !c->ai) return 1;
  const int32_t done = aiMoveFollowPath(c, currentPlacement(c), newPlacement(c), &c->ai->routeFollow);
  // Fires on every call that answers 1, so a caller that goes on calling after the end fires it
  // again.
  if (done == 1) Mission_FireObjectTrigger(c, 34);
  return done;
}

// ---------------------------------------------------------------- services

int32_t aiMoveCanWalkStraight(LEVEL_OBJECT* c, const xmathVector* offset, float, int32_t withObjects) {
  if (!c || !offset) return 0;
  const xmathVector start = currentPosition(c);
  const xmathVector end{start.x + offset->x, start.y + offset->y, start.z + offset->z};
  if (gShowNpcLosLine) {
    suppClearDebugLines();
    suppAddDebugLine(&start, &end, 0xFF0000u, 0.2f);
  }
  // Without a floor triangle there is nothing to clip against, and the way counts as free.
  if (!c->floor) return 1;
  FLOOR_WALK_RESULT walk;
  // The clip gets its own copy of the end point because it takes it by a writable pointer; the
  // object test below needs the full segment.
  xmathVector to = end;
  heightClipWideSegmentToFloor(&walk, c->floor, &start, &to, 0.35f, 1);
  if (!walk.reached || (walk.blockWord & 0x1FFF8000u)) return 0;
  if (withObjects) {
    const LOS_OBJECT_HIT* hit = losFindNearestObjectHit(c, nullptr, roomOf(c), &start, &end, 1, 0.5f);
    // The player does not count as an obstacle, so a character may walk straight at him.
    if (hit && hit->hit && hit->object != gPlayerLevelObject) return 0;
  }
  return 1;
}

void aiMoveNotifyCollision(LEVEL_OBJECT* o, LEVEL_OBJECT* other, uint32_t flagBits) {
  if (!o) return;
  o->flags |= flagBits;
  if (o->ai && o->ai->currentState) {
    const uint64_t sf = o->ai->currentState->stateFlags;
    // Lets the next step correct the heading again, since a collision may have pushed the
    // character off its line.
    if (sf & ((1ull << 15) | (1ull << 16))) o->ai->routeFollow.facingDone = 0;
    // flagBits have been merged above, so bit 11 may come from this collision or an earlier one.
    if ((o->flags & (1u << 11)) && (sf & (1ull << 1)) && o->sceneObject && o->sceneObject->model) {
      // A charging character bursts the destructibles it runs into.
      const xmathVector local = modelSphereCentre(o->sceneObject->model);
      xmathVector centre;
      xmathTransformPoint(currentPlacement(o), &local, &centre);
      destructBlowUpInRadius(roomOf(o), &centre, 5.0f, 0, 1, 1);
    }
  }
  if (other && other->kindData) {
    o->worldFlags |= 1u;
    // A door still opening is not an obstacle to be reported, so the return comes before the
    // blocked flag is set.
    if (doorIsNotFullyOpen(other)) return;
  }
  // Running into the player does not block; a collision with no object given does.
  if (other != gPlayerLevelObject || !other) o->stateFlags |= SF_BLOCKED;
}

void aiMoveAssignOrdinal(LEVEL_OBJECT* o) {
  if (!o) return;
  o->aiOrdinal = gAiOrdinalCounter;
  // Ordinals run from 0 to 63 and then start over, so beyond 64 objects they are shared.
  gAiOrdinalCounter = uint8_t((gAiOrdinalCounter + 1) & 63);
}

void aiMoveUpdateDormancy(const xmathVector* position, int32_t roomId) {
  if (!position) return;
  MISSION_ROOT* r = gMissionRoot;
  if (r) {
    for (uint32_t i = 0; i < r->tables[MT_SECCAM].count; ++i) {
      const uint32_t rec = r->tables[MT_SECCAM].offset + 48 * i;
      LEVEL_OBJECT** made = Mission_CreatedSlot(blockAddress(missionPointer(r, rec)));
      LEVEL_OBJECT* device = made ? *made : nullptr;
      if (!device || !device->ai) continue;
      // Bit 0 marks a device within three rooms of roomId. This is separate from the dormancy flag
      // handled in the loop below.
      if (aiObjectRoomsWithin(roomId, roomOf(device), 3)) device->ai->charFlags |= 1u;
      else device->ai->charFlags &= ~1u;
    }
  }
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    // Cleared before the objects that are skipped, so none of them stays dormant from an earlier
    // call.
    o->flags &= ~LOBJ_UPDATE_WHEN_SEEN;
    if (o == gPlayerLevelObject || (o->objClass != 0 && o->objClass != 2)) continue;
    if (!o->ai || !o->ai->currentState) continue;
    const xmathVector at = currentPosition(o);
    const float d = suppApproxPointDistance(position, &at);
    bool dormant;
    // Distance settles the clear cases; between 125 and 250 the rooms and routes decide.
    if (d > 250.0f) {
      dormant = true;
    } else if (d < 125.0f) {
      dormant = false;
    } else if (o->objClass == 0) {
      // States with bit 15 are judged by their route rather than the room they stand in, so a
      // character whose route passes near the room stays awake. Without a route it sleeps.
      if (o->ai->currentState->stateFlags & (1ull << 15))
        dormant = !(o->ai->routeFollow.route && aiObjectRouteNearRoom(o->ai->routeFollow.route, roomId));
      else
        dormant = !aiObjectRoomsWithin(roomId, roomOf(o), 4);
    } else {
      // The class record's word at offset 32, when the record is one of the mission's.
      const int64_t cls = missionOffsetOf(r, o->classDef);
      const int16_t kind = cls >= 0 ? missionI16(r, uint32_t(cls) + 32) : 0;
      // Kind 1 sleeps when it has type bit 25 or 26 and is more than four rooms away. Other kinds,
      // if they have an update function, sleep unless their rail route comes near the room.
      if (kind == 1)
        dormant = (o->typeFlags & ((1u << 25) | (1u << 26))) && !aiObjectRoomsWithin(roomId, roomOf(o), 4);
      else
        dormant = o->update && !(o->ai->rail.route && aiObjectRouteNearRoom(o->ai->rail.route, roomId));
    }
    if (dormant) o->flags |= LOBJ_UPDATE_WHEN_SEEN;
  }
}

// ---------------------------------------------------------------- vehicles on rails

RAIL_FOLLOW* aiMoveRailRecord(LEVEL_OBJECT* o) { return o && o->ai ? &o->ai->rail : nullptr; }

void aiMoveStartRailRoute(LEVEL_OBJECT* o, const AI_RAIL_START* start) {
  RAIL_FOLLOW* rail = aiMoveRailRecord(o);
  if (!rail || !start) return;
  *rail = RAIL_FOLLOW{};
  rail->route = start->route;
  rail->subject = start->subject;
  // The factors come to about 0.00722, so a speed of 30 gives 0.217 per step. The sign survives,
  // and a negative value means driving backwards.
  rail->topSpeed = start->speed * (1.0f / 60.0f) * (1.0f / 60.0f) * (1.0f / 60.0f) * 1560.0f;
  rail->turnLimit = 0.002f;
  o->stateFlags |= SF_ROUTE_END;
}

void aiMoveTurnFrame(LEVEL_OBJECT*, const xmathMatrix* source, xmathMatrix* destination, float angle) {
  // Copied first, so source and destination may be the same matrix. The position is put back
  // afterwards because the turn is meant for the axes alone.
  const xmathMatrix src = *source;
  xmathRotateMatrixWorldY(&src, destination, angle);
  destination->m[12] = src.m[12];
  destination->m[13] = src.m[13];
  destination->m[14] = src.m[14];
}

float aiMoveRailHeading(LEVEL_OBJECT* o, RAIL_FOLLOW* rail, xmathMatrix* newP, const xmathMatrix* curP,
                        const xmathVector* point) {
  if (rail->topSpeed >= 0.0f) {
    const xmathVector p = translation(curP);
    return aiGetRelativeHeading(curP, &p, point);
  }
  // Backwards: steer by the tail.
  for (int k : {0, 1, 2, 8, 9, 10}) newP->m[k] = -curP->m[k];
  o->turnFrame = gFrameCount;
  const xmathVector p = translation(newP);
  const float a = aiGetRelativeHeading(newP, &p, point);
  for (int k : {0, 1, 2, 8, 9, 10}) newP->m[k] = -newP->m[k];
  o->turnFrame = gFrameCount;
  return a;
}

float aiMoveRailStep(LEVEL_OBJECT* o, RAIL_FOLLOW* rail, xmathMatrix* newP, const xmathMatrix* curP) {
  xmathVector target;
  // Without a point to head for, the vehicle adds no motion and keeps its speed.
  if (!aiRoutePoint(rail->route, rail->pointIndex, &target)) return rail->speed;
  if (o->extraData2) {
    vehicleGunnerCheckSight(o, rail);
    if (rail->speed == 0.0f) vehicleUpdateRotatingGun(o, 0);
  }
  xmathVector motion{0, 0, 0};
  const bool straight = vehicleMovesStraight(o);
  if (straight) {
    const xmathVector at = translation(newP);
    xmathVector dir{target.x - at.x, 0.0f, target.z - at.z};
    // Exactly on the point the direction stays zero, so a zero vector is not normalized.
    if (dir.x != 0.0f || dir.z != 0.0f) dir = unit2D(dir);
    motion = {dir.x * rail->speed, 0.0f, dir.z * rail->speed};
  } else {
    const float a = aiMoveRailHeading(o, rail, newP, curP, &target);
    // The error growing past a quarter degree (0.004363323 radians) means the vehicle is turning
    // too slowly for its speed. A lastTurn of 0 means there is nothing to compare with yet.
    // slowing then keeps aiMoveRailUpdate from speeding up until the next point.
    if (rail->lastTurn != 0.0f && std::fabs(a) > std::fabs(rail->lastTurn) && std::fabs(a) >= 0.004363323f &&
        rail->topSpeed / 3.0f < rail->speed && !rail->targetSeen) {
      rail->slowing = 1;
      rail->speed -= 0.01f;
    }
    rail->lastTurn = a;
    aiMoveTurnFrame(o, curP, newP, aiClampToLimit(a, rail->turnLimit));
    motion = {newP->m[8] * rail->speed, 0.0f, newP->m[10] * rail->speed};
  }
  if (rail->topSpeed < 0.0f) motion = {-motion.x, 0.0f, -motion.z};
  // Added rather than assigned, so motion from elsewhere in the same frame is kept.
  o->ai->frameMotion[0] += motion.x;
  o->ai->frameMotion[2] += motion.z;
  if (!straight) vehicleUpdateRailTarget(o, 0);
  return rail->speed;
}

int32_t aiMoveRailUpdate(LEVEL_OBJECT* o) {
  RAIL_FOLLOW* rail = aiMoveRailRecord(o);
  xmathMatrix* curP = currentPlacement(o);
  xmathMatrix* newP = newPlacement(o);
  if (!rail || !curP || !rail->route) return 0;
  // railState goes from 0 (not begun) to 1 (running) to 2 (finished). The first call takes a step
  // without changing the speed beforehand or testing for arrival.
  if (rail->railState == 0) {
    rail->railState = 1;
    aiMoveRailStep(o, rail, newP, curP);
    return 0;
  }
  if (rail->railState == 2) return 0;
  auto decelerate = [&] { rail->speed = rail->speed - 0.001f <= 0.0f ? 0.0f : rail->speed - 0.001f; };
  const float top = std::fabs(rail->topSpeed);
  // Speeds up by 0.001 per call until the top speed is passed, so it can lie up to one increment
  // above it. A seen target makes the vehicle brake whatever its speed, down to a standstill.
  if (!rail->slowing && !(rail->speed > top)) {
    if (rail->targetSeen) decelerate();
    else rail->speed += 0.001f;
  } else if (rail->targetSeen) {
    decelerate();
  }
  aiMoveRailStep(o, rail, newP, curP);
  xmathVector target;
  if (!aiRoutePoint(rail->route, rail->pointIndex, &target)) return 0;
  const xmathVector at = translation(newP);
  const float dist = std::sqrt((target.x - at.x) * (target.x - at.x) + (target.z - at.z) * (target.z - at.z));
  // Arrival is being within 2, or within 6 and moving away again. Distances of 6.5, 4.1 and 4.3
  // count as arrival at 4.3, so a vehicle that cannot turn tightly enough does not circle the
  // point.
  if (dist > 2.0f && (dist > 6.0f || dist <= rail->lastDistance)) {
    rail->lastDistance = dist;
    return 0;
  }
  fireTrigger(27, aiRoutePointObject(rail->route, rail->pointIndex));
  rail->lastDistance = 0.0f;
  rail->lastTurn = 0.0f;
  rail->slowing = 0;
  rail->pointIndex += 1;
  if (rail->pointIndex >= aiRouteCount(rail->route)) {
    fireTrigger(3, o->missionObject);
    // The end triggers fire once, since later calls return at the test for state 2.
    rail->railState = 2;
    return 0;
  }
  xmathVector next;
  if (!aiRoutePoint(rail->route, rail->pointIndex, &next)) return 0;
  // The last 2 units are left out because the point counts as reached there.
  float rem = suppPointDistance(&at, &next) - 2.0f;
  if (rem < 0.0f) rem = 0.0f;
  const float a = aiMoveRailHeading(o, rail, newP, curP, &next);
  const float frames = top > 0.0f ? rem / top : 0.0f;
  float steering;
  if (frames == 0.0f) {
    rail->turnLimit = std::fabs(a);
    steering = 0.0f;
  } else {
    // Spreads the turn over the steps to the next point at top speed: 22 away at 0.2 per step
    // leaves 20 and 100 steps, so an angle of 0.6 becomes 0.006 per step. steering keeps the sign,
    // so it is taken before the limit is made positive and raised to its minimum.
    rail->turnLimit = a / frames;
    steering = rail->turnLimit * 100.0f;
    rail->turnLimit = std::fabs(rail->turnLimit) > 0.004363323f ? std::fabs(rail->turnLimit) : 0.004363323f;
  }
  if (o->extraData) static_cast<float*>(o->extraData)[2] = steering;
  return 0;
}

// ---------------------------------------------------------------- placement accessors

void aiMoveCopyFramePosition(LEVEL_OBJECT*, const xmathMatrix* m, int32_t, xmathVector* out) { *out = translation(m); }
const xmathVector* aiMoveGetFramePosition(LEVEL_OBJECT*, const xmathMatrix* m) {
  // Points into the matrix itself, so it follows later changes and is valid as long as the matrix
  // is. aiMoveCopyFramePosition gives a copy instead.
  return reinterpret_cast<const xmathVector*>(&m->m[12]);
}
const xmathVector* aiMoveGetFrameZAxis(LEVEL_OBJECT*, const xmathMatrix* m) {
  return reinterpret_cast<const xmathVector*>(&m->m[8]);
}
const xmathMatrix* aiMoveGetFrame(LEVEL_OBJECT*, const xmathMatrix* m) { return m; }

// ---------------------------------------------------------------- the generic AI's entries

bool aiMoveCanWalkStraight(LEVEL_OBJECT* c, const xmathVector* move) {
  return aiMoveCanWalkStraight(c, move, 0.0f, 1) != 0;
}
int32_t aiRequestPathToPoint(LEVEL_OBJECT* c, const xmathVector* point, int32_t room, LEVEL_OBJECT* goal) {
  if (!c || !c->ai) return 0;
  // No goal triangle is passed, so a goal object's own floor is used when a search is made.
  return aiRequestPathToPoint(c, currentPlacement(c), newPlacement(c), point, goal, room, &c->ai->routeFollow,
                              nullptr, 0);
}
int32_t aiMoveFollowPath(LEVEL_OBJECT* c) { return aiMoveFollowPathStep(c); }
int32_t aiRouteStep(LEVEL_OBJECT* c) { return aiMoveStepRoute(c); }
void aiFreePathPoints(LEVEL_OBJECT* c) {
  if (c && c->ai) pathfindFreePath(&c->ai->path);
}
void aiRouteFollowInit(LEVEL_OBJECT* o) {
  if (!o || !o->ai) return;
  // The path points in ai->path are not released here; aiFreePathPoints does that.
  o->ai->routeFollow = ROUTE_FOLLOW{};
  o->ai->rail = RAIL_FOLLOW{};
}
