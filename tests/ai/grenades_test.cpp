// Grenades, debris, guided missiles and electric beams in the game's own frame at 1/60 s, in the
// corridor of a mission of our writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ai/weapons.h"
#include "level/gun_room.h"
#include "support/particle_defs.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {
using gun_test::GunRoom;

class Grenades : public GunRoom {
 protected:
  void SetUp() override {
    GunRoom::SetUp();
    start(corridor());
    place(hero, 18, 0, 1);
    run(1);
  }
  static PROJECTILE_SLOT* newest(uint32_t kind) {
    PROJECTILE_SLOT* last = nullptr;
    for (PROJECTILE_SLOT* s = gProjectilePool.kinds[kind]; s; s = s->kindNext)
      if (s->flags & PROJECTILE_LIVE) last = s;
    return last;
  }
  static bool live(PROJECTILE_SLOT* s) { return s && (s->flags & PROJECTILE_LIVE); }
  // A level object standing at a point of room 0 (the frame model).
  LEVEL_OBJECT* object(float x, float z) {
    xmathMatrix at;
    xmathIdentityMatrix(&at);
    at.m[12] = x, at.m[14] = z;
    LEVEL_OBJECT* o = levelObjectCreate(&scene, &kinds[2]->model, &at, 0, x < 10 ? 0 : 1, 0);
    EXPECT_NE(o, nullptr);
    return o;
  }
};

// At 8 on level ground a grenade aims at 6.4 (it rolls in) and leaves at 45 degrees with the
// speed that reaches that point.
TEST_F(Grenades, ALevelThrowOf8AimsAt6_4) {
  const xmathVector hand{2, 1, 0}, to{10, 1, 0};
  WepTypes_ThrowGrenade(hero, nullptr, &hand, &to, nullptr);
  PROJECTILE_SLOT* s = newest(PK_GRENADE);
  ASSERT_NE(s, nullptr);
  const float v = std::sqrt(6.4f * 9.81f * 6.4f / (2 * 6.4f));
  EXPECT_NEAR(s->record->velocity.x, v, 1e-4f);
  EXPECT_NEAR(s->record->velocity.y, v, 1e-4f);
  EXPECT_NEAR(s->record->velocity.z, 0.0f, 1e-6f);
  EXPECT_NEAR(static_cast<GRENADE_BLOCK*>(s->record->extra)->flightTime, 6.4f / v, 1e-4f);
}

// The reach tests refuse a target straight above and one as high as it is far (the launch would
// divide by zero or take a root of a negative).
TEST_F(Grenades, TheLaunchRefusesTargetsItsArcCannotReach) {
  struct Case {
    xmathVector to;
    bool reachable;
  };
  const xmathVector hand{2, 1, 0};
  // 5 away the grenade aims at 4: 4 up or more is out of reach.
  for (const Case c : {Case{{2, 5, 0}, false}, Case{{7, 5.5f, 0}, false}, Case{{7, 5.0f, 0}, false},
                       Case{{7, 4.9f, 0}, true}, Case{{10, 1, 0}, true}}) {
    SCOPED_TRACE(testing::Message() << c.to.x << " " << c.to.y);
    EXPECT_EQ(WepTypes_CanLaunchTo(&hand, &c.to, &gGrenadeTuning), c.reachable);
    const int32_t before = gProjectilePool.live;
    WepTypes_ThrowGrenade(hero, nullptr, &hand, &c.to, nullptr);
    PROJECTILE_SLOT* s = newest(PK_GRENADE);
    if (c.reachable) {
      ASSERT_NE(s, nullptr);
      EXPECT_TRUE(std::isfinite(s->record->velocity.y));
      WepControl_Kill(s);
    } else {
      EXPECT_EQ(gProjectilePool.live, before) << "nothing thrown";
    }
    run(1);
  }
}

// Debris aims at the full distance and goes off at its first touch (here a box on its way down).
TEST_F(Grenades, DebrisBurstsAtItsFirstBounce) {
  xmathMatrix at;
  xmathIdentityMatrix(&at);
  at.m[12] = 6;
  LEVEL_OBJECT* box = levelObjectCreate(&scene, &kinds[0]->model, &at, 0, 0, 0);
  ASSERT_NE(box, nullptr);
  const xmathVector from{3, 3, 0}, landing{6, 1, 0};
  WepTypes_DropDebris(nullptr, nullptr, &from, &landing, nullptr);
  PROJECTILE_SLOT* s = newest(PK_GRENADE);
  ASSERT_NE(s, nullptr);
  float lowest = 100;
  int frames = 0;
  while (live(s) && frames < 600) {
    lowest = std::fmin(lowest, s->record->position.y);
    place(box, 6, 0, 0);  // the corridor has no floor: the box stays where it stands
    EXPECT_EQ(static_cast<GRENADE_BLOCK*>(s->record->extra)->bounces, 0) << "no bounce before it bursts";
    run(1);
    ++frames;
  }
  EXPECT_FALSE(live(s));
  EXPECT_LT(frames, 180) << "long before its 60 s fuse";
  EXPECT_LT(lowest, 1.6f) << "at the box's top";
}

// A grid grenade goes off at once when the player is within 4 horizontally.
TEST_F(Grenades, AGridGrenadeFiresWithThePlayerWithin4) {
  struct Case {
    float heroX;
    bool goesOff;
  };
  for (const Case c : {Case{5.5f, true}, Case{12.0f, false}}) {
    SCOPED_TRACE(c.heroX);
    place(hero, c.heroX, 0, c.heroX < 10 ? 0 : 1);
    run(1);
    const xmathVector hand{3, 1, 0}, to{8, 0.5f, 0};
    WepTypes_ThrowGridGrenade(hero, hero, &hand, &to, nullptr);
    PROJECTILE_SLOT* s = newest(PK_GRENADE);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->record->behaviour & PB_PROXIMITY_FUSE);
    run(1);
    EXPECT_EQ(!live(s), c.goesOff);
    if (live(s)) WepControl_Kill(s);
    run(1);
  }
}

// Rolling, a grenade keeps 80 per cent of its speed each step, whatever the frame time.
TEST_F(Grenades, ARollingGrenadeLoses20PerCentAStep) {
  const xmathVector hand{2, 1, 0}, to{8, 1, 0};
  WepTypes_ThrowGrenade(hero, nullptr, &hand, &to, nullptr);
  PROJECTILE_SLOT* s = newest(PK_GRENADE);
  ASSERT_NE(s, nullptr);
  GRENADE_BLOCK* g = static_cast<GRENADE_BLOCK*>(s->record->extra);
  s->record->position = s->record->previous = {4, 0.05f, 0};
  g->flags |= GRENADE_ROLLING;
  s->record->velocity = {5, 0, 0};
  run(1);
  EXPECT_NEAR(s->record->velocity.x, 4.0f, 1e-4f);
  run(1);
  EXPECT_NEAR(s->record->velocity.x, 3.2f, 1e-4f);
  EXPECT_NEAR(s->record->position.y, 0.05f, 1e-6f) << "rolling keeps its height";
}

// ---------------------------------------------------------------- bounces in walled rooms

// The corridor with floors and walls that line of sight meets, and a bounce sound that lasts.
class WalledGrenades : public Grenades {
 protected:
  void SetUp() override {
    withFloors = walledRooms = true;
    Grenades::SetUp();
    sndemit_init();
    sndscript_init();
    gGrenadeHitFloorSFX = kBounce;
  }
  void TearDown() override {
    gGrenadeHitFloorSFX = nullptr;
    sndemit_free_all();
    sndscript_free_all();
    sndscript_shutdown();
    sndemit_shutdown();
    Grenades::TearDown();
  }
  static inline SNDSCRIPT_INSTRUCTION kBounce[2] = {{0, SNDSCRIPT_OP_PLAY, 1, 0, 100, 0, {0, 0}, 0, 0},
                                                    {6000, SNDSCRIPT_OP_END, 0, 0, 0, 0, {0, 0}, 0, 0}};
};

// Thrown at the side wall, a grenade bounces off it and then on the floor, again and again; only
// its first three bounces are heard, the wall's among them.
TEST_F(WalledGrenades, OnlyTheFirstThreeBouncesAreHeard) {
  // The hero throws from the near room.
  place(hero, 5, -1, 0);
  run(1);
  const xmathVector hand{5, 1.5f, -2}, to{5, 1, -9};
  WepTypes_ThrowGrenade(hero, nullptr, &hand, &to, nullptr);
  PROJECTILE_SLOT* s = newest(PK_GRENADE);
  ASSERT_NE(s, nullptr);
  GRENADE_BLOCK* g = static_cast<GRENADE_BLOCK*>(s->record->extra);
  int32_t heard = 0, bounces = 0;
  bool offTheWall = false;
  for (int i = 0; i < 600 && live(s) && !(g->flags & 1); ++i) {
    const int32_t before = sndemit_in_use();
    const float vz = s->record->velocity.z;
    run(1);
    if (!live(s)) break;
    if (g->bounces == bounces) continue;
    if (bounces == 0) offTheWall = vz < 0 && s->record->velocity.z > 0;
    bounces = g->bounces;
    heard += sndemit_in_use() > before ? 1 : 0;
  }
  EXPECT_TRUE(offTheWall) << "the first bounce is the wall's";
  EXPECT_GE(bounces, 5) << "it bounced on";
  EXPECT_EQ(heard, 3);
}

// ---------------------------------------------------------------- missiles

TEST_F(Grenades, AMissileAimedStraightNeverTurns) {
  LEVEL_OBJECT* owner = object(2, 0);
  const xmathVector at{2, 2, -4};
  PROJECTILE_SLOT* s = WepTypes_FireHeliMissile(&at, 0, 0, 0, owner, nullptr, 0);
  ASSERT_NE(s, nullptr);
  const MISSILE_BLOCK* m = static_cast<const MISSILE_BLOCK*>(s->record->extra);
  run(1);
  EXPECT_FALSE(m->flags & MISSILE_HOMING) << "its goal lies straight ahead";
  for (int f = 0; f < 20 && live(s); ++f) {
    run(1);
    EXPECT_FLOAT_EQ(m->pitch, 0.0f);
    EXPECT_FLOAT_EQ(m->yaw, 0.0f);
  }
  EXPECT_NEAR(s->record->position.x, 2.0f, 1e-4f);
}

// Past its life a missile keeps flying while a camera sees it and then ends silently, without
// the blast that a missile brought down makes.
TEST_F(Grenades, AMissilePastItsLifeEndsSilentlyOnceOutOfView) {
  test_support::ParticleDefs defs({"quenbyexplo", "missiletrail"}, false);
  gMissileModel = &kinds[2]->model;  // as the mission start finds it among the effects
  LEVEL_OBJECT* owner = object(2, 0);
  // Away along +z, in the view's sight (the view looks along +z).
  const xmathVector at{5, 1, -3};
  PROJECTILE_SLOT* s = WepTypes_FireHeliMissile(&at, 0, 0, 0, owner, nullptr, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->record->model, nullptr);
  for (int f = 0; f < 1300 && live(s) && s->record->life > 0; ++f) run(1);
  ASSERT_TRUE(live(s));
  ASSERT_LE(s->record->life, 0.0f) << "its life is spent";
  run(60);
  EXPECT_TRUE(live(s)) << "seen, it flies on";
  EXPECT_NE(s->record->model->seenByCameras, 0);
  // The view turns away: the missile ends within a frame or two, with no explosion.
  view({5, 1.5f, -4.8f}, 0, -1.5707964f, 0);
  run(3);
  EXPECT_FALSE(live(s));
  EXPECT_EQ(test_support::ParticleDefs::live("quenbyexplo"), 0u) << "a silent end";
  // Brought down by another's bullet, a missile does blow up.
  LEVEL_OBJECT* other = object(3, 3);
  const xmathVector near{2, 2, -4};
  PROJECTILE_SLOT* m = WepTypes_FireHeliMissile(&near, 0, 0, 0, owner, nullptr, 0);
  ASSERT_NE(m, nullptr);
  const xmathVector from{2, 2, -4.5f}, dir{0, 0, 1};
  WepTypes_FireBullet(&from, &dir, 0, other, &gWeaponTypes[WT_MP5K]);
  run(1);
  EXPECT_FALSE(live(m));
  EXPECT_EQ(test_support::ParticleDefs::live("quenbyexplo"), 1u);
  gMissileModel = nullptr;
}

// The missile's trail rides on its model wherever it flies: the trail's emitter stands at the
// model's own point, not offset from it by the point it was fired from.
TEST_F(Grenades, AMissilesTrailRidesOnItsModel) {
  test_support::ParticleDefs defs({"quenbyexplo", "missiletrail"}, false);
  gMissileModel = &kinds[2]->model;
  LEVEL_OBJECT* owner = object(2, 0);
  const xmathVector at{5, 1, -3};
  PROJECTILE_SLOT* s = WepTypes_FireHeliMissile(&at, 0, 0, 0, owner, nullptr, 0);
  ASSERT_NE(s, nullptr);
  SCENE_OBJECT* model = s->record->model;
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(test_support::ParticleDefs::live("missiletrail"), 1u);
  const uint32_t trail = s->record->effect;
  ASSERT_TRUE(particle_system_exists(trail));
  for (int f = 0; f < 20; ++f) {
    run(1);
    ASSERT_TRUE(live(s));
    const ParticleSystem* t = nullptr;
    for (const ParticleSystem* p = gParticleManager.live; p; p = p->next)
      if (p->def && p->def->name == "missiletrail") t = p;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->host, model);
    EXPECT_EQ(t->room, model->room);
    const xmathMatrix& placed = model->placement[gMatrixBuffer & 1];
    EXPECT_NEAR(t->emitter.m[12], placed.m[12], 0.5f) << f;
    EXPECT_NEAR(t->emitter.m[13], placed.m[13], 0.5f) << f;
    EXPECT_NEAR(t->emitter.m[14], placed.m[14], 0.5f) << f;
  }
  gMissileModel = nullptr;
}

// Its own shooter's bullets pass through it; another's within 1.0 brings it down.
TEST_F(Grenades, AMissileIsShotDownOnlyByAnotherShootersBullets) {
  LEVEL_OBJECT* owner = object(2, 0);
  LEVEL_OBJECT* other = object(3, 3);
  struct Case {
    LEVEL_OBJECT* shooter;
    bool down;
  };
  for (const Case c : {Case{owner, false}, Case{other, true}}) {
    const xmathVector at{2, 2, -4};
    PROJECTILE_SLOT* m = WepTypes_FireHeliMissile(&at, 0, 0, 0, owner, nullptr, 0);
    ASSERT_NE(m, nullptr);
    const xmathVector from{2, 2, -4.5f}, dir{0, 0, 1};
    WepTypes_FireBullet(&from, &dir, 0, c.shooter, &gWeaponTypes[WT_MP5K]);
    run(1);
    EXPECT_EQ(!live(m), c.down);
    if (live(m)) WepControl_Kill(m);
    run(2);
  }
}

// ---------------------------------------------------------------- electric beams

class Beams : public Grenades {
 protected:
  // A prod carrier at (5, 0) with its weapon, and the hero 1.5 in front of it.
  void arm() {
    // The hero's model takes a box for the beam's test.
    COLLISION_DEF def;
    def.type = 2;
    def.min = {-0.4f, 0, -0.4f}, def.max = {0.4f, 1.8f, 0.4f};
    def.sphereCentre = {0, 0.9f, 0}, def.sphereRadius = 1.0f;
    collisionDefAttach(&heroModel->model, def);
    carrier = object(5, 0);
    levelObjectCreateAIBlock(carrier);
    ASSERT_NE(carrier->ai, nullptr);
    carrier->ai->carriedWeapon = object(5, 0.3f);
    place(hero, 5, 1.5f, 0);
    hero->health = hero->maxHealth = 1000;
    run(1);
  }
  void TearDown() override {
    collisionDefDetach(&heroModel->model);
    Grenades::TearDown();
  }
  LEVEL_OBJECT* carrier = nullptr;
};

// On the hero the beam jolts him once but damages him every frame of contact.
TEST_F(Beams, ABeamJoltsOnceAndDamagesEveryFrame) {
  arm();
  PROJECTILE_SLOT* s = WepTypes_FireElectricBeam(carrier, hero, 2.0f);
  ASSERT_NE(s, nullptr);
  const ELECTRIC_BEAM_BLOCK* b = static_cast<const ELECTRIC_BEAM_BLOCK*>(s->record->extra);
  int frames = 0;
  while (live(s) && b->state == BEAM_EXTENDING && frames < 120) run(1), ++frames;
  ASSERT_EQ(b->state, BEAM_ON);
  int damaged = 0;
  float health = hero->health;
  for (int f = 0; f < 20; ++f) {
    place(hero, 5, 1.5f, 0);
    run(1);
    if (hero->health < health) ++damaged;
    health = hero->health;
  }
  EXPECT_EQ(b->shocked, 1) << "jolted once";
  EXPECT_GE(damaged, 19) << "hurt every frame of contact";
}

// A target that link validation drops (frozen) ends the beam: it retracts along the weapon's
// bone instead of reading the lost target.
TEST_F(Beams, ABeamWhoseTargetIsDroppedRetracts) {
  arm();
  PROJECTILE_SLOT* s = WepTypes_FireElectricBeam(carrier, hero, 5.0f);
  ASSERT_NE(s, nullptr);
  const ELECTRIC_BEAM_BLOCK* b = static_cast<const ELECTRIC_BEAM_BLOCK*>(s->record->extra);
  run(30);
  hero->flags |= LOBJ_FROZEN;
  run(1);
  EXPECT_EQ(s->record->target, nullptr);
  EXPECT_EQ(b->state, BEAM_RETRACTING);
  int frames = 0;
  while (live(s) && frames < 240) run(1), ++frames;
  hero->flags &= ~LOBJ_FROZEN;
  EXPECT_FALSE(live(s)) << "retracted and ended";
}

}  // namespace
