// Vorsaad's charge ball in the boss world: held at his hand, thrown at the hero by his bolt
// attack, hurting him or ending at a wall or the floor, and a state it does not know.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/weapons.h"
#include "bosses/boss_world.h"
#include "bosses/bosses.h"
#include "bosses/vorsaad.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/levelobj.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;
using toollib::ScriptAsm;

// Each test gets the boss's model and animations listed before the mission starts, and the debug
// text gathered in one string. Tests that set up their state by hand call start(mission()); those
// that need the running fight go through startBattle(), which ends with the boss standing on a
// floor.
class VorsaadBall : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    model = std::make_unique<scene_test::OwnedModel>(toollib::vorsaadModelSpec("vorsaad"));
    for (const toollib::AnimSpec& a : toollib::vorsaadAnimSpecs()) model->add(a);
    list(&model->model);
    // The hero's body: the ball meets his collision box.
    giveBodies();
    // The hit flag is a global and outlives a test, so it goes back to 0 here; later checks read 1
    // as a hit made in this test.
    gVorsaadBallHitHero = 0;
    log().clear();
    // The lambda captures nothing, so it can be passed as a plain function pointer; it reaches the
    // text through the static log().
    d3d_log_set_observer([](const char* text) { log() += text; });
  }
  void TearDown() override {
    // The observer goes first, so lines written while the world is torn down no longer reach the
    // string.
    d3d_log_set_observer(nullptr);
    BossWorld::TearDown();
  }
  // The debug lines written since the test began (or the last clear).
  static std::string& log() {
    // One string serves every test of the fixture, which is why SetUp clears it before the
    // observer is set.
    static std::string text;
    return text;
  }
  static bool logged(const std::string& line) { return log().find(line) != std::string::npos; }
  // The corridor with the boss (character 1) on the floor at (14, 0, 0), in the hero's room.
  static MissionWriter mission() {
    MissionWriter m = corridor();
    toollib::CharTypeSpec t;
    t.typeIndex = VORSAAD_TYPE;
    m.addCharacter("vorsaad", m.addCharacterType("vorsaad", t), 14, 0, 0, 1);
    return m;
  }
  LEVEL_OBJECT* boss() const { return characters.at(0); }
  // Runs a one-command script on character 1 and steps the executor by hand, so the fight flag can
  // be checked at once, before a frame has passed.
  void startBattle(MissionWriter m) {
    const int32_t s = m.addScript(ScriptAsm().character(1).cmd(265).ret());
    start(m);
    ASSERT_NE(scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
    ASSERT_EQ(gVorsaadFightActive, 1);
    // The battle's start gives him the floor beneath him (the scripted hover kept him off it).
    ASSERT_NE(boss()->floor, nullptr);
  }
  // The cast holds only for a slot of kind PK_CHARGE_BALL, whose record carries this block as its
  // extra data.
  static CHARGE_BALL_BLOCK* block(PROJECTILE_SLOT* s) { return static_cast<CHARGE_BALL_BLOCK*>(s->record->extra); }
  static bool alive(const PROJECTILE_SLOT* s) { return (s->flags & PROJECTILE_LIVE) != 0; }
  static xmathVector hand(const LEVEL_OBJECT* o) {
    // Reads the hand bone from the previous matrix buffer, the pose a held ball follows; elements
    // 12 to 14 are the bone's position.
    const float* m = o->sceneObject->boneMatrices[gPrevMatrixBuffer & 1][VORSAAD_RIGHT_HAND].m;
    return {m[12], m[13], m[14]};
  }
  static float distance(const xmathVector& a, const xmathVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  }
  // Frames until the ball ends (at most the limit); answers whether it did.
  bool flyOut(PROJECTILE_SLOT* s, int limit = 120) {
    // The live flag is tested before each frame, so a ball that has already ended costs no frame.
    for (int f = 0; f < limit && alive(s); ++f) frames(1);
    return !alive(s);
  }
  std::unique_ptr<scene_test::OwnedModel> model;
};

TEST_F(VorsaadBall, AHeldBallFollowsTheHoldersHand) {
  start(mission());
  frames(2);
  PROJECTILE_SLOT* s = WepTypes_CreateChargeBall(boss(), VORSAAD_RIGHT_HAND, 7);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags & 0xFF, uint32_t(PK_CHARGE_BALL));
  EXPECT_EQ(s->record->type, &gWeaponTypes[WT_VORSAAD_CHARGE]);
  EXPECT_EQ(s->record->impact, &WepTypes_ImpactChargeBall);
  EXPECT_EQ(s->record->owner, boss());
  ASSERT_NE(block(s), nullptr);
  EXPECT_EQ(block(s)->state, CHARGE_BALL_HELD);
  EXPECT_EQ(block(s)->holder, boss());
  EXPECT_EQ(block(s)->word, 7);
  EXPECT_EQ(block(s)->spare, -1);
  EXPECT_EQ(block(s)->floor, boss()->floor);
  EXPECT_LT(distance(s->record->position, hand(boss())), 1e-4f) << "made at his hand";
  const xmathVector before = s->record->position;
  // He moves 4 along the corridor: the ball follows his hand as his pose of the frame before
  // gives it.
  for (int k = 1; k <= 4; ++k) {
    place(boss(), 14.0f - float(k), 0);
    frames(1);
  }
  // Three more frames at rest let the previous pose catch up with the last move, so ball and hand
  // can be compared closely. His x went from 14 to 10, hence the 4 below.
  frames(3);
  EXPECT_LT(distance(s->record->position, hand(boss())), 1e-4f);
  EXPECT_NEAR(s->record->position.x, before.x - 4.0f, 1e-3f);
  EXPECT_TRUE(alive(s)) << "a held ball stays";
}

TEST_F(VorsaadBall, HisBoltAttackThrowsTheBallAtTheHeroAndHurtsHim) {
  startBattle(mission());
  frames(1);
  // 1000 health outlasts the blow, which is 300 at a magnetism of 100, so the loss can be measured
  // in full.
  hero->maxHealth = hero->health = 1000.0f;
  // Set by hand, so that the last check can show the hit clearing it.
  hero->worldFlags |= VORSAAD_HERO_HELD;
  controlStateSet(boss(), &vbBoltAim, 0);
  // Entering at the aim state skips the choice of attack; the loop waits until the fire state has
  // put its ball into the battle record.
  for (int f = 0; f < 300 && !gVorsaadBattle.bolt; ++f) frames(1);
  PROJECTILE_SLOT* s = gVorsaadBattle.bolt;
  ASSERT_NE(s, nullptr) << "the bolt is made on entering the fire state";
  ASSERT_EQ(s->flags & 0xFF, uint32_t(PK_CHARGE_BALL));
  EXPECT_EQ(block(s)->state, CHARGE_BALL_HELD);
  trace.clear();
  for (int f = 0; f < 300 && block(s) && block(s)->state == CHARGE_BALL_HELD; ++f) frames(1);
  ASSERT_TRUE(alive(s));
  EXPECT_EQ(block(s)->state, CHARGE_BALL_THROWN) << "released when the fire state ends";
  EXPECT_EQ(gVorsaadBattle.bolt, nullptr);
  EXPECT_EQ(traced("sound vorsaad_bolt_launch").size(), 1u);
  // Worked out at the release, before the flight. The tolerance of 0.5 below leaves room for the
  // magnetism to drift by about 0.33 until the hit.
  const float expected = 150.0f + 1.5f * gVorsaadMagnetism;
  const float health = hero->health;
  float closest = distance(s->record->position, where(hero));
  for (int f = 0; f < 120 && alive(s); ++f) {
    frames(1);
    // Asked again after the frame, since the ball may have ended in it; the position is read from
    // a live ball only. The distance must shrink on every frame, not just overall.
    if (alive(s)) {
      const float d = distance(s->record->position, where(hero));
      EXPECT_LT(d, closest) << "it flies at him";
      closest = d;
    }
  }
  ASSERT_FALSE(alive(s)) << "the ball ends when it meets him";
  EXPECT_TRUE(logged("ravvik Ouch I hit")) << log();
  EXPECT_NEAR(health - hero->health, expected, 0.5f);
  EXPECT_GT(expected, 150.0f) << "the magnetism adds to it";
  EXPECT_EQ(gVorsaadBallHitHero, 1);
  EXPECT_FALSE(hero->worldFlags & VORSAAD_HERO_HELD);
}

TEST_F(VorsaadBall, TheBallsDamageIs150MoreWhileHisMagnetismIsOn) {
  start(mission());
  struct Case {
    int32_t fight;
    float magnetism, damage;
  } cases[] = {{0, 100.0f, 150.0f}, {1, 0.0f, 150.0f}, {1, 40.0f, 210.0f}, {1, 100.0f, 300.0f}};
  // Without a fight the magnetism is ignored: 100 still gives 150. In a fight each point adds 1.5,
  // so 40 gives 150 + 60 = 210.
  for (const Case& c : cases) {
    gVorsaadFightActive = c.fight;
    gVorsaadMagnetism = c.magnetism;
    EXPECT_FLOAT_EQ(Vorsaad_ChargeBallDamage(), c.damage) << c.fight << " " << c.magnetism;
  }
  // Both are globals, so they are put back before the next test.
  gVorsaadFightActive = 0;
  gVorsaadMagnetism = 0;
}

TEST_F(VorsaadBall, AThrownBallEndsAtAWallOrTheFloor) {
  struct Case {
    const char* label;
    float heroX, heroZ;
    bool noFloor;
    const char* line;
  } cases[] = {
      {"the hero beyond the corridor's side", 16, 9, false, "I done hit the wall\n"},
      {"the hero beyond the corridor's end", 26, 0, false, "I done hit the wall\n"},
      {"a holder without a floor", 18, 0, true, "I done hit the floor\n"},
  };
  startBattle(mission());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    pinHero(c.heroX, c.heroZ);
    frames(1);
    hero->maxHealth = hero->health = 1000.0f;
    gVorsaadBallHitHero = 0;
    const xmathVector at = where(boss());
    // Finds the floor under his present place, so the balls of the first two cases are made with
    // one.
    levelObjectFindFloor(boss(), &at, 0);
    NAVI_TRIANGLE* floor = boss()->floor;
    // The ball takes its holder's floor when it is made. Clearing it for that one call gives a
    // ball without a floor, while the boss gets his own back at once.
    if (c.noFloor) boss()->floor = nullptr;
    PROJECTILE_SLOT* s = WepTypes_CreateChargeBall(boss(), VORSAAD_RIGHT_HAND, 0);
    boss()->floor = floor;
    ASSERT_NE(s, nullptr);
    // Throws the ball directly, without the attack's states.
    Vorsaad_AimChargeBall(s);
    log().clear();
    ASSERT_TRUE(flyOut(s));
    EXPECT_TRUE(logged(c.line)) << log();
    EXPECT_FALSE(logged("Ouch")) << log();
    EXPECT_FLOAT_EQ(hero->health, 1000.0f);
    EXPECT_EQ(gVorsaadBallHitHero, 0);
  }
}

TEST_F(VorsaadBall, ADroppedBallEndsAndAnUnknownStateIsLogged) {
  start(mission());
  frames(2);
  PROJECTILE_SLOT* s = WepTypes_CreateChargeBall(boss(), VORSAAD_RIGHT_HAND, 0);
  ASSERT_NE(s, nullptr);
  // 5 stands for a state the ball's step does not handle; it is written straight into the block.
  block(s)->state = 5;
  log().clear();
  frames(3);
  size_t lines = 0;
  // Searching on from at + 1 counts each occurrence once.
  for (size_t at = log().find("vorsaad's weapon got in unhandled state\n"); at != std::string::npos;
       at = log().find("vorsaad's weapon got in unhandled state\n", at + 1))
    ++lines;
  EXPECT_EQ(lines, 3u) << "once a frame";
  EXPECT_TRUE(alive(s)) << "nothing else";
  block(s)->state = CHARGE_BALL_FINISHED;
  hero->worldFlags |= VORSAAD_HERO_HELD;
  frames(1);
  EXPECT_FALSE(alive(s));
  EXPECT_FALSE(hero->worldFlags & VORSAAD_HERO_HELD);
}
// The hold variant of his lift: the hero struggles at the top of the beam while the boss turns a
// bolt on him; the bolt's hit lets go of him and the last hold state knocks him down.
TEST_F(VorsaadBall, TheHoldVariantKeepsTheHeroUntilHisBoltHitsHim) {
  startBattle(mission());
  frames(1);
  hero->maxHealth = hero->health = 1000.0f;
  // Watching starts before the state is set, so vbHoldStart is in the trace too.
  watch(boss(), "boss");
  controlStateSet(boss(), &vbHoldStart, 0);
  for (int f = 0; f < 900 && boss()->ai->currentState != &vbHoldAim; ++f) frames(1);
  ASSERT_EQ(name(boss()), "vbHoldAim") << "the top of the lift";
  EXPECT_EQ(gVorsaadBattle.throwStage, int32_t(VORSAAD_DROP));
  EXPECT_TRUE(hero->worldFlags & VORSAAD_HERO_HELD);
  EXPECT_EQ(name(hero), "harekStruggle");
  const float held = hero->health;
  EXPECT_FLOAT_EQ(held, 1000.0f) << "no drop in the hold";
  log().clear();
  for (int f = 0; f < 900 && boss()->ai->currentState != &vbLiftEnd; ++f) {
    frames(1);
    if (boss()->ai->currentState == &vbHoldRelease) {
      // The hit clears the held bit, so during the release the bit may be missing only once the
      // hit flag is set.
      EXPECT_TRUE((hero->worldFlags & VORSAAD_HERO_HELD) || gVorsaadBallHitHero) << "held until the bolt comes";
    }
  }
  ASSERT_EQ(name(boss()), "vbLiftEnd");
  const std::vector<std::string> expected = {"boss: vbHoldStart", "boss: vbHold",        "boss: vbHoldAim",
                                             "boss: vbHoldBolt",  "boss: vbHoldRelease", "boss: vbLiftEnd"};
  // The whole list is compared, so a skipped, repeated or reordered state fails.
  EXPECT_EQ(traced("boss: "), expected);
  EXPECT_TRUE(logged("ravvik Ouch I hit")) << log();
  EXPECT_EQ(gVorsaadBallHitHero, 1);
  EXPECT_LT(hero->health, held) << "the bolt hurt him";
  EXPECT_FALSE(hero->worldFlags & VORSAAD_HERO_HELD);
  EXPECT_NE(name(hero), "harekStruggle") << "let go";
  EXPECT_EQ(gVorsaadBattle.beamOn, 0u);
  EXPECT_EQ(gVorsaadBattle.pullingHero, 0u);
}
}  // namespace
