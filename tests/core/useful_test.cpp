// The general utilities: numbers, colours, boxes, screen points, visibility handlers and room
// lists. The scene objects, cameras and collision tests they reach through their hooks are
// small stand-ins here that follow the same contracts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/useful.h"
#include "support/fatal.h"

namespace {
// Exercises the number, colour, box, screen, visibility and room helpers without the real scene
// code. The helpers reach objects, cameras and portals through a table of function pointers, which
// testHooks() fills with lambdas that cast the opaque pointers back to the small records below.
// The fixture installs that table together with six rooms that have no links, and puts the
// previous hooks back afterwards. A test then sets just the fields its case needs: gCamera and
// gNearest decide what the camera and portal hooks answer, and gViewSteps records the order of the
// calls that build a view.
constexpr float kTwoPi = 6.2831855f;

// Stand-in records: a scene object with two placement copies, a seen mask, a room, a box and a
// bounding sphere; a level object with its scene object and pickup kind; a camera.
struct TestObject {
  // The movement test places the two copies apart, and the helper takes the difference of their
  // translations as the movement.
  xmathMatrix placement[2];  // [0] finished, [1] building
  xmathMatrix bone;
  // A bit mask with a bit for each view, so 0 means that no camera has seen the object.
  uint8_t seen = 0;
  // -1 stands for no room, since 0 is a valid room number.
  int32_t room = -1;
  float box[6] = {};
  // While this is false the box hook reports failure, which keeps a room without a box out of the
  // box searches.
  bool hasBox = false;
  xmathVector sphereCentre{0, 0, 0};
  float sphereRadius = 1.0f;
  // Identity matrices put a new object at the world origin with its axes along the world's, so a
  // test writes only the entries it cares about.
  TestObject() {
    xmathIdentityMatrix(&placement[0]);
    xmathIdentityMatrix(&placement[1]);
    xmathIdentityMatrix(&bone);
  }
};
// Holds a plain pointer, so the TestObject must outlive it; the tests keep both as locals of the
// same function.
struct TestLevelObject {
  TestObject* object;
  int32_t kind;
};
struct TestCamera {
  // A mask value and not a bit number: 4 is the third bit, which the visibility callback ORs into
  // the seen mask.
  uint8_t viewBit = 4;
  // These get no values here, so a test has to fill both before it asks for a projection.
  xmathMatrix toVolume, toScreen;
  bool inside = true;  // what the plane test answers
};

// Valid only for pointers made by so() from a TestObject. The tokens that the scene building hooks
// return point to plain ints and must not come through here.
TestObject* obj(const SCENE_OBJECT* o) { return reinterpret_cast<TestObject*>(const_cast<SCENE_OBJECT*>(o)); }
SCENE_OBJECT* so(TestObject* o) { return reinterpret_cast<SCENE_OBJECT*>(o); }
TestCamera* gCamera = nullptr;
const PORTAL* gNearest = nullptr;
std::vector<std::string> gViewSteps;

// Treats the sphere as a cube of half side r, so near a box corner it reports contact a true
// sphere would not have. Touching counts, as only a real gap gives false: with a box face at 10, a
// point at 12 and r = 2, 12 - 2 > 10 does not hold.
bool cubeMeetsBox(const float box[6], const xmathVector& p, float r) {
  const float c[3] = {p.x, p.y, p.z};
  for (int a = 0; a < 3; ++a)
    if (c[a] + r < box[a] || c[a] - r > box[a + 3]) return false;
  return true;
}

USEFUL_WORLD_HOOKS testHooks() {
  // The braces set every hook to null first, so a helper that reaches for one not filled in below
  // fails at once and does not call a random address.
  USEFUL_WORLD_HOOKS h{};
  h.placement = [](const SCENE_OBJECT* o, int32_t building) -> const xmathMatrix* {
    return &obj(o)->placement[building ? 1 : 0];
  };
  h.boneMatrix = [](const SCENE_OBJECT* o, int32_t) -> const xmathMatrix* { return &obj(o)->bone; };
  // The caller's array is written only when there is a box, so it must test the result before
  // using the six values.
  h.modelBox = [](const SCENE_OBJECT* o, float box[6]) {
    if (obj(o)->hasBox) std::copy(obj(o)->box, obj(o)->box + 6, box);
    return obj(o)->hasBox;
  };
  h.modelSphere = [](const SCENE_OBJECT* o, xmathVector* c, float* r) {
    *c = obj(o)->sphereCentre;
    *r = obj(o)->sphereRadius;
    return true;
  };
  h.seenMask = [](SCENE_OBJECT* o) { return &obj(o)->seen; };
  h.objectRoom = [](const SCENE_OBJECT* o) { return obj(o)->room; };
  h.levelObjectSceneObject = [](LEVEL_OBJECT* l) { return so(reinterpret_cast<TestLevelObject*>(l)->object); };
  h.pickupKind = [](const LEVEL_OBJECT* l) { return reinterpret_cast<const TestLevelObject*>(l)->kind; };
  h.boxOverlapsSphere = cubeMeetsBox;
  // The box is grown but stays in the object's own space; the helper has to bring its point there
  // before comparing.
  h.objectBox = [](SCENE_OBJECT* o, float margin, float box[6], int32_t) {
    expand_box(obj(o)->box, box, margin);
    return 0;
  };
  // Ignores the search position and radius and answers with the portal the test chose, or null for
  // none near.
  h.nearestPortal = [](const ROOM*, const xmathVector*, int32_t, float) { return gNearest; };
  // Without a camera the answer is outside, so the hook never follows a null pointer.
  h.pointInsidePlanes = [](const xmathVector4&, float, const void*, CAMERA*) { return gCamera && gCamera->inside; };
  h.currentCamera = []() { return reinterpret_cast<CAMERA*>(gCamera); };
  h.cameraViewBit = [](CAMERA* c) { return reinterpret_cast<TestCamera*>(c)->viewBit; };
  h.cameraFrustumPlanes = [](CAMERA*) -> const void* { return nullptr; };
  // The pointers lead into the camera record itself, so they hold only as long as the test's
  // camera does.
  h.cameraProjections = [](CAMERA* c, const xmathMatrix** v, const xmathMatrix** s) {
    *v = &reinterpret_cast<TestCamera*>(c)->toVolume;
    *s = &reinterpret_cast<TestCamera*>(c)->toScreen;
    return true;
  };
  // Half of this, 224, is the screen row expected for a point in the middle of the view.
  h.screenHeight = [] { return 448; };
  // Their addresses serve as distinct non-null handles that are not followed. Being static, they
  // outlive this call and can be used by lambdas without captures.
  static int sceneToken, objectToken, cameraToken;
  h.createScene = [](SceneCallback) {
    gViewSteps.push_back("scene");
    return reinterpret_cast<SCENE*>(&sceneToken);
  };
  h.moveSceneToBack = [](SCENE*) { gViewSteps.push_back("back"); };
  h.createBareObject = [](SCENE*) {
    gViewSteps.push_back("object");
    return reinterpret_cast<SCENE_OBJECT*>(&objectToken);
  };
  h.createCamera = [](SCENE_OBJECT*) {
    gViewSteps.push_back("camera");
    return reinterpret_cast<CAMERA*>(&cameraToken);
  };
  // The field of view goes into the log as a whole number, so the expected text can be compared
  // exactly.
  h.prepareViewCamera = [](CAMERA*, float fov) { gViewSteps.push_back("prepare " + std::to_string(int(fov))); };
  return h;
}

struct Useful : testing::Test {
  USEFUL_WORLD_HOOKS saved;
  ROOM rooms[6];
  ROOM* table[6] = {};
  TestObject roomObjects[6];
  void SetUp() override {
    // The old table has to be read before the new one is set, or TearDown would put the test hooks
    // back.
    saved = useful_world_hooks();
    useful_set_world_hooks(testHooks());
    // Tests leave these two pointing at their own locals, which are gone by the time the next test
    // starts.
    gCamera = nullptr;
    gNearest = nullptr;
    for (ROOM& r : rooms) r = ROOM{};
    for (int i = 0; i < 6; ++i) {
      rooms[i].id = int16_t(i);
      rooms[i].sceneObject = so(&roomObjects[i]);
      // A zeroed link would name room 0, which exists, so unused links are set to -1.
      for (int16_t& l : rooms[i].linked) l = -1;
      table[i] = &rooms[i];
    }
    // The table is a member of the fixture, so TearDown clears this pointer before the fixture is
    // destroyed.
    gRoomTable = table;
    gRoomCount = 6;
  }
  void TearDown() override {
    useful_set_world_hooks(saved);
    gRoomTable = nullptr;
    gRoomCount = 0;
  }
  // The list must hold six numbers, the lower corner first and then the upper; more would run past
  // the array. Setting the flag is what makes the room visible to box searches.
  void setBox(int room, std::initializer_list<float> b) {
    std::copy(b.begin(), b.end(), roomObjects[room].box);
    roomObjects[room].hasBox = true;
  }
};

// The order of the two rooms carries no direction: the tests build portals both ways round and
// expect them to lead to the other side.
PORTAL portal(int16_t a, int16_t b, xmathVector centre, float radius) {
  PORTAL p{};
  p.rooms[0] = a;
  p.rooms[1] = b;
  p.centre = centre;
  p.radius = radius;
  return p;
}
}  // namespace

// ---------------------------------------------------------------- text and numbers

TEST_F(Useful, StripExtensionStopsAtTheFirstDot) {
  struct Case {
    const char* name;
    const char* out;
  } cases[] = {{"model.all.bak", "model"}, {"name", "name"}, {".hidden", ""}, {"a.", "a"}};
  for (const Case& c : cases) {
    char out[32];
    // Filling the buffer with x shows that the helper writes the closing zero itself and does not
    // lean on a cleared buffer.
    std::memset(out, 'x', sizeof out);
    strip_extension(c.name, out);
    EXPECT_STREQ(out, c.out) << c.name;
  }
  // An empty name writes nothing, not even a closing zero, so a caller's buffer keeps its former
  // text.
  char untouched[4] = "abc";
  strip_extension("", untouched);
  EXPECT_STREQ(untouched, "abc");
}

TEST_F(Useful, RandomNumbersFollowTheLinearCongruentialFormula) {
  // state = state * 214013 + 2531011, result bits 16 to 30; the same on every platform.
  useful_seed_random(1);
  // By hand for the first value: 1 * 214013 + 2531011 = 2745024, and shifting right by 16 bits
  // gives 41.
  const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
  for (int32_t e : expected) EXPECT_EQ(useful_rand(), e);
  useful_seed_random(1);
  EXPECT_EQ(random_int_between(0, 99), 41);

  useful_seed_random(12345);
  std::set<int32_t> seen;
  for (int i = 0; i < 400; ++i) {
    // The helper swaps the bounds, and both ends belong to the range: 2, 3, 4 and 5 make the four
    // values that must have turned up after 400 draws.
    int32_t v = random_int_between(5, 2);  // bounds given the wrong way round
    ASSERT_GE(v, 2);
    ASSERT_LE(v, 5);
    seen.insert(v);
    EXPECT_EQ(random_int_between(3, 3), 3);
  }
  EXPECT_EQ(seen.size(), 4u);
  // The widest range is computed without overflow and reaches only its lowest 32768 values.
  for (int i = 0; i < 100; ++i) {
    int32_t v = random_int_between(INT_MAX, INT_MIN);
    EXPECT_GE(v, INT_MIN);
    EXPECT_LT(int64_t(v), int64_t(INT_MIN) + 32768);
    // The range has over 100000 values but a draw ends at 32767, so the highest result is -10 +
    // 32767 = 32757.
    int32_t n = random_int_between(-10, 100000);
    EXPECT_GE(n, -10);
    EXPECT_LT(n, -10 + 32768);
  }
}

TEST_F(Useful, InterpolationLengthsAndDistances) {
  EXPECT_EQ(lerp_float(2, 4, 0.5f), 3.0f);
  EXPECT_EQ(lerp_float(2, 4, 1.5f), 5.0f);  // not clamped
  struct Case {
    xmathVector v;
    float length;
  } cases[] = {{{3, -4, 0}, 4.75f}, {{0, 0, -2}, 2.0f}, {{1, 1, 1}, 1.5f}, {{0, 0, 0}, 0.0f}};
  // The rows fit the largest component plus a quarter of the other two: 4 + 3 / 4 = 4.75, where
  // the true length is 5. This is good enough for rough comparisons and not for normalising.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(approx_vector_length(c.v), c.length);
  EXPECT_FLOAT_EQ(vector_distance({1, 2, 3}, {4, 6, 3}), 5.0f);
  xmathVector ref{0, 0, 0};
  EXPECT_TRUE(is_second_point_closer({3, 0, 0}, {0, 2, 0}, ref));
  EXPECT_FALSE(is_second_point_closer({0, 2, 0}, {3, 0, 0}, ref));
  EXPECT_FALSE(is_second_point_closer({2, 0, 0}, {0, 2, 0}, ref));  // equal is not closer
}

TEST_F(Useful, WrapAngleTakesOneStepEachWay) {
  // One turn is added or taken away at most, so 13 becomes 6.7168, which is still more than a
  // turn, and exactly one turn stays as it is. Callers must wrap after each small step, not after
  // many.
  struct Case {
    float in, out;
  } cases[] = {{7.0f, 7.0f - kTwoPi}, {13.0f, 6.7168145f}, {kTwoPi, kTwoPi}, {-kTwoPi, -kTwoPi},
               {-7.0f, -7.0f + kTwoPi}, {1.0f, 1.0f}, {-13.0f, -6.7168145f}};
  for (const Case& c : cases) {
    float a = c.in;
    wrap_angle_2pi(&a);
    EXPECT_FLOAT_EQ(a, c.out) << c.in;
  }
}

TEST_F(Useful, MovementHeadingIsRelativeToTheObjectsOwnAxes) {
  // Headings run from straight ahead along +Z through a quarter turn for -X to three quarters for
  // +X, and no movement gives 0. The expected values along Z come from the quick arc cosine
  // itself, which gives about 0.2541 for 1 where the exact answer is 0.
  struct Case {
    xmathVector move;
    float heading;
  } cases[] = {{{0, 0, 0}, 0.0f},
               {{1, 0, 0}, 3.0f * 3.1415927f / 2.0f},
               {{-1, 0, 0}, 3.1415927f / 2.0f},
               {{0, 0, 2}, xmathAcosQuick(1.0f)},
               {{0, 0, -1}, xmathAcosQuick(-1.0f)}};
  EXPECT_NEAR(xmathAcosQuick(1.0f), 0.2541f, 1e-3f);
  for (const Case& c : cases) {
    TestObject o;
    // Both copies start from x = 5, so a helper that used the position in place of the difference
    // would fail.
    o.placement[0].m[12] = 5;
    o.placement[1].m[12] = 5 + c.move.x;
    o.placement[1].m[13] = c.move.y;
    o.placement[1].m[14] = c.move.z;
    EXPECT_NEAR(relative_movement_heading(so(&o)), c.heading, 1e-3f) << c.move.x << "," << c.move.z;
  }
  // A turned object: moving along world X is moving along its own Z when it faces +X.
  TestObject turned;
  // The finished copy keeps its identity axes and just the building copy is turned, so this also
  // shows which of the two supplies the axes.
  xmathRotationMatrixY(&turned.placement[1], 3.1415927f / 2.0f);
  turned.placement[1].m[12] = 1;
  EXPECT_NEAR(relative_movement_heading(so(&turned)), xmathAcosQuick(1.0f), 1e-3f);
}

TEST_F(Useful, DistanceAndFacingUseTheMatrixZRow) {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  // With the matrix at z = 5 and the point at the origin, the facing is 1 although the point lies
  // towards -Z. The direction therefore runs from the point to the matrix, and its dot product
  // with the Z row gives the facing.
  m.m[14] = 5;
  const DISTANCE_AND_FACING* r = distance_and_facing_to_point(m, {0, 0, 0});
  EXPECT_FLOAT_EQ(r->distance, 5.0f);
  EXPECT_FLOAT_EQ(r->facing, 1.0f);
  r = distance_and_facing_to_point(m, {3, 0, 5});
  EXPECT_FLOAT_EQ(r->distance, 3.0f);
  EXPECT_FLOAT_EQ(r->facing, 0.0f);
  // At zero distance there is no direction, so the facing is 0 and not the result of a division by
  // zero.
  r = distance_and_facing_to_point(m, {0, 0, 5});
  EXPECT_EQ(r->distance, 0.0f);
  EXPECT_EQ(r->facing, 0.0f);
}

// ---------------------------------------------------------------- colours

TEST_F(Useful, ColourScalingAndBlending) {
  // Red sits in the lowest byte and alpha in the highest.
  auto rgba = [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; };
  struct IntCase {
    uint32_t colour;
    int32_t k;
    uint32_t out;
  } ints[] = {
      {rgba(200, 10, 0, 77), 384, rgba(255, 15, 0, 77)},
      {rgba(200, 10, 0, 77), 128, rgba(100, 5, 0, 77)},
      {rgba(200, 10, 255, 77), -5, rgba(0, 0, 0, 77)},
      {rgba(1, 2, 3, 4), 256, rgba(1, 2, 3, 4)},
  };
  // The factor is in 256ths: 200 * 384 / 256 = 300 is held at 255, and 10 becomes 15. A negative
  // factor gives black, and alpha stays at 77 throughout.
  for (const IntCase& c : ints) EXPECT_EQ(scale_colour_int(c.colour, c.k), c.out) << c.k;
  struct FloatCase {
    uint32_t colour;
    float f;
    uint32_t out;
  } floats[] = {
      {rgba(255, 9, 200, 1), 1.0f, rgba(255, 9, 200, 1)},
      {rgba(255, 9, 200, 1), 0.5f, rgba(127, 4, 100, 1)},
      {rgba(200, 0, 0, 1), 2.0f, rgba(400 & 0xFF, 0, 0, 1)},  // no clamping: the low 8 bits
      {rgba(200, 0, 0, 1), 1e30f, rgba(0, 0, 0, 1)},          // beyond any integer: 0, not undefined
  };
  // Fractions are cut off and not rounded: 255 * 0.5 = 127.5 gives 127, and 9 * 0.5 gives 4.
  for (const FloatCase& c : floats) EXPECT_EQ(scale_colour_float(c.colour, c.f), c.out) << c.f;
  uint32_t a = rgba(0, 100, 50, 10), b = rgba(255, 0, 50, 200);
  EXPECT_EQ(lerp_colour(a, b, 1.5f), b);
  EXPECT_EQ(lerp_colour(a, b, 1.0f), b);
  // The channels blend one by one, 0 to 255 giving 127 and 100 to 0 giving 50. Alpha is left out
  // of the checks for factors below 1, so these tests do not settle its value there.
  uint32_t half = lerp_colour(a, b, 0.5f);
  EXPECT_EQ(half & 0xFF, 127u);
  EXPECT_EQ((half >> 8) & 0xFF, 50u);
  EXPECT_EQ((half >> 16) & 0xFF, 50u);
  EXPECT_EQ(lerp_colour(a, b, 0.0f) & 0xFFFFFF, a & 0xFFFFFF);
}

// ---------------------------------------------------------------- boxes and points

TEST_F(Useful, BoxRoutines) {
  // A box is the lower corner x, y, z followed by the upper corner x, y, z.
  const float box[6] = {-1, -2, -3, 4, 5, 6};
  EXPECT_EQ(bbox_max_abs_extent(box), 6.0f);
  const float negative[6] = {-9, 0, 0, 1, 1, 1};
  EXPECT_EQ(bbox_max_abs_extent(negative), 9.0f);

  xmathVector c[8];
  box_corners(c, box);
  // The order is part of the contract: four corners around the lower z face, then the same four at
  // the upper z. Code that joins corners by index breaks if it changes.
  const float expected[8][3] = {{-1, 5, -3}, {-1, -2, -3}, {4, -2, -3}, {4, 5, -3},
                                {-1, 5, 6},  {-1, -2, 6},  {4, -2, 6},  {4, 5, 6}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(c[i].x, expected[i][0]) << i;
    EXPECT_EQ(c[i].y, expected[i][1]) << i;
    EXPECT_EQ(c[i].z, expected[i][2]) << i;
  }

  // Axes that are too short grow evenly about their middle: x from 0..1 to -0.5..1.5, and z from
  // 0..0.5 to -0.75..1.25. The y side is already 3 long and is not touched.
  float grow[6] = {0, 0, 0, 1, 3, 0.5f};
  box_ensure_min_size(grow, 2.0f);
  const float grown[6] = {-0.5f, 0, -0.75f, 1.5f, 3, 1.25f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(grow[i], grown[i]) << i;

  float out[6];
  expand_box(box, out, 0.5f);
  const float expanded[6] = {-1.5f, -2.5f, -3.5f, 4.5f, 5.5f, 6.5f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expanded[i]);

  triangle_bbox(out, {1, 5, 0}, {-2, 0, 3}, {0, 1, -1}, 0.25f);
  const float tri[6] = {-2.25f, -0.25f, -1.25f, 1.25f, 5.25f, 3.25f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], tri[i]);
}

TEST_F(Useful, MidPlaneQuadCrossesTheLongerHorizontalAxis) {
  const float thin[6] = {0, 0, 0, 2, 1, 10};  // narrower in x: the quad stands at x = 1
  const float wide[6] = {0, 0, 0, 10, 1, 2};  // the quad stands at z = 1
  xmathVector q[4];
  box_mid_plane_quad(nullptr, thin, q, false);
  // The corners go round the edge of the quad, along the top and back along the bottom.
  const float a[4][3] = {{1, 1, 0}, {1, 1, 10}, {1, 0, 10}, {1, 0, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(q[i].x == a[i][0] && q[i].y == a[i][1] && q[i].z == a[i][2]) << i;
  box_mid_plane_quad(nullptr, wide, q, true);
  // Swapping the last two turns the walk round the edge into a zigzag, the order a triangle strip
  // needs.
  const float b[4][3] = {{0, 1, 1}, {10, 1, 1}, {0, 0, 1}, {10, 0, 1}};  // last two swapped
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(q[i].x == b[i][0] && q[i].y == b[i][1] && q[i].z == b[i][2]) << i;
  xmathMatrix m;
  xmathTranslationMatrix(&m, 5, 0, 0);
  box_mid_plane_quad(&m, wide, q, false);
  EXPECT_EQ(q[0].x, 5.0f);
  EXPECT_EQ(q[1].x, 15.0f);
}

TEST_F(Useful, PointsInAndNearAnObjectsBox) {
  const float box[6] = {-1, -1, -1, 1, 1, 1};
  xmathMatrix m;
  // The cube looks the same after a quarter turn, so the expected answers depend on the distance
  // from x = 10 and not on the direction of the turn.
  xmathRotationMatrixY(&m, 3.1415927f / 2.0f);
  m.m[12] = 10;
  // The radius serves a first test around the translation and the tolerance widens the box in a
  // second one. In the last row the first test fails, so even a tolerance of 5 does not help.
  struct Case {
    xmathVector p;
    float radius, tolerance;
    bool inside;
  } cases[] = {
      {{10, 0, 0}, 5, 0, true},
      {{11.5f, 0, 0}, 5, 0, false},
      {{11.5f, 0, 0}, 5, 0.5f, true},  // touching counts
      {{10, 0, 0}, 0, 0, false},       // not within twice the radius of the translation
      {{13, 0, 0}, 1.5f, 5, false},    // 3 is not below 2 x 1.5
  };
  for (const Case& c : cases)
    EXPECT_EQ(point_in_object_box(m, box, c.radius, c.p, c.tolerance), c.inside) << c.p.x << " r " << c.radius;

  TestObject o;
  std::copy(box, box + 6, o.box);
  o.placement[0].m[12] = 10;
  TestLevelObject lo{&o, 0};
  LEVEL_OBJECT* level = reinterpret_cast<LEVEL_OBJECT*>(&lo);
  EXPECT_TRUE(point_near_object_box({11.5f, 0, 0}, level, 0.3f));   // within the box grown by 0.3, plus 0.3
  // The margin acts twice, once growing the box and once as tolerance: the reach is 1 + 0.3 + 0.3
  // = 1.6, and this point is 1.7 from the centre.
  EXPECT_FALSE(point_near_object_box({11.7f, 0, 0}, level, 0.3f));
}

TEST_F(Useful, BonePointToWorld) {
  TestObject o;
  xmathRotationMatrixZ(&o.bone, 3.1415927f / 2.0f);  // +X towards +Y
  o.bone.m[12] = 1;
  o.bone.m[13] = 2;
  o.bone.m[14] = 3;
  xmathVector out;
  // The turn takes (1, 0, 0) to (0, 1, 0), and the bone's translation (1, 2, 3) then makes it (1,
  // 3, 3).
  bone_point_to_world(so(&o), 0, {1, 0, 0}, &out);
  EXPECT_NEAR(out.x, 1.0f, 1e-5f);
  EXPECT_NEAR(out.y, 3.0f, 1e-5f);
  EXPECT_NEAR(out.z, 3.0f, 1e-5f);
}

// ---------------------------------------------------------------- screen

TEST_F(Useful, WorldToScreenMapsTheViewportAndRefusesPointsOutside) {
  int32_t x = 7, y = 7;
  // The outputs started at 7, so the zeros below show that they are cleared on failure too.
  EXPECT_FALSE(world_to_screen({0, 0, 0}, &x, &y));  // no camera
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  TestCamera camera;
  gCamera = &camera;
  xmathIdentityMatrix(&camera.toVolume);  // the volume is the cube |x|, |y|, |z| <= 1
  // The projection centres on 2048, which is taken off again before the middle of the screen, 256
  // and 224, is added. The point (1, -1) thus lands on 2049 - 2048 + 256 = 257 and 2047 - 2048 +
  // 224 = 223.
  xmathTranslationMatrix(&camera.toScreen, 2048, 2048, 0);
  struct Case {
    xmathVector p;
    bool inside;
    int32_t x, y;
  } cases[] = {{{0, 0, 0}, true, 256, 224},
               {{1, -1, 0.5f}, true, 257, 223},
               {{0, 0, 2}, false, 0, 0},  // behind the camera
               {{-1.5f, 0, 0}, false, 0, 0}};
  for (const Case& c : cases) {
    x = y = 99;
    EXPECT_EQ(world_to_screen(c.p, &x, &y), c.inside) << c.p.x << "," << c.p.z;
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  int32_t fixed[4] = {5, 5, 5, 5};
  xmathVector4 behind;
  behind.x = behind.y = 0;
  behind.z = 3;
  behind.w = 1;
  // Unlike world_to_screen, this function leaves the outputs alone when it refuses a point, so
  // callers must look at the result first.
  EXPECT_FALSE(point_to_screen_fixed(behind, fixed));
  EXPECT_EQ(fixed[0], 5);  // untouched
}

// ---------------------------------------------------------------- handlers and visibility

TEST_F(Useful, VisibilityHandlersFollowTheRoomAndTheCamera) {
  TestObject o;
  o.room = 2;
  roomObjects[2].seen = 0x6;
  // The second argument selects the action: 0 is accepted and changes nothing, 1 copies the room's
  // mask to the object, and 2 is refused with 0.
  EXPECT_EQ(object_room_visibility_handler(so(&o), 0, 0), 1);
  EXPECT_EQ(o.seen, 0);
  EXPECT_EQ(object_room_visibility_handler(so(&o), 1, 0), 1);
  EXPECT_EQ(o.seen, 0x6);
  o.room = -1;
  // The room's mask is cleared so that a wrong copy would show up as 0 in the object.
  roomObjects[2].seen = 0;
  EXPECT_EQ(object_room_visibility_handler(so(&o), 1, 0), 1);
  EXPECT_EQ(o.seen, 0x6);  // no room: the mask stays
  EXPECT_EQ(object_room_visibility_handler(so(&o), 2, 0), 0);

  o.seen = 0x1;
  EXPECT_EQ(camera_visibility_callback(so(&o), 1, 0), 1);
  EXPECT_EQ(o.seen, 0xFF);  // no camera: seen by all
  TestCamera camera;
  gCamera = &camera;
  o.seen = 0x1;
  EXPECT_EQ(camera_visibility_callback(so(&o), 1, 0), 1);
  // The camera's bit is added to what was there, 1 | 4 = 5, so views already recorded are not
  // lost.
  EXPECT_EQ(o.seen, 0x5);
  camera.inside = false;
  o.seen = 0x1;
  camera_visibility_callback(so(&o), 1, 0);
  // A camera that does not see the object adds nothing and does not clear bits set earlier.
  EXPECT_EQ(o.seen, 0x1);
  EXPECT_EQ(camera_visibility_callback(so(&o), 2, 0), 0);
  EXPECT_EQ(camera_visibility_callback(so(&o), 0, 0), 1);
}

TEST_F(Useful, ObjectRoomSeenLooksAtTheRoomAndItsLinkedRooms) {
  TestObject o;
  o.room = 1;
  // The one usable link comes last, so the search has to step over the -1 and the number beyond
  // the table and not stop at them.
  rooms[1].linkedCount = 3;
  rooms[1].linked[0] = -1;
  rooms[1].linked[1] = 40;  // no table entry
  rooms[1].linked[2] = 4;
  EXPECT_FALSE(object_room_seen(so(&o)));
  roomObjects[4].seen = 2;
  EXPECT_TRUE(object_room_seen(so(&o)));
  // Clearing the linked room first makes the next check depend on the object's own room alone.
  roomObjects[4].seen = 0;
  roomObjects[1].seen = 1;
  EXPECT_TRUE(object_room_seen(so(&o)));
  o.room = -1;
  EXPECT_FALSE(object_room_seen(so(&o)));
}

// ---------------------------------------------------------------- rooms

TEST_F(Useful, LocalRoomListsTheRoomAndItsLinkedRooms) {
  int16_t out[8];
  EXPECT_EQ(build_list_of_room_local_indexes(-1, out, 8), 0);
  // The table has six rooms, so 30 is refused like -1 and yields an empty list.
  EXPECT_EQ(build_list_of_room_local_indexes(30, out, 8), 0);
  EXPECT_EQ(build_list_of_room_local_indexes(3, out, 8), 1);
  EXPECT_EQ(out[0], 3);
  rooms[0].linkedCount = 3;
  rooms[0].linked[0] = 4;
  rooms[0].linked[1] = -1;
  // Room 7 is not in the table, yet it is listed below: links are copied as they are and just the
  // -1 is dropped. Whoever uses the list must check the numbers before looking up a room.
  rooms[0].linked[2] = 7;
  ASSERT_EQ(build_list_of_room_local_indexes(0, out, 8), 3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 4);
  EXPECT_EQ(out[2], 7);
  rooms[0].linkedCount = -3;  // below 1: none
  EXPECT_EQ(build_list_of_room_local_indexes(0, out, 8), 1);
  rooms[0].linkedCount = 3;
  // Rooms 0, 4 and 7 need three places and the array has two; the call stops with an error and
  // does not cut the list short.
  EXPECT_FATAL(build_list_of_room_local_indexes(0, out, 2),
               "increase array size passed to build_list_of_room_local_indexes");
  EXPECT_FATAL(build_list_of_room_local_indexes(0, out, 2), "game\\useful");
}

TEST_F(Useful, RoomsIntersectingABoxCountTouchingFaces) {
  setBox(0, {0, 0, 0, 10, 10, 10});
  setBox(1, {10, 0, 0, 20, 10, 10});  // touches the box's face at x = 10
  setBox(2, {30, 0, 0, 40, 10, 10});
  setBox(4, {-5, -5, -5, 50, 50, 50});
  // The table may have gaps, and the search must step over them.
  table[3] = nullptr;
  int16_t out[6];
  const float box[6] = {5, 1, 1, 10, 2, 2};
  ASSERT_EQ(build_list_of_rooms_intersecting_bb(nullptr, box, out, 6), 3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 4);
  // Turned a quarter about Y and moved: the box's corners are taken into the world first.
  xmathMatrix m;
  xmathRotationMatrixY(&m, 3.1415927f / 2.0f);
  // The turned box covers x 32 to 34, y 1 to 2 and z -1 to 1, which meets rooms 2 and 4. Left in
  // its own space it would meet room 0 instead of room 2.
  m.m[12] = 33;
  const float local[6] = {-1, 1, -1, 1, 2, 1};
  ASSERT_EQ(build_list_of_rooms_intersecting_bb(&m, local, out, 6), 2);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 4);
  EXPECT_FATAL(build_list_of_rooms_intersecting_bb(nullptr, box, out, 2),
               "increase array size passed to build_list_of_rooms_intersecting_bb");
  gRoomCount = 0;
  EXPECT_EQ(build_list_of_rooms_intersecting_bb(nullptr, box, out, 6), 0);
}

TEST_F(Useful, RoomsTouchingASphereWalkThePortalsOfTheLocalRooms) {
  PORTAL p01 = portal(0, 1, {5, 0, 0}, 1);
  PORTAL p02 = portal(2, 0, {0, 0, 5}, 1);
  PORTAL p0x = portal(0, -1, {0, 0, 0}, 1);   // leads nowhere
  PORTAL p03 = portal(0, 3, {3, 0, 0}, 1);    // exactly touching a sphere of radius 2 at the origin
  PORTAL p34 = portal(3, 4, {0, 5, 0}, 1);
  PORTAL p10 = portal(1, 0, {5, 0, 0}, 1);    // back to a room already listed
  rooms[0].portalCount = 4;
  rooms[0].portals[0] = &p01;
  rooms[0].portals[1] = &p02;
  rooms[0].portals[2] = &p0x;
  rooms[0].portals[3] = &p03;
  rooms[0].linkedCount = 1;
  // A linked room lends its portals to the search but is not listed for being linked: room 3
  // appears only once the sphere reaches p03, and room 4 comes in through room 3's portal p34.
  rooms[0].linked[0] = 3;
  rooms[3].portalCount = 1;
  rooms[3].portals[0] = &p34;
  rooms[1].portalCount = 1;
  rooms[1].portals[0] = &p10;
  int16_t out[8];
  struct Case {
    xmathVector p;
    float radius;
    // Counts the starting room too, so a maximum of 1 leaves space for nothing else.
    int32_t maximum;
    std::vector<int16_t> rooms;
  } cases[] = {
      {{0, 0, 0}, 2.0f, 8, {0}},                 // touching p03 exactly: not added
      {{0, 0, 0}, 2.01f, 8, {0, 3}},
      {{0, 0, 0}, 10.0f, 8, {0, 1, 2, 3, 4}},
      {{0, 0, 0}, 10.0f, 3, {0, 1, 2}},          // never more than the maximum
      {{0, 0, 0}, 10.0f, 1, {0}},
      {{100, 0, 0}, 1.0f, 8, {0}},               // the room itself even with no portal near
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    int32_t n = build_list_of_rooms_touching_sphere(0, c.p, c.radius, c.maximum, out);
    // Whole lists are compared, so the order counts as well: the starting room, then rooms in the
    // order their portals are met.
    EXPECT_EQ(std::vector<int16_t>(out, out + n), c.rooms) << c.maximum;
  }
  // The starting room is listed without a check, even when it is -1, so a count of 1 does not
  // prove that the room exists.
  EXPECT_EQ(build_list_of_rooms_touching_sphere(-1, {0, 0, 0}, 10, 8, out), 1);
  EXPECT_EQ(out[0], -1);
  // Twenty or more linked rooms overrun the local list's capacity.
  rooms[5].linkedCount = 20;
  for (int i = 0; i < 20; ++i) rooms[5].linked[i] = 1;
  EXPECT_FATAL(build_list_of_rooms_touching_sphere(5, {0, 0, 0}, 1, 8, out),
               "increase array size passed to build_list_of_room_local_indexes");
}

TEST_F(Useful, RoomBeyondTheNearestPortalAndTheNearestPickup) {
  PORTAL p = portal(2, 1, {0, 0, 0}, 1);
  EXPECT_EQ(room_beyond_nearest_portal(1, {0, 0, 0}, 5), -1);  // no portal near
  gNearest = &p;
  EXPECT_EQ(room_beyond_nearest_portal(1, {0, 0, 0}, 5), 2);
  EXPECT_EQ(room_beyond_nearest_portal(2, {0, 0, 0}, 5), 1);
  // The portal is still set here, so the -1 comes from the room number being outside the table.
  EXPECT_EQ(room_beyond_nearest_portal(40, {0, 0, 0}, 5), -1);

  TestObject a, b, c, d;
  a.placement[0].m[12] = 4;   // kind 7, room 1, distance 4
  b.placement[0].m[12] = -2;  // kind 3, room 1, nearer but of another kind
  c.placement[0].m[12] = 3;   // kind 7, room 2 beyond the portal, distance 3
  d.placement[0].m[12] = 1;   // kind 7, room 4, not searched
  TestLevelObject la{&a, 7}, lb{&b, 3}, lc{&c, 7}, ld{&d, 7};
  rooms[1].objectCount = 2;
  rooms[1].objects[0] = reinterpret_cast<LEVEL_OBJECT*>(&la);
  rooms[1].objects[1] = reinterpret_cast<LEVEL_OBJECT*>(&lb);
  rooms[2].objectCount = 1;
  rooms[2].objects[0] = reinterpret_cast<LEVEL_OBJECT*>(&lc);
  rooms[4].objectCount = 1;
  rooms[4].objects[0] = reinterpret_cast<LEVEL_OBJECT*>(&ld);
  const NEAREST_PICKUP* r = find_nearest_pickup_of_kind(1, {0, 0, 0}, 7);
  // The search covers room 1 and the room beyond its nearest portal. Object c at distance 3 beats
  // a at 4; b is nearer but of kind 3, and d is nearest of all but lies in room 4.
  EXPECT_EQ(r->object, reinterpret_cast<LEVEL_OBJECT*>(&lc));
  EXPECT_EQ(r->room, 2);
  EXPECT_FLOAT_EQ(r->distance, 3.0f);
  gNearest = nullptr;  // without the portal only the room itself
  r = find_nearest_pickup_of_kind(1, {0, 0, 0}, 7);
  EXPECT_EQ(r->object, reinterpret_cast<LEVEL_OBJECT*>(&la));
  r = find_nearest_pickup_of_kind(1, {0, 0, 0}, 9);
  EXPECT_EQ(r->object, nullptr);
  // When nothing matches, the distance keeps its large starting value, so callers should test the
  // object pointer.
  EXPECT_FLOAT_EQ(r->distance, 999999.9f);
}

TEST_F(Useful, SceneViewBuildsSceneObjectAndCameraInOrder) {
  // The fixture does not clear this log, so entries from elsewhere would spoil the comparison
  // below.
  gViewSteps.clear();
  SCENE_VIEW view{};
  create_scene_view(&view, nullptr, 60.0f);
  // The order is fixed by what each step needs: the object is made in the scene, the camera is
  // made from the object, and only then can it be prepared with the field of view.
  EXPECT_EQ(gViewSteps, (std::vector<std::string>{"scene", "back", "object", "camera", "prepare 60"}));
  EXPECT_NE(view.scene, nullptr);
  EXPECT_NE(view.object, nullptr);
  EXPECT_NE(view.camera, nullptr);
}
