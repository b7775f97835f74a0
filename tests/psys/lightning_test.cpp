// Electricity: the arcs' strips on the trace device (their shape from the seed, the world time
// and the frame count, the generator put back after each), and, on the corridor mission of our
// writers through the main loop's own passes at 1/60 s, electrocution and shocks, the scripted
// bolts of command 14 and the electrified fences of command 244 over wire-fence panes built from
// the model writer's glass definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "psys/effects.h"
#include "psys/effects_frame.h"
#include "psys/fxprims_fixture.h"
#include "psys/glass.h"
#include "psys/gobj.h"
#include "psys/lightning.h"
#include "psys/misceffects.h"
#include "render/xbprim.h"
#include "host/le.h"
#include "ownedmodel.h"
#include "modelwriter.h"
#include "sound/sndemit.h"
#include "support/mission_fixture.h"

namespace {

// ---------------------------------------------------------------- the arcs' strips

class Arcs : public fxprims_test::FxPrimsTest {
 protected:
  void SetUp() override {
    FxPrimsTest::SetUp();
    gWorldTime = 10.0f;
    gFrameCount = 1000;
  }
  // The vertices one draw adds.
  template <typename Draw>
  static std::vector<PRIM_VERTEX> drawn(Draw draw) {
    const uint32_t before = gPrimVertexBuffer->writeCount;
    draw();
    const uint32_t n = gPrimVertexBuffer->writeCount - before;
    const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - n;
    return std::vector<PRIM_VERTEX>(v, v + n);
  }
  std::vector<PRIM_VERTEX> arc(xmathVector a, xmathVector b, float width, int32_t segments, int32_t seed,
                               int32_t style = 2) {
    return drawn([&] { lightningDrawArc(camera_, &a, &b, width, 1, segments, seed, style); });
  }
  static bool samePositions(const std::vector<PRIM_VERTEX>& a, const std::vector<PRIM_VERTEX>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
  }
};

TEST_F(Arcs, StartEqualToEndHasNoAmplitudeOnlyTheStripsJitter) {
  const xmathVector p{1, 2, 3};
  const float width = 0.05f;
  for (int32_t seed : {7, 130, 99991}) {
    SCOPED_TRACE(seed);
    const std::vector<PRIM_VERTEX> v = arc(p, p, width, 8, seed);
    ASSERT_EQ(v.size(), 18u);
    // Each vertex: the point, a jitter within the width per axis, and the side vector of the width.
    const float reach = width * std::sqrt(3.0f) + width + 1e-5f;
    for (const PRIM_VERTEX& q : v)
      EXPECT_LE(std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z)), reach);
  }
  // A long arc of the same seed bends well away from the straight line.
  const std::vector<PRIM_VERTEX> v = arc({0, 0, 0}, {10, 0, 0}, 0.0f, 8, 130);
  float off = 0;
  for (const PRIM_VERTEX& q : v) off = std::fmax(off, std::sqrt(q.y * q.y + q.z * q.z));
  EXPECT_GT(off, 0.1f);
}

TEST_F(Arcs, TwoArcsOfOneSeedInOneFrameAreIdentical) {
  const xmathVector a{0, 1, 0}, b{4, 2, 1};
  const std::vector<PRIM_VERTEX> first = arc(a, b, 0.1f, 10, 6031769);
  const std::vector<PRIM_VERTEX> second = arc(a, b, 0.1f, 10, 6031769);
  EXPECT_TRUE(samePositions(first, second));
  EXPECT_FALSE(samePositions(first, arc(a, b, 0.1f, 10, 6031770))) << "another seed, another arc";
  // The white arc draws white; style 0 its blue (doubled when drawn, as every prim colour is).
  const std::vector<PRIM_VERTEX> white = drawn([&] { lightningDrawArcWhite(camera_, &a, &b, 0.1f, 1, 4, 5); });
  ASSERT_EQ(white.size(), 10u);
  const std::vector<PRIM_VERTEX> blue = arc(a, b, 0.1f, 4, 5, 0);
  ASSERT_EQ(blue.size(), 10u);
  EXPECT_NE(white[0].colour, blue[0].colour);
}

// With no width the strip is the curve itself: its shape is fixed for the seed's period of n
// ticks (seed 130: n = (130 / 13) mod 8 + 8 = 10), then jumps. The frame count stays put so the
// bow's phase does not move.
TEST_F(Arcs, TheShapeHoldsForItsPeriodThenJumps) {
  const xmathVector a{0, 0, 0}, b{6, 1, 0};
  gWorldTime = 0.5f / 60.0f;
  const std::vector<PRIM_VERTEX> start = arc(a, b, 0.0f, 12, 130);
  for (int tick = 1; tick < 10; ++tick) {
    gWorldTime = (float(tick) + 0.5f) / 60.0f;
    EXPECT_TRUE(samePositions(start, arc(a, b, 0.0f, 12, 130))) << "tick " << tick;
  }
  gWorldTime = 10.5f / 60.0f;
  EXPECT_FALSE(samePositions(start, arc(a, b, 0.0f, 12, 130))) << "the eleventh tick jumps";
}

TEST_F(Arcs, SegmentsAboveSixteenDrawAsSixteen) {
  struct Case {
    int32_t segments;
    size_t vertices;
  } cases[] = {{1, 4}, {4, 10}, {16, 34}, {17, 34}, {200, 34}, {0, 4}, {-3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segments);
    EXPECT_EQ(arc({0, 0, 0}, {3, 0, 0}, 0.05f, c.segments, 11).size(), c.vertices);
  }
}

TEST_F(Arcs, TheGeneratorIsTheSameAfterAnArcAsBefore) {
  const xmathVector a{0, 0, 0}, b{2, 1, 0};
  effectsSeedRandom(424242u);
  const uint32_t expected = effectsRandom();
  effectsSeedRandom(424242u);
  arc(a, b, 0.1f, 16, 77, 0);
  drawn([&] { lightningDrawArcWhite(camera_, &a, &b, 0.1f, 2, 12, 3); });
  EXPECT_EQ(effectsRandom(), expected) << "the arcs drew from a reseeded generator and put it back";
}

// ---------------------------------------------------------------- the corridor mission

SNDSCRIPT_INSTRUCTION gZap[2] = {{0, SNDSCRIPT_OP_PLAY, 1, 0, 100, 0, {0, 0}, 0, 0},
                                 {600, SNDSCRIPT_OP_END, 0, 0, 0, 0, {0, 0}, 0, 0}};

class Electricity : public effects_frame_test::EffectsFrame {
 protected:
  // The corridor mission with the scripts and boxes a test adds to it.
  void SetUp() override {}
  void start(toollib::MissionWriter m) {
    GameFrame::SetUp();
    defs = std::make_unique<test_support::ParticleDefs>(std::vector<std::string>{"elecgridsparks"}, false);
    sndemit_init();
    sndscript_init();
    makeCharacters(m);
    play(1);
    gobjInit();
    glassInit();
    put(hero, 4, 1, 0);
    put(guard, 15, 3, 1);
    view({8, 1.5f, -6}, 1, float(M_PI) / 2, 0);
    play(2);
    started = true;
  }
  void TearDown() override {
    if (!started) return;
    for (SCENE_OBJECT* o : fenceOwners) glassDestroyObjectPanes(o);
    gElectricSFX = gElectricFenceLoopSFX = gElectricFenceShutdownSFX = nullptr;
    gobjKillAll();
    gobjFlushKilled();
    EffectsFrame::TearDown();
  }
  static toollib::MissionWriter corridor() { return game_frame_test::GameFrame::twoRooms(); }
  void runScript(int32_t script) {
    ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
    play(1);
  }
  static int32_t soundsOn(LEVEL_OBJECT* o) {
    const SNDEMITTER* e = sndemit_from_handle(o->soundEmitter);
    return e ? e->count : 0;
  }
  static std::vector<gobj*> alive(int8_t type) {
    std::vector<gobj*> out;
    for (gobj* g = gGobjAliveList; g; g = g->next)
      if (g->alive && g->type == type) out.push_back(g);
    return out;
  }
  // Wire-fence panes in a room's render object, from the model writer's glass definitions: each
  // a 2 x 2 pane standing at (x, 1, z) facing z.
  void fences(int32_t room, const std::vector<xmathVector>& at) {
    std::vector<toollib::GlassDefSpec> glass;
    for (const xmathVector& p : at) glass.push_back(toollib::glassPane(2, 2, p.x, p.y, p.z, -1, 1));
    toollib::ModelSpec spec;
    spec.name = "fence" + std::to_string(models.size());
    spec.texturesNeeded = 1;
    spec.glass = glass;
    models.push_back(std::make_unique<toollib::OwnedModel>(spec));
    const MODEL* m = &models.back()->model;
    SCENE_OBJECT* owner = gRoomTable[room]->sceneObject;
    const uint8_t* defs = m->body + le::u32(m->body + MODEL_OFF_GLASS);
    static const float kCorners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    for (uint32_t i = 0; i < modelGlassCount(m); ++i) {
      const uint8_t* def = defs + i * GLASS_DEF_SIZE;
      xmathMatrix matrix;
      for (int k = 0; k < 16; ++k) matrix.m[k] = le::f32(def + 4 * k);
      ASSERT_NE(glassCreatePiece(kCorners[0], kCorners[1], kCorners[2], kCorners[3], 4, def, &matrix, owner, -1,
                                 GLASS_INTACT, nullptr),
                nullptr);
    }
    fenceOwners.push_back(owner);
  }
  static int32_t electrified() {
    int32_t n = 0;
    for (int32_t i = 0; i < GLASS_PANE_POOL; ++i)
      if ((gGlassPanePool[i].flags & GLASS_IN_USE) && gGlassPanePool[i].electricObject) ++n;
    return n;
  }
  static const uint8_t* box(int32_t i) {
    return static_cast<const uint8_t*>(test_support::missionRecordAddress(MT_BBOX, i));
  }
  bool started = false;
  std::vector<std::unique_ptr<toollib::OwnedModel>> models;
  std::vector<SCENE_OBJECT*> fenceOwners;
};

// A box about (x, 1, 0), halfX either way along x, y 0..3, z -2..2.
toollib::MissionWriter::Box fenceBox(float x = 15, float halfX = 5) {
  toollib::MissionWriter::Box b;
  b.min[0] = -halfX, b.min[1] = -1, b.min[2] = -2;
  b.max[0] = halfX, b.max[1] = 2, b.max[2] = 2;
  b.centre[0] = x, b.centre[1] = 1, b.centre[2] = 0;
  return b;
}

TEST_F(Electricity, TheSoundPlaysOnlyWhenTheTimerLeavesZero) {
  start(corridor());
  gElectricSFX = gZap;
  const int32_t before = soundsOn(guard);
  lightningElectrocute(guard, 1.0f);
  EXPECT_FLOAT_EQ(guard->ai->arcTimer, 1.0f);
  EXPECT_EQ(soundsOn(guard), before + 1);
  lightningElectrocute(guard, 3.0f);
  EXPECT_FLOAT_EQ(guard->ai->arcTimer, 3.0f) << "a running timer is set again";
  EXPECT_EQ(soundsOn(guard), before + 1) << "but silently";
  lightningStopElectrocution(guard);
  EXPECT_EQ(guard->ai->arcTimer, 0.0f);
  lightningElectrocute(guard, 0.5f);
  EXPECT_EQ(soundsOn(guard), before + 2);
  lightningStopElectrocution(nullptr);  // nothing to stop
  // The level objects' pass counts the timer down by the frame time, to 0.
  play(15);
  EXPECT_NEAR(guard->ai->arcTimer, 0.25f, 0.02f);
  play(30);
  EXPECT_EQ(guard->ai->arcTimer, 0.0f);
}

TEST_F(Electricity, AShockDealsSixtyAndElectrocutesForOneAndAHalfSeconds) {
  start(corridor());
  gHealDelay = 1000;
  guard->health = 100;
  const xmathVector at{15, 1, 3};
  lightningShock(guard, &at, 1.2f);
  EXPECT_FLOAT_EQ(guard->health, 40.0f);
  EXPECT_FLOAT_EQ(guard->ai->arcTimer, 1.5f);
}

TEST_F(Electricity, TheFloorShockHurtsThePlayerSixtyASecondAndOthersNot) {
  start(corridor());
  gHealDelay = 1000;
  hero->health = guard->health = 100;
  gFrameTime = 0.5f;
  lightningFloorShock(hero);
  lightningFloorShock(guard);
  EXPECT_FLOAT_EQ(hero->health, 70.0f) << "half a second at 60 a second";
  EXPECT_FLOAT_EQ(guard->health, 100.0f);
  EXPECT_FLOAT_EQ(hero->ai->arcTimer, 1.0f);
  EXPECT_FLOAT_EQ(guard->ai->arcTimer, 1.0f) << "everyone is electrocuted";
  gFrameTime = 1.0f / 60.0f;
}

// The generic AI's electrocuted captive dies electrocuted: ten seconds of arcs over his body.
TEST_F(Electricity, TheElectrocutedCaptiveIsElectrocutedForTenSeconds) {
  start(corridor());
  stateAiElectrocuteSelf(guard, guard->ai->currentState);
  EXPECT_FLOAT_EQ(guard->ai->arcTimer, 10.0f);
  EXPECT_EQ(guard->health, 0.0f);
}

// Command 14 between the hero (room 1) and the guard (room 0): an interval of 0 becomes 2.0 with
// jitter 0.9, any other is doubled without jitter; the bolt is lit at once and blinks.
TEST_F(Electricity, ABoltOfIntervalZeroBlinksAtTwoSecondsWithJitter) {
  toollib::MissionWriter m = corridor();
  using toollib::ScriptAsm;
  const int32_t zero =
      m.addScript(ScriptAsm().character(0).character(1).immf(0.05f).imm(1).imm(6).imm(0).immf(0).cmd(14).ret());
  const int32_t half =
      m.addScript(ScriptAsm().character(0).character(1).immf(0.05f).imm(2).imm(8).imm(0).immf(0.5f).cmd(14).ret());
  const int32_t bad =
      m.addScript(ScriptAsm().character(0).character(1).immf(0.05f).imm(300).imm(8).imm(0).immf(0.5f).cmd(14).ret());
  start(m);
  runScript(zero);
  std::vector<gobj*> bolts = alive(GOBJ_ELECTRIC_BOLT);
  ASSERT_EQ(bolts.size(), 1u);
  const ELECTRIC_BOLT* b = static_cast<const ELECTRIC_BOLT*>(bolts[0]->buffer);
  EXPECT_FLOAT_EQ(b->interval, 2.0f);
  EXPECT_FLOAT_EQ(b->jitter, 0.9f);
  EXPECT_EQ(b->passes(), 1);
  EXPECT_EQ(b->segments(), 6);
  EXPECT_TRUE(b->flags & BOLT_VISIBLE) << "lit at creation";
  EXPECT_GE(b->seed, 0);
  EXPECT_LT(b->seed, 1000000);
  // Its timer is 2.0 give or take 90 %; it goes dark when the timer runs out.
  EXPECT_GE(b->timer, 0.2f - 1e-3f);
  EXPECT_LE(b->timer, 3.8f + 1e-3f);
  const int frames = int(std::ceil(b->timer * 60.0f)) + 1;
  play(frames);
  EXPECT_FALSE(b->flags & BOLT_VISIBLE);
  runScript(half);
  bolts = alive(GOBJ_ELECTRIC_BOLT);
  ASSERT_EQ(bolts.size(), 2u);
  const ELECTRIC_BOLT* h = static_cast<const ELECTRIC_BOLT*>(bolts[0]->buffer);
  EXPECT_FLOAT_EQ(h->interval, 1.0f);
  EXPECT_FLOAT_EQ(h->jitter, 0.0f);
  EXPECT_NEAR(h->timer, 1.0f - 1.0f / 60.0f, 1e-3f) << "no jitter: exactly the interval, one frame run";
  runScript(bad);
  EXPECT_EQ(alive(GOBJ_ELECTRIC_BOLT).size(), 2u) << "300 passes do not fit the bolt";
}

// A bolt shocks whoever stands on its segment: the player is hurt, others only electrocuted.
TEST_F(Electricity, ABoltShocksTheCharactersOnItsSegment) {
  start(corridor());
  gHealDelay = 1000;
  // Each in the room he was made in: the guard in room 0, the hero in room 1.
  put(guard, 5, 0, 0);
  put(hero, 15, 0, 1);
  play(2);
  hero->health = guard->health = 100;
  const xmathVector a{1, 0.5f, 0}, b{9, 0.5f, 0}, c{11, 0.5f, 0}, d{19, 0.5f, 0};
  ASSERT_NE(electricBoltCreate(&a, 0, &b, 0, 0.05f, 1, 8, 0.0f, 0.0f), nullptr);
  ASSERT_NE(electricBoltCreate(&c, 1, &d, 1, 0.05f, 1, 8, 0.0f, 0.0f), nullptr);
  play(30);
  EXPECT_GT(guard->ai->arcTimer, 0.0f);
  EXPECT_FLOAT_EQ(guard->health, 100.0f);
  EXPECT_LT(hero->health, 80.0f) << "half a second at 60 a second";
  EXPECT_GT(hero->ai->arcTimer, 0.0f);
}

// The script's row 13 ends the bolts with an end at its placement; a bolt elsewhere stays.
TEST_F(Electricity, TheScriptEndsTheBoltsThatTouchItsPlacement) {
  toollib::MissionWriter m = corridor();
  using toollib::ScriptAsm;
  const int32_t make =
      m.addScript(ScriptAsm().character(0).character(1).immf(0.05f).imm(1).imm(6).imm(0).immf(0).cmd(14).ret());
  const int32_t stopAtGuard = m.addScript(ScriptAsm().character(1).imm(0).cmd(13).ret());
  const int32_t stopAtHero = m.addScript(ScriptAsm().character(0).imm(1).cmd(13).ret());
  start(m);
  runScript(make);
  runScript(make);
  const xmathVector a{1, 0.5f, 5}, b{2, 0.5f, 5};
  gobj* apart = electricBoltCreate(&a, 0, &b, 0, 0.05f, 1, 8, 0.0f, 0.0f);
  ASSERT_NE(apart, nullptr);
  ASSERT_EQ(alive(GOBJ_ELECTRIC_BOLT).size(), 3u);
  runScript(stopAtGuard);
  std::vector<gobj*> left = alive(GOBJ_ELECTRIC_BOLT);
  ASSERT_EQ(left.size(), 1u) << "both bolts of the two characters end at the guard's placement";
  EXPECT_EQ(left[0], apart);
  play(2);
  EXPECT_EQ(alive(GOBJ_ELECTRIC_BOLT).size(), 1u);
  runScript(stopAtHero);
  EXPECT_EQ(alive(GOBJ_ELECTRIC_BOLT).size(), 1u) << "nothing left touches the hero's placement";
}

// Row 157 throws its count of sparks from 1.5 above the placement; a count of 0 throws none.
TEST_F(Electricity, TheScriptThrowsSparksAboveItsPlacement) {
  toollib::MissionWriter m = corridor();
  using toollib::ScriptAsm;
  const int32_t bolt =
      m.addScript(ScriptAsm().character(0).character(1).immf(0.05f).imm(1).imm(6).imm(0).immf(0).cmd(14).ret());
  const int32_t five = m.addScript(ScriptAsm().character(1).imm(5).cmd(157).ret());
  const int32_t none = m.addScript(ScriptAsm().character(1).imm(0).cmd(157).ret());
  start(m);
  runScript(bolt);  // its end is the guard's placement as the rows read it
  const std::vector<gobj*> bolts = alive(GOBJ_ELECTRIC_BOLT);
  ASSERT_EQ(bolts.size(), 1u);
  const xmathVector at = static_cast<const ELECTRIC_BOLT*>(bolts[0]->buffer)->end;
  miscEffectsClearSparks();
  auto live = [] {
    std::vector<const SPARK*> out;
    for (const SPARK& s : gSparks)
      if (s.alive) out.push_back(&s);
    return out;
  };
  runScript(none);
  EXPECT_TRUE(live().empty());
  runScript(five);
  const std::vector<const SPARK*> sparks = live();
  ASSERT_EQ(sparks.size(), 5u);
  for (const SPARK* s : sparks) {
    // One frame at 0.04 a world frame from the burst's point.
    EXPECT_NEAR(s->position[0], at.x, 0.1f);
    EXPECT_NEAR(s->position[1], at.y + 1.5f, 0.1f);
    EXPECT_NEAR(s->position[2], at.z, 0.1f);
  }
}

TEST_F(Electricity, AFenceShocksOnceAndAnElectrocutedCharacterPassesIt) {
  toollib::MissionWriter m = corridor();
  m.boxes.push_back(fenceBox(5));
  using toollib::ScriptAsm;
  const int32_t on = m.addScript(ScriptAsm().imm(1).imm(0).bbox(0).cmd(244).ret());
  const int32_t off = m.addScript(ScriptAsm().imm(0).imm(0).bbox(0).cmd(244).ret());
  start(m);
  // In room 0, where the guard was made.
  fences(0, {{5, 1, 0}});
  put(guard, 5, 3, 0);
  gHealDelay = 1000;
  runScript(on);
  ASSERT_EQ(alive(GOBJ_ELECTRIC_SET).size(), 1u);
  EXPECT_EQ(electrified(), 1);
  // An electrocuted guard walks into it: no new shock.
  guard->health = 100;
  guard->ai->arcTimer = 5.0f;
  put(guard, 5, 0, 0);
  play(10);
  EXPECT_FLOAT_EQ(guard->health, 100.0f);
  // Once his timer is out, standing in it shocks him: 60 and 1.5 s, then nothing while it runs.
  guard->ai->arcTimer = 0.0f;
  play(3);
  EXPECT_FLOAT_EQ(guard->health, 40.0f);
  EXPECT_GT(guard->ai->arcTimer, 1.3f);
  play(30);
  EXPECT_FLOAT_EQ(guard->health, 40.0f);
  // Off: the pane is plain glass again and the set goes with the flush.
  runScript(off);
  play(1);
  EXPECT_EQ(electrified(), 0);
  EXPECT_TRUE(alive(GOBJ_ELECTRIC_SET).empty());
  // Switching off a fence that is not on does nothing.
  const int16_t objects = gGobjAliveCount;
  runScript(off);
  EXPECT_EQ(gGobjAliveCount, objects);
}

// An electric pane whose room goes kills itself with the room's next frame.
TEST_F(Electricity, APaneWhoseRoomGoesKillsItself) {
  toollib::MissionWriter m = corridor();
  m.boxes.push_back(fenceBox(15));
  start(m);
  put(guard, 4, 2, 0);
  fences(1, {{15, 1, 0}});
  fenceOwners.clear();  // the room takes its panes with it
  glassSetPanesElectrified(box(0), 1);
  ASSERT_EQ(electrified(), 1);
  int32_t panes = 0;
  for (gobj* g = gGobjAliveList; g; g = g->next) panes += g->alive && g->kill != gobjNoOp ? 1 : 0;
  ASSERT_EQ(panes, 1);
  roomDestroy(1);
  play(2);
  panes = 0;
  for (gobj* g = gGobjAliveList; g; g = g->next) panes += g->alive && g->kill != gobjNoOp ? 1 : 0;
  EXPECT_EQ(panes, 0);
}

// The set holds 20 panes and the search 10 in a room: a box over 21 electrifies nothing, one
// over 20 (10 a room) all of them.
TEST_F(Electricity, ABoxWithTwentyOneFencePanesElectrifiesNothing) {
  toollib::MissionWriter m = corridor();
  m.boxes.push_back(fenceBox(10, 9));
  m.boxes.push_back(fenceBox(15, 4.5f));
  start(m);
  std::vector<xmathVector> ten0, ten1, eleven1;
  for (int i = 0; i < 10; ++i) ten0.push_back({1.5f + 0.8f * float(i), 1, 0});
  for (int i = 0; i < 10; ++i) ten1.push_back({11.5f + 0.8f * float(i), 1, 0});
  fences(0, ten0);
  fences(1, ten1);
  glassSetPanesElectrified(box(0), 1);
  EXPECT_EQ(electrified(), 20) << "twenty fit";
  glassSetPanesElectrified(box(0), 0);
  play(1);
  EXPECT_EQ(electrified(), 0);
  fences(1, {{18, 1, 1}});  // the twenty-first
  gDebugText[0] = 0;
  glassSetPanesElectrified(box(0), 1);
  EXPECT_EQ(electrified(), 0);
  EXPECT_TRUE(alive(GOBJ_ELECTRIC_SET).empty());
  glassSetPanesElectrified(box(1), 1);
  EXPECT_EQ(electrified(), 0) << "eleven in one room";
  EXPECT_NE(std::string(gDebugText).find("Too many shards"), std::string::npos) << gDebugText;
}

}  // namespace
