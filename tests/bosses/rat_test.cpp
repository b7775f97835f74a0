// The rat in the boss world: its command, its route, its rests and its runs from the hero,
// through the game's own frames.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "bosses/boss_world.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;
using toollib::ScriptAsm;

class Rat : public BossWorld {
 protected:
  // The corridor with the hero far off at x 18 and a rat at (2, 0); the rat's route of four
  // points in the near room.
  MissionWriter mission() {
    MissionWriter m = corridor();
    addRat(m, 2, 0);
    addRoute(m, {{8, 0, 0}, {2, 0, 3}, {6, 0, 0}, {2, 0, -3}});
    return m;
  }
  LEVEL_OBJECT* r() const { return characters.at(0); }
  float flat(const xmathVector& a, const xmathVector& b) const { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(Rat, ARouteStartsAtTheNearestPointAndTiesTakeTheEarlier) {
  start(mission());
  EXPECT_EQ(name(r()), "ratIdle") << "idle after its init";
  ASSERT_EQ(ratCommand(r(), RAT_ROUTE, route(0)), 1);
  // Points 1 and 3 lie 3.0 from the rat, point 2 4.0, point 0 6.0.
  EXPECT_EQ(r()->ai->ratPoint, 1);
  EXPECT_FLOAT_EQ(r()->ai->ratTarget.z, 3.0f);
  EXPECT_EQ(name(r()), "ratScuttle");
}

TEST_F(Rat, WithTheHeroFarItGoesOnToTheNextThePreviousOrTheSamePoint) {
  start(mission());
  watch(r(), "rat");
  ratCommand(r(), RAT_ROUTE, route(0));
  // Rests only at 4.5 s: every draw skips.
  for (int i = 0; i < 4000; ++i) force({SKIP});
  std::set<int> steps;
  int32_t point = r()->ai->ratPoint;
  for (int f = 0; f < 2400; ++f) {
    frames(1);
    if (r()->ai->ratPoint != point) {
      steps.insert((r()->ai->ratPoint - point + 4) % 4);
      point = r()->ai->ratPoint;
    }
  }
  EXPECT_EQ(steps, (std::set<int>{1, 3})) << "on to the next and back to the previous, never farther";
}

TEST_F(Rat, WithTheHeroNearItRunsToTheNeighbourFartherFromHim) {
  start(mission());
  ratCommand(r(), RAT_ROUTE, route(0));  // heads for point 1 (2, 3)
  // The hero stands at (3.5, 4.5): near the rat when it reaches point 1; of its neighbours
  // point 2 (6, 0) lies nearer him than point 0 (8, 0), so it runs to point 0.
  pinHero(3.5f, 4.5f);
  for (int f = 0; f < 200 && r()->ai->ratPoint == 1; ++f) frames(1);
  EXPECT_EQ(r()->ai->ratPoint, 0);
}

TEST_F(Rat, ARestingRatRunsTheFrameTheHeroComesNearAndNeverRestsWhileHeIs) {
  start(mission());
  watch(r(), "rat");
  ratCommand(r(), RAT_ROUTE, route(0));
  force({TAKE});  // the first draw, just past 1.5 s: it rests
  frames(100);
  ASSERT_EQ(name(r()), "ratRest");
  pinHero(where(r()).x + 2.0f, where(r()).z);
  frames(1);
  EXPECT_EQ(name(r()), "ratScuttle") << "the same frame";
  trace.clear();
  for (int i = 0; i < 400; ++i) force({TAKE});
  for (int f = 0; f < 400; ++f) {
    pinHero(where(r()).x + 1.0f, where(r()).z);
    frames(1);
  }
  EXPECT_TRUE(traced("rat: ratRest").empty()) << "no rest with the hero within 3.0";
}

TEST_F(Rat, GoingToAnObjectNeverRests) {
  MissionWriter m = mission();
  start(m);
  watch(r(), "rat");
  // The hero's own mission object is the place it runs to.
  ASSERT_EQ(ratCommand(r(), RAT_GO_TO, object(0)), 1);
  EXPECT_FLOAT_EQ(r()->ai->ratTarget.x, 18.0f);
  for (int i = 0; i < 400; ++i) force({TAKE});
  frames(400);
  EXPECT_TRUE(traced("rat: ratRest").empty());
  EXPECT_EQ(name(r()), "ratScuttle");
}

TEST_F(Rat, SpeedsLieBetweenOneAndAHalfAndTwoAndAHalfByTheSerialAndTurnsAreAtMostSeven) {
  MissionWriter m = mission();
  addRat(m, 6, -3);
  addRoute(m, {{4, 0, -3}, {8, 0, -3}});
  start(m);
  LEVEL_OBJECT* a = characters.at(0);
  LEVEL_OBJECT* b = characters.at(1);
  ASSERT_NE(a->serial, b->serial);
  ratCommand(a, RAT_ROUTE, route(0));
  ratCommand(b, RAT_ROUTE, route(1));
  for (int i = 0; i < 1000; ++i) force({SKIP});  // no rest before 4.5 s
  float lo = 1e9f, hi = 0, diff = 0, turn = 0;
  // A frame's step shows in the placement the next frame reads: each step is measured against
  // the frame time of the frame that took it.
  frames(1);
  for (int f = 0; f < 240; ++f) {
    const xmathVector pa = where(a), pb = where(b);
    const float ha = a->ai->heading;
    const float stepTime = gFrameTime;
    frames(1);
    ASSERT_EQ(name(a), "ratScuttle");
    ASSERT_GT(stepTime, 0.0f);
    const float va = flat(where(a), pa) / stepTime, vb = flat(where(b), pb) / stepTime;
    lo = std::fmin(lo, std::fmin(va, vb));
    hi = std::fmax(hi, std::fmax(va, vb));
    diff = std::fmax(diff, std::fabs(va - vb));
    float d = std::fabs(a->ai->heading - ha);
    turn = std::fmax(turn, std::fmin(d, 6.2831853f - d) / gFrameTime);  // the heading is its own
  }
  EXPECT_GE(lo, 1.5f - 1e-2f);
  EXPECT_LE(hi, 2.5f + 1e-2f);
  EXPECT_GT(diff, 0.01f) << "two rats run at their own speeds";
  EXPECT_LE(turn, 7.0f + 1e-3f);
  EXPECT_GT(turn, 6.0f) << "it turns at its full rate at the route's ends";
}

TEST_F(Rat, RefusalsAreLoggedAndChangeNothing) {
  MissionWriter m = mission();
  m.routes.push_back({});  // route 1: no points
  start(m);
  struct Case {
    const char* label;
    LEVEL_OBJECT* rat;
    int32_t mode;
    const void* data;
    const char* message;
  } cases[] = {
      {"no rat", nullptr, RAT_IDLE, nullptr, "NULL rat"},
      {"route without data", r(), RAT_ROUTE, nullptr, "No data given for scuttle command"},
      {"route of an object", r(), RAT_ROUTE, object(0), "No data given for scuttle command"},
      {"go-to without data", r(), RAT_GO_TO, nullptr, "No data given for goto point command"},
      {"go-to a route", r(), RAT_GO_TO, route(0), "No data given for goto point command"},
      {"route of no points", r(), RAT_ROUTE, route(1), "Rat route has no points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gDebugText[0] = 0;
    EXPECT_EQ(ratCommand(c.rat, c.mode, c.data), 0);
    EXPECT_NE(std::string(gDebugText).find(c.message), std::string::npos) << gDebugText;
    EXPECT_EQ(r()->ai->ratMode, RAT_IDLE);
    EXPECT_EQ(name(r()), "ratIdle");
  }
}

TEST_F(Rat, TheScriptRowSendsARatAndRefusesOneNotMade) {
  MissionWriter m = mission();
  toollib::CharTypeSpec t;
  t.typeIndex = RAT_TYPE;
  m.addCharacter("unmade", m.addCharacterType("rat", t), 5, 0, 4, 0);
  // Character 1 is the rat, 2 one that is never made (start makes it: it is destroyed first).
  const int32_t s = m.addScript(ScriptAsm().character(1).imm(1).route(0).cmd(243).character(2).imm(0).imm(0).cmd(243)
                                    .ret());
  start(m);
  levelObjectDestroy(characters.at(1));
  frames(2);
  gDebugText[0] = 0;
  ASSERT_NE(scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0), nullptr);
  executorStepAll(&gScriptExecutor);
  EXPECT_NE(std::string(gDebugText).find("Rat not created"), std::string::npos) << gDebugText;
  EXPECT_EQ(r()->ai->ratMode, RAT_ROUTE);
  EXPECT_EQ(name(r()), "ratScuttle");
}

TEST_F(Rat, TheDefinitionPassesTheChecker) {
  char text[2048];
  const CONTROL_STATE_DEF* defs[] = {controlStateDefFor(RAT_TYPE)};
  for (const CONTROL_STATE_DEF* d : defs) {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(controlStateCheckDefinition(d, text, sizeof text), 0) << text;
  }
}
}  // namespace
