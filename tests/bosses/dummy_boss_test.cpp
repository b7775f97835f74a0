// A boss made only of the shared routines, in the boss world: three phases, a stun window of two
// hits, guarded and invulnerable states, its strike offered from every side while it is open,
// its defeat and its destroy. The blows reach it through its definition's hit callback, as the
// melee hit test calls it, and, with bodies given to the hero's and the boss's models, through the
// hero's own melee from the pad; the offers come from the hero's own strike-target scan in the
// frame. The grab endings and the return to the default state run as states' enter callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/soldierFight.h"
#include "bosses/boss_world.h"
#include "ai/harek.h"
#include "camera/gamecam.h"
#include "collision/bonecollide.h"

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
int32_t gDummyBlowsMet = 0;  // blows that reached the hit callback, landed or not
int32_t dummyHit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone, uint32_t) {
  ++gDummyBlowsMet;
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
    // The dog tag's model, number 36, of a class.
    m.modelNames.assign(STRIKE_DOG_TAG_MODEL, "none.mdl");
    m.modelNames.push_back("dogtag.mdl");
    m.modelClasses.push_back({"dogtag.mdl", 1, 0, 0});
    dogTag = std::make_unique<scene_test::OwnedModel>(scene_test::chain("dogtag.mdl", 1, 0.2f), 0);
    list(&dogTag->model);
    beforeStart();
    start(m);
    boss = characters.at(0);
    boss->health = boss->maxHealth = 100;
    watch(boss, "dummy");
  }
  // Called once the mission is written, before it is loaded and its characters made.
  virtual void beforeStart() {}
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
  std::unique_ptr<scene_test::OwnedModel> dogTag;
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
  // Three tags lie a metre round him, 2.0 above his feet.
  const float* b = boss->sceneObject->placement[gMatrixBuffer & 1].m;
  int tags = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if ((o->behaviourFlags & STRIKE_REWARD_MARK) && o->sceneObject) {
      const float* p = o->sceneObject->placement[gMatrixBuffer & 1].m;
      EXPECT_NEAR(std::hypot(p[12] - b[12], p[14] - b[14]), 1.0f, 0.01f);
      EXPECT_NEAR(p[13] - b[13], 2.0f, 0.5f);
      ++tags;
    }
  EXPECT_EQ(tags, 3);
  EXPECT_EQ(strikesCountRewardPickups(), 3);
  EXPECT_EQ(name(boss), "dummyDead");
  levelObjectDestroy(boss);
  frames(2);
  EXPECT_EQ(gameCamGetFocusReleaseMode(), 1);
  EXPECT_EQ(gDummy, nullptr);
}

// ---- the hero's own melee ----
// The hero's model and the boss's take their bodies; the hero stands in his fight stance with the
// boss at his right fist and the pad's presses reach the pad record as its read gives them.
class DummyBossMelee : public DummyBoss {
 protected:
  void beforeStart() override { giveBodies(); }
  void SetUp() override {
    DummyBoss::SetUp();
    gPad.held = gPad.previous = 0;
    sOwnPreUpdate = handler.preUpdate;
    handler.preUpdate = [] {
      if (sOwnPreUpdate) sOwnPreUpdate();
      gPad.previous = sHeld;
      sHeld = sPress;
      gPad.held = sPress;
    };
    gMissionFrameCount = 10;  // past the start's first frames: the player's step runs
    ASSERT_EQ(hero->flags & (1u << 13), 0u) << "the hero joins the bone tests";
    ASSERT_EQ(boss->flags & (1u << 13), 0u) << "the boss joins the bone tests";
    // Both in view: their poses (and with them their bounds) are made each frame.
    hero->sceneObject->flags |= OBJECT_FORCED_VISIBLE;
    boss->sceneObject->flags |= OBJECT_FORCED_VISIBLE;
    place(boss, 16, 0, 1.5707964f);
    pinHero(17, 0);
    heroPlacement = hero->sceneObject->placement[gMatrixBuffer & 1];
    heroHeading = hero->ai->heading;
    harekForceState(hero, &harekFightStance);
    frames(2);
    ASSERT_LT(handBone(), hero->sceneObject->model->boneCount());
    const float* h = hero->sceneObject->boneMatrices[gMatrixBuffer & 1][handBone()].m;
    fist = {h[12], h[13], h[14]};
  }
  // The hero back in his stance as he stood, facing as he did, with no target; the boss where his
  // right hand is (its column reaches up past the fist).
  void squareUp() {
    for (xmathMatrix& m : hero->sceneObject->placement) m = heroPlacement;
    hero->ai->heading = heroHeading;
    hero->ai->target = nullptr;
    hero->ai->struckObject = nullptr;
    harekForceState(hero, &harekIdle);
    frames(2);
    place(boss, fist.x, fist.z, 1.5707964f);
    frames(1);
  }
  xmathVector fist{0, 0, 0};
  xmathMatrix heroPlacement{};
  float heroHeading = 0;
  void TearDown() override {
    sPress = sHeld = 0;
    gPad.held = gPad.previous = 0;
    DummyBoss::TearDown();
  }
  uint32_t handBone() const {
    const MODEL* m = hero->sceneObject->model;
    for (uint32_t b = 0; b < m->boneCount(); ++b)
      if (collisionBoneId(m, b) & toollib::HERO_BONE_RIGHT_HAND) return b;
    return ~0u;
  }
  // The button held for a frame, then let go for the frames given.
  void tap(uint64_t button, int after) {
    sPress = button;
    frames(1);
    sPress = 0;
    frames(after);
  }
  static inline void (*sOwnPreUpdate)() = nullptr;
  static inline uint64_t sPress = 0, sHeld = 0;
};

// A punch from the pad: the hero's own attack raises his right hand's hit channel, the melee test
// finds it in the boss's body and the boss's hit callback counts the blow (a fifth of the hero's
// 50) once for the punch; with the hit-immunity bit the same punch meets the body and lands
// nothing.
struct PunchCase {
  const char* label;
  uint32_t behaviour;
};
class DummyBossPunch : public DummyBossMelee, public ::testing::WithParamInterface<PunchCase> {};
TEST_P(DummyBossPunch, APadPunchMeetsTheBossThroughTheHerosOwnMelee) {
  const PunchCase& c = GetParam();
  watch(hero, "hero");
  boss->behaviourFlags |= c.behaviour;
  squareUp();
  trace.clear();
  gDummyBlowsMet = 0;
  tap(BTN_PUNCH, 30);
  boss->behaviourFlags &= ~c.behaviour;
  ASSERT_FALSE(traced("hero: harek").empty());
  EXPECT_EQ(traced("hero: harek").at(0), "hero: harekPunch") << "the pad's punch";
  // A landed blow is the limb's one for the punch; a refused one is offered again at each contact
  // of the fist with the body.
  if (c.behaviour) EXPECT_GE(gDummyBlowsMet, 1) << "the punch met the body";
  else EXPECT_EQ(gDummyBlowsMet, 1) << "the punch landed once";
  const bool lands = !c.behaviour;
  EXPECT_FLOAT_EQ(boss->health, lands ? 90.0f : 100.0f);
  EXPECT_EQ(traced("damage"), lands ? std::vector<std::string>{"damage 10.0"} : std::vector<std::string>{});
  EXPECT_EQ(traced("sound"), lands ? std::vector<std::string>{"sound dummyhurt"} : std::vector<std::string>{});
}
INSTANTIATE_TEST_SUITE_P(States, DummyBossPunch,
                         ::testing::Values(PunchCase{"idle", 0}, PunchCase{"immune", BOSS_HIT_IMMUNE}),
                         [](const ::testing::TestParamInfo<PunchCase>& i) { return std::string(i.param.label); });

// ---- the grab endings and the return to the default state ----
// A character (the boss or the hero) waits a tenth of a second in a holding state, then its frame
// takes it into a state whose enter is one of the endings: letting go of what it holds, making
// whoever it is linked with let go, or (without a fight target) taking the player's default state
// as its return state; the hero is also given free steering by each.
const CONTROL_STATE kLetGo = {"letGo", 2, 0, 1, 1, nullptr, 0, C_miscbossReleaseAndSteerFree, 0, 0, nullptr, 0};
const CONTROL_STATE kLetHeldGo = {"letHeldGo", 2, 0, 1, 1, nullptr, 0, C_miscbossReleaseHeldAndSteerFree, 0, 0, nullptr, 0};
const CONTROL_STATE kBackToDefault = {"backToDefault", 2, 0, 1, 1, nullptr, 0, C_miscbossRestoreDefaultState, 0, 0, nullptr, 0};
const CONTROL_TRANSITION kToLetGo[] = {{&kLetGo, CS_TARGET_STATE, 0, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 102)}}};
const CONTROL_TRANSITION kToLetHeldGo[] = {{&kLetHeldGo, CS_TARGET_STATE, 0, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 102)}}};
const CONTROL_TRANSITION kToBackToDefault[] = {
    {&kBackToDefault, CS_TARGET_STATE, 0, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 102)}}};
const CONTROL_STATE kHoldThenLetGo = {"holding", 2, 0, 1, 1, kToLetGo, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kHoldThenLetHeldGo = {"holding", 2, 0, 1, 1, kToLetHeldGo, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kHoldThenBack = {"holding", 2, 0, 1, 1, kToBackToDefault, 1, 0, 0, 0, nullptr, 0};

struct EndingCase {
  const char* label;
  bool heroEnters;             // else the boss
  const CONTROL_STATE* start;  // the holding state
  bool bossHolds, heroHolds;   // the grab links before
  bool withTarget;             // the entering character has a fight target
  bool bossLinked, heroLinked; // the links after
  bool heroSteersFree;
  bool returnsToDefault;       // the entering character's return state became the player's default
};
class DummyBossEndings : public DummyBoss, public ::testing::WithParamInterface<EndingCase> {};
TEST_P(DummyBossEndings, TheEndingStatesLetGoAndHandBackAsTheirFrameEntersThem) {
  const EndingCase& c = GetParam();
  LEVEL_OBJECT* enters = c.heroEnters ? hero : boss;
  LEVEL_OBJECT* other = c.heroEnters ? boss : hero;
  const CONTROL_STATE* before = &gIdle;
  enters->ai->returnState = before;
  enters->ai->target = c.withTarget ? other : nullptr;
  hero->ai->steerMode = 2;
  boss->grabLink = c.bossHolds ? hero : nullptr;
  hero->grabLink = c.heroHolds ? boss : nullptr;
  enters->ai->currentState = c.start;
  enters->ai->timeInState = 0;
  watch(enters, "entering");
  // Read in the frame that enters the ending (the hero's own frame steers him again afterwards).
  for (int f = 0; f < 20 && traced("entering").empty(); ++f) frames(1);
  EXPECT_EQ(traced("entering"), (std::vector<std::string>{"entering: " + std::string(c.start == &kHoldThenLetGo       ? "letGo"
                                                                                     : c.start == &kHoldThenLetHeldGo ? "letHeldGo"
                                                                                                                      : "backToDefault")}))
      << "the frame entered the ending once";
  EXPECT_EQ(boss->grabLink != nullptr, c.bossLinked);
  EXPECT_EQ(hero->grabLink != nullptr, c.heroLinked);
  EXPECT_EQ(hero->ai->steerMode == 0, c.heroSteersFree) << hero->ai->steerMode;
  EXPECT_EQ(enters->ai->returnState, c.returnsToDefault ? &gPlayerDefaultState : before);
  boss->grabLink = hero->grabLink = nullptr;
  enters->ai->target = nullptr;
  hero->ai->currentState = &game_frame_test::kStill;
  controlStateSet(boss, &gIdle, 0);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, DummyBossEndings,
    ::testing::Values(
        // let go of what one holds
        EndingCase{"bossLetsGo", false, &kHoldThenLetGo, true, true, false, false, true, false, false},
        EndingCase{"heroLetsGo", true, &kHoldThenLetGo, true, true, false, true, false, true, false},
        EndingCase{"heroLetsGoOfNothing", true, &kHoldThenLetGo, false, false, false, false, false, true, false},
        // make the one linked let go
        EndingCase{"bossMakesHeroLetGo", false, &kHoldThenLetHeldGo, true, true, false, true, false, false, false},
        EndingCase{"heroMakesBossLetGo", true, &kHoldThenLetHeldGo, true, true, false, false, true, true, false},
        EndingCase{"heroUnlinked", true, &kHoldThenLetHeldGo, true, false, false, true, false, true, false},
        // back to the default state without a fight target only
        EndingCase{"heroWithoutTarget", true, &kHoldThenBack, false, false, false, false, false, true, true},
        EndingCase{"heroWithTarget", true, &kHoldThenBack, false, false, true, false, false, false, false},
        EndingCase{"bossWithoutTarget", false, &kHoldThenBack, false, false, false, false, false, false, true}),
    [](const ::testing::TestParamInfo<EndingCase>& i) { return std::string(i.param.label); });
}  // namespace
