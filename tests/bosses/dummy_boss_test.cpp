// A boss made only of the shared routines, in the boss world: three phases, a stun window of two
// hits, guarded and invulnerable states, its strike offered from every side while it is open,
// its defeat and its destroy. The blows reach it through its definition's hit callback, as the
// melee hit test calls it; the offers come from the hero's own strike-target scan in the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/soldierFight.h"
#include "bosses/boss_world.h"
#include "camera/gamecam.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

constexpr int16_t kDummyType = 4;
LEVEL_OBJECT* gDummy = nullptr;
BOSS_SAVED_SETTINGS gDummySaved;
int32_t gDummyDefeats = 0;

// The test's entries after the program's callbacks.
enum : uint16_t { DUMMY_INIT, DUMMY_HIT, DUMMY_CHECK, DUMMY_DESTROY, DUMMY_STUN_ENTER, DUMMY_COUNT };
std::vector<CS_CALLBACK>& table() {
  static std::vector<CS_CALLBACK> t;
  return t;
}
uint16_t index(uint16_t entry) { return uint16_t(gControlStateCallbackCount + entry); }

CONTROL_STATE gIdle, gDead, gStunned, gGuards[4];
CONTROL_TRANSITION gStunnedOut[1];
CONTROL_STATE_DEF gDummyDef;

BOSS_HIT_RULE rule() {
  BOSS_HIT_RULE r;
  r.hurtScript = "dummyhurt";
  return r;
}

void dummyInit(LEVEL_OBJECT* boss) {
  BOSS_SETUP s;
  s.global = &gDummy;
  s.phases = 3;
  s.changes = BOSS_SAVED_SETTINGS::RELEASE_MODE;
  s.releaseMode = 3;
  s.turnSpeed = 0.1f;
  miscbossInit(boss, s, &gDummySaved);
}
int32_t dummyHit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone, uint32_t) {
  if (boss->ai->currentState == &gStunned) miscbossCountStunHit(boss, nullptr);
  const int32_t landed = miscbossHit(boss, attacker, zone, rule());
  if (landed && boss->health <= 0 && boss->ai->currentState != &gDead) {
    controlStateSet(boss, &gDead, 0);
    ++gDummyDefeats;
    miscbossBossDefeated(boss);
  }
  return landed;
}
void dummyStrikeCheck(LEVEL_OBJECT* boss) { miscbossOfferBossStrikeFromSide(boss); }
void dummyDestroy(LEVEL_OBJECT*) { miscbossDestroy(&gDummySaved, nullptr, 0, nullptr, 0, &gDummy); }
int32_t dummyStunEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  boss->ai->bossStunDuration = 1.0f;
  boss->ai->bossStunHits = 2;
  return miscbossOpenStunWindow(boss, s);
}

void buildTables() {
  std::vector<CS_CALLBACK>& t = table();
  t.assign(gControlStateCallbacks, gControlStateCallbacks + gControlStateCallbackCount);
  t.push_back(csInitCallback("dummyInit", dummyInit));
  t.push_back(csHitCallback("dummyHit", dummyHit));
  t.push_back(csOverrideCallback("dummyStrikeCheck", dummyStrikeCheck));
  t.push_back(csDestroyCallback("dummyDestroy", dummyDestroy));
  t.push_back(csStateCallback("dummyStunEnter", dummyStunEnter));
  controlStateUseCallbacks(t.data(), t.size());
  // Every state loops the model's animation 2.
  gIdle = {"dummyIdle", 2, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  gDead = {"dummyDead", 2, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, csBit(5)};
  static const char* const guardNames[4] = {"dummyGuard0", "dummyGuard5", "dummyGuard10", "dummyGuard27"};
  const int bits[4] = {0, 5, 10, 27};
  for (int i = 0; i < 4; ++i) gGuards[i] = {guardNames[i], 2, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, csBit(bits[i])};
  gStunnedOut[0] = {&gIdle, CS_TARGET_STATE, 0, CST_BLEND_01, {csCond(CSCOND_CALLBACK, C_miscbossIsStunWindowClosed)}};
  // Stunned: guarded, so only the window's vulnerability offers it; blows land there.
  gStunned = {"dummyStunned", 2, 0, 1, 1, gStunnedOut, 1, index(DUMMY_STUN_ENTER), C_miscbossUpdateStunWindow,
              C_miscbossClearVulnerable, nullptr, 0};
  gDummyDef = CONTROL_STATE_DEF{"dummy", &gIdle, 1.0f, 0x67fc79e, ~uint64_t(0), index(DUMMY_INIT), 0, 0, 0, nullptr, nullptr, nullptr};
  gDummyDef.hit = index(DUMMY_HIT);
  gDummyDef.override = index(DUMMY_CHECK);
  gDummyDef.destroy = index(DUMMY_DESTROY);
}

class DummyBoss : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    buildTables();
    gControlStateDefOverlay[kDummyType] = gDummyDef;
    gDummy = nullptr;
    gDummyDefeats = 0;
    MissionWriter m = corridor();
    toollib::CharTypeSpec t;
    t.typeIndex = kDummyType;
    t.killReward = 3;
    m.addCharacter("dummy", m.addCharacterType("rat", t), 16, 0, 0, 1);
    start(m);
    boss = characters.at(0);
    boss->health = boss->maxHealth = 100;
    watch(boss, "dummy");
  }
  // The release mode in force before the battle.
  void heroMade() override { gameCamSetFocusReleaseMode(1); }
  void TearDown() override {
    gControlStateDefOverlay[kDummyType] = CONTROL_STATE_DEF{};
    BossWorld::TearDown();
    controlStateUseCallbacks(nullptr, 0);
    gDummy = nullptr;
  }
  int32_t blow() {
    const CS_CALLBACK* h = controlStateCallback(boss->ai->stateDef->hit, CS_CB_DEF_HIT);
    return h ? h->hit(boss, hero, 0x40, 0) : -1;
  }
  // The hero 1.0 from the boss on the side given (the boss faces +x), facing the way given.
  void heroAt(float dx, float dz, float fx, float fz) {
    place(boss, 16, 0, 1.5707964f);
    pinHero(16 + dx, dz);
    for (xmathMatrix& m : hero->sceneObject->placement) {
      m.m[8] = fx, m.m[9] = 0, m.m[10] = fz;
      m.m[0] = fz, m.m[1] = 0, m.m[2] = -fx;
    }
  }
  LEVEL_OBJECT* boss = nullptr;
};

TEST_F(DummyBoss, ItIsABossOfThreePhasesAfterItsInit) {
  EXPECT_EQ(gDummy, boss);
  EXPECT_TRUE(boss->stateFlags & BOSS_FLAG);
  EXPECT_EQ(gBossPhaseCount, 3);
  EXPECT_EQ(gBossPhase, 0);
  EXPECT_EQ(gameCamGetFocusReleaseMode(), 3);
  EXPECT_FLOAT_EQ(boss->ai->turnSpeedMax, 0.1f);
  EXPECT_EQ(name(boss), "dummyIdle");
}

TEST_F(DummyBoss, BlowsAreRefusedInItsInvulnerableStatesAndWithTheImmunityBit) {
  for (CONTROL_STATE& g : gGuards) {
    SCOPED_TRACE(g.name);
    controlStateSet(boss, &g, 0);
    frames(1);
    ASSERT_EQ(name(boss), g.name);
    EXPECT_EQ(blow(), 0);
    EXPECT_FLOAT_EQ(boss->health, 100.0f);
  }
  controlStateSet(boss, &gIdle, 0);
  boss->behaviourFlags |= BOSS_HIT_IMMUNE;
  EXPECT_EQ(blow(), 0);
  boss->behaviourFlags &= ~BOSS_HIT_IMMUNE;
  EXPECT_TRUE(traced("damage").empty());
  EXPECT_EQ(blow(), 1);
  EXPECT_FLOAT_EQ(boss->health, 90.0f) << "the hero's 50 counts a fifth on a boss";
  EXPECT_EQ(traced("damage"), std::vector<std::string>{"damage 10.0"});
  ASSERT_EQ(traced("head").size(), 1u);
  const std::string head = traced("head")[0];
  EXPECT_TRUE(head == "head 2" || head == "head 3" || head == "head 4") << head;
  EXPECT_EQ(traced("sound"), std::vector<std::string>{"sound dummyhurt"});
}

TEST_F(DummyBoss, TheStunWindowOpensAfterTwoHitsAndOffersItFromEverySide) {
  boss->health = 50;
  controlStateSet(boss, &gStunned, 0);
  EXPECT_EQ(gBossPhase, 1) << "half health: the middle phase";
  struct Side {
    const char* label;
    float dx, dz, fx, fz;
    int32_t relation;
  } sides[] = {
      {"front", 1.0f, 0, -1, 0, BOSS_STRIKE_FRONT},
      {"back", -1.0f, 0, 1, 0, BOSS_STRIKE_BACK},
      {"one side", 0, 1.0f, 0, -1, BOSS_STRIKE_NEG_SIDE},
      {"the other", 0, -1.0f, 0, 1, BOSS_STRIKE_POS_SIDE},
  };
  hero->ai->target = boss;
  heroAt(1.0f, 0, -1, 0);
  frames(1);
  EXPECT_EQ(miscbossOfferedRelation(), -1) << "guarded and not yet vulnerable";
  EXPECT_EQ(blow(), 1);
  frames(1);
  EXPECT_EQ(gBossVulnerable, 0);
  EXPECT_EQ(blow(), 1);
  frames(1);
  EXPECT_EQ(gBossVulnerable, 1) << "the first update after the second hit";
  for (const Side& s : sides) {
    SCOPED_TRACE(s.label);
    gStrikeTargetPrevious = {};
    heroAt(s.dx, s.dz, s.fx, s.fz);
    frames(1);
    EXPECT_EQ(miscbossOfferedRelation(), s.relation);
    EXPECT_EQ(gStrikeTargetFrontObject, boss);
  }
  frames(60);
  EXPECT_EQ(gBossVulnerable, 0) << "lost at the close";
  EXPECT_EQ(name(boss), "dummyIdle");
}

TEST_F(DummyBoss, ItIsDefeatedOnceAndItsDestroyPutsBackTheReleaseMode) {
  for (int i = 0; i < 12; ++i) {
    blow();
    frames(1);
  }
  EXPECT_LE(boss->health, 0.0f);
  EXPECT_EQ(gDummyDefeats, 1);
  EXPECT_EQ(traced("trigger"), std::vector<std::string>{"trigger 31"});
  EXPECT_EQ(traced("dog tags"), std::vector<std::string>{"dog tags 2.0 3"});
  EXPECT_EQ(name(boss), "dummyDead");
  levelObjectDestroy(boss);
  frames(2);
  EXPECT_EQ(gameCamGetFocusReleaseMode(), 1);
  EXPECT_EQ(gDummy, nullptr);
}
}  // namespace
