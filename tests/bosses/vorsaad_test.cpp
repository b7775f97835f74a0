// Vorsaad in the boss world: his flights without curves, the magnet drain, hurts and falls, the
// remarks, the aim, the cape, the scripted flights and drains, and the refused commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bosses/boss_world.h"
#include "bosses/bosses.h"
#include "bosses/m7_misc.h"
#include "bosses/setpieces.h"
#include "bosses/vorsaad.h"
#include "support/calls.h"
#include "collision/physicsmesh.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/levelobj.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;
using toollib::ScriptAsm;

class Vorsaad : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    model = std::make_unique<scene_test::OwnedModel>(toollib::vorsaadModelSpec("vorsaad"));
    for (const toollib::AnimSpec& a : toollib::vorsaadAnimSpecs()) model->add(a);
    list(&model->model);
    tank = std::make_unique<scene_test::OwnedModel>(toollib::crateModelSpec("water_tank_big", {-1, 0, -1}, {1, 2, 1}));
    list(&tank->model);
    pending::clear();
  }
  // The corridor with the boss (character 1) hovering at (5, 2, 0).
  static MissionWriter mission() {
    MissionWriter m = corridor();
    toollib::CharTypeSpec t;
    t.typeIndex = VORSAAD_TYPE;
    m.addCharacter("vorsaad", m.addCharacterType("vorsaad", t), 5, 2, 0, 0);
    return m;
  }
  LEVEL_OBJECT* boss() const { return characters.at(0); }
  // The battle started by its script row.
  void startBattle(MissionWriter m) {
    const int32_t s = m.addScript(ScriptAsm().character(1).cmd(265).ret());
    start(m);
    ASSERT_NE(scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
    ASSERT_EQ(gVorsaadFightActive, 1);
  }
  float distance(const xmathVector& a, const xmathVector& b) const {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  }
  std::unique_ptr<scene_test::OwnedModel> model, tank;
};

TEST_F(Vorsaad, TheDefinitionPassesTheChecker) {
  char text[4096];
  const CONTROL_STATE_DEF* d = controlStateDefFor(VORSAAD_TYPE);
  ASSERT_EQ(d, &gVorsaadDef);
  EXPECT_EQ(controlStateCheckDefinition(d, text, sizeof text), 0) << text;
  CONTROL_STATE_DEF battle = gVorsaadDef;
  battle.defaultState = &vbTakeOff;
  EXPECT_EQ(controlStateCheckDefinition(&battle, text, sizeof text), 0) << text;
}

TEST_F(Vorsaad, InitTakesHimAsTheBossInScriptedModeWithHisCapeAtRest) {
  start(mission());
  EXPECT_EQ(gVorsaad, boss());
  EXPECT_EQ(gVorsaadFightActive, 0);
  EXPECT_EQ(gVorsaadFlying, 1u);
  EXPECT_EQ(name(boss()), "vsHover");
  const PHYSICS_MESH& cape = gVorsaadCape.mesh;
  ASSERT_EQ(cape.particleCount, 50u);
  ASSERT_EQ(cape.constraintCount, 95u);
  // The top row hangs from the five mount points' bones, the rest is free.
  for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(cape.particles[i].bone != 0, i < 5) << i;
  // Rows: each to its next, the last of a row to the one before it; then each to the one above.
  for (int32_t i = 0; i < 50; ++i) {
    EXPECT_EQ(cape.constraints[i].a, i);
    EXPECT_EQ(cape.constraints[i].b, i % 5 == 4 ? i - 1 : i + 1);
  }
  for (int32_t k = 50; k < 95; ++k) {
    EXPECT_EQ(cape.constraints[k].a - cape.constraints[k].b, 5);
    EXPECT_FLOAT_EQ(cape.constraints[k].restLength, 0.15f);
  }
  // The particles hang from the mount points' bones, every other one of a chain 0.03 apart: 0.06
  // between neighbours; rows from 4 on grow by 0.005 a row.
  EXPECT_NEAR(cape.constraints[0].restLength, 0.06f, 1e-3f);
  EXPECT_NEAR(cape.constraints[24].restLength, 0.06f + 0.02f, 1e-3f);
  // At rest: once his bones are posed, a frame barely moves the free particles.
  frames(2);
  xmathVector before[50];
  for (int32_t i = 0; i < 50; ++i) before[i] = cape.particles[i].position;
  frames(1);
  float most = 0;
  for (int32_t i = 5; i < 50; ++i) most = std::fmax(most, distance(before[i], cape.particles[i].position));
  EXPECT_LT(most, 0.05f);
}

TEST_F(Vorsaad, WithoutCurvesAFlightSaysSoAndFliesStraightToItsRestPoint) {
  startBattle(mission());
  frames(2);
  EXPECT_EQ(name(boss()), "vbHover");
  EXPECT_EQ(gVorsaadBattle.navStatus, 2) << "no curve from 43 to 44: straight to the point";
  EXPECT_EQ(gVorsaadBattle.curve, nullptr);
  const xmathVector rest = gVorsaadBattle.restPoints[VORSAAD_START_POINT];
  EXPECT_FLOAT_EQ(rest.x, -14.3f);
  const float first = distance(where(boss()), rest);
  frames(60);
  EXPECT_LT(distance(where(boss()), rest), first - 1.0f) << "straight towards the rest point";
}

TEST_F(Vorsaad, TheDrainTakesASixthAFrameWarnsOnceStopsRegenerationOnceAndKillsAtZero) {
  startBattle(mission());
  frames(1);
  controlStateSet(boss(), &vbDrain4, 0);
  trace.clear();
  frames(6);
  EXPECT_NEAR(gVorsaadMagnetism, 99.0f, 1e-3f);
  EXPECT_EQ(traced("text 268").size(), 1u);
  for (int f = 0; f < 310 && gVorsaadMagnetism >= 50.0f; ++f) frames(1);
  frames(5);
  EXPECT_EQ(traced("text 472").size(), 1u);
  EXPECT_TRUE(gMissionCounter & VORSAAD_REGEN_STOP) << "the hero's health no longer regenerates";
  const float health = hero->health;
  EXPECT_GT(health, 0.0f);
  for (int f = 0; f < 400 && gVorsaadMagnetism > 0.0f; ++f) frames(1);
  EXPECT_EQ(gVorsaadMagnetism, 0.0f);
  EXPECT_LE(hero->health, 0.0f) << "10000 from the boss at 0";
  EXPECT_EQ(traced("text 268").size(), 1u);
  EXPECT_EQ(traced("text 472").size(), 1u);
}

TEST_F(Vorsaad, AHitWhileHeDrainsEndsTheDrainAndKeepsTheMagnetism) {
  startBattle(mission());
  frames(1);
  gVorsaadBattle.toMagnet = 1;
  gVorsaadBattle.arrived = 1;
  controlStateSet(boss(), &vbDrain4, 0);
  frames(30);
  const float kept = gVorsaadMagnetism;
  ASSERT_LT(kept, 100.0f);
  const CS_CALLBACK* hit = controlStateCallback(gVorsaadDef.hit, CS_CB_DEF_HIT);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->hit(boss(), hero, 0, 0), 1);
  EXPECT_EQ(gVorsaadBattle.toMagnet, 0u);
  EXPECT_EQ(gVorsaadBattle.tubeVisible, 0u);
  EXPECT_FLOAT_EQ(gVorsaadMagnetism, kept);
  frames(30);
  EXPECT_FLOAT_EQ(gVorsaadMagnetism, kept) << "no more draining";
}

TEST_F(Vorsaad, TenFallsTakeHimFromFullHealthToNothingAndNoGrabWhileHeFalls) {
  startBattle(mission());
  frames(1);
  const float full = boss()->maxHealth;
  ASSERT_GT(full, 0.0f);
  boss()->health = full;
  for (int k = 1; k <= 10; ++k) {
    controlStateSet(boss(), &vbGrabbed, 0);
    controlStateSet(boss(), &vbFalling, 0);
    EXPECT_NEAR(boss()->health, full * (1.0f - 0.1f * float(k)), full * 1e-4f) << k;
    gVorsaadBattle.arrived = 1;
    EXPECT_FALSE(vorsaadCanBeGrabbed()) << "guarded while he falls";
  }
  EXPECT_LE(boss()->health, full * 1e-4f);
}

TEST_F(Vorsaad, RemarksUnderFiveSecondsApartAreDropped) {
  start(mission());
  trace.clear();
  Vorsaad_PlayBossSound(1);
  Vorsaad_PlayBossSound(2);
  frames(240);
  Vorsaad_PlayBossSound(3);
  frames(70);
  Vorsaad_PlayBossSound(4);
  EXPECT_EQ(traced("sound vorsaad_remark").size(), 2u);
  EXPECT_EQ(traced("sound vorsaad_remark1").size(), 1u);
  EXPECT_EQ(traced("sound vorsaad_remark4").size(), 1u);
}

TEST_F(Vorsaad, TheAimAtAFrameOfNoTimeIsTheHerosPosition) {
  start(mission());
  frames(2);
  const float saved = gFrameTime;
  gFrameTime = 0;
  const xmathVector aim = vorsaadPredictPlayer(1.0f);
  gFrameTime = saved;
  EXPECT_TRUE(std::isfinite(aim.x) && std::isfinite(aim.z));
  EXPECT_NEAR(distance(aim, where(hero)), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(vorsaadMagneticStrength(), 150.0f);
}

TEST_F(Vorsaad, AFlyFiresTaskCompletedOnArrival) {
  MissionWriter m = mission();
  const int32_t waypoint = m.addRecord12("wp", m.addObject(8, 2, 1, 0));
  // Task completed on the waypoint runs a script that asks him to fire (its flag shows it ran).
  const int32_t fired = m.addScript(ScriptAsm().character(1).record12(waypoint).immf(1.0f).cs("vorsaad_fire").ret());
  MissionWriter::Trigger t;
  t.subject = {MT_RECORD12, waypoint};
  t.script = fired;
  t.type = 14;
  m.triggers.push_back(t);
  const int32_t fly =
      m.addScript(ScriptAsm().character(1).record12(waypoint).record12(-1).immf(4.0f).immf(5.0f).cs("vorsaad_fly").ret());
  start(m);
  ASSERT_NE(scriptStart(&gScriptExecutor, fly, fly, nullptr, 1, 0), nullptr);
  executorStepAll(&gScriptExecutor);
  EXPECT_EQ(vorsaadScriptMode(), 1);
  for (int f = 0; f < 600 && vorsaadScriptMode() == 1; ++f) frames(1);
  EXPECT_EQ(vorsaadScriptMode(), 0);
  frames(2);
  EXPECT_TRUE(vorsaadScriptFlags() & VS_FIRE) << "the trigger's script ran";
}

TEST_F(Vorsaad, RefusedCommandsAreLoggedAndChangeNothing) {
  start(mission());
  struct Case {
    const char* label;
    void (*run)(LEVEL_OBJECT*);
    const char* message;
  } cases[] = {
      {"stop outside a drain", [](LEVEL_OBJECT* b) { vorsaadStopDrain(b, nullptr); }, "VORSAAD DRAIN PROB"},
      {"a drain of no time", [](LEVEL_OBJECT* b) { vorsaadStartDrain(b, gPlayerLevelObject, nullptr, 1, 1, 0); },
       "the duration must be above 0"},
      {"a drain of negative time", [](LEVEL_OBJECT* b) { vorsaadStartDrain(b, gPlayerLevelObject, nullptr, 1, 1, -2); },
       "the duration must be above 0"},
      {"a curve in no time", [](LEVEL_OBJECT* b) { vorsaadFlyCurve(b, nullptr, 0.0f, nullptr, 0); }, "the time must be above 0"},
      {"no boss", [](LEVEL_OBJECT*) { vorsaadFire(nullptr, nullptr, 1.0f); }, "Vorsaad not created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gDebugText[0] = 0;
    c.run(boss());
    EXPECT_NE(std::string(gDebugText).find(c.message), std::string::npos) << gDebugText;
    EXPECT_EQ(vorsaadScriptMode(), 0);
  }
}

TEST_F(Vorsaad, ADrainRaisesTheMagnetismFiresRedAlertOnceAndEachPulseDropsOneTank) {
  start(mission());
  LEVEL_OBJECT* generator = hero;  // stands still at x 18: the drain's point lies above him
  const xmathVector from{15, 3, 0};
  vorsaadStartDrain(boss(), generator, &from, 6.0f, 5.0f, 25.0f);
  EXPECT_EQ(vorsaadScriptMode(), 3);
  for (int f = 0; f < 900 && vorsaadScriptMode() != 4; ++f) frames(1);
  ASSERT_EQ(vorsaadScriptMode(), 4);
  trace.clear();
  pending::clear();
  // The start delay and the beam's growth first: no progress while the beam is short.
  frames(30);
  EXPECT_EQ(gVorsaadMagnetism, 0.0f);
  for (int f = 0; f < 1500 && vorsaadScriptMode() == 4; ++f) frames(1);
  ASSERT_EQ(vorsaadScriptMode(), 5) << "a pulse after twenty seconds of draining";
  const float drained = gVorsaadMagnetism;
  EXPECT_NEAR(drained, 80.0f, 1.5f);
  for (int f = 0; f < 900 && vorsaadScriptMode() == 5; ++f) {
    frames(1);
    EXPECT_FLOAT_EQ(gVorsaadMagnetism, drained) << "no progress in a pulse";
  }
  EXPECT_EQ(vorsaadScriptMode(), 4);
  EXPECT_TRUE(vorsaadScriptFlags() & VS_TANK_DROPPED) << "the pulse's water tank went at 5.0 s";
  // The tank takes the magnetic drop: once, onto its point, from 10.0 above at 6.0, testing its fall.
  int tanks = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!o->sceneObject || o->sceneObject->model != &tank->model || (o->linkWord & LOBJ_LINK_DESTROYED)) continue;
    ++tanks;
    ASSERT_EQ(o->update, magdropUpdate);
    const MAGDROP* d = static_cast<const MAGDROP*>(o->throwMotion);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mode, MAGDROP_SINGLE);
    EXPECT_FLOAT_EQ(d->height, 10.0f);
    EXPECT_FLOAT_EQ(d->rise.maxSpeed, 6.0f);
    EXPECT_EQ(d->rayTest, 1);
  }
  EXPECT_EQ(tanks, 1) << "one tank a pulse";
  for (int f = 0; f < 600 && !(vorsaadScriptFlags() & VS_DRAIN_COMPLETE); ++f) frames(1);
  frames(60);
  EXPECT_EQ(traced("trigger 30").size(), 1u) << "Red Alert once";
  EXPECT_FLOAT_EQ(gVorsaadMagnetism, 100.0f);
}
TEST_F(Vorsaad, TheHeroGrabsHimFromAnAttackZoneFacingHimOnlyWhileHeIsOpenToIt) {
  MissionWriter m = mission();
  MissionWriter::Box zone;
  zone.name = "attack1";
  zone.centre[0] = 15, zone.centre[2] = 0;
  zone.min[0] = zone.min[2] = -2, zone.max[0] = zone.max[2] = 2;
  zone.min[1] = -1, zone.max[1] = 3;
  m.boxes.push_back(zone);
  startBattle(m);
  frames(1);
  controlStateSet(boss(), &vbRest, 0);
  place(boss(), 5, 1);
  struct Case {
    const char* label;
    float x, heading;
    bool arrived;
    const CONTROL_STATE* state;
    bool grabs;
  } cases[] = {
      {"in the zone, facing him", 15, 4.712389f, true, &vbRest, true},
      {"facing away", 15, 1.570796f, true, &vbRest, false},
      {"outside every zone", 12, 4.712389f, true, &vbRest, false},
      {"he has not arrived", 15, 4.712389f, false, &vbRest, false},
      {"he falls", 15, 4.712389f, true, &vbFalling, false},
      {"he lies defeated", 15, 4.712389f, true, &vbDefeated, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    place(hero, c.x, 0, c.heading);
    for (xmathMatrix& mm : hero->sceneObject->placement) mm.m[13] = 0;
    boss()->ai->currentState = c.state;
    gVorsaadBattle.arrived = c.arrived ? 1 : 0;
    EXPECT_EQ(vorsaadCanBeGrabbed(), c.grabs);
  }
}

TEST_F(Vorsaad, AFlyDuringADrainChangesTheModeAndLeavesTheColourPulseRunning) {
  MissionWriter m = mission();
  const int32_t waypoint = m.addRecord12("wp", m.addObject(8, 2, 1, 0));
  start(m);
  const xmathVector from{15, 3, 0};
  vorsaadStartDrain(boss(), hero, &from, 6.0f, 5.0f, 25.0f);
  for (int f = 0; f < 900 && !(vorsaadScriptFlags() & VS_LIGHTNING); ++f) frames(1);
  ASSERT_EQ(vorsaadScriptMode(), 4);
  ASSERT_TRUE(vorsaadScriptFlags() & VS_LIGHTNING);
  uint8_t colour[3];
  float elapsed = 0, total = 0;
  ASSERT_TRUE(levelObjectColourPulse(hero, colour, &elapsed, &total)) << "the generator pulses while drained";
  vorsaadFlyTo(boss(), test_support::missionRecordAddress(MT_RECORD12, waypoint), nullptr, 4.0f, 5.0f);
  EXPECT_EQ(vorsaadScriptMode(), 1);
  frames(10);
  EXPECT_TRUE(levelObjectColourPulse(hero, colour, &elapsed, &total)) << "still pulsing";
}
}  // namespace
