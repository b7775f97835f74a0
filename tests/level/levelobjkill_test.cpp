// Blasts in the corridor mission through the main loop's own pass: placed props that can be
// destroyed die in order of their distance from the blast, each 0.04 s a unit later plus up to
// 0.3 s; props beyond the radius, and props that cannot be destroyed, are untouched; a blast by
// an opening reaches the room beyond it. Kills shake the camera by its distance, a shockwave
// tumbles the props around it, a stack falls top first, and the look through the openings
// moves an object into the room it walked into.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/gamestate.h"
#include "core/ranrot.h"
#include "game/game_frame.h"
#include "level/levelobj.h"
#include "psys/gobj.h"
#include "psys/effectsneeds.h"
#include "ai/weapons.h"
#include "core/pending.h"
#include "level/mission.h"
#include "level/missionplace.h"
#include "support/calls.h"
#include "support/clock.h"
#include "support/mission_fixture.h"
#include "support/crate_model.h"

namespace {

using game_frame_test::GameFrame;

class Blast : public GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    // The corridor mission with two model classes of crates: one whose damaged model is
    // "crate_damaged.mdl", and the hydrant's wheel; a placed entry of each.
    toollib::MissionWriter m = twoRooms();
    m.modelClasses.push_back({"crate.mdl", 10, 0, 0});
    m.modelClasses.push_back({"crate.mdl", 10, 0, 0});
    m.modelClassNames.push_back({0, "Crate", "crate_damaged.mdl"});
    m.modelClassNames.push_back({1, "Hydrant Wheel", ""});
    m.modelClasses.push_back({"crate.mdl", 10, 0, 0});  // a metal crate's class, placed by no entry
    m.modelClasses.back().material = 9;
    m.placed.push_back({0, m.addObject(5, 0, 0, 0)});
    m.placed.push_back({1, m.addObject(6, 0, 0, 0)});
    makeCharacters(m);
    gobjInit();
    std::memset(debris, 0, sizeof debris);
    std::memset(plain, 0, sizeof plain);
    const uint32_t on = 1;
    std::memcpy(debris + 24, &on, sizeof on);  // the class scatters debris when killed
    play(1);
  }
  void play(int n) {
    for (int i = 0; i < n; ++i) {
      test_support::TestClock::now += 16666667ull;
      mainRunPass();
    }
  }
  LEVEL_OBJECT* prop(float x, uint8_t* classRecord) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, x, 0, 4);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, nullptr, &m, 0, 0, 0);
    o->objClass = 1;
    o->classDef = classRecord;
    o->health = o->maxHealth = 10;
    return o;
  }
  static uint64_t startMs() {
    static uint64_t next = 0;
    return next += 100000;
  }
  // A crate of the mission's placed entry n (its class and mission object).
  LEVEL_OBJECT* placedCrate(int32_t entry, float x) {
    LEVEL_OBJECT* o = crate.place(&scene, x, 0, 0, 0);
    Mission_AttachPlacedObject(test_support::missionRecordAddress(MT_PLACED, entry), o,
                               test_support::missionRecordAddress(MT_MODELCLASS, entry), 0, -1);
    return o;
  }
  // Crates outlive the objects made of them (those go with the scene at the fixture's end).
  test_support::CrateModel crate;
  test_support::CrateModel damaged{"crate_damaged.mdl", {-0.5f, 0, -0.5f}, {0.5f, 0.3f, 0.5f}};
  alignas(4) uint8_t debris[80];
  alignas(4) uint8_t plain[80];
  test_support::TestClock clock{startMs(), 0};
};

TEST_F(Blast, PropsWithinTheRadiusDieAfterTheirDistancesDelay) {
  struct Prop {
    float distance;
    bool destroyable;
    bool dies;
    LEVEL_OBJECT* o = nullptr;
    float diedAt = -1;
  };
  std::vector<Prop> props = {{1.0f, true, true}, {3.0f, true, true}, {6.0f, true, true},
                             {2.0f, false, false}, {8.5f, true, false}};
  const xmathVector point{1.0f, 0.0f, 4.0f};
  for (Prop& p : props) p.o = prop(point.x + p.distance, p.destroyable ? debris : plain);
  levelObjectApplyBlast(0, nullptr, &point, 8.0f, 20.0f);
  for (const Prop& p : props)
    EXPECT_EQ((p.o->stateFlags & (1u << 15)) != 0, p.dies) << p.distance << " marked dying at once";
  float t = 0;
  for (int f = 0; f < 90; ++f) {
    play(1);
    t += gFrameTime;
    for (Prop& p : props)
      if (p.diedAt < 0 && p.o->health == 0.0f) p.diedAt = t;
  }
  for (const Prop& p : props) {
    SCOPED_TRACE(p.distance);
    if (!p.dies) {
      EXPECT_EQ(p.diedAt, -1.0f);
      EXPECT_EQ(p.o->health, 10.0f);
      continue;
    }
    ASSERT_GE(p.diedAt, 0.0f);
    EXPECT_GE(p.diedAt, p.distance * 0.04f - 0.001f);
    EXPECT_LE(p.diedAt, p.distance * 0.04f + 0.3f + 0.02f);
  }
  // A second blast over the dead props kills nothing again.
  levelObjectApplyBlast(0, nullptr, &point, 8.0f, 20.0f);
  EXPECT_EQ(gGobjAliveCount, 0);
}

// An object dropped from 2.0 tilts on its random turn as it falls, bounces with 0.4 of its speed
// at each touch of the floor and rights itself, until it stands exactly upright on the floor.
TEST_F(Blast, ATiltedDropBouncesUntilItStandsUpright) {
  int bounces = 0;
  for (uint32_t seed : {1u, 7u, 42u, 99u}) {
    SCOPED_TRACE(seed);
    ranrot_seed(seed);
    LEVEL_OBJECT* o = prop(5.0f, plain);
    o->objClass = 255;
    o->floorHeight = 0.0f;
    for (xmathMatrix& m : o->sceneObject->placement) m.m[12] = 5, m.m[13] = 2.0f;
    levelObjectStartFall(o, 0.0f, 0, 0.0f, 0);
    ASSERT_NE(o->fall, nullptr);
    int frames = 0;
    while (o->fall && frames < 1200) {
      const FALL_RECORD before = *static_cast<FALL_RECORD*>(o->fall);
      play(1);
      ++frames;
      if (!o->fall) break;
      const FALL_RECORD& after = *static_cast<FALL_RECORD*>(o->fall);
      if (after.speed > 0.0f && before.speed - gFrameTime * 9.81f < 0.0f) {
        ++bounces;
        EXPECT_NEAR(after.speed, std::fabs(before.speed - gFrameTime * 9.81f) * 0.4f, 1e-4f);
      }
    }
    ASSERT_EQ(o->fall, nullptr) << "the fall ended";
    const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer];
    EXPECT_NEAR(m.m[13], 0.0f, 1e-5f) << "on the floor";
    EXPECT_EQ(m.m[4], 0.0f);
    EXPECT_EQ(m.m[5], 1.0f);
    EXPECT_EQ(m.m[6], 0.0f);
    EXPECT_NEAR(m.m[0] * m.m[8] + m.m[1] * m.m[9] + m.m[2] * m.m[10], 0.0f, 1e-5f) << "the axes rebuilt square";
    levelObjectDestroy(o);
  }
  EXPECT_GE(bounces, 1) << "some drop landed tilted";
}

// The debris material is read from a placed object's model class; an object whose class record
// is not a model class of the mission, or that is no placed object, is wood.
TEST_F(Blast, TheDebrisMaterialComesFromThePlacedObjectsModelClass) {
  struct Case {
    int32_t modelClass;  // -1: the test's own class record outside the mission
    uint8_t objClass;
    int32_t material;
  } cases[] = {{0, 1, 0}, {2, 1, 9}, {2, 255, 0}, {-1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modelClass);
    LEVEL_OBJECT* o = crate.place(&scene, 5.0f, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    if (c.modelClass >= 0)
      Mission_AttachPlacedObject(test_support::missionRecordAddress(MT_PLACED, 0), o,
                                 test_support::missionRecordAddress(MT_MODELCLASS, c.modelClass), 0, -1);
    else
      o->classDef = plain;
    o->objClass = c.objClass;
    EXPECT_EQ(levelObjectDebrisMaterial(o), c.material);
    levelObjectDestroy(o);
  }
}

// A blast by the opening at x 10 reaches a prop beyond it; one farther than the radius, or a blast
// whose nearest opening lies beyond the radius, leaves the prop beyond standing.
TEST_F(Blast, ABlastByAnOpeningReachesTheRoomBeyond) {
  struct Row {
    float blastX, radius, propX;
    bool dies;
  } rows[] = {{9.5f, 3.0f, 11.0f, true}, {9.5f, 3.0f, 13.0f, false}, {5.0f, 6.0f, 10.5f, true}, {3.0f, 6.0f, 10.5f, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.blastX);
    LEVEL_OBJECT* o = prop(r.propX, debris);
    levelObjectSetRoom(o, 1);
    const xmathVector point{r.blastX, 0.0f, 4.0f};
    levelObjectApplyBlast(0, nullptr, &point, r.radius, 20.0f);
    play(30);
    EXPECT_EQ(o->health == 0.0f, r.dies);
    levelObjectDestroy(o);
    play(1);
  }
}

// The kill of a shaking object shakes the camera fully within 2.5 radii, less towards 3.75
// radii, and not at all beyond.
TEST_F(Blast, AKillShakesTheCameraByItsDistance) {
  CAMERA* cam = view({0, 0, 4}, 0, 0, 0);
  struct Row {
    float distance, scale;
  } rows[] = {{3.0f, 2.5f}, {5.0f, 2.5f}, {6.25f, 1.25f}, {7.4f, 0.1f}, {7.6f, -1.0f}, {12.0f, -1.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.distance);
    LEVEL_OBJECT* o = prop(r.distance, plain);
    o->objClass = 255;  // not a placed prop: its blast radius is its own
    o->blastRadius = 2.0f;
    o->behaviourFlags |= 1u << 13;
    cam->shake.timedScale = -1.0f;
    levelObjectKill(o, nullptr, nullptr, 50.0f, 13);
    EXPECT_NEAR(cam->shake.timedScale, r.scale, 1e-3f);
    EXPECT_EQ(o->health, 0.0f);
    levelObjectDestroy(o);
    play(1);
  }
}

// A shockwave tumbles the placed props within its reach, the nearer the stronger; props beyond
// it, props that never tumble and characters are left alone.
TEST_F(Blast, AShockwaveTumblesThePropsAroundIt) {
  const xmathVector point{2.0f, 0.0f, 4.0f};
  struct Row {
    float distance;
    uint32_t typeFlags;
    bool tumbles;
  } rows[] = {{0.5f, 0, true}, {2.0f, 0, true}, {3.5f, 0, true}, {4.5f, 0, false}, {1.0f, 2, false}};
  for (uint32_t seed : {3u, 11u}) {
    ranrot_seed(seed);
    std::vector<LEVEL_OBJECT*> props;
    for (const Row& r : rows) {
      props.push_back(prop(point.x + r.distance, plain));
      props.back()->typeFlags |= r.typeFlags;
    }
    const float guardHealth = guard->health;
    levelObjectShockwavePush(nullptr, &point, 0, 4.0f);
    EXPECT_EQ(guard->fall, nullptr);
    EXPECT_EQ(guard->health, guardHealth);
    for (size_t i = 0; i < props.size(); ++i) {
      const Row& r = rows[i];
      SCOPED_TRACE(r.distance);
      ASSERT_EQ(props[i]->fall != nullptr, r.tumbles);
      if (!r.tumbles) continue;
      // Strength (3 - size 1) x f x 0.6, drawn within [0.6, 1.4) of it; it leaps at three times that.
      const float f = std::fmin(1.0f, 1.0f - r.distance / 4.0f + 0.2f);
      const float strength = 2.0f * f * 0.6f;
      const FALL_RECORD* rec = static_cast<FALL_RECORD*>(props[i]->fall);
      EXPECT_GE(rec->speed, 3.0f * 0.6f * strength - 1e-4f);
      EXPECT_LT(rec->speed, 3.0f * 1.4f * strength + 1e-4f);
    }
    play(240);
    for (LEVEL_OBJECT* o : props) {
      EXPECT_EQ(o->fall, nullptr) << "every tumble lands";
      levelObjectDestroy(o);
    }
    play(1);
  }
}

// Three crates stacked on a fourth: the kill of the lowest drops the stack from the top, each
// crate tumbling at most 0.4 / (crates above it + 1); they fall to its floor through the frames.
// A crate shot to pieces at the foot of a stack kills the crate at its top instead.
TEST_F(Blast, AStackFallsTopFirstAndGunfireKillsItsTop) {
  for (uint32_t seed : {5u, 17u, 23u}) {
    SCOPED_TRACE(seed);
    ranrot_seed(seed);
    std::vector<LEVEL_OBJECT*> stack;
    for (int i = 0; i < 4; ++i) {
      stack.push_back(crate.place(&scene, 5.0f, float(i), 4.0f, 0));
      stack.back()->floorHeight = 0.0f;
    }
    stack[0]->objClass = 1;
    stack[0]->classDef = debris;
    play(1);
    levelObjectKill(stack[0], nullptr, nullptr, 50.0f, 13);
    for (int i = 1; i < 4; ++i) {
      SCOPED_TRACE(i);
      ASSERT_NE(stack[size_t(i)]->fall, nullptr);
      const FALL_RECORD* f = static_cast<FALL_RECORD*>(stack[size_t(i)]->fall);
      const float above = float(3 - i);
      for (float rate : f->rate) EXPECT_LE(std::fabs(rate), 0.4f / (above + 1) + 1e-6f);
      EXPECT_FLOAT_EQ(f->speed, 2.0f);
      EXPECT_FLOAT_EQ(f->target, 0.0f);
    }
    play(300);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(stack[size_t(i)]->fall, nullptr) << i << " landed";
    for (LEVEL_OBJECT* o : stack) levelObjectDestroy(o);
    play(1);
  }
  // Gunfire: the foot of a stack of two loses its last health; the top dies.
  alignas(4) uint8_t worn[80] = {};
  const float loss = 10.0f;
  std::memcpy(worn + 16, &loss, sizeof loss);
  const uint32_t on = 1;
  std::memcpy(worn + 24, &on, sizeof on);
  LEVEL_OBJECT* foot = crate.place(&scene, 5.0f, 0.0f, 4.0f, 0);
  LEVEL_OBJECT* top = crate.place(&scene, 5.0f, 1.0f, 4.0f, 0);
  for (LEVEL_OBJECT* o : {foot, top}) {
    o->objClass = 1;
    o->classDef = worn;
    o->health = o->maxHealth = 10;
  }
  play(1);
  WepControl_Init();
  WepTypes_Init();
  const xmathVector from{1.0f, 0.5f, 4.0f}, dir{1, 0, 0};
  PROJECTILE_SLOT* s = WepTypes_FireBullet(&from, &dir, 0, nullptr, &gWeaponTypes[WT_MP5K]);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 30 && (s->flags & PROJECTILE_LIVE); ++i) play(1);
  EXPECT_EQ(s->record->struck, foot);
  EXPECT_EQ(foot->health, 0.0f);
  EXPECT_TRUE(top->stateFlags & (1u << 15)) << "the top of the stack is killed";
  EXPECT_FALSE(foot->stateFlags & (1u << 15));
  projectileReleaseAll();
  levelObjectDestroy(foot);
  levelObjectDestroy(top);
  play(1);
}

// The look along an object's step finds the opening at x 10 (z -2..2) it passed through; far from
// any opening the object waits before it looks again, the farther the longer.
TEST_F(Blast, TheLookThroughTheOpeningsFindsThePassedOneAndWaitsByDistance) {
  LEVEL_OBJECT* o = prop(9.6f, plain);
  o->radius = 0.3f;
  o->probeTimer = 0;
  const xmathVector from{9.6f, 0.0f, 0.0f}, to{10.4f, 0.0f, 0.0f};
  EXPECT_NE(levelObjectThrottledProbe(o, 0, &from, &to), nullptr) << "it passed the opening";
  EXPECT_EQ(o->probeTimer, 0.0f);
  // Far from it: the next look waits at least a sixtieth of a second, the nearer the shorter.
  struct Row {
    float x;
    float least, most;
  } rows[] = {{-4.0f, 1.0f / 60, 10 * gRealFrameTime + 1.0f / 60}, {3.0f, 1.0f / 120, 5 * gRealFrameTime + 1.0f / 120},
              {9.0f, 0.0f, 0.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    o->probeTimer = 0;
    const xmathVector a{r.x, 0.0f, 0.0f}, b{r.x + 0.1f, 0.0f, 0.0f};
    EXPECT_EQ(levelObjectThrottledProbe(o, 0, &a, &b), nullptr);
    EXPECT_GE(o->probeTimer, r.least - 1e-6f);
    EXPECT_LE(o->probeTimer, r.most + 1e-6f);
    const float waiting = o->probeTimer;
    if (waiting > gFrameTime) {
      EXPECT_EQ(levelObjectThrottledProbe(o, 0, &from, &to), nullptr) << "a waiting object does not look";
    }
  }
  levelObjectDestroy(o);
}

// A placed crate whose class names a damaged model leaves that model standing in a new object
// where it was killed (props on it stay up); a hydrant's wheel dies once like any placed object.
TEST_F(Blast, AKilledCrateLeavesItsDamagedModelAndAHydrantWheelDiesOnce) {
  list(&damaged.owned->model);
  LEVEL_OBJECT* o = placedCrate(0, 5.0f);
  LEVEL_OBJECT* onTop = crate.place(&scene, 5.0f, 1.0f, 0.0f, 0);
  play(1);
  pending::clear();
  levelObjectKill(o, hero, nullptr, 50.0f, 13);
  EXPECT_EQ(o->health, 0.0f);
  LEVEL_OBJECT* shown = nullptr;
  for (LEVEL_OBJECT* l = gLevelObjectList; l; l = l->next)
    if (l != o && l->sceneObject && l->sceneObject->model == &damaged.owned->model) shown = l;
  ASSERT_NE(shown, nullptr) << "the damaged model stands in a new object";
  EXPECT_TRUE(shown->stateFlags & (1u << 14));
  EXPECT_NEAR(shown->sceneObject->placement[gMatrixBuffer & 1].m[12], 5.0f, 1e-5f);
  EXPECT_TRUE(o->stateFlags & (1u << 11)) << "killed by the hero";
  EXPECT_EQ(onTop->fall, nullptr) << "what stood on it keeps standing on the damaged model";
  // The hydrant's wheel.
  LEVEL_OBJECT* wheel = placedCrate(1, 8.0f);
  levelObjectKill(wheel, nullptr, nullptr, 50.0f, 13);
  EXPECT_EQ(wheel->health, 0.0f);
  // Killed once: a second kill does nothing.
  wheel->health = 5.0f;
  levelObjectKill(wheel, nullptr, nullptr, 50.0f, 13);
  EXPECT_EQ(wheel->health, 5.0f);
  for (LEVEL_OBJECT* l : {o, onTop, wheel, shown}) levelObjectDestroy(l);
  play(1);
}

// The object ahead: the first other collidable object whose model centre lies inside this one's
// box grown by 0.3, in its room or the room beyond an opening near it; none beyond the box.
TEST_F(Blast, TheObjectAheadIsTheFirstWhoseCentreLiesInTheGrownBox) {
  struct Row {
    float self, other;
    int16_t otherRoom;
    bool found;
  } rows[] = {{5.0f, 5.7f, 0, true}, {5.0f, 4.25f, 0, true}, {5.0f, 5.85f, 0, false},
              {9.6f, 10.3f, 1, true}, {5.0f, 12.0f, 1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.self << " " << r.other);
    LEVEL_OBJECT* a = crate.place(&scene, r.self, 0, 0, 0);
    LEVEL_OBJECT* b = crate.place(&scene, r.other, 0, 0, r.otherRoom);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(levelObjectFindObjectAhead(a), r.found ? b : nullptr);
    b->collideClass &= ~0xEu;
    EXPECT_EQ(levelObjectFindObjectAhead(a), nullptr) << "only collidable objects count";
    levelObjectDestroy(a);
    levelObjectDestroy(b);
    play(1);
  }
}

// As a state callback the regeneration raises a living object's health by 15 a second up to its
// maximum; a dead one, or one at its maximum, is left as it is. It always answers 1.
TEST_F(Blast, RegenerationRaisesALivingObjectsHealthByFifteenASecond) {
  struct Row {
    float health, max, after;
  } rows[] = {{50, 100, 65}, {95, 100, 100}, {0, 100, 0}, {-5, 100, -5}, {100, 100, 100}, {120, 100, 120}};
  gFrameTime = 1.0f / 60;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.health);
    LEVEL_OBJECT* o = prop(3, plain);
    o->health = r.health;
    o->maxHealth = r.max;
    for (int i = 0; i < 60; ++i) EXPECT_EQ(levelObjectRegenerateHealth(o), 1);
    EXPECT_NEAR(o->health, r.after, 1e-3f);
    levelObjectDestroy(o);
  }
}

// A new thrown-motion record takes the place of the old one, which is freed (the leak check
// would catch it otherwise); setting the same record again keeps it, and the object frees it.
TEST_F(Blast, ANewThrowMotionRecordReplacesAndFreesTheOld) {
  LEVEL_OBJECT* o = prop(3, plain);
  void* first = std::calloc(1, 64);
  void* second = std::calloc(1, 64);
  levelObjectSetThrowMotion(o, first);
  EXPECT_EQ(o->throwMotion, first);
  levelObjectSetThrowMotion(o, second);
  EXPECT_EQ(o->throwMotion, second);
  levelObjectSetThrowMotion(o, second);
  EXPECT_EQ(o->throwMotion, second);
  levelObjectDestroy(o);
  play(2);
}

}  // namespace

