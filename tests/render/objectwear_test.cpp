// Worn objects: each wear kind, unwearing, mount points, grabs, and the bone access inverse
// kinematics uses.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_fixture.h"
#include "support/fatal.h"

namespace {

using namespace scene_test;
using toollib::KeySpec;

void expectMatrixNear(const xmathMatrix& a, const xmathMatrix& b, float eps = 1e-5f) {
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(a.m[k], b.m[k], eps) << "element " << k;
}

// Sets up a three-bone wearer at x = 2 with a mount point on its last bone, and a one-bone prop to
// be worn. The bones stand one unit apart along Y, so bone 2 is at (2, 2, 0), the position behind
// most of the expected numbers in these tests.
class WearTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    toollib::ModelSpec spec = chain("wearer", 3, 1.0f);
    toollib::MountSpec gun;
    gun.name = "GUN";
    gun.bone = 2;
    gun.offset = {0.5f, 0, 0};
    spec.mounts.push_back(gun);
    wearerModel = &model(spec);
    // Animation 10: bone 1 of the grabber reaches (0, 1, 1) at time 0; animation 11 puts the
    // grabbed one's bone 1 at (0, 0.5, 0).
    toollib::AnimSpec reach = anim(10);
    reach.tracks.push_back(track(1, CHANNEL_TRANSLATION, {KeySpec{0, 0, 0, 0, {1024, 1024, 1024}, {0, 1, 1}}}));
    // The forward motion belongs to the grabbing animation, the one objectGetGrabMotionScale is
    // given.
    reach.totalMotion = {0, 0, 2, 0};
    wearerModel->add(reach);
    toollib::AnimSpec held = anim(11);
    held.tracks.push_back(track(1, CHANNEL_TRANSLATION, {KeySpec{0, 0, 0, 0, {1024, 1024, 1024}, {0, 0.5f, 0}}}));
    wearerModel->add(held);
    wearer = object(&wearerModel->model);
    const xmathVector at{2, 0, 0};
    objectSetPosition(wearer, &at);
    // Wearing and bone access read matrices of the wearer, some from one copy and some from the
    // other, so both must hold a finished pose before a test begins.
    poseBoth(wearer);
    propModel = &model(chain("prop", 1));
    prop = object(&propModel->model);
  }
  // Poses both copies, as two frames do.
  void poseBoth(SCENE_OBJECT* o) {
    // Posing writes the copy that gPrevMatrixBuffer names and flip exchanges the two, so the
    // second pass fills the other copy. The dirty mark is kept per copy and has to be set in each
    // pass. After two flips the indices are back where they started.
    for (int i = 0; i < 2; ++i) {
      o->poseDirty[gPrevMatrixBuffer] = 1;
      objectCalculateBoneMatrices(o);
      flip();
    }
  }
  OwnedModel* wearerModel = nullptr;
  OwnedModel* propModel = nullptr;
  SCENE_OBJECT* wearer = nullptr;
  SCENE_OBJECT* prop = nullptr;
};

TEST_F(WearTest, AnObjectWornOnABoneFollowsItAndStaysPutWhenTakenOff) {
  objectWearOnBone(wearer, 2, prop);
  EXPECT_EQ(prop->wearKind, WEAR_ON_BONE);
  EXPECT_FALSE(prop->flags & OBJECT_UNWORN);
  objectCalculateBoneMatrices(prop);
  const uint32_t b = gPrevMatrixBuffer;
  // The prop has no offset of its own, so its root matrix equals the bone's, at height 2.
  expectMatrixNear(prop->boneMatrices[b][0], wearer->boneMatrices[b][2]);
  EXPECT_NEAR(prop->boneMatrices[b][0].m[13], 2.0f, 1e-5);
  objectUnwear(prop);
  EXPECT_EQ(prop->wearer, nullptr);
  // Taking the prop off writes each copy of its placement from the wearer's bone matrix of the
  // same copy, so it stays put whichever copy is read next.
  for (int c = 0; c < 2; ++c) expectMatrixNear(prop->placement[c], wearer->boneMatrices[c][2]);
  objectUnwear(prop);  // not worn: nothing happens
  EXPECT_NEAR(prop->placement[0].m[13], 2.0f, 1e-5);
}

TEST_F(WearTest, WearingChecksItsArguments) {
  // The prop is worn first so that the next wear call meets an object that already has a wearer.
  objectWearOnBone(wearer, 1, prop);
  SCENE_OBJECT* other = object(&propModel->model);
  EXPECT_FATAL(objectWearOnBone(other, 0, prop), "Object is already being worn by something else!");
  SCENE_OBJECT* bare = object(nullptr);
  EXPECT_FATAL(objectWearOnBone(bare, 0, other), "Wearer object has no model!");
  // A three-bone model accepts indices 0 to 2, so 3 is the first one refused.
  EXPECT_FATAL(objectWearOnBone(wearer, 3, other), "Invalid BoneIndex for this wearer object!");
  EXPECT_FATAL(objectWearOnMountPoint(wearer, "holster", other), "Couldn't find mount point");
  EXPECT_FATAL(objectFindMountPoint(wearer, "holster"), "wearer:  Search for a given mount point has failed");
  // The link is written by hand because the pose is to meet a wear kind it does not handle. The
  // dirty mark makes it compute the pose at all, and the link is removed again afterwards.
  other->wearer = wearer;
  other->wearKind = 2;
  other->poseDirty[gPrevMatrixBuffer] = 1;
  EXPECT_FATAL(objectCalculateBoneMatrices(other), "Bad wearer type");
  other->wearer = nullptr;
}

TEST_F(WearTest, MountPointsAreFoundWithoutRegardToCase) {
  EXPECT_EQ(objectFindMountPoint(wearer, "gun"), 0);
  objectWearOnMountPoint(wearer, "gun", prop);
  EXPECT_EQ(prop->wearKind, WEAR_ON_BONE);
  // A mount point worn by name is resolved at once into its bone, and its offset goes into both
  // copies of the placement. From then on the object is an ordinary one worn on a bone.
  EXPECT_EQ(prop->wearBone, 2);
  EXPECT_EQ(prop->placement[0].m[12], 0.5f);
  EXPECT_EQ(prop->placement[1].m[12], 0.5f);
  objectCalculateBoneMatrices(prop);
  const uint32_t b = gPrevMatrixBuffer;
  // The wearer's x of 2 plus the mount's 0.5, at the height of bone 2.
  EXPECT_NEAR(prop->boneMatrices[b][0].m[12], 2.5f, 1e-5);
  EXPECT_NEAR(prop->boneMatrices[b][0].m[13], 2.0f, 1e-5);
  // By index: the pose places it and keeps the result as its building placement.
  SCENE_OBJECT* second = object(&propModel->model);
  objectWearOnMountPointIndex(wearer, "Gun", second);
  EXPECT_EQ(second->wearKind, WEAR_ON_MOUNT_INDEX);
  // For this kind wearBone holds the index of the mount point, 0, and not the bone it sits on,
  // which is 2. Code that reads wearBone must look at wearKind first.
  EXPECT_EQ(second->wearBone, 0);
  objectCalculateBoneMatrices(second);
  EXPECT_NEAR(second->placement[b].m[12], 2.5f, 1e-5);
  EXPECT_NEAR(second->boneMatrices[b][0].m[13], 2.0f, 1e-5);
}

TEST_F(WearTest, GrabsLinkAndPlaceTheGrabbedObject) {
  SCENE_OBJECT* held = object(&wearerModel->model);
  const xmathVector far{9, 0, 9};
  objectSetPosition(held, &far);
  EXPECT_FATAL(objectGrabObject(wearer, 1, 99, held, 1, 11, 2), "ANIMATION NOT FOUND for grab");
  // A grab is refused while the object has a wearer, so the link is cleared by hand before each
  // new grab in this test.
  held->wearer = nullptr;
  // Method 2 only links them.
  objectGrabObject(wearer, 1, 10, held, 1, 11, 2);
  EXPECT_EQ(held->wearer, wearer);
  EXPECT_EQ(held->wearKind, WEAR_GRABBED);
  EXPECT_EQ(held->secondWearBone, 1);
  // The object keeps its x of 9, since linking does not touch its placement.
  EXPECT_EQ(held->placement[gMatrixBuffer].m[12], 9);
  EXPECT_FATAL(objectGrabObject(wearer, 1, 10, held, 1, 11, 2), "Object is already being worn by something else!");
  // Method 0 without a grabbed animation puts the grabbed root where the grabber's bone starts:
  // (2, 0, 0) + (0, 1, 1).
  held->wearer = nullptr;
  objectGrabObject(wearer, 1, 10, held, 1, -1, 0);
  for (int c = 0; c < 2; ++c) {
    EXPECT_NEAR(held->placement[c].m[12], 2, 1e-5);
    EXPECT_NEAR(held->placement[c].m[13], 1, 1e-5);
    EXPECT_NEAR(held->placement[c].m[14], 1, 1e-5);
  }
  // With the grabbed animation its bone meets the grabber's instead.
  held->wearer = nullptr;
  objectGrabObject(wearer, 1, 10, held, 1, 11, 1);
  // The grabber's bone is at height 1 and the grabbed bone is 0.5 above its own root, so the root
  // has to be at 1 - 0.5.
  EXPECT_NEAR(held->placement[gMatrixBuffer].m[13], 0.5f, 1e-5);
  // The grabbed object is posed from its own building placement.
  held->poseDirty[gPrevMatrixBuffer] = 1;
  objectCalculateBoneMatrices(held);
  EXPECT_NEAR(held->boneMatrices[gPrevMatrixBuffer][0].m[13], 0.5f, 1e-5);
}

TEST_F(WearTest, EqualDistancesGiveAHorizontalMotionScaleOfOne) {
  SCENE_OBJECT* held = object(&wearerModel->model);
  const xmathVector at{2, 0, 3};
  objectSetPosition(held, &at);
  xmathMatrix M = held->placement[gMatrixBuffer];
  // The grabber is at z = 0 and the object at z = 3. Only the distance counts, so a matrix on the
  // opposite side at -3 gives a difference of 0 and a ratio of 1. Method 4 takes 0.25 off both
  // distances first, which leaves 2.75 / 2.75.
  M.m[14] = -3;  // as far from the grabber as the object itself
  for (int32_t method : {3, 4}) {
    GRAB_MOTION_SCALE s;
    objectGetGrabMotionScale(wearer, 10, held, &M, method, &s);
    EXPECT_FLOAT_EQ(s.distanceDifference, 0);
    if (method == 3) EXPECT_FLOAT_EQ(s.horizontal, 1);
    else EXPECT_FLOAT_EQ(s.horizontal, (3 - 0.25f) / (3 - 0.25f));
    EXPECT_FLOAT_EQ(s.vertical, 1);
  }
  GRAB_MOTION_SCALE s;
  EXPECT_FATAL(objectGetGrabMotionScale(wearer, 77, held, &M, 3, &s), "ANIMATION 77 NOT FOUND for grab");
}

// The test writes the custom bone states itself, so the callback has nothing to do.
void noCallback(SCENE_OBJECT*, ANIM_INSTANCE*, uint32_t, float) {}

TEST_F(WearTest, BoneAccessReadsTheFinishedCopyAndWritesTheCustomStates) {
  const uint32_t id = objectStartCustomAnimation(wearer, noCallback, 0, 0);
  ANIM_INSTANCE* custom = objectFindAnimationInstance(wearer, id);
  // Reads.
  const xmathVector* p = objectGetIKBonePos(wearer, nullptr, 2);
  // The result points at the translation inside the bone matrix and is not a copy. It belongs to
  // the copy that was finished at the time of the call.
  EXPECT_EQ(p, reinterpret_cast<const xmathVector*>(&wearer->boneMatrices[gMatrixBuffer][2].m[12]));
  EXPECT_NEAR(p->y, 2, 1e-5);
  xmathVector v;
  objectGetIKBoneVec(wearer, 1, &v);
  EXPECT_NEAR(v.y, 1, 1e-6);
  xmathQuaternion q;
  // Reading accepts -1 as a bone and gives an unturned orientation here, while the absolute write
  // below refuses the same index.
  objectGetIKBoneOrientationAbsolute(wearer, nullptr, -1, &q);
  EXPECT_NEAR(q.w, 1, 1e-6);
  objectGetIKBoneOrientationRelative(wearer, custom, 1, &q);
  // A quaternion and its negative describe the same rotation, so the sign of w is left out of the
  // check.
  EXPECT_NEAR(std::fabs(q.w), 1, 1e-6);
  xmathMatrix local;
  objectGetIKBoneLocalMat(wearer, nullptr, 1, &local);
  EXPECT_NEAR(local.m[13], 1, 1e-6);
  // Writes.
  const xmathQuaternion turn{0, 0.70710678f, 0, 0.70710678f};
  objectSetIKBoneOrientationRelative(wearer, custom, 1, &turn);
  EXPECT_EQ(custom->custom->bones[1].flags & 0x1, 0x1u);
  EXPECT_EQ(custom->custom->bones[1].rotation.y, turn.y);
  // An absolute orientation is stored relative to the parent. The turn just given to bone 1 has
  // not been posed yet, so it does not enter the conversion and the value is stored unchanged.
  objectSetIKBoneOrientationAbsolute(wearer, custom, 2, &turn);
  EXPECT_NEAR(custom->custom->bones[2].rotation.y, turn.y, 1e-5);  // parent frames are identity
  const xmathVector pos{0, 4, 0};
  objectSetIKBonePos(wearer, custom, 2, &pos);
  // Bit 0x1 marks a written rotation, as on bone 1 above. The position write adds 0x4 and keeps
  // it, so both states apply.
  EXPECT_EQ(custom->custom->bones[2].flags, 0x5u);
  // Out of range.
  EXPECT_FATAL(objectSetIKBoneOrientationRelative(wearer, custom, 3, &turn), "boneId out of range in objectSetIKBoneOrientationRelative");
  EXPECT_FATAL(objectSetIKBoneOrientationAbsolute(wearer, custom, -1, &turn), "boneId out of range in objectSetIKBoneOrientationAbsolute");
  EXPECT_FATAL(objectSetIKBonePos(wearer, custom, 9, &pos), "boneId out of range in objectSetIKBonePos");
  EXPECT_FATAL(objectGetIKBoneOrientationRelative(wearer, custom, 3, &q), "boneId out of range in objectGetIKBoneOrientationRelative");
  EXPECT_FATAL(objectGetIKBoneOrientationAbsolute(wearer, nullptr, 3, &q), "boneId out of range in objectGetIKBoneOrientationAbsolute");
  EXPECT_FATAL(objectGetIKBoneLocalMat(wearer, nullptr, 3, &local), "boneId out of range in objectGetIKBoneLocalMat");
  EXPECT_FATAL(objectGetIKBonePos(wearer, nullptr, 3), "boneId out of range in objectGetIKBonePos");
  EXPECT_FATAL(objectGetIKBoneVec(wearer, -1, &v), "boneId out of range in objectGetIKBoneVec");
  // The pose takes the written states: bone 1 turned a quarter about Y, bone 2 four units on.
  wearer->poseDirty[gPrevMatrixBuffer] = 1;
  objectCalculateBoneMatrices(wearer);
  // Bone 1 is at height 1 and bone 2 now lies 4 above it. The turn is about Y and so leaves an
  // offset along Y as it is.
  EXPECT_NEAR(wearer->boneMatrices[gPrevMatrixBuffer][2].m[13], 1 + 4, 1e-4);
  xmathVector d;
  // No flip has happened since the new pose, so this still reads the earlier finished copy and
  // gives 2, not 5.
  objectGetBoneToBoneVector(wearer, wearer, 2, 0, &d);
  EXPECT_NEAR(d.y, 2, 1e-5);
}

// Characters' AI blocks through the hooks, for the grabs that scale and turn them.
struct AiFields {
  float heading = 0, secondHeading = 0, horizontalScale = 1, verticalScale = 1, verticalCorrection = 0,
        verticalCorrectionTime = 0, animScaleY = 1;
};
AiFields gAiA, gAiB;
// These two addresses serve as identities: aiOf compares them and does not read through them.
LEVEL_OBJECT* const kLevelA = reinterpret_cast<LEVEL_OBJECT*>(0x100);
LEVEL_OBJECT* const kLevelB = reinterpret_cast<LEVEL_OBJECT*>(0x200);
AI_GRAB_FIELDS fieldsOf(AiFields& f) {
  // The block holds pointers into f, so f must outlive it, and what a grab writes can be read back
  // from gAiA and gAiB. The order has to match the members of AI_GRAB_FIELDS.
  return {&f.heading, &f.secondHeading, &f.horizontalScale, &f.verticalScale, &f.verticalCorrection,
          &f.verticalCorrectionTime, &f.animScaleY};
}
AI_GRAB_FIELDS aiOf(LEVEL_OBJECT* lo) {
  // Any other level object, null included, gets an empty block, which is how a test presents a
  // character without AI.
  return lo == kLevelA ? fieldsOf(gAiA) : (lo == kLevelB ? fieldsOf(gAiB) : AI_GRAB_FIELDS{});
}

// Adds a second object and AI blocks for both characters, supplied through the game hooks. The
// hooks are global, so the former set is saved and put back after each test.
class GrabAiTest : public WearTest {
 protected:
  void SetUp() override {
    WearTest::SetUp();
    saved = sceneGameHooks();
    SCENE_GAME_HOOKS h = saved;
    h.levelObjectAiBlock = aiOf;
    h.levelObjectSceneObject = nullptr;
    // The level objects here are stand-in addresses: collision never sees them.
    h.collisionUpdateObjectRoom = nullptr;
    h.collisionFreeLevelObject = nullptr;
    sceneSetGameHooks(h);
    gAiA = gAiB = AiFields{};
    held = object(&wearerModel->model);
    const xmathVector at{2, 0, 3};
    objectSetPosition(held, &at);
    wearer->levelObject = kLevelA;
    held->levelObject = kLevelB;
  }
  void TearDown() override {
    // The level objects are cleared before the collision hooks return, so those hooks cannot be
    // handed the two made-up addresses while the base fixture is torn down.
    wearer->levelObject = held->levelObject = nullptr;
    sceneSetGameHooks(saved);
    WearTest::TearDown();
  }
  SCENE_GAME_HOOKS saved{};
  SCENE_OBJECT* held = nullptr;
};

TEST_F(GrabAiTest, MotionScaleGrabsTurnAndScaleTheCharacters) {
  objectGrabObject(wearer, 1, 10, held, 1, 11, 4);
  // The grab matrix lies at (2, 0.5, 1): 1 unit from the grabber where the object is 3 away.
  GRAB_MOTION_SCALE s;
  xmathMatrix M;
  held->wearer = nullptr;
  // The grab has already written its results, so the matrix and the scale are worked out again on
  // their own to compare with the AI blocks.
  objectGetGrabMatrix(wearer, 1, 10, held, 1, 11, &M);
  objectGetGrabMotionScale(wearer, 10, held, &M, 4, &s);
  EXPECT_NEAR(M.m[14], 1.0f, 1e-5);
  // Method 4 takes 0.25 off both distances: 2.75 / 0.75, about 3.67.
  EXPECT_NEAR(s.horizontal, (3 - 0.25f) / (1 - 0.25f), 1e-4);
  EXPECT_NEAR(s.distanceDifference, 2, 1e-5);
  EXPECT_NEAR(gAiA.horizontalScale, s.horizontal, 1e-4);
  EXPECT_NEAR(gAiA.verticalScale, s.vertical, 1e-6);
  EXPECT_NEAR(gAiB.verticalScale, s.vertical, 1e-6);
  // The grabbed object keeps its position and takes its new heading.
  EXPECT_EQ(held->placement[gMatrixBuffer].m[14], 3);
  // The heading is wrapped first because angles a full turn apart name the same direction, while
  // the matrix gives a single one of them.
  EXPECT_NEAR(xmathMatrixYaw(&held->placement[gPrevMatrixBuffer]), xmathWrapAngleSigned(gAiB.heading), 1e-4);
  // Without AI blocks those methods are refused.
  held->wearer = nullptr;
  held->levelObject = nullptr;
  // The grabber still has its block, so one character without AI is enough for the refusal.
  EXPECT_FATAL(objectGrabObject(wearer, 1, 10, held, 1, 11, 3), "Need lobj and ai structure to do SYNCMETHOD_USEMOTIONSCALE");
}

TEST_F(GrabAiTest, VerticalCorrectionsAverageWithAPendingOne) {
  // A correction of 0 is ignored, and its time is not stored either.
  objectAddAIVerticalCorrection(wearer, 0, 1);
  EXPECT_EQ(gAiA.verticalCorrectionTime, 0);
  objectAddAIVerticalCorrection(wearer, 1.0f, 0.5f);
  EXPECT_EQ(gAiA.verticalCorrection, 1.0f);
  EXPECT_EQ(gAiA.verticalCorrectionTime, 0.5f);
  objectAddAIVerticalCorrection(wearer, 3.0f, 1.5f);
  // Amount and time are averaged separately: (1 + 3) / 2 = 2 and (0.5 + 1.5) / 2 = 1.
  EXPECT_EQ(gAiA.verticalCorrection, 2.0f);
  EXPECT_EQ(gAiA.verticalCorrectionTime, 1.0f);
}

TEST_F(GrabAiTest, MethodSixMovesTheGrabberInstead) {
  const xmathVector before{held->placement[gMatrixBuffer].m[12], 0, held->placement[gMatrixBuffer].m[14]};
  objectGrabObject(wearer, 1, 10, held, 1, 11, 6);
  // The grabbed object stays; the grabber now stands where its bone meets the object's.
  EXPECT_EQ(held->placement[gMatrixBuffer].m[12], before.x);
  EXPECT_EQ(held->placement[gMatrixBuffer].m[14], before.z);
  // The grabber's bone reaches 1 forward and the object's bone has no z offset, so the grabber
  // stands 1 short of z = 3.
  EXPECT_NEAR(wearer->placement[0].m[14], 3 - 1, 1e-4);
  EXPECT_NEAR(wearer->placement[1].m[12], 2, 1e-4);
  // The AI heading has to agree with the new placement.
  EXPECT_NEAR(gAiA.heading, xmathMatrixYaw(&wearer->placement[0]), 1e-5);
}

}  // namespace
