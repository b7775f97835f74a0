// Animation playback: starts and their checks, layers, play-once ends, loops, fades, lead-outs,
// events at key boundaries, mirrored events, custom instances and the pose pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/platform/vyx/plat.h"
#include "scene_fixture.h"
#include "support/fatal.h"

namespace {

using namespace scene_test;
using toollib::KeySpec;
using toollib::packRotation;

constexpr uint32_t kIdentity = packRotation(1024, 1024, 512);
constexpr uint32_t kQuarterX = packRotation(512, 1024, 512);  // a quarter turn about X

// Prepares one model with four animations: 1 turns the root a quarter about X over 30 frames, 2
// loops, 3 carries event keys and 4 carries a single event for mirroring. The tests start them by
// these numbers on the object o.
class AnimTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    hero = &model(chain("two", 2));
    toollib::AnimSpec spin = anim(1);
    spin.tracks.push_back(track(0, CHANNEL_ROTATION, {KeySpec{0, 0, 0, kIdentity}, KeySpec{30, 0, 0, kQuarterX}}));
    hero->add(spin);
    toollib::AnimSpec loop = anim(2, 1.0f, ANIM_FLAG_LOOPS);
    hero->add(loop);
    toollib::AnimSpec events = anim(3);
    // With frames of 1/16 s the keys at 2, 4 and 6 lie at exactly 0.125, 0.25 and 0.375 s, so
    // tests can land on a key without rounding.
    events.frameTime = 1.0f / 16;
    events.channels.push_back({{0, 2, 0x1}, {0, 4, 0x2}, {0, 6, 0x4}});
    hero->add(events);
    toollib::AnimSpec mirrored = anim(4);
    mirrored.channels.push_back({{0, 0, 1u << 16}});
    hero->add(mirrored);
    o = object(&hero->model);
  }
  // Returns the instance ids in list order, not their layer numbers.
  std::vector<uint32_t> layers() const {
    std::vector<uint32_t> v;
    for (ANIM_INSTANCE* i = o->animations; i; i = i->next) v.push_back(i->id);
    return v;
  }
  OwnedModel* hero = nullptr;
  SCENE_OBJECT* o = nullptr;
};

// The layers asked for are 5, 0 and 5. The list is sorted by layer, and an instance goes behind
// those already on its layer, which gives b, a, c.
TEST_F(AnimTest, StartsAreSortedByLayerInStartOrder) {
  const uint32_t a = objectStartAnimationOnLayer(o, 1, 0, 5);
  const uint32_t b = objectStartAnimationOnLayer(o, 1, 0, 0);
  const uint32_t c = objectStartAnimationOnLayer(o, 1, 0, 5);
  EXPECT_EQ(layers(), (std::vector<uint32_t>{b, a, c}));
  // The global is back at 0 after a start on a layer, so the layer doesn't leak into the next
  // start.
  EXPECT_EQ(gAnimNextLayer, 0);
  // Zero is what a failed start returns, so a real instance must never have it as its id.
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  // Custom instances take layer 100 unless told.
  const uint32_t d = objectStartCustomAnimation(o, nullptr, 0, 0);
  EXPECT_EQ(layers().back(), d);
  EXPECT_EQ(objectFindAnimationInstance(o, d)->layer, 100);
  EXPECT_TRUE(o->flags & OBJECT_ANIMATED);
}

TEST_F(AnimTest, StartChecksAndLoopModes) {
  EXPECT_FATAL(objectStartAnimation(o, 1, ANIM_ONCE | ANIM_LOOP), "Bad animation flags!");
  // An unknown animation is reported but not fatal, and the caller has to recognise the failed
  // start by the id 0.
  EXPECT_EQ(objectStartAnimation(o, 99, 0), 0u);
  EXPECT_STREQ(gDebugText, "NON-FATAL ERROR: Animation doesn't exist: 99\nOn character two\n");
  // The mask 3 keeps the two mode bits. Without a mode in the call the animation decides, so 1
  // plays once and 2 loops; a mode in the call wins, as the third line shows on animation 2.
  EXPECT_EQ(objectGetAnimationFlags(o, objectStartAnimation(o, 1, 0)) & 3, ANIM_ONCE);
  EXPECT_EQ(objectGetAnimationFlags(o, objectStartAnimation(o, 2, 0)) & 3, ANIM_LOOP);
  EXPECT_EQ(objectGetAnimationFlags(o, objectStartAnimation(o, 2, ANIM_ONCE)) & 3, ANIM_ONCE);
  SCENE_OBJECT* bare = object(nullptr);
  EXPECT_EQ(objectStartAnimation(bare, 1, 0), 0u);
  // The flag is set and cleared by hand, so the model itself stays in place and the later starts
  // work again.
  o->flags |= OBJECT_MODEL_UNLOADED;
  EXPECT_FATAL(objectStartAnimation(o, 1, 0), "Can't start animation on object - unloaded model");
  o->flags &= ~OBJECT_MODEL_UNLOADED;
  const uint32_t id = objectStartAnimation(o, 1, 0);
  EXPECT_FATAL(objectSetAnimationSpeed(o, id, -1), "Invalid (negative) animation speed!");
  EXPECT_FATAL(objectSetAnimationFadeInTime(o, id, -1), "Invalid (negative) animation fade in time!");
  EXPECT_FATAL(objectSetAnimationFadeOutTime(o, id, -1), "Invalid (negative) animation fade out time!");
  EXPECT_FATAL(objectSetAnimationLeadOutTime(o, id, -1), "Invalid (negative) animation lead out time!");
  // Unknown ids are ignored by setters and getters.
  objectSetAnimationSpeed(o, 12345, 2);
  // For an id that isn't in the list the getters answer 0, so a caller can't tell a missing
  // instance from one that is at weight or progress 0.
  EXPECT_EQ(objectGetAnimationWeight(o, 12345), 0.0f);
  EXPECT_EQ(objectGetAnimationProgress(o, 12345), 0.0f);
}

// From 0.95 s a step of 0.1 s would reach 1.05 s, past the end at 1 s. The time is held at the
// last frame, 1 - 1/30, and the instance is then either stopped or, with FREEZE_AT_END, marked as
// ended.
TEST_F(AnimTest, APlayOnceInstanceStopsOrFreezesAtItsLastFrame) {
  for (uint32_t freeze : {0u, FREEZE_AT_END}) {
    const uint32_t id = objectStartAnimation(o, 1, freeze);
    objectUpdateAnimations(o, 0);
    objectSetAnimationTime(o, id, 0.95f);
    objectUpdateAnimations(o, 0.1f);
    ANIM_INSTANCE* i = objectFindAnimationInstance(o, id);
    ASSERT_NE(i, nullptr);
    EXPECT_FLOAT_EQ(i->time, 1.0f - 1.0f / 30);
    EXPECT_EQ((i->flags & ANIM_STOPPED) != 0, freeze == 0);
    EXPECT_EQ((i->flags & ANIM_ENDED) != 0, freeze != 0);
    EXPECT_FALSE(objectIsAnimationPlaying(o, id));
    // The update after the end is the one that removes a stopped instance. This leaves its owner
    // one frame to see the final flags and time; a frozen one stays until it is removed
    // explicitly.
    objectUpdateAnimations(o, 0.1f);
    EXPECT_EQ(objectFindAnimationInstance(o, id) != nullptr, freeze != 0);
    // For the frozen instance this does the removal. In the first round the id is already gone,
    // and the call must cope with that.
    objectRemoveAnimInstance(o, id);
  }
  EXPECT_EQ(o->animations, nullptr);
}

TEST_F(AnimTest, ALoopWrapsAndMarksItsEventsForOneFrame) {
  const uint32_t id = objectStartAnimation(o, 2, 0);
  objectSetAnimationTime(o, id, 0.95f);
  // 0.95 + 0.1 = 1.05 s, which wraps to 0.05 s instead of being cut off or starting again from 0.
  objectUpdateAnimations(o, 0.1f);
  ANIM_INSTANCE* i = objectFindAnimationInstance(o, id);
  EXPECT_NEAR(i->time, 0.05f, 1e-5);
  EXPECT_TRUE(objectGetAnimationEvents(o, id) & ANIM_EVENT_LOOPED);
  EXPECT_TRUE(objectGetAnimationEventsSet(o, id) & ANIM_EVENT_LOOPED);
  // The object gathers the changes of its instances, so the loop event shows up on both. One
  // update later it has moved from the set word to the cleared word on both.
  EXPECT_TRUE(o->eventsSet & ANIM_EVENT_LOOPED);
  objectUpdateAnimations(o, 0.1f);
  EXPECT_FALSE(objectGetAnimationEvents(o, id) & ANIM_EVENT_LOOPED);
  EXPECT_TRUE(i->eventsCleared & ANIM_EVENT_LOOPED);
  EXPECT_TRUE(o->eventsCleared & ANIM_EVENT_LOOPED);
  // Progress and remaining time; the progress setter stops one frame short of the end.
  objectSetAnimationProgress(o, id, 1.0f);
  EXPECT_FLOAT_EQ(i->time, 1.0f - 1.0f / 30);
  objectSetAnimationSpeed(o, id, 2);
  // The remaining time is real time: one frame of 1/30 s at double speed takes 1/60 s. Progress is
  // a share of the duration and isn't changed by the speed.
  EXPECT_NEAR(objectGetAnimationTimeRemaining(o, id), (1.0f / 30) / 2, 1e-6);
  EXPECT_NEAR(objectGetAnimationProgress(o, id), 1.0f - 1.0f / 30, 1e-6);
}

TEST_F(AnimTest, FadeInWeightsFollowTheCurve) {
  const uint32_t id = objectStartAnimation(o, 2, FADE_IN);
  EXPECT_EQ(objectGetAnimationWeight(o, id), 0.0f);
  objectSetAnimationFadeInTime(o, id, 0.25f);
  // The weight is (1 - cos(pi * t / T)) / 2. With t = 1/16 and T = 1/4 the angle is 45 degrees,
  // giving (1 - 0.7071) / 2 = 0.1464. The fifth entry checks that the weight stays at 1 after the
  // fade.
  const float want[] = {0.146447f, 0.5f, 0.853553f, 1.0f, 1.0f};
  for (float w : want) {
    objectUpdateAnimations(o, 1.0f / 16);
    EXPECT_NEAR(objectGetAnimationWeight(o, id), w, 2e-3);
  }
  EXPECT_FALSE(objectGetAnimationFlags(o, id) & FADING_IN);
}

TEST_F(AnimTest, ALeadOutPlaysOnThenFadesOutThenGoes) {
  const uint32_t id = objectStartAnimation(o, 2, 0);
  objectSetAnimationFadeOutTime(o, id, 0.25f);
  // The stop returns the id because the instance lives on for its lead-out; a stop that takes
  // effect at once returns 0, as the custom instances below show.
  EXPECT_EQ(objectStopAnimation(o, id, LEAD_OUT), id);
  // Four updates of 1/16 s pass at full weight before the fade begins. The next three follow the
  // fade-in curve backwards, so 0.8536 comes first.
  const float want[] = {1, 1, 1, 1, 0.853553f, 0.5f, 0.146447f};
  for (float w : want) {
    objectUpdateAnimations(o, 1.0f / 16);
    EXPECT_NEAR(objectGetAnimationWeight(o, id), w, 2e-3);
  }
  // The eighth update completes the fade and stops the instance, but it stays readable. The ninth
  // takes it out of the list.
  objectUpdateAnimations(o, 1.0f / 16);
  EXPECT_TRUE(objectGetAnimationFlags(o, id) & ANIM_STOPPED);
  objectUpdateAnimations(o, 1.0f / 16);
  EXPECT_EQ(objectFindAnimationInstance(o, id), nullptr);
}

TEST_F(AnimTest, EventKeysSetAtThePreviousTimeOrBetweenAndWaitAtTheNewTime) {
  const uint32_t id = objectStartAnimation(o, 3, 0);
  objectSetAnimationTime(o, id, 0.125f);
  // A leftover bit is planted to show that the bone's word is set anew: 0x100 must not survive the
  // update.
  o->boneWords[0] = 0x100;
  objectUpdateAnimations(o, 0.25f);  // to 0.375: keys at 0.125, 0.25 and 0.375
  // The key at 0.125 lies at the previous time and sets the word to 0x1, and the key at 0.25 lies
  // between and adds 0x2. The key at 0.375 is exactly at the new time and waits, or it would be
  // counted in two frames.
  EXPECT_EQ(o->boneWords[0], 0x3u);
  EXPECT_EQ(objectGetAnimationEvents(o, id), 0x3u);
  EXPECT_EQ(o->eventWord, 0x3u);
  // Next frame every key up to the previous time sets the word in turn: the last one stays.
  objectUpdateAnimations(o, 0.0625f);
  EXPECT_EQ(objectGetAnimationEvents(o, id) & 0x7, 0x4u);
  // Just 0x4 is new against the frame before. ANIM_EVENT_LAST joins it because no key is left
  // after 0.375 s, which is also why the line above masks the word.
  EXPECT_EQ(objectGetAnimationEventsSet(o, id), 0x4u | ANIM_EVENT_LAST);
}

// Events 16 and 17 form a pair. The key sets bit 16, and mirroring must move it to bit 17 rather
// than set both.
TEST_F(AnimTest, AMirroredInstanceSwapsThePairedEventBits) {
  const uint32_t id = objectStartAnimation(o, 4, ANIM_MIRRORED);
  objectUpdateAnimations(o, 0.1f);
  const uint32_t e = objectGetAnimationEvents(o, id);
  EXPECT_TRUE(e & (1u << 17));
  EXPECT_FALSE(e & (1u << 16));
}

// The fixture doesn't empty this list, so a test that uses the callback clears it first.
std::vector<uint32_t> gCustomEvents;
// Records each event and, on the update event 1, writes a position for bone 1 together with its
// 0x4 flag. The events are 0 at the start, 1 on an update and 2 at a stop.
void customCallback(SCENE_OBJECT*, ANIM_INSTANCE* inst, uint32_t event, float) {
  gCustomEvents.push_back(event);
  if (event == 1) {
    inst->custom->bones[1].position = {0, 3, 0};
    inst->custom->bones[1].flags |= 0x4;
  }
}

TEST_F(AnimTest, CustomInstancesGetTheirEventsAndAreStoppedEachTime) {
  gCustomEvents.clear();
  const uint32_t id = objectStartCustomAnimation(o, customCallback, 7, 0);
  ANIM_INSTANCE* i = objectFindAnimationInstance(o, id);
  EXPECT_EQ(i->custom->userData, 7u);
  // The parents are filled in from the model at the start, so a callback can follow the skeleton
  // without setting it up.
  EXPECT_EQ(i->custom->bones[1].parent, 0);
  objectUpdateAnimations(o, 0.1f);
  // The first stop doesn't make the second one silent: the callback gets event 2 for both calls
  // and must put up with that. The instance stays in the list until the next update.
  EXPECT_EQ(objectStopAnimation(o, id, 0), 0u);
  EXPECT_EQ(objectStopAnimation(o, id, 0), 0u);
  EXPECT_EQ(gCustomEvents, (std::vector<uint32_t>{0, 1, 2, 2}));
  objectUpdateAnimations(o, 0.1f);
  EXPECT_EQ(objectFindAnimationInstance(o, id), nullptr);
}

TEST_F(AnimTest, AKeyframedStartWaitsForTheNextUpdateWhileACustomOneCountsAtOnce) {
  // This names the copy that the pose pass writes. The pass marks that copy clean and leaves the
  // other one dirty.
  const uint32_t b = gPrevMatrixBuffer;
  objectStartAnimation(o, 1, 0);
  objectSetAnimationTime(o, o->animations->id, 0.9f);
  objectCalculateBoneMatrices(o);
  // The rest pose: bone 1 one unit up.
  EXPECT_NEAR(o->boneMatrices[b][1].m[13], 1.0f, 1e-5);
  EXPECT_EQ(o->poseDirty[b], 0);
  EXPECT_EQ(o->poseDirty[b ^ 1], 1);
  // The step brings the time to 0.95 s, marks the pose dirty again and makes the new instance
  // count. The turn is then about 85 degrees, which leaves bone 1 about 0.08 up, while its
  // distance from the root stays 1.
  objectUpdateAnimations(o, 0.05f);
  objectCalculateBoneMatrices(o);
  // Nearly a quarter turn about X at the root: bone 1 leaves the Y axis.
  const xmathMatrix& m = o->boneMatrices[b][1];
  EXPECT_LT(std::fabs(m.m[13]), 0.1f);
  EXPECT_NEAR(std::hypot(m.m[13], m.m[14]), 1.0f, 1e-3);
  // A custom instance counts in the same frame.
  gCustomEvents.clear();
  objectStartCustomAnimation(o, customCallback, 0, 0);
  // The custom instance is on layer 100 and so comes behind the keyframed one.
  ANIM_INSTANCE* c = o->animations->next;
  // No update runs here, so the callback never gets event 1 and the test writes the position
  // itself. The root still turns the bone, hence the check on its distance and not on its height.
  c->custom->bones[1].position = {0, 3, 0};
  c->custom->bones[1].flags = 0x4;
  objectCalculateBoneMatrices(o);
  EXPECT_NEAR(std::hypot(o->boneMatrices[b][1].m[13], o->boneMatrices[b][1].m[14]), 3.0f, 1e-3);
}

TEST_F(AnimTest, ThePosePassNeedsADirtyCopyAndAViewer) {
  const uint32_t b = gPrevMatrixBuffer;
  objectCalculateBoneMatrices(o);
  // A false value is planted in the finished matrix. As long as it is still there, the pass has
  // not written this copy.
  o->boneMatrices[b][1].m[13] = 42;
  objectCalculateBoneMatrices(o);  // clean: nothing recomputed
  EXPECT_EQ(o->boneMatrices[b][1].m[13], 42);
  o->poseDirty[b] = 1;
  o->seenByCameras = 0;
  // New and moved objects are ruled out too, so that the missing viewer alone decides whether this
  // dirty copy is posed.
  o->flags &= ~(OBJECT_NEW | OBJECT_MOVED | OBJECT_MOVED_LAST);
  objectCalculateBoneMatrices(o);  // unseen
  EXPECT_EQ(o->boneMatrices[b][1].m[13], 42);
  // The copy is still dirty, because a skipped pass doesn't mark it clean. The pose is therefore
  // caught up as soon as the object counts as visible.
  o->flags |= OBJECT_FORCED_VISIBLE;
  objectCalculateBoneMatrices(o);
  EXPECT_NEAR(o->boneMatrices[b][1].m[13], 1, 1e-6);
  gAnimOptimisation = 1;
  o->poseDirty[b] = 1;
  EXPECT_FATAL(objectCalculateBoneMatrices(o), "XBOX optimization not implemented yet!");
  gAnimOptimisation = 0;
}

TEST_F(AnimTest, BoundsCoverTheBonesWithTheirMargin) {
  OwnedModel& m = model(chain("bounded", 3, 1.0f, MODEL_FLAG_BOUNDS));
  m.model.boundingRadius = 0.3f;
  SCENE_OBJECT* b = object(&m.model);
  const xmathVector at{10, 0, 0};
  objectSetPosition(b, &at);
  objectCalculateBoneMatrices(b);
  ASSERT_TRUE(b->flags & OBJECT_BOUNDS_VALID);
  // The three bones stand at heights 0, 1 and 2 at x = 10, so the box runs from 9.5 to 10.5 in x
  // and from -0.5 to 2.5 in y. The low corner starts at element 0 and the high corner at element
  // 4.
  const float r = 0.5f;
  EXPECT_NEAR(b->bounds[0], 10 - r, 1e-5);
  EXPECT_NEAR(b->bounds[1], 0 - r, 1e-5);  // not a character: the floor side too
  EXPECT_NEAR(b->bounds[4], 10 + r, 1e-5);
  EXPECT_NEAR(b->bounds[5], 2 + r, 1e-5);
}

TEST_F(AnimTest, HoldPoseKeepsTheLastPoseAsTheBase) {
  const uint32_t id = objectStartAnimation(o, 1, HOLD_POSE);
  // A keyframed start doesn't count until an update has run, so a step of zero length makes it
  // count without moving its time.
  objectUpdateAnimations(o, 0);
  objectSetAnimationTime(o, id, 1.0f);
  objectStopAnimation(o, id, 0);
  objectUpdateAnimations(o, 0);  // removed
  EXPECT_EQ(o->animations, nullptr);
  // No pose was calculated while the instance was alive. The quarter turn can therefore only come
  // from what was kept when it was stopped and removed.
  objectCalculateBoneMatrices(o);
  const xmathMatrix& m = o->boneMatrices[gPrevMatrixBuffer][1];
  EXPECT_LT(std::fabs(m.m[13]), 0.1f);
}

TEST_F(AnimTest, OnceSyncAndPauses) {
  const uint32_t a = objectStartAnimation(o, 2, FADE_OUT);
  const uint32_t b = objectStartAnimation(o, 2, 0);
  objectSetAnimationTime(o, a, 0.9f);
  // The instance has a fade-out, and 0.1 s is left of its second. Its fade is fitted to that rest,
  // so it ends together with the animation.
  objectSetAnimationOnce(o, a);
  EXPECT_EQ(objectGetAnimationFlags(o, a) & 3, ANIM_ONCE);
  EXPECT_NEAR(objectFindAnimationInstance(o, a)->fadeOutTime, 0.1f, 1e-6);
  // The second instance takes over the time of the first, and its id comes back as the sign of
  // success. The reverse fails because a now plays once.
  EXPECT_EQ(objectSyncAnimation(o, a, b), b);
  EXPECT_NEAR(objectFindAnimationInstance(o, b)->time, 0.9f, 1e-6);
  EXPECT_EQ(objectSyncAnimation(o, b, a), 0u);  // the target must loop
  const uint32_t c = objectStartAnimation(o, 2, 0);
  EXPECT_EQ(objectSyncAnimation(o, a, c), c);
  EXPECT_NEAR(objectFindAnimationInstance(o, c)->time, 0.9f, 1e-6);
  objectPauseAllAnimations(o);
  objectUpdateAnimations(o, 0.05f);
  EXPECT_NEAR(objectFindAnimationInstance(o, c)->time, 0.9f, 1e-6);
  objectResumeAnimation(o, c);
  objectUpdateAnimations(o, 0.05f);
  EXPECT_NEAR(objectFindAnimationInstance(o, c)->time, 0.95f, 1e-6);
  // Instance a is still paused but counts as playing, and it is found before c because it was
  // started first on the same layer.
  EXPECT_EQ(objectFindPlayingAnimationById(o, 2)->id, a);
}

TEST_F(AnimTest, AStartWithCameraTracksHandsOneToTheCurrentCamera) {
  CAMERA* cam = cameraCreate(o);
  gCurrentCamera = cam;
  ANIMATION* a = objectFindAnimation(o, 2);
  CAMERA_TRACK t;
  // The track is a local variable, so the animation has to let go of it before the test ends.
  a->cameraTracks = &t;
  const uint32_t id = objectStartAnimation(o, 2, 0);
  EXPECT_TRUE(cam->anim[1].flags & CAMERA_TRACK_ACTIVE);
  EXPECT_EQ(cam->anim[1].track, &t);
  EXPECT_EQ(cam->anim[1].instance, int32_t(id));
  EXPECT_EQ(cam->anim[1].object, o);
  // Not asked for one; and none to be had stops the camera's animations.
  cameraStopAnimations(cam);
  objectStartAnimation(o, 2, ANIM_NO_CAMERA);
  EXPECT_FALSE(cam->anim[1].flags & CAMERA_TRACK_ACTIVE);
  // A track is started by hand so that there is something to stop. The next start asks for a
  // camera animation that can't be had, and that must end the running one.
  cameraStartAnimation(cam, 1, &t, 1, 0, o);
  gCameraAnimNumber = -2;
  objectStartAnimation(o, 2, 0);
  EXPECT_FALSE(cam->anim[1].flags & CAMERA_TRACK_ACTIVE);
  gCameraAnimNumber = -1;
  a->cameraTracks = nullptr;
  // Destroying the object releases it from the camera's tracks.
  cameraStartAnimation(cam, 1, &t, 1, 0, o);
  objectDestroy(o);
  EXPECT_FALSE(cam->anim[1].flags & CAMERA_TRACK_ACTIVE);
  cameraFree(cam);
  // The camera has just been freed, so the global must not go on pointing at it.
  gCurrentCamera = nullptr;
}

TEST_F(AnimTest, ThePlayersRootPathAnimationIsRecorded) {
  toollib::AnimSpec path = anim(5, 1.0f, ANIM_FLAG_ROOT_PATH);
  ANIMATION* a = hero->add(path);
  const xmathVector at{3, 0, 0};
  objectSetPosition(o, &at);
  // The global may hold a value from earlier, so it is cleared to make the check for the other
  // object mean something.
  gAnimPathAnimation = nullptr;
  objectStartAnimation(o, 5, 0);
  EXPECT_EQ(gAnimPathAnimation, nullptr);  // not the player's object
  gPlayerSceneObject = o;
  objectStartAnimation(o, 5, 0);
  EXPECT_EQ(gAnimPathAnimation, a);
  // The origin is taken from the object's placement at the start, here x = 3, so the path can be
  // followed from where the player stood.
  EXPECT_EQ(gAnimPathOrigin.m[12], 3);
}

}  // namespace
