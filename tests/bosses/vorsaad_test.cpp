// Vorsaad in the boss world: his flights without curves, the magnet drain, hurts and falls, the
// remarks, the aim, the cape, the scripted flights and drains, and the refused commands.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bosses/boss_world.h"
#include "bosses/bosses.h"
#include "bosses/m7_misc.h"
#include "bosses/placed_crates.h"
#include "bosses/setpieces.h"
#include "bosses/vorsaad.h"
#include "support/calls.h"
#include "vorsaadarena.h"
#include "collision/physicsmesh.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "ai/AIOBJECT.h"
#include "ai/harek.h"
#include "ai/weapons.h"
#include "camera/gamecam.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/missionplace.h"
#include "psys/screenfx.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;
using toollib::ScriptAsm;

// The tests drive one real boss world frame by frame. They often force a state with
// controlStateSet to skip the flight that would lead there, then read the battle's globals and the
// trace.
class Vorsaad : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    model = std::make_unique<scene_test::OwnedModel>(toollib::vorsaadModelSpec("vorsaad"));
    for (const toollib::AnimSpec& a : toollib::vorsaadAnimSpecs()) model->add(a);
    list(&model->model);
    // The drain test knows a dropped tank by this model's address, so the tank must come from this
    // very object and not from a copy.
    tank = std::make_unique<scene_test::OwnedModel>(toollib::crateModelSpec("water_tank_big", {-1, 0, -1}, {1, 2, 1}));
    list(&tank->model);
    crate = std::make_unique<scene_test::OwnedModel>(toollib::crateModelSpec("vcrate.mdl", {-0.4f, 0, -0.4f}, {0.4f, 0.8f, 0.4f}));
    list(&crate->model);
    pending::clear();
  }
  // The field links of the last frame go with the level, as its end clears them.
  void TearDown() override {
    screenfxReset();
    BossWorld::TearDown();
  }
  // The corridor with the boss (character 1) hovering at (5, 2, 0).
  static MissionWriter mission() {
    // The boss is added after the characters corridor() brings, which makes him character 1 for
    // the script rows. The type index ties the record to his state definition.
    MissionWriter m = corridor();
    toollib::CharTypeSpec t;
    t.typeIndex = VORSAAD_TYPE;
    m.addCharacter("vorsaad", m.addCharacterType("vorsaad", t), 5, 2, 0, 0);
    return m;
  }
  // The fixture's list begins with the boss, so index 0 here is the same object that the scripts
  // address as character 1.
  LEVEL_OBJECT* boss() const { return characters.at(0); }
  // The battle started by its script row.
  void startBattle(MissionWriter m) {
    // The script must be in the writer before start() takes the mission. One executor step then
    // runs the row, so the battle is already on before the test's first frame.
    const int32_t s = m.addScript(ScriptAsm().character(1).cmd(265).ret());
    start(m);
    ASSERT_NE(scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
    ASSERT_EQ(gVorsaadFightActive, 1);
  }
  float distance(const xmathVector& a, const xmathVector& b) const {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  }
  // The mission with a crate of its own model class placed at each point (room by x).
  static MissionWriter withCrates(const std::vector<xmathVector>& at) {
    // The class name must match the name the crate model was built with in SetUp. The order of the
    // points gives the entry numbers that makePlaced takes.
    return boss_world::withPlacedCrates(mission(), "vcrate.mdl", at);
  }
  LEVEL_OBJECT* makePlaced(int32_t entry) { return boss_world::makePlacedCrate(entry, &crate->model); }
  // Frames until the boss is in the state (at most the limit); answers whether he got there.
  bool until(const CONTROL_STATE* s, int limit) {
    // The state is tested before each frame, so no frame runs if he is already there, and the last
    // frame run is the one that brought him. The final comparison counts an arrival on the very
    // last allowed frame. States are compared by address.
    for (int f = 0; f < limit && boss()->ai->currentState != s; ++f) frames(1);
    return boss()->ai->currentState == s;
  }
  bool hit() {
    // Calls the definition's hit callback directly, with the hero as the other party, and runs no
    // frame. Tests can so tell what a hit changes at once from what the next frames do. A missing
    // callback counts as a refused hit.
    const CS_CALLBACK* cb = controlStateCallback(gVorsaadDef.hit, CS_CB_DEF_HIT);
    return cb && cb->hit(boss(), hero, 0, 0) == 1;
  }
  // These go with the fixture object, after TearDown has run, so the models outlive the level that
  // points at them.
  std::unique_ptr<scene_test::OwnedModel> model, tank, crate;
};

TEST_F(Vorsaad, TheDefinitionPassesTheChecker) {
  char text[4096];
  const CONTROL_STATE_DEF* d = controlStateDefFor(VORSAAD_TYPE);
  ASSERT_EQ(d, &gVorsaadDef);
  EXPECT_EQ(controlStateCheckDefinition(d, text, sizeof text), 0) << text;
  // The checker is run a second time on a copy that starts from the battle's take-off instead of
  // the scripted hover. The copy keeps the shared definition unchanged for the other tests.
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
  // A reference into the live cape, not a copy: the positions read further down are those of the
  // latest frame.
  const PHYSICS_MESH& cape = gVorsaadCape.mesh;
  ASSERT_EQ(cape.particleCount, 50u);
  // Ten rows of five particles: 50 constraints along the rows and 9 times 5, or 45, between
  // neighbouring rows make 95.
  ASSERT_EQ(cape.constraintCount, 95u);
  // The top row hangs from the five mount points' bones, the rest is free.
  for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(cape.particles[i].bone != 0, i < 5) << i;
  // Rows: each to its next, the last of a row to the one before it; then each to the one above.
  for (int32_t i = 0; i < 50; ++i) {
    EXPECT_EQ(cape.constraints[i].a, i);
    // For example 3 joins 4, and 4, the last of its row, joins back to 3. The last pair of a row
    // is therefore tied twice, which keeps one row constraint for each particle.
    EXPECT_EQ(cape.constraints[i].b, i % 5 == 4 ? i - 1 : i + 1);
  }
  // Particle numbers five apart lie in the same column of adjoining rows, so a difference of 5
  // means a tie straight up.
  for (int32_t k = 50; k < 95; ++k) {
    EXPECT_EQ(cape.constraints[k].a - cape.constraints[k].b, 5);
    EXPECT_FLOAT_EQ(cape.constraints[k].restLength, 0.15f);
  }
  // The particles hang from the mount points' bones, every other one of a chain 0.03 apart: 0.06
  // between neighbours; rows from 4 on grow by 0.005 a row.
  EXPECT_NEAR(cape.constraints[0].restLength, 0.06f, 1e-3f);
  // Constraint 24 is the last of row 4 (24 / 5), so its growth is 4 times 0.005, or 0.02.
  EXPECT_NEAR(cape.constraints[24].restLength, 0.06f + 0.02f, 1e-3f);
  // At rest: once his bones are posed, a frame barely moves the free particles.
  frames(2);
  xmathVector before[50];
  // Copied by value, since the next frame overwrites the particles in place.
  for (int32_t i = 0; i < 50; ++i) before[i] = cape.particles[i].position;
  frames(1);
  float most = 0;
  // Starts at 5 because the top row follows the bones and would measure his animation instead of
  // the cloth.
  for (int32_t i = 5; i < 50; ++i) most = std::fmax(most, distance(before[i], cape.particles[i].position));
  EXPECT_LT(most, 0.05f);
}

// A frame of the battle on the back end's trace device draws the cape: nine strips of ten
// vertices (eight triangles each).
TEST_F(Vorsaad, TheBattlesFramesDrawHisCapeOnTheTraceDevice) {
  startBackEnd();
  startBattle(mission());
  // Emptied once the battle is on, so that the search below sees just what the three drawn frames
  // log.
  gDebugText[0] = 0;
  frames(3);
  int strips = 0;
  // A strip of ten vertices makes 10 - 2 = 8 triangles, so the primitive type and a count of 8
  // pick out the cape's rows.
  for (const auto& c : d3d8host::calls_of("DrawPrimitive")) strips += c.args[0] == D3DPT_TRIANGLESTRIP && c.args[2] == 8;
  // A lower bound, because the count covers several frames and cannot tell the cape's strips from
  // other strips of the same length.
  EXPECT_GE(strips, 9);
  EXPECT_EQ(std::string(gDebugText).find("unable to open prims block for cape row"), std::string::npos) << gDebugText;
}

TEST_F(Vorsaad, WithoutCurvesAFlightSaysSoAndFliesStraightToItsRestPoint) {
  startBattle(mission());
  frames(2);
  EXPECT_EQ(name(boss()), "vbHover");
  // Status 2 is the straight flight. The arena test further down expects 1 for the same flight
  // when its curve exists.
  EXPECT_EQ(gVorsaadBattle.navStatus, 2) << "no curve from 43 to 44: straight to the point";
  EXPECT_EQ(gVorsaadBattle.curve, nullptr);
  const xmathVector rest = gVorsaadBattle.restPoints[VORSAAD_START_POINT];
  EXPECT_FLOAT_EQ(rest.x, -14.3f);
  // Measured after the two opening frames; the second of flight that follows must bring him more
  // than one unit nearer.
  const float first = distance(where(boss()), rest);
  frames(60);
  EXPECT_LT(distance(where(boss()), rest), first - 1.0f) << "straight towards the rest point";
}

TEST_F(Vorsaad, TheDrainTakesASixthAFrameWarnsOnceStopsRegenerationOnceAndKillsAtZero) {
  startBattle(mission());
  frames(1);
  // Forced into the drain without the flight to the magnet, so the frames counted below are all
  // draining frames.
  controlStateSet(boss(), &vbDrain4, 0);
  trace.clear();
  frames(6);
  // Six frames of a sixth each take exactly one point: 100 becomes 99. The first warning must
  // already have come by then.
  EXPECT_NEAR(gVorsaadMagnetism, 99.0f, 1e-3f);
  EXPECT_EQ(traced("text 268").size(), 1u);
  // From 100 to below 50 takes about 300 frames at a sixth a frame, so 310 leaves a little room.
  // The loop stops at the crossing, and five more frames then show that the second warning is not
  // repeated.
  for (int f = 0; f < 310 && gVorsaadMagnetism >= 50.0f; ++f) frames(1);
  frames(5);
  EXPECT_EQ(traced("text 472").size(), 1u);
  EXPECT_TRUE(gMissionCounter & VORSAAD_REGEN_STOP) << "the hero's health no longer regenerates";
  const float health = hero->health;
  // He must still be alive here, or his death at zero below would prove nothing about the drain.
  EXPECT_GT(health, 0.0f);
  for (int f = 0; f < 400 && gVorsaadMagnetism > 0.0f; ++f) frames(1);
  // An exact comparison: steps of a sixth do not add up exactly in floating point, so the value
  // has to be cut off at zero and not pass below it.
  EXPECT_EQ(gVorsaadMagnetism, 0.0f);
  EXPECT_LE(hero->health, 0.0f) << "10000 from the boss at 0";
  EXPECT_EQ(traced("text 268").size(), 1u);
  EXPECT_EQ(traced("text 472").size(), 1u);
}

TEST_F(Vorsaad, AHitWhileHeDrainsEndsTheDrainAndKeepsTheMagnetism) {
  startBattle(mission());
  frames(1);
  // Set by hand to stand for a finished flight to the magnet. The hit is then expected to clear
  // toMagnet as well as end the drain.
  gVorsaadBattle.toMagnet = 1;
  gVorsaadBattle.arrived = 1;
  controlStateSet(boss(), &vbDrain4, 0);
  frames(30);
  // Thirty frames take about five points, so some 95 are left to be kept.
  const float kept = gVorsaadMagnetism;
  ASSERT_LT(kept, 100.0f);
  const CS_CALLBACK* hit = controlStateCallback(gVorsaadDef.hit, CS_CB_DEF_HIT);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->hit(boss(), hero, 0, 0), 1);
  EXPECT_EQ(gVorsaadBattle.toMagnet, 0u);
  EXPECT_EQ(gVorsaadBattle.tubeVisible, 0u);
  EXPECT_FLOAT_EQ(gVorsaadMagnetism, kept);
  frames(30);
  // Compared again half a second later: the hit must stop the draining itself and not just the
  // value at that moment.
  EXPECT_FLOAT_EQ(gVorsaadMagnetism, kept) << "no more draining";
}

TEST_F(Vorsaad, TenFallsTakeHimFromFullHealthToNothingAndNoGrabWhileHeFalls) {
  startBattle(mission());
  frames(1);
  const float full = boss()->maxHealth;
  ASSERT_GT(full, 0.0f);
  boss()->health = full;
  // No frame runs between the two states and the check, so the loss comes from entering them and
  // not from time spent falling.
  for (int k = 1; k <= 10; ++k) {
    controlStateSet(boss(), &vbGrabbed, 0);
    controlStateSet(boss(), &vbFalling, 0);
    // After the third fall, for example, 70% of the full health is left. The tolerance scales with
    // the full health, so it holds whatever the type's health is.
    EXPECT_NEAR(boss()->health, full * (1.0f - 0.1f * float(k)), full * 1e-4f) << k;
    // Arrival is one of the conditions for a grab, so it is granted here; the refusal can then
    // come from the fall alone.
    gVorsaadBattle.arrived = 1;
    EXPECT_FALSE(vorsaadCanBeGrabbed()) << "guarded while he falls";
  }
  EXPECT_LE(boss()->health, full * 1e-4f);
}

TEST_F(Vorsaad, RemarksUnderFiveSecondsApartAreDropped) {
  start(mission());
  trace.clear();
  // At 60 frames a second the five seconds are 300 frames. Remark 1 plays, 2 comes at frame 0 and
  // 3 at frame 240, both too early, and 4 at frame 310 plays. Had the dropped remark 3 restarted
  // the wait, 4 would come just 70 frames after it and be dropped too.
  Vorsaad_PlayBossSound(1);
  Vorsaad_PlayBossSound(2);
  frames(240);
  Vorsaad_PlayBossSound(3);
  frames(70);
  Vorsaad_PlayBossSound(4);
  // The name without a number matches all the remarks, so this counts both that played; the next
  // two lines tell which they were.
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
  // Put back before the checks, as the frame time is a global that the rest of the world runs on.
  gFrameTime = saved;
  // Checked apart from the distance because a prediction that divides by the frame time would give
  // no finite number here.
  EXPECT_TRUE(std::isfinite(aim.x) && std::isfinite(aim.z));
  EXPECT_NEAR(distance(aim, where(hero)), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(vorsaadMagneticStrength(), 150.0f);
}

TEST_F(Vorsaad, AFlyFiresTaskCompletedOnArrival) {
  MissionWriter m = mission();
  const int32_t waypoint = m.addRecord12("wp", m.addObject(8, 2, 1, 0));
  // Task completed on the waypoint runs a script that asks him to fire (its flag shows it ran).
  const int32_t fired = m.addScript(ScriptAsm().character(1).record12(waypoint).immf(1.0f).cs("vorsaad_fire").ret());
  // The trigger ties the waypoint to the script by record and script number, so both have to be
  // added to the writer first.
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
  // He starts at (5, 2, 0), a little over three units from the waypoint, so ten seconds are ample.
  // The limit only keeps a flight that never ends from hanging the test.
  for (int f = 0; f < 600 && vorsaadScriptMode() == 1; ++f) frames(1);
  EXPECT_EQ(vorsaadScriptMode(), 0);
  // The completed task starts the script through the trigger, not inside the flight's last step,
  // so it gets two frames to run.
  frames(2);
  EXPECT_TRUE(vorsaadScriptFlags() & VS_FIRE) << "the trigger's script ran";
}

TEST_F(Vorsaad, RefusedCommandsAreLoggedAndChangeNothing) {
  start(mission());
  // The lambdas capture nothing and so fit a plain function pointer; each makes one call with the
  // argument that must be refused.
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
    // Emptied for each case, or a message left by the case before could satisfy this one.
    gDebugText[0] = 0;
    c.run(boss());
    EXPECT_NE(std::string(gDebugText).find(c.message), std::string::npos) << gDebugText;
    // Mode 0 means no scripted flight or drain was begun, although the call was made on a boss who
    // was ready for one.
    EXPECT_EQ(vorsaadScriptMode(), 0);
  }
}

TEST_F(Vorsaad, ADrainRaisesTheMagnetismFiresRedAlertOnceAndEachPulseDropsOneTank) {
  start(mission());
  LEVEL_OBJECT* generator = hero;  // stands still at x 18: the drain's point lies above him
  const xmathVector from{15, 3, 0};
  // The last argument is the drain's length in seconds, and the expected magnetism below follows
  // from it. Mode 3 is the flight to the point, 4 the draining and 5 a pulse.
  vorsaadStartDrain(boss(), generator, &from, 6.0f, 5.0f, 25.0f);
  EXPECT_EQ(vorsaadScriptMode(), 3);
  for (int f = 0; f < 900 && vorsaadScriptMode() != 4; ++f) frames(1);
  ASSERT_EQ(vorsaadScriptMode(), 4);
  // The flight is over: what is traced from here on belongs to the drain, which the single Red
  // Alert at the end is counted by.
  trace.clear();
  pending::clear();
  // The start delay and the beam's growth first: no progress while the beam is short.
  frames(30);
  EXPECT_EQ(gVorsaadMagnetism, 0.0f);
  for (int f = 0; f < 1500 && vorsaadScriptMode() == 4; ++f) frames(1);
  ASSERT_EQ(vorsaadScriptMode(), 5) << "a pulse after twenty seconds of draining";
  const float drained = gVorsaadMagnetism;
  // Twenty of twenty-five seconds have drained, and 100 times 20 / 25 is 80. The tolerance of 1.5
  // is a little over a third of a second.
  EXPECT_NEAR(drained, 80.0f, 1.5f);
  for (int f = 0; f < 900 && vorsaadScriptMode() == 5; ++f) {
    frames(1);
    EXPECT_FLOAT_EQ(gVorsaadMagnetism, drained) << "no progress in a pulse";
  }
  EXPECT_EQ(vorsaadScriptMode(), 4);
  EXPECT_TRUE(vorsaadScriptFlags() & VS_TANK_DROPPED) << "the pulse's water tank went at 5.0 s";
  // The tank takes the magnetic drop: once, onto its point, from 10.0 above at 6.0, testing its fall.
  int tanks = 0;
  // Walks the whole level list and keeps the live objects that use the tank's model. Objects
  // marked destroyed stay in the list and must not be counted.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!o->sceneObject || o->sceneObject->model != &tank->model || (o->linkWord & LOBJ_LINK_DESTROYED)) continue;
    ++tanks;
    // The update function shows which motion the object carries. It has to be checked before the
    // cast below, which reads throwMotion as a MAGDROP.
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
  // One more second after completion gives a repeated Red Alert, or a magnetism running past 100,
  // the time to show.
  frames(60);
  EXPECT_EQ(traced("trigger 30").size(), 1u) << "Red Alert once";
  EXPECT_FLOAT_EQ(gVorsaadMagnetism, 100.0f);
}
TEST_F(Vorsaad, TheHeroGrabsHimFromAnAttackZoneFacingHimOnlyWhileHeIsOpenToIt) {
  MissionWriter m = mission();
  MissionWriter::Box zone;
  // The battle finds its zones by name, and the box must be in the mission before it starts. The
  // bounds are relative to the centre: x runs from 13 to 17, so 15 is inside and 12 outside.
  zone.name = "attack1";
  zone.centre[0] = 15, zone.centre[2] = 0;
  zone.min[0] = zone.min[2] = -2, zone.max[0] = zone.max[2] = 2;
  zone.min[1] = -1, zone.max[1] = 3;
  m.boxes.push_back(zone);
  startBattle(m);
  frames(1);
  controlStateSet(boss(), &vbRest, 0);
  // He stands at x 5 and the hero at x 12 or 15, so the heading 4.712389 (towards -x) faces him
  // and 1.570796 (towards +x) looks away.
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
    // Element 13 is the height in a placement matrix. It is cleared in all the hero's buffered
    // matrices, so it does not matter which of them the test for the grab reads.
    for (xmathMatrix& mm : hero->sceneObject->placement) mm.m[13] = 0;
    // Written directly instead of through controlStateSet, so that no entry code runs: entering
    // the fall would cost him health and could change the flags the next cases depend on.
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
  // Waits for the lightning and not just for mode 4, since the beam has to grow before the
  // generator is drained and begins to pulse.
  for (int f = 0; f < 900 && !(vorsaadScriptFlags() & VS_LIGHTNING); ++f) frames(1);
  ASSERT_EQ(vorsaadScriptMode(), 4);
  ASSERT_TRUE(vorsaadScriptFlags() & VS_LIGHTNING);
  uint8_t colour[3];
  float elapsed = 0, total = 0;
  ASSERT_TRUE(levelObjectColourPulse(hero, colour, &elapsed, &total)) << "the generator pulses while drained";
  // The mode changes within the call, before any frame. The ten frames after it show that taking
  // over from a drain does not end the pulse on the generator.
  vorsaadFlyTo(boss(), test_support::missionRecordAddress(MT_RECORD12, waypoint), nullptr, 4.0f, 5.0f);
  EXPECT_EQ(vorsaadScriptMode(), 1);
  frames(10);
  EXPECT_TRUE(levelObjectColourPulse(hero, colour, &elapsed, &total)) << "still pulsing";
}
TEST_F(Vorsaad, ThePlainLiftPullsRaisesTheHeroEightAndDropsHimForATenthOfHisHealth) {
  startBattle(mission());
  frames(1);
  // A round health makes the tenth lost in the drop exactly 100.
  hero->maxHealth = hero->health = 1000.0f;
  const float ground = where(hero).y;
  // Entering the state is enough to begin the pull; the two checks after it run before any frame.
  controlStateSet(boss(), &vbLiftStart, 0);
  EXPECT_EQ(gVorsaadBattle.pullingHero, 1u);
  EXPECT_EQ(gVorsaadBattle.throwStage, int32_t(VORSAAD_PULL));
  // The beam reaches him over a second, the pull fraction a sixtieth a frame.
  ASSERT_TRUE(until(&vbLiftHold, 60));
  int pulled = 0;
  // Counts the frames of the pull. The stage is tested again inside the loop because the last
  // frame may already have moved on to the lift, where the check of the beam would no longer
  // belong to the pull.
  for (; pulled < 200 && gVorsaadBattle.throwStage == VORSAAD_PULL; ++pulled) {
    frames(1);
    if (gVorsaadBattle.throwStage == VORSAAD_PULL) {
      EXPECT_EQ(gVorsaadBattle.beamOn, 1u);
    }
  }
  // At a sixtieth a frame the pull is complete after 60 frames; two frames either way allow for
  // the ones at its edges.
  EXPECT_NEAR(pulled, 60, 2);
  ASSERT_EQ(gVorsaadBattle.throwStage, int32_t(VORSAAD_LIFT));
  EXPECT_EQ(gVorsaadBattle.pullingHero, 0u);
  EXPECT_EQ(name(hero), "harekStruggle");
  EXPECT_TRUE(hero->worldFlags & VORSAAD_HERO_HELD);
  EXPECT_NEAR(gVorsaadBattle.liftHeight, ground + 8.0f, 1e-3f);
  // Cleared after the lift's first frame, so a sound found below would mean that it is played
  // again while he rises.
  trace.clear();
  float top = ground;
  for (int f = 0; f < 200 && gVorsaadBattle.throwStage == VORSAAD_LIFT; ++f) {
    frames(1);
    // The highest point is kept because he may already be falling when the loop ends. Eight units
    // at 0.15 need 54 frames, and 54 full steps would make 8.1, so the last step must be cut to
    // land within 0.01.
    top = std::fmax(top, where(hero).y);
  }
  EXPECT_NEAR(top, ground + 8.0f, 0.01f) << "raised 0.15 a frame to the lift height";
  EXPECT_EQ(traced("sound vorsaad_lift").size(), 0u) << "played when the lift began";
  // The drop and its damage come in the frames after the lift stage ends.
  frames(2);
  EXPECT_NEAR(1000.0f - hero->health, 100.0f, 0.5f) << "dropped for a tenth of his health";
  EXPECT_FALSE(hero->worldFlags & VORSAAD_HERO_HELD);
  EXPECT_EQ(gVorsaadBattle.beamOn, 0u);
  EXPECT_NE(name(hero), "harekStruggle");
  EXPECT_TRUE(until(&vbLiftEnd, 120)) << name(boss());
  EXPECT_EQ(gVorsaadBattle.throwStage, int32_t(VORSAAD_IDLE));
}

TEST_F(Vorsaad, ALiftEndsWithoutADropWhenTheHeroWinsHisStruggle) {
  startBattle(mission());
  frames(1);
  hero->maxHealth = hero->health = 1000.0f;
  controlStateSet(boss(), &vbLiftStart, 0);
  for (int f = 0; f < 300 && gVorsaadBattle.throwStage != VORSAAD_LIFT; ++f) frames(1);
  ASSERT_EQ(gVorsaadBattle.throwStage, int32_t(VORSAAD_LIFT));
  // Ten frames raise him about 1.5 of the 8 units, so the struggle is won in the middle of the
  // lift.
  frames(10);
  gPad.waggleDone = 1;  // his stick waggle is done
  for (int f = 0; f < 200 && gVorsaadBattle.throwStage == VORSAAD_LIFT; ++f) frames(1);
  EXPECT_NE(gVorsaadBattle.throwStage, int32_t(VORSAAD_THROW));
  EXPECT_FALSE(hero->worldFlags & VORSAAD_HERO_HELD);
  EXPECT_FLOAT_EQ(hero->health, 1000.0f) << "no drop";
  // The pad is a global that later tests share. No fatal check stands between setting the flag and
  // clearing it, so this line is always reached.
  gPad.waggleDone = 0;
}

TEST_F(Vorsaad, ThePullAndThrowLiftsCarriesSpinsAndThrowsTheNearestCrateAtTheHero) {
  startBattle(withCrates({{7, 0, 3}, {3, 0, -3}}));
  LEVEL_OBJECT* near = makePlaced(0);
  LEVEL_OBJECT* far = makePlaced(1);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  frames(1);
  const float ground = where(near).y;
  controlStateSet(boss(), &vbThrowStart, 0);
  ASSERT_EQ(gVorsaadBattle.thrown, near) << "the nearer one";
  EXPECT_TRUE(near->flags & 0x4000) << "pushed by nothing";
  ASSERT_TRUE(until(&vbThrowHold, 60));
  // Each of these loops lets one stage run out, and the check after it names the stage that must
  // follow: pull, lift, carry, spin. A skipped stage fails there instead of confusing the
  // measurements after it.
  for (int f = 0; f < 200 && gVorsaadBattle.throwStage == VORSAAD_PULL; ++f) frames(1);
  ASSERT_EQ(gVorsaadBattle.throwStage, int32_t(VORSAAD_LIFT));
  for (int f = 0; f < 200 && gVorsaadBattle.throwStage == VORSAAD_LIFT; ++f) frames(1);
  EXPECT_NEAR(where(near).y, ground + 4.5f, 0.01f) << "raised 4.5";
  ASSERT_EQ(gVorsaadBattle.throwStage, int32_t(VORSAAD_CARRY));
  for (int f = 0; f < 300 && gVorsaadBattle.throwStage == VORSAAD_CARRY; ++f) frames(1);
  ASSERT_EQ(gVorsaadBattle.throwStage, int32_t(VORSAAD_SPIN));
  // Held before him: 2 along his facing and 1 up.
  const float* b = boss()->sceneObject->placement[gMatrixBuffer & 1].m;
  const xmathVector hold{b[12] + 2 * b[8], b[13] + 2 * b[9] + 1, b[14] + 2 * b[10]};
  EXPECT_LT(distance(where(near), hold), 0.5f);
  int spun = 0;
  for (; spun < 300 && gVorsaadBattle.throwStage == VORSAAD_SPIN; ++spun) frames(1);
  EXPECT_NEAR(spun, 120, 3) << "two seconds of spin";
  // The release takes effect in the frames after the spin; then the battle has let go of the crate
  // and its flight is counted by the throw code.
  frames(2);
  EXPECT_EQ(gVorsaadBattle.thrown, nullptr);
  EXPECT_GT(aiObjectThrowFrames(near), 0) << "thrown at the hero";
  EXPECT_EQ(aiObjectThrowFrames(far), 0);
  EXPECT_TRUE(until(&vbThrowEnd, 60));
}

// Two crates in the boss's room before the hero (he faces -x from x 18), the second nearer the
// boss: whichever of the barrel toss and the pull-and-throw takes one first, the other passes
// over it.
TEST_F(Vorsaad, TheBarrelTossPassesOverTheCrateHeIsThrowing) {
  // From the boss at (5, 2, 0) the first crate is about 4.5 away and the second about 3.7. The
  // names below follow from that.
  startBattle(withCrates({{9, 0, 0}, {8, 0, 1}}));
  LEVEL_OBJECT* farther = makePlaced(0);
  LEVEL_OBJECT* nearer = makePlaced(1);
  place(hero, 18, 0, 4.712389f);
  frames(1);
  controlStateSet(boss(), &vbThrowStart, 0);
  ASSERT_EQ(gVorsaadBattle.thrown, nearer);
  // The nearer crate is already held, so the search must answer the other one and not come back
  // empty.
  EXPECT_EQ(vorsaadFindThrowObject(1, 2), farther);
}
TEST_F(Vorsaad, ThePullAndThrowPassesOverTheBarrel) {
  startBattle(withCrates({{9, 0, 0}, {8, 0, 1}}));
  LEVEL_OBJECT* farther = makePlaced(0);
  LEVEL_OBJECT* nearer = makePlaced(1);
  place(hero, 18, 0, 4.712389f);
  frames(1);
  // The search has an effect as well as an answer: it alone makes the crate count as taken, since
  // nothing else runs before the throw below passes over it.
  ASSERT_EQ(vorsaadFindThrowObject(1, 2), nearer);
  controlStateSet(boss(), &vbThrowStart, 0);
  EXPECT_EQ(gVorsaadBattle.thrown, farther);
}

TEST_F(Vorsaad, AHitWhileTheBoltIsHeldDropsItAndHeTakesOffAgain) {
  startBattle(mission());
  frames(1);
  watch(boss(), "boss");
  controlStateSet(boss(), &vbBoltAim, 0);
  ASSERT_TRUE(until(&vbBoltFire, 120));
  // The slot is kept here because the hit clears the battle's own pointer, and the bolt's flags
  // are still to be read after that.
  PROJECTILE_SLOT* bolt = gVorsaadBattle.bolt;
  ASSERT_NE(bolt, nullptr);
  const float health = boss()->health;
  EXPECT_TRUE(hit());
  EXPECT_EQ(gVorsaadBattle.bolt, nullptr) << "forgotten";
  EXPECT_EQ(name(boss()), "vbHurtAir") << "he was flying";
  EXPECT_LT(boss()->health, health);
  // The hit makes him forget the bolt at once, while the slot itself is given up within the next
  // two frames.
  frames(2);
  EXPECT_FALSE(bolt->flags & PROJECTILE_LIVE) << "the held bolt dropped";
  // Still flying, the take-off goes straight on to the hover.
  EXPECT_TRUE(until(&vbHover, 120)) << name(boss());
  frames(1);
  EXPECT_EQ(aiObjectThrowCount(), 0);
}

TEST_F(Vorsaad, AHitWhileHeHoldsACrateThrowsItNearTheHero) {
  startBattle(withCrates({{7, 0, 3}}));
  LEVEL_OBJECT* c = makePlaced(0);
  ASSERT_NE(c, nullptr);
  frames(1);
  controlStateSet(boss(), &vbThrowStart, 0);
  ASSERT_TRUE(until(&vbThrowHold, 60));
  // Runs through the pull and the lift to the carry, the stage in which the crate is already in
  // the air and has to go somewhere when he is hit.
  for (int f = 0; f < 200 && gVorsaadBattle.throwStage != VORSAAD_CARRY; ++f) frames(1);
  ASSERT_EQ(gVorsaadBattle.throwStage, int32_t(VORSAAD_CARRY));
  EXPECT_TRUE(hit());
  EXPECT_EQ(gVorsaadBattle.thrown, nullptr);
  // The hit ends the throw early: no frame has run since, yet the stage is done and the crate is
  // on its way.
  EXPECT_EQ(gVorsaadBattle.throwStage, int32_t(VORSAAD_DONE));
  EXPECT_GT(aiObjectThrowFrames(c), 0) << "let fly at the hero";
  EXPECT_EQ(name(boss()), "vbHurtAir");
}

TEST_F(Vorsaad, HurtOnTheGroundOnHisWayToTheMagnetHeLiftsOff) {
  startBattle(mission());
  frames(1);
  watch(boss(), "boss");
  controlStateSet(boss(), &vbRest, 0);
  // The flying flag decides which hurt state he enters: cleared it gives vbHurtGround, while the
  // bolt test, where he flies, gets vbHurtAir.
  gVorsaadFlying = 0;
  gVorsaadBattle.toMagnet = 1;
  EXPECT_TRUE(hit());
  EXPECT_EQ(name(boss()), "vbHurtGround");
  // With the magnet still his goal he does not stay on the ground; the lift-off takes him back to
  // the hover and sets the flying flag again.
  EXPECT_TRUE(until(&vbLiftOff, 120)) << name(boss());
  EXPECT_TRUE(until(&vbHover, 120));
  EXPECT_EQ(gVorsaadFlying, 1u);
}

TEST_F(Vorsaad, TheDrainAtNothingKillsTheHeroIntoTheDrainedDeathThatFailsTheMission) {
  startBattle(mission());
  frames(1);
  hero->maxHealth = hero->health = 1000.0f;
  // One point lasts about six frames at a sixth a frame, so 20 are more than enough.
  gVorsaadMagnetism = 1.0f;
  controlStateSet(boss(), &vbDrain4, 0);
  for (int f = 0; f < 20 && gVorsaadMagnetism > 0.0f; ++f) frames(1);
  ASSERT_EQ(gVorsaadMagnetism, 0.0f);
  // Exactly 0: the 10000 far exceeds his 1000, and the health is cut off there instead of going
  // negative.
  EXPECT_EQ(hero->health, 0.0f) << "10000 from the boss";
  EXPECT_EQ(name(hero), "harekDeathSequence11020") << "the drained death, not a collapse";
  EXPECT_FALSE(gGameFlags & GAME_FLAG_MISSION_FAILED);
  // The death plays on (the hero's own update never swaps it for a collapse) and fails the
  // mission near its end: 2 s of animation.
  int f = 0;
  // Allows four seconds, twice the animation's length. The state is checked in every frame, so a
  // swap to another death fails at the frame where it happens.
  for (; f < 240 && !(gGameFlags & GAME_FLAG_MISSION_FAILED); ++f) {
    frames(1);
    ASSERT_EQ(name(hero), "harekDeathSequence11020") << f;
  }
  EXPECT_TRUE(gGameFlags & GAME_FLAG_MISSION_FAILED);
  // The animation's two seconds are 120 frames, so a count above 100 puts the failure in its last
  // sixth.
  EXPECT_GT(f, 100) << "only near the animation's end";
}

// The battle tells the hero whom he fights and how the camera frames him: while it frames the
// boss (its rule 4) the camera turns at most 0.06 a frame, the limit the battle passed.
TEST_F(Vorsaad, TheBattlesCameraFramesHimTurningAtMostTheBattlesLimit) {
  startBattle(mission());
  ASSERT_NE(gGameCamera, nullptr);
  frames(2);
  EXPECT_EQ(harekGetBossOpponent(hero), boss());
  EXPECT_EQ(gHarekBossCameraMode, 6);
  GAME_CAMERA_DYNAMICS dyn{};
  // Asks for rule 4 by number, so the limits can be read without first bringing the camera into
  // that rule.
  gameCamSelectDynamics(gGameCamera, 1.0f, 4, &dyn);
  EXPECT_FLOAT_EQ(dyn.headingMax, 0.06f);
  EXPECT_FLOAT_EQ(dyn.elevationMax, 0.06f);
}

// A killing hit during the battle goes to the drained death only once the magnetism is gone;
// with magnetism left, or outside the battle, the hero collapses as anywhere else.
struct KillingHit {
  // Becomes the ending of the test's name, for which GoogleTest takes just letters, digits and
  // underscores, and no name twice.
  const char* what;
  bool battle;
  float magnetism;
  const char* state;
};
class VorsaadKillingHit : public Vorsaad, public ::testing::WithParamInterface<KillingHit> {};
TEST_P(VorsaadKillingHit, IsTheDrainedDeathOnlyWithTheMagnetismGone) {
  const KillingHit& c = GetParam();
  if (c.battle)
    startBattle(mission());
  else
    start(mission());
  frames(1);
  // Set after the start and a frame, so that the value in force when the hit lands is the case's
  // own.
  gVorsaadMagnetism = c.magnetism;
  pickupApplyDamage(hero, boss(), 10000.0f, 0.0f);
  // The hit is dealt outside a frame; the hero needs one to go into the state of his death.
  frames(1);
  EXPECT_EQ(name(hero), c.state);
}
INSTANTIATE_TEST_SUITE_P(Cases, VorsaadKillingHit,
                         ::testing::Values(KillingHit{"drained", true, 0.0f, "harekDeathSequence11020"},
                                           KillingHit{"magnetismLeft", true, 5.0f, "harekCollapse"},
                                           KillingHit{"noBattle", false, 0.0f, "harekCollapse"}),
                         [](const ::testing::TestParamInfo<KillingHit>& i) { return std::string(i.param.what); });
// The arena of our writers: the hall "l2_001" (room 2 beside the corridor's two) with the
// battle's curves, zones, waypoints and generator; the boss at the start of his first flight and
// the hero on the floor between the attack points.
class VorsaadArena : public Vorsaad {
 protected:
  void SetUp() override {
    Vorsaad::SetUp();
    roomModel("l2_001", toollib::vorsaadArenaRoomSpec());
    // The room is made as number 2, after the corridor's 0 and 1. A failure here ends SetUp, and
    // GoogleTest then skips the test's body.
    ASSERT_NE(roomCreate(&scene, "l2_001", 0, 2), nullptr);
    sphere = std::make_unique<scene_test::OwnedModel>(toollib::vorsaadSphereModelSpec());
    tube = std::make_unique<scene_test::OwnedModel>(toollib::vorsaadTubeModelSpec());
    // Listed before a mission starts, because the battle picks up both models when it begins.
    list(&sphere->model);
    list(&tube->model);
  }
  static MissionWriter arena(toollib::VorsaadArena* out = nullptr) {
    MissionWriter m;
    m.groups.push_back({"corridor", -1});
    // The two corridor rooms go in first, so the hall that vorsaadArena adds gets the number under
    // which SetUp creates it.
    m.rooms.push_back({"corr0", 0});
    m.rooms.push_back({"corr1", 0});
    const toollib::VorsaadArena a = toollib::vorsaadArena(m, 0);
    if (out) *out = a;
    toollib::CharTypeSpec heroType;
    heroType.typeFlags = 1;
    heroType.typeIndex = -1;
    // The hero goes in before the boss, which keeps the boss as character 1 here too.
    m.addCharacter("hero", m.addCharacterType("harek", heroType), 0, 0, 40, a.room);
    toollib::CharTypeSpec t;
    t.typeIndex = VORSAAD_TYPE;
    m.addCharacter("vorsaad", m.addCharacterType("vorsaad", t), -45, 8, 15, a.room);
    return m;
  }
  static xmathVector v(const std::array<float, 3>& p) { return {p[0], p[1], p[2]}; }
  std::unique_ptr<scene_test::OwnedModel> sphere, tube;
};

TEST_F(VorsaadArena, HisRoomStartsTheBattleWithTheWritersCurvesZonesAndModels) {
  // Emptied before the start, since that is when a missing sphere model would be logged.
  gDebugText[0] = 0;
  start(arena());
  EXPECT_EQ(gVorsaadFightActive, 1) << "his room is the battle room";
  EXPECT_EQ(gVorsaadBattle.battle, 1u);
  EXPECT_NE(gVorsaadBattle.sphere, nullptr);
  EXPECT_NE(gVorsaadBattle.tube, nullptr);
  EXPECT_EQ(std::string(gDebugText).find("vorsaad_sphere model"), std::string::npos) << gDebugText;
  for (int32_t k = 0; k < VORSAAD_CURVES; ++k) EXPECT_NE(gVorsaadBattle.curves[k], nullptr) << kVorsaadCurves[k].name;
  for (int32_t k = 0; k < VORSAAD_ZONES; ++k) EXPECT_NE(gVorsaadBattle.zones[k], nullptr) << "attack" << k + 1;
  // Each curve's end is its departure, its start its arrival; the runs to the magnet arrive at
  // the magnet's hover point.
  struct Case {
    int32_t point;
    xmathVector at;
  } cases[] = {
      {43, v(toollib::kVorsaadStartFrom)},
      {44, v(toollib::kVorsaadAttackPoints[0])},
      {0, v(toollib::kVorsaadAttackPoints[0])},
      {1, {40.05f, toollib::kVorsaadMagnetPoint[1], 7.87f}},
      {2, v(toollib::kVorsaadMagnetPoint)},
      {3, v(toollib::kVorsaadAttackPoints[1])},
      {27, v(toollib::kVorsaadAttackPoints[1])},
      {39, v(toollib::kVorsaadAttackPoints[0])},
  };
  for (const Case& c : cases) EXPECT_LT(distance(gVorsaadBattle.restPoints[c.point], c.at), 1e-3f) << c.point;
  // Hovering, he still has the floor beneath him.
  EXPECT_NE(boss()->floor, nullptr);
}

TEST_F(VorsaadArena, HisFirstFlightFollowsTheCurveStartToItsEnd) {
  start(arena());
  frames(2);
  ASSERT_EQ(name(boss()), "vbHover");
  EXPECT_EQ(gVorsaadBattle.curveIndex, 0) << "start";
  EXPECT_EQ(gVorsaadBattle.navStatus, 1);
  const xmathVector from = v(toollib::kVorsaadStartFrom), to = v(toollib::kVorsaadAttackPoints[0]);
  float worst = 0;
  for (int f = 0; f < 3000 && !gVorsaadBattle.arrived; ++f) {
    frames(1);
    // Off the straight line from the departure to the arrival by little.
    const xmathVector p = where(boss());
    const xmathVector d{to.x - from.x, to.y - from.y, to.z - from.z};
    const float l2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // How far along the line he is, as a fraction: 0 at the departure, 0.5 halfway, 1 at the
    // arrival. The point q at that fraction is the nearest one on the line, so its distance from
    // him is his sideways drift.
    const float t = ((p.x - from.x) * d.x + (p.y - from.y) * d.y + (p.z - from.z) * d.z) / l2;
    const xmathVector q{from.x + t * d.x, from.y + t * d.y, from.z + t * d.z};
    worst = std::fmax(worst, distance(p, q));
  }
  EXPECT_EQ(gVorsaadBattle.arrived, 1u);
  // The flight ends within the curve's last step (a twentieth of it) of its arrival.
  EXPECT_LT(distance(where(boss()), to), 0.06f * distance(from, to));
  EXPECT_LT(worst, 4.0f);
  EXPECT_EQ(gVorsaadBattle.legs, 1);
}

TEST_F(VorsaadArena, HisBoltLeavesHisHandAndFliesRatherThanEndingAtOnce) {
  start(arena());
  frames(1);
  controlStateSet(boss(), &vbBoltAim, 0);
  ASSERT_TRUE(until(&vbBoltFire, 120));
  PROJECTILE_SLOT* bolt = gVorsaadBattle.bolt;
  ASSERT_NE(bolt, nullptr);
  ASSERT_TRUE(until(&vbBoltRecover, 120));
  // Checked after he has let go of it: the bolt must have outlived the throw before its position
  // is worth reading.
  ASSERT_TRUE(bolt->flags & PROJECTILE_LIVE);
  // A copy, as the record moves with the bolt. Over the five frames it has to cover more than one
  // unit, or 0.2 a frame.
  const xmathVector first = bolt->record->position;
  frames(5);
  EXPECT_TRUE(bolt->flags & PROJECTILE_LIVE) << "on its way to the hero";
  EXPECT_GT(distance(bolt->record->position, first), 1.0f);
}
}  // namespace
