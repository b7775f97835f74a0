// The gunship through the game's own frames: a vehicle of control-state type 1 made by the
// script's vehicle row, driven by rows 191-195, 245 and 253, its searchlight, its attack with
// missiles and gun bursts, and the reload of mission 2.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bosses/flight_world.h"
#include "bosses/gunship.h"
#include "level/vehicle.h"

namespace {
using flight_world::FlightWorld;
using toollib::MissionWriter;
using toollib::ScriptAsm;

constexpr float kPi = 3.14159265f;

class Gunship : public FlightWorld {
 protected:
  // The corridor with the gunship at (5, 0, 0) nose along +x, the scripts that make it, and the
  // command scripts tests add with cmd().
  void build(uint32_t mission = 0) {
    gMission = mission;
    m = corridor();
    record = addMachine(m, "GUNSHIP", "gunship.mdl", GUNSHIP_VEHICLE_TYPE, 5, 0, 0, kPi / 2, 20.0f);
    m.vehicleTypes.back().view = 120.0f;
    maker = addMaker(m, record);
    for (int i = 0; i < 17; ++i) routes[i] = m.addFlightPath({{5, 6, float(i)}, {12, 6, float(i)}});
    emptyRoute = m.addFlightPath({});
  }
  int32_t cmd(ScriptAsm s) { return m.addScript(s.ret()); }
  ScriptAsm self() const { return ScriptAsm().record12(record); }
  void begin(float heroX = 7.0f) {
    start(m);
    pinHero(heroX, 0);
    runScript(maker);
    ship = made(record);
    ASSERT_NE(ship, nullptr) << gDebugText;
    g = gunshipRecord(ship);
    ASSERT_NE(g, nullptr);
  }

  MissionWriter m;
  int32_t record = -1, maker = -1, routes[17] = {}, emptyRoute = -1;
  LEVEL_OBJECT* ship = nullptr;
  GUNSHIP* g = nullptr;
};

// Made by the vehicle row it waits landed with its rotors at low power; outside mission 2 its
// gun has no ammunition count.
TEST_F(Gunship, TheVehicleRowMakesALandedGunship) {
  build();
  begin();
  EXPECT_EQ(ship->ai->stateDef, &gGunshipDef);
  EXPECT_EQ(g->mode, GUNSHIP_LANDED);
  EXPECT_EQ(g->ammo, -1);
  EXPECT_EQ(g->missionMode, 0);
  EXPECT_NE(ship->flags & (1u << 6), 0u);
  EXPECT_NEAR(g->attitude[1], kPi / 2, 1e-3f);
  ASSERT_NE(heliRotors(ship), nullptr);
  EXPECT_EQ(gunshipIsIdle(ship), 1);
}

// A 17th route is ignored; row 191 empties the queue.
TEST_F(Gunship, ASeventeenthRouteIsIgnored) {
  build();
  ScriptAsm add = self().cs("CS_heli_clear");
  for (int i = 0; i < 17; ++i) add.record12(record).route(routes[i]).cs("CS_heli_queue");
  const int32_t fill = cmd(add);
  const int32_t clear = cmd(self().cs("CS_heli_clear"));
  begin();
  runScript(fill);
  EXPECT_EQ(g->routeCount, GUNSHIP_ROUTES);
  EXPECT_EQ(g->routes[15], test_support::missionRecordAddress(MT_ROUTE, routes[15]));
  runScript(clear);
  EXPECT_EQ(g->routeCount, 0);
}

// Row 193's commands set the mode (0 hover at full rotor power, 1 fly and land, 2 patrol once, 3
// patrol in a loop) and the searchlight; another command is refused and changes no mode; row 195
// answers idle in modes 0 and 1 only.
TEST_F(Gunship, ModeCommandsAndTheBogusOne) {
  build();
  struct Case {
    int32_t command;
    int32_t mode;
    int32_t idle;
  } cases[] = {{0, GUNSHIP_HOVER, 1}, {1, GUNSHIP_FLY_AND_LAND, 0}, {2, GUNSHIP_PATROL_ONCE, 0},
               {3, GUNSHIP_PATROL_LOOP, 0}, {7, GUNSHIP_PATROL_LOOP, 0}};
  std::vector<int32_t> scripts;
  for (const Case& c : cases) scripts.push_back(cmd(self().imm(uint32_t(c.command)).imm(1).cs("CS_heli_command")));
  const int32_t wait = cmd(self().cs("CS_wait_heli"));
  begin();
  for (size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE(cases[i].command);
    gDebugText[0] = 0;
    runScript(scripts[i]);
    EXPECT_EQ(g->mode, cases[i].mode);
    EXPECT_EQ(g->searchlightOn, 1);
    EXPECT_EQ(gunshipIsIdle(ship), cases[i].idle);
    EXPECT_EQ(logged("bogus command"), cases[i].command == 7) << gDebugText;
    if (cases[i].command == 0) {
      EXPECT_FLOAT_EQ(g->rotorPower, 1.0f);
    }
  }
  // The wait row is asked again while the gunship patrols.
  ASSERT_NE(scriptStart(&gScriptExecutor, wait, wait, nullptr, 1, 0), nullptr);
  executorStepAll(&gScriptExecutor);
  EXPECT_EQ(g->mode, GUNSHIP_PATROL_LOOP);
}

// Patrolling once, the gunship flies each queued route's points in turn, then hovers; a queued
// route without points gives no goal and is skipped.
TEST_F(Gunship, PatrolOnceFliesTheRoutesThenHovers) {
  build();
  const int32_t go = cmd(self()
                             .route(emptyRoute)
                             .cs("CS_heli_queue")
                             .record12(record)
                             .route(routes[0])
                             .cs("CS_heli_queue")
                             .record12(record)
                             .imm(2)
                             .imm(0)
                             .cs("CS_heli_command"));
  begin();
  runScript(go);
  EXPECT_EQ(g->routeCount, 2);
  bool reachedEnd = false;
  float highest = 0;
  for (int i = 0; i < 3000 && g->mode == GUNSHIP_PATROL_ONCE; ++i) {
    frames(1);
    const xmathVector p = where(ship);
    highest = std::fmax(highest, p.y);
    if (std::hypot(p.x - 12.0f, p.z) < 3.0f) reachedEnd = true;
  }
  EXPECT_EQ(g->mode, GUNSHIP_HOVER);
  EXPECT_TRUE(reachedEnd);
  EXPECT_GT(highest, 4.0f) << "it rose to the route's height";
}

// The searchlight on, the hero in its beam: the attack starts and "Heli Detected Player In
// Searchlight" fires once; row 245 while attacking changes nothing.
TEST_F(Gunship, ASightingInTheBeamStartsTheAttack) {
  build();
  const int32_t light = cmd(self().imm(0).imm(1).cs("CS_heli_command"));
  const int32_t force = cmd(self().cs("CS_heli_reset"));
  begin(7.0f);
  setOutdoors(0, true);
  runScript(light);
  frames(2);
  EXPECT_EQ(g->mode, GUNSHIP_ATTACK);
  EXPECT_EQ(g->resumeMode, GUNSHIP_HOVER);
  EXPECT_EQ(traced("trigger 50").size(), 1u);
  EXPECT_EQ(gMountCamera, 1) << "the attack view outside mission 2";
  const xmathVector goal = g->goal;
  runScript(force);
  EXPECT_EQ(g->mode, GUNSHIP_ATTACK);
  EXPECT_EQ(g->resumeMode, GUNSHIP_HOVER) << "no second start";
  EXPECT_FLOAT_EQ(g->goal.y, goal.y);
  EXPECT_EQ(traced("trigger 50").size(), 1u);
}

// An attack forced without the searchlight ends after 10 s unseen and returns to the mode it
// interrupted; it fires missiles at the hero meanwhile.
TEST_F(Gunship, AnAttackEndsAfterTenSecondsUnseen) {
  build();
  const int32_t hover = cmd(self().imm(0).imm(0).cs("CS_heli_command"));
  const int32_t force = cmd(self().cs("CS_heli_reset"));
  begin(12.0f);
  runScript(hover);
  frames(5);
  runScript(force);
  EXPECT_EQ(g->mode, GUNSHIP_ATTACK);
  frames(590);
  EXPECT_EQ(g->mode, GUNSHIP_ATTACK);
  frames(20);
  EXPECT_EQ(g->mode, GUNSHIP_HOVER);
  EXPECT_EQ(gMountCamera, 0);
  EXPECT_FLOAT_EQ(gGunshipViewBlocked, 0.0f);
}

// Mission 2: the gun's hundredth firing frame asks for a reload ("Heli Reload request"), its
// impacts hurt the hero by 1/175 of his health only within 1.0 of him, and landing at the pad
// reloads 100 bursts ("Heli Reloaded").
TEST_F(Gunship, MissionTwoReloadsAfterAHundredBursts) {
  build(2);
  const int32_t light = cmd(self().imm(0).imm(1).cs("CS_heli_command"));
  const int32_t land = cmd(self().imm(1).imm(0).cs("CS_heli_command"));
  begin(7.0f);
  setOutdoors(0, true);
  setOutdoors(1, true);
  hero->health = hero->maxHealth = 1000.0f;
  EXPECT_EQ(g->ammo, 100);
  runScript(light);
  uint32_t near = 0, far = 0;
  for (int i = 0; i < 4000 && g->ammo > 0; ++i) {
    const uint32_t before = g->impacts;
    const float health = hero->health;
    frames(1);
    if (g->impacts == before) continue;
    const xmathVector p = where(hero);
    const float dx = g->lastImpact.x - p.x, dy = g->lastImpact.y - p.y, dz = g->lastImpact.z - p.z;
    if (dx * dx + dy * dy + dz * dz <= 1.0f) {
      ++near;
      EXPECT_NEAR(health - hero->health, 1000.0f / 175.0f, 1e-3f);
    } else {
      ++far;
      EXPECT_FLOAT_EQ(hero->health, health) << "an impact beyond 1.0 does no damage";
    }
  }
  ASSERT_EQ(g->ammo, 0);
  EXPECT_EQ(g->gunFrames, 100u);
  EXPECT_EQ(traced("trigger 52").size(), 1u);
  EXPECT_GT(near, 0u);
  EXPECT_GT(far, 0u);
  EXPECT_EQ(g->missiles, 0u) << "mission 2's gunship fires its gun";
  EXPECT_TRUE(traced("trigger 53").empty());
  runScript(land);
  for (int i = 0; i < 6000 && g->mode != GUNSHIP_LANDED; ++i) frames(1);
  ASSERT_EQ(g->mode, GUNSHIP_LANDED);
  frames(1);
  EXPECT_EQ(g->ammo, 100);
  EXPECT_EQ(traced("trigger 53").size(), 1u);
}

// Row 253's sway turns the hovering gunship to and fro about its heading.
TEST_F(Gunship, TheSwayTurnsAHoveringGunship) {
  build();
  const int32_t hover = cmd(self().imm(0).imm(0).cs("CS_heli_command").record12(record).immf(2.0f).immf(20.0f).cs("CS_heli_spin"));
  begin();
  runScript(hover);
  EXPECT_NEAR(g->swayRate, kPi, 1e-4f);
  EXPECT_FLOAT_EQ(g->swayAmplitude, 20.0f);
  float lo = 10, hi = -10;
  for (int i = 0; i < 240; ++i) {
    frames(1);
    const float d = xmathWrapAngleSigned(g->attitude[1] - kPi / 2);
    lo = std::fmin(lo, d), hi = std::fmax(hi, d);
  }
  EXPECT_GT(hi, 0.15f);
  EXPECT_LT(lo, -0.15f);
}

}  // namespace
