// The level-object passes and destroy: owned blocks, the steps that tell other modules, the
// module timers, carried and worn objects, push steps, falls, the senses glow, damage effects,
// cutscenes and the electric post pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "psys/bodyfire.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/soldierFight.h"
#include "camera/camera.h"
#include "collision/room_fixture.h"
#include "collision/collide.h"
#include "collision/navineeds.h"
#include "collision/roomneeds.h"
#include "core/ranrot.h"
#include "level/security.h"
#include "level/destruct.h"
#include "level/levelobj.h"
#include "psys/debris.h"
#include "psys/effects.h"
#include "render/scene_fixture.h"
#include "support/calls.h"

namespace {
using test_support::count;
using test_support::inOrder;

// Runs the destruction of level objects and their per-frame pass in a corridor of two rooms, and
// checks what is left behind: freed blocks, cut links, counted-down timers, falls, colour pulses
// and camera masks. SetUp puts the globals that steer the pass into a known state, make() adds an
// object without a model, and the tests fill in its fields by hand. They then call the destroy or
// the pass and read the result from the object, from global tables or from the record of calls.
// Those globals outlive a test, so a test that changes one has to put it back or leave that to
// TearDown.
class LevelObjectPassTest : public room_test::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    gGameFlags = 0;
    gCutsceneActive = 0;
    gFreezeObjects = 0;
    gSensesState = 0;
    gGamePaused = 0;
    // A quarter of a second is exact in binary, so frame times add up without rounding: eight
    // passes make exactly 2 s.
    gFrameTime = 0.25f;
    gAlarmReactionDelay = 0;
    buildCorridor(2);
    // Calls recorded while the corridor was built must not enter a test's counts.
    pending::clear();
  }
  void TearDown() override {
    // One test installs a callback table of its own; without this the next test would still run
    // with it.
    controlStateUseCallbacks(nullptr, 0);
    gSensesState = 0;
    gFrameTime = 0;
    RoomTest::TearDown();
  }
  // The x is 5 in room 0 and 15 in room 1. Nothing here checks the room number, so it must be one
  // that the corridor has.
  LEVEL_OBJECT* make(int room = 0) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, 10.0f * room + 5, 0, 0);
    return levelObjectCreate(&scene, nullptr, &m, 0, room, 0);
  }
  // A block whose first word owns a second block. Freeing only the outer one would lose the 16
  // bytes inside, and the leak check would report them.
  static void* withSubBlock() {
    void** block = static_cast<void**>(std::malloc(2 * sizeof(void*)));
    block[0] = std::malloc(16);
    block[1] = nullptr;
    return block;
  }
};

// Counts the runs of countRun over all objects, so a test sets it to 0 before the pass it
// measures.
int gRuns = 0;
void countRun(LEVEL_OBJECT*) { ++gRuns; }

// What exitState returns next; each case sets it before the destroy.
int32_t gExitAnswer = 0;
int gExitCalls = 0;
// onDestroy runs after the exit callback and before the AI block is freed.
uint32_t gFlagsAtOnDestroy = 0;
// Copies the AI flags while the block still exists. If the block were already gone this would keep
// 0, and the case that expects the result bit would fail.
void keepFlags(LEVEL_OBJECT* o) { gFlagsAtOnDestroy = o->ai ? o->ai->aiFlags : 0; }
// A nonzero answer is expected to turn up as CS_AI_EXIT_RESULT in the AI flags, which keepFlags
// then catches.
int32_t exitState(LEVEL_OBJECT*, const CONTROL_STATE*) {
  ++gExitCalls;
  return gExitAnswer;
}
}  // namespace

// Gives the object a heap block for each pointer listed below, so that a block the destroy passes
// over shows as a pointer that is not null, and a pointer cleared without a free shows as a leak.
TEST_F(LevelObjectPassTest, DestroyFreesEveryOwnedBlockAndTellsTheOtherModulesInOrder) {
  LEVEL_OBJECT* o = make();
  o->objClass = 0;
  o->kind = 13;
  o->ai = new AI_DATA();
  o->throwMotion = std::malloc(8);
  o->headLook = std::malloc(8);
  o->extraData = withSubBlock();
  o->extraData2 = std::malloc(8);
  o->effects = std::malloc(8);
  o->fall = std::malloc(8);
  o->attachData = withSubBlock();
  // A kind record whose 33rd word names a block of its own, freed first.
  void** kind = static_cast<void**>(std::calloc(LOBJ_KIND_RECORD_BLOCK_WORD + 1, sizeof(void*)));
  kind[LOBJ_KIND_RECORD_BLOCK_WORD] = std::malloc(8);
  o->kindData = kind;
  o->stateFlags |= 0x400;
  // Not the first entry of the table, so the destroy has to look for the object to find it.
  gGroundMarkerChars[3] = o;
  levelObjectDestroy(o);
  // Leak checking under the sanitizers catches any block left behind.
  for (void* p : {o->throwMotion, o->headLook, o->extraData, o->extraData2, o->effects, o->fall, o->attachData,
                  o->kindData})
    EXPECT_EQ(p, nullptr);
  EXPECT_EQ(o->ai, nullptr);
  // The object's record can still be read after its destroy; only the blocks it owned are gone.
  // The comparison is with the whole word, so any further bit left set fails too.
  EXPECT_EQ(o->flags, 0x1000400u);
  // The shift drops the low four bits, which hold the camera mask, so a link word of 0x20 or 0x25
  // reads as 2.
  EXPECT_EQ((o->linkWord >> 4) & 0xF, 2u);
  EXPECT_EQ(gGroundMarkerChars[3], nullptr) << "its ground marker is taken off";
  // The other modules' forgetting runs in their own code now: the marker above is the effects'.
}

// Puts the object into the character list and the security view whatever its class, then looks at
// which it has left. Classes 0 and 2 leave the character list, classes 1 and 255 stay in it, and
// the security view loses the object in all four cases.
TEST_F(LevelObjectPassTest, DestroyTellsOnlyWhatTheObjectIs) {
  struct Case {
    uint8_t objClass;
    uint16_t kind;
    bool ai;
    bool character, destructible;
  };
  for (Case c : {Case{0, 10, true, true, false}, Case{2, 10, false, true, false}, Case{1, 13, false, false, true},
                 Case{255, 10, false, false, false}}) {
    LEVEL_OBJECT* o = make();
    o->objClass = c.objClass;
    o->kind = c.kind;
    if (c.ai) {
      o->ai = new AI_DATA();
      // A path the character holds: its points go with the block (the leak check sees them).
      o->ai->path.points = new PATH_POINT[8];
      // Only two of the eight points are in use, yet the whole array has to go with the block.
      o->ai->path.count = 2;
    }
    // Emptied first so that the object is the only entry, and the count after the destroy can only
    // be 1 or 0.
    controlStateClearList();
    gCharacterList[0] = o;  // a character leaves the character list; others are not looked for there
    gCharacterCount = 1;
    securityReset();
    securityAdd(o);
    if (c.destructible) {
      // The object owns this record from here on: its destroy frees kindData, so the test does
      // not.
      o->kindData = std::calloc(1, sizeof(DESTRUCT_PART));
      ASSERT_TRUE(destructAddToRoom(0, o, nullptr));
    }
    pending::clear();
    levelObjectDestroy(o);
    EXPECT_EQ(gCharacterCount, c.character ? 0 : 1) << int(c.objClass);
    // For classes 1 and 255 the destroyed object is still listed at this point, and nothing later
    // may walk the list and meet it.
    controlStateClearList();
    int32_t listed = 0;
    // Only the destructible case put a pair into this list, so the loop has its work there.
    const DESTRUCT_PAIR* pairs = destructRoomPairs(roomGet(0), &listed);
    for (int32_t i = 0; i < listed; ++i) EXPECT_NE(pairs[i].object, o) << "a destructible leaves its room's list";
    EXPECT_EQ(securityViewCount(), 0) << "it leaves the security view";
  }
}

TEST_F(LevelObjectPassTest, TheCurrentStatesExitRunsUnlessTheLevelEndsOrTheMissionFailed) {
  // Entry 0 has no function, so only callback number 1 leads to exitState.
  static const CS_CALLBACK table[] = {csStateCallback("none", nullptr), csStateCallback("exit", exitState)};
  controlStateUseCallbacks(table, 2);
  static const CONTROL_STATE state{"s", 0, 0, 1, 1, nullptr, 0, 0, 0, 1, nullptr, 0};
  struct Case {
    uint32_t gameFlags;
    int32_t answer;
    int calls;
    bool resultBit;
  };
  // With game flags 0 the exit runs and its answer decides the result bit. Under 0x2 or 0x8 the
  // answer is still 1, so an exit run by mistake would show in the bit as well as in the call
  // count.
  for (Case c : {Case{0, 1, 1, true}, Case{0, 0, 1, false}, Case{0x2, 1, 0, false}, Case{0x8, 1, 0, false}}) {
    LEVEL_OBJECT* o = make();
    o->ai = new AI_DATA();
    o->ai->currentState = &state;
    // The AI block is gone once the destroy returns, so its flags have to be caught from inside.
    o->onDestroy = keepFlags;
    gGameFlags = c.gameFlags;
    gExitAnswer = c.answer;
    gExitCalls = 0;
    levelObjectDestroy(o);
    EXPECT_EQ(gExitCalls, c.calls) << c.gameFlags;
    EXPECT_EQ((gFlagsAtOnDestroy & CS_AI_EXIT_RESULT) != 0, c.resultBit) << c.gameFlags << " " << c.answer;
  }
  gGameFlags = 0;
}

// The second holder is not the hero, and its link has to go as well: a link that stayed would
// point to a slot that another object may take.
TEST_F(LevelObjectPassTest, TheHeroLetsGoOfAnObjectBeingDestroyed) {
  LEVEL_OBJECT* hero = make();
  LEVEL_OBJECT* other = make();
  LEVEL_OBJECT* held = make();
  gPlayerLevelObject = hero;
  hero->grabLink = held;
  other->grabLink = held;
  levelObjectDestroy(held);
  EXPECT_EQ(hero->grabLink, nullptr);
  EXPECT_EQ(other->grabLink, nullptr);
  gPlayerLevelObject = nullptr;
}

TEST_F(LevelObjectPassTest, ModuleTimersRunAtTheirPeriods) {
  gAlarmReactionDelay = 3;
  // The strike-target refresh drops whatever the record held (with no hero it finds nobody):
  // a stale front target planted before each frame shows the frames in which it ran.
  LEVEL_OBJECT* stale = make();
  std::vector<int> refreshed;
  for (int i = 0; i < 8; ++i) {  // 2 s in frames of 0.25 s
    gStrikeTargetFrontObject = stale;
    gStrikeTargetCount = 2;
    levelObjectUpdateAll();
    if (!gStrikeTargetFrontObject && gStrikeTargetCount == 0) refreshed.push_back(i);
  }
  ASSERT_EQ(refreshed.size(), 4u);
  for (size_t i = 1; i < refreshed.size(); ++i) EXPECT_EQ(refreshed[i] - refreshed[i - 1], 2) << "every 0.5 s";
  gStrikeTargetFrontObject = nullptr;
  gStrikeTargetCount = 0;
  EXPECT_EQ(gAlarmReactionDelay, 0) << "counted down to 0, not below";
}

// The first pass, with the carrier alive, must leave both objects alone. One is then released by
// hand and the carrier destroyed, so that in the second pass only the object still carried may
// start to fall.
TEST_F(LevelObjectPassTest, ACarriedObjectDropsWhenItsCarrierIsDestroyedAndUnwearsFromADyingOne) {
  LEVEL_OBJECT* carrier = make();
  LEVEL_OBJECT* keeps = make();
  LEVEL_OBJECT* drops = make();
  for (LEVEL_OBJECT* o : {keeps, drops}) {
    o->flags |= LOBJ_CARRIED;
    // The link joins the two scene objects, while the carried flag sits on the level object;
    // letting go by hand means clearing both.
    o->sceneObject->wearer = carrier->sceneObject;
    o->sceneObject->wearKind = WEAR_GRABBED;
  }
  levelObjectUpdateAll();
  EXPECT_EQ(keeps->fall, nullptr);
  EXPECT_EQ(drops->fall, nullptr);
  EXPECT_TRUE(keeps->flags & LOBJ_CARRIED);
  keeps->sceneObject->wearer = nullptr;
  keeps->flags &= ~LOBJ_CARRIED;
  // Fetched before the destroy, because the scene object stays on for a while, marked as dying,
  // after its level object has gone.
  SCENE_OBJECT* carrierObject = carrier->sceneObject;
  levelObjectDestroy(carrier);
  ASSERT_TRUE(carrierObject->flags & OBJECT_DYING);
  pending::clear();
  levelObjectUpdateAll();
  EXPECT_NE(drops->fall, nullptr) << "dropped to the floor";
  EXPECT_EQ(keeps->fall, nullptr);
  EXPECT_FALSE(drops->flags & LOBJ_CARRIED);
  EXPECT_EQ(drops->sceneObject->wearer, nullptr) << "no longer worn on a dying object";
}

// Two push frames with a step of (1, -0.5) take the object from (5, 0) to (7, -1) in x and z, and
// the third pass adds nothing. The step is not scaled by the frame time, which would have ended at
// x 5.5.
TEST_F(LevelObjectPassTest, PushStepsMoveThisFramesPlacementForTheirFrames) {
  LEVEL_OBJECT* o = make();
  o->ai = new AI_DATA();
  o->ai->pushFrames = 2;
  o->ai->pushStep[0] = 1.0f;
  o->ai->pushStep[1] = -0.5f;
  for (int i = 0; i < 3; ++i) levelObjectUpdateAll();
  // No buffers are flipped between these passes, so both steps add up in the same copy of the
  // placement.
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer];
  EXPECT_FLOAT_EQ(m.m[12], 7.0f);
  EXPECT_FLOAT_EQ(m.m[14], -1.0f);
  EXPECT_EQ(o->ai->pushFrames, 0);
}

// The navigation's teeter push hands the AI block a step and a frame count; a second push
// replaces one still running, and the pass stops when the frames run out.
TEST_F(LevelObjectPassTest, ACharactersPushRunsItsFramesAndANewPushReplacesIt) {
  LEVEL_OBJECT* o = make();
  o->ai = new AI_DATA();
  const float x0 = o->sceneObject->placement[gPrevMatrixBuffer].m[12];
  const float z0 = o->sceneObject->placement[gPrevMatrixBuffer].m[14];
  aiPushCharacter(o, 1.0f, 0.0f, 6);
  for (int i = 0; i < 2; ++i) levelObjectUpdateAll();
  aiPushCharacter(o, 0.0f, 0.5f, 3);
  EXPECT_EQ(o->ai->pushFrames, 3);
  for (int i = 0; i < 5; ++i) levelObjectUpdateAll();
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer];
  EXPECT_FLOAT_EQ(m.m[12], x0 + 2.0f);
  EXPECT_FLOAT_EQ(m.m[14], z0 + 1.5f);
  EXPECT_EQ(o->ai->pushFrames, 0);
  aiPushCharacter(o, 1.0f, 1.0f, -2);
  EXPECT_EQ(o->ai->pushFrames, 0) << "no frames, no push";
  aiPushCharacter(nullptr, 1.0f, 1.0f, 6);  // nothing to push
}

TEST_F(LevelObjectPassTest, AnEndedFallIsFreedAndLetsGo) {
  LEVEL_OBJECT* o = make();
  LEVEL_OBJECT* other = make();
  // A sway ends at once while the senses view is off: the pass frees it in its first frame.
  levelObjectStartSway(o, 1.0f);
  ASSERT_NE(o->fall, nullptr);
  // The linked object stays alive, so the link can only be cleared by the end of the fall.
  o->grabLink = other;
  levelObjectUpdateAll();
  EXPECT_EQ(o->fall, nullptr);
  EXPECT_EQ(o->grabLink, nullptr);
}

// Killing the lowest of a stack of four props drops the three above it, the topmost first: each
// falls at 2.0 with rates at most 0.4 / (props above it + 1); a second kill does nothing.
TEST_F(LevelObjectPassTest, AKilledPropDropsTheStackAboveItTopFirstAndDiesOnce) {
  scene_test::OwnedModel crate(scene_test::chain("crate.mdl", 1));
  COLLISION_DEF box;
  box.type = 2;
  box.min = {-0.5f, 0.0f, -0.5f};
  // The box is 1 high with its base at y 0, so crates placed at y 0, 1, 2 and 3 rest exactly on
  // one another.
  box.max = {0.5f, 1.0f, 0.5f};
  collisionDefAttach(&crate.model, box);
  // The fall rates are random, so the limit is tried with two seeds.
  for (uint32_t seed : {3u, 11u}) {
    SCOPED_TRACE(seed);
    ranrot_seed(seed);
    std::vector<LEVEL_OBJECT*> stack;
    for (int i = 0; i < 4; ++i) {
      xmathMatrix m;
      // Each crate is shifted by 0.05, so the top one stands 0.15 off the lowest and still
      // overlaps it by 0.85 of its width.
      xmathTranslationMatrix(&m, 5.0f + 0.05f * float(i), float(i), 0);
      LEVEL_OBJECT* o = levelObjectCreate(&scene, &crate.model, &m, 0, 0, 0);
      ASSERT_NE(o, nullptr);
      o->flags |= 0x2;  // a loose prop
      stack.push_back(o);
    }
    LEVEL_OBJECT* far = nullptr;
    {
      xmathMatrix m;
      // Its box spans x 6.5 to 7.5 and the stack reaches no further than 5.65, so height alone
      // must not make it part of the stack.
      xmathTranslationMatrix(&m, 7.0f, 1.0f, 0);  // at the height of the second, but beside the stack
      far = levelObjectCreate(&scene, &crate.model, &m, 0, 0, 0);
      far->flags |= 0x2;
    }
    pending::clear();
    levelObjectKill(stack[0], nullptr, nullptr, 50.0f, 13);
    EXPECT_EQ(stack[0]->health, 0.0f);
    EXPECT_TRUE(stack[0]->stateFlags & (1u << 15));
    // Blown apart: queued for its destruction in a moment, once.
    auto queued = [&] {
      int n = 0;
      for (const DELAYED_DESTROY& e : gEffectsDelayedDestroy) n += e.object == stack[0];
      return n;
    };
    EXPECT_EQ(queued(), 1);
    // Takes for granted that the queue was empty before the kill, so that entry 0 is the prop's.
    const float delay = gEffectsDelayedDestroy[0].seconds;
    levelObjectKill(stack[0], nullptr, nullptr, 50.0f, 13);
    EXPECT_EQ(queued(), 1) << "killed once only";
    for (const DELAYED_DESTROY& e : gEffectsDelayedDestroy) {
      if (e.object == stack[0]) {
        EXPECT_EQ(e.seconds, delay) << "and not queued again";
      }
    }
    EXPECT_EQ(far->fall, nullptr);
    for (int i = 1; i < 4; ++i) {
      SCOPED_TRACE(i);
      ASSERT_NE(stack[size_t(i)]->fall, nullptr);
      const FALL_RECORD& f = *static_cast<FALL_RECORD*>(stack[size_t(i)]->fall);
      EXPECT_EQ(f.speed, 2.0f);
      // For i = 1, 2, 3 the limits are about 0.133, 0.2 and 0.4: the higher the crate, the faster
      // it may turn.
      const float limit = 0.4f / float(4 - i);  // props above: 2, 1, 0
      for (float r : f.rate) EXPECT_LE(std::fabs(r), limit);
    }
    for (LEVEL_OBJECT* o : stack) levelObjectDestroy(o);
    levelObjectDestroy(far);
    // Gives the destroyed objects some passes to finish going before the next seed builds its
    // stack in the same place.
    for (int i = 0; i < 4; ++i) levelObjectUpdateAll();
  }
  // The model is a local of this test, so its definition has to be taken off before it goes out of
  // scope.
  collisionDefDetach(&crate.model);
}

TEST_F(LevelObjectPassTest, AnObjectDestroyedBeforeItsDelayedDestructionLeavesItsSlotsNextObjectAlone) {
  // Killed and queued for its destruction, then destroyed at once (its level's end): the
  // object made next in its slot outlives the delay.
  LEVEL_OBJECT* first = make();
  effectsDestroyLevelObjectLater(first, 0.5f);
  levelObjectDestroy(first);
  for (int i = 0; i < 4; ++i) levelObjectUpdateAll();
  for (const DELAYED_DESTROY& e : gEffectsDelayedDestroy) EXPECT_NE(e.object, first);
  LEVEL_OBJECT* next = make();
  ASSERT_NE(next, nullptr);
  // Eight steps of 0.25 s make 2 s, well past the 0.5 s delay, so an entry that still named the
  // slot would have destroyed the new object by now.
  for (int i = 0; i < 8; ++i) effectsUpdateDelayedDestroy(0.25f);
  EXPECT_FALSE(next->linkWord & LOBJ_LINK_DESTROYED) << (next == first ? "the same slot" : "another slot");
  levelObjectDestroy(next);
}

// With the view in state 1, 2 or 3 the cases expect a pulse towards green for world flag 0x1000000
// and towards red for 0x2000000. Flag 0x4 brings no pulse; it belongs to the scent trail checked
// after the loop.
TEST_F(LevelObjectPassTest, TheSensesGlowFollowsTheView) {
  struct Case {
    int32_t senses;
    uint32_t worldFlags;
    bool running;  // a pulse was running before the pass
    bool runsAfter;
    int colour;  // channel pulsed towards when a new pulse starts: 0 red, 1 green, -1 none
  };
  for (Case c : {Case{3, 0x1000000, false, true, 1}, Case{1, 0x2000000, false, true, 0},
                 Case{2, 0x1000000, false, true, 1}, Case{0, 0x1000000, true, false, -1},
                 Case{0, 0x2000000, false, false, -1}, Case{3, 0x4, false, false, -1}}) {
    LEVEL_OBJECT* o = make();
    o->worldFlags |= c.worldFlags;
    // A pulse in the third channel, which has to be stopped when the view is off.
    if (c.running) levelObjectStartColourPulse(o, 0, 0, 100, 20, 0);
    gSensesState = c.senses;
    levelObjectUpdateAll();
    EXPECT_EQ((o->sceneObject->flags & SCENE_COLOUR_PULSE) != 0, c.runsAfter) << c.senses << " " << c.worldFlags;
    if (c.colour >= 0) {
      EXPECT_GT(o->colourPulse.output[c.colour], 0) << c.senses;
      // Index 1 - colour is the other one of red and green; the guard keeps out -1, which would
      // give 2.
      EXPECT_EQ(o->colourPulse.output[1 - c.colour], 0);
      // Steps sit in bits 12 to 23 of the word and the repeat count in bits 24 to 29, so 20 steps
      // without an end give 0x14000 there.
      EXPECT_EQ((o->colourPulse.word >> 12) & 0xFFF, 20u) << "20 steps";
      EXPECT_EQ((o->colourPulse.word >> 24) & 0x3F, 0u) << "endless";
    }
    levelObjectDestroy(o);
  }
  gSensesState = 1;
  LEVEL_OBJECT* o = make();
  o->worldFlags |= 0x4;
  levelObjectUpdateAll();
  EXPECT_NE(o->effects, nullptr) << "a scent trail while the view comes on";
  gSensesState = 2;
  // A new object, because the first already has its effects block and could not show that none is
  // made.
  LEVEL_OBJECT* later = make();
  later->worldFlags |= 0x4;
  levelObjectUpdateAll();
  EXPECT_EQ(later->effects, nullptr) << "none while it goes off";
}

// Health is out of 100. At 20 and 35 the update switches itself off and the overlay goes; at 50
// and 70 it runs and flickers; at 90 it runs with the overlay on.
TEST_F(LevelObjectPassTest, TheOverlayUpdateFollowsTheHealthRatio) {
  struct Case {
    float health;
    bool runsOn;   // typeFlags bit 20 after the pass
    bool overlay;  // known on (the middle band flickers)
  };
  for (Case c : {Case{20, false, false}, Case{35, false, false}, Case{50, true, false}, Case{70, true, false},
                 Case{90, true, true}}) {
    LEVEL_OBJECT* o = make();
    // Both the update and the overlay start switched on, so the low cases show that the pass
    // really clears them.
    o->typeFlags |= 0x100000;
    o->sceneObject->flags |= OBJECT_OVERLAY;
    o->maxHealth = 100;
    o->health = c.health;
    levelObjectUpdateAll();
    EXPECT_EQ((o->typeFlags & 0x100000) != 0, c.runsOn) << c.health;
    EXPECT_EQ((o->behaviourFlags & 0x20) != 0, c.runsOn) << c.health;
    // Leaves out 50 and 70, where the overlay may be on or off in any one pass.
    if (c.overlay || !c.runsOn) {
      EXPECT_EQ((o->sceneObject->flags & OBJECT_OVERLAY) != 0, c.overlay) << c.health;
    }
    levelObjectDestroy(o);
  }
}

TEST_F(LevelObjectPassTest, DuringACutsceneNothingRunsAndEveryObjectLosesItsCameraMask) {
  std::vector<LEVEL_OBJECT*> objects;
  for (int i = 0; i < 3; ++i) {
    objects.push_back(make());
    levelObjectSetUpdateFunction(objects.back(), countRun);
    // Set by hand so that the 0 after the pass must come from the pass itself.
    objects.back()->sceneObject->seenByCameras = 1;
  }
  gCutsceneActive = 1;
  gRuns = 0;
  levelObjectUpdateAll();
  EXPECT_EQ(gRuns, 0);
  for (LEVEL_OBJECT* o : objects) {
    EXPECT_EQ(o->sceneObject->seenByCameras, 0);
    EXPECT_FALSE(o->flags & LOBJ_IN_PLAY);
  }
  gCutsceneActive = 0;
  // The counter still stands at 0 here, so 3 means one run for each object.
  levelObjectUpdateAll();
  EXPECT_EQ(gRuns, 3);
}

TEST_F(LevelObjectPassTest, BodyArcsRunDownTheirTimerUnlessPaused) {
  LEVEL_OBJECT* o = make();
  o->ai = new AI_DATA();
  o->ai->arcTimer = 0.3f;
  struct Case {
    int16_t paused;
    float after;
  };
  // The cases share one object and must run in this order: paused, 0.3 stays; then 0.3 - 0.25
  // leaves 0.05; then 0.05 - 0.25 would be -0.2 and is held at 0.
  for (Case c : {Case{1, 0.3f}, Case{0, 0.05f}, Case{0, 0.0f}}) {
    gGamePaused = c.paused;
    pending::clear();
    levelObjectUpdateVisualEffects();
    EXPECT_NEAR(o->ai->arcTimer, c.after, 1e-6) << c.paused;
  }
  levelObjectUpdateVisualEffects();
  EXPECT_EQ(o->ai->arcTimer, 0.0f) << "the timer stays at 0 once it is out";
  gGamePaused = 0;
}
