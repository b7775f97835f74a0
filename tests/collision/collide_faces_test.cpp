// Collision faces, handrails and box tests: face sets made by our writer, against the plain
// test over every face.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi_fixture.h"
#include "collision/worldquery.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/object.h"

using navi_test::NaviTest;
using navi_test::plan;

namespace {
using Tri = std::array<xmathVector, 3>;
// A square face pair in the plane x = at, y 0..1, z 0..1, normal +x.
void wallX(toollib::NaviFaceSetSpec& set, float at) {
  // The corner order sets the normal: the edges (0,1,0) and (0,0,1) cross to (1,0,0). Swapping two
  // corners would flip it and turn the single-sided expectations round.
  set.faces.push_back(Tri{{{at, 0, 0}, {at, 1, 0}, {at, 0, 1}}});
  // The pair shares the diagonal y + z = 1. A probe at y 0.3, z 0.3 sums to 0.6 and so meets the
  // first triangle, clear of that edge.
  set.faces.push_back(Tri{{{at, 1, 0}, {at, 1, 1}, {at, 0, 1}}});
}

// The specs go through the writer's bytes and naviMeshParse, so the tests query a mesh as the
// loader builds it. The floor is a single cell that the face tests don't use. A parse error is
// recorded but doesn't stop the test, so look at that message before any wrong hits that follow
// it.
NAVI_MESH meshWithFaces(const toollib::NaviFaceSetSpec& faces, std::vector<toollib::NaviFaceSetSpec> rails = {}) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"."}));
  spec.faces = faces;
  spec.handrails = std::move(rails);
  const std::vector<uint8_t> b = toollib::naviMeshBytes(spec);
  NAVI_MESH m;
  std::string error;
  EXPECT_TRUE(naviMeshParse(b.data(), b.size(), &m, &error)) << error;
  return m;
}
}  // namespace

// A segment hits a single-sided face when it travels along the face's normal, here towards +x. The
// doubleSided argument also admits the opposite direction and segments lying in the plane.
TEST(CollisionFaces, SingleSidedFacesCountOnlyFromBehindDoubleSidedBothWays) {
  toollib::NaviFaceSetSpec set;
  wallX(set, 1.0f);
  NAVI_MESH m = meshWithFaces(set);
  struct Case {
    xmathVector a, b;
    int32_t doubleSided, hit;
  };
  // Rows two and three are the same segment with only the flag changed, as are rows five and six,
  // so a difference in the answer can come from nothing but doubleSided.
  const Case cases[] = {
      {{0, 0.3f, 0.3f}, {2, 0.3f, 0.3f}, 0, 1},       // from behind to the front
      {{2, 0.3f, 0.3f}, {0, 0.3f, 0.3f}, 0, 0},       // from the front: not for one side
      {{2, 0.3f, 0.3f}, {0, 0.3f, 0.3f}, 1, 1},
      {{0, 0.3f, 0.3f}, {1, 0.3f, 0.3f}, 0, 1},       // ending on the face
      {{1, 0.2f, 0.2f}, {1, 0.3f, 0.2f}, 0, 0},       // in the plane: one side misses
      {{1, 0.2f, 0.2f}, {1, 0.3f, 0.2f}, 1, 1},       // both sides meet it at its start
      {{0, 1.5f, 0.3f}, {2, 1.5f, 0.3f}, 1, 0},       // beside the face
      {{0, 0.3f, 0.3f}, {0.9f, 0.3f, 0.3f}, 1, 0},    // short of it
  };
  for (const Case& c : cases) {
    // The value is finite and far from the wall, so a hit must really write x 1, while a miss may
    // leave it alone and still pass the finite check.
    gCollisionHitPoint = {-7, -7, -7};
    // The 4 is the caller's room number, which a hit hands back in gCollisionHitRoom. The last
    // argument, 0, asks for the first face found and not the one nearest the end.
    EXPECT_EQ(collisionSegmentVsFaces(nullptr, 0, &m.faces, 4, &c.a, &c.b, c.doubleSided, 0), c.hit)
        << c.a.x << " " << c.b.x << " " << c.doubleSided;
    // This is checked on misses too. A segment in the plane has zero distance at both ends, so a
    // plain interpolation would divide 0 by 0 and leave NaN here.
    EXPECT_TRUE(std::isfinite(gCollisionHitPoint.x));
    if (c.hit) {
      EXPECT_NEAR(gCollisionHitPoint.x, 1.0f, 1e-5f);
      EXPECT_EQ(gCollisionHitRoom, 4);
      EXPECT_NEAR(gCollisionHitNormal.x, 1.0f, 1e-5f);
    }
  }
  // The in-plane segment runs along y from 0.2 to 0.3 at constant x, so the loop's check on x
  // can't tell its start from its end. Here y must be the start's 0.2.
  const xmathVector a{1, 0.2f, 0.2f}, b{1, 0.3f, 0.2f};
  ASSERT_EQ(collisionSegmentVsFaces(nullptr, 0, &m.faces, 0, &a, &b, 1, 0), 1);
  EXPECT_FLOAT_EQ(gCollisionHitPoint.y, 0.2f);
}

// The last argument picks the face: 1 keeps the hit closest to b, 0 takes the first. With walls at
// 1 and 2 and b at x 3, that gives x 2 and then x 1 for the same segment.
TEST(CollisionFaces, NearestReportsTheFaceNearestTheEndFirstReportsTheFirst) {
  toollib::NaviFaceSetSpec set;
  wallX(set, 1.0f);
  wallX(set, 2.0f);
  NAVI_MESH m = meshWithFaces(set);
  const xmathVector a{0, 0.3f, 0.3f}, b{3, 0.3f, 0.3f};
  ASSERT_EQ(collisionSegmentVsFaces(nullptr, 0, &m.faces, 0, &a, &b, 0, 1), 1);
  EXPECT_NEAR(gCollisionHitPoint.x, 2.0f, 1e-5f);
  ASSERT_EQ(collisionSegmentVsFaces(nullptr, 0, &m.faces, 0, &a, &b, 0, 0), 1);
  EXPECT_NEAR(gCollisionHitPoint.x, 1.0f, 1e-5f);
}

TEST(CollisionFaces, AMatrixMovesAndTurnsTheSet) {
  toollib::NaviFaceSetSpec set;
  wallX(set, 1.0f);
  NAVI_MESH m = meshWithFaces(set);
  xmathMatrix turn;
  xmathRotationMatrixY(&turn, float(M_PI / 2));
  // Elements 12 to 14 hold the translation, so the set is turned about its own origin and then
  // carried 10 along x.
  turn.m[12] = 10, turn.m[13] = 0, turn.m[14] = 0;
  // The face's plane x = 1 in the set's frame; find where it lies in the world.
  xmathVector c{1, 0.5f, 0.5f}, w;
  // The expected place comes from the same matrix, so the test doesn't depend on which way a
  // positive angle turns. The point is the middle of the square, on the diagonal the two triangles
  // share, so a hit also needs that edge to belong to at least one of them.
  xmathTransformPoint(&turn, &c, &w);
  xmathVector n{1, 0, 0}, wn;
  xmathTransformDirection(&turn, &n, &wn);
  // The segment runs from one unit behind the face to one unit in front, along the turned normal.
  // The query is single-sided, so swapping a and b would make it miss.
  const xmathVector a{w.x - wn.x, w.y, w.z - wn.z}, b{w.x + wn.x, w.y, w.z + wn.z};
  ASSERT_EQ(collisionSegmentVsFaces(&turn, 1, &m.faces, 0, &a, &b, 0, 1), 1);
  EXPECT_NEAR(gCollisionHitPoint.x, w.x, 1e-4f);
  EXPECT_NEAR(gCollisionHitPoint.z, w.z, 1e-4f);
  // The normal must come back in world space; in the set's own frame it would still be (1,0,0).
  EXPECT_NEAR(gCollisionHitNormal.x, wn.x, 1e-4f);
  EXPECT_NEAR(gCollisionHitNormal.z, wn.z, 1e-4f);
}

// The grouped search is compared with a brute-force pass over the same parsed faces, so a group
// wrongly skipped shows up as a missed or farther hit.
TEST(CollisionFaces, GroupsAndRunsAnswerAsThePlainTestOverEveryFace) {
  // The fixed seed repeats the run. The draws below sit in braced lists, which C++ evaluates left
  // to right, so their order is fixed too; adding or moving a draw changes all later faces and
  // segments.
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> u(-4.0f, 4.0f);
  toollib::NaviFaceSetSpec set;
  set.groupSize = 5;
  // Six walls at x -2.5 to 2.5 give 12 faces, and the 40 loose triangles bring the set to 52. That
  // is not a multiple of the group size 5, so a partly filled group is covered as well.
  for (int i = 0; i < 6; ++i) wallX(set, float(i) - 2.5f);
  for (int i = 0; i < 40; ++i) {
    const xmathVector c{u(rng), u(rng), u(rng)};
    // The fixed 0.5 in z and 0.6 in x keep both edges from shrinking to nothing when the random
    // parts come out near zero.
    set.faces.push_back(Tri{{c, {c.x + u(rng) * 0.3f, c.y + u(rng) * 0.3f, c.z + 0.5f}, {c.x + 0.6f, c.y, c.z + u(rng) * 0.2f}}});
  }
  NAVI_MESH m = meshWithFaces(set);
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    const xmathVector a{u(rng), u(rng), u(rng)}, b{u(rng), u(rng), u(rng)};
    for (int sides = 0; sides < 2; ++sides) {
      xmathVector want{0, 0, 0};
      const bool expect = toollib::naviBruteSegmentVsFaces(m.faces, a, b, sides, &want);
      // The nearest mode is used because its answer doesn't depend on the order in which groups
      // are visited, unlike the first-hit mode.
      const int32_t got = collisionSegmentVsFaces(nullptr, 0, &m.faces, 0, &a, &b, sides, 1);
      ASSERT_EQ(got, expect ? 1 : 0) << i << " " << sides;
      if (!expect) continue;
      ++hits;
      // The distance to b is what the nearest mode minimises, so a larger value here means that a
      // closer face was passed over.
      EXPECT_NEAR(xmathDistance(&gCollisionHitPoint, &b), xmathDistance(&want, &b), 1e-4f) << i;
    }
  }
  // Two searches that found nothing would agree as well. Out of 6000 queries, more than 300 must
  // hit for the agreement to mean anything.
  EXPECT_GT(hits, 300) << "the table reaches the faces";
}

TEST(CollisionBox, EndsInsideEnteringGrazingAndMissing) {
  const xmathVector lo{0, 0, 0}, hi{1, 1, 1};
  struct Case {
    xmathVector a, b;
    int32_t answer;
    xmathVector point, normal;
    int32_t axis;
  };
  // Answer 2 means the end lies inside, and the point is then the end itself. Answer 1 reports the
  // face nearest the end: the third row goes from z 3 to -3 and expects z 0 with normal -z, where
  // it leaves the box, not z 1 where it enters. The second row touches the box at one point, (0,
  // 0, 0.5), and still counts.
  const Case cases[] = {
      {{-1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 2, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, -1},
      {{-1, 1, 0.5f}, {1, -1, 0.5f}, 1, {0, 0, 0.5f}, {-1, 0, 0}, 0},  // through the corner edge
      {{0.5f, 0.5f, 3}, {0.5f, 0.5f, -3}, 1, {0.5f, 0.5f, 0}, {0, 0, -1}, 2},
      {{2, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, 0, {}, {}, -1},
      {{-1, 2, 0.5f}, {2, 2.5f, 0.5f}, 0, {}, {}, -1},
  };
  for (const Case& c : cases) {
    xmathVector p{-9, -9, -9}, n{-9, -9, -9};
    EXPECT_EQ(collisionSegmentVsBox(&c.a, &c.b, &lo, &hi, nullptr, &p, &n), c.answer);
    // On a miss the point and normal are not part of what is checked, so the empty values in those
    // rows are never compared.
    if (!c.answer) continue;
    EXPECT_NEAR(xmathDistance(&p, &c.point), 0.0f, 1e-5f);
    EXPECT_NEAR(xmathDistance(&n, &c.normal), 0.0f, 1e-5f);
    // An axis of -1 in the table means that gCollisionBoxAxis is left unchecked for that row.
    if (c.axis >= 0) {
      EXPECT_EQ(gCollisionBoxAxis, c.axis);
    }
  }
}

TEST(CollisionBox, ATurnedBoxAnswersInTheWorld) {
  xmathMatrix m;
  xmathRotationMatrixY(&m, float(M_PI / 2));
  m.m[12] = 5;
  const xmathVector lo{-1, -1, -0.1f}, hi{1, 1, 0.1f};
  // Turned a quarter, the thin slab lies across x around 5.
  const xmathVector a{3, 0, 0}, b{5, 0, 0};
  xmathVector p, n;
  EXPECT_EQ(collisionSegmentVsBox(&a, &b, &lo, &hi, &m, &p, &n), 2);
  // At z 0.5 the segment meets the slab only if the turn is applied: turned, the box spans z -1 to
  // 1, but merely moved it would span -0.1 to 0.1 and be missed.
  const xmathVector c{3, 0, 0.5f}, d{7, 0, 0.5f};
  ASSERT_EQ(collisionSegmentVsBox(&c, &d, &lo, &hi, &m, &p, &n), 1);
  // Both long faces, at x 4.9 and 5.1, satisfy these checks, so they don't depend on the sign of
  // the turn or on which face is reported.
  EXPECT_NEAR(std::fabs(p.x - 5), 0.1f, 1e-4f);
  EXPECT_NEAR(std::fabs(n.x), 1.0f, 1e-4f);
}

TEST(CollisionBox, SmallTests) {
  const COLLISION_BOX a{{0, 0, 0}, {2, 2, 2}};
  const COLLISION_BOX inner{{0.5f, 0.5f, 0.5f}, {1, 1, 1}};
  const COLLISION_BOX wide{{-1, 0.5f, 0.5f}, {3, 3, 1}};
  EXPECT_EQ(collisionBoxOutcode(&a, &inner), 0u);
  // The wide box passes the first one's minimum x (-1 below 0), maximum x (3 above 2) and maximum
  // y (3 above 2), one bit for each side. A code of 0 means fully inside; a nonzero one does not
  // mean apart, as the overlap check after it shows.
  EXPECT_EQ(collisionBoxOutcode(&a, &wide), 1u | 2u | 4u);
  EXPECT_TRUE(collisionBoxesOverlap(&a, &wide));
  const COLLISION_BOX touching{{2, 2, 2}, {3, 3, 3}};
  EXPECT_TRUE(collisionBoxesOverlap(&a, &touching)) << "inclusive";
  const xmathVector corner{2, 2, 2}, out{2.1f, 1, 1};
  EXPECT_TRUE(collisionPointInBox(&a, &corner));
  EXPECT_FALSE(collisionPointInBox(&a, &out));
  const xmathVector far{3, 1, 1};
  // The centre is exactly 1 from the face x = 2, so a radius of 1 touches and counts, while 0.9
  // falls short.
  EXPECT_TRUE(collisionBoxOverlapsSphere(&a, &far, 1.0f));
  EXPECT_FALSE(collisionBoxOverlapsSphere(&a, &far, 0.9f));
  COLLISION_BOX s;
  const xmathVector p{1, 5, -1}, q{-1, 4, 2};
  // The ends are sorted on each axis before the box grows by 0.5. The smallest x comes from q, -1
  // - 0.5 = -1.5, and the smallest z from p, so neither end could serve as a corner by itself.
  collisionSegmentBox(&p, &q, &s, 0.5f);
  EXPECT_FLOAT_EQ(s.min.x, -1.5f);
  EXPECT_FLOAT_EQ(s.max.y, 5.5f);
  EXPECT_FLOAT_EQ(s.min.z, -1.5f);
}

TEST(CollisionFaces, RecheckDelaysByDistance) {
  struct Case {
    float d2;
    int32_t lo, hi;
  };
  for (Case c : {Case{300, 30, 45}, Case{150, 20, 35}, Case{100, 20, 27}, Case{10, 12, 15}, Case{5, 5, 8},
                 Case{3, 4, 5}, Case{1.5f, 1, 1}, Case{1, 0, 0}, Case{0, 0, 0}})
    for (int i = 0; i < 40; ++i) {
      // The answer may vary between calls, so 40 calls per distance are held to an inclusive band.
      // Near the bottom the band closes to one value: 1 for 1.5, and 0 from 1 down.
      const int32_t d = collisionGetRecheckDelay(c.d2);
      EXPECT_GE(d, c.lo) << c.d2;
      EXPECT_LE(d, c.hi) << c.d2;
    }
}

namespace {
class FaceObjectTest : public NaviTest {
 protected:
  LEVEL_OBJECT* object(MODEL* model, xmathVector at, int room = 0) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, at.x, at.y, at.z);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, model, &m, 0, room, 0);
    EXPECT_NE(o, nullptr);
    return o;
  }
  // The object keeps raw pointers to the model and its name. Each model has its own allocation,
  // and push_back on a deque leaves existing elements in place, so both stay valid as more are
  // added. In a vector, a short string would move along with its characters.
  MODEL* model(const std::string& name, const COLLISION_DEF& def) {
    owned.push_back(std::make_unique<MODEL>());
    MODEL* m = owned.back().get();
    names.push_back(name);
    m->name = names.back().c_str();
    collisionDefAttach(m, def);
    return m;
  }
  // The definitions are detached while the models still exist; the owned list frees them after
  // this returns. A definition left attached would refer to a dead model.
  void TearDown() override {
    NaviTest::TearDown();
    for (auto& m : owned) collisionDefDetach(m.get());
  }
  std::deque<std::unique_ptr<MODEL>> owned;
  std::deque<std::string> names;
};
}  // namespace

TEST_F(FaceObjectTest, ClimbTargetsNeedTheWidthTheHeightAndAFloorBottom) {
  ASSERT_NE(planRoom(0, plan({"....", "....", "....", "...."})), nullptr);
  COLLISION_DEF hero;
  hero.min = {-0.3f, 0, -0.3f}, hero.max = {0.3f, 1.8f, 0.3f};
  gPlayerLevelObject = object(model("hero", hero), {0.5f, 0, 0.5f});
  gPlayerLevelObject->floorHeight = 0;
  struct Case {
    float width, height, bottom;
    bool target;
  };
  int i = 0;
  // Each refused row fails in one measure while the other two pass: width 0.9 against 1.0, height
  // 1.3 against 1.5, bottom 0.3 against 0.2. The limits therefore lie between those pairs.
  for (Case c : {Case{1.0f, 1.5f, 0, true}, Case{0.9f, 5.0f, 0, false}, Case{2.0f, 1.3f, 0, false},
                 Case{2.0f, 2.0f, 0.2f, true}, Case{2.0f, 2.0f, 0.3f, false}}) {
    COLLISION_DEF box;
    box.type = 4;
    box.min = {-c.width / 2, c.bottom, -0.2f}, box.max = {c.width / 2, c.bottom + c.height, 0.2f};
    LEVEL_OBJECT* o = object(model("box" + std::to_string(i++), box), {2, 0, 2});
    o->objClass = 1;
    // Cleared so that a target found for an earlier box can't be mistaken for this one's answer.
    gHeroClimbTarget = nullptr;
    EXPECT_EQ(collisionFindClimbTarget(o), c.target ? o : nullptr) << c.width << " " << c.height << " " << c.bottom;
    levelObjectDestroy(o);
  }
}

TEST_F(FaceObjectTest, HandrailChecksPushAlongTheRailAndStopAtTwenty) {
  for (int rails : {1, 21}) {
    // Room 0 is built anew for each rail count, so the world must be started afresh first.
    restart();
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"....", "....", "....", "...."}));
    // A rail across the way at z = 2.2, facing the character coming from z below.
    toollib::NaviFaceSetSpec rail;
    // The edges (0,2,0) and (4,0,0) cross to (0,0,-8), so the normal points to -z, and a push
    // along it moves the walker back towards smaller z.
    rail.faces.push_back(Tri{{{0, 0, 2.2f}, {0, 2, 2.2f}, {4, 0, 2.2f}}});
    rail.faces.push_back(Tri{{{4, 0, 2.2f}, {0, 2, 2.2f}, {4, 2, 2.2f}}});
    for (int i = 0; i < rails; ++i) spec.handrails.push_back(rail);
    ROOM* r = meshRoom(0, spec);
    COLLISION_DEF body;
    body.min = {-0.3f, 0, -0.3f}, body.max = {0.3f, 1.8f, 0.3f};
    LEVEL_OBJECT* o = object(model("walker" + std::to_string(rails), body), {2, 0, 1.8f});
    // Moved from z 1.8 to 1.9 this frame: the probes 0.32 ahead lie beyond the rail.
    o->sceneObject->placement[gPrevMatrixBuffer].m[14] = 1.9f;
    o->topHeight = 0;
    // The message is searched for below, so text from the pass before must not remain.
    gDebugText[0] = 0;
    pending::clear();
    const NAVI_MESH* m = naviRoomMesh(r);
    collisionHandrailChecks(o, r, m->handrails.data(), int32_t(m->handrails.size()));
    // The probes reached 0.02 past the rail: the character is pushed back by as much, along the
    // rail's normal, and no further however many rails repeat it.
    const xmathMatrix& at = o->sceneObject->placement[gPrevMatrixBuffer];
    EXPECT_NEAR(at.m[14], 1.88f, 1e-4f) << rails;
    EXPECT_FLOAT_EQ(at.m[12], 2.0f) << rails;
    EXPECT_FLOAT_EQ(at.m[13], 0.0f) << rails;
    // One rail stays silent and 21 must warn. The position checks are the same for both, so
    // stopping at the limit does not lose the push.
    EXPECT_EQ(std::string(gDebugText).find("Too many handrail checks") != std::string::npos, rails > 20) << rails;
  }
}

// The frame's per-object face-level check runs the room's handrail checks for a character the
// collision pass has not checked this frame, and for nothing else: nobody is pushed twice.
TEST_F(FaceObjectTest, TheFaceLevelCheckPushesOnlyCharactersNotCheckedThisFrame) {
  // In the z column, 1.88 means the rail pushed the object back by 0.02 and 1.9 means it was left
  // where it was put. Rows two and three differ only in the frame count.
  struct Case {
    const char* what;
    uint8_t objClass;
    bool checkedByThePass;
    uint32_t framesLater;
    float z;
  } cases[] = {
      {"a character", 0, false, 0, 1.88f},
      {"a character the pass checked", 0, true, 0, 1.9f},
      {"the next frame", 0, true, 1, 1.88f},
      {"a prop", 1, false, 0, 1.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"....", "....", "....", "...."}));
    toollib::NaviFaceSetSpec rail;
    rail.faces.push_back(Tri{{{0, 0, 2.2f}, {0, 2, 2.2f}, {4, 0, 2.2f}}});
    rail.faces.push_back(Tri{{{4, 0, 2.2f}, {0, 2, 2.2f}, {4, 2, 2.2f}}});
    spec.handrails.push_back(rail);
    ROOM* r = meshRoom(0, spec);
    COLLISION_DEF body;
    body.min = {-0.3f, 0, -0.3f}, body.max = {0.3f, 1.8f, 0.3f};
    LEVEL_OBJECT* o = object(model("walker", body), {2, 0, 1.8f});
    o->objClass = c.objClass;
    o->sceneObject->placement[gPrevMatrixBuffer].m[14] = 1.9f;
    o->topHeight = 0;
    // The pass's check found no rail near (none given) but ran for the character.
    if (c.checkedByThePass) collisionHandrailChecks(o, r, naviRoomMesh(r)->handrails.data(), 0);
    // Advancing the counter makes the pass's check belong to an earlier frame, so the character is
    // due for a check again and the push happens.
    gFrameCount += c.framesLater;
    faceLevelCheckObject(o, 0, 0, 0);
    EXPECT_NEAR(o->sceneObject->placement[gPrevMatrixBuffer].m[14], c.z, 1e-4f);
  }
}

TEST_F(FaceObjectTest, SegmentsAgainstEnabledBoneBoxesGrownByTheRadius) {
  ASSERT_NE(planRoom(0, plan({"...."})), nullptr);
  COLLISION_DEF def;
  // The boxes are stored as minimum and maximum pairs, two vectors to a bone, so these four
  // vectors serve two bones. The enable list has one entry per bone, and bone 0 is off.
  def.boneBoxes = {{-0.1f, 0, -0.1f}, {0.1f, 1, 0.1f}, {-0.1f, 0, -0.1f}, {0.1f, 1, 0.1f}};
  def.boneEnable = {0, 1};
  MODEL* mdl = model("boned", def);
  static uint8_t body[64] = {};
  LEVEL_OBJECT* o = object(mdl, {1, 0, 0.5f});
  xmathMatrix bones[2];
  xmathTranslationMatrix(&bones[0], 1, 0, 0.5f);
  xmathTranslationMatrix(&bones[1], 3, 0, 0.5f);
  // The model answers two bones.
  mdl->body = body;
  body[MODEL_OFF_BONE_COUNT] = 2;
  // This points at an array on the stack, so it has to be cleared before the test returns; the
  // object outlives the array until TearDown.
  o->sceneObject->boneMatrices[gPrevMatrixBuffer] = bones;
  xmathVector p, n;
  const xmathVector a{1, 0.5f, -1}, b{1, 0.5f, 2};  // through the disabled bone
  EXPECT_EQ(collisionSegmentVsObject(&a, &b, o, &p, &n, 0), 0);
  const xmathVector c{3, 0.5f, -1}, d{3, 0.5f, 2};
  EXPECT_EQ(collisionSegmentVsObject(&c, &d, o, &p, &n, 0), 1);
  // Bone 1's box ends at x 3.1, so this line passes 0.05 beside it. A radius of 0.1 moves the side
  // to 3.2 and takes the line in.
  const xmathVector e{3.15f, 0.5f, -1}, f{3.15f, 0.5f, 2};
  EXPECT_EQ(collisionSegmentVsObject(&e, &f, o, &p, &n, 0), 0);
  EXPECT_EQ(collisionSegmentVsObject(&e, &f, o, &p, &n, 0.1f), 1) << "grown by the radius";
  o->sceneObject->boneMatrices[gPrevMatrixBuffer] = nullptr;
  mdl->body = nullptr;
}

// The queries answer in the one world-space context: the segment test's hit is the context's,
// with the face it met, and the next query overwrites it.
TEST(WorldQuery, TheSegmentTestsAnswerInTheOneContextAndTheNextOverwrites) {
  toollib::NaviFaceSetSpec set;
  wallX(set, 1.0f);
  wallX(set, 2.0f);
  NAVI_MESH m = meshWithFaces(set);
  const xmathVector a{0, 0.3f, 0.3f}, b{3, 0.3f, 0.3f};
  ASSERT_EQ(collisionSegmentVsFaces(nullptr, 0, &m.faces, 7, &a, &b, 0, 0), 1);
  // The addresses are compared, not the values: the older global name must be the context's own
  // field, so a copy kept in step would fail.
  EXPECT_EQ(&gCollisionHitPoint, &gWorldQuery.hitPoint);
  EXPECT_NEAR(gWorldQuery.hitPoint.x, 1.0f, 1e-5f);
  EXPECT_EQ(gWorldQuery.hitRoom, 7);
  ASSERT_NE(gWorldQuery.hitFace, nullptr);
  EXPECT_NEAR(gWorldQuery.hitFace->v[0].x, 1.0f, 1e-5f);
  // The pointer is kept because the next query replaces hitFace. Comparing the two shows that the
  // face changes along with the point and the room.
  const FACE* first = gWorldQuery.hitFace;
  ASSERT_EQ(collisionSegmentVsFaces(nullptr, 0, &m.faces, 8, &a, &b, 0, 1), 1);
  EXPECT_NEAR(gWorldQuery.hitPoint.x, 2.0f, 1e-5f);
  EXPECT_EQ(gWorldQuery.hitRoom, 8);
  EXPECT_NE(gWorldQuery.hitFace, first);
}
