// Hand-to-hand hit effects on the corridor mission of our writers: the hero and a guard made from
// the mission, their bones posed by the main loop's own passes, the blow's effects asked for as
// the combat code asks, and the rings and lights they leave stepped by the following passes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/harek.h"
#include "psys/effects_frame.h"
#include "psys/fxprims.h"
#include "psys/h2hfx.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "support/fatal.h"

namespace {

const std::vector<std::string> kNames = {"alphablock", "ravvikimpact", "bangbangimpact3", "bangbangimpact4",
                                         "bloodspurt"};
SNDSCRIPT_INSTRUCTION gBlock[2] = {{0, SNDSCRIPT_OP_PLAY, 1, 0, 100, 0, {0, 0}, 0, 0},
                                   {30, SNDSCRIPT_OP_END, 0, 0, 0, 0, {0, 0}, 0, 0}};

class H2hFx : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    setUpLevel(kNames);
    gRavvikBlockSFX = gBlock;
    // Face to face in the near room: the hero at z 1, the guard at z 0.
    put(hero, 4, 1, 0);
    put(guard, 4, 0, 0);
    view({4, 1.5f, -3}, 0, float(M_PI) / 2, 0);
    play(2);
  }
  void TearDown() override {
    gRavvikBlockSFX = nullptr;
    plat_set_fatal_hook(test_support::throw_fatal);  // back to the tests' own hook
    hemisphere_clear_scene(nullptr);
    EffectsFrame::TearDown();
  }
  static std::vector<HEMISPHERE*> rings() {
    std::vector<HEMISPHERE*> out;
    for (HEMISPHERE* h = gHemisphereList; h; h = h->next)
      if (!(h->flags & FXPRIM_DEAD)) out.push_back(h);
    return out;
  }
  static xmathVector bone(LEVEL_OBJECT* o, uint32_t id) {
    xmathVector p;
    objectGetBonePosition(o->sceneObject, &p, id, 0, 0);
    return p;
  }
};

// Each kind of blow by what it shows: its systems, whether the ring pair and which light come,
// and on whom the block sound plays. The striking bone is the owner's first raised channel.
TEST_F(H2hFx, EachHitKindShowsItsEffects) {
  enum Who { NOBODY, ATTACKER, VICTIM };
  struct Case {
    const char* label;
    uint32_t flags;
    uint32_t heroChannels, guardChannels;
    bool claws;
    uint16_t victimKind;
    std::vector<std::string> systems;
    bool rings;
    const float* light;
    Who sound;
  } cases[] = {
      {"a clawed hand lands", H2H_HIT_LANDED, 0x10000, 0, true, 0,
       {"bangbangimpact3", "bloodspurt"}, true, kH2hLightA, NOBODY},
      {"the other hand lands, the foot channel raised after it", H2H_HIT_LANDED, 0x20000 | 0x40000, 0, true, 0,
       {"bangbangimpact3", "bloodspurt"}, true, kH2hLightA, NOBODY},
      {"a bare hand lands", H2H_HIT_LANDED, 0x10000, 0, false, 0, {"bangbangimpact4"}, false, kH2hLightA, NOBODY},
      {"a clawed hand lands on kind 24", H2H_HIT_LANDED, 0x10000, 0, true, 24, {"bangbangimpact4"}, false,
       kH2hLightA, NOBODY},
      {"a clawed foot lands", H2H_HIT_LANDED, 0x40000, 0, true, 0, {"bangbangimpact4"}, false, kH2hLightA, NOBODY},
      {"the hero is hit", H2H_HIT_ON_HERO, 0, 0x10000, false, 0, {"ravvikimpact"}, false, kH2hLightB, NOBODY},
      {"the victim blocks", H2H_HIT_BLOCKED_BY_VICTIM, 0x10000, 0, false, 0, {"alphablock"}, false, nullptr, VICTIM},
      {"a block", H2H_HIT_BLOCKED, 0, 0x10000, false, 0, {"alphablock"}, false, nullptr, ATTACKER},
      {"kind 0", 0, 0x10000, 0x10000, true, 0, {}, false, nullptr, NOBODY},
      {"kind 5", 0x50000000, 0x10000, 0x10000, true, 0, {}, false, nullptr, NOBODY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    particlemgr_clear_scene(nullptr);
    // Without a floor under them the two sink between cases: each case starts them afresh.
    put(hero, 4, 1, 0);
    put(guard, 4, 0, 0);
    for (LEVEL_OBJECT* o : {hero, guard}) {
      sndemit_free_object_emitter(o);
      o->soundEmitter = 0;
    }
    hero->ai->charFlags = c.claws ? (hero->ai->charFlags | HF_CLAWS_OUT) : (hero->ai->charFlags & ~HF_CLAWS_OUT);
    const uint16_t kind = guard->kind;
    guard->kind = c.victimKind;
    hero->sceneObject->eventWord = c.heroChannels;
    guard->sceneObject->eventWord = c.guardChannels;
    h2h_hit_fx(hero, guard, c.flags);
    guard->kind = kind;
    EXPECT_EQ(systems(), c.systems);
    // Every system stands at the striking bone, facing from the guard to the hero (+z).
    const bool fromHero = (c.flags & 0x20000000u) != 0;
    const uint32_t channels = fromHero ? c.heroChannels : c.guardChannels;
    const xmathVector p = bone(fromHero ? hero : guard, h2hChannelBone(channels));
    for (const ParticleSystem* s = gParticleManager.live; s; s = s->next) {
      EXPECT_NEAR(s->emitter.m[12], p.x, 1e-4f);
      EXPECT_NEAR(s->emitter.m[13], p.y, 1e-4f);
      EXPECT_NEAR(s->emitter.m[14], p.z, 1e-4f);
      EXPECT_NEAR(s->emitter.m[9], 1.0f, 1e-4f) << "the Z axis is +z";
      EXPECT_EQ(s->room, gPlayerRoom);
    }
    const std::vector<HEMISPHERE*> r = rings();
    ASSERT_EQ(r.size(), c.rings ? 2u : 0u);
    if (c.rings) {
      EXPECT_FLOAT_EQ(r[1]->growth, 2.1f);
      EXPECT_FLOAT_EQ(r[0]->growth, -0.45f);
      for (HEMISPHERE* h : r) {
        EXPECT_TRUE(h->flags & HEMISPHERE_FLAT);
        EXPECT_EQ(h->sprite, 65);
        EXPECT_FLOAT_EQ(h->height, 0.4f);
        EXPECT_NEAR(h->frame.m[14], p.z, 1e-4f);
      }
    }
    const std::vector<FXLIGHT*> l = lights();
    ASSERT_EQ(l.size(), c.light ? 1u : 0u);
    if (c.light) {
      for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(l[0]->colour[k], c.light[k]);
      EXPECT_NEAR(l[0]->position.y, p.y, 1e-4f);
      EXPECT_FLOAT_EQ(l[0]->life, 0.5f);
    }
    const SNDEMITTER* onHero = sndemit_from_handle(hero->soundEmitter);
    const SNDEMITTER* onGuard = sndemit_from_handle(guard->soundEmitter);
    EXPECT_EQ(onHero != nullptr, c.sound == ATTACKER);
    EXPECT_EQ(onGuard != nullptr, c.sound == VICTIM);
    // The rings and light run their course in the following passes and are gone after half a second.
    play(31);
    EXPECT_TRUE(rings().empty());
    EXPECT_TRUE(lights().empty());
  }
}

// The hero and the guard in one spot: the hero's facing gives the effect's direction.
TEST_F(H2hFx, CharactersInOneSpotTurnTheEffectAlongTheAttackersFacing) {
  put(guard, 4, 1, 0);
  hero->ai->charFlags &= ~HF_CLAWS_OUT;
  hero->sceneObject->eventWord = 0x10000;
  h2h_hit_fx(hero, guard, H2H_HIT_LANDED);
  ASSERT_NE(gParticleManager.live, nullptr);
  const xmathMatrix& hm = hero->sceneObject->placement[gMatrixBuffer & 1];
  const xmathMatrix& e = gParticleManager.live->emitter;
  const float len = std::sqrt(hm.m[8] * hm.m[8] + hm.m[10] * hm.m[10]);
  EXPECT_NEAR(e.m[1], hm.m[8] / len, 1e-4f);
  EXPECT_NEAR(e.m[9], hm.m[10] / len, 1e-4f);
  for (float v : e.m) EXPECT_FALSE(std::isnan(v));
}

// A raised word that names no channel, or a channel whose bone the model lacks, is a failed
// check and shows nothing.
TEST_F(H2hFx, AMissingChannelOrBoneShowsNothing) {
  plat_set_fatal_hook(test_support::throw_fatal);
  hero->sceneObject->eventWord = 0x1;
  EXPECT_FATAL(h2h_hit_fx(hero, guard, H2H_HIT_LANDED), "Can't find bone 1");
  hero->sceneObject->eventWord = 0x80;  // bone 0x200: the hero's model has none
  EXPECT_FATAL(h2h_hit_fx(hero, guard, H2H_HIT_LANDED), "Can't find bone id from description");
  EXPECT_EQ(gParticleManager.live, nullptr);
  EXPECT_TRUE(lights().empty());
  EXPECT_TRUE(rings().empty());
}

// The strike impact takes the last channel its first per-bone word raises: a burst and the ring
// pair on the hero's own placement, and no light; none raised only logs the animation.
TEST_F(H2hFx, AStrikeImpactAtTheLastRaisedChannel) {
  uint32_t* words = hero->sceneObject->boneWords;
  ASSERT_NE(words, nullptr);
  words[0] = 0x10000 | 0x20000;
  h2h_strike_fx(hero);
  ASSERT_NE(gParticleManager.live, nullptr);
  EXPECT_EQ(gParticleManager.live->def->name, "bangbangimpact3");
  EXPECT_EQ(gParticleManager.live->next, nullptr);
  const xmathVector p = bone(hero, 0x400000);
  EXPECT_NEAR(gParticleManager.live->emitter.m[12], p.x, 1e-4f);
  EXPECT_NEAR(gParticleManager.live->emitter.m[13], p.y, 1e-4f);
  EXPECT_EQ(rings().size(), 2u);
  EXPECT_TRUE(lights().empty());
  particlemgr_clear_scene(nullptr);
  words[0] = 0;
  h2h_strike_fx(hero);
  EXPECT_EQ(gParticleManager.live, nullptr);
  EXPECT_NE(std::string(gDebugText).find("h2h_strike_fx: No Hit Channel when ANIMATED_FLAG_HITFX set. Check anim"),
            std::string::npos)
      << gDebugText;
  plat_set_fatal_hook(test_support::throw_fatal);
  words[0] = 0x80;
  EXPECT_FATAL(h2h_strike_fx(hero), "h2h_strike_fx: Can't find bone id from description");
  EXPECT_EQ(gParticleManager.live, nullptr);
}

}  // namespace
