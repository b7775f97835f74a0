// Helicopter flight through the game's own frames: a helicopter vehicle (control-state type 2)
// made by the script's vehicle row, ordered by row 37, taking off, flying its goals, searching
// with its light, chasing, climbing away and landing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bosses/flight_world.h"
#include "bosses/heli.h"
#include "level/vehicle.h"
#include "render/object.h"

namespace {
using flight_world::FlightWorld;
using toollib::MissionWriter;
using toollib::ScriptAsm;

constexpr float kPi = 3.14159265f;

class Heli : public FlightWorld {
 protected:
  // The corridor with the helicopter at (x, 0, 0) with its nose along -x, and the scripts that
  // make it and give it orders: order scripts are made by order().
  void build(float x = 2.0f, float sight = 20.0f, bool withPath = true, bool emptyPath = false) {
    m = corridor();
    record = addMachine(m, "HELI", "heli.mdl", HELI_VEHICLE_TYPE, x, 0, 0, -kPi / 2, sight);
    maker = addMaker(m, record);
    if (withPath) path = m.addFlightPath({{-10, 0, 0}, {-10, 0, 40}, {30, 0, 40}});
    if (emptyPath) emptyRoute = m.addFlightPath({});
  }
  // An order script: kind, the value (or the route for kind 5) and the height; the target is the
  // hero.
  int32_t order(int32_t kind, int32_t value = 0, float height = 0, int32_t route = -1) {
    ScriptAsm s;
    s.record12(record).imm(uint32_t(kind)).imm(0);
    if (kind == HELI_ORDER_PATH) s.route(route);
    else s.imm(uint32_t(value));
    return m.addScript(s.immf(height).cs("CS_heli_order").ret());
  }
  void begin() {
    start(m);
    pinHero(18, 0);
    runScript(maker);
    heli = made(record);
    ASSERT_NE(heli, nullptr) << gDebugText;
    flight = heliFlight(heli);
    ASSERT_NE(flight, nullptr);
  }
  // Frames until the helicopter flies (fifth flag word bit 26), at most n.
  bool untilFlying(int n = 4000) {
    for (int i = 0; i < n; ++i) {
      if (heli->typeFlags & HELI_F5_FLYING) return true;
      frames(1);
    }
    return false;
  }
  float height() const { return where(heli).y; }
  float mainRotorSpeed() const {
    const HELI_ROTORS* r = heliRotors(heli);
    for (const HELI_ROTOR& x : r->rotors)
      if (x.axis == 0) return x.speed;
    return 0;
  }

  MissionWriter m;
  int32_t record = -1, maker = -1, path = -1, emptyRoute = -1;
  LEVEL_OBJECT* heli = nullptr;
  HELI_FLIGHT* flight = nullptr;
};

// The vehicle row makes the helicopter: its two rotor bones are counted and installed with their
// nominal speeds, the flight waits in mode 0 with the helicopter's heading, and nothing moves
// until an order comes.
TEST_F(Heli, TheVehicleRowMakesAHelicopterWaitingWithItsRotors) {
  build();
  begin();
  EXPECT_EQ(heli->ai->stateDef, &gHeliDef);
  EXPECT_EQ(heliCountRotors(heli), 2);
  const HELI_ROTORS* r = heliRotors(heli);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->count, 2);
  EXPECT_EQ(r->rotors[0].axis, 0);
  EXPECT_FLOAT_EQ(r->rotors[0].nominal, -0.4f);
  EXPECT_FLOAT_EQ(r->rotors[0].acceleration, 0.0006f);
  EXPECT_EQ(r->rotors[1].axis, 1);
  EXPECT_FLOAT_EQ(r->rotors[1].nominal, 0.25f);
  EXPECT_EQ(flight->mode, HELI_IDLE);
  EXPECT_NEAR(xmathWrapAngleSigned(flight->heading + kPi / 2), 0.0f, 1e-3f);
  const xmathVector before = where(heli);
  frames(30);
  EXPECT_EQ(flight->mode, HELI_IDLE);
  EXPECT_NEAR(where(heli).y, before.y, 1e-4f);
  EXPECT_FLOAT_EQ(mainRotorSpeed(), 0.0f);
}

// An order spins the rotors up towards their nominal speeds by their accelerations, one step a
// frame of the pose, and takes the helicopter up 30 above where it started.
TEST_F(Heli, AnOrderSpinsTheRotorsUpAndTakesItUpThirty) {
  build();
  const int32_t wander = order(HELI_ORDER_WANDER, 0);
  begin();
  const float start = height();
  runScript(wander);
  frames(1);
  EXPECT_EQ(flight->mode, HELI_LIFT_OFF);
  EXPECT_NE(heli->typeFlags & HELI_F5_TAKING_OFF, 0u);
  frames(100);
  EXPECT_NEAR(mainRotorSpeed(), -0.0006f * 101, 1e-4f) << "0.0006 a frame towards -0.4";
  ASSERT_TRUE(untilFlying());
  EXPECT_GE(height() - start, 29.0f);
  EXPECT_FLOAT_EQ(mainRotorSpeed(), -0.4f);
}

// During the take-off an order of another kind than 4 is ignored; a landing order is taken.
TEST_F(Heli, AnOrderOtherThanLandingDuringTheTakeOffIsIgnored) {
  build();
  const int32_t wander = order(HELI_ORDER_WANDER, 5);
  const int32_t chase = order(HELI_ORDER_CHASE, 0);
  const int32_t land = order(HELI_ORDER_LAND);
  begin();
  runScript(wander);
  frames(200);
  ASSERT_EQ(flight->mode, HELI_LIFT_OFF);
  runScript(chase);
  frames(1);
  EXPECT_EQ(flight->order, HELI_ORDER_WANDER);
  EXPECT_EQ(flight->value, 5);
  EXPECT_EQ(flight->mode, HELI_LIFT_OFF);
  runScript(land);
  frames(1);
  EXPECT_EQ(flight->mode, HELI_CLIMB_AWAY);
}

// A goal behind the helicopter that it cannot face in time: after 60 frames of a growing
// distance with the goal more than 66 degrees off the nose it counts as stuck and slows to 40 %
// of its speed, circling round instead of overshooting at full speed; it then reaches the goal.
TEST_F(Heli, OneThatCannotFaceItsGoalCirclesAtFortyPercent) {
  build(2.0f);
  const int32_t wander = order(HELI_ORDER_WANDER, 0);
  begin();
  runScript(wander);
  ASSERT_TRUE(untilFlying());
  ASSERT_EQ(flight->mode, HELI_FLY);
  // The hero (the goal) lies behind the nose.
  EXPECT_GT(flight->goal.x, where(heli).x + 15.0f);
  int stuckAt = -1;
  float fastestAfter = 0;
  bool arrived = false;
  for (int i = 0; i < 1500 && !arrived; ++i) {
    frames(1);
    if (stuckAt < 0 && flight->stuck) stuckAt = i;
    if (stuckAt >= 0 && i > stuckAt + 40 && flight->stuck) fastestAfter = std::fmax(fastestAfter, flight->cruiseSpeed);
    const xmathVector p = where(heli);
    arrived = std::hypot(p.x - 18.0f, p.z) <= 15.0f;
  }
  ASSERT_GE(stuckAt, 59) << "stuck only after 60 frames";
  EXPECT_LE(stuckAt, 70);
  EXPECT_GT(fastestAfter, 0.0f);
  EXPECT_LE(fastestAfter, 0.4f * 0.0722f + 1e-5f);
  EXPECT_TRUE(arrived);
}

// Orders move a flying helicopter between its flight (5) and its chase (6).
TEST_F(Heli, OrdersMoveAFlyingOneBetweenFlightAndChase) {
  build();
  const int32_t wander = order(HELI_ORDER_WANDER, 3);
  const int32_t chase = order(HELI_ORDER_CHASE, 0);
  begin();
  runScript(wander);
  ASSERT_TRUE(untilFlying());
  EXPECT_EQ(flight->mode, HELI_FLY);
  runScript(chase);
  frames(1);
  EXPECT_EQ(flight->mode, HELI_CHASE);
  EXPECT_EQ(flight->order, HELI_ORDER_CHASE);
  frames(5);
  EXPECT_NEAR(flight->goal.x, 18.0f - 22.5f, 1e-3f);
  runScript(wander);
  frames(1);
  EXPECT_EQ(flight->mode, HELI_FLY);
  EXPECT_EQ(flight->order, HELI_ORDER_WANDER);
}

// A helicopter flying its path sweeps its light 15 ahead; the hero in the beam in a room that is
// not outdoors is never spotted, the same hero outdoors is, and the chase begins.
TEST_F(Heli, AnIndoorHeroIsNeverSpottedEvenInTheBeam) {
  build(2.0f, 80.0f);
  const int32_t fly = order(HELI_ORDER_PATH, 0, 0, path);
  begin();
  setOutdoors(0, false);
  setOutdoors(1, false);
  runScript(fly);
  ASSERT_TRUE(untilFlying());
  ASSERT_EQ(flight->mode, HELI_FLY);
  for (int i = 0; i < 300; ++i) {
    frames(1);
    ASSERT_EQ(flight->spotted, 0);
    ASSERT_NE(flight->mode, HELI_CHASE);
  }
  ASSERT_NE(flight->searchlight, nullptr);
  const xmathVector p = where(hero);
  EXPECT_LE(std::hypot(p.x - flight->search.x, p.z - flight->search.z), 80.0f) << "the hero is in the beam";
  setOutdoors(1, true);
  bool spotted = false;
  for (int i = 0; i < 60 && !spotted; ++i) {
    frames(1);
    spotted = flight->spotted && flight->mode == HELI_CHASE;
  }
  EXPECT_TRUE(spotted);
}

// A landing order climbs away, flies to the target and sinks to the floor; the rotors are stopped
// there and the landing ends only once the main rotor has run down to a stop.
TEST_F(Heli, LandingEndsOnlyOnceTheMainRotorHasStopped) {
  build();
  const int32_t wander = order(HELI_ORDER_WANDER, 0);
  const int32_t land = order(HELI_ORDER_LAND);
  begin();
  runScript(wander);
  ASSERT_TRUE(untilFlying());
  runScript(land);
  int landedAt = -1;
  for (int i = 0; i < 8000 && flight->mode != HELI_DONE; ++i) {
    frames(1);
    if (flight->mode == HELI_LANDED && landedAt < 0) {
      landedAt = i;
      EXPECT_LT(mainRotorSpeed(), -0.3f) << "the rotor is still turning as it touches down";
    }
    if (flight->mode == HELI_LANDED) {
      ASSERT_NE(mainRotorSpeed(), 0.0f);
    }
  }
  ASSERT_GE(landedAt, 0);
  ASSERT_EQ(flight->mode, HELI_DONE);
  EXPECT_FLOAT_EQ(mainRotorSpeed(), 0.0f);
  EXPECT_EQ(heli->typeFlags & (HELI_F5_TAKING_OFF | HELI_F5_FLYING), 0u);
  EXPECT_EQ(flight->searchlight, nullptr);
  EXPECT_NEAR(height(), 0.0f, 0.05f) << "on the floor";
}

// Row 37's refusals: a record that is no vehicle's, a vehicle not made yet, and a flight path
// without points; the script goes on and nothing changes.
TEST_F(Heli, TheOrderRowsRefusalsAreLogged) {
  build(2.0f, 20.0f, true, true);
  const int32_t early = order(HELI_ORDER_WANDER);
  const int32_t noPath = order(HELI_ORDER_PATH, 0, 0, emptyRoute);
  const int32_t notVehicle = m.addScript(ScriptAsm().route(path).imm(0).imm(0).imm(0).immf(0).cs("CS_heli_order").ret());
  start(m);
  runScript(early);
  EXPECT_TRUE(logged("Not Created: HELI")) << gDebugText;
  runScript(notVehicle);
  EXPECT_TRUE(logged("Problem with Vehicle Ptr")) << gDebugText;
  runScript(maker);
  heli = made(record);
  ASSERT_NE(heli, nullptr);
  runScript(noPath);
  EXPECT_TRUE(logged("No heli flightpath")) << gDebugText;
  frames(2);
  EXPECT_EQ(heliFlight(heli)->mode, HELI_IDLE);
}

}  // namespace
