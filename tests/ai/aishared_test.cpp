// The shared AI routines and the support library: step arithmetic, carried-item drops, curve
// followers (and the curves they refuse), the cone score, distances, the current target,
// grabs and debug lines.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "collision/navi.h"
#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/state_runner.h"
#include "ai/unistate.h"
#include "core/pending.h"
#include "core/useful.h"
#include "core/ranrot.h"
#include "level/levelobj.h"
#include "support/fatal.h"

namespace {
using namespace state_test;

// Drives the shared AI routines with small hand-built inputs and compares the results with values
// worked out beside them. Tests on plain values build their own data, while those that need
// characters use the AiShared fixture, which places objects and clears the player pointer
// afterwards. Several routines read globals such as the frame time, the player object, the room
// table or the world hooks, so a test sets the ones it depends on before the call. Curve followers
// are initialised before they are updated or snapped, and grab tests check flags and links on both
// characters after the grab and again after the release.
TEST(AiStep, ValueTowardsNeverPassesTheTarget) {
  struct Case {
    float v, target, step, want;
  } cases[] = {
      {1.0f, 0.0f, -0.3f, 0.7f},  // the step's sign does not matter
      {0.2f, 0.0f, 0.3f, 0.0f},   // never below the target
      {-1.0f, 1.0f, 0.5f, -0.5f},
      {0.9f, 1.0f, 5.0f, 1.0f},
      {0.4f, 1.0f, 0.0f, 0.4f},   // a step of 0 leaves it
  };
  // The size of the step is used and its direction comes from the target: -1 towards 1 by 0.5
  // gives -0.5, while 0.9 towards 1 by 5 stops at 1 instead of reaching 5.9.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(aiStepValueTowards(c.v, c.target, c.step), c.want) << c.v << " " << c.step;
}

// The points are 5 apart (3-4-5), so a step of 2.5 lands on (1.5, 0, 2). The return value says
// whether the target was reached: true for the jump and for a step of 6, which is cut to the 5
// that remain.
TEST(AiStep, PointTowards) {
  const xmathVector from{0, 0, 0}, to{3, 0, 4};
  xmathVector out;
  EXPECT_TRUE(aiStepPointTowards(&from, &to, 0.0f, &out));  // 0: jump there
  EXPECT_FLOAT_EQ(out.x, 3.0f);
  EXPECT_FALSE(aiStepPointTowards(&from, &to, 2.5f, &out));  // half of 5
  EXPECT_FLOAT_EQ(out.x, 1.5f);
  EXPECT_FLOAT_EQ(out.z, 2.0f);
  EXPECT_TRUE(aiStepPointTowards(&from, &to, 6.0f, &out));
  EXPECT_FLOAT_EQ(out.z, 4.0f);
  // The limit is applied to the magnitude and the sign is kept, so -3 with a limit of 2 becomes
  // -2.
  EXPECT_FLOAT_EQ(aiClampToLimit(-3.0f, 2.0f), -2.0f);
}

// With the identity matrix the object faces +z. A target towards +x must give a negative heading
// and one towards -x a positive one; steering code that turns by this value relies on that sign
// convention.
TEST(AiHeading, RelativeHeadingSigns) {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  const xmathVector own{0, 0, 0};
  const xmathVector ahead{0, 0, 5}, right{5, 0, 0}, left{-5, 0, 0};
  EXPECT_NEAR(aiGetRelativeHeading(&m, &own, &ahead), 0.0f, 1e-6f);
  EXPECT_LT(aiGetRelativeHeading(&m, &own, &right), 0.0f);
  EXPECT_GT(aiGetRelativeHeading(&m, &own, &left), 0.0f);
}

// The identity matrix puts the apex at the origin with the axis along +z. Two kinds of miss are
// told apart: outside the angle or behind scores 0, but past the range (12 against 10) scores -1,
// so a caller can't treat every miss as 0.
TEST(AiCone, ScoresBehindBeyondAndInside) {
  xmathMatrix inv;
  xmathIdentityMatrix(&inv);
  const float half = 0.5f;
  struct Case {
    xmathVector p;
    float want;
  } cases[] = {
      {{0, 0, -2}, 0.0f},                  // straight behind the apex
      {{0, 0, 12}, -1.0f},                 // beyond the range
      {{3, 0, 1}, 0.0f},                   // outside the half angle
      {{0, 0, 5}, 0.5f},                   // on the axis, half the range
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(aiConeScore(&inv, &c.p, 10.0f, half), c.want) << c.p.x << " " << c.p.z;
}

class AiShared : public StateRunner {
 protected:
  // The position is written into every placement matrix of the scene object, so a routine reads
  // the same point whichever of the matrices it uses. Elements 12 to 14 are the translation.
  LEVEL_OBJECT* placed(float x, float y, float z) {
    LEVEL_OBJECT* o = character(nullptr);
    for (xmathMatrix& m : o->sceneObject->placement) m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return o;
  }
  void TearDown() override {
    // Cleared before the base teardown runs, so the global no longer points at this test's
    // character by then.
    gPlayerLevelObject = nullptr;
    StateRunner::TearDown();
  }
};

TEST_F(AiShared, DropsOnDamageByHealthLost) {
  LEVEL_OBJECT* carrier = placed(0, 0, 0);
  // 60 of 100 health left means 40% lost. A slot drops when its fraction is at or below that
  // share, so 0.4 sits exactly on the inclusive edge, 0.3 is below it and 0.5 must stay.
  carrier->health = 60, carrier->maxHealth = 100;
  LEVEL_OBJECT items[3];
  CARRIED_BLOCK block;
  block.used = 1, block.itemCount = 3;
  const float fractions[3] = {0.4f, 0.5f, 0.3f};
  for (int i = 0; i < 3; ++i) {
    items[i].kind = 7;  // not a pickup: collected at once
    // The slot is in use, has no pickup kind (-1) and names its object directly, so the drop hands
    // over that object and has nothing to create.
    block.slots[i] = {1, -1, &items[i], fractions[i]};
  }
  carrier->carried = &block;
  aiDropCarriedItemsOnDamage(carrier, 0);
  EXPECT_EQ(block.slots[0].used, 0);  // 0.4 <= 40% lost
  EXPECT_EQ(block.slots[1].used, 1);  // 0.5 stays
  EXPECT_EQ(block.slots[2].used, 0);
  // The count follows the slots: 3 less the two dropped. As one item remains, the block stays
  // attached to the carrier.
  EXPECT_EQ(block.itemCount, 1);
}

TEST_F(AiShared, AWholeFractionDropsOnlyWhenForcedAndTheLastReleasesTheBlock) {
  LEVEL_OBJECT* carrier = placed(0, 0, 0);
  // All health is lost, so the ordinary comparison would let a fraction of 1.0 go. That it stays
  // shows 1.0 is an exception, which only the second argument of 1 overrides.
  carrier->health = 0, carrier->maxHealth = 100;
  LEVEL_OBJECT item;
  item.kind = 7;
  CARRIED_BLOCK block;
  block.used = 1, block.itemCount = 1;
  block.slots[0] = {1, -1, &item, 1.0f};
  carrier->carried = &block;
  aiDropCarriedItemsOnDamage(carrier, 0);
  EXPECT_EQ(block.slots[0].used, 1);
  aiDropCarriedItemsOnDamage(carrier, 1);
  EXPECT_EQ(block.slots[0].used, 0);
  // Releasing the block means clearing its used mark and the carrier's pointer to it. Both must
  // change together, or the carrier would go on pointing at a block that counts as free.
  EXPECT_EQ(block.used, 0);
  EXPECT_EQ(carrier->carried, nullptr);
}

// A take answers null in three situations: no block, a slot not in use, and a slot in use that has
// nothing to hand over. The last must not use up the slot. A drop answers a different question,
// whether the slot was in use, so it is true for slot 1 even though no item comes out.
TEST_F(AiShared, TakingFromNothingAnswersNull) {
  LEVEL_OBJECT* carrier = placed(0, 0, 0);
  EXPECT_EQ(aiTakeCarriedItem(carrier, -1), nullptr);  // no block
  CARRIED_BLOCK block;
  block.used = 1, block.itemCount = 1;
  block.slots[1] = {1, -1, nullptr, 0.5f};  // no object and no pickup kind
  carrier->carried = &block;
  EXPECT_EQ(aiTakeCarriedItem(carrier, 0), nullptr);   // a slot not in use
  EXPECT_EQ(aiTakeCarriedItem(carrier, -1), nullptr);
  EXPECT_EQ(block.slots[1].used, 1);                   // left as it was
  EXPECT_TRUE(aiDropCarriedItem(carrier, 1));          // in use, though nothing could be made
  EXPECT_FALSE(aiDropCarriedItem(carrier, 0));
}

// ---- curves ----

struct Curve {
  // The nodes link to each other by address, so the vector gets its full size in the constructor
  // and must not grow afterwards. A copied Curve would still link into the nodes of the one it was
  // copied from, which is why helpers take it by reference.
  std::vector<CURVE_NODE> nodes;
  // n straight nodes of length 1 along +z, each linked to the next.
  explicit Curve(int n) : nodes(size_t(n)) {
    for (int i = 0; i < n; ++i) {
      CURVE_NODE& c = nodes[size_t(i)];
      c = CURVE_NODE{};
      c.start[2] = float(i), c.end[2] = float(i + 1);
      // Scaled back up, the tangent is 1, equal to the length of the straight piece, so the point
      // moves evenly with t. Position then reads directly as distance: node 1 at t 0.5 stands at z
      // 1.5.
      c.startTangent[2] = c.endTangent[2] = 0.1f;  // stored at a tenth
      c.segmentLength = 1.0f;
      c.next = i + 1 < n ? &nodes[size_t(i + 1)] : nullptr;
    }
  }
  CURVE_NODE* first() { return &nodes[0]; }
};

TEST(AiCurve, BackwardStartsAtTheLastNodeAtOne) {
  Curve c(3);
  CURVE_FOLLOWER f;
  ASSERT_TRUE(aiCurveFollowerInit(c.first(), &f, 3.0f, 1, 0, 0));
  EXPECT_EQ(f.node, &c.nodes[2]);
  EXPECT_EQ(f.t, 1.0f);
  // One word holds two numbers besides the flags: the node count in the low bits and the current
  // node's index above it, each masked by CF_COUNT_MASK. Here that is index 2 of 3 nodes.
  EXPECT_EQ((f.followFlags >> CF_INDEX_SHIFT) & CF_COUNT_MASK, 2u);
  EXPECT_EQ(f.followFlags & CF_COUNT_MASK, 3u);
  EXPECT_FLOAT_EQ(f.position[2], 3.0f);
  EXPECT_FLOAT_EQ(f.length, 3.0f);
}

TEST(AiCurve, SnapHalfwayLandsInTheSecondNode) {
  Curve c(3);
  CURVE_FOLLOWER f;
  ASSERT_TRUE(aiCurveFollowerInit(c.first(), &f, 3.0f, 0, 0, 0));
  // The argument is a share of the whole curve, not of a node. 0.5 of length 3 is distance 1.5;
  // node 0 takes 1 of it and the remaining 0.5 becomes t in node 1.
  aiCurveFollowerSnap(&f, 0.5f);
  EXPECT_EQ(f.node, &c.nodes[1]);
  EXPECT_FLOAT_EQ(f.t, 0.5f);
  EXPECT_FLOAT_EQ(f.distance, 1.5f);
  EXPECT_NEAR(f.position[2], 1.5f, 1e-5f);
  // Drift past the end lands on the end instead of stopping the game.
  aiCurveFollowerSnap(&f, 1.0000001f);
  EXPECT_EQ(f.node, &c.nodes[2]);
  EXPECT_FLOAT_EQ(f.t, 1.0f);
}

TEST(AiCurve, CoastingSlowsByATenthAFrameThenEnds) {
  // The update advances by the global frame time, so it is fixed here to make the distance per
  // frame known.
  gFrameTime = 1.0f / 60;
  Curve c(3);
  CURVE_FOLLOWER f;
  ASSERT_TRUE(aiCurveFollowerInit(c.first(), &f, 0.5f, 0, 0, 1));  // 6 per second, 0.1 a frame
  // Counts the frames up to the end of the curve. Length 3 at 0.1 a frame needs about 30, and the
  // limit of 100 keeps a follower that never arrives from hanging the test.
  int frames = 0;
  while (!(f.followFlags & CF_COASTING) && frames < 100) aiCurveFollowerUpdate(&f), ++frames;
  ASSERT_TRUE(f.followFlags & CF_COASTING);
  EXPECT_FLOAT_EQ(f.distance, f.length);
  // This velocity is per frame, not per second: below, position grows by the velocity itself with
  // no frame time applied.
  float v = f.velocity[2];
  ASSERT_GT(v, 0.05f);
  int coasted = 0;
  // From 0.1 a frame, slowing by a tenth each time first falls below 0.001 after 44 frames, since
  // 0.9 to the 44th power is about 0.0097. The limit of 1000 is only a stop for a coast that
  // doesn't end.
  while (!(f.followFlags & CF_ENDED) && coasted < 1000) {
    const float z = f.position[2];
    aiCurveFollowerUpdate(&f);
    ++coasted;
    EXPECT_FLOAT_EQ(f.velocity[2], v * 0.9f);
    // The velocity is reduced first and the reduced value is then added to the position. Moving
    // before slowing would add the old v and fail here.
    EXPECT_FLOAT_EQ(f.position[2], z + v * 0.9f);
    v = f.velocity[2];
  }
  EXPECT_TRUE(f.followFlags & CF_ENDED);
  EXPECT_LT(std::fabs(f.velocity[2]), 0.001f);
  // Dividing by 0.9 undoes the last slowing and gives the previous frame's velocity, which proves
  // that coasting ended on the first frame below the threshold and not later.
  EXPECT_GE(std::fabs(f.velocity[2]) / 0.9f, 0.001f);  // the frame before was still at or above it
  const float z = f.position[2];
  aiCurveFollowerUpdate(&f);
  EXPECT_EQ(f.position[2], z);  // ended: nothing moves
}

TEST(AiCurve, WalksNodeByNodeAndEndsWithoutCoast) {
  gFrameTime = 1.0f / 60;
  Curve c(3);
  CURVE_FOLLOWER f;
  ASSERT_TRUE(aiCurveFollowerInit(c.first(), &f, 0.5f, 0, 0, 0));
  std::vector<int> indexes;
  // The curve takes 0.5 seconds, or about 30 frames at 1/60, so 40 leaves room for rounding.
  for (int i = 0; i < 40 && !(f.followFlags & CF_ENDED); ++i) {
    aiCurveFollowerUpdate(&f);
    // CF_CHANGED has to hold for a single update; if it stayed set, the same index would be
    // recorded on each later frame. It is raised on entering a node and once more at the end,
    // which explains the repeated 2.
    if (f.followFlags & CF_CHANGED) indexes.push_back(int((f.followFlags >> CF_INDEX_SHIFT) & CF_COUNT_MASK));
  }
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 2}));  // into nodes 1 and 2, then the end
  EXPECT_TRUE(f.followFlags & CF_ENDED);
}

TEST(AiCurve, BadCurvesAreRefusedAndTheFollowerStays) {
  // Each row spoils one value, and the spoiled nodes are spread over the chain, so a check that
  // looked only at the first node would let some of them through.
  struct Case {
    const char* what;
    void (*spoil)(Curve&);
  } cases[] = {
      {"loops back", [](Curve& c) { c.nodes[2].next = &c.nodes[0]; }},
      {"point not a number", [](Curve& c) { c.nodes[1].end[0] = std::nanf(""); }},
      {"tangent infinite", [](Curve& c) { c.nodes[0].startTangent[1] = INFINITY; }},
      {"zero length", [](Curve& c) { c.nodes[1].segmentLength = 0; }},
      {"negative length", [](Curve& c) { c.nodes[2].segmentLength = -1; }},
  };
  for (const Case& k : cases) {
    Curve c(3);
    k.spoil(c);
    CURVE_FOLLOWER f;
    EXPECT_FALSE(aiCurveFollowerInit(c.first(), &f, 1.0f, 0, 1, 1)) << k.what;
    EXPECT_TRUE(f.followFlags & CF_ENDED) << k.what;
    // A refused follower has no node, yet callers may go on updating it. Both calls must leave it
    // alone and not follow the null node.
    aiCurveFollowerUpdate(&f);
    aiCurveFollowerSnap(&f, 0.5f);
    EXPECT_EQ(f.node, nullptr) << k.what;
  }
  // 127 is the largest node count a follower accepts. One node more is refused, not stored cut
  // down.
  Curve longest(127), tooLong(128);
  CURVE_FOLLOWER f;
  EXPECT_TRUE(aiCurveFollowerInit(longest.first(), &f, 1.0f, 0, 0, 0));
  EXPECT_EQ(f.followFlags & CF_COUNT_MASK, 127u);
  EXPECT_FALSE(aiCurveFollowerInit(tooLong.first(), &f, 1.0f, 0, 0, 0));
  EXPECT_EQ(aiCurveCountNodes(tooLong.first()), 128);  // counting stops past the packed count
}

// ---- the support library ----

TEST_F(AiShared, ApproxDistance) {
  // The expected values equal the largest component plus a quarter of each of the others: 4 + 0.75
  // for (3, 4, 0), where the exact distance is 5, and 1 + 0.25 + 0.25 for (1, 1, 1). The sign of a
  // component doesn't matter.
  struct Case {
    xmathVector offset;
    float want;
  } cases[] = {{{3, 4, 0}, 4.75f}, {{1, 1, 1}, 1.5f}, {{0, -2, 0}, 2.0f}};
  // Placed away from the origin, so a routine that measured a position instead of the difference
  // between two would fail.
  LEVEL_OBJECT* a = placed(1, 2, 3);
  for (const Case& c : cases) {
    LEVEL_OBJECT* b = placed(1 + c.offset.x, 2 + c.offset.y, 3 + c.offset.z);
    EXPECT_FLOAT_EQ(suppApproxDistance(a, b), c.want);
    EXPECT_FLOAT_EQ(suppExactDistance(a, b), std::sqrt(c.offset.x * c.offset.x + c.offset.y * c.offset.y +
                                                        c.offset.z * c.offset.z));
  }
}

TEST_F(AiShared, CurrentTargetFallsBackToTheHero) {
  static const CONTROL_STATE idle = {"idle", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  static const CONTROL_STATE_DEF def = {"d", &idle, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};
  LEVEL_OBJECT* hero = character(&def, "hero");
  LEVEL_OBJECT* c = character(&def, "c");
  LEVEL_OBJECT* t = character(&def, "t");
  gPlayerLevelObject = hero;
  c->ai->target = t;
  EXPECT_EQ(suppGetCurrentTarget(c), t);
  struct Case {
    const char* what;
    void (*spoil)(LEVEL_OBJECT*);
  } cases[] = {
      {"destroyed", [](LEVEL_OBJECT* o) { o->linkWord |= LOBJ_LINK_DESTROYED; }},
      {"carried", [](LEVEL_OBJECT* o) { o->flags |= 0x4; }},
      {"out of play", [](LEVEL_OBJECT* o) { o->flags |= 0x400; }},
      {"not a character", [](LEVEL_OBJECT* o) { o->objClass = 1; }},
      {"no state", [](LEVEL_OBJECT* o) { o->ai->currentState = nullptr; }},
  };
  for (const Case& k : cases) {
    // A fresh character for each row keeps the spoiled traits from adding up, so each one alone
    // must be enough to reject the target.
    LEVEL_OBJECT* other = character(&def, k.what);
    k.spoil(other);
    c->ai->target = other;
    EXPECT_EQ(suppGetCurrentTarget(c), hero) << k.what;
  }
  c->ai->target = nullptr;
  EXPECT_EQ(suppGetCurrentTarget(c), hero);
}

TEST_F(AiShared, GrabbingAHeldHeroChangesNothing) {
  animation(900, 1.0f, true);
  animation(901, 1.0f, true);
  static const CONTROL_STATE idle = {"idle", 900, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  static const CONTROL_STATE held = {"held", 901, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  static const CONTROL_STATE_DEF def = {"d", &idle, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};
  LEVEL_OBJECT* hero = character(&def, "hero");
  LEVEL_OBJECT* first = character(&def, "first");
  LEVEL_OBJECT* second = character(&def, "second");
  gPlayerLevelObject = hero;
  // The first argument is the holder and the second the one held, who is put into the given state.
  // The checks below cover both sides: links to each other, 0x400 on the holder and both 0x40 and
  // 0x400 on the held.
  suppGrabCharacter(first, hero, &held, 1, 1);
  EXPECT_EQ(hero->ai->currentState, &held);
  EXPECT_EQ(hero->grabLink, first);
  EXPECT_EQ(first->grabLink, hero);
  EXPECT_NE(first->flags & 0x400, 0u);
  EXPECT_EQ(hero->flags & 0x440, 0x440u);
  EXPECT_NE(hero->typeFlags & ((1u << 8) | (1u << 12)), 0u);
  EXPECT_EQ(hero->ai->grabHolder, first);
  // Saved so that a refused grab can be shown to have written nothing at all, not merely to have
  // kept the state and the link.
  const uint32_t flags = hero->flags, typeFlags = hero->typeFlags;
  // The second grab passes idle, not held. Had it gone through, the hero's current state would
  // have changed, so the check on the state can tell the difference.
  suppGrabCharacter(second, hero, &idle, 1, 1);
  EXPECT_EQ(hero->ai->currentState, &held);
  EXPECT_EQ(hero->grabLink, first);
  EXPECT_EQ(second->grabLink, nullptr);
  EXPECT_EQ(second->flags & 0x400, 0u);
  EXPECT_EQ(hero->flags, flags);
  EXPECT_EQ(hero->typeFlags, typeFlags);
  // A missing state is a fatal error, not a quiet refusal. The one to be grabbed here is `first`,
  // as a grab of the held hero is turned away without effect.
  EXPECT_FATAL(suppGrabCharacter(second, first, nullptr, 1, 1), "Need a state for grabbed objects!\n");
  suppReleaseGrabbed(first, hero);
  EXPECT_EQ(hero->grabLink, nullptr);
  EXPECT_EQ(hero->flags & 0x440, 0u);
  EXPECT_EQ(hero->typeFlags & ((1u << 8) | (1u << 12)), 0u);
  EXPECT_EQ(first->flags & 0x400, 0u);
}

TEST_F(AiShared, AHolderWithoutItsStatesAnimationHoldsInPlace) {
  animation(901, 1.0f, true);
  // The holder's state plays 902, which its model lacks: the grab links both but moves no one.
  static const CONTROL_STATE lifting = {"lifting", 902, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  static const CONTROL_STATE held = {"held", 901, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  static const CONTROL_STATE_DEF def = {"d", &lifting, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};
  LEVEL_OBJECT* holder = placed(0, 0, 0);
  // placed() makes a character without a state definition, so its current state is set by hand.
  holder->ai->currentState = &lifting;
  LEVEL_OBJECT* other = character(&def, "other");
  for (xmathMatrix& m : other->sceneObject->placement) m.m[12] = 3, m.m[14] = 4;
  suppGrabCharacter(holder, other, &held, 1, 1);
  EXPECT_EQ(holder->grabLink, other);
  EXPECT_EQ(other->grabLink, holder);
  // A null wearer means the other was never attached to the holder's scene object, so it keeps its
  // own place at (3, 4) even though the grab links exist.
  EXPECT_EQ(other->sceneObject->wearer, nullptr);
  EXPECT_FLOAT_EQ(other->sceneObject->placement[0].m[12], 3.0f);
  EXPECT_FLOAT_EQ(other->sceneObject->placement[0].m[14], 4.0f);
  suppReleaseGrabbed(holder, other);
  EXPECT_EQ(other->grabLink, nullptr);
}

// A hero let go from his own side (his hit reaction's release) stays worn by the one who held
// him; a later grab takes him off that holder first. A hero who holds someone when he is seized
// lets go of him, and the one he held is told.
TEST_F(AiShared, ASeizedHeroIsTakenOffHisOldHolderAndLetsGoOfHisOwn) {
  // Static because a member function of a local struct can't use the automatic variables of the
  // function around it.
  static std::vector<std::pair<LEVEL_OBJECT*, int32_t>> told;
  struct Grab {
    static void fn(LEVEL_OBJECT* self, LEVEL_OBJECT*, int32_t kind) { told.push_back({self, kind}); }
  };
  // A copy of the regular callbacks with one more at the end, so existing indexes keep their
  // meaning. It is static so that the storage passed to controlStateUseCallbacks outlives the test
  // body.
  static std::vector<CS_CALLBACK> table(gControlStateCallbacks, gControlStateCallbacks + gControlStateCallbackCount);
  // The size check adds the extra entry once, even when the test runs again in the same process.
  if (table.size() == gControlStateCallbackCount) table.push_back(csGrabCallback("grab", Grab::fn));
  controlStateUseCallbacks(table.data(), table.size());
  told.clear();
  animation(900, 1.0f, true);
  animation(901, 1.0f, true);
  static const CONTROL_STATE idle = {"idle", 900, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  static const CONTROL_STATE held = {"held", 901, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  static const CONTROL_STATE_DEF def = {"d", &idle, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};
  CONTROL_STATE_DEF toldDef = def;
  // The index of the added entry. Only `first` gets this definition, so the record shows what he
  // is told and nothing about the others.
  toldDef.grab = uint16_t(table.size() - 1);
  LEVEL_OBJECT* hero = character(&def, "hero");
  LEVEL_OBJECT* first = character(&toldDef, "first");
  LEVEL_OBJECT* second = character(&def, "second");
  gPlayerLevelObject = hero;

  suppGrabCharacter(first, hero, &held, 1, 1);
  ASSERT_EQ(hero->sceneObject->wearer, first->sceneObject);
  UniState_ReleaseGrab(hero);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, first);
  EXPECT_EQ(hero->grabLink, nullptr);
  // Letting go from the held side clears the link but not the wearer. This leftover attachment is
  // what the next grab has to undo before it can attach the hero to `second`.
  EXPECT_EQ(hero->sceneObject->wearer, first->sceneObject);
  suppGrabCharacter(second, hero, &held, 1, 1);
  EXPECT_EQ(hero->sceneObject->wearer, second->sceneObject);
  EXPECT_EQ(hero->grabLink, second);
  suppReleaseGrabbed(second, hero);
  suppReleaseGrabbed(first, hero);

  // The hero holds `first`; `second` seizes him.
  told.clear();
  // Both go back to idle so that the second half doesn't start from the held state of the first.
  controlStateSet(hero, &idle, 0);
  controlStateSet(first, &idle, 0);
  // The roles are reversed: the hero is now the holder and `first` the one held, so seizing the
  // hero has to end a hold that he owns.
  suppHoldCharacter(hero, first, &held, 1, 1);
  ASSERT_EQ(hero->grabLink, first);
  suppGrabCharacter(second, hero, &held, 1, 1);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, first);
  EXPECT_EQ(told[0].second, UNI_GRAB_RELEASED);
  // Telling `first` is not enough; he must also come off the hero's scene object, or he would be
  // carried along by a hero who is himself held.
  EXPECT_EQ(first->sceneObject->wearer, nullptr);
  EXPECT_EQ(hero->grabLink, second);
  EXPECT_EQ(hero->sceneObject->wearer, second->sceneObject);
  suppReleaseGrabbed(second, hero);
}

TEST(SuppLines, TheSeventeenthDebugLineIsDropped) {
  suppClearDebugLines();
  for (int i = 0; i < 17; ++i) {
    const xmathVector a{float(i), 0, 0}, b{float(i), 1, 0};
    suppAddDebugLine(&a, &b, uint32_t(i), 0.5f);
  }
  EXPECT_EQ(gSuppDebugLineCount, 16);
  // The colours number the lines, so 15 in the last place shows that the new line was dropped and
  // no earlier one overwritten.
  EXPECT_EQ(gSuppDebugLines[15].colour, 15u);
  // The last argument raises the line: its start was given at height 0 and is stored at 0.5.
  EXPECT_FLOAT_EQ(gSuppDebugLines[15].from[1], 0.5f);
  suppClearDebugLines();
  EXPECT_EQ(gSuppDebugLineCount, 0);
}

TEST(SuppText, PrefixAndReplace) {
  // The first argument is the prefix, and text after it is ignored. An empty prefix matches
  // everything.
  EXPECT_EQ(suppComparePrefixNoCase("are", "ARENA_2"), 0);
  EXPECT_EQ(suppComparePrefixNoCase("", "x"), 0);
  EXPECT_EQ(suppComparePrefixNoCase("arenas", "arena"), 1);  // b shorter than a
  EXPECT_EQ(suppComparePrefixNoCase("box", "bog"), 1);
  char text[] = "gold_key_card";
  suppReplaceChar(text, '_', ' ');
  EXPECT_STREQ(text, "gold key card");
  int32_t values[4] = {1, 2, 3, 4};
  int32_t count = 4;
  // The later elements move down by one to close the gap: {1, 2, 3, 4} without index 1 begins 1,
  // 3, 4, and the count is lowered through the pointer.
  suppArrayRemove(values, 1, sizeof(int32_t), &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(values[1], 3);
  EXPECT_EQ(values[2], 4);
}

TEST(SuppCircle, PointsStayInsideAndZeroRadiusIsTheCentre) {
  // A fixed seed makes the 200 points the same on every run.
  ranrot_seed(7);
  const xmathVector c{1, 2, 3};
  xmathVector p;
  suppRandomPointInCircle(&c, 0.0f, &p);
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.z, 3.0f);
  for (int i = 0; i < 200; ++i) {
    suppRandomPointInCircle(&c, 2.0f, &p);
    // The circle lies flat in x and z and the height is copied from the centre. Squared distance
    // is compared with the squared radius, 4, plus a little for rounding.
    EXPECT_LE((p.x - 1) * (p.x - 1) + (p.z - 3) * (p.z - 3), 4.0f + 1e-5f);
    EXPECT_EQ(p.y, 2.0f);
  }
}

SUPP_PATH threeKeys() {
  SUPP_PATH p;
  // The keys stand at times 0, 1 and 2, but the second stretch is twice as long, so an inserted
  // point's position can't be mistaken for its time.
  const float z[3] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) p.points[i] = {{0, 0, z[i]}, float(i), SUPP_PATH_KEY};
  p.count = 3;
  return p;
}

TEST(SuppPath, EventTimesAreInsertedBetweenKeysAndMarkTheirSide) {
  SUPP_PATH p = threeKeys();
  ASSERT_TRUE(suppPathInsertTime(&p, 1.5f, 1));
  ASSERT_EQ(p.count, 4);
  EXPECT_FLOAT_EQ(p.points[2].position[2], 2.0f);  // halfway from 1 to 3
  EXPECT_EQ(p.points[2].flags, SUPP_PATH_EVENT | SUPP_PATH_SIDE);  // not a key
  EXPECT_EQ(p.points[1].flags, SUPP_PATH_KEY);                      // before it: untouched
  EXPECT_EQ(p.points[3].flags, SUPP_PATH_KEY | SUPP_PATH_SIDE);     // after it: its side
  ASSERT_TRUE(suppPathInsertTime(&p, 1.0f, 0));                     // on a key: marks it
  EXPECT_EQ(p.count, 4);
  EXPECT_EQ(p.points[1].flags, SUPP_PATH_KEY | SUPP_PATH_EVENT);
  // Side 0 at time 1 clears the mark that the earlier insertion had put on the later points. The
  // last call therefore decides the side from its time onwards, and the order of insertions
  // matters.
  EXPECT_EQ(p.points[3].flags & SUPP_PATH_SIDE, 0u);                // side 0 from there on
  EXPECT_FALSE(suppPathInsertTime(&p, 2.5f, 0));                    // past the path
}

TEST(SuppPath, AFullPathTakesOnlyTimesOnItsPointsAndSidesAlternate) {
  SUPP_PATH full;
  for (int i = 0; i < SUPP_PATH_POINTS; ++i) full.points[i] = {{0, 0, float(i)}, float(i), SUPP_PATH_KEY};
  full.count = SUPP_PATH_POINTS;
  // Time 3.5 falls between two points and would need a new one, for which there is no room. Time 3
  // is already a point, so it is only marked and the count stays.
  EXPECT_FALSE(suppPathInsertTime(&full, 3.5f, 1));
  EXPECT_TRUE(suppPathInsertTime(&full, 3.0f, 1));
  EXPECT_EQ(full.count, SUPP_PATH_POINTS);

  SUPP_PATH p = threeKeys();
  const float times[] = {0.5f, 1.5f, -1.0f, 1.75f};
  // Sides alternate from the given one: 0.5 gets side 1 and 1.5 side 0, and -1 stops the list
  // before 1.75 is read. The points then stand at times 0, 0.5, 1, 1.5 and 2, with the side set on
  // the second and third only.
  suppPathInsertEventTimes(&p, times, 4, 1);
  ASSERT_EQ(p.count, 5);  // the list ends at -1
  EXPECT_EQ(p.points[1].flags & (SUPP_PATH_EVENT | SUPP_PATH_SIDE), SUPP_PATH_EVENT | SUPP_PATH_SIDE);
  EXPECT_EQ(p.points[2].flags & SUPP_PATH_SIDE, SUPP_PATH_SIDE);
  EXPECT_EQ(p.points[3].flags & (SUPP_PATH_EVENT | SUPP_PATH_SIDE), SUPP_PATH_EVENT);
  EXPECT_EQ(p.points[4].flags & SUPP_PATH_SIDE, 0u);
}

TEST_F(AiShared, AnimPathOfNothingIsNotClearAndKeysBuildThePath) {
  animation(910, 1.0f);  // no ground motion
  toollib::AnimSpec a = scene_test::anim(911, 2.0f);
  // Each key holds the movement since the one before: 1 along z by time 1, then 1 along x by time
  // 2. Together they make the total motion below.
  a.groundKeys = {{1.0f, 0, 0, 1.0f, 0}, {2.0f, 1.0f, 0, 0, 0}};
  a.totalMotion = {1.0f, 0, 1.0f, 0};
  ANIMATION* walk = hero->add(a);
  LEVEL_OBJECT* o = placed(0, 0, 0);
  // An animation that can't be found and one that has no ground motion both answer false, so a
  // true answer means that a real path was tested.
  EXPECT_FALSE(suppIsAnimPathClear(o, 0xFFFFFFFFu));
  EXPECT_FALSE(suppIsAnimPathClear(o, 0));
  EXPECT_FALSE(suppIsAnimPathClear(o, 910));
  SUPP_PATH p;
  ASSERT_TRUE(suppBuildAnimPath(&p, walk));
  ASSERT_EQ(p.count, 3);  // the origin and the two keys
  EXPECT_FLOAT_EQ(p.points[1].position[2], 1.0f);
  EXPECT_FLOAT_EQ(p.points[2].position[0], 1.0f);
  EXPECT_FLOAT_EQ(p.points[2].time, 2.0f);
}

TEST_F(AiShared, PortalTriangleNearHeight) {
  // The side triangles' centres stand at height 0; the object stands at 0.5.
  LEVEL_OBJECT* o = placed(0, 0.5f, 0);
  ROOM room;
  PORTAL portals[4];
  NAVI_TRIANGLE tri[4];
  NAVI_TRIANGLE* t[4];
  for (int i = 0; i < 4; ++i) {
    t[i] = &tri[i];
    portals[i].rooms[0] = 3, portals[i].rooms[1] = 4;
    portals[i].side[0].sideTriangle = t[i];
    portals[i].side[1].sideTriangle = nullptr;
    room.portals[i] = &portals[i];
  }
  room.portalCount = 4;
  portals[0].type = 1;         // marked: passed over
  portals[2].flags = 0x2000;   // a force field: passed over
  // The room stands at index 3, the number its portals name as their first side.
  ROOM* table[5] = {nullptr, nullptr, nullptr, &room, nullptr};
  ROOM** savedTable = gRoomTable;
  const int16_t savedCount = gRoomCount;
  gRoomTable = table, gRoomCount = 5;
  int32_t count = -1;
  EXPECT_EQ(suppFindPortalTriangleNearHeight(o, 3, nullptr), t[1]);
  // With a count to fill, the search goes on through all the portals and answers for the last one;
  // without it, the first match is returned. Portals 1 and 3 qualify, hence t[3] and a count of 2.
  EXPECT_EQ(suppFindPortalTriangleNearHeight(o, 3, &count), t[3]);
  EXPECT_EQ(count, 2);
  portals[3].type = 2;  // the last does not qualify: null, though one was counted
  EXPECT_EQ(suppFindPortalTriangleNearHeight(o, 3, &count), nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(suppFindPortalTriangleNearHeight(o, 4, nullptr), nullptr);  // seen from the other side: none
  for (xmathMatrix& m : o->sceneObject->placement) m.m[13] = 1.5f;       // 1.5 away: too far
  EXPECT_EQ(suppFindPortalTriangleNearHeight(o, 3, nullptr), nullptr);
  EXPECT_EQ(suppFindPortalTriangleNearHeight(o, 9, nullptr), nullptr);
  // The table is a local array, so the global must stop pointing to it before the test returns.
  gRoomTable = savedTable, gRoomCount = savedCount;
}

// The debug projection lists the characters a camera sees, on the screen, without state flag
// bit 23, with the current camera's screen point; a projection that scales by 2 and leaves
// everything within the unit volume shows the numbers.
namespace {
// Kept outside the test so that the hook lambdas, which capture nothing, can reach them.
xmathMatrix gProjectVolume, gProjectScreen;
// Only its address is used, as a camera that isn't null; the projection hook ignores the camera it
// receives.
int gProjectCamera;
}  // namespace

TEST_F(AiShared, ProjectedCharactersAreTheSeenOnesOnTheScreen) {
  const USEFUL_WORLD_HOOKS saved = useful_world_hooks();
  USEFUL_WORLD_HOOKS h = saved;
  xmathIdentityMatrix(&gProjectVolume);
  xmathIdentityMatrix(&gProjectScreen);
  gProjectScreen.m[0] = gProjectScreen.m[5] = 2.0f;
  h.currentCamera = [] { return reinterpret_cast<CAMERA*>(&gProjectCamera); };
  h.cameraProjections = [](CAMERA*, const xmathMatrix** v, const xmathMatrix** s) {
    *v = &gProjectVolume, *s = &gProjectScreen;
    return true;
  };
  useful_set_world_hooks(h);
  struct Case {
    xmathVector at;
    uint8_t objClass;
    uint32_t linkWord, stateFlags;
    bool listed;
  };
  const Case cases[] = {
      {{0.5f, 0.25f, 0.5f}, 0, 0x1, 0, true},
      {{-0.25f, 0.5f, 0.1f}, 3, 0x4, 0, true},       // the hero is a character too
      {{0.1f, 0.1f, 0.1f}, 0, 0x0, 0, false},        // no camera sees it
      {{0.1f, 0.1f, 0.1f}, 0, 0x2, 1u << 23, false}, // bit 23
      {{0.1f, 0.1f, 0.1f}, 1, 0x2, 0, false},        // not a character
      {{3.0f, 0.1f, 0.1f}, 0, 0x2, 0, false},        // off the screen
  };
  LEVEL_OBJECT* objects[6];
  for (int i = 0; i < 6; ++i) {
    objects[i] = placed(cases[i].at.x, cases[i].at.y, cases[i].at.z);
    objects[i]->objClass = cases[i].objClass;
    objects[i]->linkWord = cases[i].linkWord;
    objects[i]->stateFlags = cases[i].stateFlags;
    // The projection walks the level's object list through `next`, so the six are chained in table
    // order. The entries come out in that same order.
    if (i) objects[i - 1]->next = objects[i];
  }
  objects[5]->next = nullptr;
  LEVEL_OBJECT* savedList = gLevelObjectList;
  gLevelObjectList = objects[0];
  suppProjectCharacters();
  // The list and the hooks are put back before the first ASSERT, which would leave the test at
  // once on failure and skip anything after it.
  gLevelObjectList = savedList;
  useful_set_world_hooks(saved);
  ASSERT_EQ(gSuppProjectedCharacters.count, 2);
  EXPECT_EQ(gSuppProjectedCharacters.entries[0].character, objects[0]);
  EXPECT_EQ(gSuppProjectedCharacters.entries[0].screen[0], 16);  // 2 x 0.5 in sixteenths
  // Twice 0.25 is 0.5, or 8 sixteenths. The sign is kept as well: -0.25 gives -8 for the second
  // entry.
  EXPECT_EQ(gSuppProjectedCharacters.entries[0].screen[1], 8);
  EXPECT_EQ(gSuppProjectedCharacters.entries[1].character, objects[1]);
  EXPECT_EQ(gSuppProjectedCharacters.entries[1].screen[0], -8);
  // Undoes the chaining, so that no object still points to another when the fixture is torn down.
  for (LEVEL_OBJECT* o : objects) o->next = nullptr;
}

}  // namespace
