// The rat's states, its command and its scuttle.
#include "bosses/rat.h"

#include <cmath>

#include "ai/AIMOVE.h"
#include "ai/ai.h"
#include "core/gamestate.h"
#include "core/xmath.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "render/object.h"

namespace {
constexpr float kTwoPi = 6.283185307179586f;
constexpr float kPi = 3.141592653589793f;
constexpr uint32_t kBlend = CST_BLEND_01;
// Converts seconds to the 1024ths that the timed conditions below carry, so 1.5 becomes 1536. The
// conversion is to unsigned, so the argument must not be negative.
constexpr uint32_t seconds(float s) { return uint32_t(s * 1024.0f); }
constexpr uint32_t cb(uint16_t index) { return csCond(CSCOND_CALLBACK, index); }

const CONTROL_TRANSITION tIdle[] = {{nullptr, CS_TARGET_STATE, 0, kBlend, {}}};
// The first two entries also depend on a random draw, while the last drops it, so a rest no longer
// hangs on chance after 4.5 seconds. Each entry requires route mode, so a rat sent to a single
// object never rests through this table.
const CONTROL_TRANSITION tScuttle[] = {
    {&ratRest, CS_TARGET_STATE, 0, kBlend,
     {csCond(CSCOND_TIME_IN_STATE_ABOVE, seconds(1.5f)), csCond(CSCOND_RANDOM, 307), cb(C_ratIsOnRoute),
      cb(C_ratIsHeroNotNear)}},
    {&ratRest, CS_TARGET_STATE, 0, kBlend,
     {csCond(CSCOND_TIME_IN_STATE_ABOVE, seconds(3.0f)), csCond(CSCOND_RANDOM, 307), cb(C_ratIsOnRoute),
      cb(C_ratIsHeroNotNear)}},
    {&ratRest, CS_TARGET_STATE, 0, kBlend,
     {csCond(CSCOND_TIME_IN_STATE_ABOVE, seconds(4.5f)), cb(C_ratIsOnRoute), cb(C_ratIsHeroNotNear)}},
};
// The last entry has no time condition, so a hero coming near ends the rest at once.
const CONTROL_TRANSITION tRest[] = {
    {&ratScuttle, CS_TARGET_STATE, 0, kBlend, {csCond(CSCOND_TIME_IN_STATE_ABOVE, seconds(1.5f)), csCond(CSCOND_RANDOM, 307)}},
    {&ratScuttle, CS_TARGET_STATE, 0, kBlend, {csCond(CSCOND_TIME_IN_STATE_ABOVE, seconds(3.0f)), csCond(CSCOND_RANDOM, 307)}},
    {&ratScuttle, CS_TARGET_STATE, 0, kBlend, {csCond(CSCOND_TIME_IN_STATE_ABOVE, seconds(4.5f))}},
    {&ratScuttle, CS_TARGET_STATE, 0, kBlend, {cb(C_ratIsHeroNear)}},
};

// Reads the translation from the current one of two placement buffers. The caller must have
// checked the scene object.
xmathVector positionOf(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
float distance3(const xmathVector& a, const xmathVector& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}
float squared3(const xmathVector& a, const xmathVector& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}
// The hero's three-dimensional distance to the rat (far away without a hero).
float heroDistance(const LEVEL_OBJECT* rat) {
  const LEVEL_OBJECT* hero = gPlayerLevelObject;
  // The huge distance makes the near test fail, which also keeps the scuttle's flee branch from
  // reading a missing hero.
  if (!hero || !hero->sceneObject || !rat->sceneObject) return 3.4e38f;
  return distance3(positionOf(hero), positionOf(rat));
}
// Valid only in route mode, because the go-to command stores an object record in the same field.
const uint8_t* routeOf(const AI_DATA* a) { return static_cast<const uint8_t*>(a->ratRoute); }
xmathVector routePoint(const AI_DATA* a, int32_t index) {
  xmathVector p{0, 0, 0};
  aiRoutePoint(routeOf(a), index, &p);
  return p;
}
// Skips the set when the state is already running, so a repeated command does not enter it again.
void enter(LEVEL_OBJECT* rat, const CONTROL_STATE* s) {
  if (rat->ai->currentState != s) controlStateSet(rat, s, kBlend);
}
// Accepts a pointer only if its offset is found among the mission's route records.
bool isRoute(const void* data) {
  return data && gMissionRoot && missionIndexOf(gMissionRoot, MT_ROUTE, missionOffsetOf(gMissionRoot, data)) >= 0;
}
}  // namespace

const CONTROL_STATE ratIdle = {"ratIdle", 2, 0, 1.0f, 1.0f, tIdle, 1, 0, 0, 0, nullptr, 0};
// The only one of the three states with an update callback, so steering happens only here. The
// number after each transition table must match that table's length.
const CONTROL_STATE ratScuttle = {"ratScuttle", 1, 0, 8.0f, 1.0f, tScuttle, 3, 0, C_ratScuttleUpdate, 0, nullptr, 0};
const CONTROL_STATE ratRest = {"ratRest", 0, 0, 1.0f, 1.0f, tRest, 4, 0, 0, 0, nullptr, 0};
const CONTROL_STATE_DEF gRatDef = {"rat", &ratIdle, 1.0f, 0, ~uint64_t(0), C_ratInit, C_ratPreUpdate, 0, 0, nullptr, nullptr, nullptr};

// Checks its data before storing anything, so a refused command returns 0 and leaves the previous
// mode, route and target in place.
int32_t ratCommand(LEVEL_OBJECT* rat, int32_t mode, const void* data) {
  if (!rat || !rat->ai) {
    stateAiRefuse(__FILE__, __LINE__, "NULL rat");
    return 0;
  }
  AI_DATA* a = rat->ai;
  if (mode == RAT_ROUTE) {
    if (!isRoute(data)) {
      stateAiRefuse(__FILE__, __LINE__, "No data given for scuttle command");
      return 0;
    }
    const uint8_t* route = static_cast<const uint8_t*>(data);
    const int32_t n = aiRouteCount(route);
    // Picking the next point of a route without points has nowhere to go.
    if (n <= 0 || aiRouteIsRefused(route)) {
      stateAiRefuse(__FILE__, __LINE__, "Rat route has no points");
      return 0;
    }
    a->ratMode = mode;
    // Must be stored before the loop, since routePoint reads the route from here.
    a->ratRoute = data;
    const xmathVector at = rat->sceneObject ? positionOf(rat) : xmathVector{0, 0, 0};
    int32_t nearest = 0;
    float best = 0;
    for (int32_t i = 0; i < n; ++i) {
      const float d = squared3(routePoint(a, i), at);
      // The strict comparison keeps the lowest index when two points are equally near.
      if (i == 0 || d < best) best = d, nearest = i;
    }
    a->ratPoint = nearest;
    a->ratTarget = routePoint(a, nearest);
    enter(rat, &ratScuttle);
    return 1;
  }
  if (mode == RAT_GO_TO) {
    xmathVector at;
    const bool isObject =
        data && gMissionRoot && missionIndexOf(gMissionRoot, MT_OBJECT, missionOffsetOf(gMissionRoot, data)) >= 0;
    if (!isObject || !Mission_GetObjectPosition(data, &at)) {
      stateAiRefuse(__FILE__, __LINE__, "No data given for goto point command");
      return 0;
    }
    a->ratMode = mode;
    // An object record, not a route, so nothing may read points from it while this mode lasts.
    a->ratRoute = data;
    a->ratPoint = 0;
    a->ratTarget = at;
    enter(rat, &ratScuttle);
    return 1;
  }
  // Any other mode is just stored, and only idle changes the state.
  a->ratMode = mode;
  if (mode == RAT_IDLE) enter(rat, &ratIdle);
  return 1;
}

void ratInit(LEVEL_OBJECT* rat) {
  rat->flags |= 0x2408u;
  rat->typeFlags |= 0x20000u;
  if (rat->sceneObject) rat->sceneObject->flags &= ~0x200000u;
  rat->ai->ratRoute = nullptr;
  rat->ai->ratPoint = 0;
  ratCommand(rat, RAT_IDLE, nullptr);
  // Targets the rat's own position until a command supplies another.
  if (rat->sceneObject) rat->ai->ratTarget = positionOf(rat);
}

int32_t ratPreUpdate(LEVEL_OBJECT*) { return 1; }

int32_t ratScuttleUpdate(LEVEL_OBJECT* rat, const CONTROL_STATE*) {
  AI_DATA* a = rat->ai;
  if (!a || !rat->sceneObject) return 1;
  // The pace swings between 0.75 and 1.25 times RAT_SPEED, and the serial shifts the phase so that
  // rats do not all pulse together.
  const float step =
      (std::sin(float(rat->serial) * RAT_PHASE_PER_SERIAL + gWorldTime) * 0.25f + 1.0f) * RAT_SPEED * gFrameTime;
  const float maxTurn = RAT_TURN_RATE * gFrameTime;
  const xmathVector at = positionOf(rat);
  // Measures on the ground plane only, so a height difference never delays arrival.
  auto offsetTo = [&](float* ox, float* oz) {
    *ox = a->ratTarget.x - at.x;
    *oz = a->ratTarget.z - at.z;
    return std::sqrt(*ox * *ox + *oz * *oz);
  };
  float ox, oz;
  const float d = offsetTo(&ox, &oz);
  const float h = heroDistance(rat);
  // Zero outside route mode, where the stored record has no points to count.
  const int32_t n = a->ratMode == RAT_ROUTE ? aiRouteCount(routeOf(a)) : 0;
  if ((d <= step || d < RAT_ARRIVAL) && a->ratMode == RAT_ROUTE && n > 0) {
    const int32_t i = a->ratPoint;
    // Adding n keeps the remainder from going negative: with five points at index 0, next is 1 and
    // previous is 4.
    const int32_t next = (i + 1) % n, previous = (i - 1 + n) % n;
    int32_t chosen;
    if (h >= RAT_HERO_NEAR) {
      // With no hero near, the rat goes on, turns back or keeps the same point, about a third of
      // the time each.
      const uint32_t r = effectsRandom() % 3;
      chosen = r == 0 ? next : r == 1 ? previous : i;
    } else {
      // Away from the hero: to the neighbour farther from him.
      const xmathVector hp = positionOf(gPlayerLevelObject);
      chosen = squared3(routePoint(a, previous), hp) < squared3(routePoint(a, next), hp) ? next : previous;
    }
    a->ratPoint = chosen;
    a->ratTarget = routePoint(a, chosen);
    // Refreshes the offsets so that this frame's turn already heads for the new point.
    offsetTo(&ox, &oz);
  }
  // Heading 0 faces +z and a quarter turn faces +x, matching the sine and cosine used for the
  // motion below.
  const float desired = std::atan2(ox, oz);
  float diff = std::fmod(desired - a->heading, kTwoPi);
  // Wrapping into one full turn lets the half-turn test pick the shorter way: from heading 6.0 to
  // 0.2 the difference is -5.8, which becomes about 0.48, so the heading rises through zero.
  if (diff < 0) diff += kTwoPi;
  if (diff < kPi) a->heading += std::fmin(diff, maxTurn);
  else if (diff > kPi) a->heading -= std::fmin(kTwoPi - diff, maxTurn);
  a->heading = std::fmod(a->heading, kTwoPi);
  if (a->heading < 0) a->heading += kTwoPi;
  // Always forward along the new heading.
  a->frameMotion[0] += std::sin(a->heading) * step;
  a->frameMotion[2] += std::cos(a->heading) * step;
  xmathMatrix turned;
  xmathRotationMatrixY(&turned, a->heading);
  xmathMatrix& built = rat->sceneObject->placement[gPrevMatrixBuffer & 1];
  // Copies only the rotation rows; elements 12 to 14 hold the position and stay untouched.
  for (int k = 0; k < 12; ++k) built.m[k] = turned.m[k];
  return 1;
}

int32_t ratIsOnRoute(LEVEL_OBJECT* rat, const CONTROL_TRANSITION*) { return rat->ai && rat->ai->ratMode == RAT_ROUTE; }
int32_t ratIsHeroNear(LEVEL_OBJECT* rat, const CONTROL_TRANSITION*) { return heroDistance(rat) < RAT_HERO_NEAR; }
// The exact opposite of the near test, so it holds when there is no hero.
int32_t ratIsHeroNotNear(LEVEL_OBJECT* rat, const CONTROL_TRANSITION*) { return heroDistance(rat) < RAT_HERO_NEAR ? 0 : 1; }
