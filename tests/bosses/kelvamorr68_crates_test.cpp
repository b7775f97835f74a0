// Kelvamorr's final battle in the boss world: the crate he fetches, carries and throws (the hold
// point's side, the far side's turn, each way a fetch is given up, the crate a blow throws), the
// death walk to the dying loop, the tank's lowering with its smoke, beacons and alarm, and the
// long-range flags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bosses/kelvamorr68_world.h"
#include "ai/AIOBJECT.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "collision/pathfind.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace {
using kelvamorr68_world::Kelvamorr68;

class Kelvamorr68Crates : public Kelvamorr68 {
 protected:
  // The battle with the default crates (outside his room) and the hero far in the corridor.
  void SetUp() override {
    Kelvamorr68::SetUp();
    startFinal();
    floorY = where(boss).y;
  }
  // A crate in his room at the point, its own x axis turned by yaw from the world's.
  LEVEL_OBJECT* crateAt(float x, float z, float yaw = 0) {
    LEVEL_OBJECT* c = makeProp({"crate1_3", x, floorY, z});
    if (!c) return c;
    levelObjectSetRoom(c, boss->sceneObject->room);
    xmathMatrix r;
    xmathRotationMatrixY(&r, yaw);
    for (xmathMatrix& m : c->sceneObject->placement)
      for (int k = 0; k < 12; ++k) m.m[k] = r.m[k];
    return c;
  }
  // He stands at the point with the heading.
  void standAt(float x, float z, float heading) {
    placeAt(x, floorY, z);
    boss->ai->heading = heading;
    xmathMatrix r;
    xmathRotationMatrixY(&r, heading);
    for (xmathMatrix& m : boss->sceneObject->placement)
      for (int k = 0; k < 12; ++k) m.m[k] = r.m[k];
  }
  // Frames until he enters the state (the trace line), at most n; answers the frames it took
  // (-1 never).
  int until(const std::string& state, int n) {
    const std::string line = "boss: " + state;
    const size_t before = traced(line).size();
    for (int i = 0; i < n; ++i) {
      frames(1);
      if (traced(line).size() > before) return i + 1;
    }
    return -1;
  }
  // The states he entered, in order, from the trace's line at.
  std::vector<std::string> statesFrom(size_t at) const {
    std::vector<std::string> out;
    for (size_t i = at; i < trace.size(); ++i)
      if (trace[i].rfind("boss: ", 0) == 0) out.push_back(trace[i].substr(6));
    return out;
  }
  static xmathVector xAxis(const LEVEL_OBJECT* o) {
    const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
    return {m[0], m[1], m[2]};
  }
  static float flat(const xmathVector& a, const xmathVector& b) { return std::hypot(a.x - b.x, a.z - b.z); }
  float floorY = 0;
};

// ---- the fetch ----
struct SideCase {
  const char* label;
  float bossX;       // he stands here (the crate at x 126, z 0, its x axis the world's)
  float heading;
  float holdX;       // the hold point he takes
  bool farSide;
};
class Kelvamorr68CrateSides : public Kelvamorr68Crates, public ::testing::WithParamInterface<SideCase> {};
TEST_P(Kelvamorr68CrateSides, HeFetchesTheCrateFromHisSideCarriesItAndThrowsIt) {
  const SideCase& c = GetParam();
  LEVEL_OBJECT* crate = crateAt(126.0f, 0.0f);
  ASSERT_NE(crate, nullptr);
  standAt(c.bossX, 0.0f, c.heading);
  const size_t from = trace.size();
  // (Facing it already, he picks it up in the frame the fetch starts.)
  ASSERT_GT(until("kelva68CratePickUp", 900), 0) << "the crate within 10.0 of him, the hero beyond 5.0";
  EXPECT_EQ(gKelva68.crate, crate) << "his room's crate, not the nearer ones of another room";
  EXPECT_NEAR(gKelva68.holdPoint.x, c.holdX, 1e-3f);
  EXPECT_NEAR(gKelva68.holdPoint.z, 0.0f, 1e-3f);
  EXPECT_EQ(gKelva68.crateFarSide, c.farSide);
  ASSERT_GT(until("kelva68CrateCarry", 900), 0);
  EXPECT_TRUE(gKelva68.carrying);
  EXPECT_EQ(gKelva68.pickedUp, 1);
  frames(1);
  // In his hands: before his chest, in his room, turned with him (by pi more from the far side).
  const xmathVector b = where(boss), at = where(crate);
  EXPECT_NEAR(at.y, b.y + 2.0f, 1e-3f);
  EXPECT_NEAR(flat(at, b), 0.6f, 1e-3f);
  EXPECT_EQ(crate->sceneObject->room, boss->sceneObject->room);
  const xmathVector cx = xAxis(crate), bx = xAxis(boss);
  EXPECT_NEAR(cx.x * bx.x + cx.z * bx.z, c.farSide ? -1.0f : 1.0f, 1e-3f);
  ASSERT_GT(until("kelva68CrateThrow", 600), 0);
  EXPECT_FALSE(gKelva68.carrying);
  EXPECT_GT(aiObjectThrowFrames(crate), 0) << "in flight";
  EXPECT_FLOAT_EQ(crate->health, 1.0f);
  EXPECT_NEAR(flat(gKelva68.crateAim, where(boss)), 10.0f, 0.05f) << "the hero is far: 10.0 ahead";
  const std::vector<std::string> expected = {"kelva68CratePickUp", "bossLeadIn13102", "kelva68CrateCarry",
                                             "bossLeadOut13104", "kelva68CrateWindUp", "kelva68CrateThrow"};
  std::vector<std::string> seen = statesFrom(from);
  std::vector<std::string> carry;
  bool started = false;
  for (const std::string& s : seen) {
    if (s == "kelva68CratePickUp") started = true;
    if (started) carry.push_back(s);
  }
  ASSERT_GE(carry.size(), expected.size());
  carry.resize(expected.size());
  EXPECT_EQ(carry, expected);
}
INSTANTIATE_TEST_SUITE_P(Sides, Kelvamorr68CrateSides,
                         ::testing::Values(SideCase{"nearSide", 127.8f, 1.5707964f, 127.6f, false},
                                           SideCase{"farSide", 124.2f, 1.5707964f, 124.4f, true}),
                         [](const ::testing::TestParamInfo<SideCase>& i) { return std::string(i.param.label); });

TEST_F(Kelvamorr68Crates, OnlyACrateInHisRoomIsFetched) {
  // The arena's two crates stand in another room, within reach of him.
  standAt(123.5f, 1.0f, 1.5707964f);
  frames(300);
  EXPECT_TRUE(traced("boss: kelva68CrateFetch").empty());
  EXPECT_TRUE(traced("boss: kelva68CratePickUp").empty());
  LEVEL_OBJECT* moved = prop("crate1_3");
  ASSERT_NE(moved, nullptr);
  levelObjectSetRoom(moved, boss->sceneObject->room);
  ASSERT_GT(until("kelva68CrateApproach", 900), 0) << "he sets off for it";
  EXPECT_EQ(gKelva68.crate, moved);
}

TEST_F(Kelvamorr68Crates, TheHoldPointIsOnHisSideOfTheObjectAndFartherFromTheTank) {
  struct Case {
    bool tank;
    float side;  // he stands this way along the object's x axis
    float distance;
    bool farSide;
  } cases[] = {{false, 1, 1.6f, false}, {false, -1, 1.6f, true}, {true, 1, 3.2f, false}, {true, -1, 3.2f, true}};
  LEVEL_OBJECT* crate = crateAt(120.0f, -3.0f, 0.7f);
  ASSERT_NE(crate, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tank << " " << c.side);
    LEVEL_OBJECT* o = c.tank ? gKelva68.tank : crate;
    const xmathVector p = where(o), ax = xAxis(o);
    placeAt(p.x + ax.x * 5.0f * c.side + 0.3f, floorY, p.z + ax.z * 5.0f * c.side);
    bool far = !c.farSide;
    const xmathVector h = kelva68HoldPoint(boss, o, &far);
    EXPECT_NEAR(flat(h, p), c.distance, 1e-3f);
    EXPECT_EQ(far, c.farSide);
    // Along the object's own axis, on his side.
    EXPECT_NEAR(((h.x - p.x) * ax.x + (h.z - p.z) * ax.z) * c.side, c.distance, 1e-3f);
  }
}

TEST_F(Kelvamorr68Crates, HeWalksToAFarHoldPointAlongAPathWhereTheFloorHasOne) {
  // The corridor's second room has a floor to find a path on.
  pinHero(2.0f, 0.0f);
  standAt(12.0f, 0.0f, 1.5707964f);
  boss->sceneObject->room = 1;
  LEVEL_OBJECT* crate = crateAt(17.0f, 0.0f);
  ASSERT_NE(crate, nullptr);
  ASSERT_GT(until("kelva68CrateApproach", 600), 0);
  EXPECT_NEAR(gKelva68.holdPoint.x, 15.4f, 1e-3f);
  ASSERT_TRUE(gKelva68.cratePath) << "a path to the hold point";
  const PATH_RESULT& path = boss->ai->path;
  ASSERT_GT(path.count, 0);
  EXPECT_LT(flat(path.points[path.count - 1].position, gKelva68.holdPoint), 0.5f);
}

struct GiveUpCase {
  const char* label;
  const char* state;  // he gives up from this state
  int after;          // frames in it before the giving up's cause (-1: the state's own time)
  int within;         // he is back in his default (and stalk) at most this many frames later
};
class Kelvamorr68CrateGiveUp : public Kelvamorr68Crates, public ::testing::WithParamInterface<GiveUpCase> {};
TEST_P(Kelvamorr68CrateGiveUp, TheFetchIsGivenUp) {
  const GiveUpCase& c = GetParam();
  const std::string label = c.label;
  LEVEL_OBJECT* crate = crateAt(126.0f, 0.0f);
  ASSERT_NE(crate, nullptr);
  if (std::strcmp(c.state, "kelva68CrateFetch") == 0) {
    standAt(127.6f, 0.0f, 1.5707964f);  // at the hold point, facing away, unable to turn
    boss->ai->turnSpeedMax = 0;
    boss->ai->turnSpeedAccel = 0;
    boss->ai->turnRate = 0;
  } else {
    standAt(132.0f, 0.0f, 1.5707964f);  // 4.4 from the hold point: the approach
  }
  ASSERT_GT(until(c.state, 600), 0);
  const size_t at = trace.size();
  if (c.after > 0) frames(c.after);
  if (label == "crateGone") levelObjectDestroy(crate);
  if (label == "heroNear") pinHero(where(boss).x - 2.5f, 0.0f);
  // His default hands over to the stalk at once.
  const int took = until("kelva68Stalk", c.within + 30);
  ASSERT_GT(took, 0);
  EXPECT_LE(took, c.within);
  if (c.after < 0) {
    EXPECT_GE(took, c.within - 10) << "not before its time";
  }
  const std::vector<std::string> seen = statesFrom(at);
  for (const std::string& s : seen) {
    if (s == "kelva68Stalk") break;
    EXPECT_EQ(s, c.state) << "no pick-up before he gives up";
  }
  EXPECT_FALSE(gKelva68.carrying);
  EXPECT_EQ(gKelva68.pickedUp, 0);
}
INSTANTIATE_TEST_SUITE_P(
    Causes, Kelvamorr68CrateGiveUp,
    ::testing::Values(GiveUpCase{"crateGone", "kelva68CrateApproach", 30, 3},
                      GiveUpCase{"heroNear", "kelva68CrateApproach", 30, 3},
                      GiveUpCase{"approachTime", "kelva68CrateApproach", -1, 600},
                      GiveUpCase{"fetchTime", "kelva68CrateFetch", -1, 450}),
    [](const ::testing::TestParamInfo<GiveUpCase>& i) { return std::string(i.param.label); });

TEST_F(Kelvamorr68Crates, ABlowWhileHeCarriesTheCrateThrowsIt2Ahead) {
  LEVEL_OBJECT* crate = crateAt(126.0f, 0.0f);
  ASSERT_NE(crate, nullptr);
  standAt(127.8f, 0.0f, 1.5707964f);
  ASSERT_GT(until("kelva68CrateCarry", 1200), 0);
  ASSERT_TRUE(gKelva68.carrying);
  const int32_t flying = aiObjectThrowCount();
  const xmathVector b = where(boss);
  const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
  EXPECT_EQ(blow(), 1);
  EXPECT_FALSE(gKelva68.carrying);
  EXPECT_EQ(aiObjectThrowCount(), flying + 1);
  EXPECT_GT(aiObjectThrowFrames(crate), 0);
  EXPECT_NEAR(gKelva68.crateAim.x, b.x + m[8] * 2.0f, 1e-3f);
  EXPECT_NEAR(gKelva68.crateAim.z, b.z + m[10] * 2.0f, 1e-3f);
  EXPECT_NE(name(boss), "kelva68CrateCarry") << "the blow's reaction";
  // A second blow finds his hands empty: nothing more is thrown.
  EXPECT_EQ(blow(), 1);
  EXPECT_EQ(aiObjectThrowCount(), flying + 1);
}

TEST_F(Kelvamorr68Crates, TakenOutOfTheCarryOtherwiseHeLetsTheCrateFall) {
  LEVEL_OBJECT* crate = crateAt(126.0f, 0.0f);
  ASSERT_NE(crate, nullptr);
  standAt(127.8f, 0.0f, 1.5707964f);
  ASSERT_GT(until("kelva68CrateCarry", 1200), 0);
  const int32_t flying = aiObjectThrowCount();
  controlStateSet(boss, &kelva68Driven, 0);
  frames(1);
  EXPECT_FALSE(gKelva68.carrying);
  EXPECT_EQ(aiObjectThrowCount(), flying) << "not thrown";
  // Driven away, he leaves it where it fell.
  const xmathVector fell = where(crate), from = where(boss);
  frames(10);
  EXPECT_GT(flat(where(boss), from), 0.5f);
  EXPECT_NEAR(where(crate).x, fell.x, 1e-3f);
  EXPECT_NEAR(where(crate).z, fell.z, 1e-3f);
  EXPECT_EQ(gKelva68.crate, nullptr);
}

// ---- the death walk ----
TEST_F(Kelvamorr68Crates, WithoutAnActionPointTheKillEndsInTheDyingLoopAtOnce) {
  smashThrice();
  ASSERT_TRUE(gKelva68.killed);
  const size_t at = trace.size();
  ASSERT_GT(until("kelva68Dying", 900), 0);
  // The stagger finds no point and hands over within its first frame: none of the walk's states
  // is ever seen.
  std::vector<std::string> seen = statesFrom(at);
  while (!seen.empty() && seen.front() == "kelva68TankHit") seen.erase(seen.begin());
  EXPECT_EQ(seen, std::vector<std::string>{"kelva68Dying"});
  EXPECT_EQ(gKelva68.walkPoint, nullptr);
  EXPECT_TRUE(traced("effect m1plasterdust").empty()) << "no slam";
  frames(120);
  EXPECT_EQ(name(boss), "kelva68Dying") << "he stays in the loop";
}

class Kelvamorr68DeathWalk : public Kelvamorr68Crates {
 protected:
  void SetUp() override {
    Kelvamorr68::SetUp();
    actionPointsAt = {{129.0f, -5.0f, 0.0f}};
    startFinal();
    floorY = where(boss).y;
  }
};
TEST_F(Kelvamorr68DeathWalk, TheKillWalksToTheActionPointKneelsSlamsAndDies) {
  smashThrice();
  ASSERT_TRUE(gKelva68.killed);
  const size_t at = trace.size();
  ASSERT_GT(until("kelva68DeathWalk", 900), 0);
  ASSERT_NE(gKelva68.walkPoint, nullptr);
  EXPECT_NEAR(gKelva68.walkTo.x, 129.0f, 1e-3f);
  EXPECT_NEAR(gKelva68.walkTo.z, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(boss->ai->fastTurnFactor, 4.0f);
  frames(120);
  // He heads for the point.
  const xmathVector b = where(boss);
  const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
  const float dx = gKelva68.walkTo.x - b.x, dz = gKelva68.walkTo.z - b.z, l = std::hypot(dx, dz);
  if (l > 1.0f) {
    EXPECT_GT((m[8] * dx + m[10] * dz) / l, 0.9f);
  }
  ASSERT_GT(until("kelva68DeathSlam", 900), 0);
  EXPECT_FALSE(traced("effect dustslam").empty());
  EXPECT_FALSE(traced("effect m1plasterdust").empty());
  ASSERT_GT(until("kelva68Dying", 300), 0);
  std::vector<std::string> seen = statesFrom(at);
  const std::vector<std::string> expected = {"kelva68DeathStagger", "kelva68DeathTurn", "kelva68DeathWalk",
                                             "kelva68DeathKneel", "kelva68DeathSlam", "kelva68Dying"};
  ASSERT_GE(seen.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(seen.end() - long(expected.size()), seen.end()), expected);
}

// ---- the lowering ----
TEST_F(Kelvamorr68Crates, TheLoweringSwitchesTheArenasBeaconsAndSmokeOnAndTheArrivalOff) {
  std::vector<LEVEL_OBJECT*> beacons;
  for (LEVEL_OBJECT* o : arena)
    if (o && std::strcmp(levelObjectGetName(o), "Alarm_Beacon_01") == 0) beacons.push_back(o);
  ASSERT_EQ(beacons.size(), 2u);
  levelObjectSetRoom(beacons[0], gKelva68.rooms[1]);  // in an arena room; the other stays outside
  ASSERT_EQ(hero->ai->bossOpponent, boss);
  // The smoke's systems answer handles of their own (this world loads no such definition), so
  // that its stop shows.
  static uint32_t (*plain)(const char*, LEVEL_OBJECT*, const xmathVector*);
  static uint32_t next;
  plain = gBossServices.effect;
  next = 0x7F000001u;
  gBossServices.effect = [](const char* n, LEVEL_OBJECT* on, const xmathVector* at) {
    const uint32_t h = plain(n, on, at);
    return n && !std::strcmp(n, "tanklowersmoke") ? next++ : h;
  };
  boss->health = 20;
  for (int i = 0; i < 60 && gKelva68.hoist != KELVA68_HOIST_LOWERING; ++i) frames(1);
  ASSERT_EQ(gKelva68.hoist, KELVA68_HOIST_LOWERING);
  frames(1);
  EXPECT_EQ(traced("effect tanklowersmoke").size(), 4u);
  EXPECT_EQ(traced("sound hydrotank_alarm").size(), 1u);
  EXPECT_NE(beacons[0]->sceneObject->handler, nullptr) << "the arena's beacon blinks";
  EXPECT_EQ(beacons[1]->sceneObject->handler, nullptr) << "one outside the arena rooms stays dark";
  EXPECT_EQ(hero->ai->bossOpponent, boss);
  for (uint32_t h : gKelva68.lowerSmoke) EXPECT_NE(h, 0u);
  frames(30);
  EXPECT_EQ(traced("effect tanklowersmoke").size(), 4u) << "once a lowering";
  for (int i = 0; i < 600 && gKelva68.hoist != KELVA68_HOIST_LOWERED; ++i) frames(1);
  ASSERT_EQ(gKelva68.hoist, KELVA68_HOIST_LOWERED);
  EXPECT_EQ(beacons[0]->sceneObject->handler, nullptr) << "off once the tank is down";
  for (uint32_t h : gKelva68.lowerSmoke) EXPECT_EQ(h, 0u);
  EXPECT_FALSE(gKelva68.lowering);
  EXPECT_EQ(traced("text 480").size(), 1u);
  EXPECT_EQ(hero->ai->bossOpponent, nullptr);
  EXPECT_EQ(gHarekBossCameraMode, 4);
  float a, b;
  std::memcpy(&a, &gHarekBossCameraValues[0], 4);
  std::memcpy(&b, &gHarekBossCameraValues[1], 4);
  EXPECT_FLOAT_EQ(a, 0.75f);
  EXPECT_FLOAT_EQ(b, 0.06f);
  // Lowered anew after the hoists went up: the beacons and smoke come on again.
  smash();
  for (int i = 0; i < 1500 && gKelva68.hoist != KELVA68_HOIST_UP; ++i) frames(1);
  ASSERT_EQ(gKelva68.hoist, KELVA68_HOIST_UP);
  EXPECT_EQ(beacons[0]->sceneObject->handler, nullptr);
  boss->health = 20;
  for (int i = 0; i < 60 && !gKelva68.lowering; ++i) frames(1);
  EXPECT_EQ(traced("effect tanklowersmoke").size(), 8u);
  EXPECT_NE(beacons[0]->sceneObject->handler, nullptr);
}

// ---- per frame ----
TEST_F(Kelvamorr68Crates, BeyondFifteenTheLongRangeFlagsAreSetAndNearerCleared) {
  struct Case {
    float heroX;  // the hero pinned at this x, z 6.35 (he stands at 129)
    bool far;
  } cases[] = {{2.0f, true}, {115.0f, false}, {113.5f, true}, {128.0f - 14.0f, false}, {100.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heroX);
    placeAt(129.0f, floorY, 6.35f);
    pinHero(c.heroX, 6.35f);
    frames(1);
    const uint32_t both = KELVA68_RANGE_FAR | KELVA68_RANGE_SEEK;
    EXPECT_EQ(gKelva68.rangeFlags, c.far ? both : 0u) << where(boss).x - where(hero).x;
  }
}
}  // namespace
