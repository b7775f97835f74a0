// The troop transport through the game's own frames: a vehicle of control-state type 3 made by
// the script's vehicle row, its ring of waypoints (row 150), facing (174), patrol (148), stop
// (149), passengers (151, 160) and fire.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bosses/flight_world.h"
#include "bosses/troopcoop.h"
#include "ai/weapons.h"
#include "level/vehicle.h"

namespace {
using flight_world::FlightWorld;
using toollib::MissionWriter;
using toollib::ScriptAsm;

class Troopcoop : public FlightWorld {
 protected:
  // The corridor with the transport at (5, 0, 0), a rider (character 1) at (3, 0, 3), a marker
  // object at (5, 0, 8) (the transport's left) and one at (12, 0, 0).
  void build() {
    m = corridor();
    record = addMachine(m, "TROOPCOOP", "troopcoop.mdl", TROOPCOOP_VEHICLE_TYPE, 5, 0, 0, 0, 20.0f);
    maker = addMaker(m, record);
    rider = m.addCharacter("rider", m.addCharacterType("grunt", toollib::guardType()), 3, 0, 3, 0);
    side = m.addRecord12("side", m.addObject(5, 0, 8, 0));
    ahead = m.addRecord12("ahead", m.addObject(12, 0, 0, 0));
  }
  int32_t cmd(ScriptAsm s) { return m.addScript(s.ret()); }
  ScriptAsm self() const { return ScriptAsm().record12(record); }
  void begin(float heroX = 18.0f) {
    start(m);
    pinHero(heroX, 0);
    runScript(maker);
    ship = made(record);
    ASSERT_NE(ship, nullptr) << gDebugText;
    t = troopcoopRecord(ship);
    ASSERT_NE(t, nullptr);
  }

  MissionWriter m;
  int32_t record = -1, maker = -1, rider = -1, side = -1, ahead = -1;
  LEVEL_OBJECT* ship = nullptr;
  TROOPCOOP* t = nullptr;
};

// Made by the vehicle row it holds where it is with no waypoints, never firing, its thrusters
// found on their mount points.
TEST_F(Troopcoop, TheVehicleRowMakesAHoveringTransport) {
  build();
  begin();
  EXPECT_EQ(ship->ai->stateDef, &gTroopcoopDef);
  EXPECT_EQ(ship->flags & 0x458u, 0x458u);
  EXPECT_EQ(t->mode, 0);
  EXPECT_EQ(t->count, 0);
  EXPECT_FLOAT_EQ(t->fireInterval, -1.0f);
  for (const TROOPCOOP_THRUSTER& th : t->thrusters) EXPECT_GE(th.mount, 0);
  const xmathVector before = where(ship);
  frames(120);
  const xmathVector after = where(ship);
  EXPECT_LT(std::hypot(after.x - before.x, after.z - before.z), 0.5f);
  EXPECT_EQ(t->shots, 0);
  EXPECT_EQ(gProjectilePool.peak, 0) << "nothing was fired";
}

// A ring of 32 waypoints at its own place: one arrival a frame, and after 32 the head is back at
// 0; hovering at the last point for 600 frames leaves the count at 0 and the head where it was.
TEST_F(Troopcoop, ThirtyTwoArrivalsBringTheHeadBackAndHoveringLeavesTheRingEmpty) {
  build();
  std::vector<std::array<float, 3>> here(32, {5, 0, 0});
  const int32_t route = m.addFlightPath(here);
  const int32_t fly = cmd(self().route(route).imm(1).cs("CS_troopcoop_route"));
  begin();
  runScript(fly);
  EXPECT_EQ(t->count, 32);
  for (int i = 0; i < 40 && t->arrivals < 32; ++i) frames(1);
  EXPECT_EQ(t->arrivals, 32u);
  EXPECT_EQ(t->head, 0);
  EXPECT_EQ(t->count, 0);
  frames(600);
  EXPECT_EQ(t->count, 0);
  EXPECT_EQ(t->head, 0);
  EXPECT_EQ(t->arrivals, 32u);
}

// A route longer than the ring keeps its first 32 points and the refusal is logged.
TEST_F(Troopcoop, ALongRouteKeepsItsFirstThirtyTwoPoints) {
  build();
  std::vector<std::array<float, 3>> points;
  for (int i = 0; i < 40; ++i) points.push_back({float(i), 0, 0});
  const int32_t route = m.addFlightPath(points);
  const int32_t fly = cmd(self().route(route).imm(1).cs("CS_troopcoop_route"));
  begin();
  runScript(fly);
  EXPECT_EQ(t->count, 32);
  EXPECT_FLOAT_EQ(t->waypoints[31].x, 31.0f);
  EXPECT_TRUE(logged("too many troopcoop waypoints")) << gDebugText;
}

// A facing point banks the hovering transport towards it; a new waypoint cancels the facing.
TEST_F(Troopcoop, AFacingPointBanksItAndANewWaypointCancelsIt) {
  build();
  const int32_t face = cmd(self().record12(side).cs("CS_troopcoop_goto"));
  const int32_t route = m.addFlightPath({{12, 0, 0}});
  const int32_t fly = cmd(self().route(route).imm(0).cs("CS_troopcoop_route"));
  begin();
  runScript(face);
  EXPECT_EQ(t->faceActive, 1);
  frames(20);
  EXPECT_NEAR(std::fabs(t->bankTarget), 0.9f, 1e-3f) << "a point at right angles banks it fully";
  EXPECT_GT(std::fabs(t->attitude[0]), 0.3f);
  const float heading = t->attitude[1];
  frames(30);
  EXPECT_GT(std::fabs(xmathWrapAngleSigned(t->attitude[1] - heading)), 0.05f) << "it turns towards the point";
  runScript(fly);
  EXPECT_EQ(t->faceActive, 0);
  EXPECT_EQ(t->count, 1);
}

// In patrol the transport banks a quarter as hard for the same turn, and its fire timer runs at
// double speed: one shot every half interval at a hero within 20; row 149 stops it.
TEST_F(Troopcoop, PatrolBanksAQuarterAsHardAndFiresEveryHalfInterval) {
  build();
  const int32_t face = cmd(self().record12(side).cs("CS_troopcoop_goto"));
  const int32_t patrol = cmd(self().record12(ahead).immf(4.0f).immf(1.0f).cs("CS_rig_gun_fire"));
  const int32_t stop = cmd(self().cs("CS_rig_gun_stop"));
  begin(12.0f);
  runScript(face);
  frames(2);
  const float holdBank = t->bankTarget;
  ASSERT_NEAR(std::fabs(holdBank), 0.9f, 1e-3f);
  runScript(patrol);
  EXPECT_EQ(t->mode, 1);
  EXPECT_EQ(t->count, 1) << "the patrol's first point";
  EXPECT_NEAR(t->waypoints[t->head].x, 12.0f, 4.0f);
  runScript(face);
  frames(1);
  const xmathVector p = where(ship);
  const float a = xmathWrapAngleSigned(t->attitude[1] - std::atan2(-(8.0f - p.z), 5.0f - p.x));
  EXPECT_NEAR(t->bankTarget, std::fmax(-0.9f, std::fmin(0.9f, a)) * 0.25f, 0.02f);
  // The shots.
  const int32_t before = t->shots;
  frames(180);
  const int shots = t->shots - before;
  EXPECT_GE(shots, 5);
  EXPECT_LE(shots, 7);
  EXPECT_GE(gProjectilePool.peak, 1) << "the shots are bullets fired into the world";
  runScript(stop);
  EXPECT_EQ(t->mode, 0);
  EXPECT_EQ(t->count, 0);
}

// Passengers ride on their seats and are dropped where they sit; a seat outside 1..8, a taken
// seat, and a drop from an empty transport are refused or logged, and the script goes on.
TEST_F(Troopcoop, PassengersAreSeatedAndDropped) {
  build();
  const int32_t seat = cmd(self().character(rider).imm(3).cs("CS_troopcoop_passenger"));
  const int32_t bogus = cmd(self().character(rider).imm(9).cs("CS_troopcoop_passenger"));
  const int32_t drop = cmd(self().imm(0).cs("CS_troopcoop_drop"));
  begin();
  LEVEL_OBJECT* r = characters.at(0);
  runScript(bogus);
  EXPECT_TRUE(logged("Bogus troopcoop passenger slot")) << gDebugText;
  runScript(seat);
  EXPECT_EQ(t->passengers[2], r);
  EXPECT_EQ(r->sceneObject->wearer, ship->sceneObject);
  EXPECT_NE(r->sceneObject->flags & 0x400u, 0u);
  runScript(seat);
  EXPECT_TRUE(logged("Tried adding passenger to slot that already exists")) << gDebugText;
  frames(2);
  runScript(drop);
  EXPECT_EQ(t->passengers[2], nullptr);
  EXPECT_EQ(r->sceneObject->wearer, nullptr);
  EXPECT_EQ(r->sceneObject->flags & 0x400u, 0u);
  const xmathVector at = where(r);
  EXPECT_NEAR(at.x, 5.0f - 1.5f, 0.6f) << "dropped at the seat PASS_L3";
  runScript(drop);
  EXPECT_TRUE(logged("troopcoop_drop_passenger called with no passenger in troopcoop")) << gDebugText;
}

}  // namespace
