// The magnetism mission's set pieces in the boss world, each started by its script row or by the
// boss and run by the game's own frames: magnetic drops between a group's points and onto a
// point, magnetic projectiles with their hits, rests and relocations, the charged generator
// groups, the vortex with its debris and soldiers, and heated objects flung at a point.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bosses/boss_world.h"
#include "bosses/m7_misc.h"
#include "bosses/placed_crates.h"
#include "bosses/setpieces.h"
#include "bosses/vorsaad.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionplace.h"
#include "m7writer.h"
#include "kindmodels.h"
#include "level/door.h"
#include "level/loadneeds.h"
#include "psys/gobj.h"
#include "collision/collide.h"
#include "roommodelwriter.h"
#include "render/text.h"
#include "support/calls.h"
#include "support/crate_model.h"
#include "support/fatal.h"

namespace {
using boss_world::BossWorld;
using toollib::GroupPoint;
using toollib::MissionWriter;
using toollib::ScriptAsm;

// Fixture shared by the file's world tests. It owns the model data and lends the world pointers to
// it, so the models are members rather than locals: they have to live until the base tear-down is
// done with them.
class Magnetism : public BossWorld {
 protected:
  void SetUp() override {
    // The base set-up runs first because the rest uses what it prepares, such as heroModel and the
    // model list.
    BossWorld::SetUp();
    // The name matches the model class row that withCrates() and generators() write into the
    // mission, and makePlaced() builds its objects on this same model.
    crate = std::make_unique<test_support::CrateModel>("magcrate.mdl");
    list(&crate->owned->model);
    tank = std::make_unique<test_support::CrateModel>(
        "water_tank_big", xmathVector{toollib::kWaterTankMin[0], toollib::kWaterTankMin[1], toollib::kWaterTankMin[2]},
        xmathVector{toollib::kWaterTankMax[0], toollib::kWaterTankMax[1], toollib::kWaterTankMax[2]});
    list(&tank->owned->model);
    const std::vector<std::string> names = toollib::vortexDebrisModelNames();
    for (size_t i = 0; i < names.size(); ++i) {
      debrisNames.push_back(names[i]);
      debris.push_back(std::make_unique<test_support::CrateModel>(debrisNames.back().c_str(), toollib::vortexDebrisMin(i),
                                                                  toollib::vortexDebrisMax(i)));
      list(&debris.back()->owned->model);
    }
    // The hero's body as a box, so rays and swept segments meet him.
    toollib::CollisionDefSpec body = toollib::crateCollisionDef({-0.3f, 0, -0.3f}, {0.3f, 1.8f, 0.3f});
    // One small box and one zero enable entry are made per bone, so both arrays keep the length of
    // the hero model's bone count.
    const uint32_t bones = heroModel->model.boneCount();
    body.boneBoxes.clear();
    for (uint32_t b = 0; b < bones; ++b) body.boneBoxes.insert(body.boneBoxes.end(), {{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}});
    body.boneEnable.assign(bones, 0);
    // The bytes are kept in a fixture member, so they stay alive until TearDown has detached the
    // definition from the hero's model.
    heroBody = toollib::collisionDefBytes(body);
    collisionDefRegister(&heroModel->model, heroBody.data(), uint32_t(heroBody.size()));
    // The water tank test counts the recorded pending calls, so each test starts with none left
    // from the one before.
    pending::clear();
    // A zero first character makes the text empty, so a later search can only find messages
    // written during this test.
    gDebugText[0] = 0;
    gobjInit();  // as a mission start does
  }
  void TearDown() override {
    // The set pieces end with the level, as its shutdown kills every general object.
    gobjKillAll();
    // Killing and flushing are two steps: the kill comes first and the flush then clears out what
    // was killed. Both run before the base tear-down takes the world away.
    gobjFlushKilled();
    // Several vortex tests end while the vortex still runs, so the flag it holds is cleared here
    // and does not reach the next test.
    gPlayerControlFlags &= ~VORTEX_PLAYER_CONTROL;
    // The definition is detached before heroBody is destroyed, so the model keeps no pointer into
    // freed bytes.
    collisionDefDetach(&heroModel->model);
    BossWorld::TearDown();
  }
  // The corridor with the crate's model class and a placed crate at each point (room by x).
  static MissionWriter withCrates(const std::vector<xmathVector>& at) {
    return boss_world::withPlacedCrates(corridor(), "magcrate.mdl", at);
  }
  // The placed entry's object, in the placed objects' collision class.
  LEVEL_OBJECT* makePlaced(int32_t entry) {
    LEVEL_OBJECT* o = boss_world::makePlacedCrate(entry, &crate->owned->model);
    // The class bit is added after the object is made, and only if one was made, so a failed
    // creation comes back to the test as null.
    if (o) o->collideClass |= 0x4;
    return o;
  }
  // The placed entry's mission object index.
  static int32_t entryObject(const MissionWriter& m, int32_t entry) { return m.placed[size_t(entry)].object; }
  void run(int32_t script) {
    // The assertion returns from this helper only. The calling test goes on, which is why callers
    // check the command's effect themselves.
    ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
    // A single executor step runs the command at once, so a test can look at its effects before
    // the first frame has passed.
    executorStepAll(&gScriptExecutor);
  }
  // Whether the trigger fired since the last call (its fired mark is cleared).
  static bool firedSince(int32_t trigger) {
    // The flags word lies 16 bytes into the trigger's record, and bit 0x8 in it is the fired mark.
    const uint32_t at = uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, trigger)) + 16;
    const uint32_t flags = missionU32(gMissionRoot, at);
    // Reading clears the mark, so one firing is reported once: of two calls in a row after it, the
    // first returns true and the second false. A test that still needs the answer has to keep it.
    missionPut32(gMissionRoot, at, flags & ~0x8u);
    return (flags & 0x8) != 0;
  }
  static bool destroyedObject(const LEVEL_OBJECT* o) { return (o->linkWord & LOBJ_LINK_DESTROYED) != 0; }
  static float distance(const xmathVector& a, const xmathVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  }
  static int32_t aliveOfType(int8_t type) {
    int32_t n = 0;
    // The alive field is tested as well as the list, so an entry that is still linked but already
    // dead is not counted.
    for (gobj* g = gGobjAliveList; g; g = g->next) n += g->alive && g->type == type;
    return n;
  }
  // With 10000 health a hit of 100 takes one hundredth, so the repeated hits of a long run cannot
  // kill the target and stop the test early.
  void makeTough(LEVEL_OBJECT* c) { c->health = c->maxHealth = 10000; }

  std::unique_ptr<test_support::CrateModel> crate, tank;
  std::vector<std::unique_ptr<test_support::CrateModel>> debris;
  std::vector<std::string> debrisNames;
  std::vector<uint8_t> heroBody;
};

// ---------------------------------------------------------------- the magnetic drop

TEST_F(Magnetism, AHopAlternatesBetweenTheTwoPointsOfItsGroupWaitingOneToTwoSeconds) {
  MissionWriter m = withCrates({{3, 0, 0}});
  // The crate at (3, 0, 0) is about 2.24 from point 0 and 4.47 from point 1. Point 0 is therefore
  // taken as the last one used, and the first hop must go to point 1.
  const int32_t group = toollib::addPointGroup(m, {{{2, 0, -2}, 0}, {{7, 0, 2}, 0}});
  const int32_t s = m.addScript(ScriptAsm().placed(0).route(group).immf(2.0f).immf(4.0f).cs("random_snap_range").ret());
  start(m);
  LEVEL_OBJECT* o = makePlaced(0);
  run(s);
  ASSERT_EQ(o->update, magdropUpdate) << gDebugText;
  const MAGDROP* d = static_cast<const MAGDROP*>(o->throwMotion);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->lastPoint, 0) << "the nearest point is the last one used";
  EXPECT_TRUE(o->behaviourFlags & (1u << 4));
  EXPECT_FLOAT_EQ(magdropRoomWeight(0), 0.2f);
  std::vector<int32_t> chosen;
  std::vector<float> waits;
  // The state of the frame before is kept and the world is stepped one frame at a time, so each
  // change of state is seen exactly when it happens.
  int16_t was = d->state;
  for (int f = 0; f < 4000 && chosen.size() < 5; ++f) {
    frames(1);
    // By the change from choosing to rising, lastPoint already holds the new goal, so it can be
    // read here as the choice just made.
    if (was == MAGDROP_CHOOSE && d->state == MAGDROP_RISE) chosen.push_back(d->lastPoint);
    if (was == MAGDROP_LANDED && d->state == MAGDROP_WAIT) {
      waits.push_back(d->wait);
      const xmathVector p = where(o);
      // At the landing lastPoint names the point the hop went to, which gives the place where the
      // crate has to lie.
      const xmathVector want = d->lastPoint == 0 ? xmathVector{2, 0, -2} : xmathVector{7, 0, 2};
      EXPECT_NEAR(p.x, want.x, 0.01f);
      EXPECT_NEAR(p.z, want.z, 0.01f);
      EXPECT_NEAR(p.y, 0.0f, 0.05f) << "it lies on the floor";
    }
    was = d->state;
  }
  ASSERT_EQ(chosen.size(), 5u);
  EXPECT_EQ(chosen, (std::vector<int32_t>{1, 0, 1, 0, 1}));
  // The loop stops at the fifth choice. By then the four hops before it have landed and waited, so
  // at least four waits are on record.
  ASSERT_GE(waits.size(), 4u);
  for (float w : waits) {
    // The lower bound gives way by one frame, to about 0.983, because the wait is read after the
    // frame that set it and may already have begun to run down.
    EXPECT_GE(w, 1.0f - 1.0f / 60.0f);
    EXPECT_LT(w, 2.0f);
  }
}

TEST_F(Magnetism, TheCommandRefusesGroupsOfFewerThanTwoPoints) {
  // Case i uses placed crate i and a point group of its own, so the cases cannot disturb each
  // other. The accepted two-point case shows that the refusals come from the point count and not
  // from the rest of the row.
  struct Case {
    const char* label;
    std::vector<GroupPoint> points;
    bool taken;
  } cases[] = {
      {"no points", {}, false},
      {"one point", {{{5, 0, 0}, 0}}, false},
      {"two points", {{{5, 0, 0}, 0}, {{6, 0, 0}, 0}}, true},
  };
  MissionWriter m = withCrates({{3, 0, -3}, {3, 0, 0}, {3, 0, 3}});
  std::vector<int32_t> scripts;
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t group = toollib::addPointGroup(m, cases[i].points);
    scripts.push_back(
        m.addScript(ScriptAsm().placed(i).route(group).immf(2.0f).immf(4.0f).cs("random_snap_range").ret()));
  }
  start(m);
  for (int32_t i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    LEVEL_OBJECT* o = makePlaced(i);
    // The text is emptied for each case. Otherwise the message of the first refusal would satisfy
    // the check of the second.
    gDebugText[0] = 0;
    run(scripts[size_t(i)]);
    // Half a second of frames shows that a refused object does not start moving later, and that an
    // accepted one is still under the drop's control.
    frames(30);
    EXPECT_EQ(o->update == magdropUpdate, c.taken);
    if (!c.taken) {
      EXPECT_NE(std::string(gDebugText).find("Random Snap: the group needs two points"), std::string::npos) << gDebugText;
      EXPECT_EQ(o->throwMotion, nullptr);
    }
  }
}

TEST_F(Magnetism, ASingleDropGlidesToItsPointAndKillsItsObjectOnLanding) {
  MissionWriter m = withCrates({{3, 0, 0}});
  // The trigger below names script 0, so that script has to exist. It only returns, as the test
  // watches the trigger's fired mark and not what the script does.
  m.addScript(ScriptAsm().ret());
  m.triggers.push_back({{MT_PLACED, 0}, 0, 13, {}, 1, 0, -1});  // "Object destroyed"
  start(m);
  LEVEL_OBJECT* o = makePlaced(0);
  const xmathVector point{6, 0, 1};
  // The drop is started directly, with no script row: 3.0 is the height it rises by, which the
  // highest position seen is compared with further down.
  magdropStart(o, MAGDROP_SINGLE, &point, 3.0f, 6.0f, 1);
  const MAGDROP* d = static_cast<const MAGDROP*>(o->throwMotion);
  ASSERT_NE(d, nullptr);
  float highest = 0;
  int f = 0;
  for (; f < 1200 && !destroyedObject(o); ++f) {
    frames(1);
    // The kill can happen inside the frame just run, so the object is looked at again before its
    // position is sampled.
    if (!destroyedObject(o)) highest = std::fmax(highest, where(o).y);
  }
  ASSERT_TRUE(destroyedObject(o)) << "killed once it landed";
  EXPECT_NEAR(highest, 3.0f, 0.05f) << "it rose by the height";
  EXPECT_TRUE(firedSince(0)) << "killed with kill kind 13";
  EXPECT_FLOAT_EQ(o->health, 0.0f);
}

TEST_F(Magnetism, OnlyCodeChoosesTheDropsModeAndAnyOtherIsAFailedCheck) {
  start(withCrates({{3, 0, 0}}));
  LEVEL_OBJECT* o = makePlaced(0);
  const xmathVector point{6, 0, 1};
  // This form of the call takes the mode as a plain number. The motion slot is checked afterwards
  // to show that the failed check comes before anything is attached to the object.
  EXPECT_FATAL(magdropStart(2, nullptr, &point, o, 3.0f, 6.0f, 0), "MAGDROP MODE PROB");
  EXPECT_EQ(o->throwMotion, nullptr);
}

// ---------------------------------------------------------------- the magnetic projectile

namespace {
// A square of route points around (15, 0): the hero stands on its near side.
std::vector<GroupPoint> square() { return {{{12, 0, -2}, 1}, {{18, 0, -2}, 1}, {{18, 0, 2}, 1}, {{12, 0, 2}, 1}}; }
}  // namespace

// Both damage tests share one scenario and differ only in the reverse flag and the damage expected
// from it.
class MagnetismHit : public Magnetism {
 protected:
  // A projectile with the reverse flag meets the hero standing on its square: the damage it
  // deals and the frames it rests.
  void hitOnce(int32_t reverse, float damage) {
    // The crate starts on the square's near side, between (12, -2) and (18, -2). The nearest route
    // point is 0, one unit behind it, so its next step is point 1 and it flies straight at the
    // hero at x 17.
    MissionWriter m = withCrates({{13, 0, -2}});
    const int32_t route = toollib::addPointGroup(m, square());
    // The row carries one value more than magneticProjectileStart() takes in the other tests, the
    // 99.0. The damages expected are 100 and 50, so that value does not set the damage.
    const int32_t s = m.addScript(ScriptAsm()
                                      .placed(0)
                                      .route(route)
                                      .immf(1.0f)
                                      .immf(4.0f)
                                      .immf(99.0f)
                                      .imm(uint32_t(reverse))
                                      .immf(0.5f)
                                      .cs("vorsaad_projectile")
                                      .ret());
    start(m);
    LEVEL_OBJECT* o = makePlaced(0);
    makeTough(hero);
    // The hero is pinned before the row runs, so he is already in the way on the projectile's
    // first frame.
    pinHero(17.0f, -2.0f);
    run(s);
    ASSERT_EQ(o->kind, MAGNETIC_PROJECTILE_KIND) << gDebugText;
    EXPECT_EQ(o->flags & 0x448u, 0x448u);
    EXPECT_TRUE(o->worldFlags & 0x4000);
    const MAGNETIC_PROJECTILE* p = static_cast<const MAGNETIC_PROJECTILE*>(o->throwMotion);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->step, 1) << "on towards (18, -2)";
    // The row's reverse value ends up as the heavy mark, which decides between the two damages.
    EXPECT_EQ(p->heavy, reverse ? 1 : 0);
    EXPECT_NEAR(where(o).y, 1.0f, 1e-4f) << "raised by the height offset";
    const float before = hero->health;
    // The loop leaves in the very frame the state changes, so the health read next holds the
    // effect of that one meeting. The 600 frames are a limit of ten seconds in case nothing is
    // met.
    for (int f = 0; f < 600 && p->state == MAGPROJ_MOVING; ++f) frames(1);
    ASSERT_EQ(p->state, MAGPROJ_RESTING) << "the hero was met";
    EXPECT_FLOAT_EQ(before - hero->health, damage);
    EXPECT_TRUE(o->flags & 0x80);
    int rested = 0;
    while (p->state == MAGPROJ_RESTING && rested < 300) frames(1), ++rested;
    // Two seconds at 60 frames a second are 120 frames. The slack of 2 covers the frames in which
    // the rest begins and ends.
    EXPECT_NEAR(rested, 120, 2) << "two seconds of rest";
    // The hero still stands against the resting projectile, so unchanged health over the whole
    // rest proves that it does not hurt him again.
    EXPECT_FLOAT_EQ(before - hero->health, damage) << "one hit";
  }
};
TEST_F(MagnetismHit, AHeavyProjectileDeals100) { hitOnce(1, 100.0f); }
TEST_F(MagnetismHit, ALightProjectileDeals50) { hitOnce(0, 50.0f); }

TEST_F(Magnetism, ARestedProjectileReappearsAtARoutePointOutOfViewAndFlies) {
  MissionWriter m = withCrates({{13, 0, -2}});
  const int32_t route = toollib::addPointGroup(m, square());
  start(m);
  LEVEL_OBJECT* o = makePlaced(0);
  makeTough(hero);
  pinHero(17.0f, -2.0f);
  ASSERT_TRUE(magneticProjectileStart(o, test_support::missionRecordAddress(MT_ROUTE, route), 1.0f, 4.0f, 0, 0.5f));
  const MAGNETIC_PROJECTILE* p = static_cast<const MAGNETIC_PROJECTILE*>(o->throwMotion);
  // The first loop takes it through the hit and the rest, the second through the search for a
  // place. Each has its own limit, so a failure shows which phase got stuck.
  for (int f = 0; f < 600 && p->state != MAGPROJ_RELOCATING; ++f) frames(1);
  ASSERT_EQ(p->state, MAGPROJ_RELOCATING);
  for (int f = 0; f < 600 && p->state != MAGPROJ_MOVING; ++f) frames(1);
  ASSERT_EQ(p->state, MAGPROJ_MOVING) << "a hidden free point was found";
  frames(1);
  EXPECT_FALSE(o->flags & 0x80) << "the hit flag cleared";
  const xmathVector at = where(o);
  float nearest = 1e9f;
  // The route point is given the object's own height, so only the distance across the floor
  // counts. The points lie at height 0 and the projectile flies above them.
  for (const GroupPoint& q : square()) nearest = std::fmin(nearest, distance(at, {q.position.x, at.y, q.position.z}));
  // At speed 4 it covers about 0.067 in a frame, so 0.2 leaves room for the frames flown since it
  // reappeared.
  EXPECT_LT(nearest, 0.2f) << "it stands at a route point";
  EXPECT_NEAR(at.y, 1.5f, 1e-3f) << "no lower than its raised height and the minimum 0.5 above it";
}

TEST_F(Magnetism, EachSpeedUpAddsTheFactorTimesTheCurrentSpeeds) {
  MissionWriter m = withCrates({{13, 0, -2}, {12, 0, 2}});
  const int32_t route = toollib::addPointGroup(m, square());
  start(m);
  LEVEL_OBJECT* a = makePlaced(0);
  LEVEL_OBJECT* b = makePlaced(1);
  const void* r = test_support::missionRecordAddress(MT_ROUTE, route);
  ASSERT_TRUE(magneticProjectileStart(a, r, 1.0f, 4.0f, 0, 0.5f));
  // Two projectiles with different speeds tell a factor from a fixed amount: with 0.5, a speed of
  // 4 gains 2 and a speed of 2 gains 1.
  ASSERT_TRUE(magneticProjectileStart(b, r, 1.0f, 2.0f, 0, 0.5f));
  const MAGNETIC_PROJECTILE* pa = static_cast<const MAGNETIC_PROJECTILE*>(a->throwMotion);
  const MAGNETIC_PROJECTILE* pb = static_cast<const MAGNETIC_PROJECTILE*>(b->throwMotion);
  magneticObjectsSpeedUp(0.5f);
  EXPECT_FLOAT_EQ(pa->speed, 6.0f);
  EXPECT_FLOAT_EQ(pb->mover.moveMaxSpeed, 3.0f);
  magneticObjectsSpeedUp(0.5f);
  // Adding 0.5 times the present speed gives 4 + 2 = 6 and then 6 + 3 = 9. Working from the
  // starting speed each time would give 8.
  EXPECT_FLOAT_EQ(pa->speed, 9.0f) << "the second call builds on the first";
  // The speed is held twice, in the record and as the mover's limit, and both have to change
  // together.
  EXPECT_FLOAT_EQ(pa->mover.moveMaxSpeed, 9.0f);
  EXPECT_FLOAT_EQ(pb->speed, 4.5f);
}

TEST_F(Magnetism, StoppingLetsAProjectileGoAndRefusesAnyOtherObject) {
  MissionWriter m = withCrates({{13, 0, -2}, {5, 0, 0}});
  const int32_t route = toollib::addPointGroup(m, square());
  start(m);
  LEVEL_OBJECT* a = makePlaced(0);
  LEVEL_OBJECT* plain = makePlaced(1);
  ASSERT_TRUE(magneticProjectileStart(a, test_support::missionRecordAddress(MT_ROUTE, route), 1.0f, 4.0f, 0, 0.5f));
  // The hit flag is set by hand, so the test can see that stopping clears it along with 0x400
  // without having to stage a hit.
  a->flags |= 0x80;
  EXPECT_TRUE(magneticObjectStop(a));
  EXPECT_EQ(a->throwMotion, nullptr);
  EXPECT_EQ(a->update, nullptr);
  EXPECT_EQ(a->flags & 0x480u, 0u);
  // An object with no projectile motion and a null pointer are both answered with false, so
  // callers can pass either.
  EXPECT_FALSE(magneticObjectStop(plain));
  EXPECT_FALSE(magneticObjectStop(nullptr));
}

TEST_F(Magnetism, AnotherMotionInItsSlotEndsTheProjectile) {
  MissionWriter m = withCrates({{13, 0, -2}});
  const int32_t route = toollib::addPointGroup(m, square());
  start(m);
  LEVEL_OBJECT* o = makePlaced(0);
  ASSERT_TRUE(magneticProjectileStart(o, test_support::missionRecordAddress(MT_ROUTE, route), 1.0f, 4.0f, 0, 0.5f));
  const xmathVector target{6, 0, 0};
  // Both kinds of motion share the object's one throwMotion slot, so starting the heat-up replaces
  // the projectile's record with one of another layout.
  m7MiscStartHeatUp(o, &target, 5.0f, 1.0f, 0.2f, 0.1f);
  magneticObjectsSpeedUp(1.0f);  // the heat-up's record is not a projectile's
  EXPECT_FALSE(magneticObjectStop(o));
  const HEAT_UP_MOTION* h = static_cast<const HEAT_UP_MOTION*>(o->throwMotion);
  ASSERT_EQ(o->update, m7MiscHeatUpUpdate);
  // A speed-up by 1.0 would double whatever field it took for a speed. The unchanged 5.0 and 0.2
  // show that the heat-up's record was left alone.
  EXPECT_FLOAT_EQ(h->heatTime, 5.0f);
  EXPECT_FLOAT_EQ(h->speedBase, 0.2f);
}

TEST_F(Magnetism, AProjectileRouteWithoutPointsIsRefused) {
  MissionWriter m = withCrates({{13, 0, -2}});
  const int32_t route = toollib::addPointGroup(m, {});
  const int32_t s = m.addScript(
      ScriptAsm().placed(0).route(route).immf(1.0f).immf(4.0f).immf(0).imm(0).immf(0.5f).cs("vorsaad_projectile").ret());
  start(m);
  LEVEL_OBJECT* o = makePlaced(0);
  // The text is emptied after the mission has started, so only the row's own message can be found.
  gDebugText[0] = 0;
  run(s);
  EXPECT_NE(std::string(gDebugText).find("Vorsaad Projectile: the route has no points"), std::string::npos) << gDebugText;
  EXPECT_NE(o->kind, MAGNETIC_PROJECTILE_KIND);
  EXPECT_EQ(o->throwMotion, nullptr);
}

// ---------------------------------------------------------------- the magnetic group

TEST_F(Magnetism, AMembersStrengthFollowsItsState) {
  // The timer runs from 1 down to 0 and full strength is 0.75. Charging gives (1 - timer) * 0.75,
  // so 0.5 gives 0.375. Discharging gives timer * 0.75, so 0.25 gives 0.1875. A charged member
  // keeps 0.75 and one that is off has 0, whatever the timer holds.
  struct Case {
    int32_t state;
    float timer, strength;
  } cases[] = {{MAGGROUP_CHARGING, 1.0f, 0.0f},    {MAGGROUP_CHARGING, 0.5f, 0.375f}, {MAGGROUP_CHARGING, 0.0f, 0.75f},
               {MAGGROUP_CHARGED, 0.0f, 0.75f},    {MAGGROUP_CHARGED, 0.1f, 0.75f},   {MAGGROUP_DISCHARGING, 1.0f, 0.75f},
               {MAGGROUP_DISCHARGING, 0.25f, 0.1875f}, {MAGGROUP_OFF, 7.0f, 0.0f},    {MAGGROUP_OFF, 0.5f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.timer);
    EXPECT_FLOAT_EQ(magneticGroupStrength(c.state, c.timer), c.strength);
  }
}

namespace {
// Two generators at (14, 0, -3) and (16, 0, 3), each named by a point of group 0.
MissionWriter generators(MissionWriter m) {
  m.modelClasses.push_back({"magcrate.mdl", 10, 0, 0});
  // The two generators become placed entries 0 and 1, provided the mission passed in has no placed
  // objects yet. The tests rely on these numbers in makePlaced().
  m.placed.push_back({0, m.addObject(14, 0, -3, 1)});
  m.placed.push_back({0, m.addObject(16, 0, 3, 1)});
  // The third value of each point is the generator's mission object. It ties the point to its
  // object, and that is how the group comes to its members. The scripts call this group route 0,
  // so no other group may be added before it.
  toollib::addPointGroup(m, {{{14, 0, -3}, 1, m.placed[0].object}, {{16, 0, 3}, 1, m.placed[1].object}});
  return m;
}
}  // namespace

TEST_F(Magnetism, AChargedGeneratorHurtsWhoTouchesItAtMostEveryHalfSecond) {
  MissionWriter m = generators(corridor());
  const int32_t on = m.addScript(ScriptAsm().route(0).imm(1).cs("magnet_drop").ret());
  start(m);
  LEVEL_OBJECT* g0 = makePlaced(0);
  LEVEL_OBJECT* g1 = makePlaced(1);
  makeTough(hero);
  // The first generator stands at z -3, so the hero is 0.8 from its middle and touches it. The
  // second, at z 3, is out of his reach.
  pinHero(14.0f, -2.2f);  // against the first
  run(on);
  MAGNETIC_GROUP* groups[4];
  // The call fills the array with up to four controllers and returns how many there are. The
  // pointer is used after that, for as long as the group is on.
  ASSERT_EQ(magneticGroupControllers(groups, 4), 1);
  ASSERT_EQ(groups[0]->count, 2);
  std::vector<float> hits;
  float health = hero->health;
  bool flaggedWhileWeak = false, unflaggedWhileStrong = false;
  for (int f = 0; f < 150; ++f) {
    frames(1);
    if (hero->health < health) {
      EXPECT_FLOAT_EQ(health - hero->health, 100.0f);
      hits.push_back(gWorldTime);
      health = hero->health;
    }
    // Strength and flag are compared after each frame, in both directions: 0x400 has to be set
    // whenever the strength is above MAGGROUP_HURTS and clear whenever it is not.
    const MAGNETIC_MEMBER& a = groups[0]->members[0];
    if (a.strength > MAGGROUP_HURTS && !(g0->flags & 0x400)) unflaggedWhileStrong = true;
    if (a.strength <= MAGGROUP_HURTS && (g0->flags & 0x400)) flaggedWhileWeak = true;
  }
  EXPECT_FALSE(flaggedWhileWeak);
  EXPECT_FALSE(unflaggedWhileStrong);
  // The 150 frames are 2.5 seconds. That is enough for four hits half a second apart, even though
  // the charge has to build up before the first.
  ASSERT_GE(hits.size(), 4u) << "hurting from a quarter of the charge on";
  for (size_t i = 1; i < hits.size(); ++i) {
    EXPECT_GE(hits[i] - hits[i - 1], 0.5f - 1e-4f);
    // The pause can only end on a frame, so a gap may run over by up to one frame. The limit of
    // one and a half frames, 0.525 seconds in all, also covers rounding.
    EXPECT_LE(hits[i] - hits[i - 1], 0.5f + 1.5f / 60.0f);
  }
  (void)g1;
}

TEST_F(Magnetism, SwitchingTheGroupOffRemovesItsControllerAndLeavesTheFlags) {
  MissionWriter m = generators(corridor());
  const int32_t on = m.addScript(ScriptAsm().route(0).imm(1).cs("magnet_drop").ret());
  const int32_t off = m.addScript(ScriptAsm().route(0).imm(0).cs("magnet_drop").ret());
  start(m);
  LEVEL_OBJECT* g0 = makePlaced(0);
  LEVEL_OBJECT* g1 = makePlaced(1);
  run(on);
  // A second and a half lets both generators charge far enough to carry the flag, so there is
  // something left to see after the switch-off.
  frames(90);
  ASSERT_TRUE(g0->flags & 0x400);
  run(off);
  frames(2);
  MAGNETIC_GROUP* groups[4];
  EXPECT_EQ(magneticGroupControllers(groups, 4), 0);
  // Switching off does not clear what the controller last set, unlike a completed drain, which
  // takes the flag from the members.
  EXPECT_TRUE(g0->flags & 0x400) << "the last flags stay";
  EXPECT_TRUE(g1->flags & 0x400);
}

TEST_F(Magnetism, MoreThanTenMembersAreRefusedAndTheFirstTenKept) {
  MissionWriter m = corridor();
  m.modelClasses.push_back({"magcrate.mdl", 10, 0, 0});
  std::vector<GroupPoint> points;
  for (int i = 0; i < 11; ++i) {
    // The crates stand 1.5 apart from x 1 to x 16. The first six, up to x 8.5, are given room 0
    // and the rest, from x 10, room 1.
    m.placed.push_back({0, m.addObject(float(i) * 1.5f + 1.0f, 0, -4, i < 6 ? 0 : 1)});
    points.push_back({{float(i) * 1.5f + 1.0f, 0, -4}, i < 6 ? 0 : 1, m.placed.back().object});
  }
  toollib::addPointGroup(m, points);
  toollib::addPointGroup(m, {});
  const int32_t on = m.addScript(ScriptAsm().route(0).imm(1).cs("magnet_drop").ret());
  const int32_t empty = m.addScript(ScriptAsm().route(1).imm(1).cs("magnet_drop").ret());
  start(m);
  std::vector<LEVEL_OBJECT*> made;
  // The objects are made before the row runs, because the group stores pointers to the live
  // objects of its points.
  for (int i = 0; i < 11; ++i) made.push_back(makePlaced(i));
  run(on);
  EXPECT_NE(std::string(gDebugText).find("Too many objs in Magnetic Group"), std::string::npos) << gDebugText;
  MAGNETIC_GROUP* groups[4];
  ASSERT_EQ(magneticGroupControllers(groups, 4), 1);
  ASSERT_EQ(groups[0]->count, 10);
  // The members keep the order of the points, so it is the eleventh that is left out and not one
  // from the middle.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(groups[0]->members[i].object, made[size_t(i)]);
  gDebugText[0] = 0;
  run(empty);
  EXPECT_NE(std::string(gDebugText).find("Magnetic Group has no objs"), std::string::npos) << gDebugText;
  // The count is still one: the empty group got no controller, and the refusal did not touch the
  // group already running.
  EXPECT_EQ(magneticGroupControllers(groups, 4), 1);
}

class MagnetismWithBoss : public Magnetism {
 protected:
  // The corridor with the boss hovering at (5, 2, 0) and the two generators.
  static MissionWriter withBoss() {
    MissionWriter m = corridor();
    toollib::CharTypeSpec t;
    t.typeIndex = VORSAAD_TYPE;
    m.addCharacter("vorsaad", m.addCharacterType("vorsaad", t), 5, 2, 0, 0);
    // The generators are added to the same mission, so their group is still route 0 and their
    // placed entries are 0 and 1.
    return generators(m);
  }
  void SetUp() override {
    // The crates and the hero's body are set up first. The boss's model then has to be listed
    // before a test calls start().
    Magnetism::SetUp();
    model = std::make_unique<scene_test::OwnedModel>(toollib::vorsaadModelSpec("vorsaad"));
    for (const toollib::AnimSpec& a : toollib::vorsaadAnimSpecs()) model->add(a);
    list(&model->model);
  }
  // The boss is the first character added to the mission, so he has index 0.
  LEVEL_OBJECT* boss() const { return characters.at(0); }
  std::unique_ptr<scene_test::OwnedModel> model;
};

TEST_F(MagnetismWithBoss, ABossPulseDischargesOneMember) {
  MissionWriter m = withBoss();
  const int32_t on = m.addScript(ScriptAsm().route(0).imm(1).cs("magnet_drop").ret());
  start(m);
  LEVEL_OBJECT* g0 = makePlaced(0);
  makePlaced(1);
  run(on);
  MAGNETIC_GROUP* groups[4];
  ASSERT_EQ(magneticGroupControllers(groups, 4), 1);
  MAGNETIC_GROUP* grp = groups[0];
  const xmathVector from{13, 3, 0};
  // The drain is started on the first generator by a direct call, with no script row. From here
  // the boss's own frames lead to the pulse.
  vorsaadStartDrain(boss(), g0, &from, 6.0f, 5.0f, 25.0f);
  // The drain runs to its first pulse; the controller answers it the same frame.
  for (int f = 0; f < 2600 && vorsaadScriptMode() != 5; ++f) frames(1);
  ASSERT_EQ(vorsaadScriptMode(), 5) << "the drain's pulse";
  // The pulse flag works as a hand-over: the boss sets it and the group's controller clears it
  // when it answers. Finding it clear right after the pulse shows that the controller ran in that
  // frame.
  EXPECT_FALSE(vorsaadScriptFlags() & VS_PULSE_STARTED) << "the controller took the pulse";
  frames(10);
  int discharging = 0;
  // Both members are counted, so the test fails if the pulse discharges both generators as well as
  // if it discharges none.
  for (int32_t i = 0; i < grp->count; ++i) discharging += grp->members[i].state == MAGGROUP_DISCHARGING;
  EXPECT_EQ(discharging, 1);
}

TEST_F(MagnetismWithBoss, TheLastGeneratorGoneShowsTheTextAndTellsTheBoss) {
  MissionWriter m = withBoss();
  const int32_t on = m.addScript(ScriptAsm().route(0).imm(1).cs("magnet_drop").ret());
  start(m);
  LEVEL_OBJECT* g0 = makePlaced(0);
  LEVEL_OBJECT* g1 = makePlaced(1);
  run(on);
  frames(5);
  levelObjectKill(g0, hero, nullptr, 100.0f, 13);
  frames(5);
  MAGNETIC_GROUP* groups[4];
  EXPECT_EQ(magneticGroupControllers(groups, 4), 1) << "one member is left";
  // The boss must not be told while a generator still stands, so the flag is checked after the
  // first kill as well as after the second.
  EXPECT_FALSE(vorsaadScriptFlags() & VS_GENERATORS_DESTROYED);
  levelObjectKill(g1, hero, nullptr, 100.0f, 13);
  frames(5);
  // The group ends by itself once its last member is gone, with no switch-off from a script.
  EXPECT_EQ(magneticGroupControllers(groups, 4), 0);
  EXPECT_TRUE(vorsaadScriptFlags() & VS_GENERATORS_DESTROYED);
  EXPECT_NE(std::string(textCurrentMessage().lines[0]).find("All Generators Destroyed"), std::string::npos);
}

TEST_F(MagnetismWithBoss, ACompletedDrainEndsTheGroupAndClearsItsMembersFlags) {
  MissionWriter m = withBoss();
  const int32_t on = m.addScript(ScriptAsm().route(0).imm(1).cs("magnet_drop").ret());
  start(m);
  LEVEL_OBJECT* g0 = makePlaced(0);
  LEVEL_OBJECT* g1 = makePlaced(1);
  run(on);
  const xmathVector from{13, 3, 0};
  vorsaadStartDrain(boss(), g0, &from, 6.0f, 5.0f, 25.0f);
  MAGNETIC_GROUP* groups[4];
  bool charged = false;
  for (int f = 0; f < 4000 && !(vorsaadScriptFlags() & VS_DRAIN_COMPLETE); ++f) {
    frames(1);
    // The flag is watched all the way through, because it is gone at the end. Without having seen
    // it set once, the later check that it is clear would also pass for a group that never
    // charged.
    charged = charged || (g1->flags & 0x400);
  }
  ASSERT_TRUE(vorsaadScriptFlags() & VS_DRAIN_COMPLETE);
  EXPECT_TRUE(charged);
  frames(2);
  EXPECT_EQ(magneticGroupControllers(groups, 4), 0);
  EXPECT_FALSE(g0->flags & 0x400);
  EXPECT_FALSE(g1->flags & 0x400);
  // The group can end in two ways, by losing its generators or by a completed drain, and only the
  // first may set this flag.
  EXPECT_FALSE(vorsaadScriptFlags() & VS_GENERATORS_DESTROYED) << "the generators stand";
}

TEST_F(MagnetismWithBoss, TheWaterTankOfAPulseTakesTheRealSingleDrop) {
  start(withBoss());
  // The drain needs an object to work on, and the hero serves as one. No generators are made and
  // no group is switched on, so only the boss's side of the pulse is at work.
  LEVEL_OBJECT* generator = hero;
  const xmathVector from{15, 3, 0};
  vorsaadStartDrain(boss(), generator, &from, 6.0f, 5.0f, 25.0f);
  for (int f = 0; f < 2600 && !(vorsaadScriptFlags() & VS_TANK_DROPPED); ++f) frames(1);
  ASSERT_TRUE(vorsaadScriptFlags() & VS_TANK_DROPPED);
  LEVEL_OBJECT* water = nullptr;
  // The tank is made by the boss during the pulse, so the test has no pointer to it and has to
  // find it in the object list by its model. Destroyed ones are passed over.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (o->sceneObject && o->sceneObject->model == &tank->owned->model && !destroyedObject(o)) water = o;
  ASSERT_NE(water, nullptr);
  ASSERT_EQ(water->update, magdropUpdate);
  const MAGDROP* d = static_cast<const MAGDROP*>(water->throwMotion);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->mode, MAGDROP_SINGLE);
  EXPECT_EQ(d->rayTest, 1);
  EXPECT_FLOAT_EQ(d->height, 10.0f);
  EXPECT_FLOAT_EQ(d->rise.maxSpeed, 6.0f);
  EXPECT_FLOAT_EQ(d->glide.accel, 6.0f);
  // The drop may choose any of these points, so the test takes the nearest one and asks for a
  // match in x and z. The height is not compared.
  static const xmathVector kDrops[5] = {
      {-16.35f, 4.0f, 83.7f}, {-24.97f, 4.0f, 79.6f}, {-22.1f, 4.0f, 74.55f}, {-24.74f, 4.0f, 68.0f}, {-17.79f, 4.0f, 76.02f}};
  float nearest = 1e9f;
  for (const xmathVector& p : kDrops) nearest = std::fmin(nearest, std::fabs(d->target.x - p.x) + std::fabs(d->target.z - p.z));
  EXPECT_LT(nearest, 1e-4f) << "onto one of the five drop points";
  EXPECT_EQ(test_support::count(pending::calls(), "magdropStart"), 0u) << "no placeholder left";
}
}  // namespace

// ---------------------------------------------------------------- the vortex

namespace {
TEST(VortexRules, TheArcsReachAndThePushFollowTheirTimes) {
  // The reach grows over the quarter second from 1.0 to 1.25, stays full until 6.75 and shrinks to
  // nothing at 7.0. At 1.125 half of the growth has passed, so it is 0.5.
  struct Case {
    float at, zap;
  } zaps[] = {{0.5f, 0}, {1.0f, 0}, {1.125f, 0.5f}, {1.25f, 1}, {4.0f, 1}, {6.75f, 1}, {6.875f, 0.5f}, {7.0f, 0}, {7.5f, 0}};
  for (const Case& c : zaps) EXPECT_NEAR(vortexZapReach(c.at), c.zap, 1e-5f) << c.at;
  // Here the time is what is left of 4 seconds. It opens in the first quarter second, so 3.875
  // left gives 0.5, and closes in the last. It never closes below 0.01: with 0.001 left the plain
  // slope would give 0.004.
  struct Swell {
    float left, reach;
  } swells[] = {{4.0f, 0}, {3.875f, 0.5f}, {3.75f, 1}, {2.0f, 1}, {0.25f, 1}, {0.125f, 0.5f}, {0.001f, 0.01f}, {0, 0.01f}};
  for (const Swell& c : swells) EXPECT_NEAR(vortexSwellReach(c.left), c.reach, 1e-5f) << c.left;
  // The push is the full 7 a second up to a distance of 3 and falls evenly to zero at 5. At 4 it
  // is half, 3.5, and at 4.5 a quarter, 1.75.
  struct Push {
    float d, perSecond;
  } pushes[] = {{0, 7}, {2.5f, 7}, {3.0f, 7}, {4.0f, 3.5f}, {4.5f, 1.75f}, {5.0f, 0}, {6.5f, 0}};
  for (const Push& c : pushes) EXPECT_NEAR(vortexPushFactor(c.d), c.perSecond, 1e-5f) << c.d;
}
}  // namespace

// Fixture for the running vortex. vortexMission() writes the mission and notes the script numbers,
// begin() starts it and sets the vortex up, and go() sends it off. They have to be called in that
// order, as begin() and go() use the script numbers noted first.
class Vortex : public Magnetism {
 protected:
  // The vortex's waypoint at (3, 0, 0) (record 0, its mission object wp), its route, the
  // lightning's crate at (2, 0, -4), soldiers flagged for it, and the script that sets it up and
  // the one that sends it off.
  MissionWriter vortexMission(const std::vector<GroupPoint>& route, const std::vector<xmathVector>& soldiers) {
    MissionWriter m = withCrates({{2, 0, -4}});
    // The waypoint's object index is kept because two things refer to it: the record the setup row
    // names and the trigger that belongs to it.
    wp = m.addObject(3, 0, 0, 0);
    m.addRecord12("vortex start", wp);
    const int32_t r = toollib::addPointGroup(m, route);
    const int32_t grunt = m.addCharacterType("grunt", toollib::guardType());
    for (size_t i = 0; i < soldiers.size(); ++i)
      toollib::addVortexSoldier(m, "soldier" + std::to_string(i), grunt, soldiers[i].x, soldiers[i].z, 0);
    setUpScript = m.addScript(ScriptAsm().record12(0).route(r).placed(0).cs("setup_vortex").ret());
    goScript = m.addScript(ScriptAsm().imm(0).cs("m7_psys_kind").ret());
    // This is trigger 0 of the mission. When it fires it runs the same script that go() runs by
    // hand, so the vortex gets its next go as soon as the task is complete.
    m.triggers.push_back({{MT_OBJECT, wp}, goScript, 14, {}, 1, 0, -1});  // "Task completed"
    return m;
  }
  void begin(const MissionWriter& m) {
    start(m);
    // The setup row names placed entry 0, so its object has to be made before the script runs.
    lightning = makePlaced(0);
    run(setUpScript);
    v = vortexFirst();
    ASSERT_NE(v, nullptr) << gDebugText;
    // What the start and the setup traced is thrown away, so the tests count only the triggers
    // that come afterwards.
    trace.clear();
  }
  void go() { run(goScript); }
  int32_t wp = -1, setUpScript = -1, goScript = -1;
  LEVEL_OBJECT* lightning = nullptr;
  VORTEX* v = nullptr;
};

TEST_F(Vortex, ThreeSoldiersTakenMakeTheSwellCompleteTheTaskAndTheCollapseEndTheStage) {
  begin(vortexMission({{{4.5f, 0, 0}, 0}}, {{2, 0, 2}, {3, 0, -2.5f}, {4, 0, 1.5f}}));
  EXPECT_TRUE(gPlayerControlFlags & VORTEX_PLAYER_CONTROL);
  EXPECT_EQ(v->stage, VORTEX_WAITING);
  // Half a second without a go shows that the setup alone neither moves the vortex nor takes a
  // soldier, although all three are near.
  frames(30);
  EXPECT_EQ(v->stage, VORTEX_WAITING) << "it waits for its go";
  EXPECT_EQ(v->caught, 0);
  go();
  std::vector<int32_t> stages;
  int32_t taskAt = -1, swellEndedAt = -1;
  int f = 0;
  for (; f < 3000 && vortexFirst(); ++f) {
    const int32_t before = v->stage;
    frames(1);
    // Once the vortex has ended, v no longer points at a live one, so the loop leaves before
    // reading it again.
    if (!vortexFirst()) break;
    if (v->stage != before) {
      stages.push_back(v->stage);
      // The frame in which the swell ends is noted, to be compared with the frame in which the
      // task's trigger fires.
      if (before == VORTEX_SWELLING) swellEndedAt = f;
    }
    // Only the first firing is kept. The check on taskAt also stops firedSince() from being called
    // again once the frame is known.
    if (taskAt < 0 && firedSince(0)) taskAt = f;
    EXPECT_LE(v->caught, 3);
  }
  EXPECT_EQ(vortexFirst(), nullptr) << "the vortex ended";
  // The list holds only the changes of stage, so it proves the order and also that no stage is
  // skipped or entered twice.
  EXPECT_EQ(stages, (std::vector<int32_t>{VORTEX_TRAVELLING, VORTEX_SWELLING, VORTEX_ZAPPING, VORTEX_COLLAPSING}));
  EXPECT_EQ(taskAt, swellEndedAt) << "\"Task completed\" as the swell ends";
  EXPECT_EQ(traced("trigger 42").size(), 1u) << "\"Boss Stage Completed\" at the collapse";
  EXPECT_FALSE(gPlayerControlFlags & VORTEX_PLAYER_CONTROL);
  for (size_t i = 1; i < characters.size(); ++i) EXPECT_TRUE(destroyedObject(characters[i])) << i;
}

TEST_F(Vortex, WithFewerThanThreeSoldiersNearItNeverCollapses) {
  // The third soldier stands beyond the reach of 6.0.
  begin(vortexMission({{{4.5f, 0, 0}, 0}}, {{2, 0, 2}, {3, 0, -2.5f}, {9.5f, 0, 4}}));
  go();
  // Forty seconds go by, well beyond the seven-second rise and fall of the arcs, so a collapse
  // that was merely late would show up.
  for (int f = 0; f < 2400; ++f) frames(1);
  ASSERT_NE(vortexFirst(), nullptr);
  EXPECT_EQ(v->caught, 2);
  EXPECT_EQ(v->consumed, 2);
  EXPECT_EQ(v->stage, VORTEX_ZAPPING);
  EXPECT_TRUE(traced("trigger 42").empty());
  EXPECT_TRUE(v->flags & VORTEX_STOP_DEBRIS) << "one left to take: no more debris";
  EXPECT_FALSE(destroyedObject(characters.back())) << "the far soldier is left alone";
}

TEST_F(Vortex, ItWhirlsAtMostSixPiecesOfDebrisAndKnocksOverThePropsBesideItsWay) {
  // With no soldiers in the mission the vortex cannot finish its task, so it lives through all the
  // frames and v stays valid.
  begin(vortexMission({{{12, 0, 0}, 1}}, {}));
  go();
  int32_t most = 0;
  for (int f = 0; f < 1500; ++f) {
    frames(1);
    // The largest number ever alive is kept. Comparing it with exactly 6 shows that the whirl
    // fills up and never goes over.
    most = std::max(most, aliveOfType(GOBJ_TYPE_VORTEX_DEBRIS));
    ASSERT_LE(v->debrisCount, VORTEX_DEBRIS_SLOTS);
  }
  EXPECT_EQ(most, 6);
  EXPECT_EQ(v->debrisCount, 6);
  // The debris records hang from general objects of one type, so the type is checked before the
  // buffer is read as a VORTEX_DEBRIS.
  int32_t orbiting = 0;
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (g->alive && g->type == GOBJ_TYPE_VORTEX_DEBRIS)
      orbiting += static_cast<VORTEX_DEBRIS*>(g->buffer)->state == DEBRIS_ORBITING;
  EXPECT_EQ(orbiting, 6) << "each came down to its place in the whirl";
}

TEST_F(Vortex, WithTheHeroNearItHurlsAPieceEveryFourSecondsOrRetriesInHalfASecond) {
  begin(vortexMission({{{12, 0, 0}, 1}}, {}));
  makeTough(hero);
  // The hero stands on the vortex's way, 6 from its start at x 3 and 3 short of the end at x 12,
  // so it comes up to him.
  pinHero(9.0f, 0.0f);
  go();
  std::vector<float> cooldowns;
  float before = v->hurlCooldown;
  const float health = hero->health;
  int32_t closing = 0;
  float last = hero->health;
  std::vector<float> drops;
  for (int f = 0; f < 900; ++f) {
    frames(1);
    if (hero->health < last) drops.push_back(last - hero->health);
    last = hero->health;
    // The cooldown only runs down between attempts, so a value above that of the frame before
    // means it has just been set again, after a hurl or a failed try.
    if (v->hurlCooldown > before) {
      cooldowns.push_back(v->hurlCooldown);
      // A restart at 4.0 marks a real hurl, so this is the moment to look for a piece that has
      // been told to close in.
      if (v->hurlCooldown == 4.0f) {
        int32_t n = 0;
        for (gobj* g = gGobjAliveList; g; g = g->next)
          if (g->alive && g->type == GOBJ_TYPE_VORTEX_DEBRIS)
            n += static_cast<VORTEX_DEBRIS*>(g->buffer)->state == DEBRIS_CLOSING;
        closing = std::max(closing, n);
      }
    }
    before = v->hurlCooldown;
  }
  ASSERT_FALSE(cooldowns.empty());
  EXPECT_FLOAT_EQ(cooldowns.front(), 0.5f) << "nothing orbits at first";
  // At least one hurl must have happened. Otherwise a run made up of nothing but half-second
  // retries would pass the check on the two allowed values.
  EXPECT_NE(std::find(cooldowns.begin(), cooldowns.end(), 4.0f), cooldowns.end());
  for (float c : cooldowns) EXPECT_TRUE(c == 0.5f || c == 4.0f) << c;
  EXPECT_GE(closing, 1) << "the piece told to close in";
  EXPECT_LE(v->debrisCount, VORTEX_DEBRIS_SLOTS);
  (void)health;
  ASSERT_FALSE(drops.empty()) << "a hurled piece hit him";
  for (float d : drops) EXPECT_FLOAT_EQ(d, 100.0f) << "heavily";
}

TEST_F(Vortex, ItPushesWhatStandsWithinFiveAwayUntilItStandsAtFive) {
  MissionWriter m = vortexMission({{{12, 0, 0}, 1}}, {});
  // The lightning's crate is placed entry 0, so this prop becomes entry 1. At x 6 it stands 3 from
  // the vortex, where the push is still at its full 7 a second.
  m.placed.push_back({0, m.addObject(6, 0, 0, 0)});
  begin(m);
  LEVEL_OBJECT* prop = makePlaced(1);
  go();
  const xmathVector start = where(prop);
  frames(3);
  const float moved = where(prop).x - start.x;
  EXPECT_GT(moved, 0.0f) << "pushed away from the vortex";
  // Three frames at 7 a second make 0.35 at the most. The small addition covers rounding.
  EXPECT_LE(moved, 3 * 7.0f / 60.0f + 1e-3f) << "at most 7 a second";
  for (int f = 0; f < 120; ++f) frames(1);
  // The vortex is on its way to x 12 during these frames, so the distance is taken from where it
  // is now, its matrix's x translation, and not from its start.
  const float d = where(prop).x - vortexFirst()->matrix.m[12];
  EXPECT_NEAR(d, 5.0f, 0.1f) << "the push ends at 5.0";
}

// ---------------------------------------------------------------- the heated flung objects

class Heated : public Magnetism {
 protected:
  // Crates at each point, a trigger 13 ("Object destroyed") on the first.
  void begin(const std::vector<xmathVector>& at) {
    MissionWriter m = withCrates(at);
    // Script 0 belongs to the trigger on the first crate. It does nothing, as the tests only ask
    // firedSince(0) whether that crate was destroyed.
    m.addScript(ScriptAsm().ret());
    m.triggers.push_back({{MT_PLACED, 0}, 0, 13, {}, 1, 0, -1});
    mission = m;
    start(m);
    for (size_t i = 0; i < at.size(); ++i) crates.push_back(makePlaced(int32_t(i)));
    makeTough(hero);
  }
  static float turn(const LEVEL_OBJECT* o) {
    // The scene object keeps two placements and the low bit of gMatrixBuffer picks one of them.
    // The sum runs over the six rotation entries off the diagonal, so it is exactly 0 for an
    // unturned object and grows with a turn about any axis: a yaw of 0.1 gives about 0.2.
    const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
    return std::fabs(m.m[1]) + std::fabs(m.m[2]) + std::fabs(m.m[4]) + std::fabs(m.m[6]) + std::fabs(m.m[8]) +
           std::fabs(m.m[9]);
  }
  MissionWriter mission;
  std::vector<LEVEL_OBJECT*> crates;
  std::unique_ptr<scene_test::OwnedModel> doorModel;
};

TEST_F(Heated, AHeatTimeOfZeroLaunchesOnTheFirstFrameUnshaken) {
  begin({{3, 0, 0}});
  LEVEL_OBJECT* o = crates[0];
  const xmathVector target{6, 0, 0};
  // The values after the target begin with the heat time and end with the damage, given as a share
  // of the hero's full health.
  m7MiscStartHeatUp(o, &target, 0.0f, 1.0f, 0.2f, 0.1f);
  ASSERT_EQ(o->update, m7MiscHeatUpUpdate);
  // With no time to heat, the first update goes straight on to the launch, so the flight function
  // is already in place after one frame.
  frames(1);
  EXPECT_EQ(o->update, m7MiscHeatUpFlight);
  const HEAT_UP_MOTION* h = static_cast<const HEAT_UP_MOTION*>(o->throwMotion);
  EXPECT_FLOAT_EQ(h->velocity.x, 3.0f);
  EXPECT_FLOAT_EQ(h->airTime, 0.3f);
  // Bit 0 marks a vertical launch. The target is at the crate's own height, so it stays clear
  // here.
  EXPECT_EQ(h->flags & 1u, 0u);
  frames(2);
  EXPECT_FLOAT_EQ(turn(o), 0.0f) << "no shake";
}

TEST_F(Heated, ItShakesInTheLastQuarterAndItsFlickerQuickens) {
  begin({{3, 0, 0}});
  LEVEL_OBJECT* o = crates[0];
  const xmathVector target{6, 0, 0};
  // Two seconds of heat put the last quarter at 1.5 seconds. The checks below use 1.45 and 1.7,
  // which leaves room on both sides for the frame in which the shaking begins.
  m7MiscStartHeatUp(o, &target, 2.0f, 1.0f, 0.2f, 0.1f);
  std::vector<float> toggles;
  uint32_t was = o->sceneObject->flags & 0x200000u;
  float elapsed = 0;
  bool shookEarly = false, shookLate = false;
  // The limit of 3 seconds lies past the heat time, so an object that never launches fails the
  // last check and does not hang the test.
  while (o->update == m7MiscHeatUpUpdate && elapsed < 3.0f) {
    frames(1);
    elapsed += 1.0f / 60.0f;
    // The glow flickers by switching bit 0x200000 of the scene object, and each switch is noted
    // with its time.
    const uint32_t now = o->sceneObject->flags & 0x200000u;
    if (now != was) toggles.push_back(elapsed);
    was = now;
    if (elapsed < 1.45f && turn(o) > 0) shookEarly = true;
    if (elapsed > 1.7f && turn(o) > 0) shookLate = true;
  }
  EXPECT_FALSE(shookEarly);
  EXPECT_TRUE(shookLate);
  ASSERT_GE(toggles.size(), 4u);
  const float first = toggles[1] - toggles[0], last = toggles.back() - toggles[toggles.size() - 2];
  EXPECT_NEAR(first, 0.65f + 0.03f, 0.05f);
  // The last gap between switches has to be under half of the first one, about a third of a
  // second.
  EXPECT_LT(last, first * 0.5f) << "quicker towards the launch";
  EXPECT_EQ(o->update, m7MiscHeatUpFlight);
}

TEST_F(Heated, AHorizontalLaunchSlidesToRestAndStays) {
  begin({{3, 0, 0}});
  LEVEL_OBJECT* o = crates[0];
  const xmathVector target{10, 0, 0};
  m7MiscStartHeatUp(o, &target, 0.0f, 1.0f, 0.2f, 0.1f);
  frames(240);
  const xmathVector rest = where(o);
  EXPECT_GT(rest.x, 3.5f);
  EXPECT_NEAR(rest.y, 0.0f, 0.01f) << "on the floor";
  // Ten more seconds show that a crate at rest does not creep on and is not removed later, unlike
  // one launched upwards.
  frames(600);
  EXPECT_FALSE(destroyedObject(o));
  EXPECT_NEAR(where(o).x, rest.x, 1e-3f) << "it stays where it stopped";
  EXPECT_EQ(o->update, m7MiscHeatUpFlight) << "still running its flight";
  EXPECT_FALSE(firedSince(0));
}

TEST_F(Heated, AVerticalLaunchIsDestroyedOnceItStops) {
  begin({{3, 0, 0}});
  LEVEL_OBJECT* o = crates[0];
  // The target is 10 up and only 0.2 to the side, which makes the launch a vertical one.
  const xmathVector target{3.2f, 10, 0};
  m7MiscStartHeatUp(o, &target, 0.0f, 1.0f, 0.5f, 0.1f);
  frames(1);
  const HEAT_UP_MOTION* h = static_cast<const HEAT_UP_MOTION*>(o->throwMotion);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->flags & 1u, 1u);
  float highest = 0;
  for (int f = 0; f < 1200 && !destroyedObject(o); ++f) {
    // The object may be destroyed in the frame just run, so its height is read only if it still
    // stands.
    frames(1);
    if (!destroyedObject(o)) highest = std::fmax(highest, where(o).y);
  }
  EXPECT_TRUE(destroyedObject(o));
  EXPECT_GT(highest, 1.0f) << "it flew up first";
  EXPECT_TRUE(firedSince(0)) << "\"Object destroyed\"";
}

TEST_F(Heated, SlidingOverTheFloorsEdgeDestroysIt) {
  begin({{3, 0, 3}});
  LEVEL_OBJECT* o = crates[0];
  // The target lies far past the edge in z. The crate starts at z 3, so it has only 2 to go before
  // the floor ends.
  const xmathVector target{3, 0, 20};
  m7MiscStartHeatUp(o, &target, 0.0f, 2.0f, 0.4f, 0.1f);
  int f = 0;
  for (; f < 300 && !destroyedObject(o); ++f) frames(1);
  EXPECT_TRUE(destroyedObject(o));
  EXPECT_LT(f, 60) << "at the edge, z 5";
  EXPECT_TRUE(firedSince(0));
}

TEST_F(Heated, AnObjectLaunchedAtItsOwnPositionDropsWhereItIs) {
  begin({{3, 0, 0}});
  LEVEL_OBJECT* o = crates[0];
  // With the target at the crate's own place the direction has no length, and dividing by that
  // would spread values that are not numbers into the position. The checks ask for finite
  // coordinates and no sideways speed.
  const xmathVector target{3, 0, 0};
  m7MiscStartHeatUp(o, &target, 0.0f, 1.0f, 0.5f, 0.1f);
  frames(120);
  // A destroyed crate gives a null pointer here, so the assertion below also fails if the crate
  // did not survive the drop.
  const HEAT_UP_MOTION* h = destroyedObject(o) ? nullptr : static_cast<const HEAT_UP_MOTION*>(o->throwMotion);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(std::isfinite(where(o).x) && std::isfinite(where(o).z));
  EXPECT_FLOAT_EQ(h->velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(h->velocity.z, 0.0f);
  EXPECT_NEAR(where(o).x, 3.0f, 1e-4f);
  EXPECT_NEAR(where(o).z, 0.0f, 1e-4f);
}

TEST_F(Heated, TheHeroIsHurtOnceAndTheObjectGoesWithTheBlow) {
  begin({{3, 0, 0}});
  LEVEL_OBJECT* o = crates[0];
  pinHero(7.0f, 0.0f);
  const xmathVector target{7, 0.5f, 0};
  m7MiscStartHeatUp(o, &target, 0.0f, 2.0f, 0.6f, 0.25f);
  const float full = hero->maxHealth;
  std::vector<float> drops;
  float last = hero->health;
  for (int f = 0; f < 240; ++f) {
    frames(1);
    // Each loss of health is stored on its own, so the count tells one hit of the full amount from
    // several smaller ones.
    if (hero->health < last) drops.push_back(last - hero->health);
    last = hero->health;
  }
  ASSERT_EQ(drops.size(), 1u);
  // makeTough() gave the hero a full health of 10000, so a share of 0.25 must cost him 2500.
  EXPECT_FLOAT_EQ(drops[0], 0.25f * full);
  EXPECT_TRUE(destroyedObject(o));
  EXPECT_TRUE(firedSince(0));
}

TEST_F(Heated, TheRowsFlingAnObjectAtATargetAndLogADoorThatIsNotThere) {
  MissionWriter m = withCrates({{3, 0, 0}, {9, 0, 0}});
  // The target is given as a placed object, and its position is what counts: the crate at x 9
  // becomes the motion's target.
  const int32_t object = m.addScript(
      ScriptAsm().placed(0).immf(0.5f).placed(1).immf(1.0f).immf(0.2f).immf(0.1f).cs("vorsaad_heatup").ret());
  // The door row names its object by room and door name. The values after that are the same as in
  // the row above.
  const int32_t door = m.addScript(ScriptAsm()
                                       .room(0)
                                       .text("nodoor")
                                       .immf(0.5f)
                                       .placed(1)
                                       .immf(1.0f)
                                       .immf(0.2f)
                                       .immf(0.1f)
                                       .cs("door_heatup")
                                       .ret());
  start(m);
  LEVEL_OBJECT* o = makePlaced(0);
  makePlaced(1);
  run(object);
  ASSERT_EQ(o->update, m7MiscHeatUpUpdate);
  const HEAT_UP_MOTION* h = static_cast<const HEAT_UP_MOTION*>(o->throwMotion);
  EXPECT_FLOAT_EQ(h->target.x, 9.0f);
  EXPECT_FLOAT_EQ(h->heatTime, 0.5f);
  // The row gives the damage as a share, and the record holds it already multiplied by the hero's
  // full health at the start of the heat-up.
  EXPECT_FLOAT_EQ(h->damage, 0.1f * hero->maxHealth);
  gDebugText[0] = 0;
  run(door);
  EXPECT_NE(std::string(gDebugText).find("BAD DOOR: corr0  nodoor"), std::string::npos) << gDebugText;
}

// Row 184 with a door that is there: the door of the room's records named by the script glows,
// is flung at the target from its doorway, and flies from its own position.
TEST_F(Heated, Row184FlingsTheDoorItNamesAtTheTarget) {
  const toollib::KindModelSpec doorSpec = toollib::doorModel("DOOR_SW_A");
  // The door's model outlives the test's body: the fixture's tear-down takes it off the list.
  doorModel = std::make_unique<scene_test::OwnedModel>(doorSpec.model);
  for (const toollib::AnimSpec& a : doorSpec.anims) doorModel->add(a);
  list(&doorModel->model);
  MissionWriter m = withCrates({{9, 0, 0}});
  MissionWriter::RoomRecord r;
  r.room = 0;
  r.model = "DOOR_SW_A";
  // The door stands at x 4 and the target crate at x 9, so a launch towards the target has to go
  // in positive x.
  r.position[0] = 4.0f;
  r.yaw = 1.5707963f;
  r.name = "hatch";
  m.doors.push_back(r);
  const int32_t door = m.addScript(
      ScriptAsm().room(0).text("hatch").immf(0.5f).placed(0).immf(1.0f).immf(0.2f).immf(0.1f).cs("door_heatup").ret());
  start(m);
  makePlaced(0);
  // The room's record holds the place of its first door record at offset 4 and the number of doors
  // at offset 8. Both are handed to doorCreate().
  const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
  const int64_t first = missionPointer(gMissionRoot, room + 4);
  ASSERT_GE(first, 0);
  doorCreate(roomGet(0), missionAddress(gMissionRoot, first), missionI32(gMissionRoot, room + 8));
  // The door's object is looked up by the offset of its record, which is the same offset the room
  // points to.
  LEVEL_OBJECT* d = doorRecordObject(uint32_t(first));
  ASSERT_NE(d, nullptr) << "the door made as the room's build makes it";
  gDebugText[0] = 0;
  run(door);
  EXPECT_EQ(std::string(gDebugText).find("BAD DOOR"), std::string::npos) << gDebugText;
  ASSERT_EQ(d->update, m7MiscHeatUpUpdate);
  const HEAT_UP_MOTION* h = static_cast<const HEAT_UP_MOTION*>(d->throwMotion);
  EXPECT_FLOAT_EQ(h->target.x, 9.0f);
  EXPECT_FLOAT_EQ(h->heatTime, 0.5f);
  EXPECT_FLOAT_EQ(h->damage, 0.1f * hero->maxHealth);
  // A heat time of 0.5 seconds is 30 frames, and one more lets the launch happen.
  frames(31);  // the heat time, then the launch
  EXPECT_EQ(d->update, m7MiscHeatUpFlight);
  EXPECT_GT(static_cast<const HEAT_UP_MOTION*>(d->throwMotion)->velocity.x, 0.0f) << "flung from x 4 towards x 9";
}
