// Live particle systems through the game's frames: the emitter frame from a matrix, a followed
// point or matrix, a host and its bone; parameters and the linked systems; how timed and
// continuous systems finish; the pre-warm.
#include <cmath>

#include "psys_live_fixture.h"
#include "render/model.h"
#include "render/object.h"
#include "support/fatal.h"

using namespace toollib;
using psys_test::PsysLive;

namespace {

// Builds a matrix with the three axes in its first three rows and the translation in m[12] to
// m[14]. The fourth column is not written, so it keeps the 0, 0, 0, 1 of the identity.
xmathMatrix rows(xmathVector x, xmathVector y, xmathVector z, xmathVector t = {0, 0, 0}) {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  const xmathVector r[4] = {x, y, z, t};
  for (int i = 0; i < 4; ++i) m.m[i * 4] = r[i].x, m.m[i * 4 + 1] = r[i].y, m.m[i * 4 + 2] = r[i].z;
  return m;
}

// The unit vector of the velocity. The particle must be moving: a speed of 0 divides by zero and
// gives NaN, which fails the comparisons.
xmathVector direction(const Particle* p) {
  const float l = std::sqrt(p->vx * p->vx + p->vy * p->vy + p->vz * p->vz);
  return {p->vx / l, p->vy / l, p->vz / l};
}

TEST_F(PsysLive, ParticlesLeaveAlongTheEmittersLocalYAxis) {
  registerOne(emitter("jet", 10, 1, 60, true, 30, 0.1f));
  // The two matrices tell the layouts apart. Without the layout flag the expected direction is the
  // third row: (0, -1, 0) for quarter, (0, 1, 0) for level. With the flag it is quarter's second
  // column, (0, 0, -1), and not its second row, (0, 0, 1).
  const xmathMatrix quarter = rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 2, 0});
  const xmathMatrix level = rows({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  struct Case {
    const char* what;
    const xmathMatrix* m;
    uint32_t flags;
    xmathVector along;
  } cases[] = {
      {"a quarter turn about x", &quarter, 0, {0, -1, 0}},
      {"the caller's z axis", &level, 0, {0, 1, 0}},
      {"a matrix already in emitter layout is taken as it is", &quarter, PSYS_EMITTER_LAYOUT, {0, 0, -1}},
      {"no matrix: a point's frame", nullptr, 0, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    const xmathVector p{0, 2, 0};
    const uint32_t h = c.m ? create_particle_system("jet", nullptr, c.m, nullptr, -1, 1, nullptr, -1, c.flags)
                           : at("jet", p);
    // Taken before the frame, so that the height check below measures from the emitter and not
    // from the particle's own first position.
    const float y0 = sys(h)->position().y;
    frames();
    const std::vector<Particle*> ps = particles(sys(h));
    ASSERT_EQ(ps.size(), 1u) << c.what;
    const xmathVector d = direction(ps[0]);
    EXPECT_NEAR(d.x, c.along.x, 1e-5f) << c.what;
    EXPECT_NEAR(d.y, c.along.y, 1e-5f) << c.what;
    EXPECT_NEAR(d.z, c.along.z, 1e-5f) << c.what;
    // Speed is in units a tick and a frame lasts gFrameTime * 59.82 ticks. A particle therefore
    // already moves for the whole frame in which it is born.
    EXPECT_NEAR(ps[0]->draw->y, y0 + d.y * 0.1f * gFrameTime * 59.82f, 1e-4f) << c.what << ": it moved along it";
    kill_particle_system(h, 0);
  }
}

TEST_F(PsysLive, FollowedPointsMatricesAndHostsCarryTheEmitter) {
  registerOne(emitter("trail", 10, 1, 60, true));
  // The following systems are given the addresses of point and pair, so both have to stay in place
  // while frames run.
  xmathVector point{1, 0, 0};
  xmathMatrix pair[2] = {rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0}),
                         rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {6, 0, 0})};
  const xmathVector offset{0, 0, 2};
  const uint32_t byPoint =
      create_particle_system("trail", &point, nullptr, nullptr, -1, 1, nullptr, -1, PSYS_FOLLOW_POINT);
  const uint32_t still = at("trail", point);
  const uint32_t byMatrix =
      create_particle_system("trail", nullptr, &pair[0], nullptr, -1, 1, nullptr, -1, PSYS_FOLLOW_MATRIX);
  const uint32_t byBuffered =
      create_particle_system("trail", nullptr, pair, nullptr, -1, 1, nullptr, -1, PSYS_FOLLOW_BUFFERED_MATRIX);
  // With the matrix as it stands at the update, the offset's z of 2 goes up the caller's y row:
  // (7, 1, 2) becomes (7, 3, 2).
  const uint32_t withOffset = create_particle_system("trail", &offset, &pair[0], nullptr, -1, 1, nullptr, -1,
                                                     PSYS_FOLLOW_MATRIX | PSYS_OFFSET_ON_MATRIX);
  const uint32_t inherits = create_particle_system("trail", nullptr, &pair[0], nullptr, -1, 1, nullptr, -1,
                                                   PSYS_FOLLOW_MATRIX | PSYS_INHERIT_VELOCITY);
  ParticleSystem* inheriting = sys(inherits);
  // The factor is read from the definition during the update, so setting it after creation but
  // before the frame is early enough.
  const_cast<PSYSDEF*>(inheriting->def)->velocityInheritance = 0.5f;
  // Everything is changed in place after creation. Only a system that reads its source again at
  // the update can arrive at the new values, and the two copies of the pair differ so that the
  // buffered case shows which one was read.
  point = {3, 4, 5};
  pair[0] = rows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {7, 1, 2});
  pair[1] = rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {9, 9, 9});
  frames();
  // The index is read after the frame, to match the copy the update used: (7, 1, 2) for 0 or (9,
  // 9, 9) for 1.
  const uint32_t copy = gPrevMatrixBuffer & 1;
  const xmathVector bufferedAt{pair[copy].m[12], pair[copy].m[13], pair[copy].m[14]};
  struct Case {
    const char* what;
    uint32_t handle;
    xmathVector at;
  } cases[] = {
      {"a followed point", byPoint, {3, 4, 5}},
      {"a point not followed", still, {1, 0, 0}},
      {"a followed matrix", byMatrix, {7, 1, 2}},
      {"the copy of a double-buffered pair this frame writes", byBuffered, bufferedAt},
      // The offset is in the emitter's own axes: its z is the caller's y axis, up.
      {"an offset carried by the matrix", withOffset, {7, 1 + 2, 2}},
  };
  for (const Case& c : cases) {
    const xmathVector p = sys(c.handle)->position();
    EXPECT_NEAR(p.x, c.at.x, 1e-5f) << c.what;
    EXPECT_NEAR(p.y, c.at.y, 1e-5f) << c.what;
    EXPECT_NEAR(p.z, c.at.z, 1e-5f) << c.what;
  }
  // The matrix moved from (5, 0, 0) to (7, 1, 2): half of the level part of that is inherited.
  EXPECT_FLOAT_EQ(inheriting->inheritedVelocity.x, 1.0f);
  EXPECT_FLOAT_EQ(inheriting->inheritedVelocity.y, 0.0f);
  EXPECT_FLOAT_EQ(inheriting->inheritedVelocity.z, 1.0f);
  // A followed point the caller never gave.
  const uint32_t lost =
      create_particle_system("trail", nullptr, &pair[0], nullptr, -1, 1, nullptr, -1, PSYS_FOLLOW_POINT);
  ASSERT_NE(lost, 0u);
  // Creation accepts the missing point, and only the update that needs it is fatal. This check
  // comes last because the system would stop any further frame of the test.
  EXPECT_FATAL(frames(), "ParticleSystem::maintain_matrix: No Ref Vec");
}

TEST_F(PsysLive, AHostedSystemRidesTheHostOrItsBoneAndStopsWhenTheHostGoes) {
  registerOne(emitter("torch", 5, 1, 600, true));
  SCENE_OBJECT host{};
  MODEL model{};
  xmathMatrix bones[2][2];
  // Both copies of the placement and the bones get the same values, so the result does not depend
  // on which one a frame reads.
  for (int c = 0; c < 2; ++c) {
    // Turned a quarter about the vertical: the caller's x becomes -z.
    host.placement[c] = rows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {10, 0, 0});
    bones[c][0] = rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    bones[c][1] = rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 1.5f, 0});
    host.boneMatrices[c] = bones[c];
  }
  host.model = &model;
  const xmathVector offset{1, 0, 0};
  const uint32_t onHost = create_particle_system("torch", &offset, nullptr, &host, -1, 1, nullptr, -1, 0);
  // Bone 1 stands at (10, 1.5, 0) unturned, so the offset gives (11, 1.5, 0). The host's own
  // placement is not applied on top of the bone's matrix.
  const uint32_t onBone = create_particle_system("torch", &offset, nullptr, &host, 1, 1, nullptr, -1, 0);
  frames(3);
  const xmathVector a = sys(onHost)->position(), b = sys(onBone)->position();
  EXPECT_NEAR(a.x, 10, 1e-5f);
  EXPECT_NEAR(a.z, -1, 1e-5f) << "the offset turned with the host";
  EXPECT_NEAR(b.x, 11, 1e-5f);
  EXPECT_NEAR(b.y, 1.5f, 1e-5f) << "the offset carried by the bone";
  const int32_t live = sys(onHost)->liveParticles;
  ASSERT_GT(live, 0);
  // The update, not the flag itself, releases the host. The life of 600 ticks keeps the particles
  // from ageing out meanwhile, so the handle stays valid.
  host.flags |= OBJECT_DYING;
  frames();
  ASSERT_TRUE(particle_system_exists(onHost));
  EXPECT_EQ(sys(onHost)->host, nullptr);
  EXPECT_FALSE(get_particle_system_flags(onHost) & PSYS_EMITTING);
  EXPECT_EQ(sys(onHost)->liveParticles, live) << "its particles live on, no new one is born";
}

TEST_F(PsysLive, ParametersReachTheSiblingAndScaleTheDerivedValues) {
  PsysDefDesc main = emitter("fountain", 10, 1, 60, true, 30, 0.2f);
  main.gravity = -0.01f;
  main.sizeX = 2;
  main.sibling = std::make_shared<PsysDefDesc>(emitter("spray", 10, 1, 60, true, 30, 0.4f));
  registerOne(main);
  const uint32_t h = at("fountain", {0, 0, 0});
  ParticleSystem* s = sys(h);
  ASSERT_NE(s->sibling, nullptr);
  // The first value multiplies the speed, the second the emitter's size and the fourth all three
  // derived values checked here: speed 0.2 * 2 * 0.5 = 0.2, size 2 * 3 * 0.5 = 3, gravity -0.01 *
  // 0.5 = -0.005.
  const float params[7] = {2, 3, 1, 0.5f, 1, 1, 0.25f};
  set_particle_system_params(h, params);
  float back[7];
  ASSERT_TRUE(get_particle_system_params(h, back));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(back[i], params[i]) << i;
    EXPECT_EQ(s->sibling->params[i], params[i]) << "the sibling's " << i;
  }
  // The derived values are already right when the call returns; the flag stays up until the next
  // update has seen it.
  EXPECT_TRUE(s->flags & PSYS_PARAMS_CHANGED);
  EXPECT_FLOAT_EQ(s->speed, 0.2f * 2 * 0.5f);
  EXPECT_FLOAT_EQ(s->sibling->speed, 0.4f * 2 * 0.5f);
  EXPECT_FLOAT_EQ(s->emitterSizeX, 2 * 3 * 0.5f);
  EXPECT_FLOAT_EQ(s->gravity, -0.01f * 0.5f);
  frames();
  EXPECT_FALSE(s->flags & PSYS_PARAMS_CHANGED) << "cleared by the update";
  // The new scale replaces the 0.5 and is not multiplied with it: the speed becomes 0.8, where
  // compounding would give 0.4.
  set_particle_system_scale(h, 2);
  EXPECT_FLOAT_EQ(s->speed, 0.2f * 2 * 2);
  // The sibling follows the system's frame.
  const xmathVector delta{1, 2, 3};
  move_particle_system(h, &delta);
  EXPECT_FLOAT_EQ(s->sibling->position().z, 3);
  // The move shifts the current position only, so the previous one still holds the place before
  // it.
  EXPECT_FLOAT_EQ(s->prevPosition.x, 0);
  // The sibling is a system with a handle of its own, which makes two in use for one creation.
  EXPECT_EQ(gParticleManager.handles->used, 2u);
  kill_particle_system(h, 0);
  EXPECT_EQ(gParticleManager.handles->used, 0u) << "the sibling goes with it";
}

TEST_F(PsysLive, HowTimedAndContinuousSystemsFinish) {
  // The interval of 1000 ticks is far longer than the 60 frames, so the only particle is the one
  // of the first update, and it dies after 5 ticks.
  registerOne(emitter("steady", 1000, 1, 5, true));
  const uint32_t steady = at("steady", {0, 0, 0});
  frames(60);
  EXPECT_EQ(sys(steady)->liveParticles, 0);
  EXPECT_TRUE(particle_system_exists(steady)) << "a continuous system whose particles died goes on";
  kill_particle_system(steady, 0);
  // 30 ticks of emission in frames of 10 ticks, a particle every 10 ticks living 25.
  gFieldsPerSecond = 40.0f;
  registerOne(emitter("timed", 10, 1, 25, false, 30));
  const uint32_t h = at("timed", {0, 0, 0});
  // Births come at updates 1, 2 and 3, which spend the 30 ticks. The first particle's time goes
  // 25, 15, 5 and then below 1 by the end of update 3, so it dies at update 4; the other two
  // follow at 5 and 6.
  const int32_t live[] = {1, 2, 3, 2, 1, 0};
  for (int u = 0; u < 6; ++u) {
    frames(1, 0.25f);
    ASSERT_TRUE(particle_system_exists(h)) << "update " << u + 1;
    EXPECT_EQ(sys(h)->liveParticles, live[u]) << "update " << u + 1;
    EXPECT_EQ((get_particle_system_flags(h) & PSYS_FINISHED) != 0, u == 5) << "update " << u + 1;
  }
  frames(1, 0.25f);
  EXPECT_FALSE(particle_system_exists(h)) << "deleted at the update after it finished";
}

TEST_F(PsysLive, APreWarmRunsOneReducedStepMoreThanALifeOfSteps) {
  // The steps are the life over the step, rounded up, plus one: 50 / 20 gives 3 + 1 = 4, and 61 /
  // 20 gives 4 + 1 = 5.
  struct Case {
    int32_t life;
    float step;
    float timerLeft;  // of a 200-tick interval after the reduced steps
  } cases[] = {{60, 20, 200 - 4 * 20}, {50, 20, 200 - 4 * 20}, {61, 20, 200 - 5 * 20}, {100, 25, 200 - 5 * 25},
               {10, 20, 200 - 2 * 20}};
  int k = 0;
  for (const Case& c : cases) {
    // The 200-tick interval outlasts the longest pre-warm here, 5 * 25 = 125 ticks, so the timer
    // is not wound again and what is left of it counts the steps.
    PsysDefDesc d = emitter("warm" + std::to_string(k++), 200, 1, c.life, true, 1);
    d.flags |= PSYS_FLAG_PREWARM;
    d.prewarmStep = c.step;
    registerOne(d);
    // No frame is run after this: the whole pre-warm happens inside the creation, which also
    // clears the pending flag.
    const uint32_t h = at(d.name.c_str(), {0, 0, 0});
    ParticleSystem* s = sys(h);
    EXPECT_FLOAT_EQ(s->emitTimer, c.timerLeft) << c.life << " / " << c.step;
    EXPECT_FALSE(s->flags & PSYS_PREWARM_PENDING);
  }
}

}  // namespace
