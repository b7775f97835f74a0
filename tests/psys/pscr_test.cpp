// Particle scripts on live systems through the game's frames at 1/60 s: the alpha fade that ends
// the system, the speed and size ramps that end the emission, a second start, the ramp's end
// value reached from a changed start, a script of no duration, and the checks.
#include <cmath>

#include "core/gamestate.h"
#include "psys_live_fixture.h"
#include "support/fatal.h"

using psys_test::PsysLive;

namespace {

TEST_F(PsysLive, ScriptTwoFadesTheAlphaThenEndsTheSystem) {
  registerOne(emitter("glow", 5, 2, 6000, true));
  const uint32_t h = at("glow", {0, 0, 0});
  frames(10);
  run_particle_system_script(h, 2, 2.0f);
  int n = 0;
  float half = -1;
  while (sys(h)->params[PSYS_PARAM_ALPHA] > 0 && n < 400) {
    frames();
    if (++n == 60) half = sys(h)->params[PSYS_PARAM_ALPHA];
  }
  EXPECT_NEAR(half, 0.5f, 0.01f) << "half way after one second";
  EXPECT_GE(n, 119);
  EXPECT_LE(n, 122) << "at 0 after two seconds (the ramp starts at the script's first step)";
  ASSERT_TRUE(particle_system_exists(h));
  EXPECT_GT(sys(h)->liveParticles, 0);
  frames();
  EXPECT_FALSE(particle_system_exists(h)) << "gone, particles and all, at the next update";
  EXPECT_EQ(gParticleManager.particlesUsed, 0);
}

TEST_F(PsysLive, ScriptZeroEndsTheEmissionOnceBothRampsAreDone) {
  registerOne(emitter("plume", 5, 1, 120, true, 1, 0.1f));
  const uint32_t h = at("plume", {0, 0, 0});
  run_particle_system_script(h, 0, 1.0f);
  frames(30);
  ParticleSystem* s = sys(h);
  EXPECT_NEAR(s->params[PSYS_PARAM_SIZE], 0.7f, 0.02f);
  EXPECT_NEAR(s->params[PSYS_PARAM_SPEED], 0.55f, 0.02f);
  EXPECT_NEAR(s->speed, 0.1f * s->params[PSYS_PARAM_SPEED], 1e-6f) << "the derived speed follows";
  EXPECT_TRUE(s->flags & PSYS_STATE_CONTINUOUS);
  frames(32);
  EXPECT_FLOAT_EQ(s->params[PSYS_PARAM_SIZE], 0.4f);
  EXPECT_FLOAT_EQ(s->params[PSYS_PARAM_SPEED], 0.1f);
  EXPECT_FALSE(s->flags & PSYS_STATE_CONTINUOUS) << "the emission is over";
  const int32_t live = s->liveParticles;
  ASSERT_GT(live, 0);
  frames(5);
  EXPECT_EQ(s->liveParticles, live) << "no particle is born, none has yet lived out its 120 ticks";
  int n = 0;
  while (particle_system_exists(h) && n++ < 300) frames();
  EXPECT_FALSE(particle_system_exists(h));
}

TEST_F(PsysLive, ASecondScriptWaitsForTheFirstToEnd) {
  registerOne(emitter("haze", 5, 1, 60, true));
  const uint32_t h = at("haze", {0, 0, 0});
  run_particle_system_script(h, 1, 0.5f);
  run_particle_system_script(h, 2, 0.5f);
  frames(60);
  ASSERT_TRUE(particle_system_exists(h)) << "script 2 would have ended it";
  EXPECT_FLOAT_EQ(sys(h)->params[PSYS_PARAM_ALPHA], 1.0f);
  EXPECT_FLOAT_EQ(sys(h)->params[PSYS_PARAM_SPEED], 0.1f);
  // Once the first has ended, a new one runs.
  run_particle_system_script(h, 2, 0.5f);
  frames(40);
  EXPECT_FALSE(particle_system_exists(h));
  run_particle_system_script(h, 2, 0.5f);  // a stale handle does nothing
}

TEST_F(PsysLive, ARampFromADoubledSpeedTakesNineteenEighteenthsOfTheDuration) {
  registerOne(emitter("gust", 5, 1, 60, true));
  const uint32_t h = at("gust", {0, 0, 0});
  const float params[7] = {2, 1, 1, 1, 1, 1, 1};
  set_particle_system_params(h, params);
  run_particle_system_script(h, 1, 1.8f);
  // The ramp runs from the script's second step at -1.8 a duration (-1 a second): 0.1 is reached
  // after 1.9 s, 19/18 of the duration, some 115 frames in.
  frames(108);
  ParticleSystem* s = sys(h);
  EXPECT_NEAR(s->params[PSYS_PARAM_SPEED], 2.0f - 107 / 60.0f, 1e-3f);
  EXPECT_TRUE(s->flags & PSYS_STATE_CONTINUOUS) << "the stop op, due at 1.8 s, waits for the ramp";
  frames(4);
  EXPECT_GT(s->params[PSYS_PARAM_SPEED], 0.1f);
  EXPECT_TRUE(s->flags & PSYS_STATE_CONTINUOUS);
  frames(5);
  EXPECT_FLOAT_EQ(s->params[PSYS_PARAM_SPEED], 0.1f);
  EXPECT_FALSE(s->flags & PSYS_STATE_CONTINUOUS);
}

TEST_F(PsysLive, AScriptOfNoDurationEndsAtOnce) {
  registerOne(emitter("flash", 5, 1, 60, true));
  const uint32_t h = at("flash", {0, 0, 0});
  run_particle_system_script(h, 2, 0.0f);
  frames();
  ASSERT_TRUE(particle_system_exists(h));
  EXPECT_EQ(sys(h)->params[PSYS_PARAM_ALPHA], 0.0f);
  EXPECT_TRUE(std::isfinite(sys(h)->speed));
  EXPECT_TRUE(get_particle_system_flags(h) & PSYS_FINISHED);
  frames();
  EXPECT_FALSE(particle_system_exists(h));
}

TEST_F(PsysLive, ScriptChecksNameTheirCause) {
  registerOne(emitter("mote", 5, 1, 60, true));
  const uint32_t h = at("mote", {0, 0, 0});
  EXPECT_FATAL(run_particle_system_script(h, 3, 1.0f), "pscr_run pscr_id 3 out of range\n");
  EXPECT_EQ(sys(h)->script.op, nullptr);
  // An op naming no user parameter, and a fifth ramp.
  const ParticleScriptOp odd{0.0f, PSCR_OP_RAMP, 9, 1.0f, 0.5f, 1.0f};
  ParticleScriptRunner& r = sys(h)->script;
  r.rate = 1.0f;  // a script of a second
  r.op = &odd;
  EXPECT_FATAL(pscr_add_op(&r, sys(h)), "Unknown PSCR_PARAM");
  const ParticleScriptOp ramp{0.0f, PSCR_OP_RAMP, PSCR_PARAM_SIZE, 1.0f, 0.5f, 1.0f};
  r.op = &ramp;
  for (int i = 0; i < PSCR_MAX_OPS; ++i) pscr_add_op(&r, sys(h));
  EXPECT_EQ(r.numOps, uint32_t(PSCR_MAX_OPS));
  EXPECT_FATAL(pscr_add_op(&r, sys(h)), "pscr->num_ops >= PSCR_MAX_OPS");
  r = ParticleScriptRunner{};
}

}  // namespace
