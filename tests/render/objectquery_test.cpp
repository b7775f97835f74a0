// Animation queries: ground motion between times and across a loop's wrap, velocities, key-time
// searches, the airborne state and a bone's matrix at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "scene_fixture.h"
#include "support/fatal.h"

namespace {

using namespace scene_test;
using toollib::KeySpec;

// Gives the tests a two-bone object and four animations, each built for one kind of query: steady
// ground motion, an airborne key, ground motion that changes from span to span, and footstep keys.
// googletest constructs a new fixture for each test, so the pointers below are filled again by
// SetUp every time.
class QueryTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    toollib::ModelSpec spec = chain("walker", 2, 1.0f, MODEL_FLAG_GROUND);
    // The size scales bone translations taken from a track: the 1.5 in walk's track comes out as
    // 3.0 in BoneMatricesAtATime.
    spec.skeletonSize = 2.0f;
    walker = &model(spec);
    toollib::AnimSpec walk = anim(1, 1.0f, ANIM_FLAG_LOOPS);
    // A ground key's time ends its span, and the values after it are the x, y, z velocity and the
    // turn rate over that span. This single key therefore covers the whole second at 2 units per
    // second in z and a turn of 0.5 per second.
    walk.groundKeys = {{1.0f, 0, 0, 2, 0.5f}};
    walk.totalMotion = {0, 0, 2, 0.5f};
    walk.tracks.push_back(track(1, CHANNEL_TRANSLATION, {KeySpec{0, 0, 0, 0, {1024, 1024, 1024}, {0, 1.5f, 0}}}));
    walkAnim = walker->add(walk);
    toollib::AnimSpec jump = anim(2, 1.0f, ANIM_FLAG_AIRBORNE_KEYS);
    jump.channels.push_back({{0, 0, 0x1}, {0, 15, 0x8000}});
    jumpAnim = walker->add(jump);
    toollib::AnimSpec hop = anim(3);
    // The key at time 0 has no span, so its x of 1 is a starting offset and not a velocity. After
    // it z runs at 2 up to 0.5 s and y at 4 up to 1.0 s, which gives the total of (1, 2, 1) below.
    hop.groundKeys = {{0, 1, 0, 0, 0}, {0.5f, 0, 0, 2, 0}, {1.0f, 0, 4, 0, 0}};
    hop.totalMotion = {1, 2, 1, 0};
    // The middle number is a frame at 30 per second, so these keys lie at 0.1, 0.2 and 0.3 s. 0x20
    // is bit 5 and 0x4000 bit 14, the bits the key searches ask for.
    hop.channels.push_back({{0, 3, 0x20}, {0, 6, 0x4000}, {0, 9, 0x20}});
    hopAnim = walker->add(hop);
    toollib::AnimSpec stride = anim(4);
    stride.channels.push_back({{0, 3, 0x800000}, {0, 6, 0x20}, {0, 9, 0x400000}, {0, 12, 0xC00000}});
    strideAnim = walker->add(stride);
    o = object(&walker->model);
  }
  OwnedModel* walker = nullptr;
  ANIMATION* walkAnim = nullptr;
  ANIMATION* jumpAnim = nullptr;
  ANIMATION* hopAnim = nullptr;
  ANIMATION* strideAnim = nullptr;
  SCENE_OBJECT* o = nullptr;
};

TEST_F(QueryTest, GroundDisplacementWrapsPastTheEnd) {
  xmathVector v;
  // An end earlier than the start is read as a wrap: 0.8 to 1.0 and then 0 to 0.2 make 0.4 s, so
  // the turn is 0.4 * 0.5 = 0.2 and z is 0.4 * 2 = 0.8.
  EXPECT_FLOAT_EQ(objectGetAnimGroundDisplacement(walkAnim, 0.8f, 0.2f, &v), 0.2f);
  EXPECT_NEAR(v.z, 0.8f, 1e-6);
  EXPECT_FLOAT_EQ(objectGetAnimGroundDisplacement(walkAnim, 0.25f, 0.75f, &v), 0.25f);
  EXPECT_NEAR(v.z, 1.0f, 1e-6);
  // The argument 1 gives the same span played backwards, so the turn and the displacement both
  // change sign.
  EXPECT_FLOAT_EQ(objectGetAnimGroundMotion(walkAnim, 0.25f, 0.75f, 1, &v), -0.25f);
  EXPECT_NEAR(v.z, -1.0f, 1e-6);
  // Keys of their own spans, and the starting offset that is added once.
  objectGetAnimGroundDisplacement(hopAnim, 0.25f, 0.75f, &v);
  // The span crosses the key at 0.5: 0.25 s at z 2, then 0.25 s at y 4.
  EXPECT_NEAR(v.z, 0.5f, 1e-6);
  EXPECT_NEAR(v.y, 1.0f, 1e-6);
  // A position counts from time 0 and includes the offset: x is 1, z is 0.5 * 2 and y is 0.25 * 4.
  objectGetPositionAtTimeInAnimation(hopAnim, 0.75f, &v);
  EXPECT_NEAR(v.x, 1.0f, 1e-6);
  EXPECT_NEAR(v.z, 1.0f, 1e-6);
  EXPECT_NEAR(v.y, 1.0f, 1e-6);
  objectGetPositionAtTimeInAnimation(hopAnim, 1.0f, &v);  // the total at the end
  EXPECT_EQ(v.y, 2);
  EXPECT_FATAL(objectGetPositionAtTimeInAnimation(jumpAnim, 0.5f, &v),
               "objectGetPositionAtTimeInAnimation :: No animated ground in anim anim2");
}

TEST_F(QueryTest, InstanceFlagsShapeTheGroundDelta) {
  toollib::AnimSpec side = anim(9);
  side.groundKeys = {{1.0f, 1, 0, 1, 0}};
  ANIMATION* a = walker->add(side);
  struct Row {
    uint32_t flags;
    xmathVector want;
  } rows[] = {
      {0, {1, 0, 1}},
      {ANIM_MIRRORED, {-1, 0, 1}},
      {ANIM_MIRRORED | ANIM_REVERSE_HORIZONTAL, {1, 0, -1}},
      {ANIM_NO_HORIZONTAL, {0, 0, 0}},
      {ANIM_NO_TIME, {0, 0, 0}},
  };
  // Every row covers 0 to 1.0 s, where the key alone gives (1, 0, 1). Mirroring negates x; the
  // horizontal reversal negates x and z, so the two together give (1, 0, -1).
  for (const Row& r : rows) {
    ANIM_INSTANCE inst;
    inst.flags = r.flags;
    inst.time = 1.0f;
    xmathVector v;
    objectGetAnimInstanceGroundDelta(a, &inst, 0, &v);
    EXPECT_FLOAT_EQ(v.x, r.want.x) << r.flags;
    EXPECT_FLOAT_EQ(v.z, r.want.z) << r.flags;
  }
}

TEST_F(QueryTest, TheUpdateCarriesGroundMotionAcrossTheLoopsWrap) {
  const uint32_t id = objectStartAnimation(o, 1, 0);
  objectSetAnimationTime(o, id, 0.95f);
  objectUpdateAnimations(o, 0.1f);
  // 0.05 s before the wrap and 0.05 s after it, at 2 units per second.
  EXPECT_NEAR(o->ground[2], 0.2f, 1e-5);
  // The fourth element is the turn, 0.1 s at 0.5 per second.
  EXPECT_NEAR(o->ground[3], 0.05f, 1e-5);
  // The ground block is in world axes: turn the object a quarter about Y.
  const xmathVector turn{0, XMATH_PI / 2, 0};
  objectSetPlacement(o, nullptr, &turn);
  // This step runs from 0.05 to 0.15 s without a wrap. Its 0.2 along the object's own z shows up
  // on world x.
  objectUpdateAnimations(o, 0.1f);
  EXPECT_NEAR(o->ground[0], 0.2f, 1e-5);
  EXPECT_NEAR(o->ground[2], 0, 1e-5);
  // An object without animations gets its block cleared by the frame step.
  objectRemoveAnimInstance(o, id);
  objectFrameUpdate(o, 0.1f);
  EXPECT_EQ(o->ground[0], 0);
}

TEST_F(QueryTest, VelocitiesFollowTheInstances) {
  const uint32_t id = objectStartAnimation(o, 1, ANIM_MIRRORED);
  objectSetAnimationSpeed(o, id, 2);
  xmathVector v;
  // Mirroring flips the turn and the speed of 2 doubles it, 0.5 to -1.0; z goes from 2 to 4.
  EXPECT_FLOAT_EQ(objectGetAnimationVelocity(o, &v), -1.0f);
  EXPECT_FLOAT_EQ(v.z, 4);
  EXPECT_FLOAT_EQ(objectGetAnimationHeading(o), 0);
  // This reads the animation itself, so the instance's speed and mirroring do not enter.
  EXPECT_FLOAT_EQ(objectGetAnimationLocalVelocity(walkAnim, 0.5f, &v), 0.5f);
  EXPECT_FLOAT_EQ(v.z, 2);
  EXPECT_FATAL(objectGetAnimationLocalVelocity(walkAnim, 1.5f, &v), "is greater than it's duration!");
  EXPECT_FATAL(objectGetAnimationLocalVelocity(nullptr, 0, &v), "NULL anim passed to objectGetAnimationLocalVelocity");
  EXPECT_FLOAT_EQ(objectGetAnimationTotalMotion(o, 3, &v), 0);
  EXPECT_EQ(v.y, 2);
  // An unknown animation id yields a zero turn and a zero vector, not a fatal error.
  EXPECT_EQ(objectGetAnimationTotalMotion(o, 77, &v), 0);
  EXPECT_EQ(v.y, 0);
}

TEST_F(QueryTest, KeySearchesStartFromTheirTime) {
  const float ft = 1.0f / 30;
  EXPECT_FLOAT_EQ(objectFindAnimKeyTime(o, hopAnim, -1, animCriteriaBit5), 3 * ft);
  EXPECT_FLOAT_EQ(objectFindAnimKeyTime(o, hopAnim, 0.15f, animCriteriaBit5), 9 * ft);
  // 0.5 s lies past the last key at 0.3 s, and then that last key alone is tested. It has bit 5,
  // so it is found; the bit 14 search gives -1 even though frame 6 would match.
  EXPECT_FLOAT_EQ(objectFindAnimKeyTime(o, hopAnim, 0.5f, animCriteriaBit5), 9 * ft);  // only the last
  EXPECT_EQ(objectFindAnimKeyTime(o, hopAnim, 0.5f, animCriteriaBit14), -1);
  EXPECT_FLOAT_EQ(objectFindAnimKeyTime(o, hopAnim, -1, animCriteriaBit14), 6 * ft);
  EXPECT_FLOAT_EQ(objectFindAnimKeyTime(o, hopAnim, -1, animCriteriaNotBit14), 3 * ft);
  // Going backward, -1 means starting from the end, where forward it means starting before the
  // first key.
  EXPECT_FLOAT_EQ(objectFindAnimKeyTimeBackward(o, hopAnim, -1, animCriteriaBit5), 9 * ft);
  EXPECT_FLOAT_EQ(objectFindAnimKeyTimeBackward(o, hopAnim, 0.25f, animCriteriaBit5), 3 * ft);
  EXPECT_EQ(objectFindAnimKeyTime(o, walkAnim, -1, animCriteriaBit5), -1);  // no event channel
  EXPECT_FATAL(objectFindAnimKeyTime(o, hopAnim, -1, nullptr), "Please pass a pointer to a criteria function!");
}

// Foot events are the footstep keys of bone 0's channel (0x400000 first foot, 0x800000 second),
// in order; the list ends with -1 when shorter than asked.
TEST_F(QueryTest, FootEventTimesAreTheFootstepKeysInOrder) {
  const float ft = 1.0f / 30;
  float times[5];
  std::fill(std::begin(times), std::end(times), 7.0f);
  uint32_t side = 9;
  // Frame 6 carries no foot bit and is skipped. Frame 12 carries both foot bits but counts as one
  // event, hence 3.
  ASSERT_EQ(objectGetAnimFootEventTimes(strideAnim, times, 5, &side), 3);
  EXPECT_FLOAT_EQ(times[0], 3 * ft);
  EXPECT_FLOAT_EQ(times[1], 9 * ft);
  EXPECT_FLOAT_EQ(times[2], 12 * ft);
  EXPECT_EQ(times[3], -1.0f);
  EXPECT_EQ(times[4], 7.0f) << "nothing written past the end mark";
  EXPECT_EQ(side, 1u) << "the first event is the second foot's";
  // Asked for fewer: that many, no end mark.
  std::fill(std::begin(times), std::end(times), 7.0f);
  EXPECT_EQ(objectGetAnimFootEventTimes(strideAnim, times, 2, &side), 2);
  EXPECT_EQ(times[2], 7.0f);
  // No foot keys (hop), no channel (walk), no animation: none, the side 0.
  for (const ANIMATION* a : {static_cast<const ANIMATION*>(hopAnim), static_cast<const ANIMATION*>(walkAnim),
                             static_cast<const ANIMATION*>(nullptr)}) {
    side = 9;
    EXPECT_EQ(objectGetAnimFootEventTimes(a, times, 5, &side), 0);
    EXPECT_EQ(times[0], -1.0f);
    EXPECT_EQ(side, 0u);
  }
  EXPECT_EQ(objectGetAnimFootEventTimes(strideAnim, times, 0, &side), 0);
  EXPECT_EQ(objectGetAnimFootEventTimes(strideAnim, nullptr, 5, nullptr), 0);
}

TEST_F(QueryTest, AnAnimationIsAirborneFromItsAirborneKeyOn) {
  // The airborne key sits on frame 15, which is 0.5 s, and that instant already counts as
  // airborne.
  for (float t : {0.0f, 0.2f, 0.49f}) EXPECT_EQ(objectIsAnimationAirborneAt(o, 2, t), 0) << t;
  for (float t : {0.5f, 0.7f, 0.99f}) EXPECT_EQ(objectIsAnimationAirborneAt(o, 2, t), 1) << t;
  float out[4];
  // The return value is the state at the start, and the list holds the time each state begins:
  // grounded from 0, airborne from 0.5, then -1 as the end mark. Animation 1 has no event channel,
  // so its state is -1 and its list is empty.
  EXPECT_EQ(objectGetAirborneBoundaries(o, 2, 4, out, gAnimAirborneCriteria), 0);
  EXPECT_FLOAT_EQ(out[0], 0);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_EQ(out[2], -1);
  EXPECT_EQ(objectGetAirborneBoundaries(o, 1, 4, out, gAnimAirborneCriteria), -1);
  EXPECT_EQ(out[0], -1);
  // The object's state comes from its first instance that says.
  EXPECT_EQ(objectIsAnimationAirborne(o), 1);  // no instances
  // With nothing playing, the answer turns from 1 to 0 once the object belongs to the player. The
  // pointer is a global that outlives the test, so it is cleared again below.
  gPlayerLevelObject = reinterpret_cast<LEVEL_OBJECT*>(0x10);
  o->levelObject = gPlayerLevelObject;
  EXPECT_EQ(objectIsAnimationAirborne(o), 0);
  o->levelObject = nullptr;
  gPlayerLevelObject = nullptr;
  const uint32_t id = objectStartAnimation(o, 2, 0);
  EXPECT_EQ(objectIsAnimationAirborne(o), 0);
  objectSetAnimationTime(o, id, 0.6f);
  EXPECT_EQ(objectIsAnimationAirborne(o), 1);
}

TEST_F(QueryTest, BoneMatricesAtATime) {
  xmathMatrix m;
  // Bone 0 returns 0 and leaves an unmoved matrix.
  EXPECT_EQ(objectGetAnimationBoneMatrix(o, 1, 0, 0, 0, &m), 0);
  EXPECT_EQ(m.m[0], 1);
  EXPECT_EQ(m.m[13], 0);
  EXPECT_EQ(objectGetAnimationBoneMatrix(o, 99, 1, 0, 0, &m), 0);
  // The model's skeleton is twice the animation's.
  EXPECT_EQ(objectGetAnimationBoneMatrix(o, 1, 1, 0, 0, &m), 1);
  EXPECT_FLOAT_EQ(m.m[13], 3.0f);
  const uint8_t* t;
  const uint8_t* n;
  EXPECT_EQ(objectIsAnimation5515Broken(o, &t, &n), 0);
  EXPECT_EQ(t, nullptr);
  animPathCacheReset();
}

}  // namespace
