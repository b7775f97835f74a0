// The world: scenes and their two-stage deletion, the camera pass, the object passes, the
// scheduled calls, the clip-matrix stack and the sphere test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bundle_fixture.h"
#include "scene_fixture.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "pc/pcrend.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/shadow.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "render/xbworld.h"
#include "render/xbrendlist.h"
#include "pc/pcrendstate.h"
#include "support/calls.h"
#include "support/fatal.h"

namespace {

// The handlers below log here in the order they are called, so a test can check the order of
// events as well as their number.
std::vector<std::string> gEvents;

// Accepts each event and logs its number and argument. In the logs 0 is the creation, 1 the frame
// and 2 the destruction, so "scene 2 0" is a destroy event with argument 0.
int32_t keepScene(SCENE*, uint32_t event, uint32_t argument) {
  gEvents.push_back("scene " + std::to_string(event) + " " + std::to_string(argument));
  return 1;
}
// Answers 0 to the creation alone. Later events are accepted, so the destroy event that follows
// the refusal can be seen in the log.
int32_t refuseCreate(SCENE*, uint32_t event, uint32_t) {
  gEvents.push_back("refuse " + std::to_string(event));
  return event == SCENE_EVENT_CREATE ? 0 : 1;
}
// Lets the scene be created and refuses its first frame, which makes the object update destroy it.
int32_t refuseFrame(SCENE*, uint32_t event, uint32_t) {
  gEvents.push_back("frame-refuser " + std::to_string(event));
  return event == SCENE_EVENT_FRAME ? 0 : 1;
}
int32_t refuseObjectFrame(SCENE_OBJECT*, uint32_t event, uintptr_t) { return event == OBJECT_EVENT_FRAME ? 0 : 1; }

class WorldTest : public testing::Test {
 protected:
  void SetUp() override {
    // The hooks are saved before anything else, so that TearDown can put back what was there
    // before the test.
    savedHooks = worldGameHooks();
    clearWorld();
    worldInit();
    pending::clear();
    // Cleared after clearWorld, because destroying a leftover scene calls its handler and would
    // add to the log.
    gEvents.clear();
    // Matrices are kept in two copies; index 0 is the one being built here and index 1 the
    // previous one.
    gMatrixBuffer = 0;
    gPrevMatrixBuffer = 1;
    gFrameCount = 10;
    gCurrentCamera = nullptr;
    gPlayerSceneObject = nullptr;
  }
  void TearDown() override {
    // The scenes go while the test's own hooks are still in place; the saved ones return
    // afterwards.
    clearWorld();
    worldSetGameHooks(savedHooks);
  }
  WORLD_GAME_HOOKS savedHooks{};
  // Destroys every scene and reaps until the list is empty, as the level shutdown does.
  static void clearWorld() {
    // worldDestroyScene returns the following scene, which drives the loop. The scenes are just
    // marked here and stay in the list until the reaps.
    for (SCENE* s = gSceneList; s;) s = worldDestroyScene(s);
    // Two reaps free a destroyed scene. The bound of three keeps a scene that never goes from
    // hanging the loop; the check below then reports it.
    for (int i = 0; i < 3 && gSceneList; ++i) worldReapDestroyed();
    ASSERT_EQ(gSceneList, nullptr);
    while (gFrustrumClipDepth > 0) worldPopFrustrumClipMatrices();
  }
  static SCENE_OBJECT* object(SCENE* s, SCENE_OBJECT_HANDLER h = nullptr) {
    SCENE_OBJECT* o = objectCreate(s, nullptr, h);
    // The object update calls the handlers of live objects alone, so the flag is set by hand to
    // let these take part.
    o->flags |= OBJECT_LIVE;
    return o;
  }
  // A camera hangs on an object, so each one gets a carrier of its own.
  static CAMERA* camera(SCENE* s) { return cameraCreate(object(s)); }
  // Compares addresses and never reads through s, so it can be asked about a scene that has
  // already been freed.
  static bool inList(const SCENE* s) {
    for (SCENE* t = gSceneList; t; t = t->next)
      if (t == s) return true;
    return false;
  }
  static std::vector<SCENE*> order() {
    std::vector<SCENE*> v;
    for (SCENE* s = gSceneList; s; s = s->next) v.push_back(s);
    return v;
  }
};

TEST_F(WorldTest, ScenesAreCreatedAtTheHeadAndRelinkedToEitherEnd) {
  SCENE* a = worldCreateScene(keepScene);
  SCENE* b = worldCreateScene(nullptr);
  SCENE* c = worldCreateScene(nullptr);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(order(), (std::vector<SCENE*>{c, b, a}));
  // One event for three scenes, since a alone was given a handler.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"scene 0 0"}));
  EXPECT_EQ(a->flags, 1u);
  EXPECT_EQ(a->worldAmbient[0], 1.0f);
  EXPECT_EQ(a->lightAmbient[2], 0.0f);
  EXPECT_EQ(a->flashRemaining, 0.0f);
  worldMoveSceneToBack(c);
  EXPECT_EQ(order(), (std::vector<SCENE*>{b, a, c}));
  // Moving a scene to the end where it already is must leave the list as it was; the same is tried
  // at the front.
  worldMoveSceneToBack(c);
  EXPECT_EQ(order(), (std::vector<SCENE*>{b, a, c}));
  worldMoveSceneToFront(a);
  EXPECT_EQ(order(), (std::vector<SCENE*>{a, b, c}));
  worldMoveSceneToFront(a);
  EXPECT_EQ(order(), (std::vector<SCENE*>{a, b, c}));
  // order() follows the next pointers alone, so the back links and both ends are checked
  // separately.
  EXPECT_EQ(a->prev, nullptr);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(c->prev, b);
}

int gCleared = 0;
void countClear(SCENE*) { ++gCleared; }

TEST_F(WorldTest, ADestroyedSceneLivesThroughTheNextFrameAndGoesAtTheSecondReap) {
  worldSetGameHooks(WORLD_GAME_HOOKS{nullptr, countClear, nullptr, nullptr, nullptr});
  gCleared = 0;
  SCENE* s = worldCreateScene(keepScene);
  SCENE_OBJECT* o = object(s);
  CAMERA* c = cameraCreate(o);
  worldReapDestroyed();  // the objects' creation is aged away
  gEvents.clear();
  pending::clear();

  // Null here means that no scene follows, not that the call failed.
  EXPECT_EQ(worldDestroyScene(s), nullptr);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"scene 2 0"}));
  EXPECT_TRUE(s->flags & SCENE_DYING);
  EXPECT_TRUE(o->flags & OBJECT_DYING);
  // Bit 11 marks a dying camera and bit 12 a dead one, in step with the dying and dead flags of
  // the scene and the object.
  EXPECT_TRUE(c->flags & (1u << 11));
  worldUpdateObjects(0.1f);  // a dying scene has no frame event
  EXPECT_EQ(gEvents.size(), 1u);

  worldReapDestroyed();  // end of frame N: everything dead, nothing freed
  ASSERT_TRUE(inList(s));
  EXPECT_TRUE(s->flags & SCENE_DEAD);
  EXPECT_TRUE(o->flags & OBJECT_DEAD);
  EXPECT_TRUE(c->flags & (1u << 12));
  // Dead things stay linked for another frame; both lists must still be whole after the first
  // reap.
  EXPECT_EQ(s->objects, o);
  EXPECT_EQ(s->cameras, c);

  worldReapDestroyed();  // end of frame N + 1: freed
  EXPECT_FALSE(inList(s));
  EXPECT_EQ(gEvents.size(), 1u);  // the destroy event came once
  EXPECT_EQ(gCleared, 2);  // the scene's effects went at its destroy and at its free
}

TEST_F(WorldTest, ASceneWhoseCreationIsRefusedIsNeverReturnedAndIsReaped) {
  // The caller gets null, but the scene is already in the list. It receives its destroy event at
  // once and then needs the same two reaps as any destroyed scene.
  EXPECT_EQ(worldCreateScene(refuseCreate), nullptr);
  ASSERT_NE(gSceneList, nullptr);
  EXPECT_TRUE(gSceneList->flags & SCENE_DYING);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"refuse 0", "refuse 2"}));
  worldReapDestroyed();
  EXPECT_NE(gSceneList, nullptr);
  worldReapDestroyed();
  EXPECT_EQ(gSceneList, nullptr);
}

TEST_F(WorldTest, ObjectsCreatedInAFrameAreDrawableAfterItsReap) {
  SCENE* s = worldCreateScene(nullptr);
  scene_test::OwnedModel m(scene_test::chain("box", 2));
  SCENE_OBJECT* o = objectCreate(s, &m.model, nullptr);
  EXPECT_TRUE(o->flags & OBJECT_NEW);
  EXPECT_TRUE(s->flags & SCENE_GROUP_OBJECTS);
  worldReapDestroyed();  // end of frame N
  EXPECT_FALSE(o->flags & OBJECT_NEW);
  // The scene's group flag ages in steps: the first reap turns OBJECTS into OBJECTS_LAST and the
  // second clears that.
  EXPECT_EQ(s->flags & (SCENE_GROUP_OBJECTS | SCENE_GROUP_OBJECTS_LAST), SCENE_GROUP_OBJECTS_LAST);
  worldReapDestroyed();
  EXPECT_EQ(s->flags & (SCENE_GROUP_OBJECTS | SCENE_GROUP_OBJECTS_LAST), 0u);
  objectDestroy(o);
  worldReapDestroyed();
  worldReapDestroyed();
  EXPECT_EQ(s->objects, nullptr);
}

TEST_F(WorldTest, MovedFlagsAgeOverTwoReaps) {
  SCENE* s = worldCreateScene(nullptr);
  SCENE_OBJECT* o = object(s);
  // Two reaps clear the moved flags that creation may have left, so that what follows comes from
  // objectSetPosition alone.
  worldReapDestroyed();
  worldReapDestroyed();
  const xmathVector p{1, 2, 3};
  objectSetPosition(o, &p);
  EXPECT_EQ(o->flags & (OBJECT_MOVED | OBJECT_MOVED_LAST), OBJECT_MOVED);
  worldReapDestroyed();
  // The first reap adds the LAST flag beside MOVED and the second takes both away, so a move can
  // still be seen in the frame after it.
  EXPECT_EQ(o->flags & (OBJECT_MOVED | OBJECT_MOVED_LAST), OBJECT_MOVED | OBJECT_MOVED_LAST);
  worldReapDestroyed();
  EXPECT_EQ(o->flags & (OBJECT_MOVED | OBJECT_MOVED_LAST), 0u);
}

TEST_F(WorldTest, DyingObjectsCamerasAndLightsAreFreedAtTheSecondReapOnly) {
  SCENE* s = worldCreateScene(nullptr);
  SCENE_OBJECT* keep = object(s);
  SCENE_OBJECT* gone = object(s);
  CAMERA* cam = cameraCreate(keep);
  LIGHT* lightB = lightCreate(s, LIGHT_POINT, nullptr);
  // New lights go to the head of the list, so destroying A takes out the first entry and B must
  // become the head.
  LIGHT* lightA = lightCreate(s, LIGHT_POINT, nullptr);  // the head of the list, before B
  ASSERT_EQ(s->lights, lightA);
  worldReapDestroyed();
  worldReapDestroyed();
  ASSERT_EQ(s->objectCount, 2);
  pending::clear();

  objectDestroy(gone);
  cameraDestroy(cam);
  lightDestroy(lightA);  // marks the scene's light group
  EXPECT_TRUE(s->flags & SCENE_GROUP_LIGHTS);
  worldReapDestroyed();
  // The count still includes the dying object: it falls when the object is freed, not when it is
  // destroyed.
  EXPECT_EQ(s->objectCount, 2);
  EXPECT_TRUE(gone->flags & OBJECT_DEAD);
  EXPECT_EQ(s->cameras, cam);
  EXPECT_TRUE(cam->flags & (1u << 12));
  EXPECT_TRUE(lightA->flags & LIGHT_DEAD);
  EXPECT_FALSE(lightB->flags & LIGHT_DEAD);
  EXPECT_EQ(s->lights, lightA);  // still listed

  worldReapDestroyed();
  EXPECT_EQ(s->objectCount, 1);
  EXPECT_EQ(s->objects, keep);
  EXPECT_EQ(s->cameras, nullptr);
  EXPECT_EQ(s->lights, lightB);  // freed

  // Nothing is marked any more: the lists are not walked again.
  lightB->flags |= LIGHT_DEAD;
  // The flag was set on the light by hand, without the scene's light group being marked. The reap
  // goes by the group flag, so it passes over a light that reads as dead.
  worldReapDestroyed();
  worldReapDestroyed();
  EXPECT_EQ(s->lights, lightB);
  // Since the reaps left it alone, the light is freed by hand.
  lightFree(lightB);
  EXPECT_EQ(s->lights, nullptr);
}

TEST_F(WorldTest, ANewCameraIsLeftOutOfItsFirstPassAndEightGetTheBits) {
  SCENE* s = worldCreateScene(nullptr);
  CAMERA* cams[9];
  for (CAMERA*& c : cams) c = camera(s);
  // The first pass takes CAMERA_NEW away and gives no view bit. That is why nine cameras pass here
  // without reaching the limit of eight.
  worldUpdateCameras(0.0f);
  EXPECT_EQ(gVisibleCameraCount, 0);  // all new
  for (CAMERA* c : cams) {
    EXPECT_EQ(c->viewBit, 0);
    EXPECT_FALSE(c->flags & CAMERA_NEW);
  }
  // With the ninth switched off, eight are left, exactly the limit.
  cams[8]->flags &= ~CAMERA_ACTIVE;
  gFrameCount = 42;
  worldUpdateCameras(0.0f);
  ASSERT_EQ(gVisibleCameraCount, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(gVisibleCameras[i], cams[i]);
    // The view bit follows the place in the visible list: the camera at index 3 gets 8, the one at
    // index 7 gets 128.
    EXPECT_EQ(cams[i]->viewBit, 1u << i);
    EXPECT_EQ(cams[i]->visibleIndex, i);
    EXPECT_EQ(cams[i]->lastUpdateFrame, 42u);
  }
  EXPECT_EQ(cams[8]->viewBit, 0);

  // A camera created now stays out without counting, so eight remain legal.
  CAMERA* late = camera(s);
  // The late camera is still new in this pass and stays out. The pass clears that flag, so the
  // next one counts nine cameras and stops.
  worldUpdateCameras(0.0f);
  EXPECT_EQ(gVisibleCameraCount, 8);
  EXPECT_EQ(late->viewBit, 0);
  // From the pass after it counts: the ninth visible camera fails the check.
  EXPECT_FATAL(worldUpdateCameras(0.0f), "Too many cameras visible");
}

TEST_F(WorldTest, DyingCamerasAreNotVisible) {
  SCENE* s = worldCreateScene(nullptr);
  CAMERA* a = camera(s);
  CAMERA* b = camera(s);
  // Uses up the pass in which both cameras are new; without it the later count would be 0.
  worldUpdateCameras(0.0f);
  cameraDestroy(a);
  worldUpdateCameras(0.0f);
  ASSERT_EQ(gVisibleCameraCount, 1);
  EXPECT_EQ(gVisibleCameras[0], b);
  // b moves up to the first place once a is dying, so it gets bit 1 and not 2.
  EXPECT_EQ(b->viewBit, 1);
  worldReapDestroyed();
  worldReapDestroyed();  // the freed camera leaves the visible list too
  ASSERT_EQ(gVisibleCameraCount, 1);
  EXPECT_EQ(gVisibleCameras[0], b);
}

TEST_F(WorldTest, TheObjectUpdateRunsCallbacksAndHandlersAndDestroysOnRefusal) {
  SCENE* keep = worldCreateScene(keepScene);
  SCENE* refuse = worldCreateScene(refuseFrame);
  SCENE_OBJECT* stays = object(keep);
  SCENE_OBJECT* leaves = object(keep, refuseObjectFrame);
  SCENE_OBJECT* notLive = objectCreate(keep, nullptr, refuseObjectFrame);
  notLive->flags &= ~OBJECT_LIVE;
  // The update sets these four values to zero. Their sum is checked at the end, and it holds for
  // an object that isn't live too.
  float ground[4] = {1, 2, 3, 4};
  notLive->ground = ground;
  // Cleared first so that a mark seen after the update was made by it and not by the creation.
  stays->poseDirty[0] = stays->poseDirty[1] = 0;
  leaves->poseDirty[0] = leaves->poseDirty[1] = 0;
  gEvents.clear();
  gWorldTime = 5.0f;
  worldUpdateObjects(0.25f);
  EXPECT_FLOAT_EQ(gWorldTime, 5.25f);
  // The refusing scene was created last and stands at the head, so it is asked first. Its destroy
  // event follows at once, before the other scene gets its frame event.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"frame-refuser 1", "frame-refuser 2", "scene 1 0"}));
  EXPECT_TRUE(refuse->flags & SCENE_DYING);
  EXPECT_FALSE(keep->flags & SCENE_DYING);
  EXPECT_TRUE(leaves->flags & OBJECT_DYING);
  // Both copies of the pose are marked for an object with a handler, even one whose handler has
  // just refused.
  EXPECT_EQ(leaves->poseDirty[0] + leaves->poseDirty[1], 2);
  EXPECT_EQ(stays->poseDirty[0] + stays->poseDirty[1], 0);  // no handler
  EXPECT_FALSE(notLive->flags & OBJECT_DYING);               // its handler is not asked
  EXPECT_EQ(ground[0] + ground[1] + ground[2] + ground[3], 0.0f);
  // The array is local to the test, so the object must let go of it before the array goes out of
  // scope.
  notLive->ground = nullptr;
}

// Fourth flag words of two stand-in level objects.
uint32_t gFlags4[2];
// The level object pointers are just the numbers 1 and 2 and are never read through. Subtracting
// one gives the index, which leaves null free to mean "no level object".
uint32_t flags4(LEVEL_OBJECT* l) { return gFlags4[reinterpret_cast<uintptr_t>(l) - 1]; }
void setFlags4(LEVEL_OBJECT* l, uint32_t f) { gFlags4[reinterpret_cast<uintptr_t>(l) - 1] = f; }

TEST_F(WorldTest, TheWornPassAgesTheWornObjectsLevelFlagsAndLimitsTheScratchList) {
  worldSetGameHooks(WORLD_GAME_HOOKS{nullptr, nullptr, nullptr, flags4, setFlags4});
  SCENE* s = worldCreateScene(nullptr);
  static MODEL m;
  SCENE_OBJECT* wearer = object(s);
  wearer->model = &m;
  SCENE_OBJECT* worn[2] = {object(s), object(s)};
  for (int i = 0; i < 2; ++i) {
    worn[i]->model = &m;
    worn[i]->wearer = wearer;
    worn[i]->levelObject = reinterpret_cast<LEVEL_OBJECT*>(uintptr_t(i + 1));
  }
  // 0x1000 becomes 0x2000 at the first pass, and 0x2000 is cleared. The low bits 0x1 and 0x4
  // belong to others and must come through unchanged.
  gFlags4[0] = 0x1000 | 0x1;
  gFlags4[1] = 0x2000 | 0x4;
  worldUpdateWornObjects();
  EXPECT_EQ(gFlags4[0], 0x2000u | 0x1);
  EXPECT_EQ(gFlags4[1], 0x4u);
  worldUpdateWornObjects();
  EXPECT_EQ(gFlags4[0], 0x1u);
  for (SCENE_OBJECT* o : worn) o->levelObject = nullptr;

  // 198 more and the two above make 200 worn objects, the most the scratch list takes; one further
  // object is the hard stop.
  for (int i = 0; i < 198; ++i) {
    SCENE_OBJECT* o = object(s);
    o->model = &m;
    o->wearer = wearer;
  }
  worldUpdateWornObjects();  // 200 worn objects beside their wearer
  SCENE_OBJECT* extra = object(s);
  extra->model = &m;
  extra->wearer = wearer;
  EXPECT_FATAL(worldUpdateWornObjects(), "Too many worn objects in scene!");
  for (SCENE_OBJECT* o = s->objects; o; o = o->next) o->model = nullptr;
}

int gRuns = 0;
std::vector<uint32_t> gRan;
// Packs both arguments into one number, so a single list shows which call ran and in what order:
// arguments 1 and 7 give 107.
void note(uint32_t a, uint32_t b) {
  ++gRuns;
  gRan.push_back(a * 100 + b);
}

TEST_F(WorldTest, ScheduledCallsRunAfterTheirDelayAndThirtySlotsFillTheTable) {
  gRuns = 0;
  gRan.clear();
  // The last argument is the delay in reaps. This call is entered first with a delay of 2, the
  // next with 1, so the second one runs first.
  worldScheduleCall(note, 2, 1, 2);  // frame N
  worldScheduleCall(note, 1, 7, 1);
  worldReapDestroyed();  // frame N
  EXPECT_EQ(gRan, (std::vector<uint32_t>{107}));
  worldReapDestroyed();  // frame N + 1
  EXPECT_EQ(gRan, (std::vector<uint32_t>{107, 201}));
  EXPECT_EQ(gScheduleCount, 0);

  for (int i = 0; i < 30; ++i) worldScheduleCall(note, 0, uint32_t(i), 3);
  EXPECT_EQ(gScheduleCount, 30);
  EXPECT_FATAL(worldScheduleCall(note, 9, 9, 1), "Run out of scheduling slots!");
  for (int i = 0; i < 3; ++i) worldReapDestroyed();
  // The two calls from above and the thirty from the full table make 32; the one that was turned
  // away never ran.
  EXPECT_EQ(gRuns, 32);
  EXPECT_EQ(gScheduleCount, 0);
  worldScheduleCall(note, 9, 9, 1);  // the slots are free again
  EXPECT_EQ(gScheduleCount, 1);
  worldInit();  // frees every slot
  EXPECT_EQ(gScheduleCount, 0);
}

TEST_F(WorldTest, ADelayOfZeroOrLessRunsAtTheNextReap) {
  gRan.clear();
  worldScheduleCall(note, 3, 0, 0);
  worldScheduleCall(note, 3, 1, -4);
  worldReapDestroyed();
  // Both run at the first reap, like a delay of 1, and in the order in which they were scheduled.
  EXPECT_EQ(gRan, (std::vector<uint32_t>{300, 301}));
  EXPECT_EQ(gScheduleCount, 0);
}

TEST_F(WorldTest, TheClipStackHoldsFourEntries) {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  EXPECT_FATAL(worldPopFrustrumClipMatrices(), "Stack underflow in worldPopFrustrumClipMatrices");
  for (int i = 0; i < 4; ++i) worldPushFrustrumClipMatrices(&m, &m, &m, &m);
  EXPECT_EQ(gFrustrumClipDepth, 4);
  EXPECT_FATAL(worldPushFrustrumClipMatrices(&m, &m, &m, &m), "Stack overflow in worldPushFrustrumClipMatrices");
  // The refused push must leave the depth at 4, or the four pops below would not come out at 0.
  EXPECT_EQ(gFrustrumClipDepth, 4);
  for (int i = 0; i < 4; ++i) worldPopFrustrumClipMatrices();
  EXPECT_EQ(gFrustrumClipDepth, 0);
  const WORLD_SPHERE sphere{0, 0, 10, 1};
  // With nothing pushed there is no view to test against, so the sphere test stops as well.
  EXPECT_FATAL(worldTestSphere(&sphere, nullptr, nullptr, 1.0f), "Bad matrix stack position");
}

TEST_F(WorldTest, TheSphereTestGivesItsFourAnswers) {
  xmathMatrix view, offset;
  xmathIdentityMatrix(&view);
  xmathTranslationMatrix(&offset, 0, 0, 5);  // the object matrix moves the sphere 5 further away
  worldPushFrustrumClipMatrices(&view, &view, &view, &view);
  struct Case {
    WORLD_SPHERE sphere;
    const xmathMatrix* matrix;
    int32_t answer;
    float depth;
  };
  // The answers are 0 for outside, 1 for wholly inside, 2 for cutting a side and 3 for reaching
  // behind the eye or touching its plane while inside the sides.
  const Case cases[] = {
      {{0, 0, -5, 1}, nullptr, 0, -5},    // wholly behind the eye
      {{0, 0, -10, 1}, &offset, 0, -5},  // behind after the object matrix
      {{0, 0, 0.5f, 1}, nullptr, 3, 0.5f},  // reaches behind the eye, inside the sides
      {{0, 0, -0.5f, 1}, nullptr, 3, -0.5f},
      {{13, 0, 10, 1}, nullptr, 2, 10},  // cuts the right side (edge at 14.14)
      {{0, -13, 10, 1}, nullptr, 2, 10},  // cuts the bottom
      {{20, 0, 10, 1}, nullptr, 0, 10},   // wholly outside the right side
      {{0, 0, 10, 1}, nullptr, 1, 10},    // wholly inside
      {{0, 0, 5, 1}, &offset, 1, 10},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects. The depth is written even when the answer is 0, and it is
    // z after the object matrix: 5 moved by 5 gives 10.
    float depth = -99;
    EXPECT_EQ(worldTestSphere(&c.sphere, c.matrix, &depth, 1.0f), c.answer)
        << c.sphere.x << " " << c.sphere.y << " " << c.sphere.z;
    EXPECT_FLOAT_EQ(depth, c.depth);
  }
  // The scale widens the sides: x is scaled up, the radius down.
  const WORLD_SPHERE edge{13, 0, 10, 1};
  // A scale of 2 takes x from 13 to 26, well past the edge at 14.14; a scale of 0.5 takes it to
  // 6.5, well within. Unscaled, the same sphere cuts the side and gives 2.
  EXPECT_EQ(worldTestSphere(&edge, nullptr, nullptr, 2.0f), 0);
  EXPECT_EQ(worldTestSphere(&edge, nullptr, nullptr, 0.5f), 1);
  // The test reads the top of the stack.
  xmathMatrix shifted;
  xmathTranslationMatrix(&shifted, 0, 0, -20);
  // This view moves the sphere from z 10 to -10, behind the eye. After the pop the identity view
  // counts again and the answer returns to 1.
  worldPushFrustrumClipMatrices(&shifted, &view, &view, &view);
  const WORLD_SPHERE inside{0, 0, 10, 1};
  EXPECT_EQ(worldTestSphere(&inside, nullptr, nullptr, 1.0f), 0);
  worldPopFrustrumClipMatrices();
  EXPECT_EQ(worldTestSphere(&inside, nullptr, nullptr, 1.0f), 1);
  worldPopFrustrumClipMatrices();
}

TEST_F(WorldTest, TheCameraClearFollowsItsFlagsAndFog) {
  SCENE* s = worldCreateScene(nullptr);
  CAMERA* c = camera(s);
  // The fog values are chosen for the conversion to bytes: 300 is held at 255 (FF), 128.7 loses
  // its fraction and gives 128 (80), and 5 gives 05. Together with a full alpha that is
  // 0xFFFF8005.
  c->fogCurrent[FOG_RED] = 300;
  c->fogCurrent[FOG_GREEN] = 128.7f;
  c->fogCurrent[FOG_BLUE] = 5;
  const uint32_t permitted = gFoggingPermitted;
  struct Case {
    uint32_t flags;
    uint32_t fogging;
    bool clears;
    uint32_t clearFlags;
    uint32_t colour;
  };
  const Case cases[] = {
      {0x2, 0, true, 7, 0xFF000000},
      {0x4, 0, true, 6, 0xFF000000},
      {0x6, 0, true, 7, 0xFF000000},
      {0x0, 1, false, 0, 0},
      {0x2 | (1u << 20), 1, true, 7, 0xFFFF8005},
      {0x4 | (1u << 21), 1, true, 6, 0xFFFF8005},
      {0x2 | (1u << 20), 0, true, 7, 0xFF000000},
      {0x2, 1, true, 7, 0xFF000000},
  };
  // Bit 0x2 wins over 0x4 when both are set. The fog colour needs bit 20 or 21 as well as the
  // permission; if either is missing the clear is black.
  for (const Case& k : cases) {
    c->flags = k.flags;
    gFoggingPermitted = k.fogging;
    uint32_t flags = 0, colour = 0;
    EXPECT_EQ(worldCameraClear(c, &flags, &colour), k.clears) << k.flags;
    if (!k.clears) continue;
    EXPECT_EQ(flags, k.clearFlags) << k.flags;
    EXPECT_EQ(colour, k.colour) << k.flags;
  }
  gFoggingPermitted = permitted;
}

TEST_F(WorldTest, BeginCameraPushesTheBuildingCopysMatrices) {
  SCENE* s = worldCreateScene(nullptr);
  CAMERA* c = camera(s);
  worldBeginCamera(c);
  ASSERT_EQ(gFrustrumClipDepth, 1);
  // The pushed view is the camera's view of the building copy: a sphere on the camera's axis in
  // front of it is inside.
  xmathIdentityMatrix(&c->view[gPrevMatrixBuffer & 1]);
  // If the sphere test read this matrix, z would go from 10 to -90 and the answer would be 0.
  xmathTranslationMatrix(&c->view[gMatrixBuffer & 1], 0, 0, -100);
  const WORLD_SPHERE ahead{0, 0, 10, 1};
  EXPECT_EQ(worldTestSphere(&ahead, nullptr, nullptr, 1.0f), 1);
  worldPopFrustrumClipMatrices();
  pending::clear();
  c->flags |= 0x80;
  worldBeginCamera(c);
  EXPECT_EQ(c->shadow, nullptr);
  worldPopFrustrumClipMatrices();
}

CAMERA* gPassCamera = nullptr;

TEST_F(WorldTest, TheDrawVisitsVisibleCamerasButNotSecurityCameras) {
  SCENE* s = worldCreateScene(nullptr);
  CAMERA* a = camera(s);
  CAMERA* security = camera(s);
  security->flags |= CAMERA_IS_SECURITY;
  // The first pass uses up the new flag of both cameras; the second puts them in the visible list.
  worldUpdateCameras(0.0f);
  worldUpdateCameras(0.0f);
  ASSERT_EQ(gVisibleCameraCount, 2);
  gWorldRecordedFlags = 0;
  pending::clear();
  // Each camera's pass asks once whether the sound statistics are shown.
  static std::vector<CAMERA*> passes;
  passes.clear();
  XBWORLD_GAME_HOOKS hooks{};
  hooks.soundStatsShown = [] {
    passes.push_back(gPassCamera);
    return false;
  };
  xbworldSetGameHooks(hooks);
  gPassCamera = a;
  // A value other than the default 1 lets the scene's ambient vector be told apart from the white
  // one.
  s->worldAmbient[0] = 0.5f;
  worldDraw();
  xbworldSetGameHooks(XBWORLD_GAME_HOOKS{});
  // Two cameras are visible but there is one entry, since the security camera gets no pass from
  // this draw.
  EXPECT_EQ(passes, (std::vector<CAMERA*>{a}));
  EXPECT_EQ(gWorldRecordedFlags, 2u);
  // The pass took its scene's ambient light, and the overlays after it white, from the frame's
  // vector heap.
  std::vector<std::vector<float>> ambient;
  // (The set being recorded is the one last started, whichever its index.)
  for (const RENDER_LIST& set : gRenderLists)
    for (uint32_t i = 0; i < set.vectorCount; ++i) {
      const xmathVector4& v = set.vectors[i];
      ambient.push_back({v.x, v.y, v.z, v.w});
    }
  const auto scene = std::find(ambient.begin(), ambient.end(), std::vector<float>{0.5f, 1, 1, 1});
  ASSERT_NE(scene, ambient.end());
  // The search starts after the scene's own vector, because the order matters: white has to follow
  // it for the overlays.
  EXPECT_NE(std::find(scene + 1, ambient.end(), std::vector<float>{1, 1, 1, 1}), ambient.end());
  gFrustrumClipDepth = 0;
}

SCENE* gTheGameScene = nullptr;
SCENE* theGameScene() { return gTheGameScene; }
std::vector<float> gFlashes;
// Logs the fraction that is left and checks that the other values arrive as the scene holds them.
// The strength stays 0.5 while the flash runs down.
void flash(const uint32_t p[3], float strength, float fraction, uint16_t argument) {
  gFlashes.push_back(fraction);
  EXPECT_EQ(p[1], 22u);
  EXPECT_EQ(strength, 0.5f);
  EXPECT_EQ(argument, 9);
}

TEST_F(WorldTest, TheGameScenesFlashRunsDownAndItsRoomThingsGoWithIt) {
  gFlashes.clear();
  worldSetGameHooks(WORLD_GAME_HOOKS{theGameScene, nullptr, flash, nullptr, nullptr});
  SCENE* game = worldCreateScene(nullptr);
  gTheGameScene = game;
  game->flash = 0.5f;
  game->flashParameters[1] = 22;
  game->flashDuration = game->flashRemaining = 1.0f;
  game->flashArgument = 9;
  // A quarter of a second against a duration of 1 s: the fractions are 0.75, 0.5 and 0.25, and the
  // fourth draw reaches 0 without calling the hook.
  gFrameTime = 0.25f;
  worldDraw();
  worldDraw();
  worldDraw();
  worldDraw();  // reaches 0: not drawn
  EXPECT_EQ(gFlashes, (std::vector<float>{0.75f, 0.5f, 0.25f}));
  lightInit();
  shadowInit();
  LIGHT* roomLight = lightCreate(game, LIGHT_POINT, nullptr);
  // The light and the shadow both belong to room 12, and both must go when the game's scene is
  // destroyed.
  lightSetRoom(roomLight, 12);
  shadowCreate(game, 8, 0, 12);
  worldDestroyScene(game);
  EXPECT_TRUE(roomLight->flags & LIGHT_DYING);
  EXPECT_EQ(gRoomShadowLists[12], nullptr);
  lightFree(roomLight);
  // TearDown clears the world with these hooks still set, so the hook must no longer hand out the
  // scene that is going away.
  gTheGameScene = nullptr;
  gFrameTime = 0;
}

// A reader that hands out an empty bundle for any name at once, and notes the names.
std::vector<std::string> gLoaded;
std::vector<uint8_t> gEmpty;
// The name is noted when the size is asked for, and one entry per bundle in the expected list
// shows that this happens once for each.
uint32_t emptySize(const char* name) {
  gLoaded.push_back(name);
  return uint32_t(gEmpty.size());
}
// Copies the bytes and, if asked, parses them within the same call, so a load is complete when it
// returns and there is no stream to wait for.
void emptyRead(const char*, void* destination, bool parse) {
  std::memcpy(destination, gEmpty.data(), gEmpty.size());
  if (parse) allParseChunks();
}
uint32_t noError() { return 0; }
uint32_t notRunning() { return 0; }
const AllStreamIo kEmptyIo = {emptySize, emptyRead, noError, notRunning};

TEST_F(WorldTest, TheSharedBundlesLoadInOrderUnlessPreviewing) {
  bundleReset();
  toollib::ChunkStream s;
  // The stream holds nothing but its terminator, which makes it a valid bundle without content.
  s.term();
  gEmpty = s.bytes();
  gLoaded.clear();
  allSetStreamIo(&kEmptyIo);
  gPreviewMode = true;
  worldLoadSharedBundles();
  // In preview mode not even a size is asked for, so no name is noted.
  EXPECT_TRUE(gLoaded.empty());
  gPreviewMode = false;
  worldLoadSharedBundles();
  // The test's reader is taken out before the check, so that a mismatch can't leave it in place
  // for later tests.
  allSetStreamIo(nullptr);
  EXPECT_EQ(gLoaded, (std::vector<std::string>{"data\\harek_hud.all", "data\\harshare.all", "data\\soldanims.all"}));
  bundleReset();
}

}  // namespace
