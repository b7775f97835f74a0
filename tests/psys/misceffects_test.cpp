// The small shared effects through the main loop's own passes at 1/60 s on the corridor mission
// of our writers: the game's screen fade, footprints ageing and fading in the draw, pulses as
// effect objects, the spark ring; and the pieces of them a frame leaves no trace of (the blink
// frames, the flare flicker); particle effects riding the mission's curves through their script
// rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ai/ai.h"
#include "camera/dcam.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/plat.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "level/Executor.h"
#include "level/missiondata.h"
#include "missionwriter.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/effects.h"
#include "psys/effects_frame.h"
#include "psys/fxprims_fixture.h"
#include "psys/gobj.h"
#include "psys/misceffects.h"
#include "render/appresource.h"
#include "render/xbprim.h"

namespace {

class MiscEffects : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    setUpLevel({});
    put(hero, 4, 1, 0);
    view({4, 1.5f, -3}, 0, float(M_PI) / 2, 0);
  }
  void TearDown() override {
    gGameFade = SCREEN_FADE{};
    gSensesState = 0;
    footprintFreeBanks();
    miscEffectsClearSparks();
    EffectsFrame::TearDown();
  }
};

TEST_F(MiscEffects, TheGameFadeRunsItsTimeInTheFrame) {
  struct Case {
    const char* label;
    int32_t fromOpaque;
    float seconds;
    int frames;
    float value;
    uint32_t active;
  } cases[] = {
      {"from opaque ends clear and inactive", 1, 0.5f, 40, 0.0f, 0},
      {"to opaque stays active, covering", 0, 0.5f, 40, 128.0f, 1},
      {"half way from opaque", 1, 1.0f, 30, 64.0f, 1},
      // No time at all: the end value at once, never a rate of 128 / 0.
      {"no time from opaque", 1, 0.0f, 1, 0.0f, 0},
      {"no time to opaque", 0, 0.0f, 3, 128.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    miscEffectsStartFade(&gGameFade, 0x00102030u, c.seconds, c.fromOpaque);
    play(c.frames);
    EXPECT_NEAR(gGameFade.value, c.value, 1.5f);
    EXPECT_TRUE(std::isfinite(gGameFade.rate));
    EXPECT_EQ(gGameFade.active, c.active);
    EXPECT_EQ(gGameFade.colour & 0xFFFFFFu, 0x102030u);
    EXPECT_EQ(gGameFade.colour >> 24, uint32_t(gGameFade.value));
  }
}

// On the trace device: a finished fade to opaque keeps covering the screen with one strip; a
// finished fade from opaque draws nothing.
class MiscEffectsDraw : public fxprims_test::FxPrimsTest {};

TEST_F(MiscEffectsDraw, AFinishedFadeToOpaqueKeepsDrawingItsQuad) {
  struct Case {
    int32_t fromOpaque;
    uint32_t vertices;
  } cases[] = {{0, 4}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromOpaque);
    SCREEN_FADE fade;
    miscEffectsStartFade(&fade, 0x00000000u, 0.0f, c.fromOpaque);
    for (int frame = 0; frame < 3; ++frame) {
      const uint32_t before = gPrimVertexBuffer->writeCount;
      miscEffectsDrawFade(&fade);
      EXPECT_EQ(gPrimVertexBuffer->writeCount - before, c.vertices);
    }
    if (c.vertices) {
      const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - 4;
      EXPECT_EQ(v[0].colour, v[3].colour);
      EXPECT_NE(v[0].colour >> 24, 0u) << "opaque";
    }
  }
}

// A print on the floor of the hero's room in front of the view.
FOOTPRINT* stamp(float life) {
  FOOTPRINT* f = footprintAlloc();
  if (!f) return nullptr;
  f->life = life;
  f->room = roomGet(0);
  const float c[4][3] = {{4, 0, 0.8f}, {4.2f, 0, 0.8f}, {4.2f, 0, 1.2f}, {4, 0, 1.2f}};
  std::memcpy(f->corners, c, sizeof c);
  return f;
}

TEST_F(MiscEffects, FootprintsAgeAndFadeThroughTheSpritesEvenWithTheSensesOff) {
  for (int32_t senses : {0, 3}) {
    SCOPED_TRACE(senses);
    gSensesState = senses;
    FOOTPRINT* f = stamp(0.5f);
    ASSERT_NE(f, nullptr);
    play(31);
    ASSERT_EQ(footprintState(f), uint32_t(FOOTPRINT_FADING)) << "the stamp's life ran out";
    EXPECT_NEAR(f->life, 1.0f, 0.02f);
    struct Step {
      int frames;  // after the last
      int32_t sprite;
    } steps[] = {{1, 399}, {2, 399}, {26, 406}, {27, 413}, {2, 414}};
    for (const Step& s : steps) {
      play(s.frames);
      ASSERT_TRUE(f->flags & FOOTPRINT_IN_USE);
      EXPECT_EQ(footprintSprite(f), s.sprite) << "life " << f->life;
    }
    play(2);
    // Dead: its record freed, and with it the bank that held only it.
    for (FOOTPRINT* bank : gFootprintBanks) EXPECT_EQ(bank, nullptr) << "an empty bank goes back";
  }
}

TEST_F(MiscEffects, FootprintBanksFillFromTheTopSlotAndRefuseTheSixteenth) {
  FOOTPRINT* first = footprintAlloc();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, gFootprintBanks[FOOTPRINT_BANKS - 1]);
  EXPECT_EQ(first->flags & FOOTPRINT_TAKEN_CLEAR, 0u);
  for (int i = 1; i < FOOTPRINT_BANKS * FOOTPRINTS_PER_BANK; ++i) {
    FOOTPRINT* f = footprintAlloc();
    ASSERT_NE(f, nullptr) << i;
    f->flags |= FOOTPRINT_TAKEN_CLEAR;  // the maker's leftovers, cleared when taken again
  }
  for (FOOTPRINT* bank : gFootprintBanks) EXPECT_NE(bank, nullptr);
  gDebugText[0] = 0;
  EXPECT_EQ(footprintAlloc(), nullptr);
  EXPECT_NE(std::string(gDebugText).find("Run out of footprint banks"), std::string::npos);
  // A freed record is taken again first, its leftover bits cleared.
  FOOTPRINT* again = &gFootprintBanks[3][10];
  again->flags = FOOTPRINT_FOOT | FOOTPRINT_TAKEN_CLEAR;
  EXPECT_EQ(footprintAlloc(), again);
  EXPECT_EQ(again->flags, FOOTPRINT_IN_USE | FOOTPRINT_FOOT);
  // The mission start gives every bank back (the leak check sees them otherwise).
  footprintForgetBanks();
  for (FOOTPRINT* bank : gFootprintBanks) EXPECT_EQ(bank, nullptr);
}

TEST(MiscEffectsPieces, ABlinkingQuadUsesBlendOneOnFrames17To31) {
  for (uint32_t frame = 0; frame < 96; ++frame) {
    const bool lit = frame % 32 >= 17;
    EXPECT_EQ(footprintQuadBlend(1, frame, 1), lit ? 1 : 0) << frame;
    EXPECT_EQ(footprintQuadBlend(1, frame, 0), lit ? 1 : 6) << frame;
    EXPECT_EQ(footprintQuadBlend(0, frame, 0), 6) << frame;
  }
}

TEST(MiscEffectsPieces, FlaresOfOneWorldTimeFlickerAlikeAndStepTheGeneratorOnce) {
  const float saved = gWorldTime;
  for (float t : {0.0f, 1.25f, 37.5f}) {
    gWorldTime = t;
    effectsSeedRandom(12345);
    const float a = miscEffectsFlareScale(), b = miscEffectsFlareScale();
    EXPECT_EQ(a, b);
    EXPECT_GE(a, 0.5f);
    EXPECT_LT(a, 1.0f);
    const uint32_t next = effectsRandom();
    effectsSeedRandom(12345);
    effectsRandom(), effectsRandom();
    EXPECT_EQ(next, effectsRandom()) << "two steps for two flares";
  }
  gWorldTime = saved;
}

TEST_F(MiscEffects, APulseSwellsAndIsKilledAfterHalfASecond) {
  gobj* o = miscEffectsPulseCreate(256, 200, 1.0f, 1.0f);
  ASSERT_NE(o, nullptr);
  const PULSE_DATA* p = reinterpret_cast<const PULSE_DATA*>(o->user);
  EXPECT_EQ(p->size, 35.0f);
  EXPECT_EQ(p->spinSpeed, 5.0f);
  int frames = 0;
  while (o->alive && frames < 60) play(1), ++frames;
  EXPECT_FALSE(o->alive);
  EXPECT_GE(frames, 30) << "visible for half a second";
  EXPECT_LE(frames, 34);
}

TEST_F(MiscEffects, SparksFillTheRingAndDieInTheFrame) {
  const xmathVector at{4, 1, 1};
  miscEffectsSparkBurst(&at, 250, 0.01f, 3, 0.5f);
  EXPECT_EQ(gSparkWriteIndex, 50) << "the oldest are overwritten";
  for (const SPARK& s : gSparks) {
    EXPECT_EQ(s.alive, 1);
    EXPECT_GE(s.life, 0.35f);
    EXPECT_LT(s.life, 0.65f);
    EXPECT_NEAR(std::sqrt(s.velocity[0] * s.velocity[0] + s.velocity[1] * s.velocity[1] +
                          s.velocity[2] * s.velocity[2]),
                0.6f, 1e-3f);
  }
  const float x0 = gSparks[0].position[0];
  play(1);
  EXPECT_NEAR(gSparks[0].position[0], x0 + gSparks[0].velocity[0] * gFrameTime, 1e-4f) << "moved by the frame";
  play(40);
  for (const SPARK& s : gSparks) EXPECT_EQ(s.alive, 0);
  play(1);
  EXPECT_EQ(gSparksLive, 0);
  const xmathVector dir{0, 1, 0};
  miscEffectsSparkSpray(&at, &dir, 0.0f, 3, 0.02f, 0, 1.0f);
  EXPECT_NEAR(gSparks[gSparkWriteIndex - 1].velocity[1], 1.2f, 1e-4f) << "no spread: straight along";
  miscEffectsClearSparks();
  EXPECT_EQ(gSparkWriteIndex, 0);
  for (const SPARK& s : gSparks) EXPECT_EQ(s.alive, 0);
}

TEST(MiscEffectsPieces, SparkColourKinds) {
  struct Case {
    int32_t kind;
    int fixedR, fixedG, fixedB;  // -1: the random channel (0x80-0xff)
  } cases[] = {{0, 0, 0x80, -1}, {1, -1, 0x80, 0}, {2, 0, -1, 0x80}, {7, -1, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    for (int i = 0; i < 20; ++i) {
      const uint32_t col = miscEffectsSparkColour(c.kind);
      EXPECT_EQ(col >> 24, 0x80u);
      const int ch[3] = {int(col >> 16 & 0xFF), int(col >> 8 & 0xFF), int(col & 0xFF)};
      const int want[3] = {c.fixedR, c.fixedG, c.fixedB};
      for (int k = 0; k < 3; ++k) {
        if (want[k] >= 0) {
          EXPECT_EQ(ch[k], want[k]);
        } else {
          EXPECT_GE(ch[k], 0x80);
        }
      }
      if (c.kind == 7) {
        EXPECT_TRUE(ch[0] == ch[1] && ch[1] == ch[2]);
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- curve effects

namespace {

using toollib::ScriptAsm;

// The corridor with camera curves: 0 along room 0 from x 1 to x 7 at height 1, 1 and 2 a chain
// of two segments (x 1 to 4, then 4 to 8), 3 in a room the mission has not, 4 and 5 a chain that
// loops; scripts start and snap "curvesparks" effects on them through rows 196 and 203.
class CurveEffects : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    toollib::MissionWriter m = twoRooms();
    using C = toollib::MissionWriter::Curve;
    m.curves.push_back(C::line("straight", {1, 1, 0}, {7, 1, 0}, 0));
    m.curves.push_back(C::line("first", {1, 1, 1}, {4, 1, 1}, 0));
    m.curves.push_back(C::line("second", {4, 1, 1}, {8, 1, 1}, 0));
    m.curves[1].next = 2;
    m.curves.push_back(C::line("nowhere", {1, 1, 0}, {2, 1, 0}, 40));
    m.curves.push_back(C::line("loopA", {1, 1, 0}, {2, 1, 0}, 0));
    m.curves.push_back(C::line("loopB", {2, 1, 0}, {1, 1, 0}, 0));
    m.curves[4].next = 5;
    m.curves[5].next = 4;
    for (int32_t c = 0; c < 6; ++c)
      for (int32_t end = 0; end < 2; ++end)
        start_[c][end] = m.addScript(ScriptAsm().dcam(c).text("curvesparks").immf(1.0f).immf(1.0f).imm(end).cmd(196).ret());
    snapHalf_ = m.addScript(ScriptAsm().text("curvesparks").dcam(1).immf(0.5f).cmd(203).ret());
    snapOther_ = m.addScript(ScriptAsm().text("curvesparks").dcam(0).immf(0.5f).cmd(203).ret());
    snapName_ = m.addScript(ScriptAsm().text("smoke").dcam(1).immf(0.5f).cmd(203).ret());
    snapPast_ = m.addScript(ScriptAsm().text("curvesparks").dcam(1).immf(1.5f).cmd(203).ret());
    setUpLevel({"curvesparks"}, m);
    dcamMeasureAllCurves();  // as the mission start does
    put(hero, 4, 1, 0);
    view({4, 1.5f, -3}, 0, float(M_PI) / 2, 0);
  }
  // The level's shutdown kills the general objects before the mission goes.
  void TearDown() override {
    gobjKillAll();
    gobjFlushKilled();
    EffectsFrame::TearDown();
  }
  void run(int32_t script) {
    ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
    play(1);
  }
  static std::vector<gobj*> effects() {
    std::vector<gobj*> out;
    for (gobj* g = gGobjAliveList; g; g = g->next)
      if (g->alive && g->type == GOBJ_TYPE_CURVE_EFFECT) out.push_back(g);
    return out;
  }
  static CURVE_EFFECT* effect(gobj* g) { return static_cast<CURVE_EFFECT*>(g->buffer); }
  static xmathVector emitterAt(uint32_t system) {
    const ParticleSystem* s = particlemgr_get(system);
    return s ? xmathVector{s->emitter.m[12], s->emitter.m[13], s->emitter.m[14]} : xmathVector{-99, -99, -99};
  }
  int32_t start_[6][2] = {};
  int32_t snapHalf_ = -1, snapOther_ = -1, snapName_ = -1, snapPast_ = -1;
};

// Without the end flag the effect rides its curve in the time given and stays at the end, its
// system emitting there; with it, object and system end together.
TEST_F(CurveEffects, AnEffectRidesItsCurveAndStaysAtTheEndUnlessToldToEnd) {
  run(start_[0][0]);
  ASSERT_EQ(effects().size(), 1u);
  gobj* g = effects()[0];
  const uint32_t system = effect(g)->system;
  ASSERT_TRUE(particle_system_exists(system));
  play(29);  // half way along 6 units in a second
  EXPECT_NEAR(emitterAt(system).x, 4.0f, 0.3f);
  play(60);
  ASSERT_EQ(effects().size(), 1u) << "parked at the end";
  EXPECT_TRUE(effect(g)->follower.followFlags & CF_ENDED);
  EXPECT_TRUE(particle_system_exists(system));
  EXPECT_TRUE(get_particle_system_flags(system) & PSYS_STATE_CONTINUOUS) << "still emitting";
  // The follower parks at its last step before the end.
  EXPECT_NEAR(emitterAt(system).x, 7.0f, 0.15f);
  EXPECT_FLOAT_EQ(emitterAt(system).x, effect(g)->follower.position[0]);
  EXPECT_NEAR(emitterAt(system).y, 1.0f, 0.01f);

  run(start_[0][1]);
  ASSERT_EQ(effects().size(), 2u);
  const uint32_t ending = effect(effects()[0])->system;
  play(70);
  EXPECT_EQ(effects().size(), 1u) << "the ending one went";
  EXPECT_FALSE(particle_system_exists(ending) && (get_particle_system_flags(ending) & PSYS_STATE_CONTINUOUS))
      << "its system dies out";
  EXPECT_TRUE(get_particle_system_flags(system) & PSYS_STATE_CONTINUOUS) << "the parked one still runs";
}

// A chain of two segments is run as one curve: the effect passes from the first to the second.
TEST_F(CurveEffects, AChainIsOneCurve) {
  run(start_[1][1]);
  ASSERT_EQ(effects().size(), 1u);
  CURVE_EFFECT* c = effect(effects()[0]);
  EXPECT_NEAR(c->follower.length, 7.0f, 0.05f);
  play(50);
  EXPECT_GT(c->follower.position[0], 4.0f);
  EXPECT_NEAR(c->follower.position[2], 1.0f, 0.01f);
}

// A snap moves the first effect of the name on that curve to the fraction of its length; one of
// another name or another curve is not there ("psys snap prob"), and a fraction past the end is
// reported ("Curve snap problem") and lands on the end.
TEST_F(CurveEffects, ASnapFindsItsEffectByNameAndCurve) {
  run(start_[1][0]);
  CURVE_EFFECT* c = effect(effects()[0]);
  struct Case {
    int32_t script;
    const char* logged;  // null: none of the two messages
    float x;             // where the effect then is
  } cases[] = {{snapHalf_, nullptr, 4.5f}, {snapOther_, "psys snap prob", -1}, {snapName_, "psys snap prob", -1},
               {snapPast_, "Curve snap problem", 8.0f}};
  static std::string log;
  d3d_log_set_observer([](const char* text) { log += text; });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    const float before = c->follower.position[0];
    log.clear();
    ASSERT_NE(scriptStart(&gScriptExecutor, k.script, k.script, nullptr, 1, 0), nullptr);
    play(1);
    if (k.logged) EXPECT_NE(log.find(k.logged), std::string::npos) << log;
    else EXPECT_EQ(log.find("snap prob"), std::string::npos) << log;
    if (k.x >= 0) EXPECT_NEAR(c->follower.position[0], k.x, 0.2f);
    else EXPECT_NEAR(c->follower.position[0], before, 0.2f) << "not moved";
  }
  d3d_log_set_observer(nullptr);
}

// Curves in a room the mission has not and chains that loop are refused at load: their rows
// start nothing.
TEST_F(CurveEffects, RefusedCurvesStartNothing) {
  EXPECT_EQ(Mission_CurveNodes(missionRecord(gMissionRoot, MT_DCAM, 3)), nullptr);
  EXPECT_EQ(Mission_CurveNodes(missionRecord(gMissionRoot, MT_DCAM, 4)), nullptr);
  EXPECT_EQ(Mission_CurveNodes(missionRecord(gMissionRoot, MT_DCAM, 5)), nullptr);
  ASSERT_NE(Mission_CurveNodes(missionRecord(gMissionRoot, MT_DCAM, 1)), nullptr);
  EXPECT_EQ(Mission_CurveNodes(missionRecord(gMissionRoot, MT_DCAM, 1))->next,
            Mission_CurveNodes(missionRecord(gMissionRoot, MT_DCAM, 2)));
  for (int32_t c : {3, 4, 5}) {
    SCOPED_TRACE(c);
    run(start_[c][0]);
    EXPECT_TRUE(effects().empty());
  }
}

}  // namespace
