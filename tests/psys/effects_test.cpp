// The named game effects on the corridor mission of our writers, through the main loop's own
// passes: explosions by kind, the blast's damage, push and rumble, the shared one-burst systems
// across a scene clear, the muzzle flash's life in frozen and running frames, slash marks, the
// stars over a stunned head and the scene tint.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/gamestate.h"
#include "core/handle.h"
#include "core/inputxb.h"
#include "core/pending.h"
#include "ai/meleeneeds.h"
#include "level/loadneeds.h"
#include "level/missiondata.h"
#include "psys/effects.h"
#include "psys/effects_frame.h"
#include "psys/gobj.h"
#include "ai/weapons.h"
#include "render/object.h"
#include <cmath>
#include "sound/sndscript.h"
#include "support/calls.h"
#include "support/mission_fixture.h"

namespace {

const std::vector<std::string> kNames = {"quenbyexplo", "oilbarrelexplo", "dustcloud", "bloodmist", "clawspark",
                                         "masonrydust", "missiletrail", "m1slimedrip2", "plasmaexplo"};
SNDSCRIPT_INSTRUCTION gBang[2] = {{0, SNDSCRIPT_OP_PLAY, 1, 0, 100, 0, {0, 0}, 0, 0},
                                  {30, SNDSCRIPT_OP_END, 0, 0, 0, 0, {0, 0}, 0, 0}};

class Effects : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    setUpLevel(kNames);
    gobjInit();
    put(hero, 4, 1, 0);
    put(guard, 15, 0, 1);
    view({4, 1.5f, -3}, 0, float(M_PI) / 2, 0);
    play(2);
  }
  void TearDown() override {
    gExplosionSFX = gExploGrenadeSFX = gClawHitSFX = nullptr;
    gRavvikShotImpactSFX = gRavvikShotReactionSFX = gRavvikMetalThumpSFX = gElectricSFX = nullptr;
    gDirectorCamActive = 0;
    gGameFlags = 0;
    EffectsFrame::TearDown();
  }
  static uint32_t emitters() { return sndemit_handles ? sndemit_handles->used : 0; }
  static const ParticleSystem* newest() { return gParticleManager.live; }
  std::set<SCENE_OBJECT*> objects() const {
    std::set<SCENE_OBJECT*> out;
    for (SCENE_OBJECT* o = scene.objects; o; o = o->next)
      if (!(o->flags & (OBJECT_DYING | OBJECT_DEAD))) out.insert(o);
    return out;
  }
  std::vector<SCENE_OBJECT*> madeSince(const std::set<SCENE_OBJECT*>& before) const {
    std::vector<SCENE_OBJECT*> out;
    for (SCENE_OBJECT* o : objects())
      if (!before.count(o)) out.push_back(o);
    return out;
  }
};

TEST_F(Effects, ExplosionsByKind) {
  gExplosionSFX = gExploGrenadeSFX = gBang;
  struct Case {
    int32_t kind;
    const char* system;  // null: nothing
    float scale, rise;
    bool sound;
  } cases[] = {{0, "quenbyexplo", 2.0f, 0, true},   {1, "oilbarrelexplo", 1.0f, 0.5f, true},
               {2, "quenbyexplo", 2.0f, 0, false},  {3, nullptr, 0, 0, false},
               {-1, nullptr, 0, 0, false},          {7, nullptr, 0, 0, false}};
  const xmathVector at{5, 1, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    particlemgr_clear_scene(nullptr);
    const uint32_t sounds = emitters();
    effectsExplosion(&at, 15.0f, c.kind);
    EXPECT_EQ(systems(), c.system ? std::vector<std::string>{c.system} : std::vector<std::string>{});
    EXPECT_EQ(emitters() - sounds, c.sound ? 1u : 0u);
    if (!c.system) continue;
    EXPECT_FLOAT_EQ(newest()->params[PSYS_PARAM_SCALE], c.scale) << "size / 7.5, or 1 for the barrel";
    EXPECT_FLOAT_EQ(newest()->emitter.m[13], at.y + c.rise);
  }
  // The generic AI's call is kind 0.
  particlemgr_clear_scene(nullptr);
  effectsExplosion(&at, 3.0f);
  ASSERT_EQ(systems(), std::vector<std::string>{"quenbyexplo"});
  EXPECT_FLOAT_EQ(newest()->params[PSYS_PARAM_SCALE], 0.4f);
}

// The blast: damage and glass within the radius (size x 2.2 when 0), the hurt rumble of a
// player within 12 and his 15 damage when the flag asks for it. The guard stands half a metre
// from the point, the hero further off along z.
TEST_F(Effects, TheBlastDamagesAndRumbles) {
  struct Case {
    const char* label;
    float size, radius, playerDistance;
    int32_t playerDamage;
    uint8_t director;
    uint32_t gameFlags;
    bool damages, rumbles, hurts;
  } cases[] = {
      {"radius and size 0", 0, 0, 1, 0, 0, 0, false, true, false},
      {"a radius from the size", 1, 0, 5, 0, 0, 0, true, true, false},
      {"a large blast", 5, 3, 5, 0, 0, 0, true, true, false},
      {"the player damaged", 1, 3, 5, 1, 0, 0, true, true, true},
      {"too far to rumble", 1, 3, 13, 1, 0, 0, true, false, false},
      {"a director camera has the view", 1, 3, 5, 1, 1, 0, true, false, false},
      {"the mission has failed", 1, 3, 5, 1, 0, GAME_FLAG_MISSION_FAILED, true, false, false},
  };
  const xmathVector at{6, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    put(hero, at.x, at.z + c.playerDistance, 0);
    put(guard, at.x + 0.5f, at.z, 0);
    hero->health = guard->health = 100;
    gHealDelay = 1000;  // no healing meddles with the health read below
    gobjInit();
    play(1);
    EXPECT_EQ(gPad.rumbleBig, 0);
    gDirectorCamActive = c.director;
    gGameFlags = c.gameFlags;
    pending::clear();
    effectsBlast(&at, 0, c.size, c.radius, nullptr, 50.0f, c.playerDamage);
    EXPECT_EQ(guard->health < 100.0f, c.damages);
    EXPECT_FLOAT_EQ(hero->health, c.hurts ? 85.0f : 100.0f);
    gDirectorCamActive = 0;
    gGameFlags = 0;
    play(1);
    EXPECT_EQ(gPad.rumbleBig != 0, c.rumbles);
    play(150);
  }
}

// Explode: the blast unless asked not to, then the explosion of the kind.
TEST_F(Effects, ExplodeIsTheBlastThenTheExplosion) {
  for (int32_t noBlast : {0, 1}) {
    SCOPED_TRACE(noBlast);
    particlemgr_clear_scene(nullptr);
    pending::clear();
    const xmathVector at{4, 0, 20};
    effectsExplode(&at, 0, 2, 3, noBlast, 10, nullptr, 1);
    EXPECT_EQ(systems(), std::vector<std::string>{"oilbarrelexplo"});
  }
}

// The dust cloud, blood mist and claw sparks each keep one system of manual bursts: every call
// bursts it where asked; a scene clear takes it, and the next call makes it again.
TEST_F(Effects, SharedSystemsBurstAndComeBackAfterAClear) {
  gClawHitSFX = gBang;
  const xmathVector a{4, 1, 2}, b{5, 1, 3}, up{0, 1, 0};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 2; ++i) {
      effectsDustCloud(i ? &b : &a, 0);
      effectsBloodMist(i ? &b : &a, 0);
      effectsClawSparks(i ? &b : &a, &up);
    }
    EXPECT_EQ(systems(), (std::vector<std::string>{"dustcloud", "bloodmist", "clawspark"}));
    for (uint32_t h : {gEffectsDustCloud, gEffectsBloodMist, gEffectsClawSparks}) {
      const ParticleSystem* s = particlemgr_get(h);
      ASSERT_NE(s, nullptr);
      EXPECT_TRUE(s->flags & PSYS_MANUAL_BURSTS);
      EXPECT_NEAR(s->emitter.m[12], b.x, 1e-5f) << "the last burst's point";
    }
    EXPECT_NE(gEffectsClawSound, 0u);
    const std::vector<FXLIGHT*> l = lights();
    ASSERT_EQ(l.size(), 2u) << "a light for each spark";
    EXPECT_FLOAT_EQ(l[0]->colour[0], 0.75f);
    EXPECT_FLOAT_EQ(l[0]->life, 0.5f);
    play(40);
    particlemgr_clear_scene(nullptr);
    EXPECT_FALSE(particle_system_exists(gEffectsDustCloud));
    EXPECT_EQ(gParticleManager.handles->used, 0u) << "every handle released";
  }
  // Masonry dust is a new system each time, turned along the direction.
  const xmathVector along{1, 0, 0};
  effectsMasonryDust(&a, &along, 0);
  effectsMasonryDust(&b, &along, 0);
  EXPECT_EQ(systems(), (std::vector<std::string>{"masonrydust", "masonrydust"}));
  EXPECT_NEAR(newest()->emitter.m[1], 1.0f, 1e-5f) << "its Z axis is the direction";
}

// A flash made while the world is frozen waits out the frozen frames and goes after two that run.
TEST_F(Effects, AMuzzleFlashLastsTwoRunningFrames) {
  MAIN_HANDLER freezer{MAIN_HANDLER_FREEZE_WORLD, nullptr, nullptr, nullptr, nullptr, nullptr};
  mainPushHandler(&freezer);
  play(1);
  const std::set<SCENE_OBJECT*> before = objects();
  const xmathVector offset{0, 0, 0.5f};
  effectsMuzzleFlash(guard->sceneObject, &offset, 1.2f);
  const std::vector<SCENE_OBJECT*> made = madeSince(before);
  ASSERT_EQ(made.size(), 1u);
  SCENE_OBJECT* flash = made[0];
  EXPECT_TRUE(flash->flags & OBJECT_COLOURED) << "self-lit";
  EXPECT_EQ(flash->room, guard->sceneObject->room);
  const xmathMatrix& w = guard->sceneObject->placement[gPrevMatrixBuffer & 1];
  EXPECT_NEAR(flash->placement[0].m[14], w.m[14] + 0.5f * w.m[10], 1e-4f) << "at the offset on the weapon";
  for (int axis = 0; axis < 3; ++axis) {
    const float k = std::sqrt(flash->placement[0].m[axis * 4] * flash->placement[0].m[axis * 4] +
                              flash->placement[0].m[axis * 4 + 1] * flash->placement[0].m[axis * 4 + 1] +
                              flash->placement[0].m[axis * 4 + 2] * flash->placement[0].m[axis * 4 + 2]);
    EXPECT_GE(k, 1.2f - 1e-4f);
    EXPECT_LT(k, 2.2f);
  }
  const std::vector<FXLIGHT*> l = lights();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_FLOAT_EQ(l[0]->colour[1], 0.8f);
  play(5);
  EXPECT_TRUE(objects().count(flash)) << "frozen frames do not count";
  mainPopHandler();
  play(1);
  EXPECT_TRUE(objects().count(flash)) << "one running frame";
  play(1);
  EXPECT_FALSE(objects().count(flash)) << "gone after the second";
}

// Three slash marks at the point, 0.2 apart upwards, fade from 16 and go after 0.7 s; a blood
// mist bursts at the point.
TEST_F(Effects, SlashMarksFadeAndGo) {
  const std::set<SCENE_OBJECT*> before = objects();
  const xmathVector at{4, 1, 1.5f};
  effectsSlashImpact(hero, guard, &at, 11);
  std::vector<SCENE_OBJECT*> marks = madeSince(before);
  ASSERT_EQ(marks.size(), 3u);
  std::vector<float> heights;
  for (SCENE_OBJECT* m : marks) {
    heights.push_back(m->placement[1].m[13]);
    EXPECT_FLOAT_EQ(m->colour[0], 16.0f);
    EXPECT_TRUE(m->flags & OBJECT_FORCED_VISIBLE);
  }
  std::sort(heights.begin(), heights.end());
  EXPECT_NEAR(heights[0], 1.0f, 1e-5f);
  EXPECT_NEAR(heights[1], 1.2f, 1e-5f);
  EXPECT_NEAR(heights[2], 1.4f, 1e-5f);
  EXPECT_EQ(systems(), std::vector<std::string>{"bloodmist"});
  play(21);
  for (SCENE_OBJECT* m : marks) {
    ASSERT_TRUE(objects().count(m));
    EXPECT_GT(m->colour[0], 0.0f);
    EXPECT_LT(m->colour[0], 16.0f);
  }
  play(24);
  for (SCENE_OBJECT* m : marks) EXPECT_FALSE(objects().count(m));
}

// The stars stay over the head while the stun flag is set, then fade out over 0.3 s.
TEST_F(Effects, StarsCircleAStunnedHeadUntilTheStunEnds) {
  const std::set<SCENE_OBJECT*> before = objects();
  hero->stateFlags |= 0x4000000;
  effectsStartSeeingStars(hero);
  const std::vector<SCENE_OBJECT*> made = madeSince(before);
  ASSERT_EQ(made.size(), 1u);
  SCENE_OBJECT* stars = made[0];
  play(60);
  ASSERT_TRUE(objects().count(stars));
  xmathVector head;
  objectGetBonePosition(hero->sceneObject, &head, 0x4000, 0, 0);
  EXPECT_NEAR(stars->placement[gMatrixBuffer & 1].m[13], head.y + 0.2f, 0.05f);
  EXPECT_FLOAT_EQ(stars->colour[0], 16.0f);
  hero->stateFlags &= ~0x4000000u;
  play(10);
  ASSERT_TRUE(objects().count(stars));
  EXPECT_LT(stars->colour[0], 16.0f);
  play(12);
  EXPECT_FALSE(objects().count(stars));
}

// The tint block is stored on the scene and counted down by the world's draw.
TEST_F(Effects, TheSceneTintCountsDown) {
  effectsSetSceneParams(&scene, 1.0f, 2, 3, 4, 0.75f, 5);
  EXPECT_FLOAT_EQ(scene.flash, 1.0f);
  EXPECT_EQ(scene.flashParameters[2], 4u);
  EXPECT_EQ(scene.flashArgument, 5);
  play(1);
  EXPECT_NEAR(scene.flashRemaining, 0.75f - 1.0f / 60.0f, 2e-3f);
  effectsSetSceneParams(&scene, 0.5f, 0, 0, 0, 0.2f, 0);
  EXPECT_FLOAT_EQ(scene.flashRemaining, 0.2f) << "a new tint restarts it";
}

}  // namespace

// The impact's world matrix: its pose on the bone carried by the bone's finished matrix.
xmathMatrix wornWorld(const SCENE_OBJECT* o) {
  xmathMatrix out;
  xmathMultiplyMatrix(&o->placement[gMatrixBuffer & 1], &o->wearer->boneMatrices[gMatrixBuffer & 1][o->wearBone],
                      &out);
  return out;
}

TEST_F(Effects, AShotImpactIsWornOnTheBoneAlongTheHitDirection) {
  SCENE_OBJECT* body = guard->sceneObject;
  const int32_t bone = 2;
  ASSERT_GT(int32_t(body->model->boneCount()), bone);
  struct Case {
    const char* name;
    xmathVector direction, expected;  // expected: the impact's Z axis
  } cases[] = {{"along x", {3, 0, 0}, {1, 0, 0}}, {"slanted", {0, -1, 1}, {0, -0.70710678f, 0.70710678f}},
               // a shot with no direction comes along the character's facing
               {"none", {0, 0, 0}, {body->placement[gMatrixBuffer & 1].m[8], body->placement[gMatrixBuffer & 1].m[9],
                                    body->placement[gMatrixBuffer & 1].m[10]}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    particlemgr_clear_scene(nullptr);
    const std::set<SCENE_OBJECT*> before = objects();
    const xmathMatrix& b = body->boneMatrices[gMatrixBuffer & 1][bone];
    const xmathVector at{b.m[12] + 0.1f, b.m[13], b.m[14]};
    effectsCharacterImpact(guard, &at, &c.direction, bone);
    const std::vector<SCENE_OBJECT*> made = madeSince(before);
    ASSERT_EQ(made.size(), 2u) << "the impact and its exit fire";
    EXPECT_EQ(systems(), std::vector<std::string>{"bloodmist"});
    for (SCENE_OBJECT* o : made) {
      ASSERT_EQ(o->wearer, body);
      EXPECT_EQ(o->wearBone, bone);
      EXPECT_FLOAT_EQ(o->colour[0], 128.0f);
      const xmathMatrix w = wornWorld(o);
      EXPECT_NEAR(w.m[12], at.x, 1e-4f);
      EXPECT_NEAR(w.m[13], at.y, 1e-4f);
      EXPECT_NEAR(w.m[14], at.z, 1e-4f);
      for (float f : w.m) ASSERT_TRUE(std::isfinite(f));
    }
    // The impact is scaled evenly: its Z row, normalised, is the hit direction.
    xmathMatrix w = wornWorld(made[0]);
    if (w.m[0] * w.m[0] + w.m[1] * w.m[1] + w.m[2] * w.m[2] == 0.0f) w = wornWorld(made[1]);
    const xmathVector z{w.m[8], w.m[9], w.m[10]};
    xmathVector zn;
    if (xmathNormalizeVector(&z, &zn) > 0.0f) {
      EXPECT_NEAR(zn.x, c.expected.x, 1e-3f);
      EXPECT_NEAR(zn.y, c.expected.y, 1e-3f);
      EXPECT_NEAR(zn.z, c.expected.z, 1e-3f);
    }
    play(9);
    for (SCENE_OBJECT* o : made) {
      ASSERT_TRUE(objects().count(o));
      EXPECT_LT(o->colour[0], 128.0f);
      EXPECT_GT(o->colour[0], 0.0f);
    }
    play(12);  // past the exit fire's 0.3 s
    EXPECT_EQ(madeSince(before).size(), 1u);
    play(12);  // past the impact's 0.5 s
    EXPECT_TRUE(madeSince(before).empty());
  }
}

TEST_F(Effects, TheExitFireStretchesAndTheImpactShrinks) {
  SCENE_OBJECT* body = guard->sceneObject;
  const xmathVector at{15, 1, 0}, along{0, 0, 1};
  const std::set<SCENE_OBJECT*> before = objects();
  effectsCharacterImpact(guard, &at, &along, 1);
  std::vector<SCENE_OBJECT*> made = madeSince(before);
  ASSERT_EQ(made.size(), 2u);
  // Tell them apart by their handlers' first frame: the exit fire starts with a flat Z row.
  auto zLength = [](const SCENE_OBJECT* o) {
    const xmathVector z{o->placement[0].m[8], o->placement[0].m[9], o->placement[0].m[10]};
    return xmathVectorLength(&z);
  };
  SCENE_OBJECT* fire = zLength(made[0]) == 0.0f ? made[0] : made[1];
  SCENE_OBJECT* impact = fire == made[0] ? made[1] : made[0];
  ASSERT_EQ(zLength(fire), 0.0f);
  const float impactStart = zLength(impact);
  play(6);
  EXPECT_GT(zLength(fire), 0.0f);
  EXPECT_LT(zLength(impact), impactStart);
  // The wearer loses its collision: both come off the bone where they are.
  const xmathMatrix was = wornWorld(impact);
  guard->linkWord |= 0x100;
  play(1);
  EXPECT_EQ(impact->wearer, nullptr);
  EXPECT_EQ(fire->wearer, nullptr);
  EXPECT_NEAR(impact->placement[gMatrixBuffer & 1].m[12], was.m[12], 0.05f);
  guard->linkWord &= ~0x100u;
  play(30);
  EXPECT_TRUE(madeSince(before).empty());
  (void)body;
}

TEST_F(Effects, AShotOnThePlayerCriesOut) {
  gRavvikShotImpactSFX = gRavvikShotReactionSFX = gBang;
  const uint32_t sounds = emitters();
  const xmathVector at{4, 1, 0}, along{1, 0, 0};
  effectsCharacterImpact(hero, &at, &along, 1);
  const uint32_t afterHero = emitters();
  EXPECT_GT(afterHero, sounds) << "the player's cries play on him";
  effectsCharacterImpact(guard, &at, &along, 1);
  EXPECT_EQ(emitters(), afterHero) << "only the player";
  // A bone beyond the model makes nothing.
  const std::set<SCENE_OBJECT*> before = objects();
  effectsCharacterImpact(guard, &at, &along, int32_t(guard->sceneObject->model->boneCount()));
  effectsCharacterImpact(guard, &at, &along, -1);
  EXPECT_TRUE(madeSince(before).empty());
}

TEST_F(Effects, AMissileTrailFollowsItsProjectileAndEndsSoftly) {
  SCENE_OBJECT* missile = objectCreate(&scene, nullptr, nullptr);
  ASSERT_NE(missile, nullptr);
  missile->room = 0;
  PROJECTILE shot;
  shot.model = missile;
  effectsStartMissileTrail(&shot);
  ASSERT_NE(shot.effect, 0u);
  const uint32_t trail = shot.effect;
  ASSERT_EQ(systems(), std::vector<std::string>{"missiletrail"});
  EXPECT_EQ(newest()->host, missile);
  EXPECT_TRUE(newest()->flags & PSYS_STATE_CONTINUOUS);
  effectsStopMissileTrail(&shot);
  EXPECT_EQ(shot.effect, 0u);
  ASSERT_TRUE(particle_system_exists(trail)) << "its particles live out";
  EXPECT_FALSE(get_particle_system_flags(trail) & PSYS_STATE_CONTINUOUS);
  effectsStopMissileTrail(&shot);  // a second stop is harmless
  PROJECTILE bare;
  effectsStartMissileTrail(&bare);
  EXPECT_EQ(bare.effect, 0u);
  objectDestroy(missile);
}

TEST_F(Effects, SlimeDripsFromALimbWhileSeenUntilFrozen) {
  // Seen by every camera (forced visible), then by none (the level objects' hidden state bit).
  guard->sceneObject->flags |= OBJECT_FORCED_VISIBLE;
  const std::set<SCENE_OBJECT*> before = objects();
  effectsStartSlimeDrip(guard);
  const std::vector<SCENE_OBJECT*> made = madeSince(before);
  ASSERT_EQ(made.size(), 1u);
  auto dripsOver = [&](int frames) {
    int drips = 0;
    for (int frame = 0; frame < frames; ++frame) {
      const size_t had = systems().size();
      play(1);
      if (systems().size() > had) {
        ++drips;
        const ParticleSystem* s = newest();
        EXPECT_EQ(s->def->name, "m1slimedrip2");
        EXPECT_EQ(s->host, guard->sceneObject);
        EXPECT_GE(s->hostBone, 0);
      }
    }
    return drips;
  };
  // Two seconds at 0.2 to 0.75 s between drips.
  const int seen = dripsOver(120);
  EXPECT_GE(seen, 3);
  EXPECT_LE(seen, 11);
  guard->sceneObject->flags &= ~OBJECT_FORCED_VISIBLE;
  guard->stateFlags |= 0x80;
  play(1);
  EXPECT_FALSE(guard->sceneObject->seenByCameras);
  EXPECT_EQ(dripsOver(60), 0) << "none while nobody sees him";
  guard->stateFlags &= ~0x80u;
  ASSERT_TRUE(objects().count(made[0]));
  guard->flags |= 0x1000000;
  play(1);
  guard->flags &= ~0x1000000u;
  EXPECT_FALSE(objects().count(made[0])) << "a frozen character ends the drips";
  effectsStartSlimeDrip(guard);
  const std::vector<SCENE_OBJECT*> again = madeSince(before);
  ASSERT_EQ(again.size(), 1u);
  guard->linkWord |= 0x100;
  play(1);
  guard->linkWord &= ~0x100u;
  EXPECT_FALSE(objects().count(again[0])) << "so does the loss of his collision";
}

TEST_F(Effects, PlasmaBurstsTwiceInFrontOfThePlayer) {
  gElectricSFX = gBang;
  pending::clear();
  const std::set<SCENE_OBJECT*> before = objects();
  ASSERT_EQ(effectsStartPlasmaBursts(hero), 1);
  EXPECT_EQ(effectsStartPlasmaBursts(hero), 0) << "one at a time";
  const xmathMatrix& p = hero->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector aim{p.m[12] + 2 * p.m[8], p.m[13] + 1.5f, p.m[14] + 2 * p.m[10]};
  std::vector<int> burstFrames;
  for (int frame = 0; frame < 60; ++frame) {
    const size_t had = systems().size();
    play(1);
    if (systems().size() > had) {
      burstFrames.push_back(frame);
      const ParticleSystem* s = newest();
      EXPECT_EQ(s->def->name, "plasmaexplo");
      EXPECT_LE(std::fabs(s->emitter.m[12] - aim.x), 0.6f);
      EXPECT_NEAR(s->emitter.m[13], aim.y, 1e-4f);
      EXPECT_LE(std::fabs(s->emitter.m[14] - aim.z), 0.7f);
    }
  }
  ASSERT_EQ(burstFrames.size(), 2u);
  EXPECT_NEAR(burstFrames[1] - burstFrames[0], 42, 1) << "0.7 s apart";
  EXPECT_TRUE(madeSince(before).empty());
  EXPECT_EQ(gEffectsPlasmaBursts, 0);
  EXPECT_EQ(effectsStartPlasmaBursts(hero), 1) << "another may start once it ended";
  play(60);
}

namespace {

// A claw that meets a character strikes the claw sparks at the contact, flying back along the
// hero's facing, with the claw sound and the light, whichever hand's spark bone is named.
TEST_F(Effects, AClawContactSparksBackAlongTheHerosFacing) {
  gClawHitSFX = gBang;
  const xmathMatrix& facing = hero->sceneObject->placement[gPrevMatrixBuffer & 1];
  const xmathVector back{-facing.m[8], -facing.m[9], -facing.m[10]};
  const xmathVector at{4.2f, 1.3f, 0.5f};
  // The frame the sparks take when struck along the reverse of the facing.
  particlemgr_clear_scene(nullptr);
  effectsClawSparks(&at, &back);
  ASSERT_NE(particlemgr_get(gEffectsClawSparks), nullptr);
  const xmathMatrix expected = particlemgr_get(gEffectsClawSparks)->emitter;
  for (uint32_t bone : {0x800000u, 0x1000000u}) {
    SCOPED_TRACE(bone);
    particlemgr_clear_scene(nullptr);
    gEffectsClawSound = 0;
    const size_t lit = lights().size();
    effectsStartClawContact(hero, &at, bone);
    EXPECT_EQ(systems(), (std::vector<std::string>{"clawspark"}));
    const ParticleSystem* s = particlemgr_get(gEffectsClawSparks);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->emitter.m[12], at.x, 1e-5f);
    EXPECT_NEAR(s->emitter.m[13], at.y, 1e-5f);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(s->emitter.m[k], expected.m[k], 1e-5f) << "back along the facing: " << k;
    EXPECT_NE(gEffectsClawSound, 0u);
    EXPECT_EQ(lights().size(), lit + 1);
  }
  particlemgr_clear_scene(nullptr);
  effectsStartClawContact(nullptr, &at, 0x800000);
  effectsStartClawContact(hero, nullptr, 0x800000);
  EXPECT_TRUE(systems().empty());
}

// A falling object's first touch of the floor is one burst of the dust cloud at it.
TEST_F(Effects, ALandingPuffIsADustBurstAtTheObject) {
  particlemgr_clear_scene(nullptr);
  put(guard, 7, 2, 0);
  effectsObjectLandingPuff(guard, 0.1f);
  EXPECT_EQ(systems(), (std::vector<std::string>{"dustcloud"}));
  const ParticleSystem* s = particlemgr_get(gEffectsDustCloud);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->emitter.m[12], 7.0f, 1e-5f);
  EXPECT_NEAR(s->emitter.m[13], 0.1f, 1e-5f) << "raised by the height given";
  EXPECT_NEAR(s->emitter.m[14], 2.0f, 1e-5f);
  effectsObjectLandingPuff(nullptr, 0.1f);
  EXPECT_EQ(systems().size(), 1u);
}

// The corridor's two rooms in one group and a third room in a second group.
class GroupEffects : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    toollib::MissionWriter m = twoRooms();
    m.groups.push_back({"far", -1});
    m.rooms.push_back({"far0", 1});
    setUpLevel(kNames, m);
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 1) + 8] = 1;
  }
  static LEVEL_GROUP* group(int32_t k) {
    return static_cast<LEVEL_GROUP*>(test_support::missionRecordAddress(MT_LEVELGROUP, k));
  }
  static uint32_t systemIn(const char* name, int32_t room) {
    const xmathVector at{5, 1, 0};
    const uint32_t h = create_particle_system(name, &at, nullptr, nullptr, -1, 1.0f, gGameScene, -1, 0);
    set_particle_system_room(h, room);
    return h;
  }
};

// Unloading a group takes the systems standing in its rooms at once; the other group's and those
// without a room stay.
TEST_F(GroupEffects, UnloadingAGroupRemovesTheSystemsInItsRooms) {
  particlemgr_clear_scene(nullptr);
  const uint32_t far = systemIn("masonrydust", 2), near = systemIn("masonrydust", 0), roomless = systemIn("quenbyexplo", -1);
  ASSERT_TRUE(far && near && roomless);
  ASSERT_EQ(Mission_GetRoomLevelGroup(2), group(1));
  Mission_UnloadLevelGroup(group(1));
  EXPECT_FALSE(particle_system_exists(far));
  EXPECT_TRUE(particle_system_exists(near));
  EXPECT_TRUE(particle_system_exists(roomless));
  play(2);
  EXPECT_TRUE(particle_system_exists(near)) << "the frames run on over the systems left";
  psysRemoveInGroup(group(0));
  EXPECT_FALSE(particle_system_exists(near));
  EXPECT_TRUE(particle_system_exists(roomless));
}

}  // namespace
