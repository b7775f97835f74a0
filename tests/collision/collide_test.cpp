// The collision system core: the witness pool and its chains, pair estimates, pushes between
// characters, room changes through portals, and the pass's failed checks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ai/AISTRUCT.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi_fixture.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"
#include "support/fatal.h"

using navi_test::plan;

namespace {
// Bare level objects for the pool: no first witness, no scene object.
struct Bare {
  LEVEL_OBJECT objects[40];
  Bare() {
    // Ten set bits from bit 9 up stand for no witness. A zero word would instead name witness 0,
    // which collisionCreateWitness refuses with a fatal error.
    for (LEVEL_OBJECT& o : objects) o.linkWord = 0x3FFu << 9;
  }
};

// A witness lies in two chains at once, one for each of its objects, so the walk must check which
// side o is on before choosing next1 or next2. It ends at 0 as well as at a negative index, since
// 0 is not a valid chain entry.
int32_t chainLength(const LEVEL_OBJECT* o) {
  int32_t n = 0;
  for (int32_t i = collisionFirstWitness(o); i > 0; ++n) {
    const witness& w = collSystem.pool[i];
    i = w.lobj1 == o ? w.next1 : w.next2;
  }
  return n;
}
// The active list runs through a third link, next, separate from the two object chains. Comparing
// its length with witnessCount shows whether the count and the list agree.
int32_t activeLength() {
  int32_t n = 0;
  for (int16_t i = collSystem.activeWitness; i >= 0; i = collSystem.pool[i].next) ++n;
  return n;
}
}  // namespace

TEST(Witnesses, FourHundredFortyNineLiveAndTheNextWarns) {
  collisionInitWitnesses();
  Bare bare;
  int32_t made = 0;
  witness* last = nullptr;
  // Forty objects give 780 distinct pairs, enough for 450 attempts without a repeat. That matters
  // because a repeated pair also returns null and would look like an exhausted pool.
  for (int a = 0; a < 40 && made < 450; ++a)
    for (int b = a + 1; b < 40 && made < 450; ++b) {
      // Cleared before each attempt, so the warning found after the loop must come from the last
      // one.
      gDebugText[0] = 0;
      last = collisionCreateWitness(&bare.objects[a], &bare.objects[b], 1.0f);
      ++made;
    }
  EXPECT_EQ(last, nullptr);
  EXPECT_NE(std::string(gDebugText).find("**** WARNING: Run out of collision witnesses ****"), std::string::npos);
  EXPECT_EQ(collSystem.witnessCount, 449);
  EXPECT_EQ(activeLength(), 449);
  EXPECT_EQ(collSystem.freeWitness, -1);
  // The marker must be intact in all slots, used or not; a write running over from a neighbouring
  // slot would change it.
  for (int i = 0; i < COLLISION_WITNESS_POOL; ++i) EXPECT_EQ(collSystem.pool[i].marker, 0xF1);
  collisionFreeLevelObject(&bare.objects[0]);
  // Object 0 was paired with the 39 others before any other pairs were made, so all of its
  // witnesses are live and are freed together.
  EXPECT_EQ(collSystem.witnessCount, 449 - 39);
  EXPECT_EQ(chainLength(&bare.objects[0]), 0);
  // Object 1 had 39 witnesses, one with object 0 and 38 with objects 2 to 39. Losing just the
  // first shows that the partner's chain is unlinked too.
  EXPECT_EQ(chainLength(&bare.objects[1]), 38);
  EXPECT_NE(collisionCreateWitness(&bare.objects[0], &bare.objects[1], 1.0f), nullptr) << "a freed witness is handed out";
}

TEST(Witnesses, APairHasOneWitnessInEitherOrderAndFreeingKeepsTheChains) {
  collisionInitWitnesses();
  Bare bare;
  LEVEL_OBJECT *a = &bare.objects[0], *b = &bare.objects[1], *c = &bare.objects[2];
  ASSERT_NE(collisionCreateWitness(a, b, 2.0f), nullptr);
  // Null here means that the pair already has a witness, not that creation failed, so callers
  // can't treat every null as an exhausted pool.
  EXPECT_EQ(collisionCreateWitness(a, b, 2.0f), nullptr);
  EXPECT_EQ(collisionCreateWitness(b, a, 2.0f), nullptr);
  EXPECT_EQ(collSystem.witnessCount, 1);
  witness* ac = collisionCreateWitness(a, c, 1.0f);
  // The pair is made as c, b so that b is the second object in both of its witnesses, while c is
  // second in one and first in the other. The chains are thus followed through both kinds of link.
  witness* cb = collisionCreateWitness(c, b, 1.0f);
  ASSERT_TRUE(ac && cb);
  EXPECT_EQ(chainLength(a), 2);
  EXPECT_EQ(chainLength(b), 2);
  EXPECT_EQ(chainLength(c), 2);
  // Freeing takes a pool index, obtained from the pointer by subtracting the start of the pool.
  // Only a and c lose an entry; b had no part in this witness.
  collisionFreeWitness(int32_t(ac - collSystem.pool));
  EXPECT_EQ(chainLength(a), 1);
  EXPECT_EQ(chainLength(c), 1);
  EXPECT_EQ(chainLength(b), 2);
  EXPECT_EQ(activeLength(), 2);
  // Lowering an object's clearance lowers each of its witnesses by the distance and 0.02.
  collisionReduceClearance(b, 0.5f);
  // The witness was made with 1.0, so 1.0 - (0.5 + 0.02) leaves 0.48. The object's own clearance
  // drops by the same 0.52.
  EXPECT_FLOAT_EQ(cb->clearance, 1.0f - 0.52f);
  EXPECT_FLOAT_EQ(b->clearance, -0.52f);
}

TEST(Witnesses, RestrictedObjectsGoLastAndTheChecksGuardThePool) {
  collisionInitWitnesses();
  Bare bare;
  LEVEL_OBJECT *a = &bare.objects[0], *b = &bare.objects[1], *c = &bare.objects[2], *d = &bare.objects[3];
  collisionCreateWitness(a, b, 1.0f);
  // The flag has to be set before the witness is made, since the place in the active list is
  // chosen at creation.
  c->stateFlags = 0x400;
  witness* late = collisionCreateWitness(c, d, 1.0f);
  // Made after the restricted pair on purpose. Plain appending would leave this witness last, and
  // plain insertion at the head would leave the first one last, so the check on the tail tells the
  // rule from either.
  collisionCreateWitness(a, d, 1.0f);
  int16_t tail = collSystem.activeWitness;
  while (collSystem.pool[tail].next >= 0) tail = collSystem.pool[tail].next;
  EXPECT_EQ(&collSystem.pool[tail], late);
  LEVEL_OBJECT zero;
  zero.linkWord = 0;
  EXPECT_FATAL(collisionCreateWitness(&zero, a, 1.0f), "Zero witness (lobj1) on ?");
  EXPECT_FATAL(collisionCreateWitness(a, &zero, 1.0f), "Zero witness (lobj2) on ?");
  // The list head is overwritten with a bad index to trigger the creation check. The pool is
  // initialised again right after, because nothing that follows could walk such a list.
  collSystem.activeWitness = 600;
  EXPECT_FATAL(collisionCreateWitness(c, bare.objects + 9, 1.0f), "Bad collSystem.activeWitness");
  collisionInitWitnesses();
  // While this is set, a witness must not be freed, as the pass may be standing on it. Freeing an
  // object is fatal, while a refresh merely sets the clearance to 0 and leaves the rebuild to a
  // later pass.
  collSystem.inWitnessLoop = 1;
  EXPECT_FATAL(collisionFreeLevelObject(a), "collisionFreeLevelObject called from in the witness loop!");
  a->clearance = 2.0f;
  collisionRefreshObject(a, 0);
  EXPECT_EQ(a->clearance, 0.0f) << "a rebuild in the walk waits for the next pass";
  // The flag is global, so leaving it set would make the next test that frees an object fail.
  collSystem.inWitnessLoop = 0;
  EXPECT_FATAL(collisionEstimatePair(99, a, b), "Unimplemented collision type");
  EXPECT_FATAL(collisionTestPair(42, a, b), "Unrecognised collision type");
}

namespace {
class CollideTest : public navi_test::NaviTest {
 protected:
  // The pool is emptied after the base setup, so no witness from an earlier test refers to an
  // object that is gone. The sphere, centred at 0.9 with radius 0.9, spans the same 0 to 1.8 in
  // height as the box.
  void SetUp() override {
    NaviTest::SetUp();
    collisionInitWitnesses();
    def.type = 2;
    def.min = {-0.3f, 0, -0.3f}, def.max = {0.3f, 1.8f, 0.3f};
    def.sphereCentre = {0, 0.9f, 0};
    def.sphereRadius = 0.9f;
    body.name = "body";
    collisionDefAttach(&body, def);
  }
  void TearDown() override {
    collisionDefDetach(&body);
    gCharacterCount = 0;
    NaviTest::TearDown();
  }
  LEVEL_OBJECT* character(xmathVector at, int room = 0) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, at.x, at.y, at.z);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, &body, &m, 0, room, 0);
    EXPECT_NE(o, nullptr);
    o->objClass = 0;
    o->ai = new AI_DATA();  // the object owns it
    // Two such characters touch when their centres are 0.8 apart, the figure behind the horizontal
    // distances in these tests.
    o->ai->pushRadius = 0.4f;
    return o;
  }
  // This reads the same matrix buffer that the tests write to when they move a character by hand.
  static xmathVector at(const LEVEL_OBJECT* o) {
    const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer];
    return {m.m[12], m.m[13], m.m[14]};
  }
  COLLISION_DEF def;
  MODEL body;
};
}  // namespace

TEST_F(CollideTest, TwoCharactersAtOneSpotArePushedAlongATenthEachWay) {
  ASSERT_NE(planRoom(0, plan({"....", "....", "....", "...."})), nullptr);
  LEVEL_OBJECT* a = character({2, 0, 2});
  LEVEL_OBJECT* b = character({2, 0, 2});
  // Centres at one spot give no direction to push in, so a fixed one is expected, together with a
  // slightly negative distance that marks the pair as overlapping.
  EXPECT_FLOAT_EQ(collisionEstimatePair(0, a, b), -0.01f);
  EXPECT_FLOAT_EQ(collSystem.push.x, 0.1f);
  EXPECT_FLOAT_EQ(collSystem.push.y, 0.0f);
  EXPECT_FLOAT_EQ(collSystem.push.z, 0.1f);
  // The first pass makes the witnesses, the second pushes: neither moved, so each takes half.
  collisionUpdate();
  ASSERT_EQ(collSystem.witnessCount, 1);
  // The push points from the witness's second object to its first.
  LEVEL_OBJECT* first = collSystem.pool[collSystem.activeWitness].lobj1;
  // Which character comes first in the witness is not assumed, so the expected signs follow the
  // witness and not the order of creation.
  LEVEL_OBJECT* second = first == a ? b : a;
  collisionUpdate();
  // The 0.1 push is split into 0.05 each way: the first goes from 2 to 2.05 and the second to
  // 1.95, which puts them 0.1 apart on x and on z.
  EXPECT_NEAR(at(first).x - at(second).x, 0.1f, 1e-5f);
  EXPECT_NEAR(at(first).z - at(second).z, 0.1f, 1e-5f);
  EXPECT_NEAR(at(first).x, 2.05f, 1e-5f);
  EXPECT_NEAR(at(second).z, 1.95f, 1e-5f);
}

TEST_F(CollideTest, AMovingCharacterTakesTheWholePush) {
  ASSERT_NE(planRoom(0, plan({"....", "....", "....", "...."})), nullptr);
  LEVEL_OBJECT* mover = character({1.5f, 0, 2});
  LEVEL_OBJECT* stander = character({2.5f, 0, 2});
  collisionUpdate();
  ASSERT_EQ(collSystem.witnessCount, 1);
  // The mover stepped to within 0.5 of the other (their radii add to 0.8).
  xmathMatrix& m = mover->sceneObject->placement[gPrevMatrixBuffer];
  // Only this buffer is changed, so the character's two matrices now differ, and that difference
  // is what makes it the moving one.
  m.m[12] = 2.0f;
  // Large object clearances keep the pass from rebuilding the witnesses, and the zero on the
  // witness below makes the pair due for a test now.
  mover->clearance = 10.0f;
  stander->clearance = 10.0f;
  collSystem.pool[collSystem.activeWitness].clearance = 0;
  collisionUpdate();
  EXPECT_NEAR(at(stander).x, 2.5f, 1e-5f);
  // At 0.5 apart the pair overlaps by 0.8 - 0.5 = 0.3, and the mover takes all of it: from 2.0
  // back to 1.7.
  EXPECT_NEAR(at(mover).x, 2.5f - 0.8f, 1e-4f) << "pushed back to touching";
}

TEST_F(CollideTest, DistancesBetweenCharactersHorizontalVerticalAndFar) {
  ASSERT_NE(planRoom(0, plan({"...................."})), nullptr);
  LEVEL_OBJECT* a = character({1, 0, 0.5f});
  LEVEL_OBJECT* b = character({4, 0, 0.5f});
  // The centres are 3 apart, less the two push radii of 0.4, which leaves 2.2.
  EXPECT_NEAR(collisionEstimatePair(0, a, b), 3.0f - 0.8f, 1e-5f);
  b->sceneObject->placement[gPrevMatrixBuffer].m[12] = 1.0f;
  b->sceneObject->placement[gPrevMatrixBuffer].m[13] = 3.0f;
  // With both at the same x and z, the gap is from the lower one's top at 1.8 to the upper one's
  // foot at 3, which is 1.2. The push radii play no part here.
  EXPECT_NEAR(collisionEstimatePair(0, a, b), 3.0f - 1.8f, 1e-5f) << "above: the vertical gap";
  b->sceneObject->placement[gPrevMatrixBuffer].m[13] = 0;
  b->sceneObject->placement[gPrevMatrixBuffer].m[12] = 19.0f;
  EXPECT_GT(collisionEstimatePair(0, a, b), collSystem.maxClearance);
  collisionRefreshObject(a, 0.6f);
  EXPECT_EQ(collSystem.witnessCount, 0) << "farther than the witness range";
  // With no neighbour in range, the object may still move 3.0 less the 0.6 passed in, so 2.4
  // before it needs another look.
  EXPECT_FLOAT_EQ(a->clearance, 3.0f - 0.6f);
}

namespace {
// Rooms 0 (x below 10) and 1 joined by a portal in the plane x = 10.
toollib::RoomModelSpec side(const PORTAL_RECORD& r, float normalX) {
  // Both rooms describe the same opening, but each needs the normal pointing into itself: -1 for
  // room 0, which lies below x 10, and +1 for room 1. The record is copied so that the caller's
  // stays unchanged for the second room.
  toollib::RoomModelSpec s;
  PORTAL_RECORD p = r;
  p.normal = {normalX, 0, 0};
  s.portals.push_back(p);
  return s;
}
}  // namespace

TEST_F(CollideTest, RoomChangesNeedTheQuadAndBlockedPortalsHoldTheObjectOnTheirPlane) {
  // A trapezoid opening: 4 wide at the floor, 2 wide at its top (y 3).
  const PORTAL_RECORD trapezoid = toollib::portalQuad({10, 0, -2}, {10, 3, -1}, {10, 3, 1}, {10, 0, 2}, {-1, 0, 0});
  ASSERT_NE(planRoom(0, plan({"..........", ".........."}, 0, -1), side(trapezoid, -1)), nullptr);
  ASSERT_NE(planRoom(1, plan({"..........", ".........."}, 10, -1), side(trapezoid, 1)), nullptr);
  struct Case {
    xmathVector position;
    uint32_t portalFlags;
    int32_t room;
  };
  // The opening narrows by a third of a unit on each side per unit of height, so at y 2 it reaches
  // z 2 - 2/3, about 1.33. The fourth row at z 1.8 is outside it, though a box around the quad,
  // reaching z 2, would let it through.
  const Case cases[] = {
      {{10.2f, 0, 0}, 0, 1},        // through the middle
      {{9.8f, 0, 0}, 0, 0},         // not yet through
      {{10.2f, 0, 2.5f}, 0, 0},     // beside the quad, however near its plane
      {{10.2f, 2.0f, 1.8f}, 0, 0},  // beside the slanted side (inside a rectangle's test)
      {{10.2f, 0, 0}, 0x100, 0},    // a blocked portal
  };
  for (const Case& c : cases) {
    LEVEL_OBJECT* o = character({9.5f, 0, 0});
    // The four bits under 0xF00 are cleared before the row's own are set, so a block from one row
    // can't carry over. The flags are changed on room 0's side, which the object is leaving.
    gRoomTable[0]->portals[0]->flags = (gRoomTable[0]->portals[0]->flags & ~0xF00u) | c.portalFlags;
    // The object stands at x 9.5 and the position passed in is where it wants to go. Where the
    // portal is blocked, the object's own matrix is moved to x 10, as the check below reads.
    collisionUpdateObjectRoom(o, &c.position);
    EXPECT_EQ(o->sceneObject->room, c.room) << c.position.x << " " << c.position.y << " " << c.position.z;
    if (c.portalFlags) {
      EXPECT_NEAR(at(o).x, 10.0f, 1e-5f) << "held on the portal's plane";
    }
    levelObjectDestroy(o);
  }
  // The last row leaves the portal blocked, so it is opened again for the queries below.
  gRoomTable[0]->portals[0]->flags &= ~0xF00u;
  const xmathVector from{9.5f, 0.5f, 0}, to{10.5f, 0.5f, 0}, beside{10.5f, 0.5f, 4.5f};
  EXPECT_EQ(collisionGetRoomAfterMove(&from, &to, 0), 1);
  EXPECT_EQ(collisionGetRoomAfterMove(&from, &beside, 0), 0);
  // The segment starts beyond the plane and comes back, against the direction that leaves room 0,
  // so the answer stays 0 even though the quad is crossed.
  EXPECT_EQ(collisionGetRoomAfterMove(&to, &from, 0), 0) << "only leaving through this room's side";
  const xmathVector near{10.2f, 1, 0};
  // The point is 0.2 past the plane, within a reach of 0.315 but not of 0.1. Where nothing is in
  // reach the answer is -1, since 0 is a real room.
  EXPECT_EQ(collisionFindRoomBeyondPortal(0, &near, 0.315f), 1);
  EXPECT_EQ(collisionFindRoomBeyondPortal(0, &near, 0.1f), -1);
}

TEST_F(CollideTest, AnObjectNamingAnUnbuiltRoomFailsItsCheck) {
  ASSERT_NE(planRoom(0, plan({"."})), nullptr);
  LEVEL_OBJECT* o = character({0.5f, 0, 0.5f});
  o->sceneObject->room = 7;
  const xmathVector p{0.5f, 0, 0.5f};
  EXPECT_FATAL(collisionUpdateObjectRoom(o, &p), "No room for lobj!");
  // A built room is put back before teardown, which still has to deal with this object.
  o->sceneObject->room = 0;
}

TEST_F(CollideTest, APlainBoxKindAndAMeshModelInTwoRoomsAreRefusedWhenMade) {
  ASSERT_NE(planRoom(0, plan({"."})), nullptr);
  COLLISION_DEF plain;
  plain.type = 7;
  MODEL crate;
  crate.name = "crate";
  collisionDefAttach(&crate, plain);
  xmathMatrix m;
  xmathTranslationMatrix(&m, 0.5f, 0, 0.5f);
  gDebugText[0] = 0;
  // The refusal happens on creation, so callers must be ready for null; the message names the
  // model and its type.
  EXPECT_EQ(levelObjectCreate(&scene, &crate, &m, 0, 0, 0), nullptr);
  EXPECT_NE(std::string(gDebugText).find("Plain-box collision type 7 refused: crate"), std::string::npos) << gDebugText;
  // The crate is a local model, so its definition has to be detached before it goes out of scope.
  collisionDefDetach(&crate);
  EXPECT_NE(levelObjectCreate(&scene, &body, &m, 0, 0, 0), nullptr) << "an animated model stands";
  // The mesh name is the one already used for room 0, so asking for it as room 1 must return null
  // and leave the existing room as the owner.
  EXPECT_EQ(roomCreate(&scene, "navroom0", 0, 1), nullptr) << "its mesh belongs to room 0";
  EXPECT_NE(std::string(gDebugText).find("already built as room 0"), std::string::npos) << gDebugText;
}

TEST_F(CollideTest, APairBeyondTheRangeIsFreedWhenTestedAndNotBeforeItsClearanceRunsOut) {
  ASSERT_NE(planRoom(0, plan({"...................."})), nullptr);
  LEVEL_OBJECT* a = character({1, 0, 0.5f});
  LEVEL_OBJECT* b = character({4, 0, 0.5f});
  collisionUpdate();
  ASSERT_EQ(collSystem.witnessCount, 1);
  a->clearance = b->clearance = 10.0f;  // no rebuilds in this test
  b->sceneObject->placement[gPrevMatrixBuffer].m[12] = 19.0f;
  witness& w = collSystem.pool[collSystem.activeWitness];
  // The pair is now 18 apart, far outside the range, yet a positive clearance means it is not
  // looked at. The pass depends on clearances being lowered as objects move; it doesn't measure
  // distances to find out.
  w.clearance = 0.5f;
  collisionUpdate();
  EXPECT_EQ(collSystem.witnessCount, 1) << "still clear: not tested";
  EXPECT_FLOAT_EQ(w.clearance, 0.5f);
  // At zero the pair is due, gets measured and is freed. Both objects must then report -1, so
  // neither chain still leads to the released slot.
  w.clearance = 0;
  collisionUpdate();
  EXPECT_EQ(collSystem.witnessCount, 0);
  EXPECT_EQ(collisionFirstWitness(a), -1);
  EXPECT_EQ(collisionFirstWitness(b), -1);
}

// The pass leaves the pair of the hero and a character of type 9 (the droid he steers) alone in
// either witness order; any other type, or two characters neither of which is the hero, are tested.
TEST_F(CollideTest, TheHeroAndATypeNineCharacterAreNotTested) {
  ASSERT_NE(planRoom(0, plan({"....", "....", "....", "...."})), nullptr);
  struct Case {
    uint8_t firstClass;
    int16_t firstType;
    uint8_t secondClass;
    int16_t secondType;
    bool tested;
  };
  // Rows one and two swap the roles to cover both witness orders. The others break one condition
  // at a time: a type other than 9, or no object of class 3.
  const Case cases[] = {
      {3, 0, 0, 9, false}, {0, 9, 3, 0, false}, {3, 0, 0, 8, true}, {0, 9, 0, 9, true}, {0, 9, 0, 1, true},
  };
  for (const Case& k : cases) {
    // Each row expects exactly one witness, so the pool starts empty every time.
    collisionInitWitnesses();
    uint8_t types[2][CHARACTER_TYPE_SIZE] = {};
    const int16_t ids[2] = {k.firstType, k.secondType};
    for (int i = 0; i < 2; ++i) {
      // The type index is a 16-bit value in the record, written low byte first.
      types[i][CT_TYPE_INDEX] = uint8_t(ids[i] & 0xFF);
      types[i][CT_TYPE_INDEX + 1] = uint8_t(uint16_t(ids[i]) >> 8);
    }
    // Placing both at one spot means that a tested pair ends up with a clearance different from
    // the one it was made with, which is how the test notices.
    LEVEL_OBJECT* a = character({2, 0, 2});
    LEVEL_OBJECT* b = character({2, 0, 2});
    a->objClass = k.firstClass, b->objClass = k.secondClass;
    a->classDef = types[0], b->classDef = types[1];
    // The first pass makes the witness; the second tests the pair unless it is skipped, which
    // leaves the witness as it was made.
    collisionUpdate();
    ASSERT_EQ(collSystem.witnessCount, 1);
    const float made = collSystem.pool[collSystem.activeWitness].clearance;
    collisionUpdate();
    const float now = collSystem.pool[collSystem.activeWitness].clearance;
    if (k.tested) EXPECT_NE(now, made) << int(k.firstClass) << "/" << k.firstType << " " << int(k.secondClass);
    else EXPECT_EQ(now, made) << int(k.firstClass) << "/" << k.firstType << " " << int(k.secondClass);
    // The records live in an array local to this pass of the loop, so the pointers are cleared
    // before the objects are destroyed and the array ends.
    a->classDef = b->classDef = nullptr;
    levelObjectDestroy(a);
    levelObjectDestroy(b);
  }
}
