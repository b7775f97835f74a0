// The hero struck, staggered, knocked down and grabbing, on a writer-built mission of the
// corridor: the hero's definition's hit callback with its blocks, refusals and the soldiers'
// damage; his stagger and its struggle through his own frames; the knock-down, get-up and
// collapse; the grab of a guard in front of him, the hold, the punch and the throw.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/statehooks.h"
#include "ai/unistate.h"
#include "bosses/brontavex.h"
#include "bosses/drulmak.h"
#include "bosses/kelvamorr.h"
#include "bosses/ladyvessalinth.h"
#include "bosses/tolvoleader.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "camera/camera.h"
#include "core/main.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "psys/debris.h"
#include "propmodel.h"
#include "soldier_room.h"
#include "support/calls.h"

namespace {

// These four states differ only in their name and last field, so swapping one for another changes
// a single condition. With 0 nothing special happens, bit 61 lets a blow through a block, 0x8 lets
// the hero grab whoever is in the state, and 0x1 makes the hero in it refuse hits and staggers.
const CONTROL_STATE kQuiet = {"quiet", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kUnblockable = {"unblockable", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, uint64_t(1) << 61};
const CONTROL_STATE kGrabbable = {"grabbable", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x8};
const CONTROL_STATE kLocked = {"locked", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x1};


// Common ground for the hero's tests. SetUp makes only the world and the models; a test must call
// loadFighters before it touches hero or guard, which are null until then. After that hit()
// strikes the hero, into() forces a state on him and frames() runs him while recording the states
// he walks through.
class HeroHits : public soldier_test::SoldierRoom {
 protected:
  void SetUp() override {
    setUpWorld(71);
    makeGuardAndHeroModels();
    gWorldFlags = 0;
    gPlayerInvulnerable = 0;
    // The pad and the modules' data are globals that outlive a test, so they are put back to rest
    // here. A waggleTarget of -1 means that no stick struggle is running; 0 or more would be an
    // amount to reach.
    gPad.held = gPad.previous = 0;
    gPad.leftProcX = gPad.leftProcY = 0;
    gPad.waggleTarget = -1;
    harekResetModule();
    soldierFightResetRepeats();
  }
  void TearDown() override {
    gPad.held = gPad.previous = 0;
    gPad.leftProcX = gPad.leftProcY = 0;
    gPad.waggleTarget = -1;
    SoldierRoom::TearDown();
    // Cleared after the room is torn down, so that the next test does not start with a player
    // pointer left from this one.
    gPlayerLevelObject = nullptr;
  }
  // The corridor with the hero at x 3, z 0 facing +z and the guard in front of him at the distance.
  void loadFighters(float distance = 1.0f, int32_t guardTypeId = -1, int16_t guardTypeIndex = -1) {
    toollib::MissionWriter m = twoRooms();
    toollib::CharTypeSpec t = toollib::guardType();
    t.styleSet = 0;
    // The type index has to go into the character type before load(), because the guard is created
    // further down from the loaded mission record. Record 0 is the hero and record 1 the guard,
    // which is why characters[1] gets the new type.
    if (guardTypeIndex >= 0) t.typeIndex = guardTypeIndex;
    const int32_t type = m.addCharacterType("grunt", t);
    m.characters[1].type = type;
    load(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->ai, nullptr);
    ASSERT_EQ(hero->ai->stateDef, &gHarekStateDef);
    guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, nullptr);
    ASSERT_NE(guard, nullptr);
    if (guardTypeId >= 0) guard->typeId = guardTypeId;
    put(hero, 3, 0, 0);
    put(guard, 3, distance, 0);
    hero->ai->heading = 0;
    // A round 1000 lets a blow's damage be read off directly: a hit of 40 leaves 960. The guard's
    // state is replaced as well, since the hit callback looks at the attacker's current state and
    // his own opening state would otherwise decide the outcome.
    hero->health = hero->maxHealth = 1000.0f;
    guard->ai->target = hero;
    guard->ai->currentState = &kQuiet;
    guard->sceneObject->flags |= 0x30000;  // a camera sees him
    guard->linkWord |= 1;                   // and draws his room
  }
  int32_t hit(LEVEL_OBJECT* attacker, int16_t bone = 0, uint32_t info = 0) {
    // The blow goes through the callback table of the hero's definition, the way a definition's
    // hit handler is looked up, and not to a function by name. The callback answers 1 for a hit it
    // dealt with, blocked ones included, and 0 for a refused one; -1 can only mean that the table
    // held no hit entry.
    const CS_CALLBACK* cb = controlStateCallback(hero->ai->stateDef->hit, CS_CB_DEF_HIT);
    EXPECT_NE(cb, nullptr);
    return cb ? cb->hit(hero, attacker, bone, info) : -1;
  }
  // Forcing a state does its entry work at once: after into(&harekGrabTake) the guard is already
  // held before a frame has run. Tests that assign currentState directly skip that work on purpose
  // of the check, as with kLocked.
  void into(const CONTROL_STATE* s) { harekForceState(hero, s); }
  // The hero's frames; answers the states walked.
  std::vector<std::string> frames(int n) {
    // Runs one frame at a time so that the pad can be aged between frames, and drops repeats of
    // the state last noted. Frames spent in A, A, B, B, A give A, B, A: the list tells the order
    // of the states, not how long each lasted.
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i) {
      const std::vector<std::string> s = run(hero, 1);
      for (const std::string& x : s)
        if (seen.empty() || seen.back() != x) seen.push_back(x);
      // Makes a button held through several frames differ from the frame before on its first frame
      // alone, so it counts as one press and then as a hold.
      gPad.previous = gPad.held;
    }
    return seen;
  }
  static std::string joined(const std::vector<std::string>& v) {
    // One string per walk lets a whole sequence be compared, and printed on failure, in a single
    // check. The states A and B become "A B", with no space at either end.
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : " ") + s;
    return out;
  }
  LEVEL_OBJECT* hero = nullptr;
  LEVEL_OBJECT* guard = nullptr;
  std::unique_ptr<toollib::OwnedModel> gun;  // outlives the objects made on it
};

// ---- the hit callback ----
struct BlockCase {
  // Also becomes the name of the generated test, so it must be unique among the cases and made of
  // letters, digits and underscores only.
  const char* what;
  uint32_t charFlags;
  // In the cases below 1 is a high hit, 2 a middle one and 4 a low one. The high block stops 1 and
  // 2 but lets 4 through; the low block stops 4.
  uint32_t info;            // the hit's height bits
  int32_t attackerType;     // 4, 18: bosses
  bool unblockable;         // the attacker's state has bit 61
  // A low block held while standing, without HF_HIDDEN, still takes no damage but answers with
  // harekBlockHigh; only the crouched one reaches harekBlockLow.
  const char* state;        // the hero's state after the hit
  bool hurt;
};
class HeroBlocks : public HeroHits, public testing::WithParamInterface<BlockCase> {};
TEST_P(HeroBlocks, BlocksHoldUnlessTheAttackersStateCannotBeBlocked) {
  const BlockCase& c = GetParam();
  loadFighters();
  guard->typeId = c.attackerType;
  guard->ai->currentState = c.unblockable ? &kUnblockable : &kQuiet;
  into(&harekFightStance);
  // Added after the stance has been entered, so that nothing the entry does to charFlags can take
  // the block away before the blow lands.
  hero->ai->charFlags |= c.charFlags;
  // A blocked blow is still an accepted one and answers 1. Whether the block held shows in the
  // state and the health checked next, not in this answer.
  EXPECT_EQ(hit(guard, 0, c.info), 1);
  EXPECT_STREQ(hero->ai->currentState->name, c.state);
  if (c.hurt) {
    EXPECT_LT(hero->health, 1000.0f);
  } else {
    EXPECT_FLOAT_EQ(hero->health, 1000.0f) << "a block takes nothing";
  }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroBlocks,
    testing::Values(BlockCase{"highBlockHigh", HF_HIGH_BLOCK, 1, 0, false, "harekBlockHigh", false},
                    BlockCase{"highBlockMiddleAgainstBoss", HF_HIGH_BLOCK, 2, 18, false, "harekBlockHigh", false},
                    BlockCase{"highBlockUnblockableBoss", HF_HIGH_BLOCK, 1, 4, true, "uniHitReaction", true},
                    BlockCase{"highBlockLowHit", HF_HIGH_BLOCK, 4, 0, false, "uniHitReaction", true},
                    BlockCase{"lowBlockCrouched", HF_LOW_BLOCK | HF_HIDDEN, 4, 0, false, "harekBlockLow", false},
                    BlockCase{"lowBlockStanding", HF_LOW_BLOCK, 4, 0, false, "harekBlockHigh", false},
                    BlockCase{"noBlock", 0, 1, 0, false, "uniHitReaction", true}),
    [](const testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.what); });

// The bosses' blows the hit callback treats apart, by the attacker's type and current state.
TEST_F(HeroHits, BossBlowsTakeTheHeroIntoTheirOwnReactionsByTheBosssState) {
  struct Case {
    const char* what;
    int32_t type;
    const CONTROL_STATE* bossState;
    const char* heroState;
    // An exact figure pins the blow's own damage: the stun blow takes 100 of 1000 and leaves 900,
    // the slam takes 30, a grab takes 450 and leaves 550, and the two staggering blows take
    // nothing.
    float healthAfter;  // -1: any hurt
    int32_t grabVariant;  // -1: not read
  };
  const Case cases[] = {
      {"kelvamorr tackle staggers", 4, &kelvaTackle, "harekKnockBack", 1000.0f, -1},
      {"kelvamorr heavy swipe staggers", 4, &kelva68HeavySwipe, "harekKnockBack", 1000.0f, -1},
      {"kelvamorr idle is ordinary", 4, &kelvaIdle, "uniHitReaction", -1.0f, -1},
      {"squad leader stun blow knocks down", 13, &tolvoStunBlow10007, "harekKnockedDown", 900.0f, -1},
      {"squad leader slash is ordinary", 13, &tolvoSlash30015, "uniHitReaction", -1.0f, -1},
      {"drulmak swipe grabs the other way", 18, &drulmakSwipeLeft, "", 550.0f, 1},
      {"drulmak charge end grabs", 18, &drulmakChargeEnd, "", 550.0f, 0},
      {"drulmak pound does not grab", 18, &drulmakPound, "uniHitReaction", -1.0f, -1},
      {"vessalinth slam knocks down", 24, &vSlam, "harekKnockedDown", 970.0f, -1},
      {"vessalinth run is ordinary", 24, &vRun, "uniHitReaction", -1.0f, -1},
      {"brontavex charge is the set-piece hit", 8, &brontavexCharge, "harekSetPieceHit3030", -1.0f, -1},
      {"brontavex idle is ordinary", 8, &brontavexIdle, "uniHitReaction", -1.0f, -1},
  };
  loadFighters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one hero and one guard, so each begins by pulling him out of the reaction
    // the case before left him in and giving him full health again.
    into(&harekFightStance);
    hero->health = 1000.0f;
    hero->behaviourFlags &= ~(1u << 29);  // the creature's first grab hurts him again
    // Neither 0 nor 1, so a variant left over from the case before cannot pass for one written by
    // this hit.
    gDrulmakGrabVariant = -1;
    guard->typeId = c.type;
    guard->ai->currentState = c.bossState;
    EXPECT_EQ(hit(guard), 1);
    const std::string now = hero->ai->currentState ? hero->ai->currentState->name : "";
    if (c.grabVariant >= 0) {
      // Either grabbed state is accepted here; what the boss's state decides is the variant, 1 for
      // the left swipe and 0 for the end of the charge.
      EXPECT_TRUE(now == "harekDrulmakGrabbedA" || now == "harekDrulmakGrabbedB") << now;
      EXPECT_EQ(gDrulmakGrabVariant, c.grabVariant);
    } else {
      EXPECT_EQ(now, c.heroState);
    }
    if (c.healthAfter >= 0) {
      EXPECT_FLOAT_EQ(hero->health, c.healthAfter);
    } else {
      EXPECT_LT(hero->health, 1000.0f);
    }
  }
}

// Each case raises one obstacle and leaves the others down, so a refusal can be put down to that
// one alone. A refused hit must change neither state nor health.
TEST_F(HeroHits, HitsAreRefusedInCutscenesSpecialViewLockedStatesAndWhileHeld) {
  struct Case {
    const char* what;
    uint32_t cutscene;
    int32_t specialView;
    const CONTROL_STATE* heroState;
    uint32_t heroStateFlags;
  };
  const Case cases[] = {{"cutscene", 1, 0, &harekFightStance, 0},
                        {"specialView", 0, 1, &harekFightStance, 0},
                        {"lockedState", 0, 0, &kLocked, 0},
                        {"held", 0, 0, &harekFightStance, 1u << 4}};
  loadFighters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero->health = 1000.0f;
    // Assigned directly so that the pointer compared after the hit is exactly the one set here,
    // with no entry work that could move him on.
    hero->ai->currentState = c.heroState;
    hero->stateFlags = c.heroStateFlags;
    gCutsceneActive = c.cutscene;
    gHarekSpecialView = c.specialView;
    EXPECT_EQ(hit(guard), 0);
    EXPECT_EQ(hero->ai->currentState, c.heroState);
    EXPECT_FLOAT_EQ(hero->health, 1000.0f);
  }
  // The last case already leaves both globals at 0. Clearing them here keeps that so if the cases
  // are reordered; left at 1 they would have later hits refused.
  gCutsceneActive = 0;
  gHarekSpecialView = 0;
  hero->stateFlags = 0;
}

TEST_F(HeroHits, AnAcceptedHitDealsTheSoldiersBlowAndReturnsToTheFightStance) {
  loadFighters();
  into(&harekFightStance);
  // Emptied first, so that the stance found there afterwards must have been stored by the hit
  // itself. The sense flags are raised for the same reason: their absence later shows that the hit
  // cleared them.
  hero->ai->returnState = nullptr;
  hero->ai->charFlags |= HF_SENSES | HF_SENSES_HELD;
  EXPECT_EQ(hit(guard, 7, 0x12), 1);
  EXPECT_FLOAT_EQ(hero->health, 1000.0f - 40.0f) << "combat level 0: 40";
  EXPECT_EQ(hero->ai->currentState, &uniHitReaction);
  EXPECT_EQ(hero->ai->returnState, &harekFightStance);
  EXPECT_EQ(hero->ai->charFlags & (HF_SENSES | HF_SENSES_HELD), 0u) << "the senses are dropped";
  // The bone and the info word handed to the callback, 7 and 0x12, stay readable in the hero's AI
  // block after the hit.
  EXPECT_EQ(hero->ai->requestValue2, 7);
  EXPECT_EQ(hero->ai->requestFlags, 0x12u);
  // A blow that takes the last of his health collapses him, and he stays down.
  hero->health = 10.0f;
  into(&harekFightStance);
  EXPECT_EQ(hit(guard), 1);
  // The blow of 40 against 10 stops at 0 and does not go on to -30.
  EXPECT_FLOAT_EQ(hero->health, 0.0f);
  EXPECT_EQ(hero->ai->currentState, &harekCollapse);
  frames(90);
  EXPECT_TRUE(harekIsCollapsed(hero, 0));
  EXPECT_FLOAT_EQ(hero->health, 0.0f);
}

TEST_F(HeroHits, AHeroWithoutAFoeTakesTheOneWhoStruckHimAndSteersOnHisHeading) {
  loadFighters();
  into(&harekIdle);
  // Takes away any foe the hero has by now, so that the guard found as his target below was set by
  // the blow.
  harekSetTarget(hero, nullptr);
  hero->ai->steerMode = 0;
  EXPECT_EQ(hit(guard), 1);
  EXPECT_EQ(hero->ai->target, guard);
  EXPECT_EQ(hero->ai->steerMode, 1);
}

// ---- stagger and struggle ----
struct StaggerCase {
  const char* what;
  int shakenAt;  // the frame the pad's meter reports the struggle won (-1 never)
  // Has to cover the whole walk back to idle. At 60 frames a second 120 is 2 s, enough when the
  // struggle is won at frame 45; 720 is 12 s, which leaves room for the knock-back and the
  // recovery around the 10 s stun.
  int frames;
  const char* walk;
};
class HeroStagger : public HeroHits, public testing::WithParamInterface<StaggerCase> {};
TEST_P(HeroStagger, TheStaggerEndsWhenTheStickHasMovedEnoughOrAfterTenSeconds) {
  const StaggerCase& c = GetParam();
  loadFighters();
  into(&harekIdle);
  heroStagger(2.0f, 5.0f, 0, 1);
  EXPECT_EQ(hero->ai->currentState, &harekKnockBack);
  std::vector<std::string> walk;
  bool stunnedMark = false;
  EXPECT_EQ(gPad.waggleTarget, 2) << "the struggle's amount";
  EXPECT_FLOAT_EQ(gPad.waggleTimeLeft, 5.0f);
  int recovered = -1;
  for (int i = 0; i < c.frames; ++i) {
    // The test plays the pad's part and reports the struggle as won. It does so before the frame
    // runs, so the hero can react in that same frame and recovered comes out as 45, equal to
    // shakenAt.
    if (i == c.shakenAt) gPad.waggleDone = 1, gPad.waggleTarget = -1;
    const std::vector<std::string> s = frames(1);
    if (recovered < 0 && hero->ai->currentState == &harekStunRecover) recovered = i;
    for (const std::string& x : s)
      if (walk.empty() || walk.back() != x) walk.push_back(x);
    // Gathered over all frames because the mark comes and goes within the walk; at the end it has
    // to be gone again.
    stunnedMark |= (hero->worldFlags & (1u << 26)) != 0;
  }
  EXPECT_EQ(joined(walk), c.walk);
  if (c.shakenAt >= 0) {
    EXPECT_EQ(recovered, c.shakenAt) << "recovers the frame the meter ends";
  } else {
    // The count starts with the knock-back, so recovery cannot come before frame 600. The 5 s
    // given to the meter do not end the stun by themselves; without a won struggle it lasts its
    // full ten seconds.
    EXPECT_GE(recovered, 600) << "stunned for at least 10 s";
  }
  EXPECT_TRUE(stunnedMark);
  EXPECT_EQ(hero->worldFlags & (1u << 26), 0u) << "the stun mark is cleared";
  // In the tenSeconds case the test never writes this -1, so the meter has been closed on the
  // hero's way out of the stagger.
  EXPECT_EQ(gPad.waggleTarget, -1);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroStagger,
    testing::Values(StaggerCase{"shakenOff", 45, 120, "harekKnockBack harekStunned harekStunRecover harekIdle"},
                    StaggerCase{"tenSeconds", -1, 60 * 12,
                                "harekKnockBack harekStunned harekStunRecover harekIdle"}),
    [](const testing::TestParamInfo<StaggerCase>& i) { return std::string(i.param.what); });

TEST_F(HeroHits, NoStaggerInALockedStateAndAStoredStaggerWaitsForTheKnockBack) {
  loadFighters();
  hero->ai->currentState = &kLocked;
  heroStagger(3.0f, 3.0f, 1, 1);
  EXPECT_EQ(hero->ai->currentState, &kLocked);
  into(&harekIdle);
  // With 0 as the last argument the stagger is only stored: he stays in idle, and the amount 6 and
  // the time 2.5 wait in uniBlend and uniBlendSpeed. With 1, as in the stagger cases above, he
  // enters the knock-back at once.
  heroStagger(6.0f, 2.5f, 0, 0);
  EXPECT_EQ(hero->ai->currentState, &harekIdle);
  EXPECT_FLOAT_EQ(hero->ai->uniBlend, 6.0f);
  EXPECT_FLOAT_EQ(hero->ai->uniBlendSpeed, 2.5f);
}

TEST_F(HeroHits, TheBossHoldsStruggleRunsTwoInFourSecondsUntilTheStunMarkGoes) {
  loadFighters();
  into(&harekIdle);
  harekEnterStruggleState(hero);
  EXPECT_EQ(hero->ai->currentState, &harekStruggle);
  EXPECT_EQ(gPad.waggleTarget, 2);
  EXPECT_FLOAT_EQ(gPad.waggleTimeLeft, 4.0f);
  EXPECT_TRUE(hero->flags & (1u << 6));
  // Ten frames are a sixth of a second, far short of the meter's 4 s, so it is the loss of the
  // mark and not the time that frees him in the next two frames.
  EXPECT_EQ(joined(frames(10)), "harekStruggle");
  hero->worldFlags &= ~(1u << 26);  // the boss lets go
  EXPECT_EQ(frames(2).back(), "harekIdle");
}

// ---- knock-down, get-up, collapse ----
struct KnockDownCase {
  const char* what;
  float health;
  const char* walk;
};
class HeroKnockDown : public HeroHits, public testing::WithParamInterface<KnockDownCase> {};
TEST_P(HeroKnockDown, AKnockedDownHeroGetsUpToHisReturnStateOrCollapsesWithoutHealth) {
  const KnockDownCase& c = GetParam();
  loadFighters();
  hero->health = c.health;
  hero->ai->returnState = &harekFightStance;
  // The get-up leads back to the fight stance, which passes a hero without a foe on to idle. The
  // target keeps the healthy walk ending in the stance.
  hero->ai->target = guard;
  into(&harekKnockedDown);
  EXPECT_FLOAT_EQ(hero->ai->rootScaleH, 0.25f);
  // Bit 16 marks him as down from the moment the state is entered. Both walks must clear it, the
  // one that ends in the collapse too.
  EXPECT_TRUE(hero->behaviourFlags & (1u << 16));
  EXPECT_EQ(joined(frames(80)), c.walk);
  EXPECT_EQ(hero->behaviourFlags & (1u << 16), 0u);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroKnockDown,
    testing::Values(KnockDownCase{"healthy", 500.0f, "harekKnockedDown harekGetUpB harekFightStance"},
                    // the get-up hands him to the collapse in the frame it starts
                    KnockDownCase{"noHealth", 0.0f, "harekKnockedDown harekCollapseB"}),
    [](const testing::TestParamInfo<KnockDownCase>& i) { return std::string(i.param.what); });

// The blown-up state that blasts, bosses and the hurt command put the hero into is the knock-down:
// he is marked down and gets up again instead of staying in it for good.
TEST_F(HeroHits, TheBlownUpHeroIsKnockedDownAndGetsUp) {
  loadFighters();
  hero->health = 500.0f;
  hero->ai->returnState = &harekFightStance;
  hero->ai->target = guard;
  into(&gPlayerBlownUpState);
  // The forced state hands him on during its entry, so he is in the knock-down before any frame
  // has run.
  EXPECT_EQ(hero->ai->currentState, &harekKnockedDown);
  EXPECT_TRUE(hero->behaviourFlags & (1u << 16));
  EXPECT_EQ(joined(frames(80)), "harekKnockedDown harekGetUpB harekFightStance");
  EXPECT_EQ(hero->behaviourFlags & (1u << 16), 0u);
}

// ---- grabs, holds, throws ----
struct GrabCase {
  const char* what;
  float distance;
  bool grabbable;
  // Only a stretch of the walk, looked for inside the whole: other states may come before and
  // after it.
  const char* walk;
};
class HeroGrabs : public HeroHits, public testing::WithParamInterface<GrabCase> {};
TEST_P(HeroGrabs, HeldPunchOnAGrabbableTargetGrabsWithinTwoElseMisses) {
  const GrabCase& c = GetParam();
  loadFighters(c.distance);
  guard->ai->currentState = c.grabbable ? &kGrabbable : &kQuiet;
  hero->ai->target = guard;
  hero->ai->lockFlags |= 1;
  into(&harekFightStance);
  // Held for 40 frames, the punch counts as a hold and asks for a grab. It is then released for
  // another 40 so that the grab, the miss or the punch can play on.
  gPad.held = BTN_PUNCH;
  std::vector<std::string> walk = frames(40);
  gPad.held = 0;
  const std::vector<std::string> rest = frames(40);
  walk.insert(walk.end(), rest.begin(), rest.end());
  std::string w;
  for (const std::string& s : walk)
    if (w.empty() || w.substr(w.rfind(' ') + 1) != s) w += (w.empty() ? "" : " ") + s;
  EXPECT_NE(w.find(c.walk), std::string::npos) << w;
  // Tied to the case's name: renaming "within" in the table would send it to the other branch. A
  // grab links both sides, and each grabLink must name the other.
  if (std::string(c.what) == "within") {
    EXPECT_EQ(hero->ai->holding, guard);
    EXPECT_EQ(hero->grabLink, guard);
    EXPECT_EQ(guard->grabLink, hero);
  } else {
    EXPECT_EQ(hero->ai->holding, nullptr);
  }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroGrabs,
    testing::Values(GrabCase{"within", 1.0f, true, "harekGrab harekGrabTake harekHoldIdle"},
                    GrabCase{"beyondTwo", 2.6f, true, "harekGrabMiss harekFightStance"},
                    GrabCase{"notGrabbable", 1.0f, false, "harekComboPunch1"}),
    [](const testing::TestParamInfo<GrabCase>& i) { return std::string(i.param.what); });

TEST_F(HeroHits, AHeldGuardStaysHeldWhileTheHeroHoldsHimAndGoesBackOnceLetGo) {
  loadFighters(1.0f);
  guard->ai->currentState = &kGrabbable;
  into(&harekGrabTake);
  ASSERT_EQ(hero->ai->holding, guard);
  // Taking him puts the guard into stateAiHeld straight away; once his own frames run he moves on
  // to fightState57, the state expected after the two seconds.
  ASSERT_EQ(guard->ai->currentState, &stateAiHeld);
  // Both run their frames for two seconds: the guard stays in the hold, his own held state.
  for (int i = 0; i < 120; ++i) {
    frames(1);
    run(guard, 1);
  }
  EXPECT_EQ(hero->ai->currentState, &harekHoldIdle);
  EXPECT_EQ(guard->ai->currentState, &fightState57);
  EXPECT_EQ(guard->grabLink, hero);
  // Let go without a word to him, he goes back to his own states.
  hero->grabLink = nullptr;
  hero->ai->holding = nullptr;
  std::string w;
  for (const std::string& x : run(guard, 40)) w += x + " ";
  EXPECT_NE(guard->ai->currentState, &stateAiHeld) << w;
  EXPECT_NE(guard->ai->currentState, &fightState57) << w;
  EXPECT_EQ(guard->grabLink, nullptr) << w;
}

struct HoldBlowCase {
  const char* what;
  uint32_t button;
  int32_t event;
  const char* walk;
};
class HeroHoldBlows : public HeroHits, public testing::WithParamInterface<HoldBlowCase> {};
TEST_P(HeroHoldBlows, TheHeldGuardIsPunchedOrThrownAndLetGo) {
  const HoldBlowCase& c = GetParam();
  loadFighters(1.0f);
  guard->ai->currentState = &kGrabbable;
  into(&harekGrabTake);
  ASSERT_EQ(hero->ai->holding, guard);
  EXPECT_EQ(hero->ai->currentState, &harekGrabTake);
  // Gives the take time to finish, as the blows are started here from the hold's idle.
  frames(30);
  ASSERT_EQ(hero->ai->currentState, &harekHoldIdle);
  gPad.held = c.button;
  // A single frame with the button down starts the blow, and the guard's grabKind is read right
  // after it: 3 for the punch, 2 for the throw. The button is then released so the rest of the
  // walk comes from that one press.
  std::vector<std::string> walk = frames(1);
  EXPECT_TRUE(harekHoldBlowRunning(hero->ai->currentState));
  EXPECT_EQ(guard->ai->grabKind, c.event) << "the held guard's definition is told of the blow";
  EXPECT_EQ(guard->ai->grabHolder, hero);
  gPad.held = 0;
  for (const std::string& x : frames(60))
    if (walk.back() != x) walk.push_back(x);
  EXPECT_EQ(joined(walk), c.walk);
  EXPECT_EQ(hero->ai->holding, nullptr);
  EXPECT_EQ(hero->grabLink, nullptr);
  // Asked about the blow states themselves, it still answers no once the guard has been let go:
  // the answer does not rest on the state passed in alone.
  EXPECT_FALSE(harekHoldBlowRunning(&harekHoldPunch));
  EXPECT_FALSE(harekHoldBlowRunning(&harekThrow));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroHoldBlows,
    testing::Values(HoldBlowCase{"punch", BTN_PUNCH, 3, "harekHoldPunch harekHoldPunchEnd harekFightStance"},
                    // The thrown guard does not live through it: with nobody to fight, the
                    // stance hands the hero on to his idle.
                    HoldBlowCase{"throw", BTN_ACTION, 2, "harekThrow harekThrowEnd harekIdle"}),
    [](const testing::TestParamInfo<HoldBlowCase>& i) { return std::string(i.param.what); });

// A type-31 character, no soldier by type, is taken like one when its state lets it be grabbed,
// and its gun drops.
TEST_F(HeroHits, AGrabbedType31CharacterDropsItsGunAsASoldierDoes) {
  loadFighters(1.0f, -1, 31);
  // Makes sure that the gun drops here without the soldier check being met; otherwise the test
  // would only repeat the soldier's case.
  ASSERT_FALSE(stateAiIsSoldier(guard));
  gun = std::make_unique<toollib::OwnedModel>(toollib::gunModelSpec("gun.mdl"));
  xmathMatrix at;
  xmathTranslationMatrix(&at, 3, 1, 1);
  LEVEL_OBJECT* weapon = levelObjectCreate(&scene, &gun->model, &at, 0, 0, 0x406);
  ASSERT_NE(weapon, nullptr);
  guard->ai->carriedWeapon = weapon;
  ASSERT_NE(guard->missionObject, nullptr);
  guard->ai->currentState = &kGrabbable;
  into(&harekGrabTake);
  EXPECT_EQ(hero->ai->holding, guard);
  EXPECT_EQ(guard->ai->carriedWeapon, nullptr);
  uint32_t flags = 0;
  // The flags are the first four bytes of the mission record. Copying them out works whatever the
  // record's type and alignment.
  std::memcpy(&flags, guard->missionObject, 4);
  EXPECT_TRUE(flags & (1u << 22)) << "marked disarmed, as \"Character disarmed\" tests";
  // The gun is off his hands: a free object of his room that falls, with its own update.
  EXPECT_EQ(weapon->sceneObject->wearer, nullptr);
  EXPECT_EQ(weapon->sceneObject->handler, effectsFlyingPieceHandler);
  EXPECT_EQ(weapon->sceneObject->room, guard->sceneObject->room);
  EXPECT_NE(weapon->update, nullptr);
  EXPECT_EQ(weapon->missionEntry, guard->missionEntry) << "its owner";
}

TEST_F(HeroHits, NobodyInReachLeavesTheTakeForTheStance) {
  loadFighters(3.0f);
  guard->ai->currentState = &kGrabbable;
  hero->ai->target = guard;
  into(&harekGrabTake);
  EXPECT_EQ(hero->ai->holding, nullptr);
  // The first state noted is already the stance, so the empty-handed take is left within its first
  // frame. At 3 the guard stands beyond the reach of 2, although his state would allow the grab.
  EXPECT_EQ(frames(3).front(), "harekFightStance") << "the take answered no one";
}

TEST(HeroHitTables, EveryHitStatePassesTheChecker) {
  char text[4096];
  for (int32_t i = 0; i < gHarekHitStateCount; ++i) {
    // A copy, so that the shared definition stays as it is. Each hit state takes its turn as the
    // default state and is put through the checker; 0 means no complaint, and otherwise text holds
    // the message that is printed.
    CONTROL_STATE_DEF d = gHarekStateDef;
    d.defaultState = gHarekHitStates[i];
    EXPECT_EQ(controlStateCheckDefinition(&d, text, sizeof text), 0) << gHarekHitStates[i]->name << ": " << text;
  }
}

}  // namespace
