// Emission and the particle step through the game's frames: the burst limits of the per-frame
// emission and of requested bursts, the emitter shapes, children and action phases at birth, and
// the step's ageing, actions, collision, death systems and the weather cube.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "psys_live_fixture.h"
#include "render/camera.h"
#include "render/object.h"
#include "support/fatal.h"

using namespace toollib;
using psys_test::PsysLive;
using psys_test::plainDef;

namespace {

constexpr float kFps = 59.82f;
// Seconds of a frame that holds the ticks at time scale 1.
float secondsFor(float ticks) { return ticks / kFps; }

// A definition whose bursts are requested: count particles each, living life ticks.
PsysDefDesc burstDef(const std::string& name, uint16_t count, int32_t life = 600, int32_t limit = 100) {
  PsysDefDesc d = plainDef(name);
  d.flags = PSYS_FLAG_CONTINUOUS;
  d.emissionTime = 30;
  d.minInterval = d.maxInterval = 1;
  d.minBurst = d.maxBurst = count;
  d.life = life;
  d.maxParticles = limit;
  return d;
}

class PsysStep : public PsysLive {
 protected:
  // The shared generator from its start-up seed.
  void SetUp() override {
    PsysLive::SetUp();
    ranrot_seed(0);
  }
  void TearDown() override {
    gCurrentCamera = nullptr;
    for (SCENE* s = gSceneList; s;) s = worldDestroyScene(s);
    worldReapDestroyed();
    worldReapDestroyed();
    gSceneList = nullptr;
    PsysLive::TearDown();
  }
  // A system that emits only when asked, at the origin.
  static uint32_t manual(const char* name, xmathVector p = {0, 0, 0}) { return at(name, p, PSYS_MANUAL_BURSTS); }
  static void burst(uint32_t h, xmathVector p = {0, 0, 0}) { emit_particle_system_burst(h, &p, nullptr); }
  // A scene with a still camera at the origin, the current camera.
  CAMERA* stillCamera() {
    SCENE* scene = worldCreateScene(nullptr);
    CAMERA* c = cameraCreate(objectCreate(scene, nullptr, nullptr));
    c->scene = scene;
    for (xmathMatrix& m : c->placement) xmathIdentityMatrix(&m);
    gCurrentCamera = c;
    return c;
  }
};

// With limit 100 and 95 live particles: the per-frame emission takes a burst that reaches the
// limit, a requested burst must stay below it, and neither passes it.
TEST_F(PsysStep, BurstsAreMadeWholeOnlyWithinTheParticleLimit) {
  PSYSDEF* def = registerOne(burstDef("spray", 5));
  struct Case {
    uint16_t count;
    bool requested;
    int32_t live;
  } cases[] = {{5, false, 100}, {5, true, 95}, {6, false, 95}, {6, true, 95}};
  for (const Case& c : cases) {
    def->minBurst = def->maxBurst = 5;
    const uint32_t h = manual("spray");
    for (int i = 0; i < 19; ++i) burst(h);
    ASSERT_EQ(sys(h)->liveParticles, 95);
    def->minBurst = def->maxBurst = c.count;
    if (c.requested) {
      burst(h);
    } else {
      sys(h)->flags |= PSYS_EMITTING;
      sys(h)->emitTimer = 0;
      frames();
    }
    EXPECT_EQ(sys(h)->liveParticles, c.live) << "a burst of " << c.count << (c.requested ? " requested" : " a frame");
    kill_particle_system(h, 0);
  }
}

// A timed system emits only while a whole tick of its emission time is left to spend.
TEST_F(PsysStep, ATimedSystemWithUnderATickLeftEmitsNoMore) {
  PsysDefDesc d = PsysLive::emitter("drip", 1, 1, 600, false, 30);
  registerOne(d);
  for (float left : {0.5f, 1.5f}) {
    const uint32_t h = at("drip", {0, 0, 0});
    sys(h)->emissionTime = left;
    sys(h)->emitTimer = 0;
    frames();
    EXPECT_EQ(sys(h)->liveParticles, left >= 1 ? 1 : 0) << left << " ticks left";
    kill_particle_system(h, 0);
  }
}

// An interval of 0 (or the interval parameter at 0) still moves the clock on: one burst a tick.
TEST_F(PsysStep, AnIntervalOfZeroGivesOneBurstATick) {
  registerOne(emitter("flood", 0, 1, 600, true, 30));
  const uint32_t h = at("flood", {0, 0, 0});
  frames();
  EXPECT_EQ(sys(h)->liveParticles, 1);
  float params[PSYS_PARAMS];
  ASSERT_TRUE(get_particle_system_params(h, params));
  params[PSYS_PARAM_INTERVAL] = 0;
  set_particle_system_params(h, params);
  frames(10);
  EXPECT_NEAR(sys(h)->liveParticles, 1 + 10 * (1.0f / 60.0f) * kFps, 1.0f);
}

// Four evenly spaced particles of a ring lie at quarter turns from one start angle a burst.
TEST_F(PsysStep, AnEvenRingOfFourLiesAtQuarterTurns) {
  PsysDefDesc d = burstDef("halo", 4);
  d.shape = 3;
  d.sizeX = 2;
  d.radius = psysConstant(1);
  d.flags |= 0x200000;
  registerOne(d);
  const uint32_t h = manual("halo");
  std::vector<float> starts;
  for (int b = 0; b < 3; ++b) {
    burst(h);
    std::vector<Particle*> ps = particles(sys(h));
    ASSERT_EQ(ps.size(), size_t(4 * (b + 1)));
    // This burst's four: the last four born are the block's last four slots taken.
    std::vector<float> mine;
    for (size_t i = ps.size() - 4; i < ps.size(); ++i) {
      EXPECT_NEAR(std::hypot(ps[i]->draw->x, ps[i]->draw->z), 2.0f, 1e-5f);
      mine.push_back(std::atan2(ps[i]->draw->z, ps[i]->draw->x));
    }
    for (size_t i = 1; i < 4; ++i) {
      float step = mine[i] - mine[i - 1];
      while (step < 0) step += 6.2831853f;
      EXPECT_NEAR(step, 1.5707963f, 1e-4f) << "burst " << b << " particle " << i;
    }
    starts.push_back(mine[0]);
  }
  EXPECT_NE(starts[0], starts[1]) << "each burst draws its own start";
}

// Sphere shapes: the upper hemisphere never sends a particle down its local axis, the whole
// sphere does; an even sphere of one particle sends it straight up.
TEST_F(PsysStep, SphereShapesAndTheirDirections) {
  for (uint32_t shape : {4u, 7u}) {
    PsysDefDesc d = burstDef(shape == 4 ? "ball" : "dome", 100, 600, 200);
    d.shape = shape;
    d.sizeX = 1;
    d.speed = 0.2f;
    d.radius = psysConstant(1);
    registerOne(d);
    const uint32_t h = manual(d.name.c_str());
    burst(h);
    int down = 0;
    for (Particle* p : particles(sys(h))) {
      down += p->vy < 0;
      EXPECT_NEAR(std::sqrt(p->vx * p->vx + p->vy * p->vy + p->vz * p->vz), 0.2f, 1e-5f);
    }
    EXPECT_EQ(down > 0, shape == 4) << "shape " << shape;
    kill_particle_system(h, 0);
  }
  PsysDefDesc one = burstDef("lone", 1);
  one.shape = 4;
  one.sizeX = 1;
  one.speed = 0.2f;
  one.radius = psysConstant(1);
  one.flags |= 0x200000;
  registerOne(one);
  const uint32_t h = manual("lone");
  burst(h);
  const std::vector<Particle*> ps = particles(sys(h));
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_FLOAT_EQ(ps[0]->draw->y, 1.0f);
  EXPECT_FLOAT_EQ(ps[0]->vy, 0.2f);
  EXPECT_FALSE(std::isnan(ps[0]->draw->x));
}

// A filled disc whose radius is not finite places its particles at the centre.
TEST_F(PsysStep, AFilledDiscOfEndlessRadiusUsesTheCentre) {
  PsysDefDesc d = burstDef("blot", 3);
  d.shape = 3;
  d.radiusMode = 2;
  d.sizeX = 1;
  d.radius = psysConstant(1);
  PSYSDEF* def = registerOne(d);
  def->sizeX = INFINITY;
  const uint32_t h = manual("blot");
  burst(h);
  for (Particle* p : particles(sys(h))) {
    EXPECT_EQ(p->draw->x, 0.0f);
    EXPECT_EQ(p->draw->z, 0.0f);
  }
}

// Children start with a probability of 1 for every particle, with 0 for almost none.
TEST_F(PsysStep, ChildrenStartByTheirProbability) {
  for (float probability : {0.0f, 1.0f}) {
    PsysDefDesc d = burstDef(probability > 0 ? "seeded" : "barren", 20);
    d.child = std::make_shared<PsysDefDesc>(emitter("sprout", 10, 1, 30, true));
    d.child->probability = probability;
    registerOne(d);
    const uint32_t h = manual(d.name.c_str());
    burst(h);
    int children = 0;
    for (Particle* p : particles(sys(h))) {
      if (!p->child) continue;
      ++children;
      EXPECT_EQ(p->child->carrier, p);
      EXPECT_TRUE(particle_system_exists(p->child->handle));
    }
    EXPECT_EQ(children, probability > 0 ? 20 : 0) << probability;
    kill_particle_system(h, 0);
  }
}

// The phases of an action interval of 4 are 0-3, equally often.
TEST_F(PsysStep, PhasesOfAnActionIntervalAreEquallyLikely) {
  PsysDefDesc d = burstDef("phased", 100, 600, 4096);
  d.actionInterval = 4;
  registerOne(d);
  const uint32_t h = manual("phased");
  for (int i = 0; i < 40; ++i) burst(h);
  int bins[4] = {};
  const std::vector<Particle*> ps = particles(sys(h));
  ASSERT_EQ(ps.size(), 4000u);
  for (Particle* p : ps) {
    ASSERT_LT(p->phase, 4);
    ++bins[p->phase];
  }
  double chi = 0;
  for (int b : bins) chi += (b - 1000.0) * (b - 1000.0) / 1000.0;
  EXPECT_LT(chi, 11.34) << bins[0] << " " << bins[1] << " " << bins[2] << " " << bins[3];  // 3 degrees, 1%
}

// Time left 1 still moves; under 1 the particle dies before moving; without ageing none dies.
TEST_F(PsysStep, AgeingAndDeathByTimeLeft) {
  PsysDefDesc d = burstDef("rise", 1, 600);
  d.speed = 0.1f;
  registerOne(d);
  PsysDefDesc ageless = burstDef("ageless", 1, 3);
  ageless.flags |= 0x800;
  registerOne(ageless);
  struct Case {
    const char* name;
    float timeLeft;
    int frames;
    bool alive;
  } cases[] = {{"rise", 1.0f, 1, true}, {"rise", 0.99f, 1, false}, {"ageless", 3, 20, true}};
  for (const Case& c : cases) {
    const uint32_t h = manual(c.name);
    burst(h);
    Particle* p = particles(sys(h)).at(0);
    p->timeLeft = c.timeLeft;
    const float y0 = p->draw->y;
    frames(c.frames);
    EXPECT_EQ(sys(h)->liveParticles, c.alive ? 1 : 0) << c.name << " " << c.timeLeft;
    if (c.alive && std::strcmp(c.name, "rise") == 0) {
      EXPECT_GT(p->draw->y, y0) << "it moved";
    }
    if (c.alive && std::strcmp(c.name, "ageless") == 0) {
      EXPECT_GT(p->timeLeft, c.timeLeft) << "its time grows";
    }
    kill_particle_system(h, 0);
  }
}

// Velocity scaling applies once for each whole tick of the frame.
TEST_F(PsysStep, ScaleVelocityAppliesPerWholeTick) {
  PsysDefDesc d = burstDef("doubling", 1);
  d.speed = 1;
  d.minBurst = d.maxBurst = 1;
  PsysActionDesc a;
  a.type = 3;
  a.f32(0x04, 2).f32(0x08, 2).f32(0x0c, 2);
  d.actions = {a};
  d.actionInterval = 1;
  registerOne(d);
  struct Case {
    float ticks;
    float vy;
  } cases[] = {{1.95f, 4}, {1.85f, 2}, {0.5f, 1}};
  for (const Case& c : cases) {
    const uint32_t h = manual("doubling");
    burst(h);
    frames(1, secondsFor(c.ticks));
    EXPECT_FLOAT_EQ(particles(sys(h)).at(0)->vy, c.vy) << c.ticks << " ticks";
    kill_particle_system(h, 0);
  }
}

// Attractors pull toward their point: an unbounded one in world space, a bounded one offset by
// the emitter; a bounded one at its own point without softening leaves the velocity alone.
TEST_F(PsysStep, AttractorsPullTowardTheirPoints) {
  struct Case {
    const char* name;
    xmathVector point;
    float radius, softening;
    xmathVector toward;  // the direction of the pull, or zero for none
  } cases[] = {{"pull-world", {10, 0, 0}, 1e8f, 1, {10, 0, -5}},
               {"pull-local", {10, 0, 0}, 100, 1, {1, 0, 0}},
               {"pull-out-of-reach", {10, 0, 0}, 5, 1, {0, 0, 0}},
               {"pull-at-point", {0, 0, 0}, 100, 0, {0, 0, 0}}};
  for (const Case& c : cases) {
    PsysDefDesc d = burstDef(c.name, 1);
    PsysActionDesc a;
    a.type = 11;
    a.f32(0x04, c.point.x).f32(0x08, c.point.y).f32(0x0c, c.point.z).f32(0x10, 1).f32(0x14, c.softening);
    a.f32(0x18, c.radius);
    d.actions = {a};
    d.actionInterval = 1;
    registerOne(d);
    const uint32_t h = manual(c.name, {0, 0, 5});
    burst(h, {0, 0, 5});
    frames();
    const Particle* p = particles(sys(h)).at(0);
    const float l = std::sqrt(p->vx * p->vx + p->vy * p->vy + p->vz * p->vz);
    const float tl = std::sqrt(c.toward.x * c.toward.x + c.toward.z * c.toward.z);
    ASSERT_FALSE(std::isnan(l)) << c.name;
    if (tl == 0) {
      EXPECT_EQ(l, 0.0f) << c.name;
    } else {
      ASSERT_GT(l, 0) << c.name;
      EXPECT_NEAR(p->vx / l, c.toward.x / tl, 1e-4f) << c.name;
      EXPECT_NEAR(p->vz / l, c.toward.z / tl, 1e-4f) << c.name;
    }
    kill_particle_system(h, 0);
  }
}

// The collision plane: a move that would cross it leaves the particle where it was, and it dies
// at the next step. The caller's callback replaces the plane and may kill.
int32_t sCalls = 0;
void groundPlane(ParticleDrawRecord*, float*, float, uint8_t* user) {
  const float plane[4] = {0, 1, 0, 0};
  std::memcpy(user, plane, sizeof plane);
}
int32_t killBelowHalf(ParticleDrawRecord*, xmathVector* to, float* velocity, float, float, uint8_t*) {
  ++sCalls;
  velocity[0] = 1;
  return to->y < 0.5f;
}

TEST_F(PsysStep, CrossingThePlaneStopsAndKills) {
  PsysDefDesc d = burstDef("hail", 1);
  d.flags |= 0x400;
  d.speed = -0.1f;
  registerOne(d);
  const uint32_t h = manual("hail");
  set_particle_system_emit_callback(h, groundPlane);
  burst(h, {0, 0.15f, 0});
  Particle* p = particles(sys(h)).at(0);
  frames();
  EXPECT_LT(p->draw->y, 0.15f) << "the first step stays above the plane";
  const float y = p->draw->y;
  frames();
  EXPECT_EQ(p->draw->y, y) << "the crossing move is refused";
  EXPECT_LT(p->timeLeft, 1.0f);
  EXPECT_EQ(sys(h)->liveParticles, 1);
  frames();
  EXPECT_EQ(sys(h)->liveParticles, 0);

  const uint32_t c = manual("hail");
  set_particle_system_collide_callback(c, killBelowHalf);
  burst(c, {0, 0.55f, 0});
  sCalls = 0;
  frames();
  EXPECT_EQ(sCalls, 1);
  EXPECT_EQ(particles(sys(c)).at(0)->vx, 1.0f) << "the callback's velocity";
  frames(2);
  EXPECT_EQ(sys(c)->liveParticles, 0) << "killed by the callback";

  // Born still, a particle has no direction for its plane: it gets none, and falls freely.
  PsysDefDesc still = burstDef("settling", 1);
  still.flags |= 0x400 | 0x200;
  still.gravity = -0.01f;
  registerOne(still);
  const uint32_t f = manual("settling");
  burst(f, {0, 1, 0});
  frames(30);
  ASSERT_EQ(sys(f)->liveParticles, 1);
  const Particle* q = particles(sys(f)).at(0);
  EXPECT_LT(q->draw->y, 0.0f);
  EXPECT_FALSE(std::isnan(q->draw->y));
}

// Shared death: the death system is made once and every later death bursts it where it died.
TEST_F(PsysStep, ASharedDeathSystemIsMadeOnce) {
  PsysDefDesc d = burstDef("embers", 5, 2);
  d.flags |= 0x20000;
  d.death = std::make_shared<PsysDefDesc>(burstDef("ash", 1, 600));
  d.death->probability = 1;
  registerOne(d);
  const uint32_t h = manual("embers");
  const int32_t before = gParticleManager.systems;
  burst(h, {1, 0, 0});
  frames(3);
  ParticleSystem* death = sys(h)->death;
  ASSERT_NE(death, nullptr);
  EXPECT_EQ(gParticleManager.systems, before + 1);
  EXPECT_EQ(death->liveParticles, 5) << "a burst for each death";
  burst(h, {2, 0, 0});
  frames(3);
  EXPECT_EQ(sys(h)->death, death);
  EXPECT_EQ(gParticleManager.systems, before + 1);
  EXPECT_EQ(death->liveParticles, 10);
  EXPECT_FLOAT_EQ(death->position().x, 2.0f) << "moved to the last death";
}

// A weather particle leaving the cube comes back on the other side with the same offset.
TEST_F(PsysStep, WeatherParticlesWrapAroundTheCube) {
  PsysDefDesc d = burstDef("sleet", 1);
  PsysActionDesc a;
  a.type = 19;
  a.f32(0x04, 5);
  d.actions = {a};
  d.actionInterval = 1;
  d.velocityMode = 0;
  registerOne(d);
  const uint32_t h = manual("sleet");
  EXPECT_FATAL(
      {
        burst(h, {4.95f, 0, 0});
        frames();
      },
      "No camera given in PAWeather::Execute");
  kill_particle_system(h, 0);
  stillCamera();
  const uint32_t w = manual("sleet");
  burst(w, {4.95f, 0, 0});
  Particle* p = particles(sys(w)).at(0);
  p->vx = 0.2f;
  frames();
  const float out = p->draw->x;
  EXPECT_GT(out, 5.0f) << "outside after moving";
  frames();
  EXPECT_NEAR(p->draw->x, out - 10.0f + 0.2f * (1.0f / 60.0f) * kFps, 1e-4f) << "wrapped, then moved";
}

// Damping, swirl and turbulence on one particle at rest at (1, 0, 0) over one frame's ticks.
TEST_F(PsysStep, DampingSwirlAndTurbulence) {
  const float t = (1.0f / 60.0f) * kFps;
  struct Case {
    const char* name;
    PsysActionDesc action;
    float speed;
    bool moves, pushes;  // the position by the action itself, the velocity
  } cases[] = {
      {"damp", PsysActionDesc{4, {}}.f32(0x04, 0).f32(0x08, 0).f32(0x0c, 0).f32(0x10, 0.5f), 1, false, true},
      {"swirl", PsysActionDesc{18, {}}.f32(0x04, 1.5707963f), 0, true, false},
      {"turbulence-push", PsysActionDesc{17, {}}.f32(0x04, 0.37f).f32(0x08, 0.21f).f32(0x14, 1).f32(0x18, 1), 0, false,
       true},
      {"turbulence-move",
       PsysActionDesc{17, {}}.f32(0x04, 0.37f).f32(0x08, 0.21f).f32(0x14, 1).f32(0x18, 1).f32(0x20, 1), 0, true,
       false},
  };
  for (const Case& c : cases) {
    PsysDefDesc d = burstDef(c.name, 1);
    d.actions = {c.action};
    d.actionInterval = 1;
    d.speed = c.speed;
    registerOne(d);
    const uint32_t h = manual(c.name, {1, 0, 0});
    burst(h, {1, 0, 0});
    frames();
    const Particle* p = particles(sys(h)).at(0);
    const ParticleDrawRecord* r = p->draw;
    if (std::strcmp(c.name, "damp") == 0) {
      EXPECT_NEAR(p->vy, 1 - 0.5f * t, 1e-5f);
    } else if (std::strcmp(c.name, "swirl") == 0) {
      EXPECT_NEAR(r->x, 0.0f, 1e-5f);
      EXPECT_NEAR(r->z, 1.0f, 1e-5f) << "a quarter turn about the vertical";
    } else {
      const bool moved = r->x != 1.0f || r->y != 0.0f;
      const bool pushed = p->vx != 0 || p->vy != 0;
      EXPECT_EQ(moved, c.moves || c.pushes) << c.name;
      EXPECT_EQ(pushed, c.pushes) << c.name;
      EXPECT_EQ(p->vz, 0.0f) << c.name << ": no frequency on z, no push";
    }
    kill_particle_system(h, 0);
  }
}

// The wind of the weather: the least wind along the direction channel's angle 0, the alpha by
// the wind over its normaliser, the size the curve's maximum inside the cube and 0 outside.
TEST_F(PsysStep, WindCarriesWeatherAndSetsItsAlphaAndSize) {
  stillCamera();
  PsysDefDesc d = burstDef("gust", 1);
  PsysChannelDesc dir;
  dir.scale = 1;
  PsysActionDesc a;
  a.type = 13;
  a.f32(0x04, 5).f32(0x08, 0.1f).channel(0x0c, dir).f32(0x3c, 0.2f);
  d.actions = {a};
  d.actionInterval = 1;
  d.size = psysConstant(0.3f);
  registerOne(d);
  const uint32_t h = manual("gust");
  burst(h, {1, 0, 0});
  Particle* p = particles(sys(h)).at(0);
  frames();
  const float t = (1.0f / 60.0f) * kFps;
  EXPECT_NEAR(p->draw->x, 1 + 0.1f * t, 1e-5f);
  EXPECT_EQ(p->draw->alpha, 100);
  EXPECT_FLOAT_EQ(p->draw->size, 0.3f);
  p->draw->x = 4.9f, p->draw->y = 4.9f;  // inside the cube's box, outside its sphere
  frames();
  EXPECT_EQ(p->draw->size, 0.0f);
}

// With recycling on, a slot that held a particle before is reused lightly when the definition
// allows it: the shape's local point is kept as it is, not carried to the emitter.
TEST_F(PsysStep, LightReuseKeepsTheShapesPointWhereFullBirthCarriesIt) {
  particlemgr_set_recycling(true);
  for (bool light : {true, false}) {
    PsysDefDesc d = burstDef(light ? "reused" : "reborn", 1, 2);
    if (light) d.flags |= 0x4000;
    registerOne(d);
    const uint32_t h = manual(d.name.c_str(), {5, 0, 0});
    burst(h, {5, 0, 0});
    EXPECT_FLOAT_EQ(particles(sys(h)).at(0)->draw->x, 5.0f) << "the first birth";
    frames(6);
    ASSERT_EQ(sys(h)->liveParticles, 0);
    ASSERT_EQ(sys(h)->blocks, nullptr);
    burst(h, {5, 0, 0});
    const Particle* p = particles(sys(h)).at(0);
    EXPECT_TRUE(p->flags & PARTICLE_HELD_BEFORE) << d.name;
    EXPECT_FLOAT_EQ(p->draw->x, light ? 0.0f : 5.0f) << d.name;
    EXPECT_FLOAT_EQ(p->timeLeft, 2.0f) << d.name << ": its life drawn again";
    kill_particle_system(h, 0);
  }
  particlemgr_set_recycling(false);
}

TEST_F(PsysStep, MessagesOfBadShapesBurstsAndIntervals) {
  PsysDefDesc five = burstDef("shape-five", 1);
  five.shape = 5;
  registerOne(five);
  const uint32_t h = manual("shape-five");
  EXPECT_FATAL(burst(h), "NYI");
  EXPECT_EQ(sys(h)->liveParticles, 0);
  EXPECT_FATAL(emit_particle_system_burst(h, nullptr, nullptr), "No pos in manual_emit");
  PSYSDEF* def = registerOne(burstDef("wide", 1));
  def->actionInterval = 16;
  const uint32_t w = manual("wide");
  EXPECT_FATAL(burst(w), "Action Execution Interval Out of Range");
  // A pool with no blocks left refuses the next particle with its warning.
  registerOne(burstDef("crowd", 100, 600, 4096));
  registerOne(burstDef("swarm", 100, 600, 4096));
  const uint32_t crowd = manual("crowd"), s = manual("swarm");
  for (int i = 0; i < 40; ++i) burst(crowd);
  burst(s);
  EXPECT_LT(sys(s)->liveParticles, 100) << "the pool ran out part way";
  EXPECT_STREQ(gDebugText, "WARNING: NO FREE PARTICLES FOR swarm\n");
}

}  // namespace
